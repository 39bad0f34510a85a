// The play-time protection: the install-kind switches, the 5-s wait for the attribution result,
// the web time from a real Date header, the permitted hour and the holiday list, and the panel
// opening again when the permitted hour ends.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "protection/addictionData.h"
#include "tests/protection/ProtectionWorld.h"

namespace {

using protection_test::ProtectionWorld;
using protection_test::TimeServer;

FCMObject switches(int organic, int nonOrganic, int holidaySwitch = 1) {
  FCMObject f;
  f.organic = organic;
  f.nonOrganic = nonOrganic;
  f.holidaySwitch = holidaySwitch;
  return f;
}

// Runs one time check of an organic install (protection on) for a verified minor.
struct Checked {
  bool holiday, timeSpan, panel, minorTip;
};
Checked checkAt(ProtectionWorld& w, TimeServer& server, const std::string& date, int holidaySwitch = 1) {
  server.setDate(date);
  PlayerSaving::setString("fcmNetWork", "organic");
  addictionData::setAdult(0);
  auto* mgr = w.makeMgr();
  mgr->CreateFCMObject(switches(1, 0, holidaySwitch));
  EXPECT_TRUE(mgr->checkStarted());
  EXPECT_TRUE(w.pumpUntil([&] { return !mgr->timeRequestInFlight(); })) << date;
  CertifictionPanel* p = w.panel();
  return {mgr->holiday, mgr->getTimeSpan, p != nullptr, p && ProtectionWorld::shown(p->NonAdultTip)};
}

TEST(PlayTimeTest, ThePermittedHourAndTheHolidayListComeFromTheDateHeader) {
  TimeServer server;
  struct Case {
    const char* date;  // the server's Date header; the device is at UTC+8
    bool holiday, timeSpan;
  };
  const Case cases[] = {
      {"Thu, 01 Oct 2026 11:59:59 GMT", false, false},  // 19:59:59
      {"Thu, 01 Oct 2026 12:00:00 GMT", true, true},    // 20:00:00
      {"Thu, 01 Oct 2026 12:59:59 GMT", true, true},    // 20:59:59
      {"Thu, 01 Oct 2026 13:00:00 GMT", false, false},  // 21:00:00
      {"Sat, 03 Oct 2026 02:00:00 GMT", true, false},   // 3 October, 10:00
      {"Fri, 02 Oct 2026 16:30:00 GMT", true, false},   // already 3 October in Beijing
      {"Sat, 03 Oct 2026 10:00:00 +0800", true, false}, // a zone of its own
      {"sat, 03 oct 2026 02:00:00 gmt", true, false},   // GMT in any case
      {"2026-10-01 20:30:00", true, true},              // a general local date-time
      {"yesterday at noon", false, false},              // unreadable: the earliest date-time
  };
  for (const Case& c : cases) {
    ProtectionWorld w("playtime_table");
    w.set(std::string("fcmTimeServer=") + server.url());
    Checked r = checkAt(w, server, c.date);
    EXPECT_EQ(r.holiday, c.holiday) << c.date;
    EXPECT_EQ(r.timeSpan, c.timeSpan) << c.date;
    // A minor inside the permitted time passes; outside, the panel stays with the minor tip.
    EXPECT_EQ(r.panel, !c.holiday) << c.date;
    EXPECT_EQ(r.minorTip, !c.holiday) << c.date;
  }
}

TEST(PlayTimeTest, WithTheHolidaySwitchOffNothingIsEverPermitted) {
  TimeServer server;
  for (const char* date : {"Thu, 01 Oct 2026 12:30:00 GMT", "Sat, 03 Oct 2026 02:00:00 GMT"}) {
    ProtectionWorld w("playtime_noholiday");
    w.set(std::string("fcmTimeServer=") + server.url());
    Checked r = checkAt(w, server, date, 0);
    EXPECT_FALSE(r.holiday) << date;
    EXPECT_TRUE(r.minorTip) << date;
  }
}

TEST(PlayTimeTest, NoTrustworthyTimeAppliesTheProtection) {
  TimeServer server;
  struct Case {
    std::string url, date;
  };
  const Case cases[] = {
      {server.url(), ""},                                                  // no Date header
      {server.url("/late"), "Thu, 01 Oct 2026 12:30:00 GMT"},              // no answer in time
      {"http://time.example.com/", "Thu, 01 Oct 2026 12:30:00 GMT"},     // plain http elsewhere: refused
      {"", "Thu, 01 Oct 2026 12:30:00 GMT"},                               // no time server set
  };
  for (const Case& c : cases) {
    ProtectionWorld w("playtime_nodate");
    w.set("fcmTimeServer=" + c.url);
    Checked r = checkAt(w, server, c.date);
    EXPECT_FALSE(r.holiday) << c.url;
    EXPECT_TRUE(r.panel && r.minorTip) << c.url;
  }
}

TEST(PlayTimeTest, TheTimeComesFromTheConfiguredServerEvenWhenItRedirects) {
  // Where a redirect points is not the server the setting trusts; its own reply has a Date.
  TimeServer elsewhere;
  protection_test::LoopbackServer redirecting([&](httplib::Server& s) {
    s.Get("/", [&](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Date", "Thu, 01 Oct 2026 02:00:00 GMT");  // 10:00
      res.set_header("Location", elsewhere.url());
    });
  });
  ProtectionWorld w("playtime_redirect");
  w.set("fcmTimeServer=" + redirecting.url("/"));
  Checked r = checkAt(w, elsewhere, "Thu, 01 Oct 2026 12:30:00 GMT");  // 20:30 there
  EXPECT_FALSE(r.holiday);
  EXPECT_TRUE(r.panel && r.minorTip);
}

TEST(PlayTimeTest, TheInstallKindPicksTheSwitch) {
  struct Case {
    int organic, nonOrganic;
    const char* network;
    int expected;
  };
  const Case cases[] = {
      {1, 0, "Organic", 1}, {1, 0, "ORGANIC", 1}, {1, 0, "organic_search", 1}, {1, 0, "bytedance", 0},
      {1, 0, "", 0},        {0, 1, "bytedance", 1}, {0, 1, "oRgAnIc", 0},     {0, 1, "", 1},
  };
  for (const Case& c : cases) {
    ProtectionWorld w2("playtime_kind");
    auto* fresh = w2.makeMgr();
    fresh->CreateFCMObject(switches(c.organic, c.nonOrganic));
    fresh->CheckFCM(c.network);
    EXPECT_EQ(fresh->systemSwitch(), c.expected) << c.network << " " << c.organic << c.nonOrganic;
    // With the protection on and nobody verified, the panel opens (no time server: not permitted).
    EXPECT_EQ(w2.panel() != nullptr, c.expected == 1) << c.network;
  }
}

TEST(PlayTimeTest, TheWaitSavesOrganicAndALaterAttributionResultIsIgnored) {
  ProtectionWorld w("playtime_wait");
  auto* mgr = w.makeMgr();
  EXPECT_TRUE(mgr->selfCheckFCM);
  mgr->CreateFCMObject(switches(0, 1));
  w.frames(4.9f);
  EXPECT_FALSE(mgr->checkStarted());
  EXPECT_EQ(PlayerSaving::getString("fcmNetWork", ""), "");
  w.frames(0.2f);
  EXPECT_TRUE(mgr->checkStarted());
  EXPECT_FALSE(mgr->selfCheckFCM);
  EXPECT_EQ(PlayerSaving::getString("fcmNetWork", ""), "organic");
  EXPECT_EQ(mgr->systemSwitch(), 0);
  mgr->CheckFCM("bytedance");  // the attribution result, too late
  EXPECT_EQ(mgr->systemSwitch(), 0);
  EXPECT_EQ(w.panel(), nullptr);
}

TEST(PlayTimeTest, AResultBeforeTheSwitchesAndALaterStartBothWaitForTheSwitches) {
  {
    ProtectionWorld w("playtime_early");
    auto* mgr = w.makeMgr();
    mgr->CheckFCM("Organic");  // before the content (and its switch file) is in
    EXPECT_FALSE(mgr->checkStarted());
    EXPECT_FALSE(mgr->selfCheckFCM);
    mgr->CreateFCMObject(switches(1, 0));
    EXPECT_EQ(mgr->systemSwitch(), 1);
    EXPECT_NE(w.panel(), nullptr);
  }
  {
    // A restart: the saved result decides again, so the protection does not end with the run.
    ProtectionWorld w("playtime_restart");
    PlayerSaving::setString("fcmNetWork", "bytedance");
    auto* mgr = w.makeMgr();
    EXPECT_FALSE(mgr->selfCheckFCM);
    mgr->CreateFCMObject(switches(0, 1));
    EXPECT_TRUE(mgr->checkStarted());
    EXPECT_EQ(mgr->systemSwitch(), 1);
    EXPECT_NE(w.panel(), nullptr);
  }
}

TEST(PlayTimeTest, ThePanelOpensAgainWhenThePermittedHourEnds) {
  TimeServer server;
  ProtectionWorld w("playtime_end");
  w.set(std::string("fcmTimeServer=") + server.url());
  Checked r = checkAt(w, server, "Thu, 01 Oct 2026 12:59:58 GMT");  // 20:59:58
  ASSERT_TRUE(r.holiday);
  EXPECT_FALSE(r.panel);
  EXPECT_NEAR(w.mgr->endCheck, 2, 0.2);
  w.frames(1.5f);
  EXPECT_EQ(w.panel(), nullptr);
  w.frames(1.0f);
  EXPECT_FALSE(w.mgr->holiday);
  ASSERT_NE(w.panel(), nullptr);
  EXPECT_TRUE(ProtectionWorld::shown(w.panel()->NonAdultTip));
  // Once open it stays the one panel.
  w.mgr->showCertification();
  EXPECT_EQ(UIPanelMgr::UIpanels().count("CertifictionPanel"), 1u);
}

TEST(PlayTimeTest, APanelOpenWhenThePermittedHourEndsNoLongerLetsAMinorThrough) {
  TimeServer server;
  protection_test::IdentityService service;
  service.setMode("minor");
  ProtectionWorld w("playtime_end_open");
  w.set(std::string("fcmTimeServer=") + server.url());
  w.set("identityCheckHost=" + service.url());
  w.set(std::string("identitySignKey=") + protection_test::kKey);
  server.setDate("Thu, 01 Oct 2026 12:59:58 GMT");  // 20:59:58
  PlayerSaving::setString("fcmNetWork", "organic");
  auto* mgr = w.makeMgr();
  mgr->CreateFCMObject(switches(1, 0));
  ASSERT_TRUE(w.pumpUntil([&] { return !mgr->timeRequestInFlight(); }));
  ASSERT_TRUE(mgr->holiday);
  CertifictionPanel* p = w.panel();
  ASSERT_NE(p, nullptr);  // not verified yet: asked even inside the permitted hour
  w.frames(2.5f);         // 21:00 passes while the form is open
  ASSERT_FALSE(mgr->holiday);
  ASSERT_EQ(w.panel(), p);

  p->nameInput->setText("王小明");
  p->idInput->setText("11010519491231002X");
  p->submit();
  ASSERT_TRUE(w.pumpUntil([&] { return !p->requestRunning(); }));
  ASSERT_EQ(service.requests, 1);
  EXPECT_EQ(addictionData::getAdult(), 0);
  w.frames(0.5f);
  ASSERT_EQ(w.panel(), p);  // a minor, now outside the permitted time
  EXPECT_TRUE(ProtectionWorld::shown(p->NonAdultTip));
}

TEST(PlayTimeTest, TheSwitchesAreLoggedAndTheNoticeOpensFromTheSplash) {
  ProtectionWorld w("playtime_log");
  eng::LogCapture log;
  auto* mgr = w.makeMgr();
  mgr->CreateFCMObject(switches(1, 0, 0));
  mgr->CheckFCM("organic");
  EXPECT_TRUE(log.contains(spdlog::level::info, "_systemSwitch: 1"));
  EXPECT_TRUE(log.contains(spdlog::level::info, "_sholidaySwitch: 0"));
  EXPECT_TRUE(log.contains(spdlog::level::info, "showCertification: 1"));

  mgr->ShowWarning();
  UIPanel* notice = UIPanelMgr::Instance().getPanel("WarningPanel");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->show);
  ASSERT_NE(notice->moveParent, nullptr);
  w.frames(0.1f);
  EXPECT_LT(notice->moveParent->rect().anchoredPosition.y, -1000);  // still sliding in
  w.frames(0.4f);
  EXPECT_NEAR(notice->moveParent->rect().anchoredPosition.y, 0, 0.01);
  notice->ClickHideBtn();
  w.frames(0.5f);
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("WarningPanel"));
}

}  // namespace
