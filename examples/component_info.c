/* Creates a JSON component through the exported C interface, configures it,
 * reads its version and build information and prints what it got. */
#include <stdio.h>

#include "velquor.h"

/* Calls the component's "Config" method with one text; returns the answer. */
static const char* config(void* json, const char* text, int* code) {
  void* argv[2] = {(void*)text, NULL};
  int lens[2] = {0, 0};
  *code = Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_CONFIG, 1, argv, lens, NULL);
  return argv[1] != NULL ? (const char*)argv[1] : "";
}

int main(void) {
  void* json = Velquor_JSON_Create(NULL, NULL, 0);
  if (json == NULL) {
    fprintf(stderr, "could not create the JSON component\n");
    return 1;
  }
  int failures = 0;
  int code;

  const char* version = (const char*)Velquor_JSON_Get(json, VELQUOR_PROPERTY_VERSION, 0, NULL, NULL);
  printf("Version:      %s\n", version != NULL ? version : "(none)");

  const char* answer = config(json, "BuildInfo", &code);
  printf("BuildInfo:    %s (code %d)\n", answer, code);
  failures += code != 0;
  answer = config(json, "MajorVersion", &code);
  printf("MajorVersion: %s (code %d)\n", answer, code);
  failures += code != 0;

  config(json, "LogLevel=3", &code);
  printf("Set LogLevel=3: code %d\n", code);
  failures += code != 0;
  answer = config(json, "LogLevel", &code);
  printf("LogLevel:     %s (code %d)\n", answer, code);
  failures += code != 0;

  int codePage = (int)(intptr_t)Velquor_JSON_Get(json, VELQUOR_PROPERTY_CODEPAGE, 0, NULL, NULL);
  printf("CodePage:     %d\n", codePage);

  config(json, "NoSuchSetting", &code);
  printf("NoSuchSetting: code %d, error \"%s\"\n", code, Velquor_JSON_GetLastError(json));

  Velquor_JSON_Destroy(json);
  return failures != 0;
}
