/*
 * Checks how SmtpMessageHeaders turns its properties into the header block of a mail, and how it
 * prepares body text for sending. A test sets properties such as From, Recipients and
 * OtherHeaders, then calls Block, which runs BuildHeaders and returns the finished text. The same
 * build fills MessageHeaders, a list the tests read item by item, so it shows the state of the
 * latest build. TestHeaders replaces the clock and the charset mode to make dates and encodings
 * predictable; tests that clear the date use the plain class.
 */
#include "mail/smtp_message_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Headers on a fixed clock (2023-11-14 22:13:20.250 UTC) with a settable
// header text mode.
class TestHeaders : public SmtpMessageHeaders {
 public:
  // The ull suffix keeps the product in 64 bits. The extra quarter second does not show in the
  // generated date, which stops at whole seconds.
  uint64_t NowMicroseconds() const override { return 1700000000ull * 1000000u + 250000u; }
  int MessageCharsetMode() const override { return CharsetMode; }
  int CharsetMode = 0;
};

// EXPECT is used because the ASSERT macros need a function that returns void. After a failed build
// the text is still returned, and the caller's comparison runs too.
std::string Block(SmtpMessageHeaders& h, bool forSending = true) {
  EXPECT_EQ(h.BuildHeaders(forSending), 0);
  return Str(h.MessageHeadersString);
}

TEST(SmtpMessageHeadersTest, FixedOrderAndEmptyLineAtTheEnd) {
  TestHeaders h;
  h.From.Assign("ann@x.example");
  h.Recipients.AddAddresses("bo@y.example", 0);
  h.MessageId.Assign("<id1@x.example>");
  EXPECT_EQ(Block(h),
            "To: bo@y.example\r\nFrom: ann@x.example\r\nDate: Tue, 14 Nov 2023 22:13:20 GMT\r\n"
            "Message-Id: <id1@x.example>\r\n\r\n");

  h.Subject.Assign("Hi");
  h.ReplyTo.Assign("r@x.example");
  h.Recipients.AddAddresses("cc@y.example", 1);
  h.Recipients.AddAddresses("bcc@y.example", 2);
  h.ReadReceiptTo.Assign("rr@x.example");
  h.DeliveryNotificationTo.Assign("dn@x.example");
  h.Priority = 2;
  h.Importance = 3;
  h.Sensitivity = 3;
  h.OtherHeaders.Assign("X-Extra: 1\r\n\r\n");
  h.Charset.Assign("utf-8");
  std::string names;
  Block(h);
  // Names stand at even positions and their values right after them, so header n (from 0) has its
  // value at 2n + 1. Priority is header 9 in the list below, which puts its value at 19.
  for (int i = 0; i < h.MessageHeaders.Count(); i += 2) names += std::string(h.MessageHeaders.GetItem(i)) + ",";
  EXPECT_EQ(names,
            "To,From,Subject,Reply-To,Date,Message-Id,Cc,Disposition-Notification-To,Return-Receipt-To,"
            "Priority,Importance,Sensitivity,X-Extra,Content-Type,");
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(19)), "Urgent");
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(21)), "Low");
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(23)), "Company-Confidential");
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(27)), "text/plain; charset=\"utf-8\"");
  // The build writes the trimmed text back to the property: the empty line at its end is gone, as
  // it would end the header block before Content-Type.
  EXPECT_EQ(Str(h.OtherHeaders), "X-Extra: 1\r\n");

  // Bcc only on request; a caller Content-Type wins; mode 1 names ISO-2022-JP.
  h.AddBCcHeader = true;
  EXPECT_NE(Block(h).find("Cc: cc@y.example\r\nBcc: bcc@y.example\r\n"), std::string::npos);
  // The name is matched without regard to case. The search below is case-sensitive, so it looks
  // for the generated header and does not hit the caller's lower-case one.
  h.OtherHeaders.Assign("content-type: text/html");
  EXPECT_EQ(Block(h).find("Content-Type"), std::string::npos);
  h.OtherHeaders.Clear();
  // Charset still holds utf-8 here, so this also shows that mode 1 takes precedence over it.
  h.CharsetMode = 1;
  EXPECT_NE(Block(h).find("Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n"), std::string::npos);
}

