/*
 * One table drives both the boot and the QA dump. ConnectAll walks it to join the hooks,
 * DumpSections walks it to build a JSON document, and WriteSection streams a single row as text.
 * Both dump routes must agree on when a section is absent, so a row's `dump` and `write` test the
 * same conditions. Row order matters twice: it is the order of connecting and the order of the
 * document.
 */
#include "shell/Features.h"

#include "board/CellItemMgr.h"
#include "board/MergeGameManager.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "orders/TaskMgr.h"
#include "shell/AdsWiring.h"
#include "shell/BagWiring.h"
#include "shell/BoardScreenWiring.h"
#include "shell/FlatWiring.h"
#include "shell/GameDump.h"
#include "shell/ProtectionWiring.h"
#include "shell/ReportsWiring.h"
#include "shell/SavingWiring.h"
#include "shell/ShopWiring.h"
#include "tutorial/TutorMgr.h"
#include "ui/MainScenePanel.h"
#include "ui/UIMgr.h"

using nlohmann::ordered_json;

namespace Features {

namespace {
using Section = std::optional<ordered_json>;
// Absent where the feature says null.
Section present(ordered_json j) { return j.is_null() ? Section() : Section(std::move(j)); }
}  // namespace

// A new feature: its wiring file in shell/ and one row here.
const std::vector<Feature>& All() {
  // Built at the first call and shared from then on. The lambdas capture nothing, which lets them
  // convert to the plain function pointers of Feature, so they must look up all state when called.
  static const std::vector<Feature> rows = {
      {"tutorIndex", nullptr,
       [](const GlobalData*) {
         return saving_detail::store() ? Section(PlayerSaving::getInteger("TutorIndex", 1)) : Section();
       },
       [](const GlobalData*, eng::JsonWriter& out) {
         if (!saving_detail::store()) return false;
         out.value(PlayerSaving::getInteger("TutorIndex", 1));
         return true;
       }},
      {"board", nullptr,
       [](const GlobalData* d) { return d && d->CellItemDatas ? Section(GameDump::Board(*d->CellItemDatas)) : Section(); },
       [](const GlobalData* d, eng::JsonWriter& out) {
         // The comma expression runs the writer, drops its result and yields true. The && before
         // it stops at the first null pointer, so in that case nothing is written and the row
         // reports itself absent. Other rows below use the same form.
         return d && d->CellItemDatas && (GameDump::WriteBoard(*d->CellItemDatas, out), true);
       }},
      {"player", nullptr,
       [](const GlobalData* d) { return d && d->PlayerData ? Section(GameDump::Player(*d->PlayerData)) : Section(); },
       [](const GlobalData* d, eng::JsonWriter& out) {
         return d && d->PlayerData && (GameDump::WritePlayer(*d->PlayerData, out), true);
       }},
      {"orders", nullptr,
       [](const GlobalData*) {
         return TaskMgr::Instance && TaskMgr::Instance->Loaded() ? Section(GameDump::Orders(*TaskMgr::Instance))
                                                                 : Section();
       },
       [](const GlobalData*, eng::JsonWriter& out) {
         return TaskMgr::Instance && TaskMgr::Instance->Loaded() && (GameDump::WriteOrders(*TaskMgr::Instance, out), true);
       }},
      {"selected", nullptr,
       [](const GlobalData*) -> Section {
         // Three outcomes must stay apart: no game leaves the section out, a game without a
         // selection gives null, and a selected cell at X 3, Y 4 gives [3,4].
         if (!MergeGameManager::Instance) return {};
         Index s = MergeGameManager::Instance->View().SelectedIndex();
         // The null is wrapped in ordered_json so that the optional holds a value; an empty
         // optional would drop the section.
         return s.IsNone() ? ordered_json(nullptr) : ordered_json::array({s.X, s.Y});
       },
       [](const GlobalData*, eng::JsonWriter& out) {
         if (!MergeGameManager::Instance) return false;
         Index s = MergeGameManager::Instance->View().SelectedIndex();
         // Null is a real value here, so the function still returns true and the caller keeps the
         // key.
         if (s.IsNone()) out.null();
         else out.beginArray().value(s.X).value(s.Y).endArray();
         return true;
       }},
      {"hud", nullptr,
       [](const GlobalData*) {
         auto* hud = dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel"));
         // A panel whose moveParent is not set yet counts as absent, since the dump would
         // otherwise read a HUD that is only partly there.
         return hud && hud->moveParent ? Section(GameDump::Hud(*hud)) : Section();
       },
       [](const GlobalData*, eng::JsonWriter& out) {
         auto* hud = dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel"));
         return hud && hud->moveParent && (GameDump::WriteHud(*hud, out), true);
       }},
      {"cells", BoardScreenWiring::Connect,
       [](const GlobalData*) {
         // Both the view and its position manager are needed; with either one missing the section
         // is left out.
         return CellItemMgr::Instance && CellItemMgr::Instance->PosMgr() ? Section(GameDump::Cells(*CellItemMgr::Instance))
                                                                         : Section();
       },
       [](const GlobalData*, eng::JsonWriter& out) {
         return CellItemMgr::Instance && CellItemMgr::Instance->PosMgr() && (GameDump::WriteCells(*CellItemMgr::Instance, out), true);
       }},
      {"ads", AdsWiring::Connect, [](const GlobalData*) { return present(AdsWiring::DumpAds()); }},
      {"audio", nullptr, [](const GlobalData*) { return present(AdsWiring::DumpAudio()); }},
      {"guide", nullptr,
       [](const GlobalData*) { return TutorMgr::instance ? Section(GameDump::Guide(*TutorMgr::instance)) : Section(); },
       [](const GlobalData*, eng::JsonWriter& out) {
         return TutorMgr::instance && (GameDump::WriteGuide(*TutorMgr::instance, out), true);
       }},
      {"flat", FlatWiring::Connect, [](const GlobalData*) { return present(FlatWiring::Dump()); },
       [](const GlobalData*, eng::JsonWriter& out) { return FlatWiring::Write(out); }},
      {"shop", ShopWiring::Connect, [](const GlobalData*) { return present(ShopWiring::Dump()); }},
      {"bag", BagWiring::Connect, [](const GlobalData*) { return present(BagWiring::Dump()); }},
      {"protection", ProtectionWiring::Connect, nullptr},
      {"reports", ReportsWiring::Connect, nullptr},
      {"saving", SavingWiring::Connect, [](const GlobalData*) { return present(SavingWiring::Dump()); }},
  };
  return rows;
}

// Runs at every boot, so a connect function has to bear being called again. Assigning a hook does,
// because it replaces the earlier one.
void ConnectAll() {
  for (const Feature& f : All())
    if (f.connect) f.connect();
}

ordered_json DumpSections(const GlobalData* data) {
  // Starts as an object so that a dump without sections is {} and not null.
  ordered_json out = ordered_json::object();
  for (const Feature& f : All()) {
    if (!f.dump) continue;
    // Tests whether the optional holds something, not what it holds, so a section whose value is
    // null is still stored.
    if (auto section = f.dump(data)) out[f.name] = std::move(*section);
  }
  return out;
}

void WriteSection(const Feature& row, const GlobalData* data, eng::JsonWriter& out) {
  // Taken before the key is written, so that rewinding removes the key along with anything after
  // it. The key has to go out first because a row's `write` streams its value directly and reports
  // absence only by its result.
  const eng::JsonWriter::Mark before = out.mark();
  out.key(row.name);
  if (row.write) {
    if (!row.write(data, out)) out.rewind(before);
  } else if (!row.dump) {
    out.rewind(before);
  } else if (auto section = row.dump(data)) {
    // Sorts the keys, so this text follows the same order as rows that write themselves;
    // DumpSections keeps insertion order instead.
    out.sorted(*section);
  } else {
    out.rewind(before);
  }
}

}  // namespace Features
