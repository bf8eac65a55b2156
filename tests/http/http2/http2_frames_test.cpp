// HTTP/2 frames: every type against the bytes python3-h2's frame layer
// (hyperframe) writes, padding, header blocks across CONTINUATION frames and
// the size checks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "hpack_test_support.h"
#include "http/http2/http2_session.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace {

using hpack_test::Headers;
using velquor::ByteString;
using velquor::Http2Connection;
using velquor::Http2Session;

// Prints a line per frame, its name and its bytes in hex; the names are the keys that the tests
// pass to Check. The header block comes from a fresh encoder and is shared by the HEADERS,
// PUSH_PROMISE and CONTINUATION frames, so our side matches it only with an empty dynamic table.
const char* kFrames = R"(
import hpack
from hyperframe.frame import *
block = hpack.Encoder().encode([(':method', 'GET'), (':path', '/'), ('user-agent', 'velquor')])
frames = {
  'data': DataFrame(1, data=b'hello', flags=['END_STREAM']),
  'data_padded': DataFrame(3, data=b'hi', flags=['PADDED'], pad_length=3),
  'headers': HeadersFrame(1, data=block, flags=['END_HEADERS', 'END_STREAM']),
  'headers_padded_priority': HeadersFrame(1, data=block, flags=['END_HEADERS', 'PRIORITY', 'PADDED'], pad_length=2,
                                          depends_on=3, stream_weight=16, exclusive=True),
  'priority': PriorityFrame(5, depends_on=3, stream_weight=200),
  'rst_stream': RstStreamFrame(1, error_code=8),
  'settings': SettingsFrame(0, settings={1: 4096, 2: 0, 3: 100, 4: 65535, 5: 16384, 6: 8192}),
  'settings_ack': SettingsFrame(0, flags=['ACK']),
  'push_promise': PushPromiseFrame(1, promised_stream_id=2, data=block, flags=['END_HEADERS', 'PADDED'], pad_length=4),
  'ping': PingFrame(0, opaque_data=b'12345678', flags=['ACK']),
  'goaway': GoAwayFrame(0, last_stream_id=7, error_code=2, additional_data=b'bye'),
  'window_update': WindowUpdateFrame(0, window_increment=65535),
  'continuation': ContinuationFrame(1, data=block, flags=['END_HEADERS']),
}
for name, f in frames.items():
    print(name, f.serialize().hex())
)";

// When Python or a module is missing the map stays empty, and the fixture's SetUp turns that into
// a failure with a hint.
std::map<std::string, std::string> OracleFrames() {
  std::string text;
  std::map<std::string, std::string> frames;
  if (!velquor::testing_oracle::RunSystemPython(kFrames, "", &text)) return frames;
  std::istringstream lines(text);
  std::string name, hex;
  while (lines >> name >> hex) {
    const auto bytes = cipher_test::Hex(hex);
    frames[name] = std::string(bytes.begin(), bytes.end());
  }
  return frames;
}

std::string Str(const ByteString& s) { return velquor::test_util::Str(s); }

// The same fields in the same order as in the script's block; a change on one side needs the same
// change on the other.
const Headers kRequest = {{":method", "GET"}, {":path", "/"}, {"user-agent", "velquor"}};

// Compares our frames with the bytes in oracle_, which the tests of the suite share. A test fills
// one frame, hands it to Check with an empty second one, and then inspects what parsing put into
// the second.
class Http2Frames : public ::testing::Test {
 protected:
  // Run once for the suite, so the Python interpreter isn't started for each test.
  static void SetUpTestSuite() { oracle_ = new std::map<std::string, std::string>(OracleFrames()); }
  static void TearDownTestSuite() { delete oracle_; }
  // One entry for each of the 13 frames in the script; adding a frame there means raising this
  // number.
  void SetUp() override { ASSERT_EQ(oracle_->size(), 13u) << "python3-h2 and python3-hpack are needed"; }
  // The name must be one of the script's keys. For an unknown one, operator[] would add an empty
  // entry, which also upsets the size check of the tests that follow.
  const std::string& Oracle(const char* name) { return (*oracle_)[name]; }

  // Encodes the frame and checks it against the oracle, then parses the oracle's bytes into a fresh frame.
  template <class F>
  void Check(F& built, F& parsed, const char* name) {
    ByteString out;
    ASSERT_EQ(built.Encode(out), 0);
    EXPECT_EQ(Str(out), Oracle(name)) << name;
    // The comparison above doesn't stop the function, so parsing is still tested when our own
    // encoding differs. A failed ASSERT leaves Check but not the calling test.
    ASSERT_EQ(parsed.Parse(Oracle(name).data(), static_cast<int>(Oracle(name).size())), 0) << name;
  }

  static std::map<std::string, std::string>* oracle_;
};
std::map<std::string, std::string>* Http2Frames::oracle_ = nullptr;

