// XMPP message delivery against python3-slixmpp: two accounts logged in to
// the prosody that the benchmark starts on loopback, 2000 chat messages
// from the first to the second, timed from the first send until the second
// has received every one. Ours: two XMPP engines in this process; peer: two
// slixmpp clients in one python3 process (bench/messaging/xmpp_slixmpp_bench.py).
// Both sides pass the same server, so the ratio compares the clients'
// sending, parsing and dispatch with the server's share in common. Prints
// the ratio ours/peer of messages per second. Component: two XMPP
// components through the C interface, fresh objects with their default
// settings, against the slixmpp run in alternating rounds, each side timed
// from its first send.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/messaging/xmpp/prosody_peer.h"
#include "bench_ratio.h"
#include "messaging/xmpp/xmpp_client_engine.h"
#include "net/client/tls_client_socket.h"
#include "velquor.h"
#include "web/component_host.h"

namespace {

constexpr int kMessages = 2000;

velquor::xmpp_test::ProsodyPeer* Server(std::string* why) {
  static velquor::xmpp_test::ProsodyPeer* peer = nullptr;
  static std::string reason;
  if (peer == nullptr && reason.empty()) {
    peer = new velquor::xmpp_test::ProsodyPeer();
    if (!peer->Start(&reason)) {
      if (reason.empty()) reason = "prosody did not start";
    }
  }
  *why = reason;
  return reason.empty() ? peer : nullptr;
}

class Counting : public velquor::XmppClientEngine {
 public:
  int FireMessageIn(const char*, const char*, const char*, const char*, int, const char*, const char*, const char*,
                    const char*, const char*) override {
    ++received;
    return 0;
  }
  long received = 0;
};

bool Login(Counting& e, int port, const char* user, const char* password) {
  e.SetSslStartMode(velquor::kSslStartNone);
  e.RemotePort = port;
  e.IMServer.Assign("localhost");
  e.SetTimeout(30, true);
  e.SetAuthMethods("SASL/PLAIN", e.authMethods);
  return e.Connect(user, password) == 0;
}

void Ours_Messages2000(benchmark::State& state) {
  std::string why;
  velquor::xmpp_test::ProsodyPeer* peer = Server(&why);
  if (peer == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    Counting alice;
    Counting bob;
    if (!Login(alice, peer->port(), "alice", "secret1") || !Login(bob, peer->port(), "bob", "s3cr3t")) {
      state.SkipWithError("login failed");
      return;
    }
    const std::string to = bob.jid.GetFull(0);
    alice.MessageType = 1;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kMessages; ++i) {
      alice.MessageText.Assign(("message number " + std::to_string(i)).c_str());
      if (alice.SendMessage(to.c_str()) != 0) {
        state.SkipWithError("send failed");
        return;
      }
      // bob reads as the messages come, as a running client does.
      if (i % 50 == 49) bob.Wait(0, &bob);
    }
    const auto limit = started + std::chrono::seconds(120);
    while (bob.received < kMessages && std::chrono::steady_clock::now() < limit) {
      bob.StartDeadline();
      bob.Wait(5, &bob);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (bob.received != kMessages) state.SkipWithError("messages lost");
    state.SetIterationTime(seconds);
    alice.Disconnect();
    bob.Disconnect();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// One slixmpp run: the seconds from its first send until the last message
// arrived, or -1 when it failed.
double SlixmppSeconds(int port) {
  const std::string command = std::string("/usr/bin/python3 ") + VELQUOR_SOURCE_DIR +
                              "/bench/messaging/xmpp_slixmpp_bench.py " + std::to_string(port) + " " +
                              std::to_string(kMessages) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  double millis = -1000;
  if (pipe == nullptr || std::fscanf(pipe, "elapsed_ms %lf", &millis) != 1) millis = -1000;
  if (pipe != nullptr) pclose(pipe);
  return millis / 1000;
}

bool HaveSlixmpp() { return std::system("/usr/bin/python3 -c 'import slixmpp' >/dev/null 2>&1") == 0; }

void Peer_Messages2000(benchmark::State& state) {
  std::string why;
  velquor::xmpp_test::ProsodyPeer* peer = Server(&why);
  if (peer == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  if (!HaveSlixmpp()) return state.SkipWithError("no python3-slixmpp");
  for (auto _ : state) {
    const double seconds = SlixmppSeconds(peer->port());
    if (seconds < 0) state.SkipWithError("slixmpp failed");
    state.SetIterationTime(seconds < 0 ? 0 : seconds);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

int CountMessages(void* context, int event, int, void**, int*) {
  if (event == VELQUOR_XMPP_EVENT_MESSAGEIN) ++*static_cast<long*>(context);
  return 0;
}

using velquor::peer_test::ComponentHost;

bool ComponentLogin(ComponentHost& c, int port, const char* user, const char* password) {
  c.SetText(VELQUOR_XMPP_PROP_IMSERVER, "localhost");
  c.SetInt(VELQUOR_XMPP_PROP_IMPORT, port);
  c.SetText(VELQUOR_XMPP_PROP_USER, user);
  c.SetText(VELQUOR_XMPP_PROP_PASSWORD, password);
  return c.Do(VELQUOR_XMPP_METHOD_CONNECT) == 0;
}

// The messages as users of the XMPP component send and take them: two
// fresh objects with their defaults log in; the seconds from the first send
// until the second has every message, or -1 when something failed.
double ComponentSeconds(int port) {
  long received = 0;
  ComponentHost alice(VELQUOR_COMPONENT_FUNCTIONS(XMPP, VELQUOR_XMPP_METHOD_CONFIG), nullptr, nullptr);
  ComponentHost bob(VELQUOR_COMPONENT_FUNCTIONS(XMPP, VELQUOR_XMPP_METHOD_CONFIG), CountMessages, &received);
  if (!ComponentLogin(alice, port, "alice", "secret1") || !ComponentLogin(bob, port, "bob", "s3cr3t")) return -1;
  alice.SetInt(VELQUOR_XMPP_PROP_MESSAGETYPE, 1);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kMessages; ++i) {
    alice.SetText(VELQUOR_XMPP_PROP_MESSAGETEXT, "message number " + std::to_string(i));
    if (alice.Do(VELQUOR_XMPP_METHOD_SENDMESSAGE, {"bob@localhost/Velquor XMPP Agent"}) != 0) return -1;
    // bob reads as the messages come, as a running client does.
    if (i % 50 == 49) bob.Do(VELQUOR_XMPP_METHOD_DOEVENTS);
  }
  const auto limit = started + std::chrono::seconds(120);
  while (received < kMessages && std::chrono::steady_clock::now() < limit) bob.Do(VELQUOR_XMPP_METHOD_DOEVENTS);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  alice.Do(VELQUOR_XMPP_METHOD_DISCONNECT);
  bob.Do(VELQUOR_XMPP_METHOD_DISCONNECT);
  return received == kMessages ? seconds : -1;
}

void Component(benchmark::State& state) {
  std::string why;
  velquor::xmpp_test::ProsodyPeer* peer = Server(&why);
  if (peer == nullptr) return state.SkipWithError(why.c_str());
  if (!HaveSlixmpp()) return state.SkipWithError("no python3-slixmpp");
  const int port = peer->port();
  for (auto _ : state) {
    if (!velquor::bench::RunInterleavedSelfTimed(state, velquor::bench::kPairedRounds, [&] { return ComponentSeconds(port); },
                                                 [&] { return SlixmppSeconds(port); },
                                                 "the component's or slixmpp's messages failed")) {
      break;
    }
  }
}

BENCHMARK(Ours_Messages2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(Peer_Messages2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(Component)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, "python3-slixmpp, same prosody");
    });
    reporter.ForEachPaired([](const std::string&, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, "Messages2000 (C interface, fresh objects, defaults)", ratio,
                                 "python3-slixmpp, same prosody");
    });
  });
}
