// Two small components built on the component frame for component_frame_host.c:
// FrameTest, whose engine has a property of every kind, an indexed collection
// and methods that raise each event shape and host hook; and SockTest, whose
// engine takes the socket level's services and records how the frame uses them.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/frame_test_components.h"
#include "velquor.h"

namespace velquor {
namespace {

namespace frame_test_events {
using namespace event_arg;
// Each Event's template arguments fix the argument types its Fire accepts, and Info() yields the
// untyped description that kAll collects for Events(). A new event needs its own constant, an
// entry in kAll and a case in FrameTestEngine::Fire.
inline constexpr Event<Bytes> kBinary{VELQUOR_EVENT(FRAMETEST, BINARY, "Binary")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(FRAMETEST, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Bytes, Int64Ref, IntRef, TextRef> kMixed{VELQUOR_EVENT(FRAMETEST, MIXED, "Mixed")};
inline constexpr Event<> kNothing{VELQUOR_EVENT(FRAMETEST, NOTHING, "Nothing")};
inline constexpr Event<TextRef, IntRef, TextRef> kRefs{VELQUOR_EVENT(FRAMETEST, REFS, "Refs")};
inline constexpr EventInfo kAll[] = {kBinary.Info(), kError.Info(), kMixed.Info(), kNothing.Info(), kRefs.Info()};
}  // namespace frame_test_events

// The properties read and write the same members the events are raised from, so a host can set up
// an event's arguments beforehand and afterwards read back what its handler changed.
class FrameTestEngine : public ComponentBase {
 public:
  FrameTestEngine() { data.Assign("abcdef"); }

  // Raises one event from the engine's state. variant 1 passes a NULL text
  // (Mixed) or selects the length of the bytes (Binary).
  int Fire(int event, int variant) {
    namespace ev = frame_test_events;
    // Binary, Error and Nothing pass on what the typed Fire returns, while Mixed and Refs return 0
    // whatever happens, because their outcome is the changed state. An unknown event number raises
    // nothing and also gives 0.
    switch (event) {
      case VELQUOR_FRAMETEST_EVENT_BINARY:
        // variant goes in as the byte count without being compared with data, so it has to lie
        // between 0 and data.Length(). With the initial "abcdef", 3 delivers "abc" and 6 delivers
        // everything.
        return ev::kBinary.Fire(*this, {data.MutableData(), variant});
      case VELQUOR_FRAMETEST_EVENT_ERROR:
        return ev::kError.Fire(*this, number, text.Data());
      case VELQUOR_FRAMETEST_EVENT_MIXED: {
        // The handler can replace a by-reference text, so it gets a local pointer to change, not
        // the string object itself.
        const char* ref = text.Data();
        // number travels twice: the first argument is its value at the time of the call, the fifth
        // is a reference. A handler that writes the fifth changes the engine's member, as does one
        // that writes big.
        ev::kMixed.Fire(*this, number, variant == 1 ? nullptr : text.Data(), {data.MutableData(), data.Length()}, big,
                        number, ref);
        // This compares pointers, not contents. An unchanged pointer still refers to text's own
        // buffer, so there is nothing to copy.
        if (ref != text.Data()) text.Assign(ref);
        return 0;
      }
      case VELQUOR_FRAMETEST_EVENT_NOTHING:
        return ev::kNothing.Fire(*this);
      case VELQUOR_FRAMETEST_EVENT_REFS: {
        const char* first = text.Data();
        const char* second = "second";
        ev::kRefs.Fire(*this, first, number, second);
        // first may still point into text's buffer, so the result is built in a separate string
        // and copied over afterwards; formatting straight into text could overwrite its own input.
        // If the handler leaves both alone and text is "start", text becomes "start|second".
        ByteString joined;
        joined.Format("%s|%s", first, second);
        text.CopyFrom(joined);
        return 0;
      }
    }
    return 0;
  }

  // Sends a PlatformRequest with one by-reference string (the current text)
  // and one plain value; afterwards the text is what the host left.
  int PlatformRequest(int request) {
    int count = 2;
    // The second element is the number 17 carried in a pointer-sized slot, not an address, and
    // must not be dereferenced. The lengths below match by position: -1 goes with the string, 0
    // with the number.
    void* values[2] = {const_cast<char*>(text.Data()), reinterpret_cast<void*>(static_cast<intptr_t>(17))};
    int lengths[2] = {-1, 0};
    // request and count are taken by reference too, but whatever the host writes to them ends with
    // this call; only values[0] is read back.
    int r = eventInterface->FirePlatformRequest(request, count, values, lengths);
    text.Assign(static_cast<const char*>(values[0]));
    return r;
  }

  int32_t number = 7;
  int32_t flag = 0;
  int32_t itemCount = 2;
  // There is always room for three values, but only the first itemCount are reported as present.
  // The 12 shows up once ItemCount is raised from 2 to 3.
  int32_t itemValues[3] = {10, 11, 12};
  int64_t big = 1;
  ByteString text;
  ByteString data;
};

using E = FrameTestEngine;

struct FrameTestComponent {
  static constexpr char kName[] = "FrameTest";
  using Engine = FrameTestEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(FRAMETEST, CONFIG, "Config");

  // Each entry holds the id, the kind, a getter, a setter and a count function. A null setter
  // marks a property that cannot be written, and a null count function one that takes no index, in
  // which case the accessors ignore their int argument.
  static constexpr PropertyInfo<E> kProperties[] = {
      {VELQUOR_PROP(FRAMETEST, BIG, "Big"), PropertyKind::kInt64, [](E& e, int, PropertyValue& v) { v.number = e.big; return 0; },
       [](E& e, int, const PropertyValue& v) { e.big = v.number; return 0; }, nullptr},
      {VELQUOR_PROP(FRAMETEST, DATA, "Data"), PropertyKind::kBytes,
       [](E& e, int, PropertyValue& v) {
         // This hands out the engine's own buffer, so the pointer holds only until data next
         // changes. The length goes with it because the bytes may contain a NUL.
         v.data = e.data.Data();
         v.length = e.data.Length();
         return 0;
       },
       [](E& e, int, const PropertyValue& v) { return e.data.Assign(v.data, v.length); }, nullptr},
      {VELQUOR_PROP(FRAMETEST, FLAG, "Flag"), PropertyKind::kBool, [](E& e, int, PropertyValue& v) { v.number = e.flag; return 0; },
       [](E& e, int, const PropertyValue& v) { e.flag = static_cast<int32_t>(v.number); return 0; }, nullptr},
      {VELQUOR_PROP(FRAMETEST, IGNORED, "Ignored"), PropertyKind::kString, [](E&, int, PropertyValue& v) { v.data = "fixed"; return 0; },
       [](E&, int, const PropertyValue&) { return 0; }, nullptr},
      {VELQUOR_PROP(FRAMETEST, ITEMCOUNT, "ItemCount"), PropertyKind::kInt, [](E& e, int, PropertyValue& v) { v.number = e.itemCount; return 0; },
       [](E& e, int, const PropertyValue& v) {
         // The limit must match the size of itemValues, since the ItemValue accessors index the
         // array without a check of their own. 0 and 3 are accepted; -1 and 4 return the error and
         // leave itemCount as it was.
         if (v.number < 0 || v.number > 3) return static_cast<int>(kNumberOutOfRange);
         e.itemCount = static_cast<int32_t>(v.number);
         return 0;
       },
       nullptr},
      {VELQUOR_PROP(FRAMETEST, ITEMNAME, "ItemName"), PropertyKind::kString,
       [](E&, int i, PropertyValue& v) {
         // No member holds this text, so it is built in the scratch string that comes with the
         // value; index 1 gives "item1". A formatting failure is reported through rc.
         int rc = v.scratch->Format("item%d", i);
         v.data = v.scratch->Data();
         return rc;
       },
       nullptr, [](E& e) { return e.itemCount; }},
      {VELQUOR_PROP(FRAMETEST, ITEMVALUE, "ItemValue"), PropertyKind::kInt,
       [](E& e, int i, PropertyValue& v) { v.number = e.itemValues[i]; return 0; },
       [](E& e, int i, const PropertyValue& v) { e.itemValues[i] = static_cast<int32_t>(v.number); return 0; },
       [](E& e) { return e.itemCount; }},
      {VELQUOR_PROP(FRAMETEST, NUMBER, "Number"), PropertyKind::kInt, [](E& e, int, PropertyValue& v) { v.number = e.number; return 0; },
       [](E& e, int, const PropertyValue& v) { e.number = static_cast<int32_t>(v.number); return 0; }, nullptr},
      {VELQUOR_PROP(FRAMETEST, READONLY, "ReadOnly"), PropertyKind::kInt, [](E&, int, PropertyValue& v) { v.number = 42; return 0; }, nullptr,
       nullptr},
      {VELQUOR_PROP(FRAMETEST, TEXT, "Text"), PropertyKind::kString, [](E& e, int, PropertyValue& v) { v.data = e.text.Data(); return 0; },
       [](E& e, int, const PropertyValue& v) { return e.text.Assign(v.data); }, nullptr},
  };

  // A handler's return value is the engine's code, with 0 for success; a result for the caller
  // goes out separately through the MethodCall.
  static constexpr MethodInfo<E> kMethods[] = {
      // 3 Add(a, b) -> a + b in argv[2].
      {VELQUOR_METHOD(FRAMETEST, ADD, "Add"), [](E&, MethodCall& c) { c.ReturnInt(c.Int(0) + c.Int(1)); return 0; }},
      // 4 FailOutOfMemory: the engine's code is 200 without a text.
      {VELQUOR_METHOD(FRAMETEST, FAILOUTOFMEMORY, "FailOutOfMemory"), [](E&, MethodCall&) { return static_cast<int>(kOutOfMemory); }},
      // 5 FireEvent(event, variant).
      {VELQUOR_METHOD(FRAMETEST, FIREEVENT, "FireEvent"), [](E& e, MethodCall& c) { return e.Fire(c.Int(0), c.Int(1)); }},
      // 6 FireSequence(first, second): two events in one call.
      {VELQUOR_METHOD(FRAMETEST, FIRESEQUENCE, "FireSequence"),
       [](E& e, MethodCall& c) {
         // The first event's result is dropped, and the second sees the state the first one left.
         // Refs followed by Error, for instance, raises Error with the joined text. Variant 0
         // means Binary carries no bytes here.
         e.Fire(c.Int(0), 0);
         return e.Fire(c.Int(1), 0);
       }},
      // 7 PlatformRequest(request).
      {VELQUOR_METHOD(FRAMETEST, PLATFORMREQUEST, "PlatformRequest"), [](E& e, MethodCall& c) { return e.PlatformRequest(c.Int(0)); }},
      // 8 Unwatch(handle): the sink's result.
      {VELQUOR_METHOD(FRAMETEST, UNWATCH, "Unwatch"), [](E& e, MethodCall& c) { return e.eventInterface->UnwatchSocket(c.Pointer(0)); }},
      // 9 Wait(millis): the sink's result; the millis handed back in *result.
      {VELQUOR_METHOD(FRAMETEST, WAIT, "Wait"),
       [](E& e, MethodCall& c) {
         // WaitForEvents takes the time by reference, so it needs a local variable, and the caller
         // gets back whatever value the sink left in it, even when r is an error.
         int64_t millis = c.Int(0);
         int r = e.eventInterface->WaitForEvents(millis);
         c.ReturnInt64(millis);
         return r;
       }},
      // 10 Watch(socket, mask): the sink's result; the host's handle in *result.
      {VELQUOR_METHOD(FRAMETEST, WATCH, "Watch"),
       [](E& e, MethodCall& c) {
         // The sink may replace the handle through the reference. Starting from a recognisable
         // non-null value shows whether it did: a caller that gets 0x5a5a back knows the handle
         // was left untouched.
         void* handle = reinterpret_cast<void*>(static_cast<intptr_t>(0x5a5a));
         int r = e.eventInterface->WatchSocket(c.Int(0), c.Int(1), handle);
         c.ReturnInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(handle)));
         return r;
       }},
  };

  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return frame_test_events::kAll; }
  // Only the text is set here. The numbers come from the member initialisers and data from the
  // constructor, so running this on an engine already in use resets nothing else.
  static void ApplyDefaults(E& e) { e.text.Assign("start"); }
};

// An engine with the socket level's services: the frame must route the
// internal methods and the error-text step through them.
class SockTestEngine : public ComponentBase, public SocketLevelServices {
 public:
  // Every call is counted, but only kInterrupted writes a text; other codes leave lastErrorText as
  // it stands. The code is returned unchanged, so this step never hides or replaces an error.
  int SetErrorText(int code) override {
    ++errorTextCalls;
    if (code == kInterrupted) lastErrorText.Assign("Interrupted.");
    return code;
  }
  int SetProcessIdleEvents(bool on) override {
    // Storing 1 or 0 keeps both settings distinct from the initial -1, which means the method has
    // not been called.
    idleEvents = on ? 1 : 0;
    return 0;
  }
  int DispatchSocketNow(long socket) override {
    dispatched = static_cast<int32_t>(socket);
    return 0;
  }

