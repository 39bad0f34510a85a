// pkgtool: build, list and unpack Petalune content packages.
//   pkgtool pack --name NAME --version N --out FILE [--prefix P] DIR
//   pkgtool list FILE
//   pkgtool unpack FILE DIR
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "content/PkgCodec.h"

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& p, std::string& out) {
  // Straight into a buffer of the file's size: no stream copies (unpack reads whole folders).
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  out.clear();
  if (!ec) out.resize(size_t(size));
  size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  out.resize(got);
  // Whatever is there beyond the size it had when asked (or all of it when unknown).
  char chunk[65536];
  for (size_t k; (k = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, k);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Whole-file write through a temporary in the same folder, so a half-written package never
// replaces a good one.
bool writeFileAtomic(const fs::path& p, std::string_view data, std::string& error) {
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot open " + tmp.string();
      return false;
    }
    out.write(data.data(), std::streamsize(data.size()));
    out.flush();
    if (!out) {
      error = "cannot write " + tmp.string();
      out.close();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    error = "cannot rename onto " + p.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// Whether the file already holds exactly these bytes. Reading a file back is several times
// cheaper than writing it anew through a temporary, and unpacking over an earlier unpack
// finds most files unchanged.
bool sameContent(const fs::path& p, std::string_view data) {
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  if (ec || size != data.size()) return false;
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  thread_local std::string buf;
  buf.resize(std::min<size_t>(data.size(), size_t(1) << 20));
  size_t at = 0;
  bool same = true;
  while (same && at < data.size()) {
    const size_t want = std::min(buf.size(), data.size() - at);
    const size_t got = std::fread(buf.data(), 1, want, f);
    same = got == want && std::memcmp(buf.data(), data.data() + at, got) == 0;
    at += got;
  }
  // Longer than it said (grew while read): not the same.
  same = same && std::fgetc(f) == EOF;
  std::fclose(f);
  return same;
}

bool hiddenSegment(const fs::path& rel) {
  for (const auto& part : rel) {
    const std::string s = part.string();
    if (!s.empty() && s[0] == '.') return true;
  }
  return false;
}

int pack(const std::string& name, int version, const std::string& outFile, const std::string& prefix,
         const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::cerr << "pkgtool: not a directory: " << dir << "\n";
    return 1;
  }
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path rel = fs::relative(it->path(), dir);
    // Editor and VCS leftovers (".gitkeep", ".#file", ".swp") are not content.
    if (hiddenSegment(rel)) continue;
    names.push_back(rel.generic_string());
  }
  if (ec) {
    std::cerr << "pkgtool: cannot walk " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(names.begin(), names.end());

  std::vector<pkgfmt::Entry> entries;
  entries.reserve(names.size());
  for (const auto& rel : names) {
    pkgfmt::Entry e;
    e.name = prefix + rel;
    if (!pkgfmt::isSafeEntryName(e.name)) {
      std::cerr << "pkgtool: unsafe entry name: " << e.name << "\n";
      return 1;
    }
    if (!readFile(fs::path(dir) / rel, e.data)) {
      std::cerr << "pkgtool: cannot read " << (fs::path(dir) / rel).string() << "\n";
      return 1;
    }
    entries.push_back(std::move(e));
  }
  std::string body = pkgfmt::encodeBody(version, entries), file, error;
  if (!pkgfmt::compress(body, file, error)) {
    std::cerr << "pkgtool: " << error << "\n";
    return 1;
  }
  if (!writeFileAtomic(outFile, file, error)) {
    std::cerr << "pkgtool: " << error << "\n";
    return 1;
  }
  std::cout << "pkgtool: " << name << " v" << version << ": " << entries.size() << " entries, " << body.size()
            << " -> " << file.size() << " bytes: " << outFile << "\n";
  return 0;
}

bool load(const std::string& file, std::string& raw, std::string& storage, pkgfmt::BodyView& body) {
  if (!readFile(file, raw)) {
    std::cerr << "pkgtool: cannot read " << file << "\n";
    return false;
  }
  std::string error;
  if (!pkgfmt::decodeFile(raw, storage, body, error)) {
    std::cerr << "pkgtool: " << file << ": " << error << "\n";
    return false;
  }
  return true;
}

int list(const std::string& file) {
  std::string raw, storage;
  pkgfmt::BodyView body;
  if (!load(file, raw, storage, body)) return 1;
  std::cout << "version " << body.version << "\n";
  for (const auto& e : body.entries) std::cout << e.name << " " << e.data.size() << "\n";
  return 0;
}

// Writes one entry's bytes to its own temporary beside the final file.
bool writeTemp(const fs::path& p, std::string_view data, std::string& error) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) {
    error = "cannot open " + p.string();
    return false;
  }
  const bool ok = (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size()) & (std::fclose(f) == 0);
  if (!ok) {
    error = "cannot write " + p.string();
    std::error_code ec;
    fs::remove(p, ec);
  }
  return ok;
}

