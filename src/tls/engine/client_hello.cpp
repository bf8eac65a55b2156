// The client's first flight: the form of ClientHello the enabled versions
// call for (SSL 2.0-compatible, TLS 1.0 to 1.2, or TLS 1.3-capable), each
// written byte by byte with its extensions in a fixed order; the TLS 1.3 key
// shares; the offer of a cached session (session id, TLS 1.2 ticket, TLS 1.3
// pre-shared key with its binder); and the preparation of the pending state.
#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/text/tick_clock.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_values.h"
#include "tls/suites/algorithm_names.h"
#include "tls/suites/list_settings.h"
#include "tls/suites/suite_display_names.h"

namespace velquor {

namespace {

constexpr int kRenegotiationInfo = 0xFF01;
constexpr int kEcPointFormats = 11;
constexpr int kSessionTicket = 35;
constexpr int kPskKeyExchangeModes = 45;
// The same value is the type byte of the TLS handshake header and of the SSL 2.0-compatible hello,
// and the one FindOfferedHello looks for in the transcript.
constexpr int kClientHelloType = 1;

// u16 type, u16 length, data.
int PutRaw(WireBuffer& out, int type, const ByteString& data) {
  // Empty data still gets its four header bytes with a length of 0, which is how an extension that
  // acts as a flag, such as extended_master_secret, is sent.
  int rc = out.PutUInt16(static_cast<uint32_t>(type));
  if (rc == kOk) rc = out.PutUInt16(static_cast<uint32_t>(data.Length()));
  return rc != kOk || data.IsEmpty() ? rc : out.PutBytes(data.Data(), 0, data.Length());
}

int PutTyped(WireBuffer& out, const TlsExtension& extension) { return PutRaw(out, extension.Type, extension.Data); }

// The group ids of a comma list of group names into ids, in order; -1 for
// a name the lookup does not know.
template <class Visit>
int ForEachGroup(const ByteString& names, Visit visit) {
  // The visitor sees names in list order, which becomes the order of preference in the hello.
  // Blank items are passed over, so "a, ,b" gives two visits, and a visitor's own failure code
  // stops the walk and is returned.
  const char* p = names.CStr();
  while (*p != 0) {
    const char* end = std::strchr(p, ',');
    ByteString name;
    if (name.Assign(p, end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p))) != kOk) {
      return kOutOfMemory;
    }
    name.TrimWhitespace();
    if (!name.IsEmpty()) {
      int id = 0;
      if (GroupIdFromName(name.CStr(), id) != kOk) return -1;
      const int rc = visit(name, id);
      if (rc != kOk) return rc;
    }
    if (end == nullptr) break;
    p = end + 1;
  }
  return kOk;
}

bool ContainsName(const ByteString& list, const ByteString& name) {
  bool found = false;
  ForEachGroup(list, [&](const ByteString& item, int) {
    if (item.Length() == name.Length() && item.EqualsIgnoreCase(name.CStr())) found = true;
    return static_cast<int>(kOk);
  });
  return found;
}

// A new client key share of the group, its key pair made. 0 or the code of
// the generation.
int MakeKeyShare(TlsKeyShare& share, int group) {
  share.IsClient = 1;
  share.Group = group;
  // A curve index of 0 or more means an elliptic-curve group; a negative one sends the group to
  // finite-field Diffie-Hellman below.
  const int curve = TlsKeyShare::CurveOfGroup(group);
  if (curve >= 0) {
    share.IsEc = 1;
    // The peer's half gets the curve as well, because both public keys of one exchange lie on the
    // same curve.
    share.PeerKey.curveIndex = curve;
    share.LocalKey.curveIndex = curve;
    return share.GenerateEc();
  }
  return share.InitDh(0, group, 1);
}

}  // namespace

// Writes an extension whose body may need its own inner length. A prefixWidth other than 1 or 2
// means no inner length. With width 1 the body must not exceed 255 bytes, as only one byte holds
// its length.
int TlsEngine::PutExtension(WireBuffer& out, int type, const WireBuffer& body, int prefixWidth) {
  const int width = prefixWidth == 1 || prefixWidth == 2 ? prefixWidth : 0;
  int rc = out.PutUInt16(static_cast<uint32_t>(type));
  // The outer length counts the inner prefix too: a 4-byte body with width 2 gives 6 here and 4 in
  // the prefix.
  if (rc == kOk) rc = out.PutUInt16(static_cast<uint32_t>(body.Length() + width));
  if (rc == kOk && width == 2) rc = out.PutUInt16(static_cast<uint32_t>(body.Length()));
  if (rc == kOk && width == 1) rc = out.PutByte(body.Length() & 0xFF);
  return rc != kOk || body.Length() == 0 ? rc : out.PutBytes(body.Bytes(), 0, body.Length());
}

