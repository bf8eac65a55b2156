// Syslog message formats: building, parsing, structured data.
#include "messaging/syslog/syslog_message.h"

#include <strings.h>

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/text/date_time_format.h"

namespace velquor {
namespace {

// Converts between syslog packets and their fields, in the RFC 3164 and RFC 5424 layouts. Parsing
// reads the PRI, picks the layout by the byte after it, and fills a SyslogReceived; text that does
// not fit a layout is kept as the message with conforms left false, so only memory failures are
// errors. Building writes the PRI, timestamp, host and remaining fields in wire order from
// borrowed pointers and a clock value. Structured data elements are shared by both directions:
// they parse themselves from bracket contents and write themselves back with escaping.
constexpr const char* kFacilities[] = {
    "Kernel",           "User-level",           "Mail System",           "System Daemons",
    "Security/authorization", "Internal",       "Line Printer Subsystem", "Network News Subsystem",
    "UUCP Subsystem",   "Clock Daemon",         "Security/Authorization", "FTP",
    "NTP Subsystem",    "Log Audit",            "Log Alert",             "Clock Daemon",
    "Local Use 0",      "Local Use 1",          "Local Use 2",           "Local Use 3",
    "Local Use 4",      "Local Use 5",          "Local Use 6",           "Local Use 7"};
constexpr const char* kSeverities[] = {"Emergency: System Is Unusable",
                                       "Alert: Action Must Be Taken Immediately",
                                       "Critical Condition",
                                       "Error Condition",
                                       "Warning Condition",
                                       "Notice: Normal But Significant Condition",
                                       "Informational Message",
                                       "Debug-level Messages"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character RFC 5424 allows in an SD-ID or PARAM-NAME.
bool IsSdNameChar(unsigned char c) { return c > 32 && c < 127 && c != '=' && c != ']' && c != '"'; }

// Characters the name grammar forbids are dropped rather than reported, so "my id" is written as
// "myid".
int AppendSdName(ByteString& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (IsSdNameChar(static_cast<unsigned char>(*p)) && out.AppendChar(*p) != kOk) return kOutOfMemory;
  }
  return kOk;
}

// Puts a backslash before the three characters that would otherwise end the value or the element
// or start an escape: a"b] is written as a\"b\].
int AppendSdValue(ByteString& out, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if ((c == '"' || c == '\\' || c == ']') && out.AppendChar('\\') != kOk) return kOutOfMemory;
    if (out.AppendChar(c) != kOk) return kOutOfMemory;
  }
  return kOk;
}

// Decimal value of exactly n digits at p, or -1.
int Digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    // The bytes are read without a bounds check, so callers must first know that n of them exist.
    if (!IsDigit(p[i])) return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

bool IsFieldNil(const ByteString& s) { return s.Length() == 1 && s[0] == '-'; }

// The RFC 3164 header after "<PRI>": timestamp, hostname, message.
int ParseBsd(const char* p, int n, SyslogReceived& out) {
  // The month decides whether there is a header at all. It is matched without regard to case and
  // must be followed by a space.
  bool monthOk = false;
  if (n >= 4 && p[3] == ' ') {
    for (const char* month : kMonths) {
      if (strncasecmp(p, month, 3) == 0) monthOk = true;
    }
  }
  // Without a month the timestamp and hostname stay empty, and conforms keeps its false from
  // Clear.
  if (!monthOk) return out.message.Assign(p, n);
  // Space-separated tokens; runs of spaces count as one separator.
  int pos = 0;
  auto next = [&](int& start, int& len) {
    while (pos < n && p[pos] == ' ') ++pos;
    start = pos;
    while (pos < n && p[pos] != ' ') ++pos;
    len = pos - start;
  };
  int s = 0, l = 0;
  next(s, l);  // month
  if (out.timestamp.AppendBytes(p + s, l) != kOk || out.timestamp.AppendChar(' ') != kOk) return kOutOfMemory;
  bool conforms = true;
  next(s, l);  // day
  const int day = (l == 1 || l == 2) ? Digits(p + s, l) : -1;
  if (day >= 1 && day <= 31) {
    // Pads a one-digit day to two columns, so "Oct 5" and "Oct  5" both give the timestamp text
    // "Oct  5 ".
    if (l == 1 && out.timestamp.AppendChar(' ') != kOk) return kOutOfMemory;
    if (out.timestamp.AppendBytes(p + s, l) != kOk || out.timestamp.AppendChar(' ') != kOk) return kOutOfMemory;
  } else {
    conforms = false;
  }
  next(s, l);  // time, or a year before it
  if (out.timestamp.AppendBytes(p + s, l) != kOk) return kOutOfMemory;
  // A time such as 14:03:07 has seven or eight characters, so four suggest a year. If they are
  // digits, the next token is taken as the time and joined to the timestamp; either way the packet
  // does not conform.
  if (l == 4) {
    conforms = false;
    if (Digits(p + s, 4) >= 0) {
      next(s, l);
      if (out.timestamp.AppendChar(' ') != kOk || out.timestamp.AppendBytes(p + s, l) != kOk) return kOutOfMemory;
    }
  }
  // H[H]:MM:SS, hour 0 to 24.
  const char* t = p + s;
  int hourLen = 0;
  while (hourLen < l && IsDigit(t[hourLen])) ++hourLen;
  const int hour = (hourLen == 1 || hourLen == 2) ? Digits(t, hourLen) : -1;
  // The length test comes before the fixed offsets, which keeps the reads inside the token. For
  // 14:03:07, hourLen is 2 and l is 8, with colons at 2 and 5.
  const bool timeOk = hour >= 0 && hour <= 24 && l == hourLen + 6 && t[hourLen] == ':' && t[hourLen + 3] == ':' &&
                      Digits(t + hourLen + 1, 2) >= 0 && Digits(t + hourLen + 1, 2) < 60 &&
                      Digits(t + hourLen + 4, 2) >= 0 && Digits(t + hourLen + 4, 2) < 60;
  if (!timeOk) conforms = false;
  next(s, l);  // hostname
  if (out.hostname.Assign(p + s, l) != kOk) return kOutOfMemory;
  // Skips one space only, so further leading spaces remain part of the message.
  if (pos < n) ++pos;  // the single space that ends the hostname
  if (out.message.Assign(p + pos, n - pos) != kOk) return kOutOfMemory;
  out.conforms = conforms;
  return kOk;
}

// The RFC 5424 header from the first byte on.
int ParseRfc5424(const char* data, int length, SyslogReceived& out) {
  // Slot 0 is the "<PRI>1" token, already decoded by the caller, so it is passed over without
  // being stored.
  ByteString* fields[] = {nullptr, &out.timestamp, &out.hostname, &out.appName, &out.procId, &out.msgId};
  int pos = 0;
  bool nilTimestamp = false;
  for (int f = 0; f < 6; ++f) {
    const int start = pos;
    while (pos < length && data[pos] != ' ') ++pos;
    if (pos >= length) return kOk;  // ends before the space of this field: Conforms stays false
    if (fields[f] != nullptr) {
      const int rc = fields[f]->Assign(data + start, pos - start);
      if (rc != kOk) return rc;
      // The nil value "-" is stored as an empty field. For the timestamp that fact is remembered,
      // because an empty text would fail the timestamp check below.
      if (IsFieldNil(*fields[f])) {
        if (f == 1) nilTimestamp = true;
        fields[f]->Clear();
      }
    }
    ++pos;
  }
  bool conforms = nilTimestamp || IsRfc5424Timestamp(out.timestamp.Data(), out.timestamp.Length());
  const char* rest = data + pos;
  const int n = length - pos;
  if (n >= 1 && rest[0] == '-' && (n == 1 || rest[1] == ' ')) {
    // NILVALUE structured data; a message may follow after one space.
    if (n >= 2 && out.message.Assign(rest + 2, n - 2) != kOk) return kOutOfMemory;
  } else {
    int end = 0;
    const int well = ParseStructuredData(rest, n, out.elements, &end);
    // A negative result carries the negated memory code; the sign keeps it apart from 0 for
    // malformed data.
    if (well < 0) return -well;
    // Structured data must be followed by the end of the packet or a space. "[a]text" therefore
    // fails and becomes the message in full.
    if (well == 1 && end > 0 && (end == n || rest[end] == ' ')) {
      if (out.structData.Assign(rest, end) != kOk) return kOutOfMemory;
      if (end < n && out.message.Assign(rest + end + 1, n - end - 1) != kOk) return kOutOfMemory;
    } else {
      // Not structured data: kept as the message (with the elements read
      // before the fault), nothing conforms.
      if (out.message.Assign(rest, n) != kOk) return kOutOfMemory;
      conforms = false;
    }
  }
  out.conforms = conforms;
  return kOk;
}

}  // namespace

