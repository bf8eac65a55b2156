/* A C host that drives a TCP connection in run-loop mode from its own poll()
 * loop: it keeps the sockets the component asks it to watch (sink events 2001
 * and 2002), polls them, and on readiness calls method 2002 so that the
 * component runs one dispatch and raises its events from inside this loop.
 * The peer is a socat echo server on 127.0.0.1. Exits nonzero on failure. */
#define _GNU_SOURCE
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "host_check.h"
#include "net/net_test_component.h"
#include "net/socat_peer.h"
#include "velquor.h"

#define MAX_WATCHED 8

typedef struct {
  struct pollfd fds[MAX_WATCHED];
  uint64_t masks[MAX_WATCHED];
  int count;
  int watchCalls;
  int unwatchCalls;
  uint64_t masksSeen[32];
  int waitCalls;
  int64_t waitAnswer;
  int connected; /* -1 until the Connected event */
  char received[256];
  int receivedLength;
  int disconnected;
} Host;

static short PollEventsOf(uint64_t mask) {
  short events = 0;
  if (mask & (1 | 8 | 32)) events |= POLLIN;
  if (mask & (2 | 16)) events |= POLLOUT;
  return events;
}

static int Find(Host* h, int fd) {
  for (int i = 0; i < h->count; ++i) {
    if (h->fds[i].fd == fd) return i;
  }
  return -1;
}

static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  Host* h = (Host*)context;
  (void)lens;
  switch (id) {
    case 2000: /* wait: the slice the host may use, and the answer */
      ++h->waitCalls;
      argv[0] = AS_PTR(h->waitAnswer);
      return 0;
    case 2001: { /* watch (socket, mask, handle) */
      int fd = AS_INT(argv[0]);
      uint64_t mask = (uint64_t)(intptr_t)argv[1];
      if (h->watchCalls < 32) h->masksSeen[h->watchCalls] = mask;
      ++h->watchCalls;
      int i = Find(h, fd);
      if (i < 0 && h->count < MAX_WATCHED) i = h->count++;
      if (i < 0) return 1;
      h->fds[i].fd = fd;
      h->fds[i].events = PollEventsOf(mask);
      h->masks[i] = mask;
      argv[2] = AS_PTR(fd + 1); /* the handle: never null */
      return 0;
    }
    case 2002: { /* unwatch (handle) */
      ++h->unwatchCalls;
      int i = Find(h, AS_INT(argv[0]) - 1);
      if (i >= 0) {
        h->fds[i] = h->fds[h->count - 1];
        h->masks[i] = h->masks[h->count - 1];
        --h->count;
      }
      return 0;
    }
    case VELQUOR_NETTEST_EVENT_CONNECTED:
      h->connected = AS_INT(argv[0]);
      return 0;
    case VELQUOR_NETTEST_EVENT_DATAIN: {
      int n = lens[0];
      if (n > 0 && h->receivedLength + n < (int)sizeof(h->received)) {
        memcpy(h->received + h->receivedLength, argv[0], (size_t)n);
        h->receivedLength += n;
      }
      return 0;
    }
    case VELQUOR_NETTEST_EVENT_DISCONNECTED:
      ++h->disconnected;
      return 0;
    default:
      (void)argc;
      return 0;
  }
}

static long long NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* The host's run loop: polls the watched sockets and lets the component
 * dispatch the ready ones, until done() holds or limitMs passes. */
static int RunLoop(void* handle, Host* h, int (*done)(Host*), int limitMs) {
  long long end = NowMs() + limitMs;
  while (!done(h)) {
    if (NowMs() > end) return 0;
    struct pollfd fds[MAX_WATCHED];
    int n = h->count;
    memcpy(fds, h->fds, sizeof(fds[0]) * (size_t)n);
    if (poll(fds, (nfds_t)n, 50) < 0) return 0;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      void* args[1] = {AS_PTR(fds[i].fd)};
      int lens[1] = {0};
      Velquor_NetTest_Do(handle, VELQUOR_METHOD_DISPATCH_SOCKET, 1, args, lens, NULL);
    }
  }
  return 1;
}

static int IsConnected(Host* h) { return h->connected >= 0; }
static int HasEcho(Host* h) { return h->receivedLength >= 6; }

