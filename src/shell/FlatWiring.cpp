/*
 * Owns the FlatDecor of the current game data and describes it for the QA dump. Decor() is the
 * only place that creates or replaces it; Dump and Write call it first and then use gDecor
 * directly. These two give the same section, one as a document and one as text, so a member added
 * to one belongs in the other too.
 */
#include "shell/FlatWiring.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "common/GameData.h"
#include "common/GlobalData.h"
#include "orders/TaskMgr.h"
#include "progression/FlatDecor.h"
#include "shell/MainSceneState.h"
#include "ui/FlatButton.h"
#include "ui/FlatPanel.h"
#include "ui/UIMgr.h"

using nlohmann::ordered_json;

namespace {

// The flat and the game data it was made for: a new game data (a second boot in the same
// process) reads its own store.
std::unique_ptr<FlatDecor> gDecor;
// Compared by address only. It is also set after a failed parse, so that gUnreadable refers to a
// particular game data.
const GlobalData* gDecorData = nullptr;
// Remembers a failed parse, so that repeated calls to Decor() neither read the file nor log the
// error again until the game data changes.
bool gUnreadable = false;

// Falls back to stage 1 while there are no orders.
int32_t currentStage() { return TaskMgr::Instance ? TaskMgr::Instance->CurrentStage() : 1; }

}  // namespace

namespace FlatWiring {

void Connect() {
  // The functions themselves are handed over, not their results, so each use gets the flat and the
  // stage of that moment, even after a second boot.
  FlatPanel::decorSource = Decor;
  FlatPanel::stageSource = currentStage;
  FlatButton::busy = MainSceneState::GuideHasScreen;
}

FlatDecor* Decor() {
  const GlobalData* data = CurrentGameData();
  if (!data) return nullptr;
  if (gDecor && gDecorData == data) return gDecor.get();
  if (gUnreadable && gDecorData == data) return nullptr;
  // The package may arrive later, so this exit records nothing and the next call looks again. That
  // sets it apart from a file that is present but does not parse.
  if (!GlobalData::commonJson.count("json/flat.json")) return nullptr;
  // Drops the flat of the earlier game data before parsing; if the parse fails, the return below
  // then gives null and not the old flat.
  gDecor.reset();
  gDecorData = data;
  gUnreadable = false;
  if (auto rules = FlatRules::Parse(GlobalData::getCommonJsonContent("flat.json"))) {
    gDecor = std::make_unique<FlatDecor>(std::move(*rules));
  } else {
    spdlog::error("flat: \"flat.json\" does not read; the flat stays closed");
    gUnreadable = true;
  }
  return gDecor.get();
}

ordered_json Dump() {
  if (!Decor()) return nullptr;
  const int32_t stage = currentStage();
  ordered_json rooms = ordered_json::array();
  for (const auto& r : gDecor->Rules().rooms) {
    ordered_json spots = ordered_json::array();
    for (const auto& s : r.spots) {
      // Null for a spot without a chosen style, which is dumped as a null style.
      const FlatStyle* st = gDecor->Chosen(s.id);
      spots.push_back(ordered_json{{"id", s.id}, {"style", st ? ordered_json(st->id) : ordered_json(nullptr)}});
    }
    rooms.push_back(ordered_json{{"id", r.id},
                                 {"open", r.IsOpen(stage)},
                                 {"openStage", r.openStage},
                                 {"chosen", gDecor->ChosenCount(r)},
                                 {"spots", std::move(spots)}});
  }
  ordered_json screen = nullptr;
  auto* panel = dynamic_cast<FlatPanel*>(UIPanelMgr::Instance().getPanel("FlatPanel"));
  if (panel && panel->show) {
    const FlatRoom* shown = panel->ShownRoom();
    // The panel marks "nothing" with an empty string; the dump turns that into null.
    auto text = [](const std::string& s) { return s.empty() ? ordered_json(nullptr) : ordered_json(s); };
    screen = ordered_json{{"room", shown ? ordered_json(shown->id) : ordered_json(nullptr)},
                          {"spot", text(panel->SelectedSpot())},
                          {"preview", text(panel->PreviewStyle())},
                          {"notice", text(panel->NoticeText())},
                          {"shop", panel->ShopOffered()}};
  }
  return ordered_json{{"rooms", std::move(rooms)},
                      {"chosen", gDecor->ChosenCount()},
                      {"news", gDecor->HasNews(stage)},
                      {"screen", std::move(screen)}};
}

bool Write(eng::JsonWriter& out) {
  // Checked before any output, so a false result leaves the writer as the caller passed it.
  if (!Decor()) return false;
  const int32_t stage = currentStage();
  // The writer does not sort, so the calls themselves must follow key order: chosen, news, rooms,
  // screen here, and chosen, id, open, openStage, spots in a room. A new member goes in at its
  // sorted place, not at the end.
  out.beginObject().key("chosen").value(gDecor->ChosenCount()).key("news").value(gDecor->HasNews(stage));
  out.key("rooms").beginArray();
  for (const auto& r : gDecor->Rules().rooms) {
    out.beginObject().key("chosen").value(gDecor->ChosenCount(r)).key("id").value(r.id);
    out.key("open").value(r.IsOpen(stage)).key("openStage").value(r.openStage).key("spots").beginArray();
    for (const auto& s : r.spots) {
      out.beginObject().key("id").value(s.id).key("style");
      if (const FlatStyle* st = gDecor->Chosen(s.id)) out.value(st->id);
      else out.null();
      out.endObject();
    }
    out.endArray().endObject();
  }
  out.endArray().key("screen");
  auto* panel = dynamic_cast<FlatPanel*>(UIPanelMgr::Instance().getPanel("FlatPanel"));
  if (panel && panel->show) {
    // Writes the key as well as the value, so the calls below must also stay in key order, with
    // room and shop between preview and spot.
    auto text = [&out](const char* name, const std::string& s) {
      out.key(name);
      if (s.empty()) out.null();
      else out.value(s);
    };
    out.beginObject();
    text("notice", panel->NoticeText());
    text("preview", panel->PreviewStyle());
    out.key("room");
    if (const FlatRoom* shown = panel->ShownRoom()) out.value(shown->id);
    else out.null();
    out.key("shop").value(panel->ShopOffered());
    text("spot", panel->SelectedSpot());
    out.endObject();
  } else {
    // The "screen" key is already out and needs a value, so a hidden panel is written as null.
    out.null();
  }
  out.endObject();
  return true;
}

}  // namespace FlatWiring
