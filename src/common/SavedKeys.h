#pragma once
#include <span>
#include <string_view>

// How a key's value is kept in the settings store.
enum class SavedKind {
  Integer,     // 32-bit integer
  Float,       // 32-bit float
  Text,        // plain text
  Long,        // 64-bit integer as decimal text
  DateTime,    // "yyyy-MM-dd HH:mm:ss" text
  Dictionary,  // compact JSON object
  List,        // compact JSON array
};

// One key the game stores. "{0}" and "{1}" in a key are filled in at run time; a key that is
// nothing but placeholders is chosen wholly at run time and is never matched.
struct SavedKey {
  std::string_view key;
  SavedKind kind;
  std::string_view defaultValue;  // the default it is read with, as text ("" = empty / none)
  std::string_view owner;         // the class that owns its meaning
};

// Every key the game keeps in the settings store.
std::span<const SavedKey> savedKeys();
// The entry whose key (or key pattern) matches a concrete key, or nullptr.
const SavedKey* findSavedKey(std::string_view concreteKey);
