// LdapEventInterface: the events of the LDAP engine, raised on the thread
// that drives it, and the host hooks it forwards. Every operation returns 0
// here; the component object overrides the ones its host listens to. Texts
// are never null; the engine's code page is told before each event.
#pragma once

#include <cstdint>

namespace velquor {

class LdapEventInterface {
 public:
  virtual ~LdapEventInterface() = default;
  virtual void SetCodePage(int) {}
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
  virtual int FirePlatformRequest(int&, int&, void**, int*) { return 0; }
  // The host hooks of run-loop use: the wait slice (the host may change
  // it), a socket's new interest, the end of watching it.
  virtual int HostWait(int64_t&) { return 0; }
  virtual int HostWatchSocket(int, uint64_t, void*&) { return 0; }
  virtual int HostUnwatchSocket(void*) { return 0; }
};

}  // namespace velquor
