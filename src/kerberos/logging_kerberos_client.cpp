#include "kerberos/logging_kerberos_client.h"

namespace velquor {

namespace {
constexpr const char* kLogType = "Kerberos";
}  // namespace

int LoggingKerberosClient::Log(int level, const char* text, const char* /*type*/) {
  if (Owner == nullptr || Owner->OwnerLogLevel() < level) return 0;
  ByteString line;
  if (line.Assign("[Kerberos] ") != kOk || line.AppendText(text) != kOk) return 0;
  Owner->FireOwnerLog(level, line.CStr(), kLogType);
  return 0;
}

int LoggingKerberosClient::OnPacket(int direction, const char* text) {
  if (Owner == nullptr || Owner->OwnerLogLevel() < 3) return 0;
  ByteString line;
  if (line.Format("[Kerberos] Direction: %d, Description: ", direction) != kOk || line.AppendText(text) != kOk) {
    return 0;
  }
  Owner->FireOwnerLog(3, line.CStr(), kLogType);
  return 0;
}

}  // namespace velquor
