/*
 * Creates persistent managers from makers registered by name. awake makes the first from
 * allNonDestroyMgr and update at most one a frame after it, so a maker must be registered before
 * its entry's turn.
 */
#include "shell/NonDestroyObj.h"

#include <spdlog/spdlog.h>

#include <map>

namespace {
// A function-local static, so a registration during static initialisation finds the map built.
std::map<std::string, NonDestroyObj::Maker>& makers() {
  static std::map<std::string, NonDestroyObj::Maker> m;
  return m;
}
}  // namespace

void NonDestroyObj::RegisterManager(const std::string& name, Maker maker) { makers()[name] = std::move(maker); }

bool NonDestroyObj::HasManager(const std::string& name) { return makers().count(name) > 0; }

NonDestroyObj* NonDestroyObj::instance = nullptr;

void NonDestroyObj::onDestroy() {
  if (instance == this) instance = nullptr;
}

void NonDestroyObj::awake() {
  instance = this;
  node()->setPersistent(true);
  next_ = 0;
  createNext();
}

void NonDestroyObj::update(float) { createNext(); }

bool NonDestroyObj::createNext() {
  while (next_ < allNonDestroyMgr.size()) {
    // The index moves on first, so an unknown name is logged once and not retried.
    const std::string name = allNonDestroyMgr[next_++];
    if (name.empty()) continue;
    auto it = makers().find(name);
    if (it == makers().end()) {
      spdlog::error("NonDestroyObj: no manager template named {}", name);
      continue;
    }
    eng::Node* child = node()->createChild(name);
    it->second(*child);
    return true;
  }
  return false;
}
