#pragma once
// The rule files of the "json" package and what each must look like to load. A package whose
// copy of a rule file fails here is not used for that file: the file's last good copy (the
// newest good cached package), else the built-in one, takes its place.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rulefiles {

// Entry names ("json/<file>") of the rule files the game reads at start.
const std::vector<std::string>& names();

// Why `text` would not load as the entry `name`, or nothing when it loads. An entry that is not
// a rule file only has to be JSON.
std::optional<std::string> problem(const std::string& name, std::string_view text);

// The same, with the document read on the way when it loads, so that its readers need not
// read the text again.
struct Checked {
  std::optional<std::string> problem;
  std::shared_ptr<const nlohmann::ordered_json> doc;  // only when there is no problem
};
Checked check(const std::string& name, std::string_view text);

// check() of many entries at once, side by side, one result for each in the same order. A large
// text that is one array is parsed in parts of about `partBytes` on several threads, so that
// the largest file does not keep the others waiting.
struct Entry {
  const std::string* name;
  std::string_view text;
};
inline constexpr std::size_t kPartBytes = 64 * 1024;
std::vector<Checked> checkAll(const std::vector<Entry>& entries, std::size_t partBytes = kPartBytes);

// The runs of elements of an array text, cut between elements into about `count` runs of
// similar size: what lies outside them is the brackets, the commas between runs and white
// space. Nothing when the text is not an array of at least two elements (or a run would be blank).
// `deepest`, when given, gets the array's nesting depth (itself included), found on the same walk.
std::vector<std::string_view> arrayRuns(std::string_view text, std::size_t count, std::size_t* deepest = nullptr);

}  // namespace rulefiles
