// RsaEngine: every RSA computation of the library on the engine's own copy of
// one key: PKCS#1 v1.5 and PSS signatures over a digest, PKCS#1 v1.5 and
// OAEP encryption and decryption, and key generation. k is the byte length of n
// and modBits its bit length. Private operations run with CRT when the CRT
// values are there, with the constant-time exponentiation and with base
// blinding when e is known; the results equal the plain c^d mod n.
//
// Codes (no message texts): 1101 SetKey without n, 1102 n zero, 1103 neither
// e nor d, 1104 e zero, 1105 d zero, 1106 hash name not in the DigestInfo
// table, 1107 digest null or empty, 1108 signature null or empty, 1109
// digest length differs from the DigestInfo's, 1110 key without n (public
// operation: without n or e), 1111 private operation without the CRT set or
// (d, n), 1112 modulus too small for the encoding, 1113 input null or empty
// or negative mask length, 1114 ciphertext not k bytes or not below n, 1116
// decryption padding wrong (one code for every padding fault), 1118 message
// longer than the padding leaves room for, 1119 PSS verification failed,
// 1120 padding selector neither PKCS#1 v1.5 nor OAEP. 1115 and 1117 are no
// longer produced: they told padding faults apart.
#pragma once

#include <cstdint>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/key_material.h"
#include "crypto/pubkey/signature_encoding.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

namespace rsa_codes {
constexpr int kNoModulus = 1101;
constexpr int kZeroModulus = 1102;
constexpr int kNoExponent = 1103;
constexpr int kZeroPublicExponent = 1104;
constexpr int kZeroPrivateExponent = 1105;
constexpr int kUnknownDigestInfo = 1106;
constexpr int kNoDigest = 1107;
constexpr int kNoSignature = 1108;
constexpr int kDigestLengthMismatch = 1109;
constexpr int kNoPublicKey = 1110;
constexpr int kNoPrivateKey = 1111;
constexpr int kModulusTooSmall = 1112;
constexpr int kNoInput = 1113;
constexpr int kBadCiphertext = 1114;
constexpr int kBadBlockType = 1115;  // no longer produced
constexpr int kBadPadding = 1116;
constexpr int kNoSeparator = 1117;  // no longer produced
constexpr int kMessageTooLong = 1118;
constexpr int kPssMismatch = 1119;
constexpr int kUnknownPadding = 1120;
}  // namespace rsa_codes

// The padding selectors of the Encrypt and Decrypt overloads.
namespace rsa_padding {
constexpr int32_t kPkcs1v15 = 0;
constexpr int32_t kOaep = 1;  // RSAES-OAEP with MGF1
}  // namespace rsa_padding

class RsaEngineInterface : public SignatureAlgorithmBase {
 public:
  RsaEngineInterface() : SignatureAlgorithmBase(kKindRsa) {}
  virtual ~RsaEngineInterface() = default;
  virtual int Decrypt(const uint8_t* data, int32_t len, ByteString& out) = 0;
  virtual int Encrypt(const uint8_t* data, int32_t len, ByteString& out) = 0;
  virtual int GenerateKey(int32_t withPrivate, RsaKey& out) = 0;
  virtual int SetKey(const RsaKey& key) = 0;
  virtual int Verify(const uint8_t* digest, int32_t dLen, const char* hashName, const uint8_t* signature,
                     int32_t sLen, int32_t& result, int32_t usePss, int32_t pssSaltLength,
                     int32_t checkDigestInfo) = 0;
  virtual int Sign(const uint8_t* digest, int32_t dLen, const char* hashName, ByteString& out, int32_t usePss,
                   int32_t pssSaltLength) = 0;
  virtual int Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
                      int32_t labelLen, const char* hashName, const char* maskHashName) = 0;
  virtual int Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
                      int32_t labelLen, const char* hashName, const char* maskHashName) = 0;
};

class RsaEngine : public RsaEngineInterface {
 public:
  RsaEngine() = default;
  ~RsaEngine() override = default;
  RsaEngine(const RsaEngine&) = delete;
  RsaEngine& operator=(const RsaEngine&) = delete;

