// The peers of the VelquorTCPServer host, for its C side: a scratch folder
// with two certificates made by openssl (cert.pem for CN=localhost and
// other.pem for CN=other, each with its key), and client processes (socat,
// openssl s_client) with a pipe to their standard input and their output in
// a file of the folder. Every client dies with the host.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/client/scripted_peer.h"

namespace {
velquor::peer_test::PeerFolder* g_folder = nullptr;
std::vector<pid_t> g_clients;
std::string g_text;
}  // namespace

extern "C" {

// The folder's path, "" when openssl could not make the certificates.
const char* ServerPeerFolder(void) {
  if (g_folder == nullptr) {
    g_folder = new velquor::peer_test::PeerFolder;
    const std::string other = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                              g_folder->File("other.key") + " -out " + g_folder->File("other.pem") +
                              " -subj /CN=other -days 1 >/dev/null 2>&1";
    if (!g_folder->ok() || std::system(other.c_str()) != 0) return "";
  }
  return g_folder->ok() ? g_folder->Path().c_str() : "";
}

const char* ServerPeerRead(const char* name) {
  g_text = g_folder != nullptr ? g_folder->Read(name) : "";
  return g_text.c_str();
}

// Starts argv (NULL-terminated) with a pipe to its standard input (the
// write end in *input, or /dev/null when input is NULL) and its standard
// output and error in the folder's file output; its process id, or 0.
int ClientStart(const char* const* argv, int* input, const char* output) {
  if (g_folder == nullptr) return 0;
  int fds[2] = {-1, -1};
  if (input != nullptr && pipe(fds) != 0) return 0;
  const std::string out = g_folder->File(output);
  const pid_t pid = fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = input != nullptr ? fds[0] : open("/dev/null", O_RDONLY);
    const int sink = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(sink, 1);
    dup2(sink, 2);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  if (input != nullptr) {
    close(fds[0]);
    *input = fds[1];
  }
  g_clients.push_back(pid);
  return pid;
}

// 1 once the client has ended (it is reaped), 0 while it runs.
int ClientEnded(int pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid ? 1 : 0;
}

void PeersStop(void) {
  for (pid_t pid : g_clients) {
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }
  g_clients.clear();
  delete g_folder;
  g_folder = nullptr;
}
}
