#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/SimpleItemData.h"
#include "ui/UIPanel.h"

namespace eng {
class Image;
class Text;
class Picture;
}  // namespace eng
class PlayerData;

// One reward cell: the item's picture and "x<count>".
class UISimpleItem : public eng::Component {
 public:
  int32_t idx = 0;
  eng::Image* icon = nullptr;
  eng::Text* count = nullptr;
  std::optional<SimpleItemData> info;

  // Binds "icon" and "count" below the cell on first use.
  void Init(int32_t idx, std::optional<SimpleItemData> info);
};

// Hands out a list of items; the player takes them (or twice as many after a video).
// Built for each reward and destroyed as soon as it is taken.
class RewardPanel : public UIPanel {
 public:
  static constexpr int32_t kPerRow = 3;

  std::vector<SimpleItemData> rewarddatas;
  std::vector<eng::Node*> rewardGrid;

  std::string ClassName() const override { return "RewardPanel"; }
  void Init() override;
  void Show(bool onTop) override;
  void ClickHideBtn() override;

  void initRewards(const std::vector<SimpleItemData>& datas);
  // Consumables apply their effect mul × count; other items become mul × count pending gifts.
  void getReward(int32_t mul);
  void DouleRewardBtn();
  void rewardComplete();

  // The cells built by the last initRewards, in order.
  std::vector<UISimpleItem*> cells() const;

 private:
  bool taken_ = false;
};

// The player's level, experience bar and the level's rewards, claimable once the bar is full.
// The moment a level is reached: turning rays, the new level on the star and its title, above
// every panel for a short while. It takes no touches, so the rewards beneath stay in reach of a
// player who taps on at once.
class LevelUpPanel : public UIPanel {
 public:
  static constexpr float kStay = 2.2f;
  eng::Node* rays = nullptr;
  eng::Node* badge = nullptr;
  eng::Text* levelLbl = nullptr;
  eng::Text* title = nullptr;
  eng::Text* des = nullptr;
  int32_t level = 0;

  std::string ClassName() const override { return "LevelUpPanel"; }
  void Init() override;
  void update(float dt) override;
  void Celebrate(int32_t level);
  bool Celebrating() const { return left_ > 0; }
  static LevelUpPanel* Open(int32_t level);

 private:
  bool bound_ = false;
  float left_ = 0;
};

class LevelRewardPanel : public UIPanel {
 public:
  static constexpr float kFillWidth = 762;
  static constexpr float kFillHeight = 38;

  eng::Node* LevelUpBtn = nullptr;
  std::vector<SimpleItemData> rewarddatas;
  eng::Text* levelLbl = nullptr;
  eng::Text* levelExpLbl = nullptr;
  eng::Text* levelTitle = nullptr;
  eng::Node* levelFill = nullptr;
  // [0] a claimable reward, [1] not yet.
  std::vector<std::shared_ptr<eng::Picture>> levelBtnSp;
  bool canGetGift = false;
  PlayerData* playerdata = nullptr;
  eng::Node* rewardCellTemplate = nullptr;

  std::string ClassName() const override { return "LevelRewardPanel"; }
  void Init() override;
  void ClickHideBtn() override;

  void InitWindow();
  void getReward();
  void initRewards(const std::vector<SimpleItemData>& datas);
  std::vector<UISimpleItem*> cells() const;

 private:
  bool bound_ = false;
};
