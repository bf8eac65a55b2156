// A host that calls the DNS and MX components from inside the events of a
// running query: Query (Resolve), Reset and a Protocol change from the Log
// lines of the query and of its answer and from Response, over UDP, TCP
// and TLS, blocking and asynchronous. A Reset or a Protocol change takes
// effect once the call that raised the event has returned, the answer
// being read is read no further, and a query reset under it fails with
// 301; a query that would have to wait inside the event is refused with
// 312.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/dns/dns_host.h"
#include "directory/dns/dns_peers.h"

namespace velquor::dns_test {
namespace {

enum class HostCall { kQuery, kReset, kProtocol };

struct Trigger {
  int event;           // VELQUOR_DNS_EVENT_LOG or _RESPONSE
  const char* prefix;  // of the Log line (nullptr for Response)
  bool inQueryCall;    // raised inside Query even when it does not wait
};

constexpr Trigger kTriggers[] = {
    {VELQUOR_DNS_EVENT_LOG, "Connect to DNS Server: ", true},
    {VELQUOR_DNS_EVENT_LOG, "Request: id = ", true},
    {VELQUOR_DNS_EVENT_LOG, "Got answer:", false},  // before the answer is kept
    {VELQUOR_DNS_EVENT_LOG, "\tQUESTIONS:", false},
    {VELQUOR_DNS_EVENT_LOG, "\tANSWERS:", false},   // between the records' lines
    {VELQUOR_DNS_EVENT_RESPONSE, nullptr, false},
};

class DnsEventCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = peer.Start();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void Configure(DnsHost& dns, int protocol, int timeout) {
    ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, peer.port()), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, protocol), 0);
    ASSERT_EQ(dns.Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, timeout), 0);
    ASSERT_EQ(dns.Config("LogLevel=3"), 0);
  }
  // "sections.test" (two answers), with the host's call made from the
  // first event that matches the trigger.
  void RunCase(int protocol, int timeout, const Trigger& trigger, HostCall call);

  CraftedDnsPeer peer;
};

void DnsEventCalls::RunCase(int protocol, int timeout, const Trigger& trigger, HostCall call) {
  DnsHost dns;
  Configure(dns, protocol, timeout);
  bool called = false;
  int innerRc = -1000;
  dns.recorder.onEvent = [&](const Event& e) {
    if (called || e.id != trigger.event) return 0;
    if (trigger.prefix != nullptr && e.texts[0].rfind(trigger.prefix, 0) != 0) return 0;
    called = true;
    switch (call) {
      case HostCall::kQuery: innerRc = dns.Call(VELQUOR_DNS_METHOD_QUERY, "any.test"); break;
      case HostCall::kReset: innerRc = dns.Call(VELQUOR_DNS_METHOD_RESET); break;
      case HostCall::kProtocol: innerRc = dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, 1 - protocol); break;
    }
    return 0;
  };
  const int outerRc = dns.Call(VELQUOR_DNS_METHOD_QUERY, "sections.test");
  const std::string outerError = dns.LastError();
  // Asynchronous: the answer, and the call from its events, come by DoEvents.
  for (int i = 0; i < 100 && !called; ++i) dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
  ASSERT_TRUE(called);
  const bool underQuery = timeout != 0 || trigger.inQueryCall;  // the event came inside Query
  const bool refused = call == HostCall::kQuery && underQuery;
  if (underQuery && !refused) {
    EXPECT_EQ(outerRc, 301);
    EXPECT_EQ(outerError, "Interrupted.");
  } else {
    EXPECT_EQ(outerRc, 0) << outerError;
  }
  // An answer raises Response only when it was read whole.
  std::vector<std::string> whole;
  if (trigger.prefix == nullptr || refused) whole.push_back("sections.test");
  if (call == HostCall::kQuery && !refused) whole.push_back("any.test");
  // What is still to come arrives by DoEvents; a few steps more show that
  // nothing else does.
  for (int i = 0; i < 100 && dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size() < whole.size(); ++i) {
    dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
  }
  for (int i = 0; i < 5 && timeout == 0; ++i) dns.Call(VELQUOR_DNS_METHOD_DOEVENTS);
  std::vector<std::string> answered;  // the domains of Response, in order
  for (const Event& e : dns.Events(VELQUOR_DNS_EVENT_RESPONSE)) answered.push_back(e.texts[0]);
  EXPECT_EQ(answered, whole);
  switch (call) {
    case HostCall::kQuery:
      if (refused) {
        EXPECT_EQ(innerRc, VELQUOR_DNS_ERR_BUSY);
        ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 2);
      } else {
        EXPECT_EQ(innerRc, 0);
        ASSERT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 1);
        EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.1");
      }
      EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), "OK");
      break;
    case HostCall::kReset:
      EXPECT_EQ(innerRc, 0);
      EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_DNSSERVER), "");
      EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_PROTOCOL), 0);
      EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 0);
      EXPECT_EQ(dns.GetText(VELQUOR_DNS_PROP_STATUS), "");
      break;
    case HostCall::kProtocol:
      EXPECT_EQ(innerRc, 0);
      EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_PROTOCOL), 1 - protocol);
      break;
  }
  // The object goes on, on the protocol now set.
  dns.recorder.onEvent = nullptr;
  Configure(dns, dns.GetInt(VELQUOR_DNS_PROP_PROTOCOL), 3000);
  dns.recorder.events.clear();
  ASSERT_EQ(dns.Call(VELQUOR_DNS_METHOD_QUERY, "sections.test"), 0) << dns.LastError();
  EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_RECORDCOUNT), 2);
  EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
}

