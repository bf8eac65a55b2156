/* The FileMailer component (Velquor_FileMailer_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_FILEMAILER_H
#define VELQUOR_FILEMAILER_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The SMTP client of velquor/mail/smtp.h sending a MIME message: a text part
 * (MessageText, or the stream of SetMessageStream) and one part per
 * attachment, from its data, its stream or its file, in list order. The
 * message is composed into a temporary file (in TempFilePath, created for
 * the owner alone) and streamed from there; after every Send and Queue the
 * file is gone, MessageText is empty and OtherHeaders reads as it was set.
 * While a composed message is pending, the attachment list (but
 * AttachmentData) and a non-empty MessageText refuse with 166.
 *
 * Properties as in velquor/mail/smtp.h (read-only members, the certificate sets,
 * indexes: Get "" and 432, Set 432, CheckIndex 280).
 *
 * [FileMailer settings] Config names of the FileMailer level (FileMailer and
 * HTMLMailer), beside [SMTP settings] (smtp.h):
 *   "AttachmentEncoding(i)"  the transfer encoding code of attachment i
 *   "AttachmentText(i)"      attachment i's data as hexadecimal text; i may
 *                            be the count, which adds an attachment
 *   "AttachmentType(i)"      the content type of attachment i
 *   "MessageTextEncoding"    the text part's transfer encoding (1)
 *   "OverrideFilename"       the attachment name is also its file name (FALSE)
 *   "TempFilePath"           the folder of the temporary file ($TMPDIR or /tmp)
 * Transfer encodings: 0 7bit, 1 quoted-printable, 2 base64, 3 8bit, 4 binary.
 *
 * Calls from a handler. From an event of an action, every other action is
 * refused with 166 before anything changes, Disconnect (QUIT) included;
 * Reset there follows once the action has returned, which then fails with
 * 301 "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_FILEMAILER_PROP_ATTACHMENTCOUNT 1 /* int, 0: the attachments; Set resizes the list (166 while a message is pending) */
