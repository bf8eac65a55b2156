// The XMPP component through its exported functions: its numbers, creation
// defaults, the properties that refuse, clamp or derive what they give, the
// settings through the Config method, and two components exchanging a
// subscription, presence and a message through prosody as a host sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "messaging/xmpp/prosody_peer.h"
#include "velquor/messaging/xmpp.h"

namespace velquor {
namespace {

// Integers travel in the pointer-sized argument slots as the value itself, not as an address, so
// the result must not be dereferenced.
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one component and records its events as lines of text that tests search with Saw. The
// component holds this object's address as its event context, and the destructor destroys the
// handle, so a Host must stay where it is: a copy would share the handle and destroy it twice.
struct Host {
  std::vector<std::string> events;
  int acceptSubscription = 1;
  // Runs inside calls into the component, such as DoEvents or Connect. The meaning of each argv
  // slot depends on the event id; ids without a case are ignored and also return 0.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(argv[i] != nullptr ? static_cast<const char*>(argv[i]) : ""); };
    switch (id) {
      case VELQUOR_XMPP_EVENT_SUBSCRIPTIONREQUEST:
        h.events.push_back("SubscriptionRequest " + text(0) + "@" + text(1));
        argv[2] = IntArg(h.acceptSubscription);  // by-reference ints come back in their slot
        return 0;
      case VELQUOR_XMPP_EVENT_PRESENCE:
        h.events.push_back("Presence " + text(0) + "@" + text(1) + "/" + text(2) + " " + num(3) + " " + text(4));
        return 0;
      case VELQUOR_XMPP_EVENT_MESSAGEIN:
        // Gives for example "MessageIn <id> alice@localhost 1 hello <bob>": slot 0 is the id, 4
        // the message type and 7 the text.
        h.events.push_back("MessageIn " + text(0) + " " + text(1) + "@" + text(2) + " " + num(4) + " " + text(7));
        return 0;
      case VELQUOR_XMPP_EVENT_BUDDYUPDATE:
        h.events.push_back("BuddyUpdate " + num(0));
        return 0;
      case VELQUOR_XMPP_EVENT_SYNC:
        h.events.push_back("Sync");
        return 0;
      case VELQUOR_XMPP_EVENT_CONNECTED:
        h.events.push_back("Connected " + num(0));
        return 0;
      case VELQUOR_XMPP_EVENT_DISCONNECTED:
        h.events.push_back("Disconnected " + num(0));
        return 0;
      default:
        return 0;
    }
  }
  Host() : handle(Velquor_XMPP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_XMPP_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // A getter has no return code. A failed read shows only in the last error, so a test that cares
  // must ask for that as well.
  int64_t Int(int property, int index = 0) {
    return reinterpret_cast<intptr_t>(Velquor_XMPP_Get(handle, property, index, nullptr, nullptr));
  }
  std::string Text(int property, int index = 0) {
    const char* text = static_cast<const char*>(Velquor_XMPP_Get(handle, property, index, nullptr, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value, int index = 0) {
    return Velquor_XMPP_Set(handle, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_XMPP_Set(handle, property, index, value.c_str(), 0);
  }
  // Calls a method whose arguments are all texts. The argument vector gets one slot more than the
  // count passed, and the method's answer comes back there: for {"bob"} the count is 1 and the
  // answer is read from argv[1]. args is taken by value because argv needs mutable pointers, which
  // stay valid until the call returns.
  int Do(int method, std::vector<std::string> args = {}, std::string* answer = nullptr) {
    std::vector<void*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<int> lens(argv.size(), 0);
    const int rc = Velquor_XMPP_Do(handle, method, static_cast<int>(args.size()), argv.data(), lens.data(), nullptr);
    if (answer != nullptr) *answer = argv.back() != nullptr ? static_cast<const char*>(argv.back()) : "";
    return rc;
  }
  // Takes "Name" to read a setting or "Name=value" to write it. A failure is folded into the
  // returned text, so a single comparison checks both the outcome and the error message.
  std::string Config(const std::string& setting) {
    std::string answer;
    if (Do(VELQUOR_XMPP_METHOD_CONFIG, {setting}, &answer) != 0) return "(failed) " + LastError();
    return answer;
  }
  std::string LastError() { return Velquor_XMPP_GetLastError(handle); }
  // Matches part of any event since creation, as events are never cleared. To wait for something
  // new, a test needs a piece that no earlier event contained.
  bool Saw(const std::string& piece) const {
    for (const std::string& e : events) {
      if (e.find(piece) != std::string::npos) return true;
    }
    return false;
  }

  // Declared last, so that events and acceptSubscription are already constructed when the
  // constructor hands this object to Velquor_XMPP_Create.
  void* handle;
};

// The constants are compared with literals so that renumbering them in the header fails here.
TEST(XmppComponent, NumbersAndDefaults) {
  EXPECT_EQ(VELQUOR_XMPP_PROP_USERINFOVALUE, 121);
  EXPECT_EQ(VELQUOR_XMPP_METHOD_UPDATEBUDDYGROUP, 27);
  EXPECT_EQ(VELQUOR_XMPP_EVENT_TRANSFER, 17);
  Host h;
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_IMPORT), 5222);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_SSLSTARTMODE), 3);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_SSLENABLED), 0);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_PRESENCE), 1);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_STATUS), "Available for Chat.");
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_RESOURCE), "Velquor XMPP Agent");
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_AUTHMETHODS), "*");
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_BUDDYCOUNT), 0);
}

