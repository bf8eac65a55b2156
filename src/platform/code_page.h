// The platform's character-set conversion, reduced to what the core needs now:
// bytes of a numbered code page to UTF-8.
#pragma once

#include <cstddef>

namespace velquor {
namespace platform {

// Converts `inLength` bytes in code page `codePage` to UTF-8 into `out`, which
// holds `outRoom` bytes. Returns 1 and sets *outLength on success; 0 when the
// code page is unknown, the bytes cannot be read in it, or the room is short.
int ConvertCodePageToUtf8(int codePage, const unsigned char* in, std::size_t inLength, unsigned char* out,
                          std::size_t outRoom, std::size_t* outLength);

// The platform's name of a code page, or null when it is not known.
const char* CodePageName(int codePage);

}  // namespace platform
}  // namespace velquor