TEST(SmtpMessageHeadersTest, OtherHeadersReplaceOrExtendTheBlock) {
  TestHeaders h;
  h.From.Assign("ann@x.example");
  h.Recipients.AddAddresses("bo@y.example", 0);
  // A line break at the very start makes this text the whole block: To, Date and Message-Id
  // disappear and the From property is ignored. Without that break the text is added to the
  // generated headers.
  h.OtherHeaders.Assign("\r\nFrom: other@x.example\r\nX-Long: a\r\n\tb\r\n");
  EXPECT_EQ(Block(h), "From: other@x.example\r\nX-Long: a\r\n\tb\r\n\r\n");
  // A line without a colon continues the header before it.
  h.OtherHeaders.Assign("\r\nX-A: 1\r\nno colon here\n");
  EXPECT_EQ(Block(h), "X-A: 1\r\n no colon here\r\n\r\n");
}

TEST(SmtpMessageHeadersTest, LineBreaksInValuesNeverStartAHeader) {
  struct Case {
    const char* subject;
    const char* line;
  };
  // Each kind of break becomes CR LF plus a blank, which makes the rest a continuation of Subject.
  // A blank already there is not doubled, and empty lines and a break at the end are dropped.
  const Case cases[] = {
      {"Hi\r\nBcc: victim@evil.example", "Subject: Hi\r\n Bcc: victim@evil.example\r\n"},
      {"Hi\nBcc: v@evil.example", "Subject: Hi\r\n Bcc: v@evil.example\r\n"},
      {"Hi\rthere", "Subject: Hi\r\n there\r\n"},
      {"Hi\r\n there", "Subject: Hi\r\n there\r\n"},
      {"Hi\r\n\r\nbody", "Subject: Hi\r\n body\r\n"},
      {"Hi\r\n", "Subject: Hi\r\n"},
  };
  for (const Case& c : cases) {
    SmtpMessageHeaders h;
    h.MessageDate.Clear();
    h.MessageId.Clear();
    h.Subject.Assign(c.subject);
    EXPECT_EQ(Block(h), std::string(c.line) + "\r\n") << c.subject;
  }
  SmtpMessageHeaders h;
  h.MessageDate.Clear();
  h.MessageId.Clear();
  // In this property CR LF separates headers, but a bare LF does not, so the second line is folded
  // into X-A although it has a colon.
  h.OtherHeaders.Assign("X-A: 1\nBcc: v@evil.example");
  EXPECT_EQ(Block(h), "X-A: 1\r\n Bcc: v@evil.example\r\n\r\n");
}

TEST(SmtpMessageHeadersTest, NonAsciiWordsBecomeBase64Words) {
  SmtpMessageHeaders h;
  h.MessageDate.Clear();
  h.MessageId.Clear();
  h.Charset.Assign("utf-8");
  // The literal is split before the e because a hex escape takes every hex digit that follows, and
  // e is one.
  h.Subject.Assign("Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \"quoted\"");
  Block(h);
  // Encoded words keep the blanks around them outside; plain words, and
  // quotes in unstructured text, stay as they are.
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(1)), "=?utf-8?B?R3LDvMOfZQ==?= aus =?utf-8?B?S8O2bG4=?= \"quoted\"");
  // Without a charset the bytes go unchanged.
  h.Charset.Clear();
  Block(h);
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(1)), "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \"quoted\"");
  h.Charset.Assign("utf-8");
  // Neighbouring non-ASCII words are one run, whose blank is encoded with it.
  h.Subject.Assign("K\xc3\xb6ln K\xc3\xb6ln x");
  Block(h);
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(1)), "=?utf-8?B?S8O2bG4gS8O2bG4=?= x");
  // A display name is one phrase, quoted or not, its address as it was.
  h.Subject.Clear();
  // The comma inside the quotes must not split the address list. The second name has no blank
  // before its bracket; the build adds one.
  h.From.Assign("\"M\xc3\xbcller, Hans\" <hm@x.example>, J\xc3\xbcrg Z<jz@x.example>, plain@x.example");
  Block(h);
  EXPECT_EQ(std::string(h.MessageHeaders.GetItem(1)),
            "=?utf-8?B?TcO8bGxlciwgSGFucw==?= <hm@x.example>,\r\n =?utf-8?B?SsO8cmcgWg==?= <jz@x.example>,"
            " plain@x.example");
}

