// The text writer against the library's own dump of the equal plain document: the same bytes
// for every kind of value, for broken and foreign texts, and for documents whose keys come in
// any order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/JsonWriter.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Converting to plain json puts the keys in byte order, since its objects are sorted maps, while
// ordered_json keeps insertion order. The replace handler turns broken UTF-8 into U+FFFD; the
// default handler would throw on such texts.
std::string reference(const ordered_json& doc) {
  return json(doc).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Hands over the document with its keys still in insertion order, so the sorting compared against
// reference() is the writer's own.
std::string written(const ordered_json& doc) {
  std::string text;
  eng::JsonWriter(text).sorted(doc);
  return text;
}

TEST(JsonWriter, TextsAsTheLibraryEscapesThem) {
  // The text with a zero byte is given its length, 12, because a bare literal would end at that
  // byte. The broken sequences matter for how many replacement characters come out, not only for
  // whether one does.
  const std::string cases[] = {
      "",
      "plain words",
      "quote \" backslash \\ slash /",
      std::string("controls \b\f\n\r\t \x01\x1f \x7f end"),
      std::string("nul \0 inside", 12),
      "中文：能量已满！「礼物」",
      "emoji \xF0\x9F\x8C\xB8 and \xE2\x82\xAC",
      "cut at the end \xE4\xB8",
      "lone follower \x80 here",
      "overlong \xC0\xAF and \xE0\x80\xAF",
      "surrogate \xED\xA0\x80 half",
      "past the range \xF4\x90\x80\x80 and \xF5\x80",
      "broken then good \xE4\x41\xE4\xB8\xAD",
      "\xFF\xFE",
  };
  for (const std::string& s : cases) {
    std::string text;
    eng::appendJsonString(text, s);
    EXPECT_EQ(text, reference(s)) << s;
  }
}

TEST(JsonWriter, NumbersAsTheLibraryFormatsThem) {
  // NaN and infinity have no JSON form and the library dumps them as null, so the writer has to do
  // the same.
  const ordered_json cases[] = {
      0, -1, 42, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
      std::numeric_limits<uint64_t>::max(), 0.0, -0.0, 1.5, 540.0, 102.00003f, 700.0000610351563, 0.1, 1e-5,
      123456789012345680.0, 1e21, 5e-324, std::numeric_limits<double>::max(), -2.5e-7, 26.847161,
      std::nan(""), std::numeric_limits<double>::infinity(), true, false, nullptr,
  };
  for (const ordered_json& n : cases) EXPECT_EQ(written(n), reference(n)) << n;
}

TEST(JsonWriter, WholeNumbersHeldAsFloats) {
  std::mt19937_64 rng(3);
  // The fixed values crowd around 1e15, where the library goes from plain digits to an exponent:
  // 999999999999999.0 is written out, 1e15 becomes 1e+15.
  std::vector<double> cases = {1.0, -1.0, 10.0, 1000.0, -1000.0, 1e14, 999999999999999.0, 1e15, -1e15,
                               1e15 + 2, 123456789012345.0, 4503599627370496.0, 9007199254740993.0};
  for (int i = -3000; i <= 3000; ++i) cases.push_back(i);
  for (int i = 0; i < 3000; ++i) {
    const int digits = static_cast<int>(rng() % 17);
    // Dividing a number below 10^18 by 10^(18 - digits) leaves at most `digits` whole digits: with
    // digits = 3 the divisor is 10^15 and the result is below 1000. This spreads the cases over
    // all lengths instead of mostly long ones.
    cases.push_back(std::trunc(static_cast<double>(rng() % 1000000000000000000ULL) / std::pow(10.0, 18 - digits)));
    cases.push_back(static_cast<double>(static_cast<float>(static_cast<int32_t>(rng() % 4000000) - 2000000)));
  }
  for (double d : cases) ASSERT_EQ(written(d), reference(d)) << d;
}

// Random documents: nested objects with keys in any order (shared prefixes, bytes above 0x7F),
// arrays, texts of any bytes, numbers of every kind.
ordered_json randomDoc(std::mt19937& rng, int depth) {
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto text = [&] {
    static const std::string pieces[] = {"a", "b", "ab", "Z", "\"", "\\", "\n", "\x01", "中", "\xE4", "\x80", " ", "é"};
    std::string s;
    for (int i = pick(6); i > 0; --i) s += pieces[pick(13)];
    return s;
  };
  // Below depth 3 only the six scalar kinds can be picked, so the recursion ends at depth 4 at the
  // latest.
  switch (depth > 3 ? pick(6) : pick(8)) {
    case 0: return nullptr;
    case 1: return pick(2) == 1;
    case 2: return static_cast<int64_t>(rng()) - (1LL << 31);
    case 3: return static_cast<double>(static_cast<float>(rng()) / 7.0f);
    case 4: return std::ldexp(static_cast<double>(rng()), pick(200) - 100);
    case 5: return text();
    case 6: {
      ordered_json a = ordered_json::array();
      for (int i = pick(5); i > 0; --i) a.push_back(randomDoc(rng, depth + 1));
      return a;
    }
    default: {
      ordered_json o = ordered_json::object();
      // A repeated text overwrites the earlier value, so the object may hold fewer keys than were
      // drawn. Keys such as "\xE4" and "\x80" differ as bytes yet both dump as U+FFFD, so ordering
      // must use the raw bytes, not the escaped text.
      for (int i = pick(40); i > 0; --i) o[text()] = randomDoc(rng, depth + 1);
      return o;
    }
  }
}

TEST(JsonWriter, DocumentsWithKeysInAnyOrder) {
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) {
    ordered_json doc = randomDoc(rng, 0);
    ASSERT_EQ(written(doc), reference(doc)) << "case " << i;
  }
}

TEST(JsonWriter, CommasAndTakingBackAKey) {
  std::string text;
  eng::JsonWriter w(text);
  w.beginObject().key("a").beginArray().value(1).beginArray().endArray().beginObject().endObject().endArray();
  // The mark is taken after a finished member. Rewinding must drop the comma written before "gone"
  // as well as the key and value, and "b" must then get exactly one comma.
  auto mark = w.mark();
  w.key("gone").value("never");
  w.rewind(mark);
  w.key("b").value(2u).endObject();
  EXPECT_EQ(text, R"({"a":[1,[],{}],"b":2})");
}

}  // namespace
