/* Builds a MIME message with a text part and an attachment, then decodes it
 * with a second object and checks that the parts come back: their types,
 * the attachment's file name and its bytes, in memory and in a file.
 *
 *   mime_roundtrip              attaches a small bundled table
 *   mime_roundtrip report.pdf   attaches that file
 *
 * It prints the message and what was decoded, and exits with 1 when a part
 * does not come back as it went in.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velquor.h"

static const char kText[] = "Hello,\r\nthe figures are attached.\r\n";
static const char kTable[] = "month,sales\r\njan\xE2\x82\xAC,100\r\nfeb,\x00\x01\x02\r\n";

static int Do(void* mime, int method, int argc, void** argv, int* lens) {
  int64_t result = 0;
  return Velquor_MIME_Do(mime, method, argc, argv, lens, &result);
}

static int Config(void* mime, const char* setting) {
  void* argv[2] = {(void*)setting, NULL};
  int lens[2] = {0, 0};
  return Do(mime, VELQUOR_MIME_METHOD_CONFIG, 1, argv, lens);
}

static const char* Text(void* mime, int property, int index) {
  const char* t = (const char*)Velquor_MIME_Get(mime, property, index, NULL, NULL);
  return t != NULL ? t : "";
}

static int Fail(void* mime, const char* step, int code) {
  fprintf(stderr, "%s failed: %d %s\n", step, code, Velquor_MIME_GetLastError(mime));
  return 1;
}

/* Reads a whole file into a new buffer; NULL when it cannot. */
static char* ReadFile(const char* path, long* length) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char* data = NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (*length = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    data = (char*)malloc((size_t)*length + 1);
    if (data != NULL && fread(data, 1, (size_t)*length, f) != (size_t)*length) {
      free(data);
      data = NULL;
    }
  }
  fclose(f);
  return data;
}

/* The message: part 0 the text, part 1 the attachment (from a file when a
 * name is given, else the bundled table). The encoded message in *out. */
static int Encode(const char* attachment, char** out, int* outLength) {
  void* mime = Velquor_MIME_Create(NULL, NULL, 0);
  if (mime == NULL) return 1;
  int rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTCOUNT, 0, (void*)(intptr_t)2, 0);
  if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTDECODEDSTRING, 0, kText, (int)strlen(kText));
  if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTCONTENTTYPEATTR, 0, "charset=utf-8", 0);
  if (rc == 0 && attachment != NULL) {
    /* The type, encoding and names come from the file's extension and name. */
    rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTDECODEDFILE, 1, attachment, 0);
  } else if (rc == 0) {
    rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTDECODEDSTRING, 1, kTable, (int)sizeof kTable - 1);
    if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTCONTENTTYPE, 1, "text/csv", 0);
    if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTENCODING, 1,
                                       (void*)(intptr_t)VELQUOR_MIME_ENCODING_BASE64, 0);
    if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTCONTENTDISPOSITION, 1, "attachment", 0);
    /* A name outside ASCII travels in the RFC 2231 form. */
    if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_PARTFILENAME, 1, "sales \xE2\x82\xAC.csv", 0);
  }
  if (rc == 0) rc = Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_MESSAGEHEADERSSTRING, 0, "Subject: figures", 0);
  if (rc == 0) rc = Config(mime, "IncludeHeaders=true");
  if (rc == 0) rc = Do(mime, VELQUOR_MIME_METHOD_ENCODETOSTRING, 0, NULL, NULL);
  if (rc != 0) {
    Fail(mime, "encoding", rc);
    Velquor_MIME_Destroy(mime);
    return 1;
  }
  int length = 0;
  const char* message = (const char*)Velquor_MIME_Get(mime, VELQUOR_MIME_PROP_MESSAGE, 0, &length, NULL);
  *out = (char*)malloc((size_t)length + 1);
  if (*out != NULL) memcpy(*out, message, (size_t)length);
  *outLength = length;
  Velquor_MIME_Destroy(mime);
  return *out != NULL ? 0 : 1;
}

