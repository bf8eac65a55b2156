// A host of the IMAP component for tests: the handle, typed Get/Set/Do
// through the exported functions and the events as lines of text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "velquor/mail/imap.h"

namespace velquor {

// Owns one component handle for its whole life: the constructor registers Sink with this object's
// address as the context, and the destructor destroys the handle. A test calls in through the
// setters and Do; events raised meanwhile reach Sink, which runs onEvent first and then turns the
// event into a line of events. Hooks such as onEvent and cancelOn are therefore set before the
// call, and the log is read after it. The lines pile up until the test clears them.
struct ImapHost {
  std::vector<std::string> events;
  int infoEvents = 0;
  int64_t lastInfoSize = 0;
  // Runs inside every event (before it is logged); the event number.
  std::function<void(int)> onEvent;
  // The Cancel answer of the IdleInfo events whose text holds cancelOn
  // (every one when it is empty).
  int cancelIdle = 0;
  std::string cancelOn;

  static int Sink(void* context, int id, int, void** argv, int* lens) {
    ImapHost& h = *static_cast<ImapHost*>(context);
    // An argv slot has one of three forms, depending on the event: the number itself in the
    // pointer's bits, a C string, or the address of an int64_t. The wrong reader would treat a
    // number as an address.
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(argv[i] != nullptr ? static_cast<const char*>(argv[i]) : ""); };
    auto big = [&](int i) { return *static_cast<int64_t*>(argv[i]); };
    if (h.onEvent) h.onEvent(id);
    switch (id) {
      case VELQUOR_IMAP_EVENT_MAILBOXLIST:
        h.events.push_back("MailboxList " + text(0) + " " + text(1) + " " + text(2));
        break;
      case VELQUOR_IMAP_EVENT_MESSAGEINFO:
        // Long lists are counted, not logged.
        ++h.infoEvents;
        h.lastInfoSize = big(5);
        if (h.infoEvents <= 4) h.events.push_back("MessageInfo " + text(0) + " " + text(1) + " " + std::to_string(big(5)));
        break;
      case VELQUOR_IMAP_EVENT_MESSAGEPART:
        // infoEvents counts over the host's whole life and clearing events does not reset it, so
        // part lines stop for good once the fifth MessageInfo has come.
        if (h.infoEvents <= 4) {
          h.events.push_back("MessagePart " + text(0) + " " + std::to_string(big(1)) + " " + text(2) + " " + text(3) +
                             " " + text(4));
        }
        break;
      case VELQUOR_IMAP_EVENT_MAILBOXACL:
        h.events.push_back("MailboxACL " + text(0) + " " + text(1) + " " + text(2));
        break;
      case VELQUOR_IMAP_EVENT_HEADER:
        h.events.push_back("Header " + text(0) + ": " + text(1));
        break;
      case VELQUOR_IMAP_EVENT_IDLEINFO:
        h.events.push_back("IdleInfo " + text(0));
        if (h.cancelOn.empty() || text(0).find(h.cancelOn) != std::string::npos) {
          // The answer goes back through the argument slot; a text without cancelOn leaves the
          // slot as the component set it.
          argv[1] = reinterpret_cast<void*>(static_cast<intptr_t>(h.cancelIdle));
        }
        break;
      case VELQUOR_IMAP_EVENT_STARTTRANSFER:
        h.events.push_back("StartTransfer " + num(0));
        break;
      case VELQUOR_IMAP_EVENT_ENDTRANSFER:
        h.events.push_back("EndTransfer " + num(0));
        break;
      case VELQUOR_IMAP_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        break;
      default:
        break;
    }
    (void)lens;
    return 0;
  }
  ImapHost() : handle(Velquor_IMAP_Create(&ImapHost::Sink, this, 0)) {}
  ~ImapHost() { Velquor_IMAP_Destroy(handle); }
  // A copy would destroy the same handle a second time, and the component would still call Sink
  // with the first object's address.
  ImapHost(const ImapHost&) = delete;
  ImapHost& operator=(const ImapHost&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_IMAP_Get(handle, property, index, &length, nullptr));
  }
  int64_t Int64(int property, int index = 0) {
    int length = 0;
    // Stays -1 if Get writes nothing, which keeps that case apart from an answer of 0.
    int64_t value = -1;
    Velquor_IMAP_Get(handle, property, index, &length, &value);
    return value;
  }
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_IMAP_Get(handle, property, index, &length, nullptr));
    // A positive length keeps embedded NULs, so "a\0b" with length 3 comes back as three bytes;
    // with length 0 the text ends at its first NUL.
    return text != nullptr ? std::string(text, length > 0 ? length : std::char_traits<char>::length(text)) : "";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_IMAP_Set(handle, property, index, reinterpret_cast<void*>(value), 0);
  }
  int SetInt64(int property, int64_t value) { return Velquor_IMAP_Set(handle, property, 0, &value, 0); }
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_IMAP_Set(handle, property, index, value.c_str(), static_cast<int>(value.size()));
  }
  // A method with up to two text arguments; a text answer in *answer.
  int Do(int method, const char* a = nullptr, const char* b = nullptr, std::string* answer = nullptr) {
    void* args[3] = {const_cast<char*>(a), const_cast<char*>(b), nullptr};
    int lens[3] = {0, 0, 0};
    // The answer is read from the slot after the last argument: args[0] without arguments, args[1]
    // with one, args[2] with two. That is why args has three slots.
    const int argc = b != nullptr ? 2 : (a != nullptr ? 1 : 0);
    const int rc = Velquor_IMAP_Do(handle, method, argc, args, lens, nullptr);
    if (answer != nullptr) *answer = args[argc] != nullptr ? static_cast<const char*>(args[argc]) : "";
    return rc;
  }
  int DoPointer(int method, intptr_t value) {
    void* args[2] = {reinterpret_cast<void*>(value), nullptr};
    int lens[2] = {0, 0};
    return Velquor_IMAP_Do(handle, method, 1, args, lens, nullptr);
  }
  std::string Config(const std::string& setting) {
    std::string answer;
    // Keeps a failed call apart from a setting that succeeds with an empty answer.
    if (Do(VELQUOR_IMAP_METHOD_CONFIG, setting.c_str(), nullptr, &answer) != 0) return "(failed)";
    return answer;
  }
  int Code() { return Velquor_IMAP_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_IMAP_GetLastError(handle); }
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  // Declared last so that it is initialized last: events and onEvent already exist when Create
  // receives this object's address.
  void* handle;
};

}  // namespace velquor
