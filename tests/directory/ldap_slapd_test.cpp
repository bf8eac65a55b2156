// The LDAP engine against slapd: binds (simple, DIGEST-MD5, EXTERNAL with a
// client certificate), the connection events, every operation, paging,
// sorting, referrals, asynchronous use and a lost link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap/ldap_filter.h"
#include "directory/slapd_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using namespace ldap_test;

// The standard output and error of a shell command.
std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    pclose(p);
  }
  return output;
}

struct Events : LdapEventInterface {
  int FireSearchResult(int, const char* dn) override {
    results.emplace_back(dn);
    if (engine != nullptr && sn != nullptr) values.emplace_back(engine->GetAttrValueByType(sn));
    if (engine != nullptr && captureRows) {
      // Each row as ldapsearch prints it: "type: value", and "type:" without one.
      std::string entry;
      for (int i = 0; i < engine->AttrCount(); ++i) {
        const char* value = nullptr;
        int length = 0;
        engine->GetAttrValue(i, value, length);
        entry += std::string(engine->GetAttrType(i)) + ":";
        entry += (length > 0 ? " " + std::string(value, length) : "") + "\n";
      }
      rows.push_back(entry);
    }
    return 0;
  }
  int FireSearchResultReference(int, const char* url) override {
    references.emplace_back(url);
    return 0;
  }
  int FireSearchPage(int, const char*, int, const char*, int& cancel) override {
    ++pages;
    if (peerToKill != nullptr) peerToKill->Kill();
    cancel = cancelPages;
    return 0;
  }
  int FireSearchComplete(int, const char*, int code, const char*) override {
    ++complete;
    completeReference = engine->ReferenceURLs.Count() > 0 ? engine->ReferenceURLs.GetItem(0) : "";
    completeCode = code;
    return 0;
  }
  int FireResult(int, const char*, int code, const char*) override {
    lastResult = code;
    return 0;
  }
  int FireConnected(int code, const char*) override {
    connection.push_back("Connected " + std::to_string(code));
    return 0;
  }
  int FireDisconnected(int code, const char*) override {
    connection.push_back("Disconnected " + std::to_string(code));
    return 0;
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char*,
                                  const char*, int& accept) override {
    connection.push_back(std::string("SSLServerAuthentication ") + subject + " " + std::to_string(accept));
    serverCertificate.assign(certificate, static_cast<std::size_t>(length));
    if (acceptServer) accept = 1;
    return 0;
  }
  int FireSSLStatus(const char* message) override {
    sslStatus.emplace_back(message);
    return 0;
  }
  LdapClientEngine* engine = nullptr;
  const char* sn = nullptr;
  bool captureRows = false;
  std::vector<std::string> rows;
  SlapdPeer* peerToKill = nullptr;
  int cancelPages = 0, pages = 0, complete = 0, completeCode = -1, lastResult = -1;
  bool acceptServer = false;
  std::vector<std::string> results, values, references, connection, sslStatus;
  std::string serverCertificate;
  std::string completeReference;
};

