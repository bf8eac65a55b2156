// The GRPC component against its peers, in one run:
// - protobuf encoding and decoding of 10^6 values (varints with tags,
//   fixed32 with tags, one packed field of varints) through the C interface
//   on a fresh object, against libprotobuf's CodedOutputStream and
//   CodedInputStream on the same values;
// - 10,000 unary calls on one connection to a python3-grpcio server
//   (tests/peers/grpc_echo_peer.py, h2c), against a python3-grpcio client
//   (C-core underneath) making the same calls to the same server.
// Each prints "ours/peer" (peer time / our time).
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "../tests/peer_process.h"
#include "velquor.h"
#include "web/services/protobuf_message.h"

namespace {

using velquor::bench::RunInterleaved;
namespace pio = google::protobuf::io;

constexpr int kValues = 1000000;
constexpr int kCalls = 10000;

// The fixed seed gives the same values in every run. The first shift drops the top bit, so each
// value stays below 2^31 and is not negative as an int32. That matters for the byte comparison:
// protobuf writes a negative int32 as a ten-byte varint, while WriteVarint32 would write at most
// five bytes.
const std::vector<uint32_t>& Values() {
  static const std::vector<uint32_t> values = [] {
    std::mt19937 random(7);
    std::vector<uint32_t> v(kValues);
    // Sizes from one to five varint bytes, as in real messages.
    for (uint32_t& x : v) x = (random() >> 1) >> (random() % 31);
    return v;
  }();
  return values;
}

// The integer travels in the pointer's own bits. The result is never a real address and must not
// be dereferenced.
void* Int(intptr_t v) { return reinterpret_cast<void*>(v); }

// One Do with a single integer argument (or none).
int Call(void* h, int method, intptr_t value = 0, bool withArgument = false) {
  // The array has one slot more than there are arguments, because a result comes back in the slot
  // after the last argument.
  void* args[2] = {Int(value), nullptr};
  int lens[2] = {0, 0};
  return Velquor_GRPC_Do(h, method, withArgument ? 1 : 0, args, lens, nullptr);
}

// The result is read from args[argc]: slot 0 for a call without argument, slot 1 for a call with
// one. Callers without an argument pass 0, so a slot the call leaves alone reads as 0. The return
// value is the status and stays separate from out.
int CallResult(void* h, int method, intptr_t argument, bool withArgument, intptr_t& out) {
  void* args[2] = {Int(argument), nullptr};
  int lens[2] = {0, 0};
  const int argc = withArgument ? 1 : 0;
  const int rc = Velquor_GRPC_Do(h, method, argc, args, lens, nullptr);
  out = reinterpret_cast<intptr_t>(args[argc]);
  return rc;
}

enum class Kind { kVarint, kFixed32, kPacked };

// The message of the values written through the C interface; its bytes.
std::string OursEncode(Kind kind) {
  void* h = Velquor_GRPC_Create(nullptr, nullptr, 0);
  Call(h, VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE);
  if (kind == Kind::kPacked) {
    // A packed field has its number written once, and the elements between the begin and end calls
    // follow without tags of their own.
    Call(h, VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, 4, true);
    Call(h, VELQUOR_GRPC_METHOD_BEGINWRITEPACKED);
    for (uint32_t v : Values()) Call(h, VELQUOR_GRPC_METHOD_WRITEINT32, static_cast<int32_t>(v), true);
    Call(h, VELQUOR_GRPC_METHOD_ENDWRITEPACKED);
  } else {
    // Fields 1, 7 and 4 have to agree with the tags in PeerEncode and the numbers in CodecEncode,
    // since the benchmarks compare whole messages byte by byte.
    const int field = kind == Kind::kVarint ? 1 : 7;
    const int method = kind == Kind::kVarint ? VELQUOR_GRPC_METHOD_WRITEINT32 : VELQUOR_GRPC_METHOD_WRITEFIXED32;
    for (uint32_t v : Values()) {
      Call(h, VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, field, true);
      Call(h, method, static_cast<int32_t>(v), true);
    }
  }
  Call(h, VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE);
  int length = 0;
  const char* data = static_cast<const char*>(Velquor_GRPC_Get(h, VELQUOR_GRPC_PROP_MESSAGEDATA, 0, &length, nullptr));
  // The bytes are copied by length, as a message may contain zero bytes, and before the object
  // that handed out the pointer is destroyed.
  std::string bytes(data, static_cast<size_t>(length));
  Velquor_GRPC_Destroy(h);
  return bytes;
}

std::string PeerEncode(Kind kind) {
  std::string bytes;
  {
    // The inner block matters: the coded stream hands back its unused buffer space only when it is
    // destroyed, so the string has its final length only after the block closes.
    pio::StringOutputStream stream(&bytes);
    pio::CodedOutputStream out(&stream);
    if (kind == Kind::kPacked) {
      // The length of a packed field precedes its elements, so the values are walked twice, first
      // to add up their sizes. The values 5 and 300 would give 1 + 2 = 3.
      size_t size = 0;
      for (uint32_t v : Values()) size += pio::CodedOutputStream::VarintSize32(v);
      // A tag is the field number shifted left by three, with the wire type in the low bits. Field
      // 4 with type 2 (length-delimited) gives 34, field 1 with type 0 (varint) gives 8, and field
      // 7 with type 5 (four fixed bytes) gives 61. All are below 128 and take one byte.
      out.WriteTag(4 << 3 | 2);
      out.WriteVarint32(static_cast<uint32_t>(size));
      for (uint32_t v : Values()) out.WriteVarint32(v);
    } else if (kind == Kind::kVarint) {
      for (uint32_t v : Values()) {
        out.WriteTag(1 << 3);
        out.WriteVarint32(v);
      }
    } else {
      for (uint32_t v : Values()) {
        out.WriteTag(7 << 3 | 5);
        out.WriteLittleEndian32(v);
      }
    }
  }
  return bytes;
}

// A fresh object holding message (loaded as the "MessageDataHex" setting).
void* LoadedObject(const std::string& message) {
  void* h = Velquor_GRPC_Create(nullptr, nullptr, 0);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex = "MessageDataHex=";
  hex.reserve(hex.size() + message.size() * 2);
  // The unsigned type is needed: with a signed char, bytes from 0x80 up would shift to a negative
  // index into kDigits. The byte 0xAC becomes "ac".
  for (unsigned char c : message) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  void* args[2] = {hex.data(), nullptr};
  int lens[2] = {0, 0};
  Velquor_GRPC_Do(h, VELQUOR_GRPC_METHOD_CONFIG, 1, args, lens, nullptr);
  return h;
}

// The sum of the values read back through the C interface, from the start
// of the object's message to its end.
uint64_t OursDecode(void* h, Kind kind) {
  uint64_t sum = 0;
  intptr_t value = 0;
  // Decode reads the same object again in every round, so each read has to begin by going back to
  // the start of the message.
  Call(h, VELQUOR_GRPC_METHOD_BEGINREADMESSAGE);
  if (kind == Kind::kPacked) {
    CallResult(h, VELQUOR_GRPC_METHOD_READFIELDNUMBER, 0, false, value);
    intptr_t count = 0;
    // The result is used as the number of elements, not of bytes, and bounds the loop below.
    CallResult(h, VELQUOR_GRPC_METHOD_BEGINREADPACKED, 0, true, count);
    for (intptr_t i = 0; i < count; ++i) {
      CallResult(h, VELQUOR_GRPC_METHOD_READINT32, 0, false, value);
      // Adding the low 32 bits as unsigned matches the uint32_t values PeerDecode adds. A million
      // values below 2^31 sum to less than 2^51, so the total cannot wrap.
      sum += static_cast<uint32_t>(value);
    }
    Call(h, VELQUOR_GRPC_METHOD_ENDREADPACKED);
    // After the packed field one more field number is read, which brings the reader to the end of
    // the message, as the last pass of the loop in the other branch does.
    CallResult(h, VELQUOR_GRPC_METHOD_READFIELDNUMBER, 0, false, value);
  } else {
    const int method = kind == Kind::kVarint ? VELQUOR_GRPC_METHOD_READINT32 : VELQUOR_GRPC_METHOD_READFIXED32;
    for (;;) {
      intptr_t field = 0;
      // Protobuf field numbers start at 1, so a 0 can stand for the end of the message. An error
      // ends the loop as well.
      if (CallResult(h, VELQUOR_GRPC_METHOD_READFIELDNUMBER, 0, false, field) != 0 || field == 0) break;
      CallResult(h, method, 0, false, value);
      sum += static_cast<uint32_t>(value);
    }
  }
  // A sum of 0 stands for failure: it differs from the peer's sum in the check before timing, and
  // the timed lambda treats it as a failed run.
  if (Call(h, VELQUOR_GRPC_METHOD_ENDREADMESSAGE) != 0) return 0;
  return sum;
}

uint64_t PeerDecode(const std::string& message, Kind kind) {
  pio::CodedInputStream in(reinterpret_cast<const uint8_t*>(message.data()), static_cast<int>(message.size()));
  uint64_t sum = 0;
  uint32_t value = 0;
  if (kind == Kind::kPacked) {
    in.ReadTag();
    uint32_t length = 0;
    in.ReadVarint32(&length);
    // The limit confines the reads to the bytes of the packed field, so the loop stops at its end
    // and not at the end of the input. PopLimit puts the previous limit back.
    const pio::CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(length));
    while (in.BytesUntilLimit() > 0 && in.ReadVarint32(&value)) sum += value;
    in.PopLimit(limit);
  } else {
    // ReadTag returns 0 at the end of the input. Other tags are not looked at, because each of
    // these messages holds a single kind of field and kind already says how to read it.
    while (in.ReadTag() != 0) {
      if (kind == Kind::kVarint ? in.ReadVarint32(&value) : in.ReadLittleEndian32(&value)) sum += value;
    }
  }
  return sum;
}

