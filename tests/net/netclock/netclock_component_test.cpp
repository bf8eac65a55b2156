// The NetClock component through its exported functions: defaults and
// settings; queries against fake time servers on loopback that answer with
// chosen bytes (good, short, zero and kiss-o'-death answers, none at all, a
// refused port); and, in a network namespace of the test's own
// (NetClockNamespace.Run), queries on the standard ports against chronyd -x
// (SNTP) and openbsd-inetd's internal TIME service.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixed_zone.h"
#include "net/icmp/icmp_test_host.h"
#include "net/netns_run.h"
#include "peer_process.h"
#include "velquor.h"

namespace velquor {
namespace {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Recorder;

// Error events are recorded as a number followed by a text, which the tests read as numbers[0] and
// texts[0]. Other events have an empty signature.
const char* NetClockSignature(int id) { return id == VELQUOR_NETCLOCK_EVENT_ERROR ? "is" : ""; }

// Each test gets a component and a recorder of its own, so settings and events do not carry over
// between tests. Within one test they do, and the loops below rely on setting again whatever a
// case needs.
class NetClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The signature is in place before Create, because the recorder is handed to the component
    // there and events may be recorded from then on.
    recorder.signature = NetClockSignature;
    h = Velquor_NetClock_Create(&Recorder::Sink, &recorder, 0);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override { Velquor_NetClock_Destroy(h); }

  int Config(const std::string& text, std::string* answer = nullptr) {
    return icmp_test::ConfigThrough(Velquor_NetClock_Do, h, VELQUOR_NETCLOCK_METHOD_CONFIG, text, answer);
  }
  // A bare name reads a setting, while "name=value" writes it. A failed read is a non-fatal
  // failure, and the caller's comparison then runs on whatever answer holds.
  std::string Query(const std::string& name) {
    std::string answer;
    EXPECT_EQ(Config(name, &answer), 0) << name;
    return answer;
  }
  // Integer properties come back inside the pointer value itself, so AsInt converts the pointer
  // and nothing is dereferenced.
  int GetInt(int property) { return AsInt(Velquor_NetClock_Get(h, property, 0, nullptr, nullptr)); }
  std::string GetText(int property) {
    // Copying into a std::string makes the comparisons go by content and keeps the text past later
    // calls. The property must be a text one, since an integer property's result is no valid char
    // pointer.
    return static_cast<const char*>(Velquor_NetClock_Get(h, property, 0, nullptr, nullptr));
  }
  // The reverse of GetInt: the number travels in the pointer argument.
  int SetInt(int property, intptr_t v) { return Velquor_NetClock_Set(h, property, 0, AsPtr(v), 0); }
  int SetText(int property, const char* v) { return Velquor_NetClock_Set(h, property, 0, v, 0); }
  int Do(int method) { return Velquor_NetClock_Do(h, method, 0, nullptr, nullptr, nullptr); }
  std::string LastError() { return Velquor_NetClock_GetLastError(h); }
  // Points the component at 127.0.0.1:port with a short timeout.
  void Server(int port, int timeoutMs = 3000) {
    // A failing ASSERT here leaves only this helper, not the calling test. Callers choose the
    // protocol before calling Server, because setting the protocol also resets TimePort.
    ASSERT_EQ(SetText(VELQUOR_NETCLOCK_PROP_TIMESERVER, "127.0.0.1"), 0);
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT, port), 0);
    // The unit is switched before the value is set, so that 3000 means 3 s and not 3000 s.
    ASSERT_EQ(Config("TimeoutInMilliseconds=true"), 0);
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT, timeoutMs), 0);
  }

  Recorder recorder;
  void* h = nullptr;
};

