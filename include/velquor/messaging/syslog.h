/* The SysLog component (Velquor_SysLog_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_SYSLOG_H
#define VELQUOR_SYSLOG_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sends and receives syslog messages in the RFC 3164 (BSD) and RFC 5424
 * layouts: over UDP by default (one datagram, one message), or with UseTCP
 * over TCP, optionally TLS, framed by octet counting or a delimiter. A new
 * object sends to the limited broadcast address 255.255.255.255 port 514.
 * In the RFC 3164 layout a set AppName goes out as the TAG ("AppName: "
 * before the message). In the RFC 5424 layout SendPacket refuses an
 * AppName, ProcID or MsgID that is not empty ("-") or 1 to 48, 128 and 32
 * printable US-ASCII characters without spaces (RFC 5424 sections 6.2.5 to
 * 6.2.7) with VELQUOR_SYSLOG_ERR_HEADER_FIELD, sending nothing and keeping
 * the fields. With UseTCP and a delimiter framing (TCPMessageDelimiter 1
 * to 4) SendPacket refuses a message whose text, AppName, ProcID, MsgID,
 * structured data or host name holds CR or LF with
 * VELQUOR_SYSLOG_ERR_LINE_END_IN_FRAME, sending nothing and keeping the
 * fields: a receiver ends the frame there (at LF; this component's listener
 * also at CR) and reads the rest as a record of its own. Octet counting and
 * UDP carry such text whole. Every received message is parsed in either layout
 * and raised as PacketIn (as RFC 3164 section 4.3 says: a PRI that is
 * empty, above 191 or has a leading zero counts as none, giving facility 1,
 * severity 5 and the whole packet as the message; a PRI without a valid
 * timestamp gives all that follows it as the message); over TCP messages
 * are reassembled per peer (address and port), and a
 * message to a peer that is connected to the listener goes back over that
 * connection. The certificate sets are read only but Store, StorePassword,
 * StoreType, Subject and Encoded; SSLCert is written to the sender and to the
 * listener (which needs it with its private key to listen with SSLEnabled).
 *
 * Calls from a handler. DoEvents and SendPacket may be called from any
 * event and run there; Reset there follows once the outermost call has
 * returned, which then fails with 301 "Interrupted." (common.h, "Calls from
 * a handler").
 *
 * Config names beside those of UDP (udp.h) and of every socket component
 * (common.h), valid for the next SendPacket:
 *   "UseLocalTime" (local time with its offset), "UseHostname" (off: the
 *   machine's address), "TCPMessageDelimiter" (1 CR, 2 LF, 3 CRLF, 4 NUL,
 *   other values octet counting), "Version" (0 RFC 3164, 1 RFC 5424; set by
 *   every received message), "AppName", "ProcID", "MsgID", "StructData",
 *   "SDElementCount", "SDElementIndex", "SDElementId", "SDParamCount",
 *   "SDParamName[i]", "SDParamValue[i]";
 * and during PacketIn "ReceivedAppName", "ReceivedProcID", "ReceivedMsgID",
 * "ReceivedStructData", "ReceivedSDElementCount", "ReceivedSDElementIndex",
 * "ReceivedSDElementId", "ReceivedSDParamCount", "ReceivedSDParamName[i]",
 * "ReceivedSDParamValue[i]". "UseTCP" is the property. With UseTCP other
 * names go to the TCP sender. */
