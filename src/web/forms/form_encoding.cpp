#include "web/forms/form_encoding.h"

#include <array>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// Bytes 0x20-0x7F written unchanged: letters, digits and "*-._~".
constexpr std::array<unsigned char, 96> MakeUnreservedTable() {
  std::array<unsigned char, 96> table{};
  for (int c = 0x20; c < 0x80; ++c) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool mark = c == '*' || c == '-' || c == '.' || c == '_' || c == '~';
    table[c - 0x20] = alnum || mark ? 1 : 0;
  }
  return table;
}

constexpr std::array<unsigned char, 96> kUnreserved = MakeUnreservedTable();

}  // namespace

int AppendFormUrlEncoded(ByteString& out, const char* text) {
  return out.AppendPercentEncoded(text != nullptr ? text : "", kUnreserved.data());
}

int AppendFormPairs(ByteString& out, const PackedStringList& names, const PackedStringList& values) {
  for (int i = 0; i < names.Count(); ++i) {
    if (i > 0 && out.AppendChar('&') != kOk) return kOutOfMemory;
    if (AppendFormUrlEncoded(out, names.GetItem(i)) != kOk || out.AppendChar('=') != kOk ||
        AppendFormUrlEncoded(out, values.GetItem(i)) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

int AppendDispositionName(ByteString& out, const char* name, int length) {
  for (int i = 0; i < length; ++i) {
    const char c = name[i];
    const char* escape = c == '"' ? "%22" : c == '\r' ? "%0D" : c == '\n' ? "%0A" : nullptr;
    const int rc = escape != nullptr ? out.AppendBytes(escape, 3) : out.AppendChar(c);
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

void ResetFormMime(MimeEngine& mime) {
  mime.ResetComponent();
  mime.ResetData();
  mime.boundaryPrefix.Assign("--boundary");
  mime.ForceMultipart = 1;
  mime.IncludeHeaders = 0;
  mime.boundaryCounter = 0;
}

}  // namespace velquor
