// The GRPC component through its exported functions: its members on a fresh
// handle, the message methods with their argument vectors, then unary calls
// to a python3-grpcio server started by the test on loopback, over h2c and
// over TLS with ALPN h2 (grpc_test_schema.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crypto/hash/sha/sha256.h"
#include "grpc_test_schema.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "velquor/web/grpc.h"

namespace velquor {
namespace {

using grpc_test::CompiledSchema;
using grpc_test::EchoPeer;

void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

struct Host {
  std::vector<std::string> events;

  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    switch (id) {
      case VELQUOR_GRPC_EVENT_MESSAGEIN: h.events.push_back("MessageIn " + num(0) + " " + num(1)); return 0;
      case VELQUOR_GRPC_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + static_cast<const char*>(argv[1]));
        return 0;
      default: return 0;
    }
  }
  Host() : handle(Velquor_GRPC_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_GRPC_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property) { return reinterpret_cast<intptr_t>(Velquor_GRPC_Get(handle, property, 0, nullptr, nullptr)); }
  std::string Text(int property) {
    const char* text = static_cast<const char*>(Velquor_GRPC_Get(handle, property, 0, nullptr, nullptr));
    return text != nullptr ? text : "(null)";
  }
  std::string Bytes(int property) {
    int length = 0;
    const char* data = static_cast<const char*>(Velquor_GRPC_Get(handle, property, 0, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "(null)";
  }
  int SetInt(int property, intptr_t value) { return Velquor_GRPC_Set(handle, property, 0, IntArg(value), 0); }
  int SetText(int property, const std::string& value) { return Velquor_GRPC_Set(handle, property, 0, value.c_str(), 0); }
  // Do with the given entries; the result entry after them is returned
  // through *out and its length through *outLength.
  int Do(int method, std::vector<void*> args = {}, void** out = nullptr, int* outLength = nullptr,
         int64_t* result = nullptr) {
    const int argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    const int rc = Velquor_GRPC_Do(handle, method, argc, args.data(), lens.data(), result);
    if (out != nullptr) *out = args.back();
    if (outLength != nullptr) *outLength = lens.back();
    return rc;
  }
  int DoText(int method, const std::string& text) { return Do(method, {const_cast<char*>(text.c_str())}); }
  int DoInt(int method, intptr_t value) { return Do(method, {IntArg(value)}); }
  int Field(int number) { return DoInt(VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, number); }
  int ReadInt(int method) {
    void* out = nullptr;
    EXPECT_EQ(Do(method, {}, &out), 0) << LastError();
    return static_cast<int>(reinterpret_cast<intptr_t>(out));
  }
  int64_t ReadInt64(int method) {
    int64_t value = 0;
    EXPECT_EQ(Do(method, {}, nullptr, nullptr, &value), 0) << LastError();
    return value;
  }
  std::string ReadText(int method) {
    void* out = nullptr;
    EXPECT_EQ(Do(method, {}, &out), 0) << LastError();
    return out != nullptr ? static_cast<const char*>(out) : "(null)";
  }
  std::string Config(const std::string& setting) {
    void* answer = nullptr;
    const int code = Do(VELQUOR_GRPC_METHOD_CONFIG, {const_cast<char*>(setting.c_str())}, &answer);
    if (code != 0) return "error " + std::to_string(code) + " " + LastError();
    return answer != nullptr ? static_cast<const char*>(answer) : "";
  }
  std::string LastError() { return Velquor_GRPC_GetLastError(handle); }
  int Code() { return Velquor_GRPC_GetLastErrorCode(handle); }
  // A path set through XPath; false with the code when it does not resolve.
  bool At(const std::string& path) { return SetText(VELQUOR_GRPC_PROP_XPATH, path) == 0; }

  // The request of the Say method: name, inner.value, packed numbers,
  // ratio, delta (sint64).
  void WriteSample(const std::string& name, int inner) {
    ASSERT_EQ(Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE), 0);
    Field(1), DoText(VELQUOR_GRPC_METHOD_WRITESTRING, name);
    Field(2), Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE), Field(1), DoInt(VELQUOR_GRPC_METHOD_WRITEINT32, inner);
    ASSERT_EQ(Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE), 0);
    Field(4), Do(VELQUOR_GRPC_METHOD_BEGINWRITEPACKED);
    for (int v : {3, 270, 86942}) DoInt(VELQUOR_GRPC_METHOD_WRITEINT32, v);
    ASSERT_EQ(Do(VELQUOR_GRPC_METHOD_ENDWRITEPACKED), 0);
    Field(5), DoText(VELQUOR_GRPC_METHOD_WRITEDOUBLE, "2.5");
    int64_t delta = -5;
    Field(6), Do(VELQUOR_GRPC_METHOD_WRITESINT64, {&delta});
    ASSERT_EQ(Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE), 0) << LastError();
  }
  // The request of the scripted peer's methods: field 1 = 7.
  int WriteSeven() {
    Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE);
    Field(1);
    DoInt(VELQUOR_GRPC_METHOD_WRITEINT32, 7);
    return Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE);
  }
  int Post(const std::string& url) { return DoText(VELQUOR_GRPC_METHOD_POST, url); }
  int AcceptCertificate(const std::string& pem) {
    return Velquor_GRPC_Set(handle, VELQUOR_GRPC_PROP_SSLACCEPTSERVERCERTENCODED, 0, pem.data(),
                            static_cast<int>(pem.size()));
  }

  void* handle;
};

