/*
 * Reads the store catalogue, turns its "google" offers into shared ShopXML objects and starts
 * purchasing with them. StoreData::StartUp drives it: the constructor loads the rule and fills the
 * gift-bag lists, then initIap finds or creates the purchase manager and its callback installs the
 * handlers. After a purchase the manager's refresh handler rebuilds the lists and then tells the
 * screen. Purchase limits are read from PlayerSaving under ShopXML::LimitKey.
 */
#include "monetisation/StoreRule.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/Fun.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/scene/SceneManager.h"
#include "monetisation/IAPManager.h"
#include "engine/core/JsonDepth.h"

// The names are also the first part of LimitKey, which is looked up in the player's saved data.
// Changing one would make the limits already saved under it unreachable.
const char* StorePurchaseTypeName(StorePurchaseType t) {
  switch (t) {
    case StorePurchaseType::Purchase_Unlimited:
      return "Purchase_Unlimited";
    case StorePurchaseType::Purchase_OnlyOnce:
      return "Purchase_OnlyOnce";
    case StorePurchaseType::Purchase_DayOnce:
      return "Purchase_DayOnce";
  }
  return "Purchase_Unlimited";
}

namespace {

using jsonread::Json;
using rulerecords::kStoreEntry;
using rulerecords::kStoreFile;
using rulerecords::kStorePlatform;
using rulerecords::kStoreProp;

// Adds up entries with the same name, so "GoldCoins" 100 and "GoldCoins" 50 give 150. The sum is
// kept in 64 bits and clamped, so a large bundle stops at INT32_MAX instead of wrapping.
int32_t sumOf(const std::vector<StorePropItems>& items, const char* name) {
  int64_t sum = 0;
  for (const auto& p : items)
    if (p.propItemName == name) sum += p.propItemQuantity;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::optional<StoreItemInfo> readInfo(const Json& j, const std::string& where) {
  if (!j.is_object()) {
    spdlog::error("{}: a platform entry is not an object", where);
    return std::nullopt;
  }
  // The results of these reads are ignored on purpose of leniency: one bad field does not cost the
  // offer its platform entry.
  StoreItemInfo i;
  jsonread::member(j, kStorePlatform.text("pt").name, i.pt, where);
  jsonread::member(j, kStorePlatform.text("id").name, i.id, where);
  jsonread::member(j, kStorePlatform.text("adjust").name, i.adjust, where);
  jsonread::member(j, kStorePlatform.text("price").name, i.price, where);
  jsonread::member(j, kStorePlatform.text("original_price").name, i.original_price, where);
  jsonread::member(j, kStorePlatform.integer("describeBG").name, i.describeBG, where);
  jsonread::member(j, kStorePlatform.text("describe_name").name, i.describe_name, where);
  return i;
}

// An entry needs a non-empty id and a PurchaseType from 0 to 2, or it is dropped. Faulty platform
// entries and bundle items are dropped singly, and the offer stays.
std::optional<StoreItem> readItem(const Json& j, size_t index) {
  const std::string where = "store entry " + std::to_string(index);
  const char* id = kStoreEntry.text("id").name;
  if (!j.is_object() || !j.contains(id)) {
    spdlog::error("{} has no \"id\", left out", where);
    return std::nullopt;
  }
  StoreItem s;
  if (!jsonread::member(j, id, s.id, where) || s.id.empty()) return std::nullopt;
  jsonread::member(j, kStoreEntry.text("item_name").name, s.item_name, where);
  jsonread::member(j, kStoreEntry.integer("type").name, s.type, where);
  jsonread::member(j, kStoreEntry.integer("storeImg").name, s.storeImg, where);
  jsonread::member(j, kStoreEntry.integer("itemType").name, s.itemType, where);
  // Starts at 0, which is Purchase_Unlimited.
  int32_t purchase = 0;
  jsonread::member(j, kStoreEntry.integer("PurchaseType").name, purchase, where);
  // Checked before the cast: a value outside the enum would match no case in IsShowMoreGiftBag and
  // be shown without a limit.
  if (purchase < 0 || purchase > 2) {
    spdlog::error("{} has PurchaseType {}, left out", where, purchase);
    return std::nullopt;
  }
  s.PurchaseType = static_cast<StorePurchaseType>(purchase);
  jsonread::member(j, kStoreEntry.text("propsStr").name, s.propsStr, where);
  if (auto it = j.find(kStoreEntry.list("list").name); it != j.end() && it->is_array())
    for (const auto& e : *it)
      if (auto info = readInfo(e, where)) s.list.push_back(std::move(*info));
  if (auto it = j.find(kStoreEntry.list("propItems").name); it != j.end() && it->is_array()) {
    for (const auto& e : *it) {
      StorePropItems p;
      if (!e.is_object()) continue;
      jsonread::member(e, kStoreProp.text("propItemName").name, p.propItemName, where);
      if (!jsonread::member(e, kStoreProp.integer("propItemQuantity").name, p.propItemQuantity, where)) continue;
      // A paid bundle never takes anything away.
      if (p.propItemQuantity < 0) {
        spdlog::error("{} grants {} {}, left out", where, p.propItemQuantity, p.propItemName);
        continue;
      }
      s.propItems.push_back(std::move(p));
    }
  }
  return s;
}

}  // namespace

int32_t ShopXML::Gold() const { return sumOf(propItems, "GoldCoins"); }
int32_t ShopXML::Diamonds() const { return sumOf(propItems, "Diamonds"); }
// For example "Purchase_DayOnce_pack1" for the catalogue id pack1. Since the type is part of the
// key, an offer whose PurchaseType changes in the catalogue starts with a fresh limit.
std::string ShopXML::LimitKey() const { return std::string(StorePurchaseTypeName(PurchaseType)) + "_" + itemId; }

std::optional<std::vector<StoreItem>> StoreRule::Parse(const std::string& text, std::string* why) {
  if (eng::jsonTooDeep(text)) {
    if (why) *why = eng::tooDeepReason();
    return std::nullopt;
  }
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (why) *why = text.empty() ? "empty" : "not a JSON object";
    return std::nullopt;
  }
  return Read(j, why);
}

