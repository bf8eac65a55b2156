/* The WSServer component (Velquor_WSServer_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_WSSERVER_H
#define VELQUOR_WSSERVER_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A WebSocket server (RFC 6455, and draft-76 clients) of many connections,
 * addressed by ConnectionId (from 1), plain or with TLS at connect (UseSSL),
 * with permessage-deflate (RFC 7692) when a client offers it. Properties
 * marked "by ConnectionId" take the id as index (CheckIndex 280; Get of a
 * text one and Set give 432 for an id without connection).
 *
 * Config names beside those of the TCP server: "MaxFrameSize" (outgoing
 * frames, default 131072), "DisconnectStatusCode" and
 * "DisconnectStatusDescription" (the next Disconnect's close frame),
 * "BufferMessage" (fragments delivered as one message), "WaitForCloseResponse",
 * "EnablePermessageDeflate", "Loglevel", "MaxMessageSize" (largest received
 * frame or message, a compressed one by its inflated size, default 16 MiB:
 * past it the connection fails with close code 1009; an unmasked client
 * frame fails it with 1002, text that is not UTF-8 with 1007), "MaxHandshakeSize" (largest request head,
 * default 16384: past it 400), and by ConnectionId "MessageLength(id)" (the
 * non-blocking Sends of that many bytes form one message), "MaxLineLength(id)",
 * and the queries "WSConnectionList", "WSProxyConnectionList". */
