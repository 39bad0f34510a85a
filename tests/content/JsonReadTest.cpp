// The checked conversion every outside number goes through.
#include <gtest/gtest.h>

#include "common/JsonRead.h"
#include "engine/core/Log.h"

namespace {

using jsonread::Json;

// A string counts as a number only when its whole text is one: "20.0" in quotes gives 20, while "
// 2", "2x" and the empty string give the fallback.
TEST(JsonRead, WholeNumbersInAnyJsonFormAreTakenTheRestGivesTheFallback) {
  struct Case {
    const char* json;
    std::optional<int32_t> value;  // nothing: the fallback, with an error
  };
  // 2147483647 and 2147483648, like -2147483648 and -2147483649, lie on either side of an int32
  // limit, so a conversion that wrapped or clamped would show up as something other than -99.
  const Case cases[] = {
      {"20", 20},
      {"20.0", 20},
      {"-3.0", -3},
      {R"("2")", 2},
      {R"("-7")", -7},
      {R"("20.0")", 20},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"20.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"1e300", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {R"("99999999999999999999")", std::nullopt},
      {R"(" 2")", std::nullopt},
      {R"("2x")", std::nullopt},
      {R"("")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"a":1})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // A new capture for each row keeps an earlier row's error from satisfying the check below.
    eng::LogCapture cap;
    // No row expects -99 as a converted value, so getting it back means the input was refused.
    EXPECT_EQ(jsonread::checked<int32_t>(Json::parse(c.json), -99, "test value"), c.value.value_or(-99));
    // Checked both ways: a fallback without an error fails, and so does an error beside a good
    // value.
    EXPECT_EQ(cap.contains(spdlog::level::err, "test value"), !c.value) << cap.text();
  }
  // 64-bit values keep their full range; a float beyond it is refused.
  EXPECT_EQ(jsonread::checked<int64_t>(Json::parse("9223372036854775807"), 0, "v"), INT64_MAX);
  // 9.3e18 is above INT64_MAX (about 9.22e18), and casting such a double to int64_t is undefined
  // in C++, so it has to be refused before the cast.
  EXPECT_EQ(jsonread::checked<int64_t>(Json::parse("9.3e18"), 0, "v"), 0);
}

TEST(JsonRead, YesNoTextsAndLists) {
  EXPECT_TRUE(jsonread::checked<bool>(Json::parse("1"), false, "v"));
  // The fallback is the opposite of the expected answer here and in the line above, so a refused
  // value could not pass as a converted one.
  EXPECT_FALSE(jsonread::checked<bool>(Json::parse("0.0"), true, "v"));
  EXPECT_FALSE(jsonread::checked<bool>(Json::parse("2"), false, "v"));  // not a yes/no: fallback
  EXPECT_FALSE(jsonread::checked<bool>(Json::parse(R"("yes")"), false, "v"));
  EXPECT_EQ(jsonread::checked<std::string>(Json::parse("1.5"), "d", "v"), "1.5");
  EXPECT_EQ(jsonread::checked<std::string>(Json::parse("[1]"), "d", "v"), "d");
  using Ints = std::vector<int32_t>;
  EXPECT_EQ(jsonread::checked<Ints>(Json::parse(R"([1,"2",3.0])"), {}, "v"), (Ints{1, 2, 3}));
  // One bad element refuses the whole list: the result is the fallback {9}, not the readable part
  // {1}.
  EXPECT_EQ(jsonread::checked<Ints>(Json::parse(R"([1,"x"])"), {9}, "v"), (Ints{9}));
}

TEST(JsonRead, MembersByName) {
  const Json obj = Json::parse(R"({"a":"5","b":"x","n":null})");
  int32_t a = 1, b = 2, n = 3, missing = 4;
  eng::LogCapture cap;
  // The result is false only for a value that is there but cannot be converted. A null or absent
  // member counts as success and leaves the variable as it was, so callers can preset defaults.
  EXPECT_TRUE(jsonread::member(obj, "a", a, "doc"));
  EXPECT_FALSE(jsonread::member(obj, "b", b, "doc"));
  EXPECT_TRUE(jsonread::member(obj, "n", n, "doc"));
  EXPECT_TRUE(jsonread::member(obj, "missing", missing, "doc"));
  EXPECT_EQ(std::vector<int32_t>({a, b, n, missing}), std::vector<int32_t>({5, 2, 3, 4}));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "doc \"b\"")) << cap.text();
  EXPECT_FALSE(cap.contains("\"a\""));
}

}  // namespace

