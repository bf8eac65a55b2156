// RFC 4515 string filters to BER.
#include "directory/ldap/ldap_filter.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

constexpr uint8_t kAnd = 0xA0, kOr = 0xA1, kNot = 0xA2, kEquality = 0xA3, kSubstrings = 0xA4,
                  kGreaterOrEqual = 0xA5, kLessOrEqual = 0xA6, kPresent = 0x87, kApprox = 0xA8;

bool IsFilterSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }


// Appends SEQUENCE-like { OCTET STRING a, OCTET STRING b } with tag.
int AppendPair(DerBuffer& out, const char* a, int aLength, const ByteString& b, uint8_t tag) {
  DerBuffer item;
  int rc = item.AppendElement(a, aLength, 0x04);
  if (rc == kOk) rc = item.AppendElement(b.Data(), b.Length(), 0x04);
  if (rc == kOk) rc = item.WrapContentsAnyLength(tag);
  return rc == kOk ? out.AppendBytes(item.Data(), item.Length()) : rc;
}

// Reads one parenthesised filter at text[at] (an opening parenthesis) into
// out and moves at past its closing parenthesis. 0, 335 or the buffer's code.
int ParseFilter(DerBuffer& out, const char* text, int length, int& at, int depth) {
  if (depth > kLdapFilterMaxDepth || at >= length || text[at] != '(') return kLdapFilterError;
  ++at;
  while (at < length && IsFilterSpace(text[at])) ++at;
  if (at >= length) return kLdapFilterError;
  const char op = text[at];
  if (op == '&' || op == '|' || op == '!') {
    ++at;
    DerBuffer list;
    int count = 0;
    for (;;) {
      while (at < length && IsFilterSpace(text[at])) ++at;
      if (at >= length) return kLdapFilterError;
      if (text[at] == ')') break;
      // "!" takes one filter, closed at once.
      if (op == '!' && count == 1) return kLdapFilterError;
      const int rc = ParseFilter(list, text, length, at, depth + 1);
      if (rc != kOk) return rc;
      ++count;
      if (op == '!' && (at >= length || text[at] != ')')) return kLdapFilterError;
    }
    if (op == '!' && count != 1) return kLdapFilterError;
    ++at;
    int rc = list.WrapContentsAnyLength(op == '&' ? kAnd : op == '|' ? kOr : kNot);
    return rc == kOk ? out.AppendBytes(list.Data(), list.Length()) : rc;
  }
  // An item ends at the first ')' that no backslash escapes; a '(' before
  // it belongs to no value.
  const int start = at;
  while (at < length && text[at] != ')') {
    if (text[at] == '(') return kLdapFilterError;
    at += text[at] == '\\' ? 2 : 1;
  }
  if (at >= length) return kLdapFilterError;
  const int rc = EncodeLdapFilterItem(out, text + start, at - start);
  ++at;
  return rc;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsKeyChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '-'; }

// An attribute description of RFC 4512 section 2.5: a descriptor (a letter,
// then letters, digits and hyphens) or a numeric OID, then ";" options.
bool IsAttributeDescription(const char* text, int length) {
  int i = 0;
  if (length > 0 && text[0] >= '0' && text[0] <= '9') {
    bool digit = false;
    for (; i < length && text[i] != ';'; ++i) {
      if (text[i] >= '0' && text[i] <= '9') {
        digit = true;
      } else if (text[i] == '.' && digit) {
        digit = false;
      } else {
        return false;
      }
    }
    if (!digit) return false;
  } else {
    if (length == 0 || !IsLetter(text[0])) return false;
    while (i < length && text[i] != ';') {
      if (!IsKeyChar(text[i++])) return false;
    }
  }
  while (i < length) {  // options
    if (text[i++] != ';' || i >= length) return false;
    while (i < length && text[i] != ';') {
      if (!IsKeyChar(text[i++])) return false;
    }
  }
  return true;
}

