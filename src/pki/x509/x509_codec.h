// X509Codec: the stateless ASN.1 codec of the certificate code. Every member
// is static and works only on the objects it is given. Codes: 0 success; 445
// a DER element cannot be encoded, 446 malformed element, 447 element missing
// (the DerBuffer codes); 200 out of memory; -1 an unusable list or key.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/der/der_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class AlgorithmIdentifier;
class AsymmetricKey;
class Certificate;
class CertificateExtension;
class DerElement;
class EcKey;
class Pkcs12Store;
class Pkcs7SignedData;
class Pkcs7SignerInfo;
class AsnAttribute;
class CmsCertificateChoice;
class ExtendedCertificate;
class ExtendedCertificateInfo;
class P7bCertificateBundle;
template <class T>
class LazyPointerArray;
class PublicKeyInfo;
class TbsCertificate;
struct RsaPssParameters;

namespace x509_codes {
constexpr int kUnusable = -1;         // an odd attribute-pair list, a null target, an unlisted curve
constexpr int kEmptyTime = 432;       // EncodeTime of an empty text
constexpr int kBadBmpString = 434;    // a BMPString value that is not UTF-16
}  // namespace x509_codes

// One bag of a PFX to write: a private key or a certificate, with the
// contents of its localKeyId and friendlyName (a BMPString's UTF-16 bytes)
// attributes; an attribute of length 0 is left out.
struct PfxBag {
  AsymmetricKey* key = nullptr;
  Certificate* certificate = nullptr;
  const char* localKeyId = nullptr;
  int32_t localKeyIdLength = 0;
  const char* friendlyName = nullptr;
  int32_t friendlyNameLength = 0;
};

class X509Codec {
 public:
  X509Codec() = delete;

  // --- Algorithm identifiers -------------------------------------------------

  // Reads one AlgorithmIdentifier SEQUENCE into a fresh target: the OID text,
  // the second element's complete encoding as parameters and, for
  // id-RSASSA-PSS, the decoded RSASSA-PSS-params. 0, 446, 447 or 200; fields
  // read before a failure keep their values.
  static int DecodeAlgorithmIdentifier(const ByteString& der, AlgorithmIdentifier* target);
  // Overwrites the members of target that the RSASSA-PSS-params SEQUENCE
  // names (matched by tag, any order). 0 or the first failing code.
  static int DecodeRsaPssParameters(const ByteString& der, RsaPssParameters& target);
  // Appends SEQUENCE { OID, parameters }: with withParameters the stored
  // parameter bytes, or NULL when there are none; without, the OID alone.
  // 0, 445 or 200 (out is then unchanged).
  static int EncodeAlgorithmIdentifier(const AlgorithmIdentifier* identifier, DerBuffer& out, int withParameters);

  // --- Distinguished names ---------------------------------------------------

  // Appends the DER Name of a display text, one RDN per attribute. 0, the
  // parser's code, 445 for a keyword that is neither known nor a dotted OID,
  // or a DerBuffer code.
  static int EncodeName(const char* text, DerBuffer& out);
  // Replaces pairs with (OID text, value text) for each attribute of a
  // display text. 0 or 200.
  static int ParseNameText(const char* text, PackedStringList& pairs);
  // Replaces out with the display text of (OID text, DER value element)
  // pairs; a control byte of a value (NUL included) is shown as \xHH, so that
  // the text holds the whole value. 0, -1 (odd item count), 434 (bad
  // BMPString), 446/447 or 200.
  static int FormatAttributePairs(const PackedStringList& pairs, ByteString& out);
  // Appends the bytes of a name so that the text shows the whole value: a
  // control byte (NUL included) or DEL as \xHH, and each byte that occurs in
  // backslashed (null for none) after a backslash; every other byte as it
  // is. The subject and issuer texts and the alternative names show their
  // values through it. 0 or 200.
  static int AppendShownBytes(ByteString& out, const char* bytes, int length, const char* backslashed);
  // Whether the byte belongs to the PrintableString repertoire: letters,
  // digits, space and ' ( ) + , - . / : = ?.
  static bool IsPrintableStringByte(uint8_t c);
  // The printed keyword of an OID of the keyword table, else the OID itself.
  static int KeywordForOid(const ByteString& oid, ByteString& keyword);
  // The OID of a keyword (blanks around and letter case ignored), else the
  // keyword trimmed and upper-cased.
  static int OidForKeyword(const char* keyword, ByteString& oid);
  // Whether a printed value must be enclosed in double quotes; with
  // judgeInner its first and last byte are left out of the judgement.
  static bool NeedsQuoting(const ByteString& value, bool judgeInner);
  // Index of the entry of names that matches text (exactly or canonically,
  // ASCII case ignored; else the first substring match), or -1.
  static int FindDistinguishedName(const PackedStringList& names, const char* text);

