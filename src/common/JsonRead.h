#pragma once
// Lenient reading of JSON that comes from outside (downloads, save files): every value goes
// through one checked conversion. A value of the expected kind, or a whole number in another
// JSON form (20.0, "20"), is taken; anything else, or a number out of range, leaves the
// caller's fallback in place with a logged error. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace jsonread {

using Json = nlohmann::ordered_json;

// A whole number: a JSON integer, a float without fraction (20.0) or a decimal text ("20",
// "-3", "20.0"). Nothing for any other value or one beyond 64 bits.
std::optional<int64_t> wholeNumber(const Json& v);

// The value as T, or nothing when it is of another kind or out of T's range.
template <class T>
struct Convert;

template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
struct Convert<T> {
  static constexpr const char* kind = sizeof(T) == 8   ? "a 64-bit whole number"
                                      : sizeof(T) == 4 ? "a 32-bit whole number"
                                                       : "a small whole number";
  static std::optional<T> from(const Json& v) {
    auto w = wholeNumber(v);
    if (!w || !std::in_range<T>(*w)) return std::nullopt;
    return static_cast<T>(*w);
  }
};

// true/false, or the whole numbers 1 and 0.
template <>
struct Convert<bool> {
  static constexpr const char* kind = "true or false";
  static std::optional<bool> from(const Json& v);
};

// A text; a number or a yes/no value is taken as its JSON text.
template <>
struct Convert<std::string> {
  static constexpr const char* kind = "a text";
  static std::optional<std::string> from(const Json& v);
};

// Any JSON value as it stands.
template <>
struct Convert<Json> {
  static constexpr const char* kind = "JSON";
  static std::optional<Json> from(const Json& v) { return v; }
};

// A list converts as a whole: one unreadable element makes the list unreadable, as the
// positions of the others would shift.
template <class E>
struct Convert<std::vector<E>> {
  static constexpr const char* kind = "a list";
  static std::optional<std::vector<E>> from(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<E> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto c = Convert<E>::from(e);
      if (!c) return std::nullopt;
      out.push_back(std::move(*c));
    }
    return out;
  }
};

// Logs that `what` could not be read from `v` as `kind`; the caller keeps its fallback.
void logUnreadable(std::string_view what, const Json& v, std::string_view kind);
// Logs that `v`, read for `what`, lies outside `range`; the caller keeps its fallback.
void logOutOfRange(std::string_view what, const Json& v, std::string_view range);

// One checked conversion: `v` as T, or `fallback` with a logged error that names `what`.
template <class T>
T checked(const Json& v, T fallback, std::string_view what) {
  if (auto c = Convert<T>::from(v)) return std::move(*c);
  logUnreadable(what, v, Convert<T>::kind);
  return fallback;
}

// The value as T when it also lies in [lo, hi] (the game's own limits for that value), else
// `fallback` with a logged error naming `what`.
template <class T>
T checkedIn(const Json& v, T lo, T hi, T fallback, std::string_view what) {
  auto c = Convert<T>::from(v);
  if (c && *c >= lo && *c <= hi) return *c;
  if (c)
    logOutOfRange(what, v, std::to_string(lo) + " to " + std::to_string(hi));
  else
    logUnreadable(what, v, Convert<T>::kind);
  return fallback;
}

// Member `name` of a stored record, converted as T; throws std::runtime_error naming it when it
// is absent or does not convert, for readers that reject the whole record.
template <class T>
T requiredField(const Json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) throw std::runtime_error(std::string("member \"") + name + "\" is missing");
  if (auto c = Convert<T>::from(*it)) return std::move(*c);
  throw std::runtime_error(std::string("member \"") + name + "\" is not " + Convert<T>::kind);
}

// a + b for counters that come from outside (a stored 2147483647 plus one more start): held
// at T's bounds instead of wrapping.
template <class T>
  requires std::is_integral_v<T>
constexpr T saturatingAdd(T a, T b) {
  T r{};
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// Reads member `name` of the object `obj` into `out` with `convert` (Json -> optional<T>).
// An absent or null member leaves `out` alone. One that does not convert leaves `out` alone
// too, logs an error naming `where` and `name`, and gives false.
template <class T, class Conv>
bool member(const Json& obj, std::string_view name, T& out, std::string_view where, Conv convert,
            std::string_view kind) {
  auto it = obj.find(std::string(name));
  if (it == obj.end() || it->is_null()) return true;
  if (auto c = convert(*it)) {
    out = std::move(*c);
    return true;
  }
  logUnreadable(std::string(where) + " \"" + std::string(name) + "\"", *it, kind);
  return false;
}

template <class T>
bool member(const Json& obj, std::string_view name, T& out, std::string_view where) {
  return member(obj, name, out, where, &Convert<T>::from, Convert<T>::kind);
}

// Reads a JSON object into the map `out` (text -> T) entry by entry, in member order: an entry
// that does not convert is left out with a logged error, the others are kept. False (and `out`
// untouched) when `v` is not an object.
template <class Map>
bool entries(const Json& v, Map& out, std::string_view what) {
  using T = typename Map::mapped_type;
  if (!v.is_object()) {
    if (!v.is_null()) logUnreadable(what, v, "an object");
    return false;
  }
  Map m;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (auto c = Convert<T>::from(it.value()))
      m[it.key()] = std::move(*c);
    else
      logUnreadable(std::string(what) + " entry \"" + it.key() + "\"", it.value(), Convert<T>::kind);
  }
  out = std::move(m);
  return true;
}

// The members of one object, found by name. A record usually lists its members in the order
// they are looked up, so each look-up starts after the member found last: reading a whole record
// is then one pass over it, where looking each member up from the start is one pass a member.
class Members {
 public:
  explicit Members(const Json& obj) : obj_(obj) {}
  explicit Members(const Json&&) = delete;  // it would outlive the object

  // The member's value, or null when the object has no such member (or is no object).
  const Json* find(std::string_view name) {
    if (!obj_.is_object()) return nullptr;
    const auto& members = obj_.get_ref<const Json::object_t&>();
    const size_t n = members.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = next_ + k < n ? next_ + k : next_ + k - n;
      const auto member = members.begin() + static_cast<std::ptrdiff_t>(i);  // its [] looks up names
      if (member->first == name) {
        next_ = i + 1;
        return &member->second;
      }
    }
    return nullptr;
  }

 private:
  const Json& obj_;
  size_t next_ = 0;
};

// The field `key` of an object as text, for content files that write names either way: a text
// as it stands, any other value as its JSON text, "" when absent or null.
template <class J>
std::string textField(const J& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return "";
  return it->is_string() ? it->template get<std::string>() : it->dump();
}

}  // namespace jsonread
