// The client's key exchange of SSL 3.0 to TLS 1.2: the server's
// ServerKeyExchange (RSA export, ECDHE or DHE parameters with the server's
// signature over them, checked against the signature algorithms this client
// offered) and the client's own ClientKeyExchange (RSA-encrypted premaster,
// ECDH point or DH value), after which the master secret and the key block
// are derived and the premaster is wiped.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/messages/handshake_values.h"
#include "tls/messages/hello_records.h"
#include "tls/messages/wire_fields.h"
#include "tls/suites/algorithm_names.h"

namespace velquor {

namespace {

constexpr int kNamedCurve = 3;
constexpr int kPremasterLength = 48;
// A DHE prime below 2048 bits is refused (RFC 7919's smallest group; a
// 1024-bit one is within reach of precomputation); so is one above 8192
// bits (the largest RFC 7919 group), whose arithmetic a server could use to
// tie up the client.
constexpr int kMinimumDhPrimeBits = 2048;
constexpr int kMaximumDhPrimeBytes = 1024;
constexpr const char* kInvalidMessage = "Invalid ServerKeyExchange message received.";
constexpr const char* kInvalidValue = "Invalid key exchange value in ServerKeyExchange.";

// A fatal alert, then code reported with text (the alert's write error
// instead when it fails).
int Refuse(TlsEngine& engine, int alert, int code, const char* text) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(code, text);
}

// The number of significant bits of a big-endian magnitude.
int BitLength(const ByteString& magnitude) {
  int i = 0;
  while (i < magnitude.Length() && magnitude.Bytes()[i] == 0) ++i;
  if (i == magnitude.Length()) return 0;
  int bits = 8 * (magnitude.Length() - i);
  for (uint8_t top = magnitude.Bytes()[i]; (top & 0x80) == 0; top = static_cast<uint8_t>(top << 1)) --bits;
  return bits;
}

int Malformed(TlsEngine& engine) {
  return Refuse(engine, tls_alerts::kDecodeError, tls_engine_codes::kHandshakeFailed, kInvalidMessage);
}

// The hash of a TLS 1.2 SignatureAndHashAlgorithm code: hash bytes 1 to 6
// name the hash (the certificate's key decides the signature), the RSA-PSS
// schemes their hash with PSS. Other codes keep the default given.
bool Tls12SignatureHash(int code, const char*& hashName, int& usePss) {
  static constexpr const char* kHashes[] = {"MD5", "SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
  const int hash = code >> 8;
  if (hash >= 1 && hash <= 6) {
    hashName = kHashes[hash - 1];
    usePss = 0;
    return true;
  }
  switch (code) {
    case 0x0804: case 0x0809: hashName = "SHA256"; break;
    case 0x0805: case 0x080A: hashName = "SHA384"; break;
    case 0x0806: case 0x080B: hashName = "SHA512"; break;
    default: return false;
  }
  usePss = 1;
  return true;
}

// Whether the client offered the TLS 1.2 signature algorithm code: in the
// signature_algorithms extension of its hello, or, without one, SHA-1 with
// any signature (RFC 5246, 7.4.1.4.1). 1 or 0; 200 when memory ran out
// before the offer was read.
int WasOffered(const TlsEngine& engine, int code) {
  TlsClientHello hello;
  const TlsExtension* offer = nullptr;
  int rc = engine.FindOfferedHello(hello);
  if (rc == kOutOfMemory) return rc;
  if (rc == kOk) offer = hello.Extensions.Find(tls_extension_types::kSignatureAlgorithms);
  if (offer == nullptr) return (code >> 8) == 2 ? 1 : 0;
  PackedStringList codes;
  if ((rc = offer->GetSignatureAlgorithms(codes)) != kOk) return rc == kOutOfMemory ? rc : 0;
  for (int i = 0; i < codes.Count(); ++i) {
    if (codes.GetItemAsInt64(i) == code) return 1;
  }
  return 0;
}

// Reads the TLS 1.2 algorithm code of a signature and settles the hash:
// an offered code that names one, else the default with the log line
// unknownFormat. 0, or the code of a refusal.
int ReadSignatureAlgorithm(TlsEngine& engine, WireBuffer& in, const char* unknownFormat, const char*& hashName,
                           int& usePss) {
  int code = 0;
  if (in.ReadUInt16(code) != kOk) return Malformed(engine);
  const int offered = WasOffered(engine, code);
  if (offered == kOutOfMemory) return offered;
  if (offered == 0) {
    ByteString text;
    text.Format("The ServerKeyExchange is signed with an algorithm this client did not offer (0x%04x).", code);
    return Refuse(engine, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed, text.CStr());
  }
  usePss = 0;
  if (!Tls12SignatureHash(code, hashName, usePss)) {
    ByteString text;
    text.Format(unknownFormat, code);
    engine.Log(text.CStr());
  }
  return kOk;
}

// params = the bytes of the body from start to the cursor.
int SignedParams(const WireBuffer& in, int start, ByteString& params) {
  return params.Assign(reinterpret_cast<const char*>(in.Bytes()) + start, in.Cursor() - start);
}

// The signature check, the scheme text, and the share taken into
// Pending(); a share of an anonymous suite is taken unsigned.
int FinishServerParams(TlsEngine& engine, WireBuffer& in, const ByteString& params, TlsKeyShare& share,
                       bool anonymous, const char* hashName, int usePss) {
  int rc = kOk;
  if (!anonymous) {
    if ((rc = engine.VerifyKeyExchangeSignature(params, in, hashName, usePss)) != kOk) return rc;
    rc = TlsEngine::FormatSignatureSchemeName(&engine.Pending().peerCertificate, hashName, usePss,
                                              engine.remoteSignatureScheme);
    if (rc != kOk) return rc;
  } else if (in.Remaining() != 0) {
    return Malformed(engine);
  }
  return engine.Pending().KeyShare().CopyFrom(share);
}

bool IsRsaSignedKind(int kind) {
  return kind == kKxRsa || kind == kKxRsaExport || kind == kKxDhRsa || kind == kKxDheRsa ||
         kind == kKxDheRsaExport || kind == kKxEcdheRsa;
}

}  // namespace

// ---- ServerKeyExchange -------------------------------------------------------

int TlsEngine::ProcessServerKeyExchange(WireBuffer& message, int bodyLength) {
  int rc = Log("ServerKeyExchange message received");
  if (rc != kOk) return rc;
  if (handshakeStep != TlsHandshakeStep::AwaitServerHelloDone || isClient == 0) {
    return RejectUnexpectedMessage("ServerKeyExchange");
  }
  const CipherSuite& suite = Pending().readSelection.Suite;
  // One ServerKeyExchange per handshake, and for a suite that signs it
  // only after the Certificate it is checked with.
  if (Pending().KeyShare().KeyBits != 0 || Pending().hasTemporaryRsaKey != 0 ||
      (!suite.IsAnonymousKind() && !Pending().peerCertificate.IsLoaded())) {
    return RejectUnexpectedMessage("ServerKeyExchange");
  }
  switch (suite.KeyExchangeKind) {
    case kKxRsa:
    case kKxEcdhEcdsa:
    case kKxEcdhRsa:
      return RejectUnexpectedMessage("ServerKeyExchange");
    case kKxEcdheEcdsa:
    case kKxEcdheRsa:
    case kKxEcdhAnon:
      return ProcessEcdheServerKeyExchange(message, bodyLength);
    case kKxRsaExport:
      return ProcessRsaExportServerKeyExchange(message, bodyLength);
    default:
      return ProcessDheServerKeyExchange(message, bodyLength);
  }
}

int TlsEngine::ProcessRsaExportServerKeyExchange(WireBuffer& message, int) {
  const int start = message.Cursor();
  RsaKey key;
  if (tls_wire::ReadPrefixed(message, 2, key.n) != kOk || tls_wire::ReadPrefixed(message, 2, key.e) != kOk) {
    return Malformed(*this);
  }
  ByteString params;
  int rc = SignedParams(message, start, params);
  if (rc == kOk) rc = VerifyKeyExchangeSignature(params, message, "MD5SHA1", 0);
  if (rc == kOk) {
    RsaKey* temporary = Pending().temporaryRsaKey.Make();
    rc = temporary != nullptr ? temporary->CopyFrom(key) : kOutOfMemory;
  }
  if (rc != kOk) return rc;
  Pending().hasTemporaryRsaKey = 1;
  return FormatSignatureSchemeName(&Pending().peerCertificate, "MD5SHA1", 0, remoteSignatureScheme);
}

int TlsEngine::ProcessEcdheServerKeyExchange(WireBuffer& message, int) {
  const int start = message.Cursor();
  int curveType = 0, group = 0;
  if (message.ReadByte(curveType) != kOk) return Malformed(*this);
  if (curveType != kNamedCurve) return tls_engine_codes::kUnsupportedVersion;
  if (message.ReadUInt16(group) != kOk) return Malformed(*this);
  ByteString name;
  int rc = GroupName(group, name);
  if (rc == kOk) rc = Log(JoinText("Selected Group: ", name.CStr()));
  if (rc != kOk) return rc;
  ByteString point;
  if (tls_wire::ReadPrefixed(message, 1, point) != kOk) return Malformed(*this);
  TlsKeyShare share;
  share.IsClient = 1;
  share.IsEc = 1;
  share.Group = group;
  share.PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(group);
  share.LocalKey.curveIndex = share.PeerKey.curveIndex;
  if (share.PeerKey.curveIndex < 0 || (rc = share.SetPeerPublic(point)) != kOk) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed, kInvalidValue);
  }
  ByteString params;
  if ((rc = SignedParams(message, start, params)) != kOk) return rc;
  const int kind = Pending().readSelection.Suite.KeyExchangeKind;
  const bool anonymous = kind == kKxEcdhAnon;
  const char* hashName = kind == kKxEcdheRsa ? "MD5SHA1" : "SHA1";
  int usePss = 0;
  if (!anonymous && Pending().version == tls_versions::kTls12 &&
      (rc = ReadSignatureAlgorithm(*this, message, "onServerECDHKeyExchange: Unknown hash algorithm value 0x%x",
                                   hashName, usePss)) != kOk) {
    return rc;
  }
  return FinishServerParams(*this, message, params, share, anonymous, hashName, usePss);
}

