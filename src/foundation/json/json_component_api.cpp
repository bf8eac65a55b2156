// The JSON component object and its exported functions, Velquor_JSON_*.
#include <span>

#include "foundation/component_api.h"
#include "foundation/json/json_engine.h"
#include "velquor.h"

namespace velquor {

struct JsonComponent {
  using Engine = JsonEngine;
  static constexpr int kConfigMethod = VELQUOR_JSON_METHOD_CONFIG;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return {}; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return {}; }
  static constexpr std::span<const EventInfo> Events() { return {}; }
};

using JsonComponentApi = ComponentApi<JsonComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(JSON, velquor::JsonComponent)
