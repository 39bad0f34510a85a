// The identity check against a real loopback service: adult, minor, refusal and garbage, the
// attempts of a day, the local ID check, the signature and the body, the safe failures.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/DesktopDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "protection/ProtectionSettings.h"
#include "protection/addictionData.h"
#include "tests/protection/ProtectionWorld.h"

namespace {

using protection_test::IdentityService;
using protection_test::kKey;
using protection_test::ProtectionWorld;

constexpr const char* kName = "王小明";

// A tap on a control of the panel, found by name as the layout has it; false when it is not
// on screen.
bool click(UIPanel* p, const char* control) {
  // The null checks run first, so an unknown name or a node without a button gives false. A
  // control that is inactive, itself or through a parent, is not clicked at all.
  eng::Node* n = p->node()->findDeep(control);
  auto* b = n ? n->getComponent<eng::Button>() : nullptr;
  return b && n->activeInHierarchy() && b->click();
}
constexpr const char* kId = "11010519491231002X";

// The panel the test opened. A fault may close it early: reaching it then fails the test (an
// exception, which the test runner reports) instead of reading a destroyed panel and taking the
// rest of the program down with it.
class LivePanel {
 public:
  // Keeps a reference to the world, so the world must outlive this object.
  explicit LivePanel(const ProtectionWorld& w) : w_(w) {}
  LivePanel& operator=(CertifictionPanel* p) {
    p_ = p;
    return *this;
  }
  CertifictionPanel* get() const {
    // Only compares addresses and never reads through p_, so the check works on a panel already
    // freed. An unset p_ passes and comes back as null, which lets a test compare with nullptr.
    if (p_ && w_.panel() != p_) throw std::runtime_error("the identity-check panel has gone");
    return p_;
  }
  operator CertifictionPanel*() const { return get(); }
  // Stricter than get(): a null panel throws here too, since the caller is about to read through
  // it.
  CertifictionPanel* operator->() const {
    CertifictionPanel* p = get();
    if (!p) throw std::runtime_error("there is no identity-check panel");
    return p;
  }

