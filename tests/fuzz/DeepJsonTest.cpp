// Documents nested far deeper than any of the game's own, fed to every reader of outside JSON:
// each refuses them as unreadable (and says why) instead of overflowing the stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FuzzTargets.h"
#include "catalogue/ItemRules.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "content/ConfigJson.h"
#include "content/MainRoot.h"
#include "content/RuleFiles.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/SettingsStore.h"
#include "persistence/UserData.h"

namespace fs = std::filesystem;

namespace {

// `depth` arrays inside one another, around `inner`.
std::string nested(size_t depth, const std::string& inner = "1") {
  // nested(2) gives "[[1]]". Brackets in `inner` add to the depth, so an object inside makes one
  // level more.
  return std::string(depth, '[') + inner + std::string(depth, ']');
}
// The same with objects: {"a":{"a":...}}.
std::string nestedObjects(size_t depth) {
  std::string s;
  // Each pass opens one object and the run of braces below closes them all: depth 2 gives
  // {"a":{"a":1}}.
  for (size_t i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  s += std::string(depth, '}');
  return s;
}

constexpr size_t kDeep = 200'000;

// Borrows the string's own buffer, so the callers below pass named strings that outlive the call.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  struct Case {
    const char* text;
    size_t depth;
  };
  // Brackets inside strings do not count, and an escaped quote does not end a string. Unclosed
  // brackets count as far as they open ("[[[" is 3), and closing ones with nothing open do not
  // take the count below zero, so "]]][[" is 2.
  for (Case c : {Case{"", 0}, Case{"17", 0}, Case{"[]", 1}, Case{R"({"a":[1,{"b":[]}],"c":{}})", 4},
                 Case{R"(["[[[[", "{{"])", 1}, Case{R"(["\"[[", "\\", [2]])", 2}, Case{"[[[", 3},
                 Case{"]]][[", 2}}) {
    EXPECT_EQ(eng::jsonNestingDepth(c.text), c.depth) << c.text;
  }
  // At the limit a document parses; one level more is refused.
  EXPECT_FALSE(eng::parseOutsideJson(nested(eng::kMaxJsonDepth), "x").is_discarded());
  eng::LogCapture cap;
  EXPECT_TRUE(eng::parseOutsideJson(nested(eng::kMaxJsonDepth + 1), "the test document").is_discarded());
  EXPECT_TRUE(cap.contains(spdlog::level::err, "the test document: nested deeper than 64 levels"));
  // Counting stops past the limit: a huge document costs only its first levels.
  EXPECT_EQ(eng::jsonNestingDepth(nested(kDeep)), eng::kMaxJsonDepth + 1);
  EXPECT_LE(eng::logExcerpt(std::string(5000, 'x')).size(), 150u);
  EXPECT_EQ(eng::logExcerpt("a\nb"), "a b");
}

TEST(DeepJson, RemoteConfigurationAndRuleFilesAreRefusedAsUnreadable) {
  for (const std::string& doc : {"{\"state\":\"suc\",\"ABTest\":" + nested(120'000) + "}",
                                 "{\"state\":\"suc\",\"pkg\":" + nestedObjects(kDeep) + "}"}) {
    // For the same document parse throws, while initCdnConfig answers null and logs the reason;
    // fuzz::Config catches the exception and returns 0.
    EXPECT_THROW(ConfigJson::parse(doc), std::runtime_error);
    eng::LogCapture cap;
    EXPECT_EQ(MainRoot::initCdnConfig(doc, 1), nullptr);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "nested deeper than"));
    EXPECT_EQ(fuzz::Config(bytes(doc), doc.size()), 0);
  }
  // A downloaded package's rule files are checked before use; a deep one is not used.
  for (const auto& name : rulefiles::names()) {
    auto why = rulefiles::problem(name, nested(kDeep));
    ASSERT_TRUE(why) << name;
    EXPECT_NE(why->find("nested deeper"), std::string::npos) << name;
  }
  fuzz::quiet();
  // fuzz::Rules picks its reader from the first byte modulo 5, so 0 to 4 reach each one once; the
  // bytes after it are the document.
  for (uint8_t reader = 0; reader < 5; ++reader) {
    const std::string in = std::string(1, char(reader)) + nested(kDeep, "{\"id\":10101}");
    EXPECT_EQ(fuzz::Rules(bytes(in), in.size()), 0);
  }
  EXPECT_TRUE(ItemRules(nested(kDeep)).ItemRulesMap().empty());
  // The level is global to the process, so quiet() is undone for the tests that follow.
  spdlog::set_level(spdlog::level::info);
}

TEST(DeepJson, StoredValuesAndTheProfileAreSetAside) {
  eng::MemorySettingsStore store;
  eng::SettingsStore* before = eng::services().settings;
  // The store is a local, so the earlier one goes back further down. Only EXPECT checks stand in
  // between: an ASSERT would return early and leave the service pointing at a dead object.
  eng::services().settings = &store;
  const std::string deep = nested(kDeep);
  PlayerSaving::setString("list", deep);
  eng::LogCapture cap;
  EXPECT_FALSE(PlayerSaving::getList<int32_t>("list"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "\"list\" does not hold a readable"));
  EXPECT_EQ(PlayerSaving::getString("list.corrupt"), deep);  // kept for support, not parsed
  PlayerSaving::setString("dict", nestedObjects(kDeep));
  // An unreadable dictionary comes back empty, just like one without entries, so the copy under
  // "dict.corrupt" is what shows that it was set aside.
  EXPECT_TRUE(PlayerSaving::getDictionary<int32_t>("dict").empty());
  EXPECT_TRUE(PlayerSaving::hasKey("dict.corrupt"));
  eng::services().settings = before;

  std::string error;
  EXPECT_EQ(UserData::fromJson("{\"uid\":" + deep + "}", &error), nullptr);
  fuzz::quiet();
  EXPECT_EQ(fuzz::Settings(bytes(deep), deep.size()), 0);
  EXPECT_EQ(fuzz::Profile(bytes(deep), deep.size()), 0);
  spdlog::set_level(spdlog::level::info);
}

TEST(DeepJson, ASettingsFileNestedTooDeepIsIgnoredWhole) {
  const fs::path dir = fs::temp_directory_path() / ("petalune_deepjson_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is read.
  std::ofstream(dir / LocalSettings::kFile) << "{\"adsLength\":9,\"resUrl\":" << nested(100'000, "\"x\"") << "}";
  eng::Files files{dir.string(), dir.string()};
  eng::services().files = &files;
  LocalSettings::reset();
  eng::LogCapture cap;
  // adsLength is well formed and comes before the deep value, yet the fallback 5 is returned and
  // not 9: nothing is taken from a refused file.
  EXPECT_EQ(LocalSettings::integer("adsLength", 5), 5);
  EXPECT_FALSE(LocalSettings::has("resUrl"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "nested deeper than 64 levels"));
  // `files` is a local, so the service must not keep its address.
  eng::services().files = nullptr;
  LocalSettings::reset();
  fs::remove_all(dir);
}
