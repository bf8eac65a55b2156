/* The TCPServer component (Velquor_TCPServer_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TCPSERVER_H
#define VELQUOR_TCPSERVER_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A TCP server of many connections (ids 1 to MaxConnections), with TLS per
 * connection in the server role, line or record framing of what is
 * received, and events that carry the connection id first. Properties (Get
 * also takes the number + 10000 and + 20000) marked "by ConnectionId" take
 * the id as index: for an index without a connection the text and byte
 * ones and every Set give code 432 and "Invalid ConnectionId.", the int and
 * bool ones 0 without an error (CheckIndex 280). The SSLCert members are read
 * only but Store, StorePassword, StoreType (20 and 23 refused with 278),
 * Subject and Encoded. StartListening with SSLStartMode 0, 1 or 2 needs
 * SSLCert with its private key (282). SSLProvider 1 runs the platform TLS
 * (the system's libssl) from the accept, with SSLCert from a PFX store;
 * StartSSL with it answers 284. The server's TLS defaults: SSLEnabledProtocols
 * 0x3C00 (TLS 1.2 and 1.3) and SSLEnableRenegotiation False (a client's
 * renegotiation gets no_renegotiation; set True, only a secure one, RFC
 * 5746, goes ahead).
 *
 * [server settings] Config names of the TCP server (TCPServer, and WSServer
 * on it), beside [socket settings]:
 *   "MaxConnections" (1 to 100000, before the first StartListening),
 *   "ConnectionList" (query: the ids, blank-separated), "MaxLineLength",
 *   "InBufferSize", "OutBufferSize", "BindExclusively", "ShareLocalPort",
 *   "TcpNoDelay", "KeepAliveTime", "KeepAliveInterval", "KeepAliveProbes",
 *   "MaxReceiveDataTime", "MaxTransferRate", "Linger", "AllowedClients",
 *   "DeniedClients", "DefaultConnectionTimeout", "DefaultIdleTimeout",
 *   "MaskSensitiveData", the TLS lists "TLS13SignatureAlgorithms",
 *   "TLS12SignatureAlgorithms", "TLS13KeyShareGroups", "TLS13SupportedGroups",
 *   "TLS12SupportedGroups", "SSLEnabledCipherSuites" (also
 *   "OpenSSLCipherList"), "CACerts", "CACertFilePaths", "SSLServerCACerts",
 *   "PreferredDHGroupBits" (2048: the RFC 7919 group of at least that size,
 *   never below ffdhe2048), "SSLUseExtendedMasterSecret", "MaxEarlyDataSize",
 *   "LogSSLPackets" and "SSLKeyLogFile" (off unless set: it holds the
 *   connections' secrets; the file is made readable by its owner only).
 *   With the connection id as index: "SSLEnabledCipherSuites(id)",
 *   "IdleTimeout(id)", "ClientSocketHandle(id)", "ConnectionUID(id)" and the
 *   queries "SSLNegotiatedVersion(id)", "SSLNegotiatedCipher(id)",
 *   "SSLNegotiatedCipherSuite(id)", "SSLNegotiatedKeySize(id)",
 *   "SSLNegotiatedKeyExchange(id)", "SSLNegotiatedKeyExchangeSize(id)".
 *   Other names of the same settings: "KeepAlive" and "TCPKeepAlive"
 *   (SO_KEEPALIVE, 0), "KeepAliveRetryCount" ("KeepAliveProbes"),
 *   "LingerTime" (seconds a close waits, 0), "MaxReadTime"
 *   ("MaxReceiveDataTime", 50), "MaskSensitive" ("MaskSensitiveData", 1),
 *   "SSLAlgorithmList" and "DefaultSSLEnabledCipherSuites" ("*": the cipher
 *   suites of new connections), "SSLCACerts" ("CACerts"),
 *   "SSLCACertFilePaths" ("CACertFilePaths"), "SSLClientCACerts"
 *   ("SSLServerCACerts": the CAs a client certificate must end in).
 *
 * Calls from a handler. Reset closes the listening socket; from an event it
 * follows once the outermost call (DoEvents) has returned, which then fails
 * with 301 "Interrupted.". Interrupt of a connection (connectionId) takes
 * effect at once, stops that connection's blocking send and fails no call;
 * DoEvents and the sends may be called from any event (common.h, "Calls
 * from a handler").
 */
