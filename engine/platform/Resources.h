#pragma once
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace eng {

class Picture;

// The built-in resources folder. Paths are relative to its root, use "/" and are given without
// extension as the game names them ("Prefebs/UI/SplashPanel"). Absolute paths and ".." segments
// are refused: nothing outside the folder can be reached.
class Resources {
 public:
  explicit Resources(std::string root);

  const std::string& root() const { return root_; }

  // Whether the path stays inside the folder.
  static bool isSafePath(std::string_view path);

  // The file for path + the first extension that exists (an empty extension is the bare name)
  // or that is a late file still to come (LateFiles); nothing when none exists or the path is
  // refused.
  std::optional<std::string> resolve(std::string_view path, std::initializer_list<std::string_view> extensions) const;
  // A text resource: path + ".json", ".txt", then the bare name.
  std::optional<std::string> loadText(std::string_view path) const;
  // A picture: path + ".png", then ".jpg". Cached by path, absence included: a missing picture
  // is logged once and then answered from the cache. A picture is kept while something holds
  // it: one nobody shows any more goes with its texture, and is read again when asked for.
  std::shared_ptr<Picture> loadPicture(std::string_view path);
  void clearCache() {
    pictures_.clear();
    missing_.clear();
  }
  // Pictures alive in the cache.
  size_t cachedPictures() const;

 private:
  std::string root_;
  std::unordered_map<std::string, std::weak_ptr<Picture>> pictures_;
  std::unordered_set<std::string> missing_;
};

}  // namespace eng
