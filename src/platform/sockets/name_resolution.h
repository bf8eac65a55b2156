// Name resolution and address texts: the resolver calls of the connection
// layer. Resolver results keep the resolver's own codes: getaddrinfo's (the
// GNU C library's negative EAI_ values) and gethostbyname's h_errno values
// (1 host not found, 2 try again, 3 no recovery, 4 no address).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace velquor {
namespace platform {

// The first IPv6 address of host (getaddrinfo, family AF_INET6, the flags and
// socket type given) into out's address; the rest of out is left alone.
// 0 or the getaddrinfo code.
int ResolveIPv6(const char* host, int flags, int socketType, sockaddr_in6& out);
// The first IPv4 address of host (getaddrinfo, AF_INET) in network order.
// 0 or the getaddrinfo code.
int ResolveIPv4(const char* host, int flags, int socketType, uint32_t& out);
// The first IPv4 address of host by the host database (gethostbyname), in
// network order. 0 or the h_errno value.
int LookUpHostIPv4(const char* host, uint32_t& out);
// The resolver's text for a getaddrinfo code.
const char* ResolverErrorText(int code);

// A dotted IPv4 address (the forms inet_aton reads) into out, in network
// order. False when the text is no such address.
bool ParseIPv4Literal(const char* text, uint32_t& out);
// True when the text is a numeric IPv6 address, optionally followed by '%'
// and a zone.
bool IsIPv6Literal(const char* text);
// The address bytes of a strict numeric address: dotted-quad IPv4 (4 bytes)
// or IPv6 without a zone (16 bytes), into out; the byte count, or 0 when the
// text is neither.
int ParseAddressLiteral(const char* text, uint8_t out[16]);
// The index of a network interface, 0 when there is none by that name.
unsigned InterfaceIndex(const char* name);

// The numeric text of an IPv6 address (getnameinfo) into out (size bytes).
// Returns out; an empty text when it cannot be formatted.
const char* FormatIPv6(const sockaddr_in6& address, char* out, int size);
// The host name of an address (reverse lookup, getnameinfo with a name
// required) into out (size bytes). 0 or the getaddrinfo code.
int LookUpAddressName(const sockaddr* address, socklen_t length, char* out, int size);
// The machine's host name into out (size bytes). 0 or a code.
int HostName(char* out, int size);

}  // namespace platform
}  // namespace velquor
