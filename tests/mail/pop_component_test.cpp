// The POP component through its exported functions: its numbers, creation
// defaults, the properties that refuse or transform what they are given,
// and a session against the scripted peer with the events as the host sees
// them and the query methods' results.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mail/pop_client_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "velquor/mail/pop.h"

namespace velquor {
namespace {

void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

struct Host {
  std::vector<std::string> events;
  // Called at each PITrail line the server sent (the calls from a handler).
  std::function<void(const std::string&)> onReply;
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_POP_EVENT_PITRAIL:
        if (h.onReply && reinterpret_cast<intptr_t>(argv[0]) == 1) h.onReply(text(1));
        return 0;
      case VELQUOR_POP_EVENT_HEADER:
        h.events.push_back("Header " + text(0) + ": " + text(1));
        return 0;
      case VELQUOR_POP_EVENT_MESSAGELIST:
        h.events.push_back("MessageList " + num(0) + " " + text(1) + " " + num(2));
        return 0;
      case VELQUOR_POP_EVENT_STARTTRANSFER:
        h.events.push_back("StartTransfer " + num(0));
        return 0;
      case VELQUOR_POP_EVENT_ENDTRANSFER:
        h.events.push_back("EndTransfer " + num(0));
        return 0;
      case VELQUOR_POP_EVENT_TRANSFER:
        h.events.push_back("Transfer " + num(0) + " " + std::to_string(*static_cast<int64_t*>(argv[1])) + " " + num(2) +
                           " " + std::string(static_cast<const char*>(argv[3]), lens[3]) + " " + num(4));
        return 0;
      case VELQUOR_POP_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        return 0;
      default:
        return 0;
    }
  }
  Host() : handle(Velquor_POP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_POP_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_POP_Get(handle, property, index, &length, nullptr));
  }
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_POP_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value) { return Velquor_POP_Set(handle, property, 0, IntArg(value), 0); }
  int SetText(int property, const std::string& value) { return Velquor_POP_Set(handle, property, 0, value.c_str(), 0); }
  // A method without arguments; its text result in *answer, its number in *number.
  int Do(int method, std::string* answer = nullptr, int64_t* number = nullptr) {
    void* args[1] = {nullptr};
    int lens[1] = {0};
    const int rc = Velquor_POP_Do(handle, method, 0, args, lens, number);
    if (answer != nullptr) *answer = args[0] != nullptr ? static_cast<const char*>(args[0]) : "";
    return rc;
  }
  std::string Config(const std::string& setting) {
    std::string s = setting;
    void* args[2] = {s.data(), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_POP_Do(handle, VELQUOR_POP_METHOD_CONFIG, 1, args, lens, nullptr) != 0) return "(failed)";
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  int Code() { return Velquor_POP_GetLastErrorCode(handle); }
  std::string LastError() { return Velquor_POP_GetLastError(handle); }
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  void* handle;
};

TEST(PopComponent, NumbersAndCreationDefaults) {
  EXPECT_EQ(VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, 37);
  EXPECT_EQ(VELQUOR_POP_PROP_SSLCERTSUBJECT, 89);
  EXPECT_EQ(VELQUOR_POP_PROP_SSLSERVERCERTENCODED, 119);
  EXPECT_EQ(VELQUOR_POP_PROP_USER, 122);
  EXPECT_EQ(VELQUOR_POP_METHOD_SETMESSAGESTREAM, 18);
  EXPECT_EQ(VELQUOR_POP_EVENT_TRANSFER, 10);
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_POP_PROP_MAILPORT, 110},    {VELQUOR_POP_PROP_TIMEOUT, 60},      {VELQUOR_POP_PROP_SSLSTARTMODE, 3},
      {VELQUOR_POP_PROP_SSLENABLED, 0},    {VELQUOR_POP_PROP_AUTHMECHANISM, 0}, {VELQUOR_POP_PROP_MESSAGENUMBER, 1},
      {VELQUOR_POP_PROP_MAXLINES, 0},      {VELQUOR_POP_PROP_IDLE, 1},          {VELQUOR_POP_PROP_CONNECTED, 0},
      {VELQUOR_POP_PROP_INCLUDEHEADERS, 0}, {VELQUOR_POP_PROP_MESSAGECOUNT, 0}, {VELQUOR_POP_PROP_FIREWALLTYPE, 0},
      {VELQUOR_POP_PROP_SSLPROVIDER, 0},
  };
  for (const auto& n : kNumbers) EXPECT_EQ(h.Int(n.property), n.value) << n.property;
  for (int property : {VELQUOR_POP_PROP_MAILSERVER, VELQUOR_POP_PROP_USER, VELQUOR_POP_PROP_PASSWORD,
                       VELQUOR_POP_PROP_LOCALFILE, VELQUOR_POP_PROP_MESSAGETEXT, VELQUOR_POP_PROP_LASTREPLY}) {
    EXPECT_EQ(h.Text(property), "") << property;
  }
  EXPECT_EQ(h.Config("AutoDecodeSubject"), "True");
  EXPECT_EQ(h.Config("GetMessageSize"), "0");
  EXPECT_EQ(h.Config("AllowTerminationOctetInBody"), "0");
  EXPECT_EQ(h.Config("BuildInfo"), "24.0.9357");

  // The default is 60 seconds, whatever TimeoutInMilliseconds was.
  PopClientEngine e;
  e.TimeoutInMilliseconds = true;
  e.ApplyComponentDefaults();
  EXPECT_EQ(e.Timeout, 60000);
}

