#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_Surface;

namespace eng {

// A picture (RGBA, 32 bits a pixel). Renderers make textures from it on first use and keep
// them keyed by id(). A picture read from a PNG file knows its size from the file's header and
// decodes its pixels when they are first asked for; once a renderer holds them as a texture it
// may let them go again (releasePixels), and they are read from the file once more if needed.
class Picture {
 public:
  // Takes ownership of the surface; converts it to RGBA32 if needed.
  explicit Picture(SDL_Surface* surface, std::string name = "");
  // Pixels decoded from the file on first use; w × h from its header.
  Picture(std::string file, int w, int h);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }
  // The pixels, decoded now if they are not in memory; null (logged once) when they cannot be.
  SDL_Surface* surface() const;
  // The pixels are in memory.
  bool resident() const { return surface_ != nullptr; }
  // The pixels can be read again from the file they came from.
  bool reloadable() const { return !file_.empty(); }
  // Frees the pixels of a reloadable picture (its size, id and opacity stay); no-op otherwise.
  void releasePixels() const;
  const std::string& name() const { return name_; }
  uint64_t id() const { return id_; }
  // Bumped by markChanged() after the pixels were edited in place, so renderers re-upload;
  // also when the file of a late picture arrives (drawn as nothing until then).
  uint64_t version() const;
  // Edited pixels are no longer those of the file, so they are kept from then on.
  void markChanged() {
    ++version_;
    file_.clear();
  }
  // Every pixel fully opaque: drawn untinted it needs no blending. Looked at once a version.
  bool opaque() const;

  // Renderers free their textures when told here. Called with the id of each picture as it
  // goes away. Returns an id for removeDestroyListener.
  static int addDestroyListener(std::function<void(uint64_t pictureId)> fn);
  static void removeDestroyListener(int id);

  // Decode PNG/JPEG bytes or a file; null with a logged error on failure. A PNG file with a
  // sound header is decoded when first drawn instead (a broken body is logged then).
  static std::shared_ptr<Picture> fromMemory(const void* data, size_t size, std::string name = "");
  static std::shared_ptr<Picture> fromFile(const std::string& path);
  // A plain picture filled with one colour (0xRRGGBBAA).
  static std::shared_ptr<Picture> solid(int w, int h, uint32_t rgba, std::string name = "");

 private:
  mutable SDL_Surface* surface_ = nullptr;
  std::string file_;  // where the pixels can be read again; empty: only in memory
  mutable bool decodeFailed_ = false;
  // The file is still to come (LateFiles); checked again when the generation moves.
  mutable bool late_ = false;
  mutable uint64_t lateSeen_ = 0;
  mutable uint64_t version_ = 0;
  int w_ = 0, h_ = 0;
  std::string name_;
  uint64_t id_;
  mutable uint64_t opaqueVersion_ = ~uint64_t(0);
  mutable bool opaque_ = false;
};

}  // namespace eng
