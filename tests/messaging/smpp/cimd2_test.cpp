// CIMD2: the packet text and its checksum, parsing (with and without a
// checksum, malformed packets), the packet numbers, the operation names and
// error texts, and sessions against a scripted centre (python3 on
// loopback): login, alive both ways, deliveries and status reports during a
// submit, error responses, status enquiry and cancel, garbage before a
// packet and a packet without end, a million packets nothing waits for,
// the text and headers of deliveries and the parts of a long message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "messaging/smpp/cimd2_packet.h"
#include "messaging/smpp/smpp_test_support.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using smpp_test::RecordingEngine;

std::string WithChecksum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return text + digits + "\x03";
}

TEST(Cimd2Packet, BuildsTheLoginText) {
  Cimd2Packet p;
  ASSERT_EQ(p.Init(1, 1), 0);
  p.AddParameter(10, "user", -1, false);
  p.AddParameter(11, "secret", -1, false);
  p.AddIntParameter(12, 0);
  p.AddParameter(34, "\x01\xab", 2, true);
  ASSERT_EQ(p.Finish(), 0);
  EXPECT_EQ(std::string(p.text.Data(), p.text.Length()),
            WithChecksum("\x02" "01:001\t010:user\t011:secret\t012:0\t034:01ab\t"));
}

TEST(Cimd2Packet, Parses) {
  struct Case {
    std::string bytes;
    int rc;
    int operation, number, errorCode;
    std::string errorText;
    int fields;
  } cases[] = {
      {WithChecksum("\x02" "51:001\t"), 0, 51, 1, -1, "", 0},
      {"\x02" "51:001\t\x03", 0, 51, 1, -1, "", 0},  // no checksum
      {WithChecksum("\x02" "51:003\t900:100\t"), 0, 51, 3, 100, "Invalid login", 1},
      {WithChecksum("\x02" "98:005\t900:2\t901:bad syntax\t"), 0, 98, 5, 2, "bad syntax", 2},
      {WithChecksum("\x02" "20:007\t033:time 12:30\t060:270101120000\t"), 0, 20, 7, -1, "", 2},
      {"\x02" "51:00\x03", 669, 0, 0, -1, "", 0},           // too short
      {"x51:001\t\x03", 669, 0, 0, -1, "", 0},              // no STX
      {"\x02" "51-001\t\x03", 669, 0, 0, -1, "", 0},
      {"\x02" "51:001 \x03", 669, 0, 0, -1, "", 0},
      {"\x02" "51:001\t", 669, 0, 0, -1, "", 0},            // no ETX
      {"\x02" "51:001\tnocolon\t\x03", 669, 51, 1, -1, "", 0},
      {"\x02" "ab:001\t\x03", 669, 0, 0, -1, "", 0},
  };
  for (const Case& c : cases) {
    Cimd2Packet p;
    EXPECT_EQ(p.Parse(c.bytes.data(), static_cast<int>(c.bytes.size())), c.rc) << c.bytes;
    if (c.rc != 0) continue;
    EXPECT_EQ(p.operation, c.operation);
    EXPECT_EQ(p.packetNumber, c.number);
    EXPECT_EQ(p.errorCode, c.errorCode);
    EXPECT_EQ(std::string(p.ErrorText()), c.errorText);
    int n = 0, code = 0, length = 0;
    const char* value = nullptr;
    std::string last;
    while (p.NextField(code, value, length)) {
      ++n;
      last.assign(value, length);
    }
    EXPECT_EQ(n, c.fields);
    if (c.operation == 20) {
      EXPECT_EQ(last, "270101120000");
    }
  }
  Cimd2Packet p;
  std::string text = WithChecksum("\x02" "20:007\t033:time 12:30\t");
  ASSERT_EQ(p.Parse(text.data(), static_cast<int>(text.size())), 0);
  int code, length;
  const char* value;
  ASSERT_TRUE(p.NextField(code, value, length));
  EXPECT_EQ(code, 33);
  EXPECT_EQ(std::string(value, length), "time 12:30") << "a value keeps its colons";
}

TEST(Cimd2Packet, NamesNumbersAndTexts) {
  ByteString name;
  struct Case {
    int operation;
    const char* name;
  } names[] = {{1, "Login"}, {53, "Submit message Response"}, {90, "Alive Response"}, {98, "General error response"},
               {99, "Nack"}, {7, "Unknown"}, {73, "Deliver status report Response"}};
  for (const Case& c : names) {
    Cimd2OperationName(c.operation, name);
    EXPECT_STREQ(name.CStr(), c.name) << c.operation;
  }
  EXPECT_STREQ(Cimd2ErrorText(0), "No error");
  EXPECT_STREQ(Cimd2ErrorText(322), "Invalid data for alpha numeric originator");
  EXPECT_STREQ(Cimd2ErrorText(900), "Unsupported item requested");
  EXPECT_STREQ(Cimd2ErrorText(317), "");
  RecordingEngine e;
  e.sequence = 0;
  std::vector<int> numbers;
  for (int i = 0; i < 130; ++i) numbers.push_back(e.Cimd2NextPacketNumber());
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], 3);
  EXPECT_EQ(numbers[127], 255);
  EXPECT_EQ(numbers[128], 1);
  EXPECT_EQ(numbers[129], 3);
}

