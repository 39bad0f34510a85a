// The configuration step and the package loads against a real CDN: nginx on a loopback port,
// serving a folder this test builds with pkgtool.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "../content/ContentWorld.h"
#include "content/RemoteConfig.h"
#include "engine/core/Log.h"
#include "persistence/UserData.h"

using namespace content_test;

namespace {

// A loopback port nobody listens on right now.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

bool canConnect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

int run(const std::string& cmd) { return WEXITSTATUS(std::system((cmd + " >/dev/null 2>&1").c_str())); }

// nginx as a child process: www/ is the document root, access.log counts requests.
class Nginx {
 public:
  explicit Nginx(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_ / "www");
    fs::create_directories(dir_ / "tmp");
    port_ = freePort();
    const std::string d = dir_.string();
    writeFile(dir_ / "nginx.conf",
              "worker_processes 1;\npid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n"
              "events { worker_connections 64; }\n"
              "http {\n  access_log " + d + "/access.log;\n"
              "  client_body_temp_path " + d + "/tmp/body; proxy_temp_path " + d + "/tmp/proxy;\n"
              "  fastcgi_temp_path " + d + "/tmp/fcgi; uwsgi_temp_path " + d + "/tmp/uwsgi; scgi_temp_path " + d +
              "/tmp/scgi;\n  default_type application/octet-stream;\n"
              "  server { listen 127.0.0.1:" + std::to_string(port_) + "; root " + d + "/www; }\n}\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("nginx", "nginx", "-c", (d + "/nginx.conf").c_str(), "-p", d.c_str(), "-g", "daemon off;",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500 && !canConnect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool up() const { return canConnect(port_); }
  std::string resUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/resource/merge/res"; }
  fs::path res() const { return dir_ / "www/resource/merge/res"; }
  // Requests so far whose line contains the text.
  int hits(const std::string& pathPart) const {
    std::istringstream in(readFile(dir_ / "access.log"));
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find(pathPart) != std::string::npos) ++n;
    return n;
  }

 private:
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

std::string pkgtool() { return std::string(PETALUNE_BINARY_DIR) + "/tools/pkgtool/pkgtool"; }

// Builds a package with pkgtool from files written into a scratch folder.
std::string packWithTool(const fs::path& scratch, const std::string& name, int version, const std::string& prefix,
                         const std::map<std::string, std::string>& files) {
  const fs::path src = scratch / ("src_" + name + std::to_string(version));
  fs::remove_all(src);
  for (const auto& [rel, data] : files) writeFile(src / rel, data);
  const fs::path out = scratch / (name + std::to_string(version) + ".data");
  const std::string cmd = pkgtool() + " pack --name " + name + " --version " + std::to_string(version) +
                          (prefix.empty() ? "" : " --prefix " + prefix) + " --out " + out.string() + " " + src.string();
  if (run(cmd) != 0) throw std::runtime_error("pkgtool failed: " + cmd);
  return readFile(out);
}

// The shipped rule files, and beside them "json/marker.json" holding `marker`, by which a test
// tells the copies apart.
std::map<std::string, std::string> jsonFiles(const std::string& marker) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(fs::path(PETALUNE_SOURCE_DIR) / "content/json"))
    files[e.path().filename().string()] = readFile(e.path());
  files["marker.json"] = nlohmann::json(marker).dump();
  return files;
}

std::string marker() {
  auto it = GlobalData::commonJson.find("json/marker.json");
  return it == GlobalData::commonJson.end() ? "" : nlohmann::json::parse(it->second).get<std::string>();
}

