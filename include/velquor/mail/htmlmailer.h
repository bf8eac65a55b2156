/* The HTMLMailer component (Velquor_HTMLMailer_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_HTMLMAILER_H
#define VELQUOR_HTMLMAILER_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The FileMailer of velquor/mail/filemailer.h sending an HTML document: the
 * message is multipart/related (the HTML's local images and style sheets as
 * parts with a Content-ID) around multipart/alternative (a plain text made
 * from the HTML, then the HTML with its references rewritten to "cid:");
 * with attachments it is the first part of a multipart/mixed message. An
 * HTML without images is sent as the multipart/alternative alone. Image
 * files are read only below the HTML file's folder (the current folder for
 * MessageHTML), unless "AllowAbsolutePaths" is on.
 *
 * Properties as in velquor/mail/filemailer.h (read-only members, the certificate
 * sets, indexes: Get "" and 432, Set 432, CheckIndex 280).
 *
 * Config names beside [FileMailer settings] (filemailer.h) and [SMTP
 * settings] (smtp.h):
 *   "AllowAbsolutePaths"      image and style files may lie outside the HTML
 *                             file's folder (absolute or "..") (False); an
 *                             absolute name is taken as it stands, also in
 *                             MessageHTML
 *   "ConvertImgData2CID"      IMG SRC data: URLs become image parts (False)
 *   "ExcludeTags"             comma-separated elements whose text is left out
 *   "RemoveStyleContent"      the text of STYLE elements is left out (False)
 *   "SkipEmptyPlaintextPart"  an empty text part is left out (False)
 *   "UseTempFile"             a message with attachments is composed in a
 *                             temporary file (False)
 *
 * Calls from a handler. From an event of an action, every other action is
 * refused with 166 before anything changes, Disconnect (QUIT) included;
 * Reset there follows once the action has returned, which then fails with
 * 301 "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_HTMLMAILER_PROP_ATTACHMENTCOUNT 1 /* int, 0: the attachments; Set resizes the list (166 while a message is pending) */
