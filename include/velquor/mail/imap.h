/* The IMAP component (Velquor_IMAP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_IMAP_H
#define VELQUOR_IMAP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An IMAP4rev1 client: connect with STARTTLS or implicit TLS and one of the
 * logins, mailbox actions (SELECT, EXAMINE, LIST, CREATE, ...), FETCH of
 * message info, headers, text and parts (decoded on the way when asked),
 * SEARCH and SORT, STORE of flags, APPEND, COPY and MOVE, ACLs and IDLE.
 * Every command, reply and note is raised as PITrail, secrets as "******".
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside an indexed property's list: Get "" and 432 with "Invalid index
 * (MailboxListIndex)." and the like (the sizes: 0 with code 0), CheckIndex
 * 280; MessageRecipientType answers 0. Each certificate set has the same 27
 * members in the same order.
 *
 * The methods that talk to the server block until the tagged reply (or
 * Timeout) and return 0 or the code: 311 when the server answers NO or BAD
 * (its reply as the text), 312 while another action runs, 314 without a
 * selected mailbox and 315 with an empty MessageSet where one is needed;
 * besides these, [connection codes]. The untagged responses of one command
 * are bounded: more than 1048576 of them, or 128 MiB, fail with 311, and
 * responses that go on for longer than Timeout (counted from the first, or
 * from the last literal received) with 301; both close the connection. So
 * is what a fetch keeps in memory of a literal: a header literal, or text
 * or a part into Message, announced past 128 MiB fails with 311 at once,
 * before any of it is read, and the header lines of a text
 * (FetchTextAndHeaders) with 311 once they pass 128 MiB; text and parts
 * into LocalFile or a stream are bounded by Timeout only.
 *
 * Config names: [component settings], [socket settings], [connection
 * settings] and the IMAP ones (defaults in parentheses):
 *   "AuthMechanism"             as the property (0)
 *   "AuthorizationIdentity"     the identity to act as (PLAIN) ("")
 *   "AutoDecodeText"            retrieved text is decoded from its transfer
 *                               encoding (False)
 *   "AutoDecodeSubject"         encoded words of subjects are decoded (True)
 *   "FetchOption"               the FETCH items of RetrieveMessageInfo
 *                               ("(FLAGS INTERNALDATE RFC822.SIZE ENVELOPE
 *                               BODYSTRUCTURE)")
 *   "Profile"                   "" or "gmail": FetchOption with the Gmail
 *                               items X-GM-MSGID X-GM-THRID X-GM-LABELS;
 *                               any other value 202 ("")
 *   "AlwaysReturnUIDs"          FETCH, SEARCH and SORT ask for UIDs (False)
 *   "FetchAfterSearch", "RetrieveAfterSearch"  SearchMailbox fetches the
 *                               info of the hits (True)
 *   "OneStepSortSearch"         SORT with the criteria in one command (True)
 *   "FetchTextAndHeaders", "RetrieveTextAndHeaders"  RetrieveMessageText
 *                               fetches the headers too (False)
 *   "IncludeHeaders"            retrieved text and parts start with their
 *                               headers (False)
 *   "UseAttachmentNameParam"    a part's file name may come from its
 *                               Content-Type name parameter (True)
 *   "UTF7MailboxNames"          mailbox names go in modified UTF-7 (True)
 *   "EnableIMAPIDLE"            SendCommand("IDLE") waits as StartIdle (False)
 *   "IsIDLING"                  query: "True" while IDLE runs
 *   "SendIDCommand"             Connect sends ID (False)
 *   "AppendToMailboxDateTime"   the date AppendToMailbox gives ("": none)
 *   "MessageSizeLong"           the size MessageSize was last set to from
 *                               a FETCH, as a 64-bit number (0)
 *   "FetchMessageInfoResp"      a value is parsed as a FETCH response (no
 *                               events); a query gives the last one
 *   "FetchMessageMIMEPartHeaders"  a value is a part id: its MIME headers
 *                               are fetched and answered
 *   "CharsetMode"               as [component settings]
 * Gmail (servers with X-GM-EXT-1, else 635):
 *   "GmailMessageLabels", "GmailMessageId", "GmailMessageThreadId"  the
 *                               labels, id and thread id of the last
 *                               message fetched ("")
 *   "GmailSearchCriteriaString", "GmailSearchCriteriaId",
 *   "GmailSearchCriteriaThreadId", "GmailSearchCriteriaLabels"  search by
 *                               X-GM-RAW, X-GM-MSGID, X-GM-THRID, X-GM-LABELS
 *                               ("")
 *   "GmailAddMessageLabels=labels"  STORE +X-GM-LABELS on MessageSet (630
 *                               with no labels)
 *   "GmailResetMessageLabels", "GmailUnsetMessageLabels"  query: STORE
 *                               X-GM-LABELS or -X-GM-LABELS with
 *                               "GmailMessageLabels"
 *   "GmailId(i)", "GmailThreadId(i)", "GmailLabels(i)"  query: those of the
 *                               MessageInfo entry i ("" for a bad index)
 *
 * Calls from a handler. From an event of an action, every other action is
 * refused with 312 before anything changes, Disconnect (LOGOUT) included
 * (Interrupt, and the ending of IDLE, excepted); Reset there follows once
 * the action has returned, which then fails with 301 "Interrupted."
 * (common.h, "Calls from a handler").
 */
