// Shift_JIS and ISO-2022-JP header text, ISO-2022-JP encoded words and MIME
// parameters.
#include "foundation/text/encoded_word_text.h"

#include <cstring>

#include "foundation/text/charset_converter.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

// Converts header text between Shift_JIS and ISO-2022-JP and wraps or unwraps it as encoded words.
// Shift_JIS marks a character by its byte values alone, while ISO-2022-JP switches between ASCII
// and two-byte mode with escape sequences, so both converters walk the bytes and keep a mode flag.
// Encoding runs from the Shift_JIS text through the JIS form to Base64 between the word prefix and
// "?=". Decoding removes the Base64 or Q layer first and converts the resulting bytes afterwards.
// EncodeHeaderText chooses between these words, words of another charset and a plain quoted
// string.
constexpr char kEsc = 0x1B;
const char kToJis[] = {kEsc, '$', 'B'};
const char kToAscii[] = {kEsc, '(', 'B'};
const char kWordPrefix[] = "=?ISO-2022-JP?B?";
constexpr int kWordPrefixLength = 16;
// 75 characters per word: the prefix, "?=" and 56 Base64 characters.
constexpr int kMaxWordJisBytes = 42;

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// JIS X 0208 codes of the half-width katakana 0xA1 to 0xDF.
const uint16_t kKanaToJis[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, 0x2525, 0x2527, 0x2529, 0x2563, 0x2565,
    0x2567, 0x2543, 0x213C, 0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F, 0x2531, 0x2533,
    0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, 0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C,
    0x254D, 0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F, 0x2560, 0x2561, 0x2562, 0x2564,
    0x2566, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};

// The JIS code of a half-width kana, combined with the mark that follows it
// when the full-width set has the combination; *used is 1 or 2 bytes.
uint16_t KanaToJis(unsigned char kana, unsigned char next, int* used) {
  // The caller must pass a kana from 0xA1 to 0xDF; any other byte would index outside the 63
  // entries.
  uint16_t code = kKanaToJis[kana - 0xA1];
  *used = 1;
  const bool voicedRow = (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE);
  // The voiced form stands one code after its plain kana and the semi-voiced form two after: 0xCA
  // is 0x254F, with 0xDE it becomes 0x2550 and with 0xDF 0x2551. Only 0xB3 has its voiced form
  // elsewhere, at 0x2574.
  if (next == 0xDE && (voicedRow || kana == 0xB3)) {
    code = kana == 0xB3 ? 0x2574 : static_cast<uint16_t>(code + 1);
    *used = 2;
  } else if (next == 0xDF && kana >= 0xCA && kana <= 0xCE) {
    code = static_cast<uint16_t>(code + 2);
    *used = 2;
  }
  return code;
}

// One Shift_JIS lead byte covers two JIS rows, and the trail byte tells which. For 0x82 0xA0, j1
// starts as (0x82 - 0x71) * 2 + 1 = 0x23 and t is 0x9F; as t is at least 0x9E, the second row
// applies and the result is 0x24 0x22.
void ShiftJisToJis(unsigned char s1, unsigned char s2, unsigned char* j) {
  int j1 = (s1 - (s1 < 0xA0 ? 0x71 : 0xB1)) * 2 + 1;
  // Trail bytes skip 0x7F, so those above it move down by one to make the range continuous before
  // it is split at 0x9E.
  int t = s2 > 0x7F ? s2 - 1 : s2;
  int j2;
  if (t >= 0x9E) {
    ++j1;
    j2 = t - 0x7D;
  } else {
    j2 = t - 0x1F;
  }
  j[0] = static_cast<unsigned char>(j1);
  j[1] = static_cast<unsigned char>(j2);
}