int main(void) {
  if (!SocatAvailable()) {
    printf("run_loop_host: socat is not installed, skipped\n");
    return 0;
  }
  SocatPeer peer;
  CHECK(SocatStart(&peer, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "PIPE") == 0);
  if (g_failures != 0) return HostChecksDone("run_loop_host");

  Host h;
  memset(&h, 0, sizeof(h));
  h.connected = -1;
  void* c = Velquor_NetTest_Create(Sink, &h, 0);
  CHECK(c != NULL);
  CHECK(Velquor_NetTest_Do(c, VELQUOR_METHOD_RUNLOOP_ON, 0, NULL, NULL, NULL) == 0);
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_REMOTEHOST, 0, "127.0.0.1", 0) == 0);
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_REMOTEPORT, 0, AS_PTR(peer.port), 0) == 0);

  /* Connect: the component asks for its socket to be watched with
   * READ|WRITE|CONNECT|CLOSE and returns at once. */
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_CONNECTED, 0, AS_PTR(1), 0) == 0);
  CHECK(h.count == 1);
  CHECK(h.watchCalls >= 1 && h.masksSeen[0] == 51);
  CHECK(RunLoop(c, &h, IsConnected, 5000));
  CHECK(h.connected == 0);
  /* CONNECT and WRITE are gone from the watch once delivered. */
  CHECK(h.count == 1 && h.masks[0] == 33);

  const char* hello = "hello\n";
  void* sendArgs[1] = {(void*)hello};
  int sendLens[1] = {6};
  CHECK(Velquor_NetTest_Do(c, VELQUOR_NETTEST_METHOD_SEND, 1, sendArgs, sendLens, NULL) == 0);
  CHECK(RunLoop(c, &h, HasEcho, 5000));
  CHECK(h.receivedLength == 6 && memcmp(h.received, "hello\n", 6) == 0);

  /* A wait step in run-loop mode hands its slice to the host (sink 2000);
   * an answer of -1 interrupts it. */
  h.waitAnswer = 0;
  CHECK(Velquor_NetTest_Do(c, VELQUOR_NETTEST_METHOD_DOEVENTS, 0, NULL, NULL, NULL) == 0);
  CHECK(h.waitCalls == 1);
  h.waitAnswer = -1;
  CHECK(Velquor_NetTest_Do(c, VELQUOR_NETTEST_METHOD_DOEVENTS, 0, NULL, NULL, NULL) == 301);
  CHECK_STR(Velquor_NetTest_GetLastError(c), "Interrupted.");

  /* Disconnecting gives the socket back to the host. */
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_CONNECTED, 0, AS_PTR(0), 0) == 0);
  CHECK(h.disconnected == 1);
  CHECK(h.count == 0);
  CHECK(h.unwatchCalls >= 1);

  /* A refused connect arrives as a Connected event with the BSD number. */
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_REMOTEPORT, 0, AS_PTR(1), 0) == 0);
  h.connected = -1;
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_CONNECTED, 0, AS_PTR(1), 0) == 0);
  CHECK(RunLoop(c, &h, IsConnected, 5000));
  CHECK(h.connected == 61);
  CHECK(h.count == 0);

  /* Run-loop mode off: no more watch calls. */
  CHECK(Velquor_NetTest_Do(c, VELQUOR_METHOD_RUNLOOP_OFF, 0, NULL, NULL, NULL) == 0);
  int calls = h.watchCalls;
  h.connected = -1;
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_REMOTEPORT, 0, AS_PTR(peer.port), 0) == 0);
  CHECK(Velquor_NetTest_Set(c, VELQUOR_NETTEST_PROP_CONNECTED, 0, AS_PTR(1), 0) == 0);
  CHECK(h.watchCalls == calls);
  for (int i = 0; i < 100 && h.connected < 0; ++i) Velquor_NetTest_Do(c, VELQUOR_NETTEST_METHOD_DOEVENTS, 0, NULL, NULL, NULL);
  CHECK(h.connected == 0);

  Velquor_NetTest_Destroy(c);
  SocatStop(&peer);
  return HostChecksDone("run_loop_host");
}