TEST(PopComponent, PropertiesThatRefuseOrTransform) {
  Host h;
  for (int property : {VELQUOR_POP_PROP_CONNECTED, VELQUOR_POP_PROP_IDLE, VELQUOR_POP_PROP_MESSAGE,
                       VELQUOR_POP_PROP_MESSAGECOUNT, VELQUOR_POP_PROP_MESSAGEHEADERFIELD,
                       VELQUOR_POP_PROP_SSLSERVERCERTSUBJECT, 123}) {
    EXPECT_EQ(h.SetInt(property, 1), -1) << property;
  }
  ASSERT_EQ(h.SetInt(VELQUOR_POP_PROP_AUTHMECHANISM, 3), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_POP_PROP_AUTHMECHANISM, 6), VELQUOR_POP_ERR_NOT_AVAILABLE);
  EXPECT_EQ(h.LastError(), "This functionality is not available in the Unix edition.");
  EXPECT_EQ(h.Int(VELQUOR_POP_PROP_AUTHMECHANISM), 3);
  for (int index : {-1, 0}) {
    EXPECT_EQ(h.Text(VELQUOR_POP_PROP_MESSAGEHEADERFIELD, index), "");
    EXPECT_EQ(h.Code(), 432) << index;
  }
  EXPECT_EQ(Velquor_POP_CheckIndex(h.handle, VELQUOR_POP_PROP_MESSAGERECIPIENTTYPE, 0), 280);
  ASSERT_EQ(h.SetInt(VELQUOR_POP_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(h.Int(VELQUOR_POP_PROP_TIMEOUT), 2147483);
  ASSERT_EQ(h.SetInt(VELQUOR_POP_PROP_SSLSTARTMODE, 2), 0);
  EXPECT_EQ(h.Int(VELQUOR_POP_PROP_SSLENABLED), 1);
  // Without a result pointer the size queries run nothing.
  void* args[1] = {nullptr};
  int lens[1] = {0};
  EXPECT_EQ(Velquor_POP_Do(h.handle, VELQUOR_POP_METHOD_QUERYTOTALSIZE, 0, args, lens, nullptr), -1);
}

class PopComponentSession : public ::testing::Test {
 protected:
  bool StartPeer(std::vector<std::string> steps) {
    if (!folder_.ok()) return false;
    steps.insert(steps.begin(), std::string(VELQUOR_TEST_DATA) + "/../mail/pop_script.py");
    steps.insert(steps.begin(), "/usr/bin/python3");
    if (!peer_.Start(steps, folder_.File("peer.out"))) return false;
    port_ = peer_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  // Logs in to the peer as ann with the password pw; the first failing code.
  int Connect(Host& h) {
    int rc = h.SetText(VELQUOR_POP_PROP_MAILSERVER, "127.0.0.1");
    if (rc == 0) rc = h.SetInt(VELQUOR_POP_PROP_MAILPORT, port_);
    if (rc == 0) rc = h.SetText(VELQUOR_POP_PROP_USER, "ann");
    if (rc == 0) rc = h.SetText(VELQUOR_POP_PROP_PASSWORD, "pw");
    return rc != 0 ? rc : h.Do(VELQUOR_POP_METHOD_CONNECT);
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess peer_;
  int port_ = 0;
};

// The events of a retrieve and a listing, and the queries' errors returned.
TEST_F(PopComponentSession, EventsAndQueries) {
  if (!StartPeer({"send:+OK ready\\r\\n", "expect:USER ann", "send:+OK\\r\\n", "expect:PASS pw", "send:+OK\\r\\n",
                  "expect:RETR 1", "send:+OK\\r\\nSubject: =?UTF-8?Q?caf=C3=A9?=\\r\\nTo: bo@y.example\\r\\n\\r\\n..a\\r\\n.\\r\\n",
                  "expect:UIDL", "send:+OK\\r\\n1 abc\\r\\n2 def\\r\\n.\\r\\n", "expect:LIST 1",
                  "send:-ERR no such message\\r\\n", "expect:UIDL 1", "send:-ERR no\\r\\n", "expect:STAT",
                  "send:-ERR busy\\r\\n", "expect:RSET", "send:+OK\\r\\n", "expect:QUIT", "send:+OK\\r\\n"})) {
    GTEST_SKIP() << "python3 could not start the scripted peer: " << peer_.Why();
  }
  Host h;
  ASSERT_EQ(Connect(h), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_POP_METHOD_RETRIEVE), 0) << h.LastError();
  EXPECT_EQ(h.Joined(),
            "Header Subject: =?UTF-8?Q?caf=C3=A9?=\nHeader To: bo@y.example\nStartTransfer 1\nTransfer 1 56 0 .a 1\n"
            "EndTransfer 1\n");
  EXPECT_EQ(h.Text(VELQUOR_POP_PROP_MESSAGESUBJECT), "caf\xC3\xA9");
  EXPECT_EQ(h.Int(VELQUOR_POP_PROP_MESSAGERECIPIENTCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_POP_PROP_MESSAGERECIPIENTADDRESS, 0), "bo@y.example");
  EXPECT_EQ(h.Text(VELQUOR_POP_PROP_MESSAGEHEADERSSTRING), "Subject: =?UTF-8?Q?caf=C3=A9?=\r\nTo: bo@y.example\r\n");
  h.events.clear();
  ASSERT_EQ(h.Do(VELQUOR_POP_METHOD_LISTMESSAGEUIDS), 0);
  EXPECT_EQ(h.Joined(), "MessageList 1 abc 0\nMessageList 2 def 0\n");
  // A query that the server refuses returns its error.
  int64_t size = -5;
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_QUERYMESSAGESIZE, nullptr, &size), VELQUOR_POP_ERR_PROTOCOL);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(h.LastError(), "-ERR no such message");
  std::string uid = "x";
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_QUERYMESSAGEUID, &uid), VELQUOR_POP_ERR_PROTOCOL);
  EXPECT_EQ(uid, "");
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_QUERYTOTALSIZE, nullptr, &size), VELQUOR_POP_ERR_PROTOCOL);
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_RESET), 0);
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_DISCONNECT), 0);
  EXPECT_EQ(peer_.Output().find("UNEXPECTED"), std::string::npos) << peer_.Output();
}

