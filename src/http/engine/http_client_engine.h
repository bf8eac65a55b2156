// HttpClientEngine: the HTTP client engine. One object performs one
// HTTP/1.0, HTTP/1.1 or HTTP/2 request at a time on the caller's thread,
// with proxies, tunnels and TLS from the connection layer below it. The
// engines of the web components derive from it: its virtual slots (the
// request head, the log levels, the transfer and header hooks, the event
// raisers) are their extension points, and the request road calls them
// only through the slots.
//
// The state lives in the fields below, restored by Reset; the request road
// (http_request_road.cpp) runs PerformAction -> RunRequest / RunBodyRequest
// -> PrepareRequest (target, proxy, tunnel, TLS, connect) -> the request
// head (http_request_head.cpp) -> the response reader.
//
// In run-loop mode the socket level hands the connection's socket and every
// wait slice to the host through the attached event interface (its
// WatchSocket, UnwatchSocket and WaitForEvents), as for every engine.
#pragma once

#include <cstdint>

#include "codec/compression/gzip_buffer_codec.h"
#include "foundation/io/data_source.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/strings/inline_string.h"
#include "foundation/text/header_list.h"
#include "http/engine/cookie_list.h"
#include "http/engine/http_http2_link.h"
#include "http/http2/http2_connection.h"
#include "kerberos/kerberos_client.h"
#include "net/auth/digest_authenticator.h"
#include "net/client/upload_protocol_client.h"

