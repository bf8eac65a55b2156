// The LDAP component through its exported functions: creation defaults,
// indexed properties and refused values, and a session with slapd (connect
// binds, search, the attribute rows, single-result mode, paused data, the
// directory operations' failures) with the events as the host sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "directory/slapd_peer.h"
#include "test_util.h"
#include "velquor/directory/ldap.h"

namespace velquor {
namespace {

using namespace ldap_test;

// Drives the LDAP component through its C functions and checks what comes back by comparing plain
// text lines. A Host owns one component handle; its sink turns the events it receives into strings
// in a log, which the tests filter by prefix. The first two tests need no server. The others share
// one slapd and a small tree built once for the suite, while each test gets a Host of its own. DN
// serves first as the bind identity and then as the target of an operation, so a test binds before
// it points DN elsewhere.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// The component keeps the address of this object as the context of its events, so a Host can't be
// copied. The log and the certificate answer are declared before the handle and so exist before
// the component is created, and they outlive its destruction in the destructor body.
struct Host {
  std::vector<std::string> events;
  // At -1 the handler leaves the component's own decision in place; 0 or 1 is written back as the
  // host's answer.
  int acceptCertificate = -1;

  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    // Numbers travel in the pointer itself, so it is converted and not followed; only text
    // arguments are addresses.
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_LDAP_EVENT_CONNECTED: h.events.push_back("Connected " + num(0)); return 0;
      case VELQUOR_LDAP_EVENT_DISCONNECTED: h.events.push_back("Disconnected " + num(0)); return 0;
      case VELQUOR_LDAP_EVENT_RESULT: h.events.push_back("Result " + num(0) + " " + num(2) + " " + text(3)); return 0;
      case VELQUOR_LDAP_EVENT_SEARCHRESULT: h.events.push_back("SearchResult " + num(0) + " " + text(1)); return 0;
      case VELQUOR_LDAP_EVENT_SEARCHCOMPLETE:
        h.events.push_back("SearchComplete " + num(0) + " " + num(2));
        return 0;
      case VELQUOR_LDAP_EVENT_PITRAIL: h.events.push_back("PITrail " + num(0) + " " + text(1)); return 0;
      case VELQUOR_LDAP_EVENT_ERROR: h.events.push_back("Error " + num(0) + " " + text(1)); return 0;
      // The value may hold any bytes, so it is copied by its length. The byte just after it is
      // then read to record whether the component ended the value with a NUL, which a host reading
      // it as C text depends on.
      case VELQUOR_LDAP_EVENT_EXTENDEDRESPONSE: {
        const char* value = static_cast<const char*>(argv[5]);
        h.events.push_back("ExtendedResponse " + num(2) + " " + std::string(value, lens[5]) +
                           (value[lens[5]] == 0 ? " NUL" : " no NUL"));
        return 0;
      }
      case VELQUOR_LDAP_EVENT_SSLSERVERAUTHENTICATION:
        // The proposed answer in argv[4] is logged before it is replaced below, so the line shows
        // what the component would have decided by itself.
        h.events.push_back("SSLServerAuthentication " + text(1) + " " + num(4) + (lens[0] > 0 ? " cert" : " none"));
        // The array is the way back: the component reads the host's decision from the same slot
        // after the sink returns.
        if (h.acceptCertificate != -1) argv[4] = IntArg(h.acceptCertificate);
        return 0;
      // These two leave no line in the log, so tests that compare it don't depend on how many of
      // them arrive.
      case VELQUOR_LDAP_EVENT_SSLSTATUS:
      case VELQUOR_LDAP_EVENT_CONNECTIONSTATUS: return 0;
      default:
        // An event without a case of its own still shows up as "event N" when its id is below
        // 2000; higher ids are dropped.
        if (id < 2000) h.events.push_back("event " + std::to_string(id));
        return 0;
    }
  }
  Host() : handle(Velquor_LDAP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_LDAP_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The value is the returned pointer itself. A refused read that returns null therefore looks
  // like 0, and only Code() tells the two apart.
  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_LDAP_Get(handle, property, index, &length, nullptr));
  }
  // Reads up to the first NUL and turns null into an empty string, so a refused read and an empty
  // value look the same. A value with NULs inside needs Bytes, which goes by the reported length.
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_LDAP_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  std::string Bytes(int property, int index = 0) {
    int length = 0;
    const char* data = static_cast<const char*>(Velquor_LDAP_Get(handle, property, index, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<std::size_t>(length)) : "";
  }
  int SetInt(int property, int value, int index = 0) {
    return Velquor_LDAP_Set(handle, property, index, IntArg(value), 0);
  }
  // The length goes along with the pointer, so a value with a NUL inside arrives whole: "a\0b" is
  // sent as 3 bytes.
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_LDAP_Set(handle, property, index, value.c_str(), static_cast<int>(value.size()));
  }
  // The texts are taken by value because the arguments need writable pointers that last through
  // the call. One more null slot follows them for the result and is not counted: two texts make
  // three slots and a count of 2. The lengths stay 0, the texts being NUL-terminated.
  int Do(int method, std::vector<std::string> texts = {}) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    result = nullptr;
    const int rc =
        Velquor_LDAP_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
    result = args.back();
    return rc;
  }
  // "Name" asks for a setting and "Name=Value" changes it, which answers with an empty string. The
  // "(failed)" marker keeps a refused setting apart from that empty answer.
  std::string Config(const std::string& setting) {
    if (Do(VELQUOR_LDAP_METHOD_CONFIG, {setting}) != 0) return "(failed)";
    return result != nullptr ? static_cast<const char*>(result) : "";
  }
  int Code() { return Velquor_LDAP_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_LDAP_GetLastError(handle); }
  // Copies the matching lines and leaves the log as it is, so the same events can be looked at
  // again. The prefix must stand at the start: "Result" doesn't match "SearchResult", nor
  // "Connected" "Disconnected".
  std::vector<std::string> Take(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  void* handle;
  void* result = nullptr;
};

