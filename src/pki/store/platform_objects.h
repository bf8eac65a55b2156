// The platform security objects a certificate handle may hold for the
// platform TLS (an identity, a private key, a certificate array, a temporary
// keychain), as opaque references, and the two functions that give them
// back. The platform bridge installs the real functions; where there is no
// platform TLS no object is ever made and the defaults do nothing.
#pragma once

namespace velquor {

using PlatformObjectRef = const void*;

struct PlatformObjectFunctions {
  // Drops one reference (CFRelease).
  void (*release)(PlatformObjectRef object);
  // Removes a keychain from disk before its reference is dropped.
  void (*deleteKeychain)(PlatformObjectRef keychain);
};

// The process-wide functions; callers may replace the members.
PlatformObjectFunctions& PlatformObjects();

}  // namespace velquor