namespace velquor {

// Actions of PerformAction.
enum HttpAction : int32_t {
  kHttpInterrupt = 0,
  kHttpGet = 1,
  kHttpPost = 2,
  kHttpHead = 3,
  kHttpResetRequest = 4,
  kHttpPut = 5,
  kHttpDelete = 6,
  kHttpPatch = 7,
};

// AuthScheme and ProxyAuthScheme values.
enum HttpAuthScheme : uint8_t {
  kAuthBasic = 0,
  kAuthDigest = 1,
  kAuthProprietary = 2,  // a literal Authorization value
  kAuthNone = 3,
  kAuthNtlm = 4,
  kAuthNegotiate = 5,
  kAuthOAuth = 6,  // a literal Authorization value
  kAuthAutomatic = 7,
};

// ProxySSL values.
enum HttpProxySsl : uint8_t {
  kProxySslAutomatic = 0,
  kProxySslAlways = 1,
  kProxySslNever = 2,
  kProxySslTunnel = 3,
};

// The block an UploadStream of known length goes out in unframed.
constexpr int kUploadStreamBlockSize = 65536;

// Error codes of the request road.
constexpr int kHttpBusy = kActionRunning;
constexpr int kHttpNoServer = 152;
constexpr int kHttpBadScheme = 153;
constexpr int kHttpNoHttp2 = 161;
constexpr int kHttpBadVersion = 202;
// A request value that holds CR, LF or NUL (or a blank in the method).
constexpr int kHttpBadValue = 202;
constexpr int kHttpCannotOpenFile = 302;
// Error codes of the response road.
constexpr int kHttpConnectionClosed = 57;
constexpr int kHttpGzipHeader = 102;
constexpr int kHttpProtocolError = 151;
constexpr int kHttpProxyError = 157;
constexpr int kHttpChunkError = 164;
constexpr int kHttpIncomplete = 165;
// The body held in memory would pass TransferredDataLimit, or a coded body
// would decode past kMaxInflateRatio times its received size and
// kInflateFloor bytes: what was kept stays, the connection closes.
constexpr int kHttpBodyTooLarge = 166;
// With no TransferredDataLimit a coded body held in memory may decode to
// kInflateFloor bytes, or to kMaxInflateRatio times the coded bytes
// received when that is more: enough for text and markup (they rarely
// compress past 20 to 1), far below a gzip bomb (1000 to 1).
constexpr int64_t kInflateFloor = 16 << 20;
constexpr int64_t kMaxInflateRatio = 100;
constexpr int kHttpTooManyRedirects = 310;

// Where the next received bytes of a response belong.
enum HttpResponseState : uint8_t {
  kAwaitStatus = 0,
  kInterim = 1,     // lines of a 1xx reply other than 101
  kHeaders = 2,
  kBody = 3,        // identity body, no line splitting
  kChunkSize = 4,
  kChunkData = 5,   // split by the connection at CR LF
  kChunkTrailer = 6,
  kChunkCr = 7,     // the LF after a CR that came one byte past the chunk
  kResponseFailed = 8,  // after a failure: nothing more is read as response
};

// The most bytes a response's header block (interim replies included) may
// hold: a peer that sends header lines without end fails instead of
// filling memory.
constexpr int64_t kMaxResponseHeaderBytes = 1 << 20;

// The largest chunk size read; a larger one fails the response.
constexpr int64_t kMaxChunkSize = (INT64_C(1) << 62) - 1;
// A chunk-size line: hexadecimal digits, blanks, then an extension after
// ';' or the end (a final CR allowed). false for anything else and for a
// size past kMaxChunkSize.
bool ParseChunkSize(const char* text, int length, int64_t& size);
// A Content-Length value: one decimal number, or a comma list repeating it.
// false for a sign, another byte, differing values or overflow.
bool ParseContentLength(const char* value, int64_t& length);
// A status code: exactly three digits, 100 or above.
bool ParseStatusCode(const char* text, int length, int32_t& code);
// An interim answer (1xx but 101), over HTTP/1.1 as over HTTP/2: not the
// response; the final answer follows it.
inline bool IsInterimStatus(int32_t code) { return code >= 100 && code <= 199 && code != 101; }
// Makes a header block end in exactly one CR LF. 0 or 200.
int TrimTrailingCrlf(ByteString& text);

// The default User-Agent.
inline constexpr const char* kDefaultHttpUserAgent = "Velquor HTTP Component - www.velquor.example";

// The name of an authentication scheme in log texts; "" for an unknown one.
const char* AuthSchemeName(int scheme);

// The host side of the engine's events. Every raiser copies its arguments,
// so a handler that changes them changes nothing in the engine, except the
// Accept flags that are passed through. Defaults do nothing.
class HttpEventInterface {
 public:
  virtual ~HttpEventInterface() = default;
  virtual void SetCodePage(int32_t) {}
  virtual void Connected(int32_t, const char*) {}
  virtual void ConnectionStatus(const char*, int32_t, const char*) {}
  virtual void Disconnected(int32_t, const char*) {}
  virtual void EndTransfer(int32_t) {}
  virtual void Error(int32_t, const char*) {}
  virtual void Header(const char*, const char*) {}
  virtual void Log(int32_t, const char*, const char*) {}
  virtual void Redirect(const char*, int32_t&) {}
  virtual void SetCookie(const char*, const char*, const char*, const char*, const char*, int32_t) {}
  virtual void SSLServerAuthentication(const char*, int32_t, const char*, const char*, const char*, int32_t&) {}
  virtual void SSLStatus(const char*) {}
  virtual void StartTransfer(int32_t) {}
  virtual void Status(const char*, int32_t, const char*) {}
  virtual void Transfer(int32_t, int64_t, int32_t, const char*, int32_t) {}
  virtual void PlatformRequest(int32_t, int32_t, void*, void*) {}
};

class HttpClientEngine;
struct PlatformHttpMessage;
class PlatformHttpReadStream;

// The engine's Kerberos client for Negotiate tokens: its log lines go to
// the engine's Log event.
class HttpKerberosClient : public KerberosClient {
 public:
  int FireLog(int level, const char* text, const char* type) override;
  // Not owned; set by the engine's Reset.
  HttpClientEngine* engine = nullptr;
};

class HttpClientEngine : public UploadProtocolClient, public HeaderList, public CookieList {
 public:
  // Builds the bases and empty members; loads no defaults: the owner calls
  // Reset next.
  HttpClientEngine();
  ~HttpClientEngine() override;
  HttpClientEngine(const HttpClientEngine&) = delete;
  HttpClientEngine& operator=(const HttpClientEngine&) = delete;

  // Restores the defaults in sixteen steps; the request's data (URL,
  // credentials, request fields, cookies, last response) is kept. false
  // when a base level or the Kerberos client cannot reset. Called while a
  // request runs (from one of its event handlers), it interrupts the
  // request and returns true; the request then fails with 301 and the reset
  // runs as it ends, when nothing of it is in use any more.
  bool Reset();

