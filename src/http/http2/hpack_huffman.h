// HpackHuffmanCodec: the Huffman code of HPACK header strings, all 256 byte
// values and EOS. Encoding writes each byte's code, most significant bit first,
// and pads the last byte with 1-bits. Decoding is strict: a string that ends
// in more than 7 padding bits, in padding that is not all 1-bits, or that holds
// the EOS code is refused. The tables are constants built at compile time.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "http/http2/http2_error_codes.h"

namespace velquor {

class HpackHuffmanCodec {
 public:
  static constexpr int kEos = 256;

  // The code of symbol s (0..255, or 256 for EOS), right-aligned, and its bit count.
  static uint32_t Code(int symbol);
  static int CodeLength(int symbol);

  // The number of bytes the coding of data takes.
  static int64_t EncodedLength(const void* data, int len);
  // Writes the coding of data to dest, which holds EncodedLength(data, len)
  // bytes; returns that count.
  static int EncodeInto(const void* data, int len, unsigned char* dest);
  // Appends the coding of data to out. 0 or 200.
  static int Encode(const void* data, int len, ByteString& out);

  // The most bytes len coded bytes can decode to.
  static int64_t MaxDecodedLength(int len) { return static_cast<int64_t>(len) * 8 / 5 + 1; }
  // Decodes len bytes into dest (MaxDecodedLength(len) bytes of room) and sets
  // produced. 0, or 9 (COMPRESSION_ERROR) with the reason in *reason.
  static int DecodeInto(const unsigned char* data, int len, unsigned char* dest, int& produced, const char** reason);
  // Appends the decoding of data to out. 0, 9 (out unchanged) or 200.
  static int Decode(const void* data, int len, ByteString& out, const char** reason = nullptr);
};

}  // namespace velquor
