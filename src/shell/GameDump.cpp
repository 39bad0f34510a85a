/*
 * Turns live game objects into JSON in two ways: as nlohmann documents and as text streamed
 * through a JsonWriter. Every section builder has a Write twin that reads the same getters and
 * must agree with it on fields, nulls and number types, so edit them in pairs. The builders list
 * keys in a reading order, while the writers spell them out alphabetically by hand, because the
 * stream cannot be sorted afterwards. A new key in a writer therefore has to go at its sorted
 * place.
 */
#include "shell/GameDump.h"

#include "board/CellDataMgr.h"
#include "board/CellItemMgr.h"
#include "board/MergeGameManager.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"
#include "shell/Features.h"
#include "tutorial/TutorMgr.h"
#include "ui/MainScenePanel.h"
#include "ui/UIMgr.h"

using nlohmann::ordered_json;

namespace GameDump {

// Columns are the outer arrays, so board[2][5] is the cell at x 2, y 5.
ordered_json Board(const CellDataMgr& cells) {
  ordered_json board = ordered_json::array();
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x) {
    ordered_json col = ordered_json::array();
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      const CellData* d = cells.GetCellData({x, y});
      if (!d) {
        // The null holds the cell's place; skipping it would shift the later rows of the column
        // down by one index.
        col.push_back(nullptr);
        continue;
      }
      // The two enums are cast to plain integers, so renumbering them changes the dump.
      col.push_back(ordered_json{{"id", d->Id},
                                 {"showType", static_cast<int32_t>(d->ShowType)},
                                 {"dataType", static_cast<int32_t>(d->DataType)},
                                 {"curStock", d->CurStock}});
    }
    board.push_back(std::move(col));
  }
  return board;
}

ordered_json Player(const PlayerData& p) {
  ordered_json gifts = ordered_json::array();
  // Only the ids are kept, and a gift that is in the list twice appears twice.
  for (const auto& g : p.giftList) gifts.push_back(g.id);
  return ordered_json{{"gold", p.GoldNum()},     {"diamonds", p.DiamondsNum()}, {"energy", p.StrengthNum()},
                      {"level", p.CurLevle()},   {"exp", p.CurExp()},           {"gifts", std::move(gifts)}};
}

// Displayed and ready are separate lists taken from the manager, so one order id can stand in
// both. The pointers are followed unchecked and must not be null.
ordered_json Orders(const TaskMgr& tasks) {
  ordered_json shown = ordered_json::array(), ready = ordered_json::array();
  for (const TaskData* t : tasks.CurrentDatas()) shown.push_back(t->taskId);
  for (const TaskData* t : tasks.ReadyDatas()) ready.push_back(t->taskId);
  return ordered_json{{"stage", tasks.CurrentStage()}, {"displayed", std::move(shown)}, {"ready", std::move(ready)}};
}

ordered_json Hud(const MainScenePanel& hud) {
  // What the player reads: a label that is not on screen counts as no text.
  auto shown = [](const eng::Text* t) -> ordered_json {
    // The test covers the parents too, so a label whose own node is on but which sits under a
    // hidden panel gives null.
    if (!t || !t->node()->activeInHierarchy()) return nullptr;
    // The values are the label texts, so gold is a string here where Player gives the stored
    // amount. A visible label with no text gives an empty string, not null.
    return t->text();
  };
  return ordered_json{{"level", shown(hud.playerLevel_Lbl)},        {"exp", shown(hud.playerExp_Lbl)},
                      {"energy", shown(hud.playerStrength_Lbl)},    {"countdown", shown(hud.playerStrengthCD_Lbl)},
                      {"gold", shown(hud.playerGold_Lbl)},          {"diamonds", shown(hud.playerDiamond_Lbl)},
                      {"gifts", shown(hud.giftCountLbl())}};
}

ordered_json Cells(const CellItemMgr& view) {
  ordered_json cells = ordered_json::array();
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x) {
    ordered_json col = ordered_json::array();
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      // Asked cell by cell with the same x and y as Board, so the two sections can be matched
      // index by index. A cell without a centre keeps its place as null.
      auto c = view.CellCanvasCenter({x, y});
      col.push_back(c ? ordered_json::array({c->x, c->y}) : ordered_json(nullptr));
    }
    cells.push_back(std::move(col));
  }
  return cells;
}

ordered_json Guide(const TutorMgr& tutor) {
  // One snapshot feeds all the fields, so step, opening and hand belong to the same moment.
  const TutorMgr::Screen s = tutor.OnScreen();
  auto point = [](eng::Vec2 p) { return ordered_json::array({p.x, p.y}); };
  // Starts as null and stays so without a hand, which keeps the key in the object.
  ordered_json hand = nullptr;
  if (s.hand) hand = ordered_json{{"kind", s.hand->kind}, {"from", point(s.hand->from)}, {"to", point(s.hand->to)}};
  return ordered_json{
      {"step", s.step ? ordered_json(*s.step) : ordered_json(nullptr)},
      {"opening", s.opening ? ordered_json::array({s.opening->x, s.opening->y, s.opening->w, s.opening->h})
                            : ordered_json(nullptr)},
      {"hand", std::move(hand)},
      {"text", s.text ? ordered_json(*s.text) : ordered_json(nullptr)},
      {"blocked", s.blocked}};
}

