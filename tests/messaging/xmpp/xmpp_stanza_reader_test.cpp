/*
 * Feeds literal stanza text to the stanza reader and checks how it reports names, namespaces and
 * errors, then passes loaded stream features to the features parser. Load must succeed before the
 * other reader calls mean anything, and a later Load on the same reader replaces the earlier
 * stanza. Load failures leave their text in the reader's own lastErrorText, while ParseStanzaError
 * and features.Parse write to an Errors object supplied by the caller. The features tests share
 * one announcement and vary only the two flags given to Parse.
 */
#include "messaging/xmpp/xmpp_stanza_reader.h"

#include <gtest/gtest.h>

#include "messaging/xmpp/xmpp_stream_features.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

struct Errors : ErrorHolder {};

// The bracketed part comes from the code attribute if there is one, otherwise from a condition
// element in the stanzas namespace. So the first row gives (item-not-found), the second gives
// (404) although it also holds a condition element, and the last two, whose conditions carry no
// namespace, give no brackets. Text follows after a colon. The row with an empty text element
// expects a closing period, the row without one does not.
TEST(XmppStanzaReaderTest, ErrorReplyTexts) {
  const struct {
    const char* stanza;
    int code;
    const char* text;
  } cases[] = {
      {"<iq type='error' id='1'><error type='cancel'>"
       "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
       600, "XMPP protocol error(item-not-found)"},
      {"<iq type='error' id='1'><error code='404' type='cancel'><item-not-found/><text>gone</text></error></iq>",
       600, "XMPP protocol error(404): gone"},
      {"<iq type='error'><error type='auth'><not-authorized/><text/></error></iq>", 600,
       "XMPP protocol error."},
      {"<iq type='error'><error type='modify'><bad-request/></error></iq>", 600, "XMPP protocol error"},
  };
  for (const auto& c : cases) {
    XmppStanzaReader reader;
    ASSERT_EQ(reader.Load(ByteString(c.stanza)), 0) << Str(reader.lastErrorText);
    Errors errors;
    EXPECT_EQ(reader.ParseStanzaError(errors), c.code) << c.stanza;
    EXPECT_EQ(Str(errors.lastErrorText), c.text);
  }
  // An error stanza without an error child loads normally but cannot be interpreted, so the
  // failure is 603, the invalid data code, and not 600.
  XmppStanzaReader reader;
  ASSERT_EQ(reader.Load(ByteString("<iq type='error'/>")), 0);
  Errors errors;
  EXPECT_EQ(reader.ParseStanzaError(errors), 603);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test that
  // leaves the rest of the message free.
  EXPECT_EQ(Str(errors.lastErrorText).rfind("XML data is invalid: ", 0), 0u);
}

TEST(XmppStanzaReaderTest, RootNamesAndElementTest) {
  XmppStanzaReader reader;
  ASSERT_EQ(reader.Load(ByteString("<stream:features xmlns:stream='http://etherx.jabber.org/streams'/>")), 0);
  EXPECT_STREQ(reader.Name(), "stream:features");
  EXPECT_STREQ(reader.Prefix(), "stream");
  EXPECT_STREQ(reader.RootNamespace(), "http://etherx.jabber.org/streams");
  // A stanza cut from its stream: the prefix is unknown, no failure.
  ASSERT_EQ(reader.Load(ByteString("<stream:error><conflict/></stream:error>")), 0) << Str(reader.lastErrorText);
  EXPECT_STREQ(reader.Name(), "stream:error");

  ASSERT_EQ(reader.Load(ByteString("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>")), 0);
  EXPECT_TRUE(reader.IsCurrentElement("success", "urn:ietf:params:xml:ns:xmpp-sasl"));
  // An empty namespace argument turns the namespace check off; the name is still compared
  // case-sensitively.
  EXPECT_TRUE(reader.IsCurrentElement("success", ""));
  EXPECT_FALSE(reader.IsCurrentElement("success", "urn:other"));
  EXPECT_FALSE(reader.IsCurrentElement("Success", ""));
  ASSERT_EQ(reader.Load(ByteString("<success/>")), 0);
  // The leniency also works the other way: an element that declares no namespace matches whichever
  // one is asked for.
  EXPECT_TRUE(reader.IsCurrentElement("success", "urn:other"));

  EXPECT_EQ(reader.Load(ByteString("<iq><a></iq>")), 603);
  EXPECT_EQ(Str(reader.lastErrorText).rfind("XML data is invalid: ", 0), 0u);
}

