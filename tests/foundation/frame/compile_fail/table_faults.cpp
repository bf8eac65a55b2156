// A small component description that compiles as written (VELQUOR_FAULT
// undefined) and carries one of the faults its table checks must refuse when
// VELQUOR_FAULT names one. Compiled with -fsyntax-only by CTest; see
// tests/CMakeLists.txt for the message each fault must produce.
#include <span>

#include "foundation/frame/component_api.h"

#define VELQUOR_FAULTY_PROP_COUNT 1
#define VELQUOR_FAULTY_PROP_NAME 2
#define VELQUOR_FAULTY_METHOD_CONFIG 2
#define VELQUOR_FAULTY_METHOD_RESET 3
#define VELQUOR_FAULTY_METHOD_CONFIG_ARGC 1
#define VELQUOR_FAULTY_METHOD_RESET_ARGC 0
#define VELQUOR_FAULTY_EVENT_ERROR 1
#define VELQUOR_FAULTY_EVENT_PROGRESS 2

extern "C" {
VELQUOR_DECLARE_COMPONENT(Faulty)
}

namespace velquor {

namespace faulty_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(FAULTY, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int> kProgress{VELQUOR_EVENT(FAULTY, PROGRESS, "Progress")};
}  // namespace faulty_events

struct FaultyEngine : ComponentBase {
  int count = 0;
  int Reset() {
#if VELQUOR_FAULT == 3
    // Progress carries an integer, not a text.
    return faulty_events::kProgress.Fire(*this, "half");
#else
    return faulty_events::kProgress.Fire(*this, 50);
#endif
  }
};

using E = FaultyEngine;

struct FaultyComponent {
  static constexpr char kName[] = "Faulty";
  using Engine = FaultyEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(FAULTY, CONFIG, "Config");

  static constexpr PropertyInfo<E> kProperties[] = {
      {VELQUOR_PROP(FAULTY, COUNT, "Count"), PropertyKind::kInt, [](E& e, int, PropertyValue& v) { v.number = e.count; return 0; },
       nullptr, nullptr},
#if VELQUOR_FAULT == 1
      // The row of Name took the constant of Count.
      {VELQUOR_PROP(FAULTY, COUNT, "Name"), PropertyKind::kInt, [](E&, int, PropertyValue&) { return 0; }, nullptr, nullptr},
#elif VELQUOR_FAULT == 2
      // A constant of the right name whose number repeats an earlier row's.
      {MemberId{1, "Name", "VELQUOR_FAULTY_PROP_NAME"}, PropertyKind::kInt, [](E&, int, PropertyValue&) { return 0; }, nullptr,
       nullptr},
#else
      {VELQUOR_PROP(FAULTY, NAME, "Name"), PropertyKind::kInt, [](E&, int, PropertyValue&) { return 0; }, nullptr, nullptr},
#endif
  };
  static constexpr MethodInfo<E> kMethods[] = {
#if VELQUOR_FAULT == 4
      // A method on one of the numbers the frame keeps for itself.
      {MemberId{2001, "Reset", "VELQUOR_FAULTY_METHOD_RESET"}, [](E& e, MethodCall&) { return e.Reset(); }},
#else
      {VELQUOR_METHOD(FAULTY, RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset(); }},
#endif
  };
  static constexpr EventInfo kEvents[] = {faulty_events::kError.Info(), faulty_events::kProgress.Info()};

  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return kEvents; }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(Faulty, velquor::FaultyComponent)