TEST(GrpcComponent, MembersOnAFreshHandle) {
  Host h;
  EXPECT_EQ(VELQUOR_GRPC_PROP_XPATH, 115);
  EXPECT_EQ(VELQUOR_GRPC_METHOD_WRITESTRING, 42);
  EXPECT_EQ(VELQUOR_GRPC_EVENT_TRANSFER, 13);
  EXPECT_EQ(h.SetInt(116, 1), -1);
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), "");
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_XCOUNT), 0);
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_IDLE), 1);
  EXPECT_EQ(h.Config("UserAgent"), "grpc-cpp/24.0");
  EXPECT_EQ(h.Config("ContentType"), "application/grpc+proto");
  EXPECT_EQ(h.Config("CompressData"), "False");
  EXPECT_EQ(h.SetInt(VELQUOR_GRPC_PROP_GRPCTIMEOUT, -3), 0);
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_GRPCTIMEOUT), -3);
  // MessageData is read only; MessageDataHex loads it.
  EXPECT_EQ(Velquor_GRPC_Set(h.handle, VELQUOR_GRPC_PROP_MESSAGEDATA, 0, "\x08\x01", 2), -1);
  EXPECT_EQ(h.Config("MessageDataHex=0a0261620a0263641803"), "");
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), std::string("\x0a\x02" "ab\x0a\x02" "cd\x18\x03", 10));
  ASSERT_TRUE(h.At("/1"));
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_XCOUNT), 2);
  // A path that does not resolve: 1002, the path as it was.
  EXPECT_EQ(h.SetText(VELQUOR_GRPC_PROP_XPATH, "/7"), VELQUOR_GRPC_ERR_PATH);
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_XPATH), "/1");
  void* out = IntArg(7);
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_HASXPATH, {const_cast<char*>("/7")}, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_TRYXPATH, {const_cast<char*>("/7")}, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_TRYXPATH, {const_cast<char*>("/1[2]")}, &out), 0);
  EXPECT_EQ(out, IntArg(1));
  // ReadBytes: pointer and length in the result entries.
  int length = 0;
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_READBYTES, {}, &out, &length), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(out), static_cast<size_t>(length)), "cd");
  // A 64-bit read without the result slot reads nothing.
  ASSERT_TRUE(h.At("/3"));
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_READINT64), -1);
  EXPECT_EQ(h.ReadInt64(VELQUOR_GRPC_METHOD_READINT64), 3);
  // The reader's failures come back with their texts.
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_READINT32), VELQUOR_GRPC_ERR_READER);
  EXPECT_EQ(h.LastError(), "ReadInt32");
  EXPECT_EQ(h.DoInt(VELQUOR_GRPC_METHOD_WRITEINT32, 1), VELQUOR_GRPC_ERR_WRITER);
  EXPECT_EQ(h.LastError(), "WriteInt32");
  // Reset: the state of creation.
  h.SetInt(VELQUOR_GRPC_PROP_GRPCTIMEOUT, 4);
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_GRPCTIMEOUT), 0);
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_XPATH), "");
}

