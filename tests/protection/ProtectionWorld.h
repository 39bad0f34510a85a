/*
 * Drives the protection manager and its panels in a simulated scene while real HTTP requests go to
 * servers on 127.0.0.1. A test starts a server, puts its URL into the settings with
 * ProtectionWorld::set, creates the manager with makeMgr and then runs frames until the request is
 * over. The settings have to be in place before the step that starts the request. Server handlers
 * run on threads of their own, so what they share with the test sits behind a mutex or in an
 * atomic.
 */
#pragma once
// A running game with the play-time protection, its panels from the real templates, a real HTTP
// client, and two loopback servers: a time server answering with a chosen Date header (or none,
// or too late) and an identity-check service that checks the signature and the body's member
// order and answers as told.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "content/CFunc.h"
#include "engine/platform/Http.h"
#include "protection/AntiAddictionMgr.h"
#include "protection/IdentityCheck.h"
#include "shell/ProtectionWiring.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/Panels.h"
#include "ui/ProtectionPanels.h"

namespace protection_test {

namespace fs = std::filesystem;
// The service recomputes signatures with this key, so a test that wants accepted requests must
// also hand it to the game as identitySignKey.
inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(httplib::Server&)> routes) {
    routes(server_);
    // The system picks a free port, so tests running side by side do not collide. Binding happens
    // before the thread starts, which makes url() valid as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), hence the thread. The wait below it keeps a first
    // request, or an early stop(), from coming before the server is running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // stop() makes the listening call return, and only then can join() finish. Destroying a thread
    // that was not joined would end the process.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Answers GET / with the Date header it is given; "" sends none; GET /late answers after 1.5 s.
class TimeServer {
 public:
  TimeServer()
      : server_([this](httplib::Server& s) {
          s.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_);
            if (!date_.empty()) res.set_header("Date", date_);
            res.set_content("ok", "text/plain");
          });
          s.Get("/late", [](const httplib::Request&, httplib::Response& res) {
            // Longer than the 0.4 s that ProtectionWorld allows a time request, so the client
            // gives up before this answer comes.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
          });
        }) {}
  void setDate(std::string d) {
    std::lock_guard<std::mutex> lock(m_);
    date_ = std::move(d);
  }
  std::string url(const std::string& path = "/") const { return server_.url(path); }

 private:
  std::mutex m_;
  std::string date_;
  // Declared last: its thread starts once m_ and date_ exist and is joined before they are
  // destroyed.
  LoopbackServer server_;
};

// The identity-check service. A request whose signature, content type or member order is wrong
// is answered with a refusal and counted in `badRequests`.
class IdentityService {
 public:
  // Counts refused requests as well. Atomic because a test reads it without the lock while a
  // handler may be adding to it.
  std::atomic<int> requests{0};
  std::atomic<int> badRequests{0};
  // "adult", "minor", "refuse", "garbage", or "adult=<n>".
  void setMode(std::string m) {
    std::lock_guard<std::mutex> lock(m_);
    mode_ = std::move(m);
  }
  std::string lastBody() {
    std::lock_guard<std::mutex> lock(m_);
    return lastBody_;
  }
  std::string url() const { return server_.url(); }

