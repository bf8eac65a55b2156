// The server's ServerKeyExchange of TLS 1.0 to 1.2: ephemeral Diffie-Hellman
// parameters from the prime table, ephemeral elliptic-curve parameters on the
// curve the ClientHello settled, or a temporary RSA key for an RSA export
// suite; each signed with the own certificate's key unless the suite is
// anonymous.
#include "crypto/pubkey/big_integer_bytes.h"
#include "foundation/core/result_codes.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/messages/handshake_values.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

namespace {

constexpr int kServerKeyExchangeType = 12;
constexpr int kNamedCurve = 3;
constexpr int kFfdhe2048 = 256;  // ffdhe3072 ... ffdhe8192 follow
constexpr const char* kDhSentLog = "ServerKeyExchange message with Diffie-Hellman keys sent";

enum class Signer { kNone, kRsa, kDsa, kEcdsa };

Signer SignerOf(int kind) {
  switch (kind) {
    case kKxRsa: case kKxRsaExport: case kKxDhRsa: case kKxDheRsa: case kKxDheRsaExport: case kKxEcdheRsa:
      return Signer::kRsa;
    case kKxEcdheEcdsa:
      return Signer::kEcdsa;
    case kKxDhAnon: case kKxDhAnonExport: case kKxEcdhAnon:
      return Signer::kNone;
    default:
      return Signer::kDsa;
  }
}

// How the parameters are signed: the hash given to the signer, the TLS 1.2
// algorithm pair written before the signature (0: none), and RSA-PSS.
struct SignatureForm {
  const char* hashName = "";
  int pair = 0;
  int pss = 0;
};

// The TLS 1.2 pair of code for a key: its hash name, PSS, and whether the key
// signs with it (RSA: PKCS#1 with SHA-1 to SHA-512 or rsa_pss_rsae; an
// id-RSASSA-PSS key: rsa_pss_pss alone; DSA and ECDSA: their pairs with
// those hashes; Edwards: its EdDSA scheme).
bool PairFits(int code, const AsymmetricKey& key, bool pssKey, SignatureForm& form) {
  static constexpr const char* kHashes[] = {"", "", "SHA1", "SHA224", "SHA256", "SHA384", "SHA512"};
  const int hash = code >> 8, signature = code & 0xFF;
  form = SignatureForm();
  form.pair = code;
  switch (key.type) {
    case AsymmetricKey::kEdwards:
      return (code == 0x0807 && key.edwards.curveIndex == EcKey::kEd25519) ||
             (code == 0x0808 && key.edwards.curveIndex == EcKey::kEd448);
    case AsymmetricKey::kRsa: {
      const int first = pssKey ? 0x0809 : 0x0804;
      if (code >= first && code <= first + 2) {
        form.hashName = kHashes[code - first + 4];
        form.pss = 1;
        return true;
      }
      if (pssKey || signature != 1) return false;
      break;
    }
    case AsymmetricKey::kDsa:
      if (signature != 2) return false;
      break;
    case AsymmetricKey::kEc:
      if (signature != 3) return false;
      break;
    default:
      return false;
  }
  if (hash < 2 || hash > 6) return false;
  form.hashName = kHashes[hash];
  return true;
}

// The signature form of the suite's parameters. Before TLS 1.2: the MD5 and
// SHA-1 pair for RSA, SHA-1 otherwise. TLS 1.2: the PRF hash with RSA and
// ECDSA (SHA-1 with DSA), or, when the client's signature_algorithms do not
// list that pair, the first of its pairs the key signs with; an Edwards key
// signs with its EdDSA scheme.
SignatureForm ChooseForm(TlsEngine& engine, int kind) {
  const TlsHandshakeSecrets& pending = engine.Pending();
  const Signer signer = SignerOf(kind);
  SignatureForm form;
  if (pending.version != tls_versions::kTls12) {
    form.hashName = signer == Signer::kRsa ? "MD5SHA1" : "SHA1";
    return form;
  }
  const int hash = pending.prfKind == 2 ? 5 : 4;
  const AsymmetricKey& key = engine.Pending().ownCertificate.Key();
  const bool pssKey = engine.Pending().ownCertificate.HasRsaPssKey();
  switch (signer) {
    case Signer::kRsa: form.hashName = hash == 5 ? "SHA384" : "SHA256", form.pair = hash << 8 | 1; break;
    case Signer::kEcdsa: form.hashName = hash == 5 ? "SHA384" : "SHA256", form.pair = hash << 8 | 3; break;
    default: form.hashName = "SHA1", form.pair = 0x0202; break;
  }
  if (pssKey) form.pair = hash == 5 ? 0x080A : 0x0809, form.pss = 1;
  if (key.type == AsymmetricKey::kEdwards) {
    form.hashName = "";
    form.pair = key.edwards.curveIndex == EcKey::kEd448 ? 0x0808 : 0x0807;
  }
  const ByteString& offered = engine.Work().peerSignatureAlgorithms;
  if (offered.IsEmpty()) return form;
  const auto* b = offered.Bytes();
  for (int i = 0; i + 1 < offered.Length(); i += 2) {
    if (((b[i] << 8) | b[i + 1]) == form.pair) return form;
  }
  SignatureForm candidate;
  for (int i = 0; i + 1 < offered.Length(); i += 2) {
    if (PairFits((b[i] << 8) | b[i + 1], key, pssKey, candidate)) return candidate;
  }
  return form;
}

// The message: type, params, and unless the suite is anonymous the TLS 1.2
// pair and the signature; the local signature scheme text is kept.
int SendSigned(TlsEngine& engine, const ByteString& params, int kind, const char* logLine) {
  WireBuffer message;
  int rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerKeyExchangeType, message);
  if (rc == kOk) rc = message.PutBytes(params.Data(), 0, params.Length());
  if (rc == kOk && SignerOf(kind) != Signer::kNone) {
    const SignatureForm form = ChooseForm(engine, kind);
    ByteString signature;
    rc = engine.SignServerParams(params, form.hashName, signature, form.pss);
    if (rc == kOk && form.pair != 0) rc = message.PutUInt16(static_cast<uint32_t>(form.pair));
    if (rc == kOk) rc = tls_wire::PutPrefixed(message, 2, signature);
    if (rc == kOk) {
      rc = TlsEngine::FormatSignatureSchemeName(&engine.Pending().ownCertificate, form.hashName, form.pss,
                                                engine.localSignatureScheme);
    }
  }
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(engine, message);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : engine.Log(logLine);
}

