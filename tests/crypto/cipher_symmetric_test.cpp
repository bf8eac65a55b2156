// SymmetricCipher: modes against the CAVP files and the openssl enc oracle,
// paddings, settings text and result codes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cipher_facade_util.h"
#include "crypto/cipher/aes/aes.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// AES CBC, OFB, CFB-8 and CFB-128 multi-block files, both directions, whole and in pieces.
TEST(SymmetricCipherModes, CavpAesModeFiles) {
  // CFB-8 and CFB-128 share one mode and differ in the settings text alone: "FeedbackSize=8"
  // against an empty one.
  struct File {
    const char* prefix;
    int mode;
    const char* settings;
  } files[] = {{"CBCMMT", CipherMode::CBC, ""},
               {"OFBMMT", CipherMode::OFB, ""},
               {"CFB8MMT", CipherMode::CFB, "FeedbackSize=8"},
               {"CFB128MMT", CipherMode::CFB, ""}};
  int checked = 0;
  for (const auto& f : files) {
    for (const char* bits : {"128", "192", "256"}) {
      std::string name = std::string("cipher/nist/") + f.prefix + bits + ".rsp";
      auto records = ReadRsp(DataPath(name));
      // ReadRsp returns an empty list for a file it can't open, and the loop below would then pass
      // without checking anything.
      ASSERT_FALSE(records.empty()) << name;
      for (const auto& rec : records) {
        Bytes key = Hex(rec.Get("KEY")), iv = Hex(rec.Get("IV"));
        Bytes pt = Hex(rec.Get("PLAINTEXT")), ct = Hex(rec.Get("CIPHERTEXT"));
        // The section decides the direction: a DECRYPT record feeds the ciphertext and expects the
        // plaintext.
        const bool dec = rec.section == "DECRYPT";
        // Pieces of 1 and 7 bytes cut through the 16-byte AES blocks, 16 matches them, and 0 gives
        // the whole message in one call.
        for (size_t step : {size_t(0), size_t(1), size_t(7), size_t(16)}) {
          CipherRun r = RunCipher(kCipherAes, key, iv, dec, f.mode, CipherPadding::None, f.settings, dec ? ct : pt, step);
          ASSERT_EQ(0, r.status) << name << " " << rec.Get("COUNT");
          EXPECT_EQ(ToHex(dec ? pt : ct), ToHex(r.out)) << name << " " << rec.section << rec.Get("COUNT") << " step "
                                                        << step;
        }
        ++checked;
      }
    }
  }
  // A lower bound over the 12 files (4 modes, 3 key lengths), counting records rather than runs.
  EXPECT_GT(checked, 200);
}

