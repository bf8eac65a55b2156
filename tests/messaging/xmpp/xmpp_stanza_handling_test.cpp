// The XMPP engine's handling of received roster, presence, message,
// registration and file-transfer stanzas, fed to its dispatcher without a
// connection (what it answers shows in the sent trail), and its settings.
#include <gtest/gtest.h>

#include <string>

#include "messaging/xmpp/xmpp_recording_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;
using xmpp_test::RecordingEngine;

// Feeds stanza text straight into the engine's Receive and checks what comes out: recorded events,
// stanzas it tried to send, and its stored state or last error. SetUp gives the engine its own
// JID, which decides whose roster pushes count and which sender its replies name. The derived
// fixture builds file offers and in-band stanzas, which follow the order offer, open, data, close
// under one session id. Events and sent stanzas pile up until cleared, so a test clears them
// before a step whose whole output it compares.
class XmppStanzaHandling : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(e.jid.Set("bob@localhost/desk", "", ""), 0); }
  std::string Config(const std::string& text) {
    const char* result = nullptr;
    const int rc = e.Configure(text.c_str(), result);
    // A failing call becomes "error" and its code. A null result reads as an empty string, so a
    // successful write and the read of an empty setting look the same to the caller.
    return rc != 0 ? "error " + std::to_string(rc) : (result != nullptr ? result : "");
  }
  RecordingEngine e;
};

// Covers an item with two groups, one whose first group is empty, and one marked remove. In a
// result the last is stored like any other entry, which is why the count below is 3.
const char kRosterResult[] =
    "<iq type='result' id='r1'><query xmlns='jabber:iq:roster'>"
    "<item jid='alice@localhost' name='Alice' subscription='both'><group>A</group><group>B</group></item>"
    "<item jid='carol@localhost' subscription='to' ask='subscribe'><group></group><group>B</group></item>"
    "<item jid='dave@localhost' subscription='remove'/></query></iq>";

