// The RSA engine against published vectors: every case of the Wycheproof
// PKCS#1 v1.5 signature, PSS, PKCS#1 v1.5 decryption and OAEP files, the
// CAVP FIPS 186-3 SigVer files, OAEP examples whose MGF1 hash differs from
// the OAEP hash, and the OAEP files' ciphertexts through the raw private
// operation and PKCS#1 v1.5 decoding, with libcrypto as the peer.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <deque>
#include <fstream>

#include "crypto/pubkey/pubkey_test_util.h"
#include "crypto/pubkey/rsa_engine.h"

namespace {

using namespace pubkey_test;
using velquor::ByteString;
using velquor::RsaEngine;
using velquor::RsaKey;
using cipher_test::Json;
using cipher_test::LoadJson;

// Fills only n and e from the group's hex strings. A freshly made key therefore keeps its private
// fields empty, and an engine given it can verify but has nothing to sign or decrypt with.
void PublicKeyFrom(const Json& k, RsaKey& key) {
  Set(key.n, k["modulus"].str);
  Set(key.e, k["publicExponent"].str);
}
// Maps the file's long names onto the CRT fields. The pairing of primes and exponents matters:
// exponent1 is d mod (prime1 - 1) and coefficient is the inverse of prime2 mod prime1, so swapping
// p and q alone would make the CRT result wrong.
void PrivateKeyFrom(const Json& k, RsaKey& key) {
  PublicKeyFrom(k, key);
  Set(key.d, k["privateExponent"].str);
  Set(key.p, k["prime1"].str);
  Set(key.q, k["prime2"].str);
  Set(key.dP, k["exponent1"].str);
  Set(key.dQ, k["exponent2"].str);
  Set(key.qInv, k["coefficient"].str);
}

// Compares whole flag strings, so a flag that merely contains the wanted text does not count. A
// case with an empty flag list gives false.
bool HasFlag(const Json& t, const char* flag) {
  for (const auto& f : t["flags"].items) {
    if (f.str == flag) return true;
  }
  return false;
}

// Valid cases verify, invalid ones do not; "acceptable" (a DigestInfo
// without NULL parameters) is accepted, as the engine does by design.
TEST(RsaVectors, WycheproofPkcs1Signatures) {
  for (const char* file : {"wycheproof/rsa_signature_2048_sha256_test.json",
                           "wycheproof/rsa_signature_2048_sha512_test.json"}) {
    const Json root = LoadJson(file);
    // Counted before any check and compared with the file's own numberOfTests at the end, so a
    // loop or loader that passed over groups or cases cannot leave the test green.
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      RsaKey key;
      PublicKeyFrom(g["publicKey"], key);
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      const std::string sha = g["sha"].str;
      for (const auto& t : g["tests"].items) {
        ++cases;
        // The engine verifies a digest, not a message, so the message is hashed here with the
        // group's hash. An empty signature is handed over as a null pointer with length 0, because
        // data() of an empty vector need not be null.
        const Bytes digest = Digest(sha, Hex(t["msg"].str)), sig = Hex(t["sig"].str);
        // Starts at -1 so that a call which returns 0 without writing a result is not taken for a
        // verified signature.
        int32_t result = -1;
        const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), DigestInfoName(sha).c_str(),
                                     sig.empty() ? nullptr : sig.data(), static_cast<int>(sig.size()), result, 0,
                                     0, 1);
        // Acceptance needs both a zero return code and result 1. A bad signature may therefore be
        // reported through either of the two and still counts as rejected here.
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
      // The message hash and the MGF1 hash are read separately and both go to Verify, so a file
      // where they differ would be handled without a change here.
      const std::string sha = g["sha"].str, mgf = g["mgfSha"].str;
      ASSERT_EQ(g["mgf"].str, "MGF1");
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes digest = Digest(sha, Hex(t["msg"].str)), sig = Hex(t["sig"].str);
        int32_t result = -1;
        // Here the argument after result is 1 for PSS, where the PKCS#1 v1.5 test passes 0, and
        // the group's sLen follows it. The hash goes in by its plain name instead of through
        // DigestInfoName, since PSS encodes no DigestInfo.
        const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), sha.c_str(),
                                     sig.empty() ? nullptr : sig.data(), static_cast<int>(sig.size()), result, 1,
                                     g["sLen"].Int(), 0, mgf.c_str());
        const bool valid = rc == 0 && result == 1;
        EXPECT_EQ(valid, t["result"].str == "valid") << file << " tcId " << t["tcId"].Int() << " rc " << rc;
        // Rejection alone is not enough: the code must be one of these two. An error of another
        // kind, such as one caused by an unknown hash name, would also leave valid false and would
        // otherwise pass as a correct rejection.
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
        // A 2048-bit modulus takes 256 bytes, so any other length is a format error. The "c = n"
        // case has the right length and is known only by its comment text. Thus 0 bytes expect
        // kNoInput, 255 bytes kBadCiphertext, and 256 bytes with broken padding kBadPadding.
        const bool format = ct.size() != 256 || t["comment"].str == "c = n";
        EXPECT_EQ(rc, format ? (ct.empty() ? velquor::rsa_codes::kNoInput : velquor::rsa_codes::kBadCiphertext)
                             : velquor::rsa_codes::kBadPadding)
            << "tcId " << t["tcId"].Int() << " " << t["comment"].str;
        // A refused ciphertext must leave the output empty, so no part of a badly padded block
        // reaches the caller.
        EXPECT_EQ(out.Length(), 0);
      }
    }
  }
  EXPECT_EQ(cases, root["numberOfTests"].Int());
}

