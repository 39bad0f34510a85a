/*
 * Keeps a second process out of a data folder with a non-blocking flock on a file inside it.
 * acquire opens the file, tries the lock and, if it can write, leaves its process id there for
 * others to read. The returned object owns the descriptor, and destroying it releases the lock. On
 * Windows and the web no lock is made.
 */
#include "engine/platform/DataFolderLock.h"

#include <cerrno>
#include <string>

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#define PETALUNE_NO_FOLDER_LOCK 1
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace eng {

#if defined(PETALUNE_NO_FOLDER_LOCK)

// The browser runs one page a data store; elsewhere a lock is to come.
std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const std::string&, Result* result, std::string*) {
  if (result) *result = Result::Unavailable;
  return nullptr;
}
DataFolderLock::~DataFolderLock() = default;

#else

std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const std::string& folder, Result* result,
                                                        std::string* holder) {
  const std::string path = folder + "/" + kFileName;
  // The lock belongs to the open file, so without O_CLOEXEC a program started from here could keep
  // it held.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  bool writable = fd >= 0;
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder that has one
  if (fd < 0) {
    if (result) *result = Result::Unavailable;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved now because pread and close may overwrite errno before the result is chosen.
    const int err = errno;
    if (err == EWOULDBLOCK && holder) {
      char buf[32] = {};
      const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      *holder = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
      while (!holder->empty() && (holder->back() == '\n' || holder->back() == ' ')) holder->pop_back();
    }
    ::close(fd);
    if (result) *result = err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    return nullptr;
  }
  if (writable) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first: "99" written over "123456" would otherwise leave old digits behind.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  }
  if (result) *result = Result::Held;
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

#endif

}  // namespace eng