  // --- Time values -----------------------------------------------------------

  // Appends a "yyyyMMddHHmmss" UTC text as UTCTime (years 1950-2049) or
  // GeneralizedTime (every other year). 0, 432 for an empty text, 445 for a
  // text of other than 14 digits (a year before 0000 or after 9999) or 200.
  static int EncodeTime(const ByteString& time, DerBuffer& out);

  // --- Elliptic-curve domain parameters --------------------------------------

  // Sets key.curveIndex from DER ECParameters: a named curve OID, or explicit
  // prime-field parameters of one of the recognised curves, every element of
  // its tag and the cofactor present. 0; -1 for an unlisted OID (-1 is
  // stored); 446 for a bad base point, an unrecognised explicit curve,
  // another tag or another field type; the DER code of the element being
  // read (447 for parameters without their cofactor); 200. NULL (implicitCA)
  // and empty input leave the key unchanged and give 0.
  static int DecodeEcParameters(const void* data, int32_t length, EcKey& key);

  // --- Certificates ------------------------------------------------------------

  // Reads one certificate into a fresh target: encoded (bytes after the
  // certificate's element dropped), tbsEncoding, tbs, the outer signature
  // algorithm with its parameters (RSASSA-PSS ones decoded) and the
  // signature bits. 0, 446, 447, -1 or 200; the fields read before a
  // failure stay.
  static int DecodeCertificate(const void* bytes, int32_t length, Certificate& target);
  // The parts of a Certificate SEQUENCE already split into its children:
  // exactly a tbsCertificate SEQUENCE, a signatureAlgorithm SEQUENCE and a
  // signatureValue BIT STRING. Every element the readers take is checked
  // for its tag (names, extensions, validity, the key) and the strings of
  // names for their encoding; the TBS part is read to its end. 0, 446, 447,
  // -1 or 200.
  static int DecodeCertificateParts(const DerElement& certificate, Certificate& target);
  // Appends encoded when there is one, else the certificate built from its
  // fields. 0 or the first failing code (out then holds a partial encoding).
  static int EncodeCertificate(Certificate& certificate, DerBuffer& out);
  static int DecodeTbsCertificate(const ByteString& tbsDer, TbsCertificate& target);
  static int EncodeTbsCertificate(TbsCertificate* tbs, DerBuffer& out);
  // out := the display text of a Name, RDNs in encoded order joined by ", ",
  // the attributes of one RDN by " ". 446 for a SEQUENCE, SET or OID of
  // another tag, or a value that is no string type a Name holds (or whose
  // encoding is not that type's: UTF-8, whole BMP or Universal code units).
  static int DecodeNameText(const ByteString& nameDer, ByteString* out);
  // Reads SEQUENCE { SEQUENCE { OID, parameters }, BIT STRING }: 446 for
  // another tag or a key whose parts do not take the tags of its structure,
  // 447 without exactly those two elements, 1401 for an EC point off its
  // curve.
  static int DecodePublicKeyInfo(const ByteString& spkiDer, PublicKeyInfo& target);
  // Whether the parameters of an AlgorithmIdentifier (present or not, their
  // tag and contents length) fit its OID as the RSA key readers, the
  // certificate reader (for the outer signatureAlgorithm) and the PBKDF2
  // reader (for its prf) take them: a SEQUENCE or absent for id-RSASSA-PSS
  // (RFC 4055, 3.1), NULL or absent for every other OID (RFC 3279, 2.2 and
  // 2.3.1; RFC 8018, B.1).
  static bool FitsNullOrPssParameters(const char* oid, bool present, uint8_t tag, int32_t contentsLength);
  // The same for the parameters element of a split identifier (null when
  // absent).
  static bool FitsNullOrPssParameters(const ByteString& oid, const DerElement* parameters);
  // Appends the SubjectPublicKeyInfo of the key's public part; nothing is
  // appended on failure. 0, 445, -1 (a curve that cannot be written) or 200.
  static int EncodePublicKeyInfo(AsymmetricKey& key, DerBuffer& out);
  // SEQUENCE { OID, BOOLEAN OPTIONAL, OCTET STRING }: 446 for another tag
  // or an element after the value, 447 without the value.
  static int DecodeExtension(const ByteString& extDer, CertificateExtension& target);
  // Fills out as a signed version 3 certificate of subjectKey: the serial
  // number hex text (a "0" put in front of an odd count of digits), the
  // validity from now plus validFromDays to now plus validToDays (UTC), a
  // copy of the extensions when there are any. Without an issuer text it is
  // self-signed by subjectKey under the subject name, otherwise signed by
  // issuerKey under the issuer name. The signature algorithm follows the
  // signing key: RSA with the hash the name holds (else the name as OID),
  // DSA with SHA-1, ECDSA with the hash of the curve's size, EdDSA. 0; 272
  // without a signing key; -1 for a serial number that IsUsableSerialNumber
  // refuses or validToDays not after validFromDays; 445 (from the time
  // writer, before anything is signed) for a date outside the years
  // 0000-9999; the writers' and the signer's codes (out then partly filled).
  static int CreateCertificate(AsymmetricKey& subjectKey, const char* subject, const char* serialNumber,
                               int validFromDays, int validToDays, const char* issuer, AsymmetricKey* issuerKey,
                               LazyPointerArray<CertificateExtension>* extensions, const char* hashName,
                               Certificate& out);
  static int EncodeExtension(const CertificateExtension& extension, DerBuffer& out);
  // Whether a serial number text can be written: hexadecimal digits whose
  // INTEGER has at most 20 contents octets (RFC 5280, 4.1.2.2).
  static bool IsUsableSerialNumber(const char* hex);
  // Whether now plus days falls in a year a certificate date can hold: the
  // four digits of GeneralizedTime, 0000-9999.
  static bool IsWritableValidityDay(int32_t days);