class LdapSlapd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = new SlapdPeer();
    why_ = peer_->Start();
    if (!why_.empty()) return;
    // The tree the cases share.
    LdapClientEngine engine;
    Connect(engine);
    if (Bind(engine, kAdmin, kAdminPassword) != 0 || engine.ResultCode != 0) {
      why_ = "cannot bind as the directory manager";
      return;
    }
    Add(engine, kBase, {{"objectClass", "dcObject"}, {"", "organization"}, {"dc", "example"}, {"o", "Example"}});
    Add(engine, "ou=people,dc=example,dc=com", {{"objectClass", "organizationalUnit"}, {"ou", "people"}});
    for (const char* sn : {"delta", "alpha", "echo", "charlie", "bravo"}) {
      const std::string dn = std::string("cn=") + sn + ",ou=people,dc=example,dc=com";
      Add(engine, dn.c_str(), {{"objectClass", "inetOrgPerson"}, {"cn", sn}, {"sn", sn}});
    }
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    if (!why_.empty()) GTEST_SKIP() << why_;
    events_.engine = &engine_;
    engine_.SetEventInterface(&events_);
    Connect(engine_);
  }

  static void Connect(LdapClientEngine& engine) {
    engine.SetRemoteHost("127.0.0.1");
    engine.SetRemotePort(peer_->port());
    engine.SetSslStartMode(kSslStartNone);
    engine.SetTimeout(20, false);
  }
  static int Bind(LdapClientEngine& engine, const char* dn, const char* password) {
    engine.DN.Assign(dn);
    engine.Password.Assign(password);
    return engine.PerformAction(kLdapBind);
  }
  static void SetRows(LdapClientEngine& engine, std::initializer_list<std::pair<const char*, const char*>> rows,
                      int op = 0) {
    engine.ClearAttributes();
    for (const auto& [type, value] : rows) {
      const int row = engine.AttrCount();
      engine.SetAttrCount(row + 1);
      engine.SetAttrType(row, type);
      engine.SetAttrValue(row, value, static_cast<int>(std::string(value).size()));
      engine.SetAttrModOp(row, op);
    }
  }
  static int Add(LdapClientEngine& engine, const char* dn, std::initializer_list<std::pair<const char*, const char*>> rows) {
    SetRows(engine, rows);
    engine.DN.Assign(dn);
    const int rc = engine.PerformAction(kLdapAdd);
    return rc != 0 ? rc : engine.ResultCode;
  }
  int Search(const char* base, const char* filter) {
    events_.results.clear();
    events_.values.clear();
    events_.complete = 0;
    engine_.ClearAttributes();
    engine_.DN.Assign(base);
    engine_.SearchFilter.Assign(filter);
    return engine_.PerformAction(kLdapSearch);
  }

  static SlapdPeer* peer_;
  static std::string why_;
  LdapClientEngine engine_;
  Events events_;
};

SlapdPeer* LdapSlapd::peer_ = nullptr;
std::string LdapSlapd::why_;

TEST_F(LdapSlapd, SimpleBindsAndResultTexts) {
  EXPECT_EQ(Bind(engine_, kAdmin, "wrong"), 0);
  EXPECT_EQ(engine_.ResultCode, 49);
  EXPECT_EQ(test_util::Str(engine_.ResultDescription), "[invalid credentials]");
  EXPECT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  EXPECT_EQ(engine_.PerformAction(kLdapUnbind), 0);
  EXPECT_FALSE(engine_.IsConnected());
  EXPECT_EQ(engine_.PerformAction(kLdapUnbind), 0);  // nothing to close
  EXPECT_EQ(engine_.PerformAction(16), kLdapInvalidAction);
}

// The same bind over LDAP over TLS (automatic mode on a port other than
// 389), and over StartTLS (explicit mode), with the connection levels'
// events reaching the interface.
TEST_F(LdapSlapd, BindsOverTls) {
  const std::string certificate = peer_->Certificate();
  for (int mode : {kSslStartAutomatic, kSslStartImplicit, kSslStartExplicit}) {
    LdapClientEngine engine;
    Events events;
    events.engine = &engine;
    engine.SetEventInterface(&events);
    Connect(engine);
    engine.SetSslStartMode(mode);
    engine.SetRemotePort(mode == kSslStartExplicit ? peer_->port() : peer_->tlsPort());
    ASSERT_EQ(engine.SetSslAcceptServerCertEncoded(certificate.data(), static_cast<int>(certificate.size())), 0);
    EXPECT_EQ(Bind(engine, kAdmin, kAdminPassword), 0) << mode << " " << test_util::Str(engine.lastErrorText);
    EXPECT_EQ(engine.ResultCode, 0) << mode;
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_EQ(engine.PerformAction(kLdapUnbind), 0);
    // The accepted certificate needs no SSLServerAuthentication.
    ASSERT_GE(events.connection.size(), 2u) << mode;
    EXPECT_EQ(events.connection.front(), "Connected 0") << mode;
    EXPECT_EQ(events.connection.back(), "Disconnected 0") << mode;
    EXPECT_FALSE(events.sslStatus.empty()) << mode;
  }
  // StartTLS with a certificate the client does not accept fails the bind,
  // unless the host accepts it in SSLServerAuthentication.
  for (bool accept : {false, true}) {
    LdapClientEngine engine;
    Events events;
    events.engine = &engine;
    events.acceptServer = accept;
    engine.SetEventInterface(&events);
    Connect(engine);
    engine.SetSslStartMode(kSslStartExplicit);
    const int rc = Bind(engine, kAdmin, kAdminPassword);
    ASSERT_GE(events.connection.size(), 2u) << accept;
    EXPECT_EQ(events.connection[1], "SSLServerAuthentication CN=localhost 0");
    std::string pem = events.serverCertificate;
    pem.erase(std::remove(pem.begin(), pem.end(), '\r'), pem.end());
    EXPECT_EQ(pem, peer_->Certificate());
    if (accept) {
      EXPECT_EQ(rc, 0) << test_util::Str(engine.lastErrorText);
      EXPECT_EQ(engine.ResultCode, 0);
    } else {
      EXPECT_NE(rc, 0);
    }
  }
}

