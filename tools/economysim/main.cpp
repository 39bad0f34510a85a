// economysim: plays the game's rules headless as several kinds of player, for many seeds,
// through every stage, and writes what each stage cost them (CSV, a picture, verdicts).
//
//   economysim [--content DIR] [--out DIR] [--seeds N] [--players LIST] [--max-stages N] [--strict]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "EconomySim.h"
#include "FlatSink.h"
#include "Report.h"

// Loads the content, plays each requested kind of player with every seed, then writes the files
// and prints the verdicts. Returns 2 when an input or output fails, 1 when --strict is set and a
// target is missed, and otherwise 0.
int main(int argc, char** argv) {
  std::string content = std::string(PETALUNE_SOURCE_DIR) + "/content/json";
  std::string out = "economy-report";
  std::string font = std::string(PETALUNE_SOURCE_DIR) + "/assets/fonts/wqy-microhei.ttc";
  std::string players = "plain,keeper,buyer,watcher,plain-5/day";
  int seeds = 8, maxStages = 1 << 20;
  unsigned firstSeed = 1;
  double maxDays = 120;
  bool strict = false, quiet = false, noFlat = false;
  CLI::App app{"Plays the content as several kinds of player and reports what every stage costs them"};
  app.add_option("--content", content, "folder of the rule files (mergeitemdata.json, originalitem.json, playerLv.json, taskGroup.json)");
  app.add_option("--out", out, "folder for economy.csv, economy_summary.csv, economy.png, verdicts.txt");
  app.add_option("--seeds", seeds, "runs per kind of player")->check(CLI::PositiveNumber);
  app.add_option("--first-seed", firstSeed, "seed of the first run (the others follow)");
  app.add_option("--players", players,
                 "kinds of player, comma-separated: plain, keeper, buyer, watcher; a suffix -N/day plays N "
                 "sessions a day, each until energy runs out");
  app.add_option("--max-stages", maxStages, "stop every run after this many stages")->check(CLI::PositiveNumber);
  app.add_option("--max-days", maxDays, "stop every run after this many days of game time")->check(CLI::PositiveNumber);
  app.add_option("--font", font, "TrueType font for the picture's labels (empty: no labels)");
  app.add_flag("--strict", strict, "exit with 1 when a target is not met");
  app.add_flag("--quiet", quiet, "print only the verdicts");
  app.add_flag("--no-flat", noFlat, "players do not decorate the flat (flat.json) with their gold");
  // On --help or a bad argument this macro returns from main by itself, with the exit code of
  // CLI11.
  CLI11_PARSE(app, argc, argv);

  spdlog::set_level(spdlog::level::off);
  economysim::Content c;
  std::string error;
  if (!c.Load(content, &error)) {
    std::fprintf(stderr, "economysim: %s\n", error.c_str());
    return 2;
  }
  std::vector<economysim::Series> series;
  // One decorator a kind of player, so that each keeps its own purchases.
  std::vector<std::unique_ptr<economysim::FlatSink>> flats;
  std::stringstream list(players);
  std::string label;
  while (std::getline(list, label, ',')) {
    // Lets a doubled comma pass, as in "plain,,keeper".
    if (label.empty()) continue;
    economysim::SimOptions o;
    std::string kind = label;
    // Splits "plain-5/day" at the dash: the kind is "plain", and atoi reads 5 and stops at the
    // slash. A label without a dash keeps the default sessions.
    if (auto dash = label.find('-'); dash != std::string::npos) {
      kind = label.substr(0, dash);
      o.sessionsPerDay = std::atoi(label.c_str() + dash + 1);
      // atoi gives 0 for text that is no number, which is rejected here. Without a slash the whole
      // label is compared with "/day" and fails too.
      if (o.sessionsPerDay <= 0 || label.substr(label.find('/') == std::string::npos ? 0 : label.find('/')) != "/day") {
        std::fprintf(stderr, "economysim: \"%s\": sessions are written as kind-N/day\n", label.c_str());
        return 2;
      }
    }
    if (!economysim::KindFromName(kind, &o.kind)) {
      std::fprintf(stderr, "economysim: unknown kind of player \"%s\"\n", kind.c_str());
      return 2;
    }
    o.maxStages = maxStages;
    o.maxDays = maxDays;
    if (!noFlat) {
      auto sink = economysim::LoadFlatSink(content, &error);
      if (!sink) {
        std::fprintf(stderr, "economysim: %s (--no-flat plays without it)\n", error.c_str());
        return 2;
      }
      // The options hold a bare pointer, while flats owns the sink. Moving the unique_ptr leaves
      // the sink at its address, so the pointer stays good during the runs, and the purchases are
      // still there for FlatPace.
      o.goldSinks.push_back(sink.get());
      flats.push_back(std::move(sink));
    }
    economysim::Series s{label, {}};
    for (int i = 0; i < seeds; ++i) {
      // Every kind of player gets the same seeds, by default 1 to 8. The runs share the kind's
      // sink, which records their purchases in this order.
      o.seed = firstSeed + unsigned(i);
      s.runs.push_back(economysim::Run(c, o));
    }
    series.push_back(std::move(s));
  }

  // Has to come before the writers, which open files but create no folders.
  std::filesystem::create_directories(out);
  // Stops at the first writer that fails, so error holds that one's message.
  if (!economysim::WriteCsv(out + "/economy.csv", series, &error) ||
      !economysim::WriteSummaryCsv(out + "/economy_summary.csv", series, &error) ||
      !economysim::WritePicture(out + "/economy.png", series, font, &error)) {
    std::fprintf(stderr, "economysim: %s\n", error.c_str());
    return 2;
  }
  std::vector<economysim::Verdict> verdicts = economysim::Verdicts(c, series);
  // Each label adds one series and one sink, so equal indexes belong together. With --no-flat the
  // list of sinks is empty and no flat verdict is added.
  for (size_t i = 0; i < flats.size() && i < series.size(); ++i)
    if (series[i].label == "plain" || series[i].label == "plain-5/day")
      verdicts.push_back(economysim::FlatPace(series[i], *flats[i]));
  std::ofstream vf(out + "/verdicts.txt");
  bool allMet = true;
  if (!quiet)
    for (const auto& s : series) {
      int finished = 0;
      for (const auto& r : s.runs) finished += r.finished;
      std::printf("## %s (%d of %zu runs finished)\n\n%s\n", s.label.c_str(), finished, s.runs.size(),
                  economysim::Table(s).c_str());
      for (const auto& r : s.runs)
        if (!r.finished) std::printf("seed %u stopped: %s\n", r.seed, r.stopReason.c_str());
    }
  for (const auto& v : verdicts) {
    // Both prefixes are eight characters wide, which lines up the targets.
    std::string line = std::string(v.met ? "MET     " : "NOT MET ") + v.target + ": " + v.detail;
    std::printf("%s\n", line.c_str());
    vf << line << '\n';
    // One missed target is enough to turn this false for good; it affects only the exit code, and
    // only with --strict.
    allMet = allMet && v.met;
  }
  std::printf("economysim: wrote %s/economy.csv, economy_summary.csv, economy.png, verdicts.txt\n", out.c_str());
  return strict && !allMet ? 1 : 0;
}
