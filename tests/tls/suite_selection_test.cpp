// The client's offer and the server's choice of a suite.
#include <gtest/gtest.h>

#include <string>

#include "tls/suites/certificate_key_type.h"
#include "tls/suites/cipher_suite.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

using tls_test::Codes;
using tls_test::Decimal;

// Checks which suites BuildOfferList puts into a hello and which one SelectForServer picks from an
// offer, by running both over tables. Suite codes travel as decimal text in a PackedStringList:
// Decimal builds such a list from numbers and Codes turns one back, so the tables can stay in hex.
// DefaultCodes follows the order of DefaultCipherSuites() and leaves out suites whose
// MinimumVersion is above maxVersion. The server cases give the certificate key, if any, through
// FixedKey and expect either a chosen code or error 278 with the output untouched.
std::vector<uint32_t> DefaultCodes(int maxVersion) {
  std::vector<uint32_t> codes;
  for (int i = 0; i < DefaultCipherSuites().Count(); ++i) {
    if (DefaultCipherSuites().At(i)->MinimumVersion <= maxVersion) codes.push_back(DefaultCipherSuites().At(i)->Code);
  }
  return codes;
}

TEST(BuildOfferList, DefaultListByVersion) {
  const struct {
    const char* enabled;
    int maxVersion, mask;
    size_t count;
  } cases[] = {
      {"*", 0x0304, 0xFFFF, 42},
      {nullptr, 0x0304, 0xFFFF, 42},
      {"TLS_RSA_WITH_AES_128_CBC_SHA;*", 0x0304, 0xFFFF, 42},  // a '*' anywhere
      {"*", 0x0303, 0x0FFF, 39},
      {"*", 0x0304, 0x3000, 3},
  };
  for (const auto& c : cases) {
    PackedStringList out;
    ASSERT_EQ(0, CipherSuite::BuildOfferList(c.enabled, c.maxVersion, c.mask, out));
    std::vector<uint32_t> expected = DefaultCodes(c.maxVersion);
    // DefaultCodes filters by version alone, so the row with mask 0x3000 needs its own list: of
    // the 42 codes at 0x0304 the mask lets through just the three TLS 1.3 suites, in this order.
    if (c.mask == 0x3000) expected = {0x1302, 0x1303, 0x1301};
    // Pins the size of the expected list itself. Outside the 0x3000 row both sides of the next
    // comparison come from the default table, so without this count a suite added or lost there
    // would go unnoticed.
    EXPECT_EQ(c.count, expected.size());
    EXPECT_EQ(expected, Codes(out)) << (c.enabled ? c.enabled : "null") << " " << c.maxVersion;
  }
  // The TLS 1.2 hello offers the 42 without the three TLS 1.3 suites.
  PackedStringList tls12;
  ASSERT_EQ(0, CipherSuite::BuildOfferList("*", 0x0303, 0xFFFF, tls12));
  const std::vector<uint32_t> all = DefaultCodes(0x0304);
  // Skipping three entries works because the TLS 1.3 suites stand at the head of the default list;
  // 42 - 3 leaves the 39 codes of the 0x0303 row above. A default suite placed before them would
  // shift this slice.
  EXPECT_EQ(std::vector<uint32_t>(all.begin() + 3, all.end()), Codes(tls12));
}

