// JSON Web Key input: an RSA, EC or OKP key object read into a JwkStore,
// every member kept as a "JWK_<t>_<name>" attribute, the x5c chain decoded,
// and the validity dates from nbf/exp or the first chain certificate.

#include <cstdio>
#include <cstring>
#include <ctime>

#include "crypto/pubkey/ec_key.h"
#include "foundation/core/result_codes.h"
#include "foundation/json/json_parser.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/store_entry_records.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Turns the text of one JSON key object into the key fields, attributes and certificate chain of
// the store that Parse is called on. Parse settles the key type from "kty" first, then walks the
// members once: a key component is decoded into its field, and each accepted member is also added
// as an attribute. After the walk it checks that the parts are complete and consistent, and builds
// the chain from the stored x5c text. The date getters work later from those attributes and turn
// to the certificate when there is none.
constexpr int kNotAJwk = 271;

struct CurveName {
  const char* name;
  int index;
};

// The writer's EcCurveName holds the same pairs in the other direction, so a curve added here
// needs an entry there to be written back.
constexpr CurveName kEcCurves[] = {{"P-256", 0},      {"P-384", 1},   {"P-521", 2},  {"secp256k1", 10},
                                   {"BP-256", 14},    {"BP-384", 16}, {"BP-512", 17}};
constexpr CurveName kOkpCurves[] = {{"Ed25519", EcKey::kEd25519}, {"Ed448", EcKey::kEd448},
                                    {"X25519", EcKey::kX25519},   {"X448", EcKey::kX448}};

// The match is exact and case-sensitive; -1 means no entry, which Parse turns into kNotAJwk.
template <std::size_t N>
int CurveIndex(const CurveName (&table)[N], const char* name) {
  for (const CurveName& c : table) {
    if (std::strcmp(c.name, name) == 0) return c.index;
  }
  return -1;
}

int DecodeBase64Url(const char* text, ByteString& out) {
  int rc = out.Assign(text);
  if (rc == kOk) rc = out.DecodeBase64(1, 0, 1);
  return rc;
}

// The member's target field for the key type, or null when the member
// carries no key component.
ByteString* KeyField(AsymmetricKey& key, const char* name) {
  struct Field {
    const char* name;
    ByteString RsaKey::*field;
  };
  static constexpr Field kRsaFields[] = {{"n", &RsaKey::n},   {"e", &RsaKey::e},    {"d", &RsaKey::d},
                                         {"p", &RsaKey::p},   {"q", &RsaKey::q},    {"dp", &RsaKey::dP},
                                         {"dq", &RsaKey::dQ}, {"qi", &RsaKey::qInv}};
  // The same member name has another target for each type: "d" is the RSA private exponent, the EC
  // scalar or the raw Edwards key. The type must therefore be set before this is called.
  if (key.type == AsymmetricKey::kRsa) {
    for (const Field& f : kRsaFields) {
      if (std::strcmp(f.name, name) == 0) return &(key.rsa.*f.field);
    }
  } else if (key.type == AsymmetricKey::kEc) {
    if (std::strcmp(name, "x") == 0) return &key.ec.publicX;
    if (std::strcmp(name, "y") == 0) return &key.ec.publicY;
    if (std::strcmp(name, "d") == 0) return &key.ec.privateScalar;
  } else if (key.type == AsymmetricKey::kEdwards) {
    if (std::strcmp(name, "x") == 0) return &key.edwards.rawPublicKey;
    if (std::strcmp(name, "d") == 0) return &key.edwards.rawPrivateKey;
  }
  return nullptr;
}

bool HasAttributeNamed(const AsymmetricKey& key, const char* name) {
  for (int i = 0; i < key.attributeNames.Count(); ++i) {
    if (std::strcmp(key.attributeNames.GetItem(i), name) == 0) return true;
  }
  return false;
}

