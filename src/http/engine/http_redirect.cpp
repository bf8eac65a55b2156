// URLs and redirects of HttpClientEngine: SetUrl, the one entry for a URL
// the host gives and for the Location of a followed reply, and the
// redirect branch of the completion step.
#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool StartsWithScheme(const char* url, const char* scheme) {
  const size_t n = std::strlen(scheme);
  return n > 0 && std::strncmp(url, scheme, n) == 0 && url[n] == ':';
}

int OriginText(ByteString& out, const char* scheme, const char* server, int32_t port) {
  out.Clear();
  return out.AppendFormat("%s://%s:%d", scheme, server, port);
}

// "scheme://server[:port]path", the port left out when it is the scheme's
// own, an IPv6 literal in brackets.
int AbsoluteUrl(ByteString& out, const ByteString& scheme, const ByteString& server, int32_t port,
                const ByteString& path, bool literal, int32_t schemePort) {
  out.Clear();
  const bool brackets = literal && std::strchr(server.CStr(), ':') != nullptr;
  int code = out.AppendFormat(brackets ? "%s://[%s]" : "%s://%s", scheme.CStr(), server.CStr());
  if (code == 0 && port != schemePort) code = out.AppendFormat(":%d", port);
  if (code == 0) code = out.AppendString(path);
  return code;
}

}  // namespace

