// Certificates between DER and their records: the certificate and TBS
// readers and writers, the Name-to-text reader, the SubjectPublicKeyInfo
// reader and writer, the Extension reader and writer, and the record copies.

#include <cstring>
#include <initializer_list>
#include <new>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/utf8_code_point.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Turns certificate DER into records and records back into DER. Reading splits one level at a time
// and walks the children with a cursor that Next checks and advances, so field order, missing
// fields and trailing elements are all settled in the same place; the TBS reader hands names,
// times, the public key and extensions to their own readers. Writing mirrors this with nested
// BeginIndefinite and EndConstructed calls. Results travel in rc, and a nonzero value skips the
// steps after it, so a failed read can leave a target partly filled. Received encodings are stored
// beside the decoded values, and several writers prefer them.
constexpr uint8_t kTagBoolean = 0x01;
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagBitString = 0x03;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagSet = 0x31;
constexpr uint8_t kTagVersion = 0xA0;       // [0] EXPLICIT Version
constexpr uint8_t kTagIssuerUid = 0x81;     // [1] IMPLICIT BIT STRING
constexpr uint8_t kTagSubjectUid = 0x82;    // [2] IMPLICIT BIT STRING
constexpr uint8_t kTagExtensions = 0xA3;    // [3] EXPLICIT Extensions
constexpr const char* kRsaEncryptionOid = "1.2.840.113549.1.1.1";
constexpr const char* kDsaOid = "1.2.840.10040.4.1";
constexpr const char* kEcPublicKeyOid = "1.2.840.10045.2.1";

using der_tree::CheckBitString;
using der_tree::Next;
using der_tree::ReadAlgorithm;
using der_tree::SplitTagged;

// Splits element (keeping its own bytes) and hands out its first child; 447
// when it has none.
int SplitFirst(DerElement& element, DerElement** first) {
  const int rc = element.SplitChildren(0, nullptr);
  if (rc != 0) return rc;
  *first = element.FirstChild();
  return *first == nullptr ? kDerElementMissing : 0;
}

// Whether a Name attribute value is of a type a certificate may hold there
// (the DirectoryString choices, IA5String, NumericString, and the BIT
// STRING of x500UniqueIdentifier) in a valid encoding: UTF-8 for
// UTF8String, whole code units for BMPString and UniversalString.
bool IsNameString(const DerElement& value) {
  ByteString contents;
  if (value.GetElement(0, contents) != 0) return false;
  switch (value.Tag()) {
    case kTagBitString:
      return CheckBitString(value) == 0;
    case 0x0C: {  // UTF8String
      Utf8StreamCheck check;
      // Both tests are needed: contents that stop inside a character, such as E2 82 without the
      // closing AC, hold no wrong byte but do not end at a boundary.
      return check.Feed(contents.Data(), contents.Length()) && check.AtBoundary();
    }
    case 0x1E:  // BMPString
      // Two bytes to a unit, so contents of 5 bytes fail; the code values themselves are not
      // examined. UniversalString below works the same way with four bytes.
      return contents.Length() % 2 == 0;
    case 0x1C:  // UniversalString
      return contents.Length() % 4 == 0;
    case 0x12:  // NumericString
    case 0x13:  // PrintableString
    case 0x14:  // TeletexString
    case 0x16:  // IA5String
      return true;
    default:
      return false;
  }
}

// A validity time: UTCTime or GeneralizedTime in the one form RFC 5280
// (4.1.2.5) allows. 0 or 446.
int ReadTime(DerElement& element, ByteString& out) {
  ByteString contents;
  uint8_t tag = 0;
  const int rc = element.GetElement(0, contents, &tag);
  if (rc != 0) return rc;
  // The form is checked before decoding. The tag goes along to both calls because UTCTime has a
  // two-digit year and GeneralizedTime a four-digit one; the result has one layout for both, the
  // one FormatDate expects.
  if (!X509Codec::IsValidityTime(contents, tag)) return kDerMalformed;
  return X509Codec::DecodeTime(contents, out, tag, "yyyyMMddHHmmss", 0, nullptr);
}

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }; the
// contents of both as encoded.
int ReadRsaKey(const ByteString& oid, const DerElement* parameters, DerElement& keyBits, AsymmetricKey& key) {
  if (!X509Codec::FitsNullOrPssParameters(oid, parameters)) return kDerMalformed;
  ByteString bits;
  int count = 0;
  DerElement sequence;
  // The BIT STRING wraps a complete DER structure, so its contents are unpacked and then split as
  // an element of their own.
  int rc = keyBits.GetBitString(0, bits, count);
  if (rc == 0) rc = sequence.Assign(bits.Data(), bits.Length());
  if (rc == 0) rc = SplitTagged(sequence, kTagSequence);
  // Runs even after a failed step; the rc tests below keep the cursor from being used then.
  DerElement* cursor = sequence.FirstChild();
  DerElement *modulus = nullptr, *exponent = nullptr;
  if (rc == 0) rc = Next(cursor, kTagInteger, &modulus);
  if (rc == 0) rc = Next(cursor, kTagInteger, &exponent);
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  // GetElement keeps the sign byte, so a 2048-bit modulus, whose top bit is set, arrives as 257
  // bytes with a leading 00.
  if (rc == 0) rc = modulus->GetElement(0, key.rsa.n);
  if (rc == 0) rc = exponent->GetElement(0, key.rsa.e);
  // The type is set last: after a failure n may be filled, but the key is not marked as RSA by
  // this call.
  if (rc == 0) key.type = AsymmetricKey::kRsa;
  return rc;
}

