/* Two UDP components in one program, on loopback: an echo peer that sends
 * every datagram back to whoever sent it, and a client that sends a few
 * datagrams (an empty one among them) and prints what comes back. It shows
 * what every socket component needs of a host:
 *
 *   - an event sink: one function that gets every event of an object, with
 *     its arguments in argv (numbers as values, texts as pointers, bytes as
 *     a pointer with their count in lens);
 *   - a DoEvents loop: nothing arrives unless the host runs wait steps
 *     (DoEvents waits at most "SelectWaitMillis", 20 ms, and raises what
 *     came meanwhile);
 *   - the codes every call returns, and the last error text beside them.
 *
 *   udp_echo_example
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "velquor.h"

#define INT(p) ((int)(intptr_t)(p))
#define PTR(n) ((void*)(intptr_t)(n))

static const char* const kMessages[] = {"hello", "", "world"};
#define MESSAGE_COUNT 3

typedef struct {
  void* udp;     /* the object the events belong to */
  int echoes;    /* the client's count of datagrams that came back */
  int failures;
} Side;

/* The echo peer's sink: DataIn (datagram, source address, source port)
 * sends the datagram back to its source. Returning nonzero from a sink
 * reports a failed handler. */
static int EchoSink(void* context, int id, int argc, void** argv, int* lens) {
  Side* echo = (Side*)context;
  (void)argc;
  if (id == VELQUOR_UDP_EVENT_DATAIN) {
    Velquor_UDP_Set(echo->udp, VELQUOR_UDP_PROP_REMOTEHOST, 0, argv[1], 0);
    Velquor_UDP_Set(echo->udp, VELQUOR_UDP_PROP_REMOTEPORT, 0, argv[2], 0);
    void* send[2] = {argv[0], NULL};
    int sendLens[2] = {lens[0], 0};
    return Velquor_UDP_Do(echo->udp, VELQUOR_UDP_METHOD_SEND, 1, send, sendLens, NULL);
  }
  if (id == VELQUOR_UDP_EVENT_ERROR) {
    printf("echo peer: error %d: %s\n", INT(argv[0]), (const char*)argv[1]);
    ++echo->failures;
  }
  return 0;
}

/* The client's sink prints what comes back. */
static int ClientSink(void* context, int id, int argc, void** argv, int* lens) {
  Side* client = (Side*)context;
  (void)argc;
  switch (id) {
    case VELQUOR_UDP_EVENT_DATAIN:
      printf("client: %d bytes \"%.*s\" back from %s:%d\n", lens[0], lens[0], (const char*)argv[0],
             (const char*)argv[1], INT(argv[2]));
      ++client->echoes;
      break;
    case VELQUOR_UDP_EVENT_ERROR:
      printf("client: error %d: %s\n", INT(argv[0]), (const char*)argv[1]);
      ++client->failures;
      break;
    case VELQUOR_UDP_EVENT_READYTOSEND:
      printf("client: ready to send\n");
      break;
  }
  return 0;
}

static int DoEvents(void* udp) { return Velquor_UDP_Do(udp, VELQUOR_UDP_METHOD_DOEVENTS, 0, NULL, NULL, NULL); }

/* Activates a component on 127.0.0.1 with a port the system picks. */
static int Open(void* udp, const char* who) {
  Velquor_UDP_Set(udp, VELQUOR_UDP_PROP_LOCALHOST, 0, "127.0.0.1", 0);
  Velquor_UDP_Set(udp, VELQUOR_UDP_PROP_LOCALPORT, 0, PTR(0), 0);
  const int code = Velquor_UDP_Do(udp, VELQUOR_UDP_METHOD_ACTIVATE, 0, NULL, NULL, NULL);
  if (code != 0) printf("%s: Activate failed with %d: %s\n", who, code, Velquor_UDP_GetLastError(udp));
  return code;
}

int main(void) {
  Side echo = {NULL, 0, 0};
  Side client = {NULL, 0, 0};
  echo.udp = Velquor_UDP_Create(EchoSink, &echo, 0);
  client.udp = Velquor_UDP_Create(ClientSink, &client, 0);
  if (echo.udp == NULL || client.udp == NULL) {
    fprintf(stderr, "could not create the UDP components\n");
    return 1;
  }
  int failed = Open(echo.udp, "echo peer") != 0 || Open(client.udp, "client") != 0;
  if (!failed) {
    /* While active, LocalPort reads the port the system chose. */
    const int echoPort = INT(Velquor_UDP_Get(echo.udp, VELQUOR_UDP_PROP_LOCALPORT, 0, NULL, NULL));
    printf("echo peer listens on 127.0.0.1:%d\n", echoPort);
    Velquor_UDP_Set(client.udp, VELQUOR_UDP_PROP_REMOTEHOST, 0, "127.0.0.1", 0);
    Velquor_UDP_Set(client.udp, VELQUOR_UDP_PROP_REMOTEPORT, 0, PTR(echoPort), 0);
    for (int i = 0; i < MESSAGE_COUNT; ++i) {
      void* argv[2] = {(void*)kMessages[i], NULL};
      int lens[2] = {0, 0};
      const int code = Velquor_UDP_Do(client.udp, VELQUOR_UDP_METHOD_SENDTEXT, 1, argv, lens, NULL);
      if (code != 0) {
        printf("client: SendText failed with %d: %s\n", code, Velquor_UDP_GetLastError(client.udp));
        failed = 1;
      }
    }
    /* The loop: wait steps on both objects until every echo came back, for
     * two seconds at most. */
    const time_t end = time(NULL) + 2;
    while (client.echoes < MESSAGE_COUNT && time(NULL) <= end) {
      DoEvents(echo.udp);
      DoEvents(client.udp);
    }
  }
  Velquor_UDP_Do(client.udp, VELQUOR_UDP_METHOD_DEACTIVATE, 0, NULL, NULL, NULL);
  Velquor_UDP_Do(echo.udp, VELQUOR_UDP_METHOD_DEACTIVATE, 0, NULL, NULL, NULL);
  Velquor_UDP_Destroy(client.udp);
  Velquor_UDP_Destroy(echo.udp);
  failed = failed || client.echoes != MESSAGE_COUNT || client.failures != 0 || echo.failures != 0;
  printf("%d of %d datagrams came back: %s\n", client.echoes, MESSAGE_COUNT, failed ? "FAILED" : "ok");
  return failed ? 1 : 0;
}
