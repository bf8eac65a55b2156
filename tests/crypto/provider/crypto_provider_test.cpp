// The crypto provider core: the id tables and name parsers, the digest and
// HMAC path against the CAVP files and the digest and HMAC objects (fed whole
// and split), reset, release, reuse and the refusals, and the digest object's
// Clone and CopyFrom.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/hash/hmac.h"
#include "crypto/provider/crypto_provider.h"
#include "crypto/provider/digest_operation.h"
#include "crypto/hash_test_util.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::ToHex;

// Case, hyphens and underscores do not matter here, so "Sha3_512" and "SHA-3-224" both resolve.
// Blanks are not trimmed: " SHA256" and "SHA-1 " miss. "SHA3" without a width also misses, and a
// miss, an empty name and null all give -1.
TEST(CryptoProviderNames, HashNames) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"sha-256", 25}, {"Sha3_512", 38}, {"SHA-3-224", 35}, {"sha3-384", 37}, {"MD160", 31},
               {"ripemd-160", 31}, {"sha512/224", 28}, {"SHA-512/256", 29}, {"md5sha1", 34}, {"shake256", 40},
               {"sha1", 23}, {"MD2", 33}, {" SHA256", -1}, {"SHA3", -1}, {"", -1}, {nullptr, -1}, {"SHA-1 ", -1}};
  for (const auto& c : cases) EXPECT_EQ(CryptoProvider::HashIdFromName(c.name), c.id) << (c.name ? c.name : "null");
}

// The MAC parser is stricter than the hash parser. The "hmac" part has to come first, and a
// separator is accepted after it but not inside the hash name, so "HMAC-SHA-256" misses although
// "sha-256" alone is a valid hash name.
TEST(CryptoProviderNames, HmacNames) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"hmac-sha1", 45}, {"HMAC-SHA512", 49}, {"hmacmd5", 46}, {"HMAC-RIPEMD160", 51}, {"hmac-sha256", 47},
               {"HMACSHA1", 45}, {"hmac_sha224", 48}, {"HMAC-SHA384", 50}, {"SHA256HMAC", -1}, {"SHA1-HMAC", -1},
               {"HMAC-SHA-256", -1}, {"HMAC", -1}, {"SHA1", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(CryptoProvider::HmacIdFromName(c.name), c.id) << (c.name ? c.name : "null");
}

// Unlike the other two parsers, this one accepts surrounding spaces (but not a tab) and reports a
// miss as 2001 instead of -1. Callers therefore can't share one check for an unknown name across
// the three parsers.
TEST(CryptoProviderNames, CipherNames) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"  AES-GCM ", 15}, {"TripleDES", 2}, {"ArcFour", 7}, {"aes", 0}, {"3des", 2}, {"des", 1},
               {"cast128", 3}, {"CAST5", 3}, {"blowfish", 4}, {"twofish", 5}, {"idea", 6}, {"rc2", 8}, {"tea", 9},
               {"blocktea", 10}, {"correctedblocktea", 11}, {"rijndael", 12}, {"chacha20", 13}, {"salsa20", 14},
               {"aes-ocb", 16}, {"ChaCha20-Poly1305", 17}, {"aes128", 2001}, {"", 2001}, {nullptr, 2001},
               {"\taes", 2001}};
  for (const auto& c : cases) EXPECT_EQ(CryptoProvider::CipherIdFromName(c.name), c.id) << (c.name ? c.name : "null");
}

