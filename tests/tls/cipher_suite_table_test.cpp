// The suite table: every row against the table file, every field against the
// naming rules of the suites, every name against Debian's openssl; the
// default list, the lookups and the descriptor's own answers.
#include <gtest/gtest.h>

#include <set>

#include "tls/suites/cipher_suite.h"
#include "tls/suites/suite_display_names.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

TEST(CipherSuiteTable, EveryRowMatchesTheTableFile) {
  const auto rows = tls_test::SuiteRows();
  ASSERT_EQ(80u, rows.size());
  const CipherSuiteTable& all = AllCipherSuites();
  const CipherSuiteTable& defaults = DefaultCipherSuites();
  // The counts are asserted, not just expected, because the loop dereferences At(i) without a null
  // check.
  ASSERT_EQ(80, all.Count());
  ASSERT_EQ(42, defaults.Count());
  int defaultCount = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const tls_test::SuiteRow& r = rows[i];
    const CipherSuite* s = all.At(static_cast<int>(i));
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.code, s->Code);
    EXPECT_STREQ(r.name.c_str(), s->Name.CStr());
    EXPECT_EQ(r.kind, s->KeyExchangeKind);
    EXPECT_STREQ(r.cipher.c_str(), s->CipherName.CStr());
    // The file gives bits and the table bytes: 128 becomes 16, and 40 becomes 5.
    EXPECT_EQ(r.keyBits / 8, s->KeyLength);
    EXPECT_EQ(r.mac, s->MacAlgorithm);
    EXPECT_EQ(r.prf, s->PrfKind);
    EXPECT_EQ(r.minimumVersion, s->MinimumVersion);
    // A dash marks a suite outside the default list. Otherwise the column is a position counted
    // from 1, so "1" is At(0).
    if (r.defaultPosition != "-") {
      ++defaultCount;
      const CipherSuite* d = defaults.At(std::stoi(r.defaultPosition) - 1);
      ASSERT_NE(nullptr, d);
      EXPECT_EQ(r.code, d->Code);
    }
  }
  // Without this count, a default entry that no row points to would go unnoticed.
  EXPECT_EQ(42, defaultCount);
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: with a longer tail the unsigned subtraction would wrap round
  // and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The rules by which a suite's name gives its description.
TEST(CipherSuiteTable, FieldsFollowFromTheName) {
  // The keys are the upper-case text between "TLS_" and "_WITH_", the values the expected
  // KeyExchangeKind.
  const std::map<std::string, int> kinds = {
      {"RSA", 1},          {"RSA_EXPORT", 2},     {"DH_DSS", 3},          {"DH_RSA", 4},
      {"DHE_DSS", 5},      {"DHE_DSS_EXPORT", 6}, {"DHE_RSA", 7},         {"DHE_RSA_EXPORT", 8},
      {"DH_ANON", 9},      {"DH_ANON_EXPORT", 10}, {"ECDHE_ECDSA", 11},   {"ECDHE_RSA", 12},
      {"ECDH_ECDSA", 13},  {"ECDH_RSA", 14},      {"ECDH_ANON", 15}};
  // Sizes are in bits and divided by 8 below. DES and 3DES count their parity bits, so 64 and 192
  // give key lengths of 8 and 24.
  const std::vector<std::pair<std::string, std::pair<std::string, int>>> bulks = {
      {"AES_128_GCM", {"AES-GCM", 128}}, {"AES_256_GCM", {"AES-GCM", 256}}, {"AES_128_CBC", {"AES", 128}},
      {"AES_256_CBC", {"AES", 256}},     {"3DES_EDE_CBC", {"3DES", 192}},   {"DES40_CBC", {"DES", 40}},
      {"DES_CBC", {"DES", 64}},          {"RC4_128", {"RC4", 128}},         {"CHACHA20_POLY1305", {"CHACHA20-POLY1305", 256}}};
  const CipherSuiteTable& all = AllCipherSuites();
  for (int i = 0; i < all.Count(); ++i) {
    const CipherSuite* s = all.At(i);
    const std::string name = s->Name.CStr();
    SCOPED_TRACE(name);
    // A TLS 1.3 name such as TLS_AES_128_GCM_SHA256 has no "_WITH_". The resulting npos leads to
    // kind 0 and minimum version 0x0304 below.
    const size_t with = name.find("_WITH_");
    std::string upper = name;
    // The table holds both "DH_anon" and "DH_ANON", so one spelling is made for the lookup. The
    // cast is needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // In TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 the "_WITH_" starts at 13, so substr(4, 9) gives
    // ECDHE_RSA and kind 12. A key exchange the map lacks makes at() throw, which fails the test.
    EXPECT_EQ(with == std::string::npos ? 0 : kinds.at(upper.substr(4, with - 4)), s->KeyExchangeKind);
    const int mac = EndsWith(name, "_SHA384") ? 50 : EndsWith(name, "_SHA256") ? 47 : EndsWith(name, "_MD5") ? 46 : 45;
    EXPECT_EQ(mac, s->MacAlgorithm);
    EXPECT_EQ(EndsWith(name, "_SHA384") ? 2 : 1, s->PrfKind);
    // A name that ends in SHA256 or SHA384 needs TLS 1.2. TLS_RSA_WITH_3DES_EDE_CBC_SHA has mac 45
    // and so starts at 0x0301.
    const int minimum = with == std::string::npos ? 0x0304 : (mac == 47 || mac == 50) ? 0x0303 : 0x0301;
    EXPECT_EQ(minimum, s->MinimumVersion);
    bool found = false;
    for (const auto& [part, cipher] : bulks) {
      if (name.find("_" + part + "_") == std::string::npos) continue;
      EXPECT_STREQ(cipher.first.c_str(), s->CipherName.CStr());
      EXPECT_EQ(cipher.second / 8, s->KeyLength);
      found = true;
      break;
    }
    EXPECT_TRUE(found);
  }
}

