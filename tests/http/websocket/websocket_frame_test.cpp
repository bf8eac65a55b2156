// WebSocket frames: the bytes python3-websockets writes for the same frames
// (mask keys injected on both sides), fragmentation, control frames between
// fragments, the receive rules, draft-76 framing and the record splitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "crypto/cipher_test_util.h"
#include "http/websocket/record_splitter.h"
#include "http/websocket/websocket_frame.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace {

using velquor::ByteString;
using velquor::RecordSplitter;
using velquor::WebSocketFrame;
using velquor::test_util::Str;

// The same four bytes that kFrames and the masking script put in place of python3-websockets'
// random key. Change one and the others must follow, or no masked frame with a payload compares
// equal.
const char* kKey = "\x37\xfa\x21\x3d";

// name opcode fin masked payload-kind -> hex of python3-websockets' frame.
const char* kFrames = R"(
import websockets.frames as wf
wf.secrets.token_bytes = lambda n: bytes.fromhex('37fa213d')
def body(n): return bytes(i % 251 for i in range(n))
cases = [
  ('text', wf.OP_TEXT, True, False, b'Hello'), ('text_masked', wf.OP_TEXT, True, True, b'Hello'),
  ('first', wf.OP_TEXT, False, False, b'Hel'), ('last', wf.OP_CONT, True, False, b'lo'),
  ('ping', wf.OP_PING, True, False, b'Hello'), ('pong_masked', wf.OP_PONG, True, True, b'Hello'),
  ('close_masked', wf.OP_CLOSE, True, True, wf.Close(1000, '').serialize()),
  ('close_reason', wf.OP_CLOSE, True, False, wf.Close(1001, 'bye').serialize()),
]
for n in (0, 125, 126, 65535, 65536):
    cases.append(('binary_%d' % n, wf.OP_BINARY, True, False, body(n)))
    cases.append(('binary_masked_%d' % n, wf.OP_BINARY, True, True, body(n)))
for name, op, fin, mask, data in cases:
    print(name, wf.Frame(op, data, fin).serialize(mask=mask, extensions=[]).hex())
)";

// Mirrors body(n) in the Python scripts. The pattern repeats every 251 bytes, which is not a
// multiple of the 4-byte key, so payload and key drift against each other and a mask applied at
// the wrong offset shows up in the comparison.
std::string Body(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i % 251);
  return s;
}