TEST(CryptoProviderTables, LengthsAndCipherColumns) {
  // Entry i belongs to id 23 + i, so the order is fixed and a new id needs its entry in place. For
  // example, id 34 reads lengths[11], which is 36: the 16 bytes of MD5 plus the 20 of SHA-1.
  const int lengths[] = {20, 16, 32, 28, 64, 28, 32, 48, 20, 16, 16, 36, 28, 32, 48, 64, 32, 64,
                         28, 32, 48, 64, 20, 16, 32, 28, 64, 48, 20};
  for (int id = 23; id <= 51; ++id) EXPECT_EQ(CryptoProvider::DigestLengthOf(id), lengths[id - 23]) << id;
  for (int id : {-1, 0, 22, 52}) EXPECT_EQ(CryptoProvider::DigestLengthOf(id), -1) << id;
  // The row position is the cipher id. The first column equals the id up to 11 and then departs
  // from it: 12 gives 13, 13 gives 14, 14 gives 16, 15 gives 12, 16 gives 17 and 17 gives 15. Code
  // must map through the table instead of passing the id on.
  const struct {
    int symmetric, block, key;
  } ciphers[] = {{0, 128, 256}, {1, 64, 64},   {2, 64, 128},  {3, 64, 128},   {4, 64, 128},   {5, 128, 256},
                 {6, 64, 128},  {7, 64, 128},  {8, 64, 64},   {9, 64, 128},   {10, 64, 128},  {11, 64, 128},
                 {13, 128, 256}, {14, 512, 256}, {16, 512, 256}, {12, 128, 256}, {17, 128, 256}, {15, 128, 256}};
  for (int id = 0; id <= 17; ++id) {
    EXPECT_EQ(CryptoProvider::SymmetricCipherIdOf(id), ciphers[id].symmetric) << id;
    EXPECT_EQ(CryptoProvider::CipherBlockBits(id), ciphers[id].block) << id;
    EXPECT_EQ(CryptoProvider::CipherDefaultKeyBits(id), ciphers[id].key) << id;
  }
  for (int id : {-1, 18, 52}) {
    EXPECT_EQ(CryptoProvider::CipherBlockBits(id), -1);
    EXPECT_EQ(CryptoProvider::CipherDefaultKeyBits(id), -1);
  }
}

// Feeds `data` through the provider's current operation in pieces of `piece` bytes.
std::string Feed(CryptoProvider& p, const Bytes& data, size_t piece) {
  // Failures come back as plain words, which can't equal a hex digest, so the caller's comparison
  // fails and its message names the stage that broke.
  MessageOperation* m = p.Message();
  if (m == nullptr) return "no object";
  for (size_t at = 0; at < data.size(); at += piece) {
    // The last piece is whatever remains: 300 bytes in pieces of 64 go in as four full pieces and
    // one of 44. Empty data skips the loop, and the finishing call below then gives the digest of
    // the empty message.
    const size_t n = data.size() - at < piece ? data.size() - at : piece;
    if (m->Update(data.data() + at, static_cast<int>(n), 0) != 0) return "update failed";
  }
  // The finish is a call of its own without data, so the padding has to work from what the earlier
  // updates left buffered.
  if (m->Update(nullptr, 0, 1) != 0) return "finish failed";
  return ToHex(m->ResultData(), static_cast<size_t>(m->ResultLength()));
}

TEST(CryptoProviderDigests, CavpThroughBeginHash) {
  const struct {
    const char* file;
    int id;
  } files[] = {{"hash/SHA1ShortMsg.rsp", 23},     {"hash/SHA256ShortMsg.rsp", 25},   {"hash/SHA224ShortMsg.rsp", 26},
               {"hash/SHA512ShortMsg.rsp", 27},   {"hash/SHA384ShortMsg.rsp", 30},   {"hash/SHA3_224ShortMsg.rsp", 35},
               {"hash/SHA3_256ShortMsg.rsp", 36}, {"hash/SHA3_384ShortMsg.rsp", 37}, {"hash/SHA3_512ShortMsg.rsp", 38}};
  // One provider serves all files and records, so each BeginHash must also start afresh after a
  // finished message with the same id.
  CryptoProvider p;
  for (const auto& f : files) {
    const auto records = hash_test::ReadRsp(f.file);
    // Without a minimum count, a file that parsed to nothing would pass with no digest compared.
    ASSERT_GT(records.size(), 10u) << f.file;
    for (const auto& r : records) {
      if (!r.Has("MD")) continue;
      // The large size puts a message through in one update. Seven divides no block size of these
      // hashes, so longer messages also have updates that straddle a block boundary.
      for (size_t piece : {size_t{1000000}, size_t{7}}) {
        ASSERT_EQ(p.BeginHash(f.id, 2), 0);
        EXPECT_EQ(Feed(p, r.Message(), piece), r.Get("MD")) << f.file << " line " << r.line;
      }
    }
  }
}

