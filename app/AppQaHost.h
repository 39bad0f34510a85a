/*
 * Adapts the QaHost interface to the live eng::App, so that QaDriver can steer the game without
 * knowing the engine. Input calls are passed straight to the app's Input, while questions about
 * nodes and positions start from GameBoot's canvas root and end in screen pixels. The root is
 * fetched anew for each call and may be null, in which case lookups give null, nullopt or an empty
 * object. The adapter holds only a reference, so the App must outlive it.
 */
#pragma once
// The QA driver's view of the running App: every input goes through its real input path.
#include <nlohmann/json.hpp>

#include "QaDriver.h"
#include "engine/core/FrameTime.h"
#include "engine/input/Input.h"
#include "engine/runtime/App.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/NodeDump.h"
#include "shell/GameBoot.h"

class AppQaHost final : public QaHost {
 public:
  explicit AppQaHost(eng::App& app) : app_(app) {}
  void frame() override { app_.frame(); }
  double clockSeconds() const override { return eng::frameTime().unscaledTime; }
  bool quitRequested() const override { return app_.quitRequested(); }
  void pointerDown(eng::Vec2 s) override { app_.input().pointerDown(s); }
  void textInput(const std::string& utf8) override { app_.input().pushText(utf8); }
  void pointerMove(eng::Vec2 s) override { app_.input().pointerMove(s); }
  void pointerUp(eng::Vec2 s) override { app_.input().pointerUp(s); }

  eng::Canvas* canvas() const {
    eng::Node* root = GameBoot::CanvasRoot();
    return root ? root->getComponent<eng::Canvas>() : nullptr;
  }
  // Script points have their origin at the top left with y down, while the canvas has its origin
  // in the middle with y up. On a 1080x1920 canvas, (0, 0) becomes (-540, 960) and (1080, 1920)
  // becomes (540, -960). Without a canvas the point comes back unchanged.
  eng::Vec2 canvasToScreen(eng::Vec2 tl) const override {
    eng::Canvas* c = canvas();
    if (!c) return tl;
    eng::Vec2 size = c->size();
    return c->canvasToScreen({tl.x - size.x * 0.5f, size.y * 0.5f - tl.y});
  }
  eng::Node* find(const std::string& path) const {
    eng::Node* root = GameBoot::CanvasRoot();
    return root ? root->findPath(path) : nullptr;
  }
  std::optional<eng::Vec2> nodeScreenCenter(const std::string& path) const override {
    eng::Node* n = find(path);
    eng::Canvas* c = canvas();
    if (!n || !c || !n->activeInHierarchy()) return std::nullopt;
    eng::Rect r = n->localRect();
    // The rect is in the node's own space and need not start at 0, so its x and y count towards
    // the centre before the node's transform is applied.
    eng::Vec2 centre = c->nodeToCanvas(*n).apply({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    return c->canvasToScreen(centre);
  }
  bool nodeVisible(const std::string& path) const override {
    eng::Node* n = find(path);
    return n && n->activeInHierarchy();
  }
  std::optional<eng::Vec2> cellScreenCenter(int x, int y) const override {
    if (!GameBoot::cellScreenCenter) return std::nullopt;
    return GameBoot::cellScreenCenter(x, y);
  }
  void advanceDeviceClock(int64_t ms) override { app_.advanceDeviceClock(ms); }
  bool screenshot(const std::string& path, std::string* error) override { return app_.saveScreenshot(path, error); }
  // Read back from the line a `dump` answers: quicker than building the game's document and
  // copying it into a plain one, and `expect` checks exactly what a dump shows.
  nlohmann::json dump() const override { return nlohmann::json::parse(GameBoot::DumpText()); }
  std::string dumpText() const override { return GameBoot::DumpText(); }
  std::string stateName() const override { return GameBoot::StateName(); }
  std::vector<std::string> shownPanels() const override { return GameBoot::ShownPanels(); }
  nlohmann::json dumpNodes() const override {
    eng::Node* root = GameBoot::CanvasRoot();
    eng::Canvas* c = canvas();
    if (!root || !c) return nlohmann::json::object();
    // Passing through text yields a plain nlohmann::json, whatever document type the engine's dump
    // uses.
    return nlohmann::json::parse(eng::dumpNodes(*root, *c).dump());
  }
  void quit() override {
    app_.shutdown();
    app_.requestQuit();
  }

 private:
  eng::App& app_;
};
