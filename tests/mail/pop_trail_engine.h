// A POP engine for tests: the trail, the errors, the message list and the
// transfer events as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mail/pop_client_engine.h"

namespace velquor {

// Turns the events of a real POP session into text a test can search or compare. The strings and
// lists only grow, so a test clears the one it is about to examine. The handlers return 0, so none
// of them reports a failure to the engine.
class PopTrailEngine : public PopClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    // The direction comes first: "0 QUIT" was sent, "1 +OK" was received and "2 ..." is the
    // session's own status text.
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int FireMessageList(int32_t number, const char* uid, int32_t size) override {
    listed += std::to_string(number) + "/" + uid + "/" + std::to_string(size) + "\n";
    return 0;
  }
  int FireHeader(const char* name, const char* value) override {
    headers += std::string(name) + "=" + value + "\n";
    return 0;
  }
  int FireStartTransfer(int) override {
    events += "start\n";
    return 0;
  }
  int FireEndTransfer(int) override {
    events += "end\n";
    return 0;
  }
  int FireTransfer(int, int64_t bytes, int percent, const char* text, int length, bool) override {
    events += "transfer " + std::to_string(bytes) + " " + std::to_string(percent) + " " + std::string(text, length) + "\n";
    percents.push_back(percent);
    // Runs while the engine is still inside its transfer, which lets a test call back into the
    // busy engine. An unset function is skipped, since calling it would throw.
    if (onTransfer) onTransfer();
    return 0;
  }
  std::string trail, listed, headers, events;
  std::vector<std::string> errors;
  std::vector<int> percents;
  std::function<void()> onTransfer;
};

}  // namespace velquor
