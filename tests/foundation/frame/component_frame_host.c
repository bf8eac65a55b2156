/* A C host of the component frame: drives the FrameTest and SockTest
 * components of component_frame_host_support.cpp, and the JSON component,
 * through their exported functions only. Exits nonzero on any failure. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "foundation/frame/frame_test_components.h"
#include "host_check.h"
#include "velquor.h"

enum {
  P_BIG = VELQUOR_FRAMETEST_PROP_BIG,
  P_DATA = VELQUOR_FRAMETEST_PROP_DATA,
  P_FLAG = VELQUOR_FRAMETEST_PROP_FLAG,
  P_IGNORED = VELQUOR_FRAMETEST_PROP_IGNORED,
  P_ITEMCOUNT = VELQUOR_FRAMETEST_PROP_ITEMCOUNT,
  P_ITEMNAME = VELQUOR_FRAMETEST_PROP_ITEMNAME,
  P_ITEMVALUE = VELQUOR_FRAMETEST_PROP_ITEMVALUE,
  P_NUMBER = VELQUOR_FRAMETEST_PROP_NUMBER,
  P_READONLY = VELQUOR_FRAMETEST_PROP_READONLY,
  P_TEXT = VELQUOR_FRAMETEST_PROP_TEXT
};
enum {
  M_CONFIG = VELQUOR_FRAMETEST_METHOD_CONFIG,
  M_ADD = VELQUOR_FRAMETEST_METHOD_ADD,
  M_FAIL_OOM = VELQUOR_FRAMETEST_METHOD_FAILOUTOFMEMORY,
  M_FIRE = VELQUOR_FRAMETEST_METHOD_FIREEVENT,
  M_FIRE_SEQUENCE = VELQUOR_FRAMETEST_METHOD_FIRESEQUENCE,
  M_PLATFORM = VELQUOR_FRAMETEST_METHOD_PLATFORMREQUEST,
  M_UNWATCH = VELQUOR_FRAMETEST_METHOD_UNWATCH,
  M_WAIT = VELQUOR_FRAMETEST_METHOD_WAIT,
  M_WATCH = VELQUOR_FRAMETEST_METHOD_WATCH
};
enum {
  EV_BINARY = VELQUOR_FRAMETEST_EVENT_BINARY,
  EV_ERROR = VELQUOR_FRAMETEST_EVENT_ERROR,
  EV_MIXED = VELQUOR_FRAMETEST_EVENT_MIXED,
  EV_NOTHING = VELQUOR_FRAMETEST_EVENT_NOTHING,
  EV_REFS = VELQUOR_FRAMETEST_EVENT_REFS
};

/* ---- The recording sink ---------------------------------------------------- */

typedef struct {
  int id;
  int argc;
  void* argv[8];
  int lens[8];
  char texts[8][64]; /* string and byte arguments as seen inside the sink */
  int64_t int64Seen;
} Call;

typedef struct Recorder Recorder;
typedef int (*Behaviour)(Recorder* r, int id, int argc, void** argv, int* lens);

struct Recorder {
  void* handle;
  Call calls[16];
  int count;
  Behaviour behaviour; /* what the handler does after recording */
  int errorEvents;
  int errorCode;
  char errorText[128];
};

static int RecordingSink(void* context, int id, int argc, void** argv, int* lens) {
  Recorder* r = (Recorder*)context;
  if (r->count < 16) {
    Call* c = &r->calls[r->count++];
    memset(c, 0, sizeof *c);
    c->id = id;
    c->argc = argc;
    for (int i = 0; i <= argc && i < 8; ++i) {
      c->argv[i] = argv[i];
      if (lens != NULL) c->lens[i] = lens[i];
    }
  }
  if (id == EV_ERROR && argc == 2) {
    ++r->errorEvents;
    r->errorCode = AS_INT(argv[0]);
    snprintf(r->errorText, sizeof r->errorText, "%s", (const char*)argv[1]);
  }
  return r->behaviour != NULL ? r->behaviour(r, id, argc, argv, lens) : 0;
}

static void ResetRecorder(Recorder* r, Behaviour b) {
  void* h = r->handle;
  memset(r, 0, sizeof *r);
  r->handle = h;
  r->behaviour = b;
}

static int DoArgs(void* h, int method, int a0, int a1) {
  void* argv[3] = {AS_PTR(a0), AS_PTR(a1), NULL};
  int lens[3] = {0, 0, 0};
  return Velquor_FrameTest_Do(h, method, 2, argv, lens, NULL);
}

static const char* GetText(void* h, int prop) { return (const char*)Velquor_FrameTest_Get(h, prop, 0, NULL, NULL); }
static int GetInt(void* h, int prop) { return AS_INT(Velquor_FrameTest_Get(h, prop, 0, NULL, NULL)); }

/* Config through the FrameTest component: the code, the answer in *answer. */
static int Config(void* h, int method, const char* text, const char** answer) {
  void* argv[2] = {(void*)text, AS_PTR(0x1)};
  int lens[2] = {0, 0};
  int code = Velquor_FrameTest_Do(h, method, 1, argv, lens, NULL);
  *answer = (const char*)argv[1];
  return code;
}

/* ---- Numbering, Get and Set ----------------------------------------------- */