#define VELQUOR_TCPSERVER_PROP_CONNECTIONBACKLOG 1 /* int: listen() backlog (default 128) */
#define VELQUOR_TCPSERVER_PROP_CONNECTIONCOUNT 2 /* int, read only: connections accepted and not yet disconnected */
#define VELQUOR_TCPSERVER_PROP_ACCEPTDATA 3 /* bool, read only, indexed by ConnectionId: DataIn is delivered (off after PauseData) */
#define VELQUOR_TCPSERVER_PROP_BYTESSENT 4 /* int, read only, indexed by ConnectionId: bytes taken by the last send */
#define VELQUOR_TCPSERVER_PROP_CONNECTED 5 /* bool, read only, indexed by ConnectionId: connected and, with TLS at connect, the handshake finished */
#define VELQUOR_TCPSERVER_PROP_CONNECTIONID 6 /* int, read only, indexed by ConnectionId: the id while the connection stands, else 0 */
#define VELQUOR_TCPSERVER_PROP_EOL 7 /* bytes, indexed: by ConnectionId: the delimiter received data is split at (empty: none) */
#define VELQUOR_TCPSERVER_PROP_IDLETIMEOUT 8 /* int, indexed: by ConnectionId: idle limit in seconds (0: none) */
#define VELQUOR_TCPSERVER_PROP_LOCALADDRESS 9 /* text, read only, indexed by ConnectionId: the local address of the connection */
#define VELQUOR_TCPSERVER_PROP_UNUSED10 10 /* int, read only: holds no property (Get 0, Set -1) */
#define VELQUOR_TCPSERVER_PROP_READYTOSEND 11 /* bool, read only, indexed by ConnectionId: the socket takes data */
#define VELQUOR_TCPSERVER_PROP_RECORDLENGTH 12 /* int, read only, indexed by ConnectionId: DataIn in records of this many bytes (ChangeRecordLength) */
#define VELQUOR_TCPSERVER_PROP_REMOTEHOST 13 /* text, read only, indexed by ConnectionId: the client's address */
#define VELQUOR_TCPSERVER_PROP_REMOTEPORT 14 /* int, read only, indexed by ConnectionId: the client's port */
#define VELQUOR_TCPSERVER_PROP_SINGLELINEMODE 15 /* bool, indexed: by ConnectionId: lines split at CR, LF, CR LF or LF CR */
#define VELQUOR_TCPSERVER_PROP_TIMEOUT 16 /* int, indexed: by ConnectionId: 0 sends without waiting; above 0 sends wait at most this many seconds */
#define VELQUOR_TCPSERVER_PROP_USERDATA 17 /* bytes, indexed: by ConnectionId: the host's bytes for the connection */
#define VELQUOR_TCPSERVER_PROP_DEFAULTEOL 18 /* bytes, "": EOL of new connections */
#define VELQUOR_TCPSERVER_PROP_DEFAULTIDLETIMEOUT 19 /* int, 0: IdleTimeout of new connections */
#define VELQUOR_TCPSERVER_PROP_DEFAULTMAXLINELENGTH 20 /* int: line buffer size of new connections (default 2048) */
#define VELQUOR_TCPSERVER_PROP_DEFAULTSINGLELINEMODE 21 /* bool, false: SingleLineMode of new connections */
#define VELQUOR_TCPSERVER_PROP_DEFAULTTIMEOUT 22 /* int, 0: Timeout of new connections */
#define VELQUOR_TCPSERVER_PROP_KEEPALIVE 23 /* bool, false: SO_KEEPALIVE on new connections */
#define VELQUOR_TCPSERVER_PROP_LINGER 24 /* bool, true: a close of a new connection waits for sent data */
#define VELQUOR_TCPSERVER_PROP_LISTENING 25 /* bool, read only: the listening socket is open (StartListening, StopListening) */
#define VELQUOR_TCPSERVER_PROP_LOCALHOST 26 /* text: the address to listen on (empty: any) */
#define VELQUOR_TCPSERVER_PROP_LOCALPORT 27 /* int, 0: the port to listen on (0: the system's choice, read back while listening) */
#define VELQUOR_TCPSERVER_PROP_SSLAUTHENTICATECLIENTS 28 /* bool, false: clients are asked for a certificate and refused without one */
/* 29-55: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_TCPSERVER_PROP_SSLCERTEFFECTIVEDATE 29
#define VELQUOR_TCPSERVER_PROP_SSLCERTEXPIRATIONDATE 30
#define VELQUOR_TCPSERVER_PROP_SSLCERTEXTENDEDKEYUSAGE 31
#define VELQUOR_TCPSERVER_PROP_SSLCERTFINGERPRINT 32
#define VELQUOR_TCPSERVER_PROP_SSLCERTFINGERPRINTSHA1 33
#define VELQUOR_TCPSERVER_PROP_SSLCERTFINGERPRINTSHA256 34
#define VELQUOR_TCPSERVER_PROP_SSLCERTISSUER 35
#define VELQUOR_TCPSERVER_PROP_SSLCERTPRIVATEKEY 36
#define VELQUOR_TCPSERVER_PROP_SSLCERTPRIVATEKEYAVAILABLE 37
#define VELQUOR_TCPSERVER_PROP_SSLCERTPRIVATEKEYCONTAINER 38
#define VELQUOR_TCPSERVER_PROP_SSLCERTPUBLICKEY 39
#define VELQUOR_TCPSERVER_PROP_SSLCERTPUBLICKEYALGORITHM 40
#define VELQUOR_TCPSERVER_PROP_SSLCERTPUBLICKEYLENGTH 41
#define VELQUOR_TCPSERVER_PROP_SSLCERTSERIALNUMBER 42
#define VELQUOR_TCPSERVER_PROP_SSLCERTSIGNATUREALGORITHM 43
#define VELQUOR_TCPSERVER_PROP_SSLCERTSTORE 44
#define VELQUOR_TCPSERVER_PROP_SSLCERTSTOREPASSWORD 45
#define VELQUOR_TCPSERVER_PROP_SSLCERTSTORETYPE 46
#define VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECTALTNAMES 47
#define VELQUOR_TCPSERVER_PROP_SSLCERTTHUMBPRINTMD5 48
#define VELQUOR_TCPSERVER_PROP_SSLCERTTHUMBPRINTSHA1 49
#define VELQUOR_TCPSERVER_PROP_SSLCERTTHUMBPRINTSHA256 50
#define VELQUOR_TCPSERVER_PROP_SSLCERTUSAGE 51
#define VELQUOR_TCPSERVER_PROP_SSLCERTUSAGEFLAGS 52
#define VELQUOR_TCPSERVER_PROP_SSLCERTVERSION 53
#define VELQUOR_TCPSERVER_PROP_SSLCERTSUBJECT 54
#define VELQUOR_TCPSERVER_PROP_SSLCERTENCODED 55
#define VELQUOR_TCPSERVER_PROP_SSLENABLED 56 /* bool, false: SSLStartMode is not 3; true sets 0, false sets 3 */
#define VELQUOR_TCPSERVER_PROP_SSLPROVIDER 57 /* int, 0: 0 automatic, 1 platform, 2 the library's engine */
#define VELQUOR_TCPSERVER_PROP_SSLSTARTMODE 58 /* int, 3: 0 automatic and 1 implicit (TLS at connect), 2 explicit (StartSSL), 3 none */
#define VELQUOR_TCPSERVER_METHOD_CHANGERECORDLENGTH 2 /* (int connectionId, int recordLength): DataIn of the connection in records of this length (0: lines) */
#define VELQUOR_TCPSERVER_METHOD_CONFIG 3 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_TCPSERVER_METHOD_DISCONNECT 4 /* (int connectionId) */
#define VELQUOR_TCPSERVER_METHOD_DOEVENTS 5 /* (): one wait step over every socket */
#define VELQUOR_TCPSERVER_METHOD_INTERRUPT 6 /* (int connectionId): a blocking send stops */
#define VELQUOR_TCPSERVER_METHOD_PAUSEDATA 7 /* (int connectionId) */
#define VELQUOR_TCPSERVER_METHOD_PROCESSDATA 8 /* (int connectionId) */
#define VELQUOR_TCPSERVER_METHOD_RESET 9 /* (): back to the settings after creation */
#define VELQUOR_TCPSERVER_METHOD_SEND 10 /* (int connectionId, bytes data) */
#define VELQUOR_TCPSERVER_METHOD_SENDBYTES 11 /* (int connectionId, bytes data) */
#define VELQUOR_TCPSERVER_METHOD_SENDFILE 12 /* (int connectionId, string fileName) */
#define VELQUOR_TCPSERVER_METHOD_SENDLINE 13 /* (int connectionId, string text); CR LF is added */
#define VELQUOR_TCPSERVER_METHOD_SENDTEXT 14 /* (int connectionId, string text) */
#define VELQUOR_TCPSERVER_METHOD_UNUSED15 15 /* (): does nothing, result 0 */
#define VELQUOR_TCPSERVER_METHOD_SHUTDOWN 16 /* (): stops listening and disconnects every connection */
#define VELQUOR_TCPSERVER_METHOD_STARTLISTENING 17 /* (): binds LocalHost:LocalPort and accepts connections (Listening true); 48 when the port is in use */
#define VELQUOR_TCPSERVER_METHOD_STARTSSL 18 /* (int connectionId): TLS starts on the connection (SSLStartMode 2) */
#define VELQUOR_TCPSERVER_METHOD_STOPLISTENING 19 /* (): stops accepting; standing connections stay */
#define VELQUOR_TCPSERVER_EVENT_CONNECTED 1 /* (int connectionId, int statusCode, text description): a connection was accepted; with TLS after the handshake (276 when it failed) */
#define VELQUOR_TCPSERVER_EVENT_CONNECTIONREQUEST 2 /* (text address, int port, bool& accept) */
#define VELQUOR_TCPSERVER_EVENT_DATAIN 3 /* (int connectionId, bytes text, int eol) */
#define VELQUOR_TCPSERVER_EVENT_DISCONNECTED 4 /* (int connectionId, int statusCode, text description): 0 "OK" for a close without failure, else what ended the connection: 276 and the Connected event's text for a failed TLS handshake, the engine's code and text for a failure of the open TLS stream, 54 for a reset by the peer, 289 below */
/*   statusCode 289 (VELQUOR_TCPSERVER_ERR_TLS_CLOSE_MISSING): the client
 *   closed an open TLS connection without close_notify, so what came last
 *   may be cut short; one that ends with close_notify gives 0 "OK".
 *   Disconnecting a connection sends the server's close_notify at once. */
