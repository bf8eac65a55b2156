// Decoding of RFC 2047 encoded words and RFC 2231 parameter values.
#include "foundation/text/charset_converter.h"

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "platform/charsets/charsets.h"

namespace velquor {
namespace {

// Index of the first c in p[from..len), or -1.
int FindByte(const char* p, int len, int from, char c) {
  // Starting at `from` lets callers step over bytes already matched; a `from` at or past len finds
  // nothing and gives -1.
  for (int i = from; i < len; ++i) {
    if (p[i] == c) return i;
  }
  return -1;
}

// Index of the first "?=" starting in p[from..len), or -1.
int FindWordEnd(const char* p, int len, int from) {
  // The bound i + 1 < len keeps the two-byte comparison inside the buffer, so a '?' as the last
  // byte is no match.
  for (int i = from; i + 1 < len; ++i) {
    if (p[i] == '?' && p[i + 1] == '=') return i;
  }
  return -1;
}

bool IsHeaderSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int CharsetConverter::ConvertFromCharset(ByteString& bytes, const char* charsetName, int codePage) {
  // Each of these cases counts as success with the bytes untouched, so callers need no test of
  // their own before calling. A negative codePage asks for decoding alone.
  if (codePage < 0 || charsetName == nullptr || *charsetName == 0 || bytes.IsEmpty()) return kOk;
  const int from = platform::CharsetFromName(charsetName);
  const int to = platform::CharsetFromCodePage(codePage);
  if (from == platform::kNoCharset || to == platform::kNoCharset) return kOk;
  // Room for the worst case: four bytes for every input byte (a single-byte
  // charset whose characters take three UTF-8 bytes, or UTF-32), and a NUL.
  const int64_t room = static_cast<int64_t>(bytes.Length()) * 4 + 1;
  // The product is taken in 64 bits, so it can't wrap before this test. A length of 536870911
  // still passes; one byte more gives 2147483649, and the bytes are kept unconverted.
  if (room > INT32_MAX - 1) return kOk;
  ByteString work;
  if (work.Resize(static_cast<int>(room)) != kOk) return kOutOfMemory;
  std::size_t produced = 0;
  // Conversion goes into a separate buffer, so a failure halfway leaves the caller's bytes as they
  // were.
  if (!platform::ConvertCharset(from, to, bytes.Bytes(), static_cast<std::size_t>(bytes.Length()),
                                reinterpret_cast<unsigned char*>(work.MutableData()), static_cast<std::size_t>(room),
                                &produced)) {
    return kOk;
  }
  const void* nul = std::memchr(work.Data(), 0, produced);
  if (nul != nullptr) produced = static_cast<std::size_t>(static_cast<const char*>(nul) - work.Data());
  return bytes.Assign(work.Data(), static_cast<int>(produced));
}

int CharsetConverter::DecodeEncodedWordText(ByteString& word) {
  const char* p = word.Data();
  const int len = word.Length();
  if (len < 2 || p[0] != '=' || p[1] != '?' || p[len - 2] != '?' || p[len - 1] != '=') return kOk;
  // The search begins at 2, past the opening "=?", so q1 is the mark that ends the charset name.
  // The encoding letter and the next mark must follow at q1 + 1 and q1 + 2.
  const int q1 = FindByte(p, len, 2, '?');
  // The third question mark must come before the closing "?=".
  if (q1 < 0 || q1 + 2 > len - 2) return kOk;
  const char letter = p[q1 + 1];
  const bool base64 = letter == 'B' || letter == 'b';
  if ((!base64 && letter != 'Q' && letter != 'q') || p[q1 + 2] != '?') return kOk;
  const int start = q1 + 3;
  const int end = len - 2;
  if (start > end) return kOk;
  ByteString text;
  if (text.Assign(p + start, end - start) != kOk) return kOutOfMemory;
  if (base64) {
    if (text.DecodeBase64(0, 0, 0) != kOk) return kOutOfMemory;
  } else {
    char* t = text.MutableData();
    for (int i = 0; i < text.Length(); ++i) {
      // Underscores must become spaces before the quoted-printable step. Afterwards, a literal
      // underscore written as =5F could not be told from one that stands for a space.
      if (t[i] == '_') t[i] = ' ';
    }
    if (text.DecodeQuotedPrintable() != kOk) return kOutOfMemory;
  }
  return word.Assign(text.Data(), text.Length());
}

// Relies on NUL-terminated strings: the prefix tests stop at the first mismatch, so a short rest
// is not read past its NUL. Failures, lack of memory included, also give 0 with consumed still 0,
// and the caller then goes on from the same position.
int CharsetConverter::NextAdjacentWord(const char* rest, const char* charset, int& consumed, ByteString& bytes) {
  consumed = 0;
  bytes.Clear();
  if (rest == nullptr || charset == nullptr) return 0;
  int sep = -1;
  if (rest[0] == '\r' && rest[1] == '\n' && (rest[2] == ' ' || rest[2] == '\t') && rest[3] == '=' && rest[4] == '?') {
    sep = 3;
  } else if (rest[0] == '\n' && (rest[1] == ' ' || rest[1] == '\t') && rest[2] == '=' && rest[3] == '?') {
    sep = 2;
  } else if (rest[0] == '=' && rest[1] == '?') {
    sep = 0;
  }
  if (sep < 0) return 0;
  const char* word = rest + sep;
  const int nameLength = static_cast<int>(std::strlen(charset));
  // The comparison is case-sensitive, and the '?' after the name keeps a longer name with the same
  // beginning from matching. A word refused here is still decoded by DecodeEncodedWords, but
  // converted on its own.
  if (std::strncmp(word + 2, charset, static_cast<std::size_t>(nameLength)) != 0 || word[2 + nameLength] != '?') {
    return 0;
  }
  const int prefix = nameLength + 3;
  const int wordLength = static_cast<int>(std::strlen(word));
  if (wordLength < prefix + 2) return 0;
  // The search starts past the name, the encoding letter and its '?'. That '?' followed by a text
  // beginning with '=' would otherwise pass for the end of the word.
  const int end = FindWordEnd(word, wordLength, prefix + 2);
  if (end < 0) return 0;
  if (bytes.Assign(word, end + 2) != kOk) return 0;
  if (DecodeEncodedWordText(bytes) != kOk) {
    bytes.Clear();
    return 0;
  }
  // Covers the fold, the word and its "?=": for "\r\n =?x?Q?a?=" sep is 3 and end is 7, so 12
  // characters are consumed.
  consumed = sep + end + 2;
  return 1;
}

// Builds the result in out and replaces text only at the end, because p points into text
// throughout. Blanks that follow a word wait in pending until the next character shows whether
// another word comes.
int CharsetConverter::DecodeEncodedWords(ByteString& text, int codePage) {
  const char* p = text.Data();
  const int len = text.Length();
  ByteString out, pending, word, next, charset;
  bool afterWord = false;
  int i = 0;
  while (i < len) {
    if (p[i] == '=' && i + 1 < len && p[i + 1] == '?') {
      const int q1 = FindByte(p, len, i + 2, '?');
      const int q2 = q1 < 0 ? -1 : FindByte(p, len, q1 + 1, '?');
      // Searching from q2 + 1 matters for Q text that opens with an escape: in "=?x?Q?=41?=" the
      // bytes at 5 and 6 are "?=" too, but the real end is at 9.
      const int end = q2 < 0 ? -1 : FindWordEnd(p, len, q2 + 1);
      // No complete word starts here, so the withheld blanks and the '=' are ordinary text. Only
      // one character is passed, and the scan resumes at the '?'.
      if (end < 0) {
        if (out.AppendString(pending) != kOk || out.AppendChar('=') != kOk) return kOutOfMemory;
        pending.Clear();
        afterWord = false;
        ++i;
        continue;
      }
      if (word.Assign(p + i, end + 2 - i) != kOk || charset.Assign(p + i + 2, q1 - i - 2) != kOk) return kOutOfMemory;
      if (DecodeEncodedWordText(word) != kOk) return kOutOfMemory;
      int pos = end + 2;
      int consumed = 0;
      // The raw bytes of neighbouring words are gathered before the conversion below, since a
      // multibyte character may be split between two words and neither half would convert alone.
      while (pos < len && NextAdjacentWord(p + pos, charset.Data(), consumed, next)) {
        if (word.AppendString(next) != kOk) return kOutOfMemory;
        pos += consumed;
      }
      if (ConvertFromCharset(word, charset.Data(), codePage) != kOk) return kOutOfMemory;
      if (out.AppendString(word) != kOk) return kOutOfMemory;
      // Another word has followed, so the blanks held since the last one are dropped.
      pending.Clear();
      afterWord = true;
      i = pos;
      continue;
    }
    const char c = p[i++];
    if (afterWord && IsHeaderSpace(c)) {
      if (pending.AppendChar(c) != kOk) return kOutOfMemory;
    } else {
      // Ordinary text follows the word, so the blanks between them belong to the text and are
      // written first.
      if (afterWord && out.AppendString(pending) != kOk) return kOutOfMemory;
      if (out.AppendChar(c) != kOk) return kOutOfMemory;
      pending.Clear();
      afterWord = false;
    }
  }
  return text.Assign(out.Data(), out.Length());
}

int CharsetConverter::DecodeRfc2231Value(ByteString& value, int codePage) {
  ByteString charset;
  const char* v = value.Data();
  const char* first = std::strchr(v, '\'');
  const char* last = std::strrchr(v, '\'');
  int skip = 0;
  // Two different quotes are needed to mark a charset. With fewer, the whole value is taken as
  // text without conversion. For "utf-8'en'%e2%82%ac" the charset is "utf-8" and skip is 9.
  if (first != nullptr && last != nullptr && first != last) {
    if (charset.Assign(v, static_cast<int>(first - v)) != kOk) return kOutOfMemory;
    skip = static_cast<int>(last - v) + 1;
  }
  const char* rest = v + skip;
  const int restLength = static_cast<int>(std::strlen(rest));
  if (restLength == 0) return value.Assign("", 0);
  ByteString decoded;
  // Decoding never lengthens the text, so restLength bytes are enough. The buffer is separate
  // because rest points into value.
  if (decoded.Resize(restLength) != kOk) return kOutOfMemory;
  char* d = decoded.MutableData();
  int w = 0;
  for (int i = 0; i < restLength;) {
    if (rest[i] == '%' && i + 2 < restLength) {
      const int hi = HexDigitValue(static_cast<unsigned char>(rest[i + 1]));
      const int lo = HexDigitValue(static_cast<unsigned char>(rest[i + 2]));
      // If either digit is rejected, the three characters still become one byte, 0xFF: "%4G" gives
      // 0xFF, not the literal text.
      d[w++] = static_cast<char>(hi < 0 || lo < 0 ? 0xFF : hi * 16 + lo);
      i += 3;
    } else {
      // Also a '%' too close to the end: copied as it stands.
      d[w++] = rest[i++];
    }
  }
  if (decoded.Resize(w) != kOk) return kOutOfMemory;
  if (codePage >= 0 && !charset.IsEmpty() && ConvertFromCharset(decoded, charset.Data(), codePage) != kOk) {
    return kOutOfMemory;
  }
  return value.Assign(decoded.Data(), decoded.Length());
}

// ---- CharsetStreamDecoder ----

namespace {
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";
}  // namespace

// Closing first means that a refused name leaves the decoder closed rather than on its earlier
// charset.
int CharsetStreamDecoder::Open(const char* charsetName) {
  Close();
  const int charset = platform::CharsetFromName(charsetName);
  if (charset == platform::kNoCharset || !platform::CharsetIsAsciiCompatible(charset)) return kInvalidEncoding;
  if (!stream_.Open(charset, platform::CharsetFromCodePage(0))) return kInvalidEncoding;
  charset_ = charset;
  return kOk;
}

void CharsetStreamDecoder::Close() {
  stream_.Close();
  charset_ = platform::kNoCharset;
  carried_ = 0;
}

const char* CharsetStreamDecoder::Name() const {
  const char* name = IsOpen() ? platform::CharsetMimeName(charset_) : nullptr;
  return name != nullptr ? name : "";
}

// Returns how many input bytes are settled. It stops early at a cut character, whose bytes stay
// uncounted for the caller to keep, or when *status turns to an error. A full block just leads to
// another round.
uint32_t CharsetStreamDecoder::DecodeWhole(const unsigned char* bytes, uint32_t length, ByteString& out,
                                           int* status) {
  uint32_t at = 0;
  unsigned char block[4096];
  while (at < length && *status == kOk) {
    std::size_t used = 0, made = 0;
    const platform::CharsetStream::Result r = stream_.Convert(bytes + at, length - at, block, sizeof block, &used, &made);
    at += static_cast<uint32_t>(used);
    if (made > 0 && out.AppendBytes(block, static_cast<int>(made)) != kOk) *status = kOutOfMemory;
    if (r == platform::CharsetStream::kIncomplete) break;
    if (r == platform::CharsetStream::kInvalid) {
      // One invalid byte gives one U+FFFD, and stepping over it guarantees progress; the bytes
      // behind it are tried afresh.
      if (out.AppendBytes(kReplacementUtf8, 3) != kOk) *status = kOutOfMemory;
      ++at;
    } else if (r == platform::CharsetStream::kOutputFull && used == 0 && made == 0) {
      break;  // no room even for one character: cannot happen with this block
    }
  }
  return at;
}

int CharsetStreamDecoder::Decode(const unsigned char* bytes, uint32_t length, ByteString& out) {
  if (!IsOpen()) return kOk;
  int status = kOk;
  if (carried_ > 0 && length > 0) {
    // Complete the character left over from the last chunk with the first
    // bytes of this one; what the pair does not use is read from `bytes`.
    unsigned char joined[sizeof carry_ + 16];
    // joined holds the 8 bytes of carry_ and 16 more, so take is capped at 16.
    const uint32_t take = length < 16 ? length : 16;
    std::memcpy(joined, carry_, carried_);
    std::memcpy(joined + carried_, bytes, take);
    const uint32_t had = carried_;
    carried_ = 0;
    uint32_t used = DecodeWhole(joined, had + take, out, &status);
    if (status != kOk) return status;
    if (used < had && take == length) {
      // All of this chunk went into the pair and the character is still cut.
      carried_ = had + take - used <= sizeof carry_ ? had + take - used : static_cast<uint32_t>(sizeof carry_);
      std::memcpy(carry_, joined + used, carried_);
      return kOk;
    }
    if (used < had) {
      // Sixteen more bytes completed nothing: the carried bytes start no character.
      if (out.AppendBytes(kReplacementUtf8, 3) != kOk) return kOutOfMemory;
      used = had;
    }
    // Only bytes used beyond the carried ones came from this chunk. With 1 carried byte and 16
    // taken, used = 16 moves bytes on by 15; the unused last one is read again from the chunk.
    bytes += used - had;
    length -= used - had;
  }
  for (;;) {
    const uint32_t used = DecodeWhole(bytes, length, out, &status);
    if (status != kOk) return status;
    const uint32_t rest = length - used;
    // A remainder that fits carry_ may be the start of a character and waits for the next chunk.
    if (rest <= sizeof carry_) {
      std::memcpy(carry_, bytes + used, rest);
      carried_ = rest;
      return kOk;
    }
    // Longer than any character: the first byte is invalid, the rest is read again.
    if (out.AppendBytes(kReplacementUtf8, 3) != kOk) return kOutOfMemory;
    // Dropping one byte each round makes length shrink, so the loop ends.
    bytes += used + 1;
    length = rest - 1;
  }
}

// All carried bytes together become a single U+FFFD. The count is cleared first, so a second call
// appends nothing.
int CharsetStreamDecoder::Finish(ByteString& out) {
  if (carried_ == 0) return kOk;
  carried_ = 0;
  return out.AppendBytes(kReplacementUtf8, 3) == kOk ? kOk : kOutOfMemory;
}

}  // namespace velquor
