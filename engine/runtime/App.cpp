#include "engine/runtime/App.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/audio/SdlMixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/FrameTime.h"
#include "engine/core/LateFiles.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/platform/DesktopDevice.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/LateFetch.h"
#include "engine/platform/Resources.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "engine/platform/Storage.h"
#include "engine/render/DrawList.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/runtime/FrameStep.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/HitTest.h"

namespace eng {

namespace {

// The largest window of the same shape that leaves a tenth of the desktop for its frame and the
// desktop's own bars; never larger than asked.
void fitToDesktop(int& w, int& h) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  const double scale = std::min({1.0, 0.9 * usable.h / h, 0.9 * usable.w / w});
  w = std::max(1, static_cast<int>(std::lround(w * scale)));
  h = std::max(1, static_cast<int>(std::lround(h * scale)));
  spdlog::info("window {} x {} on a desktop of {} x {}", w, h, usable.w, usable.h);
}

#if defined(__EMSCRIPTEN__)
// clang-format off
// The page's side (engine/platform/web/pre.js).
EM_JS(void, pageMetrics, (int* w, int* h, double* ratio), {
  const m = Module.pageMetrics();
  HEAP32[w >> 2] = m[0];
  HEAP32[h >> 2] = m[1];
  HEAPF64[ratio >> 3] = m[2];
});
EM_JS(void, pageCanvasSize, (int w, int h), {
  Module.canvas.style.width = w + 'px';
  Module.canvas.style.height = h + 'px';
});
EM_JS(void, pageTextStart, (float x, float y, float w, float h), { Module.petaluneText.start(x, y, w, h); });
EM_JS(void, pageTextPlace, (float x, float y, float w, float h), { Module.petaluneText.place(x, y, w, h); });
EM_JS(void, pageTextStop, (), { Module.petaluneText.stop(); });
// clang-format on
#endif

}  // namespace

namespace {
App* g_app = nullptr;

spdlog::level::level_enum parseLevel(const std::string& s) {
  auto l = spdlog::level::from_str(s);
  return l == spdlog::level::off && s != "off" ? spdlog::level::info : l;
}
}  // namespace

App* App::current() { return g_app; }

App::App(AppOptions options)
    : options_(std::move(options)), list_(std::make_unique<DrawList>()), shown_(std::make_unique<DrawListSummary>()) {
  g_app = this;
}

App::~App() {
  shutdown();
  // Scenes first: their components still reach the services as they go.
  scenes_.reset();
  routines_.reset();
  tweens_.reset();
  input_.reset();
  renderer_.reset();
  audio_.reset();
  http_.reset();
  services() = Services{};
  settings_.reset();
  if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  setClock(nullptr);
  if (g_app == this) g_app = nullptr;
}

