// The component object behind every component's exported C functions.
//
// A component is described by one struct (its "description"); see
// docs/adding-a-component.md for a walk-through. In short:
//
//   struct JsonComponent {
//     static constexpr char kName[] = "JSON";      // as in Velquor_JSON_*
//     using Engine = JsonEngine;                   // derives from ComponentBase
//     static constexpr MemberId kConfigMethod = VELQUOR_METHOD(JSON, CONFIG, "Config");
//     static constexpr std::span<const PropertyInfo<Engine>> Properties() { ... }
//     static constexpr std::span<const MethodInfo<Engine>> Methods() { ... }
//     static constexpr std::span<const EventInfo> Events() { ... }  // typed events' Info()
//     static void ApplyDefaults(Engine&);          // optional: defaults after creation
//     static void Attach(Engine&, VelquorSink, void*);  // optional: engines that call the sink
//                                                  // (an Engine deriving from HostStreams,
//                                                  // host_streams.h, gets them without it)
//     static void FireError(Engine&, int code, const char* text);
//                                                  // optional: an Error event whose
//                                                  // arguments are not (code, text)
//     static constexpr bool kCheckIndexSetsText = true;  // optional: CheckIndex
//                                                  // also leaves the index error text
//     static void OnCheckIndex(Engine&, int property, int index);
//                                                  // optional: runs first in CheckIndex
//                                                  // (an engine's own index check text)
//     static bool HoldsIndex(Engine&, int index);  // optional, with kIndexErrorText:
//     static constexpr char kIndexErrorText[] = "...";
//                                                  // indexed properties over a sparse
//                                                  // table (slots that may be empty)
//     static const char* IndexErrorTextOf(Engine&, int property);
//                                                  // optional: the text of an index
//                                                  // outside a row's collection when it
//                                                  // depends on the engine's state (null:
//                                                  // the row's)
//     static constexpr int kResetFromEventsRefusedWith = VELQUOR_ERR_BUSY;
//                                                  // optional: the Reset row refuses
//                                                  // calls from an event with this code
//                                                  // (otherwise they are deferred)
//   };
//
// Every row takes its number from velquor/<comp>.h through VELQUOR_PROP,
// VELQUOR_METHOD and VELQUOR_EVENT (member_id.h), and the tables are checked
// at compile time (CheckDescription below): a row whose header constant names
// another member, a repeated number, a reserved number or a gap is a build
// error. ComponentApi<Description> then answers the fourteen exported
// functions: numbering (property 0 the version text, 8000 the code page, the
// 10000 and 20000 forms), Get/Set/Do through the tables, internal methods
// 2000-2003, the names the "Config" method answers itself, and the events of
// the description through the sink. Engines that derive from
// SocketLevelServices get its error-text step and run-loop hooks.
// VELQUOR_DEFINE_COMPONENT_EXPORTS emits the exported functions of one
// component and its description for the frame's conformance test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <array>
#include <span>
#include <type_traits>
#include <utility>

#include "foundation/frame/answer_store.h"
#include "foundation/frame/capi_value_table.h"
#include "foundation/frame/component_base.h"
#include "foundation/frame/component_description.h"
#include "foundation/frame/component_event.h"
#include "foundation/frame/event_interface.h"
#include "foundation/frame/host_event_sink.h"
#include "foundation/frame/host_streams.h"
#include "foundation/frame/member_id.h"
#include "foundation/frame/socket_level_services.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_list.h"
#include "velquor/common.h"

namespace velquor {

inline constexpr const char kVersionText[] = VELQUOR_VERSION_TEXT;
inline constexpr const char kBuildInfo[] = "24.0.9357";
inline constexpr const char kMajorVersion[] = "24";
inline constexpr const char kProductName[] = "Velquor";
inline constexpr const char kBuildNumber[] = "9357";
inline constexpr int kVersionProperty = VELQUOR_PROPERTY_VERSION;
inline constexpr int kCodePageProperty = VELQUOR_PROPERTY_CODEPAGE;

// kPointer: a write-only pointer-sized value (a stream object); Get answers NULL.
enum class PropertyKind : uint8_t { kInt, kBool, kString, kBytes, kInt64, kPointer };

// The kind's letter in a PropertyDescription.
constexpr char KindLetter(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kInt: return 'i';
    case PropertyKind::kBool: return 'o';
    case PropertyKind::kString: return 's';
    case PropertyKind::kBytes: return 'b';
    case PropertyKind::kInt64: return 'l';
    case PropertyKind::kPointer: return 'p';
  }
  return '?';
}

// A property value on its way out of a getter or into a setter.
struct PropertyValue {
  int64_t number = 0;          // kInt, kBool, kInt64
  const char* data = nullptr;  // kString (NUL-terminated), kBytes; kPointer's value as it came
  int32_t length = 0;          // kBytes; a kString set: the host's length when above 0, else 0
  int32_t textLength = -1;     // a kString get: the text's length when known (TextView), else -1
  // A buffer of the component object where a getter may build a text it does
  // not keep itself (the frame copies every answer before handing it out).
  ByteString* scratch = nullptr;
};

