// Key generation by algorithm name: RSA and DSA of a bit size, ECDSA on a
// named curve, Ed25519 and Ed448.

#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

// Maps an algorithm name, compared without regard to case, to a generator call that fills a
// temporary key. Only the part belonging to that type is then copied into the caller's key, and
// the type is set last.
constexpr int kUnknownAlgorithm = 2001;

struct CurveName {
  const char* name;
  int curveIndex;
};

// The indexes are those of the JWK curve tables, which name fewer curves: a key on index 9, for
// example, can be generated here but WriteJwk returns kUnsupportedKey for it.
constexpr CurveName kEcdsaCurves[] = {
    {"ECDSA_P256", 0},             {"ECDSA_P384", 1},             {"ECDSA_P521", 2},
    {"ECDSA_SECP256K1", 10},       {"ECDSA_SECP224K1", 9},        {"ECDSA_SECP192K1", 8},
    {"ECDSA_SECP160K1", 7},        {"ECDSA_BRAINPOOLP160R1", 11}, {"ECDSA_BRAINPOOLP192R1", 12},
    {"ECDSA_BRAINPOOLP224R1", 13}, {"ECDSA_BRAINPOOLP256R1", 14}, {"ECDSA_BRAINPOOLP320R1", 15},
    {"ECDSA_BRAINPOOLP384R1", 16}, {"ECDSA_BRAINPOOLP512R1", 17}, {"ECDSA_BRAINPOOLP160T1", 18},
    {"ECDSA_BRAINPOOLP192T1", 19}, {"ECDSA_BRAINPOOLP224T1", 20}, {"ECDSA_BRAINPOOLP256T1", 21},
    {"ECDSA_BRAINPOOLP320T1", 22}, {"ECDSA_BRAINPOOLP384T1", 23}, {"ECDSA_BRAINPOOLP512T1", 24},
};

}  // namespace

// The bit size counts for RSA and DSA only, since the other names fix the curve. A null name is
// treated as empty and ends as kUnknownAlgorithm.
int CertificateFormats::GenerateKey(const char* algorithm, int bits, AsymmetricKey& key) {
  ByteString name;
  int rc = name.Assign(algorithm != nullptr ? algorithm : "");
  if (rc != 0) return rc;
  // The new key is made apart, so that a failure leaves the holder as it was.
  AsymmetricKey made;
  int type = AsymmetricKey::kNone;
  if (name.EqualsIgnoreCase("RSA") != 0) {
    rc = CryptoProvider::GenerateRsaKey(bits, made.rsa, nullptr);
    type = AsymmetricKey::kRsa;
  } else if (name.EqualsIgnoreCase("DSA") != 0) {
    rc = CryptoProvider::GenerateDsaKey(bits, made.dsa, nullptr);
    type = AsymmetricKey::kDsa;
  } else if (name.EqualsIgnoreCase("Ed25519") != 0 || name.EqualsIgnoreCase("Ed448") != 0) {
    const int curve = name.EqualsIgnoreCase("Ed25519") != 0 ? EcKey::kEd25519 : EcKey::kEd448;
    rc = CryptoProvider::GenerateEcKey(curve, made.edwards, CryptoProvider::kDefaultProvider, nullptr);
    type = AsymmetricKey::kEdwards;
  } else {
    for (const CurveName& curve : kEcdsaCurves) {
      if (name.EqualsIgnoreCase(curve.name) != 0) {
        rc = CryptoProvider::GenerateEcKey(curve.curveIndex, made.ec, CryptoProvider::kDefaultProvider, nullptr);
        type = AsymmetricKey::kEc;
      }
    }
  }
  // Tested before rc, which is still 0 when no name matched and would pass for success.
  if (type == AsymmetricKey::kNone) return kUnknownAlgorithm;
  if (rc != 0) return rc;
  switch (type) {
    case AsymmetricKey::kRsa: rc = key.rsa.CopyFrom(made.rsa); break;
    case AsymmetricKey::kDsa: rc = key.dsa.CopyFrom(made.dsa); break;
    case AsymmetricKey::kEc: rc = key.ec.CopyFrom(made.ec, 1); break;
    default: rc = key.edwards.CopyFrom(made.edwards, 1); break;
  }
  // Set only after the copy succeeded, so the type does not announce a part that was not filled.
  if (rc == 0) key.type = type;
  return rc;
}

}  // namespace velquor
