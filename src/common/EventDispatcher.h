#pragma once
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "common/EventName.h"

namespace event_detail {

// Arguments travel by value type: a handler taking `const Index&` has the signature of `Index`,
// and a text literal is sent as std::string.
template <class A>
using Arg = std::conditional_t<std::is_same_v<std::decay_t<A>, const char*> ||
                                   std::is_same_v<std::decay_t<A>, char*>,
                               std::string, std::decay_t<A>>;

template <class... A>
struct Signature {};

// Readable name of a handler type, "Callback<int, Index>", for the error texts.
std::string typeName(const std::type_info& t);
template <class... A>
std::string callbackName() {
  if constexpr (sizeof...(A) == 0) {
    return "Callback";
  } else {
    std::string s = "Callback<";
    bool first = true;
    ((s += (first ? "" : ", "), s += typeName(typeid(A)), first = false), ...);
    return s + ">";
  }
}

struct InvokerBase {
  virtual ~InvokerBase() = default;
};
template <class... A>
struct Invoker final : InvokerBase {
  explicit Invoker(std::function<void(const A&...)> f) : fn(std::move(f)) {}
  std::function<void(const A&...)> fn;
};

}  // namespace event_detail

// One subscription: the receiving object and its operation, with the argument types it takes.
// Two handlers are equal when the object and the operation are the same.
class EventHandler {
 public:
  const void* target = nullptr;
  std::type_index signature = typeid(void);
  std::string (*signatureName)() = nullptr;
  // Invoking holder; shared so that a send can copy the list without allocating.
  std::shared_ptr<const event_detail::InvokerBase> invoker;

  bool sameAs(const EventHandler& o) const {
    return target == o.target && isCallable_ == o.isCallable_ && opType_ == o.opType_ &&
           std::memcmp(op_, o.op_, sizeof(op_)) == 0;
  }

  template <class... A, class T, class M>
  static EventHandler member(T* obj, M op) {
    static_assert(sizeof(M) <= kOpBytes, "member function pointer too large");
    EventHandler h = base<A...>(obj);
    std::memcpy(h.op_, &op, sizeof(M));
    h.opType_ = typeid(M);
    h.invoker = std::make_shared<const event_detail::Invoker<A...>>(
        [obj, op](const A&... a) { (obj->*op)(a...); });
    return h;
  }
  // A free callable that belongs to `owner`; it equals every other callable of that owner
  // with the same argument types.
  template <class... A>
  static EventHandler callable(const void* owner, std::function<void(const A&...)> fn) {
    EventHandler h = base<A...>(owner);
    h.isCallable_ = true;
    if (fn) h.invoker = std::make_shared<const event_detail::Invoker<A...>>(std::move(fn));
    return h;
  }
  template <class... A>
  static EventHandler key(const void* owner, bool callable) {
    EventHandler h = base<A...>(owner);
    h.isCallable_ = callable;
    return h;
  }
  template <class... A, class T, class M>
  static EventHandler memberKey(T* obj, M op) {
    EventHandler h = base<A...>(obj);
    std::memcpy(h.op_, &op, sizeof(M));
    h.opType_ = typeid(M);
    return h;
  }

 private:
  static constexpr size_t kOpBytes = 2 * sizeof(void*);
  template <class... A>
  static EventHandler base(const void* owner) {
    EventHandler h;
    h.target = owner;
    h.signature = typeid(event_detail::Signature<A...>);
    h.signatureName = &event_detail::callbackName<A...>;
    return h;
  }
  unsigned char op_[kOpBytes] = {};
  std::type_index opType_ = typeid(void);
  bool isCallable_ = false;
};

// The process-wide publish/subscribe bus. Sends are synchronous, in the sender's call, over a
// copy of the handler list: a handler added or removed during a send counts from the next send.
class EventDispatcher {
 public:
  using HandlerList = std::vector<EventHandler>;
  using Table = std::map<std::string, HandlerList, std::less<>>;

  static const Table& EventTable() { return eventTable(); }

