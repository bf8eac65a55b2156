// The record MACs of TLS and SSL 3.0 and the Finished MAC against Python's
// hmac and hashlib, computed in the test; the constant-time MAC comparison.
#include <gtest/gtest.h>

#include <sstream>

#include "tls/keys/record_mac.h"
#include "tls/tls_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::Hex;

// Input lines: hash, key, sequence number, type, version, fragment (hex,
// "-" for empty). Output lines: the TLS HMAC and the SSL 3.0 MAC.
const char kMacScript[] = R"(
import hashlib, hmac, struct, sys
for line in open(sys.argv[1]):
    h, key, seq, typ, ver, frag = line.split()
    key = bytes.fromhex(key)
    frag = b'' if frag == '-' else bytes.fromhex(frag)
    seq, typ, ver = int(seq), int(typ), int(ver)
    tls = hmac.new(key, struct.pack('>QBHH', seq, typ, ver, len(frag)) + frag, h).hexdigest()
    n = 48 if h == 'md5' else 40
    inner = hashlib.new(h, key + b'\x36' * n + struct.pack('>QBH', seq, typ, len(frag)) + frag).digest()
    ssl3 = hashlib.new(h, key + b'\x5c' * n + inner).hexdigest()
    print(tls, ssl3)
)";

// The same row feeds both sides: the script hashes by the name in hash, while the code under test
// gets its hash from suite, so the two must name the same algorithm. The version enters the TLS
// HMAC and the choice made by ComputeRecordMac, but not the SSL 3.0 MAC.
struct MacCase {
  uint32_t suite;
  const char* hash;
  std::string key;
  uint64_t sequence;
  int type, version;
  std::string fragment;
  int offset;  // the fragment starts this far into the buffer handed over
};

// Byte i is (31 * i + seed) mod 256, so Pattern(3, 1) is 1, 32, 63. As 31 is odd, 256 bytes in a
// row all differ, and a fragment read from the wrong place gives another MAC. With n of 0 the
// string is empty.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

TEST(RecordMac, TlsAndSsl3MacsMatchPython) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  // The rows cover the edges of the MAC input: an empty fragment, a sequence number with all 64
  // bits set, one whose eight bytes all differ so that a wrong byte order shows, and 16384 bytes,
  // the largest TLS plaintext fragment. The row with version 0x0300 is the only one where
  // ComputeRecordMac must give the SSL 3.0 MAC.
  const std::vector<MacCase> cases = {
      {0x002F, "sha1", Pattern(20, 1), 0, 23, 0x0301, "", 0},
      {0x002F, "sha1", Pattern(20, 2), 1, 22, 0x0302, Pattern(1, 3), 5},
      {0x0004, "md5", Pattern(16, 4), 2, 23, 0x0301, Pattern(100, 5), 0},
      {0x0018, "md5", Pattern(16, 6), 0xFFFFFFFFFFFFFFFFull, 21, 0x0300, Pattern(64, 7), 3},
      {0x003C, "sha256", Pattern(32, 8), 0x0102030405060708ull, 23, 0x0303, Pattern(16384, 9), 0},
      {0x009C, "sha256", Pattern(32, 10), 9, 20, 0x0303, Pattern(1, 11), 0},
      {0xC030, "sha384", Pattern(48, 12), 77, 23, 0x0303, Pattern(1000, 13), 17},
  };
  std::ostringstream input;
  for (const MacCase& c : cases) {
    // Numbers go out in decimal because the script reads them with int(). An empty last field
    // would leave five words where the script unpacks six, hence the dash.
    input << c.hash << " " << Hex(Bs(c.key)) << " " << c.sequence << " " << c.type << " " << c.version << " "
          << (c.fragment.empty() ? "-" : Hex(Bs(c.fragment))) << "\n";
  }
  std::string output;
  ASSERT_TRUE(testing_oracle::RunSystemPython(kMacScript, input.str(), &output));
  std::istringstream lines(output);
  // Replies are matched to rows by position alone, so this loop must walk the cases in the order
  // they were written.
  for (const MacCase& c : cases) {
    std::string tlsMac, ssl3Mac;
    ASSERT_TRUE(lines >> tlsMac >> ssl3Mac);
    TlsSuiteSelection selection;
    ASSERT_EQ(0, selection.SelectCode(c.suite));
    ASSERT_EQ(0, selection.Suite.SetMacKey(Bs(c.key)));
    // Filler of 0xEE surrounds the fragment, so ignoring the offset or reading past the length
    // changes the MAC. With offset 5 and a 1-byte fragment the buffer has 8 bytes and only index 5
    // may be hashed.
    const std::string buffer = std::string(static_cast<size_t>(c.offset), '\xEE') + c.fragment + "\xEE\xEE";
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    const int length = static_cast<int>(c.fragment.size());
    ByteString mac;
    SCOPED_TRACE(c.hash + std::to_string(c.fragment.size()));
    ASSERT_EQ(0, ComputeTlsRecordMac(selection, c.version, bytes, c.offset, length, c.sequence, c.type, mac));
    EXPECT_EQ(tlsMac, Hex(mac));
    // The keyed MAC is reused for the next record.
    ASSERT_EQ(0, ComputeTlsRecordMac(selection, c.version, bytes, c.offset, length, c.sequence, c.type, mac));
    EXPECT_EQ(tlsMac, Hex(mac));
    // There is no version argument because the SSL 3.0 MAC covers only sequence number, type,
    // length and fragment. The script pads with 40 bytes for each hash but MD5, so the SHA-256 and
    // SHA-384 rows hold this function to 40 as well.
    ASSERT_EQ(0, ComputeSsl3RecordMac(selection, bytes, c.offset, length, c.sequence, c.type, mac));
    EXPECT_EQ(ssl3Mac, Hex(mac));
    // The record layer's choice by version.
    ASSERT_EQ(0, ComputeRecordMac(selection, c.version, bytes, c.offset, length, c.sequence, c.type, mac));
    EXPECT_EQ(c.version >= 0x0301 ? tlsMac : ssl3Mac, Hex(mac));
  }
}

