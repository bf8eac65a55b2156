/* A C host of the XML component: drives it through its exported functions
 * only, with every property, method and event. Exits nonzero on failure. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "velquor.h"

#include "host_check.h"

/* ---- recording sink ---------------------------------------------------------- */

typedef struct {
  /* Entries run together with no separator, and the tests look for one with strstr, so an expected
     entry must be distinctive, closing bracket included. Host must be zeroed first, since Append
     finds the end with strlen. */
  char log[4096];      /* one line per event: id and arguments */
  /* Compared with the id only after the event was logged, so a failing event still leaves its
     entry. Stream ids 500 to 509 return earlier and never reach that comparison. */
  int failOn;          /* event id whose handler returns nonzero */
  int errorEvents;
  /* An empty string leaves the slot as the component filled it. Only the entity named "custom" is
     ever replaced. */
  char replacement[32]; /* EvalEntity: the value put into the by-reference slot */
  /* Kept null-terminated after each block, so a test can compare it as a plain string. */
  char written[4096];  /* callback output stream */
  int writtenLength;
  int closes;
  /* Must be set before a parse that reads from the callback stream, because Sink calls strlen on
     it. inputAt is the offset of the next unread byte. */
  const char* input;   /* callback input stream */
  int inputAt;
} Host;

/* Writes at the current terminator with only the remaining room as the limit. When the log is full
   the text is cut short and the terminator stays inside the array. */
static void Append(Host* h, const char* text) {
  size_t used = strlen(h->log);
  snprintf(h->log + used, sizeof h->log - used, "%s", text);
}

/* Serves both as event handler and as stream callback, told apart by id. Depending on the id, an
   argv slot is a string, a small integer stored in the pointer itself (read with AS_INT), or a
   pointer to a value. The return value is the handler's error code, 0 for success. */
static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  Host* h = (Host*)context;
  char line[512];
  /* Stream calls return from inside this block and leave no log entry, so the log holds parse
     events only. argv[0] points to the method id, which tells the output stream from the input
     stream. */
  if (id >= 500 && id <= 509) {
    int method = *(int*)argv[0];
    if (id == 501 && method == VELQUOR_XML_METHOD_SETOUTPUTSTREAM) {
      /* The strict comparison keeps one byte for the terminator: with 4000 bytes written, a block
         of 95 is stored and one of 96 is left out whole. */
      if (h->writtenLength + lens[1] < (int)sizeof h->written) {
        memcpy(h->written + h->writtenLength, argv[1], (size_t)lens[1]);
        h->writtenLength += lens[1];
        h->written[h->writtenLength] = 0;
      }
      return 0;
    }
    if (id == 500 && method == VELQUOR_XML_METHOD_SETINPUTSTREAM) {
      /* lens[1] is the buffer's capacity on entry and the number of bytes delivered on return. The
         26-byte document in TestWriting, read through a 10-byte buffer, gives 10, 10, 6 and then 0
         once the input is used up. */
      int rest = (int)strlen(h->input) - h->inputAt;
      int n = rest < lens[1] ? rest : lens[1];
      memcpy(argv[1], h->input + h->inputAt, (size_t)n);
      h->inputAt += n;
      lens[1] = n;
      return 0;
    }
    /* The answer goes out through argv[1] as a 64-bit value, so the slot must be written at full
       width; the return value only says that the call succeeded. */
    if (id == 506) {
      *(int64_t*)argv[1] = -1;
      return 0;
    }
    /* Counted for either stream. TestWriting reads the counter right after Save, before it
       attaches an input stream, so the one close it expects belongs to the output. */
    if (id == 504) ++h->closes;
    return 0;
  }
  switch (id) {
    case VELQUOR_XML_EVENT_STARTELEMENT:
    case VELQUOR_XML_EVENT_ENDELEMENT:
      snprintf(line, sizeof line, "%d[%s|%s|%s|%d]", id, (char*)argv[0], (char*)argv[1], (char*)argv[2],
               AS_INT(argv[3]));
      break;
    case VELQUOR_XML_EVENT_ERROR:
      ++h->errorEvents;
      snprintf(line, sizeof line, "%d[%d|%s]", id, AS_INT(argv[0]), (char*)argv[1]);
      break;
    case VELQUOR_XML_EVENT_EVALENTITY:
      /* The second argument is a by-reference slot, not a string, so its text has to be fetched
         with Velquor_EvtStr: operation 0 reads and operation 2 stores. A null text is logged as
         empty because it must not reach %s. */
      snprintf(line, sizeof line, "%d[%s|%s]", id, (char*)argv[0],
               (const char*)Velquor_EvtStr(argv[1], 0, NULL) ? (const char*)Velquor_EvtStr(argv[1], 0, NULL) : "");
      /* Done after the line was formatted, so the log shows the value the component offered and
         not the replacement. */
      if (h->replacement[0] != 0 && strcmp((char*)argv[0], "custom") == 0) {
        Velquor_EvtStr(argv[1], 2, h->replacement);
      }
      break;
    case VELQUOR_XML_EVENT_SPECIALSECTION:
    case VELQUOR_XML_EVENT_STARTPREFIXMAPPING:
      snprintf(line, sizeof line, "%d[%s|%s]", id, (char*)argv[0], (char*)argv[1]);
      break;
    default:
      /* Covers the events that are described by their first argument alone, and the argc test
         keeps an event without arguments from reading argv[0]. */
      snprintf(line, sizeof line, "%d[%s]", id, argc > 0 ? (char*)argv[0] : "");
      break;
  }
  Append(h, line);
  /* The 1 returned here is the code that reappears in the Error event, as in "5[1|...", and in
     Velquor_XML_GetEventErrorCode. */
  return id == h->failOn ? 1 : 0;
}

