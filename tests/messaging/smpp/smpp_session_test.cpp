// The SMPP session against a scripted SMSC on libnet-smpp-perl: bind in
// each version and mode, enquire_link both ways, unbind, deliveries and
// receipts during a blocking submit, two PDUs in one read, submit_multi
// failures, long messages split three ways, query, cancel and replace, and
// the centres that break the session (a link lost mid-request, a length no
// PDU may have, a deliver_sm that cannot be read).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "messaging/smpp/smpp_test_support.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using smpp_test::Hex;
using smpp_test::PointAt;
using smpp_test::RecordingEngine;
using smpp_test::Smsc;

// Dispatches until done() holds or about five seconds have passed.
template <class Done>
void Pump(RecordingEngine& e, Done done) {
  // The condition is tested before each wait, so a condition that already holds costs no time. 250
  // rounds of 20 ms make the five seconds. Nothing tells the caller whether it gave up, so an
  // assertion on the expected state has to follow.
  for (int i = 0; i < 250 && !done(); ++i) e.Wait(20, &e);
}

TEST(SmppSession, BindsInEachVersionAndMode) {
  // Each version number selects an interface_version byte, which the log shows in decimal: 0 gives
  // 80 (0x50), 1 gives 52 (0x34) and 2 gives 51 (0x33). An empty mode leaves the default, a
  // transceiver bind.
  struct Case {
    int version;
    const char* mode;
    const char* command;
    const char* interfaceVersion;
  } cases[] = {
      {0, "", "bind_transceiver", "80"},
      {1, "BindAsTransmitter=true", "bind_transmitter", "52"},
      {2, "BindAsReceiver=true", "bind_receiver", "51"},
  };
  for (const Case& c : cases) {
    START_SMSC(smsc, "");
    RecordingEngine e;
    PointAt(e, smsc.Port());
    ASSERT_EQ(e.SetSMPPVersion(c.version), 0);
    const char* result = nullptr;
    if (c.mode[0] != '\0') {
      ASSERT_EQ(e.Configure(c.mode, result), 0);
    }
    e.SystemType.Assign("vq");
    ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
    EXPECT_TRUE(e.IsBound());
    ASSERT_FALSE(e.connected.empty());
    EXPECT_EQ(e.connected.back(), "0 OK.");
    // System id and version belong to the running bind, so changing them now is refused, each with
    // its own code.
    EXPECT_EQ(e.SetUserId("other"), 661);
    EXPECT_EQ(e.SetSMPPVersion(0), 663);
    // CheckLink sends an enquire_link and waits for the response, which takes sequence number 2;
    // the unbind from Disconnect takes 3.
    ASSERT_EQ(e.CheckLink(), 0) << e.lastErrorText.CStr();
    ASSERT_EQ(e.Disconnect(), 0) << e.lastErrorText.CStr();
    EXPECT_FALSE(e.IsBound());

    const auto log = smsc.Log();
    // Exactly three requests and the end of the stream, so the engine sent nothing of its own
    // accord in between.
    ASSERT_EQ(log.size(), 4u) << smsc.Why();
    EXPECT_EQ(Smsc::Command(log[0]), c.command);
    EXPECT_EQ(Smsc::Field(log[0], "seq"), "1");
    EXPECT_EQ(Smsc::Field(log[0], "interface_version"), c.interfaceVersion);
    EXPECT_EQ(Smsc::Field(log[0], "system_id"), "user");
    EXPECT_EQ(Smsc::Field(log[0], "password"), "secret");
    EXPECT_EQ(Smsc::Field(log[0], "system_type"), "vq");
    EXPECT_EQ(Smsc::Field(log[0], "addr_npi"), "1");
    EXPECT_EQ(Smsc::Command(log[1]), "enquire_link");
    EXPECT_EQ(Smsc::Field(log[1], "seq"), "2");
    EXPECT_EQ(Smsc::Command(log[2]), "unbind");
    EXPECT_EQ(Smsc::Field(log[2], "seq"), "3");
    EXPECT_EQ(log[3], "EOF");
    // The trail masks the password with as many stars; the bytes sent were not.
    ASSERT_FALSE(e.trail.empty());
    // "secret" has six letters and appears as six stars, so the length of the recorded PDU still
    // fits its contents. The pattern spans the neighbouring fields and their NULs, hence the
    // explicit size of 5 + 7 + 3 = 15.
    EXPECT_NE(e.trail[0].pdu.find(std::string("user\0******\0vq\0", 15)), std::string::npos);
    EXPECT_EQ(e.trail[0].name, std::string("Bind As ") + (c.version == 0 ? "Transceiver" : c.version == 1 ? "Transmitter" : "Receiver"));
    EXPECT_EQ(e.trail[1].name, e.trail[0].name + " Response");
    EXPECT_EQ(e.trail[1].status, "no error");
  }
}