TEST_F(DnsEventCalls, CallsFromTheEventsOfARunningQuery) {
  static const char* const kCalls[] = {"Query", "Reset", "Protocol"};
  for (int protocol : {0, 1}) {
    for (int timeout : {3000, 0}) {
      for (const Trigger& trigger : kTriggers) {
        for (HostCall call : {HostCall::kQuery, HostCall::kReset, HostCall::kProtocol}) {
          SCOPED_TRACE(std::string(protocol == 0 ? "UDP" : "TCP") + (timeout == 0 ? " async, " : " blocking, ") +
                       kCalls[static_cast<int>(call)] + " from " +
                       (trigger.prefix != nullptr ? trigger.prefix : "Response"));
          RunCase(protocol, timeout, trigger, call);
        }
      }
    }
  }
}

// MX: Resolve or Reset from the first Response of an answer with three MX
// records: the two after it are not raised from the interrupted answer.
TEST_F(DnsEventCalls, MxCallsFromTheResponseOfARunningLookup) {
  for (int timeout : {3000, 0}) {
    for (bool reset : {false, true}) {
      SCOPED_TRACE(std::string(reset ? "Reset" : "Resolve") + (timeout == 0 ? " async" : " blocking"));
      MxHost mx;
      auto configure = [&](int t) {
        ASSERT_EQ(mx.SetText(VELQUOR_MX_PROP_DNSSERVER, "127.0.0.1"), 0);
        ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_DNSPORT, peer.port()), 0);
        ASSERT_EQ(mx.Config("TimeoutInMilliseconds=true"), 0);
        ASSERT_EQ(mx.SetInt(VELQUOR_MX_PROP_TIMEOUT, t), 0);
      };
      configure(timeout);
      bool called = false;
      int innerRc = -1000;
      mx.recorder.onEvent = [&](const Event& e) {
        if (called || e.id != VELQUOR_MX_EVENT_RESPONSE) return 0;
        called = true;
        innerRc = reset ? mx.Call(VELQUOR_MX_METHOD_RESET) : mx.Call(VELQUOR_MX_METHOD_RESOLVE, "mxmax.test");
        return 0;
      };
      const int outerRc = mx.Call(VELQUOR_MX_METHOD_RESOLVE, "mx.test");
      const std::string outerError = mx.LastError();
      for (int i = 0; i < 100 && !called; ++i) mx.Call(VELQUOR_MX_METHOD_DOEVENTS);
      ASSERT_TRUE(called);
      for (int i = 0; i < 100 && !mx.GetInt(VELQUOR_MX_PROP_IDLE); ++i) mx.Call(VELQUOR_MX_METHOD_DOEVENTS);
      std::vector<std::string> servers;
      for (const Event& e : mx.Events(VELQUOR_MX_EVENT_RESPONSE)) servers.push_back(e.texts[1]);
      if (reset) {
        EXPECT_EQ(innerRc, 0);
        EXPECT_EQ(outerRc, timeout != 0 ? 301 : 0) << outerError;
        if (timeout != 0) {
          EXPECT_EQ(outerError, "Interrupted.");
        }
        EXPECT_EQ(servers, std::vector<std::string>{"mx20.mx.test"});
        EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_DNSSERVER), "");
        EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_STATUS), "");
      } else if (timeout != 0) {
        // Refused: the lookup under it goes on to its end.
        EXPECT_EQ(innerRc, VELQUOR_MX_ERR_BUSY);
        EXPECT_EQ(outerRc, 0) << outerError;
        EXPECT_EQ(servers, (std::vector<std::string>{"mx20.mx.test", "mx10.mx.test", "mx10b.mx.test"}));
        EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), "mx10.mx.test");
      } else {
        EXPECT_EQ(innerRc, 0);
        EXPECT_EQ(outerRc, 0);
        EXPECT_EQ(servers, (std::vector<std::string>{"mx20.mx.test", "never.mxmax.test"}));
        EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_STATUS), "OK");
        EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), "");
      }
      // The object goes on.
      mx.recorder.onEvent = nullptr;
      configure(3000);
      ASSERT_EQ(mx.Call(VELQUOR_MX_METHOD_RESOLVE, "mx.test"), 0) << mx.LastError();
      EXPECT_EQ(mx.GetText(VELQUOR_MX_PROP_MAILSERVER), "mx10.mx.test");
    }
  }
}