// Every case of the OAEP files: valid ones decrypt to the message with the
// file's hash, MGF1 hash and label, and our encryption of that message
// decrypts again; a padding fault of any kind answers the one code 1116,
// a malformed ciphertext (length, not below n) 1114 or 1113.
TEST(RsaVectors, WycheproofOaep) {
  for (const char* file : {"wycheproof/rsa_oaep_2048_sha256_mgf1sha256_test.json",
                           "wycheproof/rsa_oaep_2048_sha1_mgf1sha1_test.json"}) {
    const Json root = LoadJson(file);
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      RsaKey key;
      PrivateKeyFrom(g["privateKey"], key);
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(key), 0);
      ASSERT_EQ(g["mgf"].str, "MGF1");
      const std::string sha = g["sha"].str, mgf = g["mgfSha"].str;
      for (const auto& t : g["tests"].items) {
        ++cases;
        const Bytes ct = Hex(t["ct"].str), label = Hex(t["label"].str), msg = Hex(t["msg"].str);
        const std::string id = std::string(file) + " tcId " + std::to_string(t["tcId"].Int()) + " " + t["comment"].str;
        ByteString out;
        const int rc = engine.Decrypt(ct.empty() ? nullptr : ct.data(), static_cast<int>(ct.size()), out,
                                      velquor::rsa_padding::kOaep, label.empty() ? nullptr : label.data(),
                                      static_cast<int>(label.size()), sha.c_str(), mgf.c_str());
        // Only "invalid" cases take this branch and end with continue; a case with any other
        // result must decrypt below.
        if (t["result"].str == "invalid") {
          // Wrong length, or c + n: refused before the private operation.
          const bool format = HasFlag(t, "InvalidCiphertext");
          EXPECT_EQ(rc, format ? (ct.empty() ? velquor::rsa_codes::kNoInput : velquor::rsa_codes::kBadCiphertext)
                               : velquor::rsa_codes::kBadPadding)
              << id;
          EXPECT_EQ(out.Length(), 0) << id;
          continue;
        }
        ASSERT_EQ(rc, 0) << id;
        EXPECT_EQ(ToHex(ToBytes(out)), t["msg"].str) << id;
        // OAEP encryption draws a fresh random seed, so the new ciphertext cannot be compared with
        // the file's. Decrypting it with the same label and hashes is the way to check it.
        ByteString again, back;
        ASSERT_EQ(engine.Encrypt(msg.empty() ? nullptr : msg.data(), static_cast<int>(msg.size()), again,
                                 velquor::rsa_padding::kOaep, label.empty() ? nullptr : label.data(),
                                 static_cast<int>(label.size()), sha.c_str(), mgf.c_str()),
                  0)
            << id;
        ASSERT_EQ(engine.Decrypt(again.Bytes(), again.Length(), back, velquor::rsa_padding::kOaep,
                                 label.empty() ? nullptr : label.data(), static_cast<int>(label.size()), sha.c_str(),
                                 mgf.c_str()),
                  0)
            << id;
        EXPECT_EQ(ToHex(ToBytes(back)), t["msg"].str) << id;
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << file;
  }
}

