/* The WSClient component (Velquor_WSClient_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_WSCLIENT_H
#define VELQUOR_WSCLIENT_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A WebSocket client (ws and wss URLs), blocking with a Timeout above 0 and
 * event-driven with Timeout 0. Properties (Get also takes the number + 10000
 * and + 20000). Each certificate set has the same 27 members in the same
 * order; only Store, StorePassword, StoreType, Subject and Encoded of
 * SSLAcceptServerCert and SSLCert can be set.
 *
 * Config names beside [HTTP settings] (defaults in parentheses):
 *   "URL"                 query: the URL of the connection ("")
 *   "MaxFrameSize"        longest frame sent; longer messages go in several
 *                         frames (131072)
 *   "BufferMessage"       DataIn once per whole message, not per frame (0)
 *   "SinglePacketMode"    a message is sent in one write (0)
 *   "MessageLength"       the length of the message that the next sends
 *                         make up with Timeout 0, sent in pieces (0: each
 *                         send a message); with permessage-deflate the
 *                         pieces are one compressed stream, RSV1 on the
 *                         message's first frame only
 *   "DisconnectTimeout"   seconds Disconnect waits for the server's close
 *                         frame (60)
 *   "DisconnectStatusCode", "DisconnectStatusDescription"  the code and
 *                         reason of the close frame (-1: none, "")
 *   "DataInEOM"           query: the last DataIn ended a message (0)
 *   "DataInText"          query: the data kept while AcceptData was false;
 *                         the query turns delivery on again
 *   "AcceptData"          delivery of DataIn on or off (True)
 *   "MaxLineLength"       in line mode, the longest line (as the property)
 *
 * Calls from a handler. ConnectTo and Connect are refused with 143 from an
 * event of a connect under way, and with 104 while the connection stands,
 * before the URL or anything else changes. Reset returns 0 and follows once
 * the outermost call (ConnectTo, DoEvents ...) has returned, which then
 * fails with 301 "Interrupted."; the connection closes with the reset
 * (common.h, "Calls from a handler").
 */
