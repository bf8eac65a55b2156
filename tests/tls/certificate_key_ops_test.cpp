// Signing, verification and RSA premaster encryption with certificate keys,
// against openssl pkeyutl in both directions, and the refusals of keys that
// cannot serve.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "crypto/provider/crypto_provider.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/keys/certificate_slot.h"
#include "tls/keys/handshake_secrets.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::Hex;
using tls_test::Shell;
using tls_test::Str;

// Key pairs made once by the library's own generators.
struct Keys {
  // The type tags are set by hand because the generators below receive the inner rsa, dsa, ec and
  // edwards members and cannot tag the outer key. WritePem and the sign test branch on these tags.
  Keys() {
    rsa.type = AsymmetricKey::kRsa;
    dsa.type = AsymmetricKey::kDsa;
    ec.type = AsymmetricKey::kEc;
    ed.type = AsymmetricKey::kEdwards;
    // The chain stops at the first non-zero result, so ok is true when all five calls returned 0.
    // CompleteRsaKey needs the key made by the first call. Tests assert ok before they touch a
    // key.
    ok = CryptoProvider::GenerateRsaKey(2048, rsa.rsa, nullptr) == 0 &&
         CryptoProvider::GenerateDsaKey(2048, dsa.dsa, nullptr) == 0 &&
         CryptoProvider::GenerateEcKey(0, ec.ec, 0, nullptr) == 0 &&
         CryptoProvider::GenerateEcKey(EcKey::kEd25519, ed.edwards, 0, nullptr) == 0 &&
         CryptoProvider::CompleteRsaKey(rsa.rsa, 0) == 0;
  }
  AsymmetricKey rsa, dsa, ec, ed;
  bool ok = false;
};

// The static local is built on the first call, so the costly RSA and DSA generation runs once per
// process. Callers share the one object: a test that altered a key would change what later tests
// see.
Keys& SharedKeys() {
  static Keys keys;
  return keys;
}

// The key as a PKCS#8 PEM file, written by python3-cryptography from its
// numbers.
std::string WritePem(const tls_test::TempDir& dir, AsymmetricKey& key) {
  std::string args;
  // The order of the numbers must match the tuple the script unpacks for the same kind, for RSA n,
  // e, d, p, q, dP, dQ, qInv. A swap would build a wrong key or make the script fail.
  switch (key.type) {
    case AsymmetricKey::kRsa:
      args = "rsa " + Hex(key.rsa.n) + " " + Hex(key.rsa.e) + " " + Hex(key.rsa.d) + " " + Hex(key.rsa.p) + " " +
             Hex(key.rsa.q) + " " + Hex(key.rsa.dP) + " " + Hex(key.rsa.dQ) + " " + Hex(key.rsa.qInv);
      break;
    case AsymmetricKey::kDsa:
      args = "dsa " + Hex(key.dsa.p) + " " + Hex(key.dsa.q) + " " + Hex(key.dsa.g) + " " + Hex(key.dsa.y) + " " +
             Hex(key.dsa.x);
      break;
    case AsymmetricKey::kEc:
      // The scalar is enough, since the script derives the public point from it on P-256.
      args = "ec " + Hex(key.ec.privateScalar);
      break;
    default:
      // The Edwards key goes as the hex of its raw bytes, and the script does not turn it into an
      // integer as it does the others: a number would lose a leading zero byte, and the key must
      // keep its full length.
      args = "ed " + Hex(key.edwards.rawPrivateKey);
  }
  const std::string script =
      "import sys\n"
      "from cryptography.hazmat.primitives.asymmetric import rsa, dsa, ec, ed25519\n"
      "from cryptography.hazmat.primitives import serialization as s\n"
      "kind, v = sys.argv[1], [int(x, 16) for x in sys.argv[2:]] if sys.argv[1] != 'ed' else None\n"
      "if kind == 'rsa':\n"
      "    n, e, d, p, q, dp, dq, qi = v\n"
      "    k = rsa.RSAPrivateNumbers(p, q, d, dp, dq, qi, rsa.RSAPublicNumbers(e, n)).private_key()\n"
      "elif kind == 'dsa':\n"
      "    p, q, g, y, x = v\n"
      "    k = dsa.DSAPrivateNumbers(x, dsa.DSAPublicNumbers(y, dsa.DSAParameterNumbers(p, q, g))).private_key()\n"
      "elif kind == 'ec':\n"
      "    k = ec.derive_private_key(v[0], ec.SECP256R1())\n"
      "else:\n"
      "    k = ed25519.Ed25519PrivateKey.from_private_bytes(bytes.fromhex(sys.argv[2]))\n"
      "sys.stdout.write(k.private_bytes(s.Encoding.PEM, s.PrivateFormat.PKCS8, s.NoEncryption()).decode())\n";
  const std::string pem = Shell("python3 " + dir.Write("pem.py", script) + " " + args);
  return dir.Write("key.pem", pem);
}

