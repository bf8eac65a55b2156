// Http2Connection: the HTTP/2 state of one connection. So far it holds the
// HPACK side of it: the two header tables, their size limits and the header
// block that HEADERS or PUSH_PROMISE began and CONTINUATION frames extend.
//
// Table limits. The decoder's table may never grow beyond the size this side
// announces (HeaderTableSize, the SETTINGS_HEADER_TABLE_SIZE default of 4096
// since the client announces none); the peer moves it within that bound with
// table size updates. The encoder's table stays within the smaller of 4096
// and what the peer announced; when that limit changes, the next header block
// starts with the size update(s) that tell the peer.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "http/http2/hpack_header_table.h"

namespace velquor {

class Http2Connection {
 public:
  static constexpr int kDefaultHeaderTableSize = 4096;
  // The encoder never keeps more than this, whatever the peer allows.
  static constexpr int kEncoderTableMaximum = 4096;

  // The encoder's table is searched for every field it sends, so it keeps
  // the hashes that speed the search up.
  Http2Connection() {
    EncoderTable.KeepSearchHashes();
    Reset();
  }

  // Both tables back to the static entries, limits at 4096, no pending block.
  // 0 or 200.
  int Reset();

  // The peer's SETTINGS_HEADER_TABLE_SIZE: the encoder's limit becomes the
  // smaller of it and 4096, evicting at once, and a size update is owed.
  void SetPeerHeaderTableSize(uint32_t value);

  HpackHeaderTable EncoderTable;
  HpackHeaderTable DecoderTable;
  // The table size this side announces: the bound of every size update.
  int32_t HeaderTableSize = kDefaultHeaderTableSize;
  // The decoder table's limit, as the peer's last size update set it.
  int32_t DecoderTableLimit = kDefaultHeaderTableSize;
  // A field with NUL, CR or LF entered the decoder table and may still be in
  // it: fields taken from the table are checked again until it empties.
  bool DecoderTableHoldsMalformed = false;
  // The encoder table's limit.
  int32_t EncoderTableLimit = kDefaultHeaderTableSize;
  // The smallest encoder limit since the last header block, -1 when no size
  // update is owed.
  int32_t EncoderSmallestLimit = -1;
  // Comma-separated names the encoder never puts in its table.
  ByteString HeadersWithoutIndexing;
  // The receive window this side announces and the seconds between
  // keepalive PINGs (0 none): settings, which Reset keeps.
  int32_t LocalWindowSize = 2097152;
  int32_t KeepaliveInterval = 0;
  // A header block still waiting for its END_HEADERS frame, and its stream.
  ByteString PendingHeaderBlock;
  bool HeaderBlockPending = false;
  uint32_t PendingHeaderStream = 0;
};

}  // namespace velquor
