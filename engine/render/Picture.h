#pragma once
#include <cstdint>
#include <functional>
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
  // Bumped by markChanged() after the pixels were edited in place, so renderers re-upload.
  uint64_t version() const { return version_; }
  void markChanged() { ++version_; }
  // Every pixel fully opaque: drawn untinted it needs no blending. Looked at once a version.
  bool opaque() const;

  // Renderers free their textures when told here. Called with the id of each picture as it
  // goes away. Returns an id for removeDestroyListener.
  static int addDestroyListener(std::function<void(uint64_t pictureId)> fn);
  static void removeDestroyListener(int id);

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
  uint64_t version_ = 0;
  mutable uint64_t opaqueVersion_ = ~uint64_t(0);
  mutable bool opaque_ = false;
};

}  // namespace eng
