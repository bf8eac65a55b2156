/* A C host of the JSON component: drives it through the exported functions
 * only, as a program using the library would. Exits nonzero on any failure. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host_check.h"
#include "velquor.h"

/* ---- The host: an event log and two callback streams --------------------- */

typedef struct {
  char log[8192]; /* "id:arg|" per event */
  const char* input; /* served to read requests */
  /* inputAt is the read position; inputLength - inputAt is what a read request can still be given. */
  size_t inputLength, inputAt;
  char output[4096]; /* collected from write requests */
  size_t outputLength;
  int lengthCalls, readCalls, writeCalls, closeCalls;
  /* Counts stream requests whose first argument was not the number of the method that set the
     stream. The cases expect 0. */
  int badMethodTag;
} Host;

/* Adds the item whole or not at all: one that does not fit with its NUL is dropped, so the log
   stays a valid string and a comparison fails instead of the buffer overflowing. */
static void Append(Host* h, const char* text) {
  size_t n = strlen(h->log);
  if (n + strlen(text) + 1 < sizeof h->log) strcat(h->log, text);
}

/* One callback serves both the stream requests and the events. The four stream ids return before
   the logging at the end, so they show up in the counters and never in the log. */
static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  Host* h = (Host*)context;
  char item[256];
  switch (id) {
    case 500: { /* read */
      ++h->readCalls;
      if (*(int32_t*)argv[0] != VELQUOR_JSON_METHOD_SETINPUTSTREAM) ++h->badMethodTag;
      /* lens[1] works both ways: it brings in the size wanted and takes back the size delivered.
         With 16 bytes left, a request for 100 copies 16 and answers 16; at the end of the input
         the answer is 0. */
      size_t want = (size_t)lens[1];
      size_t left = h->inputLength - h->inputAt;
      if (want > left) want = left;
      memcpy(argv[1], h->input + h->inputAt, want);
      h->inputAt += want;
      lens[1] = (int)want;
      return 0;
    }
    case 501: /* write */
      ++h->writeCalls;
      if (*(int32_t*)argv[0] != VELQUOR_JSON_METHOD_SETOUTPUTSTREAM) ++h->badMethodTag;
      /* The strict comparison leaves one byte free, which the caller needs to put a NUL after the
         collected text. */
      if (h->outputLength + (size_t)lens[1] < sizeof h->output) {
        memcpy(h->output + h->outputLength, argv[1], (size_t)lens[1]);
        h->outputLength += (size_t)lens[1];
      }
      return 0;
    case 504:
      ++h->closeCalls;
      return 0;
    case 506:
      ++h->lengthCalls;
      *(int64_t*)argv[1] = (int64_t)h->inputLength;
      return 0;
    default:
      break;
  }
  /* An error event carries two arguments, the code as an integer in the pointer itself and the
     text, so it needs its own format. */
  if (id == VELQUOR_JSON_EVENT_ERROR) {
    snprintf(item, sizeof item, "%d:%d,%s|", id, AS_INT(argv[0]), (const char*)argv[1]);
  } else if (argc == 1) {
    snprintf(item, sizeof item, "%d:%s|", id, (const char*)argv[0]);
  } else {
    /* Events with no argument, or with several, are logged by number alone, such as "7|". */
    snprintf(item, sizeof item, "%d|", id);
  }
  Append(h, item);
  return 0;
}

/* Calls a method with all lengths 0, so text arguments go in as NUL-terminated strings. The argv
   passed in needs one slot more than argc when the method answers, because the answer is written
   to argv[argc]. */
static int Do(void* json, int method, int argc, void** argv) {
  int lens[8] = {0};
  return Velquor_JSON_Do(json, method, argc, argv, lens, NULL);
}
static int Do0(void* json, int method) { return Do(json, method, 0, NULL); }
static int Do1(void* json, int method, const char* a) {
  void* argv[2] = {(void*)a, NULL};
  return Do(json, method, 1, argv);
}
/* The type travels as an integer inside the pointer, not as a pointer to one; name and value are
   passed as text. */
