// The platform TLS of Linux: a PlatformTls backend that adapts the system's
// libssl, loaded at run time (no link-time dependency), mapping its
// handshake, I/O and verification results onto the platform's statuses. It
// also provides the certificate services that go with its contexts (the
// peer's chain, its trust under the SSL server policy, cipher choices,
// client identities from PKCS#12).
#pragma once

#include <memory>

#include "platform/security/platform_tls.h"

namespace velquor {

// The name of the system's libssl.
inline constexpr const char* kSystemLibsslName = "libssl.so.3";

// A backend on the libssl of libraryName (opened once and never closed),
// trusting the system's certificate authorities, or those of the PEM file
// trustFile when one is given. Null when the library, one of its functions
// or memory is missing.
std::unique_ptr<PlatformTls> OpenLibsslTls(const char* libraryName, const char* trustFile = nullptr);

}  // namespace velquor
