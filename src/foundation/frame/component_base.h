// ComponentBase: the root of every engine. It keeps the last error (an
// ErrorHolder) and the error raised inside a host's event handler (the event
// error), the buffer in which configuration queries are answered, the common
// settings, the product name and build number, and the pointer to the
// component's event interface.
// It is also the end of the configuration chain: each engine level answers
// its own names in Config and passes the others to its base; this level
// answers the common names and ends the chain with "Unknown config setting.".
//
// An engine is always destroyed through its most derived type (the component
// object holds it by value), so the destructor is not virtual; it is
// protected so that no engine can be deleted through a ComponentBase pointer.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class HostEventSink;

class ComponentEventInterface;

class ComponentBase : public ErrorHolder {
 public:
  ComponentBase() = default;
  ComponentBase(const ComponentBase&) = delete;
  ComponentBase& operator=(const ComponentBase&) = delete;

  // Virtual operations, in this order.
  // Stores the build number (null = empty). 0 or 200.
  virtual int SetBuildNumber(const char* text);
  // Keeps its place in the order of the operations; does nothing and no engine overrides it.
  virtual void Reserved();
  // Stores LogLevel; 0. Engines that embed other logging objects pass the level on.
  virtual int SetLogLevel(int level);
  virtual int GetCodePage();
  // Readiness of a socket; the socket level handles it. 0 here.
  virtual int HandleSocketMessage(int message, unsigned long socket, long event);
  // Stops the operation in progress. 0 here.
  virtual int Interrupt();
  // Answers one setting or query (see Configure). Returns 0, 200, the code of
  // a setter, or -1 with "Unknown config setting." for a name no level knows.
  virtual int Config(ConfigSetting* setting, const char*& result);
  // Runs one dispatch on a given connection socket (servers). 0 here.
  virtual int ProcessSocketEvents(long socket);

  // Entry of every component's "Config" method: parses text and sends it
  // down the chain from the most derived level. result points at the answer
  // of a query (valid until the next query on this engine), else at "".
  int Configure(const char* text, const char*& result);

  // The frame's part of every reset: back to "no error" and CharsetMode 0
  // (CodePage, LogLevel and the debug file stay); returns 1.
  int ResetErrorState();
  // A call refused because an action of the object runs (from a handler of
  // one of its events): 143 with "Busy performing current action.".
  int RefuseAsBusy() { return SetError(kActionRunning, kBusyText); }
  // Runs action with running set for its length, or refuses the call as
  // busy when running is set already (a call from one of its own events).
  template <class Action>
  int RunUnlessBusy(bool& running, Action&& action) {
    if (running) return RefuseAsBusy();
    running = true;
    const int rc = action();
    running = false;
    return rc;
  }
  // Sets the debug log path and enables the debug file when it is non-empty. 0 or 200.
  int SetLogDebugFile(const char* text);

  // Writes a query's answer into configResult and points result at it.
  // The text form returns 200 when memory runs out; the others return 0.
  int ReturnConfigValue(const char*& result, const char* value);
  int ReturnConfigValue(const char*& result, int32_t value);
  int ReturnConfigValue(const char*& result, uint32_t value);
  int ReturnConfigValue(const char*& result, int64_t value);
  int ReturnConfigValue(const char*& result, uint64_t value);

  // Fields, in order (the last error is the ErrorHolder's).
  int32_t eventErrorCode = 0;
  ByteString eventErrorText;
  ConfigAnswer configResult;
  int32_t CodePage = 0;  // code page of strings crossing the exported interface; 0 = UTF-8
  ShortString LogDebugFile;
  int32_t debugFileEnabled = 0;
  uint32_t LogDebugOption = 0;  // bit 0 is read by the socket level's debug-log writer
  int32_t LogLevel = 1;
  ShortString productName;
  ShortString buildNumber;
  int8_t CharsetMode = 0;  // header text mode of the XML reader and the mail engines
  // Null when the engine is not held by a component object: every event is then skipped.
  ComponentEventInterface* eventInterface = nullptr;
  // False when the host gave no sink at Create: no event reaches anyone, so
  // events are not packed or fired and engines may skip preparing them.
  bool eventsReachHost = true;
  // The component object when it holds the host's sink (eventInterface then
  // points at it too): events of integers and strings go to it inline, with
  // no test of the interface's kind per event.
  HostEventSink* hostEventSink = nullptr;
  // Set by the component object while a Reset, Interrupt or Destroy that a
  // handler called waits for the running call to return (cleared as it
  // does): loops of an engine that raise events outside a socket wait (a
  // parse, the entries of an answer) stop at their next event.
  bool hostStopAsked = false;

 protected:
  ~ComponentBase() = default;
};

}  // namespace velquor