bool App::init(std::string* error) {
#if defined(__GLIBC__)
  // Decoded pictures, textures and frames are big blocks that come and go. glibc raises its
  // mmap threshold after each one freed and then keeps later ones in the heap, where freed
  // memory stays with the process; a fixed threshold hands it back.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  if (options_.dataDir.empty()) options_.dataDir = Files::defaultUserDataDir();
  Files::createDirectories(options_.dataDir);
  initLogging(options_.dataDir, parseLevel(options_.logLevel));

  DataFolderLock::Result locked = DataFolderLock::Result::Unavailable;
  std::string holder;
  folderLock_ = DataFolderLock::acquire(options_.dataDir, &locked, &holder);
  if (locked == DataFolderLock::Result::HeldElsewhere) {
    const std::string why = "another copy of the game is already playing with the data folder " + options_.dataDir +
                            (holder.empty() ? "" : " (process " + holder + ")") + "; this one leaves";
    spdlog::error("{}", why);
    if (error) *error = why;
    if (!options_.headless) {
      const std::string text = options_.title + " is already running with this data folder: switch to its window.";
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, options_.title.c_str(), text.c_str(), nullptr);
    }
    return false;
  }
  if (locked == DataFolderLock::Result::Unavailable)
    spdlog::warn("data folder {} cannot be locked for this run", options_.dataDir);

  if (options_.fixedDt > 0) {
    manual_ = std::make_shared<ManualClock>(SystemClock().utcMillis(), SystemClock().tickCount());
    clock_ = manual_;
  } else {
    auto oc = std::make_shared<OffsetClock>();
    offset_ = oc.get();
    clock_ = oc;
  }
  setClock(clock_);

  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) spdlog::error("SDL could not start: {}", SDL_GetError());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (TTF_Init() != 0) spdlog::error("SDL_ttf could not start: {}", TTF_GetError());

  auto store = std::make_unique<SqliteSettingsStore>(options_.dataDir + "/" + SqliteSettingsStore::kFileName);
  store_ = store.get();
  settings_ = std::move(store);
  files_ = std::make_unique<Files>(options_.dataDir, options_.packagedDir);
  http_ = std::make_unique<Http>();
  resources_ = std::make_unique<Resources>(options_.assetsDir);
  // A page ships only its first screens' files; the list names what comes later.
  LateFiles::readList(options_.assetsDir + "/late-files.txt", options_.assetsDir);
  installLateFetcher(options_.assetsDir);
  Fonts::setDefaultFile(options_.assetsDir + "/fonts/wqy-microhei.ttc");
  if (!options_.headless) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (error) *error = std::string("no display: ") + SDL_GetError();
      spdlog::error("no display: {}", SDL_GetError());
      return false;
    }
    sdlVideo_ = true;
#if defined(__EMSCRIPTEN__)
    // The page is the screen: its size in CSS pixels, drawn at the device's pixel ratio.
    if (options_.fitDesktop) {
      pageMetrics(&pageW_, &pageH_, &pageRatio_);
      options_.width = pageW_;
      options_.height = pageH_;
    }
#else
    if (options_.fitDesktop) fitToDesktop(options_.width, options_.height);
#endif
  }
  DesktopDevice::Options dopt;
  dopt.language = options_.language;
  dopt.headless = options_.headless;
  dopt.screenWidth = options_.width;
  dopt.screenHeight = options_.height;
  device_ = std::make_unique<DesktopDevice>(dopt);
  input_ = std::make_unique<Input>();
  tweens_ = std::make_unique<TweenManager>();
  routines_ = std::make_unique<RoutineScheduler>();
  scenes_ = std::make_unique<SceneManager>();

  if (options_.headless) {
    audio_ = std::make_unique<SilentAudio>();
    auto sw = std::make_unique<SoftwareRenderer>(options_.width, options_.height);
    if (!sw->valid()) {
      if (error) *error = "the offscreen renderer could not be made";
      return false;
    }
    renderer_ = std::move(sw);
  } else {
#if defined(__EMSCRIPTEN__)
    // A canvas keeps its pixels until the browser shows them: no second frame-sized target,
    // no copy, no wait on the graphics process for each frame.
    auto win = std::make_unique<SdlWindowRenderer>(options_.title, options_.width, options_.height, true, true);
#else
    auto win = std::make_unique<SdlWindowRenderer>(options_.title, options_.width, options_.height);
#endif
    if (!win->valid()) {
      if (error) *error = "the window could not be made";
      return false;
    }
    window_ = win->window();
    renderer_ = std::move(win);
    audio_ = std::make_unique<SdlMixerAudio>();
  }
  screenW_ = options_.width;
  screenH_ = options_.height;

  Services& s = services();
  s.settings = settings_.get();
  s.files = files_.get();
  s.http = http_.get();
  s.resources = resources_.get();
  s.device = device_.get();
  s.audio = audio_.get();
  s.renderer = renderer_.get();
  s.input = input_.get();
  s.tweens = tweens_.get();
  s.routines = routines_.get();
  s.scenes = scenes_.get();

  // A press is routed to the topmost thing under the finger: UI above the world.
  input_->setHitTester([](Vec2 screen) { return inputHitTest(screen); });
  // The system's text input (and its input method) is open only while a field has the focus.
  if (sdlVideo_) {
    SDL_StopTextInput();
    input_->setTextInputObserver([this](bool active) {
      if (active) SDL_StartTextInput();
      else SDL_StopTextInput();
#if defined(__EMSCRIPTEN__)
      // SDL's page keyboard composes nothing: the browser's own input takes the text.
      textArea_ = {};
      if (active) {
        textArea_ = pageTextArea();
        pageTextStart(textArea_.x, textArea_.y, textArea_.w, textArea_.h);
      } else {
        pageTextStop();
      }
#endif
    });
  }
  input_->setScreenToWorld([](Vec2 screen) {
    Camera* cam = Camera::main();
    return cam ? cam->screenToWorld(screen).xy() : screen;
  });
  input_->setScreenToCanvas([](Vec2 screen) {
    auto all = Canvas::canvases();
    return all.empty() ? screen : all.back()->screenToCanvas(screen);
  });

  frameTime() = FrameTime{};
  frameTime().targetFps = options_.targetFps;
  lastFrameStart_ = clock_->monotonicSeconds();
  return true;
}

