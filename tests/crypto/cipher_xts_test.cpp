// XTS-AES: IEEE 1619 examples, the CAVP XTSGen files, Wycheproof, and the
// data-unit bookkeeping across calls.
#include <gtest/gtest.h>

#include "cipher_facade_util.h"
#include "crypto/cipher/modes/xts.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// Exercises XTS by two routes. RunCipher takes the starting data-unit number and the unit length
// as a settings string, which this helper builds, and it serves the published vectors and the
// multi-unit checks. AesXtsCipher is used directly where a test needs raw tweak bytes, the
// final-call flag or the length that comes back. Expected values are compared as hex text, so a
// failure shows both strings.
std::string XtsSettings(int64_t unit, int unitLength) {
  return "AESXTSInitialTweak=" + std::to_string(unit) + ",AESXTSDataUnitLength=" + std::to_string(unitLength);
}

TEST(AesXts, Ieee1619Examples) {
  struct Case {
    const char *key, *unit, *pt, *ct;
  } cases[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000", "0",
       "0000000000000000000000000000000000000000000000000000000000000000",
       "917cf69ebd68b2ec9b9fe9a3eadda692cd43d2f59598ed858c02c2652fbf922e"},
      {"1111111111111111111111111111111122222222222222222222222222222222", "219902325555",
       "4444444444444444444444444444444444444444444444444444444444444444",
       "c454185e6a16936e39334038acef838bfb186fff7480adc4289382ecd6d394f0"},
  };
  for (const auto& c : cases) {
    // The unit number is passed on as decimal text. 219902325555 is 0x3333333333, which needs more
    // than 32 bits, so this case also catches a number cut to an int.
    std::string settings = std::string("AESXTSInitialTweak=") + c.unit;
    // Step 16 splits the 32-byte message between its two blocks. The second call has to go on with
    // the advanced tweak, as starting the unit again would change the second half.
    for (size_t step : {size_t(0), size_t(16)}) {
      CipherRun e = RunCipher(kCipherAes, Hex(c.key), {}, false, CipherMode::XTS, 0, settings.c_str(), Hex(c.pt), step);
      ASSERT_EQ(0, e.status);
      EXPECT_EQ(c.ct, ToHex(e.out)) << c.unit << " step " << step;
      CipherRun d = RunCipher(kCipherAes, Hex(c.key), {}, true, CipherMode::XTS, 0, settings.c_str(), Hex(c.ct), step);
      EXPECT_EQ(c.pt, ToHex(d.out));
    }
  }
}

TEST(AesXts, CavpXtsGenFiles) {
  int checked = 0;
  for (const char* file : {"XTSGenAES128.rsp", "XTSGenAES256.rsp"}) {
    for (const auto& r : ReadRsp(DataPath(std::string("cipher/published/") + file))) {
      Bytes key = Hex(r.Get("Key")), pt = Hex(r.Get("PT")), ct = Hex(r.Get("CT"));
      const int bytes = std::stoi(r.Get("DataUnitLen")) / 8;
      // The file gives the unit length in bits, so 256 becomes 32 bytes. Values under 16 are
      // raised to 16 because a data unit shorter than one block is refused.
      std::string settings = XtsSettings(std::stoll(r.Get("DataUnitSeqNumber")), bytes < 16 ? 16 : bytes);
      const bool dec = r.section == "DECRYPT";
      CipherRun run = RunCipher(kCipherAes, key, {}, dec, CipherMode::XTS, 0, settings.c_str(), dec ? ct : pt);
      ASSERT_EQ(0, run.status) << file << r.Get("COUNT");
      EXPECT_EQ(ToHex(dec ? pt : ct), ToHex(run.out)) << file << " " << r.section << r.Get("COUNT");
      ++checked;
    }
  }
  // A fixed total keeps the test from passing when a file yields fewer records than expected, or
  // none.
  EXPECT_EQ(250, checked);
}

