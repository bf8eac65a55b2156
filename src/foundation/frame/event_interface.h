// The event interface between an engine and its component object.
//
// An engine raises an event through RaiseEvent with the event's row of its
// event table and the arguments; the call reaches the component object
// through the engine's ComponentEventInterface pointer, which packs the
// arguments for the host's sink, calls it and copies back what the host may
// change. The same interface carries the host hooks of the run-loop
// integration (wait, watch a socket, stop watching it) and the PlatformRequest
// exchange.
#pragma once

#include <cstdint>

namespace velquor {

// Most arguments an event may have (the argument vector holds one more slot).
constexpr int kMaxEventArgs = 16;

// Sink ids of the host hooks.
constexpr int kSinkWaitForEvents = 2000;
constexpr int kSinkWatchSocket = 2001;
constexpr int kSinkUnwatchSocket = 2002;
constexpr int kSinkPlatformRequest = 2004;

// Kind of one event argument; each is written as one letter in an event's
// signature:
//   'i'  integer or boolean, by value
//   's'  string (a NULL text reaches the host as an empty text)
//   'b'  byte array: pointer and length
//   'L'  64-bit integer by reference: the host reads and writes it through a pointer
//   'I'  integer by reference: the host may change its argument slot
//   'S'  string by reference: a CapiValueSlot the host uses through Velquor_EvtStr
enum class EventArgKind : char {
  kInt = 'i',
  kString = 's',
  kBytes = 'b',
  kInt64Ref = 'L',
  kIntRef = 'I',
  kStringRef = 'S',
};

// One row of a component's event table. Events are numbered from 1 in the
// alphabetical order of their names. Components build the rows from typed
// events (component_event.h), which fill in every field.
struct EventInfo {
  int id;
  const char* name;
  const char* signature;      // one EventArgKind letter per argument, in order
  bool isError = false;       // the component's Error event: a failed handler is reported through it
  const char* constant = "";  // the header constant that gave id, as spelt
  int32_t stringRefs = 0;     // number of 'S' letters in signature (typed events count them)
};

// Number of by-reference string arguments in a signature (never null: typed
// events fill it in).
constexpr int CountStringRefs(const char* signature) {
  int n = 0;
  for (const char* p = signature; *p != 0; ++p) n += (*p == 'S');
  return n;
}

// One argument as the engine hands it over. Build them with the factories.
struct EventArg {
  EventArgKind kind = EventArgKind::kInt;
  int32_t value = 0;               // kInt
  char* data = nullptr;            // kString, kBytes
  int32_t length = 0;              // kBytes
  int32_t* intRef = nullptr;       // kIntRef
  int64_t* int64Ref = nullptr;     // kInt64Ref
  const char** textRef = nullptr;  // kStringRef

  static EventArg Int(int32_t v) {
    EventArg a;
    a.kind = EventArgKind::kInt;
    a.value = v;
    return a;
  }
  static EventArg Text(const char* text) {
    EventArg a;
    a.kind = EventArgKind::kString;
    a.data = const_cast<char*>(text);
    return a;
  }
  // The byte after the last one is set to NUL for the duration of the event
  // and restored afterwards, so `data` must have room for it.
  static EventArg Bytes(char* data, int32_t len) {
    EventArg a;
    a.kind = EventArgKind::kBytes;
    a.data = data;
    a.length = len;
    return a;
  }
  static EventArg Int64Ref(int64_t* v) {
    EventArg a;
    a.kind = EventArgKind::kInt64Ref;
    a.int64Ref = v;
    return a;
  }
  static EventArg IntRef(int32_t* v) {
    EventArg a;
    a.kind = EventArgKind::kIntRef;
    a.intRef = v;
    return a;
  }
  // On return *text is the host's text (never NULL); it stays valid only until
  // the next event or host call, so the engine copies it at once.
  static EventArg TextRef(const char** text) {
    EventArg a;
    a.kind = EventArgKind::kStringRef;
    a.textRef = text;
    return a;
  }
};

class ComponentEventInterface {
 public:
  // Told the engine's code page before every event; component objects leave it empty.
  virtual void SetEventCodePage(int codePage) = 0;
  // Sink id 2000: hands the wait slice to the host; waitMillis takes what the
  // host writes back (-1 interrupts the wait). Returns the sink's result.
  virtual int WaitForEvents(int64_t& waitMillis) = 0;
  // Sink id 2001: a socket's interest changed (mask bits 1 read, 2 write,
  // 8 accept, 16 connect, 32 close); platformHandle takes the host's handle.
  virtual int WatchSocket(int64_t socket, int64_t eventMask, void*& platformHandle) = 0;
  // Sink id 2002: the host stops watching the socket of platformHandle.
  virtual int UnwatchSocket(void* platformHandle) = 0;
  virtual ~ComponentEventInterface() = default;
  // Delivers one event of the component's table; args follow info.signature.
  // Returns the handler's result (the engine ignores it).
  virtual int FireEvent(const EventInfo& info, EventArg* args, int argc) = 0;
  // Sink id 2004. Returns the handler's result.
  virtual int FirePlatformRequest(int& request, int& count, void** values, int* lengths) = 0;
  // Delivers an event whose arguments are integers and strings, by value or
  // by reference (info.signature only 'i', 's' and 'S'; info.stringRefs the
  // number of 'S'), already in the form the host's sink takes: argv[i] the
  // integer or the text (never NULL), argv[argc] NULL. On return the slot of
  // each by-reference string holds the text the host left (NULL for none).
  // The engine tells the code page here instead of through SetEventCodePage.
  // This form unpacks the vector and goes through SetEventCodePage and
  // FireEvent; component objects pass the vector to the sink, each
  // by-reference string through its value slot.
  virtual int FirePackedEvent(const EventInfo& info, int codePage, void** argv, int argc);
};

// The empty text that a NULL string argument reaches the host as.
extern char g_emptyEventText[1];

// The engine side of every Fire<Event>: does nothing when iface is NULL;
// otherwise passes NULL strings as empty texts, terminates byte arrays for the
// duration of the event, tells the code page, delivers the event and restores
// the byte after each array. Arguments that do not match the signature are a
// programming error and deliver nothing. Returns 0 whatever the host did.
int RaiseEvent(ComponentEventInterface* iface, int codePage, const EventInfo& info, EventArg* args, int argc);

template <int M>
inline int RaiseEvent(ComponentEventInterface* iface, int codePage, const EventInfo& info, EventArg (&args)[M]) {
  return RaiseEvent(iface, codePage, info, args, M);
}

}  // namespace velquor