static void TestPropertiesAndNumbering(void) {
  void* h = Velquor_FrameTest_Create(NULL, NULL, 0);
  CHECK(h != NULL);

  CHECK_STR(Velquor_FrameTest_Get(h, 0, 0, NULL, NULL), "VELQUOR_VERSION_24_0_9357");
  CHECK(AS_INT(Velquor_FrameTest_Get(h, 8000, 0, NULL, NULL)) == 0);
  const char* answer;
  CHECK(Config(h, M_CONFIG, "CodePage=65001", &answer) == 0);
  CHECK(AS_INT(Velquor_FrameTest_Get(h, 8000, 0, NULL, NULL)) == 65001);
  CHECK(Velquor_FrameTest_Set(h, 8000, 0, AS_PTR(5), 0) == -1);

  /* The 10000 and 20000 forms name the same property for Get only. */
  static const int kNumbers[] = {P_NUMBER, P_NUMBER + 10000, P_NUMBER + 20000};
  for (unsigned i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i) {
    CHECK(AS_INT(Velquor_FrameTest_Get(h, kNumbers[i], 0, NULL, NULL)) == 7);
  }
  CHECK_STR(Velquor_FrameTest_Get(h, P_TEXT + 20000, 0, NULL, NULL), "start");
  CHECK(Velquor_FrameTest_Set(h, P_NUMBER + 10000, 0, AS_PTR(9), 0) == -1);
  CHECK(GetInt(h, P_NUMBER) == 7);

  /* Each kind through Set and Get. */
  CHECK(Velquor_FrameTest_Set(h, P_NUMBER, 0, AS_PTR(-12), 0) == 0);
  CHECK(GetInt(h, P_NUMBER) == -12);
  CHECK(Velquor_FrameTest_Set(h, P_FLAG, 0, AS_PTR(5), 0) == 0);
  CHECK(GetInt(h, P_FLAG) == 1);
  CHECK(Velquor_FrameTest_Set(h, P_TEXT, 0, "hello", 0) == 0);
  CHECK_STR(GetText(h, P_TEXT), "hello");
  CHECK(Velquor_FrameTest_Set(h, P_TEXT, 0, NULL, 0) == 0);
  CHECK_STR(GetText(h, P_TEXT), "");
  CHECK(Velquor_FrameTest_Set(h, P_DATA, 0, "a\0b", 3) == 0);
  int length = -1;
  const char* bytes = (const char*)Velquor_FrameTest_Get(h, P_DATA, 0, &length, NULL);
  CHECK(length == 3 && bytes != NULL && memcmp(bytes, "a\0b", 3) == 0);
  int64_t big = 0x123456789abLL;
  CHECK(Velquor_FrameTest_Set(h, P_BIG, 0, &big, 0) == 0);
  int64_t got = 0;
  CHECK(Velquor_FrameTest_Get(h, P_BIG, 0, NULL, &got) == NULL);
  CHECK(got == 0x123456789abLL);

  /* Read-only and unknown properties: -1, the last error untouched. */
  Velquor_FrameTest_SetLastErrorAndCode(h, 55, "earlier");
  CHECK(Velquor_FrameTest_Set(h, P_READONLY, 0, AS_PTR(1), 0) == -1);
  CHECK(Velquor_FrameTest_Set(h, 77, 0, AS_PTR(1), 0) == -1);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 55);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), "earlier");
  CHECK(Velquor_FrameTest_Get(h, 77, 0, NULL, NULL) == NULL);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 55);
  /* A property read clears the last error code. */
  CHECK(GetInt(h, P_READONLY) == 42);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 0);
  /* A write that is accepted and changes nothing. */
  CHECK(Velquor_FrameTest_Set(h, P_IGNORED, 0, "other", 0) == 0);
  CHECK_STR(GetText(h, P_IGNORED), "fixed");
  /* A setter's code becomes the last error code. */
  CHECK(Velquor_FrameTest_Set(h, P_ITEMCOUNT, 0, AS_PTR(9), 0) == 435);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 435);

  /* Indexed properties: CheckIndex 280, Get 432 with an empty string. */
  static const struct {
    int property, index, check;
  } kIndexCases[] = {
      {P_ITEMNAME, 0, 0}, {P_ITEMNAME, 1, 0}, {P_ITEMNAME, 2, 280}, {P_ITEMNAME, -1, 280},
      {P_ITEMVALUE, 5, 280}, {P_NUMBER, 99, 0},  {77, 3, 0},
  };
  for (unsigned i = 0; i < sizeof kIndexCases / sizeof kIndexCases[0]; ++i) {
    CHECK(Velquor_FrameTest_CheckIndex(h, kIndexCases[i].property, kIndexCases[i].index) == kIndexCases[i].check);
  }
  CHECK_STR(Velquor_FrameTest_Get(h, P_ITEMNAME, 1, NULL, NULL), "item1");
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 0);
  CHECK_STR(Velquor_FrameTest_Get(h, P_ITEMNAME + 10000, 5, NULL, NULL), "");
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 432);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), ""); /* the earlier text goes with its code */
  CHECK(AS_INT(Velquor_FrameTest_Get(h, P_ITEMVALUE, 1, NULL, NULL)) == 11);
  CHECK(Velquor_FrameTest_Set(h, P_ITEMVALUE, 1, AS_PTR(99), 0) == 0);
  CHECK(AS_INT(Velquor_FrameTest_Get(h, P_ITEMVALUE, 1, NULL, NULL)) == 99);
  CHECK(Velquor_FrameTest_Set(h, P_ITEMVALUE, 2, AS_PTR(1), 0) == 432);
  CHECK(Velquor_FrameTest_Set(h, P_ITEMNAME, 0, "x", 0) == -1);

  CHECK(Velquor_FrameTest_Destroy(h) == 0);
}

/* ---- Do, Config and internal methods --------------------------------------- */

static int ReadStderrOf(void* h, const char* text, char* out, int room, int* code) {
  fflush(stderr);
  int saved = dup(2);
  FILE* capture = tmpfile();
  if (saved < 0 || capture == NULL) return 0;
  dup2(fileno(capture), 2);
  const char* answer;
  *code = Config(h, M_CONFIG, text, &answer);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  rewind(capture);
  size_t n = fread(out, 1, (size_t)room - 1, capture);
  out[n] = 0;
  fclose(capture);
  return 1;
}