  // --- subscribe an object's member function: Register(EventName::X, this, &Me::OnX)
  // (The operation may belong to a base class of the object.)
  template <class T, class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  static void Register(std::string_view eventName, T* obj, R (C::*op)(P...)) {
    Add(eventName, EventHandler::member<event_detail::Arg<P>...>(static_cast<C*>(obj), op));
  }
  template <class T, class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  static void Register(std::string_view eventName, T* obj, R (C::*op)(P...) const) {
    Add(eventName, EventHandler::member<event_detail::Arg<P>...>(static_cast<const C*>(obj), op));
  }
  template <class T, class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  static void UnRegister(std::string_view eventName, T* obj, R (C::*op)(P...)) {
    Remove(eventName, EventHandler::memberKey<event_detail::Arg<P>...>(static_cast<C*>(obj), op));
  }
  template <class T, class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  static void UnRegister(std::string_view eventName, T* obj, R (C::*op)(P...) const) {
    Remove(eventName, EventHandler::memberKey<event_detail::Arg<P>...>(static_cast<const C*>(obj), op));
  }

  // --- subscribe a free callable under an owner key; argument types given or deduced:
  //   Register(EventName::Monetary_Gold_Refresh, this, [](int32_t g) {...});   (deduced)
  //   RegisterCallback<int32_t>(EventName::Monetary_Gold_Refresh, this, fn);  (given)
  //   UnRegisterCallback<int32_t>(EventName::Monetary_Gold_Refresh, this);
  template <class... A>
  static void RegisterCallback(std::string_view eventName, const void* owner,
                               std::type_identity_t<std::function<void(const A&...)>> fn) {
    Add(eventName, EventHandler::callable<A...>(owner, std::move(fn)));
  }
  template <class... A>
  static void UnRegisterCallback(std::string_view eventName, const void* owner) {
    Remove(eventName, EventHandler::key<A...>(owner, true));
  }
  template <class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>)
  static void Register(std::string_view eventName, const void* owner, F&& fn) {
    registerDeduced(eventName, owner, std::function{std::forward<F>(fn)});
  }

  // Drops the name and all its handlers.
  static void UnRegister(std::string_view eventName);
  // Drops every name.
  static void CleanUp();

  // --- send
  static void Send(std::string_view eventName);
  template <class... A>
    requires(sizeof...(A) > 0 && sizeof...(A) <= 4)
  static void Send(std::string_view eventName, A... args) {
    SendTyped<event_detail::Arg<A>...>(eventName, event_detail::Arg<A>(std::move(args))...);
  }

  // The checks run by Register and UnRegister; they throw std::runtime_error on a signature
  // mismatch. CheckAddEvent creates the name's entry if it has none.
  static void CheckAddEvent(std::string_view eventName, const EventHandler& addListener);
  // False when the name has no entry (nothing to remove).
  static bool CheckRemoveEvent(std::string_view eventName, const EventHandler& removeListener);

 private:
  static Table& eventTable();
  static void Add(std::string_view eventName, EventHandler h);
  static void Remove(std::string_view eventName, const EventHandler& h);
  static bool IsTutorEvent(std::string_view eventName);

  template <class... A>
  static void registerDeduced(std::string_view eventName, const void* owner,
                              std::function<void(A...)> fn) {
    RegisterCallback<event_detail::Arg<A>...>(
        eventName, owner,
        std::function<void(const event_detail::Arg<A>&...)>(
            [f = std::move(fn)](const event_detail::Arg<A>&... a) { f(a...); }));
  }

  // A copy of the name's handlers in a buffer reused per nesting depth, so that a send
  // allocates nothing once the buffers have grown. Returns nullptr when there is nothing to call.
  class Snapshot {
   public:
    explicit Snapshot(std::string_view eventName);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    const HandlerList* list() const { return list_; }

   private:
    HandlerList* list_ = nullptr;
  };

  template <class... A>
  static void SendTyped(std::string_view eventName, const A&... args) {
    Snapshot snap(eventName);
    if (!snap.list()) return;
    const std::type_index want = typeid(event_detail::Signature<A...>);
    for (const EventHandler& h : *snap.list()) {
      if (h.signature != want) {
        spdlog::error("Send {} error: types of parameters are not match. Handler is {}, sent {}.",
                      eventName, h.signatureName(), event_detail::callbackName<A...>());
        continue;
      }
      if (!h.invoker) continue;
      try {
        static_cast<const event_detail::Invoker<A...>&>(*h.invoker).fn(args...);
      } catch (const std::exception& e) {
        spdlog::error("Send {} handler failed: {}", eventName, e.what());
      } catch (...) {
        spdlog::error("Send {} handler failed: unknown exception", eventName);
      }
    }
  }
};