/* ---- helpers ------------------------------------------------------------------ */

static const char* GetText(void* x, int prop, int index) {
  /* index matters only for array properties such as XChildName or AttrValue; for the others the
     tests pass 0. */
  return (const char*)Velquor_XML_Get(x, prop, index, NULL, NULL);
}
/* Integer properties come back in the pointer value itself, so the result is converted and must
   not be dereferenced. */
static int GetInt(void* x, int prop) { return AS_INT(Velquor_XML_Get(x, prop, 0, NULL, NULL)); }
/* Passes length 0 with a null-terminated string. The result is the component's code, for example 0
   when accepted, -1 for a property that cannot be set and 702 for one that is not implemented. */
static int SetText(void* x, int prop, const char* text) { return Velquor_XML_Set(x, prop, 0, text, 0); }
static int SetInt(void* x, int prop, int value) { return Velquor_XML_Set(x, prop, 0, AS_PTR(value), 0); }

/* Shared by all the Do helpers. A method's result lands in the slot after its last argument, so
   Do1 leaves it in g_args[1], where it must be read before the next call clears or overwrites it. */
static void* g_args[8];
static int g_lens[8];

/* Unlike its siblings this one does not clear g_args, so slots from an earlier call stay in place;
   with argc 0 none of them counts as an argument. */
static int Do0(void* x, int method) { return Velquor_XML_Do(x, method, 0, g_args, g_lens, NULL); }
/* Clearing first means a result slot the method leaves alone reads as null or 0, and not as the
   answer of the previous call. */
static int Do1(void* x, int method, const char* a) {
  memset(g_args, 0, sizeof g_args);
  g_args[0] = (void*)a;
  return Velquor_XML_Do(x, method, 1, g_args, g_lens, NULL);
}
static int Do2(void* x, int method, const char* a, const char* b) {
  memset(g_args, 0, sizeof g_args);
  g_args[0] = (void*)a;
  g_args[1] = (void*)b;
  return Velquor_XML_Do(x, method, 2, g_args, g_lens, NULL);
}
static int Do3(void* x, int method, const char* a, const char* b, const char* c) {
  memset(g_args, 0, sizeof g_args);
  g_args[0] = (void*)a;
  g_args[1] = (void*)b;
  g_args[2] = (void*)c;
  return Velquor_XML_Do(x, method, 3, g_args, g_lens, NULL);
}
/* One method both queries and sets: "KeepOriginalText" asks for a value, while
   "IncludeXMLDeclaration=false" assigns one. The returned pointer is taken from g_args[1]. */
