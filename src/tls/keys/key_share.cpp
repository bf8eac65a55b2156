/*
 * Runs one Diffie-Hellman exchange, with IsEc choosing between big-number arithmetic on a prime
 * and the provider's curve operations. Parameters come first, since the prime's KeyBits or
 * PeerKey's curve index decides what key pair is generated; then the peer's value is stored and
 * the secret computed. IsClient decides which of the two public numbers is the local one, so it
 * has to be right before a finite-field pair is made. A computed finite-field secret is kept and
 * reused until the share is cleared or overwritten.
 */
#include "tls/keys/key_share.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "crypto/provider/crypto_provider.h"
#include "crypto/provider/elliptic_curve_signer.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "foundation/core/result_codes.h"
#include "tls/suites/algorithm_names.h"
#include "tls/keys/dh_primes.h"
#include "tls/messages/handshake_values.h"

namespace velquor {

namespace {

BigInteger PrimeOf(const DhPrime& entry) {
  return BigInteger(entry.hex, static_cast<int>(std::strlen(entry.hex)), 16, 1);
}

}  // namespace

int TlsKeyShare::Clear() {
  for (BigInteger* n : {&Generator, &Prime, &PrivateExponent, &SharedSecret, &ClientPublic, &ServerPublic})
    *n = BigInteger();
  KeyBits = 0;
  IsClient = 1;
  IsEc = 0;
  LocalKey.Clear();
  PeerKey.Clear();
  return kOk;
}

int TlsKeyShare::CopyFrom(const TlsKeyShare& other) {
  if (&other == this) return kOk;
  KeyBits = other.KeyBits;
  Group = other.Group;
  IsClient = other.IsClient;
  Generator = other.Generator;
  Prime = other.Prime;
  PrivateExponent = other.PrivateExponent;
  SharedSecret = other.SharedSecret;
  ClientPublic = other.ClientPublic;
  ServerPublic = other.ServerPublic;
  // A failure here leaves the numbers already copied and PeerKey untouched, so the target is
  // usable only after 0; Clone deletes such a partial copy.
  int rc = LocalKey.CopyFrom(other.LocalKey, 1);
  if (rc == kOk) rc = PeerKey.CopyFrom(other.PeerKey, 1);
  IsEc = other.IsEc;
  return rc;
}

TlsKeyShare* TlsKeyShare::Clone() const {
  auto* copy = new (std::nothrow) TlsKeyShare();
  if (copy != nullptr && copy->CopyFrom(*this) != kOk) {
    delete copy;
    copy = nullptr;
  }
  return copy;
}

int TlsKeyShare::Generate(int useExportPrime, int groupOrBits, int namedGroup) {
  if (IsEc != 0) return GenerateEc();
  int wantedBits = groupOrBits;
  if (namedGroup == 1) {
    Group = groupOrBits;
    // GroupKeyBits replaces wantedBits, until now the group id, with the group's prime size. Group
    // is already set at this point, even when the id is refused.
    if (GroupKeyBits(Group, wantedBits) != 0) return key_share_codes::kUnknownGroup;
  }
  Generator = BigInteger(2);
  if (useExportPrime != 0) {
    const DhPrime entry = ExportDhPrime();
    Prime = PrimeOf(entry);
    KeyBits = entry.bits;
  } else {
    int count = 0;
    const DhPrime* table = namedGroup == 1 ? NamedGroupDhPrimes(count) : ClassicDhPrimes(count);
    const DhPrime* chosen = &table[0];
    // The first entry also serves when no size matches: in a table of 1024, 2048 and 4096 bits, a
    // request for 3000 selects 1024, not the nearest size.
    if (wantedBits > chosen->bits) {
      for (int i = 1; i < count; ++i) {
        if (table[i].bits == wantedBits) chosen = &table[i];
      }
    }
    Prime = PrimeOf(*chosen);
    KeyBits = chosen->bits;
  }
  return GenerateKeyPair();
}

int TlsKeyShare::GenerateEc() {
  IsEc = 1;
  const int rc = GenerateKeyPair();
  if (rc != kOk) return rc;
  // Derived from whole field bytes, so a 521-bit curve with 66-byte coordinates counts as 528.
  KeyBits = EcKey::FieldSizeOfCurve(PeerKey.curveIndex) * 8;
  return kOk;
}

int TlsKeyShare::GenerateKeyPair() {
  // The curve is read from PeerKey even though LocalKey is filled, so PeerKey.curveIndex must be
  // set before generation.
  if (IsEc != 0) return CryptoProvider::GenerateEcKey(PeerKey.curveIndex, LocalKey, 0, nullptr);
  WipingStringBuffer random;
  // The private exponent gets as many random bytes as the prime has, 256 for 2048 bits, so KeyBits
  // must be set before this call. The wiping buffer keeps the raw exponent from lingering in
  // memory.
  const int rc = random.Resize(KeyBits / 8);
  if (rc != kOk) return rc;
  CryptoProvider::SharedRandom.Fill(reinterpret_cast<uint8_t*>(random.MutableData()), 0, random.Length());
  PrivateExponent = UnsignedFromBytes(random);
  return Generator.ModPowSecret(PrivateExponent, Prime, LocalPublic());
}

int TlsKeyShare::SetPeerPublic(const ByteString& value) {
  if (IsEc == 0) {
    // No range check happens here; ComputeDhSecret makes it, against the prime in force when the
    // secret is computed.
    PeerPublic() = UnsignedFromBytes(value);
    return kOk;
  }
  const int index = PeerKey.curveIndex;
  if (EcKey::IsRawCurve(index)) {
    // RFC 7748 keys have one length; anything else is not a public key.
    const int size = index == EcKey::kX25519 || index == EcKey::kEd25519 ? 32 : index == EcKey::kX448 ? 56 : 57;
    if (value.Length() != size) return key_share_codes::kBadPeerValue;
    const int rc = PeerKey.rawPublicKey.CopyFrom(value);
    if (rc != kOk) return rc;
    KeyBits = 8 * value.Length();
    return kOk;
  }
  const int rc = PeerKey.SetPublicPoint(value);
  if (rc != kOk) return rc;
  // The point at infinity decodes to no coordinates; it is no public key.
  if (PeerKey.publicX.IsEmpty()) return key_share_codes::kBadPeerValue;
  KeyBits = 8 * PeerKey.publicX.Length();
  return kOk;
}

int TlsKeyShare::SetPeerEcKey(const EcKey& key) {
  IsEc = 1;
  const int rc = PeerKey.CopyFrom(key, 0);
  if (rc != kOk) return rc;
  KeyBits = EcKey::FieldSizeOfCurve(PeerKey.curveIndex) * 8;
  return kOk;
}

int TlsKeyShare::SetPrime(const ByteString& value) {
  Prime = UnsignedFromBytes(value);
  // Counts the bytes as given, leading zeros included: 256 bytes make 2048. This size later sets
  // the exponent length and the width of the sized outputs.
  KeyBits = 8 * value.Length();
  return kOk;
}

int TlsKeyShare::SetGenerator(const ByteString& value) {
  Generator = UnsignedFromBytes(value);
  return kOk;
}

int TlsKeyShare::ComputeDhSecret() {
  if (IsEc != 0) return kOk;
  // A positive value means the secret was computed earlier. A new peer value alone does not
  // trigger a recomputation; Clear resets the number to zero.
  if (SharedSecret.CompareTo(BigInteger(0)) > 0) return kOk;
  // RFC 7919 / RFC 8446 4.2.8.1: 1 < Y < p - 1, so that the secret is not
  // forced to 1 or p - 1 (or 0).
  const BigInteger& peer = PeerPublic();
  const BigInteger pMinusOne = Prime.Subtract(BigInteger(1));
  // With p = 23 the accepted values are 2 to 21; 0, 1, 22 and anything larger are refused before
  // the private exponent is used.
  if (peer.CompareTo(BigInteger(1)) <= 0 || peer.CompareTo(pMinusOne) >= 0) return key_share_codes::kBadPeerValue;
  return peer.ModPowSecret(PrivateExponent, Prime, SharedSecret);
}

int TlsKeyShare::ComputeSharedSecret(ByteString& out) {
  if (IsEc == 0) {
    const int rc = ComputeDhSecret();
    return rc != kOk ? rc : ToUnsignedBytes(SharedSecret, 0, out);
  }
  if (LocalKey.curveIndex != PeerKey.curveIndex) return key_share_codes::kUnknownGroup;
  CryptoProvider provider;
  int rc = provider.SetEcKey(LocalKey, 0);
  if (rc != kOk) return rc;
  // The provider writes into a wiping buffer, so the only copy left after return is the caller's
  // out.
  WipingStringBuffer secret;
  rc = provider.Ec()->Agree(PeerKey, ec_codes::kRawSecret, secret, nullptr, 0, nullptr, 0, nullptr, 0);
  return rc != kOk ? rc : out.CopyFrom(secret);
}

int TlsKeyShare::ComputeSharedSecretSized(ByteString& out) {
  const int rc = ComputeSharedSecret(out);
  // Minimal bytes drop leading zeros, so about one secret in 256 would come out short. With a
  // 2048-bit prime, a 255-byte result is fitted to 256, the fixed width TLS 1.3 expects. Curve
  // results skip this step.
  return rc != kOk || IsEc != 0 ? rc : FitToLength(out, KeyBits / 8);
}

int TlsKeyShare::GetLocalPublic(ByteString& out) {
  if (IsEc == 0) return ToUnsignedBytes(LocalPublic(), 0, out);
  if (EcKey::IsRawCurve(LocalKey.curveIndex)) return out.CopyFrom(LocalKey.rawPublicKey);
  return LocalKey.EncodePublicPoint(out);
}

int TlsKeyShare::GetLocalPublicSized(ByteString& out) {
  const int rc = GetLocalPublic(out);
  return rc != kOk || IsEc != 0 ? rc : FitToLength(out, KeyBits / 8);
}

int TlsKeyShare::CurveOfGroup(int group) {
  switch (group) {
    case 23: return 0;
    case 24: return 1;
    case 25: return 2;
    case 29: return EcKey::kX25519;
    case 30: return EcKey::kX448;
    // Finite-field groups land here too, so -1 means "not a curve group", while 0 is a valid curve
    // index.
    default: return -1;
  }
}

int TlsKeyShare::GroupOfCurve(int curveIndex) {
  // Indexed by curve. Groups 29 and 30 each appear twice, so CurveOfGroup cannot always return the
  // index that was passed in here.
  static constexpr int kGroups[] = {23, 24, 25, 29, 30, 29, 30};
  return curveIndex >= 0 && curveIndex <= 6 ? kGroups[curveIndex] : -1;
}

}  // namespace velquor
