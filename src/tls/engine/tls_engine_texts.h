// TlsEngineTexts: the text settings of an engine's next handshake (suites,
// host name, authorities, group and signature lists, ALPN offer, accepted
// server certificate, key-log file). They are nearly always at their
// defaults, so an engine holds them in one record made only when one of
// them differs and reads the shared defaults otherwise.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

struct TlsEngineTexts {
  // The defaults: "*" for the suites, the library's group, signature and
  // excluded-authority lists, every other text empty.
  TlsEngineTexts();

  // One record of the defaults for the whole process, read-only.
  static const TlsEngineTexts& Defaults();
  // Every text equals the default's.
  bool AreDefaults() const;
  // Every text := other's. 0 or 200.
  int CopyFrom(const TlsEngineTexts& other);

  ByteString enabledCipherSuites;
  ByteString remoteHostName;
  ByteString caCerts;
  ByteString caCertFilePaths;
  ByteString excludedCaCerts;
  ByteString serverCaCerts;
  ByteString tls12SupportedGroups;
  ByteString tls13KeyShareGroups;
  ByteString tls13SupportedGroups;
  ByteString tls13SignatureAlgorithms;
  ByteString tls12SignatureAlgorithms;
  ByteString alpnProtocols;
  // The server certificate to accept (PEM or DER), empty for none.
  ByteString acceptedServerCertificate;
  ByteString keyLogFile;
};

}  // namespace velquor
