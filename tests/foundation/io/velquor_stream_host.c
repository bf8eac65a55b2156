/* A C host object with a fifteen-entry operation table, driven through the
 * exported Velquor_Stream: each op must reach its table entry with the object
 * first and the arguments as given, and hand back the result as specified.
 * Exits nonzero on the first failure. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "host_check.h"
#include "velquor.h"

/* Records what each table entry was called with, so that the checks can compare it with what was
   handed to Velquor_Stream. Every entry except Release notes its number through Saw, and those
   that take arguments store them in the same HostStream. TestOps reuses one object for all its
   calls, so a field keeps its old value until another entry sets it. Op codes do not follow table
   order: 500 to 504 reach entries 10 to 14, 505 to 507 reach 7 to 9, and 508 and 509 reach 4 and
   5. */
typedef struct HostStream HostStream;
struct HostStream {
  /* Must stay the first member: Velquor_Stream gets only the object's address and finds the table
     through it. */
  void* const* table;
  /* what the entries saw */
  int lastEntry;
  HostStream* self;
  void* buffer;
  int count;
  int64_t value;
  int whence;
  void* out;
  void** args;
  int released;
  int closed;
};

static void Saw(HostStream* s, int entry) {
  s->lastEntry = entry;
  s->self = s;
}

/* Fills entries 0 and 1 and records 0 for both. */
static void Destroy(HostStream* s) { Saw(s, 0); }
static void Unused(HostStream* s) { Saw(s, 2); }
/* Skips Saw on purpose of the close check: lastEntry still reads 14 after a close that also
   releases. */
static void Release(HostStream* s) { s->released++; }
static const char* ErrorText(HostStream* s) { Saw(s, 4); return "disk on fire"; }
static int ErrorCode(HostStream* s) { Saw(s, 5); return 77; }
static int Query(HostStream* s, int32_t what) { Saw(s, 7); s->count = what; return what == 3 ? 1 : 0; }
/* Wider than 32 bits, so a truncated result would not match. */
static int64_t Length(HostStream* s) { Saw(s, 8); return 0x123456789LL; }
static int Set(HostStream* s, int64_t value) { Saw(s, 9); s->value = value; return 11; }
static int Read(HostStream* s, void* buffer, int count, void* out) {
  Saw(s, 10);
  s->buffer = buffer;
  s->count = count;
  s->out = out;
  /* Copies four bytes whatever the count, so the caller's buffer must hold at least four. */
  memcpy(buffer, "data", 4);
  return 4;
}
static int Write(HostStream* s, const void* buffer, int count, void* out) {
  Saw(s, 11);
  s->buffer = (void*)buffer;
  s->count = count;
  s->out = out;
  return count == 0 ? 0 : -5; /* a failing write reports its own code */
}
static int Seek(HostStream* s, int64_t offset, int whence, void* out) {
  Saw(s, 12);
  s->value = offset;
  s->whence = whence;
  s->out = out;
  return 13;
}
static int Flush(HostStream* s) { Saw(s, 13); return 14; }
static int Close(HostStream* s, void** args, void* out) {
  Saw(s, 14);
  s->args = args;
  s->out = out;
  s->closed++;
  return 99; /* ignored: close answers 0 */
}

/* The position in this array is the entry number, so the order must not change. Entries 2 and 6
   share Unused, which no op is expected to reach. */
static void* const kTable[15] = {
    (void*)Destroy, (void*)Destroy, (void*)Unused,   (void*)Release, (void*)ErrorText,
    (void*)ErrorCode, (void*)Unused, (void*)Query,   (void*)Length,  (void*)Set,
    (void*)Read,    (void*)Write,   (void*)Seek,     (void*)Flush,   (void*)Close,
};

