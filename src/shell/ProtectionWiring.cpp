#include "shell/ProtectionWiring.h"

#include "analytics/KeyEventMgr.h"
#include "protection/AntiAddictionMgr.h"
#include "protection/addictionData.h"
#include "ui/ProtectionPanels.h"
#include "ui/UIMgr.h"

namespace ProtectionWiring {

void Connect() {
  AntiAddictionMgr::certificationPanelExists = [] { return UIPanelMgr::Instance().HasPanel("CertifictionPanel"); };
  AntiAddictionMgr::openCertificationPanel = [](bool holiday) {
    if (!UIMgr::Instance) return;
    auto* p = dynamic_cast<CertifictionPanel*>(UIMgr::Instance->getPanel("CertifictionPanel"));
    if (!p) return;
    p->Init(holiday);
    // Nothing to ask: the panel goes at once, so the next check (the end of the permitted
    // hour) can open a fresh one.
    if (p->passedThrough) p->DestroyPanel();
    else p->ShowPanel();
  };
  AntiAddictionMgr::updateCertificationPanel = [](bool holiday) {
    if (auto* p = dynamic_cast<CertifictionPanel*>(UIPanelMgr::Instance().getPanel("CertifictionPanel")))
      p->holiday = holiday;
  };
  AntiAddictionMgr::openWarningPanel = [] {
    if (!UIMgr::Instance) return;
    if (UIPanel* p = UIMgr::Instance->getPanel("WarningPanel")) UIMgr::Instance->ShowPanel(p);
  };
  addictionData::onAdultVerified = [](const std::string& eventName, int32_t value, int32_t index) {
    KeyEventMgr::Report(eventName, static_cast<float>(value), index);
  };
}

}  // namespace ProtectionWiring
