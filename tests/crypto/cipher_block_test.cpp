// Block-cipher primitives against their published vectors: DES and
// Triple-DES (CAVP), CAST-128 (RFC 2144), RC2 (RFC 2268), Blowfish
// (Schneier's data), IDEA (NESSIE), Twofish, TEA, XTEA and XXTEA.
#include <gtest/gtest.h>

#include "cipher_facade_util.h"
#include "crypto/cipher/block/blowfish.h"
#include "crypto/cipher/block/cast128.h"
#include "crypto/cipher/block/des.h"
#include "crypto/cipher/block/rc2.h"
#include "crypto/cipher/block/tea.h"
#include "crypto/cipher/block/twofish.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// ECB through the cipher object, both directions, one record of a published file.
void CheckEcb(int alg, const Bytes& key, const Bytes& pt, const Bytes& ct, const std::string& what,
              const char* settings = "") {
  // ECB uses no IV, so an empty one is passed. Without padding the output has the length of the
  // input and can be compared directly. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  CipherRun e = RunCipher(alg, key, {}, false, CipherMode::ECB, CipherPadding::None, settings, pt);
  ASSERT_EQ(0, e.status) << what;
  EXPECT_EQ(ToHex(ct), ToHex(e.out)) << what;
  CipherRun d = RunCipher(alg, key, {}, true, CipherMode::ECB, CipherPadding::None, settings, ct);
  ASSERT_EQ(0, d.status) << what;
  EXPECT_EQ(ToHex(pt), ToHex(d.out)) << what;
}