 private:
  const ProtectionWorld& w_;
  CertifictionPanel* p_ = nullptr;
};

struct CheckWorld {
  IdentityService service;
  ProtectionWorld w;
  // Initialised from w, so it must stay declared after it; members are built in declaration order.
  LivePanel p{w};
  explicit CheckWorld(const std::string& name, bool holiday = false) : w(name) {
    // The address and the key are set before the panel opens. The service is declared first, so it
    // is already running when its url() is asked.
    w.set("identityCheckHost=" + service.url());
    w.set(std::string("identitySignKey=") + kKey);
    open(holiday);
  }
  void open(bool holiday) {
    AntiAddictionMgr::openCertificationPanel(holiday);
    // Null when the manager opened no panel, as happens for a stored adult.
    p = w.panel();
  }
  // Types and submits; true when a request went out and its answer came back.
  bool submit(const std::string& name, const std::string& id) {
    // Remembered so that the result can demand exactly one new request; a repeated one would
    // return false as well.
    const int before = service.requests;
    p->nameInput->setText(name);
    p->idInput->setText(id);
    EXPECT_TRUE(click(p, "submit"));
    // With no request running straight after the tap, the panel has settled the matter locally.
    // The loading checks below therefore apply only to attempts that went out.
    if (!p->requestRunning()) return false;
    EXPECT_TRUE(ProtectionWorld::shown(p->loading));
    EXPECT_TRUE(w.pumpUntil([&] { return !p->requestRunning(); }));
    EXPECT_FALSE(ProtectionWorld::shown(p->loading));
    return service.requests == before + 1;
  }
};

TEST(IdentityCheckTest, AnAdultPassesAndIsNeverAskedAgain) {
  CheckWorld c("idc_adult");
  ASSERT_NE(c.p, nullptr);
  std::vector<std::string> keyEvents;
  // The hook holds this test's list: it goes with the list however the test ends.
  struct HookGoes {
    // Declared after keyEvents and so destroyed before it. A failed ASSERT returns early and skips
    // the explicit reset below, and the hook would then keep a reference to a dead list.
    ~HookGoes() { addictionData::onAdultVerified = nullptr; }
  } hookGoes;
  addictionData::onAdultVerified = [&](const std::string& n, int v, int i) {
    keyEvents.push_back(n + ":" + std::to_string(v) + ":" + std::to_string(i));
  };
  c.service.setMode("adult");
  ASSERT_TRUE(c.submit(kName, kId));
  addictionData::onAdultVerified = nullptr;
  EXPECT_EQ(c.service.badRequests, 0);
  EXPECT_NE(c.service.lastBody().find(kName), std::string::npos);  // the name did go to the service
  EXPECT_EQ(addictionData::getAdult(), 1);
  // The hook's three arguments are joined with colons. Comparing the whole list also proves that
  // the event came exactly once.
  EXPECT_EQ(keyEvents, (std::vector<std::string>{"auth_complete:0:-1"}));
  // The fields have to be read before the frames below, after which the panel is gone.
  EXPECT_EQ(c.p->idInput->text(), "");
  EXPECT_EQ(c.p->nameInput->text(), "");
  c.w.frames(0.5f);  // slides out, then goes
  EXPECT_EQ(c.w.panel(), nullptr);
  // A stored adult result wins over the time of day, so neither value of holiday opens a panel.
  for (bool holiday : {false, true}) {
    c.open(holiday);
    EXPECT_EQ(c.w.panel(), nullptr) << holiday;
  }
}

TEST(IdentityCheckTest, AMinorPassesOnlyInsideThePermittedTime) {
  {
    // holiday is false, so a verified minor is stored as 0 but the panel stays, shows its tip and
    // offers only the way out.
    CheckWorld c("idc_minor_out", false);
    c.service.setMode("minor");
    ASSERT_TRUE(c.submit(kName, kId));
    EXPECT_EQ(addictionData::getAdult(), 0);
    c.w.frames(0.5f);
    ASSERT_EQ(c.w.panel(), c.p);
    EXPECT_TRUE(ProtectionWorld::shown(c.p->NonAdultTip));
    auto* device = dynamic_cast<eng::DesktopDevice*>(eng::services().device);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->quitRequested());
    EXPECT_TRUE(click(c.p, "ChildQuit"));
    EXPECT_TRUE(device->quitRequested());
  }
  {
    // The same reply with holiday set to true: the panel closes by itself.
    CheckWorld c("idc_minor_in", true);
    c.service.setMode("minor");
    ASSERT_TRUE(c.submit(kName, kId));
    c.w.frames(0.5f);
    EXPECT_EQ(c.w.panel(), nullptr);
  }
  {
    // A stored result that is neither adult nor minor leaves the check unfinished.
    CheckWorld c("idc_unfinished");
    c.service.setMode("adult=2");
    ASSERT_TRUE(c.submit(kName, kId));
    EXPECT_TRUE(ProtectionWorld::shown(c.p->NonFinishTip));
    click(c.p, "NonFinishTipConfirm");
    EXPECT_FALSE(ProtectionWorld::shown(c.p->NonFinishTip));
  }
}

TEST(IdentityCheckTest, FailuresAreCountedAndTheFourthAttemptOfADayIsRefusedLocally) {
  CheckWorld c("idc_failures");
  struct Attempt {
    const char* mode;
    bool requestSent;
    bool firstTip, secondTip;
  };
  // The first two failures show the first tip and the third shows the second. An unreadable reply
  // counts like a refusal. In the last row the service would say adult, so only the local limit
  // can stop the attempt.
  const Attempt attempts[] = {
      {"refuse", true, true, false},
      {"garbage", true, true, false},
      {"refuse", true, false, true},
      {"adult", false, false, true},  // the fourth of the day: no request at all
  };
  int n = 0;
  for (const Attempt& a : attempts) {
    c.service.setMode(a.mode);
    EXPECT_EQ(c.submit(kName, kId), a.requestSent) << n;
    EXPECT_EQ(ProtectionWorld::shown(c.p->firstTip), a.firstTip) << n;
    EXPECT_EQ(ProtectionWorld::shown(c.p->SecondTip), a.secondTip) << n;
    // Only one of the two tips is up, and click() returns false for the other, so both results are
    // ignored. A tip left open would spoil the checks of the next row.
    click(c.p, "FirstConfirm");
    click(c.p, "SecondConfirm");
    ++n;
  }
  // Three, not four: the attempt refused locally does not raise the count.
  EXPECT_EQ(addictionData::getVerifyTime(), 3);
  EXPECT_EQ(addictionData::getAdult(), -1);
  EXPECT_EQ(c.service.requests, 3);

  // The same day, a new panel: still refused. The next day: allowed again.
  c.p->DestroyPanel();
  // Lets the destroyed panel go before the next one is opened.
  c.w.frames(0.1f);
  c.open(false);
  EXPECT_FALSE(c.submit(kName, kId));
  c.p->DestroyPanel();
  c.w.frames(0.1f);
  c.w.world.clock().shiftUtcMillis(24ll * 3600 * 1000);
  c.open(false);
  // The new day has already cleared the count by the time the panel is open, before anything is
  // submitted.
  EXPECT_EQ(addictionData::getVerifyTime(), 0);
  c.service.setMode("adult");
  EXPECT_TRUE(c.submit(kName, kId));
  EXPECT_EQ(addictionData::getAdult(), 1);
}

