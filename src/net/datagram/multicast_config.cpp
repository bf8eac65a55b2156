// The configuration settings of the multicast engine.
#include "net/datagram/multicast_engine.h"

namespace velquor {

int MulticastEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("ShareLocalPort")) {
    if (query) return ReturnConfigValue(result, ShareLocalPort ? "True" : "False");
    ShareLocalPort = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("MaxPacketSize")) {
    if (query) return ReturnConfigValue(result, GetMaxPacketSize());
    return SetMaxPacketSize(setting->GetIntValue());
  }
  if (setting->NameIs("QOSFlags")) {
    if (query) return ReturnConfigValue(result, GetQOSFlags());
    return SetQOSFlags(setting->GetIntValue());
  }
  if (setting->NameIs("SocketHandle") && query) return ReturnConfigValue(result, socketHandle);
  if (setting->NameIs("InBufferSize")) {
    if (query) return ReturnConfigValue(result, GetInBufferSize());
    return SetInBufferSize(setting->GetInt64Value());
  }
  if (setting->NameIs("OutBufferSize")) {
    if (query) return ReturnConfigValue(result, GetOutBufferSize());
    return SetOutBufferSize(setting->GetInt64Value());
  }
  if (setting->NameIs("CaptureIPPacketInfo")) {
    // Stored only: this engine reads no packet information.
    if (query) return ReturnConfigValue(result, CaptureIPPacketInfo != 0 ? "1" : "0");
    CaptureIPPacketInfo = setting->IsTrue() ? 1 : 0;
    return 0;
  }
  if (setting->NameIs("DestinationAddress") && query) return ReturnConfigValue(result, "");
  return SocketComponentBase::Config(setting, result);
}

}  // namespace velquor