#define VELQUOR_WSSERVER_PROP_CONNECTIONBACKLOG 1 /* int: listen() backlog (default 128) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCOUNT 2 /* int, read only: connections the server holds */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONACCEPTDATA 3 /* bool, by ConnectionId, read only: received data is delivered */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT 4 /* int, by ConnectionId, read only: data bytes taken by the last Send, SendText or SendFile */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTED 5 /* bool, by ConnectionId, read only: the WebSocket is open */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTIONID 6 /* int, by ConnectionId, read only: the id while the connection stands, else 0 */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT 7 /* int, by ConnectionId: 0 automatic, 1 text, 2 binary (another value is the opcode) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONHOST 8 /* text, by ConnectionId, read only: the Host header */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONLINEMODE 9 /* bool, by ConnectionId, read only: DataIn per CR LF-ended line (ChangeLineMode) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONLOCALADDRESS 10 /* text, by ConnectionId, read only */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONORIGIN 11 /* text, by ConnectionId, read only: the Origin header */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREADYTOSEND 12 /* bool, by ConnectionId, read only */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEHOST 13 /* text, by ConnectionId, read only */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEPORT 14 /* int, by ConnectionId, read only */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTHEADERS 15 /* text, by ConnectionId, read only: the request's header lines */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTURI 16 /* text, by ConnectionId, read only */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONSUBPROTOCOLS 17 /* text, by ConnectionId, read only: offered, then the one chosen */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONTIMEOUT 18 /* int, by ConnectionId: 0 sends without waiting; above 0 sends wait at most this many seconds */
#define VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT 19 /* int: Timeout of new connections (default 0) */
#define VELQUOR_WSSERVER_PROP_LISTENING 20 /* bool, read only: the listening socket is open (StartListening, StopListening) */
#define VELQUOR_WSSERVER_PROP_LOCALHOST 21 /* text: the address to listen on (empty: any) */
#define VELQUOR_WSSERVER_PROP_LOCALPORT 22 /* int: the port to listen on (0: the system's choice, read back while listening) */
#define VELQUOR_WSSERVER_PROP_SSLAUTHENTICATECLIENTS 23 /* bool: clients are asked for a certificate */
#define VELQUOR_WSSERVER_PROP_SSLCERTEFFECTIVEDATE 24
#define VELQUOR_WSSERVER_PROP_SSLCERTEXPIRATIONDATE 25
#define VELQUOR_WSSERVER_PROP_SSLCERTEXTENDEDKEYUSAGE 26
#define VELQUOR_WSSERVER_PROP_SSLCERTFINGERPRINT 27
#define VELQUOR_WSSERVER_PROP_SSLCERTFINGERPRINTSHA1 28
#define VELQUOR_WSSERVER_PROP_SSLCERTFINGERPRINTSHA256 29
#define VELQUOR_WSSERVER_PROP_SSLCERTISSUER 30
#define VELQUOR_WSSERVER_PROP_SSLCERTPRIVATEKEY 31
#define VELQUOR_WSSERVER_PROP_SSLCERTPRIVATEKEYAVAILABLE 32
#define VELQUOR_WSSERVER_PROP_SSLCERTPRIVATEKEYCONTAINER 33
#define VELQUOR_WSSERVER_PROP_SSLCERTPUBLICKEY 34
#define VELQUOR_WSSERVER_PROP_SSLCERTPUBLICKEYALGORITHM 35
#define VELQUOR_WSSERVER_PROP_SSLCERTPUBLICKEYLENGTH 36
#define VELQUOR_WSSERVER_PROP_SSLCERTSERIALNUMBER 37
#define VELQUOR_WSSERVER_PROP_SSLCERTSIGNATUREALGORITHM 38
#define VELQUOR_WSSERVER_PROP_SSLCERTSTORE 39
#define VELQUOR_WSSERVER_PROP_SSLCERTSTOREPASSWORD 40
#define VELQUOR_WSSERVER_PROP_SSLCERTSTORETYPE 41
#define VELQUOR_WSSERVER_PROP_SSLCERTSUBJECTALTNAMES 42
#define VELQUOR_WSSERVER_PROP_SSLCERTTHUMBPRINTMD5 43
#define VELQUOR_WSSERVER_PROP_SSLCERTTHUMBPRINTSHA1 44
#define VELQUOR_WSSERVER_PROP_SSLCERTTHUMBPRINTSHA256 45
#define VELQUOR_WSSERVER_PROP_SSLCERTUSAGE 46
#define VELQUOR_WSSERVER_PROP_SSLCERTUSAGEFLAGS 47
#define VELQUOR_WSSERVER_PROP_SSLCERTVERSION 48
#define VELQUOR_WSSERVER_PROP_SSLCERTSUBJECT 49
#define VELQUOR_WSSERVER_PROP_SSLCERTENCODED 50
#define VELQUOR_WSSERVER_PROP_SSLPROVIDER 51 /* int: 0 and 2 the library's TLS engine, 1 the platform TLS */
#define VELQUOR_WSSERVER_PROP_USESSL 52 /* bool: TLS at connect on every connection (needs SSLCert with its key) */
#define VELQUOR_WSSERVER_METHOD_CHANGELINEMODE 2 /* ConnectionId, LineMode */
#define VELQUOR_WSSERVER_METHOD_CONFIG 3 /* ConfigurationString; the answer of a query */
#define VELQUOR_WSSERVER_METHOD_DISCONNECT 4 /* ConnectionId: the close handshake */
#define VELQUOR_WSSERVER_METHOD_DOEVENTS 5 /* queued sends, then one wait step over every socket */
#define VELQUOR_WSSERVER_METHOD_INTERRUPT 6 /* ConnectionId: a blocking send stops */
#define VELQUOR_WSSERVER_METHOD_PING 7 /* ConnectionId: 0 once the matching pong arrived */
#define VELQUOR_WSSERVER_METHOD_SEND 8 /* ConnectionId, bytes: one message (empty bytes: an empty message) */
#define VELQUOR_WSSERVER_METHOD_SENDBYTES 9 /* ConnectionId, bytes: as SEND */
#define VELQUOR_WSSERVER_METHOD_SENDFILE 10 /* ConnectionId, FileName (blocking connections only, 4103) */
#define VELQUOR_WSSERVER_METHOD_SENDTEXT 11 /* ConnectionId, text: one text message (also an empty one) */
#define VELQUOR_WSSERVER_METHOD_UNUSED12 12 /* does nothing, result 0 */
#define VELQUOR_WSSERVER_METHOD_SHUTDOWN 13 /* stops listening and disconnects every connection */
#define VELQUOR_WSSERVER_METHOD_STARTLISTENING 14
#define VELQUOR_WSSERVER_METHOD_STOPLISTENING 15
#define VELQUOR_WSSERVER_EVENT_CONNECTED 1 /* connectionId: the handshake was accepted */
#define VELQUOR_WSSERVER_EVENT_CONNECTIONREQUEST 2 /* address, port, accept (int by reference) */
#define VELQUOR_WSSERVER_EVENT_DATAIN 3 /* connectionId, dataFormat (1 text, 2 binary, 0 a line), text (bytes), eom, eol */
#define VELQUOR_WSSERVER_EVENT_DISCONNECTED 4 /* connectionId, statusCode, description */
#define VELQUOR_WSSERVER_EVENT_ERROR 5 /* connectionId (0 for the server), errorCode, description */
#define VELQUOR_WSSERVER_EVENT_LOG 6 /* connectionId, logLevel, message, logType */
#define VELQUOR_WSSERVER_EVENT_PING 7 /* connectionId, payload (bytes), response (1 a pong, 0 a ping) */
#define VELQUOR_WSSERVER_EVENT_READYTOSEND 8 /* connectionId */
#define VELQUOR_WSSERVER_EVENT_SSLCLIENTAUTHENTICATION 9 /* connectionId, certEncoded (bytes), certSubject, certIssuer, status, accept (int by reference) */
#define VELQUOR_WSSERVER_EVENT_SSLCONNECTIONREQUEST 10 /* connectionId, supportedCipherSuites, supportedSignatureAlgs, certStoreType (int by reference), certStore, certPassword, certSubject (texts by reference, Velquor_EvtStr) */
#define VELQUOR_WSSERVER_EVENT_SSLSTATUS 11 /* connectionId, message */
#define VELQUOR_WSSERVER_EVENT_WEBSOCKETOPENREQUEST 12 /* connectionId, requestURI, host, origin, subProtocols (text by reference), extensions, requestHeaders, statusCode (int by reference, 101 accepts), responseHeaders (text by reference) */