// Walks the transcript message by message, using each 4-byte header (type, 24-bit length) to reach
// the next, and parses the last ClientHello found. After a retry request that is the second hello.
// Returns 1 when there is none.
int TlsEngine::FindOfferedHello(TlsClientHello& hello) const {
  const char* bytes = reinterpret_cast<const char*>(transcript.Bytes());
  const int length = transcript.Length();
  int found = -1, foundLength = 0;
  for (int at = 0; at + 4 <= length;) {
    // The casts to uint8_t matter: where char is signed, a length byte of 0x80 or more would
    // otherwise extend its sign into the upper bits.
    const int body = (static_cast<uint8_t>(bytes[at + 1]) << 16) | (static_cast<uint8_t>(bytes[at + 2]) << 8) |
                     static_cast<uint8_t>(bytes[at + 3]);
    // A message that claims more bytes than remain ends the walk, so neither the next step nor the
    // parse reaches past the transcript. Subtracting on the right avoids an overflow in the sum.
    if (body > length - at - 4) break;
    // There is no break here, so a later hello replaces an earlier one.
    if (static_cast<uint8_t>(bytes[at]) == kClientHelloType) found = at, foundLength = body;
    at += 4 + body;
  }
  if (found < 0) return 1;
  int offset = 0;
  return hello.Parse(bytes + found + 4, offset, foundLength);
}

bool TlsEngine::CanResumeSession() const {
  return resumptionEnabled != 0 && (!CachedSession().sessionId.IsEmpty() || !CachedSession().ticket.IsEmpty()) &&
         CachedSession().IsValid();
}

// Prepares a state for a new handshake on either side. The reset comes first, since everything
// written after it would otherwise be lost.
int TlsEngine::ResetConnectionState(TlsHandshakeSecrets& state) {
  int rc = state.Reset();
  if (rc != kOk) return rc;
  // The key share and traffic keys the steps of the handshake then use.
  if (state.MakeKeyShare() == nullptr || state.MakeTraffic() == nullptr) return kOutOfMemory;
  state.isClient = isClient;
  // Only a starting value: the client senders replace it with the highest version they offer.
  state.version = tls_versions::kTls10;
  if ((rc = state.ownCertificate.CopyCertificateFrom(localCertificate)) != kOk) return rc;
  // The id and master secret are taken over only for the host they were made with. Without a match
  // the session id is left as the reset made it.
  if (isClient != 0 && CanResumeSession() && CachedSession().hostName.Equals(Texts().remoteHostName)) {
    if ((rc = state.sessionId.CopyFrom(CachedSession().sessionId)) != kOk) return rc;
    if ((rc = state.masterSecret.CopyFrom(CachedSession().secret)) != kOk) return rc;
    if ((rc = Log("Resuming previous SSL session.")) != kOk) return rc;
  }
  // Each new handshake draws a fresh 32-byte random for its own side. A second hello after a retry
  // request does not come through here and so repeats the first random.
  return FillTlsRandom(32, isClient != 0 ? state.clientRandom : state.serverRandom);
}

// ---- The shared steps of the senders ----------------------------------------

