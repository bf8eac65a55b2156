/* The IPInfo component (Velquor_IPInfo_*): host names, addresses and the
 * machine's IPv4 adapters. Its property, method and event numbers, its result
 * codes and its fourteen functions. */
#ifndef VELQUOR_IPINFO_H
#define VELQUOR_IPINFO_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One record per IPv4 address of the machine, read at creation and by
 * Reset; AdapterIndex picks the record the Adapter properties read. Setting
 * HostName or HostAddress (or the ResolveName and ResolveAddress methods)
 * looks the text up at once; each lookup of a text that is not empty raises
 * RequestComplete once, with 0 or the code of its failure (134, 135, 136)
 * and its text. Properties this platform cannot serve read empty (or 0)
 * with the last error text "Feature not available."; their sets and
 * methods answer 306.
 *
 * Config names beside those of every socket component (common.h), query
 * only, of the current adapter:
 *   "AdapterMetric"     the interface metric
 *   "AdapterMTU"        the interface MTU
 *   "AdapterBroadcast"  the broadcast address the system reports */
#define VELQUOR_IPINFO_PROP_ADAPTERBROADCASTADDRESS 1 /* text, read only: computed from the address and the mask */
#define VELQUOR_IPINFO_PROP_ADAPTERCOUNT 2 /* int, read only: the local adapters (IPv4 addresses) */
#define VELQUOR_IPINFO_PROP_ADAPTERDESCRIPTION 3 /* text, read only: the adapter's description */
#define VELQUOR_IPINFO_PROP_ADAPTERDEVICEINDEX 4 /* int, read only: the system's interface index */
#define VELQUOR_IPINFO_PROP_ADAPTERDHCPENABLED 5 /* bool, read only: the adapter's address came by DHCP */
#define VELQUOR_IPINFO_PROP_ADAPTERDHCPSERVER 6 /* text, read only: its DHCP server */
#define VELQUOR_IPINFO_PROP_ADAPTERDNSSERVERS 7 /* text, read only: its DNS servers */
#define VELQUOR_IPINFO_PROP_ADAPTERGATEWAY 8 /* text, read only: its gateway */
#define VELQUOR_IPINFO_PROP_ADAPTERINDEX 9 /* int, 0: the adapter the Adapter properties read (0..AdapterCount-1) */
#define VELQUOR_IPINFO_PROP_ADAPTERIPADDRESS 10 /* text, read only: its IPv4 address */
#define VELQUOR_IPINFO_PROP_ADAPTERIPV6ADDRESS 11 /* text, read only: its IPv6 address */
#define VELQUOR_IPINFO_PROP_ADAPTERIPV6LINKLOCALADDRESS 12 /* text, read only: its IPv6 link-local address */
#define VELQUOR_IPINFO_PROP_ADAPTERLEASEEXPIRES 13 /* text, read only: its DHCP lease end */
#define VELQUOR_IPINFO_PROP_ADAPTERLEASEOBTAINED 14 /* text, read only: its DHCP lease start */
#define VELQUOR_IPINFO_PROP_ADAPTERNAME 15 /* text, read only: the adapter's name */
#define VELQUOR_IPINFO_PROP_ADAPTEROTHERIPADDRESSES 16 /* text, read only: its other addresses */
#define VELQUOR_IPINFO_PROP_ADAPTERPHYSICALADDRESS 17 /* text, read only: its hardware address */
#define VELQUOR_IPINFO_PROP_ADAPTERPRIMARYWINSSERVER 18 /* text, read only: "" (no WINS here) */
#define VELQUOR_IPINFO_PROP_ADAPTERSECONDARYWINSSERVER 19 /* text, read only: "" (no WINS here) */
#define VELQUOR_IPINFO_PROP_ADAPTERSTATUS 20 /* text, read only: its state ("UP" ...) */
#define VELQUOR_IPINFO_PROP_ADAPTERSUBNETMASK 21 /* text, read only: its subnet mask */
#define VELQUOR_IPINFO_PROP_ADAPTERTYPE 22 /* text, read only: its kind */
#define VELQUOR_IPINFO_PROP_ADAPTERUSESWINS 23 /* bool, read only: false (no WINS here) */
#define VELQUOR_IPINFO_PROP_ADAPTERZONEID 24 /* int, read only: its IPv6 scope id */
#define VELQUOR_IPINFO_PROP_ARPPROXY 25 /* bool, read only: false */
#define VELQUOR_IPINFO_PROP_DHCPSCOPE 26 /* text, read only: "" */
#define VELQUOR_IPINFO_PROP_DNSENABLED 27 /* bool, read only: name resolution has servers */
#define VELQUOR_IPINFO_PROP_DNSSERVER 28 /* text, read only: the first DNS server */
#define VELQUOR_IPINFO_PROP_DOMAINNAME 29 /* text, read only: the machine's domain */
#define VELQUOR_IPINFO_PROP_HOSTADDRESS 30 /* text, "": an address; a Set resolves it into HostName */
#define VELQUOR_IPINFO_PROP_HOSTALIASES 31 /* text, read only: the aliases of the last name resolved */
#define VELQUOR_IPINFO_PROP_HOSTNAME 32 /* text, "": a host name; a Set resolves it into HostAddress */
#define VELQUOR_IPINFO_PROP_LOCALHOST 33 /* text, read only: the machine's name */
#define VELQUOR_IPINFO_PROP_NODETYPE 34 /* text, read only: "" */
#define VELQUOR_IPINFO_PROP_OTHERADDRESSES 35 /* text, read only: the other addresses of the last name resolved */
#define VELQUOR_IPINFO_PROP_OTHERDNSSERVERS 36 /* text, read only: the DNS servers after the first */
#define VELQUOR_IPINFO_PROP_PENDINGREQUESTS 37 /* int, 0: asynchronous requests not yet answered */
#define VELQUOR_IPINFO_PROP_REQUESTID 38 /* int, read only: the id of the last asynchronous request */
#define VELQUOR_IPINFO_PROP_ROUTINGENABLED 39 /* bool, read only: IP forwarding is on */
#define VELQUOR_IPINFO_PROP_SERVICEALIASES 40 /* text, read only: the aliases of the service */
#define VELQUOR_IPINFO_PROP_SERVICENAME 41 /* text, "": a service name; a Set looks up ServicePort */
#define VELQUOR_IPINFO_PROP_SERVICEPORT 42 /* int, 0: a port; a Set looks up ServiceName */
#define VELQUOR_IPINFO_PROP_SERVICEPROTOCOL 43 /* text, "": the protocol of the service lookups ("tcp", "udp") */
#define VELQUOR_IPINFO_METHOD_CONFIG 2 /* (string "Name=Value" or "Name") -> string: the settings named above */
#define VELQUOR_IPINFO_METHOD_DHCPRELEASE 3 /* (): not available here: 306 */
#define VELQUOR_IPINFO_METHOD_DHCPRENEW 4 /* (): not available here: 306 */
#define VELQUOR_IPINFO_METHOD_DISPLAYDNSCACHE 5 /* (): not available here: 306 */
#define VELQUOR_IPINFO_METHOD_DOEVENTS 6 /* (): one wait step; the answers of ResolveName and ResolveAddress with "UseAsync" arrive as RequestComplete */
#define VELQUOR_IPINFO_METHOD_FLUSHDNSCACHE 7 /* (): not available here: 306 */
#define VELQUOR_IPINFO_METHOD_GETMAC 8 /* (): not available here: 306 */
#define VELQUOR_IPINFO_METHOD_RESET 9 /* (): the adapter records read afresh, every setting back to its default */
#define VELQUOR_IPINFO_METHOD_RESOLVEADDRESS 10 /* (string address) -> string: the host name of an address */
#define VELQUOR_IPINFO_METHOD_RESOLVENAME 11 /* (string name) -> string: the addresses of a host name */
#define VELQUOR_IPINFO_EVENT_DNSCACHEENTRY 1 /* (text entryName, int recordType, int timeToLive, int dataLength, text section, text data, text description): raised by no operation here */
#define VELQUOR_IPINFO_EVENT_ERROR 2 /* (int errorCode, text description): an error outside a call's result */
#define VELQUOR_IPINFO_EVENT_REQUESTCOMPLETE 3 /* (int requestId, int statusCode, text description): an asynchronous ResolveName or ResolveAddress ended (requestId 0) */
#define VELQUOR_IPINFO_ERR_ADAPTER_QUERY 132    /* an adapter query failed (Error event) */
#define VELQUOR_IPINFO_ERR_UNKNOWN_HOST 134     /* "Could not resolve remote host: No such host is known." (no such host, no address for it, or an invalid IPv4 text) */
#define VELQUOR_IPINFO_ERR_TRY_AGAIN 135        /* the name service failed for now: try again later */
#define VELQUOR_IPINFO_ERR_LOOKUP_FAILED 136    /* any other failure of a lookup, with the resolver's text */
#define VELQUOR_IPINFO_ERR_NO_ADAPTER_LIST 137  /* "Adapter information is unavailable." */
#define VELQUOR_IPINFO_ERR_NOT_AVAILABLE 306    /* "Feature not available." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(IPInfo)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_IPINFO_H */
