// The DNS and MX components against bind9's named with a zone of every
// record type whose fields the DNS component reads, dig's answers as the
// oracle, over UDP, TCP and TLS (one connection for several queries), and
// DNS over TLS against unbound.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "directory/dns/dns_host.h"
#include "directory/dns/dns_peers.h"

namespace velquor::dns_test {
namespace {

// dig's text of one record as its pieces: quotes removed, trailing dots of
// names dropped.
std::vector<std::string> DigPieces(const std::string& line) {
  // The index i moves over the line piece by piece, and runs of spaces yield nothing. For example,
  // 10 mx.example.test. becomes the two pieces 10 and mx.example.test.
  std::vector<std::string> pieces;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string piece;
    // A quoted string is one piece with its spaces kept, and an empty pair of quotes still yields
    // an empty piece, so the number of strings in a record is preserved.
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      piece = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // For the last piece find returns npos, which min turns into the end of the line.
      const size_t end = std::min(line.find(' ', i), line.size());
      piece = line.substr(i, end - i);
      // The size check keeps a lone dot, the root name, from becoming an empty piece.
      if (piece.size() > 1 && piece.back() == '.') piece.pop_back();
      i = end;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// Only text ended by a newline counts as a line: empty lines are skipped, and a last piece without
// a newline is dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    if (end > at) lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// The field values of record i, a service map's ports as pieces of their own.
std::vector<std::string> OurPieces(DnsHost& dns, int i) {
  std::vector<std::string> pieces;
  const int n = dns.GetInt(VELQUOR_DNS_PROP_RECORDFIELDCOUNT, i);
  for (int f = 0; f < n; ++f) {
    // The name and the value are read through the record's current field index, so it has to be
    // set before either is fetched.
    dns.SetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX, f, i);
    const std::string value = dns.GetText(VELQUOR_DNS_PROP_RECORDFIELDVALUE, i);
    // The component gives all ports of a WKS record in one value, while DigPieces splits dig's
    // line at each space. Splitting the value the same way makes the two lists comparable.
    if (dns.GetText(VELQUOR_DNS_PROP_RECORDFIELDNAME, i) == "SERVICEMAP") {
      for (const std::string& port : DigPieces(value)) pieces.push_back(port);
    } else {
      pieces.push_back(value);
    }
  }
  return pieces;
}

// Each test gets its own named and its own DNS host, so records, events and open connections do
// not carry over from one test to the next.
class DnsBind : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start returns the reason it could not run, empty on success. A machine without a usable
    // named therefore skips these tests and does not fail them.
    const std::string why = bind.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, bind.port()), 0);
    // With this setting on, the timeout of 5000 below counts milliseconds.
    ASSERT_EQ(dns.Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 5000), 0);
    // The host answers the server certificate event with acceptance; without that the queries over
    // TLS would be refused.
    dns.certificateEvent = VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION;
    dns.acceptCertificate = 1;
  }
  // EXPECT is used because a function that returns int cannot contain ASSERT. The query type stays
  // set on the host until the next call changes it.
  int Query(int type, const std::string& name) {
    EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, type), 0);
    return dns.Call(VELQUOR_DNS_METHOD_QUERY, name);
  }

  BindPeer bind;
  DnsHost dns;
};

