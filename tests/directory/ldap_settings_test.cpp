// The LDAP engine's attribute rows as the host reads them (GUID and SID
// values as text), its configuration names and what its reset keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "test_util.h"

namespace velquor {
namespace {

struct Vector {
  std::string kind, bytes, text;
};

std::vector<Vector> ReadVectors() {
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/ldap/friendly_values.txt");
  std::vector<Vector> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Vector v;
    std::string hex;
    fields >> v.kind >> hex >> v.text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      v.bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    out.push_back(v);
  }
  return out;
}

std::string Value(LdapClientEngine& e, int row) {
  const char* bytes = nullptr;
  int length = -1;
  EXPECT_EQ(e.GetAttrValue(row, bytes, length), 0);
  return std::string(bytes, static_cast<std::size_t>(length));
}

void SetRow(LdapClientEngine& e, int row, const char* type, const std::string& value) {
  if (e.AttrCount() <= row) e.SetAttrCount(row + 1);
  e.SetAttrType(row, type);
  e.SetAttrValue(row, value.data(), static_cast<int>(value.size()));
}

std::string Query(LdapClientEngine& e, const char* name) {
  const char* answer = nullptr;
  EXPECT_EQ(e.Configure(name, answer), 0) << name;
  return answer != nullptr ? answer : "";
}

TEST(LdapAttributes, FriendlyGuidAndSidText) {
  const std::vector<Vector> vectors = ReadVectors();
  ASSERT_GE(vectors.size(), 6u);
  LdapClientEngine e;
  const char* answer = nullptr;
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.text);
    const char* type = v.kind == "sid" ? "objectSid" : "objectGUID";
    e.SetAttrCount(0);
    SetRow(e, 0, type, v.bytes);
    SetRow(e, 1, "", v.bytes);  // a further value of the same attribute
    e.Configure("FriendlyGUID=False", answer);
    e.Configure("FriendlySID=False", answer);
    EXPECT_EQ(Value(e, 0), v.bytes);
    e.Configure(v.kind == "sid" ? "FriendlySID=True" : "FriendlyGUID=True", answer);
    EXPECT_EQ(Value(e, 0), v.text);
    EXPECT_EQ(Value(e, 1), v.text);
    ByteString byType;
    EXPECT_EQ(e.GetAttrValueByType(type, byType), 0);
    EXPECT_EQ(test_util::Str(byType), v.text);
    EXPECT_EQ(e.GetAttrValueByType("objectsid", byType), 0);  // types match case-sensitively
    EXPECT_EQ(test_util::Str(byType), "");
  }
}

TEST(LdapAttributes, ValuesThatStayRaw) {
  LdapClientEngine e;
  const char* answer = nullptr;
  e.Configure("FriendlyGUID=yes", answer);
  e.Configure("FriendlySID=1", answer);
  const std::string sixteen(16, '\x11');
  const struct {
    const char* type;
    std::string value;
  } cases[] = {
      {"objectGUID", std::string(15, '\x11')},         // shorter than a GUID
      {"GUID", sixteen},                               // converted: the type is the suffix itself
      {"objectguid", sixteen},                         // suffix compared case-sensitively
      {"objectSid", std::string("\x01\x05\0\0\0\0\0\x05", 8) + std::string(8, 'x')},  // 5 promised, 2 held
      {"objectSid", std::string("\x01\x00\0\0\0\0\0", 7)},                            // shorter than 8
      {"cn", sixteen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    e.SetAttrCount(0);
    SetRow(e, 0, c.type, c.value);
    if (std::string(c.type) == "GUID") {
      EXPECT_EQ(Value(e, 0), "11111111-1111-1111-1111-111111111111");
    } else {
      EXPECT_EQ(Value(e, 0), c.value);
    }
  }
  // A SID without sub-authorities ends at the authority.
  e.SetAttrCount(0);
  SetRow(e, 0, "objectSid", std::string("\x01\x00\0\0\0\0\0\x05", 8));
  EXPECT_EQ(Value(e, 0), "S-1-5");
}

TEST(LdapAttributes, IndexChecks) {
  LdapClientEngine e;
  SetRow(e, 0, "cn", "x");
  EXPECT_EQ(e.SetAttrCount(0), 0);
  const char* bytes = nullptr;
  int length = -1;
  EXPECT_EQ(e.GetAttrValue(0, bytes, length), kLdapAttributeIndexError);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Invalid attribute index (out of range).");
  EXPECT_STREQ(e.GetAttrType(-1), "");
  EXPECT_EQ(e.CheckAttrIndex(0), kLdapAttributeIndexError);
  EXPECT_EQ(e.SetAttrType(0, "cn"), kLdapAttributeIndexError);
  SetRow(e, 0, "cn", "x");
  EXPECT_EQ(e.CheckAttrIndex(0), 0);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "");
  EXPECT_EQ(e.SetAttrModOp(0, 0x102), 0);  // the low byte is kept
  EXPECT_EQ(e.GetAttrModOp(0), 2);
}