static void TestMethods(void) {
  void* h = Velquor_FrameTest_Create(NULL, NULL, 0);
  const char* answer;

  /* Results in argv[argc]; 10000 higher is the same method. */
  static const int kAddNumbers[] = {M_ADD, M_ADD + 10000};
  for (unsigned i = 0; i < 2; ++i) {
    void* argv[3] = {AS_PTR(40), AS_PTR(2), NULL};
    int lens[3] = {0, 0, 0};
    CHECK(Velquor_FrameTest_Do(h, kAddNumbers[i], 2, argv, lens, NULL) == 0);
    CHECK(AS_INT(argv[2]) == 42);
  }

  /* Config names the component object answers itself, then the chain. */
  static const struct {
    const char* text;
    int code;
    const char* answer;
    const char* error; /* NULL: not checked */
  } kConfigCases[] = {
      {"BuildInfo", 0, "24.0.9357", NULL},
      {"buildinfo", 0, "24.0.9357", NULL},
      {"MajorVersion", 0, "24", NULL},
      {"LogLevel=3", 0, "", NULL},
      {"LogLevel", 0, "3", NULL},
      {"UseFIPSCompliantAPI", -1, "", "Unknown config setting."},
      {"NoSuchName=1", -1, "", "Unknown config setting."},
      {"BuildInfo=1", -1, "", "Unknown config setting."},
  };
  for (unsigned i = 0; i < sizeof kConfigCases / sizeof kConfigCases[0]; ++i) {
    int code = Config(h, i % 2 ? M_CONFIG + 10000 : M_CONFIG, kConfigCases[i].text, &answer);
    if (code != kConfigCases[i].code) fprintf(stderr, "config case %u: code %d\n", i, code);
    CHECK(code == kConfigCases[i].code);
    CHECK_STR(answer, kConfigCases[i].answer);
    CHECK(Velquor_FrameTest_GetLastErrorCode(h) == kConfigCases[i].code);
    if (kConfigCases[i].error != NULL) CHECK_STR(Velquor_FrameTest_GetLastError(h), kConfigCases[i].error);
  }

  /* Setting UseFIPSCompliantAPI, to any value, writes one line to stderr. */
  static const char* kFipsTexts[] = {"UseFIPSCompliantAPI=true", "  usefipscompliantapi = false", "USEFIPSCOMPLIANTAPI="};
  for (unsigned i = 0; i < 3; ++i) {
    char err[256];
    int code = 0;
    CHECK(ReadStderrOf(h, kFipsTexts[i], err, sizeof err, &code));
    CHECK(code == -1);
    CHECK_STR(err, "FIPS mode is not supported on the current platform.\n");
    CHECK_STR(Velquor_FrameTest_GetLastError(h), "FIPS mode is not supported on the current platform.");
    CHECK(Velquor_FrameTest_GetLastErrorCode(h) == -1);
  }

  /* 200 without a text gets "Out of memory.". */
  Velquor_FrameTest_SetLastErrorAndCode(h, 0, NULL);
  CHECK(Velquor_FrameTest_Do(h, M_FAIL_OOM, 0, NULL, NULL, NULL) == 200);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 200);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), "Out of memory.");

  /* Unknown methods: last error code 0, result 0. */
  Velquor_FrameTest_SetLastErrorAndCode(h, 55, "x");
  CHECK(Velquor_FrameTest_Do(h, 99, 0, NULL, NULL, NULL) == 0);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 0);

  /* Internal methods without sockets: 2000-2002 return 0 and leave the last
   * error; 2003 with argc 2 clears argv[2] and returns -1. */
  static const int kInternal[] = {2000, 2001, 2002, 12000, 12001};
  for (unsigned i = 0; i < 5; ++i) {
    Velquor_FrameTest_SetLastErrorAndCode(h, 55, "x");
    void* argv[2] = {AS_PTR(3), NULL};
    int lens[2] = {0, 0};
    CHECK(Velquor_FrameTest_Do(h, kInternal[i], 1, argv, lens, NULL) == 0);
    CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 55);
  }
  void* argv3[3] = {AS_PTR(1), AS_PTR(2), AS_PTR(3)};
  int lens3[3] = {0, 0, 0};
  CHECK(Velquor_FrameTest_Do(h, 2003, 2, argv3, lens3, NULL) == -1);
  CHECK(argv3[2] == NULL);
  argv3[2] = AS_PTR(3);
  CHECK(Velquor_FrameTest_Do(h, 2003, 1, argv3, lens3, NULL) == -1);
  CHECK(argv3[2] == AS_PTR(3));

  /* The same numbers on the JSON component. */
  void* json = Velquor_JSON_Create(NULL, NULL, 0);
  for (int m = 2000; m <= 2002; ++m) {
    Velquor_JSON_SetLastErrorAndCode(json, 9, "kept");
    void* argv[2] = {AS_PTR(4), NULL};
    int lens[2] = {0, 0};
    CHECK(Velquor_JSON_Do(json, m, 1, argv, lens, NULL) == 0);
    CHECK(Velquor_JSON_GetLastErrorCode(json) == 9);
  }
  CHECK_STR(Velquor_JSON_Get(json, 0, 0, NULL, NULL), "VELQUOR_VERSION_24_0_9357");
  CHECK(AS_INT(Velquor_JSON_Get(json, 8000, 0, NULL, NULL)) == 0);
  CHECK(Velquor_JSON_Destroy(json) == 0);

  CHECK(Velquor_FrameTest_Destroy(h) == 0);
}