// Mode x padding x algorithm table recorded with `openssl enc`; also through one object
// that runs every row in turn, each algorithm's schedule made when it is selected.
TEST(SymmetricCipherModes, OpensslEncOracleTable) {
  std::ifstream in(DataPath("cipher/openssl_enc_oracle.txt"));
  std::string line;
  int rows = 0;
  // Lives across all rows, so whatever one row leaves behind, such as schedule, register or
  // direction, must not show in the next.
  SymmetricCipher reused;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int alg, mode, feedback, padding;
    std::string k, v, p, c;
    f >> alg >> mode >> feedback >> padding >> k >> v >> p >> c;
    // The columns are split at blanks, so an empty field can't be written as such; "-" stands for
    // it.
    auto dash = [](const std::string& s) { return s == "-" ? Bytes() : Hex(s); };
    Bytes key = dash(k), iv = dash(v), pt = dash(p), ct = dash(c);
    // Written out for every row because settings values stay in an object until a text changes
    // them. Without it the reused object would run a row with the feedback size of an earlier one.
    std::string settings = "FeedbackSize=" + std::to_string(feedback);
    // Whole message in Final, both directions.
    CipherRun e = RunCipher(alg, key, iv, false, mode, padding, settings.c_str(), pt);
    ASSERT_EQ(0, e.status) << line;
    EXPECT_EQ(ToHex(ct), ToHex(e.out)) << line;
    CipherRun d = RunCipher(alg, key, iv, true, mode, padding, settings.c_str(), ct);
    ASSERT_EQ(0, d.status) << line;
    EXPECT_EQ(ToHex(pt), ToHex(d.out)) << line;
    // Odd rows decrypt and even rows encrypt, so the reused object also changes direction from row
    // to row.
    const bool back = rows % 2 != 0;
    CipherRun r = RunCipher(reused, alg, key, iv, back, mode, padding, settings.c_str(), back ? ct : pt);
    ASSERT_EQ(0, r.status) << line;
    EXPECT_EQ(ToHex(back ? pt : ct), ToHex(r.out)) << line << " (reused object)";
    // Without padding the streaming modes may be split at any byte.
    const bool byteSplit = padding == CipherPadding::None && (mode == CipherMode::CTR || mode == CipherMode::CFB ||
                                                              alg == kCipherRc4 || feedback == 8);
    // CBC and ECB rows are split whatever their padding. Block-cipher rows in OFB with a feedback
    // other than 8 meet neither condition; OFB in pieces is covered by the OFBMMT files above.
    const bool blockSplit = mode == CipherMode::CBC || mode == CipherMode::ECB;
    if (byteSplit || blockSplit) {
      // 5 and 9 divide neither an 8-byte nor a 16-byte block, so piece ends wander through the
      // blocks.
      for (size_t step : {size_t(1), size_t(5), size_t(9)}) {
        CipherRun s = RunCipher(alg, key, iv, false, mode, padding, settings.c_str(), pt, step);
        ASSERT_EQ(0, s.status) << line;
        EXPECT_EQ(ToHex(ct), ToHex(s.out)) << line << " step " << step;
        CipherRun sd = RunCipher(alg, key, iv, true, mode, padding, settings.c_str(), ct, step);
        ASSERT_EQ(0, sd.status) << line;
        EXPECT_EQ(ToHex(pt), ToHex(sd.out)) << line << " step " << step;
      }
    }
    ++rows;
  }
  // Also fails when the table can't be opened, since rows then stays 0.
  EXPECT_GT(rows, 800);
}

// OFB-8 against a direct reference built on the AES block function.
TEST(SymmetricCipherModes, Ofb8MatchesTheByteWiseDefinition) {
  Bytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv = Hex("000102030405060708090a0b0c0d0e0f");
  // 45 bytes are two AES blocks and 13 bytes, so the message ends inside a block.
  Bytes pt(45);
  // Gives 1, 8, 15 and so on; the cast wraps the value at i = 37, where 260 becomes 4.
  for (size_t i = 0; i < pt.size(); ++i) pt[i] = static_cast<uint8_t>(i * 7 + 1);
  AesBlockCipher aes;
  ASSERT_EQ(0, aes.Setup(key.data(), 16, 1, kModeOfb));
  Bytes reg = iv, expect(pt.size());
  // Each message byte costs one block encryption, of which only the first output byte is used.
  for (size_t i = 0; i < pt.size(); ++i) {
    uint8_t k[16];
    aes.EncryptBlock(reg.data(), k);
    expect[i] = static_cast<uint8_t>(pt[i] ^ k[0]);
    // Shifts the register left by one byte and appends the keystream byte, which keeps it at 16
    // bytes: 00 01 .. 0f becomes 01 02 .. 0f k[0]. The keystream byte is fed back and not the
    // ciphertext byte, so decryption runs through the same register values.
    reg.erase(reg.begin());
    reg.push_back(k[0]);
  }
  for (size_t step : {size_t(0), size_t(1), size_t(13)}) {
    CipherRun r = RunCipher(kCipherAes, key, iv, false, CipherMode::OFB, CipherPadding::None, "FeedbackSize=8", pt, step);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(ToHex(expect), ToHex(r.out)) << step;
    // Takes the ciphertext just produced, so this is a round trip at the same step.
    CipherRun d = RunCipher(kCipherAes, key, iv, true, CipherMode::OFB, CipherPadding::None, "FeedbackSize=8", r.out, step);
    EXPECT_EQ(ToHex(pt), ToHex(d.out));
  }
}