TEST_F(Http2Frames, DataWithAndWithoutPadding) {
  velquor::Http2DataFrame f, p;
  f.StreamId = 1;
  f.Flags = velquor::kHttp2FlagEndStream;
  f.Data.Assign("hello");
  Check(f, p, "data");
  EXPECT_EQ(Str(p.Data), "hello");
  EXPECT_EQ(p.Flags, 1);
  velquor::Http2DataFrame g, q;
  g.StreamId = 3;
  // PADDED is not set in Flags here, yet the oracle's frame has it: Encode derives the flag from a
  // pad length above zero.
  g.PadLength = 3;
  g.Data.Assign("hi");
  Check(g, q, "data_padded");
  EXPECT_EQ(q.PadLength, 3);
  EXPECT_EQ(Str(q.Data), "hi");
  // A received frame with PADDED and pad length 0, sent on: no pad byte, so no PADDED either.
  velquor::Http2DataFrame zero, back;
  // The length is given because the literal holds zero bytes. The header announces 3 payload
  // bytes, type 0, flags 8 (PADDED) and stream 1; the payload is a pad length of 0 and then hi.
  const std::string padded("\x00\x00\x03\x00\x08\x00\x00\x00\x01\x00hi", 12);
  ASSERT_EQ(zero.Parse(padded.data(), 12), 0);
  ByteString out;
  ASSERT_EQ(zero.Encode(out), 0);
  // Length 2 instead of 3 and flags 0 instead of 8: both the pad length byte and its flag are
  // gone.
  EXPECT_EQ(velquor::test_util::SpacedHex(out), "00 00 02 00 00 00 00 00 01 68 69");
  ASSERT_EQ(back.Parse(out.Data(), out.Length()), 0);
  EXPECT_EQ(Str(back.Data), "hi");
}

TEST_F(Http2Frames, HeadersEncodeFromTheSessionAndDecodeIntoIt) {
  // A connection for each direction, since encoding and decoding each advance an HPACK table and
  // both must start empty to agree with the script's block.
  Http2Connection ours, theirs;
  Http2Session out(&ours), in(&theirs);
  // This frame is given no fragment of its own: Encode takes the fields from the session's
  // RequestHeaders, and Parse on the other side puts the result into DecodedHeaders.
  out.RequestHeaders = hpack_test::ToList(kRequest);
  velquor::Http2HeadersFrame f(&out), p(&in);
  f.StreamId = 1;
  f.Flags = velquor::kHttp2FlagEndHeaders | velquor::kHttp2FlagEndStream;
  Check(f, p, "headers");
  EXPECT_EQ(hpack_test::FromList(p.DecodedHeaders), kRequest);

  // Padded with a priority: the E bit stays in the word and padding never reaches HPACK.
  Http2Connection ours2, theirs2;
  Http2Session out2(&ours2), in2(&theirs2);
  out2.RequestHeaders = hpack_test::ToList(kRequest);
  velquor::Http2HeadersFrame g(&out2), q(&in2);
  g.StreamId = 1;
  g.Flags = velquor::kHttp2FlagEndHeaders | velquor::kHttp2FlagPriority;
  g.PadLength = 2;
  // The top bit is the exclusive flag and the low 31 bits are the stream, so this is the script's
  // depends_on=3 with exclusive=True in one word.
  g.StreamDependency = 0x80000003u;
  g.Weight = 16;
  Check(g, q, "headers_padded_priority");
  EXPECT_EQ(q.StreamDependency, 0x80000003u);
  EXPECT_EQ(q.Weight, 16);
  EXPECT_EQ(q.PadLength, 2);
  EXPECT_EQ(hpack_test::FromList(q.DecodedHeaders), kRequest);
  // Encoded again, the fields are indexed now: a different, shorter block.
  Http2Connection fresh;
  Http2Session out3(&fresh);
  out3.RequestHeaders = hpack_test::ToList(kRequest);
  ByteString first, second;
  // One frame is encoded twice through the same session, so the second pass finds the table
  // entries that the first one added.
  velquor::Http2HeadersFrame h(&out3);
  h.Flags = velquor::kHttp2FlagEndHeaders;
  h.Encode(first);
  h.Encode(second);
  EXPECT_NE(Str(first), Str(second));
  // The 9-byte frame header and one index byte for each of the three fields. The static table
  // already holds the method and path; user-agent with this value is indexed from the dynamic
  // table.
  EXPECT_EQ(second.Length(), 9 + 3);
}

