#include "mail/smtp_message_headers.h"

#include <sys/time.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/encoded_word_text.h"

namespace velquor {

namespace {

std::atomic<uint32_t> g_messageIdCounter{1};

bool IsPlainHeaderByte(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\r' || c == '\n'; }

bool IsPlainText(const char* data, int length) {
  for (int i = 0; i < length; ++i) {
    if (!IsPlainHeaderByte(static_cast<unsigned char>(data[i]))) return false;
  }
  return true;
}

// The value with its trailing line breaks cut and every other CR or LF that
// does not open a fold (CR LF, then SP or TAB) turned into one: a value can
// continue on a new line but never start a header of its own.
int AppendFoldedValue(ByteString& out, const char* v, int n) {
  while (n > 0 && (v[n - 1] == '\r' || v[n - 1] == '\n')) --n;
  for (int i = 0; i < n;) {
    if (v[i] != '\r' && v[i] != '\n') {
      int j = i;
      while (j < n && v[j] != '\r' && v[j] != '\n') ++j;
      if (int rc = out.AppendBytes(v + i, j - i)) return rc;
      i = j;
      continue;
    }
    while (i < n && (v[i] == '\r' || v[i] == '\n')) ++i;
    bool blankFollows = i < n && (v[i] == ' ' || v[i] == '\t');
    if (int rc = out.AppendText(blankFollows ? "\r\n" : "\r\n ")) return rc;
  }
  return 0;
}

const char* const kPriority[] = {"Normal", "Urgent", "Non-Urgent"};
const char* const kImportance[] = {"High", "Normal", "Low"};
const char* const kSensitivity[] = {"Personal", "Private", "Company-Confidential"};

const char* Named(const char* const (&names)[3], int value) { return value >= 1 && value <= 3 ? names[value - 1] : ""; }

}  // namespace

void SmtpMessageHeaders::ResetMessageDefaults() {
  Recipients.Resize(0);
  Recipients.LineLength = 72;
  Recipients.CharsetMode = static_cast<int8_t>(MessageCharsetMode());
  MaxHeaderLength = 72;
  MessageDate.Assign("*");
  MessageId.Assign("*");
  MessageIdAlgorithm.Assign("SHA1");
  Priority = Importance = Sensitivity = 0;
  AddExtraDot = true;
  AddBCcHeader = false;
}

uint64_t SmtpMessageHeaders::NowMicroseconds() const {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
}

namespace {

bool IsBlankOrBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The headers whose value is a list of addresses: their display names are
// phrases (RFC 5322 section 3.4), encoded whole.
bool IsAddressHeader(const char* name) {
  static const char* const kNames[] = {"To",     "Cc",          "Bcc", "From", "Reply-To",
                                       "Sender", "Disposition-Notification-To", "Return-Receipt-To"};
  for (const char* n : kNames) {
    if (CompareNoCase(name, n) == 0) return true;
  }
  return false;
}

// RFC 2047 section 2: a line with encoded words holds at most 76 characters.
constexpr int kEncodedLineLength = 76;

// The bytes per encoded word of charset that fit a line after column
// characters (0: as many as fit a 75-character word, the line's first
// blank before it).
int ChunkAfter(int column, const char* charset) {
  const int room = kEncodedLineLength - column - 7 - static_cast<int>(std::strlen(charset));
  if (column <= 1) return 0;
  return room >= 4 ? room / 4 * 3 : 1;
}

// Text as encoded words of charset, each at most 75 characters and the
// first one fitting after column. A fold already in the text (CR LF and a
// blank) is unfolded to that blank (RFC 5322 section 2.2.3), any other CR
// or LF read as a blank.
int AppendWords(ByteString& out, const char* text, int length, const char* charset, int column) {
  CharsetString flat;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '\r' && i + 2 < length && text[i + 1] == '\n' && (text[i + 2] == ' ' || text[i + 2] == '\t')) {
      i += 2;  // the fold's blank stays
      c = text[i];
    } else if (c == '\r' || c == '\n') {
      c = ' ';
    }
    if (int rc = flat.AppendChar(c)) return rc;
  }
  CharsetString words;
  if (int rc = words.AppendEncodedWords(flat.Data(), flat.Length(), charset, ChunkAfter(column, charset))) return rc;
  return out.AppendBytes(words.Data(), words.Length());
}

// RFC 5322 section 2.1.1: no line above 998 characters. A word longer
// than a folded line can hold (its blank first) cannot go out plain.
constexpr int kMaxLineLength = 998;
constexpr int kLongestPlainWord = kMaxLineLength - 1;

// A word that can go out as it is: printable ASCII, short enough for a line.
bool IsPlainWord(const char* word, int length) { return length <= kLongestPlainWord && IsPlainText(word, length); }

// Whether a value has anything that needs encoded words: bytes outside
// printable ASCII (encode8Bit) or a word too long for a line.
bool NeedsEncoding(const char* v, int n, bool encode8Bit) {
  for (int i = 0; i < n;) {
    int end = i;
    while (end < n && !IsBlankOrBreak(v[end])) ++end;
    if (end - i > kLongestPlainWord || (encode8Bit && !IsPlainText(v + i, end - i))) return true;
    i = end < n ? end + 1 : end;
  }
  return false;
}

// The structured headers, where a word is never turned into encoded words.
bool IsStructuredHeader(const char* name) {
  static const char* const kNames[] = {"Date", "Message-Id", "In-Reply-To", "References", "Received",
                                       "Return-Path", "MIME-Version"};
  for (const char* n : kNames) {
    if (CompareNoCase(name, n) == 0) return true;
  }
  return CompareNoCaseN(name, "Content-", 8) == 0 || CompareNoCaseN(name, "Resent-", 7) == 0;
}

// Unstructured text: each run of words with bytes outside printable ASCII
// (or too long for a line), with the blanks between them, becomes encoded
// words; the blanks around a run stay outside it, so that an encoded word
// never touches plain text. column: where the value starts on the header's
// first line.
int EncodeTextRuns(ByteString& out, const char* v, int n, const char* charset, int column) {
  const auto wordEnd = [&](int i) {
    while (i < n && !IsBlankOrBreak(v[i])) ++i;
    return i;
  };
  for (int i = 0; i < n;) {
    if (IsBlankOrBreak(v[i])) {
      if (int rc = out.AppendChar(v[i++])) return rc;
      continue;
    }
    int end = wordEnd(i);
    if (IsPlainWord(v + i, end - i)) {
      if (int rc = out.AppendBytes(v + i, end - i)) return rc;
      i = end;
      continue;
    }
    for (;;) {
      int next = end;
      while (next < n && IsBlankOrBreak(v[next])) ++next;
      if (next == n || IsPlainWord(v + next, wordEnd(next) - next)) break;
      end = wordEnd(next);
    }
    // Blanks that end the value go into the run's last word: after a word
    // that fills its line they could only stand on a line of their own.
    int rest = end;
    while (rest < n && (v[rest] == ' ' || v[rest] == '\t')) ++rest;
    if (rest == n) end = n;
    // A run after a blank can be folded onto a line of its own.
    if (int rc = AppendWords(out, v + i, end - i, charset, out.Length() == 0 ? column : 1)) return rc;
    i = end;
  }
  return 0;
}

// An address list: a display name with bytes outside printable ASCII
// becomes encoded words as a whole, without the quotes it may have had
// (RFC 2047 section 5 allows no encoded word inside a quoted string); the
// addresses and everything else stay as they are.
int EncodeAddressPhrases(ByteString& out, const char* v, int n, const char* charset, int column) {
  for (int start = 0; start < n;) {
    // One address: up to a comma outside quotes and angle brackets.
    int end = start;
    bool quoted = false;
    int angle = -1;
    for (; end < n; ++end) {
      const char c = v[end];
      if (quoted && c == '\\' && end + 1 < n) {
        ++end;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && c == '<' && angle < 0) {
        angle = end;
      } else if (!quoted && c == ',' && (angle < 0 || std::memchr(v + angle, '>', end - angle) != nullptr)) {
        break;
      }
    }
    int from = start;
    int to = angle;
    while (angle >= 0 && from < to && IsBlankOrBreak(v[from])) ++from;
    while (angle >= 0 && to > from && IsBlankOrBreak(v[to - 1])) --to;
    if (angle < 0 || from == to || !NeedsEncoding(v + from, to - from, true)) {
      if (int rc = out.AppendBytes(v + start, (end < n ? end + 1 : end) - start)) return rc;
      start = end + 1;
      continue;
    }
    if (int rc = out.AppendBytes(v + start, from - start)) return rc;
    ByteString name;
    if (to - from >= 2 && v[from] == '"' && v[to - 1] == '"') {
      for (int i = from + 1; i < to - 1; ++i) {
        if (v[i] == '\\' && i + 1 < to - 1) ++i;
        if (int rc = name.AppendChar(v[i])) return rc;
      }
    } else if (int rc = name.Assign(v + from, to - from)) {
      return rc;
    }
    if (int rc = AppendWords(out, name.Data(), name.Length(), charset, out.Length() == 0 ? column : 1)) return rc;
    if (to == angle && out.AppendChar(' ') != 0) return kOutOfMemory;
    if (int rc = out.AppendBytes(v + to, (end < n ? end + 1 : end) - to)) return rc;
    start = end + 1;
  }
  return 0;
}

// The value folded at blanks so that no line of the header ("Name: " on the
// first) runs past limit where a blank allows a break; the folds already in
// it stay. The blanks that end the value stay on its last line: a fold
// among them would leave a line of blanks alone.
int FoldAtBlanks(ByteString& out, int column, const char* v, int n, int limit) {
  bool content = column > 0;
  int tail = n;
  while (tail > 0 && (v[tail - 1] == ' ' || v[tail - 1] == '\t')) --tail;
  for (int i = 0; i < n;) {
    if (v[i] == '\r' && i + 1 < n && v[i + 1] == '\n') {
      if (int rc = out.AppendBytes("\r\n", 2)) return rc;
      i += 2;
      column = 0;
      content = false;
      continue;
    }
    if (v[i] == ' ' || v[i] == '\t') {
      int next = i + 1;
      while (next < n && v[next] != ' ' && v[next] != '\t' && v[next] != '\r') ++next;
      if (content && i < tail && column + (next - i) > limit) {
        if (int rc = out.AppendBytes("\r\n", 2)) return rc;
        column = 0;
      }
      if (int rc = out.AppendBytes(v + i, next - i)) return rc;
      column += next - i;
      content = content || next - i > 1;
      i = next;
      continue;
    }
    if (int rc = out.AppendChar(v[i++])) return rc;
    ++column;
    content = true;
  }
  return 0;
}

}  // namespace