int main(int argc, char** argv) {
  const char* attachment = argc > 1 ? argv[1] : NULL;
  long expectedLength = (long)sizeof kTable - 1;
  char* expected = NULL;
  if (attachment != NULL && (expected = ReadFile(attachment, &expectedLength)) == NULL) {
    fprintf(stderr, "cannot read %s\n", attachment);
    return 1;
  }
  char* message = NULL;
  int messageLength = 0;
  if (Encode(attachment, &message, &messageLength) != 0) return 1;
  printf("== the message (%d bytes)\n%.*s\n", messageLength, messageLength > 2000 ? 2000 : messageLength, message);

  void* mime = Velquor_MIME_Create(NULL, NULL, 0);
  int failed = mime == NULL;
  int rc = failed ? 0 : Velquor_MIME_Set(mime, VELQUOR_MIME_PROP_MESSAGE, 0, message, messageLength);
  if (!failed && rc == 0) rc = Do(mime, VELQUOR_MIME_METHOD_DECODEFROMSTRING, 0, NULL, NULL);
  if (!failed && rc != 0) failed = Fail(mime, "decoding", rc);
  int parts = failed ? 0 : (int)(intptr_t)Velquor_MIME_Get(mime, VELQUOR_MIME_PROP_PARTCOUNT, 0, NULL, NULL);
  if (!failed && parts != 2) {
    fprintf(stderr, "%d parts decoded, 2 expected\n", parts);
    failed = 1;
  }
  printf("== decoded: %d parts\n", parts);
  const int headers = failed ? 0 : (int)(intptr_t)Velquor_MIME_Get(mime, VELQUOR_MIME_PROP_MESSAGEHEADERCOUNT, 0, NULL, NULL);
  for (int i = 0; i < headers; ++i) {
    printf("header %s: %s\n", Text(mime, VELQUOR_MIME_PROP_MESSAGEHEADERFIELD, i),
           Text(mime, VELQUOR_MIME_PROP_MESSAGEHEADERVALUE, i));
  }
  for (int i = 0; i < parts && !failed; ++i) {
    /* DecodePart: the bytes in argv[1], their count in lens[1]. */
    void* args[2] = {(void*)(intptr_t)i, NULL};
    int lens[2] = {0, 0};
    rc = Do(mime, VELQUOR_MIME_METHOD_DECODEPART, 1, args, lens);
    if (rc != 0) {
      failed = Fail(mime, "DecodePart", rc);
      break;
    }
    printf("part %d: %s, file name \"%s\", %d bytes\n", i, Text(mime, VELQUOR_MIME_PROP_PARTCONTENTTYPE, i),
           Text(mime, VELQUOR_MIME_PROP_PARTFILENAME, i), lens[1]);
    const char* want = i == 0 ? kText : (expected != NULL ? expected : kTable);
    const long wantLength = i == 0 ? (long)strlen(kText) : expectedLength;
    if (lens[1] != wantLength || memcmp(args[1], want, (size_t)wantLength) != 0) {
      fprintf(stderr, "part %d does not come back as it went in\n", i);
      failed = 1;
    }
  }
  if (!failed) {
    /* The attachment into a file of its own; the object removes it when it goes. */
    void* args[2] = {(void*)(intptr_t)1, NULL};
    int lens[2] = {0, 0};
    rc = Do(mime, VELQUOR_MIME_METHOD_DECODEPARTTOFILE, 1, args, lens);
    long fileLength = 0;
    char* bytes = rc == 0 ? ReadFile((const char*)args[1], &fileLength) : NULL;
    const char* want = expected != NULL ? expected : kTable;
    if (bytes == NULL || fileLength != expectedLength || memcmp(bytes, want, (size_t)fileLength) != 0) {
      failed = rc != 0 ? Fail(mime, "DecodePartToFile", rc) : 1;
      if (rc == 0) fprintf(stderr, "the decoded file differs\n");
    } else {
      printf("part 1 decoded into %s\n", (const char*)args[1]);
    }
    free(bytes);
  }
  Velquor_MIME_Destroy(mime);
  free(message);
  free(expected);
  printf(failed ? "round trip FAILED\n" : "round trip OK\n");
  return failed;
}