// Unpacking follows the decoder: each entry is compared with the file there or written to a
// temporary as soon as its bytes are decoded, by a few threads, so the files cost little more
// than the decoding. Nothing takes a final name before the whole package decoded and checked
// out; then the temporaries are renamed in entry order (a name that comes twice ends with its
// last copy, as one by one). A package that fails leaves no file behind.
int unpack(const std::string& file, const std::string& dir) {
  std::string raw;
  if (!readFile(file, raw)) {
    std::cerr << "pkgtool: cannot read " << file << "\n";
    return 1;
  }
  struct Item {
    size_t name = 0, nameLen = 0, data = 0, dataLen = 0;
    enum State : char { Pending, Kept, Written, Failed } state = Pending;
    std::string error;
    fs::path temp;  // where it was written (the body may be gone when it is taken back)
  };
  std::string storage;
  std::vector<Item> items;
  std::shared_mutex buffer;  // shared: reading the body; exclusive: the decoder moves it
  std::unique_lock<std::shared_mutex> moveLock(buffer, std::defer_lock);
  std::mutex m;
  std::condition_variable cv;
  bool tableRead = false, done = false;
  std::atomic<bool> failed{false};
  size_t ready = 0, next = 0;  // entries decoded (names checked) / handed out

  // On the decoder's thread, between its steps: the table once it is there, then every entry
  // whose bytes are all decoded.
  auto follow = [&](size_t bytes) {
    if (moveLock.owns_lock()) moveLock.unlock();
    std::lock_guard lock(m);
    const auto* p = reinterpret_cast<const unsigned char*>(storage.data());
    auto le32 = [&](size_t at) { return int32_t(uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24); };
    if (!tableRead && bytes >= 8) {
      const int32_t count = le32(4);
      if (count < 0 || 8 + 8 * uint64_t(count) > bytes) return;
      size_t cursor = 8 + 8 * size_t(count);
      items.resize(size_t(count));
      for (int32_t i = 0; i < count; ++i) {
        const int32_t nl = le32(8 + 8 * size_t(i)), dl = le32(12 + 8 * size_t(i));
        if (nl < 0 || dl < 0) return items.clear();  // the full check below says why
        items[size_t(i)] = {cursor, size_t(nl), cursor + size_t(nl), size_t(dl), Item::Pending, {}, {}};
        cursor += size_t(nl) + size_t(dl);
      }
      tableRead = true;
    }
    const size_t before = ready;
    while (tableRead && ready < items.size() && items[ready].data + items[ready].dataLen <= bytes &&
           pkgfmt::isSafeEntryName(std::string_view(storage).substr(items[ready].name, items[ready].nameLen)))
      ++ready;
    if (ready != before) cv.notify_all();
  };
  pkgfmt::DecodeWatch watch{follow, [&] { moveLock.lock(); }};

  std::mutex dirsLock;
  std::vector<fs::path> madeDirs;  // folders this unpack made, to take back when it fails
  std::unordered_map<std::string, bool> knownDirs;
  auto ensureParent = [&](const fs::path& p) {
    const fs::path parent = p.parent_path();
    std::lock_guard lock(dirsLock);
    auto [it, fresh] = knownDirs.try_emplace(parent.string(), false);
    if (!fresh) return;
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path d = parent; !d.empty() && !fs::exists(d, ec); d = d.parent_path()) missing.push_back(d);
    fs::create_directories(parent, ec);
    madeDirs.insert(madeDirs.end(), missing.begin(), missing.end());
  };
  auto tempOf = [&](size_t i, std::string_view name) {
    fs::path p = fs::path(dir) / std::string(name);
    p += ".unpack-" + std::to_string(i) + ".tmp";
    return p;
  };
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return next < ready || done; });
        if (next >= ready) return;
        i = next++;
      }
      std::shared_lock read(buffer);
      if (failed) return;  // the body is gone
      Item& it = items[i];
      const std::string_view name = std::string_view(storage).substr(it.name, it.nameLen);
      const std::string_view data = std::string_view(storage).substr(it.data, it.dataLen);
      const fs::path target = fs::path(dir) / std::string(name);
      if (sameContent(target, data)) {
        it.state = Item::Kept;
        continue;
      }
      ensureParent(target);
      it.temp = tempOf(i, name);
      it.state = writeTemp(it.temp, data, it.error) ? Item::Written : Item::Failed;
    }
  };
  // The decoder and two or three followers: more only contend with the decoder.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);

  std::string error;
  pkgfmt::BodyView body;
  bool ok = pkgfmt::decompress(raw, storage, error, {}, watch);
  if (!ok) failed = true;  // before the followers may look at the body again
  if (moveLock.owns_lock()) moveLock.unlock();
  // The whole body checked as a plain decode checks it (a bad table, an unsafe name).
  ok = ok && pkgfmt::parseBody(storage, body, error);
  if (ok) follow(storage.size());
  {
    std::lock_guard lock(m);
    // What the followers did not reach (a package cut short) is not handed out.
    done = true;
  }
  cv.notify_all();
  for (auto& t : pool) t.join();
  // A fully checked body whose entries were all followed: anything less is a failed package.
  ok = ok && ready == body.entries.size() && items.size() == body.entries.size();
  if (!ok) {
    std::error_code ec;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].state == Item::Written) fs::remove(items[i].temp, ec);
    std::sort(madeDirs.begin(), madeDirs.end(), [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    for (const auto& d : madeDirs) fs::remove(d, ec);  // only when empty
    std::cerr << "pkgtool: " << file << ": " << (error.empty() ? "the package could not be unpacked" : error) << "\n";
    return 1;
  }

  const size_t n = items.size();
  std::unordered_map<std::string_view, size_t> last;
  for (size_t i = 0; i < n; ++i) last[body.entries[i].name] = i;
  // Renames of different names do not depend on one another: a few threads share them.
  std::atomic<int> failures{0};
  std::atomic<size_t> at{0};
  auto finish = [&] {
    for (size_t i = at++; i < n; i = at++) {
      Item& it = items[i];
      const std::string_view name = body.entries[i].name;
      std::error_code ec;
      if (last.find(name)->second != i) {
        // An earlier copy of a name that comes again: the last copy wins.
        if (it.state == Item::Written) fs::remove(it.temp, ec);
        continue;
      }
      if (it.state == Item::Failed) {
        it.error = "pkgtool: " + it.error;
        ++failures;
        continue;
      }
      if (it.state != Item::Written) continue;
      const fs::path target = fs::path(dir) / std::string(name);
      fs::rename(it.temp, target, ec);
      if (ec) {
        it.error = "pkgtool: cannot rename onto " + target.string() + ": " + ec.message();
        it.state = Item::Failed;
        fs::remove(it.temp, ec);
        ++failures;
      }
    }
  };
  pool.clear();
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(finish);
  finish();
  for (auto& t : pool) t.join();
  for (size_t i = 0; i < n; ++i)
    if (items[i].state == Item::Failed && last.find(body.entries[i].name)->second == i) std::cerr << items[i].error << "\n";
  std::cout << "pkgtool: unpacked " << n - size_t(failures.load()) << " of " << n << " entries into " << dir << "\n";
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Petalune content package tool"};
  app.require_subcommand(1);

  std::string name, out, prefix, dir, file;
  int version = 1;
  auto* packCmd = app.add_subcommand("pack", "pack every file under DIR into a package");
  packCmd->add_option("--name", name, "package name (\"json\", \"game\")")->required();
  packCmd->add_option("--version", version, "package version")->required();
  packCmd->add_option("--out", out, "package file to write")->required();
  packCmd->add_option("--prefix", prefix, "text put before every entry name, e.g. \"json/\"");
  packCmd->add_option("DIR", dir, "folder to pack")->required();

  auto* listCmd = app.add_subcommand("list", "print the version and every entry with its data length");
  listCmd->add_option("FILE", file, "package file")->required();

  std::string unpackDir;
  auto* unpackCmd = app.add_subcommand("unpack", "write every entry under DIR");
  unpackCmd->add_option("FILE", file, "package file")->required();
  unpackCmd->add_option("DIR", unpackDir, "destination folder")->required();

  CLI11_PARSE(app, argc, argv);
  if (*packCmd) return pack(name, version, out, prefix, dir);
  if (*listCmd) return list(file);
  return unpack(file, unpackDir);
}
