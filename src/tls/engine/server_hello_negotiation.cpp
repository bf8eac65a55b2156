// The server half of hello negotiation: a received ClientHello settles the
// version (the client's order), the suite, the group and key share, the
// TLS 1.3 signature scheme, compression, secure renegotiation (RFC 5746),
// extended master secret, resumption and the server certificate, or earns
// a HelloRetryRequest; then the server flight answers. The TLS 1.3-capable
// path falls back to the TLS 1.0 to 1.2 one when TLS 1.3 is not the outcome.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_values.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/algorithm_names.h"
#include "tls/suites/list_settings.h"
#include "tls/suites/suite_display_names.h"

namespace velquor {

namespace {

// The extension type of renegotiation_info. The legacy path compares raw extension types with it
// while it walks the entries read by hand.
constexpr int kRenegotiationInfo = 0xFF01;
// A suite code no suite can be chosen by: listing it says the same as an empty renegotiation_info
// extension, so it counts only on a first handshake.
constexpr int kEmptyRenegotiationInfoScsv = 0x00FF;
constexpr int kFallbackScsv = 0x5600;
// The handshake type of the synthetic message that replaces the first ClientHello in the
// transcript after a HelloRetryRequest.
constexpr int kMessageHash = 254;
constexpr const char* kNoSuite = "Could not agree on a cipher suite";
constexpr const char* kNoGroup = "Could not agree on a group";
constexpr const char* kNoCompression = "Could not agree on a compression method";
constexpr const char* kBadRenegotiationInfo = "Invalid EXT_RENEGOTIATION_INFO";

// Sends the alert and returns an error in every case, so a caller can write "return Fatal(...)" to
// end the handshake. A send that would block counts as sent and gives -1 like a completed one;
// another send error is returned as it is.
int Fatal(TlsEngine& engine, int alert) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : -1;
}

// A fatal alert, then code reported with text (the alert's error instead
// when it cannot be sent).
int Refuse(TlsEngine& engine, int alert, int code, const char* text) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(code, text);
}

// Suite, group, compression and version disagreements all end here with the same alert and the
// same code, so only the text tells them apart for the owner.
int RefuseHandshake(TlsEngine& engine, const char* text) {
  return Refuse(engine, tls_alerts::kHandshakeFailure, tls_engine_codes::kUnsupportedVersion, text);
}

// An empty list holds nothing, so a caller need not test for one first.
bool Lists(const PackedStringList& codes, int64_t code) {
  for (int i = 0; i < codes.Count(); ++i) {
    if (codes.GetItemAsInt64(i) == code) return true;
  }
  return false;
}

// common := the client's groups (its order) that the setting names. 0 or -1
// for a name of the setting the group table does not accept.
int CommonGroups(const PackedStringList& clientGroups, const ByteString& setting, PackedStringList& common) {
  PackedStringList ours;
  int rc = GroupIdsOfSetting(setting.CStr(), ours);
  // Walking the client's list, not ours, is what keeps its order. With client groups 29, 23, 24
  // and a setting that names 24 and 23, common becomes 23, 24, and callers that take item 0 get
  // 23. Results are appended, so common must come in empty for a fresh answer.
  for (int i = 0; rc == kOk && i < clientGroups.Count(); ++i) {
    const int64_t group = clientGroups.GetItemAsInt64(i);
    if (Lists(ours, group)) rc = common.AppendInt(static_cast<int32_t>(group));
  }
  return rc;
}

// The texts the certificate choice is asked with: the display names of the
// client's known suites and the names of its signature schemes, each
// joined with ","; scsv tells whether the suites hold the renegotiation
// SCSV.
int DescribeOffer(const PackedStringList& suites, const PackedStringList& schemes,
                  ByteString& suiteText, ByteString& schemeText, bool& scsv) {
  scsv = false;
  int rc = kOk;
  for (int i = 0; rc == kOk && i < suites.Count(); ++i) {
    const auto code = static_cast<uint32_t>(suites.GetItemAsInt64(i));
    // Tested before the name lookup below, so the SCSV is noticed whether or not the name table
    // knows it.
    if (code == kEmptyRenegotiationInfoScsv) scsv = true;
    // Codes without a known name, such as reserved values a client mixes in, are left out of the
    // text and are no error.
    if (CipherSuiteKnownName(code) == nullptr) continue;
    ByteString name;
    if ((rc = CipherSuiteDisplayName(code, name)) != kOk) break;
    if (!suiteText.IsEmpty()) rc = suiteText.AppendChar(',');
    if (rc == kOk) rc = suiteText.AppendString(name);
  }
  for (int i = 0; rc == kOk && i < schemes.Count(); ++i) {
    const char* name = SignatureSchemeName(static_cast<int>(schemes.GetItemAsInt64(i)));
    // An unknown scheme has an empty name; skipping it before the comma is written avoids an empty
    // entry in the joined text.
    if (*name == 0) continue;
    if (!schemeText.IsEmpty()) rc = schemeText.AppendChar(',');
    if (rc == kOk) rc = schemeText.AppendText(name);
  }
  return rc;
}