// Small pieces that property tables of every component use.
namespace property_helpers {

// Hands out a text (null as "").
inline int Text(PropertyValue& out, const char* text) {
  out.data = text != nullptr ? text : "";
  return kOk;
}

// Hands out length bytes at data as a text that need not be NUL-terminated
// there (the frame's copy is).
inline int TextView(PropertyValue& out, const char* data, int length) {
  out.data = length > 0 ? data : "";
  out.textLength = length > 0 ? length : 0;
  return kOk;
}

// Hands out an integer, boolean or 64-bit value.
inline int Number(PropertyValue& out, int64_t n) {
  out.number = n;
  return kOk;
}

// Stores a text property into its field; 0 or 200.
inline int SetText(ByteString& field, const PropertyValue& in) {
  return field.Assign(in.data) == kOk ? kOk : kOutOfMemory;
}

}  // namespace property_helpers

template <class Engine>
struct PropertyInfo {
  MemberId id;
  PropertyKind kind;
  // Fills out for the element at index (0 for plain properties); returns a code.
  int (*get)(Engine& engine, int index, PropertyValue& out);
  // NULL: read only (Set returns -1). Returns the engine's code.
  int (*set)(Engine& engine, int index, const PropertyValue& in);
  // Indexed properties: the size of the collection; NULL for plain properties.
  int (*count)(Engine& engine);
  // Get hands an index outside the collection to the getter, which answers
  // it itself, instead of failing with 432 (CheckIndex still answers 280).
  bool getterTakesAnyIndex = false;
  // The last error text of a Get or Set outside the collection, when this
  // row's differs from the description's kIndexErrorText.
  const char* indexErrorText = nullptr;
};

// The arguments of one Do call. Missing arguments read as 0 or an empty text;
// results go to argv[argc] (and lens[argc]) or to *result for 64-bit values.
struct MethodCall {
  int argc;
  void** argv;
  int* lens;
  int64_t* result;

  void* Pointer(int i) const { return (argv != nullptr && i >= 0 && i < argc) ? argv[i] : nullptr; }
  int32_t Int(int i) const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(Pointer(i))); }
  const char* Text(int i) const {
    const char* p = static_cast<const char*>(Pointer(i));
    return p != nullptr ? p : "";
  }
  // Bytes of argument i; *length gets their count (0 when missing).
  const char* Bytes(int i, int* length) const;
  // A 64-bit argument, passed through a pointer.
  int64_t Int64(int i) const {
    const int64_t* p = static_cast<const int64_t*>(Pointer(i));
    return p != nullptr ? *p : 0;
  }
  void ReturnInt(int32_t v) const { SetResultSlot(reinterpret_cast<void*>(static_cast<intptr_t>(v)), 0); }
  void ReturnText(const char* text) const { SetResultSlot(const_cast<char*>(text != nullptr ? text : ""), 0); }
  void ReturnBytes(const char* data, int length) const { SetResultSlot(const_cast<char*>(data), length); }
  void ReturnInt64(int64_t v) const {
    if (result != nullptr) *result = v;
  }
  void SetResultSlot(void* value, int length) const {
    if (argv == nullptr) return;
    argv[argc] = value;
    if (lens != nullptr) lens[argc] = length;
  }
};

template <class Engine>
struct MethodInfo {
  MemberId id;
  int (*call)(Engine& engine, MethodCall& call);  // returns the engine's code
};

// Compile-time checks of a description's tables.
namespace description_checks {

constexpr bool Same(const char* a, const char* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// Rows numbered first, first + 1, ... in table order.
template <class Rows, class IdOf>
constexpr bool Consecutive(Rows rows, int first, IdOf idOf) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (idOf(rows[i]) != first + static_cast<int>(i)) return false;
  }
  return true;
}

}  // namespace description_checks

// The tables' rows against the header constants they were written with.
template <class Desc>
constexpr bool ConstantsNameTheirRows() {
  for (const auto& p : Desc::Properties()) {
    if (!ConstantNamesMember(p.id, Desc::kName, MemberKind::kProperty)) return false;
  }
  for (const auto& m : Desc::Methods()) {
    if (!ConstantNamesMember(m.id, Desc::kName, MemberKind::kMethod)) return false;
  }
  for (const EventInfo& e : Desc::Events()) {
    if (!ConstantNamesMember(MemberId{e.id, e.name, e.constant}, Desc::kName, MemberKind::kEvent)) return false;
  }
  return ConstantNamesMember(Desc::kConfigMethod, Desc::kName, MemberKind::kMethod) &&
         description_checks::Same(Desc::kConfigMethod.name, "Config");
}

// Method numbers: ascending, each once, from 2, below 10000, none of the
// internal 2000-2003, none equal to the Config method's.
template <class Desc>
constexpr bool MethodNumbersAreFree() {
  int previous = 1;
  for (const auto& m : Desc::Methods()) {
    const int n = m.id.number;
    if (n <= previous || n >= 10000 || (n >= 2000 && n <= 2003) || n == Desc::kConfigMethod.number) return false;
    previous = n;
  }
  const int config = Desc::kConfigMethod.number;
  return config >= 2 && config < 2000;
}