TEST(LdapComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } numbers[] = {
      {VELQUOR_LDAP_PROP_ACCEPTDATA, 1},       {VELQUOR_LDAP_PROP_ATTRCOUNT, 0},
      {VELQUOR_LDAP_PROP_AUTHMECHANISM, 0},    {VELQUOR_LDAP_PROP_CONNECTED, 0},
      {VELQUOR_LDAP_PROP_DELETEOLDRDN, 1},     {VELQUOR_LDAP_PROP_FIREWALLPORT, 0},
      {VELQUOR_LDAP_PROP_FIREWALLTYPE, 0},     {VELQUOR_LDAP_PROP_IDLE, 1},
      {VELQUOR_LDAP_PROP_LDAPVERSION, 3},      {VELQUOR_LDAP_PROP_MESSAGEID, 1},
      {VELQUOR_LDAP_PROP_PAGESIZE, 0},         {VELQUOR_LDAP_PROP_REFERENCECOUNT, 0},
      {VELQUOR_LDAP_PROP_SEARCHDEREFALIASES, 0}, {VELQUOR_LDAP_PROP_SEARCHRETURNVALUES, 1},
      {VELQUOR_LDAP_PROP_SEARCHSCOPE, 2},      {VELQUOR_LDAP_PROP_SEARCHSIZELIMIT, 0},
      {VELQUOR_LDAP_PROP_SEARCHTIMELIMIT, 0},  {VELQUOR_LDAP_PROP_SERVERPORT, 389},
      {VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORETYPE, 0}, {VELQUOR_LDAP_PROP_SSLCERTSTORETYPE, 0},
      {VELQUOR_LDAP_PROP_SSLENABLED, 0},       {VELQUOR_LDAP_PROP_SSLSTARTMODE, 3},
      {VELQUOR_LDAP_PROP_TIMEOUT, 60},
  };
  // The property number is streamed so that a failure names the row of the table it came from.
  for (const auto& n : numbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  for (int p : {VELQUOR_LDAP_PROP_DN, VELQUOR_LDAP_PROP_SERVERNAME, VELQUOR_LDAP_PROP_SORTATTRIBUTES,
                VELQUOR_LDAP_PROP_FIREWALLHOST, VELQUOR_LDAP_PROP_FIREWALLUSER, VELQUOR_LDAP_PROP_PASSWORD,
                VELQUOR_LDAP_PROP_SSLCERTSUBJECT, VELQUOR_LDAP_PROP_RESULTDN}) {
    EXPECT_EQ(h.Text(p), "") << p;
  }
  EXPECT_EQ(h.Bytes(VELQUOR_LDAP_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Bytes(VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  EXPECT_EQ(h.Config("IncludeSearchReferences"), "False");
  EXPECT_EQ(h.Config("TimeoutInMilliseconds=True"), "");
  EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_TIMEOUT), 60);  // the unit changes, the number stays
}

TEST(LdapComponent, IndexedAndRefusedProperties) {
  Host h;
  // The attribute rows: an index equal to the count is outside them.
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_ATTRCOUNT, 2), 0);
  // Row 1 is the last of two rows, so these calls test the highest index that is still accepted.
  EXPECT_EQ(h.SetText(VELQUOR_LDAP_PROP_ATTRTYPE, "cn", 1), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_ATTRMODOP, 2, 1), 0);
  EXPECT_EQ(h.SetText(VELQUOR_LDAP_PROP_ATTRVALUE, std::string("a\0b", 3), 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_LDAP_PROP_ATTRTYPE, 1), "cn");
  EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_ATTRMODOP, 1), 2);
  EXPECT_EQ(h.Bytes(VELQUOR_LDAP_PROP_ATTRVALUE, 1), std::string("a\0b", 3));
  // Two attribute rows exist, so index 2 is the first one outside them. A new component has no
  // references at all, so for those index 0 is already outside. The read gives nothing and the
  // reason must be fetched from the error code.
  for (int p : {VELQUOR_LDAP_PROP_ATTRTYPE, VELQUOR_LDAP_PROP_ATTRVALUE, VELQUOR_LDAP_PROP_REFERENCEURL}) {
    EXPECT_EQ(h.Text(p, p == VELQUOR_LDAP_PROP_REFERENCEURL ? 0 : 2), "") << p;
    EXPECT_EQ(h.Code(), 432) << p;
  }
  EXPECT_EQ(h.SetText(VELQUOR_LDAP_PROP_ATTRTYPE, "x", 2), 432);
  // The separate index check reports 280 for the index that a read or a write refuses with 432.
  EXPECT_EQ(Velquor_LDAP_CheckIndex(h.handle, VELQUOR_LDAP_PROP_ATTRTYPE, 2), 280);
  EXPECT_EQ(Velquor_LDAP_CheckIndex(h.handle, VELQUOR_LDAP_PROP_ATTRTYPE, 1), 0);
  // The Attr method reads the first row of a type.
  EXPECT_EQ(h.Do(VELQUOR_LDAP_METHOD_ATTR, {"cn"}), 0);
  // Row 1 holds "a\0b"; read as C text it ends at the NUL, which leaves "a".
  EXPECT_EQ(std::string(static_cast<const char*>(h.result)), "a");
  // Setting 5 succeeds but reads back as 0, while 7 is kept. The return code alone doesn't tell a
  // host which mechanism is in force.
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_AUTHMECHANISM, 5), 0);
  EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_AUTHMECHANISM), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_AUTHMECHANISM, 7), 0);
  EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_AUTHMECHANISM), 7);
  // The client certificate refuses the security-key store types; the
  // accepted server certificate takes them.
  for (int type : {20, 23}) {
    EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_SSLCERTSTORETYPE, type), VELQUOR_LDAP_ERR_STORE_TYPE);
    EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
    // A refused store type leaves the earlier one, here the default 0, in place.
    EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_SSLCERTSTORETYPE), 0);
    EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORETYPE, type), 0);
    EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORETYPE), type);
  }
  for (int p : {VELQUOR_LDAP_PROP_ACCEPTDATA, VELQUOR_LDAP_PROP_IDLE, VELQUOR_LDAP_PROP_RESULTCODE,
                VELQUOR_LDAP_PROP_RESULTDN, VELQUOR_LDAP_PROP_REFERENCECOUNT, VELQUOR_LDAP_PROP_SSLSERVERCERTSUBJECT,
                VELQUOR_LDAP_PROP_SSLCERTISSUER}) {
    // These properties are results or states of the component, and a host's attempt to write them
    // answers -1.
    EXPECT_EQ(h.SetInt(p, 1), -1) << p;
  }
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_SSLENABLED, 1), 0);
  // Turning SSLEnabled on also moves the start mode, from its default 3 to 0, so the order in
  // which a host sets the two matters.
  EXPECT_EQ(h.Int(VELQUOR_LDAP_PROP_SSLSTARTMODE), 0);
  // A timeout of 0 makes the component non-blocking. ListGroups is then refused at once, though no
  // server name has been set either.
  EXPECT_EQ(h.SetInt(VELQUOR_LDAP_PROP_TIMEOUT, 0), 0);
  EXPECT_EQ(h.Do(VELQUOR_LDAP_METHOD_LISTGROUPS), VELQUOR_LDAP_ERR_NON_BLOCKING);
  EXPECT_EQ(h.LastError(), "This operation cannot be performed in a non-blocking manner.");
}

