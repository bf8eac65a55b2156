// The MIME component object and its exported functions, Velquor_MIME_*.
#include <cstdint>
#include <span>

#include "codec/mime/mime_engine.h"
#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "velquor/data/mime.h"

namespace velquor {

// Error codes and encoding numbers cross the exported interface untranslated: the PartEncoding row
// casts the caller's number straight into SetPartEncoding and returns GetPartEncoding as it is.
// The build stops here if the engine's constants and the public ones drift apart.
static_assert(kMimeInvalidPartIndex == VELQUOR_ERR_INDEX_CHECK);
static_assert(kMime7Bit == VELQUOR_MIME_ENCODING_7BIT && kMimeQuotedPrintable == VELQUOR_MIME_ENCODING_QUOTEDPRINTABLE &&
              kMimeBase64 == VELQUOR_MIME_ENCODING_BASE64 && kMime8Bit == VELQUOR_MIME_ENCODING_8BIT &&
              kMimeBinary == VELQUOR_MIME_ENCODING_BINARY && kMimeUuencode == VELQUOR_MIME_ENCODING_UUENCODE &&
              kMimeUnknown == VELQUOR_MIME_ENCODING_UNKNOWN);

namespace {

// The host's streams: one callback stream for each stream method and one per
// part index for PartInputStream.
using E = WithHostStreams<MimeEngine>;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Short forms for the two tables below, filling in the MIME component for the id and name that
// open each row. Both are undefined again right after the tables.
#define PROP(NAME, name) VELQUOR_PROP(MIME, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(MIME, NAME, name)

// The last entry of an indexed property's row. It is a function, not a constant, because
// SetPartCount and SetMessageHeaderCount change the counts at run time. Rows with nullptr in that
// place have a getter and a setter that ignore their index.
int PartCount(E& e) { return e.GetPartCount(); }
int HeaderCount(E& e) { return e.GetMessageHeaderCount(); }

// A part getter's text; its error (280) is the code of the Get.
int PartText(E& e, PV& out, const char* text) {
  // The getter has already run by now, as its call is the `text` argument. The engine is passed
  // along instead of its error code because C++ leaves the order of evaluating arguments open: a
  // code passed beside the getter call could be read before the getter sets it.
  Text(out, text);
  return e.lastErrorCode;
}

int GetDecodedString(E& e, int i, PV& out) {
  // These starting values give the caller an empty text with a valid pointer if the engine returns
  // an error without setting them; `out` is filled whatever rc is.
  const char* data = "";
  int length = 0;
  const int rc = e.GetPartDecodedString(i, data, length);
  out.data = data;
  out.length = length;
  return rc;
}

int GetDecodedFile(E& e, int i, PV& out) {
  // Unlike GetPartDecodedString, this call returns the path itself and leaves its code in
  // lastErrorCode, so it has to run before the code is read.
  const char* path = e.GetPartDecodedFile(i);
  Text(out, path);
  return e.lastErrorCode;
}

// Sets the ids of part input streams apart from the stream methods, which pass their bare method
// id to TakeHostStream. The part index is added from bit 16 upwards, so each part gets an id of
// its own.
constexpr int kPartStreamBase = 0x40000000;

// One row per property: id and name, kind, getter, setter, count function. The lambdas capture
// nothing and reach all state through the engine argument. A nullptr setter, as for PartSize,
// marks a property that can only be read.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(BOUNDARY, "Boundary"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Boundary.Data()); },
     [](E& e, int, const PV& v) { return e.SetBoundary(v.data); }, nullptr},
    {PROP(CONTENTTYPE, "ContentType"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ContentType.Data()); },
     [](E& e, int, const PV& v) { return e.SetContentType(v.data); }, nullptr},
    {PROP(CONTENTTYPEATTR, "ContentTypeAttr"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ContentTypeAttr.Data()); },
     [](E& e, int, const PV& v) { return e.SetContentTypeAttr(v.data); }, nullptr},
    {PROP(MESSAGE, "Message"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       // Points into the engine's own buffer without a copy, so the pointer holds only until
       // Message changes. The length goes with it because a message may contain zero bytes, where
       // a C string would end.
       o.data = e.Message.Data();
       o.length = e.Message.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return e.SetMessage(v.data, v.length); }, nullptr},
    {PROP(MESSAGEHEADERCOUNT, "MessageHeaderCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.GetMessageHeaderCount()); },
     [](E& e, int, const PV& v) { return e.SetMessageHeaderCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(MESSAGEHEADERFIELD, "MessageHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetMessageHeaderField(i)); },
     [](E& e, int i, const PV& v) { return e.SetMessageHeaderField(i, v.data); }, HeaderCount},
    {PROP(MESSAGEHEADERVALUE, "MessageHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetMessageHeaderValue(i)); },
     [](E& e, int i, const PV& v) { return e.SetMessageHeaderValue(i, v.data); }, HeaderCount},
    {PROP(MESSAGEHEADERSSTRING, "MessageHeadersString"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MessageHeadersString.Data()); },
     [](E& e, int, const PV& v) { return e.SetMessageHeadersString(v.data); }, nullptr},
    {PROP(PARTCOUNT, "PartCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetPartCount()); },
     [](E& e, int, const PV& v) { return e.SetPartCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(PARTCONTENTDISPOSITION, "PartContentDisposition"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartContentDisposition(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartContentDisposition(i, v.data); }, PartCount},
    {PROP(PARTCONTENTDISPOSITIONATTR, "PartContentDispositionAttr"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartContentDispositionAttr(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartContentDispositionAttr(i, v.data); }, PartCount},
    {PROP(PARTCONTENTID, "PartContentId"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartContentId(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartContentId(i, v.data); }, PartCount},
    {PROP(PARTCONTENTTYPE, "PartContentType"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartContentType(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartContentType(i, v.data); }, PartCount},
    {PROP(PARTCONTENTTYPEATTR, "PartContentTypeAttr"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartContentTypeAttr(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartContentTypeAttr(i, v.data); }, PartCount},
    {PROP(PARTDECODEDFILE, "PartDecodedFile"), PropertyKind::kString, GetDecodedFile,
     [](E& e, int i, const PV& v) { return e.SetPartDecodedFile(i, v.data); }, PartCount},
    {PROP(PARTDECODEDSTRING, "PartDecodedString"), PropertyKind::kBytes, GetDecodedString,
     [](E& e, int i, const PV& v) { return e.SetPartDecodedString(i, v.data, v.length); }, PartCount},
    {PROP(PARTENCODING, "PartEncoding"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetPartEncoding(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartEncoding(i, static_cast<int>(v.number)); }, PartCount},
    {PROP(PARTFILENAME, "PartFileName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartFileName(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartFileName(i, v.data); }, PartCount},
    {PROP(PARTHEADERS, "PartHeaders"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartHeaders(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartHeaders(i, v.data); }, PartCount},
    {PROP(PARTNAME, "PartName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return PartText(e, o, e.GetPartName(i)); },
     [](E& e, int i, const PV& v) { return e.SetPartName(i, v.data); }, PartCount},
    {PROP(PARTINPUTSTREAM, "PartInputStream"), PropertyKind::kPointer, [](E&, int, PV& o) { return Number(o, 0); },
     [](E& e, int i, const PV& v) {
       DataStream* stream = nullptr;
       // For a pointer property, v.data carries the host's stream pointer itself and not text,
       // hence the cast. With part index 2 the id is 0x40000000 + 0x20000 plus the property's id.
       const int rc = e.TakeHostStream(const_cast<char*>(v.data),
                                       (i << 16) + VELQUOR_MIME_PROP_PARTINPUTSTREAM + kPartStreamBase, stream);
       // SetPartInputStream is reached only with a stream that was taken successfully; otherwise
       // the code of TakeHostStream is the answer. The getter of this row gives 0 whatever was
       // set.
       return rc != kOk ? rc : e.SetPartInputStream(i, stream);
     },
     PartCount},
    {PROP(PARTSIZE, "PartSize"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, static_cast<int32_t>(e.GetPartSize(i))); }, nullptr, PartCount},
};

// Makes the same engine call as the PartDecodedString getter, but takes the index from the first
// argument. Method rows have no count function, so the index goes to the engine as given.
int DecodePartMethod(E& e, MethodCall& c) {
  const char* data = "";
  int length = 0;
  const int rc = e.GetPartDecodedString(c.Int(0), data, length);
  c.ReturnBytes(data, length);
  return rc;
}

int DecodePartToFileMethod(E& e, MethodCall& c) {
  // The decoding happens inside this argument, so lastErrorCode must be read in a later statement.
  c.ReturnText(e.GetPartDecodedFile(c.Int(0)));
  return e.lastErrorCode;
}

// The file and string variants differ only in the action constant given to PerformAction and take
// no arguments from the call. The stream variants first turn the host's pointer into a DataStream
// and then call the engine directly.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DECODEFROMFILE, "DecodeFromFile"), [](E& e, MethodCall&) { return e.PerformAction(kMimeDecodeFile); }},
    {METHOD(DECODEFROMSTREAM, "DecodeFromStream"),
     [](E& e, MethodCall& c) {
       DataStream* stream = nullptr;
       // The method's own id names the stream, so decoding and encoding each have a separate one.
       const int rc = e.TakeHostStream(c.Pointer(0), VELQUOR_MIME_METHOD_DECODEFROMSTREAM, stream);
       return rc != kOk ? rc : e.DecodeFromStream(stream);
     }},
    {METHOD(DECODEFROMSTRING, "DecodeFromString"), [](E& e, MethodCall&) { return e.PerformAction(kMimeDecodeString); }},
    {METHOD(DECODEPART, "DecodePart"), DecodePartMethod},
    {METHOD(DECODEPARTTOFILE, "DecodePartToFile"), DecodePartToFileMethod},
    {METHOD(ENCODETOFILE, "EncodeToFile"), [](E& e, MethodCall&) { return e.PerformAction(kMimeEncodeFile); }},
    {METHOD(ENCODETOSTREAM, "EncodeToStream"),
     [](E& e, MethodCall& c) {
       DataStream* stream = nullptr;
       const int rc = e.TakeHostStream(c.Pointer(0), VELQUOR_MIME_METHOD_ENCODETOSTREAM, stream);
       return rc != kOk ? rc : e.EncodeToStream(stream);
     }},
    {METHOD(ENCODETOSTRING, "EncodeToString"), [](E& e, MethodCall&) { return e.PerformAction(kMimeEncodeString); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(RESETDATA, "ResetData"), [](E& e, MethodCall&) { return e.ResetData(); }},
};

#undef PROP
#undef METHOD

}  // namespace

// Ties the engine type to its tables under the names the export macro at the end works with. It
// has static members only.
struct MimeComponent {
  static constexpr char kName[] = "MIME";
  using Engine = E;
  // Config has no row in kMethods and is given separately. The long macro is needed because METHOD
  // is undefined by this point.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(MIME, CONFIG, "Config");
  // The spans take their size from the arrays, so a new row needs no change here.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return mime_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    // The reset comes first so that whatever it leaves in the four texts is emptied afterwards.
    // The exported Reset method calls ResetComponent alone, without these clears.
    e.ResetComponent();
    e.Boundary.Clear();
    e.ContentType.Clear();
    e.ContentTypeAttr.Clear();
    e.MessageHeadersString.Clear();
  }
};

}  // namespace velquor

// Stands outside the namespace, hence the qualified name, and after MimeComponent, which must be
// complete here.
VELQUOR_DEFINE_COMPONENT_EXPORTS(MIME, velquor::MimeComponent)
