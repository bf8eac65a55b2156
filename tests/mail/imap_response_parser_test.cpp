// The reading side of the IMAP engine without a connection: the tokenizer
// (lists, quoted strings, literals of every size, stray line feeds), the
// count, SELECT, LIST, SORT and FETCH handlers with ENVELOPE addresses,
// BODYSTRUCTURE part numbering and file names, and the delivery of decoded
// body lines (base64 carry, quoted-printable soft breaks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imap_trail_engine.h"
#include "test_util.h"

namespace velquor {
namespace {

std::string Literal(const std::string& bytes) {
  ByteString out;
  EXPECT_EQ(ImapAppendLiteral(out, bytes.data(), static_cast<int64_t>(bytes.size())), 0);
  return test_util::Str(out);
}

// Every token of text, and whether it came from a literal.
std::vector<std::string> Tokens(const std::string& text, std::vector<bool>* literal = nullptr) {
  ImapWorkText work;
  char* p = work.Set(text.data(), static_cast<int>(text.size()));
  std::vector<std::string> out;
  while (*p != '\0') {
    char* token = p;
    p = ImapNextToken(p);
    out.emplace_back(token);
    if (literal != nullptr) literal->push_back(ImapIsLiteralToken(token));
  }
  return out;
}

TEST(ImapTokenizer, ListsQuotesAndAtoms) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"(a b)(c d) atom", {"(a b", "(c d)", "atom"}},
      {"(a (b c) d) atom", {"(a (b c) d)", "atom"}},
      {"\"a (b) \\\"c\\\" d\" x", {"\"a (b) \\\"c\\\" d\"", "x"}},
      {"12)", {"12"}},
      {"NIL  (x)", {"NIL", "(x)"}},
      {"\"open \\", {"\"open \\"}},
      // A line feed whose length bytes name more bytes than the text has is
      // an ordinary byte; so is one at the very end.
      {"a\nb c", {"a\nb", "c"}},
      {"a\n", {"a\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(ImapTokenizer, LiteralsOfEverySize) {
  for (size_t n : {size_t{0}, size_t{10}, size_t{254}, size_t{255}, size_t{65024}, size_t{65025}, size_t{130048},
                   size_t{200000}}) {
    std::string data(n, 'q');
    if (n > 2) data[n / 2] = '\n';  // line feeds inside a literal are data
    std::vector<bool> literal;
    const auto tokens = Tokens("X " + Literal(data) + " (Y Z)", &literal);
    ASSERT_EQ(tokens.size(), 3u) << n;
    EXPECT_EQ(tokens[1].size(), n);
    EXPECT_EQ(tokens[1], data.substr(0, tokens[1].size())) << n;
    EXPECT_EQ(tokens[2], "(Y Z)") << n;
    EXPECT_EQ(literal, (std::vector<bool>{false, true, false})) << n;
  }
  // A literal as the last value of a list, followed only by the closing
  // parenthesis, leaves an empty rest.
  EXPECT_EQ(Tokens("A " + Literal("x y\r\nz") + ")"), (std::vector<std::string>{"A", "x y\r\nz"}));
  // Inside a token a literal is passed over whole.
  EXPECT_EQ(Tokens("(a " + Literal("b) c") + ") d").size(), 2u);
}

TEST(ImapTokenizer, UnquoteMarkerAndListValue) {
  struct Unquote {
    std::string in, out;
  } unquotes[] = {{"\"a\\\\b\"", "a\\b"}, {"\"q\\\"\"", "q\""}, {"\"\"", ""}, {"abc", "abc"}, {"\"x\\", "x"}};
  for (const Unquote& u : unquotes) {
    ImapWorkText w;
    EXPECT_STREQ(ImapUnquoteString(w.Set(u.in.c_str())), u.out.c_str()) << u.in;
  }
  // A literal keeps quotes and backslashes.
  ImapWorkText lit;
  const std::string text = Literal("\"a\\b\"");
  char* p = lit.Set(text.data(), static_cast<int>(text.size()));
  ImapNextToken(p);
  EXPECT_STREQ(ImapUnquoteString(p), "\"a\\b\"");

  struct Marker {
    std::string line, word, left;
  } markers[] = {
      {"* 1 FETCH (BODY[TEXT] {1234}", "1234", "* 1 FETCH (BODY[TEXT] "},
      {"* 1 FETCH (BODY[TEXT] \"abc\")", "\"abc\"", "* 1 FETCH (BODY[TEXT]"},
      {"* 1 FETCH (FLAGS ())", "", "* 1 FETCH (FLAGS "},
      {"", "", ""},
  };
  for (const Marker& m : markers) {
    ImapWorkText w;
    char* line = w.Set(m.line.c_str());
    EXPECT_STREQ(ImapTrailingLiteralMarker(line), m.word.c_str()) << m.line;
    EXPECT_STREQ(line, m.left.c_str()) << m.line;
  }
  ImapWorkText list;
  EXPECT_STREQ(ImapFindListValue(list.Set("(\"BOUNDARY\" \"b1\" \"charset\" \"UTF-8\")"), "CHARSET"), "\"UTF-8\"");
  EXPECT_STREQ(ImapFindListValue(list.Set("(\"a\" \"b\")"), "c"), "");
  EXPECT_STREQ(ImapFindListValue(list.Set("NIL"), "c"), "");
}

TEST(ImapHandlers, CountsSelectStateAndNumbers) {
  ImapTrailEngine e;
  e.Reset();
  struct Count {
    const char* text;
    const char* keywords;
    int result;
    int32_t messages;
  } counts[] = {
      {"* 12 EXISTS", nullptr, 1, 12}, {"* 13 exists", nullptr, 1, 13}, {"* 3 EXPUNGE", nullptr, 1, 13},
      {"* 4 FETCH (FLAGS ())", "FETCH", 1, 13}, {"* 4 FETCH (FLAGS ())", nullptr, 0, 13},
      {"* SEARCH 2 5", "FETCH", 0, 13},        {"* SEARCH", "FETCH", 0, 13},
  };
  for (const Count& c : counts) {
    EXPECT_EQ(e.ParseMessageCountResponse(c.text, c.keywords), c.result) << c.text;
    EXPECT_EQ(e.MessageCount, c.messages) << c.text;
  }
  EXPECT_EQ(e.ParseSelectResponse("* FLAGS (\\Answered \\Seen)"), 0);
  EXPECT_EQ(test_util::Str(e.MailboxFlags), "(\\Answered \\Seen)");
  e.ParseSelectResponse("* 2 RECENT");
  EXPECT_EQ(e.RecentMessageCount, 2);
  e.reply.Assign("* OK [UIDVALIDITY  3857529045 ] UIDs valid");
  e.ParseSelectResponse(e.reply.CStr());
  EXPECT_EQ(test_util::Str(e.UIDValidity), "3857529045");
  e.reply.Assign("* OK [UIDVALIDITY 1 without a close");
  e.ParseSelectResponse(e.reply.CStr());
  EXPECT_EQ(test_util::Str(e.UIDValidity), "3857529045");

  struct Sort {
    const char* text;
    const char* set;
  } sorts[] = {{"* SEARCH 2 5 7", "2,5,7"}, {"* SEARCH 2  5", "2,,5"}, {"* SEARCH", ""}, {"* SORT 4", "4"},
               {"* SEARCH 9 ", "9"}};
  for (const Sort& s : sorts) {
    EXPECT_EQ(e.ParseSortResponse(s.text), 0);
    EXPECT_EQ(test_util::Str(e.MessageSet), s.set) << s.text;
  }

  // A name sent as a literal is taken byte for byte; a modified UTF-7 name
  // is decoded.
  const std::string list = "* LIST (\\HasNoChildren) \"/\" " + Literal("a \"b\" \\c");
  EXPECT_EQ(e.ParseListResponse(list.c_str()), 0);
  EXPECT_EQ(e.ParseListResponse("* LSUB () \".\" \"&AMQ-pfel\""), 0);
  EXPECT_EQ(e.ParseListResponse("* 4 EXISTS"), 0);
  ASSERT_EQ(e.MailboxListCount(), 2);
  EXPECT_STREQ(e.GetMailboxListItem(0, 1), "a \"b\" \\c");
  EXPECT_STREQ(e.GetMailboxListItem(0, 0), "(\\HasNoChildren)");
  EXPECT_STREQ(e.GetMailboxListItem(1, 1), "\xc3\x84pfel");
  EXPECT_STREQ(e.GetMailboxListItem(2, 1), "");
  EXPECT_EQ(e.lastErrorCode, 432);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Invalid index (MailboxListIndex).");

  e.ParseAclResponse("* ACL INBOX ann lrswipkxtea bo lr");
  EXPECT_NE(e.events.find("acl INBOX|ann|lrswipkxtea\nacl INBOX|bo|lr\n"), std::string::npos) << e.events;
}

TEST(ImapHandlers, FetchEnvelopeAndAddresses) {
  ImapTrailEngine e;
  e.Reset();
  e.CurrentAction = kImapFetchInfo;
  const std::string fetch =
      "* 12 FETCH (FLAGS (\\Seen) UID 99 INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" RFC822.SIZE 4286 ENVELOPE "
      "(\"Wed, 17 Jul 1996 02:23:25 -0700\" \"=?UTF-8?B?SGVsbG8=?=\" ((\"Ann Lee\" NIL \"ann\" \"x.example\")) "
      "((\"Ann Lee\" NIL \"ann\" \"x.example\")) NIL ((NIL NIL \"bo\" \"y.example\")(\"'Cy'\" NIL \"cy\" "
      "\"y.example\")) ((NIL NIL \"di\" \"y.example\")) NIL \"<r@x>\" \"<id@x>\") BODY (\"TEXT\" \"PLAIN\" "
      "(\"CHARSET\" \"US-ASCII\") NIL NIL \"7BIT\" 3028 92))";
  ASSERT_EQ(e.ParseFetchResponse(fetch.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.MessageId), "12");
  EXPECT_EQ(test_util::Str(e.MessageFlags), "(\\Seen)");
  EXPECT_EQ(test_util::Str(e.MessageDeliveryTime), "17-Jul-1996 02:44:25 -0700");
  EXPECT_EQ(test_util::Str(e.MessageDate), "Wed, 17 Jul 1996 02:23:25 -0700");
  EXPECT_EQ(test_util::Str(e.MessageSubject), "Hello");
  EXPECT_EQ(test_util::Str(e.MessageFrom), "\"Ann Lee\" <ann@x.example>");
  EXPECT_EQ(test_util::Str(e.MessageSender), "\"Ann Lee\" <ann@x.example>");
  EXPECT_EQ(test_util::Str(e.MessageReplyTo), "");
  EXPECT_EQ(test_util::Str(e.MessageInReplyTo), "<r@x>");
  EXPECT_EQ(test_util::Str(e.MessageNetId), "<id@x>");
  EXPECT_EQ(test_util::Str(e.MessageContentType), "text/plain");
  EXPECT_EQ(test_util::Str(e.MessageCharset), "US-ASCII");
  EXPECT_EQ(e.MessageSize, 4286);  // RFC822.SIZE, not the body's size
  ASSERT_EQ(e.MessageRecipients.AddressCount(), 3);
  EXPECT_STREQ(e.MessageRecipients.Address(0), "bo@y.example");
  EXPECT_STREQ(e.MessageRecipients.Name(0), "");
  EXPECT_STREQ(e.MessageRecipients.Name(1), "Cy");
  EXPECT_EQ(e.GetMessageRecipientType(1), 0);
  EXPECT_EQ(e.GetMessageRecipientType(2), 1);
  EXPECT_EQ(e.events, "info 12|Hello|\"Ann Lee\" <ann@x.example>|(\\Seen)|4286\n");
  ASSERT_EQ(e.MessageInfoCount(), 1);
  EXPECT_STREQ(e.GetMessageInfoItem(0, 3), "12");
  EXPECT_EQ(e.GetMessageInfoSize(0), 4286);

  // UID counts with UIDMode; FLAGS NIL empties, an empty list stays; a bare
  // flags update without BODY is no message information.
  e.UIDMode = true;
  e.events.clear();
  ASSERT_EQ(e.ParseFetchResponse(fetch.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.MessageId), "99");
  ASSERT_EQ(e.ParseFetchResponse("* 5 FETCH (FLAGS (\\Deleted))"), 0);
  EXPECT_EQ(test_util::Str(e.MessageId), "99");
  EXPECT_EQ(e.MessageInfoCount(), 2);
  ASSERT_EQ(e.ParseFetchResponse("* 6 FETCH (FLAGS NIL BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1))"), 0);
  EXPECT_EQ(test_util::Str(e.MessageFlags), "");
  ASSERT_EQ(e.ParseFetchResponse("* 6 FETCH (FLAGS () BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1))"), 0);
  EXPECT_EQ(test_util::Str(e.MessageFlags), "()");

  // A subject as a literal, as the response loop assembles it.
  const std::string literal = "* 1 FETCH (ENVELOPE (NIL " + Literal("0123456789") +
                              " NIL NIL NIL NIL NIL NIL NIL NIL) BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1))";
  ASSERT_EQ(e.ParseFetchResponse(literal.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.MessageSubject), "0123456789");
  EXPECT_EQ(test_util::Str(e.MessageFrom), "");
  // Without RFC822.SIZE a single part's body size stands in.
  ASSERT_EQ(e.ParseFetchResponse("* 13 FETCH (BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 30 2))"), 0);
  EXPECT_EQ(e.MessageSize, 30);
}

std::string Parts(ImapTrailEngine& e) {
  std::string out;
  for (int i = 0; i < e.MessagePartCount(); ++i) {
    out += std::string(e.GetMessagePartItem(i, 3)) + " " + e.GetMessagePartItem(i, 1) + " " +
           e.GetMessagePartItem(i, 4) + " " + e.GetMessagePartItem(i, 2) + "\n";
  }
  return out;
}

TEST(ImapBodyStructure, PartNumbering) {
  const std::string text = "(\"TEXT\" \"PLAIN\" (\"CHARSET\" \"UTF-8\") NIL NIL \"7BIT\" 10 1 NIL NIL NIL)";
  const std::string html = "(\"TEXT\" \"HTML\" (\"CHARSET\" \"UTF-8\") NIL NIL \"QUOTED-PRINTABLE\" 20 1 NIL NIL NIL)";
  const std::string alternative = "(" + text + html + " \"ALTERNATIVE\" (\"BOUNDARY\" \"b1\") NIL NIL)";
  const std::string envelope = "(NIL \"s\" NIL NIL NIL NIL NIL NIL NIL NIL)";
  auto rfc822 = [&](const std::string& body) {
    return "(\"MESSAGE\" \"RFC822\" NIL NIL NIL \"7BIT\" 300 " + envelope + " " + body + " 12 NIL NIL NIL)";
  };
  struct Case {
    std::string structure;
    std::string type;
    std::string parts;
  } cases[] = {
      {"(" + alternative + rfc822(text) + " \"MIXED\" (\"BOUNDARY\" \"b0\") NIL NIL)", "multipart/mixed",
       "1.1 text/plain alternative \n1.2 text/html alternative \n2 message/rfc822 mixed \n2.1 text/plain mixed \n"},
      {"(" + text + text + rfc822("(" + text + html + " \"ALTERNATIVE\")") + " \"MIXED\")", "multipart/mixed",
       "1 text/plain mixed \n2 text/plain mixed \n3 message/rfc822 mixed \n3.1 text/plain alternative \n"
       "3.2 text/html alternative \n"},
      {"(" + text + " \"RELATED\")", "multipart/related", "1 text/plain related \n"},
      {text, "text/plain", ""},
  };
  for (const Case& c : cases) {
    ImapTrailEngine e;
    e.Reset();
    e.ClearMessageFields();
    EXPECT_EQ(e.ParseBodyStructure(c.structure.c_str()), 0);
    EXPECT_EQ(test_util::Str(e.MessageContentType), c.type) << c.structure;
    EXPECT_EQ(Parts(e), c.parts) << c.structure;
  }
  // The part asked for gives its encoding and charset.
  ImapTrailEngine e;
  e.Reset();
  e.PartId.Assign("1.2");
  e.ParseBodyStructure(("(" + alternative + rfc822(text) + " \"MIXED\")").c_str());
  EXPECT_EQ(e.PartEncoding, 2);
  EXPECT_EQ(test_util::Str(e.PartCharset), "UTF-8");
}

TEST(ImapBodyStructure, FileNamePrecedence) {
  struct Case {
    const char* parameters;
    const char* disposition;
    bool useName;
    bool decode;
    const char* file;
  } cases[] = {
      {"(\"NAME\" \"n.bin\")", "(\"ATTACHMENT\" (\"FILENAME\" \"f.bin\"))", true, true, "n.bin"},
      {"(\"NAME\" \"n.bin\")", "(\"ATTACHMENT\" (\"FILENAME\" \"f.bin\"))", false, true, "f.bin"},
      {"NIL", "(\"ATTACHMENT\" (\"FILENAME*\" \"utf-8''%C3%A4.txt\"))", true, true, "\xc3\xa4.txt"},
      {"(\"NAME\" \"n.bin\")", "NIL", false, true, "n.bin"},
      {"(\"NAME\" \"=?UTF-8?B?w6QudHh0?=\")", "NIL", true, true, "\xc3\xa4.txt"},
      {"(\"NAME\" \"=?UTF-8?B?w6QudHh0?=\")", "NIL", true, false, "=?UTF-8?B?w6QudHh0?="},
  };
  for (const Case& c : cases) {
    ImapTrailEngine e;
    e.Reset();
    e.UseAttachmentNameParam = c.useName;
    e.AutoDecodeSubject = c.decode;
    const std::string part = std::string("(\"APPLICATION\" \"OCTET-STREAM\" ") + c.parameters +
                             " NIL NIL \"BASE64\" 100 NIL " + c.disposition + " NIL)";
    e.ParseBodyStructure(("(" + part + " \"MIXED\")").c_str());
    ASSERT_EQ(e.MessagePartCount(), 1);
    EXPECT_STREQ(e.GetMessagePartItem(0, 2), c.file) << c.parameters << c.disposition;
    EXPECT_STREQ(e.GetMessagePartItem(0, 0), "base64");
    EXPECT_EQ(e.GetMessagePartSize(0), 100);
  }
}

TEST(ImapBodyLines, Base64CarryAndQuotedPrintable) {
  struct Line {
    std::string text;
    bool ended;
  };
  struct Case {
    int encoding;  // PartEncoding: 1 base64, 2 quoted-printable
    bool decode;
    std::vector<Line> lines;
    std::string out;
  } cases[] = {
      {1, true, {{"SGVsbG8g", true}, {"d29ybGQ=", true}}, "Hello world"},
      {1, true, {{"SGVsbG8gd2", true}, {"9y", true}, {"bGQ=", true}}, "Hello world"},
      {2, true, {{"a=3Db=", true}, {"c", true}, {"d", false}}, "a=bc\r\nd"},
      {2, true, {{"", true}}, "\r\n"},
      {1, false, {{"SGVsbG8g", true}, {"d2", false}}, "SGVsbG8g\r\nd2"},
  };
  for (const Case& c : cases) {
    ImapTrailEngine e;
    e.Reset();
    e.CurrentAction = kImapFetchPart;
    e.AutoDecodeParts = c.decode;
    e.PartEncoding = c.encoding;
    ByteString carry;
    for (const Line& l : c.lines) {
      ByteString line;
      line.Assign(l.text.c_str());
      ASSERT_EQ(e.DeliverBodyLine(line, l.ended, 0, 100, false, &carry), 0);
    }
    EXPECT_EQ(test_util::Str(e.MessageText), c.out);
  }
}

}  // namespace
}  // namespace velquor
