// Two XMPP engines talking to each other through prosody: roster edits and
// pushes, subscriptions and presence, messages with delivery receipts,
// in-band registration and file transfer over in-band bytestreams.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

#include "foundation/io/file_paths.h"
#include "messaging/xmpp/prosody_peer.h"
#include "messaging/xmpp/xmpp_recording_engine.h"
#include "net/client/scripted_peer.h"
#include "net/client/tls_client_socket.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;
using xmpp_test::RecordingEngine;

// Resource part of alice's and bob's full JIDs. The tests set no resource for these two, so
// expectations such as "bob@localhost/Velquor XMPP Agent" rest on the engine using this same text
// by itself.
constexpr char kAgent[] = "Velquor XMPP Agent";

// Each test gets a fixture object of its own and so a newly started peer, which lets a test count
// roster entries from zero. Derived fixtures change the server's configuration through Modules()
// and Settings().
class XmppProsodyIm : public ::testing::Test {
 protected:
  // A peer that does not start skips the test with the reason instead of failing it. The two
  // virtual calls belong here and not in a constructor, where the overrides of a derived fixture
  // would not be reached.
  void SetUp() override {
    std::string why;
    if (!peer_.Start(&why, Modules(), Settings())) GTEST_SKIP() << why;
  }
  virtual std::string Modules() const { return ""; }
  virtual std::string Settings() const { return ""; }

  // Everything an engine needs before it connects, without connecting. Tests that register, or
  // that let SendMessage log in by itself, call this directly. An ASSERT in here leaves only this
  // helper, so a caller that must stop has to check for the failure itself.
  void Prepare(RecordingEngine& e) {
    ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
    e.RemotePort = peer_.port();
    e.IMServer.Assign("localhost");
    e.SetTimeout(10, true);
    ASSERT_EQ(e.SetAuthMethods("SASL/PLAIN", e.authMethods), 0);
  }
  // Logs in; the failure text otherwise.
  std::string Login(RecordingEngine& e, const char* user, const char* password) {
    // The user and password are not part of Prepare; Connect takes them below.
    Prepare(e);
    if (::testing::Test::HasFatalFailure()) return "prepare failed";
    const int rc = e.Connect(user, password);
    // Success is the empty string, so that ASSERT_EQ(Login(...), "") prints the code, the error
    // text and the trail when the login fails.
    return rc == 0 ? "" : std::to_string(rc) + " " + Str(e.lastErrorText) + "\n" + e.trail;
  }
  // Runs wait steps of every engine until done() holds; false after 10 s.
  static bool PumpUntil(const std::function<bool()>& done, std::initializer_list<RecordingEngine*> engines) {
    // All engines run on this one thread and react only while they are pumped. An engine whose
    // answer done() depends on must therefore be in the list, or the condition runs into the ten
    // seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      // The time is checked after done(), so a condition met by the last round still counts as
      // success.
      if (std::chrono::steady_clock::now() > end) return false;
      for (RecordingEngine* e : engines) {
        // Every step starts a new deadline, so the time an engine spent unpumped is not charged to
        // its next wait.
        e->StartDeadline();
        // The result is not looked at: a step that brings nothing is normal here, and a lost
        // connection shows up as done() never holding.
        e->Wait(20, e);
      }
    }
    return true;
  }
  // Finds a piece within one event line, for events whose remainder the test can't or needn't
  // foretell, such as a presence whose resource is left open.
  static bool HasEvent(const RecordingEngine& e, const std::string& piece) {
    for (const std::string& line : e.events) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  }

  xmpp_test::ProsodyPeer peer_;
};

