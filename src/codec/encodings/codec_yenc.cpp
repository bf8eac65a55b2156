// yEnc between codec streams: one part on encoding; every block of the input
// on decoding, each checked against the size and the CRC-32 that its "=yend"
// line gives.
#include <cstdio>
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "crypto/hash/crc32.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

using codec_support::Fail;
using codec_support::SinkWriter;

namespace {

constexpr int kLineLength = 128;

// Finds `needle` in the n bytes at `text`; its offset or -1.
int Find(const char* text, int n, const char* needle) {
  const int m = static_cast<int>(std::strlen(needle));
  for (int i = 0; i + m <= n; ++i)
    if (std::memcmp(text + i, needle, static_cast<std::size_t>(m)) == 0) return i;
  return -1;
}

// A field of a header or trailer line: the text after `key` up to a blank,
// tab, line end or the end of the line. False when the key is missing.
bool Field(const char* line, int n, const char* key, const char*& value, int& length) {
  const int at = Find(line, n, key);
  if (at < 0) return false;
  int i = at + static_cast<int>(std::strlen(key));
  value = line + i;
  for (; i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n'; ++i) {
  }
  length = static_cast<int>(line + i - value);
  return true;
}

// The CRC field of an "=yend" line: 1 to 8 hexadecimal digits (either case).
// 0 when the field is absent (yEnc 1.3 makes it optional), 1 when it holds a
// number, -1 when it holds something else.
int CrcField(const char* line, int n, const char* key, uint32_t& value) {
  const char* text = nullptr;
  int length = 0;
  if (!Field(line, n, key, text, length)) return 0;
  value = 0;
  for (int i = 0; i < length; ++i) {
    const int v = HexDigitValue(static_cast<unsigned char>(text[i]));
    if (v < 0) return -1;
    value = value << 4 | static_cast<uint32_t>(v);
  }
  return length >= 1 && length <= 8 ? 1 : -1;
}

// The size field of an "=yend" line, as CrcField answers (decimal digits).
int SizeField(const char* line, int n, int64_t& value) {
  const char* text = nullptr;
  int length = 0;
  if (!Field(line, n, " size=", text, length)) return 0;
  value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > (int64_t{1} << 50)) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return length >= 1 ? 1 : -1;
}

// "=yend" ends the line or is followed by a blank: the trailer.
bool IsTrailer(const char* line, int n) {
  if (n < 5 || std::memcmp(line, "=yend", 5) != 0) return false;
  return n == 5 || line[5] == ' ' || line[5] == '\t' || line[5] == '\r' || line[5] == '\n';
}

enum class YencState { kSearching, kPartHeader, kData };

}  // namespace

int CodecFunctions::YencEncode(CodecStream& source, CodecStream& sink, const char* nameSource, uint64_t) {
  source.SetCompletionMark(1);
  ByteString data;
  char piece[1022 + 1];
  for (;;) {
    const int n = source.ReadLine(piece, 1022);
    if (n <= 0) break;
    if (data.AppendBytes(piece, n) != 0) return Fail(source, 200);
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  // The header names the file after its last "\" or "/", trimmed.
  ByteString header;
  header.Format("=ybegin line=%d size=%d", kLineLength, data.Length());
  if (nameSource != nullptr && nameSource[0] != '\0') {
    const char* name = CodecFunctions::BaseName(nameSource);
    int len = static_cast<int>(std::strlen(name));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (len > 0 && blank(*name)) ++name, --len;
    while (len > 0 && blank(name[len - 1])) --len;
    header.AppendText(" name=");
    header.AppendBytes(name, len);
  }
  header.AppendText("\r\n");
  sink.WriteString(header.Data(), header.Length());
  SinkWriter out(sink);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.Data());
  const int total = data.Length();
  int column = 0;
  for (int i = 0; i < total; ++i) {
    const uint8_t o = static_cast<uint8_t>(p[i] + 42);
    if (o == 0 || o == '\n' || o == '\r' || o == '=' || o == '.') {
      out.Put('=');
      out.Put(static_cast<char>(o + 64));
      column += 2;
    } else {
      out.Put(static_cast<char>(o));
      ++column;
    }
    if (column >= kLineLength) {
      out.Write("\r\n", 2);
      column = 0;
    }
  }
  if (column > 0) out.Write("\r\n", 2);
  char trailer[64];
  const int n = std::snprintf(trailer, sizeof trailer, "=yend size=%d crc32=%x", total,
                              Crc32Update(0, data.Data(), static_cast<std::size_t>(total)));
  out.Write(trailer, n);
  out.Flush();
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::YencDecode(CodecStream& source, CodecStream& sink, ByteString* foundName) {
  source.SetCompletionMark(1);
  char line[1022 + 1];
  uint8_t decoded[1022];
  YencState state = YencState::kSearching;
  uint32_t partCrc = 0;
  uint32_t totalCrc = 0;
  int64_t blockBytes = 0;  // decoded since the block or part began
  bool anyInput = false;
  bool anyBlock = false;
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    if (n <= 0) break;
    anyInput = true;
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
    if (state == YencState::kSearching) {
      const int at = Find(line, n, "=ybegin ");
      if (at < 0) continue;
      anyBlock = true;
      const int name = Find(line + at, n - at, " name=");
      if (name >= 0 && foundName != nullptr) {
        const int from = at + name + 6;
        if (codec_support::DataFileBaseName(line + from, n - from, *foundName) != 0) return Fail(source, 200);
      }
      state = Find(line + at, n - at, " part=") >= 0 ? YencState::kPartHeader : YencState::kData;
      blockBytes = 0;
      continue;
    }
    if (state == YencState::kPartHeader) {
      if (Find(line, n, "=ypart ") >= 0) state = YencState::kData;
      continue;
    }
    if (IsTrailer(line, n)) {
      // The size and the CRC are checked when the trailer gives them.
      int64_t size = 0;
      const int sized = SizeField(line, n, size);
      if (sized < 0 || (sized > 0 && size != blockBytes)) return Fail(source, kCodecYencSizeMismatch);
      const bool part = Find(line, n, " part=") >= 0;
      uint32_t field = 0;
      const int crc = CrcField(line, n, part ? " pcrc32=" : " crc32=", field);
      if (crc < 0 || (crc > 0 && field != (part ? partCrc : totalCrc))) return Fail(source, kCodecYencCrcMismatch);
      partCrc = 0;
      state = YencState::kSearching;
      continue;
    }
    int end = n;
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
    if (end > 0 && line[end - 1] == '=') return Fail(source, kCodecYencEscapeAtEnd);
    int w = 0;
    for (int i = 0; i < end; ++i) {
      uint8_t c = static_cast<uint8_t>(line[i]);
      if (c == '\r' || c == '\n') continue;
      if (c == '=') c = static_cast<uint8_t>(line[++i] - 64);
      decoded[w++] = static_cast<uint8_t>(c - 42);
    }
    partCrc = Crc32Update(partCrc, decoded, static_cast<std::size_t>(w));
    totalCrc = Crc32Update(totalCrc, decoded, static_cast<std::size_t>(w));
    blockBytes += w;
    if (w > 0) sink.WriteString(decoded, w);
  }
  if (state != YencState::kSearching) return Fail(source, kCodecYencEndMissing);
  // Input that holds no block at all is not yEnc data.
  if (anyInput && !anyBlock && source.Error() == 0) return Fail(source, kCodecYencBeginMissing);
  return codec_support::FinishDecode(source, sink);
}

}  // namespace velquor
