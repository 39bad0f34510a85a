/*
 * Turns the simulator's run results into reports: a CSV row per run and stage, averaged figures as
 * CSV and text table, a picture, and a verdict per balancing target. Means is the shared step:
 * apart from the raw CSV, each output averages the stages through it, so a change there shifts the
 * table, the picture and several verdicts together. Verdicts also reads the content itself through
 * StageWorths, and picks its series by the exact labels "plain" and "plain-5/day". The file
 * writers return false when the output cannot be opened or written.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include "orders/TaskMgr.h"

namespace economysim {

namespace {

// Doubles with each level, as two items merge into one of the next: level 1 is worth 1, level 2 is
// 2, level 5 is 16. Levels below 1 count as level 1.
double Worth(int32_t level) { return std::ldexp(1.0, std::max(0, level - 1)); }

// Takes its list by value because sorting reorders it. An even count averages the middle two, so
// 1, 2, 3, 10 gives 2.5. An empty list gives NAN, which fails every range check made on it in
// Verdicts.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Fixed(double v, int digits = 1) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// The pointer leads into the caller's vector and holds only while that vector is not changed. The
// first series with the label wins; null means that kind of player was not simulated.
const Series* Find(const std::vector<Series>& series, const std::string& label) {
  for (const auto& s : series)
    if (s.label == label) return &s;
  return nullptr;
}

}  // namespace

// Gives one entry per stage in file order, each the summed worth of its orders' items. Missing or
// unparsable stage data gives an empty list rather than an error.
std::vector<std::pair<std::string, double>> StageWorths(const Content& content) {
  std::vector<std::pair<std::string, double>> out;
  auto it = content.texts.find("taskGroup.json");
  if (it == content.texts.end()) return out;
  // With exceptions switched off, a parse failure yields a discarded value, which the array check
  // below turns away.
  nlohmann::json j = nlohmann::json::parse(it->second, nullptr, false);
  if (!j.is_array()) return out;
  for (const auto& stage : j) {
    double worth = 0;
    for (const auto& t : stage.value("taskList", nlohmann::json::array())) {
      std::string id = t.value("taskId", ""), demand = t.value("demandItem", "");
      // The last two digits of an item id are its level: two items with an id ending in 03 add 2 *
      // 4 = 8. An order whose demand does not convert to a list adds nothing.
      for (const auto& e : TaskMgr::ConvertTaskItemToList(id, demand).value_or(std::vector<SimpleItemData>{}))
        worth += e.count * Worth(e.itemID % 100);
    }
    // A stage worth 0 is added too, so the list's size remains the number of stages and neighbours
    // remain comparable.
    out.emplace_back(stage.value("id", ""), worth);
  }
  return out;
}

// Sums each figure over the runs that completed a stage, then divides by that number of runs. If 3
// of 8 runs complete stage 20, its means are over those 3 alone, so late stages can rest on fewer
// runs than early ones. The map keeps the result sorted by stage.
std::vector<StageMean> Means(const Series& s) {
  std::map<int, StageMean> m;
  for (const RunResult& r : s.runs)
    for (const StageStats& st : r.stages) {
      if (!st.complete) continue;
      StageMean& a = m[st.stage];
      a.stage = st.stage;
      ++a.runs;
      a.orders += st.orders;
      a.moves += st.moves;
      a.producerTaps += st.producerTaps;
      a.merges += st.merges;
      a.energySpent += st.energySpent;
      a.videos += st.videos;
      a.energyBought += st.energyBought;
      // The runs hold seconds; the means are in minutes from here on.
      a.playMin += st.playSeconds / 60;
      a.energyWaitMin += st.energyWaitSeconds / 60;
      a.producerWaitMin += st.producerWaitSeconds / 60;
      a.awayMin += st.awaySeconds / 60;
      a.gold += st.gold;
      a.goldSpent += st.goldSpent;
      a.diamonds += st.diamonds;
      a.level += st.level;
      a.boardFull += st.boardFull;
      a.sold += st.sold;
      a.surplus += st.SurplusShare();
      // The largest order is found within each run before averaging: runs peaking at 100 and 140
      // taps give 120, whichever orders those were.
      double biggest = 0;
      for (const auto& [id, taps] : st.orderTaps) biggest = std::max(biggest, taps);
      a.maxOrderTaps += biggest;
      a.endDay += st.endSeconds / 86400;
      double worth = 0;
      for (const auto& [f, w] : st.demanded) worth += w;
      a.demandWorth += worth;
    }
  std::vector<StageMean> out;
  for (auto& [stage, a] : m) {
    // Never 0, since an entry is created only when a completed stage is being added to it.
    double n = a.runs;
    // Each figure summed above must also be listed here, or it would stay a total over the runs
    // instead of a mean.
    for (double* v : {&a.orders, &a.moves, &a.producerTaps, &a.merges, &a.energySpent, &a.videos, &a.energyBought,
                      &a.playMin, &a.energyWaitMin, &a.producerWaitMin, &a.awayMin, &a.gold, &a.goldSpent,
                      &a.diamonds, &a.level, &a.boardFull, &a.sold, &a.surplus, &a.maxOrderTaps, &a.endDay,
                      &a.demandWorth})
      *v /= n;
    out.push_back(a);
  }
  return out;
}

// Checks what depends on the content alone first, then what needs the simulated players. Targets
// for a kind of player that was not run are left out of the list rather than reported as missed.
std::vector<Verdict> Verdicts(const Content& content, const std::vector<Series>& series) {
  std::vector<Verdict> v;
  const auto worths = StageWorths(content);
  int orders = 0;
  {
    // Here taskGroup.json must be present, as at() throws without it, while StageWorths accepts
    // its absence.
    nlohmann::json j = nlohmann::json::parse(content.texts.at("taskGroup.json"), nullptr, false);
    if (j.is_array())
      for (const auto& st : j) orders += static_cast<int>(st.value("taskList", nlohmann::json::array()).size());
  }
  v.push_back({"at least 30 stages and 150 orders", worths.size() >= 30 && orders >= 150,
               std::to_string(worths.size()) + " stages, " + std::to_string(orders) + " orders"});
  {
    double worst = 0;
    std::string where = "-";
    for (size_t i = 1; i < worths.size(); ++i) {
      // A step from 100 to 130 is 1.3 and passes. After a stage worth nothing the ratio is taken
      // as infinite, which misses the target and avoids dividing by zero.
      double r = worths[i - 1].second > 0 ? worths[i].second / worths[i - 1].second : INFINITY;
      if (r > worst) worst = r, where = worths[i].first;
    }
    v.push_back({"each stage costs at most 1.35x the previous one", worst <= 1.35,
                 "largest step " + Fixed(worst, 2) + "x (" + where + ", demand in level-1 items' worth)"});
  }
  const Series* plain = Find(series, "plain");
  const Series* sessions = Find(series, "plain-5/day");
  // The series with five sessions a day is preferred here; the one without sessions stands in when
  // it was not run.
  if (const Series* s = sessions ? sessions : plain) {
    std::vector<double> first;
    // A negative time marks a run that never ran out of energy. It stays out of the median, but
    // the count comparison below then fails the target, so every run has to run out once.
    for (const auto& r : s->runs)
      if (r.firstEnergyOutSeconds >= 0) first.push_back(r.firstEnergyOutSeconds / 60);
    double med = Median(first);
    v.push_back({"a plain player first runs out of energy within 10-30 minutes of play",
                 first.size() == s->runs.size() && med >= 10 && med <= 30,
                 first.empty() ? "never ran out" : "after " + Fixed(med) + " min in the game (median of " +
                                                       std::to_string(first.size()) + " runs)"});
  }
  if (plain) {
    std::string bad;
    int checked = 0;
    for (const StageMean& m : Means(*plain)) {
      if (m.stage <= 1) continue;
      ++checked;
      // A tie counts against the stage, unless there was no producer wait at all: 3 vs 3 minutes
      // is listed, 0 vs 0 is not.
      if (m.producerWaitMin >= m.energyWaitMin && m.producerWaitMin > 0)
        bad += (bad.empty() ? "" : ", ") + std::string("stage") + std::to_string(m.stage) + " (" +
               Fixed(m.producerWaitMin) + " vs " + Fixed(m.energyWaitMin) + " min)";
    }
    // Needs at least one stage past the first, so runs that ended in stage 1 do not pass by having
    // nothing to compare.
    v.push_back({"after the guide a plain player waits on producers less than on energy in every stage",
                 bad.empty() && checked > 0, bad.empty() ? std::to_string(checked) + " stages checked" : "not in " + bad});
    std::string over;
    double worst = 0;
    for (const StageMean& m : Means(*plain)) {
      worst = std::max(worst, m.surplus);
      // Exactly 20% is already over. The largest share is tracked for all stages because the
      // detail shows it when none is over.
      if (m.surplus >= 0.2) over += (over.empty() ? "" : ", ") + std::string("stage") + std::to_string(m.stage) + " " +
                                    Fixed(100 * m.surplus, 0) + "%";
    }
    v.push_back({"each producer line mainly feeds one family: surplus under 20% of production in every stage",
                 over.empty(), over.empty() ? "largest " + Fixed(100 * worst, 0) + "%" : "over in " + over});
    double biggest = 0;
    std::string which;
    for (const StageMean& m : Means(*plain))
      if (m.maxOrderTaps > biggest) biggest = m.maxOrderTaps, which = "stage" + std::to_string(m.stage);
    v.push_back({"no order asks for more than a plain player makes in 150 producer taps", biggest <= 150,
                 "biggest order takes " + Fixed(biggest, 0) + " taps (" + which + ")"});
    int reached = 0, runs = 0, rows = 0, chestsLeft = 0, opened = 0, finished = 0, unopened = 0;
    std::string where;
    for (const auto& r : plain->runs) {
      ++runs;
      rows = r.levelRows;
      // Adds 1 for each run that got to the end of its level table; the target needs this of all
      // runs, and all of them finished.
      reached += r.levelReached >= r.levelRows;
      chestsLeft += r.chestsLeft;
      for (const auto& st : r.stages)
        if (st.complete && st.chestsOnBoard > 0) {
          // Only completed stages get here. One chest left on the board at the end of any of them
          // misses the target, while chestsLeft is shown in the detail without deciding anything.
          unopened += st.chestsOnBoard;
          if (where.empty()) where = " (first in stage" + std::to_string(st.stage) + ")";
        }
      opened += r.chestsOpened;
      finished += r.finished;
    }
    std::vector<double> levels;
    for (const auto& r : plain->runs) levels.push_back(r.levelReached);
    v.push_back({"every level of the level table is reached within the content", reached == runs && finished == runs,
                 "level " + Fixed(Median(levels), 0) + " of " + std::to_string(rows) + " rows reached (median), " +
                     std::to_string(finished) + "/" + std::to_string(runs) + " runs finished"});
    // A chest that comes with the very last rewards has no stage left to be opened in.
    v.push_back({"chests pay out and leave the board", unopened == 0 && opened > 0,
                 std::to_string(opened) + " chests emptied; " + std::to_string(unopened) +
                     " stood unopened through a whole stage" + where + "; " + std::to_string(chestsLeft) +
                     " on the board when the content ended (all runs)"});
  }
  if (sessions) {
    std::vector<double> days;
    int finished = 0;
    std::string why;
    for (const auto& r : sessions->runs) {
      // Both actions belong to the if, joined by the comma. Only finished runs give a duration,
      // and the first reason among the others is kept to explain a miss.
      if (r.finished) ++finished, days.push_back(r.totalSeconds / 86400);
      else if (why.empty()) why = r.stopReason;
    }
    double med = Median(days);
    // All runs have to finish. If none does, the median is NAN and the range check fails as well.
    bool ok = finished == int(sessions->runs.size()) && med >= 14 && med <= 28;
    v.push_back({"a plain player playing five times a day finishes in two to four weeks", ok,
                 finished ? "finishes after " + Fixed(med) + " days (median of " + std::to_string(finished) + "/" +
                                std::to_string(sessions->runs.size()) + " runs)" + (why.empty() ? "" : "; " + why)
                          : "no run finished: " + why});
  }
  return v;
}

// Writes each stage of each run as its own row, including stages broken off, which carry 0 in the
// complete column. The folder must already exist, as opening the stream does not create it.
bool WriteCsv(const std::string& path, const std::vector<Series>& series, std::string* error) {
  std::ofstream out(path);
  if (!out) {
    if (error) *error = path + " cannot be written";
    return false;
  }
  // The column names and the values streamed below are matched by position only, so a new column
  // has to go into both at the same place.
  out << "player,seed,stage,complete,orders,moves,producer_taps,chest_taps,merges,energy_spent,energy_bought,videos,"
         "play_s,energy_wait_s,producer_wait_s,away_s,start_s,end_s,gold,gold_earned,gold_spent,diamonds,"
         "diamonds_spent,level,board_full,chests_on_board,sold,sold_worth,surplus_share,max_order_taps,produced_by_family,"
         "demanded_by_family\n";
  // Packs a map into one cell as family:worth pairs, such as "3:120 5:48". Spaces part the pairs
  // because a comma would start a new column.
  auto families = [](const std::map<int32_t, double>& m) {
    std::string s;
    for (const auto& [f, w] : m) s += (s.empty() ? "" : " ") + std::to_string(f) + ":" + Fixed(w, 0);
    return s;
  };
  for (const Series& se : series)
    for (const RunResult& r : se.runs)
      for (const StageStats& s : r.stages) {
        double biggest = 0;
        for (const auto& [id, taps] : s.orderTaps) biggest = std::max(biggest, taps);
        out << se.label << ',' << r.seed << ',' << s.stage << ',' << s.complete << ',' << s.orders << ',' << s.moves
            << ',' << s.producerTaps << ',' << s.chestTaps << ',' << s.merges << ',' << s.energySpent << ','
            << s.energyBought << ',' << s.videos << ',' << Fixed(s.playSeconds) << ',' << Fixed(s.energyWaitSeconds)
            << ',' << Fixed(s.producerWaitSeconds) << ',' << Fixed(s.awaySeconds) << ',' << Fixed(s.startSeconds) << ','
            << Fixed(s.endSeconds) << ',' << s.gold << ',' << s.goldEarned << ',' << s.goldSpent << ',' << s.diamonds
            << ',' << s.diamondsSpent << ',' << s.level << ',' << s.boardFull << ',' << s.chestsOnBoard << ','
            << s.sold << ','
            << Fixed(s.soldWorth, 0) << ',' << Fixed(s.SurplusShare(), 3) << ',' << Fixed(biggest, 0) << ','
            << families(s.produced) << ',' << families(s.demanded) << '\n';
      }
  // A failed write leaves the stream in a failed state, so one check here covers the rows before
  // it.
  return bool(out);
}

// Same layout rule as WriteCsv, but one row per stage and series, taken from Means. Stages no run
// completed have no row.
bool WriteSummaryCsv(const std::string& path, const std::vector<Series>& series, std::string* error) {
  std::ofstream out(path);
  if (!out) {
    if (error) *error = path + " cannot be written";
    return false;
  }
  out << "player,stage,runs,orders,moves,producer_taps,merges,energy_spent,energy_bought,videos,play_min,"
         "energy_wait_min,producer_wait_min,away_min,end_day,gold,gold_spent,diamonds,level,board_full,sold,"
         "surplus_share,max_order_taps,demand_worth\n";
  for (const Series& se : series)
    for (const StageMean& m : Means(se))
      out << se.label << ',' << m.stage << ',' << m.runs << ',' << Fixed(m.orders) << ',' << Fixed(m.moves) << ','
          << Fixed(m.producerTaps) << ',' << Fixed(m.merges) << ',' << Fixed(m.energySpent) << ','
          << Fixed(m.energyBought) << ',' << Fixed(m.videos) << ',' << Fixed(m.playMin) << ','
          << Fixed(m.energyWaitMin) << ',' << Fixed(m.producerWaitMin) << ',' << Fixed(m.awayMin) << ','
          << Fixed(m.endDay, 2) << ',' << Fixed(m.gold, 0) << ',' << Fixed(m.goldSpent, 0) << ','
          << Fixed(m.diamonds, 0) << ',' << Fixed(m.level) << ',' << Fixed(m.boardFull) << ',' << Fixed(m.sold) << ','
          << Fixed(m.surplus, 3) << ',' << Fixed(m.maxOrderTaps, 0) << ',' << Fixed(m.demandWorth, 0) << '\n';
  return bool(out);
}

// Builds a Markdown table; the separator row needs as many cells as the heading, and each data row
// follows the same column order.
std::string Table(const Series& s) {
  std::ostringstream o;
  o << "| stage | orders | moves | taps | merges | energy | play min | energy wait min | producer wait min | day | gold "
       "| diamonds | level | board full | surplus | biggest order (taps) |\n";
  o << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const StageMean& m : Means(s))
    o << "| " << m.stage << " | " << Fixed(m.orders) << " | " << Fixed(m.moves, 0) << " | " << Fixed(m.producerTaps, 0)
      << " | " << Fixed(m.merges, 0) << " | " << Fixed(m.energySpent, 0) << " | " << Fixed(m.playMin) << " | "
      << Fixed(m.energyWaitMin) << " | " << Fixed(m.producerWaitMin) << " | " << Fixed(m.endDay, 2) << " | "
      << Fixed(m.gold, 0) << " | " << Fixed(m.diamonds, 0) << " | " << Fixed(m.level) << " | " << Fixed(m.boardFull)
      << " | " << Fixed(100 * m.surplus, 0) << "% | " << Fixed(m.maxOrderTaps, 0) << " |\n";
  return o.str();
}

// ------------------------------------------------------------------------------ picture

namespace {

// Holds plain pointers and frees nothing itself; WritePicture creates and releases the surface and
// fonts. Fonts may be null, in which case text draws nothing.
struct Canvas {
  SDL_Surface* s = nullptr;
  TTF_Font* font = nullptr;
  TTF_Font* small = nullptr;

  // Colours are written as 0xRRGGBB and mapped to the surface's own pixel format, so 0x5B8DEF has
  // red 0x5B, green 0x8D and blue 0xEF.
  Uint32 rgb(Uint32 c) const { return SDL_MapRGB(s->format, (c >> 16) & 255, (c >> 8) & 255, c & 255); }
  // Sizes below 1 are raised to 1, so a bar with value 0 still shows as a one-pixel line.
  void rect(int x, int y, int w, int h, Uint32 c) {
    SDL_Rect r{x, y, std::max(w, 1), std::max(h, 1)};
    SDL_FillRect(s, &r, rgb(c));
  }
  void line(double x0, double y0, double x1, double y1, Uint32 c, int width = 3) {
    // One step per pixel along the longer axis leaves no gaps between the squares. The extra 1
    // keeps the division below valid when both ends coincide.
    int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      double t = double(i) / steps;
      rect(int(x0 + (x1 - x0) * t) - width / 2, int(y0 + (y1 - y0) * t) - width / 2, width, width, c);
    }
  }
  // Text with its left edge at x (right edge when `right`), vertically centred on y.
  void text(const std::string& t, int x, int y, Uint32 c, bool isSmall = false, bool right = false) {
    TTF_Font* f = isSmall ? small : font;
    if (!f || t.empty()) return;
    SDL_Color col{Uint8((c >> 16) & 255), Uint8((c >> 8) & 255), Uint8(c & 255), 255};
    // Each call creates a new surface for the text, which has to be freed once it is copied to the
    // canvas.
    SDL_Surface* g = TTF_RenderUTF8_Blended(f, t.c_str(), col);
    if (!g) return;
    SDL_Rect r{right ? x - g->w : x, y - g->h / 2, g->w, g->h};
    SDL_BlitSurface(g, nullptr, s, &r);
    SDL_FreeSurface(g);
  }
};

// A frame with a y axis from 0 to `top` and stage numbers below.
struct Plot {
  int x, y, w, h;
  double top;
  int stages;
  // The middle of a stage's slot: with 40 stages on 1640 pixels a slot is 41 wide, and stage 1
  // sits 20.5 from the left edge.
  double X(double stage) const { return x + (stage - 0.5) * w / stages; }
  // Screen y grows downwards, so the value is subtracted from the bottom edge. With y 90, h 470
  // and top 50, a value of 25 lands at 325. Values above top are held at the upper edge; top must
  // be above 0.
  double Y(double v) const { return y + h - std::min(v, top) / top * h; }
};

// Rounds an axis end up to 1, 2, 2.5, 5 or 10 times a power of ten: 37 has the power 10 and gives
// 50. Zero or less gives 1, so Plot never divides by zero.
double NiceTop(double v) {
  if (v <= 0) return 1;
  double p = std::pow(10, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * p >= v) return m * p;
  return 10 * p;
}

void Axes(Canvas& c, const Plot& p, const std::string& title, const std::string& unit, bool percent) {
  c.rect(p.x, p.y, p.w, p.h, 0xFFFFFF);
  for (int i = 0; i <= 4; ++i) {
    double v = p.top * i / 4;
    int yy = int(p.Y(v));
    c.rect(p.x, yy, p.w, 1, 0xE3E3E3);
    // Values under 10 get a decimal so that quarter steps stay readable: a top of 10 is labelled
    // 0.0, 2.5, 5.0, 7.5, 10.
    c.text(percent ? Fixed(v * 100, 0) + "%" : Fixed(v, v < 10 ? 1 : 0), p.x - 8, yy, 0x555555, true, true);
  }
  c.rect(p.x, p.y + p.h, p.w, 2, 0x333333);
  c.rect(p.x, p.y, 2, p.h, 0x333333);
  // Thins the stage numbers so they do not run into each other: every second one above 20 stages,
  // every fifth above 40. Stage 1 is labelled regardless.
  int every = p.stages > 40 ? 5 : p.stages > 20 ? 2 : 1;
  for (int s = 1; s <= p.stages; ++s)
    if (s % every == 0 || s == 1) c.text(std::to_string(s), int(p.X(s)) - 6, p.y + p.h + 16, 0x555555, true);
  c.text(title, p.x, p.y - 40, 0x222222);
  c.text(unit, p.x, p.y - 14, 0x777777, true);
}

}  // namespace

bool WritePicture(const std::string& path, const std::vector<Series>& series, const std::string& fontPath,
                  std::string* error) {
  const int W = 1800, H = 1250;
  Canvas c;
  c.s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  if (!c.s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // TTF_Init runs only if the library is not up yet. A font that is missing or does not open costs
  // the labels, not the picture.
  bool ttf = !fontPath.empty() && (TTF_WasInit() || TTF_Init() == 0);
  if (ttf) {
    c.font = TTF_OpenFont(fontPath.c_str(), 26);
    c.small = TTF_OpenFont(fontPath.c_str(), 18);
  }
  c.rect(0, 0, W, H, 0xF6F3EE);

  const Series* plain = nullptr;
  for (const auto& s : series)
    if (s.label == "plain") plain = &s;
  // Without a "plain" series the upper plot shows the first one given, and its title carries that
  // label.
  if (!plain && !series.empty()) plain = &series.front();
  // The highest stage over all series sets the width of both plots, so a stage has the same x in
  // each. Starting at 1 keeps the slot width defined when nothing was completed.
  int stages = 1;
  for (const auto& s : series)
    for (const auto& m : Means(s)) stages = std::max(stages, m.stage);

  // Time per stage of the plain player: play, waiting on energy, waiting on producers.
  if (plain) {
    auto means = Means(*plain);
    double top = 0;
    // The scale has to fit the whole stack, not its largest part.
    for (const auto& m : means) top = std::max(top, m.playMin + m.energyWaitMin + m.producerWaitMin);
    Plot p{110, 90, W - 160, 470, NiceTop(top), stages};
    Axes(c, p, "Time per stage: " + plain->label + " player (mean of " + std::to_string(plain->runs.size()) + " runs)",
         "minutes of game time", false);
    // Bars fill 70% of a slot, and at least 2 pixels: 40 stages on 1640 pixels give 28.7.
    double bw = std::max(2.0, p.w / double(stages) * 0.7);
    for (const auto& m : means) {
      double x = p.X(m.stage) - bw / 2, base = 0;
      // Stacks the parts by raising base: 10, 5 and 2 minutes cover 0-10, 10-15 and 15-17. The
      // first pair is spelled out to fix the element type, which lets the others be plain braces.
      for (auto [v, col] : {std::pair{m.playMin, 0x5B8DEFu}, {m.energyWaitMin, 0xF2A541u}, {m.producerWaitMin, 0xD9534Fu}}) {
        double y0 = p.Y(base), y1 = p.Y(base + v);
        c.rect(int(x), int(y1), int(bw), int(y0 - y1), col);
        base += v;
      }
    }
    int lx = p.x + p.w - 620;
    for (auto [name, col] : {std::pair{"play", 0x5B8DEFu}, {"waiting on energy", 0xF2A541u}, {"waiting on producers", 0xD9534Fu}}) {
      c.rect(lx, p.y - 48, 22, 22, col);
      c.text(name, lx + 30, p.y - 37, 0x333333, true);
      // Text is not measured; about 10 pixels a letter plus 70 for the box and gap are assumed, so
      // "play" moves the next entry by 110.
      lx += std::string(name).size() * 10 + 70;
    }
  }

  // What limits each kind of player: the share of its waiting that is spent on producers.
  {
    Plot p{110, 700, W - 160, 440, 1.0, stages};
    Axes(c, p, "What limits the player: share of waiting spent on producers (rest: on energy)",
         "per stage; under 50%: energy is the limit", true);
    c.rect(p.x, int(p.Y(0.5)), p.w, 2, 0x999999);
    const Uint32 colours[] = {0x2E7D32, 0x6A1B9A, 0x00838F, 0xEF6C00, 0x37474F, 0xAD1457};
    int lx = p.x + 10, i = 0;
    for (const auto& s : series) {
      // Kinds that share a value would hide each other: each line sits a few pixels apart.
      const double nudge = (i - (int(series.size()) - 1) / 2.0) * 5;
      // The index moves on only here, after the nudge was worked out from it: five series are
      // shifted by -10, -5, 0, 5 and 10 pixels. Colours repeat from the seventh series on.
      Uint32 col = colours[i++ % 6];
      // A negative px means there is no earlier point yet, so the first one gets a marker but no
      // line.
      double px = -1, py = -1;
      bool waited = false;
      for (const auto& m : Means(s)) {
        double wait = m.energyWaitMin + m.producerWaitMin;
        // Without any waiting the share would be 0 divided by 0. Such a stage is left out, and the
        // line runs straight from the point before it to the next.
        if (wait <= 0) continue;
        waited = true;
        // 3 minutes on producers and 9 on energy give 0.25, below the half line.
        double x = p.X(m.stage), y = p.Y(m.producerWaitMin / wait) + nudge;
        if (px >= 0) c.line(px, py, x, y, col);
        c.rect(int(x) - 4, int(y) - 4, 9, 9, col);
        px = x, py = y;
      }
      const std::string name = s.label + (waited ? "" : " (never waits in the game)");
      c.rect(lx, p.y + p.h + 52, 22, 22, col);
      c.text(name, lx + 30, p.y + p.h + 63, 0x333333, true);
      lx += int(name.size()) * 10 + 70;
    }
    c.text("stage", p.x + p.w - 60, p.y + p.h + 40, 0x555555, true);
  }

  if (c.font) TTF_CloseFont(c.font);
  if (c.small) TTF_CloseFont(c.small);
  // IMG_SavePNG returns 0 on success. The surface is released after it either way.
  bool ok = IMG_SavePNG(c.s, path.c_str()) == 0;
  if (!ok && error) *error = path + ": " + IMG_GetError();
  SDL_FreeSurface(c.s);
  return ok;
}

}  // namespace economysim
