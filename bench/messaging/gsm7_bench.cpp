// GSM 03.38 7-bit packing and unpacking of 10 MB of text in 160-character
// messages, against libosmocore's gsm_7bit_encode_n and gsm_7bit_decode_n.
// Packing takes the text's bytes to packed octets (ours widens them to the
// character codes the codec takes, as the SMS engine does); unpacking takes
// packed octets back to text. Prints the ratio ours/peer of throughput.
#include <benchmark/benchmark.h>

extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/smpp/gsm7_codec.h"

#include "bench_ratio.h"

namespace {

constexpr int kSize = 10 * 1000 * 1000;
// 160 characters of 7 bits are 1,120 bits, exactly 140 octets. Every 140 in this benchmark is that
// figure, so a change here has to be carried over to each of them.
constexpr int kMessage = 160;
// 10,000,000 / 160 divides evenly into 62,500 messages, so no tail of the text is left out of the
// byte counts.
constexpr int kMessages = kSize / kMessage;

const std::string& Text() {
  static const std::string text = [] {
    // Each of these characters takes one septet in GSM 03.38. One from the extension table, such
    // as [ or {, would take two and push a message past 140 octets.
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,;:!?-+*/()<>=%&#'\"@$";
    std::string t(kSize, ' ');
    // The fixed seed gives the same text in every run.
    uint32_t x = 99;
    for (auto& c : t) {
      x = x * 1103515245 + 12345;
      // Takes the upper half of x, since the low bits of a generator modulo 2^32 repeat after
      // short periods. The - 1 keeps the string's closing NUL out of the text.
      c = alphabet[(x >> 16) % (sizeof alphabet - 1)];
    }
    return t;
  }();
  return text;
}

// The text packed, 140 octets a message.
const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> packed = [] {
    std::vector<uint8_t> out(static_cast<size_t>(kMessages) * 140);
    for (int m = 0; m < kMessages; ++m) {
      // A copy, because the encoder reads a NUL-terminated string and the text has no NUL between
      // messages.
      std::string one = Text().substr(static_cast<size_t>(m) * kMessage, kMessage);
      int octets = 0;
      gsm_7bit_encode_n(out.data() + m * 140, 140, one.c_str(), &octets);
    }
    return out;
  }();
  return packed;
}

void Ours_Pack(benchmark::State& state) {
  const std::string& text = Text();
  std::vector<uint16_t> codes(kMessage + 1);
  velquor::ByteString out;
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + m * kMessage;
      // The widening is inside the timed loop, so its cost counts towards our packing.
      for (int i = 0; i < kMessage; ++i) codes[i] = p[i];
      int consumed = 0;
      velquor::Gsm7EncodeText(codes.data(), 0, kMessage, 0, 140, consumed, true, out);
      benchmark::DoNotOptimize(out.Data());
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * kMessage);
}

void Peer_Pack(benchmark::State& state) {
  const std::string& text = Text();
  // One byte longer than a message: the copy below fills 160 bytes and leaves the last one zero,
  // which ends the string for the encoder.
  char one[kMessage + 1] = {};
  uint8_t out[200];
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      std::memcpy(one, text.data() + m * kMessage, kMessage);
      int octets = 0;
      gsm_7bit_encode_n(out, sizeof out, one, &octets);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * kMessage);
}

void Ours_Unpack(benchmark::State& state) {
  const std::vector<uint8_t>& packed = Packed();
  velquor::ByteString septets, text;
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      velquor::Gsm7UnpackSeptets(packed.data() + m * 140, 140, 0, kMessage, septets);
      text.Clear();
      velquor::Gsm7DecodeText(reinterpret_cast<const uint8_t*>(septets.Data()), 0, septets.Length(), text);
      benchmark::DoNotOptimize(text.Data());
    }
  }
  // Counts the characters that come out, 160 a message, not the 140 octets that go in, as the peer
  // does too.
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * kMessage);
}

void Peer_Unpack(benchmark::State& state) {
  const std::vector<uint8_t>& packed = Packed();
  char text[kMessage + 8];
  for (auto _ : state) {
    for (int m = 0; m < kMessages; ++m) {
      // The length here is in septets, not octets, hence 160 for 140 octets of input.
      gsm_7bit_decode_n(text, sizeof text, packed.data() + m * 140, kMessage);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kMessages} * kMessage);
}

BENCHMARK(Ours_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Unpack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The two decodings agree before anything is timed.
  velquor::ByteString septets, text;
  // The first call to Packed() also builds Text(), so neither is generated inside a timed loop.
  velquor::Gsm7UnpackSeptets(Packed().data(), 140, 0, kMessage, septets);
  velquor::Gsm7DecodeText(reinterpret_cast<const uint8_t*>(septets.Data()), 0, septets.Length(), text);
  // Only the first message is compared; a mismatch ends the program with 1 before any benchmark
  // runs.
  if (std::string(text.Data(), text.Length()) != Text().substr(0, kMessage)) {
    std::fprintf(stderr, "the decoded text differs from libosmocore's input\n");
    return 1;
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(8, x, ratio, "libosmocore");
    });
  });
}
