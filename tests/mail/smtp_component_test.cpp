// The SMTP component through its exported functions: creation defaults, the
// properties that refuse or transform what they are given, the recipient
// list behind the indexed properties, and a send to aiosmtpd with the events
// in the order the host sees them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <chrono>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "test_util.h"
#include "velquor/mail/smtp.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// The C interface carries an integer in the pointer itself, not behind it.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one component and records what it reports. The component holds this object's address as the
// event context, so copying is deleted: a copy would destroy the same handle twice, and events
// would still go to the first object.
struct Host {
  std::vector<std::string> events;
  int failTransfer = 0;    // returned from the first Transfer event
  int failError = 0;       // returned from every Error event
  int acceptCertificate = -1;  // written into Accept when not -1
  // Stays empty until a Transfer event arrives, so "busy" also proves that one came.
  std::string idleDuringTransfer;

  // A static function, because the C callback has no object; the context pointer leads back to the
  // Host. Integers arrive as pointer values, texts as pointers to NUL-ended strings, and binary
  // data has its size in lens.
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_SMTP_EVENT_PITRAIL:
        h.events.push_back("PITrail " + num(0) + " " + text(1));
        return 0;
      case VELQUOR_SMTP_EVENT_CONNECTIONSTATUS:
        h.events.push_back("ConnectionStatus " + text(0) + " " + num(1) + " " + text(2));
        return 0;
      case VELQUOR_SMTP_EVENT_STARTTRANSFER:
        h.events.push_back("StartTransfer " + num(0));
        return 0;
      case VELQUOR_SMTP_EVENT_ENDTRANSFER:
        h.events.push_back("EndTransfer " + num(0));
        return 0;
      case VELQUOR_SMTP_EVENT_TRANSFER: {
        const char* data = static_cast<const char*>(argv[3]);
        // The byte count comes by address, as 64 bits, unlike the other numbers. The data is taken
        // by its length, and the byte after it is looked at to show whether a NUL ends it.
        h.events.push_back("Transfer " + num(0) + " " + std::to_string(*static_cast<int64_t*>(argv[1])) + " " +
                           num(2) + " " + std::string(data, lens[3]) + (data[lens[3]] == 0 ? " NUL" : " no NUL"));
        // Asks the component from inside its own event, so the answer is the state while the send
        // is still running.
        h.idleDuringTransfer = h.Int(VELQUOR_SMTP_PROP_IDLE) == 0 ? "busy" : "idle";
        // Taken and then cleared, so later Transfer events succeed. failError is not cleared and
        // stays in force for each Error event.
        int fail = h.failTransfer;
        h.failTransfer = 0;
        return fail;
      }
      case VELQUOR_SMTP_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        return h.failError;
      case VELQUOR_SMTP_EVENT_SSLSERVERAUTHENTICATION:
        // Recorded before the answer is written, so the event text shows Accept as the component
        // proposed it.
        h.events.push_back("SSLServerAuthentication " + num(4) + (lens[0] > 0 ? " cert" : " none"));
        // Accept goes both ways: the handler overwrites the slot and the component reads it after
        // the return. With -1 the proposed value stays.
        if (h.acceptCertificate != -1) argv[4] = IntArg(h.acceptCertificate);
        return 0;
      default:
        // Ids from 2000 on are left out. Other unhandled ids are recorded, so an unexpected event
        // shows up in the lists that the tests compare.
        if (id < 2000) h.events.push_back("event " + std::to_string(id));
        return 0;
    }
  }
  Host() : handle(Velquor_SMTP_Create(&Host::Sink, this, 0)) {}
  // Runs before the members are destroyed, so an event fired during Destroy would still find the
  // list it writes to.
  ~Host() { Velquor_SMTP_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_SMTP_Get(handle, property, index, &length, nullptr));
  }
  // Reads up to the NUL and turns a null pointer into "". An empty value and a refused read look
  // the same here; Code() tells them apart.
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_SMTP_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  // Uses the length the component reports, so a NUL inside the data does not cut it.
  std::string Bytes(int property) {
    int length = 0;
    const char* data = static_cast<const char*>(Velquor_SMTP_Get(handle, property, 0, &length, nullptr));
    return data != nullptr ? std::string(data, length) : "";
  }
  int SetInt(int property, int value, int index = 0) {
    return Velquor_SMTP_Set(handle, property, index, IntArg(value), 0);
  }
  // The length goes in as 0, and the tests read the value back whole. Data with a size of its own,
  // such as the message body, goes straight to Velquor_SMTP_Set.
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_SMTP_Set(handle, property, index, value.c_str(), 0);
  }
  // The texts are taken by value, so the component gets writable memory that lives through the
  // call. One slot more than the count is passed for a result: Do(SEND) has count 0 and one null
  // slot, Do(VERIFY, {"v"}) has count 1 and two slots.
  int Do(int method, std::vector<std::string> texts = {}) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    return Velquor_SMTP_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  // The answer comes back in the second slot. Setting a value answers "", a query answers the
  // value, and "(failed)" keeps a refused call apart from an empty answer.
  std::string Config(const std::string& setting) {
    std::string s = setting;
    void* args[2] = {s.data(), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_SMTP_Do(handle, VELQUOR_SMTP_METHOD_CONFIG, 1, args, lens, nullptr) != 0) return "(failed)";
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  int Code() { return Velquor_SMTP_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_SMTP_GetLastError(handle); }
  // Every event ends in a line break, so a search text with "\n" in it also checks where an event
  // ends and which one comes next.
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  void* handle;
};