namespace {

// Version, versions log and offered suites of a hello with the highest
// version maxVersion. 0 or the code that ends the hello.
int OfferSuites(TlsEngine& engine, int maxVersion) {
  int rc = engine.Log(engine.EnabledVersionsText());
  if (rc != kOk) return rc;
  PackedStringList offered;
  if ((rc = CipherSuite::BuildOfferList(engine.Texts().enabledCipherSuites.CStr(), maxVersion, engine.enabledProtocols,
                                        offered)) != kOk) {
    return rc;
  }
  // The suites are kept in the working state because the hello builders write them from there, and
  // the TLS 1.2 extensions depend on whether one of them uses elliptic curves.
  engine.Work().offeredCipherSuites.Clear();
  for (int i = 0; i < offered.Count(); ++i) {
    if ((rc = engine.Work().offeredCipherSuites.AppendBytes(offered.GetItem(i), offered.GetItemLength(i))) != kOk) {
      return rc;
    }
  }
  ByteString text;
  // The text serves only the log, so a failure to format it logs an empty line and does not end
  // the hello.
  if (FormatCipherSuiteList(offered, text) != kOk) text.Clear();
  return engine.Log(text.CStr());
}

// 0x0303, 0x0302 or 0x0301; 278 when no TLS version is enabled (reported).
int HelloVersion(TlsEngine& engine, int& version) {
  version = engine.HighestEnabledVersion();
  if (version >= tls_versions::kTls10) return kOk;
  // A nonzero result below TLS 1.0 is passed on as the code; only kOk, which would read as
  // success, is turned into kUnsupportedVersion.
  return version != kOk ? version : tls_engine_codes::kUnsupportedVersion;
}

// The start every hello shares: the step, an empty carry, the version
// (278 when none is enabled), the pending state prepared and the transcript
// emptied for a new handshake (keep: the second hello after a retry
// request), and the offered suites of maxVersion (0 for the hello's own).
int BeginHello(TlsEngine& engine, bool keep, int maxVersion, int& version) {
  engine.handshakeStep = TlsHandshakeStep::AwaitServerHello;
  engine.handshakeCarry.Clear();
  int rc = HelloVersion(engine, version);
  // The version is settled before this, so a hello without a usable version leaves the pending
  // state untouched. With keep, the random, session id, cookie and selected group of the pending
  // state survive for the second hello.
  if (rc == kOk && !keep) rc = engine.ResetConnectionState(engine.Pending());
  if (rc != kOk) return rc;
  if (!keep) engine.transcript.AssignBytes(nullptr, 0, 0);
  // Must follow the reset of the pending state, which would otherwise undo it.
  engine.Pending().clientHelloVersion = static_cast<uint16_t>(version);
  // An offer made by an earlier hello does not count for this one; PreparePskBinder sets the flag
  // again when a ticket is really offered.
  engine.pskOffered = 0;
  // The TLS 1.3 sender passes its own maximum, because its version field stays at the older value
  // while its suites may go up to TLS 1.3.
  return OfferSuites(engine, maxVersion != 0 ? maxVersion : version);
}

int SendHello(TlsEngine& engine, WireBuffer& message) {
  const int rc = TlsHandshakeSteps::SendHandshakeMessage(engine, message);
  // A write that would block does not end the hello: the message is logged as sent and the caller
  // gets the result of the log.
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : engine.Log("ClientHello message sent");
}

}  // namespace

int TlsEngine::SendClientHello12() {
  int version = 0;
  int rc = BeginHello(*this, false, 0, version);
  if (rc != kOk) return rc;
  Pending().version = static_cast<uint16_t>(version);
  WireBuffer message;
  if ((rc = BuildClientHello12(message)) != kOk) return rc;
  return SendHello(*this, message);
}

int TlsEngine::SendClientHello13() {
  // Must be read before BeginHello, which empties the transcript and resets the pending state
  // unless told that this is a retry.
  const bool retry = transcript.Length() > 0 && IsVersionEnabled(tls_versions::kTls13) &&
                     Pending().helloRetryRequest != 0;
  int version = 0;
  int rc = BeginHello(*this, retry, tls_versions::kTls13, version);
  if (rc != kOk) return rc;
  // On a retry, or once TLS 1.3 is in use, the version already in the pending state is kept.
  if (isTls13 == 0 && Pending().helloRetryRequest == 0) Pending().version = static_cast<uint16_t>(version);
  // Clearing these makes BuildClientHello13 create new key shares. Otherwise the second hello
  // would repeat the shares of the first and not the one for the group the server selected.
  Work().offeredGroups.Clear();
  Work().clientKeyShares.Clear();
  Work().binder.Clear();
  if (CanResumeSession() && !CachedSession().ticket.IsEmpty() && CachedSession().IsTls13Ticket()) {
    // Must come before the final build: it computes the binder that build writes, and its trial
    // build creates the groups and key shares the final one reuses.
    if ((rc = PreparePskBinder()) != kOk) return rc;
  }
  WireBuffer message;
  if ((rc = BuildClientHello13(message)) != kOk) return rc;
  return SendHello(*this, message);
}

