// Decoding packages into texts and files, the offline package loads and the download queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "content/JsonPackage.h"
#include "content/RemoteConfig.h"
#include "ContentWorld.h"
#include "engine/core/Log.h"

using namespace content_test;

namespace {

// Gives each test a world over empty folders. body() makes the uncompressed bytes that
// GetJsonFromPkg takes, whereas package() makes the compressed file that ProcessPKG, UnpackPackage
// and the built-in copies need; the two are not interchangeable.
class PackageLoad : public ::testing::Test {
 protected:
  void SetUp() override { world = std::make_unique<ContentWorld>(freshDir("pkgload")); }
  void TearDown() override {
    world.reset();
    // This global outlives the world and ContentWorld::start() does not reset it, unlike
    // commonJson and the asset registry, so it is cleared here.
    GlobalData::resUrl.clear();
  }
  std::string body(int32_t ver, const std::vector<pkgfmt::Entry>& entries) { return pkgfmt::encodeBody(ver, entries); }
  std::unique_ptr<ContentWorld> world;
};

}  // namespace

TEST_F(PackageLoad, JsonBodyGivesTextsAndWritesNothing) {
  auto info = JsonPackage::GetJsonFromPkg(
      body(3, {{"json/a.json", "{\"x\":1}"}, {"json/empty.json", ""}, {"readme.txt", "hi"}}), "json");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pkgver, 3);
  // The size counts entries, not bytes, and the empty entry is one of the three.
  EXPECT_EQ(info->size, 3);
  EXPECT_EQ(info->list, (std::vector<std::string>{"json/a.json", "json/empty.json", "readme.txt"}));
  EXPECT_EQ(info->data["json/a.json"], "{\"x\":1}");
  EXPECT_EQ(info->data["json/empty.json"], "");
  EXPECT_EQ(info->data["readme.txt"], "hi");
  EXPECT_FALSE(fs::exists(world->dataDir() / "json"));
  EXPECT_FALSE(fs::exists(world->dataDir() / "res"));
}

TEST_F(PackageLoad, OtherPackagesUnpackAndWriteTheMarkerUnderTheBodyVersion) {
  // The old text is longer than the new one, so a write that did not truncate would leave a tail
  // behind "new".
  writeFile(world->dataDir() / "sub/old.bin", "old contents");
  auto info = JsonPackage::GetJsonFromPkg(body(7, {{"sub/old.bin", "new"}, {"deep/er/zero.bin", ""}}), "game");
  ASSERT_TRUE(info);
  EXPECT_EQ(readFile(world->dataDir() / "sub/old.bin"), "new");
  EXPECT_TRUE(fs::exists(world->dataDir() / "deep/er/zero.bin"));
  EXPECT_EQ(fs::file_size(world->dataDir() / "deep/er/zero.bin"), 0u);
  EXPECT_EQ(info->data["sub/old.bin"], "");  // texts only for "json"
  // The folder number comes from the version inside the body, 7 here, since the call itself passes
  // only the package name.
  const auto marker = world->dataDir() / "res/data/7/game.dataok";
  ASSERT_TRUE(fs::exists(marker));
  // The comparison is of exact text, so it also fixes the order of the keys and of the entries in
  // the marker.
  EXPECT_EQ(readFile(marker),
            R"({"pkgver":7,"size":2,"list":["sub/old.bin","deep/er/zero.bin"],"data":{"sub/old.bin":"","deep/er/zero.bin":""}})");

  // No entries: only the marker.
  ASSERT_TRUE(JsonPackage::GetJsonFromPkg(body(8, {}), "game"));
  EXPECT_EQ(readFile(world->dataDir() / "res/data/8/game.dataok"), R"({"pkgver":8,"size":0,"list":[],"data":{}})");
}

TEST_F(PackageLoad, RefusedBodiesWriteNothing) {
  std::string err;
  // The acceptable entry comes first on purpose: writing each entry as soon as its own name passed
  // would leave fine.bin behind when the second is refused.
  EXPECT_FALSE(JsonPackage::GetJsonFromPkg(body(1, {{"fine.bin", "1"}, {"../../escape.bin", "2"}}), "game", &err));
  EXPECT_FALSE(fs::exists(world->dataDir() / "fine.bin"));
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/1/game.dataok"));
}