  // ---- Overrides of the connection layer's slots ------------------------------
  int SetLogLevel(int level) override;
  int Interrupt() override { return PerformAction(kHttpInterrupt); }
  int FireError(int code, const char* text) override;
  int SendData(const char* data, int length) override;
  int OnDataReceivedHook(const char* data, int length) override;
  int OnProtocolNotice(int level, const char* text, const char* type) override;
  int OnConnectComplete(int code) override;
  // A close ends a response that was being read (a body without length
  // ends this way).
  int OnDisconnectComplete(int code) override;
  int FireConnected(int code, const char* text) override;
  int FireDataIn(char* data, int length, bool eol) override { return OnDataIn(data, length, eol); }
  int FireDisconnected(int code, const char* text) override;
  int FireConnectionStatus(const char* event, int code, const char* text) override;
  int FireSSLServerAuthentication(const char* cert, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  int FireSSLStatus(const char* text) override;
  int Connect() override { return TlsClientSocket::SetConnected(true, 0); }
  int Disconnect() override { return TlsClientSocket::SetConnected(false, 0); }
  int ResetComponent() override { return Reset() ? 0 : 1; }
  // The HTTP settings (http_client_settings.cpp); other names go on to
  // ProtocolClient::Config.
  int Config(ConfigSetting* setting, const char*& result) override;
  // Chunk framing of a request body sent with the chunk flag: the size
  // line in lower-case hexadecimal before the bytes, CR LF after them.
  int BeforeSend(const char* data, int length, bool fireProgress, int flags) override;
  int AfterSend(const char* data, int length, uint64_t when) override;
  // While the request body's file goes out chunk-framed, each piece joins
  // the queued bytes with its chunk line and CR LF (QueueRequestBytes).
  int SendBodyPiece(const char* data, int length, int flags) override;
  // Body bytes sent so far: DecodedBytes, a Transfer(0) with the
  // percentage left to OnTransfer, then a failed send's code or the
  // completion step with 0 (an early answer of the server ends the upload).
  int OnUploadProgress(int64_t bytes, int32_t code) override;

  // ---- Slots introduced here ------------------------------------------------------
  virtual int PerformActionVirtual(int32_t action) { return PerformAction(action); }
  // The header lines of the request head (after the request line).
  virtual int BuildRequestHeaders(bool hasBody, ByteString& head);
  // Replaces the values of Authorization and Proxy-Authorization lines in a
  // log copy of a head by their scheme word and "******".
  virtual int MaskAuthorization(ByteString& logText);
  virtual int LogInfo(const char* prefix, const char* text, const char* type);
  virtual int LogDebug(const char* text, const char* type);
  virtual int LogVerbose(const char* prefix, const char* text, const char* type);
  // Derived engines append their header lines (each ended by CR LF).
  virtual int AppendRequestHeaders(ByteString&) { return 0; }
  virtual int OnStartTransfer(int32_t direction) { return FireStartTransfer(direction); }
  virtual int OnEndTransfer(int32_t direction) { return FireEndTransfer(direction); }
  // Raises Transfer; a request percentage of -1 is filled in from
  // UploadLength first (at most 99: the total may not be known).
  virtual int OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length);
  virtual int OnHeader(const char* name, const char* value) { return FireHeader(name, value); }
  virtual int FirePlatformRequest(int32_t a, int32_t b, void* values, void* lengths);
  virtual int FireHeader(const char* name, const char* value);
  virtual int FireSetCookie(const char* name, const char* value, const char* expires, const char* domain,
                            const char* path, int32_t secure);
  virtual int FireRedirect(const char* location, int32_t& accept);
  virtual int FireStatus(const char* version, int32_t code, const char* text);
  virtual int FireStartTransfer(int32_t direction);
  virtual int FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length);
  virtual int FireEndTransfer(int32_t direction);
  virtual int FireLog(int32_t level, const char* text, const char* type);
  // ---- The response road (http_response_road.cpp) ---------------------------------
  // The response state machine over the connection's pieces (lines split
  // at LF, chunk lines at CR LF, body pieces unsplit). 0 or a code.
  virtual int OnDataIn(char* data, int length, bool eol);
  // Waits until the response ended: 0, the last error, the code of a
  // closed connection, or 301.
  virtual int WaitForResponse();
  // The completion step after the wait: the wait's result for 101 and 2xx,
  // else the protocol error of the status.
  virtual int FinishRequest(int result);
  // Back to a fresh content decoder, no coding.
  virtual void ResetDecoder();
  // One response header field (also a folded continuation with an empty
  // name): stored, reported, and acted on for the fields that steer the
  // response.
  int ProcessResponseHeader(const char* name, const char* value);
  // Ends the response: target closed, keep-alive rule, EndTransfer, the
  // completeness checks. 0.
  int EndResponse();
  // Whether a 2xx body goes to the LocalFile or the download stream rather
  // than to TransferredData.
  bool ResponseTargetInUse() const {
    return LocalFileSource.fileName.Length() > 0 || LocalFileSource.kind != 0 || ResponseStream != nullptr;
  }
  // For an engine that reads the body from the Transfer events and cannot
  // take more of it: the response fails here with code and text (the
  // first failure of a response stands), nothing more of it is read and
  // the connection closes. Returns the response's failure.
  int StopResponse(int code, const char* text);
  // ---- The response body (http_response_body.cpp) --------------------------------
  // One body segment: counted, decoded, delivered, reported. 0 or a code.
  int ProcessResponseBody(const char* data, int length);
  // One decoded (or uncoded) piece: counted, written to the target or
  // TransferredData, reported through Transfer. 0 or a code.
  int DeliverBodySegment(const char* segment, int segmentLength);
  // A body that cannot be kept: the connection closes (nothing more of it
  // is read), the response fails with 166 and text, Error is raised. 166.
  int RefuseBody(const char* text);
  // Decodes one slice of a coded body; out points into the decoder. 0, or
  // the decoding failure (kept in decodeFailure).
  int DecodeBodySlice(const char* data, int length, const char*& out, int& outLength);
  int LogBody(const char* data, int length, const char* type);
  // Action 4: the request's data emptied.
  virtual int ResetRequest();