int TlsEngine::SendSsl2ClientHello() {
  int version = 0;
  int rc = BeginHello(*this, false, 0, version);
  if (rc != kOk) return rc;
  Pending().version = static_cast<uint16_t>(version);
  // The 16-byte challenge is the end of the client random, whose first 16
  // bytes become zero: the random of the key derivation.
  ByteString& random = Pending().clientRandom;
  std::memset(random.MutableData(), 0, 16);
  const int suites = Work().offeredCipherSuites.Count();
  WireBuffer message;
  // Room for the two-byte record header, filled in once the length is known.
  rc = message.PutUInt16(0);
  if (rc == kOk) rc = message.PutByte(kClientHelloType);
  if (rc == kOk) rc = message.PutUInt16(static_cast<uint32_t>(version));
  // Each suite takes three bytes in this format, a zero byte and the two-byte TLS code, so 10
  // suites give 30.
  if (rc == kOk) rc = message.PutUInt16(static_cast<uint32_t>(3 * suites));
  if (rc == kOk) rc = message.PutUInt16(static_cast<uint32_t>(Pending().sessionId.Length()));
  if (rc == kOk) rc = message.PutUInt16(16);
  for (int i = 0; rc == kOk && i < suites; ++i) {
    const auto code = static_cast<uint32_t>(Work().offeredCipherSuites.GetItemAsInt64(i));
    rc = message.PutByte(0);
    if (rc == kOk) rc = message.PutUInt16(code);
  }
  if (rc == kOk && !Pending().sessionId.IsEmpty()) {
    rc = message.PutBytes(Pending().sessionId.Data(), 0, Pending().sessionId.Length());
  }
  if (rc == kOk) rc = message.PutBytes(random.Data(), 16, 16);
  // The length leaves out the header itself, and the high bit marks a two-byte header. With 10
  // suites and no session id the message has 11 + 30 + 16 = 57 bytes, so 55 is stored as 0x8037.
  if (rc == kOk) rc = message.PatchUInt16(0, static_cast<uint32_t>((message.Length() - 2) | 0x8000));
  // The transcript starts at the message type, since the record header is not part of the
  // handshake hash. This hello does not go through SendHandshakeMessage, so it is added here.
  if (rc == kOk) rc = transcript.PutBytes(message.Bytes(), 2, message.Length() - 2);
  if (rc != kOk) return rc;
  rc = WriteRaw(reinterpret_cast<const char*>(message.Bytes()), message.Length());
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return Log("ClientHello (SSL2) message sent");
}

// ---- TLS 1.0 to 1.2 ------------------------------------------------------------

int TlsEngine::BuildClientHello12(WireBuffer& out) {
  const TlsHandshakeSecrets& pending = Pending();
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kClientHelloType, out);
  if (rc == kOk) rc = out.PutUInt16(pending.clientHelloVersion);
  if (rc == kOk) rc = out.PutBytes(pending.clientRandom.Data(), 0, pending.clientRandom.Length());
  if (rc == kOk) rc = out.PutByte(pending.sessionId.Length());
  if (rc == kOk && !pending.sessionId.IsEmpty()) {
    rc = out.PutBytes(pending.sessionId.Data(), 0, pending.sessionId.Length());
  }
  // The length is in bytes, two for each suite.
  if (rc == kOk) rc = out.PutUInt16(static_cast<uint32_t>(2 * Work().offeredCipherSuites.Count()));
  for (int i = 0; rc == kOk && i < Work().offeredCipherSuites.Count(); ++i) {
    rc = out.PutUInt16(static_cast<uint32_t>(Work().offeredCipherSuites.GetItemAsInt64(i)));
  }
  // One compression method follows, number 0, which means no compression.
  if (rc == kOk) rc = out.PutByte(1);
  if (rc == kOk) rc = out.PutByte(0);
  if (rc != kOk) return rc;
  // Built in a buffer of their own because the total length has to be written before the first
  // extension.
  WireBuffer extensions;
  if ((rc = BuildClientHelloExtensions12(extensions)) != kOk) return rc;
  if (extensions.Length() == 0) return kOk;
  rc = out.PutUInt16(static_cast<uint32_t>(extensions.Length()));
  return rc != kOk ? rc : out.PutBytes(extensions.Bytes(), 0, extensions.Length());
}

