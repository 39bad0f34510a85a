#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/DateTime.h"

namespace eng {
class Node;
}

// How often an offer may be bought.
enum class StorePurchaseType : int32_t { Purchase_Unlimited = 0, Purchase_OnlyOnce = 1, Purchase_DayOnce = 2 };
const char* StorePurchaseTypeName(StorePurchaseType t);

// One item of a bundle: "GoldCoins" or "Diamonds" and how many.
struct StorePropItems {
  std::string propItemName;
  int32_t propItemQuantity = 0;
};

// An offer as one store platform sells it.
struct StoreItemInfo {
  std::string pt;  // store platform; "google" is the one this game sells on
  std::string id;  // product id at the billing service
  std::string adjust;
  std::string price;
  std::string original_price;
  int32_t describeBG = 0;
  std::string describe_name;
};

// One entry of "nidora_GameStore2.0.json".
struct StoreItem {
  std::string id;
  std::string item_name;
  int32_t type = 0;  // 0 consumable, 1 bought once
  int32_t storeImg = 0;
  int32_t itemType = 0;  // 1 among the "more" gift bags, 2 the featured one
  StorePurchaseType PurchaseType = StorePurchaseType::Purchase_Unlimited;
  std::string propsStr;
  std::vector<StoreItemInfo> list;
  std::vector<StorePropItems> propItems;
};

// One offer: a catalogue entry with its "google" platform entry. name, desc and price are
// replaced by the billing service's localised texts once purchasing is initialised.
struct ShopXML {
  std::string itemId;
  int32_t type = 0;
  std::string item_name;
  int32_t storeImg = 0;
  int32_t itemType = 0;
  StorePurchaseType PurchaseType = StorePurchaseType::Purchase_Unlimited;
  std::string propsStr;
  std::string pt;
  std::string id;
  std::string adjust;
  std::string price;
  std::string original_price;
  int32_t describeBG = 0;
  std::string describe_name;
  std::vector<StorePropItems> propItems;
  std::string name;
  std::string desc;

  // The bundle summed by name: gold and diamonds (other names grant nothing).
  int32_t Gold() const;
  int32_t Diamonds() const;
  // Key of a limited offer: purchase type name + "_" + catalogue id.
  std::string LimitKey() const;
};

// The store catalogue, keeping for each entry its offer on the "google" platform.
class StoreRule {
 public:
  static constexpr const char* kFile = "nidora_GameStore2.0.json";
  static constexpr const char* kPlatform = "google";

  std::vector<StoreItem> stores;
  // Offers in catalogue order; the dictionaries point into it.
  std::vector<std::shared_ptr<ShopXML>> shops;
  std::map<std::string, std::shared_ptr<ShopXML>> dictShop;     // by catalogue id
  std::map<std::string, std::shared_ptr<ShopXML>> dictShopGID;  // by billing product id

  // Reads the catalogue from the "json" package (or the given text). False, with the error
  // log, when there is no catalogue.
  bool LoadShopConfigRule(std::optional<std::string> text = std::nullopt);

  // Creates the purchase manager (once) on `host`, or on a persistent root node of its own,
  // hands it these offers, initialises purchasing, then runs callBack.
  void initIap(std::function<void()> callBack, eng::Node* host = nullptr);

  // Parses the catalogue text; nullopt (with the reason) when it is not a catalogue.
  static std::optional<std::vector<StoreItem>> Parse(const std::string& text, std::string* why);
  // The same for a read catalogue object.
  static std::optional<std::vector<StoreItem>> Read(const nlohmann::ordered_json& catalogue, std::string* why);
};

// The catalogue grouped into the two gift-bag lists.
class StoreData {
 public:
  // Loads the catalogue (from the package, or the given text).
  explicit StoreData(std::optional<std::string> text = std::nullopt);

  // The store of this run. Made at start-up, once the player data exists, so that a purchase
  // the last run accepted but did not grant is granted now; no screen shows it yet.
  static std::unique_ptr<StoreData> inst;
  // Makes inst, the purchase manager (on `host`, or a root node of its own) and finishes a
  // pending purchase. The test setting "billingBuyAtStart" = a catalogue id buys that offer
  // once purchasing is initialised.
  static void StartUp(eng::Node* host = nullptr);

  StoreRule rule;
  std::vector<std::shared_ptr<ShopXML>> MoreGiftBag;
  std::vector<std::shared_ptr<ShopXML>> OnlyGiftBag;

  void GetGiftBag();
  // Runs after every granted purchase, once the lists are rebuilt (the shop on screen refreshes).
  static inline std::function<void()> onPurchased;
  // Whether a limited offer may still be shown today (by the game clock).
  static bool IsShowMoreGiftBag(const ShopXML& item);
  static bool IsShowMoreGiftBag(const ShopXML& item, eng::DateTime today);
};