TEST_F(NetClock, DefaultsAndSettings) {
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL), 1);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT), 123);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT), 60);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_IDLE), 1);
  // Both time texts are empty until a query has succeeded.
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_LOCALTIME), "");
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), "");
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_TIMESERVER), "pool.ntp.org");
  EXPECT_EQ(Query("ReturnSecondsFraction"), "FALSE");
  EXPECT_EQ(Config("ReturnSecondsFraction=yes"), 0);
  // Setting names are matched without regard to case, and "yes" reads back as "TRUE".
  EXPECT_EQ(Query("returnsecondsfraction"), "TRUE");

  // Protocol: 0 and 1 only; each sets its port, which can be overridden.
  EXPECT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, 2), VELQUOR_NETCLOCK_ERR_INVALID_PROTOCOL);
  EXPECT_EQ(LastError(), "Invalid protocol.");
  // A refused protocol must leave both the protocol and its port as they were.
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL), 1);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT), 123);
  EXPECT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, 0), 0);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT), 37);
  EXPECT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT, 1037), 0);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT), 1037);
  // Overriding the port does not touch the protocol. Setting the protocol again, below, drops the
  // override: 1037 becomes 123.
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL), 0);
  EXPECT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, 1), 0);
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEPORT), 123);

  EXPECT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT, 3000000), 0);
  // The timeout is capped at 2147483 s, the largest number of whole seconds whose milliseconds
  // still fit a signed 32-bit integer (at most 2147483647).
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT), 2147483);
  EXPECT_EQ(SetText(VELQUOR_NETCLOCK_PROP_TIMESERVER, "time.example.test"), 0);
  // The idle state and the two time texts cannot be set, and the number 42 gets the same -1.
  for (int p : {VELQUOR_NETCLOCK_PROP_IDLE, VELQUOR_NETCLOCK_PROP_LOCALTIME, VELQUOR_NETCLOCK_PROP_SERVERTIME, 42}) {
    EXPECT_EQ(SetInt(p, 0), -1) << p;
  }
  EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_RESET), 0);
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_TIMESERVER), "pool.ntp.org");
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT), 60);
  EXPECT_EQ(Query("ReturnSecondsFraction"), "FALSE");
}

// A UDP server on 127.0.0.1 that answers each request with what answer()
// makes of it (nothing for an empty answer), and keeps the requests.
class FakeTimeServer {
 public:
  using Answer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& request)>;
  // The port is left at 0 in the address, so the system picks a free one and getsockname reads it
  // back. The thread starts last, when the socket and answer_ are ready for Loop.
  explicit FakeTimeServer(Answer answer) : answer_(std::move(answer)) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  // The order matters: Loop sees stop_ within one 50 ms poll, join waits for it to leave, and only
  // then is the descriptor closed. Closing first would let Loop poll a closed or reused
  // descriptor.
  ~FakeTimeServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  // Returns a copy taken under the busy_ lock, so the test can inspect it while the server thread
  // goes on adding requests.
  std::vector<std::vector<uint8_t>> requests() {
    std::vector<std::vector<uint8_t>> copy;
    // exchange returns the previous value: true means the other thread holds the lock, so this
    // spins until it reads false and has set the flag itself. The lock is held only for one copy
    // or one push_back.
    while (busy_.exchange(true)) {
    }
    copy = requests_;
    busy_ = false;
    return copy;
  }

 private:
  void Loop() {
    // The thread gives up after 20 s even if nobody stops it, and requests after that get no
    // answer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      // The short poll makes the loop look at stop_ again about every 50 ms when no request comes.
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t buffer[2048];
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const long n = recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) continue;
      std::vector<uint8_t> request(buffer, buffer + n);
      // The request is stored before the reply goes out, so a client that has its answer is sure
      // to find the request in requests().
      while (busy_.exchange(true)) {
      }
      requests_.push_back(request);
      busy_ = false;
      // answer_ runs on the server thread and outside the lock, so a slow one does not block
      // requests(). What it captures must be usable from that thread.
      const std::vector<uint8_t> reply = answer_(request);
      if (!reply.empty()) sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  Answer answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  // Spin lock for requests_, the one container both threads touch.
  std::atomic<bool> busy_{false};
  std::vector<std::vector<uint8_t>> requests_;
  std::thread thread_;
};