#define VELQUOR_TCPSERVER_EVENT_ERROR 5 /* (int connectionId, int errorCode, text description) */
#define VELQUOR_TCPSERVER_EVENT_READYTOSEND 6 /* (int connectionId) */
#define VELQUOR_TCPSERVER_EVENT_SSLCLIENTAUTHENTICATION 7 /* (int connectionId, bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
/*   status: 0 accepted, 0x800B0101 outside its validity, 0x800B0109 no
 *   trusted root, 0x800B0110 an extendedKeyUsage without clientAuth (or
 *   anyExtendedKeyUsage); accept is preset to status == 0. */
#define VELQUOR_TCPSERVER_EVENT_SSLCONNECTIONREQUEST 8 /* (int connectionId, text supportedCipherSuites, text supportedSignatureAlgs, int& certStoreType, text& certStore, text& certPassword, text& certSubject) */
#define VELQUOR_TCPSERVER_EVENT_SSLSTATUS 9 /* (int connectionId, text message) */

#define VELQUOR_TCPSERVER_ERR_LOCALPORT_WHILE_LISTENING 106 /* "Cannot change LocalPort when Sentrond is Listening." */
#define VELQUOR_TCPSERVER_ERR_LOCALHOST_WHILE_LISTENING 107 /* "Cannot change LocalHost when Sentrond is Listening." */
#define VELQUOR_TCPSERVER_ERR_MAXCONNECTIONS 108 /* MaxConnections out of range or set after listening */
#define VELQUOR_TCPSERVER_ERR_INVALID_CONNECTIONID 126 /* "Invalid ConnectionId" */
#define VELQUOR_TCPSERVER_ERR_INVALID_SSLPROVIDER 202 /* "Invalid value for SSLProvider" */
#define VELQUOR_TCPSERVER_ERR_HANDSHAKE_FAILED 276 /* the TLS handshake failed (Connected event) */
#define VELQUOR_TCPSERVER_ERR_STORE_TYPE_REFUSED 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_TCPSERVER_ERR_CERTIFICATE_REQUIRED 282 /* "A valid certificate is required before the server can be activated." */
#define VELQUOR_TCPSERVER_ERR_SSL_START_REFUSED 284 /* "SSL already started on this connection.", StartSSL on the platform provider, or a failed platform read or write */
#define VELQUOR_TCPSERVER_ERR_TLS_CLOSE_MISSING 289 /* Disconnected only: "The remote host closed the connection without a TLS close_notify; the data may be incomplete." */

/* Config names of this component: [component settings], [socket settings]
 * (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(TCPServer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TCPSERVER_H */
