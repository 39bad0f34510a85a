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

// A failed compression is reported with EXPECT because the ASSERT macros return without a value,
// which a function that returns a string does not allow. The caller then goes on with whatever is
// in file.
std::string compressed(const std::string& body) {
  std::string file, err;
  EXPECT_TRUE(pkgfmt::compress(body, file, err)) << err;
  return file;
}

// Writes the lowest byte first whatever the host's byte order is: 0x7fffffff becomes FF FF FF 7F.
// Negative lengths arrive here as their two's complement bits, so -1 becomes four FF bytes.
void putLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// A body with a hand-written table, for lengths that the encoder would never write.
std::string rawBody(int32_t count, std::vector<std::pair<int32_t, int32_t>> table, const std::string& tail) {
  // The layout is a head of 8 bytes (version, then entry count), 8 bytes per table row (name
  // length, data length), then the tail. count is written as given and is not compared with the
  // rows in table, which lets a case claim more entries than it has.
  std::string b;
  putLe32(b, 7);
  putLe32(b, uint32_t(count));
  for (auto [n, d] : table) {
    putLe32(b, uint32_t(n));
    putLe32(b, uint32_t(d));
  }
  return b + tail;
}

// A file that cannot be opened gives "" just like an empty one, so a test that cares about the
// difference has to ask fs::exists as well.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream is closed at the end of its statement, so a program started next sees all
// the bytes. An existing file is cut and written in place.
void writeAll(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// The process id keeps test processes that run side by side apart. Anything left in a folder of
// the same name is removed first, so a test starts from an empty one.
fs::path tempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("petalune_codec_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Runs cmd through the shell, so redirections inside it work, and returns the exit code, or -1
// when the pipe could not be opened. Both output streams are collected into one text.
int run(const std::string& cmd, std::string* out = nullptr) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::string text;
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  // The pipe is read to its end before this call. A child with more output than the pipe holds
  // would otherwise block on writing while pclose waits for it to finish.
  int rc = ::pclose(p);
  if (out) *out = text;
  return WEXITSTATUS(rc);
}


// Gathers what a windowed decode tells, checking that each entry's bytes come in order and
// that no window is reused while a hold on it lives.
struct Gatherer : pkgfmt::BodyReader {
  int32_t version = -1;
  size_t announced = 0;
  std::vector<Entry> entries;
  std::vector<std::pair<std::shared_ptr<const void>, std::string>> held;  // the last few pieces
  size_t keep = 0;
  bool inOrder = true, intact = true;
  void head(int32_t v, size_t count) override {
    version = v;
    announced = count;
  }
  void entry(size_t index, std::string_view name, uint64_t) override {
    inOrder = inOrder && index == entries.size();
    entries.push_back({std::string(name), {}});
  }
  void data(size_t index, uint64_t offset, std::string_view bytes, const std::shared_ptr<const void>& hold) override {
    inOrder = inOrder && index + 1 == entries.size() && offset == entries.back().data.size() && !bytes.empty();
    entries.back().data.append(bytes);
    if (keep == 0) return;
    // The views of pieces still held must not have been decoded over.
    for (const auto& [h, copy] : held)
      intact = intact && std::string_view(static_cast<const char*>(h.get()), copy.size()) == copy;
    held.emplace_back(std::shared_ptr<const void>(hold, bytes.data()), std::string(bytes));
    if (held.size() > keep) held.erase(held.begin());
  }
};

}  // namespace

TEST(PkgCodec, RoundTripKeepsOrderNamesAndBytes) {
  // The names are not in alphabetical order, so a codec that sorted them would fail. The contents
  // cover an empty entry, non-ASCII text, and raw bytes with a NUL, whose length is given because
  // the literal would otherwise end at the NUL.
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
  // Has to stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(body.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(body.entries[i].name, entries[i].name);
    EXPECT_EQ(body.entries[i].data, entries[i].data);
  }
}

