#include "engine/render/Picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <vector>

namespace eng {

namespace {
std::atomic<uint64_t> g_nextPictureId{1};

std::vector<std::pair<int, std::function<void(uint64_t)>>>& pictureListeners() {
  static std::vector<std::pair<int, std::function<void(uint64_t)>>> l;
  return l;
}
int g_nextPictureListener = 1;
}  // namespace

int Picture::addDestroyListener(std::function<void(uint64_t)> fn) {
  pictureListeners().emplace_back(g_nextPictureListener, std::move(fn));
  return g_nextPictureListener++;
}

void Picture::removeDestroyListener(int id) {
  std::erase_if(pictureListeners(), [id](auto& p) { return p.first == id; });
}

Picture::Picture(SDL_Surface* surface, std::string name) : name_(std::move(name)), id_(g_nextPictureId++) {
  if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    surface = conv;
  }
  surface_ = surface;
  if (surface_) {
    w_ = surface_->w;
    h_ = surface_->h;
  }
}

Picture::~Picture() {
  for (auto& [lid, fn] : pictureListeners()) fn(id_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool Picture::opaque() const {
  if (opaqueVersion_ == version_) return opaque_;
  opaqueVersion_ = version_;
  opaque_ = false;
  if (!surface_ || w_ <= 0 || h_ <= 0 || surface_->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
  bool all = true;
  for (int y = 0; y < h_ && all; ++y) {
    // RGBA32 keeps alpha in the fourth byte of every pixel on any byte order.
    const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + size_t(y) * size_t(surface_->pitch);
    for (int x = 0; x < w_; ++x)
      if (row[4 * x + 3] != 0xff) {
        all = false;
        break;
      }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  opaque_ = all;
  return opaque_;
}

std::shared_ptr<Picture> Picture::fromMemory(const void* data, size_t size, std::string name) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    spdlog::error("picture {} could not be decoded: {}", name, IMG_GetError());
    return nullptr;
  }
  return std::make_shared<Picture>(s, std::move(name));
}

std::shared_ptr<Picture> Picture::fromFile(const std::string& path) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    spdlog::error("picture {} could not be loaded: {}", path, IMG_GetError());
    return nullptr;
  }
  return std::make_shared<Picture>(s, path);
}

std::shared_ptr<Picture> Picture::solid(int w, int h, uint32_t rgba, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, (rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff));
  return std::make_shared<Picture>(s, std::move(name));
}

}  // namespace eng