TEST_F(DnsBind, EveryFieldTypeAgreesWithDigOverUdpTcpAndTls) {
  const struct {
    int type;
    const char* typeName;
    const char* name;
  } cases[] = {
      {1, "A", "www.example.test"},        {2, "NS", "example.test"},        {5, "CNAME", "alias.example.test"},
      {6, "SOA", "example.test"},          {7, "MB", "mb.example.test"},     {8, "MG", "mg.example.test"},
      {9, "MR", "mr.example.test"},        {11, "WKS", "wks.example.test"},  {12, "PTR", "ptr.example.test"},
      {13, "HINFO", "hinfo.example.test"}, {14, "MINFO", "minfo.example.test"}, {15, "MX", "example.test"},
      {16, "TXT", "txt.example.test"},     {17, "RP", "rp.example.test"},    {18, "AFSDB", "afsdb.example.test"},
      {19, "X25", "x25.example.test"},     {20, "ISDN", "isdn.example.test"}, {21, "RT", "rt.example.test"},
      {28, "AAAA", "www.example.test"},    {28, "AAAA", "v4mapped.example.test"},
      {33, "SRV", "_sip._tcp.example.test"},
  };
  for (int protocol : {0, 1, 2}) {
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, protocol), 0);
    // Protocol 2 is TLS and has a port of its own; the other two share the plain port.
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, protocol == 2 ? bind.tlsPort() : bind.port()), 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.typeName) + " " + c.name + " protocol " + std::to_string(protocol));
      ASSERT_EQ(Query(c.type, c.name), 0) << dns.LastError();
      std::vector<std::string> expected = Lines(bind.Dig(c.typeName, c.name));
      // Without this check an empty answer from dig and an empty one from the component would
      // count as agreement.
      ASSERT_FALSE(expected.empty());
      std::vector<std::vector<std::string>> want, got;
      for (const std::string& line : expected) {
        std::vector<std::string> pieces = DigPieces(line);
        // The component's first TXT field is the whole text, followed by the single strings. For
        // dig's strings ab and cd the expected pieces are therefore abcd, ab, cd.
        if (c.type == 16) {  // TXT: the strings joined, then each of them
          std::string joined;
          for (const std::string& piece : pieces) joined += piece;
          pieces.insert(pieces.begin(), joined);
        }
        want.push_back(pieces);
      }
      const int count = dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT);
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTYPE, i), c.type);
        EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDTYPENAME, i), c.typeName);
        EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDOMAIN, i), c.name);
        EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTTL, i), 300);
        got.push_back(OurPieces(dns, i));
      }
      // Servers may return the records of a set in a different order each time, so both lists are
      // sorted. The order of the pieces within a record is still compared.
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want);
      const std::vector<Event> responses = dns.Events(VELQUOR_DNS_EVENT_RESPONSE);
      ASSERT_FALSE(responses.empty());
      // Events pile up over all queries, so the last response belongs to the query just made; its
      // last number is the authoritative flag.
      EXPECT_EQ(responses.back().numbers.back(), 1) << "authoritative";
    }
  }
  // Over TLS every query went on the one connection: one certificate check.
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION).size(), 1u);
}

TEST_F(DnsBind, NullDataReverseLookupNamesAndErrors) {
  // Type 10 is the NULL record: its bytes come back only as raw record data, with no fields.
  ASSERT_EQ(Query(10, "null.example.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDATA, 0), std::string("\x01\x02\x03"));
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDFIELDCOUNT, 0), 0);

  // Type 100 asks for a reverse lookup: the address is turned round into 10.2.0.192.in-addr.arpa
  // and queried as PTR. The query type property reads 12 afterwards.
  ASSERT_EQ(Query(100, "192.0.2.10"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_QUERYTYPE), 12);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDOMAIN, 0), "10.2.0.192.in-addr.arpa");
  std::string value;
  EXPECT_EQ(FieldByName(dns, 0, "ptrdname", value), 0);
  EXPECT_EQ(value, "www.example.test");

  ASSERT_EQ(Query(15, "example.test"), 0);
  // Field names are matched without regard to case. A successful search also leaves the field
  // index on the field it found, here 1, as the preference is field 0.
  EXPECT_EQ(FieldByName(dns, 0, "Exchange", value), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX), 1);
  EXPECT_EQ(FieldByName(dns, 0, "WEIGHT", value), VELQUOR_DNS_ERR_NO_FIELD);
  EXPECT_EQ(dns.LastError(), "No matching field value found in results.");
  // An index past the last field is accepted when set and shows only on reading: an MX record has
  // fields 0 and 1, so reading 2 gives empty text and an error message.
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX, 2, 0), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDFIELDVALUE, 0), "");
  EXPECT_EQ(dns.LastError(), "Invalid field index for record type.");

  // A name that does not exist is still a successful query: the call returns 0, and the server's
  // answer is found in the status code, 3.
  ASSERT_EQ(Query(1, "nothere.example.test"), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_STATUSCODE), 3);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), "Name error");
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 0);
  // The SOA of a NODATA answer is an authority record.
  ASSERT_EQ(Query(15, "nomx.example.test"), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 0);
  // The record properties show one section of the reply at a time; source 1 switches them from the
  // answers to the authority records.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 1), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDTYPENAME, 0), "SOA");
}

