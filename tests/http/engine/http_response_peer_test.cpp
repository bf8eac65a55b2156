// The response road against a scripted peer (python3) on 127.0.0.1 that
// reads the request head and answers with bytes the case gives, in pieces
// with pauses between them so that they reach the engine as separate
// segments: chunked framing (extensions, a CR cut from its LF, malformed
// and hostile sizes), Content-Length and read-to-close bodies, HEAD, 1xx,
// 101, 204 and 304, replies without a status line, gzip and deflate bodies
// (split member headers, bad and missing trailers), the delivery targets,
// the limits and the wait's timeout.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/result_codes.h"
#include "foundation/io/memory_stream.h"
#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

// Keeps the callbacks as one list of strings in the order they arrive, so a test can check order,
// number and content alike. Requests and responses share the list: the direction is part of the
// Start and End entries, and the tests count direction 1 for the response body.
struct Events : HttpEventInterface {
  void Status(const char* version, int32_t code, const char* text) override {
    log.push_back("Status " + std::string(version) + " " + std::to_string(code) + " " + text);
  }
  void Header(const char* name, const char* value) override {
    log.push_back("Header " + std::string(name) + "=" + value);
  }
  void StartTransfer(int32_t direction) override { log.push_back("Start " + std::to_string(direction)); }
  void EndTransfer(int32_t direction) override { log.push_back("End " + std::to_string(direction)); }
  // Other directions are dropped, so every "Transfer " entry in the log belongs to the response.
  // The data pointer is not recorded; tests check the content through the delivery target instead.
  void Transfer(int32_t direction, int64_t bytes, int32_t percent, const char*, int32_t length) override {
    if (direction == 1) {
      log.push_back("Transfer " + std::to_string(bytes) + " " + std::to_string(percent) + " " +
                    std::to_string(length));
    }
  }
  void Error(int32_t code, const char* text) override { log.push_back("Error " + std::to_string(code) + " " + text); }
  // rfind with position 0 can only match at the start of an entry, so this is a starts-with test.
  // The prefix has to be chosen with care: "Error 164 " with its closing space does not match a
  // longer code that begins with 164.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : log) n += e.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> log;
};

// zlib output of text: windowBits 31 gzip, 15 zlib, -15 raw deflate.
std::string Deflated(const std::string& text, int windowBits, const std::string& dictionary = "") {
  // Zero initialisation leaves zalloc, zfree and opaque null, which makes zlib use its own
  // allocator. deflateInit2 reads these fields, so they must be set before the call.
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // The dictionary has to go in after deflateInit2 and before the first deflate call. With
  // windowBits 15 it also marks the zlib header as needing a preset dictionary, so a decoder
  // without it cannot go on past the header.
  if (!dictionary.empty()) {
    deflateSetDictionary(&s, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  }
  // deflateBound is asked once the stream has its final settings, so the buffer holds the whole
  // result and a single deflate call with Z_FINISH can complete it. The 32 bytes are spare room.
  std::string out(deflateBound(&s, text.size()) + 32, '\0');
  // The const_cast only serves zlib's non-const next_in; deflate reads the input and does not
  // write to it.
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  // Cuts off the unused zero bytes. Left in place, they would be sent after the trailer and would
  // shift the offsets that the tests count from the end.
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}
std::string Gzip(const std::string& text) { return Deflated(text, 31); }

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The loop variable must be unsigned: a plain char such as 0x8b may be negative, and c >> 4
  // would then index before the table. As unsigned, 0x8b gives d[8] and d[11], "8b".
  for (unsigned char c : bytes) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

// The peer: reads each request head, then sends the answer's pieces 60 ms
// apart, then closes (or, with hold, waits 3 s first).
std::string AnswerScript(const std::vector<std::vector<std::string>>& answers, bool hold) {
  // The script uses c, log and time without defining them, so it relies on the surroundings
  // ScriptedPeer runs it in. TCP_NODELAY sends each small piece at once instead of joining it to
  // the next. The head is read one byte at a time so that nothing after its blank line is taken
  // from the socket, which matters when several requests share the connection.
  std::string script = R"PY(
import socket
c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
def read_head():
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        data = c.recv(1)
        if not data:
            break
        head += data
    return head
)PY";
  for (const auto& pieces : answers) {
    // Each entry of answers serves one request on the same connection. The first line of its head
    // goes to the log, where DeliveryTargetsAndLimits compares it. The doubled backslashes leave
    // \r\n as an escape for Python to read.
    script += "log(read_head().split(b'\\r\\n')[0])\n";
    for (const std::string& piece : pieces) {
      // Hex digits carry any byte, including NUL, CR and quotes, through the Python source
      // unchanged. The pause follows the last piece too.
      script += "c.sendall(bytes.fromhex('" + Hex(piece) + "'))\ntime.sleep(0.06)\n";
    }
  }
  // With hold, the peer stays silent but connected for longer than the 1 s timeout of the test
  // that uses it; otherwise the engine would see a close and not a timeout.
  script += hold ? "time.sleep(3)\n" : "time.sleep(0.1)\n";
  return script;
}

// Gives the size as a chunk-size line needs it: lowercase hexadecimal without prefix or leading
// zeros, so 35 becomes "23". Sixteen digits of a 64-bit size and the closing NUL fit into the 20
// bytes.
std::string HexSize(size_t n) {
  char text[20];
  std::snprintf(text, sizeof(text), "%zx", n);
  return text;
}

