// CertificateFormats: the stateless codecs of the certificate and key formats
// (static members only). Each member works only on the objects it is given.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

template <class T>
class PodArray;
class AlgorithmIdentifier;
class AsymmetricKey;
class Certificate;
class CertificateStore;
class DerElement;
class PemArmor;
class WireBuffer;
class DsaKey;
class EcKey;
class RsaKey;

namespace certificate_format_codes {
constexpr int kMalformedName = 446;      // CanonicalDistinguishedName: text that is no name
constexpr int kMissingXmlChild = 208;    // ReadXmlKeys: a required child element is absent
constexpr int kNoKeyText = 280;          // ReadXmlKeys: no key or certificate in the text; key-file format errors
constexpr int kPrivateKeyRequired = 290; // the key has no private part, or does not complete
constexpr int kUnsupportedKey = 1424;    // a key type the format does not carry
}  // namespace certificate_format_codes

class CertificateFormats {
 public:
  CertificateFormats() = delete;

  // out := the canonical text of a distinguished-name display text: pairs
  // keyword=value joined by ",", keywords upper-cased with their aliases
  // folded, sorted by keyword and then value. Empty text gives "" and 0.
  // Text that is no name gives "" and 446, so that a malformed name equals
  // nothing, not even the empty name. When memory runs out during the
  // build, out is the input unchanged (0, or the copy's code).
  static int CanonicalDistinguishedName(const char* text, ByteString& out);
  // True when both texts have canonical texts (above) of the same bytes,
  // letter case included; a malformed name equals no name.
  static bool SameDistinguishedName(const char* a, const char* b);
  // Reads one token at cursor: a double-quoted run (backslash escapes kept),
  // a single "=" or ",", or the trimmed text up to the next unescaped "=" or
  // ",". An unclosed quote gives an empty token and leaves cursor where it
  // was, as does the end of the text. 0 or 200.
  static int NextNameToken(const char*& cursor, ByteString& token);
  // Digits and single dots, at least one dot, none at either end.
  static bool IsDottedOid(const char* text);

  // out := the digest of the data with a provider hash name; 9998 for a
  // name that is no hash, else 0 or the provider's code.
  static int ComputeDigest(const void* data, int32_t length, const char* hashName, ByteString& out);
  // 0 when signature is a valid signature of data under the key and the
  // algorithm (its hash, or RSASSA-PSS parameters), -1 when it is not or the
  // key holder has no usable key, 9998 for a hash the provider does not
  // know, else the provider's code. DSA and ECDSA values count only in
  // their one DER encoding.
  static int VerifySignature(AsymmetricKey& key, const ByteString& signature, const ByteString& data,
                             const AlgorithmIdentifier& algorithm);
  // VerifySignature of the certificate's signature over its to-be-signed
  // bytes with the issuer certificate's public key (any key type the
  // verifier knows, Edwards keys included); -1 without a check when the
  // certificate's signatureAlgorithm is not the signature identifier of its
  // TBS part (the same OID and parameters bytes).
  static int VerifyIssuedBy(Certificate& certificate, Certificate& issuer);

  // --- Chain building (pki/store/chain_building.cpp) -----------------------

  // The current UTC time against a certificate's validity texts (their
  // first 14 digits, "yyyyMMddHHmmss"): -1 before notBefore, 1 after
  // notAfter, else 0.
  static int CheckValidityNow(const char* notBefore, const char* notAfter);
  static int CheckValidityPeriod(const char* notBefore, const char* notAfter) {
    return CheckValidityNow(notBefore, notAfter);
  }
  // chain := leaf, then each certificate's issuer from the pool: the first
  // (preferring one within its validity period) whose subject text is the
  // issuer text, that verifies the certificate and that may issue it (a CA
  // by basicConstraints, keyCertSign when it has a key usage, within its
  // path length, no extension twice and no critical one it does not judge; a version 1 certificate
  // only when it is in trusted). Stops at a self-signed certificate, when
  // no issuer is found, or at ten certificates; none stands twice. 0 or 200.
  static int OrderChain(Certificate* leaf, const PodArray<Certificate*>& pool, PodArray<Certificate*>& chain,
                        const PodArray<Certificate*>* trusted);

  // --- PEM text (pem_text_formats.cpp) ---------------------------------------