// Runs the Python script once for the suite and keeps its frames by name. The tests then only look
// up bytes, and SetUp stops each one if the set is incomplete.
class WebSocketOracle : public ::testing::Test {
 protected:
  // The map is created before the script runs and stays empty if that fails, so SetUp can still
  // read its size and report the cause.
  static void SetUpTestSuite() {
    frames_ = new std::map<std::string, std::string>;
    std::string text;
    if (!velquor::testing_oracle::RunSystemPython(kFrames, "", &text)) return;
    std::istringstream lines(text);
    std::string name, hex;
    // Names and hex are split on whitespace. That works because no field is ever empty: even
    // binary_0 prints its two header bytes.
    while (lines >> name >> hex) {
      const auto bytes = cipher_test::Hex(hex);
      (*frames_)[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  static void TearDownTestSuite() { delete frames_; }
  // 18 is the 8 named cases plus 5 lengths, each masked and unmasked. Add a case to kFrames and
  // this number must change too. A failed ASSERT here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(frames_->size(), 18u) << "python3-websockets is needed"; }

  // Builds the frame, injects the key, and compares with the oracle; then parses the oracle's bytes.
  void Check(const char* name, int opcode, int fin, int masked, const std::string& data) {
    // The name must be one that kFrames prints: operator[] would add an empty entry for any other,
    // and the count in SetUp would no longer hold for the tests after it.
    const std::string& expected = (*frames_)[name];
    WebSocketFrame f;
    // 13 selects the framing of RFC 6455, in contrast to 0 for draft 76 below, and -1 asks for one
    // frame with no cutting.
    ASSERT_EQ(f.Reset(13, opcode, masked, data.data(), 0, static_cast<int>(data.size()), -1), 0);
    // An uncut Reset sets fin to 1, so the frame "first", an opening fragment, can only be had by
    // overwriting it before Serialize.
    f.fin = fin;
    // Reset has already put a key of its own into a masked frame. It has to be replaced before
    // Serialize, which masks the payload with whatever key is held.
    if (masked) f.maskingKey.Assign(kKey, 4);
    ByteString out;
    ASSERT_EQ(f.Serialize(out), 0);
    EXPECT_EQ(Str(out), expected) << name;
    // A continuation frame is read as the end of the message that "first" opens.
    const std::string wire = opcode == 0 ? (*frames_)["first"] + expected : expected;
    // maskRule keeps its default here, under which both masked and unmasked frames are taken, so
    // one parser setup serves all the cases.
    WebSocketFrame p;
    int pos = 0;
    // pos is both input and output: Parse starts reading there and moves it past what it consumed,
    // which must be the whole wire.
    ASSERT_EQ(p.Parse(reinterpret_cast<const unsigned char*>(wire.data()), pos, static_cast<int>(wire.size())), 0);
    EXPECT_EQ(pos, static_cast<int>(wire.size())) << name;
    // For a continuation, p itself is the "first" frame with "Hel", and the frame under test hangs
    // off it as fragment 0.
    const WebSocketFrame* got = opcode == 0 ? p.Fragment(0) : &p;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->opcode, opcode);
    EXPECT_EQ(got->fin != 0, fin != 0);
    EXPECT_EQ(got->masked != 0, masked != 0);
    EXPECT_EQ(Str(got->payload), data) << name;
  }

  static std::map<std::string, std::string>* frames_;
};
std::map<std::string, std::string>* WebSocketOracle::frames_ = nullptr;

TEST_F(WebSocketOracle, SingleFramesMatchByteForByte) {
  Check("text", 1, 1, 0, "Hello");
  Check("text_masked", 1, 1, 1, "Hello");
  Check("first", 1, 0, 0, "Hel");
  Check("last", 0, 1, 0, "lo");
  Check("ping", 9, 1, 0, "Hello");
  Check("pong_masked", 10, 1, 1, "Hello");
  // One frame is also pinned as a literal, independent of the script: 2 header bytes, 4 key bytes,
  // 5 payload bytes. 'H' 48 xor 37 gives 7F, and the fifth byte 'o' 6F meets the key's first byte
  // again and gives 58.
  EXPECT_EQ(velquor::test_util::SpacedHex((*frames_)["text_masked"].data(), 11),
            "81 85 37 FA 21 3D 7F 9F 4D 51 58");
}

// 125 is the largest length that fits the second byte itself, 126 to 65535 take two further bytes,
// and 65536 is the first to take eight.
TEST_F(WebSocketOracle, LengthsAroundEachEncoding) {
  for (int n : {0, 125, 126, 65535, 65536}) {
    Check(("binary_" + std::to_string(n)).c_str(), 2, 1, 0, Body(n));
    Check(("binary_masked_" + std::to_string(n)).c_str(), 2, 1, 1, Body(n));
  }
  // Cuts off only the header bytes, so that a failure prints the length encoding and not 64 KiB of
  // payload.
  const auto head = [](const std::string& f, int n) { return velquor::test_util::SpacedHex(f.data(), n); };
  EXPECT_EQ(head((*frames_)["binary_125"], 2), "82 7D");
  EXPECT_EQ(head((*frames_)["binary_126"], 4), "82 7E 00 7E");
  EXPECT_EQ(head((*frames_)["binary_65535"], 4), "82 7E FF FF");
  // FF is the mask bit 80 plus the marker 7F. The eight bytes after it are 65536 in big-endian
  // order, and the key would follow.
  EXPECT_EQ(head((*frames_)["binary_masked_65536"], 10), "82 FF 00 00 00 00 00 01 00 00");
}

// Every length up to 70 and around the 32-byte steps of the masking: each
// way the mask's last bytes can fall.
TEST(WebSocketMasking, EveryShortLengthMatchesTheOracle) {
  const char* script = R"(
import websockets.frames as wf
wf.secrets.token_bytes = lambda n: bytes.fromhex('37fa213d')
for n in list(range(71)) + [95, 96, 97, 111, 112, 113, 127, 128, 129]:
    print(n, wf.Frame(wf.OP_BINARY, bytes(i % 251 for i in range(n))).serialize(mask=True, extensions=[]).hex())
)";
  std::string text;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(script, "", &text)) << "python3-websockets is needed";
  std::istringstream lines(text);
  int n = 0, cases = 0;
  // Reading stops at the first line that is not a number and a hex string. The count after the
  // loop turns such an early stop into a failure.
  for (std::string hex; lines >> n >> hex; ++cases) {
    const auto bytes = cipher_test::Hex(hex);
    const std::string expected(bytes.begin(), bytes.end());
    const std::string data = Body(n);
    WebSocketFrame f;
    ASSERT_EQ(f.Reset(13, 2, 1, data.data(), 0, n, -1), 0);
    f.maskingKey.Assign(kKey, 4);
    ByteString out;
    ASSERT_EQ(f.Serialize(out), 0);
    EXPECT_EQ(Str(out), expected) << "length " << n;
    WebSocketFrame p;
    int pos = 0;
    // Parsing the frame just built checks unmasking at the same length, so both directions cover
    // each way the key can end.
    ASSERT_EQ(p.Parse(out.Bytes(), pos, out.Length()), 0);
    EXPECT_EQ(Str(p.payload), data) << "length " << n;
  }
  // 71 lengths from 0 to 70 and the 9 listed ones.
  EXPECT_EQ(cases, 80);
}

