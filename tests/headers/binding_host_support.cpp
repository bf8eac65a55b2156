// BindTest: a component on the component frame with every kind of value, for
// the binding's test class (VelquorBindTest) and the sink benchmark. Its
// socket level records what the run-loop bridge asks of it; a dispatch reads
// what is pending on the socket and raises Binary with it.
#include <sys/socket.h>

#include <span>

#include "bind_test_component.h"
#include "foundation/frame/component_api.h"

namespace velquor {
namespace {

namespace bind_test_events {
using namespace event_arg;
inline constexpr Event<Bytes> kBinary{VELQUOR_EVENT(BINDTEST, BINARY, "Binary")};
// The template arguments set what Fire accepts, here a code and a text; the extra role marks this
// as the error event.
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(BINDTEST, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Int, Text, Int64Ref, Bytes> kMixed{VELQUOR_EVENT(BINDTEST, MIXED, "Mixed")};
inline constexpr Event<> kNothing{VELQUOR_EVENT(BINDTEST, NOTHING, "Nothing")};
inline constexpr Event<IntRef, TextRef> kRefs{VELQUOR_EVENT(BINDTEST, REFS, "Refs")};
inline constexpr Event<Text> kText{VELQUOR_EVENT(BINDTEST, TEXT, "Text")};
// An event missing from this array is not reported by Events(), even though Fire could still raise
// it.
inline constexpr EventInfo kAll[] = {kBinary.Info(), kError.Info(), kMixed.Info(),
                                     kNothing.Info(), kRefs.Info(),  kText.Info()};
}  // namespace bind_test_events

// Holds all state of the test component. The tables further down are stateless lambdas that
// receive this object, so a value set through a property is what a later method or event uses.
class BindTestEngine : public ComponentBase, public SocketLevelServices {
 public:
  BindTestEngine() {
    data.Assign("abcdef");
    text.Assign("start");
  }

  // Raises the event with the current property values and returns what its Fire gives; an unknown
  // event number raises nothing and returns 0.
  int Fire(int event, int variant) {
    namespace ev = bind_test_events;
    switch (event) {
      case VELQUOR_BINDTEST_EVENT_BINARY:
        return ev::kBinary.Fire(*this, {data.MutableData(), data.Length()});
      case VELQUOR_BINDTEST_EVENT_ERROR:
        return ev::kError.Fire(*this, number, text.Data());
      case VELQUOR_BINDTEST_EVENT_MIXED:
        // Only variant 1 sends a null text; any other value sends the stored one.
        return ev::kMixed.Fire(*this, number, flag, variant == 1 ? nullptr : text.Data(), big,
                               {data.MutableData(), data.Length()});
      case VELQUOR_BINDTEST_EVENT_NOTHING:
        return ev::kNothing.Fire(*this);
      case VELQUOR_BINDTEST_EVENT_REFS: {
        const char* ref = text.Data();
        int r = ev::kRefs.Fire(*this, number, ref);
        ByteString copy;
        // The handler may have left ref pointing into text's own buffer, so the value goes through
        // a separate copy before text is overwritten. A null ref is stored as "(null)", which
        // makes it visible through the Text property. The number needs no such step, as the field
        // itself was passed.
        copy.Assign(ref != nullptr ? ref : "(null)");
        text.CopyFrom(copy);
        return r;
      }
      case VELQUOR_BINDTEST_EVENT_TEXT:
        return ev::kText.Fire(*this, text.Data());
    }
    return 0;
  }

  int SetProcessIdleEvents(bool on) override {
    idleEvents = on ? 1 : 0;
    return 0;
  }

  // Notes the socket and counts the call before reading, so a dispatch is recorded even when
  // nothing is pending.
  int DispatchSocketNow(long socket) override {
    dispatched = static_cast<int32_t>(socket);
    ++dispatchCount;
    char buffer[256];
    // Does not block: with nothing pending recv returns -1, and at the end of a stream 0, and
    // neither raises an event. One dispatch takes at most 256 bytes.
    ssize_t n = recv(static_cast<int>(socket), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) bind_test_events::kBinary.Fire(*this, {buffer, static_cast<int32_t>(n)});
    return 0;
  }