  // Appends the PKCS#1 v1.5 message; 1113, 1110, 1112, 1114, 1116.
  int Decrypt(const uint8_t* data, int32_t len, ByteString& out) override;
  // Appends a k-byte PKCS#1 v1.5 ciphertext; 1113, 1110, 1118.
  int Encrypt(const uint8_t* data, int32_t len, ByteString& out) override;
  // The engine's key (a new one of keySizeBits when it has none) into out.
  int GenerateKey(int32_t withPrivate, RsaKey& out) override;
  // Validates and copies the key, completing dP, dQ and qInv; 1101-1105.
  int SetKey(const RsaKey& key) override;
  // result = 1 for a valid signature. PKCS#1 v1.5 reports a mismatch through
  // result with status 0; PSS answers 1119. PSS uses MGF1 with the message
  // hash.
  int Verify(const uint8_t* digest, int32_t dLen, const char* hashName, const uint8_t* signature, int32_t sLen,
             int32_t& result, int32_t usePss, int32_t pssSaltLength, int32_t checkDigestInfo) override;
  // The same with MGF1 over maskHashName for PSS (null or empty: the
  // message hash).
  int Verify(const uint8_t* digest, int32_t dLen, const char* hashName, const uint8_t* signature, int32_t sLen,
             int32_t& result, int32_t usePss, int32_t pssSaltLength, int32_t checkDigestInfo,
             const char* maskHashName);
  // Appends a k-byte signature of the digest.
  int Sign(const uint8_t* digest, int32_t dLen, const char* hashName, ByteString& out, int32_t usePss,
           int32_t pssSaltLength) override;
  int Sign(const uint8_t* digest, int32_t dLen, const char* hashName, ByteString& out, int32_t usePss,
           int32_t pssSaltLength, const char* maskHashName);
  // Selector 0 (rsa_padding::kPkcs1v15) is PKCS#1 v1.5 and takes no further
  // argument; 1 (kOaep) is OAEP with the label, hashName (null or empty:
  // SHA-1) and MGF1 over maskHashName (null or empty: hashName). 1120 for
  // any other selector.
  int Decrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
              int32_t labelLen, const char* hashName, const char* maskHashName) override;
  int Encrypt(const uint8_t* data, int32_t len, ByteString& out, int32_t selector, const uint8_t* label,
              int32_t labelLen, const char* hashName, const char* maskHashName) override;

  // m^e mod n, appended as k bytes; 1110.
  int PublicOperation(const uint8_t* data, int32_t len, ByteString& out);
  // c^d mod n (CRT when possible, blinded when e is known), appended without
  // leading zero bytes; 1111.
  int PrivateOperation(const uint8_t* data, int32_t len, ByteString& out);
  // The same without blinding and, with crt 0, without CRT: the reference
  // the blinded and CRT results are checked against.
  int PrivateOperationUnblinded(const uint8_t* data, int32_t len, int32_t crt, ByteString& out);

  // The DigestInfo prefix of a hash name (upper-cased; empty means SHA-1),
  // the byte 0x24 for "MD5SHA1", nothing for "RAW"; 1106 otherwise.
  static int AppendDigestInfoPrefix(const char* hashName, ByteString& out);
  // The same prefix without the NULL parameters; 432 below 4 bytes.
  static int StripDigestInfoNullParameters(ByteString& prefix);
  // 1 with messageStart after the separator when the k-byte block is
  // 00 02 PS 00 M with 8 or more PS bytes, else 0; runs in a time that
  // depends on k only.
  static int DecodeEncryptionBlock(const uint8_t* em, int32_t k, int32_t& messageStart);
  // MGF1 with the named hash, maskLen bytes appended; 1113, 2001.
  static int Mgf1(const uint8_t* seed, int32_t seedLen, const char* hashName, int32_t maskLen, ByteString& out);
  // Zeros in front up to width bytes; never shortens. 0 or 200.
  static int LeftPadToLength(ByteString& value, int32_t width);

  int SignPkcs1v15(const uint8_t* digest, int32_t dLen, const ByteString& prefix, ByteString& out);
  int VerifyPkcs1v15(const uint8_t* digest, int32_t dLen, const ByteString& prefix, const uint8_t* signature,
                     int32_t sLen, int32_t checkDigestInfo, int32_t& result);
  int SignPss(const uint8_t* mHash, int32_t hLen, const char* hashName, const char* maskHashName,
              int32_t saltLength, ByteString& out);
  int VerifyPss(const uint8_t* mHash, int32_t hLen, const char* hashName, const char* maskHashName,
                int32_t saltLength, const uint8_t* signature, int32_t sLen, int32_t& result);
  int EncryptPkcs1v15(const uint8_t* data, int32_t mLen, ByteString& out);
  int DecryptPkcs1v15(const uint8_t* data, int32_t len, ByteString& out);
  // RSAES-OAEP: appends the k-byte ciphertext of mLen (0 or more) bytes;
  // 1113, 1110, 1112 (k < 2 hLen + 2), 1118 (mLen > k - 2 hLen - 2), 2001.
  int EncryptOaep(const uint8_t* data, int32_t mLen, const uint8_t* label, int32_t labelLen, const char* hashName,
                  const char* maskHashName, ByteString& out);
  // Appends the message; 1113, 1110, 1112, 1114, 2001, and 1116 for every
  // fault of the decoded block (decoded in a time that depends on k only).
  int DecryptOaep(const uint8_t* data, int32_t len, const uint8_t* label, int32_t labelLen, const char* hashName,
                  const char* maskHashName, ByteString& out);
  // 1 with messageStart after the 01 byte when the unmasked k-byte block
  // 00 || seed || DB has DB = lHash || 00.. || 01 || M (lHash hLen bytes),
  // else 0; runs in a time that depends on k and hLen only.
  static int DecodeOaepBlock(const uint8_t* em, int32_t k, const uint8_t* lHash, int32_t hLen,
                             int32_t& messageStart);

  // k and modBits of the engine's key (0 without n).
  int32_t ModulusBytes() const { return (ModulusBits() + 7) / 8; }
  int32_t ModulusBits() const;

  int32_t keySizeBits = 1024;
  RsaKey key;

 private:
  // Fills the engine's key with a new key of keySizeBits bits.
  int GenerateKeyPair();
  // c -> c * A mod n before, m' -> m' * A^-1 mod n after the exponentiation;
  // the pair of a key (its n and e) is drawn afresh every kBlindingUses
  // operations and squared in between. The pairs are kept for the process,
  // not the engine: a TLS server signs each handshake with an engine of its
  // own, and drawing a pair (an inverse mod n) costs about a sixth of the
  // private operation. 0 or a BigInteger code.
  int BlindingPair(const BigInteger& n, const BigInteger& e, BigInteger& a, BigInteger& aInverse);
  // c^d mod n from the key's numbers, with or without CRT.
  int Exponentiate(const BigInteger& c, bool crt, BigInteger& m) const;

  static constexpr int kBlindingUses = 32;
};

}  // namespace velquor
