// IcmpComponentEngine: the ICMP component's engine. It adds nothing to the
// ICMP engine but turns its messages, errors and send readiness into the
// component's events.
#pragma once

#include "foundation/frame/component_event.h"
#include "net/icmp/icmp_engine.h"
#include "velquor/net/icmp.h"

namespace velquor {

namespace icmp_events {
using namespace event_arg;
inline constexpr Event<Int, Int, Bytes, Int, Text> kDataIn{VELQUOR_EVENT(ICMP, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(ICMP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(ICMP, READYTOSEND, "ReadyToSend")};
inline constexpr EventInfo kAll[] = {kDataIn.Info(), kError.Info(), kReadyToSend.Info()};
}  // namespace icmp_events

class IcmpComponentEngine : public IcmpEngine {
 public:
  // Every message is an answer of the ICMP component. The data reaches the
  // host NUL-terminated: the receive buffer keeps a byte free behind it. A
  // message without data passes an empty buffer.
  int OnIcmpPacket(int type, int code, char* body, int bodyLength, bool checksumValid, const char* source,
                   int sourceLength) override {
    (void)sourceLength;
    NoteAnswer();
    char empty[1] = {0};  // not shared: objects on other threads do the same
    char* data = (body != nullptr && bodyLength > 0) ? body : empty;
    const int length = data == empty ? 0 : bodyLength;
    const char saved = data[length];
    data[length] = 0;
    icmp_events::kDataIn.Fire(*this, type, code, {data, length}, checksumValid ? 1 : 0, source);
    data[length] = saved;
    return 0;
  }
  int FireError(int code, const char* text) override { return icmp_events::kError.Fire(*this, code, text); }
  int FireReadyToSend() override { return icmp_events::kReadyToSend.Fire(*this); }
};

}  // namespace velquor
