/* Parses an XML document with events, navigates it by path, edits it and
 * writes it back, then writes a small document of its own. The document is
 * the first argument (XML text, or the name of a file holding it) or, without
 * one, a bundled sample.
 *
 *   xml_example                         the sample
 *   xml_example '<a><b>1</b></a>'       a document given as text
 *   xml_example data.xml                a document in a file
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "velquor.h"

static const char kSample[] =
    "<?xml version=\"1.0\"?>\n"
    "<library xmlns:x=\"http://www.w3.org/1999/xlink\" xml:lang=\"en\">\n"
    "  <!-- two books -->\n"
    "  <book id=\"1\" x:href=\"http://example.com/dune\"><title>Dune</title><price>9.99</price></book>\n"
    "  <book id=\"2\"><title>Solaris &amp; more</title><price>7.50</price></book>\n"
    "  <note>Mixed <b>bold</b> text</note>\n"
    "</library>\n";

static int g_depth = 0;

/* Prints the start and end tags as the parser reports them. */
static int Sink(void* context, int id, int argc, void** argv, int* lens) {
  (void)context;
  (void)argc;
  (void)lens;
  if (id == VELQUOR_XML_EVENT_STARTELEMENT) {
    printf("%*s<%s>%s%s\n", 2 * g_depth, "", (const char*)argv[2], ((const char*)argv[0])[0] ? "  in " : "",
           (const char*)argv[0]);
    ++g_depth;
  } else if (id == VELQUOR_XML_EVENT_ENDELEMENT) {
    --g_depth;
  } else if (id == VELQUOR_XML_EVENT_ERROR) {
    printf("error event %d: %s\n", (int)(intptr_t)argv[0], (const char*)argv[1]);
  }
  return 0;
}

static int Do(void* xml, int method, int argc, void** argv) {
  int lens[8] = {0};
  return Velquor_XML_Do(xml, method, argc, argv, lens, NULL);
}

static const char* Text(void* xml, int property, int index) {
  const char* t = (const char*)Velquor_XML_Get(xml, property, index, NULL, NULL);
  return t != NULL ? t : "";
}

static int Int(void* xml, int property) { return (int)(intptr_t)Velquor_XML_Get(xml, property, 0, NULL, NULL); }

static int Fail(void* xml, const char* step, int code) {
  fprintf(stderr, "%s failed: %d %s\n", step, code, Velquor_XML_GetLastError(xml));
  Velquor_XML_Destroy(xml);
  return 1;
}

/* Prints the element the path selects with its attributes and children. */
static void Show(void* xml, const char* path) {
  if (Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, path, 0) != 0) return;
  printf("%s: <%s> text \"%s\"\n", Text(xml, VELQUOR_XML_PROP_XPATH, 0), Text(xml, VELQUOR_XML_PROP_XELEMENT, 0),
         Text(xml, VELQUOR_XML_PROP_XTEXT, 0));
  int attributes = Int(xml, VELQUOR_XML_PROP_ATTRCOUNT);
  for (int i = 0; i < attributes; ++i) {
    const char* prefix = Text(xml, VELQUOR_XML_PROP_ATTRPREFIX, i);
    printf("  @%s%s%s = \"%s\"\n", prefix, prefix[0] ? ":" : "", Text(xml, VELQUOR_XML_PROP_ATTRNAME, i),
           Text(xml, VELQUOR_XML_PROP_ATTRVALUE, i));
  }
  int children = Int(xml, VELQUOR_XML_PROP_XCHILDCOUNT);
  for (int i = 0; i < children; ++i) {
    printf("  [%d] <%s> \"%s\"\n", i, Text(xml, VELQUOR_XML_PROP_XCHILDNAME, i),
           Text(xml, VELQUOR_XML_PROP_XCHILDXTEXT, i));
  }
}

int main(int argc, char** argv) {
  void* xml = Velquor_XML_Create(Sink, NULL, 0);
  if (xml == NULL) return 1;
  const char* input = argc > 1 ? argv[1] : kSample;
  int property = (argc > 1 && input[0] != '<') ? VELQUOR_XML_PROP_INPUTFILE : VELQUOR_XML_PROP_INPUTDATA;
  int code = Velquor_XML_Set(xml, property, 0, input, 0);
  if (code == 0) code = Do(xml, VELQUOR_XML_METHOD_PARSE, 0, NULL);
  if (code != 0) return Fail(xml, "Parse", code);

  printf("\n");
  Show(xml, "/");
  if (argc <= 1) {
    Show(xml, "/library/book[2]");
    /* Edit: new text for the second title, then write the document back. */
    Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/library/book[2]/title", 0);
    Velquor_XML_Set(xml, VELQUOR_XML_PROP_XTEXT, 0, "Solaris <2nd edition>", 0);
  }
  Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/", 0);
  code = Do(xml, VELQUOR_XML_METHOD_SAVE, 0, NULL);
  if (code != 0) return Fail(xml, "Save", code);
  printf("\nSaved:\n%s\n", Text(xml, VELQUOR_XML_PROP_OUTPUTDATA, 0));

  /* A document of our own through the writer methods. */
  Do(xml, VELQUOR_XML_METHOD_RESET, 0, NULL);
  void* args[4] = {(void*)"p:order", (void*)"urn:orders", NULL, NULL};
  Do(xml, VELQUOR_XML_METHOD_STARTELEMENT, 2, args);
  args[0] = (void*)"date";
  args[1] = (void*)"";
  args[2] = (void*)"2026-12-31";
  Do(xml, VELQUOR_XML_METHOD_PUTATTR, 3, args);
  args[0] = (void*)"p:item";
  args[1] = (void*)"urn:orders";
  args[2] = (void*)"Tea & biscuits";
  Do(xml, VELQUOR_XML_METHOD_PUTELEMENT, 3, args);
  args[0] = (void*)"if (a < b && c > d)";
  Do(xml, VELQUOR_XML_METHOD_PUTCDATA, 1, args);
  code = Do(xml, VELQUOR_XML_METHOD_SAVE, 0, NULL);
  if (code != 0) return Fail(xml, "Save", code);
  printf("\nWritten:\n%s\n", Text(xml, VELQUOR_XML_PROP_OUTPUTDATA, 0));
  Velquor_XML_Destroy(xml);
  return 0;
}
