// Host database lookups, getaddrinfo texts and the IPv4 interface queries.
#include "platform/sockets/host_database.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace velquor {
namespace platform {
namespace {

int FillEntry(const hostent* h, const HostEntryOutput& out) {
  out.name.SetText(h->h_name);
  if (h->h_addrtype == AF_INET && h->h_addr_list != nullptr) {
    for (char** a = h->h_addr_list; *a != nullptr; ++a) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, *a, text, sizeof(text));
      if (out.addresses.AddText(text) != 0) return 200;
    }
  }
  if (h->h_aliases != nullptr) {
    for (char** a = h->h_aliases; *a != nullptr; ++a) {
      if (out.aliases.AddText(*a) != 0) return 200;
    }
  }
  return 0;
}

// The answer of a lookup with gethostbyname_r's buffer grown until it fits.
template <class Lookup>
int LookUp(Lookup lookup, const HostEntryOutput& out) {
  out.name.Set("", 0);
  out.addresses.Clear();
  out.aliases.Clear();
  for (std::size_t size = 1024; size <= (1u << 20); size *= 4) {
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) return 200;
    hostent entry{};
    hostent* result = nullptr;
    int herr = 0;
    const int rc = lookup(&entry, buffer, size, &result, &herr);
    if (rc == ERANGE) {
      delete[] buffer;
      continue;
    }
    int code = 0;
    if (rc != 0 || result == nullptr) {
      code = herr != 0 ? herr : HOST_NOT_FOUND;
    } else {
      code = FillEntry(result, out);
    }
    delete[] buffer;
    return code;
  }
  return 200;
}

bool Query(int fd, unsigned long request, const char* name, ifreq& r) {
  std::memset(&r, 0, sizeof(r));
  std::strncpy(r.ifr_name, name, IFNAMSIZ - 1);
  return ::ioctl(fd, request, &r) == 0;
}

// The dotted quad of an IPv4 address into text (INET_ADDRSTRLEN bytes).
const char* DottedQuad(const sockaddr& a, char* text) {
  text[0] = '\0';
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, INET_ADDRSTRLEN);
  return text;
}

// "%" and the scope id after an IPv6 text (of size bytes) that has none yet.
void AppendScope(const sockaddr* a, char* text, std::size_t size) {
  if (a->sa_family != AF_INET6) return;
  const uint32_t scope = reinterpret_cast<const sockaddr_in6*>(a)->sin6_scope_id;
  if (scope == 0 || std::strchr(text, '%') != nullptr) return;
  const std::size_t length = std::strlen(text);
  std::snprintf(text + length, size - length, "%%%u", scope);
}

}  // namespace

int LookUpHostByName(const char* name, const HostEntryOutput& out) {
  return LookUp(
      [name](hostent* e, char* b, std::size_t n, hostent** r, int* h) { return gethostbyname_r(name, e, b, n, r, h); },
      out);
}

int LookUpHostByAddress(uint32_t address, const HostEntryOutput& out) {
  in_addr a{};
  a.s_addr = address;
  return LookUp(
      [&a](hostent* e, char* b, std::size_t n, hostent** r, int* h) {
        return gethostbyaddr_r(&a, sizeof(a), AF_INET, e, b, n, r, h);
      },
      out);
}

const char* HostDatabaseErrorText(int code) {
  switch (code) {
    case HOST_NOT_FOUND:
      return "The specified host is unknown.";
    case TRY_AGAIN:
      return "A temporary error occurred on an authoritative name server.  Try again later.";
    case NO_RECOVERY:
      return " A non-recoverable name server error occurred.";
    case NO_DATA:
      return " The requested name is valid but does not have an IP address.";
    default:
      return "A name resolution error occurred.";
  }
}

int ResolveIPv6Text(const char* host, int flags, TextOutput& address, TextOutput& canonicalName, bool& found) {
  address.Set("", 0);
  canonicalName.Set("", 0);
  found = false;
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host, nullptr, &hints, &list);
  if (rc != 0) return rc;
  if (list == nullptr) return 0;
  found = true;
  if (list->ai_canonname != nullptr) canonicalName.SetText(list->ai_canonname);
  // Room for the scope id after the longest numeric text.
  char text[NI_MAXHOST + 12] = {};
  if (::getnameinfo(list->ai_addr, list->ai_addrlen, text, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST) == 0) {
    AppendScope(list->ai_addr, text, sizeof(text));
    address.SetText(text);
  }
  ::freeaddrinfo(list);
  return 0;
}

