#include "codec/mime/boundary_watch.h"

#include <string.h>

#include "foundation/core/result_codes.h"

namespace velquor {

void BoundaryWatch::Reset(const ByteString& boundary) {
  boundary_.CopyFrom(boundary);
  Restart();
}

void BoundaryWatch::Restart() {
  tail_.Clear();
  found_ = false;
}

bool BoundaryWatch::See(const char* data, int length) {
  const int n = boundary_.Length();
  if (found_ || n == 0 || length <= 0) return found_;
  // The end of the last bytes joined to the start of these, then these.
  const int lead = length < n - 1 ? length : n - 1;
  if (tail_.AppendBytes(data, lead) != kOk) return found_;
  const size_t size = static_cast<size_t>(n);
  found_ = memmem(tail_.Data(), static_cast<size_t>(tail_.Length()), boundary_.Data(), size) != nullptr ||
           memmem(data, static_cast<size_t>(length), boundary_.Data(), size) != nullptr;
  // The last n - 1 bytes seen stay for the next piece.
  if (length >= n - 1) {
    tail_.Assign(data + length - (n - 1), n - 1);
  } else if (tail_.Length() > n - 1) {
    ByteString kept;
    if (kept.Assign(tail_.Data() + tail_.Length() - (n - 1), n - 1) == kOk) tail_.CopyFrom(kept);
  }
  return found_;
}

}  // namespace velquor