TEST(BuildOfferList, NamedSuites) {
  const struct {
    const char* enabled;
    int maxVersion, mask;
    std::vector<uint32_t> expected;
  } cases[] = {
      // The engine stores the setting upper-cased; the anonymous suites
      // written "anon" are found all the same.
      {"TLS_DH_ANON_WITH_AES_128_GCM_SHA256", 0x0303, 0xFFFF, {0x00A6}},
      {"TLS_DH_ANON_WITH_AES_256_GCM_SHA384;TLS_DH_ANON_WITH_RC4_128_MD5", 0x0303, 0xFFFF, {0x00A7, 0x0018}},
      {"TLS_RSA_EXPORT_WITH_DES40_CBC_SHA;TLS_DHE_RSA_EXPORT_WITH_DES40_CBC_SHA", 0x0303, 0xFFFF, {}},
      // Unknown names skipped, duplicates kept, blanks around items ignored,
      // suites above the hello's version dropped.
      {" TLS_RSA_WITH_AES_128_CBC_SHA ;NO_SUCH_SUITE;TLS_AES_128_GCM_SHA256;TLS_RSA_WITH_AES_128_CBC_SHA", 0x0303,
       0xFFFF, {0x002F, 0x002F}},
      {"TLS_RSA_WITH_AES_128_CBC_SHA;TLS_AES_128_GCM_SHA256", 0x0304, 0x3000, {0x1301}},
      {"TLS_RSA_WITH_AES_128_GCM_SHA256;TLS_RSA_WITH_AES_128_CBC_SHA", 0x0302, 0xFFFF, {0x002F}},
      {"", 0x0304, 0xFFFF, {}},
  };
  // A named suite can be dropped for its version or by the mask: at 0x0302 the GCM suite goes and
  // 0x002F stays, while mask 0x3000 at 0x0304 drops 0x002F and keeps 0x1301. The call answers 0
  // even when no suite is left.
  for (const auto& c : cases) {
    PackedStringList out;
    ASSERT_EQ(0, CipherSuite::BuildOfferList(c.enabled, c.maxVersion, c.mask, out));
    EXPECT_EQ(c.expected, Codes(out)) << c.enabled;
  }
}

TEST(BuildOfferList, KeepsAtMost256NamesAndAppends) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "TLS_RSA_WITH_AES_128_CBC_SHA;";
  PackedStringList out;
  ASSERT_EQ(0, out.AppendText("4865"));
  ASSERT_EQ(0, CipherSuite::BuildOfferList(text.c_str(), 0x0303, 0xFFFF, out));
  // The 4865 (0x1301) from before the call plus 256 of the 300 names: the limit applies to the
  // names taken from the text, not to the total in the list. Index 256 is therefore the last item,
  // 47 for 0x002F.
  ASSERT_EQ(257, out.Count());
  EXPECT_STREQ("4865", out.GetItem(0));
  EXPECT_STREQ("47", out.GetItem(256));
}

class FixedKey : public TlsCertificateKeySource {
 public:
  FixedKey(int type, int curve, int error = 0) : type_(type), curve_(curve), error_(error) {}
  // Fills both outputs even when error_ is not 0, so a caller that skips the return value would
  // carry on with a believable key.
  int ReadCertificateKey(int& keyType, int& curveIndex) override {
    keyType = type_;
    curveIndex = curve_;
    return error_;
  }

 private:
  int type_, curve_, error_;
};

