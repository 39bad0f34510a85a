#include "web/PageQa.h"

#include <emscripten.h>

#include <memory>

#include "AppQaHost.h"

namespace {

std::unique_ptr<AppQaHost> g_host;
std::unique_ptr<QaDriver> g_driver;

// clang-format off
EM_JS(void, answerPage, (const char* answer), { Module.petaluneQaDone(UTF8ToString(answer)); });
// clang-format on

}  // namespace

void startPageQa(eng::App& app) {
  g_host = std::make_unique<AppQaHost>(app);
  g_driver = std::make_unique<QaDriver>(*g_host);
  // Before each frame: the operation under way takes its next step, or has ended and answers.
  app.beforeFrame = [] {
    if (g_driver->running() && !g_driver->resume()) answerPage(g_driver->answer().c_str());
  };
  EM_ASM({ Module.petaluneQaReady(); });
}

// Starts one operation line; 0 while another is still under way.
extern "C" EMSCRIPTEN_KEEPALIVE int petalune_qa_start(const char* line) {
  if (!g_driver || g_driver->running()) return 0;
  g_driver->start(line);
  return 1;
}

// Canvas units (origin top-left) to the frame's pixels, written to out[0], out[1].
extern "C" EMSCRIPTEN_KEEPALIVE void petalune_canvas_to_pixels(float x, float y, float* out) {
  eng::Vec2 p = g_host ? g_host->canvasToScreen({x, y}) : eng::Vec2{x, y};
  out[0] = p.x;
  out[1] = p.y;
}