TEST_F(Http2Frames, ControlFrames) {
  velquor::Http2PriorityFrame pr, prp;
  pr.StreamId = 5;
  pr.StreamDependency = 3;
  pr.Weight = 200;
  Check(pr, prp, "priority");
  EXPECT_EQ(prp.StreamDependency, 3u);
  EXPECT_EQ(prp.Weight, 200);

  velquor::Http2RstStreamFrame rst, rstp;
  rst.StreamId = 1;
  rst.ErrorCode = 8;
  Check(rst, rstp, "rst_stream");
  EXPECT_EQ(rstp.ErrorCode, 8u);

  velquor::Http2SettingsFrame s, sp;
  // In the order of the setting identifiers, so Values()[i] is identifier i + 1: index 3 is
  // identifier 4 with 65535. The 0 for identifier 2 is a real value and must be written, unlike a
  // setting that is absent.
  const uint32_t values[6] = {4096, 0, 100, 65535, 16384, 8192};
  for (int i = 0; i < 6; ++i) s.Values()[i] = values[i];
  Check(s, sp, "settings");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sp.Values()[i], values[i]);
  velquor::Http2SettingsFrame ack, ackp;
  // None of the values is set, and the oracle's acknowledgement is a bare header, so unset values
  // must add nothing to the payload.
  ack.Flags = velquor::kHttp2FlagAck;
  Check(ack, ackp, "settings_ack");
  EXPECT_EQ(ackp.Length, 0);
  // kAbsent tells a setting that the frame did not carry from one sent as 0.
  EXPECT_EQ(ackp.MaxFrameSize, velquor::Http2SettingsFrame::kAbsent);

  velquor::Http2PingFrame ping, pingp;
  ping.Flags = velquor::kHttp2FlagAck;
  ping.OpaqueData.Assign("12345678");
  Check(ping, pingp, "ping");
  EXPECT_EQ(Str(pingp.OpaqueData), "12345678");

  velquor::Http2GoAwayFrame go, gop;
  // The last stream and the error code fill the 8 fixed bytes of the payload; the debug data takes
  // whatever length remains.
  go.LastStreamId = 7;
  go.ErrorCode = 2;
  go.DebugData.Assign("bye");
  Check(go, gop, "goaway");
  EXPECT_EQ(gop.LastStreamId, 7u);
  EXPECT_EQ(gop.ErrorCode, 2u);
  EXPECT_EQ(Str(gop.DebugData), "bye");

  velquor::Http2WindowUpdateFrame w, wp;
  w.WindowSizeIncrement = 65535;
  Check(w, wp, "window_update");
  EXPECT_EQ(wp.WindowSizeIncrement, 65535u);
}

TEST_F(Http2Frames, PushPromiseAndContinuationCarryStoredFragments) {
  // Drops the 9-byte frame header, which leaves the bare HPACK block.
  const std::string block = Oracle("continuation").substr(9);
  Http2Connection theirs;
  Http2Session in(&theirs);
  // The frame to send needs no session because its fragment is already encoded. The receiving one
  // needs a session to reach the connection's HPACK table.
  velquor::Http2PushPromiseFrame pp, ppp(&in);
  pp.StreamId = 1;
  pp.Flags = velquor::kHttp2FlagEndHeaders;
  pp.PadLength = 4;
  pp.PromisedStreamId = 2;
  pp.HeaderBlockFragment.Assign(block.data(), static_cast<int>(block.size()));
  Check(pp, ppp, "push_promise");
  EXPECT_EQ(ppp.PromisedStreamId, 2u);
  EXPECT_EQ(hpack_test::FromList(ppp.DecodedHeaders), kRequest);

  // A CONTINUATION completes the block that a HEADERS frame of its stream opened.
  Http2Connection theirs2;
  Http2Session in2(&theirs2);
  // A HEADERS frame on stream 1 with length 0 and no flags. Lacking END_HEADERS, it opens a header
  // block without adding a byte to it, so the CONTINUATION below carries the whole block.
  const std::string opening("\x00\x00\x00\x01\x00\x00\x00\x00\x01", 9);
  velquor::Http2HeadersFrame open(&in2);
  ASSERT_EQ(open.Parse(opening.data(), 9), 0);
  velquor::Http2ContinuationFrame c, cp(&in2);
  c.StreamId = 1;
  c.Flags = velquor::kHttp2FlagEndHeaders;
  c.HeaderBlockFragment.Assign(block.data(), static_cast<int>(block.size()));
  Check(c, cp, "continuation");
  EXPECT_EQ(hpack_test::FromList(cp.DecodedHeaders), kRequest);
}

TEST(Http2HeaderBlocks, AFieldMaySpanHeadersAndContinuationFrames) {
  Http2Connection ours, theirs;
  Http2Session in(&theirs);
  // The long value makes the cuts fall where they should. Huffman codes q in 7 bits, so 300 of
  // them take 263 bytes, and offsets 20 and 120 both lie inside the value.
  const Headers fields = {{":status", "200"}, {"x-long", std::string(300, 'q')}, {"server", "peer"}};
  const std::string block = hpack_test::Encode(ours, fields);
  // Cut inside the long value, twice.
  const std::string parts[3] = {block.substr(0, 20), block.substr(20, 100), block.substr(120)};
  // Without a session the frame sends the fragment it was given. Flags stay without END_HEADERS,
  // so the receiver must keep the block open.
  velquor::Http2HeadersFrame h;
  h.StreamId = 1;
  h.HeaderBlockFragment.Assign(parts[0].data(), static_cast<int>(parts[0].size()));
  ByteString wire, frame;
  h.Encode(wire);
  velquor::Http2HeadersFrame hp(&in);
  ASSERT_EQ(hp.Parse(wire.Data(), wire.Length()), 0);
  // Nothing may be decoded yet: the fragment ends in the middle of a string, and the fields come
  // out once the block is complete.
  EXPECT_EQ(hp.DecodedHeaders.Count(), 0);
  for (int i = 1; i < 3; ++i) {
    // A new frame object for each part, so the bytes received so far can't live in the frame; they
    // are carried over through the session and its connection.
    velquor::Http2ContinuationFrame c, cp(&in);
    c.StreamId = 1;
    c.Flags = i == 2 ? velquor::kHttp2FlagEndHeaders : 0;
    c.HeaderBlockFragment.Assign(parts[i].data(), static_cast<int>(parts[i].size()));
    c.Encode(frame);
    ASSERT_EQ(cp.Parse(frame.Data(), frame.Length()), 0);
    // After the second part the list is still empty; the third, with END_HEADERS, brings all three
    // fields at once.
    EXPECT_EQ(hpack_test::FromList(cp.DecodedHeaders), i == 2 ? fields : Headers{});
  }
  // The pending mark lives on the connection. If it stayed set, a later frame would be taken as
  // one that interrupts an open block.
  EXPECT_FALSE(theirs.HeaderBlockPending);
}

