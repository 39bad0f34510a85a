#pragma once
#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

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
  void setPartRegion(const PixelRect* region) override;
  bool drawsExactlyInParts(const Picture* picture, const std::vector<Vertex>& vertices,
                           const std::vector<int>& indices, const PixelRect* clip) const override;
  size_t cachedTextureCount() const override { return textures_.size(); }
  // When the coming frame makes a big texture, the big textures of reloadable pictures it does
  // not draw go first (the screen changed): the old screen's backdrops and the new one's are
  // then never held at once.
  void comingPictures(const std::vector<PictureUse>& pictures) override;
  // The target keeps its pixels from frame to frame (a surface, or a target texture).
  bool keepsFrame() const override { return renderer_ != nullptr; }
  void clearRegion(const PixelRect& region, Color color) override;
  // A texture this big (bytes) counts as big.
  static constexpr size_t kBigTextureBytes = 1u << 20;
  SDL_Renderer* sdlRenderer() const { return renderer_; }
  // Pictures kept scaled to the size they are drawn at (software drawing only): count, bytes
  // held, and the most bytes they may hold before the least recently drawn go.
  size_t scaledCount() const { return scaled_.size(); }
  size_t scaledBytes() const { return scaledBytes_; }
  // bytes: the budget; largestEntry: the biggest scaled picture worth keeping (0: the budget).
  void setScaledBudget(size_t bytes, size_t largestEntry = 0);
  static constexpr size_t kDefaultScaledBudget = 32u << 20;
  // The texture of a picture that can read its pixels again goes once this many frames, or
  // kIdleTextureMs, went by in drawn frames without it (a closed panel's backdrop); it is made
  // again when next drawn.
  void setIdleTextureFrames(uint64_t frames) { idleTextureFrames_ = frames; }
  static constexpr uint64_t kDefaultIdleTextureFrames = 60;
  static constexpr uint64_t kIdleTextureMs = 2000;

 protected:
  SdlRendererBase();
  // Frees every texture (before the SDL_Renderer goes).
  void releaseTextures();
  // Writes the renderer's current target as PNG.
  bool saveTarget(const std::string& path, int w, int h);

  // Call once renderer_ is made.
  void rendererReady();
  // Call at the end of every drawn frame.
  void frameDone();

  SDL_Renderer* renderer_ = nullptr;
  bool inFrame_ = false;
  // Scaled copies cut by their clip or the frame are stretched here as well, so that a part
  // region gets the texels of the whole copy (a window's frames; offscreen frames keep SDL's
  // own cut copies, pixel for pixel as they always were).
  bool exactCuts_ = false;

 private:
  // A stretch of one row of a picture that is wholly opaque or holds see-through
  // pixels; the fully transparent pixels between stretches are left out.
  struct Span {
    int x = 0, n = 0;
    bool blend = false;
  };
  // Row y's stretches are spans[rowStart[y] .. rowStart[y + 1]).
  struct Stretches {
    std::vector<Span> spans;
    std::vector<uint32_t> rowStart;
    bool made = false;
  };
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    Stretches stretches;  // of a see-through picture, made when it is first copied unscaled
    uint64_t version = 0;
    uint64_t lastFrame = 0;  // the drawn frame that last used it
    uint64_t lastMs = 0;     // and when
    bool reloadable = false;
    size_t bytes = 0;
  };
  // One picture part scaled to one drawn size.
  struct ScaledKey {
    uint64_t picture = 0, version = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0, w = 0, h = 0;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    ScaledKey key;
    SDL_Surface* surface = nullptr;  // the scaled pixels
    SDL_Texture* texture = nullptr;  // made from them when the renderer copies them
    size_t bytes = 0;
    // Row y's stretches are spans[rowStart[y] .. rowStart[y + 1]); empty for opaque pictures.
    std::vector<Span> spans;
    std::vector<uint32_t> rowStart;
  };
  // An upright picture quad as the software path copies it.
  struct Quad {
    SDL_Rect src, dst;
    SDL_Color color;
    bool scaled = false;
    bool cut = false;  // by its clip or the frame
  };
  // The quads of a vertex list in drawing order; false when it is anything else.
  // clip: the call's own clip (null: none); a quad it or the frame cuts is marked so.
  bool parseQuads(const Picture& picture, const std::vector<Vertex>& vertices, const PixelRect* clip,
                  std::vector<Quad>& quads) const;
  void applyClip();
  SDL_Texture* textureFor(const Picture& picture);
  // Upright picture quads as SDL's software path copies them, each scaled once and cached;
  // false (nothing drawn) when any quad is of another kind.
  bool drawQuadsPrescaled(const Picture& picture, SDL_Texture* tex, const std::vector<Vertex>& vertices);
  Scaled* scaledFor(const Picture& picture, SDL_Texture* tex, const ScaledKey& key);
  static void freeScaled(Scaled& e);
  static void findSpans(Scaled& e);
  static void findStretches(const uint8_t* pixels, int pitch, int w, int h, std::vector<Span>& spans,
                            std::vector<uint32_t>& rowStart);
  // An unscaled copy of a see-through picture in SDL's own sums, by stretches: transparent
  // pixels skipped, opaque ones copied. Both RGBA32.
  static void blendUnscaled(const uint8_t* pixels, int pitch, const Stretches& st, const SDL_Rect& src,
                            SDL_Surface* target, const SDL_Rect& dst, const SDL_Rect& clip);
  // Whether SDL's unscaled blend of RGBA32 onto RGBA32 sums as blendUnscaled does (checked once).
  static bool unscaledBlendMatches();
  static void blendLikeScaledCopy(const Scaled& e, SDL_Surface* target, const SDL_Rect& dst, bool opaque,
                                  const SDL_Rect& clip);
  static void scaledCopy(const uint8_t* pixels, int pitch, const SDL_Rect& src, SDL_Surface* target,
                         const SDL_Rect& dst, const SDL_Rect& clip, SDL_Color tint, bool blend);
  // The pixels drawn into, when the backend draws into a surface the renderer can reach.
  virtual SDL_Surface* directTarget() const { return nullptr; }
  void dropScaled(uint64_t pictureId);
  void trimScaled();

  std::unordered_map<uint64_t, CachedTexture> textures_;
  std::list<Scaled> scaledLru_;  // most recently drawn first
  std::unordered_map<ScaledKey, std::list<Scaled>::iterator, ScaledKeyHash> scaled_;
  size_t scaledBytes_ = 0;
  size_t scaledBudget_ = kDefaultScaledBudget;
  size_t scaledLargest_ = kDefaultScaledBudget;
  uint64_t frameNo_ = 0;
  uint64_t lastSweepMs_ = 0;
  uint64_t idleTextureFrames_ = kDefaultIdleTextureFrames;
  bool software_ = false;
  int pictureListener_ = 0;
  bool clipEmpty_ = false;
  bool clipOn_ = false;
  bool partOn_ = false, partEmpty_ = false;
  PixelRect part_;
  int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
};

