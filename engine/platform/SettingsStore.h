#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace eng {

// The platform key-value store: integer, float and text values under text keys.
// A write is visible to the next read at once. Writes are grouped into one transaction per
// frame (commitFrame) and committed at once by save().
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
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

// An in-memory store for tests that do not care about the disk.
class MemorySettingsStore;

}  // namespace eng