// A frame's bytes; its header announces length, or the payload's size when that is -1.
std::string Frame(int type, int flags, uint32_t stream, const std::string& payload, int length = -1) {
  std::string f;
  // An explicit length lets a test announce more than it sends, such as 10 for the 5 bytes of a
  // short PING.
  if (length < 0) length = static_cast<int>(payload.size());
  // Big-endian, highest byte first: a length of 300 becomes 00 01 2C.
  for (int shift : {16, 8, 0}) f += static_cast<char>(length >> shift);
  f += static_cast<char>(type);
  f += static_cast<char>(flags);
  for (int shift : {24, 16, 8, 0}) f += static_cast<char>(stream >> shift);
  return f + payload;
}

// The three types that carry header blocks get the session, which may be null when the frame is
// expected to fail before decoding. Any type without a case of its own becomes a CONTINUATION
// frame.
std::unique_ptr<velquor::Http2Frame> FrameOfType(int type, Http2Session* session) {
  switch (type) {
    case velquor::kHttp2Data: return std::make_unique<velquor::Http2DataFrame>();
    case velquor::kHttp2Headers: return std::make_unique<velquor::Http2HeadersFrame>(session);
    case velquor::kHttp2Priority: return std::make_unique<velquor::Http2PriorityFrame>();
    case velquor::kHttp2RstStream: return std::make_unique<velquor::Http2RstStreamFrame>();
    case velquor::kHttp2Settings: return std::make_unique<velquor::Http2SettingsFrame>();
    case velquor::kHttp2PushPromise: return std::make_unique<velquor::Http2PushPromiseFrame>(session);
    case velquor::kHttp2Ping: return std::make_unique<velquor::Http2PingFrame>();
    case velquor::kHttp2GoAway: return std::make_unique<velquor::Http2GoAwayFrame>();
    case velquor::kHttp2WindowUpdate: return std::make_unique<velquor::Http2WindowUpdateFrame>();
    default: return std::make_unique<velquor::Http2ContinuationFrame>(session);
  }
}

TEST(Http2FrameErrors, AreReportedWithTheirCodes) {
  struct Case {
    std::string frame;
    int code;
    const char* text;
  };
  // The dataLen of -1 is what is left after padding: 3 payload bytes less the pad length byte less
  // 3 of padding. With an empty payload there is no pad length to read, so it counts as 0, and 0
  // less 1 gives -1 again. Lengths are passed to std::string wherever a literal holds zero bytes.
  const Case cases[] = {
      {Frame(0, 0x8, 1, std::string("\x03xy", 3)), 1,
       "PROTOCOL_ERROR: Receive Data Frame with PadLength 3 more than dataLen -1."},
      {Frame(0, 0x8, 1, ""), 1, "PROTOCOL_ERROR: Receive Data Frame with PadLength 0 more than dataLen -1."},
      {Frame(1, 0x8, 1, "\x05x"), 1, "PROTOCOL_ERROR: Receive HeadersFrame have padLength more than dataLength"},
      {Frame(4, 0, 1, std::string("\x00\x04\x00\x00\xff\xff\x00", 7)), 6,
       "FRAME_SIZE_ERROR: SETTINGS payload length 7 is not a multiple of 6."},
      {Frame(5, 0, 1, "abc"), 1080, "FRAME_SIZE_ERROR: PushPromiseFrame too short for the promised stream identifier"},
      {Frame(6, 0, 1, "short", 10), 6, "FRAME_SIZE_ERROR: frame holds 5 of its 10 payload bytes."},
      {std::string("\x00\x00", 2), 6, "FRAME_SIZE_ERROR: frame shorter than its 9-byte header."},
  };
  for (const auto& c : cases) {
    // The type is the fourth byte of the header. The two-byte input has none, so it is parsed as
    // type 0, DATA.
    const auto f = FrameOfType(c.frame.size() > 3 ? c.frame[3] : 0, nullptr);
    EXPECT_EQ(f->Parse(c.frame.data(), static_cast<int>(c.frame.size())), c.code) << c.text;
    EXPECT_STREQ(f->ErrorText.CStr(), c.text);
    // A refused Parse must leave the same text in both members, so a reader of either one sees the
    // reason.
    EXPECT_STREQ(f->lastErrorText.CStr(), c.text);
  }
  // A SETTINGS payload of identifiers 4 and 7: 4 is taken, 7 skipped.
  velquor::Http2SettingsFrame s;
  // Two entries of 6 bytes, a 16-bit identifier and a 32-bit value each: identifier 4 with 0x1000,
  // which is 4096, and identifier 7 with 1.
  const std::string f = Frame(4, 0, 1, std::string("\x00\x04\x00\x00\x10\x00\x00\x07\x00\x00\x00\x01", 12));
  ASSERT_EQ(s.Parse(f.data(), static_cast<int>(f.size())), 0);
  EXPECT_EQ(s.InitialWindowSize, 4096u);
  EXPECT_EQ(s.HeaderTableSize, velquor::Http2SettingsFrame::kAbsent);
  // A pad length of Length - 1 leaves empty data.
  velquor::Http2DataFrame d;
  // 3 payload bytes less the pad length byte less 2 of padding leaves 0, which is accepted. One
  // more byte of padding would give the -1 that is refused above.
  const std::string padded = Frame(0, 0x8, 1, std::string("\x02\x00\x00", 3));
  ASSERT_EQ(d.Parse(padded.data(), static_cast<int>(padded.size())), 0);
  EXPECT_EQ(d.Data.Length(), 0);
}

