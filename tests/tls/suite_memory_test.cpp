// The main suite operations when memory runs out at each allocation in turn:
// each ends with 0 or 200, and a later run with memory succeeds.
#include <gtest/gtest.h>

#include "tls/suites/certificate_key_type.h"
#include "tls/suites/cipher_suite.h"
#include "tls/keys/record_mac.h"
#include "tls/suites/suite_display_names.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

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
  PackedStringList offer;
  int rc = CipherSuite::BuildOfferList("TLS_RSA_WITH_AES_128_CBC_SHA;TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0x0303,
                                       0xFFFF, offer);
  if (rc != 0) return rc;
  RsaKey key;
  TlsSuiteSelection selection;
  if ((rc = CipherSuite::SelectForServer(offer, &key, nullptr, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 0, 0,
                                         0x0303, selection.Suite)) != 0) {
    return rc;
  }
  const ByteString secret("0123456789abcdef0123456789abcdef0123456789abcdef");
  ByteString key32, mac;
  if ((rc = CipherSuite::HkdfExpandLabel(50, secret, "key", ByteString(), 32, "tls13 ", key32)) != 0) return rc;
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
  AllCipherSuites();
  DefaultCipherSuites();
  tls_test::ExpectEachAllocationFailureReported(RunOnce, 400);
}

}  // namespace
}  // namespace velquor
