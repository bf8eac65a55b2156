// TFTP packets from a peer: the packet reader with its option walk, the
// netascii decoding of a DATA payload (one decoder for every input, so that
// a CR left over from one reaches the next), and the server engine's
// handling of the same bytes as a datagram from a client (without a socket,
// so that its replies go nowhere and no file is touched: LocalDir is empty).
// Every read must stay inside the packet, every write inside its room.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transfer/tftp/tftp_netascii.h"
#include "transfer/tftp/tftp_packet.h"
#include "transfer/tftp/tftp_server_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor::tftp;
  if (size > static_cast<size_t>(kMaxPacketSize) + 16) return 0;
  // An exact-size heap copy, so that ASan sees any read past the end.
  std::vector<char> packet(data, data + size);
  const char* bytes = packet.empty() ? nullptr : packet.data();
  const int length = static_cast<int>(size);
  const Packet p = ReadPacket(bytes, length);
  if (p.options != nullptr) {
    OptionReader options(p.options, p.optionsLength);
    Field name, value;
    int64_t n = 0;
    while (options.Next(name, value)) {
      name.EqualsIgnoreCase("blksize");
      ParseOptionNumber(value, n);
    }
  }
  if (p.payload != nullptr) {
    // The decoder's room: one byte more than the payload, the end included.
    static NetasciiDecoder decoder;
    std::vector<char> local(static_cast<size_t>(p.payloadLength) + 1);
    const int n = decoder.Decode(p.payload, p.payloadLength, local.data());
    if ((data[0] & 2) != 0) decoder.Finish(local.data() + n);
  }
  static velquor::TftpServerEngine* server = new velquor::TftpServerEngine;
  // Two ports, so that a request and what follows it reach one transfer.
  const int port = size > 0 && (data[0] & 1) ? 1001 : 1002;
  if (bytes != nullptr) server->HandlePacket(bytes, length, "127.0.0.1", port);
  return 0;
}