// hyperframe's verdict on each frame of the input, one hex frame a line.
const char* kHyperframeVerdicts = R"(
import sys
from hyperframe.frame import Frame
from hyperframe.exceptions import HyperframeError
for line in open(sys.argv[1]):
    data = bytes.fromhex(line.strip())
    try:
        f, length = Frame.parse_frame_header(memoryview(data[:9]))
        f.parse_body(memoryview(data[9:9 + length]))
        print('ok')
    except HyperframeError:
        print('refused')
)";

// Runs each frame through both hyperframe and our parser. The expected code and text are fixed in
// the table, and the peer's verdict checks that the table itself is right.
TEST(Http2FrameSizes, AreCheckedForEveryTypeAsHyperframeChecksThem) {
  const std::string block = "\x82\x84";  // :method GET, :path /
  struct Case {
    const char* what;
    std::string frame;
    int code;
    const char* text;
    // hyperframe measures padding against the payload with the fixed fields
    // in it, so it misses padding that runs into a HEADERS frame's priority
    // or a PUSH_PROMISE's promised stream identifier.
    bool peerAgrees = true;
  };
  // The flag bytes combine END_HEADERS (0x04), PADDED (0x08) and PRIORITY (0x20), so 0x2C is all
  // three. In the HEADERS case padded past its block, the payload has 8 bytes; the pad length and
  // the priority take 6, which leaves 2 for a padding of 4. hyperframe sets the 4 against the
  // larger payload and accepts it.
  const Case cases[] = {
      {"PING of 8", Frame(6, 0, 0, "12345678"), 0, ""},
      {"PING of 7", Frame(6, 0, 0, "1234567"), 6, "FRAME_SIZE_ERROR: PingFrame payload of 7 bytes, not 8."},
      {"PING of 9", Frame(6, 1, 0, "123456789"), 6, "FRAME_SIZE_ERROR: PingFrame payload of 9 bytes, not 8."},
      {"RST_STREAM of 4", Frame(3, 0, 1, std::string("\0\0\0\x08", 4)), 0, ""},
      {"RST_STREAM of 3", Frame(3, 0, 1, std::string("\0\0\x08", 3)), 6,
       "FRAME_SIZE_ERROR: RstSteamFrame payload of 3 bytes, not 4."},
      {"RST_STREAM of 5", Frame(3, 0, 1, std::string("\0\0\0\x08\0", 5)), 6,
       "FRAME_SIZE_ERROR: RstSteamFrame payload of 5 bytes, not 4."},
      {"PRIORITY of 5", Frame(2, 0, 5, std::string("\0\0\0\x03\xC8", 5)), 0, ""},
      {"PRIORITY of 4", Frame(2, 0, 5, std::string("\0\0\0\x03", 4)), 6,
       "FRAME_SIZE_ERROR: PriorityFrame payload of 4 bytes, not 5."},
      {"PRIORITY of 6", Frame(2, 0, 5, std::string("\0\0\0\x03\xC8\0", 6)), 6,
       "FRAME_SIZE_ERROR: PriorityFrame payload of 6 bytes, not 5."},
      {"GOAWAY of 8", Frame(7, 0, 0, std::string(8, '\0')), 0, ""},
      {"GOAWAY with debug data", Frame(7, 0, 0, std::string(8, '\0') + "bye"), 0, ""},
      {"GOAWAY of 7", Frame(7, 0, 0, std::string(7, '\0')), 6,
       "FRAME_SIZE_ERROR: GoawayFrame payload of 7 bytes, at least 8 needed."},
      {"WINDOW_UPDATE of 1", Frame(8, 0, 0, std::string("\0\0\0\x01", 4)), 0, ""},
      {"WINDOW_UPDATE of 3 bytes", Frame(8, 0, 0, std::string("\0\0\x01", 3)), 6,
       "FRAME_SIZE_ERROR: WindowUpdateFrame payload of 3 bytes, not 4."},
      {"WINDOW_UPDATE of 5 bytes", Frame(8, 0, 0, std::string("\0\0\0\x01\0", 5)), 6,
       "FRAME_SIZE_ERROR: WindowUpdateFrame payload of 5 bytes, not 4."},
      {"WINDOW_UPDATE of 0", Frame(8, 0, 1, std::string(4, '\0')), 1,
       "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0."},
      {"WINDOW_UPDATE of 0 with the reserved bit", Frame(8, 0, 1, std::string("\x80\0\0\0", 4)), 1,
       "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0."},
      {"SETTINGS ACK", Frame(4, 1, 0, ""), 0, ""},
      {"SETTINGS ACK with a payload", Frame(4, 1, 0, std::string("\0\x04\0\0\xFF\xFF", 6)), 6,
       "FRAME_SIZE_ERROR: SETTINGS acknowledgement with a payload of 6 bytes."},
      {"HEADERS with priority", Frame(1, 0x24, 1, std::string("\0\0\0\x03\x10", 5) + block), 0, ""},
      {"HEADERS with priority in 3 bytes", Frame(1, 0x24, 1, std::string("\0\0\x03", 3)), 6,
       "FRAME_SIZE_ERROR: HeadersFrame payload of 3 bytes too short for its priority."},
      {"HEADERS padded", Frame(1, 0x0C, 1, "\x02" + block + std::string(2, '\0')), 0, ""},
      {"HEADERS padded past its block", Frame(1, 0x2C, 1, std::string("\x04\0\0\0\x03\x10", 6) + block), 1,
       "PROTOCOL_ERROR: HeadersFrame padding of 4 bytes, 2 bytes left for it.", false},
      {"PUSH_PROMISE padded", Frame(5, 0x0C, 1, std::string("\x01\0\0\0\x02", 5) + block + "\0"), 0, ""},
      {"PUSH_PROMISE padded past its block", Frame(5, 0x0C, 1, std::string("\x04\0\0\0\x02", 5) + block), 1,
       "PROTOCOL_ERROR: PushPromishFrame padding of 4 bytes, 2 bytes left for it.", false},
  };
  std::string input;
  // One line per case in table order; the verdicts come back in that order and are matched by
  // position alone.
  for (const auto& c : cases) input += hpack_test::PlainHex(c.frame) + "\n";
  std::string verdicts;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kHyperframeVerdicts, input, &verdicts))
      << "python3-h2 (hyperframe) is needed";
  std::istringstream peer(verdicts);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a table entry or an open header block from one frame can't affect
    // the next.
    Http2Connection connection;
    Http2Session session(&connection);
    auto f = FrameOfType(c.frame[3], &session);
    EXPECT_EQ(f->Parse(c.frame.data(), static_cast<int>(c.frame.size())), c.code);
    EXPECT_STREQ(f->ErrorText.CStr(), c.text);
    std::string verdict;
    // Read even when the peer's opinion isn't compared; skipping it would pair every later case
    // with the wrong verdict.
    ASSERT_TRUE(peer >> verdict);
    if (c.peerAgrees) {
      EXPECT_EQ(verdict, c.code == 0 ? "ok" : "refused");
    }
  }
}

