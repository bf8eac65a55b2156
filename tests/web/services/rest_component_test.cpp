// The REST component through its exported functions: the shared web-service
// members on a fresh handle (firewall, proxy, timeout, cookies, certificate
// sets, settings), then requests to nginx, started by the test on loopback,
// whose responses are JSON, XML under several Content-Types, plain text and
// an error status with an XML body.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "web/component_host.h"
#include "foundation/frame/declared_components.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "nginx_config.h"
#include "velquor/web/rest.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

// Wraps a plain number in the pointer-sized form in which method arguments and results travel, the
// reverse of the reinterpret_cast that reads them back.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// A host whose event sink writes every event it handles into events as one line of text, in the
// order fired, so a test can look for a line with Saw or compare whole runs. The sink runs inside
// the component's own calls, so its flags must be set before the request they are to affect.
struct Host : peer_test::ComponentHost {
  std::vector<std::string> events;
  std::string entityValue;  // written into EvalEntity's Value when not empty
  // A count is never negative, so -1 marks "not read yet": the sink stores the count at the first
  // StartElement and leaves it alone at the later ones.
  int namespacesAtStart = -1;  // NamespaceCount read inside the first StartElement
  // Inside every StartElement the host reads XPath; inside the first one it
  // asks for "ResetTransferredData" and takes a block of the body's size
  // (as the next user of that memory would).
  bool readPathInEvents = false;
  // Makes the sink empty TransferredData once, in the middle of a parse. starts moves only while
  // this flag is set, because the && in Sink stops before the increment otherwise. Three requests
  // may thus run first, and the first StartElement after the flag is raised still finds starts at
  // 0.
  bool resetInFirstStart = false;
  size_t starts = 0;
  // A member and not a local of the sink, so the block taken in the event stays allocated and
  // filled while the rest of the document is parsed.
  std::string reused;

  // Static, as the component calls it through a plain function pointer; the Host comes back
  // through context. Each case turns the arguments into text at once, which leaves events holding
  // its own copies once the call returns.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    // A number arrives in the bits of the argument pointer itself, not behind it, so it must be
    // cast and never dereferenced; text below takes the pointer as a C string.
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_REST_EVENT_STARTELEMENT:
        // Read inside the event on purpose: the count belongs to the element being started, and
        // reading it here shows that properties answer while the parse is still running.
        if (h.namespacesAtStart < 0) h.namespacesAtStart = static_cast<int>(h.Int(VELQUOR_REST_PROP_NAMESPACECOUNT));
        if (h.readPathInEvents) (void)h.Text(VELQUOR_REST_PROP_XPATH);
        if (h.resetInFirstStart && h.starts++ == 0) {
          // The size has to be taken before the reset, because TransferredData reads empty
          // afterwards.
          const size_t size = h.Text(VELQUOR_REST_PROP_TRANSFERREDDATA).size();
          (void)h.Config("ResetTransferredData");
          // Asking for exactly as many bytes as the body had makes it likely that the allocator
          // hands the same memory back. Filled with x, it would show up in the later events if the
          // parse still read from a freed body.
          h.reused.assign(size, 'x');
        }
        // The line holds namespace, local name, qualified name and the number of the fourth
        // argument, parted by bars. The root of kXml gives "Start urn:r|root|r:root|0" and its
        // empty element "Start urn:d|empty|empty|1"; JSON leaves the namespace and the qualified
        // name blank, as in "Start |b||0".
        h.events.push_back("Start " + text(0) + "|" + text(1) + "|" + text(2) + "|" + num(3));
        return 0;
      case VELQUOR_REST_EVENT_ENDELEMENT:
        h.events.push_back("End " + text(0) + "|" + text(1) + "|" + text(2) + "|" + num(3));
        return 0;
      case VELQUOR_REST_EVENT_CHARACTERS: h.events.push_back("Characters " + text(0)); return 0;
      case VELQUOR_REST_EVENT_STARTPREFIXMAPPING: h.events.push_back("Prefix " + text(0) + "=" + text(1)); return 0;
      case VELQUOR_REST_EVENT_STATUS: h.events.push_back("Status " + num(1)); return 0;
      case VELQUOR_REST_EVENT_EVALENTITY:
        h.events.push_back("Entity " + text(0));
        // The answer goes back through argument 1 of the same event. With entityValue empty the
        // argument is left as it came, so tests that set no value only record the entity's name.
        if (!h.entityValue.empty()) Velquor_EvtStr(argv[1], 2, h.entityValue.data());
        return 0;
      default: return 0;
    }
  }
  // The this given here is what Sink gets back as context, so a Host has to stay at its address
  // for as long as its handle can fire events.
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(REST, VELQUOR_REST_METHOD_CONFIG), &Host::Sink, this) {}

  // Matches a whole line, not a part of it, and tells neither how often nor in which order an
  // event came; a test that needs the order compares events itself.
  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }
};

