// A host of the ICMP, TraceRoute and Ping components for the tests: it calls the
// exported functions and records the events it gets, in order.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velquor.h"

namespace velquor::icmp_test {

struct Event {
  int id;
  std::vector<int64_t> numbers;     // integer arguments, in order
  std::vector<std::string> texts;   // string and byte arguments, in order
};

inline void* AsPtr(intptr_t v) { return reinterpret_cast<void*>(v); }
inline int AsInt(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

// Which arguments of an event are texts: signature letters as the frame
// passes them ('s' string, 'b' bytes, else a number).
struct Recorder {
  std::vector<Event> events;
  std::function<int(const Event&)> onEvent;  // its result goes back to the component
  const char* (*signature)(int id) = nullptr;

  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Recorder* r = static_cast<Recorder*>(context);
    if (id >= 2000) return 0;  // the frame's internal events
    Event e{id, {}, {}};
    const char* sig = r->signature != nullptr ? r->signature(id) : "";
    for (int i = 0; i < argc && sig[i] != 0; ++i) {
      if (sig[i] == 's') {
        e.texts.emplace_back(argv[i] != nullptr ? static_cast<const char*>(argv[i]) : "(null)");
      } else if (sig[i] == 'b') {
        e.texts.emplace_back(static_cast<const char*>(argv[i]), static_cast<size_t>(lens[i]));
      } else {
        e.numbers.push_back(static_cast<int64_t>(reinterpret_cast<intptr_t>(argv[i])));
      }
    }
    r->events.push_back(e);
    return r->onEvent ? r->onEvent(r->events.back()) : 0;
  }
};

inline const char* IcmpSignature(int id) {
  switch (id) {
    case VELQUOR_ICMP_EVENT_DATAIN: return "iibis";
    case VELQUOR_ICMP_EVENT_ERROR: return "is";
    default: return "";
  }
}

inline const char* TraceRouteSignature(int id) {
  switch (id) {
    case VELQUOR_TRACEROUTE_EVENT_ERROR: return "is";
    case VELQUOR_TRACEROUTE_EVENT_HOP: return "isi";
    case VELQUOR_TRACEROUTE_EVENT_HOPRESOLVED: return "iis";
    default: return "";
  }
}

inline const char* PingSignature(int id) {
  switch (id) {
    case VELQUOR_PING_EVENT_ERROR: return "is";
    case VELQUOR_PING_EVENT_RESPONSE: return "issi";
    default: return "";
  }
}

// Config through a component's Do; the answer in *answer.
template <class DoFn>
int ConfigThrough(DoFn doMethod, void* handle, int method, const std::string& text, std::string* answer = nullptr) {
  void* argv[2] = {const_cast<char*>(text.c_str()), nullptr};
  int lens[2] = {0, 0};
  const int rc = doMethod(handle, method, 1, argv, lens, nullptr);
  if (answer != nullptr) *answer = argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "(null)";
  return rc;
}

inline bool CanOpenRawIcmp() { return geteuid() == 0; }

}  // namespace velquor::icmp_test