  // --- PKCS#12 writer ----------------------------------------------------------

  // out := a PFX of the certificate and, when its type is not 0, the key:
  // the key in a shrouded key bag under keyPbeOid, the certificate in an
  // encryptedData under certificatePbeOid (either OID null or empty:
  // PBES2 with AES-256-CBC; the PKCS#12 RC4, 3DES and RC2 schemes and PBES2
  // with AES-128, AES-256 or 3DES by their OIDs), fresh salts, 2000
  // iterations for the keys and for the HMAC-SHA-1 MAC alike. password null
  // means "". 0; 271 for an OID of no scheme; 290 or 1424 for a key that
  // cannot be written; the writers' codes. out is written only on success.
  static int EncodePfx(Certificate& certificate, const char* password, AsymmetricKey& key, int reserved,
                       const char* keyPbeOid, const char* certificatePbeOid, ByteString& out);
  static int EncodeCertificatePfx(Certificate& certificate, const char* password, const char* keyPbeOid,
                                  const char* certificatePbeOid, ByteString& out);
  // The same for any bags, each with the attributes it carries: the key
  // bags, in order, shrouded in the data ContentInfo, the certificate bags,
  // in order, in the encryptedData. The codes of EncodePfx.
  static int EncodePfxBags(const PfxBag* bags, int count, const char* password, const char* keyPbeOid,
                           const char* certificatePbeOid, ByteString& out);
  // Generates a key (keyAlgorithm, "RSA" when empty or the issuer key's kind
  // with an issuer certificate and key), creates its certificate valid from
  // now for validityDays (issued under the issuer certificate's subject, or
  // the issuer text, or self-signed) and writes both as a PFX. Validity runs
  // from now plus validFromDays to now plus validityDays. The first failing
  // step's code.
  static int CreateCertificatePfx(const char* subject, const char* issuer, const char* password,
                                  const char* serialNumber, int validFromDays, int validityDays, Certificate* issuerCertificate,
                                  AsymmetricKey* issuerKey, LazyPointerArray<CertificateExtension>* extensions,
                                  int keyBits, const char* hashName, const char* keyAlgorithm,
                                  const char* keyPbeOid, const char* certificatePbeOid, ByteString& out);
  // out := the encryption of the data under a PKCS#12 scheme OID
  // (1.2.840.113549.1.12.1.1 to .6): key and IV from the SHA-1 PKCS#12
  // derivation of the password and salt. 0, 271 or the cipher's code.
  static int Pkcs12PbeEncrypt(const void* data, int length, const char* password, const char* oid,
                              const ByteString& salt, int iterations, ByteString& out);
  // out := HMAC-SHA-1 of the data under the 20-byte PKCS#12 MAC key of the
  // password and salt with the iteration count. 0 or the first failing code.
  static int ComputePkcs12Mac(const void* data, int length, const ByteString& salt, const char* password,
                              int iterations, ByteString& out);

  // --- Time reader -------------------------------------------------------------

