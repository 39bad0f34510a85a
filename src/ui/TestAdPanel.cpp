#include "ui/TestAdPanel.h"

#include <cmath>

#include "engine/ui/Text.h"
#include "monetisation/DesktopAds.h"
#include "ui/PanelParts.h"
#include "ui/UIMgr.h"

using NuvaSDK::DesktopAds;

void TestAdPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  // Binds nodes and the close handler once.
  bound_ = true;
  countdown = Require<eng::Text>("badge/countdown");
  title = Require<eng::Text>("title");
  panel_parts::OnClick(Require("closeBtn"), [this] { ClickHideBtn(); });
  refresh();
}

void TestAdPanel::ClickHideBtn() {
  // Closing the page closes the video: the SDK reports it as interrupted.
  if (auto* ads = DesktopAds::current(); ads && ads->playing()) {
    ads->closeVideo();
    return;  // the SDK's end hides the page
  }
  UIPanel::ClickHideBtn();
}

void TestAdPanel::refresh() {
  auto* ads = DesktopAds::current();
  int left = 0;
  // Rounded up, so 4.2 seconds left reads 5.
  if (ads && ads->playing()) left = static_cast<int>(std::ceil(ads->playing()->secondsLeft()));
  // The text is set only when the whole second changes.
  if (countdown && left != shownSeconds_) countdown->setText(std::to_string(left));
  shownSeconds_ = left;
}

void TestAdPanel::update(float dt) {
  UIPanel::update(dt);
  if (!show) return;
  refresh();
  auto* ads = DesktopAds::current();
  // Covers a video that ended without the page being hidden.
  if (!ads || !ads->playing()) UIPanel::ClickHideBtn();
}

void TestAdPanel::Present(bool showing) {
  if (!UIMgr::Instance) return;
  UIPanel* p = UIMgr::Instance->getPanel("TestAdPanel");
  if (!p) return;
  if (showing) {
    UIMgr::Instance->ShowPanel(p);
    // Refreshes at once, so the countdown doesn't wait for the next update.
    if (auto* ad = dynamic_cast<TestAdPanel*>(p)) ad->refresh();
  } else if (p->show) {
    UIMgr::Instance->hidePanel(p);
  }
}
