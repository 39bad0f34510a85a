/*
 * Ties a uniquely named folder to the lifetime of an object.
 */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// A fresh directory for one test, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "petalune-platform-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so it needs a writable buffer.
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Passing ec keeps filesystem errors from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