TEST(SmtpComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_SMTP_PROP_MAILPORT, 25},          {VELQUOR_SMTP_PROP_TIMEOUT, 60},
      {VELQUOR_SMTP_PROP_SSLSTARTMODE, 3},       {VELQUOR_SMTP_PROP_SSLENABLED, 0},
      {VELQUOR_SMTP_PROP_AUTHMECHANISM, 0},      {VELQUOR_SMTP_PROP_ALLOWEXTENSIONS, 1},
      {VELQUOR_SMTP_PROP_IDLE, 1},               {VELQUOR_SMTP_PROP_CONNECTED, 0},
      {VELQUOR_SMTP_PROP_SSLPROVIDER, 0},        {VELQUOR_SMTP_PROP_SSLCERTSTORETYPE, 0},
      {VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORETYPE, 0}, {VELQUOR_SMTP_PROP_FIREWALLTYPE, 0},
      {VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT, 0}, {VELQUOR_SMTP_PROP_PRIORITY, 0},
  };
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  for (int property : {VELQUOR_SMTP_PROP_SENDTO, VELQUOR_SMTP_PROP_CC, VELQUOR_SMTP_PROP_BCC, VELQUOR_SMTP_PROP_FROM,
                       VELQUOR_SMTP_PROP_SUBJECT, VELQUOR_SMTP_PROP_MESSAGETEXT, VELQUOR_SMTP_PROP_MAILSERVER,
                       VELQUOR_SMTP_PROP_REPLYTO, VELQUOR_SMTP_PROP_LASTREPLY}) {
    EXPECT_EQ(h.Text(property), "") << property;
  }
  // Read with the reported length, so a match also proves that the length is 2.
  EXPECT_EQ(h.Bytes(VELQUOR_SMTP_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(h.Bytes(VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  // The bare "*" is shown as it is, although a text behind a "*" is shown without it.
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEDATE), "*");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEID), "*");
  EXPECT_EQ(h.Config("MaxHeaderLength"), "72");
  EXPECT_EQ(h.Config("StopOnCcErrors"), "True");
}