// Gives the raw digest bytes, not hex text, so the string may hold zero bytes and must be used
// with its size. For SHA256 that is 32, the length some tests below pass as a literal.
std::string Digest(const char* hashName, const std::string& message) {
  ByteString out;
  CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName(hashName), reinterpret_cast<const uint8_t*>(message.data()),
                              static_cast<int>(message.size()), out);
  return Str(out);
}

struct SignCase {
  const char* name;
  // A pointer to member lets the constant table name a key without causing its generation.
  AsymmetricKey Keys::*key;
  // Empty for Ed25519, which hashes inside the scheme and leaves no digest to choose.
  const char* hashName;
  const char* opensslOptions;  // what pkeyutl needs for the same scheme
  int usePss;
  int der;
};

// MD5SHA1 is the 36-byte pair of both digests that TLS before 1.2 signs with RSA. The PSS salt
// length of 32 is the size of a SHA-256 digest. DSA and ECDSA need der 1 because openssl reads and
// writes their signatures as DER.
const SignCase kSignCases[] = {
    {"RSA PKCS#1 SHA-256", &Keys::rsa, "SHA256", "-pkeyopt digest:sha256", 0, 1},
    {"RSA PKCS#1 MD5SHA1", &Keys::rsa, "MD5SHA1", "-pkeyopt digest:md5-sha1", 0, 1},
    {"RSA PKCS#1 SHA-384", &Keys::rsa, "SHA384", "-pkeyopt digest:sha384", 0, 1},
    {"RSA-PSS SHA-256", &Keys::rsa, "SHA256",
     "-pkeyopt digest:sha256 -pkeyopt rsa_padding_mode:pss -pkeyopt rsa_pss_saltlen:32", 1, 1},
    {"DSA SHA-256 DER", &Keys::dsa, "SHA256", "-pkeyopt digest:sha256", 0, 1},
    {"ECDSA P-256 SHA-256 DER", &Keys::ec, "SHA256", "-pkeyopt digest:sha256", 0, 1},
    {"Ed25519", &Keys::ed, "", "-rawin", 0, 1},
};

// Both directions are needed: a library that signed and verified with the same mistake would still
// agree with itself, but not with openssl.
TEST(CertificateKeyOpsTest, SignaturesVerifyWithOpensslAndBack) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  const std::string message = "ServerKeyExchange params: client random, server random, curve, point";
  for (const SignCase& c : kSignCases) {
    SCOPED_TRACE(c.name);
    tls_test::TempDir dir;
    AsymmetricKey& key = keys.*c.key;
    const std::string pem = WritePem(dir, key);
    const bool eddsa = key.type == AsymmetricKey::kEdwards;
    // pkeyutl takes its input here as a finished digest, except for Ed25519, where -rawin makes it
    // take the message. Sign and Verify get the message in both cases and do the hashing
    // themselves.
    const std::string input = dir.Write("in.bin", eddsa ? message : Digest(c.hashName, message));

    TlsCertificateSlot certificate;
    ASSERT_EQ(certificate.SetKey(key), 0);
    ByteString signature;
    ASSERT_EQ(CertificateKeyOps::Sign(&certificate, reinterpret_cast<const uint8_t*>(message.data()),
                                      static_cast<int>(message.size()), c.hashName, c.usePss, c.der, signature),
              0);
    dir.Write("ours.sig", Str(signature));
    int status = 0;
    const std::string verdict = Shell("openssl pkeyutl -verify -inkey " + pem + " " + c.opensslOptions + " -in " +
                                          input + " -sigfile " + dir.File("ours.sig") + " 2>&1",
                                      &status);
    EXPECT_EQ(status, 0) << verdict;

    Shell("openssl pkeyutl -sign -inkey " + pem + " " + c.opensslOptions + " -in " + input + " -out " +
          dir.File("theirs.sig"));
    const std::string theirs = dir.Read("theirs.sig");
    // The status of the sign command is not taken, so an empty file is the sign that it failed,
    // and the test stops before an empty signature reaches Verify.
    ASSERT_FALSE(theirs.empty());
    int32_t valid = 0;
    ASSERT_EQ(CertificateKeyOps::Verify(&certificate, reinterpret_cast<const uint8_t*>(theirs.data()),
                                        static_cast<int>(theirs.size()), reinterpret_cast<const uint8_t*>(message.data()),
                                        static_cast<int>(message.size()), c.hashName, c.usePss, -1, 1, valid),
              0);
    EXPECT_EQ(valid, 1);
    // A changed message does not verify: valid 0 (the provider's PSS check
    // also answers 1119).
    const std::string changed = message + "!";
    // valid still holds 1 from the accepted signature, so a 0 afterwards proves that Verify wrote
    // its verdict and did not leave the old one.
    const int rc = CertificateKeyOps::Verify(&certificate, reinterpret_cast<const uint8_t*>(theirs.data()),
                                             static_cast<int>(theirs.size()),
                                             reinterpret_cast<const uint8_t*>(changed.data()),
                                             static_cast<int>(changed.size()), c.hashName, c.usePss, -1, 1, valid);
    // For the schemes other than PSS a mismatch is a successful call with a negative answer. A
    // caller must therefore check rc and valid together; rc alone would let a bad signature pass.
    EXPECT_EQ(rc, c.usePss != 0 ? 1119 : 0);
    EXPECT_EQ(valid, 0);
  }
}

