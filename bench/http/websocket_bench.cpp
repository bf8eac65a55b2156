// WebSocket framing against Boost.Beast, for binary messages of 125 bytes and
// 64 KiB:
// - mask and serialise a client frame: ours WebSocketFrame::Serialize of a
//   built frame; Beast's frame header writer, the payload copied after it and
//   masked in place with its mask routine, as its client stream does;
// - parse and unmask a client frame as a server: ours copies the received
//   bytes into a receive buffer and parses them; Beast's server stream reads
//   the same bytes from its test transport (Beast has no frame parser apart
//   from its stream).
// Prints the ratio ours/peer of payload bytes per second.
#include <benchmark/benchmark.h>

#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/detail/frame.hpp>
#include <boost/beast/websocket/detail/mask.hpp>

#include <cstring>
#include <string>

#include "http/websocket/websocket_frame.h"

#include "bench_ratio.h"

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

const unsigned char kKey[4] = {0x37, 0xfa, 0x21, 0x3d};

std::string Payload(int n) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(i % 251);
  return s;
}

// The masked client frame of the payload, with the fixed key.
std::string ClientFrame(const std::string& payload) {
  velquor::WebSocketFrame f;
  f.Reset(13, velquor::kWsBinary, 1, payload.data(), 0, static_cast<int>(payload.size()), -1);
  f.maskingKey.Assign(kKey, 4);
  velquor::ByteString wire;
  f.Serialize(wire);
  return std::string(wire.Data(), static_cast<size_t>(wire.Length()));
}

void Ours_MaskSerialize(benchmark::State& state) {
  const std::string payload = Payload(static_cast<int>(state.range(0)));
  velquor::WebSocketFrame f;
  f.Reset(13, velquor::kWsBinary, 1, payload.data(), 0, static_cast<int>(payload.size()), -1);
  velquor::ByteString out;
  for (auto _ : state) {
    out.ClearKeepCapacity();  // as Beast's buffer keeps its storage across frames
    f.Serialize(out);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Peer_MaskSerialize(benchmark::State& state) {
  const std::string payload = Payload(static_cast<int>(state.range(0)));
  websocket::detail::frame_header fh;
  fh.op = websocket::detail::opcode::binary;
  fh.fin = true;
  fh.mask = true;
  fh.rsv1 = fh.rsv2 = fh.rsv3 = false;
  fh.len = payload.size();
  std::memcpy(&fh.key, kKey, 4);
  beast::flat_buffer out;
  for (auto _ : state) {
    out.clear();
    websocket::detail::write(out, fh);
    auto room = out.prepare(payload.size());
    std::memcpy(room.data(), payload.data(), payload.size());
    websocket::detail::prepared_key key;
    websocket::detail::prepare_key(key, fh.key);
    websocket::detail::mask_inplace(room, key);
    out.commit(payload.size());
    benchmark::DoNotOptimize(out.data().data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Ours_ParseUnmask(benchmark::State& state) {
  const std::string payload = Payload(static_cast<int>(state.range(0)));
  const std::string wire = ClientFrame(payload);
  velquor::ByteString received;
  velquor::WebSocketFrame f;
  f.maskRule = velquor::kWsMaskRequired;
  for (auto _ : state) {
    received.Assign(wire.data(), static_cast<int>(wire.size()));
    f.Clear();
    int pos = 0;
    f.Parse(received.Bytes(), pos, received.Length());
    benchmark::DoNotOptimize(f.payload.Data());
  }
  velquor::ByteString check;
  f.AppendMessageData(check);
  if (check.Length() != static_cast<int>(payload.size()) || std::memcmp(check.Data(), payload.data(), payload.size()))
    state.SkipWithError("the payload did not come back");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void Peer_ParseUnmask(benchmark::State& state) {
  const std::string payload = Payload(static_cast<int>(state.range(0)));
  const std::string wire = ClientFrame(payload);
  boost::asio::io_context ioc;
  beast::test::stream transport(ioc), client(ioc);
  transport.connect(client);
  transport.append(
      "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  websocket::stream<beast::test::stream&> server(transport);
  beast::error_code ec;
  server.accept(ec);
  if (ec) {
    state.SkipWithError("the handshake failed");
    return;
  }
  beast::flat_buffer message;
  for (auto _ : state) {
    transport.append(wire);
    message.clear();
    server.read(message, ec);
    benchmark::DoNotOptimize(message.data().data());
  }
  if (ec || message.size() != payload.size() || std::memcmp(message.data().data(), payload.data(), payload.size()))
    state.SkipWithError("the payload did not come back");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Ours_MaskSerialize)->Arg(125)->Arg(65536);
BENCHMARK(Peer_MaskSerialize)->Arg(125)->Arg(65536);
BENCHMARK(Ours_ParseUnmask)->Arg(125)->Arg(65536);
BENCHMARK(Peer_ParseUnmask)->Arg(125)->Arg(65536);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(22, name, ratio, "Boost.Beast");
    });
  });
}
