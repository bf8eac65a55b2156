#include "http/http2/http2_connection.h"

namespace velquor {

int Http2Connection::Reset() {
  HeaderTableSize = kDefaultHeaderTableSize;
  DecoderTableLimit = kDefaultHeaderTableSize;
  DecoderTableHoldsMalformed = false;
  EncoderTableLimit = kDefaultHeaderTableSize;
  EncoderSmallestLimit = -1;
  PendingHeaderBlock.Clear();
  HeaderBlockPending = false;
  PendingHeaderStream = 0;
  const int rc = EncoderTable.Clear();
  return rc != kOk ? rc : DecoderTable.Clear();
}

void Http2Connection::SetPeerHeaderTableSize(uint32_t value) {
  const int32_t limit = value < static_cast<uint32_t>(kEncoderTableMaximum) ? static_cast<int32_t>(value)
                                                                            : kEncoderTableMaximum;
  if (limit == EncoderTableLimit) return;
  EncoderTableLimit = limit;
  if (EncoderSmallestLimit < 0 || limit < EncoderSmallestLimit) EncoderSmallestLimit = limit;
  EncoderTable.EvictTo(limit);
}

}  // namespace velquor
