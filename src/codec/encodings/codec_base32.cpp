// Base32 between codec streams (RFC 4648, standard and extended-hex
// alphabets).
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"

namespace velquor {

using codec_support::Fail;
using codec_support::SinkWriter;

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr char kExtendedHex[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
// Outside the range 0 to 31 of real values, so one lookup both checks and converts a character.
constexpr uint8_t kForeign = 0xFF;
// A multiple of five, so a full read leaves no partial group; whatever a read does leave over is
// padded at once.
constexpr int kBlockInput = 60;  // bytes of 96 characters

struct Base32Tables {
  uint8_t value[2][256];
};

constexpr Base32Tables MakeTables() {
  Base32Tables t{};
  for (int a = 0; a < 2; ++a) {
    // Filling first leaves lower case foreign, as only the alphabet's own 32 characters are then
    // given values.
    for (int c = 0; c < 256; ++c) t.value[a][c] = kForeign;
    const char* alphabet = a == 0 ? kStandard : kExtendedHex;
    for (int i = 0; i < 32; ++i) t.value[a][static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  }
  return t;
}

constexpr Base32Tables kTables = MakeTables();

inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The five bytes of eight values (foreign characters count as 255), of which
// the first `count` are kept.
inline void DecodeGroup(const uint8_t* v, uint8_t* out, int count) {
  // Eight times 5 bits make 40, and the casts drop the bits that belong to the byte before: M and
  // Z (12 and 25) give 12 << 3 | 25 >> 2 = 102, the letter f.
  const uint8_t b[5] = {static_cast<uint8_t>(v[0] << 3 | v[1] >> 2),
                        static_cast<uint8_t>(v[1] << 6 | v[2] << 1 | v[3] >> 4),
                        static_cast<uint8_t>(v[3] << 4 | v[4] >> 1),
                        static_cast<uint8_t>(v[4] << 7 | v[5] << 2 | v[6] >> 3),
                        static_cast<uint8_t>(v[6] << 5 | v[7])};
  std::memcpy(out, b, static_cast<std::size_t>(count));
}

}  // namespace

int CodecFunctions::Base32Encode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int extendedHex) {
  source.SetCompletionMark(1);
  const char* alphabet = extendedHex ? kExtendedHex : kStandard;
  // With a part limit the sink's size is checked after at most 60 bytes, otherwise up to 3840 are
  // encoded per read.
  const int readSize = maxPartSize != 0 ? kBlockInput : kBlockInput * 64;
  uint8_t in[kBlockInput * 64];
  SinkWriter out(sink);
  for (;;) {
    const int n = source.Read(in, readSize);
    if (n <= 0) break;
    char* p = out.Reserve((n + 4) / 5 * 8);
    int w = 0;
    int i = 0;
    for (; i + 5 <= n; i += 5) {
      const uint64_t v = (static_cast<uint64_t>(in[i]) << 32) | (static_cast<uint64_t>(in[i + 1]) << 24) |
                         (static_cast<uint64_t>(in[i + 2]) << 16) | (static_cast<uint64_t>(in[i + 3]) << 8) | in[i + 4];
      // The first character takes bits 39 to 35, the last one bits 4 to 0.
      for (int k = 0; k < 8; ++k) p[w + k] = alphabet[(v >> (35 - 5 * k)) & 31];
      w += 8;
    }
    if (i < n) {
      // 1 to 4 bytes: 2, 4, 5 or 7 characters, then "=" to eight.
      uint8_t t[5] = {0, 0, 0, 0, 0};
      std::memcpy(t, in + i, static_cast<std::size_t>(n - i));
      // The missing bytes count as zero bits: "fo" becomes MZXQ and four "=", the Q holding one
      // data bit and four zero bits.
      const uint64_t v = (static_cast<uint64_t>(t[0]) << 32) | (static_cast<uint64_t>(t[1]) << 24) |
                         (static_cast<uint64_t>(t[2]) << 16) | (static_cast<uint64_t>(t[3]) << 8) | t[4];
      static constexpr int kChars[5] = {0, 2, 4, 5, 7};
      const int chars = kChars[n - i];
      for (int k = 0; k < 8; ++k) p[w + k] = k < chars ? alphabet[(v >> (35 - 5 * k)) & 31] : '=';
      w += 8;
    }
    out.Commit(w);
    if (out.Flush() != 0) break;
    // Tested after Flush, so that the position takes in this block, and between blocks, so that no
    // group is split over two parts.
    if (maxPartSize != 0 && static_cast<uint64_t>(sink.Position()) > maxPartSize) {
      const int rc = sink.NextPart();
      if (rc != 0) return Fail(source, rc);
    }
  }
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::Base32Decode(CodecStream& source, CodecStream& sink, int extendedHex) {
  source.SetCompletionMark(1);
  const uint8_t* table = kTables.value[extendedHex ? 1 : 0];
  char buf[1017 + 1];
  // A line of 1017 characters plus 7 carried ones makes 128 groups, 640 bytes, so the output of
  // one line fits.
  uint8_t out[700];
  uint8_t values[8];
  int g = 0;  // characters of the group begun, which may span lines
  bool padded = false;
  for (;;) {
    const int n = source.ReadLine(buf, 1017);
    if (n <= 0) break;
    int written = 0;
    for (int pos = 0; pos < n; ++pos) {
      const uint8_t c = static_cast<uint8_t>(buf[pos]);
      if (table[c] == kForeign) {
        // Blanks and line ends are skipped, "=" pads the end; nothing else
        // belongs to Base32 text.
        if (IsBlank(c)) continue;
        // Returns before the write below, so the bytes decoded from this line are not written,
        // while those of earlier lines already were.
        if (c != '=') return kCodecInvalidBase32;
        // The number of "=" is not counted: the characters before them decide alone whether the
        // length is valid.
        padded = true;
        continue;
      }
      if (padded) return kCodecInvalidBase32;
      values[g++] = table[c];
      if (g == 8) {
        DecodeGroup(values, out + written, 5);
        written += 5;
        g = 0;
      }
    }
    if (written > 0) sink.WriteString(out, written);
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  // A final group of 2, 4, 5 or 7 characters gives 1, 2, 3 or 4 bytes; no
  // Base32 text ends in a group of 1, 3 or 6.
  static constexpr int kTailBytes[8] = {0, -1, 1, -1, 2, 3, -1, 4};
  if (kTailBytes[g] < 0) return kCodecInvalidBase32;
  // Zeros stand in for the missing characters and only whole bytes are kept: MZXQ gives 2 bytes,
  // and its last four bits are dropped unchecked.
  for (int i = g; i < 8; ++i) values[i] = 0;
  if (kTailBytes[g] > 0) {
    DecodeGroup(values, out, kTailBytes[g]);
    sink.WriteString(out, kTailBytes[g]);
  }
  return codec_support::FinishDecode(source, sink);
}

}  // namespace velquor
