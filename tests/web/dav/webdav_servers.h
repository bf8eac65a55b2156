// A WebDAV server on 127.0.0.1 for the tests: apache2 with mod_dav and
// mod_dav_fs, or nginx with its dav and dav_ext modules, started from a
// scratch folder with its own configuration; the shared collection is the
// folder's "dav" directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor::peer_test {

enum class DavServer { kApache, kNginx };

// Start must succeed before Url() is of use, since port_ is 0 until then and each attempt picks a
// new one.
class WebDavServerProcess {
 public:
  // false when the scratch folder or the server cannot be had; Failure()
  // then says why.
  bool Start(DavServer kind) {
    d_ = folder_.Path();
    if (d_.empty()) {
      failure_ = "no scratch folder";
      return false;
    }
    // Apache is configured to run as nobody, which needs search permission on this folder to reach
    // "dav" below it.
    chmod(d_.c_str(), 0755);
    mkdir((d_ + "/dav").c_str(), 0777);
    // mkdir's mode is cut by the umask, so 0777 under umask 022 would give 0755 and keep nobody
    // from writing; chmod sets the full mode.
    chmod((d_ + "/dav").c_str(), 0777);
    // A port picked free may be taken by another process before the server
    // binds it: then another port.
    for (int attempt = 1;; ++attempt) {
      port_ = net_test::ClosedLoopbackPort();
      // Both starters read port_ and write it into a fresh configuration, so it has to be set
      // first.
      if (kind == DavServer::kApache ? StartApache() : StartNginx()) return true;
      failure_ = "the server did not start: " + folder_.Read("error.log") + folder_.Read("server.out");
      // Leaving out the first letter matches both "Address" and "address". Any other error ends
      // the loop at once, and a port clash on the third attempt does too, with that attempt's logs
      // in failure_.
      if (attempt == 3 || failure_.find("ddress already in use") == std::string::npos) return false;
      server_.Stop();
      // The logs go before the next attempt, or an old "already in use" line could make a
      // different failure look like another port clash.
      unlink((d_ + "/error.log").c_str());
      unlink((d_ + "/server.out").c_str());
    }
  }
  // The path is appended as is, so it must begin with a slash: port 40001 and "/a.txt" end in
  // ":40001/a.txt".
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  const std::string& Failure() const { return failure_; }
  // The served folder.
  std::string Root() const { return d_ + "/dav"; }
  PeerFolder& Folder() { return folder_; }

 private:
  bool StartApache() {
    const std::string m = "/usr/lib/apache2/modules/";
    if (access("/usr/sbin/apache2", X_OK) != 0 || access((m + "mod_dav_fs.so").c_str(), R_OK) != 0) return false;
    // The lock database sits beside "dav", not in it, so it never shows up in the collection;
    // nobody must be able to write here.
    mkdir((d_ + "/lock").c_str(), 0777);
    chmod((d_ + "/lock").c_str(), 0777);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server reads it.
    std::ofstream(d_ + "/httpd.conf")
        << "ServerRoot " << d_ << "\nServerName 127.0.0.1\nListen 127.0.0.1:" << port_ << "\nPidFile " << d_
        << "/httpd.pid\nDefaultRuntimeDir " << d_ << "\nErrorLog " << d_ << "/error.log\nLogLevel warn\n"
        << "LoadModule mpm_prefork_module " << m << "mod_mpm_prefork.so\n"
        << "LoadModule authz_core_module " << m << "mod_authz_core.so\n"
        << "LoadModule dav_module " << m << "mod_dav.so\n"
        << "LoadModule dav_fs_module " << m << "mod_dav_fs.so\n"
        << "User nobody\nGroup nogroup\nKeepAliveTimeout 5\nDavLockDB " << d_ << "/lock/DavLock\n"
        << "DocumentRoot " << d_ << "/dav\n<Directory " << d_ << "/dav>\n Dav On\n Require all granted\n</Directory>\n";
    // -X keeps Apache in the foreground as a single process, so server_ holds the server itself.
    return server_.Start({"/usr/sbin/apache2", "-X", "-f", d_ + "/httpd.conf"}, d_ + "/server.out") &&
           server_.WaitUntilAccepts({port_});
  }
  bool StartNginx() {
    const std::string module = "/usr/lib/nginx/modules/ngx_http_dav_ext_module.so";
    if (access("/usr/sbin/nginx", X_OK) != 0 || access(module.c_str(), R_OK) != 0) return false;
    // "daemon off" and "master_process off" do the same for nginx. The temp paths stay in the
    // scratch folder, and the zone name "vq" must match in both lock directives.
    std::ofstream(d_ + "/nginx.conf")
        << "load_module " << module << ";\ndaemon off;\nmaster_process off;\nworker_processes 1;\npid " << d_
        << "/nginx.pid;\nerror_log " << d_ << "/error.log;\nevents { worker_connections 16; }\nhttp {\n"
        << "  access_log off;\n  client_body_temp_path " << d_ << "/body;\n  proxy_temp_path " << d_ << "/proxy;\n"
        << "  fastcgi_temp_path " << d_ << "/fastcgi;\n  uwsgi_temp_path " << d_ << "/uwsgi;\n"
        << "  scgi_temp_path " << d_ << "/scgi;\n  dav_ext_lock_zone zone=vq:1m;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    location / {\n      root " << d_ << "/dav;\n"
        << "      dav_methods PUT DELETE MKCOL COPY MOVE;\n      dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;\n"
        << "      dav_ext_lock zone=vq;\n    }\n  }\n}\n";
    // -e names the error log before the configuration is read, so early errors also reach the file
    // Start reads.
    return server_.Start({"/usr/sbin/nginx", "-p", d_, "-e", d_ + "/error.log", "-c", d_ + "/nginx.conf"},
                         d_ + "/server.out") &&
           server_.WaitUntilAccepts({port_});
  }

  // Declared before server_, so it is destroyed after it.
  PeerFolder folder_;
  PeerProcess server_;
  std::string d_;
  std::string failure_;
  int port_ = 0;
};

}  // namespace velquor::peer_test