TEST_F(XmppProsodyIm, RosterSubscriptionsAndPresence) {
  RecordingEngine alice;
  RecordingEngine bob;
  ASSERT_EQ(Login(alice, "alice", "secret1"), "");
  ASSERT_EQ(Login(bob, "bob", "s3cr3t"), "");
  EXPECT_TRUE(alice.Saw("Sync 0")) << alice.Events();
  // The login's own presence: an empty one, then show and status.
  EXPECT_TRUE(bob.SentContains("<presence><show>chat</show><status>Available for Chat.</status></presence>"));

  // add: the server's push fills the roster before the result ends the wait.
  ASSERT_EQ(alice.AddBuddy("bob", "Bob & co", "Friends,Work"), 0) << Str(alice.lastErrorText);
  // The bare name "bob" is completed with the server's domain, the ampersand is escaped, and the
  // comma-separated list becomes one group element per name.
  EXPECT_TRUE(alice.SentContains("<item jid='bob@localhost' name='Bob &amp; co'><group>Friends</group>"
                                 "<group>Work</group></item>"))
      << alice.trail;
  // The push may follow the result.
  ASSERT_TRUE(PumpUntil([&] { return alice.roster.Count() == 1; }, {&alice})) << alice.trail;
  // Index 0 is bob because the count was just seen to be 1; the later calls by index rely on that
  // too.
  EXPECT_STREQ(alice.GetBuddyId(0), "bob@localhost");
  EXPECT_STREQ(alice.GetBuddyRealName(0), "Bob & co");
  // Being on the roster is not yet a subscription; the value changes only after SubscribeTo below.
  EXPECT_EQ(alice.GetBuddySubscription(0), 0);
  EXPECT_TRUE(alice.Saw("BuddyUpdate 0 bob@localhost sub 0")) << alice.Events();
  // add again merges the buddy's groups after the new ones.
  ASSERT_EQ(alice.AddBuddy("bob", "", "Home"), 0);
  // (prosody keeps a buddy's groups in an order of its own)
  const std::string had = alice.GetBuddyGroup(0);
  // The expected stanza is built from the order the roster showed before the call: with
  // "Friends,Work" it is Home, Friends, Work. An empty real name leaves the name attribute out.
  EXPECT_TRUE(alice.SentContains("<item jid='bob@localhost'><group>Home</group><group>" +
                                 had.substr(0, had.find(',')) + "</group><group>" + had.substr(had.find(',') + 1) +
                                 "</group></item>"))
      << alice.trail;
  // 17 is the length of "Home,Friends,Work" (4 + 1 + 7 + 1 + 4), which is the same in whatever
  // order the server returns the groups.
  EXPECT_TRUE(PumpUntil([&] { return std::string(alice.GetBuddyGroup(0)).size() == 17; }, {&alice}));
  EXPECT_EQ(alice.roster.Count(), 1);

  // The subscription: bob accepts, alice's roster shows "to" and bob's presence.
  ASSERT_EQ(alice.SubscribeTo("bob"), 0);
  // Both engines are pumped, since bob has to receive the request and answer it before alice's
  // roster can change.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return alice.GetBuddySubscription(0) == kXmppSubscriptionTo && HasEvent(alice, "Presence bob@localhost/");
      },
      {&alice, &bob}))
      << alice.Events() << bob.Events();
  EXPECT_TRUE(bob.Saw("SubscriptionRequest alice@localhost")) << bob.Events();
  EXPECT_TRUE(bob.SentContains("<presence to='alice@localhost' type='subscribed'/>"));
  // Accepting is followed by a presence sent to alice directly.
  EXPECT_TRUE(bob.SentContains("<presence to='alice@localhost'/>"));

  // With no text given, the status falls back to the default for that state, here "Away.".
  ASSERT_EQ(bob.ChangePresence(2, ""), 0);
  // Checked before the next pumping, while this presence is still the last stanza bob sent.
  EXPECT_EQ(bob.sent.back(), "<presence><show>away</show><status>Away.</status></presence>");
  ASSERT_TRUE(PumpUntil([&] { return alice.Saw(std::string("Presence bob@localhost/") + kAgent + " 2 Away."); },
                        {&alice, &bob}))
      << alice.Events();
  // 255 writes no show element at all, so alice sees state 1 and not the number bob passed; the
  // status text arrives unescaped again.
  ASSERT_EQ(bob.ChangePresence(255, "just <me>"), 0);
  EXPECT_EQ(bob.sent.back(), "<presence><status>just &lt;me&gt;</status></presence>");
  ASSERT_TRUE(PumpUntil([&] { return alice.Saw(std::string("Presence bob@localhost/") + kAgent + " 1 just <me>"); },
                        {&alice, &bob}))
      << alice.Events();

  // remove with a group drops only that group; updateBuddyGroup replaces them.
  ASSERT_EQ(alice.RemoveBuddy("bob", "", "Work"), 0);
  // Home, Friends and Work less Work leaves two groups, and either order is accepted.
  EXPECT_TRUE(PumpUntil(
      [&] {
        const std::string g = alice.GetBuddyGroup(0);
        return g == "Home,Friends" || g == "Friends,Home";
      },
      {&alice}))
      << alice.GetBuddyGroup(0);
  // The roster holds one buddy, so 1 is the first index out of range.
  EXPECT_EQ(alice.UpdateBuddyGroup(1, "X"), 432);
  EXPECT_EQ(Str(alice.lastErrorText), "Invalid Buddy index");
  ASSERT_EQ(alice.UpdateBuddyGroup(0, "Solo"), 0);
  EXPECT_TRUE(PumpUntil([&] { return std::string(alice.GetBuddyGroup(0)) == "Solo"; }, {&alice}));

  // remove without a group removes the buddy; an unknown JID sends nothing.
  const size_t sentBefore = alice.sent.size();
  // Removing someone who is not on the roster counts as success; the unchanged number of sent
  // stanzas shows that nothing went out.
  EXPECT_EQ(alice.RemoveBuddy("nobody", "", ""), 0);
  EXPECT_EQ(alice.sent.size(), sentBefore);
  // Drops the earlier BuddyUpdate lines, so that the one checked below comes from this removal.
  alice.events.clear();
  ASSERT_EQ(alice.RemoveBuddy("bob", "", ""), 0);
  EXPECT_TRUE(PumpUntil([&] { return alice.roster.Count() == 0; }, {&alice}));
  // The removal is reported with the index the buddy had and subscription value 4, although the
  // roster is already empty by now.
  EXPECT_TRUE(alice.Saw("BuddyUpdate 0 bob@localhost sub 4")) << alice.Events();

  // A fresh roster fetch of the empty roster.
  alice.roster.SetCount(2);
  ASSERT_EQ(alice.RequestRoster(), 0);
  // The two entries set by hand make this check count: without them the roster would be empty even
  // if the fetch had changed nothing.
  EXPECT_EQ(alice.roster.Count(), 0);
  EXPECT_EQ(alice.Disconnect(), 0);
  EXPECT_EQ(bob.Disconnect(), 0);
}