class LdapComponentSlapd : public ::testing::Test {
 protected:
  // Runs once for the suite. A failure is kept as text in why_, and SetUp then skips the tests
  // with that reason instead of failing each of them. The tree is built through the component
  // itself, by a Host that is gone before the first test.
  static void SetUpTestSuite() {
    peer_ = new SlapdPeer();
    why_ = peer_->Start();
    if (!why_.empty()) return;
    Host h;
    h.SetText(VELQUOR_LDAP_PROP_SERVERNAME, "127.0.0.1");
    h.SetInt(VELQUOR_LDAP_PROP_SERVERPORT, peer_->port());
    h.SetText(VELQUOR_LDAP_PROP_DN, kAdmin);
    h.SetText(VELQUOR_LDAP_PROP_PASSWORD, kAdminPassword);
    auto add = [&](const char* dn, std::vector<std::pair<std::string, std::string>> rows) {
      // The count comes first because a row at or beyond it is refused.
      h.SetInt(VELQUOR_LDAP_PROP_ATTRCOUNT, static_cast<int>(rows.size()));
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        h.SetText(VELQUOR_LDAP_PROP_ATTRTYPE, rows[i].first, i);
        h.SetText(VELQUOR_LDAP_PROP_ATTRVALUE, rows[i].second, i);
      }
      h.SetText(VELQUOR_LDAP_PROP_DN, dn);
      // Two things are checked: Do tells whether the exchange went through, and the result code
      // whether the server agreed to add the entry.
      return h.Do(VELQUOR_LDAP_METHOD_ADD) == 0 && h.Int(VELQUOR_LDAP_PROP_RESULTCODE) == 0;
    };
    // The conditions run from left to right: the bind must come while DN still names the manager,
    // and the base must exist before an entry is put under it.
    if (h.Do(VELQUOR_LDAP_METHOD_BIND) != 0 ||
        !add(kBase, {{"objectClass", "dcObject"}, {"", "organization"}, {"dc", "example"}, {"o", "Example"}}) ||
        !add("ou=people,dc=example,dc=com", {{"objectClass", "organizationalUnit"}, {"ou", "people"}})) {
      why_ = "cannot build the tree: " + h.LastError();
      return;
    }
    // The names are added in ascending order, so the descending order expected of the sorted
    // search can't be the order of insertion. The row without a type gives description a second
    // value, "e".
    for (const char* sn : {"alpha", "bravo", "charlie"}) {
      const std::string dn = std::string("cn=") + sn + ",ou=people,dc=example,dc=com";
      add(dn.c_str(), {{"objectClass", "inetOrgPerson"}, {"cn", sn}, {"sn", sn}, {"description", "d"}, {"", "e"}});
    }
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    // The skip leaves SetUp at once, so peer_ isn't asked for its port when the server never came
    // up.
    if (!why_.empty()) GTEST_SKIP() << why_;
    h_.SetText(VELQUOR_LDAP_PROP_SERVERNAME, "127.0.0.1");
    h_.SetInt(VELQUOR_LDAP_PROP_SERVERPORT, peer_->port());
    h_.SetText(VELQUOR_LDAP_PROP_DN, kAdmin);
    h_.SetText(VELQUOR_LDAP_PROP_PASSWORD, kAdminPassword);
    h_.SetInt(VELQUOR_LDAP_PROP_TIMEOUT, 20);
  }
  // Call it only after the bind: DN then becomes the search base, and a bind made later would use
  // ou=people as its identity. Clearing the log leaves only the events of what follows to be
  // counted.
  void PrepareSearch() {
    h_.SetText(VELQUOR_LDAP_PROP_DN, "ou=people,dc=example,dc=com");
    h_.SetInt(VELQUOR_LDAP_PROP_ATTRCOUNT, 0);
    h_.events.clear();
  }

  static SlapdPeer* peer_;
  static std::string why_;
  Host h_;
};

