// XmppJid: one Jabber ID, node "@" domain "/" resource, in its parts. Set
// splits a JID text, GetFull builds the text form again, and the node is
// converted in place between its plain form and its escaped form (the node
// escaping of Jabber IDs: nine bytes as a backslash and two hex digits, a
// backslash that starts such a pair kept, any other backslash as \5c).
// Malformed input is never an error; only memory exhaustion fails (200).
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class XmppJid {
 public:
  // Fills node, domain and resource from text ("node@domain/resource"); a
  // part missing from the text takes the default given (NULL counts as
  // empty). text may point into this JID. 0 or 200.
  int Set(const char* text, const char* defaultDomain, const char* defaultResource);
  // Empties all four texts; 0.
  int Clear();
  // Converts the node in place to the escaped (nonzero) or plain form and
  // returns its text.
  const char* GetNode(int escaped);
  // The formatted JID (node@domain/resource, parts left out when empty),
  // with the node in the form asked for; stored in `text`.
  const char* GetFull(int escaped);

  // In-place conversion of s after trimming blanks (0x20) at both ends;
  // 0, or 200 with s as it stood after the trimming.
  static int Escape(ByteString& s);
  static int Unescape(ByteString& s);

  ByteString text;
  ByteString node;
  ByteString domain;
  ByteString resource;
};

}  // namespace velquor