// gtest builds a new fixture for each test, so engine settings do not pass from one test to
// another. Within a test the loops and blocks share one engine, so settings and the event log
// carry over until the test resets them.
class HttpResponsePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running. The case loops that call Reset
    // again set the timeout anew but do not attach events again, so they depend on httpEvents
    // surviving a Reset.
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &events;
    engine.SetTimeout(10, true);
  }
  std::string Url(const ScriptedPeer& peer, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
  }
  // Built from pointer and length, because bodies here may hold NUL or compressed bytes at which a
  // C string would end.
  std::string Body() const { return std::string(engine.TransferredData.Data(), engine.TransferredData.Length()); }
  HttpClientEngine engine;
  Events events;
};

// Ends after the status line and holds no blank line. Each case adds its fields and then the empty
// line that closes the header block.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

// The rows fill these members by position, so a new member belongs at the end or every row must
// change. Each string in pieces is one send of the peer, followed by a pause.
struct ResponseCase {
  const char* name;
  std::vector<std::string> pieces;
  bool head;        // HEAD instead of GET
  int result;       // of Get / Head
  std::string body; // TransferredData
  int statusEvents;
  // 0 where the reply carries no body (HEAD, 101, 204, 304), although EndTransfer(1) is still
  // expected once for those. Only the reply without a status line expects no events at all.
  int startEvents;  // StartTransfer(1)
  int endEvents;    // EndTransfer(1)
};

