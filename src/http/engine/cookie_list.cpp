// CookieList: the cookie table of the HTTP engine.
#include "http/engine/cookie_list.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace velquor {

namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

const char* CookieList::CookieText(int i, CookieItem item) const {
  if (i < 0 || i >= CookieCount()) return "";
  // Items lie flat in the list, so the value of cookie 2 is item 2 * 7 + 5 = 19.
  return cookies_.GetItem(i * kItemsPerCookie + item);
}

// One walk serves two callers. Without sameDomain it ends at the first match; with it the walk
// goes on to the last cookie, because the server cookies under the domain must all be counted.
int CookieList::IndexOfCookie(const char* name, const char* domain, const char* path, int* sameDomain,
                              int* oldest) const {
  // A cookie's identity (RFC 6265, 5.3): the name and the path byte for
  // byte ("SID" and "sid" are two cookies), the domain, a host name, without
  // regard to case.
  int found = -1;
  if (sameDomain != nullptr) *sameDomain = 0;
  if (oldest != nullptr) *oldest = -1;
  for (int i = 0; i < CookieCount(); ++i) {
    const bool domainMatches = strcasecmp(CookieText(i, kCookieDomain), domain) == 0;
    if (found < 0 && domainMatches && strcmp(CookieText(i, kCookieName), name) == 0 &&
        strcmp(CookieText(i, kCookiePath), path) == 0) {
      found = i;
      if (sameDomain == nullptr) break;
    }
    if (sameDomain != nullptr && domainMatches && GetSetByUser(i) == 0) {
      // New cookies are appended at the end, so the first server cookie met under the domain is
      // the one stored longest ago.
      if ((*sameDomain)++ == 0 && oldest != nullptr) *oldest = i;
    }
  }
  return found;
}

void CookieList::RemoveCookieAt(int i) {
  // The index stays the same because each removal moves the cookie's next item into that place; an
  // index that grew would skip items and break the groups of seven.
  for (int n = 0; n < kItemsPerCookie; ++n) cookies_.RemoveAt(i * kItemsPerCookie);
}

int CookieList::RemoveCookie(const char* name, const char* domain, const char* path) {
  const int i = IndexOfCookie(OrEmpty(name), OrEmpty(domain), OrEmpty(path));
  if (i >= 0) RemoveCookieAt(i);
  return 0;
}

int CookieList::RemoveServerCookies() {
  cookies_.KeepGroups(kItemsPerCookie, [&](int i) { return GetSetByUser(i) != 0; });
  return 0;
}

int CookieList::AddOrUpdateCookie(const char* name, const char* value, const char* expiration, const char* domain,
                                  const char* path, int secure, int setByUser) {
  name = OrEmpty(name);
  domain = OrEmpty(domain);
  path = OrEmpty(path);
  const char* flag = secure != 0 ? "1" : "0";
  int sameDomain = 0;
  int oldest = -1;
  // An update keeps the cookie's place in the table, so it does not become newer for the choice of
  // the oldest one.
  if (const int i = IndexOfCookie(name, domain, path, &sameDomain, &oldest); i >= 0) {
    const int base = i * kItemsPerCookie;
    cookies_.SetItemText(base + kCookieExpiration, OrEmpty(expiration));
    cookies_.SetItemText(base + kCookieValue, OrEmpty(value));
    cookies_.SetItemText(base + kCookieSecure, flag);
    return 0;
  }
  // With 180 server cookies under the domain one goes and the new one brings the count back to
  // 180. Cookies set by the user are neither counted nor dropped.
  if (setByUser == 0 && sameDomain >= kMaxServerCookiesPerDomain && oldest >= 0) RemoveCookieAt(oldest);
  // Taken after the removal above, so that cutting the list back to this count drops only the
  // items of the unfinished cookie.
  const int before = cookies_.Count();
  const char* const items[kItemsPerCookie] = {domain, OrEmpty(expiration), name, path, flag, OrEmpty(value),
                                              setByUser != 0 ? "1" : "0"};
  for (const char* item : items) {
    if (cookies_.AppendText(item) != 0) {
      // A cookie is stored whole or not at all.
      cookies_.Resize(before);
      break;
    }
  }
  return 0;
}

int CookieList::SetCount(int n) {
  if (n < 0) return 0;
  if (n <= CookieCount()) return cookies_.Resize(n * kItemsPerCookie);
  // An empty cookie: its items' length fields and ends, and the flags "1"
  // and "0". A count past what the list's offsets hold is refused whole.
  constexpr int64_t kEmptyCookieBytes = 4 * kItemsPerCookie + 2;
  // Going from 2 cookies to 5 asks for 3 * 30 = 90 bytes. The product is formed in 64 bits, since
  // a large n would overflow an int.
  if (!cookies_.CanGrowBy((static_cast<int64_t>(n) - CookieCount()) * kEmptyCookieBytes)) return kNumberOutOfRange;
  const int before = cookies_.Count();
  for (int i = CookieCount(); i < n; ++i) {
    for (int item = 0; item < kItemsPerCookie; ++item) {
      // The mark "1" keeps these cookies out of the server limit and lets them survive
      // RemoveServerCookies.
      const char* text = item == kCookieSetByUser ? "1" : (item == kCookieSecure ? "0" : "");
      if (const int code = cookies_.AppendText(text); code != 0) {
        cookies_.Resize(before);
        return code;
      }
    }
  }
  return 0;
}

int CookieList::SetText(int i, CookieItem item, const char* text) {
  // Writing outside the table is an error, while reading there through CookieText just gives an
  // empty text.
  if (i < 0 || i >= CookieCount()) return kHttpCookieIndex;
  return cookies_.SetItemText(i * kItemsPerCookie + item, OrEmpty(text));
}

int CookieList::ItemAsInt(int i, CookieItem item) const {
  if (i < 0 || i >= CookieCount()) return 0;
  return std::atoi(CookieText(i, item));
}

int CookieList::GetSecure(int i) const { return ItemAsInt(i, kCookieSecure); }
int CookieList::GetSetByUser(int i) const { return ItemAsInt(i, kCookieSetByUser); }

}  // namespace velquor