TEST(SmtpComponent, PropertiesThatRefuseAValue) {
  Host h;
  for (int property : {VELQUOR_SMTP_PROP_CONNECTED, VELQUOR_SMTP_PROP_IDLE, VELQUOR_SMTP_PROP_LASTREPLY,
                       VELQUOR_SMTP_PROP_MESSAGEHEADERCOUNT, VELQUOR_SMTP_PROP_MESSAGEHEADERFIELD,
                       VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE, VELQUOR_SMTP_PROP_MESSAGEHEADERSSTRING,
                       VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECT, VELQUOR_SMTP_PROP_SSLCERTISSUER, 128}) {
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  // AuthMechanism 6 is refused and the mechanism held stays.
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_AUTHMECHANISM, 4), 0);
  // The mechanism was set to 4 first. With the default 0, a refusal that resets the value would
  // look like one that keeps it.
  EXPECT_EQ(h.SetInt(VELQUOR_SMTP_PROP_AUTHMECHANISM, 6), VELQUOR_SMTP_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.LastError(), "This functionality is not available in the Unix edition.");
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_AUTHMECHANISM), 4);
  // The client certificate's store cannot be a security key; the accepted
  // server certificate's type is free.
  for (int type : {20, 23}) {
    EXPECT_EQ(h.SetInt(VELQUOR_SMTP_PROP_SSLCERTSTORETYPE, type), VELQUOR_SMTP_ERR_STORE_TYPE) << type;
    EXPECT_EQ(h.LastError(), "The SecurityKey store type is not supported for this operation.");
    EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_SSLCERTSTORETYPE), 0);
  }
  // Type 2 is taken, so the refusals above were about the values and not about the property.
  EXPECT_EQ(h.SetInt(VELQUOR_SMTP_PROP_SSLCERTSTORETYPE, 2), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORETYPE, 20), 0);
  // The method that is not built says so.
  EXPECT_EQ(h.Do(VELQUOR_SMTP_METHOD_SETMESSAGESTREAM, {"/tmp"}), VELQUOR_SMTP_ERR_NOT_AVAILABLE);
  // The code is the same as for AuthMechanism 6; the text tells the two apart.
  EXPECT_EQ(h.LastError(), "This functionality is not yet implemented.");
  // A date or id generated behind "*" is shown without it; a given one as it is.
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGEID, "*abc@x"), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEID), "abc@x");
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGEDATE, "Mon,\r\n 1 Jan 2024"), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEDATE).find('\n'), std::string::npos);
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_TIMEOUT, 2147483647), 0);
  // 2147483647 / 1000 = 2147483, the largest number of seconds whose milliseconds still fit a
  // 32-bit int.
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_TIMEOUT), 2147483);
}

TEST(SmtpComponent, RecipientPropertiesShareOneList) {
  Host h;
  // Entries may be separated by ";" on the way in; the text read back uses ", ".
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SENDTO, "\"Bo B\" <bo@y.example>; al@y.example"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_CC, "cc@y.example"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_BCC, "hid@y.example"), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_SENDTO), "\"Bo B\" <bo@y.example>, al@y.example");
  ASSERT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT), 4);
  const struct {
    const char* address;
    const char* name;
    int type;
  } kList[] = {{"bo@y.example", "Bo B", 0}, {"al@y.example", "", 0}, {"cc@y.example", "", 1}, {"hid@y.example", "", 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, i), kList[i].address) << i;
    EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTNAME, i), kList[i].name) << i;
    EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE, i), kList[i].type) << i;
  }
  // Setting one kind replaces only that kind; its new entries come last.
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SENDTO, "new@y.example"), 0);
  // The list was bo, al, cc, hid. Both To entries leave, cc and hid move up to 0 and 1, and the
  // new one lands at index 2.
  ASSERT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 2), "new@y.example");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_CC), "cc@y.example");
  // Entries edited by index, and a kind changed, show in the kind's text.
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE, 1, 1), 0);
  // Index 1 is the former Bcc entry, which the line above turned into a Cc. That is why Bcc reads
  // empty below and Cc shows two addresses.
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, "cc2@y.example", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGERECIPIENTOPTIONS, "NOTIFY=NEVER", 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_CC), "cc@y.example, cc2@y.example");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_BCC), "");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTOPTIONS, 1), "NOTIFY=NEVER");
  // The count resizes the list; new entries are empty To entries.
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT, 5), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 4), "");
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE, 4), 0);
  // Shrinking drops entries from the end: the two empty ones go, and the To entry at index 2
  // stays.
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT, 3), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_SENDTO), "new@y.example");
  // Outside the list: "" and 432 from Get and Set, 280 from CheckIndex.
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 3), "");
  // The empty text alone could also be an empty entry, as index 4 was above; the code shows that
  // the index was refused.
  EXPECT_EQ(h.Code(), VELQUOR_ERR_ARRAY_INDEX);
  EXPECT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGERECIPIENTNAME, "x", 3), VELQUOR_ERR_ARRAY_INDEX);
  EXPECT_EQ(Velquor_SMTP_CheckIndex(h.handle, VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE, 3), VELQUOR_ERR_INDEX_CHECK);
  // The header list counts the block built last; its end is out of range.
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_FROM, "ann@x.example"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SUBJECT, "Hi"), 0);
  // This read builds the block, so it has to come before the header count and the indexed fields,
  // which describe the block built last.
  std::string block = h.Text(VELQUOR_SMTP_PROP_MESSAGEHEADERSSTRING);
  EXPECT_EQ(block.rfind("To: new@y.example\r\nFrom: ann@x.example\r\nSubject: Hi\r\n", 0), 0u) << block;
  EXPECT_NE(block.find("Cc: cc@y.example, cc2@y.example\r\n"), std::string::npos) << block;
  const int count = static_cast<int>(h.Int(VELQUOR_SMTP_PROP_MESSAGEHEADERCOUNT));
  ASSERT_GE(count, 3);
  // To is field 0 and From is field 1, in the order of the block checked above.
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEHEADERFIELD, 2), "Subject");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE, 2), "Hi");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE, count), "");
  EXPECT_EQ(h.Code(), VELQUOR_ERR_ARRAY_INDEX);
  // ResetHeaders empties the message and its recipients.
  ASSERT_EQ(h.Do(VELQUOR_SMTP_METHOD_RESETHEADERS), 0);
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_FROM), "");
}

