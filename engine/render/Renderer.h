#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Picture;

// One corner of a drawn triangle: screen pixels (origin top-left, y down), texture
// coordinates 0..1 and a tint multiplied with the texture.
struct Vertex {
  Vec2 position;
  Vec2 uv;
  Color color;
};

struct OutputSize {
  int w = 0, h = 0;
};

// A rectangle of whole pixels: columns x .. x + w - 1, rows y .. y + h - 1.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  long area() const { return empty() ? 0 : long(w) * long(h); }
  PixelRect intersect(const PixelRect& o) const;
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect unite(const PixelRect& o) const;
  bool operator==(const PixelRect&) const = default;
};

// A picture a coming frame draws, as a walk of the frame found it.
struct PictureUse {
  uint64_t id = 0, version = 0;
  int w = 0, h = 0;
  bool reloadable = false;
};

// Draws textured triangles onto a window or an offscreen surface. Textures are made from a
// Picture on first use, kept by picture id and freed when the picture goes away.
class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual OutputSize outputSize() const = 0;
  virtual void beginFrame(Color clear) = 0;
  // picture may be null: untextured triangles in the vertex colours.
  // indices may be empty: every three vertices make one triangle.
  virtual void drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                             const std::vector<int>& indices) = 0;
  // Limits drawing to a screen rectangle (pixels) until clearClip.
  virtual void setClip(const Rect& screenRect) = 0;
  virtual void clearClip() = 0;
  virtual void endFrame() = 0;
  // Writes the last finished frame as a PNG; false (logged) when it cannot.
  virtual bool savePng(const std::string& path) = 0;
  // Number of textures currently cached (for tests and diagnostics).
  virtual size_t cachedTextureCount() const { return 0; }
  // Told before a frame is drawn which pictures it draws, a backend may let go of the big
  // textures it will not draw before it makes new ones.
  virtual void comingPictures(const std::vector<PictureUse>&) {}

  // True when a frame starts from the pixels of the last one, so it may repaint only the
  // regions that changed (beginPartialFrame); false: every frame starts afresh.
  virtual bool keepsFrame() const { return false; }
  // Starts a frame that repaints only these regions (each cleared by the caller with
  // clearRegion, then drawn under a clip); the rest of the last frame stays as it was.
  virtual void beginPartialFrame(Color clear, const std::vector<PixelRect>& regions);
  // Paints a region of the frame in one colour, whatever was there.
  virtual void clearRegion(const PixelRect& region, Color color);
  // Limits every call to this region as well as to its own clip (null: no region), for a
  // frame drawn in parts.
  virtual void setPartRegion(const PixelRect*) {}
  // False when drawing this call in parts (under a part region) could put other pixels in a
  // part than drawing it whole; such a call is then drawn whole, its region grown to hold it.
  // clip: the call's own clip, null when it has none.
  virtual bool drawsExactlyInParts(const Picture*, const std::vector<Vertex>&, const std::vector<int>&,
                                   const PixelRect* /*clip*/) const {
    return true;
  }

  // A picture (or a part of it, in picture pixels) onto a screen rectangle.
  void drawPicture(const Picture& picture, const Rect& screenRect, Color tint = Color::white());
  void drawPicture(const Picture& picture, const Rect& sourcePixels, const Rect& screenRect, Color tint);
  // An untextured axis-aligned rectangle.
  void fillRect(const Rect& screenRect, Color color);
};

}  // namespace eng