template <class Desc>
constexpr int CountErrorEvents() {
  int n = 0;
  for (const EventInfo& e : Desc::Events()) n += e.isError ? 1 : 0;
  return n;
}

// Everything of the component object that does not depend on the engine's
// type: sink and context, the answer buffers, the value table, the event side
// and the functions that only touch the engine's ComponentBase.
class ComponentApiBase : public HostEventSink {
 public:
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  ComponentApiBase(const ComponentApiBase&) = delete;
  ComponentApiBase& operator=(const ComponentApiBase&) = delete;
  ~ComponentApiBase() override = default;

  ComponentBase& Base() { return *base_; }

  // The exported functions that only touch ComponentBase.
  const char* GetLastError() { return base_->lastErrorText.Data(); }
  int GetLastErrorCode() { return base_->lastErrorCode; }
  int SetLastErrorAndCode(int code, const char* text);
  const char* GetEventError() { return base_->eventErrorText.Data(); }
  int GetEventErrorCode() { return base_->eventErrorCode; }
  int SetEventErrorAndCode(int code, const char* text);

  // Event interface.
  void SetEventCodePage(int codePage) override;
  int WaitForEvents(int64_t& waitMillis) override;
  int WatchSocket(int64_t socket, int64_t eventMask, void*& platformHandle) override;
  int UnwatchSocket(void* platformHandle) override;
  int FireEvent(const EventInfo& info, EventArg* args, int argc) override;
  int FirePackedEvent(const EventInfo& info, int codePage, void** argv, int argc) override;
  int FirePlatformRequest(int& request, int& count, void** values, int* lengths) override;

  // Stores "An unhandled error occurred in the <name> event handler" and code
  // as the event error and, when fireError is set, raises the Error event
  // with them. Returns code.
  int ReportEventHandlerError(int code, const char* eventName, bool fireError);

  // Calls from an event handler. The exported calls that run the engine
  // (CheckIndex, Get, Set, Do) are counted: EnterCall at the start of each,
  // LeaveCall (ComponentApi) at its end. A call made while another runs comes
  // from a handler of one of its events or from a host hook, and three calls
  // that would pull the engine's state from under the running one are not
  // done there but noted and done as the outermost call returns:
  //  - Destroy (DeferDestroy): from then on no event or host hook reaches the
  //    sink, the operation running is interrupted, and the outermost call
  //    frees the object as it returns, with its own result;
  //  - Reset (DeferReset): the operation running is interrupted, and the
  //    reset runs once the outermost call has ended, which then fails with
  //    301 "Interrupted.";
  //  - Interrupt (NoteInterrupt): runs at once (it asks the operation to
  //    stop), and the outermost call fails with 301 "Interrupted." whatever
  //    the operation made of it.
  // From a Reset, Interrupt or Destroy on until the outermost call returns,
  // the engine's ComponentBase::hostStopAsked is set, so that loops of the
  // engine's own that raise events (a parse, a list of entries) end early.
  // A description whose component refuses Reset from its events instead
  // names the code in kResetFromEventsRefusedWith: such a Reset returns it
  // with "Busy performing current action." before anything changes.
  void EnterCall() { ++callDepth_; }
  // Destroy: false when no call is running (the object goes at once);
  // otherwise the object is marked for the end of the outermost call; true.
  bool DeferDestroy();

  // Copies of the last PlatformRequest's by-reference strings; item 0 holds
  // the lengths as they were before the handler ran.
  const StringList& PlatformRequestStrings() const { return platformRequestStrings_; }

 protected:
  ComponentApiBase(VelquorSink sink, void* context, int stringRefCount, int propertyCount);

  // Called by the derived constructor once the engine exists: points the
  // engine at this object, names the product and resets its error state.
  void AttachEngine(ComponentBase* base, SocketLevelServices* socketLevel);

  // Raises the component's Error event; nothing when it has none.
  virtual void FireErrorEvent(int code, const char* text) = 0;

