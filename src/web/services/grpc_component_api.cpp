// The GRPC component: GrpcClientEngine with the shared web-service members,
// its own rows and the exported functions Velquor_GRPC_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/grpc.h"
#include "web/services/grpc_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

VELQUOR_WEB_CHECK_IDS(GRPC, kGrpcMemberIds);
// Stops the build when one of these five public member numbers differs from its entry in
// kGrpcMemberIds. Without it, renumbering on one side only would still compile.
static_assert(VELQUOR_GRPC_PROP_AUTHORIZATION == kGrpcMemberIds.authorization &&
                  VELQUOR_GRPC_PROP_PARSEDHEADERCOUNT == kGrpcMemberIds.parsedHeaders &&
                  VELQUOR_GRPC_PROP_STATUSLINE == kGrpcMemberIds.statusLine &&
                  VELQUOR_GRPC_PROP_TRANSFERREDDATALIMIT == kGrpcMemberIds.transferredDataLimit &&
                  VELQUOR_GRPC_PROP_URL == kGrpcMemberIds.url,
              "GRPC: a shared request member is misnumbered");

namespace {

using E = GrpcClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// These short names exist only for the two tables below and are undefined again behind them. PROP
// and METHOD each yield the leading part of a row, so a hand-written row still has to add its
// remaining entries and its own comma.
#define PROP(NAME, name) VELQUOR_PROP(GRPC, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(GRPC, NAME, name)
// A WEB row stands in the table without a comma behind it, so the separator has to come from the
// expansion. A comma added after such a row would leave an empty element and break the
// initializer.
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(GRPC, MEMBER)

// A row gives the id and name, the kind, the getter and then the setter. nullptr in the setter's
// place marks a value with no write function here, such as Status or XCount. The lambdas capture
// nothing and work only on the engine passed in, so one constant table serves every instance.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(AUTHORIZATION)
    WEB(CONNECTED)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    {PROP(GRPCTIMEOUT, "GRPCTimeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GRPCTimeout); },
     [](E& e, int, const PV& v) {
       // The number is stored as a 32-bit value without a range test, and the row itself reports
       // success.
       e.GRPCTimeout = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    WEB(IDLE)
    {PROP(MESSAGEDATA, "MessageData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       // Hands out the message buffer itself together with its length, not a copy. The length is
       // needed because encoded messages may contain zero bytes. The pointer holds only until the
       // buffer is written to, replaced or cleared.
       o.data = e.message.buffer.Data();
       o.length = e.message.buffer.Length();
       return 0;
     },
     nullptr, nullptr},
    WEB(OTHERHEADERS)
    WEB(PARSEDHEADERS)
    WEB(PROXY)
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    {PROP(STATUS, "Status"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.statusText.CStr()); },
     nullptr, nullptr},
    {PROP(STATUSDESCRIPTION, "StatusDescription"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.statusDescription.CStr()); }, nullptr, nullptr},
    WEB(STATUSLINE)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(TRANSFERREDDATALIMIT)
    WEB(TRANSFERREDHEADERS)
    WEB(URL)
    {PROP(XCOUNT, "XCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.message.XCount()); },
     nullptr, nullptr},
    {PROP(XPATH, "XPath"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.message.XPathText()); },
     [](E& e, int, const PV& v) { return e.SetXPath(v.data); }, nullptr},
};

// A read of a 32-bit value: the value in the result entry on success.
#define READ_INT(NAME, name, op)                          \
  {METHOD(NAME, name), [](E& e, MethodCall& c) {          \
     int32_t value = 0;                                   \
     const int rc = e.op(value);                          \
     c.ReturnInt(rc == 0 ? value : 0);                    \
     return rc;                                           \
   }},
// A read of a 64-bit value into the 64-bit result slot; -1 without one.
#define READ_INT64(NAME, name, op)                        \
  {METHOD(NAME, name), [](E& e, MethodCall& c) {          \
     if (c.result == nullptr) return -1;                  \
     int64_t value = 0;                                   \
     const int rc = e.op(value);                          \
     c.ReturnInt64(rc == 0 ? value : 0);                  \
     return rc;                                           \
   }},
// A read that yields text. The pointer starts at "" and is replaced by "" again on failure, so the
// result entry gets a valid string whatever the operation did with its argument.
#define READ_TEXT(NAME, name, op)                         \
  {METHOD(NAME, name), [](E& e, MethodCall& c) {          \
     const char* text = "";                               \
     const int rc = e.op(text);                           \
     c.ReturnText(rc == 0 ? text : "");                   \
     return rc;                                           \
   }},
// An operation without arguments or result value: its return code is the whole answer.
#define CALL(NAME, name, op) {METHOD(NAME, name), [](E& e, MethodCall&) { return e.op(); }},
// The write rows take their value from argument 0 and pass the operation's code on unchanged.
#define WRITE_INT(NAME, name, op) {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.op(c.Int(0)); }},
#define WRITE_INT64(NAME, name, op) {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.op(c.Int64(0)); }},
// Serves strings and also WriteDouble and WriteFloat: floating-point numbers cross this interface
// as decimal text, in both directions.
#define WRITE_TEXT(NAME, name, op) {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.op(c.Text(0)); }},

// Rows are written out by hand where the shapes above don't fit: a result that is set on failure
// too, a yes/no answer, a fixed argument, or data with a length.
constexpr MethodInfo<E> kMethods[] = {
    CALL(BEGINREADMESSAGE, "BeginReadMessage", BeginReadMessage)
    {METHOD(BEGINREADPACKED, "BeginReadPacked"),
     [](E& e, MethodCall& c) {
       // The count is returned on failure as well, unlike in the READ_INT rows, which return 0
       // then. Starting at -1 keeps a failed open distinct from an empty packed field, whose count
       // is 0.
       int32_t count = -1;
       const int rc = e.BeginReadPacked(c.Int(0), count);
       c.ReturnInt(count);
       return rc;
     }},
    CALL(BEGINWRITEMESSAGE, "BeginWriteMessage", BeginWriteMessage)
    CALL(BEGINWRITEPACKED, "BeginWritePacked", BeginWritePacked)
    {METHOD(CALCAUTHORIZATION, "CalcAuthorization"), [](E& e, MethodCall&) { return e.BuildAuthorization(false); }},
    VELQUOR_WEB_METHOD(GRPC, DOEVENTS)
    CALL(ENDREADMESSAGE, "EndReadMessage", EndReadMessage)
    CALL(ENDREADPACKED, "EndReadPacked", EndReadPacked)
    CALL(ENDWRITEMESSAGE, "EndWriteMessage", EndWriteMessage)
    CALL(ENDWRITEPACKED, "EndWritePacked", EndWritePacked)
    {METHOD(HASXPATH, "HasXPath"),
     [](E& e, MethodCall& c) {
       // A path that does not resolve is an answer, not a failed call: the result is 0 and so is
       // the return code. Callers have to look at the result.
       c.ReturnInt(e.HasXPath(c.Text(0)) ? 1 : 0);
       return 0;
     }},
    VELQUOR_WEB_METHOD(GRPC, INTERRUPT)
    {METHOD(POST, "Post"), [](E& e, MethodCall& c) { return e.PostCall(c.Text(0)); }},
    READ_INT(READBOOL, "ReadBool", ReadBool)
    {METHOD(READBYTES, "ReadBytes"),
     [](E& e, MethodCall& c) {
       // Pointer and length go back as a pair. On failure both are reset, so that a length is not
       // combined with data it does not belong to.
       const char* data = "";
       int32_t length = 0;
       const int rc = e.ReadBytes(data, length);
       c.ReturnBytes(rc == 0 ? data : "", rc == 0 ? length : 0);
       return rc;
     }},
    READ_TEXT(READDOUBLE, "ReadDouble", ReadDouble)
    READ_INT(READFIELDNUMBER, "ReadFieldNumber", ReadFieldNumber)
    READ_INT(READFIXED32, "ReadFixed32", ReadFixed32)
    READ_INT64(READFIXED64, "ReadFixed64", ReadFixed64)
    READ_TEXT(READFLOAT, "ReadFloat", ReadFloat)
    READ_INT(READINT32, "ReadInt32", ReadInt32)
    READ_INT64(READINT64, "ReadInt64", ReadInt64)
    READ_INT(READSINT32, "ReadSint32", ReadSint32)
    READ_INT64(READSINT64, "ReadSint64", ReadSint64)
    CALL(READSKIP, "ReadSkip", ReadSkip)
    READ_TEXT(READSTRING, "ReadString", ReadString)
    CALL(RESET, "Reset", ResetComponent)
    {METHOD(TRYXPATH, "TryXPath"),
     [](E& e, MethodCall& c) {
       // Answers like HasXPath, with the return code fixed at 0, but is the variant that moves: on
       // success the message's reader stays at the path.
       c.ReturnInt(e.TryXPath(c.Text(0)) ? 1 : 0);
       return 0;
     }},
    WRITE_INT(WRITEBOOL, "WriteBool", WriteBool)
    {METHOD(WRITEBYTES, "WriteBytes"),
     [](E& e, MethodCall& c) {
       // Bytes fills in length, so it is called in a statement of its own. Nested in the
       // WriteBytes call, length could be read before it was set, since C++ leaves the order of
       // arguments open.
       int length = 0;
       const char* data = c.Bytes(0, &length);
       return e.WriteBytes(data, length);
     }},
    WRITE_TEXT(WRITEDOUBLE, "WriteDouble", WriteDouble)
    WRITE_INT(WRITEFIELDNUMBER, "WriteFieldNumber", WriteFieldNumber)
    WRITE_INT(WRITEFIXED32, "WriteFixed32", WriteFixed32)
    WRITE_INT64(WRITEFIXED64, "WriteFixed64", WriteFixed64)
    WRITE_TEXT(WRITEFLOAT, "WriteFloat", WriteFloat)
    WRITE_INT(WRITEINT32, "WriteInt32", WriteInt32)
    WRITE_INT64(WRITEINT64, "WriteInt64", WriteInt64)
    WRITE_INT(WRITESINT32, "WriteSint32", WriteSint32)
    WRITE_INT64(WRITESINT64, "WriteSint64", WriteSint64)
    WRITE_TEXT(WRITESTRING, "WriteString", WriteString)
};

#undef WRITE_TEXT
#undef WRITE_INT64
#undef WRITE_INT
#undef CALL
#undef READ_TEXT
#undef READ_INT64
#undef READ_INT
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The compile-time description that ComponentApi and the export macro are instantiated with. It
// has static members only and holds no state; what belongs to an instance lives in the engine.
struct GrpcComponent {
  static constexpr char kName[] = "GRPC";
  using Engine = GrpcClientEngine;
  // Config has no row in kMethods; its id and name are supplied separately here.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(GRPC, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return GrpcEvents::kAll; }
  // The shared HTTP defaults go in first, so the GRPC settings after them have the last word. An
  // empty path is set through SetXPath, the same way as a host's write to the property.
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.GRPCTimeout = 0;
    e.SetXPath("");
  }
};

using GrpcComponentApi = ComponentApi<GrpcComponent>;

}  // namespace velquor

// Stands outside the namespace, hence the qualified name of the component.
VELQUOR_DEFINE_COMPONENT_EXPORTS(GRPC, velquor::GrpcComponent)
