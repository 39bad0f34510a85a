// Pictures, texts and archives through the loaders against a loopback HTTP server.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>

#include "../content/ContentWorld.h"
#include "engine/core/Log.h"
#include "engine/render/Picture.h"
#include "engine/ui/Image.h"
#include "engine/ui/WorldView.h"

using namespace content_test;

namespace {

// Encodes a 4x4 single-colour picture by saving it to tmp.png in the scratch folder and reading
// the file back. A second call overwrites that file, which is harmless because the caller gets the
// bytes and not the path.
std::string pngBytes(uint32_t rgba, const fs::path& scratch) {
  auto pic = eng::Picture::solid(4, 4, rgba);
  const fs::path p = scratch / "tmp.png";
  fs::create_directories(scratch);
  if (IMG_SavePNG(pic->surface(), p.string().c_str()) != 0) throw std::runtime_error("IMG_SavePNG failed");
  return readFile(p);
}

// Serves fixed bodies, each after an optional delay, and counts requests per path.
class Server {
 public:
  Server() {
    // The pattern matches any GET path, and the lookup in routes_ decides what exists. The handler
    // runs on httplib's threads, not the test's, so the maps it shares with route() and hits() are
    // guarded by m_.
    srv_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      Route r;
      {
        std::lock_guard<std::mutex> lock(m_);
        // Counted before the lookup, so a request that ends in 404 shows up in hits() as well.
        ++hits_[req.path];
        auto it = routes_.find(req.path);
        if (it == routes_.end()) {
          res.status = 404;
          return;
        }
        // Copied so that the lock is released before the delay. Sleeping with m_ held would let a
        // slow route hold back the fast one, and the picture tests depend on the fast reply
        // overtaking the slow one.
        r = it->second;
      }
      if (r.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
      res.set_content(r.body, "application/octet-stream");
    });
    // Bound here, before the thread starts, so port_ is known by the time url() is called. The
    // constructor then waits until the server is running, and tests can send requests at once.
    port_ = srv_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    while (!srv_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind() return, which lets the join finish. The join must come before
  // the members go, since handlers use the maps and the mutex.
  ~Server() {
    srv_.stop();
    thread_.join();
  }
  // Replaces an earlier entry for the same path and may be called while the server is running.
  void route(const std::string& path, std::string body, int delayMs = 0) {
    std::lock_guard<std::mutex> lock(m_);
    routes_[path] = {std::move(body), delayMs};
  }
  // operator[] adds a zero for a path not requested yet, so asking about an unknown path gives 0.
  // This is also why the method is not const.
  int hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    return hits_[path];
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  struct Route {
    std::string body;
    int delayMs = 0;
  };
  httplib::Server srv_;
  std::thread thread_;
  int port_ = 0;
  std::mutex m_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
};

// googletest builds a new fixture for each test, so the server starts with no routes and zero
// counts. Global settings outlive the fixture and are put back in TearDown.
class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = freshDir("loaders");
    world = std::make_unique<ContentWorld>(root / "game");
    // Two colours give two different files, so comparing bytes tells which picture was stored.
    red = pngBytes(0xFF0000FF, root);
    green = pngBytes(0x00FF00FF, root);
    // The 400 ms delay makes this reply arrive after that of fast.png even when it is requested
    // first.
    server.route("/pics/slow.png", red, 400);
    server.route("/pics/fast.png", green);
    // Relative paths are looked up below this prefix: "ui/fast.png" is requested as
    // "/cdn/ui/fast.png", so tests register their routes in that form.
    GlobalData::resUrl = server.url("/cdn");
    view = world->loader().node()->createChild("Icon");
    image = view->addComponent<eng::Image>();
  }
  void TearDown() override {
    world.reset();
    GlobalData::resUrl.clear();
    // One test lowers this to 0.3; without the reset the short limit would carry over into later
    // tests.
    ContentSettings::archiveTimeout = 5;
  }
  // The placeholder lets a check on an image without a picture fail with a readable text instead
  // of dereferencing null.
  std::string boundName() const { return image->picture() ? image->picture()->name() : std::string("<none>"); }

  fs::path root;
  Server server;
  std::unique_ptr<ContentWorld> world;
  std::string red, green;
  eng::Node* view = nullptr;
  eng::Image* image = nullptr;
};

}  // namespace

