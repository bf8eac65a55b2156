// Code-page conversion over iconv. Only a few code pages are mapped so far.
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace velquor {
namespace platform {

const char* CodePageName(int codePage) {
  switch (codePage) {
    case 0:
    case 20127: return "ASCII";
    case 1252: return "WINDOWS-1252";
    case 28591: return "ISO-8859-1";
    case 28605: return "ISO-8859-15";
    case 65001: return "UTF-8";
    default: return nullptr;
  }
}

int ConvertCodePageToUtf8(int codePage, const unsigned char* in, std::size_t inLength, unsigned char* out,
                          std::size_t outRoom, std::size_t* outLength) {
  const char* name = CodePageName(codePage);
  if (name == nullptr || out == nullptr || outLength == nullptr) return 0;
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
  std::size_t srcLeft = inLength;
  char* dst = reinterpret_cast<char*>(out);
  std::size_t dstLeft = outRoom;
  int ok = 1;
  if (inLength > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = 0;
  // Flush any shift state; a stateless code page writes nothing here.
  if (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) ok = 0;
  iconv_close(cd);
  if (!ok || srcLeft != 0) return 0;
  *outLength = outRoom - dstLeft;
  return 1;
}

}  // namespace platform
}  // namespace velquor