// Resizes both lists even if the first fails, and reports the first failure. Names and values are
// paired by index.
int SyslogStructuredDataElement::SetParamCount(int n) {
  const int a = ParamNames.Resize(n);
  const int b = ParamValues.Resize(n);
  return a != kOk ? a : b;
}

int SyslogStructuredDataElement::SetParamName(const char* text, int i) {
  ShortString* item = ParamNames.At(i);
  return item == nullptr ? kArrayIndexOutOfRange : item->Assign(text != nullptr ? text : "");
}

int SyslogStructuredDataElement::SetParamValue(const char* text, int i) {
  // Unlike SetParamName, grows its list to reach the index, so a value can be stored before the
  // list has that slot.
  if (i >= ParamValues.Count() && ParamValues.Resize(i + 1) != kOk) return kOutOfMemory;
  ShortString* item = ParamValues.At(i);
  return item == nullptr ? kArrayIndexOutOfRange : item->Assign(text != nullptr ? text : "");
}

// The caller owns the copy. A failure part way deletes it and returns null, so a half-filled
// element never gets out.
SyslogStructuredDataElement* SyslogStructuredDataElement::Clone() const {
  auto* copy = new (std::nothrow) SyslogStructuredDataElement();
  if (copy == nullptr) return nullptr;
  if (copy->Id.CopyFrom(Id) != kOk || copy->ParamNames.CopyFrom(ParamNames) != kOk ||
      copy->ParamValues.CopyFrom(ParamValues) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

// Takes the text between the brackets, as in id name="value". Parameters read before a fault stay
// in the element even though the result is 0.
int SyslogStructuredDataElement::Parse(const char* text, int length) {
  if (length == 0 || (length == 1 && text[0] == '-')) return 1;
  int pos = 0;
  while (pos < length && text[pos] != ' ') ++pos;
  if (pos == 0 || Id.Assign(text, pos) != kOk) return 0;
  ByteString name;
  ByteString value;
  while (pos < length) {
    if (text[pos] != ' ') return 0;
    while (pos < length && text[pos] == ' ') ++pos;
    if (pos == length) return 1;  // trailing spaces
    const int nameStart = pos;
    while (pos < length && text[pos] != '=' && text[pos] != ' ' && text[pos] != '"') ++pos;
    // Requires a non-empty name directly followed by =" with no spaces between; the bounds test on
    // pos + 1 comes before both reads.
    if (pos == nameStart || pos + 1 >= length || text[pos] != '=' || text[pos + 1] != '"') return 0;
    if (name.Assign(text + nameStart, pos - nameStart) != kOk) return 0;
    pos += 2;
    value.Clear();
    bool closed = false;
    while (pos < length) {
      char c = text[pos++];
      if (c == '"') {
        closed = true;
        break;
      }
      // RFC 5424 6.3.3: '\' before '"', '\' or ']' stands for that character;
      // before anything else it is an ordinary character.
      if (c == '\\' && pos < length && (text[pos] == '"' || text[pos] == '\\' || text[pos] == ']')) c = text[pos++];
      if (value.AppendChar(c) != kOk) return 0;
    }
    if (!closed) return 0;
    if (ParamNames.AppendBytes(name.Data(), name.Length()) != kOk) return 0;
    // The name has just been added, so cutting or extending the values to one less than the name
    // count makes the new value land at its name's index.
    if (ParamValues.Resize(ParamNames.Count() - 1) != kOk ||
        ParamValues.AppendBytes(value.Data(), value.Length()) != kOk) {
      return 0;
    }
  }
  return 1;
}

int SyslogStructuredDataElement::Serialize(ByteString& out) const {
  if (out.AppendChar('[') != kOk || AppendSdName(out, Id.Data()) != kOk) return kOutOfMemory;
  for (int i = 0; i < ParamNames.Count(); ++i) {
    int valueLength = 0;
    const char* value = ParamValues.GetWithLength(i, &valueLength);
    if (out.AppendChar(' ') != kOk || AppendSdName(out, ParamNames.Get(i)) != kOk || out.AppendText("=\"") != kOk ||
        AppendSdValue(out, value, valueLength) != kOk || out.AppendChar('"') != kOk) {
      return kOutOfMemory;
    }
  }
  return out.AppendChar(']');
}

int SerializeStructuredData(SyslogElementList& elements, ByteString& out) {
  // RFC 5424 needs something in this position, so an empty list is written as the nil value.
  if (elements.Count() == 0) return out.AppendChar('-');
  for (int i = 0; i < elements.Count(); ++i) {
    SyslogStructuredDataElement* element = elements.At(i);
    if (element == nullptr) return kOutOfMemory;
    const int rc = element->Serialize(out);
    if (rc != kOk) return rc;
  }
  return kOk;
}

// Elements follow each other without a gap, and *end is the offset after the last closed one. For
// [x a="]"] hi the bracket inside the quotes is passed over, the closing one is at 8, and *end is
// 9.
int ParseStructuredData(const char* text, int length, SyslogElementList& elements, int* end) {
  *end = 0;
  int pos = 0;
  if (length == 0 || text[0] != '[') return 0;
  while (pos < length && text[pos] == '[') {
    const int start = pos + 1;
    bool quoted = false;
    int close = -1;
    for (int i = start; i < length; ++i) {
      const char c = text[i];
      if (quoted) {
        if (c == '\\' && i + 1 < length) {
          // Steps over the escaped character, so that \" does not end the quoted value.
          ++i;
        } else if (c == '"') {
          quoted = false;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ']') {
        close = i;
        break;
      }
    }
    if (close < 0) return 0;
    SyslogStructuredDataElement* element = elements.AppendNew();
    if (element == nullptr) return -kOutOfMemory;
    pos = close + 1;
    *end = pos;
    // A fault stops the scan, but the faulty element stays in the list and *end already lies past
    // it; callers must look at the result before using *end.
    if (element->Parse(text + start, close - start) != 1) return 0;
  }
  return 1;
}

const char* SyslogFacilityText(int code) {
  return code >= 0 && code < 24 ? kFacilities[code] : "<unknown facility>";
}

// The mask keeps the index within the eight texts for any code, so 9 reads as 1.
const char* SyslogSeverityText(int code) { return kSeverities[code & 7]; }

SyslogClock SyslogNow(bool localTime) {
  SyslogClock clock;
  const int64_t utc = static_cast<int64_t>(std::time(nullptr));
  clock.wallSeconds = utc;
  if (localTime) {
    clock.local = true;
    // Shifts the seconds themselves to local time, so that BuildSyslogMessage can split them with
    // gmtime_r and needs no time zone of its own.
    clock.wallSeconds = DateTimeFormat::UtcMillisToLocal(utc * 1000) / 1000;
    // The offset is the difference of the two clocks: 19800 seconds ahead of UTC gives 330
    // minutes, written later as +05:30.
    clock.offsetMinutes = static_cast<int32_t>((clock.wallSeconds - utc) / 60);
  }
  return clock;
}

int BuildSyslogMessage(const SyslogOutgoing& f, const SyslogClock& clock, ByteString& out) {
  const time_t seconds = static_cast<time_t>(clock.wallSeconds);
  tm cal{};
  // Also guards the kMonths index below. On this failure out is left as it was, because it is
  // cleared only afterwards.
  if (gmtime_r(&seconds, &cal) == nullptr || cal.tm_mon < 0 || cal.tm_mon > 11) return 451;
  // Facility fills the bits above the three of severity: facility 4 and severity 2 give 4 * 8 + 2
  // = 34. The masks keep an oversized argument from spilling into the other part.
  const uint32_t pri = (static_cast<uint32_t>(f.facility & 31) << 3) | static_cast<uint32_t>(f.severity & 7);
  out.Clear();
  int rc = out.AppendFormat("<%u>", pri);
  if (rc == kOk && f.version == 1) rc = out.AppendText("1 ");
  if (rc != kOk) return rc;
  if (f.version != 0) {
    // The clock holds whole seconds, so the fraction is a constant .000.
    rc = out.AppendFormat("%04d-%02d-%02dT%02d:%02d:%02d.000", cal.tm_year + 1900, cal.tm_mon + 1, cal.tm_mday,
                          cal.tm_hour, cal.tm_min, cal.tm_sec);
    if (rc == kOk) {
      if (!clock.local) {
        rc = out.AppendChar('Z');
      } else {
        // The sign is written separately, so the division works on the absolute value: -210 gives
        // -03:30 rather than a minus sign in both parts.
        const int32_t offset = clock.offsetMinutes < 0 ? -clock.offsetMinutes : clock.offsetMinutes;
        rc = out.AppendFormat("%c%02d:%02d", clock.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
      }
    }
  } else {
    rc = out.AppendFormat("%s %2d %02d:%02d:%02d", kMonths[cal.tm_mon], cal.tm_mday, cal.tm_hour, cal.tm_min,
                          cal.tm_sec);
  }
  if (rc == kOk) rc = out.AppendChar(' ');
  if (rc == kOk) rc = out.AppendText(f.hostname != nullptr ? f.hostname : "");
  if (rc == kOk) rc = out.AppendChar(' ');
  if (rc != kOk) return rc;
  const bool hasMessage = f.message != nullptr && f.message[0] != '\0';
  if (f.version == 1) {
    for (const char* field : {f.appName, f.procId, f.msgId}) {
      rc = out.AppendText(field != nullptr && field[0] != '\0' ? field : "-");
      if (rc == kOk) rc = out.AppendChar(' ');
      if (rc != kOk) return rc;
    }
    // A raw StructData text takes precedence and is written unescaped; the element list is used
    // only when that text is empty.
    if (f.structData != nullptr && f.structData[0] != '\0') {
      rc = out.AppendText(f.structData);
    } else if (f.elements != nullptr) {
      rc = SerializeStructuredData(*f.elements, out);
    } else {
      rc = out.AppendChar('-');
    }
    // The space belongs to the message, so a packet without one ends right after the structured
    // data.
    if (rc == kOk && hasMessage) rc = out.AppendChar(' ');
    if (rc != kOk) return rc;
  } else if (f.appName != nullptr && f.appName[0] != '\0') {
    // RFC 3164's TAG, so that a receiver does not take the message's first
    // word for the program.
    rc = out.AppendText(f.appName);
    if (rc == kOk) rc = out.AppendText(": ");
    if (rc != kOk) return rc;
  }
  return hasMessage ? out.AppendText(f.message) : kOk;
}

// Facility 1 and severity 5 are what a packet without a valid PRI reports. Version -1 marks that
// case, and OnPacket then leaves its own Version alone.
void SyslogReceived::Clear() {
  facility = 1;
  severity = 5;
  timestamp.Clear();
  hostname.Clear();
  message.Clear();
  conforms = false;
  version = -1;
  appName.Clear();
  procId.Clear();
  msgId.Clear();
  structData.Clear();
  elements.Clear();
}

int ParseSyslogPacket(const char* data, int length, SyslogReceived& out) {
  out.Clear();
  // Null data or a negative length is treated as an empty packet, which ends as an empty message.
  if (data == nullptr || length < 0) length = 0;
  int digits = 0;
  if (length > 0 && data[0] == '<') {
    while (digits < 3 && 1 + digits < length && IsDigit(data[1 + digits])) ++digits;
  }
  // A PRI is 1 to 3 digits without a leading zero (RFC 3164 section 4.1.1,
  // RFC 5424 section 6.2.1); without one the facility and severity stay
  // user and notice and all of the packet is the message (RFC 3164 4.3.3).
  if (length == 0 || data[0] != '<' || digits == 0 || (digits > 1 && data[1] == '0') || 1 + digits >= length ||
      data[1 + digits] != '>') {
    return out.message.Assign(data != nullptr ? data : "", length);
  }
  int pri = 0;
  for (int i = 0; i < digits; ++i) pri = pri * 10 + (data[1 + i] - '0');
  // Above 191 no facility and severity: the packet has no PRI, and all of
  // it is the message (RFC 3164 section 4.3.3).
  if (pri > 191) return out.message.Assign(data, length);
  // Undoes the packing in BuildSyslogMessage: 34 gives facility 4 and severity 2.
  out.facility = pri >> 3;
  out.severity = pri & 7;
  // Counts the digits and the two angle brackets; "<34>" has two digits, so the rest starts at
  // offset 4.
  const int after = 2 + digits;
  if (after < length && data[after] == '1') {
    out.version = 1;
    // Gets the packet from its first byte, because the field loop there skips the first token
    // itself; the RFC 3164 parser starts after the PRI.
    return ParseRfc5424(data, length, out);
  }
  // Without a valid TIMESTAMP all that follows the PRI is the message (RFC
  // 3164 section 4.3.1).
  out.version = 0;
  return ParseBsd(data + after, length - after, out);
}

bool IsRfc5424Timestamp(const char* t, int n) {
  if (n == 1 && t[0] == '-') return true;
  // The shortest full form, 2003-10-11T22:14:15Z, has 20 characters. Testing that first makes the
  // fixed offsets up to 19 readable.
  if (n < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return false;
  const int year = Digits(t, 4), month = Digits(t + 5, 2), day = Digits(t + 8, 2);
  const int hour = Digits(t + 11, 2), minute = Digits(t + 14, 2), second = Digits(t + 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return false;
  }
  int pos = 19;
  if (t[pos] == '.') {
    int fraction = 0;
    while (pos + 1 + fraction < n && IsDigit(t[pos + 1 + fraction])) ++fraction;
    // Accepts one to six fraction digits as in RFC 5424, and also exactly nine.
    if (fraction < 1 || (fraction > 6 && fraction != 9)) return false;
    pos += 1 + fraction;
  }
  if (pos == n - 1) return t[pos] == 'Z';
  // A numeric offset must fill exactly the last six characters. In 2003-10-11T22:14:15.003-07:00,
  // 29 long, the fraction moves pos to 23, which is 29 - 6. A text that ends after the fraction
  // fails here before t[pos] is read.
  if (pos != n - 6 || (t[pos] != '+' && t[pos] != '-') || t[pos + 3] != ':') return false;
  const int offsetHours = Digits(t + pos + 1, 2), offsetMinutes = Digits(t + pos + 4, 2);
  return offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59;
}

}  // namespace velquor