TEST(IdentityCheckTest, TheIdLengthIsCheckedLocallyInUtf16Units) {
  CheckWorld c("idc_length");
  struct Case {
    std::string id;
    bool sent;
  };
  const Case cases[] = {
      {"11010519491231002", false},    // 17
      {"11010519491231002X1", false},  // 19
      {"", false},
      {"abcdefghijklmnopqr", true},  // 18 of any kind
      {"一二三四五六七八九十一二三四五六七八", true},
      {"😀😀😀😀😀😀😀😀😀", true},  // nine pairs of UTF-16 units
  };
  // The limit is 18 UTF-16 units, not bytes or characters: nine emoji are 2 units each and pass,
  // though they take 36 bytes in UTF-8. The content is not looked at, so 18 letters go out too.
  for (const Case& k : cases) {
    // A refusal keeps the panel open for the next case; an adult reply would close it.
    c.service.setMode("refuse");
    EXPECT_EQ(c.submit(kName, k.id), k.sent) << k.id;
    EXPECT_EQ(ProtectionWorld::shown(c.p->IDNotCorrectWindow), !k.sent) << k.id;
    click(c.p, "HideIDWindow");
    click(c.p, "FirstConfirm");
    click(c.p, "SecondConfirm");
    // Each case starts as the first attempt of the day, so the length alone decides whether a
    // request goes out.
    addictionData::SetVerifyTime(0);
  }
  EXPECT_EQ(c.service.badRequests, 0);  // every one that went was signed and ordered correctly
}

TEST(IdentityCheckTest, TheSignatureCoversAllFivePartsAndTheBodyKeepsItsOrder) {
  const std::string base = identity_check::Sign(kKey, "com.nidora.app.cn", kName, kId, "d1");
  // The signature is the MD5, as 32 characters, of the five parts joined in this order with
  // nothing between them. Changing the order here means changing the service as well.
  EXPECT_EQ(base, CFunc::CommonMD5(std::string(kKey) + "com.nidora.app.cn" + kName + kId + "d1"));
  EXPECT_EQ(base.size(), 32u);
  const std::string changed[] = {
      identity_check::Sign("f123456789abcdef0123456789abcdef", "com.nidora.app.cn", kName, kId, "d1"),
      identity_check::Sign(kKey, "com.nidora.app.cm", kName, kId, "d1"),
      identity_check::Sign(kKey, "com.nidora.app.cn", "王小朋", kId, "d1"),
      identity_check::Sign(kKey, "com.nidora.app.cn", kName, "11010519491231002Y", "d1"),
      identity_check::Sign(kKey, "com.nidora.app.cn", kName, kId, "d2"),
  };
  // Each variant differs from base in a single part, so a part left out of the signature would
  // make one of them equal to base.
  for (const std::string& s : changed) EXPECT_NE(s, base);
  EXPECT_EQ(identity_check::Body("p", "名", "c", "d", "s"),
            R"({"packageName":"p","name":"名","cardNo":"c","shushuDistinctId":"d","sign":"s"})");
}

