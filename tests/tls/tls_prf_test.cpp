// The PRFs and the master secret against openssl's TLS1-PRF, the SSL 3.0
// derivation against python's hashlib, and the transcript hashes against
// openssl dgst.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/provider/crypto_provider.h"
#include "foundation/io/wire_buffer.h"
#include "tls/keys/handshake_secrets.h"
#include "tls/keys/master_secret.h"
#include "tls/tls_oracle.h"
#include "tls/keys/tls_prf.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;

// Checks the TLS key derivations against outside tools: openssl and python3 are run on the same
// inputs and the results are compared as lower-case hex, so the tests need those programs.
// TlsHandshakeSecrets picks its derivation from the version and prfKind fields, so a test sets the
// ones it depends on before the call. Pattern makes repeatable input bytes that step by 37 modulo
// 256, for example 250, 31, 68 from start 250; different starts keep secret, seed and randoms
// apart. The master secret tests build on the same PRF and read log messages back through
// LogLines.
std::string Pattern(int length, int start) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>((start + 37 * i) & 0xFF);
  return s;
}

struct PrfCase {
  const char* digest;  // openssl's name
  int prfKind;         // the record's PRF kind at TLS 1.2 (MD5-SHA1 at TLS 1.0)
  int secretLength;
  int seedLength;
  int length;
};

TEST(TlsPrfTest, MatchesOpensslTls1Prf) {
  // The lengths end both inside blocks and on their borders. SHA-256 gives 32 bytes a block, so
  // 136 is four blocks and 8 bytes; SHA-384 gives 48, so 200 is again four blocks and 8. For
  // MD5-SHA1, 104 bytes cut the two streams at different points: 8 bytes into MD5's seventh block,
  // 4 into SHA-1's sixth.
  const PrfCase cases[] = {
      {"MD5-SHA1", 0, 48, 77, 48},   // master secret shape of TLS 1.0
      {"MD5-SHA1", 0, 47, 64, 104},  // odd secret: the halves share the middle byte
      {"MD5-SHA1", 0, 1, 13, 12},    // one byte in both halves
      {"SHA256", 1, 48, 77, 12},     // Finished: part of the first block
      {"SHA256", 1, 48, 64, 48},     // two blocks cut to 48
      {"SHA256", 1, 32, 64, 136},
      {"SHA384", 2, 48, 77, 48},     // exactly one block
      {"SHA384", 2, 48, 64, 200},
  };
  for (const PrfCase& c : cases) {
    SCOPED_TRACE(std::string(c.digest) + " secret " + std::to_string(c.secretLength) + " length " +
                 std::to_string(c.length));
    const ByteString secret = Bs(Pattern(c.secretLength, 3));
    const ByteString seed = Bs(Pattern(c.seedLength, 101));
    const std::string expected = tls_test::OpensslTlsPrf(c.digest, Hex(secret), Hex(seed), c.length);
    // Two hex digits stand for a byte. When openssl fails its output is too short, and the
    // assertion ends the test here instead of blaming the PRF for a mismatch.
    ASSERT_EQ(expected.size(), 2u * c.length) << "openssl kdf did not run";

    TlsHandshakeSecrets record;
    record.version = c.prfKind == 0 ? 0x0301 : 0x0303;
    record.prfKind = c.prfKind;
    ByteString out;
    ASSERT_EQ(record.ApplyPrf(secret, seed, c.length, out), 0);
    EXPECT_EQ(Hex(out), expected);
  }
}