TEST_F(WebSocketOracle, CloseFrames) {
  WebSocketFrame f;
  // With a null reason the payload is the code alone, big-endian: 1000 is 03 E8. The last argument
  // asks for masking, as in the oracle's close_masked, and is 0 for close_reason below.
  ASSERT_EQ(f.SetClose(13, 1000, nullptr, 1), 0);
  EXPECT_EQ(velquor::test_util::SpacedHex(f.payload), "03 E8");
  f.maskingKey.Assign(kKey, 4);
  ByteString out;
  f.Serialize(out);
  EXPECT_EQ(Str(out), (*frames_)["close_masked"]);
  WebSocketFrame g;
  g.SetClose(13, 1001, "bye", 0);
  // Serialize appends to its output, so the buffer must be emptied before the second frame is
  // compared.
  out.Clear();
  g.Serialize(out);
  EXPECT_EQ(Str(out), (*frames_)["close_reason"]);
  EXPECT_STREQ(WebSocketFrame::CloseCodeText(1001), "Going Away");
}

// The frame that Reset is called on carries the first piece, the message's opcode and fin 0. The
// later pieces are its fragments, with opcode 0, and only the last has fin 1.
TEST(WebSocketFrameBuild, CutsMessagesIntoFragmentsWithTheirOwnKeys) {
  const std::string data = Body(300000);
  WebSocketFrame f;
  ASSERT_EQ(f.Reset(13, 1, 1, data.data(), 0, 300000, 131072), 0);
  // 300000 bytes make pieces of 131072, 131072 and 37856. The first sits in f itself, so
  // FragmentCount reports 2 and Fragment(0) is the second piece.
  ASSERT_EQ(f.FragmentCount(), 2);
  EXPECT_EQ(f.payload.Length(), 131072);
  EXPECT_EQ(f.opcode, 1);
  EXPECT_EQ(f.fin, 0);
  EXPECT_EQ(f.Fragment(0)->payload.Length(), 131072);
  EXPECT_EQ(f.Fragment(0)->opcode, 0);
  EXPECT_EQ(f.Fragment(0)->fin, 0);
  EXPECT_EQ(f.Fragment(1)->payload.Length(), 37856);
  EXPECT_EQ(f.Fragment(1)->fin, 1);
  EXPECT_EQ(f.maskingKey.Length(), 4);
  // Fails only if both fragments repeat the first frame's key, so a single chance match between
  // random keys does not break the test.
  EXPECT_FALSE(f.maskingKey.Equals(f.Fragment(0)->maskingKey) && f.maskingKey.Equals(f.Fragment(1)->maskingKey));
  // An index past the last fragment gives null, not an error.
  EXPECT_EQ(f.Fragment(2), nullptr);
  // The whole chain parses back into one message, also fed a piece at a time.
  ByteString wire, twice;
  ASSERT_EQ(f.SerializeAll(wire), 0);
  f.SerializeAll(twice);
  EXPECT_TRUE(wire.Equals(twice));  // serializing leaves the frame as it was
  WebSocketFrame p;
  p.maskRule = velquor::kWsMaskRequired;
  int pos = 0;
  // The buffer stays put and only its visible end grows, so pos carries over from call to call.
  // The wire is 300036 bytes (300000 of payload, headers of 14, 14 and 8), and the end reaches it
  // in the 74th round, clamped to the real length.
  for (int end = 4096; p.state != velquor::kWsMessageComplete && pos < wire.Length(); end += 4096)
    ASSERT_EQ(p.Parse(wire.Bytes(), pos, end < wire.Length() ? end : wire.Length()), 0);
  EXPECT_EQ(p.state, velquor::kWsMessageComplete);
  ByteString message;
  p.AppendMessageData(message);
  EXPECT_EQ(Str(message), data);

  // A fragment size of 0 or -1 turns cutting off: one frame with fin set and no fragments.
  for (int size : {0, -1}) {
    WebSocketFrame one;
    one.Reset(13, 2, 0, data.data(), 0, 1000, size);
    EXPECT_EQ(one.FragmentCount(), 0);
    EXPECT_EQ(one.fin, 1);
  }
  WebSocketFrame empty;
  // A null pointer is accepted with length 0, and the empty message still becomes one complete
  // masked frame.
  empty.Reset(13, 1, 1, nullptr, 0, 0, 10);
  ByteString out;
  empty.Serialize(out);
  EXPECT_EQ(out.Length(), 6);  // header, length 0x80 and the key
}