TEST_F(HttpResponsePeer, FramingAndCompletenessAsTheServerSendsThem) {
  // 16383 is 0x3fff. With the chunk's closing CR the line has 16384 bytes, so a line limit of that
  // size separates the CR from its LF. The cases using it check that a good ending is still
  // recognised and that "\rX" is refused.
  const std::string chunk16383(16383, 'x');
  const std::string hello = "hello, compressed world";
  const std::string gz = Gzip(hello);
  std::string badCrc = gz;
  // A gzip member ends with four bytes of CRC-32 and four of length, so the sixth byte from the
  // end lies inside the CRC. XOR with a nonzero value is certain to change it.
  badCrc[badCrc.size() - 6] ^= 0x55;
  std::string badAdler = Deflated(hello, 15);
  // The Adler-32 checksum is the last four bytes of a zlib stream, so changing the final byte
  // spoils the checksum and leaves the compressed data intact.
  badAdler[badAdler.size() - 1] ^= 0x55;
  // Members whose header or framing the decoder refuses, sent with their
  // length and longer than one read (the rest of the body still arrives
  // after the decoder has failed).
  std::string noise;
  // The generator runs in uint32_t, where overflow wraps by definition, and starts from a fixed
  // seed, so every run gives the same bytes. Its top byte hardly compresses, which keeps the gzip
  // member near 300000 bytes; a repeating text would shrink to a size that one read could take.
  for (uint32_t i = 0, x = 1; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
  const std::string big = Gzip(noise);
  // Byte 2 of a gzip header names the method, and 8 (deflate) is the only one in use. The rest of
  // the member is kept, so the method is the only thing wrong.
  const std::string method7 = std::string("\x1f\x8b\x07", 3) + big.substr(3);
  // Byte 3 holds the flags, and bit 0x20 is among those the format reserves as zero.
  const std::string reservedFlag = big.substr(0, 3) + "\x20" + big.substr(4);
  // Flag 0x02 announces a two-byte CRC after the ten fixed header bytes. substr(4, 6) completes
  // those ten, then two zero bytes stand where the CRC belongs. They need the explicit length 2,
  // since a string built from the bare literal would end at its first NUL and be empty.
  const std::string wrongHeaderCrc = big.substr(0, 3) + "\x02" + big.substr(4, 6) + std::string("\x00\x00", 2) + big.substr(10);
  const std::string withDictionary = Deflated(noise, 15, "hello");
  // The length sent is that of the compressed body, so the framing is correct and the coding is
  // the only possible reason for a failure.
  auto withLength = [](const char* coding, const std::string& body) {
    return kOk + "Content-Encoding: " + coding + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  // After the pieces a row reads: HEAD or not, result, body, then Status, Start and End counts.
  // Code 164 is bad or unfinished chunking, 165 a body shorter than its Content-Length, 151 a
  // protocol error. A failure does not always mean an empty body: data that came before an early
  // close is expected in TransferredData, and so is the text of a gzip body that lacks its
  // trailer, while a wrong trailer leaves nothing. For "100 then 200" one Status event is
  // expected, for the final reply alone.
  const std::vector<ResponseCase> cases = {
      {"chunked in capitals with an extension", {kOk + "Transfer-Encoding: CHUNKED\r\n\r\n", "5;name=value\r\nhello\r\n", "0\r\n\r\n"},
       false, 0, "hello", 1, 1, 1},
      {"CR LF inside the chunk data stays", {kOk + "Transfer-Encoding: chunked\r\n\r\n7\r\nab\r\ncde\r\n0\r\n\r\n"},
       false, 0, "ab\r\ncde", 1, 1, 1},
      {"trailer fields after the last chunk", {kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-T: 1\r\n\r\n"},
       false, 0, "ok", 1, 1, 1},
      {"closing CR cut from its LF by the line limit",
       {kOk + "Transfer-Encoding: chunked\r\n\r\n3fff\r\n" + chunk16383 + "\r\n0\r\n\r\n"}, false, 0, chunk16383, 1, 1, 1},
      {"a list ending in chunked is chunked", {kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n",
       HexSize(gz.size()) + "\r\n" + gz + "\r\n0\r\n\r\n"},
       false, 0, hello, 1, 1, 1},
      {"chunk size that is not hexadecimal", {kOk + "Transfer-Encoding: chunked\r\n\r\ng\r\nxx\r\n"}, false, 164, "", 1, 1, 1},
      {"chunk longer than its size", {kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n0\r\n\r\n"}, false, 164, "", 1, 1, 1},
      {"CR after the chunk without LF", {kOk + "Transfer-Encoding: chunked\r\n\r\n3fff\r\n" + chunk16383 + "\rX"}, false, 164, chunk16383, 1, 1, 1},
      {"closed before the zero chunk", {kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n"}, false, 164, "ok", 1, 1, 1},
      {"huge chunk size, then closed", {kOk + "Transfer-Encoding: chunked\r\n\r\n7ffffff0\r\nabc"}, false, 164, "abc", 1, 1, 1},
      {"chunks with a Content-Length they do not fill", {kOk + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"},
       false, 165, "ok", 1, 1, 1},
      {"Content-Length in pieces", {kOk + "Content-Length: 10\r\n\r\n0123", "456789"}, false, 0, "0123456789", 1, 1, 1},
      {"bytes past the Content-Length are not body", {kOk + "Content-Length: 2\r\n\r\nokEXTRA"}, false, 0, "ok", 1, 1, 1},
      {"closed inside a Content-Length body", {kOk + "Content-Length: 10\r\n\r\n0123"}, false, 165, "0123", 1, 1, 1},
      {"read to close", {kOk + "\r\nall of it", " until the end"}, false, 0, "all of it until the end", 1, 1, 1},
      {"HEAD ends at the blank line", {kOk + "Content-Length: 5000\r\n\r\n"}, true, 0, "", 1, 0, 1},
      {"204 ends at the blank line", {"HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n"}, false, 0, "", 1, 0, 1},
      {"304 ends at the blank line", {"HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n"}, false, 151, "", 1, 0, 1},
      {"100 then 200", {"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n", kOk + "Content-Length: 2\r\n\r\nok"}, false, 0, "ok", 1, 1, 1},
      {"101 leaves what follows unread", {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nNEXT"}, false, 0, "", 1, 0, 1},
      {"no status line: body until close, then 57", {"no status\nline at all"}, false, 57, "no status\nline at all", 0, 0, 0},
      {"gzip member header split over segments", {kOk + "Content-Encoding: gzip\r\n\r\n", gz.substr(0, 5), gz.substr(5)},
       false, 0, hello, 1, 1, 1},
      {"gzip trailer that does not match", {kOk + "Content-Encoding: gzip\r\n\r\n" + badCrc}, false, 151, "", 1, 1, 1},
      {"gzip without its trailer", {kOk + "Content-Encoding: gzip\r\n\r\n" + gz.substr(0, gz.size() - 8)}, false, 151, hello, 1, 1, 1},
      {"gzip header that is not gzip", {kOk + "Content-Encoding: gzip\r\n\r\nnot a gzip member"}, false, 102, "", 1, 1, 1},
      {"gzip method 7 with its length", {withLength("gzip", method7)}, false, 102, "", 1, 1, 1},
      {"gzip reserved flag with its length", {withLength("gzip", reservedFlag)}, false, 102, "", 1, 1, 1},
      {"gzip header CRC that does not match", {withLength("gzip", wrongHeaderCrc)}, false, 102, "", 1, 1, 1},
      {"zlib stream that needs a dictionary", {withLength("deflate", withDictionary)}, false, 151, "", 1, 1, 1},
      {"raw deflate", {kOk + "Content-Encoding: deflate\r\n\r\n" + Deflated(hello, -15)}, false, 0, hello, 1, 1, 1},
      {"zlib-wrapped deflate", {kOk + "Content-Encoding: deflate\r\n\r\n" + Deflated(hello, 15)}, false, 0, hello, 1, 1, 1},
      {"zlib header split over segments", {kOk + "Content-Encoding: deflate\r\n\r\n", Deflated(hello, 15).substr(0, 1),
       Deflated(hello, 15).substr(1)}, false, 0, hello, 1, 1, 1},
      {"zlib stream with a bad Adler-32", {kOk + "Content-Encoding: deflate\r\n\r\n" + badAdler}, false, 151, "", 1, 1, 1},
      {"404 is a protocol error with its page kept", {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}, false, 151, "gone", 1, 1, 1},
  };
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the peer that uses it, so it is destroyed after the peer.
    PeerFolder folder;
    ScriptedPeer peer(folder, AnswerScript({c.pieces}, false));
    REQUIRE_PEER(peer);
    // Clears what the case before left behind, so that a row passes or fails by itself. The
    // timeout is set again after the Reset, and the log is emptied because the counts below cover
    // a single request.
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    events.log.clear();
    const int result = c.head ? engine.Head(Url(peer).c_str()) : engine.Get(Url(peer).c_str());
    EXPECT_EQ(result, c.result) << engine.lastErrorText.CStr();
    EXPECT_EQ(Body(), c.body);
    EXPECT_EQ(events.Count("Status "), c.statusEvents);
    // The direction is part of the prefix, so events for the request side do not enter the count.
    EXPECT_EQ(events.Count("Start 1"), c.startEvents);
    EXPECT_EQ(events.Count("End 1"), c.endEvents);
  }
}

// The engine is not reset between these cases, so each Get also shows that a chunk failure does
// not spoil the next request.
TEST_F(HttpResponsePeer, ErrorTextsAndEventsOfBadChunks) {
  struct Case {
    std::string chunks;
    const char* text;
    // An early close returns the same code and sets its text but raises no Error event, while
    // malformed chunk bytes raise one.
    int errorEvents;
  };
  const Case cases[] = {
      {"zz\r\n", "Illegal or missing hexadecimal sequence in chunked-encoding.", 1},
      {"\r\n", "Illegal or missing hexadecimal sequence in chunked-encoding.", 1},
      {"3\r\nabcd\r\n", "Malformed encoding found in chunked-encoding.", 1},
      {"2\r\nok\r\n", "Connection was closed before all chunked data was received. Chunked data is incomplete.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunks);
    PeerFolder folder;
    // The outer braces list the answers and the inner ones the pieces of an answer: here one
    // request answered with one piece.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Transfer-Encoding: chunked\r\n\r\n" + c.chunks}}, false));
    REQUIRE_PEER(peer);
    events.log.clear();
    EXPECT_EQ(engine.Get(Url(peer).c_str()), kHttpChunkError);
    EXPECT_STREQ(engine.lastErrorText.CStr(), c.text);
    EXPECT_EQ(events.Count("Error 164 "), c.errorEvents);
  }
}

// One reply covers two rare forms: a status line without a reason text and a header field folded
// onto a second line that starts with a space.
TEST_F(HttpResponsePeer, StatusLineAndHeaderFields) {
  PeerFolder folder;
  ScriptedPeer peer(folder, AnswerScript({{"HTTP/1.0 200\r\nX-A: one\r\n two\r\nContent-Type: text/x\r\n"
                                           "Content-Length: 0\r\n\r\n"}}, false));
  REQUIRE_PEER(peer);
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/1.0 200");
  EXPECT_STREQ(engine.ResponseVersion.CStr(), "HTTP/1.0");
  EXPECT_EQ(engine.StatusCode, 200);
  EXPECT_STREQ(engine.StatusText.CStr(), "");
  EXPECT_STREQ(engine.ResponseContentType.CStr(), "text/x");
  // The lookup joins the folded line to its field with a single space: "one" and " two" read as
  // "one two".
  EXPECT_STREQ(engine.GetHeader("X-A"), "one two");
  // The raw block keeps the fold as it was sent, but holds neither the status line nor the blank
  // line that ends the header.
  EXPECT_EQ(std::string(engine.TransferredHeaders.CStr()),
            "X-A: one\r\n two\r\nContent-Type: text/x\r\nContent-Length: 0\r\n");
  std::vector<std::string> headers;
  for (const std::string& e : events.log) {
    if (e.rfind("Header ", 0) == 0) headers.push_back(e);
  }
  // Events go out line by line, before any joining, so the continuation arrives as an event with
  // an empty name and the value "two". A handler that needs the joined value has to ask GetHeader.
  EXPECT_EQ(headers, (std::vector<std::string>{"Header X-A=one", "Header =two", "Header Content-Type=text/x",
                                                "Header Content-Length=0"}));
  // The entry ends in a space because the reason text is empty. Being the first entry, it also
  // shows that a GET logs nothing for its request before the status arrives.
  EXPECT_EQ(events.log.front(), "Status HTTP/1.0 200 ");
}

// Both replies go out in a single send, so the engine has to find the end of the interim header
// inside data that already holds the final one.
TEST_F(HttpResponsePeer, InterimReplyLeavesNoTrace) {
  PeerFolder folder;
  ScriptedPeer peer(folder, AnswerScript({{"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n" + kOk +
                                           "X-Final: 2\r\nContent-Length: 2\r\n\r\nok"}}, false));
  REQUIRE_PEER(peer);
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(std::string(engine.TransferredHeaders.CStr()), "X-Final: 2\r\nContent-Length: 2\r\n");
  EXPECT_STREQ(engine.GetHeader("X-Interim"), "");
  EXPECT_EQ(events.Count("Status "), 1);
  EXPECT_EQ(events.log.front(), "Status HTTP/1.1 200 OK");
}

TEST_F(HttpResponsePeer, TransferPercentagesAndTheUncountedCases) {
  {
    PeerFolder folder;
    const std::string body(1000, 'b');
    // The header is a piece of its own, so the first body bytes come in a separate segment and
    // each later piece leads to one Transfer event.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 1000\r\n\r\n", body.substr(0, 250),
                                             body.substr(250, 250), body.substr(500)}}, false));
    REQUIRE_PEER(peer);
    ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
    std::vector<std::string> transfers;
    for (const std::string& e : events.log) {
      if (e.rfind("Transfer ", 0) == 0) transfers.push_back(e);
    }
    // The numbers are the running total, the percentage and the size of this piece. After the
    // second piece 500 of 1000 bytes are in, hence "500 50 250"; the last piece brings 500 more,
    // hence "1000 100 500".
    EXPECT_EQ(transfers, (std::vector<std::string>{"Transfer 250 25 250", "Transfer 500 50 250", "Transfer 1000 100 500"}));
  }
  {
    // A compressed body: the raw count with the decoded bytes; no length, -1.
    events.log.clear();
    PeerFolder folder;
    // 5000 equal letters compress to a few dozen bytes, so the whole body fits into one segment
    // and one Transfer event can carry all of it.
    const std::string text(5000, 'z');
    const std::string gz = Gzip(text);
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Encoding: gzip\r\n\r\n" + gz}}, false));
    REQUIRE_PEER(peer);
    ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(Body(), text);
    // The two counters measure different things: BytesTransferred counts the compressed bytes
    // received, DecodedBytes what they inflate to.
    EXPECT_EQ(engine.BytesTransferred, static_cast<int64_t>(gz.size()));
    EXPECT_EQ(engine.DecodedBytes, 5000);
    EXPECT_EQ(events.log.back(), "End 1");
    EXPECT_EQ(events.Count("Transfer " + std::to_string(gz.size()) + " -1 5000"), 1);
  }
  {
    // 401: no Transfer event, the body still collected.
    events.log.clear();
    PeerFolder folder;
    ScriptedPeer peer(folder, AnswerScript({{"HTTP/1.1 401 Unauthorized\r\nContent-Length: 6\r\n\r\ndenied"}}, false));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), kHttpProtocolError);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "HTTP protocol error. 401 Unauthorized.");
    EXPECT_EQ(Body(), "denied");
    EXPECT_EQ(events.Count("Transfer "), 0);
  }
}

TEST_F(HttpResponsePeer, CompressionOffDeliversTheBodyAsReceived) {
  PeerFolder folder;
  const std::string gz = Gzip("plain text");
  ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Encoding: gzip\r\n\r\n" + gz}}, false));
  REQUIRE_PEER(peer);
  // The peer labels the body gzip all the same, so the setting has to stop the decoding and not
  // merely the request for it. The expected body is the gzip member byte for byte.
  engine.AllowHTTPCompression = 0;
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), gz);
}

// The blocks build on each other: the local file set in the first is still the target in the
// second, and Append and KeepAlive keep their values until a block changes them. Moving a block
// means setting up what it inherits.
TEST_F(HttpResponsePeer, DeliveryTargetsAndLimits) {
  PeerFolder folder;
  const std::string file = folder.File("out.bin");
  {
    // Append on: two responses on one kept connection land one after the
    // other; a 404 afterwards leaves the file alone.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 5\r\n\r\nfirst"},
                                            {kOk + "Transfer-Encoding: chunked\r\n\r\n6\r\nsecond\r\n0\r\n\r\n"},
                                            {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"}}, false));
    REQUIRE_PEER(peer);
    // The script answers all three requests on a single connection, so without keep-alive the
    // second Get would find no one to answer it.
    engine.KeepAlive = 1;
    engine.Append = 1;
    ASSERT_EQ(engine.SetLocalFile(file.c_str()), 0);
    ASSERT_EQ(engine.Get(Url(peer, "/1").c_str()), 0) << engine.lastErrorText.CStr();
    ASSERT_EQ(engine.Get(Url(peer, "/2").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(engine.Get(Url(peer, "/3").c_str()), kHttpProtocolError);
    EXPECT_EQ(peer.Log(), "GET /1 HTTP/1.1\nGET /2 HTTP/1.1\nGET /3 HTTP/1.1\n");
    EXPECT_EQ(folder.Read("out.bin"), "firstsecond");
    // The page of a failed request goes to TransferredData even though a local file is set, so an
    // error page does not end up in the file.
    EXPECT_EQ(Body(), "gone");
  }
  {
    // Append off: the file is replaced.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 3\r\n\r\nnew"}}, false));
    REQUIRE_PEER(peer);
    // The file still holds "firstsecond" from the block above, so reading back just "new" proves
    // that it was truncated and not partly overwritten.
    engine.Append = 0;
    engine.KeepAlive = 0;
    ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(folder.Read("out.bin"), "new");
    EXPECT_EQ(Body(), "");
  }
  {
    // A LocalFile in a folder that does not exist: 302.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 3\r\n\r\nabc"}}, false));
    REQUIRE_PEER(peer);
    // Setting the path succeeds although the folder is missing: the file is opened during the
    // request, so the error comes from Get.
    ASSERT_EQ(engine.SetLocalFile(folder.File("missing/out.bin").c_str()), 0);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), kHttpCannotOpenFile);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Can't open local file for writing.");
  }
  {
    // The caller's stream takes the body.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 6\r\n\r\nstream"}}, false));
    REQUIRE_PEER(peer);
    // The engine still carries the path that could not be opened, which has to go before the
    // stream can be tried as the target.
    ASSERT_EQ(engine.SetLocalFile(""), 0);
    MemoryStream stream;
    engine.ResponseStream = &stream;
    engine.CloseStreamAfterTransfer = false;
    ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(std::string(stream.Data().Data(), static_cast<size_t>(stream.Data().Length())), "stream");
    EXPECT_EQ(Body(), "");
    // The engine keeps a plain pointer to a local variable. It must be cleared before the block
    // ends, since the next block uses the same engine.
    engine.ResponseStream = nullptr;
  }
  {
    // TransferredDataLimit keeps exactly the limit and says so, whether
    // the limit falls inside a segment or at its end; a body of the limit
    // passes.
    struct Case {
      int64_t limit;
      int result;
      const char* kept;
    };
    // The body has 25 bytes. Limit 10 cuts it in the middle, 24 drops just the final "o" and is
    // still an error, and 25 lets everything through, so the limit itself is an allowed size.
    for (const Case c : {Case{10, kHttpBodyTooLarge, "0123456789"}, Case{25, 0, "0123456789abcdefghijklmno"},
                         Case{24, kHttpBodyTooLarge, "0123456789abcdefghijklmn"}}) {
      SCOPED_TRACE(c.limit);
      events.log.clear();
      ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 25\r\n\r\n0123456789abcdefghijklmno"}}, false));
      REQUIRE_PEER(peer);
      engine.TransferredDataLimit = c.limit;
      ASSERT_EQ(engine.Get(Url(peer).c_str()), c.result) << engine.lastErrorText.CStr();
      EXPECT_EQ(Body(), c.kept);
      if (c.result != 0) {
        EXPECT_STREQ(engine.lastErrorText.CStr(), "The response body is larger than TransferredDataLimit.");
        EXPECT_EQ(events.Count("Error 166 The response body is larger than TransferredDataLimit."), 1);
        EXPECT_FALSE(engine.IsConnected());
      }
    }
    engine.TransferredDataLimit = 0;
  }
}

TEST_F(HttpResponsePeer, HostileAnswersAreBounded) {
  // first and repeat are Python expressions pasted into the script as source, not bytes to send.
  // The raw literals leave their \r\n for Python to interpret.
  struct Flood {
    const char* name;
    const char* first;   // Python bytes literal sent once
    const char* repeat;  // Python bytes literal sent without end
  };
  const Flood floods[] = {
      // Header lines without end: the engine stops at its limit.
      {"header lines", R"(b"HTTP/1.1 200 OK\r\n")", R"(b"X-Flood: " + b"a" * 80 + b"\r\n")"},
      // Interim replies without end: counted within the one header cap,
      // none of them kept.
      {"interim replies", R"(b"")", R"(b"HTTP/1.1 102 Processing\r\nX-Step: 1\r\n\r\n" * 2)"},
  };
  for (const Flood& f : floods) {
    SCOPED_TRACE(f.name);
    PeerFolder folder;
    // Each raw literal stops right after "sendall(", and the next one opens with the closing
    // parenthesis, so the expression lands between the two. The loop is finite: 40000 header lines
    // of 91 bytes make about 3.6 MB, so the script ends even if the engine kept reading. Once the
    // engine hangs up, sendall raises OSError, which is caught because that is the expected end.
    ScriptedPeer peer(folder, std::string(R"PY(
import socket
head = b""
while not head.endswith(b"\r\n\r\n"):
    head += c.recv(1)
c.sendall()PY") + f.first + R"PY()
try:
    for i in range(40000):
        c.sendall()PY" + f.repeat + R"PY()
except OSError:
    pass
)PY");
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), kHttpProtocolError);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "The response header block is too large.");
    // Kept header bytes and the bytes of dropped interim replies count against the same cap, so
    // neither flood gets an allowance of its own. The 16384 leave room for the last stretch read
    // before the check.
    EXPECT_LE(engine.TransferredHeaders.Length() + engine.interimBytes, kMaxResponseHeaderBytes + 16384);
    EXPECT_LE(engine.reply.Length(), 100);
  }
  {
    // A server that stops answering: the wait ends with 301 "Timeout.".
    PeerFolder folder;
    // Three of ten bytes arrive, then the peer stays connected for 3 s. The 1 s timeout set below
    // must stay shorter than that, or the close would come first and give the error for an
    // incomplete body.
    ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 10\r\n\r\nabc"}}, true));
    REQUIRE_PEER(peer);
    engine.SetTimeout(1, true);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), kInterrupted);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Timeout.");
  }
}