// ---- The shared members on a fresh handle ----------------------------------------

TEST(RestComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_REST_PROP_BUILDDOM, 1},      {VELQUOR_REST_PROP_VALIDATE, 1},   {VELQUOR_REST_PROP_AUTHSCHEME, 0},
      {VELQUOR_REST_PROP_CONNECTED, 0},     {VELQUOR_REST_PROP_IDLE, 1},       {VELQUOR_REST_PROP_COOKIECOUNT, 0},
      {VELQUOR_REST_PROP_FIREWALLTYPE, 0},  {VELQUOR_REST_PROP_FIREWALLPORT, 0}, {VELQUOR_REST_PROP_FOLLOWREDIRECTS, 0},
      {VELQUOR_REST_PROP_PROXYPORT, 80},    {VELQUOR_REST_PROP_PROXYSSL, 0},   {VELQUOR_REST_PROP_SSLPROVIDER, 0},
      {VELQUOR_REST_PROP_SSLCERTSTORETYPE, 0}, {VELQUOR_REST_PROP_TIMEOUT, 60}, {VELQUOR_REST_PROP_ATTRCOUNT, 0},
      {VELQUOR_REST_PROP_XCHILDCOUNT, 0},   {VELQUOR_REST_PROP_NAMESPACECOUNT, 0},
  };
  // The property number is streamed into the message, since all rows fail on this one line and
  // could not be told apart otherwise.
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_CONTENTTYPE), "text/xml");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XERRORPATH), "");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_URL), "");
  EXPECT_EQ(h.Bytes(VELQUOR_REST_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Bytes(VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  // The last property is XText, and there is none after it; method 13 is the last.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "");
  // The numbers are pinned as literals because callers pass them through the exported functions; a
  // member inserted in the middle would shift them and fail here. Number 152, one past the last
  // property, is refused with -1.
  EXPECT_EQ(VELQUOR_REST_PROP_XTEXT, 151);
  EXPECT_EQ(h.SetInt(152, 1), -1);
  EXPECT_EQ(VELQUOR_REST_METHOD_TRYXPATH, 13);
  EXPECT_EQ(VELQUOR_REST_EVENT_TRANSFER, 25);
}

// The members as the tables give them: numbers, which may be written, and
// which are indexed.
TEST(RestComponent, MembersOfTheTables) {
  const ComponentDescription& d = DescribeComponent_REST();
  ASSERT_EQ(d.properties.size(), 151u);
  // Twelve methods: the rows and Config, which the frame answers.
  EXPECT_EQ(d.methods.size(), 11u);
  EXPECT_EQ(d.configMethod, VELQUOR_REST_METHOD_CONFIG);
  EXPECT_EQ(d.events.size(), 25u);
  const std::set<std::string> kWritable = {
      "Accept", "Authorization", "AuthScheme", "BuildDOM", "ContentType", "CookieCount", "CookieName", "CookieValue",
      "FirewallAutoDetect", "FirewallType", "FirewallHost", "FirewallPassword", "FirewallPort", "FirewallUser",
      "FollowRedirects", "From", "HTTPMethod", "IfModifiedSince", "LocalFile", "LocalHost", "OtherHeaders",
      "Password", "PostData", "ProxyAuthScheme", "ProxyAutoDetect", "ProxyPassword", "ProxyPort", "ProxyServer",
      "ProxySSL", "ProxyUser", "Referer", "SSLAcceptServerCertStore", "SSLAcceptServerCertStorePassword",
      "SSLAcceptServerCertStoreType", "SSLAcceptServerCertSubject", "SSLAcceptServerCertEncoded", "SSLCertStore",
      "SSLCertStorePassword", "SSLCertStoreType", "SSLCertSubject", "SSLCertEncoded", "SSLProvider", "Timeout",
      "TransferredDataLimit", "URL", "User", "Validate", "XErrorPath", "XPath"};
  const std::set<std::string> kIndexed = {
      "CookieDomain", "CookieExpiration", "CookieName", "CookiePath", "CookieSecure", "CookieValue",
      "NamespacePrefix", "NamespaceURI", "ParsedHeaderField", "ParsedHeaderValue", "AttrName", "AttrNamespace",
      "AttrPrefix", "AttrValue", "XChildName", "XChildNamespace", "XChildPrefix", "XChildXText"};
  size_t writable = 0;
  for (const PropertyDescription& p : d.properties) {
    // Compares both ways: a property that is writable but not listed fails, and so does a listed
    // one that is read-only. A new property therefore has to be entered in the sets above if it is
    // writable or indexed.
    EXPECT_EQ(p.writable, kWritable.count(p.name) == 1) << p.name;
    EXPECT_EQ(p.indexed, kIndexed.count(p.name) == 1) << p.name;
    writable += p.writable ? 1 : 0;
  }
  // The loop walks the properties and so cannot notice a name in kWritable that no property bears,
  // such as a misspelt one. The count does: with such a name the set would be larger than the
  // number of writable properties.
  EXPECT_EQ(writable, kWritable.size());
  // The blocks in the order the components share: the firewall's is not
  // alphabetical, a certificate set ends with Subject and Encoded.
  EXPECT_STREQ(d.properties[VELQUOR_REST_PROP_FIREWALLAUTODETECT].name, "FirewallType");
  // Property numbers start at 1 and the vector at 0, so number - 1 is the member itself and number
  // - 2 the one before it. The firewall check above uses the bare number and thus reads the member
  // that follows FirewallAutoDetect.
  EXPECT_STREQ(d.properties[VELQUOR_REST_PROP_SSLSERVERCERTENCODED - 1].name, "SSLServerCertEncoded");
  EXPECT_STREQ(d.properties[VELQUOR_REST_PROP_SSLSERVERCERTENCODED - 2].name, "SSLServerCertSubject");
}

// Each row writes one property and reads back one, often another, since the rules are about what a
// write does to its neighbours.
TEST(RestComponent, FirewallProxyAndTimeoutRules) {
  Host h;
  const struct {
    const char* what;
    int property;
    intptr_t value;
    int readProperty;
    int64_t readBack;
  } kSteps[] = {
      {"auto-detect is accepted and ignored", VELQUOR_REST_PROP_FIREWALLAUTODETECT, 1, VELQUOR_REST_PROP_FIREWALLAUTODETECT, 0},
      {"SOCKS4 takes port 1080", VELQUOR_REST_PROP_FIREWALLTYPE, 2, VELQUOR_REST_PROP_FIREWALLPORT, 1080},
      {"type 0 clears the port", VELQUOR_REST_PROP_FIREWALLTYPE, 0, VELQUOR_REST_PROP_FIREWALLPORT, 0},
      {"a port set by hand", VELQUOR_REST_PROP_FIREWALLPORT, 3128, VELQUOR_REST_PROP_FIREWALLPORT, 3128},
      {"CONNECT keeps a port set", VELQUOR_REST_PROP_FIREWALLTYPE, 1, VELQUOR_REST_PROP_FIREWALLPORT, 3128},
      {"back to none", VELQUOR_REST_PROP_FIREWALLTYPE, 0, VELQUOR_REST_PROP_FIREWALLPORT, 0},
      {"ProxySSL 3 tunnels", VELQUOR_REST_PROP_PROXYSSL, 3, VELQUOR_REST_PROP_FIREWALLTYPE, 1},
      {"... on port 80", VELQUOR_REST_PROP_PROXYSSL, 3, VELQUOR_REST_PROP_FIREWALLPORT, 80},
      {"ProxySSL 0 takes the tunnel away", VELQUOR_REST_PROP_PROXYSSL, 0, VELQUOR_REST_PROP_FIREWALLTYPE, 0},
      {"... and its port", VELQUOR_REST_PROP_PROXYSSL, 0, VELQUOR_REST_PROP_FIREWALLPORT, 0},
      {"Timeout is capped", VELQUOR_REST_PROP_TIMEOUT, 5000000, VELQUOR_REST_PROP_TIMEOUT, 2147483},
      {"FollowRedirects in one byte", VELQUOR_REST_PROP_FOLLOWREDIRECTS, 258, VELQUOR_REST_PROP_FOLLOWREDIRECTS, 2},
  };
  // All rows run on one handle, so each starts from what the one before left and they cannot be
  // reordered: "CONNECT keeps a port set" needs the 3128 of the row above it. The last rows show
  // values being altered: 2147483 seconds is the most whose milliseconds fit a signed 32-bit
  // number, and 258 in one byte is 258 - 256 = 2.
  for (const auto& s : kSteps) {
    // A write that is ignored, capped or cut to a byte still returns 0; only the value read back
    // shows what was stored.
    EXPECT_EQ(h.SetInt(s.property, s.value), 0) << s.what;
    EXPECT_EQ(h.Int(s.readProperty), s.readBack) << s.what;
  }
  // In milliseconds the value is kept as given; Reset stores 60 in the unit in force.
  ASSERT_EQ(h.Config("TimeoutInMilliseconds=true"), "");
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_TIMEOUT, 5000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_TIMEOUT), 5000000);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_TIMEOUT), 60);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_FIREWALLHOST, "127.0.0.1"), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_FIREWALLHOST), "127.0.0.1");
  // Read-only members refuse a Set.
  EXPECT_EQ(h.SetText(VELQUOR_REST_PROP_SSLSERVERCERTSUBJECT, "*"), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_REST_PROP_IDLE, 0), -1);
  EXPECT_EQ(h.SetText(VELQUOR_REST_PROP_XSUBTREE, "x"), -1);
}

