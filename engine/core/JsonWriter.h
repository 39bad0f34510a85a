#pragma once
// Compact JSON written straight into a string as it is produced, without building a document:
// the same bytes as nlohmann's dump(-1) of the equal plain document (its number formatting,
// its escapes, invalid UTF-8 replaced by U+FFFD). The caller writes an object's keys in the
// order the text must have them; `sorted` writes a whole document with every object's keys in
// the plain document's (sorted) order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace eng {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close(']'); }
  JsonWriter& key(std::string_view name);

  JsonWriter& null() { return raw("null"); }
  JsonWriter& value(std::nullptr_t) { return null(); }
  JsonWriter& value(bool b) { return raw(b ? "true" : "false"); }
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  JsonWriter& value(T n) {
    if constexpr (std::is_signed_v<T>) return integer(static_cast<int64_t>(n));
    else return unsignedInteger(static_cast<uint64_t>(n));
  }
  // A float is held as the double it widens to, as a document holds it.
  JsonWriter& value(float f) { return value(static_cast<double>(f)); }
  JsonWriter& value(double d);
  JsonWriter& value(std::string_view s);
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }

  // A whole document, every object's keys in sorted order.
  JsonWriter& sorted(const nlohmann::ordered_json& doc);
  JsonWriter& sorted(const nlohmann::json& doc);

  // Where the text stands, to take back what was written since (a key whose value turns out
  // to be absent).
  struct Mark {
    size_t size;
    bool comma;
  };
  Mark mark() const { return {out_.size(), comma_}; }
  void rewind(Mark m) {
    out_.resize(m.size);
    comma_ = m.comma;
  }

 private:
  void separate() {
    if (comma_) out_ += ',';
  }
  JsonWriter& open(char c) {
    separate();
    out_ += c;
    comma_ = false;
    return *this;
  }
  JsonWriter& close(char c) {
    out_ += c;
    comma_ = true;
    return *this;
  }
  JsonWriter& raw(std::string_view text) {
    separate();
    out_ += text;
    comma_ = true;
    return *this;
  }
  JsonWriter& integer(int64_t n);
  JsonWriter& unsignedInteger(uint64_t n);
  template <class Doc>
  void sortedValue(const Doc& doc);

  std::string& out_;
  // A value stands before: the next key or value needs a comma.
  bool comma_ = false;
};

// A JSON string literal of `s` appended to `out`, as nlohmann's dump writes it.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace eng