#define VELQUOR_IMAP_PROP_AUTHMECHANISM 1 /* int, 0: 0 LOGIN, 1 CRAM-MD5, 2 NTLM, 3 none (no login), 4 PLAIN, 5 DIGEST-MD5, 7 XOAUTH2 (Password holds the token); 6 (Kerberos) is refused with 306 */
#define VELQUOR_IMAP_PROP_AUTODECODEPARTS 2 /* bool, false: parts are decoded from their transfer encoding as they arrive; a Set also sets "AutoDecodeText" */
#define VELQUOR_IMAP_PROP_CONNECTED 3 /* bool, read only: the connection stands */
#define VELQUOR_IMAP_PROP_ENDBYTE 4 /* int64, 0: the last byte of a partial fetch (0: to the end); a Set other than 0 while StartByte is 0 sets StartByte to 1. The range applies to RetrieveMessagePart, and to RetrieveMessageText only with PeekMode (then over the whole message, headers included: BODY.PEEK[]<...>); never to RetrieveMessageHeaders */
/* 5-10: the [firewall] properties. */
#define VELQUOR_IMAP_PROP_FIREWALLAUTODETECT 5 /* bool: a Set is accepted and changes nothing */
#define VELQUOR_IMAP_PROP_FIREWALLTYPE 6 /* int: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_IMAP_PROP_FIREWALLHOST 7 /* text: the proxy's name or address ([firewall]) */
#define VELQUOR_IMAP_PROP_FIREWALLPASSWORD 8 /* text: the proxy password ([firewall]) */
#define VELQUOR_IMAP_PROP_FIREWALLPORT 9 /* int: the proxy port ([firewall]) */
#define VELQUOR_IMAP_PROP_FIREWALLUSER 10 /* text: the proxy user ([firewall]) */
#define VELQUOR_IMAP_PROP_IDLE 11 /* bool, read only: no action runs (true) */
#define VELQUOR_IMAP_PROP_LASTREPLY 12 /* text, read only: the last reply line of the server */
#define VELQUOR_IMAP_PROP_LOCALFILE 13 /* text, "": the file that retrieved text and parts go to ("": Message); a Set drops the message stream */
#define VELQUOR_IMAP_PROP_LOCALHOST 14 /* text: the local address to bind (the machine's name until set) */
#define VELQUOR_IMAP_PROP_MAILBOX 15 /* text, "Inbox": the mailbox of the mailbox actions, the target of CopyToMailbox and MoveToMailbox, the pattern of ListMailboxes */
#define VELQUOR_IMAP_PROP_MAILBOXFLAGS 16 /* text, read only: the FLAGS of the selected mailbox */
#define VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT 17 /* int, read only: entries of the last LIST or LSUB */
#define VELQUOR_IMAP_PROP_MAILBOXLISTFLAGS 18 /* text, read only, indexed 0..MailboxListCount-1: the entry's flags */
#define VELQUOR_IMAP_PROP_MAILBOXLISTNAME 19 /* text, read only, indexed: the mailbox name */
#define VELQUOR_IMAP_PROP_MAILBOXLISTSEPARATOR 20 /* text, read only, indexed: the hierarchy separator */
#define VELQUOR_IMAP_PROP_MAILPORT 21 /* int, 143: the server port (993 for implicit TLS) */
#define VELQUOR_IMAP_PROP_MAILSERVER 22 /* text, "": the server's name or address */
#define VELQUOR_IMAP_PROP_MESSAGE 23 /* bytes, "": the retrieved text or part, or the message AppendToMailbox sends */
#define VELQUOR_IMAP_PROP_MESSAGECONTENTENCODING 24 /* text, read only: Content-Transfer-Encoding of the last message fetched */
#define VELQUOR_IMAP_PROP_MESSAGECONTENTTYPE 25 /* text, read only: its Content-Type */
#define VELQUOR_IMAP_PROP_MESSAGECOUNT 26 /* int, read only: messages of the selected mailbox (EXISTS) */
#define VELQUOR_IMAP_PROP_MESSAGEDATE 27 /* text, read only: the Date of the last message fetched */
#define VELQUOR_IMAP_PROP_MESSAGEDELIVERYTIME 28 /* text, read only: its INTERNALDATE */
#define VELQUOR_IMAP_PROP_MESSAGEFLAGS 29 /* text, "": the flags of the last message fetched; the flags that the flag methods and AppendToMailbox send */
#define VELQUOR_IMAP_PROP_MESSAGEFROM 30 /* text, read only: its From */
#define VELQUOR_IMAP_PROP_MESSAGEHEADERCOUNT 31 /* int, 0: headers of the last fetch (or for AppendToMailbox); a Set sets their number (new ones empty); 435 above 1073741823 */
#define VELQUOR_IMAP_PROP_MESSAGEHEADERFIELD 32 /* text, indexed 0..MessageHeaderCount-1: the header's name */
#define VELQUOR_IMAP_PROP_MESSAGEHEADERVALUE 33 /* text, indexed: the header's value */
#define VELQUOR_IMAP_PROP_MESSAGEHEADERSSTRING 34 /* text: the headers as one text; a Set parses it into the headers */
#define VELQUOR_IMAP_PROP_MESSAGEID 35 /* text, read only: the sequence number (UID with UIDMode) of the last message fetched */
#define VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT 36 /* int, read only: entries of the last RetrieveMessageInfo */
#define VELQUOR_IMAP_PROP_MESSAGEINFODATE 37 /* text, read only, indexed 0..MessageInfoCount-1: the entry's date */
#define VELQUOR_IMAP_PROP_MESSAGEINFOFLAGS 38 /* text, read only, indexed: its flags */
#define VELQUOR_IMAP_PROP_MESSAGEINFOFROM 39 /* text, read only, indexed: its From */
#define VELQUOR_IMAP_PROP_MESSAGEINFOMESSAGEID 40 /* text, read only, indexed: its number (UID with UIDMode) */
#define VELQUOR_IMAP_PROP_MESSAGEINFOSIZE 41 /* int64, read only, indexed: its size in bytes: RFC822.SIZE as the FETCH gives it (without it, a single part's body size) */
#define VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT 42 /* text, read only, indexed: its subject */
#define VELQUOR_IMAP_PROP_MESSAGEINREPLYTO 43 /* text, read only: In-Reply-To of the last message fetched */
#define VELQUOR_IMAP_PROP_MESSAGENETID 44 /* text, read only: its Message-ID */
#define VELQUOR_IMAP_PROP_MESSAGEPARTCOUNT 45 /* int, read only: parts of the last BODYSTRUCTURE */
#define VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTDISPOSITION 46 /* text, read only, indexed 0..MessagePartCount-1: the part's Content-Disposition */
#define VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTENCODING 47 /* text, read only, indexed: its transfer encoding */
#define VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTID 48 /* text, read only, indexed: its Content-ID */
#define VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTTYPE 49 /* text, read only, indexed: its type */
#define VELQUOR_IMAP_PROP_MESSAGEPARTFILENAME 50 /* text, read only, indexed: its file name (name parameter with "UseAttachmentNameParam") */
#define VELQUOR_IMAP_PROP_MESSAGEPARTID 51 /* text, read only, indexed: its id for RetrieveMessagePart ("1", "1.2" ...) */
#define VELQUOR_IMAP_PROP_MESSAGEPARTMULTIPARTMODE 52 /* text, read only, indexed: the subtype of a multipart part */
#define VELQUOR_IMAP_PROP_MESSAGEPARTPARAMETERS 53 /* text, read only, indexed: its Content-Type parameters */
#define VELQUOR_IMAP_PROP_MESSAGEPARTSIZE 54 /* int64, read only, indexed: its size in bytes */
#define VELQUOR_IMAP_PROP_MESSAGERECIPIENTCOUNT 55 /* int, read only: recipients of the last envelope */
#define VELQUOR_IMAP_PROP_MESSAGERECIPIENTADDRESS 56 /* text, read only, indexed 0..MessageRecipientCount-1: the address */
#define VELQUOR_IMAP_PROP_MESSAGERECIPIENTNAME 57 /* text, read only, indexed: the name */
#define VELQUOR_IMAP_PROP_MESSAGERECIPIENTOPTIONS 58 /* text, read only, indexed: "" */
#define VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE 59 /* int, read only, indexed: 0 To, 1 Cc, 2 Bcc; 0 past the end */
#define VELQUOR_IMAP_PROP_MESSAGEREPLYTO 60 /* text, read only: Reply-To of the last message fetched */
#define VELQUOR_IMAP_PROP_MESSAGESENDER 61 /* text, read only: its Sender */
#define VELQUOR_IMAP_PROP_MESSAGESET 62 /* text, "": the messages an action works on ("1", "1:5", "2,4,7:*"; UIDs with UIDMode); SearchMailbox leaves it empty (the hits are MessageInfo entries) */
#define VELQUOR_IMAP_PROP_MESSAGESIZE 63 /* int64, read only: the size of the last message whose info was fetched (RetrieveMessageInfo, SearchMailbox with FetchAfterSearch; of a MessageSet of many, the last answered): RFC822.SIZE as the FETCH gives it (without it, a single part's body size). RetrieveMessageText, RetrieveMessageHeaders and RetrieveMessagePart ask no size and leave it (RetrieveMessagePart with AutoDecodeParts fetches the info first); each message's size is its MessageInfoSize */
#define VELQUOR_IMAP_PROP_MESSAGESUBJECT 64 /* text, read only: its subject (decoded with "AutoDecodeSubject") */
#define VELQUOR_IMAP_PROP_MESSAGETEXT 65 /* text, "": Message as a text */
#define VELQUOR_IMAP_PROP_OVERWRITE 66 /* bool, false: a retrieval may replace an existing LocalFile (else 318) */
#define VELQUOR_IMAP_PROP_PASSWORD 67 /* text, "": the password (the token for XOAUTH2) */
#define VELQUOR_IMAP_PROP_PEEKMODE 68 /* bool, false: fetches use BODY.PEEK, which leaves \Seen unset */
#define VELQUOR_IMAP_PROP_RECENTMESSAGECOUNT 69 /* int, read only: RECENT of the selected mailbox */
#define VELQUOR_IMAP_PROP_SORTCRITERIA 70 /* text, "": SORT criteria ("REVERSE DATE" ...); when set, SearchMailbox sorts (SORT) and RetrieveMessageInfo of an empty MessageSet fetches the sorted set */
/* 71-97: SSLAcceptServerCert, a [certificate] set: the server certificate
 * taken without the checks. */
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 71
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 72
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 73
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 74
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 75
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 76
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTISSUER 77
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 78
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 79
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 80
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 81
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 82
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 83
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 84
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 85
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSTORE 86
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 87
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSTORETYPE 88
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 89
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 90
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 91
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 92
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTUSAGE 93
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 94
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTVERSION 95
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSUBJECT 96
#define VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTENCODED 97
/* 98-124: SSLCert, a [certificate] set: the client's own certificate. */
#define VELQUOR_IMAP_PROP_SSLCERTEFFECTIVEDATE 98
#define VELQUOR_IMAP_PROP_SSLCERTEXPIRATIONDATE 99
#define VELQUOR_IMAP_PROP_SSLCERTEXTENDEDKEYUSAGE 100
#define VELQUOR_IMAP_PROP_SSLCERTFINGERPRINT 101
#define VELQUOR_IMAP_PROP_SSLCERTFINGERPRINTSHA1 102
#define VELQUOR_IMAP_PROP_SSLCERTFINGERPRINTSHA256 103
#define VELQUOR_IMAP_PROP_SSLCERTISSUER 104
#define VELQUOR_IMAP_PROP_SSLCERTPRIVATEKEY 105
#define VELQUOR_IMAP_PROP_SSLCERTPRIVATEKEYAVAILABLE 106
#define VELQUOR_IMAP_PROP_SSLCERTPRIVATEKEYCONTAINER 107
#define VELQUOR_IMAP_PROP_SSLCERTPUBLICKEY 108
#define VELQUOR_IMAP_PROP_SSLCERTPUBLICKEYALGORITHM 109
#define VELQUOR_IMAP_PROP_SSLCERTPUBLICKEYLENGTH 110
#define VELQUOR_IMAP_PROP_SSLCERTSERIALNUMBER 111
#define VELQUOR_IMAP_PROP_SSLCERTSIGNATUREALGORITHM 112
#define VELQUOR_IMAP_PROP_SSLCERTSTORE 113
#define VELQUOR_IMAP_PROP_SSLCERTSTOREPASSWORD 114
#define VELQUOR_IMAP_PROP_SSLCERTSTORETYPE 115
#define VELQUOR_IMAP_PROP_SSLCERTSUBJECTALTNAMES 116
#define VELQUOR_IMAP_PROP_SSLCERTTHUMBPRINTMD5 117
#define VELQUOR_IMAP_PROP_SSLCERTTHUMBPRINTSHA1 118
#define VELQUOR_IMAP_PROP_SSLCERTTHUMBPRINTSHA256 119
#define VELQUOR_IMAP_PROP_SSLCERTUSAGE 120
#define VELQUOR_IMAP_PROP_SSLCERTUSAGEFLAGS 121
#define VELQUOR_IMAP_PROP_SSLCERTVERSION 122
#define VELQUOR_IMAP_PROP_SSLCERTSUBJECT 123
#define VELQUOR_IMAP_PROP_SSLCERTENCODED 124
#define VELQUOR_IMAP_PROP_SSLENABLED 125 /* bool, false: SSLStartMode is not 3; true sets 0 (automatic), false 3 (none) */
#define VELQUOR_IMAP_PROP_SSLPROVIDER 126 /* int, 0: the TLS provider ([TLS]) */
/* 127-153: SSLServerCert, a [certificate] set, read only: the server's
 * certificate. */
