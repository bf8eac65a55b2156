// Cyrus SASL's sasl-sample-server (sasl2-bin) as the server of a SASL
// exchange: a temporary sasldb with one user, the server started for one
// mechanism with its "S: " and "C: " lines over pipes, every read bounded.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "foundation/strings/inline_string.h"

namespace velquor::sasl_peer {

// Runs Cyrus SASL's sample server as a child process and talks to it line by line over two pipes.
// The Server constructor prepares the account and the settings and starts the child; callers check
// Running() first, then alternate NextChallenge() and Send(), and end with Verdict(). The reading
// methods share ReadLine(), which cuts the byte stream into lines, and open_, which goes false
// once output stops coming or a write fails.
inline bool Available() {
  return access("/usr/sbin/sasl-sample-server", X_OK) == 0 && access("/usr/sbin/saslpasswd2", X_OK) == 0 &&
         access("/usr/bin/stdbuf", X_OK) == 0;
}

inline std::string Base64(const std::string& text) {
  ByteString s;
  s.AppendBase64(text.data(), static_cast<int>(text.size()), 0, 0, 0);
  return std::string(s.Data(), static_cast<size_t>(s.Length()));
}

class Server {
 public:
  // user alice, password secret, realm testrealm, service imap.
  explicit Server(const char* mechanism) {
    char dir[] = "/tmp/velquor-sasl-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    // Set only once the folder exists, so the destructor removes it after any later early return
    // and runs no rm when mkdtemp failed.
    dir_ = dir;
    const std::string db = dir_ + "/sasldb2";
    const std::string add = "printf secret | /usr/sbin/saslpasswd2 -f " + db + " -a sample -u testrealm -c -p alice";
    if (std::system(add.c_str()) != 0) return;
    FILE* conf = fopen((dir_ + "/sample.conf").c_str(), "w");
    if (conf == nullptr) return;
    fprintf(conf, "sasldb_path: %s\npwcheck_method: auxprop\nauxprop_plugin: sasldb\n", db.c_str());
    fclose(conf);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      setenv("SASL_CONF_PATH", dir_.c_str(), 1);
      // stdout is a pipe here, which stdio would buffer in blocks; -o0 lets each line out at once,
      // without which a challenge could stay in the child while the test waits for it.
      execl("/usr/bin/stdbuf", "stdbuf", "-o0", "/usr/sbin/sasl-sample-server", "-m", mechanism, "-s", "imap", "-u",
            "testrealm", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must drop its copies of the child's pipe ends: with out[1] still open here, read
    // would not report the end of output when the server exits.
    close(in[0]);
    close(out[1]);
    toServer_ = in[1];
    fromServer_ = out[0];
  }
  ~Server() {
    if (toServer_ >= 0) close(toServer_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fromServer_ >= 0) close(fromServer_);
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }

  bool Running() const { return pid_ > 0; }
  // The Base64 text of the next "S: " line; "" when none comes in 5 s.
  std::string NextChallenge() {
    for (;;) {
      const std::string line = ReadLine();
      // ReadLine gives "" both for a blank line and for no line; open_ tells them apart, so a
      // blank line is skipped.
      if (line.empty() && !open_) return "";
      if (line.rfind("S: ", 0) == 0) return line.substr(3);
    }
  }
  void Send(const std::string& base64) {
    const std::string line = "C: " + base64 + "\n";
    if (write(toServer_, line.data(), line.size()) < 0) open_ = false;
  }
  // Everything the server printed, up to its verdict line or its exit.
  std::string Verdict() {
    std::string all;
    for (;;) {
      const std::string line = ReadLine();
      all += line + "\n";
      if (line.rfind("Negotiation complete", 0) == 0) return all + ReadLine() + "\n";  // and the user name
      if (!open_ || line.find("SASL") != std::string::npos) return all;
    }
  }
  std::string Log() const { return log_; }

 private:
  std::string ReadLine() {
    // One deadline covers the whole line, so output that trickles in without a newline cannot
    // extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        // With "S: YQ==\nOK" buffered, this returns "S: YQ==" and keeps "OK" for the next call.
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        log_ += line + "\n";
        return line;
      }
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      pollfd fd{fromServer_, POLLIN, 0};
      char chunk[1024];
      ssize_t n = 0;
      if (left <= 0 || poll(&fd, 1, left) <= 0 || (n = read(fromServer_, chunk, sizeof chunk)) <= 0) {
        open_ = false;
        return "";
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  std::string dir_;
  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  bool open_ = true;
  std::string buffer_;
  std::string log_;
};

}  // namespace velquor::sasl_peer