static int PutProperty(void* json, const char* name, const char* value, int type) {
  void* argv[4] = {(void*)name, (void*)value, AS_PTR(type), NULL};
  return Do(json, VELQUOR_JSON_METHOD_PUTPROPERTY, 3, argv);
}
static int PutValue(void* json, const char* value, int type) {
  void* argv[3] = {(void*)value, AS_PTR(type), NULL};
  return Do(json, VELQUOR_JSON_METHOD_PUTVALUE, 2, argv);
}
/* The index matters for the child properties and is 0 for the others. The text returned is not
   freed by the callers here. */
static const char* GetText(void* json, int prop, int index) {
  return (const char*)Velquor_JSON_Get(json, prop, index, NULL, NULL);
}
static int GetInt(void* json, int prop) { return AS_INT(Velquor_JSON_Get(json, prop, 0, NULL, NULL)); }
static int Config(void* json, const char* setting) {
  void* argv[2] = {(void*)setting, NULL};
  return Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, argv);
}
static int HasXPath(void* json, int method, const char* path) {
  /* The answer slot starts at 7, which is neither 0 nor 1, so a method that leaves it untouched
     fails the comparison in the caller. */
  void* argv[2] = {(void*)path, AS_PTR(7)};
  CHECK(Do(json, method, 1, argv) == 0);
  return AS_INT(argv[1]);
}

static char* ReadFile(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  /* The buffer is static: nobody frees it, and the next call overwrites the text returned by the
     last. At most 1 MiB less one byte is read, which leaves room for the NUL. */
  static char buf[1 << 20];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  buf[n] = 0;
  fclose(f);
  return buf;
}

/* ---- The cases ------------------------------------------------------------ */

static void DefaultsNumbersAndAliases(void) {
  void* json = Velquor_JSON_Create(NULL, NULL, 0);
  CHECK(json != NULL);
  CHECK(GetInt(json, VELQUOR_JSON_PROP_BUILDDOM) == 1);
  /* Get answers the same 1 under these two numbers as under the property's own name. */
  CHECK(AS_INT(Velquor_JSON_Get(json, 10001, 0, NULL, NULL)) == 1);
  CHECK(AS_INT(Velquor_JSON_Get(json, 20001, 0, NULL, NULL)) == 1);
  CHECK(GetInt(json, VELQUOR_JSON_PROP_OVERWRITE) == 0);
  CHECK(GetInt(json, VELQUOR_JSON_PROP_VALIDATE) == 1);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_INPUTDATA, 0), "");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_OUTPUTFILE, 0), "");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XPATH, 0), "");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XELEMENT, 0), "");
  CHECK(GetInt(json, VELQUOR_JSON_PROP_XCHILDCOUNT) == 0);
  CHECK(Velquor_JSON_Set(json, 10001, 0, AS_PTR(0), 0) == -1); /* Set takes only the number */
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, 0, AS_PTR(1), 0) == -1);
  /* Methods have a second number as well: 7 and 10007 are both accepted. */
  CHECK(Do0(json, 7) == 0);
  CHECK(Do0(json, 10007) == 0);
  void* argv[2] = {(void*)"PrettyPrint", NULL};
  int lens[2] = {0, 0};
  /* A setting name without "=" asks for its value. The answer replaces argv[1], so the call is
     made here directly; Config keeps its argv to itself. */
  CHECK(Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, argv, lens, NULL) == 0);
  CHECK_STR(argv[1], "False");
  argv[0] = (void*)"EscapeForwardSlashes";
  CHECK(Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, argv, lens, NULL) == 0);
  CHECK_STR(argv[1], "True");
  CHECK(Velquor_JSON_Destroy(json) == 0);
}