// The highest version enabled, TLS 1.3 included.
int TopEnabledVersion(const TlsEngine& engine) {
  // Counts down through consecutive version numbers and stops at the first enabled one. SSL 3.0 is
  // the answer when nothing above it is enabled, without being tested itself.
  for (int version = tls_versions::kTls13; version > tls_versions::kSsl30; --version) {
    if (engine.IsVersionEnabled(version)) return version;
  }
  return tls_versions::kSsl30;
}

// For a first handshake only: there is no earlier Finished to bind to, so both verify data values
// start empty. In a renegotiation this would wipe the values the client's renegotiation_info is
// compared with.
void TakeSecureRenegotiation(TlsEngine& engine) {
  engine.secureRenegotiation = 1;
  engine.clientVerifyData.Clear();
  engine.serverVerifyData.Clear();
}

// Both directions get the same suite. The compression method is set to 0 after the selection
// because null compression is the only one either hello path accepts.
int SelectSuite(TlsHandshakeSecrets& pending, const CipherSuite& suite) {
  int rc = pending.readSelection.SelectCode(suite.Code);
  if (rc == kOk) rc = pending.writeSelection.SelectCode(suite.Code);
  pending.readSelection.CompressionMethod = 0;
  pending.writeSelection.CompressionMethod = 0;
  return rc;
}

// The parts of a ClientHello body read by hand: every field whole, a
// session id of at most 32 bytes, an even suite list, and an extension
// block (when bytes follow the compression methods) that fills the rest
// of the body exactly, entry by entry.
struct HelloFields {
  int version = 0;
  ByteString random;
  ByteString sessionId;
  PackedStringList suites;
  ByteString compression;
  // This list and extensionData run in parallel: item i of one belongs to item i of the other, so
  // an append to one needs an append to the other. Repeated types stay as separate entries in wire
  // order.
  PackedStringList extensionTypes;
  PackedStringList extensionData;
};

