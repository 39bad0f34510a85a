/*
 * Keeps one process-wide table from event name to handler list and delivers sends by calling the
 * handlers in the order they were added. A list holds a single argument signature, which the add
 * and remove paths check before they touch it. Each send first copies the list into a pooled
 * buffer, so handlers may register, unregister or send again while the walk goes on. The table and
 * the pool are shared static state without locks, so calls must not overlap across threads.
 */
#include "common/EventDispatcher.h"

#include <cxxabi.h>

#include <cstdlib>

#include "common/PlayerSaving.h"

namespace event_detail {

std::string typeName(const std::type_info& t) {
  // Demangling would give the long basic_string template name, so the string case is answered
  // first.
  if (t == typeid(std::string)) return "string";
  int status = 0;
  // The demangler allocates its result with malloc, hence the free below. On failure it returns
  // null, the raw name is used, and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && demangled) ? demangled : t.name();
  std::free(demangled);
  return out;
}

}  // namespace event_detail

namespace {

// Per nesting depth, a buffer that keeps its capacity between sends.
struct SnapshotPool {
  // Held by pointer so that growing this vector in a nested send does not move the list an outer
  // send is still walking.
  std::vector<std::unique_ptr<EventDispatcher::HandlerList>> buffers;
  size_t depth = 0;
};
SnapshotPool& pool() {
  static SnapshotPool p;
  return p;
}

}  // namespace

EventDispatcher::Table& EventDispatcher::eventTable() {
  static Table t;
  return t;
}

void EventDispatcher::CheckAddEvent(std::string_view eventName, const EventHandler& addListener) {
  auto& table = eventTable();
  auto it = table.find(eventName);
  if (it == table.end()) it = table.emplace(std::string(eventName), HandlerList{}).first;
  const HandlerList& list = it->second;
  // The first handler stands for the whole list, as no other signature gets past this check. An
  // empty list accepts any signature.
  if (!list.empty() && list.front().signature != addListener.signature) {
    throw std::runtime_error("Register listener " + std::string(eventName) + "\"" +
                             " failed, Current type is " + list.front().signatureName() +
                             ", adding type is " + addListener.signatureName() + ".");
  }
}

bool EventDispatcher::CheckRemoveEvent(std::string_view eventName, const EventHandler& removeListener) {
  auto& table = eventTable();
  auto it = table.find(eventName);
  if (it == table.end()) return false;
  const HandlerList& list = it->second;
  if (!list.empty() && list.front().signature != removeListener.signature) {
    throw std::runtime_error("UnRegister listener " + std::string(eventName) +
                             "\" failed, Current type is " + list.front().signatureName() +
                             ", adding type is " + removeListener.signatureName() + ".");
  }
  return true;
}

void EventDispatcher::Add(std::string_view eventName, EventHandler h) {
  CheckAddEvent(eventName, h);
  // The find cannot miss, because the check above creates the entry when there is none.
  eventTable().find(eventName)->second.push_back(std::move(h));
}

void EventDispatcher::Remove(std::string_view eventName, const EventHandler& h) {
  if (!CheckRemoveEvent(eventName, h)) return;
  auto& table = eventTable();
  auto it = table.find(eventName);
  HandlerList& list = it->second;
  // Searches from the back, so with equal handlers the latest one goes first, and one call removes
  // just one of them.
  for (auto r = list.rbegin(); r != list.rend(); ++r) {
    if (r->sameAs(h)) {
      // A reverse iterator's base lies one element further on. With r at index 2, r.base() is
      // index 3 and next(r).base() is index 2, the element to erase.
      list.erase(std::next(r).base());
      break;
    }
  }
  // Dropping the empty entry ends the use of list, which refers into it.
  if (list.empty()) table.erase(it);
}

void EventDispatcher::UnRegister(std::string_view eventName) {
  auto& table = eventTable();
  auto it = table.find(eventName);
  if (it != table.end()) table.erase(it);
}

void EventDispatcher::CleanUp() { eventTable().clear(); }

bool EventDispatcher::IsTutorEvent(std::string_view eventName) { return eventName == EventName::TutorEvent; }

EventDispatcher::Snapshot::Snapshot(std::string_view eventName) {
  auto& table = eventTable();
  auto it = table.find(eventName);
  if (it == table.end() || it->second.empty()) return;
  SnapshotPool& p = pool();
  // An outermost send uses buffer 0, a send made inside one of its handlers uses buffer 1, and so
  // on. A new buffer is made just when a depth is reached for the first time.
  if (p.depth == p.buffers.size()) p.buffers.push_back(std::make_unique<HandlerList>());
  list_ = p.buffers[p.depth].get();
  ++p.depth;
  list_->assign(it->second.begin(), it->second.end());
}

EventDispatcher::Snapshot::~Snapshot() {
  // With nothing to call, the constructor took no buffer and left depth alone, so it must not be
  // lowered here.
  if (!list_) return;
  list_->clear();  // drops the handler references, keeps the capacity
  --pool().depth;
}

void EventDispatcher::Send(std::string_view eventName) {
  if (IsTutorEvent(eventName))
    spdlog::error("eventName: {}", PlayerSaving::getInteger("TutorIndex", 0));
  Snapshot snap(eventName);
  if (!snap.list()) return;
  const std::type_index want = typeid(event_detail::Signature<>);
  for (const EventHandler& h : *snap.list()) {
    // A mismatch leaves this function as an exception, unlike the version with arguments, which
    // logs and goes on. The snapshot's destructor still gives its buffer back.
    if (h.signature != want)
      throw std::runtime_error("Send " + std::string(eventName) + " error: types of parameters are not match.");
    if (!h.invoker) continue;
    try {
      // The cast relies on the signature check above: registration pairs this signature with an
      // Invoker of the same argument list.
      static_cast<const event_detail::Invoker<>&>(*h.invoker).fn();
    } catch (const std::exception& e) {
      spdlog::info("Send {} handler failed: {}", eventName, e.what());
    } catch (...) {
      spdlog::info("Send {} handler failed: unknown exception", eventName);
    }
  }
}