TEST_F(HttpResponsePeer, HostileFramingFailsWithACode) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because one answer holds a NUL that must reach the peer.
    std::string answer;
    int result;
    const char* text;  // the last error text
  };
  const std::string chunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
  // The escape \0 ends at the letter b, so the value is "a", NUL, "b". An array with sizeof keeps
  // the bytes behind the NUL, and subtracting 1 removes just the terminator that the compiler
  // adds.
  static const char kNulField[] = "X-A: a\0b\r\nContent-Length: 2\r\n\r\nok";
  // Several numbers are chosen to look harmless if they are narrowed. 4294967496 is 2^32 + 200 and
  // would read as status 200 in 32 bits; 80000000 is 2^31, one more than int32_t holds;
  // 4000000000000000 is one above kMaxChunkSize. The texts tell two failures apart: "-5" has no
  // hexadecimal digit at the start, while "3z" starts with one and then breaks off.
  const Case cases[] = {
      {"chunk of 2^31 bytes cut short", chunked + "80000000\r\nabc", kHttpChunkError,
       "Connection was closed before all chunked data was received. Chunked data is incomplete."},
      {"chunk size past 64 bits", chunked + "ffffffffffffffff1\r\nabc\r\n0\r\n\r\n", kHttpChunkError,
       "Invalid chunk size in chunked-encoding."},
      {"chunk size past the cap", chunked + "4000000000000000\r\nabc", kHttpChunkError,
       "Invalid chunk size in chunked-encoding."},
      {"negative chunk size", chunked + "-5\r\nabc\r\n0\r\n\r\n", kHttpChunkError,
       "Illegal or missing hexadecimal sequence in chunked-encoding."},
      {"chunk size with trailing junk", chunked + "3z\r\nabc\r\n0\r\n\r\n", kHttpChunkError,
       "Invalid chunk size in chunked-encoding."},
      {"negative Content-Length", kOk + "Content-Length: -1\r\n\r\nabc", kHttpProtocolError,
       "The response has an invalid or conflicting Content-Length."},
      {"two different Content-Length fields", kOk + "Content-Length: 2\r\nContent-Length: 4\r\n\r\nabcd",
       kHttpProtocolError, "The response has an invalid or conflicting Content-Length."},
      {"a Content-Length list that differs", kOk + "Content-Length: 2, 4\r\n\r\nabcd", kHttpProtocolError,
       "The response has an invalid or conflicting Content-Length."},
      {"status code past 2^31", "HTTP/1.1 4294967496 OK\r\nContent-Length: 2\r\n\r\nok", kHttpProtocolError,
       "The status line holds no three-digit status code."},
      {"status code of two digits", "HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nok", kHttpProtocolError,
       "The status line holds no three-digit status code."},
      {"NUL inside a header value", kOk + std::string(kNulField, sizeof kNulField - 1),
       kHttpProtocolError, "A response header line holds a bare CR or a NUL."},
      {"bare CR inside a header line", kOk + "X-A: a\rX-B: b\r\nContent-Length: 2\r\n\r\nok", kHttpProtocolError,
       "A response header line holds a bare CR or a NUL."},
      {"bare CR line ends", "HTTP/1.1 200 OK\rContent-Length: 2\r\rok\n", kHttpProtocolError,
       "The status line is malformed (a bare CR, a NUL or no line end)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, AnswerScript({{c.answer}}, false));
    REQUIRE_PEER(peer);
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    events.log.clear();
    EXPECT_EQ(engine.Get(Url(peer).c_str()), c.result);
    EXPECT_STREQ(engine.lastErrorText.CStr(), c.text);
    EXPECT_EQ(engine.ResponseComplete, 0);
    // After a framing error nobody can tell where the reply ends, so bytes left on the connection
    // could be taken for the start of the next reply.
    EXPECT_FALSE(engine.IsConnected());
    // A status code that overflowed a signed 32-bit number would show up as negative, so no event
    // may report one.
    for (const std::string& e : events.log) EXPECT_EQ(e.find("Status HTTP/1.1 -"), std::string::npos) << e;
  }
  // The same field repeated with the same value stays readable.
  PeerFolder folder;
  ScriptedPeer peer(folder, AnswerScript({{kOk + "Content-Length: 2\r\nContent-Length: 2, 2\r\n\r\nok"}}, false));
  REQUIRE_PEER(peer);
  // No Reset comes before this request: it runs on the engine as the last refused case left it.
  EXPECT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "ok");
}