// Every entry that checks an RSA signature for the TLS engine refuses a
// signature with one changed byte, PKCS#1 v1.5 (a mismatch reported through
// valid) and PSS (reported as 1119) alike, and accepts the unchanged one.
TEST(CertificateKeyOpsTest, EveryRsaVerifyEntryRefusesABadSignature) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  const ByteString data = Bs("signed handshake params");
  ByteString digest;
  ASSERT_EQ(CryptoProvider::ComputeHash(CryptoProvider::HashIdFromName("SHA256"), data.Bytes(), data.Length(), digest),
            0);
  TlsCertificateSlot slot;
  ASSERT_EQ(slot.SetKey(keys.rsa), 0);
  TlsHandshakeSecrets secrets;
  // The peer's certificate gets the public half alone, as in a real handshake, so
  // VerifyPeerSignature has to work without the private numbers.
  ASSERT_EQ(keys.rsa.CopyPublicTo(*secrets.peerCertificate.MutableKey()), 0);
  // Each entry's verdict: true when it accepts the signature.
  const struct {
    const char* entry;
    // Gives one shape to entries that differ in key source and input: the VerifyHash ones read
    // digest, the others data. The lambdas capture by reference, so slot, secrets, data and digest
    // must outlive the array.
    std::function<bool(const ByteString& signature, int pss)> accepts;
  } entries[] = {
      {"VerifyHash(key)",
       [&](const ByteString& sig, int pss) {
         // With -1 as the start, an entry that returned 0 without writing valid counts as a
         // refusal and fails on the good signature.
         int32_t valid = -1;
         const int rc = CertificateKeyOps::VerifyHash(keys.rsa, sig.Bytes(), sig.Length(), digest.Bytes(),
                                                      digest.Length(), "SHA256", pss, -1, 1, valid);
         return rc == 0 && valid == 1;
       }},
      {"VerifyHash(certificate)",
       [&](const ByteString& sig, int pss) {
         int32_t valid = -1;
         const int rc = CertificateKeyOps::VerifyHash(&slot, sig.Bytes(), sig.Length(), digest.Bytes(),
                                                      digest.Length(), "SHA256", pss, -1, 1, valid);
         return rc == 0 && valid == 1;
       }},
      {"Verify(key)",
       [&](const ByteString& sig, int pss) {
         int32_t valid = -1;
         const int rc = CertificateKeyOps::Verify(keys.rsa, sig.Bytes(), sig.Length(), data.Bytes(), data.Length(),
                                                  "SHA256", pss, -1, 1, valid);
         return rc == 0 && valid == 1;
       }},
      {"Verify(certificate)",
       [&](const ByteString& sig, int pss) {
         int32_t valid = -1;
         const int rc = CertificateKeyOps::Verify(&slot, sig.Bytes(), sig.Length(), data.Bytes(), data.Length(),
                                                  "SHA256", pss, -1, 1, valid);
         return rc == 0 && valid == 1;
       }},
      {"TlsHandshakeSecrets::VerifyPeerSignature",
       [&](const ByteString& sig, int pss) { return secrets.VerifyPeerSignature(data, sig, "SHA256", pss) == 0; }},
  };
  for (const int pss : {0, 1}) {
    ByteString good;
    ASSERT_EQ(CertificateKeyOps::Sign(keys.rsa, data.Bytes(), data.Length(), "SHA256", pss, 1, good), 0);
    ByteString bad;
    ASSERT_EQ(bad.CopyFrom(good), 0);
    // The 2048-bit key gives 256 signature bytes, so this flips one bit of byte 128.
    bad.MutableData()[bad.Length() / 2] ^= 0x10;
    for (const auto& e : entries) {
      EXPECT_TRUE(e.accepts(good, pss)) << e.entry << " pss " << pss;
      EXPECT_FALSE(e.accepts(bad, pss)) << e.entry << " pss " << pss;
    }
  }
}