  // ---- The request road (http_request_road.cpp) ----------------------------------
  int PerformAction(int32_t action);
  int RunRequest(const char* verb, int32_t flag);
  int RunBodyRequest(const char* verb, int32_t flag);
  int CheckHttpVersion(const char* text);
  int PrepareRequest(const char* verb);
  int SendHttp1Request(const char* verb);
  int SendHttp1BodyRequest(const char* verb, int32_t flag);
  int RunHttp2Request(const char* verb, bool hasBody, int32_t flag);
  // The HTTP/2 exchange once HTTP/2 was chosen (http_http2_road.cpp): the
  // stream opened on the connection, the body, the wait, the stream closed.
  virtual int RunHttp2Exchange(const char* verb, bool hasBody);
  // Splits url into its parts; parts not in the text keep the values the
  // caller set. relative: the text may be a reference relative to path.
  int SplitUrl(const char* url, ByteString& scheme, ByteString& server, ByteString& path, int32_t& port,
               ByteString& user, ByteString& password, int32_t relative);
  // The connection stays when the target is the one connected to; any
  // other target closes it first.
  int SetRemoteHost(const char* host);
  int SetRemotePort(int32_t port);
  // The HTTP/2 road chose HTTP/2 for this connection (ALPN "h2", or prior
  // knowledge over plain TCP). -1 when the ALPN text cannot be split.
  int ChoosesHttp2();

  // ---- The request head (http_request_head.cpp) ----------------------------------
  // Refuses, before anything is sent, a method, URL or header value that
  // would add a line to the request head: 202 naming the value, else 0.
  int CheckRequestFields(const char* verb);
  int SendRequestHead(const char* verb, bool hasBody, int32_t finalBlankLine);
  int BuildRequestText(const char* verb, bool hasBody, int32_t finalBlankLine, ByteString& head);
  // The request line's target: the path, or the absolute form through a
  // plain proxy or with AbsoluteURI.
  int AppendRequestTarget(ByteString& out);