#define VELQUOR_SYSLOG_PROP_ACTIVE 1 /* bool, read only: the UDP socket is open, or with UseTCP the listener listens */
#define VELQUOR_SYSLOG_PROP_LOCALHOST 2 /* text: the address to bind or listen on */
#define VELQUOR_SYSLOG_PROP_LOCALPORT 3 /* int: the UDP port and the TCP listening port (default 514; 0 the system's choice) */
#define VELQUOR_SYSLOG_PROP_REMOTEHOST 4 /* text: where messages go (default 255.255.255.255); a name is resolved */
#define VELQUOR_SYSLOG_PROP_REMOTEPORT 5 /* int: (default 514) */
/* 6-32: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 6
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 7
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 8
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTFINGERPRINT 9
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 10
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 11
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTISSUER 12
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 13
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 14
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 15
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPUBLICKEY 16
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 17
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 18
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 19
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 20
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSTORE 21
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 22
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSTORETYPE 23
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 24
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 25
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 26
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 27
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTUSAGE 28
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 29
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTVERSION 30
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTSUBJECT 31
#define VELQUOR_SYSLOG_PROP_SSLACCEPTSERVERCERTENCODED 32
#define VELQUOR_SYSLOG_PROP_SSLAUTHENTICATECLIENTS 33 /* bool, false: the listener asks TLS peers for a certificate (SSLClientAuthentication) */
/* 34-60: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_SYSLOG_PROP_SSLCERTEFFECTIVEDATE 34
#define VELQUOR_SYSLOG_PROP_SSLCERTEXPIRATIONDATE 35
#define VELQUOR_SYSLOG_PROP_SSLCERTEXTENDEDKEYUSAGE 36
#define VELQUOR_SYSLOG_PROP_SSLCERTFINGERPRINT 37
#define VELQUOR_SYSLOG_PROP_SSLCERTFINGERPRINTSHA1 38
#define VELQUOR_SYSLOG_PROP_SSLCERTFINGERPRINTSHA256 39
#define VELQUOR_SYSLOG_PROP_SSLCERTISSUER 40
#define VELQUOR_SYSLOG_PROP_SSLCERTPRIVATEKEY 41
#define VELQUOR_SYSLOG_PROP_SSLCERTPRIVATEKEYAVAILABLE 42
#define VELQUOR_SYSLOG_PROP_SSLCERTPRIVATEKEYCONTAINER 43
#define VELQUOR_SYSLOG_PROP_SSLCERTPUBLICKEY 44
#define VELQUOR_SYSLOG_PROP_SSLCERTPUBLICKEYALGORITHM 45
#define VELQUOR_SYSLOG_PROP_SSLCERTPUBLICKEYLENGTH 46
#define VELQUOR_SYSLOG_PROP_SSLCERTSERIALNUMBER 47
#define VELQUOR_SYSLOG_PROP_SSLCERTSIGNATUREALGORITHM 48
#define VELQUOR_SYSLOG_PROP_SSLCERTSTORE 49
#define VELQUOR_SYSLOG_PROP_SSLCERTSTOREPASSWORD 50
#define VELQUOR_SYSLOG_PROP_SSLCERTSTORETYPE 51
#define VELQUOR_SYSLOG_PROP_SSLCERTSUBJECTALTNAMES 52
#define VELQUOR_SYSLOG_PROP_SSLCERTTHUMBPRINTMD5 53
#define VELQUOR_SYSLOG_PROP_SSLCERTTHUMBPRINTSHA1 54
#define VELQUOR_SYSLOG_PROP_SSLCERTTHUMBPRINTSHA256 55
#define VELQUOR_SYSLOG_PROP_SSLCERTUSAGE 56
#define VELQUOR_SYSLOG_PROP_SSLCERTUSAGEFLAGS 57
#define VELQUOR_SYSLOG_PROP_SSLCERTVERSION 58
#define VELQUOR_SYSLOG_PROP_SSLCERTSUBJECT 59
#define VELQUOR_SYSLOG_PROP_SSLCERTENCODED 60
#define VELQUOR_SYSLOG_PROP_SSLENABLED 61 /* bool, false: TLS on the sender and on the listener's peers */
/* 62-88: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTEFFECTIVEDATE 62
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTEXPIRATIONDATE 63
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 64
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTFINGERPRINT 65
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTFINGERPRINTSHA1 66
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTFINGERPRINTSHA256 67
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTISSUER 68
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPRIVATEKEY 69
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 70
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 71
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPUBLICKEY 72
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 73
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTPUBLICKEYLENGTH 74
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSERIALNUMBER 75
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSIGNATUREALGORITHM 76
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSTORE 77
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSTOREPASSWORD 78
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSTORETYPE 79
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSUBJECTALTNAMES 80
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTTHUMBPRINTMD5 81
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTTHUMBPRINTSHA1 82
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTTHUMBPRINTSHA256 83
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTUSAGE 84
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTUSAGEFLAGS 85
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTVERSION 86
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTSUBJECT 87
#define VELQUOR_SYSLOG_PROP_SSLSERVERCERTENCODED 88
#define VELQUOR_SYSLOG_PROP_USETCP 89 /* bool, false: TCP (and TLS) instead of UDP datagrams */

