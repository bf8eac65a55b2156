// Texts of the XMPP client's stanzas that do not depend on a connection:
// request ids, the masked trail copy of a sent stanza, the automatic IQ
// answers (built with every value that came from the peer escaped, so that a
// received "from" or "id" cannot inject markup into the reply), and the digest
// of legacy authentication.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

// Appends counter as exactly eight upper-case hex digits; 0 or 200.
int XmppAppendId(uint32_t counter, ByteString& out);

// Appends text as character data (RFC 6120 section 11.1): the five markup
// characters as entities, TAB, LF and CR as character references, other
// bytes (UTF-8 included) unchanged. 0 or 200; 603 for another control byte,
// which XML 1.0 allows in no form (out then holds the bytes before it).
int XmppAppendEscaped(const char* text, ByteString& out);
// The offset of the first control byte XML 1.0 allows in no form (below
// 0x20 but TAB, LF and CR), or -1.
int XmppFindForbiddenControl(const char* text);

// True for a non-empty text of letters, digits, "_", "-" and "." that
// starts with a letter or "_": a name that stays one element name.
bool XmppIsElementName(const char* text);

// The trail copy of a stanza: the content of a PLAIN or X-MESSENGER-OAUTH2
// "auth" element, or of any element when maskContent is set (token
// responses), as "******"; else the text between the first "<password>" and
// its "</password>" as "******"; else the text unchanged. 0 or 200.
int XmppMaskTrailCopy(const char* text, bool maskContent, ByteString& out);

// out = "<iq from='" from "' to='" to "' id='" id "' type='" type "'/>",
// every value escaped. 0 or 200.
int XmppBuildIqReply(const char* from, const char* to, const char* id, const char* type, ByteString& out);

// out = the service-discovery answer to a disco#info "get". 0 or 200.
int XmppBuildDiscoInfoReply(const char* from, const char* to, const char* id, bool receipts, ByteString& out);

// out = SHA-1 of streamId followed by password, 40 lower-case hex digits.
// 0, or 620 when the hash fails.
int XmppLegacyDigest(const char* streamId, const char* password, ByteString& out);

constexpr int kXmppCannotEncryptPassword = 620;

}  // namespace velquor
