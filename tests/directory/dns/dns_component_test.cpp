// The DNS and MX components through their exported functions: defaults,
// settings and their limits, configuration names, index checks, a failing
// event handler, and DNS over HTTPS (POST, GET and JSON) against a fixture.
#include <gtest/gtest.h>

#include <string>

#include "directory/dns/dns_host.h"
#include "directory/dns/dns_peers.h"

namespace velquor::dns_test {
namespace {

// Drives DNS and MX objects through DnsHost and MxHost, which wrap the handle h and record the
// events the component raises. The two defaults tests run without a peer; the others start one and
// are skipped, with its reason, when it cannot start. In the HTTPS tests the fixture prepares peer
// and host, the test supplies the URL and queries, and then both ends are compared: the records
// the host reads and the request lines the peer logged. Settings and recorded events carry over
// from one step to the next within a test, so the order of its calls matters.
TEST(DnsComponent, DefaultsAndSettings) {
  DnsHost dns;
  ASSERT_NE(dns.h, nullptr);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_PROTOCOL), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_TIMEOUT), 60);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECURSIVE), 1);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_DNSPORT), 53);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_QUERYTYPE), 1);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_DNSSERVER), "");
  EXPECT_TRUE(dns.GetInt(VELQUOR_DNS_PROP_IDLE));
  EXPECT_EQ(dns.ConfigValue("UseIDNs"), "0");
  EXPECT_EQ(dns.ConfigValue("ResponseTruncated"), "False");
  EXPECT_EQ(dns.ConfigValue("DoHMethod"), "0");
  EXPECT_EQ(dns.ConfigValue("DoHCheckingDisabled"), "False");
  EXPECT_EQ(dns.Config("NoSuchSetting=1"), -1);
  // Each accepted protocol must fail for want of a server address, so the address check does not
  // depend on the transport. The value 4 after the loop is the first one refused.
  for (int protocol : {0, 1, 2, 3}) {
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, protocol), 0);
    EXPECT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "example.test"), VELQUOR_DNS_ERR_NO_DNS_SERVER) << protocol;
    EXPECT_EQ(dns.LastError(), "Could not determine DNS Server address. Please supply in DNSServer property.");
  }
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, 4), -1);

  // The setter reports success although the value does not fit: 70000 - 65536 = 4464 is what
  // stays.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_REQUESTID, 70000), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_REQUESTID), 4464);  // 16 bits
  // Too large a timeout is capped, not refused. 2147483 is the largest number of seconds whose
  // milliseconds still fit a signed 32-bit integer (2147483647 / 1000).
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_TIMEOUT), 2147483);

  // An empty text is accepted with 0 but leaves the earlier address in place, so it cannot be used
  // to clear the property. An https URL, its scheme matched in capitals too, does not replace the
  // address the property returns either.
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, ""), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_DNSSERVER), "127.0.0.1");
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "HTTPS://dns.test/dns-query"), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_DNSSERVER), "127.0.0.1");

  // No records yet: every record property's index is out of range.
  for (int p = VELQUOR_DNS_PROP_RECORDDOMAIN; p <= VELQUOR_DNS_PROP_RECORDTTL; ++p) {
    EXPECT_EQ(Velquor_DNS_CheckIndex(dns.h, p, 0), 280) << p;
  }
  // The third argument is the record index. Setting through a bad index returns 432, while the
  // getters below return a plain 0, which a valid record could also hold; the last error code is
  // what tells them apart.
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX, 1, 3), 432);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTTL, 2), 0);
  EXPECT_EQ(Velquor_DNS_GetLastErrorCode(dns.h), 432);
  // Results of a query cannot be written by the host: both setters return -1.
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDCOUNT, 1), -1);
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_STATUSCODE, 1), -1);
  std::string value;
  EXPECT_EQ(FieldByName(dns, 0, "ADDRESS", value), VELQUOR_DNS_ERR_BAD_RECORD);
  EXPECT_EQ(dns.LastError(), "Invalid record index (out of range).");

  // Both settings are moved off their defaults first, so that the reads after Reset prove
  // something. Reset also empties DNSServer, which setting an empty text did not do.
  ASSERT_EQ(dns.Config("UseIDNs=true"), 0);
  ASSERT_EQ(dns.Config("DoHMethod=2"), 0);
  EXPECT_EQ(dns.ConfigValue("UseIDNs"), "1");
  EXPECT_EQ(dns.ConfigValue("DoHMethod"), "2");
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_RESET), 0);
  EXPECT_EQ(dns.ConfigValue("UseIDNs"), "0");
  EXPECT_EQ(dns.ConfigValue("DoHMethod"), "0");
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_DNSSERVER), "");
}