TEST(CipherSuiteTable, NamesAreTheIanaNames) {
  const auto openssl = tls_test::OpensslSuiteNames();
  // If openssl did not run, the loop would skip suites instead of comparing them; stopping here
  // names the cause.
  ASSERT_GT(openssl.size(), 50u) << "openssl ciphers did not run";
  const CipherSuiteTable& all = AllCipherSuites();
  int known = 0;
  for (int i = 0; i < all.Count(); ++i) {
    const CipherSuite* s = all.At(i);
    // The display-name table names every implemented suite the same way.
    ASSERT_NE(nullptr, CipherSuiteKnownName(s->Code)) << s->Name.CStr();
    // Case is ignored because the anonymous suites are stored in both spellings.
    EXPECT_TRUE(s->Name.EqualsIgnoreCase(CipherSuiteKnownName(s->Code))) << s->Name.CStr();
    const auto it = openssl.find(s->Code);
    // A suite that openssl does not list is no error. known counts the ones really compared, so
    // the test cannot pass by skipping them all.
    if (it == openssl.end()) continue;
    ++known;
    EXPECT_TRUE(s->Name.EqualsIgnoreCase(it->second.c_str())) << s->Name.CStr() << " vs " << it->second;
  }
  // Debian's openssl 3 lists the TLS 1.3 suites, the ECDHE, RSA and DHE_RSA
  // AES suites and the ECDH_anon AES suites; no 3DES, DES, RC4, DSS, static
  // DH or ECDH and no DH_anon suite.
  EXPECT_GE(known, 20);
}

