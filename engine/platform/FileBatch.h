#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {

// Many files written as one: each goes to a temporary beside it as its bytes come, and commit()
// gives them their names only after the data is on disk, with one sync for a batch of many
// files rather than one per file. A batch dropped without commit() takes back its temporaries and the
// folders it made for them. One file is open at a time.
class FileBatch {
 public:
  FileBatch() = default;
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch();

  // Starts the next file (the one before is ended). False with `error` when its temporary
  // cannot be made; the file is then left out of the batch.
  bool open(std::string_view path, std::string* error = nullptr);
  // The same for a file that will hold `size` bytes: while what is appended matches the file
  // already there, nothing is written, and a file that ends equal is left as it is.
  bool open(std::string_view path, uint64_t size, std::string* error = nullptr);
  // Appends to the file started last; false with `error` (the file is left out) on failure.
  bool append(std::string_view bytes, std::string* error = nullptr);
  // Syncs the files and renames each onto its path, in the order they were started (a path
  // started twice ends with its last copy). The files that could not be named, with why.
  std::vector<std::pair<std::string, std::string>> commit();
  // Takes back every temporary and the folders made for them.
  void abandon();

 private:
  struct File {
    std::string path, temp;
  };
  bool makeTemporary(const std::string& path, std::string* error);
  bool diverge(std::string* error);
  bool endCurrent(std::string* error);
  void dropCurrent();

  std::vector<File> files_;
  std::unordered_set<std::string> started_;  // paths with a temporary in this batch
  std::vector<std::string> madeDirs_;
  int fd_ = -1;  // of files_.back() while it is written
  // While the file there still matches: that file, how far it matched, and where it is.
  int same_ = -1;
  uint64_t matched_ = 0, size_ = 0;
  std::string samePath_;
  std::string buf_;
};

}  // namespace eng