// One component goes through all the steps, so later checks build on the state and the last error
// left by earlier ones.
TEST(XmppComponent, PropertiesThatDeriveRefuseOrClamp) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_IMSERVER, "im.example"), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_SERVERDOMAIN), "im.example");
  // A full address is split at '@' and '/' into User, UserDomain and Resource.
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_USER, "carol@example.org/phone"), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_USER), "carol");
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_USERDOMAIN), "example.org");
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_RESOURCE), "phone");

  // The built-in provider's hosts bring its domain, in any letter case.
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_IMSERVER, "Talk.Google.com"), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_SERVERDOMAIN), "gmail.com");
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_IMSERVER, "im.example"), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_SERVERDOMAIN), "im.example");

  struct Mode {
    int mode;
    int port;
  };
  // Mode 1 comes twice so that the return from 5223 to 5222 is seen for mode 0 and for mode 2;
  // mode 3 then keeps 5222.
  for (const Mode m : {Mode{1, 5223}, Mode{0, 5222}, Mode{1, 5223}, Mode{2, 5222}, Mode{3, 5222}}) {
    ASSERT_EQ(h.SetInt(VELQUOR_XMPP_PROP_SSLSTARTMODE, m.mode), 0);
    EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_IMPORT), m.port) << m.mode;
  }
  ASSERT_EQ(h.SetInt(VELQUOR_XMPP_PROP_TIMEOUT, 3000000), 0);
  // 2147483 is the largest number of seconds whose milliseconds still fit a 32-bit int: 2147483000
  // is below 2147483647, while 2147484000 is above it.
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_TIMEOUT), 2147483);

  for (int readOnly : {VELQUOR_XMPP_PROP_BUDDYCOUNT, VELQUOR_XMPP_PROP_BUDDYGROUP, VELQUOR_XMPP_PROP_BUDDYID,
                       VELQUOR_XMPP_PROP_BUDDYREALNAME, VELQUOR_XMPP_PROP_BUDDYSUBSCRIPTION,
                       VELQUOR_XMPP_PROP_CONNECTED, VELQUOR_XMPP_PROP_PRESENCE, VELQUOR_XMPP_PROP_STATUS,
                       VELQUOR_XMPP_PROP_SSLSERVERCERTSUBJECT, 122}) {
    EXPECT_EQ(h.SetInt(readOnly, 1), -1) << readOnly;
  }

  // Indexes outside the roster and the UserInfo list.
  EXPECT_EQ(Velquor_XMPP_CheckIndex(h.handle, VELQUOR_XMPP_PROP_BUDDYID, 0), 280);
  EXPECT_EQ(h.LastError(), "Invalid Buddy index");
  EXPECT_EQ(Velquor_XMPP_CheckIndex(h.handle, VELQUOR_XMPP_PROP_USERINFOFIELD, 0), 280);
  EXPECT_EQ(h.LastError(), "Invalid UserInfo index.");
  EXPECT_EQ(Velquor_XMPP_CheckIndex(h.handle, VELQUOR_XMPP_PROP_IMSERVER, 7), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_BUDDYID, 0), "");
  // The same bad index gives 280 from CheckIndex but 432 from the setter, with the same text.
  EXPECT_EQ(h.SetText(VELQUOR_XMPP_PROP_BUDDYNICKNAME, "x", 0), 432);
  EXPECT_EQ(h.LastError(), "Invalid Buddy index");
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_USERINFOVALUE, 0), "");
  // The code was already 432 from the nickname above; the new text is what shows that the failed
  // read set an error of its own.
  EXPECT_EQ(Velquor_XMPP_GetLastErrorCode(h.handle), 432);
  EXPECT_EQ(h.LastError(), "Invalid UserInfo index.");

  // UserInfo: at most 13 entries; setUserInfo finds a field in any case.
  EXPECT_EQ(h.SetInt(VELQUOR_XMPP_PROP_USERINFOCOUNT, 14), 432);
  EXPECT_EQ(h.LastError(), "Count must be between 0 and 13");
  ASSERT_EQ(h.SetInt(VELQUOR_XMPP_PROP_USERINFOCOUNT, 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_USERINFOFIELD, "email", 0), 0);
  // "Email" finds the entry "email" and fills its value, while "name" below matches nothing and is
  // appended, which takes the count from 1 to 2.
  ASSERT_EQ(h.Do(VELQUOR_XMPP_METHOD_SETUSERINFO, {"Email", "c@example.org"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_XMPP_METHOD_SETUSERINFO, {"name", "Carol"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_USERINFOCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_USERINFOVALUE, 0), "c@example.org");
  EXPECT_EQ(h.Config("UserInfoList"), "0 1");

  // The numbers without a method succeed without effect; sendFile needs a file.
  EXPECT_EQ(h.Do(21), 0);
  EXPECT_EQ(h.Do(22), 0);
  EXPECT_EQ(h.Do(VELQUOR_XMPP_METHOD_SENDFILE, {"bob"}), 610);
  EXPECT_EQ(h.LastError(), "LocalFile cannot be empty.");
  // changePresence while disconnected only stores.
  void* args[3] = {IntArg(3), nullptr, nullptr};
  int lens[3] = {0, 0, 0};
  // Called directly because Host::Do passes only texts and the first argument here is an integer.
  // The status argument is null, and the status then reads as the text that goes with presence 3.
  // The third slot is the one for an answer, outside the count of 2.
  ASSERT_EQ(Velquor_XMPP_Do(h.handle, VELQUOR_XMPP_METHOD_CHANGEPRESENCE, 2, args, lens, nullptr), 0);
  EXPECT_EQ(h.Int(VELQUOR_XMPP_PROP_PRESENCE), 3);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_STATUS), "Extended Away.");
}