// Without Dss-Parms the key inherits p, q and g from its issuer (RFC 3279):
// only y is read.
int ReadDsaKey(const DerElement* parameters, DerElement& keyBits, AsymmetricKey& key) {
  int rc = 0;
  // Parameters that are present must be a SEQUENCE of exactly three INTEGERs; a fourth child is
  // refused through the leftover cursor.
  if (parameters != nullptr) {
    DerElement dss;
    rc = dss.Assign(parameters->Data(), parameters->Length());
    if (rc == 0) rc = SplitTagged(dss, kTagSequence);
    DerElement* cursor = dss.FirstChild();
    DerElement *p = nullptr, *q = nullptr, *g = nullptr;
    if (rc == 0) rc = Next(cursor, kTagInteger, &p);
    if (rc == 0) rc = Next(cursor, kTagInteger, &q);
    if (rc == 0) rc = Next(cursor, kTagInteger, &g);
    if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
    if (rc == 0) rc = p->GetElement(0, key.dsa.p);
    if (rc == 0) rc = q->GetElement(0, key.dsa.q);
    if (rc == 0) rc = g->GetElement(0, key.dsa.g);
  }
  ByteString bits;
  int count = 0;
  if (rc == 0) rc = keyBits.GetBitString(0, bits, count);
  if (rc != 0) return rc;
  DerBuffer integer;
  rc = integer.Assign(bits.Data(), bits.Length());
  // The BIT STRING holds one INTEGER. y is stored as a magnitude without its sign byte, while p, q
  // and g above keep their contents as encoded.
  if (rc == 0) rc = integer.GetUnsignedInteger(0, key.dsa.y);
  if (rc == 0) key.type = AsymmetricKey::kDsa;
  return rc;
}

// The curve comes from the parameters alone (a NULL implicitCA names none),
// and the point must lie on it.
int ReadEcKey(const DerElement* parameters, DerElement& keyBits, AsymmetricKey& key) {
  if (parameters == nullptr) return kDerElementMissing;
  // A marker for "no curve named": decoding the parameters can succeed without setting a curve,
  // and the test two lines below turns that into an error. Without the reset, an index left from
  // earlier use would pass it.
  key.ec.curveIndex = -1;
  int rc = X509Codec::DecodeEcParameters(parameters->Data(), parameters->Length(), key.ec);
  if (rc == 0 && key.ec.curveIndex < 0) rc = ec_key_codes::kBadPoint;
  ByteString point;
  if (rc == 0) rc = der_tree::ReadBitString(keyBits, point);
  // The curve has to be known by now, since the point is checked against key.ec with the curve
  // index set above.
  if (rc == 0) rc = key.ec.SetCheckedPublicPoint(point);
  if (rc == 0) key.type = AsymmetricKey::kEc;
  return rc;
}

// The parameters are absent (RFC 8410, 3).
int ReadEdwardsKey(const ByteString& oid, const DerElement* parameters, DerElement& keyBits, AsymmetricKey& key) {
  if (parameters != nullptr) return kDerMalformed;
  // The algorithm OID names the curve itself, so no parameters are needed to find it.
  const int index = EcKey::CurveIndexFromOid(oid.CStr());
  if (index < 0) return x509_codes::kUnusable;
  key.edwards.curveIndex = index;
  int count = 0;
  // The bits go straight into the slot, before the length test. A key of the wrong length
  // therefore stays there, but type is not set to kEdwards.
  const int rc = keyBits.GetBitString(0, key.edwards.rawPublicKey, count);
  if (rc != 0) return rc;
  // The raw key is exactly as long as the curve's encoding (32 or 57, 56).
  if (key.edwards.rawPublicKey.Length() != EcKey::FieldSizeOfCurve(index)) return ec_key_codes::kBadPoint;
  key.type = AsymmetricKey::kEdwards;
  return 0;
}