  // out := the DER bytes of the first block whose BEGIN line holds the label
  // (DEK-Info bodies decrypted with the password, null as ""); DER input
  // comes back unchanged. 0, 1424, 200 or the decryption's code; out is
  // unchanged on failure.
  static int DecodePem(const char* text, const char* pemLabel, ByteString& out, const char* password);
  // out := five-dash armour with 64-character lines. 0 or 200 (out unchanged).
  static int EncodePem(const char* data, int length, const char* label, ByteString& out);
  // out := the armour of PemArmor::Encode with dash count, line width and
  // header text. 0 or 200 (out unchanged).
  static int EncodePem(const char* data, int length, const char* label, int dashCount, int lineWidth,
                       const char* headers, ByteString& out);
  // Appends two hexadecimal digits per byte, upper or lower case. 0 or 200.
  static int AppendHex(const char* data, int length, int upperCase, ByteString& out);
  // line := the bytes from start to the next CR or LF; returns the position
  // after the line end (CR LF, CR or LF), the text length when there is
  // none, start when start is at or past the end.
  static int ReadTextLine(const ByteString& text, int start, ByteString& line);
  // 1 when every byte is a letter, digit, '+' or '/', the text possibly
  // ending in "=" or "=="; an empty text is a Base64 line.
  static int IsBase64Line(const ByteString& text);
  // out := count bytes of the process random source (none for count < 1). 0 or 200.
  static int RandomBytes(int count, ByteString& out);

  // --- Key generation (key_generation.cpp) ---------------------------------

  // A new key pair into key by algorithm name (ASCII case ignored): "RSA"
  // and "DSA" of the bit size, "ECDSA_P256" ... "ECDSA_BRAINPOOLP512T1" on
  // that curve, "Ed25519" and "Ed448". 0; 2001 for another name; the
  // generator's code, the key then unchanged.
  static int GenerateKey(const char* algorithm, int bits, AsymmetricKey& key);

  // --- Traditional PEM key encryption (pem_key_writing.cpp) ----------------

  // Appends the 3DES-CBC (PKCS#7 padding) encryption of the data under a key
  // derived from the password with MD5: salt = the first 8 IV bytes and the
  // IV as given (sshMode 0), or no salt and a zero IV (sshMode nonzero).
  static int EncryptWithPassword(const char* data, int length, const char* password, const char* iv,
                                 int ivLength, int sshMode, ByteString& out);
  // out := "Proc-Type: 4,ENCRYPTED" / "DEK-Info: DES-EDE3-CBC,<IV>" PEM of a
  // DER key body under the password (null as ""), with a random IV. 0 or
  // the first failing code (out unchanged).
  static int EncodeEncryptedPem(const char* der, int length, const char* label, const char* password,
                                ByteString& out);
  // out := "ENCRYPTED PRIVATE KEY" PEM of a PrivateKeyInfo: PBES2 with
  // PBKDF2-HMAC-SHA1, 2048 iterations, an 8-byte random salt and 3DES-CBC.
  // 0 or the first failing code (out unchanged).
  static int EncodeEncryptedPrivateKeyInfo(const char* der, int length, const char* password, ByteString& out);

  // --- Key records (key_record_readers.cpp, key_record_writers.cpp) --------

  // PKCS#1 RSAPrivateKey into key: n and the private values lose one leading
  // zero byte, e keeps its content as encoded. 0 or the first DER code (446
  // for an element of another tag than its structure's).
  static int DecodeRsaPrivateKey(const char* der, int length, RsaKey& key);
  // The traditional DSA forms (p, q, g, y, x; or the AlgorithmIdentifier
  // of DSA with y, x) and PKCS#8 (x alone: y is computed), every element of
  // its tag. 0, a DER code or the modular power's code.
  static int DecodeDsaPrivateKey(const char* der, int length, DsaKey& key);
  // SEC 1 ECPrivateKey, bare or inside PKCS#8 (id-ecPublicKey only): the
  // privateKey OCTET STRING, the curve of the PKCS#8 parameters or of [0]
  // (one must name a prime curve: no default), the [1] public point, which
  // must be d times the base point, or the point computed from d when [1] is
  // absent. 0; 446 for another structure, tag or algorithm; 1401 without a
  // curve, for d = 0 or d >= n, or a point that does not decode, lies off
  // the curve or is not d's; the curve code of X509Codec::DecodeEcParameters.
  static int DecodeEcPrivateKey(const char* der, int length, EcKey& key);

