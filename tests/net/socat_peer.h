/* A socat listener as a test peer, for the C hosts, the C++ tests and the
 * benchmarks alike. SocatStart runs socat with "-d -d", a listening address
 * on port 0 and a second address (PIPE for an echo server), reads the port
 * the system chose from socat's "listening on" notice and returns it. socat
 * dies with the test process (parent-death signal) and is stopped by
 * SocatStop. Only loopback addresses are ever given to it. */
#ifndef VELQUOR_TESTS_NET_SOCAT_PEER_H
#define VELQUOR_TESTS_NET_SOCAT_PEER_H

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

typedef struct SocatPeer {
  pid_t pid;
  int port;
} SocatPeer;

static inline int SocatAvailable(void) { return access("/usr/bin/socat", X_OK) == 0; }

static inline void SocatStop(SocatPeer* peer) {
  if (peer->pid <= 0) return;
  kill(peer->pid, SIGTERM);
  waitpid(peer->pid, NULL, 0);
  peer->pid = -1;
}

/* listen: e.g. "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork"; other: "PIPE".
 * Returns 0 with peer filled, or -1 (socat missing or no notice in 5 s).
 * socat logs to a file of its own, which is read for the notice. */
static inline int SocatStart(SocatPeer* peer, const char* listen, const char* other) {
  char log[] = "/tmp/velquor-socat-XXXXXX";
  peer->pid = -1;
  peer->port = 0;
  if (!SocatAvailable()) return -1;
  int logFd = mkstemp(log);
  if (logFd < 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(logFd);
    unlink(log);
    return -1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(logFd, 2);
    close(logFd);
    execl("/usr/bin/socat", "socat", "-d", "-d", listen, other, (char*)NULL);
    _exit(127);
  }
  peer->pid = pid;
  /* Read the log until "listening on ...:<port>" has a whole line. */
  char text[4096];
  for (int tries = 0; tries < 500 && peer->port <= 0; ++tries) {
    ssize_t n = pread(logFd, text, sizeof(text) - 1, 0);
    if (n > 0) {
      text[n] = 0;
      const char* notice = strstr(text, "listening on ");
      const char* end = notice != NULL ? strchr(notice, '\n') : NULL;
      if (end != NULL) {
        const char* colon = end;
        while (colon > notice && *colon != ':') --colon;
        peer->port = atoi(colon + 1);
        break;
      }
    }
    if (waitpid(pid, NULL, WNOHANG) == pid) {
      peer->pid = -1;
      break;
    }
    usleep(10000);
  }
  close(logFd);
  unlink(log);
  if (peer->port <= 0) {
    SocatStop(peer);
    return -1;
  }
  return 0;
}


#endif
