// Host-name matching on arbitrary bytes: the first input byte splits the rest
// into a presented name (pattern, certificate side) and a host name. Beyond
// memory safety it checks that a wildcard never stands for more than one
// label: whenever a pattern starting "*." matches, the host's labels after
// its first are exactly the pattern's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const size_t split = 1 + (data[0] % size);
  std::string pattern(reinterpret_cast<const char*>(data) + 1, split - 1);
  std::string host(reinterpret_cast<const char*>(data) + split, size - split);
  pattern = pattern.c_str();  // the matchers read NUL-terminated text
  host = host.c_str();

  using velquor::CertificateFormats;
  const int match = CertificateFormats::WildcardMatch(host.c_str(), 0, pattern.c_str(), 0, 1);
  if (match == 1 && pattern.compare(0, 2, "*.") == 0) {
    const size_t dot = host.find('.');
    if (dot == std::string::npos || dot == 0 || velquor::CompareNoCase(host.c_str() + dot, pattern.c_str() + 1) != 0) {
      std::abort();
    }
  }
  if (match == 1 && pattern.find('*') == std::string::npos && velquor::CompareNoCase(host.c_str(), pattern.c_str()) != 0) {
    std::abort();
  }
  CertificateFormats::MatchHostName(pattern.c_str(), host.c_str());
  CertificateFormats::MatchHostNameAltNames(pattern.c_str(), host.c_str());
  return 0;
}