// Minimal big-endian bytes of a number with one leading zero byte removed.
int PutNumber(WireBuffer& out, const BigInteger& value) {
  ByteString bytes;
  int rc = ToUnsignedBytes(value, 0, bytes);
  if (rc == kOk) rc = StripLeadingZeroByte(bytes);
  return rc != kOk ? rc : tls_wire::PutPrefixed(out, 2, bytes);
}

int ParamsOf(const WireBuffer& wire, ByteString& params) { return params.Assign(wire.Bytes(), wire.Length()); }

}  // namespace

int TlsEngine::SendServerKeyExchange() {
  const int kind = Pending().writeSelection.Suite.KeyExchangeKind;
  if (kind >= kKxDheDss && kind <= kKxDhAnonExport) return SendServerKeyExchangeDhe();
  if (kind == kKxEcdheEcdsa || kind == kKxEcdheRsa || kind == kKxEcdhAnon) return SendServerKeyExchangeEcdhe();
  if (kind == kKxRsaExport && Pending().NeedsTemporaryRsaKey() != 0) return SendServerKeyExchangeRsaExport();
  return kOk;
}

int TlsEngine::SignServerParams(const ByteString& params, const char* hashName, ByteString& signature, int pss) {
  ByteString signedData;
  int rc = ConcatBuffers(&Pending().clientRandom, &Pending().serverRandom, &params, signedData);
  if (rc != kOk) return rc;
  signature.Clear();
  return CertificateKeyOps::Sign(&Pending().ownCertificate, signedData.Bytes(), signedData.Length(), hashName,
                                 pss, 1, signature);
}