// The part of an extensible item before ":=": [attr] [":dn"] [":" rule],
// with an attribute or a rule.
bool IsExtensibleLeft(const char* text, int length) {
  int pieces = 0, named = 0;
  for (int from = 0; from <= length;) {
    const char* colon = static_cast<const char*>(std::memchr(text + from, ':', static_cast<size_t>(length - from)));
    const int end = colon != nullptr ? static_cast<int>(colon - text) : length;
    const int n = end - from;
    const bool dn = n == 2 && (text[from] | 0x20) == 'd' && (text[from + 1] | 0x20) == 'n';
    if (n > 0 && !dn && !IsAttributeDescription(text + from, n)) return false;
    if (n == 0 && pieces > 0) return false;
    if (n > 0 && !dn) ++named;
    ++pieces;
    from = end + 1;
  }
  return named > 0;
}

}  // namespace

int EncodeLdapFilter(DerBuffer& out, const char* text, int length) {
  if (length <= 0) return kLdapFilterError;
  if (text[0] != '(') return EncodeLdapFilterItem(out, text, length);
  DerBuffer filter;
  int at = 0;
  const int rc = ParseFilter(filter, text, length, at, 1);
  if (rc != kOk) return rc;
  if (at != length) return kLdapFilterError;  // one filter, nothing after it
  return out.AppendBytes(filter.Data(), filter.Length());
}

int EncodeLdapFilterItem(DerBuffer& out, const char* text, int length) {
  if (length <= 0) return kLdapFilterError;
  const char* equals = static_cast<const char*>(std::memchr(text, '=', static_cast<std::size_t>(length)));
  if (equals == nullptr) return kLdapFilterError;
  int attributeLength = static_cast<int>(equals - text);
  const char* value = equals + 1;
  const int valueLength = length - attributeLength - 1;

  // The decoded value and, aligned with it, a pattern in which every escape
  // is 'N' so that an escaped '*' is never a wildcard.
  ByteString decoded, pattern;
  for (int i = 0; i < valueLength; ++i) {
    char c = value[i];
    char mark = c;
    if (c == '(' || c == ')' || c == '\0') return kLdapFilterError;
    if (c == '\\') {
      // An escape is a backslash and two hex digits, nothing else (RFC 4515).
      const int high = i + 1 < valueLength ? HexDigitValue(value[i + 1]) : -1;
      const int low = i + 2 < valueLength ? HexDigitValue(value[i + 2]) : -1;
      if (high < 0 || low < 0) return kLdapFilterError;
      c = static_cast<char>(high * 16 + low);
      i += 2;
      mark = 'N';
    }
    if (decoded.AppendChar(c) != kOk || pattern.AppendChar(mark) != kOk) return kOutOfMemory;
  }

  const char last = attributeLength > 0 ? text[attributeLength - 1] : 0;
  // '*' stands for substrings in the value of '=' only, never two in a row.
  const bool equality = last != ':' && last != '<' && last != '>' && last != '~';
  if (pattern.IndexOf(equality ? "**" : "*") >= 0) return kLdapFilterError;
  const int nameLength = equality ? attributeLength : attributeLength - 1;
  if (last == ':' ? !IsExtensibleLeft(text, nameLength) : !IsAttributeDescription(text, nameLength)) {
    return kLdapFilterError;
  }
  if (last == ':') {
    ByteString left;
    if (left.Assign(text, attributeLength) != kOk) return kOutOfMemory;
    DerBuffer item;
    const int rc = EncodeExtensibleMatch(item, left, decoded);
    if (rc < 0) return kLdapFilterError;
    return rc == kOk ? out.AppendBytes(item.Data(), item.Length()) : rc;
  }
  if (last == '<' || last == '>' || last == '~') {
    return AppendPair(out, text, attributeLength - 1, decoded,
                      last == '<' ? kLessOrEqual : last == '>' ? kGreaterOrEqual : kApprox);
  }
  if (pattern.IndexOf("*") < 0) return AppendPair(out, text, attributeLength, decoded, kEquality);
  if (pattern.Length() == 1) return out.AppendElement(text, attributeLength, kPresent);
  return EncodeLdapSubstrings(out, text, attributeLength, decoded, pattern);
}