int TlsEngine::BuildClientHelloExtensions12(WireBuffer& out) {
  TlsExtension extension;
  int rc = kOk;
  // server_name may carry DNS names only, so a remote name that fails this test goes without the
  // extension.
  if (LooksLikeHostName(Texts().remoteHostName.CStr())) {
    if ((rc = extension.SetServerName(Texts().remoteHostName.CStr())) != kOk ||
        (rc = PutTyped(out, extension)) != kOk) {
      return rc;
    }
  }
  // Groups and point formats mean something only for elliptic-curve suites. An unknown group name
  // in the setting ends the hello with -1.
  if (CipherSuite::ListHasEcSuite(Work().offeredCipherSuites)) {
    WireBuffer groups;
    rc = ForEachGroup(Texts().tls12SupportedGroups,
                      [&](const ByteString&, int id) { return groups.PutUInt16(static_cast<uint32_t>(id)); });
    if (rc == kOk) rc = PutExtension(out, tls_extension_types::kSupportedGroups, groups, 2);
    WireBuffer formats;
    if (rc == kOk) rc = formats.PutByte(0);  // uncompressed
    if (rc == kOk) rc = PutExtension(out, kEcPointFormats, formats, 1);
    if (rc != kOk) return rc;
  }
  // The extension was introduced with TLS 1.2; older versions have a fixed choice of signature
  // hash.
  if (IsVersionEnabled(tls_versions::kTls12) && !Texts().tls12SignatureAlgorithms.IsEmpty()) {
    ByteString pairs;
    if ((rc = EncodeTls12SignatureAlgorithms(Texts().tls12SignatureAlgorithms.CStr(), pairs)) != kOk) return rc;
    if (!pairs.IsEmpty()) {
      WireBuffer body;
      if ((rc = body.PutBytes(pairs.Data(), 0, pairs.Length())) != kOk) return rc;
      if ((rc = PutExtension(out, tls_extension_types::kSignatureAlgorithms, body, 2)) != kOk) return rc;
    }
  }
  if (!Texts().alpnProtocols.IsEmpty()) {
    if ((rc = extension.SetAlpnProtocols(Texts().alpnProtocols.CStr())) != kOk ||
        (rc = PutTyped(out, extension)) != kOk) {
      return rc;
    }
  }
  if (useExtendedMasterSecret != 0 && (rc = PutRaw(out, tls_extension_types::kExtendedMasterSecret, {})) != kOk) {
    return rc;
  }
  if (secureRenegotiation != 0) {
    WireBuffer body;
    // On a first handshake the body is empty, so the extension data is a single zero byte. On a
    // renegotiation it carries the verify data of the client's previous Finished, which ties the
    // new handshake to the old: 12 bytes give a data length of 13.
    if (!clientVerifyData.IsEmpty() &&
        (rc = body.PutBytes(clientVerifyData.Data(), 0, clientVerifyData.Length())) != kOk) {
      return rc;
    }
    if ((rc = PutExtension(out, kRenegotiationInfo, body, 1)) != kOk) return rc;
  }
  // The extension is written in either case: a ticket asks for resumption, while empty data tells
  // the server that the client accepts a new ticket.
  const bool ticket = CanResumeSession() && !CachedSession().ticket.IsEmpty() && !CachedSession().IsTls13Ticket();
  return PutRaw(out, kSessionTicket, ticket ? CachedSession().ticket : ByteString());
}

// ---- TLS 1.3 ----------------------------------------------------------------------

