#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace eng {

// Why what is written to a store will not be kept.
enum class StoreProblem {
  None,
  CannotWrite,  // the values were read (or there were none) but nothing can be written: full or read-only storage
  NewerLayout,  // written by a newer version of the game: read, but never written into
  CannotRead,   // a saved store is there but could not be read: nothing is written over it
};

// The platform key-value store: integer, float and text values under text keys.
// A write is visible to the next read at once. Writes are grouped into one transaction per
// frame (commitFrame) and committed at once by save().
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Whether the values written are being kept; may change during a run (a disk fills up).
  virtual StoreProblem problem() const { return StoreProblem::None; }
  virtual void setInt(const std::string& key, int32_t v) = 0;
  virtual void setFloat(const std::string& key, float v) = 0;
  virtual void setString(const std::string& key, const std::string& v) = 0;
  virtual int32_t getInt(const std::string& key, int32_t def = 0) const = 0;
  virtual float getFloat(const std::string& key, float def = 0) const = 0;
  virtual std::string getString(const std::string& key, const std::string& def = "") const = 0;
  virtual bool hasKey(const std::string& key) const = 0;
  virtual void deleteKey(const std::string& key) = 0;
  // Commit everything written so far, now.
  virtual void save() = 0;
  // End of frame: commit the frame's writes in one transaction.
  virtual void commitFrame() = 0;
};

// One stored value: the kind is the alternative held (integer, float or text).
using SettingValue = std::variant<int32_t, float, std::string>;

// Kind numbers as stored on disk; they never change.
enum class SettingKind : int { Int = 1, Float = 2, String = 3 };
inline SettingKind kindOf(const SettingValue& v) { return static_cast<SettingKind>(v.index() + 1); }

// An in-memory store for tests that do not care about the disk: the same read and write rules
// as the SQLite store; save and commitFrame do nothing.
class MemorySettingsStore : public SettingsStore {
 public:
  void setInt(const std::string& key, int32_t v) override { values_[key] = v; }
  void setFloat(const std::string& key, float v) override { values_[key] = v; }
  void setString(const std::string& key, const std::string& v) override { values_[key] = v; }
  int32_t getInt(const std::string& key, int32_t def = 0) const override { return get<int32_t>(key, def); }
  float getFloat(const std::string& key, float def = 0) const override { return get<float>(key, def); }
  std::string getString(const std::string& key, const std::string& def = "") const override {
    return get<std::string>(key, def);
  }
  bool hasKey(const std::string& key) const override { return values_.count(key) > 0; }
  void deleteKey(const std::string& key) override { values_.erase(key); }
  void save() override {}
  void commitFrame() override {}
  void clear() { values_.clear(); }
  size_t size() const { return values_.size(); }

 private:
  // A key of another kind reads as the default.
  template <typename T>
  T get(const std::string& key, const T& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : def;
  }
  std::unordered_map<std::string, SettingValue> values_;
};

}  // namespace eng
