// SymmetricCipher when memory runs out while a message is set up: every
// allocation of Setup and BeginAead fails in turn. The failing call answers
// 200; without a new setup the object then processes nothing (it answers 200
// again), and once memory is back a new Setup and BeginAead on the same object
// give what a fresh object gives, in both directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher_test_util.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {
namespace {

using cipher_test::Bytes;
using cipher_test::ToHex;

// One message. The lengths are chosen so that the IV, the additional data
// and the work blocks outgrow the objects' inline storage and allocate.
struct SetupCase {
  const char* name;
  int algorithm;
  int mode;       // 0: the algorithm's own
  int keyBytes;
  int ivBytes;    // the IV of Setup (block modes) or the nonce of BeginAead (AEADs)
  int aadBytes;   // AEADs only
  int messageBytes;
  const char* settings;
  bool aead;
};

const SetupCase kCases[] = {
    {"AesGcmLongNonce", kCipherAesGcm, 0, 32, 60, 130, 70, nullptr, true},
    {"AesGcmRecordNonce", kCipherAesGcm, 0, 16, 12, 13, 40, nullptr, true},
    {"ChaCha20Poly1305", kCipherChaCha20Poly1305, 0, 32, 12, 130, 90, nullptr, true},
    {"AesOcb", kCipherAesOcb, 0, 24, 15, 130, 200, nullptr, true},
    {"Rijndael256Cbc", kCipherRijndael, CipherMode::CBC, 32, 32, 0, 96, "BlockSize=256", false},
    {"AesCtr", kCipherAes, CipherMode::CTR, 16, 16, 0, 50, nullptr, false},
    {"ChaCha20", kCipherChaCha20, 0, 32, 12, 0, 100, nullptr, false},
};

Bytes Pattern(int n, int seed) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + 7 * i);
  return b;
}

struct Inputs {
  Bytes key, iv, aad, message;
  explicit Inputs(const SetupCase& c)
      : key(Pattern(c.keyBytes, 1)), iv(Pattern(c.ivBytes, 2)), aad(Pattern(c.aadBytes, 3)),
        message(Pattern(c.messageBytes, 4)) {}
};

// Setup (and BeginAead for the AEADs) of one message in one direction.
int SetUpMessage(SymmetricCipher& c, const SetupCase& t, const Inputs& in, bool decrypt) {
  const uint8_t* iv = t.aead ? nullptr : in.iv.data();
  const int ivLen = t.aead ? 0 : t.ivBytes;
  int rc = c.Setup(t.algorithm, in.key.data(), t.keyBytes, iv, ivLen, decrypt ? 1 : 0, t.mode, 0, t.settings);
  if (rc == 0 && t.aead) rc = c.BeginAead(in.iv.data(), t.ivBytes, 16, in.aad.data(), t.aadBytes, 0);
  return rc;
}

// The whole message in one final step (the tag at the end for the AEADs).
int RunMessage(SymmetricCipher& c, const SetupCase& t, const Bytes& input, bool decrypt, ByteString& out) {
  out.Clear();
  int length = static_cast<int>(input.size());
  if (t.aead) {
    return decrypt ? c.DecryptAead(input.data(), 0, length, out, 1) : c.EncryptAead(input.data(), 0, length, out, 1);
  }
  return decrypt ? c.Decrypt(input.data(), 0, length, out, 1) : c.Encrypt(input.data(), 0, length, out, 1);
}

Bytes ToBytes(const ByteString& s) { return Bytes(s.Bytes(), s.Bytes() + s.Length()); }

// After a failed setup the object refuses to process, answering the code of
// the failure; with memory back a new setup gives the fresh object's result.
void ExpectRecovers(SymmetricCipher& c, const SetupCase& t, const Inputs& in, bool decrypt, const Bytes& input,
                    const Bytes& expected, long n) {
  ByteString out;
  const int stale = RunMessage(c, t, input, decrypt, out);
  EXPECT_EQ(kOutOfMemory, stale) << t.name << " after " << n << ": step without a new setup";
  ASSERT_EQ(0, SetUpMessage(c, t, in, decrypt)) << t.name << " after " << n;
  ASSERT_EQ(0, RunMessage(c, t, input, decrypt, out)) << t.name << " after " << n;
  EXPECT_EQ(ToHex(expected), ToHex(ToBytes(out))) << t.name << " after " << n;
}

class CipherSetupMemory : public ::testing::TestWithParam<SetupCase> {};
// The cases whose messages start with BeginAead.
class AeadStartMemory : public ::testing::TestWithParam<SetupCase> {};

std::vector<SetupCase> AeadCases() {
  std::vector<SetupCase> aeads;
  for (const SetupCase& c : kCases) {
    if (c.aead) aeads.push_back(c);
  }
  return aeads;
}

