// RecordSplitter: the receive buffer behind a line mode. Cuts delivered
// message data into records that end with a terminator (CRLF in line mode)
// and never grow beyond recordLength bytes.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class RecordSplitter {
 public:
  RecordSplitter() = default;

  // Appends the bytes; nothing for null data or a length below 1. 0 or 200.
  int Append(const void* data, int length);
  // Hands out the next record: up to the terminator (found = 1), or
  // recordLength bytes without one (found = 0), or nothing while a shorter
  // unterminated rest waits for more data. With an empty terminator all that
  // is buffered. 0 or 200.
  int ReadLine(ByteString& out, int& found);

  // Empty: no splitting.
  ShortString terminator;
  // A recordLength below 1 counts as 1.
  int32_t recordLength = 2048;
  ByteString buffer;
  int32_t readPos = 0;
};

}  // namespace velquor