// Parses the input as it would arrive all at once, or one byte more per call.
int ParseAll(WebSocketFrame& f, const std::string& wire, bool byteByByte) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(wire.data());
  const int size = static_cast<int>(wire.size());
  int pos = 0;
  // Byte by byte, the visible end grows by one per call up to the full size and then stays there.
  // The loop goes on after that, since one call may stop before the end of the input.
  for (int available = byteByByte ? 1 : size; pos < size; available += available < size ? 1 : 0) {
    const int before = pos;
    const int rc = f.Parse(bytes, pos, available);
    // The first refusal ends the run, and the caller can still read closeCode and errorText from
    // f.
    if (rc != 0) return rc;
    if (f.ControlFrame() != nullptr) {
      // Parse reads nothing more while a control frame is held, so it has to be released before
      // the next call.
      f.ClearControlFrame();
    } else if (pos == before && available == size) {
      // With the whole input visible, a call that neither moves pos nor yields a control frame
      // would repeat forever.
      break;
    }
  }
  return 0;
}

// Messages of few long and of many short fragments, parsed at once or a
// byte more per call, with fragments kept each in its frame or folded into
// the first: the same message, and folded the chain holds one frame.
TEST(WebSocketFrameParse, OneByteAtATimeGivesTheSameMessage) {
  const struct {
    int size, fragment;
  } messages[] = {{70000, 30000}, {3000, 10}};
  for (const auto& m : messages) {
    WebSocketFrame f;
    const std::string data = Body(m.size);
    // The two messages become 3 and 300 masked frames.
    f.Reset(13, 2, 1, data.data(), 0, m.size, m.fragment);
    ByteString wire;
    f.SerializeAll(wire);
    for (bool folds : {false, true}) {
      for (bool byteByByte : {false, true}) {
        SCOPED_TRACE(std::to_string(m.fragment) + (folds ? " folded" : "") + (byteByByte ? " byte by byte" : ""));
        WebSocketFrame p;
        // Has to be set before the first Parse, because it decides where arriving fragments are
        // stored.
        p.foldsFragments = folds;
        ASSERT_EQ(ParseAll(p, Str(wire), byteByByte), 0);
        EXPECT_EQ(p.state, velquor::kWsMessageComplete);
        ByteString message;
        p.AppendMessageData(message);
        EXPECT_EQ(Str(message), data);
        EXPECT_EQ(p.HeldPayloadBytes(), m.size);
        // Frames are counted rounded up, less the first one, which is p itself: 70000 by 30000
        // gives 3 - 1 = 2, and 3000 by 10 gives 299. Folded, one fragment remains however many
        // arrived.
        EXPECT_EQ(p.FragmentCount(), folds ? 1 : (m.size + m.fragment - 1) / m.fragment - 1);
      }
    }
  }
}

TEST(WebSocketFrameParse, ControlFramesBetweenFragmentsStayOutOfTheMessage) {
  {
    // Without a control frame between them, "Hel" and "lo" complete the message in one call.
    const std::string two("\x01\x03Hel\x80\x02lo", 9);
    WebSocketFrame f;
    int pos = 0;
    ASSERT_EQ(f.Parse(reinterpret_cast<const unsigned char*>(two.data()), pos, 9), 0);
    EXPECT_EQ(f.state, velquor::kWsMessageComplete);
    ByteString message;
    f.AppendMessageData(message);
    EXPECT_EQ(Str(message), "Hello");
  }
  // "Hel", a ping, "lo" and a close, in one input.
  const std::string wire = std::string("\x01\x03Hel\x89\x02hi\x80\x02lo", 13) + std::string("\x88\x02\x03\xe8", 4);
  const auto* bytes = reinterpret_cast<const unsigned char*>(wire.data());
  WebSocketFrame f;
  int pos = 0;
  // Parse returns with "Hel" complete although more input is there, so the caller can hand that
  // piece on before the ping is read.
  ASSERT_EQ(f.Parse(bytes, pos, static_cast<int>(wire.size())), 0);
  EXPECT_EQ(f.state, velquor::kWsCollectingFragments);
  EXPECT_TRUE(f.IsDeliverable());
  ByteString piece;
  f.AppendLastFragmentData(piece);
  // Drops "Hel" from the frame once it is delivered. Without this it would turn up again in
  // AppendMessageData at the end.
  f.ClearLastFragmentData();
  EXPECT_EQ(Str(piece), "Hel");
  ASSERT_EQ(f.Parse(bytes, pos, static_cast<int>(wire.size())), 0);
  ASSERT_NE(f.ControlFrame(), nullptr);
  EXPECT_EQ(f.ControlFrame()->opcode, 9);
  EXPECT_EQ(Str(f.ControlFrame()->payload), "hi");
  // Until the ping is taken, nothing more is read.
  const int held = pos;
  ASSERT_EQ(f.Parse(bytes, pos, static_cast<int>(wire.size())), 0);
  EXPECT_EQ(pos, held);
  f.ClearControlFrame();
  ASSERT_EQ(f.Parse(bytes, pos, static_cast<int>(wire.size())), 0);
  EXPECT_EQ(f.state, velquor::kWsMessageComplete);
  ByteString message;
  f.AppendMessageData(message);
  // Only "lo" is left, as "Hel" was cleared earlier. The continuation still counts as a fragment,
  // and the ping does not.
  EXPECT_EQ(Str(message), "lo");
  EXPECT_EQ(f.FragmentCount(), 1);
  // The close frame after the message is a message of its own.
  WebSocketFrame next;
  // A fresh frame takes over at the pos the finished one left, which shows that the first message
  // did not consume any of the close frame.
  ASSERT_EQ(next.Parse(bytes, pos, static_cast<int>(wire.size())), 0);
  EXPECT_EQ(next.opcode, 8);
  EXPECT_EQ(pos, static_cast<int>(wire.size()));
}