TEST(SelectForServer, ChoosesWhatTheCertificateKeyCanServe) {
  // Outside the rows with tls13 set, the expected code is the first offered one that qualifies:
  // the RSA-PSS key skips 0x009C and takes 0x009E ahead of 0xC02F. Reordering a row's offer can
  // therefore change its answer.
  const struct {
    const char* what;
    int keyType, curve;  // keyType -1: no certificate
    std::vector<uint32_t> offered;
    // Without the list an EC key is refused 0xC02B, yet the RSA key still gets 0xC02F. With a
    // list, the EC key on curve 0 needs group 23 in it: {24} ends in 278, {29, 24, 23} in 0xC02B.
    std::vector<uint32_t> groupList;  // empty: no supported_groups
    const char* enabled;
    // tls13 counts apart from maxVersion: at 0x0304 with tls13 0, 0x1301 is passed over for
    // 0x002F. With tls13 1 a TLS 1.3 suite wins over an earlier TLS 1.2 one, so {0xC02F, 0x1301}
    // gives 0x1301.
    int requestCert, tls13, maxVersion;
    int expected;  // a code, or 278
  } cases[] = {
      {"RSA key skips ECDHE_ECDSA", kTlsKeyRsa, 0, {0xC02B, 0xC02F}, {23}, "*", 0, 0, 0x0303, 0xC02F},
      {"RSA key, RSA key exchange", kTlsKeyRsa, 0, {0xC02B, 0x009C}, {}, "*", 0, 0, 0x0303, 0x009C},
      // An RSA-PSS key signs (ECDHE_RSA, DHE_RSA) and never decrypts, and
      // signs with PSS only from TLS 1.2 on.
      {"RSA-PSS key skips RSA key exchange", kTlsKeyRsaPss, 0, {0x009C, 0x009E, 0xC02F}, {23}, "*", 0, 0, 0x0303,
       0x009E},
      {"RSA-PSS key, nothing before TLS 1.2", kTlsKeyRsaPss, 0, {0x002F, 0xC013}, {23}, "*", 0, 0, 0x0302, 278},
      {"EC key skips ECDHE_RSA", kTlsKeyEc, 0, {0xC02F, 0xC02B}, {23}, "*", 0, 0, 0x0303, 0xC02B},
      {"EC key without groups", kTlsKeyEc, 0, {0xC02B, 0xC02E, 0x009C}, {}, "*", 0, 0, 0x0303, 278},
      {"static ECDH and ECDHE_ECDSA need the key's curve", kTlsKeyEc, 0, {0xC02E, 0xC031, 0xC02B}, {24}, "*", 0, 0,
       0x0303, 278},
      {"ECDHE_ECDSA with the key's curve named last", kTlsKeyEc, 0, {0xC02F, 0xC02B}, {29, 24, 23}, "*", 0, 0,
       0x0303, 0xC02B},
      {"static ECDH on the key's curve", kTlsKeyEc, 1, {0xC02E, 0xC02B}, {24}, "*", 0, 0, 0x0303, 0xC02E},
      {"Ed25519 key signs ECDHE_ECDSA", kTlsKeyEdwards, 3, {0xC02E, 0xC02F, 0xC02B}, {29}, "*", 0, 0, 0x0303,
       0xC02B},
      {"Ed448 key, no static ECDH", kTlsKeyEdwards, 4, {0xC02E, 0xC032}, {30, 23}, "*", 0, 0, 0x0303, 278},
      {"X25519 key signs nothing", kTlsKeyEdwards, 5, {0xC02B, 0xC02E}, {29}, "*", 0, 0, 0x0303, 278},
      {"DSA key, DHE_DSS", kTlsKeyDsa, 0, {0x002F, 0xC02B, 0x0032}, {23},
       "TLS_DHE_DSS_WITH_AES_128_CBC_SHA;TLS_RSA_WITH_AES_128_CBC_SHA;TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 0, 0,
       0x0303, 0x0032},
      {"TLS 1.3 suite later in the list", kTlsKeyRsa, 0, {0xC02F, 0x1301}, {}, "*", 0, 1, 0x0304, 0x1301},
      {"TLS 1.3 without a TLS 1.3 suite: the TLS 1.2 choice", kTlsKeyRsa, 0, {0xC02F, 0x002F}, {}, "*", 0, 1, 0x0304,
       0xC02F},
      {"TLS 1.3 with nothing the key serves", kTlsKeyRsa, 0, {0xC02B}, {23}, "*", 0, 1, 0x0304, 278},
      {"TLS 1.3 keeps to the enabled suites", kTlsKeyEc, 0, {0x1302, 0xC02B, 0x1301}, {23},
       "TLS_AES_128_GCM_SHA256;TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 0, 1, 0x0304, 0x1301},
      {"TLS 1.3 suite below TLS 1.3", kTlsKeyRsa, 0, {0x1301, 0x002F}, {}, "*", 0, 0, 0x0304, 0x002F},
      {"TLS 1.2 suite in a TLS 1.1 handshake", kTlsKeyRsa, 0, {0x009C, 0x002F}, {}, "*", 0, 0, 0x0302,
       0x002F},
      {"no certificate, anonymous suite", -1, 0, {0x002F, 0xC018}, {23},
       "TLS_ECDH_ANON_WITH_AES_128_CBC_SHA;TLS_RSA_WITH_AES_128_CBC_SHA", 0, 0, 0x0303, 0xC018},
      {"anonymous suite when client certificates are asked", kTlsKeyRsa, 0, {0xC018, 0x0034}, {23},
       "TLS_ECDH_ANON_WITH_AES_128_CBC_SHA;TLS_DH_ANON_WITH_AES_128_CBC_SHA", 1, 0, 0x0303, 278},
      {"anonymous suite above the version", -1, 0, {0x00A6, 0x0034}, {},
       "TLS_DH_anon_WITH_AES_128_GCM_SHA256;TLS_DH_anon_WITH_AES_128_CBC_SHA", 0, 0, 0x0301, 0x0034},
      {"anonymous suites are not in the defaults", -1, 0, {0x0034}, {}, "*", 0, 0, 0x0303, 278},
      {"static DH is never chosen", kTlsKeyRsa, 0, {0x00A0}, {}, "TLS_DH_RSA_WITH_AES_128_GCM_SHA256", 0, 0,
       0x0303, 278},
      {"export is never chosen", kTlsKeyRsa, 0, {0x0008}, {}, "TLS_RSA_EXPORT_WITH_DES40_CBC_SHA", 0, 0,
       0x0303, 278},
      {"suites outside the defaults", kTlsKeyRsa, 0, {0x0004, 0x0009, 0x000A, 0x002F}, {}, "*", 0, 0, 0x0303,
       0x002F},
      {"3DES only when named", kTlsKeyRsa, 0, {0x000A, 0xC012}, {23}, "TLS_RSA_WITH_3DES_EDE_CBC_SHA", 0, 0, 0x0303,
       0x000A},
      {"unknown codes skipped", kTlsKeyRsa, 0, {0x0001, 0xFFFF, 0x10000, 0x002F}, {}, "*", 0, 0, 0x0303,
       0x002F},
      {"enabled names ignore case", kTlsKeyRsa, 0, {0x0035, 0x002F}, {}, "tls_rsa_with_aes_128_cbc_sha", 0,
       0, 0x0303, 0x002F},
      {"nothing offered", kTlsKeyRsa, 0, {}, {}, "*", 0, 0, 0x0303, 278},
      {"nothing enabled", kTlsKeyRsa, 0, {0x002F}, {}, "", 0, 0, 0x0303, 278},
      {"no enabled text: the defaults", kTlsKeyRsa, 0, {0x0004, 0x002F}, {}, nullptr, 0, 0, 0x0303, 0x002F},
  };
  for (const auto& c : cases) {
    FixedKey key(c.keyType, c.curve);
    const PackedStringList offered = Decimal(c.offered);
    const PackedStringList groups = Decimal(c.groupList);
    CipherSuite chosen(0x000A);
    chosen.Code = 0x1234;  // unchanged when nothing qualifies
    const int rc = CipherSuite::SelectForServer(offered, c.keyType < 0 ? nullptr : &key,
                                                c.groupList.empty() ? nullptr : &groups, c.enabled, c.requestCert,
                                                c.tls13, c.maxVersion, chosen);
    if (c.expected == 278) {
      EXPECT_EQ(278, rc) << c.what;
      EXPECT_EQ(0x1234u, chosen.Code) << c.what;
    } else {
      EXPECT_EQ(0, rc) << c.what;
      EXPECT_EQ(static_cast<uint32_t>(c.expected), chosen.Code) << c.what;
      // Code alone could be right while the name still belonged to another suite, so the name is
      // matched against the table entry for that code.
      EXPECT_TRUE(chosen.Name.Equals(CipherSuite::FindByCode(chosen.Code)->Name)) << c.what;
    }
  }
}

TEST(SelectForServer, ReturnsTheErrorOfReadingTheKey) {
  // Type and curve are set as for a usable EC key. With a readable key this offer would end in 278
  // for want of groups, so 1401 shows that the reading error comes back unchanged.
  FixedKey broken(kTlsKeyEc, 0, 1401);
  CipherSuite chosen;
  EXPECT_EQ(1401, CipherSuite::SelectForServer(Decimal({0xC02B}), &broken, nullptr, "*", 0, 0, 0x0303, chosen));
  EXPECT_EQ(0u, chosen.Code);
}

}  // namespace
}  // namespace velquor
