// HPACK Huffman coding. The code is canonical (codes of one length are
// consecutive numbers, in symbol order, and each length continues the last),
// so decoding needs no tree: a 12-bit lookup table answers one or two short
// codes at once, and longer ones are found by comparing the next 32 bits with
// the left-aligned end of each length's range.
#include "http/http2/hpack_huffman.h"

#include <cstring>

#include "crypto/byte_order.h"

namespace velquor {

namespace {

struct CodeEntry {
  uint32_t code;
  uint8_t length;
};

// The code of each byte value and of EOS (RFC 7541 Appendix B).
constexpr CodeEntry kCodes[257] = {
    {0x00001ff8, 13},  // 0x00
    {0x007fffd8, 23},  // 0x01
    {0x0fffffe2, 28},  // 0x02
    {0x0fffffe3, 28},  // 0x03
    {0x0fffffe4, 28},  // 0x04
    {0x0fffffe5, 28},  // 0x05
    {0x0fffffe6, 28},  // 0x06
    {0x0fffffe7, 28},  // 0x07
    {0x0fffffe8, 28},  // 0x08
    {0x00ffffea, 24},  // 0x09
    {0x3ffffffc, 30},  // 0x0a
    {0x0fffffe9, 28},  // 0x0b
    {0x0fffffea, 28},  // 0x0c
    {0x3ffffffd, 30},  // 0x0d
    {0x0fffffeb, 28},  // 0x0e
    {0x0fffffec, 28},  // 0x0f
    {0x0fffffed, 28},  // 0x10
    {0x0fffffee, 28},  // 0x11
    {0x0fffffef, 28},  // 0x12
    {0x0ffffff0, 28},  // 0x13
    {0x0ffffff1, 28},  // 0x14
    {0x0ffffff2, 28},  // 0x15
    {0x3ffffffe, 30},  // 0x16
    {0x0ffffff3, 28},  // 0x17
    {0x0ffffff4, 28},  // 0x18
    {0x0ffffff5, 28},  // 0x19
    {0x0ffffff6, 28},  // 0x1a
    {0x0ffffff7, 28},  // 0x1b
    {0x0ffffff8, 28},  // 0x1c
    {0x0ffffff9, 28},  // 0x1d
    {0x0ffffffa, 28},  // 0x1e
    {0x0ffffffb, 28},  // 0x1f
    {0x00000014, 6},  // ' '
    {0x000003f8, 10},  // '!'
    {0x000003f9, 10},  // '"'
    {0x00000ffa, 12},  // '#'
    {0x00001ff9, 13},  // '$'
    {0x00000015, 6},  // '%'
    {0x000000f8, 8},  // '&'
    {0x000007fa, 11},  // 0x27
    {0x000003fa, 10},  // '('
    {0x000003fb, 10},  // ')'
    {0x000000f9, 8},  // '*'
    {0x000007fb, 11},  // '+'
    {0x000000fa, 8},  // ','
    {0x00000016, 6},  // '-'
    {0x00000017, 6},  // '.'
    {0x00000018, 6},  // '/'
    {0x00000000, 5},  // '0'
    {0x00000001, 5},  // '1'
    {0x00000002, 5},  // '2'
    {0x00000019, 6},  // '3'
    {0x0000001a, 6},  // '4'
    {0x0000001b, 6},  // '5'
    {0x0000001c, 6},  // '6'
    {0x0000001d, 6},  // '7'
    {0x0000001e, 6},  // '8'
    {0x0000001f, 6},  // '9'
    {0x0000005c, 7},  // ':'
    {0x000000fb, 8},  // ';'
    {0x00007ffc, 15},  // '<'
    {0x00000020, 6},  // '='
    {0x00000ffb, 12},  // '>'
    {0x000003fc, 10},  // '?'
    {0x00001ffa, 13},  // '@'
    {0x00000021, 6},  // 'A'
    {0x0000005d, 7},  // 'B'
    {0x0000005e, 7},  // 'C'
    {0x0000005f, 7},  // 'D'
    {0x00000060, 7},  // 'E'
    {0x00000061, 7},  // 'F'
    {0x00000062, 7},  // 'G'
    {0x00000063, 7},  // 'H'
    {0x00000064, 7},  // 'I'
    {0x00000065, 7},  // 'J'
    {0x00000066, 7},  // 'K'
    {0x00000067, 7},  // 'L'
    {0x00000068, 7},  // 'M'
    {0x00000069, 7},  // 'N'
    {0x0000006a, 7},  // 'O'
    {0x0000006b, 7},  // 'P'
    {0x0000006c, 7},  // 'Q'
    {0x0000006d, 7},  // 'R'
    {0x0000006e, 7},  // 'S'
    {0x0000006f, 7},  // 'T'
    {0x00000070, 7},  // 'U'
    {0x00000071, 7},  // 'V'
    {0x00000072, 7},  // 'W'
    {0x000000fc, 8},  // 'X'
    {0x00000073, 7},  // 'Y'
    {0x000000fd, 8},  // 'Z'
    {0x00001ffb, 13},  // '['
    {0x0007fff0, 19},  // 0x5c
    {0x00001ffc, 13},  // ']'
    {0x00003ffc, 14},  // '^'
    {0x00000022, 6},  // '_'
    {0x00007ffd, 15},  // '`'
    {0x00000003, 5},  // 'a'
    {0x00000023, 6},  // 'b'
    {0x00000004, 5},  // 'c'
    {0x00000024, 6},  // 'd'
    {0x00000005, 5},  // 'e'
    {0x00000025, 6},  // 'f'
    {0x00000026, 6},  // 'g'
    {0x00000027, 6},  // 'h'
    {0x00000006, 5},  // 'i'
    {0x00000074, 7},  // 'j'
    {0x00000075, 7},  // 'k'
    {0x00000028, 6},  // 'l'
    {0x00000029, 6},  // 'm'
    {0x0000002a, 6},  // 'n'
    {0x00000007, 5},  // 'o'
    {0x0000002b, 6},  // 'p'
    {0x00000076, 7},  // 'q'
    {0x0000002c, 6},  // 'r'
    {0x00000008, 5},  // 's'
    {0x00000009, 5},  // 't'
    {0x0000002d, 6},  // 'u'
    {0x00000077, 7},  // 'v'
    {0x00000078, 7},  // 'w'
    {0x00000079, 7},  // 'x'
    {0x0000007a, 7},  // 'y'
    {0x0000007b, 7},  // 'z'
    {0x00007ffe, 15},  // '{'
    {0x000007fc, 11},  // '|'
    {0x00003ffd, 14},  // '}'
    {0x00001ffd, 13},  // '~'
    {0x0ffffffc, 28},  // 0x7f
    {0x000fffe6, 20},  // 0x80
    {0x003fffd2, 22},  // 0x81
    {0x000fffe7, 20},  // 0x82
    {0x000fffe8, 20},  // 0x83
    {0x003fffd3, 22},  // 0x84
    {0x003fffd4, 22},  // 0x85
    {0x003fffd5, 22},  // 0x86
    {0x007fffd9, 23},  // 0x87
    {0x003fffd6, 22},  // 0x88
    {0x007fffda, 23},  // 0x89
    {0x007fffdb, 23},  // 0x8a
    {0x007fffdc, 23},  // 0x8b
    {0x007fffdd, 23},  // 0x8c
    {0x007fffde, 23},  // 0x8d
    {0x00ffffeb, 24},  // 0x8e
    {0x007fffdf, 23},  // 0x8f
    {0x00ffffec, 24},  // 0x90
    {0x00ffffed, 24},  // 0x91
    {0x003fffd7, 22},  // 0x92
    {0x007fffe0, 23},  // 0x93
    {0x00ffffee, 24},  // 0x94
    {0x007fffe1, 23},  // 0x95
    {0x007fffe2, 23},  // 0x96
    {0x007fffe3, 23},  // 0x97
    {0x007fffe4, 23},  // 0x98
    {0x001fffdc, 21},  // 0x99
    {0x003fffd8, 22},  // 0x9a
    {0x007fffe5, 23},  // 0x9b
    {0x003fffd9, 22},  // 0x9c
    {0x007fffe6, 23},  // 0x9d
    {0x007fffe7, 23},  // 0x9e
    {0x00ffffef, 24},  // 0x9f
    {0x003fffda, 22},  // 0xa0
    {0x001fffdd, 21},  // 0xa1
    {0x000fffe9, 20},  // 0xa2
    {0x003fffdb, 22},  // 0xa3
    {0x003fffdc, 22},  // 0xa4
    {0x007fffe8, 23},  // 0xa5
    {0x007fffe9, 23},  // 0xa6
    {0x001fffde, 21},  // 0xa7
    {0x007fffea, 23},  // 0xa8
    {0x003fffdd, 22},  // 0xa9
    {0x003fffde, 22},  // 0xaa
    {0x00fffff0, 24},  // 0xab
    {0x001fffdf, 21},  // 0xac
    {0x003fffdf, 22},  // 0xad
    {0x007fffeb, 23},  // 0xae
    {0x007fffec, 23},  // 0xaf
    {0x001fffe0, 21},  // 0xb0
    {0x001fffe1, 21},  // 0xb1
    {0x003fffe0, 22},  // 0xb2
    {0x001fffe2, 21},  // 0xb3
    {0x007fffed, 23},  // 0xb4
    {0x003fffe1, 22},  // 0xb5
    {0x007fffee, 23},  // 0xb6
    {0x007fffef, 23},  // 0xb7
    {0x000fffea, 20},  // 0xb8
    {0x003fffe2, 22},  // 0xb9
    {0x003fffe3, 22},  // 0xba
    {0x003fffe4, 22},  // 0xbb
    {0x007ffff0, 23},  // 0xbc
    {0x003fffe5, 22},  // 0xbd
    {0x003fffe6, 22},  // 0xbe
    {0x007ffff1, 23},  // 0xbf
    {0x03ffffe0, 26},  // 0xc0
    {0x03ffffe1, 26},  // 0xc1
    {0x000fffeb, 20},  // 0xc2
    {0x0007fff1, 19},  // 0xc3
    {0x003fffe7, 22},  // 0xc4
    {0x007ffff2, 23},  // 0xc5
    {0x003fffe8, 22},  // 0xc6
    {0x01ffffec, 25},  // 0xc7
    {0x03ffffe2, 26},  // 0xc8
    {0x03ffffe3, 26},  // 0xc9
    {0x03ffffe4, 26},  // 0xca
    {0x07ffffde, 27},  // 0xcb
    {0x07ffffdf, 27},  // 0xcc
    {0x03ffffe5, 26},  // 0xcd
    {0x00fffff1, 24},  // 0xce
    {0x01ffffed, 25},  // 0xcf
    {0x0007fff2, 19},  // 0xd0
    {0x001fffe3, 21},  // 0xd1
    {0x03ffffe6, 26},  // 0xd2
    {0x07ffffe0, 27},  // 0xd3
    {0x07ffffe1, 27},  // 0xd4
    {0x03ffffe7, 26},  // 0xd5
    {0x07ffffe2, 27},  // 0xd6
    {0x00fffff2, 24},  // 0xd7
    {0x001fffe4, 21},  // 0xd8
    {0x001fffe5, 21},  // 0xd9
    {0x03ffffe8, 26},  // 0xda
    {0x03ffffe9, 26},  // 0xdb
    {0x0ffffffd, 28},  // 0xdc
    {0x07ffffe3, 27},  // 0xdd
    {0x07ffffe4, 27},  // 0xde
    {0x07ffffe5, 27},  // 0xdf
    {0x000fffec, 20},  // 0xe0
    {0x00fffff3, 24},  // 0xe1
    {0x000fffed, 20},  // 0xe2
    {0x001fffe6, 21},  // 0xe3
    {0x003fffe9, 22},  // 0xe4
    {0x001fffe7, 21},  // 0xe5
    {0x001fffe8, 21},  // 0xe6
    {0x007ffff3, 23},  // 0xe7
    {0x003fffea, 22},  // 0xe8
    {0x003fffeb, 22},  // 0xe9
    {0x01ffffee, 25},  // 0xea
    {0x01ffffef, 25},  // 0xeb
    {0x00fffff4, 24},  // 0xec
    {0x00fffff5, 24},  // 0xed
    {0x03ffffea, 26},  // 0xee
    {0x007ffff4, 23},  // 0xef
    {0x03ffffeb, 26},  // 0xf0
    {0x07ffffe6, 27},  // 0xf1
    {0x03ffffec, 26},  // 0xf2
    {0x03ffffed, 26},  // 0xf3
    {0x07ffffe7, 27},  // 0xf4
    {0x07ffffe8, 27},  // 0xf5
    {0x07ffffe9, 27},  // 0xf6
    {0x07ffffea, 27},  // 0xf7
    {0x07ffffeb, 27},  // 0xf8
    {0x0ffffffe, 28},  // 0xf9
    {0x07ffffec, 27},  // 0xfa
    {0x07ffffed, 27},  // 0xfb
    {0x07ffffee, 27},  // 0xfc
    {0x07ffffef, 27},  // 0xfd
    {0x07fffff0, 27},  // 0xfe
    {0x03ffffee, 26},  // 0xff
    {0x3fffffff, 30},  // EOS
};

// The code lengths of the 256 byte values alone, a quarter of the code
// table's size, for counting.
struct CodeLengths {
  uint8_t bits[256] = {};
};

constexpr CodeLengths BuildCodeLengths() {
  CodeLengths t;
  for (int s = 0; s < 256; ++s) t.bits[s] = kCodes[s].length;
  return t;
}

constexpr CodeLengths kCodeLengths = BuildCodeLengths();

constexpr int kMinLength = 5;
constexpr int kMaxLength = 30;
constexpr int kFastBits = 12;

// What the next kFastBits input bits start with: one or two whole codes.
struct FastEntry {
  uint8_t first;       // symbol of the first code
  uint8_t second;      // symbol of the second code
  uint8_t firstBits;   // length of the first code; 0 when it is longer than kFastBits
  uint8_t bothBits;    // length of both codes; 0 when the second does not fit
};

struct DecodeTables {
  // Symbols sorted by code; lengths begin at first[L] in that order.
  uint16_t sorted[257] = {};
  int first[kMaxLength + 2] = {};
  // Left-aligned (32-bit) end of the codes of each length, exclusive.
  uint64_t limit[kMaxLength + 1] = {};
  // Left-aligned start of the codes of each length.
  uint32_t start[kMaxLength + 1] = {};
  FastEntry fast[1 << kFastBits] = {};
};

// The symbol whose code starts the left-aligned 32-bit window, and its length.
constexpr int SymbolAt(const DecodeTables& t, uint32_t window, int& length) {
  length = kMinLength;
  while (length <= kMaxLength && window >= t.limit[length]) ++length;
  if (length > kMaxLength) return -1;
  return t.sorted[t.first[length] + ((window - t.start[length]) >> (32 - length))];
}

constexpr DecodeTables BuildDecodeTables() {
  DecodeTables t;
  int n = 0;
  for (int length = kMinLength; length <= kMaxLength; ++length) {
    t.first[length] = n;
    for (int s = 0; s < 257; ++s)
      if (kCodes[s].length == length) t.sorted[n++] = static_cast<uint16_t>(s);
  }
  t.first[kMaxLength + 1] = n;
  for (int length = kMinLength; length <= kMaxLength; ++length) {
    const int count = t.first[length + 1] - t.first[length];
    if (count == 0) {
      t.limit[length] = t.limit[length - 1];
      continue;
    }
    const CodeEntry& firstCode = kCodes[t.sorted[t.first[length]]];
    t.start[length] = firstCode.code << (32 - length);
    t.limit[length] = static_cast<uint64_t>(firstCode.code + count) << (32 - length);
  }
  // A code no longer than the bits it is read from is found exactly even
  // though the bits after them read as 0: the canonical order decides by the
  // leading bits alone.
  for (uint32_t index = 0; index < (1u << kFastBits); ++index) {
    const uint32_t window = index << (32 - kFastBits);
    int length = 0;
    const int symbol = SymbolAt(t, window, length);
    if (symbol < 0 || length > kFastBits) continue;
    FastEntry& e = t.fast[index];
    e.first = static_cast<uint8_t>(symbol);
    e.firstBits = static_cast<uint8_t>(length);
    int secondLength = 0;
    const int second = SymbolAt(t, window << length, secondLength);
    if (second >= 0 && length + secondLength <= kFastBits) {
      e.second = static_cast<uint8_t>(second);
      e.bothBits = static_cast<uint8_t>(length + secondLength);
    }
  }
  return t;
}

constexpr DecodeTables kDecode = BuildDecodeTables();

}  // namespace

uint32_t HpackHuffmanCodec::Code(int symbol) { return symbol < 0 || symbol > kEos ? 0 : kCodes[symbol].code; }

int HpackHuffmanCodec::CodeLength(int symbol) { return symbol < 0 || symbol > kEos ? 0 : kCodes[symbol].length; }

int64_t HpackHuffmanCodec::EncodedLength(const void* data, int len) {
  const auto* p = static_cast<const unsigned char*>(data);
  int64_t bits = 0;
  int i = 0;
  for (; i + 4 <= len; i += 4)
    bits += kCodeLengths.bits[p[i]] + kCodeLengths.bits[p[i + 1]] + kCodeLengths.bits[p[i + 2]] +
            kCodeLengths.bits[p[i + 3]];
  for (; i < len; ++i) bits += kCodeLengths.bits[p[i]];
  return (bits + 7) / 8;
}

int HpackHuffmanCodec::EncodeInto(const void* data, int len, unsigned char* dest) {
  const auto* p = static_cast<const unsigned char*>(data);
  unsigned char* out = dest;
  // Pending bits, right-aligned (bits above count are stale). Codes are at
  // most 30 bits, so after a flush at 32 the next one still fits 64 bits;
  // every 4 bytes written belong to the output.
  uint64_t bits = 0;
  int count = 0;
  for (int i = 0; i < len; ++i) {
    const CodeEntry& e = kCodes[p[i]];
    bits = (bits << e.length) | e.code;
    count += e.length;
    if (count >= 32) {
      count -= 32;
      byte_order::StoreBe32(out, static_cast<uint32_t>(bits >> count));
      out += 4;
    }
  }
  while (count >= 8) {
    count -= 8;
    *out++ = static_cast<unsigned char>(bits >> count);
  }
  if (count > 0) *out++ = static_cast<unsigned char>((bits << (8 - count)) | (0xFFu >> count));
  return static_cast<int>(out - dest);
}

int HpackHuffmanCodec::Encode(const void* data, int len, ByteString& out) {
  if (data == nullptr || len < 1) return kOk;
  const int64_t coded = EncodedLength(data, len);
  const int old = out.Length();
  if (coded > INT32_MAX - 1 - old) return kOutOfMemory;
  if (out.Resize(old + static_cast<int>(coded)) != kOk) return kOutOfMemory;
  EncodeInto(data, len, reinterpret_cast<unsigned char*>(out.MutableData()) + old);
  return kOk;
}

int HpackHuffmanCodec::DecodeInto(const unsigned char* data, int len, unsigned char* dest, int& produced,
                                  const char** reason) {
  const char* unused;
  if (reason == nullptr) reason = &unused;
  unsigned char* out = dest;
  uint64_t bits = 0;  // the next bitCount input bits, left-aligned, 0 after them
  int bitCount = 0;
  int next = 0;
  for (;;) {
    // While 8 input bytes remain, refill to at least 57 bits and take four
    // table steps of at most 12 bits each: those bits are all input, so no
    // step can meet the padding, and EOS (30 bits) is not in the table. A
    // code longer than 12 bits leaves it to the loop below for one symbol.
    // Both symbol bytes are written: the room left holds them.
    while (len - next >= 8) {
      if (bitCount <= 56) {
        const int take = (64 - bitCount) >> 3;
        bits |= byte_order::LoadBe64(data + next) >> bitCount;
        next += take;
        bitCount += 8 * take;
      }
      int step = 0;
      for (; step < 4; ++step) {
        const FastEntry& e = kDecode.fast[bits >> (64 - kFastBits)];
        if (e.firstBits == 0) break;
        const int two = e.bothBits != 0;
        const int used = two ? e.bothBits : e.firstBits;
        out[0] = e.first;
        out[1] = e.second;
        out += 1 + two;
        bits <<= used;
        bitCount -= used;
      }
      if (step < 4) break;
    }
    if (bitCount <= 56) {
      if (len - next >= 8) {
        // As many whole bytes as fit. The bits after bitCount are the input's
        // next bits, which the following load ORs in again unchanged.
        const int take = (64 - bitCount) >> 3;
        bits |= byte_order::LoadBe64(data + next) >> bitCount;
        next += take;
        bitCount += 8 * take;
      } else {
        while (bitCount <= 56 && next < len) {
          bits |= static_cast<uint64_t>(data[next++]) << (56 - bitCount);
          bitCount += 8;
        }
      }
    }
    if (bitCount == 0) break;
    const FastEntry& e = kDecode.fast[bits >> (64 - kFastBits)];
    if (e.bothBits != 0 && e.bothBits <= bitCount) {
      out[0] = e.first;
      out[1] = e.second;
      out += 2;
      bits <<= e.bothBits;
      bitCount -= e.bothBits;
      continue;
    }
    int length = e.firstBits;
    int symbol = e.first;
    if (length == 0) symbol = SymbolAt(kDecode, static_cast<uint32_t>(bits >> 32), length);
    if (symbol < 0) {
      *reason = "Huffman code not in the table";  // unreachable: every 32-bit window starts a code
      return kHttp2CompressionError;
    }
    if (length > bitCount) {
      // Only padding may remain: at most 7 bits, all of them 1.
      if (bitCount > 7) {
        *reason = "Huffman padding longer than 7 bits";
        return kHttp2CompressionError;
      }
      if ((bits >> (64 - bitCount)) != (1u << bitCount) - 1) {
        *reason = "Huffman padding that is not all 1-bits";
        return kHttp2CompressionError;
      }
      break;
    }
    if (symbol == kEos) {
      *reason = "EOS symbol inside a Huffman string";
      return kHttp2CompressionError;
    }
    *out++ = static_cast<unsigned char>(symbol);
    bits <<= length;
    bitCount -= length;
  }
  produced = static_cast<int>(out - dest);
  return kOk;
}

int HpackHuffmanCodec::Decode(const void* data, int len, ByteString& out, const char** reason) {
  if (data == nullptr || len < 1) return kOk;
  const int old = out.Length();
  const int64_t room = MaxDecodedLength(len);
  if (room > INT32_MAX - 1 - old) return kOutOfMemory;
  if (out.Resize(old + static_cast<int>(room)) != kOk) return kOutOfMemory;
  int produced = 0;
  const int rc = DecodeInto(static_cast<const unsigned char*>(data), len,
                            reinterpret_cast<unsigned char*>(out.MutableData()) + old, produced, reason);
  out.Resize(rc == kOk ? old + produced : old);
  return rc;
}

}  // namespace velquor
