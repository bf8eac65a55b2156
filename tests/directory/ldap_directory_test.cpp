// The directory operations against slapd with a small Active Directory
// like schema (users, groups and computers with memberOf, primaryGroupID
// and unicodePwd; defaultNamingContext in the root DSE): the four lists,
// the password change over TLS, moving an entry with an escaped RDN, the
// extended request, and the failures before any request.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/slapd_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using namespace ldap_test;

// Calls the client engine directly, without the C functions, and compares the events it fires as
// lines of text. Tree and the schema below give slapd its data; the fixture loads them once for
// the suite, and each test gets a new engine and a new event log. As the tests change entries on
// that shared server, each works on users of its own where it writes. The server takes updates
// only over TLS, so the tests that write switch to it first, while the lists run over the plain
// port.
constexpr char kUsers[] = "CN=Users,dc=example,dc=com";

// Attribute types come before the object classes that name them, since slapd reads definitions in
// order. memberOf is an ordinary attribute here, so the server doesn't derive it from group
// entries and the tree must state it on each user. unicodePwd has an equality rule because the
// password change deletes the old value by naming it.
constexpr char kSchema[] =
    "attributetype ( 2.25.1104.1 NAME 'defaultNamingContext' EQUALITY distinguishedNameMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 SINGLE-VALUE )\n"
    "attributetype ( 2.25.1104.2 NAME 'memberOf' EQUALITY distinguishedNameMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 )\n"
    "attributetype ( 2.25.1104.3 NAME 'primaryGroupID' EQUALITY integerMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )\n"
    "attributetype ( 2.25.1104.4 NAME 'unicodePwd' EQUALITY octetStringMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 )\n"
    "attributetype ( 2.25.1104.5 NAME 'operatingSystem' EQUALITY caseIgnoreMatch\n"
    "  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )\n"
    "attributetype ( 2.25.1104.6 NAME 'lastLogon' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 )\n"
    "attributetype ( 2.25.1104.7 NAME 'logonCount' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 )\n"
    "objectclass ( 2.25.1104.20 NAME 'user' SUP top STRUCTURAL MUST cn\n"
    "  MAY ( name $ description $ distinguishedName $ memberOf $ primaryGroupID $ unicodePwd $ lastLogon ) )\n"
    "objectclass ( 2.25.1104.21 NAME 'group' SUP top STRUCTURAL MUST cn\n"
    "  MAY ( name $ description $ distinguishedName $ member ) )\n"
    "objectclass ( 2.25.1104.22 NAME 'computer' SUP top STRUCTURAL MUST cn\n"
    "  MAY ( name $ distinguishedName $ operatingSystem $ lastLogon $ logonCount ) )\n"
    "objectclass ( 2.25.1104.23 NAME 'container' SUP top STRUCTURAL MUST cn )\n";

