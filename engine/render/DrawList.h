#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

// The calls of one frame, kept so they can be played onto a real renderer, and what is left
// of them once played: for each call a 64-bit value of everything that decides its pixels
// (picture and version, vertices, indices, clip) and the pixels it can touch. Comparing two
// frames' calls tells which regions of the screen differ; only those need drawing again.
// What a frame leaves behind for the next one to compare with.
struct DrawListSummary {
  OutputSize size{};
  uint64_t clear = 0;
  std::vector<uint64_t> keys;
  std::vector<PixelRect> areas;
  bool valid = false;
};

class DrawList final : public Renderer {
 public:
  using Summary = DrawListSummary;

  explicit DrawList(OutputSize size = {}) : size_(size) {}
  // Starts a new frame of this size; storage is kept from frame to frame.
  void reset(OutputSize size);
  // The renderer the calls will be played on: it tells which calls must be drawn whole.
  void setTarget(const Renderer* target) { target_ = target; }

  OutputSize outputSize() const override { return size_; }
  void beginFrame(Color clear) override;
  void drawTriangles(const Picture* picture, const std::vector<Vertex>& vertices,
                     const std::vector<int>& indices) override;
  void setClip(const Rect& screenRect) override;
  void clearClip() override;
  void endFrame() override {}
  bool savePng(const std::string& path) override;

  size_t size() const { return count_; }
  Color clearColour() const { return clear_; }
  // Every picture the frame draws, once each, in first-drawn order.
  const std::vector<PictureUse>& pictures() const { return pictures_; }
  void summarise(Summary& out) const;

  // The regions (few, disjoint or not) where this frame's pixels may differ from those of the
  // frame `before` summarises; the whole frame when there is nothing to compare with. Empty:
  // the frame is the one before.
  std::vector<PixelRect> changedSince(const Summary& before) const;

  // Draws the whole frame.
  void play(Renderer& r) const;
  // Draws only these regions over a frame that holds the last one (see Renderer::keepsFrame).
  void playRegions(Renderer& r, const std::vector<PixelRect>& regions) const;

  // Merges rectangles whose union costs little more than they do apart, down to at most
  // maxCount; exposed for tests.
  static std::vector<PixelRect> mergeRegions(std::vector<PixelRect> rects, size_t maxCount);

 private:
  struct Call {
    const Picture* picture = nullptr;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    bool clipped = false;
    PixelRect clip;
    PixelRect area;     // the pixels it can touch (clip and frame applied)
    uint64_t key = 0;
    PixelRect cover;  // the pixels it surely paints opaquely
    bool exact = true;  // drawn in parts, each part gets the pixels of the whole
  };
  void playRegion(Renderer& r, const PixelRect& region) const;

  // Grows regions until every call that must be drawn whole lies wholly in one or misses all.
  void growForWholeCalls(std::vector<PixelRect>& regions) const;

  const Renderer* target_ = nullptr;
  OutputSize size_;
  Color clear_{};
  uint64_t clearKey_ = 0;
  std::vector<Call> calls_;  // the first count_ are this frame's; the rest keep their storage
  size_t count_ = 0;
  bool clipOn_ = false, clipEmpty_ = false;
  PixelRect clip_;
  std::vector<PictureUse> pictures_;
};

}  // namespace eng
