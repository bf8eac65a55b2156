// Cookies of HttpClientEngine: the Set-Cookie fields of a response into the
// cookie table, and the rules of RFC 6265 by which a request carries a
// cookie (domain, path, Secure, expiry).
#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

bool IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Leading digits of a token: their count (at most max) and value; -1 when
// the count is outside min..max.
int Digits(const char* token, int length, int min, int max, int& used) {
  int value = 0;
  used = 0;
  while (used < length && used < max + 1 && std::isdigit(static_cast<unsigned char>(token[used])) != 0) {
    value = value * 10 + (token[used] - '0');
    ++used;
  }
  return used >= min && used <= max ? value : -1;
}

// A cookie-date as RFC 6265 section 5.1.1 reads it; false when it is not one.
bool ParseCookieDate(const char* text, int64_t& out) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  const char* p = text;
  while (*p != 0) {
    while (*p != 0 && IsDelimiter(static_cast<unsigned char>(*p))) ++p;
    const char* token = p;
    while (*p != 0 && !IsDelimiter(static_cast<unsigned char>(*p))) ++p;
    const int length = static_cast<int>(p - token);
    if (length == 0) continue;
    int used = 0;
    if (!haveTime) {
      // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT, anything after it.
      int u1 = 0, u2 = 0, u3 = 0;
      const int h = Digits(token, length, 1, 2, u1);
      if (h >= 0 && u1 < length && token[u1] == ':') {
        const int m = Digits(token + u1 + 1, length - u1 - 1, 1, 2, u2);
        const int at = u1 + 1 + u2;
        if (m >= 0 && at < length && token[at] == ':') {
          const int s = Digits(token + at + 1, length - at - 1, 1, 2, u3);
          if (s >= 0 && (at + 1 + u3 == length || std::isdigit(static_cast<unsigned char>(token[at + 1 + u3])) == 0)) {
            haveTime = true;
            hour = h;
            minute = m;
            second = s;
            continue;
          }
        }
      }
    }
    if (!haveDay) {
      const int d = Digits(token, length, 1, 2, used);
      if (d >= 0 && (used == length || std::isdigit(static_cast<unsigned char>(token[used])) == 0)) {
        haveDay = true;
        day = d;
        continue;
      }
    }
    if (!haveMonth && length >= 3) {
      bool found = false;
      for (int m = 0; m < 12 && !found; ++m) {
        if (strncasecmp(token, kMonths[m], 3) == 0) {
          month = m;
          found = true;
        }
      }
      if (found) {
        haveMonth = true;
        continue;
      }
    }
    if (!haveYear) {
      const int y = Digits(token, length, 2, 4, used);
      if (y >= 0 && (used == length || std::isdigit(static_cast<unsigned char>(token[used])) == 0)) {
        haveYear = true;
        year = y;
        continue;
      }
    }
  }
  if (haveYear && year >= 70 && year <= 99) year += 1900;
  if (haveYear && year >= 0 && year <= 69) year += 2000;
  if (!haveTime || !haveDay || !haveMonth || !haveYear || day < 1 || day > 31 || year < 1601 || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  out = static_cast<int64_t>(timegm(&t));
  return true;
}

bool IsIpAddress(const char* host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

// RFC 6265 section 5.1.3: host is domain, or ends with "." and domain and
// is a name, not an address.
bool DomainMatches(const char* host, const char* domain) {
  if (strcasecmp(host, domain) == 0) return true;
  const size_t h = std::strlen(host);
  const size_t d = std::strlen(domain);
  return d > 0 && h > d + 1 && host[h - d - 1] == '.' && strcasecmp(host + h - d, domain) == 0 && !IsIpAddress(host);
}

// RFC 6265 section 5.1.4.
bool PathMatches(const char* requestPath, size_t requestLength, const char* cookiePath) {
  const size_t c = std::strlen(cookiePath);
  if (c > requestLength || std::strncmp(requestPath, cookiePath, c) != 0) return false;
  return c == requestLength || cookiePath[c - 1] == '/' || requestPath[c] == '/';
}

// The request path without its query.
size_t PathLength(const char* path) { return std::strcspn(path, "?#"); }

}  // namespace

