// krb5.conf reading: Debian's default file checked against MIT's profile
// library, and the layout rules (line ends, comments, sections, blocks and
// the malformed line) on small files.
#include <gtest/gtest.h>
#include <profile.h>

#include <string>
#include <vector>

#include "file_test_dir.h"
#include "kerberos/krb5_config_parser.h"

namespace velquor {
namespace {

std::vector<std::string> Items(const PackedStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.GetItem(i), static_cast<size_t>(list.GetItemLength(i)));
  return out;
}

// The values MIT's profile library reads for a path of names.
std::vector<std::string> ProfileValues(profile_t profile, std::vector<const char*> names) {
  names.push_back(nullptr);
  char** values = nullptr;
  std::vector<std::string> out;
  if (profile_get_values(profile, names.data(), &values) != 0) return out;
  for (char** v = values; *v != nullptr; ++v) out.emplace_back(*v);
  profile_free_list(values);
  return out;
}

std::vector<std::string> ProfileSubsections(profile_t profile, const char* section) {
  const char* names[] = {section, nullptr};
  char** values = nullptr;
  std::vector<std::string> out;
  if (profile_get_subsection_names(profile, names, &values) != 0) return out;
  for (char** v = values; *v != nullptr; ++v) out.emplace_back(*v);
  profile_free_list(values);
  return out;
}

TEST(Krb5ConfigDebianDefault, MatchesMitProfileLibrary) {
  const std::string path = std::string(VELQUOR_TEST_DATA) + "/kerberos/debian_krb5.conf";
  Krb5ConfigParser parser;
  ASSERT_EQ(0, parser.Parse(path.c_str()));
  EXPECT_STREQ(path.c_str(), parser.Path.CStr());

  profile_t profile = nullptr;
  ASSERT_EQ(0, profile_init_path(path.c_str(), &profile));
  EXPECT_EQ(ProfileValues(profile, {"libdefaults", "default_realm"}).at(0), parser.DefaultRealm.CStr());

  const std::vector<std::string> realms = ProfileSubsections(profile, "realms");
  ASSERT_EQ(static_cast<int>(realms.size()), parser.Realms.Count());
  for (size_t i = 0; i < realms.size(); ++i) {
    SCOPED_TRACE(realms[i]);
    // The profile library lists the realms sorted; the parser keeps file order.
    const Krb5RealmRecord* record = nullptr;
    for (int r = 0; r < parser.Realms.Count(); ++r) {
      if (realms[i] == parser.Realms.At(r)->Name.CStr()) record = parser.Realms.At(r);
    }
    ASSERT_NE(nullptr, record);
    PackedStringList kdcs;
    ASSERT_EQ(0, parser.FindKdcs(realms[i].c_str(), kdcs));
    EXPECT_EQ(ProfileValues(profile, {"realms", realms[i].c_str(), "kdc"}), Items(kdcs));
    const std::vector<std::string> domain = ProfileValues(profile, {"realms", realms[i].c_str(), "default_domain"});
    EXPECT_EQ(domain.empty() ? "" : domain[0], record->DefaultDomain.CStr());
  }

  const std::vector<std::string> pairs = Items(parser.DomainRealms);
  ASSERT_EQ(0u, pairs.size() % 2);
  ASSERT_FALSE(pairs.empty());
  for (size_t i = 0; i < pairs.size(); i += 2) {
    EXPECT_EQ(ProfileValues(profile, {"domain_realm", pairs[i].c_str()}).at(0), pairs[i + 1]) << pairs[i];
  }
  profile_release(profile);
}

class Krb5ConfigFile : public FileTestDir {
 protected:
  int Parse(const std::string& text) {
    WriteFile("krb5.conf", text);
    return parser.Parse(Path("krb5.conf").c_str());
  }
  Krb5ConfigParser parser;
};

TEST_F(Krb5ConfigFile, LineEndsOfEveryKindGiveTheSameResult) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eol)));
    const std::string e = eol;
    ASSERT_EQ(0, Parse("[libdefaults]" + e + "  default_realm = CORP  # main realm" + e + "[realms]" + e +
                       "CORP = {" + e + "\tkdc = kdcone" + e + "  kdc = kdctwo:88 ; second" + e +
                       " default_domain = corp.example" + e + "}" + e));
    EXPECT_STREQ("CORP", parser.DefaultRealm.CStr());
    ASSERT_EQ(1, parser.Realms.Count());
    EXPECT_EQ((std::vector<std::string>{"kdcone", "kdctwo:88"}), Items(parser.Realms.At(0)->Kdcs));
    EXPECT_STREQ("corp.example", parser.Realms.At(0)->DefaultDomain.CStr());
    PackedStringList kdcs;
    ASSERT_EQ(0, parser.FindKdcs("corp", kdcs));
    EXPECT_EQ(2, kdcs.Count());
    ASSERT_EQ(0, parser.FindKdcs("OTHER", kdcs));
    EXPECT_EQ(0, kdcs.Count());
  }
}