// The message a fresh object seals.
Bytes Sealed(const SetupCase& t, const Inputs& in) {
  SymmetricCipher fresh;
  ByteString ciphertext;
  EXPECT_EQ(0, SetUpMessage(fresh, t, in, false)) << t.name;
  EXPECT_EQ(0, RunMessage(fresh, t, in.message, false, ciphertext)) << t.name;
  return ToBytes(ciphertext);
}

// Each allocation of a setup fails in turn, on a new object and on one that
// has finished a message under another key and nonce (nothing of that
// message or schedule may be used in place of the new one).
TEST_P(CipherSetupMemory, FailedSetupRecovers) {
  const SetupCase& t = GetParam();
  const Inputs in(t);
  const Bytes sealed = Sealed(t, in);
  Inputs other(t);
  other.key = Pattern(t.keyBytes, 9);
  other.iv = Pattern(t.ivBytes, 10);

  for (bool reused : {false, true}) {
    int failures = 0;
    bool completed = false;
    for (long n = 0; n < 200 && !completed; ++n) {
      for (bool decrypt : {false, true}) {
        SymmetricCipher c;
        ByteString out;
        if (reused) {
          ASSERT_EQ(0, SetUpMessage(c, t, other, false));
          ASSERT_EQ(0, RunMessage(c, t, other.message, false, out));
        }
        memory_test_seam::FailAfter(n);
        const int rc = SetUpMessage(c, t, in, decrypt);
        memory_test_seam::Reset();
        ASSERT_TRUE(rc == 0 || rc == kOutOfMemory) << t.name << " reused " << reused << " after " << n << ": " << rc;
        const Bytes& input = decrypt ? sealed : in.message;
        const Bytes& expected = decrypt ? in.message : sealed;
        if (rc == kOutOfMemory) {
          ++failures;
          ExpectRecovers(c, t, in, decrypt, input, expected, n);
        } else {
          ASSERT_EQ(0, RunMessage(c, t, input, decrypt, out)) << t.name << " after " << n;
          EXPECT_EQ(ToHex(expected), ToHex(ToBytes(out))) << t.name << " after " << n;
          completed = true;
        }
      }
    }
    EXPECT_TRUE(completed) << t.name;
    // A reused object keeps its schedules and may allocate nothing.
    if (!reused) {
      EXPECT_GT(failures, 0) << t.name << ": the setup allocates nothing";
    }
  }
}

// The AEADs: the key stays, each message starts with BeginAead (as a record
// layer does), and the BeginAead of the second message runs out of memory.
TEST_P(AeadStartMemory, FailedBeginAeadOfNextMessageRecovers) {
  const SetupCase& t = GetParam();
  const Inputs in(t);
  const Bytes sealed = Sealed(t, in);
  const Bytes first = Pattern(t.ivBytes, 20);

  bool completed = false;
  for (long n = 0; n < 100 && !completed; ++n) {
    for (bool decrypt : {false, true}) {
      SymmetricCipher c;
      ASSERT_EQ(0, c.Setup(t.algorithm, in.key.data(), t.keyBytes, nullptr, 0, decrypt ? 1 : 0, t.mode, 0, nullptr));
      ByteString out;
      if (!decrypt) {
        ASSERT_EQ(0, c.BeginAead(first.data(), t.ivBytes, 16, in.aad.data(), t.aadBytes, 0));
        ASSERT_EQ(0, RunMessage(c, t, in.message, false, out));
      }
      memory_test_seam::FailAfter(n);
      const int rc = c.BeginAead(in.iv.data(), t.ivBytes, 16, in.aad.data(), t.aadBytes, 0);
      memory_test_seam::Reset();
      ASSERT_TRUE(rc == 0 || rc == kOutOfMemory) << t.name << " after " << n << ": " << rc;
      const Bytes& input = decrypt ? sealed : in.message;
      const Bytes& expected = decrypt ? in.message : sealed;
      if (rc == kOutOfMemory) {
        EXPECT_EQ(kOutOfMemory, RunMessage(c, t, input, decrypt, out)) << t.name << " after " << n;
        ASSERT_EQ(0, c.BeginAead(in.iv.data(), t.ivBytes, 16, in.aad.data(), t.aadBytes, 0)) << t.name;
      }
      ASSERT_EQ(0, RunMessage(c, t, input, decrypt, out)) << t.name << " after " << n;
      EXPECT_EQ(ToHex(expected), ToHex(ToBytes(out))) << t.name << " after " << n;
      completed = completed || rc == 0;
    }
  }
  EXPECT_TRUE(completed) << t.name;
}

std::string CaseName(const ::testing::TestParamInfo<SetupCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, CipherSetupMemory, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, AeadStartMemory, ::testing::ValuesIn(AeadCases()), CaseName);

}  // namespace
}  // namespace velquor
