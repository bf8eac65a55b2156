// Writers of key records: the traditional DSA and PKCS#1 RSA bodies, the
// PKCS#8 PrivateKeyInfo of each key kind, and the private- and public-key
// exports built on them.

#include <initializer_list>

#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

using certificate_format_codes::kPrivateKeyRequired;
using certificate_format_codes::kUnsupportedKey;

// An empty value adds nothing and still counts as success, so the callers check required
// components first and use this to let optional ones drop out.
int AppendIfPresent(DerBuffer& der, const ByteString& value) {
  return value.IsEmpty() ? 0 : der.AppendUnsignedInteger(value.Bytes(), value.Length());
}

// out := DER, or PEM of the label when pem is nonzero.
int Finish(const DerBuffer& der, int pem, const char* label, ByteString& out) {
  return pem != 0 ? CertificateFormats::EncodePem(der.Data(), der.Length(), label, out)
                  : out.Assign(der.Data(), der.Length());
}

// SEQUENCE { INTEGER version, AlgorithmIdentifier (already encoded), OCTET
// STRING key, the encoded trailer when given }.
int WrapPrivateKeyInfo(int version, const DerBuffer& algorithm, const DerBuffer& privateKey, ByteString& out,
                       const DerBuffer* trailer = nullptr) {
  // The fields go in one after another and the SEQUENCE header comes last, because
  // WrapContentsAnyLength encloses whatever the buffer holds by then. The trailer is therefore
  // added before the wrap and must already be a complete element.
  DerBuffer info;
  int rc = info.AppendInteger(version);
  if (rc == 0) rc = info.AppendBytes(algorithm.Data(), algorithm.Length());
  // Tag 0x04 is OCTET STRING. Callers hand over the bare key encoding and must not wrap it
  // themselves.
  if (rc == 0) rc = info.AppendElement(privateKey.Data(), privateKey.Length(), 0x04);
  if (rc == 0 && trailer != nullptr) rc = info.AppendBytes(trailer->Data(), trailer->Length());
  if (rc == 0) rc = info.WrapContentsAnyLength(0x30);
  return rc != 0 ? rc : out.Assign(info.Data(), info.Length());
}

// A key counts as private with d alone or with both primes. One prime without the other does not
// make it private.
bool HasRsaPrivate(const RsaKey& key) { return !key.d.IsEmpty() || (!key.p.IsEmpty() && !key.q.IsEmpty()); }

// Whether every listed component is present: a record written with one left
// out would not be the structure its label names.
bool AllPresent(std::initializer_list<const ByteString*> values) {
  for (const ByteString* value : values) {
    if (value->IsEmpty()) return false;
  }
  return true;
}

}  // namespace

// The key is not const because a missing y is computed and stored in it. The private form is the
// SEQUENCE 0, p, q, g, y, x; the public form is p, q, g, y.
int CertificateFormats::EncodeDsaKey(DsaKey& key, int pem, ByteString& out) {
  const bool isPrivate = !key.x.IsEmpty();
  // A missing y is an error only for a public key, since a private key can supply it from x.
  if (!AllPresent({&key.p, &key.q, &key.g}) || (!isPrivate && key.y.IsEmpty())) return kDerEncodingFailed;
  DerBuffer der;
  int rc = isPrivate ? der.AppendInteger(0) : 0;
  if (rc == 0) rc = AppendIfPresent(der, key.p);
  if (rc == 0) rc = AppendIfPresent(der, key.q);
  if (rc == 0) rc = AppendIfPresent(der, key.g);
  // y = g^x mod p, worked out before y is appended so that the field order holds. With p = 23, g =
  // 4 and x = 3, y is 64 mod 23 = 18. It is kept in key.y, so a second call on the same key skips
  // the exponentiation.
  if (rc == 0 && key.y.IsEmpty() && isPrivate) {
    BigInteger y;
    rc = UnsignedFromBytes(key.g).ModPowSecret(UnsignedFromBytes(key.x), UnsignedFromBytes(key.p), y);
    if (rc == 0) rc = y.ToBytes(key.y);
  }
  if (rc == 0) rc = AppendIfPresent(der, key.y);
  // For a public key x is empty, so this step adds nothing and the record ends with y.
  if (rc == 0) rc = AppendIfPresent(der, key.x);
  if (rc == 0) rc = der.WrapContentsAnyLength(0x30);
  return rc != 0 ? rc : Finish(der, pem, isPrivate ? "DSA PRIVATE KEY" : "DSA PUBLIC KEY", out);
}