  IdentityService()
      : server_([this](httplib::Server& s) {
          s.Post(identity_check::kPath, [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            std::lock_guard<std::mutex> lock(m_);
            lastBody_ = req.body;
            bool good = req.get_header_value("Content-Type") == identity_check::kContentType;
            // ordered_json keeps the members as they were sent; the plain json type would sort
            // them by name and hide a wrong order. Unreadable text gives a discarded value instead
            // of an exception, so keys stays empty and the request is refused.
            auto j = nlohmann::ordered_json::parse(req.body, nullptr, false);
            std::vector<std::string> keys;
            if (j.is_object())
              for (auto& [k, v] : j.items()) keys.push_back(k);
            good = good && keys == std::vector<std::string>{"packageName", "name", "cardNo", "shushuDistinctId", "sign"};
            if (good) {
              // The signature is the MD5 of the key followed by the four values in member order,
              // with nothing between them. The key check above guarantees that the members looked
              // up here exist.
              std::string expect = CFunc::CommonMD5(std::string(kKey) + j["packageName"].get<std::string>() +
                                                    j["name"].get<std::string>() + j["cardNo"].get<std::string>() +
                                                    j["shushuDistinctId"].get<std::string>());
              good = j["sign"] == expect && j["packageName"] == identity_check::kPackageName;
            }
            if (!good) {
              ++badRequests;
              res.set_content(R"({"code":"4001","msg":"bad sign","records":null})", "application/json");
              return;
            }
            // For "adult=<n>" the text after the equals sign goes into the JSON unquoted:
            // "adult=2" answers with "adult":2. A mode that matches no branch gets the well-formed
            // refusal with valid 0.
            std::string body;
            if (mode_ == "adult") body = R"({"code":"6000","msg":"ok","records":{"valid":1,"birthday":"19900101","adult":1}})";
            else if (mode_ == "minor") body = R"({"code":"6000","msg":"ok","records":{"valid":1,"birthday":"20120101","adult":0}})";
            else if (mode_.rfind("adult=", 0) == 0)
              body = R"({"code":"6000","msg":"ok","records":{"valid":1,"birthday":"","adult":)" + mode_.substr(6) + "}}";
            else if (mode_ == "garbage") body = "<html>502 bad gateway";
            else body = R"({"code":"6000","msg":"no match","records":{"valid":0,"birthday":"","adult":0}})";
            res.set_content(body, "application/json");
          });
        }) {}

 private:
  std::mutex m_;
  std::string mode_ = "refuse";
  std::string lastBody_;
  LoopbackServer server_;
};

class ProtectionWorld {
 public:
  explicit ProtectionWorld(const std::string& name, shell_test::WorldOptions opt = {}) : world(name, opt) {
    eng::services().http = &http;
    // With this offset a Date header of 12:00:00 GMT is 20:00:00 on the device.
    world.clock().setLocalOffsetSeconds(8 * 3600);  // Beijing
    RegisterPanels();
    ProtectionWiring::Connect();
    for (const char* t : {"CertifictionPanel", "WarningPanel", "PrivacyPanel"})
      fs::copy_file(fs::path(PETALUNE_SOURCE_DIR) / "assets/Prefebs/UI" / (std::string(t) + ".json"),
                    world.resDir() / "Prefebs/UI" / (std::string(t) + ".json"));
    ui = world.makeUIMgr();
    // A static member, so it would outlast this world; the destructor puts 10 back for the tests
    // that follow.
    AntiAddictionMgr::timeRequestSeconds = 0.4;
  }
  ~ProtectionWorld() { AntiAddictionMgr::timeRequestSeconds = 10; }

  AntiAddictionMgr* makeMgr() { return mgr = world.addRoot("AntiAddictionMgr")->addComponent<AntiAddictionMgr>(); }
  static void set(const std::string& kv) { LocalSettings::setOverride(kv); }

  // Frames of 1/60 s until pred holds (real time passes too, for the loopback servers).
  bool pumpUntil(const std::function<bool()>& pred, double maxRealSeconds = 5) {
    // The limit is real time, because the servers answer in real time however many frames run. The
    // condition is tested before the first frame, so one that already holds costs no game time.
    // With a 1 ms sleep per 1/60 s frame, game timers can run up to about 16 times faster than the
    // wall clock.
    auto start = std::chrono::steady_clock::now();
    while (!pred()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(maxRealSeconds)) return false;
      world.frame(1.f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void frames(float seconds) {
    // Whole frames only, so a span between two multiples is overrun: 0.01 s runs one frame of 1/60
    // s. Nothing sleeps here, which leaves a server hardly any real time to answer; use pumpUntil
    // for that.
    for (float t = 0; t < seconds; t += 1.f / 60) world.frame(1.f / 60);
  }

  CertifictionPanel* panel() const {
    return dynamic_cast<CertifictionPanel*>(UIPanelMgr::Instance().getPanel("CertifictionPanel"));
  }
  static bool shown(eng::Node* n) { return n && n->activeInHierarchy(); }

  eng::Http http;  // before the world: requests are cancelled while the scene goes
  shell_test::ShellWorld world;
  UIMgr* ui = nullptr;
  AntiAddictionMgr* mgr = nullptr;
};

}  // namespace protection_test