TEST(SmtpMessageHeadersTest, LongValuesFoldAtBlanks) {
  struct Case {
    const char* name;
    int maxHeaderLength;
    std::string subject;
    size_t longest;  // the most a line of the block may hold, CR LF not counted
    bool unfolds;    // unfolding gives the text back (no encoded words)
  };
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word ";
  words += "end";
  // The blank at a fold starts the next line, so 990 letters make a line of 991. The 1,200 letters
  // exceed the 998 characters a mail line may hold; encoded words of up to 75 characters plus that
  // blank give 76.
  const Case cases[] = {
      {"a 2,000-character subject", 72, words, 72, true},
      {"a wider fold", 200, words, 200, true},
      {"an unbreakable token stays whole on a line of its own", 72, "x " + std::string(990, 'y') + " z", 991, true},
      // Python's email package reads these back (SmtpSession tests).
      {"a token too long for any line becomes encoded words", 72, "x " + std::string(1200, 'y') + " z", 76, false},
  };
  for (const Case& c : cases) {
    SmtpMessageHeaders h;
    h.MessageDate.Clear();
    h.MessageId.Clear();
    h.MaxHeaderLength = static_cast<uint16_t>(c.maxHeaderLength);
    h.Subject.Assign(c.subject.c_str());
    const std::string block = Block(h);
    size_t longest = 0;
    std::string unfolded;
    // The block ends with CR LF, so each search finds a break. Joining the lines without their
    // breaks is unfolding.
    for (size_t at = 0, next; at < block.size(); at = next + 2) {
      next = block.find("\r\n", at);
      longest = std::max(longest, next - at);
      unfolded += block.substr(at, next - at);
    }
    EXPECT_LE(longest, c.longest) << c.name;
    // The lower bound catches folding too early: with a limit of 72 the longest line must have at
    // least 65 characters.
    EXPECT_GT(longest, c.longest - 8) << c.name;
    if (c.unfolds) {
      EXPECT_EQ(unfolded, "Subject: " + c.subject) << c.name;
    }
  }
}