TEST_F(XmppStanzaHandling, RosterResultsAndPushes) {
  // Five entries are put in first so that the count of 3 shows they were replaced, not added to.
  ASSERT_EQ(e.roster.SetCount(5), 0);
  ASSERT_EQ(e.Receive(kRosterResult), 0) << Str(e.lastErrorText);
  // The result replaces the table: no BuddyUpdate, one Sync.
  EXPECT_EQ(e.Events(), "Sync 3\n");
  EXPECT_STREQ(e.GetBuddyGroup(0), "A,B");
  // An empty group keeps its place in the joined list, hence the leading comma.
  EXPECT_STREQ(e.GetBuddyGroup(1), ",B");
  EXPECT_STREQ(e.GetBuddyRealName(0), "Alice");
  // The subscription numbers seen in this test are none 0, to 1, from 2 and remove 4.
  EXPECT_EQ(e.GetBuddySubscription(1), 1);
  EXPECT_EQ(e.GetBuddySubscription(2), 4);
  // Three buddies have the indexes 0 to 2, so 3 is the first invalid one; it gives -1 and sets the
  // error text.
  EXPECT_EQ(e.GetBuddySubscription(3), -1);
  EXPECT_EQ(Str(e.lastErrorText), "Invalid Buddy index");

  // Set here only so that the check after the pushes can show it is gone; the first push replaces
  // alice's entry.
  ASSERT_EQ(e.SetBuddyNickName(0, "Al"), 0);
  e.events.clear();
  struct Case {
    const char* name;
    const char* items;
    const char* from;
    const char* events;
    int count;
  };
  // The cases share one roster and depend on their order: the count runs 3, 4, 4, 3, 3, 3.
  // Removing an unknown buddy still raises Sync, but a push from the wrong sender raises nothing.
  const Case cases[] = {
      {"letter case finds the buddy", "<item jid='ALICE@localhost' subscription='from'/>", "", 
       "BuddyUpdate 0 ALICE@localhost sub 2\nSync 3\n", 3},
      {"a new buddy is appended", "<item jid='erin@localhost' subscription='none'/>", "bob@localhost",
       "BuddyUpdate 3 erin@localhost sub 0\nSync 4\n", 4},
      {"removing an unknown buddy", "<item jid='zed@localhost' subscription='remove'/>", "", "Sync 4\n", 4},
      {"removing a known one shows it first", "<item jid='carol@localhost' subscription='remove'/>", "",
       "BuddyUpdate 1 carol@localhost sub 4\nSync 3\n", 3},
      {"a push from another user", "<item jid='mallory@localhost' subscription='both'/>", "eve@localhost", "", 3},
      {"a push from the own full JID", "<item jid='mallory@localhost' subscription='both'/>", "bob@localhost/desk",
       "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.events.clear();
    std::string push = "<iq type='set' id='p1'";
    // An empty sender leaves the attribute out. A push counts without a sender or with the own
    // bare JID; the own full JID is turned away like a stranger's.
    if (*c.from != '\0') push += std::string(" from='") + c.from + "'";
    push += "><query xmlns='jabber:iq:roster'>" + std::string(c.items) + "</query></iq>";
    EXPECT_EQ(e.Receive(push), 0) << Str(e.lastErrorText);
    EXPECT_EQ(e.Events(), c.events);
    EXPECT_EQ(e.roster.Count(), c.count);
  }
  // The push replaced the whole entry, the local nick name too.
  EXPECT_STREQ(e.GetBuddyNickName(0), "");
  // Later buddies moved down when carol went.
  EXPECT_STREQ(e.GetBuddyId(1), "dave@localhost");

  const struct {
    const char* query;
    const char* error;
  } bad[] = {
      {"<entry jid='x@y'/>", "XML data is invalid: expected \"item\" tag but found \"entry\"."},
      {"<item jid='x@y'><grp>A</grp></item>", "XML data is invalid: expected \"group\" tag but found \"grp\"."},
  };
  for (const auto& b : bad) {
    e.events.clear();
    const std::string text = "<iq type='result' id='r2'><query xmlns='jabber:iq:roster'>" + std::string(b.query) +
                             "</query></iq>";
    // Receive returns 0 even for a malformed roster; the failure shows only in the stream error
    // code and the error text.
    EXPECT_EQ(e.Receive(text), 0);
    EXPECT_EQ(e.streamErrorCode, 603);
    EXPECT_EQ(Str(e.lastErrorText), b.error);
    EXPECT_EQ(e.Events(), "") << "no Sync after an error";
    // Reset by hand so that the second case can't pass on the code left by the first.
    e.streamErrorCode = 0;
  }
}

TEST_F(XmppStanzaHandling, PresenceAndSubscriptions) {
  struct Case {
    const char* stanza;
    const char* event;
  };
  // No show element means 1, and so does an unknown one such as "bogus". Show is matched without
  // regard to letter case, so DND gives 4. A status text takes the place of the standard one, and
  // \20 in the name part is shown as a space.
  const Case cases[] = {
      {"<presence from='alice@localhost/home'/>", "Presence alice@localhost/home 1 Available for Chat."},
      {"<presence from='alice@localhost/home' type='unavailable'/>", "Presence alice@localhost/home 0 Offline."},
      {"<presence from='alice@localhost/home'><show>DND</show></presence>",
       "Presence alice@localhost/home 4 Do Not Disturb."},
      {"<presence from='alice@localhost/home'><show>xa</show><status>gone fishing</status></presence>",
       "Presence alice@localhost/home 3 gone fishing"},
      {"<presence from='al\\20ice@localhost/home'><show>bogus</show></presence>",
       "Presence al ice@localhost/home 1 Available for Chat."},
  };
  for (const Case& c : cases) {
    e.events.clear();
    EXPECT_EQ(e.Receive(c.stanza), 0);
    EXPECT_EQ(e.Events(), std::string(c.event) + "\n");
  }

  // A subscription request is answered by subscribed and a directed
  // presence, or by unsubscribed; the peer's "from" is escaped into them.
  const char kSubscribe[] = "<presence type='subscribe' from=\"x'&lt;evil&gt;@localhost/r'&lt;\"/>";
  struct Answer {
    int accept;
    bool ignore;
    bool respond;
    const char* event;
    const char* first;  // the first stanza sent, or empty for none
  };
  // In the name part ' < > become \27 \3c \3e, while the resource is only XML-escaped. With ignore
  // set the request is still reported but not answered. With respond off it is handled as an
  // ordinary presence and shows as code 0.
  const Answer answers[] = {
      {1, false, true, "SubscriptionRequest x'<evil>@localhost",
       "<presence to='x\\27\\3cevil\\3e@localhost/r&apos;&lt;' type='subscribed'/>"},
      {0, false, true, "SubscriptionRequest x'<evil>@localhost",
       "<presence to='x\\27\\3cevil\\3e@localhost/r&apos;&lt;' type='unsubscribed'/>"},
      {1, true, true, "SubscriptionRequest x'<evil>@localhost", ""},
      {1, false, false, "Presence x'<evil>@localhost/r'< 0 Offline.", ""},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.event);
    e.events.clear();
    // Each case expects either an exact first stanza or none, so answers left from the case before
    // would spoil both checks.
    e.sent.clear();
    e.acceptSubscriptions = a.accept;
    e.IgnoreSubscriptionRequests = a.ignore;
    e.SendSubscriptionResponse = a.respond;
    e.Receive(kSubscribe);
    EXPECT_EQ(e.Events(), std::string(a.event) + "\n");
    if (*a.first == '\0') {
      EXPECT_TRUE(e.sent.empty());
    } else {
      ASSERT_FALSE(e.sent.empty());
      EXPECT_EQ(e.sent[0], a.first);
    }
  }

  // An error presence raises nothing and becomes the stream error.
  e.events.clear();
  e.Receive("<presence type='error' from='alice@localhost'><error type='cancel' code='404'>"
            "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>");
  EXPECT_EQ(e.Events(), "");
  // The error text is put together from the code attribute, 404, and the name of the condition
  // element.
  EXPECT_EQ(e.streamErrorCode, 600);
  EXPECT_EQ(Str(e.lastErrorText), "XMPP protocol error(404)(item-not-found)");
}