  int32_t number = 7;
  int32_t flag = 0;
  int32_t itemCount = 2;
  // Three slots exist but itemCount starts at 2, so the value 12 is outside the collection until
  // the count is raised to 3.
  int32_t itemValues[3] = {10, 11, 12};
  int64_t big = 1;
  // -1 means never asked, as SetProcessIdleEvents stores only 0 or 1.
  int32_t idleEvents = -1;
  int32_t dispatched = -1;
  int32_t dispatchCount = 0;
  void* watchHandle = nullptr;
  ByteString text;
  ByteString data;
  // Keeps the result of Echo and Reverse in the engine, so the returned pointer does not refer to
  // a local of the handler. The next such call overwrites it.
  ByteString answer;
};

using E = BindTestEngine;

// Shared getter for the int32_t fields, flag included; the member pointer picks the field.
int IntOf(E& e, int32_t E::* field, PropertyValue& v) {
  v.number = e.*field;
  return 0;
}

struct BindTestComponent {
  static constexpr char kName[] = "BindTest";
  using Engine = BindTestEngine;
  // Config has an id here but no row in kMethods, unlike the other methods.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(BINDTEST, CONFIG, "Config");

  // Each row gives id, kind, getter, setter and count function. A null setter belongs to a
  // read-only property, and only the two item properties have a count function; the other rows
  // ignore the index they are passed.
  static constexpr PropertyInfo<E> kProperties[] = {
      {VELQUOR_PROP(BINDTEST, BIG, "Big"), PropertyKind::kInt64, [](E& e, int, PropertyValue& v) { v.number = e.big; return 0; },
       [](E& e, int, const PropertyValue& v) { e.big = v.number; return 0; }, nullptr},
      {VELQUOR_PROP(BINDTEST, DATA, "Data"), PropertyKind::kBytes,
       [](E& e, int, PropertyValue& v) {
         // Lends the engine's own buffer with its length, so the bytes are not measured by a
         // terminator.
         v.data = e.data.Data();
         v.length = e.data.Length();
         return 0;
       },
       [](E& e, int, const PropertyValue& v) { return e.data.Assign(v.data, v.length); }, nullptr},
      {VELQUOR_PROP(BINDTEST, DISPATCHCOUNT, "DispatchCount"), PropertyKind::kInt,
       [](E& e, int, PropertyValue& v) { return IntOf(e, &E::dispatchCount, v); }, nullptr, nullptr},
      {VELQUOR_PROP(BINDTEST, DISPATCHED, "Dispatched"), PropertyKind::kInt,
       [](E& e, int, PropertyValue& v) { return IntOf(e, &E::dispatched, v); }, nullptr, nullptr},
      {VELQUOR_PROP(BINDTEST, FLAG, "Flag"), PropertyKind::kBool, [](E& e, int, PropertyValue& v) { return IntOf(e, &E::flag, v); },
       [](E& e, int, const PropertyValue& v) { e.flag = v.number != 0; return 0; }, nullptr},
      {VELQUOR_PROP(BINDTEST, IDLEEVENTS, "IdleEvents"), PropertyKind::kInt,
       [](E& e, int, PropertyValue& v) { return IntOf(e, &E::idleEvents, v); }, nullptr, nullptr},
      {VELQUOR_PROP(BINDTEST, ITEMCOUNT, "ItemCount"), PropertyKind::kInt,
       [](E& e, int, PropertyValue& v) { return IntOf(e, &E::itemCount, v); },
       [](E& e, int, const PropertyValue& v) {
         // Checked before narrowing, and bounded by the size of itemValues: 3 is accepted, 4
         // refused with the count unchanged. The cast keeps both returns of the lambda int, as
         // return type deduction requires.
         if (v.number < 0 || v.number > 3) return static_cast<int>(kNumberOutOfRange);
         e.itemCount = static_cast<int32_t>(v.number);
         return 0;
       },
       nullptr},
      {VELQUOR_PROP(BINDTEST, ITEMNAME, "ItemName"), PropertyKind::kString,
       [](E&, int i, PropertyValue& v) {
         // The name is not stored anywhere, so it is formatted into the caller's scratch string,
         // which outlives this lambda; index 1 gives "item1".
         int rc = v.scratch->Format("item%d", i);
         v.data = v.scratch->Data();
         return rc;
       },
       nullptr, [](E& e) { return e.itemCount; }},
      {VELQUOR_PROP(BINDTEST, ITEMVALUE, "ItemValue"), PropertyKind::kInt,
       [](E& e, int i, PropertyValue& v) { v.number = e.itemValues[i]; return 0; },
       [](E& e, int i, const PropertyValue& v) { e.itemValues[i] = static_cast<int32_t>(v.number); return 0; },
       [](E& e) { return e.itemCount; }},
      {VELQUOR_PROP(BINDTEST, NUMBER, "Number"), PropertyKind::kInt, [](E& e, int, PropertyValue& v) { return IntOf(e, &E::number, v); },
       [](E& e, int, const PropertyValue& v) { e.number = static_cast<int32_t>(v.number); return 0; }, nullptr},
      {VELQUOR_PROP(BINDTEST, READONLY, "ReadOnly"), PropertyKind::kInt, [](E&, int, PropertyValue& v) { v.number = 42; return 0; },
       nullptr, nullptr},
      {VELQUOR_PROP(BINDTEST, TEXT, "Text"), PropertyKind::kString, [](E& e, int, PropertyValue& v) { v.data = e.text.Data(); return 0; },
       [](E& e, int, const PropertyValue& v) { return e.text.Assign(v.data); }, nullptr},
  };

