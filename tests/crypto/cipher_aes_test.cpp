// AES and Rijndael block functions against FIPS-197 and the AESAVS files.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/cipher/aes/aes.h"
#include "cipher_test_util.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// Checks the AES and Rijndael block functions one block at a time, with no padding or chaining,
// against published and recorded answers. Each object is set up with a key, a direction and a
// mode, and then turns single blocks into output that is compared as hex. The mode matters only at
// Setup in these tests, where together with the direction it decides whether the forward or the
// inverse key schedule is built. RijndaelCipher takes a block size as well, which also affects its
// number of rounds.
struct Fips197Case {
  const char* key;
  const char* plain;
  const char* cipher;
};

TEST(AesBlock, Fips197ExamplesBothDirections) {
  const Fips197Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    Bytes key = Hex(c.key), pt = Hex(c.plain), ct = Hex(c.cipher);
    AesBlockCipher enc, dec;
    // The third argument is the direction, 1 to encrypt and 0 to decrypt. One object holds a
    // schedule for one direction, so two are needed.
    ASSERT_EQ(0, enc.Setup(key.data(), static_cast<int>(key.size()), 1, kModeCbc));
    ASSERT_EQ(0, dec.Setup(key.data(), static_cast<int>(key.size()), 0, kModeCbc));
    // Key words plus 6: 16 bytes give 10 rounds, 24 give 12 and 32 give 14.
    EXPECT_EQ(static_cast<int>(key.size()) / 4 + 6, enc.Rounds());
    uint8_t out[16];
    enc.EncryptBlock(pt.data(), out);
    EXPECT_EQ(ToHex(ct), ToHex(out, 16));
    dec.DecryptBlock(ct.data(), out);
    EXPECT_EQ(ToHex(pt), ToHex(out, 16));
    // In place.
    std::memcpy(out, pt.data(), 16);
    // Input and output are the same buffer, so the block has to be read in full before any of it
    // is overwritten.
    enc.EncryptBlock(out, out);
    EXPECT_EQ(ToHex(ct), ToHex(out, 16));
  }
}

TEST(AesBlock, ForwardModesDecryptWithTheForwardSchedule) {
  Bytes key = Hex("000102030405060708090a0b0c0d0e0f");
  Bytes pt = Hex("00112233445566778899aabbccddeeff");
  for (int mode : {kModeOfb, kModeCfb, kModeCtr}) {
    AesBlockCipher c;
    // Set up for decryption, yet EncryptBlock must give the normal ciphertext: these modes only
    // make a keystream, and both directions make it with the forward cipher.
    ASSERT_EQ(0, c.Setup(key.data(), 16, 0, mode));
    uint8_t out[16];
    c.EncryptBlock(pt.data(), out);
    EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", ToHex(out, 16)) << mode;
  }
  // ECB and CBC do run the inverse cipher to decrypt, so here the same direction flag must yield a
  // schedule that DecryptBlock can use.
  for (int mode : {kModeEcb, kModeCbc}) {
    AesBlockCipher c;
    ASSERT_EQ(0, c.Setup(key.data(), 16, 0, mode));
    uint8_t out[16];
    c.DecryptBlock(Hex("69c4e0d86a7b0430d8cdb78070b4c55a").data(), out);
    EXPECT_EQ(ToHex(pt), ToHex(out, 16)) << mode;
  }
}

TEST(AesBlock, BadKeyLengthGivesZeroRounds) {
  uint32_t schedule[kAesScheduleBytes / 4];
  uint8_t key[20] = {};
  // These functions take the key length in bits, while Setup takes bytes. 160 and 64 bits are not
  // AES key sizes, and the 0 returned in place of a round count is the only sign of failure.
  EXPECT_EQ(0, AesExpandEncryptKey(schedule, key, 160));
  EXPECT_EQ(0, AesExpandDecryptKey(schedule, key, 64));
}

