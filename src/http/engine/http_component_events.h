// The events and property rules that every component on the HTTP engine
// shares (HTTP, REST and the other web-service components): the typed
// events of the engine's fourteen common raisers, one template that raises
// them, and the Timeout and ProxySSL property rules.
//
// A component lists its common events in one struct of its own, numbered by
// its header:
//
//   struct RestEvents {
//     VELQUOR_HTTP_COMMON_EVENT(REST, CONNECTED, Connected);
//     ...
//   };
//
// and derives its engine from HttpEventRaisers<HttpClientEngine, RestEvents>,
// whose overrides of the engine's Fire slots raise them.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

// The argument kinds of each common event.
namespace http_common_event {
using namespace event_arg;
using Connected = Event<Int, Text>;
using ConnectionStatus = Event<Text, Int, Text>;
using Disconnected = Event<Int, Text>;
using EndTransfer = Event<Int>;
using Error = Event<Int, Text>;
using Header = Event<Text, Text>;
using Log = Event<Int, Text, Text>;
using Redirect = Event<Text, IntRef>;
using SetCookie = Event<Text, Text, Text, Text, Text, Int>;
using SSLServerAuthentication = Event<Bytes, Text, Text, Text, IntRef>;
using SSLStatus = Event<Text>;
using StartTransfer = Event<Int>;
using Status = Event<Text, Int, Text>;
using Transfer = Event<Int, Int64Ref, Int, Bytes>;
// The Error event is the component's error event.
constexpr EventRole RoleOf(const char* name) {
  const char* error = "Error";
  for (; *name != 0 && *name == *error; ++name, ++error) {
  }
  return *name == 0 && *error == 0 ? EventRole::kError : EventRole::kOrdinary;
}
}  // namespace http_common_event

// One common event of component Comp as a static member k<Name> of the
// component's event struct.
#define VELQUOR_HTTP_COMMON_EVENT(Comp, NAME, Name)                                                        \
  static constexpr ::velquor::http_common_event::Name k##Name {                                           \
    VELQUOR_EVENT(Comp, NAME, #Name), ::velquor::http_common_event::RoleOf(#Name) \
  }

// Engine raising the common events of Events (a struct with the fourteen
// members kConnected ... kTransfer, or those of them the component has) on
// top of Base, an HttpClientEngine.
template <class Base, class Events>
class HttpEventRaisers : public Base {
 public:
  // The text may be the engine's own last error, which a handler can change:
  // the host gets a copy.
  int FireError(int code, const char* text) override {
    ByteString copy;
    copy.Assign(text != nullptr ? text : "");
    return Events::kError.Fire(*this, code, copy.CStr());
  }
  // A component without one of the connection, cookie, status or redirect
  // events leaves it to the engine below.
  int FireConnected(int code, const char* text) override {
    if constexpr (requires { Events::kConnected; }) {
      return Events::kConnected.Fire(*this, code, text);
    } else {
      return Base::FireConnected(code, text);
    }
  }
  int FireDisconnected(int code, const char* text) override {
    if constexpr (requires { Events::kDisconnected; }) {
      return Events::kDisconnected.Fire(*this, code, text);
    } else {
      return Base::FireDisconnected(code, text);
    }
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    if constexpr (requires { Events::kConnectionStatus; }) {
      return Events::kConnectionStatus.Fire(*this, event, code, text);
    } else {
      return Base::FireConnectionStatus(event, code, text);
    }
  }
  int FireSSLStatus(const char* text) override { return Events::kSSLStatus.Fire(*this, text); }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(Events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }
  int FireHeader(const char* name, const char* value) override { return Events::kHeader.Fire(*this, name, value); }
  int FireSetCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                    int32_t secure) override {
    if constexpr (requires { Events::kSetCookie; }) {
      return Events::kSetCookie.Fire(*this, name, value, expires, domain, path, secure);
    } else {
      return Base::FireSetCookie(name, value, expires, domain, path, secure);
    }
  }
  // The engine's own flag goes to the host, which may refuse the redirect.
  int FireRedirect(const char* location, int32_t& accept) override {
    if constexpr (requires { Events::kRedirect; }) {
      return Events::kRedirect.Fire(*this, location, accept);
    } else {
      return Base::FireRedirect(location, accept);
    }
  }
  int FireStatus(const char* version, int32_t code, const char* text) override {
    if constexpr (requires { Events::kStatus; }) {
      return Events::kStatus.Fire(*this, version, code, text);
    } else {
      return Base::FireStatus(version, code, text);
    }
  }
  int FireStartTransfer(int32_t direction) override { return Events::kStartTransfer.Fire(*this, direction); }
  int FireEndTransfer(int32_t direction) override { return Events::kEndTransfer.Fire(*this, direction); }
  int FireLog(int32_t level, const char* text, const char* type) override {
    return Events::kLog.Fire(*this, level, text, type);
  }
  // The piece is handed out from a copy, whose terminating byte reads as NUL
  // while the host's handler runs.
  // A component whose Transfer has no bytes argument gets the first three.
  int FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* data, int32_t length) override {
    int64_t count = bytes;
    if constexpr (requires { Events::kTransfer.Fire(*this, direction, count, percent); }) {
      return Events::kTransfer.Fire(*this, direction, count, percent);
    } else {
      event_arg::ByteSpan span;
      if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
      return Events::kTransfer.Fire(*this, direction, count, percent, span);
    }
  }
  // The internal event 2004 of the host: the frame keeps copies of its
  // by-reference strings.
  int FirePlatformRequest(int32_t request, int32_t count, void* values, void* lengths) override {
    if (this->eventInterface == nullptr) return 0;
    return this->eventInterface->FirePlatformRequest(request, count, static_cast<void**>(values),
                                                     static_cast<int*>(lengths));
  }

  ByteString eventCopy;
};