// The centre's helpers: packet() reads the next packet (logged in
// hexadecimal, with "SUM ok" when its checksum is right), send() writes one.
const char* kCentre = R"PY(
def packet():
    while b"\x03" not in pending[0]:
        data = c.recv(4096)
        if not data:
            log("EOF")
            return b""
        pending[0] += data
    p, pending[0] = pending[0].split(b"\x03", 1)
    log(p.hex())
    log("SUM ok" if p[-2:] == b"%02X" % (sum(p[:-2]) & 255) else "SUM bad")
    return p + b"\x03"
def op(p): return int(p[1:3])
def num(p): return int(p[4:7])
def send(o, n, params=(), checksum=True):
    t = b"\x02%02d:%03d\t" % (o, n) + b"".join(b"%03d:%s\t" % (k, v) for k, v in params)
    if checksum:
        t += b"%02X" % (sum(t) & 255)
    c.sendall(t + b"\x03")
def answer(params=(), checksum=True):
    p = packet()
    send(op(p) + 50, num(p), params, checksum)
    return p
)PY";

struct Centre {
  explicit Centre(const std::string& script) : peer(folder, std::string(kCentre) + script) {}
  peer_test::PeerFolder folder;
  peer_test::ScriptedPeer peer;
};

#define START_CENTRE(name, script)                                   \
  Centre name(script);                                               \
  if (!name.peer.ok()) GTEST_SKIP() << "centre: " << name.peer.Why()

void PointAt(RecordingEngine& e, int port) {
  smpp_test::PointAt(e, port);
  e.Protocol = kProtocolCimd2;
}

TEST(Cimd2Session, LoginAliveBothWaysAndLogout) {
  START_CENTRE(centre, "answer()\n"
                       "answer(checksum=False)\n"
                       "c.sendall(b'garbage')\n"
                       "send(40, 2)\n"
                       "log(packet().hex())\n"
                       "answer()\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  ASSERT_EQ(e.CheckLink(), 0) << e.lastErrorText.CStr();
  for (int i = 0; i < 100 && e.CountTrail(0, 90) == 0; ++i) e.Wait(20, &e);
  ASSERT_EQ(e.Disconnect(), 0) << e.lastErrorText.CStr();
  const std::string log = centre.peer.Log();
  auto hex = [](const std::string& s) { return smpp_test::Hex(s); };
  const std::string login = WithChecksum("\x02" "01:001\t010:user\t011:secret\t012:0\t");
  EXPECT_NE(log.find(hex(login.substr(0, login.size() - 1)) + "\nSUM ok\n"), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "40:003\t")), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "90:002\t")), std::string::npos) << "the centre's alive answered: " << log;
  EXPECT_NE(log.find(hex("\x02" "02:005\t")), std::string::npos) << log;
  EXPECT_EQ(log.find("SUM bad"), std::string::npos) << log;
  // The trail: the password as stars, the garbage once as other data.
  ASSERT_FALSE(e.trail.empty());
  EXPECT_NE(e.trail[0].pdu.find("011:******\t"), std::string::npos);
  EXPECT_EQ(e.trail[0].name, "Login");
  int other = 0;
  for (const auto& t : e.trail) {
    if (t.name == "Other Data") {
      ++other;
      EXPECT_EQ(t.pdu, "garbage");
    }
  }
  EXPECT_EQ(other, 1);
}

