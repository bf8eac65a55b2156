/* VelquorWSClient: the WSClient component for Objective-C hosts. Opens a
 * WebSocket connection to URL with an HTTP upgrade request (through a proxy
 * or firewall, with TLS, cookies and redirects when asked), then sends text
 * and binary messages and pings and hands what arrives to the delegate.
 *
 *   VelquorWSClient* ws = [VelquorWSClient wsclient];
 *   ws.delegate = receiver;             // onDataIn::::, onPing:: ...
 *   ws.subProtocols = @"chat";
 *   [ws connectTo:@"ws://127.0.0.1:8080/chat"];
 *   [ws sendText:@"hello"];
 *
 * The connection is served from the run loop of the thread that connects.
 * send: and sendBytes: send every byte of their NSData in frames of
 * dataFormat (an empty NSData: an empty message); sendText: the text up to
 * a U+0000 it may hold as a text message (empty or nil: an empty text
 * message). onDataIn:::: and onPing:: get NSData over the component's
 * buffer, valid until the method returns; onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses). The
 * cookie group (cookieName: ...) and the parsed header group take the
 * position first; outside the group they fail with 432. */
#ifndef VELQUOR_WSCLIENT_OBJC_H
#define VELQUOR_WSCLIENT_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/http/wsclient.h"

#define VELQUOR_WSCLIENT_PROPERTIES(X)                                                                 \
  X(BOOL, RO, acceptData, AcceptData, VELQUOR_WSCLIENT_PROP_ACCEPTDATA)                               \
  X(STR, RW, authorization, Authorization, VELQUOR_WSCLIENT_PROP_AUTHORIZATION)                       \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_WSCLIENT_PROP_AUTHSCHEME)                                \
  X(INT, RO, bytesSent, BytesSent, VELQUOR_WSCLIENT_PROP_BYTESSENT)                                   \
  X(INT, RW, compressionMethod, CompressionMethod, VELQUOR_WSCLIENT_PROP_COMPRESSIONMETHOD)           \
  X(BOOL, RO, connected, Connected, VELQUOR_WSCLIENT_PROP_CONNECTED)                                  \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_WSCLIENT_PROP_COOKIECOUNT)                                          \
  X(INT, RW, dataFormat, DataFormat, VELQUOR_WSCLIENT_PROP_DATAFORMAT)                                \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_WSCLIENT_PROP_FIREWALLAUTODETECT)                                 \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_WSCLIENT_PROP_FOLLOWREDIRECTS)                 \
  X(BOOL, RO, lineMode, LineMode, VELQUOR_WSCLIENT_PROP_LINEMODE)                                     \
  X(STR, RW, localHost, LocalHost, VELQUOR_WSCLIENT_PROP_LOCALHOST)                                   \
  X(INT, RW, localPort, LocalPort, VELQUOR_WSCLIENT_PROP_LOCALPORT)                                   \
  X(STR, RW, origin, Origin, VELQUOR_WSCLIENT_PROP_ORIGIN)                                            \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_WSCLIENT_PROP_OTHERHEADERS)                          \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_WSCLIENT_PROP_PARSEDHEADERCOUNT)           \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_WSCLIENT_PROP_PARSEDHEADERFIELD)          \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_WSCLIENT_PROP_PARSEDHEADERVALUE)          \
  X(STR, RW, password, Password, VELQUOR_WSCLIENT_PROP_PASSWORD)                                      \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_WSCLIENT_PROP_PROXYAUTHSCHEME)                                       \
  X(BOOL, RO, readyToSend, ReadyToSend, VELQUOR_WSCLIENT_PROP_READYTOSEND)                            \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_WSCLIENT_PROP_SSLCERTEFFECTIVEDATE, RW)                      \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_WSCLIENT_PROP_SSLPROVIDER)                             \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_WSCLIENT_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)          \
  X(STR, RW, subProtocols, SubProtocols, VELQUOR_WSCLIENT_PROP_SUBPROTOCOLS)                          \
  X(INT, RW, timeout, Timeout, VELQUOR_WSCLIENT_PROP_TIMEOUT)                                         \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_WSCLIENT_PROP_TRANSFERREDHEADERS)        \
  X(STR, RW, URL, URL, VELQUOR_WSCLIENT_PROP_URL)                                                     \
  X(STR, RW, user, User, VELQUOR_WSCLIENT_PROP_USER)

