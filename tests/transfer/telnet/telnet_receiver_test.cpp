// The Telnet receive state machine on chosen byte streams, fed whole and
// split at every position: data runs, escaped IAC, commands, option
// requests, sub-negotiations (a lone 240 inside one is data; only IAC SE
// ends it), the overflow of a long one and Transparent mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/telnet/telnet_client_engine.h"

namespace velquor::telnet {
namespace {

std::string Hex(const uint8_t* data, int length) {
  std::string out;
  char buf[4];
  for (int i = 0; i < length; ++i) {
    snprintf(buf, sizeof buf, "%02x", data[i]);
    out += buf;
  }
  return out;
}

// Records every hook as a line; data runs next to each other are joined,
// since a block boundary may split a run.
struct Recorder : TelnetReceiver {
  std::vector<std::string> events;
  int overflows = 0;
  void Add(const std::string& e) { events.push_back(e); }
  int OnData(const uint8_t* data, int length) override {
    if (!events.empty() && events.back().rfind("data ", 0) == 0) {
      events.back() += Hex(data, length);
    } else {
      Add("data " + Hex(data, length));
    }
    return 0;
  }
  int OnCommand(int code) override {
    Add("command " + std::to_string(code));
    return 0;
  }
  int OnOption(int verb, int option) override {
    Add("option " + std::to_string(verb) + " " + std::to_string(option));
    return 0;
  }
  int OnSubOption(const uint8_t* data, int length) override {
    Add("sub " + Hex(data, length));
    return 0;
  }
  int OnSubOptionOverflow() override {
    ++overflows;
    return 0;
  }
};

struct Case {
  const char* name;
  std::vector<uint8_t> input;
  std::vector<std::string> events;
};

TEST(TelnetReceiver, StreamsFedWholeAndSplitAtEveryByte) {
  const Case cases[] = {
      {"escaped IAC between data", {'a', 'b', 255, 255, 'c', 'd'}, {"data 6162ff6364"}},
      {"DO TTYPE", {255, 253, 24}, {"option 253 24"}},
      {"WILL, WONT, DONT", {255, 251, 1, 255, 252, 3, 255, 254, 5}, {"option 251 1", "option 252 3", "option 254 5"}},
      {"commands", {'x', 255, 246, 255, 240, 255, 241, 'y'}, {"data 78", "command 246", "command 240", "command 241", "data 79"}},
      {"sub-negotiation", {255, 250, 24, 1, 255, 240}, {"sub 1801"}},
      {"sub-negotiation with data", {255, 250, 24, 0, 65, 66, 255, 240, 'z'}, {"sub 18004142", "data 7a"}},
      // A 240 that IAC does not precede is a parameter byte.
      {"lone 240 inside", {255, 250, 24, 0, 240, 65, 255, 240}, {"sub 1800f041"}},
      {"doubled IAC inside", {255, 250, 24, 255, 255, 1, 255, 240}, {"sub 18ff01"}},
      // IAC and a command byte inside: the unclosed sub-negotiation is
      // reported and the command read.
      {"unclosed sub-negotiation", {255, 250, 31, 0, 80, 255, 246, 'q'}, {"sub 1f0050", "command 246", "data 71"}},
      {"empty sub-negotiation", {255, 250, 24, 255, 240}, {"sub 18"}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.input.size());
    for (int split = 0; split <= n; ++split) {
      Recorder r;
      EXPECT_EQ(r.Feed(c.input.data(), split, false), 0);
      EXPECT_EQ(r.Feed(c.input.data() + split, n - split, false), 0);
      EXPECT_EQ(r.events, c.events) << c.name << ", split at " << split;
      EXPECT_EQ(r.state, TelnetReceiver::kData) << c.name;
    }
  }
}

TEST(TelnetReceiver, LongSubNegotiationIsTruncatedWithOneErrorPerDroppedByte) {
  std::vector<uint8_t> input = {255, 250, 24};
  std::string expected = "sub 18";
  for (int i = 0; i < 2000; ++i) {
    input.push_back(static_cast<uint8_t>('A' + i % 26));
    if (i < kMaxSubOptionParameters) expected += Hex(&input.back(), 1);
  }
  input.insert(input.end(), {255, 240, 'k'});
  Recorder r;
  r.Feed(input.data(), static_cast<int>(input.size()), false);
  EXPECT_EQ(r.overflows, 980);
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0], expected);
  EXPECT_EQ(r.events[1], "data 6b");
}

TEST(TelnetReceiver, TransparentBlocksAreDataAndResetTheState) {
  Recorder r;
  const uint8_t start[] = {255, 250, 24};
  r.Feed(start, 3, false);
  EXPECT_EQ(r.state, TelnetReceiver::kSub);
  const uint8_t raw[] = {'a', 255, 253, 24, 255};
  r.Feed(raw, 5, true);
  EXPECT_EQ(r.state, TelnetReceiver::kData);
  const uint8_t after[] = {255, 251, 1};
  r.Feed(after, 3, false);
  EXPECT_EQ(r.events, (std::vector<std::string>{"data 61fffd18ff", "option 251 1"}));
}

// A hook that fails ends the block at once with its code.
TEST(TelnetReceiver, FailingHookEndsTheBlock) {
  struct Failing : Recorder {
    int OnOption(int verb, int option) override {
      Recorder::OnOption(verb, option);
      return 7;
    }
  } r;
  const uint8_t input[] = {'a', 255, 253, 1, 'b'};
  EXPECT_EQ(r.Feed(input, 5, false), 7);
  EXPECT_EQ(r.events, (std::vector<std::string>{"data 61", "option 253 1"}));
}

}  // namespace
}  // namespace velquor::telnet
