/* A C host serving the callback stream through a recording sink: every
 * operation must reach the sink with its exact id and argument vectors, and a
 * host stream that fails or cannot tell its length must come out as a
 * failure, never as the end of the data. Exits nonzero on the first failure. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "host_check.h"
#include "velquor.h"

void* vqtest_callback_stream_new(VelquorSink sink, void* context, int methodId);
void vqtest_callback_stream_free(void* s);
int vqtest_callback_stream_read(void* s, void* buffer, int count);
int vqtest_callback_stream_write(void* s, const void* buffer, int count);
long long vqtest_callback_stream_seek(void* s, long long offset, int whence);
int vqtest_callback_stream_close(void* s);
long long vqtest_callback_stream_length(void* s);
int vqtest_engine_read(void* s, void* buffer, int count, long long* length);
int vqtest_engine_write(void* s, const void* buffer, int count);

/* What the sink saw on its last call, and how it answers. */
typedef struct {
  int calls;
  int id, argc, methodId;
  void* argv1;
  int lens1, lens2;
  int64_t offsetIn;
  int whenceIn;
  int argv2Null;
  /* behaviour */
  int result;          /* the sink's return value */
  int setCount;        /* written to lens[1] for read/write; kLeave: left as it is */
  int64_t setValue;    /* written through argv[1] for seek/length */
  const char* data;    /* served by reads */
  char written[64];
  int writtenLength;
} Recorder;

enum { kLeave = INT_MIN };

static int RecordingSink(void* context, int id, int argc, void** argv, int* lens) {
  Recorder* r = (Recorder*)context;
  r->calls++;
  r->id = id;
  r->argc = argc;
  r->methodId = *(int*)argv[0];
  r->argv1 = argv[1];
  r->lens1 = lens[1];
  switch (id) {
    case 500: {
      int n = r->setCount == kLeave ? lens[1] : r->setCount;
      if (r->data != NULL && n > 0 && n <= lens[1]) memcpy(argv[1], r->data, (size_t)n);
      lens[1] = n;
      break;
    }
    case 501:
      if (r->writtenLength + lens[1] <= (int)sizeof r->written) {
        memcpy(r->written + r->writtenLength, argv[1], (size_t)lens[1]);
        r->writtenLength += r->setCount == kLeave ? lens[1] : r->setCount;
      }
      if (r->setCount != kLeave) lens[1] = r->setCount;
      break;
    case 502:
      r->offsetIn = *(int64_t*)argv[1];
      r->whenceIn = *(int*)argv[2];
      r->lens2 = lens[2];
      *(int64_t*)argv[1] = r->setValue;
      break;
    case 504:
      r->argv2Null = argv[2] == NULL;
      break;
    case 506:
      r->offsetIn = *(int64_t*)argv[1];
      *(int64_t*)argv[1] = r->setValue;
      break;
  }
  return r->result;
}

static void Fresh(Recorder* r) {
  memset(r, 0, sizeof *r);
  r->setCount = kLeave;
}

static void TestOperations(void) {
  Recorder r;
  char buffer[16];
  void* s = vqtest_callback_stream_new(RecordingSink, &r, 20);

  Fresh(&r);
  r.data = "hello";
  r.setCount = 5;
  CHECK(vqtest_callback_stream_read(s, buffer, 16) == 5);
  CHECK(r.id == 500 && r.argc == 0 && r.methodId == 20);
  CHECK(r.argv1 == buffer && r.lens1 == 16);
  CHECK(memcmp(buffer, "hello", 5) == 0);

  Fresh(&r);
  r.setCount = 0;
  CHECK(vqtest_callback_stream_read(s, buffer, 16) == 0); /* the end of the data */
  CHECK(r.calls == 1);

  Fresh(&r);
  CHECK(vqtest_callback_stream_write(s, "abc", 3) == 3);
  CHECK(r.id == 501 && r.argc == 0 && r.methodId == 20 && r.lens1 == 3);
  CHECK(r.writtenLength == 3 && memcmp(r.written, "abc", 3) == 0);

  Fresh(&r);
  r.setValue = 42;
  CHECK(vqtest_callback_stream_seek(s, 7, 2) == 42);
  CHECK(r.id == 502 && r.offsetIn == 7 && r.whenceIn == 2 && r.lens1 == 0 && r.lens2 == 0);

  Fresh(&r);
  r.setValue = 1234567890123LL;
  CHECK(vqtest_callback_stream_length(s) == 1234567890123LL);
  CHECK(r.id == 506 && r.offsetIn == 0 && r.lens1 == 0);

  Fresh(&r);
  r.result = 9;
  CHECK(vqtest_callback_stream_close(s) == 9); /* the sink's own result */
  CHECK(r.id == 504 && r.argv1 == NULL && r.lens1 == 0 && r.methodId == 20);

  /* Zero-byte reads and writes are no requests: the sink is not called. */
  Fresh(&r);
  CHECK(vqtest_callback_stream_read(s, buffer, 0) == 0);
  CHECK(vqtest_callback_stream_write(s, "x", 0) == 0);
  CHECK(r.calls == 0);
  vqtest_callback_stream_free(s);

  /* The installing method's number tells an object's two streams apart. */
  s = vqtest_callback_stream_new(RecordingSink, &r, 22);
  Fresh(&r);
  vqtest_callback_stream_write(s, "x", 1);
  CHECK(r.methodId == 22);
  vqtest_callback_stream_free(s);
}

