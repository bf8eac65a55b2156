// The streaming AES checksum, encryption and decryption of the per-message
// tokens, against MIT libkrb5 and the one-shot operations: the same bytes
// whatever the piece sizes, the MAC checked on every final call, and the
// non-AES types refused.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kerberos/kerberos_client.h"
#include "mit_crypto.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::ByteStringOf;
using test_util::Str;

using mit::RandomString;

int KeyBytes(int etype) { return etype == 17 || etype == 19 ? 16 : 32; }
int ChecksumType(int etype) { return etype == 17 ? 15 : etype == 18 ? 16 : etype; }

constexpr int kWrapUsage = 24;
constexpr int kMicUsage = 25;

// The message cut into pieces of n bytes (the last one shorter).
std::vector<std::string> Pieces(const std::string& message, size_t n) {
  std::vector<std::string> out;
  for (size_t at = 0; at < message.size(); at += n) out.push_back(message.substr(at, n));
  if (out.empty()) out.emplace_back();
  return out;
}

struct Sizes {
  size_t message;
  size_t piece;
};
const Sizes kSizes[] = {{300, 1}, {300, 15}, {300, 16}, {300, 100}, {17, 1}, {32, 16}, {33, 15}, {5, 100}};

TEST(KerberosStreamingCrypto, EncryptionInPiecesDecryptsWithMitAndChecksumsMatch) {
  std::mt19937 random(113);
  for (int etype : {17, 18, 19, 20}) {
    const std::string key = RandomString(random, static_cast<size_t>(KeyBytes(etype)));
    for (const Sizes& size : kSizes) {
      SCOPED_TRACE("etype " + std::to_string(etype) + " message " + std::to_string(size.message) + " piece " +
                   std::to_string(size.piece));
      const std::string message = RandomString(random, size.message);
      KerberosClient client;
      KerberosCipherContext ctx;
      ASSERT_EQ(ctx.Reset(etype, kWrapUsage, ByteStringOf(key)), 0);
      std::string cipher;
      const std::vector<std::string> pieces = Pieces(message, size.piece);
      for (size_t i = 0; i < pieces.size(); ++i) {
        ByteString out;
        ASSERT_EQ(client.Encrypt(ctx, pieces[i].data(), static_cast<int>(pieces[i].size()), i + 1 == pieces.size(), out),
                  0);
        cipher += Str(out);
      }
      std::string plain;
      ASSERT_TRUE(mit::Decrypt(etype, key, kWrapUsage, cipher, &plain));
      EXPECT_EQ(plain, message);

      // The MIC checksum in the same pieces equals MIT's and the one-shot one.
      KerberosKeyContext mic;
      ASSERT_EQ(mic.Reset(etype, kMicUsage, ByteStringOf(key)), 0);
      ByteString checksum, oneShot;
      for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_EQ(client.ComputeChecksum(mic, pieces[i].data(), static_cast<int>(pieces[i].size()),
                                         i + 1 == pieces.size(), checksum),
                  0);
        if (i + 1 < pieces.size()) {
          EXPECT_TRUE(checksum.IsEmpty());
        }
      }
      int type = 0;
      ASSERT_EQ(KerberosClient::ComputeChecksum(etype, kMicUsage, ByteStringOf(key), ByteStringOf(message), oneShot, type),
                0);
      EXPECT_EQ(Str(checksum), Str(oneShot));
      EXPECT_EQ(Str(checksum), mit::Checksum(ChecksumType(etype), etype, key, kMicUsage, message));
    }
  }
}

// Feeds cipher text in pieces to a streaming decryption with state 1; the code of the final call.
int DecryptInPieces(KerberosClient& client, KerberosCipherContext& ctx, const std::string& cipher, size_t piece) {
  const std::vector<std::string> pieces = Pieces(cipher, piece);
  ctx.State = 1;
  for (size_t i = 0; i < pieces.size(); ++i) {
    ctx.PendingInput.AppendBytes(pieces[i].data(), static_cast<int>(pieces[i].size()));
    const int rc = client.Decrypt(ctx, i + 1 == pieces.size());
    if (rc != 0 || i + 1 == pieces.size()) return rc;
  }
  return -1;
}

