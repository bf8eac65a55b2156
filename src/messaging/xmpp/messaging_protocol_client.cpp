// The element builder of the messaging engines.
#include "messaging/xmpp/messaging_protocol_client.h"

namespace velquor {

// Writes one element as opening tag, value and closing tag. The first failing append stops the
// rest, so out may be left with part of an element. A null name counts as empty.
int MessagingProtocolClient::AppendElement(ByteString& out, const char* name, const char* value) {
  if (name == nullptr) name = "";
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = out.AppendChar('>');
  if (rc == kOk && value != nullptr) rc = out.AppendText(value);
  if (rc == kOk) rc = out.AppendText("</");
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = out.AppendChar('>');
  return rc;
}

}  // namespace velquor
