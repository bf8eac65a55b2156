/* The TCPClient component (Velquor_TCPClient_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TCPCLIENT_H
#define VELQUOR_TCPCLIENT_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One TCP client connection with optional TLS, blocking with a Timeout above
 * 0 and event-driven with Timeout 0. Properties (Get also takes the number +
 * 10000 and + 20000). AcceptData, BytesSent, Connected, ReadyToSend,
 * RecordLength and every certificate member but Store, StorePassword,
 * StoreType, Subject and Encoded of SSLAcceptServerCert and SSLCert are read
 * only (Set -1); the SSLServerCert members are all read only. Each
 * certificate set has the same 27 members in the same order.
 *
 * Calls from a handler. Reset closes a connection that stands (without a
 * Disconnected event); from an event it follows once the outermost call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
#define VELQUOR_TCPCLIENT_PROP_ACCEPTDATA 1 /* bool, read only: data is delivered (false after PauseData) */
#define VELQUOR_TCPCLIENT_PROP_BYTESSENT 2 /* int, read only: bytes taken by the last send (Timeout 0), or the file bytes after SendFile */
#define VELQUOR_TCPCLIENT_PROP_CONNECTED 3 /* bool, read only: the connection stands */
#define VELQUOR_TCPCLIENT_PROP_EOL 4 /* bytes, "": the delimiter received data is split at (empty: none) */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLAUTODETECT 5 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLTYPE 6 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLHOST 7 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLPASSWORD 8 /* text, "": the proxy password (at most 255 bytes) */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLPORT 9 /* int: the proxy port (0: the type's default) */
#define VELQUOR_TCPCLIENT_PROP_FIREWALLUSER 10 /* text, "": the proxy user (at most 255 bytes) */
#define VELQUOR_TCPCLIENT_PROP_KEEPALIVE 11 /* bool, false: SO_KEEPALIVE */
#define VELQUOR_TCPCLIENT_PROP_LINGER 12 /* bool, true: a close waits for sent data */
#define VELQUOR_TCPCLIENT_PROP_LOCALHOST 13 /* text: the address to bind */
#define VELQUOR_TCPCLIENT_PROP_LOCALPORT 14 /* int, 0: the port to bind (0 the system's choice) */
#define VELQUOR_TCPCLIENT_PROP_READYTOSEND 15 /* bool, read only: the socket takes data */
#define VELQUOR_TCPCLIENT_PROP_RECORDLENGTH 16 /* int, read only: DataIn in records of this many bytes (0: lines) */
#define VELQUOR_TCPCLIENT_PROP_REMOTEHOST 17 /* text, "": the server */
#define VELQUOR_TCPCLIENT_PROP_REMOTEPORT 18 /* int, 0: the server port */
#define VELQUOR_TCPCLIENT_PROP_SINGLELINEMODE 19 /* bool, false: delivery pauses after each line, for GetLine */
/* 20-46: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 20
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 21
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 22
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINT 23
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 24
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 25
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTISSUER 26
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 27
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 28
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 29
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEY 30
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 31
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 32
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 33
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 34
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORE 35
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 36
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORETYPE 37
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 38
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 39
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 40
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 41
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTUSAGE 42
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 43
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTVERSION 44
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT 45
#define VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTENCODED 46
/* 47-73: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_TCPCLIENT_PROP_SSLCERTEFFECTIVEDATE 47
#define VELQUOR_TCPCLIENT_PROP_SSLCERTEXPIRATIONDATE 48
#define VELQUOR_TCPCLIENT_PROP_SSLCERTEXTENDEDKEYUSAGE 49
#define VELQUOR_TCPCLIENT_PROP_SSLCERTFINGERPRINT 50
#define VELQUOR_TCPCLIENT_PROP_SSLCERTFINGERPRINTSHA1 51
#define VELQUOR_TCPCLIENT_PROP_SSLCERTFINGERPRINTSHA256 52
#define VELQUOR_TCPCLIENT_PROP_SSLCERTISSUER 53
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPRIVATEKEY 54
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPRIVATEKEYAVAILABLE 55
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPRIVATEKEYCONTAINER 56
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPUBLICKEY 57
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPUBLICKEYALGORITHM 58
#define VELQUOR_TCPCLIENT_PROP_SSLCERTPUBLICKEYLENGTH 59
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSERIALNUMBER 60
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSIGNATUREALGORITHM 61
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSTORE 62
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSTOREPASSWORD 63
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE 64
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECTALTNAMES 65
#define VELQUOR_TCPCLIENT_PROP_SSLCERTTHUMBPRINTMD5 66
#define VELQUOR_TCPCLIENT_PROP_SSLCERTTHUMBPRINTSHA1 67
#define VELQUOR_TCPCLIENT_PROP_SSLCERTTHUMBPRINTSHA256 68
#define VELQUOR_TCPCLIENT_PROP_SSLCERTUSAGE 69
#define VELQUOR_TCPCLIENT_PROP_SSLCERTUSAGEFLAGS 70
#define VELQUOR_TCPCLIENT_PROP_SSLCERTVERSION 71
#define VELQUOR_TCPCLIENT_PROP_SSLCERTSUBJECT 72
#define VELQUOR_TCPCLIENT_PROP_SSLCERTENCODED 73
#define VELQUOR_TCPCLIENT_PROP_SSLENABLED 74 /* bool, false: TLS at connection time (SSLStartMode 0) */
#define VELQUOR_TCPCLIENT_PROP_SSLPROVIDER 75 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 76-102: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTEFFECTIVEDATE 76
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTEXPIRATIONDATE 77
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 78
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTFINGERPRINT 79
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTFINGERPRINTSHA1 80
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTFINGERPRINTSHA256 81
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTISSUER 82
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPRIVATEKEY 83
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 84
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 85
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPUBLICKEY 86
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 87
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTPUBLICKEYLENGTH 88
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSERIALNUMBER 89
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSIGNATUREALGORITHM 90
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSTORE 91
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSTOREPASSWORD 92
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSTORETYPE 93
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSUBJECTALTNAMES 94
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTTHUMBPRINTMD5 95
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTTHUMBPRINTSHA1 96
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTTHUMBPRINTSHA256 97
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTUSAGE 98
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTUSAGEFLAGS 99
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTVERSION 100
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSUBJECT 101
#define VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTENCODED 102
#define VELQUOR_TCPCLIENT_PROP_SSLSTARTMODE 103 /* int, 3: 0 automatic, 1 implicit, 2 explicit (StartSSL), 3 none */
#define VELQUOR_TCPCLIENT_PROP_TIMEOUT 104 /* int, 60: seconds (milliseconds with TimeoutInMilliseconds); 0 event-driven */

