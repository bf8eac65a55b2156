// The client half of hello negotiation: the ServerHello (TLS 1.3 with its
// HelloRetryRequest form, and TLS 1.2 and earlier) settles version, suite,
// key share and resumption, and takes only extensions the ClientHello
// offered, each once; the downgrade sentinels; renegotiation_info
// (RFC 5746); the second flight after ServerHelloDone; and the answer to a
// HelloRequest.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/algorithm_names.h"

namespace velquor {

namespace {

// The code of the renegotiation_info extension, whose body ParseServerHelloExtensions compares
// with the verify data of the previous handshake.
constexpr int kRenegotiationInfo = 0xFF01;
// The handshake type of the synthetic message that stands in for the first ClientHello once a
// HelloRetryRequest has arrived.
constexpr int kMessageHash = 254;
constexpr const char* kNoCommonAlgorithm =
    "Error during handshake: The client and server cannot communicate, because they do not possess a common "
    "algorithm.";

// SHA-256 of "HelloRetryRequest" (RFC 8446, 4.1.3).
constexpr uint8_t kHelloRetryRandom[32] = {0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C,
                                           0x02, 0x1E, 0x65, 0xB8, 0x91, 0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB,
                                           0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
// "DOWNGRD" and 01 (TLS 1.2 chosen) or 00 (TLS 1.1 or lower).
constexpr uint8_t kDowngradeSentinel[8] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44, 0x01};

// The groups a HelloRetryRequest may name. IsDefaultTls13Group cuts the text at the commas and
// looks each piece up as it stands, so a space after a comma would become part of a name.
constexpr const char* kTls13Groups =
    "ecdhe_x25519,ecdhe_x448,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ffdhe_2048,ffdhe_3072,ffdhe_4096,"
    "ffdhe_6144,ffdhe_8192";

// Sends a fatal alert and gives the caller an error to return. An alert that was sent, or that
// would block, yields -1; another send failure yields its own code. The result is thus nonzero
// even when sending succeeds, so "return Fatal(...)" ends the handshake step.
int Fatal(TlsEngine& engine, int alert) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : -1;
}

// Linear search of a list of numbers; an empty list gives false. It serves both the cipher suites
// the client offered and the extension types already seen in a hello.
bool WasOffered(const PackedStringList& offered, int code) {
  for (int i = 0; i < offered.Count(); ++i) {
    if (offered.GetItemAsInt64(i) == code) return true;
  }
  return false;
}

// The alert that a ServerHello's extension of the type earns, 0 when none:
// each type at most once (RFC 8446, 4.2; RFC 5246, 7.4.1.4), seen holding
// those before it, and only in answer to an offer of the ClientHello (offer
// null: a hello whose offers are not known); a HelloRetryRequest may ask
// for a cookie unasked.
int ExtensionAlert(const PackedStringList& seen, int type, const TlsClientHello* offer, bool retry) {
  // The repeat is tested before the offer, so a second copy of an offered extension earns
  // illegal_parameter, and so does a second cookie in a HelloRetryRequest.
  if (WasOffered(seen, type)) return tls_alerts::kIllegalParameter;
  if (offer == nullptr || (retry && type == tls_extension_types::kCookie)) return 0;
  return offer->Extensions.Find(type) != nullptr ? 0 : tls_alerts::kUnsupportedExtension;
}

// Looks for the group by turning each name of kTls13Groups into its number. A name that
// GroupIdFromName does not resolve is passed over, and the last name, which has no comma after it,
// ends the search.
bool IsDefaultTls13Group(int group) {
  const char* p = kTls13Groups;
  for (;;) {
    const char* end = std::strchr(p, ',');
    ByteString name;
    // The first comma stands at offset 12, so the first piece is the 12 characters of
    // "ecdhe_x25519" and the next search starts at offset 13.
    name.Assign(p, end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p)));
    int id = 0;
    if (GroupIdFromName(name.CStr(), id) == kOk && id == group) return true;
    if (end == nullptr) return false;
    p = end + 1;
  }
}

