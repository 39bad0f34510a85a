/*
 * Spends a simulated player's gold on a flat and judges afterwards whether that spending kept pace
 * with the rooms. The sink is loaded from flat.json and offered to the player between moves; each
 * purchase is logged under the current run with its stage, room and price. After the series has
 * been played, FlatPace combines that log with the stage statistics of the same runs into one
 * verdict. The two are matched by position, so one sink must see the runs in the order the series
 * lists them.
 */
#include "FlatSink.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "orders/TaskMgr.h"
#include "progression/FlatDecor.h"
#include "progression/PlayerData.h"

namespace economysim {

FlatSink::FlatSink(FlatRules rules) : rules_(std::move(rules)) { timeSeconds = 6.0; }
FlatSink::~FlatSink() = default;

// Buys at most one spot per call, the first unfurnished one in room order, in its cheapest style.
// When that purchase is not placed the search ends, so gold is saved for this spot instead of
// going to a later one. Every spot needs at least one style.
int32_t FlatSink::Offer(SimWorld& world) {
  // A new run: a new world, or the clock of a world at the same address starting again.
  if (&world != world_ || world.Now() < lastNow_) {
    world_ = &world;
    decor_ = std::make_unique<FlatDecor>(rules_);
    // Opened even if the run never buys anything, which keeps the log's positions in step with the
    // series.
    runs_.emplace_back();
  }
  lastNow_ = world.Now();
  const int32_t stage = world.Orders().CurrentStage();
  for (size_t r = 0; r < rules_.rooms.size(); ++r) {
    const FlatRoom& room = rules_.rooms[r];
    if (!room.IsOpen(stage)) continue;
    for (const FlatSpot& spot : room.spots) {
      if (decor_->Chosen(spot.id)) continue;
      const FlatStyle* cheapest = &spot.styles.front();
      for (const FlatStyle& s : spot.styles)
        if (s.price < cheapest->price) cheapest = &s;
      if (decor_->Choose(spot.id, cheapest->id, world.Player(), stage) != FlatDecor::Outcome::Placed) return 0;
      runs_.back().push_back({stage, r, cheapest->price});
      return cheapest->price;
    }
  }
  return 0;
}

std::unique_ptr<FlatSink> LoadFlatSink(const std::string& folder, std::string* error) {
  std::ifstream in(folder + "/flat.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto rules = in ? FlatRules::Parse(ss.str()) : std::nullopt;
  if (!rules) {
    if (error) *error = folder + "/flat.json does not read as a flat";
    return nullptr;
  }
  return std::make_unique<FlatSink>(std::move(*rules));
}

namespace {
std::string Whole(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
}  // namespace

Verdict FlatPace(const Series& series, const FlatSink& sink) {
  const auto& rooms = sink.Rules().rooms;
  const std::string target =
      "a " + series.label + " player's gold goes into the flat at the pace its rooms open";
  // Also protects the rooms.front() call further down.
  if (series.runs.empty() || rooms.empty()) return {target, false, "no runs"};
  // Gold earned and spent per stage, mean over the runs that got through it.
  std::map<int, std::pair<double, double>> perStage;
  std::map<int, int> runsThrough;
  for (const RunResult& r : series.runs)
    for (const StageStats& s : r.stages) {
      if (!s.complete) continue;
      // In each pair, first is gold spent and second is gold earned.
      perStage[s.stage].first += s.goldSpent;
      perStage[s.stage].second += s.goldEarned;
      ++runsThrough[s.stage];
    }
  // The stage in progress when each room's last spot was bought, per run.
  const auto& runs = sink.Runs();
  std::vector<std::vector<double>> furnishedAt(rooms.size());
  std::vector<int> furnishedRuns(rooms.size(), 0);
  for (size_t i = 0; i < runs.size() && i < series.runs.size(); ++i) {
    std::vector<int> bought(rooms.size(), 0), last(rooms.size(), 0);
    for (const auto& b : runs[i]) {
      ++bought[b.room];
      last[b.room] = b.stage;
    }
    for (size_t r = 0; r < rooms.size(); ++r)
      if (bought[r] == static_cast<int>(rooms[r].spots.size())) {
        // Purchases are logged in order, so the last one's stage is when the room was completed.
        furnishedAt[r].push_back(last[r]);
        ++furnishedRuns[r];
      }
  }
  const int lastStage = perStage.empty() ? 0 : perStage.rbegin()->first;
  bool ok = true;
  std::string rooms_text;
  for (size_t r = 0; r < rooms.size(); ++r) {
    // A room is on pace when it is furnished while the stage after the next room's opening
    // stage is still in progress; the last room by the end of the content.
    const int due = r + 1 < rooms.size() ? rooms[r + 1].openStage + 2 : lastStage + 1;
    const bool all = furnishedRuns[r] == static_cast<int>(series.runs.size());
    const double at = Median(furnishedAt[r]);
    // The median of no runs is 0 and would meet any due stage, hence the test of all. The
    // unrounded median is compared: 6.5 misses a due stage of 6 although it prints as 6.
    const bool onPace = all && at <= due;
    ok = ok && onPace;
    rooms_text += (rooms_text.empty() ? "" : ", ") + rooms[r].id + " (opens in stage " +
                  std::to_string(rooms[r].openStage + 1) + ") " +
                  (all ? "furnished in stage " + Whole(at) : std::to_string(furnishedRuns[r]) + "/" +
                                                               std::to_string(series.runs.size()) + " runs furnished it");
  }
  double spentFromFirst = 0, earnedFromFirst = 0;
  std::string stages_text;
  for (const auto& [stage, se] : perStage) {
    // At least 1, since both maps are filled together.
    const double n = runsThrough[stage];
    stages_text += (stages_text.empty() ? "" : " ") + std::string("s") + std::to_string(stage) + " " +
                   Whole(se.first / n) + "/" + Whole(se.second / n);
    // With openStage 3, counting starts at stage 4.
    if (stage > rooms.front().openStage) {
      spentFromFirst += se.first / n;
      earnedFromFirst += se.second / n;
    }
  }
  // Ratio of summed stage means: 60 of 100 and 90 of 100 give 0.75. With nothing earned it is 0
  // and the verdict fails.
  const double share = earnedFromFirst > 0 ? spentFromFirst / earnedFromFirst : 0;
  ok = ok && share >= 0.6;
  return {target, ok,
          "gold spent on the flat / earned per stage: " + stages_text + "; " + Whole(100 * share) +
              "% of the gold earned since the first room opened went into it; " + rooms_text};
}

}  // namespace economysim
