// Record protection through a keyed suite against Python's cryptography
// package: the CBC block ciphers chained over two records, RC4, and the AEADs
// with per-record nonce and additional data; keyed copies; the refusals.
#include <gtest/gtest.h>

#include <sstream>

#include "tls/suites/cipher_suite.h"
#include "tls/tls_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;

// Input lines: kind, key, iv or nonce, additional data, record 1, record 2
// (hex, "-" for empty). Output: the two protected records.
const char kCipherScript[] = R"(
import sys, warnings
warnings.filterwarnings('ignore')
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
h = lambda s: b'' if s == '-' else bytes.fromhex(s)
for line in open(sys.argv[1]):
    kind, key, iv, aad, r1, r2 = [h(x) if i else x for i, x in enumerate(line.split())]
    if kind in ('aes', '3des', 'des'):
        alg = algorithms.AES(key) if kind == 'aes' else algorithms.TripleDES(key if kind == '3des' else key * 3)
        e = Cipher(alg, modes.CBC(iv)).encryptor()
        out = [e.update(r1), e.update(r2)]
    elif kind == 'rc4':
        e = Cipher(algorithms.ARC4(key), mode=None).encryptor()
        out = [e.update(r1), e.update(r2)]
    else:
        a = AESGCM(key) if kind == 'gcm' else ChaCha20Poly1305(key)
        out = [a.encrypt(iv, r1, aad), a.encrypt(iv[::-1], r2, aad[::-1])]
    print(out[0].hex() or '-', out[1].hex() or '-')
)";

// Lengths are in bytes. The record lengths of a CBC row must be multiples of the cipher's block,
// 16 for AES and 8 for DES and 3DES, as neither side pads. For an AEAD row ivLength is the length
// of the record nonce.
struct Case {
  uint32_t suite;
  const char* kind;
  size_t keyLength, ivLength;
  size_t record1, record2;
};

// Byte i is (7 * i + 13 * seed) mod 256, so Pattern(3, 2) is 26, 33, 40.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 13) & 0xFF);
  return s;
}

// The script splits its lines on whitespace, so an empty value needs a visible mark; the RC4 IV
// and the first record of the 0x009C row are such values.
std::string Dash(const std::string& s) { return s.empty() ? "-" : Hex(Bs(s)); }

// A buffer holding the bytes of a string.
struct Wire : WireBuffer {
  explicit Wire(const std::string& s) { AssignBytes(s.data(), 0, static_cast<int>(s.size())); }
};

// Gives the second AEAD record its own nonce and additional data without more input fields; the
// script reverses the same two values with [::-1], and the two must stay in step.
std::string Reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

TEST(SuiteCipher, ProtectsRecordsLikeTheCryptographyPackage) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  // The "des" row runs in the script as triple DES with the key repeated three times, which equals
  // single DES because the middle decryption undoes the first encryption. The empty GCM record
  // yields just its 16-byte tag.
  const std::vector<Case> cases = {
      {0x002F, "aes", 16, 16, 32, 48},   {0x0035, "aes", 32, 16, 16, 16},  {0x000A, "3des", 24, 8, 8, 24},
      {0x0009, "des", 8, 8, 16, 8},      {0x0005, "rc4", 16, 0, 37, 1},    {0x009C, "gcm", 16, 12, 0, 29},
      {0x1302, "gcm", 32, 12, 100, 16},  {0x1303, "chacha", 32, 12, 64, 1},
  };
  std::ostringstream input;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Case i uses seeds 5 * i to 5 * i + 4, one for each of its five values. The checking loop
    // below derives the values again rather than storing them, so both loops must use the same
    // formula.
    const int seed = static_cast<int>(i) * 5;
    input << c.kind << " " << Dash(Pattern(c.keyLength, seed)) << " " << Dash(Pattern(c.ivLength, seed + 1)) << " "
          << Dash(Pattern(13, seed + 2)) << " " << Dash(Pattern(c.record1, seed + 3)) << " "
          << Dash(Pattern(c.record2, seed + 4)) << "\n";
  }
  std::string output;
  ASSERT_TRUE(testing_oracle::RunSystemPython(kCipherScript, input.str(), &output));
  std::istringstream lines(output);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const int seed = static_cast<int>(i) * 5;
    std::string expected1, expected2;
    ASSERT_TRUE(lines >> expected1 >> expected2);
    // Two suites are needed because the CBC chain and the RC4 keystream move on with each record;
    // one object doing both directions would not stand in for two peers.
    CipherSuite sender(c.suite), receiver(c.suite);
    SCOPED_TRACE(sender.Name.CStr());
    const ByteString key = Bs(Pattern(c.keyLength, seed));
    const std::string iv = Pattern(c.ivLength, seed + 1), aad = Pattern(13, seed + 2);
    const std::string records[2] = {Pattern(c.record1, seed + 3), Pattern(c.record2, seed + 4)};
    const std::string expected[2] = {expected1, expected2};
    // AEAD suites take their nonce per record; the others are keyed with the IV.
    const ByteString keyIv = sender.IsAead() ? ByteString() : Bs(iv);
    ASSERT_EQ(0, sender.SetCipherKeys(key, keyIv));
    ASSERT_EQ(0, receiver.SetCipherKeys(key, keyIv));
    // Both records pass through the same objects without new keys. The second one matches the
    // script only if the last CBC block or the RC4 position carries over from the first.
    for (int r = 0; r < 2; ++r) {
      if (sender.IsAead()) {
        const Wire nonce(r == 0 ? iv : Reversed(iv)), ad(r == 0 ? aad : Reversed(aad));
        // Has to come before Encrypt and Decrypt of each record, with equal values on both sides,
        // or the tag will not verify.
        ASSERT_EQ(0, sender.BeginAeadRecord(ad, nonce));
        ASSERT_EQ(0, receiver.BeginAeadRecord(ad, nonce));
      }
      // Encrypt must append after what the buffer already holds. The 6 bytes of "prefix" are
      // skipped again for Decrypt: a 29-byte GCM record gives 6 + 29 + 16 = 51 bytes, of which 45
      // are handed over.
      ByteString sealed("prefix");
      ASSERT_EQ(0, sender.Encrypt(records[r].data(), static_cast<int>(records[r].size()), sealed));
      EXPECT_EQ(Hex(ByteString("prefix")) + (expected[r] == "-" ? "" : expected[r]), Hex(sealed)) << r;
      ByteString opened;
      ASSERT_EQ(0, receiver.Decrypt(sealed.Data() + 6, sealed.Length() - 6, opened)) << r;
      EXPECT_EQ(Hex(Bs(records[r])), Hex(opened)) << r;
    }
  }
}