static const char* Config(void* x, const char* setting) {
  CHECK(Do1(x, VELQUOR_XML_METHOD_CONFIG, setting) == 0);
  return (const char*)g_args[1];
}

/* Checks that Parse returns 0, so it suits well-formed input only, including runs where an event
   handler fails. Events fire during this call, so failOn and replacement must be set beforehand.
   The caller destroys the object. */
static void* Parsed(Host* h, const char* xml) {
  void* x = Velquor_XML_Create(Sink, h, 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_INPUTDATA, xml) == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_PARSE) == 0);
  return x;
}

/* ---- tests ------------------------------------------------------------------- */

static void TestDefaultsAndNumbers(void) {
  Host h;
  memset(&h, 0, sizeof h);
  void* x = Velquor_XML_Create(Sink, &h, 0);
  CHECK(x != NULL);
  CHECK_STR(GetText(x, 0, 0), "VELQUOR_VERSION_24_0_9357");
  CHECK(GetInt(x, VELQUOR_XML_PROP_VALIDATE) == 1);
  CHECK(GetInt(x, VELQUOR_XML_PROP_BUILDDOM) == 1);
  /* The same property also answers at its id plus 10000 and plus 20000, here with the same default
     of 1. */
  CHECK(GetInt(x, 10000 + VELQUOR_XML_PROP_BUILDDOM) == 1);
  CHECK(GetInt(x, 20000 + VELQUOR_XML_PROP_VALIDATE) == 1);
  CHECK(GetInt(x, VELQUOR_XML_PROP_OVERWRITE) == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XMLDECLARATIONVERSION, 0), "1.0");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XMLDECLARATIONENCODING, 0), "utf-8");
  CHECK(GetInt(x, VELQUOR_XML_PROP_XMLDECLARATIONSTANDALONE) == 1);
  CHECK(GetInt(x, 8000) == 0);
  CHECK_STR(Config(x, "KeepOriginalText"), "True");

  /* Validate, BuildDOM and KeepOriginalText move together: clearing Validate clears the other two,
     and setting BuildDOM brings both others back. */
  CHECK(SetInt(x, VELQUOR_XML_PROP_VALIDATE, 0) == 0);
  CHECK(GetInt(x, VELQUOR_XML_PROP_BUILDDOM) == 0);
  CHECK_STR(Config(x, "KeepOriginalText"), "False");
  CHECK(SetInt(x, VELQUOR_XML_PROP_BUILDDOM, 1) == 0);
  CHECK(GetInt(x, VELQUOR_XML_PROP_VALIDATE) == 1);
  CHECK_STR(Config(x, "KeepOriginalText"), "True");

  /* set accepted, read-only and unknown properties */
  CHECK(SetText(x, VELQUOR_XML_PROP_XCOMMENTTEXT, "x") == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCOMMENTTEXT, 0), "");
  /* The assignment is accepted with 0 but changes nothing, as the next read shows. XParent and
     XSubtree below are refused with -1 instead. */
  CHECK(SetInt(x, VELQUOR_XML_PROP_XCOMMENTCOUNT, 5) == 0);
  CHECK(GetInt(x, VELQUOR_XML_PROP_XCOMMENTCOUNT) == 0);
  CHECK(SetInt(x, VELQUOR_XML_PROP_ATTRCOUNT, 5) == 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_XPARENT, "p") == -1);
  CHECK(SetText(x, VELQUOR_XML_PROP_XSUBTREE, "p") == -1);
  CHECK(SetText(x, 99, "p") == -1);
  /* An unknown method id is not always an error: 99 and 2000 to 2002 return 0, while 2003 returns
     -1. */
  CHECK(Do0(x, 99) == 0);
  CHECK(Do0(x, 2000) == 0 && Do0(x, 2001) == 0 && Do0(x, 2002) == 0);
  CHECK(Do0(x, 2003) == -1);

  /* not implemented */
  CHECK(Do1(x, VELQUOR_XML_METHOD_LOADSCHEMA, "s") == 702);
  CHECK_STR(Velquor_XML_GetLastError(x), "Not yet implemented.");
  CHECK(Do1(x, VELQUOR_XML_METHOD_REMOVEATTR, "a") == 702);
  /* Only a non-empty name reaches the unimplemented path; the empty one is accepted with 0. */
  CHECK(SetText(x, VELQUOR_XML_PROP_XELEMENT, "") == 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_XELEMENT, "e") == 702);
  CHECK(SetText(x, VELQUOR_XML_PROP_XNAMESPACE, "n") == 702);
  CHECK(SetText(x, VELQUOR_XML_PROP_XPREFIX, "p") == 702);
  CHECK(Velquor_XML_GetLastErrorCode(x) == 702);
  Velquor_XML_Destroy(x);
}