TEST(SymmetricCipherModes, UpdateConsumesWholeBlocksInCbc) {
  SymmetricCipher c;
  Bytes key(16, 1), iv(16, 2), data(37, 3);
  ASSERT_EQ(0, c.Setup(kCipherAes, key.data(), 16, iv.data(), 16, 0, 0, 0, nullptr));
  ByteString out;
  // len goes in as the bytes offered and comes back as the bytes consumed: 37 in, 32 out, two
  // whole blocks.
  int len = 37;
  ASSERT_EQ(0, c.Encrypt(data.data(), 0, len, out, 0));
  EXPECT_EQ(32, len);
  EXPECT_EQ(32, out.Length());
  // The 5 bytes left over are still the caller's, who offers them again from offset 32. With the
  // last argument 1 the call ends the message, and without padding 5 bytes don't make a block.
  len = 5;
  EXPECT_EQ(kCipherBadLength, c.Encrypt(data.data(), 32, len, out, 1));
}

TEST(SymmetricCipherModes, CtrCounterIncrement) {
  // The carry stops at the second byte: the first byte never changes.
  struct Case {
    // In the third row the fifteen ff bytes wrap to 00 while 7a stays; a carry through all 16
    // bytes would give 7b instead.
    const char *before, *after;
  } cases[] = {
      {"000000000000000000000000000000ff", "00000000000000000000000000000100"},
      {"0000000000000000000000000000ffff", "00000000000000000000000000010000"},
      {"7affffffffffffffffffffffffffffff", "7a000000000000000000000000000000"},
  };
  Bytes key(16, 9);
  for (const auto& c : cases) {
    // Two blocks of CTR keystream equal ECB of the counter and of its successor.
    Bytes zeros(32, 0);
    // Over zero input the output is the encrypted counter followed by the encrypted next counter.
    CipherRun ctr = RunCipher(kCipherAes, key, Hex(c.before), false, CipherMode::CTR, CipherPadding::None, "", zeros);
    Bytes blocks = Hex(c.before);
    Bytes next = Hex(c.after);
    blocks.insert(blocks.end(), next.begin(), next.end());
    // ECB serves as the bare block function here. A wrong increment shows up in the second half of
    // the comparison.
    CipherRun ecb = RunCipher(kCipherAes, key, {}, false, CipherMode::ECB, CipherPadding::None, "", blocks);
    EXPECT_EQ(ToHex(ecb.out), ToHex(ctr.out)) << c.before;
  }
  // 5 then 11 bytes in two Updates give the same 16 bytes as one call.
  Bytes iv = Hex("00ffffffffffffffffffffffffffffff"), msg(16, 0x41);
  CipherRun one = RunCipher(kCipherAes, key, iv, false, CipherMode::CTR, CipherPadding::None, "", msg);
  CipherRun split = RunCipher(kCipherAes, key, iv, false, CipherMode::CTR, CipherPadding::None, "", msg, 5);
  // The key block has to survive between calls: the 11 later bytes use up the rest of the block
  // that the first 5 began.
  EXPECT_EQ(ToHex(one.out), ToHex(split.out));
}