// Builds a server answer with the transmit time in bytes 40 to 47, seconds then fraction, both
// big-endian. The originate time stays zero until AnswerTo fills it in.
std::vector<uint8_t> Sntp(uint32_t seconds, uint32_t fraction, uint8_t stratum = 2, int length = 48) {
  std::vector<uint8_t> a(48, 0);
  // 0x1C is 00 011 100 in bits: leap indicator 0, version 3, mode 4 (server).
  a[0] = 0x1C;
  a[1] = stratum;
  for (int i = 0; i < 4; ++i) {
    a[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
    a[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
  }
  // With stratum 0 the reference identifier in bytes 12 to 15 carries a kiss code, here the one
  // asking the client to slow down.
  if (stratum == 0) std::memcpy(a.data() + 12, "RATE", 4);
  // Cutting comes last, so that the full 48 bytes can be written first; a length of 47 loses the
  // last byte of the fraction.
  a.resize(static_cast<size_t>(length));
  return a;
}

// A TIME answer is the seconds since 1900, big-endian: 3913056000 is 0xE93C7F00 and gives E9 3C 7F
// 00. A length of 3 drops the final 00.
std::vector<uint8_t> Seconds32(uint32_t seconds, int length = 4) {
  std::vector<uint8_t> a = {static_cast<uint8_t>(seconds >> 24), static_cast<uint8_t>(seconds >> 16),
                            static_cast<uint8_t>(seconds >> 8), static_cast<uint8_t>(seconds)};
  a.resize(static_cast<size_t>(length));
  return a;
}

// An SNTP answer to request: the answer's originate time is the request's
// transmit time, as a server sets it.
std::vector<uint8_t> AnswerTo(const std::vector<uint8_t>& request, std::vector<uint8_t> answer) {
  // Bytes 40 to 47 of the request go to bytes 24 to 31 of the answer. The 47-byte answer is still
  // long enough for this, so it fails for its length and not for a mismatch. TIME requests are not
  // 48 bytes long, so their answers pass unchanged.
  if (request.size() == 48 && answer.size() >= 32) std::copy(request.begin() + 40, request.end(), answer.begin() + 24);
  return answer;
}

TEST_F(NetClock, AnswersOfFakeServers) {
  // POSIX zone strings count hours west of Greenwich, so -5:30 is a zone 5:30 ahead: 00:00 GMT
  // reads 05:30 local time.
  FixedZone zone("<+0530>-5:30");
  enum Reply { kAnswer, kAsIs, kEcho };  // an answer to the request, the bytes as they are, the request itself
  // One query and its outcome. errorPart need only occur somewhere in the error text and is looked
  // at only when code is not 0. Rows that leave out reply get kAnswer.
  struct Case {
    const char* what;
    int protocol;
    std::vector<uint8_t> answer;
    bool fraction;
    int code;
    const char* serverTime;
    const char* localTime;
    const char* errorPart;
    Reply reply = kAnswer;
  };
  std::vector<uint8_t> random(48);
  uint32_t x = 99;
  // A fixed seed and wrapping 32-bit arithmetic give the same "random" bytes on each run; the
  // first is 0x6F.
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> unsynchronized = Sntp(3913056000u, 0, 16);
  // 0xDC is 11 011 100 in bits, so only the leap indicator differs from the usual 0x1C.
  unsynchronized[0] = 0xDC;  // leap indicator 3
  const std::string daytime = "Mon Jan  1 00:00:00 2024\r\n";
  // Seconds count from 1900: 3913056000 - 2208988800 = 1704067200, the start of 2024 in Unix time.
  // The fraction is in units of 1/2^32 s, so 0xC0000000 is 0.75 and prints as .7500, while
  // 0x80000000 is half a second that stays hidden with the setting off. A small value such as 16
  // belongs to the next era: 2^32 + 16 - 2208988800 = 2085978512, which is 16 s after the rollover
  // at 06:28:16 on 02/07/2036.
  const Case cases[] = {
      {"SNTP", 1, Sntp(3913056000u, 0x80000000u), false, 0, "01/01/2024 00:00:00 GMT", "01/01/2024 05:30:00", ""},
      {"SNTP with the fraction", 1, Sntp(3913056000u, 0xC0000000u), true, 0, "01/01/2024 00:00:00.7500 GMT",
       "01/01/2024 05:30:00.7500", ""},
      {"SNTP on a leap day", 1, Sntp(3918196800u, 0), false, 0, "02/29/2024 12:00:00 GMT", "02/29/2024 17:30:00", ""},
      {"SNTP after the era rolls over", 1, Sntp(16, 0), false, 0, "02/07/2036 06:28:32 GMT", "02/07/2036 11:58:32", ""},
      {"SNTP of 47 bytes", 1, Sntp(3913056000u, 0, 2, 47), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "too short"},
      {"SNTP without a time", 1, Sntp(0, 0), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "no time"},
      {"SNTP kiss-o'-death", 1, Sntp(3913056000u, 0, 0), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "RATE"},
      {"TIME", 0, Seconds32(3913056000u), false, 0, "01/01/2024 00:00:00 GMT", "01/01/2024 05:30:00", ""},
      {"TIME with the fraction setting", 0, Seconds32(3913056000u), true, 0, "01/01/2024 00:00:00.0000 GMT",
       "01/01/2024 05:30:00.0000", ""},
      {"TIME of 3 bytes", 0, Seconds32(3913056000u, 3), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "too short"},
      {"TIME of zero", 0, Seconds32(0), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "no time"},
      // What a client must refuse (RFC 4330, section 5).
      {"48 random bytes", 1, random, false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "no time", kAsIs},
      {"our request echoed", 1, {}, false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "mode 3", kEcho},
      {"leap indicator 3 and stratum 16", 1, unsynchronized, false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "",
       "unsynchronized"},
      {"an answer to another request", 1, Sntp(3913056000u, 0), false, VELQUOR_NETCLOCK_ERR_NO_TIME, "", "",
       "not the answer to this request", kAsIs},
      {"a daytime text for TIME", 0, std::vector<uint8_t>(daytime.begin(), daytime.end()), false,
       VELQUOR_NETCLOCK_ERR_NO_TIME, "", "", "too long: 26 bytes"},
  };
  // All cases share one component, so a failing case also proves that the times of an earlier
  // success are cleared: the 47-byte answer follows a good one and must leave both texts empty.
  for (const Case& c : cases) {
    const std::vector<uint8_t> answer = c.answer;
    const Reply reply = c.reply;
    FakeTimeServer server([answer, reply](const std::vector<uint8_t>& request) {
      // An echoed request still has the client's mode 3 in its first byte. With kAsIs the
      // originate time stays as built, zero for an Sntp answer, and so does not match the request.
      return reply == kEcho ? request : reply == kAnswer ? AnswerTo(request, answer) : answer;
    });
    // Protocol first, then Server: the other way round, the protocol's standard port would replace
    // the fake server's.
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, c.protocol), 0);
    Server(server.port());
    ASSERT_EQ(Config(c.fraction ? "ReturnSecondsFraction=true" : "ReturnSecondsFraction=false"), 0);
    EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), c.code) << c.what << ": " << LastError();
    const std::string error = LastError();
    if (c.code != 0) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), c.serverTime) << c.what;
    EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_LOCALTIME), c.localTime) << c.what;
    EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_IDLE), 1) << c.what;
    // The request as the server saw it.
    const auto requests = server.requests();
    // Exactly one datagram per query: a refused answer ends the query and is not followed by
    // another request.
    ASSERT_EQ(requests.size(), 1u) << c.what;
    if (c.protocol == 1) {
      ASSERT_EQ(requests[0].size(), 48u);
      // 0x1B is 00 011 011 in bits: version 3, mode 3 (client).
      EXPECT_EQ(requests[0][0], 0x1B);
      for (size_t i = 1; i < 40; ++i) EXPECT_EQ(requests[0][i], 0) << i;
      // The transmit time is now, so that the answer can be matched to it.
      uint32_t sent = 0;
      for (size_t i = 40; i < 44; ++i) sent = sent << 8 | requests[0][i];
      // 2208988800 is the number of seconds from 1900 to 1970. The remainder by 2^32 brings the
      // current time into the range of the 32-bit field, also after the 2036 rollover, and 2 s are
      // allowed for the time between sending and checking.
      EXPECT_LE(std::llabs(static_cast<int64_t>(sent) - static_cast<int64_t>(std::time(nullptr) + 2208988800LL) %
                                                            (int64_t{1} << 32)),
                2)
          << c.what;
    } else {
      EXPECT_EQ(std::string(requests[0].begin(), requests[0].end()), "time?");
    }
  }
  // GetAndSetTime runs the same query; Timeout 0 waits without a deadline.
  FakeTimeServer server([](const std::vector<uint8_t>& request) { return AnswerTo(request, Sntp(3913056000u, 0)); });
  // The last table row left the protocol at 0 and the fraction off, so only the protocol has to be
  // set back here.
  ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, 1), 0);
  Server(server.port());
  EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETANDSETTIME), 0);
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), "01/01/2024 00:00:00 GMT");
  Server(server.port(), 0);
  EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), 0);
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), "01/01/2024 00:00:00 GMT");
}