TEST(XmppComponent, EverySettingAnswers) {
  Host h;
  const char* names[] = {"MessageXML", "Domain", "ServerDomain", "AuthDomain", "IgnoreSubscriptionRequests",
                         "AuthorizationIdentity", "DefaultAuthMethods", "UseCompression",
                         "SendSubscriptionResponse", "FireAsMessage", "EscapeNameAndGroup", "FacebookAccessToken",
                         "AccessToken", "FacebookAppId", "ClientId", "RetrieveRoster", "IgnorePresence",
                         "ParseHTML", "Overwrite", "BlockSize", "EnableMessageDeliveryReceipts",
                         "MessageDeliveryReceiptId", "MessageId", "UserInfoList"};
  for (const char* name : names) EXPECT_EQ(h.Config(name).find("(failed)"), std::string::npos) << name;
  EXPECT_EQ(h.Config("BuddyRealName[0]=x"), "(failed) Setting is read-only.");
  // This name can be read, as the loop above shows, yet writing it is reported as an unknown
  // setting and not as a read-only one.
  EXPECT_EQ(h.Config("MessageDeliveryReceiptId=x"), "(failed) Unknown config setting.");
  EXPECT_EQ(h.Config("ParseHTML=true"), "");
  // With ParseHTML on, setting the HTML also derives the plain text: the paragraph gives two line
  // ends, and the non-breaking space with the space after it becomes one space.
  ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_MESSAGEHTML, "<p>a&nbsp; b</p>"), 0);
  EXPECT_EQ(h.Text(VELQUOR_XMPP_PROP_MESSAGETEXT), "\r\n\r\na b");
}

// Each test gets a prosody of its own. A skip in SetUp keeps the test body from running, so the
// body can rely on a listening server.
class XmppComponentProsody : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!peer_.Start(&why)) GTEST_SKIP() << why;
  }
  // Points a component at the peer's plain port. Setting the server also sets ServerDomain, which
  // has to be the peer's virtual host "localhost". A failed ASSERT leaves only this helper, not
  // the calling test.
  void Prepare(Host& h) {
    ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_IMSERVER, "localhost"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_XMPP_PROP_IMPORT, peer_.port()), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_XMPP_PROP_TIMEOUT, 10), 0);
    ASSERT_EQ(h.SetText(VELQUOR_XMPP_PROP_AUTHMETHODS, "SASL/PLAIN"), 0);
  }
  // Drives both components in turn on one thread, since a step on one side often waits for the
  // other to read and answer. The condition is checked before the first pass, and the ten-second
  // limit only between passes, so a slow DoEvents can overrun it.
  static bool PumpUntil(Host& a, Host& b, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      a.Do(VELQUOR_XMPP_METHOD_DOEVENTS);
      b.Do(VELQUOR_XMPP_METHOD_DOEVENTS);
    }
    return true;
  }
  xmpp_test::ProsodyPeer peer_;
};