/* Methods (Do also takes the number + 10000); 18 and 19 do nothing and
 * answer 0. */
#define VELQUOR_TCPCLIENT_METHOD_CHANGERECORDLENGTH 2 /* (int length): DataIn in records of length bytes from now on (0: split at EOL) */
#define VELQUOR_TCPCLIENT_METHOD_CONFIG 3 /* (string "Name=Value" or "Name") -> string: [connection settings] and the rest named below */
#define VELQUOR_TCPCLIENT_METHOD_CONNECT 4 /* (): connects to RemoteHost:RemotePort (through the firewall, TLS as SSLStartMode says); blocks with Timeout, else the Connected event tells; 104 when connected */
#define VELQUOR_TCPCLIENT_METHOD_CONNECTTO 5 /* (string host, int port): sets RemoteHost and RemotePort, then Connect */
#define VELQUOR_TCPCLIENT_METHOD_DISCONNECT 6 /* (): closes the connection (Disconnected event) */
#define VELQUOR_TCPCLIENT_METHOD_DOEVENTS 7 /* (): one wait step; 0 */
#define VELQUOR_TCPCLIENT_METHOD_GETLINE 8 /* () -> string: the next received line (with SingleLineMode); 301 with Timeout 0 */
#define VELQUOR_TCPCLIENT_METHOD_INTERRUPT 9 /* (): ends the running wait with "Interrupted."; 0 */
#define VELQUOR_TCPCLIENT_METHOD_PAUSEDATA 10 /* (): stops DataIn (AcceptData false); received data waits */
#define VELQUOR_TCPCLIENT_METHOD_PROCESSDATA 11 /* (): DataIn again (AcceptData true), the waiting data first */
#define VELQUOR_TCPCLIENT_METHOD_RESET 12 /* (): every property and setting back to its default; 0, or 1 when that failed */
#define VELQUOR_TCPCLIENT_METHOD_SEND 13 /* (bytes data): sends the bytes (lens[0] their count); with Timeout 0 a partial send gives 35 and BytesSent */
#define VELQUOR_TCPCLIENT_METHOD_SENDBYTES 14 /* (bytes data): as Send */
#define VELQUOR_TCPCLIENT_METHOD_SENDFILE 15 /* (string file): sends the file's bytes (blocking only: 702 with Timeout 0) */
#define VELQUOR_TCPCLIENT_METHOD_SENDLINE 16 /* (string text): sends the text and CR LF */
#define VELQUOR_TCPCLIENT_METHOD_SENDTEXT 17 /* (string text): sends the text */
#define VELQUOR_TCPCLIENT_METHOD_STARTSSL 20 /* (): starts TLS on the standing connection (SSLStartMode 2) */