/* The frame of a socket component goes through the socket level's services. */
static void TestSocketLevelServices(void) {
  void* h = Velquor_SockTest_Create(NULL, NULL, 0);
  CHECK(AS_INT(Velquor_SockTest_Get(h, 3, 0, NULL, NULL)) == -1);
  CHECK(Velquor_SockTest_Do(h, 2001, 0, NULL, NULL, NULL) == 0);
  CHECK(AS_INT(Velquor_SockTest_Get(h, 3, 0, NULL, NULL)) == 1);
  CHECK(Velquor_SockTest_Do(h, 2000, 0, NULL, NULL, NULL) == 0);
  CHECK(AS_INT(Velquor_SockTest_Get(h, 3, 0, NULL, NULL)) == 0);
  void* argv[2] = {AS_PTR(31), NULL};
  int lens[2] = {0, 0};
  CHECK(Velquor_SockTest_Do(h, 2002, 1, argv, lens, NULL) == 0);
  CHECK(AS_INT(Velquor_SockTest_Get(h, 1, 0, NULL, NULL)) == 31);
  /* Every call ends with the error-text step. */
  int before = AS_INT(Velquor_SockTest_Get(h, 2, 0, NULL, NULL));
  argv[0] = AS_PTR(301);
  CHECK(Velquor_SockTest_Do(h, 2, 1, argv, lens, NULL) == 301);
  CHECK(Velquor_SockTest_GetLastErrorCode(h) == 301);
  CHECK_STR(Velquor_SockTest_GetLastError(h), "Interrupted.");
  CHECK(AS_INT(Velquor_SockTest_Get(h, 2, 0, NULL, NULL)) == before + 1);
  void* cfg[2] = {"MajorVersion", NULL};
  CHECK(Velquor_SockTest_Do(h, 3, 1, cfg, lens, NULL) == 0);
  CHECK_STR(cfg[1], "24");
  CHECK(AS_INT(Velquor_SockTest_Get(h, 2, 0, NULL, NULL)) == before + 2);
  Velquor_SockTest_Destroy(h);
}

/* ---- The NULL handle ---------------------------------------------------------- */

static void TestNullHandle(void) {
  void* argv[2] = {NULL, NULL};
  int lens[2] = {0, 0};
  int length = 0;
  int64_t value = 0;
  CHECK(Velquor_FrameTest_StaticInit(NULL) == 0);
  CHECK(Velquor_FrameTest_StaticDestroy() == 0);
  CHECK(Velquor_FrameTest_Destroy(NULL) == 0);
  CHECK(Velquor_FrameTest_CheckIndex(NULL, P_ITEMNAME, 9) == 200);
  CHECK(Velquor_FrameTest_Get(NULL, 0, 0, &length, &value) == NULL);
  CHECK(Velquor_FrameTest_Set(NULL, P_NUMBER, 0, AS_PTR(1), 0) == 200);
  CHECK(Velquor_FrameTest_Do(NULL, M_CONFIG, 1, argv, lens, NULL) == 200);
  CHECK(Velquor_FrameTest_GetLastError(NULL) == NULL);
  CHECK(Velquor_FrameTest_GetLastErrorCode(NULL) == 200);
  CHECK(Velquor_FrameTest_SetLastErrorAndCode(NULL, 1, "x") == 200);
  CHECK(Velquor_FrameTest_GetEventError(NULL) == NULL);
  CHECK(Velquor_FrameTest_GetEventErrorCode(NULL) == 200);
  CHECK(Velquor_FrameTest_SetEventErrorAndCode(NULL, 1, "x") == 200);
  CHECK(Velquor_JSON_GetLastErrorCode(NULL) == 200);
  CHECK(Velquor_JSON_Get(NULL, 0, 0, NULL, NULL) == NULL);
  CHECK(Velquor_EvtStr(NULL, 0, NULL) == NULL);
  CHECK(Velquor_EvtStr(NULL, 2, "x") == NULL);
}

static void TestErrorAccess(void) {
  void* h = Velquor_FrameTest_Create(NULL, NULL, 0);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 0);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), "");
  CHECK(Velquor_FrameTest_SetLastErrorAndCode(h, 12, "twelve") == 12);
  CHECK(Velquor_FrameTest_GetLastErrorCode(h) == 12);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), "twelve");
  CHECK(Velquor_FrameTest_SetLastErrorAndCode(h, 0, NULL) == 0);
  CHECK_STR(Velquor_FrameTest_GetLastError(h), "");
  CHECK(Velquor_FrameTest_SetEventErrorAndCode(h, 13, "thirteen") == 13);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 13);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "thirteen");
  CHECK(Velquor_FrameTest_SetEventErrorAndCode(h, 0, NULL) == 0);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "");
  Velquor_FrameTest_Destroy(h);
}

/* ---- Events: packing and copy-back ------------------------------------------- */

static char g_hostText[32];

/* Inside the Mixed event: record what the arguments show, then write back
 * through each by-reference kind. */
static int MixedHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)lens;
  if (id != EV_MIXED || argc != 6) return 0;
  Call* c = &r->calls[r->count - 1];
  snprintf(c->texts[1], 64, "%s", (const char*)argv[1]);
  const char* bytes = (const char*)argv[2];
  snprintf(c->texts[2], 64, "%s", bytes); /* reads up to the NUL after the bytes */
  c->int64Seen = *(int64_t*)argv[3];
  *(int64_t*)argv[3] = 0x7fffffff01LL;
  argv[4] = AS_PTR(-1234);
  snprintf(c->texts[5], 64, "%s", (const char*)Velquor_EvtStr(argv[5], 0, NULL));
  snprintf(g_hostText, sizeof g_hostText, "from-host");
  Velquor_EvtStr(argv[5], 1, g_hostText);
  return 0;
}

/* Inside the Binary event: the bytes read as a string up to the NUL that the
 * engine put after them. */
static int BinaryHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)lens;
  if (id == EV_BINARY && argc == 1) snprintf(r->calls[r->count - 1].texts[0], 64, "%s", (const char*)argv[0]);
  return 0;
}

