// Peers of the DNS and MX tests, each on 127.0.0.1 at ports the system
// picks, with a scratch folder of its own that goes with it:
// - CraftedDnsPeer: peers/dns_crafted_peer.py (python3-dnslib) on UDP and
//   TCP, whose answers the first label of the question picks, malformed ones
//   among them; it logs every query it gets;
// - BindPeer: bind9's named with the zone example.test (a record of every
//   type whose fields the DNS component reads) and 2.0.192.in-addr.arpa,
//   over UDP, TCP and TLS; dig is the oracle of its answers;
// - UnboundPeer: unbound answering DNS over TLS from a local zone;
// - DohPeer: peers/doh_peer.py (python3 with dnslib), DNS over HTTPS in the
//   wire form (POST and GET) and the JSON form, logging every request.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../../loopback_ports.h"
#include "net/client/scripted_peer.h"

namespace velquor::dns_test {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ReadWhole;

// Starts real or scripted DNS servers as child processes and tells the tests where to reach them.
// Each class pairs a scratch folder with a process. Its Start first checks that the needed
// programs are there, then launches the server and waits until it is ready, returning "" or the
// reason it cannot run. The two Python peers report their own port, while the named and unbound
// peers write a configuration around ports chosen beforehand. Ports stay 0 until Start has set
// them, so call it first. HaveDnslib judges by the exit status of a trial import.
inline bool HaveDnslib() { return std::system("/usr/bin/python3 -c 'import dnslib' >/dev/null 2>&1") == 0; }

class CraftedDnsPeer {
 public:
  // "" when it runs, else why not.
  std::string Start() {
    if (!folder_.ok()) return "no scratch folder";
    if (!HaveDnslib()) return "python3-dnslib is not installed";
    // The log path given here is the file Queries reads back, so the two names have to stay the
    // same.
    if (!process_.Start({"/usr/bin/python3", VELQUOR_DNS_PEER, folder_.File("queries.log"), "100"},
                        folder_.File("peer.out"))) {
      return "python3 cannot start";
    }
    // The script names its port after "PORT ", so this wait also serves as the sign that it is up.
    // A result of 0 or less counts as a failed start.
    port_ = process_.WaitForNumberAfter("PORT ");
    return port_ > 0 ? "" : "the crafted peer did not start: " + process_.Why();
  }
  int port() const { return port_; }
  // The queries received so far, as hex lines.
  std::vector<std::string> Queries() const {
    std::vector<std::string> lines;
    // The file is read afresh on each call, so a later call can return more lines.
    std::string text = folder_.Read("queries.log");
    // Only lines that end in a newline are returned, which leaves out one still being written. For
    // "ab\ncd\nef" the loop takes "ab" (at 0, end 2) and "cd" (at 3, end 5), then finds no newline
    // from 6 on and stops without "ef".
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
};

inline constexpr char kZone[] = R"(
$TTL 300
@        IN SOA   ns.example.test. admin.example.test. 2024010101 3600 600 86400 120
@        IN NS    ns.example.test.
@        IN MX    10 mx1.example.test.
@        IN MX    20 mx2.example.test.
@        IN MX    5 mx0.example.test.
ns       IN A     127.0.0.1
www      IN A     192.0.2.10
www      IN AAAA  2001:db8::1:0:0:1
v4mapped IN AAAA  ::ffff:192.0.2.1
alias    IN CNAME www.example.test.
mb       IN MB    mbox.example.test.
mg       IN MG    group.example.test.
mr       IN MR    renamed.example.test.
null     IN TYPE10 \# 3 010203
wks      IN WKS   192.0.2.5 6 21 25 80
ptr      IN PTR   target.example.test.
hinfo    IN HINFO "PC-Intel" "Linux"
minfo    IN MINFO rmail.example.test. email.example.test.
txt      IN TXT   "hello world" "second"
rp       IN RP    admin.example.test. txt.example.test.
afsdb    IN AFSDB 1 afs.example.test.
x25      IN X25   "311061700956"
isdn     IN ISDN  "150862028003217"
rt       IN RT    10 relay.example.test.
_sip._tcp IN SRV  10 60 5060 sip.example.test.
nomx     IN A     192.0.2.20
)";

inline constexpr char kReverseZone[] = R"(
$TTL 300
@   IN SOA ns.example.test. admin.example.test. 1 3600 600 86400 120
@   IN NS  ns.example.test.
10  IN PTR www.example.test.
)";

