/*
 * Checks the static event table of EventDispatcher: handlers are registered under a name with an
 * object and an operation, and Send calls them with its arguments. The first handler fixes the
 * signature of a name until its last handler leaves. Handlers append to one shared list of calls,
 * whose order is what most tests compare. As table and list are both global, the fixture empties
 * them before a test and clears the table again after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"

namespace {

struct Index {
  int32_t X = -1, Y = -1;
};

// Global because several listeners, and the local structs in the tests below, write into the same
// sequence.
std::vector<std::string> calls;

// The operations differ in signature on purpose: a name accepts one parameter list, and OnNone and
// Throw share theirs so that identity can be tested without a type mismatch. The tag tells objects
// apart in calls.
struct Listener {
  std::string tag;
  void OnNone() { calls.push_back(tag); }
  void OnInt(int32_t v) { calls.push_back(tag + ":" + std::to_string(v)); }
  void OnCells(const Index& a, const Index& b) {
    calls.push_back(tag + ":" + std::to_string(a.X) + std::to_string(a.Y) + ">" + std::to_string(b.X) +
                    std::to_string(b.Y));
  }
  void OnText(const std::string& s) const { calls.push_back(tag + ":" + s); }
  void Throw() { throw std::runtime_error("boom " + tag); }
  void ThrowInt(int32_t) { throw std::runtime_error("boom " + tag); }
};

struct DerivedListener : Listener {};

class EventDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    EventDispatcher::CleanUp();
  }
  void TearDown() override { EventDispatcher::CleanUp(); }
  Listener a{"A"}, b{"B"}, c{"C"};
};

// Returns the message so that it can be compared whole. Other exception types pass through and
// fail the test.
std::string thrownBy(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST_F(EventDispatcherTest, HandlersRunInRegistrationOrderWithTheirArguments) {
  EventDispatcher::Register(EventName::CellItem_Change, &a, &Listener::OnNone);
  EventDispatcher::Register(EventName::CellItem_Change, &b, &Listener::OnNone);
  EventDispatcher::Register(EventName::Monetary_Gold_Refresh, &a, &Listener::OnInt);
  EventDispatcher::Register(EventName::CellItem_Drag_End, &a, &Listener::OnCells);
  EventDispatcher::Register(EventName::PlayerStrength_RecoverCountDown, &a, &Listener::OnText);
  EventDispatcher::Send(EventName::CellItem_Change);
  EventDispatcher::Send(EventName::Monetary_Gold_Refresh, 120);
  EventDispatcher::Send(EventName::CellItem_Drag_End, Index{3, 4}, Index{4, 4});
  // The literal arrives at a handler taking const std::string&, although a typed send does not
  // convert between types in general; compare the int64_t case further down.
  EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDown, "00:59");
  // A name without handlers is no error, whatever the arguments.
  EventDispatcher::Send("nobody listens", 1, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "A:120", "A:34>44", "A:00:59"}));
}

TEST_F(EventDispatcherTest, EqualityIsObjectAndOperation) {
  EventDispatcher::Register("e", &a, &Listener::OnNone);
  // Duplicates are kept, not merged: two entries for a, minus the one removed below, leave one "A"
  // in the result.
  EventDispatcher::Register("e", &a, &Listener::OnNone);
  EventDispatcher::Register("e", &b, &Listener::OnNone);
  EventDispatcher::UnRegister("e", &a, &Listener::OnNone);
  // Throw has the same signature as OnNone, so this finds no match instead of raising a mismatch.
  // If it were ever called, the send would log an exception.
  EventDispatcher::UnRegister("e", &a, &Listener::Throw);  // same object, other operation
  EventDispatcher::UnRegister("e", &c, &Listener::OnNone);  // never registered
  EventDispatcher::Send("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));

  // A base-class operation through a derived object.
  DerivedListener d;
  d.tag = "D";
  // The operation belongs to the base while the object pointer is of the derived type; registering
  // and unregistering have to arrive at the same key for the entry to be found again.
  EventDispatcher::Register("d", &d, &Listener::OnInt);
  EventDispatcher::Send("d", 1);
  EventDispatcher::UnRegister("d", &d, &Listener::OnInt);
  EXPECT_EQ(EventDispatcher::EventTable().count("d"), 0u);
}

TEST_F(EventDispatcherTest, LastUnregisterDropsTheNameSoAnotherSignatureMayFollow) {
  EventDispatcher::Register("e", &a, &Listener::OnNone);
  EventDispatcher::UnRegister("e", &a, &Listener::OnNone);
  EXPECT_EQ(EventDispatcher::EventTable().count("e"), 0u);
  // Allowed because the name went with its last handler; while OnNone was registered, this call
  // would throw.
  EventDispatcher::Register("e", &a, &Listener::OnInt);
  EventDispatcher::Send("e", 5);
  EXPECT_EQ(calls, (std::vector<std::string>{"A:5"}));
  // Without an object, the whole name is dropped with its handlers.
  EventDispatcher::UnRegister("e");
  EventDispatcher::UnRegister("never");
  EXPECT_TRUE(EventDispatcher::EventTable().empty());
}

TEST_F(EventDispatcherTest, SignatureMismatchesThrowTheFixedMessagesAndChangeNothing) {
  EventDispatcher::Register("e", &a, &Listener::OnNone);
  // The type names in the message come without const and reference: OnInt shows as Callback<int>,
  // and OnCells below shows Index by its qualified name.
  EXPECT_EQ(thrownBy([&] { EventDispatcher::Register("e", &a, &Listener::OnInt); }),
            "Register listener e\" failed, Current type is Callback, adding type is Callback<int>.");
  EXPECT_EQ(thrownBy([&] { EventDispatcher::UnRegister("e", &a, &Listener::OnCells); }),
            "UnRegister listener e\" failed, Current type is Callback, adding type is "
            "Callback<(anonymous namespace)::Index, (anonymous namespace)::Index>.");
  // One entry is left, so the refused Register added nothing and the refused UnRegister removed
  // nothing.
  ASSERT_EQ(EventDispatcher::EventTable().at("e").size(), 1u);

  EventDispatcher::Register("s", &a, &Listener::OnText);
  // b is a new object here; the signature is tied to the name, not to the listener.
  EXPECT_EQ(thrownBy([&] { EventDispatcher::Register("s", &b, &Listener::OnInt); }),
            "Register listener s\" failed, Current type is Callback<string>, adding type is Callback<int>.");
}

TEST_F(EventDispatcherTest, NoArgumentSendToArgumentHandlersThrowsAtTheFirstOne) {
  EventDispatcher::Register("n", &a, &Listener::OnInt);
  // A send without arguments raises the mismatch to the caller, whereas the typed send in the next
  // test logs it and returns.
  EXPECT_EQ(thrownBy([] { EventDispatcher::Send("n"); }), "Send n error: types of parameters are not match.");
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, TypedSendWithOtherTypesIsLoggedAndSkipped) {
  EventDispatcher::Register("g", &a, &Listener::OnInt);
  eng::LogCapture log;
  EventDispatcher::Send("g", std::string("x"));
  // Types must match exactly. An int64_t is not narrowed to the int32_t handler even though 5
  // would fit, so callers have to pass the registered type or name it explicitly.
  EventDispatcher::Send("g", int64_t{5});
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(log.count("Send g error: types of parameters are not match."), 2u);
  EventDispatcher::Send<int32_t>("g", int64_t{6});  // explicit type converts
  EXPECT_EQ(calls, (std::vector<std::string>{"A:6"}));
}

TEST_F(EventDispatcherTest, AThrowingHandlerDoesNotStopTheOthers) {
  EventDispatcher::Register("z", &a, &Listener::Throw);
  EventDispatcher::Register("z", &b, &Listener::OnNone);
  EventDispatcher::Register("i", &a, &Listener::ThrowInt);
  EventDispatcher::Register("i", &b, &Listener::OnInt);
  eng::LogCapture log;
  // Exceptions are caught around the single handler, so b still runs after a has thrown. That
  // differs from a signature mismatch, which a send without arguments lets escape.
  EXPECT_NO_THROW(EventDispatcher::Send("z"));
  EXPECT_NO_THROW(EventDispatcher::Send("i", 2));
  EXPECT_EQ(calls, (std::vector<std::string>{"B", "B:2"}));
  EXPECT_TRUE(log.contains(spdlog::level::info, "boom A"));  // no-argument sends log at info
  EXPECT_TRUE(log.contains(spdlog::level::err, "boom A"));
}

TEST_F(EventDispatcherTest, ChangesDuringASendCountFromTheNextSend) {
  struct Self {
    void Once() {
      calls.push_back("once");
      // Changes the handler list while it is being sent to. The running send works on the list as
      // it was, [once, a], so a is neither skipped nor followed by late; the next send sees [a,
      // late].
      EventDispatcher::UnRegister("e", this, &Self::Once);
      EventDispatcher::Register("e", &late, &Listener::OnNone);
    }
    Listener late{"late"};
  } self;
  EventDispatcher::Register("e", &self, &Self::Once);
  EventDispatcher::Register("e", &a, &Listener::OnNone);
  EventDispatcher::Send("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "A"}));
  calls.clear();
  EventDispatcher::Send("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "late"}));
}

TEST_F(EventDispatcherTest, NestedSendsKeepTheirOwnCopies) {
  struct Outer {
    void Run() {
      calls.push_back("outer");
      // Runs to its end, b included, before "outer-end" is recorded, and the outer send then goes
      // on with a.
      EventDispatcher::Send("inner", 7);
      calls.push_back("outer-end");
    }
  } outer;
  EventDispatcher::Register("outer", &outer, &Outer::Run);
  EventDispatcher::Register("outer", &a, &Listener::OnNone);
  EventDispatcher::Register("inner", &b, &Listener::OnInt);
  EventDispatcher::Send("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "B:7", "outer-end", "A"}));
}

TEST_F(EventDispatcherTest, CallablesAreKeyedByOwner) {
  int total = 0;
  // A lambda cannot be compared with another one, so the owner pointer alone identifies the entry
  // when it is unregistered.
  EventDispatcher::Register(EventName::PlayerStrength_Refresh, &a, [&](int32_t v) { total += v; });
  EventDispatcher::RegisterCallback<int32_t>(EventName::PlayerStrength_Refresh, &b,
                                             [&](const int32_t& v) { total += 100 * v; });
  EventDispatcher::Send(EventName::PlayerStrength_Refresh, 2);
  EventDispatcher::UnRegisterCallback<int32_t>(EventName::PlayerStrength_Refresh, &b);
  EventDispatcher::Send(EventName::PlayerStrength_Refresh, 1);
  // The first send adds 2 + 100 * 2 = 202; with the callable of b gone, the second adds 1.
  EXPECT_EQ(total, 203);
}

TEST_F(EventDispatcherTest, TutorEventLogsTheSavedTutorialIndex) {
  eng::MemorySettingsStore store;
  eng::services().settings = &store;
  eng::LogCapture log;
  EventDispatcher::Send(EventName::TutorEvent);
  // No handler is registered, so the line comes from Send itself; with nothing stored the index
  // reads 0.
  EXPECT_TRUE(log.contains(spdlog::level::err, "eventName: 0"));
  store.setInt("TutorIndex", 7);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(log.contains(spdlog::level::err, "eventName: 7"));
  eng::services().settings = nullptr;
}

}  // namespace
