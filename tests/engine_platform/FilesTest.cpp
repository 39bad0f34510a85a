/*
 * Exercises file access on real temporary directories: scheme stripping, exact reads, atomic
 * writes and the choice of the user data directory. Writes are checked by reading back and by
 * listing the directory, because a leftover temporary would show up as an extra name. One test
 * kills writing child processes to see that a reader finds a complete file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "TempDir.h"
#include "engine/platform/Files.h"

namespace {

using eng::Files;

TEST(Files, StripFileScheme) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"file:///data/user/0/files/a.dat", "/data/user/0/files/a.dat"},
      {"/plain/path", "/plain/path"},
      {"file://", ""},
      {"relative/file://x", "relative/file://x"},  // only a leading scheme
      {"http://host/x", "http://host/x"},
      {"file://file:///x", "file:///x"},  // removed once
  };
  for (const auto& c : cases) EXPECT_EQ(Files::stripFileScheme(c.in), c.out) << c.in;
}

TEST(Files, EveryOperationAcceptsFileAddresses) {
  TempDir dir;
  // The / operator binds tighter than +, so the path is joined first and the scheme put in front
  // of the result.
  const std::string url = "file://" + dir / "sub/deeper/a.txt";
  ASSERT_TRUE(Files::writeAtomic(url, "hello"));  // directories made on the way
  EXPECT_TRUE(Files::exists(url));
  EXPECT_TRUE(Files::isDirectory("file://" + dir / "sub"));
  EXPECT_EQ(Files::readText(url), "hello");
  EXPECT_EQ(Files::list("file://" + dir / "sub/deeper"), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(Files::remove(url));
  EXPECT_FALSE(Files::exists(dir / "sub/deeper/a.txt"));
  EXPECT_TRUE(Files::removeAll("file://" + dir / "sub"));
  EXPECT_FALSE(Files::exists(dir / "sub"));

  Files files("file://" + dir.path, "/packaged");
  EXPECT_EQ(files.writableDir(), dir.path);
  // The leading slash of the argument does not double the separator or replace the base directory.
  EXPECT_EQ(files.writablePath("/gamedb/db_x.dat"), dir.path + "/gamedb/db_x.dat");
  EXPECT_EQ(files.packagedPath("Android/a"), "/packaged/Android/a");
}

TEST(Files, ReadsBytesExactlyAndMissingFilesGiveNothing) {
  TempDir dir;
  // The length is given because the text holds zero bytes, at which the constructor would
  // otherwise stop.
  const std::string bytes("\x00\x01\xff\r\n\x00z", 7);
  ASSERT_TRUE(Files::writeAtomic(dir / "b.bin", bytes));
  EXPECT_EQ(Files::readBytes(dir / "b.bin"), bytes);

  ASSERT_TRUE(Files::writeAtomic(dir / "bom.json", "\xEF\xBB\xBF{\"a\":1}"));
  EXPECT_EQ(Files::readText(dir / "bom.json"), "{\"a\":1}");
  // Three bytes of byte order mark plus seven of JSON; only readText drops the mark.
  EXPECT_EQ(Files::readBytes(dir / "bom.json")->size(), 10u);  // bytes stay as stored

  std::string error;
  EXPECT_EQ(Files::readBytes(dir / "missing", &error), std::nullopt);
  EXPECT_FALSE(error.empty());
  // readText gives the same empty text for a missing and an empty file; telling them apart takes
  // readBytes, which returns nullopt for the missing one.
  EXPECT_EQ(Files::readText(dir / "missing"), "");
  EXPECT_EQ(Files::readText(dir.path), "");  // a directory is not a file
  EXPECT_TRUE(Files::list(dir / "missing").empty());
}

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
  TempDir dir;
  ASSERT_TRUE(Files::writeAtomic(dir / "save.dat", std::string(10000, 'a')));
  // The shorter text after 10000 bytes would expose a write that left the old tail in place.
  ASSERT_TRUE(Files::writeAtomic(dir / "save.dat", "short"));
  EXPECT_EQ(Files::readText(dir / "save.dat"), "short");
  ASSERT_TRUE(Files::writeAtomic(dir / "save.dat", ""));
  EXPECT_EQ(Files::readBytes(dir / "save.dat"), std::string());
  EXPECT_EQ(Files::list(dir.path), std::vector<std::string>{"save.dat"});
}

TEST(Files, FailedAtomicWriteReportsAndCleansUp) {
  TempDir dir;
  ASSERT_TRUE(Files::createDirectories(dir / "target"));
  ASSERT_TRUE(Files::writeAtomic(dir / "target/keep.txt", "x"));
  ASSERT_TRUE(Files::writeAtomic(dir / "plainfile", "x"));

  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"over a directory", dir / "target"},
      {"under a regular file", dir / "plainfile/child.txt"},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Files::writeAtomic(c.path, "new", &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // The comparison needs list() to return names in sorted order, and it would reveal a temporary
  // left by a failed write.
  EXPECT_EQ(Files::list(dir.path), (std::vector<std::string>{"plainfile", "target"}));
  EXPECT_EQ(Files::readText(dir / "target/keep.txt"), "x");
  EXPECT_EQ(Files::readText(dir / "plainfile"), "x");
}

// A writer killed at any moment leaves the whole old or the whole new file.
TEST(Files, AtomicWriteSurvivesAKillAtAnyMoment) {
  TempDir dir;
  const std::string path = dir / "board.dat";
  // Different letters and lengths make a mixed or cut-off file differ from both.
  const std::string a(300000, 'a'), b(200000, 'b');
  ASSERT_TRUE(Files::writeAtomic(path, a));
  for (int round = 0; round < 8; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child loops until it is killed and so never returns into the test runner. It starts
      // with b and then alternates.
      for (int i = 0;; ++i) Files::writeAtomic(path, i % 2 ? a : b);
    }
    // The wait grows from 3 ms to 20.5 ms over the eight rounds, so the kill lands at different
    // points of the writing.
    usleep(3000 + round * 2500);
    kill(pid, SIGKILL);
    // Reaps the child, so no writer is still running when the file is read.
    waitpid(pid, nullptr, 0);
    auto content = Files::readBytes(path);
    ASSERT_TRUE(content);
    EXPECT_TRUE(*content == a || *content == b) << "round " << round << ": " << content->size() << " bytes";
  }
  // The killed writers' temporaries go with the next write.
  ASSERT_TRUE(Files::writeAtomic(path, "done"));
  EXPECT_EQ(Files::list(dir.path), std::vector<std::string>{"board.dat"});
}

TEST(Files, DefaultUserDataDirFollowsXdg) {
  // The environment belongs to the whole process, so both variables are put back at the end;
  // optional keeps unset apart from empty.
  std::optional<std::string> savedXdg, savedHome;
  if (const char* v = getenv("XDG_DATA_HOME")) savedXdg = v;
  if (const char* v = getenv("HOME")) savedHome = v;

  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(Files::defaultUserDataDir(), "/xdg/data/petalune");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(Files::defaultUserDataDir(), "/home/player/.local/share/petalune");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Files::defaultUserDataDir(), "/home/player/.local/share/petalune");

  // No else is needed here: the variable was just unset above, whereas HOME still holds the test's
  // value.
  if (savedXdg) setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
  if (savedHome) setenv("HOME", savedHome->c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
