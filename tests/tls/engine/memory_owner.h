// An in-memory owner of a TLS engine: a socket that takes a set number of
// bytes before it would block, and records what the engine hands up. A small
// protocol-steps stand-in records the routed records and hello sends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tls/engine/tls_engine.h"

namespace velquor::tls_test {

class MemoryOwner : public TlsEngineOwner {
 public:
  // Bytes the socket still takes before it answers 35; -1 = unlimited.
  int budget = -1;
  int writeCalls = 0;
  std::vector<size_t> writeSizes;  // the bytes taken by each write
  std::string written;
  std::string delivered;
  std::vector<int> deliveries;  // length of each DeliverPlaintext call
  std::vector<std::string> logs;
  std::vector<std::pair<int, std::string>> errors;
  std::string lastErrorText;
  int statusCalls = 0;
  int handshakeCompleted = 0;
  std::string verifyText;
  int verifyAccept = -1;
  int verifyStatus = -1;  // the engine's verdict in the certificate event

  int TlsError(int code, const char* text) override {
    errors.emplace_back(code, text != nullptr ? text : "");
    return 0;
  }
  int TlsLog(const char* text) override {
    logs.emplace_back(text != nullptr ? text : "");
    return 0;
  }
  int VerifyPeerCertificate(const char*, int, CertificateHandle*, int status, const char* text, int& accept) override {
    verifyStatus = status;
    verifyText = text != nullptr ? text : "(null)";
    verifyAccept = accept;
    return 0;
  }
  int WriteToSocket(const char* data, int length, int& sent) override {
    ++writeCalls;
    sent = budget < 0 || budget >= length ? length : budget;
    written.append(data, static_cast<size_t>(sent));
    writeSizes.push_back(static_cast<size_t>(sent));
    if (budget >= 0) budget -= sent;
    return sent == length ? 0 : 35;
  }
  int TlsStatus(int code, const char* text) override {
    ++statusCalls;
    lastErrorText = text != nullptr ? text : "";
    return code;
  }
  int HandshakeComplete(const char*) override {
    ++handshakeCompleted;
    return 0;
  }
  int DeliverPlaintext(char* data, int length) override {
    delivered.append(data, static_cast<size_t>(length));
    deliveries.push_back(length);
    return 0;
  }
  // The texts of the last certificate request of a server engine, and what
  // answers it (nothing changed without a function).
  std::string requestSuites, requestSchemes;
  std::function<int(int& storeType, ByteString& store, ByteString& password, ByteString& subject)> onCertificateRequest;
  int ClientCertificateRequest(const char* suites, const char* schemes, int& storeType, ByteString& store,
                               ByteString& password, ByteString& subject) override {
    requestSuites = suites != nullptr ? suites : "";
    requestSchemes = schemes != nullptr ? schemes : "";
    return onCertificateRequest ? onCertificateRequest(storeType, store, password, subject) : 0;
  }

  // The content types and fragment lengths of the records in written.
  std::vector<std::pair<int, int>> WrittenRecords() const {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i + 5 <= written.size();) {
      const int length = (static_cast<uint8_t>(written[i + 3]) << 8) | static_cast<uint8_t>(written[i + 4]);
      out.emplace_back(static_cast<uint8_t>(written[i]), length);
      i += 5 + static_cast<size_t>(length);
    }
    return out;
  }
};

class RecordingSteps : public TlsProtocolSteps {
 public:
  std::vector<std::pair<int, std::string>> records;  // content type, fragment
  std::string helloSent;

  int ProcessChangeCipherSpec(TlsEngine&, const char* f, int n) override { return Keep(20, f, n); }
  int ProcessAlert(TlsEngine&, const char* f, int n) override { return Keep(21, f, n); }
  int ProcessHandshakeRecord(TlsEngine&, const char* f, int n) override { return Keep(22, f, n); }
  int ProcessSsl2Record(TlsEngine&, const char* f, int n) override { return Keep(2, f, n); }
  int SendSsl2ClientHello(TlsEngine&) override { return Hello("ssl2"); }
  int SendClientHello12(TlsEngine&) override { return Hello("tls12"); }
  int SendClientHello13(TlsEngine&) override { return Hello("tls13"); }

 private:
  int Keep(int type, const char* f, int n) {
    records.emplace_back(type, std::string(f, static_cast<size_t>(n)));
    return 0;
  }
  int Hello(const char* kind) {
    helloSent = kind;
    return 0;
  }
};

}  // namespace velquor::tls_test