// The suite of a ServerHello: one the last ClientHello offered, known to
// the table, and of the negotiated version's kind (a TLS 1.3 suite exactly
// when TLS 1.3 was chosen). Null when it is none of these.
const CipherSuite* AcceptableSuite(const TlsEngine& engine, int code, int version) {
  // A missing work object or an empty offer list means that no suite can be accepted; neither is
  // read as "anything goes".
  const TlsHandshakeWork* work = engine.MadeWork();
  if (work == nullptr || work->offeredCipherSuites.Count() == 0 || !WasOffered(work->offeredCipherSuites, code)) {
    return nullptr;
  }
  const CipherSuite* suite = CipherSuite::FindByCode(static_cast<uint32_t>(code));
  if (suite == nullptr) return nullptr;
  const bool tls13Suite = suite->MinimumVersion >= tls_versions::kTls13;
  // Both sides must agree. A TLS 1.3 suite in a TLS 1.2 hello compares true with false and gives
  // null, as does an older suite in a TLS 1.3 hello.
  return tls13Suite == (version == tls_versions::kTls13) ? suite : nullptr;
}

// Sets the same suite and compression for both directions. The write side is not selected when the
// read side fails, while the compression fields are set in either case, so a caller must give up
// on a nonzero result.
int SelectSuite(TlsHandshakeSecrets& pending, const CipherSuite& suite, int compression) {
  int rc = pending.readSelection.SelectCode(suite.Code);
  if (rc == kOk) rc = pending.writeSelection.SelectCode(suite.Code);
  pending.readSelection.CompressionMethod = compression;
  pending.writeSelection.CompressionMethod = compression;
  return rc;
}

// TLS 1.2, DTLS 1.2 and TLS 1.3 take the PRF from the suite. Earlier versions have one fixed PRF
// whatever the suite, which is kind 0 here.
int PrfKindFor(const CipherSuite& suite, int version) {
  return version == tls_versions::kTls12 || version == tls_versions::kTls13 || version == tls_protocol_bits::kDtls12
             ? suite.PrfKind
             : 0;
}

}  // namespace

// Decides whether the version a server chose may go on. A value outside the listed versions, such
// as the 0xFFFF that ProcessLegacyServerHello uses for an unreadable field, is refused.
bool TlsEngine::IsServerVersionAcceptable(int version) const {
  switch (version) {
    case tls_versions::kSsl30:
    case tls_versions::kTls10:
    case tls_versions::kTls11:
    case tls_versions::kTls13:
      return IsVersionEnabled(version);
    case tls_versions::kTls12:
      // TLS 1.2 passes also when TLS 1.3 alone is enabled; AcceptableSuite still demands that an
      // offered suite fits the version.
      return IsVersionEnabled(tls_versions::kTls12) || IsVersionEnabled(tls_versions::kTls13);
    default:
      return false;
  }
}

// Builds the log text in the handshake's work object. The returned pointer belongs to that object
// and its text is replaced by the next call; a failure gives an empty string, not null.
const char* TlsEngine::SelectedVersionText(int version) {
  TlsHandshakeWork* work = MakeWork();
  if (work == nullptr) return "";
  ByteString& versionText = work->versionText;
  int rc = versionText.Assign("Selected TLS Version: ");
  if (rc == kOk) {
    // Versions are compared as wire numbers, so 0x0303 is looked up by name while 0xFEFD lies
    // above the range and becomes "Unknown (65277)".
    if (version >= tls_versions::kSsl30 && version <= tls_versions::kTls13) {
      rc = versionText.AppendText(TlsVersionName(version));
    } else {
      rc = versionText.AppendFormat("Unknown (%d)", version);
    }
  }
  if (rc != kOk) versionText.Clear();
  return versionText.CStr();
}

// Joins two texts in a scratch buffer of the handshake's work object; null counts as empty. The
// result lasts until the next call, and b must not point into that buffer, because the first
// assignment overwrites it before b is read.
const char* TlsEngine::JoinText(const char* a, const char* b) {
  TlsHandshakeWork* work = MakeWork();
  if (work == nullptr) return "";
  ByteString& textScratch = work->textScratch;
  int rc = textScratch.Assign(a != nullptr ? a : "");
  if (rc == kOk) rc = textScratch.AppendText(b != nullptr ? b : "");
  if (rc != kOk) textScratch.Clear();
  return textScratch.CStr();
}

// ---- TLS 1.3-enabled client ---------------------------------------------------

