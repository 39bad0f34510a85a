#include "engine/platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";

// Joins with a single slash: "/data/" and "//a/b" give "/data/a/b". With an empty base the leading
// slashes are still dropped, so "/a" becomes the relative path "a".
std::string join(const std::string& base, std::string_view relative) {
  while (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) relative.remove_prefix(1);
  if (base.empty()) return std::string(relative);
  if (relative.empty()) return base;
  std::string out = base;
  if (out.back() != '/') out += '/';
  out += relative;
  return out;
}

void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Temporaries of a writer that died mid-write ("<name>.tmp-<pid>-<n>" of a process that is
// gone) would pile up beside the file; the next successful write clears them.
void removeStaleTemporaries(const fs::path& target) {
  const std::string prefix = target.filename().string() + ".tmp-";
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // strtol stops at the second dash, so "save.tmp-4711-3" yields 4711. A name with no number
    // there yields 0 and is skipped, which also matters because kill() treats 0 and negative
    // values as process groups.
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // This process's own temporaries are left alone: another thread may be writing one at this
    // moment.
    if (pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves it
    // gone; EPERM, for instance, means it runs under another user.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer may still run
    std::error_code e2;
    fs::remove(it->path(), e2);
  }
}

}  // namespace

Files::Files(std::string writableDir, std::string packagedDir)
    : writableDir_(stripFileScheme(writableDir)), packagedDir_(stripFileScheme(packagedDir)) {}

std::string Files::writablePath(std::string_view relative) const { return join(writableDir_, relative); }
std::string Files::packagedPath(std::string_view relative) const { return join(packagedDir_, relative); }

std::string Files::stripFileScheme(std::string_view path) {
  if (path.substr(0, kFileScheme.size()) == kFileScheme) path.remove_prefix(kFileScheme.size());
  return std::string(path);
}

bool Files::exists(std::string_view path) {
  std::error_code ec;
  return fs::exists(stripFileScheme(path), ec);
}

bool Files::isDirectory(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(stripFileScheme(path), ec);
}

bool Files::isFile(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(stripFileScheme(path), ec);
}

bool Files::createDirectories(std::string_view path, std::string* error) {
  std::string p = stripFileScheme(path);
  std::error_code ec;
  fs::create_directories(p, ec);
  std::error_code ec2;
  // Success is judged by the final state, not by `ec`, so a directory that already existed or that
  // another process has just made counts as created.
  if (fs::is_directory(p, ec2)) return true;
  setError(error, "cannot create directory " + p + ": " + (ec ? ec.message() : "not a directory"));
  return false;
}

std::optional<std::string> Files::readBytes(std::string_view path, std::string* error) {
  std::string p = stripFileScheme(path);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    setError(error, "no such file: " + p);
    return std::nullopt;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    setError(error, errnoText(("cannot open " + p).c_str()));
    return std::nullopt;
  }
  std::string data;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // An empty file skips the resize, reads zero bytes and comes back as an empty string, distinct
  // from nullopt.
  if (size > 0) data.resize(static_cast<size_t>(size));
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (in.bad() || in.gcount() != static_cast<std::streamsize>(data.size())) {
    setError(error, "cannot read " + p);
    return std::nullopt;
  }
  return data;
}

// A missing file and an empty one look the same here; a caller that must tell them apart uses
// readBytes.
std::string Files::readText(std::string_view path) {
  auto bytes = readBytes(path);
  if (!bytes) return {};
  if (bytes->size() >= 3 && bytes->compare(0, 3, "\xEF\xBB\xBF") == 0) bytes->erase(0, 3);
  return std::move(*bytes);
}

bool Files::writeAtomic(std::string_view path, std::string_view data, std::string* error) {
  // Together with the pid this gives every write in the process its own temporary, so two threads
  // writing one target do not share a file; the last rename wins.
  static std::atomic<unsigned> counter{0};
  fs::path target(stripFileScheme(path));
  // A path ending in a slash, such as "saves/", has an empty filename and is refused here.
  if (target.empty() || target.filename().empty()) {
    setError(error, "not a file path: " + target.string());
    return false;
  }
  fs::path dir = target.parent_path();
  if (!dir.empty() && !createDirectories(dir.string(), error)) return false;

  std::string tmp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    setError(error, errnoText(("cannot create " + tmp).c_str()));
    return false;
  }
  // Shared failure exit, returning false so that callers can return its result directly. The
  // message is built from errno before the call, ahead of the close and unlink that could
  // overwrite it.
  auto abandon = [&](std::string message) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    setError(error, std::move(message));
    return false;
  };
  const char* p = data.data();
  size_t left = data.size();
  // write() may take only part of the data: if it accepts 6 of 10 bytes, the next pass offers the
  // remaining 4. Empty data skips the loop and produces an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errnoText(("cannot write " + tmp).c_str()));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The sync must come before the rename; otherwise a crash could leave the target's name on data
  // that never reached the disk.
  if (::fsync(fd) != 0) return abandon(errnoText(("cannot sync " + tmp).c_str()));
  int rc = ::close(fd);
  // Cleared even when close failed, so that abandon does not close the same descriptor number
  // twice.
  fd = -1;
  if (rc != 0) return abandon(errnoText(("cannot close " + tmp).c_str()));
  if (::rename(tmp.c_str(), target.c_str()) != 0)
    return abandon(errnoText(("cannot replace " + target.string()).c_str()));
  // Make the rename itself durable.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure to open or sync the directory is not reported, since the new file already stands under
  // its name.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  removeStaleTemporaries(target);
  return true;
}

bool Files::remove(std::string_view path, std::string* error) {
  std::string p = stripFileScheme(path);
  std::error_code ec;
  fs::remove(p, ec);
  // fs::remove sets no error for a path that does not exist, so removing something already absent
  // succeeds.
  if (ec) {
    setError(error, "cannot remove " + p + ": " + ec.message());
    return false;
  }
  return true;
}

bool Files::removeAll(std::string_view path, std::string* error) {
  std::string p = stripFileScheme(path);
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) {
    setError(error, "cannot remove " + p + ": " + ec.message());
    return false;
  }
  return true;
}

std::vector<std::string> Files::list(std::string_view path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(stripFileScheme(path), ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Directory iteration has no defined order; sorting by bytes makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Files::defaultUserDataDir() {
#if defined(__EMSCRIPTEN__)
  // The page mounts the browser's lasting storage there before the game starts.
  return "/persist";
#endif
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty or relative XDG_DATA_HOME is invalid and ignored.
  if (xdg && xdg[0] == '/') return join(xdg, "petalune");
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return join(home, ".local/share/petalune");
  // The last resort is relative, so it depends on the working directory at the time of use.
  // Nothing is created here.
  return "petalune-data";
}

}  // namespace eng