double App::frameSeconds() const {
  return options_.fixedDt > 0 ? options_.fixedDt : 1.0 / std::max(1.f, frameTime().targetFps);
}

void App::advanceDeviceClock(int64_t ms) {
  if (manual_) {
    // Away from the game: the wall clock and the device's tick counter move, the game does not.
    manual_->setUtcMillis(manual_->utcMillis() + ms);
    manual_->setTickCount(manual_->tickCount() + static_cast<uint32_t>(ms));
  } else if (offset_) {
    offset_->advanceMillis(ms);
  }
}

void App::pollEvents() {
  if (!sdlVideo_) return;
  // Events come in window points; the frame is in pixels (more of them on a high-density screen).
  auto at = [this](int x, int y) {
    int ww = 0, wh = 0;
    if (window_) SDL_GetWindowSize(window_, &ww, &wh);
    auto out = renderer_->outputSize();
    if (ww <= 0 || wh <= 0 || out.w <= 0 || out.h <= 0) return Vec2{float(x), float(y)};
    return Vec2{x * float(out.w) / ww, y * float(out.h) / wh};
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          device_->notifyFocusChanged(false);
          // Whatever the player did so far is on disk before the app may be killed.
          settings_->save();
          persistDataFolder();
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) device_->notifyFocusChanged(true);
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
          redrawWindow_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) input_->pointerDown(at(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) input_->pointerMove(at(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) input_->pointerUp(at(e.button.x, e.button.y));
        break;
      case SDL_TEXTINPUT:
        // Composed text: the input method has already turned pinyin into characters.
        input_->pushText(e.text.text);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) input_->pushTextKey(TextKey::Backspace);
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) input_->pushTextKey(TextKey::Enter);
        break;
      default:
        break;
    }
  }
}

Rect App::pageTextArea() const {
  TextReceiver* r = input_ ? input_->textFocus() : nullptr;
  const Rect px = r ? r->screenArea() : Rect{};
  int ww = 0, wh = 0;
  if (window_) SDL_GetWindowSize(window_, &ww, &wh);
  const auto out = renderer_->outputSize();
  if (ww <= 0 || out.w <= 0 || out.h <= 0) return px;
  // Frame pixels to the window's points (the page's CSS pixels).
  const float sx = float(ww) / out.w, sy = float(wh) / out.h;
  return {std::round(px.x * sx), std::round(px.y * sy), std::round(px.w * sx), std::round(px.h * sy)};
}

