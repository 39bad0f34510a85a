#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace eng {

// A decoded picture in memory (RGBA, 32 bits a pixel). Renderers make textures from it
// on first use and keep them keyed by id().
class Picture {
 public:
  // Takes ownership of the surface; converts it to RGBA32 if needed.
  explicit Picture(SDL_Surface* surface, std::string name = "");
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }
  SDL_Surface* surface() const { return surface_; }
  const std::string& name() const { return name_; }
  uint64_t id() const { return id_; }

  // Decode PNG/JPEG bytes or a file; null with a logged error on failure.
  static std::shared_ptr<Picture> fromMemory(const void* data, size_t size, std::string name = "");
  static std::shared_ptr<Picture> fromFile(const std::string& path);
  // A plain picture filled with one colour (0xRRGGBBAA).
  static std::shared_ptr<Picture> solid(int w, int h, uint32_t rgba, std::string name = "");

 private:
  SDL_Surface* surface_ = nullptr;
  int w_ = 0, h_ = 0;
  std::string name_;
  uint64_t id_;
};

}  // namespace eng