#define VELQUOR_FILEMAILER_PROP_ATTACHMENTDATA 2 /* bytes, indexed: the content of attachment i, sent instead of its file when not empty */
#define VELQUOR_FILEMAILER_PROP_ATTACHMENTFILENAME 3 /* text, indexed: the file of attachment i */
#define VELQUOR_FILEMAILER_PROP_ATTACHMENTINPUTSTREAM 4 /* pointer, write only, indexed: stream, indexed, write only: 0 none, 1 the callback stream, else a VelquorStream; the content of attachment i */
#define VELQUOR_FILEMAILER_PROP_ATTACHMENTNAME 5 /* text, indexed: the name of attachment i in the message */
#define VELQUOR_FILEMAILER_PROP_AUTHMECHANISM 6 /* int, 0: 0 LOGIN, 1 CRAM-MD5, 2 NTLM, 3 none, 4 PLAIN, 5 none, 7 XOAUTH2; 6 is refused with 306; with User or Password empty, 0, 1, 3 and 5 send no AUTH */
#define VELQUOR_FILEMAILER_PROP_BCC 7 /* text, "": the Bcc recipients, comma or semicolon separated; Set replaces them */
#define VELQUOR_FILEMAILER_PROP_CC 8 /* text, "": the Cc recipients */
#define VELQUOR_FILEMAILER_PROP_CONNECTED 9 /* bool, read only: the connection is usable */
#define VELQUOR_FILEMAILER_PROP_DELIVERYNOTIFICATIONTO 10 /* text, "": the Return-Receipt-To header value */
#define VELQUOR_FILEMAILER_PROP_FIREWALLAUTODETECT 11 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_FILEMAILER_PROP_FIREWALLTYPE 12 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_FILEMAILER_PROP_FIREWALLHOST 13 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_FILEMAILER_PROP_FIREWALLPASSWORD 14 /* text, "": the proxy password */
#define VELQUOR_FILEMAILER_PROP_FIREWALLPORT 15 /* int: the proxy port (0: the type's default) */
#define VELQUOR_FILEMAILER_PROP_FIREWALLUSER 16 /* text, "": the proxy user */
#define VELQUOR_FILEMAILER_PROP_FROM 17 /* text, "": the sender, kept as the encoded header value */
#define VELQUOR_FILEMAILER_PROP_IDLE 18 /* bool, read only: no action runs */
#define VELQUOR_FILEMAILER_PROP_IMPORTANCE 19 /* int, 0: 0 none, 1 high, 2 normal, 3 low */
#define VELQUOR_FILEMAILER_PROP_LASTREPLY 20 /* text, read only: the last reply line of the server */
#define VELQUOR_FILEMAILER_PROP_LOCALHOST 21 /* text: the local address to bind */
#define VELQUOR_FILEMAILER_PROP_MAILPORT 22 /* int: the server port (default 25) */
#define VELQUOR_FILEMAILER_PROP_MAILSERVER 23 /* text, "": the server */
#define VELQUOR_FILEMAILER_PROP_MESSAGEDATE 24 /* text: the Date header; "*" (default) generates it at send time */
#define VELQUOR_FILEMAILER_PROP_MESSAGEID 25 /* text: the Message-Id; "*" (default) generates one at send time */
#define VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTCOUNT 26 /* int, 0: the recipients of every kind; Set resizes the list (432 below 0, 435 for more than it holds) */
#define VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTADDRESS 27 /* text, indexed: the mailbox of recipient i */
#define VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTNAME 28 /* text, indexed: the display name of recipient i */
#define VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTOPTIONS 29 /* text, indexed: what follows the mailbox on RCPT TO */
#define VELQUOR_FILEMAILER_PROP_MESSAGERECIPIENTTYPE 30 /* int, indexed: 0 To, 1 Cc, 2 Bcc */
#define VELQUOR_FILEMAILER_PROP_MESSAGETEXT 31 /* text, "": the text part (empty again after every Send and Queue) */
#define VELQUOR_FILEMAILER_PROP_OTHERHEADERS 32 /* text, "": further header lines; Set appends CR LF when missing */
#define VELQUOR_FILEMAILER_PROP_PASSWORD 33 /* text, "": the login password */
#define VELQUOR_FILEMAILER_PROP_PRIORITY 34 /* int, 0: 0 none, 1 normal, 2 urgent, 3 non-urgent */
#define VELQUOR_FILEMAILER_PROP_READRECEIPTTO 35 /* text, "": the Disposition-Notification-To header value */
#define VELQUOR_FILEMAILER_PROP_REPLYTO 36 /* text, "": the Reply-To header, kept encoded */
#define VELQUOR_FILEMAILER_PROP_SENDTO 37 /* text, "": the To recipients */
#define VELQUOR_FILEMAILER_PROP_SENSITIVITY 38 /* int, 0: 0 none, 1 personal, 2 private, 3 company-confidential */
/* 39-65: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 39
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 40
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 41
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINT 42
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 43
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 44
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTISSUER 45
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 46
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 47
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 48
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEY 49
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 50
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 51
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 52
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 53
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSTORE 54
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 55
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSTORETYPE 56
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 57
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 58
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 59
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 60
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTUSAGE 61
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 62
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTVERSION 63
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTSUBJECT 64
#define VELQUOR_FILEMAILER_PROP_SSLACCEPTSERVERCERTENCODED 65
/* 66-92: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_FILEMAILER_PROP_SSLCERTEFFECTIVEDATE 66
#define VELQUOR_FILEMAILER_PROP_SSLCERTEXPIRATIONDATE 67
#define VELQUOR_FILEMAILER_PROP_SSLCERTEXTENDEDKEYUSAGE 68
#define VELQUOR_FILEMAILER_PROP_SSLCERTFINGERPRINT 69
#define VELQUOR_FILEMAILER_PROP_SSLCERTFINGERPRINTSHA1 70
#define VELQUOR_FILEMAILER_PROP_SSLCERTFINGERPRINTSHA256 71
#define VELQUOR_FILEMAILER_PROP_SSLCERTISSUER 72
#define VELQUOR_FILEMAILER_PROP_SSLCERTPRIVATEKEY 73
#define VELQUOR_FILEMAILER_PROP_SSLCERTPRIVATEKEYAVAILABLE 74
#define VELQUOR_FILEMAILER_PROP_SSLCERTPRIVATEKEYCONTAINER 75
#define VELQUOR_FILEMAILER_PROP_SSLCERTPUBLICKEY 76
#define VELQUOR_FILEMAILER_PROP_SSLCERTPUBLICKEYALGORITHM 77
#define VELQUOR_FILEMAILER_PROP_SSLCERTPUBLICKEYLENGTH 78
#define VELQUOR_FILEMAILER_PROP_SSLCERTSERIALNUMBER 79
#define VELQUOR_FILEMAILER_PROP_SSLCERTSIGNATUREALGORITHM 80
#define VELQUOR_FILEMAILER_PROP_SSLCERTSTORE 81
#define VELQUOR_FILEMAILER_PROP_SSLCERTSTOREPASSWORD 82
#define VELQUOR_FILEMAILER_PROP_SSLCERTSTORETYPE 83
#define VELQUOR_FILEMAILER_PROP_SSLCERTSUBJECTALTNAMES 84
#define VELQUOR_FILEMAILER_PROP_SSLCERTTHUMBPRINTMD5 85
#define VELQUOR_FILEMAILER_PROP_SSLCERTTHUMBPRINTSHA1 86
#define VELQUOR_FILEMAILER_PROP_SSLCERTTHUMBPRINTSHA256 87
#define VELQUOR_FILEMAILER_PROP_SSLCERTUSAGE 88
#define VELQUOR_FILEMAILER_PROP_SSLCERTUSAGEFLAGS 89
#define VELQUOR_FILEMAILER_PROP_SSLCERTVERSION 90
#define VELQUOR_FILEMAILER_PROP_SSLCERTSUBJECT 91
#define VELQUOR_FILEMAILER_PROP_SSLCERTENCODED 92
#define VELQUOR_FILEMAILER_PROP_SSLENABLED 93 /* bool, false: SSLStartMode is not 3; true chooses mode 0 unless TLS is already asked for, false mode 3 */
#define VELQUOR_FILEMAILER_PROP_SSLPROVIDER 94 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 95-121: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTEFFECTIVEDATE 95
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTEXPIRATIONDATE 96
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 97
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTFINGERPRINT 98
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA1 99
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA256 100
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTISSUER 101
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPRIVATEKEY 102
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 103
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 104
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPUBLICKEY 105
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 106
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTPUBLICKEYLENGTH 107
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSERIALNUMBER 108
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSIGNATUREALGORITHM 109
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSTORE 110
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSTOREPASSWORD 111
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSTORETYPE 112
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSUBJECTALTNAMES 113
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTTHUMBPRINTMD5 114
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA1 115
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA256 116
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTUSAGE 117
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTUSAGEFLAGS 118
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTVERSION 119
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTSUBJECT 120
#define VELQUOR_FILEMAILER_PROP_SSLSERVERCERTENCODED 121
#define VELQUOR_FILEMAILER_PROP_SSLSTARTMODE 122 /* int: 0 automatic (STARTTLS on ports 25 and 587, else implicit), 1 implicit, 2 explicit (STARTTLS), 3 none (default) */
#define VELQUOR_FILEMAILER_PROP_SUBJECT 123 /* text, "": the Subject header, kept encoded */
#define VELQUOR_FILEMAILER_PROP_TIMEOUT 124 /* int: seconds (milliseconds with TimeoutInMilliseconds; at most 2147483), default 60 */
#define VELQUOR_FILEMAILER_PROP_USER 125 /* text, "": the login user */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT 2 /* (string fileName): adds the file as an attachment */
#define VELQUOR_FILEMAILER_METHOD_CONFIG 3 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_FILEMAILER_METHOD_CONNECT 4 /* (): connects to MailServer:MailPort, greets (EHLO or HELO), starts TLS and logs in as asked */
#define VELQUOR_FILEMAILER_METHOD_DISCONNECT 5 /* (): QUIT, then closes the connection */
#define VELQUOR_FILEMAILER_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_FILEMAILER_METHOD_INTERRUPT 7 /* (): the running send ends with 301 "Interrupted." */
#define VELQUOR_FILEMAILER_METHOD_PROCESSQUEUE 8 /* (string folder) -> string: as the SMTP method */
#define VELQUOR_FILEMAILER_METHOD_QUEUE 9 /* (string folder) -> string: the composed message queued; the file (or for "*" the data) */
#define VELQUOR_FILEMAILER_METHOD_RESET 10 /* (): every default again (the attachments stay); 0, or 1 when the reset failed */
#define VELQUOR_FILEMAILER_METHOD_RESETHEADERS 11 /* (): the attachments and the message emptied */
#define VELQUOR_FILEMAILER_METHOD_SEND 12 /* (): compose, then MAIL, RCPT, DATA */
#define VELQUOR_FILEMAILER_METHOD_SENDCOMMAND 13 /* (string command): sends the line; its reply in LastReply */
#define VELQUOR_FILEMAILER_METHOD_SETMESSAGESTREAM 14 /* (pointer stream): 0 none, 1 the callback stream, else a stream object: the text part */

