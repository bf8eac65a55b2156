// The authentication method table and method lists of the XMPP client.
#include "messaging/xmpp/xmpp_auth_methods.h"

#include <strings.h>

#include <cstring>

namespace velquor {
namespace {

// Turns a text list of login methods into an array of flags and back, and picks the method to run
// from two such arrays. The position in the two parallel tables is the method index used
// throughout, so both must keep the order of XmppAuthMethod.
constexpr const char* kNames[kXmppAuthMethodCount] = {
    "Automatic",        "AuthIQ/Plaintext", "AuthIQ/Digest",
    "SASL/PLAIN",       "SASL/DIGEST-MD5",  "SASL/NTLM",
    "SASL/GSSAPI",      "SASL/X-FACEBOOK-PLATFORM",
    "X-MESSENGER-OAUTH2", "SASL/EXTERNAL",  "SASL/CRAM-MD5",
};

constexpr const char* kMechanisms[kXmppAuthMethodCount] = {
    nullptr, nullptr, nullptr, "PLAIN", "DIGEST-MD5", "NTLM", "GSSAPI", "X-FACEBOOK-PLATFORM",
    "X-MESSENGER-OAUTH2", "EXTERNAL", "CRAM-MD5",
};

// The length must match first, because piece is not terminated at its end; it also stops "SASL"
// from matching "SASL/PLAIN".
int Lookup(const char* piece, int length) {
  for (int i = 0; i < kXmppAuthMethodCount; ++i) {
    if (static_cast<int>(std::strlen(kNames[i])) == length && strncasecmp(kNames[i], piece, length) == 0) return i;
  }
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == ','; }

}  // namespace

const char* XmppAuthMethodName(int index) {
  return index >= 0 && index < kXmppAuthMethodCount ? kNames[index] : nullptr;
}

// Null for an index out of range, and also for 0 to 2, which have no mechanism.
const char* XmppSaslMechanismName(int index) {
  return index >= 0 && index < kXmppAuthMethodCount ? kMechanisms[index] : nullptr;
}

int XmppSetAuthMethods(const char* text, int flags[kXmppAuthMethodCount], ErrorHolder& errors) {
  if (text == nullptr || *text == '\0') {
    return errors.SetError(kXmppInvalidArgument,
                           "Invalid argument: authentication method list contained no recognizable methods.");
  }
  // Only the exact text "*" counts; " *" is parsed as a name and refused.
  if (std::strcmp(text, "*") == 0) {
    for (int i = 0; i < kXmppAuthMethodCount; ++i) flags[i] = 1;
    return kOk;
  }
  for (int i = 0; i < kXmppAuthMethodCount; ++i) flags[i] = 0;
  const char* p = text;
  while (*p != '\0') {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(*p)) ++p;
    const int length = static_cast<int>(p - start);
    // Separators at the end of the text leave an empty piece, which Lookup would otherwise reject
    // as unknown.
    if (length == 0) continue;
    const int index = Lookup(start, length);
    if (index < 0) {
      ByteString piece;
      piece.Assign(start, length);
      errors.SetLastErrorText("Invalid argument: authentication method list contained an unrecognizable method: '",
                              piece.Data(), "'.", "");
      return kXmppInvalidArgument;
    }
    flags[index] = 1;
  }
  return kOk;
}

const char* XmppGetAuthMethods(const int flags[kXmppAuthMethodCount], ByteString& out) {
  out.Clear();
  // Flag 0 hides the others: a list parsed from "Automatic,SASL/PLAIN" reads back as "*".
  if (flags[kXmppAuthAutomatic] != 0) {
    out.Assign("*");
    return out.Data();
  }
  for (int i = 1; i < kXmppAuthMethodCount; ++i) {
    if (flags[i] == 0) continue;
    if (!out.IsEmpty()) out.AppendChar(',');
    out.AppendText(kNames[i]);
  }
  return out.Data();
}

// A higher index wins: with 3 and 10 wanted and 3, 4 and 10 offered, the result is 10. Index 0 is
// not compared, so 0 can only mean no match.
int XmppChooseAuthMethod(const int wanted[kXmppAuthMethodCount], const int offered[kXmppAuthMethodCount]) {
  for (int i = kXmppAuthMethodCount - 1; i >= 1; --i) {
    if (wanted[i] != 0 && offered[i] != 0) return i;
  }
  return 0;
}

}  // namespace velquor
