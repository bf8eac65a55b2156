/* Parses a JSON document, navigates it by path, edits it and writes it back,
 * printing each step. The document is the first argument (JSON text, or the
 * name of a file holding it) or, without one, a bundled sample.
 *
 *   json_example                      the sample
 *   json_example '{"a":[1,2]}'        a document given as text
 *   json_example data.json            a document in a file
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "velquor.h"

/* Drives one JSON object through an opaque handle: a document goes in as a property, is parsed,
   listed, edited and saved, and the result is read back as a property. The XPath property works as
   a shared cursor: List and main set it, and the reads and edits that follow act on the element it
   selects, so the order of calls matters. After the parse, a failed edit or save ends the run
   through Fail, which also destroys the handle. */
static const char kSample[] =
    "{\n"
    "  \"store\": {\n"
    "    \"name\": \"Caf\\u00e9 du Coin\",\n"
    "    \"open\": true,\n"
    "    \"books\": [\n"
    "      {\"title\": \"Dune\", \"price\": 9.99},\n"
    "      {\"title\": \"Solaris\", \"price\": 7.50}\n"
    "    ]\n"
    "  }\n"
    "}\n";

/* Indexed by the component's type code, so the order is fixed: 0 is object and 5 is null. List
   also relies on the two containers coming first. */
static const char* const kTypeNames[] = {"object", "array", "string", "number", "boolean", "null"};

/* The lengths stay zero, so text arguments must be NUL-terminated. Callers' arrays have one slot
   more than argc, and eight lengths cover the largest call here, which passes four arguments. */
static int Do(void* json, int method, int argc, void** argv) {
  int lens[8] = {0};
  return Velquor_JSON_Do(json, method, argc, argv, lens, NULL);
}

/* A null result becomes an empty string, so callers can pass it to %s or test its first character. */
static const char* Text(void* json, int property, int index) {
  const char* t = (const char*)Velquor_JSON_Get(json, property, index, NULL, NULL);
  return t != NULL ? t : "";
}

/* The number is carried in the pointer value itself and must not be dereferenced; a null pointer
   reads as 0. */
static int Int(void* json, int property, int index) {
  return (int)(intptr_t)Velquor_JSON_Get(json, property, index, NULL, NULL);
}

/* The error text is read before the handle is destroyed. Callers must return at once, since json
   is no longer valid; the 1 is main's exit status, not the component's code. */
static int Fail(void* json, const char* step, int code) {
  fprintf(stderr, "%s failed: %d %s\n", step, code, Velquor_JSON_GetLastError(json));
  Velquor_JSON_Destroy(json);
  return 1;
}

static const char* TypeName(int type) { return type >= 0 && type <= 5 ? kTypeNames[type] : "?"; }

/* Prints the children of the element the path selects. */
static void List(void* json, const char* path) {
  /* The path stays selected after List returns. If it cannot be selected, nothing is printed. */
  if (Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, path, 0) != 0) return;
  int count = Int(json, VELQUOR_JSON_PROP_XCHILDCOUNT, 0);
  printf("%s (%s) has %d children:\n", Text(json, VELQUOR_JSON_PROP_XPATH, 0),
         TypeName(Int(json, VELQUOR_JSON_PROP_XELEMENTTYPE, 0)), count);
  for (int i = 0; i < count; ++i) {
    int type = Int(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, i);
    const char* name = Text(json, VELQUOR_JSON_PROP_XCHILDNAME, i);
    /* Codes from 2 up are scalars and get " = " and their text; containers show only type and
       name. A child "store" of type 0 prints as "[0] object   store", and a child without a name
       as "(item)". */
    printf("  [%d] %-8s %s%s%s\n", i, TypeName(type), name[0] ? name : "(item)", type >= 2 ? " = " : "",
           type >= 2 ? Text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, i) : "");
  }
}