// 0, or 1 when the body is not a well-formed ClientHello.
int ReadHelloFields(const char* body, int length, HelloFields& out) {
  WireBuffer in;
  tls_wire::Attach(in, body, 0, length);
  // A read that fails for want of memory says so; any other failure is a
  // malformed hello.
  auto malformed = [](int rc) { return rc == kOutOfMemory ? rc : 1; };
  ByteString suites;
  // The fields are read in wire order and each read moves the cursor on, so the steps cannot be
  // swapped. The first failure stops the chain, and the length checks in between turn their own
  // failure into 1.
  int rc = in.ReadUInt16(out.version);
  if (rc == kOk) rc = in.ReadExact(32, out.random);
  if (rc == kOk) rc = tls_wire::ReadPrefixed(in, 1, out.sessionId);
  if (rc == kOk && out.sessionId.Length() > 32) rc = 1;
  if (rc == kOk) rc = tls_wire::ReadPrefixed(in, 2, suites);
  if (rc == kOk && (suites.Length() & 1) != 0) rc = 1;
  if (rc == kOk) rc = tls_wire::ReadPrefixed(in, 1, out.compression);
  if (rc != kOk) return malformed(rc);
  for (int i = 0; i + 1 < suites.Length(); i += 2) {
    // Two bytes, high one first, make a code: 0x13 0x01 gives 0x1301. The even length checked
    // above means no byte is left over.
    if (out.suites.AppendInt((suites.Bytes()[i] << 8) | suites.Bytes()[i + 1]) != kOk) return kOutOfMemory;
  }
  // A hello may end after the compression methods; both extension lists then stay empty.
  if (in.Remaining() == 0) return kOk;
  ByteString block;
  if ((rc = tls_wire::ReadPrefixed(in, 2, block)) != kOk) return malformed(rc);
  if (in.Remaining() != 0) return 1;
  WireBuffer entries;
  tls_wire::Attach(entries, block);
  // An entry needs at least four bytes, two of type and two of length. A block of five bytes whose
  // first entry has length 0 leaves one stray byte, the next type read fails, and the hello is
  // malformed.
  while (entries.Remaining() > 0) {
    int type = 0;
    ByteString data;
    rc = entries.ReadUInt16(type);
    if (rc == kOk) rc = tls_wire::ReadPrefixed(entries, 2, data);
    if (rc != kOk) return malformed(rc);
    if (out.extensionTypes.AppendInt(type) != kOk || out.extensionData.AppendBytes(data.Data(), data.Length()) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

}  // namespace

// ---- Shared: the owner's certificate choice ----------------------------------

int TlsEngine::SelectServerCertificate(const char* suiteText, const char* schemeText) {
  // The owner is asked with copies of the current certificate settings, and the copies are
  // compared with the originals afterwards to see whether anything was changed. Both hello paths
  // call this before the suite selection that counts, since that selection depends on
  // localCertificate.
  int storeType = localCertificate.StoreType();
  ByteString store, subject;
  WipingStringBuffer password;
  int rc = store.CopyFrom(localCertificate.Store());
  if (rc == kOk) rc = password.CopyFrom(localCertificate.Password());
  if (rc == kOk) rc = subject.CopyFrom(localCertificate.Subject());
  if (rc == kOk) rc = RequestClientCertificate(suiteText, schemeText, storeType, store, password, subject);
  if (rc != kOk) return rc;
  // Nothing changed, so the certificate is not loaded again and the pending copy stays as it is.
  if (storeType == localCertificate.StoreType() && store.Equals(localCertificate.Store()) &&
      password.Equals(localCertificate.Password()) && subject.Equals(localCertificate.Subject())) {
    return kOk;
  }
  // The load comes first, then the copy into the pending secrets, because ServerKeyExchange signs
  // with Pending().ownCertificate. Without the copy it would sign with the earlier certificate.
  if ((rc = localCertificate.Load(storeType, store, password.CStr(), subject.CStr())) != kOk) return rc;
  if ((rc = Pending().ownCertificate.CopyCertificateFrom(localCertificate)) != kOk) return rc;
  return Log("The certificate is changed in the event SSLConnectionRequest.");
}

// ---- TLS 1.3 enabled --------------------------------------------------------------

int TlsEngine::ProcessClientHello(WireBuffer& message, int bodyLength) {
  // A renegotiation keeps the framing of the connection until the version
  // is settled.
  const bool renegotiation = handshakeStep == TlsHandshakeStep::Complete;
  isTls13 = !renegotiation || currentState.version == tls_versions::kTls13 ? 1 : 0;
  // A hello that answers a HelloRetryRequest comes through here again, so the identity and ticket
  // found for the first hello must not carry over.
  selectedPskIdentity = -1;
  Work().receivedTicket.Clear();
  // The hello is read and judged within this call; it is kept no longer.
  TlsClientHello clientHello;
  // The start is remembered because the fallback attaches a new buffer to the same body and has
  // the legacy path read it from the beginning. A negative or too large length is cut to what the
  // message holds.
  const int bodyStart = message.Cursor();
  if (bodyLength > message.Remaining() || bodyLength < 0) bodyLength = message.Remaining();
  const char* body = reinterpret_cast<const char*>(message.Bytes()) + bodyStart;
  auto fallBack = [&]() {
    // The hello after a HelloRetryRequest must stay with TLS 1.3.
    if (Pending().helloRetryRequest != 0 && !renegotiation) return Fatal(*this, tls_alerts::kIllegalParameter);
    isTls13 = 0;
    // With TLS 1.3 as the only enabled protocol there is nothing to fall back to, so the refusal
    // happens here with a text that names the cause.
    if (enabledProtocols == tls_protocol_bits::kTls13) {
      return RefuseHandshake(*this, "Could not agree on tls version. Only tls 1.3 is accepted.");
    }
    WireBuffer again;
    again.AttachBytes(message.Bytes(), bodyStart, bodyLength);
    return ProcessLegacyClientHello(again, bodyLength);
  };
  HelloFields fields;
  // The strict structural check runs before the full parse. A result of 1 earns decode_error;
  // another failure is want of memory and is returned without an alert.
  int rc = ReadHelloFields(body, bodyLength, fields);
  if (rc == 1) return Fatal(*this, tls_alerts::kDecodeError);
  if (rc != kOk) return rc;
  // The whole message, its header made again from the body.
  const char header[4] = {1, static_cast<char>(bodyLength >> 16), static_cast<char>(bodyLength >> 8),
                          static_cast<char>(bodyLength)};
  // Type 1 and a three-byte length go before the body: a body of 517 bytes (0x000205) gets the
  // header 01 00 02 05.
  rc = clientHello.RawMessage.Assign(header, 4);
  if (rc == kOk) rc = clientHello.RawMessage.AppendBytes(body, bodyLength);
  if (rc != kOk) return rc;
  int offset = 0;
  if ((rc = clientHello.Parse(body, offset, bodyLength)) != kOk) {
    return rc == kOutOfMemory ? rc : Fatal(*this, tls_alerts::kDecodeError);
  }

  int version = 0;
  if ((rc = NegotiateVersion(clientHello, 0, version)) != kOk) return rc;
  if (version != tls_versions::kTls13) return fallBack();

  PackedStringList clientGroups, common;
  const TlsExtension* groupsExtension = clientHello.Extensions.Find(tls_extension_types::kSupportedGroups);
  if (groupsExtension != nullptr) {
    if ((rc = groupsExtension->GetSupportedGroups(clientGroups)) != kOk) {
      return rc == kOutOfMemory ? rc : Fatal(*this, tls_alerts::kDecodeError);
    }
    if ((rc = CommonGroups(clientGroups, Texts().tls13SupportedGroups, common)) != kOk) return rc;
  }
  CipherSuite suite;
  // Null means the client sent no supported_groups extension, while an empty list means it sent
  // one without a group we accept. The suite selection is told which of the two it is; the group
  // check further down refuses both.
  const PackedStringList* groups = groupsExtension != nullptr ? &common : nullptr;
  const int selected = CipherSuite::SelectForServer(clientHello.CipherSuites, &localCertificate, groups,
                                                    Texts().enabledCipherSuites.CStr(), requestClientCertificate, 1,
                                                    tls_versions::kTls13, suite);
  // This first selection only decides whether to leave TLS 1.3. Its failures are not acted on,
  // because the owner may still change the certificate; the second selection below is the one that
  // counts and reports them.
  if (selected == kOk && suite.MinimumVersion != tls_versions::kTls13) {
    if ((rc = Log("No TLS1.3 cipher suite is selected, disable TLS1.3")) != kOk) return rc;
    return fallBack();
  }

  if (renegotiation) {
    if (renegotiationEnabled == 0) {
      // The alert is a warning, and its send result is returned in place of an error, so declining
      // does not by itself end the connection.
      if ((rc = Log("Renegotiate is disabled. Send NO_RENEGOTIATION alert message.")) != kOk) return rc;
      return SendAlert(tls_alerts::kWarning, tls_alerts::kNoRenegotiation);
    }
    // TLS 1.3 has no renegotiation; a renegotiation of an earlier version
    // stays below TLS 1.3.
    if (currentState.version == tls_versions::kTls13) return RejectUnexpectedMessage("ClientHello");
    return fallBack();
  }
  if (handshakeStep != TlsHandshakeStep::AwaitClientHello) return RejectUnexpectedMessage("ClientHello");

  TlsHandshakeSecrets& pending = Pending();
  if ((rc = Log(EnabledVersionsText())) != kOk) return rc;
  // The hello that answers a HelloRetryRequest continues the handshake already under way, so the
  // pending state is not reset. The retry flag is needed again at the key share check, which
  // allows no second retry.
  const bool secondHello = pending.helloRetryRequest != 0 && IsEstablished(pending);
  if (!secondHello && (rc = ResetConnectionState(pending)) != kOk) return rc;
  pending.clientHelloVersion = static_cast<uint16_t>(clientHello.LegacyVersion);
  pending.version = tls_versions::kTls13;
  if ((rc = pending.clientRandom.CopyFrom(clientHello.Random)) != kOk) return rc;
  TlsSessionCache* sessions = Sessions();
  TlsSessionCacheEntry* cached = sessions != nullptr ? sessions->FindById(clientHello.SessionId) : nullptr;
  ByteString listText;
  // The list is for the log only, so a failure to format it costs the text and not the handshake.
  if (FormatCipherSuiteList(clientHello.CipherSuites, listText) != kOk) listText.Clear();
  if ((rc = Log(listText.CStr())) != kOk) return rc;

  // TLS 1.3 wants exactly one method, the null one. A list of 1, 0 is refused here, although the
  // legacy path, which only looks for a 0 anywhere, would take it.
  if (clientHello.CompressionMethods.Count() != 1 || clientHello.CompressionMethods.GetItemAsInt64(0) != 0) {
    return RefuseHandshake(*this, kNoCompression);
  }
  PackedStringList schemes;
  LazyPointerArray<KeyShareEntry> shares;
  if (const TlsExtension* e = clientHello.Extensions.Find(tls_extension_types::kSignatureAlgorithms)) {
    if ((rc = e->GetSignatureAlgorithms(schemes)) != kOk) {
      return rc == kOutOfMemory ? rc : Fatal(*this, tls_alerts::kDecodeError);
    }
  }
  if (const TlsExtension* e = clientHello.Extensions.Find(tls_extension_types::kKeyShare)) {
    if ((rc = e->GetKeyShares(shares)) == kOutOfMemory) return rc;
    if (rc != kOk) return Fatal(*this, tls_alerts::kDecodeError);
  }

  if (TlsExtension* e = clientHello.Extensions.Find(tls_extension_types::kPreSharedKey)) {
    // The binders cover the transcript up to this hello (after a
    // HelloRetryRequest: message_hash, the retry request, then this hello).
    WireBuffer extension, helloBytes;
    tls_wire::Attach(extension, e->Data);
    helloBytes.AttachBytes(reinterpret_cast<const char*>(transcript.Bytes()), 0, transcript.Length());
    int identity = -1;
    if ((rc = CheckPreSharedKey(extension, helloBytes, identity, Work().receivedTicket)) != kOk) return rc;
    // An identity of 0 or more is the position of the accepted ticket, whose secret becomes the
    // resumption secret. With -1 the secret is cleared and a full handshake follows.
    selectedPskIdentity = identity;
    rc = identity >= 0 ? Work().resumedMasterSecret.CopyFrom(Work().receivedTicket.secret)
                       : Work().resumedMasterSecret.Clear();
    if (rc != kOk) return rc;
    Work().ticketNonce.Clear();
    resumed = identity >= 0 ? 1 : 0;
    // Early data could be replayed and this server keeps no replay check:
    // it is never accepted, the client sends its data after the handshake.
    earlyDataAccepted = 0;
  } else {
    resumed = 0;
    earlyDataAccepted = 0;
  }
  if (clientHello.Extensions.Find(tls_extension_types::kExtendedMasterSecret) != nullptr &&
      useExtendedMasterSecret != 0) {
    extendedMasterSecretInUse = 1;
  }

  ByteString suiteText, schemeText;
  bool scsv = false;
  if ((rc = DescribeOffer(clientHello.CipherSuites, schemes, suiteText, schemeText, scsv)) != kOk) return rc;
  if (scsv) TakeSecureRenegotiation(*this);
  if ((rc = SelectServerCertificate(suiteText.CStr(), schemeText.CStr())) != kOk) return rc;

  if (schemes.Count() == 0) return Fatal(*this, tls_alerts::kHandshakeFailure);
  PackedStringList ours;
  // Must follow the certificate choice, because the schemes we can offer depend on the certificate
  // now in place.
  if ((rc = SelectOwnSignatureSchemes(localCertificate, Texts().tls13SignatureAlgorithms.CStr(), ours)) != kOk) {
    return rc;
  }
  int scheme = 0;
  // The client's order decides, and 0 means nothing found yet. If it lists 0x0804 then 0x0403 and
  // ours holds only 0x0403, the second pass picks 0x0403.
  for (int i = 0; i < schemes.Count() && scheme == 0; ++i) {
    if (Lists(ours, schemes.GetItemAsInt64(i))) scheme = static_cast<int>(schemes.GetItemAsInt64(i));
  }
  if (scheme == 0) return RefuseHandshake(*this, kNoSuite);
  pending.remoteSignatureSchemeCode = scheme;
  pending.localSignatureSchemeCode = scheme;

  // Selected again with the certificate the owner has settled on. A suite below TLS 1.3 is refused
  // at this point, since the time to fall back has passed.
  rc = CipherSuite::SelectForServer(clientHello.CipherSuites, &localCertificate, groups,
                                    Texts().enabledCipherSuites.CStr(), requestClientCertificate, 1,
                                    tls_versions::kTls13, suite);
  if (rc == tls_suite_codes::kNoSuiteQualifies || (rc == kOk && suite.MinimumVersion != tls_versions::kTls13)) {
    return RefuseHandshake(*this, kNoSuite);
  }
  if (rc != kOk) return rc;
  if ((rc = Log(SelectedVersionText(tls_versions::kTls13))) != kOk) return rc;
  ByteString shown;
  if ((rc = Log(JoinText("Selected Cipher Suite: ", suite.DisplayText(shown)))) != kOk) return rc;
  // Also catches a hello without supported_groups. From here on common has an item 0, which the
  // retry request relies on.
  if (common.Count() == 0) return RefuseHandshake(*this, kNoGroup);
  // A ticket resumes only under a suite of its own hash (RFC 8446, 4.2.11);
  // otherwise the handshake is a full one.
  if (resumed != 0) {
    // A ticket issued under a SHA-256 suite does not resume when a SHA-384 suite is selected now.
    // The flag, the identity and the secret are dropped together, so no half-resumed state
    // remains.
    const CipherSuite* ticketSuite = CipherSuite::FindByCode(static_cast<uint32_t>(Work().receivedTicket.cipherSuite));
    if (ticketSuite == nullptr || ticketSuite->MacAlgorithm != suite.MacAlgorithm) {
      resumed = 0;
      selectedPskIdentity = -1;
      if ((rc = Work().resumedMasterSecret.Clear()) != kOk) return rc;
    }
  }

  const KeyShareEntry* share = nullptr;
  for (int i = 0; i < shares.Count() && share == nullptr; ++i) {
    const KeyShareEntry* entry = shares.At(i);
    // The first share that is for a common group and not empty wins, so the order of the client's
    // shares matters here, not the order of its group list.
    if (entry != nullptr && Lists(common, entry->Group) && !entry->KeyExchange.IsEmpty()) share = entry;
  }
  if (share == nullptr) {
    // One retry is the limit: a second hello that still brings no usable share ends the handshake
    // instead of starting a loop.
    if (pending.helloRetryRequest != 0) return Fatal(*this, tls_alerts::kDecodeError);
    // A HelloRetryRequest for the first common group; the transcript
    // becomes message_hash(ClientHello) (RFC 8446, 4.4.1).
    if ((rc = pending.sessionId.CopyFrom(clientHello.SessionId)) != kOk) return rc;
    // The suite and its PRF kind must be in place before the transcript is hashed, because the
    // suite fixes the hash.
    if ((rc = pending.readSelection.SelectCode(suite.Code)) != kOk) return rc;
    pending.prfKind = suite.PrfKind;
    ByteString hash;
    // The hash is taken before the transcript is emptied. With SHA-256 the new transcript is FE 00
    // 00 20 and 32 hash bytes, 36 in all; the 16-bit zero and the single byte together form the
    // three-byte length.
    if ((rc = pending.TranscriptHash(transcript, hash)) != kOk) return rc;
    rc = transcript.AssignBytes(nullptr, 0, 0);
    if (rc == kOk) rc = transcript.PutByte(kMessageHash);
    if (rc == kOk) rc = transcript.PutUInt16(0);
    if (rc == kOk) rc = transcript.PutByte(hash.Length());
    if (rc == kOk) rc = transcript.PutBytes(hash.Data(), 0, hash.Length());
    if (rc != kOk) return rc;
    return SendHelloRetryRequest(pending, static_cast<int>(suite.Code), static_cast<int>(common.GetItemAsInt64(0)));
  }

  ByteString groupName;
  GroupName(share->Group, groupName);
  if ((rc = Log(JoinText("Selected Group: ", groupName.CStr()))) != kOk) return rc;
  TlsKeyShare& own = pending.KeyShare();
  // The share object lives in the pending secrets, so what an earlier use left there is cleared
  // before the server side of this exchange is filled in.
  own.Clear();
  own.IsClient = 0;
  own.Group = share->Group;
  // A group without a curve gives a negative index and is handled as finite-field Diffie-Hellman.
  // For a curve, both keys need the index before the own key is generated.
  const int curve = TlsKeyShare::CurveOfGroup(share->Group);
  if (curve >= 0) {
    own.IsEc = 1;
    own.PeerKey.curveIndex = curve;
    own.LocalKey.curveIndex = curve;
    rc = own.GenerateEc();
  } else {
    rc = own.InitDh(0, share->Group, 1);
  }
  if (rc != kOk) return rc;
  // A client value that is no point of the curve, or outside 2 .. p-2, ends
  // the handshake before the key schedule uses it.
  if (own.SetPeerPublic(share->KeyExchange) != kOk || own.ComputeDhSecret() != kOk) {
    return Fatal(*this, tls_alerts::kIllegalParameter);
  }
  // The client's session id is kept because a TLS 1.3 ServerHello echoes it; it does not make the
  // handshake a resumed one.
  if ((rc = pending.sessionId.CopyFrom(clientHello.SessionId)) != kOk) return rc;
  if ((rc = SelectSuite(pending, suite)) != kOk) return rc;
  pending.prfKind = suite.PrfKind;
  return SendServerFlight(cached);
}

// ---- TLS 1.2 and earlier ---------------------------------------------------------------

int TlsEngine::ProcessLegacyClientHello(WireBuffer& message, int bodyLength) {
  int rc = kOk;
  const bool renegotiation = handshakeStep == TlsHandshakeStep::Complete;
  if (renegotiation) {
    // Only a connection that agreed on secure renegotiation (RFC 5746)
    // renegotiates: without it an attacker's prefix could be spliced in
    // front of the client's traffic.
    if (renegotiationEnabled == 0 || secureRenegotiation == 0) {
      if ((rc = Log("Renegotiate is disabled. Send NO_RENEGOTIATION alert message.")) != kOk) return rc;
      return SendAlert(tls_alerts::kWarning, tls_alerts::kNoRenegotiation);
    }
  } else if (handshakeStep != TlsHandshakeStep::AwaitClientHello) {
    return RejectUnexpectedMessage("ClientHello");
  }
  if ((rc = Log(EnabledVersionsText())) != kOk) return rc;
  TlsHandshakeSecrets& pending = Pending();
  // Comes before anything is taken from the hello: the version, the randoms and the key share set
  // below belong to the fresh state.
  if ((rc = ResetConnectionState(pending)) != kOk) return rc;

  if (bodyLength > message.Remaining() || bodyLength < 0) bodyLength = message.Remaining();
  const char* body = reinterpret_cast<const char*>(message.Bytes()) + message.Cursor();
  HelloFields fields;
  if ((rc = ReadHelloFields(body, bodyLength, fields)) == 1) return Fatal(*this, tls_alerts::kDecodeError);
  if (rc != kOk) return rc;
  TlsClientHello hello;
  int offset = 0;
  if ((rc = hello.Parse(body, offset, bodyLength)) != kOk) {
    return rc == kOutOfMemory ? rc : Fatal(*this, tls_alerts::kDecodeError);
  }
  pending.clientHelloVersion = static_cast<uint16_t>(hello.LegacyVersion);
  int version = 0;
  if ((rc = NegotiateVersion(hello, 1, version)) != kOk) return rc;
  isTls13 = 0;
  if (IsVersionEnabled(tls_versions::kTls13)) {
    // RFC 8446, 4.1.3: the client sees that TLS 1.3 was passed over.
    static constexpr char kSentinel[8] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44, 0x01};
    // The last 8 of the 32 random bytes are overwritten, so serverRandom must already be filled.
    // The final byte stays 1 when TLS 1.2 was settled and becomes 0 for an earlier version.
    char* tail = pending.serverRandom.MutableData() + 24;
    std::memcpy(tail, kSentinel, 8);
    if (version != tls_versions::kTls12) tail[7] = 0;
  }
  pending.version = static_cast<uint16_t>(version);
  // With TLS 1.2 as the highest enabled version, a hello that carries the SCSV and settles on TLS
  // 1.1 is refused, while one that settles on TLS 1.2 goes on. A renegotiation is exempt, as it is
  // no retried connection.
  if (!renegotiation && Lists(fields.suites, kFallbackScsv) && version < TopEnabledVersion(*this)) {
    // RFC 7507: a client that retried at a lower version than both sides
    // speak was pushed down by whoever broke its first attempt.
    return Refuse(*this, tls_alerts::kInappropriateFallback, tls_engine_codes::kUnsupportedVersion,
                  "Inappropriate fallback: the client retried below the highest version both sides enable");
  }
  if ((rc = pending.clientRandom.CopyFrom(fields.random)) != kOk) return rc;
  TlsSessionCache* sessions = Sessions();
  TlsSessionCacheEntry* cached = sessions != nullptr ? sessions->FindById(fields.sessionId) : nullptr;
  ByteString listText;
  if (FormatCipherSuiteList(fields.suites, listText) != kOk) listText.Clear();
  if ((rc = Log(listText.CStr())) != kOk) return rc;
  // The null method may stand anywhere in the list. The empty test comes first so that memchr is
  // not called without data.
  if (fields.compression.IsEmpty() || std::memchr(fields.compression.Data(), 0, fields.compression.Length()) == nullptr) {
    return RefuseHandshake(*this, kNoCompression);
  }

  PackedStringList common, schemes;
  bool sawRenegotiationInfo = false;
  for (int i = 0; i < fields.extensionTypes.Count(); ++i) {
    const int type = static_cast<int>(fields.extensionTypes.GetItemAsInt64(i));
    WireBuffer data;
    data.AttachBytes(fields.extensionData.GetItem(i), 0, fields.extensionData.GetItemLength(i));
    const int length = data.Length();
    if (type == tls_extension_types::kSupportedGroups || type == tls_extension_types::kSignatureAlgorithms) {
      PackedStringList ids;
      // The vector must fill the extension exactly, so the count read is compared with the whole
      // length. An extension under two bytes gives -1, which never equals its length and ends in
      // the same decode_error.
      const int read = length < 2 ? -1 : TlsHandshakeSteps::ReadIntegerVector(data, 2, 2, ids);
      if (read == TlsHandshakeSteps::kVectorOutOfMemory) return kOutOfMemory;
      if (read != length || Lists(ids, -1)) return Fatal(*this, tls_alerts::kDecodeError);
      if (type == tls_extension_types::kSupportedGroups) {
        if ((rc = CommonGroups(ids, Texts().tls12SupportedGroups, common)) != kOk) return rc;
      } else {
        if ((rc = schemes.CopyFrom(ids)) != kOk) return rc;
        // The pairs the ServerKeyExchange signature must come from.
        Work().peerSignatureAlgorithms.Clear();
        // The codes are stored again as wire byte pairs, 0x0403 as 04 03, which is the form the
        // ServerKeyExchange signer scans. If that list is empty, the signer uses its default pair.
        for (int j = 0; j < ids.Count(); ++j) {
          const auto code = static_cast<uint32_t>(ids.GetItemAsInt64(j));
          const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
          if ((rc = Work().peerSignatureAlgorithms.AppendBytes(pair, 2)) != kOk) return rc;
        }
      }
    } else if (type == tls_extension_types::kExtendedMasterSecret) {
      if (useExtendedMasterSecret != 0) extendedMasterSecretInUse = 1;
    } else if (type == kRenegotiationInfo) {
      // The client's verify data of the previous handshake: none on a
      // first handshake (RFC 5746, 3.6 and 3.7).
      ByteString verifyData;
      // On a first handshake clientVerifyData is empty, so only an empty value matches. In a
      // renegotiation an empty value is refused outright, and any other must equal the verify data
      // kept from the previous handshake.
      if (tls_wire::ReadPrefixed(data, 1, verifyData) != kOk || data.Remaining() != 0 ||
          (verifyData.IsEmpty() && renegotiation) || !verifyData.Equals(clientVerifyData)) {
        return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kBadRecord, kBadRenegotiationInfo);
      }
      sawRenegotiationInfo = true;
      // A renegotiation keeps the verify data, as the answer to the client is built from it under
      // RFC 5746. A first handshake starts with it empty.
      if (renegotiation) {
        secureRenegotiation = 1;
        renegotiating = 1;
        if ((rc = Log("Rehandshake start")) != kOk) return rc;
      } else {
        TakeSecureRenegotiation(*this);
      }
    }
  }

  ByteString suiteText, schemeText;
  bool scsv = false;
  if ((rc = DescribeOffer(fields.suites, schemes, suiteText, schemeText, scsv)) != kOk) return rc;
  // RFC 5746 forbids the SCSV in a renegotiation. Refusing it here also ensures that the call
  // below, which clears the verify data, runs on first handshakes only.
  if (scsv && renegotiation) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kBadRecord, kBadRenegotiationInfo);
  }
  // A renegotiation must carry the previous verify data.
  if (renegotiation && !sawRenegotiationInfo) return Fatal(*this, tls_alerts::kHandshakeFailure);
  if (scsv) TakeSecureRenegotiation(*this);
  if ((rc = SelectServerCertificate(suiteText.CStr(), schemeText.CStr())) != kOk) return rc;

  CipherSuite suite;
  // One selection is enough on this path, because the certificate is already settled. The group
  // list is passed even when the client sent no groups; it is then empty.
  rc = CipherSuite::SelectForServer(fields.suites, &localCertificate, &common, Texts().enabledCipherSuites.CStr(),
                                    requestClientCertificate, 0, version, suite);
  if (rc == tls_suite_codes::kNoSuiteQualifies) return RefuseHandshake(*this, kNoSuite);
  if (rc != kOk) return rc;
  if ((rc = Log(SelectedVersionText(version))) != kOk) return rc;
  ByteString shown;
  if ((rc = Log(JoinText("Selected Cipher Suite: ", suite.DisplayText(shown)))) != kOk) return rc;

  // Fixed ECDH must use the curve of the certificate's own key, whatever the client listed first.
  // Ephemeral and anonymous ECDH take the first common group. For other kinds the group stays -1
  // and no curve is prepared here.
  const int kind = suite.KeyExchangeKind;
  int group = -1;
  if (kind == kKxEcdhEcdsa || kind == kKxEcdhRsa) {
    int keyType = 0, curve = -1;
    if ((rc = localCertificate.ReadCertificateKey(keyType, curve)) != kOk) return rc;
    group = TlsKeyShare::GroupOfCurve(curve);
    if (keyType != kTlsKeyEc || group < 0) return RefuseHandshake(*this, kNoGroup);
  } else if (kind == kKxEcdheEcdsa || kind == kKxEcdheRsa || kind == kKxEcdhAnon) {
    if (common.Count() == 0) return RefuseHandshake(*this, kNoGroup);
    group = static_cast<int>(common.GetItemAsInt64(0));
  }
  if (group >= 0) {
    ByteString groupName;
    GroupName(group, groupName);
    if ((rc = Log(JoinText("Selected Group: ", groupName.CStr()))) != kOk) return rc;
    // Only the curve is recorded at this point. For an ephemeral suite SendServerKeyExchangeEcdhe
    // generates the key later from this same share.
    TlsKeyShare& share = pending.KeyShare();
    share.Clear();
    share.IsClient = 0;
    share.IsEc = 1;
    share.Group = group;
    share.PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(group);
    share.LocalKey.curveIndex = share.PeerKey.curveIndex;
  }

  // A session id the cache does not know is not repeated to the client; it gets a new random one
  // of 32 bytes. A known id is kept, and the cached entry goes on to the server flight.
  if (cached == nullptr) {
    rc = FillTlsRandom(32, pending.sessionId);
  } else {
    rc = pending.sessionId.CopyFrom(fields.sessionId);
  }
  if (rc == kOk) rc = SelectSuite(pending, suite);
  if (rc != kOk) return rc;
  // A suite brings its own PRF from TLS 1.2 on; for earlier versions the kind is 0 whatever the
  // suite says. ServerKeyExchange reads this value to choose between SHA-384 (kind 2) and SHA-256.
  pending.prfKind =
      version == tls_versions::kTls12 || version == tls_versions::kTls13 || version == tls_protocol_bits::kDtls12
          ? suite.PrfKind
          : 0;
  return SendServerFlight(cached);
}

}  // namespace velquor
