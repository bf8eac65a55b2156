/* VelquorTCPServer: the TCPServer component for Objective-C hosts. Listens
 * on localHost and localPort (with TLS when SSLEnabled), accepts many
 * connections and hands what each receives to the delegate in blocks, lines
 * or records; methods and events name a connection by its id.
 *
 *   VelquorTCPServer* server = [VelquorTCPServer tcpserver];
 *   server.delegate = handler;          // onConnected:::, onDataIn::: ...
 *   server.localHost = @"127.0.0.1";
 *   server.localPort = 7000;
 *   [server startListening];            // then run the run loop
 *   ...
 *   [server sendLine:connectionId :@"hello"];
 *
 * The listener and every connection are served from the run loop of the
 * thread that starts listening. onConnectionRequest::: answers through its
 * int* (0 refuses the client); onSSLConnectionRequest::::::: through its
 * pointers names the certificate to answer with (nil clears a text). The
 * connection accessors (remoteHost: ...) take the id first; for an id that
 * names no connection the text ones and every setter fail with 432 "Invalid
 * ConnectionId." and the methods with "Invalid ConnectionId". Property 10 and
 * method 15 of the component have no selector. */
#ifndef VELQUOR_TCPSERVER_OBJC_H
#define VELQUOR_TCPSERVER_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/net/tcpserver.h"

#define VELQUOR_TCPSERVER_PROPERTIES(X)                                                                 \
  X(INT, RW, connectionBacklog, ConnectionBacklog, VELQUOR_TCPSERVER_PROP_CONNECTIONBACKLOG)           \
  X(INT, RO, connectionCount, ConnectionCount, VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT)                 \
  X(BOOL, IRO, acceptData, AcceptData, VELQUOR_TCPSERVER_PROP_ACCEPTDATA)                              \
  X(INT, IRO, bytesSent, BytesSent, VELQUOR_TCPSERVER_PROP_BYTESSENT)                                  \
  X(BOOL, IRO, connected, Connected, VELQUOR_TCPSERVER_PROP_CONNECTED)                                 \
  X(INT, IRO, connectionId, ConnectionId, VELQUOR_TCPSERVER_PROP_CONNECTIONID)                         \
  X(BYTES, IRW, EOL, EOL, VELQUOR_TCPSERVER_PROP_EOL)                                                  \
  X(INT, IRW, idleTimeout, IdleTimeout, VELQUOR_TCPSERVER_PROP_IDLETIMEOUT)                            \
  X(STR, IRO, localAddress, LocalAddress, VELQUOR_TCPSERVER_PROP_LOCALADDRESS)                         \
  X(BOOL, IRO, readyToSend, ReadyToSend, VELQUOR_TCPSERVER_PROP_READYTOSEND)                           \
  X(INT, IRO, recordLength, RecordLength, VELQUOR_TCPSERVER_PROP_RECORDLENGTH)                         \
  X(STR, IRO, remoteHost, RemoteHost, VELQUOR_TCPSERVER_PROP_REMOTEHOST)                               \
  X(INT, IRO, remotePort, RemotePort, VELQUOR_TCPSERVER_PROP_REMOTEPORT)                               \
  X(BOOL, IRW, singleLineMode, SingleLineMode, VELQUOR_TCPSERVER_PROP_SINGLELINEMODE)                  \
  X(INT, IRW, timeout, Timeout, VELQUOR_TCPSERVER_PROP_TIMEOUT)                                        \
  X(BYTES, IRW, userData, UserData, VELQUOR_TCPSERVER_PROP_USERDATA)                                   \
  X(BYTES, RW, defaultEOL, DefaultEOL, VELQUOR_TCPSERVER_PROP_DEFAULTEOL)                              \
  X(INT, RW, defaultIdleTimeout, DefaultIdleTimeout, VELQUOR_TCPSERVER_PROP_DEFAULTIDLETIMEOUT)        \
  X(INT, RW, defaultMaxLineLength, DefaultMaxLineLength, VELQUOR_TCPSERVER_PROP_DEFAULTMAXLINELENGTH)  \
  X(BOOL, RW, defaultSingleLineMode, DefaultSingleLineMode, VELQUOR_TCPSERVER_PROP_DEFAULTSINGLELINEMODE) \
  X(INT, RW, defaultTimeout, DefaultTimeout, VELQUOR_TCPSERVER_PROP_DEFAULTTIMEOUT)                    \
  X(BOOL, RW, keepAlive, KeepAlive, VELQUOR_TCPSERVER_PROP_KEEPALIVE)                                  \
  X(BOOL, RW, linger, Linger, VELQUOR_TCPSERVER_PROP_LINGER)                                           \
  X(BOOL, RO, listening, Listening, VELQUOR_TCPSERVER_PROP_LISTENING)                                  \
  X(STR, RW, localHost, LocalHost, VELQUOR_TCPSERVER_PROP_LOCALHOST)                                   \
  X(INT, RW, localPort, LocalPort, VELQUOR_TCPSERVER_PROP_LOCALPORT)                                   \
  X(BOOL, RW, SSLAuthenticateClients, SSLAuthenticateClients, VELQUOR_TCPSERVER_PROP_SSLAUTHENTICATECLIENTS) \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_TCPSERVER_PROP_SSLCERTEFFECTIVEDATE, RW)                      \
  X(BOOL, RW, SSLEnabled, SSLEnabled, VELQUOR_TCPSERVER_PROP_SSLENABLED)                               \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_TCPSERVER_PROP_SSLPROVIDER)                             \
  X(INT, RW, SSLStartMode, SSLStartMode, VELQUOR_TCPSERVER_PROP_SSLSTARTMODE)