TEST(MxComponent, DefaultsAndSettings) {
  MxHost mx;
  ASSERT_NE(mx.h, nullptr);
  EXPECT_TRUE(mx.GetInt(VELQUOR_MX_PROP_IDLE));
  EXPECT_EQ(mx.GetInt(VELQUOR_MX_PROP_DNSPORT), 53);
  EXPECT_EQ(mx.GetInt(VELQUOR_MX_PROP_TIMEOUT), 60);
  EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_DNSSERVER), "");
  EXPECT_EQ(mx.Call(VELQUOR_MX_METHOD_RESOLVE, "example.test"), VELQUOR_MX_ERR_NO_DNS_SERVER);
  // The missing server is reported by the return code alone; no Error event goes with it.
  EXPECT_TRUE(mx.Events(VELQUOR_MX_EVENT_ERROR).empty());
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_REQUESTID, 70000), 0);
  EXPECT_EQ(mx.GetInt(VELQUOR_MX_PROP_REQUESTID), 4464);  // 16 bits
  ASSERT_EQ(mx.SetText(VELQUOR_MX_PROP_DNSSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(mx.SetText(VELQUOR_MX_PROP_DNSSERVER, ""), 0);
  EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_DNSSERVER), "127.0.0.1");
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(mx.GetInt(VELQUOR_MX_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(mx.SetText(VELQUOR_MX_PROP_MAILSERVER, "x"), -1);
  // An empty name succeeds at once. Timeout stands at 2147483 seconds here, so the call must not
  // end up waiting for an answer.
  EXPECT_EQ(mx.Call(VELQUOR_MX_METHOD_RESOLVE, ""), 0);
}

TEST(DnsComponent, AFailingResponseHandlerRaisesOneError) {
  CraftedDnsPeer peer;
  const std::string why = peer.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  DnsHost dns;
  // Only Response fails; the handler returns 0 for the Error event that follows, so that one is
  // not itself a failing handler. It has to be in place before the query, which raises Response
  // while it runs.
  dns.recorder.onEvent = [](const Event& e) { return e.id == VELQUOR_DNS_EVENT_RESPONSE ? 1 : 0; };
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, peer.port()), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 5), 0);
  // The return code is left unchecked: the test rests on the Error event, whose text must name the
  // event that failed.
  dns.Call(VELQUOR_DNS_METHOD_QUERY, "any.test");
  const std::vector<Event> errors = dns.Events(VELQUOR_DNS_EVENT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].texts[0].find("Response"), std::string::npos) << errors[0].texts[0];
}

// Gives each test a fresh HTTPS peer and a host set to protocol 3, DNS over HTTPS. The tests set
// the URL themselves, since its path differs between the wire and the JSON form.
class DnsOverHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = peer.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    // The TLS handshake takes place inside the first query, so the answer to the certificate event
    // must be arranged before it.
    dns.certificateEvent = VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION;
    dns.acceptCertificate = 1;
    ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, 3), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 10), 0);
  }
  // Declared before dns and therefore destroyed after it, so the peer outlives the host that talks
  // to it.
  DohPeer peer;
  DnsHost dns;
};

TEST_F(DnsOverHttps, WireFormPostAndGet) {
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, peer.Url("/dns-query")), 0);
  // This id must not reach the server: the POST body checked below begins with 0000, not 1234.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_REQUESTID, 0x1234), 0);
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "www.doh.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.80");
  // Switches from the default POST (0) to GET (1); the URL stays as set.
  ASSERT_EQ(dns.Config("DoHMethod=1"), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, 15), 0);
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "doh.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "PREFERENCE=10|EXCHANGE=mail.doh.test");
  // The events were not cleared between the queries, so this counts one Response for each.
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 2u);
  const std::string log = peer.Requests();
  // Id 0 (RFC 8484), the wire form as the body and as unpadded base64url.
  EXPECT_NE(log.find("POST /dns-query application/dns-message application/dns-message "
                     "0000010000010000000000000377777703646f6804746573740000010001\n"),
            std::string::npos)
      << log;
  // The message is 12 header bytes, 10 for the name doh.test and 4 for type and class. Those 26
  // bytes make 35 base64 characters, where padding would add one "=".
  EXPECT_NE(log.find("GET /dns-query?dns=AAABAAABAAAAAAAAA2RvaAR0ZXN0AAAPAAE application/dns-message\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(dns.Events(VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION).empty());
}

TEST_F(DnsOverHttps, JsonFormEncodesTheNameAndAsksForValidation) {
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, peer.Url("/resolve")), 0);
  ASSERT_EQ(dns.Config("DoHMethod=2"), 0);
  // The space and the "&" would break the request line and the query string if sent raw; the log
  // must show them as %20 and %26, while the record's domain reads back unescaped.
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "a b&c.doh.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), "OK");
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDOMAIN, 0), "a b&c.doh.test.");
  EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.80");
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDATA, 0), "192.0.2.80");
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTTL, 0), 120);
  // Selects the authority section, so index 0 now means another record of the same answer, with no
  // new query.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 1), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDTYPENAME, 0), "NS");
  // A JSON record's fields are the pieces of its data text between spaces.
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDATA, 0), "ns.a b&c.doh.test.");
  // The space inside the name cuts "ns.a b&c.doh.test." in two, and DNAME takes the first piece,
  // "ns.a".
  EXPECT_EQ(Fields(dns, 0), "DNAME=ns.a");
  // Back to the answer section, which the reads after the next queries expect.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 0), 0);

  ASSERT_EQ(dns.Config("DoHCheckingDisabled=true"), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, 15), 0);
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "doh.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "PREFERENCE=10|EXCHANGE=mail.doh.test");
  // A name error is an answer, not a failed call: the query returns 0, StatusCode holds 3, and the
  // MX record of the query before is gone.
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "nx.doh.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_STATUSCODE), 3);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 0);
  const std::string log = peer.Requests();
  // The space after "type=1" ends the match there; without it "type=15" would fit as well. No cd
  // parameter appears, as DoHCheckingDisabled was still off.
  EXPECT_NE(log.find("GET /resolve?name=a%20b%26c.doh.test&ct=application/dns-json&do=false&type=1 "), std::string::npos)
      << log;
  // With the setting on, cd=1 is added before the type, and do=false stays as it was.
  EXPECT_NE(log.find("GET /resolve?name=doh.test&ct=application/dns-json&do=false&cd=1&type=15 "), std::string::npos)
      << log;
}

}  // namespace
}  // namespace velquor::dns_test
