/*
 * Checks that saved values come back as written, that an absent or unreadable value gives the
 * caller's default, and that dates and key patterns are parsed strictly. PlayerSaving reaches its
 * store through the settings pointer in eng::services(), so a test points that at a store before
 * saving and clears it before the store is destroyed. Most cases use a store in memory and look at
 * the raw text too, since that text is the saved format; one uses an SQLite file to cover a
 * restart. The date and key tests need no store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/PlayerSaving.h"
#include "common/PrefsKey.h"
#include "common/SavedKeys.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SqliteSettingsStore.h"

namespace {

struct DispatchItem {
  int32_t id = 0;
};
// Names the field that is written, which gives each record the form {"id":101}.
PETALUNE_SAVE_RECORD(DispatchItem, id)

class PlayerSavingTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::services().settings = &store; }
  // The store dies with the fixture, so the shared pointer must not be left aimed at it.
  void TearDown() override { eng::services().settings = nullptr; }
  eng::MemorySettingsStore store;
};

// Dereferences the result without a check, so the arguments must form a valid date.
eng::DateTime dt(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return *eng::makeDateTime(y, mo, d, h, mi, s, ms);
}

TEST_F(PlayerSavingTest, PrimitivesPassThroughAndAbsentKeysGiveTheCallersDefault) {
  PlayerSaving::setString("s", "值 text");
  PlayerSaving::setInteger("i", -7);
  PlayerSaving::setFloat("f", 0.5f);
  EXPECT_EQ(PlayerSaving::getString("s", "d"), "值 text");
  EXPECT_EQ(PlayerSaving::getInteger("i", 3), -7);
  EXPECT_FLOAT_EQ(PlayerSaving::getFLoat("f", 1), 0.5f);
  EXPECT_EQ(store.getString("s"), "值 text");  // stored with the primitive kind, unchanged
  EXPECT_EQ(store.getInt("i", 0), -7);

  // Two readers of one absent key with different defaults.
  EXPECT_EQ(PlayerSaving::getInteger("TutorIndex", 1), 1);
  // The read before this one must not store its default of 1, or this would give 1 instead of 0.
  EXPECT_EQ(PlayerSaving::getInteger("TutorIndex", 0), 0);
  EXPECT_FALSE(PlayerSaving::hasKey("TutorIndex"));
}

// The fraction is dropped, not rounded: 7.999 seconds is stored as 07, and the reading back equals
// the time without its milliseconds.
TEST_F(PlayerSavingTest, TimeIsStoredAsTextToTheSecond) {
  PlayerSaving::setTime("t", dt(2023, 5, 2, 20, 15, 7, 999));
  EXPECT_EQ(store.getString("t"), "2023-05-02 20:15:07");
  EXPECT_EQ(PlayerSaving::getTime("t", dt(2000, 1, 1, 0, 0, 0)), dt(2023, 5, 2, 20, 15, 7));
  auto def = dt(2001, 2, 3, 4, 5, 6);
  EXPECT_EQ(PlayerSaving::getTime("absent", def), def);
  store.setString("empty", "");
  EXPECT_EQ(PlayerSaving::getTime("empty", def), def);
}

// These values do not fit the store's int, so they are kept as text. INT64_MAX would also show any
// detour through a double, which cannot hold it exactly.
TEST_F(PlayerSavingTest, LongIsDecimalText) {
  PlayerSaving::setLong("ts", -1700000000123);
  EXPECT_EQ(store.getString("ts"), "-1700000000123");
  EXPECT_EQ(PlayerSaving::getLong("ts", 0), -1700000000123);
  PlayerSaving::setLong("max", INT64_MAX);
  EXPECT_EQ(PlayerSaving::getLong("max", 0), INT64_MAX);
  EXPECT_EQ(PlayerSaving::getLong("absent", 42), 42);
}

TEST_F(PlayerSavingTest, ListsUseCompactJsonAndEmptyIsNotAbsent) {
  PlayerSaving::setList<DispatchItem>("curDispathGift", {{101}, {205}});
  EXPECT_EQ(store.getString("curDispathGift"), R"([{"id":101},{"id":205}])");
  // Without a default the result is an optional, so the caller can tell an absent list from an
  // empty one; with a default the list itself is returned.
  auto gifts = PlayerSaving::getList<DispatchItem>("curDispathGift");
  ASSERT_TRUE(gifts);
  ASSERT_EQ(gifts->size(), 2u);
  EXPECT_EQ((*gifts)[1].id, 205);

  PlayerSaving::setList<int32_t>("levels", {3, 1, 2});
  EXPECT_EQ(store.getString("levels"), "[3,1,2]");
  PlayerSaving::setList<int64_t>("nodes", {1767225600123, -1});
  EXPECT_EQ(store.getString("nodes"), "[1767225600123,-1]");
  EXPECT_EQ(PlayerSaving::getList<int64_t>("nodes"), (std::vector<int64_t>{1767225600123, -1}));

  PlayerSaving::setList<int32_t>("empty", {});
  EXPECT_EQ(store.getString("empty"), "[]");
  // The stored [] wins over the default of two nines: a list the player has emptied must not fill
  // up again.
  auto empty = PlayerSaving::getList<int32_t>("empty", {9, 9});
  EXPECT_TRUE(empty.empty());

  EXPECT_FALSE(PlayerSaving::getList<int32_t>("absent").has_value());
  EXPECT_EQ(PlayerSaving::getList<int32_t>("absent", {4, 5}), (std::vector<int32_t>{4, 5}));
}

TEST_F(PlayerSavingTest, DictionariesKeepTheMapsOrderAndDefaultWhenAbsent) {
  // The game's dictionaries enumerate, and so are stored, in insertion order.
  PlayerSaving::setDictionary<int>("localPKG", {{"json", 4}, {"game", 2}});
  EXPECT_EQ(store.getString("localPKG"), R"({"json":4,"game":2})");
  auto back = PlayerSaving::getDictionary<int>("localPKG");
  back["json"] = 5;  // an existing key keeps its place
  back["abc"] = 1;
  PlayerSaving::setDictionary<int>("localPKG", back);
  EXPECT_EQ(store.getString("localPKG"), R"({"json":5,"game":2,"abc":1})");

  // A sorted map is written in its own (key) order.
  PlayerSaving::setDictionary<int>("sorted", std::map<std::string, int>{{"b", 12}, {"a", 3}});
  EXPECT_EQ(store.getString("sorted"), R"({"a":3,"b":12})");
  auto sorted = PlayerSaving::getDictionary<int>("sorted", std::map<std::string, int>{{"x", 1}});
  EXPECT_EQ(sorted, (std::map<std::string, int>{{"a", 3}, {"b", 12}}));

  // An insertion-ordered container is written in its own order.
  using Ordered = std::vector<std::pair<std::string, int>>;
  struct OrderedMap : Ordered {
    // Appends on every call without looking for k, which is enough here because no key is used
    // twice.
    int& operator[](const std::string& k) { return emplace_back(k, 0).second; }
  };
  OrderedMap om;
  om["zeta"] = 1;
  om["alpha"] = 2;
  PlayerSaving::setDictionary<int, OrderedMap>("ordered", om);
  EXPECT_EQ(store.getString("ordered"), R"({"zeta":1,"alpha":2})");
  auto omBack = PlayerSaving::getDictionary<int, OrderedMap>("ordered", {});
  ASSERT_EQ(omBack.size(), 2u);
  EXPECT_EQ(omBack.front().first, "zeta");

  PlayerSaving::setDictionary<int>("none", std::map<std::string, int>{});
  EXPECT_EQ(store.getString("none"), "{}");

  std::map<std::string, int> def{{"game", 4}};
  EXPECT_EQ(PlayerSaving::getDictionary<int>("absent", def), def);
}

// Unreadable text must not take the game down at every start: default, set aside, logged.
TEST_F(PlayerSavingTest, UnreadableTextIsSetAsideAndTheDefaultIsUsed) {
  struct Case {
    const char* text;
    int which;  // 0 time, 1 int list, 2 record list, 3 dictionary, 4 long, 5 list of longs
  };
  // A missing field, a wrong element type and trailing characters all count as unreadable. For the
  // ranges, 4294967296 is 2^32 and would be cut to 0 in 32 bits, and 9.3e18 is just above the
  // 64-bit limit of about 9.22e18.
  const Case cases[] = {
      {"2023-13-40 99:00:00", 0}, {"yesterday", 0},          {"[1,2", 1},          {R"({"a":1})", 1},
      {R"(["x","y"])", 1},        {R"([{"idx":1}])", 2},     {R"([{"id":"a"}])", 2}, {"[1,2]", 3},
      {R"({"a":"b"})", 3},        {"not json", 3},           {"12a", 4},           {"99999999999999999999", 4},
      // Numbers out of the element's range are unreadable, never cut down to a wrong value.
      {"[1e20,5]", 1},            {"[4294967296]", 1},       {"[2.5]", 1},         {R"([{"id":1e20}])", 2},
      {R"({"a":4294967296})", 3}, {"[1e30]", 5},             {"[9.3e18]", 5},
  };
  auto def = dt(2020, 1, 1, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the k.corrupt entry of the case before, so the check below sees only what this case
    // set aside.
    store.clear();
    store.setString("k", c.text);
    eng::LogCapture log;
    switch (c.which) {
      case 0: EXPECT_EQ(PlayerSaving::getTime("k", def), def); break;
      case 1: EXPECT_FALSE(PlayerSaving::getList<int32_t>("k").has_value()); break;
      case 2: EXPECT_EQ(PlayerSaving::getList<DispatchItem>("k", {{7}}).at(0).id, 7); break;
      case 3:
        EXPECT_EQ(PlayerSaving::getDictionary<int>("k", std::map<std::string, int>{{"d", 1}}),
                  (std::map<std::string, int>{{"d", 1}}));
        break;
      case 4: EXPECT_EQ(PlayerSaving::getLong("k", 5), 5); break;
      case 5: EXPECT_FALSE(PlayerSaving::getList<int64_t>("k").has_value()); break;
    }
    EXPECT_EQ(store.getString("k.corrupt"), c.text);
    // The text is moved and not copied, so the next read finds no key and takes the default
    // without failing again.
    EXPECT_FALSE(store.hasKey("k"));
    EXPECT_TRUE(log.contains(spdlog::level::err, "\"k\""));
  }
}

// With no store a write is dropped and a read gives the default, so 9 comes back and not the 3
// just set.
TEST_F(PlayerSavingTest, NoStoreGivesDefaultsWithoutCrashing) {
  eng::services().settings = nullptr;
  PlayerSaving::setInteger("i", 3);
  EXPECT_EQ(PlayerSaving::getInteger("i", 9), 9);
  EXPECT_FALSE(PlayerSaving::getList<int32_t>("l").has_value());
}

TEST(PlayerSavingSqlite, ValuesSurviveARestartOfTheStore) {
  auto dir = std::filesystem::path(PETALUNE_BINARY_DIR) / "test-tmp" / "player_saving";
  // A database left by an earlier run could make the test pass without anything being saved. The
  // folder is not made again here, so the store has to create it.
  std::filesystem::remove_all(dir);
  std::string db = (dir / eng::SqliteSettingsStore::kFileName).string();
  {
    // The inner scope closes this store before the second one opens the same file, so the values
    // read later can only come from disk.
    eng::SqliteSettingsStore s(db);
    eng::services().settings = &s;
    PlayerSaving::setList<int64_t>("_playerRecoverTimeNode", {1767225600000});
    PlayerSaving::setTime("NewUser_ReqTime", dt(2026, 1, 1, 8, 0, 0));
    PlayerSaving::setFloat(PrefsKey::Music_on, 0.5f);
    PlayerSaving::save();
    eng::services().settings = nullptr;
  }
  eng::SqliteSettingsStore s(db);
  eng::services().settings = &s;
  EXPECT_EQ(PlayerSaving::getList<int64_t>("_playerRecoverTimeNode"), (std::vector<int64_t>{1767225600000}));
  EXPECT_EQ(PlayerSaving::getTime("NewUser_ReqTime", {}), dt(2026, 1, 1, 8, 0, 0));
  EXPECT_FLOAT_EQ(PlayerSaving::getFLoat(PrefsKey::Music_on, 0), 0.5f);
  eng::services().settings = nullptr;
}

// Blanks around the text, a missing time, and slashes with single digits are accepted. Rejected
// are days that do not exist (29 February is valid in 2024 but not in 2023), hour 24, trailing
// characters, short years and mixed separators.
TEST(DateTimeText, ParsesTheStoredFormAndRejectsTheRest) {
  EXPECT_EQ(eng::parseDateTime("2023-05-02 20:15:07"), dt(2023, 5, 2, 20, 15, 7));
  EXPECT_EQ(eng::parseDateTime(" 2024-02-29 00:00:00 "), dt(2024, 2, 29, 0, 0, 0));
  EXPECT_EQ(eng::parseDateTime("2023-05-02"), dt(2023, 5, 2, 0, 0, 0));
  EXPECT_EQ(eng::parseDateTime("2023/5/2 7:05:00"), dt(2023, 5, 2, 7, 5, 0));
  for (const char* bad : {"", "2023-02-29 00:00:00", "2023-05-02 24:00:00", "2023-05-02 20:61:00",
                          "2023-05-02 20:15:07Z", "2023-05-02 20:15:07.5", "23-05-02", "2023-05/02", "abc"}) {
    EXPECT_FALSE(eng::parseDateTime(bad).has_value()) << bad;
  }
  EXPECT_EQ(eng::formatDateTime(dt(1, 1, 1, 0, 0, 0)), "0001-01-01 00:00:00");
  // Half a second before 1970 must still give the last second of 1969; cutting a negative count
  // towards zero would give 1970-01-01 00:00:00.
  EXPECT_EQ(eng::formatDateTime(dt(1969, 12, 31, 23, 59, 59, 500)), "1969-12-31 23:59:59");
}

// Keys built at run time are found by their pattern, where {0} and {1} stand for the changing
// parts, and fixed keys match themselves.
TEST(SavedKeys, RegistryMatchesConcreteKeys) {
  struct Case {
    const char* key;
    const char* pattern;
  };
  for (auto c : {Case{"currentTaskStage", "currentTaskStage"}, Case{"10203_CompletedState", "{0}_CompletedState"},
                 Case{"stage3", "stage{0}"}, Case{"GiftBagCondition-2-7", "GiftBagCondition-{0}-{1}"},
                 Case{"_lastEnterGameStampTime", "_lastEnterGameStampTime"}}) {
    const SavedKey* k = findSavedKey(c.key);
    ASSERT_NE(k, nullptr) << c.key;
    EXPECT_EQ(k->key, c.pattern);
  }
  EXPECT_EQ(findSavedKey("_CompletedState"), nullptr);  // the run-time part is not empty
  EXPECT_EQ(findSavedKey("TutorIndex")->kind, SavedKind::Integer);
  // The opposite direction: format fills the placeholder and gives the same key that the lookup
  // above recognised.
  EXPECT_EQ(PrefsKey::format(PrefsKey::TaskCompletedState, 10203), "10203_CompletedState");
}

}  // namespace