class Cdn : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshDir("cdn");
    nginx = std::make_unique<Nginx>(root / "nginx");
    ASSERT_TRUE(nginx->up()) << readFile(root / "nginx/error.log");
    world = std::make_unique<ContentWorld>(root / "game");
    GlobalData::resUrl = nginx->resUrl();
    // The built-in copies shipped with the application.
    world->writeBuiltin("json", packWithTool(root, "json", 1, "json/", jsonFiles("builtin")));
    world->writeBuiltin("game", packWithTool(root, "game", 1, "", {{"gamepkg.json", "builtin"}}));
    // Version 4 of "json" and version 2 of "game" on the CDN.
    writeFile(nginx->res() / "res/data/4/json.data",
              packWithTool(root, "json", 4, "json/", jsonFiles("cdn v4")));
    writeFile(nginx->res() / "res/data/2/game.data",
              packWithTool(root, "game", 2, "", {{"gamepkg.json", "cdn v2"}, {"extra/room.txt", "sofa"}}));
    setConfig(R"({"state":"suc","ver":1,"saveTime":30,"pkg":{"json":4,"game":2}})");
  }
  void TearDown() override {
    world.reset();
    nginx.reset();
    GlobalData::resUrl.clear();
    ContentSettings::configTimeout = 10;
  }
  void setConfig(const std::string& text) { writeFile(nginx->res() / "game.json", text); }
  // One start: configuration, then both packages as the boot asks for them.
  void boot() {
    ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
    game = world->loadPkg("game");
    ASSERT_TRUE(game);
    json = world->loadPkg("json");
    ASSERT_TRUE(json);
  }

  fs::path root;
  std::unique_ptr<Nginx> nginx;
  std::unique_ptr<ContentWorld> world;
  std::shared_ptr<DownloadPkgObj> game, json;
};

}  // namespace

TEST_F(Cdn, ANewVersionIsDownloadedOnceCachedAndRecorded) {
  boot();
  EXPECT_TRUE(RemoteConfig::lastLoaded);
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(world->stateAtCompletion, DownloadState::finish);
  EXPECT_EQ(marker(), "cdn v4");
  EXPECT_EQ(nginx->hits("/res/data/4/json.data"), 1);
  EXPECT_EQ(readFile(world->dataDir() / "res/data/4/json.data"), readFile(nginx->res() / "res/data/4/json.data"));
  EXPECT_EQ((std::vector<std::pair<std::string, int>>(world->mainRoot().localPKG.begin(), world->mainRoot().localPKG.end())),
            (std::vector<std::pair<std::string, int>>{{"game", 2}, {"json", 4}}));
  EXPECT_EQ(world->settings().getString("localPKG"), R"({"game":2,"json":4})");
  // "game" unpacked into the data folder, with its marker under the body's version.
  EXPECT_EQ(readFile(world->dataDir() / "extra/room.txt"), "sofa");
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/2/game.dataok"));
  EXPECT_EQ(ConfigJson::gAutoSaveTime, 30);
  // The good document was kept for starts without network.
  EXPECT_NE(tbl_db::read(ConfigJson::lan_sys).find("\"json\":4"), std::string::npos);

  // Next start, same versions: the cached "json" is decoded, "game" is known by its marker.
  fs::remove(world->dataDir() / "extra/room.txt");
  world->restart();
  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(game->state, DownloadState::finish);
  EXPECT_EQ(marker(), "cdn v4");
  EXPECT_EQ(nginx->hits("/res/data/4/json.data"), 1);
  EXPECT_EQ(nginx->hits("/res/data/2/game.data"), 1);
  EXPECT_FALSE(fs::exists(world->dataDir() / "extra/room.txt"));  // nothing was unpacked again
  EXPECT_EQ(nginx->hits("/game.json"), 2);
}

TEST_F(Cdn, RaisingTheVersionDownloadsItAndKeepsTheOldFile) {
  writeFile(nginx->res() / "res/data/3/json.data",
            packWithTool(root, "json", 3, "json/", jsonFiles("cdn v3")));
  setConfig(R"({"state":"suc","pkg":{"json":3}})");
  boot();
  EXPECT_EQ(marker(), "cdn v3");
  EXPECT_EQ(world->mainRoot().localPKG["json"], 3);

  setConfig(R"({"state":"suc","pkg":{"json":4}})");
  world->restart();
  boot();
  EXPECT_EQ(marker(), "cdn v4");
  EXPECT_EQ(world->mainRoot().localPKG["json"], 4);
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/3/json.data"));
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/4/json.data"));
  EXPECT_EQ(nginx->hits("/res/data/3/json.data"), 1);
  EXPECT_EQ(nginx->hits("/res/data/4/json.data"), 1);
}

TEST_F(Cdn, GameWithItsMarkerIsNotReadAtAll) {
  writeFile(world->dataDir() / "res/data/2/game.dataok", "{}");
  // Neither a cached file nor the CDN copy may be touched.
  fs::remove(nginx->res() / "res/data/2/game.data");
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  game = world->loadPkg("game");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->state, DownloadState::finish);
  EXPECT_EQ(nginx->hits("game.data"), 0);
  EXPECT_FALSE(fs::exists(world->dataDir() / "gamepkg.json"));
  EXPECT_EQ(world->mainRoot().localPKG["game"], 2);
}

