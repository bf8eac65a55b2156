// The PDUs the SMPP engine builds, read back by libsmpp34 (submit_sm or
// submit_multi by recipients, short_message or message_payload, esm_class
// and registered_delivery), the split preview, and the deliver_sm reading
// of every data coding, of headers, receipts and cut bodies.
#include <gtest/gtest.h>

#include "messaging/smpp/smpp_test_support.h"

namespace velquor {
namespace {

using smpp_test::DecodeWithLibsmpp34;
using smpp_test::Hex;
using smpp_test::RecordingEngine;
using smpp_test::Unhex;

// The submit PDU the engine builds for text without sending it.
std::string BuiltPdu(SmsGatewayClientEngine& e, const std::string& text) {
  // With SendSubmitPDU off, SendMessage builds the PDU, stores it as hexadecimal in MessageId and
  // needs no connection. The flag stays off on the engine afterwards.
  e.SendSubmitPDU = false;
  const char* id = nullptr;
  EXPECT_EQ(e.SendMessage(text.data(), static_cast<int>(text.size()), id), 0) << e.lastErrorText.CStr();
  return Unhex(e.MessageId.CStr());
}

TEST(SmppPdu, RecipientsChooseSubmitSmOrSubmitMulti) {
  // A single ordinary address (type 0) gives submit_sm, command 4. Two addresses, one distribution
  // list (type 1) or an empty list give submit_multi, command 0x21. The destinations column is
  // compared for submit_multi rows alone.
  struct Case {
    std::vector<std::pair<int, std::string>> recipients;
    const char* command;
    int destinations;
  } cases[] = {
      {{{0, "4915"}}, "00000004", 0},
      {{{0, "4915"}, {0, "4916"}}, "00000021", 2},
      {{{1, "friends"}}, "00000021", 1},
      {{}, "00000021", 0},
  };
  for (const Case& c : cases) {
    RecordingEngine e;
    e.SenderAddress.Assign("12345");
    for (const auto& [type, address] : c.recipients) ASSERT_EQ(e.AddRecipient(type, address.c_str()), 0);
    // Building uses up a sequence number even though nothing is sent.
    const uint32_t before = e.sequence;
    const std::string pdu = BuiltPdu(e, "hello");
    EXPECT_EQ(e.sequence, before + 1);
    EXPECT_TRUE(e.trail.empty()) << "nothing reaches the network";
    const auto d = DecodeWithLibsmpp34(pdu);
    ASSERT_TRUE(d.ok) << d.trace;
    EXPECT_EQ(d.fields.at("command_id"), c.command);
    EXPECT_EQ(d.fields.at("source_addr"), "12345");
    EXPECT_EQ(d.shortMessage, "hello");
    if (std::string(c.command) == "00000021") {
      // The decoder prints the count as two hexadecimal digits, while the expected text is made
      // from decimal ones. The two agree for the counts 0 to 2 used here; a row with ten or more
      // destinations would need a hexadecimal conversion.
      EXPECT_EQ(d.fields.at("number_of_dests"), (c.destinations < 16 ? "0" : "") + std::to_string(c.destinations));
      EXPECT_EQ(d.destinations, c.destinations);
    } else {
      EXPECT_EQ(d.fields.at("destination_addr"), "4915");
    }
  }
}

TEST(SmppPdu, ShortMessageUpTo254BytesThenMessagePayload) {
  // The lengths sit on both sides of the boundary. Up to 254 bytes the text goes into
  // short_message with no optional parameter. From 255 on sm_length is 0 and the text moves to
  // message_payload, tag 0x0424, whose length field has two bytes.
  for (int length : {1, 254, 255, 300}) {
    RecordingEngine e;
    e.AddRecipient(0, "42");
    const std::string text(static_cast<size_t>(length), 'm');
    const auto d = DecodeWithLibsmpp34(BuiltPdu(e, text));
    ASSERT_TRUE(d.ok) << d.trace;
    if (length < 255) {
      EXPECT_EQ(d.shortMessage, text);
      EXPECT_TRUE(d.tlvs.empty());
    } else {
      EXPECT_EQ(d.fields.at("sm_length"), "00");
      EXPECT_EQ(d.Tlv(0x0424), text);
    }
  }
}

TEST(SmppPdu, EsmClassRegisteredDeliveryAndCoding) {
  // One setting per row and the PDU byte it must change. The first row sets nothing and shows the
  // zero baseline. GSMSpecificFeatures lands in the top two bits of esm_class (3 << 6 = 0xC0). In
  // registered_delivery MCReceipt takes the low two bits, SMEAcknowledgement the next two (2 << 2
  // = 0x08), and IntermediateNotification is 0x10.
  struct Case {
    const char* setting;
    const char* field;
    const char* value;
  } cases[] = {
      {"", "esm_class", "00"},
      {"GSMSpecificFeatures=1", "esm_class", "40"},
      {"GSMSpecificFeatures=3", "esm_class", "C0"},
      {"MCReceipt=1", "registered_delivery", "01"},
      {"SMEAcknowledgement=2", "registered_delivery", "08"},
      {"IntermediateNotification=true", "registered_delivery", "10"},
      {"UseGSM7bitEncoding=true", "data_coding", "20"},
      {"DataCoding=8", "data_coding", "08"},
      {"ReplaceIfPresent=true", "replace_if_present_flag", "01"},
      {"ProtocolId=127", "protocol_id", "7F"},
  };
  for (const Case& c : cases) {
    // A new engine for each row, so no setting carries over into the next.
    RecordingEngine e;
    e.AddRecipient(0, "42");
    const char* result = nullptr;
    if (c.setting[0] != '\0') {
      ASSERT_EQ(e.Configure(c.setting, result), 0) << c.setting;
    }
    const auto d = DecodeWithLibsmpp34(BuiltPdu(e, "abc"));
    ASSERT_TRUE(d.ok) << d.trace;
    EXPECT_EQ(d.fields.at(c.field), c.value) << c.setting;
  }
  // MessageType has no setter: its byte 0x1A, with the user data header bit
  // that a split part asks for.
  RecordingEngine e;
  e.AddRecipient(0, "42");
  e.MessageType = 2;
  e.SendSubmitPDU = false;
  // Calls SubmitSm directly, because its third argument asks for the header bit that a plain
  // SendMessage would not set. The two combine as 0x1A | 0x40 = 0x5A.
  ASSERT_EQ(e.SubmitSm("x", 1, 1), 0);
  EXPECT_EQ(DecodeWithLibsmpp34(Unhex(e.MessageId.CStr())).fields.at("esm_class"), "5A");
}

TEST(SmppPdu, RefusedBeforeAnythingIsBuilt) {
  RecordingEngine e;
  // One byte more than a two-byte length field can express. The same buffer serves the replace
  // call, where 256 is already too long because replace_sm states its length in one byte.
  std::string big(65536, 'x');
  EXPECT_EQ(e.SubmitSm(big.data(), 65536, 0), 667);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Message parameter too long (message body cannot be longer than 0x0FFFF).");
  EXPECT_EQ(e.DataSm(big.data(), 65536), 667);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Message parameter too long (data body cannot be longer than 0x0FFFF).");
  EXPECT_EQ(e.ReplaceMessage("id", big.data(), 256), 667);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Message parameter too long (message body cannot be longer than 0x0FF).");
  // Protocol selects what is possible: under 1 a replace is refused as unsupported, and 5 is no
  // protocol at all, so both sending and disconnecting fail with 668. The empty trail at the end
  // shows that none of these refusals produced a PDU.
  e.Protocol = 1;
  EXPECT_EQ(e.ReplaceMessage("id", "x", 1), 668);
  EXPECT_STREQ(e.lastErrorText.CStr(), "This feature is not supported for current protocol.");
  e.Protocol = 5;
  const char* id = nullptr;
  EXPECT_EQ(e.SendMessage("x", 1, id), 668);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid protocol.");
  EXPECT_EQ(e.Disconnect(), 668);
  EXPECT_TRUE(e.trail.empty());
}

TEST(SmppPdu, SplitPreview) {
  // One byte over the limit of 140, giving slices of 134 and 7 bytes with a header and of 140 and
  // 1 without.
  const std::string text(141, 'h');
  const std::string slice134 = Hex(std::string(134, 'h'));
  const std::string slice7 = Hex(std::string(7, 'h'));
  RecordingEngine e;
  // The reference is raised before use, so 0x10 appears as 0x11 in both headers. In 050003110201
  // the 05 is the header length, 00 03 the concatenation element and its length, 11 the reference,
  // 02 the count and 01 the part.
  e.reference = 0x10;
  const char* result = nullptr;
  ASSERT_EQ(e.Configure(("DoSplitLargeMessages=" + text).c_str(), result), 0);
  EXPECT_EQ(std::string(result), "050003110201," + slice134 + ";050003110202," + slice7);
  // The SAR method: no header, each part begins with ",".
  e.SplitMessageMethod = 1;
  // Without a header the whole 140 bytes carry data, and the last part is a single "h", 68 in
  // hexadecimal.
  ASSERT_EQ(e.Configure(("DoSplitLargeMessages=" + text).c_str(), result), 0);
  EXPECT_EQ(std::string(result), "," + Hex(std::string(140, 'h')) + ";,68");
  // What fits is not split; the reference still counts, and wraps to 0.
  e.reference = 254;
  // The short text gives an empty preview but moves the reference from 254 to 255. The split that
  // follows steps from 255 to 0, which is the 00 in its header.
  ASSERT_EQ(e.Configure("DoSplitLargeMessages=short", result), 0);
  EXPECT_STREQ(result, "");
  e.SplitMessageMethod = 0;
  ASSERT_EQ(e.Configure(("DoSplitLargeMessages=" + text).c_str(), result), 0);
  EXPECT_EQ(std::string(result).substr(0, 13), "050003000201,");
  // GSM 7-bit: 200 characters are 153 and 47 septets.
  e.UseGSM7bitEncoding = true;
  // A 6-byte header takes the room of 7 septets out of 160, which leaves 153 for text. These pack
  // into 134 bytes (153 * 7 = 1071 bits, rounded up), hence 2 * 134 digits between the comma and
  // the semicolon. The reference goes on from 0 to 1.
  ASSERT_EQ(e.Configure(("DoSplitLargeMessages=" + std::string(200, 'a')).c_str(), result), 0);
  const std::string split = result;
  ASSERT_NE(split.find(';'), std::string::npos);
  EXPECT_EQ(split.substr(0, 13), "050003010201,");
  EXPECT_EQ(split.find(';') - 13, 2u * 134);
  EXPECT_EQ(split.substr(split.find(';') + 1, 13), "050003010202,");
}

// A limit that leaves no room for data, or 256 parts, fails without sending.
TEST(SmppPdu, SplitLimits) {
  // With a header, a limit of 6 leaves 0 bytes for data and 3 leaves less than none; without one,
  // a limit of 0 does the same. These give 664. The part count is one byte in the header, so 134 *
  // 255 bytes still pass while 134 * 256, or 153 * 256 septets, would need part 256 and give 667.
  struct Case {
    int limit;
    int method;
    int length;
    bool gsm;
    int code;
  } cases[] = {
      {6, 0, 10, false, 664}, {3, 0, 10, false, 664}, {0, 1, 10, false, 664}, {6, 0, 10, true, 664},
      {140, 0, 134 * 256, false, 667}, {140, 0, 134 * 255, false, 0}, {140, 0, 153 * 256, true, 667},
  };
  for (const Case& c : cases) {
    RecordingEngine e;
    e.MaxSMSLength = c.limit;
    e.SplitMessageMethod = c.method;
    e.UseGSM7bitEncoding = c.gsm;
    ByteString result;
    const std::string text(static_cast<size_t>(c.length), 'z');
    EXPECT_EQ(e.SplitPreview(text.data(), c.length, result), c.code) << c.limit << " " << c.length;
    // A refused preview must not leave some of its parts behind in the result.
    if (c.code != 0) {
      EXPECT_TRUE(result.IsEmpty());
    }
    // The send refuses the same before any connection is tried.
    e.SplitLargeMessages = true;
    e.AddRecipient(0, "1");
    const char* id = nullptr;
    // Just the refused rows are sent. The accepted one would go on to open a connection, and this
    // engine has no centre to reach.
    if (c.code != 0) {
      EXPECT_EQ(e.SendMessage(text.data(), c.length, id), c.code) << e.lastErrorText.CStr();
      EXPECT_TRUE(e.trail.empty());
    }
  }
  RecordingEngine e;
  e.MaxSMSLength = 6;
  ByteString result;
  e.SplitPreview("0123456789", 10, result);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Field value out of range (message length limit must be above the header size).");
}

// A deliver_sm body in SMPP 3.4 layout.
std::string DeliverSm(int esmClass, int dataCoding, const std::string& message, const std::string& tlvs = "",
                      uint32_t sequence = 9) {
  // The body is put together field by field in wire order. Strings holding NULs are built with an
  // explicit length, since a plain literal would end at its first NUL.
  std::string body;
  body += '\0';                                        // service_type
  body += std::string("\x01\x01", 2) + "4711" + '\0';  // source
  body += std::string("\x00\x00", 2) + "42" + '\0';    // destination
  body += static_cast<char>(esmClass);
  body += std::string("\x00\x00", 2);                 // protocol_id, priority_flag
  body += std::string("\0\0", 2);                     // schedule_delivery_time, validity_period
  body += std::string("\x00\x00", 2);                 // registered_delivery, replace_if_present_flag
  body += static_cast<char>(dataCoding);
  body += '\0';
  // sm_length is a single byte, so message must not be longer than 255 bytes; longer text belongs
  // in tlvs as a message_payload.
  body += static_cast<char>(message.size());
  body += message + tlvs;
  const uint32_t length = static_cast<uint32_t>(body.size() + 16);
  std::string pdu;
  // The four header words are length, command id 5 (deliver_sm), status 0 and sequence number,
  // each written from its highest byte down. A PDU of 49 bytes starts 00 00 00 31.
  for (uint32_t v : {length, 5u, 0u, sequence}) {
    for (int s = 24; s >= 0; s -= 8) pdu += static_cast<char>((v >> s) & 0xFF);
  }
  return pdu + body;
}

// An optional parameter: two bytes of tag, two bytes of length, both high byte first, then the
// value. Tlv(0x0424, "x") gives 04 24 00 01 78.
std::string Tlv(int tag, const std::string& value) {
  std::string t;
  t += static_cast<char>(tag >> 8);
  t += static_cast<char>(tag & 0xFF);
  t += static_cast<char>(value.size() >> 8);
  t += static_cast<char>(value.size() & 0xFF);
  return t + value;
}

TEST(SmppPdu, DeliverSmTextByDataCodingAndHeaders) {
  // Input fields first, then what the engine must report. Coding 0 is the GSM alphabet, where 1b
  // 28 is an escape pair for "{" and 05 becomes e9. Coding 8 is two-byte characters turned into
  // UTF-8, and the zero character ends the text, so the "B" behind it is absent. Coding 4 is
  // binary and keeps its NULs. The optional parameters 020C, 020E and 020F supply reference, count
  // and part when there is no header.
  struct Case {
    int esmClass;
    int dataCoding;
    std::string message;
    std::string tlvs;
    std::string text;
    int part, count, reference, messageType;
    std::string receipted;
  } cases[] = {
      {0, 0, std::string("\x41\x00\x1b\x28\x05", 5), "", "A@{\xe9", 0, 0, 0, 0, ""},
      {0, 1, "plain@ascii", "", "plain@ascii", 0, 0, 0, 0, ""},
      {0, 3, "caf\xe9", "", "caf\xe9", 0, 0, 0, 0, ""},
      {0, 8, std::string("\x00\x41\x20\xac\x00\x00\x00\x42", 8), "", "A\xe2\x82\xac", 0, 0, 0, 0, ""},
      {0, 4, std::string("\x00\xff\x01", 3), "", std::string("\x00\xff\x01", 3), 0, 0, 0, 0, ""},
      {0x40, 0, std::string("\x05\x00\x03\x07\x03\x02hi", 8), "", "hi", 2, 3, 7, 0, ""},
      // A 16-bit reference, and a concatenation element after another one.
      {0x40, 4, std::string("\x06\x08\x04\x12\x34\x03\x02hi", 9), "", "hi", 2, 3, 0x1234, 0, ""},
      {0x40, 0, std::string("\x0b\x05\x04\x0b\x84\x23\xf0\x00\x03\x09\x02\x01hi", 14), "", "hi", 1, 2, 9, 0, ""},
      // Headers without a concatenation element stay in the text.
      {0x40, 4, std::string("\x04\x05\x02\x0b\x84hi", 7), "", std::string("\x04\x05\x02\x0b\x84hi", 7), 0, 0, 0,
       0, ""},
      {0, 0, "", Tlv(0x0424, "payload") + Tlv(0x020C, std::string("\x01\x02", 2)) + Tlv(0x020E, "\x04") +
                     Tlv(0x020F, "\x01"),
       "payload", 1, 4, 0x102, 0, ""},
      {0x04, 1, "id:abc stat:DELIVRD", Tlv(0x001E, std::string("abc\0", 4)) + Tlv(0x1234, "skip"),
       "id:abc stat:DELIVRD", 0, 0, 0, 1, "abc"},
  };
  for (const Case& c : cases) {
    const std::string pdu = DeliverSm(c.esmClass, c.dataCoding, c.message, c.tlvs);
    const auto d = DecodeWithLibsmpp34(pdu);
    ASSERT_TRUE(d.ok) << d.trace;  // the fixture is a deliver_sm libsmpp34 reads
    RecordingEngine e;
    // The recording handler answers with this value. Because status starts at 99, the later check
    // for 0 proves that the parser wrote the handler's answer.
    e.answer = 0;
    uint32_t status = 99;
    ASSERT_EQ(e.ParseDeliverSm(pdu.data(), static_cast<int>(pdu.size()), status), 0) << e.lastErrorText.CStr();
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(e.incoming.size(), 1u);
    const auto& m = e.incoming[0];
    EXPECT_EQ(m.text, c.text) << Hex(c.message);
    EXPECT_EQ(m.source, "4711");
    EXPECT_EQ(m.destination, "42");
    EXPECT_EQ(m.part, c.part);
    EXPECT_EQ(m.count, c.count);
    EXPECT_EQ(m.reference, c.reference);
    EXPECT_EQ(m.messageType, c.messageType);
    EXPECT_EQ(m.receipted, c.receipted);
    EXPECT_EQ(m.dataCoding, c.dataCoding);
    EXPECT_EQ(e.MessageType, 0) << "restored after the event";
  }
}

TEST(SmppPdu, CutDeliverSmIsAnError) {
  // The whole PDU has 49 bytes: 16 of header, 28 of body with "hello", and a 5-byte optional
  // parameter.
  const std::string whole = DeliverSm(0, 1, "hello", Tlv(0x0424, "x"));
  // The cuts fall behind service_type (17), inside the source address (22), behind esm_class (30),
  // one byte into the text (40), between the tag and the length of the optional parameter (46),
  // and just before its value (48). Each must give 660 and raise no event, so a half-read message
  // never reaches the handler.
  for (size_t cut : {size_t{17}, size_t{22}, size_t{30}, size_t{40}, whole.size() - 3, whole.size() - 1}) {
    std::string pdu = whole.substr(0, cut);
    RecordingEngine e;
    uint32_t status = 0;
    EXPECT_EQ(e.ParseDeliverSm(pdu.data(), static_cast<int>(pdu.size()), status), 660) << cut;
    EXPECT_TRUE(e.incoming.empty()) << cut;
  }
  // The configuration path reads the same hexadecimal PDU.
  RecordingEngine e;
  const char* result = nullptr;
  EXPECT_EQ(e.Configure(("ParseIncomingMessagePDU=" + Hex(whole)).c_str(), result), 0);
  ASSERT_EQ(e.incoming.size(), 1u);
  EXPECT_EQ(e.incoming[0].text, "hello");
  // These digits decode to four bytes, fewer than a PDU header has. The configuration path reports
  // that as 508, apart from the 660 of a cut body.
  EXPECT_EQ(e.Configure("ParseIncomingMessagePDU=00000005", result), 508);
}

TEST(SmppPdu, TextsOfCommandsAndStatuses) {
  ByteString name;
  // A response has the id of its request with the top bit set, so 0x80000021 answers 0x21. An id
  // or a status without an entry gets a fallback text rather than null.
  SmsGatewayClientEngine::CommandName(0x80000000u, name);
  EXPECT_STREQ(name.CStr(), "No Operation Response");
  SmsGatewayClientEngine::CommandName(0x80000021u, name);
  EXPECT_STREQ(name.CStr(), "Submit Multi Response");
  SmsGatewayClientEngine::CommandName(0x102, name);
  EXPECT_STREQ(name.CStr(), "Unrecognized command");
  EXPECT_STREQ(SmsGatewayClientEngine::CommandStatusText(14), "invalid password");
  EXPECT_STREQ(SmsGatewayClientEngine::CommandStatusText(271), "cancel broadcast operation failed");
  EXPECT_STREQ(SmsGatewayClientEngine::CommandStatusText(9), "no error description available");
  RecordingEngine e;
  // The engine's own setters, below the C interface: with three recipients index 5 reads as an
  // empty string and not as null, type 2 is out of range (664), and index 3 is one past the end
  // (432).
  EXPECT_EQ(e.SetRecipientCount(256), 664);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Field value out of range (recipient count must be between 0 and 255).");
  EXPECT_EQ(e.SetRecipientCount(3), 0);
  EXPECT_STREQ(e.GetRecipientAddress(5), "");
  EXPECT_STREQ(e.lastErrorText.CStr(), "Recipient index out of bounds.");
  EXPECT_EQ(e.SetRecipientType(1, 2), 664);
  EXPECT_EQ(e.SetRecipientAddress(3, "x"), 432);
}

}  // namespace
}  // namespace velquor
