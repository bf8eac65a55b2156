/* The Telnet component (Velquor_Telnet_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_TELNET_H
#define VELQUOR_TELNET_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A Telnet client connection with optional TLS. Received data is split into
 * plain data (DataIn) and Telnet commands, option requests and
 * sub-negotiations (Command, Do, Dont, Will, Wont, SubOption); nothing is
 * answered by the component itself. Properties (Get also takes the number
 * + 10000 and + 20000). AcceptData, BytesSent, Connected and every
 * certificate member but Store, StorePassword, StoreType, Subject and
 * Encoded of SSLAcceptServerCert and SSLCert are read only (Set -1); the
 * SSLServerCert members are all read only. Each certificate set has the
 * same 27 members in the same order.
 *
 * Calls from a handler. Reset closes a connection that stands (without a
 * Disconnected event); from an event it follows once the outermost call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 */
#define VELQUOR_TELNET_PROP_ACCEPTDATA 1 /* bool, read only: data is delivered (false after PauseData) */
#define VELQUOR_TELNET_PROP_BYTESSENT 2 /* int, read only: bytes taken by the last send */
#define VELQUOR_TELNET_PROP_CONNECTED 3 /* bool, read only: the connection stands */
#define VELQUOR_TELNET_PROP_FIREWALLAUTODETECT 4 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_TELNET_PROP_FIREWALLTYPE 5 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_TELNET_PROP_FIREWALLHOST 6 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_TELNET_PROP_FIREWALLPASSWORD 7 /* text, "": the proxy password */
#define VELQUOR_TELNET_PROP_FIREWALLPORT 8 /* int, 0: the proxy port */
#define VELQUOR_TELNET_PROP_FIREWALLUSER 9 /* text, "": the proxy user */
#define VELQUOR_TELNET_PROP_KEEPALIVE 10 /* bool, false: SO_KEEPALIVE */
#define VELQUOR_TELNET_PROP_LINGER 11 /* bool, true: a close waits for sent data */
#define VELQUOR_TELNET_PROP_LOCALHOST 12 /* text: the address to bind */
#define VELQUOR_TELNET_PROP_LOCALPORT 13 /* int, 0: the port to bind (0 the system's choice) */
#define VELQUOR_TELNET_PROP_REMOTEHOST 14 /* text, "": the server */
#define VELQUOR_TELNET_PROP_REMOTEPORT 15 /* int, 23: the server port (23) */
/* 16-42: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 16
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 17
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 18
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTFINGERPRINT 19
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 20
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 21
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTISSUER 22
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 23
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 24
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 25
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPUBLICKEY 26
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 27
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 28
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 29
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 30
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSTORE 31
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 32
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSTORETYPE 33
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 34
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 35
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 36
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 37
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTUSAGE 38
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 39
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTVERSION 40
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTSUBJECT 41
#define VELQUOR_TELNET_PROP_SSLACCEPTSERVERCERTENCODED 42
/* 43-69: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_TELNET_PROP_SSLCERTEFFECTIVEDATE 43
#define VELQUOR_TELNET_PROP_SSLCERTEXPIRATIONDATE 44
#define VELQUOR_TELNET_PROP_SSLCERTEXTENDEDKEYUSAGE 45
#define VELQUOR_TELNET_PROP_SSLCERTFINGERPRINT 46
#define VELQUOR_TELNET_PROP_SSLCERTFINGERPRINTSHA1 47
#define VELQUOR_TELNET_PROP_SSLCERTFINGERPRINTSHA256 48
#define VELQUOR_TELNET_PROP_SSLCERTISSUER 49
#define VELQUOR_TELNET_PROP_SSLCERTPRIVATEKEY 50
#define VELQUOR_TELNET_PROP_SSLCERTPRIVATEKEYAVAILABLE 51
#define VELQUOR_TELNET_PROP_SSLCERTPRIVATEKEYCONTAINER 52
#define VELQUOR_TELNET_PROP_SSLCERTPUBLICKEY 53
#define VELQUOR_TELNET_PROP_SSLCERTPUBLICKEYALGORITHM 54
#define VELQUOR_TELNET_PROP_SSLCERTPUBLICKEYLENGTH 55
#define VELQUOR_TELNET_PROP_SSLCERTSERIALNUMBER 56
#define VELQUOR_TELNET_PROP_SSLCERTSIGNATUREALGORITHM 57
#define VELQUOR_TELNET_PROP_SSLCERTSTORE 58
#define VELQUOR_TELNET_PROP_SSLCERTSTOREPASSWORD 59
#define VELQUOR_TELNET_PROP_SSLCERTSTORETYPE 60
#define VELQUOR_TELNET_PROP_SSLCERTSUBJECTALTNAMES 61
#define VELQUOR_TELNET_PROP_SSLCERTTHUMBPRINTMD5 62
#define VELQUOR_TELNET_PROP_SSLCERTTHUMBPRINTSHA1 63
#define VELQUOR_TELNET_PROP_SSLCERTTHUMBPRINTSHA256 64
#define VELQUOR_TELNET_PROP_SSLCERTUSAGE 65
#define VELQUOR_TELNET_PROP_SSLCERTUSAGEFLAGS 66
#define VELQUOR_TELNET_PROP_SSLCERTVERSION 67
#define VELQUOR_TELNET_PROP_SSLCERTSUBJECT 68
#define VELQUOR_TELNET_PROP_SSLCERTENCODED 69
#define VELQUOR_TELNET_PROP_SSLENABLED 70 /* bool, false: TLS (SSLStartMode other than 3) */
#define VELQUOR_TELNET_PROP_SSLPROVIDER 71 /* int, 0: 0 automatic, 1 platform, 2 own engine */
/* 72-98: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_TELNET_PROP_SSLSERVERCERTEFFECTIVEDATE 72
#define VELQUOR_TELNET_PROP_SSLSERVERCERTEXPIRATIONDATE 73
#define VELQUOR_TELNET_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 74
#define VELQUOR_TELNET_PROP_SSLSERVERCERTFINGERPRINT 75
#define VELQUOR_TELNET_PROP_SSLSERVERCERTFINGERPRINTSHA1 76
#define VELQUOR_TELNET_PROP_SSLSERVERCERTFINGERPRINTSHA256 77
#define VELQUOR_TELNET_PROP_SSLSERVERCERTISSUER 78
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPRIVATEKEY 79
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 80
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 81
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPUBLICKEY 82
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 83
#define VELQUOR_TELNET_PROP_SSLSERVERCERTPUBLICKEYLENGTH 84
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSERIALNUMBER 85
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSIGNATUREALGORITHM 86
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSTORE 87
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSTOREPASSWORD 88
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSTORETYPE 89
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSUBJECTALTNAMES 90
#define VELQUOR_TELNET_PROP_SSLSERVERCERTTHUMBPRINTMD5 91
#define VELQUOR_TELNET_PROP_SSLSERVERCERTTHUMBPRINTSHA1 92
#define VELQUOR_TELNET_PROP_SSLSERVERCERTTHUMBPRINTSHA256 93
#define VELQUOR_TELNET_PROP_SSLSERVERCERTUSAGE 94
#define VELQUOR_TELNET_PROP_SSLSERVERCERTUSAGEFLAGS 95
#define VELQUOR_TELNET_PROP_SSLSERVERCERTVERSION 96
#define VELQUOR_TELNET_PROP_SSLSERVERCERTSUBJECT 97
#define VELQUOR_TELNET_PROP_SSLSERVERCERTENCODED 98
#define VELQUOR_TELNET_PROP_SSLSTARTMODE 99 /* int, 3: 0 automatic, 1 implicit, 2 explicit, 3 none */
#define VELQUOR_TELNET_PROP_TIMEOUT 100 /* int, 0: seconds; 0 sends and disconnects return at once */
#define VELQUOR_TELNET_PROP_TRANSPARENT 101 /* bool, false: every received byte is data, nothing is interpreted */
#define VELQUOR_TELNET_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_TELNET_METHOD_CONNECT 3 /* (): to RemoteHost:RemotePort */
#define VELQUOR_TELNET_METHOD_CONNECTTO 4 /* (string host): connects to host at RemotePort */
#define VELQUOR_TELNET_METHOD_DISCONNECT 5 /* (): closes the connection */
#define VELQUOR_TELNET_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_TELNET_METHOD_PAUSEDATA 7 /* (): stops the DataIn events (AcceptData false) */
#define VELQUOR_TELNET_METHOD_PROCESSDATA 8 /* (): DataIn again (AcceptData true) */
#define VELQUOR_TELNET_METHOD_RESET 9 /* (): 0, or 1 when the reset failed */
#define VELQUOR_TELNET_METHOD_SEND 10 /* (bytes data): sends lens[0] bytes */
#define VELQUOR_TELNET_METHOD_SENDBYTES 11 /* (bytes data): sends lens[0] bytes */
#define VELQUOR_TELNET_METHOD_SENDCOMMAND 12 /* (int code): IAC and its low byte */
#define VELQUOR_TELNET_METHOD_SENDDONTOPTION 13 /* (int option): IAC DONT option */
#define VELQUOR_TELNET_METHOD_SENDDOOPTION 14 /* (int option): IAC DO option */
#define VELQUOR_TELNET_METHOD_SENDDOSUBOPTION 15 /* (bytes data): IAC SB, the bytes (option code first, at most 1020), IAC SE */
#define VELQUOR_TELNET_METHOD_SENDTEXT 16 /* (string text) */
#define VELQUOR_TELNET_METHOD_SENDURGENTBYTES 17 /* (bytes data): sent out of band (MSG_OOB) */
#define VELQUOR_TELNET_METHOD_SENDURGENTTEXT 18 /* (string text) sent out of band */
#define VELQUOR_TELNET_METHOD_SENDWILLOPTION 19 /* (int option): IAC WILL option */
#define VELQUOR_TELNET_METHOD_SENDWONTOPTION 20 /* (int option): IAC WONT option */
#define VELQUOR_TELNET_EVENT_COMMAND 1 /* (int commandCode) */
#define VELQUOR_TELNET_EVENT_CONNECTED 2 /* (int statusCode, text description) */
#define VELQUOR_TELNET_EVENT_CONNECTIONSTATUS 3 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_TELNET_EVENT_DATAIN 4 /* (bytes text) */
#define VELQUOR_TELNET_EVENT_DISCONNECTED 5 /* (int statusCode, text description) */
#define VELQUOR_TELNET_EVENT_DO 6 /* (int optionCode) */
#define VELQUOR_TELNET_EVENT_DONT 7 /* (int optionCode) */
#define VELQUOR_TELNET_EVENT_ERROR 8 /* (int errorCode, text description) */
#define VELQUOR_TELNET_EVENT_READYTOSEND 9 /* (): no arguments */
#define VELQUOR_TELNET_EVENT_SSLSERVERAUTHENTICATION 10 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_TELNET_EVENT_SSLSTATUS 11 /* (text message) */
#define VELQUOR_TELNET_EVENT_SUBOPTION 12 /* (bytes subOption): the option code, then its parameters) */
#define VELQUOR_TELNET_EVENT_WILL 13 /* (int optionCode) */
#define VELQUOR_TELNET_EVENT_WONT 14 /* (int optionCode) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_TELNET_ERR_WOULD_BLOCK 35       /* a send with Timeout 0 took only part (BytesSent tells how much) */
#define VELQUOR_TELNET_ERR_SUBOPTION_LONG 191   /* "SubOption string too long. Truncated." (Error event) */
#define VELQUOR_TELNET_ERR_STORE_TYPE 278       /* "The SecurityKey store type is not supported for this operation." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(Telnet)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_TELNET_H */