int ReverseLookUp(const char* address, TextOutput& name) {
  name.Set("", 0);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(address, nullptr, &hints, &list);
  if (rc != 0) return rc;
  if (list == nullptr) return EAI_NONAME;
  char text[NI_MAXHOST] = {};
  rc = ::getnameinfo(list->ai_addr, list->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NAMEREQD);
  ::freeaddrinfo(list);
  if (rc == 0) name.SetText(text);
  return rc;
}

int ListIPv4Interfaces(int fd, TextListOutput& out) {
  out.Clear();
  // Ask with room for 32 entries, doubling while the system fills it all.
  for (int entries = 32; entries <= (1 << 16); entries *= 2) {
    const int size = entries * static_cast<int>(sizeof(ifreq));
    char* buffer = new (std::nothrow) char[static_cast<std::size_t>(size)];
    if (buffer == nullptr) return 200;
    ifconf conf{};
    conf.ifc_len = size;
    conf.ifc_buf = buffer;
    if (::ioctl(fd, SIOCGIFCONF, &conf) != 0) {
      delete[] buffer;
      return 137;
    }
    if (conf.ifc_len >= size) {
      delete[] buffer;
      continue;
    }
    // Linux hands out fixed-size ifreq entries.
    const int count = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    int code = 0;
    for (int i = 0; i < count && code == 0; ++i) {
      const ifreq& r = conf.ifc_req[i];
      char name[IFNAMSIZ + 1] = {};
      std::memcpy(name, r.ifr_name, IFNAMSIZ);
      if (name[0] == 0 || r.ifr_addr.sa_family != AF_INET) continue;
      char address[INET_ADDRSTRLEN];
      if (out.AddText(name) != 0 || out.AddText(DottedQuad(r.ifr_addr, address)) != 0) code = 200;
    }
    delete[] buffer;
    return code;
  }
  return 137;
}

bool InterfaceFlagsText(int fd, const char* name, TextOutput& out) {
  out.Set("", 0);
  ifreq r;
  if (!Query(fd, SIOCGIFFLAGS, name, r)) return false;
  static constexpr struct {
    int bit;
    const char* word;
  } kWords[] = {{IFF_UP, "UP"},           {IFF_BROADCAST, "BROADCAST"}, {IFF_DEBUG, "DEBUG"},
                {IFF_LOOPBACK, "LOOPBACK"}, {IFF_POINTOPOINT, "POINTOPOINT"}, {IFF_RUNNING, "RUNNING"},
                {IFF_NOARP, "NOARP"},     {IFF_PROMISC, "PROMISC"},     {IFF_NOTRAILERS, "NOTRAILERS"},
                {IFF_ALLMULTI, "ALLMULTI"}, {IFF_MULTICAST, "MULTICAST"}};
  char text[128] = {};  // room for every word
  for (const auto& w : kWords) {
    if ((r.ifr_flags & w.bit) == 0) continue;
    if (text[0] != '\0') std::strcat(text, " ");
    std::strcat(text, w.word);
  }
  out.SetText(text);
  return true;
}

bool InterfaceDeviceIndex(int, const char* name, TextOutput& out) {
  out.Set("", 0);
  const unsigned index = ::if_nametoindex(name);
  if (index == 0) return false;
  char text[16];
  std::snprintf(text, sizeof(text), "%u", index);
  out.SetText(text);
  return true;
}

bool InterfaceNetmask(int fd, const char* name, TextOutput& out) {
  out.Set("", 0);
  ifreq r;
  if (!Query(fd, SIOCGIFNETMASK, name, r)) return false;
  char text[INET_ADDRSTRLEN];
  out.SetText(DottedQuad(r.ifr_netmask, text));
  return true;
}

bool InterfaceMetric(int fd, const char* name, TextOutput& out) {
  out.Set("", 0);
  ifreq r;
  if (!Query(fd, SIOCGIFMETRIC, name, r)) return false;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", r.ifr_metric);
  out.SetText(text);
  return true;
}

bool InterfaceMtu(int fd, const char* name, TextOutput& out) {
  out.Set("", 0);
  ifreq r;
  if (!Query(fd, SIOCGIFMTU, name, r)) return false;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", r.ifr_mtu);
  out.SetText(text);
  return true;
}

bool InterfaceBroadcast(int fd, const char* name, TextOutput& out) {
  out.Set("", 0);
  ifreq r;
  if (!Query(fd, SIOCGIFBRDADDR, name, r)) return false;
  char text[INET_ADDRSTRLEN];
  out.SetText(DottedQuad(r.ifr_broadaddr, text));
  return true;
}

}  // namespace platform
}  // namespace velquor