  // out := SEQUENCE { 0, p, q, g, y, x } (x present; y computed when
  // missing, and stored in the key) or SEQUENCE { p, q, g, y }; PEM "DSA
  // PRIVATE KEY" / "DSA PUBLIC KEY" when pem is nonzero, else DER. 0, 445
  // for a component of the form that is empty, or the first failing code
  // (out unchanged).
  static int EncodeDsaKey(DsaKey& key, int pem, ByteString& out);
  // out := PKCS#1 RSAPrivateKey (d, or p and q, present: all nine fields) or
  // RSAPublicKey (n, e); PEM "RSA PRIVATE KEY" / "RSA PUBLIC KEY" when pem
  // is nonzero. 0, 445 for a component of the form that is empty, or the
  // first failing code (out unchanged).
  static int EncodeRsaKey(const RsaKey& key, int pem, ByteString& out);
  // out := the PKCS#8 PrivateKeyInfo DER of a private key of each kind; an
  // EC key with its point carries it as [1]. An Edwards key is version 0
  // without its public key, or with withPublicKey (and a public key held)
  // a version 1 OneAsymmetricKey with the public key as [1] BIT STRING.
  // 0, -1 (a curve these writers do not carry), 445 (a component missing)
  // or the DER code.
  static int EncodeRsaKeyInfo(const RsaKey& key, ByteString& out);
  static int EncodeDsaKeyInfo(const DsaKey& key, ByteString& out);
  static int EncodeEcKeyInfo(const EcKey& key, ByteString& out);
  static int EncodeEdwardsKeyInfo(const EcKey& key, ByteString& out, int withPublicKey = 0);
  // out := the key's PrivateKeyInfo, DER (format 0) or PEM "PRIVATE KEY".
  // 290 without a private part or when the key does not complete, 1424
  // for another key type, or the writer's code (out unchanged).
  static int EncodePrivateKey(AsymmetricKey& key, ByteString& out, int format);
  // out := the key's SubjectPublicKeyInfo, DER (format 0) or PEM "PUBLIC
  // KEY". 1424 for a key type outside 1-4, or the writer's code.
  static int EncodePublicKey(AsymmetricKey& key, ByteString& out, int format);

  // "PRIVATE KEY" PEM, or "ENCRYPTED PRIVATE KEY" with a non-empty
  // password. 0, 290, 1424 or the writer's code.
  static int ExportPkcs8PrivateKey(AsymmetricKey& key, const char* password, ByteString& out);
  // "RSA PRIVATE KEY" or "DSA PRIVATE KEY" PEM, with traditional PEM
  // encryption when a password is given. 0, 290, 1424 or the writer's code.
  static int ExportTraditionalPrivateKey(AsymmetricKey& key, const char* password, ByteString& out);
  // "RSA PUBLIC KEY" or "DSA PUBLIC KEY" PEM. 0, 1424 or the writer's code.
  static int ExportTraditionalPublicKey(AsymmetricKey& key, ByteString& out);

  // --- Key containers (pem_key_readers.cpp) ---------------------------------

  // Reads a PrivateKeyInfo (Base64-decoded first with isBase64, an
  // EncryptedPrivateKeyInfo decrypted with the password first with
  // isEncrypted) into key. 0 or the first failing step's code.
  static int ReadPkcs8PrivateKey(AsymmetricKey& key, const char* data, int length, int isBase64, int isEncrypted,
                                 const char* password);
  // Reads a DER SubjectPublicKeyInfo into key. 0, 2001 for a key algorithm
  // the reader does not know (key unchanged), or the decoder's code (1401
  // for an Edwards or Montgomery key of the wrong length).
  static int ReadPublicKeyInfo(AsymmetricKey& key, const char* der, int length);
  // Reads the "PRIVATE KEY" block of a text that holds those words, else
  // its "PUBLIC KEY" block. 0 or the first failing step's code.
  static int ReadPemKey(AsymmetricKey& key, const char* text);

  // --- XML keys (xml_keys.cpp) ---------------------------------------------

  // Appends every RSAKeyValue and DSAKeyValue key, and the DER bytes of the
  // X509Certificate of every element whose qualified name holds "X509Data",
  // found breadth-first in an XML text. 0 when a list is non-empty
  // afterwards; 280 (no key text), 208 (a required child missing), or the
  // XML parser's code.
  static int ReadXmlKeys(const char* text, PackedStringList& certificates, LazyPointerArray<AsymmetricKey>& keys);

