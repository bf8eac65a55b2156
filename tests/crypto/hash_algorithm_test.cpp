// The digest dispatcher and the state objects: selection by id and name,
// errors, feeding in pieces, Reset, CopyFrom, the SHA-1 overflow rule and the
// sponge's buffering.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/hash/keccak.h"
#include "crypto/hash/sha/sha1.h"
#include "foundation/core/memory.h"
#include "hash_test_util.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::Digest;
using hash_test::FromText;
using hash_test::ToHex;

// Ids run from 0 to kIds - 1, and the loops below rely on there being no gaps.
constexpr int kIds = HashAlgorithm::kAlgorithmCount;
const char kSha1Abc[] = "a9993e364706816aba3e25717850c26c9cd0d89d";
const char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Byte i is (131 * i + 7) mod 256: 7, 138, 13 and so on. As 131 is odd, a value returns only after
// 256 bytes, so dropped or swapped pieces change the digest.
Bytes PatternMessage(size_t n) {
  Bytes m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i * 131 + 7);
  return m;
}

// Ends the running hash and returns the stored result as hex. Callers that want to hash again must
// Reset first or use Compute.
std::string Finish(HashAlgorithm& h) {
  EXPECT_EQ(0, h.Final());
  return ToHex(h.Result());
}

TEST(HashAlgorithmTest, NewObjectHashesSha1) {
  // No algorithm is selected, so this pins the default: id 0, ready for input.
  HashAlgorithm h;
  EXPECT_EQ(0, h.AlgorithmId());
  const Bytes abc = FromText("abc");
  EXPECT_EQ(0, h.Update(abc.data(), 3));
  EXPECT_EQ(Finish(h), kSha1Abc);
}

TEST(HashAlgorithmTest, NamesSelectIdsIgnoringAsciiCaseOnly) {
  struct Case {
    const char* name;
    int expectedId;  // -1: refused with 2001
  };
  // Apart from letter case a name must match exactly. SHA3 is accepted with an underscore or as
  // "sha-3-", while "SHA3-256" is refused, as are surrounding spaces, an empty string and null.
  const Case cases[] = {
      {"SHA1", 0},          {"sha-1", 0},         {"Md5", 1},           {"sha256", 2},       {"SHA-224", 3},
      {"sha512", 4},        {"SHA-512/224", 5},   {"sha512/256", 6},    {"SHA-384", 7},      {"RIPEMD160", 8},
      {"ripemd-160", 8},    {"md160", 8},         {"MD4", 9},           {"md2", 10},         {"MD5SHA1", 11},
      {"sha3_224", 12},     {"sha-3-256", 13},    {"SHA3_384", 14},     {"Sha-3-512", 15},   {"shake128", 16},
      {"SHAKE256", 17},     {"SHA3-256", -1},     {" SHA1", -1},        {"SHA1 ", -1},       {"SHA 1", -1},
      {"", -1},             {nullptr, -1},        {"SHA3-224", -1},     {"SHA-1\x01", -1},   {"KECCAK256", -1},
  };
  for (const Case& c : cases) {
    HashAlgorithm h;
    // Starting from id 2 makes a refused name visible: a changed id or a disturbed state would
    // break the SHA-256 checks below.
    ASSERT_EQ(0, h.SetAlgorithm(2));
    const int rc = h.SetAlgorithm(c.name);
    // A std::string can't be built from a null pointer, so the null case gets a label of its own.
    const std::string label = c.name != nullptr ? c.name : "(null)";
    if (c.expectedId < 0) {
      EXPECT_EQ(kUnsupportedAlgorithm, rc) << label;
      // The previous algorithm and its state stay usable.
      EXPECT_EQ(2, h.AlgorithmId()) << label;
      const Bytes abc = FromText("abc");
      EXPECT_EQ(0, h.Update(abc.data(), 3));
      EXPECT_EQ(Finish(h), kSha256Abc) << label;
    } else {
      EXPECT_EQ(0, rc) << label;
      EXPECT_EQ(c.expectedId, h.AlgorithmId()) << label;
    }
  }
}