int TlsEngine::BuildClientHello13(WireBuffer& out) {
  // Fills a TlsClientHello and serializes it. When a pre-shared key is offered this runs twice,
  // and both runs must give the same bytes apart from the binder, or the binder would not match
  // the hello that is sent.
  const TlsHandshakeSecrets& pending = Pending();
  TlsClientHello hello;
  // TLS 1.3 is never named in this field; servers that know it read supported_versions instead.
  hello.LegacyVersion = pending.clientHelloVersion;
  int rc = hello.Random.CopyFrom(pending.clientRandom);
  if (rc == kOk) rc = hello.SessionId.CopyFrom(pending.sessionId);
  for (int i = 0; rc == kOk && i < Work().offeredCipherSuites.Count(); ++i) {
    rc = hello.CipherSuites.AppendBytes(Work().offeredCipherSuites.GetItem(i),
                                        Work().offeredCipherSuites.GetItemLength(i));
  }
  if (rc == kOk) rc = hello.CompressionMethods.AppendInt(0);
  if (rc != kOk) return rc;

  // Groups and key shares: kept as they are when both exist (the final
  // build after the binder's trial build carries the same public values).
  if (Work().offeredGroups.Count() == 0 || Work().clientKeyShares.Count() == 0) {
    Work().offeredGroups.Clear();
    Work().clientKeyShares.Clear();
    const bool retry = pending.helloRetryRequest != 0;
    rc = ForEachGroup(Texts().tls13SupportedGroups, [&](const ByteString& name, int id) {
      int made = Work().offeredGroups.AppendInt(id);
      // A first hello lists all supported groups but makes shares only for those also named in the
      // key share setting: three supported names with one of them in that setting give three ids
      // and one share. A retry makes just the share the server asked for.
      const bool share = retry ? id == pending.selectedKeyShareGroup : ContainsName(Texts().tls13KeyShareGroups, name);
      if (made != kOk || !share) return made;
      TlsKeyShare* keyShare = Work().clientKeyShares.AppendNew();
      return keyShare == nullptr ? static_cast<int>(kOutOfMemory) : MakeKeyShare(*keyShare, id);
    });
    if (rc != kOk) return rc;
  }

  TlsExtensionList& list = hello.Extensions;
  auto add = [&]() -> TlsExtension* { return list.AppendNew(); };
  TlsExtension* e = add();
  if (e == nullptr) return kOutOfMemory;
  PackedStringList versions;
  // This builder always offers TLS 1.3 and puts it first; the older enabled versions follow from
  // high to low, as the list is in order of preference.
  rc = versions.AppendInt(tls_versions::kTls13);
  for (int v : {tls_versions::kTls12, tls_versions::kTls11, tls_versions::kTls10, tls_versions::kSsl30}) {
    if (rc == kOk && IsVersionEnabled(v)) rc = versions.AppendInt(v);
  }
  if (rc == kOk) rc = e->SetSupportedVersions(versions);
  if (rc == kOk) rc = (e = add()) != nullptr ? e->SetSupportedGroups(Work().offeredGroups) : kOutOfMemory;
  if (rc == kOk) {
    PackedStringList groups, keys;
    for (int i = 0; rc == kOk && i < Work().clientKeyShares.Count(); ++i) {
      TlsKeyShare* share = Work().clientKeyShares.At(i);
      ByteString value;
      if (share == nullptr) return kOutOfMemory;
      rc = share->GetLocalPublicSized(value);
      // The two lists run in parallel: entry i of keys is the public value for entry i of groups.
      if (rc == kOk) rc = groups.AppendInt(share->Group);
      if (rc == kOk) rc = keys.AppendBytes(value.Data(), value.Length());
    }
    if (rc == kOk) rc = (e = add()) != nullptr ? e->SetKeyShare(groups, keys) : kOutOfMemory;
  }
  // The server's cookie from its retry request is returned unchanged, behind a two-byte length.
  if (rc == kOk && pending.helloRetryRequest != 0 && !pending.cookie.IsEmpty()) {
    rc = (e = add()) != nullptr ? e->SetData(pending.cookie.Data(), pending.cookie.Length(), 2) : kOutOfMemory;
    if (rc == kOk) e->Type = tls_extension_types::kCookie;
  }
  if (rc == kOk) {
    // Sent even when no key is offered, since it also tells the server how tickets issued on this
    // connection may be used later. In this mode a resumption still makes a fresh key exchange.
    const char modes[] = {1};  // psk_dhe_ke
    rc = (e = add()) != nullptr ? e->SetData(modes, 1, 1) : kOutOfMemory;
    if (rc == kOk) e->Type = kPskKeyExchangeModes;
  }
  if (rc == kOk && LooksLikeHostName(Texts().remoteHostName.CStr())) {
    rc = (e = add()) != nullptr ? e->SetServerName(Texts().remoteHostName.CStr()) : kOutOfMemory;
  }
  if (rc == kOk) {
    rc = (e = add()) != nullptr ? e->SetSignatureAlgorithms(Texts().tls13SignatureAlgorithms.CStr()) : kOutOfMemory;
  }
  if (rc == kOk && !Texts().alpnProtocols.IsEmpty()) {
    rc = (e = add()) != nullptr ? e->SetAlpnProtocols(Texts().alpnProtocols.CStr()) : kOutOfMemory;
  }
  if (rc == kOk && useExtendedMasterSecret != 0) {
    rc = (e = add()) != nullptr ? e->SetData(nullptr, 0, 0) : kOutOfMemory;
    if (rc == kOk) e->Type = tls_extension_types::kExtendedMasterSecret;
  }
  // A server that picks TLS 1.2 learns of secure renegotiation from the
  // empty renegotiation_info of a first handshake, as in the TLS 1.2 hello.
  const bool earlier = IsVersionEnabled(tls_versions::kTls12) || IsVersionEnabled(tls_versions::kTls11) ||
                       IsVersionEnabled(tls_versions::kTls10) || IsVersionEnabled(tls_versions::kSsl30);
  if (rc == kOk && secureRenegotiation != 0 && earlier) {
    rc = (e = add()) != nullptr ? e->SetData(nullptr, 0, 1) : kOutOfMemory;
    if (rc == kOk) e->Type = kRenegotiationInfo;
  }
  if (rc == kOk) {
    // The pre_shared_key extension has to be the last one in the hello, and PreparePskBinder finds
    // the binders by counting back from the end. New extensions must therefore be added above this
    // point.
    if ((e = add()) == nullptr) return kOutOfMemory;
    if (pskOffered != 0) {
      // identities (one ticket with its obfuscated age), then the binders.
      WireBuffer body;
      const ByteString& ticket = CachedSession().ticket;
      // The identity takes a two-byte ticket length, the ticket and a four-byte age, so a 100-byte
      // ticket gives 106.
      rc = body.PutUInt16(static_cast<uint32_t>(ticket.Length() + 6));
      if (rc == kOk) rc = body.PutUInt16(static_cast<uint32_t>(ticket.Length()));
      if (rc == kOk) rc = body.PutBytes(ticket.Data(), 0, ticket.Length());
      if (rc == kOk) rc = body.PutUInt32(obfuscatedTicketAge);
      // The list holds one binder and its length byte: 33 for a 32-byte binder.
      if (rc == kOk) rc = body.PutUInt16(static_cast<uint32_t>(Work().binder.Length() + 1));
      if (rc == kOk) rc = body.PutByte(Work().binder.Length());
      if (rc == kOk) rc = body.PutBytes(Work().binder.Data(), 0, Work().binder.Length());
      if (rc == kOk) rc = e->Data.Assign(body.Bytes(), body.Length());
      e->Type = tls_extension_types::kPreSharedKey;
    } else {
      // A TLS 1.2 ticket, for a server that answers with TLS 1.2.
      e->Type = kSessionTicket;
      // Without such a ticket the data stays empty, which still announces support for tickets.
      if (CanResumeSession() && !CachedSession().ticket.IsEmpty() && !CachedSession().IsTls13Ticket() &&
          IsVersionEnabled(tls_versions::kTls12)) {
        rc = e->Data.CopyFrom(CachedSession().ticket);
      }
    }
  }
  if (rc != kOk) return rc;
  ByteString body;
  if ((rc = hello.Serialize(body)) != kOk) return rc;
  rc = TlsHandshakeSteps::BeginHandshakeMessage(kClientHelloType, out);
  return rc != kOk ? rc : out.PutBytes(body.Data(), 0, body.Length());
}