  // Start of every Set and Do: the event error of the previous call is
  // cleared, so that the first handler failure of this call is the one the
  // host reads afterwards. Most calls follow a call without one: then there
  // is nothing to clear. base is the engine's ComponentBase, which the
  // derived object passes as its own member (no load of base_). The first
  // failure's code and text are only ever set together with callFailed_
  // (KeepFirstFailure) and cleared with it (ClearCallState), so callFailed_
  // stands for them. The event error text is only ever assigned, copied or
  // cleared, so it holds a heap block only while it is longer than its
  // inline room: its length stands for its storage. The three go into one
  // test and one branch (each further branch here costs every call).
  void BeginCall(const ComponentBase& base) {
    const ByteString& eventText = base.eventErrorText;
    if ((eventText.Length() | base.eventErrorCode | static_cast<int32_t>(callFailed_)) != 0) ClearCallState();
  }
  // Get: the answer is good; the last error becomes "none", code and text.
  void ClearLastError() { base_->ClearLastError(); }
  // Get: a string or byte answer, copied so that it lives until the same
  // property (and index) is read again. "" with code 200 when no memory is left.
  const char* HoldAnswer(int row, int index, const char* data, int length, int* lengthOut) {
    const char* held = answers_.Hold(row, index, data, length);
    if (held == nullptr) [[unlikely]] return AnswerOutOfMemory(lengthOut);
    if (lengthOut != nullptr) *lengthOut = length;
    return held;
  }
  // HoldAnswer without memory: "" with code 200 and its text.
  const char* AnswerOutOfMemory(int* lengthOut);
  // Do: the "Config" method (argv[0] the text, the answer in argv[1]).
  int DoConfig(MethodCall& call);
  // Do of a method called with fewer arguments than it takes: nothing is
  // done and nothing written to argv or lens; returns 436 with a text naming
  // the method.
  int RefuseShortCall(const char* method, int takes, int given);
  // Do: internal methods 2000-2003; *handled is false for other numbers.
  int DoInternal(int method, MethodCall& call, bool* handled);
  // The end of every Set and Do: the error-text step, then the code is stored
  // as lastErrorCode. Returns code.
  // A number that a setter refused without a word (a count or time that
  // the property's store cannot hold) gets a text naming the property.
  void NameRefusedNumber(int code, const char* property);
  int FinishCall(int code);
  // FinishCall of an engine without the socket level, on its base: 200
  // gets "Out of memory." when no text is set.
  static int FinishWithoutSocketLevel(ComponentBase& base, int code) {
    if (code == kOutOfMemory && base.lastErrorText.IsEmpty()) base.SetOutOfMemoryText(code);
    base.lastErrorCode = code;
    return code;
  }
  int StoreLastCode(int code) {
    base_->lastErrorCode = code;
    return code;
  }

  // ---- Calls from an event handler (see EnterCall) -------------------------
  static constexpr uint8_t kDestroyDue = 1;
  static constexpr uint8_t kResetDue = 2;
  static constexpr uint8_t kInterruptDue = 4;
  // True inside a call that another call of the object's is running under.
  bool InsideCall() const { return callDepth_ > 1; }
  // Reset from inside a call: noted, the operation running asked to stop; 0.
  int DeferReset();
  // Interrupt from inside a call: the outermost call is to fail with 301.
  void NoteInterrupt();
  // Leaves a call whose result is code; true only when it was the outermost
  // one and something is left to do at its end: a deferred call, or the
  // failure of a nested call (its result: a CheckIndex leaves its text
  // without a code) whose text may still stand behind the outermost call's
  // result.
  bool LeftOutermostCallWithWork(int code) {
    if (--callDepth_ != 0) {
      if (code != 0) nestedFailed_ = true;
      return false;
    }
    return (deferred_ | static_cast<uint8_t>(nestedFailed_)) != 0;
  }
  // That work; code is the outermost call's result, which a deferred Reset
  // or an Interrupt turns into 301. A call whose result is 0 drops the text
  // a nested call's failure left (a CheckIndex that fails keeps its own
  // index text, which goes without a code). True when the object is to be
  // freed.
  bool EndOutermostCall(int& code);
  // The description's Reset method, run on the engine by EndOutermostCall.
  virtual void RunDeferredReset() = 0;

  ByteString answer_;       // the answers of BuildInfo and MajorVersion
  ByteString getScratch_;   // texts that getters build (PropertyValue::scratch)

 private:
  void ClearCallState();
  int PackAndCall(const EventInfo& info, EventArg* args, int argc);
  // The sink call of a packed event with by-reference strings (argv as
  // FirePackedEvent takes and leaves it).
  int CallWithStringRefs(const EventInfo& info, void** argv, int argc, int* lens) override;
  // Around the sink call of every event: BeginEvent clears the stored event
  // error (false when there is no sink); EndEvent reports a failed handler
  // and keeps the call's first failure. EndEvent returns result.
  bool BeginEvent();
  int EndEvent(const EventInfo& info, int result) {
    // The usual event: the handler succeeded and none failed before in this call.
    if (result == 0 && !callFailed_) return 0;
    return EndFailedEvent(info, result);
  }
  int EndFailedEvent(const EventInfo& info, int result) override;
  // After an event: keeps the first handler failure of the current call as
  // the event error, whatever later events of the call did.
  void KeepFirstFailure(int result);

  SocketLevelServices* socketLevel_ = nullptr;  // NULL for engines without sockets
  int32_t callDepth_ = 0;
  uint8_t deferred_ = 0;  // kDestroyDue, kResetDue, kInterruptDue
  bool nestedFailed_ = false;  // a call under the outermost one failed
  int32_t firstFailureCode_ = 0;
  ByteString firstFailureText_;
  StringList platformRequestStrings_;
  CapiValueTable valueTable_;
  AnswerStore answers_;
};