// A masked message of three fragments fed in pieces of 1 to maxStep bytes,
// fragments kept or folded: the payload is unmasked across every split of
// the key, and each fragment is handed out whole, once, in order, also when
// a piece ends inside the next fragment's payload.
TEST(WebSocketFrameParse, PayloadArrivingInPiecesIsDeliveredByWholeFragments) {
  const std::string data = Body(301);
  WebSocketFrame sent;
  // Cut into 101, 101 and 99 bytes, each masked with its fragment's own key.
  ASSERT_EQ(sent.Reset(13, 2, 1, data.data(), 0, 301, 101), 0);
  ByteString wire;
  ASSERT_EQ(sent.SerializeAll(wire), 0);
  for (int maxStep : {3, 7, 29, 64}) {
    for (bool folds : {false, true}) {
      SCOPED_TRACE(std::to_string(maxStep) + (folds ? " folded" : ""));
      WebSocketFrame f;
      f.foldsFragments = folds;
      std::vector<std::string> pieces;
      // wire[taken, end) is what a receive buffer holds: the bytes arrived
      // and not yet consumed.
      int taken = 0, end = 0;
      // Steps run 1, 2, up to maxStep and start again. With maxStep 3 the end moves to 1, 3, 6, 7,
      // 9, so that cuts fall inside headers, keys and payloads.
      for (int step = 1; end < wire.Length(); step = step % maxStep + 1) {
        end = std::min(end + step, wire.Length());
        int pos = 0;
        ASSERT_EQ(f.Parse(wire.Bytes() + taken, pos, end - taken), 0);
        // Bytes that Parse left unread are shown to it again in the next round, at the front and
        // with the new ones behind them.
        taken += pos;
        // Completion is left out here because the last fragment is fetched after the loop; taking
        // it in both places would count it twice.
        if (f.state != velquor::kWsMessageComplete && f.IsDeliverable()) {
          ByteString piece;
          f.AppendLastFragmentData(piece);
          // Clearing after each delivery makes the next AppendLastFragmentData return only the
          // following fragment.
          f.ClearLastFragmentData();
          pieces.push_back(Str(piece));
        }
      }
      ASSERT_EQ(f.state, velquor::kWsMessageComplete);
      ByteString last;
      f.AppendLastFragmentData(last);
      pieces.push_back(Str(last));
      ASSERT_EQ(pieces.size(), 3u);
      EXPECT_EQ(pieces[0], data.substr(0, 101));
      EXPECT_EQ(pieces[1], data.substr(101, 101));
      EXPECT_EQ(pieces[2], data.substr(202));
    }
  }
}

// An unmasked frame (as a server sends it) with the first byte given.
std::string Unmasked(int first, const std::string& payload) {
  std::string f(1, static_cast<char>(first));
  // The length byte keeps its top bit clear, which marks the frame as unmasked. From 126 on, 7E
  // and two big-endian bytes take its place, so 126 becomes 7E 00 7E. There is no 64-bit form, and
  // payloads must stay below 65536.
  if (payload.size() < 126) {
    f += static_cast<char>(payload.size());
  } else {
    f += '\x7E';
    f += static_cast<char>(payload.size() >> 8);
    f += static_cast<char>(payload.size() & 0xFF);
  }
  return f + payload;
}

std::string ClosePayload(int code, const std::string& reason = "") {
  // The braces matter: they build a string of these two characters, 03 E8 for 1000, where
  // parentheses would read them as a repeat count and a character.
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + reason;
}