TEST_F(Cdn, TheDateHeaderSetsTheServerClock) {
  eng::LogCapture cap;
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  EXPECT_EQ(world->fun().TimeType(), 1);
  EXPECT_TRUE(world->fun().servertimegeted);
  EXPECT_TRUE(cap.contains("serverTime:")) << cap.text();
  EXPECT_TRUE(cap.contains(" GMT")) << cap.text();
  // The server's time (the real date, converted to local) and not the test's manual clock.
  const auto now = std::chrono::system_clock::now();
  const int64_t utcMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const int64_t expectLocal = utcMs + eng::clock().localOffsetSeconds(utcMs) * 1000;
  EXPECT_NEAR(double(eng::localMillisOf(world->fun().serverBeginDatetime)), double(expectLocal), 120000.0);
}

TEST_F(Cdn, ADocumentWithoutSucFallsBackToTheSavedCopy) {
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));  // saves the good document
  setConfig(R"({"state":"fail","pkg":{"json":99}})");
  world->restart();
  eng::LogCapture cap;
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "Http获取远程参数请求失败")) << cap.text();
  EXPECT_TRUE(RemoteConfig::lastLoaded);
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), 4);

  // "suc" only outside "state": used and loaded, but not saved over the good copy.
  setConfig(R"({"state":"maintenance","note":"suc","cdnUrl":"\"suc\"","pkg":{"json":7}})");
  world->restart();
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  EXPECT_TRUE(RemoteConfig::lastLoaded);
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), 7);
  EXPECT_NE(tbl_db::read(ConfigJson::lan_sys).find("\"json\":4"), std::string::npos);

  // A document that does not parse: logged, saved copy.
  setConfig("{\"state\":\"suc\",");
  world->restart();
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "CdnConfig error"));
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), 4);
}

TEST_F(Cdn, AServerThatNeverAnswersFallsBackWhenTheTimeOutRunsOut) {
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));  // a saved copy to fall back to
  // Accepts connections (the kernel does, through the backlog) and never replies.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 8), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  GlobalData::resUrl = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/resource/merge/res";

  ContentSettings::configTimeout = 0.5;
  world->restart();
  eng::LogCapture cap;
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig(), 10));
  ::close(s);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "Http获取远程参数返回失败了")) << cap.text();
  EXPECT_TRUE(RemoteConfig::lastLoaded);
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), 4);
  EXPECT_EQ(world->fun().TimeType(), 0);
  EXPECT_FALSE(world->fun().servertimegeted);
}

TEST_F(Cdn, ADamagedCacheFallsBackToTheCdnAndThenToTheBuiltinCopy) {
  std::string damaged = readFile(nginx->res() / "res/data/4/json.data");
  for (size_t i = 20; i + 4 < damaged.size(); i += 3) damaged[i] = char(damaged[i] ^ 0x5A);
  writeFile(world->dataDir() / "res/data/4/json.data", damaged);

  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(marker(), "cdn v4");
  EXPECT_EQ(nginx->hits("/res/data/4/json.data"), 1);
  EXPECT_EQ(readFile(world->dataDir() / "res/data/4/json.data"), readFile(nginx->res() / "res/data/4/json.data"));
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/4/json.data.corrupt"));

  // Both the cache and the CDN copy damaged: the built-in copy serves and nothing bad is kept.
  writeFile(world->dataDir() / "res/data/4/json.data", damaged);
  writeFile(nginx->res() / "res/data/4/json.data", damaged);
  world->settings().clear();
  world->restart();
  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(marker(), "builtin");
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/4/json.data"));
  EXPECT_EQ(world->mainRoot().localPKG.count("json"), 0u);
}

