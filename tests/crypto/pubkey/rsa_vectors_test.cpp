// The RSA engine against published vectors: every case of the Wycheproof
// PKCS#1 v1.5 signature, PSS and PKCS#1 v1.5 decryption files, the CAVP
// FIPS 186-3 SigVer files, and the OAEP files' ciphertexts through the raw
// private operation and PKCS#1 v1.5 decoding, with libcrypto as the peer.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "crypto/pubkey/pubkey_test_util.h"
#include "crypto/pubkey/rsa_engine.h"

namespace {

using namespace pubkey_test;
using velquor::ByteString;
using velquor::RsaEngine;
using velquor::RsaKey;
using cipher_test::Json;
using cipher_test::LoadJson;

void PublicKeyFrom(const Json& k, RsaKey& key) {
  Set(key.n, k["modulus"].str);
  Set(key.e, k["publicExponent"].str);
}
void PrivateKeyFrom(const Json& k, RsaKey& key) {
  PublicKeyFrom(k, key);
  Set(key.d, k["privateExponent"].str);
  Set(key.p, k["prime1"].str);
  Set(key.q, k["prime2"].str);
  Set(key.dP, k["exponent1"].str);
  Set(key.dQ, k["exponent2"].str);
  Set(key.qInv, k["coefficient"].str);
}

// Valid cases verify, invalid ones do not; "acceptable" (a DigestInfo
// without NULL parameters) is accepted, as the engine does by design.
TEST(RsaVectors, WycheproofPkcs1Signatures) {
  for (const char* file : {"wycheproof/rsa_signature_2048_sha256_test.json",
                           "wycheproof/rsa_signature_2048_sha512_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      RsaKey key;
      PublicKeyFrom(g["publicKey"], key);
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      const std::string sha = g["sha"].str;
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes digest = Digest(sha, Hex(t["msg"].str)), sig = Hex(t["sig"].str);
        int32_t result = -1;
        const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), DigestInfoName(sha).c_str(),
                                     sig.empty() ? nullptr : sig.data(), static_cast<int>(sig.size()), result, 0,
                                     0, 1);
        const bool valid = rc == 0 && result == 1;
        EXPECT_EQ(valid, t["result"].str != "invalid")
            << file << " tcId " << t["tcId"].Int() << " " << t["comment"].str << " rc " << rc;
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

TEST(RsaVectors, WycheproofPss) {
  for (const char* file : {"wycheproof/rsa_pss_2048_sha256_mgf1_32_test.json",
                           "wycheproof/rsa_pss_2048_sha1_mgf1_20_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      RsaKey key;
      PublicKeyFrom(g["publicKey"], key);
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      const std::string sha = g["sha"].str;
      ASSERT_EQ(g["mgfSha"].str, sha);
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes digest = Digest(sha, Hex(t["msg"].str)), sig = Hex(t["sig"].str);
        int32_t result = -1;
        const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), sha.c_str(),
                                     sig.empty() ? nullptr : sig.data(), static_cast<int>(sig.size()), result, 1,
                                     g["sLen"].Int(), 0);
        const bool valid = rc == 0 && result == 1;
        EXPECT_EQ(valid, t["result"].str == "valid") << file << " tcId " << t["tcId"].Int() << " rc " << rc;
        if (!valid) {
          EXPECT_TRUE(rc == velquor::rsa_codes::kPssMismatch || rc == velquor::rsa_codes::kNoSignature) << rc;
        }
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

// Every padding fault answers the one code 1116; malformed ciphertexts
// (wrong length, not below n) answer 1114 or 1113 before any private step.
TEST(RsaVectors, WycheproofPkcs1Decryption) {
  const Json root = LoadJson("wycheproof/rsa_pkcs1_2048_test.json");
  int cases = 0;
  for (const auto& g : root["testGroups"].items) {
    RsaKey key;
    PrivateKeyFrom(g["privateKey"], key);
    RsaEngine engine;
    ASSERT_EQ(engine.SetKey(key), 0);
    for (const auto& t : g["tests"].items) {
      ++cases;
      const Bytes ct = Hex(t["ct"].str);
      ByteString out;
      const int rc = engine.Decrypt(ct.empty() ? nullptr : ct.data(), static_cast<int>(ct.size()), out);
      if (t["result"].str == "valid") {
        EXPECT_EQ(rc, 0) << "tcId " << t["tcId"].Int();
        EXPECT_EQ(ToHex(ToBytes(out)), t["msg"].str) << "tcId " << t["tcId"].Int();
      } else {
        const bool format = ct.size() != 256 || t["comment"].str == "c = n";
        EXPECT_EQ(rc, format ? (ct.empty() ? velquor::rsa_codes::kNoInput : velquor::rsa_codes::kBadCiphertext)
                             : velquor::rsa_codes::kBadPadding)
            << "tcId " << t["tcId"].Int() << " " << t["comment"].str;
        EXPECT_EQ(out.Length(), 0);
      }
    }
  }
  EXPECT_EQ(cases, root["numberOfTests"].Int());
}

// OAEP ciphertexts are random-looking representatives: the blinded CRT
// private operation equals libcrypto's raw decryption and the plain c^d mod
// n, and the PKCS#1 v1.5 decoding agrees with libcrypto's on each.
TEST(RsaVectors, OaepCiphertextsThroughThePrivateOperation) {
  for (const char* file : {"wycheproof/rsa_oaep_2048_sha256_mgf1sha256_test.json",
                           "wycheproof/rsa_oaep_2048_sha1_mgf1sha1_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      RsaKey key;
      PrivateKeyFrom(g["privateKey"], key);
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      EVP_PKEY* peer = ToEvp(key);
      ASSERT_NE(peer, nullptr);
      const size_t k = static_cast<size_t>(engine.ModulusBytes());
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes ct = Hex(t["ct"].str);
        if (ct.size() != k) continue;  // OpenSSL takes k-byte input only
        Bytes raw(k);
        size_t rawLen = k;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
        const bool peerOk = EVP_PKEY_decrypt(ctx, raw.data(), &rawLen, ct.data(), ct.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        ByteString blinded, plain;
        const int rc = engine.PrivateOperation(ct.data(), static_cast<int>(k), blinded);
        ASSERT_EQ(engine.PrivateOperationUnblinded(ct.data(), static_cast<int>(k), 0, plain), 0);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ToHex(ToBytes(blinded)), ToHex(ToBytes(plain))) << "tcId " << t["tcId"].Int();
        if (!peerOk) continue;  // c >= n
        ByteString padded;
        padded.CopyFrom(blinded);
        RsaEngine::LeftPadToLength(padded, static_cast<int>(k));
        EXPECT_EQ(ToHex(ToBytes(padded)), ToHex(raw)) << file << " tcId " << t["tcId"].Int();

        Bytes msg(k);
        size_t msgLen = k;
        ctx = EVP_PKEY_CTX_new(peer, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        const bool peerV15 = EVP_PKEY_decrypt(ctx, msg.data(), &msgLen, ct.data(), ct.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        ByteString ours;
        const int v15 = engine.Decrypt(ct.data(), static_cast<int>(k), ours);
        EXPECT_EQ(v15 == 0, peerV15) << "tcId " << t["tcId"].Int();
        if (peerV15 && v15 == 0) {
          EXPECT_EQ(ToHex(ToBytes(ours)), ToHex(msg.data(), msgLen));
        }
      }
      EVP_PKEY_free(peer);
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

// CAVP FIPS 186-3 SigVer: every record of the PKCS#1 v1.5 and PSS files.
TEST(RsaVectors, CavpSigVer) {
  struct File {
    const char* path;
    int pss;
  };
  for (const File& file : {File{"pubkey/SigVer15_186-3.rsp", 0}, File{"pubkey/SigVerPSS_186-3.rsp", 1}}) {
    const auto records = ReadCavp(cipher_test::DataPath(file.path));
    ASSERT_EQ(records.size(), 450u) << file.path;
    for (const auto& r : records) {
      RsaKey key;
      Set(key.n, r.Get("n"));
      Set(key.e, r.Get("e"));
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      const std::string sha = r.Get("SHAAlg");
      const Bytes digest = Digest(sha, Hex(r.Get("Msg"))), sig = Hex(r.Get("S"));
      const int saltLen = static_cast<int>(Hex(r.Get("SaltVal")).size());
      int32_t result = -1;
      const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), sha.c_str(), sig.data(),
                                   static_cast<int>(sig.size()), result, file.pss, saltLen, 1);
      const bool expected = r.Get("Result").rfind("P", 0) == 0;
      EXPECT_EQ(rc == 0 && result == 1, expected) << file.path << " " << r.Get("section") << " " << sha << " "
                                                   << r.Get("Result") << " rc " << rc;
    }
  }
}

}  // namespace