// The inverse of ShiftJisToJis: 0x24 0x22 gives (0x25 >> 1) + 0x70 = 0x82, and the even row gives
// 0x22 + 0x7E = 0xA0. In odd rows the step from 0x1F to 0x20 at 0x60 jumps over the trail byte
// 0x7F.
void JisToShiftJis(unsigned char j1, unsigned char j2, unsigned char* s) {
  s[0] = static_cast<unsigned char>(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
  if (j1 & 1) {
    s[1] = static_cast<unsigned char>(j2 + (j2 >= 0x60 ? 0x20 : 0x1F));
  } else {
    s[1] = static_cast<unsigned char>(j2 + 0x7E);
  }
}

bool HasControl(const char* p, int n) {
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  }
  return false;
}

// Bytes of the Shift_JIS unit at p: a double-byte character, a half-width
// kana with its combining mark, or a single byte.
int ShiftJisUnitLength(const unsigned char* p, int remaining) {
  // The trail byte is not checked here, just as AppendShiftJisAsJis consumes two bytes after a
  // lead whatever the second is. Both must step alike, or words would be cut inside a unit.
  if (remaining >= 2 && IsLead(p[0])) return 2;
  if (IsHalfWidthKana(p[0])) {
    int used = 1;
    KanaToJis(p[0], remaining >= 2 ? p[1] : 0, &used);
    return used;
  }
  return 1;
}

}  // namespace

