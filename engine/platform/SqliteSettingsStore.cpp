#include "engine/platform/SqliteSettingsStore.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/Clock.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) masks to
// 11, SQLITE_CORRUPT. Of the result codes, only these two lead to the file being moved aside.
bool isCorruption(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement that returns no rows we need; the sqlite result code.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int prepare(sqlite3* db, const char* sql, sqlite3_stmt** out) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
}

std::string journalMode(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    if (const unsigned char* t = sqlite3_column_text(st, 0)) mode = reinterpret_cast<const char*>(t);
  sqlite3_finalize(st);
  return mode;
}

// Steps a reusable statement once and resets it for the next use.
int run(sqlite3_stmt* st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  // Drops the pointers bound with SQLITE_STATIC, which are good only while the caller's strings
  // stay unchanged.
  sqlite3_clear_bindings(st);
  return rc;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(std::string dbPath) : path_(std::move(dbPath)) {
  std::error_code ec;
  fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  OpenResult r = openAndLoad();
  if (r == OpenResult::Corrupt) {
    values_.clear();
    if (moveAside()) r = openAndLoad();
    if (r != OpenResult::Ok) {
      spdlog::error("settings store {}: a fresh database could not be created; settings last for this run only",
                    path_);
      closeDb();
      readOnly_ = true;
    }
  } else if (r == OpenResult::Unavailable) {
    closeDb();
    values_.clear();
    dirty_.clear();
    const bool saved = fs::file_size(path_, ec) > 0 && !ec;
    if (saved && openReadOnly()) {
      spdlog::error("settings store {} cannot be written; it was read, and settings last for this run only", path_);
    } else if (saved) {
      closeDb();
      values_.clear();
      unreadable_ = true;
      spdlog::error("settings store {} could not be opened; it is left alone and settings last for this run only",
                    path_);
    } else {
      spdlog::error("settings store {} could not be created; settings last for this run only", path_);
    }
    readOnly_ = true;
  }
}

SqliteSettingsStore::~SqliteSettingsStore() {
  // Must come before closeDb(), which finalizes the statements commit() runs.
  commit();
  closeDb();
}

StoreProblem SqliteSettingsStore::problem() const {
  if (unreadable_) return StoreProblem::CannotRead;
  if (newerLayout_) return StoreProblem::NewerLayout;
  if (readOnly_) return StoreProblem::CannotWrite;
  if (commitFailing_ && clock().monotonicSeconds() - failingSince_ >= kWriteFailureGraceSeconds)
    return StoreProblem::CannotWrite;
  return StoreProblem::None;
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::openAndLoad() {
  std::error_code ec;
  const bool fresh = !fs::exists(path_, ec) && !ec && !fs::exists(path_ + "-wal", ec) && !ec &&
                     !fs::exists(path_ + "-journal", ec) && !ec;
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    spdlog::error("settings store {}: open failed: {}", path_, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unavailable;
  }
  // Another copy of the game may hold the lock for a moment.
  sqlite3_busy_timeout(db_, 3000);
  // A new file holds nothing to keep: its first page (written when it turns to WAL) needs no
  // journal, which would cost three syncs. A write cut off there leaves a file that fails the
  // check next start and is set aside for a fresh one, losing nothing.
  if (fresh) exec(db_, "PRAGMA journal_mode=MEMORY");
  const OpenResult r = checkAndRead();
  // Where WAL cannot be had, commits keep their journal on disk, as with any other file.
  if (fresh && r == OpenResult::Ok && !readOnly_ && journalMode(db_) == "memory")
    exec(db_, "PRAGMA journal_mode=DELETE");
  return r;
}

namespace {

// A path as an SQLite URI: the characters that URIs give a meaning are escaped.
std::string fileUri(const std::string& path, const char* query) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "?" + query;
}

}  // namespace

bool SqliteSettingsStore::openReadOnly() {
  // Read-only first; then, when not even the shared-memory file of the journal can be made (a
  // read-only folder), the file alone. The latter is only safe while no rollback journal says
  // that a write was cut off.
  std::vector<const char*> modes{"mode=ro"};
  std::error_code ec;
  if (!fs::exists(path_ + "-journal", ec)) modes.push_back("immutable=1");
  for (const char* mode : modes) {
    closeDb();
    values_.clear();
    dirty_.clear();
    const std::string uri = fileUri(path_, mode);
    int rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) continue;
    sqlite3_busy_timeout(db_, 500);
    readOnly_ = true;
    if (checkAndRead() == OpenResult::Ok) return true;
  }
  closeDb();
  values_.clear();
  return false;
}