TEST(HashAlgorithmTest, UnknownIdsAnswer2001AndKeepTheResult) {
  for (int id : {18, 100, -1}) {
    HashAlgorithm h;
    const Bytes abc = FromText("abc");
    h.Update(abc.data(), 3);
    ASSERT_EQ(0, h.Final());
    // Unlike the overload taking a name, the numeric one accepts and stores an unknown id. The
    // refusal comes later, from Update, Final and Compute.
    EXPECT_EQ(0, h.SetAlgorithm(id));
    EXPECT_EQ(id, h.AlgorithmId());
    EXPECT_EQ(kUnsupportedAlgorithm, h.Update(abc.data(), 3));
    EXPECT_EQ(kUnsupportedAlgorithm, h.Final());
    // The SHA-1 digest finished before the switch must survive the failed calls.
    EXPECT_EQ(ToHex(h.Result()), kSha1Abc);
    ByteString out;
    EXPECT_EQ(kUnsupportedAlgorithm, h.Compute(abc.data(), 3, out));
  }
}

TEST(HashAlgorithmTest, DigestLengthTableMatchesEveryResult) {
  // Indexed by id. Id 11 gives 36 bytes, a 16-byte MD5 digest plus a 20-byte SHA-1 one. The SHAKE
  // ids 16 and 17 have no fixed length of their own and default to 32 and 64 bytes.
  const int expected[kIds] = {20, 16, 32, 28, 64, 28, 32, 48, 20, 16, 16, 36, 28, 32, 48, 64, 32, 64};
  for (int id = 0; id < kIds; ++id) {
    EXPECT_EQ(expected[id], HashAlgorithm::DigestLength(id)) << id;
    HashAlgorithm h;
    h.SetAlgorithm(id);
    // No data is fed, since the digest length doesn't depend on the message.
    ASSERT_EQ(0, h.Final()) << id;
    EXPECT_EQ(expected[id], h.ResultLength()) << id;
  }
  EXPECT_EQ(0, HashAlgorithm::DigestLength(18));
  EXPECT_EQ(0, HashAlgorithm::DigestLength(-1));
}

TEST(HashAlgorithmTest, NullNegativeAndEmptyUpdatesAddNothing) {
  for (int id = 0; id < kIds; ++id) {
    HashAlgorithm h;
    h.SetAlgorithm(id);
    const uint8_t byte = 0x61;
    EXPECT_EQ(0, h.Update(nullptr, 0)) << id;
    // A null pointer with a positive length must be ignored, not read, and a negative length must
    // not turn into a huge unsigned one.
    EXPECT_EQ(0, h.Update(nullptr, 5)) << id;
    EXPECT_EQ(0, h.Update(&byte, 0)) << id;
    EXPECT_EQ(0, h.Update(&byte, -7)) << id;
    EXPECT_EQ(Finish(h), Digest(id, Bytes())) << id;
  }
}

// One update, byte-by-byte feeding, random splits and splits around the
// block size all give the same digest, for every id.
TEST(HashAlgorithmTest, SplitsGiveTheSameDigest) {
  std::mt19937 rng(12345);
  // 136 and 168 are the SHA3-256 and SHAKE128 rates and 71 is one byte short of the SHA3-512 rate,
  // so padding is tested on both full and nearly full blocks.
  for (size_t total : {0u, 1u, 71u, 136u, 168u, 1000u, 4099u}) {
    const Bytes m = PatternMessage(total);
    for (int id = 0; id < kIds; ++id) {
      const std::string whole = Digest(id, m);

      HashAlgorithm bytewise;
      bytewise.SetAlgorithm(id);
      for (uint8_t b : m) bytewise.Update(&b, 1);
      EXPECT_EQ(Finish(bytewise), whole) << "id " << id << " bytewise, " << total << " bytes";

      for (int trial = 0; trial < 4; ++trial) {
        HashAlgorithm split;
        split.SetAlgorithm(id);
        size_t at = 0;
        while (at < m.size()) {
          // Pieces range from empty to longer than any block size here, so one update may add
          // nothing, top up a partial block or span several blocks.
          size_t piece = std::uniform_int_distribution<size_t>(0, 300)(rng);
          if (piece > m.size() - at) piece = m.size() - at;
          split.Update(m.data() + at, static_cast<int>(piece));
          at += piece;
        }
        EXPECT_EQ(Finish(split), whole) << "id " << id << " random split, " << total << " bytes";
      }

      // Sizes just beside 64, 128, 136, 144 and 168 bytes make the block boundary drift through
      // the pieces.
      for (size_t piece : {63u, 64u, 65u, 127u, 128u, 129u, 135u, 143u, 167u, 169u}) {
        HashAlgorithm split;
        split.SetAlgorithm(id);
        for (size_t at = 0; at < m.size(); at += piece) {
          // The last piece is cut to what is left; at then passes the end and the loop stops.
          split.Update(m.data() + at, static_cast<int>(std::min(piece, m.size() - at)));
        }
        EXPECT_EQ(Finish(split), whole) << "id " << id << " pieces of " << piece << ", " << total << " bytes";
      }
    }
  }
}

