/* A C host that keeps every string Get hands out: after a document is parsed
 * and an element selected, it reads every string property of JSON and XML
 * (each index of the indexed ones), keeps all the pointers, and checks that
 * none of them was overwritten or freed by the reads after it (under ASan a
 * freed answer is a heap-use-after-free). Reading a property again gives the
 * same text. Exits nonzero on any failure. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_check.h"
#include "velquor.h"

typedef struct {
  const char* name;
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  void* (*get)(void*, int, int, int*, int64_t*);
  int (*set)(void*, int, int, const void*, int);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
  int configMethod, parseMethod, inputDataProperty, xpathProperty;
  const char* config; /* a setting given before parsing, or NULL */
  const char* document;
  const char* xpath;
  /* The string properties; count is the property that sizes an indexed one (0: none). */
  struct {
    int property, count;
  } strings[32];
} Component;

static const Component kComponents[] = {
    {"JSON", Velquor_JSON_Create, Velquor_JSON_Destroy, Velquor_JSON_Get, Velquor_JSON_Set, Velquor_JSON_Do,
     VELQUOR_JSON_METHOD_CONFIG, VELQUOR_JSON_METHOD_PARSE, VELQUOR_JSON_PROP_INPUTDATA, VELQUOR_JSON_PROP_XPATH,
     "ShowXTextForComplexElement=true",
     "{\"a\":{\"first\":\"one\",\"second\":[1,2,{\"deep\":true}],\"third\":\"a much longer text than the others\"}}",
     "/json/a",
     {{VELQUOR_JSON_PROP_INPUTDATA, 0},
      {VELQUOR_JSON_PROP_INPUTFILE, 0},
      {VELQUOR_JSON_PROP_OUTPUTDATA, 0},
      {VELQUOR_JSON_PROP_OUTPUTFILE, 0},
      {VELQUOR_JSON_PROP_XCHILDNAME, VELQUOR_JSON_PROP_XCHILDCOUNT},
      {VELQUOR_JSON_PROP_XCHILDXTEXT, VELQUOR_JSON_PROP_XCHILDCOUNT},
      {VELQUOR_JSON_PROP_XELEMENT, 0},
      {VELQUOR_JSON_PROP_XERRORPATH, 0},
      {VELQUOR_JSON_PROP_XPARENT, 0},
      {VELQUOR_JSON_PROP_XPATH, 0},
      {VELQUOR_JSON_PROP_XTEXT, 0},
      {VELQUOR_JSON_PROP_XSUBTREE, 0},
      {0, 0}}},
    {"XML", Velquor_XML_Create, Velquor_XML_Destroy, Velquor_XML_Get, Velquor_XML_Set, Velquor_XML_Do,
     VELQUOR_XML_METHOD_CONFIG, VELQUOR_XML_METHOD_PARSE, VELQUOR_XML_PROP_INPUTDATA, VELQUOR_XML_PROP_XPATH, NULL,
     "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\"><a p:x=\"1\" y=\"two\"><p:b>text</p:b><c/>tail "
     "and a much longer text after it<!-- note --></a></r>",
     "/r/a",
     {{VELQUOR_XML_PROP_INPUTDATA, 0},
      {VELQUOR_XML_PROP_INPUTFILE, 0},
      {VELQUOR_XML_PROP_NAMESPACEPREFIX, VELQUOR_XML_PROP_NAMESPACECOUNT},
      {VELQUOR_XML_PROP_NAMESPACEURI, VELQUOR_XML_PROP_NAMESPACECOUNT},
      {VELQUOR_XML_PROP_OUTPUTDATA, 0},
      {VELQUOR_XML_PROP_OUTPUTFILE, 0},
      {VELQUOR_XML_PROP_ATTRNAME, VELQUOR_XML_PROP_ATTRCOUNT},
      {VELQUOR_XML_PROP_ATTRNAMESPACE, VELQUOR_XML_PROP_ATTRCOUNT},
      {VELQUOR_XML_PROP_ATTRPREFIX, VELQUOR_XML_PROP_ATTRCOUNT},
      {VELQUOR_XML_PROP_ATTRVALUE, VELQUOR_XML_PROP_ATTRCOUNT},
      {VELQUOR_XML_PROP_XCHILDNAME, VELQUOR_XML_PROP_XCHILDCOUNT},
      {VELQUOR_XML_PROP_XCHILDNAMESPACE, VELQUOR_XML_PROP_XCHILDCOUNT},
      {VELQUOR_XML_PROP_XCHILDPREFIX, VELQUOR_XML_PROP_XCHILDCOUNT},
      {VELQUOR_XML_PROP_XCHILDXTEXT, VELQUOR_XML_PROP_XCHILDCOUNT},
      {VELQUOR_XML_PROP_XCOMMENTTEXT, 0},
      {VELQUOR_XML_PROP_XELEMENT, 0},
      {VELQUOR_XML_PROP_XMLDECLARATIONENCODING, 0},
      {VELQUOR_XML_PROP_XMLDECLARATIONVERSION, 0},
      {VELQUOR_XML_PROP_XNAMESPACE, 0},
      {VELQUOR_XML_PROP_XPARENT, 0},
      {VELQUOR_XML_PROP_XPATH, 0},
      {VELQUOR_XML_PROP_XPREFIX, 0},
      {VELQUOR_XML_PROP_XSUBTREE, 0},
      {VELQUOR_XML_PROP_XTEXT, 0},
      {0, 0}}},
};

