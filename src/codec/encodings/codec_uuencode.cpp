// UUencode between codec streams, with optional numbered parts.
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/io/file_paths.h"

namespace velquor {

using codec_support::Fail;

namespace {

constexpr int kLineBytes = 45;
constexpr uint64_t kPartMargin = 235;

inline char UuChar(int v) { return v == 0 ? '`' : static_cast<char>(v + 32); }
inline int UuValue(unsigned char c) { return (c - 32) & 63; }

int WritePartLine(CodecStream& sink, const char* format, unsigned k, unsigned total) {
  char line[96];
  const int n = std::snprintf(line, sizeof line, format, k, total);
  return sink.WriteString(line, n);
}

constexpr char kPartLine[] = "------------ Part %u of %u ------------\r\n";
constexpr char kEndOfPartLine[] = "-------- End of part %u of %u --------\r\n";

// Trailing blanks and line ends off the n bytes at `line`; the new length.
int TrimLineEnd(const char* line, int n) {
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r' || line[n - 1] == '\n')) --n;
  return n;
}

// The name to create for the decoded data: the caller's output name, a
// directory of the caller's (a name ending in a separator) holding the base
// name of the "begin" line, or that base name alone. With the directory,
// root is set to it: the base name, which came with the data, is opened
// beneath it. 0, 3 (no usable name) or 200.
int ChooseOutputName(ByteString* outputName, const ByteString& baseName, ByteString& path, ByteString& root) {
  root.Clear();
  if (baseName.Length() == 0 && (outputName == nullptr || outputName->Length() == 0)) return kCodecCannotCreate;
  if (outputName == nullptr) return path.CopyFrom(baseName);
  const int len = outputName->Length();
  if (len == 0) {
    if (outputName->CopyFrom(baseName) != 0) return 200;
    return path.CopyFrom(baseName);
  }
  const char last = (*outputName)[len - 1];
  if (last == '\\' || last == '/') {
    if (baseName.Length() == 0) return kCodecCannotCreate;
    if (root.Assign(outputName->Data(), len - 1) != 0) return 200;
    if (len == 1) root.Assign("/");
    const int rc = JoinConfinedPath(root.CStr(), baseName.CStr(), path, ConfinedUse::kWrite);
    if (rc == 200) return 200;
    if (rc != 0) return kCodecCannotCreate;
    return outputName->CopyFrom(path);
  }
  return path.CopyFrom(*outputName);
}

}  // namespace

int CodecFunctions::UuEncode(CodecStream& source, CodecStream& sink, const char* fileName, const char* mode,
                             uint16_t partCount, uint64_t maxPartSize) {
  if (fileName == nullptr || fileName[0] == '\0') return kCodecUuNameMissing;
  const unsigned parts = partCount;
  const uint64_t limit = parts > 0 ? (maxPartSize > kPartMargin ? maxPartSize - kPartMargin : 0) : maxPartSize;
  unsigned part = 1;
  if (parts > 0) WritePartLine(sink, kPartLine, part, parts);
  source.SetCompletionMark(1);
  sink.WriteString("begin ", 6);
  sink.WriteString(mode != nullptr ? mode : "", 0);
  sink.WriteString(" ", 1);
  sink.WriteString(fileName, 0);
  sink.WriteString("\r\n", 2);
  uint8_t in[kLineBytes];
  char line[2 + kLineBytes / 3 * 4 + 2];
  for (;;) {
    const int n = source.Read(in, kLineBytes);
    if (n <= 0) break;
    // The bytes that complete the last group carry no data: zeros.
    if (n % 3 != 0) std::memset(in + n, 0, static_cast<std::size_t>(3 - n % 3));
    int w = 0;
    line[w++] = static_cast<char>(n + 32);
    for (int i = 0; i < n; i += 3) {
      line[w++] = UuChar(in[i] >> 2);
      line[w++] = UuChar((in[i] & 3) << 4 | in[i + 1] >> 4);
      line[w++] = UuChar((in[i + 1] & 15) << 2 | in[i + 2] >> 6);
      line[w++] = UuChar(in[i + 2] & 63);
    }
    line[w++] = '\r';
    line[w++] = '\n';
    if (sink.WriteString(line, w) != 0) break;
    if (parts > 0 && static_cast<uint64_t>(sink.Position()) > limit) {
      WritePartLine(sink, kEndOfPartLine, part, parts);
      const int rc = sink.NextPart();
      if (rc != 0) return Fail(source, rc);
      ++part;
      WritePartLine(sink, kPartLine, part, parts);
    }
  }
  if (source.Error() == 0 || source.Error() == kCodecNoMoreParts) {
    sink.WriteString("`\r\nend\r\n", 8);
    if (parts > 0) WritePartLine(sink, kEndOfPartLine, part, parts);
  }
  return codec_support::FinishEncode(source, sink);
}

int CodecFunctions::UuDecode(CodecStream& source, CodecStream& sink, ByteString* outputName, ByteString* foundName,
                             int lineCheck, char* mode, int sinkOpen) {
  source.SetCompletionMark(1);
  char line[1023 + 1];
  int n = 0;
  bool any = false;
  for (;;) {
    n = source.ReadLine(line, 1023);
    if (n <= 0) return any ? Fail(source, kCodecUuBeginMissing) : 0;
    any = true;
    if (n >= 6 && std::memcmp(line, "begin ", 6) == 0) break;
  }
  // "begin <mode> <name>": the octal digits, blanks, then the name.
  const int end = TrimLineEnd(line, n);
  int pos = 6;
  int modeLength = 0;
  for (; pos < end && line[pos] >= '0' && line[pos] <= '7'; ++pos)
    if (modeLength < 9) {
      if (mode != nullptr) mode[modeLength] = line[pos];
      ++modeLength;
    }
  if (mode != nullptr) mode[modeLength] = '\0';
  while (pos < end && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  ByteString baseName;
  if (codec_support::DataFileBaseName(line + pos, end - pos, baseName) != 0) return Fail(source, 200);
  if (foundName != nullptr && foundName->CopyFrom(baseName) != 0) return Fail(source, 200);
  if (!sinkOpen) {
    ByteString path, root;
    int rc = ChooseOutputName(outputName, baseName, path, root);
    if (rc != 0) return Fail(source, rc);
    const int64_t expected = source.TotalSize() * 45 / 46 * 3 / 4 + 1;
    rc = root.IsEmpty() ? sink.Open(path.CStr(), O_WRONLY | O_CREAT, 1, expected)
                        : sink.OpenBeneath(root.CStr(), baseName.CStr(), O_WRONLY | O_CREAT, 1, expected);
    if (rc != 0) return Fail(source, rc);
  }
  source.SetCompletionMark(1);
  int longest = 0;
  bool sawShorter = false;
  bool lastWasEnd = false;
  bool skipped = false;  // the line check passed over a line
  bool decoded = false;  // a data line was decoded
  uint8_t out[64];
  for (;;) {
    n = source.ReadLine(line, 1023);
    if (n <= 0) return Fail(source, kCodecShortUuFile);
    lastWasEnd = n == 4 && std::memcmp(line, "end\n", 4) == 0;
    const unsigned char lengthChar = static_cast<unsigned char>(line[0]);
    const int count = UuValue(lengthChar);
    if (lineCheck) {
      bool usable = lengthChar != ' ' && (n == 4 * ((count + 2) / 3) + 2 || (count == 0 && sawShorter));
      for (int i = 0; usable && i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        usable = (c >= 32 && c <= 96) || c == '\n';
      }
      if (longest > 0 && n < longest) sawShorter = true;
      if (n > longest) longest = n;
      if (!usable) {
        // "end" before the zero-length line: the data ended early.
        if (lastWasEnd) return Fail(source, kCodecShortUuFile);
        skipped = true;
        continue;
      }
    }
    if (count == 0) {
      // Lines that were all passed over hold no data: not uuencoded text.
      if (skipped && !decoded) return Fail(source, kCodecShortUuFile);
      break;
    }
    decoded = true;
    // Characters missing from a short line count as zero.
    int w = 0;
    for (int g = 0; w < count; ++g) {
      int v[4];
      for (int k = 0; k < 4; ++k) {
        const int at = 1 + 4 * g + k;
        v[k] = at < n && line[at] != '\n' ? UuValue(static_cast<unsigned char>(line[at])) : 0;
      }
      const uint8_t bytes[3] = {static_cast<uint8_t>(v[0] << 2 | v[1] >> 4), static_cast<uint8_t>(v[1] << 4 | v[2] >> 2),
                                static_cast<uint8_t>(v[2] << 6 | v[3])};
      for (int k = 0; k < 3 && w < count; ++k) out[w++] = bytes[k];
    }
    sink.WriteString(out, w);
    // A sink that takes no more (full memory, failed file write) ends the decoding.
    const int rc = sink.TakeError();
    if (rc != 0) return Fail(source, rc);
  }
  if (!lastWasEnd) {
    n = source.ReadLine(line, 1023);
    if (n <= 0) return Fail(source, kCodecUuEndMissing);
  }
  return codec_support::FinishDecode(source, sink);
}

}  // namespace velquor