// Left out: DSS, static DH, DES, RC4, export, anonymous and every 3DES suite.
TEST(CipherSuiteTable, DefaultListIsTheFullTableWithoutThirtyEightSuites) {
  // In a set a code written twice would collapse, and the size check below would report it. 80
  // suites less these 38 leave the 42 defaults.
  const std::set<uint32_t> excluded = {0x00A3, 0x00A2, 0x00A0, 0x00A1, 0x00A4, 0x00A5, 0x006A, 0x0040,
                                       0x0038, 0x0032, 0x0013, 0x0009, 0x0015, 0x0012, 0x0004, 0x0005,
                                       0x0011, 0x0014, 0x0008, 0x00A7, 0x00A6, 0x006D, 0xC019, 0x003A,
                                       0x006C, 0xC018, 0x0034, 0xC017, 0x001B, 0x001A, 0x0019, 0x0018,
                                       0xC008, 0xC012, 0xC003, 0xC00D, 0x0016, 0x000A};
  ASSERT_EQ(38u, excluded.size());
  std::vector<uint32_t> expected, actual;
  for (int i = 0; i < AllCipherSuites().Count(); ++i) {
    // Walking the full table in its own order makes the comparison below a test of order as well
    // as of membership.
    if (excluded.count(AllCipherSuites().At(i)->Code) == 0) expected.push_back(AllCipherSuites().At(i)->Code);
  }
  for (int i = 0; i < DefaultCipherSuites().Count(); ++i) actual.push_back(DefaultCipherSuites().At(i)->Code);
  EXPECT_EQ(expected, actual);
  // expected is built from the full table, so a reordering of both lists would pass the comparison
  // above. These literal codes pin the first 16 and the last 3 places.
  const std::vector<uint32_t> head = {0x1302, 0x1303, 0x1301, 0xC02C, 0xC02B, 0xC02F, 0xC030, 0xCCA9,
                                      0xCCA8, 0xC02E, 0x009D, 0x009C, 0xC02D, 0x009F, 0xC032, 0xC031};
  const std::vector<uint32_t> tail = {0xC004, 0xC00E, 0x0033};
  // Asserted first because begin() + 16 and end() - 3 must stay inside the vector.
  ASSERT_EQ(42u, actual.size());
  EXPECT_EQ(head, std::vector<uint32_t>(actual.begin(), actual.begin() + 16));
  EXPECT_EQ(tail, std::vector<uint32_t>(actual.end() - 3, actual.end()));
}

TEST(CipherSuiteLookup, ByNameIgnoresCaseByCodeFindsOnlyTableCodes) {
  const struct {
    const char* name;
    uint32_t code;  // 0: not found
  } names[] = {
      {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 0xC02F},
      {"tls_ecdhe_rsa_with_aes_128_gcm_sha256", 0xC02F},
      // Stored "DH_ANON"; the lower-case form finds it as well.
      {"TLS_DH_ANON_WITH_AES_128_CBC_SHA", 0x0034},
      {"TLS_DH_anon_WITH_AES_128_CBC_SHA", 0x0034},
      // Stored "DH_anon"; enabled texts are upper-cased before they get here.
      {"TLS_DH_ANON_WITH_AES_128_GCM_SHA256", 0x00A6},
      {"TLS_DH_ANON_EXPORT_WITH_DES40_CBC_SHA", 0x0019},
      {"TLS_RSA_WITH_NULL_SHA", 0},  // named, not implemented
      {" TLS_RSA_WITH_AES_128_CBC_SHA", 0},
      {"", 0},
  };
  for (const auto& n : names) {
    const CipherSuite* s = CipherSuite::FindByName(n.name);
    EXPECT_EQ(n.code, s == nullptr ? 0u : s->Code) << n.name;
  }
  EXPECT_EQ(nullptr, CipherSuite::FindByName(nullptr));
  EXPECT_EQ(nullptr, CipherSuite::FindByCode(0x0001));
  EXPECT_EQ(nullptr, CipherSuite::FindByCode(0));
  ASSERT_NE(nullptr, CipherSuite::FindByCode(0x0018));
  EXPECT_STREQ("TLS_DH_anon_WITH_RC4_128_MD5", CipherSuite::FindByCode(0x0018)->Name.CStr());

  EXPECT_TRUE(CipherSuite::IsDefaultSuiteName("TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256"));
  EXPECT_FALSE(CipherSuite::IsDefaultSuiteName("TLS_RSA_WITH_3DES_EDE_CBC_SHA"));  // implemented, not default
  EXPECT_FALSE(CipherSuite::IsDefaultSuiteName("TLS_RSA_WITH_DES_CBC_SHA"));  // implemented, not default
  EXPECT_FALSE(CipherSuite::IsDefaultSuiteName("TLS_DH_anon_WITH_RC4_128_MD5"));
}