// python3-websockets' connection reads each input line (side, whether
// permessage-deflate was negotiated, hex bytes) and says what it did: "ok", or
// the close code it failed the connection with.
const char* kReceiverVerdicts = R"(
import sys
from websockets.connection import Connection, CLIENT, SERVER
from websockets.extensions.permessage_deflate import PerMessageDeflate
for line in open(sys.argv[1]):
    side, deflate, data = line.split()
    c = Connection(SERVER if side == 'server' else CLIENT)
    if deflate == '1':
        c.extensions = [PerMessageDeflate(False, False, 15, 15)]
    c.receive_data(bytes.fromhex(data))
    failed = c.close_sent is not None and c.close_rcvd is None
    print(c.close_sent.code if failed else 'ok')
)";

// Each case goes through WebSocketFrame at once and byte by byte, and once through
// python3-websockets, whose verdict is compared with the expected close code.
TEST(WebSocketFrameParse, RefusesWhatBreaksTheFramingRulesAsPython3WebsocketsDoes) {
  // A text message compressed by python3-websockets' permessage-deflate: RSV1 set.
  std::string deflated;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(R"(
from websockets.extensions.permessage_deflate import PerMessageDeflate
import websockets.frames as wf
print(wf.Frame(wf.OP_TEXT, b'Hello').serialize(mask=False, extensions=[PerMessageDeflate(False, False, 15, 15)]).hex())
)",
                                                       "", &deflated))
      << "python3-websockets is needed";
  // The script's output ends in a newline, which is cut off before the hex is decoded.
  const auto deflatedBytes = cipher_test::Hex(deflated.substr(0, deflated.find('\n')));
  const std::string compressed(deflatedBytes.begin(), deflatedBytes.end());

  constexpr bool kServer = true, kClient = false;
  struct Case {
    const char* what;
    std::string wire;
    bool server;  // read as a server (frames must be masked) or a client (must not be)
    bool deflate;  // permessage-deflate negotiated: RSV1 allowed
    int closeCode;  // 0 when the frames are taken
    const char* error;
    // python3-websockets fails a 64-bit length with the top bit set as too
    // big for its message size limit (1009), not as the framing fault it is.
    bool peerAgrees = true;
  };
  const std::string hello = "Hello";
  // In the first byte, 80 is fin, 40, 20 and 10 are RSV1 to RSV3, and the low half is the opcode:
  // C9 is a final ping with RSV1. The close codes sit on both sides of the accepted ranges, for
  // example 2999 and 3000, 4999 and 5000.
  const Case cases[] = {
      {"text", Unmasked(0x81, hello), kClient, false, 0, ""},
      {"fragmented text", Unmasked(0x01, "Hel") + Unmasked(0x80, "lo"), kClient, false, 0, ""},
      {"ping of 125", Unmasked(0x89, std::string(125, 'p')), kClient, false, 0, ""},
      {"ping between fragments", Unmasked(0x01, "Hel") + Unmasked(0x89, "") + Unmasked(0x80, "lo"), kClient, false, 0,
       ""},
      {"empty close", Unmasked(0x88, ""), kClient, false, 0, ""},
      {"close 1000 with a reason", Unmasked(0x88, ClosePayload(1000, "bye \xC3\xA9")), kClient, false, 0, ""},
      {"close 1014", Unmasked(0x88, ClosePayload(1014)), kClient, false, 0, ""},
      {"close 3000", Unmasked(0x88, ClosePayload(3000)), kClient, false, 0, ""},
      {"close 4999", Unmasked(0x88, ClosePayload(4999)), kClient, false, 0, ""},
      {"compressed with deflate", compressed, kClient, true, 0, ""},
      {"compressed without deflate", compressed, kClient, false, 1002, "RSV bit that no extension allows"},
      {"RSV2", Unmasked(0xA1, hello), kClient, false, 1002, "RSV bit that no extension allows"},
      {"RSV3 with deflate", Unmasked(0x91, hello), kClient, true, 1002, "RSV bit that no extension allows"},
      {"RSV1 on a ping with deflate", Unmasked(0xC9, ""), kClient, true, 1002, "RSV bit that no extension allows"},
      {"RSV1 on a continuation with deflate", Unmasked(0x01, "Hel") + Unmasked(0xC0, "lo"), kClient, true, 1002,
       "RSV bit that no extension allows"},
      {"opcode 3", Unmasked(0x83, ""), kClient, false, 1002, "frame with a reserved opcode"},
      {"opcode 7", Unmasked(0x87, ""), kClient, false, 1002, "frame with a reserved opcode"},
      {"opcode B", Unmasked(0x8B, ""), kClient, false, 1002, "frame with a reserved opcode"},
      {"opcode F", Unmasked(0x8F, ""), kClient, false, 1002, "frame with a reserved opcode"},
      {"opcode B between fragments", Unmasked(0x01, "Hel") + Unmasked(0x8B, ""), kClient, false, 1002,
       "frame with a reserved opcode"},
      {"ping of 126", Unmasked(0x89, std::string(126, 'p')), kClient, false, 1002,
       "control frame longer than 125 bytes"},
      {"fragmented ping", Unmasked(0x09, ""), kClient, false, 1002, "fragmented control frame"},
      {"close of one byte", Unmasked(0x88, "\x03"), kClient, false, 1002, "close frame with a one-byte payload"},
      {"close 999", Unmasked(0x88, ClosePayload(999)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 1004", Unmasked(0x88, ClosePayload(1004)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 1005", Unmasked(0x88, ClosePayload(1005)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 1006", Unmasked(0x88, ClosePayload(1006)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 1015", Unmasked(0x88, ClosePayload(1015)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 2999", Unmasked(0x88, ClosePayload(2999)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close 5000", Unmasked(0x88, ClosePayload(5000)), kClient, false, 1002,
       "close frame with a code that may not be sent"},
      {"close reason with a stray byte", Unmasked(0x88, ClosePayload(1000, "a\xFF")), kClient, false, 1007,
       "close reason that is not UTF-8"},
      {"close reason cut inside a character", Unmasked(0x88, ClosePayload(1000, "\xE2\x82")), kClient, false, 1007,
       "close reason that is not UTF-8"},
      {"close reason with a surrogate", Unmasked(0x88, ClosePayload(1000, "\xED\xA0\x80")), kClient, false, 1007,
       "close reason that is not UTF-8"},
      {"continuation alone", Unmasked(0x80, "ok"), kClient, false, 1002, "continuation frame with no message open"},
      {"continuation alone without fin", Unmasked(0x00, "ok"), kClient, false, 1002,
       "continuation frame with no message open"},
      {"text inside a message", Unmasked(0x01, "a") + Unmasked(0x81, "b"), kClient, false, 1002,
       "data frame inside a fragmented message"},
      {"unmasked from a client", Unmasked(0x81, hello), kServer, false, 1002, "unmasked frame from a client"},
      {"masked from a server", std::string("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11), kClient, false, 1002,
       "masked frame from a server"},
      {"length above a buffer", std::string("\x82\x7F\x00\x00\x00\x01\x00\x00\x00\x00", 10), kClient, false, 1009,
       "payload length above what a buffer can hold"},
      {"64-bit length with the top bit", std::string("\x82\x7F\x80\x00\x00\x00\x00\x00\x00\x01", 10), kClient, false,
       1002, "64-bit payload length with the top bit set", false},
  };
  // One line per case in the order kReceiverVerdicts splits it: side, deflate flag, hex. The
  // verdicts come back in the same order, and the loop below relies on that.
  std::string input;
  for (const auto& c : cases)
    input += std::string(c.server ? "server " : "client ") + (c.deflate ? "1 " : "0 ") +
             cipher_test::ToHex(reinterpret_cast<const uint8_t*>(c.wire.data()), c.wire.size()) + "\n";
  std::string verdicts;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kReceiverVerdicts, input, &verdicts));
  std::istringstream peer(verdicts);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool byteByByte : {false, true}) {
      WebSocketFrame f;
      f.maskRule = c.server ? velquor::kWsMaskRequired : velquor::kWsMaskForbidden;
      // With 0, all three RSV bits are refused. kWsRsv1 admits only the first, and even then not
      // on a ping or a continuation, as the cases show.
      f.allowedRsv = c.deflate ? velquor::kWsRsv1 : 0;
      // Parse returns the same error for all refusals. What tells 1002, 1007 and 1009 apart is
      // closeCode.
      EXPECT_EQ(ParseAll(f, c.wire, byteByByte), c.closeCode == 0 ? 0 : velquor::kWebSocketProtocolError);
      EXPECT_EQ(f.closeCode, c.closeCode);
      EXPECT_STREQ(f.errorText, c.error);
    }
    std::string verdict;
    // Read even when the peer is known to differ. Skipping the line would shift every later
    // verdict to the wrong case.
    ASSERT_TRUE(peer >> verdict);
    if (c.peerAgrees) {
      EXPECT_EQ(verdict, c.closeCode == 0 ? "ok" : std::to_string(c.closeCode));
    }
  }
}