// CBC-CS3: known answers of the Kerberos AES profile (AES-128, zero IV) and the length rules.
TEST(SymmetricCipherModes, CiphertextStealing) {
  Bytes key = Hex("636869636b656e207465726979616b69"), iv(16, 0);
  const std::string plain = "I would like the General Gau's Chicken, please, and wonton soup.";
  struct Case {
    // Number of bytes taken from the start of plain; the ciphertext has the same length. The last
    // two blocks are swapped even at whole blocks: in the 48-byte row the first plaintext block
    // gives 97687268.., while in the 32-byte row that block comes second, after 39312523... In the
    // 17-byte row its first byte, 97, is all that remains of it at the end.
    size_t len;
    const char* ct;
  } cases[] = {
      {17, "c6353568f2bf8cb4d8a580362da7ff7f97"},
      {31, "fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5"},
      {32, "39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584"},
      {47, "97687268d6ecccc0c07b25e25ecfe584b3fffd940c16a18c1b5549d2f838029e39312523a78662d5be7fcbcc98ebf5"},
      {48, "97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd839312523a78662d5be7fcbcc98ebf5a8"},
      {64, "97687268d6ecccc0c07b25e25ecfe58439312523a78662d5be7fcbcc98ebf5a84807efe836ee89a526730dbc2f7bc8409dad8bbb96c4cdc03bc103e1a194bbd8"},
  };
  for (const auto& c : cases) {
    Bytes pt(plain.begin(), plain.begin() + static_cast<long>(c.len));
    // Which blocks are the last two isn't known before the message ends, so in pieces of 16 or 5
    // bytes the cipher must hold data back until the final call.
    for (size_t step : {size_t(0), size_t(16), size_t(5)}) {
      CipherRun e = RunCipher(kCipherAes, key, iv, false, CipherMode::CBC_CTS, CipherPadding::None, "", pt, step);
      ASSERT_EQ(0, e.status) << c.len;
      EXPECT_EQ(c.ct, ToHex(e.out)) << c.len << " step " << step;
      CipherRun d = RunCipher(kCipherAes, key, iv, true, CipherMode::CBC_CTS, CipherPadding::None, "", Hex(c.ct), step);
      ASSERT_EQ(0, d.status) << c.len;
      EXPECT_EQ(ToHex(pt), ToHex(d.out)) << c.len << " step " << step;
    }
  }
  // Stealing needs a block before the last one, so 16 bytes are refused and 17 is the shortest
  // length in the table.
  EXPECT_EQ(kCipherMessageTooShort,
            RunCipher(kCipherAes, key, iv, false, CipherMode::CBC_CTS, CipherPadding::None, "", Bytes(16, 1)).status);
  EXPECT_EQ(kCipherMessageTooShort,
            RunCipher(kCipherAes, key, iv, true, CipherMode::CBC_CTS, CipherPadding::None, "", Bytes(5, 1)).status);
}

TEST(SymmetricCipherPadding, EncryptAddsAndDecryptRemoves) {
  Bytes key(16, 4), iv(16, 5);
  struct Case {
    int padding;
    size_t len;
    // Expected ciphertext length. A message that already fills its blocks gets a whole block more,
    // with PKCS7 (32 to 48) and with Zeros (16 to 32).
    size_t outLen;
  } cases[] = {
      {CipherPadding::PKCS7, 32, 48}, {CipherPadding::PKCS7, 5, 16},          {CipherPadding::Zeros, 16, 32},
      {CipherPadding::Zeros, 3, 16},  {CipherPadding::ZerosAndCount, 20, 32}, {CipherPadding::RandomAndCount, 31, 32},
  };
  for (const auto& c : cases) {
    // The filler 0x61 isn't zero, so removing zero padding can't eat into the message.
    Bytes pt(c.len, 0x61);
    CipherRun e = RunCipher(kCipherAes, key, iv, false, CipherMode::CBC, c.padding, "", pt);
    ASSERT_EQ(0, e.status);
    ASSERT_EQ(c.outLen, e.out.size()) << c.padding << " " << c.len;
    CipherRun d = RunCipher(kCipherAes, key, iv, true, CipherMode::CBC, c.padding, "", e.out);
    ASSERT_EQ(0, d.status);
    EXPECT_EQ(ToHex(pt), ToHex(d.out));
    // ECB shows the padding block itself.
    CipherRun raw = RunCipher(kCipherAes, key, {}, false, CipherMode::ECB, c.padding, "", pt);
    // Decrypting with padding None leaves the padding bytes in place, where they can be inspected.
    CipherRun clear = RunCipher(kCipherAes, key, {}, true, CipherMode::ECB, CipherPadding::None, "", raw.out);
    // Number of padding bytes: 5 bytes padded to 16 give n = 11, and 31 padded to 32 give n = 1.
    const uint8_t n = static_cast<uint8_t>(c.outLen - c.len);
    EXPECT_EQ(c.padding == CipherPadding::Zeros ? 0 : n, clear.out.back());
    // PKCS7 repeats the count in every padding byte, not just in the last one.
    if (c.padding == CipherPadding::PKCS7) {
      for (size_t i = c.len; i < c.outLen; ++i) EXPECT_EQ(n, clear.out[i]);
    }
    if (c.padding == CipherPadding::Zeros || c.padding == CipherPadding::ZerosAndCount) {
      // Stops before the last byte, which holds the count in ZerosAndCount and was compared above
      // for both paddings. RandomAndCount gets no such check because its filler isn't predictable.
      for (size_t i = c.len; i + 1 < c.outLen; ++i) EXPECT_EQ(0, clear.out[i]);
    }
  }
  // Zero padding also strips zero bytes that ended the plaintext itself.
  Bytes trailing = {'a', 'b', 0, 0};
  CipherRun e = RunCipher(kCipherAes, key, iv, false, CipherMode::CBC, CipherPadding::Zeros, "", trailing);
  CipherRun d = RunCipher(kCipherAes, key, iv, true, CipherMode::CBC, CipherPadding::Zeros, "", e.out);
  // The two zero bytes of the message are gone: four bytes went in and "ab" comes back, so this
  // padding doesn't suit data that may end in zero.
  EXPECT_EQ("6162", ToHex(d.out));
  // OFB never pads.
  CipherRun ofb = RunCipher(kCipherAes, key, iv, false, CipherMode::OFB, CipherPadding::PKCS7, "", Bytes(7, 1));
  EXPECT_EQ(7u, ofb.out.size());
  CipherRun ofbBack = RunCipher(kCipherAes, key, iv, true, CipherMode::OFB, CipherPadding::PKCS7, "", ofb.out);
  EXPECT_EQ(7u, ofbBack.out.size());
}