// Shared by Parse and by LoadShopConfigRule, which may already hold a parsed document. A missing
// "stores" array is the one failure here; an empty array gives an empty catalogue.
std::optional<std::vector<StoreItem>> StoreRule::Read(const Json& j, std::string* why) {
  const char* storesName = kStoreFile.list("stores").name;
  auto it = j.find(storesName);
  if (it == j.end() || !it->is_array()) {
    if (why) *why = "no \"" + std::string(storesName) + "\" array";
    return std::nullopt;
  }
  std::vector<StoreItem> out;
  // The index passed on is the position in the file, so the logs name the right entry even after
  // others were left out.
  for (size_t i = 0; i < it->size(); ++i)
    if (auto s = readItem((*it)[i], i)) out.push_back(std::move(*s));
  return out;
}

bool StoreRule::LoadShopConfigRule(std::optional<std::string> text) {
  spdlog::info("初始化商店规则...");
  // All four containers go together, so a failed load cannot leave the dictionaries holding offers
  // of an earlier catalogue.
  stores.clear();
  shops.clear();
  dictShop.clear();
  dictShopGID.clear();
  // Three sources in order: the text given by the caller, a document GlobalData has kept parsed,
  // then the package text. For a kept document the content stays empty and Parse is skipped.
  auto doc = text ? nullptr : GlobalData::keptCommonJsonDoc(kFile);
  const std::string content = doc ? std::string() : text ? *text : GlobalData::getCommonJsonContent(kFile);
  std::string why;
  auto parsed = doc ? Read(*doc, &why) : Parse(content, &why);
  if (!parsed) {
    spdlog::error("商店规则初始化失败...请检查远端url或者本地文件是否存在");
    // The detailed reason is logged when there was something to read; for empty content the line
    // above is enough.
    if (doc || !content.empty()) spdlog::error("{}: {}", kFile, why);
    return false;
  }
  stores = std::move(*parsed);
  spdlog::info("商店规则数据长度为:{}", stores.size());
  spdlog::info("商店规则初始化成功...");
  for (const auto& s : stores) {
    // The first "google" entry wins if an offer lists several.
    auto info = std::find_if(s.list.begin(), s.list.end(), [](const StoreItemInfo& i) { return i.pt == kPlatform; });
    if (info == s.list.end()) {
      spdlog::error("当前没这个平台,不需要这个物品:{}", s.id);
      // The entry stays in stores but gets no ShopXML, so neither the lists nor the dictionaries
      // know it.
      continue;
    }
    auto x = std::make_shared<ShopXML>();
    x->itemId = s.id;
    x->type = s.type;
    x->item_name = s.item_name;
    x->storeImg = s.storeImg;
    x->itemType = s.itemType;
    x->PurchaseType = s.PurchaseType;
    x->propsStr = s.propsStr;
    x->pt = info->pt;
    x->id = info->id;
    x->adjust = info->adjust;
    x->price = info->price;
    x->original_price = info->original_price;
    x->describeBG = info->describeBG;
    x->describe_name = info->describe_name;
    x->propItems = s.propItems;
    // One object shared by three containers, so a text changed through one is seen through the
    // others. If an id repeats, shops holds both offers while the dictionary keeps the later one.
    shops.push_back(x);
    dictShop[x->itemId] = x;
    dictShopGID[x->id] = x;
  }
  return true;
}

