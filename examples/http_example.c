/* Fetches a page over https with the HTTP component and prints every event
 * as it arrives, then the status line and the body. Without arguments it
 * starts its own server first: nginx on a free loopback port with a fresh
 * self-signed certificate (made by openssl), all in a scratch folder that
 * goes away at the end. It shows:
 *
 *   - a blocking method (Get) that raises its events from inside the call;
 *   - the certificate the host accepts: the PEM file of the server's
 *     certificate becomes SSLAcceptServerCertEncoded, so a server presenting
 *     exactly that certificate is trusted;
 *   - a by-reference event argument: SSLServerAuthentication passes Accept
 *     in argv[4], which a host may set to 1 to accept the certificate it is
 *     shown (this example only prints it);
 *   - a bytes event argument: Transfer's text with its length in lens[3].
 *
 *   http_example                              its own nginx
 *   http_example URL [server-certificate.pem] another server
 *
 * It exits with 77 when it has to start nginx and cannot. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "velquor.h"

#define INT(p) ((int)(intptr_t)(p))

static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  (void)context;
  (void)argc;
  switch (id) {
    case VELQUOR_HTTP_EVENT_CONNECTED:
      printf("Connected: %d %s\n", INT(argv[0]), (const char*)argv[1]);
      break;
    case VELQUOR_HTTP_EVENT_SSLSERVERAUTHENTICATION:
      /* certEncoded, certSubject, certIssuer, status, accept */
      printf("SSLServerAuthentication: subject \"%s\", %d certificate bytes, accept %d, status: %s\n",
             (const char*)argv[1], lens[0], INT(argv[4]), (const char*)argv[3]);
      break;
    case VELQUOR_HTTP_EVENT_SSLSTATUS: {
      /* Only the first line of the longer notes (the cipher suite list). */
      const char* text = (const char*)argv[0];
      const char* end = strchr(text, '\n');
      printf("SSLStatus: %.*s%s\n", end != NULL ? (int)(end - text) : (int)strlen(text), text, end != NULL ? " ..." : "");
      break;
    }
    case VELQUOR_HTTP_EVENT_STATUS:
      printf("Status: %s %d %s\n", (const char*)argv[0], INT(argv[1]), (const char*)argv[2]);
      break;
    case VELQUOR_HTTP_EVENT_HEADER:
      printf("Header: %s: %s\n", (const char*)argv[0], (const char*)argv[1]);
      break;
    case VELQUOR_HTTP_EVENT_STARTTRANSFER:
      printf("StartTransfer: %s\n", INT(argv[0]) == 0 ? "request" : "response");
      break;
    case VELQUOR_HTTP_EVENT_TRANSFER:
      /* direction, bytesTransferred (int64 through a pointer), percentDone, text */
      printf("Transfer: %d bytes in this piece, %lld so far, %d%%\n", lens[3], (long long)*(int64_t*)argv[1],
             INT(argv[2]));
      break;
    case VELQUOR_HTTP_EVENT_ENDTRANSFER:
      printf("EndTransfer: %s\n", INT(argv[0]) == 0 ? "request" : "response");
      break;
    case VELQUOR_HTTP_EVENT_DISCONNECTED:
      printf("Disconnected: %d %s\n", INT(argv[0]), (const char*)argv[1]);
      break;
    case VELQUOR_HTTP_EVENT_ERROR:
      printf("Error: %d %s\n", INT(argv[0]), (const char*)argv[1]);
      break;
  }
  return 0;
}

/* The whole file, or NULL; its length in *length. */
static char* ReadFile(const char* path, long* length) {
  FILE* f = fopen(path, "rb");
  char* data = NULL;
  if (f == NULL) return NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (*length = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    data = malloc((size_t)*length + 1);
    if (data != NULL && fread(data, 1, (size_t)*length, f) != (size_t)*length) {
      free(data);
      data = NULL;
    }
  }
  fclose(f);
  return data;
}

/* A loopback port that nothing listens on now; 0 when none is found. */
static int FreePort(void) {
  struct sockaddr_in a;
  socklen_t size = sizeof a;
  int port = 0;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (struct sockaddr*)&a, &size) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

