#pragma once
#include <memory>
#include <string>

namespace eng {

// One game process per data folder: two would each write only the keys they changed, and the
// next start would hold a mix of both (an item sold in one and still there in the other). The
// lock is an OS lock on "<folder>/petalune.lock", held until this object goes and dropped by the
// system when the process dies, so a crash never leaves the folder locked.
class DataFolderLock {
 public:
  static constexpr const char* kFileName = "petalune.lock";

  enum class Result {
    Held,         // this process holds the folder
    HeldElsewhere,  // another process holds it
    Unavailable,  // no lock can be made there (a read-only folder): nothing will be written anyway
  };

  // Takes the lock on `folder`. For HeldElsewhere, `holder` gets the other process's id as it
  // wrote it (may be empty).
  static std::unique_ptr<DataFolderLock> acquire(const std::string& folder, Result* result, std::string* holder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace eng