ordered_json Sections(const GlobalData* data) {
  // A null argument means the data in force, not an empty dump.
  return Features::DumpSections(data ? data : CurrentGameData());
}

}  // namespace GameDump

namespace GameDump {

// Twin of Board with each cell's keys sorted: id 12, showType 1, dataType 0 and stock 3 come out
// as {"curStock":3,"dataType":0,"id":12,"showType":1}.
void WriteBoard(const CellDataMgr& cells, eng::JsonWriter& out) {
  out.beginArray();
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x) {
    out.beginArray();
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      const CellData* d = cells.GetCellData({x, y});
      if (!d) {
        out.null();
        continue;
      }
      out.beginObject()
          .key("curStock").value(d->CurStock)
          .key("dataType").value(static_cast<int32_t>(d->DataType))
          .key("id").value(d->Id)
          .key("showType").value(static_cast<int32_t>(d->ShowType))
          .endObject();
    }
    out.endArray();
  }
  out.endArray();
}

void WritePlayer(const PlayerData& p, eng::JsonWriter& out) {
  out.beginObject().key("diamonds").value(p.DiamondsNum()).key("energy").value(p.StrengthNum());
  // The gifts array is written in the middle of the object because "gifts" sorts between "exp" and
  // "gold".
  out.key("exp").value(p.CurExp()).key("gifts").beginArray();
  for (const auto& g : p.giftList) out.value(g.id);
  out.endArray().key("gold").value(p.GoldNum()).key("level").value(p.CurLevle()).endObject();
}

// Same two lists as Orders; stage moves from first to last, after displayed and ready.
void WriteOrders(const TaskMgr& tasks, eng::JsonWriter& out) {
  out.beginObject().key("displayed").beginArray();
  for (const TaskData* t : tasks.CurrentDatas()) out.value(t->taskId);
  out.endArray().key("ready").beginArray();
  for (const TaskData* t : tasks.ReadyDatas()) out.value(t->taskId);
  out.endArray().key("stage").value(tasks.CurrentStage()).endObject();
}

void WriteHud(const MainScenePanel& hud, eng::JsonWriter& out) {
  // Writes the key before looking at the label, so a hidden one still yields its key with null.
  auto shown = [&out](const char* name, const eng::Text* t) {
    out.key(name);
    if (!t || !t->node()->activeInHierarchy()) out.null();
    else out.value(t->text());
  };
  out.beginObject();
  // These calls fix the order of the output, so they must stay alphabetical by name.
  shown("countdown", hud.playerStrengthCD_Lbl);
  shown("diamonds", hud.playerDiamond_Lbl);
  shown("energy", hud.playerStrength_Lbl);
  shown("exp", hud.playerExp_Lbl);
  shown("gifts", hud.giftCountLbl());
  shown("gold", hud.playerGold_Lbl);
  shown("level", hud.playerLevel_Lbl);
  out.endObject();
}

void WriteCells(const CellItemMgr& view, eng::JsonWriter& out) {
  out.beginArray();
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x) {
    out.beginArray();
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      auto c = view.CellCanvasCenter({x, y});
      // Writes exactly one value per cell, a pair or a null, so the inner array keeps one entry
      // for each row.
      if (c) out.beginArray().value(c->x).value(c->y).endArray();
      else out.null();
    }
    out.endArray();
  }
  out.endArray();
}

void WriteGuide(const TutorMgr& tutor, eng::JsonWriter& out) {
  const TutorMgr::Screen s = tutor.OnScreen();
  // Writes a value only; the caller must have written the key just before.
  auto point = [&out](eng::Vec2 p) { out.beginArray().value(p.x).value(p.y).endArray(); };
  // The chain ends on an open key, and both branches below must supply its single value.
  out.beginObject().key("blocked").value(s.blocked).key("hand");
  if (s.hand) {
    out.beginObject().key("from");
    point(s.hand->from);
    out.key("kind").value(s.hand->kind).key("to");
    point(s.hand->to);
    out.endObject();
  } else {
    out.null();
  }
  out.key("opening");
  if (s.opening) out.beginArray().value(s.opening->x).value(s.opening->y).value(s.opening->w).value(s.opening->h).endArray();
  else out.null();
  out.key("step");
  // Presence is tested, not the value, so a step of 0 is written as 0 and not as null. The same
  // goes for an empty text below.
  if (s.step) out.value(*s.step);
  else out.null();
  out.key("text");
  if (s.text) out.value(*s.text);
  else out.null();
  out.endObject();
}

}  // namespace GameDump
