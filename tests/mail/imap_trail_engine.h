// An IMAP engine for tests: the trail, the errors and the events as text.
#pragma once

#include <string>
#include <vector>

#include "mail/imap/imap_client_engine.h"

namespace velquor {

// Every override appends its arguments as text to a public field and returns 0, so a test can
// compare a whole run with one literal. Nothing is cleared between commands: a test that wants one
// command's output clears the field first or looks at its end.
class ImapTrailEngine : public ImapClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  int FireMailboxList(const char* name, const char* separator, const char* flags) override {
    // The pointers go straight into std::string, so name, separator and flags must not be null.
    events += std::string("list ") + name + "|" + separator + "|" + flags + "\n";
    return 0;
  }
  int FireMessageInfo(const char* id, const char* subject, const char*, const char* from, const char* flags,
                      int64_t size) override {
    events += std::string("info ") + id + "|" + subject + "|" + from + "|" + flags + "|" + std::to_string(size) + "\n";
    return 0;
  }
  int FireMessagePart(const char* id, int64_t size, const char* type, const char* file, const char* encoding,
                      const char*, const char* mode, const char*, const char*) override {
    events += std::string("part ") + id + "|" + std::to_string(size) + "|" + type + "|" + file + "|" + encoding + "|" +
              mode + "\n";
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
  int FireTransfer(int, int64_t done, int percent, const char*, int) override {
    // Kept apart from events because the number of calls depends on how reads cut the data;
    // "18/100" is bytes done, then percent.
    transfers.push_back(std::to_string(done) + "/" + std::to_string(percent));
    return 0;
  }
  int FireMailboxACL(const char* mailbox, const char* user, const char* rights) override {
    events += std::string("acl ") + mailbox + "|" + user + "|" + rights + "\n";
    return 0;
  }
  int FireHeader(const char* name, const char* value) override {
    // A continuation line comes with an empty name: "Subject: hi", then " there", gives
    // "Subject=hi" and "=there".
    headers += std::string(name) + "=" + value + "\n";
    return 0;
  }
  std::string trail, events, headers;
  std::vector<std::string> errors, transfers;
};

}  // namespace velquor