TEST_F(Krb5ConfigFile, SectionsAreMatchedExactlyAndReadOnce) {
  ASSERT_EQ(0, Parse("# comment\n; also a comment\n[ realms ]\nA = {\nkdc = a\n}\n"
                     "[libdefaults]\ndefault_realm = FIRST\nDEFAULT_REALM = SECOND\n"
                     "[other]\nnot a key value line\n"
                     "[libdefaults]\ndefault_realm = LATER\n"));
  EXPECT_STREQ("SECOND", parser.DefaultRealm.CStr());  // the last line of the first section wins
  EXPECT_EQ(0, parser.Realms.Count());
}

TEST_F(Krb5ConfigFile, BlocksDomainRealmAndCapaths) {
  ASSERT_EQ(0, Parse("[realms]\nloose = value\nR1 = {\nkdc = k1\ninner = {\nkdc = k2\n}\nkdc = k3\n}\n"
                     "[domain_realm]\n.example.com = R1\nexample.com = R1\n"
                     "[capaths]\nR1 = {\nR2 = R3\nR4 = .\n}\n"));
  // One block level: "inner = {" opens the next block, its "}" closes it and
  // the rest of R1 lies outside any block.
  ASSERT_EQ(2, parser.Realms.Count());
  EXPECT_EQ((std::vector<std::string>{"k1"}), Items(parser.Realms.At(0)->Kdcs));
  EXPECT_STREQ("inner", parser.Realms.At(1)->Name.CStr());
  EXPECT_EQ((std::vector<std::string>{"k2"}), Items(parser.Realms.At(1)->Kdcs));
  EXPECT_EQ((std::vector<std::string>{".example.com", "R1", "example.com", "R1"}), Items(parser.DomainRealms));
  ASSERT_EQ(1, parser.Capaths.Count());
  EXPECT_STREQ("R1", parser.Capaths.At(0)->Name.CStr());
  EXPECT_EQ((std::vector<std::string>{"R2", "R4"}), Items(parser.Capaths.At(0)->Targets));
  EXPECT_EQ((std::vector<std::string>{"R3", "."}), Items(parser.Capaths.At(0)->Intermediates));
}

TEST_F(Krb5ConfigFile, LineWithoutEqualsIsRefusedKeepingWhatCameBefore) {
  EXPECT_EQ(202, Parse("[libdefaults]\ndefault_realm = CORP\n[realms]\nCORP = {\nkdc = one\nBROKEN\n}\n"));
  EXPECT_STREQ("Invalid Krb5 config file", parser.lastErrorText.CStr());
  EXPECT_STREQ("CORP", parser.DefaultRealm.CStr());
  ASSERT_EQ(1, parser.Realms.Count());
  EXPECT_EQ(1, parser.Realms.At(0)->Kdcs.Count());
  EXPECT_EQ(202, Parse("[libdefaults]\nCORP.EXAMPLE\n"));
}

TEST_F(Krb5ConfigFile, EmptyPathClearsAndMissingFileFails) {
  ASSERT_EQ(0, Parse("[libdefaults]\ndefault_realm = CORP\n[realms]\nCORP = {\nkdc = a\n}\n"));
  EXPECT_EQ(0, parser.Parse(""));
  EXPECT_TRUE(parser.Path.IsEmpty());
  EXPECT_TRUE(parser.DefaultRealm.IsEmpty());
  EXPECT_EQ(0, parser.Realms.Count());
  EXPECT_NE(0, parser.Parse(Path("missing.conf").c_str()));
}

}  // namespace
}  // namespace velquor
