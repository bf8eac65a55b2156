// The IPInfo component object and its exported functions, Velquor_IPInfo_*.
// The adapter, DNS, DHCP, WINS and service members that this platform has no
// source for answer "Feature not available.": reads give an empty value with
// that text and code 0, sets and methods give 306.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/ip_info/ip_info_engine.h"
#include "velquor/net/ipinfo.h"

namespace velquor {
namespace {

using E = IpInfoEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Both macros fill in the component's IPINFO prefix, so a table row gives just the upper-case part
// of the identifier and the public name. METHOD is used once more after the tables, for
// kConfigMethod.
#define PROP(NAME, name) VELQUOR_PROP(IPINFO, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(IPINFO, NAME, name)

// Reads, sets and methods share this one text, so a caller sees the same message whichever way it
// reaches such a member.
constexpr char kNotAvailable[] = "Feature not available.";

// Has the signature of a getter and so stands directly in the property table. It fills both the
// text and the number because it serves string, integer and boolean properties alike. Only the
// last error text tells the caller that the empty value is no real one.
int NotAvailable(E& e, int, PV& o) {
  e.SetLastErrorText(kNotAvailable);
  o.data = "";
  o.number = 0;
  return 0;
}

// The setter counterpart of NotAvailable. The value is ignored, and unlike a read the call fails
// with a code.
int Refuse(E& e, int, const PV&) { return e.SetError(VELQUOR_IPINFO_ERR_NOT_AVAILABLE, kNotAvailable); }

// The empty text is returned first, so a caller that reads the method's result in spite of the
// error finds an empty string.
int RefuseCall(E& e, MethodCall& c) {
  c.ReturnText("");
  return e.SetError(VELQUOR_IPINFO_ERR_NOT_AVAILABLE, kNotAvailable);
}

// Each row gives the identifier and name, the kind, the getter, the setter or nullptr, and a last
// slot that is null throughout. The lambdas capture nothing, so they convert to plain function
// pointers and the table can be constexpr. Adapter getters read the record chosen by AdapterIndex,
// so a caller sets that property first and then reads the others. Setting HostAddress or HostName
// runs a whole lookup inside the set, with its RequestComplete event, and replaces the results of
// the one before; HostName may then read back as the canonical name instead of the text that was
// set.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ADAPTERBROADCASTADDRESS, "AdapterBroadcastAddress"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetAdapterBroadcastAddress()); },
     nullptr, nullptr},
    {PROP(ADAPTERCOUNT, "AdapterCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetAdapterCount()); },
     nullptr, nullptr},
    {PROP(ADAPTERDESCRIPTION, "AdapterDescription"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERDEVICEINDEX, "AdapterDeviceIndex"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AdapterNumber(kAdapterDeviceIndex)); },
     nullptr, nullptr},
    {PROP(ADAPTERDHCPENABLED, "AdapterDHCPEnabled"), PropertyKind::kBool, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERDHCPSERVER, "AdapterDHCPServer"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERDNSSERVERS, "AdapterDNSServers"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERGATEWAY, "AdapterGateway"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERINDEX, "AdapterIndex"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetAdapterIndex()); },
     [](E& e, int, const PV& v) { return e.SetAdapterIndex(static_cast<int>(v.number)); }, nullptr},
    {PROP(ADAPTERIPADDRESS, "AdapterIPAddress"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.AdapterText(kAdapterAddress)); },
     nullptr, nullptr},
    {PROP(ADAPTERIPV6ADDRESS, "AdapterIPv6Address"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERIPV6LINKLOCALADDRESS, "AdapterIPv6LinkLocalAddress"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERLEASEEXPIRES, "AdapterLeaseExpires"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERLEASEOBTAINED, "AdapterLeaseObtained"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERNAME, "AdapterName"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.AdapterText(kAdapterName)); },
     nullptr, nullptr},
    {PROP(ADAPTEROTHERIPADDRESSES, "AdapterOtherIPAddresses"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERPHYSICALADDRESS, "AdapterPhysicalAddress"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERPRIMARYWINSSERVER, "AdapterPrimaryWINSServer"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERSECONDARYWINSSERVER, "AdapterSecondaryWINSServer"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERSTATUS, "AdapterStatus"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERSUBNETMASK, "AdapterSubnetMask"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.AdapterText(kAdapterMask)); },
     nullptr, nullptr},
    {PROP(ADAPTERTYPE, "AdapterType"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.AdapterText(kAdapterFlags)); },
     nullptr, nullptr},
    {PROP(ADAPTERUSESWINS, "AdapterUsesWINS"), PropertyKind::kBool, NotAvailable,
     nullptr, nullptr},
    {PROP(ADAPTERZONEID, "AdapterZoneId"), PropertyKind::kInt, NotAvailable,
     nullptr, nullptr},
    {PROP(ARPPROXY, "ARPProxy"), PropertyKind::kBool, NotAvailable,
     nullptr, nullptr},
    {PROP(DHCPSCOPE, "DHCPScope"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(DNSENABLED, "DNSEnabled"), PropertyKind::kBool, NotAvailable,
     nullptr, nullptr},
    {PROP(DNSSERVER, "DNSServer"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(DOMAINNAME, "DomainName"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(HOSTADDRESS, "HostAddress"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.HostAddress.Data()); },
     [](E& e, int, const PV& v) { return e.ResolveAddress(v.data); }, nullptr},
    {PROP(HOSTALIASES, "HostAliases"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.HostAliases.Data()); },
     nullptr, nullptr},
    {PROP(HOSTNAME, "HostName"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.HostName.Data()); },
     [](E& e, int, const PV& v) { return e.ResolveName(v.data); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     nullptr, nullptr},
    {PROP(NODETYPE, "NodeType"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(OTHERADDRESSES, "OtherAddresses"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.OtherAddresses.Data()); },
     nullptr, nullptr},
    {PROP(OTHERDNSSERVERS, "OtherDNSServers"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(PENDINGREQUESTS, "PendingRequests"), PropertyKind::kInt, NotAvailable,
     Refuse, nullptr},
    {PROP(REQUESTID, "RequestId"), PropertyKind::kInt, NotAvailable,
     nullptr, nullptr},
    {PROP(ROUTINGENABLED, "RoutingEnabled"), PropertyKind::kBool, NotAvailable,
     nullptr, nullptr},
    {PROP(SERVICEALIASES, "ServiceAliases"), PropertyKind::kString, NotAvailable,
     nullptr, nullptr},
    {PROP(SERVICENAME, "ServiceName"), PropertyKind::kString, NotAvailable,
     Refuse, nullptr},
    {PROP(SERVICEPORT, "ServicePort"), PropertyKind::kInt, NotAvailable,
     Refuse, nullptr},
    {PROP(SERVICEPROTOCOL, "ServiceProtocol"), PropertyKind::kString, NotAvailable,
     Refuse, nullptr},
};

// Four methods do work here: DoEvents, Reset, ResolveAddress and ResolveName; the other five are
// refused. Reset calls ResetComponent and not the engine's Reset, so the settings of the socket
// level stay as they are, while failed adapter queries do raise Error events. It also returns the
// code of the enumeration, which the engine's Reset would hide.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DHCPRELEASE, "DHCPRelease"), RefuseCall},
    {METHOD(DHCPRENEW, "DHCPRenew"), RefuseCall},
    {METHOD(DISPLAYDNSCACHE, "DisplayDNSCache"), RefuseCall},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       // Waits at most one round with the engine's own wait time. The result of the wait is
       // dropped, so the method reports 0 in any case.
       e.Wait(e.SelectWaitMillis, &e);
       return 0;
     }},
    {METHOD(FLUSHDNSCACHE, "FlushDNSCache"), RefuseCall},
    {METHOD(GETMAC, "GetMAC"), RefuseCall},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(RESOLVEADDRESS, "ResolveAddress"),
     [](E& e, MethodCall& c) {
       const char* out = "";
       const int rc = e.ResolveAddressToName(c.Text(0), out);
       // The text is handed over whether or not the lookup worked: after a failure out points to
       // the emptied HostName, and the code in rc tells the two apart. An empty argument gives an
       // empty text with code 0 and no event.
       c.ReturnText(out);
       return rc;
     }},
    {METHOD(RESOLVENAME, "ResolveName"),
     [](E& e, MethodCall& c) {
       const char* out = "";
       // Only the first address becomes the method's result. After an IPv4 lookup the further ones
       // can be read from OtherAddresses, and HostName and HostAliases are filled as well.
       const int rc = e.ResolveNameToAddress(c.Text(0), out);
       c.ReturnText(out);
       return rc;
     }},
};

}  // namespace

// Ties the engine type to its tables for the export macro at the end. It has static members only,
// and the spans refer to constexpr arrays that live as long as the program, so nothing has to be
// created or released.
struct IpInfoComponent {
  static constexpr char kName[] = "IPInfo";
  using Engine = IpInfoEngine;
  // Config has no row in kMethods; its identifier is given separately here.
  static constexpr MemberId kConfigMethod = METHOD(CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return ipinfo_events::kAll; }
  // Creation enumerates the adapters without Error events and selects the
  // first one (a machine without IPv4 adapters keeps index 0).
  static void ApplyDefaults(E& e) {
    // Reset must come first, as it fills the table that SetAdapterIndex checks the index against.
    e.Reset();
    e.SetAdapterIndex(0);
    // On a machine without adapters the call above leaves an "Invalid index" error, and a failed
    // enumeration leaves its own text. Clearing last lets a new object start without an error in
    // both cases.
    e.ClearLastError();
  }
};

}  // namespace velquor

// Stands outside the namespace, so the component type is named in full.
VELQUOR_DEFINE_COMPONENT_EXPORTS(IPInfo, velquor::IpInfoComponent)