SlapdPeer* LdapComponentSlapd::peer_ = nullptr;
std::string LdapComponentSlapd::why_;

TEST_F(LdapComponentSlapd, ConnectBindsAndSearchFillsTheRows) {
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_CONNECT), 0) << h_.LastError();
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_CONNECTED), 1);
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_RESULTCODE), 0);
  ASSERT_EQ(h_.Take("Connected").size(), 1u);
  // The bind used message id 1, which is why the search below reports its entries and its end
  // under id 2.
  EXPECT_EQ(h_.Take("Result"), (std::vector<std::string>{"Result 1 0 [ok]"}));
  EXPECT_EQ(h_.Take("PITrail 0").size(), 1u);  // the bind, its password masked
  EXPECT_EQ(h_.Take("PITrail 0")[0].find(kAdminPassword), std::string::npos);
  PrepareSearch();
  // Scope 1 covers the direct children of the base and not the base itself.
  h_.SetInt(VELQUOR_LDAP_PROP_SEARCHSCOPE, 1);
  // The leading "-" asks for descending order and the part after the slash names the matching rule
  // to sort by, hence charlie, bravo, alpha.
  h_.SetText(VELQUOR_LDAP_PROP_SORTATTRIBUTES, "-sn/caseIgnoreOrderingMatch");
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_SEARCH, {"(sn=*)"}), 0);
  EXPECT_EQ(h_.Take("SearchResult"),
            (std::vector<std::string>{"SearchResult 2 cn=charlie,ou=people,dc=example,dc=com",
                                      "SearchResult 2 cn=bravo,ou=people,dc=example,dc=com",
                                      "SearchResult 2 cn=alpha,ou=people,dc=example,dc=com"}));
  EXPECT_EQ(h_.Take("SearchComplete"), (std::vector<std::string>{"SearchComplete 2 0"}));
  // The rows of the last entry: a multi-valued attribute continues untyped.
  const int count = static_cast<int>(h_.Int(VELQUOR_LDAP_PROP_ATTRCOUNT));
  std::string rows;
  for (int i = 0; i < count; ++i) {
    // Each row becomes "type=value;". The two values of description give "description=d;" and then
    // "=e;", because the second row has an empty type.
    rows += h_.Text(VELQUOR_LDAP_PROP_ATTRTYPE, i) + "=" + h_.Bytes(VELQUOR_LDAP_PROP_ATTRVALUE, i) + ";";
  }
  EXPECT_NE(rows.find("description=d;=e;"), std::string::npos) << rows;
  // The answer still names the manager although DN now holds the search base: changing DN after
  // the bind doesn't change who is bound.
  EXPECT_EQ(h_.Do(VELQUOR_LDAP_METHOD_EXTENDEDREQUEST, {"1.3.6.1.4.1.4203.1.11.3", ""}), 0);
  EXPECT_EQ(h_.Take("ExtendedResponse"),
            (std::vector<std::string>{"ExtendedResponse 0 dn:cn=admin,dc=example,dc=com NUL"}));
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_UNBIND), 0);
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_CONNECTED), 0);
  EXPECT_EQ(h_.Take("Disconnected").size(), 1u);
}

