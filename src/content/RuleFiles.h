#pragma once
// The rule files of the "json" package and what each must look like to load. A package whose
// copy of a rule file fails here is not used for that file: the file's last good copy (the
// newest good cached package), else the built-in one, takes its place.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rulefiles {

// Entry names ("json/<file>") of the rule files the game reads at start.
const std::vector<std::string>& names();

// Why `text` would not load as the entry `name`, or nothing when it loads. An entry that is not
// a rule file only has to be JSON.
std::optional<std::string> problem(const std::string& name, std::string_view text);

}  // namespace rulefiles
