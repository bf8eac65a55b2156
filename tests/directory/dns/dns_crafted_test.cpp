// The DNS and MX components against answers made by python3-dnslib (and
// malformed ones written byte by byte) over UDP and TCP: the query bytes
// the server receives, random ids, malformed answers (refused with 220),
// the TC bit (asked again over TCP), response codes, more than 256
// records, sections, AAAA texts, answers to another query or from a wrong
// source (ignored), answers split over two TCP segments, MX preference
// rules and timeouts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "directory/dns/dns_host.h"
#include "directory/dns/dns_peers.h"

namespace velquor::dns_test {
namespace {

class DnsCrafted : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = peer.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, peer.port()), 0);
    ASSERT_EQ(dns.Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 3000), 0);
  }
  int Query(const std::string& name) { return dns.Call(VELQUOR_DNS_METHOD_QUERY, name); }

  CraftedDnsPeer peer;
  DnsHost dns;
};

TEST_F(DnsCrafted, QueryBytesAndRandomIds) {
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_REQUESTID, 0x1234), 0);
  ASSERT_EQ(Query("mail.test"), 0) << dns.LastError();
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, 257), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECURSIVE, 0), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_REQUESTID, 0x1235), 0);
  ASSERT_EQ(Query("mail.test"), 0) << dns.LastError();
  std::vector<std::string> queries = peer.Queries();
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0], "123401000001000000000000046d61696c04746573740000010001");
  EXPECT_EQ(queries[1], "123500000001000000000000046d61696c04746573740001010001");
  // Ids the host did not set are drawn afresh for every query.
  std::set<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(Query("any.test"), 0) << dns.LastError();
  }
  queries = peer.Queries();
  for (size_t i = 2; i < queries.size(); ++i) ids.insert(queries[i].substr(0, 4));
  EXPECT_GE(ids.size(), 7u);
  bool consecutive = true;
  for (size_t i = 3; i < queries.size(); ++i) {
    consecutive &= std::stoi(queries[i].substr(0, 4), nullptr, 16) == std::stoi(queries[i - 1].substr(0, 4), nullptr, 16) + 1;
  }
  EXPECT_FALSE(consecutive);
}

TEST_F(DnsCrafted, NamesThatCannotBeWrittenSendNothing) {
  for (const std::string& name : {std::string(64, 'x') + ".test", std::string("a..test"), std::string(".test")}) {
    EXPECT_EQ(Query(name), VELQUOR_DNS_ERR_INVALID_NAME) << name;
  }
  EXPECT_TRUE(peer.Queries().empty());
  EXPECT_EQ(Query(""), 0);  // nothing sent either
  EXPECT_TRUE(peer.Queries().empty());
}

TEST_F(DnsCrafted, AnswersTheEngineMustSurvive) {
  const struct {
    const char* name;
    int statusCode;
    const char* status;
    int records;
  } cases[] = {
      {"rcode3.test", 3, "Name error", 0},   {"rcode9.test", 9, "Unknown Error", 0},
      {"rcode2.test", 2, "Server failure", 0}, {"empty.test", 100, "No records were found.", 0},
      {"many.test", 0, "OK", 256},           {"short.test", 100, "No records were found.", 0},
  };
  for (const auto& c : cases) {
    dns.recorder.events.clear();
    ASSERT_EQ(Query(c.name), 0) << c.name << ": " << dns.LastError();
    EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_STATUSCODE), c.statusCode) << c.name;
    EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), c.status) << c.name;
    EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), c.records) << c.name;
    const auto responses = dns.Events(VELQUOR_DNS_EVENT_RESPONSE);
    ASSERT_EQ(responses.size(), 1u) << c.name;
    EXPECT_EQ(responses[0].numbers[1], c.statusCode);
    EXPECT_EQ(responses[0].texts[0], c.name);
  }
  ASSERT_EQ(Query("many.test"), 0);
  EXPECT_EQ(dns.ConfigValue("ResponseTruncated"), "False");
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTTL, 255), 255);
  EXPECT_EQ(Fields(dns, 255), "ADDRESS=10.0.0.255");
}

