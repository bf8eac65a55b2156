// Allocation failures in the readers of outside data and in encryption: each
// failing allocation ends the operation with 200 and nothing crashes or leaks
// (the sanitizer build checks the leaks).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/core/memory.h"
#include "foundation/io/file_handle.h"
#include "kerberos/kerberos_client.h"
#include "kerberos/kerberos_keytab.h"
#include "kerberos/krb5_config_parser.h"

namespace velquor {
namespace {

// Runs op with the Nth allocation failing, for N = 0, 1, ... until it
// succeeds; every failing run must report 200.
void EveryFailureReported(const char* name, const std::function<int()>& op) {
  for (long n = 0; n < 100000; ++n) {
    memory_test_seam::FailAfter(n);
    const int rc = op();
    memory_test_seam::Reset();
    if (rc == 0) return;
    ASSERT_EQ(kOutOfMemory, rc) << name << " with allocation " << n << " failing";
  }
  FAIL() << name << " never succeeded";
}

TEST(KerberosMemory, FailedAllocationsAreReported) {
  const std::string data = VELQUOR_TEST_DATA;
  ByteString conf;
  ASSERT_EQ(0, FileHandle::ReadWholeFile((data + "/kerberos/debian_krb5.conf").c_str(), conf));
  EveryFailureReported("krb5.conf", [&] {
    Krb5ConfigParser parser;
    return parser.ParseText(conf);
  });

  // A keytab of three entries in the file layout (key types 17, 18, 23) for a
  // principal whose name is long enough to need heap storage.
  ByteString keytabBytes;
  keytabBytes.Assign("\x05\x02", 2);
  for (int type : {17, 18, 23}) {
    const int keyLength = type == 18 ? 32 : 16;
    const std::string body = std::string("\x00\x01\x00\x0B", 4) + "EXAMPLE.COM" + std::string("\x00\x78", 2) + std::string(120, 'h') +
                             std::string("\x00\x00\x00\x01\x5F\x00\x00\x00\x02\x00", 10) + static_cast<char>(type) +
                             std::string("\x00", 1) + static_cast<char>(keyLength) +
                             std::string(static_cast<size_t>(keyLength), 'k') + std::string("\x00\x00\x00\x02", 4);
    const char size[4] = {0, 0, static_cast<char>(body.size() >> 8), static_cast<char>(body.size())};
    keytabBytes.AppendBytes(size, 4);
    keytabBytes.AppendBytes(body.data(), static_cast<int>(body.size()));
  }
  EveryFailureReported("keytab", [&] {
    KerberosKeytab keytab;
    const int rc = keytab.LoadBytes(keytabBytes);
    return rc != 0 ? rc : keytab.Entries.Count() == 3 ? 0 : -1;
  });

  const ByteString key(std::string(32, 'k').c_str());
  const ByteString plain(std::string(500, 'p').c_str());
  for (int etype : {17, 18, 19, 20, 23}) {
    ByteString usedKey;
    usedKey.Assign(key.Data(), etype == 18 || etype == 20 ? 32 : 16);
    EveryFailureReported(KerberosClient::EncryptionTypeName(etype), [&] {
      ByteString cipher, back;
      int rc = KerberosClient::Encrypt(etype, plain, usedKey, 2, cipher, nullptr);
      if (rc == 0) rc = KerberosClient::Decrypt(etype, cipher, usedKey, 2, back, nullptr);
      return rc;
    });
  }
}

}  // namespace
}  // namespace velquor
