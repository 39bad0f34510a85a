#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/UIPanel.h"

class FlatDecor;
struct FlatRoom;
struct FlatSpot;
struct FlatStyle;
class PlayerData;

namespace eng {
class Text;
class Image;
}  // namespace eng

// The flat screen: one room at a time with its decoration spots, tabs for the rooms, and a
// sheet where the player picks a style for the chosen spot and places it for gold.
class FlatPanel : public UIPanel {
 public:
  // Set by the game's wiring: the flat in force (null before the game data exists) and the
  // order stage in progress.
  static std::function<FlatDecor*()> decorSource;
  static std::function<int32_t()> stageSource;
  // Class name of the shop panel offered when gold runs short.
  static constexpr const char* kShopPanel = "ShopPanel";

  std::string ClassName() const override { return "FlatPanel"; }
  void Init() override;
  void Show(bool onTop) override;
  void DestroyPanel() override;
  void onDestroy() override;
  void update(float dt) override;

  // Room by index in the flat's list; a closed room shows its padlock and opening stage.
  void ShowRoom(size_t index);
  void SelectSpot(const std::string& spotId);
  void SelectStyle(const std::string& styleId);
  // Buys and places the previewed style.
  void Place();
  void OpenShop();

  // What the screen shows, for the QA dump.
  const FlatRoom* ShownRoom() const;
  const std::string& SelectedSpot() const { return spot_; }
  const std::string& PreviewStyle() const { return style_; }
  // The not-enough-gold notice as shown, or "" when it is not up.
  std::string NoticeText() const;
  bool ShopOffered() const;

 private:
  FlatDecor* Decor() const;
  int32_t Stage() const;
  PlayerData* Player() const;
  const FlatSpot* Spot() const;

  // Places the parts for the canvas's height.
  void FitScreen();
  void BuildTabs();
  void RefreshTabs();
  void RefreshTop();
  void RefreshRoom();
  void RefreshSpot(const FlatSpot& spot, eng::Node* node);
  void RefreshSheet();
  void ShowNotice(int32_t missing);
  void HideNotice();
  void PopIn(eng::Node* item);
  void refreshGold(int32_t gold);
  void Unsubscribe();

  size_t room_ = 0;
  float talkLeft_ = 0;
  std::string spot_, style_;
  bool subscribed_ = false;
  eng::Node* roomNode_ = nullptr;
  eng::Node* spots_ = nullptr;
  eng::Node* character_ = nullptr;
  eng::Node* bubble_ = nullptr;
  eng::Node* lockCover_ = nullptr;
  eng::Node* tabs_ = nullptr;
  eng::Node* cards_ = nullptr;
  eng::Node* placeBtn_ = nullptr;
  eng::Node* notice_ = nullptr;
  eng::Node* shopBtn_ = nullptr;
  eng::Node* hint_ = nullptr;
  eng::Text* gold_ = nullptr;
  eng::Text* progress_ = nullptr;
  eng::Text* spotName_ = nullptr;
  eng::Text* noticeTxt_ = nullptr;
  eng::Text* lockTxt_ = nullptr;
  eng::Text* placeLbl_ = nullptr;
  eng::Text* talk_ = nullptr;
};