  // UTCTime (tag 0x17) or GeneralizedTime (0x18) contents to text in the
  // pattern, in UTC; hasZone (may be null) tells whether the text had a zone.
  // 0 or 446.
  static int DecodeTime(const ByteString& contents, ByteString& out, int tag, const char* pattern, int toLocal,
                        int* hasZone);
  // Whether UTCTime or GeneralizedTime contents are a certificate validity
  // time: YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ with every field in its range
  // (RFC 5280, 4.1.2.5).
  static bool IsValidityTime(const ByteString& contents, int tag);
  // The contents with a four-digit year (UTCTime: 1950-2049). 0 or 446.
  static int NormalizeTimeText(const ByteString& contents, ByteString& out, int tag);
  // Parses yyyyMMddHH[mm[ss]][.fff][Z|+hhmm|-hhmm] and formats it with the
  // pattern, an offset moved to UTC. 1 on success, 0 on failure (also for
  // anything after the zone).
  static int FormatTimeText(const char* pattern, const char* text, ByteString& out, int toLocal, int* hasZone);

  // --- Extension texts ---------------------------------------------------------

  // Prints a GeneralNames SEQUENCE: "," between entries with prefixes
  // ("dns:", "email:", "uri:", "ip:", "dirname:", "rid:"), ", " without.
  // Values are shown whole, escaped by AppendShownBytes ("\\", "\,", "\xHH"
  // for control bytes and DEL) so that an entry cannot pose as two or end
  // early.
  static int FormatGeneralNames(const ByteString& der, ByteString& out, int withPrefixes);
  // Appends the subjectAltName Extension of a prefixed text (items split at
  // unescaped commas, prefixes in either letter case, empty items skipped).
  // 0; -1 for an item without a known prefix, an empty value, an "ip:"
  // item that is not four octets 0-255, an unusable "rid:"/"dirname:"
  // value, or no name at all; 445 or 200. Nothing is appended on failure.
  static int EncodeSubjectAltNames(const char* text, DerBuffer& out);
  // Four dotted decimal octets 0-255 (pieces trimmed) into four bytes; -1
  // for anything else.
  static int Ipv4Bytes(const char* text, uint8_t bytes[4]);
  // flags := the keyUsage BIT STRING: its first byte in the low 8 bits,
  // decipherOnly (the ninth bit) as 0x8000. 0 or the DER reader's code.
  static int DecodeKeyUsage(const ByteString& der, int32_t& flags);
  // out := the extnValue OCTET STRING of the flags; empty for flags below 1.
  static int EncodeKeyUsage(int32_t flags, DerBuffer& out);
  // out := the extnValue OCTET STRING of comma-separated dotted OIDs; empty
  // for an empty text; -1 for a piece that is not a dotted OID.
  static int EncodeExtendedKeyUsage(const char* text, DerBuffer& out);
  // flags := every usage name found in the text (ASCII case ignored, in
  // any order, between any separators). 0; -1 when the text holds a word
  // that is not part of a usage name (flags then has the names found).
  static int KeyUsageFromNames(const char* text, int32_t& flags);
  // The printed names of the set flags joined by ", ".
  static int KeyUsageToText(int32_t flags, ByteString& out);

  // --- OID name tables ---------------------------------------------------------

  // The provider hash name of a signature or hash OID; "" for null or empty
  // text; the argument itself for an OID outside the table.
  static const char* HashNameFromOid(const char* oid);
  // The OID of a hash or cipher name (ASCII case ignored); "" for null or
  // empty text; the argument itself for a name outside the table.
  static const char* AlgorithmOidFromName(const char* name);

  // --- PKCS#8 private keys ------------------------------------------------------