TEST(CertificateKeyOpsTest, EcdsaRawSignaturesAreRAndSAndVerifyInBothForms) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  const std::string digest = Digest("SHA256", "hello");
  const auto* d = reinterpret_cast<const uint8_t*>(digest.data());
  ByteString raw, der;
  ASSERT_EQ(CertificateKeyOps::SignHash(keys.ec, d, 32, "SHA256", 0, 0, raw), 0);
  // The sixth argument picks the form. 0 gives r and s as two 32-byte halves, 64 bytes on P-256. 1
  // gives a DER SEQUENCE, whose tag is 0x30 and whose length varies with the numbers, so its
  // length is not checked.
  ASSERT_EQ(CertificateKeyOps::SignHash(keys.ec, d, 32, "SHA256", 0, 1, der), 0);
  EXPECT_EQ(raw.Length(), 64);
  EXPECT_EQ(der.Bytes()[0], 0x30);
  // The two calls differ in nothing but the signature, so VerifyHash has to tell the forms apart
  // by their bytes and length.
  for (const ByteString* signature : {&raw, &der}) {
    int32_t valid = 0;
    ASSERT_EQ(CertificateKeyOps::VerifyHash(keys.ec, signature->Bytes(), signature->Length(), d, 32, "SHA256", 0, -1,
                                            1, valid),
              0);
    EXPECT_EQ(valid, 1);
  }
}

TEST(CertificateKeyOpsTest, PssSaltIsAsLongAsTheDigest) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  tls_test::TempDir dir;
  const std::string pem = WritePem(dir, keys.rsa);
  const std::string digest = Digest("SHA256", "CertificateVerify");
  ByteString signature;
  ASSERT_EQ(CertificateKeyOps::SignHash(keys.rsa, reinterpret_cast<const uint8_t*>(digest.data()), 32, "SHA256", 1, 1,
                                        signature),
            0);
  dir.Write("sig", Str(signature));
  dir.Write("dgst", digest);
  // A verifier that insists on a 20-byte salt refuses it; 32 bytes pass.
  int status20 = 0, status32 = 0;
  const std::string base = "openssl pkeyutl -verify -inkey " + pem + " -in " + dir.File("dgst") + " -sigfile " +
                           dir.File("sig") + " -pkeyopt digest:sha256 -pkeyopt rsa_padding_mode:pss";
  Shell(base + " -pkeyopt rsa_pss_saltlen:20 >/dev/null 2>&1", &status20);
  // This run uses the same key, digest and signature files, so its success shows that the one
  // before failed over the salt length and not over a bad file.
  Shell(base + " -pkeyopt rsa_pss_saltlen:32 >/dev/null 2>&1", &status32);
  EXPECT_NE(status20, 0);
  EXPECT_EQ(status32, 0);
}