// A body decoded through small windows: entries that span several windows, one larger than
// every window, empty ones between; the same entries as one whole decode.
TEST(PkgCodec, WindowedDecodeMatchesWholeDecode) {
  std::vector<Entry> entries = {{"a/first.txt", "one"}, {"a/empty", ""}, {"b/large.bin", std::string(5000, '\0')},
                                {"c/mid.bin", std::string(333, '\0')}, {"z", ""}};
  uint32_t seed = 7;
  for (auto& e : entries)
    for (char& c : e.data) c = char((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string file = compressed(pkgfmt::encodeBody(11, entries));
  const pkgfmt::Window windows[] = {{1, 1}, {7, 2}, {64, 3}, {4096, 1}, {}};
  for (const auto& w : windows) {
    Gatherer g;
    g.keep = w.count - 1;  // the decoder still has one window to decode into
    std::string err;
    ASSERT_TRUE(pkgfmt::decodeStream(file, g, err, {}, w)) << w.size << "x" << w.count << ": " << err;
    EXPECT_EQ(g.version, 11);
    EXPECT_EQ(g.announced, entries.size());
    EXPECT_TRUE(g.inOrder) << w.size << "x" << w.count;
    EXPECT_TRUE(g.intact) << w.size << "x" << w.count << ": a held window was decoded over";
    ASSERT_EQ(g.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(g.entries[i].name, entries[i].name);
      EXPECT_EQ(g.entries[i].data, entries[i].data) << entries[i].name << " through " << w.size << "x" << w.count;
    }
  }
  Gatherer empty;
  std::string err;
  ASSERT_TRUE(pkgfmt::decodeStream(compressed(pkgfmt::encodeBody(2, {})), empty, err)) << err;
  EXPECT_EQ(empty.version, 2);
  EXPECT_TRUE(empty.entries.empty());
}

TEST(PkgCodec, EmptyPackageAndLargeBody) {
  std::string storage, err;
  pkgfmt::BodyView body;
  ASSERT_TRUE(pkgfmt::decodeFile(compressed(pkgfmt::encodeBody(3, {})), storage, body, err)) << err;
  EXPECT_EQ(body.version, 3);
  EXPECT_TRUE(body.entries.empty());

  // Several MB of varied text: the buffer sizing from the header has to be right.
  std::string big;
  // The ids jump about instead of counting up: i = 1 gives 7919, and i = 13 gives 102947 % 100003
  // = 2944. The loop ends once the text has reached 5 MiB.
  for (uint64_t i = 0; big.size() < (5u << 20); ++i) big += "{\"id\":" + std::to_string(i * 7919 % 100003) + "},";
  ASSERT_TRUE(pkgfmt::decodeFile(compressed(pkgfmt::encodeBody(1, {{"json/big.json", big}})), storage, body, err));
  ASSERT_EQ(body.entries.size(), 1u);
  EXPECT_EQ(body.entries[0].data, big);
}

TEST(PkgCodec, HeaderCarriesTheRealUncompressedSize) {
  const std::string body = pkgfmt::encodeBody(1, {{"json/a.json", "{}"}});
  const std::string file = compressed(body);
  // Guards the copy below, which reads bytes 5 to 12 of the file.
  ASSERT_GE(file.size(), pkgfmt::kHeaderSize);
  uint64_t size = 0;
  // The header is one properties byte, four bytes of dictionary size, then eight bytes of
  // uncompressed size, which is why the size starts at offset 5.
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
    // Through a small window the same package fails for the same reason.
    Gatherer g;
    err.clear();
    EXPECT_FALSE(pkgfmt::decodeStream(c.file, g, err, {}, {16, 2})) << c.what;
    EXPECT_NE(err.find(c.errorHas), std::string::npos) << c.what << " (windowed): " << err;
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
    Gatherer g;
    err.clear();
    EXPECT_FALSE(pkgfmt::decodeStream(c.file, g, err, limits)) << c.what;
    EXPECT_NE(err.find(c.errorHas), std::string::npos) << c.what << " (windowed): " << err;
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
  Gatherer g;
  EXPECT_TRUE(pkgfmt::decodeStream(known, g, err, {4u << 20, 16u << 20})) << err;
  ASSERT_EQ(g.entries.size(), 1u);
  EXPECT_EQ(g.entries[0].data.size(), size_t(2u << 20));
}

// Several names contain dots without having ".." as a whole segment, so the check has to compare
// segments: a plain search for ".." would refuse "x..y" and "a/.../b".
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
  // xz writes no size and ends with a marker: the windowed decode finds the end the same way.
  Gatherer g;
  ASSERT_TRUE(pkgfmt::decodeStream(readAll(dir / "xz.data"), g, err, {}, {5, 2})) << err;
  ASSERT_EQ(g.entries.size(), 2u);
  EXPECT_EQ(g.entries[0].data, "{\"stage1\":[]}");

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

// Entries larger than the decoder's window, unpacked fresh and over files that match them for
// a while and then differ, and the same package cut inside such an entry.
TEST(Pkgtool, LargeEntriesAcrossWindows) {
  const fs::path dir = tempDir("windows");
  const std::string tool = std::string(PETALUNE_BINARY_DIR) + "/tools/pkgtool/pkgtool";
  uint32_t seed = 3;
  auto noise = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    return s;
  };
  const std::vector<Entry> entries = {{"a.txt", "small first"},
                                      {"big/one.bin", noise(300u << 10)},
                                      {"big/two.bin", noise(700u << 10)},
                                      {"z.txt", "small last"}};
  const std::string file = compressed(pkgfmt::encodeBody(4, entries));
  writeAll(dir / "pkg.data", file);
  const std::string unpack = tool + " unpack " + (dir / "pkg.data").string() + " ";
  auto same = [&](const fs::path& out) {
    for (const auto& e : entries)
      if (readAll(out / e.name) != e.data) return "differs: " + e.name;
    size_t files = 0;
    for (const auto& f : fs::recursive_directory_iterator(out)) files += f.is_regular_file();
    return files == entries.size() ? std::string() : std::to_string(files) + " files";
  };
  auto leftovers = [&] {
    std::string out;
    for (const auto& f : fs::directory_iterator(dir))
      if (f.path().filename().string().find(".unpack-") != std::string::npos) out += f.path().string() + " ";
    return out;
  };
  std::string out;
  ASSERT_EQ(run(unpack + (dir / "out").string(), &out), 0) << out;
  EXPECT_EQ(same(dir / "out"), "");
  EXPECT_EQ(leftovers(), "");

  // Over files that match the entry for some windows and then differ, or only in the last byte,
  // or are one byte longer: each is mended; the untouched one keeps its file.
  const std::string two = entries[2].data;
  struct Edit {
    const char* what;
    std::string one, two;
  };
  std::string late = two, lastByte = two;
  late[500u << 10] ^= 0x40;
  lastByte.back() ^= 0x01;
  const std::vector<Edit> edits = {{"differs after several windows", entries[1].data, late},
                                   {"differs in the last byte", entries[1].data, lastByte},
                                   {"one byte longer", entries[1].data, two + "x"},
                                   {"shorter, first entry differs at once", noise(300u << 10), two.substr(0, 1000)}};
  for (const auto& e : edits) {
    writeAll(dir / "out/big/one.bin", e.one);
    writeAll(dir / "out/big/two.bin", e.two);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "out/z.txt").c_str(), &before), 0);
    ASSERT_EQ(run(unpack + (dir / "out").string(), &out), 0) << e.what << ": " << out;
    EXPECT_EQ(same(dir / "out"), "") << e.what;
    struct stat after {};
    ASSERT_EQ(::stat((dir / "out/z.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << e.what << ": an unchanged file was written again";
  }

  // Cut inside the large entry: into a fresh folder nothing is left, not even the staging
  // folder; over the unpacked folder every file stays as it was and no temporary is left.
  writeAll(dir / "cut.data", file.substr(0, file.size() * 3 / 5));
  const std::string cut = tool + " unpack " + (dir / "cut.data").string() + " ";
  EXPECT_NE(run(cut + (dir / "fresh/deeper").string(), &out), 0);
  EXPECT_NE(out.find("LZMA"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "fresh")) << "a package cut short left a folder";
  EXPECT_EQ(leftovers(), "");
  writeAll(dir / "out/big/two.bin", late);
  EXPECT_NE(run(cut + (dir / "out").string(), &out), 0);
  EXPECT_EQ(readAll(dir / "out/big/two.bin"), late);
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(dir / "out")) files += f.is_regular_file();
  EXPECT_EQ(files, entries.size()) << "a temporary was left behind";
  fs::remove_all(dir);
}
