// The DNS component object and its exported functions, Velquor_DNS_*.
#include <cstdint>
#include <span>

#include "directory/dns/dns_resolver_engine.h"
#include "foundation/frame/component_api.h"
#include "velquor/directory/dns.h"

namespace velquor {

namespace {

using E = DnsResolverEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Both macros fill in the DNS token, so a table row gives just its constant name and public
// spelling. They are undefined after the tables and cannot be used further down.
#define PROP(NAME, name) VELQUOR_PROP(DNS, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(DNS, NAME, name)

// Stands in the last slot of the rows that describe one record out of many. Rows with nullptr
// there have accessors that ignore their index argument.
int CountRecords(E& e) { return e.RecordCount(); }

// A field value (or the raw data, field -1) handed out from the scratch.
int FieldBytes(E& e, int i, int field, PV& o) {
  // The output borrows the scratch string's memory, so it holds only until the scratch is written
  // again. Pointer and length are set even when rc is an error; a caller has to look at rc first.
  const int rc = e.GetFieldValue(i, field, *o.scratch);
  o.data = o.scratch->Data();
  o.length = o.scratch->Length();
  return rc;
}

// Each row ends with a getter, a setter and a count function; a null setter means the row offers
// no way to write. Setters that can refuse a value return the engine's code, while those that just
// store one return 0. RecordFieldValue reads the field chosen by the engine's single
// RecordFieldIndex, so that index must be set before the value is read; RecordData passes -1
// instead and does not depend on it.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(DNSPORT, "DNSPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(DNSSERVER, "DNSServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.DNSServer.CStr()); },
     [](E& e, int, const PV& v) { return e.SetDnsServer(v.data); }, nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsIdle()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(PROTOCOL, "Protocol"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Protocol); },
     [](E& e, int, const PV& v) { return e.SetProtocol(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(QUERYTYPE, "QueryType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.QueryType); },
     [](E& e, int, const PV& v) { e.QueryType = static_cast<int32_t>(v.number); return 0; }, nullptr},
    {PROP(RECORDCOUNT, "RecordCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RecordCount()); },
     nullptr, nullptr},
    {PROP(RECORDDOMAIN, "RecordDomain"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRecordDomain(i, *o.scratch)); }, nullptr, CountRecords},
    {PROP(RECORDFIELDCOUNT, "RecordFieldCount"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetRecordFieldCount(i)); }, nullptr, CountRecords},
    {PROP(RECORDFIELDINDEX, "RecordFieldIndex"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.RecordFieldIndex); },
     [](E& e, int i, const PV& v) { return e.SetRecordFieldIndex(i, static_cast<int32_t>(v.number)); },
     CountRecords},
    {PROP(RECORDFIELDNAME, "RecordFieldName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRecordFieldName(i)); }, nullptr, CountRecords},
    {PROP(RECORDFIELDVALUE, "RecordFieldValue"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) { return FieldBytes(e, i, e.RecordFieldIndex, o); }, nullptr, CountRecords},
    {PROP(RECORDDATA, "RecordData"), PropertyKind::kBytes, [](E& e, int i, PV& o) { return FieldBytes(e, i, -1, o); },
     nullptr, CountRecords},
    {PROP(RECORDTYPE, "RecordType"), PropertyKind::kInt, [](E& e, int i, PV& o) { return Number(o, e.GetRecordType(i)); },
     nullptr, CountRecords},
    {PROP(RECORDTYPENAME, "RecordTypeName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, dns_message::FieldTypeName(e.GetRecordType(i))); }, nullptr,
     CountRecords},
    {PROP(RECORDTTL, "RecordTTL"), PropertyKind::kInt, [](E& e, int i, PV& o) { return Number(o, e.GetRecordTTL(i)); },
     nullptr, CountRecords},
    {PROP(RECORDSOURCE, "RecordSource"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RecordSource); },
     [](E& e, int, const PV& v) { return e.SetRecordSource(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(RECURSIVE, "Recursive"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Recursive); },
     [](E& e, int, const PV& v) { e.Recursive = v.number != 0; return 0; }, nullptr},
    {PROP(REQUESTID, "RequestId"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RequestId); },
     [](E& e, int, const PV& v) { e.SetRequestId(static_cast<int32_t>(v.number)); return 0; }, nullptr},
    {PROP(STATUS, "Status"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Status.CStr()); }, nullptr,
     nullptr},
    {PROP(STATUSCODE, "StatusCode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.StatusCode); },
     nullptr, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { e.SetTimeout(static_cast<int32_t>(v.number), true); return 0; }, nullptr},
};

// The lambda's result is the method's return code. Reset is the one that translates: a nonzero
// engine result becomes 0, and zero becomes 1.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(GETFIELDVALUE, "GetFieldValue"), [](E& e, MethodCall& c) {
       // The value is kept in the engine, not in a local, so the pointer passed to ReturnText
       // stays valid after the lambda returns. The next GetFieldValue call on this engine works in
       // the same string.
       ByteString& value = e.fieldValueResult;
       const int rc = e.GetFieldValueByName(c.Int(0), c.Text(1), value);
       // Runs whether or not the lookup succeeded, so the return code, not the text, tells the two
       // apart.
       c.ReturnText(value.CStr());
       return rc;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(QUERY, "Query"), [](E& e, MethodCall& c) { return e.Query(c.Text(0)); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
};

#undef PROP
#undef METHOD

}  // namespace

// Gathers as static members what the export macro at the end of the file is given for this
// component: its engine type, tables and defaults. It holds no data per object.
struct DnsComponent {
  static constexpr char kName[] = "DNS";
  using Engine = DnsResolverEngine;
  // Written with the full macro because METHOD is already undefined here. It is kept apart from
  // kMethods, which has no Config row.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(DNS, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return dns_events::kAll; }
  // Reset runs first, so the protocol and timeout set after it are what the engine is left with.
  // The results of these calls are not looked at.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.SetProtocol(kDnsUdp);
    e.SetTimeout(kDnsDefaultTimeout, true);
  }
};

}  // namespace velquor

// Stands outside the namespace, so the type is named in full.
VELQUOR_DEFINE_COMPONENT_EXPORTS(DNS, velquor::DnsComponent)