// In this mode Search returns while the entries are still to come. Each read of ResultDN fetches
// the next one and fires its event, and an empty name marks the end.
TEST_F(LdapComponentSlapd, SingleResultModeThroughResultDN) {
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_BIND), 0);
  EXPECT_EQ(h_.Config("SingleResultMode=True"), "");
  PrepareSearch();
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_SEARCH, {"(sn=*)"}), 0);
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_IDLE), 0);
  std::vector<std::string> dns;
  // The limit of 10 keeps the loop finite should the empty name never come; three entries are
  // expected.
  for (std::string dn; dns.size() < 10 && !(dn = h_.Text(VELQUOR_LDAP_PROP_RESULTDN)).empty();) dns.push_back(dn);
  // An empty name could also be a failed read, so the error code confirms that the list simply
  // ended.
  EXPECT_EQ(h_.Code(), 0);
  EXPECT_EQ(dns.size(), 3u);
  EXPECT_EQ(h_.Take("SearchResult").size(), 3u);
  EXPECT_EQ(h_.Take("SearchComplete").size(), 1u);
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_IDLE), 1);
}

TEST_F(LdapComponentSlapd, PauseDataHoldsResponsesUntilProcessData) {
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_BIND), 0);
  PrepareSearch();
  // Set after the bind, which still had to wait for its answer. From here Search returns at once
  // and responses are handled only in DoEvents.
  h_.SetInt(VELQUOR_LDAP_PROP_TIMEOUT, 0);
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_PAUSEDATA), 0);
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_ACCEPTDATA), 0);
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_SEARCH, {"(sn=*)"}), 0);
  // Ten turns give the responses a chance to arrive; with data paused none of them may reach the
  // host.
  for (int i = 0; i < 10; ++i) h_.Do(VELQUOR_LDAP_METHOD_DOEVENTS);
  EXPECT_TRUE(h_.Take("SearchResult").empty());
  ASSERT_EQ(h_.Do(VELQUOR_LDAP_METHOD_PROCESSDATA), 0);
  // The limit makes a missing SearchComplete end in a failed check rather than an endless loop.
  for (int i = 0; i < 200 && h_.Take("SearchComplete").empty(); ++i) h_.Do(VELQUOR_LDAP_METHOD_DOEVENTS);
  EXPECT_EQ(h_.Take("SearchResult").size(), 3u);
  EXPECT_EQ(h_.Take("SearchComplete").size(), 1u);
}