  // ---- Operations ------------------------------------------------------------------
  int Get(const char* url) { return Request(url, kHttpGet); }
  int Post(const char* url) { return Request(url, kHttpPost); }
  int Put(const char* url) { return Request(url, kHttpPut); }
  int Head(const char* url) { return Request(url, kHttpHead); }
  int Delete(const char* url) { return Request(url, kHttpDelete); }
  int Patch(const char* url) { return Request(url, kHttpPatch); }
  // Stores the URL and its parts (scheme, server, port, path, user and
  // password when the URL carries them). 0 or 200.
  int SetUrl(const char* url, int32_t redirect);
  int SetUrlScheme(const char* text) { return URLScheme.Assign(text); }
  int SetUrlPath(const char* text) { return URLPath.Assign(text); }
  // A server of another name (ASCII case-insensitive) drops the cookies
  // that servers set; then StoreUrlServer.
  int SetUrlServer(const char* text);
  int StoreUrlServer(const char* text);
  // What SetUrl changes, kept across a redirect so that a refused one can
  // put it back.
  struct UrlState {
    ByteString url, path, credentialOrigin, hostOrigin;
    ShortString scheme, server, user, password, authorization;
    char defaultScheme[20] = {};
    int32_t port = 0;
    int32_t defaultPort = 0;
    bool ipv6Literal = false;
    bool credentialsWithheld = false;
    bool otherCredentialsWithheld = false;
  };
  int SaveUrlState(UrlState& state);
  int RestoreUrlState(const UrlState& state);
  // Another port drops the cookies that servers set, as SetUrlServer does.
  int SetUrlPort(int32_t port);
  // Empties the last error text; 0 for a cookie index in the table, else
  // 156 "Invalid cookie index (out of range).".
  int CheckCookieIndex(int32_t index);
  // Keeps only the cookies the host made (merged by name, domain and path),
  // unless DontClearCookiesOnUrlChange is on. 0.
  int DropServerCookies();
  int SetUser(const char* text);
  int SetPassword(const char* text);
  int SetProxyUser(const char* text);
  int SetProxyPassword(const char* text);
  int SetProxyServer(const char* text) { return ProxyServer.Assign(text); }
  int SetProxyAuthorization(const char* text) { return ProxyAuthorization.Assign(text); }
  int SetProxyAuthScheme(int32_t code);
  int SetProxyAutoDetect(int32_t flag);
  int SetAuthScheme(int32_t code);
  int SetAuthorization(const char* text);
  int SetContentType(const char* text) { return ContentType.Assign(text); }
  int SetAccept(const char* text) { return Accept.Assign(text); }
  int SetFrom(const char* text) { return From.Assign(text); }
  int SetIfModifiedSince(const char* text) { return IfModifiedSince.Assign(text); }
  int SetReferer(const char* text) { return Referer.Assign(text); }
  int SetPragma(const char* text) { return Pragma.Assign(text); }
  int SetRange(const char* text) { return Range.Assign(text); }
  int SetHttpMethod(const char* text) { return HTTPMethod.Assign(text); }
  int SetOtherHeaders(const char* text) { return OtherHeaders.Assign(text); }
  // The ALPN list of an HTTP/2 request: "h2,http/1.1" with AllowHTTPFallback
  // on, "h2" with it off.
  const char* Http2AlpnOffer() const;
  int SetUserAgent(const char* text);
  int SetHttpVersion(const char* text);
  int SetLocalFile(const char* name);
  int SetLocalFileSource(const DataSource& source);
  int SetAttachedFile(const char* name);
  int SetRequestBodySource(const DataSource& source);
  void ResetTransferredData() { TransferredData.Clear(); }
  // One wait step for SelectWaitMillis.
  int ProcessEvents();
  uint8_t GetProxyAutoDetect() const { return ProxyAutoDetect; }
  // The length of CompressedBody, compressing the body first when it is
  // empty; 0 when compression fails.
  int32_t GetCompressedBodyLength();
  // CompressedBody becomes one gzip member of PostData followed by the
  // upload stream or the AttachedFile. 0, or the code of a file that
  // cannot be opened, a read or the codec, with CompressedBody emptied.
  int CompressRequestBody();
  // While an authentication handshake has had no challenge yet, the body
  // is withheld and announced as 0 bytes (PostDataAfterNegotiate).
  bool BodyWithheld(bool http2) const;
  // Appends bytes for a log text: CR, LF and 0x20..0x7F as they are, any
  // other byte as "0x%x".
  static int FormatTraceText(const char* data, int32_t length, ByteString& out);
  // PerformAction(0): a running request is asked to stop (its state stays
  // until it returns); without one the response state is cleared. With
  // InterruptImmediately the connection closes at once.
  int InterruptRequest();
  // The log lines with which every action starts.
  void LogActionStart();
  // What an action (and an interrupt without one) clears first: the
  // deadline, the decoder, the last error and the response's status.
  void ClearResponseState();
  // The Authorization and Proxy-Authorization values for the schemes
  // (Basic, Digest, NTLM, Negotiate; literal values stay); log: the value,
  // masked, goes to the log at level 2. 0 or the builder's code.
  int BuildAuthorization(bool log);
  int BuildProxyAuthorization(bool log);

