#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "engine/platform/FileBatch.h"
#include "engine/platform/Files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> everything(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

// Nothing takes its name before commit; then every file has its bytes, a path started twice
// its last copy, and no temporary is left.
TEST(FileBatch, FilesTakeTheirNamesOnlyOnCommit) {
  TempDir dir;
  eng::Files::writeAtomic(dir / "kept.txt", "old");
  eng::FileBatch batch;
  ASSERT_TRUE(batch.open(dir / "new/deep/a.bin"));
  ASSERT_TRUE(batch.append("he"));
  ASSERT_TRUE(batch.append("llo"));
  ASSERT_TRUE(batch.open(dir / "empty.bin"));
  ASSERT_TRUE(batch.open(dir / "kept.txt"));
  ASSERT_TRUE(batch.append("first"));
  ASSERT_TRUE(batch.open(dir / "kept.txt"));
  ASSERT_TRUE(batch.append("second"));
  EXPECT_FALSE(fs::exists(dir / "new/deep/a.bin"));
  EXPECT_EQ(eng::Files::readText(dir / "kept.txt"), "old");
  EXPECT_TRUE(batch.commit().empty());
  EXPECT_EQ(eng::Files::readText(dir / "new/deep/a.bin"), "hello");
  EXPECT_EQ(eng::Files::readText(dir / "kept.txt"), "second");
  EXPECT_EQ(everything(dir.path), (std::vector<std::string>{"empty.bin", "kept.txt", "new", "new/deep", "new/deep/a.bin"}));
}

// Dropped unfinished, a batch takes back its temporaries and the folders it made, not the ones
// that were there; a file that cannot be named is reported while the others are.
TEST(FileBatch, AbandonedBatchLeavesNothingAndFailuresAreNamed) {
  TempDir dir;
  fs::create_directories(dir / "there");
  {
    eng::FileBatch batch;
    ASSERT_TRUE(batch.open(dir / "there/x.bin"));
    ASSERT_TRUE(batch.append("x"));
    ASSERT_TRUE(batch.open(dir / "made/deeper/y.bin"));
    ASSERT_TRUE(batch.append("y"));
  }
  EXPECT_EQ(everything(dir.path), std::vector<std::string>{"there"});

  fs::create_directories(dir / "taken");  // a folder where a file should go
  eng::FileBatch batch;
  ASSERT_TRUE(batch.open(dir / "taken"));
  ASSERT_TRUE(batch.append("t"));
  ASSERT_TRUE(batch.open(dir / "fine.bin"));
  ASSERT_TRUE(batch.append("f"));
  const auto failed = batch.commit();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].first, dir / "taken");
  EXPECT_EQ(eng::Files::readText(dir / "fine.bin"), "f");
  EXPECT_EQ(everything(dir.path), (std::vector<std::string>{"fine.bin", "taken", "there"}));
}

// Given the size, a file that already holds the bytes is left alone (same inode); one that
// matches for a while and then differs, or holds more, gets the new bytes.
TEST(FileBatch, AFileThatAlreadyHoldsTheBytesIsLeftAlone) {
  TempDir dir;
  auto inode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  eng::Files::writeAtomic(dir / "same.bin", "abcdef");
  eng::Files::writeAtomic(dir / "late.bin", "abcdeX");
  eng::Files::writeAtomic(dir / "first.bin", "Xbcdef");
  eng::Files::writeAtomic(dir / "longer.bin", "abcdefg");
  const ino_t same = inode(dir / "same.bin");
  eng::FileBatch batch;
  for (const char* name : {"same.bin", "late.bin", "first.bin", "longer.bin", "new.bin"}) {
    ASSERT_TRUE(batch.open(dir / name, 6)) << name;
    for (const char* piece : {"ab", "cd", "ef"}) ASSERT_TRUE(batch.append(piece)) << name;
  }
  EXPECT_TRUE(batch.commit().empty());
  for (const char* name : {"same.bin", "late.bin", "first.bin", "longer.bin", "new.bin"})
    EXPECT_EQ(eng::Files::readText(dir / name), "abcdef") << name;
  EXPECT_EQ(inode(dir / "same.bin"), same) << "an unchanged file was written again";
  // Started twice, first with other bytes: the second copy matches the file there, yet the
  // first must not land over it.
  ASSERT_TRUE(batch.open(dir / "same.bin", 6));
  ASSERT_TRUE(batch.append("zzzzzz"));
  ASSERT_TRUE(batch.open(dir / "same.bin", 6));
  ASSERT_TRUE(batch.append("abcdef"));
  EXPECT_TRUE(batch.commit().empty());
  EXPECT_EQ(eng::Files::readText(dir / "same.bin"), "abcdef");
  EXPECT_EQ(everything(dir.path), (std::vector<std::string>{"first.bin", "late.bin", "longer.bin", "new.bin", "same.bin"}));
}

}  // namespace