int TlsEngine::ProcessServerHello(WireBuffer& message, int bodyLength) {
  int rc = Log("ServerHello message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitServerHello) return RejectUnexpectedMessage("ServerHello");
  // The start of the body is kept because a hello for TLS 1.2 or earlier is read a second time
  // from here.
  const int bodyStart = message.Cursor();
  const char* body = reinterpret_cast<const char*>(message.Bytes()) + bodyStart;
  TlsServerHello hello;
  int used = 0;
  if ((rc = hello.Parse(body, used, bodyLength)) != kOk) return rc;
  // The parser must use up the whole body; bytes left over are a decode error.
  if (used != bodyLength) return Fatal(*this, tls_alerts::kDecodeError);
  // The 0 matches no accepted version, so a hello that leaves the version unset ends in the
  // handshake failure below.
  int version = 0;
  hello.GetSelectedVersion(version);
  if (!IsServerVersionAcceptable(version)) {
    return ReportStatus(tls_engine_codes::kHandshakeFailed, kNoCommonAlgorithm);
  }
  TlsHandshakeSecrets& pending = Pending();
  if ((rc = pending.serverRandom.CopyFrom(hello.Random)) != kOk) return rc;
  pending.version = static_cast<uint16_t>(version);
  isTls13 = version == tls_versions::kTls13 ? 1 : 0;

  if (version != tls_versions::kTls13) {
    // The random has 32 bytes, so offset 24 starts its last 8, where a server that knows a newer
    // version leaves the downgrade mark.
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(hello.Random.Data()) + 24;
    const bool tls12 = version == tls_versions::kTls12;
    if (std::memcmp(tail, kDowngradeSentinel, 7) == 0 && tail[7] == (tls12 ? 1 : 0)) {
      return Fatal(*this, tls_alerts::kIllegalParameter);
    }
    // The legacy reader starts at its buffer's cursor, so it gets a new view that covers exactly
    // this body.
    WireBuffer again;
    again.AttachBytes(message.Bytes(), bodyStart, bodyLength);
    return ProcessLegacyServerHello(again, bodyLength);
  }

  // A HelloRetryRequest has the same message type as a ServerHello and differs by this fixed
  // random. The flag is needed before the extension check, which admits a cookie in this form
  // alone.
  const bool retry = std::memcmp(hello.Random.Data(), kHelloRetryRandom, 32) == 0;
  // The one compression method there is, and extensions the hello offered.
  if (hello.CompressionMethod != 0) return Fatal(*this, tls_alerts::kIllegalParameter);
  {
    TlsClientHello offered;
    const int found = FindOfferedHello(offered);
    if (found == kOutOfMemory) return found;
    // When the sent hello cannot be recovered for a reason other than memory, the offer test is
    // dropped, but the tests for repeats and for permitted types still run.
    const bool known = found == kOk;
    PackedStringList seen;
    for (int i = 0; i < hello.Extensions.Count(); ++i) {
      const TlsExtension* extension = hello.Extensions.At(i);
      if (extension == nullptr) return kOutOfMemory;
      const int type = extension->Type;
      const int alert = ExtensionAlert(seen, type, known ? &offered : nullptr, retry);
      if (alert != 0) return Fatal(*this, alert);
      // Of what was offered, a TLS 1.3 ServerHello answers only these (RFC
      // 8446, 4.2); the others belong in EncryptedExtensions.
      if (type != tls_extension_types::kSupportedVersions && type != tls_extension_types::kKeyShare &&
          type != tls_extension_types::kPreSharedKey && !(retry && type == tls_extension_types::kCookie)) {
        return Fatal(*this, tls_alerts::kIllegalParameter);
      }
      // The type is recorded after its own check; recorded earlier, it would count as a repeat of
      // itself.
      if ((rc = seen.AppendInt(type)) != kOk) return rc;
    }
  }
  if (retry) {
    // One retry per handshake: the flag set by the first HelloRetryRequest turns a second into
    // unexpected_message, so a server cannot keep the client in a loop of hellos.
    if (pending.helloRetryRequest != 0) return Fatal(*this, tls_alerts::kUnexpectedMessage);
    pending.helloRetryRequest = 1;
  }
  if ((rc = Log(SelectedVersionText(tls_versions::kTls13))) != kOk) return rc;
  if ((rc = pending.sessionId.CopyFrom(hello.SessionId)) != kOk) return rc;

  const CipherSuite* suite = AcceptableSuite(*this, hello.CipherSuiteCode, tls_versions::kTls13);
  if (suite == nullptr) return Fatal(*this, tls_alerts::kIllegalParameter);
  CipherSuite shown(suite->Code);
  ByteString text, shownText;
  text.Format("Selected cipher suite: %s", shown.DisplayText(shownText));
  if ((rc = Log(text.CStr())) != kOk) return rc;
  if ((rc = SelectSuite(pending, *suite, hello.CompressionMethod)) != kOk) return rc;
  // Cleared here so that a value from an earlier handshake does not survive; an accepted
  // pre_shared_key answer sets it again below.
  resumed = 0;

  // The extension loop has let a cookie through in a HelloRetryRequest alone, so this branch runs
  // just for a retry. The cookie is kept in pending for the second ClientHello, which must return
  // it.
  if (hello.Extensions.Find(tls_extension_types::kCookie) != nullptr &&
      (rc = hello.GetCookie(pending.cookie)) != kOk) {
    return rc;
  }
  if (hello.Extensions.Find(tls_extension_types::kPreSharedKey) != nullptr) {
    // A server may resume only what this client offered; a pre_shared_key
    // answer to a hello without one would skip the certificate check.
    if (pskOffered == 0) return Fatal(*this, tls_alerts::kUnsupportedExtension);
    // The -1 makes an index that could not be read fail the test below, which accepts index 0 and
    // nothing else.
    int identity = -1;
    hello.GetSelectedIdentity(identity);
    if (identity != 0) return Fatal(*this, tls_alerts::kIllegalParameter);
    resumed = 1;
  }
  const bool hasKeyShare = hello.Extensions.Find(tls_extension_types::kKeyShare) != nullptr;
  if (retry) {
    // A retry need not carry a key share, for instance when it asks just for a cookie; then the
    // group is left as it was. A group outside kTls13Groups, or one that could not be read and
    // stays -1, ends in decode_error.
    int group = -1;
    if (hasKeyShare) hello.GetSelectedGroup(group);
    if (hasKeyShare && !IsDefaultTls13Group(group)) return Fatal(*this, tls_alerts::kDecodeError);
    if (hasKeyShare) pending.selectedKeyShareGroup = group;
    pending.prfKind = suite->PrfKind;
    // The transcript becomes message_hash(first ClientHello) and the
    // HelloRetryRequest (RFC 8446, 4.4.1).
    const int retryLength = 4 + bodyLength;
    const int firstLength = transcript.Length() - retryLength;
    if (firstLength < 0) return tls_engine_codes::kHandshakeFailed;
    WireBuffer first, retryMessage;
    ByteString hash;
    // Both parts are taken out before the transcript is emptied, since it is rebuilt in place and
    // the retry message has to be put back after the hash.
    rc = first.AssignBytes(transcript.Bytes(), 0, firstLength);
    if (rc == kOk) rc = retryMessage.AssignBytes(transcript.Bytes(), firstLength, retryLength);
    if (rc == kOk) rc = pending.TranscriptHash(first, hash);
    if (rc == kOk) rc = transcript.AssignBytes(nullptr, 0, 0);
    // These writes form a handshake header with a 24-bit length: a 32-byte hash gives FE 00 00 20
    // and then the hash. With the sizes above, the new transcript is 4 + 32 + 88 = 124 bytes long.
    if (rc == kOk) rc = transcript.PutByte(kMessageHash);
    if (rc == kOk) rc = transcript.PutUInt16(0);
    if (rc == kOk) rc = transcript.PutByte(hash.Length());
    if (rc == kOk) rc = transcript.PutBytes(hash.Data(), 0, hash.Length());
    if (rc == kOk) rc = transcript.PutBytes(retryMessage.Bytes(), 0, retryMessage.Length());
    if (rc == kOk) rc = Log("HelloRetryRequest message received");
    // A retry ends here, before any secret is derived. The answer to the second ClientHello comes
    // in through the top of this method again.
    return rc != kOk ? rc : SendClientHello13();
  }

  // Stays empty when the hello has no key share; the KeyBits test below then returns before the
  // entry is used.
  KeyShareEntry entry;
  if (hasKeyShare) {
    // KeyBits is the mark that pending holds a key share. It must still be 0 here, because the
    // loop below fills it from the share that matches the server's group.
    if (pending.KeyShare().KeyBits != 0) return Fatal(*this, tls_alerts::kIllegalParameter);
    if ((rc = hello.GetKeyShareEntry(entry)) != kOk) {
      return rc == kOutOfMemory ? rc : Fatal(*this, tls_alerts::kDecodeError);
    }
    ByteString name;
    GroupName(entry.Group, name);
    if ((rc = Log(JoinText("Selected Group: ", name.CStr()))) != kOk) return rc;
    // Finds the client's own share for the server's group, which holds the private half. If the
    // server picked a group for which no share was made, nothing is copied, KeyBits stays 0 and
    // the hello is refused.
    for (int i = 0; i < Work().clientKeyShares.Count(); ++i) {
      TlsKeyShare* share = Work().clientKeyShares.At(i);
      if (share != nullptr && share->Group == entry.Group) {
        if ((rc = pending.KeyShare().CopyFrom(*share)) != kOk) return rc;
        break;
      }
    }
  }
  // Without a key share this client (which offers only psk_dhe_ke) has no
  // secret to agree on.
  if (pending.KeyShare().KeyBits == 0) return Fatal(*this, tls_alerts::kIllegalParameter);
  // A public value that does not fit the group is the server's fault, hence illegal_parameter and
  // not a local error code.
  if (pending.KeyShare().SetPeerPublic(entry.KeyExchange) != kOk) return Fatal(*this, tls_alerts::kIllegalParameter);
  // The secrets come before the change of step, because the messages that follow a TLS 1.3
  // ServerHello are encrypted under them.
  if ((rc = DeriveTls13HandshakeSecrets()) != kOk) return rc;
  handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
  return kOk;
}

// ---- TLS 1.2 and earlier -------------------------------------------------------

int TlsEngine::ProcessLegacyServerHello(WireBuffer& message, int bodyLength) {
  int rc = Log("ServerHello message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitServerHello) return RejectUnexpectedMessage("ServerHello");
  WireBuffer in;
  // The view is cut to the smaller of the stated length and the bytes present, so no read below
  // can leave this message, and the caller's cursor stays where it was.
  const int available = bodyLength < message.Remaining() ? bodyLength : message.Remaining();
  in.AttachBytes(message.Bytes(), message.Cursor(), available);
  int version = 0;
  // A body too short for a version gets 0xFFFF, which is no accepted version, and so fails with
  // the same message as an unsupported one.
  if (in.ReadUInt16(version) != kOk) version = 0xFFFF;
  if (!IsServerVersionAcceptable(version)) {
    return ReportStatus(tls_engine_codes::kHandshakeFailed, kNoCommonAlgorithm);
  }
  TlsHandshakeSecrets& pending = Pending();
  int sessionLength = 0, code = 0, compression = 0;
  if ((rc = in.ReadExact(32, pending.serverRandom)) != kOk) return rc;
  pending.version = static_cast<uint16_t>(version);
  if ((rc = in.ReadByte(sessionLength)) != kOk) return rc;
  // A session ID has at most 32 bytes, yet its length byte can say up to 255. A length of 33 ends
  // here, before anything is read for it.
  if (sessionLength > 32) return Fatal(*this, tls_alerts::kIllegalParameter);
  ByteString sessionId;
  if ((rc = in.ReadExact(sessionLength, sessionId)) != kOk) return rc;
  if ((rc = in.ReadUInt16(code)) != kOk || (rc = in.ReadByte(compression)) != kOk) return rc;
  // The hello offered no compression but the null method.
  if (compression != 0) return Fatal(*this, tls_alerts::kIllegalParameter);
  if ((rc = pending.sessionId.CopyFrom(sessionId)) != kOk) return rc;
  const CipherSuite* suite = AcceptableSuite(*this, code, version);
  if (suite == nullptr) return Fatal(*this, tls_alerts::kIllegalParameter);
  if ((rc = SelectSuite(pending, *suite, compression)) != kOk) return rc;
  pending.prfKind = PrfKindFor(*suite, version);

  // Reset before the extensions are read: a hello may have none at all, and results of an earlier
  // handshake must not pass for this one's. renegotiationInfoAgreed is left alone, since the
  // renegotiation check below needs the earlier answer.
  negotiatedAlpn.Clear();
  extendedMasterSecretInUse = 0;
  renegotiationInfoSeen = 0;
  // A hello may end after the compression byte. If anything follows, its length field must cover
  // exactly the rest: a field of 10 with 12 bytes left is a decode error.
  if (in.Remaining() > 0) {
    int extensionsLength = 0;
    if ((rc = in.ReadUInt16(extensionsLength)) != kOk) return rc;
    if (extensionsLength != in.Remaining()) return Fatal(*this, tls_alerts::kDecodeError);
    if ((rc = ParseServerHelloExtensions(in, extensionsLength)) != kOk) return rc;
  }
  // A renegotiation of a connection that agreed on renegotiation_info must
  // carry it again (RFC 5746, 3.5).
  if (!clientVerifyData.IsEmpty() && renegotiationInfoAgreed != 0 && renegotiationInfoSeen == 0) {
    return Fatal(*this, tls_alerts::kHandshakeFailure);
  }

  if ((rc = Log(SelectedVersionText(version))) != kOk) return rc;
  CipherSuite shown(suite->Code);
  ByteString text, shownText;
  text.Format("Selected %s cipher suite", shown.DisplayText(shownText));
  if ((rc = Log(text.CStr())) != kOk) return rc;
  // The step for a full handshake; a resumption below replaces it.
  handshakeStep = TlsHandshakeStep::AwaitServerHelloDone;
  resumed = 0;

  // The server resumes by answering with the ID of the cached session. The ID alone is not enough:
  // pending must already hold the same master secret, or the handshake continues as a full one.
  if (CachedSession().IsValid() && CachedSession().MatchesSessionId(sessionId) &&
      pending.masterSecret.Equals(CachedSession().secret)) {
    // A resumed handshake has no Certificate, key exchange or ServerHelloDone, so the server's
    // Finished is awaited next. The keys are therefore derived here, from the cached master
    // secret.
    handshakeStep = TlsHandshakeStep::AwaitFinished;
    if ((rc = DeriveKeyBlock(pending)) != kOk) return rc;
    if (!Texts().keyLogFile.IsEmpty() && version != tls_versions::kTls13 &&
        (rc = WriteKeyLogLine("CLIENT_RANDOM", pending.clientRandom, pending.masterSecret)) != kOk) {
      return rc;
    }
    // A connection that is already established takes the new session through CopySessionFrom,
    // another through CopyFrom. resumed is set after this has succeeded, so a failure does not
    // leave the connection marked as resumed.
    rc = IsEstablished(currentState) ? currentState.CopySessionFrom(pending) : currentState.CopyFrom(pending, 0);
    if (rc != kOk) return rc;
    resumed = 1;
    return Log("Resuming previous SSL session.");
  }
  return kOk;
}

// Walks the extensions of a TLS 1.2 or earlier hello and applies the three it acts on: extended
// master secret, ALPN and renegotiation_info. Other types pass without effect if they were
// offered, or if the offer is not known. The caller has checked that extensionsLength equals what
// remains in message.
int TlsEngine::ParseServerHelloExtensions(WireBuffer& message, int extensionsLength) {
  TlsClientHello offered;
  const int found = FindOfferedHello(offered);
  if (found == kOutOfMemory) return found;
  const bool known = found == kOk;
  PackedStringList seen;
  int remaining = extensionsLength;
  while (remaining > 0) {
    int type = 0, length = 0;
    int rc = message.ReadUInt16(type);
    if (rc == kOk) rc = message.ReadUInt16(length);
    if (rc == kOk) rc = message.CheckRemaining(length);
    if (rc != kOk) return rc;
    // Each entry takes its body plus 4 bytes for type and length. In a block of 9,
    // renegotiation_info with a 1-byte body leaves 4, and an empty extended_master_secret leaves
    // 0.
    remaining -= length + 4;
    WireBuffer data;
    // The handlers below get a view of one body, and message moves past it first, so an ignored
    // type or a partly read body cannot shift the start of the next extension.
    data.AttachBytes(message.Bytes(), message.Cursor(), length);
    message.Skip(length);
    const int alert = ExtensionAlert(seen, type, known ? &offered : nullptr, false);
    if (alert != 0) return Fatal(*this, alert);
    if ((rc = seen.AppendInt(type)) != kOk) return rc;
    if (type == tls_extension_types::kExtendedMasterSecret) {
      // The answer counts just when this engine has the feature turned on; otherwise it is passed
      // over without an error.
      if (useExtendedMasterSecret != 0) extendedMasterSecretInUse = 1;
    } else if (type == tls_extension_types::kAlpn) {
      TlsExtension answer;
      answer.Type = type;
      if ((rc = answer.Data.Assign(reinterpret_cast<const char*>(data.Bytes()) + data.Cursor(), length)) != kOk) {
        return rc;
      }
      // Returns the alert to send, or 0 when the protocol the server named is acceptable;
      // negotiatedAlpn was cleared before this walk began.
      const int refused = TlsHandshakeSteps::JudgeAlpnAnswer(answer, offered, negotiatedAlpn);
      if (refused != 0) return Fatal(*this, refused);
    } else if (type == kRenegotiationInfo) {
      // The verify data of the previous handshake, client's then server's;
      // empty on a first handshake (RFC 5746, 3.4 and 3.5).
      ByteString expected, got;
      rc = expected.CopyFrom(clientVerifyData);
      if (rc == kOk) rc = expected.AppendString(serverVerifyData);
      if (rc != kOk) return rc;
      // On a first handshake the body must be a single 0 byte. After a handshake with 12-byte
      // verify data it must be 24 and then both values, client's first. A renegotiation also fails
      // if the earlier handshake had not agreed on the extension, and so does any answer while
      // secureRenegotiation is off.
      if (secureRenegotiation == 0 || tls_wire::ReadPrefixed(data, 1, got) != kOk || data.Remaining() != 0 ||
          !got.Equals(expected) || (!clientVerifyData.IsEmpty() && renegotiationInfoAgreed == 0)) {
        return Fatal(*this, tls_alerts::kHandshakeFailure);
      }
      // Agreed outlasts this handshake and is what OnHelloRequest consults later; Seen covers this
      // hello alone and is cleared at the start of the next.
      renegotiationInfoAgreed = 1;
      renegotiationInfoSeen = 1;
    }
  }
  return remaining == 0 ? kOk : Fatal(*this, tls_alerts::kDecodeError);
}

// ---- The client's second flight and renegotiation ------------------------------

int TlsEngine::OnServerHelloDone() {
  int rc = Log("ServerHelloDone message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitServerHelloDone) return RejectUnexpectedMessage("ServerHelloDone");
  // A suite that authenticates the server needs the Certificate the check
  // accepted; a ServerHelloDone without it would leave the server unchecked.
  const CipherSuite& suite = Pending().readSelection.Suite;
  if (!suite.IsAnonymousKind() && !Pending().peerCertificate.IsLoaded()) {
    return RejectUnexpectedMessage("ServerHelloDone");
  }
  // The step moves on before anything is sent, so a write that has to wait leaves the engine
  // expecting the server's Finished.
  handshakeStep = TlsHandshakeStep::AwaitFinished;
  if ((rc = BeginOutputBatch()) != kOk) return rc;
  // The order is fixed by the protocol. CertificateVerify signs the messages before it, so it
  // follows ClientKeyExchange, and Finished is the first message under the new keys, so it follows
  // ChangeCipherSpec.
  if (Pending().certificateRequested != 0) rc = SendCertificate();
  if (rc == kOk) rc = SendClientKeyExchange();
  if (rc == kOk && Pending().certificateRequested != 0) rc = SendCertificateVerify();
  if (rc == kOk) rc = SendChangeCipherSpec();
  if (rc == kOk) rc = SendFinished(Pending());
  // The batch is flushed even after a failed step, so that it does not stay open; the earlier
  // error takes precedence over the result of the flush.
  const int flushed = FlushOutputBatch();
  return rc != kOk ? rc : flushed;
}

// Answers a server's wish to renegotiate with a new ClientHello or with a warning. A server engine
// and a TLS 1.3 connection treat the message as unexpected, since it is sent by servers and TLS
// 1.3 has no renegotiation.
int TlsEngine::OnHelloRequest() {
  int rc = Log("HelloRequest message received; server wants to renegotiate connection");
  if (rc != kOk) return rc;
  if (isClient == 0 || isTls13 != 0) return RejectUnexpectedMessage("HelloRequest");
  // A request that arrives while a handshake is still running is ignored, as TLS 1.2 allows.
  if (handshakeStep != TlsHandshakeStep::Complete) return kOk;
  // Renegotiation only with a server that agreed on renegotiation_info:
  // with any other, a renegotiation could splice an attacker's prefix into
  // this connection (RFC 5746).
  if (renegotiationEnabled != 0 && renegotiationInfoAgreed != 0) {
    // Set before the hello is sent, so that SendClientHello12 already runs with the flag on.
    renegotiating = 1;
    return SendClientHello12();
  }
  if ((rc = Log("Renegotiate is disabled. Send NO_RENEGOTIATION alert message.")) != kOk) return rc;
  // A warning, not a fatal alert: the refusal leaves the present connection in use, and the server
  // decides whether to go on without new keys.
  return SendAlert(tls_alerts::kWarning, tls_alerts::kNoRenegotiation);
}

}  // namespace velquor
