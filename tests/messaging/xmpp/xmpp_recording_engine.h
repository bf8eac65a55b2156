// An XMPP engine for the tests that records what it sends and every event
// of the roster, presence, message and file-transfer handling as text
// lines, and answers StartTransfer and SubscriptionRequest as told.
#pragma once

#include <string>
#include <vector>

#include "messaging/xmpp/xmpp_client_engine.h"

namespace velquor::xmpp_test {

// Records the engine's events as text and lets a test decide the answers. Receive pushes a stanza
// into DispatchStanza, the engine calls the Fire overrides, and most of them format one line that
// Add appends to events in order; Saw, SentContains and Events then query the result. The accept
// fields, renameTo and cancelAfter are read while an event runs, so they must be set before the
// stanza that raises it. The lists and the trail are not cleared here and grow over the engine's
// life.
class RecordingEngine : public XmppClientEngine {
 public:
  // Text with direction 0 is stored twice: bare in sent, and with its direction in front in trail,
  // which takes both directions.
  int FirePITrail(int direction, const char* text) override {
    if (direction == 0) sent.push_back(text);
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  int FireError(int code, const char* text) override { return Add("Error " + std::to_string(code) + " " + text); }
  int FireBuddyUpdate(int index) override {
    return Add("BuddyUpdate " + std::to_string(index) + " " + roster.Jid(index) + " sub " +
               std::to_string(roster.GetSubscription(index)));
  }
  int FireSync() override { return Add("Sync " + std::to_string(roster.Count())); }
  int FirePresence(const char* user, const char* domain, const char* resource, int availability,
                   const char* status) override {
    return Add(std::string("Presence ") + user + "@" + domain + "/" + resource + " " + std::to_string(availability) +
               " " + status);
  }
  int FireSubscriptionRequest(const char* from, const char* domain, int& accept) override {
    accept = acceptSubscriptions;
    return Add(std::string("SubscriptionRequest ") + from + "@" + domain);
  }
  // Copies MessageXML and MessageDeliveryReceiptId while the event runs, so a test can read them
  // afterwards. Each message overwrites the copies of the one before.
  int FireMessageIn(const char* id, const char* from, const char* domain, const char* resource, int type,
                    const char* subject, const char* thread, const char* text, const char* html,
                    const char* other) override {
    messageXml = MessageXML.CStr();
    receiptId = MessageDeliveryReceiptId.CStr();
    return Add(std::string("MessageIn ") + id + " " + from + "@" + domain + "/" + resource + " type " +
               std::to_string(type) + " subject[" + subject + "] thread[" + thread + "] text[" + text + "] html[" +
               html + "] other[" + other + "]");
  }
  // The line is written before the rename, so it shows the name the engine passed in even when
  // renameTo replaces it through the reference.
  int FireStartTransfer(int direction, const char* fileId, const char* user, const char* domain, const char* resource,
                        ByteString& fileName, const char* date, int64_t size, int& accept) override {
    (void)date;
    lastFileId = fileId;
    Add("StartTransfer " + std::to_string(direction) + " " + user + "@" + domain + "/" + resource + " " +
        fileName.CStr() + " " + std::to_string(size));
    if (!renameTo.empty()) fileName.Assign(renameTo.c_str());
    accept = acceptTransfers;
    return 0;
  }
  // Chunks go into received by length, so zero bytes in the data are kept. No line is added to
  // events; a test reads the counter and the last values instead.
  int FireTransfer(int direction, const char* fileId, const char* fileName, int64_t transferred, int percent,
                   const char* data, int length, int& cancel) override {
    (void)fileId;
    (void)fileName;
    received.append(data, static_cast<size_t>(length));
    ++transferEvents;
    lastPercent = percent;
    lastTransferred = transferred;
    // With cancelAfter at 3, the third event and each later one with direction 1 asks to cancel. 0
    // turns this off. transferEvents counts both directions.
    if (direction == 1 && cancelAfter > 0 && transferEvents >= cancelAfter) cancel = 1;
    return 0;
  }
  int FireEndTransfer(int direction, const char* fileId, const char* fileName, int completed) override {
    (void)fileId;
    ++endTransfers;
    return Add("EndTransfer " + std::to_string(direction) + " " + fileName + " " + std::to_string(completed));
  }

  // Matches a whole line, while SentContains is satisfied by a part of one.
  bool Saw(const std::string& line) const {
    for (const std::string& e : events) {
      if (e == line) return true;
    }
    return false;
  }
  bool SentContains(const std::string& piece) const {
    for (const std::string& s : sent) {
      if (s.find(piece) != std::string::npos) return true;
    }
    return false;
  }
  std::string Events() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  // Feeds one received stanza to the dispatcher.
  int Receive(const std::string& text) {
    // The text passes through a C string, so it ends at its first zero byte.
    ByteString stanzaText;
    stanzaText.Assign(text.c_str());
    return DispatchStanza(stanzaText);
  }

  std::vector<std::string> events;
  std::vector<std::string> sent;
  std::string trail;
  std::string messageXml;
  std::string receiptId;
  std::string lastFileId;
  std::string received;
  std::string renameTo;
  int acceptSubscriptions = 1;
  int acceptTransfers = 1;
  int cancelAfter = 0;
  int transferEvents = 0;
  int lastPercent = 0;
  int64_t lastTransferred = 0;
  int endTransfers = 0;

 private:
  int Add(const std::string& line) {
    events.push_back(line);
    return 0;
  }
};

}  // namespace velquor::xmpp_test
