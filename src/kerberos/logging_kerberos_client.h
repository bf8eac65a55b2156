// LoggingKerberosClient: the Kerberos client of the HTTP engine, which routes
// the client's log lines and packet traces to the engine's Log event with the
// log type "Kerberos". The engine is reached through KerberosLogOwner, which
// it implements; Owner is null until the engine's reset stores itself there.
#pragma once

#include "kerberos/kerberos_client.h"

namespace velquor {

// What the embedding engine offers the client: its LogLevel and its Log event.
class KerberosLogOwner {
 public:
  virtual int OwnerLogLevel() const = 0;
  virtual int FireOwnerLog(int level, const char* text, const char* type) = 0;

 protected:
  ~KerberosLogOwner() = default;
};

class LoggingKerberosClient : public KerberosClient {
 public:
  // "[Kerberos] " + text at the given level when the owner's LogLevel allows. 0.
  int Log(int level, const char* text, const char* type) override;
  // At owner LogLevel 3 or more, the packet text at level 3. 0.
  int OnPacket(int direction, const char* text) override;

  KerberosLogOwner* Owner = nullptr;
};

}  // namespace velquor
