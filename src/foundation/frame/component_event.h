// Typed events. Each event of a component is one constant object whose type
// lists its argument kinds, so that firing it with arguments of the wrong
// kinds does not compile:
//
//   inline constexpr Event<event_arg::Int, event_arg::Text> kError{
//       VELQUOR_EVENT(JSON, ERROR, "Error"), EventRole::kError};
//   ...
//   kError.Fire(engine, code, description);
//
// Info() is the event's row for the component's event table.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "foundation/frame/event_interface.h"
#include "foundation/frame/host_event_sink.h"
#include "foundation/frame/member_id.h"

namespace velquor {

// The argument kinds; Param is what Fire takes for one argument.
namespace event_arg {

// An integer or boolean, by value.
struct Int {
  using Param = int32_t;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kInt);
  static constexpr bool kPacked = true;
  static EventArg Make(int32_t v) { return EventArg::Int(v); }
  // The host's argument slot, and what the engine takes back from it.
  static void* Pack(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }
  static void Unpack(int32_t, void*) {}
};
// A string (NULL reaches the host as an empty text).
struct Text {
  using Param = const char*;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kString);
  static constexpr bool kPacked = true;
  static EventArg Make(const char* v) { return EventArg::Text(v); }
  static void* Pack(const char* v) { return v != nullptr ? const_cast<char*>(v) : g_emptyEventText; }
  static void Unpack(const char*, void*) {}
};
// A byte array; the byte after the last one must be writable (it reads as
// NUL while the host's handler runs).
struct ByteSpan {
  char* data;
  int32_t length;
};
// Points span at copy after copy takes data (nothing for NULL or a length
// below 1), so that the byte after the last reads as NUL while the host's
// handler runs. Nonzero when the copy could not be made (span then empty).
inline int CopyBytes(ByteString& copy, const char* data, int length, ByteSpan& span) {
  const int rc = copy.Assign(data != nullptr ? data : "", data != nullptr && length > 0 ? length : 0);
  span = {const_cast<char*>(copy.Data()), copy.Length()};
  return rc;
}
struct Bytes {
  static constexpr bool kPacked = false;
  using Param = ByteSpan;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kBytes);
  static EventArg Make(ByteSpan v) { return EventArg::Bytes(v.data, v.length); }
};
// A 64-bit integer that the host reads and writes through a pointer.
struct Int64Ref {
  static constexpr bool kPacked = false;
  using Param = int64_t&;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kInt64Ref);
  static EventArg Make(int64_t& v) { return EventArg::Int64Ref(&v); }
};
// An integer that the host may change.
struct IntRef {
  static constexpr bool kPacked = false;
  using Param = int32_t&;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kIntRef);
  static EventArg Make(int32_t& v) { return EventArg::IntRef(&v); }
};
// A string that the host may replace; afterwards the pointer is the host's
// text, valid until the next event, so the engine copies it at once.
struct TextRef {
  static constexpr bool kPacked = true;
  using Param = const char*&;
  static constexpr char kLetter = static_cast<char>(EventArgKind::kStringRef);
  static EventArg Make(const char*& v) { return EventArg::TextRef(&v); }
  // In the packed form the slot carries the text in and the host's text (NULL
  // for none, read as empty) back out.
  static void* Pack(const char* v) { return v != nullptr ? const_cast<char*>(v) : g_emptyEventText; }
  static void Unpack(const char*& v, void* slot) {
    v = slot != nullptr ? static_cast<const char*>(slot) : g_emptyEventText;
  }
};

}  // namespace event_arg

enum class EventRole { kOrdinary, kError };

template <class... Args>
class Event {
 public:
  static_assert(sizeof...(Args) <= kMaxEventArgs, "too many event arguments");

  constexpr explicit Event(MemberId id, EventRole role = EventRole::kOrdinary)
      : info_{id.number, id.name, kSignature, role == EventRole::kError, id.constant, CountStringRefs(kSignature)} {}

  constexpr const EventInfo& Info() const { return info_; }
  constexpr int Number() const { return info_.id; }

  // Raises the event on the engine's component object (nothing when the
  // engine has none or its host gave no sink). Returns 0 whatever the host's
  // handler did. The argument
  // kinds are the signature's by construction, so nothing is checked per call;
  // an event of integers and strings (by value or by reference) is packed
  // here, in the host's form, and needs no preparing or restoring afterwards
  // beyond taking back the by-reference texts. A component object takes it
  // inline (HostEventSink), any other event interface through FirePackedEvent.
  int Fire(ComponentBase& engine, typename Args::Param... args) const {
    if constexpr ((Args::kPacked && ...)) {
      constexpr int argc = static_cast<int>(sizeof...(Args));
      void* argv[sizeof...(Args) + 1] = {Args::Pack(args)..., nullptr};
      if (HostEventSink* const host = engine.hostEventSink; host != nullptr) {
        host->template DeliverPackedEvent<argc, (CountStringRefs(kSignature) > 0)>(info_, engine.CodePage, argv);
      } else {
        ComponentEventInterface* const iface = engine.eventInterface;
        if (iface == nullptr || !engine.eventsReachHost) return 0;
        iface->FirePackedEvent(info_, engine.CodePage, argv, argc);
      }
      if constexpr (CountStringRefs(kSignature) > 0) {
        int i = 0;
        (Args::Unpack(args, argv[i++]), ...);
      }
      return 0;
    } else {
      EventArg a[sizeof...(Args) + 1] = {Args::Make(args)...};
      return RaiseEvent(engine.eventInterface, engine.CodePage, info_, a, static_cast<int>(sizeof...(Args)));
    }
  }

  static constexpr char kSignature[sizeof...(Args) + 1] = {Args::kLetter..., '\0'};

 private:
  EventInfo info_;
};

// Raises an event of the server-certificate shape (certificate bytes,
// subject, issuer, status, accept by reference) from a copy of the
// certificate and takes the host's answer into accept. 0: a failing handler
// is reported by the frame, and the answer stands as the host left it.
template <class E>
int FireCertificateEvent(const E& event, ComponentBase& engine, const char* certificate, int length,
                         const char* subject, const char* issuer, const char* status, int& accept) {
  ByteString copy;
  event_arg::ByteSpan span;
  event_arg::CopyBytes(copy, certificate, length, span);
  int32_t answer = accept;
  event.Fire(engine, span, subject, issuer, status, answer);
  accept = answer;
  return 0;
}

}  // namespace velquor