TEST(SmtpMessageHeadersTest, DateAndMessageIdValues) {
  TestHeaders h;
  EXPECT_EQ(std::string(h.GetMessageDate()), "Tue, 14 Nov 2023 22:13:20 GMT");
  // The star stays in front of the stored text to mark a generated value; the getter returns it
  // without the star.
  EXPECT_EQ(Str(h.MessageDate), "*Tue, 14 Nov 2023 22:13:20 GMT");
  h.MessageDate.Assign("Mon, 1 Jan 2024 00:00:00 +0100");
  EXPECT_EQ(std::string(h.GetMessageDate()), "Mon, 1 Jan 2024 00:00:00 +0100");

  struct Generated {
    const char* algorithm;
    size_t hexDigits;
  };
  // The algorithm name is matched without regard to case, and an unknown one gives the 40 digits
  // of SHA-1.
  const Generated generated[] = {{"SHA1", 40}, {"md5", 32}, {"MD5", 32}, {"sha256", 64}, {"other", 40}};
  std::string previous;
  for (const Generated& g : generated) {
    h.From.Assign("Ann <ann@x.example>");
    h.MessageIdAlgorithm.Assign(g.algorithm);
    h.MessageId.Assign("*");
    std::string id = h.GetMessageId();
    ASSERT_EQ(id.size(), 1 + g.hexDigits + std::string("@x.example>").size()) << id;
    EXPECT_EQ(id.front(), '<');
    EXPECT_EQ(id.substr(1 + g.hexDigits), "@x.example>");
    EXPECT_EQ(id.substr(1, g.hexDigits).find_first_not_of("0123456789abcdef"), std::string::npos);
    // The clock stands still in this class, so the difference must come from something besides the
    // time.
    EXPECT_NE(id, previous);
    previous = id;
    EXPECT_EQ(Str(h.MessageId), "*" + id);
    EXPECT_EQ(std::string(h.MessageIdText()), id);
  }

  struct Given {
    const char* from;
    const char* id;
    const char* result;
  };
  const Given given[] = {
      {"Ann <ann@x.example>", "abc", "<abc@x.example>"},
      {"ann@x.example", "<abc", "<abc@x.example>"},
      {"", "abc", "<abc>"},
      {"ann@x.example", "abc@h.example", "<abc@h.example>"},
      {"ann@x.example", "<abc@h.example>", "<abc@h.example>"},
      {"ann@x.example\r\nX: 1", "abc", "<abc@x.example>"},
      {"ann@x.example", "<abc>", "<abc@x.example>"},
  };
  for (const Given& g : given) {
    SmtpMessageHeaders m;
    m.From.Assign(g.from);
    m.MessageId.Assign(g.id);
    EXPECT_EQ(std::string(m.GetMessageId()), g.result) << g.id;
    // The second call works on what the first one left and must not add the host or brackets
    // again.
    EXPECT_EQ(std::string(m.GetMessageId()), g.result) << "twice: " << g.id;
  }
  // Not sending: the stored text, a lone "*" as it is.
  SmtpMessageHeaders shown;
  shown.MessageDate.Clear();
  EXPECT_EQ(Block(shown, false), "Message-Id: *\r\n\r\n");
}

TEST(SmtpMessageHeadersTest, BodyTextIsDotStuffed) {
  TestHeaders h;
  // A lone dot ends the message in SMTP, and the receiver removes one leading dot, so each line
  // starting with a dot gets one more.
  ASSERT_EQ(h.SetMessageText(".one\r\ntwo\r\n.\r\n..three"), 0);
  EXPECT_EQ(Str(h.MessageText), "..one\r\ntwo\r\n..\r\n...three");
  EXPECT_TRUE(h.BodyStuffed);
  // Stuffing carries across appends: a line start at the end of one piece.
  ASSERT_EQ(h.SetMessageText("a\r\n"), 0);
  ASSERT_EQ(h.AppendMessageText(".b", -1), 0);
  EXPECT_EQ(Str(h.MessageText), "a\r\n..b");
  h.AddExtraDot = false;
  ASSERT_EQ(h.SetMessageText(".x"), 0);
  EXPECT_EQ(Str(h.MessageText), ".x");
  EXPECT_FALSE(h.BodyStuffed);
  ASSERT_EQ(h.SetMessage(".raw", 4), 0);
  EXPECT_EQ(Str(h.MessageText), ".raw");
  EXPECT_FALSE(h.BodyStuffed);
  // Shift_JIS text goes out as ISO-2022-JP in mode 1.
  h.CharsetMode = 1;
  // The escape sequences in the result switch to the two-byte Japanese set and back to ASCII at
  // the end.
  ASSERT_EQ(h.SetMessageText("\x93\xfa\x96\x7b"), 0);
  EXPECT_EQ(Str(h.MessageText), "\x1b$BF|K\\\x1b(B");
}

}  // namespace
}  // namespace velquor