TEST(HashAlgorithmTest, ResetRestartsAndComputeIsOneShot) {
  const Bytes m = PatternMessage(300);
  for (int id = 0; id < kIds; ++id) {
    HashAlgorithm h;
    h.SetAlgorithm(id);
    h.Update(m.data(), 100);
    // Drops the 100 bytes already fed; otherwise the digest would cover 400 bytes instead of 300.
    EXPECT_EQ(0, h.Reset());
    h.Update(m.data(), static_cast<int>(m.size()));
    const std::string first = Finish(h);
    EXPECT_EQ(first, Digest(id, m)) << id;
    h.Reset();
    EXPECT_EQ(ToHex(h.Result()), first) << "Reset keeps the result, id " << id;
    h.Update(m.data(), static_cast<int>(m.size()));
    EXPECT_EQ(Finish(h), first) << id;

    // Compute resets first, so data fed before it does not count.
    h.Update(m.data(), 17);
    ByteString out;
    ASSERT_EQ(0, h.Compute(m.data(), static_cast<int>(m.size()), out)) << id;
    EXPECT_EQ(ToHex(out), first) << id;
  }
}

TEST(HashAlgorithmTest, CopyFromMidStreamContinuesBothObjects) {
  const Bytes m = PatternMessage(777);
  for (int id = 0; id < kIds; ++id) {
    HashAlgorithm original;
    original.SetAlgorithm(id);
    original.Update(m.data(), 333);
    HashAlgorithm copy;
    // The target starts with another algorithm, so CopyFrom has to replace its state object as
    // well as the contents. Id 2 needs a different stand-by, hence 15.
    copy.SetAlgorithm(id == 2 ? 15 : 2);  // a different algorithm before the copy
    ASSERT_EQ(0, copy.CopyFrom(original)) << id;
    EXPECT_EQ(id, copy.AlgorithmId());
    // The original continues first. If the two objects shared a state, the copy's update would
    // feed the same 444 bytes a second time and both digests would go wrong.
    original.Update(m.data() + 333, 444);
    copy.Update(m.data() + 333, 444);
    const std::string expected = Digest(id, m);
    EXPECT_EQ(Finish(original), expected) << id;
    EXPECT_EQ(Finish(copy), expected) << id;
  }
}