const char* KindName(Kind kind) { return kind == Kind::kVarint ? "varint" : kind == Kind::kFixed32 ? "fixed32" : "packed"; }

void Encode(benchmark::State& state, Kind kind) {
  // Times are taken only when both sides yield identical bytes. This comparison also builds
  // Values() before the first timed round.
  if (OursEncode(kind) != PeerEncode(kind)) {
    state.SkipWithError("the messages differ");
    return;
  }
  for (auto _ : state) {
    RunInterleaved(state, 5, [&] { return !OursEncode(kind).empty(); }, [&] { return !PeerEncode(kind).empty(); });
  }
  state.SetLabel(KindName(kind));
}

void Decode(benchmark::State& state, Kind kind) {
  const std::string message = PeerEncode(kind);
  // Loading the bytes is not decoding: the object is loaded once and read
  // from its start in every round.
  void* h = LoadedObject(message);
  // Equal sums show that both sides read the same values. This branch does not return, so the
  // object is destroyed below on either path.
  if (OursDecode(h, kind) != PeerDecode(message, kind)) {
    state.SkipWithError("the values differ");
  } else {
    for (auto _ : state) {
      RunInterleaved(state, 5, [&] { return OursDecode(h, kind) != 0; },
                     [&] { return PeerDecode(message, kind) != 0; });
    }
  }
  Velquor_GRPC_Destroy(h);
  state.SetLabel(KindName(kind));
}