// Every byte of a PKCS#7 padding is checked; a count of 0 or above the block fails.
TEST(SymmetricCipherPadding, Pkcs7RejectsEveryMalformedPadding) {
  Bytes key(16, 4);
  auto lastBlock = [](const char* hex) { return Hex(hex); };
  const char* bad[] = {
      "00000000000000000000000000000000",  // count 0
      "00000000000000000000000000000011",  // 17 > block
      "00000000000000000000000000000090",  // 0x90
      "00000000000000000000000000040303",  // one wrong byte inside the padding
      "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0e0f",
      "10101010101010101010101010101011",
      "0e101010101010101010101010101010",  // first byte of a full block of 16 wrong
  };
  const char* good[] = {"00000000000000000000000000000202", "00000000000000000000000000000001",
                        "10101010101010101010101010101010", "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f"};
  for (const char* hex : bad) {
    // Encrypting with padding None puts the chosen bytes unchanged into the last block, which a
    // padded encryption would not allow. The PKCS7 decryption then meets exactly this padding.
    CipherRun enc = RunCipher(kCipherAes, key, {}, false, CipherMode::ECB, CipherPadding::None, "", lastBlock(hex));
    CipherRun d = RunCipher(kCipherAes, key, {}, true, CipherMode::ECB, CipherPadding::PKCS7, "", enc.out);
    EXPECT_EQ(kCipherBadPadding, d.status) << hex;
  }
  for (const char* hex : good) {
    Bytes block = lastBlock(hex);
    CipherRun enc = RunCipher(kCipherAes, key, {}, false, CipherMode::ECB, CipherPadding::None, "", block);
    CipherRun d = RunCipher(kCipherAes, key, {}, true, CipherMode::ECB, CipherPadding::PKCS7, "", enc.out);
    ASSERT_EQ(0, d.status) << hex;
    // The last byte is the count removed: 02 leaves 14 bytes, 0f leaves 1, and a full block of 10
    // (16) leaves an empty message.
    EXPECT_EQ(16u - block.back(), d.out.size());
  }
  // An empty ciphertext carries no padding.
  EXPECT_EQ(kCipherBadPadding, RunCipher(kCipherAes, key, {}, true, CipherMode::CBC, CipherPadding::PKCS7, "", {}).status);
  // A wrong key is reported, not returned as success (one chance in about 2^8 of a valid-looking pad).
  Bytes pt(40, 0x55);
  CipherRun e = RunCipher(kCipherAes, key, Bytes(16, 1), false, CipherMode::CBC, CipherPadding::PKCS7, "", pt);
  int failures = 0;
  // The keys are 16 equal bytes from 100 to 119, so none equals the right key, whose bytes are 4.
  for (int k = 0; k < 20; ++k) {
    Bytes wrong(16, static_cast<uint8_t>(100 + k));
    if (RunCipher(kCipherAes, wrong, Bytes(16, 1), true, CipherMode::CBC, CipherPadding::PKCS7, "", e.out).status ==
        kCipherBadPadding)
      ++failures;
  }
  // Leaves room for two wrong keys whose last block happens to look well padded. Keys, IV and
  // message are fixed, so the number is the same on every run.
  EXPECT_GE(failures, 18);
}

