/*
 * Holds a picture's pixels as an RGBA32 surface that can come and go, and makes pictures from
 * bytes, files or one colour. fromFile() often knows only the size at first; surface() then
 * decodes on demand, and after releasePixels() the next call reads the file again. Renderers cache
 * by id and version: version() is also where the arrival of a late file is noticed, and the
 * destructor passes the id to the listeners. Several const methods change mutable fields, so even
 * a plain query such as opaque() may load a file.
 */
#include "engine/render/Picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/LateFiles.h"

namespace eng {

namespace {
std::atomic<uint64_t> g_nextPictureId{1};

// Built on the first call, so pictures and renderers created during static initialisation can
// already use it.
std::vector<std::pair<int, std::function<void(uint64_t)>>>& pictureListeners() {
  static std::vector<std::pair<int, std::function<void(uint64_t)>>> l;
  return l;
}
int g_nextPictureListener = 1;
}  // namespace

int Picture::addDestroyListener(std::function<void(uint64_t)> fn) {
  // The stored number is the one returned: 1 for the first listener, then 2. Numbers are not
  // handed out again, so removing one twice does nothing.
  pictureListeners().emplace_back(g_nextPictureListener, std::move(fn));
  return g_nextPictureListener++;
}

void Picture::removeDestroyListener(int id) {
  std::erase_if(pictureListeners(), [id](auto& p) { return p.first == id; });
}

Picture::Picture(SDL_Surface* surface, std::string name) : name_(std::move(name)), id_(g_nextPictureId++) {
  if (surface && surface->format->format != SDL_PIXELFORMAT_RGBA32) {
    // Conversion makes a new surface, so the old one is freed here. If it fails, the picture stays
    // 0 x 0 without pixels.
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

// file_ is declared before name_, so it is copied before the argument is moved from.
Picture::Picture(std::string file, int w, int h)
    : file_(file), w_(w), h_(h), name_(std::move(file)), id_(g_nextPictureId++) {}

uint64_t Picture::version() const {
  // The file is looked for only when the generation has moved. On arrival the version rises once,
  // say from 0 to 1, so a renderer that remembered an empty texture for 0 makes a new one.
  if (late_ && lateSeen_ != LateFiles::generation()) {
    lateSeen_ = LateFiles::generation();
    if (!LateFiles::pending(file_)) {
      late_ = false;
      ++version_;
    }
  }
  return version_;
}

SDL_Surface* Picture::surface() const {
  if (surface_ || file_.empty() || decodeFailed_) return surface_;
  // Waiting does not set decodeFailed_, so a later call can still load the file.
  if (late_ && LateFiles::pending(file_)) {
    // Not here yet: nothing to draw, and the bundle that brings it is wanted now.
    LateFiles::request(file_);
    return nullptr;
  }
  SDL_Surface* s = IMG_Load(file_.c_str());
  if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    s = conv;
  }
  // width() and height() have already been given out, so a body of another size counts as a
  // failure.
  if (!s) {
    spdlog::error("picture {} could not be loaded: {}", file_, IMG_GetError());
  } else if (s->w != w_ || s->h != h_) {
    spdlog::error("picture {} could not be loaded: {} x {} pixels, its header said {} x {}", file_, s->w, s->h, w_,
                  h_);
    SDL_FreeSurface(s);
    s = nullptr;
  }
  // A file that does not decode is not tried again at every draw.
  decodeFailed_ = s == nullptr;
  surface_ = s;
  return surface_;
}

void Picture::releasePixels() const {
  if (!surface_ || file_.empty()) return;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
}

Picture::~Picture() {
  // The loop walks the shared list itself, so a listener must not add or remove listeners.
  for (auto& [lid, fn] : pictureListeners()) fn(id_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool Picture::opaque() const {
  // opaqueVersion_ starts with all bits set, so the first call does look. The answer is set to
  // false before the scan, so each early return below is remembered as not opaque for this
  // version.
  if (opaqueVersion_ == version()) return opaque_;
  opaqueVersion_ = version_;
  opaque_ = false;
  SDL_Surface* s = surface();
  if (!s || w_ <= 0 || h_ <= 0 || s->format->format != SDL_PIXELFORMAT_RGBA32) return false;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
  bool all = true;
  for (int y = 0; y < h_ && all; ++y) {
    // RGBA32 keeps alpha in the fourth byte of every pixel on any byte order.
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch);
    for (int x = 0; x < w_; ++x)
      if (row[4 * x + 3] != 0xff) {
        all = false;
        break;
      }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  opaque_ = all;
  return opaque_;
}

std::shared_ptr<Picture> Picture::fromMemory(const void* data, size_t size, std::string name) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes SDL_image close the stream, on failure too.
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    spdlog::error("picture {} could not be decoded: {}", name, IMG_GetError());
    return nullptr;
  }
  return std::make_shared<Picture>(s, std::move(name));
}

namespace {
// Width and height from a PNG file's header: the signature and then IHDR, its first chunk.
bool pngHeaderSize(const std::string& path, int& w, int& h) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Signature 0-7, chunk length 8-11, chunk type 12-15, width 16-19 and height 20-23. PNG stores
  // numbers high byte first: 00 00 04 38 gives 1080.
  unsigned char b[24];
  const bool read = std::fread(b, 1, sizeof b, f) == sizeof b;
  std::fclose(f);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!read || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
  };
  const uint32_t pw = be32(b + 16), ph = be32(b + 20);
  // Sizes no game picture has are left to the decoder to judge at once.
  constexpr uint32_t kMaxSide = 16384;
  if (pw == 0 || ph == 0 || pw > kMaxSide || ph > kMaxSide) return false;
  w = int(pw);
  h = int(ph);
  return true;
}
}  // namespace

std::shared_ptr<Picture> Picture::fromFile(const std::string& path) {
  // A readable PNG header wins over a late entry. Other formats, and PNG files refused above, fall
  // through to a full decode unless they are pending with a known size.
  if (int w = 0, h = 0; pngHeaderSize(path, w, h)) return std::make_shared<Picture>(path, w, h);
  if (const LateFiles::Entry* e = LateFiles::find(path);
      e && LateFiles::pending(path) && e->width > 0 && e->height > 0) {
    auto p = std::make_shared<Picture>(path, e->width, e->height);
    p->late_ = true;
    p->lateSeen_ = LateFiles::generation();
    return p;
  }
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
  // For example, 0xff8000ff gives red 255, green 128, blue 0, alpha 255.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, (rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff));
  return std::make_shared<Picture>(s, std::move(name));
}

}  // namespace eng