TEST_F(XmppProsodyIm, RefusedSubscription) {
  RecordingEngine alice;
  RecordingEngine bob;
  ASSERT_EQ(Login(alice, "alice", "secret1"), "");
  ASSERT_EQ(Login(bob, "bob", "s3cr3t"), "");
  // Set before alice asks, because bob's engine answers the request while it is being pumped.
  bob.acceptSubscriptions = 0;
  ASSERT_EQ(alice.SubscribeTo("bob@localhost"), 0);
  ASSERT_TRUE(PumpUntil([&] { return bob.SentContains("type='unsubscribed'/>"); }, {&alice, &bob})) << bob.Events();
  // The blank right after the slash means that the refusal comes from the bare JID, without a
  // resource.
  EXPECT_TRUE(PumpUntil([&] { return HasEvent(alice, "Presence bob@localhost/ 0"); }, {&alice, &bob}))
      << alice.Events();
}

TEST_F(XmppProsodyIm, MessagesAndReceipts) {
  RecordingEngine alice;
  RecordingEngine bob;
  // Both sides need the setting in this exchange: alice's message carries the request, and bob's
  // engine answers it with a receipt.
  alice.EnableMessageDeliveryReceipts = true;
  bob.EnableMessageDeliveryReceipts = true;
  ASSERT_EQ(Login(alice, "alice", "secret1"), "");
  ASSERT_EQ(Login(bob, "bob", "s3cr3t"), "");

  alice.MessageType = 1;
  alice.MessageThread.Assign("th1");
  alice.MessageSubject.Assign("Hi");
  alice.MessageText.Assign("a < b & 'c'");
  ASSERT_EQ(alice.SendMessage("bob"), 0) << Str(alice.lastErrorText);
  // Kept as a copy, since the receipt is matched against it after more traffic.
  const std::string id = Str(alice.lastMessageId);
  // "XMPPMessage" has 11 characters; what follows it differs between messages, so only the prefix
  // is compared.
  ASSERT_EQ(id.substr(0, 11), "XMPPMessage");
  // The whole stanza is compared, which fixes the order of the elements as well: thread, subject,
  // body, then the receipt request.
  EXPECT_EQ(alice.sent.back(), "<message to='bob@localhost' from='alice@localhost/Velquor XMPP Agent' type='chat' id='" +
                                   id +
                                   "'><thread>th1</thread><subject>Hi</subject><body>a &lt; b &amp; &apos;c&apos;"
                                   "</body><request xmlns='urn:xmpp:receipts'/></message>");
  EXPECT_EQ(Str(alice.MessageText), "") << "the message properties are cleared";
  ASSERT_TRUE(PumpUntil([&] { return HasEvent(bob, "MessageIn " + id); }, {&alice, &bob})) << bob.Events();
  // (prosody may add a delay element as other data)
  EXPECT_TRUE(HasEvent(bob, "MessageIn " + id + " alice@localhost/Velquor XMPP Agent type 1 subject[Hi] thread[th1] "
                            "text[a < b & 'c'] html[] other["))
      << bob.Events();
  // bob's receipt reaches alice as a message naming her id.
  ASSERT_TRUE(PumpUntil([&] { return alice.receiptId == id; }, {&alice, &bob})) << alice.trail;
  EXPECT_TRUE(bob.SentContains("<received xmlns='urn:xmpp:receipts' id='" + id + "'/>"));

  // HTML alone goes after an empty body.
  alice.EnableMessageDeliveryReceipts = false;
  // Type 0 is written as 'normal', where type 1 above gave 'chat'.
  alice.MessageType = 0;
  alice.MessageHTML.Assign("<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
                           "<p>hi</p></body></html>");
  ASSERT_EQ(alice.SendMessage("bob@localhost"), 0);
  EXPECT_NE(alice.sent.back().find("type='normal' id='XMPPMessage"), std::string::npos);
  EXPECT_NE(alice.sent.back().find("'><body/><html xmlns="), std::string::npos) << alice.sent.back();
  ASSERT_TRUE(PumpUntil([&] { return HasEvent(bob, "<p>hi</p>"); }, {&alice, &bob})) << bob.Events();

  // Every text goes in as character data: a subject that closes the
  // message and opens a roster set of its own stays one subject
  // (RFC 6120 section 11.1), and bob's roster stays empty.
  const std::string injected =
      "x</subject></message><iq type='set' id='evil'><query xmlns='jabber:iq:roster'>"
      "<item jid='mallory@localhost' name='M'/></query></iq><message to='bob@localhost'><subject>";
  // Cleared so that the check for an empty roster is not mixed with the events of the earlier
  // messages.
  bob.events.clear();
  bob.MessageSubject.Assign(injected.c_str());
  bob.MessageThread.Assign("t<1>");
  bob.MessageText.Assign("body");
  ASSERT_EQ(bob.SendMessage("alice"), 0) << Str(bob.lastErrorText);
  ASSERT_TRUE(PumpUntil([&] { return HasEvent(alice, "text[body]"); }, {&alice, &bob})) << alice.Events();
  EXPECT_TRUE(HasEvent(alice, "subject[" + injected + "] thread[t<1>]")) << alice.Events();
  // The roster to look at is bob's, the sender's: a roster set that broke out of the subject would
  // have run in his own session.
  ASSERT_EQ(bob.RequestRoster(), 0) << Str(bob.lastErrorText);
  EXPECT_EQ(bob.roster.Count(), 0) << "no roster item was set";
  // Control bytes other than TAB, LF and CR have no XML form: refused unsent.
  const size_t sentBefore = alice.sent.size();
  // The literal "a\x01" "b" is split because a hex escape takes every hex digit that follows;
  // written as one it would read \x01b.
  struct Refused {
    const char* subject;
    const char* text;
    const char* error;
  } refused[] = {
      {"", "a\x01" "b", "MessageText holds a control character (0x01) that XML does not allow."},
      {"s\x0c", "b", "MessageSubject holds a control character (0x0C) that XML does not allow."},
  };
  for (const Refused& r : refused) {
    // Both properties are set in every round, because the refusal leaves the previous round's
    // values in place.
    alice.MessageSubject.Assign(r.subject);
    alice.MessageText.Assign(r.text);
    EXPECT_EQ(alice.SendMessage("bob"), 603);
    EXPECT_EQ(Str(alice.lastErrorText), r.error);
    EXPECT_EQ(Str(alice.MessageText), r.text) << "a refused message keeps its properties";
  }
  // Cleared by hand for the same reason; otherwise the leftover subject could be refused in place
  // of the JID below.
  alice.MessageSubject.Clear();
  alice.MessageText.Clear();
  // Nor in a JID, which escaping would cut short: a message or a roster
  // item for "bob" instead.
  EXPECT_EQ(alice.SendMessage("bob\x01x"), 603);
  EXPECT_EQ(Str(alice.lastErrorText), "The JID holds a control character (0x01) that XML does not allow.");
  EXPECT_EQ(alice.SetRosterItem("bob\x01x", "Bob", ""), 603);
  EXPECT_EQ(alice.sent.size(), sentBefore);
  // The status text of a presence is held to the same rule as message texts and JIDs.
  EXPECT_EQ(alice.ChangePresence(3, "busy\x07"), 603);
  EXPECT_EQ(alice.sent.size(), sentBefore);

  // Sending while disconnected logs in, sends and logs out again.
  RecordingEngine again;
  // Only the settings: the connection is left for SendMessage to open.
  Prepare(again);
  ASSERT_EQ(again.SetUser("alice"), 0);
  // alice is still logged in under the default resource, so this second session of her account
  // takes another one and does not compete for the same full JID.
  ASSERT_EQ(again.SetResource("again"), 0);
  again.SetPassword("secret1");
  again.MessageText.Assign("while away");
  ASSERT_EQ(again.SendMessage("bob"), 0) << Str(again.lastErrorText) << again.trail;
  EXPECT_FALSE(again.IsConnected());
  EXPECT_NE(again.trail.find("2 Login Complete."), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return HasEvent(bob, "text[while away]"); }, {&alice, &bob})) << again.trail;
  alice.Disconnect();
  bob.Disconnect();
}

