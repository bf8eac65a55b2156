// The redirect web server, the handling of the browser's request and the
// browser step of the interactive grants.
#include "web/oauth/oauth_redirect_server.h"

#include <strings.h>

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "platform/process_launch.h"
#include "web/oauth/oauth_client_engine.h"

namespace velquor {

namespace {

// Receives the browser's redirect on a local listener and turns it into engine fields.
// RunBrowserFlow starts the server, launches the browser and waits on the server; incoming lines
// pass through FireDataIn and OnRequestData, which gather one request for HandleRedirectRequest.
// That method stores the code, token or error, answers the browser and clears WaitingForRedirect,
// which ends the wait. The same flag gates input: a server started by StartWebServer alone ignores
// request data until a flow waits. For the implicit grant a script page comes in between, because
// browsers do not send the URL fragment.
constexpr char kFragmentResolverPath[] = "/kestrivonURLFragmentResolver";

// out = text[0, length) decoded as the HTML standard's urlencoded parser
// decodes a name or value: "+" is a space, %XX the byte, and a "%" without
// two hexadecimal digits stays as it is. 0 or 200.
int FormDecode(const char* text, int length, ByteString& out) {
  // Decoding cannot lengthen the text, so the input's length is enough and the buffer is cut to w
  // at the end. The 7 characters of a%20b+c come out as the 5 of "a b c", and the sign in 100%
  // stays.
  if (out.Resize(length) != kOk) return kOutOfMemory;
  char* p = out.MutableData();
  int w = 0;
  for (int i = 0; i < length; ++i) {
    // Both digits must lie within length: text is a slice of the query, and what follows belongs
    // to the next pair.
    const int hi = text[i] == '%' && i + 2 < length ? HexDigitValue(static_cast<unsigned char>(text[i + 1])) : -1;
    const int lo = hi >= 0 ? HexDigitValue(static_cast<unsigned char>(text[i + 2])) : -1;
    if (lo >= 0) {
      p[w++] = static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      p[w++] = text[i] == '+' ? ' ' : text[i];
    }
  }
  return out.Resize(w);
}

}  // namespace

bool IsLoopbackAddress(const char* address) {
  if (address == nullptr) return false;
  if (std::strcmp(address, "::1") == 0) return true;
  if (std::strncmp(address, "::ffff:", 7) == 0) address += 7;
  return std::strncmp(address, "127.", 4) == 0;
}

// ---- The server ---------------------------------------------------------------------------

int OAuthRedirectWebServer::StartListening(const char* host) {
  // Stopping first means that the address below is set on a stopped server; it also resets the
  // stored error and WaitingForRedirect. An empty host leaves the server's present local host as
  // it is.
  int rc = StopListening();
  if (rc != kOk) return rc;
  if (host != nullptr && *host != 0) {
    // The redirect is for this machine only: names other than a loopback
    // address listen on 127.0.0.1.
    const bool loopback = IsLoopbackAddress(host);
    rc = SetLocalHost(loopback ? host : "127.0.0.1");
    if (rc != kOk) return rc;
  }
  return SetListening(true);
}

// The stored error and the waiting flag are reset only after a successful stop; a failed one
// leaves them untouched.
int OAuthRedirectWebServer::StopListening() {
  const int rc = SetListening(false);
  if (rc == kOk) {
    lastCode = 0;
    lastText.Clear();
    WaitingForRedirect = false;
  }
  return rc;
}

int OAuthRedirectWebServer::FireConnectionRequest(const char* address, int, int32_t& accept) {
  // Another machine's client could hand the flow a code of its own.
  accept = IsLoopbackAddress(address) ? 1 : 0;
  return 0;
}

int OAuthRedirectWebServer::FireConnected(int id, int, const char*) {
  // CRLF as the line end lets the head arrive line by line without its ends, which is why
  // OnRequestData adds 2 for a complete line. EndOfHead switches this off before a body.
  SetConnectionEol(id, "\r\n", 2);
  return 0;
}

// Data that arrives while no flow waits is dropped, so an early or late request cannot change the
// engine's parameters.
int OAuthRedirectWebServer::FireDataIn(int id, const char* data, int length, bool eol) {
  if (!WaitingForRedirect) return 0;
  return OnRequestData(id, data, length, eol);
}

// The error is kept on the server and passed on to the engine as well; without an engine it is
// only recorded.
int OAuthRedirectWebServer::FireError(int, int code, const char* text) {
  lastCode = code;
  lastText.Assign(text != nullptr ? text : "");
  return engine != nullptr ? engine->FireError(code, lastText.CStr()) : 0;
}

int OAuthRedirectWebServer::HostWait(int64_t& millis) { return engine != nullptr ? engine->HostWait(millis) : 0; }

int OAuthRedirectWebServer::HostWatchSocket(int socket, uint64_t mask, void*& handle) {
  // Connections always report their interest; the host hears of it only
  // when it runs the component in run-loop mode.
  if (engine == nullptr || !ProcessIdleEvents) return 0;
  return engine->HostWatchSocket(socket, mask, handle);
}

// Unlike the watch call, this has no ProcessIdleEvents test: it is also used when that mode is
// being switched off, and the host must still get its handle back.
int OAuthRedirectWebServer::HostUnwatchSocket(void* handle) {
  return engine != nullptr ? engine->HostUnwatchSocket(handle) : 0;
}

int OAuthRedirectWebServer::SetProcessIdleEvents(bool on) {
  if (on == ProcessIdleEvents) return 0;
  // The switch comes before the loop: with the flag still off, HostWatchSocket would turn the
  // connections below away.
  const int rc = TcpServerBase::SetProcessIdleEvents(on);
  // The live browser connections are handed to the host, or taken back.
  for (int id = 1; id <= connections.HighWater(); ++id) {
    // Ids start at 1 and may have gaps up to HighWater, so empty slots and connections without a
    // socket are skipped.
    TcpServerConnection* c = connections.At(id);
    if (c == nullptr || c->socketHandle < 0) continue;
    if (on) {
      if (c->registeredSocket >= 0 && c->interestMask != 0) {
        c->WatchSocket(c->registeredSocket, c->interestMask, c->hostWatchHandle);
      }
    } else if (c->hostWatchHandle != nullptr) {
      void* handle = c->hostWatchHandle;
      // The field is emptied before the host is told, so a call back into this object finds no
      // handle to release twice.
      c->hostWatchHandle = nullptr;
      HostUnwatchSocket(handle);
    }
  }
  return rc;
}

// Runs once per chunk, with its state kept on the connection: head lines gather in LineText, and
// once EndOfHead has set InBody the rest goes to BodyText. The connection must not be used after a
// disconnect or after HandleRedirectRequest, which may have closed it.
int OAuthRedirectWebServer::OnRequestData(int id, const char* data, int length, bool lineComplete) {
  auto* c = static_cast<OAuthRedirectConnection*>(connections.At(id));
  if (c == nullptr || engine == nullptr) return 0;
  if (!c->InBody) {
    // A complete line counts its CRLF as well: GET / HTTP/1.1 has 14 characters and adds 16. The
    // sum runs over the whole head and is tested before the append, so one long line and many
    // short ones meet the same limit.
    c->HeadBytes += length + (lineComplete ? 2 : 0);
    if (c->HeadBytes > kMaxRedirectLineBytes) {
      // A head no browser sends: the client goes.
      c->LineText.Clear();
      return DisconnectConnection(id);
    }
    if (length > 0 && c->LineText.AppendBytes(data, length) != kOk) return kOutOfMemory;
    if (!lineComplete) return 0;
    if (c->Method.IsEmpty()) {
      // The request line: method, target and version, split at spaces.
      const char* line = c->LineText.CStr();
      const char* blank = std::strchr(line, ' ');
      const char* second = blank != nullptr ? std::strchr(blank + 1, ' ') : nullptr;
      // Both spaces are needed, with text before each: GET /?code=a&state=b HTTP/1.1 gives the
      // method GET and the target /?code=a&state=b. An empty line in this place fails too.
      if (blank == nullptr || blank == line || second == nullptr || second == blank + 1) {
        c->LineText.Clear();
        return DisconnectConnection(id);
      }
      if (c->Method.Assign(line, static_cast<int>(blank - line)) != kOk ||
          c->Target.Assign(blank + 1, static_cast<int>(second - blank - 1)) != kOk) {
        return kOutOfMemory;
      }
    } else if (c->LineText.Length() == 0) {
      return EndOfHead(id, *c);
    } else if (c->LineText.Length() >= 15 && strncasecmp(c->LineText.CStr(), "Content-Length:", 15) == 0) {
      const char* digits = c->LineText.CStr() + 15;
      while (*digits == ' ' || *digits == '\t') ++digits;
      const int64_t n = ParseInt64(digits);
      // The announced length is judged before a body byte is stored. BodyText is tested again as
      // it grows, because a client can send more than it announced.
      if (n < 0 || n > kMaxRedirectBodyBytes) {
        c->LineText.Clear();
        return DisconnectConnection(id);
      }
      c->ContentLength = n;
    }
    c->LineText.Clear();
    return 0;
  }
  if (length > 0 && c->BodyText.AppendBytes(data, length) != kOk) return kOutOfMemory;
  if (c->BodyText.Length() > kMaxRedirectBodyBytes) return DisconnectConnection(id);
  // Nothing happens until the announced length is there. The body then goes in with the path "/",
  // so a form post counts as the redirect whatever target it named.
  if (c->BodyText.Length() < c->ContentLength) return 0;
  // Handling the request closes the connection, so the engine gets a copy and not the connection's
  // own buffer.
  ByteString body;
  if (body.CopyFrom(c->BodyText) != kOk) return kOutOfMemory;
  return engine->HandleRedirectRequest(id, "/", body.CStr());
}

// A POST with a length waits for its body, a GET or an empty POST is answered from the query of
// its target, and other methods get 405. The caller must not touch c afterwards.
int OAuthRedirectWebServer::EndOfHead(int id, OAuthRedirectConnection& c) {
  c.LineText.Clear();
  const bool get = std::strcmp(c.Method.CStr(), "GET") == 0;
  const bool post = std::strcmp(c.Method.CStr(), "POST") == 0;
  if (post && c.ContentLength >= 1) {
    // Form-post mode: the answer is the body.
    c.InBody = true;
    // An empty line end turns the splitting off: a form body has no CRLF at its end to complete a
    // line.
    SetConnectionEol(id, "", 0);
    return 0;
  }
  if (get || post) {
    ByteString target;
    if (target.CopyFrom(c.Target) != kOk) return kOutOfMemory;
    // The connection may stay open (the implicit grant's fragment page):
    // its next request starts with a head of its own.
    c.Method.Clear();
    c.HeadBytes = 0;
    c.ContentLength = 0;
    return engine->HandleRedirectRequest(id, target.CStr(), "");
  }
  static constexpr char kNotAllowed[] =
      "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, POST\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const int sent = Send(id, kNotAllowed, static_cast<int>(sizeof kNotAllowed - 1));
  DisconnectConnection(id);
  return sent;
}

// ---- The engine's side ----------------------------------------------------------------------

bool OAuthClientEngine::WebServerListening() const { return RedirectServer.IsListening(); }

int OAuthClientEngine::BuildReturnUrl() {
  ReturnURL.Clear();
  const int rc = ReturnURL.AppendFormat("%s://%s:%d", WebServerSslEnabled() ? "https" : "http",
                                        WebServerHost.CStr(), RedirectServer.GetLocalPort());
  returnUrlIsDerived = rc == kOk;
  return rc == kOk ? kOk : kOutOfMemory;
}

bool OAuthClientEngine::WebServerSslEnabled() const { return RedirectServer.SSLStartMode != kServerTlsNone; }

// A running server is restarted, and a ReturnURL set before is overwritten with the new address.
int OAuthClientEngine::StartWebServer() {
  const int rc = RedirectServer.StartListening(WebServerHost.CStr());
  if (rc != kOk) return SetError(rc, RedirectServer.lastErrorText.CStr());
  return BuildReturnUrl();
}

int OAuthClientEngine::StopWebServer() {
  const int rc = RedirectServer.StopListening();
  if (rc != kOk) return SetError(rc, RedirectServer.lastErrorText.CStr());
  return kOk;
}

// The script asks the same server again with the fragment as a query: /#access_token=abc comes
// back as a GET of the resolver path with ?access_token=abc. The connection is left open and
// WaitingForRedirect stays set, because the real answer is still to come.
int OAuthClientEngine::ReplyFragmentResolver(int id) {
  ByteString page;
  // The page is a format string, so a percent sign added to it would have to be doubled.
  int rc = page.AppendFormat(
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "    <HEAD>\n"
      "      <script>\n"
      "          window.onload = function(e) {\n"
      "              var url = window.location.href\n"
      "              var pos = url.indexOf('#')\n"
      "              var para = url.substring(pos + 1)\n"
      "              var getUrl = '%s://%s:%d%s?' + para\n"
      "              var http = new(this.XMLHttpRequest || ActiveXObject)('MSXML2.XMLHTTP.3.0');\n"
      "              http.open('GET', getUrl, true);\n"
      "              http.send(null);\n"
      "          }\n"
      "      </script>\n"
      "    </HEAD>\n"
      "    <body><h3 style='color:green;margin:30px'>OAuth Get Authorization Successful!</h3></body>\n"
      "</HTML>",
      WebServerSslEnabled() ? "https" : "http", WebServerHost.CStr(), RedirectServer.GetLocalPort(),
      kFragmentResolverPath);
  ByteString reply;
  if (rc == kOk) {
    rc = reply.AppendFormat("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Type: text/html\r\n\r\n", page.Length());
  }
  if (rc == kOk) rc = reply.AppendString(page);
  if (rc != kOk) return kOutOfMemory;
  return RedirectServer.Send(id, reply.Data(), reply.Length());
}

// The answer is read from body when there is one, otherwise from the query in requestPath. Its
// parameters replace those held before, so they stay available to the host after the flow.
int OAuthClientEngine::HandleRedirectRequest(int id, const char* requestPath, const char* body) {
  ByteString path, query;
  const bool posted = body != nullptr && *body != 0;
  if (posted) {
    if (path.Assign(requestPath) != kOk || query.Assign(body) != kOk) return kOutOfMemory;
  } else {
    const char* question = std::strchr(requestPath, '?');
    if (question != nullptr && question > requestPath) {
      if (path.Assign(requestPath, static_cast<int>(question - requestPath)) != kOk || query.Assign(question + 1) != kOk) {
        return kOutOfMemory;
      }
    } else if (path.Assign(requestPath) != kOk) {
      return kOutOfMemory;
    }
  }
  const bool implicit = GrantType == kGrantImplicit && (ClientProfile == kProfileApplication || ClientProfile == kProfileBrowser);
  // A plain visit to "/" gets the script page. The script's own request has the resolver path,
  // which is renamed to "/" below so that it passes the root test like any other answer.
  if (implicit && !posted && std::strcmp(path.CStr(), kFragmentResolverPath) != 0 && std::strcmp(path.CStr(), "/") == 0) {
    return ReplyFragmentResolver(id);
  }
  if (implicit && std::strcmp(path.CStr(), kFragmentResolverPath) == 0) path.Assign("/");

  // Names, values and origins are parallel lists and have to grow together. They start empty, so a
  // state or code of an earlier request cannot be taken for this one's.
  int rc = SetParamCount(0);
  if (rc != kOk) return rc;
  // The query as the HTML standard's urlencoded parser reads it: pairs
  // between "&", each split at its first "=" (none: an empty value), "+"
  // and the escapes of name and value decoded; empty pairs skipped.
  for (const char* item = query.CStr(); *item != 0;) {
    // For code=a%2Fb&&state=x+y the pairs are code with "a/b" and state with "x y"; the empty item
    // has length 0 and only moves the pointer by one. Splitting comes before decoding, so an
    // escaped "&" or "=" stays inside its value.
    const char* end = std::strchr(item, '&');
    const int length = end != nullptr ? static_cast<int>(end - item) : static_cast<int>(std::strlen(item));
    const char* equals = static_cast<const char*>(std::memchr(item, '=', static_cast<size_t>(length)));
    const int nameLength = equals != nullptr ? static_cast<int>(equals - item) : length;
    ByteString name, value;
    if (length > 0) {
      if (FormDecode(item, nameLength, name) != kOk) return kOutOfMemory;
      if (equals != nullptr && FormDecode(equals + 1, length - nameLength - 1, value) != kOk) return kOutOfMemory;
      if (ParamNames.AppendText(name.CStr()) != kOk || ParamValues.AppendText(value.CStr()) != kOk ||
          ParamOrigins.AppendChar(0) != kOk) {
        return kOutOfMemory;
      }
    }
    item += length + (end != nullptr ? 1 : 0);
  }

  // The state must come back as it was sent: an answer without it, or with
  // another one, was not started by this flow (RFC 6749 10.12).
  const bool stateOk = ExpectedState.IsEmpty() || std::strcmp(GetResponseParam("state"), ExpectedState.CStr()) == 0;
  bool success = false;
  // The pairs walked once each (GetItem would walk the packed list from its
  // first item for every pair).
  const char *name = nullptr, *value = nullptr;
  int nameLength = 0, valueLength = 0;
  // Moves both lists by one item and stops when either ends, which keeps name and value on the
  // same pair. Starting again from 0 gives the second pass below.
  auto next = [&](int& at, int& valueAt) {
    at = ParamNames.NextItem(at, name, nameLength);
    valueAt = ParamValues.NextItem(valueAt, value, valueLength);
    return at >= 0 && valueAt >= 0;
  };
  // Success depends on the grant: admin_consent with the value true, an access_token, or the first
  // code. In the last case later codes are ignored.
  if (stateOk) {
    for (int at = 0, valueAt = 0; next(at, valueAt);) {
      if (GrantType == kGrantAdminConsent) {
        if (CompareNoCase(name, "tenant") == 0) Microsoft365AdminConsentTenant.Assign(value);
        if (CompareNoCase(name, "admin_consent") == 0) success = CompareNoCase(value, "true") == 0;
        if (CompareNoCase(name, "error") == 0) Microsoft365AdminConsentError.Assign(value);
        if (CompareNoCase(name, "error_description") == 0) Microsoft365AdminConsentErrorDesc.Assign(value);
      } else if (implicit) {
        if (CompareNoCase(name, "access_token") == 0) {
          AccessToken.Assign(value);
          success = true;
        }
        if (CompareNoCase(name, "refresh_token") == 0) RefreshToken.Assign(value);
        if (CompareNoCase(name, "token_type") == 0) {
          if (CompareNoCase(value, "Bearer") == 0) AuthorizationTokenType = 0;
          if (CompareNoCase(value, "MAC") == 0) AuthorizationTokenType = 1;
        }
        if (CompareNoCase(name, "expires_in") == 0 && *value != 0) AccessTokenExp = ParseInt32(value);
        if (CompareNoCase(name, "code") == 0) AuthorizationCode.Assign(value);
      } else if (!success && CompareNoCase(name, "code") == 0) {
        AuthorizationCode.Assign(value);
        success = true;
      }
    }
  }
  // A page is built only while its field is empty, so one that is already set stays and a built
  // one is used again.
  if (SuccessResponsePage.IsEmpty()) {
    rc = BuildResultPage(ResponseSuccessHeading.CStr(), ResponseSuccessMessage.CStr(), SuccessResponsePage);
    if (rc != kOk) return rc;
  }
  if (FailureResponsePage.IsEmpty()) {
    rc = BuildResultPage(ResponseFailureHeading.CStr(), ResponseFailureMessage.CStr(), FailureResponsePage);
    if (rc != kOk) return rc;
  }
  // Errors are taken only from an answer with the right state and no success. RunBrowserFlow
  // clears both fields at its start and turns RedirectError into the error of the flow.
  if (stateOk && !success) {
    for (int at = 0, valueAt = 0; next(at, valueAt);) {
      if (CompareNoCase(name, "error") == 0) RedirectError.Assign(value);
      if (CompareNoCase(name, "error_description") == 0) RedirectErrorDescription.Assign(value);
    }
  }
  const bool root = std::strcmp(path.CStr(), "/") == 0;
  ByteString headers, page;
  // A stray request such as /favicon.ico gets 404 and leaves the flow waiting, since the flag is
  // cleared only for a root path with the right state.
  if (!root) {
    headers.Assign("HTTP/1.1 404 Not Found\r\nConnection: Close\r\n");
    page.Assign("Not Found");
  } else if (!stateOk) {
    headers.Assign("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\n");
    page.CopyFrom(FailureResponsePage);
  } else {
    headers.Assign("Content-Type: text/html\r\n");
    page.CopyFrom(success ? SuccessResponsePage : FailureResponsePage);
  }
  LogInfo("Redirecting to the embedded web server with the QueryString: ", query.CStr(), "Info");
  const char* headerText = headers.CStr();
  const char* bodyText = page.CStr();
  // The handler can point headerText and bodyText at texts of its own, so the reply is assembled
  // after the event and from these pointers.
  OAuthEvents::kReturnURL.Fire(*this, path.CStr(), query.CStr(), headerText, bodyText);
  ByteString reply;
  rc = kOk;
  // The normal headers carry no status line and get 200 OK in front; a text that starts with
  // HTTP/, such as the 404 one, keeps its own.
  if (std::strncmp(headerText, "HTTP/", 5) != 0) rc = reply.AppendText("HTTP/1.1 200 OK\r\n");
  if (rc == kOk) rc = reply.AppendText(headerText);
  const int n = reply.Length();
  // A header text without a final CRLF would run into the Content-Length line or swallow the blank
  // line that ends the head.
  if (rc == kOk && (n < 2 || reply[n - 2] != '\r' || reply[n - 1] != '\n')) rc = reply.AppendText("\r\n");
  const int bodyLength = static_cast<int>(std::strlen(bodyText));
  if (rc == kOk && std::strstr(reply.CStr(), "Content-Length") == nullptr) {
    rc = reply.AppendFormat("Content-Length: %d\r\n", bodyLength);
  }
  if (rc == kOk) rc = reply.AppendText("\r\n");
  if (rc == kOk) rc = reply.AppendBytes(bodyText, bodyLength);
  if (rc != kOk) return kOutOfMemory;
  const int sent = RedirectServer.Send(id, reply.Data(), reply.Length());
  RedirectServer.DisconnectConnection(id);
  // A refused answer keeps the flow waiting for the real one.
  if (root && stateOk) RedirectServer.WaitingForRedirect = false;
  return sent;
}

// ---- The browser step --------------------------------------------------------------------------

int OAuthClientEngine::FireLaunchBrowser(ByteString& url, ByteString& command) {
  const char* urlText = url.CStr();
  const char* commandText = command.CStr();
  OAuthEvents::kLaunchBrowser.Fire(*this, urlText, commandText);
  // When the handler changes nothing, the pointers still refer to the buffers of url and command,
  // so both texts go through new strings before either is overwritten.
  ByteString newUrl, newCommand;
  if (newUrl.Assign(urlText) != kOk || newCommand.Assign(commandText) != kOk) return kOutOfMemory;
  if (url.CopyFrom(newUrl) != kOk || command.CopyFrom(newCommand) != kOk) return kOutOfMemory;
  return kOk;
}

// The order matters: the server listens first because its port goes into ReturnURL, and only then
// is the authorization URL made and shown to the host. An interrupt ends the wait without an error
// of its own, so kOk does not prove that a code or token arrived.
int OAuthClientEngine::RunBrowserFlow(bool implicitGrant, bool forceLocalServer) {
  RedirectError.Clear();
  RedirectErrorDescription.Clear();
  int rc = kOk;
  // A ReturnURL of a server that has stopped since (a flow that timed out)
  // names a port nobody listens on: the new server's address replaces it.
  const bool staleReturnUrl = returnUrlIsDerived && !RedirectServer.IsListening();
  if (forceLocalServer || ReturnURL.IsEmpty() || staleReturnUrl) {
    if (!RedirectServer.IsListening()) {
      rc = RedirectServer.StartListening(WebServerHost.CStr());
      if (rc != kOk) return SetError(rc, RedirectServer.lastErrorText.CStr());
    }
    if (ReturnURL.IsEmpty() || staleReturnUrl) {
      rc = BuildReturnUrl();
      if (rc != kOk) return rc;
    }
  }
  // An authorization URL that was set and not derived serves one flow: the flag is set again
  // below, so the next flow derives a new one.
  if (AuthorizationUrlIsDerived != 0) {
    ByteString url;
    rc = GetAuthorizationURL(url);
    if (rc != kOk) return rc;
    if (AuthorizationURL.CopyFrom(url) != kOk) return kOutOfMemory;
  }
  AuthorizationUrlIsDerived = 1;
  ByteString command;
  // With the browser profile the command stays empty, so no program is run unless the event
  // handler supplies a command. In the other profiles a handler can prevent the launch by emptying
  // it.
  if (ClientProfile != kProfileBrowser && command.Assign(platform::DefaultBrowserCommand()) != kOk) return kOutOfMemory;
  rc = FireLaunchBrowser(AuthorizationURL, command);
  if (rc != kOk) return rc;
  if (!command.IsEmpty()) {
    LogInfo("Launching a browser with the authorization URL: ", AuthorizationURL.CStr(), "Info");
    const int status = platform::RunProgram(command.CStr(), AuthorizationURL.CStr());
    if (status != 0) {
      return SetError(status, "The browser command could not be run or failed.");
    }
  }
  // Without a listener the answer cannot arrive here. For a code grant kNoCode tells the host to
  // set the code itself, while the implicit grant simply ends with kOk.
  if (!RedirectServer.IsListening()) {
    if (implicitGrant) return kOk;
    return SetError(oauth_codes::kNoCode, "The AuthorizationCode property must be set before calling this method.");
  }
  RedirectServer.WaitingForRedirect = true;
  // A timeout of 60 becomes 60000 ms, or stays 60 when TimeoutInMilliseconds is set; 0 or less
  // means no limit. The product is taken in 64 bits, as 3000000 s would overflow an int.
  const int64_t timeoutMs =
      BrowserResponseTimeout > 0 ? (TimeoutInMilliseconds ? int64_t{BrowserResponseTimeout} : int64_t{BrowserResponseTimeout} * 1000) : 0;
  browserDeadline = timeoutMs > 0 ? static_cast<int64_t>(Now()) + timeoutMs : 0;
  // Deadlines left by earlier requests would cut the wait short; the user's time at the login page
  // is limited by browserDeadline alone.
  deadline = 0;
  RedirectServer.deadline = 0;
  for (;;) {
    if (Interrupted != 0) break;
    // The redirect is received and handled inside this call, which is how WaitingForRedirect
    // changes. A result of 0 is a failure unless an interrupt came with it.
    if (RedirectServer.Wait(10, &RedirectServer) == 0) {
      if (Interrupted != 0) {
        RedirectServer.WaitingForRedirect = false;
        break;
      }
      return SetError(1, RedirectServer.lastErrorText.CStr());
    }
    if (Interrupted != 0) RedirectServer.WaitingForRedirect = false;
    if (browserDeadline > 0 && browserDeadline < static_cast<int64_t>(Now())) {
      RedirectServer.WaitingForRedirect = false;
      // After this stop a derived ReturnURL names a port without a listener; the next flow sees
      // that as staleReturnUrl and builds a new one.
      rc = RedirectServer.StopListening();
      if (rc != kOk) return rc;
      return SetError(oauth_codes::kTimeout, "Timeout.");
    }
    if (!RedirectServer.WaitingForRedirect) break;
  }
  if (!RedirectError.IsEmpty()) {
    ByteString text;
    text.AppendFormat("Error obtaining authorization code: %s.", RedirectError.CStr());
    if (!RedirectErrorDescription.IsEmpty()) text.AppendFormat("\nDescription: %s", RedirectErrorDescription.CStr());
    return SetError(oauth_codes::kDiscovery, text.CStr());
  }
  // With ReUseWebServer set the listener stays up, so the next flow finds it running and can keep
  // the same port and ReturnURL.
  if (ReUseWebServer == 0) return StopWebServer();
  return kOk;
}

}  // namespace velquor