// The letter case is mixed on purpose: "plain" and "ZLIB" must still be recognised. SCRAM-SHA-1
// and lzw are entries that must not disturb the others.
const char kFeatures[] =
    "<stream:features xmlns:stream='http://etherx.jabber.org/streams'>"
    "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
    "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>plain</mechanism>"
    "<mechanism>SCRAM-SHA-1</mechanism><mechanism>DIGEST-MD5</mechanism></mechanisms>"
    "<compression xmlns='http://jabber.org/features/compress'><method>ZLIB</method><method>lzw</method></compression>"
    "<auth xmlns='http://jabber.org/features/iq-auth'/>"
    "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/><session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>"
    "<ver xmlns='urn:xmpp:features:rosterver'/></stream:features>";

TEST(XmppStreamFeaturesTest, ReadsEveryFeature) {
  XmppStanzaReader reader;
  ASSERT_EQ(reader.Load(ByteString(kFeatures)), 0) << Str(reader.lastErrorText);
  XmppStreamFeatures features;
  Errors errors;
  ASSERT_EQ(features.Parse(reader, true, false, errors), 0) << Str(errors.lastErrorText);
  EXPECT_TRUE(features.received && features.startTls && features.bindOffered && features.sessionOffered);
  // Starts at zero, so a method that is not set below must be reported as not offered. The single
  // iq-auth element accounts for both Iq entries, and SCRAM-SHA-1 sets no entry.
  int expected[kXmppAuthMethodCount] = {};
  expected[kXmppAuthIqPlaintext] = expected[kXmppAuthIqDigest] = 1;
  expected[kXmppAuthSaslPlain] = expected[kXmppAuthSaslDigestMd5] = 1;
  for (int i = 0; i < kXmppAuthMethodCount; ++i) EXPECT_EQ(features.offered[i], expected[i]) << i;
  EXPECT_TRUE(features.OffersCompression("zlib"));
  EXPECT_FALSE(features.OffersCompression("deflate"));
  // The count covers names as announced, so lzw is kept beside ZLIB.
  EXPECT_EQ(features.compressionMethods.Count(), 2);
}

TEST(XmppStreamFeaturesTest, RequiredTlsWithTlsOffAndOldStreams) {
  XmppStanzaReader reader;
  ASSERT_EQ(reader.Load(ByteString(kFeatures)), 0);
  XmppStreamFeatures features;
  Errors errors;
  EXPECT_EQ(features.Parse(reader, true, true, errors), 605);
  EXPECT_EQ(Str(errors.lastErrorText), "TLS required");
  // A refused announcement must not look received, or a caller could go on to log in without the
  // TLS the server demands.
  EXPECT_FALSE(features.received);

  // STARTTLS offered but not required, TLS off: not taken.
  ASSERT_EQ(reader.Load(ByteString("<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"
                                   "</stream:features>")),
            0);
  ASSERT_EQ(features.Parse(reader, true, true, errors), 0);
  EXPECT_FALSE(features.startTls);

  // The same announcement with the first flag false: it counts as received, but its bind element
  // is ignored.
  ASSERT_EQ(reader.Load(ByteString(kFeatures)), 0);
  ASSERT_EQ(features.Parse(reader, false, false, errors), 0);
  EXPECT_TRUE(features.received);
  EXPECT_FALSE(features.bindOffered);
}

}  // namespace
}  // namespace velquor