// A repeated name costs only the repeat: the first entry and every other name stay.
TEST_F(PackageLoad, ARepeatedNameSkipsOnlyTheRepeat) {
  {
    // This capture lives in an inner scope, so it ends before the second one starts and the two
    // halves do not share log lines.
    eng::LogCapture cap;
    DownloadPkgObj job("json");
    ASSERT_TRUE(job.ProcessPKG(package(1, {{"json/a.json", "A"}, {"json/a.json", "A2"}, {"json/b.json", "B"}}), "json"));
    EXPECT_EQ(GlobalData::commonJson, (std::map<std::string, std::string>{{"json/a.json", "A"}, {"json/b.json", "B"}}));
    EXPECT_TRUE(cap.contains(spdlog::level::err, "json/a.json")) << cap.text();
  }
  eng::LogCapture cap;
  auto info = JsonPackage::GetJsonFromPkg(body(1, {{"a.bin", "1"}, {"a.bin", "2"}, {"b.bin", "3"}}), "game");
  ASSERT_TRUE(info);
  // The list holds the names that were kept, so the repeated a.bin is counted once.
  EXPECT_EQ(info->list, (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_EQ(readFile(world->dataDir() / "a.bin"), "1");
  EXPECT_EQ(readFile(world->dataDir() / "b.bin"), "3");
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/1/game.dataok"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "a.bin")) << cap.text();
}

// An entry that can never be written where it names is skipped (logged) and the package still
// finishes with its marker, instead of unpacking again at every start; an entry never lands
// outside the data folder through a link that is already there.
TEST_F(PackageLoad, AnEntryThatCanNeverBeWrittenIsSkippedAndThePackageFinishes) {
  const fs::path data = world->dataDir();
  // The link's target is a sibling of the data folder, so anything written through the link would
  // land outside data and make this folder non-empty.
  const fs::path outside = data.parent_path() / (data.filename().string() + "-outside");
  fs::create_directories(outside);
  fs::create_directories(data / "taken.bin");  // a folder where the file should go
  fs::create_directory_symlink(outside, data / "linked");
  // 300 bytes is over the 255-byte limit that common file systems set for a single name, so this
  // entry can never be created.
  const std::string longName(300, 'n');
  eng::LogCapture cap;
  // Each entry fails for a different reason: a folder in the way, a link as the parent, a folder
  // to be created beyond the link, and a name that is too long. The good entry comes last, so it
  // is reached only if the skips do not stop the unpacking.
  auto info = JsonPackage::GetJsonFromPkg(body(2, {{"taken.bin", "x"},
                                                   {"linked/escaped.bin", "z"},
                                                   {"linked/deeper/escaped.bin", "z"},
                                                   {"sub/" + longName, "w"},
                                                   {"other.bin", "y"}}),
                                          "game");
  ASSERT_TRUE(info);
  for (const char* entry : {"\"taken.bin\"", "\"linked/escaped.bin\"", "\"linked/deeper/escaped.bin\""})
    EXPECT_TRUE(cap.contains(spdlog::level::err, std::string("entry ") + entry + " cannot be written")) << entry;
  EXPECT_TRUE(cap.contains(spdlog::level::err, "longer than 255 bytes")) << cap.text();
  // The folder in the way stays as it is; it is not removed to make room for the file.
  EXPECT_TRUE(fs::is_directory(data / "taken.bin"));
  EXPECT_TRUE(fs::is_empty(outside));  // nothing went through the link
  EXPECT_EQ(readFile(data / "other.bin"), "y");  // the rest unpacks
  EXPECT_TRUE(fs::exists(data / "res/data/2/game.dataok"));
  fs::remove_all(outside);
}

// The game's own files in the writable folder are never content: an entry that names one is
// skipped (logged) and the rest of the package unpacks.
TEST_F(PackageLoad, EntriesNeverLandOnTheGamesOwnFiles) {
  struct Case {
    const char* name;
    bool own;
  };
  // The rows fix how names are matched: case is ignored, a leading "./" does not hide a file, and
  // a folder matches only as a whole component, so "gamedb" is the game's own but "gamedbx/a.bin"
  // is not. A settings.db inside sub is ordinary content, and so is a picture under res outside
  // res/data.
  const Case cases[] = {
      {"settings.db", true},        {"settings.db-journal", true}, {"Settings.DB", true},
      {"./settings.db", true},      {"settings.json", true},       {"gamedb/db_userdata.dat", true},
      {"gamedb", true},             {"petalune.log", true},        {"petalune.log.1", true},
      {"analytics.jsonl", true},    {"res/data/2/json.data", true}, {"res/data/2/game.dataok", true},
      {"ArchiveCache/x/1/a", true}, {"sub//./settings.db", false}, {"gamepkg.json", false},
      {"gamedbx/a.bin", false},     {"res/pictures/a.png", false},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonPackage::isGameFile(c.name), c.own) << c.name;

  // The files exist with known contents beforehand, so an overwrite would be seen and not just a
  // new file.
  writeFile(world->dataDir() / "settings.db", "the store");
  writeFile(world->dataDir() / "gamedb/db_userdata.dat", "the profile");
  eng::LogCapture cap;
  // res/data/4/json.data is where a cached "json" package of version 4 is looked for, so an entry
  // of "game" written there could later be loaded as that package.
  auto info = JsonPackage::GetJsonFromPkg(
      body(4, {{"settings.db", "evil"}, {"gamedb/db_userdata.dat", "evil"}, {"res/data/4/json.data", "evil"},
               {"gamepkg.json", "{}"}}),
      "game");
  ASSERT_TRUE(info);
  EXPECT_EQ(readFile(world->dataDir() / "settings.db"), "the store");
  EXPECT_EQ(readFile(world->dataDir() / "gamedb/db_userdata.dat"), "the profile");
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/4/json.data"));
  EXPECT_EQ(readFile(world->dataDir() / "gamepkg.json"), "{}");
  EXPECT_TRUE(cap.contains(spdlog::level::err, "\"settings.db\" would replace one of the game's own files"))
      << cap.text();
  EXPECT_TRUE(fs::exists(world->dataDir() / "res/data/4/game.dataok"));
}

// Entry names are bytes: one that is not UTF-8 still gets its completion marker, so the package
// is not unpacked again at every start.
TEST_F(PackageLoad, ANonUtf8EntryNameStillWritesTheMarker) {
  const std::string odd = "pic/\xff\xfe.png";
  std::optional<PkgInfo> info;
  // The bytes 0xff and 0xfe never occur in valid UTF-8, and nlohmann's dump throws on such strings
  // by default, so writing the marker has to cope with them for the package to count as done.
  ASSERT_NO_THROW(info = JsonPackage::GetJsonFromPkg(body(5, {{odd, "png"}}), "game"));
  ASSERT_TRUE(info);
  EXPECT_EQ(readFile(world->dataDir() / odd), "png");
  const auto marker = world->dataDir() / "res/data/5/game.dataok";
  ASSERT_TRUE(fs::exists(marker));
  // The marker must still parse as JSON, even though the entry name cannot appear in it as raw
  // bytes.
  EXPECT_TRUE(nlohmann::json::accept(readFile(marker)));
}

// A package file unpacked straight from its compressed bytes, its entries written as they are
// decoded (one larger than the decoder's window); the same package cut inside that entry
// writes nothing: no file, no folder, no marker.
TEST_F(PackageLoad, APackageFileUnpacksAsItDecodesAndACutOneWritesNothing) {
  // 700 KiB of generated bytes hardly compress, so this entry makes up nearly the whole package
  // file. The unsigned arithmetic wraps by definition, which gives the same bytes on every run.
  std::string large(700u << 10, '\0');
  uint32_t seed = 5;
  for (char& c : large) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string file =
      package(6, {{"pics/a.bin", "A"}, {"pics/large.bin", large}, {"pics/a.bin", "again"}, {"z/last.txt", "Z"}});
  const fs::path data = world->dataDir();
  std::string err;
  // Half of the file ends inside large.bin, after pics/a.bin could already have been decoded. The
  // folder pics must still be absent, so entries decoded before the error may not stay on disk.
  ASSERT_FALSE(JsonPackage::UnpackPackage(file.substr(0, file.size() / 2), "game", {}, &err));
  EXPECT_NE(err.find("LZMA"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(data / "pics"));
  EXPECT_FALSE(fs::exists(data / "z"));
  EXPECT_FALSE(fs::exists(data / "res/data/6/game.dataok"));

  eng::LogCapture cap;
  auto info = JsonPackage::UnpackPackage(file, "game", {}, &err);
  ASSERT_TRUE(info) << err;
  EXPECT_EQ(info->list, (std::vector<std::string>{"pics/a.bin", "pics/large.bin", "z/last.txt"}));
  EXPECT_EQ(readFile(data / "pics/a.bin"), "A");  // the first copy is the package's
  EXPECT_EQ(readFile(data / "pics/large.bin"), large);
  EXPECT_EQ(readFile(data / "z/last.txt"), "Z");
  EXPECT_TRUE(cap.contains(spdlog::level::err, "\"pics/a.bin\" appears again")) << cap.text();
  EXPECT_TRUE(fs::exists(data / "res/data/6/game.dataok"));
  // Only a.bin and large.bin belong in pics, so a third regular file would be a leftover of the
  // unpacking.
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(data / "pics")) files += f.is_regular_file();
  EXPECT_EQ(files, 2u) << "a temporary was left behind";

  // Unpacked again over itself: the files that hold their bytes are not written again.
  struct stat before {};
  // A file replaced by renaming a new one over it gets another inode number, so an equal number
  // before and after shows that the existing file was kept.
  ASSERT_EQ(::stat((data / "pics/large.bin").c_str(), &before), 0);
  ASSERT_TRUE(JsonPackage::UnpackPackage(file, "game", {}, &err)) << err;
  struct stat after {};
  ASSERT_EQ(::stat((data / "pics/large.bin").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(readFile(data / "pics/large.bin"), large);
}

TEST_F(PackageLoad, ProcessPkgPublishesOnlyJsonNamesAndKeepsTheFirstCopy) {
  DownloadPkgObj job("json");
  // The third entry decodes like the others but its name is not under json/, so it must not appear
  // in commonJson.
  const std::string file = package(1, {{"json/a.json", "A"}, {"json/b.json", "B"}, {"notes/readme.txt", "R"}});
  ASSERT_TRUE(job.ProcessPKG(file, "json"));
  EXPECT_EQ(GlobalData::commonJson, (std::map<std::string, std::string>{{"json/a.json", "A"}, {"json/b.json", "B"}}));

  eng::LogCapture cap;
  // commonJson keeps its contents between calls, so the rule that the first copy wins also holds
  // across packages: version 2 brings "A2", but the "A" of version 1 stays.
  ASSERT_TRUE(job.ProcessPKG(package(2, {{"json/a.json", "A2"}}), "json"));
  EXPECT_EQ(GlobalData::commonJson["json/a.json"], "A");
  EXPECT_TRUE(cap.contains(spdlog::level::err, "json/a.json")) << cap.text();

  // Emptied first, so that the check at the end shows what the broken package published and not
  // what was left from before.
  GlobalData::commonJson.clear();
  std::string broken = file;
  broken.resize(broken.size() - 10);
  EXPECT_FALSE(job.ProcessPKG(broken, "json"));
  EXPECT_TRUE(GlobalData::commonJson.empty());
}

TEST_F(PackageLoad, WithoutConfigurationTheBuiltinCopyServesAndNothingIsRecorded) {
  world->writeBuiltin("json", package(1, {{"json/mergeitemdata.json", "[1]"}}));
  world->writeBuiltin("game", package(1, {{"gamepkg.json", "{}"}}));
  // The configuration routine ends normally even when nothing could be loaded: config is still
  // set, lastLoaded is false and pkgVersion answers -1, which sends the loads below to the
  // built-in copies.
  ASSERT_TRUE(world->run(world->mainRoot().LoadCdnConfig()));
  EXPECT_FALSE(RemoteConfig::lastLoaded);
  ASSERT_TRUE(world->mainRoot().config);
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), -1);

  auto json = world->loadPkg("json");
  ASSERT_TRUE(json);
  EXPECT_EQ(world->stateAtCompletion, DownloadState::finish);
  EXPECT_EQ(GlobalData::commonJson["json/mergeitemdata.json"], "[1]");
  auto game = world->loadPkg("game");
  ASSERT_TRUE(game);
  EXPECT_EQ(game->state, DownloadState::finish);
  EXPECT_TRUE(fs::exists(world->dataDir() / "gamepkg.json"));
  // start() reads localPKG back from the settings, so recording a built-in copy would make the
  // next run count it as a configured version it already has. Both the map and the stored key must
  // stay untouched.
  EXPECT_TRUE(world->mainRoot().localPKG.empty());
  EXPECT_FALSE(world->settings().hasKey("localPKG"));
  EXPECT_FALSE(fs::exists(world->dataDir() / "res/data/1/json.data"));  // built-in copies are not cached
}

TEST_F(PackageLoad, MissingOrBrokenBuiltinCopyFailsTheJob) {
  eng::LogCapture cap;
  // A failed job still calls its callback, which is why loadPkg returns a job here; it gives
  // nullptr only when no callback came in time.
  auto job = world->loadPkg("json");
  ASSERT_TRUE(job);
  EXPECT_EQ(world->stateAtCompletion, DownloadState::fail);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "本地应该有json,但是没有，请检查streamming asset下有无该文件"));

  // Now the file exists but cannot be decoded. The job must end in the same failed state and
  // publish nothing.
  world->writeBuiltin("json", "not a package at all");
  job = world->loadPkg("json");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->state, DownloadState::fail);
  EXPECT_TRUE(GlobalData::commonJson.empty());
}