/* Events. */
#define VELQUOR_FILEMAILER_EVENT_CONNECTIONSTATUS 1 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_FILEMAILER_EVENT_ENDTRANSFER 2 /* (int direction): to the server) */
#define VELQUOR_FILEMAILER_EVENT_ERROR 3 /* (int errorCode, text description) */
#define VELQUOR_FILEMAILER_EVENT_PITRAIL 4 /* (int direction, text message) */
#define VELQUOR_FILEMAILER_EVENT_SSLSERVERAUTHENTICATION 5 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_FILEMAILER_EVENT_SSLSTATUS 6 /* (text message) */
#define VELQUOR_FILEMAILER_EVENT_STARTTRANSFER 7 /* (int direction) */
#define VELQUOR_FILEMAILER_EVENT_TRANSFER 8 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones, those of the SMTP component and of the
 * MIME encoder (283 "File not found: " + path). */
#define VELQUOR_FILEMAILER_ERR_PROTOCOL 161         /* "SMTP protocol error. " + the reply line + "." */
#define VELQUOR_FILEMAILER_ERR_NO_SENDER 164        /* "Please specify a sender (From)." */
#define VELQUOR_FILEMAILER_ERR_NO_RECIPIENT 165     /* "Please specify a recipient (To)." */
#define VELQUOR_FILEMAILER_ERR_BUSY 166             /* "Busy performing current action." */
#define VELQUOR_FILEMAILER_ERR_ATTACHMENT_INDEX 169 /* "Invalid attachment index (out of range)." (Config) */
#define VELQUOR_FILEMAILER_ERR_TEMP_FILE 170        /* "Can't create temp file." */
#define VELQUOR_FILEMAILER_ERR_STORE_TYPE 278       /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_FILEMAILER_ERR_QUEUE 302            /* "Can't open queue file [...]." or "Can't open queue folder" */
#define VELQUOR_FILEMAILER_ERR_NOT_AVAILABLE 306    /* "This functionality is not available in the Unix edition." (AuthMechanism 6) */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [SMTP settings] (smtp.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(FileMailer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_FILEMAILER_H */
