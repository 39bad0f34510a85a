/*
 * Hashes what it is asked to draw instead of drawing it. The drawing calls each mix a tag of their
 * own and then their arguments into the running hash_, so both content and call order count.
 * Nothing resets the hash, the draw count or the picture list, so one object serves one frame.
 */
#include "engine/render/FrameSignature.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

#include "engine/render/Picture.h"

namespace eng {

void FrameSignature::mix(const void* data, size_t bytes) {
  // FNV-1a, eight bytes at a time: the calls of a frame are a few kilobytes at most.
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = hash_;
  while (bytes >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0x100000001b3ull;
    // Multiplying carries differences only upwards; the shift brings high bits back down to the
    // low ones.
    h ^= h >> 29;
    p += 8;
    bytes -= 8;
  }
  while (bytes--) h = (h ^ *p++) * 0x100000001b3ull;
  hash_ = h;
}

void FrameSignature::beginFrame(Color clear) {
  mix(uint64_t(0xb1));
  mix(uint64_t(uint32_t(size_.w)) << 32 | uint32_t(size_.h));
  mix(&clear, sizeof clear);
}

void FrameSignature::drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                                   const std::vector<int>& indices) {
  ++draws_;
  if (picture && std::none_of(pictures_.begin(), pictures_.end(), [&](const PictureUse& u) { return u.id == picture->id(); }))
    pictures_.push_back({picture->id(), picture->version(), picture->width(), picture->height(), picture->reloadable()});
  mix(uint64_t(0xd7));
  // Picture ids start at 1, so 0 marks an untextured draw.
  mix(picture ? picture->id() : 0);
  mix(picture ? picture->version() : 0);
  // The count goes in first, so vertex bytes cannot pass for index bytes.
  mix(vertices.size());
  if (!vertices.empty()) mix(vertices.data(), vertices.size() * sizeof(Vertex));
  mix(indices.size());
  if (!indices.empty()) mix(indices.data(), indices.size() * sizeof(int));
}

void FrameSignature::setClip(const Rect& r) {
  mix(uint64_t(0xc1));
  mix(&r, sizeof r);
}

void FrameSignature::clearClip() { mix(uint64_t(0xc0)); }

bool FrameSignature::savePng(const std::string& path) {
  spdlog::error("screenshot {} not taken: a frame signature holds no pixels", path);
  return false;
}

}  // namespace eng