template <class Desc>
class ComponentApi final : public ComponentApiBase {
 public:
  using Engine = typename Desc::Engine;
  static_assert(std::is_base_of_v<ComponentBase, Engine>, "an engine derives from ComponentBase");
  static_assert(ConstantsNameTheirRows<Desc>(),
                "a row was given the header constant of another member (VELQUOR_<COMP>_PROP_<NAME> and its "
                "row's name must agree; the Config method's row is named \"Config\")");
  static_assert(description_checks::Consecutive(Desc::Properties(), 1, [](const auto& p) { return p.id.number; }),
                "properties must be numbered 1, 2, 3 ... in table order: a number is repeated, missing or out of place");
  static_assert(Desc::Properties().size() < static_cast<std::size_t>(kCodePageProperty), "property numbers reach 8000");
  static_assert(MethodNumbersAreFree<Desc>(),
                "method numbers must ascend, each once, from 2 and below 10000, without the internal 2000-2003 "
                "and without the Config method's number");
  static_assert(description_checks::Consecutive(Desc::Events(), 1, [](const EventInfo& e) { return e.id; }),
                "events must be numbered 1, 2, 3 ... in table order: a number is repeated, missing or out of place");
  static_assert(CountErrorEvents<Desc>() <= 1, "more than one event is marked as the Error event");

  // The largest number of by-reference string arguments of any event.
  static constexpr int StringRefCount() {
    int most = 0;
    for (const EventInfo& e : Desc::Events()) {
      int n = CountStringRefs(e.signature);
      if (n > most) most = n;
    }
    return most;
  }
  static_assert(StringRefCount() <= kMaxEventArgs, "too many by-reference strings in one event");

