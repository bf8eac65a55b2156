// POP3 retrieval of 1000 messages of 100 KB each from Dovecot's POP3 server
// on 127.0.0.1 (started here as root from a scratch folder with its own
// configuration and Maildir, never the system's service) over one
// connection kept open for every message: the library's engine against
// libcurl's pop3:// in the same run, both sending RETR n per message.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/loopback_ports.h"
#include "bench_ratio.h"
#include "smtp_sink_server.h"
#include "mail/pop_client_engine.h"

namespace {

// Compares the speed of fetching a mailbox over POP3 with the library's engine and with libcurl.
// The first benchmark to run constructs the shared server object, which writes the messages and
// configuration, starts Dovecot as a child process and waits until its port accepts connections.
// Both benchmarks read the port from that object and skip themselves when it is 0. Each then
// fetches messages 1 to kMessages in order and adds up the received bytes for the throughput. The
// server is stopped and its folder removed when the program exits.
constexpr int kMessages = 1000;
constexpr int kBodySize = 100 * 1024;

using velquor::loopback::FreePort;

struct Dovecot {
  pid_t pid = -1;
  int port = 0;
  std::string folder;
  std::string why;
  Dovecot() {
    // Root is needed because the mail files are handed to another user below. When a condition
    // fails, port stays 0 and why holds the reason shown by the benchmarks.
    if (getuid() != 0 || access("/usr/sbin/dovecot", X_OK) != 0 || access("/usr/lib/dovecot/pop3-login", X_OK) != 0 ||
        getpwnam("dovenull") == nullptr) {
      why = "dovecot-pop3d is not installed, or not root";
      return;
    }
    char pattern[] = "/tmp/vqpopbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    // mkdtemp creates the folder for its owner only; the mail user with uid 65534 must be able to
    // pass through it to reach the Maildir.
    chmod(folder.c_str(), 0755);
    const std::string maildir = folder + "/Maildir";
    // The empty suffix comes first because it creates the Maildir itself, which must exist before
    // its three subfolders.
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
      mkdir((maildir + sub).c_str(), 0700);
      if (chown((maildir + sub).c_str(), 65534, 65534) != 0) return;
    }
    std::string body;
    // Each line is 76 characters plus CRLF, 78 bytes, and whole lines are added until the size is
    // reached: 1313 lines, or 102414 bytes.
    for (int i = 0; static_cast<int>(body.size()) < kBodySize; ++i) {
      std::string line(76, static_cast<char>('A' + i % 26));
      // POP3 doubles a dot at the start of a line in transit and the client strips it again, so
      // these 83 lines make both clients do that work.
      if (i % 16 == 0) line[0] = '.';
      body += line + "\r\n";
    }
    for (int i = 1; i <= kMessages; ++i) {
      char name[64];
      // Zero padding makes the names sort in message order, such as 0001 before 0010. The ending
      // is the Maildir info part with no flags set.
      std::snprintf(name, sizeof name, "/cur/%04d.m:2,", i);
      std::ofstream(maildir + name) << "Subject: message " << i << "\r\nFrom: a@x.example\r\n\r\n" << body;
      if (chown((maildir + name).c_str(), 65534, 65534) != 0) return;
    }
    // Chosen before the configuration is written, because the port number goes into the listener
    // section.
    port = FreePort();
    std::ofstream(folder + "/users") << "ann:{PLAIN}pw\n";
    std::ofstream(folder + "/dovecot.conf")
        << "protocols = pop3\nlisten = 127.0.0.1\nbase_dir = " << folder << "/run\nstate_dir = " << folder
        << "/run\nlog_path = " << folder << "/dovecot.log\nssl = no\ndisable_plaintext_auth = no\n"
        << "first_valid_uid = 1\nmail_location = maildir:" << maildir << "\n"
        << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << folder << "/users\n}\n"
        << "userdb {\n  driver = static\n  args = uid=65534 gid=65534 home=" << folder << "\n}\n"
        << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << port << "\n  }\n}\n";
    mkdir((folder + "/run").c_str(), 0755);
    pid = fork();
    if (pid == 0) {
      // Asks the kernel to send SIGTERM to the server when the benchmark dies, since a crash would
      // not run the destructor.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // With -F the server stays in the foreground, so pid remains the process that the destructor
      // signals and waits for.
      execl("/usr/sbin/dovecot", "/usr/sbin/dovecot", "-F", "-c", (folder + "/dovecot.conf").c_str(), nullptr);
      // Reached only if exec failed. _exit leaves without running the exit handlers or flushing
      // the stream buffers copied from the parent.
      _exit(127);
    }
    // Polls every 20 ms, up to 250 times, so the server gets about 5 seconds to start.
    for (int i = 0; i < 250 && !velquor::bench::Accepts(port); ++i) usleep(20000);
    if (!velquor::bench::Accepts(port)) {
      why = "dovecot did not start";
      // Only the port is cleared; pid is kept so that the destructor still stops the child.
      port = 0;
    }
  }
  ~Dovecot() {
    // After an early return pid is still -1, and kill with -1 would signal every process it may
    // reach.
    if (pid > 0) {
      kill(pid, SIGTERM);
      // Waiting for the server to end comes before the folder is deleted, so it no longer writes
      // there.
      waitpid(pid, nullptr, 0);
    }
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
  }
};

Dovecot& TheServer() {
  static Dovecot server;
  return server;
}

void Ours_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  velquor::PopClientEngine pop;
  pop.ApplyComponentDefaults();
  pop.SetRemoteHost("127.0.0.1");
  pop.SetRemotePort(server.port);
  pop.User.Assign("ann");
  pop.Password.Assign("pw");
  pop.SetTcpNoDelay(true);  // libcurl sets it by default
  // This call and PerformAction(2) stand outside the loop, so the timed part consists of
  // retrievals alone.
  if (pop.PerformAction(1) != 0) return state.SkipWithError(pop.lastErrorText.CStr());
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages; ++i) {
      pop.SetMessageNumber(i);
      if (pop.Retrieve() != 0) return state.SkipWithError(pop.lastErrorText.CStr());
      bytes += pop.MessageText.Length();
    }
  }
  pop.PerformAction(2);
  state.SetBytesProcessed(bytes);
}

size_t Discard(char*, size_t size, size_t count, void* user) {
  *static_cast<int64_t*>(user) += static_cast<int64_t>(size * count);
  // libcurl treats any other return value as a write error and aborts the transfer.
  return size * count;
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  // One handle serves all transfers, which lets libcurl reuse its connection; only the URL changes
  // per message.
  CURL* curl = curl_easy_init();
  int64_t bytes = 0;
  curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "pw");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
  bool failed = false;
  for (auto _ : state) {
    // The first failure ends the remaining transfers, and it is reported after the handle has been
    // cleaned up.
    for (int i = 1; i <= kMessages && !failed; ++i) {
      const std::string url = "pop3://127.0.0.1:" + std::to_string(server.port) + "/" + std::to_string(i);
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      failed = curl_easy_perform(curl) != CURLE_OK;
    }
  }
  curl_easy_cleanup(curl);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(bytes);
}

// One iteration already fetches all 1000 messages, about 102 MB, so it runs once and is repeated
// three times. Real time is used because much of the work happens in the server process and would
// be missing from this process's CPU time.
BENCHMARK(Ours_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(1, x, ratio, "libcurl pop3://"); });
  });
}
