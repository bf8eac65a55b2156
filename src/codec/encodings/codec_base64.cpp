// Base64 between codec streams, on the shared group routines.
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "foundation/strings/base64_blocks.h"

namespace velquor {

using codec_support::Fail;
using codec_support::SinkWriter;

namespace {

constexpr int kLineInput = 54;  // bytes of one 72-character line

inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The bytes of the 2 or 3 characters (values) left at the end of the input.
int DecodeTail(const uint8_t* v, int count, uint8_t* out) {
  // A single leftover character holds only 6 bits, no whole byte, and is dropped without an error.
  // Z and g (25 and 32) give 25 << 2 | 32 >> 4 = 102, the letter f.
  if (count < 2) return 0;
  out[0] = static_cast<uint8_t>(v[0] << 2 | v[1] >> 4);
  if (count < 3) return 1;
  out[1] = static_cast<uint8_t>(v[1] << 4 | v[2] >> 2);
  return 2;
}

}  // namespace

int CodecFunctions::Base64Encode(CodecStream& source, CodecStream& sink, uint64_t maxPartSize, int lineBreaks,
                                 int padding, int urlSafe) {
  source.SetCompletionMark(1);
  if (urlSafe) padding = lineBreaks = 0;
  // Keeps room for one more line, 72 characters and CR LF: a maxPartSize of 1000 moves on once the
  // position passes 924. At 76 or less the limit is 0, so any position above zero ends the part.
  const uint64_t partLimit = maxPartSize > 76 ? maxPartSize - 76 : 0;
  // Line by line when parts are cut, else many lines per read.
  const int readSize = maxPartSize != 0 ? kLineInput : kLineInput * 64;
  const char* alphabet = base64::Alphabet(urlSafe != 0);
  uint8_t in[kLineInput * 64];
  SinkWriter out(sink);
  bool first = true;
  for (;;) {
    const int n = source.Read(in, readSize);
    if (n <= 0) break;
    for (int off = 0; off < n; off += kLineInput) {
      const int len = n - off < kLineInput ? n - off : kLineInput;
      // The break goes in front of each line but the first, so the text does not end with one.
      if (!first && lineBreaks) out.Write("\r\n", 2);
      first = false;
      const int groups = len / 3;
      char* line = out.Reserve(76);
      base64::EncodeGroups(in + off, static_cast<std::size_t>(groups), line, urlSafe != 0);
      int w = groups * 4;
      const int rest = len - groups * 3;
      if (rest > 0) {
        const uint8_t* t = in + off + groups * 3;
        // A missing second byte counts as zero: the byte 0x66 gives the values 25 and 32, so "Zg",
        // and with padding "Zg==".
        const uint32_t v = (static_cast<uint32_t>(t[0]) << 16) | (rest > 1 ? static_cast<uint32_t>(t[1]) << 8 : 0);
        line[w++] = alphabet[v >> 18];
        line[w++] = alphabet[(v >> 12) & 0x3F];
        if (rest > 1) line[w++] = alphabet[(v >> 6) & 0x3F];
        if (padding) {
          if (rest == 1) line[w++] = '=';
          line[w++] = '=';
        }
      }
      out.Commit(w);
    }
    // A sink that refuses bytes ends the encoding.
    if (out.Flush() != 0) break;
    if (maxPartSize != 0 && static_cast<uint64_t>(sink.Position()) > partLimit) {
      const int rc = sink.NextPart();
      if (rc != 0) return Fail(source, rc);
    }
  }
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::Base64Decode(CodecStream& source, CodecStream& sink, int strict, int urlSafe) {
  source.SetCompletionMark(1);
  const uint8_t* table = base64::ValueTable(urlSafe != 0);
  // Up to three characters carried from the line before, then the line.
  char buf[1024 + 1];
  // Carried characters and line together stay within 1021, so at most 255 groups, 765 bytes, come
  // from one pass.
  uint8_t out[800];
  uint8_t values[4];
  int carry = 0;
  for (;;) {
    const int n = source.ReadLine(buf + carry, 1021 - carry);
    if (n <= 0) break;
    int start = carry;
    int end = carry + n;
    // Blanks that open the line are dropped; so is everything after its last
    // alphabet character (line end, padding, trailing blanks).
    while (start < end && (buf[start] == ' ' || buf[start] == '\t')) ++start;
    while (end > start && table[static_cast<uint8_t>(buf[end - 1])] == base64::kNotInAlphabet) --end;
    // Closes the gap after the carried characters: with 2 carried and 2 blanks, the text moves
    // from index 4 to 2 and end drops by 2.
    if (start > carry) {
      std::memmove(buf + carry, buf + start, static_cast<std::size_t>(end - start));
      end -= start - carry;
    }
    for (int i = 0; i < carry; ++i) values[i] = table[static_cast<uint8_t>(buf[i])];
    int g = carry;
    int pos = carry;
    int written = 0;
    int refused = 0;
    while (pos < end) {
      // Whole groups can be taken in bulk only from a group boundary; otherwise single characters
      // are added until the open group is complete.
      if (g == 0) {
        const std::size_t groups = base64::DecodeGroups(reinterpret_cast<const uint8_t*>(buf) + pos,
                                                        static_cast<std::size_t>(end - pos), out + written, urlSafe != 0);
        pos += static_cast<int>(groups * 4);
        written += static_cast<int>(groups * 3);
        if (pos >= end) break;
      }
      const uint8_t c = static_cast<uint8_t>(buf[pos++]);
      uint8_t v = table[c];
      if (v == base64::kNotInAlphabet) {
        if (strict) {
          refused = 1;
          break;
        }
        if (IsBlank(c)) continue;
      }
      // The open group is kept at the front of buf for the next line; g is below pos here, so no
      // unread character is overwritten. After "Zm9vYg" the Y and g lie at 0 and 1, and the next
      // line is read in behind them.
      buf[g] = static_cast<char>(c);
      values[g++] = v;
      if (g == 4) {
        out[written++] = static_cast<uint8_t>(values[0] << 2 | values[1] >> 4);
        out[written++] = static_cast<uint8_t>(values[1] << 4 | values[2] >> 2);
        out[written++] = static_cast<uint8_t>(values[2] << 6 | values[3]);
        g = 0;
      }
    }
    carry = g;
    // Bytes ahead of a refused character are still written, and a sink error takes precedence over
    // kCodecInvalidBase64.
    if (written > 0) sink.WriteString(out, written);
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
    if (refused) return kCodecInvalidBase64;
  }
  for (int i = 0; i < carry; ++i) values[i] = table[static_cast<uint8_t>(buf[i])];
  // Padding was dropped with the line ends, so carry alone decides: 2 gives one byte, 3 gives two.
  const int tail = DecodeTail(values, carry, out);
  if (tail > 0) sink.WriteString(out, tail);
  return codec_support::FinishDecode(source, sink);
}

}  // namespace velquor
