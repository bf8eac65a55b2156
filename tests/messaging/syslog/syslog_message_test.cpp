// Syslog message layouts: the bytes sent in both layouts, PRI masking, the
// parse of well-formed and malformed packets, and structured data with its
// escapes in both directions.
#include "messaging/syslog/syslog_message.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/date_time_format.h"

namespace velquor {
namespace {

// Copies by length, so a zero byte inside the text would not cut the comparison short.
std::string S(const ByteString& s) { return std::string(s.Data(), s.Length()); }

// 5 March 2024, 14:07:09 UTC.
SyslogClock March5(bool local = false, int32_t offset = 0) {
  SyslogClock c;
  // These seconds are the wall clock to be written, whatever the zone: the offset is appended to
  // the text and does not shift the time, so 14:07:09 appears with every offset in the tests.
  c.wallSeconds = DateTimeFormat::CivilToSeconds(2024, 3, 5, 14, 7, 9);
  c.local = local;
  c.offsetMinutes = offset;
  return c;
}

// Checks the return code here, so that callers need to compare only the bytes.
std::string Build(const SyslogOutgoing& f, const SyslogClock& clock = March5()) {
  ByteString out;
  EXPECT_EQ(BuildSyslogMessage(f, clock, out), 0);
  return S(out);
}

TEST(SyslogMessage, SendBytesOfBothLayouts) {
  // The version is left at its default, which gives the RFC 3164 layout. The priority is 4 * 8 + 2
  // = 34, and the day is padded to two columns, hence the two spaces in "Mar  5".
  SyslogOutgoing f;
  f.facility = 4;
  f.severity = 2;
  f.hostname = "host1";
  f.message = "su: failed";
  EXPECT_EQ(Build(f), "<34>Mar  5 14:07:09 host1 su: failed");
  // Facility and severity are masked: 33 -> 1, 9 -> 1.
  f.facility = 33;
  f.severity = 9;
  // The masked values give 1 * 8 + 1 = 9. Including the M shows that nothing follows the priority
  // before the month.
  EXPECT_EQ(Build(f).substr(0, 4), "<9>M");
  // The application name is the TAG of the RFC 3164 layout.
  f.facility = 4;
  f.severity = 2;
  // The literal is split before the e because a hex escape takes every hex digit that follows, and
  // \x9fe would be read as one escape.
  f.appName = "Gr\xc3\xbc\xc3\x9f" "e";
  EXPECT_EQ(Build(f), "<34>Mar  5 14:07:09 host1 Gr\xc3\xbc\xc3\x9f" "e: su: failed");
  f.message = "";
  EXPECT_EQ(Build(f), "<34>Mar  5 14:07:09 host1 Gr\xc3\xbc\xc3\x9f" "e: ");

  SyslogOutgoing g;
  // Version 1 selects the RFC 5424 layout, in which each field left empty is written as "-".
  g.version = 1;
  g.facility = 1;
  g.severity = 5;
  g.hostname = "host1";
  g.message = "hello";
  EXPECT_EQ(Build(g), "<13>1 2024-03-05T14:07:09.000Z host1 - - - - hello");
  g.message = "";
  // With an empty message the space before it is left out as well, so the packet ends at the
  // structured data.
  EXPECT_EQ(Build(g), "<13>1 2024-03-05T14:07:09.000Z host1 - - - -");
  g.appName = "app";
  g.procId = "42";
  g.msgId = "ID7";
  // Goes into the packet as it stands, so it must already be in serialized, escaped form.
  g.structData = "[x@1 a=\"b\"]";
  g.message = "m";
  EXPECT_EQ(Build(g), "<13>1 2024-03-05T14:07:09.000Z host1 app 42 ID7 [x@1 a=\"b\"] m");
}

TEST(SyslogMessage, LocalTimeCarriesItsOffset) {
  SyslogOutgoing g;
  g.version = 1;
  g.hostname = "h";
  g.message = "m";
  // The wall clock of a zone 5:30 ahead and one 3 hours behind.
  EXPECT_EQ(Build(g, March5(true, 330)), "<0>1 2024-03-05T14:07:09.000+05:30 h - - - - m");
  EXPECT_EQ(Build(g, March5(true, -180)), "<0>1 2024-03-05T14:07:09.000-03:00 h - - - - m");
  // A local clock with offset 0 is written as +00:00; the Z form belongs to the clock that is not
  // local.
  EXPECT_EQ(Build(g, March5(true, 0)), "<0>1 2024-03-05T14:07:09.000+00:00 h - - - - m");
  // What is sent with a local offset reads back as a valid timestamp.
  SyslogReceived r;
  const std::string sent = Build(g, March5(true, -180));
  ASSERT_EQ(ParseSyslogPacket(sent.data(), static_cast<int>(sent.size()), r), 0);
  EXPECT_TRUE(r.conforms);
  EXPECT_EQ(S(r.timestamp), "2024-03-05T14:07:09.000-03:00");
}

TEST(SyslogMessage, StructuredDataEscapesBothWays) {
  SyslogElementList elements;
  SyslogStructuredDataElement* e = elements.AppendNew();
  ASSERT_NE(e, nullptr);
  e->SetId("exampleSDID@32473");
  // The parameters must exist before names and values can be set by index.
  ASSERT_EQ(e->SetParamCount(2), 0);
  e->SetParamName("iut", 0);
  e->SetParamValue("3", 0);
  e->SetParamName("text", 1);
  e->SetParamValue("a \"quoted\" [x] back\\slash", 1);
  SyslogStructuredDataElement* f = elements.AppendNew();
  f->SetId("b");
  ByteString out;
  ASSERT_EQ(SerializeStructuredData(elements, out), 0);
  const std::string sd = S(out);
  // Quote, closing bracket and backslash get a backslash, the opening bracket does not. An element
  // without parameters is just its id in brackets, and no space separates two elements.
  EXPECT_EQ(sd, "[exampleSDID@32473 iut=\"3\" text=\"a \\\"quoted\\\" [x\\] back\\\\slash\"][b]");

  const std::string packet = "<165>1 2024-03-05T14:07:09.000Z h app - - " + sd + " the message";
  SyslogReceived r;
  ASSERT_EQ(ParseSyslogPacket(packet.data(), static_cast<int>(packet.size()), r), 0);
  EXPECT_TRUE(r.conforms);
  // structData keeps the text as sent, escapes included, while the elements checked below hold the
  // unescaped values.
  EXPECT_EQ(S(r.structData), sd);
  EXPECT_EQ(S(r.message), "the message");
  ASSERT_EQ(r.elements.Count(), 2);
  SyslogStructuredDataElement* got = r.elements.At(0);
  EXPECT_STREQ(got->GetId(), "exampleSDID@32473");
  ASSERT_EQ(got->GetParamCount(), 2);
  EXPECT_STREQ(got->GetParamValue(0), "3");
  EXPECT_STREQ(got->GetParamValue(1), "a \"quoted\" [x] back\\slash");
  EXPECT_STREQ(r.elements.At(1)->GetId(), "b");

  // Characters an SD-ID or PARAM-NAME may not hold are left out.
  SyslogElementList bad;
  SyslogStructuredDataElement* b = bad.AppendNew();
  // The space, the bracket, the equals sign and the quote drop out, which leaves "abc".
  b->SetId("a b]=\"c");
  b->SetParamCount(1);
  b->SetParamName("n m", 0);
  b->SetParamValue("v", 0);
  ByteString badOut;
  ASSERT_EQ(SerializeStructuredData(bad, badOut), 0);
  EXPECT_EQ(S(badOut), "[abc nm=\"v\"]");
  // No elements: the NILVALUE.
  SyslogElementList none;
  ByteString nil;
  SerializeStructuredData(none, nil);
  EXPECT_EQ(S(nil), "-");
}

// A packet and the record expected from it. version is -1 where no valid PRI was found, 0 for the
// RFC 3164 layout and 1 for RFC 5424.
struct ParseCase {
  const char* name;
  std::string packet;
  int facility, severity;
  const char* timestamp;
  const char* hostname;
  const char* message;
  bool conforms;
  int version;
  int elements;
};

TEST(SyslogMessage, ParseTable) {
  // The highest priority is 191 = 23 * 8 + 7; from 192 on the whole packet becomes the message,
  // with facility 1 and severity 5. Structured data that is not closed, or runs into text, is left
  // at the start of the message. In the glued case the element [a] is counted all the same.
  const ParseCase cases[] = {
      {"bsd", "<34>Oct 11 22:14:15 mymachine su: 'su root' failed", 4, 2, "Oct 11 22:14:15", "mymachine",
       "su: 'su root' failed", true, 0, 0},
      {"bsd one-digit day", "<13>Mar  5 14:07:09 h1 a  b", 1, 5, "Mar  5 14:07:09", "h1", "a  b", true, 0, 0},
      {"bsd lower-case month, hour 24", "<13>feb 30 24:00:00 h x", 1, 5, "feb 30 24:00:00", "h", "x", true, 0, 0},
      {"bsd day 00", "<13>Mar 00 14:07:09 h x", 1, 5, "Mar 14:07:09", "h", "x", false, 0, 0},
      {"bsd with year", "<13>Mar 5 2024 14:07:09 h x", 1, 5, "Mar  5 2024 14:07:09", "h", "x", false, 0, 0},
      {"bsd bad minute", "<13>Mar 5 14:60:09 h x", 1, 5, "Mar  5 14:60:09", "h", "x", false, 0, 0},
      {"bsd no month", "<13>Hello there, world", 1, 5, "", "", "Hello there, world", false, 0, 0},
      {"pri 191", "<191>Oct 11 22:14:15 h x", 23, 7, "Oct 11 22:14:15", "h", "x", true, 0, 0},
      {"pri 192 is none", "<192>Oct 11 22:14:15 h x", 1, 5, "", "", "<192>Oct 11 22:14:15 h x", false, -1, 0},
      {"pri 999 is none", "<999>bad pri", 1, 5, "", "", "<999>bad pri", false, -1, 0},
      {"four-digit pri", "<1911>Oct 11 22:14:15 h x", 1, 5, "", "", "<1911>Oct 11 22:14:15 h x", false, -1, 0},
      {"no pri", "plain text", 1, 5, "", "", "plain text", false, -1, 0},
      // RFC 3164 section 4.3: a PRI without a valid timestamp keeps what
      // follows it as the message; no PRI (empty, or with a leading zero)
      // keeps the whole packet as the message of user.notice.
      {"short bsd", "<13>abcde", 1, 5, "", "", "abcde", false, 0, 0},
      {"no timestamp", "<13>lead zero", 1, 5, "", "", "lead zero", false, 0, 0},
      {"empty pri", "<>empty", 1, 5, "", "", "<>empty", false, -1, 0},
      {"empty pri before a header", "<>Oct 11 22:14:15 h x", 1, 5, "", "", "<>Oct 11 22:14:15 h x", false, -1, 0},
      {"pri with a leading zero", "<01>x", 1, 5, "", "", "<01>x", false, -1, 0},
      {"pri 0", "<0>Oct 11 22:14:15 h x", 0, 0, "Oct 11 22:14:15", "h", "x", true, 0, 0},
      {"5424 nil sd", "<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog - ID47 - msg", 20, 5,
       "2003-10-11T22:14:15.003Z", "mymachine.example.com", "msg", true, 1, 0},
      {"5424 offset and micros", "<13>1 2027-01-01T01:14:00.123456+01:00 h logger 99 - - x", 1, 5,
       "2027-01-01T01:14:00.123456+01:00", "h", "x", true, 1, 0},
      {"5424 no fraction", "<13>1 2024-03-05T14:07:09Z h - - - - x", 1, 5, "2024-03-05T14:07:09Z", "h", "x", true,
       1, 0},
      {"5424 nil timestamp", "<13>1 - h - - - - x", 1, 5, "", "h", "x", true, 1, 0},
      {"5424 empty timestamp", "<13>1  h - - - - x", 1, 5, "", "h", "x", false, 1, 0},
      {"5424 bad month", "<13>1 2024-13-05T14:07:09Z h - - - - x", 1, 5, "2024-13-05T14:07:09Z", "h", "x", false, 1,
       0},
      {"5424 two elements", "<13>1 - h - - - [a x=\"1\"][b y=\"2\"] word", 1, 5, "", "h", "word", true, 1, 2},
      {"5424 sd without message", "<13>1 - h - - - [a x=\"1\"]", 1, 5, "", "h", "", true, 1, 1},
      {"5424 nil sd, no message", "<13>1 - h - - - -", 1, 5, "", "h", "", true, 1, 0},
      {"5424 unclosed sd", "<13>1 - h - - - [a x=\"1\" word", 1, 5, "", "h", "[a x=\"1\" word", false, 1, 0},
      {"5424 sd glued to text", "<13>1 - h - - - [a]word", 1, 5, "", "h", "[a]word", false, 1, 1},
      {"5424 ends in header", "<13>1 - h app", 1, 5, "", "h", "", false, 1, 0},
      {"5424 space in quotes", "<13>1 - h - - - [a x=\"p ] q\"] m", 1, 5, "", "h", "m", true, 1, 1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyslogReceived r;
    // A malformed packet is no failure: the parse returns 0 throughout the table, and conforms
    // alone tells whether the layout was kept.
    ASSERT_EQ(ParseSyslogPacket(c.packet.data(), static_cast<int>(c.packet.size()), r), 0);
    EXPECT_EQ(r.facility, c.facility);
    EXPECT_EQ(r.severity, c.severity);
    EXPECT_EQ(S(r.timestamp), c.timestamp);
    EXPECT_EQ(S(r.hostname), c.hostname);
    EXPECT_EQ(S(r.message), c.message);
    EXPECT_EQ(r.conforms, c.conforms);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.elements.Count(), c.elements);
  }
  EXPECT_STREQ(SyslogFacilityText(23), "Local Use 7");
  // 24 is one past the last facility, so the lookup has to answer with the fallback text.
  EXPECT_STREQ(SyslogFacilityText(24), "<unknown facility>");
  EXPECT_STREQ(SyslogSeverityText(7), "Debug-level Messages");
}

TEST(SyslogMessage, MalformedElementsKeepWhatWasRead) {
  // Parameters completed before the fault stay: b=2 lacks its quotes, so a remains and the count
  // is 1. In a="1 the value never closes, so none is kept. Both "-" and empty text are accepted as
  // having no parameters.
  const struct {
    const char* inside;
    int ok;
    int params;
  } cases[] = {
      {"id a=\"1\" b=\"2\"", 1, 2}, {"id a=\"1\" b=2", 0, 1}, {"id =\"1\"", 0, 0}, {"id a=\"1", 0, 0},
      {"id a=\"x\\y\"", 1, 1},      {"-", 1, 0},             {"", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inside);
    SyslogStructuredDataElement e;
    // Parse takes the text between the brackets, without them, and returns 1 for success, unlike
    // the build and parse functions above, where 0 means success.
    EXPECT_EQ(e.Parse(c.inside, static_cast<int>(std::string(c.inside).size())), c.ok);
    EXPECT_EQ(e.GetParamCount(), c.params);
  }
  // A backslash before another character stays as it is.
  SyslogStructuredDataElement e;
  const std::string inside = "id a=\"x\\y\"";
  e.Parse(inside.data(), static_cast<int>(inside.size()));
  EXPECT_STREQ(e.GetParamValue(0), "x\\y");
}

}  // namespace
}  // namespace velquor
