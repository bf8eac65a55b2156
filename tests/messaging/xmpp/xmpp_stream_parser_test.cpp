/*
 * Drives the incremental stream parser with raw bytes and checks what it hands to its owner: the
 * opening tag, then complete stanzas, then the closing tag. A recording owner turns those
 * callbacks into strings, so order and exact text can be compared at once. The tests then cover
 * the ways a parse ends early: bad XML, refused markup, size and depth limits, an error from the
 * owner, and a stop requested by the owner. A parser that has failed or stopped takes no further
 * input until Clear.
 */
#include "messaging/xmpp/xmpp_stream_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Keeps one prefixed string per callback, in call order. A stanza is recorded before failOnStanza
// is returned, so a stanza the owner rejects still appears in events.
struct Recorder : XmppStreamOwner {
  std::vector<std::string> events;
  int failOnStanza = 0;
  int OnStreamOpen(const ByteString& text) override {
    events.push_back("open:" + Str(text));
    return 0;
  }
  int DispatchStanza(const ByteString& text) override {
    events.push_back("stanza:" + Str(text));
    return failOnStanza;
  }
  int OnStreamClose(const ByteString& text) override {
    events.push_back("close:" + Str(text));
    return 0;
  }
};

// Leaves the stream element open, so whatever follows it is parsed at depth 1 as a child of the
// stream.
const char kHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='example.org' version='1.0'>";
// Picks content that is easy to cut wrongly: nested children, whitespace between stanzas, an
// entity, a CDATA section holding angle brackets, and characters of two and three bytes.
const char kStanzas[] =
    "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
    "</stream:features>\n  <iq type='result' id='00000001'/>"
    "<message to='a@b'><body>x &amp; y <![CDATA[<z>]]></body></message>"
    "<message><body>caf\xc3\xa9 \xe2\x82\xac</body></message> </stream:stream>";

TEST(XmppStreamParserTest, CutsTheSameStanzasWholeAndByteByByte) {
  const std::string stream = std::string(kHeader) + kStanzas;
  const std::vector<std::string> expected = {
      std::string("open:") + kHeader,
      "stanza:<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
      "</stream:features>",
      // Whitespace between stanzas belongs to the next one.
      "stanza:\n  <iq type='result' id='00000001'/>",
      "stanza:<message to='a@b'><body>x &amp; y <![CDATA[<z>]]></body></message>",
      // UTF-8 passes byte for byte.
      "stanza:<message><body>caf\xc3\xa9 \xe2\x82\xac</body></message>",
      "close: </stream:stream>",
  };
  // Zero means the whole stream in one call. Size 1 splits every tag and multi-byte character
  // across calls, while 200 lets the first piece run past the header into the first stanza. The
  // events must not depend on where the cuts fall.
  for (int chunk : {0, 1, 7, 200}) {
    Recorder owner;
    XmppStreamParser parser(&owner);
    if (chunk == 0) {
      ASSERT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 0) << Str(parser.lastErrorText);
    } else {
      for (size_t at = 0; at < stream.size(); at += chunk) {
        // The last piece may be shorter than the chunk size.
        const int n = static_cast<int>(std::min<size_t>(chunk, stream.size() - at));
        ASSERT_EQ(parser.Feed(stream.data() + at, n), 0) << Str(parser.lastErrorText);
      }
    }
    EXPECT_EQ(owner.events, expected) << "chunk " << chunk;
    // The closing stream tag brings the depth back to zero.
    EXPECT_EQ(parser.Depth(), 0);
  }
}

// The root element must match in both name and namespace before the owner hears anything, so
// events stays empty. Once the header has been accepted, a mismatched tag inside a stanza leaves
// only the open event, because a stanza is reported when it is complete.
TEST(XmppStreamParserTest, WrongStreamTagsAndBadXml) {
  struct Case {
    const char* input;
    const char* text;  // expected error text (prefix)
  };
  const Case cases[] = {
      {"<foo xmlns='jabber:client'>", "XML data is invalid: expected \"stream\" open tag but found \"foo\"."},
      // The right name in the wrong namespace.
      {"<stream xmlns='urn:other'>", "XML data is invalid: expected \"stream\" open tag but found \"stream\"."},
  };
  for (const Case& c : cases) {
    Recorder owner;
    XmppStreamParser parser(&owner);
    EXPECT_EQ(parser.Feed(c.input, static_cast<int>(strlen(c.input))), 603);
    EXPECT_EQ(Str(parser.lastErrorText), c.text);
    EXPECT_TRUE(owner.events.empty());
    // A failed stream takes nothing more.
    EXPECT_EQ(parser.Feed("<a/>", 4), 603);
  }

  Recorder owner;
  XmppStreamParser parser(&owner);
  const std::string bad = std::string(kHeader) + "<iq><query></iq>";
  EXPECT_EQ(parser.Feed(bad.data(), static_cast<int>(bad.size())), 603);
  EXPECT_FALSE(parser.lastErrorText.IsEmpty());
  EXPECT_EQ(owner.events.size(), 1u);
}

