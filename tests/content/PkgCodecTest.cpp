#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "content/PkgCodec.h"

namespace fs = std::filesystem;
using pkgfmt::Entry;

namespace {

std::string compressed(const std::string& body) {
  std::string file, err;
  EXPECT_TRUE(pkgfmt::compress(body, file, err)) << err;
  return file;
}

void putLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A body with a hand-written table, for lengths that the encoder would never write.
std::string rawBody(int32_t count, std::vector<std::pair<int32_t, int32_t>> table, const std::string& tail) {
  std::string b;
  putLe32(b, 7);
  putLe32(b, uint32_t(count));
  for (auto [n, d] : table) {
    putLe32(b, uint32_t(n));
    putLe32(b, uint32_t(d));
  }
  return b + tail;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeAll(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

fs::path tempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("petalune_codec_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

int run(const std::string& cmd, std::string* out = nullptr) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::string text;
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  int rc = ::pclose(p);
  if (out) *out = text;
  return WEXITSTATUS(rc);
}

}  // namespace

TEST(PkgCodec, RoundTripKeepsOrderNamesAndBytes) {
  const std::vector<Entry> entries = {
      {"json/mergeitemdata.json", R"({"a":[1,2,3]})"},
      {"json/empty.json", ""},
      {"json/ChineseSimplified.json", "{\"k\":\"你好\"}"},
      {"bin/blob", std::string("\0\x01\xff\x80", 4)},
  };
  std::string storage, err;
  pkgfmt::BodyView body;
  ASSERT_TRUE(pkgfmt::decodeFile(compressed(pkgfmt::encodeBody(42, entries)), storage, body, err)) << err;
  EXPECT_EQ(body.version, 42);
  ASSERT_EQ(body.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(body.entries[i].name, entries[i].name);
    EXPECT_EQ(body.entries[i].data, entries[i].data);
  }
}

TEST(PkgCodec, EmptyPackageAndLargeBody) {
  std::string storage, err;
  pkgfmt::BodyView body;
  ASSERT_TRUE(pkgfmt::decodeFile(compressed(pkgfmt::encodeBody(3, {})), storage, body, err)) << err;
  EXPECT_EQ(body.version, 3);
  EXPECT_TRUE(body.entries.empty());

  // Several MB of varied text: the buffer sizing from the header has to be right.
  std::string big;
  for (uint64_t i = 0; big.size() < (5u << 20); ++i) big += "{\"id\":" + std::to_string(i * 7919 % 100003) + "},";
  ASSERT_TRUE(pkgfmt::decodeFile(compressed(pkgfmt::encodeBody(1, {{"json/big.json", big}})), storage, body, err));
  ASSERT_EQ(body.entries.size(), 1u);
  EXPECT_EQ(body.entries[0].data, big);
}

TEST(PkgCodec, HeaderCarriesTheRealUncompressedSize) {
  const std::string body = pkgfmt::encodeBody(1, {{"json/a.json", "{}"}});
  const std::string file = compressed(body);
  ASSERT_GE(file.size(), pkgfmt::kHeaderSize);
  uint64_t size = 0;
  std::memcpy(&size, file.data() + 5, 8);  // little-endian host
  EXPECT_EQ(size, body.size());
}

TEST(PkgCodec, BadInputIsADecodeError) {
  const std::string good = compressed(pkgfmt::encodeBody(1, {{"json/a.json", std::string(2000, 'x') + "tail"}}));
  std::string cut = good.substr(0, good.size() / 2);
  std::string badProps = good;
  badProps[0] = char(0xFF);  // lc/lp/pb out of range
  std::string flipped = good;
  for (size_t i = 20; i < flipped.size() - 4; i += 3) flipped[i] = char(flipped[i] ^ 0x5A);

  struct Case {
    const char* what;
    std::string file;
    const char* errorHas;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "13-byte header"},
      {"shorter than the header", good.substr(0, 12), "13-byte header"},
      {"header only", good.substr(0, 13), "LZMA"},
      {"cut stream", cut, "LZMA"},
      {"bad properties", badProps, "LZMA"},
      {"flipped bytes", flipped, "LZMA"},
      {"body shorter than its head", compressed("abc"), "8-byte head"},
      {"table past the end", compressed(rawBody(3, {{1, 1}}, "ab")), "entry table"},
      {"huge count", compressed(rawBody(0x7fffffff, {}, "")), "entry table"},
      {"negative count", compressed(rawBody(-1, {}, "")), "negative entry count"},
      {"negative length", compressed(rawBody(1, {{-4, 1}}, "abcdef")), "negative length"},
      {"data past the end", compressed(rawBody(1, {{1, 50}}, "abc")), "runs past the end"},
      {"name past the end", compressed(rawBody(1, {{50, 0}}, "abc")), "runs past the end"},
      {"second entry past the end", compressed(rawBody(2, {{1, 1}, {1, 9}}, "abcd")), "entry 1"},
      {"absolute name", compressed(pkgfmt::encodeBody(1, {{"/etc/passwd", "x"}})), "unsafe name"},
      {"dot-dot segment", compressed(pkgfmt::encodeBody(1, {{"json/../../x", "x"}})), "unsafe name"},
      {"dot-dot name", compressed(pkgfmt::encodeBody(1, {{"..", "x"}})), "unsafe name"},
      {"backslash dot-dot", compressed(pkgfmt::encodeBody(1, {{"a\\..\\..\\x", "x"}})), "unsafe name"},
      {"drive letter", compressed(pkgfmt::encodeBody(1, {{"C:/x", "x"}})), "unsafe name"},
      {"empty name", compressed(pkgfmt::encodeBody(1, {{"", "x"}})), "unsafe name"},
      {"NUL in name", compressed(pkgfmt::encodeBody(1, {{std::string("a\0b", 3), "x"}})), "unsafe name"},
      {"unsafe name after a good one",
       compressed(pkgfmt::encodeBody(1, {{"json/ok.json", "{}"}, {"../x", "x"}})), "entry 1"},
  };
  for (const auto& c : cases) {
    std::string storage, err;
    pkgfmt::BodyView body;
    EXPECT_FALSE(pkgfmt::decodeFile(c.file, storage, body, err)) << c.what;
    EXPECT_NE(err.find(c.errorHas), std::string::npos) << c.what << ": " << err;
    EXPECT_TRUE(body.entries.empty()) << c.what;
  }
}

// Sizes and dictionaries from a hostile header are refused before they are allocated; the
// limits are the caller's (the game's content settings).
TEST(PkgCodec, LimitsRefuseSizeBombs) {
  const pkgfmt::Limits limits{1u << 20, 16u << 20};
  const std::string zeros = pkgfmt::encodeBody(1, {{"json/zero.json", std::string(2u << 20, '\0')}});
  std::string known = compressed(zeros);
  std::string unknown = known;  // the same stream with "size unknown" in the header
  for (int i = 5; i < 13; ++i) unknown[i] = char(0xFF);
  std::string hugeDict = compressed(pkgfmt::encodeBody(1, {{"a", "b"}}));
  for (int i = 1; i < 5; ++i) hugeDict[i] = char(0xFF);  // a 4 GiB dictionary
  std::string claims1GiB = compressed(pkgfmt::encodeBody(1, {{"a", "b"}}));
  const uint64_t gib = 1ull << 30;
  std::memcpy(claims1GiB.data() + 5, &gib, 8);

  struct Case {
    const char* what;
    std::string file;
    const char* errorHas;
  };
  const std::vector<Case> cases = {
      {"declared body past the limit", known, "more than the limit of 1048576"},
      {"unknown size inflating past the limit", unknown, "exceeds the size limit"},
      {"4 GiB dictionary", hugeDict, "memory limit reached"},
      {"claims 1 GiB, holds a few bytes", claims1GiB, "more than the limit"},
  };
  for (const auto& c : cases) {
    std::string storage, err;
    pkgfmt::BodyView body;
    EXPECT_FALSE(pkgfmt::decodeFile(c.file, storage, body, err, limits)) << c.what;
    EXPECT_NE(err.find(c.errorHas), std::string::npos) << c.what << ": " << err;
    EXPECT_LE(storage.capacity(), limits.maxBody + 1) << c.what;
  }
  // Under the default limits the dictionary is still refused, and a 1 GiB claim that the
  // stream does not back is found out without allocating the claim.
  std::string out, err;
  EXPECT_FALSE(pkgfmt::decompress(hugeDict, out, err));
  EXPECT_NE(err.find("memory limit"), std::string::npos) << err;
  EXPECT_FALSE(pkgfmt::decompress(claims1GiB, out, err));
  EXPECT_LT(out.capacity(), size_t(64) << 20);
  // Within the limits the same stream decodes.
  pkgfmt::BodyView body;
  EXPECT_TRUE(pkgfmt::decodeFile(known, out, body, err, {4u << 20, 16u << 20})) << err;
}

TEST(PkgCodec, SafeNamesStayAccepted) {
  for (const char* n : {"json/a.json", "a", "game/sub/dir/file.bin", "x..y", "..a/b", "./a", "a/.../b"})
    EXPECT_TRUE(pkgfmt::isSafeEntryName(n)) << n;
}

TEST(PkgCodec, ReadsAFileWrittenByXz) {
  const fs::path dir = tempDir("xz");
  const std::string body =
      pkgfmt::encodeBody(9, {{"json/taskGroup.json", "{\"stage1\":[]}"}, {"json/none.txt", ""}});
  writeAll(dir / "body.bin", body);
  ASSERT_EQ(run("xz --format=lzma -c " + (dir / "body.bin").string() + " > " + (dir / "xz.data").string()), 0);

  std::string storage, err;
  pkgfmt::BodyView view;
  ASSERT_TRUE(pkgfmt::decodeFile(readAll(dir / "xz.data"), storage, view, err)) << err;
  EXPECT_EQ(view.version, 9);
  ASSERT_EQ(view.entries.size(), 2u);
  EXPECT_EQ(view.entries[0].name, "json/taskGroup.json");
  EXPECT_EQ(view.entries[0].data, "{\"stage1\":[]}");
  EXPECT_EQ(view.entries[1].data, "");

  std::string listed;
  ASSERT_EQ(run(std::string(PETALUNE_BINARY_DIR) + "/tools/pkgtool/pkgtool list " + (dir / "xz.data").string(), &listed), 0);
  EXPECT_EQ(listed, "version 9\njson/taskGroup.json 13\njson/none.txt 0\n");
  fs::remove_all(dir);
}

TEST(Pkgtool, PackListUnpackEndToEnd) {
  const fs::path dir = tempDir("tool");
  const std::string tool = std::string(PETALUNE_BINARY_DIR) + "/tools/pkgtool/pkgtool";
  writeAll(dir / "src/b.json", "{\"b\":2}");
  writeAll(dir / "src/a/z.json", "[]");
  writeAll(dir / "src/a/empty.txt", "");
  writeAll(dir / "src/.gitkeep", "");

  std::string out;
  ASSERT_EQ(run(tool + " pack --name json --version 5 --prefix json/ --out " + (dir / "json.data").string() + " " +
                (dir / "src").string(), &out), 0) << out;
  ASSERT_EQ(run(tool + " list " + (dir / "json.data").string(), &out), 0) << out;
  // Sorted by relative path, "/" separators, hidden files left out.
  EXPECT_EQ(out, "version 5\njson/a/empty.txt 0\njson/a/z.json 2\njson/b.json 7\n");

  // xz reads what pkgtool writes.
  ASSERT_EQ(run("xz --format=lzma -dc " + (dir / "json.data").string() + " > " + (dir / "body.bin").string()), 0);
  EXPECT_EQ(readAll(dir / "body.bin"),
            pkgfmt::encodeBody(5, {{"json/a/empty.txt", ""}, {"json/a/z.json", "[]"}, {"json/b.json", "{\"b\":2}"}}));

  ASSERT_EQ(run(tool + " unpack " + (dir / "json.data").string() + " " + (dir / "out").string(), &out), 0) << out;
  EXPECT_EQ(readAll(dir / "out/json/a/z.json"), "[]");
  EXPECT_EQ(readAll(dir / "out/json/b.json"), "{\"b\":2}");
  EXPECT_TRUE(fs::exists(dir / "out/json/a/empty.txt"));

  // Unpacking over an earlier unpack leaves the files that already hold their bytes alone and
  // mends the rest: one edited in place to the same length, one truncated, one deleted.
  auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  writeAll(dir / "out/json/b.json", "{\"b\":3}");
  writeAll(dir / "out/json/a/empty.txt", "stale");
  fs::remove(dir / "out/json/a/z.json");
  ASSERT_EQ(run(tool + " unpack " + (dir / "json.data").string() + " " + (dir / "out").string(), &out), 0) << out;
  EXPECT_EQ(readAll(dir / "out/json/b.json"), "{\"b\":2}");
  EXPECT_EQ(readAll(dir / "out/json/a/empty.txt"), "");
  EXPECT_EQ(readAll(dir / "out/json/a/z.json"), "[]");
  const ino_t b = inode(dir / "out/json/b.json"), z = inode(dir / "out/json/a/z.json");
  ASSERT_EQ(run(tool + " unpack " + (dir / "json.data").string() + " " + (dir / "out").string(), &out), 0) << out;
  EXPECT_EQ(inode(dir / "out/json/b.json"), b) << "an unchanged file was written again";
  EXPECT_EQ(inode(dir / "out/json/a/z.json"), z) << "an unchanged file was written again";
  EXPECT_NE(b, ino_t(0));
  // A name that comes twice: the last copy wins, even when the folder held it already.
  writeAll(dir / "dup.data", compressed(pkgfmt::encodeBody(1, {{"d.txt", "one"}, {"d.txt", "two"}})));
  writeAll(dir / "dup/d.txt", "two");
  ASSERT_EQ(run(tool + " unpack " + (dir / "dup.data").string() + " " + (dir / "dup").string(), &out), 0) << out;
  EXPECT_EQ(readAll(dir / "dup/d.txt"), "two");

  // An unsafe package is refused before anything is written.
  writeAll(dir / "evil.data", compressed(pkgfmt::encodeBody(1, {{"fine.txt", "1"}, {"../escaped.txt", "2"}})));
  EXPECT_NE(run(tool + " unpack " + (dir / "evil.data").string() + " " + (dir / "evil").string(), &out), 0);
  EXPECT_NE(out.find("unsafe name"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "evil/fine.txt"));
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));

  // Many entries over a body decoded a step at a time: each lands whole; the same package cut
  // short leaves nothing behind, not even the folders it would have made.
  std::vector<pkgfmt::Entry> many;
  uint32_t seed = 1;
  for (int i = 0; i < 300; ++i) {
    pkgfmt::Entry e{"group" + std::to_string(i % 7) + "/entry" + std::to_string(i) + ".bin", std::string(4096 + i, '\0')};
    for (char& c : e.data) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    many.push_back(std::move(e));
  }
  const std::string manyFile = compressed(pkgfmt::encodeBody(3, many));
  writeAll(dir / "many.data", manyFile);
  ASSERT_EQ(run(tool + " unpack " + (dir / "many.data").string() + " " + (dir / "many").string(), &out), 0) << out;
  for (const auto& e : many) ASSERT_EQ(readAll(dir / "many" / e.name), e.data) << e.name;
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(dir / "many")) files += f.is_regular_file();
  EXPECT_EQ(files, many.size()) << "a temporary was left behind";
  writeAll(dir / "cut.data", manyFile.substr(0, manyFile.size() * 3 / 4));
  EXPECT_NE(run(tool + " unpack " + (dir / "cut.data").string() + " " + (dir / "cut").string(), &out), 0);
  EXPECT_FALSE(fs::exists(dir / "cut/group0")) << "a package cut short left files or folders";

  EXPECT_NE(run(tool + " list " + (dir / "missing.data").string(), &out), 0);
  fs::remove_all(dir);
}
