#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace contentcheck {

// One problem: the file, the entry in it ("item 10104", "stage3 order 3002", "[4,5]") and what
// is wrong, written for the content maker who has to fix it.
struct Problem {
  std::string file;
  std::string entry;
  std::string what;
};

std::string ToText(const Problem& p);

// An "id:count|id:count" text as the order manager reads it; malformed entries are reported.
struct ItemCount {
  int32_t id = 0;
  int32_t count = 0;
};

// The shipped content as the checks see it.
struct Content {
  std::filesystem::path dir;     // the "json" package sources
  std::filesystem::path assets;  // the built-in resources folder (Icons/, roleImage/)
  std::map<std::string, std::string> texts;  // file name -> text, every file of dir
  std::vector<Problem> problems;

  // Parsed forms (valid only where their file parsed).
  nlohmann::json items, layout, levels, stages;
  std::map<std::string, std::map<std::string, std::string>> languages;  // file -> key -> text
};

// Reads every file of dir; missing rule files are problems.
Content Load(const std::filesystem::path& dir, const std::filesystem::path& assets);

// All checks that need only the files: the catalogue, the first board, the level table, the
// stages, the texts, the pictures and whether every demanded item can be made by its stage.
void CheckStatic(Content& c);

// The text keys the game's screens and guide look up themselves (besides those the content
// files name).
const std::vector<std::string>& CodeTextKeys();

}  // namespace contentcheck