void App::followPage() {
#if defined(__EMSCRIPTEN__)
  if (!window_) return;
  int w = 0, h = 0;
  double ratio = 0;
  pageMetrics(&w, &h, &ratio);
  if (w != pageW_ || h != pageH_ || ratio != pageRatio_) {
    spdlog::info("page {} x {} at pixel ratio {}", w, h, ratio);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // SDL sizes the canvas's pixels at the ratio it reads now and tells the renderer of a new
    // size itself; the canvas's size on the page is ours (SDL keeps the one it found).
    SDL_SetWindowSize(window_, w, h);
    pageCanvasSize(w, h);
    if (ww == w && wh == h) {
      // Same size, other ratio: the drawing buffer changed all the same.
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      e.window.windowID = SDL_GetWindowID(window_);
      e.window.data1 = w;
      e.window.data2 = h;
      SDL_PushEvent(&e);
    }
    pageW_ = w;
    pageH_ = h;
    pageRatio_ = ratio;
    redrawWindow_ = true;
  }
  // The field may move (a panel slides in, the page turned): the input follows it.
  if (input_->textFocus()) {
    const Rect area = pageTextArea();
    if (!(area == textArea_)) {
      textArea_ = area;
      pageTextPlace(area.x, area.y, area.w, area.h);
    }
  }
#endif
}

void App::refreshCanvases() {
  auto size = renderer_->outputSize();
  if (size.w != screenW_ || size.h != screenH_) {
    screenW_ = size.w;
    screenH_ = size.h;
    device_->setScreenSize(screenW_, screenH_);
  }
  for (Canvas* c : Canvas::canvases()) c->setScreenSize(screenW_, screenH_);
}

void App::frame() {
  const auto realStart = std::chrono::steady_clock::now();
  if (beforeFrame) beforeFrame();
  followPage();
  pollEvents();
  refreshCanvases();

  double now = clock_->monotonicSeconds();
  double dt;
  if (manual_) {
    manual_->advance(options_.fixedDt);
    dt = options_.fixedDt;
  } else {
    dt = std::clamp(now - lastFrameStart_, 0.0, 1.0 / 3.0);
  }
  lastFrameStart_ = clock_->monotonicSeconds();
  stepFrame(dt);
  frameStale_ = true;
  if (!options_.headless) {
    drawWindowFrame();
  } else if (options_.headlessDrawEvery > 0 &&
             frameTime().frameCount % options_.headlessDrawEvery == 0) {
    draw();
  } else {
    ++framesSkipped_;  // drawn when a screenshot asks for it
  }
  commitAndPersist();

  if (device_->quitRequested()) quit_ = true;
#if !defined(__EMSCRIPTEN__)
  // A page never sleeps: the browser calls each frame when the screen wants one.
  if (manual_ && http_ && http_->inFlight() > 0) {
    // A fixed step never runs ahead of the network: while a request is in flight each frame lasts
    // at least its step in real time, so replies and time-outs keep their place in game time.
    const auto step = std::chrono::duration<double>(options_.fixedDt);
    const auto spent = std::chrono::steady_clock::now() - realStart;
    if (spent < step) std::this_thread::sleep_for(step - spent);
  }
  if (!manual_ && !options_.headless) {
    double spent = clock_->monotonicSeconds() - lastFrameStart_;
    double budget = 1.0 / std::max(1.f, frameTime().targetFps);
    if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
  }
#endif
}

void App::commitAndPersist() {
  const bool pending = store_ && store_->pendingWrites() > 0;
  settings_->commitFrame();
  // A committed frame is copied on to lasting storage where the data folder is not (the web).
  if (pending && store_->pendingWrites() == 0) persistDataFolder();
}

void App::setPageVisible(bool visible) {
  if (!device_ || !settings_) return;
  device_->notifyFocusChanged(visible);
  if (!visible) {
    // A hidden page may be killed without another word: what the player did is saved now.
    settings_->save();
    persistDataFolder();
  }
}

namespace {
constexpr Color kBackdrop{0.96f, 0.92f, 0.86f, 1};
// A window shows a fresh frame at least this often even when nothing seems to move, so no
// change the signature could miss keeps a stale picture for long.
constexpr double kWindowRefreshSeconds = 1.0;
}  // namespace

void App::walkFrame() {
  list_->setTarget(renderer_.get());
  list_->reset(renderer_->outputSize());
  list_->beginFrame(kBackdrop);
  Canvas::drawAll(*list_);
}