TEST_F(HttpResponsePeer, CompressedBodiesInflateInBoundedPieces) {
  // 64 MiB of zeros in a 64 KiB gzip member.
  const std::string zeros(64 << 20, '\0');
  const std::string bomb = Gzip(zeros);
  // The bounds below assume a tiny input with a huge output. If the member were larger, the
  // failure should show here and not in a later comparison.
  ASSERT_LT(bomb.size(), 100000u);
  // Transfer is replaced, so the many pieces are added up and not logged, while the other
  // callbacks still fill the inherited log and Count works for the Error entries.
  struct LargestPiece : Events {
    void Transfer(int32_t direction, int64_t, int32_t, const char*, int32_t length) override {
      if (direction == 1) largest = std::max(largest, length);
      if (direction == 1) total += length;
    }
    int32_t largest = 0;
    int64_t total = 0;
  };
  const std::string head = kOk + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n";
  // One GET of the bomb; the largest piece a Transfer event carried.
  auto get = [&](PeerFolder& folder, int expected) {
    ScriptedPeer peer(folder, AnswerScript({{head + bomb}}, false));
    LargestPiece pieces;
    // gtest's fatal assertions return without a value, which a lambda returning LargestPiece
    // cannot do, so the failure is recorded and the empty result returned by hand.
    if (!peer.ok()) {
      ADD_FAILURE() << "the peer did not start";
      return pieces;
    }
    engine.httpEvents = &pieces;
    EXPECT_EQ(engine.Get(Url(peer).c_str()), expected) << engine.lastErrorText.CStr();
    // pieces is local to the lambda, so the engine must stop pointing at it before the return.
    engine.httpEvents = &events;
    // One event may carry at most 8 MiB. The full body of 64 MiB therefore needs at least eight
    // events, and a decoder that inflates everything in one step fails here.
    EXPECT_LE(pieces.largest, 8 << 20);
    return pieces;
  };
  {
    // With TransferredDataLimit: inflating stops at the limit with a code.
    PeerFolder folder;
    engine.TransferredDataLimit = 1 << 20;
    const LargestPiece pieces = get(folder, kHttpBodyTooLarge);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "The response body is larger than TransferredDataLimit.");
    EXPECT_EQ(engine.TransferredData.Length(), 1 << 20);
    // The decoder may run past the 1 MiB limit by the piece it is working on, but it has to stop
    // long before the 64 MiB are inflated.
    EXPECT_LT(engine.DecodedBytes, 16 << 20);
    EXPECT_EQ(pieces.Count("Error 166 The response body"), 1);
    engine.TransferredDataLimit = 0;
  }
  {
    // With no limit: held in memory, it decodes to no more than the floor
    // (64 KiB received is well under the floor's share of the ratio).
    PeerFolder folder;
    // This needs a body larger than kInflateFloor. If the floor were raised to 64 MiB or more, the
    // request would succeed and zeros would have to grow with it.
    const LargestPiece pieces = get(folder, kHttpBodyTooLarge);
    EXPECT_STREQ(engine.lastErrorText.CStr(),
                 "The decoded response body is larger than the bound of what a compressed body may decode to.");
    EXPECT_LE(engine.TransferredData.Length(), kInflateFloor);
    // The lower bound shows that the engine used its allowance up to the last piece and did not
    // refuse the body early.
    EXPECT_GT(engine.TransferredData.Length(), kInflateFloor - (8 << 20));
    EXPECT_LT(engine.DecodedBytes, kInflateFloor + (8 << 20));
    EXPECT_FALSE(engine.IsConnected());
  }
  {
    // To a file: all of it, one bounded piece at a time.
    PeerFolder folder;
    ASSERT_EQ(engine.SetLocalFile(folder.File("out.bin").c_str()), 0);
    get(folder, 0);
    struct stat st {};
    ASSERT_EQ(stat(folder.File("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(zeros.size()));
    // The bound from the block above applies to a body held in memory. Here the same input decodes
    // in full, and TransferredData has to stay empty.
    EXPECT_EQ(engine.DecodedBytes, static_cast<int64_t>(zeros.size()));
    EXPECT_EQ(engine.TransferredData.Length(), 0);
    ASSERT_EQ(engine.SetLocalFile(""), 0);
  }
  {
    // To the events alone (a negative limit keeps none): all of it, none
    // of it held.
    PeerFolder folder;
    engine.TransferredDataLimit = -1;
    const LargestPiece pieces = get(folder, 0);
    // Adding up the piece lengths shows that the events received the whole body, which the largest
    // piece alone would not tell.
    EXPECT_EQ(pieces.total, static_cast<int64_t>(zeros.size()));
    EXPECT_EQ(engine.DecodedBytes, static_cast<int64_t>(zeros.size()));
    EXPECT_EQ(engine.TransferredData.Length(), 0);
    // A length of 0 would also fit a buffer that was filled and then emptied. The capacity shows
    // that no large buffer remains, including the one that the block without a limit had filled.
    EXPECT_LE(engine.TransferredData.Capacity(), 1 << 20);
    engine.TransferredDataLimit = 0;
  }
}

TEST(HttpResponseHelpers, ChunkSizesContentLengthsStatusCodesAndLineEnds) {
  // Inside this test the name hides the Hex function above.
  struct Hex {
    const char* text;
    bool ok;
    int64_t value;
  };
  // 100000010 is 2^32 + 16 and would shrink to 16 in 32 bits. The value with leading zeros has
  // more than sixteen digits and is still valid, so the cap must be checked on the number and not
  // on the digit count. An extension after ";" is ignored, with or without a space before it, but
  // a sign or a stray letter is refused.
  for (const Hex& h : {Hex{"1f", true, 31}, Hex{"1F;ext", true, 31}, Hex{"a ;ext", true, 10}, Hex{"0", true, 0},
                       Hex{"ffffffff", true, 0xffffffffLL}, Hex{"100000010", true, 0x100000010LL},
                       Hex{"3fffffffffffffff", true, kMaxChunkSize}, Hex{"0003fffffffffffffff", true, kMaxChunkSize},
                       Hex{"4000000000000000", false, 0}, Hex{"ffffffffffffffff1", false, 0}, Hex{"-10", false, 0},
                       Hex{"", false, 0}, Hex{"5x", false, 0}, Hex{"+5", false, 0}}) {
    int64_t size = -1;
    EXPECT_EQ(ParseChunkSize(h.text, static_cast<int>(strlen(h.text)), size), h.ok) << h.text;
    // The number is compared only for accepted input; what a refused call leaves in size is not
    // laid down.
    if (h.ok) {
      EXPECT_EQ(size, h.value) << h.text;
    }
  }
  struct Length {
    const char* text;
    int64_t value;  // -1: refused
  };
  // A list is accepted when its members agree, as in "2, 2". Spaces around the number are allowed
  // but not inside it, and a sign is refused even when it is a plus. INT64_MAX is the largest
  // value taken; the twenty nines lie beyond it.
  for (const Length& l : {Length{"0", 0}, Length{" 42 ", 42}, Length{"2, 2", 2}, Length{"2,4", -1}, Length{"-1", -1},
                          Length{"+3", -1}, Length{"", -1}, Length{"3 4", -1}, Length{"99999999999999999999", -1},
                          Length{"9223372036854775807", INT64_MAX}}) {
    int64_t value = -1;
    EXPECT_EQ(ParseContentLength(l.text, value), l.value >= 0) << l.text;
    if (l.value >= 0) {
      EXPECT_EQ(value, l.value) << l.text;
    }
  }
  struct Status {
    const char* text;
    int32_t code;  // 0: refused
  };
  // Three digits are not enough: "099" is refused, so the first must not be 0. 999 passes, as
  // there is no check against known codes.
  for (const Status& st : {Status{"200", 200}, Status{"101", 101}, Status{"999", 999}, Status{"099", 0},
                           Status{"2000", 0}, Status{"4294967496", 0}, Status{"20", 0}, Status{"2x0", 0}}) {
    int32_t code = 0;
    EXPECT_EQ(ParseStatusCode(st.text, static_cast<int>(strlen(st.text)), code), st.code != 0) << st.text;
    if (st.code != 0) {
      EXPECT_EQ(code, st.code) << st.text;
    }
  }
  struct Trim {
    const char* in;
    const char* out;
  };
  // The helper does more than its name says: the result ends in exactly one CR LF, which is added
  // where none was, so "a" becomes "a\r\n" and an empty text becomes "\r\n".
  for (const Trim& t : {Trim{"a", "a\r\n"}, Trim{"a\n", "a\r\n"}, Trim{"a\r\n\r\n", "a\r\n"}, Trim{"a\r\n", "a\r\n"},
                        Trim{"", "\r\n"}}) {
    ByteString text;
    text.Assign(t.in);
    ASSERT_EQ(TrimTrailingCrlf(text), 0);
    EXPECT_STREQ(text.CStr(), t.out) << t.in;
  }
}

}  // namespace
}  // namespace velquor
