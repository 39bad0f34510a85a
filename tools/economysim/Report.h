#pragma once
// What the simulator writes: per-stage figures (CSV), their means per kind of player, a
// picture of the time per stage and of what holds the player back, and a verdict per target.
#include <string>
#include <vector>

#include "EconomySim.h"

namespace economysim {

// Runs of one kind of player (several seeds), under one label ("plain", "plain-5/day" ...).
struct Series {
  std::string label;
  std::vector<RunResult> runs;
};

// Means over the runs that got through a stage.
struct StageMean {
  int stage = 0;
  int runs = 0;
  double orders = 0, moves = 0, producerTaps = 0, merges = 0, energySpent = 0, videos = 0, energyBought = 0;
  double playMin = 0, energyWaitMin = 0, producerWaitMin = 0, awayMin = 0;
  double gold = 0, goldSpent = 0, diamonds = 0, level = 0, boardFull = 0, sold = 0;
  double surplus = 0;       // share of production the stage's orders do not ask for
  double maxOrderTaps = 0;  // taps the stage's biggest order takes
  double endDay = 0;        // game day at the stage's end (from the first start)
  double demandWorth = 0;   // what the stage's orders ask for, in level-1 items
};
std::vector<StageMean> Means(const Series& s);

// The targets the content is balanced to, each with a one-line verdict.
struct Verdict {
  std::string target;
  bool met = false;
  std::string detail;
};
// `content` gives what is a property of the content alone (stages, orders, stage growth).
std::vector<Verdict> Verdicts(const Content& content, const std::vector<Series>& series);

bool WriteCsv(const std::string& path, const std::vector<Series>& series, std::string* error);
bool WriteSummaryCsv(const std::string& path, const std::vector<Series>& series, std::string* error);
// The table of one series, as text (for the terminal and the notes).
std::string Table(const Series& s);
// Draws the picture (PNG). `font` is a TrueType font for the labels; none: no labels.
bool WritePicture(const std::string& path, const std::vector<Series>& series, const std::string& font,
                  std::string* error);

// Worth in level-1 items of every stage's demand, in stage order (from the content).
std::vector<std::pair<std::string, double>> StageWorths(const Content& content);

}  // namespace economysim
