/* The XMPP component (Velquor_XMPP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_XMPP_H
#define VELQUOR_XMPP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An instant-messaging client: connect opens the XML stream (STARTTLS or
 * direct TLS, SASL or the legacy IQ login, zlib compression when asked),
 * binds the resource, fetches the roster and announces presence. Messages,
 * presence, roster pushes, IQs and file offers raise their events from
 * inside the wait of any operation or from doEvents. Files go over in-band
 * bytestreams. Every stanza is raised as PITrail, passwords as "******".
 * A received stream that can no longer be read (not well formed, a DTD, a
 * stanza over 4 MiB, nesting deeper than 128, an unknown top-level
 * element) is over, at login as after it: this side's stream closes (with
 * the stream error restricted-xml or policy-violation for a DTD or the
 * nesting), Error comes with 603 and its text (not after a stream error
 * of the server's, which raised its own 600 when it came), and the
 * connection closes (Disconnected); what the server sent after it is
 * dropped. The server's closing tag ends the stream and the connection
 * the same way, without Error. Until the next login nothing is sent on
 * such a stream: a stanza fails with 603 and its text (601 "Server
 * disconnected." while the connection is still open, else the
 * connection's not-connected code).
 *
 * Properties (Get also takes the number + 10000 and + 20000). Read only
 * (Set -1): BuddyCount, BuddyGroup, BuddyId, BuddyRealName,
 * BuddySubscription, Connected, Presence, Status, the SSLServerCert
 * members and every SSLAcceptServerCert and SSLCert member but Store,
 * StorePassword, StoreType, Subject and Encoded. A Buddy index outside the
 * roster: Get "" with 432 "Invalid Buddy index", Set 432, CheckIndex 280;
 * a UserInfo index outside the list: 432 "Invalid UserInfo index.".
 *
 * Config names beside those of every socket component (common.h):
 *   "AccessToken", "FacebookAccessToken"  one token of the token mechanisms
 *   "AuthDomain"                  as the property
 *   "AuthorizationIdentity"       the SASL authorization identity
 *   "BlockSize"                   raw bytes per file-transfer block (4096)
 *   "BuddyRealName[i]"            query only (202 on a set)
 *   "ClientId", "FacebookAppId"   one client id of the token mechanisms
 *   "DefaultAuthMethods"          methods tried when the server lists none
 *                                 ("AuthIQ/Plaintext,AuthIQ/Digest")
 *   "Domain"                      as UserDomain
 *   "EnableMessageDeliveryReceipts"  request and answer receipts (False)
 *   "EscapeNameAndGroup"          roster names and groups escaped (True); False: taken as escaped already, and one holding '<', a quote or a control byte fails with 603
 *   "FireAsMessage"               error codes raised as MessageIn too ("503,404")
 *   "IgnorePresence"              send no presence at all (False)
 *   "IgnoreSubscriptionRequests"  subscription requests are not answered (False)
 *   "MessageDeliveryReceiptId"    query only, during MessageIn: the receipt's id
 *   "MessageId"                   the id counter; the next id is the value + 1
 *   "MessageXML"                  query only, during MessageIn: the stanza
 *   "Overwrite"                   received files replace existing ones (False)
 *   "ParseHTML"                   MessageHTML is converted to MessageText (False)
 *   "RetrieveRoster"              the login fetches the roster (True)
 *   "SendSubscriptionResponse"    subscribe requests raise SubscriptionRequest (True)
 *   "ServerDomain"                as the property
 *   "UseCompression"              zlib stream compression when offered (False)
 *   "UserInfoList"                query only: the UserInfo indexes, blank separated
 *
 * Calls from a handler. ConnectTo and Connect from an event of a login are
 * refused with 143 before anything changes; SSLStartMode set to the mode it
 * has keeps IMPort (only a change of the mode sets the port). Reset from an
 * event follows once the call has returned, which then fails with 301
 * "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_XMPP_PROP_AUTHDOMAIN 1 /* text, "": the domain of NTLM and DIGEST-MD5 logins */
