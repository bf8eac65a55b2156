// Velquor_CodePageEncoding: the code-page table's string encodings for the
// Objective-C binding.
#include "platform/charsets/charsets.h"
#include "velquor/common.h"

extern "C" VELQUOR_API unsigned int Velquor_CodePageEncoding(int codePage) {
  return velquor::platform::StringEncodingOfCodePage(codePage);
}
