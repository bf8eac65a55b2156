// Linked into every test program: a peer that goes away while a test writes
// to it (a pipe or a socket) makes that write fail with EPIPE, so the case
// that wrote fails with its message instead of SIGPIPE ending the program.
// A handler that does nothing rather than SIG_IGN: programs the tests start
// get the default disposition back when they exec.
#include <signal.h>

namespace {

void IgnorePipeSignal(int) {}

const bool g_sigpipeHandled = [] {
  struct sigaction action {};
  action.sa_handler = IgnorePipeSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGPIPE, &action, nullptr) == 0;
}();

}  // namespace