TEST(RecordMac, FinishedMacIsTheKeyedHmacOfTheHash) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  const char script[] = R"(
import hmac, sys
for line in open(sys.argv[1]):
    h, key, data = line.split()
    print(hmac.new(bytes.fromhex(key), bytes.fromhex(data), h).hexdigest())
)";
  // The 48 bytes are the SHA-384 digest length; their first 32 serve the SHA-256 suite, so each
  // key and each hash has the size of its suite's digest.
  const std::string key = Pattern(48, 20), hash = Pattern(48, 21);
  std::string output;
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      script, "sha384 " + Hex(Bs(key)) + " " + Hex(Bs(hash)) + "\nsha256 " + Hex(Bs(key.substr(0, 32))) + " " +
                  Hex(Bs(hash.substr(0, 32))) + "\n",
      &output));
  std::istringstream lines(output);
  std::string expected384, expected256;
  ASSERT_TRUE(lines >> expected384 >> expected256);
  CipherSuite s384(0x1302), s256(0x1301);
  ASSERT_EQ(0, s384.SetMacKey(Bs(key)));
  ASSERT_EQ(0, s256.SetMacKey(Bs(key.substr(0, 32))));
  ByteString out;
  ASSERT_EQ(0, s384.ComputeFinishedMac(Bs(hash), out));
  EXPECT_EQ(expected384, Hex(out));
  ASSERT_EQ(0, s256.ComputeFinishedMac(Bs(hash.substr(0, 32)), out));
  EXPECT_EQ(expected256, Hex(out));
  // A copy of a keyed suite computes the same MAC.
  CipherSuite copy;
  // The copy starts with no suite chosen, so both the hash and the key must come from s384, which
  // has already computed one MAC by now.
  ASSERT_EQ(0, copy.CopyFrom(s384));
  ASSERT_EQ(0, copy.ComputeFinishedMac(Bs(hash), out));
  EXPECT_EQ(expected384, Hex(out));
}

TEST(RecordMac, FailuresAreCodes) {
  TlsSuiteSelection empty;
  ByteString mac;
  const uint8_t byte = 0;
  // No MAC algorithm: no HMAC and no SSL 3.0 hash.
  EXPECT_NE(0, ComputeTlsRecordMac(empty, 0x0303, &byte, 0, 1, 0, 23, mac));
  // The input is one readable byte at offset 0, so the refusal comes from the missing hash and not
  // from the arguments.
  EXPECT_EQ(2001, ComputeSsl3RecordMac(empty, &byte, 0, 1, 0, 23, mac));
  TlsSuiteSelection keyed;
  ASSERT_EQ(0, keyed.SelectCode(0x002F));
  EXPECT_NE(0, ComputeTlsRecordMac(keyed, 0x0303, nullptr, 0, 1, 0, 23, mac));
  EXPECT_NE(0, ComputeTlsRecordMac(keyed, 0x0303, &byte, -1, 1, 0, 23, mac));
  // An unknown hash name gives the same 2001 as a suite without a hash.
  EXPECT_EQ(2001, HashByName("SHA3", ByteString("x"), mac));
}

TEST(RecordMac, ReceivedMacComparison) {
  const ByteString expected("0123456789abcdefghij");
  std::string received(expected.Data(), expected.Length());
  const auto* r = reinterpret_cast<const uint8_t*>(received.data());
  EXPECT_TRUE(RecordMacMatches(expected, r, 20));
  // The 19 bytes are a correct prefix of the expected MAC, yet a length that differs is a
  // mismatch.
  EXPECT_FALSE(RecordMacMatches(expected, r, 19));
  EXPECT_FALSE(RecordMacMatches(expected, nullptr, 20));
  // One flipped bit in the first, a middle and the last byte shows that both ends take part in the
  // comparison.
  for (int i : {0, 10, 19}) {
    std::string flipped = received;
    flipped[static_cast<size_t>(i)] ^= 1;
    EXPECT_FALSE(RecordMacMatches(expected, reinterpret_cast<const uint8_t*>(flipped.data()), 20)) << i;
  }
}

}  // namespace
}  // namespace velquor
