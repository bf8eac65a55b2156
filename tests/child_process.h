// Runs a function in a forked child and hands its text back, for tests that
// change process-wide state (namespaces, mounts) the test program must keep.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace velquor::test_util {

// What body returns when run in a child process; "" when no child can be
// made. Call it while the test runs no other thread: a thread that holds a
// lock of the allocator (the sanitizers' among them) at the fork leaves the
// child waiting on it for good; a peer the body needs on a thread is
// started inside the body. The pipe is closed on exec, so a program the child leaves running
// in the background does not keep the parent waiting.
template <typename Body>
std::string InChildProcess(Body body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (pid == 0) {
    close(fds[0]);
    const std::string out = body();
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

}  // namespace velquor::test_util