int EncodedWordText::AppendShiftJisAsJis(const char* text) {
  return AppendShiftJisAsJis(text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

int EncodedWordText::AppendShiftJisAsJis(const char* text, int length) {
  if (text == nullptr || length < 1) return kOk;
  // At most five output bytes per input byte (a kana after ASCII: ESC $ B and
  // its pair), and the final ESC ( B.
  const int64_t room = static_cast<int64_t>(length) * 5 + 3;
  const int old = Length();
  if (room > INT32_MAX - 1 - old || Resize(old + static_cast<int>(room)) != kOk) return kOutOfMemory;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // The pointer is taken after Resize, which may move the buffer; the loop then writes into the
  // reserved room without further checks.
  unsigned char* out = reinterpret_cast<unsigned char*>(MutableData()) + old;
  unsigned char* w = out;
  bool jis = false;
  auto enterJis = [&]() {
    if (!jis) {
      std::memcpy(w, kToJis, 3);
      w += 3;
      jis = true;
    }
  };
  int i = 0;
  while (i < length) {
    const unsigned char b = p[i];
    if (IsLead(b)) {
      // A lead byte at the very end is dropped; the text still ends in ASCII.
      if (i + 1 >= length) break;
      const unsigned char t = p[i + 1];
      if (IsTrail(t)) {
        enterJis();
        ShiftJisToJis(b, t, w);
      } else {
        w[0] = b;
        w[1] = t;
      }
      w += 2;
      i += 2;
    } else if (IsHalfWidthKana(b)) {
      int used = 1;
      // At the end of the input a 0 stands in for the next byte, so no mark is combined and
      // nothing past the text is read.
      const uint16_t code = KanaToJis(b, i + 1 < length ? p[i + 1] : 0, &used);
      enterJis();
      w[0] = static_cast<unsigned char>(code >> 8);
      w[1] = static_cast<unsigned char>(code);
      w += 2;
      i += used;
    } else {
      // Bytes that are neither lead nor kana are copied as they are, but two-byte mode has to be
      // left first, or a reader would take them as halves of pairs.
      if (jis) {
        std::memcpy(w, kToAscii, 3);
        w += 3;
        jis = false;
      }
      *w++ = b;
      ++i;
    }
  }
  if (jis) {
    std::memcpy(w, kToAscii, 3);
    w += 3;
  }
  // Cuts the generous reservation back to the bytes really written.
  return Resize(old + static_cast<int>(w - out));
}

int EncodedWordText::AppendJisAsShiftJis(const char* text) {
  return AppendJisAsShiftJis(text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

int EncodedWordText::AppendJisAsShiftJis(const char* text, int length) {
  if (text == nullptr || length < 1) return kOk;
  // The Shift_JIS text is never longer than the ISO-2022-JP text.
  const int old = Length();
  if (length > INT32_MAX - 1 - old || Resize(old + length) != kOk) return kOutOfMemory;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  unsigned char* out = reinterpret_cast<unsigned char*>(MutableData()) + old;
  unsigned char* w = out;
  bool doubleByte = false;
  int i = 0;
  while (i < length) {
    const unsigned char b = p[i];
    if (b == 0x1B) {
      if (i + 1 >= length) break;
      const unsigned char c = p[i + 1];
      // "ESC (" and "ESC $" take one more byte that names the set, hence three bytes; the other
      // escapes are two bytes long, and of these only ESC K turns two-byte mode on. If the text
      // ends inside an escape, i passes length and the loop simply stops.
      if (c == '(' || c == '$') {
        doubleByte = c == '$';
        i += 3;
      } else {
        doubleByte = c == 'K';
        i += 2;
      }
    } else if (b == '\r' || b == '\n') {
      // A line end returns to single-byte mode, so a missing escape back to ASCII cannot garble
      // the following line.
      doubleByte = false;
      *w++ = b;
      ++i;
    } else if (doubleByte) {
      if (i + 1 >= length) break;  // half a pair at the end is dropped
      const unsigned char t = p[i + 1];
      if (b >= 0x21 && b <= 0x7E && t >= 0x21 && t <= 0x7E) {
        JisToShiftJis(b, t, w);
      } else {
        w[0] = b;
        w[1] = t;
      }
      w += 2;
      i += 2;
    } else {
      *w++ = b;
      ++i;
    }
  }
  return Resize(old + static_cast<int>(w - out));
}

int EncodedWordText::AppendIso2022JpWords(const char* text, int length, const char* separator) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const int old = Length();
  EncodedWordText piece;
  int start = 0;
  bool first = true;
  while (start < length) {
    // Grow the piece unit by unit while its ISO-2022-JP form fits one word.
    int end = start + ShiftJisUnitLength(p + start, length - start);
    // Each trial converts the whole piece again, because its size depends on the escapes as well
    // as the characters. With double-byte characters only, 18 of them need 3 + 36 + 3 = 42 bytes
    // and fit, while a 19th makes 44 and ends the piece. The first unit is taken untested, so
    // every round advances.
    while (end < length) {
      const int next = end + ShiftJisUnitLength(p + end, length - end);
      piece.Clear();
      if (piece.AppendShiftJisAsJis(text + start, next - start) != kOk) return kOutOfMemory;
      if (piece.Length() > kMaxWordJisBytes) break;
      end = next;
    }
    // After a trial that was too long, piece still holds the rejected text, so the accepted range
    // is converted anew.
    piece.Clear();
    int rc = piece.AppendShiftJisAsJis(text + start, end - start);
    if (rc == kOk && !first) rc = AppendText(separator);
    if (rc == kOk) rc = AppendBytes(kWordPrefix, kWordPrefixLength);
    if (rc == kOk) rc = AppendBase64(piece.Data(), piece.Length(), 0, 0, 0);
    if (rc == kOk) rc = AppendBytes("?=", 2);
    if (rc != kOk) {
      Resize(old);
      return kOutOfMemory;
    }
    first = false;
    start = end;
  }
  return kOk;
}

int EncodedWordText::AppendIso2022JpWord(const char* shiftJisText, int lineBreaks) {
  const int length = shiftJisText == nullptr ? 0 : static_cast<int>(std::strlen(shiftJisText));
  // This path writes no word at all for empty text, while the one below still writes the prefix
  // and "?=". The path below also sets no limit on the length of its single word.
  if (lineBreaks) return AppendIso2022JpWords(shiftJisText, length, "\r\n\t");
  EncodedWordText jis;
  if (jis.AppendShiftJisAsJis(shiftJisText, length) != kOk) return kOutOfMemory;
  const int old = Length();
  if (AppendBytes(kWordPrefix, kWordPrefixLength) != kOk || AppendBase64(jis.Data(), jis.Length(), 0, 0, 0) != kOk ||
      AppendBytes("?=", 2) != kOk) {
    Resize(old);
    return kOutOfMemory;
  }
  return kOk;
}

int EncodedWordText::EncodeHeaderText(const char* name, const char* value, int length, int mode, const char* charset,
                                      int chunk) {
  if (name == nullptr) name = "";
  if (value == nullptr) value = "";
  // A negative length means that value is a C string.
  if (length < 0) length = static_cast<int>(std::strlen(value));
  const int old = Length();
  EncodedWordText out;
  auto fail = [&]() {
    Resize(old);
    return kOutOfMemory;
  };
  const bool high = HasHighByte(value, length);
  if (mode == 1 && high) {
    if (out.AppendBytes("\r\n\t", 3) != kOk || out.AppendText(name) != kOk || out.AppendBytes("=\"", 2) != kOk) {
      return fail();
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
    ByteString pending;
    int pieces = 0;
    for (int i = 0; i < length;) {
      // A lead byte and its trail are added together, so a piece never ends in the middle of a
      // double-byte character.
      const int n = IsLead(p[i]) && i + 1 < length ? 2 : 1;
      if (pending.AppendBytes(p + i, n) != kOk) return fail();
      i += n;
      // Sizes are counted in Shift_JIS bytes before conversion. A two-byte step can overshoot by
      // one, so the first piece holds 36 or 37 bytes and later full ones 46 or 47.
      if (pending.Length() >= (pieces == 0 ? 36 : 46)) {
        if (pieces > 0 && out.AppendBytes("\r\n\t", 3) != kOk) return fail();
        if (out.AppendIso2022JpWord(pending.Data(), 0) != kOk) return fail();
        ++pieces;
        pending.Clear();
      }
    }
    if (!pending.IsEmpty()) {
      if (pieces > 0 && out.AppendBytes("\r\n\t", 3) != kOk) return fail();
      // The rest goes out with line breaks allowed, so a tail whose JIS form exceeds 42 bytes is
      // split once more.
      if (out.AppendIso2022JpWord(pending.Data(), 1) != kOk) return fail();
    }
  } else {
    if (out.AppendChar(' ') != kOk || out.AppendText(name) != kOk || out.AppendBytes("=\"", 2) != kOk) return fail();
    const bool haveCharset = charset != nullptr && *charset != 0;
    if (haveCharset && high) {
      CharsetString encoded;
      if (encoded.AssignEncodedHeader(value, length, length, charset, chunk > 0 ? chunk : 0) != kOk ||
          out.AppendString(encoded) != kOk) {
        return fail();
      }
    } else if (haveCharset && HasControl(value, length)) {
      // CR LF cannot stand inside a quoted string: the value travels encoded.
      if (out.AppendEncodedWords(value, length, charset, chunk > 0 ? chunk : 0) != kOk) return fail();
    } else {
      // A quoted string: '"' and '\' escaped, control characters as blanks.
      for (int i = 0; i < length; ++i) {
        char c = value[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) c = ' ';
        // For example a"b becomes a\"b. High bytes also come through this loop, unchanged, when no
        // charset was given.
        if ((c == '"' || c == '\\') && out.AppendChar('\\') != kOk) return fail();
        if (out.AppendChar(c) != kOk) return fail();
      }
    }
  }
  if (out.AppendChar('"') != kOk) return fail();
  // The parameter is built in out and joined to the object only here, so a failure before this
  // point leaves the earlier text as it was.
  return AppendString(out) == kOk ? kOk : fail();
}

int EncodedWordText::DecodeIso2022JpWord(const char* word, int length) {
  // 19 is the 16-byte prefix, the closing "?=" and at least one byte of content; anything shorter
  // appends nothing and still returns 0. The prefix itself is skipped without being compared, so
  // the caller must have recognised the word.
  if (word == nullptr || length < 19) return kOk;
  ByteString text;
  if (text.Assign(word + kWordPrefixLength, length - kWordPrefixLength - 2) != kOk) return kOutOfMemory;
  if (text.DecodeBase64(0, 0, 0) != kOk) return kOutOfMemory;
  return AppendJisAsShiftJis(text.Data(), text.Length());
}

int EncodedWordText::DecodeIso2022JpQWord(const char* word, int length) {
  if (word == nullptr || length < 19) return kOk;
  ByteString text;
  const int end = length - 2;
  for (int i = kWordPrefixLength; i < end; ++i) {
    const char c = word[i];
    if (c == '?' && word[i + 1] == '=') break;
    int rc = kOk;
    if (c == '=') {
      // Both digits must lie before the closing "?=". "=1B" gives 1 * 16 + 11 = 27, the ESC byte
      // that starts a mode switch.
      if (i + 2 < end && IsHexDigit(static_cast<unsigned char>(word[i + 1])) &&
          IsHexDigit(static_cast<unsigned char>(word[i + 2]))) {
        rc = text.AppendChar(static_cast<char>(HexDigitValue(static_cast<unsigned char>(word[i + 1])) * 16 +
                                               HexDigitValue(static_cast<unsigned char>(word[i + 2]))));
        i += 2;
      } else {
        rc = text.AppendChar(c);
        // After a malformed escape the '=' and the byte behind it are both kept literally, so that
        // byte is not interpreted again.
        if (rc == kOk && i + 1 < end) rc = text.AppendChar(word[++i]);
      }
    } else {
      rc = text.AppendChar(c == '_' ? ' ' : c);
    }
    if (rc != kOk) return kOutOfMemory;
  }
  // Conversion waits until the whole word is unpacked, since an escape sequence or a pair may be
  // spread over several Q escapes.
  return AppendJisAsShiftJis(text.Data(), text.Length());
}

int EncodedWordText::AppendDecodedIso2022JpWords(const char* text) {
  if (text == nullptr) return kOk;
  const int n = static_cast<int>(std::strlen(text));
  const int old = Length();
  int i = 0;
  while (i < n) {
    if (text[i] == '=' && i + 15 < n && text[i + 1] == '?' && CompareNoCaseN(text + i + 2, "ISO-2022-JP?", 12) == 0) {
      // The search starts behind the '?' at offset 15. In a Q word that begins "?Q?=1B" that '?'
      // and the following '=' would otherwise look like the end of the word.
      const char* close = std::strstr(text + i + 16, "?=");
      const char letter = text[i + 14];
      const bool q = letter == 'Q' || letter == 'q';
      const bool b = letter == 'B' || letter == 'b';
      if (close != nullptr && (q || b) && text[i + 15] == '?') {
        const int wordLength = static_cast<int>(close - (text + i)) + 2;
        const int rc = q ? DecodeIso2022JpQWord(text + i, wordLength) : DecodeIso2022JpWord(text + i, wordLength);
        if (rc != kOk) {
          Resize(old);
          return rc;
        }
        i += wordLength;
        int j = i;
        while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
        // Blanks and line ends between two encoded words are only folding and are dropped. If no
        // "=?" follows, i stays at the blanks and they are copied as text.
        if (j + 1 < n && text[j] == '=' && text[j + 1] == '?') i = j;
        continue;
      }
    }
    if (AppendChar(text[i++]) != kOk) {
      Resize(old);
      return kOutOfMemory;
    }
  }
  return kOk;
}

int EncodedWordText::AssignDecodedWords(const char* text, int codePage) {
  ByteString work;
  if (work.Assign(text != nullptr ? text : "") != kOk) return kOutOfMemory;
  // Decoding works on a copy, so the object keeps its old text when it fails.
  const int rc = CharsetConverter::DecodeEncodedWords(work, codePage);
  if (rc != kOk) return rc;
  return Assign(work.Data(), work.Length());
}

}  // namespace velquor