// The library's codec itself, without the C interface around each value.
std::string CodecEncode(Kind kind) {
  velquor::ProtobufMessage m;
  bool outermost = false;
  m.BeginWriteMessage();
  if (kind == Kind::kPacked) {
    m.WriteFieldNumber(4);
    m.BeginWritePacked();
    for (uint32_t v : Values()) m.WriteInt32(static_cast<int32_t>(v));
    m.EndWritePacked();
  } else {
    for (uint32_t v : Values()) {
      // The number goes before every value here, since outside a packed field each value carries
      // its own tag.
      m.WriteFieldNumber(kind == Kind::kVarint ? 1 : 7);
      kind == Kind::kVarint ? m.WriteInt32(static_cast<int32_t>(v)) : m.WriteFixed32(static_cast<int32_t>(v));
    }
  }
  // The flag is an output that nothing here reads; it exists only because the call takes it.
  m.EndWriteMessage(outermost);
  return std::string(m.buffer.Data(), static_cast<size_t>(m.buffer.Length()));
}

// The message is taken by reference and was loaded beforehand, so repeated calls time only the
// reading. BeginReadMessage has to come first to start over from its first byte.
uint64_t CodecDecode(velquor::ProtobufMessage& m, Kind kind) {
  uint64_t sum = 0;
  int32_t value = 0, field = 0;
  m.BeginReadMessage();
  if (kind == Kind::kPacked) {
    int32_t count = 0;
    m.ReadFieldNumber(field);
    m.BeginReadPacked(0, count);
    for (int32_t i = 0; i < count; ++i) {
      m.ReadInt32(value);
      sum += static_cast<uint32_t>(value);
    }
    m.EndReadPacked();
    m.ReadFieldNumber(field);
  } else {
    // Reading stops on an error or on field number 0; EndReadMessage then decides whether the sum
    // counts.
    while (m.ReadFieldNumber(field) == 0 && field != 0) {
      kind == Kind::kVarint ? m.ReadInt32(value) : m.ReadFixed32(value);
      sum += static_cast<uint32_t>(value);
    }
  }
  return m.EndReadMessage() == 0 ? sum : 0;
}

