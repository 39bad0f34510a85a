#pragma once
#include <string>
#include <unordered_map>

#include "engine/render/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Window;

namespace eng {

// Shared part of the SDL_Renderer backends: the texture cache and triangle drawing.
class SdlRendererBase : public Renderer {
 public:
  ~SdlRendererBase() override;

  OutputSize outputSize() const override;
  void drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override;
  void setClip(const Rect& screenRect) override;
  void clearClip() override;
  size_t cachedTextureCount() const override { return textures_.size(); }
  SDL_Renderer* sdlRenderer() const { return renderer_; }

 protected:
  SdlRendererBase();
  // Frees every texture (before the SDL_Renderer goes).
  void releaseTextures();
  // Writes the renderer's current target as PNG.
  bool saveTarget(const std::string& path, int w, int h);

  SDL_Renderer* renderer_ = nullptr;
  bool inFrame_ = false;

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
  };
  SDL_Texture* textureFor(const Picture& picture);

  std::unordered_map<uint64_t, CachedTexture> textures_;
  int pictureListener_ = 0;
  bool clipEmpty_ = false;
};

// A desktop (or phone) window. Frames draw into an offscreen target the size of the window,
// copied to the window at endFrame, so the last frame can still be saved after presenting.
// Vsync is off: the App paces frames.
class SdlWindowRenderer final : public SdlRendererBase {
 public:
  // Needs SDL video initialised. On failure valid() is false and the error is logged.
  SdlWindowRenderer(const std::string& title, int width, int height, bool resizable = true);
  ~SdlWindowRenderer() override;
  bool valid() const { return renderer_ != nullptr; }
  SDL_Window* window() const { return window_; }

  void beginFrame(Color clear) override;
  void endFrame() override;
  bool savePng(const std::string& path) override;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Texture* target_ = nullptr;
  int targetW_ = 0, targetH_ = 0;
};

// Offscreen drawing into an RGBA surface; needs no display and no SDL video.
class SoftwareRenderer final : public SdlRendererBase {
 public:
  SoftwareRenderer(int width, int height);
  ~SoftwareRenderer() override;
  bool valid() const { return renderer_ != nullptr; }
  // Drops the surface and starts over at a new size (textures are kept per renderer, so
  // they are made again).
  void resize(int width, int height);
  // The frame's pixels (RGBA32); valid between frames.
  SDL_Surface* surface() const { return surface_; }
  // Colour of one pixel of the last frame, 0xRRGGBBAA; 0 outside.
  uint32_t pixel(int x, int y) const;

  void beginFrame(Color clear) override;
  void endFrame() override;
  bool savePng(const std::string& path) override;

 private:
  void create(int width, int height);
  void destroy();
  SDL_Surface* surface_ = nullptr;
};

}  // namespace eng
