// The MX component object and its exported functions, Velquor_MX_*.
#include <cstdint>
#include <span>

#include "directory/dns/mx_resolver_engine.h"
#include "foundation/frame/component_api.h"
#include "velquor/directory/mx.h"

namespace velquor {

namespace {

using E = MxResolverEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Publishes the MX engine as a component: two constexpr tables bind member ids and names to small
// lambdas that call the engine, and MxComponent hands these tables, the events and the defaults to
// the export macro at the end. The tables hold no state; whatever a call changes is in the engine
// object passed to the lambda.
#define PROP(NAME, name) VELQUOR_PROP(MX, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(MX, NAME, name)

// Idle, MailServer and Status have a null setter and are read-only. DNSServer is set through
// SetDnsServer, which keeps the stored name and the socket's remote host in step. Setters of
// engine functions without a code return 0.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(DNSPORT, "DNSPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(DNSSERVER, "DNSServer"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.DNSServer.CStr()); },
     [](E& e, int, const PV& v) { return e.SetDnsServer(v.data); }, nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsIdle()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MAILSERVER, "MailServer"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.MailServer.CStr()); }, nullptr, nullptr},
    {PROP(REQUESTID, "RequestId"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RequestId); },
     [](E& e, int, const PV& v) { e.SetRequestId(static_cast<int32_t>(v.number)); return 0; }, nullptr},
    {PROP(STATUS, "Status"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Status.CStr()); }, nullptr,
     nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { e.SetTimeout(static_cast<int32_t>(v.number), true); return 0; }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESOLVE, "Resolve"), [](E& e, MethodCall& c) { return e.Resolve(c.Text(0)); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct MxComponent {
  static constexpr char kName[] = "MX";
  using Engine = MxResolverEngine;
  // Config has its own id here and no entry in kMethods.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(MX, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return mx_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    // Reset returns early when its base class fails and then leaves Timeout alone; setting it here
    // gives the default in that case too.
    e.SetTimeout(kDnsDefaultTimeout, true);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(MX, velquor::MxComponent)