// Frame sequences that h2's server connection reads, with the number of the
// frame it refuses (-1 when it takes them all): header blocks interrupted by
// frames of other streams, or continued where none is open.
const char* kHeaderBlockSequences = R"(
import hpack, h2.connection, h2.config, h2.exceptions
from hyperframe.frame import HeadersFrame, ContinuationFrame, PushPromiseFrame, SettingsFrame
block = hpack.Encoder().encode([(':method', 'GET'), (':scheme', 'https'), (':path', '/'), (':authority', 'a')])
first, rest = block[:3], block[3:]
sequences = {
  'continued': [HeadersFrame(1, data=first), ContinuationFrame(1, data=rest, flags=['END_HEADERS'])],
  'in_two_continuations': [HeadersFrame(1, data=first), ContinuationFrame(1, data=rest[:2]),
                           ContinuationFrame(1, data=rest[2:], flags=['END_HEADERS'])],
  'continued_on_another_stream': [HeadersFrame(1, data=first), ContinuationFrame(5, data=rest, flags=['END_HEADERS'])],
  'headers_inside_a_block': [HeadersFrame(1, data=first), HeadersFrame(3, data=block, flags=['END_HEADERS'])],
  'headers_again_inside_a_block': [HeadersFrame(1, data=first), HeadersFrame(1, data=block, flags=['END_HEADERS'])],
  'continuation_alone': [ContinuationFrame(1, data=block, flags=['END_HEADERS'])],
  'continuation_after_a_block': [HeadersFrame(1, data=block, flags=['END_HEADERS']),
                                 ContinuationFrame(1, data=block, flags=['END_HEADERS'])],
}
for name, frames in sequences.items():
    c = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False))
    c.receive_data(b'PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n' + SettingsFrame(0).serialize())
    refused = -1
    for i, f in enumerate(frames):
        try:
            c.receive_data(f.serialize())
        except h2.exceptions.ProtocolError:
            refused = i
            break
    print(name, refused, ','.join(f.serialize().hex() for f in frames))
)";