int SmtpMessageHeaders::AddHeader(const char* name, const char* value, int length) {
  if (value == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(value));
  if (length == 0) return 0;
  ByteString encoded;
  int rc = 0;
  // Words too long for a line go out as encoded words, in UTF-8 (which
  // ASCII is) when no charset is named.
  const char* charset = headerCharset_.Length() > 0 ? headerCharset_.CStr() : "utf-8";
  const int column = static_cast<int>(std::strlen(name)) + 2;
  if (IsStructuredHeader(name) || !NeedsEncoding(value, length, headerCharset_.Length() > 0)) {
    rc = encoded.Assign(value, length);
  } else if (IsAddressHeader(name)) {
    rc = EncodeAddressPhrases(encoded, value, length, charset, column);
  } else {
    rc = EncodeTextRuns(encoded, value, length, charset, column);
  }
  ByteString folded, wrapped;
  if (rc == 0) rc = AppendFoldedValue(folded, encoded.Data(), encoded.Length());
  const int limit = MaxHeaderLength >= 20 && MaxHeaderLength < kMaxLineLength ? MaxHeaderLength : kMaxLineLength;
  if (rc == 0) {
    rc = FoldAtBlanks(wrapped, static_cast<int>(std::strlen(name)) + 2, folded.Data(), folded.Length(), limit);
  }
  if (rc == 0) rc = MessageHeaders.AppendText(name);
  return rc ? rc : MessageHeaders.AppendBytes(wrapped.Data(), wrapped.Length());
}

