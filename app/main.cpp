// Petalune: the desktop host. Parses the command line, starts the engine and the game, and
// runs either the window's frame loop or a QA script headless.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "common/LocalSettings.h"
#include "content/ContentSettings.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/runtime/App.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/NodeDump.h"
#include "QaDriver.h"
#include "shell/GameBoot.h"
#include "shell/StartupTiming.h"

namespace {

// The QA driver plays the game through the App's real input path.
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
  // Straight from the game's document, without writing it out and reading it back.
  nlohmann::json dump() const override { return nlohmann::json(GameBoot::Dump()); }
  std::string stateName() const override { return GameBoot::StateName(); }
  std::vector<std::string> shownPanels() const override { return GameBoot::ShownPanels(); }
  nlohmann::json dumpNodes() const override {
    eng::Node* root = GameBoot::CanvasRoot();
    eng::Canvas* c = canvas();
    if (!root || !c) return nlohmann::json::object();
    return nlohmann::json::parse(eng::dumpNodes(*root, *c).dump());
  }
  void quit() override {
    app_.shutdown();
    app_.requestQuit();
  }

 private:
  eng::App& app_;
};

bool parseSize(const std::string& text, int& w, int& h) {
  return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

}  // namespace

int main(int argc, char** argv) {
  StartupTiming::MarkProcessStart();
  CLI::App cli{"Petalune — a cosy merge game"};
  bool headless = false;
  std::string dataDir, resUrl, language, script, size, assetsDir = PETALUNE_ASSETS_DIR,
                                                       packagesDir = PETALUNE_PACKAGES_DIR, logLevel = "info";
  double fixedDt = 0;
  int drawEvery = 0;
  bool redrawWhole = false;
  cli.add_flag("--headless", headless, "offscreen renderer and silent audio, no window");
  cli.add_option("--data-dir", dataDir, "writable data directory (default: the user data directory)");
  cli.add_option("--res-url", resUrl, "resource CDN base address; empty: no network");
  cli.add_option("--language", language, "device language identifier (e.g. ChineseSimplified, English)");
  cli.add_option("--fixed-dt", fixedDt, "every frame advances exactly this many seconds")->check(CLI::NonNegativeNumber);
  cli.add_option("--draw-every", drawEvery, "headless: draw every n-th frame too (default: only for screenshots)")
      ->check(CLI::NonNegativeNumber);
  cli.add_flag("--redraw-whole", redrawWhole, "every drawn frame repaints the whole screen (default: only what changed)");
  cli.add_option("--script", script, "run a QA script, then exit");
  cli.add_option("--size", size, "frame size in pixels, WxH (default 1080x1920 headless; a window fits the desktop)");
  cli.add_option("--assets-dir", assetsDir, "built-in resources folder");
  cli.add_option("--packages-dir", packagesDir, "packaged read-only data (built-in packages)");
  cli.add_option("--log-level", logLevel, "trace, debug, info, warn, error");
  std::vector<std::string> sets;
  cli.add_option("--set", sets, "a setting of settings.json, key=value (repeatable; wins over the file)");
  CLI11_PARSE(cli, argc, argv);

  for (const auto& s : sets) {
    if (!LocalSettings::setOverride(s)) {
      std::cerr << "--set takes key=value, not " << s << "\n";
      return 2;
    }
  }

  eng::AppOptions opt;
  opt.title = "Petalune";
  opt.headless = headless;
  opt.fixedDt = fixedDt;
  opt.headlessDrawEvery = drawEvery;
  opt.redrawWhole = redrawWhole;
  // A window is a phone: 9:16, as tall as the desktop allows.
  opt.width = 1080;
  opt.height = 1920;
  opt.fitDesktop = !headless && size.empty();
  if (!size.empty() && !parseSize(size, opt.width, opt.height)) {
    std::cerr << "--size must be WxH, e.g. 1080x1920\n";
    return 2;
  }
  opt.dataDir = dataDir;
  opt.packagedDir = packagesDir;
  opt.assetsDir = assetsDir;
  opt.language = language;
  opt.logLevel = logLevel;

  eng::App app(opt);
  std::string error;
  if (!app.init(&error)) {
    std::cerr << "petalune: " << error << "\n";
    return 1;
  }
  ContentSettings::applyResUrl(resUrl);

  GameBoot::RegisterTypes();
  GameBoot::RegisterScenes(app.scenes());
  GameBoot::CreateBootObjects(app.scenes());

  if (!script.empty()) {
    AppQaHost host(app);
    QaDriver driver(host);
    int rc = driver.runFile(script);
    app.shutdown();
    return rc;
  }
  return app.run();
}
