/* The HTTP component (Velquor_HTTP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_HTTP_H
#define VELQUOR_HTTP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An HTTP/1.0, HTTP/1.1 and HTTP/2 client that performs one request at a
 * time: plain or through a proxy or a CONNECT or SOCKS tunnel, over TLS for
 * https; chunked and gzip bodies both ways, cookies, Basic, Digest, NTLM and
 * Negotiate authentication. The response body goes to TransferredData, the
 * LocalFile or the download stream, and every piece of it through Transfer.
 * An interim answer (1xx but 101), over HTTP/1.1 as over HTTP/2, is not the
 * response: it raises no Status or Header event and leaves no trace in
 * StatusLine, TransferredHeaders or the parsed headers; the request body
 * goes on, and the final answer that follows is the response.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside the cookies or the parsed headers: Get "" and 432 (CookieSecure 0
 * without an error), Set 432, CheckIndex 280. Each certificate set has the
 * same 27 members in the same order; of SSLAcceptServerCert and SSLCert only
 * Store, StorePassword, StoreType, Subject and Encoded are writable.
 *
 * [HTTP settings] Config names of the HTTP client (HTTP, and REST and
 * WSClient on it), beside [socket settings] and [connection settings], with the
 * form of their answers: "True"/"False" (TF), a decimal (N) or a text (T).
 *   "AbsoluteURI" TF, "AcceptEncoding" T ("gzip, deflate"),
 *   "AllowHTTPCompression" N, "AllowHTTPFallback" TF (True: an HTTP/2
 *   request offers ALPN "h2,http/1.1" and speaks what the server picks;
 *   False offers "h2" alone; an ALPNExtension the host set is kept),
 *   "AllowIdenticalRedirectURL" TF, "AlwaysFireStartTransfer" TF,
 *   "Append" TF (the body is added to the LocalFile), "Authorization" T,
 *   "BytesTransferred" N (query only), "ChunkSize" N (16384),
 *   "CompressHTTPRequest" N (gzip request bodies), "CreateLocalFileAttributes" N,
 *   "DebugTrace" TF, "DontClearCookiesOnUrlChange" TF, "EncodeQueryString" TF (True),
 *   "EncodeRedirectLocation" TF, "EncodeURL" TF, "FallBackToHTTPProxy" TF,
 *   "FollowRedirects" N, "GetOn302Redirect" N, "HTTP2HeadersWithoutIndexing" T,
 *   "HTTP2KeepaliveInterval" N, "HTTP2LocalWindowSize" N (2097152),
 *   "HTTPMethodOverride" TF, "HTTPVersion" T, "HttpCookies" T (a Cookie line's text),
 *   "IfModifiedSince" T, "InterruptImmediately" TF (True), "KeepAlive" TF,
 *   "KerberosIncludePAC" TF, "KerberosKDC" T (its exchange keeps Timeout), "KerberosKeytabFile" (the Kerberos
 *   client's), "KerberosMaxAuthRetryCount" N, "KerberosToken" (write only: AuthScheme 2
 *   and "Negotiate <token>" as the Authorization), "LocalFile" T, "Loglevel" N (1),
 *   "MaxRedirectAttempts" N (20), "MaxTransferredData" N and "TransferredDataLimit" N,
 *   "NegotiatedHTTPVersion" T (query only), "OtherHeaders" T,
 *   "PostDataAfterNegotiate" TF (True), "ProxyAuthScheme" N, "ProxyAuthorization" T,
 *   "ProxyPassword" T, "ProxyPort" N, "ProxyServer" T, "ProxyUser" T,
 *   "ReadContentLength" TF, "ResetTransferredData" (a query empties TransferredData),
 *   "ReuseDigest" N, "SentHeaders" T (query only), "SingleLineMode" N,
 *   "StatusCode" N and "StatusLine" T (query only), "TransferredData" T and
 *   "TransferredHeaders" T (query only), "TransferredRequest" (a value "on" keeps the
 *   request body sent, which the query answers), "UseChunkedEncoding" TF,
 *   "UseIDNs" N, "UseInternalKerberos" N, "UsePlatformHTTPClient" TF,
 *   "UseProxyAutoConfigURL" TF (True), "UserAgent" T, "UseWinInet" TF,
 *   "UseWinInetCookies" TF (True). A query-only name given a value and
 *   "KerberosToken" as a query go on to the socket levels.
 *
 * Calls from a handler. From an event of a request (its log lines and the
 * redirects and authentication rounds it follows included), another request
 * is refused with 143 before its URL or anything else changes. Interrupt
 * asks the request to stop; it stays busy until it has returned. Reset there
 * returns 0 and follows once the outermost call has returned, which then
 * fails with 301 "Interrupted."; the connection the request held closes with
 * the reset (common.h, "Calls from a handler").
 */