#define VELQUOR_WSCLIENT_PROP_ACCEPTDATA 1 /* bool, read only: received data is delivered (false after PauseData) */
#define VELQUOR_WSCLIENT_PROP_AUTHORIZATION 2 /* text, "": the Authorization header sent as it is ("": made from User and Password) */
#define VELQUOR_WSCLIENT_PROP_AUTHSCHEME 3 /* int, 0: the upgrade request's authentication, as the HTTP component's AuthScheme (http.h) */
#define VELQUOR_WSCLIENT_PROP_BYTESSENT 4 /* int, read only: bytes taken by the last send */
#define VELQUOR_WSCLIENT_PROP_COMPRESSIONMETHOD 5 /* int, 0: 0 none, 1 permessage-deflate offered */
#define VELQUOR_WSCLIENT_PROP_CONNECTED 6 /* bool, read only: the connection stands */
#define VELQUOR_WSCLIENT_PROP_COOKIECOUNT 7 /* int, 0: the cookies sent with the next request and received with the last one */
#define VELQUOR_WSCLIENT_PROP_COOKIEDOMAIN 8 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_WSCLIENT_PROP_COOKIEEXPIRATION 9 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_WSCLIENT_PROP_COOKIENAME 10 /* text, indexed: the cookie's name */
#define VELQUOR_WSCLIENT_PROP_COOKIEPATH 11 /* text, read only, indexed: the cookie's path */
#define VELQUOR_WSCLIENT_PROP_COOKIESECURE 12 /* bool, read only, indexed: the cookie is for TLS only */
#define VELQUOR_WSCLIENT_PROP_COOKIEVALUE 13 /* text, indexed: the cookie's value */
#define VELQUOR_WSCLIENT_PROP_DATAFORMAT 14 /* int, 0: the frames Send makes: 0 automatic, 1 text, 2 binary, 3 ping, 4 pong */
#define VELQUOR_WSCLIENT_PROP_FIREWALLAUTODETECT 15 /* bool, false: always false ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FIREWALLTYPE 16 /* int, 0: the proxy type ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FIREWALLHOST 17 /* text, "": the proxy's name or address ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FIREWALLPASSWORD 18 /* text, "": the proxy password ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FIREWALLPORT 19 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FIREWALLUSER 20 /* text, "": the proxy user ([firewall]) */
#define VELQUOR_WSCLIENT_PROP_FOLLOWREDIRECTS 21 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_WSCLIENT_PROP_LINEMODE 22 /* bool, read only: DataIn per line (ChangeLineMode) */
#define VELQUOR_WSCLIENT_PROP_LOCALHOST 23 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_WSCLIENT_PROP_LOCALPORT 24 /* int, 0: the local port to bind (0: any) */
#define VELQUOR_WSCLIENT_PROP_ORIGIN 25 /* text, "": the Origin header of the upgrade */
#define VELQUOR_WSCLIENT_PROP_OTHERHEADERS 26 /* text, "": more request header lines, CR LF separated */
#define VELQUOR_WSCLIENT_PROP_PARSEDHEADERCOUNT 27 /* int, read only: the headers of the last response */
#define VELQUOR_WSCLIENT_PROP_PARSEDHEADERFIELD 28 /* text, read only, indexed: the name of a response header */
#define VELQUOR_WSCLIENT_PROP_PARSEDHEADERVALUE 29 /* text, read only, indexed: the value of a response header */
#define VELQUOR_WSCLIENT_PROP_PASSWORD 30 /* text, "": the password of the login */
#define VELQUOR_WSCLIENT_PROP_PROXYAUTHSCHEME 31 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_WSCLIENT_PROP_PROXYAUTODETECT 32 /* bool, false: always false; a Set is accepted */
#define VELQUOR_WSCLIENT_PROP_PROXYPASSWORD 33 /* text, "": the password for the HTTP proxy */
#define VELQUOR_WSCLIENT_PROP_PROXYPORT 34 /* int, 80: the HTTP proxy's port */
#define VELQUOR_WSCLIENT_PROP_PROXYSERVER 35 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_WSCLIENT_PROP_PROXYSSL 36 /* int, 0: TLS to the proxy: 0 automatic, 1 always, 2 never, 3 tunnel */
#define VELQUOR_WSCLIENT_PROP_PROXYUSER 37 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_WSCLIENT_PROP_READYTOSEND 38 /* bool, read only: the socket takes data */
/* 39-65: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 39
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 40
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 41
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINT 42
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 43
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 44
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTISSUER 45
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 46
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 47
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 48
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEY 49
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 50
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 51
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 52
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 53
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSTORE 54
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 55
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSTORETYPE 56
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 57
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 58
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 59
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 60
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTUSAGE 61
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 62
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTVERSION 63
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTSUBJECT 64
#define VELQUOR_WSCLIENT_PROP_SSLACCEPTSERVERCERTENCODED 65
/* 66-92: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_WSCLIENT_PROP_SSLCERTEFFECTIVEDATE 66
#define VELQUOR_WSCLIENT_PROP_SSLCERTEXPIRATIONDATE 67
#define VELQUOR_WSCLIENT_PROP_SSLCERTEXTENDEDKEYUSAGE 68
#define VELQUOR_WSCLIENT_PROP_SSLCERTFINGERPRINT 69
#define VELQUOR_WSCLIENT_PROP_SSLCERTFINGERPRINTSHA1 70
#define VELQUOR_WSCLIENT_PROP_SSLCERTFINGERPRINTSHA256 71
#define VELQUOR_WSCLIENT_PROP_SSLCERTISSUER 72
#define VELQUOR_WSCLIENT_PROP_SSLCERTPRIVATEKEY 73
#define VELQUOR_WSCLIENT_PROP_SSLCERTPRIVATEKEYAVAILABLE 74
#define VELQUOR_WSCLIENT_PROP_SSLCERTPRIVATEKEYCONTAINER 75
#define VELQUOR_WSCLIENT_PROP_SSLCERTPUBLICKEY 76
#define VELQUOR_WSCLIENT_PROP_SSLCERTPUBLICKEYALGORITHM 77
#define VELQUOR_WSCLIENT_PROP_SSLCERTPUBLICKEYLENGTH 78
#define VELQUOR_WSCLIENT_PROP_SSLCERTSERIALNUMBER 79
#define VELQUOR_WSCLIENT_PROP_SSLCERTSIGNATUREALGORITHM 80
#define VELQUOR_WSCLIENT_PROP_SSLCERTSTORE 81
#define VELQUOR_WSCLIENT_PROP_SSLCERTSTOREPASSWORD 82
#define VELQUOR_WSCLIENT_PROP_SSLCERTSTORETYPE 83
#define VELQUOR_WSCLIENT_PROP_SSLCERTSUBJECTALTNAMES 84
#define VELQUOR_WSCLIENT_PROP_SSLCERTTHUMBPRINTMD5 85
#define VELQUOR_WSCLIENT_PROP_SSLCERTTHUMBPRINTSHA1 86
#define VELQUOR_WSCLIENT_PROP_SSLCERTTHUMBPRINTSHA256 87
#define VELQUOR_WSCLIENT_PROP_SSLCERTUSAGE 88
#define VELQUOR_WSCLIENT_PROP_SSLCERTUSAGEFLAGS 89
#define VELQUOR_WSCLIENT_PROP_SSLCERTVERSION 90
#define VELQUOR_WSCLIENT_PROP_SSLCERTSUBJECT 91
#define VELQUOR_WSCLIENT_PROP_SSLCERTENCODED 92
#define VELQUOR_WSCLIENT_PROP_SSLPROVIDER 93 /* int, 0: the TLS provider ([TLS]) */
/* 94-120: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTEFFECTIVEDATE 94
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTEXPIRATIONDATE 95
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 96
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTFINGERPRINT 97
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTFINGERPRINTSHA1 98
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTFINGERPRINTSHA256 99
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTISSUER 100
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPRIVATEKEY 101
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 102
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 103
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPUBLICKEY 104
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 105
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTPUBLICKEYLENGTH 106
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSERIALNUMBER 107
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSIGNATUREALGORITHM 108
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSTORE 109
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSTOREPASSWORD 110
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSTORETYPE 111
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSUBJECTALTNAMES 112
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTTHUMBPRINTMD5 113
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTTHUMBPRINTSHA1 114
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTTHUMBPRINTSHA256 115
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTUSAGE 116
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTUSAGEFLAGS 117
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTVERSION 118
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTSUBJECT 119
#define VELQUOR_WSCLIENT_PROP_SSLSERVERCERTENCODED 120
#define VELQUOR_WSCLIENT_PROP_SUBPROTOCOLS 121 /* text, "": the Sec-WebSocket-Protocol offered; after Connect the one chosen */
#define VELQUOR_WSCLIENT_PROP_TIMEOUT 122 /* int, 60: seconds (ms with "TimeoutInMilliseconds") a call waits; 0: calls return at once, the work goes on in DoEvents */
#define VELQUOR_WSCLIENT_PROP_TRANSFERREDHEADERS 123 /* text, read only: the headers of the last response as received */
#define VELQUOR_WSCLIENT_PROP_URL 124 /* text, "": the ws:// or wss:// URL of Connect */
#define VELQUOR_WSCLIENT_PROP_USER 125 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000); arguments in argv. */
#define VELQUOR_WSCLIENT_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie sent with the upgrade request */
#define VELQUOR_WSCLIENT_METHOD_CHANGELINEMODE 3 /* (bool lineMode): DataIn per line (true) or per message */
#define VELQUOR_WSCLIENT_METHOD_CONFIG 4 /* (string "Name=Value" or "Name") -> string: the settings named above and [HTTP settings] */
#define VELQUOR_WSCLIENT_METHOD_CONNECT 5 /* (): ConnectTo with URL */
#define VELQUOR_WSCLIENT_METHOD_CONNECTTO 6 /* (string url): opens the WebSocket at a ws:// or wss:// URL (the HTTP upgrade); blocks with Timeout */
#define VELQUOR_WSCLIENT_METHOD_DISCONNECT 7 /* (): sends a close frame and closes the connection */
#define VELQUOR_WSCLIENT_METHOD_DOEVENTS 8 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_WSCLIENT_METHOD_INTERRUPT 9 /* (): a running wait ends with 301 "Interrupted." */
#define VELQUOR_WSCLIENT_METHOD_PING 10 /* (): sends a ping frame */
#define VELQUOR_WSCLIENT_METHOD_RESET 11 /* (): every property and setting back to its default */
#define VELQUOR_WSCLIENT_METHOD_RESETHEADERS 12 /* (): empties the request headers and cookies */
#define VELQUOR_WSCLIENT_METHOD_SEND 13 /* (bytes data): sends the bytes (lens[0] of them) as a message of DataFormat (no bytes: an empty message) */
#define VELQUOR_WSCLIENT_METHOD_SENDBYTES 14 /* (bytes data): as Send */
#define VELQUOR_WSCLIENT_METHOD_SENDFILE 15 /* (string file): sends the file's bytes as one message */
#define VELQUOR_WSCLIENT_METHOD_SENDTEXT 16 /* (string text): sends the text as a text message (empty or NULL: an empty text message) */

