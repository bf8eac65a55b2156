// XmppStreamFeatures: what a server's "stream:features" stanza offers:
// resource binding, a session, STARTTLS, compression methods and the
// authentication methods (as flags of the method table).
#pragma once

#include "foundation/strings/packed_string_list.h"
#include "messaging/xmpp/xmpp_auth_methods.h"
#include "messaging/xmpp/xmpp_stanza_reader.h"

namespace velquor {

constexpr int kXmppTlsRequired = 605;

struct XmppStreamFeatures {
  // Everything cleared, the compression list included.
  void Clear();
  // Reads the features stanza that reader holds (root selected). With
  // version1 off the stream has no features: only `received` is set.
  // 0; 603 with the reader's text; 605 "TLS required" when STARTTLS is
  // required while tlsDisabled is set. Errors go to errors.
  int Parse(XmppStanzaReader& reader, bool version1, bool tlsDisabled, ErrorHolder& errors);
  // Whether the server lists a compression method (ASCII case ignored).
  bool OffersCompression(const char* method) const;

  int offered[kXmppAuthMethodCount] = {};
  bool bindOffered = false;
  bool sessionOffered = false;
  bool startTls = false;
  bool received = false;
  PackedStringList compressionMethods;
};

}  // namespace velquor