#define VELQUOR_HTTP_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_HTTP_PROP_ALLOWHTTPCOMPRESSION 2 /* bool: gzip and deflate (zlib or raw) bodies are asked for and decoded (default true) */
#define VELQUOR_HTTP_PROP_ATTACHEDFILE 3 /* text, "": a file sent as the request body after PostData; a name forgets the upload stream */
#define VELQUOR_HTTP_PROP_AUTHORIZATION 4 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_HTTP_PROP_AUTHSCHEME 5 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 3 none, 4 NTLM, 5 Negotiate, 6 OAuth (as 2), 7 automatic */
#define VELQUOR_HTTP_PROP_CONNECTED 6 /* bool, read only: a connection stands (Connect and Disconnect open and close it) */
#define VELQUOR_HTTP_PROP_CONTENTTYPE 7 /* text, "": the Content-Type of the request body */
#define VELQUOR_HTTP_PROP_COOKIECOUNT 8 /* int, 0: the cookies sent with every request; a Set keeps the first n or appends empty ones (435 for more than the list holds). Servers keep at most 180 cookies under one domain (RFC 6265 section 6.1): one more drops the oldest of them; the host's cookies are not counted */
#define VELQUOR_HTTP_PROP_COOKIEDOMAIN 9 /* text, read only, indexed: the domain of cookie i */
#define VELQUOR_HTTP_PROP_COOKIEEXPIRATION 10 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_HTTP_PROP_COOKIENAME 11 /* text, indexed: the cookie's name */
#define VELQUOR_HTTP_PROP_COOKIEPATH 12 /* text, read only, indexed: the cookie's path */
#define VELQUOR_HTTP_PROP_COOKIESECURE 13 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_HTTP_PROP_COOKIEVALUE 14 /* text, indexed: the cookie's value */
#define VELQUOR_HTTP_PROP_FIREWALLAUTODETECT 15 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_HTTP_PROP_FIREWALLTYPE 16 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_HTTP_PROP_FIREWALLHOST 17 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_HTTP_PROP_FIREWALLPASSWORD 18 /* text, "": the proxy password ([firewall]) */
#define VELQUOR_HTTP_PROP_FIREWALLPORT 19 /* int: 0 the type's default */
#define VELQUOR_HTTP_PROP_FIREWALLUSER 20 /* text, "": the proxy user ([firewall]) */
#define VELQUOR_HTTP_PROP_FOLLOWREDIRECTS 21 /* int, 0: 0 never, 1 always, 2 to the same scheme (the low byte of the value); a 303 is followed with GET, without the body (HEAD stays HEAD); a redirect to another origin (scheme, server or port) carries neither User, Password and Authorization nor the Authorization and Cookie lines of OtherHeaders */
#define VELQUOR_HTTP_PROP_FROM 22 /* text, "": the From header */
#define VELQUOR_HTTP_PROP_HTTPMETHOD 23 /* text, "": a verb sent instead of the action's own */
#define VELQUOR_HTTP_PROP_HTTPVERSION 24 /* text: "1.0", "1.1" (default) or "2.0"; others 202 */
#define VELQUOR_HTTP_PROP_IDLE 25 /* bool, read only: no request runs */
#define VELQUOR_HTTP_PROP_IFMODIFIEDSINCE 26 /* text, "": the If-Modified-Since header sent ("": none) */
#define VELQUOR_HTTP_PROP_LOCALFILE 27 /* text, "": the response body goes to this file; a name forgets the download stream */
#define VELQUOR_HTTP_PROP_LOCALHOST 28 /* text: the local address to bind */
#define VELQUOR_HTTP_PROP_OTHERHEADERS 29 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_HTTP_PROP_PARSEDHEADERCOUNT 30 /* int, read only: the header fields of the last response */
#define VELQUOR_HTTP_PROP_PARSEDHEADERFIELD 31 /* text, read only, indexed: the name of a response header */
#define VELQUOR_HTTP_PROP_PARSEDHEADERVALUE 32 /* text, read only, indexed: the value of a response header */
#define VELQUOR_HTTP_PROP_PASSWORD 33 /* text, "": the password of the login */
#define VELQUOR_HTTP_PROP_POSTDATA 34 /* bytes, "": the request body of Post, Put and Patch */
#define VELQUOR_HTTP_PROP_PRAGMA 35 /* text, "": the Pragma header sent */
#define VELQUOR_HTTP_PROP_PROXYAUTHSCHEME 36 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_HTTP_PROP_PROXYAUTODETECT 37 /* bool: (default false) */
#define VELQUOR_HTTP_PROP_PROXYPASSWORD 38 /* text, "": the password for the HTTP proxy */
#define VELQUOR_HTTP_PROP_PROXYPORT 39 /* int: default 80 */
#define VELQUOR_HTTP_PROP_PROXYSERVER 40 /* text, "": a plain HTTP proxy */
#define VELQUOR_HTTP_PROP_PROXYSSL 41 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (also FirewallType 1; FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_HTTP_PROP_PROXYUSER 42 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_HTTP_PROP_RANGE 43 /* text, "": the Range value without "bytes=" */
#define VELQUOR_HTTP_PROP_REFERER 44 /* text, "": the Referer header sent */
/* 45-71: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 45
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 46
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 47
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 48
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 49
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 50
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTISSUER 51
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 52
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 53
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 54
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 55
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 56
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 57
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 58
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 59
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSTORE 60
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 61
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSTORETYPE 62
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 63
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 64
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 65
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 66
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTUSAGE 67
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 68
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTVERSION 69
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTSUBJECT 70
#define VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTENCODED 71
/* 72-98: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_HTTP_PROP_SSLCERTEFFECTIVEDATE 72
#define VELQUOR_HTTP_PROP_SSLCERTEXPIRATIONDATE 73
#define VELQUOR_HTTP_PROP_SSLCERTEXTENDEDKEYUSAGE 74
#define VELQUOR_HTTP_PROP_SSLCERTFINGERPRINT 75
#define VELQUOR_HTTP_PROP_SSLCERTFINGERPRINTSHA1 76
#define VELQUOR_HTTP_PROP_SSLCERTFINGERPRINTSHA256 77
#define VELQUOR_HTTP_PROP_SSLCERTISSUER 78
#define VELQUOR_HTTP_PROP_SSLCERTPRIVATEKEY 79
#define VELQUOR_HTTP_PROP_SSLCERTPRIVATEKEYAVAILABLE 80
#define VELQUOR_HTTP_PROP_SSLCERTPRIVATEKEYCONTAINER 81
#define VELQUOR_HTTP_PROP_SSLCERTPUBLICKEY 82
#define VELQUOR_HTTP_PROP_SSLCERTPUBLICKEYALGORITHM 83
#define VELQUOR_HTTP_PROP_SSLCERTPUBLICKEYLENGTH 84
#define VELQUOR_HTTP_PROP_SSLCERTSERIALNUMBER 85
#define VELQUOR_HTTP_PROP_SSLCERTSIGNATUREALGORITHM 86
#define VELQUOR_HTTP_PROP_SSLCERTSTORE 87
#define VELQUOR_HTTP_PROP_SSLCERTSTOREPASSWORD 88
#define VELQUOR_HTTP_PROP_SSLCERTSTORETYPE 89
#define VELQUOR_HTTP_PROP_SSLCERTSUBJECTALTNAMES 90
#define VELQUOR_HTTP_PROP_SSLCERTTHUMBPRINTMD5 91
#define VELQUOR_HTTP_PROP_SSLCERTTHUMBPRINTSHA1 92
#define VELQUOR_HTTP_PROP_SSLCERTTHUMBPRINTSHA256 93
#define VELQUOR_HTTP_PROP_SSLCERTUSAGE 94
#define VELQUOR_HTTP_PROP_SSLCERTUSAGEFLAGS 95
#define VELQUOR_HTTP_PROP_SSLCERTVERSION 96
#define VELQUOR_HTTP_PROP_SSLCERTSUBJECT 97
#define VELQUOR_HTTP_PROP_SSLCERTENCODED 98
#define VELQUOR_HTTP_PROP_SSLPROVIDER 99 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 100-126: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_HTTP_PROP_SSLSERVERCERTEFFECTIVEDATE 100
#define VELQUOR_HTTP_PROP_SSLSERVERCERTEXPIRATIONDATE 101
#define VELQUOR_HTTP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 102
#define VELQUOR_HTTP_PROP_SSLSERVERCERTFINGERPRINT 103
#define VELQUOR_HTTP_PROP_SSLSERVERCERTFINGERPRINTSHA1 104
#define VELQUOR_HTTP_PROP_SSLSERVERCERTFINGERPRINTSHA256 105
#define VELQUOR_HTTP_PROP_SSLSERVERCERTISSUER 106
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPRIVATEKEY 107
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 108
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 109
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPUBLICKEY 110
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 111
#define VELQUOR_HTTP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 112
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSERIALNUMBER 113
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 114
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSTORE 115
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSTOREPASSWORD 116
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSTORETYPE 117
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSUBJECTALTNAMES 118
#define VELQUOR_HTTP_PROP_SSLSERVERCERTTHUMBPRINTMD5 119
#define VELQUOR_HTTP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 120
#define VELQUOR_HTTP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 121
#define VELQUOR_HTTP_PROP_SSLSERVERCERTUSAGE 122
#define VELQUOR_HTTP_PROP_SSLSERVERCERTUSAGEFLAGS 123
#define VELQUOR_HTTP_PROP_SSLSERVERCERTVERSION 124
#define VELQUOR_HTTP_PROP_SSLSERVERCERTSUBJECT 125
#define VELQUOR_HTTP_PROP_SSLSERVERCERTENCODED 126
#define VELQUOR_HTTP_PROP_STATUSLINE 127 /* text, read only: the status line of the last response */
#define VELQUOR_HTTP_PROP_TIMEOUT 128 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_HTTP_PROP_TRANSFERREDDATA 129 /* bytes, read only: the response body kept in memory (no LocalFile or stream) */
#define VELQUOR_HTTP_PROP_TRANSFERREDDATALIMIT 130 /* int64, 0: through the value pointer: the most body bytes kept in memory (TransferredData), 0 no limit, a negative one keeps none (the body goes to the events alone). A body longer than a positive limit keeps exactly the limit, the rest is not read (the connection closes), and the request fails with 166. With no limit a compressed body kept in memory may decode to 16 MiB, or to 100 times the compressed bytes received when that is more; past that it fails with 166 (a LocalFile, a stream or a limit set by the host lift this bound). Memory: TransferredData holds the decoded body in one block that grows by half its size at a time (in place, or remapped when large: never held twice), so up to 1.5 times the body */
#define VELQUOR_HTTP_PROP_TRANSFERREDHEADERS 131 /* text, read only: the header block of the last response */
#define VELQUOR_HTTP_PROP_URL 132 /* text, "": the URL of the next request and its parts; after a followed redirect the absolute URL that was fetched */
#define VELQUOR_HTTP_PROP_URLPATH 133 /* text, "": the path part of URL */
#define VELQUOR_HTTP_PROP_URLPORT 134 /* int, 80: a change drops the cookies servers set */
#define VELQUOR_HTTP_PROP_URLSCHEME 135 /* text, "http": the scheme part of URL */
#define VELQUOR_HTTP_PROP_URLSERVER 136 /* text, "": a change of server drops the cookies servers set */
#define VELQUOR_HTTP_PROP_USER 137 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_HTTP_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's, sent with every request */
#define VELQUOR_HTTP_METHOD_CALCAUTHORIZATION 3 /* (): the Basic Authorization value from User and Password */
#define VELQUOR_HTTP_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_HTTP_METHOD_CONNECT 5 /* (): opens the connection to the server of the last URL (through the proxy, with TLS for https) without a request */
#define VELQUOR_HTTP_METHOD_DELETE 6 /* (string url) */
#define VELQUOR_HTTP_METHOD_DISCONNECT 7 /* (): closes the connection */
#define VELQUOR_HTTP_METHOD_DOEVENTS 8 /* (): one wait step; 0 */
#define VELQUOR_HTTP_METHOD_GET 9 /* (string url) */
#define VELQUOR_HTTP_METHOD_HEAD 10 /* (string url) */
#define VELQUOR_HTTP_METHOD_INTERRUPT 11 /* (): the running request ends with 301 */
#define VELQUOR_HTTP_METHOD_PATCH 12 /* (string url): PostData or AttachedFile as the body */
#define VELQUOR_HTTP_METHOD_POST 13 /* (string url) */
#define VELQUOR_HTTP_METHOD_PUT 14 /* (string url) */
#define VELQUOR_HTTP_METHOD_RESET 15 /* (): every default again; 0, or 1 when the reset failed. From an event of a running request: 0, the request ends with 301 "Interrupted." and the reset follows as it ends */
#define VELQUOR_HTTP_METHOD_RESETHEADERS 16 /* (): empties the request's data (URL, body, headers, LocalFile, streams) */
#define VELQUOR_HTTP_METHOD_SETDOWNLOADSTREAM 17 /* (pointer stream): a host stream, 1 the object's callback stream (stream calls 500-509 to the sink), NULL none; a stream empties LocalFile */
#define VELQUOR_HTTP_METHOD_SETUPLOADSTREAM 18 /* (pointer stream): as SetDownloadStream; a stream empties AttachedFile */

