// The AES primitives and the cipher object refuse what they cannot do: key
// lengths without a schedule, data after a closed GCM message, lengths whose
// bit counts overflow, and work after a refused setup (no stale schedule).
#include <gtest/gtest.h>

#include <cstring>

#include "cipher_facade_util.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/aead/gcm.h"
#include "crypto/cipher/aead/ocb.h"
#include "crypto/cipher/modes/xts.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// Checks that the ciphers turn down bad lengths and calls out of order, and that a refusal leaves
// no earlier key in use. Most key tests first give an object a good key, then make the refused
// call on that same object and try to work with it, because only an object that has held a key can
// reveal a stale one. The AesRefusals tests call the AES classes directly, while the
// CipherRefusals tests go through SymmetricCipher.
const Bytes kKeyA(64, 0x11);
// Long enough for two 16-byte AES blocks or one 32-byte Rijndael block.
const Bytes kBlock(32, 0x5A);

// Key lengths that no AES schedule has, around and far from the valid ones.
constexpr int kBadAesKeyLengths[] = {0, 1, 8, 15, 17, 20, 23, 25, 31, 33, 40, 48, 64};

TEST(AesRefusals, BlockCipherRefusesKeyLengthsAndForgetsTheOldKey) {
  for (int len : kBadAesKeyLengths) {
    for (int encrypting : {0, 1}) {
      AesBlockCipher aes;
      ASSERT_EQ(0, aes.Setup(kKeyA.data(), 16, encrypting, kModeCbc));
      uint8_t before[16], after[16];
      if (encrypting) aes.EncryptBlock(kBlock.data(), before);
      else aes.DecryptBlock(kBlock.data(), before);
      EXPECT_EQ(kCipherBadKeySize, aes.Setup(kKeyA.data(), len, encrypting, kModeCbc)) << len;
      EXPECT_FALSE(aes.Keyed());
      // Without a key the block functions still write their output: a block of zeros, as checked
      // below.
      if (encrypting) aes.EncryptBlock(kBlock.data(), after);
      else aes.DecryptBlock(kBlock.data(), after);
      EXPECT_NE(0, std::memcmp(before, after, 16)) << "stale schedule, length " << len;
      EXPECT_EQ(Bytes(16, 0), Bytes(after, after + 16));
      // The old key must bring back the old result, so a refusal does not spoil the object for
      // later use.
      ASSERT_EQ(0, aes.Setup(kKeyA.data(), 16, encrypting, kModeCbc));
      if (encrypting) aes.EncryptBlock(kBlock.data(), after);
      else aes.DecryptBlock(kBlock.data(), after);
      EXPECT_EQ(0, std::memcmp(before, after, 16));
    }
  }
  AesBlockCipher fresh;  // never keyed
  EXPECT_FALSE(fresh.Keyed());
}

TEST(AesRefusals, RijndaelRefusesKeyAndBlockLengths) {
  RijndaelCipher r;
  ASSERT_EQ(0, r.Setup(kKeyA.data(), 24, 32, 1, kModeCbc));
  for (int len : {0, 15, 20, 33}) EXPECT_EQ(kCipherBadKeySize, r.Setup(kKeyA.data(), len, 16, 1, kModeCbc)) << len;
  // A bad block length is reported as kCipherBadIvSize, although the 16-byte key beside it is
  // good.
  for (int block : {0, 8, 20, 64}) EXPECT_EQ(kCipherBadIvSize, r.Setup(kKeyA.data(), 16, block, 1, kModeCbc));
  EXPECT_FALSE(r.Keyed());
  // Has room for the 32-byte block of the first Setup; the check looks at the first 16 bytes.
  uint8_t out[32];
  r.EncryptBlock(kBlock.data(), out);
  EXPECT_EQ(Bytes(16, 0), Bytes(out, out + 16));
}

TEST(AesRefusals, GcmRefusesKeyLengthsAndStaysUnusable) {
  const Bytes iv(12, 3);
  for (int len : kBadAesKeyLengths) {
    AesGcmCipher gcm;
    ASSERT_EQ(0, gcm.Setup(kKeyA.data(), 32));
    EXPECT_EQ(kCipherBadKeySize, gcm.Setup(kKeyA.data(), len)) << len;
    uint8_t out[16], tag[16];
    int tagLen = 16;
    // Setup alone reports the key error. The steps after it answer kGcmWrongState, as AddIv does
    // on an object that was never set up.
    EXPECT_EQ(kGcmWrongState, gcm.AddIv(iv.data(), 12));
    EXPECT_EQ(kGcmWrongState, gcm.AddAad(nullptr, 0));
    EXPECT_EQ(kGcmWrongState, gcm.Process(kBlock.data(), 16, out, true));
    EXPECT_EQ(kGcmWrongState, gcm.Final(tag, tagLen, true));
  }
  AesGcmCipher fresh;  // no Setup at all
  EXPECT_EQ(kGcmWrongState, fresh.AddIv(iv.data(), 12));
}