TEST(RestComponent, CredentialsAndCookies) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_USER, "u"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_AUTHORIZATION, "Bearer t"), 0);
  // Writing Authorization moves AuthScheme to 2 by itself. Writing AuthScheme afterwards clears
  // both Authorization and User, so a caller has to choose the scheme before giving the
  // credentials.
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_AUTHSCHEME), 2);
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_AUTHSCHEME, 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_AUTHORIZATION), "");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_USER), "");

  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ADDCOOKIE, {"a", "1"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ADDCOOKIE, {"b", "2"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ADDCOOKIE, {"a", "3"}), 0);  // the same cookie: updated in place
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ADDCOOKIE, {"A", "4"}), 0);  // names are case-sensitive: another
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_COOKIECOUNT), 3);
  // The four calls leave three cookies: a at index 0, now with value 3, b at 1 and A at 2. An
  // update keeps the cookie's index.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_COOKIEVALUE, 0), "3");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_COOKIENAME, 2), "A");
  // An index out of range is reported differently by type: the number reads 0 and leaves the code
  // at 0, while the text below reads empty and sets 432.
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_COOKIESECURE, 5), 0);
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_COOKIENAME, 5), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid cookie index (out of range).");
  EXPECT_EQ(h.SetText(VELQUOR_REST_PROP_COOKIENAME, "x", 5), 432);
  // The separate index check answers with its own code, 280, where reading or writing the same
  // index gives 432.
  EXPECT_EQ(Velquor_REST_CheckIndex(h.handle, VELQUOR_REST_PROP_COOKIENAME, 5), 280);
  EXPECT_EQ(Velquor_REST_CheckIndex(h.handle, VELQUOR_REST_PROP_COOKIENAME, 1), 0);
  // Set to 0 first because the list already holds three cookies. Only then does the 3 below grow
  // it, and the blank name at index 2 belongs to a new entry and not to the old A.
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_COOKIECOUNT, 0), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_COOKIECOUNT, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_COOKIECOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_COOKIENAME, 2), "");
  EXPECT_EQ(h.Code(), 0);
}

