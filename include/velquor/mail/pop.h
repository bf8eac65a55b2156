/* The POP component (Velquor_POP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_POP_H
#define VELQUOR_POP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A POP3 client: connect with the greeting, STLS or implicit TLS and one of
 * the logins; STAT, LIST and UIDL, RETR or TOP with the message's headers
 * and body lines as events (the body dot-unstuffed), DELE, RSET and QUIT.
 * Every command, reply and note is raised as PITrail, secrets as "******".
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside an indexed property's list: Get "" and 432, CheckIndex 280. Each
 * certificate set has the same 27 members in the same order.
 *
 * Config names beside those of every socket component (common.h):
 *   "AllowTerminationOctetInBody"  a body line "." with more data already
 *                                  received stays in the body (0)
 *   "AuthorizationIdentity"  the PLAIN and DIGEST-MD5 identity; the XOAUTH2 token
 *   "AutoDecodeSubject"      the header fields decoded from RFC 2047 (True)
 *   "GetMessageSize"         Retrieve asks LIST first for the percentages (0)
 *   "MaxLineLength"          the longest line delivered in one piece
 *
 * Calls from a handler. From an event of an action, every other action is
 * refused with 174 before anything changes, Reset (RSET), Disconnect (QUIT)
 * and SendCommand included, and so are a Set of MessageNumber and what would
 * send a command to learn a value: the MessageCount read (0 with code 174),
 * QueryMessageSize, QueryMessageUID and QueryTotalSize. The command such a
 * read or query sends (STAT, LIST n, UIDL n) is an action too: from its
 * PITrail events the same calls are refused (common.h, "Calls from a
 * handler").
 */