// Draft 76 marks text by 00 and FF around it and closes with FF 00. Parse reports these as opcodes
// 1 and 8, and a frame with a length byte after FF as text.
TEST(WebSocketFrameParse, Draft76Framing) {
  struct Case {
    std::string wire;
    int opcode;
    const char* payload;
  } cases[] = {
      {std::string("\x00hi\xFF", 4), 1, "hi"},
      {std::string("\xFF\x00", 2), 8, ""},
      {std::string("\xFF\x03" "abc", 5), 1, "abc"},
  };
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      WebSocketFrame f;
      // Version 0 has to be set before parsing, since the same bytes mean something else under
      // version 13.
      f.version = 0;
      ASSERT_EQ(ParseAll(f, c.wire, byteByByte), 0);
      EXPECT_EQ(f.state, velquor::kWsMessageComplete);
      EXPECT_EQ(f.opcode, c.opcode);
      EXPECT_EQ(Str(f.payload), c.payload);
    }
  }
  WebSocketFrame bad;
  bad.version = 0;
  // 'A' is neither of the opening bytes used above, 00 and FF, and is refused.
  EXPECT_EQ(ParseAll(bad, "A", false), velquor::kWebSocketProtocolError);
  WebSocketFrame text, close;
  // Masking and a fragment size of 1 are asked for, yet the output is one plain frame, 00 68 69
  // FF. Likewise the close loses its code and reason and becomes FF 00.
  text.Reset(0, 1, 1, "hi", 0, 2, 1);
  close.SetClose(0, 1000, "x", 0);
  ByteString out;
  text.Serialize(out);
  close.Serialize(out);
  EXPECT_EQ(velquor::test_util::SpacedHex(out), "00 68 69 FF FF 00");
}

