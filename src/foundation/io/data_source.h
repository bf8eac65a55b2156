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

  // The bytes a body takes of the file (fileSize long): length from offset,
  // or the whole file while length is -1.
  int64_t RangeSize(int64_t fileSize) const { return length >= 0 ? length : fileSize; }

  ByteString bytes;
  ByteString fileName;
  int32_t kind = 0;
  // A part of the file as the body: length bytes from offset (-1: the
  // whole file; Clear and SetFileName set it back). Honoured by the HTTP/1
  // road of the HTTP engine (Content-Length and the unframed send), which
  // alone is given one.
  int64_t offset = 0;
  int64_t length = -1;
};

}  // namespace velquor
