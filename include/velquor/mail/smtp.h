/* The SMTP component (Velquor_SMTP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_SMTP_H
#define VELQUOR_SMTP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A mail client that sends one composed message at a time to an SMTP server:
 * connect with the greeting, EHLO or HELO, STARTTLS or implicit TLS and
 * AUTH; MAIL, one RCPT per recipient, DATA with the header block and the
 * dot-stuffed body (a bare LF goes out as CR LF); MAIL carries SMTPUTF8 for
 * an address outside ASCII and BODY=8BITMIME for 8-bit data when the EHLO
 * answer offers them; QUIT when the send opened the connection itself. Every
 * command, reply and note is raised as PITrail, credentials as "******".
 *
 * Properties (Get also takes the number + 10000 and + 20000). Connected,
 * Idle, LastReply, MessageHeaderCount, MessageHeaderField,
 * MessageHeaderValue, MessageHeadersString and every certificate member but
 * Store, StorePassword, StoreType, Subject and Encoded of SSLAcceptServerCert
 * and SSLCert are read only (Set -1); the SSLServerCert members are all read
 * only. An index outside an indexed property's list: Get "" and 432, Set 432,
 * CheckIndex 280. Each certificate set has the same 27 members in the same
 * order.
 *
 * [SMTP settings] Config names of the SMTP client (SMTP, and FileMailer and
 * HTMLMailer on it), beside [socket settings] and [connection settings]:
 *   "AddBCcHeader"           the header block lists the Bcc recipients (False)
 *   "AddExtraDot"            MessageText is dot-stuffed as it is stored (True)
 *   "AllowEmptyTo"           a send without a To recipient is allowed (False)
 *   "AuthorizationIdentity"  the PLAIN authorization identity; the XOAUTH2 token
 *   "Charset"                the charset of the message and of encoded words
 *                            (""): header text outside ASCII goes out as
 *                            encoded words of Charset; with "" as raw bytes
 *                            to a server whose EHLO answer offers 8BITMIME
 *                            or SMTPUTF8, else (and in a queued message) as
 *                            UTF-8 encoded words. A word of text too long
 *                            for a line of 998 characters becomes encoded
 *                            words too (not in Date, Message-Id,
 *                            In-Reply-To, References, Received, Return-Path,
 *                            MIME-Version, Content-* and Resent-*). The
 *                            text part gets "charset=" Charset; with "" a
 *                            text holding bytes of 128 and above is
 *                            declared "UTF-8" (FileMailer and HTMLMailer
 *                            parts alike), an ASCII one carries no charset
 *   "CharsetMode"            1: Shift_JIS text goes out as ISO-2022-JP
 *   "Hello"                  the EHLO/HELO name (empty: the host name)
 *   "KeepQueue"              (False)
 *   "MaxHeaderLength"        the fold width of header values (72); a
 *                            value's text is kept whole, the blanks that
 *                            end it on its last line (inside its last
 *                            encoded word when it ends in one)
 *   "MessageHeadersString"   query only: the header block (header text
 *                            outside ASCII as set when Charset is "")
 *   "MessageIdAlgorithm"     the digest of generated Message-Ids ("SHA1")
 *   "OtherHeaders"           as the property
 *   "ReturnPath"             as the property
 *   "SendRSET"               RSET before every transaction (True)
 *   "StopOnBCCErrors"        a refused Bcc recipient ends the send (False)
 *   "StopOnCcErrors"         a refused Cc recipient ends the send (True)
 *   "StopOnToErrors"         a refused To recipient ends the send (True)
 * A refused recipient that does not end the send is raised as Error 161.
 *
 * Calls from a handler. From an event of an action, every other action is
 * refused with 166 before anything changes, Disconnect (QUIT) included;
 * Reset there follows once the action has returned, which then fails with
 * 301 "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_SMTP_PROP_ALLOWEXTENSIONS 1 /* bool: greet with EHLO before HELO (default true) */
