#pragma once
#include <cstdint>
#include <string>

// Byte scrambler of the save tables: c' = ((c ^ m1) - k) ^ m2, all modulo 256.
class CChangeStr {
 public:
  static uint8_t jiad(uint8_t c, uint8_t k);  // scramble one byte
  static uint8_t jied(uint8_t c, uint8_t k);  // unscramble one byte
  // UTF-8 text -> scrambled bytes, one Latin-1 character each (returned as UTF-8 text).
  static std::string jja(const std::string& str, uint8_t k);
  // Inverse of jja: UTF-8 text of Latin-1 characters -> unscrambled UTF-8 text.
  static std::string jje(const std::string& str, uint8_t k);
};

// The words a save operation is named by; they do not change what is written.
struct sqlskm {
  static constexpr const char* insert = "insert";
  static constexpr const char* update = "update";
  static constexpr const char* select = "select";
  static constexpr const char* del = "delete";
};

// Base of the records saved as whole files: table N lives in <data dir>/gamedb/db_N.dat.
class tbl_db {
 public:
  static constexpr const char* filePrefix = "db_";
  static constexpr const char* dbSaveForder = "gamedb";
  static std::string dbSavePath;  // set by CreateDBForder
  static bool needjiami;          // scramble file contents

  virtual ~tbl_db() = default;
  // The record as compact JSON.
  virtual std::string ToString() const = 0;

  // True when the record holds changes not yet written.
  bool needsave = false;

  // Points dbSavePath at the "gamedb" folder of the writable data directory and creates it.
  static void CreateDBForder();
  // Writes `data` as table `type`, replacing the file atomically. False (logged) on failure.
  static bool save(const std::string& data, const std::string& type);
  // The unscrambled text of table `type`; empty when the file does not exist.
  static std::string read(const std::string& type);
  // Full path of table `type`'s file.
  static std::string filePath(const std::string& type);
};

// Prepares the save folder and loads or creates the user profile. One per run.
class DB {
 public:
  static DB* inst;
  static constexpr const char* dateTimePattern = "yyyy-MM-dd HH:mm:ss";

  DB();
  ~DB();
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;

  // Per start: load or create the profile, count the start, stamp the login date, update.
  void initDB();
  void initUserData();

 private:
  // The profile of this start was made afresh rather than read.
  bool madeFresh_ = false;
};
