#include "FuzzTargets.h"

#include <spdlog/spdlog.h>

#include <map>
#include <string>
#include <string_view>

#include "board/CellData.h"
#include "board/CellDataMgr.h"
#include "BuildConfig.h"
#include "catalogue/ItemRules.h"
#include "common/PlayerSaving.h"
#include "content/ConfigJson.h"
#include "content/JsonPackage.h"
#include "content/PkgCodec.h"
#include "content/RuleFiles.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "monetisation/ABData.h"
#include "persistence/DB.h"
#include "persistence/UserData.h"
#include "progression/PlayerData.h"

namespace fuzz {
namespace {

std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Counts the writes of each text key.
struct CountingStore : eng::MemorySettingsStore {
  std::map<std::string, int> writes;
  void setString(const std::string& key, const std::string& v) override {
    ++writes[key];
    MemorySettingsStore::setString(key, v);
  }
};

// A store of its own for the duration of one input.
struct StoreScope {
  CountingStore store;
  eng::SettingsStore* before;
  StoreScope() : before(eng::services().settings) { eng::services().settings = &store; }
  ~StoreScope() { eng::services().settings = before; }
};

struct DispatchRecord {
  int32_t id = 0;
};
PETALUNE_SAVE_RECORD(DispatchRecord, id)

// A small catalogue: one recovering producer (10101), its product family (20101..20103).
constexpr const char* kCatalogue =
    R"([{"id":10101,"species":101,"level":1,"iscontainer":true,"maxstock":12,"recoverspeed":60,)"
    R"("production":"20101","speedup":30},)"
    R"({"id":20101,"species":201,"level":1},{"id":20102,"species":201,"level":2},)"
    R"({"id":20103,"species":201,"level":3}])";

void checkCell(const CellData& d) {
  FUZZ_CHECK(d.MaxStock >= 0 && d.MaxStock <= limits::kMaxStock);
  FUZZ_CHECK(d.RecoverSpeed >= 0 && d.RecoverSpeed <= limits::kMaxSeconds);
  FUZZ_CHECK(!d.RecoverTimeNode || d.RecoverTimeNode->size() <= size_t(limits::kMaxStock));
  if (d.RecoverTimeNode)
    for (int64_t t : *d.RecoverTimeNode) FUZZ_CHECK(t >= 0 && t <= limits::kMaxTimeMs);
}

}  // namespace

void quiet() { spdlog::set_level(spdlog::level::off); }

int Package(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // The container, with small limits so that a hostile header shows at once.
  constexpr pkgfmt::Limits kLimits{4u << 20, 64u << 20};
  std::string storage, err;
  pkgfmt::BodyView body;
  if (pkgfmt::decodeFile(in, storage, body, err, kLimits)) {
    FUZZ_CHECK(storage.size() <= kLimits.maxBody);
    for (const auto& e : body.entries) {
      FUZZ_CHECK(pkgfmt::isSafeEntryName(e.name));
      (void)rulefiles::problem(std::string(e.name), e.data);
    }
  }
  // The body as it is, as the package decoder of the "json" package reads it.
  if (auto info = JsonPackage::GetJsonFromPkg(in, "json", &err)) {
    FUZZ_CHECK(info->list.size() == info->data.size());
    for (const auto& name : info->list) {
      FUZZ_CHECK(pkgfmt::isSafeEntryName(name));
      (void)JsonPackage::isGameFile(name);
    }
    // Its rule files, as a download checks them before use.
    for (const auto& [name, entry] : info->data) (void)rulefiles::problem(name, entry);
    // The completion marker's text: never throws, whatever bytes the names hold.
    FUZZ_CHECK(nlohmann::json::accept(JsonPackage::markerText(*info)));
  }
  return 0;
}

int Profile(const uint8_t* data, size_t size) {
  const std::string in = text(data, size);
  for (const std::string& t : {in, CChangeStr::jje(in, build_config::kDbKey)}) {
    auto u = UserData::fromJson(t, nullptr);
    if (!u) continue;
    // What is read writes back the same.
    const std::string once = u->ToString();
    auto again = UserData::fromJson(once, nullptr);
    FUZZ_CHECK(again && again->ToString() == once);
    // The next start's counting never wraps (read back through the written text, where no
    // optimiser can assume it away).
    const auto before = nlohmann::json::parse(once);
    u->logintimes += 1;
    u->loginnum += 1;
    u->logindaycount += 1;
    const auto after = nlohmann::json::parse(u->ToString());
    for (const char* k : {"logintimes", "loginnum", "logindaycount"})
      FUZZ_CHECK(after[k].get<int64_t>() >= before[k].get<int64_t>());
  }
  return 0;
}

int Settings(const uint8_t* data, size_t size) {
  StoreScope scope;
  const std::string in = text(data, size);
  for (const char* key : {"ints", "longs", "dict", "gifts", "time", "long"}) PlayerSaving::setString(key, in);
  // A list that reads holds exactly the stored numbers: none cut down or wrapped.
  const auto parsed = eng::parseOutsideJson<nlohmann::ordered_json>(in, "fuzz");
  auto sameNumbers = [&](const auto& list) {
    if (!list) return;
    FUZZ_CHECK(parsed.is_array() && parsed.size() == list->size());
    for (size_t i = 0; i < list->size(); ++i) FUZZ_CHECK(jsonread::wholeNumber(parsed[i]) == int64_t((*list)[i]));
  };
  sameNumbers(PlayerSaving::getList<int32_t>("ints"));
  sameNumbers(PlayerSaving::getList<int64_t>("longs"));
  (void)PlayerSaving::getDictionary<int32_t>("dict");
  if (auto gifts = PlayerSaving::getList<DispatchRecord>("gifts")) {
    FUZZ_CHECK(parsed.is_array() && parsed.size() == gifts->size());
    for (size_t i = 0; i < gifts->size(); ++i) FUZZ_CHECK(jsonread::wholeNumber(parsed[i]["id"]) == (*gifts)[i].id);
  }
  (void)PlayerSaving::getTime("time", eng::DateTime{});
  (void)PlayerSaving::getLong("long", 0);
  // The saved energy and its pending times, as a start reads them.
  PlayerSaving::setInteger(PlayerStrengthData::_playerStrengthKey, size > 0 ? data[0] : 0);
  PlayerSaving::setString(PlayerStrengthData::_playerRecoverTimeNodeKey, in);
  scope.store.writes.clear();
  PlayerStrengthData energy;
  energy.Init();
  FUZZ_CHECK(energy._recoverTimeNode.size() <= size_t(PlayerStrengthData::StrengthMax));
  // One start, at most two saves of the list (cut to the bar's size, then the due ones taken).
  FUZZ_CHECK(scope.store.writes[PlayerStrengthData::_playerRecoverTimeNodeKey] <= 2);
  // Balances and the level as a start reads them.
  PlayerSaving::setString(PlayerLevel::_key, in);
  PlayerLevel level;
  level.InitPlayerLevel();
  return 0;
}

int Rules(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StoreScope scope;
  const std::string in = text(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      ItemRules rules(in);
      for (const auto& [id, r] : rules.ItemRulesMap()) {
        FUZZ_CHECK(r.maxstock >= 0 && r.maxstock <= limits::kMaxStock);
        if (r.iscontainer) checkCell(CellData::New(r, r.level, ShowType::Normal, 0, 1700000000000));
      }
      break;
    }
    case 1: {
      PlayerLevel level;
      level.InitRule(in);
      break;
    }
    case 2: {
      if (auto list = ParseItemList("fuzz", in))
        for (const auto& e : *list) FUZZ_CHECK(e.count >= 0 && e.count <= limits::kMaxItemCount);
      break;
    }
    case 3: {
      auto j = eng::parseOutsideJson<nlohmann::json>(in, "fuzz");
      CellData d;
      if (!j.is_discarded() && ReadCellData(j, d)) checkCell(d);
      break;
    }
    case 4: {
      // A saved board and a first board over the small catalogue.
      ItemRules rules(kCatalogue);
      PlayerSaving::setString("_isReadConfig", in);
      CellDataMgr board(rules, in);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 7; ++x)
          if (const CellData* d = board.GetCellData(Index{x, y})) checkCell(*d);
      break;
    }
  }
  return 0;
}

int Config(const uint8_t* data, size_t size) {
  std::shared_ptr<ConfigJson> c;
  try {
    c = ConfigJson::parse(text(data, size));
  } catch (const std::exception&) {
    return 0;  // not JSON or not an object: the caller's fallback, by contract
  }
  const std::string once = c->ToString();
  FUZZ_CHECK(ConfigJson::parse(once)->ToString() == once);

  // Its A/B tests place a player and override the record without failing.
  UserData profile;
  profile.uid = "5e0c1d2a-7b3f-4c1e-9a2b-0123456789ab";
  auto source = ABData::configSource;
  ABData::configSource = [&c] { return c.get(); };
  std::map<std::string, std::string> changed;
  ABData::updateAB(profile, changed);
  ABData::configSource = source;
  ABData::tests().clear();
  for (const auto& [key, group] : profile.ABTestData.get()) FUZZ_CHECK(group >= -1);
  return 0;
}

}  // namespace fuzz