#define VELQUOR_SMTP_PROP_AUTHMECHANISM 2 /* int, 0: 0 LOGIN, 1 CRAM-MD5, 2 NTLM, 3 none, 4 PLAIN, 5 none, 7 XOAUTH2; 6 is refused with 306; with User or Password empty, 0, 1, 3 and 5 send no AUTH */
#define VELQUOR_SMTP_PROP_BCC 3 /* text, "": the Bcc recipients, comma or semicolon separated; Set replaces them */
#define VELQUOR_SMTP_PROP_CC 4 /* text, "": the Cc recipients */
#define VELQUOR_SMTP_PROP_CONNECTED 5 /* bool, read only: the connection is usable */
#define VELQUOR_SMTP_PROP_DELIVERYNOTIFICATIONTO 6 /* text, "": the Return-Receipt-To header value */
#define VELQUOR_SMTP_PROP_FIREWALLAUTODETECT 7 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_SMTP_PROP_FIREWALLTYPE 8 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_SMTP_PROP_FIREWALLHOST 9 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_SMTP_PROP_FIREWALLPASSWORD 10 /* text, "": the proxy password */
#define VELQUOR_SMTP_PROP_FIREWALLPORT 11 /* int: the proxy port (0: the type's default) */
#define VELQUOR_SMTP_PROP_FIREWALLUSER 12 /* text, "": the proxy user */
#define VELQUOR_SMTP_PROP_FROM 13 /* text, "": the sender, kept as the encoded header value */
#define VELQUOR_SMTP_PROP_IDLE 14 /* bool, read only: no action runs */
#define VELQUOR_SMTP_PROP_IMPORTANCE 15 /* int, 0: 0 none, 1 high, 2 normal, 3 low */
#define VELQUOR_SMTP_PROP_LASTREPLY 16 /* text, read only: the last reply line of the server */
#define VELQUOR_SMTP_PROP_LOCALHOST 17 /* text: the local address to bind */
#define VELQUOR_SMTP_PROP_MAILPORT 18 /* int: the server port (default 25) */
#define VELQUOR_SMTP_PROP_MAILSERVER 19 /* text, "": the server */
#define VELQUOR_SMTP_PROP_MESSAGE 20 /* bytes, "": the message body, unconverted (dot-stuffed when sent) */
#define VELQUOR_SMTP_PROP_MESSAGEDATE 21 /* text: the Date header; "*" (default) generates it at send time */
#define VELQUOR_SMTP_PROP_MESSAGEHEADERCOUNT 22 /* int, read only: the headers of the last header block built */
#define VELQUOR_SMTP_PROP_MESSAGEHEADERFIELD 23 /* text, read only, indexed: the name of header i */
#define VELQUOR_SMTP_PROP_MESSAGEHEADERVALUE 24 /* text, read only, indexed: the value of header i */
#define VELQUOR_SMTP_PROP_MESSAGEHEADERSSTRING 25 /* text, read only: the header block built from the current fields */
#define VELQUOR_SMTP_PROP_MESSAGEID 26 /* text: the Message-Id; "*" (default) generates one at send time */
#define VELQUOR_SMTP_PROP_MESSAGERECIPIENTCOUNT 27 /* int, 0: the recipients of every kind; Set resizes the list (432 below 0, 435 for more than it holds) */
#define VELQUOR_SMTP_PROP_MESSAGERECIPIENTADDRESS 28 /* text, indexed: the mailbox of recipient i */
#define VELQUOR_SMTP_PROP_MESSAGERECIPIENTNAME 29 /* text, indexed: the display name of recipient i */
#define VELQUOR_SMTP_PROP_MESSAGERECIPIENTOPTIONS 30 /* text, indexed: what follows the mailbox on RCPT TO */
#define VELQUOR_SMTP_PROP_MESSAGERECIPIENTTYPE 31 /* int, indexed: 0 To, 1 Cc, 2 Bcc */
#define VELQUOR_SMTP_PROP_MESSAGETEXT 32 /* text, "": the message body (dot-stuffed as stored while AddExtraDot is on) */
#define VELQUOR_SMTP_PROP_OTHERHEADERS 33 /* text, "": further header lines, appended to the header block */
#define VELQUOR_SMTP_PROP_PASSWORD 34 /* text, "": the login password */
#define VELQUOR_SMTP_PROP_PRIORITY 35 /* int, 0: 0 none, 1 normal, 2 urgent, 3 non-urgent */
#define VELQUOR_SMTP_PROP_READRECEIPTTO 36 /* text, "": the Disposition-Notification-To header value */
#define VELQUOR_SMTP_PROP_REPLYTO 37 /* text, "": the Reply-To header, kept encoded */
#define VELQUOR_SMTP_PROP_RETURNPATH 38 /* text, "": when set, the MAIL FROM address */
#define VELQUOR_SMTP_PROP_SENDTO 39 /* text, "": the To recipients */
#define VELQUOR_SMTP_PROP_SENSITIVITY 40 /* int, 0: 0 none, 1 personal, 2 private, 3 company-confidential */
/* 41-67: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 41
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 42
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 43
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 44
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 45
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 46
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTISSUER 47
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 48
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 49
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 50
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 51
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 52
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 53
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 54
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 55
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORE 56
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 57
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSTORETYPE 58
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 59
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 60
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 61
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 62
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTUSAGE 63
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 64
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTVERSION 65
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTSUBJECT 66
#define VELQUOR_SMTP_PROP_SSLACCEPTSERVERCERTENCODED 67
/* 68-94: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_SMTP_PROP_SSLCERTEFFECTIVEDATE 68
#define VELQUOR_SMTP_PROP_SSLCERTEXPIRATIONDATE 69
#define VELQUOR_SMTP_PROP_SSLCERTEXTENDEDKEYUSAGE 70
#define VELQUOR_SMTP_PROP_SSLCERTFINGERPRINT 71
#define VELQUOR_SMTP_PROP_SSLCERTFINGERPRINTSHA1 72
#define VELQUOR_SMTP_PROP_SSLCERTFINGERPRINTSHA256 73
#define VELQUOR_SMTP_PROP_SSLCERTISSUER 74
#define VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEY 75
#define VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEYAVAILABLE 76
#define VELQUOR_SMTP_PROP_SSLCERTPRIVATEKEYCONTAINER 77
#define VELQUOR_SMTP_PROP_SSLCERTPUBLICKEY 78
#define VELQUOR_SMTP_PROP_SSLCERTPUBLICKEYALGORITHM 79
#define VELQUOR_SMTP_PROP_SSLCERTPUBLICKEYLENGTH 80
#define VELQUOR_SMTP_PROP_SSLCERTSERIALNUMBER 81
#define VELQUOR_SMTP_PROP_SSLCERTSIGNATUREALGORITHM 82
#define VELQUOR_SMTP_PROP_SSLCERTSTORE 83
#define VELQUOR_SMTP_PROP_SSLCERTSTOREPASSWORD 84
#define VELQUOR_SMTP_PROP_SSLCERTSTORETYPE 85
#define VELQUOR_SMTP_PROP_SSLCERTSUBJECTALTNAMES 86
#define VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTMD5 87
#define VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTSHA1 88
#define VELQUOR_SMTP_PROP_SSLCERTTHUMBPRINTSHA256 89
#define VELQUOR_SMTP_PROP_SSLCERTUSAGE 90
#define VELQUOR_SMTP_PROP_SSLCERTUSAGEFLAGS 91
#define VELQUOR_SMTP_PROP_SSLCERTVERSION 92
#define VELQUOR_SMTP_PROP_SSLCERTSUBJECT 93
#define VELQUOR_SMTP_PROP_SSLCERTENCODED 94
#define VELQUOR_SMTP_PROP_SSLENABLED 95 /* bool, false: SSLStartMode is not 3; true chooses mode 0 unless TLS is already asked for, false mode 3 */
#define VELQUOR_SMTP_PROP_SSLPROVIDER 96 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 97-123: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_SMTP_PROP_SSLSERVERCERTEFFECTIVEDATE 97
#define VELQUOR_SMTP_PROP_SSLSERVERCERTEXPIRATIONDATE 98
#define VELQUOR_SMTP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 99
#define VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINT 100
#define VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINTSHA1 101
#define VELQUOR_SMTP_PROP_SSLSERVERCERTFINGERPRINTSHA256 102
#define VELQUOR_SMTP_PROP_SSLSERVERCERTISSUER 103
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEY 104
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 105
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 106
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEY 107
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 108
#define VELQUOR_SMTP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 109
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSERIALNUMBER 110
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 111
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSTORE 112
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSTOREPASSWORD 113
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSTORETYPE 114
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECTALTNAMES 115
#define VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTMD5 116
#define VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 117
#define VELQUOR_SMTP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 118
#define VELQUOR_SMTP_PROP_SSLSERVERCERTUSAGE 119
#define VELQUOR_SMTP_PROP_SSLSERVERCERTUSAGEFLAGS 120
#define VELQUOR_SMTP_PROP_SSLSERVERCERTVERSION 121
#define VELQUOR_SMTP_PROP_SSLSERVERCERTSUBJECT 122
#define VELQUOR_SMTP_PROP_SSLSERVERCERTENCODED 123
#define VELQUOR_SMTP_PROP_SSLSTARTMODE 124 /* int: 0 automatic (STARTTLS on ports 25 and 587, else implicit), 1 implicit, 2 explicit (STARTTLS), 3 none (default) */
#define VELQUOR_SMTP_PROP_SUBJECT 125 /* text, "": the Subject header, kept encoded */
#define VELQUOR_SMTP_PROP_TIMEOUT 126 /* int: seconds (milliseconds with TimeoutInMilliseconds; at most 2147483), default 60 */
#define VELQUOR_SMTP_PROP_USER 127 /* text, "": the login user */

