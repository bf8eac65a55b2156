// HttpClientEngine: construction, Reset, setters, the log levels and the
// event raisers.
#include "http/engine/http_client_engine.h"

#include <algorithm>
#include <cstring>

namespace velquor {

namespace {

// Cuts text to what fits and always terminates it: with 20 bytes at most 19 characters are kept,
// so "https" copies 5 and puts the 0 at index 5. text must not be null, since strlen reads it.
void CopyScheme(char (&target)[20], const char* text) {
  const size_t n = std::min(std::strlen(text), sizeof(target) - 1);
  std::memcpy(target, text, n);
  target[n] = 0;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

const char* AuthSchemeName(int scheme) {
  // Indexed by the HttpAuthScheme values, so the order here must follow that enum: 5 gives
  // "Negotiate". A number outside 0 to 7 gives "" instead of reading past the table.
  static const char* const kNames[] = {"Basic", "Digest", "Proprietary", "None",
                                       "NTLM",  "Negotiate", "OAuth", "Automatic"};
  return scheme >= 0 && scheme < 8 ? kNames[scheme] : "";
}

HttpClientEngine::HttpClientEngine() { ResponseTarget.SetUserStream(nullptr, true); }

HttpClientEngine::~HttpClientEngine() { ResponseTarget.Close(); }

bool HttpClientEngine::Reset() {
  // A connection left open (kept alive, or held by the request that a
  // handler's Reset came under) goes with the reset.
  if (socketHandle >= 0) TlsClientSocket::SetConnected(false, 0);
  // A failing base level ends the reset before the fields below are touched, but a connection that
  // was open has already been closed.
  if (ProtocolClient::Reset() == 0) return false;
  // Responses are read as a stream: delivery never pauses after a line.
  pauseAfterReply = false;
  SetTimeout(60, false);
  deadline = 0;
  DebugTrace = 0;
  Busy = 0;
  AuthScheme = 0;
  ProxyAuthScheme = 0;
  // Goes through the setter so that the tunnel gets the same default text as the engine.
  SetUserAgent(kDefaultHttpUserAgent);
  DefaultPort = 80;
  CopyScheme(DefaultScheme, "http");
  ProxyPort = 80;
  // Assigned directly: SetUrlPort would drop the server cookies when the port differs, and a reset
  // keeps cookies.
  URLPort = 80;
  CopyScheme(PlainScheme, "http");
  CopyScheme(SecureScheme, "https");
  SetHttpVersion("1.1");
  UploadLength = 0;
  FollowRedirects = 0;
  TransferredDataLimit = 0;
  KeepAlive = 0;
  ReuseDigest = 0;
  ResponseState = 0;
  BytesTransferred = 0;
  DecodedBytes = 0;
  ServerDigest.Clear();
  ProxyDigest.Clear();
  AuthRetries = 0;
  ProxyAuthRetries = 0;
  ProxyAutoDetect = 0;
  SetMaxLineLength(16384);
  GetOn302Redirect = 0;
  KeepSentRequest = 0;
  DontClearCookiesOnUrlChange = 0;
  EncodeQueryString = 1;
  EncodeRedirectLocation = 0;
  Append = 0;
  CreateLocalFileAttributes = 0;
  AllowHTTPCompression = 1;
  AcceptEncoding.Assign("gzip, deflate");
  ResetDecoder();
  EncodeURL = 0;
  UsePlatformHTTPClient = 0;
  AbsoluteURI = 0;
  ChunkSize = 16384;
  MaxRedirectAttempts = 20;
  RedirectsLeft = 20;
  PostDataAfterNegotiate = 1;
  AllowIdenticalRedirectURL = 0;
  NegotiateKerberos = 0;
  SendingRequest = 0;
  UseIDNs = 0;
  Http2PriorKnowledge = 0;
  AllowHTTPFallback = 1;
  AlwaysFireStartTransfer = 0;
  InterruptImmediately = 1;
  UseChunkedEncoding = 0;
  ProxySSL = 0;
  UseWinInet = 0;
  UseWinInetCookies = 1;
  ReadContentLength = 0;
  Http2.Engine = &http2Link;
  Http2.Reset();
  // Set after Http2.Reset so that 0 stands whatever that reset leaves in the field.
  Http2.KeepaliveInterval = 0;
  LogLevel = 1;
  UseInternalKerberos = 0;
  KerberosToken.Clear();
  // Both streams belong to the caller, so the pointers are let go without closing or freeing
  // anything.
  ResponseStream = nullptr;
  UploadStream = nullptr;
  // Set before Kerberos.Reset so that a log line raised from it already reaches this engine; with
  // a null engine, FireLog drops the line.
  Kerberos.engine = this;
  // On failure the Kerberos packet switch and the four settings after it keep their earlier
  // values, so a false result means a partly restored engine.
  if (Kerberos.Reset() == 0) return false;
  SyncKerberosLogging();
  CompressHTTPRequest = 0;
  FallBackToHTTPProxy = 1;
  UseProxyAutoConfigURL = 1;
  HTTPMethodOverride = 0;
  return true;
}

// ---- Setters -------------------------------------------------------------------

int HttpClientEngine::SetUrlServer(const char* text) {
  // The comparison has to come before the store, while URLServer still holds the old name. Null
  // counts as an empty name, and a change of letter case alone keeps the cookies.
  if (!URLServer.EqualsIgnoreCase(OrEmpty(text))) DropServerCookies();
  return StoreUrlServer(text);
}

int HttpClientEngine::SetUrlPort(int32_t port) {
  // Compared with the old port before it is overwritten: going from 80 to 8080 drops the server
  // cookies, setting 80 again does not.
  if (port != URLPort) DropServerCookies();
  URLPort = port;
  return 0;
}

// The last error is emptied even when the index is valid. With 3 cookies, 0 to 2 pass, while -1
// and 3 set the error.
int HttpClientEngine::CheckCookieIndex(int32_t index) {
  ClearLastError();
  if (index >= 0 && index < CookieCount()) return 0;
  return SetError(kHttpCookieIndex, "Invalid cookie index (out of range).");
}

int HttpClientEngine::DropServerCookies() {
  if (DontClearCookiesOnUrlChange != 0) return 0;
  // In place: rebuilding the list by identity would merge host cookies that
  // share one (two empty cookies from a larger CookieCount).
  return RemoveServerCookies();
}

// Any byte above 0x7F marks the name as non-ASCII. Only such a name, with UseIDNs on, is
// converted. The conversion goes into a local string first, so a failure returns its code and
// leaves URLServer as it was.
int HttpClientEngine::StoreUrlServer(const char* text) {
  text = OrEmpty(text);
  bool wide = false;
  for (const char* p = text; *p != 0; ++p) wide |= static_cast<unsigned char>(*p) > 0x7F;
  if (UseIDNs == 0 || !wide) return URLServer.Assign(text);
  ShortString ascii;
  const int code = ascii.AppendIdnaAscii(text);
  return code != 0 ? code : URLServer.Assign(ascii.CStr());
}

// A new user makes the stored challenge stale, so it is cleared before the Authorization value is
// rebuilt. NTLM and Negotiate skip the rebuild here. When the assignment fails, challenge and
// Authorization stay untouched.
int HttpClientEngine::SetUser(const char* text) {
  if (const int code = User.Assign(text); code != 0) return code;
  ServerChallenge.Clear();
  return AuthScheme == kAuthNtlm || AuthScheme == kAuthNegotiate ? 0 : BuildAuthorization(false);
}

// Follows SetUser. Since each of the two setters rebuilds the value, user and password may be
// given in either order; the later call sees both.
int HttpClientEngine::SetPassword(const char* text) {
  if (const int code = Password.Assign(text); code != 0) return code;
  ServerChallenge.Clear();
  return AuthScheme == kAuthNtlm || AuthScheme == kAuthNegotiate ? 0 : BuildAuthorization(false);
}

// Differs from SetUser: ProxyChallenge is kept, and the builder is called whatever the proxy
// scheme is.
int HttpClientEngine::SetProxyUser(const char* text) {
  if (const int code = ProxyUser.Assign(text); code != 0) return code;
  return BuildProxyAuthorization(false);
}

int HttpClientEngine::SetProxyPassword(const char* text) {
  if (const int code = ProxyPassword.Assign(text); code != 0) return code;
  return BuildProxyAuthorization(false);
}

// The old challenge goes even when the scheme stays the same. A changed scheme drops the
// ProxyAuthorization value, but user and password survive unless the new scheme is kAuthNone, so
// here they may be set before the scheme.
int HttpClientEngine::SetProxyAuthScheme(int32_t code) {
  ProxyChallenge.Clear();
  if (code != ProxyAuthScheme) {
    if (code == kAuthNone) {
      ProxyUser.Clear();
      ProxyPassword.Clear();
    }
    ProxyAuthorization.Clear();
  }
  ProxyAuthScheme = static_cast<uint8_t>(code);
  if (code == kAuthNtlm) KeepAlive = 1;
  return 0;
}

// Turning detection on or off both discard the proxy server and port, so a proxy chosen by hand
// has to be set after this call.
int HttpClientEngine::SetProxyAutoDetect(int32_t flag) {
  ProxyAutoDetect = flag != 0 ? 1 : 0;
  ProxyServer.Clear();
  ProxyPort = DefaultPort;
  return 0;
}

// Any change of scheme empties User, Password and Authorization, so the scheme must be set before
// the credentials. Setting the current scheme again clears just the challenge.
int HttpClientEngine::SetAuthScheme(int32_t code) {
  ServerChallenge.Clear();
  if (code != AuthScheme) {
    User.Clear();
    Password.Clear();
    Authorization.Clear();
  }
  // Keeps the low byte: 260 is stored as 4, which is kAuthNtlm, and so turns KeepAlive on below.
  AuthScheme = static_cast<uint8_t>(code);
  // The scheme now in force (the stored byte), not the value as given.
  if (AuthScheme == kAuthNtlm || AuthScheme == kAuthNegotiate) KeepAlive = 1;
  return 0;
}

int HttpClientEngine::SetAuthorization(const char* text) {
  // A literal value fits the Proprietary and OAuth schemes; under another one, such as Basic (0),
  // the scheme becomes Proprietary (2). The field is written directly because SetAuthScheme would
  // also empty User and Password.
  if (AuthScheme != kAuthProprietary && AuthScheme != kAuthOAuth) AuthScheme = kAuthProprietary;
  return Authorization.Assign(text);
}

int HttpClientEngine::SetUserAgent(const char* text) {
  if (const int code = UserAgent.Assign(text); code != 0) return code;
  return tunnel.SetUserAgent(text);
}

// The text is stored before it is checked, so a refused version stays in HTTPVersion while its
// code is returned. For "2.0" the ALPN offer is made from AllowHTTPFallback as it is at this
// moment; a later change of that flag does not by itself alter the offer made here.
int HttpClientEngine::SetHttpVersion(const char* text) {
  if (const int code = HTTPVersion.Assign(text); code != 0) return code;
  if (const int code = CheckHttpVersion(HTTPVersion.CStr()); code != 0) return code;
  if (!HTTPVersion.EqualsIgnoreCase("2.0")) return 0;
  return SetAlpnProtocols(Http2AlpnOffer());
}

const char* HttpClientEngine::Http2AlpnOffer() const { return AllowHTTPFallback != 0 ? "h2,http/1.1" : "h2"; }

// A file name and a caller's stream are rival targets: a non-empty name lets go of ResponseStream,
// an empty one leaves it in place. A failed SetFileName changes nothing about the stream.
int HttpClientEngine::SetLocalFile(const char* name) {
  if (const int code = LocalFileSource.SetFileName(name); code != 0) return code;
  if (LocalFileSource.fileName.Length() > 0) ResponseStream = nullptr;
  return 0;
}

int HttpClientEngine::SetLocalFileSource(const DataSource& source) {
  const int code = LocalFileSource.CopyFileSource(source);
  if (code != 0) ResponseStream = nullptr;
  return code;
}

// The same rule for the upload side: a non-empty file name replaces UploadStream as the source of
// the body.
int HttpClientEngine::SetAttachedFile(const char* name) {
  if (const int code = RequestBody.SetFileName(name); code != 0) return code;
  if (RequestBody.fileName.Length() > 0) UploadStream = nullptr;
  return 0;
}

int HttpClientEngine::SetRequestBodySource(const DataSource& source) {
  const int code = RequestBody.CopyFileSource(source);
  if (code != 0) UploadStream = nullptr;
  return code;
}

// Empties what describes one request and its body sources. Server, port, credentials and cookies
// are not touched here, so a following request can build on them.
int HttpClientEngine::ResetRequest() {
  URL.Clear();
  URLPath.Clear();
  PostData.Clear();
  ContentType.Clear();
  OtherHeaders.Clear();
  RequestBody.Clear();
  UploadLength = 0;
  StatusLine.Clear();
  LocalFileSource.Clear();
  ResponseStream = nullptr;
  UploadStream = nullptr;
  // Names the base so that the header list is what gets emptied; the cookie list is a separate
  // base and stays.
  HeaderList::Clear();
  ResetDecoder();
  return 0;
}

// Makes a single wait of SelectWaitMillis and returns its result, so a caller that needs a whole
// response has to call it repeatedly.
int HttpClientEngine::ProcessEvents() {
  if (Http2.Active != 0) Http2.CheckKeepalive();
  // What the request wrote leaves before the wait for the answer.
  PushSentBytes();
  return Wait(SelectWaitMillis, nullptr);
}

// Appends to out without clearing it. The hexadecimal form has no padding: the bytes 41 00 05
// become "A0x00x5". The first failed append ends the loop with its code, leaving the text written
// so far.
int HttpClientEngine::FormatTraceText(const char* data, int32_t length, ByteString& out) {
  for (int32_t i = 0; i < length; ++i) {
    // Without the unsigned cast a byte such as 0xE9 could be negative where char is signed, and
    // would print as 0xffffffe9 instead of 0xe9.
    const unsigned char c = static_cast<unsigned char>(data[i]);
    const int code = c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7F) ? out.AppendChar(static_cast<char>(c))
                                                                       : out.AppendFormat("0x%x", c);
    if (code != 0) return code;
  }
  return 0;
}

// ---- Logging -------------------------------------------------------------------

int HttpClientEngine::SetLogLevel(int level) {
  // The level is stored as given, and the Kerberos switch must follow it: 2 or more turns packet
  // logging on, less turns it off.
  LogLevel = level;
  SyncKerberosLogging();
  return 0;
}

int HttpKerberosClient::FireLog(int level, const char* text, const char* type) {
  return engine != nullptr ? engine->FireLog(level, text, type) : 0;
}

// The level test comes first, so a filtered line costs no string building. A line that cannot be
// built is dropped with 0: running short of memory for a log text does not fail the request.
int HttpClientEngine::LogAt(int level, const char* prefix, const char* text, const char* type) {
  if (LogLevel < level) return 0;
  ByteString line;
  if (line.AppendText(OrEmpty(prefix)) != 0 || line.AppendText(OrEmpty(text)) != 0) return 0;
  return FireLog(level, line.CStr(), type);
}

int HttpClientEngine::LogInfo(const char* prefix, const char* text, const char* type) {
  return LogAt(1, prefix, text, type);
}
int HttpClientEngine::LogVerbose(const char* prefix, const char* text, const char* type) {
  return LogAt(2, prefix, text, type);
}
int HttpClientEngine::LogDebug(const char* text, const char* type) { return LogAt(3, "", text, type); }

// Passes the notice on without comparing level to LogLevel, unlike LogAt.
int HttpClientEngine::OnProtocolNotice(int level, const char* text, const char* type) {
  return FireLog(level, text, type);
}

int HttpClientEngine::SendData(const char* data, int length) {
  if (LogLevel >= 3 && tunnel.Negotiating) {
    ByteString text;
    FormatTraceText(data, length, text);
    // Works on the log copy alone, so the real credentials still go out below. The trace text
    // keeps CR and LF as they are, which leaves the header lines separate for the masking.
    MaskAuthorization(text);
    FireLog(3, text.CStr(), "FirewallRequest");
  }
  return TcpClientSocket::SendData(data, length);
}

// Observes the proxy's answer while the tunnel is being set up; the received bytes are not
// changed.
int HttpClientEngine::OnDataReceivedHook(const char* data, int length) {
  if (LogLevel >= 3 && tunnel.Negotiating) {
    ByteString text;
    FormatTraceText(data, length, text);
    FireLog(3, text.CStr(), "FirewallResponse");
  }
  return 0;
}

// ---- Connection completion -------------------------------------------------------

int HttpClientEngine::OnConnectComplete(int code) {
  // A failed connect, or one made with a timeout of 0 or more, needs just the base step. With a
  // negative timeout the connect was merely started, so the waiting request is sent from here.
  if (code != 0 || Timeout >= 0) return ProtocolClient::OnConnectComplete(code);
  ProtocolClient::OnConnectComplete(0);
  const int32_t saved = Timeout;
  // The request runs with a timeout of 10 in place of the negative one, which is why the old value
  // is saved first.
  SetTimeout(10, true);
  const int result = PostData.Length() > 0 ? RunBodyRequest(CurrentVerb.CStr(), 0) : RunRequest(CurrentVerb.CStr(), 0);
  // The call that started the connect has already returned, so the failure is reported through the
  // Error event and this method returns 0.
  if (result != 0) FireError(result, lastErrorText.CStr());
  deadline = 0;
  // Puts the negative value back, so that a later connect is again only started and not waited
  // for.
  Timeout = saved;
  return 0;
}


// ---- Events ----------------------------------------------------------------------

#define VQ_RAISE(call)                                \
  do {                                                \
    if (httpEvents != nullptr) {                      \
      httpEvents->SetCodePage(CodePage);              \
      httpEvents->call;                               \
    }                                                 \
    return 0;                                         \
  } while (0)

int HttpClientEngine::FireError(int code, const char* text) {
  // Copied before any handler runs: text may point into lastErrorText, as it does from
  // OnConnectComplete, and a handler that calls the engine can change that string.
  const ByteString copy = [&] { ByteString s; s.Assign(OrEmpty(text)); return s; }();
  VQ_RAISE(Error(code, copy.CStr()));
}
int HttpClientEngine::FireConnected(int code, const char* text) { VQ_RAISE(Connected(code, OrEmpty(text))); }
int HttpClientEngine::FireDisconnected(int code, const char* text) { VQ_RAISE(Disconnected(code, OrEmpty(text))); }
int HttpClientEngine::FireConnectionStatus(const char* event, int code, const char* text) {
  VQ_RAISE(ConnectionStatus(OrEmpty(event), code, OrEmpty(text)));
}
int HttpClientEngine::FireSSLServerAuthentication(const char* cert, int length, const char* subject,
                                                  const char* issuer, const char* status, int& accept) {
  // The handler gets a local int32_t and its answer is copied back to accept. With no event
  // interface attached, the caller's decision comes back unchanged.
  int32_t flag = accept;
  if (httpEvents != nullptr) {
    httpEvents->SetCodePage(CodePage);
    httpEvents->SSLServerAuthentication(cert, length, subject, issuer, status, flag);
  }
  accept = flag;
  return 0;
}
int HttpClientEngine::FireSSLStatus(const char* text) { VQ_RAISE(SSLStatus(OrEmpty(text))); }
int HttpClientEngine::FirePlatformRequest(int32_t a, int32_t b, void* values, void* lengths) {
  VQ_RAISE(PlatformRequest(a, b, values, lengths));
}
int HttpClientEngine::FireHeader(const char* name, const char* value) {
  VQ_RAISE(Header(OrEmpty(name), OrEmpty(value)));
}
int HttpClientEngine::FireSetCookie(const char* name, const char* value, const char* expires, const char* domain,
                                    const char* path, int32_t secure) {
  VQ_RAISE(SetCookie(OrEmpty(name), OrEmpty(value), OrEmpty(expires), OrEmpty(domain), OrEmpty(path), secure));
}
// accept goes to the handler by reference, so its change reaches the caller; without a handler the
// caller's value stands.
int HttpClientEngine::FireRedirect(const char* location, int32_t& accept) { VQ_RAISE(Redirect(OrEmpty(location), accept)); }
int HttpClientEngine::FireStatus(const char* version, int32_t code, const char* text) {
  VQ_RAISE(Status(OrEmpty(version), code, OrEmpty(text)));
}
int HttpClientEngine::FireStartTransfer(int32_t direction) { VQ_RAISE(StartTransfer(direction)); }
int HttpClientEngine::FireEndTransfer(int32_t direction) { VQ_RAISE(EndTransfer(direction)); }
int HttpClientEngine::FireLog(int32_t level, const char* text, const char* type) {
  VQ_RAISE(Log(level, OrEmpty(text), OrEmpty(type)));
}

int HttpClientEngine::FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                   int32_t length) {
  if (httpEvents == nullptr) return 0;
  // The macro returns, so the copy below is made for real data alone. An event without data still
  // carries its byte count and percentage.
  if (text == nullptr || length <= 0) VQ_RAISE(Transfer(direction, bytes, percent, "", 0));
  // The host gets a NUL-terminated copy: the engine's bytes stay as they are.
  ByteString copy;
  // A failed copy skips this event and still returns 0, so the transfer goes on. The length goes
  // along with the text because the data may hold NUL bytes, where reading to the terminator would
  // stop early.
  if (copy.Assign(text, length) != 0) return 0;
  VQ_RAISE(Transfer(direction, bytes, percent, copy.CStr(), length));
}

#undef VQ_RAISE

}  // namespace velquor