// An existing manager is reused and initialised again with this rule. If there is none, and
// neither a host nor a scene manager to hold a new one, the method logs and returns without
// running callBack.
void StoreRule::initIap(std::function<void()> callBack, eng::Node* host) {
  auto* iap = Pellam::IAPManager::Instance();
  if (!iap) {
    if (host) {
      iap = host->createChild("IAPManager")->addComponent<Pellam::IAPManager>();
    } else if (auto* scenes = eng::services().scenes) {
      auto node = std::make_unique<eng::Node>("IAPManager");
      node->setPersistent(true);
      // The pointer is taken before the node is moved into the scenes; the move hands over
      // ownership of the node and does not relocate it.
      iap = node->addComponent<Pellam::IAPManager>();
      scenes->addRoot(std::move(node));
    } else {
      spdlog::error("StoreRule: nowhere to put the purchase manager");
      return;
    }
  }
  iap->InitializePurchasing(*this);
  if (callBack) callBack();
}

std::unique_ptr<StoreData> StoreData::inst;

// The handlers installed below capture the bare StoreData pointer, so inst must stay alive for as
// long as the manager may call them.
void StoreData::StartUp(eng::Node* host) {
  inst = std::make_unique<StoreData>();
  StoreData* data = inst.get();
  data->rule.initIap([data] {
    auto* iap = Pellam::IAPManager::Instance();
    if (!iap) return;
    iap->OnInitFinished = [data] {
      const std::string buy = LocalSettings::text("billingBuyAtStart", "");
      if (buy.empty()) return;
      // Looked up by catalogue id, not by the billing product id.
      auto it = data->rule.dictShop.find(buy);
      if (it == data->rule.dictShop.end()) {
        spdlog::error("billingBuyAtStart: no offer {}", buy);
        return;
      }
      Pellam::IAPManager::Instance()->BuyProduct(it->second, "billingBuyAtStart", nullptr, "");
    };
    iap->RefreshShopPanel = [data] {
      data->GetGiftBag();
      if (onPurchased) onPurchased();
    };
    // Runs after both handlers are set, so that a purchase completed from here finds the list
    // refresh in place.
    iap->FinishPendingPurchase();
  }, host);
}

// A failed load is not reported to the caller; it shows as empty lists.
StoreData::StoreData(std::optional<std::string> text) {
  rule.LoadShopConfigRule(std::move(text));
  GetGiftBag();
}

// Rebuilds both lists from scratch, with the date read once so that all offers are judged against
// the same day. The limit check applies to itemType 1; type 2 is listed without it, and other
// types are on neither list.
void StoreData::GetGiftBag() {
  MoreGiftBag.clear();
  OnlyGiftBag.clear();
  const eng::DateTime today = eng::dateOnly(Fun::Now());
  for (const auto& shop : rule.shops) {
    if (shop->itemType == 1 && IsShowMoreGiftBag(*shop, today)) MoreGiftBag.push_back(shop);
    else if (shop->itemType == 2) OnlyGiftBag.push_back(shop);
  }
}

bool StoreData::IsShowMoreGiftBag(const ShopXML& item) { return IsShowMoreGiftBag(item, eng::dateOnly(Fun::Now())); }

// A once-only offer is hidden as soon as its key exists, whatever its value. A daily one compares
// dates: bought on 3 May at 18:00, it is hidden for the rest of 3 May and back on 4 May. The date
// passed in must have no time of day, or a purchase made today would already count as earlier.
bool StoreData::IsShowMoreGiftBag(const ShopXML& item, eng::DateTime today) {
  switch (item.PurchaseType) {
    case StorePurchaseType::Purchase_Unlimited:
      return true;
    case StorePurchaseType::Purchase_OnlyOnce:
      return !PlayerSaving::hasKey(item.LimitKey());
    case StorePurchaseType::Purchase_DayOnce: {
      if (!PlayerSaving::hasKey(item.LimitKey())) return true;
      auto bought = eng::parseDateTime(PlayerSaving::getString(item.LimitKey(), ""));
      // An unreadable date shows the offer rather than hiding it for good.
      return !bought || eng::dateOnly(*bought) < today;
    }
  }
  // Reached by a value outside the enum, which counts as unlimited.
  return true;
}