void App::paint(bool whole) {
  const OutputSize out = renderer_->outputSize();
  const PixelRect all{0, 0, out.w, out.h};
  renderer_->comingPictures(list_->pictures());
  if (!renderer_->keepsFrame()) {
    renderer_->beginFrame(kBackdrop);
    list_->play(*renderer_);
    lastPainted_ = all.area();
  } else {
    std::vector<PixelRect> regions{all};
    if (!whole && !options_.redrawWhole) regions = list_->changedSince(*shown_);
    renderer_->beginPartialFrame(kBackdrop, regions);
    list_->playRegions(*renderer_, regions);
    lastPainted_ = 0;
    for (const PixelRect& r : regions) lastPainted_ += r.area();
  }
  renderer_->endFrame();
  list_->summarise(*shown_);
  frameStale_ = false;
  ++framesDrawn_;
}

void App::draw() {
  walkFrame();
  paint(false);
}

void App::drawWindowFrame() {
  // Walking the tree costs microseconds; drawing and presenting it costs milliseconds. Only
  // the regions where the walk differs from the frame on screen are drawn and shown.
  walkFrame();
  const double now = clock_->monotonicSeconds();
  const bool whole = redrawWindow_ || now - lastWindowDraw_ >= kWindowRefreshSeconds;
  if (!whole && !options_.redrawWhole && list_->changedSince(*shown_).empty()) {
    ++framesSkipped_;
    frameStale_ = false;  // what is on screen is this frame
    return;
  }
  paint(whole);
  lastWindowDraw_ = now;
  redrawWindow_ = false;
}

int App::run() {
#if defined(__EMSCRIPTEN__)
  // The browser runs the frames; this call does not return (the page lives on).
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* app = static_cast<App*>(self);
        app->frame();
        if (app->quit_) {
          app->shutdown();
          emscripten_cancel_main_loop();
        }
      },
      this, 0, 1);
  return 0;
#else
  while (!quit_) frame();
  shutdown();
  return 0;
#endif
}

void App::requestQuit() { quit_ = true; }
bool App::quitRequested() const { return quit_ || (device_ && device_->quitRequested()); }

void App::shutdown() {
  if (shutDown_ || !settings_) return;
  shutDown_ = true;
  // The game saves on focus loss; quitting is the last focus loss.
  if (device_) device_->notifyFocusChanged(false);
  settings_->save();
  persistDataFolder();
}

bool App::saveScreenshot(const std::string& path, std::string* error) {
#if defined(__EMSCRIPTEN__)
  // The canvas may have been shown and cleared since the last frame drew it.
  frameStale_ = true;
#endif
  if (frameStale_) draw();
  if (renderer_->savePng(path)) return true;
  if (error) *error = "the frame could not be written to " + path;
  return false;
}

SettingsStore& App::settings() { return *settings_; }
Files& App::files() { return *files_; }
Http& App::http() { return *http_; }
Resources& App::resources() { return *resources_; }
DesktopDevice& App::device() { return *device_; }
AudioDevice& App::audio() { return *audio_; }
Renderer& App::renderer() { return *renderer_; }
Input& App::input() { return *input_; }
TweenManager& App::tweens() { return *tweens_; }
RoutineScheduler& App::routines() { return *routines_; }
SceneManager& App::scenes() { return *scenes_; }

}  // namespace eng

#if defined(__EMSCRIPTEN__)
// The page tells of being hidden or shown (visibilitychange, pagehide, pageshow).
extern "C" EMSCRIPTEN_KEEPALIVE void eng_page_visible(int visible) {
  if (eng::App* app = eng::App::current()) app->setPageVisible(visible != 0);
}

// Text committed in the page's text input (an input method's whole characters).
extern "C" EMSCRIPTEN_KEEPALIVE void eng_text_input(const char* utf8) {
  if (eng::Input* in = eng::services().input) in->pushText(utf8);
}

// An editing key in the page's text input: 0 Backspace, 1 Enter.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_text_key(int key) {
  if (eng::Input* in = eng::services().input) in->pushTextKey(key == 1 ? eng::TextKey::Enter : eng::TextKey::Backspace);
}
#endif