TEST(LdapSettings, ConfigNames) {
  LdapClientEngine e;
  const char* answer = nullptr;
  EXPECT_EQ(Query(e, "IncludeSearchReferences"), "False");
  EXPECT_EQ(e.Configure("includesearchreferences=TRUE", answer), 0);
  EXPECT_TRUE(e.IncludeSearchReferences);
  EXPECT_EQ(Query(e, "IncludeSearchReferences"), "True");
  const struct {
    const char* set;
    int stored;
  } mechanisms[] = {{"AuthMechanism=5", 0}, {"AuthScheme=7", 7}, {"AuthMechanism=6", 6}, {"AuthScheme=-1", 0},
                    {"AuthMechanism=3", 3}};
  for (const auto& m : mechanisms) {
    EXPECT_EQ(e.Configure(m.set, answer), 0);
    EXPECT_EQ(e.AuthMechanism, m.stored) << m.set;
    EXPECT_EQ(Query(e, "AuthScheme"), std::to_string(m.stored));
  }
  // Single-result mode keeps the page size at 0.
  EXPECT_EQ(e.SetPageSize(50), 0);
  EXPECT_EQ(e.Configure("SingleResultMode=yes", answer), 0);
  EXPECT_EQ(e.PageSize, 0);
  EXPECT_EQ(e.SetPageSize(50), 0);
  EXPECT_EQ(e.PageSize, 0);
  EXPECT_EQ(Query(e, "SingleResultMode"), "True");
  EXPECT_EQ(e.Configure("RequestControls=1.2.840.113556.1.4.417 -", answer), 0);
  EXPECT_EQ(Query(e, "RequestControls"), "1.2.840.113556.1.4.417 -");
  EXPECT_EQ(e.Configure("ResponseControls=1.2.3 0aff", answer), 0);
  EXPECT_EQ(Query(e, "ResponseControls"), "1.2.3 0aff");
  EXPECT_EQ(e.Configure("UsersDN=CN=Users,DC=corp", answer), 0);
  EXPECT_EQ(e.Configure("ComputersDN=CN=Computers,DC=corp", answer), 0);
  EXPECT_EQ(Query(e, "UsersDN"), "CN=Users,DC=corp");
  EXPECT_EQ(Query(e, "FriendlyGUID"), "False");
  EXPECT_EQ(e.Configure("FriendlySID=on", answer), 0);  // only TRUE, yes and 1 are true
  EXPECT_FALSE(e.FriendlySID);
  EXPECT_EQ(Query(e, "SelectWaitMillis"), "20");  // the connection level's names go on working
  EXPECT_EQ(e.Configure("NoSuchLdapSetting=1", answer), -1);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Unknown config setting.");
}

TEST(LdapSettings, ResetKeepsContainersControlsAndSortOrder) {
  LdapClientEngine e;
  const char* answer = nullptr;
  e.Configure("UsersDN=CN=Users,DC=corp", answer);
  e.Configure("ComputersDN=CN=Computers,DC=corp", answer);
  e.Configure("RequestControls=1.2.3 -", answer);
  e.Configure("FriendlyGUID=True", answer);
  e.Configure("SingleResultMode=True", answer);
  e.Configure("IncludeSearchReferences=True", answer);
  ASSERT_EQ(e.SetSortAttributes("sn"), 0);
  const int sortLength = e.SortControl.Length();
  ASSERT_GT(sortLength, 0);
  e.PageCookie.Assign("cookie");
  e.ReferenceURLs.AppendText("ldap://x/");
  e.DN.Assign("cn=x");
  e.SearchScope = 0;
  e.MessageId = 9;
  e.LDAPVersion = 2;
  e.SetAuthMechanism(1);
  SetRow(e, 0, "cn", "x");
  ASSERT_EQ(e.ResetComponent(), 0);
  EXPECT_EQ(test_util::Str(e.UsersDN), "CN=Users,DC=corp");
  EXPECT_EQ(test_util::Str(e.ComputersDN), "CN=Computers,DC=corp");
  EXPECT_EQ(Query(e, "RequestControls"), "1.2.3 -");
  EXPECT_EQ(test_util::Str(e.SortAttributes), "sn");
  EXPECT_EQ(e.SortControl.Length(), sortLength);
  EXPECT_EQ(test_util::Str(e.PageCookie), "cookie");
  EXPECT_EQ(e.ReferenceURLs.Count(), 1);
  EXPECT_FALSE(e.FriendlyGUID);
  EXPECT_FALSE(e.SingleResultMode);
  EXPECT_EQ(Query(e, "IncludeSearchReferences"), "False");
  EXPECT_EQ(test_util::Str(e.DN), "");
  EXPECT_EQ(e.AttrCount(), 0);
  EXPECT_EQ(e.SearchScope, 2);
  EXPECT_EQ(e.MessageId, 1);
  EXPECT_EQ(e.LDAPVersion, 3);
  EXPECT_EQ(e.AuthMechanism, 0);
  EXPECT_EQ(e.RemotePort, 389);
  EXPECT_EQ(e.GetTimeout(), 60);
  EXPECT_EQ(e.DeleteOldRDN, 1);
  EXPECT_EQ(e.SearchReturnValues, 1);
  EXPECT_EQ(test_util::Str(e.UserFilter), "objectclass=user");
}

TEST(LdapSettings, CodePageFollowsTheProtocolVersion) {
  LdapClientEngine e;
  const char* answer = nullptr;
  e.Configure("CodePage=1252", answer);
  EXPECT_EQ(e.GetCodePage(), 65001);
  e.LDAPVersion = 2;
  EXPECT_EQ(e.GetCodePage(), 1252);
  EXPECT_EQ(Query(e, "CodePage"), "1252");
}

}  // namespace
}  // namespace velquor
