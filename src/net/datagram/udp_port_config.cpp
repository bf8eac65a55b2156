// The configuration settings of the datagram level.
#include "net/datagram/udp_port.h"

namespace velquor {
namespace {

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

int CUDPPort::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  auto boolSetting = [&](bool& field) {
    if (query) return ReturnConfigValue(result, TrueFalse(field));
    field = setting->IsTrue();
    return 0;
  };
  if (setting->NameIs("UseConnection")) {
    if (query) return ReturnConfigValue(result, TrueFalse(UseConnection));
    return SetUseConnection(setting->IsTrue());
  }
  if (setting->NameIs("ShareLocalPort")) return boolSetting(ShareLocalPort);
  bool handled = false;
  const int shared = ConfigureDatagramSettings(*this, setting, result, &handled);
  if (handled) return shared;
  if (setting->NameIs("TimeToLive") || setting->NameIs("TTL")) {
    if (query) return ReturnConfigValue(result, TimeToLive);
    return SetTimeToLive(setting->GetIntValue());
  }
  if (setting->NameIs("PumpDataInDoEvents")) return boolSetting(PumpDataInDoEvents);
  if (setting->NameIs("CaptureIPPacketInfo")) {
    if (query) return ReturnConfigValue(result, CaptureIPPacketInfo != 0 ? "1" : "0");
    CaptureIPPacketInfo = setting->IsTrue() ? 1 : 0;
    return 0;
  }
  if (setting->NameIs("DestinationAddress") && query) return ReturnConfigValue(result, DestinationAddress.Data());
  if (setting->NameIs("LocalHost")) {
    if (query) return ReturnConfigValue(result, GetLocalHost());
    return SetLocalHost(setting->value.Data());
  }
  if (setting->NameIs("LocalPort")) {
    if (query) return ReturnConfigValue(result, GetLocalPort());
    return SetLocalPort(setting->GetIntValue());
  }
  if (setting->NameIs("LogLevel")) {
    if (query) return ReturnConfigValue(result, udpLogLevel);
    return SetLogLevel(setting->GetIntValue());
  }
  if (setting->NameIs("SourceIPAddress")) {
    if (query) return ReturnConfigValue(result, SourceIPAddress.Data());
    return SetOutOfMemoryText(SourceIPAddress.Assign(setting->value.Data()));
  }
  if (setting->NameIs("DontFragment")) return boolSetting(DontFragment);
  if (setting->NameIs("AcceptData")) return boolSetting(datagram.AcceptData);
  return SocketComponentBase::Config(setting, result);
}

}  // namespace velquor