static void ParseNavigateAndIndexedProperties(void) {
  Host host;
  memset(&host, 0, sizeof host);
  void* json = Velquor_JSON_Create(Sink, &host, 0);
  const char* doc = "{\"name\":\"caf\\u00e9\",\"tags\":[\"a\",\"b/c\"]}";
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc, 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_FLUSH) == 0);
  CHECK_STR(host.log,
            "7|8:json|8:name|1:\"caf\\u00e9\"|3:name|8:tags|8:|1:\"a\"|3:|8:|1:\"b/c\"|3:|3:tags|3:json|2|");
  /* The child properties below count from the element chosen here: index 0 is "name" and index 1
     is "tags". */
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0) == 0);
  CHECK(GetInt(json, VELQUOR_JSON_PROP_XCHILDCOUNT) == 2);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XCHILDNAME, 1), "tags");
  CHECK(AS_INT(Velquor_JSON_Get(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, 1, NULL, NULL)) == VELQUOR_JSON_TYPE_ARRAY);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XCHILDXTEXT, 0), "\"caf\\u00e9\"");
  /* With two children, index 5 gives an empty text and not a null pointer. The code must be read
     right after it, because the next successful call sets it back to 0. */
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XCHILDNAME, 5), "");
  CHECK(Velquor_JSON_GetLastErrorCode(json) == 432);
  CHECK(Velquor_JSON_CheckIndex(json, VELQUOR_JSON_PROP_XCHILDNAME, 5) == 280);
  /* The type of a child that is not there is 0, without an error; CheckIndex still says 280. */
  CHECK(AS_INT(Velquor_JSON_Get(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, 5, NULL, NULL)) == 0);
  CHECK(Velquor_JSON_GetLastErrorCode(json) == 0);
  CHECK(Velquor_JSON_CheckIndex(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, 5) == 280);
  CHECK(Velquor_JSON_CheckIndex(json, VELQUOR_JSON_PROP_XCHILDXTEXT, 1) == 0);
  /* XText takes no index, so CheckIndex accepts 5 here although the same number fails for the
     child properties. */
  CHECK(Velquor_JSON_CheckIndex(json, VELQUOR_JSON_PROP_XTEXT, 5) == 0);
  /* The path reads back in bracket form, not as it was set. Indexes in this notation start at 0,
     so [1] is the second item, "b/c". */
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "$.tags[1]", 0) == 0);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XPATH, 0), "$['tags'][1]");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XTEXT, 0), "\"b/c\"");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XPARENT, 0), "tags");
  CHECK(GetInt(json, VELQUOR_JSON_PROP_XELEMENTTYPE) == VELQUOR_JSON_TYPE_STRING);
  /* Naming an array item is accepted, but the name stays empty. */
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XELEMENT, 0, "renamed", 0) == 0);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XELEMENT, 0), "");
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/nothing", 0) == 10233);
  CHECK_STR(Velquor_JSON_GetLastError(json), "Invalid XPath.");
  CHECK(HasXPath(json, VELQUOR_JSON_METHOD_HASXPATH, "/json/name") == 1);
  CHECK(HasXPath(json, VELQUOR_JSON_METHOD_HASXPATH, "/json/nope") == 0);
  /* TryXPath also moves to the element it finds: XSubTree then reads the member at /json/name,
     though no Set chose that path. */
  CHECK(HasXPath(json, VELQUOR_JSON_METHOD_TRYXPATH, "/json/name") == 1);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XSUBTREE, 0), "\"name\":\"caf\\u00e9\"");
  CHECK(Velquor_JSON_Destroy(json) == 0);
}

static void ParseFromLargeFileAndCallbackStream(void) {
  /* A file longer than one 131071-byte chunk. */
  char path[] = "/tmp/velquor_json_hostXXXXXX";
  /* mkstemp writes the real name over the X's, so path has to be a writable array and not a string
     literal. */
  int fd = mkstemp(path);
  CHECK(fd >= 0);
  FILE* f = fdopen(fd, "wb");
  fputs("[", f);
  /* Each object takes 17 bytes plus its digits; with commas and brackets the file comes to 448,891
     bytes, more than three full chunks, so some objects are cut by a chunk's end. */
  for (int i = 0; i < 20000; ++i) fprintf(f, "%s{\"i\":%d,\"s\":\"item\"}", i ? "," : "", i);
  fputs("]", f);
  /* Closing writes out what stdio still buffers; without it the component could read a document
     cut short. */
  fclose(f);
  void* json = Velquor_JSON_Create(NULL, NULL, 0);
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTFILE, 0, path, 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_FLUSH) == 0);
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/[last()]/i", 0) == 0);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XTEXT, 0), "19999");
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0) == 0);
  CHECK(GetInt(json, VELQUOR_JSON_PROP_XCHILDCOUNT) == 20000);
  CHECK(Velquor_JSON_Destroy(json) == 0);
  unlink(path);

  Host host;
  /* The counters and the read position must start at 0, as the exact counts below depend on it. */
  memset(&host, 0, sizeof host);
  host.input = "{\"via\":\"stream\"}";
  host.inputLength = strlen(host.input);
  json = Velquor_JSON_Create(Sink, &host, 0);
  void* argv[2] = {AS_PTR(1), NULL};
  CHECK(Do(json, VELQUOR_JSON_METHOD_SETINPUTSTREAM, 1, argv) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
  CHECK(host.lengthCalls == 1);
  /* The 16 bytes come in a single read, with no second one made to find the end. */
  CHECK(host.readCalls == 1);
  CHECK(host.closeCalls == 1);
  CHECK(host.badMethodTag == 0);
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/via", 0) == 0);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_XTEXT, 0), "\"stream\"");
  argv[0] = AS_PTR(0);
  CHECK(Do(json, VELQUOR_JSON_METHOD_SETINPUTSTREAM, 1, argv) == 0);
  CHECK(Velquor_JSON_Destroy(json) == 0);
}