// Over TLS (unbound), where the answer comes out of TLS records into the
// same stream transport: Reset and Query from the answer's first Log line,
// and Reset from a step of the handshake, before the query is sent.
TEST(DnsEventCallsTls, CallsFromTheEventsOfAQueryOverTls) {
  UnboundPeer unbound;
  const std::string why = unbound.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* name;
    int event;
    bool reset;
  } cases[] = {
      {"Reset from Got answer:", VELQUOR_DNS_EVENT_LOG, true},
      {"Query from Got answer:", VELQUOR_DNS_EVENT_LOG, false},
      {"Reset from SSLStatus", VELQUOR_DNS_EVENT_SSLSTATUS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DnsHost dns;
    UseTlsServer(dns, unbound.tlsPort(), 1);
    ASSERT_EQ(dns.Config("LogLevel=3"), 0);
    int innerRc = -1000;
    dns.recorder.onEvent = [&](const Event& e) {
      if (innerRc != -1000 || e.id != c.event) return 0;
      if (e.id == VELQUOR_DNS_EVENT_LOG && e.texts[0] != "Got answer:") return 0;
      innerRc = c.reset ? dns.Call(VELQUOR_DNS_METHOD_RESET) : dns.Call(VELQUOR_DNS_METHOD_QUERY, "www.dot.test");
      return 0;
    };
    const int rc = dns.Call(VELQUOR_DNS_METHOD_QUERY, "www.dot.test");
    if (c.reset) {
      EXPECT_EQ(innerRc, 0);
      EXPECT_EQ(rc, 301);
      EXPECT_EQ(dns.LastError(), "Interrupted.");
      EXPECT_EQ(dns.GetInt(VELQUOR_DNS_PROP_PROTOCOL), 0);
      EXPECT_TRUE(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).empty());
    } else {
      EXPECT_EQ(innerRc, VELQUOR_DNS_ERR_BUSY);
      ASSERT_EQ(rc, 0) << dns.LastError();
      EXPECT_EQ(Fields(dns, 0), "ADDRESS=192.0.2.77");
      EXPECT_EQ(dns.Events(VELQUOR_DNS_EVENT_RESPONSE).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace velquor::dns_test