TEST_F(PackageLoad, ForcedLocalLoadIgnoresTheConfiguredVersion) {
  world->writeBuiltin("json", package(1, {{"json/a.json", "builtin"}}));
  world->mainRoot().config = std::make_shared<ConfigJson>();
  // Version 5 has neither a cached copy nor a server in this world, so the load can finish only by
  // passing over the configured version.
  world->mainRoot().config->pkg["json"] = 5;
  auto job = world->loadPkg("json", /*loadLocal=*/true);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->state, DownloadState::finish);
  EXPECT_EQ(GlobalData::commonJson["json/a.json"], "builtin");
  EXPECT_TRUE(world->mainRoot().localPKG.empty());
}

TEST_F(PackageLoad, CachedCopyOfTheConfiguredVersionIsUsedAndRecorded) {
  world->mainRoot().config = std::make_shared<ConfigJson>();
  world->mainRoot().config->pkg = {{"json", 4}};
  // A cached copy is used only when every rule file in it loads: the shipped ones.
  std::vector<pkgfmt::Entry> entries = {{"json/a.json", "\"cached\""}};
  for (const auto& e : fs::directory_iterator(fs::path(PETALUNE_SOURCE_DIR) / "content/json"))
    entries.push_back({"json/" + e.path().filename().string(), readFile(e.path())});
  // The cache path carries the version, so this file matches only because the configuration also
  // asks for 4.
  writeFile(world->dataDir() / "res/data/4/json.data", package(4, entries));
  // The built-in package holds the same name with another text, so the value of json/a.json tells
  // which copy was used.
  world->writeBuiltin("json", package(1, {{"json/a.json", "builtin"}}));
  auto job = world->loadPkg("json");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->state, DownloadState::finish);
  EXPECT_EQ(GlobalData::commonJson["json/a.json"], "\"cached\"");
  // The version is recorded in the boot object and, as JSON text, in the settings, from which the
  // next run restores the map.
  EXPECT_EQ(world->mainRoot().localPKG["json"], 4);
  EXPECT_EQ(world->settings().getString("localPKG"), R"({"json":4})");
}