// The CompressData notice comes as an Error event; the frame goes as it is.
TEST(GrpcComponent, CompressDataIsANotice) {
  Host h;
  EXPECT_EQ(h.Config("CompressData=yes"), "");
  EXPECT_EQ(h.Config("CompressData"), "True");
  h.Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE);
  h.Field(1);
  h.DoInt(VELQUOR_GRPC_METHOD_WRITEINT32, 150);
  EXPECT_EQ(h.Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE), 0);
  EXPECT_EQ(h.events, std::vector<std::string>{"Error 1003 Compress data is not supported now."});
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "\x08\x96\x01");
}

class GrpcCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(schema_.ok()) << "protoc --python_out failed (protobuf-compiler, python3-protobuf)";
    peer_ = std::make_unique<EchoPeer>(schema_);
    ASSERT_NE(peer_->port(), 0) << "python3-grpcio server: " << peer_->Why();
    base_ = "http://127.0.0.1:" + std::to_string(peer_->port()) + "/vq.Echo/";
  }

  CompiledSchema schema_;
  std::unique_ptr<EchoPeer> peer_;
  std::string base_;
};

// Say over h2c: the reply read by path, the deadline the server saw.
TEST_F(GrpcCall, UnaryCallOverH2c) {
  Host h;
  h.WriteSample("grpc", 150);
  ASSERT_EQ(h.SetInt(VELQUOR_GRPC_PROP_GRPCTIMEOUT, 10), 0);
  ASSERT_EQ(h.Post(base_ + "Say"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "0");
  const std::string reply = h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA);
  EXPECT_EQ(h.events, std::vector<std::string>{"MessageIn 0 " + std::to_string(reply.size())});
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_TRANSFERREDDATA), "");
  ASSERT_TRUE(h.At("/1"));
  EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), "hello grpc");
  ASSERT_TRUE(h.At("/2/1"));
  EXPECT_EQ(h.ReadInt(VELQUOR_GRPC_METHOD_READINT32), 151);
  ASSERT_TRUE(h.At("/4#v"));
  EXPECT_EQ(h.Int(VELQUOR_GRPC_PROP_XCOUNT), 3);
  EXPECT_EQ(h.ReadInt(VELQUOR_GRPC_METHOD_READINT32), 86942);
  ASSERT_TRUE(h.At("/5"));
  EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READDOUBLE), "5");
  ASSERT_TRUE(h.At("/6"));
  EXPECT_EQ(h.ReadInt64(VELQUOR_GRPC_METHOD_READSINT64), -6);
  ASSERT_TRUE(h.At("/9"));
  EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), "10");

  // Without a timeout (0 or negative) no deadline goes out.
  for (intptr_t timeout : {0, -5}) {
    h.SetInt(VELQUOR_GRPC_PROP_GRPCTIMEOUT, timeout);
    h.WriteSample("x", 1);
    ASSERT_EQ(h.Post(base_ + "Say"), 0) << h.LastError();
    ASSERT_TRUE(h.At("/9"));
    EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), "none") << timeout;
  }
}

// A status in the trailers is reported, not returned; the next call starts
// without it, also when it fails before any answer.
TEST_F(GrpcCall, StatusInTrailers) {
  Host h;
  h.WriteSample("a", 1);
  ASSERT_EQ(h.Post(base_ + "Missing"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "5");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), "not found");
  EXPECT_TRUE(h.events.empty());
  // No reply message: MessageData is empty, the request gone.
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "");
  const int closed = loopback::FreePort();
  EXPECT_NE(h.Post("http://127.0.0.1:" + std::to_string(closed) + "/vq.Echo/Say"), 0);
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), "");
}

// Answers no gRPC server should send (grpc_scripted_peer.py) fail the call
// as INTERNAL (a grpc-status that is no number as UNKNOWN) with nothing in
// MessageData; a message that came whole before
// the answer broke was announced by MessageIn when it came. After each, as
// after a call that ends with a status that is not OK, the next request
// carries only its own message (the server counts its field 1).
// grpc_scripted_peer.py started in scratch's folder; base becomes the URL
// of its methods.
void StartScriptedPeer(const CompiledSchema& scratch, peer_test::PeerProcess& process, std::string& base) {
  int port = 0;
  if (process.Start({"/usr/bin/python3", grpc_test::PeerFile("grpc_scripted_peer.py"), "--lifetime", "60"},
                    scratch.dir() + "/scripted-peer.out")) {
    port = process.WaitForNumberAfter("PORT ");
  }
  ASSERT_TRUE(port != 0 && process.WaitListening(port)) << "python3-h2 server: " << process.Why();
  base = "http://127.0.0.1:" + std::to_string(port) + "/vq.Echo/";
}

