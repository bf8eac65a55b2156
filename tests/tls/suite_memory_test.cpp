// The main suite operations when memory runs out at each allocation in turn:
// each ends with 0 or 200, and a later run with memory succeeds.
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/memory.h"
#include "foundation/io/wire_buffer.h"
#include "tls/suites/certificate_key_type.h"
#include "tls/suites/cipher_suite.h"
#include "tls/keys/record_mac.h"
#include "tls/suites/suite_display_names.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

// Answers with an RSA key without needing a certificate, which lets SelectForServer take an
// ECDHE_RSA suite. It makes no allocation, so it adds no failure point to the pass.
class RsaKey : public TlsCertificateKeySource {
 public:
  int ReadCertificateKey(int& keyType, int& curveIndex) override {
    keyType = kTlsKeyRsa;
    curveIndex = 0;
    return 0;
  }
};

// One pass over the operations; the first failing code.
int RunOnce() {
  // The objects of a pass are local, so each pass starts from nothing and repeats the same work,
  // whatever allocation failed in the one before.
  PackedStringList offer;
  int rc = CipherSuite::BuildOfferList("TLS_RSA_WITH_AES_128_CBC_SHA;TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0x0303,
                                       0xFFFF, offer);
  if (rc != 0) return rc;
  RsaKey key;
  TlsSuiteSelection selection;
  // The server's list holds one suite, which is also in the offer and fits the RSA key, so with
  // memory available the selection has just one possible result.
  if ((rc = CipherSuite::SelectForServer(offer, &key, nullptr, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0, 0,
                                         0x0303, selection.Suite)) != 0) {
    return rc;
  }
  // 48 bytes, the digest length of the SHA-384 suite selected above. It serves both as the HKDF
  // secret and as the MAC key.
  const ByteString secret("0123456789abcdef0123456789abcdef0123456789abcdef");
  ByteString key32, mac;
  if ((rc = CipherSuite::HkdfExpandLabel(50, secret, "key", ByteString(), 32, "tls13 ", key32)) != 0) return rc;
  // The 32 bytes just derived are an AES-256 key; the IV stays empty because a GCM suite takes its
  // nonce per record.
  if ((rc = selection.Suite.SetCipherKeys(key32, ByteString())) != 0) return rc;
  if ((rc = selection.Suite.SetMacKey(secret)) != 0) return rc;
  const std::string record(300, 'r');
  if ((rc = ComputeTlsRecordMac(selection, 0x0303, reinterpret_cast<const uint8_t*>(record.data()), 0, 300, 1, 23,
                                mac)) != 0) {
    return rc;
  }
  ByteString list;
  return FormatCipherSuiteList(offer, list);
}

TEST(SuiteMemory, EveryAllocationFailureIsReported) {
  // Both are called while memory is available, so whatever they set up on a first call is in place
  // before failures are forced in RunOnce.
  AllCipherSuites();
  DefaultCipherSuites();
  tls_test::ExpectEachAllocationFailureReported(RunOnce, 400);
}


// A suite's ciphers are made on their first use: memory that runs out at
// each allocation of that making in turn answers 200 from Encrypt or
// Decrypt, and with memory back the same suite gives what a fresh one gives.

struct SuiteCase {
  // Becomes the last part of the test's name, so it must be unique in kSuites and use only
  // letters, digits and underscores.
  const char* name;
  uint32_t code;
  int keyBytes;
  int ivBytes;  // CBC only; the AEADs take a record nonce
  bool aead;
};

const SuiteCase kSuites[] = {
    {"Tls13AesGcm", 0x1301, 16, 0, true},
    {"Tls13ChaCha20Poly1305", 0x1303, 32, 0, true},
    {"Tls12AesGcm", 0xC02F, 16, 0, true},
    {"Tls12AesCbc", 0x002F, 16, 16, false},
};

// Byte i is seed + 11 * i, cut to 8 bits: Pattern(3, 5) is 5, 16, 27. Equal arguments give equal
// bytes, which lets separately keyed suites agree.
std::string Pattern(int n, int seed) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(seed + 11 * i);
  return s;
}

