/* VelquorHTTP: the HTTP component for Objective-C hosts. Sends one request
 * (get:, post:, put:, patch:, delete:, head:) built from the header
 * properties and postData or attachedFile, follows redirects and keeps the
 * cookies; the response body arrives in onTransfer:::: as it is read and in
 * transferredData (or localFile) at the end.
 *
 *   VelquorHTTP* http = [VelquorHTTP http];
 *   http.delegate = watcher;            // onTransfer::::, onRedirect::, ...
 *   http.followRedirects = 1;
 *   [http get:@"https://www.example.org/"];
 *   NSData* body = http.transferredDataB;
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int*: 0 refuses the
 * redirect or the certificate. The cookie group (cookieName: ...) and the
 * parsed header group (parsedHeaderField:, parsedHeaderValue:) take the
 * index first; an index outside the group fails with 432. A failed read of
 * an encoded certificate gives an empty value and does not raise. The
 * stream methods (17, 18) have no selector. */
#ifndef VELQUOR_HTTP_OBJC_H
#define VELQUOR_HTTP_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/http/http.h"

#define VELQUOR_HTTP_PROPERTIES(X)                                                                       \
  X(STR, RW, accept, Accept, VELQUOR_HTTP_PROP_ACCEPT)                                                   \
  X(BOOL, RW, allowHTTPCompression, AllowHTTPCompression, VELQUOR_HTTP_PROP_ALLOWHTTPCOMPRESSION)        \
  X(STR, RW, attachedFile, AttachedFile, VELQUOR_HTTP_PROP_ATTACHEDFILE)                                 \
  X(STR, RW, authorization, Authorization, VELQUOR_HTTP_PROP_AUTHORIZATION)                              \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_HTTP_PROP_AUTHSCHEME)                                       \
  X(BOOL, RO, connected, Connected, VELQUOR_HTTP_PROP_CONNECTED)                                         \
  X(STR, RW, contentType, ContentType, VELQUOR_HTTP_PROP_CONTENTTYPE)                                    \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_HTTP_PROP_COOKIECOUNT)                                                 \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_HTTP_PROP_FIREWALLAUTODETECT)                                        \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_HTTP_PROP_FOLLOWREDIRECTS)                        \
  X(STR, RW, from, From, VELQUOR_HTTP_PROP_FROM)                                                         \
  X(STR, RW, HTTPMethod, HTTPMethod, VELQUOR_HTTP_PROP_HTTPMETHOD)                                       \
  X(STR, RW, HTTPVersion, HTTPVersion, VELQUOR_HTTP_PROP_HTTPVERSION)                                    \
  X(BOOL, RO, idle, Idle, VELQUOR_HTTP_PROP_IDLE)                                                        \
  X(STR, RW, ifModifiedSince, IfModifiedSince, VELQUOR_HTTP_PROP_IFMODIFIEDSINCE)                        \
  X(STR, RW, localFile, LocalFile, VELQUOR_HTTP_PROP_LOCALFILE)                                          \
  X(STR, RW, localHost, LocalHost, VELQUOR_HTTP_PROP_LOCALHOST)                                          \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_HTTP_PROP_OTHERHEADERS)                                 \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_HTTP_PROP_PARSEDHEADERCOUNT)                  \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_HTTP_PROP_PARSEDHEADERFIELD)                 \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_HTTP_PROP_PARSEDHEADERVALUE)                 \
  X(STR, RW, password, Password, VELQUOR_HTTP_PROP_PASSWORD)                                             \
  X(BYTES, RW, postData, PostData, VELQUOR_HTTP_PROP_POSTDATA)                                           \
  X(STR, RW, pragma, Pragma, VELQUOR_HTTP_PROP_PRAGMA)                                                   \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_HTTP_PROP_PROXYAUTHSCHEME)                                              \
  X(STR, RW, range, Range, VELQUOR_HTTP_PROP_RANGE)                                                      \
  X(STR, RW, referer, Referer, VELQUOR_HTTP_PROP_REFERER)                                                \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)     \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_HTTP_PROP_SSLCERTEFFECTIVEDATE, RW)                             \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_HTTP_PROP_SSLPROVIDER)                                    \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_HTTP_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                 \
  X(STR, RO, statusLine, StatusLine, VELQUOR_HTTP_PROP_STATUSLINE)                                       \
  X(INT, RW, timeout, Timeout, VELQUOR_HTTP_PROP_TIMEOUT)                                                \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_HTTP_PROP_TRANSFERREDDATA)                      \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_HTTP_PROP_TRANSFERREDDATALIMIT)         \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_HTTP_PROP_TRANSFERREDHEADERS)               \
  X(STR, RW, URL, URL, VELQUOR_HTTP_PROP_URL)                                                            \
  X(STR, RW, URLPath, URLPath, VELQUOR_HTTP_PROP_URLPATH)                                                \
  X(INT, RW, URLPort, URLPort, VELQUOR_HTTP_PROP_URLPORT)                                                \
  X(STR, RW, URLScheme, URLScheme, VELQUOR_HTTP_PROP_URLSCHEME)                                          \
  X(STR, RW, URLServer, URLServer, VELQUOR_HTTP_PROP_URLSERVER)                                          \
  X(STR, RW, user, User, VELQUOR_HTTP_PROP_USER)