// EXTERNAL over TLS: the client certificate names the identity; without
// one the server refuses the bind.
TEST_F(LdapSlapd, ExternalBindWithClientCertificate) {
  const std::string certificate = peer_->Certificate();
  const std::string pfx = peer_->ClientPfx();
  ASSERT_FALSE(pfx.empty());
  for (int mode : {kSslStartImplicit, kSslStartExplicit}) {
    for (bool withCertificate : {true, false}) {
      LdapClientEngine engine;
      Connect(engine);
      engine.SetSslStartMode(mode);
      engine.SetRemotePort(mode == kSslStartExplicit ? peer_->port() : peer_->tlsPort());
      ASSERT_EQ(engine.SetSslAcceptServerCertEncoded(certificate.data(), static_cast<int>(certificate.size())), 0);
      if (withCertificate) {
        engine.SSLCert().Make()->storeType = 3;  // PFX bytes
        engine.SSLCert().Make()->storeData.Assign(pfx.data(), static_cast<int>(pfx.size()));
        engine.SSLCert().Make()->SetStorePassword("secret", -1);
        ASSERT_EQ(engine.SetSslCertSubject("*"), 0) << test_util::Str(engine.lastErrorText);
      }
      engine.SetAuthMechanism(7);
      EXPECT_EQ(Bind(engine, "", ""), 0) << mode << " " << test_util::Str(engine.lastErrorText);
      if (!withCertificate) {
        EXPECT_NE(engine.ResultCode, 0) << mode;
        continue;
      }
      EXPECT_EQ(engine.ResultCode, 0) << mode << " " << test_util::Str(engine.ResultDescription);
      engine.ExtendedRequestName.Assign("1.3.6.1.4.1.4203.1.11.3");
      EXPECT_EQ(engine.PerformAction(kLdapExtended), 0);
      EXPECT_EQ(test_util::Str(engine.ResponseValue), "dn:cn=alice,dc=example,dc=com") << mode;
    }
  }
}

// DIGEST-MD5 against the entry's clear-text userPassword: the challenge,
// the response, the server's rspauth in the final bind response.
TEST_F(LdapSlapd, DigestMd5Bind) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  Add(engine_, "cn=digest,dc=example,dc=com",
      {{"objectClass", "inetOrgPerson"}, {"cn", "digest"}, {"sn", "d"}, {"userPassword", "dpw"}});
  engine_.PerformAction(kLdapUnbind);
  engine_.SetAuthMechanism(1);
  EXPECT_EQ(Bind(engine_, "digest", "dpw"), 0) << test_util::Str(engine_.lastErrorText);
  EXPECT_EQ(engine_.ResultCode, 0) << test_util::Str(engine_.ResultDescription);
  engine_.ExtendedRequestName.Assign("1.3.6.1.4.1.4203.1.11.3");
  EXPECT_EQ(engine_.PerformAction(kLdapExtended), 0);
  EXPECT_EQ(test_util::Str(engine_.ResponseValue), "dn:cn=digest,dc=example,dc=com");
  engine_.PerformAction(kLdapUnbind);
  EXPECT_EQ(Bind(engine_, "digest", "wrong"), 0);
  EXPECT_EQ(engine_.ResultCode, 49);
}