int TlsEngine::ProcessDheServerKeyExchange(WireBuffer& message, int) {
  const int start = message.Cursor();
  ByteString p, g, ys;
  if (tls_wire::ReadPrefixed(message, 2, p) != kOk || tls_wire::ReadPrefixed(message, 2, g) != kOk ||
      tls_wire::ReadPrefixed(message, 2, ys) != kOk) {
    return Malformed(*this);
  }
  TlsKeyShare share;
  share.IsClient = 1;
  share.SetPrime(p);
  share.SetGenerator(g);
  int rc = share.SetPeerPublic(ys);
  if (rc != kOk) return rc;
  if (BitLength(p) < kMinimumDhPrimeBits) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kBadRecord,
                  "Received a weak ephemeral Diffie-Hellman key (less than 2048 bits) in Server Key Exchange "
                  "handshake message.");
  }
  if (p.Length() > kMaximumDhPrimeBytes) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed,
                  "Received an ephemeral Diffie-Hellman prime of more than 8192 bits in Server Key Exchange.");
  }
  ByteString params;
  if ((rc = SignedParams(message, start, params)) != kOk) return rc;
  const TlsHandshakeSecrets& pending = Pending();
  const int kind = pending.readSelection.Suite.KeyExchangeKind;
  const bool anonymous = CipherSuite::IsAnonymousKeyExchange(kind);
  const bool rsaSigned = IsRsaSignedKind(kind);
  const char* hashName = rsaSigned ? "MD5SHA1" : "SHA1";
  int usePss = 0;
  if (!anonymous && pending.version == tls_versions::kTls12) {
    if (rsaSigned) hashName = pending.prfKind == 2 ? "SHA384" : "SHA256";
    rc = ReadSignatureAlgorithm(*this, message, "OnServerDHKeyExchange:  Unknown hash algorithm value 0x%x",
                                hashName, usePss);
    if (rc != kOk) return rc;
  }
  return FinishServerParams(*this, message, params, share, anonymous, hashName, usePss);
}

