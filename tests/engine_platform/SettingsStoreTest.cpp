/*
 * Tests the settings stores, above all what the SQLite one leaves on disk when something goes
 * wrong. One group of tests runs on both the in-memory and the SQLite store and holds them to the
 * same reading rules. The others bring a database into some state through a store, raw SQLite
 * calls or a child process, then open a store on it and compare its values, its problem() and the
 * file's bytes. Child processes answer by exit status: 0 is success, another number tells which
 * check failed. The clock is shared by the process, so a test that sets a manual one in the parent
 * puts the system clock back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

#include "TempDir.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SqliteSettingsStore.h"

namespace {

using eng::SettingsStore;
using eng::SqliteSettingsStore;

// Runs body in a child process and returns its exit status. The child never returns into gtest.
int inChild(const std::function<int()>& body) {
  pid_t pid = fork();
  // The child works on a copy of the parent's memory, so its result can come back only as the
  // status. _exit skips exit handlers and the flushing of buffers copied from the parent, which
  // would otherwise print twice.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit status lies between 0 and 255, so -1 can only mean that the child did not end by
  // itself.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<SettingsStore>(const std::string& dir)> make;
};

// gtest finds this by its name when it prints a parameter; without it the raw bytes of the struct
// would be shown.
void PrintTo(const StoreKind& k, std::ostream* os) { *os << k.name; }

class SettingsSemantics : public ::testing::TestWithParam<StoreKind> {
 protected:
  TempDir dir;
  // Declared after dir because it needs the path, and because members are destroyed in reverse:
  // the store closes before its folder's object goes.
  std::unique_ptr<SettingsStore> store = GetParam().make(dir.path);
};

TEST_P(SettingsSemantics, ValuesReadBackExactlyAndAtOnce) {
  // The length is given because a string built from the bare literal would end at the zero byte.
  const std::string withNul("a\0b", 3);
  store->setInt("imin", std::numeric_limits<int32_t>::min());
  store->setInt("imax", std::numeric_limits<int32_t>::max());
  store->setFloat("f", 0.1f);
  store->setString("s", "新手引导 step 7");
  store->setString("nul", withNul);
  store->setString("empty", "");

  EXPECT_EQ(store->getInt("imin"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store->getInt("imax"), std::numeric_limits<int32_t>::max());
  // Compared exactly on purpose: 0.1f has no exact binary form, so a rounding on the way in or out
  // would show here.
  EXPECT_EQ(store->getFloat("f"), 0.1f);
  EXPECT_EQ(store->getString("s"), "新手引导 step 7");
  EXPECT_EQ(store->getString("nul"), withNul);
  EXPECT_TRUE(store->hasKey("empty"));
  // An empty string is a value of its own, so the default must not take its place.
  EXPECT_EQ(store->getString("empty", "def"), "");
}

TEST_P(SettingsSemantics, MissingKeysAndOtherKindsGiveTheDefault) {
  EXPECT_EQ(store->getInt("none", 42), 42);
  EXPECT_EQ(store->getFloat("none", 2.5f), 2.5f);
  EXPECT_EQ(store->getString("none"), "");
  EXPECT_FALSE(store->hasKey("none"));

  store->setInt("k", 7);
  // Kinds are not converted: the integer 7 asked for as a float gives the default, not 7.0.
  EXPECT_EQ(store->getFloat("k", 1.5f), 1.5f);
  EXPECT_EQ(store->getString("k", "d"), "d");
  // A new kind replaces the old value.
  store->setString("k", "text");
  EXPECT_EQ(store->getInt("k", -1), -1);
  EXPECT_EQ(store->getString("k"), "text");
}

TEST_P(SettingsSemantics, DeleteMakesTheKeyAbsent) {
  store->setInt("gold", 100);
  // Committed first, so that the deletion concerns a key the store has already written and not
  // just a pending change.
  store->commitFrame();
  store->deleteKey("gold");
  EXPECT_FALSE(store->hasKey("gold"));
  EXPECT_EQ(store->getInt("gold", -1), -1);
  store->deleteKey("never-there");  // harmless
  store->save();
  EXPECT_FALSE(store->hasKey("gold"));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsSemantics,
    ::testing::Values(StoreKind{"Memory", [](const std::string&) { return std::make_unique<eng::MemorySettingsStore>(); }},
                      StoreKind{"Sqlite",
                                [](const std::string& d) { return std::make_unique<SqliteSettingsStore>(d + "/s.db"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, CommittedFramesSurviveARestartOfTheProcess) {
  TempDir dir;
  const std::string db = dir / "data/settings.db";  // the directory does not exist yet
  {
    SqliteSettingsStore s(db);
    s.setInt("old", 1);
    s.setInt("gone", 2);
  }  // closing commits

  // The first store is closed before the fork, since an open SQLite connection must not be carried
  // into a child process.
  int rc = inChild([&] {
    SqliteSettingsStore s(db);
    if (s.getInt("old") != 1) return 10;
    s.setInt("level", 12);
    s.setFloat("volume", 0.75f);
    s.setString("name", "小花");
    s.deleteKey("gone");
    s.commitFrame();
    _exit(0);  // no destructor: only the frame commit made it to disk
  });
  ASSERT_EQ(rc, 0);

  SqliteSettingsStore s(db);
  EXPECT_TRUE(s.persistent());
  EXPECT_EQ(s.getInt("old"), 1);
  EXPECT_EQ(s.getInt("level"), 12);
  EXPECT_EQ(s.getFloat("volume"), 0.75f);
  EXPECT_EQ(s.getString("name"), "小花");
  EXPECT_FALSE(s.hasKey("gone"));
}

TEST(SqliteSettingsStore, KillLosesOnlyTheFrameInProgress) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  // The child sends one byte through this pipe once frame 2 is set but not committed. Without that
  // signal the kill could come before frame 1 was on disk.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    SqliteSettingsStore s(db);
    // Frame 1: an order delivered and its reward paid.
    s.setInt("orderDone", 1);
    s.setInt("gold", 150);
    s.commitFrame();
    // Frame 2, in progress when the process dies.
    s.setInt("orderDone", 2);
    s.setInt("gold", 300);
    s.setInt("frame2", 1);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // The child must not leave this block: the store's destructor would commit frame 2.
    for (;;) pause();
  }
  // With its own write end closed, the parent's read returns 0 if the child dies early, instead of
  // blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(pid, SIGKILL);
  int status = 0;
  // Waits until the child is really gone, and its file locks with it, before the database is
  // opened again.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  SqliteSettingsStore s(db);
  EXPECT_EQ(s.getInt("orderDone"), 1);
  EXPECT_EQ(s.getInt("gold"), 150);
  EXPECT_FALSE(s.hasKey("frame2"));
}

TEST(SqliteSettingsStore, ANewFileIsWalFromTheStart) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  {
    SqliteSettingsStore s(db);
    s.setInt("gold", 7);
    s.commitFrame();
    // Made without a journal: none is left, and the commits go to the write-ahead log.
    EXPECT_FALSE(eng::Files::exists(db + "-journal"));
    // Checked while the store is open, because SQLite removes the log when the last connection
    // closes cleanly.
    EXPECT_TRUE(eng::Files::exists(db + "-wal"));
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // Write-ahead mode is recorded in the database file itself, so an unrelated connection sees it
  // too.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(raw);
  EXPECT_EQ(SqliteSettingsStore(db).getInt("gold"), 7);
}

struct Corruption {
  const char* name;
  // Spoils the database file at path.
  std::function<void(const std::string& path)> spoil;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

class SqliteCorruption : public ::testing::TestWithParam<Corruption> {};

TEST_P(SqliteCorruption, FileIsMovedAsideAndAFreshStoreWorks) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  GetParam().spoil(db);
  // Kept to prove later that the file was only renamed, not repaired or cut.
  auto spoiled = eng::Files::readBytes(db);
  ASSERT_TRUE(spoiled);

  // A fixed clock makes the new name predictable: its number becomes the suffix after ".corrupt-".
  auto clock = std::make_shared<eng::ManualClock>(1700000000123);
  eng::setClock(clock);
  eng::LogCapture log;
  {
    SqliteSettingsStore s(db);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.movedAsidePath(), db + ".corrupt-1700000000123");
    EXPECT_EQ(s.size(), 0u);
    s.setInt("fresh", 5);
  }
  eng::setClock(std::make_shared<eng::SystemClock>());
  EXPECT_TRUE(log.contains(spdlog::level::err, "corrupt")) << log.text();
  // The bad file is kept, untouched, for a look later.
  EXPECT_EQ(eng::Files::readBytes(db + ".corrupt-1700000000123"), spoiled);

  // The second start finds a sound file, so nothing is moved aside again and the value from the
  // fresh store is there.
  SqliteSettingsStore again(db);
  EXPECT_EQ(again.getInt("fresh"), 5);
  EXPECT_TRUE(again.movedAsidePath().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Spoiled, SqliteCorruption,
    ::testing::Values(
        Corruption{"NotADatabase",
                   [](const std::string& path) {
                     // A SQLite file begins with a fixed header text, so this one is recognisably
                     // not a database from its first bytes.
                     std::ofstream(path) << std::string(8192, 'x') << "this is not a database";
                   }},
        Corruption{"DamagedPage",
                   [](const std::string& path) {
                     {
                       // The inner block closes the store first, so the rows are in the main file
                       // and not just in the write-ahead log when the damage is done.
                       SqliteSettingsStore s(path);
                       for (int i = 0; i < 200; ++i) s.setString("key" + std::to_string(i), std::string(40, 'v'));
                     }
                     // Page 2 holds the table; scribble over it.
                     std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                     // With pages of 4096 bytes, page 1 ends at byte 4095. The junk starts at
                     // 4104, eight bytes into page 2, and runs to 5103, while page 1 with the file
                     // header stays whole.
                     f.seekp(4096 + 8);
                     std::string junk(1000, '\xA5');
                     f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                   }},
        // A new file's first page is written without a journal: a write cut off there.
        Corruption{"FirstPageCutOff",
                   [](const std::string& path) {
                     { SqliteSettingsStore s(path); }
                     // 1000 bytes are less than one page of 4096, so the file starts like a
                     // database but its first page is incomplete.
                     std::filesystem::resize_file(path, 1000);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, LockedDatabaseIsLeftAloneAndTheRunGoesOnInMemory) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  {
    SqliteSettingsStore s(db);
    s.setInt("gold", 99);
  }
  // Another process (here another connection) holds an exclusive lock in rollback mode.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // Rollback mode matters: there an exclusive lock shuts out readers as well, while in write-ahead
  // mode they could still read.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

  {
    SqliteSettingsStore s(db);
    EXPECT_FALSE(s.persistent());
    // A locked file is not a damaged one; moving it aside would take it from the process that is
    // using it.
    EXPECT_TRUE(s.movedAsidePath().empty());
    s.setInt("gold", 5);
    EXPECT_EQ(s.getInt("gold"), 5);
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Neither a renamed copy nor a journal may be left, and the 5 set in memory must not have
  // reached the file, which still gives 99 below.
  EXPECT_EQ(eng::Files::list(dir.path), std::vector<std::string>{"settings.db"});
  SqliteSettingsStore s(db);
  EXPECT_EQ(s.getInt("gold"), 99);
}

}  // namespace

namespace {

int sql(const std::string& db, const std::string& statements) {
  sqlite3* h = nullptr;
  int rc = sqlite3_open(db.c_str(), &h);
  if (rc == SQLITE_OK) rc = sqlite3_exec(h, statements.c_str(), nullptr, nullptr, nullptr);
  // Closed even after a failed open, since SQLite usually hands out a handle then too; closing a
  // null one does nothing.
  sqlite3_close(h);
  return rc;
}

// A saved game: gold and a level, committed and closed.
void savedGame(const std::string& db) {
  SqliteSettingsStore s(db);
  s.setInt("gold", 150);
  s.setString("level", "{\"level\":4}");
}

// Each case opens the store itself, because the obstacle has to be in place before the opening.
struct Unwritable {
  const char* name;
  // Runs `body` on a store opened where nothing can be written; its exit status.
  std::function<int(const std::string& db, const std::function<int(SqliteSettingsStore&)>& body)> run;
};
void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class SqliteUnwritable : public ::testing::TestWithParam<Unwritable> {};

TEST_P(SqliteUnwritable, TheSaveIsReadNothingIsWrittenAndTheStoreSaysSo) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  savedGame(db);
  const auto before = eng::Files::readBytes(db);
  auto clock = std::make_shared<eng::ManualClock>();
  eng::setClock(clock);
  // A case may run this in a forked child. The clock was set before the fork, so the child's store
  // and this lambda share the child's copy of it, and advancing it there works.
  const int rc = GetParam().run(db, [&clock](SqliteSettingsStore& s) {
    if (s.getInt("gold") != 150 || s.getString("level") != "{\"level\":4}") return 10;  // never a new game
    s.setInt("gold", 5);
    // This first failing commit starts the grace period. Without it the commit after the advance
    // would be the first failure, and nothing would be reported yet.
    s.commitFrame();
    if (s.getInt("gold") != 5) return 11;  // the run goes on in memory
    // Writes that keep failing are a problem once they have failed for the grace period.
    clock->advance(SqliteSettingsStore::kWriteFailureGraceSeconds);
    s.commitFrame();
    if (s.persistent() || s.problem() != eng::StoreProblem::CannotWrite) return 12;
    return 0;
  });
  eng::setClock(std::make_shared<eng::SystemClock>());
  EXPECT_EQ(rc, 0);
  std::error_code ec;
  // In one case a folder stands at this path and would hinder the reopening below. The form with
  // an error code does not throw.
  std::filesystem::remove_all(db + "-shm", ec);
  EXPECT_EQ(eng::Files::readBytes(db), before);
  SqliteSettingsStore again(db);
  EXPECT_EQ(again.getInt("gold"), 150);
  EXPECT_EQ(again.problem(), eng::StoreProblem::None);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, SqliteUnwritable,
    ::testing::Values(
        // A folder the player may read but not write (root is made somebody else for it).
        Unwritable{"ReadOnlyFolder",
                   [](const std::string& db, const std::function<int(SqliteSettingsStore&)>& body) {
                     const std::string folder = std::filesystem::path(db).parent_path().string();
                     // Everybody may read and enter the folder, nobody may write, so SQLite cannot
                     // create its side files next to the database.
                     chmod(folder.c_str(), 0555);
                     int rc = inChild([&] {
                       // Root is not held back by permission bits, so the child gives up root
                       // first. That cannot be undone, which is why it happens in a child.
                       if (geteuid() == 0 && setuid(65534) != 0) _exit(20);
                       SqliteSettingsStore s(db);
                       _exit(body(s));
                       // Not reached, but it gives the lambda the int result that inChild expects.
                       return 0;
                     });
                     // Write permission comes back so that the folder's contents can be changed
                     // and removed again.
                     chmod(folder.c_str(), 0700);
                     return rc;
                   }},
        // The journal's shared-memory file is unusable: a folder stands in its place.
        Unwritable{"JournalUnusable",
                   [](const std::string& db, const std::function<int(SqliteSettingsStore&)>& body) {
                     std::filesystem::create_directory(db + "-shm");
                     // This case stays in the test's own process, so the store is also destroyed
                     // here, and its closing must leave the file's bytes alone too.
                     SqliteSettingsStore s(db);
                     return body(s);
                   }},
        // No file may grow: a full disk.
        Unwritable{"FullDisk",
                   [](const std::string& db, const std::function<int(SqliteSettingsStore&)>& body) {
                     return inChild([&] {
                       // Writing past the size limit raises SIGXFSZ, which kills the process by
                       // default. Ignored, the write just fails with an error, as on a full disk.
                       signal(SIGXFSZ, SIG_IGN);
                       struct rlimit lim{0, 0};
                       // The hard limit drops to 0 as well, and an ordinary process cannot raise
                       // it again, so this has to stay in a child.
                       setrlimit(RLIMIT_FSIZE, &lim);
                       SqliteSettingsStore s(db);
                       _exit(body(s));
                       return 0;
                     });
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk full for a moment: the frames' commits fail, then one succeeds. Nothing was lost, so
// the store never says it cannot write; only failures lasting the grace period do.
TEST(SqliteSettingsStore, AMomentaryWriteFailureIsRetriedAndIsNoProblem) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  savedGame(db);
  const int rc = inChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    auto clock = std::make_shared<eng::ManualClock>();
    eng::setClock(clock);
    SqliteSettingsStore s(db);
    if (s.problem() != eng::StoreProblem::None) return 10;
    auto diskFull = [](bool full) {
      // Only the soft limit changes; the hard one stays unlimited, so that the same process can
      // make room again.
      struct rlimit lim{full ? 0 : RLIM_INFINITY, RLIM_INFINITY};
      return setrlimit(RLIMIT_FSIZE, &lim) == 0;
    };
    if (!diskFull(true)) return 11;
    s.setInt("gold", 151);
    // The last of these commits comes 119/60 s, about 1.98 s, after the first, so the grace period
    // has to be longer than that for this test to hold.
    for (int frame = 0; frame < 120; ++frame) {  // two seconds of frames
      s.commitFrame();
      if (s.problem() != eng::StoreProblem::None) return 12;
      clock->advance(1.0 / 60);
    }
    if (!diskFull(false)) return 13;
    // Writes the value that has been waiting since the first failure and ends that run of
    // failures.
    s.commitFrame();
    if (s.problem() != eng::StoreProblem::None) return 14;

    // Failing again starts a new grace period, and a failure that lasts it is reported.
    if (!diskFull(true)) return 15;
    // A new value, so that the next commit has something to write and can fail.
    s.setInt("gold", 152);
    s.commitFrame();
    if (s.problem() != eng::StoreProblem::None) return 16;
    clock->advance(SqliteSettingsStore::kWriteFailureGraceSeconds);
    s.commitFrame();
    if (s.problem() != eng::StoreProblem::CannotWrite) return 17;
    if (!diskFull(false)) return 18;
    s.commitFrame();
    // The report is not final: one commit that succeeds takes it back, and 152 is then in the
    // file.
    if (s.problem() != eng::StoreProblem::None) return 19;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  SqliteSettingsStore again(db);
  EXPECT_EQ(again.getInt("gold"), 152);
}

TEST(SqliteSettingsStore, ASaveThatCannotBeReadIsNeverWrittenOver) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  savedGame(db);
  // Leaves write-ahead mode, so that the exclusive lock below keeps readers out. It rewrites the
  // file's header, so the bytes to compare are read only afterwards.
  sql(db, "PRAGMA journal_mode=DELETE");
  const auto before = eng::Files::readBytes(db);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE settings SET value = 1 WHERE key = 'gold';", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);  // a write cut off halfway: its journal is there
  {
    SqliteSettingsStore s(db);
    EXPECT_EQ(s.problem(), eng::StoreProblem::CannotRead);
    // The store runs empty because it could not read. The 7 set next must stay in memory even when
    // the store closes, or it would replace the real save.
    EXPECT_EQ(s.size(), 0u);
    s.setInt("gold", 7);
  }
  // The other connection takes its half-done update back, so any difference from the earlier bytes
  // would come from the store.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(eng::Files::readBytes(db), before);
}

TEST(SqliteSettingsStore, ALayoutOfANewerBuildIsReadButNeverWrittenInto) {
  struct Case {
    const char* name;
    const char* change;
  };
  // The first case changes only the layout number, the second only the columns, so the store has
  // to notice either one without the other.
  for (Case c : {Case{"newer layout number", "PRAGMA user_version=2"},
                 Case{"a column this build does not know",
                      "CREATE TABLE s2 (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value, "
                      "stamp INTEGER NOT NULL); INSERT INTO s2 SELECT key, kind, value, 1 FROM settings; "
                      "DROP TABLE settings; ALTER TABLE s2 RENAME TO settings"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string db = dir / "settings.db";
    savedGame(db);
    ASSERT_EQ(sql(db, c.change), SQLITE_OK);
    const auto before = eng::Files::readBytes(db);
    eng::LogCapture log;
    {
      SqliteSettingsStore s(db);
      EXPECT_EQ(s.getInt("gold"), 150);
      EXPECT_EQ(s.problem(), eng::StoreProblem::NewerLayout);
      EXPECT_FALSE(s.persistent());
      s.setInt("gold", 5);
      // An explicit save must neither write nor clear the problem, which is checked again after
      // it.
      s.save();
      EXPECT_EQ(s.problem(), eng::StoreProblem::NewerLayout);
    }
    EXPECT_TRUE(log.contains(spdlog::level::err, "settings store")) << log.text();
    // Compared after the store has closed, since closing is one more moment at which it might
    // write.
    EXPECT_EQ(eng::Files::readBytes(db), before);
  }
  // This build's own files carry its layout number.
  TempDir dir;
  savedGame(dir / "settings.db");
  SqliteSettingsStore s(dir / "settings.db");
  EXPECT_EQ(s.problem(), eng::StoreProblem::None);
}

TEST(SqliteSettingsStore, ValuesOfTheWrongKindAreLoggedAndSetAside) {
  TempDir dir;
  const std::string db = dir / "settings.db";
  savedGame(db);
  // Rows are key, kind and value. The bad ones hold text, a fraction, a number above the 32-bit
  // maximum of 2147483647, NULL, text in a row of kind 2, an unknown kind, and a kind that is no
  // number. The last two rows are readable. The conflict clause is needed because gold already
  // exists.
  ASSERT_EQ(sql(db,
                "INSERT INTO settings VALUES ('gold', 1, 'lots'), ('diamonds', 1, 3.5), ('exp', 1, 5000000000), "
                "('energy', 1, NULL), ('volume', 2, 'loud'), ('odd', 7, 1), ('kindless', 'x', 1), "
                "('ok', 1, 12), ('digits', 3, 42) "
                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"),
            SQLITE_OK);
  eng::LogCapture log;
  {
    SqliteSettingsStore s(db);
    for (const char* key : {"gold", "diamonds", "exp", "energy", "volume", "odd", "kindless"}) {
      SCOPED_TRACE(key);
      EXPECT_FALSE(s.hasKey(key));
      EXPECT_TRUE(s.hasKey(std::string(key) + ".corrupt"));
      EXPECT_TRUE(log.contains(spdlog::level::err, std::string("\"") + key + "\" holds")) << log.text();
    }
    // The refused value is kept as text under the key with ".corrupt" added, so nothing is lost:
    // 5000000000 becomes the string "5000000000".
    EXPECT_EQ(s.getString("gold.corrupt"), "lots");
    EXPECT_EQ(s.getString("exp.corrupt"), "5000000000");
    EXPECT_EQ(s.getInt("ok"), 12);
    // A number in a row of kind 3 is not refused; it reads as its digits.
    EXPECT_EQ(s.getString("digits"), "42");
  }
  // Set aside in the file as well: the next start reads the same, without a word.
  eng::LogCapture quiet;
  // Opened after the capture exists, so that a message logged during the opening would be caught
  // as well.
  SqliteSettingsStore s(db);
  EXPECT_FALSE(s.hasKey("gold"));
  EXPECT_EQ(s.getString("gold.corrupt"), "lots");
  EXPECT_FALSE(quiet.contains(spdlog::level::err, "holds"));
}

}  // namespace
