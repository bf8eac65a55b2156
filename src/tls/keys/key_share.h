// TlsKeyShare: one Diffie-Hellman exchange of a handshake, over a fixed
// finite-field prime (TLS 1.2 DHE, the TLS 1.3 ffdhe groups) or a named
// curve (ECDHE on the prime curves, X25519, X448). It holds the parameters,
// the local key pair, the peer's public value and, once computed, the shared
// secret.
//
// Peer values are checked before they reach the arithmetic: a finite-field
// value must lie in 2 .. p-2, an X25519 or X448 key must be 32 or 56 bytes,
// a curve point must decode and lie on the curve, and an all-zero X25519 or
// X448 result is refused.
#pragma once

#include <cstdint>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace key_share_codes {
constexpr int kUnknownGroup = -1;    // a named group without a size; also keys on two different curves
constexpr int kBadPeerValue = 1401;  // a peer value that does not decode or is out of range
}  // namespace key_share_codes

class TlsKeyShare {
 public:
  TlsKeyShare() = default;
  explicit TlsKeyShare(int isClient) : IsClient(isClient) {}
  TlsKeyShare(const TlsKeyShare&) = delete;
  TlsKeyShare& operator=(const TlsKeyShare&) = delete;

  // Numbers zero, KeyBits 0, IsClient 1, IsEc 0, both EC keys emptied;
  // Group stays. 0.
  int Clear();
  // Every field, both EC keys with their private parts. 0 or 200.
  int CopyFrom(const TlsKeyShare& other);
  // A new copy owned by the caller; null when memory runs out.
  TlsKeyShare* Clone() const;

  // Makes the local key pair. An EC share: GenerateEc. Finite field:
  // namedGroup 1 takes groupOrBits as an ffdhe group id (-1 for an id
  // without a size), 0 as the wanted prime size; useExportPrime takes the
  // 512-bit prime. A table's first prime serves unless a larger wanted size
  // matches an entry exactly. 0 or the generation's code.
  int Generate(int useExportPrime, int groupOrBits, int namedGroup);
  int InitDh(int exportGroup, int groupOrBits, int named) { return Generate(exportGroup, groupOrBits, named); }
  // Sets IsEc and generates LocalKey on PeerKey's curve; KeyBits = the
  // curve's field bytes x 8. 0 or the provider's code.
  int GenerateEc();
  // The key pair on the current Prime and Generator (an EC share: a new
  // LocalKey, KeyBits unchanged). 0, 200 or the arithmetic's code.
  int GenerateKeyPair();
  int Generate() { return GenerateKeyPair(); }

  // The peer's public value: a SEC 1 point, a raw X25519/X448 key, or an
  // unsigned big-endian number. 0, 1401 (a point that does not decode, a
  // raw key of the wrong length) or 200.
  int SetPeerPublic(const ByteString& value);
  // Sets IsEc, copies the public part of key into PeerKey, KeyBits from its
  // field size (the static ECDH key of a certificate). 0 or 200.
  int SetPeerEcKey(const EcKey& key);
  // Prime (KeyBits = 8 x its byte length) and Generator from unsigned
  // big-endian bytes. 0.
  int SetPrime(const ByteString& value);
  int SetGenerator(const ByteString& value);

  // Finite field: SharedSecret = peer ^ PrivateExponent mod Prime unless it
  // is already positive; 1401 for a peer value outside 2 .. p-2. EC: 0.
  int ComputeDhSecret();
  // The raw shared secret: the finite-field value's minimal big-endian
  // bytes, or the ECDH / X25519 / X448 result (-1 for keys on two curves).
  int ComputeSharedSecret(ByteString& out);
  // The same with a finite-field value fitted to KeyBits / 8 bytes.
  int ComputeSharedSecretSized(ByteString& out);
  // The (EC)DHE input of the TLS 1.3 key schedule: ComputeSharedSecretSized.
  int SharedSecretBytes(ByteString& out) { return ComputeSharedSecretSized(out); }
  // Finite field: the local public value's big-endian bytes; EC: the
  // uncompressed SEC 1 point, or the raw key of X25519/X448. 0 or a code.
  int GetLocalPublic(ByteString& out);
  int GetLocalPublicSized(ByteString& out);
  // The same under the names of the hello: the own public value, and the
  // value as a key_share entry carries it.
  int GetPublicValue(ByteString& out) { return GetLocalPublic(out); }
  int EncodePublicValue(ByteString& out) { return GetLocalPublicSized(out); }

  // The EcKey curve index of a named group (23, 24, 25, 29, 30), -1 for
  // other groups; and back (the Edwards curves give 29 and 30 too).
  static int CurveOfGroup(int group);
  static int GroupOfCurve(int curveIndex);

  BigInteger Generator;
  BigInteger Prime;
  BigInteger PrivateExponent;
  BigInteger SharedSecret;
  BigInteger ClientPublic;
  BigInteger ServerPublic;
  int32_t KeyBits = 0;
  int32_t Group = 0;
  int32_t IsClient = 1;
  EcKey LocalKey;
  EcKey PeerKey;
  int32_t IsEc = 0;

 private:
  BigInteger& LocalPublic() { return IsClient != 0 ? ClientPublic : ServerPublic; }
  BigInteger& PeerPublic() { return IsClient != 0 ? ServerPublic : ClientPublic; }
};

}  // namespace velquor