int TlsEngine::VerifyKeyExchangeSignature(const ByteString& params, WireBuffer& body, const char* hashName,
                                          int usePss) {
  ByteString signature;
  int rc = tls_wire::ReadPrefixed(body, 2, signature);
  if (rc == kOutOfMemory) return rc;
  if (rc != kOk || body.Remaining() != 0) return Malformed(*this);
  ByteString signedData;
  if ((rc = ConcatBuffers(&Pending().clientRandom, &Pending().serverRandom, &params, signedData)) != kOk) return rc;
  // A signature not checked for want of memory is no verdict.
  rc = Pending().VerifyPeerSignature(signedData, signature, hashName, usePss);
  if (rc == kOk || rc == kOutOfMemory) return rc;
  // A signature that does not verify ends the handshake.
  return Refuse(*this, tls_alerts::kHandshakeFailure, tls_engine_codes::kHandshakeFailed,
                "Failed to verify key exchange signature");
}

// ---- ClientKeyExchange --------------------------------------------------------

int TlsEngine::SendClientKeyExchange() {
  const int kind = Pending().readSelection.Suite.KeyExchangeKind;
  int rc;
  if (kind >= kKxEcdheEcdsa && kind <= kKxEcdhAnon) {
    rc = SendClientKeyExchangeEcdh();
  } else if (kind == kKxRsa || kind == kKxRsaExport) {
    rc = SendClientKeyExchangeRsa();
  } else {
    rc = SendClientKeyExchangeDh();
  }
  return rc != kOk ? rc : DeriveKeys(Pending());
}