TEST_F(Loaders, TheLastPictureRequestOfADisplayObjectWins) {
  auto& dl = world->downloader();
  int calls = 0;
  auto done = [&](DownloadObj&) { ++calls; };
  auto slow = dl.DownloadTexture(server.url("/pics/slow.png"), view, "icons", false, done);
  auto fast = dl.DownloadTexture(server.url("/pics/fast.png"), view, "icons", false, done);
  // Waits for both callbacks, the failed job's included. Stopping after the fast one would miss a
  // late reply that replaces its picture.
  ASSERT_TRUE(world->pumpUntil([&] { return calls == 2; }));
  EXPECT_EQ(fast->state, DownloadState::finish);
  EXPECT_EQ(slow->state, DownloadState::fail);  // arrived late: dropped, not bound
  EXPECT_EQ(boundName(), "fast.png");
  EXPECT_EQ(readFile(world->dataDir() / "icons/fast.png"), green);
  EXPECT_FALSE(fs::exists(world->dataDir() / "icons/slow.png"));
  EXPECT_TRUE(world->loader().dictObject.empty());

  // The same address again: bound from the response cache, no file or network access.
  fs::remove(world->dataDir() / "icons/fast.png");
  // Cleared so that the name checked below can only come from the new request.
  image->setPicture(nullptr);
  auto again = dl.DownloadTexture(server.url("/pics/fast.png"), view, "icons", false, done);
  // Checked without pumping: a cached picture must be bound before DownloadTexture returns.
  EXPECT_EQ(again->state, DownloadState::finish);
  EXPECT_EQ(boundName(), "fast.png");
  EXPECT_EQ(server.hits("/pics/fast.png"), 1);
  EXPECT_FALSE(fs::exists(world->dataDir() / "icons/fast.png"));
}

TEST_F(Loaders, PathFormsUseTheLocalCacheFileAndDropLateResults) {
  server.route("/cdn/ui/slow.png", red, 400);
  server.route("/cdn/ui/fast.png", green);
  eng::LogCapture cap;
  // Both flags start at the opposite of the expected result, so a routine that never writes its
  // flag fails the test.
  auto first = std::make_shared<bool>(true), second = std::make_shared<bool>(false);
  auto& routines = *eng::services().routines;
  auto h1 = routines.start(world->loader().pictureLoader("ui/slow.png", view, first));
  auto h2 = routines.start(world->loader().pictureLoader("ui/fast.png", view, second));
  ASSERT_TRUE(world->pumpUntil([&] { return !routines.isRunning(h1) && !routines.isRunning(h2); }));
  EXPECT_FALSE(*first);
  EXPECT_TRUE(*second);
  EXPECT_EQ(boundName(), "fast.png");
  EXPECT_TRUE(cap.contains("地址不同2,丢弃了")) << cap.text();
  EXPECT_EQ(readFile(world->dataDir() / "ui/fast.png"), green);

  // From the local cache file only; nothing there: false at once.
  auto local = std::make_shared<bool>(true);
  world->run(world->loader().LoadPictureFromLocal("ui/absent.png", view, local));
  EXPECT_FALSE(*local);
  writeFile(world->dataDir() / "ui/disk.png", red);
  world->run(world->loader().LoadPictureFromLocal("ui/disk.png", view, local));
  EXPECT_TRUE(*local);
  EXPECT_EQ(boundName(), "disk.png");
  // This path has no route, but a request for it would still have been counted.
  EXPECT_EQ(server.hits("/cdn/ui/disk.png"), 0);
}

TEST_F(Loaders, BadPicturesAndVanishedDisplayObjectsBindNothing) {
  server.route("/pics/bad.png", "this is not a picture");
  bool called = false;
  auto bad = world->downloader().DownloadTexture(server.url("/pics/bad.png"), view, "icons", false,
                                                 [&](DownloadObj&) { called = true; });
  // The server answers normally here; it is the decoding that fails. Neither the response cache
  // nor the folder may keep such a body.
  ASSERT_TRUE(world->pumpUntil([&] { return called; }));
  EXPECT_EQ(bad->state, DownloadState::fail);
  EXPECT_EQ(boundName(), "<none>");
  EXPECT_FALSE(world->loader().Has(server.url("/pics/bad.png")));
  EXPECT_FALSE(fs::exists(world->dataDir() / "icons/bad.png"));

  // The display object goes away while its picture is on the way.
  called = false;
  auto late = world->downloader().DownloadTexture(server.url("/pics/slow.png"), view, "icons", false,
                                                  [&](DownloadObj&) { called = true; });
  // The reply is still about 400 ms away, so it finds its target gone. The callback must run even
  // so, with the job failed.
  view->destroy();
  world->frame();
  ASSERT_TRUE(world->pumpUntil([&] { return called; }));
  EXPECT_EQ(late->state, DownloadState::fail);
}

TEST_F(Loaders, PicturesWithoutADisplayObjectAreFetchedAndCached) {
  eng::LogCapture cap;
  bool called = false;
  // With an empty folder name the file lands directly in the data folder, and having nothing to
  // bind to does not make the job fail.
  auto job = world->downloader().DownloadTexture(server.url("/pics/fast.png"), nullptr, "", false,
                                                 [&](DownloadObj&) { called = true; });
  ASSERT_TRUE(world->pumpUntil([&] { return called; }));
  EXPECT_EQ(job->state, DownloadState::finish);
  EXPECT_TRUE(cap.contains("False url: " + (world->dataDir() / "fast.png").string())) << cap.text();
  EXPECT_EQ(readFile(world->dataDir() / "fast.png"), green);
  EXPECT_TRUE(world->loader().Has(server.url("/pics/fast.png")));
}