TEST(GrpcScriptedAnswers, BrokenAnswersFailTheCall) {
  CompiledSchema scratch;  // a folder for the peer's output
  peer_test::PeerProcess process;
  std::string base;
  ASSERT_NO_FATAL_FAILURE(StartScriptedPeer(scratch, process, base));
  const struct {
    const char* method;
    int code;
    const char* status;
    const char* description;
    int messagesIn;
  } cases[] = {
      {"CutLength", VELQUOR_GRPC_ERR_PROTOCOL, "13", "The answer ended inside a message frame.", 0},
      {"CutMessage", VELQUOR_GRPC_ERR_PROTOCOL, "13", "The answer ended inside a message frame.", 0},
      {"NoTrailers", VELQUOR_GRPC_ERR_PROTOCOL, "13", "The answer ended with no grpc-status.", 1},
      {"TwoMessages", VELQUOR_GRPC_ERR_PROTOCOL, "13", "The unary answer holds a second message.", 1},
      {"Compressed", VELQUOR_GRPC_ERR_PROTOCOL, "13", "A compressed message came with no grpc-encoding.", 0},
      // gRPC reads a status that is no number as UNKNOWN.
      {"BadStatus", VELQUOR_GRPC_ERR_PROTOCOL, "2", "The answer's grpc-status is not a number.", 1},
      {"NotFound", 0, "5", "not found", 0},
  };
  Host h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_EQ(h.WriteSeven(), 0);
    EXPECT_EQ(h.Post(base + c.method), c.code) << h.LastError();
    if (c.code != 0) {
      EXPECT_EQ(h.LastError(), c.description);
    }
    EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), c.status);
    EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), c.description);
    EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "");
    EXPECT_EQ(h.events, std::vector<std::string>(c.messagesIn, "MessageIn 0 2"));
    h.events.clear();
    ASSERT_EQ(h.WriteSeven(), 0);
    ASSERT_EQ(h.Post(base + "Good"), 0) << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), "fields=1");
    EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "\x08\x2a");
    EXPECT_EQ(h.events, std::vector<std::string>{"MessageIn 0 2"});
    h.events.clear();
  }
}

// A message whose length prefix says more than TransferredDataLimit fails
// the call with 166 as soon as the prefix is in, while the server still has
// 3 s to go; what was kept of it is only what arrived, and the next call
// connects again and succeeds.
TEST(GrpcScriptedAnswers, MessageLongerThanTheLimitFailsAtItsPrefix) {
  CompiledSchema scratch;
  peer_test::PeerProcess process;
  std::string base;
  ASSERT_NO_FATAL_FAILURE(StartScriptedPeer(scratch, process, base));
  Host h;
  EXPECT_EQ(h.Config("TransferredDataLimit=1048576"), "");
  ASSERT_EQ(h.WriteSeven(), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(h.Post(base + "LongPrefix"), 166) << h.LastError();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(h.LastError(), "The answer's message is larger than TransferredDataLimit.");
  EXPECT_LE(h.Bytes(VELQUOR_GRPC_PROP_TRANSFERREDDATA).size(), 65536u);
  EXPECT_EQ(h.events, std::vector<std::string>{"Error 166 The answer's message is larger than TransferredDataLimit."});
  ASSERT_EQ(h.WriteSeven(), 0);
  ASSERT_EQ(h.Post(base + "Good"), 0) << h.LastError();
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "\x08\x2a");
}