/* Events. */
#define VELQUOR_WSCLIENT_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_WSCLIENT_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_WSCLIENT_EVENT_DATAIN 3 /* (int dataFormat, bytes text, int EOM, int EOL) */
#define VELQUOR_WSCLIENT_EVENT_DISCONNECTED 4 /* (int statusCode, text description) */
#define VELQUOR_WSCLIENT_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_WSCLIENT_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_WSCLIENT_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_WSCLIENT_EVENT_PING 8 /* (bytes payload, int response) */
#define VELQUOR_WSCLIENT_EVENT_READYTOSEND 9 /* (): no arguments */
#define VELQUOR_WSCLIENT_EVENT_REDIRECT 10 /* (text location, bool& accept) */
#define VELQUOR_WSCLIENT_EVENT_SETCOOKIE 11 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_WSCLIENT_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_WSCLIENT_EVENT_SSLSTATUS 13 /* (text message) */

/* Result codes beside the shared ones and those of the HTTP and connection levels. */
#define VELQUOR_WSCLIENT_ERR_NO_FILE 3             /* "You must provide the name of a file to send." / "Could not open file ..." */
#define VELQUOR_WSCLIENT_ERR_WOULD_BLOCK 35         /* queued with Timeout 0; send again after ReadyToSend */
#define VELQUOR_WSCLIENT_ERR_ALREADY_CONNECTED 104  /* "Already connected. If you want to reconnect, close the current connection first." */
#define VELQUOR_WSCLIENT_ERR_UPGRADE_REFUSED 151    /* the handshake reply was not 101 */
#define VELQUOR_WSCLIENT_ERR_STORE_TYPE 278         /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WSCLIENT_ERR_SEND_FAILED 4001       /* a frame could not be written */
#define VELQUOR_WSCLIENT_ERR_CLOSE_FAILED 4002      /* the close frame could not be written */
#define VELQUOR_WSCLIENT_ERR_PROTOCOL 4003          /* "Invalid handshake packet." (Error event; ConnectTo returns it, Disconnected 1002 follows and the connection closes at once), or a frame that breaks the framing rules (close 1002, 1007 for text that is not UTF-8), a frame or a message held for delivery (BufferMessage, or compressed until complete) longer than 2^31 - 2 bytes (close 1009), a compressed message that inflates past 16 MiB and past 100 times its compressed size (close 1009) or does not inflate (close 1007). A message costs its bytes, however many fragments carry them */
#define VELQUOR_WSCLIENT_ERR_NOT_CONNECTED 4004     /* "Action impossible while not connected." */
#define VELQUOR_WSCLIENT_ERR_NOT_NONBLOCKING 4103   /* "This operation cannot be performed in a non-blocking manner." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(WSClient)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WSCLIENT_H */