// Whether this build may write the file: its layout number and its table's columns are known.
bool SqliteSettingsStore::layoutKnown() {
  int version = 0;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    version = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  if (version > kLayout) {
    spdlog::error("settings store {} has layout {}, newer than this build's {}", path_, version, kLayout);
    return false;
  }
  st = nullptr;
  bool known = true;
  if (sqlite3_prepare_v2(db_, "PRAGMA table_info(settings)", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 1);
      const std::string column = t ? reinterpret_cast<const char*>(t) : "";
      if (column != "key" && column != "kind" && column != "value") {
        spdlog::error("settings store {}: its table has a column \"{}\" that this build does not know", path_, column);
        known = false;
      }
    }
  }
  sqlite3_finalize(st);
  return known;
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::checkAndRead() {
  // The integrity check reads every page: a file that is not a database fails here too.
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  std::string verdict;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(check, 0);
      verdict = t ? reinterpret_cast<const char*>(t) : "";
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(check);
  if (rc != SQLITE_OK) {
    spdlog::error("settings store {}: integrity check failed: {}", path_, sqlite3_errmsg(db_));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unavailable;
  }
  if (verdict != "ok") {
    spdlog::error("settings store {}: integrity check failed: {}", path_, verdict);
    return OpenResult::Corrupt;
  }

  newerLayout_ = !layoutKnown();
  if (newerLayout_) readOnly_ = true;  // nothing of this build goes into it, not even the journal mode
  if (!readOnly_) {
    // WAL: a commit is one append. NORMAL sync keeps every committed frame across a crash of
    // the game; only a power cut may lose the last frames.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(mode, 0);
      std::string m = t ? reinterpret_cast<const char*>(t) : "";
      if (m != "wal") spdlog::warn("settings store {}: journal mode is {}, not wal", path_, m);
    }
    sqlite3_finalize(mode);
    exec(db_, "PRAGMA synchronous=NORMAL");

    rc = exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    if (rc != SQLITE_OK) {
      spdlog::error("settings store {}: table could not be created: {}", path_, sqlite3_errmsg(db_));
      return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unavailable;
    }
    // Failing here (a full disk) is met again by the first commit, which says so.
    exec(db_, ("PRAGMA user_version=" + std::to_string(kLayout)).c_str());
  }

  sqlite3_stmt* all = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM settings", -1, &all, nullptr);
  if (rc != SQLITE_OK && readOnly_ && !newerLayout_ &&
      std::string(sqlite3_errmsg(db_)).find("no such table") != std::string::npos) {
    sqlite3_finalize(all);
    return OpenResult::Ok;  // an empty database that this build never wrote to
  }
  while (rc == SQLITE_OK && (rc = sqlite3_step(all)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    loadRow(all);
  }
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) {
    spdlog::error("settings store {}: reading failed: {}", path_, sqlite3_errmsg(db_));
    return isCorruption(rc) ? OpenResult::Corrupt : OpenResult::Unavailable;
  }
  if (readOnly_) return OpenResult::Ok;

  if (prepare(db_,
              "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
              "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
              &upsert_) != SQLITE_OK ||
      prepare(db_, "DELETE FROM settings WHERE key = ?1", &delete_) != SQLITE_OK ||
      prepare(db_, "BEGIN IMMEDIATE", &begin_) != SQLITE_OK || prepare(db_, "COMMIT", &commit_) != SQLITE_OK ||
      prepare(db_, "ROLLBACK", &rollback_) != SQLITE_OK) {
    spdlog::error("settings store {}: statements could not be prepared: {}", path_, sqlite3_errmsg(db_));
    return OpenResult::Unavailable;
  }
  return OpenResult::Ok;
}

// One row into the mirror. A value whose stored form does not fit its kind is set aside: read as
// a default it would silently reset what it holds (the gold, the level).
void SqliteSettingsStore::loadRow(sqlite3_stmt* all) {
  std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(all, 0)), sqlite3_column_bytes(all, 0));
  const int kindType = sqlite3_column_type(all, 1);
  const int64_t kind = sqlite3_column_int64(all, 1);
  const int type = sqlite3_column_type(all, 2);
  auto text = [&] {
    const void* t = sqlite3_column_blob(all, 2);
    return t ? std::string(static_cast<const char*>(t), sqlite3_column_bytes(all, 2)) : std::string();
  };
  const char* expected = nullptr;
  if (kindType == SQLITE_INTEGER && kind == static_cast<int>(SettingKind::Int)) {
    const int64_t v = sqlite3_column_int64(all, 2);
    if (type == SQLITE_INTEGER && v >= INT32_MIN && v <= INT32_MAX) {
      values_[key] = static_cast<int32_t>(v);
      return;
    }
    expected = "a 32-bit whole number";
  } else if (kindType == SQLITE_INTEGER && kind == static_cast<int>(SettingKind::Float)) {
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
      values_[key] = static_cast<float>(sqlite3_column_double(all, 2));
      return;
    }
    expected = "a number";
  } else if (kindType == SQLITE_INTEGER && kind == static_cast<int>(SettingKind::String)) {
    if (type != SQLITE_NULL) {  // a number stored under a text key reads as its digits
      values_[key] = text();
      return;
    }
    expected = "a text";
  } else {
    expected = "a known kind";
  }
  static constexpr const char* kTypeNames[] = {"?", "a whole number", "a number", "a text", "bytes", "nothing"};
  spdlog::error("settings store {}: \"{}\" holds {} where {} belongs; kept as \"{}.corrupt\", default used", path_,
                key, kTypeNames[type >= 1 && type <= 5 ? type : 0], expected, key);
  const std::string corrupt = key + ".corrupt";
  values_[corrupt] = type == SQLITE_NULL ? std::string() : text();
  values_.erase(key);
  dirty_.insert(corrupt);
  dirty_.insert(key);
}