#define VELQUOR_XMPP_PROP_AUTHMETHODS 2 /* text, "*": the methods to try, "*" for all, or names joined by "," */
#define VELQUOR_XMPP_PROP_BUDDYCOUNT 3 /* int, read only: the roster entries */
#define VELQUOR_XMPP_PROP_BUDDYGROUP 4 /* text, read only, indexed: the groups of buddy i joined by "," */
#define VELQUOR_XMPP_PROP_BUDDYID 5 /* text, read only, indexed: the JID of buddy i */
#define VELQUOR_XMPP_PROP_BUDDYNICKNAME 6 /* text, indexed: a local name for buddy i (not sent to the server) */
#define VELQUOR_XMPP_PROP_BUDDYREALNAME 7 /* text, read only, indexed: the roster name of buddy i */
#define VELQUOR_XMPP_PROP_BUDDYSUBSCRIPTION 8 /* int, read only, indexed: 0 none, 1 to, 2 from, 3 both, 4 remove */
#define VELQUOR_XMPP_PROP_CONNECTED 9 /* bool, read only: the stream's connection is usable */
#define VELQUOR_XMPP_PROP_FIREWALLAUTODETECT 10 /* bool, false: always false ([firewall]) */
#define VELQUOR_XMPP_PROP_FIREWALLTYPE 11 /* int, 0: the proxy type ([firewall]) */
#define VELQUOR_XMPP_PROP_FIREWALLHOST 12 /* text, "": the proxy's name or address ([firewall]) */
#define VELQUOR_XMPP_PROP_FIREWALLPASSWORD 13 /* text, "": the proxy password ([firewall]) */
#define VELQUOR_XMPP_PROP_FIREWALLPORT 14 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_XMPP_PROP_FIREWALLUSER 15 /* text, "": the proxy user ([firewall]) */
#define VELQUOR_XMPP_PROP_IMPORT 16 /* int, 5222: the server port (5222; 5223 with SSLStartMode 1) */
#define VELQUOR_XMPP_PROP_IMSERVER 17 /* text, "": the server to connect to */
#define VELQUOR_XMPP_PROP_LOCALDIRECTORY 18 /* text, "": where received files are written (empty: not written); a name that leads out of it, also through a symbolic link, or whose last part is a link is not written */
#define VELQUOR_XMPP_PROP_LOCALFILE 19 /* text, "": the file that sendFile offers */
#define VELQUOR_XMPP_PROP_LOCALHOST 20 /* text: the local address to bind */
#define VELQUOR_XMPP_PROP_MESSAGEHTML 21 /* text, "": the HTML part of the next message (converted to MessageText with "ParseHTML") */
#define VELQUOR_XMPP_PROP_MESSAGEOTHERDATA 22 /* text, "": XML appended to the next message as it is */
#define VELQUOR_XMPP_PROP_MESSAGESUBJECT 23 /* text, "": the subject of the next message, escaped as character data */
#define VELQUOR_XMPP_PROP_MESSAGETEXT 24 /* text, "": the body of the next message, escaped as character data */
#define VELQUOR_XMPP_PROP_MESSAGETHREAD 25 /* text, "": the thread of the next message, escaped as character data */
#define VELQUOR_XMPP_PROP_MESSAGETYPE 26 /* int, 0: 0 normal, 1 chat, 2 groupchat, 3 headline, 4 error */
#define VELQUOR_XMPP_PROP_PASSWORD 27 /* text, "": the login password */
#define VELQUOR_XMPP_PROP_PRESENCE 28 /* int, read only: the own presence code (changePresence) */
#define VELQUOR_XMPP_PROP_RESOURCE 29 /* text, "Velquor XMPP Agent": the own resource ("Velquor XMPP Agent"); refused while connected (602) */
#define VELQUOR_XMPP_PROP_SERVERDOMAIN 30 /* text, "": the stream's domain; reads IMServer when empty */
/* 31-57: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 31
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 32
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 33
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 34
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 35
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 36
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTISSUER 37
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 38
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 39
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 40
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 41
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 42
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 43
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 44
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 45
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSTORE 46
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 47
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSTORETYPE 48
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 49
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 50
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 51
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 52
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTUSAGE 53
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 54
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTVERSION 55
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTSUBJECT 56
#define VELQUOR_XMPP_PROP_SSLACCEPTSERVERCERTENCODED 57
/* 58-84: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_XMPP_PROP_SSLCERTEFFECTIVEDATE 58
#define VELQUOR_XMPP_PROP_SSLCERTEXPIRATIONDATE 59
#define VELQUOR_XMPP_PROP_SSLCERTEXTENDEDKEYUSAGE 60
#define VELQUOR_XMPP_PROP_SSLCERTFINGERPRINT 61
#define VELQUOR_XMPP_PROP_SSLCERTFINGERPRINTSHA1 62
#define VELQUOR_XMPP_PROP_SSLCERTFINGERPRINTSHA256 63
#define VELQUOR_XMPP_PROP_SSLCERTISSUER 64
#define VELQUOR_XMPP_PROP_SSLCERTPRIVATEKEY 65
#define VELQUOR_XMPP_PROP_SSLCERTPRIVATEKEYAVAILABLE 66
#define VELQUOR_XMPP_PROP_SSLCERTPRIVATEKEYCONTAINER 67
#define VELQUOR_XMPP_PROP_SSLCERTPUBLICKEY 68
#define VELQUOR_XMPP_PROP_SSLCERTPUBLICKEYALGORITHM 69
#define VELQUOR_XMPP_PROP_SSLCERTPUBLICKEYLENGTH 70
#define VELQUOR_XMPP_PROP_SSLCERTSERIALNUMBER 71
#define VELQUOR_XMPP_PROP_SSLCERTSIGNATUREALGORITHM 72
#define VELQUOR_XMPP_PROP_SSLCERTSTORE 73
#define VELQUOR_XMPP_PROP_SSLCERTSTOREPASSWORD 74
#define VELQUOR_XMPP_PROP_SSLCERTSTORETYPE 75
#define VELQUOR_XMPP_PROP_SSLCERTSUBJECTALTNAMES 76
#define VELQUOR_XMPP_PROP_SSLCERTTHUMBPRINTMD5 77
#define VELQUOR_XMPP_PROP_SSLCERTTHUMBPRINTSHA1 78
#define VELQUOR_XMPP_PROP_SSLCERTTHUMBPRINTSHA256 79
#define VELQUOR_XMPP_PROP_SSLCERTUSAGE 80
#define VELQUOR_XMPP_PROP_SSLCERTUSAGEFLAGS 81
#define VELQUOR_XMPP_PROP_SSLCERTVERSION 82
#define VELQUOR_XMPP_PROP_SSLCERTSUBJECT 83
#define VELQUOR_XMPP_PROP_SSLCERTENCODED 84
#define VELQUOR_XMPP_PROP_SSLENABLED 85 /* bool, false: SSLStartMode is not 3 */
#define VELQUOR_XMPP_PROP_SSLPROVIDER 86 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 87-113: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_XMPP_PROP_SSLSERVERCERTEFFECTIVEDATE 87
#define VELQUOR_XMPP_PROP_SSLSERVERCERTEXPIRATIONDATE 88
#define VELQUOR_XMPP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 89
#define VELQUOR_XMPP_PROP_SSLSERVERCERTFINGERPRINT 90
#define VELQUOR_XMPP_PROP_SSLSERVERCERTFINGERPRINTSHA1 91
#define VELQUOR_XMPP_PROP_SSLSERVERCERTFINGERPRINTSHA256 92
#define VELQUOR_XMPP_PROP_SSLSERVERCERTISSUER 93
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPRIVATEKEY 94
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 95
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 96
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPUBLICKEY 97
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 98
#define VELQUOR_XMPP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 99
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSERIALNUMBER 100
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 101
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSTORE 102
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSTOREPASSWORD 103
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSTORETYPE 104
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSUBJECTALTNAMES 105
#define VELQUOR_XMPP_PROP_SSLSERVERCERTTHUMBPRINTMD5 106
#define VELQUOR_XMPP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 107
#define VELQUOR_XMPP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 108
#define VELQUOR_XMPP_PROP_SSLSERVERCERTUSAGE 109
#define VELQUOR_XMPP_PROP_SSLSERVERCERTUSAGEFLAGS 110
#define VELQUOR_XMPP_PROP_SSLSERVERCERTVERSION 111
#define VELQUOR_XMPP_PROP_SSLSERVERCERTSUBJECT 112
#define VELQUOR_XMPP_PROP_SSLSERVERCERTENCODED 113
#define VELQUOR_XMPP_PROP_SSLSTARTMODE 114 /* int: 0 automatic, 1 implicit (port 5223), 2 STARTTLS, 3 none (default) */
#define VELQUOR_XMPP_PROP_STATUS 115 /* text, read only: the own status text */
#define VELQUOR_XMPP_PROP_TIMEOUT 116 /* int: seconds, at most 2147483 (default 60) */
#define VELQUOR_XMPP_PROP_USER 117 /* text, "": the own node, or a full JID (its domain and resource are taken); refused while connected (602) */
#define VELQUOR_XMPP_PROP_USERDOMAIN 118 /* text, "": the domain that completes JIDs without one; reads the own JID's domain when empty */
#define VELQUOR_XMPP_PROP_USERINFOCOUNT 119 /* int, 0: the registration fields (at most 13: 432) */
#define VELQUOR_XMPP_PROP_USERINFOFIELD 120 /* text, indexed: the name of registration field i */
#define VELQUOR_XMPP_PROP_USERINFOVALUE 121 /* text, indexed: the value of registration field i */

