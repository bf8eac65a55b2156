// A KDC that a test starts for itself: MIT's krb5kdc (database made with
// kdb5_util, principals with kadmin.local) or Heimdal's kdc (unpacked beside
// the installed libraries; database made with Heimdal's kadmin -l), for a
// throwaway realm on 127.0.0.1 at a port of the test's choosing, UDP and TCP
// alike. Its configuration, database, keytabs and caches live in a scratch
// folder that is removed with the peer; the KDC's process group is ended
// then too. kinit and klist (krb5-user) run against it with the scratch
// krb5.conf.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kerberos_peers.h"
#include "peer_process.h"

namespace velquor {
namespace krb5_peers {

constexpr char kHeimdalDir[] = "/opt/velquor-peers/heimdal";
constexpr char kFaketimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A port of 127.0.0.1 that is free for UDP and TCP just now; 0 when none is found.
inline int FreeUdpAndTcpPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(udp, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      close(udp);
      continue;
    }
    const int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool free = bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(tcp);
    close(udp);
    if (free) return ntohs(a.sin_port);
  }
  return 0;
}

class KdcPeer {
 public:
  enum Kind { kMit, kHeimdal };

  KdcPeer() = default;
  KdcPeer(const KdcPeer&) = delete;
  KdcPeer& operator=(const KdcPeer&) = delete;
  ~KdcPeer() { Stop(); }

  // Makes the realm's database and starts the KDC; false with the reason.
  // clockOffset ("+1h") runs the KDC under faketime with that offset;
  // aesIterations (Heimdal only) has its kadmin and KDC make and name the
  // AES SHA-1 keys with that PBKDF2 count instead of the default 4096.
  bool Start(Kind kind, const std::string& realm, std::string* why, const std::string& clockOffset = "",
             int aesIterations = 0) {
    kind_ = kind;
    realm_ = realm;
    if (aesIterations != 0) {
#ifdef VELQUOR_HEIMDAL_ITERATIONS
      if (kind != kHeimdal) return Fail(why, "only Heimdal's KDC takes another iteration count");
      iterations_ = " LD_PRELOAD=" + std::string(VELQUOR_HEIMDAL_ITERATIONS) +
                    " VELQUOR_AES_ITERATIONS=" + std::to_string(aesIterations);
#else
      return Fail(why, "the iteration-count preload is not built");
#endif
    }
    char pattern[] = "/tmp/vqkdc.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Fail(why, "no scratch folder");
    dir_ = pattern;
    port_ = fixedPort_ != 0 ? fixedPort_ : FreeUdpAndTcpPort();
    if (port_ == 0) return Fail(why, "no free port");
    if (kind == kMit && !Exists("/usr/sbin/krb5kdc")) return Fail(why, "krb5-kdc is not installed");
    if (kind == kMit && !Exists("/usr/sbin/kadmin.local")) return Fail(why, "krb5-admin-server is not installed");
    if (kind == kHeimdal && !Exists(HeimdalKdc())) return Fail(why, "Heimdal's kdc is not unpacked");
    if (!clockOffset.empty() && !Exists(kFaketimeLibrary)) return Fail(why, "faketime is not installed");
    WriteConfig();
    bool ok = false;
    if (kind == kMit) {
      Run(Env() + " kdb5_util create -s -P master-pw -r " + realm + " > /dev/null 2>&1", &ok);
    } else {
      Run(Env() + " " + HeimdalKadmin() + " init --realm-max-ticket-life=unlimited "
              "--realm-max-renewable-life=unlimited " + realm + " > /dev/null 2>&1", &ok);
    }
    if (!ok) return Fail(why, "the KDC database could not be made");
    // A port picked free may be taken before the KDC binds it: then it
    // starts again on another.
    process_.SetLog(Path("kdc.log"));
    for (int attempt = 1; !Launch(clockOffset); ++attempt) {
      if (attempt == 3 || fixedPort_ != 0 || !process_.LostAPort()) {
        return Fail(why, "the KDC did not start: " + process_.Why());
      }
      process_.Stop();
      std::remove(Path("kdc.log").c_str());
      port_ = FreeUdpAndTcpPort();
      if (port_ == 0) return Fail(why, "no free port");
      WriteConfig();
    }
    return true;
  }

  // The port Start takes (UDP and TCP) instead of a free one it picks.
  void UsePort(int port) { fixedPort_ = port; }

  void Stop() {
    process_.Stop();
    if (!dir_.empty()) {
      peer_test::RemoveFolder(dir_);
      dir_.clear();
    }
  }