// SEQUENCE { SEQUENCE { OID, parameters... }, BIT STRING key } into out,
// where the parameters and key are already encoded.
int WriteSpki(const char* oid, const ByteString* parameters, const ByteString& keyBits, DerBuffer& out) {
  // The two open elements close in reverse order: the first EndConstructed ends the algorithm
  // identifier, the second the whole structure. A null parameters pointer writes nothing at all,
  // which differs from the NULL element that EncodeRsaSpki passes in.
  int rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = out.AppendOid(oid);
  if (rc == 0 && parameters != nullptr) rc = out.AppendBytes(parameters->Data(), parameters->Length());
  if (rc == 0) rc = out.EndConstructed(0);
  if (rc == 0) rc = out.AppendBitString(keyBits.Data(), keyBits.Length());
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

// SEQUENCE { INTEGER ... } of unsigned magnitudes (445 for an empty one).
int WriteIntegers(std::initializer_list<const ByteString*> values, DerBuffer& out) {
  int rc = out.BeginIndefinite(0x30);
  for (const ByteString* value : values) {
    if (rc == 0) rc = out.AppendUnsignedInteger(value->Data(), value->Length());
  }
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

int EncodeRsaSpki(AsymmetricKey& key, DerBuffer& spki) {
  RsaKey rsa;
  // GetRsaKey completes the key before copying, so the caller's key may gain derived values, which
  // is why it is not const here. The flag 1 strips the private parts from the local copy. The
  // other three encoders start the same way.
  int rc = key.GetRsaKey(rsa, 1);
  DerBuffer inner;
  if (rc == 0) rc = WriteIntegers({&rsa.n, &rsa.e}, inner);
  DerBuffer null;
  if (rc == 0) rc = null.AppendEmptyElement(0x05);
  // AsymmetricKey stores no algorithm OID, so an RSA key is written as rsaEncryption with NULL,
  // including one that was read under the RSASSA-PSS OID.
  if (rc == 0) rc = WriteSpki(kRsaEncryptionOid, &null, inner, spki);
  return rc;
}

int EncodeDsaSpki(AsymmetricKey& key, DerBuffer& spki) {
  DsaKey dsa;
  int rc = key.GetDsaKey(dsa, 1);
  DerBuffer parameters;
  DerBuffer y;
  // An empty value makes WriteIntegers fail, so a DSA key read without its own p, q and g cannot
  // be written until they are filled in.
  if (rc == 0) rc = WriteIntegers({&dsa.p, &dsa.q, &dsa.g}, parameters);
  if (rc == 0) rc = y.AppendUnsignedInteger(dsa.y.Data(), dsa.y.Length());
  if (rc == 0) rc = WriteSpki(kDsaOid, &parameters, y, spki);
  return rc;
}

int EncodeEcSpki(AsymmetricKey& key, DerBuffer& spki) {
  EcKey ec;
  int rc = key.GetEcKey(ec, 1);
  if (rc != 0) return rc;
  const char* curveOid = EcKey::CurveOidOfIndex(ec.curveIndex);
  const int width = EcKey::FieldSizeOfCurve(ec.curveIndex);
  // An index that belongs to no known curve shows up as an empty OID or a width below 1, and is
  // stopped before either is used.
  if (*curveOid == '\0' || width < 1) return x509_codes::kUnusable;
  // Has to come before the padding: an empty coordinate widened with zeros would look like a real
  // one.
  if (ec.publicX.IsEmpty() || ec.publicY.IsEmpty()) return kDerEncodingFailed;
  ByteString x;
  ByteString y;
  ByteString point;
  // Coordinates may have lost leading zeros, but an uncompressed point needs both at full field
  // width. On P-256 the width is 32, so a 31-byte X gets one 00 in front and the point is 1 + 32 +
  // 32 = 65 bytes.
  rc = EcKey::PadLeft(ec.publicX.Bytes(), ec.publicX.Length(), width, x);
  if (rc == 0) rc = EcKey::PadLeft(ec.publicY.Bytes(), ec.publicY.Length(), width, y);
  if (rc == 0) rc = point.AppendChar(0x04);
  if (rc == 0) rc = point.AppendString(x);
  if (rc == 0) rc = point.AppendString(y);
  DerBuffer parameters;
  if (rc == 0) rc = parameters.AppendOid(curveOid);
  if (rc == 0) rc = WriteSpki(kEcPublicKeyOid, &parameters, point, spki);
  return rc;
}

int EncodeEdwardsSpki(AsymmetricKey& key, DerBuffer& spki) {
  EcKey edwards;
  int rc = key.GetEcKey(edwards, 1);
  if (rc != 0) return rc;
  // RFC 8410 gives the four curves one form: the OID alone, the raw key bits.
  if (!EcKey::IsRawCurve(edwards.curveIndex)) return x509_codes::kUnusable;
  // The curve's OID doubles as the algorithm OID, and the null pointer leaves the parameters out
  // entirely.
  return WriteSpki(EcKey::CurveOidOfIndex(edwards.curveIndex), nullptr, edwards.rawPublicKey, spki);
}

// Whether a signature identifier is written with parameters: DSA, ECDSA and
// EdDSA identifiers carry none (RFC 5758, RFC 8410), and a NULL there makes
// verifiers refuse the certificate; the others get their stored parameters
// or NULL.
int SignatureParametersFlag(const AlgorithmIdentifier& identifier) {
  // Stored parameters win over the OID table, so an identifier that was read with parameters is
  // written with them again.
  if (!identifier.parameters.IsEmpty()) return 1;
  const char* oid = identifier.algorithm.CStr();
  // An entry ending in a dot covers a whole arc; the others stand for one OID.
  static constexpr const char* kWithoutParameters[] = {"1.2.840.10045.4.", "1.2.840.10040.4.3",
                                                       "2.16.840.1.101.3.4.3.", "1.3.101.112", "1.3.101.113"};
  for (const char* prefix : kWithoutParameters) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(oid, prefix, n) == 0 && (prefix[n - 1] == '.' || oid[n] == '\0')) return 0;
  }
  return 1;
}

}  // namespace

