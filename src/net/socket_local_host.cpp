// The local host of the socket level, name resolution into addresses and
// address texts.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "net/socket_component_base.h"
#include "platform/sockets/host_database.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {
namespace {

bool IsUnspecified(const sockaddr_in6& a) { return IN6_IS_ADDR_UNSPECIFIED(&a.sin6_addr); }

}  // namespace

int SocketComponentBase::str2ipv6addr(const char* text, sockaddr_in6* out, int flags, int socketType) {
  *out = sockaddr_in6{};
  out->sin6_family = AF_INET6;
  if (text == nullptr || *text == 0) return 0;
  // "host%interface": the interface's index becomes the scope id.
  ByteString host;
  const char* zone = std::strchr(text, '%');
  if (zone != nullptr) {
    host.Assign(text, static_cast<int>(zone - text));
  } else {
    host.Assign(text);
  }
  int rc = platform::ResolveIPv6(host.Data(), flags, socketType, *out);
  if (rc != 0) return rc;
  if (zone != nullptr) out->sin6_scope_id = platform::InterfaceIndex(zone + 1);
  return 0;
}

int SocketComponentBase::ResolveIPv4(const char* text, uint32_t* out, int flags, int socketType) {
  *out = 0;
  if (text == nullptr || *text == 0) return 0;
  int rc = platform::ResolveIPv4(text, flags, socketType, *out);
  if (rc != 0) SetLastErrorText(platform::ResolverErrorText(rc));
  return rc;
}

int SocketComponentBase::LookUpHostIPv4(const char* text, uint32_t* out) {
  *out = 0;
  const int rc = platform::LookUpHostIPv4(text, *out);
  return rc == 0 ? 0 : SetError(rc, platform::HostDatabaseErrorText(rc));
}

const char* SocketComponentBase::FormatIPv4Address(uint32_t address) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  std::snprintf(dottedQuadText, sizeof(dottedQuadText), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return dottedQuadText;
}

const char* SocketComponentBase::FormatIPv6Address(const sockaddr_in6* address, char out[60]) {
  return platform::FormatIPv6(*address, out, 60);
}

int SocketComponentBase::SetLocalHost(const char* name) {
  ClearLastError();
  localIPv4 = 0;
  localIPv6 = sockaddr_in6{};
  localIPv6.sin6_family = AF_INET6;
  if (name == nullptr || *name == 0) {
    LocalHostText.Clear();
    return 0;
  }
  int rc = LocalHostText.Assign(name);
  if (rc != 0) return rc;
  if (UseIPv6Int == kIPv6ResolveFallback) {
    if (str2ipv6addr(name, &localIPv6, 0, 0) == 0) {
      UseIPv6 = true;
      return 0;
    }
    UseIPv6 = false;
  } else if (UseIPv6) {
    return str2ipv6addr(name, &localIPv6, 0, 0);
  }
  if (platform::ParseIPv4Literal(name, localIPv4)) return 0;
  localIPv4 = 0;
  return platform::LookUpHostIPv4(name, localIPv4);
}

const char* SocketComponentBase::GetLocalHostSetting() { return LocalHostText.Data(); }

const char* SocketComponentBase::GetLocalHost() {
  if (UseIPv6 && !IsUnspecified(localIPv6)) return FormatIPv6Address(&localIPv6, ipv6Text);
  if (localIPv4 == 0) {
    int rc = platform::HostName(hostNameText, sizeof(hostNameText));
    if (rc != 0) SetSystemErrorText(rc);
    return hostNameText;
  }
  return FormatIPv4Address(localIPv4);
}

const char* SocketComponentBase::GetLocalAddress() {
  if (UseIPv6) return FormatIPv6Address(&localIPv6, ipv6Text);
  const char* name = GetLocalHost();
  uint32_t address = 0;
  if (platform::ParseIPv4Literal(name, address)) return FormatIPv4Address(address);
  if (platform::LookUpHostIPv4(name, address) != 0) return name;
  return FormatIPv4Address(address);
}

}  // namespace velquor