class XmppProsodyRegistration : public XmppProsodyIm {
 protected:
  // Begins with a comma because the text continues a list of modules.
  std::string Modules() const override { return ", \"register\""; }
  // The zero interval keeps the server from turning down registrations that follow each other
  // quickly.
  std::string Settings() const override {
    return "allow_registration = true\nmin_seconds_between_registrations = 0\n";
  }
};

TEST_F(XmppProsodyRegistration, RegisterChangePasswordUnregister) {
  RecordingEngine e;
  Prepare(e);
  // Needs no user: the engine connects, asks for the form before any login and disconnects again.
  ASSERT_EQ(e.QueryRegister("localhost"), 0) << Str(e.lastErrorText) << e.trail;
  EXPECT_FALSE(e.IsConnected());
  EXPECT_NE(e.trail.find("<iq type='get' id='00000001'><query xmlns='jabber:iq:register'/></iq>"), std::string::npos)
      << e.trail;
  // Every name is followed by a blank, so the searches below match the end of a field name and not
  // just its beginning.
  std::string fields;
  for (int i = 0; i < e.UserInfoCount(); ++i) fields += std::string(e.GetUserInfoField(i)) + " ";
  EXPECT_NE(fields.find("username "), std::string::npos) << fields;
  EXPECT_NE(fields.find("password "), std::string::npos) << fields;
  EXPECT_EQ(fields.find("instructions"), std::string::npos) << fields;

  // A field name that would not stay one element name is refused unsent.
  RecordingEngine odd;
  Prepare(odd);
  ASSERT_EQ(odd.SetUser("dave"), 0);
  odd.SetPassword("pw");
  // Setting the field succeeds; the name is judged only when the request is built, so the error
  // comes from RegisterUser.
  ASSERT_EQ(odd.SetUserInfo("x><evil", "1"), 0);
  EXPECT_EQ(odd.RegisterUser("localhost"), 603);
  EXPECT_EQ(odd.trail.find("evil"), std::string::npos) << odd.trail;
  EXPECT_FALSE(odd.IsConnected());

  // The password holds markup: escaped into the request, the server reads it back.
  const char kFirst[] = "p<w&1";
  ASSERT_EQ(e.SetUser("carol"), 0);
  e.SetPassword(kFirst);
  ASSERT_EQ(e.RegisterUser("localhost"), 0) << Str(e.lastErrorText) << e.trail;
  EXPECT_FALSE(e.IsConnected());
  // The trail shows the request with the password masked, while the user name stays readable.
  EXPECT_NE(e.trail.find("<username>carol</username><password>******</password>"), std::string::npos) << e.trail;
  EXPECT_EQ(e.trail.find(kFirst), std::string::npos);

  RecordingEngine carol;
  // Logging in with the unescaped password proves that the server stored "p<w&1" and not its
  // escaped form.
  ASSERT_EQ(Login(carol, "carol", kFirst), "");
  // Registering elsewhere while connected is refused before anything is sent.
  EXPECT_EQ(carol.RegisterUser("example.org"), 101);
  EXPECT_EQ(Str(carol.lastErrorText), "You must disconnect before attempting to register with a different IM Server.");
  // The resource is part of the session's JID, so it can't change while connected: the call fails
  // and the old value stays.
  EXPECT_EQ(carol.SetResource("other"), 602);
  EXPECT_STREQ(carol.jid.resource.CStr(), kAgent);

  const char kSecond[] = "n'ew>2";
  ASSERT_EQ(carol.ChangePassword(kSecond), 0) << Str(carol.lastErrorText) << carol.trail;
  EXPECT_NE(carol.trail.find("2 Sending change password."), std::string::npos);
  EXPECT_NE(carol.trail.find("<password>******</password>"), std::string::npos);
  EXPECT_EQ(carol.trail.find("n'ew"), std::string::npos);
  carol.Disconnect();
  RecordingEngine old;
  Prepare(old);
  // The first password is refused after the change; the login below with the second one shows the
  // account itself still works.
  EXPECT_EQ(old.Connect("carol", kFirst), 607);
  RecordingEngine renewed;
  ASSERT_EQ(Login(renewed, "carol", kSecond), "");

  // unregister: the server drops the link; 0 with an empty error text.
  EXPECT_EQ(renewed.Unregister(), 0) << Str(renewed.lastErrorText) << renewed.trail;
  EXPECT_EQ(Str(renewed.lastErrorText), "");
  RecordingEngine gone;
  Prepare(gone);
  // The same password worked just before, so the refusal here means the account is gone.
  EXPECT_EQ(gone.Connect("carol", kSecond), 607);
}