#define VELQUOR_HTMLMAILER_PROP_ATTACHMENTDATA 2 /* bytes, indexed: the content of attachment i, sent instead of its file when not empty */
#define VELQUOR_HTMLMAILER_PROP_ATTACHMENTFILENAME 3 /* text, indexed: the file of attachment i */
#define VELQUOR_HTMLMAILER_PROP_ATTACHMENTINPUTSTREAM 4 /* pointer, write only, indexed: stream, indexed, write only: 0 none, 1 the callback stream, else a VelquorStream; the content of attachment i */
#define VELQUOR_HTMLMAILER_PROP_ATTACHMENTNAME 5 /* text, indexed: the name of attachment i in the message */
#define VELQUOR_HTMLMAILER_PROP_AUTHMECHANISM 6 /* int, 0: 0 LOGIN, 1 CRAM-MD5, 2 NTLM, 3 none, 4 PLAIN, 5 none, 7 XOAUTH2; 6 is refused with 306; with User or Password empty, 0, 1, 3 and 5 send no AUTH */
#define VELQUOR_HTMLMAILER_PROP_BCC 7 /* text, "": the Bcc recipients, comma or semicolon separated; Set replaces them */
#define VELQUOR_HTMLMAILER_PROP_CC 8 /* text, "": the Cc recipients */
#define VELQUOR_HTMLMAILER_PROP_CONNECTED 9 /* bool, read only: the connection is usable */
#define VELQUOR_HTMLMAILER_PROP_DELIVERYNOTIFICATIONTO 10 /* text, "": the Return-Receipt-To header value */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLAUTODETECT 11 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLTYPE 12 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLHOST 13 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLPASSWORD 14 /* text, "": the proxy password */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLPORT 15 /* int: the proxy port (0: the type's default) */
#define VELQUOR_HTMLMAILER_PROP_FIREWALLUSER 16 /* text, "": the proxy user */
#define VELQUOR_HTMLMAILER_PROP_FROM 17 /* text, "": the sender, kept as the encoded header value */
#define VELQUOR_HTMLMAILER_PROP_HTMLFILE 18 /* text, "": an HTML file to send; images resolve against its folder */
#define VELQUOR_HTMLMAILER_PROP_IDLE 19 /* bool, read only: no action runs */
#define VELQUOR_HTMLMAILER_PROP_IMAGECOUNT 20 /* int, 0: the embedded images (collected from the HTML, or set by the host) */
#define VELQUOR_HTMLMAILER_PROP_IMAGEDATA 21 /* bytes, indexed: the content of image i (a hexadecimal text is decoded); empty: its file is read */
#define VELQUOR_HTMLMAILER_PROP_IMAGEFILE 22 /* text, indexed: the file of image i (URL-escaped as in the HTML) */
#define VELQUOR_HTMLMAILER_PROP_IMAGEID 23 /* text, indexed: the Content-ID of image i, without angle brackets */
#define VELQUOR_HTMLMAILER_PROP_IMAGETYPE 24 /* text, indexed: the content type of image i ("" none) */
#define VELQUOR_HTMLMAILER_PROP_IMPORTANCE 25 /* int, 0: 0 none, 1 high, 2 normal, 3 low */
#define VELQUOR_HTMLMAILER_PROP_LASTREPLY 26 /* text, read only: the last reply line of the server */
#define VELQUOR_HTMLMAILER_PROP_LOCALHOST 27 /* text: the local address to bind */
#define VELQUOR_HTMLMAILER_PROP_MAILPORT 28 /* int: the server port (default 25) */
#define VELQUOR_HTMLMAILER_PROP_MAILSERVER 29 /* text, "": the server */
#define VELQUOR_HTMLMAILER_PROP_MESSAGEDATE 30 /* text: the Date header; "*" (default) generates it at send time */
#define VELQUOR_HTMLMAILER_PROP_MESSAGEHTML 31 /* text, "": the HTML part; reads back rewritten (local images as cid: references) */
#define VELQUOR_HTMLMAILER_PROP_MESSAGEID 32 /* text: the Message-Id; "*" (default) generates one at send time */
#define VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTCOUNT 33 /* int, 0: the recipients of every kind; Set resizes the list (432 below 0, 435 for more than it holds) */
#define VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTADDRESS 34 /* text, indexed: the mailbox of recipient i */
#define VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTNAME 35 /* text, indexed: the display name of recipient i */
#define VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTOPTIONS 36 /* text, indexed: what follows the mailbox on RCPT TO */
#define VELQUOR_HTMLMAILER_PROP_MESSAGERECIPIENTTYPE 37 /* int, indexed: 0 To, 1 Cc, 2 Bcc */
#define VELQUOR_HTMLMAILER_PROP_MESSAGETEXT 38 /* text, "": the plain-text part, computed from the HTML or set after it */
#define VELQUOR_HTMLMAILER_PROP_OTHERHEADERS 39 /* text, "": further header lines; Set appends CR LF when missing */
#define VELQUOR_HTMLMAILER_PROP_PARSEHTML 40 /* bool: convert the HTML (text part, images); false sends it unchanged (default true) */
#define VELQUOR_HTMLMAILER_PROP_PASSWORD 41 /* text, "": the login password */
#define VELQUOR_HTMLMAILER_PROP_PRIORITY 42 /* int, 0: 0 none, 1 normal, 2 urgent, 3 non-urgent */
#define VELQUOR_HTMLMAILER_PROP_READRECEIPTTO 43 /* text, "": the Disposition-Notification-To header value */
#define VELQUOR_HTMLMAILER_PROP_REPLYTO 44 /* text, "": the Reply-To header, kept encoded */
#define VELQUOR_HTMLMAILER_PROP_SENDTO 45 /* text, "": the To recipients */
#define VELQUOR_HTMLMAILER_PROP_SENSITIVITY 46 /* int, 0: 0 none, 1 personal, 2 private, 3 company-confidential */
/* 47-73: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 47
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 48
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 49
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINT 50
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 51
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 52
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTISSUER 53
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 54
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 55
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 56
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEY 57
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 58
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 59
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 60
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 61
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORE 62
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 63
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSTORETYPE 64
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 65
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 66
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 67
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 68
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTUSAGE 69
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 70
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTVERSION 71
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTSUBJECT 72
#define VELQUOR_HTMLMAILER_PROP_SSLACCEPTSERVERCERTENCODED 73
/* 74-100: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_HTMLMAILER_PROP_SSLCERTEFFECTIVEDATE 74
#define VELQUOR_HTMLMAILER_PROP_SSLCERTEXPIRATIONDATE 75
#define VELQUOR_HTMLMAILER_PROP_SSLCERTEXTENDEDKEYUSAGE 76
#define VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINT 77
#define VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINTSHA1 78
#define VELQUOR_HTMLMAILER_PROP_SSLCERTFINGERPRINTSHA256 79
#define VELQUOR_HTMLMAILER_PROP_SSLCERTISSUER 80
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEY 81
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEYAVAILABLE 82
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPRIVATEKEYCONTAINER 83
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEY 84
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEYALGORITHM 85
#define VELQUOR_HTMLMAILER_PROP_SSLCERTPUBLICKEYLENGTH 86
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSERIALNUMBER 87
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSIGNATUREALGORITHM 88
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSTORE 89
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSTOREPASSWORD 90
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSTORETYPE 91
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSUBJECTALTNAMES 92
#define VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTMD5 93
#define VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTSHA1 94
#define VELQUOR_HTMLMAILER_PROP_SSLCERTTHUMBPRINTSHA256 95
#define VELQUOR_HTMLMAILER_PROP_SSLCERTUSAGE 96
#define VELQUOR_HTMLMAILER_PROP_SSLCERTUSAGEFLAGS 97
#define VELQUOR_HTMLMAILER_PROP_SSLCERTVERSION 98
#define VELQUOR_HTMLMAILER_PROP_SSLCERTSUBJECT 99
#define VELQUOR_HTMLMAILER_PROP_SSLCERTENCODED 100
#define VELQUOR_HTMLMAILER_PROP_SSLENABLED 101 /* bool, false: SSLStartMode is not 3; true chooses mode 0 unless TLS is already asked for, false mode 3 */
#define VELQUOR_HTMLMAILER_PROP_SSLPROVIDER 102 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 103-129: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEFFECTIVEDATE 103
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEXPIRATIONDATE 104
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 105
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINT 106
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA1 107
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTFINGERPRINTSHA256 108
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTISSUER 109
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEY 110
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 111
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 112
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEY 113
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 114
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTPUBLICKEYLENGTH 115
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSERIALNUMBER 116
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSIGNATUREALGORITHM 117
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTORE 118
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTOREPASSWORD 119
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSTORETYPE 120
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSUBJECTALTNAMES 121
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTMD5 122
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA1 123
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTTHUMBPRINTSHA256 124
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTUSAGE 125
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTUSAGEFLAGS 126
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTVERSION 127
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTSUBJECT 128
#define VELQUOR_HTMLMAILER_PROP_SSLSERVERCERTENCODED 129
#define VELQUOR_HTMLMAILER_PROP_SSLSTARTMODE 130 /* int: 0 automatic (STARTTLS on ports 25 and 587, else implicit), 1 implicit, 2 explicit (STARTTLS), 3 none (default) */
#define VELQUOR_HTMLMAILER_PROP_SUBJECT 131 /* text, "": the Subject header, kept encoded */
#define VELQUOR_HTMLMAILER_PROP_TIMEOUT 132 /* int: seconds (milliseconds with TimeoutInMilliseconds; at most 2147483), default 60 */
#define VELQUOR_HTMLMAILER_PROP_USER 133 /* text, "": the login user */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_HTMLMAILER_METHOD_ADDATTACHMENT 2 /* (string fileName): adds the file as an attachment */
#define VELQUOR_HTMLMAILER_METHOD_CALCMESSAGETEXT 3 /* (): MessageText and MessageHTML computed from the HTML again (also with ParseHTML off) */
#define VELQUOR_HTMLMAILER_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_HTMLMAILER_METHOD_CONNECT 5 /* (): connects to MailServer:MailPort, greets (EHLO or HELO), starts TLS and logs in as asked */
#define VELQUOR_HTMLMAILER_METHOD_DISCONNECT 6 /* (): QUIT, then closes the connection */
#define VELQUOR_HTMLMAILER_METHOD_DOEVENTS 7 /* (): one wait step; 0 */
#define VELQUOR_HTMLMAILER_METHOD_INTERRUPT 8 /* (): the running send ends with 301 "Interrupted." */
#define VELQUOR_HTMLMAILER_METHOD_PROCESSQUEUE 9 /* (string folder) -> string: as the SMTP method */
#define VELQUOR_HTMLMAILER_METHOD_QUEUE 10 /* (string folder) -> string: the composed message queued; the file */
#define VELQUOR_HTMLMAILER_METHOD_RESET 11 /* (): every default again; 0, or 1 when the reset failed */
#define VELQUOR_HTMLMAILER_METHOD_RESETHEADERS 12 /* (): the attachments and the message emptied */
#define VELQUOR_HTMLMAILER_METHOD_SEND 13 /* (): compose (related, alternative, images), then MAIL, RCPT, DATA */
#define VELQUOR_HTMLMAILER_METHOD_SENDCOMMAND 14 /* (string command): sends the line; its reply in LastReply */
#define VELQUOR_HTMLMAILER_METHOD_SETMESSAGESTREAM 15 /* (): 306 "This functionality is not yet implemented." */