TEST(Cimd2Session, SubmitWithDeliveriesAndStatusReport) {
  START_CENTRE(centre, "answer()\n"
                       "p = packet()\n"
                       "send(20, 2, [(21, b'42'), (23, b'4711'), (30, b'0'), (33, b'hello:world'), (60, b'270101120000')])\n"
                       "log(packet().hex())\n"
                       "send(23, 4, [(21, b'42'), (60, b'270101120000'), (61, b'4'), (62, b'0'), (63, b'270101120500')])\n"
                       "log(packet().hex())\n"
                       "send(53, num(p), [(21, b'42'), (60, b'270101120000'), (21, b'43'), (900, b'300')])\n"
                       "answer()\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  e.answer = 5;
  e.AddRecipient(0, "42");
  e.AddRecipient(0, "43");
  e.SenderAddress.Assign("me");
  e.MessagePriority = 3;
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("a[b]@", 5, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "42:270101120000");
  ASSERT_EQ(e.incoming.size(), 1u);
  EXPECT_EQ(e.incoming[0].text, "hello:world");
  EXPECT_EQ(e.incoming[0].source, "4711");
  EXPECT_EQ(e.incoming[0].destination, "42");
  EXPECT_EQ(e.statuses, std::vector<std::string>{"42:270101120000 4 0 270101120500"});
  EXPECT_EQ(e.errors, std::vector<std::string>{"760 Message submission failed for \"43\": Incorrect destination address."});
  e.Disconnect();
  const std::string log = centre.peer.Log();
  auto hex = [](const std::string& s) { return smpp_test::Hex(s); };
  EXPECT_NE(log.find(hex("\x02" "03:003\t023:me\t021:42\t021:43\t052:0\t067:1\t056:0\t033:a_XX<b_XX>_Oa\t")),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(hex("\x02" "70:002\t900:5\t")), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "73:004\t")), std::string::npos) << log;
}

TEST(Cimd2Session, ErrorResponses) {
  struct Case {
    std::string script;
    int code;
    const char* text;
  } cases[] = {
      {"answer([(900, b'100')])\n", 760, "100: Invalid login"},
      {"answer([(900, b'103'), (901, b'go away')])\n", 760, "103: go away"},
      {"p = packet()\nsend(98, num(p), [(900, b'2')])\n", 760, "2: Syntax error"},
      {"p = packet()\nsend(99, num(p), [(900, b'6')])\n", 760, "Nack error: 6"},
      {"p = packet()\n", 671, "Server disconnected before responding."},
  };
  for (const Case& c : cases) {
    START_CENTRE(centre, c.script);
    RecordingEngine e;
    PointAt(e, centre.peer.port());
    EXPECT_EQ(e.Logon("user", "secret"), c.code);
    EXPECT_STREQ(e.lastErrorText.CStr(), c.text);
    EXPECT_FALSE(e.IsBound());
  }
}

TEST(Cimd2Session, StatusEnquiryCancelAndIds) {
  START_CENTRE(centre, "answer()\n"
                       "answer([(21, b'42'), (60, b'270101'), (61, b'2'), (62, b'0'), (63, b'270102')])\n"
                       "answer()\nanswer()\nanswer()\nanswer()\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(e.QueryMessage("nocolon"), 670);
  EXPECT_EQ(e.QueryMessage(":x"), 670);
  ASSERT_EQ(e.QueryMessage("42:270101"), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(e.statuses, std::vector<std::string>{"42:270101 2 0 270102"});
  ASSERT_EQ(e.CancelMessage("42:270101"), 0);
  ASSERT_EQ(e.CancelMessage(""), 0);
  ASSERT_EQ(e.CancelMessage("42"), 0);
  e.Disconnect();
  const std::string log = centre.peer.Log();
  auto hex = [](const std::string& s) { return smpp_test::Hex(s); };
  EXPECT_NE(log.find(hex("\x02" "04:003\t021:42\t060:270101\t")), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "06:005\t059:2\t021:42\t060:270101\t")), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "06:007\t059:1\t")), std::string::npos) << log;
  EXPECT_NE(log.find(hex("\x02" "06:009\t059:0\t021:42\t")), std::string::npos) << log;
}

TEST(Cimd2Session, PacketWithoutEndIsCapped) {
  START_CENTRE(centre, "answer()\npacket()\nc.sendall(b'\\x02' + b'x' * 20000)\nimport time\ntime.sleep(1)\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(e.CheckLink(), 669);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid CIMD message (no end within 16384 bytes).");
  EXPECT_FALSE(e.IsConnected());
  EXPECT_LE(e.input.Length(), kCimd2MaxPacketLength + 4096);
}