TEST_F(LdapSlapd, SearchConnectsBindsAndReadsEntries) {
  engine_.DN.Assign(kAdmin);
  engine_.Password.Assign(kAdminPassword);
  events_.sn = "sn";
  // Not connected: the search binds first.
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(&(objectClass=inetOrgPerson)(|(sn=a*)(sn=*o)))"), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  EXPECT_EQ(events_.results.size(), 3u);  // alpha, echo, bravo
  EXPECT_EQ(events_.complete, 1);
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(cn:caseExactMatch:=delta)"), 0);
  EXPECT_EQ(events_.results.size(), 1u);
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(cn=a(b"), 335);
  EXPECT_EQ(test_util::Str(engine_.lastErrorText), "Error in search filter.");
  // A base outside the tree: the server's default referral.
  EXPECT_EQ(Search("dc=elsewhere", "(objectClass=*)"), 0);
  EXPECT_EQ(engine_.ResultCode, 10);
  EXPECT_EQ(events_.completeReference, "ldap://127.0.0.1:9/dc=elsewhere??sub");
}

TEST_F(LdapSlapd, ModifyCompareRenameDelete) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  const char* dn = "cn=foxtrot,ou=people,dc=example,dc=com";
  EXPECT_EQ(Add(engine_, dn, {{"objectClass", "inetOrgPerson"}, {"cn", "foxtrot"}, {"sn", "f"}, {"description", "d1"}, {"", "d2"}}), 0);
  EXPECT_EQ(Add(engine_, dn, {{"objectClass", "inetOrgPerson"}, {"cn", "foxtrot"}, {"sn", "f"}}), 68);
  // Delete the whole description, replace sn.
  engine_.DN.Assign(dn);
  SetRows(engine_, {{"description", ""}}, 1);
  engine_.SetAttrCount(2);
  engine_.SetAttrType(1, "sn");
  engine_.SetAttrValue(1, "golf", 4);
  engine_.SetAttrModOp(1, 2);
  EXPECT_EQ(engine_.PerformAction(kLdapModify), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  SetRows(engine_, {{"sn", "golf"}});
  EXPECT_EQ(engine_.PerformAction(kLdapCompare), 0);
  EXPECT_EQ(engine_.ResultCode, 6);
  SetRows(engine_, {{"description", "d1"}});
  EXPECT_EQ(engine_.PerformAction(kLdapCompare), 0);
  EXPECT_EQ(engine_.ResultCode, 16);  // no such attribute any more
  engine_.NewRDN.Assign("cn=hotel");
  EXPECT_EQ(engine_.PerformAction(kLdapModifyDn), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  engine_.DN.Assign("cn=hotel,ou=people,dc=example,dc=com");
  EXPECT_EQ(engine_.PerformAction(kLdapDelete), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  EXPECT_EQ(engine_.PerformAction(kLdapDelete), 0);
  EXPECT_EQ(engine_.ResultCode, 32);
  EXPECT_EQ(test_util::Str(engine_.ResultDescription), "[no such object]");
  // Who am I, an extended request without a value.
  engine_.ExtendedRequestName.Assign("1.3.6.1.4.1.4203.1.11.3");
  EXPECT_EQ(engine_.PerformAction(kLdapExtended), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  EXPECT_EQ(test_util::Str(engine_.ResponseValue), std::string("dn:") + kAdmin);
}

TEST_F(LdapSlapd, PagedAndSortedSearches) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  events_.sn = "sn";
  ASSERT_EQ(engine_.SetSortAttributes("-sn/caseIgnoreOrderingMatch"), 0);
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  const std::vector<std::string> descending = {"echo", "delta", "charlie", "bravo", "alpha"};
  EXPECT_EQ(events_.values, descending);
  engine_.SetSortAttributes("");

  ASSERT_EQ(engine_.SetPageSize(2), 0);
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  EXPECT_EQ(events_.results.size(), 5u);
  EXPECT_EQ(events_.pages, 2);
  EXPECT_EQ(events_.complete, 1);
  // Cancelled at the first page; the next search starts afresh.
  events_.cancelPages = 1;
  events_.pages = 0;
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  EXPECT_EQ(events_.results.size(), 2u);
  EXPECT_EQ(events_.pages, 1);
  EXPECT_EQ(events_.complete, 0);  // no SearchComplete after a cancel
  events_.cancelPages = 0;
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  EXPECT_EQ(events_.results.size(), 5u);
}

TEST_F(LdapSlapd, SearchReferencesWithRequestControls) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  // ManageDsaIT lets the referral object itself be added.
  LdapClientEngine::ParseControlList("2.16.840.1.113730.3.4.2", engine_.RequestControlOids,
                                     engine_.RequestControlValues);
  Add(engine_, "ou=remote,dc=example,dc=com",
      {{"objectClass", "referral"}, {"", "extensibleObject"}, {"ou", "remote"}, {"ref", "ldap://127.0.0.1:9/ou=remote,dc=other"}});
  engine_.RequestControlOids.Clear();
  engine_.RequestControlValues.Clear();
  EXPECT_EQ(Search(kBase, "(ou=*)"), 0);
  ASSERT_EQ(events_.references.size(), 1u);
  EXPECT_EQ(events_.references[0], "ldap://127.0.0.1:9/ou=remote,dc=other??sub");
}

TEST_F(LdapSlapd, TimeoutZeroReturnsAtOnce) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  engine_.SetTimeout(0, false);
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  EXPECT_EQ(events_.complete, 0);
  for (int i = 0; i < 400 && events_.complete == 0; ++i) engine_.Wait(10, &engine_);
  EXPECT_EQ(events_.complete, 1);
  EXPECT_EQ(events_.results.size(), 5u);
}

// A server without defaultNamingContext in its root DSE: the lists stop
// before any request of their own.
TEST_F(LdapSlapd, DirectoryOperationsWithoutANamingContext) {
  engine_.DN.Assign(kAdmin);
  engine_.Password.Assign(kAdminPassword);
  EXPECT_EQ(engine_.ListGroups(), -1);
  EXPECT_EQ(test_util::Str(engine_.lastErrorText),
            "Failed to find Users DN, please set the 'UsersDN' configuration setting.");
  EXPECT_EQ(engine_.ListComputers(), -1);
  EXPECT_EQ(test_util::Str(engine_.lastErrorText),
            "Failed to find Computers DN, please set the 'ComputersDN' configuration setting.");
  EXPECT_FALSE(engine_.IsConnected());
  // Given the container, the list runs: none of these entries is a group.
  const char* answer = nullptr;
  ASSERT_EQ(engine_.Configure("UsersDN=ou=people,dc=example,dc=com", answer), 0);
  EXPECT_EQ(engine_.ListGroups(), 0);
  EXPECT_EQ(engine_.ResultCode, 0);
  EXPECT_TRUE(events_.results.empty());
}

// Single-result mode: the search returns once sent, and each read of
// resultDN lets one more entry in, until the search ends.
TEST_F(LdapSlapd, SingleResultModeStepsThroughEntries) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  const char* answer = nullptr;
  ASSERT_EQ(engine_.Configure("SingleResultMode=True", answer), 0);
  ASSERT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  EXPECT_EQ(engine_.CurrentAction, kLdapSearch);
  EXPECT_TRUE(events_.results.empty());
  std::vector<std::string> dns;
  for (int i = 0; i < 10; ++i) {
    const std::string dn = engine_.GetResultDN();
    if (dn.empty()) break;
    dns.push_back(dn);
    EXPECT_EQ(events_.results.size(), dns.size());  // one entry per read
  }
  EXPECT_EQ(dns.size(), 5u);
  EXPECT_EQ(events_.complete, 1);
  EXPECT_EQ(engine_.CurrentAction, 0);
  EXPECT_STREQ(engine_.GetResultDN(), "");  // nothing pending: stays empty
  std::sort(dns.begin(), dns.end());
  EXPECT_EQ(dns.front(), "cn=alpha,ou=people,dc=example,dc=com");
}

// Paused delivery keeps the responses until it is switched on again.
TEST_F(LdapSlapd, PausedDataWaitsForProcessData) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  engine_.SetTimeout(0, false);
  ASSERT_EQ(engine_.SetAcceptData(false), 0);
  ASSERT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), 0);
  for (int i = 0; i < 20; ++i) engine_.Wait(10, &engine_);
  EXPECT_TRUE(events_.results.empty());
  EXPECT_EQ(engine_.CurrentAction, kLdapSearch);
  ASSERT_EQ(engine_.SetAcceptData(true), 0);
  for (int i = 0; i < 400 && events_.complete == 0; ++i) engine_.Wait(10, &engine_);
  EXPECT_EQ(events_.results.size(), 5u);
  EXPECT_EQ(events_.complete, 1);
  EXPECT_EQ(engine_.CurrentAction, 0);
}

