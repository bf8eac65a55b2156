// Distinct objects on distinct threads at the same time, as the header
// promises: every thread creates its own Ping, UDP, IPInfo and TFTPClient
// objects, uses them against loopback peers and destroys them, while the
// others do the same. The test command also runs this under ThreadSanitizer
// (scripts/test.sh), which reports any state the objects share unguarded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "file_test_dir.h"
#include "transfer/tftp/tftp_test_host.h"
#include "velquor.h"

namespace velquor {
namespace {

void* AsPtr(intptr_t v) { return reinterpret_cast<void*>(v); }

struct UdpSide {
  void* udp = nullptr;
  int received = 0;
  bool echo = false;  // sends each datagram back to its source
};

int UdpSink(void* context, int id, int, void** argv, int* lens) {
  auto* side = static_cast<UdpSide*>(context);
  if (id != VELQUOR_UDP_EVENT_DATAIN) return 0;
  ++side->received;
  if (side->echo) {
    Velquor_UDP_Set(side->udp, VELQUOR_UDP_PROP_REMOTEHOST, 0, argv[1], 0);
    Velquor_UDP_Set(side->udp, VELQUOR_UDP_PROP_REMOTEPORT, 0, argv[2], 0);
    void* send[2] = {argv[0], nullptr};
    int sendLens[2] = {lens[0], 0};
    Velquor_UDP_Do(side->udp, VELQUOR_UDP_METHOD_SEND, 1, send, sendLens, nullptr);
  }
  return 0;
}

// Two UDP objects echo count datagrams over loopback. "" or what failed.
std::string UdpEcho(int count) {
  UdpSide echo, client;
  echo.echo = true;
  echo.udp = Velquor_UDP_Create(UdpSink, &echo, 0);
  client.udp = Velquor_UDP_Create(UdpSink, &client, 0);
  std::string failure;
  for (void* u : {echo.udp, client.udp}) {
    Velquor_UDP_Set(u, VELQUOR_UDP_PROP_LOCALHOST, 0, "127.0.0.1", 0);
    if (Velquor_UDP_Do(u, VELQUOR_UDP_METHOD_ACTIVATE, 0, nullptr, nullptr, nullptr) != 0) failure = "activate";
  }
  Velquor_UDP_Set(client.udp, VELQUOR_UDP_PROP_REMOTEHOST, 0, "127.0.0.1", 0);
  Velquor_UDP_Set(client.udp, VELQUOR_UDP_PROP_REMOTEPORT, 0,
                  Velquor_UDP_Get(echo.udp, VELQUOR_UDP_PROP_LOCALPORT, 0, nullptr, nullptr), 0);
  for (int i = 0; i < count && failure.empty(); ++i) {
    void* argv[2] = {const_cast<char*>("datagram"), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_UDP_Do(client.udp, VELQUOR_UDP_METHOD_SENDTEXT, 1, argv, lens, nullptr) != 0) failure = "send";
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (failure.empty() && client.received < count && std::chrono::steady_clock::now() < end) {
    for (void* u : {echo.udp, client.udp}) Velquor_UDP_Do(u, VELQUOR_UDP_METHOD_DOEVENTS, 0, nullptr, nullptr, nullptr);
  }
  if (failure.empty() && client.received != count) failure = "echoes " + std::to_string(client.received);
  Velquor_UDP_Destroy(client.udp);
  Velquor_UDP_Destroy(echo.udp);
  return failure;
}

// A blocking ping of 127.0.0.1: every object's raw socket sees every
// thread's answers, so each must take only its own (its request id). The
// kernel may drop an echo reply when many pings cross loopback at once (its
// ICMP sender is busy), so a ping that times out is sent again, twice at most.
std::string PingLoopback() {
  void* ping = Velquor_Ping_Create(nullptr, nullptr, 0);
  Velquor_Ping_Set(ping, VELQUOR_PING_PROP_TIMEOUT, 0, AsPtr(3), 0);
  void* argv[1] = {const_cast<char*>("127.0.0.1")};
  int lens[1] = {0};
  int rc = Velquor_Ping_Do(ping, VELQUOR_PING_METHOD_PINGHOST, 1, argv, lens, nullptr);
  for (int again = 0; again < 2 && rc == 301; ++again) {
    rc = Velquor_Ping_Do(ping, VELQUOR_PING_METHOD_PINGHOST, 1, argv, lens, nullptr);
  }
  std::string failure = rc == 0 ? "" : "ping " + std::to_string(rc) + " " + Velquor_Ping_GetLastError(ping);
  Velquor_Ping_Destroy(ping);
  return failure;
}

std::string LookUpLocalhost() {
  void* info = Velquor_IPInfo_Create(nullptr, nullptr, 0);
  void* argv[2] = {const_cast<char*>("localhost"), nullptr};
  int lens[2] = {0, 0};
  const int rc = Velquor_IPInfo_Do(info, VELQUOR_IPINFO_METHOD_RESOLVENAME, 1, argv, lens, nullptr);
  const std::string address = argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
  Velquor_IPInfo_Destroy(info);
  return rc == 0 && address == "127.0.0.1" ? "" : "lookup " + std::to_string(rc) + " " + address;
}

std::string TftpGet(int port, const std::string& local) {
  void* client = Velquor_TFTPClient_Create(nullptr, nullptr, 0);
  Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, 0, "127.0.0.1", 0);
  Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_TFTPPORT, 0, AsPtr(port), 0);
  Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, 0, "shared.bin", 0);
  Velquor_TFTPClient_Set(client, VELQUOR_TFTPCLIENT_PROP_LOCALFILE, 0, local.c_str(), 0);
  const int rc = Velquor_TFTPClient_Do(client, VELQUOR_TFTPCLIENT_METHOD_GETFILE, 0, nullptr, nullptr, nullptr);
  std::string failure = rc == 0 ? "" : "tftp " + std::to_string(rc) + " " + Velquor_TFTPClient_GetLastError(client);
  Velquor_TFTPClient_Destroy(client);
  return failure;
}

class ObjectsOnThreads : public FileTestDir {};

TEST_F(ObjectsOnThreads, DistinctObjectsRunTogether) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 3;
  const bool rawIcmp = geteuid() == 0;
  ASSERT_EQ(mkdir(Path("srv").c_str(), 0755), 0);
  const std::string content = tftp_test::Pattern(20000, 3);
  WriteFile("srv/shared.bin", content);
  tftp_test::Tftpd tftpd;
  const bool haveTftpd = tftpd.Start(Path("srv"));
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string& failure = failures[static_cast<size_t>(t)];
      for (int round = 0; round < kRounds && failure.empty(); ++round) {
        // Objects made and dropped while other threads make theirs.
        for (int i = 0; i < 20; ++i) Velquor_Ping_Destroy(Velquor_Ping_Create(nullptr, nullptr, 0));
        failure = UdpEcho(20);
        if (failure.empty() && rawIcmp) failure = PingLoopback();
        if (failure.empty()) failure = LookUpLocalhost();
        if (failure.empty() && haveTftpd) {
          const std::string local = Path("got" + std::to_string(t) + ".bin");
          failure = TftpGet(tftpd.port, local);
          if (failure.empty() && ReadFile(local) != content) failure = "tftp: other bytes";
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], "") << "thread " << t;
  if (!rawIcmp) std::printf("(no raw ICMP socket here: the pings were left out)\n");
  if (!haveTftpd) std::printf("(tftpd-hpa did not start: the TFTP transfers were left out)\n");
}

}  // namespace
}  // namespace velquor
