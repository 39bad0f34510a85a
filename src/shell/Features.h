#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/JsonWriter.h"

#include <optional>
#include <vector>

class GlobalData;

// The features that span layers, one row each: what the boot connects (a wiring file of shell/)
// and the QA dump section the feature answers for.
struct Feature {
  // The dump section's key, or the feature's name when it has no section.
  const char* name;
  // Joins the feature's hooks; runs at every boot. Null when there is nothing to join.
  void (*connect)();
  // The section, or nothing while its data does not exist (the section is then absent). Null
  // when the feature has no section.
  std::optional<nlohmann::ordered_json> (*dump)(const GlobalData* data);
  // The same section written straight as text, keys sorted; false (nothing written) while it is
  // absent. Null: the text is written from `dump`'s document.
  bool (*write)(const GlobalData* data, eng::JsonWriter& out) = nullptr;
};

namespace Features {

// In dump order.
const std::vector<Feature>& All();
// Every row's connect.
void ConnectAll();
// Every row's section that exists, in table order; `data` is the game data in force.
nlohmann::ordered_json DumpSections(const GlobalData* data);
// One row's section as `"name":value` into an object under way, or nothing while it is absent.
void WriteSection(const Feature& row, const GlobalData* data, eng::JsonWriter& out);

}  // namespace Features