TEST(TlsPrfTest, LabelGoesBeforeTheSeedAndZeroLengthIsEmpty) {
  TlsHandshakeSecrets record;
  record.version = 0x0303;
  record.prfKind = 1;
  const ByteString secret = Bs(Pattern(48, 9)), seed = Bs(Pattern(64, 1));
  ByteString labelled, joined, unlabelled, plain, empty;
  ASSERT_EQ(record.Prf(secret, "key expansion", seed, 40, labelled), 0);
  // The reference joins label and seed by hand: 13 label bytes with no terminating zero, then the
  // 64 seed bytes. A PRF that also fed in the terminator would differ.
  ASSERT_EQ(record.ApplyPrf(secret, Bs("key expansion" + tls_test::Str(seed)), 40, joined), 0);
  EXPECT_EQ(Hex(labelled), Hex(joined));
  ASSERT_EQ(record.Prf(secret, ByteString(), seed, 40, unlabelled), 0);
  ASSERT_EQ(record.Prf(secret, static_cast<const char*>(nullptr), seed, 40, plain), 0);
  // joined still holds the 40 bytes from before, so the comparisons also need ApplyPrf to replace
  // its output and not append to it.
  ASSERT_EQ(record.ApplyPrf(secret, seed, 40, joined), 0);
  EXPECT_EQ(Hex(unlabelled), Hex(joined));
  EXPECT_EQ(Hex(plain), Hex(joined));
  ASSERT_EQ(record.Prf(secret, "x", seed, 0, empty), 0);
  EXPECT_EQ(empty.Length(), 0);
}

// The SSL 3.0 construction written out in python's hashlib: blocks of
// MD5(secret + SHA1(salt + secret + seed)) with the salts A, BB, CCC, ...
TEST(TlsPrfTest, Ssl3DerivationMatchesTheSaltedHashes) {
  // 48 bytes: three rounds (A, BB, CCC); 104: seven, the last cut to 8.
  for (int length : {16, 48, 104}) {
    SCOPED_TRACE(length);
    const ByteString secret = Bs(Pattern(48, 77)), seed = Bs(Pattern(64, 5));
    ByteString out;
    TlsHandshakeSecrets record;
    record.version = 0x0300;
    record.prfKind = 1;  // ignored for SSL 3.0
    ASSERT_EQ(record.ApplyPrf(secret, seed, length, out), 0);
    EXPECT_EQ(Hex(out), tls_test::PythonSsl3(secret, seed, length));
  }
}

TEST(TlsHandshakeSecretsTest, TranscriptHashFollowsThePrfKind) {
  const std::string messages = Pattern(700, 11);
  WireBuffer transcript;
  // The writes leave the cursor at the end; the hash still covers every byte.
  transcript.PutBytes(messages.data(), 0, static_cast<int>(messages.size()));
  const std::string expected[] = {tls_test::OpensslDigest("md5", messages) + tls_test::OpensslDigest("sha1", messages),
                                  tls_test::OpensslDigest("sha256", messages), tls_test::OpensslDigest("sha384", messages)};
  TlsHandshakeSecrets record;
  // The index into expected is the PRF kind; kind 0 is MD5 followed by SHA-1, 16 + 20 = 36 bytes.
  // The same transcript is hashed each time, so TranscriptHash must leave its contents as they
  // were.
  for (int kind = 0; kind < 3; ++kind) {
    record.prfKind = kind;
    ByteString out;
    ASSERT_EQ(record.TranscriptHash(transcript, out), 0);
    EXPECT_EQ(Hex(out), expected[kind]) << kind;
  }
  WireBuffer empty;
  record.prfKind = 1;
  ByteString out;
  ASSERT_EQ(record.TranscriptHash(empty, out), 0);
  EXPECT_EQ(Hex(out), tls_test::OpensslDigest("sha256", ""));
  // 3 is the first kind past the three known ones: the call must answer 276 and leave nothing in
  // the output.
  record.prfKind = 3;
  ByteString none;
  EXPECT_EQ(record.TranscriptHash(transcript, none), 276);
  EXPECT_EQ(none.Length(), 0);
}

struct LogLines : TlsLogSink {
  int Log(const char* text) override {
    lines.push_back(text);
    return 0;
  }
  std::vector<std::string> lines;
};

