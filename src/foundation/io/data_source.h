// DataSource: where a request body comes from, literal bytes (kind 1) or the
// file named by fileName (kind 0; nothing when the name is empty). Engines
// set bytes and kind 1 directly for a literal body.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class DataSource {
 public:
  // Empties both strings; kind 0.
  void Clear();
  // Clear, then fileName = path (null: empty). 0 or 200.
  int SetFileName(const char* path);
  // Takes over other's file name; -1 (and this source cleared) when other
  // holds literal bytes. 0, -1 or 200.
  int CopyFileSource(const DataSource& other);

  ByteString bytes;
  ByteString fileName;
  int32_t kind = 0;
};

}  // namespace velquor