/* Parses one document built to raise many kinds of event, then moves around its tree, edits it,
   saves it and resets it. The steps depend on each other, because each starts from the element the
   previous one left current. */
static void TestEventsAndNavigation(void) {
  Host h;
  memset(&h, 0, sizeof h);
  /* Has to be in place before Parsed, which fires the EvalEntity event for &custom; while it runs. */
  snprintf(h.replacement, sizeof h.replacement, "REPLACED");
  void* x = Parsed(&h,
                   "<?pi data?><!DOCTYPE r>\n<r xmlns:p=\"urn:p\">\n<!--c--><p:a k=\"v\" p:q=\"w\">t&amp;u</p:a>"
                   "<b><![CDATA[x<y]]></b><e>&custom;</e></r>");
  CHECK(strstr(h.log, "9[pi data]") != NULL);
  CHECK(strstr(h.log, "8[DOCTYPE r]") != NULL);
  CHECK(strstr(h.log, "7[") != NULL);
  /* The text t&amp;u is reported in pieces split at the reference, so "t" arrives as an event of
     its own. */
  CHECK(strstr(h.log, "1[t]") != NULL);
  CHECK(strstr(h.log, "12[p|urn:p]") != NULL);
  CHECK(strstr(h.log, "11[|r|r|0]") != NULL);
  CHECK(strstr(h.log, "2[c]") != NULL);
  CHECK(strstr(h.log, "11[urn:p|a|p:a|0]") != NULL);
  CHECK(strstr(h.log, "3[urn:p|a|p:a|0]") != NULL);
  CHECK(strstr(h.log, "10[CDATA|x<y]") != NULL);
  CHECK(strstr(h.log, "6[custom|") != NULL);
  CHECK(strstr(h.log, "4[p]") != NULL);
  if (g_failures) fprintf(stderr, "events: %s\n", h.log);

  /* the by-reference value replaced the entity */
  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "/r/e") == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XTEXT, 0), "REPLACED");

  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "/r") == 0);
  /* An empty path is accepted but does not move the position, which is still /r on the next line. */
  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "") == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XPATH, 0), "/r");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XELEMENT, 0), "r");
  /* Counts child elements only: p:a, b and e. The comment and the line feed inside r are not
     included. */
  CHECK(GetInt(x, VELQUOR_XML_PROP_XCHILDCOUNT) == 3);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCHILDNAME, 0), "p:a");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCHILDNAMESPACE, 0), "urn:p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCHILDPREFIX, 0), "p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCHILDXTEXT, 0), "t&u");
  /* Valid indexes are 0 to 2, so 3 is the first one out of range. The read yields an empty string
     and records error 432, whereas CheckIndex reports the same condition as 280. */
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XCHILDNAME, 3), "");
  CHECK(Velquor_XML_GetLastErrorCode(x) == 432);
  CHECK(Velquor_XML_CheckIndex(x, VELQUOR_XML_PROP_XCHILDNAME, 3) == 280);
  CHECK(Velquor_XML_CheckIndex(x, VELQUOR_XML_PROP_XCHILDNAME, 2) == 0);
  /* XText is not an array property, so the index is not checked and even 77 passes. */
  CHECK(Velquor_XML_CheckIndex(x, VELQUOR_XML_PROP_XTEXT, 77) == 0);
  CHECK(GetInt(x, VELQUOR_XML_PROP_NAMESPACECOUNT) >= 1);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_NAMESPACEPREFIX, 50), "");
  CHECK(Velquor_XML_GetLastErrorCode(x) == 432);
  CHECK(Velquor_XML_CheckIndex(x, VELQUOR_XML_PROP_NAMESPACEURI, 50) == 280);

  /* HasXPath only tests the path: the result is 1 and the position remains /r. TryXPath below also
     moves there when the path exists. */
  CHECK(Do1(x, VELQUOR_XML_METHOD_HASXPATH, "/r/b") == 0);
  CHECK(AS_INT(g_args[1]) == 1);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XPATH, 0), "/r");
  CHECK(Do1(x, VELQUOR_XML_METHOD_HASXPATH, "/r/zz") == 0);
  CHECK(AS_INT(g_args[1]) == 0);
  CHECK(Do1(x, VELQUOR_XML_METHOD_TRYXPATH, "/r/zz") == 0);
  CHECK(AS_INT(g_args[1]) == 0);
  /* A step without a name takes the child element by position, counted from 1, so this moves to
     p:a. */
  CHECK(Do1(x, VELQUOR_XML_METHOD_TRYXPATH, "/r/[1]") == 0);
  CHECK(AS_INT(g_args[1]) == 1);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XELEMENT, 0), "p:a");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XPREFIX, 0), "p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XNAMESPACE, 0), "urn:p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XPARENT, 0), "r");
  /* XSubtree and XContents return markup with the reference still escaped, while the XText forms
     return it decoded as t&u. */
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XSUBTREE, 0), "<p:a k=\"v\" p:q=\"w\">t&amp;u</p:a>");
  CHECK_STR(Config(x, "XContents"), "t&amp;u");
  /* The two are k and p:q, at indexes 0 and 1. The xmlns:p declaration belongs to r, so it does
     not count here. */
  CHECK(GetInt(x, VELQUOR_XML_PROP_ATTRCOUNT) == 2);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_ATTRNAME, 1), "q");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_ATTRPREFIX, 1), "p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_ATTRNAMESPACE, 1), "urn:p");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_ATTRVALUE, 0), "v");
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_ATTRVALUE, 2), "");
  CHECK(Velquor_XML_GetLastErrorCode(x) == 432);
  CHECK(Velquor_XML_CheckIndex(x, VELQUOR_XML_PROP_ATTRVALUE, 2) == 280);
  /* The attribute is named k, so finding it as "K" shows that the lookup ignores case. */
  CHECK(Do1(x, VELQUOR_XML_METHOD_GETATTR, "K") == 0);
  CHECK_STR(g_args[1], "v");

  /* edits, then Save writes the document from the current element */
  CHECK(SetText(x, VELQUOR_XML_PROP_XTEXT, "new") == 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "/r/b") == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_REMOVEELEMENT) == 0);
  /* Removing the current element makes its parent current, which is also what lets Save below
     start from /r. */
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XPATH, 0), "/r");
  CHECK(GetInt(x, VELQUOR_XML_PROP_XCHILDCOUNT) == 2);
  Config(x, "IncludeXMLDeclaration=false");
  CHECK(Do0(x, VELQUOR_XML_METHOD_SAVE) == 0);
  const char* out = GetText(x, VELQUOR_XML_PROP_OUTPUTDATA, 0);
  /* Any of three forms is accepted: the namespace declaration may stand last, first or be absent
     from p:a, and the test does not tie itself to one of them. */
  CHECK(strstr(out, "<p:a k=\"v\" p:q=\"w\" xmlns:p=\"urn:p\">new</p:a>") != NULL ||
        strstr(out, "<p:a xmlns:p=\"urn:p\" k=\"v\" p:q=\"w\">new</p:a>") != NULL ||
        strstr(out, "<p:a k=\"v\" p:q=\"w\">new</p:a>") != NULL);
  CHECK(strstr(out, "<b") == NULL);
  CHECK(Do0(x, VELQUOR_XML_METHOD_REMOVECHILDREN) == 0);
  CHECK(GetInt(x, VELQUOR_XML_PROP_XCHILDCOUNT) == 0);

  /* Reset empties the document */
  CHECK(Do0(x, VELQUOR_XML_METHOD_RESET) == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_INPUTDATA, 0), "");
  /* After Reset there is no current element to remove, which is reported as 210. */
  CHECK(Do0(x, VELQUOR_XML_METHOD_REMOVEELEMENT) == 210);
  Velquor_XML_Destroy(x);
}