TEST_F(NetClock, NoAnswerRefusedPortAndCallsFromTheErrorHandler) {
  {
    // An empty vector makes the server send nothing, so the query can end only by its 700 ms
    // timeout.
    FakeTimeServer silent([](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; });
    Server(silent.port(), 700);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), 301);
    EXPECT_EQ(LastError(), "Timeout.");
    // The lower bound shows that the component really waited; it leaves 50 ms of slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(650));
    EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_IDLE), 1);
    EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), "");
  }
  // A port nobody serves: the refusal comes as an Error event while the
  // socket is open (the handler's calls meet the open socket) and ends the
  // query at once.
  int closedPort = 0;
  {
    // This server exists only to obtain a port number. Its socket closes at the end of the block,
    // and a datagram sent there afterwards is refused.
    FakeTimeServer gone([](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; });
    closedPort = gone.port();
  }
  Server(closedPort, 5000);
  std::vector<int> handlerCodes;
  std::string handlerTexts;
  // The handler captures locals by reference, so it must be removed before they go out of scope.
  // Each error text is read right after its call, so that it belongs to that call.
  recorder.onEvent = [&](const icmp_test::Event&) {
    handlerCodes.push_back(Velquor_NetClock_Set(h, VELQUOR_NETCLOCK_PROP_TIMESERVER, 0, "127.0.0.2", 0));
    handlerTexts += Velquor_NetClock_GetLastError(h);
    handlerCodes.push_back(Config("UseConnection=false"));
    handlerTexts += std::string("|") + Velquor_NetClock_GetLastError(h);
    handlerCodes.push_back(SetText(VELQUOR_NETCLOCK_PROP_LOCALHOST, "127.0.0.1"));
    handlerCodes.push_back(GetInt(VELQUOR_NETCLOCK_PROP_IDLE));
    handlerCodes.push_back(Do(VELQUOR_NETCLOCK_METHOD_INTERRUPT));
    return 0;
  };
  const auto start = std::chrono::steady_clock::now();
  // The handler's Interrupt makes the query fail with 301 (common.h's rule);
  // the Error event carried the refusal.
  EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), 301);
  EXPECT_EQ(LastError(), "Interrupted.");
  // Well under the 5 s timeout, so it was the refusal that ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events[0].numbers[0], 61);
  EXPECT_EQ(recorder.events[0].texts[0], "Destination unreachable (service unavailable?).");
  // Five codes mean that the handler ran exactly once, since each run adds five. The ASSERT also
  // guards the indexing below.
  ASSERT_EQ(handlerCodes.size(), 5u);
  EXPECT_EQ(handlerCodes[0], VELQUOR_NETCLOCK_ERR_TIMESERVER_WHILE_ACTIVE);
  EXPECT_EQ(handlerCodes[1], VELQUOR_NETCLOCK_ERR_STILL_ACTIVE);
  EXPECT_EQ(handlerTexts,
            "Cannot change TimeServer when the control is Active.|Cannot change UseConnection option while the "
            "control is Active.");
  EXPECT_EQ(handlerCodes[2], 107) << "LocalHost while the query runs";
  EXPECT_EQ(handlerCodes[3], 0) << "Idle while the query runs";
  EXPECT_EQ(handlerCodes[4], 0);
  // From here on errors reach no handler, so nothing interrupts the queries in the loop below.
  recorder.onEvent = nullptr;
  EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_TIMESERVER), "127.0.0.1");
  EXPECT_EQ(GetInt(VELQUOR_NETCLOCK_PROP_IDLE), 1);
  // Without a handler the refusal ends the query the same way, long before
  // the 5 s Timeout, for both protocols.
  for (int protocol : {1, 0}) {
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, protocol), 0);
    Server(closedPort, 5000);
    const auto again = std::chrono::steady_clock::now();
    // Without the handler's Interrupt the query returns the refusal's own code, the one the Error
    // event carried above, instead of 301.
    EXPECT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), 61) << protocol;
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(1)) << protocol;
    EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME), "");
  }
}

