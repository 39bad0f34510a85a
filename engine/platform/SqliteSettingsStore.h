#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/platform/SettingsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The settings store on disk: one SQLite database (WAL journal) with one table of
// (key, kind, value), mirrored in memory so reads never touch the disk. Writes land in the
// mirror at once and are written to the database in one transaction by commitFrame() or save(),
// so a crash loses at most the frame in progress.
//
// A file that is not a database or fails its integrity check is moved aside to
// "<file>.corrupt-<utc millis>" (with its journal files) and a fresh store is started. A file
// that cannot be opened for writing (read-only folder, full disk) is read without writing; one
// that cannot be read at all (locked, no permission) is left alone. Either way the store keeps
// its values in memory only for this run and problem() says so.
//
// The file records its layout (PRAGMA user_version). A file of a newer layout, or with columns
// this build does not know, is read but never written into.
//
// A value whose stored form does not fit its kind (text where a whole number belongs, a number
// beyond 32 bits) is logged and set aside as text under "<key>.corrupt"; the key then reads as
// absent.
class SqliteSettingsStore final : public SettingsStore {
 public:
  static constexpr const char* kFileName = "settings.db";
  // The layout this build writes: table settings (key, kind, value).
  static constexpr int kLayout = 1;
  // Commits that keep failing this long (monotonic seconds) mean the storage cannot be written.
  // A shorter failure (a disk full for a moment, a lock held by a backup) loses nothing: the
  // values stay dirty and the next frame's commit writes them.
  static constexpr double kWriteFailureGraceSeconds = 5.0;

  // dbPath: the database file; its directory is created when missing.
  explicit SqliteSettingsStore(std::string dbPath);
  // Commits what is pending.
  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  void setInt(const std::string& key, int32_t v) override;
  void setFloat(const std::string& key, float v) override;
  void setString(const std::string& key, const std::string& v) override;
  int32_t getInt(const std::string& key, int32_t def = 0) const override;
  float getFloat(const std::string& key, float def = 0) const override;
  std::string getString(const std::string& key, const std::string& def = "") const override;
  bool hasKey(const std::string& key) const override;
  void deleteKey(const std::string& key) override;
  void save() override;
  void commitFrame() override;

  const std::string& path() const { return path_; }
  // False when nothing is written to the file: values then last for this run only.
  bool persistent() const { return problem() == StoreProblem::None; }
  StoreProblem problem() const override;
  // Where a corrupt file was moved at start, or empty.
  const std::string& movedAsidePath() const { return movedAside_; }
  // Keys written or deleted since the last successful commit.
  size_t pendingWrites() const { return dirty_.size(); }
  size_t size() const { return values_.size(); }

 private:
  enum class OpenResult { Ok, Corrupt, Unavailable };
  OpenResult openAndLoad();
  // Opens the file without writing to it; false when even that fails.
  bool openReadOnly();
  OpenResult checkAndRead();
  bool layoutKnown();
  void loadRow(sqlite3_stmt* row);
  bool moveAside();
  void closeDb();
  void set(const std::string& key, SettingValue v);
  bool commit();
  template <typename T>
  T get(const std::string& key, const T& def) const;

  std::string path_;
  std::string movedAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  std::unordered_map<std::string, SettingValue> values_;
  std::unordered_set<std::string> dirty_;
  bool commitFailing_ = false;
  double failingSince_ = 0;   // monotonic seconds of the first failed commit in a row
  bool readOnly_ = false;     // opened without writing (or not opened at all)
  bool newerLayout_ = false;  // a layout this build does not write
  bool unreadable_ = false;   // a saved file is there but nothing could be read
};

}  // namespace eng