  // Reads a PrivateKeyInfo or OneAsymmetricKey (a negative length counts as
  // 0): version, the privateKeyAlgorithm OID, and the key of an RSA (also
  // under id-RSASSA-PSS), DSA, EC, Ed25519, Ed448, X25519 or X448 key with
  // its [0] attributes. The RSA CRT
  // values are recomputed from d, p and q, DSA y and a missing Edwards public
  // key are computed; a [1] publicKey is a BIT STRING. Every element must
  // carry the tag of its structure. key.type is set last, only when the
  // whole key was read. 0; 447 missing element; 446 malformed element,
  // another tag or unlisted algorithm; 1401 an EC point that does not
  // decode, lies off the curve or is not the private key's, or an RFC 8410
  // public key that is not the private key's; the completions' codes.
  static int DecodePrivateKeyInfo(const void* data, int32_t length, int32_t& version, ByteString& algorithm,
                                  AsymmetricKey& key);
  // Appends to names the OID text and to values the contents octets of the
  // first value (empty without one) of every Attribute in the contents of a
  // SET OF Attribute. 0, 446, 447 or 200.
  static int DecodeKeyAttributes(const ByteString& setContents, PackedStringList& names, PackedStringList& values);
  // Whether text (length -1: up to the NUL) is Base64: alphabet characters
  // with blanks (space, TAB, CR, LF) anywhere, at most two "=" at the end,
  // a non-zero multiple of four characters.
  static bool IsBase64Text(const char* text, int32_t length);
  // Reads a PFX into store: its input bytes and password (null as "") are
  // set, the shell parsed, the MAC (when there is one) checked over the
  // authSafe, and every bag read into the key bags and certificates with
  // their localKeyIds (an empty item for a bag without one). 0; 447 empty
  // input or a missing element; 446 a malformed element or an unsupported
  // bag (store.errorText says which); 500 a MAC that does not verify or a
  // wrong password; 271 an unsupported encryption or MAC algorithm; 200.
  // Bags read before a failure stay in the store.
  static int OpenPkcs12(const void* data, int32_t length, const char* password, Pkcs12Store& store);

  // --- PKCS#7 signed data and P7B bundles --------------------------------------

  // Reads a complete SignedData SEQUENCE: version, digest algorithms, the
  // encapsulated content type and content octets, the certificates, the
  // CRLs (through CertificateRevocationList) and the signer infos; the
  // certificates and CRLs may both be absent. 0; 447 fewer than four
  // elements or a missing element; 446 malformed; the readers' codes. The
  // fields read before a failure stay.
  static int DecodeSignedData(const ByteString& bytes, Pkcs7SignedData& out);
  // One SignerInfo; the signer by issuer and serial or by a [0] subject key
  // identifier. 0; 447 fewer than five elements; 446 a serial that is no
  // INTEGER or a malformed element; the readers' codes.
  static int DecodeSignerInfo(const ByteString& bytes, Pkcs7SignerInfo& out);
  // One Attribute: its type, the complete values SET, and one item per
  // value: contentType as OID text, signingTime as "yyyyMMddHHmmss" UTC,
  // messageDigest as its octets, any other value as its complete encoding.
  // 0; 446 a malformed element or a signingTime that is no time.
  static int DecodeAttribute(const ByteString& bytes, AsnAttribute& out);
  // A certificate (SEQUENCE) or a PKCS#6 extended certificate ([0]); any
  // other element leaves the choice empty and gives 0.
  static int DecodeCertificateChoice(const void* data, int32_t length, CmsCertificateChoice& out);
  static int DecodeExtendedCertificate(const void* data, int32_t length, ExtendedCertificate& out);
  // 447 for fewer than three elements.
  static int DecodeExtendedCertificateInfo(const void* data, int32_t length, ExtendedCertificateInfo& out);
  // Appends the SignedData SEQUENCE with definite lengths: the encapsulated
  // content as an OCTET STRING when there is one, the certificates with a
  // signature value, the CRLs, and the signer infos from their received
  // encodings; SET OF elements in list order. 0 or the first writer's code.
  static int EncodeSignedData(Pkcs7SignedData& in, DerBuffer& out);
  // The certificate (its received encoding when it has one) when it has a
  // signature value; nothing otherwise. 0 or the writer's code.
  static int EncodeCertificateChoice(CmsCertificateChoice& in, DerBuffer& out);
  static int EncodeSignerInfo(Pkcs7SignerInfo& in, DerBuffer& out);
  // A P7B (DER or Base64 text) into bundle: data := the input as given,
  // signedData := its SignedData; currentIndex is not touched. 0; 447 null
  // or empty input; 446 another content type or no certificate; the PKCS#7
  // reader's codes.
  static int DecodeP7bBundle(const void* data, int32_t length, P7bCertificateBundle& bundle);
  // out := the DER of a certificates-only SignedData ContentInfo of the
  // certificates in list order (the [0] left out for an empty list). 0 or the
  // first writer's code.
  static int EncodeP7bBundle(LazyPointerArray<Certificate>& certificates, ByteString& out);

  // --- Signatures --------------------------------------------------------------

  // out := the signature of data with the key: EdDSA over the data itself,
  // RSA PKCS#1 v1.5, DSA and ECDSA (DER) over its digest with hashName.
  // 0; 9998 for a hash name the provider does not know; -1 for a key holder
  // without a usable key; the provider's code. out is written only on success.
  static int SignData(const void* data, int32_t length, const char* hashName, AsymmetricKey& key, ByteString& out);
};

}  // namespace velquor