/* addCookie:: takes the name and the value; changeLineMode: the switch;
 * connectTo: the URL. */
#define VELQUOR_WSCLIENT_METHODS(X)                                             \
  X(VOID, addCookie, VELQUOR_WSCLIENT_METHOD_ADDCOOKIE, STR, STR)               \
  X(VOID, changeLineMode, VELQUOR_WSCLIENT_METHOD_CHANGELINEMODE, BOOL)         \
  X(STR, config, VELQUOR_WSCLIENT_METHOD_CONFIG, STR)                           \
  X(VOID, connect, VELQUOR_WSCLIENT_METHOD_CONNECT, NONE)                       \
  X(VOID, connectTo, VELQUOR_WSCLIENT_METHOD_CONNECTTO, STR)                    \
  X(VOID, disconnect, VELQUOR_WSCLIENT_METHOD_DISCONNECT, NONE)                 \
  X(VOID, doEvents, VELQUOR_WSCLIENT_METHOD_DOEVENTS, NONE)                     \
  X(VOID, interrupt, VELQUOR_WSCLIENT_METHOD_INTERRUPT, NONE)                   \
  X(VOID, ping, VELQUOR_WSCLIENT_METHOD_PING, NONE)                             \
  X(VOID, reset, VELQUOR_WSCLIENT_METHOD_RESET, NONE)                           \
  X(VOID, resetHeaders, VELQUOR_WSCLIENT_METHOD_RESETHEADERS, NONE)             \
  X(VOID, send, VELQUOR_WSCLIENT_METHOD_SEND, DATA)                             \
  X(VOID, sendBytes, VELQUOR_WSCLIENT_METHOD_SENDBYTES, DATA)                   \
  X(VOID, sendFile, VELQUOR_WSCLIENT_METHOD_SENDFILE, STR)                      \
  X(VOID, sendText, VELQUOR_WSCLIENT_METHOD_SENDTEXT, STR)

/* onDataIn:::: gets the data format, the bytes, and whether they end the
 * message and a line; onPing:: the payload and YES for a pong; the others
 * as VelquorHTTP's. */
#define VELQUOR_WSCLIENT_EVENTS(X)                                                                   \
  X(Connected, VELQUOR_WSCLIENT_EVENT_CONNECTED, EVENT, INT, STR)                                   \
  X(ConnectionStatus, VELQUOR_WSCLIENT_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                \
  X(DataIn, VELQUOR_WSCLIENT_EVENT_DATAIN, EVENT, INT, DATA, BOOL, BOOL)                             \
  X(Disconnected, VELQUOR_WSCLIENT_EVENT_DISCONNECTED, EVENT, INT, STR)                             \
  X(Error, VELQUOR_WSCLIENT_EVENT_ERROR, ERROR, INT, STR)                                           \
  X(Header, VELQUOR_WSCLIENT_EVENT_HEADER, EVENT, STR, STR)                                         \
  X(Log, VELQUOR_WSCLIENT_EVENT_LOG, EVENT, INT, STR, STR)                                          \
  X(Ping, VELQUOR_WSCLIENT_EVENT_PING, EVENT, DATA, BOOL)                                           \
  X(ReadyToSend, VELQUOR_WSCLIENT_EVENT_READYTOSEND, EVENT, NONE)                                   \
  X(Redirect, VELQUOR_WSCLIENT_EVENT_REDIRECT, EVENT, STR, INTREF)                                  \
  X(SetCookie, VELQUOR_WSCLIENT_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)              \
  X(SSLServerAuthentication, VELQUOR_WSCLIENT_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_WSCLIENT_EVENT_SSLSTATUS, EVENT, STR)

VELQUOR_BINDING_INTERFACE(VelquorWSClient, WSClient, wsclient, VELQUOR_WSCLIENT_PROPERTIES, VELQUOR_WSCLIENT_METHODS,
                          VELQUOR_WSCLIENT_EVENTS)

#endif