TEST(TextQueue, AFailingQueuedTextJobIsTriedThreeTimesThenDropped) {
  ContentWorld world(freshDir("queue"));
  auto& dl = world.downloader();
  world.frame();  // an empty queue: nothing happens
  EXPECT_TRUE(dl.DownloadTxts.empty());

  int calls = 0;
  std::vector<DownloadState> states;
  // Refused by the HTTP client at once (not http), so every start fails.
  auto job = dl.DownloadTxt("ftp://127.0.0.1/never.txt", "texts/never.txt", true, [&](DownloadObj& o) {
    ++calls;
    states.push_back(o.state);
  });
  // Queueing does not start the job: it stays idle with one entry in the queue until frames are
  // run.
  EXPECT_EQ(job->state, DownloadState::idle);
  ASSERT_EQ(dl.DownloadTxts.size(), 1u);
  ASSERT_TRUE(world.pumpUntil([&] { return dl.DownloadTxts.empty(); }, 10));
  // Each failed try calls the callback once with the state fail, so three tries give three calls,
  // and the third failure takes the job out of the queue.
  EXPECT_EQ(job->TryTimes, 3);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(states, std::vector<DownloadState>(3, DownloadState::fail));

  // Started a fourth time outside the queue, it gives up.
  job->BeginDownload();
  // TryTimes is already at 3, so this start changes the state to NotDownLoadAnymore instead of
  // trying again. The callback still runs, which makes the fourth call.
  EXPECT_EQ(job->state, DownloadState::NotDownLoadAnymore);
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(fs::exists(world.dataDir() / "texts/never.txt"));
}