// One matching code is enough, and an empty list gives false. The rows stand on both sides of the
// range edges: 0xC019 counts and 0xC01A does not, 0xC023 to 0xC032 is tested at its ends, and
// 0xCCAA lies just past 0xCCA9.
TEST(CipherSuiteLookup, ListHasEcSuiteByCodeRange) {
  const struct {
    std::vector<uint32_t> codes;
    bool ec;
  } cases[] = {{{}, false},          {{0x002F, 0x1301}, false}, {{0x002F, 0xC001}, true}, {{0xC019}, true},
               {{0xC01A}, false},    {{0xC022}, false},         {{0xC023}, true},         {{0xC032}, true},
               {{0xC033}, false},    {{0xCCA8}, true},          {{0xCCA9}, true},         {{0xCCAA}, false},
               {{0xCC13}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.ec, CipherSuite::ListHasEcSuite(tls_test::Decimal(c.codes))) << c.codes.size();
  }
}

// The two descriptors differ in MinimumVersion: 0x0301 when built without a code, 0 when built
// with an unknown one. Code is 0 in both, so it is the field that tells "no suite".
TEST(CipherSuiteDescriptor, EmptyAndUnknownDescriptors) {
  CipherSuite empty;
  EXPECT_EQ(0u, empty.Code);
  EXPECT_EQ(0x0301, empty.MinimumVersion);
  EXPECT_TRUE(empty.Name.IsEmpty());
  CipherSuite unknown(0x0001);
  EXPECT_EQ(0u, unknown.Code);
  EXPECT_EQ(0, unknown.MinimumVersion);
  EXPECT_EQ(0, unknown.KeyLength);
  EXPECT_TRUE(unknown.Name.IsEmpty());
  EXPECT_TRUE(unknown.CipherName.IsEmpty());
  EXPECT_FALSE(unknown.IsAead());
  // Keys cannot be set on a descriptor without a bulk cipher.
  EXPECT_EQ(2001, unknown.SetCipherKeys(ByteString("0123456789abcdef"), ByteString()));
}

TEST(CipherSuiteDescriptor, DerivedAnswers) {
  const struct {
    uint32_t code;
    // 12 for the TLS 1.3 suites, 16 for AES in the older ones, GCM included, and 8 for DES, 3DES
    // and RC4.
    int ivLength;
    bool aead;
    const char* keyExchangeName;
    // In bytes. Export DES answers 8 here although its KeyLength is 5.
    int exportKeyLength;
    // 48 for the two MD5 suites, 0x0018 and 0x0004, and 40 for the rest, those with SHA-256 or
    // SHA-384 included.
    int pad;  // SSL 3.0 pad bytes
  } cases[] = {
      {0x1302, 12, true, "", 32, 40},
      {0x1303, 12, true, "", 32, 40},
      {0xC02F, 16, true, "ECDH Ephemeral RSA", 16, 40},
      {0xC02B, 16, true, "ECDH Ephemeral ECDSA", 16, 40},
      {0xC004, 16, false, "ECDH", 16, 40},
      {0xC019, 16, false, "ECDH Anonymous", 32, 40},
      {0x000A, 8, false, "RSA", 24, 40},
      {0x0008, 8, false, "RSA", 8, 40},
      {0x00A5, 16, true, "DH", 32, 40},
      {0x0016, 8, false, "DH Ephemeral", 24, 40},
      {0x0014, 8, false, "DH Ephemeral", 8, 40},
      {0x0019, 8, false, "DH Anonymous", 8, 40},
      {0x0018, 8, false, "DH Anonymous", 16, 48},
      {0x0004, 8, false, "RSA", 16, 48},
  };
  for (const auto& c : cases) {
    CipherSuite s(c.code);
    SCOPED_TRACE(s.Name.CStr());
    EXPECT_EQ(c.ivLength, s.IvLength());
    EXPECT_EQ(c.aead, s.IsAead());
    EXPECT_STREQ(c.keyExchangeName, s.KeyExchangeName());
    EXPECT_EQ(c.exportKeyLength, s.ExportKeyLength());
    ByteString pad1, pad2;
    ASSERT_EQ(0, s.GetSsl3Pad1(pad1));
    ASSERT_EQ(0, s.GetSsl3Pad2(pad2));
    EXPECT_EQ(std::string(static_cast<size_t>(c.pad), '\x36'), std::string(pad1.Data(), pad1.Length()));
    EXPECT_EQ(std::string(static_cast<size_t>(c.pad), '\x5C'), std::string(pad2.Data(), pad2.Length()));
  }
  // The export DES suite keeps its 40-bit key length field.
  EXPECT_EQ(5, CipherSuite(0x0014).KeyLength);
  // An export kind with a cipher other than DES takes 16 key bytes.
  CipherSuite rc4Export;
  // The table has no 40-bit RC4 suite, so its fields are set by hand. The 40 is in bits and is
  // stored as 5 bytes.
  ASSERT_EQ(0, rc4Export.Reset("TLS_RSA_EXPORT_WITH_RC4_40_MD5", kKxRsaExport, 46, "RC4", 40, 1, 0x0301));
  EXPECT_EQ(5, rc4Export.KeyLength);
  EXPECT_EQ(16, rc4Export.ExportKeyLength());
}