namespace {

TEST(JsonRead, LimitsOfTheGameAndCountersThatStayAtTheirBounds) {
  struct Case {
    const char* json;
    int32_t value;
    const char* logged;  // nullptr: taken without a log
  };
  // Conversion comes before the range check: 1e8 fits an int32 and is refused by the range, while
  // 1e20 already fails as a 32-bit number. Both give -1, which lies outside 0 to 999.
  const Case cases[] = {
      {"0", 0, nullptr},      {"999", 999, nullptr},         {R"("12")", 12, nullptr},
      {"1000", -1, "outside 0 to 999"}, {"-1", -1, "outside 0 to 999"}, {"1e8", -1, "outside 0 to 999"},
      {"1e20", -1, "not a 32-bit whole number"}, {R"("x")", -1, "not a 32-bit whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    eng::LogCapture cap;
    EXPECT_EQ(jsonread::checkedIn<int32_t>(Json::parse(c.json), 0, 999, -1, "stock"), c.value);
    if (c.logged)
      EXPECT_TRUE(cap.contains(spdlog::level::err, c.logged)) << cap.text();
    else
      EXPECT_FALSE(cap.contains(spdlog::level::err, "stock")) << cap.text();
  }
  // Plain signed overflow is undefined in C++, so the sum has to stop at the bound. INT32_MAX plus
  // -1 below shows that a sum within range is left alone.
  EXPECT_EQ(jsonread::saturatingAdd<int32_t>(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(jsonread::saturatingAdd<int32_t>(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(jsonread::saturatingAdd<int32_t>(INT32_MAX, -1), INT32_MAX - 1);
  EXPECT_EQ(jsonread::saturatingAdd<int64_t>(INT64_MAX - 2, 5), INT64_MAX);
  // A record field: present and in range, or the whole record is refused.
  const Json rec = Json::parse(R"({"id":5,"big":1e20})");
  EXPECT_EQ(jsonread::requiredField<int32_t>(rec, "id"), 5);
  // There is no fallback here: a value too large for the type and a missing name both throw.
  EXPECT_THROW(jsonread::requiredField<int32_t>(rec, "big"), std::runtime_error);
  EXPECT_THROW(jsonread::requiredField<int32_t>(rec, "none"), std::runtime_error);
}

// Members are found in any order of look-up, the written order being only the quick one.
TEST(JsonRead, MembersAreFoundWhateverTheOrderOfLookUp) {
  const Json row = Json::parse(R"({"a":1,"b":2,"c":3,"d":null})");
  // "bbaa" asks for a name twice in a row and "axcxd" puts misses between hits, so neither a
  // repeat nor a miss may spoil the look-ups after it.
  for (const std::string order : {"abcd", "dcba", "cadb", "bbaa", "axcxd"}) {
    jsonread::Members m(row);
    for (char name : order) {
      const Json* v = m.find(std::string(1, name));
      SCOPED_TRACE(order + " at " + name);
      if (name == 'x') {
        EXPECT_EQ(v, nullptr);
      } else {
        // The member d holds null, yet find must return a pointer to that null value; nullptr is
        // kept for names that are absent.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, row[std::string(1, name)]);
      }
    }
  }
  const Json list = Json::parse("[1,2]"), empty = Json::object();
  EXPECT_EQ(jsonread::Members(list).find("a"), nullptr);
  EXPECT_EQ(jsonread::Members(empty).find("a"), nullptr);
}

}  // namespace