  // The row of the Error event, or -1.
  static constexpr int ErrorEventRow() {
    std::span<const EventInfo> events = Desc::Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].isError) return static_cast<int>(i);
    }
    return -1;
  }

  // The row of the method of that name taking no arguments, or -1: the
  // object's own Reset and Interrupt (a server's Interrupt of one
  // connection takes its id and is not one).
  static constexpr int MethodRowNamed(const char* name) {
    std::span<const MethodInfo<Engine>> methods = Desc::Methods();
    for (std::size_t i = 0; i < methods.size(); ++i) {
      if (methods[i].id.arguments == 0 && description_checks::Same(methods[i].id.name, name)) return static_cast<int>(i);
    }
    return -1;
  }
  // The code with which a description's Reset is refused from events (its
  // component's rule), 0 when the frame defers it.
  static constexpr int ResetRefusedFromEventsWith() {
    if constexpr (requires { Desc::kResetFromEventsRefusedWith; }) return Desc::kResetFromEventsRefusedWith;
    return 0;
  }
  static constexpr int kResetRow = MethodRowNamed("Reset");
  static constexpr int kInterruptRow = MethodRowNamed("Interrupt");

  // The end of every exported call that runs the engine (see EnterCall):
  // the outermost call does what handlers left to it; true when the caller
  // is to free the object. code is the call's result, which it may change.
  bool LeaveCall(int& code) { return LeftOutermostCallWithWork(code) && EndOutermostCall(code); }

  // The new handle, or NULL when memory runs out.
  static ComponentApi* Create(VelquorSink sink, void* context, int flags) {
    (void)flags;
    ComponentApi* api = new (std::nothrow) ComponentApi(sink, context);
    if (api == nullptr) return nullptr;
    if constexpr (requires(Engine& e) { Desc::ApplyDefaults(e); }) Desc::ApplyDefaults(api->engine_);
    // Engines that reach the host's sink themselves (callback streams) get it here.
    if constexpr (std::is_base_of_v<HostStreams, Engine>) api->engine_.AttachHost(sink, context);
    if constexpr (requires(Engine& e) { Desc::Attach(e, sink, context); }) Desc::Attach(api->engine_, sink, context);
    return api;
  }

  Engine& GetEngine() { return engine_; }

  // The frame's DeferDestroy, and the engine's own ways to the sink (its
  // callback streams, an Attach of the description) cut as well.
  bool DeferDestroy() {
    if (!ComponentApiBase::DeferDestroy()) return false;
    if constexpr (std::is_base_of_v<HostStreams, Engine>) engine_.DetachHost();
    if constexpr (requires(Engine& e) { Desc::Attach(e, nullptr, nullptr); }) Desc::Attach(engine_, nullptr, nullptr);
    return true;
  }

  int CheckIndex(int property, int index) {
    if constexpr (requires(Engine& e) { Desc::OnCheckIndex(e, property, index); }) {
      Desc::OnCheckIndex(engine_, property, index);
    }
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr || p->count == nullptr) return kOk;
    if (HoldsIndex(*p, index)) return kOk;
    // A description may have CheckIndex leave the row's index text too.
    if constexpr (requires { Desc::kCheckIndexSetsText; }) {
      if (Desc::kCheckIndexSetsText) SetIndexErrorText(*p);
    }
    return kIndexOutOfRangeCheck;
  }

  void* Get(int property, int index, int* length, int64_t* value) {
    if (property > 20000) {
      property -= 20000;
    } else if (property > 10000) {
      property -= 10000;
    }
    if (property == kVersionProperty) return const_cast<char*>(kVersionText);
    if (property == kCodePageProperty) return IntResult(engine_.CodePage);
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr) return nullptr;
    ClearLastError();
    bool isText = p->kind == PropertyKind::kString || p->kind == PropertyKind::kBytes;
    if (p->count != nullptr && !p->getterTakesAnyIndex && !HoldsIndex(*p, index)) {
      SetIndexErrorText(*p);
      Base().lastErrorCode = kArrayIndexOutOfRange;
      if (length != nullptr && p->kind == PropertyKind::kBytes) *length = 0;
      return isText ? const_cast<char*>("") : nullptr;
    }
    PropertyValue v;
    v.scratch = &getScratch_;
    int code = p->get(engine_, p->count != nullptr ? index : 0, v);
    if (code != kOk) {
      Base().lastErrorCode = code;
      if (length != nullptr && p->kind == PropertyKind::kBytes) *length = 0;
      return isText ? const_cast<char*>("") : nullptr;
    }
    const int row = static_cast<int>(p - Desc::Properties().data());
    const int slotIndex = p->count != nullptr ? index : -1;
    switch (p->kind) {
      case PropertyKind::kInt:
        return IntResult(static_cast<int32_t>(v.number));
      case PropertyKind::kBool:
        return IntResult(v.number != 0 ? 1 : 0);
      case PropertyKind::kInt64:
        if (value != nullptr) *value = v.number;
        return nullptr;
      case PropertyKind::kPointer:
        return nullptr;
      case PropertyKind::kString: {
        const char* text = v.data != nullptr ? v.data : "";
        const int length = v.textLength >= 0 ? v.textLength : static_cast<int>(std::strlen(text));
        return const_cast<char*>(HoldAnswer(row, slotIndex, text, length, nullptr));
      }
      case PropertyKind::kBytes:
        return const_cast<char*>(
            HoldAnswer(row, slotIndex, v.data != nullptr ? v.data : "", v.data != nullptr ? v.length : 0, length));
    }
    return nullptr;
  }

  int Set(int property, int index, const void* value, int length) {
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr || p->set == nullptr) return kFailed;
    BeginCall(engine_);
    if (p->count != nullptr && !HoldsIndex(*p, index)) {
      SetIndexErrorText(*p);
      return FinishEngineCall(kArrayIndexOutOfRange);
    }
    PropertyValue v;
    switch (p->kind) {
      case PropertyKind::kInt:
        v.number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
        break;
      case PropertyKind::kBool:
        v.number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value)) != 0 ? 1 : 0;
        break;
      case PropertyKind::kInt64:
        v.number = value != nullptr ? *static_cast<const int64_t*>(value) : 0;
        break;
      case PropertyKind::kString:
        v.data = value != nullptr ? static_cast<const char*>(value) : "";
        v.length = (value != nullptr && length > 0) ? length : 0;
        break;
      case PropertyKind::kBytes:
        v.data = value != nullptr ? static_cast<const char*>(value) : "";
        v.length = (value != nullptr && length > 0) ? length : 0;
        break;
      case PropertyKind::kPointer:
        v.data = static_cast<const char*>(value);
        break;
    }
    const int code = p->set(engine_, p->count != nullptr ? index : 0, v);
    if (code != kOk && (p->kind == PropertyKind::kInt || p->kind == PropertyKind::kInt64)) NameRefusedNumber(code, p->id.name);
    return FinishEngineCall(code);
  }

  int Do(int method, int argc, void** argv, int* lens, int64_t* result) {
    if (method > 10000) method -= 10000;
    // The arguments go to their record before BeginCall: they need not be
    // kept in registers across its (rare) call.
    MethodCall call{argc < 0 ? 0 : argc, argv, lens, result};
    BeginCall(engine_);
    // The described methods first: no row holds the Config method or one
    // of 2000-2003 (checked at compile time).
    int code = kOk;
    if (CallMethod(method, call, code, std::make_index_sequence<Desc::Methods().size()>())) return FinishEngineCall(code);
    if (method == Desc::kConfigMethod.number) return DoConfig(call);
    if (method >= 2000 && method <= 2003) {
      bool handled = false;
      const int code = DoInternal(method, call, &handled);
      if (handled) return code;
    }
    ClearLastError();
    return kOk;
  }

  // What the frame's conformance test needs to know of this component.
  static const ComponentDescription& Describe() {
    static constexpr auto kProps = [] {
      std::array<PropertyDescription, Desc::Properties().size()> rows{};
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const PropertyInfo<Engine>& p = Desc::Properties()[i];
        rows[i] = {p.id.number, p.id.name, KindLetter(p.kind), p.set != nullptr, p.count != nullptr,
                   p.getterTakesAnyIndex, p.indexErrorText};
      }
      return rows;
    }();
    static constexpr auto kMethodRows = [] {
      std::array<MemberDescription, Desc::Methods().size()> rows{};
      for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = {Desc::Methods()[i].id.number, Desc::Methods()[i].id.name, Desc::Methods()[i].id.arguments};
      }
      return rows;
    }();
    static const ComponentDescription kDescription = {
        Desc::kName, kProps, kMethodRows, Desc::Events(), Desc::kConfigMethod.number,
        [](void* handle) -> ComponentApiBase* { return static_cast<ComponentApi*>(handle); }, IndexErrorText()};
    return kDescription;
  }

 protected:
  void FireErrorEvent(int code, const char* text) override {
    if constexpr (requires(Engine& e) { Desc::FireError(e, code, text); }) {
      Desc::FireError(engine_, code, text);
    } else if constexpr (ErrorEventRow() >= 0) {
      static_assert(description_checks::Same(Desc::Events()[ErrorEventRow()].signature, "is"),
                    "an Error event whose arguments are not (code, text) needs Desc::FireError");
      EventArg args[2] = {EventArg::Int(code), EventArg::Text(text)};
      RaiseEvent(this, engine_.CodePage, Desc::Events()[ErrorEventRow()], args);
    }
  }

 private:
  ComponentApi(VelquorSink sink, void* context)
      : ComponentApiBase(sink, context, StringRefCount(), static_cast<int>(Desc::Properties().size())) {
    SocketLevelServices* socketLevel = nullptr;
    if constexpr (std::is_base_of_v<SocketLevelServices, Engine>) socketLevel = &engine_;
    AttachEngine(&engine_, socketLevel);
  }

  static void* IntResult(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

  // FinishCall on the engine itself: engine_ is a complete object of type
  // Engine, so its error-text step is called directly (inline where the
  // engine defines it in its class), not through the socket level's table.
  // The code is stored in the engine's own member, at its place in this
  // object (no load of base_).
  int FinishEngineCall(int code) {
    ComponentBase& base = engine_;
    if constexpr (std::is_base_of_v<SocketLevelServices, Engine>) {
      base.lastErrorCode = engine_.Engine::SetErrorText(code);
      return base.lastErrorCode;
    } else {
      return FinishWithoutSocketLevel(base, code);
    }
  }

  // The described method of a number: its row's function is called, its
  // code left in code, and the answer is true; false for a number no row
  // has. One comparison with each row's number, which the compiler makes
  // one jump by the number (a table), and each row's function called by
  // its address as a constant, so that the compiler may take the row's
  // code (mostly one engine call and its result) into Do instead of
  // calling it through the table.
  // A call with fewer arguments than the row's method takes is refused
  // before the row runs: the row's function reads missing arguments as
  // empty, but its result goes to argv[argc], which the host sized for the
  // arguments it passed.
  template <std::size_t Row>
  static constexpr auto kRowFunction = Desc::Methods()[Row].call;
  template <std::size_t Row>
  int CallRow(MethodCall& call) {
    constexpr MemberId id = Desc::Methods()[Row].id;
    if constexpr (id.arguments > 0) {
      if (call.argc < id.arguments) [[unlikely]] return RefuseShortCall(id.name, id.arguments, call.argc);
    }
    if constexpr (static_cast<int>(Row) == kResetRow) {
      if (InsideCall()) {
        if constexpr (ResetRefusedFromEventsWith() != 0) return Base().SetError(ResetRefusedFromEventsWith(), kBusyText);
        return DeferReset();
      }
    } else if constexpr (static_cast<int>(Row) == kInterruptRow) {
      // The interrupt does what it does (a disconnect may wait for its
      // answer); the steps of the running call after it are cut short.
      const int code = kRowFunction<Row>(engine_, call);
      if (InsideCall()) NoteInterrupt();
      return code;
    }
    return kRowFunction<Row>(engine_, call);
  }

  void RunDeferredReset() override {
    if constexpr (kResetRow >= 0) {
      void* argv[1] = {nullptr};
      int lens[1] = {0};
      MethodCall call{0, argv, lens, nullptr};
      (void)kRowFunction<static_cast<std::size_t>(kResetRow)>(engine_, call);
    }
  }
  template <std::size_t... Rows>
  bool CallMethod(int method, MethodCall& call, int& code, std::index_sequence<Rows...>) {
    return ((method == Desc::Methods()[Rows].id.number ? (code = CallRow<Rows>(call), true) : false) || ...);
  }

  // An index of an indexed row holds an element: inside 0 .. count - 1, or,
  // for a description over a sparse table, a slot that Desc::HoldsIndex says
  // is occupied.
  bool HoldsIndex(const PropertyInfo<Engine>& p, int index) {
    if (index < 0 || index >= p.count(engine_)) return false;
    if constexpr (requires(Engine& e) { Desc::HoldsIndex(e, 0); }) return Desc::HoldsIndex(engine_, index);
    return true;
  }
  // The last error text of a Get or Set at an empty index ("" unless the
  // description names one).
  static constexpr const char* IndexErrorText() {
    if constexpr (requires { Desc::kIndexErrorText; }) return Desc::kIndexErrorText;
    return "";
  }
  void SetIndexErrorText(const PropertyInfo<Engine>& p) {
    if constexpr (requires(Engine& e) { Desc::IndexErrorTextOf(e, 0); }) {
      if (const char* text = Desc::IndexErrorTextOf(engine_, p.id.number)) {
        Base().SetLastErrorText(text);
        return;
      }
    }
    if (p.indexErrorText != nullptr) {
      Base().SetLastErrorText(p.indexErrorText);
      return;
    }
    if constexpr (requires { Desc::kIndexErrorText; }) Base().SetLastErrorText(Desc::kIndexErrorText);
  }

  // Rows are numbered 1, 2, 3 ... in order (checked at compile time).
  static const PropertyInfo<Engine>* FindProperty(int number) {
    std::span<const PropertyInfo<Engine>> props = Desc::Properties();
    if (number < 1 || static_cast<std::size_t>(number) > props.size()) return nullptr;
    return &props[number - 1];
  }

  Engine engine_;
};

}  // namespace velquor

