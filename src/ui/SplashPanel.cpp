/*
 * Runs the loading screen. The first initialisation looks up the nodes and loads the title
 * pictures, and the setters then tolerate nodes that were not found. Progress comes in as a
 * fraction and sets both bar and label; the play-time notice stays hidden until it is switched on.
 */
#include "ui/SplashPanel.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/platform/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "protection/AntiAddictionMgr.h"

void SplashPanel::Init() {
  // Read before the base Init: a null moveParent marks the first run, so lookups, click listener
  // and pictures are set up once.
  bool firstInit = moveParent == nullptr;
  UIPanel::Init();
  panelType = PanelType::splash;
  if (firstInit) {
    title = Require<eng::Image>("title");
    loadingImg = Require<eng::Image>("loadingBg/loadingImg");
    progressTxt = Require<eng::Text>("progressTxt");
    fcmParent = Require("fcmParent");
    if (fcmParent) {
      if (eng::Node* b = fcmParent->findPath("FCMBtn"))
        if (auto* btn = b->getComponent<eng::Button>()) btn->addClickListener([this] { FCMBtn(); });
      // Hidden until the play-time configuration says otherwise.
      fcmParent->setActive(false);
    }
    if (templateData.contains("titleSp") && eng::services().resources) {
      for (auto& p : templateData["titleSp"])
        titleSp.push_back(eng::services().resources->loadPicture(p.get<std::string>()));
    }
  }
  // Index 1 is the simplified Chinese title; with fewer pictures, the existing art stays.
  auto* device = eng::services().device;
  if (title && device && device->systemLanguage() == "ChineseSimplified" && titleSp.size() > 1 && titleSp[1])
    title->setPicture(titleSp[1]);
}

void SplashPanel::SetLoading(float fillAmount) {
  // Caps overshoot: 1.2 gives the full 834 and "100%", 0.5 gives 417 and "50%".
  float f = std::min(fillAmount, 1.f);
  if (loadingImg) loadingImg->node()->rect().sizeDelta = {f * kBarWidth, kBarHeight};
  if (progressTxt) progressTxt->setText(std::to_string(static_cast<int>(std::floor(f * 100))) + "%");
}

void SplashPanel::SetFCMShow(bool show) {
  if (fcmParent) fcmParent->setActive(show);
}

void SplashPanel::FCMBtn() {
  if (AntiAddictionMgr::instance) AntiAddictionMgr::instance->ShowWarning();
  else spdlog::error("SplashPanel: no play-time protection to show the notice");
}