// Decodes each Base64 certificate of the x5c array text into the chain.
int ReadChain(const char* arrayText, LazyPointerArray<Certificate>& chain) {
  ByteString rest;
  int rc = rest.Assign(arrayText);
  if (rc == kOk) rc = rest.TrimAny("[]\"\r\n");
  // An empty array is no error: the chain just stays empty.
  if (rc != kOk || rest.Length() == 0) return rc;
  int start = 0;
  // The bound includes the length so that the last piece ends the loop by itself. For "AA,BB"
  // (length 5) the pieces are 0 to 2 and 3 to 5, then start becomes 6. A piece left empty by a
  // trailing comma is not skipped but goes to the decoder.
  while (start <= rest.Length()) {
    const char* comma = std::strchr(rest.CStr() + start, ',');
    const int end = comma != nullptr ? static_cast<int>(comma - rest.CStr()) : rest.Length();
    ByteString piece;
    if ((rc = piece.Assign(rest.Data() + start, end - start)) != kOk) return rc;
    if ((rc = piece.TrimAny(" \t\r\n\"")) != kOk) return rc;
    ByteString pem;
    rc = pem.AppendText("-----BEGIN CERTIFICATE-----\r\n");
    if (rc == kOk) rc = pem.AppendBytes(piece.Data(), piece.Length());
    if (rc == kOk) rc = pem.AppendText("\r\n-----END CERTIFICATE-----");
    ByteString der;
    if (rc == kOk) rc = CertificateFormats::DecodePem(pem.CStr(), "CERTIFICATE", der, nullptr);
    if (rc != kOk) return rc;
    // The certificate is decoded in its place in the chain, so after an error the chain may
    // already hold entries.
    Certificate* certificate = chain.AppendNew();
    if (certificate == nullptr) return kOutOfMemory;
    if ((rc = X509Codec::DecodeCertificate(der.Data(), der.Length(), *certificate)) != kOk) return rc;
    start = end + 1;
  }
  return kOk;
}

}  // namespace