TEST(SymmetricCipherPadding, WycheproofAesCbcPkcs5) {
  Json root = LoadJson("wycheproof/aes_cbc_pkcs5_test.json");
  int count = 0;
  for (const Json& g : root["testGroups"].items) {
    for (const Json& t : g["tests"].items) {
      Bytes key = Hex(t["key"].str), iv = Hex(t["iv"].str), msg = Hex(t["msg"].str), ct = Hex(t["ct"].str);
      const bool valid = t["result"].str == "valid";
      CipherRun d = RunCipher(kCipherAes, key, iv, true, CipherMode::CBC, CipherPadding::PKCS7, "", ct);
      // PKCS7 padding is deterministic, so a valid case must also encrypt back to the very same
      // ciphertext.
      if (valid) {
        ASSERT_EQ(0, d.status) << t["tcId"].Int();
        EXPECT_EQ(ToHex(msg), ToHex(d.out)) << t["tcId"].Int();
        CipherRun e = RunCipher(kCipherAes, key, iv, false, CipherMode::CBC, CipherPadding::PKCS7, "", msg);
        EXPECT_EQ(ToHex(ct), ToHex(e.out)) << t["tcId"].Int();
      } else {
        // Any error code will do: depending on the case, the length or the padding may be what is
        // refused.
        EXPECT_NE(0, d.status) << t["tcId"].Int() << " " << t["comment"].str;
      }
      ++count;
    }
  }
  // The file states its own number of cases, so a group or case dropped while reading is noticed.
  EXPECT_EQ(root["numberOfTests"].Int(), count);
}

TEST(SymmetricCipherSettings, TextIsParsedAsSpecified) {
  // One object runs through the whole test, and its settings carry over from call to call. The
  // order of the calls therefore matters.
  SymmetricCipher c;
  Bytes key(32, 1), nonce24(24, 2), nonce8(8, 3), key16(16, 4);
  EXPECT_EQ(kCipherBadSalsaRounds, c.Setup(kCipherSalsa20, key.data(), 32, nonce24.data(), 24, 0, 0, 0,
                                           "SalsaRounds=10"));
  // Items without "=", unknown names and surrounding blanks are ignored; names match in any case.
  EXPECT_EQ(0, c.Setup(kCipherSalsa20, key.data(), 32, nonce24.data(), 24, 0, 0, 0,
                       " SalsaRounds , Unknown=5 ,  salsarounds = 12 ,UseAESASM=1"));
  // Salsa20 (id 16) defaults to XSalsa20: a 16-byte key fails until Salsa20Algorithm=0.
  EXPECT_EQ(kCipherBadStreamKey, c.Setup(kCipherSalsa20, key16.data(), 16, nonce8.data(), 8, 0, 0, 0, nullptr));
  // This value stays in c. The next call passes no settings and still gets plain Salsa20, which
  // refuses the 24-byte nonce that was accepted earlier in this test.
  EXPECT_EQ(0, c.Setup(kCipherSalsa20, key16.data(), 16, nonce8.data(), 8, 0, 0, 0, "Salsa20Algorithm=0"));
  EXPECT_EQ(kCipherBadNonce, c.Setup(kCipherSalsa20, key.data(), 32, nonce24.data(), 24, 0, 0, 0, nullptr));
  // BlockSize: 192 for Rijndael, refused for AES.
  Bytes iv24(24, 5);
  EXPECT_EQ(0, c.Setup(kCipherRijndael, key.data(), 32, iv24.data(), 24, 0, 0, 0, "BlockSize=192"));
  // Reported in bits: the 24-byte IV above is one block of 192 bits.
  EXPECT_EQ(192, c.BlockSizeBits());
  EXPECT_EQ(kCipherBadIvSize, c.Setup(kCipherAes, key.data(), 32, nullptr, 0, 0, 0, 0, "BlockSize=192"));
  // FeedbackSize=8 turns CFB into CFB-8; values keep a sign and stop at the first non-digit.
  EXPECT_EQ(0, c.Setup(kCipherAes, key.data(), 16, nullptr, 0, 0, CipherMode::CFB, 0, "FeedbackSize=+8xyz"));
  // From "+8xyz" the sign and the 8 are read, and the rest is dropped.
  EXPECT_EQ(8, c.FeedbackBits());
}