// TransferredDataLimit bounds the message itself, not its frame: a message
// of exactly the limit is taken whole; one byte more is refused at its
// prefix with its own text and one Error event, also when the first piece
// of the body already holds more than the limit, and the failed call leaves
// no message.
TEST(GrpcScriptedAnswers, TheLimitComparesTheMessagesOwnLength) {
  CompiledSchema scratch;
  peer_test::PeerProcess process;
  std::string base;
  ASSERT_NO_FATAL_FAILURE(StartScriptedPeer(scratch, process, base));
  Host h;
  const std::string refused = "The answer's message is larger than TransferredDataLimit.";
  const struct {
    const char* limit;
    const char* method;
    int code;
    size_t message;
  } cases[] = {
      {"1048580", "Sized1048580", 0, 1048580},
      {"1048580", "Sized1048581", 166, 0},
      {"1048580", "Sized1048576", 0, 1048576},
      {"100", "Sized100", 0, 100},
      {"100", "Sized101", 166, 0},
      {"100", "Sized5000", 166, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " with the limit " + c.limit);
    EXPECT_EQ(h.Config(std::string("TransferredDataLimit=") + c.limit), "");
    ASSERT_EQ(h.WriteSeven(), 0);
    h.events.clear();
    EXPECT_EQ(h.Post(base + c.method), c.code) << h.LastError();
    EXPECT_EQ(h.LastError(), c.code != 0 ? refused : "");
    EXPECT_EQ(h.events, std::vector<std::string>{c.code != 0 ? "Error 166 " + refused
                                                             : "MessageIn 0 " + std::to_string(c.message)});
    const std::string message = h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA);
    EXPECT_EQ(message.size(), c.message);
    EXPECT_EQ(message.find_first_not_of('m'), std::string::npos);
  }
}

// A call whose stream is cut after its message, before the trailers (the
// server closes the connection), fails, and MessageData is empty although
// MessageIn announced the message when it came; the next call connects
// again and carries only its own request.
TEST(GrpcScriptedAnswers, ACallCutBeforeItsTrailersLeavesNoMessage) {
  CompiledSchema scratch;
  peer_test::PeerProcess process;
  std::string base;
  ASSERT_NO_FATAL_FAILURE(StartScriptedPeer(scratch, process, base));
  Host h;
  ASSERT_EQ(h.WriteSeven(), 0);
  EXPECT_EQ(h.Post(base + "Closed"), 165) << h.LastError();
  EXPECT_EQ(h.events, std::vector<std::string>{"MessageIn 0 2"});
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "");
  ASSERT_EQ(h.WriteSeven(), 0);
  ASSERT_EQ(h.Post(base + "Good"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION), "fields=1");
  EXPECT_EQ(h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA), "\x08\x2a");
}

// A reply of 100000 bytes arrives in many DATA frames and is taken once.
TEST_F(GrpcCall, ReplySplitAcrossFrames) {
  Host h;
  h.WriteSample("big", 1);
  ASSERT_EQ(h.Post(base_ + "Big"), 0) << h.LastError();
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0], "MessageIn 0 100004");
  ASSERT_TRUE(h.At("/1"));
  EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), std::string(100000, 'x'));
}

// A compressed reply (the host said it accepts gzip) is announced and
// delivered as it came.
TEST_F(GrpcCall, CompressedReplyIsDeliveredAsItCame) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_GRPC_PROP_OTHERHEADERS, "grpc-accept-encoding: gzip"), 0);
  h.WriteSample("z", 1);
  ASSERT_EQ(h.Post(base_ + "Compressed"), 0) << h.LastError();
  const std::string reply = h.Bytes(VELQUOR_GRPC_PROP_MESSAGEDATA);
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0], "Error 1003 Compressed message is not supported now.");
  EXPECT_EQ(h.events[1], "MessageIn 1 " + std::to_string(reply.size()));
  EXPECT_EQ(reply.substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "0");
}

// Calls of one object share its connection (the default KeepAlive), each
// answered at once (TcpNoDelay).
TEST_F(GrpcCall, CallsShareOneConnection) {
  Host h;
  EXPECT_EQ(h.Config("KeepAlive"), "True");
  EXPECT_EQ(h.Config("TcpNoDelay"), "True");
  int connected = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) {
    h.WriteSample("k" + std::to_string(i), i);
    ASSERT_EQ(h.Post(base_ + "Say"), 0) << i << " " << h.LastError();
    connected += h.Int(VELQUOR_GRPC_PROP_CONNECTED) != 0 ? 1 : 0;
    ASSERT_TRUE(h.At("/1"));
    EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), "hello k" + std::to_string(i));
  }
  EXPECT_EQ(connected, 50);
  // A delayed acknowledgement per call would take 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// The blob of a request whose message is exactly 4 MiB (grpcio's default