// The most seconds the Timeout property takes.
constexpr int32_t kMaxTimeoutSeconds = 2147483;

// The Timeout property: seconds up to 2147483, stored in milliseconds, or
// milliseconds stored as they are with TimeoutInMilliseconds; a negative
// value, which starts a connect without waiting, is kept as it is. A
// deadline running is cleared. 435 for negative seconds below -2147483,
// whose milliseconds the store cannot hold (the value stays).
inline int SetTimeoutProperty(HttpClientEngine& e, int32_t value) {
  if (!e.TimeoutInMilliseconds && value < -kMaxTimeoutSeconds) {
    return e.SetError(kNumberOutOfRange, "Timeout takes at least -2147483 seconds.");
  }
  e.deadline = 0;
  if (e.TimeoutInMilliseconds) {
    e.Timeout = value;
    return 0;
  }
  e.Timeout = (value > kMaxTimeoutSeconds ? kMaxTimeoutSeconds : value) * 1000;
  return 0;
}
inline int32_t GetTimeoutProperty(const HttpClientEngine& e) {
  return e.TimeoutInMilliseconds ? e.Timeout : e.Timeout / 1000;
}

// ProxySSL 3 tunnels through the proxy (FirewallType 1, FirewallPort 80 when
// it is 0); the other values take the tunnel away (type and port 0).
inline void SetProxySslProperty(HttpClientEngine& e, int32_t value) {
  e.ProxySSL = static_cast<uint8_t>(value & 0xFF);
  e.tunnel.SetFirewallType(e.ProxySSL == kProxySslTunnel ? 1 : 0);
}

// The defaults that a component on the HTTP engine shows right after its
// creation, after the engine's reset: no credentials, firewall, proxy or
// redirects, the certificate stores "MY" of type 0, Timeout 60 seconds, no
// limit on kept data, no URL.
// The host's stream for the response body or the request body of an engine
// with host streams (value 0 none, 1 the callback stream of streamNumber,
// else the host's stream): a stream set empties the response file or the
// request-body file, which would replace it. 0 or 200.
template <class E>
int SelectHostResponseStream(E& e, void* value, int streamNumber) {
  if (int rc = e.TakeHostStream(value, streamNumber, e.ResponseStream)) return rc;
  if (e.ResponseStream != nullptr) e.LocalFileSource.Clear();
  return 0;
}
template <class E>
int SelectHostUploadStream(E& e, void* value, int streamNumber) {
  if (int rc = e.TakeHostStream(value, streamNumber, e.UploadStream)) return rc;
  if (e.UploadStream != nullptr) e.RequestBody.Clear();
  return 0;
}

inline void ApplyCommonHttpDefaults(HttpClientEngine& e) {
  e.Accept.Clear();
  e.SetAuthorization("");
  e.SetAuthScheme(kAuthBasic);
  e.tunnel.FirewallPort = 0;
  e.tunnel.SetFirewallType(0);
  e.tunnel.SetFirewallHost("");
  e.tunnel.SetFirewallPassword("");
  e.tunnel.SetFirewallUser("");
  e.FollowRedirects = 0;
  e.SetLocalFile("");
  e.SetPassword("");
  e.SetProxyAuthScheme(kAuthBasic);
  e.SetProxyAutoDetect(0);
  e.SetProxyPassword("");
  e.ProxyPort = 80;
  e.ProxyServer.Clear();
  e.ProxySSL = kProxySslAutomatic;
  e.SetProxyUser("");
  e.ResetClientCertificates();
  e.SetSslProvider(kSslProviderAutomatic);
  e.SetTimeout(e.TimeoutInMilliseconds ? 60000 : 60, true);
  e.TransferredDataLimit = 0;
  e.SetUrl("", 0);
  e.SetUser("");
}

}  // namespace velquor
