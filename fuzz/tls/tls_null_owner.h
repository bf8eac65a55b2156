// The owner of a fuzzed TLS engine: a socket that takes every byte, and
// deliveries that are read through so that one past its buffer shows.
#pragma once

#include <cstdint>

#include "tls/engine/tls_engine.h"

namespace velquor {

class NullOwner : public TlsEngineOwner {
 public:
  // Take every peer certificate, whatever the engine's check found, so
  // that the messages after it are reached.
  bool acceptAny = false;
  int TlsError(int, const char*) override { return 0; }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, CertificateHandle*, int, const char*, int& accept) override {
    if (acceptAny) accept = 1;
    return 0;
  }
  int WriteToSocket(const char*, int length, int& sent) override {
    sent = length;
    return 0;
  }
  int TlsStatus(int code, const char*) override { return code; }
  int HandshakeComplete(const char*) override { return 0; }
  int DeliverPlaintext(char* data, int length) override {
    for (int i = 0; i < length; ++i) sum_ += static_cast<uint8_t>(data[i]);
    return 0;
  }
  int ClientCertificateRequest(const char*, const char*, int&, ByteString&, ByteString&, ByteString&) override {
    return 0;
  }

 private:
  unsigned sum_ = 0;
};

}  // namespace velquor