int SmtpMessageHeaders::AddOtherHeaders() {
  // Exactly one CR LF at the end.
  int n = OtherHeaders.Length();
  const char* d = OtherHeaders.Data();
  while (n > 0 && (d[n - 1] == '\n' || d[n - 1] == '\r')) --n;
  if (n == 0) return OtherHeaders.Clear();
  if (int rc = OtherHeaders.Resize(n)) return rc;
  if (int rc = OtherHeaders.AppendText("\r\n")) return rc;
  ByteString copy;
  const char* text = OtherHeaders.CStr();
  if (std::strncmp(text, "\r\n", 2) == 0) text += 2;
  if (int rc = copy.Assign(text)) return rc;
  const char* p = copy.CStr();
  const char* end = p + copy.Length();
  while (p < end) {
    // A header runs to the CR LF that no blank or tab follows.
    const char* e = p;
    while (e < end) {
      const char* crlf = std::strstr(e, "\r\n");
      if (crlf == nullptr) {
        e = end;
        break;
      }
      e = crlf;
      if (e + 2 < end && (e[2] == ' ' || e[2] == '\t')) {
        e += 2;
        continue;
      }
      break;
    }
    const char* colon = static_cast<const char*>(std::memchr(p, ':', e - p));
    if (colon != nullptr) {
      ByteString name;
      if (int rc = name.Assign(p, static_cast<int>(colon - p))) return rc;
      const char* v = colon + 1;
      if (v < e && *v == ' ') ++v;
      if (v < e) {
        if (int rc = AddHeader(name.CStr(), v, static_cast<int>(e - v))) return rc;
      }
    } else if (e > p) {
      // A line without a colon is no header: carried as a continuation of
      // the header before it, so the block stays well formed.
      int last = MessageHeaders.Count() - 1;
      if (last >= 1 && last % 2 == 1) {
        ByteString value;
        if (int rc = value.Assign(MessageHeaders.GetItem(last))) return rc;
        if (int rc = value.AppendText("\r\n ")) return rc;
        if (int rc = AppendFoldedValue(value, p, static_cast<int>(e - p))) return rc;
        if (int rc = MessageHeaders.SetItemBytes(last, value.Data(), value.Length())) return rc;
      }
    }
    p = e + 2;
  }
  return 0;
}

