// The proxy exception list: entry syntax, schemes, ports, hosts with
// wildcards and host:port entries, and its use by the TCP connect, which
// goes direct for an exempt host.
#include <gtest/gtest.h>

#include <string>

#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"
#include "net/firewall_tunnel.h"

namespace velquor {
namespace {

int Match(const char* list, const char* host, int port, const char* scheme = nullptr) {
  ByteString text;
  EXPECT_EQ(text.Assign(list), 0);
  return FirewallTunnel::MatchesProxyException(text.Data(), text.Length(), host, port, scheme);
}

TEST(ProxyExceptions, Matching) {
  struct Case {
    const char* list;
    const char* host;
    int port;
    const char* scheme;
    int match;
  };
  const char* kMixed = " *.Ab.CD ; 10.* ;";
  const Case kCases[] = {
      // Entries trimmed of spaces, compared without regard to case.
      {kMixed, "x.ab.cd", 80, nullptr, 1},
      {kMixed, "X.AB.cd", 80, nullptr, 1},
      {kMixed, "10.1.2.3", 80, nullptr, 1},
      {kMixed, "ab.cd", 80, nullptr, 0},  // ".ab.cd" must occur in the host
      {kMixed, "11.1.2.3", 80, nullptr, 0},
      // A trailing "*" stands for at least one character; the first
      // occurrence of a literal is taken and never a later one.
      {"abc*", "abcd", 80, nullptr, 1},
      {"abc*", "abc", 80, nullptr, 0},
      {"*ab", "abab", 80, nullptr, 0},
      {"*ab", "xab", 80, nullptr, 1},
      {"a*c*e", "abcde", 80, nullptr, 1},
      {"*", "anything", 80, nullptr, 1},
      {"exact.host", "exact.host", 80, nullptr, 1},
      {"exact.host", "other.host", 80, nullptr, 0},
      // Ports alone match every host on that port.
      {"8080", "any.host", 8080, nullptr, 1},
      {"8080", "any.host", 80, nullptr, 0},
      // An address is a host, not a port: its leading number is no port.
      {"10.0.0.1", "10.0.0.1", 10, nullptr, 1},
      {"10.0.0.1", "other.host", 10, nullptr, 0},
      // host:port entries need both.
      {"db.local:5432", "db.local", 5432, nullptr, 1},
      {"db.local:5432", "db.local", 5433, nullptr, 0},
      {"*.local:443", "a.local", 443, nullptr, 1},
      {"[::1]:443", "::1", 443, nullptr, 1},
      {"[::1]:443", "::1", 80, nullptr, 0},
      {"::1", "::1", 1, nullptr, 1},  // an IPv6 address without brackets is a host
      {"[::1]", "::1", 80, nullptr, 1},
      // Schemes, in the three spellings; never without a scheme.
      {"ftp://", "h", 21, "ftp", 1},
      {"ftp://", "h", 21, "FTP", 1},
      {"ftp://", "h", 21, " ftp:// ", 1},
      {"ftp://", "h", 21, "http", 0},
      {"ftp://", "h", 21, nullptr, 0},
      // No entry: nothing matches, not even an empty host; with one, an
      // empty host does.
      {" ; ;  ", "", 80, nullptr, 0},
      {" ; ;  ", nullptr, 80, nullptr, 0},
      {"", "h", 80, nullptr, 0},
      {"somewhere", "", 80, nullptr, 1},
      {"somewhere", nullptr, 80, nullptr, 1},
      // Other bytes compare as they are.
      {"\xc3\xa9t\xc3\xa9.fr", "\xc3\xa9t\xc3\xa9.fr", 80, nullptr, 1},
      {"\xc3\xa9t\xc3\xa9.fr", "\xc3\x89t\xc3\x89.fr", 80, nullptr, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(::testing::Message() << "'" << k.list << "' host " << (k.host ? k.host : "(null)") << " port "
                                      << k.port << " scheme " << (k.scheme ? k.scheme : "(null)"));
    EXPECT_EQ(Match(k.list, k.host, k.port, k.scheme), k.match);
  }
}

// An exempt host is reached directly: the proxy (a port where nothing
// listens) is never asked, and the firewall settings are cleared.
TEST(ProxyExceptions, ExemptHostConnectsDirectly) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  struct Case {
    const char* list;
    bool direct;
  };
  const Case kCases[] = {{"example.org; 127.0.0.*", true}, {"example.org", false}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.list);
    peer_test::ScriptedPeer peer(folder, "c.sendall(b'220 hi\\r\\n')\nline()\n");
    REQUIRE_PEER(peer);
    client_test::CommandClient c;
    c.SetTimeout(5, true);
    ASSERT_EQ(c.SetEol("\r\n", 2), 0);
    ASSERT_EQ(c.tunnel.SetFirewallType(2), 0);
    ASSERT_EQ(c.tunnel.SetFirewallHost("127.0.0.1"), 0);
    c.tunnel.FirewallPort = 1;  // nothing listens there
    ASSERT_EQ(c.SetProxyExceptionsList(k.list), 0);
    const int rc = c.ConnectTo("127.0.0.1", peer.port());
    if (k.direct) {
      EXPECT_EQ(rc, 0) << c.lastErrorText.CStr();
      EXPECT_EQ(c.SendVerb("", "", "\r\n"), 0);  // reads the greeting
      EXPECT_STREQ(c.LastReply().CStr(), "220 hi");
      EXPECT_EQ(c.tunnel.FirewallType, 0);
    } else {
      EXPECT_NE(rc, 0);
      EXPECT_EQ(c.tunnel.FirewallType, 2);
    }
    c.Disconnect();
  }
}

}  // namespace
}  // namespace velquor
