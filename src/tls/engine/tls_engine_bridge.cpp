// The engine side of the connection bridge that is no engine operation: the
// engine's construction, the suite names it knows, and the list settings'
// defaults and checks.
#include "tls/engine/tls_engine_bridge.h"

#include <new>

#include "foundation/containers/shared_record.h"
#include "tls/engine/tls_engine.h"
#include "tls/suites/cipher_suite.h"
#include "tls/suites/list_settings.h"
#include "tls/suites/suite_display_names.h"

namespace velquor {

std::shared_ptr<TlsSessionCache> NewTlsSessionCache() { return MakeSharedRecord<TlsSessionCache>(); }

std::unique_ptr<TlsConnectionEngine> NewTlsConnectionEngine() {
  return std::unique_ptr<TlsConnectionEngine>(new (std::nothrow) TlsEngine());
}

bool TlsEngineKnowsCipherSuite(const char* name) { return CipherSuite::FindByName(name) != nullptr; }

int TlsCipherSuiteDisplayName(uint32_t code, ByteString& out) { return CipherSuiteDisplayName(code, out); }

const TlsListDefaults& TlsDefaultLists() {
  static const TlsListDefaults kDefaults = {
      tls_list_defaults::kTls12SupportedGroups,     tls_list_defaults::kTls13SupportedGroups,
      tls_list_defaults::kTls13KeyShareGroups,      tls_list_defaults::kTls13SignatureAlgorithms,
      tls_list_defaults::kTls12SignatureAlgorithms,
      // The thumbprint of a CA certificate that is never trusted.
      "6d99fb265eb1c5b3744765fcbc648f3cd8e1bffafdc4c2f99b9d47cf7ff1c24f",
  };
  return kDefaults;
}

int TlsCheckSupportedGroups(const char* text, bool tls13, ByteString& stored) {
  return ValidateSupportedGroups(text, tls13 ? 1 : 0, stored);
}

int TlsCheckTls13SignatureAlgorithms(const char* text, ByteString& stored) {
  return ValidateTls13SignatureAlgorithms(text, stored);
}

int TlsCheckTls12SignatureAlgorithms(const char* text, ByteString& stored, ByteString& errorText) {
  return ParseTls12SignatureAlgorithms(text, stored, errorText);
}

}  // namespace velquor
