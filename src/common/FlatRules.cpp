/*
 * Turns the flat's JSON text into rooms, spots and styles, and finds them again by id. A Reader
 * descends from Flat through Room and Spot to Style; each level returns a value or nothing and
 * adds its reasons to one shared list, so a single pass can gather several problems. Parse logs
 * the list and returns what could be kept, while Problem and Problems run the same pass only for
 * the reasons. The lookups scan in file order and return pointers into the vectors, which go stale
 * when those vectors change or die.
 */
#include "common/FlatRules.h"

#include <spdlog/spdlog.h>

#include <set>

#include "common/JsonRead.h"

namespace {

using jsonread::Convert;
using jsonread::Json;

// Limits of the game's own: a spot offers a choice of two or three, prices stay far from
// overflow, pictures sit on the room.
constexpr size_t kMinStyles = 2, kMaxStyles = 3;
constexpr int32_t kMaxPrice = 1'000'000;
// The reason texts in Coord and Spot spell out 4096 and "2 or 3" by hand, so they must change
// together with these limits; the price text is built from kMaxPrice.
constexpr float kRoomExtent = 4096;

// Serves one text: the list only grows, and Spot relies on that when it compares lengths.
struct Reader {
  std::vector<std::string> problems;

  void Add(std::string p) { problems.push_back(std::move(p)); }

  // An absent or null member gives nothing and a reason when required, but "" without a reason
  // when optional. A member of the wrong type is a problem in both cases.
  std::optional<std::string> Text(const Json& obj, const char* key, const std::string& where, bool required) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
      if (required) Add(where + " has no \"" + key + "\"");
      return required ? std::nullopt : std::optional<std::string>("");
    }
    // Convert alone would also accept numbers and booleans, turning 5 into "5", so the type is
    // tested first.
    auto t = it->is_string() ? Convert<std::string>::from(*it) : std::nullopt;
    if (!t || (required && t->empty())) {
      Add(where + " member \"" + key + "\" is " + it->dump() + ", not a text");
      return std::nullopt;
    }
    return t;
  }

  std::optional<float> Coord(const Json& v, const std::string& what) {
    if (!v.is_number()) {
      Add(what + " is " + v.dump() + ", not a number");
      return std::nullopt;
    }
    float f = v.get<float>();
    // Both ends are allowed, and the negated form would also refuse a NaN.
    if (!(f >= 0 && f <= kRoomExtent)) {
      Add(what + " is " + v.dump() + ", outside the room (0 to 4096)");
      return std::nullopt;
    }
    return f;
  }

  bool Point(const Json& obj, const char* key, const std::string& where, float& x, float& y) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_array() || it->size() != 2) {
      Add(where + " has no \"" + key + "\" [x, y]");
      return false;
    }
    // Both coordinates are read before either is tested, so [-1, 5000] yields two reasons. x and y
    // are written only when both are good.
    auto px = Coord((*it)[0], where + " " + key + " x"), py = Coord((*it)[1], where + " " + key + " y");
    if (!px || !py) return false;
    x = *px;
    y = *py;
    return true;
  }

  std::optional<FlatStyle> Style(const Json& j, const std::string& where) {
    if (!j.is_object()) {
      Add(where + " is not an object");
      return std::nullopt;
    }
    FlatStyle s;
    // All members are read before the style is given up, so a bad id and a bad price are both
    // reported.
    auto id = Text(j, "id", where, true), name = Text(j, "name", where, true), icon = Text(j, "icon", where, true);
    auto p = j.find("price");
    std::optional<int32_t> price = p == j.end() ? std::nullopt : Convert<int32_t>::from(*p);
    if (!price || *price < 1 || *price > kMaxPrice) {
      Add(where + " has no price from 1 to " + std::to_string(kMaxPrice) + " gold");
      // An out-of-range price must end up empty like an absent one, or the check below would let
      // it through.
      price.reset();
    }
    if (!id || !name || !icon || !price) return std::nullopt;
    s.id = *id;
    s.name = *name;
    s.icon = *icon;
    s.price = *price;
    return s;
  }

  std::optional<FlatSpot> Spot(const Json& j, const std::string& where) {
    if (!j.is_object()) {
      Add(where + " is not an object");
      return std::nullopt;
    }
    FlatSpot s;
    auto id = Text(j, "id", where, true), name = Text(j, "name", where, true);
    bool at = Point(j, "pos", where, s.x, s.y);
    auto sz = j.find("size");
    // The size shares the coordinate range, 0 to 4096. Coord is not called for an absent size,
    // hence the separate reason below.
    std::optional<float> size = sz == j.end() ? std::nullopt : Coord(*sz, where + " size");
    if (sz == j.end()) Add(where + " has no \"size\"");
    auto st = j.find("styles");
    if (st == j.end() || !st->is_array()) {
      Add(where + " has no \"styles\" array");
      return std::nullopt;
    }
    std::set<std::string> seen;
    // The length before the styles are read shows afterwards whether one of them failed. With ids
    // a, b, b the two kept styles satisfy the count, but the repeat has lengthened the list, so
    // the whole spot is dropped.
    size_t before = problems.size();
    for (size_t i = 0; i < st->size(); ++i) {
      auto style = Style((*st)[i], where + " style " + std::to_string(i));
      if (!style) continue;
      if (!seen.insert(style->id).second) {
        Add(where + " offers style \"" + style->id + "\" twice");
        continue;
      }
      s.styles.push_back(std::move(*style));
    }
    bool stylesWhole = problems.size() == before;
    if (s.styles.size() < kMinStyles || s.styles.size() > kMaxStyles) {
      Add(where + " offers " + std::to_string(s.styles.size()) + " readable styles; a spot offers 2 or 3");
      return std::nullopt;
    }
    if (!id || !name || !at || !size || !stylesWhole) return std::nullopt;
    s.id = *id;
    s.name = *name;
    s.size = *size;
    return s;
  }

  // spotIds is shared by all rooms of the flat. Ids taken here stay taken even if this room is
  // then rejected, so a later room cannot reuse them.
  std::optional<FlatRoom> Room(const Json& j, const std::string& where, std::set<std::string>& spotIds) {
    if (!j.is_object()) {
      Add(where + " is not an object");
      return std::nullopt;
    }
    FlatRoom r;
    auto id = Text(j, "id", where, true), name = Text(j, "name", where, true);
    auto bg = Text(j, "background", where, true);
    auto ch = Text(j, "character", where, false), talk = Text(j, "characterTalk", where, false);
    auto os = j.find("openStage");
    std::optional<int32_t> stage = os == j.end() ? std::nullopt : Convert<int32_t>::from(*os);
    if (!stage || *stage < 1) {
      Add(where + " has no \"openStage\" of 1 or more");
      stage.reset();
    }
    // A position is demanded only with a character. If it is bad the reason is recorded, but the
    // room stays, with the character at 0, 0.
    if (ch && !ch->empty()) Point(j, "characterPos", where, r.characterX, r.characterY);
    auto sp = j.find("spots");
    if (sp == j.end() || !sp->is_array() || sp->empty()) {
      Add(where + " has no \"spots\"");
      return std::nullopt;
    }
    for (size_t i = 0; i < sp->size(); ++i) {
      auto spot = Spot((*sp)[i], where + " spot " + std::to_string(i));
      if (!spot) continue;
      if (!spotIds.insert(spot->id).second) {
        Add(where + " spot \"" + spot->id + "\": the id is used by another spot");
        continue;
      }
      r.spots.push_back(std::move(*spot));
    }
    // Unlike a spot with a bad style, a room survives the loss of some spots as long as one
    // remains.
    if (!id || !name || !bg || !stage || r.spots.empty()) return std::nullopt;
    r.id = *id;
    r.name = *name;
    r.background = *bg;
    r.character = ch.value_or("");
    r.characterTalk = talk.value_or("");
    r.openStage = *stage;
    return r;
  }

  std::optional<FlatRules> Flat(std::string_view text) {
    // With exceptions turned off, malformed text comes back as a discarded value instead of a
    // throw.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      Add(text.empty() ? "empty" : "not JSON");
      return std::nullopt;
    }
    // For a non-object, end() is only a placeholder; the next condition tests the type before it
    // looks at the iterator.
    auto rooms = j.is_object() ? j.find("rooms") : j.end();
    if (!j.is_object() || rooms == j.end() || !rooms->is_array() || rooms->empty()) {
      Add("has no \"rooms\" array");
      return std::nullopt;
    }
    FlatRules out;
    std::set<std::string> roomIds, spotIds;
    for (size_t i = 0; i < rooms->size(); ++i) {
      auto room = Room((*rooms)[i], "room " + std::to_string(i), spotIds);
      if (!room) continue;
      // The first readable room with an id keeps it; a later one is dropped whole.
      if (!roomIds.insert(room->id).second) {
        Add("room " + std::to_string(i) + ": the id \"" + room->id + "\" is used twice");
        continue;
      }
      out.rooms.push_back(std::move(*room));
    }
    if (out.rooms.empty()) return std::nullopt;
    return out;
  }
};

}  // namespace