int SmtpMessageHeaders::AddRecipientHeader(const char* name, int type) {
  ByteString value;
  Recipients.LineLength = MaxHeaderLength;
  Recipients.CharsetMode = static_cast<int8_t>(MessageCharsetMode());
  if (int rc = Recipients.GetEncodedAddress(type, value)) return rc;
  return AddHeader(name, value.CStr(), value.Length());
}

const char* SmtpMessageHeaders::GetMessageDate() {
  if (std::strcmp(MessageDate.CStr(), "*") == 0) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = static_cast<time_t>(NowMicroseconds() / 1000000u);
    tm t{};
    gmtime_r(&now, &t);
    MessageDate.AppendFormat("%s, %d %s %d %02d:%02d:%02d GMT", kDays[t.tm_wday], t.tm_mday, kMonths[t.tm_mon],
                             t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  }
  const char* d = MessageDate.CStr();
  return *d == '*' ? d + 1 : d;
}

const char* SmtpMessageHeaders::MessageIdText() const {
  const char* id = MessageId.CStr();
  return id[0] == '*' && id[1] != '\0' ? id + 1 : id;
}

const char* SmtpMessageHeaders::GetMessageId() {
  const char* id = MessageId.CStr();
  bool needDomain = false;
  if (*id == '*') {
    uint64_t us = NowMicroseconds();
    uint32_t ms = static_cast<uint32_t>((us / 1000000u) % 1000000u * 1000u + (us % 1000000u) / 1000u);
    ByteString seed;
    seed.Format("<%ul.%ul%ul%ul", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), ms, ++callCount_,
                g_messageIdCounter.fetch_add(1));
    const char* algorithm = MessageIdAlgorithm.CStr();
    const char* hashName = CompareNoCase(algorithm, "md5") == 0      ? "MD5"
                           : CompareNoCase(algorithm, "sha256") == 0 ? "SHA256"
                                                                     : "SHA1";
    ByteString digest;
    int hashId = CryptoProvider::HashIdFromName(hashName);
    if (int rc = CryptoProvider::ComputeHash(hashId, reinterpret_cast<const uint8_t*>(seed.Data()), seed.Length(),
                                             digest)) {
      (void)rc;
      digest.Clear();
    }
    ByteString fresh = "*<";
    fresh.AppendHex(digest.Data(), digest.Length());
    fresh.ToLowerAscii();
    MessageId.CopyFrom(fresh);
    needDomain = true;
  } else if (!(std::strchr(id, '@') != nullptr && *id == '<' && std::strchr(id, '>') != nullptr)) {
    if (*id != '<') {
      ByteString bracketed = "<";
      bracketed.AppendString(MessageId);
      MessageId.CopyFrom(bracketed);
    }
    if (std::strchr(MessageId.CStr(), '@') != nullptr) {
      if (std::strchr(MessageId.CStr(), '>') == nullptr) MessageId.AppendChar('>');
    } else {
      needDomain = true;
    }
  }
  if (needDomain) {
    // A closing bracket already there goes after the domain, so that a
    // second call gives the same id.
    if (MessageId.Length() > 1 && MessageId.Data()[MessageId.Length() - 1] == '>') {
      MessageId.Resize(MessageId.Length() - 1);
    }
    const char* at = std::strchr(From.CStr(), '@');
    if (at != nullptr) {
      const char* e = at + 1;
      while (static_cast<unsigned char>(*e) >= 0x21 && static_cast<unsigned char>(*e) <= 0x7F && *e != '>') ++e;
      MessageId.AppendBytes(at, static_cast<int>(e - at));
    }
    MessageId.AppendChar('>');
  }
  id = MessageId.CStr();
  return *id == '*' ? id + 1 : id;
}

