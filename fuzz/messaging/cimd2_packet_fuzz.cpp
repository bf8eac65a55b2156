// CIMD2 data from a centre: the bytes as one packet (parsed and its fields
// walked) and as input of the engine (cut in two at a point the first byte
// chooses), which splits them into packets and handles deliveries and
// status reports. No read may leave the input, and the engine's input stays
// within one packet of the largest size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "messaging/smpp/cimd2_packet.h"
#include "messaging/smpp/sms_gateway_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 100000) return 0;
  std::vector<char> bytes(data, data + size);
  const int length = static_cast<int>(size);
  Cimd2Packet packet;
  if (packet.Parse(bytes.data(), length) == 0) {
    int code = 0, valueLength = 0;
    const char* value = nullptr;
    unsigned sum = 0;
    while (packet.NextField(code, value, valueLength)) {
      for (int i = 0; i < valueLength; ++i) sum += static_cast<unsigned char>(value[i]);
    }
    if (packet.ErrorText() == nullptr || sum == 0xFFFFFFFFu) __builtin_trap();
  }
  static SmsGatewayClientEngine engine;
  engine.Protocol = kProtocolCimd2;
  engine.input.Clear();
  engine.inputStart = 0;
  const int cut = size == 0 ? 0 : data[0] % (length + 1);
  engine.Cimd2HandleInput(bytes.data(), cut);
  engine.Cimd2HandleInput(bytes.data() + cut, length - cut);
  if (engine.input.Length() > kCimd2MaxPacketLength + length) __builtin_trap();
  return 0;
}