#define VELQUOR_IMAP_PROP_SSLSERVERCERTEFFECTIVEDATE 127
#define VELQUOR_IMAP_PROP_SSLSERVERCERTEXPIRATIONDATE 128
#define VELQUOR_IMAP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 129
#define VELQUOR_IMAP_PROP_SSLSERVERCERTFINGERPRINT 130
#define VELQUOR_IMAP_PROP_SSLSERVERCERTFINGERPRINTSHA1 131
#define VELQUOR_IMAP_PROP_SSLSERVERCERTFINGERPRINTSHA256 132
#define VELQUOR_IMAP_PROP_SSLSERVERCERTISSUER 133
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPRIVATEKEY 134
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 135
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 136
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPUBLICKEY 137
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 138
#define VELQUOR_IMAP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 139
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSERIALNUMBER 140
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 141
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSTORE 142
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSTOREPASSWORD 143
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSTORETYPE 144
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSUBJECTALTNAMES 145
#define VELQUOR_IMAP_PROP_SSLSERVERCERTTHUMBPRINTMD5 146
#define VELQUOR_IMAP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 147
#define VELQUOR_IMAP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 148
#define VELQUOR_IMAP_PROP_SSLSERVERCERTUSAGE 149
#define VELQUOR_IMAP_PROP_SSLSERVERCERTUSAGEFLAGS 150
#define VELQUOR_IMAP_PROP_SSLSERVERCERTVERSION 151
#define VELQUOR_IMAP_PROP_SSLSERVERCERTSUBJECT 152
#define VELQUOR_IMAP_PROP_SSLSERVERCERTENCODED 153
#define VELQUOR_IMAP_PROP_SSLSTARTMODE 154 /* int, 3: 0 automatic (STARTTLS on port 143, else implicit), 1 implicit, 2 explicit (STARTTLS), 3 none ([TLS]) */
#define VELQUOR_IMAP_PROP_STARTBYTE 155 /* int64, 0: the first byte of a partial fetch (1-based); 0 the whole; where the range applies: EndByte */
#define VELQUOR_IMAP_PROP_TIMEOUT 156 /* int, 60: seconds (ms with "TimeoutInMilliseconds"; at most 2147483) a call waits; 0 returns at once, the work goes on in DoEvents */
#define VELQUOR_IMAP_PROP_UIDMODE 157 /* bool, false: MessageSet and the ids are UIDs (UID FETCH, UID STORE ...); a change while an action runs is refused with 312 */
#define VELQUOR_IMAP_PROP_UIDVALIDITY 158 /* text, read only: UIDVALIDITY of the selected mailbox */
#define VELQUOR_IMAP_PROP_USER 159 /* text, "": the login name */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_IMAP_METHOD_ADDMESSAGEFLAGS 2 /* (string flags): STORE +FLAGS of MessageSet ("\Seen \Flagged" ...) */
#define VELQUOR_IMAP_METHOD_APPENDTOMAILBOX 3 /* (): APPEND of Message (with the headers, MessageFlags and "AppendToMailboxDateTime") to Mailbox */
#define VELQUOR_IMAP_METHOD_CHECKMAILBOX 4 /* (): CHECK */
#define VELQUOR_IMAP_METHOD_CLOSEMAILBOX 5 /* (): CLOSE: expunges and leaves the selected mailbox */
#define VELQUOR_IMAP_METHOD_CONFIG 6 /* (string "Name=Value" or "Name") -> string: the settings above, then [connection settings] */
#define VELQUOR_IMAP_METHOD_CONNECT 7 /* (): connects (TLS as SSLStartMode says), logs in with AuthMechanism, sends ID with "SendIDCommand" */
#define VELQUOR_IMAP_METHOD_COPYTOMAILBOX 8 /* (): COPY of MessageSet to Mailbox */
#define VELQUOR_IMAP_METHOD_CREATEMAILBOX 9 /* (): CREATE Mailbox */
#define VELQUOR_IMAP_METHOD_DELETEFROMMAILBOX 10 /* (): STORE +FLAGS (\Deleted) of MessageSet */
#define VELQUOR_IMAP_METHOD_DELETEMAILBOX 11 /* (): DELETE Mailbox */
#define VELQUOR_IMAP_METHOD_DELETEMAILBOXACL 12 /* (string user): DELETEACL of Mailbox for user */
#define VELQUOR_IMAP_METHOD_DISCONNECT 13 /* (): LOGOUT, then closes the connection */
#define VELQUOR_IMAP_METHOD_DOEVENTS 14 /* (): one wait step of "SelectWaitMillis"; 0 */
#define VELQUOR_IMAP_METHOD_EXAMINEMAILBOX 15 /* (): EXAMINE Mailbox (read only) */
#define VELQUOR_IMAP_METHOD_EXPUNGEMAILBOX 16 /* (): EXPUNGE */
#define VELQUOR_IMAP_METHOD_GETMAILBOXACL 17 /* (): GETACL of Mailbox: a MailboxACL event per entry */
#define VELQUOR_IMAP_METHOD_INTERRUPT 18 /* (): the running action ends with 301 "Interrupted." */
#define VELQUOR_IMAP_METHOD_LISTMAILBOXES 19 /* (): LIST "" Mailbox (a pattern with * and %): a MailboxList event and entry per mailbox */
#define VELQUOR_IMAP_METHOD_LISTSUBSCRIBEDMAILBOXES 20 /* (): LSUB "" Mailbox, as ListMailboxes */
#define VELQUOR_IMAP_METHOD_LOCALIZEDATE 21 /* (string date) -> string: an RFC 822 date as local time text */
#define VELQUOR_IMAP_METHOD_MOVETOMAILBOX 22 /* (): MOVE of MessageSet to Mailbox (COPY and STORE \Deleted where the server has no MOVE) */
#define VELQUOR_IMAP_METHOD_NOOP 23 /* (): NOOP (the server's news arrive as events and counts) */
#define VELQUOR_IMAP_METHOD_RENAMEMAILBOX 24 /* (string newName): RENAME Mailbox to newName */
#define VELQUOR_IMAP_METHOD_RESET 25 /* (): every property and setting back to its default; 0, 1 when that failed */
#define VELQUOR_IMAP_METHOD_RESETMESSAGEFLAGS 26 /* (): STORE FLAGS of MessageSet with MessageFlags */
#define VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEHEADERS 27 /* (): FETCH of the headers of MessageSet: a Header event and a MessageHeader entry per header */
#define VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO 28 /* (): FETCH of "FetchOption" for MessageSet: a MessageInfo event and entry per message, and the MessagePart events of each structure */
#define VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPART 29 /* (string partId): FETCH of the part (decoded with AutoDecodeParts; the byte range of StartByte and EndByte when set) into Message, LocalFile or the stream */
#define VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPARTHEADERS 30 /* (string partId): FETCH of the part's MIME headers (Header events) */
#define VELQUOR_IMAP_METHOD_RETRIEVEMESSAGETEXT 31 /* (): FETCH of the text into Message, LocalFile or the stream; with PeekMode and a byte range (StartByte, EndByte) the range of the whole message */
#define VELQUOR_IMAP_METHOD_SEARCHMAILBOX 32 /* (string criteria): SEARCH (SORT with SortCriteria) of the hits: with "FetchAfterSearch" (the default) their info is fetched (MessageInfo events and entries), else each hit becomes a MessageInfo entry with its id alone (no event); MessageSet is empty afterwards either way */
#define VELQUOR_IMAP_METHOD_SELECTMAILBOX 33 /* (): SELECT Mailbox: MessageCount, RecentMessageCount, MailboxFlags, UIDValidity */
#define VELQUOR_IMAP_METHOD_SENDCOMMAND 34 /* (string command): sends the command with a tag; its tagged reply in LastReply, the lines as PITrail; 311 unless OK */
#define VELQUOR_IMAP_METHOD_SETMAILBOXACL 35 /* (string user, string rights): SETACL of Mailbox */
#define VELQUOR_IMAP_METHOD_SETMESSAGESTREAM 36 /* (pointer stream): retrieved text and parts go to a stream instead of Message: 0 none, 1 the host sink's stream events 500-509, else a stream object (Velquor_Stream); empties LocalFile */
#define VELQUOR_IMAP_METHOD_STARTIDLE 37 /* (): SELECT of Mailbox, then IDLE; returns at once (0, or 311 when the server has no IDLE), and the untagged lines then come as IdleInfo events from DoEvents and every other wait until StopIdle or an IdleInfo cancel ends it */
#define VELQUOR_IMAP_METHOD_STOPIDLE 38 /* (): DONE: ends IDLE */
#define VELQUOR_IMAP_METHOD_SUBSCRIBEMAILBOX 39 /* (): SUBSCRIBE Mailbox */
#define VELQUOR_IMAP_METHOD_UNSETMESSAGEFLAGS 40 /* (): STORE -FLAGS of MessageSet with MessageFlags */
#define VELQUOR_IMAP_METHOD_UNSUBSCRIBEMAILBOX 41 /* (): UNSUBSCRIBE Mailbox */