/* Methods (Do also takes the number + 10000). Expand, Send, SendCommand,
 * SendToTerminal*, and Verify connect first when no connection stands; the
 * sends disconnect again when they connected. */
#define VELQUOR_SMTP_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_SMTP_METHOD_CONNECT 3 /* (): connects to MailServer:MailPort, greets (EHLO or HELO), starts TLS and logs in as asked */
#define VELQUOR_SMTP_METHOD_DISCONNECT 4 /* (): QUIT, then closes the connection */
#define VELQUOR_SMTP_METHOD_DOEVENTS 5 /* (): one wait step; 0 */
#define VELQUOR_SMTP_METHOD_EXPAND 6 /* (string address): it becomes the only To recipient, then EXPN; Expand events */
#define VELQUOR_SMTP_METHOD_INTERRUPT 7 /* (): the running action ends with 301 "Interrupted." */
#define VELQUOR_SMTP_METHOD_PROCESSQUEUE 8 /* (string folder) -> string: connects, sends its *.queued files in name order, disconnects; the first failure stops the run and is its result; a file that Queue did not write is sent nothing of and becomes .failed with 302; everything after a file's DATA line up to its end goes out dot-stuffed as that one message, so a second transaction appended after its "." is message text, never commands */
#define VELQUOR_SMTP_METHOD_QUEUE 9 /* (string folder) -> string: the transaction to a new .queued file, its path in argv[1]; a folder "*": the message data itself in argv[1] */
#define VELQUOR_SMTP_METHOD_RESET 10 /* (): every default again; 0, or 1 when the reset failed */
#define VELQUOR_SMTP_METHOD_RESETHEADERS 11 /* (): empties the message and its recipients */
#define VELQUOR_SMTP_METHOD_SEND 12 /* (): MAIL, RCPT, DATA */
#define VELQUOR_SMTP_METHOD_SENDCOMMAND 13 /* (string command): sends the line; its reply in LastReply */
#define VELQUOR_SMTP_METHOD_SENDTOTERMINALANDEMAIL 14 /* (): the send with SAML */
#define VELQUOR_SMTP_METHOD_SENDTOTERMINALONLY 15 /* (): the send with SEND */
#define VELQUOR_SMTP_METHOD_SENDTOTERMINALOREMAIL 16 /* (): the send with SOML */
#define VELQUOR_SMTP_METHOD_SETMESSAGESTREAM 17 /* (): a host stream as the message: 306, not built */
#define VELQUOR_SMTP_METHOD_VERIFY 18 /* (string address): it becomes the only To recipient, then VRFY */

