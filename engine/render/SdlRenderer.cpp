#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/render/NullRenderer.h"
#include "engine/render/Picture.h"

namespace eng {

namespace {
Uint8 toByte(float c) { return static_cast<Uint8>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); }

SDL_Color toSdl(const Color& c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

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

void SdlRendererBase::releaseTextures() {
  for (auto& [id, t] : textures_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  textures_.clear();
}

OutputSize SdlRendererBase::outputSize() const {
  OutputSize s;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &s.w, &s.h);
  return s;
}

SDL_Texture* SdlRendererBase::textureFor(const Picture& picture) {
  auto it = textures_.find(picture.id());
  if (it != textures_.end()) {
    if (it->second.version == picture.version()) return it->second.texture;
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  }
  SDL_Texture* tex = nullptr;
  if (picture.surface()) {
    tex = SDL_CreateTextureFromSurface(renderer_, picture.surface());
    if (!tex)
      spdlog::error("texture for picture {} could not be made: {}", picture.name(), SDL_GetError());
    else
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  }
  // A failed picture is remembered too, so the error is logged once, not every frame.
  textures_[picture.id()] = {tex, picture.version()};
  return tex;
}

void SdlRendererBase::drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                                    const std::vector<int>& indices) {
  if (!renderer_ || clipEmpty_ || vertices.empty()) return;
  SDL_Texture* tex = nullptr;
  if (picture) {
    tex = textureFor(*picture);
    if (!tex) return;
  }
  thread_local std::vector<SDL_Vertex> sv;
  sv.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& v = vertices[i];
    sv[i].position = {v.position.x, v.position.y};
    sv[i].tex_coord = {v.uv.x, v.uv.y};
    sv[i].color = toSdl(v.color);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (SDL_RenderGeometry(renderer_, tex, sv.data(), int(sv.size()), indices.empty() ? nullptr : indices.data(),
                         int(indices.size())) != 0)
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
  SDL_Rect sr{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &sr);
}

void SdlRendererBase::clearClip() {
  clipEmpty_ = false;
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

SdlWindowRenderer::SdlWindowRenderer(const std::string& title, int width, int height, bool resizable) {
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | (resizable ? SDL_WINDOW_RESIZABLE : 0);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    spdlog::error("window could not be opened: {}", SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) spdlog::error("window renderer could not be made: {}", SDL_GetError());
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
  if (!target_ || out.w != targetW_ || out.h != targetH_) {
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, out.w, out.h);
    if (!target_) spdlog::error("frame target could not be made: {}", SDL_GetError());
    targetW_ = out.w;
    targetH_ = out.h;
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
}

bool SdlWindowRenderer::savePng(const std::string& path) {
  if (!renderer_ || !target_) {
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