/* Methods (Do also takes the number + 10000); 21 and 22 do nothing. */
#define VELQUOR_XMPP_METHOD_ADD 2 /* (string jid, string name, string groups): a roster set (groups joined by ",") */
#define VELQUOR_XMPP_METHOD_CANCEL 3 /* (string jid): presence type unsubscribed */
#define VELQUOR_XMPP_METHOD_CHANGEPASSWORD 4 /* (string password): the in-band password change */
#define VELQUOR_XMPP_METHOD_CHANGEPRESENCE 5 /* (int presence, string status): announces presence and status */
#define VELQUOR_XMPP_METHOD_CONFIG 6 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_XMPP_METHOD_CONNECT 7 /* (): logs in with User and Password */
#define VELQUOR_XMPP_METHOD_CONNECTTO 8 /* (string user, string password): logs in with them */
#define VELQUOR_XMPP_METHOD_DISCONNECT 9 /* (): closes the stream and the connection; from an event, nothing received after that event is raised */
#define VELQUOR_XMPP_METHOD_DOEVENTS 10 /* (): one wait step; 0 */
#define VELQUOR_XMPP_METHOD_INTERRUPT 11 /* (): ends the file transfers and the running operation (301) */
#define VELQUOR_XMPP_METHOD_PROBEPRESENCE 12 /* (string jid) */
#define VELQUOR_XMPP_METHOD_QUERYREGISTER 13 /* (string server): the registration fields into UserInfo */
#define VELQUOR_XMPP_METHOD_REGISTERUSER 14 /* (string server): registers User and Password with the UserInfo fields */
#define VELQUOR_XMPP_METHOD_REMOVE 15 /* (string jid, string name, string group): removes the buddy, or only the groups named */
#define VELQUOR_XMPP_METHOD_RESET 16 /* (): every property and setting back to its default */
#define VELQUOR_XMPP_METHOD_RETRIEVEROSTER 17 /* (): asks for the roster: the Buddy properties and a BuddyUpdate event per entry */
#define VELQUOR_XMPP_METHOD_SENDCOMMAND 18 /* (string xml): sent unchanged */
#define VELQUOR_XMPP_METHOD_SENDFILE 19 /* (string jid): offers LocalFile */
#define VELQUOR_XMPP_METHOD_SENDMESSAGE 20 /* (string jid) -> string: sends the message properties; the message id */
#define VELQUOR_XMPP_METHOD_SETUSERINFO 23 /* (string field, string value): one registration field */
#define VELQUOR_XMPP_METHOD_SUBSCRIBETO 24 /* (string jid) */
#define VELQUOR_XMPP_METHOD_UNREGISTER 25 /* (): removes the account; logs in first when disconnected */
#define VELQUOR_XMPP_METHOD_UNSUBSCRIBETO 26 /* (string jid) */
#define VELQUOR_XMPP_METHOD_UPDATEBUDDYGROUP 27 /* (int index, string groups): replaces the buddy's groups */

