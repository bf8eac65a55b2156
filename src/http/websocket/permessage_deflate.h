// permessage-deflate (RFC 7692), the sending side shared by the WebSocket
// client and server: how the bytes of a message, sent whole or in pieces,
// become the payload of its frames.
#pragma once

#include "codec/compression/zlib_codec.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

// Deflates one piece of a message into out (section 7.2.1). The pieces of
// a message are one DEFLATE stream: each is deflated with a sync flush, so
// that it ends on a byte boundary with the empty block 00 00 FF FF, and only
// the message's last piece loses that tail; the frames then carry the
// pieces in order, RSV1 on the first frame alone. With noContextTakeover
// each message is a stream of its own: the deflater is reset before the
// first piece and after the last. A message of one piece is first and last;
// an empty message is the single empty block 00, the deflater untouched.
// Other pieces hold at least one byte. 0, or the codec's code.
int DeflateMessagePiece(ZlibCodec& deflater, bool noContextTakeover, bool first, bool last, const char* data,
                        int length, ByteString& out);

}  // namespace velquor
