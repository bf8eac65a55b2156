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
#include "mit_messages.h"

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

// The exchange's builders and readers: requests, the service AP-REQ with
// its token, a KDC reply and a credential cache.
TEST(KerberosMemory, FailedAllocationsInTheExchangeAreReported) {
  const std::string ticket = mit::EncodeTicket("krbtgt/EXAMPLE.COM@EXAMPLE.COM");
  const std::string longName(150, 'u');
  auto prepared = [&](KerberosClient& c) -> int {
    if (c.Reset() != 1) return kOutOfMemory;
    int rc = c.SetUser((longName + "@EXAMPLE.COM").c_str());
    if (rc == 0) rc = c.SetPassword("secret");
    if (rc == 0) rc = c.SetSpn(("HTTP/" + longName).c_str());
    if (rc == 0) rc = c.Ticket.Assign(ticket.data(), static_cast<int>(ticket.size()));
    if (rc == 0) rc = c.SessionKey.Assign(std::string(32, 's').data(), 32);
    c.CurrentEncryptionType = 18;
    return rc;
  };
  EveryFailureReported("requests", [&] {
    KerberosClient c;
    int rc = prepared(c);
    ByteString as, tgs, apReq, token;
    if (rc == 0) rc = c.BuildKdcRequest(10, as, false);
    if (rc == 0) rc = c.BuildKdcRequest(12, tgs, false);
    if (rc == 0) rc = c.BuildApReq(apReq, apReq, false);
    if (rc == 0) rc = KerberosClient::WrapGssInitialToken(apReq, token);
    return rc;
  });

  std::string info = mit::EncodeEtypeInfo2({{18, "EXAMPLE.COM" + longName, ""}});
  const std::string demand = mit::KrbError(25, "EXAMPLE.COM", mit::PaDataSequence({mit::PaData(19, info)}), true);
  EveryFailureReported("KDC reply", [&] {
    KerberosClient c;
    int rc = prepared(c);
    ByteString request, reply;
    if (rc == 0) rc = c.BuildKdcRequest(10, request, true);
    c.ExchangeState = kExchangeAsSent;
    c.CurrentEncryptionType = -1;
    if (rc == 0) rc = reply.Assign(demand.data(), static_cast<int>(demand.size()));
    if (rc == 0) rc = c.ProcessKdcReply(reply);
    return rc != 0 ? rc : c.CurrentEncryptionType == 18 && c.Salt.Length() > 100 ? 0 : -1;
  });

  ByteString cache;
  ASSERT_EQ(0, FileHandle::ReadWholeFile((std::string(VELQUOR_TEST_DATA) + "/kerberos/mit_kinit.ccache").c_str(), cache));
  EveryFailureReported("credential cache", [&] {
    KerberosClient c;
    LazyPointerArray<KerberosTicketRecord> list;
    const int rc = c.ParseCredentialCacheBytes(cache, list);
    return rc != 0 ? rc : list.Count() == 2 ? 0 : -1;
  });
}

}  // namespace
}  // namespace velquor