// One key with its examples of an OAEP text file of pyca's set.
struct OaepExampleKey {
  RsaKey key;
  std::vector<std::pair<Bytes, Bytes>> examples;  // message, ciphertext
};

// The file's "# Private key" blocks with the examples that follow each.
std::deque<OaepExampleKey> ReadOaepExamples(const std::string& path) {
  // A deque builds each new element in place and does not move the earlier ones, so emplace_back
  // asks nothing of the key type's copy or move operations.
  std::deque<OaepExampleKey> keys;
  std::ifstream in(path);
  std::string line, field;
  bool inPrivate = false;
  Bytes message;
  // Headings starting with "# " set the state (field, inPrivate), and the data lines after them
  // are stored according to it. A file that cannot be opened yields an empty list, which the
  // caller's check on the number of keys catches.
  while (std::getline(in, line)) {
    // With a carriage return left on, a heading would not end in ':' and its field would be lost,
    // and hex lines would carry a stray character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# ", 0) == 0) {
      const std::string text = line.substr(2);
      if (text == "Private key") {
        keys.emplace_back();
        inPrivate = true;
      } else if (text == "Public key" || text.rfind("OAEP Example", 0) == 0) {
        // Closing the private block keeps the modulus and exponent lines of a public block from
        // being written into the last key read.
        inPrivate = false;
      }
      // A heading that ends in a colon names the value that follows: "# Prime 1:" gives "Prime 1".
      // Any other heading clears the field, so data lines under it are skipped.
      field = !text.empty() && text.back() == ':' ? text.substr(0, text.size() - 1) : "";
      continue;
    }
    if (line.empty() || line[0] == '#' || field.empty() || keys.empty()) continue;
    RsaKey& k = keys.back().key;
    if (inPrivate) {
      const struct {
        const char* name;
        ByteString* target;
      } fields[] = {{"Modulus", &k.n},       {"Public exponent", &k.e},     {"Exponent", &k.d},
                    {"Prime 1", &k.p},       {"Prime 2", &k.q},             {"Prime exponent 1", &k.dP},
                    {"Prime exponent 2", &k.dQ}, {"Coefficient", &k.qInv}};
      for (const auto& f : fields) {
        // Each value is expected on a single line, as a second line would replace the first. Hex
        // needs whole bytes, so an odd number of digits gets a leading zero: "10001" becomes
        // "010001".
        if (field == f.name) Set(*f.target, line.size() % 2 != 0 ? "0" + line : line);
      }
    } else if (field == "Message") {
      // Held until the Encryption line of the same example, which pairs it with the ciphertext;
      // the message must therefore come first in the file.
      message = Hex(line);
    } else if (field == "Encryption") {
      keys.back().examples.emplace_back(message, Hex(line));
    }
  }
  return keys;
}

