/*
 * Keeps one process-wide table of files that come in bundles after the start, and the set of
 * bundles already here. readList and expect fill the table, request and requestAll pass bundle
 * names to the fetcher, and arrived records a bundle, which ends the pending state of its files
 * together. The state has no lock, so calls must not overlap between threads.
 */
#include "engine/core/LateFiles.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace eng {

namespace {

struct State {
  std::map<std::string, LateFiles::Entry, std::less<>> files;
  std::set<std::string, std::less<>> arrivedBundles;
  std::set<std::string, std::less<>> asked;  // handed to the fetcher
  std::function<void(const std::string&)> fetch;
  uint64_t generation = 0;
};

State& state() {
  static State s;
  return s;
}

// Keeps empty fields, so "a\t\tb" gives three and an empty line gives one; the result always has a
// first element.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t end = line.find('\t', pos);
    out.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

// The whole field must be a number from 0 up: "12px", "-3" and an empty field all fail.
bool toInt(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && out >= 0;
}

std::string joined(const std::string& root, const std::string& rel) {
  if (root.empty()) return rel;
  return root.back() == '/' ? root + rel : root + "/" + rel;
}

// Rooted, no "..": a list cannot name files outside the resources folder.
bool safeRelative(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  size_t pos = 0;
  // Compares whole segments, so "a/../b" is refused at its second segment while "a..b" passes.
  while (pos <= p.size()) {
    size_t end = p.find('/', pos);
    if (end == std::string::npos) end = p.size();
    if (p.compare(pos, end - pos, "..") == 0 && end - pos == 2) return false;
    pos = end + 1;
  }
  return true;
}

void ask(State& s, const std::string& bundle) {
  // Without a fetcher the bundle is not marked as asked, so a repeated request still goes out once
  // one is set.
  if (!s.fetch || s.arrivedBundles.count(bundle) || s.asked.count(bundle)) return;
  // Marked before the call, so a fetcher that asks again from inside it is not handed the bundle
  // twice.
  s.asked.insert(bundle);
  spdlog::info("late files: fetching {}", bundle);
  s.fetch(bundle);
}

}  // namespace

int LateFiles::readList(const std::string& listFile, const std::string& root) {
  std::ifstream in(listFile);
  if (!in) return 0;
  int n = 0, lineNo = 0;
  // Held back until the whole list is read, so a standin line may come before its file line.
  std::map<std::string, std::string> standIns;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto f = splitTabs(line);
    Entry e;
    if (f[0] == "file" && (f.size() == 3 || f.size() == 5) && !f[1].empty() && safeRelative(f[2]) &&
        (f.size() == 3 || (toInt(f[3], e.width) && toInt(f[4], e.height)))) {
      e.bundle = f[1];
      expect(joined(root, f[2]), std::move(e));
      ++n;
    } else if (f[0] == "standin" && f.size() == 3 && safeRelative(f[1]) && safeRelative(f[2])) {
      standIns[joined(root, f[1])] = joined(root, f[2]);
    } else {
      spdlog::warn("late files: line {} of {} not understood", lineNo, listFile);
    }
  }
  auto& s = state();
  for (auto& [path, standIn] : standIns) {
    auto it = s.files.find(path);
    if (it != s.files.end()) it->second.standIn = standIn;
  }
  spdlog::info("late files: {} to come after the start", n);
  return n;
}

void LateFiles::expect(const std::string& path, Entry entry) {
  auto& s = state();
  s.files[path] = std::move(entry);
}

bool LateFiles::pending(const std::string& path) {
  auto& s = state();
  if (s.files.empty()) return false;
  auto it = s.files.find(path);
  return it != s.files.end() && !s.arrivedBundles.count(it->second.bundle);
}

const LateFiles::Entry* LateFiles::find(const std::string& path) {
  auto& s = state();
  auto it = s.files.find(path);
  // Points into the map: adding other paths leaves it valid, reset() does not.
  return it == s.files.end() ? nullptr : &it->second;
}

void LateFiles::request(const std::string& path) {
  auto& s = state();
  auto it = s.files.find(path);
  if (it != s.files.end()) ask(s, it->second.bundle);
}

void LateFiles::requestAll() {
  auto& s = state();
  // Names are copied out first, so a fetcher that changes the table cannot upset this loop.
  std::set<std::string> bundles;
  for (auto& [path, e] : s.files) bundles.insert(e.bundle);
  for (const std::string& b : bundles) ask(s, b);
}

void LateFiles::arrived(const std::string& bundle) {
  auto& s = state();
  // A repeated arrival leaves the generation as it is.
  if (!s.arrivedBundles.insert(bundle).second) return;
  ++s.generation;
  spdlog::info("late files: {} arrived", bundle);
}

uint64_t LateFiles::generation() { return state().generation; }

void LateFiles::setFetcher(std::function<void(const std::string&)> fetch) { state().fetch = std::move(fetch); }

// The generation returns to 0 as well, so a number kept from before means nothing afterwards.
void LateFiles::reset() { state() = State{}; }

}  // namespace eng