TEST(IdentityCheckTest, RepliesOtherThanAValidSuccessAreRefusals) {
  struct Case {
    const char* body;
    bool verified;
    int adult;
  };
  // Success needs the code as the string "6000" and valid as the number 1; a numeric code or a
  // valid of "1" is refused. The adult value passes through unjudged, even 2. An array or a null
  // records must be refused without an exception.
  const Case cases[] = {
      {R"({"code":"6000","msg":"","records":{"valid":1,"birthday":"","adult":1}})", true, 1},
      {R"({"code":"6000","msg":"","records":{"valid":1,"birthday":"","adult":0}})", true, 0},
      {R"({"code":"6000","msg":"","records":{"valid":1,"birthday":"","adult":2}})", true, 2},
      {R"({"code":"6000","msg":"","records":{"valid":0,"birthday":"","adult":1}})", false, -1},
      {R"({"code":6000,"msg":"","records":{"valid":1,"adult":1}})", false, -1},
      {R"({"code":"6001","msg":"","records":{"valid":1,"adult":1}})", false, -1},
      {R"({"code":"6000","msg":"","records":{"valid":"1","adult":1}})", false, -1},
      {R"({"code":"6000","records":null})", false, -1},
      {R"([1,2])", false, -1},
      {"", false, -1},
  };
  for (const Case& c : cases) {
    auto r = identity_check::ParseReply(c.body);
    EXPECT_EQ(r.verified, c.verified) << c.body;
    // adult is compared only for a verified reply, so the -1 in the other rows is never checked.
    if (c.verified) EXPECT_EQ(r.adult, c.adult) << c.body;
  }
}

TEST(IdentityCheckTest, WithoutAKeyOrOverPlainHttpNothingIsSent) {
  struct Case {
    const char* host;  // "" : the test service
    const char* key;
  };
  // Keys in upper case or only four characters long are turned down like a missing one. The last
  // row has the good key but a plain HTTP address that is not loopback.
  const Case cases[] = {{"", ""}, {"", "0123456789ABCDEF0123456789ABCDEF"}, {"", "0123"},
                        {"http://identity.example.com", kKey}};
  for (const Case& k : cases) {
    IdentityService service;
    // Built by hand, because CheckWorld would set the working address and key.
    ProtectionWorld w("idc_unsafe");
    w.set(std::string("identityCheckHost=") + (*k.host ? k.host : service.url()));
    w.set(std::string("identitySignKey=") + k.key);
    AntiAddictionMgr::openCertificationPanel(false);
    CertifictionPanel* p = w.panel();
    ASSERT_NE(p, nullptr) << k.key;
    eng::LogCapture log;
    p->nameInput->setText(kName);
    p->idInput->setText(kId);
    p->submit();
    // Gives a wrongly sent request time to arrive; without it the zero below would prove little.
    w.frames(0.2f);
    EXPECT_EQ(service.requests, 0) << k.host << k.key;
    EXPECT_TRUE(ProtectionWorld::shown(p->firstTip)) << k.key;
    EXPECT_TRUE(log.contains(spdlog::level::err, "identity check not sent")) << k.key;
    // Looks through all captured lines, whatever their level: neither the name, the number nor the
    // key may appear, even in the error that explains why nothing was sent.
    for (const auto& line : log.lines()) {
      EXPECT_EQ(line.text.find(kName), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find(kId), std::string::npos) << line.text;
      // Searching for an empty string matches at position 0, so a row without a key has to skip
      // this check.
      if (*k.key) EXPECT_EQ(line.text.find(k.key), std::string::npos) << line.text;
    }
  }
}

TEST(IdentityCheckTest, ARedirectingServiceDoesNotPassTheNameAndNumberOn) {
  // The address checked is the one configured; a 307 would re-send the body wherever it points.
  IdentityService elsewhere;
  // If the redirect were followed, this service would answer adult and the stored result would be
  // 1 instead of -1.
  elsewhere.setMode("adult");
  protection_test::LoopbackServer redirecting([&](httplib::Server& s) {
    s.Post(identity_check::kPath, [&](const httplib::Request&, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", elsewhere.url() + identity_check::kPath);
    });
  });
  ProtectionWorld w("idc_redirect");
  // The redirecting server is on loopback, so the address check lets the request out and the
  // redirect is really met.
  w.set("identityCheckHost=" + redirecting.url());
  w.set(std::string("identitySignKey=") + kKey);
  AntiAddictionMgr::openCertificationPanel(false);
  CertifictionPanel* p = w.panel();
  ASSERT_NE(p, nullptr);
  p->nameInput->setText(kName);
  p->idInput->setText(kId);
  p->submit();
  ASSERT_TRUE(w.pumpUntil([&] { return !p->requestRunning(); }));
  EXPECT_EQ(elsewhere.requests, 0);
  EXPECT_TRUE(ProtectionWorld::shown(p->firstTip));
  EXPECT_EQ(addictionData::getAdult(), -1);
  // A redirect uses up one of the day's attempts like any other failure.
  EXPECT_EQ(addictionData::getVerifyTime(), 1);
}

