// The AES and GHASH implementations against each other: the constant-time
// S-box circuit over all 256 bytes, single blocks of every key length through
// the table, constant-time and AES-NI code, and the pipelined modes (ECB, CBC,
// CTR including its carries, GCM) against the portable path over many
// lengths, offsets and ways of splitting a message. The known-answer files
// run against each dispatch level through the crypto.* ctest entries.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cipher_facade_util.h"
#include "cpu_variants.h"
#include "crypto/cipher/aes/aes.h"
#include "crypto/cipher/aes/aes_accel.h"
#include "crypto/cipher/stream/chacha20.h"
#include "crypto/cipher/aead/gcm.h"
#include "crypto/cipher/aead/poly1305.h"

namespace velquor {
namespace {

using cipher_test::Bytes;
using cipher_test::RunCipher;

// Runs the same operation under two processor-feature masks and compares the bytes. Mask 0 gives
// the reference, and a row of a variant table gives the run under test. ScopedCpuFeatures objects
// sit in their own blocks or loop passes, so the reference mask has ended before the variant's
// begins. The rows drive two parameterized fixtures that skip what the processor lacks, while the
// S-box test calls its functions directly and the single-block test walks the AES rows itself.
// Inputs come from generators with fixed seeds, so a reported trial number reproduces the same
// data.
uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  for (; b; b >>= 1) {
    if (b & 1) r ^= a;
    // The cast drops bit 8 after the shift, and 0x1B is what remains of the AES polynomial
    // x^8+x^4+x^3+x+1 once that bit is gone. For a = 0x80 and b = 2 the first round adds nothing
    // and turns a into 0x1B, which the second round adds to r.
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
  }
  return r;
}

// The S-box from its definition: inverse in GF(2^8), then the affine map.
uint8_t SboxByDefinition(uint8_t x) {
  // Zero has no inverse and the definition maps it to 0. The loop does not run for x = 0, so inv
  // stays 0 and the result is 0x63.
  uint8_t inv = 0;
  for (int y = 1; y < 256 && x != 0; ++y) {
    if (GfMul(x, static_cast<uint8_t>(y)) == 1) inv = static_cast<uint8_t>(y);
  }
  uint8_t s = inv;
  // XORs in inv rotated left by 1 to 4 bits, the cast cutting off what the left shift pushes past
  // bit 7. For x = 1, inv is 1, s becomes 0x1F, and the final XOR with 0x63 gives 0x7C.
  for (int i = 1; i <= 4; ++i) s ^= static_cast<uint8_t>((inv << i) | (inv >> (8 - i)));
  return static_cast<uint8_t>(s ^ 0x63);
}

// Takes the low byte of one generator draw per output byte. A changed length or call order
// therefore shifts all data drawn later from the same generator.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The first row has no feature bits, so Present() holds on any processor and there is at least one
// instance per architecture. That row also checks that the dispatching functions agree with the
// reference under mask 0.
const cpu_test::Variant kAesVariants[] = {
    {"portable", 0},
#if defined(__x86_64__)
    {"aesni", kAesNiFeatures},
    {"aesni_clmul", kGcmClmulFeatures},
    {"vaes_vpclmul", kGcmVaesFeatures},
#endif
#if defined(__aarch64__)
    {"arm_aes", kCpuArmAes},
    {"arm_pmull", kGcmPmullFeatures},
    {"arm_aes_pmull", kCpuArmAes | kGcmPmullFeatures},
#endif
};

TEST(AesConstantTime, SboxCircuitOnEveryByte) {
  for (int x = 0; x < 256; ++x) {
    // Gives the lanes different inputs, so that mixed-up lanes show. From the top they hold x, x ^
    // 0xFF, x ^ 0x5A and x: x = 1 gives 0x01FE5B01. Over the loop each lane still takes all 256
    // values.
    const uint32_t w = static_cast<uint32_t>(x) * 0x01010101u ^ 0x00FF5A00u;
    const uint32_t expected = (static_cast<uint32_t>(SboxByDefinition(static_cast<uint8_t>(w >> 24))) << 24) |
                              (static_cast<uint32_t>(SboxByDefinition(static_cast<uint8_t>(w >> 16))) << 16) |
                              (static_cast<uint32_t>(SboxByDefinition(static_cast<uint8_t>(w >> 8))) << 8) |
                              SboxByDefinition(static_cast<uint8_t>(w));
    ASSERT_EQ(AesCtSubWord(w), expected) << x;
#if defined(__x86_64__)
    // AesNiSubWord is called directly, not through the dispatch, so the processor has to be asked
    // first.
    if (HasCpuFeature(kAesNiFeatures)) {
      ASSERT_EQ(AesNiSubWord(w), expected) << x;
    }
#endif
  }
}

TEST(AesImplementations, BlocksAgreeForEveryKeyLength) {
  std::mt19937 rng(7);
  for (int bits : {128, 192, 256}) {
    for (int trial = 0; trial < 200; ++trial) {
      const Bytes key = RandomBytes(rng, static_cast<size_t>(bits / 8));
      const Bytes in = RandomBytes(rng, 16);
      // Sixty words hold the longest schedule, AES-256 with 14 rounds: 4 * (14 + 1). AES-128 fills
      // 44 of them and AES-192 fills 52.
      uint32_t enc[60], dec[60];
      int rounds;
      {
        // Only the key expansion needs the mask. The table and constant-time block functions below
        // are named explicitly, and both read these same schedules.
        ScopedCpuFeatures portable(0);
        rounds = AesExpandEncryptKey(enc, key.data(), bits);
        AesExpandDecryptKey(dec, key.data(), bits);
      }
      uint8_t table[16], ct[16], back[16];
      AesTableEncryptBlock(enc, rounds, in.data(), table);
      AesCtEncryptBlock(enc, rounds, in.data(), ct);
      ASSERT_EQ(Bytes(table, table + 16), Bytes(ct, ct + 16)) << bits;
      AesTableDecryptBlock(dec, rounds, table, back);
      ASSERT_EQ(Bytes(back, back + 16), in);
      AesCtDecryptBlock(dec, rounds, table, back);
      ASSERT_EQ(Bytes(back, back + 16), in);
      for (const auto& v : kAesVariants) {
        if (!v.Present()) continue;
        ScopedCpuFeatures use(v.features);
        uint32_t enc2[60], dec2[60];
        ASSERT_EQ(AesExpandEncryptKey(enc2, key.data(), bits), rounds);
        AesExpandDecryptKey(dec2, key.data(), bits);
        // Compares just the words in use, 4 * (rounds + 1), which is 176 bytes for AES-128. The
        // rest of both arrays is uninitialized, so comparing the full arrays would fail at random.
        ASSERT_EQ(0, std::memcmp(enc, enc2, sizeof(uint32_t) * 4 * (rounds + 1))) << v.name;
        ASSERT_EQ(0, std::memcmp(dec, dec2, sizeof(uint32_t) * 4 * (rounds + 1))) << v.name;
        uint8_t out[16];
        AesEncryptBlock(enc, rounds, in.data(), out);
        ASSERT_EQ(Bytes(out, out + 16), Bytes(table, table + 16)) << v.name;
        // Decrypts with input and output in the same buffer, so an implementation that writes its
        // output before it has read the whole block fails here.
        AesDecryptBlock(dec, rounds, out, out);
        ASSERT_EQ(Bytes(out, out + 16), in) << v.name;
      }
    }
  }
}

class AesModeVariant : public ::testing::TestWithParam<cpu_test::Variant> {
 protected:
  // A skip raised in SetUp keeps GoogleTest from running the test body, so an unsupported
  // instruction is never reached and the instance is reported as skipped, not passed.
  void SetUp() override {
    if (!GetParam().Present()) GTEST_SKIP() << "processor lacks " << GetParam().name;
  }
};

// The same message through SymmetricCipher under the variant and under the
// portable code, in one piece and in random pieces, from unaligned buffers.
TEST_P(AesModeVariant, BlockModesMatchThePortablePath) {
  std::mt19937 rng(11);
  for (int mode : {CipherMode::ECB, CipherMode::CBC,
                   CipherMode::CTR}) {
    for (int trial = 0; trial < 60; ++trial) {
      const Bytes key = RandomBytes(rng, 16 + 8 * (trial % 3));
      Bytes iv = RandomBytes(rng, 16);
      if (mode == CipherMode::CTR && trial % 4 == 1) {
        // Carries out of the low 64 bits and out of byte 1.
        for (int i = (trial % 8 == 1) ? 1 : 8; i < 16; ++i) iv[i] = 0xFF;
        iv[15] = static_cast<uint8_t>(0xFF - trial % 5);
      }
      // Acts as a flag: 0 means CTR, 1 means a mode that needs whole blocks. ECB and CBC run
      // without padding here, so their lengths must stay multiples of 16, from 16 to 640 bytes.
      const size_t blocks = (mode == CipherMode::CTR) ? 0 : 1;
      size_t length = 16 * (1 + rng() % 40);
      if (blocks == 0) length += rng() % 16;  // CTR takes any length
      Bytes storage = RandomBytes(rng, length + 16);
      const size_t offset = rng() % 16;
      const Bytes message(storage.begin() + static_cast<long>(offset),
                          storage.begin() + static_cast<long>(offset + length));
      // Odd trials use a step from 1 to 70 bytes, so many calls end inside a block and the cipher
      // has to carry the remainder into the next call.
      const size_t step = trial % 2 ? 1 + rng() % 70 : 0;
      // The same random message serves as plaintext and as ciphertext. That works because without
      // padding any whole number of blocks can be decrypted.
      for (bool decrypt : {false, true}) {
        cipher_test::CipherRun expected, got;
        {
          ScopedCpuFeatures portable(0);
          expected = RunCipher(kCipherAes, key, iv, decrypt, mode, CipherPadding::None, nullptr,
                               message, step);
        }
        {
          ScopedCpuFeatures use(GetParam().features);
          got = RunCipher(kCipherAes, key, iv, decrypt, mode, CipherPadding::None, nullptr, message,
                          step);
        }
        // Both statuses are checked before the output, as two runs failing in the same way would
        // otherwise compare equal.
        ASSERT_EQ(expected.status, 0);
        ASSERT_EQ(got.status, 0);
        ASSERT_EQ(got.out, expected.out) << "mode " << mode << " trial " << trial << " decrypt " << decrypt;
      }
    }
  }
}

struct GcmResultBytes {
  Bytes out, tag;
};

// Feeds one message in the order GCM needs: key, IV, additional data, text, tag. It draws from rng
// only when pieces is set, so a caller comparing two split runs must pass the generator in the
// same state each time.
GcmResultBytes RunGcm(const Bytes& key, const Bytes& iv, const Bytes& aad, const uint8_t* in, size_t length,
                      bool encrypt, std::mt19937& rng, bool pieces) {
  AesGcmCipher gcm;
  EXPECT_EQ(gcm.Setup(key.data(), static_cast<int>(key.size())), 0);
  gcm.AddIv(iv.data(), static_cast<int>(iv.size()));
  gcm.AddAad(aad.data(), static_cast<int>(aad.size()));
  GcmResultBytes r;
  // The spare byte gives an empty message a real output pointer, and it is cut off again before
  // the result is returned.
  r.out.resize(length + 1);
  EXPECT_EQ(gcm.Process(in, 0, r.out.data(), encrypt), 0);  // starts the message, even an empty one
  for (size_t done = 0; done < length;) {
    // A draw can be 0, which makes an empty call in mid-message and no progress in that round.
    // With length 300 and draws of 150, 0 and 180 the pieces are 150, 0 and 150 bytes.
    const size_t n = pieces ? std::min<size_t>(length - done, rng() % 200) : length;
    EXPECT_EQ(gcm.Process(in + done, static_cast<int>(n), r.out.data() + done, encrypt), 0);
    done += n;
  }
  r.out.resize(length);
  r.tag.resize(16);
  int tagLength = 16;
  EXPECT_EQ(gcm.Final(r.tag.data(), tagLength, true), 0);
  return r;
}

TEST_P(AesModeVariant, GcmMatchesThePortablePath) {
  std::mt19937 rng(13);
  for (int trial = 0; trial < 300; ++trial) {
    const Bytes key = RandomBytes(rng, 16 + 8 * (trial % 3));
    // GCM uses a 12-byte IV directly and hashes other lengths through GHASH to form the starting
    // counter, so every seventh trial draws a length from 1 to 40.
    const Bytes iv = RandomBytes(rng, trial % 7 == 0 ? 1 + rng() % 40 : 12);
    const Bytes aad = RandomBytes(rng, rng() % 3 == 0 ? 0 : rng() % 300);
    // The first 64 trials cover each length from 0 to 63 once, hence every partial block behind
    // zero to three whole ones. Later trials draw up to 2999 bytes to reach the wide loops.
    const size_t length = trial < 64 ? static_cast<size_t>(trial) : rng() % 3000;
    Bytes storage = RandomBytes(rng, length + 16);
    const uint8_t* in = storage.data() + rng() % 16;
    const bool pieces = trial % 3 == 0;
    for (bool encrypt : {true, false}) {
      std::mt19937 split(static_cast<unsigned>(trial));
      GcmResultBytes expected, got;
      {
        ScopedCpuFeatures portable(0);
        expected = RunGcm(key, iv, aad, in, length, encrypt, split, pieces);
      }
      // Rewinds the generator so that the second run cuts the message at the same places. A
      // mismatch then points to the implementation and not to a different split.
      split.seed(static_cast<unsigned>(trial));
      {
        ScopedCpuFeatures use(GetParam().features);
        got = RunGcm(key, iv, aad, in, length, encrypt, split, pieces);
      }
      ASSERT_EQ(got.out, expected.out) << "trial " << trial << " length " << length;
      ASSERT_EQ(got.tag, expected.tag) << "trial " << trial << " length " << length;
    }
  }
}

// Encrypts and decrypts with input and output in one buffer. GCM hashes the ciphertext, so
// decryption must read each stretch for the hash before overwriting it with plaintext. The 1000
// bytes make 62 whole blocks and a tail of 8.
TEST_P(AesModeVariant, GcmInPlace) {
  std::mt19937 rng(17);
  const Bytes key = RandomBytes(rng, 32), iv = RandomBytes(rng, 12), aad = RandomBytes(rng, 20);
  Bytes message = RandomBytes(rng, 1000);
  GcmResultBytes expected;
  {
    ScopedCpuFeatures portable(0);
    expected = RunGcm(key, iv, aad, message.data(), message.size(), true, rng, false);
  }
  ScopedCpuFeatures use(GetParam().features);
  Bytes buffer = message;
  AesGcmCipher gcm;
  gcm.Setup(key.data(), 32);
  gcm.AddIv(iv.data(), 12);
  gcm.AddAad(aad.data(), 20);
  gcm.Process(buffer.data(), 1000, buffer.data(), true);
  EXPECT_EQ(buffer, expected.out);
  uint8_t tag[16];
  int tagLength = 16;
  gcm.Final(tag, tagLength, true);
  EXPECT_EQ(Bytes(tag, tag + 16), expected.tag);
  AesGcmCipher back;
  back.Setup(key.data(), 32);
  back.AddIv(iv.data(), 12);
  back.AddAad(aad.data(), 20);
  back.Process(buffer.data(), 1000, buffer.data(), false);
  EXPECT_EQ(buffer, message);
  // With false as the last argument Final checks the given tag instead of writing one, and 0 means
  // that it matched.
  EXPECT_EQ(back.Final(tag, tagLength, false), 0);
}

// The row name becomes the suffix of the test name, so names must be unique within the table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Implementations, AesModeVariant, ::testing::ValuesIn(kAesVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// A row's mask also hides features that the processor does have. The plain avx2 row thus keeps
// BMI2 switched off, which is how the separate MAC path gets tested on newer processors.
const cpu_test::Variant kChaChaVariants[] = {
    {"portable", 0},
#if defined(__x86_64__)
    {"avx2", kCpuAvx2},                   // vector keystream, MAC apart
    {"avx2_bmi2", kCpuAvx2 | kCpuBmi2},  // the MAC stitched between the vector rounds
    {"avx512", kCpuAvx2 | kCpuAvx512},
#endif
};

class ChaChaVariant : public ::testing::TestWithParam<cpu_test::Variant> {
 protected:
  void SetUp() override {
    if (!GetParam().Present()) GTEST_SKIP() << "processor lacks " << GetParam().name;
  }
};

// Keystream in random pieces from unaligned buffers, including block
// counters that wrap at 32 bits inside a run of eight blocks.
TEST_P(ChaChaVariant, StreamMatchesThePortablePath) {
  std::mt19937 rng(19);
  for (int trial = 0; trial < 120; ++trial) {
    const Bytes key = RandomBytes(rng, 32);
    const Bytes nonce = RandomBytes(rng, trial % 3 == 0 ? 8 : 12);
    // Every fourth trial starts four blocks before the 32-bit limit: blocks 0xFFFFFFFC to
    // 0xFFFFFFFF come first, and the block at byte 256 is the first after the wrap. Trials 0, 12,
    // 24 and so on combine this with the 8-byte nonce.
    const uint64_t counter = trial % 4 == 0 ? 0xFFFFFFFCull : rng();
    const size_t length = rng() % 5000;
    Bytes storage = RandomBytes(rng, length + 32);
    const uint8_t* in = storage.data() + rng() % 32;
    Bytes expected(length), got(length);
    const bool pieces = trial % 2 == 1;
    for (int pass = 0; pass < 2; ++pass) {
      ScopedCpuFeatures use(pass == 0 ? 0 : GetParam().features);
      // Created anew in each pass from the same seed, so both passes split the stream alike.
      std::mt19937 split(static_cast<unsigned>(trial));
      ChaCha20Cipher c;
      ASSERT_EQ(c.Setup(key.data(), 32, nonce.data(), static_cast<int>(nonce.size()), counter), 0);
      Bytes& out = pass == 0 ? expected : got;
      for (size_t done = 0; done < length;) {
        const size_t n = pieces ? std::min<size_t>(length - done, split() % 1200) : length;
        c.Xor(in + done, static_cast<int>(n), out.data() + done);
        done += n;
      }
    }
    ASSERT_EQ(got, expected) << "trial " << trial << " length " << length;
  }
}

TEST_P(ChaChaVariant, AeadMatchesThePortablePath) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 100; ++trial) {
    const Bytes key = RandomBytes(rng, 32), nonce = RandomBytes(rng, 12), aad = RandomBytes(rng, rng() % 40);
    // The first 40 lengths go from 0 to 507 in steps of 13. As 13 and 16 share no factor, the
    // first sixteen already leave every possible remainder in the last block.
    const size_t length = trial < 40 ? static_cast<size_t>(trial) * 13 : rng() % 5000;
    const Bytes message = RandomBytes(rng, length);
    Bytes out[2], tags[2];
    for (int pass = 0; pass < 2; ++pass) {
      ScopedCpuFeatures use(pass == 0 ? 0 : GetParam().features);
      ChaCha20Poly1305Cipher c;
      ASSERT_EQ(c.Init(key.data(), 32, nonce.data(), 12, 0), 0);
      c.AddAad(aad.data(), static_cast<int>(aad.size()));
      // The extra byte starts as zero and is part of the final comparison of the two passes, so a
      // stray write just past the message in one pass can show up there.
      out[pass].resize(length + 1);
      ASSERT_EQ(c.Process(message.data(), static_cast<int>(length), out[pass].data(), true), 0);
      tags[pass].resize(16);
      int tagLength = 16;
      ASSERT_EQ(c.Tag(tags[pass].data(), tagLength, true), 0);
      // Opening hashes the input rather than the output: back through the same path.
      ChaCha20Poly1305Cipher d;
      ASSERT_EQ(d.Init(key.data(), 32, nonce.data(), 12, 0), 0);
      d.AddAad(aad.data(), static_cast<int>(aad.size()));
      Bytes back(length + 1);
      ASSERT_EQ(d.Process(out[pass].data(), static_cast<int>(length), back.data(), false), 0);
      ASSERT_TRUE(std::equal(message.begin(), message.end(), back.begin())) << "trial " << trial;
      Bytes check(16);
      // Recomputes the tag while opening and compares it here, so a failure prints both values
      // instead of just a status.
      ASSERT_EQ(d.Tag(check.data(), tagLength, true), 0);
      ASSERT_EQ(check, tags[pass]) << "trial " << trial;
    }
    ASSERT_EQ(out[1], out[0]) << "trial " << trial;
    ASSERT_EQ(tags[1], tags[0]) << "trial " << trial;
  }
}