// Search filters: refused exactly where ldapsearch (OpenLDAP's RFC 4515
// parser) refuses them with "Bad search filter", and the others searched.
// (ldapsearch takes a lone ")", which RFC 4515 and this library refuse.)
TEST_F(LdapSlapd, FiltersRefusedAsLdapsearchRefusesThem) {
  const std::string deep = std::string(5000, '(') + "cn=a" + std::string(5000, ')');
  const std::string cases[] = {
      // refused by RFC 4515
      "(cn=a)(cn=b)", "(!(cn=a)(cn=b))", "((cn=a))", "(=a)", deep, "(cn=a))", "(&(cn=a)", "(cn=a", "(", "()",
      "(&(cn=a)x)", "(!cn=a)", "(cn=\\zz)", "(cn)", "(!)", "(cn=a)x", "(c n=a)", "  (cn=x)  ", "(cn=a**b)",
      "(cn=a(b)c)", "(cn>=*)", "(!(cn=a) )", "(_cn=a)", "(1cn=a)", "(:=a)", "(cn:=a*)", " cn=a",
      // taken
      "(cn=a)", "cn=a", "  (cn=x)  ", "(&(cn=a)(sn=b))", "(|(cn=a)(!(sn=b)))", "(!(cn=a))", "(&)", "(|)",
      "(cn=a**b)", "(cn=*)", "(cn:caseExactMatch:=delta)", "(cn;lang-en=a)", "(2.5.4.3=a)", "(cn=a(b)c)",
      "(&  (cn=a)\t(sn=b) )", "(cn>=*)",
  };
  for (const std::string& filter : cases) {
    SCOPED_TRACE(filter.size() > 60 ? filter.substr(0, 60) + "..." : filter);
    const std::string command = "ldapsearch -x -LLL -H ldap://127.0.0.1:" + std::to_string(peer_->port()) +
                                " -b ou=people,dc=example,dc=com '" + filter + "' dn 2>&1";
    const std::string output = RunCommand(command);
    const bool oracleRefuses = output.find("Bad search filter") != std::string::npos;
    DerBuffer encoded;
    const int rc = EncodeLdapFilter(encoded, filter.data(), static_cast<int>(filter.size()));
    EXPECT_EQ(rc == kLdapFilterError, oracleRefuses) << output;
    if (!oracleRefuses) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(Search("ou=people,dc=example,dc=com", filter.c_str()), 0) << test_util::Str(engine_.lastErrorText);
    }
  }
}