// Every digest and HMAC id gives the bytes of the digest and HMAC objects.
TEST(CryptoProviderDigests, EveryIdMatchesTheObjects) {
  Bytes data(300);
  // The values wrap at 256, so data[36] is 253 and data[37] is 4. Since 7 is odd, no value repeats
  // within 256 bytes, and a swapped or dropped block changes the digest.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  const Bytes key = hash_test::FromText("a key of some length");
  CryptoProvider p;
  for (int id = 23; id <= 44; ++id) {
    HashAlgorithm h;
    h.SetAlgorithm(CryptoProvider::HashAlgorithmIdOf(id));
    // The plain hash object has to be told to use Keccak padding for ids 41 to 44, before Compute.
    // The provider gets only the id and must make that choice itself.
    if (id >= 41) h.SetKeccakPadding(1);
    ByteString expected;
    ASSERT_EQ(h.Compute(data.data(), static_cast<int>(data.size()), expected), 0);
    // These give a single update, 300 updates of one byte, and updates of exactly one 64-byte
    // block with a partial one at the end.
    for (size_t piece : {size_t{1000}, size_t{1}, size_t{64}}) {
      ASSERT_EQ(p.BeginHash(id, 2), 0) << id;
      EXPECT_EQ(Feed(p, data, piece), ToHex(expected)) << "id " << id << " piece " << piece;
    }
    ByteString oneShot;
    ASSERT_EQ(CryptoProvider::ComputeHash(id, data.data(), static_cast<int>(data.size()), oneShot), 0);
    EXPECT_EQ(ToHex(oneShot), ToHex(expected));
    EXPECT_EQ(oneShot.Length(), CryptoProvider::DigestLengthOf(id));
  }
  for (int id = 45; id <= 51; ++id) {
    HmacAlgorithm h;
    // HashAlgorithmIdOf also takes the MAC ids and gives the hash that the HMAC is built on.
    h.Init(CryptoProvider::HashAlgorithmIdOf(id), key.data(), static_cast<int>(key.size()));
    ByteString expected;
    ASSERT_EQ(h.Compute(data.data(), static_cast<int>(data.size()), expected), 0);
    for (size_t piece : {size_t{1000}, size_t{1}, size_t{64}}) {
      ASSERT_EQ(p.BeginHmac(id, key.data(), static_cast<int>(key.size()), 2), 0) << id;
      EXPECT_EQ(Feed(p, data, piece), ToHex(expected)) << "id " << id << " piece " << piece;
    }
    ByteString oneShot, k, d;
    k.Assign(key.data(), static_cast<int>(key.size()));
    d.Assign(data.data(), static_cast<int>(data.size()));
    ASSERT_EQ(CryptoProvider::ComputeHmac(id, k, d, oneShot), 0);
    EXPECT_EQ(ToHex(oneShot), ToHex(expected));
  }
}

TEST(CryptoProviderDigests, KeccakPaddingDiffersFromSha3) {
  const Bytes abc = hash_test::FromText("abc");
  ByteString keccak, sha3;
  ASSERT_EQ(CryptoProvider::ComputeHash(42, abc.data(), 3, keccak), 0);
  ASSERT_EQ(CryptoProvider::ComputeHash(36, abc.data(), 3, sha3), 0);
  // The lengths agree, so only the bytes can tell the two apart; a mix-up of these ids would not
  // show up as a wrong size.
  EXPECT_EQ(keccak.Length(), 32);
  EXPECT_NE(ToHex(keccak), ToHex(sha3));
}

// A reset restarts every digest id, the Keccak ones included (they used to
// go on from where they stood), and keeps an HMAC's key.
TEST(CryptoProviderLifecycle, ResetRestarts) {
  const Bytes data = hash_test::FromText("the same data twice");
  CryptoProvider p;
  for (int id = 23; id <= 51; ++id) {
    const Bytes key = hash_test::FromText("k");
    // Ids up to 44 are digests and the rest MACs, and each Begin call refuses the other's range.
    ASSERT_EQ(id <= 44 ? p.BeginHash(id, 2) : p.BeginHmac(id, key.data(), 1, 2), 0);
    const std::string first = Feed(p, data, 5);
    // Half a message, then a reset: nothing of it may stay.
    ASSERT_EQ(p.Message()->Update(data.data(), 3, 0), 0);
    // The reset is given no key, so for a MAC the match below holds only if the operation kept its
    // own. Had the three stray bytes survived, the second digest would cover "the" followed by the
    // whole text.
    ASSERT_EQ(p.ResetOperation(), 0);
    EXPECT_EQ(Feed(p, data, 5), first) << id;
  }
}