namespace {

// The message of kind 16 with value behind a prefix of prefixWidth bytes
// (0: none), sent; then the log line.
int SendKeyExchangeMessage(TlsEngine& engine, int prefixWidth, const ByteString& value, const char* logLine) {
  WireBuffer message;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(tls_handshake_types::kClientKeyExchange, message);
  if (rc == kOk) {
    rc = prefixWidth > 0 ? tls_wire::PutPrefixed(message, prefixWidth, value)
                         : message.PutBytes(value.Data(), 0, value.Length());
  }
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(engine, message);
  if (rc != kOk) return rc;
  return engine.Log(logLine);
}

}  // namespace

int TlsEngine::SendClientKeyExchangeRsa() {
  TlsHandshakeSecrets& pending = Pending();
  WipingStringBuffer premaster;
  int rc = FillTlsRandom(kPremasterLength, premaster);
  if (rc != kOk) return rc;
  // The version the client offered, not the one negotiated (RFC 5246, 7.4.7.1).
  premaster.MutableData()[0] = static_cast<char>(pending.clientHelloVersion >> 8);
  premaster.MutableData()[1] = static_cast<char>(pending.clientHelloVersion);
  ByteString encrypted, errorText;
  if ((rc = pending.Encrypt(premaster, encrypted, errorText)) != kOk) {
    return ReportStatus(rc, errorText.IsEmpty() ? "Could not encrypt the pre-master secret." : errorText.CStr());
  }
  const int prefix = pending.version >= tls_versions::kTls10 ? 2 : 0;
  rc = SendKeyExchangeMessage(*this, prefix, encrypted, "ClientKeyExchange message with encrypted pre-master-secret sent");
  if (rc == kOk) rc = ComputeMasterSecret(premaster);
  WipePremaster(premaster);
  return rc;
}

// The (EC)DH agreement with the server's value before this side's value
// goes out, so that a value the key share refuses ends the handshake with
// an alert.
int TlsEngine::SendClientKeyExchangeEcdh() {
  TlsKeyShare& share = Pending().KeyShare();
  // The server's point comes with its ServerKeyExchange or, for static
  // ECDH, its certificate; without it there is nothing to agree on.
  if (share.KeyBits == 0 || share.IsEc == 0) return RejectUnexpectedMessage("ServerHelloDone");
  WipingStringBuffer premaster;
  int rc = share.GenerateEc();
  if (rc == kOk && (rc = share.ComputeSharedSecret(premaster)) != kOk && rc != kOutOfMemory) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed, kInvalidValue);
  }
  ByteString value;
  if (rc == kOk) rc = share.GetPublicValue(value);
  if (rc == kOk) {
    rc = SendKeyExchangeMessage(*this, 1, value,
                                "ClientKeyExchange message with Elliptic Curve Diffie-Hellman public key sent");
  }
  if (rc == kOk) rc = ComputeMasterSecret(premaster);
  WipePremaster(premaster);
  return rc;
}

int TlsEngine::SendClientKeyExchangeDh() {
  TlsKeyShare& share = Pending().KeyShare();
  if (share.KeyBits == 0 || share.IsEc != 0) return RejectUnexpectedMessage("ServerHelloDone");
  WipingStringBuffer premaster;
  int rc = share.GenerateKeyPair();
  if (rc == kOk && (rc = share.ComputeSharedSecret(premaster)) == key_share_codes::kBadPeerValue) {
    return Refuse(*this, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed, kInvalidValue);
  }
  // Yc as wide as p, sent whole whatever the parity of its length.
  ByteString value;
  if (rc == kOk) rc = share.EncodePublicValue(value);
  if (rc == kOk) {
    rc = SendKeyExchangeMessage(*this, 2, value, "ClientKeyExchange message with Diffie-Hellman public key sent");
  }
  if (rc == kOk) rc = TlsHandshakeSecrets::StripLeadingZero(premaster);
  if (rc == kOk) rc = ComputeMasterSecret(premaster);
  WipePremaster(premaster);
  return rc;
}

}  // namespace velquor