// Types only (SearchReturnValues off): a row with an empty value for each
// type, the types ldapsearch -A lists for the same search.
TEST_F(LdapSlapd, TypesOnlyGiveARowPerType) {
  engine_.DN.Assign(kAdmin);
  engine_.Password.Assign(kAdminPassword);
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  events_.captureRows = true;
  for (const bool values : {false, true}) {
    SCOPED_TRACE(values ? "with values" : "types only");
    events_.rows.clear();
    engine_.SearchReturnValues = values ? 1 : 0;
    ASSERT_EQ(Search("ou=people,dc=example,dc=com", "(cn=alpha)"), 0) << test_util::Str(engine_.lastErrorText);
    ASSERT_EQ(events_.rows.size(), 1u);
    const std::string oracle = RunCommand(
        "ldapsearch -x -LLL " + std::string(values ? "" : "-A ") + "-H ldap://127.0.0.1:" +
        std::to_string(peer_->port()) + " -D '" + kAdmin + "' -w '" + kAdminPassword +
        "' -b ou=people,dc=example,dc=com '(cn=alpha)' 2>&1");
    // ldapsearch's lines after the dn, in the server's order.
    const std::string listed = oracle.substr(oracle.find('\n') + 1);
    EXPECT_EQ(events_.rows[0] + "\n", listed) << oracle;
  }
}

// The peer goes away while the engine waits for the next page. Last: it
// stops the shared slapd.
TEST_F(LdapSlapd, ZLostLinkIsAProtocolError) {
  ASSERT_EQ(Bind(engine_, kAdmin, kAdminPassword), 0);
  ASSERT_EQ(engine_.SetPageSize(1), 0);
  events_.peerToKill = peer_;
  EXPECT_EQ(Search("ou=people,dc=example,dc=com", "(objectClass=inetOrgPerson)"), kLdapProtocolError);
  EXPECT_EQ(test_util::Str(engine_.lastErrorText), "Protocol error.");
  why_ = "slapd was stopped by the lost-link case";
}

}  // namespace
}  // namespace velquor