static void TestEventPacking(void) {
  Recorder r;
  memset(&r, 0, sizeof r);
  void* h = Velquor_FrameTest_Create(RecordingSink, &r, 0);
  r.handle = h;

  /* Mixed: i s b L I S. */
  ResetRecorder(&r, MixedHandler);
  Velquor_FrameTest_Set(h, P_NUMBER, 0, AS_PTR(-5), 0);
  Velquor_FrameTest_Set(h, P_DATA, 0, "xyz", 3);
  int64_t big = 0x100000002LL;
  Velquor_FrameTest_Set(h, P_BIG, 0, &big, 0);
  Velquor_FrameTest_Set(h, P_TEXT, 0, "engine-text", 0);
  CHECK(DoArgs(h, M_FIRE, EV_MIXED, 0) == 0);
  CHECK(r.count == 1);
  Call* c = &r.calls[0];
  CHECK(c->id == EV_MIXED && c->argc == 6);
  CHECK(AS_INT(c->argv[0]) == -5 && c->lens[0] == 0);
  CHECK_STR(c->texts[1], "engine-text");
  CHECK(c->lens[1] == 0);
  CHECK_STR(c->texts[2], "xyz");
  CHECK(c->lens[2] == 3);
  CHECK(c->int64Seen == 0x100000002LL && c->lens[3] == 0);
  CHECK(AS_INT(c->argv[4]) == -5 && c->lens[4] == 0);
  CHECK_STR(c->texts[5], "engine-text");
  CHECK(c->lens[5] == 0);
  CHECK(c->argv[6] == NULL); /* one slot more than the arguments, set to 0 */
  /* Copy-back: 64-bit through the pointer, the integer slot, the string slot. */
  int64_t got = 0;
  Velquor_FrameTest_Get(h, P_BIG, 0, NULL, &got);
  CHECK(got == 0x7fffffff01LL);
  CHECK(GetInt(h, P_NUMBER) == -1234);
  CHECK_STR(GetText(h, P_TEXT), "from-host");

  /* A NULL string reaches the sink as an empty text. */
  ResetRecorder(&r, NULL);
  CHECK(DoArgs(h, M_FIRE, EV_MIXED, 1) == 0);
  CHECK(r.count == 1 && r.calls[0].argv[1] != NULL && ((const char*)r.calls[0].argv[1])[0] == 0);

  /* Bytes: terminated while the sink runs, the byte after restored. */
  static const struct {
    int length;
    const char* seen;
  } kBinaryCases[] = {{3, "abc"}, {1, "a"}, {0, ""}, {-2, ""}, {8, "abcdefgh"}};
  for (unsigned i = 0; i < sizeof kBinaryCases / sizeof kBinaryCases[0]; ++i) {
    ResetRecorder(&r, BinaryHandler);
    Velquor_FrameTest_Set(h, P_DATA, 0, "abcdefgh", 8);
    CHECK(DoArgs(h, M_FIRE, EV_BINARY, kBinaryCases[i].length) == 0);
    CHECK(r.count == 1 && r.calls[0].id == EV_BINARY && r.calls[0].argc == 1);
    CHECK(r.calls[0].lens[0] == (kBinaryCases[i].length > 0 ? kBinaryCases[i].length : 0));
    CHECK_STR(r.calls[0].texts[0], kBinaryCases[i].seen);
    int length = 0;
    const char* data = (const char*)Velquor_FrameTest_Get(h, P_DATA, 0, &length, NULL);
    CHECK(length == 8 && memcmp(data, "abcdefgh", 8) == 0);
  }

  /* An event without arguments still has its one zero slot. */
  ResetRecorder(&r, NULL);
  CHECK(DoArgs(h, M_FIRE, EV_NOTHING, 0) == 0);
  CHECK(r.count == 1 && r.calls[0].argc == 0 && r.calls[0].argv[0] == NULL);

  /* Integers and strings by value only (Error): the same slots and lengths. */
  ResetRecorder(&r, NULL);
  Velquor_FrameTest_Set(h, P_NUMBER, 0, AS_PTR(-5), 0);
  Velquor_FrameTest_Set(h, P_TEXT, 0, "engine-text", 0);
  CHECK(DoArgs(h, M_FIRE, EV_ERROR, 0) == 0);
  CHECK(r.count == 1 && r.calls[0].id == EV_ERROR && r.calls[0].argc == 2);
  CHECK(r.errorCode == -5 && r.calls[0].lens[0] == 0);
  CHECK_STR(r.errorText, "engine-text");
  CHECK(r.calls[0].lens[1] == 0 && r.calls[0].argv[2] == NULL && r.calls[0].lens[2] == 0);

  Velquor_FrameTest_Destroy(h);

  /* Without a sink nothing is delivered and by-reference values stay. */
  h = Velquor_FrameTest_Create(NULL, NULL, 0);
  Velquor_FrameTest_Set(h, P_TEXT, 0, "kept", 0);
  CHECK(DoArgs(h, M_FIRE, EV_MIXED, 0) == 0);
  CHECK_STR(GetText(h, P_TEXT), "kept");
  CHECK(GetInt(h, P_NUMBER) == 7);
  Velquor_FrameTest_Destroy(h);
}

/* ---- By-reference strings through Velquor_EvtStr ---------------------------- */

typedef struct {
  int step;
} RefsPlan;
static RefsPlan g_plan;
static char g_buffer[32];

