// LdapEventInterface: the events of the LDAP engine, raised on the thread
// that drives it. Every operation returns 0 here; the component object
// overrides the ones its host listens to. Texts are never null.
#pragma once

#include <cstdint>

namespace velquor {

class LdapEventInterface {
 public:
  virtual ~LdapEventInterface() = default;
  virtual int FireComputerList(const char*, const char*, const char*, int, const char*) { return 0; }
  virtual int FireConnected(int, const char*) { return 0; }
  virtual int FireConnectionStatus(const char*, int, const char*) { return 0; }
  virtual int FireDisconnected(int, const char*) { return 0; }
  virtual int FireError(int, const char*) { return 0; }
  virtual int FireExtendedResponse(int, const char*, int, const char*, const char*, const char*, int) { return 0; }
  virtual int FireGroupList(const char*, const char*, const char*) { return 0; }
  // Whether anyone listens to PITrail: the engine formats the trail's hex
  // dumps only then.
  virtual bool WantsPITrail() { return true; }
  // direction 0 sent, 1 received; description is the one-line summary,
  // message its hex dump.
  virtual int FirePITrail(int, const char*, const char*) { return 0; }
  virtual int FireResult(int, const char*, int, const char*) { return 0; }
  virtual int FireSearchComplete(int, const char*, int, const char*) { return 0; }
  virtual int FireSearchPage(int, const char*, int, const char*, int&) { return 0; }
  virtual int FireSearchResult(int, const char*) { return 0; }
  virtual int FireSearchResultReference(int, const char*) { return 0; }
  virtual int FireSSLServerAuthentication(const char*, int, const char*, const char*, const char*, int&) {
    return 0;
  }
  virtual int FireSSLStatus(const char*) { return 0; }
  virtual int FireUserList(const char*, const char*, const char*, const char*, const char*) { return 0; }
};

}  // namespace velquor