TEST(RestComponent, CertificateSets) {
  PeerFolder folder;
  if (!folder.ok()) GTEST_SKIP() << "openssl could not make a certificate";
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_SSLCERTSTORETYPE, 3), 0);
  // A refused store type returns an error and leaves the previous one in force, which is why 3 is
  // read back below.
  EXPECT_EQ(h.SetInt(VELQUOR_REST_PROP_SSLCERTSTORETYPE, 23), VELQUOR_REST_ERR_STORE_TYPE);
  EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_SSLCERTSTORETYPE), 3);
  // A PEM key and certificate given as the store's text (type 7).
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_SSLCERTSTORETYPE, 7), 0);
  ASSERT_EQ(h.SetBytes(VELQUOR_REST_PROP_SSLCERTSTORE, folder.Read("key.pem") + folder.Read("cert.pem")), 0);
  // The subject comes last, after the store's type and its bytes, because it selects a certificate
  // out of that store. The issuer, private key and encoded form read below are those of the
  // certificate selected here.
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_SSLCERTSUBJECT, "*"), 0) << h.LastError();
  EXPECT_NE(h.Text(VELQUOR_REST_PROP_SSLCERTISSUER).find("localhost"), std::string::npos);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_SSLCERTPRIVATEKEYAVAILABLE), 1);
  EXPECT_GT(h.Bytes(VELQUOR_REST_PROP_SSLCERTENCODED).size(), 100u);
  // The server's certificate is a set of its own; no connection was made, so it stays empty
  // although the client's is loaded.
  EXPECT_EQ(h.Bytes(VELQUOR_REST_PROP_SSLSERVERCERTENCODED), "");
}