TEST(CryptoProviderLifecycle, SelectionReleaseAndRefusals) {
  CryptoProvider p;
  EXPECT_EQ(p.OperationId(), -1);
  EXPECT_EQ(p.ResetOperation(), 0);
  ASSERT_EQ(p.BeginHash(25, 2), 0);
  // Selectors 2 and 0 have to end at the same object, which only a comparison of addresses can
  // show.
  CryptoOperation* first = p.Operation();
  ASSERT_EQ(p.BeginHash(25, 0), 0);  // the same id and provider reuse the object
  EXPECT_EQ(p.Operation(), first);
  ASSERT_EQ(p.BeginHash(26, 2), 0);
  EXPECT_EQ(p.OperationId(), 26);
  // Hash id 45 is a MAC: refused, stored, no digest object left.
  EXPECT_EQ(p.BeginHash(45, 2), 9998);
  EXPECT_EQ(p.OperationId(), 45);
  EXPECT_EQ(p.Message(), nullptr);
  EXPECT_EQ(p.ResetOperation(), 0);
  // Id 25 was accepted with selectors 2 and 0, so this refusal is due to selector 1, which is
  // stored all the same.
  EXPECT_EQ(p.BeginHash(25, 1), 9998);
  EXPECT_EQ(p.ProviderSelector(), 1);
  // 44 and 52 are the ids just outside the MAC range of 45 to 51.
  EXPECT_EQ(p.BeginHmac(44, nullptr, 0, 2), 9998);
  EXPECT_EQ(p.BeginHmac(52, nullptr, 0, 2), 9998);
  // A null key of length 0 is accepted as an empty key. This also gives the release below a live
  // operation to drop.
  ASSERT_EQ(p.BeginHmac(47, nullptr, 0, 2), 0);
  p.ReleaseOperation();
  EXPECT_EQ(p.OperationId(), -1);
  EXPECT_EQ(p.Operation(), nullptr);
  EXPECT_EQ(p.ProviderSelector(), 0);
  ByteString out;
  EXPECT_EQ(CryptoProvider::ComputeHash(45, nullptr, 0, out), 9998);
  EXPECT_EQ(CryptoProvider::ComputeHmac(25, nullptr, 0, nullptr, 0, out), 9998);
  // An update with no data and finish set is the digest of the empty message.
  ASSERT_EQ(CryptoProvider::ComputeHash(23, nullptr, 0, out), 0);
  // This relies on the first record of the file being the one for the empty message.
  EXPECT_EQ(ToHex(out), hash_test::ReadRsp("hash/SHA1ShortMsg.rsp").front().Get("MD"));
}

TEST(DigestObjectAdapter, CloneAndCopyContinueTheRunningState) {
  const Bytes head = hash_test::FromText("first part, "), tail = hash_test::FromText("second part");
  DigestObjectAdapter a;
  ASSERT_EQ(a.Init(2), 0);
  ASSERT_EQ(a.Update(head.data(), static_cast<int>(head.size()), 0), 0);
  // The caller owns what Clone returns, hence the unique_ptr.
  std::unique_ptr<DigestOperation> clone(a.Clone());
  ASSERT_NE(clone, nullptr);
  // The target of CopyFrom has had no Init; the copy must bring over the algorithm as well as the
  // running state.
  DigestObjectAdapter copy;
  ASSERT_EQ(copy.CopyFrom(a), 0);
  // The source finishes first. If either duplicate shared its buffers, this call would spoil the
  // state they still have to continue from.
  ASSERT_EQ(a.Update(tail.data(), static_cast<int>(tail.size()), 1), 0);
  ASSERT_EQ(clone->Update(tail.data(), static_cast<int>(tail.size()), 1), 0);
  ASSERT_EQ(copy.Update(tail.data(), static_cast<int>(tail.size()), 1), 0);
  const std::string expected = ToHex(a.ResultData(), static_cast<size_t>(a.ResultLength()));
  EXPECT_EQ(ToHex(clone->ResultData(), static_cast<size_t>(clone->ResultLength())), expected);
  EXPECT_EQ(ToHex(copy.ResultData(), static_cast<size_t>(copy.ResultLength())), expected);
  EXPECT_EQ(a.ResultLength(), 32);
}

}  // namespace
}  // namespace velquor