#define VELQUOR_POP_PROP_AUTHMECHANISM 1 /* int, 0: 0 USER/PASS, 1 CRAM-MD5, 2 NTLM, 3 APOP, 4 PLAIN, 5 DIGEST-MD5, 7 XOAUTH2; 6 is refused with 306 */
#define VELQUOR_POP_PROP_CONNECTED 2 /* bool, read only: the connection stands */
#define VELQUOR_POP_PROP_FIREWALLAUTODETECT 3 /* bool, false: a Set is accepted and changes nothing */
#define VELQUOR_POP_PROP_FIREWALLTYPE 4 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_POP_PROP_FIREWALLHOST 5 /* text, "": the proxy's name or address ([firewall]) */
#define VELQUOR_POP_PROP_FIREWALLPASSWORD 6 /* text, "": the proxy password ([firewall]) */
#define VELQUOR_POP_PROP_FIREWALLPORT 7 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_POP_PROP_FIREWALLUSER 8 /* text, "": the proxy user ([firewall]) */
#define VELQUOR_POP_PROP_IDLE 9 /* bool, read only: no action runs */
#define VELQUOR_POP_PROP_INCLUDEHEADERS 10 /* bool, false: the headers go to the message text and the output too */
#define VELQUOR_POP_PROP_LASTREPLY 11 /* text, read only: the last reply line of the server */
#define VELQUOR_POP_PROP_LOCALFILE 12 /* text, "": the file a RETR writes; a Set drops the message stream */
#define VELQUOR_POP_PROP_LOCALHOST 13 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_POP_PROP_MAILPORT 14 /* int: default 110 */
#define VELQUOR_POP_PROP_MAILSERVER 15 /* text, "": the server's name or address */
#define VELQUOR_POP_PROP_MAXLINES 16 /* int, 0: not 0: retrieve with TOP and this many body lines */
#define VELQUOR_POP_PROP_MESSAGE 17 /* bytes, read only: the retrieved message */
#define VELQUOR_POP_PROP_MESSAGECC 18 /* text, read only: Cc of the last message retrieved */
#define VELQUOR_POP_PROP_MESSAGECOUNT 19 /* int, read only: STAT once per connect */
#define VELQUOR_POP_PROP_MESSAGEDATE 20 /* text, read only: its Date */
#define VELQUOR_POP_PROP_MESSAGEFROM 21 /* text, read only: its From */
#define VELQUOR_POP_PROP_MESSAGEHEADERCOUNT 22 /* int, read only: headers of the last message */
#define VELQUOR_POP_PROP_MESSAGEHEADERFIELD 23 /* text, read only, indexed: a header's name */
#define VELQUOR_POP_PROP_MESSAGEHEADERVALUE 24 /* text, read only, indexed: a header's value */
#define VELQUOR_POP_PROP_MESSAGEHEADERSSTRING 25 /* text, read only: its headers as one text */
#define VELQUOR_POP_PROP_MESSAGENUMBER 26 /* int, 1: the current message (1 at creation); a Set empties the message held */
#define VELQUOR_POP_PROP_MESSAGERECIPIENTCOUNT 27 /* int, read only: recipients of the last message */
#define VELQUOR_POP_PROP_MESSAGERECIPIENTADDRESS 28 /* text, read only, indexed: the address */
#define VELQUOR_POP_PROP_MESSAGERECIPIENTNAME 29 /* text, read only, indexed: the name */
#define VELQUOR_POP_PROP_MESSAGERECIPIENTOPTIONS 30 /* text, read only, indexed: "" */
#define VELQUOR_POP_PROP_MESSAGERECIPIENTTYPE 31 /* int, read only, indexed: 0 To, 1 Cc */
#define VELQUOR_POP_PROP_MESSAGEREPLYTO 32 /* text, read only: Reply-To of the last message */
#define VELQUOR_POP_PROP_MESSAGESUBJECT 33 /* text, read only: its Subject */
#define VELQUOR_POP_PROP_MESSAGETEXT 34 /* text, read only: as Message */
#define VELQUOR_POP_PROP_MESSAGETO 35 /* text, read only: its To */
#define VELQUOR_POP_PROP_PASSWORD 36 /* text, "": the password of the login */
/* 37-63: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 37
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 38
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 39
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 40
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 41
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 42
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTISSUER 43
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 44
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 45
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 46
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 47
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 48
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 49
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 50
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 51
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTORE 52
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 53
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSTORETYPE 54
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 55
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 56
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 57
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 58
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTUSAGE 59
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 60
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTVERSION 61
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTSUBJECT 62
#define VELQUOR_POP_PROP_SSLACCEPTSERVERCERTENCODED 63
/* 64-90: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_POP_PROP_SSLCERTEFFECTIVEDATE 64
#define VELQUOR_POP_PROP_SSLCERTEXPIRATIONDATE 65
#define VELQUOR_POP_PROP_SSLCERTEXTENDEDKEYUSAGE 66
#define VELQUOR_POP_PROP_SSLCERTFINGERPRINT 67
#define VELQUOR_POP_PROP_SSLCERTFINGERPRINTSHA1 68
#define VELQUOR_POP_PROP_SSLCERTFINGERPRINTSHA256 69
#define VELQUOR_POP_PROP_SSLCERTISSUER 70
#define VELQUOR_POP_PROP_SSLCERTPRIVATEKEY 71
#define VELQUOR_POP_PROP_SSLCERTPRIVATEKEYAVAILABLE 72
#define VELQUOR_POP_PROP_SSLCERTPRIVATEKEYCONTAINER 73
#define VELQUOR_POP_PROP_SSLCERTPUBLICKEY 74
#define VELQUOR_POP_PROP_SSLCERTPUBLICKEYALGORITHM 75
#define VELQUOR_POP_PROP_SSLCERTPUBLICKEYLENGTH 76
#define VELQUOR_POP_PROP_SSLCERTSERIALNUMBER 77
#define VELQUOR_POP_PROP_SSLCERTSIGNATUREALGORITHM 78
#define VELQUOR_POP_PROP_SSLCERTSTORE 79
#define VELQUOR_POP_PROP_SSLCERTSTOREPASSWORD 80
#define VELQUOR_POP_PROP_SSLCERTSTORETYPE 81
#define VELQUOR_POP_PROP_SSLCERTSUBJECTALTNAMES 82
#define VELQUOR_POP_PROP_SSLCERTTHUMBPRINTMD5 83
#define VELQUOR_POP_PROP_SSLCERTTHUMBPRINTSHA1 84
#define VELQUOR_POP_PROP_SSLCERTTHUMBPRINTSHA256 85
#define VELQUOR_POP_PROP_SSLCERTUSAGE 86
#define VELQUOR_POP_PROP_SSLCERTUSAGEFLAGS 87
#define VELQUOR_POP_PROP_SSLCERTVERSION 88
#define VELQUOR_POP_PROP_SSLCERTSUBJECT 89
#define VELQUOR_POP_PROP_SSLCERTENCODED 90
#define VELQUOR_POP_PROP_SSLENABLED 91 /* bool, false: SSLStartMode is not 3 */
#define VELQUOR_POP_PROP_SSLPROVIDER 92 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 93-119: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_POP_PROP_SSLSERVERCERTEFFECTIVEDATE 93
#define VELQUOR_POP_PROP_SSLSERVERCERTEXPIRATIONDATE 94
#define VELQUOR_POP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 95
#define VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINT 96
#define VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINTSHA1 97
#define VELQUOR_POP_PROP_SSLSERVERCERTFINGERPRINTSHA256 98
#define VELQUOR_POP_PROP_SSLSERVERCERTISSUER 99
#define VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEY 100
#define VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 101
#define VELQUOR_POP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 102
#define VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEY 103
#define VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 104
#define VELQUOR_POP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 105
#define VELQUOR_POP_PROP_SSLSERVERCERTSERIALNUMBER 106
#define VELQUOR_POP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 107
#define VELQUOR_POP_PROP_SSLSERVERCERTSTORE 108
#define VELQUOR_POP_PROP_SSLSERVERCERTSTOREPASSWORD 109
#define VELQUOR_POP_PROP_SSLSERVERCERTSTORETYPE 110
#define VELQUOR_POP_PROP_SSLSERVERCERTSUBJECTALTNAMES 111
#define VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTMD5 112
#define VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 113
#define VELQUOR_POP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 114
#define VELQUOR_POP_PROP_SSLSERVERCERTUSAGE 115
#define VELQUOR_POP_PROP_SSLSERVERCERTUSAGEFLAGS 116
#define VELQUOR_POP_PROP_SSLSERVERCERTVERSION 117
#define VELQUOR_POP_PROP_SSLSERVERCERTSUBJECT 118
#define VELQUOR_POP_PROP_SSLSERVERCERTENCODED 119
#define VELQUOR_POP_PROP_SSLSTARTMODE 120 /* int: 0 automatic (STLS on port 110, else implicit), 1 implicit, 2 explicit (STLS), 3 none (default) */
#define VELQUOR_POP_PROP_TIMEOUT 121 /* int: seconds (milliseconds with TimeoutInMilliseconds; at most 2147483), default 60 */
#define VELQUOR_POP_PROP_USER 122 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_POP_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_POP_METHOD_CONNECT 3 /* (): greeting, STLS, login */
#define VELQUOR_POP_METHOD_DELETE 4 /* (): DELE MessageNumber */
#define VELQUOR_POP_METHOD_DISCONNECT 5 /* (): QUIT, then the connection closed */
#define VELQUOR_POP_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_POP_METHOD_INTERRUPT 7 /* (): the running action ends with 301 "Interrupted." */
#define VELQUOR_POP_METHOD_LISTMESSAGESIZES 8 /* (): LIST: one MessageList event per message; a listing of more than 1048576 lines or 128 MiB fails with 171, one that takes longer than Timeout with 301, both closing the connection */
#define VELQUOR_POP_METHOD_LISTMESSAGEUIDS 9 /* (): UIDL: one MessageList event per message; a listing of more than 1048576 lines or 128 MiB fails with 171, one that takes longer than Timeout with 301, both closing the connection */
#define VELQUOR_POP_METHOD_LOCALIZEDATE 10 /* (string date) -> string: an RFC 822 date as local time text */
#define VELQUOR_POP_METHOD_QUERYMESSAGESIZE 11 /* () -> int64 (through the result pointer): LIST MessageNumber: its size */
#define VELQUOR_POP_METHOD_QUERYMESSAGEUID 12 /* () -> string: UIDL MessageNumber: its unique id */
#define VELQUOR_POP_METHOD_QUERYTOTALSIZE 13 /* () -> int64 (through the result pointer): STAT: the mailbox size */
#define VELQUOR_POP_METHOD_RESET 14 /* (): RSET */
#define VELQUOR_POP_METHOD_RETRIEVE 15 /* (): RETR, or TOP with MaxLines */
#define VELQUOR_POP_METHOD_RETRIEVEHEADERS 16 /* (): TOP MessageNumber 1 */
#define VELQUOR_POP_METHOD_SENDCOMMAND 17 /* (string command): sends the line; its reply in LastReply */
#define VELQUOR_POP_METHOD_SETMESSAGESTREAM 18 /* (pointer stream): the retrieved lines go to a stream instead of LocalFile (1 the object's callback stream, 0 none) */