TEST_F(XmppComponentProsody, SubscriptionPresenceAndMessage) {
  Host alice;
  Host bob;
  Prepare(alice);
  Prepare(bob);
  ASSERT_EQ(alice.Do(VELQUOR_XMPP_METHOD_CONNECTTO, {"alice", "secret1"}), 0) << alice.LastError();
  ASSERT_EQ(bob.SetText(VELQUOR_XMPP_PROP_USER, "bob"), 0);
  ASSERT_EQ(bob.SetText(VELQUOR_XMPP_PROP_PASSWORD, "s3cr3t"), 0);
  // bob logs in through properties and Connect, alice through ConnectTo with arguments, so both
  // ways are covered.
  ASSERT_EQ(bob.Do(VELQUOR_XMPP_METHOD_CONNECT), 0) << bob.LastError();
  EXPECT_EQ(alice.Int(VELQUOR_XMPP_PROP_CONNECTED), 1);
  // Checked without pumping: these events must have been fired by the time ConnectTo returned.
  EXPECT_TRUE(alice.Saw("Connected 0"));
  EXPECT_TRUE(alice.Saw("Sync"));
  // The user cannot be changed while connected.
  EXPECT_EQ(alice.SetText(VELQUOR_XMPP_PROP_USER, "other"), 602);

  // bob refuses through the event's accept argument: alice sees him unsubscribed.
  bob.acceptSubscription = 0;
  ASSERT_EQ(alice.Do(VELQUOR_XMPP_METHOD_SUBSCRIBETO, {"bob"}), 0);
  // alice's presence of bob may come before bob's pass has read the
  // request, so the pump waits for both.
  ASSERT_TRUE(PumpUntil(alice, bob, [&] {
    return alice.Saw("Presence bob@localhost/ 0 Offline.") && bob.Saw("SubscriptionRequest alice@localhost");
  })) << alice.Saw("Presence bob@localhost/ 0 Offline.") << " " << bob.events.size();
  bob.acceptSubscription = 1;
  ASSERT_EQ(alice.Do(VELQUOR_XMPP_METHOD_SUBSCRIBETO, {"bob"}), 0);
  // Presence 1 together with the default resource tells this event from the "0 Offline." one that
  // the refusal left in the list.
  ASSERT_TRUE(PumpUntil(alice, bob, [&] { return alice.Saw("Presence bob@localhost/Velquor XMPP Agent 1"); }));
  // The roster entry may change later than the presence arrives, so it gets a wait of its own
  // before index 0 is read.
  ASSERT_TRUE(PumpUntil(alice, bob, [&] { return alice.Int(VELQUOR_XMPP_PROP_BUDDYSUBSCRIPTION, 0) == 1; }));
  EXPECT_EQ(alice.Text(VELQUOR_XMPP_PROP_BUDDYID, 0), "bob@localhost");
  ASSERT_EQ(alice.SetText(VELQUOR_XMPP_PROP_BUDDYNICKNAME, "Bobby", 0), 0);
  EXPECT_EQ(alice.Text(VELQUOR_XMPP_PROP_BUDDYNICKNAME, 0), "Bobby");

  ASSERT_EQ(alice.SetInt(VELQUOR_XMPP_PROP_MESSAGETYPE, 1), 0);
  // The angle brackets check that the text is escaped on the way out and restored on arrival.
  ASSERT_EQ(alice.SetText(VELQUOR_XMPP_PROP_MESSAGETEXT, "hello <bob>"), 0);
  std::string id;
  ASSERT_EQ(alice.Do(VELQUOR_XMPP_METHOD_SENDMESSAGE, {"bob"}, &id), 0) << alice.LastError();
  EXPECT_EQ(id.substr(0, 11), "XMPPMessage");
  // The id that SendMessage answered must be the one bob's event carries, and the 1 is the message
  // type set above.
  ASSERT_TRUE(PumpUntil(alice, bob, [&] { return bob.Saw("MessageIn " + id + " alice@localhost 1 hello <bob>"); }));

  ASSERT_EQ(alice.Do(VELQUOR_XMPP_METHOD_DISCONNECT), 0);
  EXPECT_EQ(alice.Int(VELQUOR_XMPP_PROP_CONNECTED), 0);
  EXPECT_TRUE(alice.Saw("Disconnected 0"));
  ASSERT_EQ(bob.Do(VELQUOR_XMPP_METHOD_DISCONNECT), 0);
}

}  // namespace
}  // namespace velquor
