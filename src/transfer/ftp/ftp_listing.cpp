#include "transfer/ftp/ftp_listing.h"

#include <cstring>

#include "foundation/strings/wildcard_matcher.h"

namespace velquor::ftp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoreCase(const char* a, int aLength, const char* b) {
  const int bLength = static_cast<int>(std::strlen(b));
  if (aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoreCase(const char* line, int length, const char* prefix, int prefixLength) {
  if (prefixLength > length) return false;
  for (int i = 0; i < prefixLength; ++i) {
    if (Lower(line[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

bool AllDigits(const char* text, int length) {
  if (length == 0) return false;
  for (int i = 0; i < length; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// The leading decimal digits, saturated at the largest int64.
int64_t LeadingNumber(const char* text, int length) {
  constexpr int64_t kMax = INT64_MAX;
  int64_t value = 0;
  for (int i = 0; i < length && IsDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

int SkipBlanks(const char* line, int length, int pos) {
  while (pos < length && IsBlank(line[pos])) ++pos;
  return pos;
}

struct Token {
  const char* text = nullptr;
  int length = 0;
};

Token Next(const char* line, int length, int& pos) {
  int start = 0;
  Token token;
  pos = FtpNextToken(line, length, pos, start, token.length);
  token.text = line + start;
  return token;
}

void SetRest(const char* line, int length, int pos, ByteString& out) {
  pos = SkipBlanks(line, length, pos);
  out.Assign(line + pos, length - pos);
}

void ParseUnix(const char* line, int length, ListingEntry& entry) {
  entry.isDir = length > 0 && line[0] == 'd' ? 1 : 0;
  int pos = 0;
  for (int i = 0; i < 3; ++i) Next(line, length, pos);  // permissions, links, owner
  const Token a = Next(line, length, pos);
  Token firstDate;
  if (AllDigits(a.text, a.length)) {
    entry.fileSize = LeadingNumber(a.text, a.length);
    const Token b = Next(line, length, pos);
    if (AllDigits(b.text, b.length)) {
      entry.fileSize = LeadingNumber(b.text, b.length);
      firstDate = Next(line, length, pos);
    } else {
      firstDate = b;  // no group column
    }
  } else {
    const Token size = Next(line, length, pos);
    entry.fileSize = LeadingNumber(size.text, size.length);
    firstDate = Next(line, length, pos);
  }
  // An empty first date token still counts: the time is three tokens.
  entry.fileTime.AppendBytes(firstDate.text, firstDate.length);
  for (int i = 0; i < 2; ++i) {
    const Token t = Next(line, length, pos);
    entry.fileTime.AppendChar(' ');
    entry.fileTime.AppendBytes(t.text, t.length);
  }
  SetRest(line, length, pos, entry.fileName);
}

void ParseDos(const char* line, int length, ListingEntry& entry) {
  int pos = 0;
  const Token date = Next(line, length, pos);
  const Token time = Next(line, length, pos);
  entry.fileTime.Assign(date.text, date.length);
  entry.fileTime.AppendChar(' ');
  entry.fileTime.AppendBytes(time.text, time.length);
  const Token size = Next(line, length, pos);
  if (size.length > 0 && size.text[0] == '<') {
    entry.isDir = 1;
  } else {
    entry.fileSize = LeadingNumber(size.text, size.length);
  }
  SetRest(line, length, pos, entry.fileName);
}

void ParseFacts(const char* line, int length, ListingEntry& entry) {
  int pos = 0;
  while (pos < length && line[pos] != ' ') {
    const void* found = std::memchr(line + pos, ';', static_cast<size_t>(length - pos));
    if (found == nullptr) break;
    const int end = static_cast<int>(static_cast<const char*>(found) - line);
    const char* fact = line + pos;
    const int factLength = end - pos;
    pos = end + 1;
    const void* eq = std::memchr(fact, '=', static_cast<size_t>(factLength));
    if (eq == nullptr || eq == fact) continue;
    const int nameLength = static_cast<int>(static_cast<const char*>(eq) - fact);
    const char* value = fact + nameLength + 1;
    const int valueLength = factLength - nameLength - 1;
    if (EqualsIgnoreCase(fact, nameLength, "type")) {
      entry.isDir = EqualsIgnoreCase(value, valueLength, "dir") ? 1 : 0;
    } else if (EqualsIgnoreCase(fact, nameLength, "modify")) {
      entry.fileTime.Assign(value, valueLength);
    } else if (EqualsIgnoreCase(fact, nameLength, "size")) {
      entry.fileSize = LeadingNumber(value, valueLength);
    }
  }
  // The space that ends the facts is no part of the name.
  if (pos < length && line[pos] == ' ') ++pos;
  entry.fileName.Assign(line + pos, length - pos);
}

}  // namespace

int FtpNextToken(const char* line, int length, int pos, int& tokenStart, int& tokenLength) {
  pos = SkipBlanks(line, length, pos);
  tokenStart = pos;
  while (pos < length && line[pos] != '\0' && !IsBlank(line[pos])) ++pos;
  tokenLength = pos - tokenStart;
  return pos;
}

bool ParseListingLine(const char* line, int length, int mode, const ListingOptions& options, ListingEntry& entry) {
  if (line == nullptr || length < 0) length = 0;
  if (line == nullptr) line = "";
  if (options.ignoreEntries != nullptr) {
    for (int i = 0; i < options.ignoreEntries->Count(); ++i) {
      int prefixLength = 0;
      const char* prefix = options.ignoreEntries->GetWithLength(i, &prefixLength);
      if (prefix != nullptr && prefixLength > 0 && StartsWithIgnoreCase(line, length, prefix, prefixLength)) {
        return false;
      }
    }
  }
  if (mode == kLongListing && options.checkTotalEntry && length >= 2 && Lower(line[0]) == 't' &&
      Lower(line[1]) == 'o') {
    return false;
  }
  entry.dirEntry.Assign(line, length);
  entry.fileName.Clear();
  entry.fileTime.Clear();
  entry.fileSize = 0;
  entry.isDir = 0;
  if (mode == kNameListing) {
    entry.fileName.Assign(line, length);
  } else if (mode == kLongListing && length > 0 && IsDigit(line[0])) {
    ParseDos(line, length, entry);
  } else if (mode == kFactListing) {
    ParseFacts(line, length, entry);
  } else {
    ParseUnix(line, length, entry);
  }
  if (options.applyFileMaskLocally) {
    const char* mask = options.mask != nullptr ? options.mask : "";
    if (!WildcardMatcher::Match(entry.fileName.Data(), entry.fileName.Length(), mask,
                                static_cast<int>(std::strlen(mask)), true)) {
      return false;
    }
  }
  return true;
}

int AppendListingEntry(StringList& list, const ListingEntry& entry) {
  int rc = list.AppendBytes(entry.dirEntry.Data(), entry.dirEntry.Length());
  if (rc == 0) rc = list.AppendBytes(entry.fileName.Data(), entry.fileName.Length());
  if (rc == 0) rc = list.AppendInt64(entry.fileSize);
  if (rc == 0) rc = list.AppendBytes(entry.fileTime.Data(), entry.fileTime.Length());
  if (rc == 0) rc = list.AppendInt(entry.isDir);
  return rc;
}

}  // namespace velquor::ftp
