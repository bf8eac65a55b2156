// What a Telnet server sends: the receive state machine over the input fed
// whole and fed in pieces (the first byte chooses the piece size), with
// Transparent off. Both feeds must give the same events, no data byte may
// be invented, and a sub-negotiation never outgrows its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "transfer/telnet/telnet_client_engine.h"

namespace {

using velquor::telnet::kMaxSubOptionParameters;
using velquor::telnet::TelnetReceiver;

struct Trace : TelnetReceiver {
  std::string data;  // every data byte, in order
  std::vector<std::string> events;
  int OnData(const uint8_t* bytes, int length) override {
    if (length <= 0) std::abort();
    data.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return 0;
  }
  int OnCommand(int code) override {
    events.push_back("C" + std::to_string(code) + "@" + std::to_string(data.size()));
    return 0;
  }
  int OnOption(int verb, int option) override {
    events.push_back("O" + std::to_string(verb) + "," + std::to_string(option) + "@" + std::to_string(data.size()));
    return 0;
  }
  int OnSubOption(const uint8_t* bytes, int length) override {
    if (length < 1 || length > 1 + kMaxSubOptionParameters) std::abort();
    events.push_back("S" + std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
    return 0;
  }
  int OnSubOptionOverflow() override {
    events.push_back("E");
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const size_t piece = (data[0] % 16) + 1;
  ++data;
  --size;
  Trace whole;
  // An exact-size copy, so that ASan sees any read past the block.
  std::vector<uint8_t> block(data, data + size);
  whole.Feed(block.empty() ? nullptr : block.data(), static_cast<int>(block.size()), false);
  Trace split;
  for (size_t at = 0; at < size; at += piece) {
    std::vector<uint8_t> part(data + at, data + (size - at < piece ? size : at + piece));
    split.Feed(part.data(), static_cast<int>(part.size()), false);
  }
  if (whole.data != split.data || whole.events != split.events || whole.state != split.state) std::abort();
  if (whole.data.size() > size) std::abort();
  return 0;
}
