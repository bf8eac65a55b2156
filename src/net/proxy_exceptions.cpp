// The list of hosts, ports and URL schemes that bypass the proxy. Entries
// are compared in place, without regard to ASCII case, so that matching
// needs no working memory.
#include <string_view>

#include "net/firewall_tunnel.h"

namespace velquor {
namespace {

using View = std::string_view;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(View a, View b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The first occurrence of needle in text, without regard to case.
size_t FindNoCase(View text, View needle) {
  if (needle.size() > text.size()) return View::npos;
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    if (SameNoCase(text.substr(at, needle.size()), needle)) return at;
  }
  return View::npos;
}

View TrimSpaces(View v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

bool AllDigits(View v) {
  if (v.empty() || v.size() > 9) return false;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int32_t Number(View digits) {
  int32_t n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The host h against a pattern p with "*" wildcards. Each "*" stands for
// one or more characters, found at their first occurrence only.
bool WildcardMatch(View h, View p) {
  for (;;) {
    if (h.empty() || p.empty()) return false;
    if (p == "*") return true;
    if (p.front() != '*') {
      const size_t star = p.find('*');
      if (star == View::npos) return SameNoCase(p, h);
      if (h.size() < star || !SameNoCase(h.substr(0, star), p.substr(0, star))) return false;
      h.remove_prefix(star);
      p.remove_prefix(star);
      continue;
    }
    while (!p.empty() && p.front() == '*') p.remove_prefix(1);
    if (p.empty()) return true;
    const View literal = p.substr(0, p.find('*'));
    const size_t at = FindNoCase(h, literal);
    if (at == View::npos) return false;
    h.remove_prefix(at);
  }
}

bool HostMatches(View host, View pattern) {
  if (pattern.size() >= 2 && pattern.front() == '[' && pattern.back() == ']') {
    pattern = pattern.substr(1, pattern.size() - 2);
  }
  if (SameNoCase(pattern, host)) return true;
  return pattern.find('*') != View::npos && WildcardMatch(host, pattern);
}

// An entry in its parts: a scheme ("ftp://"), a port alone ("8080"), or a
// host with an optional port ("10.0.0.1", "*.example.com:8443",
// "[::1]:443"). An IPv6 address without brackets is a host alone.
struct Entry {
  View scheme;
  View host;
  int32_t port = 0;  // 0: any port
};

Entry Parse(View text) {
  Entry e;
  if (text.size() > 3 && text.substr(text.size() - 3) == "://") {
    e.scheme = text;
    return e;
  }
  if (AllDigits(text)) {
    e.port = Number(text);
    return e;
  }
  e.host = text;
  const size_t colon = text.rfind(':');
  if (colon == View::npos) return e;
  const View host = text.substr(0, colon);
  const View port = text.substr(colon + 1);
  const bool bracketed = !host.empty() && host.front() == '[' && host.back() == ']';
  if (AllDigits(port) && !host.empty() && (bracketed || host.find(':') == View::npos)) {
    e.host = host;
    e.port = Number(port);
  }
  return e;
}

// Calls visit with each entry of the list in order until it answers true.
template <class Visit>
bool AnyEntry(View list, Visit visit) {
  while (!list.empty()) {
    const size_t end = list.find(';');
    const View entry = TrimSpaces(list.substr(0, end));
    if (!entry.empty() && visit(Parse(entry))) return true;
    if (end == View::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

int FirewallTunnel::MatchesProxyException(const char* list, int length, const char* host, int32_t port,
                                          const char* scheme) {
  const View text(list != nullptr ? list : "", list != nullptr ? static_cast<size_t>(length) : 0);
  if (!AnyEntry(text, [](const Entry&) { return true; })) return 0;
  View wanted = TrimSpaces(scheme != nullptr ? View(scheme) : View());
  if (!wanted.empty()) {
    if (wanted.size() >= 3 && wanted.substr(wanted.size() - 3) == "://") wanted.remove_suffix(3);
    const bool schemeMatch = AnyEntry(text, [&](const Entry& e) {
      return !e.scheme.empty() && SameNoCase(e.scheme.substr(0, e.scheme.size() - 3), wanted);
    });
    if (schemeMatch) return 1;
  }
  if (port > 0 && AnyEntry(text, [&](const Entry& e) { return e.host.empty() && e.scheme.empty() && e.port == port; })) {
    return 1;
  }
  const View name = TrimSpaces(host != nullptr ? View(host) : View());
  if (name.empty()) return 1;
  return AnyEntry(text, [&](const Entry& e) {
           return !e.host.empty() && (e.port == 0 || e.port == port) && HostMatches(name, e.host);
         })
             ? 1
             : 0;
}

}  // namespace velquor