// The password value as the server stores it: quoted, UTF-16LE.
std::string UnicodePwd(const std::string& password) {
  // Each byte is followed by a zero byte, which is UTF-16LE for ASCII only. "old1" with its quotes
  // is 6 characters and becomes 12 bytes; the expected value of a password with other characters
  // has to be written out by hand.
  std::string out;
  for (char c : "\"" + password + "\"") {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Password values contain zero bytes, which LDIF can carry only as base64 after a double colon.
std::string Base64(const std::string& bytes) {
  ByteString out;
  out.AppendBase64(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0);
  return test_util::Str(out);
}

// Builds the LDIF text. Containers come before their entries, as a parent must exist when its
// child is added, and a blank line ends each record.
std::string Tree() {
  // The comma belongs to the name and is escaped in the DN, or it would begin a new RDN. The
  // parentheses need no escape in a DN but do in a search filter, so this one group exercises both
  // kinds of escaping.
  const std::string rnd = "CN=R&D\\, Europe (west),CN=Users,dc=example,dc=com";
  std::string t =
      "dn: dc=example,dc=com\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n"
      "dn: CN=Users,dc=example,dc=com\nobjectClass: container\ncn: Users\n\n"
      "dn: CN=Computers,dc=example,dc=com\nobjectClass: container\ncn: Computers\n\n"
      "dn: CN=Archive,dc=example,dc=com\nobjectClass: container\ncn: Archive\n\n";
  // Name and DN are passed separately because cn holds the plain text while the DN holds the
  // escaped form.
  auto group = [&](const std::string& cn, const std::string& dn, const std::string& description) {
    t += "dn: " + dn + "\nobjectClass: group\ncn: " + cn + "\nname: " + cn + "\ndescription: " + description +
         "\ndistinguishedName: " + dn + "\n\n";
  };
  group("Domain Users", "CN=Domain Users,CN=Users,dc=example,dc=com", "All domain users");
  group("Staff", "CN=Staff,CN=Users,dc=example,dc=com", "Staff members");
  group("R&D, Europe (west)", rnd, "Research");
  // The DN is put together without escaping, so this helper suits only names with no special
  // characters; "dave, jr." is written out below for that reason.
  auto user = [&](const std::string& cn, int primary, std::vector<std::string> memberOf, const std::string& pwd) {
    const std::string dn = "CN=" + cn + ",CN=Users,dc=example,dc=com";
    t += "dn: " + dn + "\nobjectClass: user\ncn: " + cn + "\nname: " + cn + "\ndescription: user " + cn +
         "\ndistinguishedName: " + dn + "\nprimaryGroupID: " + std::to_string(primary) + "\nlastLogon: 42\n";
    for (const std::string& g : memberOf) t += "memberOf: " + g + "\n";
    if (!pwd.empty()) t += "unicodePwd:: " + Base64(UnicodePwd(pwd)) + "\n";
    t += "\n";
  };
  // ann and bob belong to Domain Users only through the number 513; no memberOf says so. carl's
  // 1000 matches none of the groups, so his list has no primary group. Only ann starts with a
  // password.
  user("ann", 513, {"CN=Staff,CN=Users,dc=example,dc=com", rnd}, "old1");
  user("bob", 513, {"CN=Staff,CN=Users,dc=example,dc=com"}, "");
  user("carl", 1000, {rnd}, "");
  // With neither memberOf nor primaryGroupID, this user appears in no group's member list and is
  // free to be moved and renamed.
  t += "dn: CN=dave\\, jr.,CN=Users,dc=example,dc=com\nobjectClass: user\ncn: dave, jr.\n\n";
  auto computer = [&](const std::string& cn, const std::string& os, int count) {
    const std::string dn = "CN=" + cn + ",CN=Computers,dc=example,dc=com";
    t += "dn: " + dn + "\nobjectClass: computer\ncn: " + cn + "\nname: " + cn + "\ndistinguishedName: " + dn +
         "\noperatingSystem: " + os + "\nlastLogon: 77\nlogonCount: " + std::to_string(count) + "\n\n";
  };
  // The two computers differ in their logon count, and the 0 of ws2 checks that a zero is reported
  // like another number.
  computer("ws1", "Debian GNU/Linux", 7);
  computer("ws2", "FreeBSD", 0);
  return t;
}

// Writes each callback as one line with "|" between the fields, so a test can compare whole events
// at once. Plain search results are logged too, which is how a test notices when an internal
// search of a directory operation leaks out to the host.
struct Events : LdapEventInterface {
  int FireGroupList(const char* name, const char* description, const char* dn) override {
    log.push_back(std::string("group ") + name + "|" + description + "|" + dn);
    return 0;
  }
  int FireUserList(const char* name, const char* description, const char* lastLogon, const char* memberOf,
                   const char* dn) override {
    log.push_back(std::string("user ") + name + "|" + description + "|" + lastLogon + "|" + memberOf + "|" + dn);
    return 0;
  }
  int FireComputerList(const char* name, const char* os, const char* lastLogon, int count, const char* dn) override {
    log.push_back(std::string("computer ") + name + "|" + os + "|" + lastLogon + "|" + std::to_string(count) + "|" +
                  dn);
    return 0;
  }
  // The message id is left out of the line, so expectations don't depend on how many requests came
  // before.
  int FireSearchResult(int, const char* dn) override {
    log.push_back(std::string("result ") + dn);
    return 0;
  }
  int FireExtendedResponse(int, const char*, int code, const char*, const char* name, const char* value,
                           int length) override {
    log.push_back("extended " + std::to_string(code) + " " + name + " " +
                  std::string(value, static_cast<std::size_t>(length)));
    return 0;
  }
  int FireSSLServerAuthentication(const char*, int, const char* subject, const char*, const char*,
                                  int& accept) override {
    log.push_back(std::string("ssl ") + subject);
    // The answer is only ever raised to 1; otherwise the engine's own decision stands.
    if (acceptServer) accept = 1;
    return 0;
  }
  // Search results come in no promised order, so lists are compared sorted. A test that cares
  // about order reads log itself. An empty prefix matches every line, which also shows that
  // nothing else was fired.
  std::vector<std::string> Sorted(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  bool acceptServer = false;
  std::vector<std::string> log;
};

class LdapDirectory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = new SlapdPeer();
    char ldif[] = "/tmp/velquor_ad_ldif_XXXXXX";
    // mkstemp creates the file and writes its unique name into the array; the descriptor is closed
    // because the stream below opens the file by name.
    const int fd = mkstemp(ldif);
    if (fd < 0) {
      why_ = "no scratch file";
      return;
    }
    close(fd);
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete when Start reads it.
    std::ofstream(ldif) << Tree();
    // The root DSE file supplies defaultNamingContext, and update_tls=1 makes slapd refuse changes
    // on an unencrypted connection.
    why_ = peer_->Start(ldif, {},
                        {{"ad.schema", kSchema}, {"rootdse.ldif", "dn:\ndefaultNamingContext: dc=example,dc=com\n"}},
                        "include @DIR@/ad.schema\nrootDSE @DIR@/rootdse.ldif\nsecurity update_tls=1\n");
    // The file can go only after Start has returned, since the tree is loaded from it.
    unlink(ldif);
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
    engine_.SetEventInterface(&events_);
    Prepare(engine_, kSslStartNone, peer_->port());
  }
  // Static so that it also serves engines other than the fixture's. The timeout must not be 0, or
  // the directory operations would refuse to run.
  static void Prepare(LdapClientEngine& e, int mode, int port) {
    e.SetRemoteHost("127.0.0.1");
    e.SetRemotePort(port);
    e.SetSslStartMode(mode);
    e.SetTimeout(20, false);
    e.DN.Assign(kAdmin);
    e.Password.Assign(kAdminPassword);
  }
  // The server's own certificate is registered as the accepted one, so no handler has to agree to
  // it. Prepare then runs a second time to replace the plain port with the one where TLS starts at
  // once.
  void UseTls() {
    const std::string certificate = peer_->Certificate();
    ASSERT_EQ(engine_.SetSslAcceptServerCertEncoded(certificate.data(), static_cast<int>(certificate.size())), 0);
    Prepare(engine_, kSslStartImplicit, peer_->tlsPort());
  }
  // Reads with an engine of its own, so the rows, DN and event log of the engine under test stay
  // as the operation left them. The plain port is enough because only updates need TLS.
  std::string StoredPassword(const char* cn) {
    LdapClientEngine reader;
    Prepare(reader, kSslStartNone, peer_->port());
    reader.DN.Assign((std::string("CN=") + cn + "," + kUsers).c_str());
    // Scope 0 reads just the entry that DN names, and the filter matches whatever entry that is.
    reader.SearchScope = 0;
    reader.SearchFilter.Assign("(objectClass=*)");
    if (reader.PerformAction(kLdapSearch) != 0) return "search failed";
    // A user without a password gives a negative row and so an empty string. The length is passed
    // along because every second byte of an ASCII password is zero.
    const int row = reader.AttrType.IndexOf("unicodePwd", 0);
    return row < 0 ? "" : std::string(reader.AttrValue.GetItem(row), reader.AttrValue.GetItemLength(row));
  }

  static SlapdPeer* peer_;
  static std::string why_;
  LdapClientEngine engine_;
  Events events_;
};

SlapdPeer* LdapDirectory::peer_ = nullptr;
std::string LdapDirectory::why_;

TEST_F(LdapDirectory, ListsFindTheContainersThemselves) {
  ASSERT_EQ(engine_.ListGroups(), 0) << test_util::Str(engine_.lastErrorText);
  // One lookup fills in both containers, though only the groups were asked for.
  EXPECT_EQ(test_util::Str(engine_.UsersDN), "CN=Users,dc=example,dc=com");
  EXPECT_EQ(test_util::Str(engine_.ComputersDN), "CN=Computers,dc=example,dc=com");
  EXPECT_FALSE(engine_.IsConnected());  // bound for the list, unbound after
  EXPECT_EQ(events_.Sorted("group "),
            (std::vector<std::string>{
                "group Domain Users|All domain users|CN=Domain Users,CN=Users,dc=example,dc=com",
                "group R&D, Europe (west)|Research|CN=R&D\\, Europe (west),CN=Users,dc=example,dc=com",
                "group Staff|Staff members|CN=Staff,CN=Users,dc=example,dc=com"}));
  events_.log.clear();
  ASSERT_EQ(engine_.ListComputers(), 0);
  // The empty prefix takes the whole log, so this also shows that no search result was fired
  // beside the two computers.
  EXPECT_EQ(events_.Sorted(""),
            (std::vector<std::string>{
                "computer ws1|Debian GNU/Linux|77|7|CN=ws1,CN=Computers,dc=example,dc=com",
                "computer ws2|FreeBSD|77|0|CN=ws2,CN=Computers,dc=example,dc=com"}));
}

TEST_F(LdapDirectory, GroupMembersAndGroupsOfAUser) {
  // Here the host binds first, unlike in the lists above, so the operation works on a connection
  // that it must not close.
  ASSERT_EQ(engine_.PerformAction(kLdapBind), 0);
  const struct {
    const char* group;
    std::vector<std::string> users;
  } cases[] = {
      {"Domain Users", {"ann", "bob"}},       // by primaryGroupID 513
      {"Staff", {"ann", "bob"}},
      {"R&D, Europe (west)", {"ann", "carl"}},  // the name escaped for the DN, then for the filter
      {"Nobody", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    events_.log.clear();
    // A group that doesn't exist is no error: "Nobody" returns 0 with an empty list.
    ASSERT_EQ(engine_.ListGroupMembers(c.group), 0) << test_util::Str(engine_.lastErrorText);
    EXPECT_EQ(engine_.ResultCode, 0);
    std::vector<std::string> names;
    // The name starts after "user ", at index 5, and ends at the first "|". In "user ann|..." that
    // is index 8, so 3 characters are taken.
    for (const std::string& line : events_.Sorted("user ")) names.push_back(line.substr(5, line.find('|') - 5));
    EXPECT_EQ(names, c.users);
  }
  EXPECT_TRUE(engine_.IsConnected());  // the host's connection stays open
  events_.log.clear();
  ASSERT_EQ(engine_.ListUserGroups("ann"), 0);
  // No SearchResult from the internal searches; the primary group last.
  ASSERT_EQ(events_.log.size(), 3u);
  // Read from log and not from Sorted, because the position is what matters: ann's two memberOf
  // groups come first and the one found by number 513 last.
  EXPECT_EQ(events_.log[2], "group Domain Users|All domain users|CN=Domain Users,CN=Users,dc=example,dc=com");
  EXPECT_EQ(events_.Sorted("group ").size(), 3u);
  events_.log.clear();
  ASSERT_EQ(engine_.ListUserGroups("carl"), 0);
  // No group matches carl's primary number 1000, so only his memberOf group is listed and the call
  // still succeeds.
  EXPECT_EQ(events_.log, (std::vector<std::string>{
                             "group R&D, Europe (west)|Research|CN=R&D\\, Europe (west),CN=Users,dc=example,dc=com"}));
}

// The password change over TLS: a delete of the old value and an add of the
// new one, or one replace without an old password.
TEST_F(LdapDirectory, ChangePasswordOverTls) {
  UseTls();
  // The new password is given in UTF-8, with two bytes for its second character, to show that it
  // is converted and not just padded with zeros.
  ASSERT_EQ(engine_.ChangePassword("ann", "old1", "n\xc3\xa9w2"), 0) << test_util::Str(engine_.lastErrorText);
  EXPECT_EQ(engine_.ResultCode, 0) << test_util::Str(engine_.ResultDescription);
  // Six UTF-16 units, quotes included, make 12 bytes; the two UTF-8 bytes C3 A9 become the single
  // unit E9 00. The literal is split before the 2 because "\02" would be read as one octal escape.
  EXPECT_EQ(StoredPassword("ann"), std::string("\"\0n\0\xe9\0w\0" "2\0\"\0", 12));
  ASSERT_EQ(engine_.AttrCount(), 2);
  // The request's rows remain readable afterwards: 1 is a delete and 0 an add, in that order.
  EXPECT_EQ(engine_.GetAttrModOp(0), 1);
  EXPECT_EQ(engine_.GetAttrModOp(1), 0);
  // The operation leaves DN at the user's entry; the next one binds as the
  // manager again.
  EXPECT_EQ(test_util::Str(engine_.DN), "CN=ann,CN=Users,dc=example,dc=com");
  engine_.DN.Assign(kAdmin);
  // The call returns 0 because the exchange itself worked; the server's refusal is in ResultCode.
  // Both changes travel in one modify request, which applies as a whole or not at all, so the new
  // password isn't added either.
  ASSERT_EQ(engine_.ChangePassword("ann", "wrong", "x"), 0);
  EXPECT_EQ(engine_.ResultCode, 16);  // no such value to delete
  engine_.DN.Assign(kAdmin);
  // bob has no password yet. An empty old one leads to a single replace, which also works when the
  // attribute is absent.
  ASSERT_EQ(engine_.ChangePassword("bob", "", "fresh"), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  ASSERT_EQ(engine_.AttrCount(), 1);
  EXPECT_EQ(engine_.GetAttrModOp(0), 2);
  EXPECT_EQ(StoredPassword("bob"), UnicodePwd("fresh"));
}

// The container is looked up over a second connection made like the
// host's: here implicit TLS with an accepted certificate, and StartTLS
// accepted in the host's SSLServerAuthentication handler.
TEST_F(LdapDirectory, DiscoveryConnectsAsTheHostDoes) {
  UseTls();
  // The handler would not accept the server here, so the lookup connection succeeds only if it
  // carries over the accepted certificate.
  ASSERT_EQ(engine_.ListComputers(), 0) << test_util::Str(engine_.lastErrorText);
  EXPECT_EQ(test_util::Str(engine_.ComputersDN), "CN=Computers,dc=example,dc=com");
  EXPECT_EQ(events_.Sorted("computer ").size(), 2u);

  LdapClientEngine engine;
  Events events;
  // Must be set before the first connection, as the question comes during the handshake. No
  // certificate is registered on this engine, so the handler's answer decides.
  events.acceptServer = true;
  engine.SetEventInterface(&events);
  // The plain port with explicit mode: the connection is upgraded to TLS before the update, which
  // the server would otherwise refuse.
  Prepare(engine, kSslStartExplicit, peer_->port());
  ASSERT_EQ(engine.ChangePassword("carl", "", "pw"), 0) << test_util::Str(engine.lastErrorText);
  EXPECT_EQ(engine.ResultCode, 0);
  // Both connections asked the host about the certificate.
  EXPECT_EQ(events.Sorted("ssl "), (std::vector<std::string>{"ssl CN=localhost", "ssl CN=localhost"}));
}

TEST_F(LdapDirectory, MoveToDnWithAnEscapedRdn) {
  UseTls();
  ASSERT_EQ(engine_.PerformAction(kLdapBind), 0);  // as the manager: DN then names the entry
  engine_.DN.Assign("CN=dave\\, jr.,CN=Users,dc=example,dc=com");
  // Set to 0 so that the 1 expected after the move shows that MoveToDN sets it itself.
  engine_.DeleteOldRDN = 0;
  ASSERT_EQ(engine_.MoveToDN("CN=Archive,dc=example,dc=com"), 0);
  EXPECT_EQ(engine_.ResultCode, 0) << test_util::Str(engine_.ResultDescription);
  // The new RDN is the first part of the old DN. The split must pass over the escaped comma, or it
  // would stop at "CN=dave\".
  EXPECT_EQ(test_util::Str(engine_.NewRDN), "CN=dave\\, jr.");
  EXPECT_EQ(engine_.NewSuperior.Length(), 0);
  EXPECT_EQ(engine_.DeleteOldRDN, 1);
  engine_.DN.Assign("CN=Archive,dc=example,dc=com");
  engine_.SearchScope = 1;
  ASSERT_EQ(engine_.Search("(cn=dave, jr.)"), 0);
  // The server writes the comma as \2C where the request wrote a backslash and a comma; both spell
  // the same name.
  EXPECT_EQ(events_.log, (std::vector<std::string>{"result cn=dave\\2C jr.,cn=Archive,dc=example,dc=com"}));
  events_.log.clear();
  engine_.DN.Assign("CN=dave\\, jr.,CN=Archive,dc=example,dc=com");
  ASSERT_EQ(engine_.ModifyRDN("CN=dave2"), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  ASSERT_EQ(engine_.ExtendedRequest("1.3.6.1.4.1.4203.1.11.3", "", 0), 0);  // Who am I?
  // The two spaces enclose the empty response name. The log was cleared before the rename, so this
  // also shows that ModifyRDN fired none of the logged events.
  EXPECT_EQ(events_.log, (std::vector<std::string>{"extended 0  dn:cn=admin,dc=example,dc=com"}));
}

TEST(LdapDirectoryOperations, RefusedBeforeAnyRequest) {
  LdapClientEngine e;
  e.SetTimeout(0, false);
  // The initialisers run in order, and no host is set on this engine: the timeout of 0 is refused
  // before that could matter. The text checked below is that of the last call.
  const int codes[] = {e.ListGroups(), e.ListComputers(), e.ListGroupMembers("x"), e.ListUserGroups("x"),
                       e.ChangePassword("x", "", "y")};
  for (int rc : codes) EXPECT_EQ(rc, 702);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "This operation cannot be performed in a non-blocking manner.");
  // A millisecond timeout below one second is non-blocking too.
  const char* answer = nullptr;
  e.Configure("TimeoutInMilliseconds=True", answer);
  // With the unit switched, 500 means half a second. Without the switch it would be 500 seconds, a
  // blocking timeout, and the refusal would not come.
  e.SetTimeout(500, false);
  EXPECT_EQ(e.ListGroups(), 702);
}

}  // namespace
}  // namespace velquor