TEST_F(DnsCrafted, MalformedAnswersFailTheQuery) {
  const char* const names[] = {
      "loop.test",      // an owner name that points to itself
      "fwdptr.test",    // a pointer past the end
      "label40.test",   // a length byte of 0x40
      "label80.test",   // a length byte of 0x80
      "rdlen.test",     // RDLENGTH 220 with four bytes left
      "shortmx.test",   // MX data of one byte
      "shortsoa.test",  // SOA names without their five numbers
      "longname.test",  // a CNAME running past its RDLENGTH
      "missing.test",   // one answer counted, none there
  };
  for (int timeout : {3000, 0}) {
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, timeout), 0);
    for (const char* name : names) {
      SCOPED_TRACE(std::string(name) + " timeout " + std::to_string(timeout));
      dns.recorder.events.clear();
      const int rc = Query(name);
      if (timeout != 0) {
        EXPECT_EQ(rc, VELQUOR_DNS_ERR_BAD_RECORD);
        EXPECT_EQ(dns.LastError(), "Malformed answer (a name or a record does not fit the message).");
      } else {
        ASSERT_EQ(rc, 0);
        for (int i = 0; i < 100 && dns.Events(VELQUOR_DNS_EVENT_ERROR).empty(); ++i) {
          dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
        }
        const auto errors = dns.Events(VELQUOR_DNS_EVENT_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].numbers[0], VELQUOR_DNS_ERR_BAD_RECORD);
      }
      EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 0);
      EXPECT_TRUE(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty());
    }
  }
}

TEST_F(DnsCrafted, TruncatedAnswersAreAskedAgainOverTcp) {
  const struct {
    const char* name;
    int timeout;
    std::string fields;  // of the last record
    int records;
    const char* truncated;
  } cases[] = {
      {"tc.test", 3000, "ADDRESS=192.0.2.33", 3, "False"},
      {"tc.test", 0, "ADDRESS=192.0.2.33", 3, "False"},
      {"tcboth.test", 3000, "ADDRESS=192.0.2.1", 1, "True"},   // TC over TCP too: taken as it is
      {"tcnotcp.test", 3000, "ADDRESS=192.0.2.1", 1, "True"},  // no TCP answer: the UDP one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " timeout " + std::to_string(c.timeout));
    dns.recorder.events.clear();
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, c.timeout), 0);
    const size_t before = peer.Queries().size();
    ASSERT_EQ(Query(c.name), 0) << dns.LastError();
    for (int i = 0; i < 100 && dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty(); ++i) {
      dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
    }
    ASSERT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
    ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), c.records);
    EXPECT_EQ(Fields(dns, c.records - 1), c.fields);
    EXPECT_EQ(dns.ConfigValue("ResponseTruncated"), c.truncated);
    // The same query twice: over UDP, then over TCP.
    const std::vector<std::string> queries = peer.Queries();
    ASSERT_EQ(queries.size(), before + 2);
    EXPECT_EQ(queries[before], queries[before + 1]);
  }
}

TEST_F(DnsCrafted, AnswersToAnotherQueryAreIgnored) {
  const char* const names[] = {
      "otherq.test",      // the question names another name
      "othertype.test",   // the question asks for another type
      "echo.test",        // the query itself, QR 0
      "iquery.test",      // opcode IQUERY
      "idhigh.test",      // the id differs in its top bit only
      "noquestion.test",  // no question section
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    dns.recorder.events.clear();
    ASSERT_EQ(Query(name), 0) << dns.LastError();
    ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 1);
    EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.40");
    EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
  }
  // Ids of all 16 bits go out.
  bool high = false;
  for (int i = 0; i < 16 && !high; ++i) {
    ASSERT_EQ(Query("any.test"), 0) << dns.LastError();
    high = std::stoi(peer.Queries().back().substr(0, 4), nullptr, 16) >= 0x8000;
  }
  EXPECT_TRUE(high);
}

TEST_F(DnsCrafted, WrongIdsAndSourcesAreIgnored) {
  for (const auto& [name, address] : {std::pair{"wrongid.test", "192.0.2.12"}, {"wrongsrc.test", "192.0.2.13"}}) {
    ASSERT_EQ(Query(name), 0) << name << ": " << dns.LastError();
    ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 1) << name;
    EXPECT_EQ(Fields(dns, 0), std::string("ADDRESS=") + address) << name;
    EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
    dns.recorder.events.clear();
  }
}

TEST_F(DnsCrafted, SectionsAndAddressTexts) {
  ASSERT_EQ(Query("sections.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 2);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 1), 0);
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 1);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDTYPENAME, 0), "MX");
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDTTL, 0), 3);
  EXPECT_EQ(Fields(dns, 0), "PREFERENCE=7|EXCHANGE=auth.sections.test");
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 2), 0);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_RECORDDOMAIN, 0), "extra.sections.test");
  EXPECT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 3), VELQUOR_DNS_ERR_RECORD_SOURCE);
  EXPECT_EQ(dns.LastError(), "Invalid record source.");
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_RECORDSOURCE, 0), 0);

  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_QUERYTYPE, 28), 0);
  ASSERT_EQ(Query("aaaa.test"), 0) << dns.LastError();
  const char* expected[] = {"2001:db8::1:0:0:1", "::ffff:192.0.2.1", "::192.0.2.2", "::1",
                            "::",                "2001:db8::",       "1:0:0:2::3",  "fe80::1"};
  ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Fields(dns, i), std::string("ADDRESS=") + expected[i]);
}