// Every ECB known-answer file (GFSbox, KeySbox, VarKey, VarTxt, MMT) for the three key sizes.
TEST(AesBlock, AesavsEcbFiles) {
  int checked = 0;
  for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"}) {
    for (const char* bits : {"128", "192", "256"}) {
      std::string file = std::string("cipher/nist/ECB") + kind + bits + ".rsp";
      auto records = ReadRsp(DataPath(file));
      ASSERT_FALSE(records.empty()) << file;
      for (const auto& r : records) {
        Bytes key = Hex(r.Get("KEY")), pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
        // The loop below indexes both buffers by the size of pt, so unequal sizes must stop the
        // test first.
        ASSERT_EQ(pt.size(), ct.size());
        AesBlockCipher c;
        const bool enc = r.section == "ENCRYPT";
        ASSERT_EQ(0, c.Setup(key.data(), static_cast<int>(key.size()), enc ? 1 : 0, kModeEcb));
        Bytes out(pt.size());
        // A record may hold several blocks, as in the MMT files. ECB treats each one on its own,
        // so they are simply walked 16 bytes at a time.
        for (size_t i = 0; i < pt.size(); i += 16) {
          if (enc) c.EncryptBlock(pt.data() + i, out.data() + i);
          else c.DecryptBlock(ct.data() + i, out.data() + i);
        }
        EXPECT_EQ(ToHex(enc ? ct : pt), ToHex(out)) << file << " " << r.section << " " << r.Get("COUNT");
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(Rijndael, SixteenByteBlockEqualsAes) {
  Bytes key = Hex("000102030405060708090a0b0c0d0e0f");
  Bytes pt = Hex("00112233445566778899aabbccddeeff");
  RijndaelCipher c;
  // The block size sits between the key length and the direction, an argument that
  // AesBlockCipher's Setup does not have.
  ASSERT_EQ(0, c.Setup(key.data(), 16, 16, 1, kModeCbc));
  EXPECT_EQ(10, c.Rounds());
  uint8_t out[16];
  c.EncryptBlock(pt.data(), out);
  EXPECT_EQ("69c4e0d86a7b0430d8cdb78070b4c55a", ToHex(out, 16));
}

// Rijndael with 24- and 32-byte blocks for every key size: answers recorded
// from libmcrypt's rijndael-192 and rijndael-256 (ECB), in both directions.
TEST(Rijndael, LargeBlocksKnownAnswers) {
  // If the file cannot be opened, the loop never runs and the count check at the end fails.
  std::ifstream in(DataPath("cipher/rijndael_kat.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int keyBytes = 0, blockBytes = 0;
    std::string keyHex, ptHex, ctHex;
    fields >> keyBytes >> blockBytes >> keyHex >> ptHex >> ctHex;
    Bytes key = Hex(keyHex), pt = Hex(ptHex), ct = Hex(ctHex);
    // Guards the block calls, which rely on blockBytes; a line with missing fields is also stopped
    // here, as its hex strings come out empty or short.
    ASSERT_EQ(static_cast<size_t>(blockBytes), pt.size());
    RijndaelCipher enc, dec;
    ASSERT_EQ(0, enc.Setup(key.data(), keyBytes, blockBytes, 1, kModeEcb));
    ASSERT_EQ(0, dec.Setup(key.data(), keyBytes, blockBytes, 0, kModeEcb));
    // Rijndael takes its rounds from the larger of key and block: a 16-byte key with a 24-byte
    // block gives 24 / 4 + 6 = 12, where the key alone would give 10.
    const int larger = keyBytes > blockBytes ? keyBytes : blockBytes;
    EXPECT_EQ(larger / 4 + 6, enc.Rounds());
    Bytes out(blockBytes);
    enc.EncryptBlock(pt.data(), out.data());
    EXPECT_EQ(ToHex(ct), ToHex(out)) << line;
    dec.DecryptBlock(ct.data(), out.data());
    EXPECT_EQ(ToHex(pt), ToHex(out)) << line;
    ++checked;
  }
  EXPECT_GE(checked, 12);
}

TEST(Rijndael, ThirtyTwoByteBlockWithSixteenByteKeyRuns14Rounds) {
  uint8_t key[16] = {};
  RijndaelCipher c;
  // The block decides here: 32 / 4 + 6 = 14 rounds, although the same key under AES runs 10.
  ASSERT_EQ(0, c.Setup(key, 16, 32, 1, kModeCbc));
  EXPECT_EQ(14, c.Rounds());
  EXPECT_EQ(32, c.BlockBytes());
}

}  // namespace