#define VELQUOR_WSSERVER_ERR_NO_FILE 3 /* "You must provide the name of a file to send." or "Could not open file ..." */
#define VELQUOR_WSSERVER_ERR_WOULD_BLOCK 35 /* the socket is full; the rest waits and goes first on the next write */
#define VELQUOR_WSSERVER_ERR_LOCALPORT_WHILE_LISTENING 106 /* "Cannot change LocalPort when Sentrond is Listening." */
#define VELQUOR_WSSERVER_ERR_LOCALHOST_WHILE_LISTENING 107 /* "Cannot change LocalHost when Sentrond is Listening." */
#define VELQUOR_WSSERVER_ERR_INVALID_CONNECTIONID 126 /* "Invalid ConnectionId" */
#define VELQUOR_WSSERVER_ERR_INVALID_SSLPROVIDER 202 /* "Invalid value for SSLProvider" */
#define VELQUOR_WSSERVER_ERR_STORE_TYPE_REFUSED 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WSSERVER_ERR_SEND_FAILED 4001 /* a blocking frame write failed */
#define VELQUOR_WSSERVER_ERR_BAD_HANDSHAKE 4003 /* "Invalid handshake packet." (Error event), or a refused frame */
#define VELQUOR_WSSERVER_ERR_NOT_OPEN 4004 /* Ping on a connection that is not open */
#define VELQUOR_WSSERVER_ERR_UNKNOWN_CONNECTION 4102 /* Error event: data for a connection without state */
#define VELQUOR_WSSERVER_ERR_NON_BLOCKING 4103 /* "This operation cannot be performed in a non-blocking manner." */

VELQUOR_DECLARE_COMPONENT(WSServer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WSSERVER_H */
