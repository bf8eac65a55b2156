// The ping: echo requests, the evaluation of their answers, and wake-on-LAN.
#include "net/icmp/ping_engine.h"

#include <cstdint>
#include <cstring>

#include "net/icmp/ping_reply.h"

namespace velquor {

namespace {

// The socket level numbers every object from one atomic counter, so engines
// made on several threads at once still get salts of their own.
uint32_t SaltOf(const void* object, uint32_t instanceNumber) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(object);
  return static_cast<uint32_t>(address >> 4) * 2654435761u + instanceNumber * 40503u;
}

}  // namespace

PingEngine::PingEngine() : idSalt_(SaltOf(this, instanceNumber)) { Reset(); }

int PingEngine::Reset() {
  PacketSize = kPingDefaultPacketSize;
  ResponseSource[0] = 0;
  unreachableCode = -1;
  const int result = IcmpEngine::Reset();
  UseConnection = true;
  MessageType = 8;
  SocketComponentBase::SetTimeout(kPingDefaultTimeout, true);
  ResponseStatus.Clear();
  ResponseTime = 0;
  sendTime = 0;
  return result;
}

int PingEngine::SetTimeout(int32_t value) {
  if (value == 0) {
    SetActive(false);
    UseConnection = false;
  }
  SocketComponentBase::SetTimeout(value, true);
  return 0;
}

int PingEngine::SetPacketSize(int value) {
  if (value < kPingSmallestPacketSize + 1) value = kPingSmallestPacketSize;
  if (value > kPingLargestPacketSize) value = kPingLargestPacketSize;
  if (value + kPingPacketSizeMargin > GetMaxPacketSize()) {
    const int rc = SetMaxPacketSize(value + kPingPacketSizeMargin);
    if (rc != 0) return rc;
  }
  PacketSize = static_cast<uint16_t>(value);
  return 0;
}

const char* PingEngine::UnreachableText(int code) {
  const char* fixed = FixedUnreachableText(code);
  if (fixed != nullptr) return fixed;
  SetLastErrorText("Destination unreachable: ", code, ".");
  return lastErrorText.Data();
}

bool PingEngine::RemoteIsBroadcast() {
  return !UseIPv6 && HasRemoteHost() && std::strcmp(GetRemoteHost(), "255.255.255.255") == 0;
}

int PingEngine::EndPing(int code) {
  if (IsActive()) {
    ByteString kept;
    kept.Assign(lastErrorText.Data());
    CloseSocket();
    SetLastErrorText(kept.Data());
  }
  return code;
}

int PingEngine::PingHost(const char* host) {
  ResponseSource[0] = 0;
  if (host == nullptr || *host == 0) {
    CloseSocket();
    return 0;
  }
  if (UseIPv6 && MessageType == 8) MessageType = 128;
  if (Timeout != 0) {
    CloseSocket();
    UseConnection = true;
  }
  const int payloadLength = PacketSize >= 5 ? PacketSize - 4 : 0;
  ByteString payload;
  if (payload.SetLengthZeroFill(payloadLength) != 0) return EndPing(SetOutOfMemoryText(kOutOfMemory));
  int rc = SetRemoteHost(host);
  if (rc != 0) return EndPing(rc);
  const bool broadcast = RemoteIsBroadcast();
  if (!IsActive()) {
    if (Timeout == 0 || broadcast) UseConnection = false;
    rc = SetActive(true);
    if (rc != 0) return EndPing(rc);
  }
  StartDeadline();
  unreachableCode = -1;
  sendTime = static_cast<int64_t>(Now());
  RequestId = static_cast<int32_t>((static_cast<uint32_t>(RequestId) + static_cast<uint32_t>(sendTime) + idSalt_) &
                                   0x7FFFFFFFu);
  BuildPingPayload(RequestId, static_cast<uint32_t>(sendTime), reinterpret_cast<uint8_t*>(payload.MutableData()),
                   payloadLength);
  rc = Send(payload.Data(), payloadLength);
  if (rc != 0) return EndPing(rc);
  if (Timeout == 0 || broadcast) return 0;
  ClearLastError();
  while (IsActive()) {
    if (Wait(SelectWaitMillis, this) == 0) {
      ResponseTime = 0;
      sendTime = 0;
      return EndPing(kInterrupted);
    }
  }
  if (unreachableCode != -1) {
    const char* text = UnreachableText(unreachableCode);
    if (text != lastErrorText.Data()) SetLastErrorText(text);
    return EndPing(kPingUnreachable);
  }
  return EndPing(0);
}

int PingEngine::OnIcmpPacket(int type, int code, char* body, int bodyLength, bool, const char* source, int) {
  const PingAnswer answer =
      ReadPingAnswer(type, code, reinterpret_cast<const uint8_t*>(body), bodyLength, UseIPv6);
  if (!answer.isAnswer) return 0;
  // A blocking ping takes only the answer to its own request; any other
  // message (another program's pings on the same host) leaves the deadline
  // as it was.
  if (Timeout != 0 && answer.requestId != RequestId) return 0;
  NoteAnswer();
  const char* status = "OK";
  uint32_t stamp = static_cast<uint32_t>(sendTime);
  if (answer.unreachable) {
    unreachableCode = answer.code;
    status = UnreachableText(answer.code);
  } else if (answer.hasStamp) {
    stamp = answer.stamp;
  }
  const int64_t now = static_cast<int64_t>(Now());
  ResponseTime = now - sendTime;
  if (ResponseStatus.Assign(status) != 0) return SetOutOfMemoryText(kOutOfMemory);
  // The 32-bit stamp wraps; the difference is taken modulo 2^32.
  const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - stamp);
  const char* from = source != nullptr ? source : "";
  ping_events::kResponse.Fire(*this, answer.requestId, from, ResponseStatus.Data(), elapsed);
  std::strncpy(ResponseSource, from, sizeof(ResponseSource) - 1);
  ResponseSource[sizeof(ResponseSource) - 1] = 0;
  if (Timeout != 0) CloseSocket();
  return 0;
}

int PingEngine::WakeOnLAN(const char* host, const char* mac) {
  const bool wasOpen = IsActive();
  int rc = SetRemoteHost(host);
  if (rc == 0) {
    if (!wasOpen) {
      rc = SetActive(true);
      if (rc != 0) return rc;
    }
    uint8_t address[kMacAddressLength];
    if (ParseMacAddress(mac, address) != 0) {
      rc = SetError(kPingBadMac, "Bad MAC address.");
    } else {
      uint8_t payload[kWakeOnLanPayloadLength];
      BuildWakeOnLanPayload(address, payload);
      rc = Send(reinterpret_cast<const char*>(payload), kWakeOnLanPayloadLength);
    }
  }
  if (IsActive() != wasOpen) {
    ByteString kept;
    kept.Assign(lastErrorText.Data());
    SetActive(wasOpen);
    SetLastErrorText(kept.Data());
  }
  return rc;
}

}  // namespace velquor
