/*
 * Records draw calls with their clip, touched area, opaque cover and a hash key, so that two
 * frames can be compared and only the difference painted. beginFrame() empties the list,
 * drawTriangles() appends under the current clip, and summarise() saves keys and areas for a later
 * comparison. changedSince() matches them against the present calls and gives the rectangles to
 * repaint, which playRegions() draws on another renderer; play() draws everything. Only the first
 * count_ entries of calls_ belong to the frame. Calls hold plain picture pointers, so the pictures
 * must live until the replay.
 */
#include "engine/render/DrawList.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Picture.h"

namespace eng {

namespace {

// FNV-1a, eight bytes at a time: a call is a few hundred bytes at most.
struct Hasher {
  uint64_t h = 0xcbf29ce484222325ull;
  void mix(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (bytes >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0x100000001b3ull;
      // Multiplication carries only upwards, so the high bits are folded back down to reach the
      // low ones.
      h ^= h >> 29;
      p += 8;
      bytes -= 8;
    }
    while (bytes--) h = (h ^ *p++) * 0x100000001b3ull;
  }
  void mix(uint64_t v) { mix(&v, sizeof v); }
};

// The clip the SDL backends make of a clip rectangle: its edges rounded to whole pixels.
PixelRect roundedClip(const Rect& r) {
  // The edges are rounded, not the width: x 0.4 with w 1.2 has its right edge at 1.6 and gives
  // pixels 0 to 2, two wide. Clips that share an edge thus still meet.
  const long x0 = std::lround(r.x), y0 = std::lround(r.y);
  const long x1 = std::lround(r.x + r.w), y1 = std::lround(r.y + r.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

Rect asRect(const PixelRect& r) { return {float(r.x), float(r.y), float(r.w), float(r.h)}; }

bool contains(const PixelRect& outer, const PixelRect& inner) {
  // An empty outer rectangle contains nothing, so a call without an opaque cover never counts as
  // hiding a region.
  return !outer.empty() && inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

// The whole pixels an upright opaque quad surely paints: those whose every corner lies within
// it (an empty rectangle when the call is anything else).
PixelRect opaqueRect(const Picture* picture, const std::vector<Vertex>& vs, const std::vector<int>& idx) {
  // Two layouts count as a quad: four corners with these indices, or six vertices in a row that
  // repeat the first and third corner and end with the bottom left one.
  const bool plain = vs.size() == 4 && idx == std::vector<int>{0, 1, 2, 0, 2, 3};
  const bool listed = vs.size() == 6 && idx.empty() && vs[3].position == vs[0].position && vs[4].position == vs[2].position;
  if (!plain && !listed) return {};
  if (picture && !picture->opaque()) return {};
  for (const Vertex& v : vs)
    if (v.color.a < 1) return {};
  const Vec2 tl = vs[0].position, tr = vs[1].position, br = vs[2].position;
  const Vec2 bl = plain ? vs[3].position : vs[5].position;
  // Written as a negation so that a NaN coordinate, which fails every comparison, is rejected too.
  // Mirrored and rotated quads fail here as well.
  if (!(tr.y == tl.y && br.x == tr.x && bl.x == tl.x && bl.y == br.y && br.x > tl.x && br.y > tl.y)) return {};
  // One pixel more is taken off each side, for rasterisers that round differently: edges at 10 and
  // 20 give x0 = 11 and x1 = 19, so 8 pixels.
  const int x0 = int(std::ceil(tl.x)) + 1, y0 = int(std::ceil(tl.y)) + 1;
  const int x1 = int(std::floor(br.x)) - 1, y1 = int(std::floor(br.y)) - 1;
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void DrawList::reset(OutputSize size) {
  size_ = size;
  // calls_ itself is kept, so its vertex and index storage is used again by the next calls.
  count_ = 0;
  clipOn_ = clipEmpty_ = false;
  pictures_.clear();
}

void DrawList::beginFrame(Color clear) {
  reset(size_);
  clear_ = clear;
  // The background goes into a key of its own, so that changedSince() repaints everything when it
  // changes.
  Hasher h;
  h.mix(&clear, sizeof clear);
  clearKey_ = h.h;
}

void DrawList::drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices) {
  if (clipEmpty_ || vertices.empty()) return;
  float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
  for (const Vertex& v : vertices) {
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  // Converting such a value to int would be undefined, so the call is dropped.
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return;
  // A pixel of margin: rasterisers round edges either way.
  const float lim = 1e6f;
  // Clamped to a million first, so that the conversion to int cannot overflow. Edges at 10.3 and
  // 20.6 give 9 and 22 with the margin, so a width of 13.
  PixelRect area{int(std::floor(std::max(x0, -lim))) - 1, int(std::floor(std::max(y0, -lim))) - 1, 0, 0};
  area.w = int(std::ceil(std::min(x1, lim))) + 1 - area.x;
  area.h = int(std::ceil(std::min(y1, lim))) + 1 - area.y;
  area = area.intersect({0, 0, size_.w, size_.h});
  if (clipOn_) area = area.intersect(clip_);
  if (area.empty()) return;

  // A picture is listed once, however many calls use it.
  if (picture && std::none_of(pictures_.begin(), pictures_.end(), [&](const PictureUse& u) { return u.id == picture->id(); }))
    pictures_.push_back({picture->id(), picture->version(), picture->width(), picture->height(), picture->reloadable()});
  if (calls_.size() <= count_) calls_.emplace_back();
  // The slot may still hold an older call, so a field not assigned below would keep its old value.
  Call& c = calls_[count_++];
  c.picture = picture;
  c.vertices.assign(vertices.begin(), vertices.end());
  c.indices.assign(indices.begin(), indices.end());
  c.clipped = clipOn_;
  // Zeroed when there is no clip, so that a leftover rectangle cannot alter the key.
  c.clip = clipOn_ ? clip_ : PixelRect{};
  c.area = area;
  c.cover = opaqueRect(picture, vertices, indices).intersect(area);
  // Without a target the call is taken as exact; growForWholeCalls() widens regions only for calls
  // that are not.
  c.exact = !target_ || target_->drawsExactlyInParts(picture, vertices, indices, clipOn_ ? &clip_ : nullptr);
  Hasher h;
  h.mix(picture ? picture->id() : 0);
  // The version makes the key change when a picture gets new contents under the same id.
  h.mix(picture ? picture->version() : 0);
  h.mix(uint64_t(clipOn_));
  h.mix(&c.clip, sizeof c.clip);
  h.mix(vertices.size());
  h.mix(vertices.data(), vertices.size() * sizeof(Vertex));
  h.mix(indices.size());
  if (!indices.empty()) h.mix(indices.data(), indices.size() * sizeof(int));
  c.key = h.h;
}

void DrawList::setClip(const Rect& r) {
  // A clip that rounds to nothing turns clipping off but sets clipEmpty_, and drawTriangles() then
  // records nothing until the clip changes.
  clip_ = roundedClip(r);
  clipEmpty_ = clip_.empty();
  clipOn_ = !clipEmpty_;
}

void DrawList::clearClip() {
  clipOn_ = clipEmpty_ = false;
  clip_ = {};
}

bool DrawList::savePng(const std::string& path) {
  spdlog::error("screenshot {} not taken: a draw list holds no pixels", path);
  return false;
}

void DrawList::summarise(Summary& out) const {
  out.size = size_;
  out.clear = clearKey_;
  out.keys.resize(count_);
  out.areas.resize(count_);
  for (size_t i = 0; i < count_; ++i) {
    out.keys[i] = calls_[i].key;
    out.areas[i] = calls_[i].area;
  }
  out.valid = true;
}

std::vector<PixelRect> DrawList::changedSince(const Summary& before) const {
  const PixelRect whole{0, 0, size_.w, size_.h};
  if (!before.valid || before.size.w != size_.w || before.size.h != size_.h || before.clear != clearKey_)
    return {whole};
  // Calls are matched in order, equal to equal; a pixel that no unmatched call of either
  // frame can touch is painted by the same calls in the same order, so it is unchanged.
  const size_t no = before.keys.size(), nn = count_;
  size_t head = 0;
  while (head < no && head < nn && before.keys[head] == calls_[head].key) ++head;
  // The tail stops where the head ended, so no call is matched twice. From A B C to A X B C the
  // head is 1 and the tail 2, which leaves only X as changed.
  size_t tail = 0;
  while (tail < no - head && tail < nn - head && before.keys[no - 1 - tail] == calls_[nn - 1 - tail].key) ++tail;
  std::vector<PixelRect> dirty;
  size_t i = head, j = head;
  const size_t oe = no - tail, ne = nn - tail;
  // Bounds the search on either side, so long lists that differ throughout do not cost quadratic
  // time.
  constexpr size_t kLookAhead = 32;
  while (i < oe && j < ne) {
    if (before.keys[i] == calls_[j].key) {
      ++i, ++j;
      continue;
    }
    // k looks for the old call among the new ones, l for the new call among the old; the nearer
    // match wins, and a tie counts as added. From P Q to R P S, R is added, P matches, and Q and S
    // are both marked as changed.
    size_t k = j + 1, l = i + 1;
    while (k < ne && k <= j + kLookAhead && calls_[k].key != before.keys[i]) ++k;
    while (l < oe && l <= i + kLookAhead && before.keys[l] != calls_[j].key) ++l;
    const bool foundK = k < ne && k <= j + kLookAhead, foundL = l < oe && l <= i + kLookAhead;
    if (foundK && (!foundL || k - j <= l - i)) {
      for (; j < k; ++j) dirty.push_back(calls_[j].area);  // calls this frame added
    } else if (foundL) {
      for (; i < l; ++i) dirty.push_back(before.areas[i]);  // calls this frame dropped
    } else {
      // Neither call turns up again nearby: the old area must be erased and the new one painted.
      dirty.push_back(before.areas[i++]);
      dirty.push_back(calls_[j++].area);
    }
  }
  for (; i < oe; ++i) dirty.push_back(before.areas[i]);
  for (; j < ne; ++j) dirty.push_back(calls_[j].area);
  std::erase_if(dirty, [](const PixelRect& r) { return r.empty(); });
  if (dirty.empty()) return {};
  auto merged = mergeRegions(std::move(dirty), 8);
  growForWholeCalls(merged);
  long total = 0;
  for (const PixelRect& r : merged) total += r.area();
  // Past half the screen one pass over it all costs less than many over parts.
  if (total * 2 > whole.area()) return {whole};
  return merged;
}

std::vector<PixelRect> DrawList::mergeRegions(std::vector<PixelRect> rects, size_t maxCount) {
  std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
  // Overlapping rectangles, and those whose union wastes little, become one.
  constexpr long kSlack = 64 * 64;
  // The search starts over after each merge, because the larger rectangle may now meet ones
  // already passed.
  bool again = true;
  while (again) {
    again = false;
    for (size_t a = 0; a < rects.size() && !again; ++a)
      for (size_t b = a + 1; b < rects.size(); ++b) {
        const PixelRect u = rects[a].unite(rects[b]);
        // Two 10 by 10 rectangles at x 0 and 100 have a union of 1100 pixels, under 200 + 4096, so
        // they become one.
        if (!rects[a].intersect(rects[b]).empty() || u.area() <= rects[a].area() + rects[b].area() + kSlack) {
          rects[a] = u;
          rects.erase(rects.begin() + long(b));
          again = true;
          break;
        }
      }
  }
  // Still too many: the pair whose union adds the least area is joined until the count fits. One
  // rectangle is left even for a maxCount of 0.
  while (rects.size() > std::max<size_t>(1, maxCount)) {
    size_t ba = 0, bb = 1;
    long best = -1;
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size(); ++b) {
        const long waste = rects[a].unite(rects[b]).area() - rects[a].area() - rects[b].area();
        if (best < 0 || waste < best) best = waste, ba = a, bb = b;
      }
    rects[ba] = rects[ba].unite(rects[bb]);
    rects.erase(rects.begin() + long(bb));
  }
  return rects;
}

// A call that is not exact must be drawn whole, so a region that cuts through it is widened to
// take it in. That may cut into another such call, hence the repeats; they end because regions
// only grow and call areas lie within the screen.
void DrawList::growForWholeCalls(std::vector<PixelRect>& regions) const {
  bool grown = true;
  while (grown) {
    grown = false;
    for (size_t i = 0; i < count_; ++i) {
      const Call& c = calls_[i];
      if (c.exact) continue;
      for (PixelRect& r : regions)
        if (!r.intersect(c.area).empty() && !contains(r, c.area)) {
          r = r.unite(c.area);
          grown = true;
        }
    }
    if (grown) regions = mergeRegions(std::move(regions), 8);
  }
}

// Paints over what the renderer already holds; the clear colour is not applied here. The renderer
// is left without a clip.
void DrawList::play(Renderer& r) const {
  for (size_t i = 0; i < count_; ++i) {
    const Call& c = calls_[i];
    if (c.clipped)
      r.setClip(asRect(c.clip));
    else
      r.clearClip();
    r.drawTriangles(c.picture, c.vertices, c.indices);
  }
  r.clearClip();
}

void DrawList::playRegions(Renderer& r, const std::vector<PixelRect>& regions) const {
  for (const PixelRect& region : regions) playRegion(r, region.intersect({0, 0, size_.w, size_.h}));
  r.clearClip();
}

void DrawList::playRegion(Renderer& r, const PixelRect& region) const {
  if (region.empty()) return;
  const bool whole = region == PixelRect{0, 0, size_.w, size_.h};
  // What lies under the last call that paints all of the region opaquely never shows.
  size_t first = 0;
  // Runs from the last call down to 0; the test comes before the decrement, so the unsigned index
  // never wraps inside the loop.
  for (size_t i = count_; i-- > 0;)
    if (contains(calls_[i].cover, region)) {
      first = i;
      break;
    }
  // A part of the frame: every call limited to it as well as to its own clip.
  if (!whole) r.setPartRegion(&region);
  // first is 0 both when no call covers the region and when call 0 does, so call 0 is tested
  // again. Only without a cover is the background needed.
  if (first == 0 && !(count_ > 0 && contains(calls_[0].cover, region))) r.clearRegion(region, clear_);
  for (size_t i = first; i < count_; ++i) {
    const Call& c = calls_[i];
    if (c.area.intersect(region).empty()) continue;
    if (c.clipped)
      r.setClip(asRect(c.clip));
    else
      r.clearClip();
    r.drawTriangles(c.picture, c.vertices, c.indices);
  }
  // The renderer was given a pointer to the caller's rectangle, so it is taken back before that
  // can go away.
  if (!whole) r.setPartRegion(nullptr);
}

}  // namespace eng