TEST(SmtpComponent, FromReplyToAndSubjectAreKeptEncoded) {
  // Shift_JIS for two Japanese characters and their ISO-2022-JP word
  // (python3's codecs as the oracle).
  const std::string japanese = "\x93\xfa\x96{";
  const std::string word = "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=";
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SUBJECT, "plain " + japanese), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_SUBJECT), "plain " + japanese) << "mode 0 keeps the bytes";
  // The mode has to be on before the values are set: the encoding happens when a value is stored,
  // and reading returns the stored form.
  EXPECT_EQ(h.Config("CharsetMode=1"), "");
  const struct {
    int property;
    std::string value;
  } kCases[] = {
      {VELQUOR_SMTP_PROP_FROM, "\"" + japanese + "\" <ann@x.example>"},
      {VELQUOR_SMTP_PROP_REPLYTO, japanese + " <re@x.example>"},
      {VELQUOR_SMTP_PROP_SUBJECT, "plain " + japanese},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(h.SetText(c.property, c.value), 0) << c.property;
    std::string stored = h.Text(c.property);
    EXPECT_NE(stored.find(word), std::string::npos) << c.property << ": " << stored;
    // The loop variable is unsigned on purpose. Where plain char is signed, a byte from 0x80 up
    // would be negative and pass the comparison.
    for (unsigned char b : stored) EXPECT_LT(b, 0x80) << c.property << ": " << stored;
  }
  // The encoding covers the name only; the address stays readable in its brackets.
  EXPECT_NE(h.Text(VELQUOR_SMTP_PROP_FROM).find("<ann@x.example>"), std::string::npos);
}

// Runs a local SMTP server from a script for the send tests. StartSink has to succeed before
// Prepare, because Prepare hands the port it found to the component.
class SmtpComponentSend : public ::testing::Test {
 protected:
  // False means no folder, a script that did not start or no port announced. START_SINK turns that
  // into a skip rather than a failure.
  bool StartSink() {
    if (!folder_.ok()) return false;
    std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/smtp_sink.py";
    if (!sink_.Start({"/usr/bin/python3", script, folder_.Path(), "plain"}, folder_.File("sink.out"))) return false;
    // The port is known once the script prints it, so this wait also keeps the test from
    // connecting too early.
    port_ = sink_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  // A failed ASSERT here leaves this helper but not the test that called it.
  void Prepare(Host& h) {
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MAILSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MAILPORT, port_), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.Config("Hello=client.example"), "");
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_USER, "ann"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_PASSWORD, "pw"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_FROM, "\"Ann\" <ann@x.example>"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SENDTO, "bo@y.example"), 0);
    // With a fixed id and date, the stored message can be compared byte for byte.
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGEID, "<fixed@x.example>"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGEDATE, "Tue, 14 Nov 2023 22:13:20 GMT"), 0);
  }
  PeerFolder folder_;
  // Declared after folder_, so it is destroyed first, while the folder object still exists.
  PeerProcess sink_;
  int port_ = 0;
};

// Belongs in the test body itself: GTEST_SKIP returns from the function it stands in, so inside a
// helper the test would carry on without a server.
#define START_SINK() \
  if (!StartSink()) GTEST_SKIP() << "aiosmtpd (python3-aiosmtpd) did not start: " << sink_.Why()