int CertificateFormats::EncodeRsaKey(const RsaKey& key, int pem, ByteString& out) {
  const bool isPrivate = HasRsaPrivate(key);
  // The private record needs all eight numbers. A key with p and q but no d counts as private and
  // fails here; it is not written as a public key instead.
  if (!AllPresent({&key.n, &key.e}) ||
      (isPrivate && !AllPresent({&key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv}))) {
    return kDerEncodingFailed;
  }
  DerBuffer der;
  int rc = isPrivate ? der.AppendInteger(0) : 0;
  // The list order is the PKCS#1 field order, which readers depend on because the fields carry no
  // names. The comparison is of addresses, not values: a public key passes only the entries that
  // are n and e themselves.
  for (const ByteString* value : {&key.n, &key.e, &key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv}) {
    if (rc == 0 && (isPrivate || value == &key.n || value == &key.e)) rc = AppendIfPresent(der, *value);
  }
  if (rc == 0) rc = der.WrapContentsAnyLength(0x30);
  return rc != 0 ? rc : Finish(der, pem, isPrivate ? "RSA PRIVATE KEY" : "RSA PUBLIC KEY", out);
}

// The PKCS#1 record becomes the content of the OCTET STRING. EncodeRsaKey returns the public
// record for a key without private parts, so the caller has to make sure the key is private first,
// as EncodePrivateKey does.
int CertificateFormats::EncodeRsaKeyInfo(const RsaKey& key, ByteString& out) {
  ByteString pkcs1;
  DerBuffer algorithm;
  DerBuffer body;
  int rc = EncodeRsaKey(key, 0, pkcs1);
  if (rc == 0) rc = algorithm.AppendOid("1.2.840.113549.1.1.1");
  // The RSA algorithm identifier carries an explicit NULL (tag 0x05) as its parameters.
  if (rc == 0) rc = algorithm.AppendEmptyElement(0x05);
  if (rc == 0) rc = algorithm.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = body.AppendBytes(pkcs1.Data(), pkcs1.Length());
  return rc != 0 ? rc : WrapPrivateKeyInfo(0, algorithm, body, out);
}

// Unlike the traditional record, p, q and g sit in the algorithm identifier and the key body is
// the single INTEGER x. y is not written, so it is neither required nor computed here.
int CertificateFormats::EncodeDsaKeyInfo(const DsaKey& key, ByteString& out) {
  if (!AllPresent({&key.p, &key.q, &key.g, &key.x})) return kDerEncodingFailed;
  DerBuffer parameters;
  DerBuffer algorithm;
  DerBuffer body;
  int rc = parameters.AppendUnsignedInteger(key.p.Bytes(), key.p.Length());
  if (rc == 0) rc = parameters.AppendUnsignedInteger(key.q.Bytes(), key.q.Length());
  if (rc == 0) rc = parameters.AppendUnsignedInteger(key.g.Bytes(), key.g.Length());
  if (rc == 0) rc = parameters.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = algorithm.AppendOid("1.2.840.10040.4.1");
  if (rc == 0) rc = algorithm.AppendBytes(parameters.Data(), parameters.Length());
  if (rc == 0) rc = algorithm.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = body.AppendUnsignedInteger(key.x.Bytes(), key.x.Length());
  return rc != 0 ? rc : WrapPrivateKeyInfo(0, algorithm, body, out);
}