TEST(CertificateKeyOpsTest, RsaPremasterEncryptionBothWays) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  tls_test::TempDir dir;
  const std::string pem = WritePem(dir, keys.rsa);
  std::string premaster = "\x03\x03";
  // Two version bytes and 46 more make the 48 bytes of a TLS premaster. The values run 1, 8, 15
  // and so on and wrap at i = 37, where 260 becomes 4.
  for (int i = 0; i < 46; ++i) premaster += static_cast<char>(i * 7 + 1);
  TlsCertificateSlot own, peer;
  ASSERT_EQ(own.SetKey(keys.rsa), 0);
  ASSERT_EQ(keys.rsa.CopyPublicTo(*peer.MutableKey()), 0);

  ByteString encrypted;
  ASSERT_EQ(CertificateKeyOps::Encrypt(&peer, reinterpret_cast<const uint8_t*>(premaster.data()), 48, encrypted), 0);
  // An RSA ciphertext is as long as the modulus, 2048 / 8 = 256 bytes, whatever the input length.
  EXPECT_EQ(encrypted.Length(), 256);
  dir.Write("ours.enc", Str(encrypted));
  // The padding is random, so two ciphertexts cannot be compared; what counts is the decrypted
  // text. Without a padding option pkeyutl uses PKCS#1 v1.5, the padding of the TLS RSA key
  // exchange.
  EXPECT_EQ(Shell("openssl pkeyutl -decrypt -inkey " + pem + " -in " + dir.File("ours.enc")), premaster);

  dir.Write("pm", premaster);
  Shell("openssl pkeyutl -encrypt -inkey " + pem + " -in " + dir.File("pm") + " -out " + dir.File("theirs.enc"));
  const std::string theirs = dir.Read("theirs.enc");
  ByteString decrypted;
  ASSERT_EQ(CertificateKeyOps::Decrypt(&own, reinterpret_cast<const uint8_t*>(theirs.data()),
                                       static_cast<int>(theirs.size()), decrypted),
            0);
  EXPECT_EQ(Str(decrypted), premaster);
}

TEST(CertificateKeyOpsTest, KeysThatCannotServeAreRefusedBeforeTheProvider) {
  Keys& keys = SharedKeys();
  ASSERT_TRUE(keys.ok);
  const uint8_t digest[32] = {1, 2, 3};
  struct Case {
    const char* name;
    AsymmetricKey Keys::*key;  // null: an empty certificate
    bool publicOnly;
    // Expected return codes. 144 stands for no key; a missing private half gives 1111 for RSA and
    // 1404 for the other types; encryption and decryption with a key that is not RSA give 9998. An
    // Ed25519 private key signs a message but answers 1410 to a ready digest, because the scheme
    // works on the message itself. An RSA public key can still encrypt, hence its 0.
    int sign, signHash, encrypt, decrypt;
  } cases[] = {
      {"no key", nullptr, false, 144, 144, 144, 144},
      {"RSA public", &Keys::rsa, true, 1111, 1111, 0, 1111},
      {"DSA public", &Keys::dsa, true, 1404, 1404, 9998, 9998},
      {"EC public", &Keys::ec, true, 1404, 1404, 9998, 9998},
      {"Ed25519 public", &Keys::ed, true, 1404, 1404, 9998, 9998},
      {"Ed25519 private", &Keys::ed, false, 0, 1410, 9998, 9998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsCertificateSlot certificate;
    if (c.key != nullptr) {
      AsymmetricKey& key = keys.*c.key;
      ASSERT_EQ(c.publicOnly ? key.CopyPublicTo(*certificate.MutableKey()) : certificate.SetKey(key), 0);
    }
    ByteString out;
    EXPECT_EQ(CertificateKeyOps::Sign(&certificate, digest, 32, "SHA256", 0, 1, out), c.sign);
    EXPECT_EQ(CertificateKeyOps::SignHash(&certificate, digest, 32, "SHA256", 0, 1, out), c.signHash);
    ByteString encrypted, decrypted;
    EXPECT_EQ(CertificateKeyOps::Encrypt(&certificate, digest, 32, encrypted), c.encrypt);
    EXPECT_EQ(CertificateKeyOps::Decrypt(&certificate, digest, 32, decrypted), c.decrypt);
    EXPECT_TRUE(decrypted.IsEmpty());
  }
  ByteString out;
  EXPECT_EQ(CertificateKeyOps::Sign(nullptr, digest, 32, "SHA256", 0, 1, out), 144);
  // valid starts at 1, so the check at the end proves that the refusal resets it. The cast selects
  // the overload that takes a key holder pointer.
  int32_t valid = 1;
  EXPECT_EQ(CertificateKeyOps::Verify(static_cast<TlsCertificateKeyHolder*>(nullptr), digest, 32, digest, 32, "SHA256",
                                      0, -1, 1, valid),
            144);
  EXPECT_EQ(valid, 0);
}

}  // namespace
}  // namespace velquor
