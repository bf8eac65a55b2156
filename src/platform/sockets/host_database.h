// The host lookups of the IP information engine: the host database
// (gethostbyname, gethostbyaddr), getaddrinfo in the IPv6 family with the
// numeric text of the result, reverse lookups by getnameinfo, and the
// machine's IPv4 interface list with the per-interface queries.
#pragma once

#include <cstdint>

#include "platform/text_output.h"

namespace velquor {
namespace platform {

// Where one answer of the host database goes: the official name, the
// addresses as dotted quads and the aliases. A lookup empties all three first.
struct HostEntryOutput {
  TextOutput& name;
  TextListOutput& addresses;
  TextListOutput& aliases;
};

// gethostbyname(name). 0, 200, or the h_errno value (1 host not found, 2 try
// again, 3 no recovery, 4 no address).
int LookUpHostByName(const char* name, const HostEntryOutput& out);
// gethostbyaddr of an IPv4 address in network order. 0, 200 or the h_errno
// value.
int LookUpHostByAddress(uint32_t address, const HostEntryOutput& out);
// The text of an h_errno value of the two lookups above.
const char* HostDatabaseErrorText(int code);

// getaddrinfo(host, family AF_INET6, SOCK_STREAM, flags): the numeric text of
// the first address (with "%" and the scope id when it has one) and, with
// AI_CANONNAME among the flags, the canonical name. 0, or the getaddrinfo
// code; found is false when the resolver gave no result and no error.
int ResolveIPv6Text(const char* host, int flags, TextOutput& address, TextOutput& canonicalName, bool& found);
// The host name of a numeric address text by a reverse lookup (getnameinfo
// with NI_NAMEREQD). 0 or the getaddrinfo code.
int ReverseLookUp(const char* address, TextOutput& name);

// The IPv4 interface addresses (SIOCGIFCONF over the query socket fd), in
// the system's order: two items per address, the interface name and the
// dotted quad. 0, 200, or 137 when the system gives no list.
int ListIPv4Interfaces(int fd, TextListOutput& namesAndAddresses);
// The queries of one named interface over the query socket (an AF_INET stream
// socket); each sets its text (empty first), or returns false when the system
// refuses it.
bool InterfaceFlagsText(int fd, const char* name, TextOutput& out);
// The system's index of the interface (if_nametoindex), in decimal.
bool InterfaceDeviceIndex(int fd, const char* name, TextOutput& out);
bool InterfaceNetmask(int fd, const char* name, TextOutput& out);
bool InterfaceMetric(int fd, const char* name, TextOutput& out);
bool InterfaceMtu(int fd, const char* name, TextOutput& out);
bool InterfaceBroadcast(int fd, const char* name, TextOutput& out);

}  // namespace platform
}  // namespace velquor
