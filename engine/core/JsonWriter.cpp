/*
 * Builds JSON text by appending to one string: strings are checked as UTF-8 and escaped, numbers
 * are formatted, and whole documents are written with sorted keys. sorted walks a document
 * recursively and emits it through the same key and value calls a caller would use. Those calls
 * share comma_, which a key clears and a string value sets, so the order of calls shapes the
 * output. Documents that differ only in key order give the same text.
 */
#include "engine/core/JsonWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace eng {

namespace {

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes there), 0 when it is not
// one: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t sequenceLength(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms.
  if (c < 0xC2) return 0;
  if (c < 0xE0) return left >= 2 && follows(p[1]) ? 2 : 0;
  if (c < 0xF0) {
    if (left < 3) return 0;
    // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would be a
    // surrogate. So ED A0 80 gives 0.
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return p[1] >= lo && p[1] <= hi && follows(p[2]) ? 3 : 0;
  }
  if (c < 0xF5) {
    if (left < 4) return 0;
    // The same narrowing for four bytes: 0xF0 needs at least 0x90 to not be overlong, and 0xF4 at
    // most 0x8F to stay within U+10FFFF.
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= lo && p[1] <= hi && follows(p[2]) && follows(p[3]) ? 4 : 0;
  }
  return 0;
}

void appendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      static constexpr char hex[] = "0123456789abcdef";
      const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.append(u, 6);
    }
  }
}

}  // namespace

// Copies stretches of plain bytes in one go and stops only at a byte to escape. For a"b the quote
// at 1 flushes "a", its escape follows, run becomes 2, and the end flushes "b".
void appendJsonString(std::string& out, std::string_view s) {
  const size_t start = out.size();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const size_t len = sequenceLength(p + i, n - i);
      if (len == 0) {
        // Broken text: the library's own replacement rules, which resynchronise mid-sequence.
        out.resize(start);
        // dump writes its own quotes, which is why the output was first cut back to before the
        // opening one. The whole string is done again, not just the rest.
        out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      i += len;
      continue;
    }
    out.append(s.data() + run, i - run);
    appendEscape(out, c);
    run = ++i;
  }
  out.append(s.data() + run, n - run);
  out += '"';
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_ += ':';
  // No comma may stand between a key and its value.
  comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  appendJsonString(out_, s);
  comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(double d) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(d)) return null();
  // Whole numbers below 10^15 come out as their digits and ".0" (most canvas positions are
  // such): written without the shortest-digits search. Zero keeps its sign there.
  if (d != 0 && std::fabs(d) < 1e15 && d == std::trunc(d)) {
    // The cast is exact in this range, and a sign, 15 digits and ".0" fit the buffer with room to
    // spare. -3 becomes "-3.0", still readable as a floating-point number.
    std::array<char, 24> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<int64_t>(d));
    *r.ptr++ = '.';
    *r.ptr++ = '0';
    return raw(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
  }
  std::array<char, 64> buf{};
  char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), d);
  return raw(std::string_view(buf.data(), static_cast<size_t>(end - buf.data())));
}

JsonWriter& JsonWriter::integer(int64_t n) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
  std::array<char, 24> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  return raw(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
}

JsonWriter& JsonWriter::unsignedInteger(uint64_t n) {
  std::array<char, 24> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  return raw(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
}

template <class Doc>
void JsonWriter::sortedValue(const Doc& doc) {
  using nlohmann::detail::value_t;
  switch (doc.type()) {
    case value_t::object: {
      beginObject();
      const auto& members = doc.template get_ref<const typename Doc::object_t&>();
      if constexpr (std::is_same_v<Doc, nlohmann::json>) {
        // Its map already holds the keys sorted.
        for (const auto& [k, v] : members) {
          key(k);
          sortedValue(v);
        }
      } else {
        using Member = typename Doc::object_t::value_type;
        // Sorts pointers, so members are not copied. Up to 32 of them fit on the stack; only a
        // larger object allocates.
        std::array<const Member*, 32> few{};
        std::vector<const Member*> many;
        const Member** order = few.data();
        if (members.size() > few.size()) {
          many.resize(members.size());
          order = many.data();
        }
        size_t count = 0;
        for (const Member& m : members) order[count++] = &m;
        // Compares keys byte by byte, as the map of nlohmann::json does, so both document types
        // come out in the same order: "B" before "a".
        std::sort(order, order + count, [](const Member* a, const Member* b) { return a->first < b->first; });
        for (size_t i = 0; i < count; ++i) {
          key(order[i]->first);
          sortedValue(order[i]->second);
        }
      }
      endObject();
      return;
    }
    case value_t::array:
      beginArray();
      for (const Doc& item : doc) sortedValue(item);
      endArray();
      return;
    case value_t::string: value(doc.template get_ref<const std::string&>()); return;
    case value_t::boolean: value(doc.template get<bool>()); return;
    case value_t::number_integer: value(doc.template get<int64_t>()); return;
    case value_t::number_unsigned: value(doc.template get<uint64_t>()); return;
    case value_t::number_float: value(doc.template get<double>()); return;
    case value_t::null: null(); return;
    // Binary and discarded values have no case of their own and are left to the library's dump.
    default: raw(doc.dump(-1, ' ', false, Doc::error_handler_t::replace)); return;
  }
}

JsonWriter& JsonWriter::sorted(const nlohmann::ordered_json& doc) {
  sortedValue(doc);
  return *this;
}

JsonWriter& JsonWriter::sorted(const nlohmann::json& doc) {
  sortedValue(doc);
  return *this;
}

}  // namespace eng