TEST(MxBind, MailServersOfTheZone) {
  BindPeer bind;
  const std::string why = bind.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  MxHost mx;
  ASSERT_EQ(mx.SetText(VELQUOR_MX_PROP_DNSSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_DNSPORT, bind.port()), 0);
  // The input is a mail address, but the lookup is for the domain after the @, as the response
  // events below show.
  ASSERT_EQ(mx.Call(VELQUOR_MX_METHOD_RESOLVE, "postmaster@example.test"), 0) << mx.LastError();
  EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), "mx0.example.test");
  const std::vector<Event> responses = mx.Events(VELQUOR_MX_EVENT_RESPONSE);
  ASSERT_EQ(responses.size(), 3u);
  for (const Event& e : responses) {
    EXPECT_EQ(e.texts[0], "example.test");
    EXPECT_EQ(e.numbers[2], 300);  // TTL
    // This number is the status of the response, 0 for a server that was found and 100 when there
    // is none.
    EXPECT_EQ(e.numbers[3], 0);
    EXPECT_EQ(e.numbers[4], 4);  // authoritative
  }
  // The recorder keeps the three events of the first lookup, so it is emptied before the next
  // count.
  mx.recorder.events.clear();
  // Finding no mail server is not an error: the call returns 0 and reports the outcome by one
  // event and the status text.
  ASSERT_EQ(mx.Call(VELQUOR_MX_METHOD_RESOLVE, "nomx.example.test"), 0);
  ASSERT_EQ(mx.Events(VELQUOR_MX_EVENT_RESPONSE).size(), 1u);
  EXPECT_EQ(mx.Events(VELQUOR_MX_EVENT_RESPONSE)[0].numbers[3], 100);
  EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_STATUS), "No mail servers were found.");
}

TEST(DnsUnbound, DnsOverTlsReusesTheConnection) {
  UnboundPeer unbound;
  const std::string why = unbound.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  DnsHost dns;
  // The last argument is the host's answer to the certificate check: 1 accepts, and 0, used
  // further down, refuses.
  UseTlsServer(dns, unbound.tlsPort(), 1);
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "www.dot.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.77");
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, 15), 0);
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "dot.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "PREFERENCE=10|EXCHANGE=mail.dot.test");
  const std::vector<Event> checks = dns.Events(VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION);
  // Two queries with a single certificate check show that the second one went over the connection
  // already open.
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].texts[0], "127.0.0.1");
  EXPECT_EQ(checks[0].numbers[0], unbound.tlsPort());
  EXPECT_GT(checks[0].texts[1].size(), 100u) << "the certificate";
  // A certificate the host refuses ends the query.
  DnsHost refusing;
  UseTlsServer(refusing, unbound.tlsPort(), 0);
  // Which error comes back is left open; what counts is that the call fails and that no response
  // event is raised.
  EXPECT_NE(refusing.Call(VELQUOR_DNS_METHOD_QUERY, "www.dot.test"), 0);
  EXPECT_TRUE(refusing.Events(VELQUOR_DNS_EVENT_RESPONSE).empty());
}

}  // namespace
}  // namespace velquor::dns_test
