#pragma once
#include <string>

#include "engine/scene/Node.h"

namespace eng {
class Text;
}

// Diagnostic frame-rate overlay: rate, quality level and the game clock.
class FPS : public eng::Component {
 public:
  float updateInterval = 0.5f;
  float accum = 0;
  int frames = 0;
  float timeleft = 0.5f;
  float fpsNum = 0;
  std::string fpsTxt;
  float gettimeout = 0;
  std::string times;
  bool showFps = true;
  // Drawn in red, size 36, in a 680 x 50 box at (20, 5) from the top left.
  static constexpr int kFontSize = 36;
  // The engine's quality level shown in the text.
  static int qualityLevel;

  // One frame: dt is the frame's real seconds, timeScale the game's time scale, gameTime the
  // game seconds since start.
  void Step(float dt, float timeScale, double gameTime);
  void start() override;
  void update(float dt) override;

 private:
  eng::Node* textNode_ = nullptr;
  eng::Text* text_ = nullptr;
};

// Simpler overlay: "FPS : " + frames per second, measured over 1.5 s.
class FPSTools : public eng::Component {
 public:
  float updateTime = 1.5f;
  float passedTime = 0;
  int franeCount = 0;
  float realTimeFPS = 0;
  std::string text;
  // The widget showing `text`: the first Text under this node unless set.
  eng::Text* label = nullptr;
  // The canvas sorting order, raised to 15 half a second after start.
  int sortingOrder = 0;

  void Step(float dt);
  void start() override;
  void update(float dt) override;

 private:
  float sinceStart_ = 0;
  bool raised_ = false;
  bool canvasRaised_ = false;
};