static void WriterRefusalsEventsAndOutputs(void) {
  Host host;
  memset(&host, 0, sizeof host);
  void* json = Velquor_JSON_Create(Sink, &host, 0);
  /* Methods to call first, the method to be refused, and the message. The list of first methods
     ends at a 0, which the initialiser fills in for shorter rows. */
  static const struct {
    int before[3];
    int method;
    const char* text;
  } refusals[] = {
      {{0}, VELQUOR_JSON_METHOD_ENDOBJECT,
       "Invalid Action: EndObject, EndArray and Property operations are not permitted in the current state."},
      {{VELQUOR_JSON_METHOD_STARTOBJECT}, VELQUOR_JSON_METHOD_STARTARRAY,
       "Invalid Action: Only properties may be written in the current state."},
      {{VELQUOR_JSON_METHOD_STARTOBJECT, VELQUOR_JSON_METHOD_PUTNAME}, VELQUOR_JSON_METHOD_ENDOBJECT,
       "Invalid Action: EndObject, EndArray and Property operations are not allowed in the current state."},
      {{VELQUOR_JSON_METHOD_STARTARRAY}, VELQUOR_JSON_METHOD_ENDOBJECT,
       "Invalid Action: EndObject and Property operations are not allowed in the current state."},
      {{VELQUOR_JSON_METHOD_STARTARRAY, VELQUOR_JSON_METHOD_ENDARRAY}, VELQUOR_JSON_METHOD_STARTARRAY,
       "Invalid Action: Data cannot be written in the current state."},
  };
  for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
    /* Every row starts from an empty writer; otherwise the state left by the row before would
       decide the answer. */
    CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
    /* For the third row this writes "{" and a name, so EndObject is refused because the name still
       lacks its value. */
    for (int k = 0; k < 3 && refusals[i].before[k] != 0; ++k) CHECK(Do1(json, refusals[i].before[k], "n") == 0);
    CHECK(Do1(json, refusals[i].method, "n") == 10232);
    CHECK_STR(Velquor_JSON_GetLastError(json), refusals[i].text);
  }
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  /* A value is allowed in this state, so the refusal comes from the text "yes" alone. */
  CHECK(PutValue(json, "yes", VELQUOR_JSON_TYPE_BOOLEAN) == 10232);
  CHECK_STR(Velquor_JSON_GetLastError(json), "Bool values must be either 'true' or 'false'.");

  /* Pieces and JSON events; the writer fills OutputData. */
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  /* Drops what the refusals above logged, leaving just the writer's pieces to compare. */
  host.log[0] = 0;
  CHECK(Do0(json, VELQUOR_JSON_METHOD_STARTOBJECT) == 0);
  CHECK(PutProperty(json, "a", "1", VELQUOR_JSON_TYPE_NUMBER) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_ENDOBJECT) == 0);
  /* A name arrives together with its colon, and its value as a piece of its own; joined, the
     pieces are the OutputData checked next. */
  CHECK_STR(host.log, "6:{|6:\"a\":|6:1|6:}|");
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_OUTPUTDATA, 0), "{\"a\":1}");

  /* PrettyPrint. */
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  CHECK(Config(json, "PrettyPrint=true") == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_STARTOBJECT) == 0);
  CHECK(PutProperty(json, "a", "1", VELQUOR_JSON_TYPE_NUMBER) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_ENDOBJECT) == 0);
  /* Pretty printing breaks lines with CR LF, indents by two spaces and puts a space after the
     colon. */
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_OUTPUTDATA, 0), "{\r\n  \"a\": 1\r\n}");

  /* Save to a buffer: UTF-8 stays UTF-8 with the default code page. */
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  /* Switched off again because the saves below are compared with compact text. */
  CHECK(Config(json, "PrettyPrint=false") == 0);
  CHECK(Config(json, "ReturnRawString=false") == 0); /* values stored decoded */
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, "{\"w\":\"caf\xC3\xA9\",\"n\":[1,2]}", 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/n", 0) == 0);
  /* The insertion works on the array chosen by XPath, and with these arguments the new value lands
     after the last item: [1,2] becomes [1,2,3]. */
  void* ins[4] = {(void*)"3", AS_PTR(VELQUOR_JSON_TYPE_NUMBER), AS_PTR(3), NULL};
  CHECK(Do(json, VELQUOR_JSON_METHOD_INSERTVALUE, 3, ins) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_SAVE) == 0);
  CHECK_STR(GetText(json, VELQUOR_JSON_PROP_OUTPUTDATA, 0), "{\"w\":\"caf\xC3\xA9\",\"n\":[1,2,3]}");

  /* Save to a file. */
  char path[] = "/tmp/velquor_json_saveXXXXXX";
  int fd = mkstemp(path);
  /* Just the name is needed here; the component opens the file itself. */
  close(fd);
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_OUTPUTFILE, 0, path, 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_SAVE) == 0);
  CHECK_STR(ReadFile(path), "{\"w\":\"caf\xC3\xA9\",\"n\":[1,2,3]}");
  unlink(path);

  /* Save to the callback stream. */
  void* argv[2] = {AS_PTR(1), NULL};
  /* OutputFile is still set at this point, yet the text goes to the stream. */
  CHECK(Do(json, VELQUOR_JSON_METHOD_SETOUTPUTSTREAM, 1, argv) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_SAVE) == 0);
  host.output[host.outputLength] = 0;
  CHECK_STR(host.output, "{\"w\":\"caf\xC3\xA9\",\"n\":[1,2,3]}");
  CHECK(host.writeCalls >= 1);
  /* This host had no input stream, so the one close belongs to the output. */
  CHECK(host.closeCalls == 1);
  CHECK(host.badMethodTag == 0);

  /* Parse errors reach lastError; hostile depth ends at the limit, a
   * document cut short is reported by Flush. */
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  /* Static, to keep 100,001 bytes off the stack. */
  static char deep[100001];
  memset(deep, '[', 100000);
  deep[100000] = 0;
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, deep, 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == VELQUOR_JSON_ERR_TOO_DEEP);
  CHECK_STR(Velquor_JSON_GetLastError(json), "The document nests deeper than 10000 levels.");
  CHECK(Do0(json, VELQUOR_JSON_METHOD_RESET) == 0);
  /* Cuts the text to exactly the limit, which is still allowed: Parse accepts it, and Flush then
     reports the brackets left open. */
  deep[VELQUOR_JSON_MAX_DEPTH] = 0;
  CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, deep, 0) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
  CHECK(Do0(json, VELQUOR_JSON_METHOD_FLUSH) == 10232);
  CHECK_STR(Velquor_JSON_GetLastError(json), "Invalid end state for parser.");
  CHECK(Velquor_JSON_Destroy(json) == 0);
}

static void CreateDestroyLoop(void) {
  for (int i = 0; i < 200; ++i) {
    void* json = Velquor_JSON_Create(NULL, NULL, 0);
    CHECK(Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, "{\"a\":[1,{\"b\":null}]}", 0) == 0);
    CHECK(Do0(json, VELQUOR_JSON_METHOD_PARSE) == 0);
    /* Leaves an array open in the writer, so Destroy has to cope with unfinished output as well as
       a parsed tree. */
    CHECK(Do0(json, VELQUOR_JSON_METHOD_STARTARRAY) == 0);
    CHECK(Velquor_JSON_Destroy(json) == 0);
  }
}

int main(void) {
  /* Each case creates and destroys its own component, so none relies on another having run. */
  DefaultsNumbersAndAliases();
  ParseNavigateAndIndexedProperties();
  ParseFromLargeFileAndCallbackStream();
  WriterRefusalsEventsAndOutputs();
  CreateDestroyLoop();
  return HostChecksDone("JSON component host");
}