TEST(IdentityCheckTest, OnlyHttpsOrLoopbackAddressesCarryProtectedData) {
  using protection_settings::IsSecureOrLoopback;
  // The scheme is compared without regard to case, and plain HTTP passes for loopback in IPv4,
  // IPv6 or by name, with or without a port.
  for (const char* ok : {"https://id.example.com/anti", "http://127.0.0.1:8080/x", "http://localhost/x", "http://[::1]:9/x",
                         "HTTPS://ID.EXAMPLE.COM"})
    EXPECT_TRUE(IsSecureOrLoopback(ok)) << ok;
  // The host has to be parsed, not matched by prefix: text before an @ is user information, and a
  // loopback name may be just the start of a longer host. Loopback does not excuse another scheme,
  // and https without a host is refused.
  for (const char* bad : {"http://id.example.com/", "http://127.0.0.1@evil.example/", "http://127.0.0.1.evil.example/",
                          "ftp://127.0.0.1/", "https://", "http://localhost.evil/", "file:///etc/passwd"})
    EXPECT_FALSE(IsSecureOrLoopback(bad)) << bad;
}

TEST(IdentityCheckTest, TheBypassNameWorksOnlyWhenABuildSetsOne) {
  {
    CheckWorld c("idc_nobypass");
    EXPECT_TRUE(protection_settings::BypassName().empty());
    EXPECT_FALSE(c.submit("", ""));
    EXPECT_TRUE(ProtectionWorld::shown(c.p->IDNotCorrectWindow));  // an empty name is no bypass
    c.w.frames(0.5f);
    EXPECT_NE(c.w.panel(), nullptr);
  }
  {
    CheckWorld c("idc_bypass");
    // Set after the panel has opened, so the name has to be read at submission and not when the
    // panel is built.
    ProtectionWorld::set("identityBypassName=测试通过");
    EXPECT_FALSE(c.submit("测试通过", ""));
    c.w.frames(0.5f);
    EXPECT_EQ(c.w.panel(), nullptr);
    EXPECT_EQ(c.service.requests, 0);
    // The panel closes, but no age result is stored and no request was made.
    EXPECT_EQ(addictionData::getAdult(), -1);
  }
}

TEST(IdentityCheckTest, ThePrivacyLinksAndTheNoticeOpenOverHttps) {
  ProtectionWorld w("idc_links");
  // One host comes with http and a trailing slash, the other with no scheme. Both must end up as
  // https, with a single slash before the path.
  ProtectionWorld::set("policyHost=http://policy.example.cn/");
  ProtectionWorld::set("noticeHost=www.gov.example");
  auto* privacy = dynamic_cast<PrivacyPanel*>(w.ui->getPanel("PrivacyPanel"));
  ASSERT_NE(privacy, nullptr);
  privacy->Show(true);  // as the settings panel's privacy button does
  // The order of these buttons is the order of the first five addresses expected below.
  for (const char* btn : {"privacyBtn", "privacyDescBtn", "appDescBtn", "thirdPartyBtn", "childrenPrivacyBtn"})
    privacy->Find(std::string("frame/") + btn)->getComponent<eng::Button>()->click();
  AntiAddictionMgr::openCertificationPanel(false);
  w.panel()->Show(true);
  EXPECT_TRUE(click(w.panel(), "OnClickDetailInfo"));
  auto* device = dynamic_cast<eng::DesktopDevice*>(eng::services().device);
  const std::string policy = "https://policy.example.cn/resource/file/service_policy/merge/cn/";
  // Compares the complete list, so a missing, repeated or misplaced address fails the test.
  EXPECT_EQ(device->openedUrls(),
            (std::vector<std::string>{policy + "privacy_policy.html", policy + "privacy_policy_summary.html",
                                      policy + "system_permissions.htm", policy + "sdk_list.htm",
                                      policy + "child_privacy_statement.html",
                                      "https://www.gov.example/zhengce/zhengceku/2021-09/01/content_5634661.htm"}));
}

}  // namespace
