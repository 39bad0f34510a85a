#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

// Creates the persistent managers from the authored list, the first at once and then one a frame.
class NonDestroyObj : public eng::Component {
 public:
  static NonDestroyObj* instance;
  // Authored list of manager templates ("Config/NonDestroyObj"); empty entries are skipped.
  std::vector<std::string> allNonDestroyMgr;

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;
  bool finished() const { return next_ >= allNonDestroyMgr.size(); }

  // Manager templates by name.
  using Maker = std::function<void(eng::Node&)>;
  static void RegisterManager(const std::string& name, Maker maker);
  static bool HasManager(const std::string& name);

 private:
  // Creates entries until one manager was made; false when the list is done.
  bool createNext();
  size_t next_ = 0;
};
