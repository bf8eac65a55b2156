// Names and wire codes of the TLS alerts, signature schemes and named groups.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

// The upper-case name of an alert description; "UNKOWN_ALERT" (spelled so,
// as the log texts have it) for codes outside the TLS 1.2 list.
const char* TlsAlertName(int description);

// TLS 1.3 SignatureScheme codes by name (ASCII case ignored). 0 with code
// set, or -1 with code unchanged.
int SignatureSchemeFromName(const char* name, int& code);
// The name of a scheme code, "" for a code without one.
const char* SignatureSchemeName(int code);
// "SHA1" ... "SHA512" for a scheme's hash, "" for EdDSA, null for codes the
// engine does not know.
const char* SignatureSchemeHashName(int code);

// Named-group ids by name (ASCII case ignored; "ecdhe_secp224r1" is shown
// but not accepted). 0 with id set, or -1 with id unchanged.
int GroupIdFromName(const char* name, int& id);
// out = the group's name, or "Unknown group name for id: N". 0 or 200.
int GroupName(int id, ByteString& out);
// 0 with the key bits of a sized group, -1 for ids without a size.
int GroupKeyBits(int id, int& bits);

}  // namespace velquor