int HttpClientEngine::SetUrl(const char* url, int32_t redirect) {
  url = OrEmpty(url);
  ShortString oldScheme, oldServer;
  if (int code = oldScheme.Assign(URLScheme.CStr()); code != 0) return code;
  if (int code = oldServer.Assign(URLServer.CStr()); code != 0) return code;
  const int32_t oldPort = URLPort;
  if (*url == 0) {
    URL.Clear();
    URLServer.Clear();
    URLPath.Clear();
    User.Clear();
    Password.Clear();
    URLPort = DefaultPort;
    return URLScheme.Assign(DefaultScheme);
  }
  if (redirect == 0) {
    if (StartsWithScheme(url, PlainScheme)) DefaultPort = 80;
    if (StartsWithScheme(url, SecureScheme)) DefaultPort = 443;
    RedirectsLeft = MaxRedirectAttempts;
  }
  ByteString scheme, server, path, user, password;
  scheme.Assign(URLScheme.Length() > 0 ? URLScheme.CStr() : DefaultScheme);
  server.Assign(URLServer.CStr());
  path.Assign(URLPath.CStr());
  int32_t port = URLPort;
  const bool oldLiteral = urlServerIsIPv6Literal;
  const int32_t oldDefaultPort = DefaultPort;
  urlServerIsIPv6Literal = false;
  int code = SplitUrl(url, scheme, server, path, port, user, password, redirect);
  // A reference without an authority keeps the server and its form.
  if (code == 0 && !urlServerIsIPv6Literal && server.EqualsIgnoreCase(oldServer.CStr())) {
    urlServerIsIPv6Literal = oldLiteral;
  }
  // A Location is read against the URL it answered: URL then holds the
  // absolute URL that is fetched.
  ByteString absolute;
  if (code == 0 && redirect != 0) {
    const bool hasScheme = StartsWithScheme(url, scheme.CStr());
    const int32_t schemePort = scheme.EqualsIgnoreCase(SecureScheme)  ? 443
                               : scheme.EqualsIgnoreCase(PlainScheme) ? 80
                                                                      : -1;
    code = hasScheme ? absolute.Assign(url)
                     : AbsoluteUrl(absolute, scheme, server, port, path, urlServerIsIPv6Literal, schemePort);
    if (code == 0 && AllowIdenticalRedirectURL == 0 && std::strcmp(URL.CStr(), absolute.CStr()) == 0) {
      code = SetError(kHttpProtocolError, "Attempting to redirect to identical URL.  Aborting connection.");
    } else if (code == 0 && RedirectsLeft < 1) {
      code = SetError(kHttpTooManyRedirects, "There were too many redirects.");
    }
    if (code != 0) {
      urlServerIsIPv6Literal = oldLiteral;
      DefaultPort = oldDefaultPort;
      TlsClientSocket::SetConnected(false, 0);
      return code;
    }
    --RedirectsLeft;
    url = absolute.CStr();
  }
  const bool sameTarget = code == 0 && oldScheme.EqualsIgnoreCase(scheme.CStr()) &&
                          oldServer.EqualsIgnoreCase(server.CStr()) && port == oldPort;
  if (code == 0) {
    // The connection and the server Digest state are kept for the same
    // target only; the multi-leg challenges start over in every case.
    if (!sameTarget) {
      if (connected) TlsClientSocket::SetConnected(false, 0);
      ServerDigest.Clear();
    } else if (ReuseDigest == 0) {
      ServerDigest.Clear();
    }
    ProxyDigest.Clear();
    ServerChallenge.Clear();
    ProxyChallenge.Clear();
    code = URL.Assign(url);
  }
  if (code == 0) code = URLScheme.Assign(scheme.CStr());
  if (code == 0) {
    if (SchemeIs(URLScheme, SecureScheme)) {
      DefaultPort = 443;
      std::snprintf(DefaultScheme, sizeof(DefaultScheme), "%s", SecureScheme);
    } else if (SchemeIs(URLScheme, PlainScheme)) {
      DefaultPort = 80;
      std::snprintf(DefaultScheme, sizeof(DefaultScheme), "%s", PlainScheme);
    }
    if (ProxyAutoDetect != 0) SetProxyAutoDetect(1);
    code = StoreUrlServer(server.CStr());
  }
  if (code == 0) {
    URLPort = port;
    code = URLPath.Assign(path.CStr());
  }
  if (code == 0 && (user.Length() > 0 || password.Length() > 0 || (redirect != 0 && FollowRedirects != 1))) {
    code = User.Assign(user.CStr());
    if (code == 0) code = Password.Assign(password.CStr());
  }
  // Server credentials belong to the origin of the host's URL: a redirect
  // elsewhere (https -> http included) goes without them, unless the
  // Location carries its own or the host opted in.
  ByteString origin;
  if (code == 0) code = OriginText(origin, URLScheme.CStr(), URLServer.CStr(), URLPort);
  if (code == 0 && redirect == 0) {
    credentialsWithheld = false;
    otherCredentialsWithheld = false;
    code = credentialOrigin.Assign(origin.CStr());
    if (code == 0) code = hostOrigin.Assign(origin.CStr());
  } else if (code == 0) {
    otherCredentialsWithheld = KeepCredentialsOnRedirect == 0 && std::strcmp(origin.CStr(), hostOrigin.CStr()) != 0;
    credentialsWithheld = KeepCredentialsOnRedirect == 0 && user.Length() == 0 && password.Length() == 0 &&
                          std::strcmp(origin.CStr(), credentialOrigin.CStr()) != 0;
    if (!credentialsWithheld && user.Length() + password.Length() > 0) code = credentialOrigin.Assign(origin.CStr());
  }
  if (code == 0) code = BuildAuthorization(true);
  if (code == 0) code = BuildProxyAuthorization(false);
  AuthRetries = 0;
  ProxyAuthRetries = 0;
  if (code == 0) {
    // Cookies that servers set stay across redirects; the host's move to
    // another server or port drops them.
    if (redirect == 0 && (!oldServer.EqualsIgnoreCase(URLServer.CStr()) || oldPort != URLPort)) DropServerCookies();
    return 0;
  }
  ByteString text;
  text.CopyFrom(lastErrorText);
  TlsClientSocket::SetConnected(false, 0);
  if (lastErrorText.Length() == 0 && text.Length() > 0) SetLastErrorText(text.CStr());
  return code;
}

int HttpClientEngine::SaveUrlState(UrlState& state) {
  int code = state.url.Assign(URL.CStr());
  if (code == 0) code = state.path.Assign(URLPath.CStr());
  if (code == 0) code = state.scheme.Assign(URLScheme.CStr());
  if (code == 0) code = state.server.Assign(URLServer.CStr());
  if (code == 0) code = state.user.Assign(User.CStr());
  if (code == 0) code = state.password.Assign(Password.CStr());
  if (code == 0) code = state.authorization.Assign(Authorization.CStr());
  if (code == 0) code = state.credentialOrigin.Assign(credentialOrigin.CStr());
  if (code == 0) code = state.hostOrigin.Assign(hostOrigin.CStr());
  state.otherCredentialsWithheld = otherCredentialsWithheld;
  std::memcpy(state.defaultScheme, DefaultScheme, sizeof(DefaultScheme));
  state.port = URLPort;
  state.defaultPort = DefaultPort;
  state.ipv6Literal = urlServerIsIPv6Literal;
  state.credentialsWithheld = credentialsWithheld;
  return code;
}