TEST(KerberosStreamingCrypto, DecryptionInPiecesLeavesExactlyTheMessage) {
  std::mt19937 random(114);
  for (int etype : {17, 18, 19, 20}) {
    const std::string key = RandomString(random, static_cast<size_t>(KeyBytes(etype)));
    for (const Sizes& size : kSizes) {
      SCOPED_TRACE("etype " + std::to_string(etype) + " piece " + std::to_string(size.piece));
      const std::string message = RandomString(random, size.message);
      const std::string cipher = mit::Encrypt(etype, key, kWrapUsage, message);
      KerberosClient client;
      KerberosCipherContext ctx;
      ASSERT_EQ(ctx.Reset(etype, kWrapUsage, ByteStringOf(key)), 0);
      ASSERT_EQ(DecryptInPieces(client, ctx, cipher, size.piece), 0);
      EXPECT_EQ(Str(ctx.Output), message);
      // A changed byte anywhere fails the final call and leaves no plaintext.
      std::string tampered = cipher;
      tampered[random() % tampered.size()] ^= 0x20;
      ASSERT_EQ(ctx.Reset(etype, kWrapUsage, ByteStringOf(key)), 0);
      EXPECT_EQ(DecryptInPieces(client, ctx, tampered, size.piece), 953);
      EXPECT_STREQ(client.lastErrorText.CStr(), "Integrity check error.");
      EXPECT_TRUE(ctx.Output.IsEmpty());
    }
  }
}

TEST(KerberosStreamingCrypto, HoldsBackShortPiecesAndChecksTheMacOnEveryFinalCall) {
  const std::string key(16, 'k');
  KerberosClient client;
  KerberosCipherContext ctx;
  ASSERT_EQ(ctx.Reset(17, kWrapUsage, ByteStringOf(key)), 0);
  // The confounder makes 16 bytes at once: nothing of 15 more is released...
  ByteString out;
  ASSERT_EQ(client.Encrypt(ctx, "", 0, false, out), 0);
  ASSERT_EQ(client.Encrypt(ctx, "fifteen bytes!!", 15, false, out), 0);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(ctx.PendingInput.Length(), 15);
  // ...and the final call completes a message MIT reads.
  ASSERT_EQ(client.Encrypt(ctx, "!", 1, true, out), 0);
  std::string plain;
  ASSERT_TRUE(mit::Decrypt(17, key, kWrapUsage, Str(out), &plain));
  EXPECT_EQ(plain, "fifteen bytes!!!");

  // A final call that finds fewer than the MAC's 12 bytes, or nothing left to decrypt, still fails.
  for (const std::string& pending : {std::string(11, 'x'), std::string(12, 'x'), std::string()}) {
    ASSERT_EQ(ctx.Reset(17, kWrapUsage, ByteStringOf(key)), 0);
    ctx.PendingInput.AppendBytes(pending.data(), static_cast<int>(pending.size()));
    EXPECT_EQ(client.Decrypt(ctx, true), 953) << pending.size();
  }
}

TEST(KerberosStreamingCrypto, OtherTypesAreNotSupported) {
  for (int etype : {3, 23, 16, -1}) {
    KerberosClient client;
    KerberosCipherContext ctx;
    ByteString out;
    ASSERT_EQ(ctx.Reset(etype, kWrapUsage, ByteStringOf(std::string(16, 'k'))), 0);
    EXPECT_EQ(client.ComputeChecksum(ctx, "m", 1, true, out), 702);
    EXPECT_STREQ(client.lastErrorText.CStr(), "Not supported");
    EXPECT_EQ(client.Encrypt(ctx, "m", 1, true, out), 702);
    EXPECT_EQ(client.Decrypt(ctx, true), 702);
  }
}

}  // namespace
}  // namespace velquor