int main(int argc, char** argv) {
  void* json = Velquor_JSON_Create(NULL, NULL, 0);
  if (json == NULL) {
    fprintf(stderr, "could not create the JSON component\n");
    return 1;
  }
  /* Values as text without their quotes and escapes. */
  void* cfg[2] = {(void*)"ReturnRawString=false", NULL};
  Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, cfg);

  const char* input = argc > 1 ? argv[1] : kSample;
  size_t skip = strspn(input, " \t\r\n");
  /* Only the first character after whitespace decides: "  [1]" gives skip 2 and counts as text,
     while a bare 42 or true is taken as a file name. */
  int isText = argc <= 1 || input[skip] == '{' || input[skip] == '[' || input[skip] == '"';
  if (isText) {
    printf("Parsing %s (%zu bytes)\n", argc > 1 ? "the document given" : "the bundled sample", strlen(input));
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, input, 0);
  } else {
    printf("Parsing the file %s\n", input);
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTFILE, 0, input, 0);
  }
  int rc = Do(json, VELQUOR_JSON_METHOD_PARSE, 0, NULL);
  /* Flush runs only after a successful Parse, and a failure of either is reported as "Parse". */
  if (rc == 0) rc = Do(json, VELQUOR_JSON_METHOD_FLUSH, 0, NULL);
  if (rc != 0) return Fail(json, "Parse", rc);

  /* This leaves XPath on /json, where the type tests for a given document expect it. */
  List(json, "/json");
  if (argc <= 1) {
    /* Navigate the sample in both notations. */
    List(json, "/json/store/books");
    /* JSONPath counts from 0, so [1] is the second book, Solaris; the slash notation below reaches
       the same book as [2]. */
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "$.store.books[1].title", 0);
    printf("%s = %s\n", Text(json, VELQUOR_JSON_PROP_XPATH, 0), Text(json, VELQUOR_JSON_PROP_XTEXT, 0));
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/store/name", 0);
    printf("%s = %s\n", Text(json, VELQUOR_JSON_PROP_XPATH, 0), Text(json, VELQUOR_JSON_PROP_XTEXT, 0));

    /* Edit: a price changes, a book is added, a member is renamed, one removed. */
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/store/books/[2]/price", 0);
    /* The new value travels as text and its type as an integer cast to a pointer, so 8.25 is
       stored as a number, not a string. */
    void* set[3] = {(void*)"8.25", (void*)(intptr_t)VELQUOR_JSON_TYPE_NUMBER, NULL};
    if ((rc = Do(json, VELQUOR_JSON_METHOD_SETVALUE, 2, set)) != 0) return Fail(json, "SetValue", rc);
    printf("set /json/store/books/[2]/price to 8.25\n");
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/store/books", 0);
    /* XPath now selects the array itself, not one of its items, and the new book is passed as JSON
       text. */
    void* add[4] = {(void*)"{\"title\": \"Neuromancer\", \"price\": 6}", (void*)(intptr_t)VELQUOR_JSON_TYPE_OBJECT,
                    (void*)(intptr_t)3, NULL};
    if ((rc = Do(json, VELQUOR_JSON_METHOD_INSERTVALUE, 3, add)) != 0) return Fail(json, "InsertValue", rc);
    printf("appended a third book\n");
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/store/open", 0);
    void* name[2] = {(void*)"openToday", NULL};
    if ((rc = Do(json, VELQUOR_JSON_METHOD_SETNAME, 1, name)) != 0) return Fail(json, "SetName", rc);
    printf("renamed /json/store/open to openToday\n");
    Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json/store/name", 0);
    /* Remove takes no arguments: XPath alone decides what goes. */
    if ((rc = Do(json, VELQUOR_JSON_METHOD_REMOVE, 0, NULL)) != 0) return Fail(json, "Remove", rc);
    printf("removed /json/store/name\n");
  } else if (Int(json, VELQUOR_JSON_PROP_XELEMENTTYPE, 0) == VELQUOR_JSON_TYPE_OBJECT) {
    void* add[5] = {(void*)"editedBy", (void*)"json_example", (void*)(intptr_t)VELQUOR_JSON_TYPE_STRING,
                    (void*)(intptr_t)3, NULL};
    if ((rc = Do(json, VELQUOR_JSON_METHOD_INSERTPROPERTY, 4, add)) != 0) return Fail(json, "InsertProperty", rc);
    printf("added the member editedBy to /json\n");
  } else if (Int(json, VELQUOR_JSON_PROP_XELEMENTTYPE, 0) == VELQUOR_JSON_TYPE_ARRAY) {
    /* Array items have no name, so this takes one argument fewer than InsertProperty. A top-level
       scalar matches neither branch and is saved unedited. */
    void* add[4] = {(void*)"json_example", (void*)(intptr_t)VELQUOR_JSON_TYPE_STRING, (void*)(intptr_t)3, NULL};
    if ((rc = Do(json, VELQUOR_JSON_METHOD_INSERTVALUE, 3, add)) != 0) return Fail(json, "InsertValue", rc);
    printf("appended an item to /json\n");
  }

  /* Write it back, indented. */
  void* pretty[2] = {(void*)"PrettyPrint=true", NULL};
  Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, pretty);
  if ((rc = Do(json, VELQUOR_JSON_METHOD_SAVE, 0, NULL)) != 0) return Fail(json, "Save", rc);
  /* The output is read through the handle, so it is printed before Destroy. */
  printf("Saved document:\n%s\n", Text(json, VELQUOR_JSON_PROP_OUTPUTDATA, 0));
  Velquor_JSON_Destroy(json);
  return 0;
}