// --- Records -------------------------------------------------------------------

int CertificateExtension::CopyFrom(const CertificateExtension& source) {
  int rc = oid.CopyFrom(source.oid);
  if (rc != 0) return rc;
  critical = source.critical;
  return value.CopyFrom(source.value);
}

CertificateExtension* CertificateExtension::Clone() const { return CloneByCopy(*this); }

// value holds the complete OCTET STRING, so taking its first element removes one header: 04 04 03
// 02 05 A0 yields 03 02 05 A0, the keyUsage BIT STRING itself.
int CertificateExtension::GetValueContent(ByteString& out) const {
  DerBuffer der;
  const int rc = der.Assign(value.Data(), value.Length());
  return rc != 0 ? rc : der.GetElement(0, out);
}

// DecodePublicKeyInfo compares these names to choose a key reader, so a changed name has to be
// changed there too. The X25519 and X448 OIDs also answer "EdDSA", which sends all four raw-key
// curves to ReadEdwardsKey, and RSASSA-PSS answers "RSA".
const char* PublicKeyInfo::KeyAlgorithmName() const {
  struct Row {
    const char* oid;
    const char* name;
  };
  static constexpr Row kNames[] = {
      {kRsaEncryptionOid, "RSA"}, {kRsaPssOid, "RSA"},      {kDsaOid, "DSA"},
      {kEcPublicKeyOid, "IdEcPublicKey"}, {"1.3.101.112", "EdDSA"}, {"1.3.101.113", "EdDSA"},
      {"1.3.101.110", "EdDSA"},  {"1.3.101.111", "EdDSA"},
  };
  for (const Row& row : kNames) {
    if (std::strcmp(algorithm.algorithm.CStr(), row.oid) == 0) return row.name;
  }
  return "Unknown";
}

int PublicKeyInfo::CopyFrom(const PublicKeyInfo& source) {
  const int rc = algorithm.CopyFrom(source.algorithm);
  return rc != 0 ? rc : key.CopyFrom(source.key);
}

int TbsCertificate::CopyFrom(const TbsCertificate& source) {
  version = source.version;
  int rc = serialNumberHex.CopyFrom(source.serialNumberHex);
  if (rc == 0) rc = serialNumberDer.CopyFrom(source.serialNumberDer);
  if (rc == 0) rc = signature.CopyFrom(source.signature);
  if (rc == 0) rc = issuer.CopyFrom(source.issuer);
  if (rc == 0) rc = issuerDer.CopyFrom(source.issuerDer);
  if (rc == 0) rc = notBefore.CopyFrom(source.notBefore);
  if (rc == 0) rc = notAfter.CopyFrom(source.notAfter);
  if (rc == 0) rc = subject.CopyFrom(source.subject);
  if (rc == 0) rc = subjectDer.CopyFrom(source.subjectDer);
  if (rc == 0) rc = subjectPublicKeyInfoDer.CopyFrom(source.subjectPublicKeyInfoDer);
  if (rc == 0) rc = subjectPublicKeyInfo.CopyFrom(source.subjectPublicKeyInfo);
  auto& from = const_cast<LazyPointerArray<CertificateExtension>&>(source.extensions);
  for (int i = 0; rc == 0 && i < from.Count(); ++i) {
    // A null from At counts as memory running out, unlike a null from Peek in FindExtension, which
    // is just skipped.
    const CertificateExtension* extension = from.At(i);
    rc = extension != nullptr ? extensions.AppendCopy(*extension) : kOutOfMemory;
  }
  return rc;
}

// --- Certificate ----------------------------------------------------------------

int X509Codec::DecodeCertificateParts(const DerElement& certificate, Certificate& target) {
  DerElement* cursor = certificate.FirstChild();
  DerElement* tbs = nullptr;
  DerElement* algorithm = nullptr;
  DerElement* signature = nullptr;
  // Next takes the child under the cursor if its tag fits and moves on; a missing or wrongly
  // tagged child gives an error code. After the three calls, a cursor that is not null means extra
  // elements.
  int rc = Next(cursor, kTagSequence, &tbs);
  if (rc == 0) rc = Next(cursor, kTagSequence, &algorithm);
  if (rc == 0) rc = Next(cursor, kTagBitString, &signature);
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  if (rc == 0) rc = CheckBitString(*signature);
  // The whole element with its header is kept because the certificate's signature is computed over
  // exactly these bytes; encoding the decoded fields again might not reproduce them.
  if (rc == 0) rc = target.tbsEncoding.CopyFrom(*tbs);
  if (rc == 0) rc = DecodeTbsCertificate(target.tbsEncoding, target.tbs);
  // The shape checked, then the parameters read too: an RSASSA-PSS
  // signature is checked with them.
  ByteString oid;
  DerElement* parameters = nullptr;
  if (rc == 0) rc = ReadAlgorithm(*algorithm, oid, nullptr, &parameters);
  // An ECDSA identifier without parameters fits, as absence is accepted for every OID.
  if (rc == 0 && !FitsNullOrPssParameters(oid, parameters)) rc = kDerMalformed;
  if (rc == 0) rc = DecodeAlgorithmIdentifier(*algorithm, &target.signatureAlgorithm);
  int bits = 0;
  if (rc == 0) rc = signature->GetBitString(0, target.signatureValue, bits);
  return rc;
}