TEST(RestComponent, RestSettingsAndReset) {
  Host h;
  // Config answers in text: empty for an accepted write, the value for a bare name, and "error",
  // the code and a message for a failure. The range is checked at both ends, with 4 and -1, and
  // the value stays 0 after both refusals.
  EXPECT_EQ(h.Config("StringProcessingOptions=4"), "error 202 StringProcessingOptions may be set to 0, 1, 2, or 3.");
  EXPECT_EQ(h.Config("StringProcessingOptions=-1").substr(0, 9), "error 202");
  EXPECT_EQ(h.Config("StringProcessingOptions"), "0");
  // Written in lower case and read back below in mixed case: setting names are matched without
  // regard to case.
  EXPECT_EQ(h.Config("stringprocessingoptions=3"), "");
  EXPECT_EQ(h.Config("StringProcessingOptions"), "3");
  EXPECT_EQ(h.Config("From=me@example.org"), "");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_FROM), "me@example.org");
  EXPECT_EQ(h.Config("CacheContent"), "1");
  // The path is stored without looking for the file, so a name that does not exist is accepted
  // here and reads back unchanged.
  EXPECT_EQ(h.Config("AttachedFile=/nonexistent"), "");
  EXPECT_EQ(h.Config("AttachedFile"), "/nonexistent");
  EXPECT_EQ(h.Config("NoSuchSetting=1").substr(0, 8), "error -1");
  // Reset restores the REST level and keeps the request's own fields.
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_URL, "http://127.0.0.1/x"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_USER, "u"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_CONTENTTYPE, "application/json"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XERRORPATH, "/error"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_TIMEOUT, 5), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_RESET), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_URL), "http://127.0.0.1/x");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_USER), "u");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_CONTENTTYPE), "text/xml");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XERRORPATH), "");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Config("StringProcessingOptions"), "0");
  // BuildDOM and Validate steer each other.
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_VALIDATE, 0), 0);
  // One direction is pinned for each member: clearing Validate also clears BuildDOM, and setting
  // BuildDOM brings Validate back.
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_BUILDDOM), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_BUILDDOM, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_VALIDATE), 1);
}

// ---- Requests to nginx ------------------------------------------------------------

constexpr char kJson[] = R"({"a":{"b":"x y","c":[1,2]},"error":{"message":"bad thing"}})";
// Holds one of each thing the navigation test asks for: a prefixed and a default namespace, a
// plain and a prefixed attribute, an empty element and an escaped character. Tests address the
// children by position, item 0, empty 1 and t 2, so a new child belongs at the end, and the child
// count of 3 changes with it.
constexpr char kXml[] =
    R"(<r:root xmlns:r="urn:r" xmlns="urn:d"><item id="7" r:kind="k">one</item><empty/><t>a&amp;b</t></r:root>)";
// Answers longer than a short text, which are read where they were received.
constexpr char kJsonList[] =
    R"({"items":[{"id":1,"name":"first"},{"id":2,"name":"second"},{"id":3,"name":"third"},{"id":4,"name":"fourth"}]})";
// Differs from kJsonList in both length and values, so text left over from one answer cannot pass
// for the other.
constexpr char kJsonLonger[] =
    R"({"items":[{"id":5,"name":"fifth"},{"id":6,"name":"sixth"},{"id":7,"name":"seventh"},{"id":8,"name":"eighth"},)"
    R"({"id":9,"name":"ninth"}]})";
constexpr char kErrorXml[] = "<failure><code>42</code><message>gone away</message></failure>";