TEST_F(DnsCrafted, TcpPrefixAndSplitAnswers) {
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, 1), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_REQUESTID, 0x1234), 0);
  ASSERT_EQ(Query("mail.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
  EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.1");
  ASSERT_EQ(Query("many.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 256);
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 2u);
  const std::vector<std::string> queries = peer.Queries();
  ASSERT_GE(queries.size(), 1u);
  EXPECT_EQ(queries[0], "123401000001000000000000046d61696c04746573740000010001");
  // The server closes after this answer: the next query connects again.
  ASSERT_EQ(Query("close.test"), 0) << dns.LastError();
  usleep(100000);
  ASSERT_EQ(Query("any.test"), 0) << dns.LastError();
  EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.1");
  // Timeout 0: the answer comes through DoEvents.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 0), 0);
  dns.recorder.events.clear();
  ASSERT_EQ(Query("tcboth.test"), 0) << dns.LastError();
  for (int i = 0; i < 100 && dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty(); ++i) dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
  ASSERT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
  EXPECT_EQ(dns.ConfigValue("ResponseTruncated"), "True");
}

TEST_F(DnsCrafted, TimeoutAndAsynchronousAnswers) {
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 300), 0);
  EXPECT_EQ(Query("silent.test"), 301);
  EXPECT_EQ(dns.LastError(), "Timeout.");
  EXPECT_TRUE(dns.GetInt(VELQUOR_DNS_PROP_IDLE));
  // Timeout 0: the answer comes through DoEvents.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 0), 0);
  ASSERT_EQ(Query("any.test"), 0);
  EXPECT_FALSE(dns.GetInt(VELQUOR_DNS_PROP_IDLE));
  for (int i = 0; i < 100 && dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty(); ++i) dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
  ASSERT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
  EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), "OK");
}

// Answers the query throws away, without end: wrong ids from the server's
// own address and port over UDP, wrong ids or empty frames over TCP. None
// is progress of the query, which ends at its Timeout (2 s) with "Timeout."
// whatever the server sends, with AbsoluteTimeout or without.
TEST_F(DnsCrafted, FloodsOfAnswersThrownAwayEndAtTheTimeout) {
  const struct {
    const char* name;
    int protocol;
    bool absolute;
    const char* query;
  } cases[] = {
      {"UDP, wrong ids", 0, false, "floodid.test"},
      {"TCP, wrong ids", 1, false, "floodid.test"},
      {"TCP, empty frames", 1, false, "floodempty.test"},
      {"TCP, empty frames, AbsoluteTimeout", 1, true, "floodempty.test"},
  };
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 2000), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, c.protocol), 0);
    ASSERT_EQ(dns.Config(c.absolute ? "AbsoluteTimeout=true" : "AbsoluteTimeout=false"), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Query(c.query), 301);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dns.LastError(), "Timeout.");
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_TRUE(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty());
    dns.Call(VELQUOR_DNS_METHOD_RESET);
    ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, peer.port()), 0);
    ASSERT_EQ(dns.Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 2000), 0);
  }
}

TEST_F(DnsCrafted, LogLinesOfAnAnswer) {
  ASSERT_EQ(dns.Config("LogLevel=3"), 0);
  ASSERT_EQ(Query("sections.test"), 0) << dns.LastError();
  std::vector<std::string> lines;
  for (const Event& e : dns.Events(VELQUOR_DNS_EVENT_LOG)) lines.push_back(e.texts[0]);
  const std::string port = std::to_string(peer.port());
  for (const std::string& expected :
       {"Connect to DNS Server: 127.0.0.1:" + port, std::string("Got answer:"),
        std::string("\t\theader flags: response, authoritative answer, recursion desired, recursion available."),
        std::string("\t\tquestions = 1, answers = 2, authority records = 1, additional = 1\r\n"),
        std::string("\t\tsections.test, type = A, class = IN"), std::string("\tAUTHORITY RECORDS:"),
        std::string("\t->\textra.sections.test\t\ttype\t= A\t\tttl\t= 4")}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  // Below level 3 only the connect line.
  dns.recorder.events.clear();
  ASSERT_EQ(dns.Config("LogLevel=1"), 0);
  ASSERT_EQ(Query("sections.test"), 0);
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_LOG).size(), 1u);
}

