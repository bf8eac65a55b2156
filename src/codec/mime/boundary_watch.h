// BoundaryWatch: notes whether a boundary occurs in bytes that pass by in
// pieces, also across two pieces (it keeps the last bytes of each).
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class BoundaryWatch {
 public:
  // Starts over with this boundary (nothing seen yet).
  void Reset(const ByteString& boundary);
  // Clears what was seen; the boundary stays.
  void Restart();
  // Looks at the next bytes; true once the boundary was seen.
  bool See(const char* data, int length);
  // The bytes seen so far do not join the next ones.
  void Break() { tail_.Clear(); }
  bool Found() const { return found_; }

 private:
  ByteString boundary_;
  ByteString tail_;
  bool found_ = false;
};

}  // namespace velquor
