/* VelquorWSServer: the WSServer component for Objective-C hosts. Listens on
 * localHost and localPort (with TLS when useSSL), answers each client's
 * upgrade request and then exchanges messages and pings with every
 * connection, which methods and events name by its connection id.
 *
 *   VelquorWSServer* server = [VelquorWSServer wsserver];
 *   server.delegate = handler;          // onWebSocketOpenRequest::::::::: ...
 *   server.localHost = @"127.0.0.1";
 *   server.localPort = 8080;
 *   [server startListening];            // then run the run loop
 *
 * The listener and every connection are served from the run loop of the
 * thread that starts listening. onWebSocketOpenRequest::::::::: answers
 * through its pointers: the sub-protocol named in the response, a status
 * code (101 completes the upgrade, any other refuses it and no Connected
 * follows) and extra response headers; nil clears a text. The connection
 * accessors (WSConnectionRemoteHost: ...) take the id first; for an id that
 * names no connection the text ones fail with 432 "Invalid ConnectionId."
 * and the methods with 126 "Invalid ConnectionId". Method 12 of the
 * component has no selector. */
#ifndef VELQUOR_WSSERVER_OBJC_H
#define VELQUOR_WSSERVER_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/http/wsserver.h"

#define VELQUOR_WSSERVER_PROPERTIES(X)                                                                      \
  X(INT, RW, connectionBacklog, ConnectionBacklog, VELQUOR_WSSERVER_PROP_CONNECTIONBACKLOG)                \
  X(INT, RO, WSConnectionCount, WSConnectionCount, VELQUOR_WSSERVER_PROP_WSCONNECTIONCOUNT)                \
  X(BOOL, IRO, WSConnectionAcceptData, WSConnectionAcceptData, VELQUOR_WSSERVER_PROP_WSCONNECTIONACCEPTDATA) \
  X(INT, IRO, WSConnectionBytesSent, WSConnectionBytesSent, VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT)   \
  X(BOOL, IRO, WSConnectionConnected, WSConnectionConnected, VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTED)  \
  X(INT, IRO, WSConnectionConnectionId, WSConnectionConnectionId, VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTIONID) \
  X(INT, IRW, WSConnectionDataFormat, WSConnectionDataFormat, VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT) \
  X(STR, IRO, WSConnectionHost, WSConnectionHost, VELQUOR_WSSERVER_PROP_WSCONNECTIONHOST)                  \
  X(BOOL, IRO, WSConnectionLineMode, WSConnectionLineMode, VELQUOR_WSSERVER_PROP_WSCONNECTIONLINEMODE)     \
  X(STR, IRO, WSConnectionLocalAddress, WSConnectionLocalAddress, VELQUOR_WSSERVER_PROP_WSCONNECTIONLOCALADDRESS) \
  X(STR, IRO, WSConnectionOrigin, WSConnectionOrigin, VELQUOR_WSSERVER_PROP_WSCONNECTIONORIGIN)            \
  X(BOOL, IRO, WSConnectionReadyToSend, WSConnectionReadyToSend, VELQUOR_WSSERVER_PROP_WSCONNECTIONREADYTOSEND) \
  X(STR, IRO, WSConnectionRemoteHost, WSConnectionRemoteHost, VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEHOST) \
  X(INT, IRO, WSConnectionRemotePort, WSConnectionRemotePort, VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEPORT) \
  X(STR, IRO, WSConnectionRequestHeaders, WSConnectionRequestHeaders, VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTHEADERS) \
  X(STR, IRO, WSConnectionRequestURI, WSConnectionRequestURI, VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTURI) \
  X(STR, IRO, WSConnectionSubProtocols, WSConnectionSubProtocols, VELQUOR_WSSERVER_PROP_WSCONNECTIONSUBPROTOCOLS) \
  X(INT, IRW, WSConnectionTimeout, WSConnectionTimeout, VELQUOR_WSSERVER_PROP_WSCONNECTIONTIMEOUT)         \
  X(INT, RW, defaultTimeout, DefaultTimeout, VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT)                         \
  X(BOOL, RO, listening, Listening, VELQUOR_WSSERVER_PROP_LISTENING)                                       \
  X(STR, RW, localHost, LocalHost, VELQUOR_WSSERVER_PROP_LOCALHOST)                                        \
  X(INT, RW, localPort, LocalPort, VELQUOR_WSSERVER_PROP_LOCALPORT)                                        \
  X(BOOL, RW, SSLAuthenticateClients, SSLAuthenticateClients, VELQUOR_WSSERVER_PROP_SSLAUTHENTICATECLIENTS) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_WSSERVER_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_WSSERVER_PROP_SSLPROVIDER)                                  \
  X(BOOL, RW, useSSL, UseSSL, VELQUOR_WSSERVER_PROP_USESSL)