TEST_F(DnsCrafted, InternationalNamesAndARefusedPort) {
  ASSERT_EQ(dns.Config("UseIDNs=true"), 0);
  ASSERT_EQ(Query("b\xc3\xbc" "cher.test"), 0) << dns.LastError();
  const std::vector<std::string> queries = peer.Queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].substr(24), "0d786e2d2d62636865722d6b766104746573740000010001");  // xn--bcher-kva.test
  // Nobody at the port: the query ends with the receive error, not a timeout.
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, loopback::FreePort()), 0);
  const auto start = std::chrono::steady_clock::now();
  const int rc = Query("any.test");
  EXPECT_NE(rc, 0);
  EXPECT_NE(rc, 301) << dns.LastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_ERROR).size(), 1u);
}

class MxCrafted : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = peer.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(mx.SetText(VELQUOR_MX_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_DNSPORT, peer.port()), 0);
    ASSERT_EQ(mx.Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, 3000), 0);
  }
  int Resolve(const std::string& name) { return mx.Call(VELQUOR_MX_METHOD_RESOLVE, name); }

  CraftedDnsPeer peer;
  MxHost mx;
};

TEST_F(MxCrafted, PreferenceRules) {
  const struct {
    const char* domain;
    const char* mailServer;
    const char* status;
    std::vector<std::string> responses;  // "server pref ttl code"
  } cases[] = {
      // The CNAME is skipped; of equal preferences the first stays.
      {"user@mx.test", "mx10.mx.test", "OK",
       {"mx20.mx.test 20 300 0", "mx10.mx.test 10 301 0", "mx10b.mx.test 10 302 0"}},
      {"mxmax.test", "", "OK", {"never.mxmax.test 65535 60 0"}},
      {"nomx.test", "", "OK", {}},
      {"empty.test", "", "No mail servers were found.", {" 0 0 100"}},
      {"rcode3.test", "", "Name error", {" 0 0 3"}},
      {"rcode9.test", "", "Unknown Error", {" 0 0 9"}},
  };
  for (const auto& c : cases) {
    mx.recorder.events.clear();
    ASSERT_EQ(Resolve(c.domain), 0) << c.domain << ": " << mx.LastError();
    EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), c.mailServer) << c.domain;
    EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_STATUS), c.status) << c.domain;
    std::vector<std::string> got;
    for (const Event& e : mx.Events(VELQUOR_MX_EVENT_RESPONSE)) {
      got.push_back(e.texts[1] + " " + std::to_string(e.numbers[1]) + " " + std::to_string(e.numbers[2]) + " " +
                    std::to_string(e.numbers[3]));
    }
    EXPECT_EQ(got, c.responses) << c.domain;
    EXPECT_TRUE(mx.GetInt(VELQUOR_MX_PROP_IDLE));
  }
  // The e-mail address asked for its domain only.
  EXPECT_EQ(peer.Queries()[0].substr(24), "026d7804746573740000" "0f0001");
}

TEST_F(MxCrafted, IgnoresWrongAnswersAndTimesOut) {
  ASSERT_EQ(Resolve("wrongsrc.test"), 0) << mx.LastError();
  EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_STATUS), "OK");
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, 300), 0);
  EXPECT_EQ(Resolve("silent.test"), 301);
  EXPECT_EQ(mx.LastError(), "Timeout.");
  EXPECT_EQ(Resolve(std::string(64, 'm') + ".test"), VELQUOR_MX_ERR_INVALID_NAME);
  for (const char* name : {"shortmx.test", "label40.test", "loop.test"}) {
    EXPECT_EQ(Resolve(name), VELQUOR_MX_ERR_MALFORMED_ANSWER) << name;
    EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), "") << name;
  }
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, 3000), 0);
  ASSERT_EQ(Resolve("otherq.test"), 0) << mx.LastError();  // the answer for other.test is dropped
  EXPECT_TRUE(mx.Events(VELQUOR_MX_EVENT_RESPONSE).empty());
}

// Wrong ids from the server's own address and port without end: none is
// progress of the lookup, which ends at its Timeout (2 s) with "Timeout.".
TEST_F(MxCrafted, AFloodOfWrongIdsEndsAtTheTimeout) {
  ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, 2000), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Resolve("floodid.test"), 301);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(mx.LastError(), "Timeout.");
  EXPECT_GE(took, std::chrono::milliseconds(1900));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
  EXPECT_TRUE(mx.Events(VELQUOR_MX_EVENT_RESPONSE).empty());
}

}  // namespace
}  // namespace velquor::dns_test
