// velquor::DescribeComponent_<Comp>() of every component that velquor.h lists
// in VELQUOR_COMPONENTS, for the tests that walk them all. The one place of
// the library that needs every component, and so the whole exported header:
// a component's own sources include only its header.
#pragma once

#include "foundation/frame/component_description.h"
#include "velquor.h"

namespace velquor {
#define VELQUOR_DECLARE_DESCRIPTION(Comp) const ComponentDescription& DescribeComponent_##Comp();
VELQUOR_COMPONENTS(VELQUOR_DECLARE_DESCRIPTION)
#undef VELQUOR_DECLARE_DESCRIPTION
}  // namespace velquor
