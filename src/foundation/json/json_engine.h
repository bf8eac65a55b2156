// The engine of the JSON component. For now it is the root level only: the
// common settings, errors and the end of the configuration chain.
#pragma once

#include "foundation/component_base.h"

namespace velquor {

class JsonEngine : public ComponentBase {};

}  // namespace velquor