void CodecEncodeBench(benchmark::State& state, Kind kind) {
  if (CodecEncode(kind) != PeerEncode(kind)) {
    state.SkipWithError("the messages differ");
    return;
  }
  for (auto _ : state) {
    RunInterleaved(state, 5, [&] { return !CodecEncode(kind).empty(); }, [&] { return !PeerEncode(kind).empty(); });
  }
  state.SetLabel(KindName(kind));
}

void CodecDecodeBench(benchmark::State& state, Kind kind) {
  const std::string message = PeerEncode(kind);
  velquor::ProtobufMessage m;
  // Loaded once, before the check and the rounds, as Decode does with its object. The string lives
  // to the end of the function, so it outlasts every read.
  m.TakeReceived(message.data(), static_cast<int32_t>(message.size()));
  if (CodecDecode(m, kind) != PeerDecode(message, kind)) {
    state.SkipWithError("the values differ");
    return;
  }
  for (auto _ : state) {
    RunInterleaved(state, 5, [&] { return CodecDecode(m, kind) != 0; }, [&] { return PeerDecode(message, kind) != 0; });
  }
  state.SetLabel(KindName(kind));
}

// One iteration is fixed because the loop body already runs a whole comparison of both sides;
// otherwise the library would repeat that comparison until its minimum time was reached.
BENCHMARK_CAPTURE(CodecEncodeBench, varint, Kind::kVarint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecEncodeBench, fixed32, Kind::kFixed32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecEncodeBench, packed, Kind::kPacked)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecDecodeBench, varint, Kind::kVarint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecDecodeBench, fixed32, Kind::kFixed32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CodecDecodeBench, packed, Kind::kPacked)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, varint, Kind::kVarint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, fixed32, Kind::kFixed32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, packed, Kind::kPacked)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, varint, Kind::kVarint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, fixed32, Kind::kFixed32)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, packed, Kind::kPacked)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Unary calls --------------------------------------------------------------------

std::string PeerFile(const char* name) { return std::string(VELQUOR_SOURCE_DIR) + "/tests/peers/" + name; }