/* Checks that an error returned by a handler is reported without ending the parse, and that
   malformed input does make Parse fail. */
static void TestHandlerErrors(void) {
  Host h;
  memset(&h, 0, sizeof h);
  h.failOn = VELQUOR_XML_EVENT_STARTELEMENT;
  void* x = Parsed(&h, "<a/>");
  CHECK(h.errorEvents == 1);
  /* the Error event carries the handler's code and the frame's text */
  CHECK(strstr(h.log, "5[1|An unhandled error occurred in the StartElement event handler]") != NULL);
  Velquor_XML_Destroy(x);

  /* A failing handler stops nothing: every later event still arrives, each
   * failure is reported through the Error event, and the call's first one is
   * the event error afterwards (events with a by-reference text as well). */
  static const struct {
    int failOn;
    /* For <a>&amp;b&lt;</a> that is 2 for EvalEntity (amp and lt), 3 for Characters (&, b and <)
       and 1 for EndElement. */
    int errorEvents; /* one per failed event */
    const char* report;
  } kFailing[] = {
      {VELQUOR_XML_EVENT_EVALENTITY, 2, "5[1|An unhandled error occurred in the EvalEntity event handler]"},
      {VELQUOR_XML_EVENT_CHARACTERS, 3, "5[1|An unhandled error occurred in the Characters event handler]"},
      {VELQUOR_XML_EVENT_ENDELEMENT, 1, "5[1|An unhandled error occurred in the EndElement event handler]"},
  };
  for (unsigned i = 0; i < sizeof kFailing / sizeof kFailing[0]; ++i) {
    /* Each round needs a fresh Host, since the log and the error counter accumulate. */
    memset(&h, 0, sizeof h);
    h.failOn = kFailing[i].failOn;
    x = Parsed(&h, "<a>&amp;b&lt;</a>");
    CHECK(h.errorEvents == kFailing[i].errorEvents);
    CHECK(strstr(h.log, kFailing[i].report) != NULL);
    CHECK(strstr(h.log, "1[b]") != NULL && strstr(h.log, "6[lt|<]") != NULL && strstr(h.log, "3[|a|a|0]") != NULL);
    CHECK(Velquor_XML_GetEventErrorCode(x) == 1);
    /* The roles are reversed on purpose: the expected report is the longer string, because it
       wraps the message in "5[1|" and "]". */
    CHECK(strstr(kFailing[i].report, Velquor_XML_GetEventError(x)) != NULL);
    Velquor_XML_Destroy(x);
  }

  memset(&h, 0, sizeof h);
  /* Parsed cannot be used here because it checks for success, and this input closes a while b is
     still open. */
  x = Velquor_XML_Create(Sink, &h, 0);
  SetText(x, VELQUOR_XML_PROP_INPUTDATA, "<a><b></a>");
  CHECK(Do0(x, VELQUOR_XML_METHOD_PARSE) != 0);
  CHECK(Velquor_XML_GetLastErrorCode(x) != 0);
  CHECK(strlen(Velquor_XML_GetLastError(x)) > 0);
  Velquor_XML_Destroy(x);
}

