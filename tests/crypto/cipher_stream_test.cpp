// Stream ciphers and Poly1305: ChaCha20 (RFC 8439), Poly1305, Salsa20/20,
// /12, /8 and XSalsa20, RC4 (RFC 6229).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cipher_facade_util.h"
#include "crypto/cipher/stream/chacha20.h"
#include "crypto/cipher/aead/poly1305.h"
#include "crypto/cipher/stream/salsa20.h"

using namespace velquor;
using namespace cipher_test;

namespace {

TEST(ChaCha20Stream, Rfc8439VectorsThroughTheCipherObject) {
  // A path that can't be opened gives no records, so the count of 3 also fails on a missing file.
  auto records = ReadRsp(DataPath("cipher/published/rfc7539.txt"));
  ASSERT_EQ(3u, records.size());
  for (const auto& r : records) {
    Bytes key = Hex(r.Get("KEY")), nonce = Hex(r.Get("NONCE"));
    Bytes pt = Hex(r.Get("PLAINTEXT")), ct = Hex(r.Get("CIPHERTEXT"));
    std::string settings = "ChaChaInitialCounter=" + r.Get("INITIAL_BLOCK_COUNTER");
    // Step 0 hands over the whole message at once. ChaCha20 makes its keystream in 64-byte blocks,
    // so pieces of 63 and 65 bytes end just short of and just past a block, and the unused
    // keystream has to carry over.
    for (size_t step : {size_t(0), size_t(1), size_t(63), size_t(65)}) {
      CipherRun e = RunCipher(kCipherChaCha20, key, nonce, false, 0, 0, settings.c_str(), pt, step);
      ASSERT_EQ(0, e.status);
      EXPECT_EQ(ToHex(ct), ToHex(e.out)) << r.Get("COUNT") << " step " << step;
    }
  }
}

TEST(ChaCha20Stream, NonceLayoutsAndErrors) {
  Bytes key(32, 0);
  ChaCha20Cipher c;
  // A nonce of 10 bytes gives 3000 and a key of 16 bytes gives 3001; the calls below show nonce
  // lengths 8 and 12 being accepted.
  EXPECT_EQ(3000, c.Setup(key.data(), 32, key.data(), 10, 0));
  EXPECT_EQ(3001, c.Setup(key.data(), 16, key.data(), 12, 0));
  // 8-byte nonce: the 64-bit counter's high half in word 12, low half in word 13.
  ASSERT_EQ(0, c.Setup(key.data(), 32, key.data(), 8, 1));
  EXPECT_EQ(0u, c.State()[12]);
  EXPECT_EQ(1u, c.State()[13]);
  // With counter 0 both halves are 0, so the word order checked above has no influence on this
  // block. Xor over zero bytes returns the keystream itself.
  ASSERT_EQ(0, c.Setup(key.data(), 32, key.data(), 8, 0));
  uint8_t zeros[64] = {}, out[64];
  c.Xor(zeros, 64, out);
  // The designer's 64-bit-nonce ChaCha20 with key and nonce zero.
  EXPECT_EQ("76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586",
            ToHex(out, 64));
  // 100 bytes in pieces of 1, 63 and 36 give the stream of one piece.
  Bytes msg(100, 0x33), whole(100), parts(100);
  ASSERT_EQ(0, c.Setup(key.data(), 32, key.data(), 12, 7));
  c.Xor(msg.data(), 100, whole.data());
  // Setup again puts the counter back to 7; without it the pieces would continue after the first
  // 100 bytes.
  ASSERT_EQ(0, c.Setup(key.data(), 32, key.data(), 12, 7));
  c.Xor(msg.data(), 1, parts.data());
  // 1 + 63 bytes use up the first 64-byte block exactly, so the last piece has to start a new one.
  c.Xor(msg.data() + 1, 63, parts.data() + 1);
  c.Xor(msg.data() + 64, 36, parts.data() + 64);
  EXPECT_EQ(ToHex(whole), ToHex(parts));
}

TEST(Poly1305, Rfc8439Vector) {
  Poly1305Mac mac;
  Bytes key = Hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  const std::string msg = "Cryptographic Forum Research Group";
  // The message has 34 bytes. Split 0 begins with an empty Update, 16 fills one Poly1305 block
  // exactly, and 1 and 20 leave a partial block for the second Update to complete. One object
  // serves every split, so Init must clear what the previous round left.
  for (int split : {0, 1, 16, 20}) {
    mac.Init(key.data());
    mac.Update(reinterpret_cast<const uint8_t*>(msg.data()), split);
    mac.Update(reinterpret_cast<const uint8_t*>(msg.data()) + split, static_cast<int>(msg.size()) - split);
    EXPECT_EQ("a8061dc1305136c6c22b8baf0c0127a9", ToHex(mac.Final(), 16)) << split;
  }
}

TEST(Salsa20Stream, LibsodiumKnownAnswersAndEstream) {
  std::ifstream in(DataPath("cipher/salsa20_libsodium.txt"));
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string variant, keyHex, nonceHex, streamHex;
    int rounds;
    // Columns are variant, rounds, key, nonce and expected keystream, separated by blanks.
    f >> variant >> rounds >> keyHex >> nonceHex >> streamHex;
    Bytes key = Hex(keyHex), nonce = Hex(nonceHex), stream = Hex(streamHex);
    std::string settings = std::string("Salsa20Algorithm=") + (variant == "xsalsa20" ? "1" : "0") +
                           ",SalsaRounds=" + std::to_string(rounds);
    for (size_t step : {size_t(0), size_t(7), size_t(64)}) {
      // The input is zero bytes, as many as the expected stream has, so the output is the
      // keystream.
      CipherRun r = RunCipher(kCipherSalsa20, key, nonce, false, 0, 0, settings.c_str(), Bytes(stream.size(), 0), step);
      ASSERT_EQ(0, r.status) << line;
      EXPECT_EQ(ToHex(stream), ToHex(r.out)) << variant << rounds << " step " << step;
    }
    ++rows;
  }
  // An unreadable file would skip the loop without any failure; this count catches that.
  EXPECT_EQ(12, rows);
  // eSTREAM Salsa20/20, 128-bit key set 1 vector 0 (key 80 00 .. 00, IV 0).
  Bytes key = Hex("80000000000000000000000000000000");
  CipherRun r = RunCipher(kCipherSalsa20, key, Bytes(8, 0), false, 0, 0, "Salsa20Algorithm=0,SalsaRounds=20",
                          Bytes(64, 0));
  ASSERT_EQ(0, r.status);
  EXPECT_EQ("4dfa5e481da23ea09a31022050859936da52fcee218005164f267cb65f5cfd7f2b4f97e0ff16924a52df269515110a07f9e460bc65ef95da58f740b7d1dbb0aa",
            ToHex(r.out));
  // XSalsa20 takes a 32-byte key only; Salsa20 an 8-byte nonce only.
  Salsa20Cipher s;
  // The last argument selects the variant, 1 for XSalsa20 and 0 for Salsa20. The temporary Bytes
  // live until the end of the full expression, so their pointers hold for the Setup call.
  EXPECT_EQ(3001, s.Setup(key.data(), 16, Bytes(24, 0).data(), 24, 0, 1));
  EXPECT_EQ(3000, s.Setup(Bytes(32, 0).data(), 32, Bytes(24, 0).data(), 24, 0, 0));
}

