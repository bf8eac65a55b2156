// A scripted PlatformTls backend for tests, installed while it lives. The
// handshake, reads and writes answer from queues the test fills: each step
// gives a status, the would-block direction it records in the connection's
// holder (as the real transport callbacks do) and, for reads, the bytes it
// hands out; an empty queue completes the handshake, blocks a read and
// takes a whole write. Every call is logged by name, and contexts are
// counted: each one must be released by the time the backend goes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/client/tls_client_socket.h"
#include "platform/security/platform_tls.h"

namespace velquor::test {

class FakePlatformTls : public PlatformTls {
 public:
  struct Step {
    Step(int s = 0, int d = 0, std::string bytes = "", int t = -1)
        : status(s), direction(d), data(std::move(bytes)), taken(t) {}
    int status;
    int direction;     // 1 reading, 2 writing, 0 unchanged
    std::string data;  // bytes a read hands out
    int taken;         // bytes a write takes (-1 all)
  };

  explicit FakePlatformTls(bool available = true) : available_(available) { InstallPlatformTls(this); }
  // Every context made was released (the sockets that used it are gone).
  ~FakePlatformTls() override {
    EXPECT_EQ(released, created) << "contexts left unreleased";
    InstallPlatformTls(nullptr);
  }
  FakePlatformTls(const FakePlatformTls&) = delete;
  FakePlatformTls& operator=(const FakePlatformTls&) = delete;

  bool Available() override { return available_; }
  int CreateContext(PlatformObjectRef* context) override {
    calls.push_back("CreateContext");
    if (createStatus != 0) return createStatus;
    *context = &contexts_[created++ % kContexts];
    return 0;
  }
  int CreateServerContext(PlatformObjectRef* context) override {
    calls.push_back("CreateServerContext");
    if (createStatus != 0) return createStatus;
    *context = &contexts_[created++ % kContexts];
    return 0;
  }
  int SetIoFuncs(PlatformObjectRef, PlatformTlsRead, PlatformTlsWrite) override {
    calls.push_back("SetIoFuncs");
    return ioStatus;
  }
  int SetConnection(PlatformObjectRef, const void* connection) override {
    calls.push_back("SetConnection");
    connection_ = connection;
    return 0;
  }
  int SetSessionOption(PlatformObjectRef, PlatformTlsOption option, bool on) override {
    calls.push_back(std::string(option == PlatformTlsOption::kBreakOnServerAuth ? "BreakOnServerAuth"
                                                                                 : "BreakOnCertRequested") +
                    (on ? " on" : " off"));
    return 0;
  }
  int SetPeerDomainName(PlatformObjectRef, const char* name, std::size_t length) override {
    calls.push_back("SetPeerDomainName " + std::string(name, length));
    return peerNameStatus;
  }
  int SetCertificate(PlatformObjectRef, PlatformObjectRef) override {
    calls.push_back("SetCertificate");
    return certificateStatus;
  }
  int SetProtocolVersionEnabled(PlatformObjectRef, int protocol, bool enable) override {
    calls.push_back("Protocol " + std::to_string(protocol) + (enable ? " on" : " off"));
    return 0;
  }
  int Handshake(PlatformObjectRef) override {
    calls.push_back("Handshake");
    if (onHandshake) onHandshake();
    return Next(handshake, 0);
  }
  int GetNegotiatedProtocolVersion(PlatformObjectRef, int* protocol) override {
    *protocol = negotiatedProtocol;
    return 0;
  }
  int GetNegotiatedCipher(PlatformObjectRef, uint16_t* suite) override {
    *suite = negotiatedSuite;
    return 0;
  }
  int Read(PlatformObjectRef, void* data, std::size_t length, std::size_t* processed) override {
    *processed = 0;
    if (reads.empty()) {
      Direct(1);
      return platform_tls_status::kWouldBlock;
    }
    Step step = reads.front();
    reads.pop_front();
    Direct(step.direction);
    const std::size_t n = step.data.size() < length ? step.data.size() : length;
    std::memcpy(data, step.data.data(), n);
    *processed = n;
    return step.status;
  }
  int Write(PlatformObjectRef, const void* data, std::size_t length, std::size_t* processed) override {
    calls.push_back("Write " + std::to_string(length));
    Step step;
    if (!writes.empty()) {
      step = writes.front();
      writes.pop_front();
    }
    Direct(step.direction);
    const std::size_t n = step.taken < 0 ? length : static_cast<std::size_t>(step.taken);
    *processed = step.status == 0 ? n : 0;
    if (step.status == 0 && n > 0) written.append(static_cast<const char*>(data), n);
    return step.status;
  }
  int Close(PlatformObjectRef) override {
    calls.push_back("Close");
    return 0;
  }
  void Release(PlatformObjectRef) override { ++released; }

  bool Called(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

  std::deque<Step> handshake;
  std::function<void()> onHandshake;  // called as each handshake step starts
  std::deque<Step> reads;
  std::deque<Step> writes;
  std::vector<std::string> calls;
  std::string written;  // what the writes took
  int createStatus = 0;
  int ioStatus = 0;
  int peerNameStatus = 0;
  int certificateStatus = 0;
  int negotiatedProtocol = platform_tls_protocols::kTls12;
  uint16_t negotiatedSuite = 0xC02F;
  int created = 0;
  int released = 0;

 private:
  static constexpr int kContexts = 64;
  int Next(std::deque<Step>& queue, int empty) {
    if (queue.empty()) return empty;
    const Step step = queue.front();
    queue.pop_front();
    Direct(step.direction);
    return step.status;
  }
  void Direct(int direction) {
    if (direction != 0 && connection_ != nullptr) {
      static_cast<CfObjectHolder*>(const_cast<void*>(connection_))->direction = direction;
    }
  }
  bool available_;
  const void* connection_ = nullptr;
  char contexts_[kContexts] = {};
};

}  // namespace velquor::test
