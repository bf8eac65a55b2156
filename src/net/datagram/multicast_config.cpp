// The configuration settings of the multicast engine.
#include "net/datagram/multicast_engine.h"

namespace velquor {

// Answers or stores one named setting, trying ShareLocalPort first, then the settings shared by
// the datagram engines, then two more names, and passing whatever is left to the socket base.
int MulticastEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("ShareLocalPort")) {
    if (query) return ReturnConfigValue(result, ShareLocalPort ? "True" : "False");
    ShareLocalPort = setting->IsTrue();
    return 0;
  }
  bool handled = false;
  const int shared = ConfigureDatagramSettings(*this, setting, result, &handled);
  if (handled) return shared;
  if (setting->NameIs("CaptureIPPacketInfo")) {
    // Stored only: this engine reads no packet information.
    if (query) return ReturnConfigValue(result, CaptureIPPacketInfo != 0 ? "1" : "0");
    CaptureIPPacketInfo = setting->IsTrue() ? 1 : 0;
    return 0;
  }
  // Only a query is answered here, with an empty text; an attempt to set it goes on to the base.
  if (setting->NameIs("DestinationAddress") && query) return ReturnConfigValue(result, "");
  return SocketComponentBase::Config(setting, result);
}

}  // namespace velquor