/* Every method but config:, doEvents, reset and the listening ones takes
 * the connection id first. */
#define VELQUOR_TCPSERVER_METHODS(X)                                                 \
  X(VOID, changeRecordLength, VELQUOR_TCPSERVER_METHOD_CHANGERECORDLENGTH, INT, INT) \
  X(STR, config, VELQUOR_TCPSERVER_METHOD_CONFIG, STR)                               \
  X(VOID, disconnect, VELQUOR_TCPSERVER_METHOD_DISCONNECT, INT)                      \
  X(VOID, doEvents, VELQUOR_TCPSERVER_METHOD_DOEVENTS, NONE)                         \
  X(VOID, interrupt, VELQUOR_TCPSERVER_METHOD_INTERRUPT, INT)                        \
  X(VOID, pauseData, VELQUOR_TCPSERVER_METHOD_PAUSEDATA, INT)                        \
  X(VOID, processData, VELQUOR_TCPSERVER_METHOD_PROCESSDATA, INT)                    \
  X(VOID, reset, VELQUOR_TCPSERVER_METHOD_RESET, NONE)                               \
  X(VOID, send, VELQUOR_TCPSERVER_METHOD_SEND, INT, DATA)                            \
  X(VOID, sendBytes, VELQUOR_TCPSERVER_METHOD_SENDBYTES, INT, DATA)                  \
  X(VOID, sendFile, VELQUOR_TCPSERVER_METHOD_SENDFILE, INT, STR)                     \
  X(VOID, sendLine, VELQUOR_TCPSERVER_METHOD_SENDLINE, INT, STR)                     \
  X(VOID, sendText, VELQUOR_TCPSERVER_METHOD_SENDTEXT, INT, STR)                     \
  X(VOID, shutdown, VELQUOR_TCPSERVER_METHOD_SHUTDOWN, NONE)                         \
  X(VOID, startListening, VELQUOR_TCPSERVER_METHOD_STARTLISTENING, NONE)             \
  X(VOID, startSSL, VELQUOR_TCPSERVER_METHOD_STARTSSL, INT)                          \
  X(VOID, stopListening, VELQUOR_TCPSERVER_METHOD_STOPLISTENING, NONE)

/* As VelquorWSServer's events, with onConnected::: also carrying a status
 * code and its text and onDataIn::: the bytes and whether they ended a line
 * or record. */
#define VELQUOR_TCPSERVER_EVENTS(X)                                                                     \
  X(Connected, VELQUOR_TCPSERVER_EVENT_CONNECTED, EVENT, INT, INT, STR)                                \
  X(ConnectionRequest, VELQUOR_TCPSERVER_EVENT_CONNECTIONREQUEST, EVENT, STR, INT, INTREF)             \
  X(DataIn, VELQUOR_TCPSERVER_EVENT_DATAIN, EVENT, INT, DATA, BOOL)                                    \
  X(Disconnected, VELQUOR_TCPSERVER_EVENT_DISCONNECTED, EVENT, INT, INT, STR)                          \
  X(Error, VELQUOR_TCPSERVER_EVENT_ERROR, ERROR, INT, INT, STR)                                        \
  X(ReadyToSend, VELQUOR_TCPSERVER_EVENT_READYTOSEND, EVENT, INT)                                      \
  X(SSLClientAuthentication, VELQUOR_TCPSERVER_EVENT_SSLCLIENTAUTHENTICATION, EVENT, INT, DATA, STR, STR, STR, INTREF) \
  X(SSLConnectionRequest, VELQUOR_TCPSERVER_EVENT_SSLCONNECTIONREQUEST, EVENT, INT, STR, STR, INTREF, STRREF, STRREF, STRREF) \
  X(SSLStatus, VELQUOR_TCPSERVER_EVENT_SSLSTATUS, EVENT, INT, STR)

VELQUOR_BINDING_INTERFACE(VelquorTCPServer, TCPServer, tcpserver, VELQUOR_TCPSERVER_PROPERTIES,
                          VELQUOR_TCPSERVER_METHODS, VELQUOR_TCPSERVER_EVENTS)

#endif