// limit), and its SHA-256 in hex as the Upload method answers it.
struct LargeRequest {
  LargeRequest() : blob(4 * 1024 * 1024 - 5, '\0') {
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 131) ^ (i >> 12));
    Sha256Digest sha;
    sha.Update(reinterpret_cast<const uint8_t*>(blob.data()), static_cast<unsigned>(blob.size()));
    const uint8_t* digest = sha.Final();
    for (int i = 0; i < 32; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", digest[i]);
      sha256 += hex;
    }
  }
  std::string blob;
  std::string sha256;
};

// Calls with 4 MiB requests to a server with grpcio's defaults: its
// bandwidth probing sends PING, SETTINGS (a new initial window) and
// WINDOW_UPDATE frames while the request goes out, and the frames the
// client answers with must not land inside a DATA frame being written. A
// small send buffer makes every write wait, so that every probe arrives
// during one.
void UploadLargeRequests(const std::string& url, const std::string& certificate) {
  static const LargeRequest request;
  Host h;
  if (!certificate.empty()) {
    ASSERT_EQ(h.AcceptCertificate(certificate), 0) << h.LastError();
  }
  ASSERT_EQ(h.Config("OutBufferSize=8192"), "");
  for (int call = 0; call < 8; ++call) {
    ASSERT_EQ(h.Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE), 0);
    h.Field(8);
    void* argv[2] = {const_cast<char*>(request.blob.data()), nullptr};
    int lens[2] = {static_cast<int>(request.blob.size()), 0};
    ASSERT_EQ(Velquor_GRPC_Do(h.handle, VELQUOR_GRPC_METHOD_WRITEBYTES, 1, argv, lens, nullptr), 0);
    ASSERT_EQ(h.Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE), 0);
    ASSERT_EQ(h.Post(url), 0) << "call " << call << ": " << h.LastError();
    ASSERT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "0") << call << " " << h.Text(VELQUOR_GRPC_PROP_STATUSDESCRIPTION);
    ASSERT_TRUE(h.At("/3")) << call;
    EXPECT_EQ(h.ReadInt64(VELQUOR_GRPC_METHOD_READINT64), static_cast<int64_t>(request.blob.size())) << call;
    ASSERT_TRUE(h.At("/9"));
    EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), request.sha256) << call;
  }
}

TEST_F(GrpcCall, LargeRequestsWhileTheServerProbesBandwidth) { UploadLargeRequests(base_ + "Upload", ""); }

// The peer over TLS with ALPN h2, its certificate the one the client takes.
class GrpcTls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(schema_.ok()) << "protoc --python_out failed";
    ASSERT_TRUE(folder_.ok()) << "openssl could not make the certificate";
    peer_ = std::make_unique<EchoPeer>(schema_, folder_.File("key.pem"), folder_.File("cert.pem"));
    ASSERT_NE(peer_->port(), 0) << "python3-grpcio server: " << peer_->Why();
    base_ = "https://127.0.0.1:" + std::to_string(peer_->port()) + "/vq.Echo/";
    certificate_ = folder_.Read("cert.pem");
  }

  CompiledSchema schema_;
  peer_test::PeerFolder folder_;
  std::unique_ptr<EchoPeer> peer_;
  std::string base_;
  std::string certificate_;
};

TEST_F(GrpcTls, LargeRequestsWhileTheServerProbesBandwidth) { UploadLargeRequests(base_ + "Upload", certificate_); }

TEST_F(GrpcTls, UnaryCallWithAlpnH2) {
  Host h;
  ASSERT_EQ(h.AcceptCertificate(certificate_), 0) << h.LastError();
  h.WriteSample("tls", 41);
  ASSERT_EQ(h.Post(base_ + "Say"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_GRPC_PROP_STATUS), "0");
  EXPECT_NE(h.Text(VELQUOR_GRPC_PROP_STATUSLINE).find("HTTP/2.0 200"), std::string::npos)
      << h.Text(VELQUOR_GRPC_PROP_STATUSLINE);
  ASSERT_TRUE(h.At("/1"));
  EXPECT_EQ(h.ReadText(VELQUOR_GRPC_METHOD_READSTRING), "hello tls");
  ASSERT_TRUE(h.At("/2/1"));
  EXPECT_EQ(h.ReadInt(VELQUOR_GRPC_METHOD_READINT32), 42);
}

}  // namespace
}  // namespace velquor
