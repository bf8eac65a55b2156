/*
 * Checks how XMPP authentication method lists are parsed, written back and matched against what a
 * server offers. XmppSetAuthMethods turns text into an array of kXmppAuthMethodCount flags indexed
 * by the kXmppAuth constants, and XmppGetAuthMethods turns such an array back into text.
 * XmppChooseAuthMethod takes two of these arrays, wanted and offered, and picks one index from
 * them. Parse failures come back as a code, with the text left in the ErrorHolder passed in.
 */
#include "messaging/xmpp/xmpp_auth_methods.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

struct Errors : ErrorHolder {};

TEST(XmppAuthMethodsTest, ListsParseAndReadBack) {
  struct Case {
    const char* text;
    const char* readBack;
  };
  const Case cases[] = {
      {"*", "*"},
      {"SASL/PLAIN, SASL/DIGEST-MD5", "SASL/PLAIN,SASL/DIGEST-MD5"},
      // Table order, whatever the order and case given.
      {"sasl/cram-md5 authiq/digest", "AuthIQ/Digest,SASL/CRAM-MD5"},
      {",,X-MESSENGER-OAUTH2,, SASL/X-FACEBOOK-PLATFORM", "SASL/X-FACEBOOK-PLATFORM,X-MESSENGER-OAUTH2"},
      // Automatic reads back as "*" but enables nothing.
      {"Automatic", "*"},
  };
  for (const Case& c : cases) {
    Errors errors;
    int flags[kXmppAuthMethodCount] = {};
    ASSERT_EQ(XmppSetAuthMethods(c.text, flags, errors), 0) << c.text;
    ByteString out;
    EXPECT_STREQ(XmppGetAuthMethods(flags, out), c.readBack) << c.text;
  }
}

TEST(XmppAuthMethodsTest, BadListsKeepWhatTheyMust) {
  Errors errors;
  int flags[kXmppAuthMethodCount] = {};
  ASSERT_EQ(XmppSetAuthMethods("SASL/NTLM", flags, errors), 0);
  EXPECT_EQ(XmppSetAuthMethods("", flags, errors), 202);
  EXPECT_EQ(Str(errors.lastErrorText),
            "Invalid argument: authentication method list contained no recognizable methods.");
  EXPECT_EQ(flags[kXmppAuthSaslNtlm], 1);

  // Unlike the empty list, this one changes the flags before it fails: NTLM from the first call is
  // gone, PLAIN is set, and EXTERNAL, after the bad name, is not reached.
  EXPECT_EQ(XmppSetAuthMethods("SASL/PLAIN,SASL/BOGUS,SASL/EXTERNAL", flags, errors), 202);
  EXPECT_EQ(Str(errors.lastErrorText),
            "Invalid argument: authentication method list contained an unrecognizable method: 'SASL/BOGUS'.");
  ByteString out;
  EXPECT_STREQ(XmppGetAuthMethods(flags, out), "SASL/PLAIN");
}

TEST(XmppAuthMethodsTest, ChoiceTakesTheHighestWantedAndOffered) {
  Errors errors;
  int all[kXmppAuthMethodCount] = {};
  int some[kXmppAuthMethodCount] = {};
  int automatic[kXmppAuthMethodCount] = {};
  XmppSetAuthMethods("*", all, errors);
  XmppSetAuthMethods("SASL/PLAIN SASL/DIGEST-MD5", some, errors);
  XmppSetAuthMethods("Automatic", automatic, errors);
  int offered[kXmppAuthMethodCount] = {};
  offered[kXmppAuthSaslPlain] = offered[kXmppAuthSaslDigestMd5] = offered[kXmppAuthSaslCramMd5] = 1;
  // The highest index flagged in both arrays wins. CRAM-MD5 is the top offer, but the second list
  // does not want it and falls to DIGEST-MD5.
  EXPECT_EQ(XmppChooseAuthMethod(all, offered), kXmppAuthSaslCramMd5);
  EXPECT_EQ(XmppChooseAuthMethod(some, offered), kXmppAuthSaslDigestMd5);
  // Automatic sets no flags, so nothing matches and the result is 0.
  EXPECT_EQ(XmppChooseAuthMethod(automatic, offered), 0);
  int legacy[kXmppAuthMethodCount] = {};
  legacy[kXmppAuthIqPlaintext] = legacy[kXmppAuthIqDigest] = 1;
  EXPECT_EQ(XmppChooseAuthMethod(all, legacy), kXmppAuthIqDigest);
  EXPECT_STREQ(XmppSaslMechanismName(kXmppAuthMessengerOauth2), "X-MESSENGER-OAUTH2");
  EXPECT_EQ(XmppSaslMechanismName(kXmppAuthIqDigest), nullptr);
}

}  // namespace
}  // namespace velquor