const FlatStyle* FlatSpot::Style(std::string_view styleId) const {
  for (const auto& s : styles)
    if (s.id == styleId) return &s;
  return nullptr;
}

// A result and logged problems can come together: one bad spot among several is reported and the
// rest is returned.
std::optional<FlatRules> FlatRules::Parse(std::string_view text) {
  Reader r;
  auto flat = r.Flat(text);
  for (const auto& p : r.problems) spdlog::error("flat.json: {}", p);
  return flat;
}

// Stricter than Parse: a single dropped spot is enough for an answer here. It is the first reason
// in reading order.
std::optional<std::string> FlatRules::Problem(std::string_view text) {
  Reader r;
  r.Flat(text);
  if (r.problems.empty()) return std::nullopt;
  return r.problems.front();
}

std::vector<std::string> FlatRules::Problems(std::string_view text) {
  Reader r;
  r.Flat(text);
  return r.problems;
}

const FlatRoom* FlatRules::Room(std::string_view roomId) const {
  for (const auto& r : rooms)
    if (r.id == roomId) return &r;
  return nullptr;
}

// Reader admits a spot id once per flat, so in a parsed flat the first match is the only one.
const FlatSpot* FlatRules::Spot(std::string_view spotId) const {
  for (const auto& r : rooms)
    for (const auto& s : r.spots)
      if (s.id == spotId) return &s;
  return nullptr;
}

const FlatRoom* FlatRules::RoomOfSpot(std::string_view spotId) const {
  for (const auto& r : rooms)
    for (const auto& s : r.spots)
      if (s.id == spotId) return &r;
  return nullptr;
}

size_t FlatRules::SpotCount() const {
  size_t n = 0;
  for (const auto& r : rooms) n += r.spots.size();
  return n;
}
