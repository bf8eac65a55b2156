// What the SMPP tests share: an engine that records its events, the
// scripted SMSC on libnet-smpp-perl (tests/peers/smpp_smsc_peer.pl) that a
// test starts with its own script and log on 127.0.0.1, and libsmpp34's
// decoding of the PDUs the engine builds.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELQUOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUOR_TEST_ASAN 1
#endif
#endif
#ifdef VELQUOR_TEST_ASAN
// The address sanitizer's runtime (its header ships with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "messaging/smpp/sms_gateway_engine.h"
#include "messaging/smpp/smpp34_oracle.h"
#include "peer_process.h"

namespace velquor::smpp_test {

inline std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The bytes the heap holds for live allocations (freed blocks that the
// address sanitizer keeps in quarantine do not count).
inline size_t LiveHeapBytes() {
#ifdef VELQUOR_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct TrailEntry {
  int direction;
  std::string pdu;
  uint32_t commandId;
  std::string name;
  std::string status;
  uint32_t sequence;
};

struct Incoming {
  std::string source, destination, text;
  int part, count, reference;
  int messageType;
  std::string receipted;
  int dataCoding;
};

class RecordingEngine : public SmsGatewayClientEngine {
 public:
  RecordingEngine() { eventsReachHost = true; }
  int FirePduTrail(int direction, const char* pdu, int length, int, uint32_t commandId, const char* name,
                   const char* status, uint32_t sequence) override {
    trail.push_back({direction, std::string(pdu, static_cast<size_t>(length)), commandId, name, status, sequence});
    return 0;
  }
  int FireMessageIn(const SmppMessageIn& m, int32_t& status) override {
    incoming.push_back({m.sourceAddress, m.destinationAddress, std::string(m.text, static_cast<size_t>(m.textLength)),
                        m.partNumber, m.partCount, m.reference, MessageType, MessageInReceiptedMessageId.CStr(),
                        MessageInDataCoding});
    status = answer;
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int FireMessageStatus(const char* id, int state, int error, const char* finalDate) override {
    statuses.push_back(std::string(id) + " " + std::to_string(state) + " " + std::to_string(error) + " " + finalDate);
    return 0;
  }
  int FireConnected(int code, const char* text) override {
    connected.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int FireSSLServerAuthentication(const char*, int, const char*, const char*, const char*, int& accept) override {
    accept = 1;  // the test centre's certificate is self-signed
    return 0;
  }
  int CountTrail(int direction, uint32_t commandId) const {
    int n = 0;
    for (const auto& t : trail) n += t.direction == direction && t.commandId == commandId ? 1 : 0;
    return n;
  }

  std::vector<TrailEntry> trail;
  std::vector<Incoming> incoming;
  std::vector<std::string> errors, statuses, connected;
  int32_t answer = 0;
};

// The scripted SMSC: started with a script, it listens on 127.0.0.1 and
// logs every PDU it reads as one line.
class Smsc {
 public:
  explicit Smsc(const std::string& script) {
    char pattern[] = "/tmp/vqsmsc.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    std::ofstream(dir_ + "/script") << script;
    process_.Start({"/usr/bin/perl", VELQUOR_SMPP_SMSC_PEER, "127.0.0.1", dir_ + "/script", dir_ + "/log"},
                   dir_ + "/output");
    port_ = process_.WaitForNumberAfter("PORT ");
  }
  ~Smsc() {
    process_.Stop();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  int Port() const { return port_; }
  std::string Why() { return process_.Why(); }
  // Waits until the peer has ended (the script's close or the client's).
  void WaitForEnd() { process_.WaitForExit(20000); }
  std::vector<std::string> Log() {
    WaitForEnd();
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The value of field name in a log line, "" when it is absent.
  static std::string Field(const std::string& line, const std::string& name) {
    const std::string key = " " + name + "=";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    const size_t end = line.find(' ', from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
  static std::string Command(const std::string& line) { return line.substr(0, line.find(' ')); }

 private:
  std::string dir_;
  peer_test::PeerProcess process_;
  int port_ = 0;
};

#define START_SMSC(name, script)                               \
  ::velquor::smpp_test::Smsc name(script);                     \
  if (name.Port() <= 0) GTEST_SKIP() << "SMSC peer: " << name.Why()

// Connects the engine to the peer on 127.0.0.1 with short timeouts.
inline void PointAt(SmsGatewayClientEngine& e, int port) {
  e.SetRemoteHost("127.0.0.1");
  e.SetRemotePort(port);
  e.SetTimeout(10, false);
  e.UserId.Assign("user");
  e.Password.Assign("secret");
}

}  // namespace velquor::smpp_test
