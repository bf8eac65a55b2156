// The XMPP engine without a connection: defaults, the outgoing check, ids
// and the reply wait's arming.
#include "messaging/xmpp/xmpp_client_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "net/client/tls_client_socket.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

class TrailEngine : public XmppClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  std::string trail;
};

TEST(XmppClientEngineTest, DefaultsAndStartModes) {
  TrailEngine e;
  EXPECT_EQ(e.RemotePort, 5222);
  EXPECT_EQ(Str(e.jid.resource), "Velquor XMPP Agent");
  EXPECT_EQ(Str(e.Status), "Available for Chat.");
  ByteString methods;
  EXPECT_STREQ(XmppGetAuthMethods(e.authMethods, methods), "*");
  EXPECT_STREQ(XmppGetAuthMethods(e.defaultAuthMethods, methods), "AuthIQ/Plaintext,AuthIQ/Digest");
  ASSERT_EQ(e.SetSslStartMode(kSslStartImplicit), 0);
  EXPECT_EQ(e.RemotePort, 5223);
  ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
  EXPECT_EQ(e.RemotePort, 5222);
  // The component's reset leaves the legacy TLS port.
  e.ResetComponent();
  EXPECT_EQ(e.RemotePort, 5223);
}

// A stanza that is not well formed, or that closes the stream inside it, is
// refused before anything of it is traced or sent.
TEST(XmppClientEngineTest, MalformedStanzasAreNotSent) {
  TrailEngine e;
  for (const char* bad : {"<message><body>x</message>", "<iq", "<presence/><presence", "text",
                          "<presence/></stream:stream><message>", "</stream:stream> <presence/>"}) {
    EXPECT_EQ(e.SendStanza(bad), 603) << bad;
    EXPECT_TRUE(e.trail.empty()) << bad;
  }
}

TEST(XmppClientEngineTest, IdsAndReplyWaitArming) {
  TrailEngine e;
  ByteString ids;
  for (int i = 0; i < 10; ++i) e.NextId(ids);
  EXPECT_EQ(Str(ids).substr(72), "0000000A");
  EXPECT_EQ(Str(e.lastIqId), "0000000A");
  e.ResetStreamState();
  ByteString first;
  e.NextId(first);
  EXPECT_EQ(Str(first), "00000001");

  EXPECT_EQ(e.SetExpectedReplies("", ""), 0);
  EXPECT_FALSE(e.awaiting);
  EXPECT_EQ(e.SetExpectedReplies("proceed", "urn:ietf:params:xml:ns:xmpp-tls"), 0);
  EXPECT_TRUE(e.awaiting);
}

}  // namespace
}  // namespace velquor