int CertificateFormats::EncodeEcKeyInfo(const EcKey& key, ByteString& out) {
  const char* curveOid = EcKey::CurveOidOfIndex(key.curveIndex);
  // A curve without an OID cannot be named in the record, and the raw curves have their own layout
  // in EncodeEdwardsKeyInfo. Both cases give -1, while a missing scalar gives kDerEncodingFailed.
  if (curveOid[0] == 0 || EcKey::IsRawCurve(key.curveIndex)) return -1;
  if (key.privateScalar.IsEmpty()) return kDerEncodingFailed;
  DerBuffer algorithm;
  DerBuffer body;
  int rc = algorithm.AppendOid("1.2.840.10045.2.1");
  // The curve is named here, as the parameter of the algorithm, so the inner key structure does
  // not repeat it.
  if (rc == 0) rc = algorithm.AppendOid(curveOid);
  if (rc == 0) rc = algorithm.WrapContentsAnyLength(0x30);
  // This 1 is the version of the inner EC key structure, separate from the 0 that
  // WrapPrivateKeyInfo writes for the outer one.
  if (rc == 0) rc = body.AppendInteger(1);
  if (rc == 0) rc = body.AppendElement(key.privateScalar.Data(), key.privateScalar.Length(), 0x04);
  // The public point is optional and is left out unless both coordinates are present.
  if (rc == 0 && !key.publicX.IsEmpty() && !key.publicY.IsEmpty()) {
    // Both coordinates are padded to the field size because a reader splits the point in the
    // middle. On a 256-bit curve the width is 32 and the point takes 1 + 32 + 32 = 65 bytes, led
    // by 0x04 for the uncompressed form.
    const int width = EcKey::FieldSizeOfCurve(key.curveIndex);
    ByteString point;
    ByteString coordinate;
    rc = point.AppendChar(0x04);
    if (rc == 0) rc = EcKey::PadLeft(key.publicX.Bytes(), key.publicX.Length(), width, coordinate);
    if (rc == 0) rc = point.AppendBytes(coordinate.Data(), coordinate.Length());
    if (rc == 0) rc = EcKey::PadLeft(key.publicY.Bytes(), key.publicY.Length(), width, coordinate);
    if (rc == 0) rc = point.AppendBytes(coordinate.Data(), coordinate.Length());
    DerBuffer bitString;
    if (rc == 0) rc = bitString.AppendBitString(point.Data(), point.Length());
    // 0xA1 is the explicit tag [1]: it goes around the complete BIT STRING and does not replace
    // its tag.
    if (rc == 0) rc = bitString.WrapContentsAnyLength(0xA1);
    if (rc == 0) rc = body.AppendBytes(bitString.Data(), bitString.Length());
  }
  if (rc == 0) rc = body.WrapContentsAnyLength(0x30);
  return rc != 0 ? rc : WrapPrivateKeyInfo(0, algorithm, body, out);
}

// Version 0 without the public key is the form other tools read (openssl
// refuses the [1] element); the public key follows from the private one.
int CertificateFormats::EncodeEdwardsKeyInfo(const EcKey& key, ByteString& out, int withPublicKey) {
  if (!EcKey::IsRawCurve(key.curveIndex)) return -1;
  if (key.rawPrivateKey.IsEmpty()) return kDerEncodingFailed;
  const bool withPublic = withPublicKey != 0 && !key.rawPublicKey.IsEmpty();
  DerBuffer algorithm;
  DerBuffer body;
  // The OID alone identifies the curve, so the algorithm identifier has no parameters, not even a
  // NULL.
  int rc = algorithm.AppendOid(EcKey::CurveOidOfIndex(key.curveIndex));
  if (rc == 0) rc = algorithm.WrapContentsAnyLength(0x30);
  // The raw key is an OCTET STRING inside the OCTET STRING that WrapPrivateKeyInfo adds. A 32-byte
  // key becomes 04 20 and the key here, then 04 22 04 20 and the key in the record.
  if (rc == 0) rc = body.AppendElement(key.rawPrivateKey.Data(), key.rawPrivateKey.Length(), 0x04);
  DerBuffer publicKey;
  // Tag 0x81 is the implicit [1], which takes the place of the BIT STRING tag, unlike the 0xA1
  // wrapper of the EC form.
  if (rc == 0 && withPublic) rc = publicKey.AppendBitString(key.rawPublicKey.Data(), key.rawPublicKey.Length(), 0x81);
  // Version and trailer change together: version 1 announces the public key field. A request for
  // the public key when none is stored falls back to version 0.
  return rc != 0 ? rc : WrapPrivateKeyInfo(withPublic ? 1 : 0, algorithm, body, out, withPublic ? &publicKey : nullptr);
}

