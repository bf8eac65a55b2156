// The system proxy of HttpClientEngine on this platform: the proxy
// environment variables as curl reads them. http_proxy (lower case only:
// a request's "Proxy:" header becomes HTTP_PROXY in CGI programs),
// https_proxy or HTTPS_PROXY, then all_proxy or ALL_PROXY; no_proxy or
// NO_PROXY lists the servers reached directly.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

const char* Variable(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if ((value == nullptr || *value == 0) && upper != nullptr) value = std::getenv(upper);
  return value != nullptr && *value != 0 ? value : nullptr;
}

// A no_proxy list: "*", or names and addresses separated by commas (or
// blanks), each matching the server itself and, for a name, its
// subdomains; a leading dot is the same as none.
bool Bypassed(const char* list, const char* server) {
  const size_t serverLength = std::strlen(server);
  for (const char* p = list; *p != 0;) {
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != 0 && *p != ',' && *p != ' ' && *p != '\t') ++p;
    size_t length = static_cast<size_t>(p - start);
    if (length == 0) continue;
    if (length == 1 && *start == '*') return true;
    if (*start == '.') {
      ++start;
      --length;
    }
    if (length == 0 || length > serverLength) continue;
    const char* tail = server + serverLength - length;
    if (strncasecmp(tail, start, length) == 0 && (tail == server || tail[-1] == '.')) return true;
  }
  return false;
}

}  // namespace

bool HttpClientEngine::FindSystemProxy(ByteString& name, int32_t& port, ByteString& user, ByteString& password) {
  const bool secure = SchemeIs(URLScheme, SecureScheme);
  const char* value = secure ? Variable("https_proxy", "HTTPS_PROXY") : Variable("http_proxy", nullptr);
  if (value == nullptr) value = Variable("all_proxy", "ALL_PROXY");
  if (value == nullptr) return false;
  if (const char* list = Variable("no_proxy", "NO_PROXY"); list != nullptr && Bypassed(list, URLServer.CStr())) {
    return false;
  }
  // [http://][user[:password]@]host[:port][/]; other proxy schemes (socks,
  // https) are not spoken on this road and leave the fields as they are.
  const char* p = value;
  if (const char* mark = std::strstr(p, "://"); mark != nullptr) {
    if (!(mark - p == 4 && strncasecmp(p, "http", 4) == 0)) return false;
    p = mark + 3;
  }
  ByteString authority;
  authority.Assign(p, static_cast<int>(std::strcspn(p, "/")));
  const char* host = authority.CStr();
  if (const char* at = std::strrchr(host, '@'); at != nullptr) {
    const char* colon = static_cast<const char*>(std::memchr(host, ':', static_cast<size_t>(at - host)));
    user.Assign(host, static_cast<int>((colon != nullptr ? colon : at) - host));
    if (colon != nullptr) password.Assign(colon + 1, static_cast<int>(at - colon - 1));
    user.PercentDecode(1);
    password.PercentDecode(1);
    host = at + 1;
  }
  port = 1080;  // curl's port for a proxy given without one
  if (*host == '[') {
    const char* close = std::strchr(host, ']');
    if (close == nullptr) return false;
    name.Assign(host + 1, static_cast<int>(close - host - 1));
    if (close[1] == ':') port = static_cast<int32_t>(std::strtol(close + 2, nullptr, 10));
  } else {
    const char* colon = std::strchr(host, ':');
    name.Assign(host, colon != nullptr ? static_cast<int>(colon - host) : static_cast<int>(std::strlen(host)));
    if (colon != nullptr) port = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
  }
  return name.Length() > 0 && port >= 1 && port <= 65535;
}

int HttpClientEngine::ApplySystemProxy() {
  ByteString name, user, password;
  int32_t port = 0;
  if (!FindSystemProxy(name, port, user, password)) return 0;
  const bool secure = SchemeIs(URLScheme, SecureScheme);
  ProxyServer.Assign(name.CStr());
  ProxyPort = port;
  ProxySSL = secure ? kProxySslTunnel : kProxySslAutomatic;
  if (user.Length() > 0) {
    ProxyUser.Assign(user.CStr());
    ProxyPassword.Assign(password.CStr());
    BuildProxyAuthorization(false);
  }
  return 0;
}

}  // namespace velquor