TEST_F(SmtpComponentSend, SendThroughTheCInterfaceWithItsEventsInOrder) {
  START_SINK();
  Host h;
  Prepare(h);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SUBJECT, "Hello"), 0);
  // A line "." in the body would end DATA unless stuffed.
  const std::string body = "line 1\r\n.\r\nend";
  // Passed with its real size, so the body does not depend on an ending NUL.
  ASSERT_EQ(Velquor_SMTP_Set(h.handle, VELQUOR_SMTP_PROP_MESSAGE, 0, body.data(), static_cast<int>(body.size())), 0);
  EXPECT_EQ(h.Bytes(VELQUOR_SMTP_PROP_MESSAGE), body);
  // The first Transfer handler fails: the Error event follows at once with
  // the handler's code, the send goes on, and the event error stays readable.
  h.failTransfer = 7;
  ASSERT_EQ(h.Do(VELQUOR_SMTP_METHOD_SEND), 0) << h.LastError() << "\n" << h.Joined();
  // The sink's copy has the single "." again, and a line end after "end" that the body did not
  // have: the data must close with a line break before the final ".".
  EXPECT_EQ(folder_.Read("message.1"),
            "MAIL FROM:ann@x.example\nRCPT TO:bo@y.example\n"
            "To: bo@y.example\r\nFrom: \"Ann\" <ann@x.example>\r\nSubject: Hello\r\n"
            "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <fixed@x.example>\r\n\r\n"
            "line 1\r\n.\r\nend\r\n");
  EXPECT_EQ(std::string(Velquor_SMTP_GetEventError(h.handle)),
            "An unhandled error occurred in the Transfer event handler");
  EXPECT_EQ(Velquor_SMTP_GetEventErrorCode(h.handle), 7);
  EXPECT_EQ(h.idleDuringTransfer, "busy");
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_IDLE), 1);
  // Send was called without Connect. It opens the session itself and closes it again, which is why
  // the last reply is the 221 that answers QUIT.
  EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_CONNECTED), 0);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_LASTREPLY).rfind("221", 0), 0u);

  // The events as the host saw them, in order, from the DATA reply on.
  std::vector<std::string> fromData;
  bool seen = false;
  for (const std::string& e : h.events) {
    // Recording starts at the 354 reply. That entry is skipped in the comparison below, which
    // covers the next six.
    if (e.rfind("PITrail 1 354", 0) == 0) seen = true;
    if (seen) fromData.push_back(e);
  }
  // Keeps the iterators below inside the list; a shorter one stops the test here.
  ASSERT_GE(fromData.size(), 8u) << h.Joined();
  EXPECT_EQ(std::vector<std::string>(fromData.begin() + 1, fromData.begin() + 7),
            (std::vector<std::string>{"StartTransfer 0",
                                      "Transfer 0 15 100 line 1\r\n..\r\nend NUL",
                                      "Error 7 An unhandled error occurred in the Transfer event handler",
                                      "EndTransfer 0", "PITrail 0 .", "PITrail 1 250 stored"}))
      << h.Joined();
  // The LOGIN exchange shows neither the user nor the password.
  const std::string all = h.Joined();
  EXPECT_NE(all.find("PITrail 0 AUTH LOGIN\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("YW5u"), std::string::npos) << all;
  EXPECT_EQ(all.find("cHc="), std::string::npos) << all;
  // One unbroken text, so it also proves that no other event comes between these.
  EXPECT_NE(all.find("PITrail 2 Connecting to mail server.\n"
                     "ConnectionStatus Remote host connection complete. 0 OK\nPITrail 2 Connected.\n"
                     "PITrail 1 220 "),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("PITrail 0 QUIT\nPITrail 1 221 Bye\n"
                     "ConnectionStatus Remote host disconnected. 0 OK\nPITrail 2 Disconnected.\n"),
            std::string::npos)
      << all;
}

// Verify after 40,000 recipients: the To entries go in one pass and no
// entry is read by a walk from the first (it took 37 s), so the call ends
// at once with the refused connect.
TEST(SmtpComponentConnect, VerifyAfterFortyThousandRecipientsCostsLinearTime) {
  Host h;
  std::string to;
  for (int i = 0; i < 40000; ++i) to += (i > 0 ? ", r" : "r") + std::to_string(i) + "@y.example";
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_SENDTO, to), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_CC, "cc@y.example"), 0);
  // 40000 To entries and one Cc. The last To entry is therefore index 39999, and the Cc sits at
  // 40000.
  ASSERT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT), 40001);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 39999), "r39999@y.example");
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MAILSERVER, "127.0.0.1"), 0);
  // A closed port refuses the connect right away. An address that does not answer could use up the
  // timeout of 5 seconds and break the limit of 2.
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MAILPORT, net_test::ClosedLoopbackPort()), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_TIMEOUT, 5), 0);
  EXPECT_NE(h.Do(VELQUOR_SMTP_METHOD_VERIFY, {"v@y.example"}), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0);
  // Verify puts its address in place of the To entries even though the connect fails. The 40000
  // entries go, the Cc moves to index 0 and the verified address follows at 1.
  ASSERT_EQ(h.Int(VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 0), "cc@y.example");
  EXPECT_EQ(h.Text(VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS, 1), "v@y.example");
}