TEST_F(XmppStanzaHandling, ChangePresenceStoresWhileDisconnected) {
  struct Case {
    int code;
    const char* status;
    const char* stored;
  };
  // An empty or null status is replaced by the standard text of the code, as for 2 and 4. Code 7
  // has no such text, so its status stays empty. A given status is kept as it is.
  const Case cases[] = {{2, "", "Away."}, {255, "brb", "brb"}, {7, "", ""}, {4, nullptr, "Do Not Disturb."}};
  for (const Case& c : cases) {
    EXPECT_EQ(e.ChangePresence(c.code, c.status), 0);
    EXPECT_EQ(e.Presence, c.code);
    EXPECT_EQ(Str(e.Status), c.stored);
  }
  EXPECT_TRUE(e.sent.empty());
}

TEST_F(XmppStanzaHandling, ReceivedMessages) {
  // Of the two plain bodies the last one wins, with its entity decoded. The body inside html is
  // not taken as text; that element is kept whole as markup. Unrecognized children are collected
  // unchanged and in order as other data.
  const char kMessage[] =
      "<message from='alice@localhost/home' to='bob@localhost/desk' type='chat' id=\"m'1\">"
      "<thread>t1</thread><subject>Hi</subject><body>first</body><body>a &amp; b</body>"
      "<html xmlns='http://jabber.org/protocol/xhtml-im'><body><p>a</p></body></html>"
      "<x1 xmlns='urn:a'/><x2>two</x2><request xmlns='urn:xmpp:receipts'/></message>";
  ASSERT_EQ(e.Receive(kMessage), 0) << Str(e.lastErrorText);
  // Receipts off: the request is other data and nothing is sent.
  EXPECT_EQ(e.Events(),
            "MessageIn m'1 alice@localhost/home type 1 subject[Hi] thread[t1] text[a & b] "
            "html[<html xmlns='http://jabber.org/protocol/xhtml-im'><body><p>a</p></body></html>] "
            "other[<x1 xmlns='urn:a'/><x2>two</x2><request xmlns='urn:xmpp:receipts'/>]\n");
  EXPECT_EQ(e.messageXml, kMessage);
  EXPECT_EQ(Str(e.MessageXML), "") << "only during the event";
  EXPECT_TRUE(e.sent.empty());

  // Receipts on: the receipt carries the sender's values escaped. Without
  // a link its send fails, which ends the handling before MessageIn.
  e.EnableMessageDeliveryReceipts = true;
  e.events.clear();
  e.Receive(kMessage);
  ASSERT_EQ(e.sent.size(), 1u);
  // The id m'1 stands in a single-quoted attribute of the receipt, so its apostrophe must be
  // written as &apos; or the value would end early.
  EXPECT_EQ(e.sent[0],
            "<message from='bob@localhost/desk' to='alice@localhost/home' id='XMPPMessage00000001'>"
            "<received xmlns='urn:xmpp:receipts' id='m&apos;1'/></message>");
  EXPECT_EQ(e.Events(), "");
  e.events.clear();
  e.Receive("<message from='alice@localhost/home' id='m2'><received xmlns='urn:xmpp:receipts' id='XMPPMessage7'/>"
            "</message>");
  // An incoming receipt is taken out of the message: its id is recorded, and it does not appear
  // under other data although MessageIn is still raised. A message without a type counts as type
  // 0.
  EXPECT_EQ(e.receiptId, "XMPPMessage7");
  EXPECT_EQ(e.Events(), "MessageIn m2 alice@localhost/home type 0 subject[] thread[] text[] html[] other[]\n");

  // Error messages: the Error event, and MessageIn only for codes listed
  // in FireAsMessage.
  const char kError[] =
      "<message from='alice@localhost' type='error' id='m4'><body>x</body><error code='503' type='cancel'>"
      "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>";
  e.events.clear();
  e.Receive(kError);
  // The code comes from the error element, and the text is the markup of its child, not the
  // message body.
  EXPECT_EQ(e.Events(), "Error 503 <service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>\n");
  // 503 is in this list, so the same stanza now raises two events, first Error and then MessageIn.
  EXPECT_EQ(Config("FireAsMessage=404,503"), "");
  EXPECT_EQ(Config("FireAsMessage"), "404,503");
  e.events.clear();
  e.Receive(kError);
  ASSERT_EQ(e.events.size(), 2u) << e.Events();
  // The 34 characters end right after "type", so the rest of the line is left open. A sender
  // without a resource is still printed with a slash.
  EXPECT_EQ(e.events[1].substr(0, 34), "MessageIn m4 alice@localhost/ type");
  e.events.clear();
  e.Receive("<message from='alice@localhost' type='error'/>");
  // An error message without an error element reports 700 and empty text. The list still holds 404
  // and 503 only, so no MessageIn follows.
  EXPECT_EQ(e.Events(), "Error 700 \n");
}

