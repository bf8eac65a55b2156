/* A TFTP server and a TFTP client in one program, on loopback: the server
 * serves a scratch folder, the client downloads a file from it and uploads
 * one into it, and both print their events. It shows:
 *
 *   - a method that blocks (GetFile, PutFile) and raises its events from
 *     inside the call;
 *   - the wait hook: with "ProcessIdleEvents=True" every wait step of the
 *     client hands the host event 2000, whose argv[0] the host may rewrite
 *     (the time left to wait, -1 to interrupt); here the hook runs the
 *     server's DoEvents, so one thread drives both objects;
 *   - a by-reference event argument: the server's ConnectionRequest passes
 *     Accept in argv[5]; writing 1 there accepts an upload.
 *
 *   tftp_example
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "velquor.h"

#define INT(p) ((int)(intptr_t)(p))
#define PTR(n) ((void*)(intptr_t)(n))

static const char kText[] = "A file served by the TFTPServer component\nand fetched by the TFTPClient component.\n";

static void* g_server = NULL;

static int ServerSink(void* context, int id, int argc, void** argv, int* lens) {
  (void)context;
  (void)argc;
  (void)lens;
  switch (id) {
    case VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST:
      /* remoteHost, remotePort, fileName, transferMode, operation, accept */
      printf("server: %s of \"%s\" (%s) from %s:%d\n", INT(argv[4]) == 0 ? "read" : "write", (const char*)argv[2],
             (const char*)argv[3], (const char*)argv[0], INT(argv[1]));
      argv[5] = PTR(1); /* writes are refused unless the host accepts them */
      break;
    case VELQUOR_TFTPSERVER_EVENT_DISCONNECTED:
      printf("server: transfer %d ended: %d %s\n", INT(argv[0]), INT(argv[1]), (const char*)argv[2]);
      break;
    case VELQUOR_TFTPSERVER_EVENT_ERROR:
      printf("server: error %d: %s\n", INT(argv[0]), (const char*)argv[1]);
      break;
  }
  return 0;
}

static int ClientSink(void* context, int id, int argc, void** argv, int* lens) {
  (void)context;
  (void)argc;
  switch (id) {
    case 2000: /* a wait step of the client: let the server work meanwhile */
      Velquor_TFTPServer_Do(g_server, VELQUOR_TFTPSERVER_METHOD_DOEVENTS, 0, NULL, NULL, NULL);
      argv[0] = PTR(0); /* the server's step has waited already */
      break;
    case VELQUOR_TFTPCLIENT_EVENT_TRANSFER:
      /* direction, bytesTransferred (a pointer to 64 bits), percentDone, data */
      printf("client: %s %lld bytes so far (%d in this block)\n", INT(argv[0]) == 1 ? "got" : "sent",
             (long long)*(int64_t*)argv[1], lens[3]);
      break;
    case VELQUOR_TFTPCLIENT_EVENT_ERROR:
      printf("client: error %d: %s\n", INT(argv[0]), (const char*)argv[1]);
      break;
  }
  return 0;
}

static int Config(void* handle, int (*doMethod)(void*, int, int, void**, int*, int64_t*), int method,
                  const char* text) {
  void* argv[2] = {(void*)text, NULL};
  int lens[2] = {0, 0};
  return doMethod(handle, method, 1, argv, lens, NULL);
}

static int WriteText(const char* path, const char* text) {
  FILE* f = fopen(path, "wb");
  if (f == NULL) return -1;
  const size_t n = strlen(text);
  const int ok = fwrite(text, 1, n, f) == n;
  return fclose(f) == 0 && ok ? 0 : -1;
}

static int SameText(const char* path, const char* text) {
  char buffer[512] = {0};
  FILE* f = fopen(path, "rb");
  if (f == NULL) return 0;
  const size_t n = fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  return n == strlen(text) && memcmp(buffer, text, n) == 0;
}