// Emits the fourteen exported functions of one component, Velquor_<Comp>_*,
// forwarding to ComponentApi<Desc>, and velquor::DescribeComponent_<Comp>
// (internal to the library). The declarations come from
// VELQUOR_DECLARE_COMPONENT(Comp) in the component's header,
// velquor/<comp>.h, which the defining file includes so that both agree.
#define VELQUOR_DEFINE_COMPONENT_EXPORTS(Comp, Desc)                                                          \
  static_assert(::velquor::description_checks::Same(Desc::kName, #Comp), "kName differs from the export name"); \
  namespace {                                                                                              \
  using Comp##_ComponentApiType = ::velquor::ComponentApi<Desc>;                                           \
  inline Comp##_ComponentApiType* Comp##_FromHandle(void* handle) {                                        \
    return static_cast<Comp##_ComponentApiType*>(handle);                                                  \
  }                                                                                                        \
  }                                                                                                        \
  namespace velquor {                                                                                      \
  const ComponentDescription& DescribeComponent_##Comp();                                                  \
  const ComponentDescription& DescribeComponent_##Comp() { return Comp##_ComponentApiType::Describe(); }   \
  }                                                                                                        \
  extern "C" {                                                                                             \
  VELQUOR_API int Velquor_##Comp##_StaticInit(void* instance) {                                            \
    (void)instance;                                                                                        \
    return 0;                                                                                              \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_StaticDestroy(void) { return 0; }                                       \
  VELQUOR_API void* Velquor_##Comp##_Create(VelquorSink sink, void* context, int flags) {                  \
    return Comp##_ComponentApiType::Create(sink, context, flags);                                          \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Destroy(void* handle) {                                                 \
    Comp##_ComponentApiType* api = Comp##_FromHandle(handle);                                              \
    if (api == nullptr || !api->DeferDestroy()) delete api;                                                \
    return 0;                                                                                              \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_CheckIndex(void* handle, int property, int index) {                     \
    if (handle == nullptr) return 200;                                                                     \
    Comp##_ComponentApiType* api = Comp##_FromHandle(handle);                                              \
    api->EnterCall();                                                                                      \
    int code = api->CheckIndex(property, index);                                                           \
    if (api->LeaveCall(code)) delete api;                                                                  \
    return code;                                                                                           \
  }                                                                                                        \
  VELQUOR_API void* Velquor_##Comp##_Get(void* handle, int property, int index, int* length,               \
                                         int64_t* value) {                                                 \
    if (handle == nullptr) return nullptr;                                                                 \
    Comp##_ComponentApiType* api = Comp##_FromHandle(handle);                                              \
    api->EnterCall();                                                                                      \
    void* answer = api->Get(property, index, length, value);                                               \
    int code = api->GetLastErrorCode();                                                                    \
    if (!api->LeaveCall(code)) return answer;                                                              \
    /* Destroyed from a handler of the Get: nothing it answered outlives it. */                            \
    delete api;                                                                                            \
    if (length != nullptr) *length = 0;                                                                    \
    return nullptr;                                                                                        \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Set(void* handle, int property, int index, const void* value,           \
                                       int length) {                                                       \
    if (handle == nullptr) return 200;                                                                     \
    Comp##_ComponentApiType* api = Comp##_FromHandle(handle);                                              \
    api->EnterCall();                                                                                      \
    int code = api->Set(property, index, value, length);                                                   \
    if (api->LeaveCall(code)) delete api;                                                                  \
    return code;                                                                                           \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Do(void* handle, int method, int argc, void** argv, int* lens,          \
                                      int64_t* result) {                                                   \
    if (handle == nullptr) return 200;                                                                     \
    Comp##_ComponentApiType* api = Comp##_FromHandle(handle);                                              \
    api->EnterCall();                                                                                      \
    int code = api->Do(method, argc, argv, lens, result);                                                  \
    if (api->LeaveCall(code)) delete api;                                                                  \
    return code;                                                                                           \
  }                                                                                                        \
  VELQUOR_API const char* Velquor_##Comp##_GetLastError(void* handle) {                                    \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetLastError() : nullptr;                        \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_GetLastErrorCode(void* handle) {                                        \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetLastErrorCode() : 200;                        \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_SetLastErrorAndCode(void* handle, int code, const char* text) {         \
    return handle != nullptr ? Comp##_FromHandle(handle)->SetLastErrorAndCode(code, text) : 200;           \
  }                                                                                                        \
  VELQUOR_API const char* Velquor_##Comp##_GetEventError(void* handle) {                                   \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetEventError() : nullptr;                       \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_GetEventErrorCode(void* handle) {                                       \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetEventErrorCode() : 200;                       \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_SetEventErrorAndCode(void* handle, int code, const char* text) {        \
    return handle != nullptr ? Comp##_FromHandle(handle)->SetEventErrorAndCode(code, text) : 200;          \
  }                                                                                                        \
  }