/* Events. */
#define VELQUOR_IMAP_EVENT_CONNECTIONSTATUS 1 /* (text connectionEvent, int statusCode, text description): a step of the connection */
#define VELQUOR_IMAP_EVENT_ENDTRANSFER 2 /* (int direction): a transfer ended: 0 client to server, 1 server to client */
#define VELQUOR_IMAP_EVENT_ERROR 3 /* (int errorCode, text description): an error outside a call's result */
#define VELQUOR_IMAP_EVENT_HEADER 4 /* (text field, text value): one header of a fetch */
#define VELQUOR_IMAP_EVENT_IDLEINFO 5 /* (text message, bool& cancel): an untagged line during IDLE; cancel true ends it */
#define VELQUOR_IMAP_EVENT_MAILBOXACL 6 /* (text mailbox, text user, text rights): one entry of GetMailboxACL */
#define VELQUOR_IMAP_EVENT_MAILBOXLIST 7 /* (text mailbox, text separator, text flags): one mailbox of a LIST or LSUB */
#define VELQUOR_IMAP_EVENT_MESSAGEINFO 8 /* (text messageId, text subject, text messageDate, text from, text flags, int64& size): one message of RetrieveMessageInfo */
#define VELQUOR_IMAP_EVENT_MESSAGEPART 9 /* (text partId, int64& size, text contentType, text fileName, text contentEncoding, text parameters, text multipartMode, text contentId, text contentDisposition): one part of a structure */
#define VELQUOR_IMAP_EVENT_PITRAIL 10 /* (int direction, text message): a line: 0 client, 1 server, 2 information; secrets as "******" */
#define VELQUOR_IMAP_EVENT_SSLSERVERAUTHENTICATION 11 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept): the server's certificate ([TLS]) */
#define VELQUOR_IMAP_EVENT_SSLSTATUS 12 /* (text message): a step of the TLS handshake */
#define VELQUOR_IMAP_EVENT_STARTTRANSFER 13 /* (int direction): a transfer starts (directions of EndTransfer) */
#define VELQUOR_IMAP_EVENT_TRANSFER 14 /* (int direction, int64& bytesTransferred, int percentDone, text text): a block of a transfer */

