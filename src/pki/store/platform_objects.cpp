#include "pki/store/platform_objects.h"

namespace velquor {

namespace {
void NoRelease(PlatformObjectRef) {}
void NoKeychainDelete(PlatformObjectRef) {}
}  // namespace

PlatformObjectFunctions& PlatformObjects() {
  static PlatformObjectFunctions functions{NoRelease, NoKeychainDelete};
  return functions;
}

}  // namespace velquor