  // Append an RSAKeyValue (Modulus, Exponent; with includePrivate also P,
  // Q, DP, DQ, InverseQ, D where present) or a DSAKeyValue (P, Q, G, Y, J;
  // X with includePrivate), values Base64 at their nominal widths (padded
  // on a copy: the key is not changed). 0, 445 when a public component is
  // empty, 446 for a component wider than its field, or 200 (out unchanged).
  static int EncodeRsaKeyXml(const RsaKey& key, int includePrivate, ByteString& out);
  static int EncodeDsaKeyXml(const DsaKey& key, int includePrivate, ByteString& out);

  // --- SSH key blobs and public key text (ssh_key_blobs.cpp, ssh_public_key_text.cpp)

  // Appends an SSH mpint: the value's big-endian bytes without leading zero
  // bytes, a zero byte put in front when the top bit is set, as a string.
  static int PutSshInteger(WireBuffer& out, const ByteString& value);
  // The key type name and curve name of an elliptic-curve key that SSH can
  // name ("ecdsa-sha2-nistp256"/"nistp256" ... , "ssh-ed25519"/"", ...);
  // null for any other curve index.
  static const char* SshKeyTypeName(int keyType, int curveIndex, const char** curveName);
  // The stored record of a key that SSH can name: rsa, dsa or ec (the ec or
  // edwards slot) points into the key, the others are null. 0, or 1424 for
  // another key type or a curve without SSH name.
  static int SshKeyRecord(AsymmetricKey& key, RsaKey*& rsa, DsaKey*& dsa, EcKey*& ec);
  // Appends an SSH string of the NUL-terminated text. 0 or 200.
  static int PutSshText(WireBuffer& out, const char* text);
  // Appends the public key blob of one record (tested in the order RSA,
  // DSA, EC; the EC record's curve picks ECDSA or Edwards). typeName := the
  // key type name. 0, 1424 (a curve SSH cannot name, no record), 1401 or 200.
  static int PutSshPublicBlob(WireBuffer& out, const RsaKey* rsa, const DsaKey* dsa, EcKey* ec,
                              const char** typeName);
  // out := the public part of the key in the one-line authorized-keys form
  // (form 0: name, Base64 blob, comment, no line end) or the four-dash
  // "SSH2 PUBLIC KEY" armour with an optional "Comment: " header. 0, 280
  // (key type outside 1-4), 1424, or a building block's code; out is
  // unchanged on failure.
  static int WriteSshPublicKey(AsymmetricKey& key, int form, int lineWidth, const char* comment, PemArmor& out);

  // Reads an SSH public key blob, or an authorized-keys line (type word,
  // Base64 blob, comment) when the input does not start with a string:
  // ssh-rsa, ssh-dss, ecdsa-sha2-* on nistp256/384/521, ssh-ed25519 and
  // ssh-ed448. 0, or 280 for every format error.
  static int ReadSshPublicKey(const char* data, int length, AsymmetricKey& key);
  // out := the digest of the key's SSH public key blob under a provider
  // hash name ("MD5", "SHA1", "SHA256" ...), as lowercase hex pairs joined
  // by ":". Key types outside 1-4 give "" and 0; 280 for a curve without
  // SSH name; 9998 for a name that is no hash; 200.
  static int SshKeyFingerprint(AsymmetricKey& key, ByteString& out, const char* hashName);

  // --- OpenSSH and SSH2 private key files (openssh_private_key.cpp, ssh2_private_key.cpp)

  // out := "OPENSSH PRIVATE KEY" PEM of the key, aes256-cbc with 16 bcrypt
  // rounds under a non-empty password. 0, 1424 or a building block's code;
  // out is unchanged on failure.
  static int WriteOpenSshPrivateKey(AsymmetricKey& key, const char* password, const char* comment, ByteString& out);
  // out := "SSH2 ENCRYPTED PRIVATE KEY" four-dash armour of an RSA, DSA or EC
  // key, 3des-cbc under a non-empty password. 0, 280 (another key type),
  // 1424 (a curve without SSH2 name) or a building block's code; out is
  // unchanged on failure.
  static int WriteSsh2PrivateKey(AsymmetricKey& key, int lineWidth, const char* comment, const char* password,
                                 PemArmor& out);

