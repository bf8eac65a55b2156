// The list of suite codes a client offers in its hello.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/suites/cipher_suite.h"

namespace velquor {

namespace {
constexpr int kMaxOffered = 256;
constexpr int kTls13OnlyMask = 0x3000;
}  // namespace

// enabledText: the engine's enabled-suites text, suite names separated by
// ';' (any '*' in it, or no text at all, stands for the default list). Names
// match without regard to case, unknown names are skipped, a name given twice
// is offered twice. Export suites are never offered; neither are suites above
// maxVersion nor, with TLS 1.3 alone enabled, suites below it.
int CipherSuite::BuildOfferList(const char* enabledText, int maxVersion, int protocolMask, PackedStringList& out) {
  const CipherSuite* work[kMaxOffered];
  int count = 0;
  if (enabledText != nullptr && std::strchr(enabledText, '*') == nullptr) {
    PackedStringList names;
    const int rc = names.Split(enabledText, ";", 1);
    if (rc != kOk) return rc;
    for (int i = 0; i < names.Count() && count < kMaxOffered; ++i) {
      const CipherSuite* suite = FindByName(names.GetItem(i));
      if (suite != nullptr) work[count++] = suite;
    }
  } else {
    const CipherSuiteTable& defaults = DefaultCipherSuites();
    for (int i = 0; i < defaults.Count(); ++i) work[count++] = defaults.At(i);
  }
  for (int i = 0; i < count; ++i) {
    const CipherSuite* suite = work[i];
    if (suite->IsExportKind() || suite->MinimumVersion > maxVersion) continue;
    if (protocolMask == kTls13OnlyMask && suite->MinimumVersion < tls_versions::kTls13) continue;
    const int rc = out.AppendInt(static_cast<int32_t>(suite->Code));
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace velquor