TEST_F(Loaders, TextJobsAndTextPaths) {
  server.route("/texts/notice.txt", "hello 你好");
  bool called = false;
  auto job = world->downloader().DownloadTxt(server.url("/texts/notice.txt"), "texts/notice.txt", false,
                                             [&](DownloadObj&) { called = true; });
  ASSERT_TRUE(world->pumpUntil([&] { return called; }));
  EXPECT_EQ(job->state, DownloadState::finish);
  EXPECT_EQ(job->content, "hello 你好");
  EXPECT_EQ(job->getProgress(), 1.0);
  EXPECT_EQ(readFile(world->dataDir() / "texts/notice.txt"), "hello 你好");

  server.route("/cdn/cfg/extra.json", "{\"a\":1}");
  auto text = std::make_shared<std::string>();
  world->run(world->loader().txtLoader(std::string("cfg/extra.json"), text));
  EXPECT_EQ(*text, "{\"a\":1}");
  world->run(world->loader().txtLoader(std::string("cfg/extra.json"), text));  // now from the local file
  EXPECT_EQ(*text, "{\"a\":1}");
  EXPECT_EQ(server.hits("/cdn/cfg/extra.json"), 1);
  world->run(world->loader().txtLoader(std::string("cfg/missing.json"), text));
  // The string still held the previous text, so this shows that a failed load clears it.
  EXPECT_EQ(*text, "");
}

TEST_F(Loaders, ArchivesDownloadOnceThenComeFromTheArchiveCache) {
  const std::string path = std::string(UrlConfig::kArchivePath) + "sofa";
  server.route(path, package(1, {{"sofa.json", "{}"}}));
  // Confirms that the route sits at the address the downloader will ask for; a mismatch would
  // otherwise surface later as a plain failed download.
  ASSERT_EQ(UrlConfig::getArchiveUrl("sofa"), server.url(path));
  auto job = world->downloader().DownloadArchive("sofa", 1, false);
  // Waiting for either end state reports a failure at once instead of running into the pump's time
  // limit.
  ASSERT_TRUE(world->pumpUntil([&] { return job->state == DownloadState::finish || job->state == DownloadState::fail; }));
  ASSERT_EQ(job->state, DownloadState::finish);
  ASSERT_TRUE(job->asset);
  EXPECT_TRUE(job->asset->has("sofa.json"));
  EXPECT_EQ(GameAssets::getAsset("sofa"), job->asset);

  world->restart();  // the registry is empty again; the archive cache on disk is not
  job = world->downloader().DownloadArchive("sofa", 1, false);
  ASSERT_TRUE(world->pumpUntil([&] { return job->state == DownloadState::finish || job->state == DownloadState::fail; }));
  EXPECT_EQ(job->state, DownloadState::finish);
  // Still one request after two downloads, so the second archive came from the disk cache.
  EXPECT_EQ(server.hits(path), 1);
}

TEST_F(Loaders, AnArchiveThatTimesOutFailsAndIsNotRegistered) {
  const std::string path = std::string(UrlConfig::kArchivePath) + "lamp";
  server.route(path, package(1, {{"lamp.json", "{}"}}), 800);
  // 0.3 s runs out well before the route's 800 ms delay, so the request is given up while the
  // server is still sleeping.
  ContentSettings::archiveTimeout = 0.3;
  eng::LogCapture cap;
  bool called = false;
  auto job = world->downloader().DownloadArchive("lamp", 1, false, [&](DownloadArchiveObj&) { called = true; });
  ASSERT_TRUE(world->pumpUntil([&] { return called; }, 5));
  EXPECT_EQ(job->state, DownloadState::fail);
  EXPECT_FALSE(job->asset);
  EXPECT_FALSE(GameAssets::getAsset("lamp"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "request error: ")) << cap.text();
}

TEST_F(Loaders, PicturesBindToImagesAndSpritesAndNothingElse) {
  // Placed straight in the local cache, so these loads need no server route.
  writeFile(world->dataDir() / "ui/a.png", red);
  writeFile(world->dataDir() / "ui/b.png", green);
  eng::Node* spriteNode = world->loader().node()->createChild("Sprite");
  auto* sprite = spriteNode->addComponent<eng::SpriteRenderer>();
  eng::Node* bare = world->loader().node()->createChild("Bare");
  auto ok = std::make_shared<bool>(false);

  world->run(world->loader().LoadPictureFromLocal("ui/a.png", spriteNode, ok));
  EXPECT_TRUE(*ok);
  ASSERT_TRUE(sprite->picture);
  EXPECT_EQ(sprite->picture->name(), "a.png");

  eng::LogCapture cap;
  // This node has neither an Image nor a SpriteRenderer, so there is nothing to bind to and an
  // error is logged. A null node, tried next, is reported with a different message.
  world->run(world->loader().LoadPictureFromLocal("ui/b.png", bare, ok));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "��ʾ������δ֪����.")) << cap.text();
  world->run(world->loader().LoadPictureFromLocal("ui/b.png", nullptr, ok));
  EXPECT_TRUE(cap.contains("show obj null")) << cap.text();
}