int HttpClientEngine::ParseSetCookie(const char* text) {
  text = text != nullptr ? text : "";
  ShortString name, value, expires, domain, path, maxAge;
  int secure = 0;
  bool haveMaxAge = false;
  const char* equals = std::strchr(text, '=');
  const char* semicolon = std::strchr(text, ';');
  if (equals == nullptr || (semicolon != nullptr && semicolon < equals)) {
    // Without '=' the whole text (up to a ';') is the name.
    name.Assign(text, semicolon != nullptr ? static_cast<int>(semicolon - text) : static_cast<int>(std::strlen(text)));
  } else {
    name.Assign(text, static_cast<int>(equals - text));
    value.Assign(equals + 1, semicolon != nullptr ? static_cast<int>(semicolon - equals - 1)
                                                  : static_cast<int>(std::strlen(equals + 1)));
  }
  if (semicolon != nullptr) {
    const char* p = semicolon + 1;
    while (*p == ' ' || *p == '\t') ++p;
    bool first = true;
    while (*p != 0 || first) {
      const char* end = std::strchr(p, ';');
      const int length = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
      ShortString attribute;
      attribute.Assign(p, length);
      const char* a = attribute.CStr();
      // One leading blank is skipped (the first attribute lost its blanks above).
      if (!first && *a == ' ') ++a;
      first = false;
      const char* eq = std::strchr(a, '=');
      ShortString key;
      key.Assign(a, eq != nullptr ? static_cast<int>(eq - a) : static_cast<int>(std::strlen(a)));
      const char* v = eq != nullptr ? eq + 1 : "";
      if (key.EqualsIgnoreCase("EXPIRES")) {
        expires.Assign(v);
      } else if (key.EqualsIgnoreCase("DOMAIN")) {
        domain.Assign(v);
      } else if (key.EqualsIgnoreCase("PATH")) {
        path.Assign(v);
      } else if (key.EqualsIgnoreCase("SECURE")) {
        secure = 1;
      } else if (key.EqualsIgnoreCase("MAX-AGE")) {
        haveMaxAge = true;
        maxAge.Assign(v);
      }
      if (end == nullptr) break;
      p = end + 1;
    }
  }
  FireSetCookie(name.CStr(), value.CStr(), expires.CStr(), domain.CStr(), path.CStr(), secure);

  // The storage rules of RFC 6265 section 5.3. A Domain attribute must
  // cover the request's server: the cookie then goes to that domain and
  // its subdomains, stored with a leading dot; without one the cookie is
  // the server's own (host-only), stored under the server's name.
  const char* host = URLServer.CStr();
  ShortString storedDomain;
  const char* attributeDomain = domain.CStr();
  while (*attributeDomain == '.') ++attributeDomain;
  if (*attributeDomain != 0) {
    if (!DomainMatches(host, attributeDomain)) return 0;
    if (strcasecmp(host, attributeDomain) == 0 && IsIpAddress(host)) {
      storedDomain.Assign(host);
    } else {
      storedDomain.AppendChar('.');
      storedDomain.AppendText(attributeDomain);
    }
  } else {
    storedDomain.Assign(host);
  }
  storedDomain.ToLowerAscii();
  // A Path attribute counts when it starts with '/'; else the directory of
  // the request path.
  ShortString storedPath;
  if (path.CStr()[0] == '/') {
    storedPath.Assign(path.CStr());
  } else {
    const char* requestPath = URLPath.CStr();
    const size_t length = PathLength(requestPath);
    const char* last = nullptr;
    for (size_t i = 0; i < length; ++i) {
      if (requestPath[i] == '/') last = requestPath + i;
    }
    if (length == 0 || requestPath[0] != '/' || last == requestPath || last == nullptr) {
      storedPath.Assign("/");
    } else {
      storedPath.Assign(requestPath, static_cast<int>(last - requestPath));
    }
  }
  // Max-Age wins over Expires; either in the past removes the cookie.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  ShortString expiration;
  expiration.CopyFrom(expires);
  bool expired = false;
  char* end = nullptr;
  const long long seconds = haveMaxAge ? std::strtoll(maxAge.CStr(), &end, 10) : 0;
  if (haveMaxAge && end != nullptr && end != maxAge.CStr() && *end == 0) {
    if (seconds <= 0) {
      expired = true;
    } else {
      const std::time_t when = static_cast<std::time_t>(now + (seconds > 400LL * 86400 * 365 ? 400LL * 86400 * 365 : seconds));
      std::tm t{};
      gmtime_r(&when, &t);
      char date[64];
      std::strftime(date, sizeof(date), "%a, %d %b %Y %H:%M:%S GMT", &t);
      expiration.Assign(date);
    }
  } else if (expires.Length() > 0) {
    int64_t when = 0;
    if (!ParseCookieDate(expires.CStr(), when)) {
      expiration.Clear();  // not a date: a session cookie
    } else if (when <= now) {
      expired = true;
    }
  }
  if (expired) return RemoveCookie(name.CStr(), storedDomain.CStr(), storedPath.CStr());
  return AddOrUpdateCookie(name.CStr(), value.CStr(), expiration.CStr(), storedDomain.CStr(), storedPath.CStr(),
                           secure, 0);
}

bool HttpClientEngine::CookieApplies(int i, int64_t now) const {
  if (GetSecure(i) != 0 && !SchemeIs(URLScheme, SecureScheme)) return false;
  const char* expiration = CookieText(i, kCookieExpiration);
  int64_t when = 0;
  if (*expiration != 0 && ParseCookieDate(expiration, when) && when <= now) return false;
  // A cookie the host made without a domain or path goes everywhere.
  const char* domain = CookieText(i, kCookieDomain);
  if (*domain == '.') {
    if (!DomainMatches(URLServer.CStr(), domain + 1)) return false;
  } else if (*domain != 0 && strcasecmp(URLServer.CStr(), domain) != 0) {
    return false;
  }
  const char* path = CookieText(i, kCookiePath);
  if (*path == 0) return true;
  const char* requestPath = URLPath.Length() > 0 ? URLPath.CStr() : "/";
  return PathMatches(requestPath, PathLength(requestPath), path);
}

}  // namespace velquor
