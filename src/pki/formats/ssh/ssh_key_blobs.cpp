// The SSH wire pieces that every SSH key file shares: integers as mpints,
// the key type names and the public key blob.

#include <cstring>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/io/wire_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

// Builds the public key blob and its parts: length-prefixed integers and texts, the type name for
// a curve, and the choice of the key slot. SshKeyRecord picks the slot from an AsymmetricKey, and
// PutSshPublicBlob then writes the type name followed by the numbers of that slot. Both ask
// SshKeyTypeName whether a curve can be named at all, so a curve added there becomes acceptable to
// both.
int CertificateFormats::PutSshInteger(WireBuffer& out, const ByteString& value) {
  // An mpint is signed: stored bytes with a set top bit would read back as a
  // negative number, and leading zero bytes are not allowed.
  const unsigned char* bytes = value.Bytes();
  int length = value.Length();
  while (length > 0 && bytes[0] == 0) {
    ++bytes;
    --length;
  }
  // A zero byte goes in front when the top bit is set, and the length counts it: 80 becomes length
  // 2 and 00 80, while 00 7F is stripped to length 1 and 7F. Zero is written as length 0 with no
  // bytes.
  const bool needsZero = length > 0 && (bytes[0] & 0x80) != 0;
  int rc = out.PutUInt32(static_cast<uint32_t>(length + (needsZero ? 1 : 0)));
  if (rc == 0 && needsZero) rc = out.PutByte(0);
  if (rc == 0) rc = out.PutBytes(bytes, 0, length);
  return rc;
}

// Returns nullptr for a pairing of key type and curve that has no SSH name; RSA and DSA types also
// end there. The curve name, if asked for, is set in all cases and is an empty text for anything
// but the three ECDSA curves.
const char* CertificateFormats::SshKeyTypeName(int keyType, int curveIndex, const char** curveName) {
  static const char* const kEcdsaNames[3][2] = {{"ecdsa-sha2-nistp256", "nistp256"},
                                                {"ecdsa-sha2-nistp384", "nistp384"},
                                                {"ecdsa-sha2-nistp521", "nistp521"}};
  const char* name = nullptr;
  const char* curve = "";
  if (keyType == AsymmetricKey::kEc && curveIndex >= 0 && curveIndex <= 2) {
    name = kEcdsaNames[curveIndex][0];
    curve = kEcdsaNames[curveIndex][1];
  } else if (keyType == AsymmetricKey::kEdwards && curveIndex == EcKey::kEd25519) {
    name = "ssh-ed25519";
  } else if (keyType == AsymmetricKey::kEdwards && curveIndex == EcKey::kEd448) {
    name = "ssh-ed448";
  }
  if (curveName != nullptr) *curveName = curve;
  return name;
}

// The length is that of the text without its terminating zero. The text must not be null.
int CertificateFormats::PutSshText(WireBuffer& out, const char* text) {
  return out.PutUInt32Prefixed(text, static_cast<int>(std::strlen(text)));
}

// Hands back pointers into the caller's key, not copies, so they are valid only as long as that
// key is. On success exactly one of the three is set; on failure all are null.
int CertificateFormats::SshKeyRecord(AsymmetricKey& key, RsaKey*& rsa, DsaKey*& dsa, EcKey*& ec) {
  rsa = nullptr;
  dsa = nullptr;
  ec = nullptr;
  switch (key.type) {
    case AsymmetricKey::kRsa: rsa = &key.rsa; return 0;
    case AsymmetricKey::kDsa: dsa = &key.dsa; return 0;
    case AsymmetricKey::kEc: ec = &key.ec; break;
    case AsymmetricKey::kEdwards: ec = &key.edwards; break;
    default: return certificate_format_codes::kUnsupportedKey;
  }
  // The slot must sit on a curve of its own kind (X25519 and X448 keys sit
  // in the Edwards slot but have no SSH name).
  if (SshKeyTypeName(key.type, ec->curveIndex, nullptr) == nullptr) {
    ec = nullptr;
    return certificate_format_codes::kUnsupportedKey;
  }
  return 0;
}

namespace {

int PutSshBytes(WireBuffer& out, const ByteString& bytes) { return out.PutUInt32Prefixed(bytes.Data(), bytes.Length()); }

}  // namespace

// Uses the first record that is not null, in the order RSA, DSA, EC. An error in the middle of
// writing can leave part of a blob in out.
int CertificateFormats::PutSshPublicBlob(WireBuffer& out, const RsaKey* rsa, const DsaKey* dsa, EcKey* ec,
                                         const char** typeName) {
  if (rsa != nullptr) {
    *typeName = "ssh-rsa";
    int rc = PutSshText(out, *typeName);
    if (rc == 0) rc = PutSshInteger(out, rsa->e);
    if (rc == 0) rc = PutSshInteger(out, rsa->n);
    return rc;
  }
  if (dsa != nullptr) {
    *typeName = "ssh-dss";
    int rc = PutSshText(out, *typeName);
    if (rc == 0) rc = PutSshInteger(out, dsa->p);
    if (rc == 0) rc = PutSshInteger(out, dsa->q);
    if (rc == 0) rc = PutSshInteger(out, dsa->g);
    if (rc == 0) rc = PutSshInteger(out, dsa->y);
    return rc;
  }
  if (ec == nullptr) return certificate_format_codes::kUnsupportedKey;
  // There is no key type here, so the curve itself decides between the Edwards and the ECDSA
  // layout. A raw curve without an SSH name, such as X25519, is refused by the name test before
  // anything is written.
  const bool edwards = EcKey::IsRawCurve(ec->curveIndex);
  const char* curve = nullptr;
  const char* name =
      SshKeyTypeName(edwards ? AsymmetricKey::kEdwards : AsymmetricKey::kEc, ec->curveIndex, &curve);
  if (name == nullptr) return certificate_format_codes::kUnsupportedKey;
  *typeName = name;
  if (edwards) {
    int rc = PutSshText(out, name);
    if (rc == 0) rc = PutSshBytes(out, ec->rawPublicKey);
    return rc;
  }
  ByteString point;
  // The point is encoded first, so a key whose point cannot be encoded fails before any byte
  // reaches out.
  int rc = ec->EncodePublicPoint(point);
  if (rc == 0) rc = PutSshText(out, name);
  if (rc == 0) rc = PutSshText(out, curve);
  if (rc == 0) rc = PutSshBytes(out, point);
  return rc;
}

}  // namespace velquor
