/*
 * Drives an SmtpClientEngine without a server. Settings go in and out as text through
 * ConfigureFromText, and the command tests read the line that the Format calls leave in
 * CommandLine. Every test owns its engine and calls Reset first, which answers 1 on success, while
 * the setters and ResetComponent answer 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "mail/smtp_client_engine.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// A name without "=" asks for the value. The answer is copied into a string at once; a failed
// query is recorded and the test goes on.
std::string Query(SmtpClientEngine& e, const char* name) {
  const char* result = "";
  EXPECT_EQ(ConfigureFromText(e, name, result), 0) << name;
  return result;
}

// Hands the code back unchecked, so a test can expect a refusal as well as a success.
int Set(SmtpClientEngine& e, const char* text) {
  const char* result = "";
  return ConfigureFromText(e, text, result);
}

TEST(SmtpClientEngineSettingsTest, DefaultsAfterReset) {
  SmtpClientEngine e;
  ASSERT_EQ(e.Reset(), 1);
  struct Case {
    const char* name;
    const char* answer;
  };
  const Case cases[] = {
      {"MaxHeaderLength", "72"},   {"KeepQueue", "False"},      {"SendRSET", "True"},
      {"AddExtraDot", "True"},     {"StopOnToErrors", "True"},  {"StopOnCcErrors", "True"},
      {"StopOnBCCErrors", "False"}, {"MessageIdAlgorithm", "SHA1"}, {"AllowEmptyTo", "False"},
      {"AddBCcHeader", "False"},   {"Hello", ""},               {"ReturnPath", ""},
      {"AuthorizationIdentity", ""}, {"Charset", ""},           {"OtherHeaders", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(e, c.name), c.answer) << c.name;
  EXPECT_EQ(e.RemotePort, 25);
  EXPECT_EQ(e.GetTimeout(), 60);
  // The engine holds -1 here, while the component's AllowExtensions property reads 1 on creation.
  EXPECT_EQ(e.AllowExtensions, -1);
  EXPECT_EQ(Str(e.MessageDate), "*");
  EXPECT_EQ(Str(e.MessageId), "*");
  EXPECT_EQ(e.Recipients.LineLength, 72);
}

TEST(SmtpClientEngineSettingsTest, SetsAndTheirEffects) {
  SmtpClientEngine e;
  ASSERT_EQ(e.Reset(), 1);
  struct Case {
    const char* value;
    const char* answer;
  };
  // "on" is not refused: it is taken and reads as False. The row before it left the flag True, so
  // the answer proves that the value was written.
  const Case flags[] = {{"yes", "True"}, {"1", "True"}, {"TRUE", "True"}, {"on", "False"}, {"0", "False"}};
  for (const Case& c : flags) {
    ASSERT_EQ(Set(e, ("KeepQueue=" + std::string(c.value)).c_str()), 0);
    EXPECT_EQ(Query(e, "KeepQueue"), c.answer) << c.value;
  }
  // The length keeps its low 16 bits: 70000 - 65536 = 4464. The same number reaches the recipient
  // list's line length.
  ASSERT_EQ(Set(e, "MaxHeaderLength=70000"), 0);
  EXPECT_EQ(Query(e, "MaxHeaderLength"), "4464");
  EXPECT_EQ(e.Recipients.LineLength, 4464);
  ASSERT_EQ(Set(e, "CharsetMode=1"), 0);
  EXPECT_EQ(e.Recipients.CharsetMode, 1);
  EXPECT_EQ(Query(e, "CharsetMode"), "1");
  // Setting names match in any letter case: "hello" writes what "Hello" reads.
  ASSERT_EQ(Set(e, "hello=client.example"), 0);
  EXPECT_EQ(Query(e, "Hello"), "client.example");
  // The value, unlike the name, keeps the case it was given in.
  ASSERT_EQ(Set(e, "messageidalgorithm=md5"), 0);
  EXPECT_EQ(Str(e.MessageIdAlgorithm), "md5");

  // The header block on request; it cannot be set.
  e.From.Assign("ann@x.example");
  e.Recipients.AddAddresses("bo@y.example", 0);
  // An empty date leaves the Date line out of the block, so the expected text does not depend on
  // the clock.
  e.MessageDate.Clear();
  e.SetMessageId("<1@x.example>");
  EXPECT_EQ(Query(e, "MessageHeadersString"),
            "To: bo@y.example\r\nFrom: ann@x.example\r\nMessage-Id: <1@x.example>\r\n"
            "Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n");
  // The name can be queried but not assigned, and the refusal has the text of an unknown setting.
  EXPECT_NE(Set(e, "MessageHeadersString=x"), 0);
  EXPECT_EQ(Str(e.lastErrorText), "Unknown config setting.");
  EXPECT_NE(Set(e, "NoSuchSetting"), 0);

  // A reset brings every default back.
  ASSERT_EQ(e.ResetComponent(), 0);
  EXPECT_EQ(Query(e, "KeepQueue"), "False");
  EXPECT_EQ(Query(e, "MaxHeaderLength"), "72");
  EXPECT_EQ(Query(e, "MessageIdAlgorithm"), "SHA1");
}

TEST(SmtpClientEngineSettingsTest, SettersAndRecipientItems) {
  SmtpClientEngine e;
  ASSERT_EQ(e.Reset(), 1);
  // CR and LF each become one space, hence the two spaces in the result. The date cannot open a
  // second header line.
  ASSERT_EQ(e.SetMessageDate("Mon, 1 Jan 2024\r\n00:00:00 GMT"), 0);
  EXPECT_EQ(Str(e.MessageDate), "Mon, 1 Jan 2024  00:00:00 GMT");
  // The list is still empty, so even index 0 is outside it.
  EXPECT_EQ(e.SetRecipientAddress(0, "x@y.example"), 432);
  ASSERT_EQ(e.Recipients.AddAddresses("a@x.example, b@x.example", 1), 0);
  ASSERT_EQ(e.SetRecipientAddress(1, "c@x.example"), 0);
  ASSERT_EQ(e.SetRecipientName(1, "Cy"), 0);
  ASSERT_EQ(e.SetRecipientOptions(1, "NOTIFY=NEVER"), 0);
  EXPECT_EQ(e.SetRecipientName(2, "none"), 432);
  EXPECT_EQ(e.GetRecipientType(1), 1);
  // An index past the end also answers 0, the type of a To entry, so the type alone does not prove
  // that an entry exists.
  EXPECT_EQ(e.GetRecipientType(2), 0);
  ByteString cc;
  // Joins the entries of type 1 with commas. A name is quoted before its bracketed address, and
  // options do not show.
  ASSERT_EQ(e.Recipients.GetAddress(1, cc), 0);
  EXPECT_EQ(Str(cc), "a@x.example, \"Cy\" <c@x.example>");
  EXPECT_EQ(std::string(e.Recipients.Options(1)), "NOTIFY=NEVER");
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

TEST(SmtpClientEngineCommandsTest, MailAndRecipientLines) {
  SmtpClientEngine e;
  ASSERT_EQ(e.Reset(), 1);
  // Sender and recipient are both missing here. The sender is looked at first, so the code is 164
  // and not 165.
  EXPECT_EQ(e.CheckMessageReady(), 164);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Please specify a sender (From).");
  e.From.Assign("\"Ann\" <ann@x.example>");
  // A Bcc entry does not count as a To recipient; AllowEmptyTo lifts that demand.
  ASSERT_EQ(e.Recipients.AddAddresses("bcc@y.example", 2), 0);
  EXPECT_EQ(e.CheckMessageReady(), 165);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Please specify a recipient (To).");
  e.AllowEmptyTo = true;
  EXPECT_EQ(e.CheckMessageReady(), 0);

  struct Case {
    const char* from;
    const char* returnPath;
    const char* line;
  };
  // A plain From is reduced to its address and bracketed once, even with a stray ">". A return
  // path takes the place of From. What follows the byte 7 goes out as written, so it can carry an
  // empty path or parameters such as SIZE=10.
  const Case cases[] = {
      {"\"Ann\" <ann@x.example>", "", "MAIL FROM:<ann@x.example>"},
      {"ann@x.example", "", "MAIL FROM:<ann@x.example>"},
      {"ann@x.example>", "", "MAIL FROM:<ann@x.example>"},
      {"<ann@x.example>", "", "MAIL FROM:<ann@x.example>"},
      {"ann@x.example", "bounce@x.example", "MAIL FROM:<bounce@x.example>"},
      {"\x07<>", "", "MAIL FROM:<>"},
      {"<\x07<a@x.example> SIZE=10", "", "MAIL FROM:<a@x.example> SIZE=10"},
  };
  for (const Case& c : cases) {
    e.From.Assign(c.from);
    e.SetReturnPath(c.returnPath);
    ASSERT_EQ(e.FormatMailCommand("MAIL"), 0) << c.from;
    EXPECT_EQ(test_util::Str(e.CommandLine), c.line);
  }
  // A line break in the reverse path, an address or options is refused.
  const char* injected[] = {"Ann <ann@x.example\r\nRCPT TO:v@evil.example>", "ann@x.example\r\nDATA", "\x07<a@x.example>\nDATA"};
  for (const char* from : injected) {
    e.From.Assign(from);
    // A return path would be used instead of From, and the text under test would not be looked at.
    e.SetReturnPath("");
    EXPECT_EQ(e.FormatMailCommand("MAIL"), kFailed);
    EXPECT_EQ(test_util::Str(e.lastErrorText), SmtpClientEngine::kLineBreakText);
  }
  e.SetReturnPath("a@x.example\r\nDATA");
  EXPECT_EQ(e.FormatMailCommand("SEND"), kFailed);

  e.Recipients.Clear();
  ASSERT_EQ(e.Recipients.ParseAddress("", "to@y.example", "", 0), 0);
  ASSERT_EQ(e.Recipients.ParseAddress("", "cc@y.example", "NOTIFY=SUCCESS,FAILURE", 1), 0);
  ASSERT_EQ(e.Recipients.ParseAddress("", "to@y.example", "NOTIFY=NEVER\r\nRCPT TO:<v@evil.example>", 0), 0);
  // Storing a line break succeeds, in the address here and in the options above. The refusal comes
  // when the command is formatted, so entries 0 and 2 fail while entry 1 between them still
  // formats.
  ASSERT_EQ(e.SetRecipientAddress(0, "to@y.example>\r\nRCPT TO:<v@evil.example"), 0);
  EXPECT_EQ(e.FormatRecipientCommand(0), kFailed);
  ASSERT_EQ(e.FormatRecipientCommand(1), 0);
  EXPECT_EQ(test_util::Str(e.CommandLine), "RCPT TO:<cc@y.example> NOTIFY=SUCCESS,FAILURE");
  EXPECT_EQ(e.FormatRecipientCommand(2), kFailed);

  // The message reset keeps the header choices and settings.
  e.Priority = 2;
  e.Subject.Assign("s");
  // An id behind "*" goes back to the bare "*" on the reset, so it does not carry over to the next
  // message.
  e.MessageId.Assign("*<x@y>");
  e.ResetHeaders();
  EXPECT_EQ(e.Recipients.AddressCount(), 0);
  EXPECT_EQ(e.From.Length(), 0);
  EXPECT_EQ(e.Subject.Length(), 0);
  EXPECT_EQ(test_util::Str(e.MessageId), "*");
  EXPECT_EQ(e.Priority, 2);
  EXPECT_TRUE(e.AllowEmptyTo);
}

}  // namespace
}  // namespace velquor
