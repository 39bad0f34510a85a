#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

// Files of the resources folder that reach the program after it started. A page that must open
// quickly ships the first screens' files with itself and fetches the rest later in bundles
// (other screens' pictures, the whole font). Each late file is known from the start: its path,
// the bundle that brings it, a picture's size (so layouts are right before its pixels come)
// and, for some, a smaller stand-in shipped at once (a font cut to the glyphs of the texts).
// Nothing is late unless a list says so: where every file is on disk all of this is idle.
class LateFiles {
 public:
  struct Entry {
    std::string bundle;
    int width = 0, height = 0;  // a picture's size; 0 when unknown
    std::string standIn;        // full path of a file to use until this one arrives
  };

  // Reads the list a build put beside the resources; paths in it are relative to `root`.
  // Lines: "file BUNDLE PATH [WIDTH HEIGHT]" and "standin PATH STAND_IN_PATH" (tab separated).
  // A missing list means no late files; a line it cannot read is skipped with a warning.
  static int readList(const std::string& listFile, const std::string& root);
  static void expect(const std::string& path, Entry entry);
  // Expected and not arrived yet.
  static bool pending(const std::string& path);
  // The entry of a late file (pending or arrived), or null.
  static const Entry* find(const std::string& path);

  // Asks for the bundle of a pending file now (a screen shows it, a text needs its glyphs);
  // requestAll() for every bundle not here yet. A bundle is handed to the fetcher once: it
  // keeps trying until the bundle is in place.
  static void request(const std::string& path);
  static void requestAll();
  // Every file of the bundle is in place now.
  static void arrived(const std::string& bundle);
  // Bumped at every arrival: what was drawn without a late file checks again.
  static uint64_t generation();

  // Who brings a bundle (the page); none: requests wait until one is set.
  static void setFetcher(std::function<void(const std::string& bundle)> fetch);
  // Forgets every entry and the fetcher.
  static void reset();
};

}  // namespace eng
