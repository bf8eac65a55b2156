/* Checks for the C host programs: CHECK and CHECK_STR report a failure with
 * its place and count it; HostChecksDone closes main with the count. A host
 * includes this once, from its single source file. */
#ifndef VELQUOR_TESTS_HOST_CHECK_H
#define VELQUOR_TESTS_HOST_CHECK_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int g_failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                            \
    }                                                                          \
  } while (0)

#define CHECK_STR(actual, expected)                                                                  \
  do {                                                                                               \
    const char* a_ = (const char*)(actual);                                                          \
    if (a_ == NULL || strcmp(a_, (expected)) != 0) {                                                 \
      fprintf(stderr, "%s:%d: got \"%s\", want \"%s\"\n", __FILE__, __LINE__, a_ ? a_ : "(null)", (expected)); \
      ++g_failures;                                                                                  \
    }                                                                                                \
  } while (0)

/* Integer arguments passed in the pointer slots of the exported calls. */
#define AS_PTR(v) ((void*)(intptr_t)(v))
#define AS_INT(p) ((int)(intptr_t)(p))

/* Prints the outcome under the host's name; returns main's exit code. */
static inline int HostChecksDone(const char* host) {
  if (g_failures != 0) {
    fprintf(stderr, "%s: %d check(s) failed\n", host, g_failures);
    return 1;
  }
  printf("%s: all checks passed\n", host);
  return 0;
}

#endif