static void TestFailures(void) {
  Recorder r;
  char buffer[16];
  void* s = vqtest_callback_stream_new(RecordingSink, &r, 20);

  Fresh(&r);
  r.result = 1; /* the host's stream failed */
  CHECK(vqtest_callback_stream_read(s, buffer, 16) < 0);
  CHECK(vqtest_callback_stream_write(s, "abc", 3) < 0);
  CHECK(vqtest_callback_stream_seek(s, 0, 0) == -1);
  CHECK(vqtest_callback_stream_length(s) < 0);

  /* A host that reports more than it was given room for has failed too. */
  Fresh(&r);
  r.setCount = 17;
  CHECK(vqtest_callback_stream_read(s, buffer, 16) < 0);
  Fresh(&r);
  r.setCount = -3;
  CHECK(vqtest_callback_stream_read(s, buffer, 16) < 0);

  /* A length the host leaves negative is unknown. */
  Fresh(&r);
  r.setValue = -1;
  CHECK(vqtest_callback_stream_length(s) < 0);
  vqtest_callback_stream_free(s);

  /* Without a sink nothing is called; close gives 0, the rest fail. */
  s = vqtest_callback_stream_new(NULL, &r, 20);
  CHECK(vqtest_callback_stream_close(s) == 0);
  CHECK(vqtest_callback_stream_read(s, buffer, 4) < 0);
  CHECK(vqtest_callback_stream_seek(s, 0, 0) == -1);
  vqtest_callback_stream_free(s);
}

/* The engine's view: failure codes, not an empty document. */
static void TestEngineSeesFailures(void) {
  Recorder r;
  char buffer[16];
  long long length = 0;
  void* s = vqtest_callback_stream_new(RecordingSink, &r, 20);

  Fresh(&r);
  r.setValue = 5;
  r.data = "[1,2]";
  CHECK(vqtest_engine_read(s, buffer, 5, &length) == 0);
  CHECK(length == 5 && memcmp(buffer, "[1,2]", 5) == 0);

  Fresh(&r);
  r.result = 1; /* failing host: length query fails with 6 */
  CHECK(vqtest_engine_read(s, buffer, 5, &length) == 6);

  Fresh(&r);
  r.setValue = -1; /* unknown length: 6 as well */
  CHECK(vqtest_engine_read(s, buffer, 5, &length) == 6);

  Fresh(&r);
  r.setValue = 10; /* the host ends early: 10 */
  r.setCount = 0;
  CHECK(vqtest_engine_read(s, buffer, 10, &length) == 10);
  CHECK(r.id == 504); /* the target was closed */

  Fresh(&r);
  CHECK(vqtest_engine_write(s, "abcdef", 6) == 0);
  CHECK(r.writtenLength == 6);
  Fresh(&r);
  r.result = 1;
  CHECK(vqtest_engine_write(s, "abcdef", 6) == 7);
  Fresh(&r);
  r.setCount = 0; /* a host that takes nothing: 7, never a loop */
  CHECK(vqtest_engine_write(s, "abcdef", 6) == 7);
  vqtest_callback_stream_free(s);
}

int main(void) {
  TestOperations();
  TestFailures();
  TestEngineSeesFailures();
  return HostChecksDone("callback stream host");
}
