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

  // A picture (or a part of it, in picture pixels) onto a screen rectangle.
  void drawPicture(const Picture& picture, const Rect& screenRect, Color tint = Color::white());
  void drawPicture(const Picture& picture, const Rect& sourcePixels, const Rect& screenRect, Color tint);
  // An untextured axis-aligned rectangle.
  void fillRect(const Rect& screenRect, Color color);
};

}  // namespace eng