TEST(SymmetricCipherSettings, ResultCodes) {
  Bytes k16(16, 1), k32(32, 1), iv16(16, 2), iv15(15, 2);
  SymmetricCipher c;
  EXPECT_EQ(kCipherUnknownAlgorithm, c.Setup(18, k16.data(), 16, nullptr, 0, 0, 0, 0, nullptr));
  // The buffer holds 16 bytes; it is the stated length of 15 that gets refused.
  EXPECT_EQ(kCipherBadKeySize, c.Setup(kCipherAes, k16.data(), 15, nullptr, 0, 0, 0, 0, nullptr));
  EXPECT_EQ(kCipherBadIvSize, c.Setup(kCipherAes, k16.data(), 16, iv15.data(), 15, 0, 0, 0, nullptr));
  // ECB ignores an IV of any length.
  EXPECT_EQ(0, c.Setup(kCipherAes, k16.data(), 16, iv15.data(), 15, 0, CipherMode::ECB, 0, nullptr));
  // Key rules of the other algorithms.
  struct KeyCase {
    // Key length in bytes and the code Setup must return. Several pairs sit on a limit: CAST-128
    // takes 5 bytes but not 4, and 3DES takes 16 and 24 but not 20.
    int alg, bytes, expect;
  } keys[] = {{kCipherCast128, 5, 0},        {kCipherCast128, 4, kCipherBadKeySize},
              {kCipherBlowfish, 57, kCipherBadKeySize}, {kCipherBlowfish, 4, 0},
              {kCipher3Des, 24, 0},          {kCipher3Des, 16, 0},
              {kCipher3Des, 20, kCipherBadKeySize},     {kCipherDes, 8, 0},
              {kCipherRc4, 1, 0},            {kCipherRc4, 257, kCipherBadKeySize},
              {kCipherRc2, 17, kCipherBadKeySize},      {kCipherTwofish, 20, 0},
              {kCipherIdea, 8, kCipherBadKeySize},      {kCipherChaCha20, 16, kCipherBadKeySize}};
  // Longer than the largest length in the table, 257, so no case reads past the buffer.
  Bytes big(300, 7);
  for (const auto& kc : keys) {
    EXPECT_EQ(kc.expect, c.Setup(kc.alg, big.data(), kc.bytes, nullptr, 0, 0, 0, 0, nullptr)) << kc.alg << " " << kc.bytes;
  }
  // Modes: GCM and XTS only with their algorithms; block algorithms refuse modes 6 and 9.
  EXPECT_EQ(kCipherBadMode, c.Setup(kCipherDes, k16.data(), 8, nullptr, 0, 0, CipherMode::XTS, 0, nullptr));
  EXPECT_EQ(kCipherBadMode, c.Setup(kCipherAes, k16.data(), 16, nullptr, 0, 0, CipherMode::GCM, 0, nullptr));
  // Setup accepts this mode, and the refusal comes at the first Encrypt. A caller has to check
  // both results.
  ASSERT_EQ(0, c.Setup(kCipherAes, k16.data(), 16, iv16.data(), 16, 0, CipherMode::GCM_TAG_RULE, 0, nullptr));
  ByteString out;
  int len = 16;
  EXPECT_EQ(kCipherBadMode, c.Encrypt(k16.data(), 0, len, out, 1));
  // AES-GCM outside GCM mode has no block function.
  ASSERT_EQ(0, c.Setup(kCipherAesGcm, k16.data(), 16, iv16.data(), 12, 0, CipherMode::CBC, 0, nullptr));
  // Set again because Encrypt writes the consumed count back into len.
  len = 16;
  EXPECT_EQ(kCipherUnknownAlgorithm, c.Encrypt(k16.data(), 0, len, out, 1));
  // CFB accepts a 7-byte message without padding, CBC refuses it.
  Bytes seven(7, 1);
  EXPECT_EQ(0, RunCipher(kCipherAes, k16, iv16, false, CipherMode::CFB, CipherPadding::None, "", seven).status);
  EXPECT_EQ(kCipherBadLength, RunCipher(kCipherAes, k16, iv16, false, CipherMode::CBC, CipherPadding::None, "", seven).status);
  // A length that isn't a multiple of the block is reported as such before any padding is judged,
  // whereas the empty ciphertext in the padding test above gives kCipherBadPadding.
  EXPECT_EQ(kCipherBadLength, RunCipher(kCipherAes, k16, iv16, true, CipherMode::CBC, CipherPadding::PKCS7, "", seven).status);
}

