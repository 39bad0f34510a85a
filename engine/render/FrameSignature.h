#pragma once
#include <cstdint>

#include "engine/render/Renderer.h"

namespace eng {

// Draws nothing; folds every call of a frame (output size, clear colour, clips, pictures with
// their versions, vertices, indices) into one 64-bit value. Two frames with the same value put
// the same pixels on screen, so the window can skip drawing a frame equal to the one it shows.
class FrameSignature final : public Renderer {
 public:
  explicit FrameSignature(OutputSize size) : size_(size) {}
  OutputSize outputSize() const override { return size_; }
  void beginFrame(Color clear) override;
  void drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override;
  void setClip(const Rect& screenRect) override;
  void clearClip() override;
  void endFrame() override {}
  bool savePng(const std::string& path) override;

  uint64_t value() const { return hash_; }
  size_t drawCalls() const { return draws_; }
  // Every picture the frame draws, once each, in first-drawn order.
  const std::vector<PictureUse>& pictures() const { return pictures_; }

 private:
  void mix(const void* data, size_t bytes);
  void mix(uint64_t v) { mix(&v, sizeof v); }

  OutputSize size_;
  uint64_t hash_ = 0xcbf29ce484222325ull;
  size_t draws_ = 0;
  std::vector<PictureUse> pictures_;
};

}  // namespace eng
