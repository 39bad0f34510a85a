// Petalune: the desktop host. Parses the command line, starts the engine and the game, and
// runs either the window's frame loop or a QA script headless.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <iostream>
#include <memory>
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
#include "AppQaHost.h"
#include "QaDriver.h"
#if defined(__EMSCRIPTEN__)
#include "web/PageQa.h"
#endif
#include "shell/GameBoot.h"
#include "shell/StartupTiming.h"

namespace {

// Both numbers must be read and be positive, so "1080" and "0x1920" are refused. The outputs may
// already be changed when this returns false, so a caller should not go on with them.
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
  // On --help or a parse error this macro returns from main with CLI11's exit code, before
  // anything of the engine exists.
  CLI11_PARSE(cli, argc, argv);

  // Overrides are registered before the engine and the game are set up, so settings read from then
  // on can take them into account.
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
  // Only a window without an explicit --size is fitted to the desktop; headless runs keep exactly
  // 1080x1920 unless told otherwise.
  opt.fitDesktop = !headless && size.empty();
  // The size is parsed straight into the options, replacing the defaults above. Bad arguments end
  // with code 2, while a failed start or a failed script gives 1.
  if (!size.empty() && !parseSize(size, opt.width, opt.height)) {
    std::cerr << "--size must be WxH, e.g. 1080x1920\n";
    return 2;
  }
  opt.dataDir = dataDir;
  opt.packagedDir = packagesDir;
  opt.assetsDir = assetsDir;
  opt.language = language;
  opt.logLevel = logLevel;

  // On the heap: in a browser the frame loop outlives main().
  auto appHolder = std::make_unique<eng::App>(opt);
  eng::App& app = *appHolder;
  std::string error;
  if (!app.init(&error)) {
    std::cerr << "petalune: " << error << "\n";
    return 1;
  }
  ContentSettings::applyResUrl(resUrl);

  // The scenes and boot objects must exist before the branch below, since a script and the normal
  // frame loop both work on them.
  GameBoot::RegisterTypes();
  GameBoot::RegisterScenes(app.scenes());
  GameBoot::CreateBootObjects(app.scenes());

  if (!script.empty()) {
    // The driver refers to the host and the host to the app, so they are created in this order and
    // destroyed in reverse.
    AppQaHost host(app);
    QaDriver driver(host);
    int rc = driver.runFile(script);
    // Covers scripts that end or fail without a quit. After a quit, AppQaHost has already called
    // shutdown, so this is then a second call and shutdown has to allow for it.
    app.shutdown();
    return rc;
  }
#if defined(__EMSCRIPTEN__)
  startPageQa(app);
#endif
  // Reached only without --script. In a browser build the page's hook is installed on the app just
  // before, so it is in place when the first frame runs.
  return app.run();
}
