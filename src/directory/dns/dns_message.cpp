// Queries, the record walk, names, character-strings and field texts.
#include "directory/dns/dns_message.h"

#include <arpa/inet.h>

#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor::dns_message {

namespace {

// count is what FieldCount reports and the upper bound for FieldName. The array holds seven names
// because SOA, the longest row, has seven; unused slots are null and must not be handed out.
struct FieldRow {
  int type;
  const char* name;
  int count;
  const char* fields[7];
};

// The record types whose fields can be read, and their field names.
constexpr FieldRow kFieldRows[] = {
    {1, "A", 1, {"ADDRESS"}},
    {2, "NS", 1, {"DNAME"}},
    {3, "MD", 1, {"MADNAME"}},
    {4, "MF", 1, {"MADNAME"}},
    {5, "CNAME", 1, {"CNAME"}},
    {6, "SOA", 7, {"MNAME", "RNAME", "SERIAL", "REFRESH", "RETRY", "EXPIRE", "MINIMUM"}},
    {7, "MB", 1, {"MADNAME"}},
    {8, "MG", 1, {"MGMNAME"}},
    {9, "MR", 1, {"NEWNAME"}},
    {10, "NULL", 0, {}},
    {11, "WKS", 3, {"ADDRESS", "PROTOCOL", "SERVICEMAP"}},
    {12, "PTR", 1, {"PTRDNAME"}},
    {13, "HINFO", 2, {"CPU", "OS"}},
    {14, "MINFO", 2, {"RMAILBX", "EMAILBX"}},
    {15, "MX", 2, {"PREFERENCE", "EXCHANGE"}},
    {16, "TXT", 1, {"TXT"}},
    {17, "RP", 2, {"MBOXDNAME", "TXTDNAME"}},
    {18, "AFSDB", 2, {"SUBTYPE", "HOSTNAME"}},
    {19, "X25", 1, {"PSDNADDRESS"}},
    {20, "ISDN", 1, {"ISDNADDRESS"}},
    {21, "RT", 2, {"PREFERENCE", "INTERMEDIATE"}},
    {28, "AAAA", 1, {"ADDRESS"}},
    {33, "SRV", 4, {"PRIORITY", "WEIGHT", "PORT", "TARGET"}},
};

// Must equal the largest type in kFieldRows, since it sizes the index below. A row with a larger
// number would be written past the array, which the compiler rejects because kRowIndex is
// constexpr.
constexpr int kHighestFieldType = 33;

// The row of each type number up to 33, -1 for none.
struct RowIndex {
  int8_t row[kHighestFieldType + 1];
  constexpr RowIndex() : row() {
    for (int t = 0; t <= kHighestFieldType; ++t) row[t] = -1;
    for (int i = 0; i < static_cast<int>(sizeof kFieldRows / sizeof kFieldRows[0]); ++i) {
      row[kFieldRows[i].type] = static_cast<int8_t>(i);
    }
  }
};
constexpr RowIndex kRowIndex;

const FieldRow* FindRow(int type) {
  // The range test comes first because type is taken from the wire or the caller and would
  // otherwise index outside the array. Numbers in range but without a row, such as 22, give null
  // too.
  if (type < 0 || type > kHighestFieldType || kRowIndex.row[type] < 0) return nullptr;
  return &kFieldRows[kRowIndex.row[type]];
}

int AppendLabel(ByteString& out, const char* label, int length) {
  // An empty label would be written as a zero byte, which ends a name on the wire, and a length
  // over 63 would set the top bits that mark a pointer.
  if (length <= 0 || length > kMaxLabelLength) return kInvalidName;
  if (out.AppendChar(static_cast<char>(length)) != kOk || out.AppendBytes(label, length) != kOk) return kOutOfMemory;
  return kOk;
}

// Decimal digits of v written backwards from end; returns the first.
char* DecimalDigits(uint32_t v, char* end) {
  // The test is at the bottom so that 0 still gives one digit.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// Numbers are written here rather than by printf: field texts are read
// for every record of every answer.
int AppendDecimal(uint32_t v, ByteString& out) {
  // Ten digits are enough for the largest 32-bit value, 4294967295.
  char digits[10];
  char* first = DecimalDigits(v, digits + sizeof digits);
  return out.AppendBytes(first, static_cast<int>(digits + sizeof digits - first));
}

int AppendDottedQuad(const uint8_t* p, ByteString& out) {
  char text[16];
  char* end = text + sizeof text;
  for (int i = 3; i >= 0; --i) {
    end = DecimalDigits(p[i], end);
    if (i > 0) *--end = '.';
  }
  return out.AppendBytes(end, static_cast<int>(text + sizeof text - end));
}

// The 16-bit number at p in decimal.
int AppendNumber16(const uint8_t* p, ByteString& out) { return AppendDecimal(Read16(p), out); }

}  // namespace

int AppendName(ByteString& out, const char* name) {
  if (name == nullptr) name = "";
  const int start = out.Length();
  const int length = static_cast<int>(std::strlen(name));
  int rc = kOk;
  // A lone dot skips the labels and gets just the final zero, as an empty name does.
  if (!(length == 1 && name[0] == '.')) {
    int end = length;
    if (end > 0 && name[end - 1] == '.') --end;  // a trailing dot adds nothing
    for (int from = 0; rc == kOk && from < end;) {
      const char* dot = static_cast<const char*>(std::memchr(name + from, '.', static_cast<std::size_t>(end - from)));
      const int to = dot != nullptr ? static_cast<int>(dot - name) : end;
      rc = AppendLabel(out, name + from, to - from);
      from = to + 1;
      // With \"a..\" one dot is stripped, leaving end at 2; label \"a\" is followed by a dot at 1,
      // so from becomes 2 and equals end. The loop would stop there without seeing the empty
      // label.
      if (dot != nullptr && from == end) rc = rc == kOk ? kInvalidName : rc;  // "a..": empty label at the end
    }
  }
  if (rc == kOk) rc = out.AppendChar('\0');
  if (rc == kOk && out.Length() - start > kMaxNameLength) rc = kInvalidName;
  // Cutting back to start removes labels already written, so a failed call leaves earlier content
  // of out as it was.
  if (rc != kOk) out.Resize(start);
  return rc;
}

int AppendReverseName(ByteString& out, const char* address) {
  if (address == nullptr) address = "";
  const int start = out.Length();
  int rc = kOk;
  if (std::strchr(address, ':') != nullptr) {
    uint8_t bytes[16];
    // Nothing has been appended yet, so this return needs no cutting back.
    if (inet_pton(AF_INET6, address, bytes) != 1) return kInvalidName;
    static const char kHex[] = "0123456789abcdef";
    // Starts at the last byte and puts its low half first: a final byte 0x12 gives the labels
    // \"2\" and \"1\".
    for (int i = 15; rc == kOk && i >= 0; --i) {
      const char low[1] = {kHex[bytes[i] & 15]};
      const char high[1] = {kHex[bytes[i] >> 4]};
      rc = AppendLabel(out, low, 1);
      if (rc == kOk) rc = AppendLabel(out, high, 1);
    }
    if (rc == kOk) rc = AppendLabel(out, "ip6", 3);
  } else {
    // The dot-separated parts in reverse order.
    int end = static_cast<int>(std::strlen(address));
    if (end > 0 && address[end - 1] == '.') --end;
    while (rc == kOk && end > 0) {
      int from = end;
      while (from > 0 && address[from - 1] != '.') --from;
      rc = AppendLabel(out, address + from, end - from);
      end = from - 1;
      if (from > 0 && end == 0) rc = kInvalidName;  // a leading dot
    }
    if (rc == kOk) rc = AppendLabel(out, "in-addr", 7);
  }
  if (rc == kOk) rc = AppendLabel(out, "arpa", 4);
  if (rc == kOk) rc = out.AppendChar('\0');
  if (rc == kOk && out.Length() - start > kMaxNameLength) rc = kInvalidName;
  if (rc != kOk) out.Resize(start);
  return rc;
}

int BuildQuery(ByteString& out, uint16_t id, bool recursive, const ByteString& wireName, uint16_t qtype) {
  const uint8_t header[kHeaderLength] = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                                         static_cast<uint8_t>(recursive ? 0x01 : 0x00), 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const uint8_t tail[4] = {static_cast<uint8_t>(qtype >> 8), static_cast<uint8_t>(qtype), 0, kClassIn};
  // Assign replaces whatever out held. wireName must already carry its final zero, because the
  // type follows it directly.
  if (out.Assign(header, kHeaderLength) != kOk || out.AppendString(wireName) != kOk || out.AppendBytes(tail, 4) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int ReadName(const uint8_t* message, int length, int offset, ByteString* out) {
  if (offset < 0 || offset >= length) return length;
  int pos = offset;
  int result = -1;  // the offset after the name where it started, once a pointer was taken
  // Every pointer must lead before the start of the run of labels it ends,
  // so that the runs never overlap: no loop, and no more text than the message.
  int runStart = offset;
  bool first = true;
  for (;;) {
    if (pos >= length) return length;
    const uint8_t b = message[pos];
    if (b == 0) return result >= 0 ? result : pos + 1;
    if ((b & 0xC0) == 0x40 || (b & 0xC0) == 0x80) return length;  // no such label type
    if (b >= 0xC0) {
      if (pos + 1 >= length) return length;
      // The low six bits of the first byte and all of the second form an offset from the start of
      // the message: 0xC0 0x0C leads to 12.
      const int target = ((b & 63) << 8) | message[pos + 1];
      // Only the first pointer sets this. A name at 40 made of \"www\" and a pointer ends at 46,
      // however far the text is followed elsewhere.
      if (result < 0) result = pos + 2;
      if (target >= runStart) return length;  // a loop, or a pointer forward
      pos = runStart = target;
      continue;
    }
    // Checks the whole label before any of it is copied.
    if (pos + 1 + b > length) return length;
    if (out != nullptr) {
      if (!first) out->AppendChar('.');
      out->AppendBytes(message + pos + 1, b);
    }
    first = false;
    pos += 1 + b;
  }
}

// Does not follow pointers, since a pointer's two bytes end the name in place. Bad input gives
// length, so callers must still check that the bytes they want after the name exist.
int SkipName(const uint8_t* message, int length, int offset) {
  if (offset < 0 || offset >= length) return length;
  int pos = offset;
  while (pos < length) {
    const uint8_t b = message[pos];
    if (b == 0) return pos + 1;
    if (b >= 0xC0) return pos + 2 <= length ? pos + 2 : length;
    if (b > kMaxLabelLength) return length;
    pos += 1 + b;
  }
  return length;
}

int ReadCharacterString(const uint8_t* message, int length, int offset, ByteString& out) {
  out.Clear();
  // A zero-length string returns the offset of its own length byte, not the one after it. Loops
  // over several strings must step over that byte themselves or they would stand still.
  if (offset < 0 || offset >= length || message[offset] == 0) return offset;
  int count = message[offset];
  if (count > length - offset - 1) count = length - offset - 1;
  out.Assign(message + offset + 1, count);
  return offset + 1 + count;
}

bool ReadHeader(const uint8_t* message, int length, Header& header) {
  if (message == nullptr || length < kHeaderLength) return false;
  header.id = Read16(message);
  header.flags = Read16(message + 2);
  header.response = (message[2] & 0x80) != 0;
  header.opcode = (message[2] >> 3) & 0x0F;
  header.rcode = message[3] & 0x0F;
  header.truncated = (message[2] & 0x02) != 0;
  header.authoritative = (message[2] & 0x04) != 0;
  for (int i = 0; i < 4; ++i) header.sectionCounts[i] = Read16(message + 4 + 2 * i);
  return true;
}

int CheckedNameEnd(const uint8_t* m, int length, int offset, int limit) {
  if (limit > length) limit = length;
  if (offset < kHeaderLength || offset >= limit) return -1;
  int pos = offset;
  int end = -1;  // the offset after the name where it started, once a pointer was taken
  int runStart = offset;
  int wire = 0;
  for (;;) {
    // Until a pointer is taken the bytes must lie before limit, for instance inside the RDATA.
    // After that the name continues elsewhere in the message, so only the message length binds.
    const int bound = end < 0 ? limit : length;
    if (pos >= bound) return -1;
    const uint8_t b = m[pos];
    if (b == 0) return wire + 1 <= kMaxNameLength ? (end >= 0 ? end : pos + 1) : -1;
    if (b >= 0xC0) {
      if (pos + 1 >= bound) return -1;
      const int target = ((b & 0x3F) << 8) | m[pos + 1];
      if (end < 0) end = pos + 2;
      // Targets must move strictly backwards, so the walk ends. A target inside the 12-byte header
      // is refused as well, since no name can start there.
      if (target >= runStart || target < kHeaderLength) return -1;
      pos = runStart = target;
      continue;
    }
    if (b > kMaxLabelLength) return -1;
    wire += 1 + b;
    // wire counts labels without the final zero, so 254 is the most it may reach: 254 + 1 = 255.
    if (wire >= kMaxNameLength || pos + 1 + b > bound) return -1;
    pos += 1 + b;
  }
}

// An empty RDATA gives 0, and a zero length byte counts as one empty string. The bytes 3 a b c 0
// make two strings.
int CharacterStringCount(const uint8_t* m, int rdata, int rdLength) {
  int count = 0;
  for (int pos = rdata, end = rdata + rdLength; pos < end; ++count) {
    pos += 1 + m[pos];
    if (pos > end) return -1;
  }
  return count;
}

bool RdataIsWellFormed(const uint8_t* m, int length, int type, int rdata, int rdLength) {
  const int end = rdata + rdLength;
  if (end > length) return false;
  // A name that ends exactly where the RDATA does.
  auto lastName = [&](int at) { return at < end && CheckedNameEnd(m, length, at, end) == end; };
  auto name = [&](int at) { return at < end ? CheckedNameEnd(m, length, at, end) : -1; };
  switch (type) {
    case 1: return rdLength == 4;
    case 28: return rdLength == 16;
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 12:
      return lastName(rdata);
    case 6: {
      const int second = name(rdata);
      const int numbers = second < 0 ? -1 : name(second);
      // After the two names come five 32-bit numbers, 20 bytes, with nothing left over.
      return numbers >= 0 && numbers + 20 == end;
    }
    case 11: return rdLength >= 5;
    case 14: case 17: {
      const int second = name(rdata);
      return second >= 0 && lastName(second);
    }
    // Two bytes of number and at least one byte of name, the root's zero. SRV has three such
    // numbers before its name, hence 7 and 6 below.
    case 15: case 18: case 21: return rdLength >= 3 && lastName(rdata + 2);
    case 33: return rdLength >= 7 && lastName(rdata + 6);
    case 13: return CharacterStringCount(m, rdata, rdLength) == 2;
    case 16: return CharacterStringCount(m, rdata, rdLength) >= 1;
    case 19: return CharacterStringCount(m, rdata, rdLength) == 1;
    case 20: {
      const int n = CharacterStringCount(m, rdata, rdLength);
      return n == 1 || n == 2;
    }
    default: return true;
  }
}

// Checks every record the header counts, whereas WalkRecords stops at kMaxRecords or at the first
// one that does not fit. Bytes after the last record are not looked at.
bool MessageIsWellFormed(const uint8_t* m, int length, const Header& header) {
  int pos = kHeaderLength;
  for (int q = 0; q < header.sectionCounts[0]; ++q) {
    pos = CheckedNameEnd(m, length, pos, length);
    if (pos < 0 || pos + 4 > length) return false;
    pos += 4;
  }
  const int records = header.sectionCounts[1] + header.sectionCounts[2] + header.sectionCounts[3];
  for (int r = 0; r < records; ++r) {
    const int fixed = CheckedNameEnd(m, length, pos, length);
    if (fixed < 0 || fixed + 10 > length) return false;
    // The fixed part is type, class, TTL and RDATA length, at 0, 2, 4 and 8 after the name, 10
    // bytes in all.
    const int rdLength = Read16(m + fixed + 8);
    if (!RdataIsWellFormed(m, length, Read16(m + fixed), fixed + 10, rdLength)) return false;
    pos = fixed + 10 + rdLength;
  }
  return true;
}

bool QuestionMatches(const uint8_t* m, int length, const uint8_t* query, int queryLength) {
  // Requiring exactly one question means the bytes after the header can be compared with the
  // query's directly, without parsing either name. A question name written with a pointer does not
  // match.
  if (length < kHeaderLength || queryLength < kHeaderLength || Read16(m + 4) != 1) return false;
  const int question = queryLength - kHeaderLength;  // the name, type and class
  if (length - kHeaderLength < question) return false;
  const uint8_t* a = m + kHeaderLength;
  const uint8_t* b = query + kHeaderLength;
  // Length bytes (at most 63) are no letters: folding every byte of the
  // name folds only its label texts.
  auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; };
  for (int i = 0; i < question - 4; ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return std::memcmp(a + question - 4, b + question - 4, 4) == 0;
}

// Resets the counters but not the arrays, so only entries below total are valid. Records of all
// sections lie in one run: with counts 2, 1 and 3, the authority record is at index 2 and the
// additional ones at 3 to 5.
void WalkRecords(const uint8_t* message, int length, const Header& header, RecordTable& table) {
  table.questionCount = 0;
  table.lastQuestionName = -1;
  table.counts[0] = table.counts[1] = table.counts[2] = 0;
  table.total = 0;
  int pos = kHeaderLength;
  for (int q = 0; q < header.sectionCounts[0] && pos < length; ++q) {
    table.lastQuestionName = pos;
    pos = SkipName(message, length, pos) + 4;
    ++table.questionCount;
  }
  for (int section = 0; section < 3; ++section) {
    for (int r = 0; r < header.sectionCounts[section + 1]; ++r) {
      if (table.total >= kMaxRecords || pos >= length) return;
      const int nameOffset = pos;
      const int fixed = SkipName(message, length, pos);
      // Tested before total grows, so the type, TTL and length of a kept record can be read
      // without another check.
      if (fixed + 10 > length) return;
      const int n = table.total++;
      table.nameOffset[n] = nameOffset;
      table.type[n] = Read16(message + fixed);
      table.ttl[n] = static_cast<int>(Read32(message + fixed + 4));
      table.rdLengthOffset[n] = fixed + 8;
      ++table.counts[section];
      pos = fixed + 10 + Read16(message + fixed + 8);
      // The record was already counted, so whoever reads its RDATA must check that it fits: it
      // starts 2 bytes after rdLengthOffset.
      if (pos > length) return;
    }
  }
}

const char* TypeName(int type) {
  // Types with readable fields take their name from kFieldRows. The switch adds types that have a
  // name but no fields, for which FieldTypeName gives an empty text.
  if (const FieldRow* row = FindRow(type)) return row->name;
  switch (type) {
    case 35: return "NAPTR";
    case 37: return "CERT";
    case 38: return "A6";
    case 39: return "DNAME";
    case 252: return "AXFR";
    case 253: return "MAILB";
    case 254: return "MAILA";
    case 255: return "*";
    default: return "UNKNOWN";
  }
}

const char* FieldTypeName(int type) {
  const FieldRow* row = FindRow(type);
  return row != nullptr ? row->name : "";
}

const char* ClassName(int klass) {
  switch (klass) {
    case 1: return "IN";
    case 2: return "CS";
    case 3: return "CH";
    case 4: return "HS";
    case 255: return "*";
    default: return "UNKNOWN";
  }
}

const char* RcodeText(int rcode) {
  static const char* const kTexts[] = {"OK", "Format error", "Server failure", "Name error", "Not implemented",
                                       "Refused"};
  return rcode >= 0 && rcode <= 5 ? kTexts[rcode] : "Unknown Error";
}

int FieldCount(int type) {
  const FieldRow* row = FindRow(type);
  return row != nullptr ? row->count : -1;
}

const char* FieldName(int type, int field) {
  const FieldRow* row = FindRow(type);
  if (row == nullptr || field < 0 || field >= row->count) return "";
  return row->fields[field];
}

// The response bit is not tested; the first word is written for any flags. 0x8180 gives
// \"response, recursion desired, recursion available.\"
int FormatHeaderFlags(uint16_t flags, ByteString& out) {
  out.Assign("response");
  if (flags & 0x0400) out.AppendText(", authoritative answer");
  if (flags & 0x0200) out.AppendText(", response truncated");
  if (flags & 0x0100) out.AppendText(", recursion desired");
  if (flags & 0x0080) out.AppendText(", recursion available");
  return out.AppendChar('.');
}

int FormatIpv6(const uint8_t* a, ByteString& out) {
  uint16_t groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = Read16(a + 2 * i);
  // The longest run of two or more zero groups, the first of equal ones.
  int bestStart = -1;
  // Starting at 1 leaves a single zero group written as 0, and the strict comparison below keeps
  // the first of equal runs. For 2001:db8:0:0:1:0:0:1 the result is 2001:db8::1:0:0:1.
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  out.Clear();
  // Exactly six leading zero groups put the last four bytes in dotted form, as in ::1.2.3.4. The
  // address ::1 has a run of seven and goes through the general loop.
  if (bestStart == 0 && bestLength == 6) {
    out.AppendText("::");
    return AppendDottedQuad(a + 12, out);
  }
  if (bestStart == 0 && bestLength == 5 && groups[5] == 0xFFFF) {
    out.AppendText("::ffff:");
    return AppendDottedQuad(a + 12, out);
  }
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      out.AppendText("::");
      i += bestLength - 1;
      continue;
    }
    // The group right after the run gets no colon, since \"::\" already separates it. Without a
    // run the sum is -1 + 1 = 0, so no colon is lost.
    if (i > 0 && i != bestStart + bestLength) out.AppendChar(':');
    static const char kHex[] = "0123456789abcdef";
    char digits[4];
    int n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int d = (groups[i] >> shift) & 15;
      // Drops leading zeros but always writes the last digit: 0x0db8 becomes db8 and 0 becomes 0.
      if (d != 0 || n > 0 || shift == 0) digits[n++] = kHex[d];
    }
    out.AppendBytes(digits, n);
  }
  return out.Length() > 0 ? kOk : kOutOfMemory;
}

