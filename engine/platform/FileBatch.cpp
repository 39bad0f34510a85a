#include "engine/platform/FileBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/platform/Files.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

bool syncPath(const std::string& path, bool directory) {
  const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Below this many paths each is synced on its own: a sync of the whole file system also waits
// for every other program's unwritten data there, which costs more than a few fsyncs.
constexpr std::size_t kFewPaths = 4;

// Puts `paths` on disk: on Linux, when there are many, with one sync of the file system that
// holds the first (the batch stays in one data folder), else each in turn.
bool syncAll(const std::vector<std::string>& paths, bool directories) {
  if (paths.empty()) return true;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  const int fd = paths.size() < kFewPaths ? -1 : ::open(paths.front().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    if (ok) return true;
  }
#endif
  bool ok = true;
  for (const auto& p : paths) ok = syncPath(p, directories) && ok;
  return ok;
}

}  // namespace

FileBatch::~FileBatch() { abandon(); }

bool FileBatch::open(std::string_view pathIn, std::string* error) {
  if (!endCurrent(error)) return false;
  return makeTemporary(Files::stripFileScheme(pathIn), error);
}

bool FileBatch::open(std::string_view pathIn, uint64_t size, std::string* error) {
  if (!endCurrent(error)) return false;
  const std::string path = Files::stripFileScheme(pathIn);
  // A path started before in this batch is written again: its earlier copy is not there yet.
  const int fd = started_.count(path) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size) {
    same_ = fd;
    matched_ = 0;
    size_ = size;
    samePath_ = path;
    return true;
  }
  if (fd >= 0) ::close(fd);
  return makeTemporary(path, error);
}

bool FileBatch::makeTemporary(const std::string& path, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const fs::path target(path);
  if (target.filename().empty()) {
    setError(error, "not a file path: " + path);
    return false;
  }
  const fs::path dir = target.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::vector<std::string> missing;
    for (fs::path d = dir; !d.empty() && !fs::exists(fs::symlink_status(d, ec)); d = d.parent_path()) {
      missing.push_back(d.string());
      if (d == d.parent_path()) break;
    }
    if (!Files::createDirectories(dir.string(), error)) return false;
    madeDirs_.insert(madeDirs_.end(), missing.begin(), missing.end());
  }
  // Named as Files::writeAtomic names its temporaries, so that one left by a crash is cleared
  // the same way.
  File f{path, path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)};
  fd_ = ::open(f.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    setError(error, errnoText("cannot create " + f.temp));
    return false;
  }
  started_.insert(path);
  files_.push_back(std::move(f));
  return true;
}

// The file there stopped matching after `matched_` bytes: the new one is written after all,
// starting with those bytes, taken from the file there.
bool FileBatch::diverge(std::string* error) {
  const int from = same_;
  same_ = -1;
  const bool made = makeTemporary(samePath_, error);
  buf_.resize(size_t(std::min<uint64_t>(matched_, 1u << 20)));
  for (uint64_t at = 0; made && at < matched_;) {
    const size_t want = size_t(std::min<uint64_t>(buf_.size(), matched_ - at));
    const ssize_t n = ::pread(from, buf_.data(), want, off_t(at));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(from);
      setError(error, "cannot read " + samePath_);
      dropCurrent();
      return false;
    }
    at += uint64_t(n);
    if (!append(std::string_view(buf_.data(), size_t(n)), error)) {
      ::close(from);
      return false;
    }
  }
  ::close(from);
  return made;
}

bool FileBatch::append(std::string_view bytes, std::string* error) {
  if (same_ >= 0) {
    // Compared, not written, while it matches.
    buf_.resize(std::max(buf_.size(), bytes.size()));
    size_t got = 0;
    while (got < bytes.size() && matched_ + bytes.size() <= size_) {
      const ssize_t n = ::pread(same_, buf_.data() + got, bytes.size() - got, off_t(matched_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    if (got == bytes.size() && std::memcmp(buf_.data(), bytes.data(), got) == 0) {
      matched_ += got;
      return true;
    }
    if (!diverge(error)) return false;
  }
  if (fd_ < 0) {
    setError(error, "no file is open");
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      setError(error, errnoText("cannot write " + files_.back().temp));
      dropCurrent();
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool FileBatch::endCurrent(std::string* error) {
  if (same_ >= 0) {
    char extra;
    // All of it matched and the file holds no more: it stays as it is.
    if (matched_ == size_ && ::pread(same_, &extra, 1, off_t(size_)) == 0) {
      ::close(same_);
      same_ = -1;
      return true;
    }
    if (!diverge(error)) return false;
  }
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0) return true;
  setError(error, errnoText("cannot close " + files_.back().temp));
  ::unlink(files_.back().temp.c_str());
  files_.pop_back();
  return false;
}

void FileBatch::dropCurrent() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(files_.back().temp.c_str());
  files_.pop_back();
}

std::vector<std::pair<std::string, std::string>> FileBatch::commit() {
  std::vector<std::pair<std::string, std::string>> failed;
  std::string why;
  if (!endCurrent(&why)) failed.emplace_back("", why);
  std::vector<std::string> temps;
  temps.reserve(files_.size());
  for (const auto& f : files_) temps.push_back(f.temp);
  if (!syncAll(temps, false)) {
    for (const auto& f : files_) failed.emplace_back(f.path, "cannot sync " + f.temp);
    abandon();
    return failed;
  }
  std::set<std::string> dirs;
  for (const auto& f : files_) {
    if (::rename(f.temp.c_str(), f.path.c_str()) != 0) {
      failed.emplace_back(f.path, errnoText("cannot replace " + f.path));
      ::unlink(f.temp.c_str());
      continue;
    }
    const std::string dir = fs::path(f.path).parent_path().string();
    dirs.insert(dir.empty() ? "." : dir);
  }
  // The renames themselves made durable.
  syncAll(std::vector<std::string>(dirs.begin(), dirs.end()), true);
  files_.clear();
  started_.clear();
  madeDirs_.clear();
  return failed;
}

void FileBatch::abandon() {
  if (fd_ >= 0) ::close(fd_);
  if (same_ >= 0) ::close(same_);
  fd_ = same_ = -1;
  for (const auto& f : files_) ::unlink(f.temp.c_str());
  files_.clear();
  started_.clear();
  // Deepest first; a folder is removed only when empty.
  std::sort(madeDirs_.begin(), madeDirs_.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::error_code ec;
  for (const auto& d : madeDirs_) fs::remove(d, ec);
  madeDirs_.clear();
}

}  // namespace eng