TEST_F(LdapComponentSlapd, TlsAcceptedInTheHandler) {
  h_.SetInt(VELQUOR_LDAP_PROP_SSLSTARTMODE, 2);
  // Refusing comes first and accepting second on the same component, so the second pass also shows
  // that a refused handshake doesn't stand in the way of a new attempt.
  for (int accept : {0, 1}) {
    h_.events.clear();
    h_.acceptCertificate = accept;
    const int rc = h_.Do(VELQUOR_LDAP_METHOD_BIND);
    ASSERT_FALSE(h_.Take("SSLServerAuthentication").empty()) << accept;
    // The 0 is the component's proposal from before the handler answered, so the line is the same
    // in both passes.
    EXPECT_EQ(h_.Take("SSLServerAuthentication")[0], "SSLServerAuthentication CN=localhost 0 cert");
    if (accept == 0) {
      EXPECT_NE(rc, 0);
    } else {
      EXPECT_EQ(rc, 0) << h_.LastError();
      EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_RESULTCODE), 0);
      EXPECT_EQ(h_.Text(VELQUOR_LDAP_PROP_SSLSERVERCERTSUBJECT), "CN=localhost");
    }
  }
}

// The tree of this suite has only the base and ou=people, so the lookup of a computers container
// finds nothing. The operation must also leave no connection open behind it.
TEST_F(LdapComponentSlapd, DirectoryOperationWithoutContainer) {
  EXPECT_EQ(h_.Do(VELQUOR_LDAP_METHOD_LISTCOMPUTERS), -1);
  EXPECT_EQ(h_.LastError(), "Failed to find Computers DN, please set the 'ComputersDN' configuration setting.");
  EXPECT_EQ(h_.Int(VELQUOR_LDAP_PROP_CONNECTED), 0);
}

}  // namespace
}  // namespace velquor
