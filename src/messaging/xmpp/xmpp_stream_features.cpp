// Reading a server's stream features.
#include "messaging/xmpp/xmpp_stream_features.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace velquor {
namespace {

constexpr const char kSaslNamespace[] = "urn:ietf:params:xml:ns:xmpp-sasl";

// Selects "[i]" (or pattern with i) under the current element; 603 on failure.
int SelectChild(XmppStanzaReader& reader, const char* pattern, int i, ErrorHolder& errors) {
  char path[48];
  // Positions in these paths count from 1, which is why the loops below run from 1 to count:
  // "[%i]" with 1 selects the first child.
  std::snprintf(path, sizeof path, pattern, i);
  const int rc = reader.Select(path);
  if (rc != kOk) errors.SetError(rc, reader.lastErrorText.Data());
  return rc;
}

int SelectParent(XmppStanzaReader& reader, ErrorHolder& errors) {
  const int rc = reader.Select("..");
  if (rc != kOk) errors.SetError(rc, reader.lastErrorText.Data());
  return rc;
}

int ReadMechanisms(XmppStanzaReader& reader, int offered[kXmppAuthMethodCount], ErrorHolder& errors) {
  const int count = reader.ChildCount();
  // The child paths are relative to the current element, so each pass must climb back with
  // SelectParent before the next child can be selected. After success the reader stands on the
  // mechanisms element again.
  for (int j = 1; j <= count; ++j) {
    int rc = SelectChild(reader, "[%i]", j, errors);
    if (rc != kOk) return rc;
    const char* name = reader.parser.Document().GetText();
    // The mechanism name is compared without regard to case. One that matches no known name sets
    // nothing and is no error, so a server may offer mechanisms this client does not have.
    for (int m = kXmppAuthSaslPlain; m < kXmppAuthMethodCount; ++m) {
      if (strcasecmp(name, XmppSaslMechanismName(m)) == 0) offered[m] = 1;
    }
    rc = SelectParent(reader, errors);
    if (rc != kOk) return rc;
  }
  return kOk;
}

int ReadStartTls(XmppStanzaReader& reader, bool tlsDisabled, ErrorHolder& errors) {
  const int count = reader.ChildCount();
  for (int k = 1; k <= count; ++k) {
    int rc = SelectChild(reader, "[%i]", k, errors);
    if (rc != kOk) return rc;
    // "required" matters only when the client has TLS switched off: the two sides cannot agree,
    // and parsing ends with kXmppTlsRequired. With TLS allowed the children are merely walked
    // through.
    if (tlsDisabled && std::strcmp(reader.parser.Document().GetLocalName(), "required") == 0) {
      return errors.SetError(kXmppTlsRequired, "TLS required");
    }
    rc = SelectParent(reader, errors);
    if (rc != kOk) return rc;
  }
  return kOk;
}

int ReadCompression(XmppStanzaReader& reader, PackedStringList& methods, ErrorHolder& errors) {
  // Emptied first, so that a later compression element replaces the earlier list and adds no
  // duplicates to it.
  methods.Clear();
  const int count = reader.ChildCount();
  for (int k = 1; k <= count; ++k) {
    int rc = SelectChild(reader, "method[%i]", k, errors);
    if (rc != kOk) return rc;
    if (methods.AppendText(reader.parser.Document().GetText()) != kOk) return kOutOfMemory;
    rc = SelectParent(reader, errors);
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace

void XmppStreamFeatures::Clear() {
  for (int& flag : offered) flag = 0;
  bindOffered = sessionOffered = startTls = received = false;
  compressionMethods.Clear();
}

int XmppStreamFeatures::Parse(XmppStanzaReader& reader, bool version1, bool tlsDisabled, ErrorHolder& errors) {
  // A server sends its features again after the stream restarts, for instance once TLS is up. The
  // flags start from zero so that offers from the earlier stanza do not carry over.
  bindOffered = sessionOffered = startTls = false;
  for (int& flag : offered) flag = 0;
  // A stream that did not announce version 1.0 has no features to read. It counts as received with
  // nothing offered, so that nobody waits for them.
  if (!version1) {
    received = true;
    return kOk;
  }
  const int count = reader.ChildCount();
  for (int i = 1; i <= count; ++i) {
    int rc = SelectChild(reader, "[%i]", i, errors);
    if (rc != kOk) return rc;
    if (reader.IsCurrentElement("mechanisms", kSaslNamespace)) {
      rc = ReadMechanisms(reader, offered, errors);
    } else if (reader.IsCurrentElement("auth", "http://jabber.org/features/iq-auth")) {
      // The iq-auth feature does not say which form the server takes, so both the plaintext and
      // the digest method are marked as offered.
      offered[kXmppAuthIqPlaintext] = offered[kXmppAuthIqDigest] = 1;
    } else if (reader.IsCurrentElement("bind", "urn:ietf:params:xml:ns:xmpp-bind")) {
      bindOffered = true;
    } else if (reader.IsCurrentElement("session", "urn:ietf:params:xml:ns:xmpp-session")) {
      sessionOffered = true;
    } else if (reader.IsCurrentElement("starttls", "urn:ietf:params:xml:ns:xmpp-tls")) {
      rc = ReadStartTls(reader, tlsDisabled, errors);
      // An optional starttls is passed over when TLS is disabled: parsing succeeds and startTls
      // stays false.
      if (rc == kOk && !tlsDisabled) startTls = true;
    } else if (reader.IsCurrentElement("compression", "http://jabber.org/features/compress")) {
      rc = ReadCompression(reader, compressionMethods, errors);
    }
    if (rc != kOk) return rc;
    // The next "[i]" must be resolved from the root, so the selection goes back there whichever
    // branch ran.
    rc = reader.Select("/");
    if (rc != kOk) return errors.SetError(rc, reader.lastErrorText.Data());
  }
  // Set only after every child was read, so a stanza that fails partway does not mark the features
  // as received.
  received = true;
  return kOk;
}

// The method name is compared without regard to case, and an empty list gives false.
bool XmppStreamFeatures::OffersCompression(const char* method) const {
  for (int i = 0; i < compressionMethods.Count(); ++i) {
    if (strcasecmp(compressionMethods.GetItem(i), method) == 0) return true;
  }
  return false;
}

}  // namespace velquor