// With no IV ever given the chaining register is a zero block.
TEST(SymmetricCipherSettings, EmptyIvMeansZeroRegister) {
  // Two blocks, so the comparison covers the start register and the chaining that follows from it.
  Bytes key(16, 3), msg(32, 9);
  CipherRun none = RunCipher(kCipherAes, key, {}, false, CipherMode::CBC, CipherPadding::None, "", msg);
  CipherRun zero = RunCipher(kCipherAes, key, Bytes(16, 0), false, CipherMode::CBC, CipherPadding::None, "", msg);
  ASSERT_EQ(0, none.status);
  EXPECT_EQ(ToHex(zero.out), ToHex(none.out));
}

}  // namespace

namespace {

// Without memory the object reports 200 instead of touching missing areas.
TEST(SymmetricCipherSettings, MissingAreasGiveOutOfMemory) {
  Bytes key(16, 1), iv(16, 2), msg(32, 3);
  for (int alg : {kCipherAes, kCipherBlowfish, kCipherTwofish, kCipherRijndael, kCipherRc4}) {
    // Armed before the object exists, so allocations in its constructor fail as well.
    memory_test_seam::FailAfter(0);
    SymmetricCipher c;
    // IV lengths that suit each algorithm: none for RC4, 8 bytes for the 8-byte Blowfish block, 16
    // for the others. A wrong length could return kCipherBadIvSize and hide the code under test.
    const int ivLen = alg == kCipherRc4 ? 0 : (alg == kCipherBlowfish ? 8 : 16);
    const int rc = c.Setup(alg, key.data(), 16, iv.data(), ivLen, 0, 0, 0, nullptr);
    // Reset as soon as rc is taken, so the failure setting doesn't reach the check, the next round
    // or a later test.
    memory_test_seam::Reset();
    EXPECT_EQ(kOutOfMemory, rc) << alg;
  }
}

// Settings values stay until a settings text changes them.
TEST(SymmetricCipherSettings, SettingsPersistAcrossSetup) {
  Bytes key(16, 1), block(8, 2);
  SymmetricCipher c;
  CipherRun tea32 = RunCipher(c, kCipherTea, key, {}, false, CipherMode::ECB, 0, "TeaRounds=32", block);
  // A null settings text changes nothing, so the 32 rounds of the call before stay in force.
  CipherRun again = RunCipher(c, kCipherTea, key, {}, false, CipherMode::ECB, 0, nullptr, block);
  CipherRun fresh = RunCipher(kCipherTea, key, {}, false, CipherMode::ECB, 0, nullptr, block);
  EXPECT_EQ(ToHex(tea32.out), ToHex(again.out));
  // Shows that a new object uses a different round count; if 32 were its default, the equality
  // above would prove nothing.
  EXPECT_NE(ToHex(tea32.out), ToHex(fresh.out));
}

}  // namespace