// Lengths on both sides of the 16-byte block, the four- and eight-block vector
// runs, the two-run pairs, the 256-byte vector threshold and the 512- and
// 1024-byte keystream groups, fed whole and in pieces that leave a partial
// block pending.
TEST_P(ChaChaVariant, MacAndAeadAtVectorBoundaries) {
  const size_t kLengths[] = {15,  16,  17,  63,  64,  65,  127, 128, 129, 240, 255,  256,  257,  271,
                             272, 383, 384, 511, 512, 513, 527, 528, 1023, 1024, 1025, 1040, 1535, 2064, 4111};
  std::mt19937 rng(29);
  for (size_t length : kLengths) {
    const Bytes key = RandomBytes(rng, 32), nonce = RandomBytes(rng, 12), message = RandomBytes(rng, length);
    // Seven-byte pieces keep partial blocks pending. The last split is 275 bytes, 17 blocks and 3
    // bytes: the next full piece first needs 13 bytes to complete that block, then has 16 whole
    // blocks and 6 bytes left.
    for (size_t split : {length, size_t{7}, size_t{16} * 17 + 3}) {
      Bytes macs[2], out[2], tags[2];
      for (int pass = 0; pass < 2; ++pass) {
        ScopedCpuFeatures use(pass == 0 ? 0 : GetParam().features);
        // The bare MAC runs over the plaintext beside the AEAD, which hashes its ciphertext
        // together with the additional data and lengths. If only the tags differ, the fault lies
        // in the combined path and not in Poly1305 alone.
        Poly1305Mac mac;
        mac.Init(key.data());
        ChaCha20Poly1305Cipher c;
        ASSERT_EQ(c.Init(key.data(), 32, nonce.data(), 12, 0), 0);
        c.AddAad(key.data(), 5);
        out[pass].resize(length);
        for (size_t done = 0; done < length;) {
          const size_t n = std::min(split, length - done);
          mac.Update(message.data() + done, static_cast<int>(n));
          ASSERT_EQ(c.Process(message.data() + done, static_cast<int>(n), out[pass].data() + done, true), 0);
          done += n;
        }
        const uint8_t* macTag = mac.Final();
        macs[pass].assign(macTag, macTag + 16);
        tags[pass].resize(16);
        int tagLength = 16;
        ASSERT_EQ(c.Tag(tags[pass].data(), tagLength, true), 0);
      }
      EXPECT_EQ(macs[1], macs[0]) << "length " << length << " split " << split;
      EXPECT_EQ(out[1], out[0]) << "length " << length << " split " << split;
      EXPECT_EQ(tags[1], tags[0]) << "length " << length << " split " << split;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, ChaChaVariant, ::testing::ValuesIn(kChaChaVariants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velquor