/* First writes a document into OutputData, including calls that must be refused, and then runs a
   second object over the callback stream for output and input. */
static void TestWriting(void) {
  Host h;
  memset(&h, 0, sizeof h);
  void* x = Velquor_XML_Create(Sink, &h, 0);
  CHECK(Do2(x, VELQUOR_XML_METHOD_STARTELEMENT, "p:root", "urn:p") == 0);
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTATTR, "id", "", "1 & 2") == 0);
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTELEMENT, "p:item", "urn:p", "a<b") == 0);
  /* A comment may not contain a double hyphen, so the writer separates the two: x--y comes out as
     x- -y. */
  CHECK(Do1(x, VELQUOR_XML_METHOD_PUTCOMMENT, "x--y") == 0);
  CHECK(Do1(x, VELQUOR_XML_METHOD_PUTSTRING, "s") == 0);
  /* The text contains the CDATA terminator, so it is split over two sections, "c]]" and ">d", and
     neither of them ends early. */
  CHECK(Do1(x, VELQUOR_XML_METHOD_PUTCDATA, "c]]>d") == 0);
  CHECK(Do1(x, VELQUOR_XML_METHOD_PUTRAW, "<raw/>") == 0);
  /* Attributes are accepted only while the start tag can still take them. By now p:root has
     content, so the call gets 401, the code also used for closing an element when none is open. */
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTATTR, "late", "", "v") == 401);
  CHECK_STR(Velquor_XML_GetLastError(x), "Attributes cannot be written at this time.");
  CHECK(Do0(x, VELQUOR_XML_METHOD_ENDELEMENT) == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_ENDELEMENT) == 401);
  CHECK_STR(Velquor_XML_GetLastError(x), "No elements are currently open.");
  CHECK(Do2(x, VELQUOR_XML_METHOD_STARTELEMENT, "bad name", "") == 402);
  CHECK_STR(Velquor_XML_GetLastError(x), "Invalid XML name: \"bad name\".");
  CHECK(Do0(x, VELQUOR_XML_METHOD_SAVE) == 0);
  /* The refused calls left no trace in the output. p:item does not repeat the declaration of
     urn:p, because its parent already carries it. */
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_OUTPUTDATA, 0),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
            "<p:root id=\"1 &amp; 2\" xmlns:p=\"urn:p\">\r\n\t<p:item>a&lt;b</p:item>\r\n\t<!-- x- -y -->"
            "s<![CDATA[c]]]]><![CDATA[>d]]><raw/></p:root>");
  Velquor_XML_Destroy(x);

  /* the host's callback stream as output, and as input */
  memset(&h, 0, sizeof h);
  x = Velquor_XML_Create(Sink, &h, 0);
  memset(g_args, 0, sizeof g_args);
  /* Any non-null handle will do, since Sink tells the streams apart by method id and never looks
     at the handle. */
  g_args[0] = AS_PTR(1);
  CHECK(Velquor_XML_Do(x, VELQUOR_XML_METHOD_SETOUTPUTSTREAM, 1, g_args, g_lens, NULL) == 0);
  /* An empty version suppresses the XML declaration, so the stream receives exactly <a>x</a>. */
  SetText(x, VELQUOR_XML_PROP_XMLDECLARATIONVERSION, "");
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTELEMENT, "a", "", "x") == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_SAVE) == 0);
  CHECK_STR(h.written, "<a>x</a>");
  CHECK(h.closes == 1);

  h.input = "<doc><v>streamed</v></doc>";
  g_args[0] = AS_PTR(1);
  CHECK(Velquor_XML_Do(x, VELQUOR_XML_METHOD_SETINPUTSTREAM, 1, g_args, g_lens, NULL) == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_PARSE) == 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "/doc/v") == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XTEXT, 0), "streamed");
  g_args[0] = AS_PTR(0);
  CHECK(Velquor_XML_Do(x, VELQUOR_XML_METHOD_SETINPUTSTREAM, 1, g_args, g_lens, NULL) == 0);
  Velquor_XML_Destroy(x);
}