/* addCookie:: takes the name and the value; the request methods take the
 * URL; config: a setting "Name=Value" or a name to read. */
#define VELQUOR_HTTP_METHODS(X)                                              \
  X(VOID, addCookie, VELQUOR_HTTP_METHOD_ADDCOOKIE, STR, STR)                \
  X(VOID, calcAuthorization, VELQUOR_HTTP_METHOD_CALCAUTHORIZATION, NONE)    \
  X(STR, config, VELQUOR_HTTP_METHOD_CONFIG, STR)                            \
  X(VOID, connect, VELQUOR_HTTP_METHOD_CONNECT, NONE)                        \
  X(VOID, delete, VELQUOR_HTTP_METHOD_DELETE, STR)                           \
  X(VOID, disconnect, VELQUOR_HTTP_METHOD_DISCONNECT, NONE)                  \
  X(VOID, doEvents, VELQUOR_HTTP_METHOD_DOEVENTS, NONE)                      \
  X(VOID, get, VELQUOR_HTTP_METHOD_GET, STR)                                 \
  X(VOID, head, VELQUOR_HTTP_METHOD_HEAD, STR)                               \
  X(VOID, interrupt, VELQUOR_HTTP_METHOD_INTERRUPT, NONE)                    \
  X(VOID, patch, VELQUOR_HTTP_METHOD_PATCH, STR)                             \
  X(VOID, post, VELQUOR_HTTP_METHOD_POST, STR)                               \
  X(VOID, put, VELQUOR_HTTP_METHOD_PUT, STR)                                 \
  X(VOID, reset, VELQUOR_HTTP_METHOD_RESET, NONE)                            \
  X(VOID, resetHeaders, VELQUOR_HTTP_METHOD_RESETHEADERS, NONE)

/* onRedirect:: gets the location and the accept flag by reference;
 * onSetCookie:::::: name, value, expiration, domain, path and the secure
 * flag; onSSLServerAuthentication::::: the certificate, its subject and
 * issuer, the check's status and the accept flag by reference;
 * onTransfer:::: the direction, the bytes so far, the percentage and the
 * block just read (valid until the method returns). */
#define VELQUOR_HTTP_EVENTS(X)                                                                         \
  X(Connected, VELQUOR_HTTP_EVENT_CONNECTED, EVENT, INT, STR)                                          \
  X(ConnectionStatus, VELQUOR_HTTP_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                       \
  X(Disconnected, VELQUOR_HTTP_EVENT_DISCONNECTED, EVENT, INT, STR)                                    \
  X(EndTransfer, VELQUOR_HTTP_EVENT_ENDTRANSFER, EVENT, INT)                                           \
  X(Error, VELQUOR_HTTP_EVENT_ERROR, ERROR, INT, STR)                                                  \
  X(Header, VELQUOR_HTTP_EVENT_HEADER, EVENT, STR, STR)                                                \
  X(Log, VELQUOR_HTTP_EVENT_LOG, EVENT, INT, STR, STR)                                                 \
  X(Redirect, VELQUOR_HTTP_EVENT_REDIRECT, EVENT, STR, INTREF)                                         \
  X(SetCookie, VELQUOR_HTTP_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                     \
  X(SSLServerAuthentication, VELQUOR_HTTP_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_HTTP_EVENT_SSLSTATUS, EVENT, STR)                                               \
  X(StartTransfer, VELQUOR_HTTP_EVENT_STARTTRANSFER, EVENT, INT)                                       \
  X(Status, VELQUOR_HTTP_EVENT_STATUS, EVENT, STR, INT, STR)                                           \
  X(Transfer, VELQUOR_HTTP_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorHTTP, HTTP, http, VELQUOR_HTTP_PROPERTIES, VELQUOR_HTTP_METHODS,
                          VELQUOR_HTTP_EVENTS)

#endif
