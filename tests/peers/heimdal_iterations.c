/* Loaded into Heimdal's kadmin and kdc (LD_PRELOAD) by the Kerberos tests:
 * sets the PBKDF2 iteration count that Heimdal's libraries take for the
 * AES SHA-1 types from VELQUOR_AES_ITERATIONS, so that kadmin makes the keys
 * with that count and the KDC names it in the string-to-key parameters of
 * its ETYPE-INFO2. Elsewhere (no such variable in the process) it does
 * nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

__attribute__((constructor)) static void SetIterations(void) {
  const char* text = getenv("VELQUOR_AES_ITERATIONS");
  if (text == NULL) return;
  unsigned* count = (unsigned*)dlsym(RTLD_DEFAULT, "_krb5_AES_SHA1_string_to_default_iterator");
  if (count != NULL) *count = (unsigned)strtoul(text, NULL, 10);
}