// Gives each test its own scratch folder and its own nginx. Members are destroyed in reverse
// order, so nginx_ goes before folder_, where its configuration and log lie.
class RestNginx : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, and the test's body is then not run, so a machine without
  // openssl or nginx reports skipped tests instead of failed ones.
  void SetUp() override {
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a scratch folder";
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    port_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    // Each location answers one body with one Content-Type (nginx writes
    // default_type as it is given).
    auto answer = [](const std::string& path, const std::string& type, int status, const std::string& body) {
      // The body stands in single quotes so that the double quotes of JSON and XML pass through. A
      // body must therefore hold no single quote, and a dollar sign starts an nginx variable,
      // which "/method" uses to send back the verb and the request's length.
      return "    location = " + path + " { default_type \"" + type + "\"; return " + std::to_string(status) + " '" +
             body + "'; }\n";
    };
    // The refused bodies are broken in two ways. FF and FE never occur in UTF-8, and C3 needs a
    // continuation byte that 28 is not; ED A0 80 and ED B0 80 are well-formed in shape but encode
    // the surrogates U+D800 and U+DC00, which UTF-8 forbids.
    std::ostringstream servers;
    servers << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
        << answer("/json", "application/json", 200, kJson) << answer("/mixedjson", "Application/JSON", 200, kJson)
        << answer("/xml", "text/xml; charset=utf-8", 200, kXml) << answer("/atom", "application/atom+xml", 200, kXml)
        << answer("/upper", "TEXT/XML", 200, kXml) << answer("/plain", "text/plain", 200, "just <text>")
        << answer("/missing", "application/xml", 404, kErrorXml)
        << answer("/entity", "text/xml", 200, "<a>x&custom;y</a>")
        << answer("/both", "application/json+xml", 200, kXml) << answer("/untyped", "", 200, kXml)
        << answer("/method", "text/xml", 200, "<m verb=\"$request_method\" length=\"$content_length\"/>")
        << answer("/badxml", "text/xml", 200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>a\xff\xfe\xc3\x28</r>")
        << answer("/surrogatexml", "application/xml", 200, "<r>\xed\xa0\x80</r>")
        << answer("/latin1xml", "text/xml", 200, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>")
        << answer("/badjson", "application/json", 200, "{\"a\": \"\xff\xfe\xc3\x28\"}")
        << answer("/surrogatejson", "application/json", 200, "[\"\xed\xb0\x80\"]")
        << answer("/utf8json", "application/json", 200, "[\"caf\xc3\xa9\"]")
        << answer("/list", "application/json", 200, kJsonList) << answer("/longer", "application/json", 200, kJsonLonger)
        << "  }\n";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // out and closed before nginx is started on it.
    std::ofstream(folder_.File("nginx.conf")) << peer_test::NginxConfig(d, servers.str());
    // Starting the process is not enough: the test may send its request only once the port
    // accepts. The wait is skipped if the start already failed, and the error log is directed into
    // the folder so the skip message can quote it.
    if (!nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                      folder_.File("nginx.out")) ||
        !nginx_.WaitUntilAccepts({port_})) {
      GTEST_SKIP() << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  PeerFolder folder_;
  PeerProcess nginx_;
  int port_ = 0;
};

TEST_F(RestNginx, TheContentTypeChoosesTheReader) {
  const struct {
    const char* path;
    std::string firstEvent;  // the first document event
    const char* element;     // XElement after XPath "/" ... or "" for none
  } kCases[] = {
      {"/json", "Start |json||0", "json"},
      // Any case names the type: "Application/JSON" is JSON, "TEXT/XML" XML.
      {"/mixedjson", "Start |json||0", "json"},
      {"/xml", "Start urn:r|root|r:root|0", "r:root"},
      {"/atom", "Start urn:r|root|r:root|0", "r:root"},
      {"/upper", "Start urn:r|root|r:root|0", "r:root"},
      {"/plain", "Characters just <text>", ""},
      {"/both", "Start urn:r|root|r:root|0", "r:root"},  // a type naming both is XML
      // Without a Content-Type the body is text, and the document stays empty.
      {"/untyped", std::string("Characters ") + kXml, ""},
  };
  for (const auto& c : kCases) {
    // A new Host for each case, so no document, event or content type of the case before can
    // satisfy a check.
    Host h;
    ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url(c.path)}), 0) << c.path << ": " << h.LastError();
    std::string first;
    // The search passes over what comes earlier, such as the status and the prefix mappings, which
    // for "/xml" are fired before the root's StartElement.
    for (const std::string& e : h.events) {
      if (e.rfind("Start ", 0) == 0 || e.rfind("Characters ", 0) == 0) {
        first = e;
        break;
      }
    }
    EXPECT_EQ(first, c.firstEvent) << c.path;
    if (*c.element != 0) {
      // At "/" the current element is the root. A JSON document has no named root, so its reader
      // supplies one called json, and JSON paths in these tests begin with it.
      ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/"), 0) << c.path << ": " << h.LastError();
      EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XELEMENT), c.element) << c.path;
    } else {
      EXPECT_EQ(h.Int(VELQUOR_REST_PROP_XCHILDCOUNT), 0) << c.path;
    }
  }
}

// A JSON answer, or an XML one that names no other charset, holding bytes
// that are no UTF-8 is refused before any document event carries them.
TEST_F(RestNginx, AnswersThatAreNoUtf8AreRefused) {
  const struct {
    const char* path;
    int code;
    const char* text;  // the XText of the first value when read
  } kCases[] = {
      {"/badxml", 434, ""},       {"/surrogatexml", 434, ""}, {"/latin1xml", 0, "caf\xc3\xa9"},
      {"/badjson", 434, ""},      {"/surrogatejson", 434, ""}, {"/utf8json", 0, "\"caf\xc3\xa9\""},
  };
  for (const auto& c : kCases) {
    Host h;
    EXPECT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url(c.path)}), c.code) << c.path << ": " << h.LastError();
    if (c.code != 0) {
      EXPECT_EQ(h.LastError(), "The document is not valid UTF-8.") << c.path;
      // rfind with position 0 finds only a match at the very start, so unequal to 0 means "does
      // not begin with". Other events, such as the status, may still have come.
      for (const std::string& e : h.events) EXPECT_TRUE(e.rfind("Characters", 0) != 0 && e.rfind("Start", 0) != 0) << e;
      continue;
    }
    // Of the accepted cases only "/latin1xml" has l as its second character and takes the XML
    // path; "/utf8json" takes the first item of its array, counted from 1. The single byte E9 of
    // the Latin-1 answer comes out as the UTF-8 pair C3 A9.
    ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, c.path[1] == 'l' ? "/r" : "/json/[1]"), 0) << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), c.text) << c.path;
  }
}