/* Runs output to a file, the Overwrite check, parsing from that file, and a DOM saved by one
   object and loaded by another, all in a temporary directory. */
static void TestFiles(void) {
  /* Must be a writable array, because mkdtemp replaces the XXXXXX in place. */
  char dir[] = "/tmp/vqxmlhost.XXXXXX";
  if (mkdtemp(dir) == NULL) {
    ++g_failures;
    return;
  }
  char out[256], dom[256];
  snprintf(out, sizeof out, "%s/out.xml", dir);
  snprintf(dom, sizeof dom, "%s/doc.dom", dir);
  Host h;
  memset(&h, 0, sizeof h);
  void* x = Velquor_XML_Create(Sink, &h, 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_OUTPUTFILE, out) == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_OUTPUTFILE, 0), out);
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTELEMENT, "a", "", "1") == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_SAVE) == 0);
  /* the file exists now: without Overwrite the next output fails with 304 */
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTELEMENT, "a", "", "2") == 304);
  CHECK_STR(Velquor_XML_GetLastError(x), "OutputFile already exists and Overwrite is False.");
  CHECK(SetInt(x, VELQUOR_XML_PROP_OVERWRITE, 1) == 0);
  /* The content differs on each attempt, so reading back "3" later proves that this write replaced
     the first file and that the refused "2" never reached it. */
  CHECK(Do3(x, VELQUOR_XML_METHOD_PUTELEMENT, "a", "", "3") == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_SAVE) == 0);

  CHECK(SetText(x, VELQUOR_XML_PROP_INPUTFILE, out) == 0);
  CHECK(Do0(x, VELQUOR_XML_METHOD_PARSE) == 0);
  CHECK(SetText(x, VELQUOR_XML_PROP_XPATH, "/a") == 0);
  CHECK_STR(GetText(x, VELQUOR_XML_PROP_XTEXT, 0), "3");
  CHECK(Do1(x, VELQUOR_XML_METHOD_SAVEDOM, dom) == 0);
  /* Either outcome is accepted, provided that a failure also leaves an error code behind. */
  CHECK(Do0(x, VELQUOR_XML_METHOD_FLUSH) == 0 || Velquor_XML_GetLastErrorCode(x) != 0);

  /* A second object with nothing parsed, so the text it reads can only have come from the DOM
     file. */
  void* y = Velquor_XML_Create(Sink, &h, 0);
  CHECK(Do1(y, VELQUOR_XML_METHOD_LOADDOM, dom) == 0);
  CHECK(SetText(y, VELQUOR_XML_PROP_XPATH, "/a") == 0);
  CHECK_STR(GetText(y, VELQUOR_XML_PROP_XTEXT, 0), "3");
  CHECK(Do1(y, VELQUOR_XML_METHOD_LOADDOM, "/nonexistent/x.dom") != 0);
  CHECK_STR(Velquor_XML_GetLastError(y), "Can't open DOM file.");
  Velquor_XML_Destroy(y);
  Velquor_XML_Destroy(x);
  /* The directory can be removed only when empty, so both files go first. */
  unlink(out);
  unlink(dom);
  rmdir(dir);
}

/* Static setup and teardown enclose all tests, and each test destroys its objects before
   returning. The value of HostChecksDone becomes the exit status. */
int main(void) {
  CHECK(Velquor_XML_StaticInit(NULL) == 0);
  TestDefaultsAndNumbers();
  TestEventsAndNavigation();
  TestHandlerErrors();
  TestWriting();
  TestFiles();
  CHECK(Velquor_XML_StaticDestroy() == 0);
  return HostChecksDone("XML component host");
}