// Wycheproof gives the tweak value as little-endian bytes of any length up to 16.
TEST(AesXts, Wycheproof) {
  Json root = LoadJson("wycheproof/aes_xts_test.json");
  int total = 0;
  for (const Json& g : root["testGroups"].items) {
    for (const Json& t : g["tests"].items) {
      ++total;
      Bytes key = Hex(t["key"].str), iv = Hex(t["iv"].str), msg = Hex(t["msg"].str), ct = Hex(t["ct"].str);
      for (int enc = 1; enc >= 0; --enc) {
        AesXtsCipher x;
        ASSERT_EQ(0, x.SetKey(key.data(), static_cast<int>(key.size()), enc));
        ASSERT_EQ(0, x.SetTweakBytes(iv.data(), static_cast<int>(iv.size())));
        // A unit length of 1 MiB keeps a message up to that size within a single data unit, so the
        // tweak bytes set above apply to all of it.
        x.dataUnitLength = 1 << 20;
        const Bytes& in = enc ? msg : ct;
        Bytes out(in.size());
        int len = static_cast<int>(in.size());
        const int rc = x.Process(in.data(), len, out.data(), true);
        // Any result other than "valid" must be refused, in both directions.
        if (t["result"].str == "valid") {
          ASSERT_EQ(0, rc) << t["tcId"].Int();
          EXPECT_EQ(ToHex(enc ? ct : msg), ToHex(out)) << t["tcId"].Int() << " enc " << enc;
        } else {
          EXPECT_NE(0, rc) << t["tcId"].Int();
        }
      }
      // Tweaks that are 64-bit data-unit numbers also go through the cipher object.
      uint64_t unit = 0;
      bool fits = iv.size() <= 8;
      // Builds the number with the first byte lowest: the bytes 02 01 give 0x0102, or 258. Only
      // IVs of at most 8 bytes with a value below 2^63 go on, since the settings helper takes a
      // signed 64-bit number.
      for (size_t i = 0; i < iv.size() && i < 8; ++i) unit |= static_cast<uint64_t>(iv[i]) << (8 * i);
      if (fits && unit < (uint64_t{1} << 63)) {
        std::string settings = XtsSettings(static_cast<int64_t>(unit), 1 << 20);
        CipherRun e = RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, settings.c_str(), msg);
        EXPECT_EQ(ToHex(ct), ToHex(e.out)) << t["tcId"].Int();
      }
    }
  }
  // Compares the vectors visited with the count the file states, so a group that was not read is
  // noticed.
  EXPECT_EQ(root["numberOfTests"].Int(), total);
}

TEST(AesXts, LengthRulesAndDataUnits) {
  Bytes key(32, 0x5C), msg(64);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i);
  AesXtsCipher x;
  ASSERT_EQ(0, x.SetKey(key.data(), 32, 1));
  uint8_t out[64];
  // Fifteen bytes are less than one block and cannot be encrypted even as the last call. The call
  // sets len to 0, which is why len is assigned again before each following call.
  int len = 15;
  EXPECT_EQ(2003, x.Process(msg.data(), len, out, true));
  EXPECT_EQ(0, len);
  len = 17;
  // Seventeen bytes need ciphertext stealing, which borrows from the last full block and so is
  // possible only when the call is marked as the last. The same input passes below with true.
  EXPECT_EQ(2003, x.Process(msg.data(), len, out, false));
  len = 17;
  EXPECT_EQ(0, x.Process(msg.data(), len, out, true));
  AesXtsCipher y;
  ASSERT_EQ(0, y.SetKey(key.data(), 32, 0));
  uint8_t back[17];
  len = 17;
  // A fresh object decrypts what x produced after two refused calls. The text comes back only if
  // those refusals left the tweak of x where it started.
  ASSERT_EQ(0, y.Process(out, len, back, true));
  EXPECT_EQ(ToHex(msg.data(), 17), ToHex(back, 17));
  // Data-unit length 32: a 64-byte message covers units n and n + 1, in one call or two of 32 bytes.
  CipherRun whole = RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, XtsSettings(5, 32).c_str(), msg);
  CipherRun unit5 = RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, XtsSettings(5, 32).c_str(),
                              Bytes(msg.begin(), msg.begin() + 32));
  CipherRun unit6 = RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, XtsSettings(6, 32).c_str(),
                              Bytes(msg.begin() + 32, msg.end()));
  EXPECT_EQ(ToHex(unit5.out) + ToHex(unit6.out), ToHex(whole.out));
  // One cipher object gets the message in two 32-byte calls, so it must move from unit 5 to unit 6
  // by itself between them.
  CipherRun pieces = RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, XtsSettings(5, 32).c_str(), msg, 32);
  EXPECT_EQ(ToHex(whole.out), ToHex(pieces.out));
  // A negative data-unit number sign-extends into the upper tweak bytes; it still round-trips.
  AesXtsCipher n;
  ASSERT_EQ(0, n.SetKey(key.data(), 32, 1));
  n.SetTweak(-1);
  EXPECT_EQ(-1, n.DataUnitNumber());
  // Data units below one block are refused; XTS keys are two AES keys.
  EXPECT_EQ(kCipherBadLength, RunCipher(kCipherAes, key, {}, false, CipherMode::XTS, 0, "AESXTSDataUnitLength=8", msg).status);
  // Sixteen bytes would be a single AES-128 key, whereas XTS needs 32 or 64 bytes for its two
  // keys. The 64-byte key below has equal halves, as does the 32-byte key of this test, so
  // refusing equal halves would break both.
  EXPECT_EQ(kCipherBadKeySize, RunCipher(kCipherAes, Bytes(16, 1), {}, false, CipherMode::XTS, 0, "", msg).status);
  EXPECT_EQ(0, RunCipher(kCipherAes, Bytes(64, 1), {}, false, CipherMode::XTS, 0, "", msg).status);
}

}  // namespace