TEST_F(RestNginx, XmlDocumentNavigation) {
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/xml")}), 0) << h.LastError();
  EXPECT_TRUE(h.Saw("Prefix r=urn:r"));
  EXPECT_TRUE(h.Saw("Start urn:d|empty|empty|1"));
  EXPECT_TRUE(h.Saw("End urn:d|empty|empty|1"));
  EXPECT_EQ(h.namespacesAtStart, 2);  // of the element being started
  // The path names the root without its prefix, though its qualified name is r:root. Both
  // declarations on it count, in the order written: r at index 0, the default one at 1.
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/root"), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_NAMESPACECOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_NAMESPACEPREFIX, 0), "r");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_NAMESPACEURI, 1), "urn:d");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_XCHILDCOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDNAME, 0), "item");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDXTEXT, 2), "a&b");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDNAMESPACE, 1), "urn:d");
  // The root has no attributes: an index error.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRNAME, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(Velquor_REST_CheckIndex(h.handle, VELQUOR_REST_PROP_ATTRNAME, 0), 280);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/root/item"), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XPARENT), "root");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XNAMESPACE), "urn:d");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "one");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_ATTRCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRNAME, 1), "kind");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRPREFIX, 1), "r");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRNAMESPACE, 1), "urn:r");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRVALUE, 0), "7");
  // The subtree is the source text as received, so the attributes keep their order and prefixes
  // and no namespace declaration is added.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XSUBTREE), R"(<item id="7" r:kind="k">one</item>)");
  void* value = nullptr;
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ATTR, {"id"}, &value), 0);
  EXPECT_STREQ(static_cast<const char*>(value), "7");
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_HASXPATH, {"/root/t"}, &value), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(value), 1);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "one");  // HasXPath does not move
  // TryXPath reports a path that finds nothing in its result and still returns 0 as a call;
  // writing the same path to XPath, further below, fails and sets the error text.
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_TRYXPATH, {"/root/nothing"}, &value), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(value), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_TRYXPATH, {"/root/t"}, &value), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(value), 1);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "a&b");
  EXPECT_NE(h.SetText(VELQUOR_REST_PROP_XPATH, "/root/nothing"), 0);
  EXPECT_NE(h.LastError(), "");

  // Without BuildDOM the source is not kept either: XSubTree reads empty.
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_BUILDDOM, 0), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/xml")}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XSUBTREE), "");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_XCHILDCOUNT), 0);
}

TEST_F(RestNginx, JsonDocumentNavigation) {
  Host h;
  ASSERT_EQ(h.Config("StringProcessingOptions=1"), "");
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/json")}), 0) << h.LastError();
  EXPECT_TRUE(h.Saw("Start |b||0"));
  EXPECT_TRUE(h.Saw("End |b||0"));
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_NAMESPACECOUNT), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_ATTRCOUNT), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_ATTRNAME, 0), "");
  EXPECT_EQ(h.Code(), 432);
  // Filled with a number that is no valid string pointer, so the check below passes only if Attr
  // really stores a result, here the empty string, although JSON has no attributes.
  void* value = IntArg(99);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ATTR, {"any"}, &value), 0);
  EXPECT_STREQ(static_cast<const char*>(value), "");
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/json/a"), 0) << h.LastError();
  // The member as the JSON parser writes it, with its name.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XSUBTREE), R"("a":{"b":"x y","c":[1,2]})");
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_XCHILDCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDNAME, 1), "c");
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDNAMESPACE, 0), "");
  // The text is empty both for a child without a namespace and for an index out of range; only the
  // code, 0 here and 432 below, tells them apart.
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XPARENT), "json");
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/json/a/b"), 0);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "x y");  // option 1: without its quotes
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDNAMESPACE, 0), "");
  EXPECT_EQ(h.Code(), 432);  // no children
  EXPECT_EQ(Velquor_REST_CheckIndex(h.handle, VELQUOR_REST_PROP_XCHILDNAME, 0), 280);
  EXPECT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/json/none"), 10233);
  // After a JSON response BuildDOM reads the JSON parser's flag, which
  // Validate leaves alone.
  ASSERT_EQ(h.SetInt(VELQUOR_REST_PROP_VALIDATE, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_REST_PROP_BUILDDOM), 1);
}