TEST(CipherSuiteDescriptor, DisplayTextIsNameAndUpperCaseCode) {
  ByteString shown;
  CipherSuite s(0xC02F);
  EXPECT_STREQ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256 (0xC02F)", s.DisplayText(shown));
  CipherSuite t(0x000A);
  // The code is not padded to four digits, so 0x000A shows as "0xA". The buffer of the first call
  // is reused, which shows that the text is replaced and not appended.
  EXPECT_STREQ("TLS_RSA_WITH_3DES_EDE_CBC_SHA (0xA)", t.DisplayText(shown));
}

TEST(CipherSuiteDescriptor, ClearKeepsTheSuiteAndDropsTheKeys) {
  CipherSuite s(0xC02F);
  ASSERT_EQ(0, s.SetMacKey(ByteString("mac key")));
  ASSERT_EQ(0, s.SetCipherKeys(ByteString("0123456789abcdef"), ByteString()));
  ASSERT_EQ(0, s.AeadIv.Assign("salt"));
  // The writer exists before Clear, so the null found afterwards is the work of Clear.
  ASSERT_NE(nullptr, s.Writer());
  ASSERT_EQ(0, s.Clear());
  EXPECT_EQ(0xC02Fu, s.Code);
  EXPECT_STREQ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", s.Name.CStr());
  EXPECT_EQ(16, s.KeyLength);
  EXPECT_EQ(47, s.MacAlgorithm);
  EXPECT_TRUE(s.MacKey.IsEmpty());
  EXPECT_TRUE(s.AeadIv.IsEmpty());
  EXPECT_TRUE(s.CipherKey.IsEmpty());
  EXPECT_EQ(nullptr, s.Writer());
  EXPECT_EQ(nullptr, s.Reader());
}

TEST(TlsSuiteSelection, SelectCodeCopiesTableSuitesAndIgnoresOthers) {
  TlsSuiteSelection selection;
  EXPECT_EQ(0u, selection.Suite.Code);
  EXPECT_EQ(0u, selection.SequenceNumber);
  EXPECT_EQ(0, selection.Active);
  ASSERT_EQ(0, selection.SelectCode(0x009C));
  EXPECT_STREQ("TLS_RSA_WITH_AES_128_GCM_SHA256", selection.Suite.Name.CStr());
  // A code outside the table returns 0, the same as success, and leaves the earlier suite in
  // place. A caller has to read Suite.Code to learn whether the selection took effect.
  EXPECT_EQ(0, selection.SelectCode(0x0001));
  EXPECT_EQ(0x009Cu, selection.Suite.Code);

  selection.SequenceNumber = 7;
  selection.Active = 1;
  selection.CompressionMethod = 0;
  TlsSuiteSelection copy;
  ASSERT_EQ(0, copy.CopyFrom(selection));
  // The copy takes over the sequence number and the Active flag along with the suite, so it
  // continues from the same state and does not start again at 0.
  EXPECT_EQ(7u, copy.SequenceNumber);
  EXPECT_EQ(1, copy.Active);
  EXPECT_EQ(0x009Cu, copy.Suite.Code);
}

}  // namespace
}  // namespace velquor