TEST(SmppSession, RefusedBindAndPasswordStatus) {
  // The centre refuses the bind with status 14, whose text the engine puts into its message under
  // the general protocol code 660.
  START_SMSC(smsc, "expect\nrespond 14\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  EXPECT_EQ(e.Logon("user", "wrong"), 660);
  EXPECT_STREQ(e.lastErrorText.CStr(), "SMPP protocol error (invalid password).");
  EXPECT_FALSE(e.IsBound());
  EXPECT_TRUE(e.IsConnected()) << "a failed bind leaves the connection open";
  e.Disconnect();
}

TEST(SmppSession, CentreRequestsDuringABlockingSubmit) {
  const std::string receipt = Hex("id:abc stat:DELIVRD");
  // Between reading the submit and answering it, the centre sends an enquire_link, an ordinary
  // message and a receipt. The engine has to serve all three from inside SendMessage; the pause of
  // 200 ms gives it time before the response arrives.
  START_SMSC(smsc, "expect\nrespond\nexpect\nenquire_link\ndeliver source_addr=4711 short_message=" + Hex(std::string("Hi \0 you", 8)) +
                       "\ndeliver esm_class=4 data_coding=1 receipted_message_id=abc short_message=" + receipt +
                       "\nsleep 200\nrespond\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  // The status the recording handler returns for each delivery. It must reach the centre in the
  // deliver_sm_resp.
  e.answer = 8;
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  e.AddRecipient(0, "42");
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("hello", 5, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "id2");
  // No Pump is needed: both deliveries were handled before SendMessage returned. The NUL in the
  // first one reads as "@" because the message has the default GSM coding.
  ASSERT_EQ(e.incoming.size(), 2u);
  EXPECT_EQ(e.incoming[0].text, "Hi @ you");
  EXPECT_EQ(e.incoming[0].source, "4711");
  EXPECT_EQ(e.incoming[0].messageType, 0);
  // esm_class 4 marks the second delivery as a receipt, reported as message type 1 along with the
  // id of the message it is about.
  EXPECT_EQ(e.incoming[1].messageType, 1);
  EXPECT_EQ(e.incoming[1].receipted, "abc");
  EXPECT_EQ(e.incoming[1].text, "id:abc stat:DELIVRD");
  e.Disconnect();

  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 6u);
  // The answers leave in the order the requests came, and the unbind follows them. The body "00"
  // of a deliver_sm_resp is an empty message id, just its terminating NUL.
  EXPECT_EQ(Smsc::Command(log[1]), "submit_sm");
  EXPECT_EQ(Smsc::Field(log[1], "short_message"), Hex("hello"));
  EXPECT_EQ(Smsc::Command(log[2]), "enquire_link_resp");
  EXPECT_EQ(Smsc::Command(log[3]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Field(log[3], "status"), "8");
  EXPECT_EQ(Smsc::Field(log[3], "body"), "00");
  EXPECT_EQ(Smsc::Command(log[4]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Command(log[5]), "unbind");
  // The responses reuse the centre's sequence numbers.
  EXPECT_EQ(Smsc::Field(log[2], "seq"), "1");
  EXPECT_EQ(Smsc::Field(log[3], "seq"), "2");
}

// A MessageIn handler that submits a message of its own, as an application
// that answers each message at once does.
class AnsweringEngine : public RecordingEngine {
 public:
  // Records the delivery through the base class, which also sets the status, and then submits from
  // inside the event. SendMessage blocks and keeps dispatching, so this method can be entered
  // again before it returns.
  int FireMessageIn(const SmppMessageIn& m, int32_t& status) override {
    RecordingEngine::FireMessageIn(m, status);
    if (answered && !answerEach) return 0;
    // Set before the submit and not after it: a delivery that arrives while the inner submit waits
    // must already find the flag, or it would submit as well.
    answered = true;
    const char* id = nullptr;
    innerResult = SendMessage("inner", 5, id);
    innerText = lastErrorText.CStr();
    if (id != nullptr) innerId = id;
    // Added after SendMessage returns, so the deepest call finishes first and its result stands at
    // index 0. innerResult and innerId are overwritten on the way out and end up with the values
    // of the first delivery's handler.
    results.push_back(std::to_string(innerResult) + " " + innerText);
    return 0;
  }
  bool answerEach = false;
  bool answered = false;
  int innerResult = -1;
  std::string innerId, innerText;
  std::vector<std::string> results;  // innermost first
};

// Binds and makes the blocking submit (sequence number 2) within which the
// handler submits.
void SubmitOuter(AnsweringEngine& e, int port) {
  PointAt(e, port);
  // Three seconds bound each wait, so a response that goes to the wrong request fails the test
  // soon instead of hanging it.
  e.SetTimeout(3, false);
  // A failed ASSERT leaves this helper alone, not the test that called it. Callers therefore wrap
  // the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  e.AddRecipient(0, "42");
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("outer", 5, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "id2");
}

TEST(SmppSession, SubmitFromMessageInDuringABlockingSubmit) {
  // The centre answers the inner submit first, or the outer one while the
  // inner one still waits: each wait ends with its own response.
  struct Case {
    const char* name;
    const char* answers;
  } cases[] = {
      {"inner answered first", "respond_seq 3\nexpect\nrespond_seq 2\n"},
      {"outer answered during the inner wait", "respond_seq 2\nsleep 200\nrespond_seq 3\nexpect\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bind, outer submit (2), one delivery, inner submit (3), then the answers in the order under
    // test. In the second row the response to 2 arrives while 3 is the innermost wait; it must be
    // kept for the outer call and must not end the inner one.
    START_SMSC(smsc, std::string("expect\nrespond\nexpect\ndeliver source_addr=4711 short_message=") + Hex("ping") +
                         "\nexpect\n" + c.answers);
    AnsweringEngine e;
    ASSERT_NO_FATAL_FAILURE(SubmitOuter(e, smsc.Port()));
    ASSERT_EQ(e.incoming.size(), 1u);
    EXPECT_EQ(e.incoming[0].text, "ping");
    EXPECT_EQ(e.innerResult, 0) << e.innerText;
    EXPECT_EQ(e.innerId, "id3");
    // With both submits done, no request may be left registered as waiting.
    EXPECT_TRUE(e.IsIdle());
    // The link still serves requests afterwards.
    ASSERT_EQ(e.CheckLink(), 0) << e.lastErrorText.CStr();
    e.Disconnect();

    const auto log = smsc.Log();
    // The inner submit comes before the deliver_sm_resp, because it is sent while the handler is
    // still running.
    ASSERT_GE(log.size(), 4u) << smsc.Why();
    EXPECT_EQ(Smsc::Command(log[1]), "submit_sm");
    EXPECT_EQ(Smsc::Field(log[1], "short_message"), Hex("outer"));
    EXPECT_EQ(Smsc::Command(log[2]), "submit_sm");
    EXPECT_EQ(Smsc::Field(log[2], "seq"), "3");
    EXPECT_EQ(Smsc::Field(log[2], "short_message"), Hex("inner"));
    // The delivery is answered once its handler has returned.
    EXPECT_EQ(Smsc::Command(log[3]), "deliver_sm_resp");
  }
}

TEST(SmppSession, RequestsNestedWithoutEndAreRefused) {
  // Each delivery's handler submits, and the centre delivers again while
  // that submit waits: past 16 waiting requests the next one is refused,
  // and the 16 still get their responses.
  std::string script = "expect\nrespond\nexpect\n";
  // 15 deliveries whose submits are read, then the one whose submit is
  // refused, answered at once.
  for (int i = 0; i < 16; ++i) script += "deliver short_message=" + Hex("again") + "\nexpect\n";
  // The outer submit has number 2 and the 15 accepted inner ones have 3 to 17, which makes the 16
  // waiting requests. They are answered from the innermost outwards, so each handler can return in
  // turn.
  for (int n = 17; n >= 2; --n) script += "respond_seq " + std::to_string(n) + "\n";
  START_SMSC(smsc, script);
  AnsweringEngine e;
  e.answerEach = true;
  ASSERT_NO_FATAL_FAILURE(SubmitOuter(e, smsc.Port()));
  // Fifteen successes and one refusal; the outer submit is checked in SubmitOuter and not listed
  // here. Index 0 is the sixteenth delivery's handler, whose submit was turned away. The last to
  // finish is the first delivery's handler, which leaves id3 in innerId.
  ASSERT_EQ(e.results.size(), 16u);
  EXPECT_EQ(e.results[0], "-1 Too many requests wait inside one another.");
  for (size_t i = 1; i < e.results.size(); ++i) EXPECT_EQ(e.results[i].substr(0, 2), "0 ") << i;
  EXPECT_EQ(e.innerId, "id3");
  EXPECT_TRUE(e.IsIdle());
  e.Disconnect();
}

// A complete PDU as hexadecimal for the script's raw command, with status 0 and a length computed
// from the body. An empty body gives the bare 16-byte header, which is all an enquire_link needs.
std::string PduHex(uint32_t id, uint32_t sequence, const std::string& body) {
  std::string pdu;
  for (uint32_t v : {static_cast<uint32_t>(body.size() + 16), id, 0u, sequence}) {
    for (int s = 24; s >= 0; s -= 8) pdu += static_cast<char>((v >> s) & 0xFF);
  }
  return Hex(pdu + body);
}

TEST(SmppSession, TwoPdusInOneRead) {
  // The first NULs are an empty service_type and the type and plan of the source 77. After the
  // destination "1" come its NUL, nine zero fields from esm_class to sm_default_msg_id, and
  // sm_length 2 for "ok".
  const std::string deliver = std::string("\0\0\0", 3) + "77" + std::string("\0\0\0", 3) + "1" +
                              std::string("\0\0\0\0\0\0\0\0\0\0\x02", 11) + "ok";
  // One raw line carries both PDUs back to back, so the reader has to find the end of the first by
  // its length and keep the rest.
  START_SMSC(smsc, "expect\nrespond\nraw " + PduHex(0x15, 40, "") + PduHex(5, 41, deliver) + "\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  // No request is pending here, so the deliveries are processed only while something dispatches.
  Pump(e, [&] { return !e.incoming.empty(); });
  ASSERT_EQ(e.incoming.size(), 1u);
  EXPECT_EQ(e.incoming[0].text, "ok");
  EXPECT_EQ(e.incoming[0].source, "77");
  EXPECT_EQ(e.CountTrail(1, 0x15), 1);
  EXPECT_EQ(e.CountTrail(1, 5), 1);
  // The recorded enquire_link must be its own 16 bytes without any of the PDU that came in with
  // it.
  for (const auto& t : e.trail) {
    if (t.direction == 1 && t.commandId == 0x15) {
      EXPECT_EQ(t.pdu.size(), 16u);
    }
  }
  e.Disconnect();
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Smsc::Command(log[1]), "enquire_link_resp");
  EXPECT_EQ(Smsc::Field(log[1], "seq"), "40");
  EXPECT_EQ(Smsc::Command(log[2]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Field(log[2], "seq"), "41");
}

TEST(SmppSession, SubmitMultiFailuresRaiseErrors) {
  // The centre accepts the message but lists two failed destinations, with status 11 and 20. The
  // submit therefore succeeds and returns its id, and each failed destination is raised as an
  // Error event of its own, in the order listed.
  START_SMSC(smsc, "expect\nrespond\nexpect\nmulti_resp 11 20\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0);
  e.AddRecipient(0, "1");
  // Type 1 is a distribution list; together with the ordinary address it makes the two
  // destinations in the log.
  e.AddRecipient(1, "list");
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("multi", 5, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "id2");
  EXPECT_EQ(e.errors, (std::vector<std::string>{"660 SMPP protocol error (invalid desination address).",
                                                "660 SMPP protocol error (message queue full)."}));
  e.Disconnect();
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(Smsc::Command(log[1]), "submit_multi");
  EXPECT_EQ(Smsc::Field(log[1], "number_of_dests"), "2");
}

TEST(SmppSession, LongMessagesSplitThreeWays) {
  // 268 bytes are exactly two full parts of 134 when each carries a 6-byte header, and 140 + 128
  // when the parts have none.
  const std::string text(268, 't');
  // Method 0 puts a user data header into the text and sets the bit 64 in esm_class. Method 1
  // leaves the text alone and adds the three sar parameters. Method 2 just cuts the text, and its
  // parts carry no link to each other.
  struct Case {
    int method;
    std::vector<int> lengths;
    const char* esmClass;
    bool header, sar;
  } cases[] = {
      {0, {134, 134}, "64", true, false},
      {1, {140, 128}, "0", false, true},
      {2, {140, 128}, "0", false, false},
  };
  for (const Case& c : cases) {
    START_SMSC(smsc, "");
    RecordingEngine e;
    PointAt(e, smsc.Port());
    e.SplitLargeMessages = true;
    e.SplitMessageMethod = c.method;
    // Starting at 254 makes the first message use 255 and the second wrap to 0, which is why the
    // same text is sent twice.
    e.reference = 254;
    e.AddRecipient(0, "42");
    ASSERT_EQ(e.Logon("user", "secret"), 0);
    const char* id = nullptr;
    ASSERT_EQ(e.SendMessage(text.data(), 268, id), 0) << e.lastErrorText.CStr();
    // Each part is a submit with its own id; the ids come back in part order, separated by a
    // space.
    EXPECT_STREQ(id, "id2 id3");
    ASSERT_EQ(e.SendMessage(text.data(), 268, id), 0) << e.lastErrorText.CStr();
    e.Disconnect();
    const auto log = smsc.Log();
    // The bind, two parts for each of the two messages, the unbind and the end of the stream.
    ASSERT_EQ(log.size(), 7u);
    for (int k = 0; k < 4; ++k) {
      const std::string& line = log[1 + k];
      const int part = k % 2 + 1;
      const int reference = k < 2 ? 255 : 0;  // the reference wraps
      EXPECT_EQ(Smsc::Command(line), "submit_sm");
      EXPECT_EQ(Smsc::Field(line, "esm_class"), c.esmClass);
      const std::string message = Smsc::Field(line, "short_message");
      if (c.header) {
        // Twelve digits and a NUL: 05 00 03, the reference, the count 02 and the part number.
        char head[13];
        std::snprintf(head, sizeof head, "050003%02x02%02x", reference, part);
        EXPECT_EQ(message.substr(0, 12), head) << line;
        EXPECT_EQ(message.size(), 2u * (6 + 134));
      } else {
        EXPECT_EQ(message.size(), 2u * c.lengths[part - 1]);
      }
      if (c.sar) {
        // The sar reference has two bytes, so 255 shows as 00ff, although the counter itself wraps
        // like the one-byte reference in a header.
        char ref[5];
        std::snprintf(ref, sizeof ref, "%04x", reference);
        EXPECT_EQ(Smsc::Field(line, "tlv020c"), ref);
        EXPECT_EQ(Smsc::Field(line, "tlv020e"), "02");
        EXPECT_EQ(Smsc::Field(line, "tlv020f"), part == 1 ? "01" : "02");
      } else {
        EXPECT_EQ(Smsc::Field(line, "tlv020c"), "");
      }
    }
  }
}

TEST(SmppSession, QueryCancelReplace) {
  START_SMSC(smsc, "");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  e.AddRecipient(0, "42");
  ASSERT_EQ(e.Logon("user", "secret"), 0);
  // The StatusReport event gives the id, message state 2, error code 0 and the final date, taken
  // from the query_sm_resp.
  ASSERT_EQ(e.QueryMessage("id7"), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(e.statuses, std::vector<std::string>{"id7 2 0 270101120000000+"});
  EXPECT_STREQ(e.MessageId.CStr(), "id7");
  ASSERT_EQ(e.CancelMessage("id7"), 0) << e.lastErrorText.CStr();
  // 255 bytes is the longest text a replace accepts; one more is refused with 667 before anything
  // is sent.
  const std::string text(255, 'r');
  ASSERT_EQ(e.ReplaceMessage("id7", text.data(), 255), 0) << e.lastErrorText.CStr();
  // The generic command: enquire_link, then a submit_sm body given in
  // hexadecimal, whose response body is the message id.
  ByteString response;
  ASSERT_EQ(e.SendCommand(0x15, "", 0, response), 0) << e.lastErrorText.CStr();
  EXPECT_TRUE(response.IsEmpty());
  // From here on the body given to SendCommand is read as hexadecimal digits. The flag is cleared
  // again before SendData, whose two bytes are raw.
  e.DecodeHexStrings = true;
  // A submit_sm body in wire order: empty service_type, source "1", destination "42", then
  // esm_class, protocol_id and priority, two empty times, four zero fields, and length 2 with "hi"
  // (6869).
  const std::string body = "00" "0000" "3100" "0000" "343200" "000000" "0000" "00000000" "026869";
  ASSERT_EQ(e.SendCommand(4, body.data(), static_cast<int>(body.size()), response), 0) << e.lastErrorText.CStr();
  // The raw response body is handed back unparsed, so the terminating NUL of the message id is
  // still there. The id is id6 because the bind, query, cancel, replace and enquire_link took the
  // numbers 1 to 5.
  EXPECT_EQ(std::string(response.Data(), response.Length()), std::string("id6\0", 4));
  e.DecodeHexStrings = false;
  const char* id = nullptr;
  ASSERT_EQ(e.SendData("\x01\x02", 2, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "id7");
  e.Disconnect();
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(Smsc::Command(log[1]), "query_sm");
  EXPECT_EQ(Smsc::Command(log[2]), "cancel_sm");
  // CancelMessage is given just the message id; the destination address comes from the recipient
  // list.
  EXPECT_EQ(Smsc::Field(log[2], "destination_addr"), "42");
  EXPECT_EQ(Smsc::Command(log[3]), "replace_sm");
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(Smsc::Command(log[5]), "submit_sm");
  EXPECT_EQ(Smsc::Field(log[5], "short_message"), "6869");
  EXPECT_EQ(Smsc::Command(log[6]), "data_sm");
  // data_sm has no short_message field, so the two bytes travel as message_payload, tag 0x0424.
  EXPECT_EQ(Smsc::Field(log[6], "tlv0424"), "0102");
  EXPECT_EQ(Smsc::Field(log[6], "data_coding"), "16");
}

TEST(SmppSession, LinkLostMidRequest) {
  // The centre reads the submit and closes without an answer. The waiting call must end with 671
  // instead of running into its timeout, and must leave neither a bind nor a pending request
  // behind.
  START_SMSC(smsc, "expect\nrespond\nexpect\nclose\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0);
  e.AddRecipient(0, "42");
  const char* id = nullptr;
  EXPECT_EQ(e.SendMessage("lost", 4, id), 671);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Server disconnected.");
  EXPECT_FALSE(e.IsBound());
  EXPECT_TRUE(e.IsIdle());
}

TEST(SmppSession, LengthsNoPduMayHave) {
  // 0 and 15 are shorter than the 16-byte header, ffffffff has to be read as unsigned, and
  // 00011001 is 69633. Each is refused from the header alone, without waiting for the bytes it
  // announces.
  struct Case {
    const char* raw;
    const char* length;
  } cases[] = {
      {"000000000000001500000000000000aa", "0"},
      {"0000000f0000001500000000000000aa", "15"},
      {"ffffffff0000000500000000000000aa", "4294967295"},
      {"0001100100000005000000000000000a", "69633"},
  };
  for (const Case& c : cases) {
    START_SMSC(smsc, std::string("expect\nrespond\nexpect\nraw ") + c.raw + "\n");
    RecordingEngine e;
    PointAt(e, smsc.Port());
    ASSERT_EQ(e.Logon("user", "secret"), 0);
    e.AddRecipient(0, "42");
    const char* id = nullptr;
    EXPECT_EQ(e.SendMessage("x", 1, id), 660);
    EXPECT_EQ(std::string(e.lastErrorText.CStr()),
              std::string("SMPP protocol error (invalid command length ") + c.length + ").");
    // After a bad length there is no telling where the next PDU begins, so the connection is
    // closed rather than read further.
    EXPECT_FALSE(e.IsConnected());
    // The failure is reported twice, as the return code of the waiting submit and as a single
    // Error event.
    EXPECT_EQ(e.errors.size(), 1u);
    const auto log = smsc.Log();
    ASSERT_GE(log.size(), 3u);
    // The centre is told before the connection ends: a generic_nack with status 2, invalid command
    // length, and then the end of the stream.
    EXPECT_EQ(Smsc::Command(log[2]), "generic_nack");
    EXPECT_EQ(Smsc::Field(log[2], "status"), "2");
    EXPECT_EQ(log.back(), "EOF");
  }
}

TEST(SmppSession, UnreadableDeliverSmIsRefusedAndDropped) {
  const std::string good = std::string("\0\0\0", 3) + "77" + std::string("\0\0\0", 3) + "1" +
                           std::string("\0\0\0\0\0\0\0\0\0\0\x02", 11) + "ok";
  // sm_length 200 with two bytes behind it.
  const std::string cut = std::string("\0\0\0", 3) + "77" + std::string("\0\0\0", 3) + "1" +
                          std::string("\0\0\0\0\0\0\0\0\0\0\xc8", 11) + "no";
  // The cut PDU's header length is right and only its inner sm_length is wrong (0xc8 = 200), so
  // the stream stays in step. The good PDU directly behind it must still be delivered.
  START_SMSC(smsc, "expect\nrespond\nraw " + PduHex(5, 50, cut) + PduHex(5, 51, good) + "\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0);
  Pump(e, [&] { return !e.incoming.empty(); });
  ASSERT_EQ(e.incoming.size(), 1u);
  EXPECT_EQ(e.incoming[0].text, "ok");
  // One error and one message: the unreadable delivery raises the Error event and never reaches
  // the handler. Just the fixed start of the text is compared, 24 characters.
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].substr(0, 24), "660 SMPP protocol error ");
  e.Disconnect();
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 3u);
  // The bad delivery is still answered, with status 1 under its own number 50, and the good one
  // with 0 under 51.
  EXPECT_EQ(Smsc::Command(log[1]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Field(log[1], "seq"), "50");
  EXPECT_EQ(Smsc::Field(log[1], "status"), "1");
  EXPECT_EQ(Smsc::Command(log[2]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Field(log[2], "seq"), "51");
  EXPECT_EQ(Smsc::Field(log[2], "status"), "0");
}

TEST(SmppSession, AutomaticLogonAroundASend) {
  START_SMSC(smsc, "");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  e.AddRecipient(0, "42");
  // The submit does not wait for its response, so no centre id is known and the caller gets the
  // sequence number instead.
  e.SynchronousSendMessage = false;
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("auto", 4, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "2") << "the sequence number of the submit without waiting";
  // There was no Logon, so SendMessage bound by itself and must also unbind and close afterwards;
  // the log shows the three requests in that order.
  EXPECT_FALSE(e.IsConnected());
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Smsc::Command(log[0]), "bind_transceiver");
  EXPECT_EQ(Smsc::Command(log[1]), "submit_sm");
  EXPECT_EQ(Smsc::Command(log[2]), "unbind");
}

// The centre takes the message and then hangs up on the unbind of the
// automatic logoff: the message is sent (0 and its id, so a host does not
// send it again), and the failed logoff comes as the Error event.
TEST(SmppSession, AutomaticLogoffFailingAfterAnAcceptedMessage) {
  // Both send calls are covered, since each goes through the automatic logon and logoff.
  const struct {
    const char* what;
    const char* command;
  } cases[] = {{"sendMessage", "submit_sm"}, {"sendData", "data_sm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The bind and the message are answered; the unbind is read and the connection then closed
    // without a response.
    START_SMSC(smsc, "expect\nrespond\nexpect\nrespond\nexpect\nclose\n");
    RecordingEngine e;
    PointAt(e, smsc.Port());
    e.AddRecipient(0, "42");
    const char* id = nullptr;
    const int rc = std::string(c.command) == "submit_sm" ? e.SendMessage("taken", 5, id) : e.SendData("taken", 5, id);
    EXPECT_EQ(rc, 0) << e.lastErrorText.CStr();
    EXPECT_STREQ(id, "id2");
    // The last error text stays empty because the send succeeded. The logoff failure shows up in
    // the Error event alone, so a host that checks just the return value does not take the message
    // for lost.
    EXPECT_STREQ(e.lastErrorText.CStr(), "");
    EXPECT_EQ(e.errors, std::vector<std::string>{"671 Server disconnected."});
    EXPECT_FALSE(e.IsConnected());
    const auto log = smsc.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(Smsc::Command(log[0]), "bind_transceiver");
    EXPECT_EQ(Smsc::Command(log[1]), c.command);
    EXPECT_EQ(Smsc::Command(log[2]), "unbind");
  }
}

// SSLStartMode: automatic takes TLS on every port but 2775, the plain SMPP
// port; implicit always; explicit and none never. The centre is a scripted
// python3 peer that answers one bind, over TLS when the mode asks for it.
TEST(SmppSession, TlsByStartMode) {
  // The modes 0 to 3 are automatic, implicit, explicit and none. The scripted peer gets its own
  // port from the test support, so mode 0 has to choose TLS here.
  struct Case {
    int mode;
    bool tls;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    peer_test::PeerFolder folder;
    ASSERT_TRUE(folder.ok());
    // The peer reads the 16-byte header, then the n - 16 bytes behind it, and answers with a
    // bind_transceiver_resp of 21 bytes: the header and "smsc" with its NUL. The short sleep keeps
    // the connection open while the client reads the answer.
    const std::string script = std::string(c.tls ? "tls()\n" : "") +
                               "import struct\n"
                               "h = c.recv(16)\n"
                               "n, cmd, st, seq = struct.unpack('>IIII', h)\n"
                               "body = c.recv(n - 16)\n"
                               "log('bind %x %d' % (cmd, seq))\n"
                               "c.sendall(struct.pack('>IIII', 21, 0x80000009, 0, seq) + b'smsc\\0')\n"
                               "time.sleep(0.5)\n";
    peer_test::ScriptedPeer peer(folder, script);
    if (!peer.ok()) GTEST_SKIP() << "scripted centre: " << peer.Why();
    RecordingEngine e;
    PointAt(e, peer.port());
    ASSERT_EQ(e.SetSslStartMode(c.mode), 0);
    ASSERT_EQ(e.Logon("user", "secret"), 0) << c.mode << " " << e.lastErrorText.CStr();
    EXPECT_EQ(e.tlsActive, c.tls) << c.mode;
    const std::string log = peer.Log();
    // Command 9 with sequence number 1 was readable to the peer, so the bind arrived intact,
    // through TLS or without it.
    EXPECT_NE(log.find("bind 9 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("TLS ") != std::string::npos, c.tls) << log;
  }
  // The plain port stays plain in automatic mode: the first byte that
  // reaches a listener on 127.0.0.1:2775 is the bind's length, not a TLS
  // record.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  const int one = 1;
  // Lets the bind succeed while an earlier connection on this port is still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kSmppDefaultPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The fixed port is the point of this half of the test, so a free port cannot stand in for it,
  // and a port already in use fails the test.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << "port 2775 is taken";
  // Listening starts before the thread and the Logon, so the connection is queued even if accept
  // is not reached first.
  ASSERT_EQ(listen(listener, 1), 0);
  // 0xFF is neither the 0x00 of a PDU length nor the 0x16 of a TLS record, so a failed read cannot
  // pass for either.
  unsigned char first = 0xFF;
  std::thread centre([&] {
    const int c = accept(listener, nullptr, nullptr);
    if (c < 0) return;
    // Bounds the wait for the first byte to five seconds, so that a client that connects and stays
    // silent does not block the join.
    timeval limit{5, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (recv(c, &first, 1, 0) != 1) first = 0xFF;
    close(c);
  });
  RecordingEngine e;
  e.SetRemoteHost("127.0.0.1");
  e.SetRemotePort(kSmppDefaultPort);
  e.SetTimeout(5, false);
  ASSERT_EQ(e.SetSslStartMode(0), 0);
  // The result is ignored: the listener closes after one byte and never answers the bind, so this
  // logon cannot succeed.
  e.Logon("user", "secret");
  // The join has to come before first is read, since the thread writes it.
  centre.join();
  close(listener);
  EXPECT_EQ(first, 0x00) << "a PDU's length starts with 0; a TLS record with 0x16";
}

// A submit ends with its own response only: another command's response
// with its number, or a generic_nack without a status, fails it, and so
// does its deadline, with "Timeout.".
TEST(SmppSession, SubmitEndsOnlyWithItsOwnResponse) {
  // Each raw answer carries sequence number 2, the submit's own, so the number alone would match.
  // With a status the generic_nack is reported by the text of that status; without one, the
  // message names the response that came and the request it came for.
  struct Case {
    const char* name;
    const char* answer;
    int code;
    const char* text;
  } cases[] = {
      {"enquire_link_resp", "raw 00000010800000150000000000000002\n", 660,
       "SMPP protocol error (Enquire Link Response received for Submit SM)."},
      {"generic_nack without a status", "raw 00000010800000000000000000000002\n", 660,
       "SMPP protocol error (No Operation Response received for Submit SM)."},
      {"generic_nack with a status", "raw 00000010800000000000000300000002\n", 660,
       "SMPP protocol error (command id is invalid)."},
      {"no answer", "sleep 1500\n", 301, "Timeout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_SMSC(smsc, std::string("expect\nrespond\nexpect\n") + c.answer);
    RecordingEngine e;
    PointAt(e, smsc.Port());
    ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
    // Shortened after the logon, so the bind keeps the longer limit. One second runs out before
    // the centre's pause of 1500 ms ends.
    e.SetTimeout(1, false);
    e.AddRecipient(0, "42");
    const char* id = nullptr;
    EXPECT_EQ(e.SendMessage("x", 1, id), c.code);
    EXPECT_STREQ(e.lastErrorText.CStr(), c.text);
    // No id may remain from a submit that failed.
    EXPECT_STREQ(e.MessageId.CStr(), "");
    EXPECT_TRUE(e.IsIdle());
    e.Disconnect();
  }
}

TEST(SmppSession, UnknownCommandGetsGenericNack) {
  // Two PDUs without a body: command 0x99 with number 7, which does not exist, and 0x102 with
  // number 8, which is alert_notification and has no response.
  START_SMSC(smsc, "expect\nrespond\nraw 00000010000000990000000000000007\n"
                   "raw 00000010000001020000000000000008\nexpect\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  // Waits until the nack has been sent, direction 0 in the trail. The enquire_link from CheckLink
  // then follows it in the log, and a second nack for number 8 would show up between the two.
  Pump(e, [&] { return e.CountTrail(0, kSmppGenericNack) > 0; });
  ASSERT_EQ(e.CheckLink(), 0) << e.lastErrorText.CStr();
  e.Disconnect();
  const auto log = smsc.Log();
  ASSERT_GE(log.size(), 3u) << smsc.Why();
  EXPECT_EQ(Smsc::Command(log[1]), "generic_nack");
  EXPECT_EQ(Smsc::Field(log[1], "seq"), "7");
  EXPECT_EQ(Smsc::Field(log[1], "status"), "3") << "ESME_RINVCMDID";
  // alert_notification needs no answer: the next PDU is the enquire_link.
  EXPECT_EQ(Smsc::Command(log[2]), "enquire_link");
}

// Concatenated deliveries: the element with an 8-bit or a 16-bit reference
// wherever it stands in the header, which leaves the text.
TEST(SmppSession, ConcatenatedDeliveries) {
  // The headers in turn: 06 08 04 1234 03 02 with a 16-bit reference, part 2 of 3; 0b with a port
  // element first and then 00 03 09 02 01, part 1 of 2; and 04 with a port element alone. The
  // third has nothing to join, so its header stays in the text and part, count and reference are
  // 0.
  START_SMSC(smsc, "expect\nrespond\n"
                   "deliver esm_class=64 short_message=060804123403026f6e65\n"
                   "deliver esm_class=64 short_message=0b05040b8423f00003090201" + Hex("two") + "\n"
                   "deliver esm_class=64 data_coding=4 short_message=0405020b84" + Hex("port") + "\n");
  RecordingEngine e;
  PointAt(e, smsc.Port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  Pump(e, [&] { return e.incoming.size() >= 3; });
  ASSERT_EQ(e.incoming.size(), 3u);
  struct Expected {
    std::string text;
    int part, count, reference;
  } expected[] = {{"one", 2, 3, 0x1234}, {"two", 1, 2, 9}, {std::string("\x04\x05\x02\x0b\x84port", 9), 0, 0, 0}};
  // Deliveries are reported in the order they were sent, so the index pairs each one with its
  // expected row.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e.incoming[i].text, expected[i].text) << i;
    EXPECT_EQ(e.incoming[i].part, expected[i].part) << i;
    EXPECT_EQ(e.incoming[i].count, expected[i].count) << i;
    EXPECT_EQ(e.incoming[i].reference, expected[i].reference) << i;
  }
  e.Disconnect();
}

}  // namespace
}  // namespace velquor