#define VELQUOR_SYSLOG_METHOD_ACTIVATE 2          /* (): binds the UDP socket, or with UseTCP starts listening */
#define VELQUOR_SYSLOG_METHOD_CONFIG 3 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_SYSLOG_METHOD_DEACTIVATE 4 /* (): closes the socket or the listener (Active false) */
#define VELQUOR_SYSLOG_METHOD_DOEVENTS 5          /* (): one wait step ("SelectWaitMillis") */
#define VELQUOR_SYSLOG_METHOD_RESET 6             /* (): every setting back to its default; 0, or 1 when it failed; certificates stay */
#define VELQUOR_SYSLOG_METHOD_RESOLVEREMOTEHOST 7 /* (): RemoteHost set again from its text (a name becomes its address) */
#define VELQUOR_SYSLOG_METHOD_SENDPACKET 8        /* (int facility, int severity, string message): sends one message */

#define VELQUOR_SYSLOG_EVENT_CONNECTED 1 /* (text remoteHost, int remotePort, int statusCode, text description) */
#define VELQUOR_SYSLOG_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_SYSLOG_EVENT_DISCONNECTED 3 /* (text remoteHost, int remotePort, int statusCode, text description) */
#define VELQUOR_SYSLOG_EVENT_ERROR 4 /* (int errorCode, text description) */
#define VELQUOR_SYSLOG_EVENT_PACKETIN 5 /* (int facilityCode, text facility, int severityCode, text severity, text timestamp, text hostname, text message, int conforms, bytes packet, text sourceAddress, int sourcePort) */
#define VELQUOR_SYSLOG_EVENT_SSLCLIENTAUTHENTICATION 6 /* (text remoteHost, int remotePort, bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_SYSLOG_EVENT_SSLSERVERAUTHENTICATION 7 /* (text remoteHost, int remotePort, bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_SYSLOG_EVENT_SSLSTATUS 8 /* (text remoteHost, int remotePort, text message) */

#define VELQUOR_SYSLOG_ERR_INDEX_OUT_OF_RANGE 105 /* an SD element or parameter index not below its count (generic text) */
#define VELQUOR_SYSLOG_ERR_ACTIVE 117             /* "You cannot change the enable TCP when control is Active." */
#define VELQUOR_SYSLOG_ERR_STORE_TYPE_REFUSED 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_SYSLOG_ERR_CERTIFICATE_REQUIRED 282 /* Activate with UseTCP and SSLEnabled without SSLCert and its key */
#define VELQUOR_SYSLOG_ERR_TLS_WHILE_ACTIVE 306   /* "You cannot change the SSLCert when control is Active." ("the SSLEnabled" for SSLEnabled) */
#define VELQUOR_SYSLOG_ERR_NO_SYSTEM_TIME 451     /* "Unable to acquire valid system time." */
#define VELQUOR_SYSLOG_ERR_HEADER_FIELD 452       /* "<AppName|ProcID|MsgID> must be empty or 1 to <48|128|32> printable US-ASCII characters without spaces (RFC 5424)." */
#define VELQUOR_SYSLOG_ERR_LINE_END_IN_FRAME 453  /* "<The message|AppName|...> holds CR or LF, which would end its frame (TCPMessageDelimiter n); octet counting (TCPMessageDelimiter 0) carries it." */

/* Config names of this component: [component settings], [socket settings],
 * [UDP settings] (common.h, udp.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(SysLog)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_SYSLOG_H */