/* Events. */
#define VELQUOR_POP_EVENT_CONNECTIONSTATUS 1 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_POP_EVENT_ENDTRANSFER 2 /* (int direction): from the server) */
#define VELQUOR_POP_EVENT_ERROR 3 /* (int errorCode, text description) */
#define VELQUOR_POP_EVENT_HEADER 4 /* (text field, text value) */
#define VELQUOR_POP_EVENT_MESSAGELIST 5 /* (int messageNumber, text messageUID, int messageSize) */
#define VELQUOR_POP_EVENT_PITRAIL 6 /* (int direction, text message) */
#define VELQUOR_POP_EVENT_SSLSERVERAUTHENTICATION 7 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_POP_EVENT_SSLSTATUS 8 /* (text message) */
#define VELQUOR_POP_EVENT_STARTTRANSFER 9 /* (int direction) */
#define VELQUOR_POP_EVENT_TRANSFER 10 /* (int direction, int64& bytesTransferred, int percentDone, bytes text, int EOL) */

/* Result codes. */
#define VELQUOR_POP_ERR_PROTOCOL 171 /* the server's reply line: it did not begin with "+"; a line past 1 MiB; a STAT or LIST number out of range */
#define VELQUOR_POP_ERR_CONNECTION 172 /* "Failed to connect: %s", "Disconnected: %s" (Error event) */
#define VELQUOR_POP_ERR_BUSY 174 /* "Busy performing current action." */
#define VELQUOR_POP_ERR_NO_APOP_TIMESTAMP 175 /* "APOP timestamp not found." */
#define VELQUOR_POP_ERR_NOT_AVAILABLE 306 /* "This functionality is not available in the Unix edition." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(POP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_POP_H */
