#include "pki/store/certificate_list_selection.h"

namespace velquor::certificate_selection {

namespace {
constexpr const char kPrefix[] = "thumbprint=";
constexpr int kPrefixLength = sizeof(kPrefix) - 1;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool LooksLikeThumbprintSelector(const char* text) {
  if (text == nullptr || std::strchr(text, '=') == nullptr) return false;
  static constexpr const char kWord[] = "thumbprint";
  const std::size_t word = sizeof(kWord) - 1;
  for (const char* p = text; *p != '\0'; ++p) {
    std::size_t k = 0;
    while (k < word && p[k] != '\0' && LowerAscii(p[k]) == kWord[k]) ++k;
    if (k == word) return true;
  }
  return false;
}

bool ThumbprintDigits(const char* text, ByteString& digits) {
  digits.Clear();
  if (text == nullptr) return false;
  ByteString squeezed;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t') continue;
    if (squeezed.AppendChar(LowerAscii(*p)) != kOk) return false;
  }
  if (squeezed.Length() < kPrefixLength || std::memcmp(squeezed.Data(), kPrefix, kPrefixLength) != 0) return false;
  return digits.Assign(squeezed.Data() + kPrefixLength, squeezed.Length() - kPrefixLength) == kOk;
}

}  // namespace velquor::certificate_selection