/* Events. */
#define VELQUOR_TCPCLIENT_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_TCPCLIENT_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_TCPCLIENT_EVENT_DATAIN 3 /* (bytes text, bool EOL): received bytes (a NUL after them); EOL true when the block ended at EOL or a record was complete */
#define VELQUOR_TCPCLIENT_EVENT_DISCONNECTED 4 /* (int statusCode, text description): 0 "OK" for a close without failure, else what ended the connection: the code and text of a failed TLS handshake (as Connect returned them), of a fatal alert or refused record on the open stream, 54 for a reset by the peer, 289 below */
/*   statusCode 289 (VELQUOR_TCPCLIENT_ERR_TLS_CLOSE_MISSING): the server
 *   closed an open TLS connection without close_notify, so what came last
 *   may be cut short; a connection that ends with close_notify gives 0
 *   "OK". Disconnect sends this side's close_notify at once and does not
 *   wait for the server's. */
#define VELQUOR_TCPCLIENT_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_TCPCLIENT_EVENT_READYTOSEND 6 /* (): the socket takes data again after a partial send */
#define VELQUOR_TCPCLIENT_EVENT_SSLSERVERAUTHENTICATION 7 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
/*   status: 0 accepted, 0x800B0101 outside its validity, 0x800B0109 no
 *   trusted root, 0x800B0110 an extendedKeyUsage without serverAuth (or
 *   anyExtendedKeyUsage), 275 the name does not match; accept is preset to
 *   status == 0. */
#define VELQUOR_TCPCLIENT_EVENT_SSLSTATUS 8 /* (text message) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_TCPCLIENT_ERR_WOULD_BLOCK 35        /* a send with Timeout 0 took only part */
#define VELQUOR_TCPCLIENT_ERR_FIREWALL 118          /* the proxy refused or failed the tunnel */
#define VELQUOR_TCPCLIENT_ERR_STORE_TYPE 278        /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_TCPCLIENT_ERR_TLS_CLOSE_MISSING 289  /* Disconnected only: "The remote host closed the connection without a TLS close_notify; the data may be incomplete." */
#define VELQUOR_TCPCLIENT_ERR_TIMEOUT_REQUIRED 301  /* "GetLine requires a positive Timeout value." */
#define VELQUOR_TCPCLIENT_ERR_NOT_NONBLOCKING 702   /* "This operation cannot be performed in a non-blocking manner." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(TCPClient)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TCPCLIENT_H */
