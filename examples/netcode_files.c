/* Encodes a file with NetCode and decodes it back into another file, in
 * Base64 and in UUencode, and checks that the bytes come back.
 *
 *   netcode_files                 encodes a small bundled file, in a fresh
 *                                 folder under /tmp that it removes again
 *   netcode_files data.bin        encodes that file (the encoded and decoded
 *                                 files are written beside it)
 *
 * It prints each step (the UUencode "begin" line names the file, not the
 * folder it lies in) and exits with 1 when a file does not come back.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "velquor.h"

static const char kSample[] = "Sample data: \x00\x01\x02\xFE\xFF and a line\r\nof text.\r\n";

static int Do(void* nc, int method) {
  void* argv[1] = {NULL};
  int lens[1] = {0};
  int64_t result = 0;
  return Velquor_NetCode_Do(nc, method, 0, argv, lens, &result);
}

static int WriteFile(const char* path, const char* bytes, long length) {
  FILE* f = fopen(path, "wb");
  if (f == NULL) return 1;
  const int ok = fwrite(bytes, 1, (size_t)length, f) == (size_t)length;
  return fclose(f) == 0 && ok ? 0 : 1;
}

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
    if (data != NULL) data[*length] = 0;
  }
  fclose(f);
  return data;
}

/* Encodes input into encoded and decodes that into decoded, in one format;
 * 0 when decoded holds the bytes of input. */
static int RoundTrip(int format, const char* name, const char* input, const char* encoded, const char* decoded) {
  void* nc = Velquor_NetCode_Create(NULL, NULL, 0);
  if (nc == NULL) return 1;
  int rc = Velquor_NetCode_Set(nc, VELQUOR_NETCODE_PROP_FORMAT, 0, (void*)(intptr_t)format, 0);
  /* Files that a run before this one left are replaced. */
  if (rc == 0) rc = Velquor_NetCode_Set(nc, VELQUOR_NETCODE_PROP_OVERWRITE, 0, (void*)(intptr_t)1, 0);
  if (rc == 0) rc = Velquor_NetCode_Set(nc, VELQUOR_NETCODE_PROP_DECODEDFILE, 0, input, 0);
  if (rc == 0) rc = Velquor_NetCode_Set(nc, VELQUOR_NETCODE_PROP_ENCODEDFILE, 0, encoded, 0);
  if (rc == 0) rc = Do(nc, VELQUOR_NETCODE_METHOD_ENCODE);
  if (rc != 0) {
    fprintf(stderr, "%s encode failed: %d %s\n", name, rc, Velquor_NetCode_GetLastError(nc));
    Velquor_NetCode_Destroy(nc);
    return 1;
  }
  long length = 0;
  char* text = ReadFile(encoded, &length);
  const char* lineEnd = text != NULL ? strchr(text, '\n') : NULL;
  printf("%s: %s -> %s, %ld bytes; first line: %.*s\n", name, input, encoded, length,
         lineEnd != NULL ? (int)(lineEnd - text) : (int)length, text != NULL ? text : "");
  free(text);

  /* Decoding reads EncodedFile and writes DecodedFile. */
  rc = Velquor_NetCode_Set(nc, VELQUOR_NETCODE_PROP_DECODEDFILE, 0, decoded, 0);
  if (rc == 0) rc = Do(nc, VELQUOR_NETCODE_METHOD_DECODE);
  if (rc != 0) fprintf(stderr, "%s decode failed: %d %s\n", name, rc, Velquor_NetCode_GetLastError(nc));
  Velquor_NetCode_Destroy(nc);
  if (rc != 0) return 1;

  long a = 0;
  long b = 0;
  char* original = ReadFile(input, &a);
  char* back = ReadFile(decoded, &b);
  const int same = original != NULL && back != NULL && a == b && memcmp(original, back, (size_t)a) == 0;
  printf("%s: %s -> %s, %ld bytes, %s\n", name, encoded, decoded, b, same ? "the same bytes" : "DIFFERENT");
  free(original);
  free(back);
  return same ? 0 : 1;
}

int main(int argc, char** argv) {
  char folder[64] = "";
  char input[4096];
  if (argc > 1) {
    snprintf(input, sizeof input, "%s", argv[1]);
  } else {
    snprintf(folder, sizeof folder, "/tmp/netcode_files.XXXXXX");
    if (mkdtemp(folder) == NULL) {
      perror("mkdtemp");
      return 1;
    }
    snprintf(input, sizeof input, "%s/sample.bin", folder);
    if (WriteFile(input, kSample, (long)sizeof kSample - 1) != 0) {
      perror(input);
      return 1;
    }
  }
  char encoded[4200];
  char decoded[4200];
  int failed = 0;
  snprintf(encoded, sizeof encoded, "%s.b64", input);
  snprintf(decoded, sizeof decoded, "%s.from-b64", input);
  failed |= RoundTrip(VELQUOR_NETCODE_FORMAT_BASE64, "Base64", input, encoded, decoded);
  if (folder[0] != 0) unlink(encoded), unlink(decoded);
  snprintf(encoded, sizeof encoded, "%s.uu", input);
  snprintf(decoded, sizeof decoded, "%s.from-uu", input);
  failed |= RoundTrip(VELQUOR_NETCODE_FORMAT_UUENCODE, "UUencode", input, encoded, decoded);
  if (folder[0] != 0) {
    unlink(encoded);
    unlink(decoded);
    unlink(input);
    rmdir(folder);
  }
  printf(failed ? "round trips FAILED\n" : "round trips OK\n");
  return failed;
}