// ---- TLS 1.3 resumption --------------------------------------------------------

int TlsEngine::PreparePskBinder() {
  // Breaks a circle: the hello contains the binder, and the binder is a MAC over that hello. A
  // trial hello with a zero binder is built, the part before the binders is authenticated, and the
  // result replaces the zeros for the final build.
  const CipherSuite* suite = CipherSuite::FindByCode(static_cast<uint32_t>(CachedSession().cipherSuite));
  if (suite == nullptr) return kOk;  // a ticket of a suite this engine lacks is not offered
  const int hashLength = CryptoProvider::DigestLengthOf(suite->MacAlgorithm);
  // Like the return above, this leaves pskOffered at 0, so the hello goes out as a full handshake
  // without a pre-shared key.
  if (hashLength <= 0) return kOk;
  // Set before the trial build, which writes the pre_shared_key extension only when this flag is
  // set.
  pskOffered = 1;
  int rc = Work().binder.Clear();
  // The placeholder has the length of the real binder, so every length field in the trial equals
  // that of the final hello.
  if (rc == kOk) rc = Work().binder.AppendRepeated(hashLength, 0);
  // The sum is taken modulo 2^32, as the protocol defines it. It is stored once, so both builds
  // carry the same age even if the clock moves on between them.
  obfuscatedTicketAge = CachedSession().ageAdd + static_cast<uint32_t>(CachedSession().AgeMs());
  WireBuffer trial;
  if (rc == kOk) rc = BuildClientHello13(trial);
  // The binder also covers the handshake header, so its 24-bit length must already be that of the
  // complete hello: 296 for a trial of 300 bytes.
  if (rc == kOk) rc = trial.PatchUInt24(1, static_cast<uint32_t>(trial.Length() - 4));
  if (rc != kOk) return rc;
  // The binder covers the transcript so far and the hello up to its
  // binders list (u16 list length, u8 binder length, the binder).
  const int prefix = trial.Length() - (3 + hashLength);
  ByteString covered;
  // The transcript is empty for a first hello; on a retry it holds the messages exchanged before
  // this one.
  rc = covered.Assign(transcript.Bytes(), transcript.Length());
  if (rc == kOk) rc = covered.AppendBytes(trial.Bytes(), prefix);
  ByteString computed;
  if (rc == kOk) {
    rc = CalcPskBinder(CachedSession().cipherSuite, CachedSession().secret, CachedSession().ticketNonce, covered.Data(),
                       covered.Length(), computed);
  }
  if (rc == kOk) rc = Work().binder.CopyFrom(computed);
  // The secret and nonce kept here are the same ones the binder was computed from.
  if (rc == kOk) rc = Work().resumedMasterSecret.CopyFrom(CachedSession().secret);
  return rc != kOk ? rc : Work().ticketNonce.CopyFrom(CachedSession().ticketNonce);
}

