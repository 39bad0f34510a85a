// One full-board frame in the offscreen software renderer at 1080 × 1920: a full-screen
// background picture, 56 item icons on a 7 × 8 grid drawn at cell size (not their file
// size), and a HUD row of pictures and texts. Uses only the plain canvas, image and text
// types so that the same program builds against older states of the engine for comparison.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

Node* placed(Node& parent, float x, float y, float w, float h) {
  Node* n = parent.createChild("n");
  auto& rt = n->rect();
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.pivot = {0, 1};
  rt.sizeDelta = {w, h};
  rt.anchoredPosition = {x, -y};
  return n;
}

struct BoardFrame {
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();
  std::vector<std::shared_ptr<Picture>> pictures;

  std::shared_ptr<Picture> load(const std::string& rel) {
    auto p = Picture::fromFile(std::string(PETALUNE_SOURCE_DIR) + "/assets/" + rel);
    if (p) pictures.push_back(p);
    return p;
  }

  bool build() {
    canvas->setScreenSize(1080, 1920);
    auto bg = load("UI/Splash/bg.png");
    if (!bg) return false;
    // The background fills the screen; its file is taller than the screen.
    placed(root, 0, 0, 1080, 1920)->addComponent<Image>(bg);
    std::vector<std::string> icons;
    for (const auto& e : fs::directory_iterator(std::string(PETALUNE_SOURCE_DIR) + "/assets/Icons"))
      if (e.path().extension() == ".png") icons.push_back("Icons/" + e.path().filename().string());
    std::sort(icons.begin(), icons.end());
    if (icons.size() < 56) return false;
    const float cell = 142, left = (1080 - 7 * cell) / 2, top = 520;
    for (int i = 0; i < 56; ++i) {
      auto pic = load(icons[size_t(i)]);
      if (!pic) return false;
      const int cx = i % 7, cy = i / 7;
      placed(root, left + cx * cell + 6, top + cy * cell + 6, cell - 12, cell - 12)->addComponent<Image>(pic);
    }
    // HUD: energy, coins, diamonds, stars, each with its count; a level bar.
    const char* hud[] = {"UI/Common/icon_energy.png", "UI/Common/icon_coin.png", "UI/Common/icon_diamond.png",
                         "UI/Common/icon_star.png"};
    for (int i = 0; i < 4; ++i) {
      auto pic = load(hud[i]);
      if (!pic) return false;
      placed(root, 40 + i * 260, 80, 80, 80)->addComponent<Image>(pic);
      auto* t = placed(root, 130 + i * 260, 90, 150, 60)->addComponent<Text>(std::to_string(1234 * (i + 1)));
      t->fontSize = 44;
    }
    auto barBg = load("UI/Common/bar_bg.png"), barFill = load("UI/Common/bar_fill.png");
    if (!barBg || !barFill) return false;
    placed(root, 120, 200, 840, 48)->addComponent<Image>(barBg);
    placed(root, 124, 204, 500, 40)->addComponent<Image>(barFill);
    placed(root, 40, 190, 70, 70)->addComponent<Text>("12")->fontSize = 40;
    return true;
  }
};

void BM_FullBoardFrameSoftware(benchmark::State& state) {
  TTF_Init();
  IMG_Init(IMG_INIT_PNG);
  Fonts::setDefaultFile(std::string(PETALUNE_SOURCE_DIR) + "/assets/fonts/wqy-microhei.ttc");
  {
    SoftwareRenderer r(1080, 1920);
    BoardFrame board;
    if (!r.valid() || !board.build()) {
      state.SkipWithError("the board frame could not be built");
      return;
    }
    auto frame = [&] {
      r.beginFrame({0.96f, 0.92f, 0.86f, 1});
      board.canvas->draw(r);
      r.endFrame();
    };
    frame();  // textures and text pictures are made on the first frame
    for (auto _ : state) frame();
    // The frame as a PNG, to compare the pictures of two builds.
    if (std::getenv("PETALUNE_BENCH_FRAME_PNG"))
      r.savePng(std::getenv("PETALUNE_BENCH_FRAME_PNG"));
  }
  Fonts::shutdown();
  TTF_Quit();
}
BENCHMARK(BM_FullBoardFrameSoftware)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
