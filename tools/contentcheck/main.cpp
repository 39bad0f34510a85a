// contentcheck: checks the game's content after every edit. Every problem is printed as
// "file: entry: what is wrong"; the exit code is 1 when there is any.
//
//   contentcheck [--content DIR] [--assets DIR] [--no-guide] [--verbose]
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ContentChecks.h"
#include "GuidePlay.h"

int main(int argc, char** argv) {
  std::string content = std::string(PETALUNE_SOURCE_DIR) + "/content/json";
  std::string assets = std::string(PETALUNE_SOURCE_DIR) + "/assets";
  bool noGuide = false, verbose = false;
  CLI::App app{"Checks the rule files, texts and pictures of the game's content"};
  app.add_option("--content", content, "folder of the \"json\" package sources");
  app.add_option("--assets", assets, "built-in resources folder (Icons/, roleImage/); empty: pictures not checked");
  app.add_flag("--no-guide", noGuide, "do not play the guide through the rules");
  app.add_flag("--verbose", verbose, "print the guide's steps as they are played");
  CLI11_PARSE(app, argc, argv);

  contentcheck::Content c = contentcheck::Load(content, assets);
  contentcheck::CheckStatic(c);
  // The guide needs sound rule files; on broken ones its failures would only repeat them.
  bool played = false;
  std::vector<std::string> steps;
  if (!noGuide && c.problems.empty()) {
    contentcheck::PlayGuide(c, &steps);
    // Every choice of direction for the merges the openings let go either way.
    constexpr int kMerges = std::size(contentcheck::kReversibleGuideMerges);
    for (int mask = 1; c.problems.empty() && mask < (1 << kMerges); ++mask) {
      std::set<int> reversed;
      for (int i = 0; i < kMerges; ++i)
        if (mask & (1 << i)) reversed.insert(contentcheck::kReversibleGuideMerges[i]);
      contentcheck::PlayGuide(c, nullptr, reversed);
    }
    played = true;
  }
  if (verbose)
    for (const auto& s : steps) std::printf("guide %s\n", s.c_str());
  for (const auto& p : c.problems) std::printf("%s\n", contentcheck::ToText(p).c_str());
  if (c.problems.empty()) {
    std::printf("contentcheck: %s is fine%s\n", content.c_str(), played ? " (guide played through all 21 steps)" : "");
    return 0;
  }
  std::printf("contentcheck: %zu problem(s) in %s%s\n", c.problems.size(), content.c_str(),
              !noGuide && !played ? " (guide not played until they are fixed)" : "");
  return 1;
}