TEST(Rc4Stream, Rfc6229KeystreamsAndContinuation) {
  int checked = 0;
  for (const char* bits : {"40", "56", "64", "80", "128", "192", "256"}) {
    auto records = ReadRsp(DataPath(std::string("cipher/published/rfc-6229-") + bits + ".txt"));
    ASSERT_FALSE(records.empty());
    for (const auto& r : records) {
      Bytes key = Hex(r.Get("KEY")), ct = Hex(r.Get("CIPHERTEXT"));
      const int offset = std::stoi(r.Get("OFFSET"));
      // RC4 can't jump ahead, so the keystream is produced from byte 0. For OFFSET 240 that means
      // 256 zero bytes, of which the last 16 are compared.
      Bytes zeros(static_cast<size_t>(offset) + 16, 0);
      for (size_t step : {size_t(0), size_t(13)}) {
        CipherRun run = RunCipher(kCipherRc4, key, {}, false, 0, 0, "", zeros, step);
        ASSERT_EQ(0, run.status);
        EXPECT_EQ(ToHex(ct), ToHex(Bytes(run.out.end() - 16, run.out.end()))) << bits << " " << offset;
      }
      // Counted once per record, not per step: 7 key lengths with 36 records each.
      ++checked;
    }
  }
  EXPECT_EQ(7 * 36, checked);
}

}  // namespace
