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
 * marked "by ConnectionId" take the id as index (CheckIndex 280; for an id
 * without connection Get of a text one and Set give 432 and "Invalid
 * ConnectionId.", Get of an int or bool one 0 without an error).
 *
 * Calls from a handler. Interrupt of a connection (connectionId) takes
 * effect at once, stops that connection's blocking send and fails no call;
 * DoEvents and the sends may be called from any event (common.h, "Calls from
 * a handler").
 *
 * The opening handshake is refused with 400 (Error 4003) when its request
 * line is not HTTP/1.1 (an HTTP/1.0 one is answered in HTTP/1.0, any other
 * in HTTP/1.1), when a header line is no field line (white space before the
 * colon, a line folded onto the one before, no colon), when a line holds a
 * bare CR or a NUL, when Host is missing, comes twice or is not a host with
 * an optional port (name, IPv4 or [IPv6] address; no list, user
 * information, path, blank or control byte), Sec-WebSocket-Key comes twice,
 * or a body is announced. Such a request never reaches WebSocketOpenRequest.
 *
 * Config names beside those of the TCP server: "MaxFrameSize" (outgoing
 * frames, default 131072), "DisconnectStatusCode" and
 * "DisconnectStatusDescription" (the next Disconnect's close frame),
 * "BufferMessage" (fragments delivered as one message), "WaitForCloseResponse"
 * (default true: Disconnect waits for the client's close frame, at most the
 * connection's Timeout, else DefaultTimeout, else 5 s, then closes),
 * "EnablePermessageDeflate", "Loglevel", "MaxMessageSize" (largest received
 * frame or message, a compressed one by its inflated size, default 16 MiB:
 * past it the connection fails with close code 1009; an unmasked client
 * frame fails it with 1002, text that is not UTF-8 with 1007), "MaxHandshakeSize" (largest request head,
 * default 16384: past it 400), and by ConnectionId "MessageLength(id)" (the
 * non-blocking Sends of that many bytes form one message; with
 * permessage-deflate its pieces are one compressed stream, RSV1 on its first
 * frame only), "MaxLineLength(id)",
 * and the queries "WSConnectionList", "WSProxyConnectionList". */
#define VELQUOR_WSSERVER_PROP_CONNECTIONBACKLOG 1 /* int: listen() backlog (default 128) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCOUNT 2 /* int, read only: connections the server holds */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONACCEPTDATA 3 /* bool, read only, indexed by ConnectionId: received data is delivered */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT 4 /* int, read only, indexed by ConnectionId: data bytes taken by the last Send, SendText or SendFile */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTED 5 /* bool, read only, indexed by ConnectionId: the WebSocket is open */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONCONNECTIONID 6 /* int, read only, indexed by ConnectionId: the id while the connection stands, else 0 */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT 7 /* int, indexed: by ConnectionId: 0 automatic, 1 text, 2 binary (another value is the opcode) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONHOST 8 /* text, read only, indexed by ConnectionId: the Host header */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONLINEMODE 9 /* bool, read only, indexed by ConnectionId: DataIn per CR LF-ended line (ChangeLineMode) */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONLOCALADDRESS 10 /* text, read only, indexed by ConnectionId: the local address of the connection */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONORIGIN 11 /* text, read only, indexed by ConnectionId: the Origin header */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREADYTOSEND 12 /* bool, read only, indexed by ConnectionId: the socket takes data */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEHOST 13 /* text, read only, indexed by ConnectionId: the client's address */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREMOTEPORT 14 /* int, read only, indexed by ConnectionId: the client's port */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTHEADERS 15 /* text, read only, indexed by ConnectionId: the request's header lines */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONREQUESTURI 16 /* text, read only, indexed by ConnectionId: the request URI of the upgrade */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONSUBPROTOCOLS 17 /* text, read only, indexed by ConnectionId: offered, then the one chosen */
#define VELQUOR_WSSERVER_PROP_WSCONNECTIONTIMEOUT 18 /* int, indexed: by ConnectionId: 0 sends without waiting; above 0 sends wait at most this many seconds */
#define VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT 19 /* int: Timeout of new connections (default 0) */
#define VELQUOR_WSSERVER_PROP_LISTENING 20 /* bool, read only: the listening socket is open (StartListening, StopListening) */
#define VELQUOR_WSSERVER_PROP_LOCALHOST 21 /* text: the address to listen on (empty: any) */
#define VELQUOR_WSSERVER_PROP_LOCALPORT 22 /* int, 0: the port to listen on (0: the system's choice, read back while listening) */
#define VELQUOR_WSSERVER_PROP_SSLAUTHENTICATECLIENTS 23 /* bool, false: clients are asked for a certificate */
/* 24-50: SSLCert, a [certificate] set: the object's own certificate for TLS. */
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
#define VELQUOR_WSSERVER_PROP_SSLPROVIDER 51 /* int, 0: 0 and 2 the library's TLS engine, 1 the platform TLS */
#define VELQUOR_WSSERVER_PROP_USESSL 52 /* bool, false: TLS at connect on every connection (needs SSLCert with its key) */
#define VELQUOR_WSSERVER_METHOD_CHANGELINEMODE 2 /* (int connectionId, bool lineMode): DataIn of the connection per line or per message */
#define VELQUOR_WSSERVER_METHOD_CONFIG 3 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_WSSERVER_METHOD_DISCONNECT 4 /* (int connectionId): the close handshake; from an event it sends the close frame and returns 0 at once, the client's answer (or DoEvents past the wait) ending the connection */
#define VELQUOR_WSSERVER_METHOD_DOEVENTS 5 /* (): queued sends, then one wait step over every socket */
#define VELQUOR_WSSERVER_METHOD_INTERRUPT 6 /* (int connectionId): a blocking send stops */
#define VELQUOR_WSSERVER_METHOD_PING 7 /* (int connectionId): 0 once the matching pong arrived */
#define VELQUOR_WSSERVER_METHOD_SEND 8 /* (int connectionId, bytes data): one message (empty bytes: an empty message); with the connection's Timeout 0 each piece of MaxFrameSize bytes is a message of its own (without MessageLength), a text piece cut only between UTF-8 characters */
#define VELQUOR_WSSERVER_METHOD_SENDBYTES 9 /* (int connectionId, bytes data): as SEND */
#define VELQUOR_WSSERVER_METHOD_SENDFILE 10 /* (int connectionId, string fileName) (blocking connections only, 4103): the file as one message; a failed read or write ends it with its code (4001 for a write), BytesSent telling what went out */
#define VELQUOR_WSSERVER_METHOD_SENDTEXT 11 /* (int connectionId, string text): one text message (also an empty one) */
#define VELQUOR_WSSERVER_METHOD_UNUSED12 12 /* (): does nothing, result 0 */
#define VELQUOR_WSSERVER_METHOD_SHUTDOWN 13 /* (): stops listening and disconnects every connection */
#define VELQUOR_WSSERVER_METHOD_STARTLISTENING 14 /* (): binds LocalHost:LocalPort and accepts connections (Listening true); 48 when the port is in use */
#define VELQUOR_WSSERVER_METHOD_STOPLISTENING 15 /* (): stops accepting; standing connections stay */
#define VELQUOR_WSSERVER_EVENT_CONNECTED 1 /* (int connectionId): the handshake was accepted */
#define VELQUOR_WSSERVER_EVENT_CONNECTIONREQUEST 2 /* (text address, int port, bool& accept) */
#define VELQUOR_WSSERVER_EVENT_DATAIN 3 /* (int connectionId, int dataFormat, bytes text, int eom, int eol): dataFormat 1 text, 2 binary, 0 a line */
#define VELQUOR_WSSERVER_EVENT_DISCONNECTED 4 /* (int connectionId, int statusCode, text description) */
#define VELQUOR_WSSERVER_EVENT_ERROR 5 /* (int connectionId, int errorCode, text description): connectionId 0 for the server */
#define VELQUOR_WSSERVER_EVENT_LOG 6 /* (int connectionId, int logLevel, text message, text logType) */
#define VELQUOR_WSSERVER_EVENT_PING 7 /* (int connectionId, bytes payload, int response): response 1 a pong, 0 a ping */
#define VELQUOR_WSSERVER_EVENT_READYTOSEND 8 /* (int connectionId) */
#define VELQUOR_WSSERVER_EVENT_SSLCLIENTAUTHENTICATION 9 /* (int connectionId, bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_WSSERVER_EVENT_SSLCONNECTIONREQUEST 10 /* (int connectionId, text supportedCipherSuites, text supportedSignatureAlgs, int& certStoreType, text& certStore, text& certPassword, text& certSubject): the texts by reference through Velquor_EvtStr */
#define VELQUOR_WSSERVER_EVENT_SSLSTATUS 11 /* (int connectionId, text message) */
#define VELQUOR_WSSERVER_EVENT_WEBSOCKETOPENREQUEST 12 /* (int connectionId, text requestURI, text host, text origin, text& subProtocols, text extensions, text requestHeaders, int& statusCode, text& responseHeaders): statusCode 101 accepts */

#define VELQUOR_WSSERVER_ERR_NO_FILE 3 /* "You must provide the name of a file to send." or "Could not open file ..." */
#define VELQUOR_WSSERVER_ERR_WOULD_BLOCK 35 /* the socket is full; the rest waits and goes first on the next write */
#define VELQUOR_WSSERVER_ERR_LOCALPORT_WHILE_LISTENING 106 /* "Cannot change LocalPort when Sentrond is Listening." */
#define VELQUOR_WSSERVER_ERR_LOCALHOST_WHILE_LISTENING 107 /* "Cannot change LocalHost when Sentrond is Listening." */
#define VELQUOR_WSSERVER_ERR_INVALID_CONNECTIONID 126 /* "Invalid ConnectionId" */
#define VELQUOR_WSSERVER_ERR_INVALID_SSLPROVIDER 202 /* "Invalid value for SSLProvider" */
#define VELQUOR_WSSERVER_ERR_STORE_TYPE_REFUSED 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WSSERVER_ERR_SEND_FAILED 4001 /* a blocking frame write failed */
#define VELQUOR_WSSERVER_ERR_BAD_HANDSHAKE 4003 /* "Invalid handshake packet." (Error event; the request is answered 400, or 405 for a method other than GET, and the connection closed: a request that is not HTTP/1.1 or later, has no Host or one that is not a host with an optional port, a line with a bare CR or a NUL, a second Sec-WebSocket-Key, a Sec-WebSocket-Version other than 13, no Upgrade or Connection token, a key that is not 16 bytes, Transfer-Encoding, a Content-Length above 0 or two that differ; nothing behind such a head is read), or a refused frame */
#define VELQUOR_WSSERVER_ERR_NOT_OPEN 4004 /* Ping on a connection that is not open */
#define VELQUOR_WSSERVER_ERR_UNKNOWN_CONNECTION 4102 /* Error event: data for a connection without state */
#define VELQUOR_WSSERVER_ERR_NON_BLOCKING 4103 /* "This operation cannot be performed in a non-blocking manner." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), [server settings] (tcpserver.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(WSServer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WSSERVER_H */
