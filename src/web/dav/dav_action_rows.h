// The method rows of the DAV components for the calls that start an action
// (a request, an import): each goes through the engine's RunHostAction, so
// that one made from an event of another is refused as busy before
// anything changes.
#pragma once

#include "foundation/frame/component_api.h"

// A row of method NAME ("Name") of component Comp whose body is the
// expression given, of the engine e and the call's arguments c.
#define VELQUOR_DAV_ACTION(Comp, NAME, name, ...)                                      \
  {VELQUOR_METHOD(Comp, NAME, name), [](auto& e, ::velquor::MethodCall& c) {          \
     return e.RunHostAction([&] { return __VA_ARGS__; });                              \
   }},