  // ---- Fields (defaults are Reset's) ---------------------------------------------
  ByteString HttpCookies;
  int32_t DebugTrace = 0;
  uint8_t Busy = 0;
  uint8_t AuthScheme = 0;
  uint8_t ProxyAuthScheme = 0;
  uint8_t ResponseState = 0;
  int64_t BytesTransferred = 0;
  int64_t DecodedBytes = 0;
  ByteString TransferredHeaders;
  ByteString TransferredData;
  ByteString ResponseContentType;
  int64_t TransferredDataLimit = 0;
  // Set by an engine that reads the body from the Transfer events as it
  // arrives and bounds what it holds itself (the DAV readers): a body past a
  // positive TransferredDataLimit then goes on to the events, TransferredData
  // keeps its first limit bytes, and the request does not fail for it.
  bool readsBodyFromEvents = false;
  // Set by an engine that reads the body of an answer whose status is not
  // 2xx only for its error text (the storage engines; 0: no bound of its
  // own, kept through Reset): such a body held in TransferredData past this
  // many bytes is refused as RefuseBody does, nothing more of it is read.
  int64_t ErrorBodyLimit = 0;
  // Bytes an engine keeps in TransferredData beyond a positive
  // TransferredDataLimit, which it does not count (the gRPC engine's 5-byte
  // message prefix).
  int32_t transferredDataAllowance = 0;
  ByteString headerLine;
  int64_t ContentLength = -1;
  uint8_t KeepAlive = 0;
  uint8_t ChunkedResponse = 0;
  uint8_t ResponseComplete = 0;
  uint8_t ProxyAutoDetect = 0;
  int64_t ChunkRemaining = 0;
  // Bytes of the interim (1xx) replies and status lines of the current
  // response, counted with TransferredHeaders against the cap.
  int64_t interimBytes = 0;
  // Content coding of the body: 0 none, 1 gzip, 2 deflate (zlib or raw).
  int32_t ContentCoding = 0;
  // The decoder of a coded body; checks a gzip member's CRC-32 and length.
  GzipBufferCodec Decoder;
  // The first two bytes of a deflate body, which tell zlib from raw.
  ByteString deflateLead;
  // Set while WaitForResponse waits, so that a close before any status
  // line still ends the response.
  bool awaitingResponse = false;
  // The first failure of the current response (0 none); reset with the
  // response state before each request.
  int32_t responseFailure = 0;
  // EndResponse has run its checks for the current response.
  bool responseEnded = false;
  // The code (102 or 151) of a coded body that failed to decode; its later
  // segments are dropped and the response ends with it.
  int32_t decodeFailure = 0;
  int32_t DefaultPort = 80;
  char DefaultScheme[20] = {};
  char PlainScheme[20] = {};
  char SecureScheme[20] = {};
  uint8_t ProxySSL = 0;
  uint8_t FollowRedirects = 0;
  InlineString<50> RedirectLocation;
  ByteString URL;
  ByteString URLPath;
  ShortString URLScheme;
  ShortString URLServer;
  int32_t URLPort = 80;
  // SplitUrl found the server as an IPv6 literal in brackets.
  bool urlServerIsIPv6Literal = false;
  ShortString ProxyServer;
  int32_t ProxyPort = 80;
  int32_t FallBackToHTTPProxy = 1;
  ShortString User;
  ShortString Password;
  ShortString Authorization;
  ShortString ProxyUser;
  ShortString ProxyPassword;
  ShortString ProxyAuthorization;
  ShortString Accept;
  ShortString AcceptEncoding;
  ShortString From;
  ShortString UserAgent;
  ShortString IfModifiedSince;
  ShortString Referer;
  ShortString Pragma;
  ShortString Range;
  InlineString<30> StatusLine;
  ShortString StatusText;
  ShortString ResponseVersion;
  int32_t StatusCode = 0;
  int32_t HTTPMethodOverride = 0;
  ShortString HTTPMethod;
  ShortString CurrentVerb;
  ShortString HTTPVersion;
  ShortString ServerChallenge;
  ShortString ProxyChallenge;
  int32_t AuthRetries = 0;
  int32_t ProxyAuthRetries = 0;
  int32_t GetOn302Redirect = 0;
  uint8_t KeepSentRequest = 0;
  ByteString SentBody;
  ByteString SentHeaders;
  ByteString NegotiatedVersion;
  ByteString KerberosKDC;
  // The "KerberosToken" setting: a Negotiate token made elsewhere, sent as it
  // is instead of one from the Kerberos exchange.
  ByteString KerberosToken;
  int32_t DontClearCookiesOnUrlChange = 0;
  int32_t AbsoluteURI = 0;
  int32_t EncodeQueryString = 1;
  int32_t AllowHTTPFallback = 1;
  int32_t AlwaysFireStartTransfer = 0;
  int32_t InterruptImmediately = 1;
  int32_t UseChunkedEncoding = 0;
  int32_t ChunkSize = 16384;
  int32_t MaxRedirectAttempts = 20;
  int32_t RedirectsLeft = 20;
  int32_t CreateLocalFileAttributes = 0;
  int32_t ReuseDigest = 0;
  DigestAuthenticator ServerDigest;
  DigestAuthenticator ProxyDigest;
  int32_t AllowHTTPCompression = 1;
  int32_t EncodeURL = 0;
  int32_t UsePlatformHTTPClient = 0;
  int32_t EncodeRedirectLocation = 0;
  int32_t Append = 0;
  int32_t PostDataAfterNegotiate = 1;
  int32_t AllowIdenticalRedirectURL = 0;
  int32_t NegotiateKerberos = 0;
  int32_t SendingRequest = 0;
  int32_t CompressHTTPRequest = 0;
  uint8_t UseWinInet = 0;
  uint8_t UseWinInetCookies = 1;
  uint8_t ReadContentLength = 0;
  Http2Connection Http2;
  // ---- The HTTP/2 road (http_http2_road.cpp) -------------------------------------
  // The request's fields: pseudo-header fields, then the header lines of
  // BuildRequestHeaders without Host. SentHeaders shows them all.
  int BuildHttp2Headers(const char* verb, bool hasBody, PackedStringList& fields);
  // Body bytes as DATA frames of at most the peer's frame size; 151 with
  // "Cannot upload <name>: ..." when one cannot be sent.
  int SendHttp2Body(const char* bytes, int length, const char* name, bool endStream);
  // PostData, then the upload stream or the AttachedFile, over the stream.
  int SendHttp2RequestBody();
  // The bytes of a DATA frame of the response: ProcessResponseBody, unless
  // they run past the Content-Length (the stream is reset and fails with
  // 151) or the response failed before.
  int ProcessHttp2Body(const char* data, int length);
  HttpHttp2Link http2Link{this};
  int32_t UseInternalKerberos = 0;
  HttpKerberosClient Kerberos;
  int32_t UseIDNs = 0;
  int32_t Http2PriorKnowledge = 0;
  int32_t UseProxyAutoConfigURL = 1;
  DataSource RequestBody;
  DataSource LocalFileSource;
  FileOrUserStream ResponseTarget;
  FileHandle ResponseFile;
  bool responseTargetOpen = false;
  DataStream* ResponseStream = nullptr;  // the caller's; not owned
  DataStream* UploadStream = nullptr;    // the caller's; not owned
  ByteString CompressedBody;
  int64_t UploadLength = 0;
  ByteString ContentType;
  ByteString PostData;
  ByteString OtherHeaders;
  // Not owned; null: events are skipped.
  HttpEventInterface* httpEvents = nullptr;

