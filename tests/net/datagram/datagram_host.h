// A host of the UDP and MCast components through the exported C functions,
// as an application uses them: it records the events its sink gets and can
// run code inside a DataIn handler. Plain sockets and socat stand in for the
// other side; every address is a loopback one (or one inside a network
// namespace the test made).
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "velquor.h"

namespace velquor::datagram_test {

struct Datagram {
  std::string data;
  std::string address;
  int port;
};

// The fourteen functions of UDP or MCast, picked by the macro below.
struct ComponentCalls {
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  void* (*get)(void*, int, int, int*, int64_t*);
  int (*set)(void*, int, int, const void*, int);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
  const char* (*lastError)(void*);
  int (*lastErrorCode)(void*);
  int config, doEvents, send, sendText, activate, deactivate, pause, process;
};

#define VELQUOR_DATAGRAM_CALLS(Comp, COMP)                                                                    \
  ::velquor::datagram_test::ComponentCalls {                                                                 \
    Velquor_##Comp##_Create, Velquor_##Comp##_Destroy, Velquor_##Comp##_Get, Velquor_##Comp##_Set,           \
        Velquor_##Comp##_Do, Velquor_##Comp##_GetLastError, Velquor_##Comp##_GetLastErrorCode,               \
        VELQUOR_##COMP##_METHOD_CONFIG, VELQUOR_##COMP##_METHOD_DOEVENTS, VELQUOR_##COMP##_METHOD_SEND,      \
        VELQUOR_##COMP##_METHOD_SENDTEXT, VELQUOR_##COMP##_METHOD_ACTIVATE, VELQUOR_##COMP##_METHOD_DEACTIVATE, \
        VELQUOR_##COMP##_METHOD_PAUSEDATA, VELQUOR_##COMP##_METHOD_PROCESSDATA                               \
  }

// Both components number DataIn 1, Error 2, ReadyToSend 3.
class DatagramHost {
 public:
  explicit DatagramHost(const ComponentCalls& calls) : c_(calls) { handle = c_.create(&Sink, this, 0); }
  ~DatagramHost() { c_.destroy(handle); }
  DatagramHost(const DatagramHost&) = delete;
  DatagramHost& operator=(const DatagramHost&) = delete;

  int SetInt(int property, int value) {
    return c_.set(handle, property, 0, reinterpret_cast<const void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetText(int property, const char* text) { return c_.set(handle, property, 0, text, 0); }
  int GetInt(int property) {
    return static_cast<int>(reinterpret_cast<intptr_t>(c_.get(handle, property, 0, nullptr, nullptr)));
  }
  std::string GetText(int property) {
    const char* p = static_cast<const char*>(c_.get(handle, property, 0, nullptr, nullptr));
    return p != nullptr ? p : "(null)";
  }
  int Do(int method) { return c_.doMethod(handle, method, 0, nullptr, nullptr, nullptr); }
  int Activate() { return Do(c_.activate); }
  int Deactivate() { return Do(c_.deactivate); }
  int Pause() { return Do(c_.pause); }
  int Process() { return Do(c_.process); }
  int DoEvents() { return Do(c_.doEvents); }
  int Send(const std::string& bytes) {
    void* argv[2] = {const_cast<char*>(bytes.data()), nullptr};
    int lens[2] = {static_cast<int>(bytes.size()), 0};
    return c_.doMethod(handle, c_.send, 1, argv, lens, nullptr);
  }
  int SendText(const char* text) {
    void* argv[2] = {const_cast<char*>(text), nullptr};
    int lens[2] = {0, 0};
    return c_.doMethod(handle, c_.sendText, 1, argv, lens, nullptr);
  }
  // "Name=Value" (code) or "Name" (answer in *answer).
  int Config(const std::string& text, std::string* answer = nullptr) {
    void* argv[2] = {const_cast<char*>(text.c_str()), nullptr};
    int lens[2] = {0, 0};
    const int rc = c_.doMethod(handle, c_.config, 1, argv, lens, nullptr);
    if (answer != nullptr) *answer = argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
    return rc;
  }
  std::string Query(const std::string& name) {
    std::string answer;
    Config(name, &answer);
    return answer;
  }
  std::string LastError() { return c_.lastError(handle); }
  int LastErrorCode() { return c_.lastErrorCode(handle); }

  // DoEvents until done() holds; false when limitMs passed first.
  bool PumpUntil(const std::function<bool()>& done, int limitMs = 3000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
      DoEvents();
    }
    return true;
  }
  // DoEvents for about ms (to show that nothing arrives).
  void PumpFor(int ms) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) DoEvents();
  }

  void* handle = nullptr;
  std::vector<Datagram> received;
  std::vector<std::pair<int, std::string>> errors;
  int readyToSend = 0;
  std::function<int(const Datagram&)> onDataIn;  // its result is the handler's

 private:
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    auto* self = static_cast<DatagramHost*>(context);
    switch (id) {
      case 1: {
        Datagram d{std::string(static_cast<const char*>(argv[0]), static_cast<size_t>(lens[0])),
                   static_cast<const char*>(argv[1]), static_cast<int>(reinterpret_cast<intptr_t>(argv[2]))};
        self->received.push_back(d);
        return self->onDataIn ? self->onDataIn(d) : 0;
      }
      case 2:
        self->errors.push_back({static_cast<int>(reinterpret_cast<intptr_t>(argv[0])), static_cast<const char*>(argv[1])});
        return 0;
      case 3:
        ++self->readyToSend;
        return 0;
      default:
        return 0;
    }
  }

  ComponentCalls c_;
};

// A plain UDP socket of the test, bound to address:0.
struct PlainSocket {
  explicit PlainSocket(const char* address = "127.0.0.1") {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~PlainSocket() { close(fd); }
  PlainSocket(const PlainSocket&) = delete;
  PlainSocket& operator=(const PlainSocket&) = delete;
  // One datagram within ms into out; false when none came.
  bool Receive(std::string& out, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[70000];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0) return false;
    out.assign(buffer, static_cast<size_t>(n));
    return true;
  }
  long SendTo(const char* address, int toPort, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(toPort));
    inet_pton(AF_INET, address, &a.sin_addr);
    return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  int fd = -1;
  int port = 0;
};

// Runs a shell command line (socat as a sender); its exit status.
inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// tests/data/net/udp_echo.py on host: echoes count datagrams as they come,
// empty ones too (socat takes an empty datagram for the end of its input).
// port is 0 when the peer did not start.
class PythonEchoPeer {
 public:
  PythonEchoPeer(const char* host, int count) {
    const std::string command = "exec /usr/bin/python3 " + std::string(VELQUOR_TEST_DATA) + "/net/udp_echo.py " +
                                host + " " + std::to_string(count);
    pipe_ = popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ != nullptr && fgets(line, sizeof(line), pipe_) != nullptr) port = std::atoi(line);
  }
  ~PythonEchoPeer() {
    if (pipe_ != nullptr) pclose(pipe_);  // the peer ends after its count or 10 s
  }
  PythonEchoPeer(const PythonEchoPeer&) = delete;
  PythonEchoPeer& operator=(const PythonEchoPeer&) = delete;
  int port = 0;

 private:
  FILE* pipe_ = nullptr;
};

}  // namespace velquor::datagram_test
