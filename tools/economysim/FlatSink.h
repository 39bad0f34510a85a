#pragma once
// Decorating the flat in the simulator: a plain decorator who, whenever there is a moment, buys
// the cheapest style of the next bare spot of an open room, in the flat's own order, once the
// gold is there (it saves up for that spot rather than skip it).
#include <memory>
#include <string>
#include <vector>

#include "EconomySim.h"
#include "Report.h"
#include "common/FlatRules.h"

class FlatDecor;

namespace economysim {

class FlatSink : public GoldSink {
 public:
  explicit FlatSink(FlatRules rules);
  ~FlatSink() override;
  std::string Name() const override { return "flat"; }
  int32_t Offer(SimWorld& world) override;

  // One purchase: the stage in progress, the room, the gold paid.
  struct Buy {
    int stage = 0;
    size_t room = 0;
    int32_t price = 0;
  };
  // Purchases of each run, in the order the runs were played.
  const std::vector<std::vector<Buy>>& Runs() const { return runs_; }
  const FlatRules& Rules() const { return rules_; }

 private:
  FlatRules rules_;
  std::unique_ptr<FlatDecor> decor_;
  const SimWorld* world_ = nullptr;
  double lastNow_ = 0;
  std::vector<std::vector<Buy>> runs_;
};

// Reads "flat.json" of the content folder; nothing (with `error`) when it does not read.
std::unique_ptr<FlatSink> LoadFlatSink(const std::string& contentFolder, std::string* error);

// Whether a player's gold goes into the flat at the pace its rooms open: every room furnished
// (cheapest styles) by the end of the stage after the one that opens the next room, the last
// room by the end of the content, and most of the gold earned from the first room's opening on
// spent on it. The detail lists gold spent against gold earned per stage.
Verdict FlatPace(const Series& series, const FlatSink& sink);

}  // namespace economysim