TEST(SuiteCipher, AeadTagFailureAndCopies) {
  CipherSuite s(0xC02F);
  ASSERT_EQ(0, s.SetCipherKeys(Bs(Pattern(16, 1)), ByteString()));
  const Wire nonce(Pattern(12, 2)), ad(Pattern(13, 3));
  ASSERT_EQ(0, s.BeginAeadRecord(ad, nonce));
  ByteString sealed;
  ASSERT_EQ(0, s.Encrypt("record data", 11, sealed));
  // 11 bytes of ciphertext and the 16-byte tag; GCM adds no padding.
  ASSERT_EQ(27, sealed.Length());

  // A keyed copy holds the same key and the same record state.
  CipherSuite copy;
  ASSERT_EQ(0, copy.CopyFrom(s));
  EXPECT_EQ(Hex(s.CipherKey), Hex(copy.CipherKey));
  ByteString opened;
  // No BeginAeadRecord is called on the copy, so the nonce and additional data it opens with must
  // have come along in CopyFrom.
  ASSERT_EQ(0, copy.Decrypt(sealed.Data(), sealed.Length(), opened));
  EXPECT_EQ("record data", std::string(opened.Data(), opened.Length()));

  // Index 0 is the first ciphertext byte, 11 the first tag byte and 26 the last tag byte.
  for (int i : {0, 11, 26}) {
    std::string tampered(sealed.Data(), sealed.Length());
    tampered[static_cast<size_t>(i)] ^= 0x80;
    // The record is begun anew for each attempt, so that the flipped bit is the only reason left
    // for a failure.
    ASSERT_EQ(0, copy.BeginAeadRecord(ad, nonce));
    ByteString out;
    EXPECT_EQ(2010, copy.Decrypt(tampered.data(), static_cast<int>(tampered.size()), out)) << i;
    // On a bad tag no plaintext may reach the caller, not even for a flip in the tag alone.
    EXPECT_TRUE(out.IsEmpty()) << i;
  }
  // Other additional data fails the tag as well.
  ASSERT_EQ(0, copy.BeginAeadRecord(Wire(Pattern(13, 4)), nonce));
  ByteString out;
  EXPECT_EQ(2010, copy.Decrypt(sealed.Data(), sealed.Length(), out));
  // Shorter than a tag.
  ASSERT_EQ(0, copy.BeginAeadRecord(ad, nonce));
  // One byte less than the 16-byte tag. Only a nonzero code is required here, not 2010.
  EXPECT_NE(0, copy.Decrypt(sealed.Data(), 15, out));
}

TEST(SuiteCipher, Refusals) {
  ByteString out;
  CipherSuite unkeyed(0x002F);
  // The input is one whole AES block, so 2005 stands for the missing key and not for the length.
  EXPECT_EQ(2005, unkeyed.Encrypt("0123456789abcdef", 16, out));
  // An empty key keys nothing and is no error.
  EXPECT_EQ(0, unkeyed.SetCipherKeys(ByteString(), ByteString()));
  // The 0 returned for an empty key does not mean the suite can encrypt; the null writer shows
  // that it is still unkeyed.
  EXPECT_EQ(nullptr, unkeyed.Writer());
  CipherSuite cbc(0x002F);
  ASSERT_EQ(0, cbc.SetCipherKeys(Bs(Pattern(16, 1)), Bs(Pattern(16, 2))));
  // A partial block is refused rather than padded, so callers pad records before Encrypt.
  EXPECT_EQ(2003, cbc.Encrypt("0123456789abcde", 15, out));
  // The IV has the right 16 bytes; the key, one byte short, is what gets refused.
  EXPECT_EQ(2005, CipherSuite(0x002F).SetCipherKeys(Bs(Pattern(15, 1)), Bs(Pattern(16, 2))));
  // BeginAeadRecord does nothing for a CBC suite or with an empty nonce.
  EXPECT_EQ(0, cbc.BeginAeadRecord(Wire("ad"), Wire("nonce")));
  EXPECT_EQ(0, cbc.AeadNonce.Length());
  CipherSuite gcm(0x009C);
  ASSERT_EQ(0, gcm.SetCipherKeys(Bs(Pattern(16, 1)), ByteString()));
  EXPECT_EQ(0, gcm.BeginAeadRecord(Wire("ad"), WireBuffer()));
  // The additional data was not empty, yet it is not kept either: without a nonce the call stores
  // neither value.
  EXPECT_EQ(0, gcm.AeadAdditionalData.Length());
}

}  // namespace
}  // namespace velquor
