#include "tls/engine/tls_engine_texts.h"

#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine_bridge.h"

namespace velquor {

namespace {

// The fields in one list, so that comparing and copying walk them alike.
constexpr ByteString TlsEngineTexts::*kFields[] = {
    &TlsEngineTexts::enabledCipherSuites,
    &TlsEngineTexts::remoteHostName,
    &TlsEngineTexts::caCerts,
    &TlsEngineTexts::caCertFilePaths,
    &TlsEngineTexts::excludedCaCerts,
    &TlsEngineTexts::serverCaCerts,
    &TlsEngineTexts::tls12SupportedGroups,
    &TlsEngineTexts::tls13KeyShareGroups,
    &TlsEngineTexts::tls13SupportedGroups,
    &TlsEngineTexts::tls13SignatureAlgorithms,
    &TlsEngineTexts::tls12SignatureAlgorithms,
    &TlsEngineTexts::alpnProtocols,
    &TlsEngineTexts::acceptedServerCertificate,
    &TlsEngineTexts::keyLogFile,
};

}  // namespace

TlsEngineTexts::TlsEngineTexts()
    : enabledCipherSuites("*"),
      excludedCaCerts(TlsDefaultLists().excludedCaCerts),
      tls12SupportedGroups(TlsDefaultLists().tls12SupportedGroups),
      tls13KeyShareGroups(TlsDefaultLists().tls13KeyShareGroups),
      tls13SupportedGroups(TlsDefaultLists().tls13SupportedGroups),
      tls13SignatureAlgorithms(TlsDefaultLists().tls13SignatureAlgorithms),
      tls12SignatureAlgorithms(TlsDefaultLists().tls12SignatureAlgorithms) {}

const TlsEngineTexts& TlsEngineTexts::Defaults() {
  static const TlsEngineTexts defaults;
  return defaults;
}

bool TlsEngineTexts::AreDefaults() const {
  const TlsEngineTexts& defaults = Defaults();
  for (ByteString TlsEngineTexts::*field : kFields) {
    if (!(this->*field).Equals(defaults.*field)) return false;
  }
  return true;
}

int TlsEngineTexts::CopyFrom(const TlsEngineTexts& other) {
  int rc = kOk;
  for (ByteString TlsEngineTexts::*field : kFields) {
    if (rc == kOk) rc = (this->*field).CopyFrom(other.*field);
  }
  return rc;
}

}  // namespace velquor
