#pragma once
#include "engine/render/Renderer.h"

namespace eng {

// Draws nothing: for logic tests and runs that need no pictures.
class NullRenderer final : public Renderer {
 public:
  explicit NullRenderer(int width = 1080, int height = 1920) : size_{width, height} {}
  OutputSize outputSize() const override { return size_; }
  void setOutputSize(int w, int h) { size_ = {w, h}; }
  void beginFrame(Color) override {}
  void drawTriangles(const Picture*, const std::vector<Vertex>&, const std::vector<int>&) override {}
  void setClip(const Rect&) override {}
  void clearClip() override {}
  void endFrame() override {}
  bool savePng(const std::string& path) override;

 private:
  OutputSize size_;
};

}  // namespace eng