TEST(SmtpComponentConnect, ARefusedConnectIsAnErrorEvent) {
  // A port that nothing listens on: bound, then closed again.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still 0 here, which makes the system pick a free one. The socket never listens.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  // Reads back the port the system picked, in network byte order; ntohs turns it round before it
  // is set.
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(probe);
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MAILSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MAILPORT, ntohs(address.sin_port)), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_TIMEOUT, 5), 0);
  EXPECT_NE(h.Do(VELQUOR_SMTP_METHOD_CONNECT), 0);
  // The failure is reported twice, by the return code of Connect and by an Error event that
  // carries 162 and the reason.
  EXPECT_NE(h.Joined().find("Error 162 Failed to connect: "), std::string::npos) << h.Joined();
  EXPECT_EQ(h.Joined().find("PITrail 2 Connected."), std::string::npos) << h.Joined();
}

TEST_F(SmtpComponentSend, AFailingErrorHandlerRaisesNoSecondError) {
  START_SINK();
  Host h;
  Prepare(h);
  // With the default True, a refused Cc recipient stops the send. Here the refusal has to be an
  // Error event while the message still goes out.
  ASSERT_EQ(h.Config("StopOnCcErrors=False"), "");
  // The sink answers this address with 452, as the text expected below shows.
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_CC, "full@y.example"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MESSAGETEXT, "hi"), 0);
  // Each Error event now fails. If that raised an Error in turn, the count below would be above 1.
  h.failError = 9;
  ASSERT_EQ(h.Do(VELQUOR_SMTP_METHOD_SEND), 0) << h.LastError();
  int errors = 0;
  for (const std::string& e : h.events) errors += e.rfind("Error ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 1) << h.Joined();
  EXPECT_NE(h.Joined().find("Error 161 SMTP protocol error. 452 mailbox full.\n"), std::string::npos);
  // The handler's code is still recorded, although no event announces it.
  EXPECT_EQ(Velquor_SMTP_GetEventErrorCode(h.handle), 9);
}

// Implicit TLS with a certificate that nothing trusts: the host's Accept
// answer decides, and the engine sees it after the handler returns.
TEST(SmtpComponentTls, AcceptFromTheHandlerReachesTheEngine) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  for (int accept : {1, 0}) {
    // Each answer gets its own peer, as the script serves one connection: TLS first, then the
    // greeting, one command answered with 250 and one with 221.
    ScriptedPeer peer(folder, R"(
tls()
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"250 peer\r\n")
log(line())
c.sendall(b"221 bye\r\n")
)");
    REQUIRE_PEER(peer);
    Host h;
    // Set before Connect, since the certificate event arrives during that call. The 0 is written
    // into Accept as an answer; it is not the same as -1, which leaves the slot alone.
    h.acceptCertificate = accept;
    ASSERT_EQ(h.SetText(VELQUOR_SMTP_PROP_MAILSERVER, "127.0.0.1"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_MAILPORT, peer.port()), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_SSLSTARTMODE, 1), 0);
    // The script has no step for a login: the command after the one answered with 250 must already
    // be the closing one.
    ASSERT_EQ(h.SetInt(VELQUOR_SMTP_PROP_AUTHMECHANISM, 3), 0);
    int rc = h.Do(VELQUOR_SMTP_METHOD_CONNECT);
    const std::string all = h.Joined();
    // Accept comes in as 0 in both rounds, because the certificate is not trusted; the difference
    // lies in what the handler writes back.
    EXPECT_NE(all.find("SSLServerAuthentication 0 cert\n"), std::string::npos) << accept << "\n" << all;
    if (accept == 1) {
      EXPECT_EQ(rc, 0) << h.LastError() << "\n" << all;
      EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_CONNECTED), 1);
      EXPECT_NE(h.Text(VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECT), "");
      EXPECT_EQ(h.Do(VELQUOR_SMTP_METHOD_DISCONNECT), 0);
    } else {
      // A refused certificate fails the connect and leaves nothing connected, so this round has no
      // Disconnect.
      EXPECT_NE(rc, 0) << all;
      EXPECT_EQ(h.Int(VELQUOR_SMTP_PROP_CONNECTED), 0);
    }
  }
}

}  // namespace
}  // namespace velquor