int main(void) {
  char dir[] = "/tmp/velquor-tftp-example-XXXXXX";
  if (mkdtemp(dir) == NULL) {
    perror("mkdtemp");
    return 1;
  }
  char served[64], fetched[64], uploaded[64];
  snprintf(served, sizeof served, "%s/served.txt", dir);
  snprintf(fetched, sizeof fetched, "%s/fetched.txt", dir);
  snprintf(uploaded, sizeof uploaded, "%s/uploaded.txt", dir);
  int failed = WriteText(served, kText) != 0;

  /* The server: the scratch folder, on 127.0.0.1 with a port the system picks. */
  g_server = Velquor_TFTPServer_Create(ServerSink, NULL, 0);
  void* client = Velquor_TFTPClient_Create(ClientSink, NULL, 0);
  if (g_server == NULL || client == NULL) {
    fprintf(stderr, "could not create the TFTP components\n");
    return 1;
  }
  Velquor_TFTPServer_Set(g_server, VELQUOR_TFTPSERVER_PROP_LOCALDIR, 0, dir, 0);
  Velquor_TFTPServer_Set(g_server, VELQUOR_TFTPSERVER_PROP_LOCALHOST, 0, "127.0.0.1", 0);
  Velquor_TFTPServer_Set(g_server, VELQUOR_TFTPSERVER_PROP_LOCALPORT, 0, PTR(0), 0);
  Config(g_server, Velquor_TFTPServer_Do, VELQUOR_TFTPSERVER_METHOD_CONFIG, "SelectWaitMillis=5");
  int code = Velquor_TFTPServer_Do(g_server, VELQUOR_TFTPSERVER_METHOD_STARTLISTENING, 0, NULL, NULL, NULL);
  if (code != 0) {
    printf("server: StartListening failed with %d: %s\n", code, Velquor_TFTPServer_GetLastError(g_server));
    failed = 1;
  } else {
    const int port = INT(Velquor_TFTPServer_Get(g_server, VELQUOR_TFTPSERVER_PROP_LOCALPORT, 0, NULL, NULL));
    printf("server: listening on 127.0.0.1:%d, serving %s\n", port, dir);

    /* The client: the server, its wait hook on, a short Timeout. */
    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, 0, "127.0.0.1", 0);
    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_TFTPPORT, 0, PTR(port), 0);
    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_TIMEOUT, 0, PTR(10), 0);
    Config(client, Velquor_TFTPClient_Do, VELQUOR_TFTPCLIENT_METHOD_CONFIG, "ProcessIdleEvents=True");

    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, 0, "served.txt", 0);
    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_LOCALFILE, 0, fetched, 0);
    code = Velquor_TFTPClient_Do(client, VELQUOR_TFTPCLIENT_METHOD_GETFILE, 0, NULL, NULL, NULL);
    printf("client: GetFile answered %d %s\n", code, Velquor_TFTPClient_GetLastError(client));
    failed = failed || code != 0 || !SameText(fetched, kText);

    Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, 0, "uploaded.txt", 0);
    code = Velquor_TFTPClient_Do(client, VELQUOR_TFTPCLIENT_METHOD_PUTFILE, 0, NULL, NULL, NULL);
    printf("client: PutFile answered %d %s\n", code, Velquor_TFTPClient_GetLastError(client));
    /* The server's last packets of the upload are handled in its next steps. */
    for (int i = 0; i < 20 && INT(Velquor_TFTPServer_Get(g_server, VELQUOR_TFTPSERVER_PROP_CONNCOUNT, 0, NULL, NULL)) > 0;
         ++i) {
      Velquor_TFTPServer_Do(g_server, VELQUOR_TFTPSERVER_METHOD_DOEVENTS, 0, NULL, NULL, NULL);
    }
    failed = failed || code != 0 || !SameText(uploaded, kText);
  }
  Velquor_TFTPClient_Destroy(client);
  Velquor_TFTPServer_Destroy(g_server);
  unlink(served);
  unlink(fetched);
  unlink(uploaded);
  rmdir(dir);
  printf("%s\n", failed ? "FAILED" : "downloaded and uploaded: ok");
  return failed ? 1 : 0;
}