int TlsEngine::SendServerKeyExchangeDhe() {
  const int kind = Pending().writeSelection.Suite.KeyExchangeKind;
  const bool exportPrime = kind == kKxDheDssExport || kind == kKxDheRsaExport || kind == kKxDhAnonExport;
  TlsKeyShare share(0);
  // The RFC 7919 group of at least preferredDhGroupBits (ffdhe2048 for
  // anything up to 2048, ffdhe8192 above 6144).
  int group = kFfdhe2048;
  for (int smaller : {2048, 3072, 4096, 6144}) {
    if (preferredDhGroupBits > smaller) ++group;
  }
  int rc = exportPrime ? share.InitDh(1, 0, 0) : share.InitDh(0, group, 1);
  WireBuffer wire;
  if (rc == kOk) rc = PutNumber(wire, share.Prime);
  if (rc == kOk) rc = PutNumber(wire, share.Generator);
  if (rc == kOk) rc = PutNumber(wire, share.ServerPublic);
  ByteString params;
  if (rc == kOk) rc = ParamsOf(wire, params);
  if (rc == kOk) rc = Pending().KeyShare().CopyFrom(share);
  return rc != kOk ? rc : SendSigned(*this, params, kind, kDhSentLog);
}

int TlsEngine::SendServerKeyExchangeEcdhe() {
  const int kind = Pending().writeSelection.Suite.KeyExchangeKind;
  TlsKeyShare& share = Pending().KeyShare();
  share.IsClient = 0;
  int rc = share.GenerateEc();
  ByteString point;
  if (rc == kOk) rc = share.GetPublicValue(point);
  WireBuffer wire;
  if (rc == kOk) rc = wire.PutByte(kNamedCurve);
  if (rc == kOk) rc = wire.PutUInt16(static_cast<uint32_t>(TlsKeyShare::GroupOfCurve(share.LocalKey.curveIndex)));
  if (rc == kOk) rc = tls_wire::PutPrefixed(wire, 1, point);
  ByteString params;
  if (rc == kOk) rc = ParamsOf(wire, params);
  return rc != kOk ? rc : SendSigned(*this, params, kind, kDhSentLog);
}

int TlsEngine::SendServerKeyExchangeRsaExport() {
  RsaKey key;
  int rc = Pending().GetTemporaryRsaKey(key);
  ByteString modulus, exponent;
  if (rc == kOk) rc = modulus.CopyFrom(key.n);
  if (rc == kOk) rc = exponent.CopyFrom(key.e);
  if (rc == kOk) rc = StripLeadingZeroByte(modulus);
  if (rc == kOk) rc = StripLeadingZeroByte(exponent);
  WireBuffer wire;
  if (rc == kOk) rc = tls_wire::PutPrefixed(wire, 2, modulus);
  if (rc == kOk) rc = tls_wire::PutPrefixed(wire, 2, exponent);
  ByteString params;
  if (rc == kOk) rc = ParamsOf(wire, params);
  if (rc == kOk) {
    RsaKey* temporary = Pending().temporaryRsaKey.Make();
    rc = temporary != nullptr ? temporary->CopyFrom(key) : kOutOfMemory;
  }
  if (rc != kOk) return rc;
  Pending().hasTemporaryRsaKey = 1;
  WireBuffer message;
  ByteString signature;
  rc = TlsHandshakeSteps::BeginHandshakeMessage(kServerKeyExchangeType, message);
  if (rc == kOk) rc = message.PutBytes(params.Data(), 0, params.Length());
  if (rc == kOk) rc = SignServerParams(params, "MD5SHA1", signature);
  if (rc == kOk) rc = tls_wire::PutPrefixed(message, 2, signature);
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  if ((rc = Log("ServerKeyExchange message with ephemeral RSA keys sent")) != kOk) return rc;
  return FormatSignatureSchemeName(&Pending().ownCertificate, "MD5SHA1", 0, localSignatureScheme);
}

}  // namespace velquor