/* Result codes. */
#define VELQUOR_IMAP_ERR_PROTOCOL 311 /* the server's completion was not OK; an operand with CR or LF; a line past 1 MiB, a literal length past 2^63-1, a structure nested deeper than 100 parts */
#define VELQUOR_IMAP_ERR_BUSY 312 /* "Busy performing current action."; a change of UIDMode while an action runs */
#define VELQUOR_IMAP_ERR_INVALID_ACTION 313 /* "Invalid action." (an action number the engine does not have) */
#define VELQUOR_IMAP_ERR_NO_MAILBOX 314 /* no mailbox selected */
#define VELQUOR_IMAP_ERR_NO_MESSAGESET 315 /* MessageSet is empty */
#define VELQUOR_IMAP_ERR_FILE_EXISTS 318 /* LocalFile exists and Overwrite is off */
#define VELQUOR_IMAP_ERR_NOT_AVAILABLE 306 /* "This functionality is not available in the Unix edition." */
#define VELQUOR_IMAP_ERR_NO_LABELS 630 /* no Gmail labels given */
#define VELQUOR_IMAP_ERR_NO_GMAIL 635 /* a Gmail extension asked of a server without X-GM-EXT-1 */

VELQUOR_DECLARE_COMPONENT(IMAP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_IMAP_H */