// Markup RFC 6120 keeps out of a stream ends it with a condition to report.
TEST(XmppStreamParserTest, DtdsAndDeepNestingAreRefused) {
  // Far beyond the limit, so the parser has to refuse at the crossing and not after reading all
  // the nesting.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<a>";
  const struct {
    const char* what;
    std::string before;  // ahead of the stream header
    std::string after;   // after it
    const char* text;
    const char* condition;
  } cases[] = {
      {"a DTD before the stream", "<?xml version='1.0'?><!DOCTYPE stream:stream>", "",
       "XML data is invalid: a DTD is not allowed in an XMPP stream.", "restricted-xml"},
      {"a DTD with an internal subset",
       "<?xml version='1.0'?><!DOCTYPE stream:stream [<!ENTITY x 'yyyyyyyyyy'>]>", "<message>&x;</message>",
       "XML data is invalid: a DTD is not allowed in an XMPP stream.", "restricted-xml"},
      {"a DTD among the stanzas", "", "<!DOCTYPE message><message/>",
       "XML data is invalid: a DTD is not allowed in an XMPP stream.", "restricted-xml"},
      {"200,000 nested elements", "", deep, "XML data is invalid: elements are nested deeper than the limit of 128.",
       "policy-violation"},
  };
  for (const auto& c : cases) {
    Recorder owner;
    XmppStreamParser parser(&owner);
    // The XML declaration is 21 characters long and may appear only at the very start of a
    // document. Rows that bring their own declaration therefore drop the one in kHeader.
    const std::string stream = c.before + std::string(kHeader).substr(c.before.empty() ? 0 : 21) + c.after;
    EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), XmppStreamParser::kInvalidXml) << c.what;
    EXPECT_EQ(Str(parser.lastErrorText), c.text) << c.what;
    ASSERT_NE(parser.StreamErrorCondition(), nullptr) << c.what;
    EXPECT_STREQ(parser.StreamErrorCondition(), c.condition) << c.what;
    // The open event is allowed, since some rows fail only after a valid header; a stanza event is
    // not.
    for (const std::string& e : owner.events) EXPECT_EQ(e.find("stanza:"), std::string::npos) << c.what;
  }
  // 127 levels inside the stream are taken.
  Recorder owner;
  XmppStreamParser parser(&owner);
  std::string stanza;
  // The stream element itself is level 1, so 127 nested elements reach exactly the limit of 128.
  // One more would be refused.
  for (int i = 0; i < 127; ++i) stanza += "<a>";
  for (int i = 0; i < 127; ++i) stanza += "</a>";
  const std::string stream = kHeader + stanza;
  EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 0) << Str(parser.lastErrorText);
  EXPECT_EQ(owner.events.size(), 2u);
  EXPECT_EQ(parser.StreamErrorCondition(), nullptr);
}

// A parser without an owner can still check text for well-formedness. It keeps no completed
// stanza, and the mismatched tag still fails. Clear resets the error code and the parse position,
// so the second header, with its XML declaration, is accepted as the start of a new document.
TEST(XmppStreamParserTest, OutgoingCheckWithoutOwnerAndClear) {
  XmppStreamParser parser;
  const std::string stream = std::string(kHeader) + "<presence/>";
  EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 0);
  EXPECT_TRUE(parser.StanzaText().IsEmpty());
  EXPECT_EQ(parser.Feed("<a></b>", 7), 603);
  parser.Clear();
  EXPECT_EQ(parser.StreamErrorCode(), 0);
  EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 0);
}

// Feed returns the owner's own code, 600, and the second iq is never dispatched: the two events
// are the open and the first iq. The size limit is the parser's own check and gives 603 instead.
TEST(XmppStreamParserTest, OwnerFailureAndStanzaSizeLimitStopTheStream) {
  Recorder owner;
  owner.failOnStanza = 600;
  XmppStreamParser parser(&owner);
  const std::string stream = std::string(kHeader) + "<iq/><iq/>";
  EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 600);
  EXPECT_EQ(owner.events.size(), 2u);

  Recorder quiet;
  XmppStreamParser limited(&quiet);
  limited.maxStanzaBytes = 256;
  ASSERT_EQ(limited.Feed(kHeader, static_cast<int>(strlen(kHeader))), 0);
  // The message is 332 bytes against a limit of 256, while the header fits below it, so only the
  // open event is recorded.
  const std::string big = "<message><body>" + std::string(300, 'x') + "</body></message>";
  EXPECT_EQ(limited.Feed(big.data(), static_cast<int>(big.size())), 603);
  EXPECT_EQ(Str(limited.lastErrorText), "XML data is invalid: stanza exceeds the size limit.");
  EXPECT_EQ(quiet.events.size(), 1u);
}

// An owner that ends the stream from inside a slot (a host disconnecting
// from an event) stops the parse there, whatever the slot returns: nothing
// after that stanza is read or reported, not even bad XML, until Clear.
TEST(XmppStreamParserTest, AnOwnerThatStopsFromItsSlotEndsTheParse) {
  struct Stopping : Recorder {
    XmppStreamParser* parser = nullptr;
    int DispatchStanza(const ByteString& text) override {
      const int rc = Recorder::DispatchStanza(text);
      parser->Stop();
      return rc;
    }
  };
  const std::string stream = std::string(kHeader) + "<iq/><message/><a></b>";
  // Without the Stop call, 600 would come back from Feed as an owner failure; here both values
  // must give 0.
  for (const int slotResult : {0, 600}) {
    SCOPED_TRACE(slotResult);
    Stopping owner;
    owner.failOnStanza = slotResult;
    XmppStreamParser parser(&owner);
    // Set after construction because the parser needs its owner first, and before Feed because the
    // slot uses the pointer.
    owner.parser = &parser;
    EXPECT_EQ(parser.Feed(stream.data(), static_cast<int>(stream.size())), 0);
    // A stopped parser swallows input and returns 0, unlike a failed one, which keeps returning
    // 603.
    EXPECT_EQ(parser.Feed("</x>", 4), 0);
    EXPECT_EQ(owner.events, (std::vector<std::string>{std::string("open:") + kHeader, "stanza:<iq/>"}));
    parser.Clear();
    EXPECT_EQ(parser.Feed(kHeader, static_cast<int>(strlen(kHeader))), 0);
    // The two events from before the stop plus the open of the new stream.
    EXPECT_EQ(owner.events.size(), 3u);
  }
}

}  // namespace
}  // namespace velquor
