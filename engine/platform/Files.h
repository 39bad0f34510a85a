#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The file system as the game sees it: a writable data directory and the packaged read-only
// data directory. Every operation takes a path that may start with "file://" and strips it.
class Files {
 public:
  Files(std::string writableDir, std::string packagedDir);

  const std::string& writableDir() const { return writableDir_; }
  const std::string& packagedDir() const { return packagedDir_; }
  // writableDir / relative (a leading "/" on relative is ignored).
  std::string writablePath(std::string_view relative) const;
  std::string packagedPath(std::string_view relative) const;

  // The path without a leading "file://".
  static std::string stripFileScheme(std::string_view path);

  static bool exists(std::string_view path);
  static bool isDirectory(std::string_view path);
  static bool isFile(std::string_view path);
  // Creates the directory and its parents; true when it exists afterwards.
  static bool createDirectories(std::string_view path, std::string* error = nullptr);
  // The file's bytes, or nothing when it is missing or unreadable.
  static std::optional<std::string> readBytes(std::string_view path, std::string* error = nullptr);
  // The file's text (a UTF-8 byte-order mark dropped), or empty text when missing or unreadable.
  static std::string readText(std::string_view path);
  // Replaces the whole file: the data goes to a temporary file in the same directory, is synced
  // and renamed over the target, so the target is always either the old or the new file. The
  // directory is created when missing. False with a message on failure; no temporary is left.
  static bool writeAtomic(std::string_view path, std::string_view data, std::string* error = nullptr);
  // Removes a file or an empty directory; true when the path is absent afterwards.
  static bool remove(std::string_view path, std::string* error = nullptr);
  // Removes a file or a whole directory tree; true when the path is absent afterwards.
  static bool removeAll(std::string_view path, std::string* error = nullptr);
  // Names of the entries of a directory, sorted; empty when it is not a directory.
  static std::vector<std::string> list(std::string_view path);

  // The default writable directory on the desktop: $XDG_DATA_HOME/petalune, else
  // ~/.local/share/petalune, else "petalune-data" in the working directory.
  static std::string defaultUserDataDir();

 private:
  std::string writableDir_;
  std::string packagedDir_;
};

}  // namespace eng