// OAEP examples whose MGF1 hash is not the OAEP hash: each decrypts with
// both hashes as named, and fails with one code when the hashes are taken
// the same.
TEST(RsaVectors, OaepWithAnotherMaskHash) {
  // The file names put the mask hash first: oaep-sha1-sha256 holds SHA-256 OAEP with SHA-1 inside
  // MGF1.
  const struct {
    const char* file;
    const char* hash;
    const char* maskHash;
  } files[] = {{"pubkey/oaep-sha1-sha256.txt", "SHA-256", "SHA-1"},
               {"pubkey/oaep-sha512-sha1.txt", "SHA-1", "SHA-512"}};
  for (const auto& f : files) {
    const auto keys = ReadOaepExamples(cipher_test::DataPath(f.file));
    // Exact counts of keys, and of examples per key below, expose a reader that silently dropped
    // blocks.
    ASSERT_EQ(keys.size(), 10u) << f.file;
    for (const auto& entry : keys) {
      RsaEngine engine;
      ASSERT_EQ(engine.SetKey(entry.key), 0) << f.file;
      ASSERT_EQ(entry.examples.size(), 6u) << f.file;
      for (const auto& [message, ciphertext] : entry.examples) {
        ByteString out, wrong;
        ASSERT_EQ(engine.Decrypt(ciphertext.data(), static_cast<int>(ciphertext.size()), out,
                                 velquor::rsa_padding::kOaep, nullptr, 0, f.hash, f.maskHash),
                  0)
            << f.file << " " << engine.ModulusBits();
        EXPECT_EQ(ToBytes(out), message) << f.file;
        // Same ciphertext, but with no mask hash named. Unmasking with the wrong hash garbles the
        // seed and data block, so the padding check has to fail.
        EXPECT_EQ(engine.Decrypt(ciphertext.data(), static_cast<int>(ciphertext.size()), wrong,
                                 velquor::rsa_padding::kOaep, nullptr, 0, f.hash, nullptr),
                  velquor::rsa_codes::kBadPadding)
            << f.file;
      }
    }
  }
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
        // Skipped after counting, so the total still matches numberOfTests.
        if (ct.size() != k) continue;  // OpenSSL takes k-byte input only
        Bytes raw(k);
        size_t rawLen = k;
        // The padding mode belongs to the context, so the raw and the PKCS#1 v1.5 decryption each
        // get their own, while the peer key is shared by the whole group.
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(peer, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
        const bool peerOk = EVP_PKEY_decrypt(ctx, raw.data(), &rawLen, ct.data(), ct.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        ByteString blinded, plain;
        const int rc = engine.PrivateOperation(ct.data(), static_cast<int>(k), blinded);
        // Both private operations must succeed and agree for every k-byte input, even one not
        // below n, because the skip for values libcrypto refuses comes only after this comparison.
        ASSERT_EQ(engine.PrivateOperationUnblinded(ct.data(), static_cast<int>(k), 0, plain), 0);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(ToHex(ToBytes(blinded)), ToHex(ToBytes(plain))) << "tcId " << t["tcId"].Int();
        if (!peerOk) continue;  // c >= n
        ByteString padded;
        // libcrypto's raw output fills all k bytes, leading zeros included. A copy is padded to k,
        // so a shorter result of equal value still compares equal.
        padded.CopyFrom(blinded);
        RsaEngine::LeftPadToLength(padded, static_cast<int>(k));
        EXPECT_EQ(ToHex(ToBytes(padded)), ToHex(raw)) << file << " tcId " << t["tcId"].Int();

        Bytes msg(k);
        // Goes in as the buffer size and comes back as the message length, so only the first
        // msgLen bytes are compared below.
        size_t msgLen = k;
        ctx = EVP_PKEY_CTX_new(peer, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        const bool peerV15 = EVP_PKEY_decrypt(ctx, msg.data(), &msgLen, ct.data(), ct.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        ByteString ours;
        const int v15 = engine.Decrypt(ct.data(), static_cast<int>(k), ours);
        // Refusals must agree too: one side accepting what the other rejects fails here, and the
        // messages are compared only when both accept.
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
      // The salt length is not assumed from the hash but taken from the record's salt: 40 hex
      // digits give 20 bytes.
      const int saltLen = static_cast<int>(Hex(r.Get("SaltVal")).size());
      int32_t result = -1;
      const int rc = engine.Verify(digest.data(), static_cast<int>(digest.size()), sha.c_str(), sig.data(),
                                   static_cast<int>(sig.size()), result, file.pss, saltLen, 1);
      // Only the first letter of the result decides, so any text after it is ignored here and
      // appears just in the failure message.
      const bool expected = r.Get("Result").rfind("P", 0) == 0;
      EXPECT_EQ(rc == 0 && result == 1, expected) << file.path << " " << r.Get("section") << " " << sha << " "
                                                   << r.Get("Result") << " rc " << rc;
    }
  }
}

}  // namespace