TEST(Archives, ABuiltinArchiveLoadsOnceAndIsReusedFromTheRegistry) {
  ContentWorld world(freshDir("archive"));
  // Built-in archives are looked for under Android by bare name, without the Pkg folder and the
  // .data ending that built-in packages have.
  writeFile(world.packagedDir() / "Android/zhuanchang", package(1, {{"skeleton.json", "{}"}}));
  auto& dl = world.downloader();
  std::shared_ptr<AssetArchive> first;
  auto a = dl.DownloadArchive("zhuanchang", 1, false, [&](DownloadArchiveObj& o) { first = o.asset; });
  ASSERT_TRUE(world.pumpUntil([&] { return a->state == DownloadState::finish; }));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->has("skeleton.json"));
  EXPECT_EQ(GameAssets::getAsset("zhuanchang"), first);

  // Gone from disk: the second request must not need it.
  fs::remove_all(world.packagedDir() / "Android");
  eng::LogCapture cap;
  auto b = dl.DownloadArchive("zhuanchang", 1, false);
  // No frame runs between the request and this check, so a registered archive has to complete the
  // job synchronously; callers may find it finished before they hold the returned job.
  EXPECT_EQ(b->state, DownloadState::finish);  // at once, within the call
  EXPECT_EQ(b->asset, first);
  EXPECT_TRUE(cap.contains("load local true"));
  EXPECT_EQ(world.http().inFlight(), 0u);
}