int CertificateFormats::EncodePrivateKey(AsymmetricKey& key, ByteString& out, int format) {
  // CompleteKey runs only on a key that has a private part, and before any writer, since the
  // writers refuse keys with missing components. Its failure is reported as kPrivateKeyRequired
  // too.
  if (!key.HasPrivateKey() || key.CompleteKey() != 0) return kPrivateKeyRequired;
  ByteString der;
  // This value survives only for a type without a case below, so an unknown type ends as
  // unsupported.
  int rc = kUnsupportedKey;
  switch (key.type) {
    case AsymmetricKey::kRsa:
      rc = EncodeRsaKeyInfo(key.rsa, der);
      break;
    case AsymmetricKey::kDsa:
      rc = EncodeDsaKeyInfo(key.dsa, der);
      break;
    case AsymmetricKey::kEc:
      rc = EncodeEcKeyInfo(key.ec, der);
      break;
    case AsymmetricKey::kEdwards:
      rc = EncodeEdwardsKeyInfo(key.edwards, der);
      break;
    default:
      break;
  }
  if (rc != 0) return rc;
  return format == 0 ? out.CopyFrom(der) : EncodePem(der.Data(), der.Length(), "PRIVATE KEY", out);
}

int CertificateFormats::EncodePublicKey(AsymmetricKey& key, ByteString& out, int format) {
  // The check relies on kRsa and kEdwards being the first and last supported types in the
  // enumeration. A type added outside that range is refused here.
  if (key.type < AsymmetricKey::kRsa || key.type > AsymmetricKey::kEdwards) return kUnsupportedKey;
  DerBuffer der;
  const int rc = X509Codec::EncodePublicKeyInfo(key, der);
  if (rc != 0) return rc;
  return format == 0 ? out.Assign(der.Data(), der.Length()) : EncodePem(der.Data(), der.Length(), "PUBLIC KEY", out);
}

int CertificateFormats::ExportPkcs8PrivateKey(AsymmetricKey& key, const char* password, ByteString& out) {
  // A null or empty password means no encryption, and the result is then PEM under the plain
  // PRIVATE KEY label.
  if (password == nullptr || password[0] == 0) return EncodePrivateKey(key, out, 1);
  ByteString der;
  // The encryption works on the DER record, so format 0 is asked for here and not PEM.
  const int rc = EncodePrivateKey(key, der, 0);
  return rc != 0 ? rc : EncodeEncryptedPrivateKeyInfo(der.Data(), der.Length(), password, out);
}

int CertificateFormats::ExportTraditionalPrivateKey(AsymmetricKey& key, const char* password, ByteString& out) {
  if (!key.HasPrivateKey() || key.CompleteKey() != 0) return kPrivateKeyRequired;
  const bool encrypt = password != nullptr && password[0] != 0;
  ByteString der;
  int rc = 0;
  const char* label = nullptr;
  if (key.type == AsymmetricKey::kDsa) {
    // Without a password the record writer makes the PEM itself. With one it returns DER, and
    // EncodeEncryptedPem builds the armour; the label set below must therefore match the one the
    // record writer uses.
    if (!encrypt) return EncodeDsaKey(key.dsa, 1, out);
    rc = EncodeDsaKey(key.dsa, 0, der);
    label = "DSA PRIVATE KEY";
  } else if (key.type == AsymmetricKey::kRsa) {
    if (!encrypt) return EncodeRsaKey(key.rsa, 1, out);
    rc = EncodeRsaKey(key.rsa, 0, der);
    label = "RSA PRIVATE KEY";
  } else {
    // Only DSA and RSA have a traditional record here; EC and Edwards keys go through the PKCS#8
    // export.
    return kUnsupportedKey;
  }
  return rc != 0 ? rc : EncodeEncryptedPem(der.Data(), der.Length(), label, password, out);
}

int CertificateFormats::ExportTraditionalPublicKey(AsymmetricKey& key, ByteString& out) {
  if (key.type == AsymmetricKey::kDsa) {
    DsaKey copy;
    // EncodeDsaKey chooses form and label by whether x is present, so what this copy holds decides
    // the output. Working on a copy also leaves the caller's key as it was.
    const int rc = key.GetDsaKey(copy, 1);
    return rc != 0 ? rc : EncodeDsaKey(copy, 1, out);
  }
  if (key.type == AsymmetricKey::kRsa) {
    RsaKey copy;
    const int rc = key.GetRsaKey(copy, 1);
    return rc != 0 ? rc : EncodeRsaKey(copy, 1, out);
  }
  return kUnsupportedKey;
}

}  // namespace velquor
