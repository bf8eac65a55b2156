// What the component frame asks of the socket level of an engine. Engines
// whose chain includes the socket level derive from SocketLevelServices (the
// socket level overrides these); for every other engine the frame uses its
// own behaviour and never calls them.
#pragma once

namespace velquor {

// Setting names of the socket level that the frame's internal methods and the
// host's run-loop integration rely on.
inline constexpr const char kProcessIdleEventsSetting[] = "ProcessIdleEvents";  // bool, "True"/"False"
inline constexpr const char kSelectWaitMillisSetting[] = "SelectWaitMillis";    // int
inline constexpr int kDefaultSelectWaitMillis = 20;
// Written back by the host through WaitForEvents to interrupt a wait (the
// operation then ends with 301 "Interrupted.").
inline constexpr long long kWaitInterrupted = -1;

class SocketLevelServices {
 public:
  // The error-text step at the end of every Set and Do: 0 does nothing; 200
  // sets "Out of memory." and 301 "Interrupted." (replacing any text); any
  // other code sets the system's text for it when no text is set yet.
  // Returns code unchanged.
  virtual int SetErrorText(int code) { return code; }
  // Run-loop mode ("ProcessIdleEvents"): internal method 2001 switches it on,
  // 2000 off. Returns a result code.
  virtual int SetProcessIdleEvents(bool on) {
    (void)on;
    return 0;
  }
  // A Reset from an event handler: the wait step under way (and the next,
  // when it is the first) ends as an Interrupt's request ends it, with 301;
  // nothing else changes.
  virtual void StopWaiting() {}
  // Internal method 2002: one dispatch without waiting for the given native
  // socket (servers: for the connection that owns it). Returns a result code.
  virtual int DispatchSocketNow(long socket) {
    (void)socket;
    return 0;
  }

 protected:
  ~SocketLevelServices() = default;
};

}  // namespace velquor
