// Client filtering by the AllowedClients and DeniedClients lists: wildcard
// patterns and host names confirmed by a lookup.
#include <cstring>
#include <new>

#include "foundation/strings/wildcard_matcher.h"
#include "net/ip_info/ip_info_engine.h"
#include "net/server/tcp_server_base.h"

namespace velquor {
namespace {

// True when the address is one of the space-separated addresses, whole.
bool InAddressList(const char* list, const char* address) {
  const std::size_t n = std::strlen(address);
  for (const char* p = list; *p != 0;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end != 0 && *end != ' ') ++end;
    if (static_cast<std::size_t>(end - p) == n && n > 0 && std::memcmp(p, address, n) == 0) return true;
    p = end;
  }
  return false;
}

}  // namespace

bool TcpServerBase::LooksLikeHostName(const char* item) {
  if (std::strchr(item, ':') != nullptr) return false;
  for (const char* p = item; *p != 0; ++p) {
    const char c = *p;
    if (c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// Items are split at commas and trimmed of bytes 1 to 32 in both lists; a
// host-name item matches only an address its lookup gives, whole.
bool TcpServerBase::MatchesClientList(const ByteString& list, const char* address) {
  IpInfoEngine* resolver = nullptr;
  bool matched = false;
  const char* p = list.Data();
  while (!matched && *p != 0) {
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const char* b = p;
    const char* e = end;
    while (b < e && static_cast<unsigned char>(*b) >= 1 && static_cast<unsigned char>(*b) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) >= 1 && static_cast<unsigned char>(e[-1]) <= 32) --e;
    p = *end == ',' ? end + 1 : end;
    if (b == e) continue;
    ByteString item;
    item.Assign(b, static_cast<int>(e - b));
    if (WildcardMatcher::Match(address, item.Data(), true)) {
      matched = true;
    } else if (LooksLikeHostName(item.Data())) {
      // One lookup engine for the whole check, made when a name needs it.
      if (resolver == nullptr) {
        resolver = new (std::nothrow) IpInfoEngine();
        if (resolver == nullptr) break;
        resolver->UseIPv6 = UseIPv6;
      }
      if (resolver->ResolveName(item.Data()) == 0) {
        matched = std::strcmp(resolver->HostAddress.Data(), address) == 0 || InAddressList(resolver->OtherAddresses.Data(), address);
      }
    }
  }
  delete resolver;
  return matched;
}

bool TcpServerBase::IsAllowedClient(const char* address) {
  if (AllowedClients.IsEmpty() || std::strcmp(AllowedClients.Data(), "*") == 0) return true;
  // With a list set, a client whose address cannot be read is not allowed.
  if (address == nullptr || *address == 0) return false;
  return MatchesClientList(AllowedClients, address);
}

bool TcpServerBase::IsDeniedClient(const char* address) {
  if (DeniedClients.IsEmpty()) return false;
  if (address == nullptr || *address == 0) return true;
  return MatchesClientList(DeniedClients, address);
}

}  // namespace velquor