TEST_F(XmppProsodyIm, FileTransferBothWays) {
  peer_test::PeerFolder folder;
  struct Case {
    const char* name;
    int size;
    int blockSize;
    bool bobSends;
    int completed;
  };
  // 613 bytes in blocks of 100 make six full blocks and a last one of 13, while 4096 takes the
  // file in a single block. Block size 0 still announces the file, but its transfer ends as not
  // completed.
  const Case cases[] = {
      {"613 bytes in blocks of 100", 613, 100, false, 1},
      {"613 bytes the other way", 613, 4096, true, 1},
      {"an empty file", 0, 4096, false, 1},
      {"block size 0 ends at once", 613, 0, false, 0},
  };
  // One pair of logins serves all the cases, so whatever a case leaves in the engines has to be
  // reset in the loop.
  RecordingEngine alice;
  RecordingEngine bob;
  ASSERT_EQ(Login(alice, "alice", "secret1"), "");
  ASSERT_EQ(Login(bob, "bob", "s3cr3t"), "");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingEngine& sender = c.bobSends ? bob : alice;
    RecordingEngine& receiver = c.bobSends ? alice : bob;
    std::string content;
    // Byte i is (i * 7 + n) mod 256, for example 259 mod 256 = 3 for i = 37 and n = 0. The values
    // cover zero and non-ASCII bytes, neighbouring blocks differ, and n sets each case's content
    // apart.
    for (int i = 0; i < c.size; ++i) content += static_cast<char>((i * 7 + n) & 0xFF);
    // n is raised here, so the first case sends file0.bin and receives into in1. Separate folders
    // keep the received copy from landing on the source file of the same name.
    const std::string name = "file" + std::to_string(n++) + ".bin";
    ASSERT_EQ(FileHandle::WriteWholeFile(folder.File(name).c_str(), content.data(), c.size), 0);
    const std::string target = folder.Path() + "/in" + std::to_string(n);
    ASSERT_EQ(MakeDirectory(target.c_str()), 0);
    receiver.LocalDirectory.Assign(target.c_str());
    // Holds the bytes of earlier transfers to this engine, bob being the receiver in several
    // cases.
    receiver.received.clear();
    sender.events.clear();
    receiver.events.clear();
    sender.LocalFile.Assign(folder.File(name).c_str());
    sender.BlockSize = c.blockSize;
    // The file is offered to a full JID, that is, to one session and not to the account.
    const std::string to = std::string(c.bobSends ? "alice" : "bob") + "@localhost/" + kAgent;
    ASSERT_EQ(sender.SendFile(to.c_str()), 0) << Str(sender.lastErrorText);
    // Each side reports its own end, 0 for sending and 1 for receiving, and the two need not come
    // in the same round.
    ASSERT_TRUE(PumpUntil([&] { return HasEvent(sender, "EndTransfer 0") && HasEvent(receiver, "EndTransfer 1"); },
                          {&alice, &bob}))
        << sender.Events() << receiver.Events() << sender.trail;
    const std::string completed = " " + std::to_string(c.completed);
    EXPECT_TRUE(sender.Saw("EndTransfer 0 " + name + completed)) << sender.Events();
    EXPECT_TRUE(receiver.Saw("EndTransfer 1 " + name + completed)) << receiver.Events();
    // The receiver is told the sender's full JID, the name and the size before any data arrives.
    EXPECT_TRUE(HasEvent(receiver, "StartTransfer 1 " + std::string(c.bobSends ? "bob" : "alice") + "@localhost/" +
                                       kAgent + " " + name + " " + std::to_string(c.size)))
        << receiver.Events();
    // An uncompleted transfer has no content to compare.
    if (c.completed == 1) {
      EXPECT_EQ(receiver.received, content);
      EXPECT_EQ(peer_test::ReadWhole(target + "/" + name), content);
    }
    // An ended transfer must leave both lists, whether it was completed or not.
    EXPECT_TRUE(sender.transfers.empty());
    EXPECT_TRUE(receiver.transfers.empty());
  }
  // A refused offer ends the sender's transfer.
  bob.acceptTransfers = 0;
  // The EndTransfer line of the last case would otherwise satisfy the wait below at once.
  alice.events.clear();
  // The last case left alice with block size 0, which ends a transfer by itself and would hide the
  // refusal. LocalFile still names that case's file.
  alice.BlockSize = 4096;
  ASSERT_EQ(alice.SendFile((std::string("bob@localhost/") + kAgent).c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return HasEvent(alice, "EndTransfer 0"); }, {&alice, &bob})) << alice.Events();
  EXPECT_TRUE(alice.transfers.empty());
  alice.LocalFile.Clear();
  // A missing file name is reported by the call itself, before any offer is made.
  EXPECT_EQ(alice.SendFile("bob"), 610);
  EXPECT_EQ(Str(alice.lastErrorText), "LocalFile cannot be empty.");
}

}  // namespace
}  // namespace velquor
