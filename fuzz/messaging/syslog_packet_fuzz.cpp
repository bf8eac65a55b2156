// Syslog data from a peer: the parse of one datagram or frame in either
// layout, and the stream reassembly of the same bytes cut in two at a point
// the first byte chooses. The structured data read is written out again and
// read back, which must give the same values (escapes round-trip). Every
// read must stay inside the packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "messaging/syslog/syslog_frames.h"
#include "messaging/syslog/syslog_message.h"

namespace {

struct Sink : velquor::SyslogFrameSink {
  int OnFrame(const char* message, int length, const char*, int) override {
    velquor::SyslogReceived r;
    std::vector<char> copy(message, message + length);
    return velquor::ParseSyslogPacket(copy.empty() ? nullptr : copy.data(), length, r) == 0 ? 0 : 1;
  }
  void OnFramingError(int, const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velquor;
  if (size > 70000) return 0;
  // An exact-size heap copy, so that ASan sees any read past the end.
  std::vector<char> packet(data, data + size);
  const char* bytes = packet.empty() ? nullptr : packet.data();
  const int length = static_cast<int>(size);
  SyslogReceived r;
  if (ParseSyslogPacket(bytes, length, r) == 0 && r.elements.Count() > 0) {
    ByteString sd;
    if (SerializeStructuredData(r.elements, sd) == 0) {
      SyslogElementList again;
      int end = 0;
      ParseStructuredData(sd.Data(), sd.Length(), again, &end);
      for (int i = 0; i < r.elements.Count() && i < again.Count(); ++i) {
        SyslogStructuredDataElement* a = r.elements.At(i);
        SyslogStructuredDataElement* b = again.At(i);
        if (a == nullptr || b == nullptr) continue;
        // A name with characters an SD-NAME may not hold is written
        // without them, and may end the second read early.
        const int shared = a->GetParamCount() < b->GetParamCount() ? a->GetParamCount() : b->GetParamCount();
        for (int p = 0; p < shared; ++p) {
          if (std::strcmp(a->GetParamValue(p), b->GetParamValue(p)) != 0) std::abort();
        }
      }
    }
  }
  static SyslogFrameReassembler reassembler;
  Sink sink;
  const int cut = size > 0 ? data[0] % (length + 1) : 0;
  reassembler.OnPeerData(bytes, cut, "127.0.0.1", 1, sink);
  reassembler.OnPeerData(bytes + cut, length - cut, "127.0.0.1", 1, sink);
  reassembler.DropPeer("127.0.0.1", 1);
  return 0;
}
