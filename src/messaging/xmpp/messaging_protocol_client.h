// MessagingProtocolClient: the thin common base of the messaging engines
// over the command client: raw byte delivery (no line splitting) and the
// element builder of the XMPP stanzas.
#pragma once

#include "foundation/strings/inline_string.h"
#include "net/client/protocol_client.h"

namespace velquor {

class MessagingProtocolClient : public ProtocolClient {
 public:
  // Appends "<" name ">" value "</" name ">"; a NULL or empty value gives
  // nothing between the tags. The value is copied unchanged: callers pass
  // escaped or safe text. 0 or 200.
  static int AppendElement(ByteString& out, const char* name, const char* value);
};

}  // namespace velquor
