// What a component's tables say about it, in a form a test can walk: the
// frame's conformance test takes one of these for every component that
// include/velquor.h declares (VELQUOR_COMPONENTS) and checks the frame's
// rules through the exported functions. VELQUOR_DEFINE_COMPONENT_EXPORTS
// defines velquor::DescribeComponent_<Comp>() for each component; it is
// internal to the library (not exported from the shared object), and
// foundation/frame/declared_components.h declares it for every component.
#pragma once

#include <span>

#include "foundation/frame/event_interface.h"

namespace velquor {

class ComponentApiBase;

struct PropertyDescription {
  int number;
  const char* name;
  char kind;  // 'i' int, 'o' bool, 's' string, 'b' bytes, 'l' 64-bit, 'p' pointer (write only)
  bool writable;
  bool indexed;
  bool getterTakesAnyIndex;  // Get answers outside the collection without 432
  const char* indexErrorText;  // the row's own text for an index outside it, or null
};

struct MemberDescription {
  int number;
  const char* name;
  int arguments = 0;  // a method's: the arguments it takes
};

struct ComponentDescription {
  const char* name;  // as in Velquor_<name>_*
  std::span<const PropertyDescription> properties;
  std::span<const MemberDescription> methods;
  std::span<const EventInfo> events;
  int configMethod;
  // The component object behind a handle of this component.
  ComponentApiBase* (*fromHandle)(void* handle);
  // The last error text of a Get or Set at an index that holds no element.
  const char* indexErrorText;
};

}  // namespace velquor
