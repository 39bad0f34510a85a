#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"

struct SDL_Window;

namespace eng {

class SettingsStore;
class SqliteSettingsStore;
class DataFolderLock;
class Files;
class Http;
class Resources;
class DesktopDevice;
class AudioDevice;
class Renderer;
class Input;
class TweenManager;
class RoutineScheduler;
class SceneManager;
class OffsetClock;
class DrawList;
struct DrawListSummary;

struct AppOptions {
  std::string title = "App";
  // Offscreen software renderer and silent audio; no window, no display needed.
  bool headless = false;
  // Every frame advances exactly this many seconds of game and device time (0: real time).
  double fixedDt = 0;
  // Window or offscreen frame size in pixels.
  int width = 540;
  int height = 960;
  // A window keeps the shape of width × height but shrinks to fit the desktop's usable area.
  bool fitDesktop = false;
  std::string dataDir;      // writable data
  std::string packagedDir;  // read-only packaged data
  std::string assetsDir;    // built-in resources folder
  std::string language;     // device language override
  std::string logLevel = "info";
  float targetFps = 60;
  // Headless: draw every n-th frame as well (0: only the frames a screenshot needs). Every
  // frame's logic runs either way.
  int headlessDrawEvery = 0;
  // Every drawn frame repaints the whole screen; by default a frame repaints only the regions
  // where it differs from the one before (the rest keeps its pixels).
  bool redrawWhole = false;
};

// The frame loop and the services it owns. One per process.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App* current();

  // Sets up every service; false (logged) when the renderer cannot be made.
  bool init(std::string* error = nullptr);
  // One frame: events, time, input, network, routines, scenes, tweens, drawing, commit.
  void frame();
  // Frames until a quit is asked; then saves. Returns the exit code.
  int run();
  void requestQuit();
  // The page was hidden (the player left it, a phone may kill it) or shown again.
  void setPageVisible(bool visible);
  bool quitRequested() const;
  // Leave as the player would: focus loss (the game saves), settings committed.
  void shutdown();

  const AppOptions& options() const { return options_; }
  // Seconds of game time one frame advances in fixed-step mode; else the target frame time.
  double frameSeconds() const;
  // Moves the device clock forward (time spent away from the game).
  void advanceDeviceClock(int64_t ms);
  // Called once per frame before anything else of the frame (scripted input, tools).
  std::function<void()> beforeFrame;

  SettingsStore& settings();
  Files& files();
  Http& http();
  Resources& resources();
  DesktopDevice& device();
  AudioDevice& audio();
  Renderer& renderer();
  Input& input();
  TweenManager& tweens();
  RoutineScheduler& routines();
  SceneManager& scenes();

  // Draws the current frame first when the last frame was not drawn.
  bool saveScreenshot(const std::string& path, std::string* error);
  // Frames put on screen (or into the offscreen frame) so far, and frames whose drawing was
  // skipped: headless ones nobody looks at, window ones equal to the frame already shown.
  uint64_t framesDrawn() const { return framesDrawn_; }
  uint64_t framesSkipped() const { return framesSkipped_; }
  // Pixels repainted by the last drawn frame (all of them for a whole frame).
  long lastPaintedPixels() const { return lastPainted_; }
  void setRedrawWhole(bool whole) { options_.redrawWhole = whole; }

 private:
  void pollEvents();
  void draw();
  // Walks the canvases into the draw list.
  void walkFrame();
  // Puts the walked frame on the renderer: the whole of it, or the regions that changed.
  void paint(bool whole);
  // The window's frame: drawn only when it differs from the frame on screen.
  void drawWindowFrame();
  void refreshCanvases();
  void commitAndPersist();
  // A page: follows its size and pixel ratio (a rotation, the address bar) and keeps the
  // browser's text input over the field that has the focus. Nothing elsewhere.
  void followPage();
  // The focused text field on the page, in the window's points.
  Rect pageTextArea() const;

  AppOptions options_;
  std::shared_ptr<Clock> clock_;
  OffsetClock* offset_ = nullptr;
  std::shared_ptr<ManualClock> manual_;
  // Declared before the store: dropped after it has written its last values.
  std::unique_ptr<DataFolderLock> folderLock_;
  std::unique_ptr<SettingsStore> settings_;
  SqliteSettingsStore* store_ = nullptr;
  std::unique_ptr<Files> files_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<DesktopDevice> device_;
  std::unique_ptr<AudioDevice> audio_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<SceneManager> scenes_;
  bool sdlVideo_ = false;
  SDL_Window* window_ = nullptr;
  bool quit_ = false;
  bool shutDown_ = false;
  double lastFrameStart_ = 0;
  int screenW_ = 0, screenH_ = 0;
  // The state stepped since the last draw is not in the frame yet.
  bool frameStale_ = true;
  // The window lost what it showed (exposed, resized): draw the next frame whatever it holds.
  bool redrawWindow_ = true;
  std::unique_ptr<DrawList> list_;
  std::unique_ptr<DrawListSummary> shown_;  // what the last drawn frame left on the renderer
  long lastPainted_ = 0;
  double lastWindowDraw_ = 0;
  uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
  // What followPage() last saw of the page (CSS pixels) and where it put the text input.
  int pageW_ = 0, pageH_ = 0;
  double pageRatio_ = 0;
  Rect textArea_;
};

}  // namespace eng
