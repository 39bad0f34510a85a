/*
 * Registers the save-problem notice as a manager maker, so the component appears when the
 * persistent list reaches that name, and puts the store's problem beside the notice shown for the
 * dump.
 */
#include "shell/SavingWiring.h"

#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "shell/NonDestroyObj.h"
#include "ui/SaveProblemPanel.h"

namespace SavingWiring {

void Connect() {
  NonDestroyObj::RegisterManager("SaveProblemNotice", [](eng::Node& n) { n.addComponent<SaveProblemNotice>(); });
}

nlohmann::ordered_json Dump() {
  const eng::SettingsStore* store = eng::services().settings;
  if (!store) return nullptr;
  const auto* notice = SaveProblemNotice::instance;
  return {{"problem", SaveProblemNotice::Name(store->problem())},
          {"notice", notice ? SaveProblemNotice::Name(notice->shown) : "none"}};
}

}  // namespace SavingWiring