TEST(AesRefusals, GcmTakesNoDataAfterFinal) {
  AesGcmCipher gcm;
  const Bytes iv(12, 3);
  ASSERT_EQ(0, gcm.Setup(kKeyA.data(), 16));
  ASSERT_EQ(0, gcm.AddIv(iv.data(), 12));
  ASSERT_EQ(0, gcm.AddAad(nullptr, 0));
  uint8_t out[32], tag[16];
  ASSERT_EQ(0, gcm.Process(kBlock.data(), 16, out, true));
  int tagLen = 16;
  ASSERT_EQ(0, gcm.Final(tag, tagLen, true));
  // A known filling makes bytes written by the refused calls visible.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(kGcmWrongState, gcm.Process(kBlock.data(), 16, out, true));
  EXPECT_EQ(kGcmWrongState, gcm.Process(kBlock.data(), 16, out, false));
  EXPECT_EQ(Bytes(32, 0xEE), Bytes(out, out + 32)) << "keystream written after Final";
  EXPECT_EQ(kGcmWrongState, gcm.Final(tag, tagLen, true));
  // The next Setup opens a new message.
  ASSERT_EQ(0, gcm.Setup(kKeyA.data(), 16));
  ASSERT_EQ(0, gcm.AddIv(iv.data(), 12));
  ASSERT_EQ(0, gcm.AddAad(nullptr, 0));
  EXPECT_EQ(0, gcm.Process(kBlock.data(), 16, out, true));
}

TEST(AesRefusals, OcbRefusesKeyLengths) {
  const Bytes nonce(12, 4);
  for (int len : kBadAesKeyLengths) {
    AesOcbCipher ocb;
    ASSERT_EQ(0, ocb.Setup(kKeyA.data(), 16, nonce.data(), 12, nullptr, 0, 16, 1));
    EXPECT_EQ(kCipherBadKeySize, ocb.Setup(kKeyA.data(), len, nonce.data(), 12, nullptr, 0, 16, 1)) << len;
    uint8_t out[16], tag[16];
    int tagLen = 16;
    // Any non-zero code will do here; what matters is that neither the data nor the tag step
    // succeeds.
    EXPECT_NE(0, ocb.ProcessBlocks(kBlock.data(), 16, out, true));
    EXPECT_NE(0, ocb.ComputeOrVerifyTag(tag, tagLen));
  }
}

TEST(AesRefusals, XtsRefusesKeyLengths) {
  // An XTS key is two AES keys of equal length, so 32, 48 and 64 are good and kBadAesKeyLengths,
  // which lists 48 and 64, cannot be used. 16 and 24 are here because they would suit a single AES
  // key but not a pair.
  for (int len : {0, 16, 24, 31, 33, 40, 47, 63, 65, 96}) {
    AesXtsCipher xts;
    ASSERT_EQ(0, xts.SetKey(kKeyA.data(), 32, 1));
    EXPECT_EQ(kCipherBadKeySize, xts.SetKey(kKeyA.data(), len, 1)) << len;
    uint8_t out[32];
    int n = 32;
    EXPECT_EQ(kCipherBadKeySize, xts.Process(kBlock.data(), n, out, true));
    // n comes back as the bytes processed, so a caller that advances by it does not skip input
    // that was refused.
    EXPECT_EQ(0, n);
    EXPECT_EQ(kCipherBadKeySize, xts.SetTweakBytes(kBlock.data(), 16));
  }
  for (int len : {32, 48, 64}) {
    AesXtsCipher xts;
    EXPECT_EQ(0, xts.SetKey(kKeyA.data(), len, 1)) << len;
  }
}

