// Received HPACK header blocks: a run of blocks decoded with one decoding
// context, so the dynamic table carries from block to block, and the Huffman
// decoder on its own. Each must stay inside its input and its table. A block
// that decodes is encoded again by our encoder and must decode, in a context
// of its own, to the same fields; neither side lets a field with NUL, CR or LF
// through. A block refused for such a field keeps the context for the next.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/io/wire_buffer.h"
#include "http/http2/hpack_huffman.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"

using namespace velquor;

namespace {

void CheckRoundTrip(const PackedStringList& fields, bool useHuffman) {
  Http2Connection encoder, decoder;
  ByteString block, errorText;
  if (Http2HeadersFrame::EncodeHeaderBlock(useHuffman, fields, encoder, block) != kOk) abort();
  PackedStringList back;
  if (Http2HeadersFrame::DecodeHeaderBlock(block.Data(), 0, block.Length(), decoder, back, errorText) != kOk) abort();
  if (back.Count() != fields.Count()) abort();
  const char *a, *b;
  int aLength, bLength;
  for (int i = fields.NextItem(0, a, aLength), j = back.NextItem(0, b, bLength); i >= 0;
       i = fields.NextItem(i, a, aLength), j = back.NextItem(j, b, bLength)) {
    // Huffman coding drops nothing: every byte value has a code.
    if (j < 0 || aLength != bLength || std::memcmp(a, b, static_cast<std::size_t>(aLength)) != 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  // First byte: the table size this side announces (0 to 8160) and whether
  // the round trip uses Huffman coding.
  Http2Connection connection;
  connection.HeaderTableSize = (data[0] >> 1) * 64;
  connection.DecoderTableLimit = connection.HeaderTableSize;
  const bool useHuffman = (data[0] & 1) != 0;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const int len = static_cast<int>(size - 1);

  ByteString huffman;
  HpackHuffmanCodec::Decode(bytes, len, huffman);

  // Blocks are cut at each 0xFF 0x00 pair, so one input holds several.
  int start = 0;
  for (int i = 0; i <= len; ++i) {
    if (i < len && !(i + 1 < len && data[1 + i] == 0xFF && data[2 + i] == 0x00)) continue;
    PackedStringList fields;
    ByteString errorText;
    const int rc = Http2HeadersFrame::DecodeHeaderBlock(bytes, start, i - start, connection, fields, errorText);
    if (Http2HeadersFrame::FindMalformedField(fields) >= 0) abort();
    if (rc == kOk) {
      CheckRoundTrip(fields, useHuffman);
    } else if (rc != kOutOfMemory && errorText.IsEmpty()) {
      abort();  // every refusal says why
    }
    if (connection.DecoderTable.Size > connection.HeaderTableSize) abort();
    // A malformed field is the stream's fault; any other failure loses the
    // context with the connection.
    if (rc != kOk && rc != kHttp2ProtocolError) break;
    start = i + 2;
    ++i;
  }
  return 0;
}
