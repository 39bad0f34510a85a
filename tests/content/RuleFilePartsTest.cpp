// A large array rule file is parsed in runs of elements on several threads: whatever the text,
// the result must be the one a parse of the whole text gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/RuleFiles.h"
#include "engine/core/JsonDepth.h"

namespace {

std::string shippedText(const std::string& file) {
  std::ifstream in(std::filesystem::path(PETALUNE_SOURCE_DIR) / "content/json" / file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string deep(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct Case {
  const char* what;
  std::string name;  // the entry: a rule file is checked for its records too
  std::string text;
  bool splits;  // whether the text is cut into runs at all
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

std::vector<Case> cases() {
  const std::string items = shippedText("mergeitemdata.json");
  std::string badRow = items;
  badRow.replace(badRow.rfind("\"species\""), 9, "\"specie_\"");  // the last row loses a required member
  const std::string many = "[1, \"a,]\\\"[{\", {\"k\": \"},{\\\\\"}, [2, {\"x\": [3]}], 4, 5, 6, 7, 8]";
  return {
      {"the shipped catalogue", "json/mergeitemdata.json", items, true},
      {"a bad row far into the catalogue", "json/mergeitemdata.json", badRow, true},
      {"strings holding brackets, commas and escapes", "json/other.json", many, true},
      {"white space around", "json/other.json", " \n\t" + many + " \r\n", true},
      {"a trailing comma", "json/other.json", "[1, 2, 3, 4, 5, 6, 7, 8,]", false},
      {"two commas in a row", "json/other.json", "[1, 2, 3, 4,, 5, 6, 7, 8]", true},
      {"a blank between commas", "json/other.json", "[1, 2, 3, 4, , 5, 6, 7, 8]", true},
      {"text after the array", "json/other.json", "[1, 2, 3, 4, 5, 6, 7, 8] 9", false},
      {"an array never closed", "json/other.json", "[1, 2, 3, 4, 5, 6, 7, 8", false},
      {"a broken element", "json/other.json", "[1, 2, 3, 4, tru, 6, 7, 8]", true},
      {"a byte-order mark first", "json/other.json", "\xEF\xBB\xBF[1, 2, 3, 4, 5, 6, 7, 8]", false},
      {"an object", "json/other.json", "{\"a\": [1, 2, 3, 4, 5, 6, 7, 8]}", false},
      {"one element nested too deep", "json/other.json", "[1, 2, 3, " + deep(eng::kMaxJsonDepth) + ", 5, 6]", true},
      {"nested as deep as allowed", "json/other.json", "[1, 2, 3, " + deep(eng::kMaxJsonDepth - 1) + ", 5, 6]", true},
  };
}

class RuleFileParts : public ::testing::TestWithParam<Case> {};

TEST_P(RuleFileParts, ReadInRunsAsReadWhole) {
  const Case& c = GetParam();
  const std::size_t partBytes = std::max<std::size_t>(4, c.text.size() / 8);
  EXPECT_EQ(rulefiles::arrayRuns(c.text, c.text.size() / partBytes).size() > 1, c.splits);

  const rulefiles::Checked whole = rulefiles::check(c.name, c.text);
  // With other entries beside it, as a package is read.
  const std::string small = "json/small.json", smallText = "[1]";
  const auto all = rulefiles::checkAll({{&small, smallText}, {&c.name, c.text}}, partBytes);
  ASSERT_EQ(all.size(), 2u);
  ASSERT_TRUE(all[0].doc);
  EXPECT_EQ(*all[0].doc, nlohmann::ordered_json::parse(smallText));
  EXPECT_EQ(all[1].problem, whole.problem);
  ASSERT_EQ(bool(all[1].doc), bool(whole.doc));
  if (whole.doc) EXPECT_EQ(*all[1].doc, *whole.doc);
}

INSTANTIATE_TEST_SUITE_P(Texts, RuleFileParts, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RuleFileParts, RunsAreCutBetweenElementsOnly) {
  const std::string text = "[\"a,b\", {\"c\": [1, 2]}, 3, [4, 5], \"6\"]";
  const auto runs = rulefiles::arrayRuns(text, text.size());  // as many as there are elements
  std::vector<std::string> got(runs.begin(), runs.end());
  EXPECT_EQ(got, (std::vector<std::string>{"\"a,b\"", " {\"c\": [1, 2]}", " 3", " [4, 5]", " \"6\""}));
  EXPECT_TRUE(rulefiles::arrayRuns("[1]", 4).empty());
  EXPECT_TRUE(rulefiles::arrayRuns("[]", 4).empty());
  EXPECT_TRUE(rulefiles::arrayRuns("", 4).empty());
}

}  // namespace