ByteString Bytes(const std::string& s) {
  ByteString b;
  b.Assign(s.data(), static_cast<int>(s.size()));
  return b;
}

// A keyed suite whose ciphers are not made yet.
int Keyed(CipherSuite& suite, const SuiteCase& c) {
  int rc = suite.SetCipherKeys(Bytes(Pattern(c.keyBytes, 1)), Bytes(Pattern(c.ivBytes, 2)));
  // A CBC suite is ready once it has key and IV; an AEAD goes on to receive its 13 bytes of
  // additional data and 12-byte nonce.
  if (rc != 0 || !c.aead) return rc;
  WireBuffer aad, nonce;
  const std::string a = Pattern(13, 3), n = Pattern(12, 4);
  if ((rc = aad.PutBytes(a.data(), 0, 13)) != 0 || (rc = nonce.PutBytes(n.data(), 0, 12)) != 0) return rc;
  return suite.BeginAeadRecord(aad, nonce);
}

// Each call collects its output in a new ByteString and overwrites out, so a retry after a failure
// leaves nothing of the first attempt in the result.
int Bulk(CipherSuite& suite, bool decrypt, const std::string& in, std::string& out) {
  ByteString result;
  const int rc = decrypt ? suite.Decrypt(in.data(), static_cast<int>(in.size()), result)
                         : suite.Encrypt(in.data(), static_cast<int>(in.size()), result);
  out.assign(result.Data(), static_cast<size_t>(result.Length()));
  return rc;
}

class CipherSuiteMemory : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(CipherSuiteMemory, CipherMadeOnFirstUseAnswersOutOfMemory) {
  const SuiteCase& c = GetParam();
  const std::string message = Pattern(64, 5);
  std::string sealed, opened;
  {
    // This reference output is made before any failure is set. It is what Encrypt must produce and
    // what Decrypt is given; fixed keys and nonces make it repeatable. The 64-byte message is four
    // whole AES blocks, so the CBC suite accepts it.
    CipherSuite fresh(c.code);
    ASSERT_EQ(0, Keyed(fresh, c));
    ASSERT_EQ(0, Bulk(fresh, false, message, sealed));
  }
  for (bool decrypt : {false, true}) {
    const std::string& input = decrypt ? sealed : message;
    const std::string& expected = decrypt ? message : sealed;
    bool completed = false;
    int failures = 0;
    // Each round lets the failure come one allocation later, until the call gets through
    // untouched. The limit of 100 only ends a loop that never completes, which the check of
    // completed then reports.
    for (long n = 0; n < 100 && !completed; ++n) {
      // A new suite is needed each round: one that had already made its ciphers would no longer
      // reach the allocations under test.
      CipherSuite suite(c.code);
      ASSERT_EQ(0, Keyed(suite, c));
      std::string out;
      memory_test_seam::FailAfter(n);
      const int rc = Bulk(suite, decrypt, input, out);
      // Memory comes back before the assertions and the retry, which may allocate themselves.
      memory_test_seam::Reset();
      ASSERT_TRUE(rc == 0 || rc == kOutOfMemory) << c.name << " after " << n << ": " << rc;
      completed = rc == 0;
      if (rc == kOutOfMemory) {
        ++failures;
        // The retry sets no key and begins no record, so a failed first use must leave the key,
        // the IV or nonce and the additional data as they were.
        ASSERT_EQ(0, Bulk(suite, decrypt, input, out)) << c.name << " after " << n;
      }
      EXPECT_EQ(expected, out) << c.name << " after " << n;
    }
    EXPECT_TRUE(completed) << c.name;
    // Without at least one failure the ciphers would have been made outside Bulk, and the loop
    // would have tested nothing.
    EXPECT_GT(failures, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, CipherSuiteMemory, ::testing::ValuesIn(kSuites),
                         [](const ::testing::TestParamInfo<SuiteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velquor