class BindPeer {
 public:
  // Stops named before the members are destroyed, so its working folder does not vanish while it
  // runs.
  ~BindPeer() { process_.Stop(); }
  std::string Start() {
    if (access("/usr/sbin/named", X_OK) != 0) return "named is not installed (package bind9)";
    if (access("/usr/bin/dig", X_OK) != 0) return "dig is not installed (package bind9-dnsutils)";
    if (!folder_.ok()) return "no scratch folder";
    const std::vector<int> ports = loopback::FreePorts(2);
    port_ = ports[0];
    tlsPort_ = ports[1];
    const std::string dir = folder_.Path();
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before named starts.
    std::ofstream(folder_.File("example.test.zone")) << kZone;
    std::ofstream(folder_.File("reverse.zone")) << kReverseZone;
    // The pid file, session key and managed keys are all directed into the scratch folder, and the
    // empty controls block opens no control channel, so a named already running on the machine is
    // not disturbed. With recursion off, answers come from the two zones alone. The tls block
    // expects key.pem and cert.pem in the folder; Start does not write them.
    std::ofstream(folder_.File("named.conf"))
        << "options {\n directory \"" << dir << "\";\n pid-file \"" << dir << "/named.pid\";\n"
        << " session-keyfile \"" << dir << "/session.key\";\n managed-keys-directory \"" << dir << "\";\n"
        << " listen-on port " << port_ << " { 127.0.0.1; };\n"
        << " listen-on port " << tlsPort_ << " tls local { 127.0.0.1; };\n"
        << " listen-on-v6 { none; };\n recursion no;\n dnssec-validation no;\n"
        << " notify no;\n};\n"
        << "tls local { key-file \"" << dir << "/key.pem\"; cert-file \"" << dir << "/cert.pem\"; };\n"
        << "controls { };\n"
        << "zone \"example.test\" { type primary; file \"" << dir << "/example.test.zone\"; };\n"
        << "zone \"2.0.192.in-addr.arpa\" { type primary; file \"" << dir << "/reverse.zone\"; };\n";
    chmod(dir.c_str(), 0755);
    // The -g option keeps named in the foreground and sends its log to standard error, so the
    // child process is the server itself.
    if (!process_.Start({"/usr/sbin/named", "-g", "-n", "1", "-c", folder_.File("named.conf")},
                        folder_.File("named.out"))) {
      return "named cannot start";
    }
    if (!process_.WaitUntilAccepts({port_, tlsPort_})) return "named did not start: " + process_.Why();
    // Listening comes before the zones are loaded.
    for (int i = 0; i < 100 && Dig("SOA", "example.test").empty(); ++i) usleep(50000);
    // The loop above ends on an answer or after 100 sleeps of 50 ms, 5 s plus the time dig takes,
    // so one more query tells the two cases apart.
    return Dig("SOA", "example.test").empty() ? "named does not answer for example.test" : "";
  }
  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  // dig +short's lines for the name and type.
  std::string Dig(const std::string& type, const std::string& name) const {
    // Calls share this one file, and each overwrites the last answer.
    const std::string out = folder_.File("dig.out");
    const std::string command = "/usr/bin/dig +short +time=2 +tries=1 -p " + std::to_string(port_) +
                                " @127.0.0.1 " + type + " " + name + " > " + out + " 2>&1";
    // A failing dig, for example when no reply comes, gives "". So does a reply without records,
    // since +short then prints nothing; callers cannot tell the two apart.
    if (std::system(command.c_str()) != 0) return "";
    return ReadWhole(out);
  }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
  int tlsPort_ = 0;
};

class UnboundPeer {
 public:
  ~UnboundPeer() { process_.Stop(); }
  std::string Start() {
    if (access("/usr/sbin/unbound", X_OK) != 0) return "unbound is not installed (package unbound)";
    if (!folder_.ok()) return "no scratch folder";
    tlsPort_ = loopback::FreePort();
    const std::string dir = folder_.Path();
    chmod(dir.c_str(), 0755);
    // The interface port and tls-port are the same number, which makes unbound speak TLS there.
    // Empty username and chroot keep the current user and file root, so the absolute paths stay
    // valid. The static zone answers unlisted names under dot.test itself instead of asking other
    // servers.
    std::ofstream(folder_.File("unbound.conf"))
        << "server:\n  interface: 127.0.0.1@" << tlsPort_ << "\n  tls-port: " << tlsPort_ << "\n"
        << "  tls-service-key: \"" << dir << "/key.pem\"\n  tls-service-pem: \"" << dir << "/cert.pem\"\n"
        << "  username: \"\"\n  chroot: \"\"\n  directory: \"" << dir << "\"\n  pidfile: \"" << dir
        << "/unbound.pid\"\n  use-syslog: no\n  logfile: \"\"\n  do-ip6: no\n  access-control: 127.0.0.0/8 allow\n"
        << "  auto-trust-anchor-file: \"\"\n  module-config: \"iterator\"\n"
        << "  local-zone: \"dot.test.\" static\n"
        << "  local-data: \"www.dot.test. 120 IN A 192.0.2.77\"\n"
        << "  local-data: \"dot.test. 120 IN MX 10 mail.dot.test.\"\n"
        << "remote-control:\n  control-enable: no\n";
    // With -d unbound stays in the foreground, so process_ holds the server and not a parent that
    // has exited.
    if (!process_.Start({"/usr/sbin/unbound", "-d", "-c", folder_.File("unbound.conf")},
                        folder_.File("unbound.out"))) {
      return "unbound cannot start";
    }
    if (!process_.WaitUntilAccepts({tlsPort_})) return "unbound did not start: " + process_.Why();
    return "";
  }
  int tlsPort() const { return tlsPort_; }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int tlsPort_ = 0;
};

class DohPeer {
 public:
  std::string Start() {
    if (!folder_.ok()) return "no scratch folder";
    if (!HaveDnslib()) return "python3-dnslib is not installed";
    if (!process_.Start({"/usr/bin/python3", VELQUOR_DOH_PEER, folder_.File("cert.pem"), folder_.File("key.pem"),
                         folder_.File("requests.log"), "100"},
                        folder_.File("peer.out"))) {
      return "python3 cannot start";
    }
    port_ = process_.WaitForNumberAfter("PORT ");
    return port_ > 0 ? "" : "the DoH peer did not start: " + process_.Why();
  }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns the whole log as one text, not split into lines as CraftedDnsPeer does.
  std::string Requests() const { return folder_.Read("requests.log"); }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::dns_test