  // A principal with a password. preauth: the KDC demands pre-authentication.
  // salt: MIT's salt type for the keys ("" for the default, "special" for a
  // random one); etypes: MIT's enctype names, comma-separated ("" for the realm's).
  bool AddPrincipal(const std::string& name, const std::string& password, bool preauth = true,
                    const std::string& salt = "", const std::string& etypes = "") {
    bool ok = false;
    if (kind_ == kMit) {
      std::string keys;
      if (!etypes.empty() || !salt.empty()) {
        std::string list = etypes.empty() ? "aes256-cts-hmac-sha1-96,aes128-cts-hmac-sha1-96" : etypes;
        keys = " -e \"";
        size_t start = 0;
        while (start <= list.size()) {
          const size_t comma = list.find(',', start);
          const std::string e = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          keys += e + ":" + (salt.empty() ? "normal" : salt) + " ";
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        keys += "\"";
      }
      Run(Env() + " kadmin.local -r " + realm_ + " -q " +
              ShellQuote("addprinc " + std::string(preauth ? "+requires_preauth" : "-requires_preauth") + keys +
                         " -pw " + password + " " + name) +
              " > /dev/null 2>&1",
          &ok);
    } else {
      Run(Env() + " " + HeimdalKadmin(etypes) + " add --password=" + ShellQuote(password) + " --use-defaults " +
              ShellQuote(name) + " > /dev/null 2>&1",
          &ok);
      if (ok && !preauth) {
        Run(Env() + " " + HeimdalKadmin() + " modify --attributes=-requires-pre-auth " + ShellQuote(name) +
                " > /dev/null 2>&1",
            &ok);
      }
    }
    return ok;
  }

  // A service principal with a random key, its keys written to keytab;
  // etypes as for AddPrincipal.
  bool AddService(const std::string& name, const std::string& keytab, const std::string& etypes = "") {
    bool ok = false;
    if (kind_ == kMit) {
      std::string keys;
      for (size_t start = 0; !etypes.empty() && start <= etypes.size();) {
        const size_t comma = etypes.find(',', start);
        keys += (keys.empty() ? " -e \"" : " ") + etypes.substr(start, comma == std::string::npos ? comma : comma - start) +
                ":normal";
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (!keys.empty()) keys += "\"";
      Run(Env() + " kadmin.local -r " + realm_ + " -q " + ShellQuote("addprinc -randkey" + keys + " " + name) +
              " > /dev/null 2>&1 && " + Env() + " kadmin.local -r " + realm_ + " -q " +
              ShellQuote("ktadd -k " + keytab + keys + " " + name) + " > /dev/null 2>&1",
          &ok);
    } else {
      Run(Env() + " " + HeimdalKadmin(etypes) + " add --random-key --use-defaults " + ShellQuote(name) +
              " > /dev/null 2>&1 && " + Env() + " " + HeimdalKadmin() + " ext_keytab -k " + ShellQuote(keytab) +
              " " + ShellQuote(name) + " > /dev/null 2>&1",
          &ok);
    }
    return ok && Exists(keytab);
  }

  // kinit with a password into a cache ("FILE:..." or "DIR:..."); true when
  // it succeeded. A DIR collection is the default cache, so that each
  // principal gets a cache of its own and the last one becomes the primary.
  bool Kinit(const std::string& principal, const std::string& password, const std::string& cache) {
    const std::string input = testing_oracle::WriteTemp(password + "\n");
    bool ok = false;
    const std::string where =
        cache.rfind("DIR:", 0) == 0 ? " KRB5CCNAME=" + ShellQuote(cache) + " kinit " : " kinit -c " + ShellQuote(cache) + " ";
    Run(Env() + where + ShellQuote(principal) + " < " + input + " > /dev/null 2>&1", &ok);
    std::remove(input.c_str());
    return ok;
  }

  // "KRB5_CONFIG=... KRB5_KDC_PROFILE=..." for a command line.
  std::string Env() const {
    return "KRB5_CONFIG=" + Krb5Conf() + " KRB5_KDC_PROFILE=" + dir_ + "/kdc.conf" + iterations_;
  }
  std::string Krb5Conf() const { return dir_ + "/krb5.conf"; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  int port() const { return port_; }
  const std::string& realm() const { return realm_; }

 private:
  static std::string HeimdalKdc() { return std::string(kHeimdalDir) + "/usr/lib/heimdal-servers/kdc"; }
  // Heimdal's local kadmin; with etypes (MIT's names, comma-separated) on
  // a copy of the configuration whose default_keys are those types.
  std::string HeimdalKadmin(const std::string& etypes = "") const {
    std::string conf = Krb5Conf();
    if (!etypes.empty()) {
      std::string keys;
      for (size_t start = 0; start <= etypes.size();) {
        const size_t comma = etypes.find(',', start);
        std::string e = etypes.substr(start, comma == std::string::npos ? comma : comma - start);
        if (e == "arcfour-hmac") e = "arcfour-hmac-md5";
        keys += " " + e + ":pw-salt";
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      conf = Path("krb5-keys.conf");
      std::ifstream in(Krb5Conf());
      std::stringstream text;
      text << in.rdbuf() << "[kadmin]\n default_keys =" << keys << "\n";
      std::ofstream(conf) << text.str();
    }
    return std::string(kHeimdalDir) + "/usr/bin/kadmin.heimdal -l -c " + conf;
  }

  static bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  }

  void WriteConfig() const {
    const std::string p = std::to_string(port_);
    std::string krb5 = "[libdefaults]\n default_realm = " + realm_ +
                       "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
                       " dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
                       " permitted_enctypes = aes256-cts-hmac-sha1-96 aes128-cts-hmac-sha1-96 "
                       "aes256-cts-hmac-sha384-192 aes128-cts-hmac-sha256-128 arcfour-hmac\n"
                       " allow_weak_crypto = true\n"
                       "[realms]\n " + realm_ + " = {\n  kdc = 127.0.0.1:" + p + "\n }\n";
    if (kind_ == kHeimdal) {
      krb5 += "[kdc]\n database = {\n  dbname = " + dir_ + "/heimdal\n  realm = " + realm_ + "\n  mkey_file = " +
              dir_ + "/m-key\n  log_file = " + dir_ + "/iprop.log\n }\n logging = FILE:" + dir_ + "/kdc.log\n";
    }
    FILE* f = fopen(Krb5Conf().c_str(), "w");
    fputs(krb5.c_str(), f);
    fclose(f);
    if (kind_ != kMit) return;
    const std::string kdc = "[kdcdefaults]\n kdc_listen = 127.0.0.1:" + p + "\n kdc_tcp_listen = 127.0.0.1:" + p +
                            "\n[realms]\n " + realm_ + " = {\n  database_name = " + dir_ + "/principal\n"
                            "  key_stash_file = " + dir_ + "/stash\n  acl_file = " + dir_ + "/kadm5.acl\n"
                            "  supported_enctypes = aes256-cts-hmac-sha1-96:normal aes128-cts-hmac-sha1-96:normal "
                            "aes256-cts-hmac-sha384-192:normal aes128-cts-hmac-sha256-128:normal "
                            "arcfour-hmac:normal\n }\n[logging]\n kdc = FILE:" + dir_ + "/kdc.log\n";
    f = fopen((dir_ + "/kdc.conf").c_str(), "w");
    fputs(kdc.c_str(), f);
    fclose(f);
  }

  bool Launch(const std::string& clockOffset) {
    const std::string config = Krb5Conf(), profile = dir_ + "/kdc.conf";
    const std::string kdc = kind_ == kMit ? "/usr/sbin/krb5kdc" : HeimdalKdc();
    const std::string ports = "--ports=" + std::to_string(port_);
    std::vector<std::string> environment = {"KRB5_CONFIG=" + config, "KRB5_KDC_PROFILE=" + profile};
    if (!clockOffset.empty()) {
      environment.push_back(std::string("LD_PRELOAD=") + kFaketimeLibrary);
      environment.push_back("FAKETIME=" + clockOffset);
    }
    // " LD_PRELOAD=... VELQUOR_AES_ITERATIONS=..." into the environment.
    for (size_t at = iterations_.find(' '); at != std::string::npos;) {
      const size_t next = iterations_.find(' ', at + 1);
      environment.push_back(iterations_.substr(at + 1, next == std::string::npos ? next : next - at - 1));
      at = next;
    }
    const std::vector<std::string> argv =
        kind_ == kMit ? std::vector<std::string>{kdc, "-n", "-r", realm_}
                      : std::vector<std::string>{kdc, "-c", config, ports, "--addresses=127.0.0.1"};
    return process_.Start(argv, dir_ + "/kdc.out", environment) &&
           process_.WaitUntil([&] { return process_.BindsUdp(port_) && process_.Listens(port_); });
  }

  Kind kind_ = kMit;
  std::string realm_;
  std::string dir_;
  std::string iterations_;  // the environment of a changed iteration count, or ""
  int port_ = 0;
  int fixedPort_ = 0;
  peer_test::PeerProcess process_;
};

}  // namespace krb5_peers
}  // namespace velquor