// Lengths whose bit counts do not fit 32 bits are refused before they are
// multiplied (0x20000010 bytes wrapped to 128 bits before); the pointer is
// never read.
TEST(CipherRefusals, HugeKeyAndIvLengths) {
  const uint8_t small[32] = {};
  // In 32 bits, eight times 0x40000000 wraps to 0, and eight times 0x10000000 is 0x80000000, which
  // is negative as an int. A check made after the multiplication would see those values instead of
  // the real length.
  for (int len : {0x10000000, 0x20000010, 0x40000000, 0x7FFFFFFF, -16}) {
    SymmetricCipher c;
    EXPECT_EQ(kCipherBadKeySize, c.Setup(kCipherAes, small, len, small, 16, 0, 0, 0, nullptr)) << len;
    EXPECT_EQ(kCipherBadKeySize, c.Setup(kCipherRc4, small, len, nullptr, 0, 0, 0, 0, nullptr)) << len;
    // -16 is tried as a key length only.
    if (len > 0) {
      EXPECT_EQ(kCipherBadIvSize, c.Setup(kCipherAes, small, 16, small, len, 0, 0, 0, nullptr)) << len;
      EXPECT_EQ(kCipherBadIvSize, c.Setup(kCipherXxtea, small, 16, small, len, 0, 0, 0, nullptr)) << len;
    }
  }
  SymmetricCipher c;
  ASSERT_EQ(0, c.Setup(kCipherAesGcm, small, 16, nullptr, 0, 0, 0, 0, nullptr));
  // 0x20000002 bytes are 0x100000010 bits, of which 32 bits keep only 16, so the tag length has to
  // be checked in bytes.
  EXPECT_EQ(kCipherBadTagLength, c.BeginAead(small, 12, 0x20000002, nullptr, 0, 0));
}

// A refused Setup leaves nothing usable behind: the previous message's key
// schedule does not encrypt the next one.
TEST(CipherRefusals, NothingRunsAfterARefusedSetup) {
  struct Case {
    // Each badKeyLen is wrong for its own row: 16 is a good AES length, but only half of the
    // shortest XTS key.
    int algorithm, mode, badKeyLen;
  } cases[] = {{kCipherAes, CipherMode::CBC, 15},     {kCipherAes, CipherMode::CTR, 20},
               {kCipherAes, CipherMode::XTS, 16},     {kCipherAesGcm, 0, 15},
               {kCipherAesOcb, 0, 17},                {kCipherRijndael, 0, 8},
               {kCipherChaCha20, 0, 16},              {kCipherDes, 0, 7}};
  const Bytes iv16(16, 7);
  for (const Case& k : cases) {
    SymmetricCipher c;
    const bool nonce = k.algorithm == kCipherChaCha20 || k.algorithm == kCipherAesGcm || k.algorithm == kCipherAesOcb;
    const Bytes iv = nonce ? Bytes(12, 7) : (k.algorithm == kCipherDes ? Bytes(8, 7) : iv16);
    // For XTS, 32 bytes are two 16-byte keys; for the other algorithms except DES they are one
    // key.
    const int goodLen = k.mode == CipherMode::XTS ? 32 : (k.algorithm == kCipherDes ? 8 : 32);
    ASSERT_EQ(0, c.Setup(k.algorithm, kKeyA.data(), goodLen, iv.data(), static_cast<int>(iv.size()), 0, k.mode, 0,
                         nullptr))
        << k.algorithm;
    EXPECT_EQ(kCipherBadKeySize, c.Setup(k.algorithm, kKeyA.data(), k.badKeyLen, iv.data(),
                                         static_cast<int>(iv.size()), 0, k.mode, 0, nullptr))
        << k.algorithm;
    ByteString out;
    int len = 32;
    // Encrypt repeats the code of the refused Setup and reports 0 bytes consumed.
    EXPECT_EQ(kCipherBadKeySize, c.Encrypt(kBlock.data(), 0, len, out, 0)) << k.algorithm;
    EXPECT_EQ(0, len);
    len = 32;
    // The closing call must not emit a padded block or a tag either, hence the check that out is
    // still empty.
    EXPECT_EQ(kCipherBadKeySize, c.Encrypt(kBlock.data(), 0, len, out, 1)) << k.algorithm;
    EXPECT_EQ(0, out.Length());
    // Restarting the direction runs under no key either.
    EXPECT_NE(0, c.StartEncrypt(0)) << k.algorithm;
    len = 32;
    EXPECT_NE(0, c.Encrypt(kBlock.data(), 0, len, out, 1)) << k.algorithm;
    EXPECT_EQ(0, out.Length());
  }
  SymmetricCipher never;  // no Setup at all
  ByteString out;
  int len = 16;
  // An object without a Setup answers as if its key had been refused.
  EXPECT_EQ(kCipherBadKeySize, never.Encrypt(kBlock.data(), 0, len, out, 1));
}

}  // namespace