TEST(Archives, NoArchiveAnywhereFailsWithoutRegistering) {
  ContentWorld world(freshDir("archive_none"));
  bool called = false;
  auto job = world.downloader().DownloadArchive("missing", 1, false, [&](DownloadArchiveObj&) { called = true; });
  // The wait is on the callback, as the job never reaches finish here and waiting for that state
  // would only run into the time limit.
  ASSERT_TRUE(world.pumpUntil([&] { return called; }));
  EXPECT_EQ(job->state, DownloadState::fail);
  EXPECT_FALSE(job->asset);
  EXPECT_FALSE(GameAssets::getAsset("missing"));
}

TEST(PictureCache, TheOldestResponseIsReleasedBeforeTheNextLoad) {
  ContentWorld world(freshDir("piccache"));
  auto& loader = world.loader();
  // The loop includes 1000, so it adds 1001 responses, one more than the cache keeps after a trim.
  for (int i = 0; i <= 1000; ++i) loader.DictAdd("u" + std::to_string(i), std::make_shared<WebResponse>());
  loader.DictAdd("u5", std::make_shared<WebResponse>());  // already there: not added twice
  // dictRES serves look-ups and listRES keeps the order of arrival, so the two must hold the same
  // names. Adding does not trim, which is why both stand at 1001 here.
  EXPECT_EQ(loader.dictRES.size(), 1001u);
  EXPECT_EQ(loader.listRES.size(), 1001u);
  // The next picture load trims first (this one fails: no such file and no server).
  world.run(loader.LoadPictureFromLocal("nothing.png", nullptr));
  auto job = std::make_shared<DownloadObj>();
  job->downloadType = DownloadType::Texture;
  // The HTTP client refuses this scheme at once, so the load fails without a network and adds no
  // response of its own to the counts below.
  job->downloadUrl = "ftp://127.0.0.1/x.png";
  world.run(loader.pictureLoader(job, ""));
  EXPECT_EQ(loader.dictRES.size(), 1000u);
  // u0 arrived first and is the one released; u1 moves to the front and would be the next to go.
  EXPECT_FALSE(loader.Has("u0"));
  EXPECT_TRUE(loader.Has("u1"));
  EXPECT_EQ(loader.listRES.front(), "u1");
  EXPECT_EQ(job->state, DownloadState::fail);
}