/* Waits up to 5 s until the port accepts a connection. */
static int Accepts(int port) {
  int i;
  for (i = 0; i < 100; ++i) {
    struct sockaddr_in a;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int ok;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok = fd >= 0 && connect(fd, (struct sockaddr*)&a, sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (ok) return 1;
    usleep(50000);
  }
  return 0;
}

/* The local server: its folder, process and URL. */
struct Server {
  char folder[64];
  char certificate[128];
  char url[64];
  pid_t pid;
};

/* Makes the certificate and the configuration and starts nginx; 0 when it
 * runs and accepts connections. */
static int StartNginx(struct Server* s) {
  char command[512];
  char path[128];
  FILE* conf;
  int port = FreePort();
  const char* d = s->folder;
  strcpy(s->folder, "/tmp/velquor-http-example.XXXXXX");
  s->pid = -1;
  if (port == 0 || mkdtemp(s->folder) == NULL || access("/usr/sbin/nginx", X_OK) != 0) return -1;
  snprintf(s->certificate, sizeof s->certificate, "%s/cert.pem", d);
  snprintf(command, sizeof command,
           "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout %s/key.pem -out %s "
           "-subj /CN=localhost -days 1 >/dev/null 2>&1",
           d, s->certificate);
  if (system(command) != 0) return -1;
  snprintf(path, sizeof path, "%s/nginx.conf", d);
  conf = fopen(path, "w");
  if (conf == NULL) return -1;
  fprintf(conf,
          "daemon off;\nmaster_process off;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
          "events { worker_connections 16; }\nhttp {\n  access_log off;\n  client_body_temp_path %s/body;\n"
          "  proxy_temp_path %s/proxy;\n  fastcgi_temp_path %s/fastcgi;\n  uwsgi_temp_path %s/uwsgi;\n"
          "  scgi_temp_path %s/scgi;\n  server {\n    listen 127.0.0.1:%d ssl;\n    ssl_certificate %s;\n"
          "    ssl_certificate_key %s/key.pem;\n    location / { default_type text/plain; "
          "return 200 \"Hello from nginx over https on loopback.\\n\"; }\n  }\n}\n",
          d, d, d, d, d, d, d, port, s->certificate, d);
  fclose(conf);
  snprintf(s->url, sizeof s->url, "https://127.0.0.1:%d/", port);
  s->pid = fork();
  if (s->pid == 0) {
    char log[128];
    snprintf(log, sizeof log, "%s/error.log", d);
    if (freopen("/dev/null", "w", stdout) == NULL || freopen("/dev/null", "w", stderr) == NULL) _exit(127);
    execl("/usr/sbin/nginx", "nginx", "-p", d, "-e", log, "-c", path, (char*)NULL);
    _exit(127);
  }
  return s->pid > 0 && Accepts(port) ? 0 : -1;
}

static void StopNginx(struct Server* s) {
  char command[128];
  if (s->pid > 0) {
    kill(s->pid, SIGTERM);
    waitpid(s->pid, NULL, 0);
  }
  if (s->folder[0] != 0 && strstr(s->folder, "XXXXXX") == NULL) {
    snprintf(command, sizeof command, "rm -rf %s", s->folder);
    if (system(command) != 0) fprintf(stderr, "could not remove %s\n", s->folder);
  }
}

int main(int argc, char** argv) {
  void* http;
  void* args[2];
  int lens[2] = {0, 0};
  int code;
  int length = 0;
  const char* body;

  struct Server server;
  const char* url = argc > 1 ? argv[1] : NULL;
  const char* certificate = argc > 2 ? argv[2] : NULL;

  memset(&server, 0, sizeof server);
  if (url == NULL) {
    if (StartNginx(&server) != 0) {
      printf("nginx could not be started on loopback; nothing fetched\n");
      StopNginx(&server);
      return 77;
    }
    url = server.url;
    certificate = server.certificate;
  }
  http = Velquor_HTTP_Create(Sink, NULL, 0);
  if (http == NULL) {
    StopNginx(&server);
    return 1;
  }
  code = 0;
  if (certificate != NULL) {
    long pemLength = 0;
    char* pem = ReadFile(certificate, &pemLength);
    if (pem == NULL) {
      fprintf(stderr, "cannot read %s\n", certificate);
      Velquor_HTTP_Destroy(http);
      StopNginx(&server);
      return 1;
    }
    code = Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTENCODED, 0, pem, (int)pemLength);
    free(pem);
    if (code != 0) {
      fprintf(stderr, "SSLAcceptServerCertEncoded: %d %s\n", code, Velquor_HTTP_GetLastError(http));
      Velquor_HTTP_Destroy(http);
      StopNginx(&server);
      return 1;
    }
  }

  printf("GET %s\n", url);
  args[0] = (void*)url;
  args[1] = NULL;
  code = Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, NULL);
  if (code != 0) {
    printf("Get failed: %d %s\n", code, Velquor_HTTP_GetLastError(http));
  } else {
    printf("StatusLine: %s\n", (const char*)Velquor_HTTP_Get(http, VELQUOR_HTTP_PROP_STATUSLINE, 0, NULL, NULL));
    body = (const char*)Velquor_HTTP_Get(http, VELQUOR_HTTP_PROP_TRANSFERREDDATA, 0, &length, NULL);
    printf("Body (%d bytes):\n", length);
    fwrite(body, 1, (size_t)length, stdout);
  }
  Velquor_HTTP_Destroy(http);
  StopNginx(&server);
  return code == 0 ? 0 : 1;
}