  static constexpr MethodInfo<E> kMethods[] = {
      {VELQUOR_METHOD(BINDTEST, ECHO, "Echo"),
       [](E& e, MethodCall& c) {
         int rc = e.answer.Assign(c.Text(0));
         c.ReturnText(e.answer.Data());
         return rc;
       }},
      {VELQUOR_METHOD(BINDTEST, FAIL, "Fail"),
       [](E& e, MethodCall& c) {
         // An empty text leaves the last error text alone. The code is returned unchanged, so a
         // code of 0 makes the call succeed.
         if (*c.Text(1) != 0) e.SetLastErrorText(c.Text(1));
         return static_cast<int>(c.Int(0));
       }},
      {VELQUOR_METHOD(BINDTEST, FIREEVENT, "FireEvent"), [](E& e, MethodCall& c) { return e.Fire(c.Int(0), c.Int(1)); }},
      {VELQUOR_METHOD(BINDTEST, FIREMANY, "FireMany"),
       [](E& e, MethodCall& c) {
         // Results of the single events are dropped, so one failing does not stop the rest; a
         // count of zero or less raises none.
         for (int i = 0; i < c.Int(1); ++i) e.Fire(c.Int(0), 0);
         return 0;
       }},
      {VELQUOR_METHOD(BINDTEST, REVERSE, "Reverse"),
       [](E& e, MethodCall& c) {
         int length = 0;
         const char* bytes = c.Bytes(0, &length);
         // Cleared first because answer still holds the previous result. Empty input starts the
         // loop at -1, so it appends nothing and the result is empty.
         e.answer.Clear();
         for (int i = length - 1; i >= 0; --i) e.answer.AppendChar(bytes[i]);
         c.ReturnBytes(e.answer.Data(), e.answer.Length());
         return 0;
       }},
      {VELQUOR_METHOD(BINDTEST, SUM, "Sum"),
       [](E&, MethodCall& c) {
         int length = 0;
         c.Bytes(3, &length);
         // The bytes count only by their length: 2, 40, true and three bytes give 2 + 40 + 1 + 3 =
         // 46.
         c.ReturnInt64(c.Int(0) + c.Int64(1) + (c.Int(2) != 0 ? 1 : 0) + length);
         return 0;
       }},
      {VELQUOR_METHOD(BINDTEST, UNWATCH, "Unwatch"),
       [](E& e, MethodCall&) {
         int r = e.eventInterface->UnwatchSocket(e.watchHandle);
         // Forgotten whatever the call returned, so the handle is not handed over twice.
         e.watchHandle = nullptr;
         return r;
       }},
      {VELQUOR_METHOD(BINDTEST, WAIT, "Wait"),
       [](E& e, MethodCall& c) {
         int64_t millis = c.Int(0);
         int r = e.eventInterface->WaitForEvents(millis);
         // Returns what the variable holds after the wait, since the variable itself was the
         // argument.
         c.ReturnInt64(millis);
         return r;
       }},
      {VELQUOR_METHOD(BINDTEST, WATCH, "Watch"),
       [](E& e, MethodCall& c) {
         int r = e.eventInterface->WatchSocket(c.Int(0), c.Int(1), e.watchHandle);
         // The result tells whether a handle is held after the call, while the error code travels
         // separately in r. There is room for one handle only.
         c.ReturnInt(e.watchHandle != nullptr ? 1 : 0);
         return r;
       }},
  };

  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return bind_test_events::kAll; }
};

}  // namespace
}  // namespace velquor

// Stands outside the namespace, hence the qualified class name; the first argument must be the
// name declared in bind_test_component.h.
VELQUOR_DEFINE_COMPONENT_EXPORTS(BindTest, velquor::BindTestComponent)