  // ---- The platform path (http_platform_path.cpp) -------------------------------
  // One request through the platform HTTP stack: the message from the
  // request state, the stream run in the run loop, the reply into the
  // response road, then the completion step.
  int SendPlatformRequest(const char* method, bool hasBody);
  int AddPlatformRequestHeaders(PlatformHttpMessage& message);
  int SetPlatformRequestBody(PlatformHttpMessage& message);
  int RunPlatformStream(PlatformHttpReadStream& stream);
  // The reply's status line, header lines and empty line into OnDataIn.
  // 0, 200 without a head, or the road's code.
  int DeliverPlatformResponseHead(const PlatformHttpMessage* response);
  int DeliverPlatformHeaderFields(const PlatformHttpMessage* response);
  // Body bytes as received, in the pieces the road reads them.
  int DeliverPlatformBody(const char* data, int length);
  // Body bytes of the platform path not handed to the road yet.
  ByteString platformPending;
  // The response events of the HTTP/2 road: 0 one field (fields holds name
  // and value), 1 the end of the header block, 2 body bytes, 3 the end of
  // the response. 0 or the road's code.
  int OnHttp2Event(int32_t kind, const PackedStringList* fields, const char* bytes, int32_t length);

  // ---- Redirects, authentication, cookies, system proxy -------------------------
  // (http_redirect.cpp, http_authentication.cpp, http_cookies.cpp,
  // http_system_proxy.cpp)
  // The redirect branch of FinishRequest for a reply no retry takes: 0 or
  // the follow-up's result, else 151 with the protocol-error text.
  int FollowRedirect(int result);
  // The 401 and 407 retries of FinishRequest: true when the reply was
  // answered, with its result in out.
  bool RetryAuthentication(int& out);
  // A WWW-Authenticate or Proxy-Authenticate field of a reply.
  int ReadChallenge(bool proxy, const char* value);
  // One Set-Cookie field: the SetCookie event, then the table; a cookie the
  // request's server may not set is dropped, an expired one removes its
  // namesake. 0.
  int ParseSetCookie(const char* value);
  // Whether cookie i goes with a request to the current URL: domain, path,
  // Secure and expiry as RFC 6265 sections 5.1.3, 5.1.4 and 5.4 give them.
  bool CookieApplies(int i, int64_t now) const;
  // ProxyServer and ProxyPort from the http_proxy, https_proxy, all_proxy
  // and no_proxy environment variables (either case) for the current URL;
  // unchanged when none applies. 0.
  int ApplySystemProxy();
  // The proxy of those variables for the current URL; false when none applies.
  bool FindSystemProxy(ByteString& host, int32_t& port, ByteString& user, ByteString& password);
  // The Base64 Negotiate token from the Kerberos client. 0 or its code.
  int BuildKerberosToken(const char* spn, ByteString& token);
  // A redirect to another origin (scheme, server or port), https -> http
  // included, carries no server credentials unless this is set; the host
  // opts in for the redirects it trusts.
  int32_t KeepCredentialsOnRedirect = 0;
  // Set by such a redirect: Authorization is not sent and no challenge is
  // answered until the host gives a URL again.
  bool credentialsWithheld = false;
  // "scheme://server:port" of the last URL the host gave: the origin the
  // server credentials belong to.
  ByteString credentialOrigin;
  // Set by a redirect away from the origin of the host's URL: the
  // Authorization and Cookie lines of OtherHeaders stay behind (RFC 9110
  // section 15.4), whatever the Location carries.
  bool otherCredentialsWithheld = false;
  ByteString hostOrigin;
  // OtherHeaders as sent: without its credential lines while
  // otherCredentialsWithheld is set. 0 or 200.
  int OtherHeadersToSend(ByteString& out) const;

