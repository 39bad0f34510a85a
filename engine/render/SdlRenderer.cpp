#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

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

void SdlRendererBase::findSpans(Scaled& e) {
  const SDL_Surface* src = e.surface;
  e.rowStart.assign(size_t(src->h) + 1, 0);
  for (int y = 0; y < src->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(src->pixels) + size_t(y) * size_t(src->pitch);
    int x = 0;
    while (x < src->w) {
      const Uint8 a = row[4 * x + 3];
      if (a == 0) {
        ++x;
        continue;
      }
      const bool blend = a != 255;
      const int start = x;
      while (x < src->w && row[4 * x + 3] != 0 && (row[4 * x + 3] != 255) == blend) ++x;
      e.spans.push_back({start, x - start, blend});
    }
    e.rowStart[size_t(y) + 1] = uint32_t(e.spans.size());
  }
  e.bytes += e.spans.size() * sizeof(Span) + e.rowStart.size() * sizeof(uint32_t);
}

// A scaled copy that blends goes through SDL's generic blitter, which rounds differently from
// its unscaled blend. Blending the pre-scaled pixels here with the generic blitter's own sums
// keeps every pixel as it was: opaque stretches are copied, transparent pixels left alone and
// the rest blended. Both surfaces RGBA32; dst inside the target.
void SdlRendererBase::blendLikeScaledCopy(const Scaled& e, SDL_Surface* target, const SDL_Rect& dst, bool opaque) {
  const SDL_Surface* src = e.surface;
  for (int y = 0; y < dst.h; ++y) {
    const Uint8* srow = static_cast<const Uint8*>(src->pixels) + size_t(y) * size_t(src->pitch);
    Uint8* drow = static_cast<Uint8*>(target->pixels) + size_t(dst.y + y) * size_t(target->pitch) + size_t(dst.x) * 4;
    if (opaque) {
      std::memcpy(drow, srow, size_t(dst.w) * 4);
      continue;
    }
    for (uint32_t k = e.rowStart[size_t(y)]; k < e.rowStart[size_t(y) + 1]; ++k) {
      const Span& span = e.spans[k];
      const Uint8* s = srow + size_t(span.x) * 4;
      Uint8* d = drow + size_t(span.x) * 4;
      if (!span.blend) {
        std::memcpy(d, s, size_t(span.n) * 4);
        continue;
      }
      for (int x = 0; x < span.n; ++x, s += 4, d += 4) {
        const unsigned a = s[3];
        for (int c = 0; c < 3; ++c) d[c] = Uint8((s[c] * a) / 255 + ((255 - a) * d[c]) / 255);
        d[3] = Uint8(a + ((255 - a) * d[3]) / 255);
      }
    }
  }
}

bool SdlRendererBase::drawQuadsPrescaled(const Picture& picture, SDL_Texture* tex, const std::vector<Vertex>& vs) {
  if (vs.empty() || vs.size() % 6 != 0) return false;
  const float texw = float(picture.width()), texh = float(picture.height());
  if (texw <= 0 || texh <= 0) return false;
  struct Quad {
    SDL_Rect src, dst;
    SDL_Color color;
  };
  thread_local std::vector<Quad> quads;
  quads.clear();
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
    // Clipped copies are left to SDL: it trims the source along with the target.
    if (clipOn_ && (out.dst.x < clipX0_ || out.dst.y < clipY0_ || out.dst.x + out.dst.w > clipX1_ ||
                    out.dst.y + out.dst.h > clipY1_))
      return false;
    out.color = toSdl(tl.color);
    quads.push_back(out);
  }
  const bool opaquePicture = picture.opaque();
  SDL_Surface* target = directTarget();
  const bool targetRgba = target && target->format->format == SDL_PIXELFORMAT_RGBA32;
  for (const Quad& q : quads) {
    SDL_Texture* use = tex;
    const SDL_Rect* src = &q.src;
    if (q.src.w != q.dst.w || q.src.h != q.dst.h) {
      ScaledKey key{picture.id(), picture.version(), q.src.x, q.src.y, q.src.w, q.src.h, q.dst.w, q.dst.h};
      if (Scaled* scaled = scaledFor(picture, tex, key)) {
        const bool white = q.color.r == 255 && q.color.g == 255 && q.color.b == 255 && q.color.a == 255;
        if (white && targetRgba && scaled->surface && scaled->surface->format->format == SDL_PIXELFORMAT_RGBA32) {
          SDL_RenderFlush(renderer_);
          blendLikeScaledCopy(*scaled, target, q.dst, opaquePicture);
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
  textures_[picture.id()] = {tex, picture.version(), frameNo_, SDL_GetTicks64(), picture.reloadable(),
                             size_t(picture.width()) * size_t(picture.height()) * 4};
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
  if (!renderer_ || clipEmpty_ || vertices.empty()) return;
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
  if (!outside && picture && software_) {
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
  SDL_Rect sr{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &sr);
}

void SdlRendererBase::clearClip() {
  clipEmpty_ = false;
  clipOn_ = false;
  if (renderer_) SDL_RenderSetClipRect(renderer_, nullptr);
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

void SdlWindowRenderer::beginFrame(Color clear) {
  if (!renderer_) return;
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
  SDL_SetRenderDrawColor(renderer_, toByte(clear.r), toByte(clear.g), toByte(clear.b), toByte(clear.a));
  SDL_RenderClear(renderer_);
  inFrame_ = true;
}

void SdlWindowRenderer::endFrame() {
  if (!renderer_) return;
  clearClip();
  SDL_SetRenderTarget(renderer_, nullptr);
  if (target_) SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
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
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface_) {
    spdlog::error("offscreen surface {}x{} could not be made: {}", width, height, SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) spdlog::error("offscreen renderer could not be made: {}", SDL_GetError());
  rendererReady();
}

void SoftwareRenderer::destroy() {
  releaseTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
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
