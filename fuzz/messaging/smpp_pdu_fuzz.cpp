// SMPP data from a centre: the bytes go to the engine's input handling
// (cut in two at a point the first byte chooses, as two reads), which
// splits them into PDUs and reads every deliver_sm; each chunk is also read
// as one deliver_sm and as 7-bit text. No read may leave the input, and the
// engine never holds more than one PDU of the largest size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "messaging/smpp/gsm7_codec.h"
#include "messaging/smpp/sms_gateway_engine.h"

namespace {

struct Engine : velquor::SmsGatewayClientEngine {
  int FireMessageIn(const velquor::SmppMessageIn& m, int32_t& status) override {
    // Touch every byte the event hands out.
    unsigned sum = 0;
    for (int i = 0; i < m.textLength; ++i) sum += static_cast<unsigned char>(m.text[i]);
    status = static_cast<int32_t>(sum & 1);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 200000) return 0;
  std::vector<char> bytes(data, data + size);
  const int length = static_cast<int>(size);
  static Engine engine;
  engine.input.Clear();
  engine.inputStart = 0;
  const int cut = size == 0 ? 0 : data[0] % (length + 1);
  engine.HandleInput(bytes.data(), cut);
  engine.HandleInput(bytes.data() + cut, length - cut);
  if (engine.input.Length() > kSmppMaxPduLength) __builtin_trap();

  std::vector<char> pdu(data, data + size);
  uint32_t status = 0;
  if (length >= kSmppHeaderLength) engine.ParseDeliverSm(pdu.data(), length, status);

  ByteString text;
  Gsm7DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), 0, length, text);
  ByteString septets;
  Gsm7UnpackSeptets(reinterpret_cast<const uint8_t*>(bytes.data()), length, size > 0 ? data[0] % 7 : 0, length * 2,
                    septets);
  return 0;
}