// A desktop (or phone) window. Frames draw into an offscreen target the size of the window,
// copied to the window at endFrame, so the last frame can still be saved after presenting;
// SDL's software renderer draws into the window's surface, which keeps the frame by itself.
// Presents wait for vsync where the driver offers it; the App caps the frame rate as well.
class SdlWindowRenderer final : public SdlRendererBase {
 public:
  // Needs SDL video initialised. On failure valid() is false and the error is logged.
  // direct: frames go straight into the window, whose pixels last until the frame is shown (a
  // browser's canvas): a screenshot must then be taken in the frame that drew it.
  SdlWindowRenderer(const std::string& title, int width, int height, bool resizable = true, bool direct = false);
  ~SdlWindowRenderer() override;
  bool valid() const { return renderer_ != nullptr; }
  SDL_Window* window() const { return window_; }
  static constexpr size_t kWindowScaledBudget = 3u << 20;
  static constexpr size_t kWindowScaledLargest = 256u << 10;

  void beginFrame(Color clear) override;
  void beginPartialFrame(Color clear, const std::vector<PixelRect>& regions) override;
  void endFrame() override;
  bool savePng(const std::string& path) override;
  // True when frames go straight into the window's surface, with no offscreen target.
  bool drawsToWindow() const { return drawsToWindow_; }

 private:
  // Makes the frame target ready; false when there is none.
  bool prepareTarget();
  SDL_Surface* directTarget() const override;
  std::vector<PixelRect> regions_;  // a partial frame's regions, shown alone at its end
  bool partial_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Texture* target_ = nullptr;  // none when drawing straight into the window's surface
  int targetW_ = 0, targetH_ = 0;
  bool drawsToWindow_ = false;
  bool framed_ = false;  // a frame has been drawn to save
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
  void beginPartialFrame(Color clear, const std::vector<PixelRect>& regions) override;
  void endFrame() override;
  bool savePng(const std::string& path) override;

 private:
  void create(int width, int height);
  void destroy();
  SDL_Surface* directTarget() const override { return surface_; }
  SDL_Surface* surface_ = nullptr;
  void* pixels_ = nullptr;  // the surface's pixels, freed after it
};

}  // namespace eng