int EncodeLdapSubstrings(DerBuffer& out, const char* attribute, int attributeLength, const ByteString& value,
                         const ByteString& pattern) {
  DerBuffer segments;
  int start = 0;
  int rc = kOk;
  const int n = pattern.Length();
  while (rc == kOk && start <= n) {
    int star = pattern.IndexOf("*", start);
    const int end = star < 0 ? n : star;
    if (end > start) {
      const uint8_t tag = start == 0 ? 0x80 : star < 0 ? 0x82 : 0x81;
      rc = segments.AppendElement(value.Data() + start, end - start, tag);
    }
    if (star < 0) break;
    start = star + 1;
  }
  DerBuffer item;
  if (rc == kOk) rc = segments.WrapContentsAnyLength(0x30);
  if (rc == kOk) rc = item.AppendElement(attribute, attributeLength, 0x04);
  if (rc == kOk) rc = item.AppendBytes(segments.Data(), segments.Length());
  if (rc == kOk) rc = item.WrapContentsAnyLength(kSubstrings);
  return rc == kOk ? out.AppendBytes(item.Data(), item.Length()) : rc;
}

int EncodeExtensibleMatch(DerBuffer& out, ByteString& left, const ByteString& value) {
  if (left.ToLowerAscii() != kOk) return kOutOfMemory;
  if (left.Length() == 0 || left[left.Length() - 1] != ':') return -1;
  left.Resize(left.Length() - 1);
  // ":dn" counts only as a whole part, so that a rule such as dnSubtreeMatch
  // is not taken for the dn flag.
  int dn = -1;
  for (int at = left.IndexOf(":dn"); at >= 0; at = left.IndexOf(":dn", at + 1)) {
    if (at + 3 == left.Length() || left[at + 3] == ':') {
      dn = at;
      break;
    }
  }
  ByteString rule;
  int cut = dn;
  int ruleStart = -1;
  if (dn >= 0) {
    ruleStart = dn + 3 < left.Length() ? dn + 4 : dn + 3;
  } else {
    cut = left.IndexOf(":");
    if (cut >= 0) ruleStart = cut + 1;
  }
  if (cut >= 0) {
    if (rule.Assign(left.Data() + ruleStart, left.Length() - ruleStart) != kOk) return kOutOfMemory;
    left.Resize(cut);
  }
  DerBuffer item;
  int rc = kOk;
  if (!rule.IsEmpty()) rc = item.AppendElement(rule.Data(), rule.Length(), 0x81);
  if (rc == kOk && !left.IsEmpty()) rc = item.AppendElement(left.Data(), left.Length(), 0x82);
  if (rc == kOk) rc = item.AppendElement(value.Data(), value.Length(), 0x83);
  const uint8_t flag = dn >= 0 ? 0xFF : 0x00;
  if (rc == kOk) rc = item.AppendElement(&flag, 1, 0x84);
  if (rc == kOk) rc = item.WrapContentsAnyLength(0xA9);
  return rc == kOk ? out.AppendBytes(item.Data(), item.Length()) : rc;
}

}  // namespace velquor

namespace velquor {

int AppendLdapDnValue(ByteString& out, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    int rc = kOk;
    if (std::strchr("\"+,;<>\\", c) != nullptr || (i == 0 && (c == ' ' || c == '#')) ||
        (i == length - 1 && c == ' ')) {
      rc = out.AppendChar('\\');
      if (rc == kOk) rc = out.AppendChar(c);
    } else {
      rc = out.AppendChar(c);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

int AppendLdapAssertionValue(ByteString& out, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    const int rc = (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0)
                       ? out.AppendFormat("\\%02x", static_cast<unsigned>(static_cast<unsigned char>(c)))
                       : out.AppendChar(c);
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace velquor