/* Events. */
#define VELQUOR_XMPP_EVENT_BUDDYUPDATE 1 /* (int buddyIdx) */
#define VELQUOR_XMPP_EVENT_CONNECTED 2 /* (int statusCode, text description) */
#define VELQUOR_XMPP_EVENT_CONNECTIONSTATUS 3 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_XMPP_EVENT_DISCONNECTED 4 /* (int statusCode, text description) */
#define VELQUOR_XMPP_EVENT_ENDTRANSFER 5 /* (int direction, text fileId, text filename, int completed) */
#define VELQUOR_XMPP_EVENT_ERROR 6 /* (int errorCode, text description) */
#define VELQUOR_XMPP_EVENT_IQ 7 /* (text iq, text id, text from, text iqType, int& ignore) */
#define VELQUOR_XMPP_EVENT_MESSAGEIN 8 /* (text messageId, text from, text domain, text resource, int messageType, text subject, text messageThread, text messageText, text messageHTML, text other) */
#define VELQUOR_XMPP_EVENT_PITRAIL 9 /* (int direction, text pi) */
#define VELQUOR_XMPP_EVENT_PRESENCE 10 /* (text user, text domain, text resource, int availability, text status) */
#define VELQUOR_XMPP_EVENT_READYTOSEND 11 /* () */
#define VELQUOR_XMPP_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_XMPP_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_XMPP_EVENT_STARTTRANSFER 14 /* (int direction, text fileId, text user, text domain, text resource, text& filename, text datetime, int64& size, bool& accept) */
#define VELQUOR_XMPP_EVENT_SUBSCRIPTIONREQUEST 15 /* (text from, text domain, bool& accept) */
#define VELQUOR_XMPP_EVENT_SYNC 16 /* () */
#define VELQUOR_XMPP_EVENT_TRANSFER 17 /* (int direction, text fileId, text filename, int64& bytesTransferred, int percentDone, bytes text, bool& cancel) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_XMPP_ERR_DISCONNECT_FIRST 101   /* "You must disconnect before attempting to query (register with) a different IM Server." */
#define VELQUOR_XMPP_ERR_STORE_TYPE 278         /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_XMPP_ERR_PROTOCOL 600           /* a stream error or an error reply: "XMPP protocol error..." */
#define VELQUOR_XMPP_ERR_DISCONNECTED 601       /* "Server disconnected." */
#define VELQUOR_XMPP_ERR_CONNECTED 602          /* "Cannot change User (Resource) while connected." */
#define VELQUOR_XMPP_ERR_INVALID_XML 603        /* "XML data is invalid: ..."; "<property> holds a control character (0x<nn>) that XML does not allow." for a host text (subject, thread, body, status, roster name or group, registration value, the JID of a recipient or buddy: "The JID holds ...") with a byte below 0x20 other than TAB, LF and CR, refused before anything is sent; for a server stream holding a DTD, or nesting elements deeper than 128, the client first sends a stream error (restricted-xml, policy-violation) and closes its stream */
#define VELQUOR_XMPP_ERR_SASL_RESPONSE 604      /* an invalid SASL challenge */
#define VELQUOR_XMPP_ERR_TLS_NOT_OFFERED 606    /* "User requires SSL, but the server does not support it." */
#define VELQUOR_XMPP_ERR_AUTHENTICATION 607     /* no usable method, or the login was refused */
#define VELQUOR_XMPP_ERR_NO_LOCAL_FILE 610      /* "LocalFile cannot be empty." */
#define VELQUOR_XMPP_ERR_FILE_TRANSFER 611      /* "XMPP file transfer protocol error: ..." */
#define VELQUOR_XMPP_ERR_FILE_EXISTS 613        /* Error event: "LocalFile exists and Overwrite is set to False." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(XMPP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_XMPP_H */