  // Reads the decoded body of an "OPENSSH PRIVATE KEY" block: cipher and
  // KDF "none", or bcrypt (at most 4096 rounds) with aes128/192/256 in CBC
  // or CTR mode under the password. The check integers must agree (a wrong
  // password gives 280). Ed25519 and Ed448 keys keep their comment as the
  // "Comment" attribute. 0, or 280 for every failure, an unknown key type
  // included.
  static int ReadOpenSshPrivateKey(AsymmetricKey& key, const char* data, int length, const char* password);
  // Reads the body of an "SSH2 ENCRYPTED PRIVATE KEY" block, Base64 text or
  // raw bytes: RSA (CRT values recomputed), DSA, or EC on nistp256/384/521
  // (public point computed). 0; 280 for a bad magic, cipher, key type,
  // curve name or decryption; 1080 or -1 for a short field; the
  // completion's code. The key type is set only when the key was read.
  static int ReadSsh2PrivateKey(AsymmetricKey& key, const char* data, int length, const char* password);

  // --- PuTTY key files (putty_key_reader.cpp, putty_key_writer.cpp) ---------

  // Takes the next line off text at position (up to LF, the LF consumed),
  // trimmed of bytes 0x00-0x20; returns the position after it.
  static int ReadHeaderLine(const ByteString& text, int position, ByteString& line);
  // Reads a PPK version 2 or 3 text into key. 0, 280 for every format, MAC
  // or key error (errorText := the wrong-password text on a MAC mismatch of
  // an encrypted file and on an unreadable key field), or a building
  // block's code.
  static int ReadPuttyKey(AsymmetricKey& key, const char* data, int length, const char* password,
                          ByteString* errorText);
  // out := version 2 PPK text of the key, aes256-cbc under a non-empty
  // password; the comment is the "Comment" attribute (a dated default when
  // empty). 0, 1424 or a building block's code; out is unchanged on failure.
  static int WritePuttyKey(AsymmetricKey& key, const char* password, ByteString& out);

  // --- JSON Web Key (jwk_writer.cpp) ----------------------------------------

  // out := the big-endian value without its leading zero bytes (one zero
  // byte for the value 0). 0 or 200.
  static int StripLeadingZero(const ByteString& value, ByteString& out);
  // out := the JWK text of an RSA, EC or OKP key, private members with
  // includePrivate, then the members of the "JWK_<t>_<name>" attributes.
  // 0, 1424, 432 (an attribute name too short) or 200.
  static int WriteJwk(AsymmetricKey& key, int includePrivate, ByteString& out);

  // --- Name text (name_text_split.cpp) -------------------------------------

  // Splits a distinguished-name text at commas neither escaped nor quoted;
  // quotes are dropped, escapes resolved (a special byte literally, else two
  // hexadecimal digits), entries trimmed of bytes 0x00-0x20. 0 or 200.
  static int SplitDistinguishedName(const char* text, PackedStringList& entries);

  // --- Store types (store_type_table.cpp) ----------------------------------

  // Store types: the name text of a code ("Unknown" for one outside the
  // table), whether its store data is read as a path when such a file
  // exists, and whether a store of detected type satisfies a requested one
  // (requested 0, 1 and 99 take any).
  static const char* StoreTypeName(int type);
  static int IsFileStoreType(int type);
  static bool StoreTypeAccepts(int requested, int detected);

  // --- Opening input (pki/store/store_opening.cpp) ---------------------------

  // Empties the store and fills it from data: length bytes (negative: up to
  // the NUL), or with mayBeFile the file they name when it exists and the
  // name is shorter than 1024 bytes. Text that comes from a peer is opened
  // with mayBeFile false. wasFile := 1 for a file; storeType := the detected
  // type code; log gets one "\r\n" line per step; errorText the message of a
  // failure. 0; 271 nothing could be read (or a wrong PFX password, a PEM
  // cipher that is not supported); 2001; a reader's or an adder's code.
  static int OpenStore(CertificateStore& store, const char* data, int length, bool mayBeFile, const char* password,
                       ByteString* log, int* wasFile, int* storeType, ByteString* errorText);
  // Lists the complete PEM blocks of a text: labels, header texts (lines
  // joined by CR LF) and decoded bodies. 0 when one block was listed, else
  // -1; a malformed line ends the listing with its message in errorText.
  static int ListPemBlocks(const ByteString& input, PackedStringList& labels, PackedStringList& headers,
                           PackedStringList& bodies, ByteString* errorText);
  // The "Name: value" header lines of one block as name, value, ... pairs.
  static int ParsePemHeaders(const char* headerText, PackedStringList& pairs);