/* Events. */
#define VELQUOR_HTMLMAILER_EVENT_CONNECTIONSTATUS 1 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_HTMLMAILER_EVENT_ENDTRANSFER 2 /* (int direction): to the server) */
#define VELQUOR_HTMLMAILER_EVENT_ERROR 3 /* (int errorCode, text description) */
#define VELQUOR_HTMLMAILER_EVENT_PITRAIL 4 /* (int direction, text message) */
#define VELQUOR_HTMLMAILER_EVENT_SSLSERVERAUTHENTICATION 5 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_HTMLMAILER_EVENT_SSLSTATUS 6 /* (text message) */
#define VELQUOR_HTMLMAILER_EVENT_STARTTRANSFER 7 /* (int direction) */
#define VELQUOR_HTMLMAILER_EVENT_TRANSFER 8 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones, those of the FileMailer component and
 * of the MIME encoder (283 "File not found: " + path). */
#define VELQUOR_HTMLMAILER_ERR_PROTOCOL 161         /* "SMTP protocol error. " + the reply line + "." */
#define VELQUOR_HTMLMAILER_ERR_NO_SENDER 164        /* "Please specify a sender (From)." */
#define VELQUOR_HTMLMAILER_ERR_NO_RECIPIENT 165     /* "Please specify a recipient (To)." */
#define VELQUOR_HTMLMAILER_ERR_BUSY 166             /* "Busy performing current action." */
#define VELQUOR_HTMLMAILER_ERR_INDEX 169            /* "No images available.", "Invalid image index." or the attachment text (Config) */
#define VELQUOR_HTMLMAILER_ERR_TEMP_FILE 170        /* "Can't create temp file." */
#define VELQUOR_HTMLMAILER_ERR_STORE_TYPE 278       /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_HTMLMAILER_ERR_OPEN_FILE 302        /* "Can't open HTMLFile.", or the queue texts */
#define VELQUOR_HTMLMAILER_ERR_NOT_AVAILABLE 306    /* "This functionality is not available in the Unix edition." or "... not yet implemented." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [SMTP settings] (smtp.h), [FileMailer
 * settings] (filemailer.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(HTMLMailer)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_HTMLMAILER_H */