static void TestOps(void) {
  HostStream s;
  memset(&s, 0, sizeof s);
  s.table = kTable;
  char buffer[8] = {0};
  char outByte[8];
  void* args[2];

  args[0] = buffer;
  /* The count travels by value inside the pointer-sized slot, whereas the 64-bit offset and value
     further down are passed by address. */
  args[1] = (void*)(intptr_t)8;
  CHECK(Velquor_Stream(&s, 500, args, outByte) == 4);
  CHECK(s.lastEntry == 10 && s.self == &s && s.buffer == buffer && s.count == 8 && s.out == outByte);
  CHECK(memcmp(buffer, "data", 4) == 0);

  args[0] = "abc";
  args[1] = (void*)(intptr_t)3;
  CHECK(Velquor_Stream(&s, 501, args, NULL) == -5);
  CHECK(s.lastEntry == 11 && s.count == 3);
  args[1] = (void*)(intptr_t)0;
  CHECK(Velquor_Stream(&s, 501, args, NULL) == 0); /* a write of 0 bytes reaches the host */
  CHECK(s.count == 0);

  /* The low 32 bits of this offset are all zero, so a cut to 32 bits would deliver 0. */
  int64_t offset = -0x100000000LL;
  args[0] = &offset;
  args[1] = (void*)(intptr_t)2;
  CHECK(Velquor_Stream(&s, 502, args, outByte) == 13);
  CHECK(s.lastEntry == 12 && s.value == -0x100000000LL && s.whence == 2);

  CHECK(Velquor_Stream(&s, 503, NULL, NULL) == 14);
  CHECK(s.lastEntry == 13);

  int32_t what = 3;
  memset(outByte, 0x55, sizeof outByte);
  /* For this op the args parameter is itself the address of the 32-bit argument, not an array of
     pointers. */
  CHECK(Velquor_Stream(&s, 505, (void**)&what, outByte) == 0);
  CHECK(s.lastEntry == 7 && s.count == 3);
  CHECK(outByte[0] == 1 && outByte[1] == 0x55); /* exactly one byte stored */
  what = 4;
  CHECK(Velquor_Stream(&s, 505, (void**)&what, outByte) == 0 && outByte[0] == 0);

  int64_t length = 0;
  CHECK(Velquor_Stream(&s, 506, NULL, &length) == 0);
  CHECK(s.lastEntry == 8 && length == 0x123456789LL);

  int64_t value = 0x7000000000000001LL;
  args[0] = &value;
  CHECK(Velquor_Stream(&s, 507, args, NULL) == 11);
  CHECK(s.lastEntry == 9 && s.value == 0x7000000000000001LL);

  const char* text = NULL;
  CHECK(Velquor_Stream(&s, 508, NULL, (void*)&text) == 0);
  CHECK(s.lastEntry == 4 && text != NULL && strcmp(text, "disk on fire") == 0);

  /* The second element is a guard: only four bytes may be stored. */
  int32_t code[2] = {0, 0x55};
  CHECK(Velquor_Stream(&s, 509, NULL, code) == 0);
  CHECK(s.lastEntry == 5 && code[0] == 77 && code[1] == 0x55);

  /* -1 is no entry number, so any recorded call would show. */
  s.lastEntry = -1;
  CHECK(Velquor_Stream(&s, 510, NULL, NULL) == 0); /* not an op: nothing called */
  CHECK(Velquor_Stream(&s, 499, NULL, NULL) == 0);
  CHECK(s.lastEntry == -1);

  /* One close calls entry 14 and then leaves released at 1 as well; the entry's 99 is not passed
     on. */
  CHECK(Velquor_Stream(&s, 504, args, outByte) == 0);
  CHECK(s.lastEntry == 14 && s.args == args && s.out == outByte);
  CHECK(s.closed == 1 && s.released == 1);
}

static void TestNullStream(void) {
  unsigned char byte = 0x55;
  const char* text = NULL;
  int32_t code = 0;
  CHECK(Velquor_Stream(NULL, 504, NULL, NULL) == 0);
  CHECK(Velquor_Stream(NULL, 505, NULL, &byte) == 0 && byte == 0);
  CHECK(Velquor_Stream(NULL, 508, NULL, (void*)&text) == 0);
  CHECK(text != NULL && strcmp(text, "Invalid stream pointer.") == 0);
  CHECK(Velquor_Stream(NULL, 509, NULL, &code) == 0 && code == -1);
  /* Without a stream these ops answer -1, even the unknown 600, whereas an unknown op on a live
     host above answers 0. */
  int ops[] = {500, 501, 502, 503, 506, 507, 600};
  for (unsigned i = 0; i < sizeof ops / sizeof ops[0]; i++) CHECK(Velquor_Stream(NULL, ops[i], NULL, NULL) == -1);
}

/* A host that leaves entries empty gets -1, not a call through null. */
static void TestMissingEntries(void) {
  static void* const kEmpty[15] = {0};
  HostStream s;
  memset(&s, 0, sizeof s);
  s.table = kEmpty;
  char buffer[4];
  void* args[2] = {buffer, (void*)(intptr_t)4};
  /* The 5 must survive, since a failed length query leaves the output alone. */
  int64_t length = 5;
  CHECK(Velquor_Stream(&s, 500, args, NULL) == -1);
  CHECK(Velquor_Stream(&s, 506, NULL, &length) == -1 && length == 5);
  /* Close answers 0 even when neither the close nor the release entry is filled. */
  CHECK(Velquor_Stream(&s, 504, NULL, NULL) == 0);
  CHECK(Velquor_Stream(&s, 502, NULL, NULL) == -1);
}

int main(void) {
  TestOps();
  TestNullStream();
  TestMissingEntries();
  return HostChecksDone("Velquor_Stream host");
}
