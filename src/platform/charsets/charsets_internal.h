// The layout of the charset table, shared by the table and the converter.
#pragma once

namespace velquor {
namespace platform {

enum class CharsetKind { kUtf8, kSingleByte, kMultiByte, kStateful, kWide };

struct CharsetEntry {
  const char* mimeName;   // preferred MIME name
  const char* iconvName;  // name given to iconv_open
  int codePages[3];       // code-page numbers; 0 marks an unused slot
  CharsetKind kind;
  const char* aliases;    // '|'-separated, compared without regard to case
  unsigned int stringEncoding;  // Foundation's NSStringEncoding number; 0 for none
};

// The entry of a charset, or null.
const CharsetEntry* CharsetAt(int charset);

}  // namespace platform
}  // namespace velquor
