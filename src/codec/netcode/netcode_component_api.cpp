// The NetCode component object and its exported functions, Velquor_NetCode_*.
#include <cstdint>
#include <span>

#include "codec/netcode/netcode_engine.h"
#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "velquor/data/netcode.h"

namespace velquor {

namespace {

// The host's input and output streams.
using E = WithHostStreams<NetCodeEngine>;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Shorthands for the two tables below, undefined again after them.
#define PROP(NAME, name) VELQUOR_PROP(NETCODE, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(NETCODE, NAME, name)

// Copies nothing: out receives the pointer that the field returns, so it must be used before the
// field changes. The length goes along because the bytes may contain zeros.
int Bytes(PV& out, const ByteString& data) {
  out.data = data.Data();
  out.length = data.Length();
  return kOk;
}

// A text or byte store; 200 with "Out of memory." when no text is set yet.
int Store(E& e, ByteString& field, const void* data, int length) {
  if (field.Assign(data, length) == kOk) return kOk;
  if (e.lastErrorText.IsEmpty()) e.SetOutOfMemoryText(kOutOfMemory);
  return kOutOfMemory;
}

// A null value is stored as empty text. The length comes from strlen and not from v.length, so the
// text ends at its first NUL.
int StoreText(E& e, ByteString& field, const PV& v) {
  const char* text = v.data != nullptr ? v.data : "";
  return Store(e, field, text, static_cast<int>(std::strlen(text)));
}

// Each row gives the member's id, its kind, a getter and a setter. A null setter, as for FileCnt,
// leaves a property without a way to write it. FileCnt reports partCounter + 1, so it reads 1
// while the counter is still at zero. The byte properties pass v.length on, while the file names
// go through StoreText.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(DECODEDDATA, "DecodedData"), PropertyKind::kBytes, [](E& e, int, PV& o) { return Bytes(o, e.DecodedData); },
     [](E& e, int, const PV& v) { return Store(e, e.DecodedData, v.data, v.length); }, nullptr},
    {PROP(DECODEDFILE, "DecodedFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.DecodedFile.Data()); },
     [](E& e, int, const PV& v) { return StoreText(e, e.DecodedFile, v); }, nullptr},
    {PROP(ENCODEDDATA, "EncodedData"), PropertyKind::kBytes, [](E& e, int, PV& o) { return Bytes(o, e.EncodedData); },
     [](E& e, int, const PV& v) { return Store(e, e.EncodedData, v.data, v.length); }, nullptr},
    {PROP(ENCODEDFILE, "EncodedFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.EncodedFile.Data()); },
     [](E& e, int, const PV& v) { return StoreText(e, e.EncodedFile, v); }, nullptr},
    {PROP(FILECNT, "FileCnt"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.partCounter + 1); },
     nullptr, nullptr},
    {PROP(FILENAME, "FileName"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.FileName.Data()); },
     [](E& e, int, const PV& v) { return StoreText(e, e.FileName, v); }, nullptr},
    {PROP(FORMAT, "Format"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Format); },
     [](E& e, int, const PV& v) -> int {
       // Any number is accepted here; the range is checked when Encode or Decode runs, before an
       // output is opened.
       e.Format = static_cast<int32_t>(v.number);
       return kOk;
     },
     nullptr},
    {PROP(MODE, "Mode"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Mode); },
     [](E& e, int, const PV& v) { return e.SetMode(v.data); }, nullptr},
    {PROP(OVERWRITE, "Overwrite"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Overwrite); },
     [](E& e, int, const PV& v) -> int {
       // Matters only for runs that use a file, since Transform hands it to the file streams
       // alone.
       e.Overwrite = static_cast<uint8_t>(v.number);
       return kOk;
     },
     nullptr},
    {PROP(PROGRESSSTEP, "ProgressStep"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ProgressStep); },
     [](E& e, int, const PV& v) -> int {
       // Transform passes the step on as a 16-bit number to the source, the side that reports
       // progress; 0 to 65535 arrive unchanged.
       e.ProgressStep = static_cast<int32_t>(v.number);
       return kOk;
     },
     nullptr},
};

// Every Do stores its result; 200 without a text gets "Out of memory.".
int Finish(E& e, int rc) {
  if (rc == kOutOfMemory && e.lastErrorText.IsEmpty()) e.SetOutOfMemoryText(rc);
  return rc;
}

// Encode and Decode differ only in the action code. Both pass through Finish, while the resets
// return their result directly.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DECODE, "Decode"), [](E& e, MethodCall&) { return Finish(e, e.PerformAction(kNetCodeDecode)); }},
    {METHOD(ENCODE, "Encode"), [](E& e, MethodCall&) { return Finish(e, e.PerformAction(kNetCodeEncode)); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(RESETDATA, "ResetData"), [](E& e, MethodCall&) { return e.ResetData(); }},
    {METHOD(SETINPUTSTREAM, "SetInputStream"),
     [](E& e, MethodCall& c) {
       // While this stream is set, Transform reads from it and ignores the input file and the
       // input data field.
       return e.TakeHostStream(c.Pointer(0), VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, e.inputStream);
     }},
    {METHOD(SETOUTPUTSTREAM, "SetOutputStream"),
     [](E& e, MethodCall& c) {
       // While this stream is set, the result goes there, and neither the output file nor the
       // output data field is written.
       return e.TakeHostStream(c.Pointer(0), VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM, e.outputStream);
     }},
};

#undef PROP
#undef METHOD

}  // namespace

// Ties the engine type to its tables and defaults for the export macro below. It has static
// members only and holds no state.
struct NetCodeComponent {
  static constexpr char kName[] = "NetCode";
  using Engine = E;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(NETCODE, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return netcode_events::kAll; }
  // Covers the file names, format, mode, overwrite flag and progress step; data buffers, host
  // streams and configuration settings stay as they are. Mode becomes "0755" here, while the
  // engine's own resets write "755", so the text read back depends on which ran last.
  static void ApplyDefaults(Engine& e) {
    e.DecodedFile.Clear();
    e.EncodedFile.Clear();
    e.FileName.Clear();
    e.Format = 0;
    e.SetMode("0755");
    e.Overwrite = 0;
    e.ProgressStep = 1;
  }
};

}  // namespace velquor

// Stands at global scope, which is why the component's name is qualified.
VELQUOR_DEFINE_COMPONENT_EXPORTS(NetCode, velquor::NetCodeComponent)