static int RefsHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)r;
  (void)lens;
  if (id != EV_REFS || argc != 3) return 0;
  void* first = argv[0];
  void* second = argv[2];
  switch (g_plan.step) {
    case 0: /* op 0 reads; other ops answer NULL; nothing changes */
      CHECK_STR(Velquor_EvtStr(first, 0, NULL), "one");
      CHECK_STR(Velquor_EvtStr(second, 0, NULL), "second");
      CHECK(Velquor_EvtStr(first, 9, "ignored") == NULL);
      break;
    case 1: /* op 2 takes a copy: later changes of the host's buffer do not show */
      snprintf(g_buffer, sizeof g_buffer, "copied");
      CHECK(Velquor_EvtStr(first, 2, g_buffer) == NULL);
      g_buffer[0] = 'X';
      CHECK_STR(Velquor_EvtStr(first, 0, NULL), "copied");
      CHECK(Velquor_EvtStr(first, 0, NULL) != (void*)g_buffer);
      /* op 2 with the slot's own (owned) pointer changes nothing */
      Velquor_EvtStr(first, 2, (const char*)Velquor_EvtStr(first, 0, NULL));
      CHECK_STR(Velquor_EvtStr(first, 0, NULL), "copied");
      /* the second slot: a copy replaced by another copy */
      Velquor_EvtStr(second, 2, "two-a");
      Velquor_EvtStr(second, 2, "two-b");
      break;
    case 2: /* op 1 points at the host's buffer; op 2 with that same pointer
             * makes no copy, so a later change of the buffer shows */
      snprintf(g_buffer, sizeof g_buffer, "pointed");
      Velquor_EvtStr(first, 1, g_buffer);
      Velquor_EvtStr(first, 2, g_buffer);
      g_buffer[0] = 'P';
      CHECK(Velquor_EvtStr(first, 0, NULL) == (void*)g_buffer);
      /* op 2 with NULL: the engine receives an empty text */
      Velquor_EvtStr(second, 2, NULL);
      CHECK(Velquor_EvtStr(second, 0, NULL) == NULL);
      break;
    case 3: /* an owned copy replaced by a host pointer (op 1) */
      Velquor_EvtStr(first, 2, "temporary");
      snprintf(g_buffer, sizeof g_buffer, "host");
      Velquor_EvtStr(first, 1, g_buffer);
      break;
  }
  return 0;
}

static void TestByReferenceStrings(void) {
  Recorder r;
  memset(&r, 0, sizeof r);
  void* h = Velquor_FrameTest_Create(RecordingSink, &r, 0);
  static const struct {
    const char* before;
    const char* after;
  } kCases[] = {
      {"one", "one|second"},
      {"one", "copied|two-b"},
      {"one", "Pointed|"},
      {"one", "host|second"},
  };
  for (int i = 0; i < 4; ++i) {
    ResetRecorder(&r, RefsHandler);
    g_plan.step = i;
    Velquor_FrameTest_Set(h, P_TEXT, 0, kCases[i].before, 0);
    CHECK(DoArgs(h, M_FIRE, EV_REFS, 0) == 0);
    CHECK(r.count == 1);
    CHECK_STR(GetText(h, P_TEXT), kCases[i].after);
  }
  /* An owned copy that stays in its slot is released with the object. */
  ResetRecorder(&r, RefsHandler);
  g_plan.step = 1;
  DoArgs(h, M_FIRE, EV_REFS, 0);
  Velquor_FrameTest_Destroy(h);
}

/* ---- Handler failures ---------------------------------------------------------- */

static int g_returnFrom[8];  /* what the handler returns, by event id */
static int g_setErrorIn;     /* event id whose handler stores its own event error */

static int FailingHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)argc;
  (void)argv;
  (void)lens;
  if (id == g_setErrorIn) Velquor_FrameTest_SetEventErrorAndCode(r->handle, 31, "host says no");
  return (id >= 0 && id < 8) ? g_returnFrom[id] : 0;
}

