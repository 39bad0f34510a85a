/*
 * Measures the frame rate in two ways and shows it as text. FPS averages the rates of single
 * frames and adds the quality level and game clock; FPSTools divides a frame count by the time
 * passed. In both, update feeds Step from eng::frameTime and then copies the finished string to a
 * Text, setting it only when the string differs.
 */
#include "shell/FPS.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/Fun.h"
#include "common/FunManager.h"
#include "engine/core/FrameTime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

int FPS::qualityLevel = 0;

void FPS::Step(float dt, float timeScale, double gameTime) {
  timeleft -= dt;
  // A mean of rates, not frames over time: at scale 1, frames of 0.01 s and 0.03 s give (100 +
  // 33.3) / 2 = 66.7, while 2 / 0.04 would give 50.
  if (dt > 0) accum += timeScale / dt;  // a paused frame (dt 0) adds no rate
  ++frames;
  if (timeleft <= 0) {
    fpsNum = frames > 0 ? accum / frames : 0;
    timeleft = updateInterval;
    accum = 0;
    frames = 0;
  }
  if (!showFps) return;
  // After the first time, the clock text is rebuilt at most once per game second.
  if (times.empty() || gameTime - gettimeout >= 1.0) {
    gettimeout = static_cast<float>(gameTime);
    int type = FunManager::instance ? FunManager::instance->TimeType() : 0;
    times = std::to_string(type) + "," + Fun::DateTime2Str(Fun::GetServerDate());
  }
  char buf[160];
  std::snprintf(buf, sizeof buf, "FPS:%lld , Quality:%d , t:%s ", static_cast<long long>(std::llround(fpsNum)),
                qualityLevel, times.c_str());
  fpsTxt = buf;
}

void FPS::start() {
  timeleft = updateInterval;
  // A red label in a 680 x 50 box at (20, 5) from the top left, no background.
  textNode_ = node()->createChild("FPSText");
  auto& r = textNode_->rect();
  // Anchors and pivot sit at the top left with y pointing up, so 5 down is -5.
  r.anchorMin = r.anchorMax = r.pivot = {0, 1};
  r.anchoredPosition = {20, -5};
  r.sizeDelta = {680, 50};
  auto* text = textNode_->addComponent<eng::Text>();
  text->fontSize = kFontSize;
  text->color = {1, 0, 0, 1};
  text->wrap = false;
  text_ = text;
}

void FPS::update(float) {
  const auto& ft = eng::frameTime();
  Step(ft.deltaTime, ft.timeScale, ft.time);
  if (text_) {
    text_->node()->setActive(showFps);
    if (showFps && text_->text() != fpsTxt) text_->setText(fpsTxt);
  }
}

void FPSTools::Step(float dt) {
  sinceStart_ += dt;
  if (!raised_ && sinceStart_ >= 0.5f) {
    raised_ = true;
    sortingOrder = 15;
  }
  ++franeCount;
  passedTime += dt;
  if (passedTime >= updateTime) {
    realTimeFPS = franeCount / passedTime;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, realTimeFPS);
    text = "FPS : " + std::string(buf, r.ptr);
    franeCount = 0;
    passedTime = 0;
  }
}

void FPSTools::start() {
  sinceStart_ = 0;
  raised_ = false;
}

void FPSTools::update(float) {
  Step(eng::frameTime().deltaTime);
  if (!label) label = node()->getComponentInChildren<eng::Text>();
  if (label && label->text() != text) label->setText(text);
  if (sortingOrder == 15 && !canvasRaised_) {
    // Set even when no canvas is found, so the search happens once.
    canvasRaised_ = true;
    if (auto* canvas = node()->getComponentInParent<eng::Canvas>()) canvas->sortingOrder = 15;
  }
}