int SmtpMessageHeaders::BuildHeaders(bool forSending) {
  MessageHeadersString.Clear();
  MessageHeaders.Clear();
  // Without a Charset, text outside ASCII goes out raw where the server
  // takes 8-bit data, else as UTF-8 encoded words (RFC 2047).
  const bool utf8Words = Charset.Length() == 0 && !RawEightBitHeaders(forSending);
  if (int rc = headerCharset_.Assign(utf8Words ? "utf-8" : Charset.CStr())) return rc;
  if (OtherHeaders.Length() >= 2 && std::strncmp(OtherHeaders.CStr(), "\r\n", 2) == 0) {
    if (int rc = AddOtherHeaders()) return rc;
  } else {
    int rc = AddRecipientHeader("To", 0);
    if (rc == 0) rc = AddHeader("From", From.CStr(), From.Length());
    if (rc == 0) rc = AddHeader("Subject", Subject.CStr(), Subject.Length());
    if (rc == 0) rc = AddHeader("Reply-To", ReplyTo.CStr(), ReplyTo.Length());
    if (rc == 0 && MessageDate.Length() > 0) rc = AddHeader("Date", GetMessageDate(), -1);
    if (rc == 0 && MessageId.Length() > 0) rc = AddHeader("Message-Id", forSending ? GetMessageId() : MessageIdText(), -1);
    if (rc == 0) rc = AddRecipientHeader("Cc", 1);
    if (rc == 0 && AddBCcHeader) rc = AddRecipientHeader("Bcc", 2);
    if (rc == 0) rc = AddHeader("Disposition-Notification-To", ReadReceiptTo.CStr(), ReadReceiptTo.Length());
    if (rc == 0) rc = AddHeader("Return-Receipt-To", DeliveryNotificationTo.CStr(), DeliveryNotificationTo.Length());
    if (rc == 0) rc = AddHeader("Priority", Named(kPriority, Priority), -1);
    if (rc == 0) rc = AddHeader("Importance", Named(kImportance, Importance), -1);
    if (rc == 0) rc = AddHeader("Sensitivity", Named(kSensitivity, Sensitivity), -1);
    if (rc == 0) rc = AddOtherHeaders();
    if (rc) return rc;
    bool haveContentType = false;
    for (int i = 0; i + 1 < MessageHeaders.Count(); i += 2) {
      if (CompareNoCase(MessageHeaders.GetItem(i), "Content-Type") == 0) haveContentType = true;
    }
    if (!haveContentType) {
      if (MessageCharsetMode() == 1) {
        rc = AddHeader("Content-Type", "text/plain; charset=iso-2022-jp", -1);
      } else {
        // Plain ASCII text without a Charset needs no Content-Type.
        ByteString type;
        rc = type.Assign("text/plain");
        const int bare = type.Length();
        if (rc == 0) rc = AppendCharsetParameter(type, Charset, MessageText.Data(), MessageText.Length());
        if (rc == 0 && type.Length() > bare) rc = AddHeader("Content-Type", type.CStr(), type.Length());
      }
      if (rc) return rc;
    }
  }
  for (int i = 0; i + 1 < MessageHeaders.Count(); i += 2) {
    if (int rc = MessageHeadersString.AppendFormat("%s: %s\r\n", MessageHeaders.GetItem(i), MessageHeaders.GetItem(i + 1))) return rc;
  }
  return MessageHeadersString.AppendText("\r\n");
}