  // --- Export (pki/store/store_export.cpp) -----------------------------------

  // out := the current entry of the store in the named format (ASCII case
  // ignored): "Auto", "P7B", "X509", "XML", "PKCS8", "PEM", "PKCS1",
  // "OpenSSH...", "SSH2PublicKey...", "SSH2PrivateKey..." (a "|n" suffix sets
  // the line length, 72 by default), "JWK", "PPK". names/values are export
  // parameters: "Comment" and extra "JWK_" members. A given password
  // encrypts every private-key form that can be encrypted. 0; 288 refused
  // (errorText says why); 292 an unsupported format; 202 lists of different
  // length; the writers' codes.
  static int ExportStoreEntry(CertificateStore& store, const char* format, int includePrivate, const char* password,
                              const PackedStringList& names, const PackedStringList& values,
                              const char* pfxAlgorithm1, const char* pfxAlgorithm2, ByteString& out,
                              ByteString* errorText);
  // certificateOut := a certificate for a key that has none: subject
  // "CN=pem_cert", serial "01", valid from now for 365 days, SHA-256. A key
  // with its private part signs it itself; for a public key alone a fresh
  // 2048-bit RSA key signs it under the issuer "CN=pem_cert". 0 or the code
  // of key generation or certificate creation.
  static int MakeCertificateForKey(AsymmetricKey& key, Certificate& certificateOut);
  // 1 when the two hexadecimal serial numbers are the same unsigned number
  // (leading zero bytes ignored; both null or both empty count as equal).
  static int SerialNumbersEqual(const char* hexA, const char* hexB);
  // The OID of a PBES1/PBES2 algorithm name (exact case), else the name.
  static const char* PbeAlgorithmOid(const char* name);

  // --- Host names (host_name_match.cpp)  -------------------------------------

  // 1 when the host name from textPos is the name that the presented
  // identifier from patternPos allows: the same name, or, when the pattern's
  // leftmost label is exactly "*" and at least two labels follow, a name with
  // one non-empty label in its place ('*' never spans a dot). '?', '[' and
  // '\\' are ordinary bytes; a '*' anywhere else, an empty text or pattern,
  // and control bytes, spaces or DEL in either match nothing. ASCII letters
  // compare without case when ignoreCase is nonzero. 0 also for a position
  // outside its text.
  static int WildcardMatch(const char* text, int textPos, const char* pattern, int patternPos, int ignoreCase);
  // 1 when the first "cn=" entry of the subject text names hostName by
  // WildcardMatch (case ignored); 0 without one, for an entry holding a NUL
  // byte, and for a host name that is an IP address.
  static int MatchHostName(const char* subjectDn, const char* hostName);
  // 1 when a "dns:" entry of the alternative-names text names hostName by
  // WildcardMatch, or, for a host name that is an IP address, an "ip:" entry
  // holds the same address (compared as address bytes, so both IPv6 spellings
  // agree); dns: entries never match an address. Other entries and entries
  // holding a NUL byte are skipped. 0 for empty inputs.
  static int MatchHostNameAltNames(const char* altNames, const char* hostName);
  // The check of a peer certificate (RFC 6125, 6.4.4): by the dNSName and
  // iPAddress alternative names when it has a subjectAltName extension (of
  // any names), by the first common name only when it has none. The names
  // are read from the DER as counted bytes, so a name holding a NUL, a
  // control byte or a byte its string type does not allow (a dNSName above
  // 0x7F, a PrintableString outside its repertoire) names no host. 0 when an
  // extension the library interprets does not decode (Certificate::
  // InterpretedExtensionsDecode), the subjectAltName above all.
  static int MatchPeerHostName(Certificate& certificate, const char* hostName);
  // The one reading of a Name attribute value (a common name) as a host
  // name, for the host-name check and for the name-constraint check alike:
  // out := its characters decoded from its string type (PrintableString
  // within its repertoire, so with no "*" or "_"; IA5String, VisibleString
  // and TeletexString in ASCII; UTF8String as it is; BMPString and
  // UniversalString whose code points are all ASCII), when there is at
  // least one and none is a control byte, space or DEL. false for any other
  // value: it names no host, so the constraint check has no name to judge
  // in it.
  static bool ReadHostNameValue(const DerElement& value, ByteString& out);
};

}  // namespace velquor