  int32_t idleEvents = -1;
  int32_t dispatched = -1;
  int32_t errorTextCalls = 0;
};

using S = SockTestEngine;

// The properties have no setters: a host can observe what SockTestEngine recorded but cannot alter
// it.
struct SockTestComponent {
  static constexpr char kName[] = "SockTest";
  using Engine = SockTestEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(SOCKTEST, CONFIG, "Config");

  static constexpr PropertyInfo<S> kProperties[] = {
      {VELQUOR_PROP(SOCKTEST, DISPATCHED, "Dispatched"), PropertyKind::kInt, [](S& e, int, PropertyValue& v) { v.number = e.dispatched; return 0; },
       nullptr, nullptr},
      {VELQUOR_PROP(SOCKTEST, ERRORTEXTCALLS, "ErrorTextCalls"), PropertyKind::kInt,
       [](S& e, int, PropertyValue& v) { v.number = e.errorTextCalls; return 0; }, nullptr, nullptr},
      {VELQUOR_PROP(SOCKTEST, IDLEEVENTS, "IdleEvents"), PropertyKind::kInt, [](S& e, int, PropertyValue& v) { v.number = e.idleEvents; return 0; },
       nullptr, nullptr},
  };
  static constexpr MethodInfo<S> kMethods[] = {
      // 2 Fail(code): the engine's code is argv[0].
      {VELQUOR_METHOD(SOCKTEST, FAIL, "Fail"), [](S&, MethodCall& c) { return static_cast<int>(c.Int(0)); }},
  };

  static constexpr std::span<const PropertyInfo<S>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<S>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return {}; }
};

// Mixed has one by-reference text and Refs has two, three in all, so the 2 matches the most that a
// single event carries, not the sum. SockTest declares no events and therefore gets 0.
static_assert(ComponentApi<FrameTestComponent>::StringRefCount() == 2);
static_assert(ComponentApi<SockTestComponent>::StringRefCount() == 0);

}  // namespace
}  // namespace velquor


// The component types sit in an unnamed namespace and cannot be named from another source file, so
// their exports have to be defined in this one.
VELQUOR_DEFINE_COMPONENT_EXPORTS(FrameTest, velquor::FrameTestComponent)
VELQUOR_DEFINE_COMPONENT_EXPORTS(SockTest, velquor::SockTestComponent)