int HttpClientEngine::RestoreUrlState(const UrlState& state) {
  int code = URL.Assign(state.url.CStr());
  if (code == 0) code = URLPath.Assign(state.path.CStr());
  if (code == 0) code = URLScheme.Assign(state.scheme.CStr());
  if (code == 0) code = URLServer.Assign(state.server.CStr());
  if (code == 0) code = User.Assign(state.user.CStr());
  if (code == 0) code = Password.Assign(state.password.CStr());
  if (code == 0) code = Authorization.Assign(state.authorization.CStr());
  if (code == 0) code = credentialOrigin.Assign(state.credentialOrigin.CStr());
  if (code == 0) code = hostOrigin.Assign(state.hostOrigin.CStr());
  otherCredentialsWithheld = state.otherCredentialsWithheld;
  std::memcpy(DefaultScheme, state.defaultScheme, sizeof(DefaultScheme));
  URLPort = state.port;
  DefaultPort = state.defaultPort;
  urlServerIsIPv6Literal = state.ipv6Literal;
  credentialsWithheld = state.credentialsWithheld;
  return code;
}

int HttpClientEngine::FollowRedirect(int result) {
  int32_t action = Busy;
  if (FollowRedirects == 0) return result;
  if (FollowRedirects != 1 && action != kHttpGet && action != kHttpPost && action != kHttpHead &&
      action != kHttpPatch) {
    return result;
  }
  if (StatusCode == 304 || StatusCode == 305 || StatusCode < 300 || StatusCode > 399) return result;
  int32_t accept = FollowRedirects == 1 ? 1 : 0;
  if (FollowRedirects == 2) {
    // Followed when the Location keeps the current scheme. The split is a
    // trial: the engine's defaults stay as they are.
    ByteString scheme, server, path, user, password;
    scheme.Assign(URLScheme.CStr());
    server.Assign(URLServer.CStr());
    path.Assign(URLPath.CStr());
    int32_t port = URLPort;
    const int32_t defaultPort = DefaultPort;
    const bool literal = urlServerIsIPv6Literal;
    const int code = SplitUrl(RedirectLocation.CStr(), scheme, server, path, port, user, password, 1);
    DefaultPort = defaultPort;
    urlServerIsIPv6Literal = literal;
    if (code != 0) return code;
    accept = URLScheme.EqualsIgnoreCase(scheme.CStr()) ? 1 : 0;
  }
  if (RedirectLocation.Length() == 0) {
    return SetError(kHttpProtocolError, "HTTP protocol error. Expected header 'redirectlocation' was not found.");
  }
  ByteString protocolText, location;
  protocolText.CopyFrom(lastErrorText);
  if (int code = location.Assign(RedirectLocation.CStr()); code != 0) return code;
  UrlState before;
  if (int code = SaveUrlState(before); code != 0) return code;
  if (int code = SetUrl(location.CStr(), 1); code != 0) return code;
  FireRedirect(location.CStr(), accept);
  if (accept == 0) {
    // Refused: the request ends where it was sent, and URL says so again.
    if (int code = RestoreUrlState(before); code != 0) return code;
    return SetError(result, protocolText.CStr());
  }
  // Pending socket events (the close of the old connection) are handled
  // before the next request.
  for (int i = 0; i < 10; ++i) Wait(0, nullptr);
  Busy = 0;
  // 303 is followed with GET whatever the method (HEAD stays HEAD); 302
  // turns POST and PATCH into GET when the host asks for it.
  const bool toGet = (StatusCode == 303 && action != kHttpHead && !HTTPMethod.EqualsIgnoreCase("HEAD")) ||
                     (StatusCode == 302 && GetOn302Redirect != 0 && (action == kHttpPost || action == kHttpPatch));
  if (toGet) {
    if (action != kHttpGet) {
      if (UploadStream != nullptr && CloseStreamAfterTransfer) UploadStream->Close();
      UploadStream = nullptr;
      action = kHttpGet;
    }
    if (HTTPMethod.Length() > 0 && !HTTPMethod.EqualsIgnoreCase("GET")) HTTPMethod.Clear();
  }
  return PerformAction(action);
}

}  // namespace velquor