TEST(TlsMasterSecretTest, WithAndWithoutExtendedMasterSecret) {
  const std::string messages = Pattern(900, 21);
  WireBuffer transcript;
  transcript.PutBytes(messages.data(), 0, static_cast<int>(messages.size()));
  const ByteString premaster = Bs("\x03\x03" + Pattern(46, 200));
  struct Case {
    int version, prfKind;
    const char* digest;
    std::string sessionHash;
  } cases[] = {
      {0x0301, 0, "MD5-SHA1", tls_test::OpensslDigest("md5", messages) + tls_test::OpensslDigest("sha1", messages)},
      {0x0303, 1, "SHA256", tls_test::OpensslDigest("sha256", messages)},
      {0x0303, 2, "SHA384", tls_test::OpensslDigest("sha384", messages)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digest);
    TlsHandshakeSecrets pending;
    pending.version = static_cast<uint16_t>(c.version);
    pending.prfKind = c.prfKind;
    pending.clientRandom = Bs(Pattern(32, 1));
    pending.serverRandom = Bs(Pattern(32, 2));
    const std::string randoms = Hex(pending.clientRandom) + Hex(pending.serverRandom);

    LogLines log;
    ByteString plain, extended;
    // With 0 the seed is client random then server random, and the transcript is passed but must
    // not count; with 1 the transcript hash takes their place under another label. Both calls
    // share the log, so the last check also proves that just the second one wrote a line.
    ASSERT_EQ(DeriveTlsMasterSecret(pending, 0, transcript, premaster, plain, &log), 0);
    EXPECT_EQ(Hex(plain), tls_test::OpensslTlsPrf(c.digest, Hex(premaster), Hex(Bs("master secret")) + randoms, 48));
    EXPECT_TRUE(log.lines.empty());
    ASSERT_EQ(DeriveTlsMasterSecret(pending, 1, transcript, premaster, extended, &log), 0);
    EXPECT_EQ(Hex(extended), tls_test::OpensslTlsPrf(c.digest, Hex(premaster),
                                                     Hex(Bs("extended master secret")) + c.sessionHash, 48));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Use extended master secret"});
  }
}

TEST(TlsMasterSecretTest, DeriveMasterSecretChoosesByVersionAndStoresIt) {
  WireBuffer transcript;
  const ByteString premaster = Bs(Pattern(48, 50));
  TlsHandshakeSecrets ssl3, tls;
  for (TlsHandshakeSecrets* r : {&ssl3, &tls}) {
    r->clientRandom = Bs(Pattern(32, 1));
    r->serverRandom = Bs(Pattern(32, 2));
  }
  ssl3.version = 0x0300;
  tls.version = 0x0301;
  LogLines log;
  ASSERT_EQ(DeriveMasterSecret(ssl3, 0, transcript, premaster, &log), 0);
  ASSERT_EQ(DeriveMasterSecret(tls, 0, transcript, premaster, nullptr), 0);
  EXPECT_EQ(Hex(ssl3.masterSecret), tls_test::PythonSsl3(premaster, Bs(Pattern(32, 1) + Pattern(32, 2)), 48));
  EXPECT_NE(Hex(ssl3.masterSecret), Hex(tls.masterSecret));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Master Secret Key generated"});

  // An unknown kind comes back through DeriveMasterSecret as 276, the code TranscriptHash gives
  // for kind 3.
  tls.prfKind = 7;
  EXPECT_EQ(DeriveMasterSecret(tls, 1, transcript, premaster, nullptr), 276);
}

TEST(TlsMasterSecretTest, HashOfTwoAndThreeRestartTheDigest) {
  CryptoProvider sha1;
  ASSERT_EQ(sha1.BeginHash(CryptoProvider::HashIdFromName("SHA1"), 0), 0);
  ByteString two, three;
  // One provider serves both calls. If HashOfThree did not restart the digest, the bytes of the
  // first call could still be in it and the second result would cover abcdefabcdefghi.
  ASSERT_EQ(HashOfTwo(sha1, Bs("abc"), Bs("def"), two), 0);
  ASSERT_EQ(HashOfThree(sha1, Bs("abc"), Bs("def"), Bs("ghi"), three), 0);
  EXPECT_EQ(Hex(two), tls_test::OpensslDigest("sha1", "abcdef"));
  EXPECT_EQ(Hex(three), tls_test::OpensslDigest("sha1", "abcdefghi"));
}

}  // namespace
}  // namespace velquor
