#pragma once
#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

class Camera;
class Picture;
class Renderer;

// A picture on a world node: centred on the node, `size` world units (zero: the picture's
// pixels / pixelsPerUnit). Higher sortingOrder draws later; equal orders keep tree order.
// The order also holds for the node's subtree (Images and Texts under it).
class SpriteRenderer : public Component {
 public:
  std::shared_ptr<Picture> picture;
  Color color = Color::white();
  Vec2 size{0, 0};
  float pixelsPerUnit = 100;
  int sortingOrder = 0;
  bool flipX = false, flipY = false;

  // The rectangle drawn, in the node's local frame.
  Rect localBounds() const;
  void draw(Renderer& r, const Affine& toScreen, float alpha = 1) const;
};

// Draws (and hit-tests) a node's whole subtree at one sorting order, whatever orders the
// SpriteRenderers inside it have; those then only order the sprites within the group.
// (An item lifted onto the "selected" order takes its animation's slot sprites along.)
class SortingGroup : public Component {
 public:
  int sortingOrder = 0;
};

// Box of a world node for hit tests: `size` world units centred at `offset` from the node.
class BoxCollider2D : public Component {
 public:
  Vec2 size{1, 1};
  Vec2 offset{0, 0};
  bool containsWorldPoint(Vec2 world) const;
};

// Placed on a canvas node: when the canvas walk reaches it, it draws the world under
// `worldRoot` through the camera, so world content sits between the UI drawn before it
// and the UI drawn after it.
class WorldView : public Component {
 public:
  WorldView();
  ~WorldView() override;

  void setWorldRoot(Node* root) { root_ = root; }
  Node* worldRoot() const { return root_; }
  // Null: the main camera.
  void setCamera(Camera* c) { camera_ = c; }
  Camera* camera() const;

  void drawWorld(Renderer& r);
  // Topmost active, enabled BoxCollider2D under a screen point whose node has the tag
  // (empty: any tag), in reverse draw order.
  Node* hitTestWorld(Vec2 screenPoint, std::string_view tag = {}) const;

 private:
  Node* root_ = nullptr;
  Camera* camera_ = nullptr;
  int listener_ = 0;
};

// The same without a WorldView: the topmost collider under root.
Node* hitTestWorld(Node& root, const Camera& camera, Vec2 screenPoint, std::string_view tag = {});

}  // namespace eng
