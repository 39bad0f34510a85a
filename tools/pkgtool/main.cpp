// pkgtool: build, list and unpack Petalune content packages.
//   pkgtool pack --name NAME --version N --out FILE [--prefix P] DIR
//   pkgtool list FILE
//   pkgtool unpack FILE DIR
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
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

int unpack(const std::string& file, const std::string& dir) {
  std::string raw, storage;
  pkgfmt::BodyView body;
  // decodeFile refuses unsafe names before anything is written.
  if (!load(file, raw, storage, body)) return 1;
  const size_t n = body.entries.size();
  // Which files already hold their bytes: read back by a few threads at once, since most of
  // the time goes to opening and reading files. A name that comes twice is always written, in
  // order, so the last copy wins as it would one by one.
  std::vector<char> keep(n, 0);
  std::unordered_map<std::string_view, int> seen;
  for (const auto& e : body.entries) ++seen[e.name];
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) {
      const auto& e = body.entries[i];
      keep[i] = seen.find(e.name)->second == 1 && sameContent(fs::path(dir) / std::string(e.name), e.data);
    }
  };
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads && t < n; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  int failures = 0;
  for (size_t i = 0; i < n; ++i) {
    if (keep[i]) continue;
    const auto& e = body.entries[i];
    std::string error;
    if (!writeFileAtomic(fs::path(dir) / std::string(e.name), e.data, error)) {
      std::cerr << "pkgtool: " << error << "\n";
      ++failures;
    }
  }
  std::cout << "pkgtool: unpacked " << n - failures << " of " << n << " entries into " << dir << "\n";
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