// Fills the store as it reads, so after an error the type, fields and attributes may be partly set
// and the store should be dropped. It should start without JWK attributes, since one left from an
// earlier parse makes the same member count as a duplicate. Null input is parsed as empty text.
int JwkStore::Parse(const char* input) {
  JsonParser parser;
  parser.BuildDOM = 1;
  parser.CacheContent = 1;
  parser.StringProcessingOptions = 3;  // values without quotes, escapes decoded
  parser.ShowXTextForComplexElement = 1;  // containers: their JSON text
  int rc = parser.ParseChunk(input != nullptr ? input : "");
  if (rc == kOk) rc = parser.FinishParse();
  if (rc != kOk) return rc;
  // Looked up before the member loop because "crv" and the key components are read according to
  // the type, while "kty" may stand anywhere in the object.
  if (parser.TrySetXPath("/json/kty") != 1) return kNotAJwk;
  const char* kty = parser.GetCurrentValueText();
  if (std::strcmp(kty, "RSA") == 0) {
    type = kRsa;
  } else if (std::strcmp(kty, "EC") == 0) {
    type = kEc;
  } else if (std::strcmp(kty, "OKP") == 0) {
    type = kEdwards;
  } else {
    return kNotAJwk;
  }
  if (parser.TrySetXPath("/json") != 1) return kNotAJwk;
  JsonNode* object = parser.Current();
  if (object == nullptr || object->Type() != kJsonObject || object->ChildCount() == 0) return kNotAJwk;

  bool haveX = false, haveY = false, haveN = false, haveE = false;
  for (JsonNode& m : parser.Children(object)) {
    JsonNode* member = &m;
    const char* name = parser.NameText(member);
    parser.SetCurrent(member);
    ByteString value;
    rc = value.Assign(parser.GetCurrentValueText());
    if (rc != kOk) return rc;
    // In an RSA key "crv" has no meaning and is kept as an attribute only.
    if (std::strcmp(name, "crv") == 0 && (type == kEc || type == kEdwards)) {
      const int index = type == kEc ? CurveIndex(kEcCurves, value.CStr()) : CurveIndex(kOkpCurves, value.CStr());
      if (index < 0) return kNotAJwk;
      (type == kEc ? ec : edwards).curveIndex = index;
    } else if (ByteString* field = KeyField(*this, name); field != nullptr) {
      if ((rc = DecodeBase64Url(value.CStr(), *field)) != kOk) return rc;
      haveX = haveX || std::strcmp(name, "x") == 0;
      haveY = haveY || std::strcmp(name, "y") == 0;
      haveN = haveN || std::strcmp(name, "n") == 0;
      haveE = haveE || std::strcmp(name, "e") == 0;
    }
    char attribute[160];
    // The writer takes the type from offset 4 and the name from offset 6, as in "JWK_3_nbf", so
    // the type has to stay a single digit.
    const int written = std::snprintf(attribute, sizeof attribute, "JWK_%d_%s", member->Type(), name);
    // snprintf returns the length it needed, so a cut name is refused here instead of being stored
    // under a wrong name.
    if (written < 0 || written >= static_cast<int>(sizeof attribute)) return kNotAJwk;
    // A member given twice is ambiguous: refused rather than read twice.
    if (HasAttributeNamed(*this, name) || HasAttributeNamed(*this, attribute)) return kNotAJwk;
    if ((rc = AddAttribute(attribute, value.CStr())) != kOk) return rc;
  }
  if (type == kEc && (!haveX || !haveY)) return kNotAJwk;
  // The point lies on the curve and belongs to d when d is given; an OKP
  // "x" beside "d" is the public key of d.
  if (type == kEc && (rc = ec.CheckParts()) != kOk) return rc;
  // No presence flag is tested for an OKP key; its parts are judged by CheckParts alone.
  if (type == kEdwards && (rc = edwards.CheckParts()) != kOk) return rc;
  if (type == kRsa && (!haveN || !haveE)) return kNotAJwk;
  char chainName[16];
  // Only an x5c that was a JSON array has this attribute name; one of another type stays a plain
  // attribute.
  std::snprintf(chainName, sizeof chainName, "JWK_%d_x5c", static_cast<int>(kJsonArray));
  const char* x5c = GetAttribute(chainName);
  return x5c[0] != '\0' ? ReadChain(x5c, chain) : kOk;
}

// A date taken from an attribute is returned in the store's shared text buffer, so copy it before
// asking for the other date.
const char* JwkStore::FormatDate(const char* attribute, bool notBefore, const char* pattern) {
  text.Clear();
  const char* seconds = GetAttribute(attribute);
  if (seconds[0] != '\0') {
    // The zone offset is added here, so gmtime_r below only splits the value and must not be
    // swapped for localtime_r. At one hour ahead of UTC, 1700000000 becomes 1700003600, which
    // splits into 2023-11-14 23:13:20.
    const int64_t local = DateTimeFormat::UtcMillisToLocal(static_cast<int64_t>(ParseUInt64(seconds)) * 1000);
    std::time_t wall = static_cast<std::time_t>(local / 1000);
    std::tm fields{};
    if (gmtime_r(&wall, &fields) == nullptr) return "";
    DateTimeFormat::Format(text, pattern, fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                           fields.tm_min, fields.tm_sec, 0, fields.tm_wday + 1);
    return text.CStr();
  }
  Certificate* first = X509();
  if (first == nullptr) return "";
  return notBefore ? first->GetEffectiveDate(pattern) : first->GetExpirationDate(pattern);
}

// Type 3 is a JSON number; an nbf given as a string is not found, and the certificate's date is
// used.
const char* JwkStore::GetNotBefore(const char* pattern) { return FormatDate("JWK_3_nbf", true, pattern); }

const char* JwkStore::GetExpiration(const char* pattern) { return FormatDate("JWK_3_exp", false, pattern); }

}  // namespace velquor
