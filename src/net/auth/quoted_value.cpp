// Quoted values and the hexadecimal MD5 that Digest and DIGEST-MD5 share.
#include "net/auth/quoted_value.h"

#include "crypto/provider/crypto_provider.h"

namespace velquor {

int AppendQuotedValue(ByteString& out, const char* value, int length) {
  for (int i = 0; i < length; ++i)
    if (value[i] == '\r' || value[i] == '\n') return kQuotedValueRefused;
  int rc = out.AppendChar('"');
  for (int i = 0; i < length && rc == kOk; ++i) {
    if (value[i] == '"' || value[i] == '\\') rc = out.AppendChar('\\');
    if (rc == kOk) rc = out.AppendChar(value[i]);
  }
  if (rc == kOk) rc = out.AppendChar('"');
  return rc != kOk ? kOutOfMemory : kOk;
}

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Moves at past the next comma, or to the end.
void SkipPastComma(const char* text, int length, int& at) {
  while (at < length && text[at] != ',') ++at;
  if (at < length) ++at;
}
}  // namespace

int NextAuthParam(const char* text, int length, int& at, const char*& name, int& nameLength, ByteString& value) {
  for (;;) {
    while (at < length && (IsSpace(text[at]) || text[at] == ',')) ++at;
    if (at >= length) return 0;
    const int start = at;
    while (at < length && text[at] != '=' && text[at] != ',' && !IsSpace(text[at])) ++at;
    name = text + start;
    nameLength = at - start;
    while (at < length && IsSpace(text[at])) ++at;
    if (at >= length || text[at] != '=') {
      SkipPastComma(text, length, at);
      continue;
    }
    ++at;
    while (at < length && IsSpace(text[at])) ++at;
    value.Clear();
    if (at < length && text[at] == '"') {
      // A quoted-string: a backslash takes the next byte as it is; without a
      // closing quote the value runs to the end.
      for (++at; at < length && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < length) ++at;
        if (value.AppendChar(text[at]) != kOk) return kOutOfMemory;
      }
    } else {
      const int valueStart = at;
      while (at < length && text[at] != ',') ++at;
      int end = at;
      while (end > valueStart && IsSpace(text[end - 1])) --end;
      if (value.Assign(text + valueStart, end - valueStart) != kOk) return kOutOfMemory;
    }
    SkipPastComma(text, length, at);
    return 1;
  }
}

int AppendMd5Hex(ByteString& out, const void* data, int length) {
  constexpr int kHashMd5 = 24;
  ByteString digest;
  const int rc = CryptoProvider::ComputeHash(kHashMd5, static_cast<const uint8_t*>(data), length, digest);
  if (rc != kOk) return rc;
  return out.AppendHex(digest.Data(), digest.Length()) != kOk ? kOutOfMemory : kOk;
}

}  // namespace velquor
