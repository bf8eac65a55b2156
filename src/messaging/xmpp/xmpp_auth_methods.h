// The authentication methods of the XMPP client: the fixed table of eleven
// names, method lists as flag arrays (the AuthMethods property and the
// DefaultAuthMethods setting), and the choice of the method to run.
#pragma once

#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

enum XmppAuthMethod : int {
  kXmppAuthAutomatic = 0,
  kXmppAuthIqPlaintext = 1,
  kXmppAuthIqDigest = 2,
  kXmppAuthSaslPlain = 3,
  kXmppAuthSaslDigestMd5 = 4,
  kXmppAuthSaslNtlm = 5,
  kXmppAuthSaslGssapi = 6,
  kXmppAuthSaslFacebookPlatform = 7,
  kXmppAuthMessengerOauth2 = 8,
  kXmppAuthSaslExternal = 9,
  kXmppAuthSaslCramMd5 = 10,
  kXmppAuthMethodCount = 11,
};

constexpr int kXmppInvalidArgument = 202;

// The table name of a method index ("Automatic", "AuthIQ/Plaintext", ...).
const char* XmppAuthMethodName(int index);
// The SASL mechanism name of index 3 to 10 ("PLAIN" ... "CRAM-MD5"), else null.
const char* XmppSaslMechanismName(int index);

// Parses a method list ("*", or names separated by blanks and commas,
// ASCII case ignored) into flags. 0, or 202 with the text in errors: an
// empty list leaves the flags as they were; an unknown name leaves the
// flags set before it set and the rest cleared.
int XmppSetAuthMethods(const char* text, int flags[kXmppAuthMethodCount], ErrorHolder& errors);
// out = "*" when flag 0 is set, else the names of the set flags joined by
// ","; returns out's text.
const char* XmppGetAuthMethods(const int flags[kXmppAuthMethodCount], ByteString& out);
// The highest index from 10 down to 1 set in both arrays, or 0 for none.
int XmppChooseAuthMethod(const int wanted[kXmppAuthMethodCount], const int offered[kXmppAuthMethodCount]);

}  // namespace velquor