// A query's command (the STAT behind MessageCount, LIST n, UIDL n) runs as
// an action: a command asked for from a handler of its reply is refused
// with 174 before anything is sent, and the query reads its own reply
// (before, a Retrieve there ran, and STAT read "+OK message" as its count:
// 171 with a count of 0). The query then ends as without the nested call,
// with no failure text.
TEST_F(PopComponentSession, ACommandFromAQuerysReplyIsRefused) {
  if (!StartPeer({"send:+OK ready\\r\\n", "expect:USER ann", "send:+OK\\r\\n", "expect:PASS pw", "send:+OK\\r\\n",
                  "expect:STAT", "send:+OK 2 320\\r\\n", "expect:LIST 1", "send:+OK 1 120\\r\\n", "expect:UIDL 1",
                  "send:+OK 1 abc\\r\\n", "expect:QUIT", "send:+OK\\r\\n"})) {
    GTEST_SKIP() << "python3 could not start the scripted peer: " << peer_.Why();
  }
  Host h;
  ASSERT_EQ(Connect(h), 0) << h.LastError();
  int nested = -1;
  std::string nestedText;
  h.onReply = [&](const std::string&) {
    nested = h.Do(VELQUOR_POP_METHOD_RETRIEVE);
    nestedText = h.LastError();
  };
  const struct {
    const char* query;
    std::function<std::string()> run;
    const char* result;
  } queries[] = {
      {"MessageCount", [&] { return std::to_string(h.Int(VELQUOR_POP_PROP_MESSAGECOUNT)); }, "2"},
      {"QueryMessageSize",
       [&] {
         int64_t size = -1;
         const int rc = h.Do(VELQUOR_POP_METHOD_QUERYMESSAGESIZE, nullptr, &size);
         return std::to_string(rc) + " " + std::to_string(size);
       },
       "0 120"},
      {"QueryMessageUID",
       [&] {
         std::string uid;
         const int rc = h.Do(VELQUOR_POP_METHOD_QUERYMESSAGEUID, &uid);
         return std::to_string(rc) + " " + uid;
       },
       "0 abc"},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.query);
    nested = -1;
    EXPECT_EQ(q.run(), q.result);
    EXPECT_EQ(nested, VELQUOR_POP_ERR_BUSY);
    EXPECT_EQ(nestedText, "Busy performing current action.");
    EXPECT_EQ(h.Code(), 0);
    EXPECT_EQ(h.LastError(), "");
  }
  h.onReply = nullptr;
  EXPECT_EQ(h.Do(VELQUOR_POP_METHOD_DISCONNECT), 0);
  EXPECT_EQ(peer_.Output().find("UNEXPECTED"), std::string::npos) << peer_.Output();
}

}  // namespace
}  // namespace velquor