// ---- In the namespace of NetClockNamespace.Run -------------------------------

#define VELQUOR_IN_CLOCK_NAMESPACE_ONLY() \
  if (std::getenv("VELQUOR_CLOCK_NAMESPACE") == nullptr) GTEST_SKIP() << "runs inside the clock namespace"

// A daemon in the foreground, its output in log, stopped with the object
// (or with the test).
class Daemon {
 public:
  Daemon(const std::vector<std::string>& argv, const std::string& log) { process_.Start(argv, log); }

 private:
  peer_test::PeerProcess process_;
};

// ServerTime as seconds since 1970 (timegm of its fields).
int64_t ParseServerTime(const std::string& text) {
  tm t{};
  // Reading stops after the six numbers, so a fraction and the " GMT" at the end are ignored. Text
  // with fewer numbers, such as an empty one, gives -1, which is far from the current time and
  // fails the callers' 2 s check.
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &t.tm_mon, &t.tm_mday, &t.tm_year, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6) {
    return -1;
  }
  // tm counts months from 0 and years from 1900, so 01/01/2024 becomes month 0 of year 124. timegm
  // then reads the fields as UTC, whatever the local zone is.
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  return static_cast<int64_t>(timegm(&t));
}

// Skipped in an ordinary run; NetClockNamespace.Run starts it inside the namespace. It needs the
// standard ports, which is why no case sets TimePort.
TEST_F(NetClock, InClockNamespaceAgainstChronydAndInetd) {
  VELQUOR_IN_CLOCK_NAMESPACE_ONLY();
  // The variable both marks the run as being inside the namespace and names the folder for
  // configurations and logs.
  const std::string dir = std::getenv("VELQUOR_CLOCK_NAMESPACE");
  {
    // The inner block closes both streams, so the files are complete on disk before the daemons
    // read them.
    std::ofstream conf(dir + "/chrony.conf");
    // "local stratum 8" lets chronyd answer as a time source although it has no server of its own
    // to follow.
    conf << "local stratum 8\nallow 127.0.0.1\nallow ::1\ncmdport 0\npidfile " << dir << "/chronyd.pid\n";
    std::ofstream inetd(dir + "/inetd.conf");
    inetd << "time dgram udp wait root internal\ntime dgram udp6 wait root internal\n";
  }
  // -x keeps chronyd from adjusting the system clock, which a network namespace does not separate
  // from the host's. -d keeps the daemon in the foreground, so that it remains the process the
  // Daemon object holds.
  Daemon chronyd({"/usr/sbin/chronyd", "-x", "-d", "-u", "root", "-f", dir + "/chrony.conf"}, dir + "/chronyd.log");
  Daemon inetd({"/usr/sbin/inetd", "-d", dir + "/inetd.conf"}, dir + "/inetd.log");
  usleep(300000);

  struct Case {
    const char* server;
    bool ipv6;
    int protocol;
  };
  // inetd's TIME service answers no loopback source on IPv4: the namespace's
  // second address stands in for it there.
  const Case cases[] = {{"127.0.0.1", false, 1}, {"::1", true, 1}, {"198.18.0.37", false, 0}, {"::1", true, 0}};
  ASSERT_EQ(Config("TimeoutInMilliseconds=true"), 0);
  for (const Case& c : cases) {
    ASSERT_EQ(Config(c.ipv6 ? "UseIPv6=true" : "UseIPv6=false"), 0);
    // Setting the protocol also puts TimePort on 123 or 37, the ports the daemons serve.
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, c.protocol), 0);
    ASSERT_EQ(SetText(VELQUOR_NETCLOCK_PROP_TIMESERVER, c.server), 0);
    ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_TIMEOUT, 1000), 0);
    // The daemons take a moment to listen: a few tries.
    int rc = -1;
    // The first success ends the loop. With the 1 s timeout, ten silent tries take about 10 s
    // before the case fails.
    for (int attempt = 0; attempt < 10 && rc != 0; ++attempt) rc = Do(VELQUOR_NETCLOCK_METHOD_GETTIME);
    ASSERT_EQ(rc, 0) << c.server << " protocol " << c.protocol << ": " << LastError();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string serverTime = GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME);
    EXPECT_LE(std::llabs(ParseServerTime(serverTime) - now), 2) << serverTime;
    // A shorter text would make size() - 4 wrap around, so the length is checked first.
    ASSERT_GE(serverTime.size(), 4u);
    EXPECT_EQ(serverTime.substr(serverTime.size() - 4), " GMT");
    // The local text is the same instant in the local zone.
    char expected[64];
    // The expected text is derived from ServerTime and not from the current time, so a second
    // passing in between cannot make the two differ.
    const time_t t = static_cast<time_t>(ParseServerTime(serverTime));
    tm local{};
    localtime_r(&t, &local);
    std::strftime(expected, sizeof(expected), "%m/%d/%Y %H:%M:%S", &local);
    EXPECT_EQ(GetText(VELQUOR_NETCLOCK_PROP_LOCALTIME), expected);
    // GetAndSetTime asks the same server the same way.
    ASSERT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETANDSETTIME), 0) << LastError();
    // now dates from before this second query, so the 2 s also cover the time the query takes.
    EXPECT_LE(std::llabs(ParseServerTime(GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME)) - now), 2);
  }
  // SNTP with the fraction: four digits.
  ASSERT_EQ(Config("UseIPv6=false"), 0);
  // The last case left TIME over IPv6 selected, so address family, protocol and server are all set
  // back.
  ASSERT_EQ(SetInt(VELQUOR_NETCLOCK_PROP_PROTOCOL, 1), 0);
  ASSERT_EQ(SetText(VELQUOR_NETCLOCK_PROP_TIMESERVER, "127.0.0.1"), 0);
  ASSERT_EQ(Config("ReturnSecondsFraction=true"), 0);
  ASSERT_EQ(Do(VELQUOR_NETCLOCK_METHOD_GETTIME), 0) << LastError();
  const std::string withFraction = GetText(VELQUOR_NETCLOCK_PROP_SERVERTIME);
  // The length check fixes the fraction at four digits and makes the index below valid: date and
  // time take 19 characters, so the point stands at index 19.
  ASSERT_EQ(withFraction.size(), std::string("01/01/2024 00:00:00.0000 GMT").size()) << withFraction;
  EXPECT_EQ(withFraction[19], '.');
}