static void TestHandlerErrors(void) {
  Recorder r;
  memset(&r, 0, sizeof r);
  void* h = Velquor_FrameTest_Create(RecordingSink, &r, 0);
  r.handle = h;
  static const struct {
    int event;         /* the event raised */
    int returns;       /* its handler's result */
    int errorReturns;  /* the Error handler's result */
    int setsError;     /* the event's handler stores its own event error */
    int errorEvents;   /* Error events seen */
    int eventCode;     /* event error afterwards */
    const char* eventText;
  } kCases[] = {
      {EV_NOTHING, 5, 0, 0, 1, 5, "An unhandled error occurred in the Nothing event handler"},
      {EV_REFS, 3, 0, 0, 1, 3, "An unhandled error occurred in the Refs event handler"},
      /* the Error handler fails too: the first report stays, no second Error */
      {EV_NOTHING, 5, 6, 0, 1, 5, "An unhandled error occurred in the Nothing event handler"},
      /* the host stored its own event error: no text, no Error event */
      {EV_NOTHING, 8, 0, 1, 0, 31, "host says no"},
      /* nonzero from the Error event itself: the text, but no second Error */
      {EV_ERROR, 4, 4, 0, 1, 4, "An unhandled error occurred in the Error event handler"},
      {EV_NOTHING, 0, 0, 0, 0, 0, ""},
  };
  for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    ResetRecorder(&r, FailingHandler);
    memset(g_returnFrom, 0, sizeof g_returnFrom);
    g_returnFrom[kCases[i].event] = kCases[i].returns;
    if (kCases[i].event != EV_ERROR) g_returnFrom[EV_ERROR] = kCases[i].errorReturns;
    g_setErrorIn = kCases[i].setsError ? kCases[i].event : -1;
    Velquor_FrameTest_SetEventErrorAndCode(h, 0, NULL);
    /* the engine carries on: the method succeeds whatever the handler did */
    CHECK(DoArgs(h, M_FIRE, kCases[i].event, 0) == 0);
    if (r.errorEvents != kCases[i].errorEvents) fprintf(stderr, "handler case %u: %d Error events\n", i, r.errorEvents);
    CHECK(r.errorEvents == kCases[i].errorEvents);
    CHECK(Velquor_FrameTest_GetEventErrorCode(h) == kCases[i].eventCode);
    CHECK_STR(Velquor_FrameTest_GetEventError(h), kCases[i].eventText);
    if (kCases[i].event != EV_ERROR && kCases[i].errorEvents == 1) {
      /* the Error event follows right after, with the code and the text */
      CHECK(r.count == 2 && r.calls[1].id == EV_ERROR);
      CHECK(r.errorCode == kCases[i].returns);
      CHECK_STR(r.errorText, kCases[i].eventText);
    }
  }

  /* A stored handler error does not silence the report of a later failure. */
  ResetRecorder(&r, FailingHandler);
  memset(g_returnFrom, 0, sizeof g_returnFrom);
  g_returnFrom[EV_NOTHING] = 8;
  g_setErrorIn = EV_NOTHING;
  DoArgs(h, M_FIRE, EV_NOTHING, 0);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "host says no");
  g_setErrorIn = -1;
  g_returnFrom[EV_NOTHING] = 2;
  DoArgs(h, M_FIRE, EV_NOTHING, 0);
  CHECK(r.errorEvents == 1);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 2);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "An unhandled error occurred in the Nothing event handler");

  /* The first failure of a call stays readable after the call, whatever later
   * events of it did; each event still gets its own report. */
  static const struct {
    int first, firstReturns, second, secondReturns, errorEvents, eventCode;
    const char* eventText;
  } kSequences[] = {
      {EV_NOTHING, 5, EV_REFS, 0, 1, 5, "An unhandled error occurred in the Nothing event handler"},
      {EV_NOTHING, 5, EV_REFS, 3, 2, 5, "An unhandled error occurred in the Nothing event handler"},
      {EV_NOTHING, 0, EV_REFS, 3, 1, 3, "An unhandled error occurred in the Refs event handler"},
      {EV_NOTHING, 0, EV_REFS, 0, 0, 0, ""},
  };
  for (unsigned i = 0; i < sizeof kSequences / sizeof kSequences[0]; ++i) {
    ResetRecorder(&r, FailingHandler);
    memset(g_returnFrom, 0, sizeof g_returnFrom);
    g_setErrorIn = -1;
    g_returnFrom[kSequences[i].first] = kSequences[i].firstReturns;
    g_returnFrom[kSequences[i].second] = kSequences[i].secondReturns;
    CHECK(DoArgs(h, M_FIRE_SEQUENCE, kSequences[i].first, kSequences[i].second) == 0);
    CHECK(r.errorEvents == kSequences[i].errorEvents);
    CHECK(Velquor_FrameTest_GetEventErrorCode(h) == kSequences[i].eventCode);
    CHECK_STR(Velquor_FrameTest_GetEventError(h), kSequences[i].eventText);
  }
  /* ...until the next call starts. */
  ResetRecorder(&r, FailingHandler);
  memset(g_returnFrom, 0, sizeof g_returnFrom);
  g_returnFrom[EV_NOTHING] = 5;
  DoArgs(h, M_FIRE_SEQUENCE, EV_NOTHING, EV_REFS);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 5);
  (void)GetInt(h, P_NUMBER);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 5); /* a property read is no new call for events */
  CHECK(DoArgs(h, M_ADD, 1, 2) == 0);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 0);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "");
  Velquor_FrameTest_Destroy(h);
}

/* ---- Destroy from a handler ------------------------------------------------------ */

static int g_destroyIn;    /* event id whose handler destroys the object */
static int g_nestIn;       /* event id whose handler raises EV_NOTHING in a call of its own */
static int g_destroyTwice; /* the destroying handler calls Destroy twice */
static int g_destroyReturns;
static int g_nestedCode;

static int DestroyingHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)argc;
  (void)argv;
  (void)lens;
  if (id == g_nestIn) g_nestedCode = DoArgs(r->handle, M_FIRE, EV_NOTHING, 0);
  if (id != g_destroyIn) return 0;
  CHECK(Velquor_FrameTest_Destroy(r->handle) == 0);
  if (g_destroyTwice) CHECK(Velquor_FrameTest_Destroy(r->handle) == 0);
  return g_destroyReturns;
}

/* The object goes once the call that raised the event returns: the rest of
 * that call (the bytes lent to the handler restored, a failed handler
 * reported, the next event of the call) runs on a live object, and no event
 * reaches the host after Destroy. The sanitizer run checks the memory. */
static void TestDestroyInsideAnEvent(void) {
  static const struct {
    int first, second;    /* FireSequence's events */
    int destroyIn, nestIn; /* see above */
    int twice, returns;
    int events;           /* events the host saw */
  } kCases[] = {
      {EV_BINARY, EV_MIXED, EV_BINARY, -1, 0, 0, 1},
      {EV_MIXED, EV_REFS, EV_MIXED, -1, 0, 0, 1},
      {EV_NOTHING, EV_BINARY, EV_NOTHING, -1, 1, 0, 1},
      /* a failed handler: its Error event does not come either */
      {EV_BINARY, EV_NOTHING, EV_BINARY, -1, 0, 5, 1},
      /* from a handler of a call made by a handler: the outer call frees it */
      {EV_BINARY, EV_MIXED, EV_NOTHING, EV_BINARY, 0, 0, 2},
      {EV_REFS, EV_BINARY, EV_REFS, -1, 0, 0, 1},
      {EV_NOTHING, EV_REFS, EV_REFS, -1, 0, 0, 2},
  };
  for (unsigned i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    Recorder r;
    memset(&r, 0, sizeof r);
    r.behaviour = DestroyingHandler;
    r.handle = Velquor_FrameTest_Create(RecordingSink, &r, 0);
    CHECK(r.handle != NULL);
    g_destroyIn = kCases[i].destroyIn;
    g_nestIn = kCases[i].nestIn;
    g_destroyTwice = kCases[i].twice;
    g_destroyReturns = kCases[i].returns;
    g_nestedCode = -1;
    CHECK(DoArgs(r.handle, M_FIRE_SEQUENCE, kCases[i].first, kCases[i].second) == 0);
    if (r.count != kCases[i].events) fprintf(stderr, "destroy case %u: %d events\n", i, r.count);
    CHECK(r.count == kCases[i].events);
    CHECK(r.calls[0].id == kCases[i].first);
    if (kCases[i].nestIn >= 0) CHECK(g_nestedCode == 0);
  }
  g_destroyIn = g_nestIn = -1;
}