// A JSON answer is read where it was received, in TransferredData: a host
// that reads XPath in the document events of the answer after such an
// answer, or empties TransferredData in one of them, does not take the
// tree away from the parse that builds it. The events and the tree read
// the answer as it came; the tree goes once TransferredData no longer
// holds it.
TEST_F(RestNginx, JsonAnswersReadInPlaceThroughTheirEvents) {
  Host h;
  h.readPathInEvents = true;
  std::vector<std::string> longer;  // the events of "/longer"
  // The lengths alternate so that each later answer replaces one read in place: a longer one over
  // a shorter and then a shorter one over a longer.
  for (const char* path : {"/list", "/longer", "/list"}) {
    h.events.clear();
    ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url(path)}), 0) << path << ": " << h.LastError();
    const bool list = std::strcmp(path, "/list") == 0;
    EXPECT_TRUE(h.Saw(list ? "Characters \"fourth\"" : "Characters \"ninth\"")) << path;
    // Kept as the reference for the run with the reset, which requests the same path and must fire
    // exactly the same events.
    if (!list) longer = h.events;
    ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/json/items/[last()]"), 0) << path << ": " << h.LastError();
    // Child 1 of the last object is its name, after the id at 0. The quotes belong to the text, as
    // StringProcessingOptions is at its default here.
    EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XCHILDXTEXT, 1), list ? "\"fourth\"" : "\"ninth\"") << path;
  }
  h.resetInFirstStart = true;
  h.events.clear();
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/longer")}), 0) << h.LastError();
  // Compares the whole list, not single lines, so an event that is lost, repeated or built from
  // the overwritten block fails the test.
  EXPECT_EQ(h.events, longer);
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_TRANSFERREDDATA), "");
  EXPECT_NE(h.SetText(VELQUOR_REST_PROP_XPATH, "/json/items"), 0);
}

TEST_F(RestNginx, ErrorPathAndErrorStatus) {
  const struct {
    const char* path;
    const char* errorPath;
    int code;
    const char* errorText;
  } kCases[] = {
      {"/json", "/json/error/message", -1, "\"bad thing\""},
      {"/json", "/json/nothing", 0, ""},
      {"/xml", "/root/t", -1, "a&b"},
      {"/xml", "/root/nothing", 0, ""},
      // The HTTP failure wins, and the body is still read.
      {"/missing", "/failure/message", 151, nullptr},
  };
  for (const auto& c : kCases) {
    Host h;
    ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XERRORPATH, c.errorPath), 0);
    // A path that selects an element turns a successful request into -1 with the element's text as
    // the error; a path that selects nothing leaves the result at 0.
    EXPECT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url(c.path)}), c.code) << c.path << " " << c.errorPath;
    if (c.errorText != nullptr && *c.errorText != 0) {
      EXPECT_EQ(h.LastError(), c.errorText) << c.path;
      EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), c.errorText);  // XPath stays on the error element
    }
    if (c.code == 151) {
      EXPECT_TRUE(h.Saw("Status 404"));
      EXPECT_TRUE(h.Saw("Start |failure|failure|0"));
      EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "gone away");  // moved to the error element
    }
  }
}

TEST_F(RestNginx, DeleteKeepsTheDocumentAndMethodsAndEntities) {
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/xml")}), 0);
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/root/item"), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_DELETE, {Url("/method")}), 0) << h.LastError();
  // The document and the position in it are still those of the Get on "/xml", while
  // TransferredData below already holds the answer to Delete.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "one");
  EXPECT_EQ(h.Bytes(VELQUOR_REST_PROP_TRANSFERREDDATA), "<m verb=\"DELETE\" length=\"\"/>");
  // HTTPMethod replaces the verb of Post, which carries PostData.
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_HTTPMETHOD, "PATCH"), 0);
  ASSERT_EQ(h.SetBytes(VELQUOR_REST_PROP_POSTDATA, "12345"), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_POST, {Url("/method")}), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/m"), 0);
  void* value = nullptr;
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ATTR, {"verb"}, &value), 0);
  EXPECT_STREQ(static_cast<const char*>(value), "PATCH");
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_ATTR, {"length"}, &value), 0);
  // The five bytes of "12345" reach the server as the request's length; the Delete above, sent
  // without a body, left the same attribute empty.
  EXPECT_STREQ(static_cast<const char*>(value), "5");
  // The host's value of an entity takes its place.
  h.entityValue = "Z";
  // Emptied again so that the PATCH set for the Post does not carry over into the next request.
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_HTTPMETHOD, ""), 0);
  ASSERT_EQ(h.Do(VELQUOR_REST_METHOD_GET, {Url("/entity")}), 0) << h.LastError();
  EXPECT_TRUE(h.Saw("Entity custom"));
  ASSERT_EQ(h.SetText(VELQUOR_REST_PROP_XPATH, "/a"), 0);
  // The body is x, the entity custom and y; the Z written by the sink lands between them in one
  // text.
  EXPECT_EQ(h.Text(VELQUOR_REST_PROP_XTEXT), "xZy");
}

}  // namespace
}  // namespace velquor