// Makes a network namespace, runs this same test program inside it for the InClockNamespace test
// alone, and passes if that run ends with status 0. This way the daemons can take the standard
// ports without meeting services of the host.
TEST(NetClockNamespace, Run) {
  if (std::getenv("VELQUOR_CLOCK_NAMESPACE") != nullptr) GTEST_SKIP() << "already inside";
  VELQUOR_REQUIRE_NETNS();
  if (access("/usr/sbin/chronyd", X_OK) != 0 || access("/usr/sbin/inetd", X_OK) != 0) {
    GTEST_SKIP() << "chrony or openbsd-inetd is not installed";
  }
  // The process id keeps test runs going on at the same time from using the same namespace name.
  const std::string netns = "vq-nc" + std::to_string(getpid());
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/velquor-netclock-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Loopback is down in a new namespace, so it is brought up before the second address is added to
  // it.
  const std::string up = "ip netns add " + netns + " && ip -n " + netns + " link set lo up && ip -n " + netns +
                         " addr add 198.18.0.37/32 dev lo";
  if (std::system((up + " >/dev/null 2>&1").c_str()) != 0) {
    // The namespace may already exist when a later step of the chain fails, so it is removed
    // before skipping.
    std::system(("ip netns del " + netns + " 2>/dev/null").c_str());
    GTEST_SKIP() << "cannot make a network namespace here";
  }
  const int status = netns_test::RunSelfInNamespace(netns, std::string("VELQUOR_CLOCK_NAMESPACE=") + dir,
                                                    "*InClockNamespace*", 60);
  // Namespace and folder are removed before the status is checked, so a failed inner run leaves
  // neither behind.
  std::system(("ip netns del " + netns).c_str());
  peer_test::RemoveFolder(dir);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velquor