void SqliteSettingsStore::closeDb() {
  // Statements go before the connection. Finalizing null does nothing, so this works after a
  // partial open and can be called twice.
  for (sqlite3_stmt** st : {&upsert_, &delete_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteSettingsStore::moveAside() {
  closeDb();
  std::string target = path_ + ".corrupt-" + std::to_string(clock().utcMillis());
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec) {
    spdlog::error("settings store {} is corrupt and could not be moved aside: {}", path_, ec.message());
    return false;
  }
  // A journal left beside a fresh file would be replayed into it.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code e2;
    if (fs::exists(path_ + suffix, e2)) {
      fs::rename(path_ + suffix, target + suffix, e2);
      if (e2) fs::remove(path_ + suffix, e2);
    }
  }
  movedAside_ = target;
  spdlog::error("settings store {} is corrupt; moved aside to {} and started fresh", path_, target);
  return true;
}

void SqliteSettingsStore::set(const std::string& key, SettingValue v) {
  values_[key] = std::move(v);
  dirty_.insert(key);
}

void SqliteSettingsStore::setInt(const std::string& key, int32_t v) { set(key, v); }
void SqliteSettingsStore::setFloat(const std::string& key, float v) { set(key, v); }
void SqliteSettingsStore::setString(const std::string& key, const std::string& v) { set(key, v); }

template <typename T>
T SqliteSettingsStore::get(const std::string& key, const T& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

int32_t SqliteSettingsStore::getInt(const std::string& key, int32_t def) const { return get<int32_t>(key, def); }
float SqliteSettingsStore::getFloat(const std::string& key, float def) const { return get<float>(key, def); }
std::string SqliteSettingsStore::getString(const std::string& key, const std::string& def) const {
  return get<std::string>(key, def);
}
bool SqliteSettingsStore::hasKey(const std::string& key) const { return values_.count(key) > 0; }

// A key in dirty_ but not in values_ is what commit() takes as a delete. A key that was never
// stored does no harm: the DELETE matches no row and still succeeds.
void SqliteSettingsStore::deleteKey(const std::string& key) {
  values_.erase(key);
  dirty_.insert(key);
}

void SqliteSettingsStore::save() { commit(); }
void SqliteSettingsStore::commitFrame() { commit(); }

// Writes every key touched since the last commit in one transaction. On failure nothing is
// marked clean, so the next commit tries again with the latest values.
bool SqliteSettingsStore::commit() {
  if (dirty_.empty()) return true;
  if (!db_ || readOnly_) {
    dirty_.clear();  // nowhere to write them; the mirror keeps them for this run
    return false;
  }
  auto fail = [&](const char* what) {
    if (!commitFailing_) {
      spdlog::error("settings store {}: {} failed: {}; will retry", path_, what, sqlite3_errmsg(db_));
      failingSince_ = clock().monotonicSeconds();
    }
    commitFailing_ = true;
    if (!sqlite3_get_autocommit(db_)) run(rollback_);
    return false;
  };
  if (run(begin_) != SQLITE_DONE) return fail("begin");
  for (const std::string& key : dirty_) {
    auto it = values_.find(key);
    int rc;
    if (it == values_.end()) {
      sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      rc = run(delete_);
    } else {
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 2, static_cast<int>(kindOf(it->second)));
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>)
              sqlite3_bind_int(upsert_, 3, v);
            else if constexpr (std::is_same_v<T, float>)
              sqlite3_bind_double(upsert_, 3, static_cast<double>(v));
            else
              sqlite3_bind_text(upsert_, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
          },
          it->second);
      rc = run(upsert_);
    }
    if (rc != SQLITE_DONE) return fail("write");
  }
  if (run(commit_) != SQLITE_DONE) return fail("commit");
  dirty_.clear();
  if (commitFailing_) spdlog::info("settings store {}: writes committed again", path_);
  commitFailing_ = false;
  return true;
}

}  // namespace eng