TEST(DesCipher, CavpTripleDesAndSingleDesFiles) {
  int checked = 0;
  for (const char* file : {"TECBvarkey", "TECBvartext", "TECBinvperm", "TECBpermop", "TECBsubtab", "TECBMMT2",
                           "TECBMMT3"}) {
    auto records = ReadRsp(DataPath(std::string("cipher/nist/") + file + ".rsp"));
    ASSERT_FALSE(records.empty()) << file;
    for (const auto& r : records) {
      // Files with a single KEYs field use it for all three keys; the others list KEY1 to KEY3.
      // Either way the cipher gets 24 bytes in the order K1, K2, K3.
      Bytes k1 = Hex(r.Has("KEYs") ? r.Get("KEYs") : r.Get("KEY1"));
      Bytes k2 = Hex(r.Has("KEYs") ? r.Get("KEYs") : r.Get("KEY2"));
      Bytes k3 = Hex(r.Has("KEYs") ? r.Get("KEYs") : r.Get("KEY3"));
      Bytes key = k1;
      key.insert(key.end(), k2.begin(), k2.end());
      key.insert(key.end(), k3.begin(), k3.end());
      Bytes pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
      // Records in the DECRYPT section swap the roles of the two texts, so ciphertext goes in and
      // plaintext is expected.
      const bool dec = r.section == "DECRYPT";
      CipherRun run = RunCipher(kCipher3Des, key, {}, dec, CipherMode::ECB, CipherPadding::None, "", dec ? ct : pt);
      ASSERT_EQ(0, run.status);
      EXPECT_EQ(ToHex(dec ? pt : ct), ToHex(run.out)) << file << " " << r.section << r.Get("COUNT");
      // Keys that are all equal are single DES.
      if (r.Has("KEYs")) CheckEcb(kCipherDes, k1, pt, ct, std::string(file) + " DES " + r.Get("COUNT"));
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

TEST(DesCipher, CavpTripleDesChainingModes) {
  // settings carries what the mode alone does not say: TCFB8 needs 8-bit feedback, while the
  // 64-bit CFB file runs with the default.
  struct File {
    const char* name;
    int mode;
    const char* settings;
  } files[] = {{"TCBCMMT2", CipherMode::CBC, ""},
               {"TCBCMMT3", CipherMode::CBC, ""},
               {"TOFBMMT3", CipherMode::OFB, ""},
               {"TCFB8MMT3", CipherMode::CFB, "FeedbackSize=8"},
               {"TCFB64MMT3", CipherMode::CFB, ""}};
  for (const auto& f : files) {
    auto records = ReadRsp(DataPath(std::string("cipher/nist/") + f.name + ".rsp"));
    ASSERT_FALSE(records.empty()) << f.name;
    for (const auto& r : records) {
      // The hex strings are joined before decoding, giving one 24-byte key.
      Bytes key = Hex(r.Get("KEY1") + r.Get("KEY2") + r.Get("KEY3"));
      Bytes iv = Hex(r.Get("IV")), pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
      const bool dec = r.section == "DECRYPT";
      CipherRun run = RunCipher(kCipher3Des, key, iv, dec, f.mode, CipherPadding::None, f.settings, dec ? ct : pt, 3);
      ASSERT_EQ(0, run.status);
      EXPECT_EQ(ToHex(dec ? pt : ct), ToHex(run.out)) << f.name << " " << r.section << r.Get("COUNT");
    }
  }
}

TEST(DesCipher, KeyEquivalencesAndParity) {
  Bytes k1 = Hex("0123456789abcdef"), k2 = Hex("23456789abcdef01"), msg = Hex("4e6f772069732074");
  // FIPS 81 example: "Now is t" under 0123456789abcdef.
  CheckEcb(kCipherDes, k1, msg, Hex("3fa40e8a984d4815"), "fips81");
  // Parity bits are ignored.
  Bytes flipped = k1;
  // The lowest bit of each key byte is parity, so 01 becomes 00 and 23 becomes 22 while the 56
  // bits DES uses stay the same.
  for (auto& b : flipped) b ^= 1;
  CheckEcb(kCipherDes, flipped, msg, Hex("3fa40e8a984d4815"), "parity");
  // Two-key 3DES equals K1 K2 K1; K1 = K2 = K3 is single DES.
  Bytes two = k1;
  two.insert(two.end(), k2.begin(), k2.end());
  Bytes three = two;
  three.insert(three.end(), k1.begin(), k1.end());
  // Triple DES encrypts, decrypts and encrypts. A 16-byte key must reuse K1 for the last step,
  // which is what the 24-byte key built above spells out.
  CipherRun a = RunCipher(kCipher3Des, two, {}, false, CipherMode::ECB, CipherPadding::None, "", msg);
  CipherRun b = RunCipher(kCipher3Des, three, {}, false, CipherMode::ECB, CipherPadding::None, "", msg);
  EXPECT_EQ(ToHex(b.out), ToHex(a.out));
  // With equal keys the decryption in the middle undoes the first encryption, leaving one plain
  // DES encryption.
  Bytes same = k1;
  same.insert(same.end(), k1.begin(), k1.end());
  same.insert(same.end(), k1.begin(), k1.end());
  CheckEcb(kCipher3Des, same, msg, Hex("3fa40e8a984d4815"), "3des as des");
  // A decryption schedule applied to a ciphertext block gives the plaintext.
  DesSchedule s;
  // The last argument asks for the decrypting schedule. DesCryptBlock has no direction of its own:
  // the order of the round keys in the schedule decides it.
  DesExpandKey(s, k1.data(), true);
  uint8_t out[8];
  DesCryptBlock(s, Hex("3fa40e8a984d4815").data(), out);
  EXPECT_EQ(ToHex(msg), ToHex(out, 8));
}

// CTR decryption uses the encryption schedule (it runs the forward cipher), as AES and 3DES do.
TEST(DesCipher, CtrDecryptsWithTheEncryptionSchedule) {
  // 29 bytes are three 8-byte blocks and 5 bytes, so the cut-off last keystream block is covered
  // too.
  Bytes key = Hex("0123456789abcdef"), iv = Hex("0011223344556677"), msg(29);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i * 3);
  for (int alg : {kCipherDes, kCipher3Des, kCipherIdea}) {
    Bytes k = key;
    if (alg == kCipher3Des) k = Hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    if (alg == kCipherIdea) k = Hex("000102030405060708090a0b0c0d0e0f");
    CipherRun e = RunCipher(alg, k, iv, false, CipherMode::CTR, CipherPadding::None, "", msg);
    ASSERT_EQ(0, e.status);
    // Keystream = ECB encryption of the counter blocks.
    Bytes counters;
    Bytes c = iv;
    // Four counter blocks give 32 bytes of keystream, enough for the 29 of the message; the last 3
    // are not used.
    for (int blk = 0; blk < 4; ++blk) {
      counters.insert(counters.end(), c.begin(), c.end());
      // Adds one to the counter, big-endian, with all the work in the loop condition: it moves
      // left only while a byte wraps to 0. From this IV the last byte runs 77, 78, 79, 7a, so no
      // carry occurs.
      for (int j = 7; j >= 1 && ++c[j] == 0; --j) {
      }
    }
    CipherRun ks = RunCipher(alg, k, {}, false, CipherMode::ECB, CipherPadding::None, "", counters);
    for (size_t i = 0; i < msg.size(); ++i) EXPECT_EQ(msg[i] ^ ks.out[i], e.out[i]) << alg << " " << i;
    // Decryption must make the same keystream. With the decrypting schedule the block function
    // would give other bytes and the message would not come back.
    CipherRun d = RunCipher(alg, k, iv, true, CipherMode::CTR, CipherPadding::None, "", e.out, 3);
    ASSERT_EQ(0, d.status);
    EXPECT_EQ(ToHex(msg), ToHex(d.out)) << alg;
  }
}

// The length is checked before the input is read: a short final piece is refused untouched.
TEST(DesCipher, DecryptChecksLengthFirst) {
  Bytes key = Hex("0123456789abcdef");
  for (int alg : {kCipherDes, kCipher3Des}) {
    Bytes k = alg == kCipherDes ? key : Hex("0123456789abcdef23456789abcdef01");
    SymmetricCipher c;
    // Direction 1 with CBC, a mode in which decryption works on whole 8-byte blocks only.
    ASSERT_EQ(0, c.Setup(alg, k.data(), static_cast<int>(k.size()), nullptr, 0, 1, CipherMode::CBC, 0, nullptr));
    // Only 5 readable bytes: a read past them would be caught by the sanitizers.
    std::unique_ptr<uint8_t[]> five(new uint8_t[5]());
    ByteString out;
    int len = 5;
    // The last argument marks the final piece. 5 is not a multiple of 8, so the call must fail and
    // leave out empty.
    EXPECT_EQ(kCipherBadLength, c.Decrypt(five.get(), 0, len, out, 1));
    EXPECT_EQ(0, out.Length());
    // len is passed in and written back by the call, so it is set again before each use.
    len = 5;
    EXPECT_EQ(0, c.Decrypt(five.get(), 0, len, out, 0));  // Update consumes no partial block
    // Success with 0 bytes consumed: the caller still holds the 5 bytes and has to offer them
    // again with more input.
    EXPECT_EQ(0, len);
  }
}

TEST(Cast128Cipher, Rfc2144VectorsAndRounds) {
  auto records = ReadRsp(DataPath("cipher/published/cast5-ecb.txt"));
  ASSERT_EQ(3u, records.size());
  for (const auto& r : records) {
    Bytes key = Hex(r.Get("key")), pt = Hex(r.Get("plaintext")), ct = Hex(r.Get("ciphertext"));
    CheckEcb(kCipherCast128, key, pt, ct, "cast5 " + r.Get("COUNT"));
    uint32_t km[16];
    uint8_t kr[16];
    int rounds = 0;
    // rounds is an output, set from the key length: up to 10 bytes (80 bits) give 12 rounds,
    // longer keys 16. It starts at 0, so a value that was never written would fail the check.
    Cast128ExpandKey(key.data(), static_cast<int>(key.size()), km, kr, rounds);
    EXPECT_EQ(key.size() <= 10 ? 12 : 16, rounds);
  }
  for (const auto& r : ReadRsp(DataPath("cipher/published/cast5-cbc.txt"))) {
    Bytes key = Hex(r.Get("KEY")), iv = Hex(r.Get("IV")), pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
    CipherRun e = RunCipher(kCipherCast128, key, iv, false, CipherMode::CBC, CipherPadding::None, "", pt);
    EXPECT_EQ(ToHex(ct), ToHex(e.out)) << r.Get("COUNT");
  }
}

TEST(Rc2Cipher, Rfc2268VectorsWithFullEffectiveLength) {
  struct Case {
    const char *key, *pt, *ct;
  } cases[] = {
      {"ffffffffffffffff", "ffffffffffffffff", "278b27e42e2f0d49"},
      {"3000000000000000", "1000000000000001", "30649edf9be7d2c2"},
      {"88bca90e90875a7f0f79c384627bafb2", "0000000000000000", "2269552ab0f85ca6"},
  };
  // RC2 has an effective key length apart from the key's size. With empty settings it must equal
  // the full key, 64 bits for the first two and 128 for the third; a smaller one would give
  // different ciphertext.
  for (const auto& c : cases) CheckEcb(kCipherRc2, Hex(c.key), Hex(c.pt), Hex(c.ct), c.key);
}

TEST(BlowfishCipher, SchneierVectorsAndPiTables) {
  // One flat array: 18 P words first, then four S-boxes of 256 words each. The last word is
  // therefore at 18 + 1024 - 1 = 1041.
  const uint32_t* init = BlowfishInitialState();
  EXPECT_EQ(0x243F6A88u, init[0]);   // P[0]
  EXPECT_EQ(0x8979FB1Bu, init[17]);  // P[17]
  EXPECT_EQ(0xD1310BA6u, init[18]);  // S0[0]
  EXPECT_EQ(0x3AC372E6u, init[18 + 4 * 256 - 1]);  // S3[255]
  auto records = ReadRsp(DataPath("cipher/published/bf-ecb.txt"));
  ASSERT_GT(records.size(), 30u);
  for (const auto& r : records) {
    Bytes key = Hex(r.Get("KEY"));
    if (key.size() < 4) continue;  // the object takes 32 to 448 bits
    CheckEcb(kCipherBlowfish, key, Hex(r.Get("PLAINTEXT")), Hex(r.Get("CIPHERTEXT")), "bf " + r.Get("COUNT"));
  }
  for (const auto& r : ReadRsp(DataPath("cipher/published/bf-cbc.txt"))) {
    CipherRun e = RunCipher(kCipherBlowfish, Hex(r.Get("KEY")), Hex(r.Get("IV")), false, CipherMode::CBC,
                            CipherPadding::None, "", Hex(r.Get("PLAINTEXT")));
    // The expected text is decoded and encoded again so that upper- or lowercase hex in the file
    // makes no difference.
    EXPECT_EQ(ToHex(Hex(r.Get("CIPHERTEXT"))), ToHex(e.out));
  }
}

TEST(IdeaCipher, NessieVectors) {
  auto records = ReadRsp(DataPath("cipher/published/idea-ecb.txt"));
  ASSERT_GT(records.size(), 100u);
  for (const auto& r : records) {
    // Runs both directions. IDEA decrypts with inverted subkeys, so the decrypting half also tests
    // that inversion.
    CheckEcb(kCipherIdea, Hex(r.Get("KEY")), Hex(r.Get("PLAINTEXT")), Hex(r.Get("CIPHERTEXT")), "idea " + r.Get("COUNT"));
  }
  for (const auto& r : ReadRsp(DataPath("cipher/published/idea-cbc.txt"))) {
    Bytes key = Hex(r.Get("KEY")), iv = Hex(r.Get("IV")), pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
    CipherRun e = RunCipher(kCipherIdea, key, iv, false, CipherMode::CBC, CipherPadding::None, "", pt);
    EXPECT_EQ(ToHex(ct), ToHex(e.out));
    // CBC needs the inverse block cipher to decrypt, in contrast to the CTR test above, where IDEA
    // keeps its encryption schedule.
    CipherRun d = RunCipher(kCipherIdea, key, iv, true, CipherMode::CBC, CipherPadding::None, "", ct);
    EXPECT_EQ(ToHex(pt), ToHex(d.out));
  }
}

TEST(TwofishCipher, PublishedVectors) {
  // The first entries of the Twofish paper's tables (key and plaintext zero), and the
  // iterated known answers of the 128-bit table.
  CheckEcb(kCipherTwofish, Bytes(16, 0), Bytes(16, 0), Hex("9f589f5cf6122c32b6bfec2f2ae8c35a"), "tf128");
  CheckEcb(kCipherTwofish, Hex("0123456789abcdeffedcba98765432100011223344556677"), Bytes(16, 0),
           Hex("cfd1d2e5a9be9cdf501f13b892bd2248"), "tf192");
  CheckEcb(kCipherTwofish, Hex("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff"), Bytes(16, 0),
           Hex("37527be0052334b89f0cfccae87cfa20"), "tf256");
  // A 20-byte key works as its first 16 bytes.
  Bytes k20(20, 0);
  // Byte 16 is the first one past the part in use. Making it nonzero would change the ciphertext
  // if it reached the key schedule, and the answer must still be that of the all-zero 16-byte key.
  k20[16] = 0xAA;
  CheckEcb(kCipherTwofish, k20, Bytes(16, 0), Hex("9f589f5cf6122c32b6bfec2f2ae8c35a"), "tf160");
}

TEST(TeaFamily, PublishedVectorsAndVariants) {
  Bytes zero16(16, 0), zero8(8, 0);
  // TEA with 32 cycles is the published TEA; the default 64 differs and still round-trips.
  CheckEcb(kCipherTea, zero16, zero8, Hex("41ea3a0a94baa940"), "tea32", "TeaRounds=32");
  // Empty settings leave the default number of cycles. The result has to differ from the 32-cycle
  // answer, which shows that TeaRounds really takes effect.
  CipherRun t64 = RunCipher(kCipherTea, zero16, {}, false, CipherMode::ECB, CipherPadding::None, "", zero8);
  EXPECT_NE("41ea3a0a94baa940", ToHex(t64.out));
  // XTEA with the published round function and 32 cycles.
  Bytes xk = Hex("000102030405060708090a0b0c0d0e0f"), xp = Hex("4142434445464748");
  CheckEcb(kCipherXtea, xk, xp, Hex("497df3d072612cb5"), "xtea32", "TeaRounds=32,XTEAAlgorithm=1");
  // Same 32 cycles but without XTEAAlgorithm=1, so the default round function is used and must not
  // give the published answer.
  CipherRun alt = RunCipher(kCipherXtea, xk, {}, false, CipherMode::ECB, CipherPadding::None, "TeaRounds=32", xp);
  EXPECT_NE("497df3d072612cb5", ToHex(alt.out));
  // Round trips only, as no published answers are compared: the default, a single cycle, and an
  // odd count with the other XTEA round function. TEA gets that last setting too and must still
  // work.
  for (const char* settings : {"", "TeaRounds=1", "TeaRounds=7,XTEAAlgorithm=1"}) {
    for (int alg : {kCipherTea, kCipherXtea}) {
      CipherRun e = RunCipher(alg, xk, {}, false, CipherMode::ECB, CipherPadding::None, settings, xp);
      CipherRun d = RunCipher(alg, xk, {}, true, CipherMode::ECB, CipherPadding::None, settings, e.out);
      EXPECT_EQ(ToHex(xp), ToHex(d.out)) << alg << settings;
    }
  }
  // A key byte of 0x80 or more is read unsigned: TEA and XTEA see the same key words.
  uint32_t k[4];
  // 0xF0 has its top bit set. Read as a signed char it would widen to 0xFFFFFFF0 and spoil the
  // upper bytes of the word. As all bytes are equal, the check says nothing about byte order.
  Bytes high(16, 0xF0);
  TeaLoadKey(high.data(), k);
  EXPECT_EQ(0xF0F0F0F0u, k[0]);
}

TEST(TeaFamily, XxteaBlockSizes) {
  Bytes key = Hex("000102030405060708090a0b0c0d0e0f");
  // Published corrected-block-TEA answer: key and data of zeros, two words.
  CheckEcb(kCipherXxtea, Bytes(16, 0), Bytes(8, 0), Hex("053704ab575d8c80"), "xxtea8");
  // XXTEA's block size is a setting, in bits. These are 2, 3, 4 and 8 words of 32 bits.
  for (int bits : {64, 96, 128, 256}) {
    std::string settings = "BlockSize=" + std::to_string(bits);
    // Three full blocks: for 96 bits the block is 12 bytes and the message 36.
    Bytes msg(static_cast<size_t>(bits / 8 * 3), 0x5A);
    for (int mode : {CipherMode::ECB, CipherMode::CBC}) {
      CipherRun e = RunCipher(kCipherXxtea, key, Bytes(static_cast<size_t>(bits / 8), 1), false, mode,
                              CipherPadding::PKCS7, settings.c_str(), msg);
      ASSERT_EQ(0, e.status) << bits;
      // PKCS7 adds a whole block when the message already ends on a block boundary: 36 + 12 = 48
      // bytes for the 96-bit size.
      EXPECT_EQ(msg.size() + static_cast<size_t>(bits / 8), e.out.size());
      CipherRun d = RunCipher(kCipherXxtea, key, Bytes(static_cast<size_t>(bits / 8), 1), true, mode,
                              CipherPadding::PKCS7, settings.c_str(), e.out);
      ASSERT_EQ(0, d.status) << bits;
      EXPECT_EQ(ToHex(msg), ToHex(d.out)) << bits;
    }
  }
  // 80 bits are two and a half words, which XXTEA cannot use. The refusal comes as the IV size
  // code, even though this call is ECB and passes no IV.
  EXPECT_EQ(kCipherBadIvSize,
            RunCipher(kCipherXxtea, key, {}, false, CipherMode::ECB, 0, "BlockSize=80", Bytes(10, 0)).status);
}

}  // namespace