TEST(WebSocketFrameTexts, CloseCodesAndPrintableText) {
  EXPECT_STREQ(WebSocketFrame::CloseCodeText(1000), "Normal Closure");
  EXPECT_STREQ(WebSocketFrame::CloseCodeText(1015), "TLS Handshake Error");
  // Codes without a text give an empty string and not null, so the result can be printed
  // unchecked.
  for (int code : {999, 1004, 1012, 1016}) EXPECT_STREQ(WebSocketFrame::CloseCodeText(code), "");
  // Carriage return and line feed count as printable, while tab and bytes from 80 up do not. A
  // null pointer gives 1 whatever the length.
  EXPECT_EQ(WebSocketFrame::IsPrintableText("a\r\nb", 0, 4), 1);
  EXPECT_EQ(WebSocketFrame::IsPrintableText("a\tb", 0, 3), 0);
  EXPECT_EQ(WebSocketFrame::IsPrintableText("a\x80", 0, 2), 0);
  EXPECT_EQ(WebSocketFrame::IsPrintableText(nullptr, 0, 5), 1);
}

TEST(RecordSplitterTest, CutsAtTheTerminatorOrTheRecordLength) {
  RecordSplitter s;
  s.terminator.Assign("\r\n");
  ByteString out;
  // Starts at a value ReadLine does not return here, so that the checks prove it was written.
  int found = -1;
  s.Append("ab\r\ncd", 6);
  s.ReadLine(out, found);
  EXPECT_EQ(Str(out), "ab");
  EXPECT_EQ(found, 1);
  s.ReadLine(out, found);
  // "cd" has no terminator yet, so nothing is returned and the bytes stay held until the next
  // Append completes the line.
  EXPECT_EQ(Str(out), "");
  EXPECT_EQ(found, 0);
  EXPECT_EQ(s.readPos, 0);  // "cd" moved to the front
  s.Append("\r\n", 2);
  s.ReadLine(out, found);
  EXPECT_EQ(Str(out), "cd");
  EXPECT_EQ(found, 1);

  RecordSplitter r;
  r.terminator.Assign("\r\n");
  // A record also ends at 4 bytes if no terminator came first, and found stays 0 for such a cut.
  r.recordLength = 4;
  r.Append("abc\r\nef", 7);  // the terminator straddles the record boundary
  r.ReadLine(out, found);
  EXPECT_EQ(Str(out), "abc\r");
  EXPECT_EQ(found, 0);
  r.ReadLine(out, found);
  // "\nef" is three bytes, one short of a record, and is held back. With "gh" added, the first
  // four go out as "\nefg".
  EXPECT_EQ(Str(out), "");
  r.Append("gh", 2);
  r.ReadLine(out, found);
  EXPECT_EQ(Str(out), "\nefg");
  EXPECT_EQ(found, 0);

  RecordSplitter all;
  // With neither terminator nor record length set, ReadLine hands out all it holds, line breaks
  // included, and then an empty result.
  all.Append("x\r\ny", 4);
  all.ReadLine(out, found);
  EXPECT_EQ(Str(out), "x\r\ny");
  all.ReadLine(out, found);
  EXPECT_EQ(out.Length(), 0);
}

}  // namespace