// The schema compiled for python3-protobuf and the server on it.
struct Server {
  // Each step that fails returns early and leaves port at 0, which UnaryCalls takes as "not
  // started". The pattern is a writable array because mkdtemp replaces the X's in place.
  Server() {
    char pattern[] = "/tmp/vqgrpcbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    // Stored at once, so that the destructor removes the directory even when a later step fails.
    // If mkdtemp itself fails, dir stays empty and nothing is removed.
    dir = pattern;
    const std::string proto = PeerFile("grpc_echo.proto");
    const std::string command = "protoc -I" + std::string(VELQUOR_SOURCE_DIR) + "/tests/peers --python_out=" + dir +
                                " " + proto + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    if (!process.Start({"/usr/bin/python3", PeerFile("grpc_echo_peer.py"), "--module", dir, "--lifetime", "600"},
                       dir + "/server.out")) {
      return;
    }
    // The server announces its port in its output, so the number is known only once that line has
    // appeared.
    port = process.WaitForNumberAfter("PORT ");
  }
  ~Server() {
    // The server is stopped before its directory goes, since the compiled module and its output
    // file lie there.
    process.Stop();
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  std::string dir;
  velquor::peer_test::PeerProcess process;
  int port = 0;
};

// One call: the request written, posted, the reply's name read by path.
bool OurCall(void* h, const std::string& url) {
  // The object is reused for every call, so each request is written from a new begin to its end
  // before it is posted. Field 1 is the name and field 3 holds 42, matching name='bench' and
  // big=42 in the peer's script.
  Call(h, VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE);
  Call(h, VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, 1, true);
  void* args[2] = {const_cast<char*>("bench"), nullptr};
  int lens[2] = {0, 0};
  Velquor_GRPC_Do(h, VELQUOR_GRPC_METHOD_WRITESTRING, 1, args, lens, nullptr);
  Call(h, VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, 3, true);
  Call(h, VELQUOR_GRPC_METHOD_WRITEINT32, 42, true);
  Call(h, VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE);
  args[0] = const_cast<char*>(url.c_str());
  if (Velquor_GRPC_Do(h, VELQUOR_GRPC_METHOD_POST, 1, args, lens, nullptr) != 0) return false;
  // The path selects field 1 of the reply, so the string is read without walking the message.
  Velquor_GRPC_Set(h, VELQUOR_GRPC_PROP_XPATH, 0, "/1", 0);
  // The slot still holds the URL. Cleared, it stays null if no string comes back, and the test
  // below then reports a failed call.
  args[0] = nullptr;
  Velquor_GRPC_Do(h, VELQUOR_GRPC_METHOD_READSTRING, 0, args, lens, nullptr);
  return args[0] != nullptr && std::string(static_cast<const char*>(args[0])) == "hello bench";
}

// Seconds of kCalls calls by the python3-grpcio client on one channel
// (after one call that opens it); negative on failure.
double PeerCalls(const Server& server) {
  const std::string script = server.dir + "/client.py";
  FILE* f = std::fopen(script.c_str(), "w");
  if (f == nullptr) return -1;
  // The three arguments fill the module directory, the port and the call count, in that order. The
  // script takes the time itself, after its first call, so starting Python and importing the
  // modules is not counted.
  std::fprintf(f,
               "import sys, time, grpc\nsys.path.insert(0, '%s')\nimport grpc_echo_pb2 as pb\n"
               "channel = grpc.insecure_channel('127.0.0.1:%d')\n"
               "say = channel.unary_unary('/vq.Echo/Say', request_serializer=pb.Sample.SerializeToString,"
               " response_deserializer=pb.Sample.FromString)\n"
               "say(pb.Sample(name='bench', big=42))\nstart = time.monotonic()\n"
               "for i in range(%d):\n  assert say(pb.Sample(name='bench', big=42)).name == 'hello bench'\n"
               "print(time.monotonic() - start)\n",
               server.dir.c_str(), server.port, kCalls);
  std::fclose(f);
  FILE* pipe = popen(("/usr/bin/python3 " + script).c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // pclose comes first in the condition, so the child is waited for even when no line was read. A
  // failed assert in the script gives a nonzero exit and therefore -1.
  return pclose(pipe) == 0 && read ? std::atof(line) : -1;
}

// Seconds of kCalls calls of a fresh object with its default settings (which
// keep the connection: one for all calls) after one call that opens it;
// negative on failure.
double OurCalls(const Server& server) {
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/vq.Echo/Say";
  void* h = Velquor_GRPC_Create(nullptr, nullptr, 0);
  bool ok = OurCall(h, url);
  // The clock starts after the first call, as in the peer's script, so opening the connection is
  // left out on both sides.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; ok && i < kCalls; ++i) ok = OurCall(h, url);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Velquor_GRPC_Destroy(h);
  return ok ? seconds : -1;
}

void UnaryCalls(benchmark::State& state) {
  Server server;
  if (server.port == 0) {
    state.SkipWithError(("python3-grpcio server did not start: " + server.process.Why()).c_str());
    return;
  }
  std::vector<double> ours, peer, ratios;
  for (auto _ : state) {
    for (int round = 0; round < velquor::bench::kPairedRounds; ++round) {
      // The sides swap places each round so that a drift in the machine's speed does not favour
      // one of them. In round 1 the peer runs first: a is its time and b is ours, and the next two
      // lines sort them back into o and p.
      const double a = round % 2 == 0 ? OurCalls(server) : PeerCalls(server);
      const double b = round % 2 == 0 ? PeerCalls(server) : OurCalls(server);
      const double o = round % 2 == 0 ? a : b;
      const double p = round % 2 == 0 ? b : a;
      // This catches the -1 of a failed run and also keeps a zero out of the division below.
      if (o <= 0 || p <= 0) {
        state.SkipWithError("a run of calls failed");
        return;
      }
      ours.push_back(o);
      peer.push_back(p);
      // Above 1 means ours is faster: 3 s for the peer against 1.5 s for us gives 2.
      ratios.push_back(p / o);
    }
  }
  // The ratio is formed within each round and summarised afterwards. ours_s and peer_s are
  // separate medians, so dividing them need not give the same figure.
  const velquor::bench::Ratio ratio = velquor::bench::RatioOf(ratios);
  state.counters["ratio"] = ratio.median;
  state.counters["ratio_min"] = ratio.low;
  state.counters["ratio_max"] = ratio.high;
  state.counters["rounds"] = ratio.rounds;
  state.counters["ours_s"] = velquor::bench::Median(ours);
  state.counters["peer_s"] = velquor::bench::Median(peer);
  state.counters["calls"] = kCalls;
}
BENCHMARK(UnaryCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      // This tests for a prefix, so anything appended to the benchmark's name does not matter.
      const bool calls = name.rfind("UnaryCalls", 0) == 0;
      velquor::bench::PrintRatio(24, name, ratio,
                                 calls ? "python3-grpcio client, 10000 unary calls on one connection"
                                       : "libprotobuf CodedOutputStream/CodedInputStream, 10^6 values");
    });
  });
}
