/* A C host that drives the HTTP component's waits: with run-loop mode on,
 * every wait step of a request hands its slice to the host (sink 2000). The
 * peer is a listening socket of this program that never answers, so the
 * request waits until the host ends it: once by answering -1 from the wait
 * hook, once by calling Interrupt from inside it. Then a child process that
 * answers shows that a request in run-loop mode does not sit out a slice
 * after each step that gave the engine work. Exits nonzero on failure. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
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

/* A child that answers one request on listener with a short response. */
static pid_t AnswerOnce(int listener) {
  pid_t child = fork();
  if (child == 0) {
    static const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    char head[4096];
    size_t got = 0;
    int c = accept(listener, NULL, NULL);
    while (c >= 0 && got < sizeof head - 1) {
      ssize_t n = read(c, head + got, sizeof head - 1 - got);
      if (n <= 0) break;
      got += (size_t)n;
      head[got] = 0;
      if (strstr(head, "\r\n\r\n") != NULL) {
        if (write(c, kAnswer, sizeof kAnswer - 1) < 0) break;
        break;
      }
    }
    if (c >= 0) close(c);
    _exit(0);
  }
  return child;
}

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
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

  /* A peer that answers at once, a host that hands every slice back at once
   * and slices of 2 s: the request ends long before one slice, as each step
   * whose look delivered an event (the connect, the response) goes on
   * without waiting out the slice for a socket that the engine has yet to
   * use. */
  {
    char config[] = "SelectWaitMillis=2000";
    void* args[2] = {config, NULL};
    int lens[2] = {0, 0};
    int answering = -1;
    int answeringPort = SilentPort(&answering);
    pid_t child = answeringPort != 0 ? AnswerOnce(answering) : -1;
    double start = 0;
    int length = 0;
    CHECK(child > 0);
    CHECK(Velquor_HTTP_Do(h.http, VELQUOR_HTTP_METHOD_CONFIG, 1, args, lens, NULL) == 0);
    h.interruptCallAt = 0;
    snprintf(url, sizeof url, "http://127.0.0.1:%d/answered", answeringPort);
    start = NowMs();
    CHECK(Get(&h, url) == 0);
    CHECK(NowMs() - start < 1000);
    CHECK(Velquor_HTTP_Get(h.http, VELQUOR_HTTP_PROP_TRANSFERREDDATA, 0, &length, NULL) != NULL && length == 2);
    if (child > 0) waitpid(child, NULL, 0);
    if (answering >= 0) close(answering);
  }

  Velquor_HTTP_Destroy(h.http);
  if (listener >= 0) close(listener);
  return HostChecksDone("http_wait_host");
}