TEST_F(Cdn, AMissingPackageOnTheCdnFallsBackToTheBuiltinCopy) {
  setConfig(R"({"state":"suc","pkg":{"json":8}})");
  eng::LogCapture cap;
  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(marker(), "builtin");
  EXPECT_EQ(nginx->hits("/res/data/8/json.data"), 1);
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/8/json.data"));  // a 404 page is not cached
  EXPECT_EQ(world->mainRoot().localPKG.count("json"), 0u);

  // Nothing built in either: the job fails with the download error logged.
  fs::remove(world->packagedDir() / "Pkg/json.data");
  world->restart();
  boot();
  EXPECT_EQ(json->state, DownloadState::fail);
  EXPECT_TRUE(cap.contains(spdlog::level::err, ",json pkg local not found,URL下载失败了" + nginx->resUrl() +
                                                   "/res/data/8/json.data"))
      << cap.text();
}

TEST_F(Cdn, TheFirstStartReportsTheFirstJsonDownloadOnly) {
  UserData::setInstance(std::make_unique<UserData>());
  UserData::inst->logintimes = 1;
  boot();
  const fs::path log = world->dataDir() / "analytics.jsonl";
  auto count = [&] {
    std::istringstream in(readFile(log));
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find("first_loading_success") != std::string::npos;
    return n;
  };
  EXPECT_EQ(count(), 1);

  // A later start downloads a new version, but it is no longer the first start.
  writeFile(nginx->res() / "res/data/5/json.data", readFile(nginx->res() / "res/data/4/json.data"));
  setConfig(R"({"state":"suc","pkg":{"json":5}})");
  UserData::inst->logintimes = 2;
  world->restart();
  boot();
  EXPECT_EQ(nginx->hits("/res/data/5/json.data"), 1);
  EXPECT_EQ(count(), 1);
  UserData::setInstance(nullptr);
}

TEST_F(Cdn, ARuleFileThatDoesNotLoadIsNotCachedAndItsLastGoodCopyStandsIn) {
  boot();  // v4 cached: the last good copy
  ASSERT_EQ(world->mainRoot().localPKG["json"], 4);
  const std::string goodBoard = GlobalData::commonJson["json/originalitem.json"];

  auto files = jsonFiles("cdn v5");
  files["originalitem.json"] = R"({"[3,4]":{"Id":10101,"ShowType":"closed"}})";
  files.erase("playerLv.json");
  writeFile(nginx->res() / "res/data/5/json.data", packWithTool(root, "json", 5, "json/", files));
  setConfig(R"({"state":"suc","pkg":{"json":5,"game":2}})");
  world->restart();
  eng::LogCapture cap;
  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(marker(), "cdn v5");  // the files that load come from the new package
  EXPECT_EQ(GlobalData::commonJson["json/originalitem.json"], goodBoard);
  EXPECT_EQ(GlobalData::commonJson["json/playerLv.json"], jsonFiles("")["playerLv.json"]);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "json/originalitem.json")) << cap.text();
  EXPECT_TRUE(cap.contains(spdlog::level::err, "json/playerLv.json (missing)")) << cap.text();
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/5/json.data"));
  EXPECT_EQ(world->mainRoot().localPKG["json"], 4);

  // Offline the next time: the configuration saved names v5, which is nowhere; v4 serves.
  GlobalData::resUrl.clear();
  world->restart();
  boot();
  EXPECT_EQ(json->state, DownloadState::finish);
  EXPECT_EQ(marker(), "cdn v4");
}

TEST_F(Cdn, ABrokenDownloadOfANewVersionUsesTheNewestGoodCachedOneAndSaysSo) {
  boot();  // v4 and game v2 cached
  // A newer version that answers 404, and one that is garbage.
  writeFile(nginx->res() / "res/data/7/json.data", "not a package");
  for (const char* cfg : {R"({"state":"suc","pkg":{"json":6,"game":6}})", R"({"state":"suc","pkg":{"json":7}})"}) {
    setConfig(cfg);
    world->restart();
    eng::LogCapture cap;
    boot();
    EXPECT_EQ(json->state, DownloadState::finish);
    EXPECT_EQ(marker(), "cdn v4") << cfg;
    EXPECT_EQ(world->mainRoot().localPKG["json"], 4);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "falling back")) << cap.text();
    EXPECT_TRUE(cap.contains("using the cached v4")) << cap.text();
    // "game" v6 failed as well: the unpacked v2 stays rather than the built-in copy over it.
    if (std::string(cfg).find("game") != std::string::npos) {
      EXPECT_EQ(readFile(world->dataDir() / "gamepkg.json"), "cdn v2");
      EXPECT_TRUE(cap.contains("package \"game\": using the cached v2")) << cap.text();
    }
  }
}