int X509Codec::DecodeCertificate(const void* bytes, int32_t length, Certificate& target) {
  DerElement outer;
  int total = 0;
  // Null or empty input gets its code here, so the next line can read the first byte.
  int rc = bytes == nullptr || length < 1 ? kDerElementMissing : outer.Assign(bytes, length);
  if (rc == 0 && outer.Bytes()[0] != kTagSequence) rc = kDerMalformed;
  if (rc == 0) rc = outer.SplitChildren(1, &total);
  // encoded takes total, the length SplitChildren reports, and not the caller's length. Since the
  // thumbprints are computed over encoded, the two must not be swapped.
  if (rc == 0) rc = target.encoded.Assign(bytes, total);
  return rc != 0 ? rc : DecodeCertificateParts(outer, target);
}

int X509Codec::EncodeCertificate(Certificate& certificate, DerBuffer& out) {
  // Stored bytes are written as they are and the fields are ignored, so an edit to tbs has no
  // effect on the output while encoded is filled.
  if (!certificate.encoded.IsEmpty()) return out.AppendString(certificate.encoded);
  int rc = out.BeginIndefinite(0x30);
  // Nothing is signed here: signatureValue must already belong to the bytes this call produces.
  if (rc == 0) rc = EncodeTbsCertificate(&certificate.tbs, out);
  if (rc == 0)
    rc = EncodeAlgorithmIdentifier(&certificate.signatureAlgorithm, out,
                                   SignatureParametersFlag(certificate.signatureAlgorithm));
  if (rc == 0) rc = out.AppendBitString(certificate.signatureValue.Data(), certificate.signatureValue.Length());
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

int X509Codec::DecodeTbsCertificate(const ByteString& tbsDer, TbsCertificate& target) {
  DerElement tbs;
  int rc = tbs.Assign(tbsDer.Data(), tbsDer.Length());
  if (rc == 0) rc = SplitTagged(tbs, kTagSequence);
  if (rc != 0) return rc;
  DerElement* cursor = tbs.FirstChild();
  if (cursor == nullptr) return kDerElementMissing;
  // The version is optional. Without it the cursor stays on the serial number and target.version
  // keeps its value, which is 0 (v1) in a new record.
  if (cursor->Tag() == kTagVersion) {
    DerElement* version = nullptr;
    rc = SplitFirst(*cursor, &version);
    int64_t value = 0;
    // [0] must wrap one INTEGER and nothing else; the tag is checked before the value is read.
    if (rc == 0 && (version->Tag() != kTagInteger || version->NextSibling() != nullptr)) rc = kDerMalformed;
    if (rc == 0) rc = version->GetInteger(0, value);
    if (rc != 0) return rc;
    target.version = static_cast<int32_t>(value);
    cursor = cursor->NextSibling();
  }
  DerElement* serial = nullptr;
  DerElement* signature = nullptr;
  DerElement* issuer = nullptr;
  DerElement* validity = nullptr;
  DerElement* subject = nullptr;
  DerElement* spki = nullptr;
  // Six mandatory fields in fixed order. They are all located before the first of them is decoded,
  // so a certificate lacking one fails before the target receives more than the version.
  rc = Next(cursor, kTagInteger, &serial);
  if (rc == 0) rc = Next(cursor, kTagSequence, &signature);
  if (rc == 0) rc = Next(cursor, kTagSequence, &issuer);
  if (rc == 0) rc = Next(cursor, kTagSequence, &validity);
  if (rc == 0) rc = Next(cursor, kTagSequence, &subject);
  if (rc == 0) rc = Next(cursor, kTagSequence, &spki);
  if (rc != 0) return rc;

  // The serial is kept twice: the element as received, for writing it back and for
  // GetSerialNumberHex, and the bare magnitude as hex. From 02 02 00 9C the second form is "9c".
  rc = target.serialNumberDer.CopyFrom(*serial);
  ByteString magnitude;
  if (rc == 0) rc = serial->GetUnsignedInteger(0, magnitude);
  if (rc == 0) rc = target.serialNumberHex.AppendHex(magnitude.Data(), magnitude.Length());

  if (rc == 0) rc = ReadAlgorithm(*signature, target.signature.algorithm, &target.signature.parameters, nullptr);

  // The bytes are stored before the text is made from them; EncodeTbsCertificate writes these
  // bytes in preference to the text.
  if (rc == 0) rc = target.issuerDer.CopyFrom(*issuer);
  if (rc == 0) rc = DecodeNameText(target.issuerDer, &target.issuer);

  // Validity ::= SEQUENCE { notBefore Time, notAfter Time }.
  DerElement* notBefore = nullptr;
  DerElement* notAfter = nullptr;
  if (rc == 0) rc = SplitTagged(*validity, kTagSequence);
  if (rc == 0) notBefore = validity->FirstChild();
  if (rc == 0) notAfter = notBefore != nullptr ? notBefore->NextSibling() : nullptr;
  // Exactly two times are accepted: fewer count as a missing element, a third as malformed. The
  // null test comes first because the second one goes through notAfter.
  if (rc == 0) rc = notAfter == nullptr ? kDerElementMissing : notAfter->NextSibling() != nullptr ? kDerMalformed : 0;
  if (rc == 0) rc = ReadTime(*notBefore, target.notBefore);
  if (rc == 0) rc = ReadTime(*notAfter, target.notAfter);

  if (rc == 0) rc = target.subjectDer.CopyFrom(*subject);
  if (rc == 0) rc = DecodeNameText(*subject, &target.subject);
  if (rc == 0) rc = target.subjectPublicKeyInfoDer.CopyFrom(*spki);
  if (rc == 0) rc = DecodePublicKeyInfo(target.subjectPublicKeyInfoDer, target.subjectPublicKeyInfo);
  if (rc != 0) return rc;

  // issuerUniqueID [1] and subjectUniqueID [2] (RFC 5280, 4.1) are skipped;
  // [3] holds the extensions, and nothing may follow.
  if (cursor != nullptr && cursor->Tag() == kTagIssuerUid) {
    if ((rc = CheckBitString(*cursor)) != 0) return rc;
    cursor = cursor->NextSibling();
  }
  // Testing [1] and then [2] fixes their order. If [2] comes first, the cursor is left on [1], and
  // the step for [3] below refuses it.
  if (cursor != nullptr && cursor->Tag() == kTagSubjectUid) {
    if ((rc = CheckBitString(*cursor)) != 0) return rc;
    cursor = cursor->NextSibling();
  }
  // Ending here is success: a certificate without extensions leaves the list as it is.
  if (cursor == nullptr) return 0;
  DerElement* list = nullptr;
  rc = Next(cursor, kTagExtensions, &list);
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  // [3] is explicit, so two layers are opened: the tag itself here and the SEQUENCE inside it
  // below.
  if (rc == 0) rc = SplitTagged(*list, kTagExtensions);
  // [3] holds one Extensions SEQUENCE.
  if (rc == 0) list = list->FirstChild();
  if (rc == 0) rc = list == nullptr ? kDerElementMissing : list->NextSibling() != nullptr ? kDerMalformed : 0;
  if (rc == 0) rc = SplitTagged(*list, kTagSequence);
  for (const DerElement* item = rc == 0 ? list->FirstChild() : nullptr; rc == 0 && item != nullptr;
       item = item->NextSibling()) {
    // The extension is decoded in place inside the list, which saves a copy but means that a
    // failed one has to be taken out again.
    CertificateExtension* extension = target.extensions.AppendNew();
    if (extension == nullptr) return kOutOfMemory;
    rc = DecodeExtension(*item, *extension);
    // Drops the half-read entry just appended, so the extensions read before it stay in the list
    // as complete records.
    if (rc != 0) target.extensions.RemoveAt(target.extensions.Count() - 1);
  }
  return rc;
}

int X509Codec::EncodeTbsCertificate(TbsCertificate* tbs, DerBuffer& out) {
  if (tbs == nullptr) return x509_codes::kUnusable;
  int rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = out.BeginIndefinite(0xA0);
  if (rc == 0) rc = out.AppendInteger(tbs->version);
  if (rc == 0) rc = out.EndConstructed(0);
  // A serial number that was read is written back byte for byte. A made certificate has just the
  // hex text, which is decoded and wrapped as an unsigned INTEGER.
  if (rc == 0 && !tbs->serialNumberDer.IsEmpty()) {
    rc = out.AppendString(tbs->serialNumberDer);
  } else if (rc == 0) {
    ByteString magnitude;
    rc = magnitude.AppendHexDecoded(tbs->serialNumberHex.CStr());
    if (rc == 0) rc = out.AppendUnsignedInteger(magnitude.Data(), magnitude.Length());
  }
  if (rc == 0) rc = EncodeAlgorithmIdentifier(&tbs->signature, out, SignatureParametersFlag(tbs->signature));
  // The received issuer encoding is preferred because the text does not record which string types
  // were used, and a name rebuilt from it could differ in its bytes from the issuing certificate's
  // subject.
  if (rc == 0) rc = tbs->issuerDer.IsEmpty() ? EncodeName(tbs->issuer.CStr(), out) : out.AppendString(tbs->issuerDer);
  if (rc == 0) rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = EncodeTime(tbs->notBefore, out);
  if (rc == 0) rc = EncodeTime(tbs->notAfter, out);
  if (rc == 0) rc = out.EndConstructed(0);
  if (rc == 0) rc = EncodeName(tbs->subject.CStr(), out);
  if (rc == 0) rc = EncodePublicKeyInfo(tbs->subjectPublicKeyInfo.key, out);
  // With no extensions the whole [3] field is left out, since the standard does not allow an empty
  // list inside it.
  if (rc == 0 && tbs->extensions.Count() > 0) {
    rc = out.BeginIndefinite(0xA3);
    if (rc == 0) rc = out.BeginIndefinite(0x30);
    for (int i = 0; rc == 0 && i < tbs->extensions.Count(); ++i) {
      const CertificateExtension* extension = tbs->extensions.At(i);
      rc = extension != nullptr ? EncodeExtension(*extension, out) : kOutOfMemory;
    }
    // The first call closes the SEQUENCE, the second the [3] around it; the one after this block
    // closes the TBSCertificate.
    if (rc == 0) rc = out.EndConstructed(0);
    if (rc == 0) rc = out.EndConstructed(0);
  }
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

// --- Names -----------------------------------------------------------------------

int X509Codec::DecodeNameText(const ByteString& nameDer, ByteString* out) {
  if (out == nullptr) return x509_codes::kUnusable;
  // out is emptied first, so old text does not survive. If a later part of the name fails, the
  // parts finished before it remain in out.
  int rc = out->Clear();
  DerElement name;
  if (rc == 0) rc = name.Assign(nameDer.Data(), nameDer.Length());
  // Name ::= SEQUENCE OF SET OF SEQUENCE { type OID, value } (RFC 5280, 4.1.2.4).
  if (rc == 0) rc = SplitTagged(name, kTagSequence);
  ByteString rdn;
  ByteString attribute;
  ByteString oid;
  PackedStringList pair;
  for (DerElement* set = rc == 0 ? name.FirstChild() : nullptr; rc == 0 && set != nullptr; set = set->NextSibling()) {
    rc = rdn.ClearKeepCapacity();
    if (rc == 0) rc = SplitTagged(*set, kTagSet);
    // One RDN may hold several attributes. They are gathered in rdn, which is emptied for each
    // SET, and are joined to out after the last one.
    for (DerElement* atv = set->FirstChild(); rc == 0 && atv != nullptr; atv = atv->NextSibling()) {
      rc = SplitTagged(*atv, kTagSequence);
      DerElement* cursor = atv->FirstChild();
      DerElement* type = nullptr;
      if (rc == 0) rc = Next(cursor, kTagOid, &type);
      // After Next has taken the type, the cursor must stand on the value and the value must be
      // the last child. The lines below use *cursor without another null test because rc is
      // nonzero when it is null.
      if (rc == 0 && (cursor == nullptr || cursor->NextSibling() != nullptr)) {
        rc = cursor == nullptr ? kDerElementMissing : kDerMalformed;
      }
      if (rc == 0 && !IsNameString(*cursor)) rc = kDerMalformed;
      if (rc == 0) rc = type->GetOid(0, oid);
      // The list must hold just the current pair, so the one from the previous attribute is
      // removed first.
      pair.Clear();
      if (rc == 0) rc = pair.AppendBytes(oid.Data(), oid.Length());
      // The value goes in as a whole element, tag included, while the type goes in as dotted text,
      // so FormatAttributePairs can still see the string type.
      if (rc == 0) rc = pair.AppendBytes(cursor->Data(), cursor->Length());
      if (rc == 0) rc = FormatAttributePairs(pair, attribute);
      // Attributes of one RDN are joined by a space and the RDNs by ", ": a name of A with B,
      // followed by C, reads "A B, C".
      if (rc == 0 && !rdn.IsEmpty()) rc = rdn.AppendChar(' ');
      if (rc == 0) rc = rdn.AppendString(attribute);
    }
    if (rc == 0 && !out->IsEmpty()) rc = out->AppendText(", ");
    if (rc == 0) rc = out->AppendString(rdn);
  }
  return rc;
}

// --- SubjectPublicKeyInfo -----------------------------------------------------------

bool X509Codec::FitsNullOrPssParameters(const char* oid, bool present, uint8_t tag, int32_t contentsLength) {
  // Absent parameters fit every OID. When present, RSASSA-PSS needs a SEQUENCE and other OIDs a
  // NULL without contents: 05 00 fits rsaEncryption, 05 01 00 does not, and 05 00 does not fit
  // RSASSA-PSS.
  if (!present) return true;
  if (std::strcmp(oid, kRsaPssOid) == 0) return tag == kTagSequence;
  return tag == 0x05 && contentsLength == 0;
}

bool X509Codec::FitsNullOrPssParameters(const ByteString& oid, const DerElement* parameters) {
  // The zeros for a missing element are placeholders; the other overload returns on present being
  // false before it looks at them.
  return FitsNullOrPssParameters(oid.CStr(), parameters != nullptr, parameters != nullptr ? parameters->Tag() : 0,
                                 parameters != nullptr ? parameters->ContentLengthAt(0) : 0);
}

int X509Codec::DecodePublicKeyInfo(const ByteString& spkiDer, PublicKeyInfo& target) {
  DerElement spki;
  int rc = spki.Assign(spkiDer.Data(), spkiDer.Length());
  if (rc == 0) rc = SplitTagged(spki, kTagSequence);
  if (rc != 0) return rc;
  DerElement* cursor = spki.FirstChild();
  DerElement* algorithm = nullptr;
  DerElement* keyBits = nullptr;
  rc = Next(cursor, kTagSequence, &algorithm);
  if (rc == 0) rc = Next(cursor, kTagBitString, &keyBits);
  if (rc == 0 && cursor != nullptr) rc = kDerElementMissing;
  if (rc == 0) rc = CheckBitString(*keyBits);
  DerElement* parameters = nullptr;
  // The OID goes into the target here because KeyAlgorithmName reads it there. The parameters are
  // handed to the key readers and not stored in target.algorithm.
  if (rc == 0) rc = ReadAlgorithm(*algorithm, target.algorithm.algorithm, nullptr, &parameters);
  if (rc != 0) return rc;
  const char* name = target.KeyAlgorithmName();
  AsymmetricKey& key = target.key;
  if (std::strcmp(name, "RSA") == 0) return ReadRsaKey(target.algorithm.algorithm, parameters, *keyBits, key);
  if (std::strcmp(name, "DSA") == 0) return ReadDsaKey(parameters, *keyBits, key);
  if (std::strcmp(name, "IdEcPublicKey") == 0) return ReadEcKey(parameters, *keyBits, key);
  if (std::strcmp(name, "EdDSA") == 0) return ReadEdwardsKey(target.algorithm.algorithm, parameters, *keyBits, key);
  // An unknown algorithm is not an error, so the certificate still decodes. The key type stays
  // unchanged, and DecodeTbsCertificate has already stored the raw structure.
  return 0;
}

int X509Codec::EncodePublicKeyInfo(AsymmetricKey& key, DerBuffer& out) {
  // The structure is built in a buffer of its own, so out is unchanged when a key encoder fails
  // halfway.
  DerBuffer spki;
  int rc = 0;
  switch (key.type) {
    case AsymmetricKey::kRsa: rc = EncodeRsaSpki(key, spki); break;
    case AsymmetricKey::kDsa: rc = EncodeDsaSpki(key, spki); break;
    case AsymmetricKey::kEc: rc = EncodeEcSpki(key, spki); break;
    case AsymmetricKey::kEdwards: rc = EncodeEdwardsSpki(key, spki); break;
    // A key type outside the four is written as an empty SEQUENCE, 30 00, and reported as success.
    default: rc = spki.AppendEmptyElement(0x30); break;
  }
  return rc != 0 ? rc : out.AppendString(spki);
}

// --- Extensions -------------------------------------------------------------------

int X509Codec::DecodeExtension(const ByteString& extDer, CertificateExtension& target) {
  // Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE,
  // extnValue OCTET STRING } (RFC 5280, 4.1).
  DerElement extension;
  int rc = extension.Assign(extDer.Data(), extDer.Length());
  if (rc == 0) rc = SplitTagged(extension, kTagSequence);
  DerElement* cursor = extension.FirstChild();
  DerElement* oid = nullptr;
  if (rc == 0) rc = Next(cursor, kTagOid, &oid);
  if (rc == 0) rc = oid->GetOid(0, target.oid);
  if (rc != 0) return rc;
  // critical is left out of the DER when false, so the default is set before the optional field is
  // looked for.
  target.critical = 0;
  if (cursor != nullptr && cursor->Tag() == kTagBoolean) {
    ByteString flag;
    rc = cursor->GetElement(0, flag);
    // A BOOLEAN has one content byte; checking that first also makes the read of flag[0] valid.
    if (rc == 0 && flag.Length() != 1) rc = kDerMalformed;
    if (rc != 0) return rc;
    // Any nonzero byte counts as true, so 01 01 01 gives 1. EncodeExtension writes true as FF
    // whatever byte was read.
    target.critical = flag[0] != 0 ? 1 : 0;
    cursor = cursor->NextSibling();
  }
  DerElement* value = nullptr;
  rc = Next(cursor, kTagOctetString, &value);
  if (rc == 0 && cursor != nullptr) rc = kDerMalformed;
  // The OCTET STRING is stored with its header, as GetValueContent and EncodeExtension both
  // expect.
  return rc != 0 ? rc : target.value.CopyFrom(*value);
}

int X509Codec::EncodeExtension(const CertificateExtension& extension, DerBuffer& out) {
  // A complete BOOLEAN element; DER allows FF as the one content byte for true.
  static constexpr uint8_t kTrue[] = {0x01, 0x01, 0xFF};
  int rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = out.AppendOid(extension.oid.CStr());
  // False is not written at all, because DER leaves out a field that equals its default.
  if (rc == 0 && extension.critical != 0) rc = out.AppendBytes(kTrue, sizeof kTrue);
  // value already carries its own tag and length, so it is appended without a new header. A made
  // extension must therefore store a complete OCTET STRING in it.
  if (rc == 0) rc = out.AppendString(extension.value);
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

}  // namespace velquor
