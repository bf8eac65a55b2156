/* A C host that drives the HTTP component's waits: with run-loop mode on,
 * every wait step of a request hands its slice to the host (sink 2000). The
 * peer is a listening socket of this program that never answers, so the
 * request waits until the host ends it: once by answering -1 from the wait
 * hook, once by calling Interrupt from inside it. Exits nonzero on failure. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host_check.h"
#include "velquor.h"

typedef struct {
  void* http;
  int waitCalls;
  int interruptAt;     /* the wait call that answers -1; 0 never */
  int interruptCallAt; /* the wait call that calls Interrupt; 0 never */
  int interruptResult;
  int idleInWait;
} Host;

static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  Host* h = (Host*)context;
  (void)lens;
  if (id != 2000 || argc < 1) return 0;
  ++h->waitCalls;
  h->idleInWait = AS_INT(Velquor_HTTP_Get(h->http, VELQUOR_HTTP_PROP_IDLE, 0, NULL, NULL));
  if (h->waitCalls == h->interruptAt) argv[0] = AS_PTR(-1);
  if (h->waitCalls == h->interruptCallAt) {
    h->interruptResult = Velquor_HTTP_Do(h->http, VELQUOR_HTTP_METHOD_INTERRUPT, 0, NULL, NULL, NULL);
  }
  return 0;
}

/* A loopback port that accepts connections into its backlog and never
 * answers them; its socket in *fd. */
static int SilentPort(int* fd) {
  struct sockaddr_in a;
  socklen_t size = sizeof a;
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (*fd < 0 || bind(*fd, (struct sockaddr*)&a, sizeof a) != 0 || listen(*fd, 4) != 0 ||
      getsockname(*fd, (struct sockaddr*)&a, &size) != 0) {
    return 0;
  }
  return ntohs(a.sin_port);
}

static int Get(Host* h, const char* url) {
  void* args[2] = {(void*)url, NULL};
  int lens[2] = {0, 0};
  return Velquor_HTTP_Do(h->http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, NULL);
}

int main(void) {
  Host h;
  char url[64];
  int listener = -1;
  int port = SilentPort(&listener);
  memset(&h, 0, sizeof h);
  CHECK(port != 0);
  snprintf(url, sizeof url, "http://127.0.0.1:%d/never", port);
  h.http = Velquor_HTTP_Create(Sink, &h, 0);
  CHECK(h.http != NULL);

  /* Run-loop mode off: the waits stay inside the component. The connect
   * finds the listener at once, so nothing is asked of the host before the
   * response wait, which the Timeout of 1 s ends with a timeout. */
  CHECK(Velquor_HTTP_Set(h.http, VELQUOR_HTTP_PROP_TIMEOUT, 0, AS_PTR(1), 0) == 0);
  CHECK(Get(&h, url) != 0);
  CHECK(h.waitCalls == 0);

  /* Run-loop mode on: -1 from the third slice interrupts the request. */
  CHECK(Velquor_HTTP_Set(h.http, VELQUOR_HTTP_PROP_TIMEOUT, 0, AS_PTR(20), 0) == 0);
  CHECK(Velquor_HTTP_Do(h.http, VELQUOR_METHOD_RUNLOOP_ON, 0, NULL, NULL, NULL) == 0);
  h.interruptAt = 3;
  CHECK(Get(&h, url) == 301);
  CHECK_STR(Velquor_HTTP_GetLastError(h.http), "Interrupted.");
  CHECK(h.waitCalls == 3);
  CHECK(h.idleInWait == 0);
  CHECK(AS_INT(Velquor_HTTP_Get(h.http, VELQUOR_HTTP_PROP_IDLE, 0, NULL, NULL)) == 1);

  /* Interrupt called from inside the hook ends the request the same way. */
  h.waitCalls = 0;
  h.interruptAt = 0;
  h.interruptCallAt = 2;
  CHECK(Get(&h, url) == 301);
  CHECK(h.interruptResult == 0);
  CHECK(h.waitCalls >= 2 && h.waitCalls < 10);

  Velquor_HTTP_Destroy(h.http);
  if (listener >= 0) close(listener);
  return HostChecksDone("http_wait_host");
}