enum { kMaxAnswers = 128 };

typedef struct {
  int property, index;
  const char* pointer;
  char* copy;
} Answer;

static int ReadAll(const Component* c, void* h, Answer* answers) {
  int n = 0;
  for (int i = 0; c->strings[i].property != 0; ++i) {
    int count = c->strings[i].count != 0 ? AS_INT(c->get(h, c->strings[i].count, 0, NULL, NULL)) : 1;
    for (int index = 0; index < count && n < kMaxAnswers; ++index) {
      const char* p = (const char*)c->get(h, c->strings[i].property, index, NULL, NULL);
      answers[n].property = c->strings[i].property;
      answers[n].index = index;
      answers[n].pointer = p;
      answers[n].copy = strdup(p != NULL ? p : "(null)");
      ++n;
    }
  }
  return n;
}

static void CheckComponent(const Component* c) {
  void* h = c->create(NULL, NULL, 0);
  CHECK(h != NULL);
  if (h == NULL) return;
  if (c->config != NULL) {
    void* argv[2] = {(void*)c->config, NULL};
    int lens[2] = {0, 0};
    CHECK(c->doMethod(h, c->configMethod, 1, argv, lens, NULL) == 0);
  }
  CHECK(c->set(h, c->inputDataProperty, 0, c->document, 0) == 0);
  CHECK(c->doMethod(h, c->parseMethod, 0, NULL, NULL, NULL) == 0);
  CHECK(c->set(h, c->xpathProperty, 0, c->xpath, 0) == 0);

  Answer first[kMaxAnswers], again[kMaxAnswers];
  int n = ReadAll(c, h, first);
  CHECK(n > 12);
  /* Every answer of the first round is still what it was when it was read. */
  for (int i = 0; i < n; ++i) {
    if (first[i].pointer == NULL || strcmp(first[i].pointer, first[i].copy) != 0) {
      fprintf(stderr, "%s: property %d[%d] changed after later reads\n", c->name, first[i].property, first[i].index);
      CHECK(0);
    }
  }
  /* A second round reads the same texts. */
  int m = ReadAll(c, h, again);
  CHECK(m == n);
  for (int i = 0; i < n && i < m; ++i) {
    if (strcmp(again[i].copy, first[i].copy) != 0) {
      fprintf(stderr, "%s: property %d[%d] reads differently\n", c->name, first[i].property, first[i].index);
      CHECK(0);
    }
  }
  for (int i = 0; i < n; ++i) free(first[i].copy);
  for (int i = 0; i < m; ++i) free(again[i].copy);
  CHECK(c->destroy(h) == 0);
}

int main(void) {
  for (unsigned i = 0; i < sizeof kComponents / sizeof kComponents[0]; ++i) CheckComponent(&kComponents[i]);
  return HostChecksDone("answer lifetime host");
}
