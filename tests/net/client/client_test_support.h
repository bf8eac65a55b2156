// The engines of the TLS-level and command-client tests: a TLS socket and a
// command client whose events are recorded, and an engine that frames and
// encrypts nothing (its handshake is one line each way), so that the TLS
// level's own paths run over real connections whatever the library's TLS
// engine can do yet.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/client/protocol_client.h"
#include "net/client/tls_client_socket.h"
#include "tls/engine/tls_engine_bridge.h"

namespace velquor::client_test {

// Handshake: sends "HELLO\n", and completes once the peer's first line
// "GO\n" arrives (or at once with completeAtStart). Afterwards bytes pass
// unchanged both ways.
class PlainEngine : public TlsConnectionEngine {
 public:
  void Init(TlsEngineOwner* o, int) override {
    owner = o;
    state = TlsLinkState::Closed;
  }
  int ApplySettings(const TlsConnectionSettings& s) override {
    alpn = s.alpnProtocols;
    host = s.remoteHostName;
    ++settingsApplied;
    return 0;
  }
  int Start() override {
    ++starts;
    state = TlsLinkState::Handshaking;
    greeting.clear();
    int sent = 0;
    const int rc = owner->WriteToSocket("HELLO\n", 6, sent);
    if (rc != 0) return owner->TlsStatus(rc, "hello not sent");
    if (completeAtStart) return Complete();
    return 0;
  }
  int OnPeerClosed(int, int) override {
    state = TlsLinkState::Closed;
    return 0;
  }
  int ProcessReceivedBytes(const char* data, int length) override {
    std::string bytes(data, static_cast<size_t>(length));
    if (state == TlsLinkState::Handshaking) {
      greeting += bytes;
      const size_t end = greeting.find('\n');
      if (end == std::string::npos) return 0;
      if (greeting.compare(0, end, "GO") != 0) return owner->TlsStatus(276, "the peer refused the handshake");
      bytes = greeting.substr(end + 1);
      Complete();
      if (bytes.empty()) return 0;
    }
    if (bytes == "BYE\n") {
      state = TlsLinkState::PeerClosed;
      return 0;
    }
    return owner->DeliverPlaintext(bytes.data(), static_cast<int>(bytes.size()));
  }
  int SendApplicationData(const char* data, int length, int& sent) override {
    return owner->WriteToSocket(data, length, sent);
  }
  int FlushPendingOutput() override { return 0; }
  int CopySessionFrom(TlsConnectionEngine&) override { return 0; }
  void SetResumption(bool) override {}
  TlsLinkState LinkState() const override { return state; }
  const char* NegotiatedProtocol() const override { return state == TlsLinkState::Open ? "plain/1" : ""; }

  int Complete() {
    state = TlsLinkState::Open;
    return owner->HandshakeComplete(nullptr);
  }

  TlsEngineOwner* owner = nullptr;
  TlsLinkState state = TlsLinkState::Closed;
  bool completeAtStart = false;
  std::string greeting;
  std::string alpn;
  std::string host;
  int starts = 0;
  int settingsApplied = 0;
};

struct Piece {
  std::string data;
  bool eol;
  bool operator==(const Piece& o) const { return data == o.data && eol == o.eol; }
};
inline std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{\"" << p.data << "\", " << (p.eol ? "eol" : "no eol") << "}";
}

// The events an engine of the TLS level raises, in order, as short texts.
struct EventLog {
  std::vector<std::string> events;
  std::vector<std::string> statuses;  // SSLStatus texts
  std::vector<std::string> trail;     // PITrail: direction and text
  std::vector<std::string> certificateSubjects;
  int acceptAnswer = -1;  // -1 leaves the engine's verdict
  bool Has(const std::string& e) const {
    for (const std::string& x : events) {
      if (x == e) return true;
    }
    return false;
  }
  bool HasStatus(const std::string& text) const {
    for (const std::string& x : statuses) {
      if (x == text) return true;
    }
    return false;
  }
};

// Records the events of the TLS level's engine operations.
template <class Base>
class Recording : public Base {
 public:
  int FireConnected(int code, const char* description) override {
    log.events.push_back("Connected " + std::to_string(code) + " " + description);
    return 0;
  }
  int FireDisconnected(int code, const char*) override {
    log.events.push_back("Disconnected " + std::to_string(code));
    return 0;
  }
  int FireReadyToSend() override {
    log.events.push_back("ReadyToSend");
    return 0;
  }
  int FireError(int code, const char* text) override {
    log.events.push_back("Error " + std::to_string(code) + " " + (text != nullptr ? text : ""));
    return 0;
  }
  int FireConnectionStatus(const char* event, int code, const char*) override {
    log.events.push_back(std::string("Status ") + event + " " + std::to_string(code));
    return 0;
  }
  int FireSSLStatus(const char* text) override {
    log.statuses.push_back(text != nullptr ? text : "");
    return 0;
  }
  int FireSSLServerAuthentication(const char*, int, const char* subject, const char*, const char*,
                                  int& accept) override {
    log.certificateSubjects.push_back(subject != nullptr ? subject : "");
    if (log.acceptAnswer >= 0) accept = log.acceptAnswer;
    return 0;
  }
  // Wait steps until done() holds; false when limitMs passed or a step
  // stopped first.
  bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
      if (this->Wait(this->SelectWaitMillis, this) == 0) return done();
    }
    return true;
  }
  EventLog log;
};

// A TLS socket whose delivered data is recorded piece by piece.
class TlsSocket : public Recording<TlsClientSocket> {
 public:
  TlsSocket() { Reset(); }
  int FireDataIn(char* data, int length, bool eol) override {
    pieces.push_back({std::string(data, static_cast<size_t>(length)), eol});
    if (onData) onData(pieces.back());
    return 0;
  }
  std::vector<Piece> pieces;
  std::function<void(const Piece&)> onData;
};

// A command client that records its trail and events.
class CommandClient : public Recording<ProtocolClient> {
 public:
  CommandClient() { Reset(); }
  int FirePITrail(int direction, const char* text) override {
    log.trail.push_back(std::to_string(direction) + " " + text);
    return 0;
  }
};

}  // namespace velquor::client_test
