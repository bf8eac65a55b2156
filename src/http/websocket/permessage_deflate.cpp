/*
 * Compresses one piece of a WebSocket message and cuts the flush tail only from the last piece, so
 * the pieces join into one stream.
 */
#include "http/websocket/permessage_deflate.h"

namespace velquor {

int DeflateMessagePiece(ZlibCodec& deflater, bool noContextTakeover, bool first, bool last, const char* data,
                        int length, ByteString& out) {
  out.ClearKeepCapacity();
  if (length <= 0 && first && last) return out.AppendChar(0);
  if (first && noContextTakeover) deflater.Reset();
  const uint8_t* packed = nullptr;
  int packedLength = 0;
  int rc = deflater.Compress(data, length, packed, packedLength);
  if (rc == 0) {
    rc = last ? ZlibCodec::TrimMessageTail(packed, packedLength, out) : out.AppendBytes(packed, packedLength);
  }
  // Runs after a failed Compress too, so no history reaches the next message.
  if (last && noContextTakeover) deflater.Reset();
  return rc;
}

}  // namespace velquor
