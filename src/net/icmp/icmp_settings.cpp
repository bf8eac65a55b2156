// The ICMP engine's defaults, settings, addresses and send-and-wait.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <string_view>

#include "net/icmp/icmp_engine.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {
namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

IcmpEngine::IcmpEngine() { Reset(); }

IcmpEngine::~IcmpEngine() {
  receiving = false;
  CloseSocket();
}

int IcmpEngine::Reset() {
  receiving = false;
  CloseSocket();
  SocketComponentBase::Reset();
  MessageType = 0;
  MessageSubType = 0;
  AcceptData = true;
  UseConnection = false;
  DontRoute = false;
  DontFragment = false;
  TimeToLive = 0;
  MulticastTTL = 0;
  QOSFlags = 0;
  ReceiveAllMode = -1;
  UseICMPDLL = false;
  UseIPHLPDLL = false;
  replyReceived = false;
  binarySourceAddress = false;
  InBufferSize = kIcmpDefaultBufferSize;
  OutBufferSize = kIcmpDefaultBufferSize;
  remoteSet = false;
  remoteIPv4 = 0;
  remoteIPv6 = sockaddr_in6{};
  remoteIPv4Address = sockaddr_in{};
  remoteText[0] = 0;
  MaxPacketSize = kIcmpDefaultMaxPacketSize;
  return receiveBuffer.Allocate(static_cast<uint32_t>(MaxPacketSize + 4 + kIcmpReceiveHeadroom)) == 1 ? 1 : 0;
}

int IcmpEngine::SetRemoteHost(const char* name) {
  ClearLastError();
  if (UseConnection && IsActive()) {
    return SetError(kIcmpRemoteHostWithConnection,
                    "Cannot change RemoteHost when UseConnection is set and ICMPPort is Active.");
  }
  remoteSet = false;
  remoteText[0] = 0;
  if (name == nullptr || *name == 0) return 0;
  if (UseIPv6) {
    sockaddr_in6 a{};
    int rc = str2ipv6addr(name, &a, 0, SOCK_RAW);
    if (rc != 0) {
      SetLastErrorText(platform::ResolverErrorText(rc));
      return rc;
    }
    remoteIPv6 = a;
    remoteIPv6.sin6_port = 0;
  } else {
    uint32_t address = 0;
    if (std::string_view(name) == "255.255.255.255") {
      address = htonl(INADDR_BROADCAST);
    } else if (!platform::ParseIPv4Literal(name, address)) {
      int rc = ResolveIPv4(name, &address, 0, SOCK_RAW);
      if (rc != 0) return rc;
    }
    remoteIPv4 = address;
    remoteIPv4Address = sockaddr_in{};
    remoteIPv4Address.sin_family = AF_INET;
    remoteIPv4Address.sin_addr.s_addr = address;
  }
  remoteSet = true;
  return 0;
}

const char* IcmpEngine::GetRemoteHost() {
  if (!remoteSet) {
    remoteText[0] = 0;
  } else if (UseIPv6) {
    FormatIPv6Address(&remoteIPv6, remoteText);
  } else {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&remoteIPv4);
    std::snprintf(remoteText, sizeof(remoteText), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  }
  return remoteText;
}

int IcmpEngine::SetLocalHost(const char* name) {
  if (IsActive()) return SetError(kIcmpLocalHostWhileActive, "Cannot change LocalHost when ICMPPort is Active.");
  return SocketComponentBase::SetLocalHost(name);
}

int IcmpEngine::SetTimeToLive(int value, int kind) {
  ClearLastError();
  using platform::SocketOption;
  const SocketOption option = kind == 0 ? (UseIPv6 ? SocketOption::kUnicastHopsV6 : SocketOption::kUnicastHops)
                                        : (UseIPv6 ? SocketOption::kMulticastHopsV6
                                                   : SocketOption::kMulticastHops);
  int32_t& field = kind == 0 ? TimeToLive : MulticastTTL;
  if (IsActive() && value != 0) {
    int rc = platform::SetOption(socketHandle, option, value);
    if (rc != 0) {
      int current = 0;
      if (platform::GetOption(socketHandle, option, current) == 0) field = current;
      return rc;
    }
  }
  field = value;
  return 0;
}

int IcmpEngine::GetTimeToLive(int kind) {
  using platform::SocketOption;
  if (!IsActive()) return kind == 0 ? TimeToLive : MulticastTTL;
  const SocketOption option = kind == 0 ? (UseIPv6 ? SocketOption::kUnicastHopsV6 : SocketOption::kUnicastHops)
                                        : (UseIPv6 ? SocketOption::kMulticastHopsV6
                                                   : SocketOption::kMulticastHops);
  int value = 0;
  if (platform::GetOption(socketHandle, option, value) != 0) return 0;
  return value;
}

int IcmpEngine::SetDontRoute(bool on) {
  ClearLastError();
  DontRoute = on;
  if (!IsActive() || UseIPv6) return 0;
  return platform::SetOption(socketHandle, platform::SocketOption::kDontRoute, on ? 1 : 0);
}