TEST(HashAlgorithmTest, CopyFromCarriesResultAndKeccakPadding) {
  HashAlgorithm keccak;
  keccak.SetAlgorithm(13);
  // With the flag set, id 13 produces Keccak-256 instead of SHA3-256. The copy finishes "abc" from
  // "ab", so the expected digest needs both the pending bytes and the flag to have been copied.
  keccak.SetKeccakPadding(1);
  keccak.Update(reinterpret_cast<const uint8_t*>("ab"), 2);
  HashAlgorithm copy;
  ASSERT_EQ(0, copy.CopyFrom(keccak));
  copy.Update(reinterpret_cast<const uint8_t*>("c"), 1);
  EXPECT_EQ(Finish(copy), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");

  HashAlgorithm finished;
  finished.Update(reinterpret_cast<const uint8_t*>("abc"), 3);
  finished.Final();
  HashAlgorithm other;
  // The target is never fed or finished itself, so the digest it returns can only come from the
  // copied result.
  ASSERT_EQ(0, other.CopyFrom(finished));
  EXPECT_EQ(ToHex(other.Result()), kSha1Abc);
}

TEST(HashAlgorithmTest, KeccakPaddingIsKeptByResetAndClearedBySetAlgorithm) {
  // Both are digests of the empty message. The permutation is the same and only the padding
  // differs, which is enough to tell which mode was used.
  const char keccakEmpty[] = "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470";
  const char sha3Empty[] = "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a";
  HashAlgorithm h;
  h.SetAlgorithm(13);
  ASSERT_EQ(0, h.SetKeccakPadding(1));
  EXPECT_EQ(Finish(h), keccakEmpty);
  h.Reset();
  EXPECT_EQ(Finish(h), keccakEmpty);
  // Selecting the id that is already active still goes back to SHA-3 padding.
  h.SetAlgorithm(13);
  EXPECT_EQ(Finish(h), sha3Empty);

  // No effect outside ids 12 to 15.
  h.SetAlgorithm(16);
  // For SHAKE128 the call reports success, yet the digest must stay the same as without it.
  EXPECT_EQ(0, h.SetKeccakPadding(1));
  EXPECT_EQ(Finish(h), Digest(16, Bytes()));
}

// A state that cannot be allocated: Update, Final and SetKeccakPadding
// answer 200 and the previous result stays.
TEST(HashAlgorithmTest, MissingStateAnswers200) {
  HashAlgorithm h;
  h.Update(reinterpret_cast<const uint8_t*>("abc"), 3);
  h.Final();
  // The failure is switched on for SetAlgorithm alone and off again straight after, so the later
  // 200s come from the missing state and not from new allocation failures.
  memory_test_seam::FailAfter(0);
  h.SetAlgorithm(13);
  memory_test_seam::Reset();
  EXPECT_EQ(kOutOfMemory, h.SetKeccakPadding(1));
  EXPECT_EQ(kOutOfMemory, h.Update(reinterpret_cast<const uint8_t*>("abc"), 3));
  EXPECT_EQ(kOutOfMemory, h.Final());
  EXPECT_EQ(ToHex(h.Result()), kSha1Abc);

  // CopyFrom that cannot create a state reports 200.
  HashAlgorithm source;
  // The source gets its state before failures are switched on, so the target's own allocation is
  // the one that fails.
  source.SetAlgorithm(4);
  HashAlgorithm target;
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(kOutOfMemory, target.CopyFrom(source));
  memory_test_seam::Reset();
}

TEST(Sha1StateTest, FinalTwiceGivesTheSameDigest) {
  Sha1ByteHash s;
  s.Update(reinterpret_cast<const uint8_t*>("abc"), 3);
  const std::string first = ToHex(s.Final(), 20);
  EXPECT_EQ(first, kSha1Abc);
  // A second Final must return the stored digest and not pad and process the state again; computed
  // records that this was done.
  EXPECT_EQ(ToHex(s.Final(), 20), first);
  EXPECT_EQ(1, s.computed);
}

TEST(Sha1StateTest, BitCountOverflowCorruptsTheState) {
  Sha1ByteHash s;
  // The counter is set by hand, as feeding close to 2^64 bits is not practical. It starts at 2^64
  // - 24, two bytes bring it to 2^64 - 8, and the next byte would wrap it to 0.
  s.bitCountHigh = 0xFFFFFFFFu;
  s.bitCountLow = 0xFFFFFFE8u;  // two more bytes fit, a third wraps the count
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(0, s.Update(data, 2));
  EXPECT_EQ(0, s.corrupted);
  EXPECT_EQ(1, s.Update(data, 1));
  EXPECT_EQ(1, s.corrupted);
  // An empty update still succeeds on a corrupted state, while one with data keeps failing. Only
  // Init makes the object usable again.
  EXPECT_EQ(0, s.Update(data, 0));
  EXPECT_EQ(1, s.Update(data, 3));
  EXPECT_EQ(nullptr, s.Final());
  s.Init();
  EXPECT_EQ(0, s.Update(reinterpret_cast<const uint8_t*>("abc"), 3));
  EXPECT_EQ(ToHex(s.Final(), 20), kSha1Abc);
}

TEST(Sha2StateTest, TruncatedFormsUseTheirOwnInitialValues) {
  const Bytes abc = FromText("abc");
  // SHA-224 is the first 28 bytes of the 32 written from the SHA-224 start.
  Sha224Digest s224;
  s224.Update(abc.data(), 3);
  // 28 bytes are 56 hex digits; the last 4 of the 32 bytes written are not part of SHA-224.
  EXPECT_EQ(ToHex(s224.Final(), 32).substr(0, 56), Digest(3, abc));
  // SHA-512/256 is not SHA-512 truncated.
  EXPECT_NE(Digest(6, abc), Digest(4, abc).substr(0, 64));
}

TEST(KeccakStateTest, PendingInputAndResetRules) {
  const Bytes m = PatternMessage(250);
  // SHAKE128 holds 150 pending bytes (more than any smaller rate) whole.
  Shake128Hash split;
  split.Update(m.data(), 150);
  EXPECT_EQ(150, split.PendingCount());
  split.Update(m.data() + 150, 100);
  // The second update first fills the block with 168 - 150 = 18 bytes, which is absorbed, and the
  // other 82 stay pending.
  EXPECT_EQ(250 - 168, split.PendingCount());
  Shake128Hash whole;
  whole.Update(m.data(), 250);
  EXPECT_EQ(ToHex(split.Final(), 32), ToHex(whole.Final(), 32));

  // Exactly one rate with nothing pending is absorbed at once.
  Sha3_256Digest s;
  s.Update(m.data(), 136);
  EXPECT_EQ(0, s.PendingCount());
  uint64_t zero[25] = {};
  // An empty pending buffer alone could also mean lost input; non-zero lanes show that the block
  // reached the state.
  EXPECT_NE(0, std::memcmp(s.Lanes(), zero, sizeof zero));

  // Reset keeps rate, output length and padding flag.
  s.SetPaddingFlag(1);
  EXPECT_EQ(0, s.Reset());
  EXPECT_EQ(1, s.PaddingFlag());
  EXPECT_EQ(136, s.Rate());
  EXPECT_EQ(256, s.OutputBits());
  EXPECT_EQ(0, std::memcmp(s.Lanes(), zero, sizeof zero));
  EXPECT_TRUE(s.Output().IsEmpty());
}

TEST(KeccakStateTest, RefusesRatesAndLengthsOutsideTheSponge) {
  KeccakHash k;
  // 0 is empty, 176 lies beyond SHAKE128's 168, and 100 is not a whole number of 8-byte lanes. For
  // output lengths, -8 is negative and 12 bits are not whole bytes.
  EXPECT_EQ(-1, k.SetRate(0));
  EXPECT_EQ(-1, k.SetRate(176));
  EXPECT_EQ(-1, k.SetRate(100));
  EXPECT_EQ(-1, k.SetOutputBits(-8));
  EXPECT_EQ(-1, k.SetOutputBits(12));
  k.Update(reinterpret_cast<const uint8_t*>("x"), 1);
  EXPECT_EQ(-1, k.SetRate(136));  // not while input is pending
  // The refused calls must leave the starting rate of 72 as it was.
  EXPECT_EQ(72, k.Rate());
}

// SHAKE256 with 912 output bits (Ed448) gives the first 114 bytes of a longer
// output; the output moves to the heap, and a failed growth yields null.
TEST(KeccakStateTest, LongShakeOutput) {
  const Bytes m = PatternMessage(57);
  Shake256Hash longer;
  // 2000 bits are 250 bytes, more than SHAKE256's 136-byte rate, so the output needs a second
  // squeeze.
  ASSERT_EQ(0, longer.SetOutputBits(2000));
  longer.Update(m.data(), 57);
  const std::string full = ToHex(longer.Final(), 250);

  Shake256Hash ed448;
  ASSERT_EQ(0, ed448.SetOutputBits(912));
  ed448.Update(m.data(), 57);
  const uint8_t* out = ed448.Final();
  ASSERT_NE(out, nullptr);
  // 912 bits are 114 bytes or 228 hex digits. The requested length does not enter the hash, so a
  // shorter output is a prefix of a longer one.
  EXPECT_EQ(ToHex(out, 114), full.substr(0, 228));

  ed448.Reset();
  ed448.Update(m.data(), 57);
  // Failures start only after the input has been absorbed, so the null comes from Final growing
  // its output buffer.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(nullptr, ed448.Final());
  memory_test_seam::Reset();
}

}  // namespace
}  // namespace velquor
