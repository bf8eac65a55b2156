// An OpenLDAP slapd that a test starts for itself on 127.0.0.1 at a free
// port, with a slapd.conf and an mdb database for dc=example,dc=com in a
// scratch folder that is removed with the peer. The directory manager is
// cn=admin,dc=example,dc=com with the password "secret". It speaks plain
// LDAP (with StartTLS) at port() and LDAP over TLS at tlsPort(), with a
// self-signed certificate for CN=localhost in cert.pem. A client that
// shows the self-signed certificate of client.pfx (CN=alice, password
// "secret") binds with EXTERNAL as cn=alice,dc=example,dc=com.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../loopback_ports.h"
#include "../peer_process.h"

namespace velquor::ldap_test {

constexpr char kSlapd[] = "/usr/sbin/slapd";
constexpr char kBase[] = "dc=example,dc=com";
constexpr char kAdmin[] = "cn=admin,dc=example,dc=com";
constexpr char kAdminPassword[] = "secret";

using loopback::Accepts;

class SlapdPeer {
 public:
  SlapdPeer() = default;
  SlapdPeer(const SlapdPeer&) = delete;
  SlapdPeer& operator=(const SlapdPeer&) = delete;
  ~SlapdPeer() { Stop(); }

  // Writes the configuration, loads the LDIF file when one is named (with
  // slapadd, before the server runs) and starts slapd with the environment
  // variables given ("NAME=value": a Kerberos keytab and configuration for
  // its SASL GSSAPI); "" on success, else why not.
  // files are written into the scratch folder first (name, content), and
  // globalConfig goes into slapd.conf after the schema includes, with every
  // "@DIR@" replaced by the scratch folder.
  std::string Start(const std::string& ldif = "", const std::vector<std::string>& environment = {},
                    const std::vector<std::pair<std::string, std::string>>& files = {},
                    std::string globalConfig = "") {
    if (access(kSlapd, X_OK) != 0) return "slapd is not installed (package slapd)";
    char dir[] = "/tmp/velquor_slapd_XXXXXX";
    if (mkdtemp(dir) == nullptr) return "no scratch folder";
    dir_ = dir;
    const std::string db = dir_ + "/db";
    mkdir(db.c_str(), 0700);
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir_ +
                             "/key.pem -out " + dir_ + "/cert.pem -subj /CN=localhost -days 1 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return "openssl cannot make a certificate";
    const std::string client = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                               dir_ + "/client-key.pem -out " + dir_ + "/client.pem -subj /CN=alice -days 1 " +
                               ">/dev/null 2>&1 && openssl pkcs12 -export -in " + dir_ + "/client.pem -inkey " +
                               dir_ + "/client-key.pem -passout pass:secret -out " + dir_ +
                               "/client.pfx >/dev/null 2>&1";
    if (std::system(client.c_str()) != 0) return "openssl cannot make the client certificate";
    for (const auto& [name, content] : files) std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
    for (std::size_t at; (at = globalConfig.find("@DIR@")) != std::string::npos;) globalConfig.replace(at, 5, dir_);
    std::ofstream conf(dir_ + "/slapd.conf");
    conf << "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
         << globalConfig << "pidfile " << dir_ << "/slapd.pid\n"
            "modulepath /usr/lib/ldap\n"
            "moduleload back_mdb\n"
            "moduleload sssvlv\n"
            "referral ldap://127.0.0.1:9/\n"
            "sasl-host 127.0.0.1\n"
            "sasl-realm example.com\n"
            "authz-regexp \"uid=([^,]*),cn=example.com,cn=digest-md5,cn=auth\" \"cn=$1,dc=example,dc=com\"\n"
            "authz-regexp \"^cn=([^,]*)$\" \"cn=$1,dc=example,dc=com\"\n"
            "TLSCertificateFile " << dir_ << "/cert.pem\n"
            "TLSCACertificateFile " << dir_ << "/client.pem\n"
            "TLSVerifyClient try\n"
            "TLSCertificateKeyFile " << dir_ << "/key.pem\n"
            "database mdb\n"
            "maxsize 1073741824\n"
            "suffix \"" << kBase << "\"\n"
            "rootdn \"" << kAdmin << "\"\n"
            "rootpw " << kAdminPassword << "\n"
            "directory " << db << "\n"
            "overlay sssvlv\n";
    conf.close();
    if (!ldif.empty()) {
      const std::string load = "/usr/sbin/slapadd -q -f " + dir_ + "/slapd.conf -l " + ldif + " >/dev/null 2>&1";
      if (std::system(load.c_str()) != 0) return "slapadd could not load the entries";
    }
    // The two ports are picked bound at once, so that they differ; one
    // taken by another process before slapd binds it means a start on
    // other ports. Debug level "none" prints only what slapd logs at every
    // level, its failed bind among it (level 0 prints nothing, and such a
    // start ended with status 1 and no word why, so it was not retried).
    const std::string confPath = dir_ + "/slapd.conf";
    for (int attempt = 1;; ++attempt) {
      const std::vector<int> ports = loopback::FreePorts(2);
      port_ = ports[0];
      tlsPort_ = ports[1];
      if (port_ == 0 || tlsPort_ == 0) return "no free port";
      const std::string url =
          "ldap://127.0.0.1:" + std::to_string(port_) + "/ ldaps://127.0.0.1:" + std::to_string(tlsPort_) + "/";
      if (process_.Start({kSlapd, "-d", "none", "-f", confPath, "-h", url}, dir_ + "/slapd.log", environment) &&
          process_.WaitUntilAccepts({port_, tlsPort_})) {
        return "";
      }
      if (attempt == 3 || !process_.LostAPort()) return "slapd did not start: " + process_.Why();
      process_.Stop();
    }
  }

  void Stop() {
    process_.Stop();
    if (!dir_.empty()) {
      peer_test::RemoveFolder(dir_);
      dir_.clear();
    }
  }
  // Ends slapd at once, as a lost link.
  void Kill() { process_.Kill(); }

  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  std::string Certificate() const {
    std::ifstream in(dir_ + "/cert.pem");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const std::string& dir() const { return dir_; }
  std::string ClientPfx() const {
    std::ifstream in(dir_ + "/client.pfx", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string dir_;
  int port_ = 0;
  int tlsPort_ = 0;
  peer_test::PeerProcess process_;
};

}  // namespace velquor::ldap_test