/* ---- Host hooks and PlatformRequest ------------------------------------------- */

static int HookHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)r;
  (void)lens;
  if (id == 2000 && argc == 1) {
    argv[0] = AS_PTR(-1); /* interrupt the wait */
    return 0;
  }
  if (id == 2001 && argc == 3) {
    argv[2] = AS_PTR(0xbeef);
    return 0;
  }
  if (id == 2002 && argc == 1) return AS_INT(argv[0]) == 0xbeef ? 0 : 9;
  if (id == 2004 && argc == 3) {
    void** values = (void**)argv[1];
    int* lengths = (int*)argv[2];
    CHECK_STR(values[0], "request-text");
    snprintf(g_buffer, sizeof g_buffer, "host-answer");
    values[0] = g_buffer;
    lengths[0] = 0; /* below 1: up to the NUL */
    return 0;
  }
  return 0;
}

static int FailingPlatformHandler(Recorder* r, int id, int argc, void** argv, int* lens) {
  (void)r;
  (void)argv;
  (void)lens;
  return (id == 2004 && argc == 3) ? 3 : 0;
}

static void TestHostHooks(void) {
  Recorder r;
  memset(&r, 0, sizeof r);
  void* h = Velquor_FrameTest_Create(RecordingSink, &r, 0);
  r.handle = h;
  ResetRecorder(&r, HookHandler);
  int64_t result = 0;
  void* argv[3] = {AS_PTR(20), NULL, NULL};
  int lens[3] = {0, 0, 0};
  CHECK(Velquor_FrameTest_Do(h, M_WAIT, 1, argv, lens, &result) == 0);
  CHECK(result == -1);
  CHECK(r.count == 1 && r.calls[0].id == 2000 && r.calls[0].argc == 1 && AS_INT(r.calls[0].argv[0]) == 20);

  ResetRecorder(&r, HookHandler);
  argv[0] = AS_PTR(12);
  argv[1] = AS_PTR(1 | 2 | 16);
  CHECK(Velquor_FrameTest_Do(h, M_WATCH, 2, argv, lens, &result) == 0);
  CHECK(result == 0xbeef);
  CHECK(r.count == 1 && r.calls[0].id == 2001 && r.calls[0].argc == 3);
  CHECK(AS_INT(r.calls[0].argv[0]) == 12 && AS_INT(r.calls[0].argv[1]) == 19 && AS_INT(r.calls[0].argv[2]) == 0x5a5a);

  ResetRecorder(&r, HookHandler);
  argv[0] = AS_PTR(0xbeef);
  CHECK(Velquor_FrameTest_Do(h, M_UNWATCH, 1, argv, lens, NULL) == 0);
  argv[0] = AS_PTR(0xdead);
  CHECK(Velquor_FrameTest_Do(h, M_UNWATCH, 1, argv, lens, NULL) == 9);
  CHECK(r.count == 2 && r.calls[1].id == 2002 && r.calls[1].argc == 1);

  /* PlatformRequest: the host's by-reference text is copied, then the host is
   * called again (argv 2000 and its old pointer) to release it. */
  ResetRecorder(&r, HookHandler);
  Velquor_FrameTest_Set(h, P_TEXT, 0, "request-text", 0);
  CHECK(DoArgs(h, M_PLATFORM, 77, 0) == 0);
  CHECK(r.count == 2);
  CHECK(r.calls[0].id == 2004 && r.calls[0].argc == 3 && AS_INT(r.calls[0].argv[0]) == 77);
  CHECK(r.calls[0].lens[0] == 0 && r.calls[0].lens[1] == 2 && r.calls[0].lens[2] == 2 && r.calls[0].lens[3] == 0);
  CHECK(r.calls[1].id == 2004 && r.calls[1].argc == 2 && AS_INT(r.calls[1].argv[0]) == 2000);
  CHECK(r.calls[1].argv[1] == (void*)g_buffer);
  g_buffer[0] = 'Z'; /* the engine holds its own copy */
  CHECK_STR(GetText(h, P_TEXT), "host-answer");
  /* A failing PlatformRequest handler is reported like any other. */
  ResetRecorder(&r, FailingPlatformHandler);
  CHECK(DoArgs(h, M_PLATFORM, 1, 0) == 3);
  CHECK(r.errorEvents == 1 && r.errorCode == 3);
  CHECK(Velquor_FrameTest_GetEventErrorCode(h) == 3);
  CHECK_STR(Velquor_FrameTest_GetEventError(h), "An unhandled error occurred in the PlatformRequest event handler");
  Velquor_FrameTest_Destroy(h);

  /* Without a sink each hook answers 0 and leaves its value. */
  h = Velquor_FrameTest_Create(NULL, NULL, 0);
  argv[0] = AS_PTR(20);
  result = 0;
  CHECK(Velquor_FrameTest_Do(h, M_WAIT, 1, argv, lens, &result) == 0);
  CHECK(result == 20);
  argv[0] = AS_PTR(12);
  argv[1] = AS_PTR(1);
  CHECK(Velquor_FrameTest_Do(h, M_WATCH, 2, argv, lens, &result) == 0);
  CHECK(result == 0x5a5a);
  Velquor_FrameTest_Destroy(h);
}

int main(void) {
  TestPropertiesAndNumbering();
  TestMethods();
  TestSocketLevelServices();
  TestNullHandle();
  TestErrorAccess();
  TestEventPacking();
  TestByReferenceStrings();
  TestHandlerErrors();
  TestHostHooks();
  TestDestroyInsideAnEvent();
  return HostChecksDone("component frame host");
}