/* Events. */
#define VELQUOR_SMTP_EVENT_CONNECTIONSTATUS 1 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_SMTP_EVENT_ENDTRANSFER 2 /* (int direction): to the server) */
#define VELQUOR_SMTP_EVENT_ERROR 3 /* (int errorCode, text description) */
#define VELQUOR_SMTP_EVENT_EXPAND 4 /* (text address): one line of the EXPN answer */
#define VELQUOR_SMTP_EVENT_PITRAIL 5 /* (int direction, text message) */
#define VELQUOR_SMTP_EVENT_SSLSERVERAUTHENTICATION 6 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_SMTP_EVENT_SSLSTATUS 7 /* (text message) */
#define VELQUOR_SMTP_EVENT_STARTTRANSFER 8 /* (int direction) */
#define VELQUOR_SMTP_EVENT_TRANSFER 9 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_SMTP_ERR_PROTOCOL 161         /* "SMTP protocol error. " + the reply line + "."; a line past 1 MiB, a reply of more than 10000 lines or 8 MiB */
#define VELQUOR_SMTP_ERR_CONNECTION 162       /* Error event only: "Failed to connect: ..." or "Disconnected ..." */
#define VELQUOR_SMTP_ERR_NO_SMTPUTF8 163     /* "The server does not offer SMTPUTF8: an address with bytes outside ASCII cannot be sent." */
#define VELQUOR_SMTP_ERR_NO_SENDER 164        /* "Please specify a sender (From)." */
#define VELQUOR_SMTP_ERR_NO_RECIPIENT 165     /* "Please specify a recipient (To)." */
#define VELQUOR_SMTP_ERR_BUSY 166             /* "Busy performing current action." */
#define VELQUOR_SMTP_ERR_STORE_TYPE 278       /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_SMTP_ERR_NOT_AVAILABLE 306    /* "This functionality is not available in the Unix edition." (AuthMechanism 6), or "This functionality is not yet implemented." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(SMTP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_SMTP_H */
