// CookieList: the cookie table of the HTTP engine, seven items per cookie in
// one packed list (cookie i owns items 7i to 7i + 6). The table only
// stores; the engine decides which cookies a request carries (domain,
// path, Secure and expiry). Two cookies are the same cookie when name,
// domain and path are equal without regard to ASCII case.
#pragma once

#include <cstdint>

#include "foundation/strings/packed_string_list.h"

namespace velquor {

// An index outside the table.
constexpr int kHttpCookieIndex = 156;

class CookieList {
 public:
  // The items of one cookie, in storage order.
  enum CookieItem : int {
    kCookieDomain = 0,
    kCookieExpiration = 1,
    kCookieName = 2,
    kCookiePath = 3,
    kCookieSecure = 4,     // "0" or "1"
    kCookieValue = 5,
    kCookieSetByUser = 6,  // "1" the host made it, "0" a server set it
  };
  static constexpr int kItemsPerCookie = 7;
  // The most cookies servers may keep under one domain (RFC 6265 section
  // 6.1 asks for at least 50): one more drops the oldest of them.
  static constexpr int kMaxServerCookiesPerDomain = 180;

  int CookieCount() const { return cookies_.Count() / kItemsPerCookie; }
  // One item of cookie i; "" when i is out of range.
  const char* CookieText(int i, CookieItem item) const;
  // The first cookie with the same name and path (byte for byte) and domain
  // (without regard to case) gets the new expiration, value and secure flag
  // (its set-by-user item stays); without one a cookie is appended, and a
  // server's cookie past kMaxServerCookiesPerDomain under its domain drops
  // the oldest server cookie there. One walk of the table. Always 0: a
  // cookie that cannot be stored is dropped.
  int AddOrUpdateCookie(const char* name, const char* value, const char* expiration, const char* domain,
                        const char* path, int secure, int setByUser);
  // Keeps the first n cookies, or appends empty cookies up to n, each
  // marked set by the user; a negative n changes nothing. 0 or 200.
  int SetCount(int n);
  // Replace the name, value or expiration of cookie i: 0, 156 or 200.
  int SetName(int i, const char* text) { return SetText(i, kCookieName, text); }
  int SetValue(int i, const char* text) { return SetText(i, kCookieValue, text); }
  int SetExpiration(int i, const char* text) { return SetText(i, kCookieExpiration, text); }
  // The secure and set-by-user items as integers; 0 out of range.
  int GetSecure(int i) const;
  int GetSetByUser(int i) const;
  int Clear() { return cookies_.Clear(); }
  // Removes the cookie with this name, domain and path, if there is one. 0.
  int RemoveCookie(const char* name, const char* domain, const char* path);
  // Removes every cookie a server set; the host's stay as they are, in
  // their order (duplicates included). 0.
  int RemoveServerCookies();
  // The cookies of other, in order. 0, or 200 with this list emptied.
  int CopyCookiesFrom(const CookieList& other) { return cookies_.CopyFrom(other.cookies_); }

 private:
  // The cookie with this name, domain and path, or -1; with sameDomain,
  // also the count of server cookies under the domain and the first of
  // them (-1 for none).
  int IndexOfCookie(const char* name, const char* domain, const char* path, int* sameDomain = nullptr,
                    int* oldest = nullptr) const;
  void RemoveCookieAt(int i);
  int SetText(int i, CookieItem item, const char* text);
  int ItemAsInt(int i, CookieItem item) const;

  PackedStringList cookies_;
};

}  // namespace velquor