TEST(Cimd2Session, SendDataAndBuiltPacket) {
  RecordingEngine e;
  e.Protocol = kProtocolCimd2;
  e.AddRecipient(0, "42");
  e.SendSubmitPDU = false;
  e.ScheduledDelivery.Assign("12");
  e.MessageExpiration.Assign("270101120000");
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("hi", 2, id), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(smpp_test::Unhex(id), "\x02" "03:001\t021:42\t052:0\t053:12\t051:270101120000\t056:0\t033:hi\t");
  // Binary data with a concatenation header: 032, and 044 0 for the last part.
  e.sequence = 0;
  const char* result = nullptr;
  ASSERT_EQ(e.Configure("HexString=050003070202ff00", result), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(smpp_test::Unhex(result),
            "\x02" "03:001\t021:42\t052:0\t053:12\t051:270101120000\t056:0\t032:050003070202\t044:0\t034:ff00\t");
}

// A million packets that no request waits for (responses to nothing, and
// operations this client does not take) while the host only dispatches:
// responses are dropped, operations answered as unexpected, and the engine
// holds none of them, so that the next submit gets its answer at once.
TEST(Cimd2Session, PacketsNothingWaitsForAreAnsweredOrDropped) {
  START_CENTRE(centre, "answer()\n"
                       "unit = b'\\x0253:007\\t\\x03' * 999 + b'\\x0213:009\\t\\x03'\n"
                       "c.sendall(unit * 1000)\n"
                       "send(20, 11, [(21, b'42'), (23, b'4711'), (33, b'done')])\n"
                       "refused = 0\n"
                       "while True:\n"
                       "    p = packet()\n"
                       "    if not p or op(p) == 70: break\n"
                       "    refused += op(p) == 98 and b'900:1\\t' in p\n"
                       "log('refused %d' % refused)\n"
                       "answer([(21, b'42'), (60, b'270101120000')])\n"
                       "answer()\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  e.SetTimeout(60, false);
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  e.eventsReachHost = false;  // no trail of a million packets
  const size_t before = smpp_test::LiveHeapBytes();
  size_t peak = before;
  for (int i = 0; i < 6000 && e.incoming.empty(); ++i) {
    e.Wait(20, &e);
    peak = std::max(peak, smpp_test::LiveHeapBytes());
  }
  ASSERT_EQ(e.incoming.size(), 1u);
  EXPECT_EQ(e.incoming[0].text, "done");
  std::printf("heap growth while a million packets came: %zu bytes\n", peak - before);
  EXPECT_LT(peak - before, size_t{1} << 20);
  e.AddRecipient(0, "42");
  const auto start = std::chrono::steady_clock::now();
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage("next", 4, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "42:270101120000");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  e.Disconnect();
  EXPECT_NE(centre.peer.Log().find("refused 1000\n"), std::string::npos);
}

// Deliveries: the text's CIMD2 forms decoded with the table outgoing text
// uses, and concatenation headers with an 8-bit or a 16-bit reference; a
// long message's parts say with 044 whether more follow.
TEST(Cimd2Session, DeliveredTextHeadersAndMoreToSend) {
  START_CENTRE(centre, "answer()\n"
                       "send(20, 2, [(21, b'42'), (23, b'4711'), (33, b'_Oa_XX(x_XX)_L-_XX_gl_--_')])\n"
                       "packet()\n"
                       "send(20, 4, [(21, b'42'), (32, b'06080412340302'), (33, b'b')])\n"
                       "packet()\n"
                       "send(20, 6, [(21, b'42'), (32, b'0b05040b8423f0000309020101'), (33, b'c')])\n"
                       "packet()\n"
                       "for k in range(3):\n"
                       "    p = packet()\n"
                       "    i = p.find(b'\\t044:')\n"
                       "    log('more %s' % (p[i + 5:i + 6].decode() if i >= 0 else '-'))\n"
                       "    send(op(p) + 50, num(p), [(21, b'42'), (60, b'27010112000%d' % k)])\n"
                       "answer()\n");
  RecordingEngine e;
  PointAt(e, centre.peer.port());
  ASSERT_EQ(e.Logon("user", "secret"), 0) << e.lastErrorText.CStr();
  for (int i = 0; i < 250 && e.incoming.size() < 3; ++i) e.Wait(20, &e);
  ASSERT_EQ(e.incoming.size(), 3u);
  EXPECT_EQ(e.incoming[0].text, "@{x}\xa3^__");
  EXPECT_EQ(e.incoming[1].text, "b");
  EXPECT_EQ(e.incoming[1].reference, 0x1234);
  EXPECT_EQ(e.incoming[1].count, 3);
  EXPECT_EQ(e.incoming[1].part, 2);
  EXPECT_EQ(e.incoming[2].reference, 9);
  EXPECT_EQ(e.incoming[2].count, 2);
  EXPECT_EQ(e.incoming[2].part, 1);
  e.AddRecipient(0, "42");
  e.SplitLargeMessages = true;
  const std::string text(400, 'm');
  const char* id = nullptr;
  ASSERT_EQ(e.SendMessage(text.data(), 400, id), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(id, "42:270101120000 42:270101120001 42:270101120002");
  e.Disconnect();
  const std::string log = centre.peer.Log();
  std::string more;
  for (size_t at = log.find("more "); at != std::string::npos; at = log.find("more ", at + 1)) more += log[at + 5];
  EXPECT_EQ(more, "110") << log;
}

}  // namespace
}  // namespace velquor
