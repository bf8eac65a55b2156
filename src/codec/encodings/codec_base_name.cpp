/*
 * Scans the path once and returns a pointer into it, so a path ending in a separator gives an
 * empty name, as null does.
 */
#include <cstring>

#include "codec/encodings/codec_functions.h"

namespace velquor {

const char* CodecFunctions::BaseName(const char* path) {
  if (path == nullptr) return "";
  const char* base = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

}  // namespace velquor