// Runs the TLS 1.3 key schedule from the resumption secret to the binder. Each step feeds the
// next, and the labels must match the server's exactly, or it will reject the binder.
int TlsEngine::CalcPskBinder(int suiteCode, const ByteString& resumptionSecret, const ByteString& nonce,
                             const char* helloPrefix, int prefixLength, ByteString& out) {
  const CipherSuite* suite = CipherSuite::FindByCode(static_cast<uint32_t>(suiteCode));
  if (suite == nullptr) return tls_engine_codes::kHandshakeFailed;
  const int mac = suite->MacAlgorithm;
  const int hashLength = CryptoProvider::DigestLengthOf(mac);
  // The hash follows from the digest length of the suite: 48 bytes select SHA-384, any other
  // length SHA-256.
  const int hashId = CryptoProvider::HashIdFromName(hashLength == 48 ? "SHA384" : "SHA256");
  const ByteString none;
  ByteString psk, zeros, early, emptyHash, binderKey, finishedKey, helloHash;
  // The ticket nonce gives each ticket of one session a pre-shared key of its own.
  int rc = CipherSuite::HkdfExpandLabel(mac, resumptionSecret, "resumption", nonce, hashLength, "tls13 ", psk);
  if (rc == kOk) rc = zeros.AppendRepeated(hashLength, 0);
  // This is the HKDF extract step: an HMAC keyed with a salt of zeros over the pre-shared key
  // yields the early secret.
  if (rc == kOk) rc = CryptoProvider::ComputeHmac(mac, zeros, psk, early);
  // No messages enter the binder key, so its context is the hash of empty input, not an empty
  // string.
  if (rc == kOk) rc = CryptoProvider::ComputeHash(hashId, nullptr, 0, emptyHash);
  if (rc == kOk) {
    // This label is for keys that come from a ticket; keys agreed outside the protocol use a
    // different one.
    rc = CipherSuite::HkdfExpandLabel(mac, early, "res binder", emptyHash, hashLength, "tls13 ", binderKey);
  }
  if (rc == kOk) rc = CipherSuite::HkdfExpandLabel(mac, binderKey, "finished", none, hashLength, "tls13 ", finishedKey);
  if (rc == kOk) {
    rc = CryptoProvider::ComputeHash(hashId, reinterpret_cast<const uint8_t*>(helloPrefix), prefixLength, helloHash);
  }
  // The binder is formed like a Finished message, an HMAC with the finished key over the
  // transcript hash, here that of the shortened hello.
  return rc != kOk ? rc : CryptoProvider::ComputeHmac(mac, finishedKey, helloHash, out);
}

}  // namespace velquor
