/*
 * Checks the functions that produce outgoing XMPP text: stanza ids, masked copies for the trail,
 * iq replies, escaping and the legacy password digest. Expected strings are compared byte for
 * byte, so a change in attribute order or quoting fails here. The functions return 0 on success
 * and deliver their text through the last argument. The Append functions extend what that buffer
 * holds, whereas the reply builders and the digest replace it, which is why those tests can reuse
 * one buffer.
 */
#include "messaging/xmpp/xmpp_stanza_texts.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Ids are padded with zeros to a fixed width: 10 becomes 0000000A, and 26, which is 1 * 16 + 10,
// becomes 0000001A. The largest 32-bit value fills the eight digits exactly.
TEST(XmppStanzaTextsTest, IdsAreEightUpperCaseHexDigits) {
  const struct {
    uint32_t counter;
    const char* id;
  } cases[] = {{1, "00000001"}, {10, "0000000A"}, {26, "0000001A"}, {0xFFFFFFFFu, "FFFFFFFF"}, {0, "00000000"}};
  for (const auto& c : cases) {
    // The buffer starts with text so that the check also proves the id is appended and the prefix
    // survives.
    ByteString out("XMPPMessage");
    ASSERT_EQ(XmppAppendId(c.counter, out), 0);
    EXPECT_EQ(Str(out), std::string("XMPPMessage") + c.id);
  }
}

// An auth element's content and a password element's content are masked even with maskContent
// false. The response row sets the flag, which hides the content of the outer element. The mask is
// six asterisks whatever the length of the secret, so the length does not leak either. The tags
// and attributes around it stay readable.
TEST(XmppStanzaTextsTest, TrailCopiesMaskCredentials) {
  const struct {
    const char* text;
    bool maskContent;
    const char* trail;
  } cases[] = {
      {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AGFsaWNlAHNlY3JldA==</auth>", false,
       "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>******</auth>"},
      {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='X-MESSENGER-OAUTH2'>tok123</auth>", false,
       "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='X-MESSENGER-OAUTH2'>******</auth>"},
      {"<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>YWNjZXNzX3Rva2Vu</response>", true,
       "<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>******</response>"},
      {"<iq type='set' id='00000002'><query xmlns='jabber:iq:auth'><username>a</username>"
       "<password>s3cret</password></query></iq>",
       false,
       "<iq type='set' id='00000002'><query xmlns='jabber:iq:auth'><username>a</username>"
       "<password>******</password></query></iq>"},
      // Nothing secret: unchanged, an unclosed password included.
      {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='DIGEST-MD5'/>", false,
       "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='DIGEST-MD5'/>"},
      {"<presence/>", true, "<presence/>"},
      {"<x><password>oops", false, "<x><password>oops"},
  };
  for (const auto& c : cases) {
    ByteString out;
    ASSERT_EQ(XmppMaskTrailCopy(c.text, c.maskContent, out), 0);
    EXPECT_EQ(Str(out), c.trail);
  }
}

TEST(XmppStanzaTextsTest, IqAnswersAreByteExactAndEscapePeerValues) {
  ByteString out;
  ASSERT_EQ(XmppBuildIqReply("me@example.org/desk", "example.org", "p1", "result", out), 0);
  EXPECT_EQ(Str(out), "<iq from='me@example.org/desk' to='example.org' id='p1' type='result'/>");
  // A hostile "from" and "id" stay inside their attributes.
  ASSERT_EQ(XmppBuildIqReply("me@x/r", "e'/><message to='v'><body>hi</body></message><x a='", "a&b<", "error", out), 0);
  EXPECT_EQ(Str(out),
            "<iq from='me@x/r' to='e&apos;/&gt;&lt;message to=&apos;v&apos;&gt;&lt;body&gt;hi&lt;/body&gt;&lt;/"
            "message&gt;&lt;x a=&apos;' id='a&amp;b&lt;' type='error'/>");

  ASSERT_EQ(XmppBuildDiscoInfoReply("me@x/r", "peer@x/p", "d1", false, out), 0);
  // The two replies differ only in the receipts feature, which sits between these halves when the
  // flag is true. Splitting the text there pins its position as well as its presence.
  const std::string head =
      "<iq from='me@x/r' to='peer@x/p' id='d1' type='result'><query xmlns='http://jabber.org/protocol/disco#info'>"
      "<feature var='http://jabber.org/protocol/disco#info'/>"
      "<feature var='http://jabber.org/protocol/si/profile/file-transfer'/>"
      "<feature var='http://jabber.org/protocol/ibb'/>";
  const std::string tail = "<feature var='urn:xmpp:jingle:1'/></query></iq>";
  EXPECT_EQ(Str(out), head + tail);
  ASSERT_EQ(XmppBuildDiscoInfoReply("me@x/r", "peer@x/p", "d1", true, out), 0);
  EXPECT_EQ(Str(out), head + "<feature var='urn:xmpp:receipts'/>" + tail);

  // UTF-8 passes unchanged; TAB, LF and CR become references; other control
  // bytes have no XML 1.0 form.
  ByteString escaped;
  // References are needed because an XML parser turns a literal tab or line break inside an
  // attribute value into a space, which would change the value on the way.
  ASSERT_EQ(XmppAppendEscaped("j\xc3\xbcrgen\t\r\n", escaped), 0);
  EXPECT_EQ(Str(escaped), "j\xc3\xbcrgen&#9;&#13;&#10;");
  EXPECT_EQ(XmppAppendEscaped("a\x01", escaped), 603);
  // The result is the zero-based index of the first forbidden byte, here the form feed after "ab",
  // or -1 when there is none. Tab is permitted.
  EXPECT_EQ(XmppFindForbiddenControl("ab\x0c"), 2);
  EXPECT_EQ(XmppFindForbiddenControl("a\tb"), -1);
}

TEST(XmppStanzaTextsTest, LegacyDigest) {
  // Values from `openssl sha1` over the stream id followed by the password.
  ByteString out;
  ASSERT_EQ(XmppLegacyDigest("3EE948B0", "Calli0pe", out), 0);
  EXPECT_EQ(Str(out), "48fc78be9ec8f86d8ce1c39c320c97c21d62334d");
  // A null stream id is accepted and still yields a digest, and the previous result in the buffer
  // is overwritten.
  ASSERT_EQ(XmppLegacyDigest(nullptr, "", out), 0);
  EXPECT_EQ(Str(out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
}  // namespace velquor
