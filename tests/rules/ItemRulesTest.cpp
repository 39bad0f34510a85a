/*
 * Checks the item catalogue: weighted production draws, lookups with their fallbacks, the search
 * for an item's producers, and loading of broken text. Each test builds its own ItemRules from
 * JSON text, either a one-row catalogue around a production string or the shared kCatalogue. Draws
 * are steered through the drawInclusive hook where an exact result is wanted, and left to the
 * seeded generator where only the set of outcomes matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "catalogue/ItemRules.h"
#include "engine/core/Log.h"
#include "tests/rules/RulesFixture.h"

namespace {

// The production text is pasted in unescaped, so it must not contain quotes or backslashes.
std::string catalogueWithProduction(const std::string& production) {
  return R"([{"id":1,"species":9,"level":1,"iscontainer":true,"production":")" + production + R"("}])";
}

struct DrawCase {
  const char* production;
  int32_t draw;  // -1: the rule must not draw at all
  int32_t expected;
};

TEST(ItemRules, WeightedProductionPicksFirstRunningSumAtLeastTheDraw) {
  // For 1001:5|1002:0|1003:5 the running sums are 5, 5 and 10. A draw of 5 stops at 1001, and 6
  // passes both fives and lands on 1003. A leading zero weight can still win, since a draw of 0 is
  // met by its sum of 0.
  const DrawCase cases[] = {
      {"1001:0|1002:5", 0, 1001}, {"1001:0|1002:5", 1, 1002},         {"1001:0|1002:5", 5, 1002},
      {"1001:5|1002:0|1003:5", 5, 1001}, {"1001:5|1002:0|1003:5", 6, 1003}, {"1001:5|1002:0|1003:5", 10, 1003},
      {"1001:7", -1, 1001},
  };
  for (const auto& c : cases) {
    ItemRules rules(catalogueWithProduction(c.production));
    int32_t sumSeen = -1;
    bool drew = false;
    // The hook receives the total weight and answers with a number from 0 to that total, both ends
    // included. It also records whether it was called, as a single product is returned without a
    // draw.
    rules.drawInclusive = [&](int32_t sum) {
      drew = true;
      sumSeen = sum;
      return c.draw;
    };
    EXPECT_EQ(rules.GetRandomProductionId(1), c.expected) << c.production << " r=" << c.draw;
    EXPECT_EQ(drew, c.draw >= 0) << c.production;
    if (drew) {
      // Only the three-product strings contain 1003, and their weights add up to 5 + 0 + 5 = 10;
      // the two-product ones that draw add up to 5.
      EXPECT_EQ(sumSeen, std::string(c.production).find("1003") != std::string::npos ? 10 : 5);
    }
  }
}

TEST(ItemRules, ZeroWeightAfterTheFirstIsNeverDrawnByTheRealGenerator) {
  ItemRules rules(catalogueWithProduction("1001:5|1002:0|1003:5"));
  rules.Seed(7);
  std::set<int32_t> seen;
  // Draws of 0 to 5 give 1001 and 6 to 10 give 1003. With 2000 draws both turn up, and the fixed
  // seed makes the run repeatable.
  for (int i = 0; i < 2000; ++i) seen.insert(rules.GetRandomProductionId(1));
  EXPECT_EQ(seen, (std::set<int32_t>{1001, 1003}));
}

TEST(ItemRules, LookupsAndTheirFallbacks) {
  ItemRules rules(kCatalogue);
  ASSERT_TRUE(rules.Loaded());
  EXPECT_EQ(rules.GetSellPrice(10101), 5);
  EXPECT_EQ(rules.GetSellPrice(10103), -1) << "cansell false whatever sellprice holds";
  EXPECT_EQ(rules.GetUseEffect(30102), (std::map<UseEffectType, int32_t>{{UseEffectType::Strength, 50}}));
  EXPECT_TRUE(rules.GetUseEffect(30105).empty()) << "unknown keyword";
  EXPECT_EQ(rules.GetSpeciesMaxLevel(101), 5);
  EXPECT_EQ(rules.GetSpeciesMaxLevel(999), 0);

  auto parents = rules.GetItemParentIds(10101);
  ASSERT_TRUE(parents.has_value()) << "empty parents is an empty list, not none";
  EXPECT_TRUE(parents->empty());
  EXPECT_FALSE(rules.GetItemParentIds(424242).has_value());
  EXPECT_EQ(rules.GetItemProductionIds(20101), (std::vector<int32_t>{10101, 10102}));
  EXPECT_EQ(rules.GetItemProductionIds(20301), (std::vector<int32_t>{10101}));
  // An unknown id and an item without production both answer -1, so the result does not tell the
  // two apart.
  EXPECT_EQ(rules.GetRandomProductionId(424242), -1);
  EXPECT_EQ(rules.GetRandomProductionId(10101), -1) << "empty production";

  // Families keep the order of first appearance.
  ASSERT_GE(rules.SpeciesRules().size(), 2u);
  EXPECT_EQ(rules.SpeciesRules()[0].first, 101);
  EXPECT_EQ(rules.SpeciesRules()[1].first, 104);
}

TEST(ItemRules, AnItemComesFromTheProducersThatYieldItsFamilyAtItsLevelOrBelow) {
  ItemRules rules(kCatalogue);
  // 20101 yields 10101 and 10102, 20102, 20103 and the one-shot 20301 yield 10101, the chest
  // 20201 yields 10401.
  EXPECT_EQ(rules.GetItemSourceIds(10101), (std::vector<int32_t>{20101, 20102, 20103, 20301}));
  EXPECT_EQ(rules.GetItemSourceIds(10103), (std::vector<int32_t>{20101, 20102, 20103, 20301})) << "merged up from level 1";
  EXPECT_EQ(rules.GetItemSourceIds(10401), (std::vector<int32_t>{20201}));
  EXPECT_TRUE(rules.GetItemSourceIds(20101)->empty()) << "nothing yields a producer";
  EXPECT_FALSE(rules.GetItemSourceIds(424242).has_value());
}

TEST(ItemRules, MissingOrBrokenCatalogueLeavesItUnloaded) {
  // "{}" is valid JSON but not a list, and it counts as a failed load just like broken text.
  for (const char* text : {"", "{not json", "{}"}) {
    ItemRules rules{std::string(text)};
    EXPECT_FALSE(rules.Loaded()) << text;
    EXPECT_EQ(rules.GetItemRule(10101), nullptr);
  }
  {
    // An empty list is a catalogue without items, not a failed load.
    eng::LogCapture cap;
    ItemRules empty{std::string("[]")};
    EXPECT_TRUE(empty.Loaded());
    EXPECT_TRUE(empty.ItemRulesMap().empty());
    EXPECT_TRUE(empty.SpeciesRules().empty());
    EXPECT_FALSE(cap.contains(spdlog::level::err, "初始化Items规则失败")) << cap.text();
  }
  // A repeated id keeps the first row.
  ItemRules dup(R"([{"id":5,"species":1,"level":1,"icon":"first"},{"id":5,"species":1,"level":2,"icon":"second"}])");
  ASSERT_NE(dup.GetItemRule(5), nullptr);
  EXPECT_EQ(dup.GetItemRule(5)->icon, "first");
  // The dropped row is missing from its family as well, so no second level appears under species
  // 1.
  EXPECT_EQ(dup.GetSpecies(1)->size(), 1u);
}

}  // namespace
