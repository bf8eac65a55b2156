// The resolver calls over getaddrinfo, gethostbyname_r and friends.
#include "platform/sockets/name_resolution.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace platform {
namespace {

// getaddrinfo of host for one family; the first result goes to copy.
template <class Copy>
int FirstAddress(const char* host, int family, int flags, int socketType, Copy copy) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_flags = flags;
  hints.ai_socktype = socketType;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(host, nullptr, &hints, &list);
  if (rc != 0) return rc;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family == family && a->ai_addr != nullptr) {
      copy(a->ai_addr);
      break;
    }
  }
  ::freeaddrinfo(list);
  return 0;
}

}  // namespace

int ResolveIPv6(const char* host, int flags, int socketType, sockaddr_in6& out) {
  return FirstAddress(host, AF_INET6, flags, socketType, [&out](const sockaddr* a) {
    out.sin6_addr = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
    out.sin6_scope_id = reinterpret_cast<const sockaddr_in6*>(a)->sin6_scope_id;
  });
}

int ResolveIPv4(const char* host, int flags, int socketType, uint32_t& out) {
  return FirstAddress(host, AF_INET, flags, socketType, [&out](const sockaddr* a) {
    out = reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr;
  });
}

int LookUpHostIPv4(const char* host, uint32_t& out) {
  hostent entry{};
  hostent* result = nullptr;
  char buffer[4096];
  int herr = 0;
  int rc = ::gethostbyname_r(host, &entry, buffer, sizeof(buffer), &result, &herr);
  if (rc != 0 || result == nullptr) return herr != 0 ? herr : HOST_NOT_FOUND;
  if (result->h_addrtype != AF_INET || result->h_addr_list == nullptr || result->h_addr_list[0] == nullptr) {
    return NO_ADDRESS;
  }
  std::memcpy(&out, result->h_addr_list[0], sizeof(out));
  return 0;
}

const char* ResolverErrorText(int code) { return ::gai_strerror(code); }

bool ParseIPv4Literal(const char* text, uint32_t& out) {
  in_addr a{};
  if (text == nullptr || ::inet_aton(text, &a) == 0) return false;
  out = a.s_addr;
  return true;
}

bool IsIPv6Literal(const char* text) {
  if (text == nullptr) return false;
  char host[INET6_ADDRSTRLEN + 1];
  const char* zone = std::strchr(text, '%');
  const std::size_t length = zone != nullptr ? static_cast<std::size_t>(zone - text) : std::strlen(text);
  if (length >= sizeof(host)) return false;
  std::memcpy(host, text, length);
  host[length] = 0;
  in6_addr a{};
  return ::inet_pton(AF_INET6, host, &a) == 1;
}

int ParseAddressLiteral(const char* text, uint8_t out[16]) {
  if (text == nullptr) return 0;
  if (::inet_pton(AF_INET, text, out) == 1) return 4;
  return ::inet_pton(AF_INET6, text, out) == 1 ? 16 : 0;
}

unsigned InterfaceIndex(const char* name) { return name != nullptr ? ::if_nametoindex(name) : 0; }

int LookUpAddressName(const sockaddr* address, socklen_t length, char* out, int size) {
  if (size <= 0) return EAI_OVERFLOW;
  out[0] = 0;
  const int rc = ::getnameinfo(address, length, out, static_cast<socklen_t>(size), nullptr, 0, NI_NAMEREQD);
  if (rc != 0) out[0] = 0;
  return rc;
}

const char* FormatIPv6(const sockaddr_in6& address, char* out, int size) {
  if (out == nullptr || size < 1) return "";
  out[0] = 0;
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof(address), out, static_cast<socklen_t>(size),
                    nullptr, 0, NI_NUMERICHOST) != 0) {
    out[0] = 0;
  }
  return out;
}

int HostName(char* out, int size) {
  if (out == nullptr || size < 1) return 0;
  if (::gethostname(out, static_cast<std::size_t>(size)) != 0) {
    out[0] = 0;
    return LastSystemError();
  }
  out[size - 1] = 0;
  return 0;
}

}  // namespace platform
}  // namespace velquor
