/* Whether this process can use network namespaces the way the tests do:
 * make one, run a program inside it with `ip netns exec` (which needs a
 * mount namespace of its own and fails in a chroot or a container that may
 * not mount) and delete it again. Every step is tried once per process;
 * tests skip with the reason when one fails. For C, Objective-C and C++. */
#ifndef VELQUOR_TESTS_NETNS_PROBE_H
#define VELQUOR_TESTS_NETNS_PROBE_H

#include <net/if.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

/* NULL when namespaces work here, or why they do not. */
static inline const char* VelquorNetnsUnavailable(void) {
  static int probed = 0;
  static const char* reason = NULL;
  if (probed) return reason;
  probed = 1;
  if (geteuid() != 0) return reason = "making network namespaces needs root";
  if (access("/usr/sbin/ip", X_OK) != 0 && access("/sbin/ip", X_OK) != 0 && access("/usr/bin/ip", X_OK) != 0) {
    return reason = "ip (iproute2) is not installed";
  }
  char name[48];
  snprintf(name, sizeof name, "vq-probe-%d", (int)getpid());
  char command[160];
  snprintf(command, sizeof command, "ip netns add %s >/dev/null 2>&1", name);
  if (system(command) != 0) return reason = "cannot create a network namespace here (ip netns add failed)";
  snprintf(command, sizeof command, "ip netns exec %s true >/dev/null 2>&1", name);
  const int ran = system(command);
  snprintf(command, sizeof command, "ip netns del %s >/dev/null 2>&1", name);
  const int deleted = system(command);
  if (ran != 0) return reason = "cannot run a program in a network namespace here (ip netns exec failed)";
  if (deleted != 0) return reason = "cannot delete a network namespace here (ip netns del failed)";
  return NULL;
}

#ifdef CLONE_NEWNET
/* Moves this process into a network namespace of its own whose only
 * interface, loopback, is up (for peers that listen on every interface):
 * NULL when done, or why not. */
static inline const char* VelquorEnterLoopbackNamespace(void) {
  if (unshare(CLONE_NEWNET) != 0) return "cannot make a network namespace here (unshare failed)";
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  struct ifreq lo;
  memset(&lo, 0, sizeof lo);
  strcpy(lo.ifr_name, "lo");
  int up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &lo) == 0;
  if (up) {
    lo.ifr_flags |= IFF_UP;
    up = ioctl(s, SIOCSIFFLAGS, &lo) == 0;
  }
  if (s >= 0) close(s);
  return up ? NULL : "cannot bring loopback up in the network namespace";
}
#endif

#endif /* VELQUOR_TESTS_NETNS_PROBE_H */