int IcmpEngine::SetQosFlags(int value) {
  ClearLastError();
  if (value == 0 && QOSFlags == 0) return 0;
  if (IsActive()) {
    int rc = platform::SetOption(socketHandle, platform::SocketOption::kTypeOfService, value);
    if (rc != 0) return rc;
  }
  QOSFlags = value;
  return 0;
}

int IcmpEngine::GetQosFlags() {
  int value = 0;
  if (IsActive() && platform::GetOption(socketHandle, platform::SocketOption::kTypeOfService, value) == 0) {
    QOSFlags = value;
  }
  return QOSFlags;
}

void IcmpEngine::SetAcceptData(bool on) {
  AcceptData = on;
  if (on && IsActive()) pendingRead = true;
}

int IcmpEngine::SetMaxPacketSize(int value) {
  if (IsActive()) return SetError(kIcmpPacketSizeWhileActive, "Cannot change MaxPacketSize while ICMPPort is Active.");
  if (value < 0) value = 0;
  if (value > kIcmpLargestPacketSize) value = kIcmpLargestPacketSize;
  if (receiveBuffer.Allocate(static_cast<uint32_t>(value + 4 + kIcmpReceiveHeadroom)) != 1) {
    MaxPacketSize = 0;
    return SetOutOfMemoryText(kOutOfMemory);
  }
  MaxPacketSize = value;
  return 0;
}

int IcmpEngine::SetUseConnection(bool on) {
  if (IsActive()) return SetError(kIcmpUseConnectionWhileActive, "Cannot change UseConnection option while ICMPPort is Active.");
  UseConnection = on;
  return 0;
}

int IcmpEngine::SendAndWait(const char* data, int length) {
  replyReceived = false;
  if (GetTimeout() == 0) return Send(data, length);
  StartDeadline();
  int rc = Send(data, length);
  if (rc != 0) return rc;
  while (IsActive() && !replyReceived) {
    if (Wait(SelectWaitMillis, this) == 0) break;
  }
  return replyReceived ? 0 : kInterrupted;
}

int IcmpEngine::DoEvents() {
  const uint64_t saved = deadline;
  deadline = 0;
  const int going = Wait(SelectWaitMillis, this);
  deadline = saved;
  return going != 0 ? 0 : kInterrupted;
}

int IcmpEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto boolSetting = [&](bool& field) {
    if (query) return ReturnConfigValue(result, TrueFalse(field));
    field = setting->IsTrue();
    return 0;
  };
  auto intSetting = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field);
    field = setting->GetIntValue();
    return 0;
  };
  if (setting->NameIs("UseICMPDLL")) return boolSetting(UseICMPDLL);
  if (setting->NameIs("UseIPHLPDLL")) return boolSetting(UseIPHLPDLL);
  if (setting->NameIs("IcmpDllTimeout")) return intSetting(IcmpDllTimeout);
  if (setting->NameIs("IphlpDllTimeout")) return intSetting(IphlpDllTimeout);
  if (setting->NameIs("UseConnection")) {
    if (query) return ReturnConfigValue(result, TrueFalse(UseConnection));
    return SetUseConnection(setting->IsTrue());
  }
  if (setting->NameIs("MaxPacketSize") || setting->NameIs("MaxMessageSize")) {
    if (query) return ReturnConfigValue(result, MaxPacketSize);
    return SetMaxPacketSize(setting->GetIntValue());
  }
  if (setting->NameIs("QOSFlags")) {
    if (query) return ReturnConfigValue(result, GetQosFlags());
    return SetQosFlags(setting->GetIntValue());
  }
  if (setting->NameIs("SocketHandle")) {
    if (query) return ReturnConfigValue(result, socketHandle);
    return SocketComponentBase::Config(setting, result);
  }
  if (setting->NameIs("InBufferSize") || setting->NameIs("OutBufferSize")) {
    const bool in = setting->NameIs("InBufferSize");
    if (query) return ReturnConfigValue(result, in ? InBufferSize : OutBufferSize);
    const int64_t value = setting->GetIntValue();
    int rc = in ? SetInBufferSize(value) : SetOutBufferSize(value);
    if (rc != 0 && IsActive()) {
      // The size the socket really has.
      int effective = 0;
      const auto option = in ? platform::SocketOption::kReceiveBuffer : platform::SocketOption::kSendBuffer;
      if (platform::GetOption(socketHandle, option, effective) == 0) (in ? InBufferSize : OutBufferSize) = effective;
    }
    return rc;
  }
  if (setting->NameIs("Timeout")) {
    if (query) return ReturnConfigValue(result, GetTimeout());
    SetTimeout(setting->GetIntValue(), true);
    return 0;
  }
  if (setting->NameIs("DontFragment")) return boolSetting(DontFragment);
  if (setting->NameIs("MulticastTTL")) {
    if (query) return ReturnConfigValue(result, GetTimeToLive(1));
    return SetTimeToLive(setting->GetIntValue(), 1);
  }
  if (setting->NameIs("ReceiveAllMode")) return intSetting(ReceiveAllMode);
  if (setting->NameIs("ReceiveAll")) {
    if (query) return ReturnConfigValue(result, TrueFalse(ReceiveAllMode == 1));
    ReceiveAllMode = setting->IsTrue() ? 1 : 0;
    return 0;
  }
  return SocketComponentBase::Config(setting, result);
}

}  // namespace velquor
