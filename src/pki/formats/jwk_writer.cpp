// JSON Web Key output: the key members of an RSA, EC or OKP key, then the
// extra members the key carries as "JWK_<t>_<name>" attributes.

#include <cstring>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/ec_key.h"
#include "foundation/json/json_parser.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"

namespace velquor {

namespace {

constexpr int kUtf8 = 65001;

// ,"name": with the name escaped for a JSON string (no comma before the first member).
int PutMemberName(ByteString& out, const char* name, int length) {
  int rc = out.Length() > 1 ? out.AppendChar(',') : 0;
  if (rc == 0) rc = out.AppendChar('"');
  if (rc == 0) rc = AppendEscapedString(name, length, out, kUtf8, false);
  if (rc == 0) rc = out.AppendText("\":");
  return rc;
}

int PutStringMember(ByteString& out, const char* name, const char* value) {
  int rc = PutMemberName(out, name, static_cast<int>(std::strlen(name)));
  if (rc == 0) rc = out.AppendChar('"');
  if (rc == 0) rc = AppendEscapedString(value, static_cast<int>(std::strlen(value)), out, kUtf8, false);
  if (rc == 0) rc = out.AppendChar('"');
  return rc;
}

// A key member: Base64url of the bytes, without padding.
int PutBytesMember(ByteString& out, const char* name, const ByteString& bytes) {
  int rc = PutMemberName(out, name, static_cast<int>(std::strlen(name)));
  if (rc == 0) rc = out.AppendChar('"');
  if (rc == 0) rc = out.AppendBase64(bytes.Data(), bytes.Length(), 0, 0, 1);
  if (rc == 0) rc = out.AppendChar('"');
  return rc;
}

int PutRsaMember(ByteString& out, const char* name, const ByteString& value) {
  ByteString stripped;
  int rc = CertificateFormats::StripLeadingZero(value, stripped);
  if (rc == 0) rc = PutBytesMember(out, name, stripped);
  return rc;
}

int PutEcMember(ByteString& out, const char* name, const ByteString& value, int fieldSize) {
  // Left-padded to the field size; surplus leading zero bytes go too.
  ByteString padded;
  int rc = EcKey::PadLeft(value.Bytes(), value.Length(), fieldSize, padded);
  if (rc == 0) rc = PutBytesMember(out, name, padded);
  return rc;
}

const char* EcCurveName(int curveIndex) {
  switch (curveIndex) {
    case 0: return "P-256";
    case 1: return "P-384";
    case 2: return "P-521";
    case 10: return "secp256k1";
    case 14: return "BP-256";
    case 16: return "BP-384";
    case 17: return "BP-512";
    default: return nullptr;
  }
}

const char* OkpCurveName(int curveIndex) {
  switch (curveIndex) {
    case EcKey::kEd25519: return "Ed25519";
    case EcKey::kEd448: return "Ed448";
    case EcKey::kX25519: return "X25519";
    case EcKey::kX448: return "X448";
    default: return nullptr;
  }
}

bool IsOneOf(const char* name, const char* const* list) {
  for (; *list != nullptr; ++list) {
    if (std::strcmp(name, *list) == 0) return true;
  }
  return false;
}

// Whether the text is exactly one JSON value (white space around allowed):
// only such text may be copied into the output unquoted.
bool IsJsonValue(const char* text) {
  JsonParser parser;
  return parser.ParseChunk(text) == 0 && parser.FinishParse() == 0;
}

bool IsJsonBoolean(const char* text) { return std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0; }

// The member of one "JWK_<t>_<name>" attribute. A value that the type would
// copy unquoted but that is no JSON text of that kind is written as a string,
// so that the output stays one JSON object whatever the attributes hold.
int PutAttributeMember(ByteString& out, int type, const char* name, const char* value) {
  if (type == 5) {
    int rc = PutMemberName(out, name, static_cast<int>(std::strlen(name)));
    if (rc == 0) rc = out.AppendText("null");
    return rc;
  }
  bool raw = false;
  if (type == 3) {
    raw = IsJsonNumber(value, static_cast<int>(std::strlen(value)));
  } else if (type == 4) {
    raw = IsJsonBoolean(value);
  } else if (type != 2) {
    raw = IsJsonValue(value);
  }
  if (!raw) return PutStringMember(out, name, value);
  int rc = PutMemberName(out, name, static_cast<int>(std::strlen(name)));
  if (rc == 0) rc = out.AppendText(value);
  return rc;
}

}  // namespace

int CertificateFormats::StripLeadingZero(const ByteString& value, ByteString& out) {
  if (value.Length() > 1 && value.Bytes()[0] == 0) return out.Assign(value.Data() + 1, value.Length() - 1);
  return out.CopyFrom(value);
}

int CertificateFormats::WriteJwk(AsymmetricKey& key, int includePrivate, ByteString& out) {
  static const char* const kRsaMembers[] = {"kty", "n", "e", "d", "p", "q", "dp", "dq", "qi", nullptr};
  static const char* const kEcMembers[] = {"kty", "crv", "x", "y", "d", nullptr};
  static const char* const kOkpMembers[] = {"kty", "crv", "x", "d", nullptr};
  static const char* const kKtyOnly[] = {"kty", nullptr};
  out.Clear();
  int rc = out.AppendChar('{');
  if (rc != 0) return rc;
  const char* const* written = kKtyOnly;
  if (key.type == AsymmetricKey::kRsa) {
    written = kRsaMembers;
    // The CRT values are filled on a copy when the key lacks them; the key
    // itself is not changed.
    RsaKey rsa;
    rc = rsa.CopyFrom(key.rsa);
    if (rc == 0 && includePrivate != 0 && !rsa.d.IsEmpty() &&
        (rsa.dP.IsEmpty() || rsa.dQ.IsEmpty() || rsa.qInv.IsEmpty())) {
      rc = CryptoProvider::CompleteRsaKey(rsa, CryptoProvider::kDefaultProvider);
    }
    if (rc == 0) rc = PutStringMember(out, "kty", "RSA");
    if (rc == 0) rc = PutRsaMember(out, "n", rsa.n);
    if (rc == 0) rc = PutRsaMember(out, "e", rsa.e);
    if (includePrivate != 0) {
      if (rc == 0) rc = PutRsaMember(out, "d", rsa.d);
      if (rc == 0) rc = PutRsaMember(out, "p", rsa.p);
      if (rc == 0) rc = PutRsaMember(out, "q", rsa.q);
      if (rc == 0) rc = PutRsaMember(out, "dp", rsa.dP);
      if (rc == 0) rc = PutRsaMember(out, "dq", rsa.dQ);
      if (rc == 0) rc = PutRsaMember(out, "qi", rsa.qInv);
    }
  } else if (key.type == AsymmetricKey::kEc) {
    written = kEcMembers;
    const EcKey& ec = key.ec;
    rc = PutStringMember(out, "kty", "EC");
    const char* curve = EcCurveName(ec.curveIndex);
    if (rc == 0 && curve == nullptr) return certificate_format_codes::kUnsupportedKey;
    const int fieldSize = EcKey::FieldSizeOfCurve(ec.curveIndex);
    if (rc == 0) rc = PutStringMember(out, "crv", curve);
    if (rc == 0) rc = PutEcMember(out, "x", ec.publicX, fieldSize);
    if (rc == 0) rc = PutEcMember(out, "y", ec.publicY, fieldSize);
    if (rc == 0 && includePrivate != 0) rc = PutEcMember(out, "d", ec.privateScalar, fieldSize);
  } else if (key.type == AsymmetricKey::kEdwards) {
    written = kOkpMembers;
    const EcKey& okp = key.edwards;
    rc = PutStringMember(out, "kty", "OKP");
    const char* curve = OkpCurveName(okp.curveIndex);
    if (rc == 0 && curve == nullptr) return certificate_format_codes::kUnsupportedKey;
    if (rc == 0) rc = PutStringMember(out, "crv", curve);
    if (rc == 0) rc = PutBytesMember(out, "x", okp.rawPublicKey);
    if (rc == 0 && includePrivate != 0) rc = PutBytesMember(out, "d", okp.rawPrivateKey);
  } else {
    return certificate_format_codes::kUnsupportedKey;
  }
  if (rc != 0) return rc;

  const int count = key.attributeNames.Count();
  for (int i = 0; i < count; ++i) {
    const char* name = key.attributeNames.GetItem(i);
    if (std::strncmp(name, "JWK_", 4) != 0) continue;
    const int length = static_cast<int>(std::strlen(name));
    if (length < 6) return 432;
    const int type = name[4] >= '0' && name[4] <= '9' ? name[4] - '0' : 0;
    const char* member = name + 6;
    if (IsOneOf(member, written)) continue;
    const char* value = i < key.attributeValues.Count() ? key.attributeValues.GetItem(i) : "";
    rc = PutAttributeMember(out, type, member, value);
    if (rc != 0) return rc;
  }
  return out.AppendChar('}');
}

}  // namespace velquor