int SmtpMessageHeaders::AppendCharsetParameter(ByteString& type, const ByteString& charset, const char* text, int length) {
  if (charset.Length() > 0) return type.AppendFormat("; charset=\"%s\"", charset.CStr());
  return HasHighByte(text, length) ? type.AppendText("; charset=\"UTF-8\"") : 0;
}

int SmtpMessageHeaders::AppendBodyText(const char* text, int length) {
  EncodedWordText converted;
  if (MessageCharsetMode() == 1) {
    if (int rc = converted.AppendShiftJisAsJis(text, length)) return rc;
    text = converted.Data();
    length = converted.Length();
  }
  if (AddExtraDot) return MessageText.AppendDotStuffed(text, length);
  return MessageText.AppendBytes(text, length);
}

int SmtpMessageHeaders::SetMessageText(const char* text) {
  MessageText.Clear();
  MessageText.BeginDotStuffing();
  BodyStuffed = AddExtraDot;
  if (text == nullptr) return 0;
  return AppendBodyText(text, static_cast<int>(std::strlen(text)));
}

int SmtpMessageHeaders::AppendMessageText(const char* text, int length) {
  if (text == nullptr) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (MessageText.Length() == 0) {
    MessageText.BeginDotStuffing();
    BodyStuffed = AddExtraDot;
  } else if (BodyStuffed != AddExtraDot) {
    // A body mixes stuffed and raw text only by a change of the setting
    // between calls; the sender then stuffs none of it, so stuff the raw part.
    BodyStuffed = false;
  }
  return AppendBodyText(text, length);
}

int SmtpMessageHeaders::SetMessage(const char* data, int length) {
  BodyStuffed = false;
  MessageText.BeginDotStuffing();
  return MessageText.Assign(data, length < 0 ? 0 : length);
}

}  // namespace velquor
