// Fuzzes the binary readers over peer bytes: WireBuffer cursor reads (the
// strict exact-count read among them) and the PDU buffer. The first byte of
// each step picks an operation; the reads must stay inside the data and keep
// the cursor within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/io/network_order_pdu_buffer.h"
#include "foundation/io/wire_buffer.h"

using velquor::ByteString;
using velquor::NetworkOrderPduBuffer;
using velquor::WireBuffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Split: ops come from the front (up to 64 of them), the buffer holds the rest.
  size_t opCount = data[0] % 64;
  if (opCount > size - 1) opCount = size - 1;
  const uint8_t* ops = data + 1;
  const uint8_t* payload = data + 1 + opCount;
  const int payloadSize = static_cast<int>(size - 1 - opCount);

  WireBuffer wire;
  wire.AssignBytes(payload, 0, payloadSize);
  NetworkOrderPduBuffer pdu;
  pdu.LoadPdu(payload, payloadSize);
  ByteString out;
  unsigned char scratch[300];
  for (size_t i = 0; i < opCount; ++i) {
    const int arg = ops[i] >> 3;
    int value = 0;
    switch (ops[i] & 7) {
      case 0: wire.ReadByte(); break;
      case 1: wire.ReadUInt16(value); wire.ReadUInt24(value); break;
      case 2: wire.ReadUInt32(value); break;
      case 3: {
        wire.ReadBytes(arg * 8, out);
        wire.ReadBytes(scratch, arg, 200);
        // The strict read takes exactly its count or fails without moving.
        const int before = wire.Cursor();
        const int count = arg * 3 - 8;
        const int rc = wire.ReadExact(count, out);
        if (rc == 0 && (wire.Cursor() != before + count || out.Length() != count)) abort();
        if (rc != 0 && (wire.Cursor() != before || rc != velquor::kReadPastEnd)) abort();
        break;
      }
      case 4: wire.ReadUInt32Prefixed(out); break;
      case 5: wire.ReadBitLengthPrefixed(out); break;
      case 6: wire.PeekUInt16At(wire.Cursor() + arg - 16); wire.PeekUInt24At(arg); wire.CheckRemaining(arg); break;
      case 7: pdu.ReadCString(out); pdu.ReadBytes(out, arg); break;
    }
    if (wire.Cursor() < 0 || wire.Cursor() > wire.Length()) abort();
    if (pdu.Cursor() < 0 || pdu.Cursor() > pdu.Length()) abort();
  }
  return 0;
}