// Replays the byte sequences that h2 judged and expects our parser to stop at the same frame. A
// single session takes the frames of a sequence, because the rule under test depends on what came
// before.
TEST(Http2HeaderBlocks, OnlyContinuationsOfTheirStreamMayFollowAsH2Says) {
  std::string oracle;
  ASSERT_TRUE(velquor::testing_oracle::RunSystemPython(kHeaderBlockSequences, "", &oracle))
      << "python3-h2 is needed";
  std::istringstream lines(oracle);
  std::string name, framesHex;
  int refusedByPeer = 0, sequences = 0;
  while (lines >> name >> refusedByPeer >> framesHex) {
    SCOPED_TRACE(name);
    Http2Connection connection;
    Http2Session session(&connection);
    // The same -1 as in the script for a sequence that is taken whole, so the two numbers compare
    // directly.
    int refused = -1, code = 0;
    std::istringstream frames(framesHex);
    std::string hex;
    velquor::PackedStringList decoded;
    // The script joins the frames of a sequence with commas, so i counts them from 0 as its
    // enumerate does.
    for (int i = 0; std::getline(frames, hex, ','); ++i) {
      const auto bytes = cipher_test::Hex(hex);
      auto f = FrameOfType(bytes[3], &session);
      code = f->Parse(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
      if (code != 0) {
        refused = i;
        // A result of 0 from rfind with position 0 means that the text starts with the prefix.
        EXPECT_EQ(std::string(f->ErrorText.CStr()).rfind("PROTOCOL_ERROR: ", 0), 0u) << f->ErrorText.CStr();
        break;
      }
      // The cast holds because the sequences consist of HEADERS and CONTINUATION frames only. Each
      // pass overwrites the list, so after the loop it is that of the last frame, the one that
      // completes the block.
      decoded = static_cast<velquor::Http2HeaderBlockFrame&>(*f).DecodedHeaders;
    }
    EXPECT_EQ(refused, refusedByPeer);
    if (refused >= 0) {
      EXPECT_EQ(code, 1);
    } else {
      // The sequences that pass carry the same request, split in different ways, so one expected
      // list serves them.
      EXPECT_EQ(hpack_test::FromList(decoded),
                (Headers{{":method", "GET"}, {":scheme", "https"}, {":path", "/"}, {":authority", "a"}}));
    }
    ++sequences;
  }
  // Guards against output that ends early or can't be read, where the loop would run too few times
  // and still pass.
  EXPECT_EQ(sequences, 7);

  // The open block keeps its stream through a refused frame and completes after it.
  Http2Connection connection;
  Http2Session session(&connection);
  velquor::Http2HeadersFrame h(&session);
  velquor::Http2ContinuationFrame wrong(&session), right(&session);
  // The opening HEADERS has no END_HEADERS and so leaves stream 1 waiting. The stray and the
  // closing CONTINUATION carry the same byte and flags and differ in their stream, 5 against 1.
  const std::string opening = Frame(1, 0, 1, "\x82"), stray = Frame(9, 4, 5, "\x84"), closing = Frame(9, 4, 1, "\x84");
  ASSERT_EQ(h.Parse(opening.data(), static_cast<int>(opening.size())), 0);
  EXPECT_EQ(wrong.Parse(stray.data(), static_cast<int>(stray.size())), 1);
  EXPECT_STREQ(wrong.ErrorText.CStr(),
               "PROTOCOL_ERROR: ContinuationFrame on stream 5 inside the header block of stream 1.");
  ASSERT_EQ(right.Parse(closing.data(), static_cast<int>(closing.size())), 0);
  // One :path shows that the refused frame's fragment was not kept; had it been added, the field
  // would appear twice.
  EXPECT_EQ(hpack_test::FromList(right.DecodedHeaders), (Headers{{":method", "GET"}, {":path", "/"}}));
}

TEST(Http2FrameEncode, RefusesPayloadsTheLengthOrThePeerCannotTake) {
  velquor::Http2DataFrame big;
  big.StreamId = 1;
  // 16,777,221 bytes: the low 24 bits of the length would announce 5.
  ASSERT_EQ(big.Data.Resize(16777221), 0);
  // Filled beforehand to show that a refused Encode leaves the caller's buffer as it was.
  ByteString out("kept");
  EXPECT_EQ(big.Encode(out), 6);
  EXPECT_STREQ(big.ErrorText.CStr(),
               "FRAME_SIZE_ERROR: payload of 16777221 bytes does not fit a frame's 24-bit length.");
  EXPECT_EQ(Str(out), "kept");
  // 2^24 - 1, the largest value that three bytes can hold, so this is the last size that passes.
  // PeerMaxFrameSize is left alone here, and the 24-bit length is the one bound.
  ASSERT_EQ(big.Data.Resize(16777215), 0);
  ASSERT_EQ(big.Encode(out), 0);
  EXPECT_EQ(velquor::test_util::SpacedHex(out.Data(), 9), "FF FF FF 00 00 00 00 00 01");
  EXPECT_EQ(out.Length(), 9 + 16777215);

  // Once the peer's SETTINGS_MAX_FRAME_SIZE is known, it bounds every type.
  velquor::Http2PingFrame ping;
  // Far below what HTTP/2 lets a peer announce, but it makes an 8-byte PING too long and so shows
  // the check without a large buffer.
  ping.PeerMaxFrameSize = 7;
  ping.OpaqueData.Assign("12345678");
  EXPECT_EQ(ping.Encode(out), 6);
  EXPECT_STREQ(ping.ErrorText.CStr(),
               "FRAME_SIZE_ERROR: payload of 8 bytes above the peer's SETTINGS_MAX_FRAME_SIZE 7.");
  // The limit itself is allowed: 8 bytes against 8 pass.
  ping.PeerMaxFrameSize = 8;
  EXPECT_EQ(ping.Encode(out), 0);
  velquor::Http2DataFrame data;
  data.PeerMaxFrameSize = velquor::Http2Frame::kDefaultMaxFrameSize;
  ASSERT_EQ(data.Data.Resize(16384), 0);
  EXPECT_EQ(data.Encode(out), 0);
  // The data alone filled the limit of 16384. Padding of 1 makes the payload 16384 + 1 + 1 =
  // 16386, although Data has not changed.
  data.PadLength = 1;
  EXPECT_EQ(data.Encode(out), 6) << "the pad length byte and the padding count";
}

TEST(Http2FrameReader, CutsWholeFramesAndRefusesOversizedOnes) {
  velquor::Http2PingFrame ping;
  // Bit 31 of the stream word is written and read back unchanged, so code that compares stream
  // numbers has to allow for it.
  ping.StreamId = 0x80000000u;  // reserved bit kept
  ping.OpaqueData.Assign("abcdefgh");
  ByteString wire;
  ping.Encode(wire);
  EXPECT_EQ(velquor::test_util::SpacedHex(wire.Data(), 9), "00 00 08 06 00 80 00 00 00");
  ByteString error;
  // Starts at -1 so that the 0 expected for an incomplete frame must have been written by the
  // call.
  int total = -1;
  // Tries every cut from no bytes to one short of the frame, inside the header as well as the
  // payload. Too few bytes are no error: the code is 0 and total is 0, which tells the caller to
  // read more.
  for (int len = 0; len < wire.Length(); ++len) {
    ASSERT_EQ(velquor::Http2Frame::NextFrameSize(wire.Data(), len, 16384, total, error), 0);
    EXPECT_EQ(total, 0);
  }
  ASSERT_EQ(velquor::Http2Frame::NextFrameSize(wire.Data(), wire.Length(), 16384, total, error), 0);
  // The whole frame, 9 bytes of header and 8 of payload, which is what the caller passes to Parse
  // and then removes from its buffer.
  EXPECT_EQ(total, 17);
  velquor::Http2PingFrame back;
  ASSERT_EQ(back.Parse(wire.Data(), total), 0);
  EXPECT_EQ(back.StreamId, 0x80000000u);
  const std::string big("\x00\x40\x01\x00\x00\x00\x00\x00\x01", 9);  // 16385 bytes announced
  // Refused from the header alone, with none of the payload there, so a reader need not buffer a
  // frame it will reject.
  EXPECT_EQ(velquor::Http2Frame::NextFrameSize(big.data(), 9, 16384, total, error), 6);
  EXPECT_STREQ(error.CStr(), "FRAME_SIZE_ERROR: frame length 16385 above SETTINGS_MAX_FRAME_SIZE 16384.");
  // With the limit raised to the announced length the same 9 bytes are merely incomplete, and the
  // code is 0.
  EXPECT_EQ(velquor::Http2Frame::NextFrameSize(big.data(), 9, 16385, total, error), 0);
  // These spellings are part of the expected error texts above, so changing a name here changes
  // those messages too.
  EXPECT_STREQ(velquor::Http2Frame::FrameName(3), "RstSteamFrame");
  EXPECT_STREQ(velquor::Http2Frame::FrameName(10), "UnKnownFrame");
  EXPECT_TRUE(velquor::Http2HeadersFrame::IsConnectionSpecificHeader("Keep-Alive", ""));
  // For TE the value decides: gzip counts as connection-specific, while trailers does not. Upper
  // and lower case make no difference in the name or the value.
  EXPECT_TRUE(velquor::Http2HeadersFrame::IsConnectionSpecificHeader("TE", "gzip"));
  EXPECT_FALSE(velquor::Http2HeadersFrame::IsConnectionSpecificHeader("te", "Trailers"));
}

}  // namespace