/* Events. */
#define VELQUOR_HTTP_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_HTTP_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_HTTP_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_HTTP_EVENT_ENDTRANSFER 4 /* (int direction) */
#define VELQUOR_HTTP_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_HTTP_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_HTTP_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_HTTP_EVENT_REDIRECT 8 /* (text location, bool& accept): a redirect (URL reads the location meanwhile, a relative one made absolute against the URL it answered); accept false refuses it and puts URL back */
#define VELQUOR_HTTP_EVENT_SETCOOKIE 9 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_HTTP_EVENT_SSLSERVERAUTHENTICATION 10 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_HTTP_EVENT_SSLSTATUS 11 /* (text message) */
#define VELQUOR_HTTP_EVENT_STARTTRANSFER 12 /* (int direction) */
#define VELQUOR_HTTP_EVENT_STATUS 13 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_HTTP_EVENT_TRANSFER 14 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_HTTP_ERR_CONNECTION_CLOSED 57 /* the connection closed before the response ended ("Connection closed."; "The answer holds no HTTP status line." when bytes without one came, an HTTP/0.9 answer) */
#define VELQUOR_HTTP_ERR_GZIP_HEADER 102 /* a gzip body whose header cannot be read */
#define VELQUOR_HTTP_ERR_BUSY 143 /* "Busy performing current action." */
#define VELQUOR_HTTP_ERR_PROTOCOL 151 /* the server's error status (also one answered before the request body was all sent: that answer is the result, and the connection closes), a protocol error (a malformed status line or one that is not HTTP/1.x, a bare CR or NUL in a header line, an invalid or conflicting Content-Length, a header block with its interim replies past 1 MiB), a failed body decoding or a refused redirect; over HTTP/2 also what breaks the protocol, at once: a connection error (the client sends GOAWAY with its code and closes the connection; the text begins with the code's name: a frame past 16384 bytes, a frame that does not parse (its size, padding past the frame, a CONTINUATION with no header block open), a header block that does not decode (COMPRESSION_ERROR, a table size update above the 4096 the client allows included), a frame on stream 0 that belongs to a stream (DATA, HEADERS, RST_STREAM ...) or one on a stream that belongs to stream 0 (SETTINGS, PING, GOAWAY), DATA past the flow-control windows the client opened, a SETTINGS value outside its range, a WINDOW_UPDATE past 2^31 - 1 or of 0 on stream 0, a PUSH_PROMISE), header blocks of a stream past the 1 MiB the client announces as SETTINGS_MAX_HEADER_LIST_SIZE, counted as decoded ("The response header block is too large."; GOAWAY ENHANCE_YOUR_CALM), an error of the stream alone (the stream is reset with its code and the text names it, also when more frames or the upload's next DATA come after it: a stream's window past 2^31 - 1, a WINDOW_UPDATE of 0 or a PRIORITY of the wrong size on the stream, a field holding NUL, CR or LF, DATA past the Content-Length), and a connection closed while an upload waits for the server's window */
#define VELQUOR_HTTP_ERR_NO_SERVER 152 /* no server in the URL */
#define VELQUOR_HTTP_ERR_BAD_SCHEME 153 /* a URL scheme other than http and https */
#define VELQUOR_HTTP_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_HTTP_ERR_PROXY_AUTHENTICATION 157 /* the proxy's authentication failed */
#define VELQUOR_HTTP_ERR_NO_HTTP2 161 /* HTTP/2 was chosen and cannot be used */
#define VELQUOR_HTTP_ERR_STREAM_RESET 162 /* the HTTP/2 stream was reset */
#define VELQUOR_HTTP_ERR_CHUNK 164 /* bad chunked framing (a chunk size that is malformed or of 2^62 bytes or more included) */
#define VELQUOR_HTTP_ERR_INCOMPLETE 165 /* the body ended short of its length, or a body that ends at the close came over TLS without close_notify; over HTTP/2 a stream the close ended before END_STREAM, with close_notify or not */
#define VELQUOR_HTTP_ERR_BODY_TOO_LARGE 166 /* "The response body is larger than TransferredDataLimit." (TransferredData holds exactly the limit), or "The decoded response body is larger than the bound of what a compressed body may decode to." (see TransferredDataLimit); the connection is closed */
#define VELQUOR_HTTP_ERR_BAD_VALUE 202 /* "Invalid HTTP version. Please use a supported HTTP version (1.0, 1.1, 2.0).", an SSLProvider out of range, or a method, URL or header value holding CR, LF or NUL (nothing is sent; OtherHeaders lines end at CR LF, a CR or LF alone is refused, and an empty line ends them) */
#define VELQUOR_HTTP_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_HTTP_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */
#define VELQUOR_HTTP_ERR_LOCAL_FILE 302 /* the LocalFile cannot be opened */
#define VELQUOR_HTTP_ERR_TOO_MANY_REDIRECTS 310 /* MaxRedirectAttempts redirects were followed */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(HTTP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_HTTP_H */