TEST_F(XmppStanzaHandling, HtmlToText) {
  struct Case {
    const char* html;
    const char* text;
  };
  // A paragraph starts with two line breaks, while div and h2 start with one. A list item adds a
  // break and two spaces, and a table cell just two spaces. Runs of white space shrink to one
  // space, counting a non-breaking one, except inside pre. The upper-case P shows that tag case
  // doesn't matter.
  const Case cases[] = {
      {"<P>a&nbsp; b</P>", "\r\n\r\na b"},
      {"<p>one<br/>two</p>", "\r\n\r\none\r\ntwo"},
      {"<ul><li>x</li><li>y</li></ul>", "\r\n\r\n  x\r\n  y"},
      {"<pre>a  b\n c</pre>", "a  b\n c"},
      {"<div>a   \n  b &lt;&amp;&gt;&quot;</div>", "\r\na b <&>\""},
      {"<h2>T</h2><table><tr><td>1</td><th>2</th></tr></table>", "\r\nT\r\n  1  2"},
  };
  // The plain text is derived from the markup only with this setting on, so it must come before
  // the cases.
  EXPECT_EQ(Config("ParseHTML=true"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    ASSERT_EQ(e.SetMessageHtml(c.html), 0) << Str(e.lastErrorText);
    EXPECT_EQ(Str(e.MessageText), c.text);
  }
  ASSERT_EQ(e.SetMessageHtml("<p title='say \"hi\"'>a<!--c-->&nbsp;</p>"), 0);
  // Parsing must not rewrite the stored markup: quotes, comment and entity come back unchanged.
  EXPECT_EQ(Str(e.MessageHTML), "<p title='say \"hi\"'>a<!--c-->&nbsp;</p>");
  // With parsing on, markup that leaves an element open is refused.
  EXPECT_NE(e.SetMessageHtml("<p>open"), 0);
  EXPECT_EQ(Config("ParseHTML=false"), "");
  ASSERT_EQ(e.SetMessageHtml("<b>kept</b>"), 0);
  EXPECT_EQ(Str(e.MessageHTML), "<b>kept</b>");
}

TEST_F(XmppStanzaHandling, Settings) {
  e.IMServer.Assign("im.example");
  // With the JID emptied, ServerDomain has to fall back to IMServer.
  e.jid.Clear();
  e.SetUser("carol@example.org");
  // With UserDomain emptied as well, Domain can take example.org only from the user name set just
  // before.
  e.UserDomain.Clear();
  struct Case {
    const char* setting;
    const char* answer;
  };
  // The order matters, since reads check earlier writes: BlockSize gives 4096, is set to 613 and
  // then gives 613. Some names are aliases, so a token set under one is read under the other.
  // MessageXML accepts a write but stays empty, while MessageDeliveryReceiptId refuses one. The
  // unknown name comes last because the check after the loop reads the error text it leaves.
  const Case cases[] = {
      {"ServerDomain", "im.example"},
      {"Domain", "example.org"},
      {"MessageXML=<x/>", ""},
      {"MessageXML", ""},
      {"BuddyRealName[0]=x", "error 202"},
      {"BuddyRealName[0]", "error 432"},
      {"MessageDeliveryReceiptId=x", "error -1"},
      {"MessageDeliveryReceiptId", ""},
      {"FacebookAccessToken=tok", ""},
      {"AccessToken", "tok"},
      {"ClientId=app", ""},
      {"FacebookAppId", "app"},
      {"DefaultAuthMethods", "AuthIQ/Plaintext,AuthIQ/Digest"},
      {"DefaultAuthMethods=SASL/PLAIN", ""},
      {"DefaultAuthMethods", "SASL/PLAIN"},
      {"BlockSize", "4096"},
      {"BlockSize=613", ""},
      {"BlockSize", "613"},
      {"EscapeNameAndGroup", "True"},
      {"SendSubscriptionResponse", "True"},
      {"RetrieveRoster", "True"},
      {"IgnorePresence", "False"},
      {"Overwrite=yes", ""},
      {"Overwrite", "True"},
      {"MessageId=41", ""},
      {"UserInfoList", ""},
      {"NoSuchSetting", "error -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Config(c.setting), c.answer) << c.setting;
  EXPECT_EQ(Str(e.lastErrorText), "Unknown config setting.");
  ByteString id;
  e.NextId(id);
  // The table set MessageId to 41, so the next id is 42, written as eight hexadecimal digits:
  // 0000002A.
  EXPECT_EQ(Str(id), "0000002A");
  EXPECT_EQ(e.SetUserInfoCount(2), 0);
  // The list holds the indexes, not the field names: two entries give 0 and 1.
  EXPECT_EQ(Config("UserInfoList"), "0 1");
}

TEST_F(XmppStanzaHandling, UserInfoAndRegistrationAnswer) {
  EXPECT_EQ(e.SetUserInfoCount(13), 0);
  // 13 is the largest count allowed. A larger one fails with 432, but a negative one returns 0 and
  // changes nothing, so the count stays 13.
  EXPECT_EQ(e.SetUserInfoCount(14), 432);
  EXPECT_EQ(Str(e.lastErrorText), "Count must be between 0 and 13");
  EXPECT_EQ(e.SetUserInfoCount(-1), 0);
  EXPECT_EQ(e.UserInfoCount(), 13);
  // An unknown field name would need a new entry, and the table is already full.
  EXPECT_EQ(e.SetUserInfo("new", "x"), 432);
  EXPECT_EQ(e.UserInfoCount(), 13);
  EXPECT_EQ(e.SetUserInfoCount(1), 0);
  ASSERT_EQ(e.SetUserInfoField(0, "email"), 0);
  // Field names are matched without regard to letter case, so "Email" fills the existing "email"
  // entry and the count stays 1.
  EXPECT_EQ(e.SetUserInfo("Email", "a@b"), 0);
  EXPECT_EQ(e.UserInfoCount(), 1);
  EXPECT_STREQ(e.GetUserInfoValue(0), "a@b");
  // Reading past the end gives an empty string, not null, so the error text is the only sign of
  // the bad index; writing there returns 432.
  EXPECT_STREQ(e.GetUserInfoValue(1), "");
  EXPECT_EQ(Str(e.lastErrorText), "Invalid UserInfo index.");
  EXPECT_EQ(e.SetUserInfoValue(1, "x"), 432);

  ASSERT_EQ(e.Receive("<iq type='result' id='q1'><query xmlns='jabber:iq:register'>"
                      "<instructions>Choose</instructions><username/><password/><email>old</email>"
                      "<x xmlns='jabber:x:data' type='form'/><registered/></query></iq>"),
            0);
  // The answer is appended to the table: the one entry already there plus username, password,
  // email and registered make 5. Instructions and the data form are left out. The server's email
  // becomes a second entry, and a@b is not overwritten.
  ASSERT_EQ(e.UserInfoCount(), 5);
  const char* fields[] = {"email", "username", "password", "email", "registered"};
  const char* values[] = {"a@b", "", "", "old", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(e.GetUserInfoField(i), fields[i]);
    EXPECT_STREQ(e.GetUserInfoValue(i), values[i]);
  }
}

// Adds builders for the stanzas of a transfer whose session is always S1. The offer must come
// first, as the later stanzas refer to its session id and are matched against its sender.
class XmppIncomingTransfer : public XmppStanzaHandling {
 protected:
  // Name and method are pasted in without escaping, so callers must pass text that is valid inside
  // a single-quoted attribute and an element. The announced size is fixed at 5, the length of
  // "hello".
  static std::string Offer(const std::string& name, const std::string& method) {
    return "<iq type='set' id='o1' from='alice@localhost/home'><si xmlns='http://jabber.org/protocol/si' id='S1' "
           "profile='http://jabber.org/protocol/si/profile/file-transfer'>"
           "<file xmlns='http://jabber.org/protocol/si/profile/file-transfer' name='" +
           name +
           "' size='5'/><feature xmlns='http://jabber.org/protocol/feature-neg'><x xmlns='jabber:x:data' "
           "type='form'><field var='stream-method' type='list-single'><option><value>" +
           method + "</value></option></field></x></feature></si></iq>";
  }
  // The sender is a parameter so that a test can send into the session under another JID.
  static std::string Ibb(const std::string& from, const std::string& body) {
    return "<iq type='set' id='d1' from='" + from + "'>" + body + "</iq>";
  }
  peer_test::PeerFolder folder_;
};

TEST_F(XmppIncomingTransfer, NamesArePlainFileNamesInsideTheDirectory) {
  struct Case {
    const char* offered;
    const char* stored;  // empty: refused
  };
  // Only the part after the last slash or backslash is used, so "../../escape.txt" becomes
  // escape.txt and "a\..\b.txt" becomes b.txt. If that part is empty, "." or "..", the offer is
  // refused.
  const Case cases[] = {
      {"../../escape.txt", "escape.txt"}, {"a\\..\\b.txt", "b.txt"}, {"/abs/name", "name"},
      {"..", ""},                         {"dir/.", ""},              {"", ""},
  };
  e.LocalDirectory.Assign(folder_.Path().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    e.sent.clear();
    e.events.clear();
    e.Receive(Offer(c.offered, "http://jabber.org/protocol/ibb"));
    if (*c.stored == '\0') {
      // The refusal is the only stanza sent, and no transfer is left behind that later data could
      // reach.
      ASSERT_EQ(e.sent.size(), 1u);
      EXPECT_NE(e.sent[0].find("type='error'><error type='cancel'><not-acceptable"), std::string::npos) << e.sent[0];
      EXPECT_TRUE(e.transfers.empty());
      continue;
    }
    ASSERT_EQ(e.transfers.size(), 1u);
    EXPECT_NE(e.sent[0].find("type='result'><si xmlns='http://jabber.org/protocol/si'>"), std::string::npos);
    e.Receive(Ibb("alice@localhost/home", "<open xmlns='http://jabber.org/protocol/ibb' sid='S1' block-size='4'/>"));
    // The base64 text aGVs decodes to "hel" and bG8= in the next block to "lo", together the 5
    // bytes announced. The sequence starts at 0 and grows by one.
    e.Receive(Ibb("alice@localhost/home", "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='0'>aGVs</data>"));
    e.Receive(Ibb("alice@localhost/home", "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='1'>bG8=</data>"));
    e.Receive(Ibb("alice@localhost/home", "<close xmlns='http://jabber.org/protocol/ibb' sid='S1'/>"));
    // The event names the file as stored, not as offered; the first number is 1 for receiving and
    // the last is 1 for completed.
    EXPECT_TRUE(e.Saw(std::string("EndTransfer 1 ") + c.stored + " 1")) << e.Events();
    EXPECT_EQ(folder_.Read(c.stored), "hello");
    EXPECT_TRUE(e.transfers.empty());
  }
  EXPECT_EQ(folder_.Read("../escape.txt"), "");
  // A name that exists is refused without Overwrite.
  e.events.clear();
  // Relies on the escape.txt that the first case of the loop stored in the same directory.
  e.Receive(Offer("escape.txt", "http://jabber.org/protocol/ibb"));
  e.Receive(Ibb("alice@localhost/home", "<open xmlns='http://jabber.org/protocol/ibb' sid='S1' block-size='4'/>"));
  EXPECT_TRUE(e.Saw("Error 613 LocalFile exists and Overwrite is set to False.")) << e.Events();
  EXPECT_TRUE(e.transfers.empty());
}

TEST_F(XmppIncomingTransfer, DataOnlyFromThePeerInSequenceAndWithinTheBlockSize) {
  struct Case {
    const char* name;
    const char* from;
    const char* data;
    const char* reply;  // the answer's marker
    bool ends;
  };
  // A stranger's data is answered as an unknown item and leaves the session alone, so others can't
  // end alice's transfer. Errors from alice herself end it: a wrong or missing seq, or a block
  // such as aGVsbG8=, which decodes to 5 bytes where the open stanza allowed 4.
  const Case cases[] = {
      {"another sender", "eve@localhost/x", "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='0'>aGVs</data>",
       "<item-not-found", false},
      {"a skipped seq", "alice@localhost/home",
       "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='1'>aGVs</data>", "<not-acceptable", true},
      {"a missing seq", "alice@localhost/home",
       "<data xmlns='http://jabber.org/protocol/ibb' sid='S1'>aGVs</data>", "<not-acceptable", true},
      {"a block over the size", "alice@localhost/home",
       "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='0'>aGVsbG8=</data>", "<not-acceptable", true},
      {"in order", "alice@localhost/home", "<data xmlns='http://jabber.org/protocol/ibb' sid='S1' seq='0'>aGVs</data>",
       "type='result'/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end the session, so each one gets a new engine and a new offer.
    RecordingEngine r;
    r.jid.Set("bob@localhost/desk", "", "");
    r.Receive(Offer("f.txt", "http://jabber.org/protocol/ibb"));
    r.Receive(Ibb("alice@localhost/home", "<open xmlns='http://jabber.org/protocol/ibb' sid='S1' block-size='4'/>"));
    // Drops the answers to the offer and the open stanza, so that sent[0] is the answer to the
    // data.
    r.sent.clear();
    r.Receive(Ibb(c.from, c.data));
    ASSERT_FALSE(r.sent.empty());
    EXPECT_NE(r.sent[0].find(c.reply), std::string::npos) << r.sent[0];
    EXPECT_EQ(r.transfers.empty(), c.ends);
    // Only accepted data may reach the receiver: "hel" for the case answered with a result,
    // nothing for the others.
    EXPECT_EQ(r.received, std::string(c.reply) == "type='result'/>" ? "hel" : "");
  }
}

TEST_F(XmppIncomingTransfer, OffersWithoutIbbOrRefused) {
  // This offer lists a single stream method that the engine doesn't take, so it fails before the
  // transfer is announced.
  e.Receive(Offer("f.txt", "http://jabber.org/protocol/bytestreams"));
  EXPECT_TRUE(e.Saw("Error 611 XMPP file transfer protocol error: Cannot found IBB protocol.")) << e.Events();
  EXPECT_NE(e.sent.back().find("<service-unavailable"), std::string::npos);
  EXPECT_FALSE(e.Saw("EndTransfer 1 f.txt 0")) << "no StartTransfer, no EndTransfer";
  e.acceptTransfers = 0;
  e.Receive(Offer("f.txt", "http://jabber.org/protocol/ibb"));
  // Unlike the offer without a usable method, one refused by the receiver does raise EndTransfer,
  // with 0 for not completed.
  EXPECT_TRUE(e.Saw("EndTransfer 1 f.txt 0")) << e.Events();
  EXPECT_NE(e.sent.back().find("<not-acceptable"), std::string::npos);
  // Data for a session that does not exist; the error reply carries the
  // sender's id and JID escaped.
  e.sent.clear();
  e.Receive("<iq type='set' id=\"d'&gt;\" from='alice@localhost/h&lt;'><data xmlns='http://jabber.org/protocol/ibb' "
            "sid='nope' seq='0'>AA==</data></iq>");
  ASSERT_FALSE(e.sent.empty());
  // The id d'> was decoded on receipt and must be escaped again, giving d&apos;&gt;. The same
  // holds for the < in the sender's resource, or the reply would not be well-formed.
  EXPECT_EQ(e.sent.back(),
            "<iq from='bob@localhost/desk' to='alice@localhost/h&lt;' id='d&apos;&gt;' type='error'><error "
            "type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
  EXPECT_TRUE(e.Saw("Error 611 XMPP file transfer protocol error: Unknown file transfer session."));
}

}  // namespace
}  // namespace velquor