int FieldValue(const uint8_t* m, int length, int type, int rdata, int rdLength, int field, ByteString& out) {
  out.Clear();
  const FieldRow* row = FindRow(type);
  if (row == nullptr) return kUnknownType;
  // TXT is exempt from the upper bound because its row lists one field while its strings are
  // counted in the data.
  if (field < 0 || (field >= row->count && type != 16)) return kInvalidFieldIndex;
  const uint8_t* p = m + rdata;
  // Fixed-size parts that the RDATA is too short for read as empty texts.
  auto has = [&](int n) { return rdLength >= n; };
  switch (type) {
    case 1:
      return has(4) ? AppendDottedQuad(p, out) : kOk;
    case 11:
      if (field == 0) return has(4) ? AppendDottedQuad(p, out) : kOk;
      if (field == 1) return has(5) ? AppendDecimal(p[4], out) : kOk;
      // Each set bit gives one number, the top bit of the first map byte being 0. Bit 0x40 in the
      // fourth map byte is 8 * 3 + 1 = 25.
      for (int i = 5; i < rdLength; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
          if (p[i] & (0x80 >> bit)) {
            if (!out.IsEmpty()) out.AppendChar(' ');
            AppendDecimal(static_cast<uint32_t>(8 * (i - 5) + bit), out);
          }
        }
      }
      return kOk;
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 12:
      ReadName(m, length, rdata, &out);
      return kOk;
    case 19: case 20:
      // Character-strings on the wire (RFC 1183), read as such.
      ReadCharacterString(m, length, rdata, out);
      return kOk;
    case 6: {
      const int second = SkipName(m, length, rdata);
      if (field == 0) { ReadName(m, length, rdata, &out); return kOk; }
      const int numbers = SkipName(m, length, second);
      if (field == 1) { ReadName(m, length, second, &out); return kOk; }
      // Fields 2 to 6 are the numbers after both names; field 4, RETRY, lies 8 bytes in.
      const int at = numbers + 4 * (field - 2);
      return at + 4 <= length ? AppendDecimal(Read32(m + at), out) : kOk;
    }
    case 14: case 17:
      if (field == 0) ReadName(m, length, rdata, &out);
      else ReadName(m, length, SkipName(m, length, rdata), &out);
      return kOk;
    case 15: case 18: case 21:
      if (field == 0) return has(2) ? AppendNumber16(p, out) : kOk;
      ReadName(m, length, rdata + 2, &out);
      return kOk;
    case 33:
      if (field < 3) return has(2 * field + 2) ? AppendNumber16(p + 2 * field, out) : kOk;
      ReadName(m, length, rdata + 6, &out);
      return kOk;
    case 13: {
      ByteString first;
      const int next = ReadCharacterString(m, length, rdata, first);
      if (field == 0) return out.CopyFrom(first);
      // A zero-length first string leaves the offset on its length byte.
      ReadCharacterString(m, length, next == rdata ? rdata + 1 : next, out);
      return kOk;
    }
    case 16: {
      // Field 0: every string of the RDATA joined; field n: the n-th.
      int pos = rdata;
      ByteString piece;
      for (int n = 1, end = rdata + rdLength; pos < end; ++n) {
        const int next = ReadCharacterString(m, length, pos, piece);
        if (field == 0 && out.AppendString(piece) != kOk) return kOutOfMemory;
        // n starts at 1, so field 0 never matches here and runs on to the end. With the strings
        // \"hi\" and \"you\", field 0 gives \"hiyou\", field 2 gives \"you\" and field 3 is past
        // the last.
        if (field == n) return out.CopyFrom(piece);
        // An empty string leaves next at pos; without the extra step this loop would not end.
        pos = next == pos ? pos + 1 : next;
      }
      return field == 0 ? kOk : kInvalidFieldIndex;
    }
    case 28:
      return has(16) ? FormatIpv6(p, out) : kOk;
    default:
      return kUnknownType;
  }
}

}  // namespace velquor::dns_message