 private:
  int Request(const char* url, int32_t action);
  // The version check, then the HTTP/2 or the HTTP/1.x road.
  int RunVersioned(const char* verb, bool hasBody, int32_t flag);
  // Raises Log when level is at most LogLevel.
  int LogAt(int level, const char* prefix, const char* text, const char* type);
  // The target selection of PrepareRequest (steps 5 to 10): direct, plain
  // proxy or tunnel, TLS, and the log line.
  int ChooseTarget(const char* verb, bool bypass);
  // With a negative Timeout the connect is only started: the request goes
  // out from OnConnectComplete once the connection stands.
  bool ConnectPending() const { return Timeout < 0 && !connected; }
  // The body of SendHttp1BodyRequest: PostData, then the AttachedFile, or
  // the compressed body; chunk-framed when UseChunkedEncoding is on.
  int SendRequestBody(int blockSize);
  // The request's bytes go out in as few writes as they can: the head waits
  // for the body, and the body's pieces (with their chunk lines) are joined
  // up to kJoinedWriteBytes, so that no small write waits behind another
  // for the server's delayed acknowledgement (Nagle). Queued bytes leave
  // with FlushQueued, or with the first piece of a file.
  int QueueRequestBytes(const char* data, int length, bool chunk);
  int FlushQueued();
  static constexpr int kJoinedWriteBytes = 65536;
  ByteString queuedRequest;
  // Set while SendHttp1BodyRequest makes the head wait for the body.
  bool holdRequestHead = false;
  // Set while the AttachedFile goes out chunk-framed through SendSource.
  bool queueFramedPieces = false;
  // A copy of body bytes written at LogLevel 3 as "RequestBody".
  void LogRequestBody(const char* data, int length);
  // UploadStream with a reported length: pieces read exactly, each
  // followed by the upload progress; kUploadStreamBlockSize bytes, or
  // 16384 when chunk-framed.
  int SendUploadStream(int framing);
  // UploadStream without a reported length: pieces of the block size until
  // a read gives nothing, chunk-framed here when chunked.
  int SendUploadStreamUnknownLength(int blockSize);
  // With KeepSentRequest, the AttachedFile read again for the log and
  // SentBody; a file that cannot be opened again is skipped.
  void KeepSentFile();
  // The response steps of OnDataIn.
  int OnStatusLine(char* data, int length, bool eol);
  int OnHeaderLine(char* data, int length, bool eol);
  // Whether the header block with adding more bytes passes the cap; when
  // it does the response fails with 151.
  bool HeaderBlockTooLarge(int adding);
  // A response whose framing cannot be trusted: fails with 151 and text,
  // raises Error, closes the connection. 151.
  int FramingError(const char* text);
  int OnEndOfHeaders();
  int OnChunkSizeLine(const char* data, int length);
  int OnChunkData(char* data, int length, bool eol);
  int ChunkError(const char* text);
  // Sets the last error unless the response failed before. code.
  int FailResponse(int code, const char* text);
  // Starts the decoder for coding 1 (gzip) or 2 (deflate). 0 or 151.
  int StartDecoder(int32_t coding);
  // Opens the LocalFile or takes the caller's stream for a 2xx body.
  int OpenResponseTarget();
  void CloseResponseTarget();
  // The Kerberos client logs its packets from LogLevel 2 on.
  void SyncKerberosLogging() { Kerberos.LogKerberosPackets = LogLevel >= 2 ? 1 : 0; }
  // Percent-encodes path (and its query) in place.
  int EncodePath(ByteString& path);
  bool SchemeIs(const ShortString& scheme, const char* name) const { return scheme.EqualsIgnoreCase(name) != 0; }
};

}  // namespace velquor
