#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/render/NullRenderer.h"
#include "engine/render/Picture.h"

namespace eng {

namespace {
Uint8 toByte(float c) { return static_cast<Uint8>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); }

SDL_Color toSdl(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

// A GPU the system can reach: a DRM device, or NVIDIA's own driver. Elsewhere than Linux the
// platform's GL is taken to be real.
bool graphicsDevicePresent() {
#ifdef __linux__
  std::error_code ec;
  return std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}

bool writePng(SDL_Surface* s, const std::string& path) {
  if (IMG_SavePNG(s, path.c_str()) != 0) {
    spdlog::error("screenshot {} could not be written: {}", path, IMG_GetError());
    return false;
  }
  return true;
}
}  // namespace

bool NullRenderer::savePng(const std::string& path) {
  spdlog::error("screenshot {} not taken: the null renderer draws nothing", path);
  return false;
}

// ---------------------------------------------------------------- shared SDL part

SdlRendererBase::SdlRendererBase() {
  pictureListener_ = Picture::addDestroyListener([this](uint64_t id) {
    dropScaled(id);
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  });
}

SdlRendererBase::~SdlRendererBase() {
  Picture::removeDestroyListener(pictureListener_);
  releaseTextures();
}

void SdlRendererBase::rendererReady() {
  SDL_RendererInfo info{};
  software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

void SdlRendererBase::releaseTextures() {
  for (auto& e : scaledLru_) freeScaled(e);
  scaledLru_.clear();
  scaled_.clear();
  scaledBytes_ = 0;
  for (auto& [id, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  textures_.clear();
}

OutputSize SdlRendererBase::outputSize() const {
  OutputSize s;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &s.w, &s.h);
  return s;
}

size_t SdlRendererBase::ScaledKeyHash::operator()(const ScaledKey& k) const {
  uint64_t h = k.picture * 0x9e3779b97f4a7c15ull ^ k.version;
  for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = (h ^ uint32_t(v)) * 0x100000001b3ull;
  return size_t(h ^ (h >> 32));
}

void SdlRendererBase::freeScaled(Scaled& e) {
  if (e.texture) SDL_DestroyTexture(e.texture);
  if (e.surface) SDL_FreeSurface(e.surface);
  e.texture = nullptr;
  e.surface = nullptr;
}

void SdlRendererBase::setScaledBudget(size_t bytes, size_t largestEntry) {
  scaledBudget_ = bytes;
  scaledLargest_ = largestEntry ? std::min(largestEntry, bytes) : bytes;
  trimScaled();
}

void SdlRendererBase::frameDone() {
  ++frameNo_;
  // Real time, not game time: this is about memory, and a window that shows a still screen
  // draws about a frame a second.
  const uint64_t now = SDL_GetTicks64();
  if (frameNo_ % 16 != 0 && now - lastSweepMs_ < 1000) return;  // a sweep now and then is enough
  lastSweepMs_ = now;
  for (auto it = textures_.begin(); it != textures_.end();) {
    const CachedTexture& t = it->second;
    const bool idle = t.lastFrame < frameNo_ &&
                      (frameNo_ - t.lastFrame > idleTextureFrames_ || now - t.lastMs > kIdleTextureMs);
    if (!t.reloadable || !idle) {
      ++it;
      continue;
    }
    dropScaled(it->first);
    if (t.texture) SDL_DestroyTexture(t.texture);
    spdlog::debug("texture of picture {} freed: not drawn lately", it->first);
    it = textures_.erase(it);
  }
}

void SdlRendererBase::comingPictures(const std::vector<PictureUse>& pictures) {
  const auto big = [](const PictureUse& u) { return size_t(u.w) * size_t(u.h) * 4 >= kBigTextureBytes; };
  const bool makesBig = std::any_of(pictures.begin(), pictures.end(), [&](const PictureUse& u) {
    if (!big(u)) return false;
    auto it = textures_.find(u.id);
    return it == textures_.end() || it->second.version != u.version;
  });
  if (!makesBig) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    const CachedTexture& t = it->second;
    const uint64_t id = it->first;
    const bool drawn = std::any_of(pictures.begin(), pictures.end(), [&](const PictureUse& u) { return u.id == id; });
    if (drawn || !t.reloadable || t.bytes < kBigTextureBytes) {
      ++it;
      continue;
    }
    dropScaled(id);
    if (t.texture) SDL_DestroyTexture(t.texture);
    spdlog::debug("texture of picture {} freed: the coming frame does not draw it", id);
    it = textures_.erase(it);
  }
}

void SdlRendererBase::dropScaled(uint64_t pictureId) {
  for (auto it = scaledLru_.begin(); it != scaledLru_.end();) {
    if (it->key.picture != pictureId) {
      ++it;
      continue;
    }
    freeScaled(*it);
    scaledBytes_ -= it->bytes;
    scaled_.erase(it->key);
    it = scaledLru_.erase(it);
  }
}

void SdlRendererBase::trimScaled() {
  while (scaledBytes_ > scaledBudget_ && !scaledLru_.empty()) {
    Scaled& e = scaledLru_.back();
    freeScaled(e);
    scaledBytes_ -= e.bytes;
    scaled_.erase(e.key);
    scaledLru_.pop_back();
  }
}

SdlRendererBase::Scaled* SdlRendererBase::scaledFor(const Picture& picture, SDL_Texture* tex, const ScaledKey& key) {
  auto found = scaled_.find(key);
  if (found != scaled_.end()) {
    scaledLru_.splice(scaledLru_.begin(), scaledLru_, found->second);
    return &*found->second;
  }
  const size_t bytes = size_t(key.w) * size_t(key.h) * 4;
  // Too big to keep: the caller copies it scaled.
  if (bytes > scaledLargest_) return nullptr;
  // The picture's own pixels went once its texture held them: the texture's pixels are read.
  void* pixels = nullptr;
  int pitch = 0;
  if (!tex || SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return nullptr;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(pixels, picture.width(), picture.height(), 32, pitch,
                                                        SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* dst = src ? SDL_CreateRGBSurfaceWithFormat(0, key.w, key.h, 32, src->format->format) : nullptr;
  bool ok = false;
  if (dst) {
    // The same nearest-texel stretch the renderer does for a scaled copy, done once.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_Rect sr{key.sx, key.sy, key.sw, key.sh};
    ok = SDL_BlitScaled(src, &sr, dst, nullptr) == 0;
  }
  if (src) SDL_FreeSurface(src);  // the view only; the pixels stay the texture's
  SDL_UnlockTexture(tex);
  if (!ok) {
    SDL_FreeSurface(dst);
    return nullptr;
  }
  scaledLru_.push_front({key, dst, nullptr, bytes, {}, {}});
  Scaled& made = scaledLru_.front();
  if (!picture.opaque()) findSpans(made);
  if (made.bytes > scaledBudget_) {
    freeScaled(made);
    scaledLru_.pop_front();
    return nullptr;
  }
  scaled_[key] = scaledLru_.begin();
  scaledBytes_ += made.bytes;
  // Trimming never drops the entry just made: alone it is within the budget.
  trimScaled();
  return &scaledLru_.front();
}

void SdlRendererBase::findStretches(const uint8_t* pixels, int pitch, int w, int h, std::vector<Span>& spans,
                                    std::vector<uint32_t>& rowStart) {
  rowStart.assign(size_t(h) + 1, 0);
  for (int y = 0; y < h; ++y) {
    const Uint8* row = pixels + size_t(y) * size_t(pitch);
    int x = 0;
    while (x < w) {
      const Uint8 a = row[4 * x + 3];
      if (a == 0) {
        ++x;
        continue;
      }
      const bool blend = a != 255;
      const int start = x;
      while (x < w && row[4 * x + 3] != 0 && (row[4 * x + 3] != 255) == blend) ++x;
      spans.push_back({start, x - start, blend});
    }
    rowStart[size_t(y) + 1] = uint32_t(spans.size());
  }
}

void SdlRendererBase::findSpans(Scaled& e) {
  const SDL_Surface* src = e.surface;
  findStretches(static_cast<const Uint8*>(src->pixels), src->pitch, src->w, src->h, e.spans, e.rowStart);
  e.bytes += e.spans.size() * sizeof(Span) + e.rowStart.size() * sizeof(uint32_t);
}

namespace {
// SDL's unscaled blend of one RGBA32 pixel onto another (its MMX sums: each channel of both
// sides multiplied and shifted apart, the source's alpha kept at 255/256 of itself).
inline void blendPixel(const Uint8* s, Uint8* d) {
  const unsigned a = s[3];
  for (int c = 0; c < 3; ++c) d[c] = Uint8(((s[c] * a) >> 8) + ((d[c] * (255 - a)) >> 8));
  d[3] = Uint8(((a * 255) >> 8) + ((d[3] * (255 - a)) >> 8));
}
}  // namespace

bool SdlRendererBase::unscaledBlendMatches() {
  static const bool matches = [] {
    constexpr int w = 256, h = 4;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    bool same = false;
    if (src && theirs && ours) {
      uint32_t seed = 12345;
      auto next = [&seed] { return Uint8((seed = seed * 1103515245u + 12345u) >> 16); };
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Uint8* p = static_cast<Uint8*>(src->pixels) + y * src->pitch + 4 * x;
          Uint8* q = static_cast<Uint8*>(theirs->pixels) + y * theirs->pitch + 4 * x;
          for (int c = 0; c < 3; ++c) p[c] = next(), q[c] = next();
          p[3] = Uint8(x), q[3] = next();  // every alpha
        }
      std::memcpy(ours->pixels, theirs->pixels, size_t(theirs->pitch) * h);
      SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
      same = SDL_BlitSurface(src, nullptr, theirs, nullptr) == 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Uint8* p = static_cast<Uint8*>(src->pixels) + y * src->pitch + 4 * x;
          Uint8* q = static_cast<Uint8*>(ours->pixels) + y * ours->pitch + 4 * x;
          if (p[3] == 255)
            std::memcpy(q, p, 4);
          else if (p[3] != 0)
            blendPixel(p, q);
        }
      same = same && std::memcmp(ours->pixels, theirs->pixels, size_t(ours->pitch) * h) == 0;
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(ours);
    if (!same) spdlog::debug("SDL's unscaled blend sums otherwise here: it draws unscaled see-through copies itself");
    return same;
  }();
  return matches;
}

void SdlRendererBase::blendUnscaled(const uint8_t* pixels, int pitch, const Stretches& st, const SDL_Rect& src,
                                    SDL_Surface* target, const SDL_Rect& dst, const SDL_Rect& clip) {
  const int cx0 = std::max(dst.x, clip.x), cx1 = std::min(dst.x + dst.w, clip.x + clip.w);
  const int cy0 = std::max(dst.y, clip.y), cy1 = std::min(dst.y + dst.h, clip.y + clip.h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  // The source columns drawn, in picture pixels.
  const int lo = src.x + (cx0 - dst.x), hi = src.x + (cx1 - dst.x);
  const int shift = dst.x - src.x;
  for (int ty = cy0; ty < cy1; ++ty) {
    const int sy = src.y + (ty - dst.y);
    const Uint8* srow = pixels + size_t(sy) * size_t(pitch);
    Uint8* drow = static_cast<Uint8*>(target->pixels) + size_t(ty) * size_t(target->pitch);
    for (uint32_t k = st.rowStart[size_t(sy)]; k < st.rowStart[size_t(sy) + 1]; ++k) {
      const Span& span = st.spans[k];
      const int x0 = std::max(span.x, lo), x1 = std::min(span.x + span.n, hi);
      if (x1 <= x0) continue;
      const Uint8* s = srow + size_t(x0) * 4;
      Uint8* d = drow + size_t(x0 + shift) * 4;
      if (!span.blend) {
        std::memcpy(d, s, size_t(x1 - x0) * 4);
        continue;
      }
      for (int x = x0; x < x1; ++x, s += 4, d += 4) blendPixel(s, d);
    }
  }
}

// A scaled copy that blends goes through SDL's generic blitter, which rounds differently from
// its unscaled blend. Blending the pre-scaled pixels here with the generic blitter's own sums
// keeps every pixel as it was: opaque stretches are copied, transparent pixels left alone and
// the rest blended. Both surfaces RGBA32; only the pixels of dst inside clip are drawn.
void SdlRendererBase::blendLikeScaledCopy(const Scaled& e, SDL_Surface* target, const SDL_Rect& dst, bool opaque,
                                          const SDL_Rect& clip) {
  const SDL_Surface* src = e.surface;
  const int cx0 = std::max(dst.x, clip.x), cx1 = std::min(dst.x + dst.w, clip.x + clip.w);
  const int cy0 = std::max(dst.y, clip.y), cy1 = std::min(dst.y + dst.h, clip.y + clip.h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  for (int ty = cy0; ty < cy1; ++ty) {
    const int y = ty - dst.y;
    const Uint8* srow = static_cast<const Uint8*>(src->pixels) + size_t(y) * size_t(src->pitch);
    Uint8* drow = static_cast<Uint8*>(target->pixels) + size_t(ty) * size_t(target->pitch) + size_t(dst.x) * 4;
    const int lo = cx0 - dst.x, hi = cx1 - dst.x;  // the row's columns to draw, in dst
    if (opaque) {
      std::memcpy(drow + size_t(lo) * 4, srow + size_t(lo) * 4, size_t(hi - lo) * 4);
      continue;
    }
    for (uint32_t k = e.rowStart[size_t(y)]; k < e.rowStart[size_t(y) + 1]; ++k) {
      const Span& span = e.spans[k];
      const int x0 = std::max(span.x, lo), x1 = std::min(span.x + span.n, hi);
      if (x1 <= x0) continue;
      const Uint8* s = srow + size_t(x0) * 4;
      Uint8* d = drow + size_t(x0) * 4;
      if (!span.blend) {
        std::memcpy(d, s, size_t(x1 - x0) * 4);
        continue;
      }
      for (int x = x0; x < x1; ++x, s += 4, d += 4) {
        const unsigned a = s[3];
        for (int c = 0; c < 3; ++c) d[c] = Uint8((s[c] * a) / 255 + ((255 - a) * d[c]) / 255);
        d[3] = Uint8(a + ((255 - a) * d[3]) / 255);
      }
    }
  }
}

// The nearest-texel stretch of SDL's scaled copy (the texel under the middle of each target
// pixel, in 16.16 steps), its tint and its blend, done here so that a part of the copy under a
// clip gets exactly the pixels of the whole copy there; SDL clipping a scaled copy moves the
// texels it picks. Source RGBA32; the target any 32-bit format.
void SdlRendererBase::scaledCopy(const Uint8* pixels, int pitch, const SDL_Rect& src, SDL_Surface* target,
                                 const SDL_Rect& dst, const SDL_Rect& clip, SDL_Color tint, bool blend) {
  const int cx0 = std::max(dst.x, clip.x), cx1 = std::min(dst.x + dst.w, clip.x + clip.w);
  const int cy0 = std::max(dst.y, clip.y), cy1 = std::min(dst.y + dst.h, clip.y + clip.h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const Uint32 incx = (Uint32(src.w) << 16) / Uint32(dst.w), incy = (Uint32(src.h) << 16) / Uint32(dst.h);
  thread_local std::vector<int> columns;
  columns.resize(size_t(cx1 - cx0));
  for (int x = cx0; x < cx1; ++x) columns[size_t(x - cx0)] = src.x + int((incx / 2 + Uint32(x - dst.x) * incx) >> 16);
  const SDL_PixelFormat* f = target->format;
  const bool rgba = f->format == SDL_PIXELFORMAT_RGBA32;
  const bool hasAlpha = f->Amask != 0;
  const bool modColour = tint.r != 255 || tint.g != 255 || tint.b != 255, modAlpha = tint.a != 255;
  for (int ty = cy0; ty < cy1; ++ty) {
    const int sy = src.y + int((incy / 2 + Uint32(ty - dst.y) * incy) >> 16);
    const Uint8* srow = pixels + size_t(sy) * size_t(pitch);
    Uint8* drow = static_cast<Uint8*>(target->pixels) + size_t(ty) * size_t(target->pitch);
    for (int x = cx0; x < cx1; ++x) {
      const Uint8* s = srow + size_t(columns[size_t(x - cx0)]) * 4;
      unsigned r = s[0], g = s[1], b = s[2], a = s[3];
      if (modColour) r = r * tint.r / 255, g = g * tint.g / 255, b = b * tint.b / 255;
      if (modAlpha) a = a * tint.a / 255;
      Uint8* d = drow + size_t(x) * 4;
      if (blend) {
        if (a == 0) continue;
        if (a < 255) r = r * a / 255, g = g * a / 255, b = b * a / 255;
      }
      if (rgba) {
        if (blend) {
          r += ((255 - a) * d[0]) / 255, g += ((255 - a) * d[1]) / 255, b += ((255 - a) * d[2]) / 255;
          a += ((255 - a) * d[3]) / 255;
        }
        d[0] = Uint8(r), d[1] = Uint8(g), d[2] = Uint8(b), d[3] = Uint8(a);
        continue;
      }
      Uint32 px;
      std::memcpy(&px, d, 4);
      if (blend) {
        const unsigned dr = (px & f->Rmask) >> f->Rshift, dg = (px & f->Gmask) >> f->Gshift, db = (px & f->Bmask) >> f->Bshift;
        const unsigned da = hasAlpha ? (px & f->Amask) >> f->Ashift : 255;
        r += ((255 - a) * dr) / 255, g += ((255 - a) * dg) / 255, b += ((255 - a) * db) / 255;
        a += ((255 - a) * da) / 255;
      }
      px = (Uint32(r) << f->Rshift) | (Uint32(g) << f->Gshift) | (Uint32(b) << f->Bshift) |
           (hasAlpha ? Uint32(a) << f->Ashift : 0);
      std::memcpy(d, &px, 4);
    }
  }
}

bool SdlRendererBase::parseQuads(const Picture& picture, const std::vector<Vertex>& vs, const PixelRect* clip,
                                 std::vector<Quad>& quads) const {
  quads.clear();
  if (vs.empty() || vs.size() % 6 != 0) return false;
  const float texw = float(picture.width()), texh = float(picture.height());
  if (texw <= 0 || texh <= 0) return false;
  const OutputSize frame = outputSize();
  for (size_t q = 0; q < vs.size(); q += 6) {
    // top-left, top-right, bottom-right, top-left, bottom-right, bottom-left: the order in
    // which SDL's software path recognises a rectangle and copies it.
    const Vertex &tl = vs[q], &tr = vs[q + 1], &br = vs[q + 2], &tl2 = vs[q + 3], &br2 = vs[q + 4], &bl = vs[q + 5];
    const float x0 = tl.position.x, y0 = tl.position.y, x1 = br.position.x, y1 = br.position.y;
    if (!(x1 > x0 && y1 > y0)) return false;
    if (tr.position.x != x1 || tr.position.y != y0 || bl.position.x != x0 || bl.position.y != y1) return false;
    if (!(tl2.position == tl.position) || !(br2.position == br.position)) return false;
    const float u0 = tl.uv.x, v0 = tl.uv.y, u1 = br.uv.x, v1 = br.uv.y;
    if (!(u1 > u0 && v1 > v0) || u0 < 0 || v0 < 0 || u1 > 1 || v1 > 1) return false;
    if (tr.uv.x != u1 || tr.uv.y != v0 || bl.uv.x != u0 || bl.uv.y != v1) return false;
    if (!(tl2.uv == tl.uv) || !(br2.uv == br.uv)) return false;
    for (size_t k = q + 1; k < q + 6; ++k)
      if (!(vs[k].color == tl.color)) return false;
    Quad out;
    out.src.x = int(u0 * texw);
    out.src.y = int(v0 * texh);
    out.src.w = int(u1 * texw) - out.src.x;
    out.src.h = int(v1 * texh) - out.src.y;
    out.dst = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    if (out.src.w <= 0 || out.src.h <= 0 || out.dst.w <= 0 || out.dst.h <= 0) return false;
    out.scaled = out.src.w != out.dst.w || out.src.h != out.dst.h;
    // Cut by its own clip or by the frame (a part region is not the call's own).
    out.cut = clip && (out.dst.x < clip->x || out.dst.y < clip->y || out.dst.x + out.dst.w > clip->x + clip->w ||
                       out.dst.y + out.dst.h > clip->y + clip->h);
    out.cut = out.cut || out.dst.x < 0 || out.dst.y < 0 || out.dst.x + out.dst.w > frame.w || out.dst.y + out.dst.h > frame.h;
    out.color = toSdl(tl.color);
    quads.push_back(out);
  }
  return true;
}

bool SdlRendererBase::drawsExactlyInParts(const Picture* picture, const std::vector<Vertex>& vertices,
                                          const std::vector<int>& indices, const PixelRect* clip) const {
  if (!software_ || !picture || exactCuts_) return true;
  // Anything but upright quads may reach SDL's copy of a rectangle, whose scaled copies pick
  // other texels when a part region clips them; so may scaled quads cut by their clip or the
  // frame, which are left to SDL here.
  thread_local std::vector<Vertex> corners;
  const std::vector<Vertex>* vs = &vertices;
  if (!indices.empty()) {
    corners.clear();
    for (int k : indices) {
      if (k < 0 || size_t(k) >= vertices.size()) return false;
      corners.push_back(vertices[size_t(k)]);
    }
    vs = &corners;
  }
  thread_local std::vector<Quad> quads;
  if (!parseQuads(*picture, *vs, clip, quads)) return false;
  return std::none_of(quads.begin(), quads.end(), [](const Quad& q) { return q.scaled && q.cut; });
}

bool SdlRendererBase::drawQuadsPrescaled(const Picture& picture, SDL_Texture* tex, const std::vector<Vertex>& vs) {
  SDL_Surface* target = directTarget();
  const bool direct = target && target->format->BytesPerPixel == 4;
  const OutputSize frame = outputSize();
  thread_local std::vector<Quad> quads;
  const PixelRect own{clipX0_, clipY0_, clipX1_ - clipX0_, clipY1_ - clipY0_};
  if (!parseQuads(picture, vs, clipOn_ ? &own : nullptr, quads)) return false;
  // A scaled copy cut by its clip or the frame goes to SDL as it always did, unless cuts are
  // drawn here (where the cut keeps the texels of the whole copy).
  for (const Quad& q : quads)
    if (q.scaled && q.cut && !(exactCuts_ && direct)) return false;
  const bool opaquePicture = picture.opaque();
  const bool targetRgba = target && target->format->format == SDL_PIXELFORMAT_RGBA32;
  // What may be drawn: the frame, within the call's clip and the part region.
  int cx0 = 0, cy0 = 0, cx1 = frame.w, cy1 = frame.h;
  if (clipOn_) cx0 = std::max(cx0, clipX0_), cy0 = std::max(cy0, clipY0_), cx1 = std::min(cx1, clipX1_), cy1 = std::min(cy1, clipY1_);
  if (partOn_)
    cx0 = std::max(cx0, part_.x), cy0 = std::max(cy0, part_.y), cx1 = std::min(cx1, part_.x + part_.w),
    cy1 = std::min(cy1, part_.y + part_.h);
  if (cx1 <= cx0 || cy1 <= cy0) return true;
  const SDL_Rect clip{cx0, cy0, cx1 - cx0, cy1 - cy0};
  for (const Quad& q : quads) {
    SDL_Texture* use = tex;
    const SDL_Rect* src = &q.src;
    const bool white = q.color.r == 255 && q.color.g == 255 && q.color.b == 255 && q.color.a == 255;
    if (!q.scaled && white && targetRgba && !opaquePicture && unscaledBlendMatches()) {
      // Most of a see-through picture (a tray, a panel) is wholly opaque or wholly clear: by
      // stretches those rows are copied or skipped, only the soft pixels blended.
      auto it = textures_.find(picture.id());
      void* pixels = nullptr;
      int pitch = 0;
      if (it != textures_.end() && SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0) {
        Stretches& st = it->second.stretches;
        if (!st.made) {
          findStretches(static_cast<const Uint8*>(pixels), pitch, picture.width(), picture.height(), st.spans, st.rowStart);
          st.made = true;
        }
        SDL_RenderFlush(renderer_);
        blendUnscaled(static_cast<const Uint8*>(pixels), pitch, st, q.src, target, q.dst, clip);
        SDL_UnlockTexture(tex);
        continue;
      }
    }
    if (q.scaled) {
      ScaledKey key{picture.id(), picture.version(), q.src.x, q.src.y, q.src.w, q.src.h, q.dst.w, q.dst.h};
      if (Scaled* scaled = scaledFor(picture, tex, key)) {
        if (white && targetRgba && scaled->surface && scaled->surface->format->format == SDL_PIXELFORMAT_RGBA32) {
          SDL_RenderFlush(renderer_);
          blendLikeScaledCopy(*scaled, target, q.dst, opaquePicture, clip);
          continue;
        }
        if (!scaled->texture && scaled->surface) {
          scaled->texture = SDL_CreateTextureFromSurface(renderer_, scaled->surface);
          if (scaled->texture && !targetRgba) {
            // Drawn into a target the renderer alone reaches, the scaled pixels are only ever
            // used as this texture.
            SDL_FreeSurface(scaled->surface);
            scaled->surface = nullptr;
          } else if (scaled->texture) {
            const size_t pixels = size_t(scaled->surface->w) * size_t(scaled->surface->h) * 4;
            scaledBytes_ += pixels;
            scaled->bytes += pixels;
          }
        }
        if (scaled->texture) {
          use = scaled->texture;
          src = nullptr;
        }
      }
      void* pixels = nullptr;
      int pitch = 0;
      if (use == tex && direct && SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0) {
        // Too big to keep scaled: stretched here, straight into the frame.
        SDL_RenderFlush(renderer_);
        scaledCopy(static_cast<const Uint8*>(pixels), pitch, q.src, target, q.dst, clip, q.color,
                   !(opaquePicture && q.color.a == 255));
        SDL_UnlockTexture(tex);
        continue;
      }
    }
    SDL_SetTextureColorMod(use, q.color.r, q.color.g, q.color.b);
    SDL_SetTextureAlphaMod(use, q.color.a);
    SDL_SetTextureBlendMode(use, opaquePicture && q.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (SDL_RenderCopy(renderer_, use, src, &q.dst) != 0) spdlog::error("drawing failed: {}", SDL_GetError());
  }
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  trimScaled();  // textures made above count too
  return true;
}

SDL_Texture* SdlRendererBase::textureFor(const Picture& picture) {
  auto it = textures_.find(picture.id());
  if (it != textures_.end()) {
    if (it->second.version == picture.version()) {
      it->second.lastFrame = frameNo_;
      it->second.lastMs = SDL_GetTicks64();
      return it->second.texture;
    }
    dropScaled(picture.id());
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  }
  SDL_Texture* tex = nullptr;
  if (SDL_Surface* pixels = picture.surface()) {
    if (software_) {
      // Software textures are plain pixels the renderer can lend back: scaled copies are made
      // from them, so the picture need not keep its own.
      tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
      if (tex && SDL_UpdateTexture(tex, nullptr, pixels->pixels, pixels->pitch) != 0) {
        SDL_DestroyTexture(tex);
        tex = nullptr;
      }
    } else {
      tex = SDL_CreateTextureFromSurface(renderer_, pixels);
    }
    if (!tex) {
      spdlog::error("texture for picture {} could not be made: {}", picture.name(), SDL_GetError());
    } else {
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      // The texture holds the pixels now; a picture that can read them again lets its copy go
      // (its opacity is worked out first, while the pixels are at hand).
      picture.opaque();
      picture.releasePixels();
    }
  }
  // A failed picture is remembered too, so the error is logged once, not every frame.
  CachedTexture& made = textures_[picture.id()];
  made = {};
  made.texture = tex;
  made.version = picture.version();
  made.lastFrame = frameNo_;
  made.lastMs = SDL_GetTicks64();
  made.reloadable = picture.reloadable();
  made.bytes = size_t(picture.width()) * size_t(picture.height()) * 4;
  return tex;
}

namespace {

Vertex lerpVertex(const Vertex& a, const Vertex& b, float t) {
  return {{a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t},
          {a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t},
          {a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
           a.color.b + (b.color.b - a.color.b) * t, a.color.a + (b.color.a - a.color.a) * t}};
}

// Keeps the part of a convex polygon on the inner side of one edge (axis 0: x, 1: y).
void clipEdge(std::vector<Vertex>& poly, int axis, float limit, bool keepBelow, std::vector<Vertex>& out) {
  out.clear();
  auto coord = [axis](const Vertex& v) { return axis == 0 ? v.position.x : v.position.y; };
  auto inside = [&](const Vertex& v) { return keepBelow ? coord(v) <= limit : coord(v) >= limit; };
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vertex& a = poly[i];
    const Vertex& b = poly[(i + 1) % poly.size()];
    bool ina = inside(a), inb = inside(b);
    if (ina) out.push_back(a);
    if (ina != inb) out.push_back(lerpVertex(a, b, (limit - coord(a)) / (coord(b) - coord(a))));
  }
  poly.swap(out);
}

}  // namespace

void SdlRendererBase::drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                                    const std::vector<int>& indices) {
  if (!renderer_ || clipEmpty_ || partEmpty_ || vertices.empty()) return;
  SDL_Texture* tex = nullptr;
  if (picture) {
    tex = textureFor(*picture);
    if (!tex) return;
  }
  // SDL's software rasteriser can crash on triangles reaching far past the frame, and its
  // scaled copies pick the wrong texels when it has to clip them itself: geometry that leaves
  // the frame is trimmed to it here first.
  OutputSize out = outputSize();
  const float minX = 0, minY = 0, maxX = float(out.w), maxY = float(out.h);
  bool outside = false;
  for (const Vertex& v : vertices)
    if (v.position.x < minX || v.position.y < minY || v.position.x > maxX || v.position.y > maxY) {
      outside = true;
      break;
    }
  // Upright picture quads in the frame: copied from a picture scaled once to their size. SDL's
  // software path reads an index list corner by corner, so the corners in index order (as
  // sprites and texts give them: four corners, 0 1 2 0 2 3) are the same quads.
  if (picture && software_) {
    if (indices.empty()) {
      if (drawQuadsPrescaled(*picture, tex, vertices)) return;
    } else {
      thread_local std::vector<Vertex> corners;
      corners.clear();
      bool inRange = true;
      for (int k : indices) {
        if (k < 0 || size_t(k) >= vertices.size()) {
          inRange = false;
          break;
        }
        corners.push_back(vertices[size_t(k)]);
      }
      if (inRange && drawQuadsPrescaled(*picture, tex, corners)) return;
    }
  }
  thread_local std::vector<Vertex> clipped;
  static const std::vector<int> noIndices;
  const std::vector<Vertex>* verts = &vertices;
  const std::vector<int>* idx = &indices;
  if (outside) {
    clipped.clear();
    size_t refCount = indices.empty() ? vertices.size() : indices.size();
    auto ref = [&](size_t k) { return indices.empty() ? int(k) : indices[k]; };
    for (size_t k = 0; k < refCount; ++k)
      if (ref(k) < 0 || size_t(ref(k)) >= vertices.size()) return;
    thread_local std::vector<Vertex> poly, scratch;
    size_t t = 0;
    const size_t triCount = refCount / 3;
    while (t < triCount) {
      // Two triangles making an upright rectangle are trimmed as a rectangle, keeping their
      // vertex order, so the rasteriser still copies them exactly.
      if (t + 1 < triCount) {
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (size_t k = t * 3; k < t * 3 + 6; ++k) {
          const Vec2& p = vertices[size_t(ref(k))].position;
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        bool rect = x1 > x0 && y1 > y0;
        float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        for (size_t k = t * 3; rect && k < t * 3 + 6; ++k) {
          const Vertex& v = vertices[size_t(ref(k))];
          bool atX0 = v.position.x == x0, atY0 = v.position.y == y0;
          if (!atX0 && v.position.x != x1) rect = false;
          if (!atY0 && v.position.y != y1) rect = false;
          (atX0 ? u0 : u1) = v.uv.x;
          (atY0 ? v0 : v1) = v.uv.y;
        }
        // The picture must map along the axes: u by x alone and v by y alone.
        for (size_t k = t * 3; rect && k < t * 3 + 6; ++k) {
          const Vertex& v = vertices[size_t(ref(k))];
          if (v.uv.x != (v.position.x == x0 ? u0 : u1) || v.uv.y != (v.position.y == y0 ? v0 : v1)) rect = false;
        }
        if (rect) {
          if (x1 >= minX && x0 <= maxX && y1 >= minY && y0 <= maxY) {
            for (size_t k = t * 3; k < t * 3 + 6; ++k) {
              Vertex v = vertices[size_t(ref(k))];
              float nx = std::clamp(v.position.x, minX, maxX), ny = std::clamp(v.position.y, minY, maxY);
              v.uv.x = u0 + (u1 - u0) * (nx - x0) / (x1 - x0);
              v.uv.y = v0 + (v1 - v0) * (ny - y0) / (y1 - y0);
              v.position = {nx, ny};
              clipped.push_back(v);
            }
          }
          t += 2;
          continue;
        }
      }
      // Any other triangle: clipped against the frame and drawn as a fan.
      poly.clear();
      for (size_t k = t * 3; k < t * 3 + 3; ++k) poly.push_back(vertices[size_t(ref(k))]);
      clipEdge(poly, 0, minX, false, scratch);
      if (poly.size() >= 3) clipEdge(poly, 0, maxX, true, scratch);
      if (poly.size() >= 3) clipEdge(poly, 1, minY, false, scratch);
      if (poly.size() >= 3) clipEdge(poly, 1, maxY, true, scratch);
      for (size_t k = 1; k + 1 < poly.size(); ++k) {
        clipped.push_back(poly[0]);
        clipped.push_back(poly[k]);
        clipped.push_back(poly[k + 1]);
      }
      ++t;
    }
    // Trimmed geometry goes as a plain triangle list: the rasteriser's exact copy of upright
    // quads is only reliable without an index list.
    if (clipped.empty()) return;
    verts = &clipped;
    idx = &noIndices;
  }
  thread_local std::vector<SDL_Vertex> sv;
  sv.resize(verts->size());
  for (size_t i = 0; i < verts->size(); ++i) {
    const Vertex& v = (*verts)[i];
    sv[i].position = {v.position.x, v.position.y};
    sv[i].tex_coord = {v.uv.x, v.uv.y};
    sv[i].color = toSdl(v.color);
  }
  // Opaque colours (and opaque pictures drawn in them) overwrite: blending them changes nothing
  // but costs a multiply per channel and pixel.
  bool opaqueColours = true;
  for (const SDL_Vertex& v : sv)
    if (v.color.a != 255) {
      opaqueColours = false;
      break;
    }
  if (tex) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(tex, opaqueColours && picture->opaque() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, opaqueColours ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  if (SDL_RenderGeometry(renderer_, tex, sv.data(), int(sv.size()), idx->empty() ? nullptr : idx->data(),
                         int(idx->size())) != 0)
    spdlog::error("drawing failed: {}", SDL_GetError());
}

void SdlRendererBase::setClip(const Rect& r) {
  if (!renderer_) return;
  long x0 = std::lround(r.x), y0 = std::lround(r.y);
  long x1 = std::lround(r.x + r.w), y1 = std::lround(r.y + r.h);
  if (x1 <= x0 || y1 <= y0) {
    clipEmpty_ = true;
    return;
  }
  clipEmpty_ = false;
  clipOn_ = true;
  clipX0_ = int(x0), clipY0_ = int(y0), clipX1_ = int(x1), clipY1_ = int(y1);
  applyClip();
}

void SdlRendererBase::clearClip() {
  clipEmpty_ = false;
  clipOn_ = false;
  applyClip();
}

void SdlRendererBase::setPartRegion(const PixelRect* region) {
  partOn_ = region != nullptr;
  if (region) part_ = *region;
  applyClip();
}

void SdlRendererBase::applyClip() {
  partEmpty_ = false;
  if (!renderer_) return;
  if (!clipOn_ && !partOn_) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  PixelRect c = clipOn_ ? PixelRect{clipX0_, clipY0_, clipX1_ - clipX0_, clipY1_ - clipY0_} : part_;
  if (clipOn_ && partOn_) c = c.intersect(part_);
  if (c.empty()) {
    partEmpty_ = true;
    return;
  }
  SDL_Rect sr{c.x, c.y, c.w, c.h};
  SDL_RenderSetClipRect(renderer_, &sr);
}

void SdlRendererBase::clearRegion(const PixelRect& region, Color color) {
  if (!renderer_ || region.empty()) return;
  clearClip();
  if (partEmpty_) return;
  SDL_SetRenderDrawColor(renderer_, toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const SDL_Rect r{region.x, region.y, region.w, region.h};
  SDL_RenderFillRect(renderer_, &r);
}

bool SdlRendererBase::saveTarget(const std::string& path, int w, int h) {
  if (w <= 0 || h <= 0) {
    spdlog::error("screenshot {} not taken: nothing has been drawn", path);
    return false;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    spdlog::error("screenshot {} not taken: {}", path, SDL_GetError());
    return false;
  }
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
  if (!ok) spdlog::error("screenshot {} not taken: {}", path, SDL_GetError());
  ok = ok && writePng(s, path);
  SDL_FreeSurface(s);
  return ok;
}

// ---------------------------------------------------------------- window

SdlWindowRenderer::SdlWindowRenderer(const std::string& title, int width, int height, bool resizable, bool direct) {
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    spdlog::error("window could not be opened: {}", SDL_GetError());
    return;
  }
  if (!graphicsDevicePresent()) {
    // OpenGL without a graphics device is Mesa's software rasteriser, which maps LLVM (tens
    // of megabytes) to draw what SDL's own software renderer draws as well; the window's
    // surface then goes straight to the display, not through a GL texture either. A render
    // driver named in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    spdlog::info("no graphics device: the window draws in software");
  }
  // Presenting waits for the display where it can; the App's frame cap covers the rest.
  renderer_ = SDL_CreateRenderer(window_, -1,
                                 SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) spdlog::error("window renderer could not be made: {}", SDL_GetError());
  SDL_RendererInfo info{};
  // SDL's software renderer draws into the window's own surface, which keeps its pixels after
  // presenting: a second frame-sized target would only double the frame's memory.
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
    drawsToWindow_ = direct || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  rendererReady();
  exactCuts_ = true;
  // A window shows one frame at a time and redraws only what moves: a few megabytes of scaled
  // icons keep its board frames quick; big scaled pictures are not kept.
  setScaledBudget(kWindowScaledBudget, kWindowScaledLargest);
}

SdlWindowRenderer::~SdlWindowRenderer() {
  releaseTextures();
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool SdlWindowRenderer::prepareTarget() {
  if (!renderer_) return false;
  OutputSize out = outputSize();
  if (drawsToWindow_) {
    targetW_ = out.w;
    targetH_ = out.h;
    framed_ = true;
  } else if (!target_ || out.w != targetW_ || out.h != targetH_) {
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, out.w, out.h);
    if (!target_) spdlog::error("frame target could not be made: {}", SDL_GetError());
    targetW_ = out.w;
    targetH_ = out.h;
    framed_ = target_ != nullptr;
  }
  SDL_SetRenderTarget(renderer_, target_);
  clearClip();
  return true;
}

void SdlWindowRenderer::beginFrame(Color clear) {
  partial_ = false;
  if (!prepareTarget()) return;
  SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b), toByte(clear.a));
  SDL_RenderClear(renderer_);
  inFrame_ = true;
}

void SdlWindowRenderer::beginPartialFrame(Color, const std::vector<PixelRect>& regions) {
  partial_ = true;
  regions_ = regions;
  if (!prepareTarget()) return;
  inFrame_ = true;
}

SDL_Surface* SdlWindowRenderer::directTarget() const {
  // SDL's software renderer draws into the window's surface, the one this gives.
  return drawsToWindow_ && window_ ? SDL_GetWindowSurface(window_) : nullptr;
}

void SdlWindowRenderer::endFrame() {
  if (!renderer_) return;
  clearClip();
  SDL_SetRenderTarget(renderer_, nullptr);
  if (target_) SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
  if (partial_ && drawsToWindow_ && !regions_.empty()) {
    // Only the regions drawn go to the display: the rest of the window shows what it showed.
    SDL_RenderFlush(renderer_);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& r : regions_) rects.push_back({r.x, r.y, r.w, r.h});
    if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) != 0) SDL_RenderPresent(renderer_);
  } else {
    SDL_RenderPresent(renderer_);
  }
  partial_ = false;
  inFrame_ = false;
  frameDone();
}

bool SdlWindowRenderer::savePng(const std::string& path) {
  if (!renderer_ || !framed_) {
    spdlog::error("screenshot {} not taken: no frame has been drawn", path);
    return false;
  }
  SDL_SetRenderTarget(renderer_, target_);
  bool ok = saveTarget(path, targetW_, targetH_);
  if (!inFrame_) SDL_SetRenderTarget(renderer_, nullptr);
  return ok;
}

// ---------------------------------------------------------------- offscreen

SoftwareRenderer::SoftwareRenderer(int width, int height) { create(width, height); }

SoftwareRenderer::~SoftwareRenderer() { destroy(); }

void SoftwareRenderer::create(int width, int height) {
  const int w = std::max(1, width), h = std::max(1, height);
  // SDL would clear a frame's worth of memory at once, megabytes that a headless run mostly
  // never draws into; calloc's pages come zeroed from the system only when first touched.
  if (w <= std::numeric_limits<int>::max() / 4)
    pixels_ = std::calloc(std::size_t(w) * std::size_t(h), 4);
  surface_ = pixels_ ? SDL_CreateRGBSurfaceWithFormatFrom(pixels_, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32) : nullptr;
  if (!surface_) {
    spdlog::error("offscreen surface {}x{} could not be made: {}", width, height,
                  pixels_ ? SDL_GetError() : "out of memory");
    std::free(pixels_);
    pixels_ = nullptr;
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) spdlog::error("offscreen renderer could not be made: {}", SDL_GetError());
  rendererReady();
}

void SoftwareRenderer::destroy() {
  releaseTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);  // the pixels are ours, not the surface's
  std::free(pixels_);
  renderer_ = nullptr;
  surface_ = nullptr;
  pixels_ = nullptr;
}

void SoftwareRenderer::resize(int width, int height) {
  if (surface_ && surface_->w == width && surface_->h == height) return;
  destroy();
  create(width, height);
}

uint32_t SoftwareRenderer::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  Uint32 raw = reinterpret_cast<const Uint32*>(row)[x];
  Uint8 r, g, b, a;
  SDL_GetRGBA(raw, surface_->format, &r, &g, &b, &a);
  return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

void SoftwareRenderer::beginFrame(Color clear) {
  if (!renderer_) return;
  clearClip();
  SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b), toByte(clear.a));
  SDL_RenderClear(renderer_);
  inFrame_ = true;
}

void SoftwareRenderer::beginPartialFrame(Color, const std::vector<PixelRect>&) {
  if (!renderer_) return;
  clearClip();
  inFrame_ = true;
}

void SoftwareRenderer::endFrame() {
  if (!renderer_) return;
  clearClip();
  SDL_RenderFlush(renderer_);
  inFrame_ = false;
  frameDone();
}

bool SoftwareRenderer::savePng(const std::string& path) {
  if (!surface_) {
    spdlog::error("screenshot {} not taken: no offscreen surface", path);
    return false;
  }
  if (inFrame_) SDL_RenderFlush(renderer_);
  return writePng(surface_, path);
}

}  // namespace eng