/* Every method but config:, doEvents and the listening ones takes the
 * connection id first. */
#define VELQUOR_WSSERVER_METHODS(X)                                             \
  X(VOID, changeLineMode, VELQUOR_WSSERVER_METHOD_CHANGELINEMODE, INT, BOOL)    \
  X(STR, config, VELQUOR_WSSERVER_METHOD_CONFIG, STR)                           \
  X(VOID, disconnect, VELQUOR_WSSERVER_METHOD_DISCONNECT, INT)                  \
  X(VOID, doEvents, VELQUOR_WSSERVER_METHOD_DOEVENTS, NONE)                     \
  X(VOID, interrupt, VELQUOR_WSSERVER_METHOD_INTERRUPT, INT)                    \
  X(VOID, ping, VELQUOR_WSSERVER_METHOD_PING, INT)                              \
  X(VOID, send, VELQUOR_WSSERVER_METHOD_SEND, INT, DATA)                        \
  X(VOID, sendBytes, VELQUOR_WSSERVER_METHOD_SENDBYTES, INT, DATA)              \
  X(VOID, sendFile, VELQUOR_WSSERVER_METHOD_SENDFILE, INT, STR)                 \
  X(VOID, sendText, VELQUOR_WSSERVER_METHOD_SENDTEXT, INT, STR)                 \
  X(VOID, shutdown, VELQUOR_WSSERVER_METHOD_SHUTDOWN, NONE)                     \
  X(VOID, startListening, VELQUOR_WSSERVER_METHOD_STARTLISTENING, NONE)         \
  X(VOID, stopListening, VELQUOR_WSSERVER_METHOD_STOPLISTENING, NONE)

/* onConnectionRequest::: gets the client's address and port and the accept
 * flag by reference; onSSLConnectionRequest::::::: the connection, the
 * cipher suites and signature algorithms the client offers, and by
 * reference the store type, store, password and subject of the certificate
 * to answer with; onWebSocketOpenRequest::::::::: the connection, request
 * URI, Host, Origin, the sub-protocols (by reference), the extensions, all
 * request headers, the status code (by reference, 101) and extra response
 * headers (by reference, empty). */
#define VELQUOR_WSSERVER_EVENTS(X)                                                                      \
  X(Connected, VELQUOR_WSSERVER_EVENT_CONNECTED, EVENT, INT)                                           \
  X(ConnectionRequest, VELQUOR_WSSERVER_EVENT_CONNECTIONREQUEST, EVENT, STR, INT, INTREF)              \
  X(DataIn, VELQUOR_WSSERVER_EVENT_DATAIN, EVENT, INT, INT, DATA, BOOL, BOOL)                          \
  X(Disconnected, VELQUOR_WSSERVER_EVENT_DISCONNECTED, EVENT, INT, INT, STR)                           \
  X(Error, VELQUOR_WSSERVER_EVENT_ERROR, ERROR, INT, INT, STR)                                         \
  X(Log, VELQUOR_WSSERVER_EVENT_LOG, EVENT, INT, INT, STR, STR)                                        \
  X(Ping, VELQUOR_WSSERVER_EVENT_PING, EVENT, INT, DATA, BOOL)                                         \
  X(ReadyToSend, VELQUOR_WSSERVER_EVENT_READYTOSEND, EVENT, INT)                                       \
  X(SSLClientAuthentication, VELQUOR_WSSERVER_EVENT_SSLCLIENTAUTHENTICATION, EVENT, INT, DATA, STR, STR, STR, INTREF) \
  X(SSLConnectionRequest, VELQUOR_WSSERVER_EVENT_SSLCONNECTIONREQUEST, EVENT, INT, STR, STR, INTREF, STRREF, STRREF, STRREF) \
  X(SSLStatus, VELQUOR_WSSERVER_EVENT_SSLSTATUS, EVENT, INT, STR)                                      \
  X(WebSocketOpenRequest, VELQUOR_WSSERVER_EVENT_WEBSOCKETOPENREQUEST, EVENT, INT, STR, STR, STR, STRREF, STR, STR, INTREF, STRREF)

VELQUOR_BINDING_INTERFACE(VelquorWSServer, WSServer, wsserver, VELQUOR_WSSERVER_PROPERTIES, VELQUOR_WSSERVER_METHODS,
                          VELQUOR_WSSERVER_EVENTS)

#endif
