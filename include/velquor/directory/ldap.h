/* The LDAP component (Velquor_LDAP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_LDAP_H
#define VELQUOR_LDAP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An LDAP version 3 client: one operation at a time on DN with the attribute
 * rows, simple or SASL binds, StartTLS or implicit TLS, paged and sorted
 * searches, and directory operations for Active Directory style servers
 * (computer, group and member lists, password changes, moves). The return
 * code of an operation reports local failures and timeouts; the server's
 * answer is ResultCode, ResultDescription and the events. Only responses
 * carrying the message id of the request awaited are read (and the
 * server's unsolicited notifications, id 0); those of a request abandoned
 * or timed out are dropped, and do not extend the Timeout: a wait ends
 * when none of its own responses came for Timeout (from the request, with
 * AbsoluteTimeout).
 *
 * Memory: a request is built once, in place, while it is sent; an entry is
 * held twice while it is read (as received and in the attribute rows).
 * PITrail carries each message with a hex dump of it (of an entry, of its
 * attribute list), about 4.9 times its size: made only for a component
 * created with a sink, so that one without pays nothing for it. A value
 * in the attribute rows holds at most 16,777,215 bytes: a longer one is
 * refused (200), and a received entry holding one fails as undecodable.
 *
 * Properties (Get also takes the number + 10000 and + 20000). AcceptData,
 * Connected, Idle, ReferenceCount, ReferenceURL, ResultCode,
 * ResultDescription, ResultDN and every certificate member but Store,
 * StorePassword, StoreType, Subject and Encoded of SSLAcceptServerCert and
 * SSLCert are read only (Set -1); the SSLServerCert members are all read
 * only. An index outside an indexed property's list: Get "" and 432, Set
 * 432, CheckIndex 280. Each certificate set has the same 27 members in the
 * same order.
 *
 * Config names beside those of every socket component (common.h):
 *   "AuthMechanism", "AuthScheme"  as the AuthMechanism property
 *   "ComputersDN"             the computers container (empty: CN=Computers
 *                             under the server's defaultNamingContext)
 *   "FriendlyGUID"            values of types ending in "GUID" read as GUID text (False)
 *   "FriendlySID"             values of types ending in "Sid" read as S-1-... text (False)
 *   "IncludeSearchReferences" search references also raise SearchResult (False)
 *   "RequestControls"         further controls of every request: "oid hex|- ..."
 *   "ResponseControls"        the controls of the last response, same form
 *   "SingleResultMode"        each entry pauses delivery until ResultDN or
 *                             ProcessData asks for the next (False)
 *   "UsersDN"                 the users container (empty: CN=Users under the
 *                             server's defaultNamingContext)
 *
 * Calls from a handler. From an event of an operation that waits for its
 * response, another such operation is refused with 334 before anything
 * changes; Reset there follows once the operation has returned, which then
 * fails with 301 "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_LDAP_PROP_ACCEPTDATA 1 /* bool, read only: received data is processed (false after PauseData or while single-result mode waits) */
#define VELQUOR_LDAP_PROP_ATTRCOUNT 2 /* int, 0: rows of the attribute table; Set resizes it (new rows empty) */
#define VELQUOR_LDAP_PROP_ATTRTYPE 3 /* text, indexed: the row's attribute type; an empty type continues the attribute of the row before */
#define VELQUOR_LDAP_PROP_ATTRMODOP 4 /* int, indexed: the row's modification, 0 add, 1 delete, 2 replace */
#define VELQUOR_LDAP_PROP_ATTRVALUE 5 /* bytes, indexed: the row's value; GUID and SID values as text with FriendlyGUID and FriendlySID */
#define VELQUOR_LDAP_PROP_AUTHMECHANISM 6 /* int, 0: 0 simple, 1 DIGEST-MD5, 2 NTLM, 3 Kerberos in GSS-SPNEGO (the context asks for confidentiality: every message after the bind goes through the privacy layer), 6 Kerberos in SASL GSSAPI (no layer where the server allows it, else privacy, else integrity), 7 EXTERNAL; other values store 0. Kerberos asks for the service ldap/<LDAPServer> (RFC 4752 section 3.1) unless the "KerberosSPN" setting names one */
#define VELQUOR_LDAP_PROP_CONNECTED 7 /* bool, read only: the connection stands */
#define VELQUOR_LDAP_PROP_DELETEOLDRDN 8 /* bool: the deleteoldrdn flag of ModifyRDN (default true) */
#define VELQUOR_LDAP_PROP_DN 9 /* text, "": the entry of every operation, and the bind DN */
#define VELQUOR_LDAP_PROP_FIREWALLAUTODETECT 10 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_LDAP_PROP_FIREWALLTYPE 11 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 4 NTLM, 5 Negotiate, 6 Digest, 10 SOCKS 4A */
#define VELQUOR_LDAP_PROP_FIREWALLHOST 12 /* text, "": the proxy; reads back as its resolved address */
#define VELQUOR_LDAP_PROP_FIREWALLPASSWORD 13 /* text, "": the proxy password */
#define VELQUOR_LDAP_PROP_FIREWALLPORT 14 /* int: the proxy port (0: the type's default) */
#define VELQUOR_LDAP_PROP_FIREWALLUSER 15 /* text, "": the proxy user */
#define VELQUOR_LDAP_PROP_IDLE 16 /* bool, read only: no operation waits for its response */
#define VELQUOR_LDAP_PROP_LDAPVERSION 17 /* int: the protocol version (default 3; 2 sends texts in the CodePage) */
#define VELQUOR_LDAP_PROP_LOCALHOST 18 /* text: the local address to bind */
#define VELQUOR_LDAP_PROP_MESSAGEID 19 /* int: the id of the next request (default 1) */
#define VELQUOR_LDAP_PROP_PAGESIZE 20 /* int, 0: entries per page of a paged search (0: no paging; kept 0 in single-result mode) */
#define VELQUOR_LDAP_PROP_PASSWORD 21 /* text, "": the bind password */
#define VELQUOR_LDAP_PROP_REFERENCECOUNT 22 /* int, read only: the referral URLs of the last result */
#define VELQUOR_LDAP_PROP_REFERENCEURL 23 /* text, read only, indexed: one referral URL */
#define VELQUOR_LDAP_PROP_RESULTCODE 24 /* int, read only: the server's result code of the last response */
#define VELQUOR_LDAP_PROP_RESULTDESCRIPTION 25 /* text, read only: its diagnostic message (or the code's standard text) */
#define VELQUOR_LDAP_PROP_RESULTDN 26 /* text, read only: the DN of the last entry or result; in single-result mode each read waits for the next entry ("" after the last) */
#define VELQUOR_LDAP_PROP_SEARCHDEREFALIASES 27 /* int, 0: 0 never, 1 in searching, 2 finding the base, 3 always */
#define VELQUOR_LDAP_PROP_SEARCHRETURNVALUES 28 /* bool: entries carry values, not only types (default true); false gives one attribute row per type with an empty value */
#define VELQUOR_LDAP_PROP_SEARCHSCOPE 29 /* int: 0 base object, 1 one level, 2 subtree (default) */
#define VELQUOR_LDAP_PROP_SEARCHSIZELIMIT 30 /* int, 0: at most this many entries (0: no limit) */
#define VELQUOR_LDAP_PROP_SEARCHTIMELIMIT 31 /* int, 0: seconds the server may search (0: no limit) */
#define VELQUOR_LDAP_PROP_SERVERNAME 32 /* text, "": the server */
#define VELQUOR_LDAP_PROP_SERVERPORT 33 /* int: the server port (default 389) */
#define VELQUOR_LDAP_PROP_SORTATTRIBUTES 34 /* text, "": the server-side sort keys, "attr[/rule]" blank separated, "-" before a name for descending */
/* 35-61: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 35
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 36
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 37
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 38
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 39
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 40
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTISSUER 41
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 42
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 43
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 44
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 45
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 46
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 47
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 48
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 49
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORE 50
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 51
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSTORETYPE 52
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 53
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 54
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 55
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 56
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTUSAGE 57
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 58
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTVERSION 59
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTSUBJECT 60
#define VELQUOR_LDAP_PROP_SSLACCEPTSERVERCERTENCODED 61
/* 62-88: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_LDAP_PROP_SSLCERTEFFECTIVEDATE 62
#define VELQUOR_LDAP_PROP_SSLCERTEXPIRATIONDATE 63
#define VELQUOR_LDAP_PROP_SSLCERTEXTENDEDKEYUSAGE 64
#define VELQUOR_LDAP_PROP_SSLCERTFINGERPRINT 65
#define VELQUOR_LDAP_PROP_SSLCERTFINGERPRINTSHA1 66
#define VELQUOR_LDAP_PROP_SSLCERTFINGERPRINTSHA256 67
#define VELQUOR_LDAP_PROP_SSLCERTISSUER 68
#define VELQUOR_LDAP_PROP_SSLCERTPRIVATEKEY 69
#define VELQUOR_LDAP_PROP_SSLCERTPRIVATEKEYAVAILABLE 70
#define VELQUOR_LDAP_PROP_SSLCERTPRIVATEKEYCONTAINER 71
#define VELQUOR_LDAP_PROP_SSLCERTPUBLICKEY 72
#define VELQUOR_LDAP_PROP_SSLCERTPUBLICKEYALGORITHM 73
#define VELQUOR_LDAP_PROP_SSLCERTPUBLICKEYLENGTH 74
#define VELQUOR_LDAP_PROP_SSLCERTSERIALNUMBER 75
#define VELQUOR_LDAP_PROP_SSLCERTSIGNATUREALGORITHM 76
#define VELQUOR_LDAP_PROP_SSLCERTSTORE 77
#define VELQUOR_LDAP_PROP_SSLCERTSTOREPASSWORD 78
#define VELQUOR_LDAP_PROP_SSLCERTSTORETYPE 79
#define VELQUOR_LDAP_PROP_SSLCERTSUBJECTALTNAMES 80
#define VELQUOR_LDAP_PROP_SSLCERTTHUMBPRINTMD5 81
#define VELQUOR_LDAP_PROP_SSLCERTTHUMBPRINTSHA1 82
#define VELQUOR_LDAP_PROP_SSLCERTTHUMBPRINTSHA256 83
#define VELQUOR_LDAP_PROP_SSLCERTUSAGE 84
#define VELQUOR_LDAP_PROP_SSLCERTUSAGEFLAGS 85
#define VELQUOR_LDAP_PROP_SSLCERTVERSION 86
#define VELQUOR_LDAP_PROP_SSLCERTSUBJECT 87
#define VELQUOR_LDAP_PROP_SSLCERTENCODED 88
#define VELQUOR_LDAP_PROP_SSLENABLED 89 /* bool, false: SSLStartMode is not 3; true chooses mode 0 unless TLS is already asked for, false mode 3 */
#define VELQUOR_LDAP_PROP_SSLPROVIDER 90 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine */
/* 91-117: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_LDAP_PROP_SSLSERVERCERTEFFECTIVEDATE 91
#define VELQUOR_LDAP_PROP_SSLSERVERCERTEXPIRATIONDATE 92
#define VELQUOR_LDAP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 93
#define VELQUOR_LDAP_PROP_SSLSERVERCERTFINGERPRINT 94
#define VELQUOR_LDAP_PROP_SSLSERVERCERTFINGERPRINTSHA1 95
#define VELQUOR_LDAP_PROP_SSLSERVERCERTFINGERPRINTSHA256 96
#define VELQUOR_LDAP_PROP_SSLSERVERCERTISSUER 97
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPRIVATEKEY 98
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 99
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 100
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPUBLICKEY 101
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 102
#define VELQUOR_LDAP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 103
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSERIALNUMBER 104
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 105
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSTORE 106
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSTOREPASSWORD 107
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSTORETYPE 108
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSUBJECTALTNAMES 109
#define VELQUOR_LDAP_PROP_SSLSERVERCERTTHUMBPRINTMD5 110
#define VELQUOR_LDAP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 111
#define VELQUOR_LDAP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 112
#define VELQUOR_LDAP_PROP_SSLSERVERCERTUSAGE 113
#define VELQUOR_LDAP_PROP_SSLSERVERCERTUSAGEFLAGS 114
#define VELQUOR_LDAP_PROP_SSLSERVERCERTVERSION 115
#define VELQUOR_LDAP_PROP_SSLSERVERCERTSUBJECT 116
#define VELQUOR_LDAP_PROP_SSLSERVERCERTENCODED 117
#define VELQUOR_LDAP_PROP_SSLSTARTMODE 118 /* int: 0 automatic (StartTLS on port 389, else implicit), 1 implicit, 2 explicit (StartTLS), 3 none (default) */
#define VELQUOR_LDAP_PROP_TIMEOUT 119 /* int: seconds (milliseconds with TimeoutInMilliseconds; at most 2147483), default 60; 0 returns at once */

/* Methods (Do also takes the number + 10000). Operations on a closed
 * connection connect and bind first. The list operations and
 * ChangePassword need a Timeout; they bind and unbind again when no
 * connection stood, and a container they cannot find fails with -1
 * "Failed to find Users DN, ..." or "Failed to find Computers DN, ...". */
#define VELQUOR_LDAP_METHOD_ABANDON 2 /* (int messageId): abandons the request with that message id */
#define VELQUOR_LDAP_METHOD_ADD 3 /* (): adds DN with the attribute rows */
#define VELQUOR_LDAP_METHOD_ATTR 4 /* (string type) -> string: the first value of the attribute type (friendly form) */
#define VELQUOR_LDAP_METHOD_BIND 5 /* (): binds as DN with Password by AuthMechanism, connecting first */
#define VELQUOR_LDAP_METHOD_CHANGEPASSWORD 6 /* (string user, string oldPassword, string newPassword): unicodePwd of CN=user,UsersDN (oldPassword "": replace) */
#define VELQUOR_LDAP_METHOD_COMPARE 7 /* (): compares DN's first attribute row */
#define VELQUOR_LDAP_METHOD_CONFIG 8 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_LDAP_METHOD_CONNECT 9 /* (): the same as Bind */
#define VELQUOR_LDAP_METHOD_DELETE 10 /* (): deletes DN */
#define VELQUOR_LDAP_METHOD_DOEVENTS 11 /* (): one wait step; 0 */
#define VELQUOR_LDAP_METHOD_EXTENDEDREQUEST 12 /* (string oid, bytes value): an extended request; the ExtendedResponse event */
#define VELQUOR_LDAP_METHOD_INTERRUPT 13 /* (): the operation that waits ends with 301 "Interrupted." */
#define VELQUOR_LDAP_METHOD_LISTCOMPUTERS 14 /* (): ComputerList events for the computers under ComputersDN */
#define VELQUOR_LDAP_METHOD_LISTGROUPMEMBERS 15 /* (string group): UserList events for its members ("Domain Users": primaryGroupID 513) */
#define VELQUOR_LDAP_METHOD_LISTGROUPS 16 /* (): GroupList events for the groups under UsersDN */
#define VELQUOR_LDAP_METHOD_LISTUSERGROUPS 17 /* (string user): GroupList events for its groups, the primary group last */
#define VELQUOR_LDAP_METHOD_MODIFY 18 /* (): modifies DN by the attribute rows and their operations */
#define VELQUOR_LDAP_METHOD_MODIFYRDN 19 /* (string newRdn): the new RDN of DN */
#define VELQUOR_LDAP_METHOD_MOVETODN 20 /* (string newSuperior): DN moves there under its own RDN */
#define VELQUOR_LDAP_METHOD_PAUSEDATA 21 /* (): received responses wait until ProcessData */
#define VELQUOR_LDAP_METHOD_PROCESSDATA 22 /* (): responses that waited are handled now */
#define VELQUOR_LDAP_METHOD_RESET 23 /* (): every default again (UsersDN, ComputersDN, SortAttributes and the controls stay); 0, or 1 when it failed */
#define VELQUOR_LDAP_METHOD_SEARCH 24 /* (string filter): an RFC 4515 filter (an escape is '\' and two hex digits; else 335) under DN by SearchScope; SearchResult events */
#define VELQUOR_LDAP_METHOD_UNBIND 25 /* (): unbinds and closes the connection */

/* Events. */
#define VELQUOR_LDAP_EVENT_COMPUTERLIST 1 /* (text name, text operatingSystem, text lastLogon, int logonCount, text distinguishedName) */
#define VELQUOR_LDAP_EVENT_CONNECTED 2 /* (int statusCode, text description) */
#define VELQUOR_LDAP_EVENT_CONNECTIONSTATUS 3 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_LDAP_EVENT_DISCONNECTED 4 /* (int statusCode, text description) */
#define VELQUOR_LDAP_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_LDAP_EVENT_EXTENDEDRESPONSE 6 /* (int messageId, text DN, int resultCode, text description, text responseName, bytes responseValue) */
#define VELQUOR_LDAP_EVENT_GROUPLIST 7 /* (text name, text description, text distinguishedName) */
#define VELQUOR_LDAP_EVENT_PITRAIL 8 /* (int direction, text description, text message) */
#define VELQUOR_LDAP_EVENT_RESULT 9 /* (int messageId, text DN, int resultCode, text description) */
#define VELQUOR_LDAP_EVENT_SEARCHCOMPLETE 10 /* (int messageId, text DN, int resultCode, text description) */
#define VELQUOR_LDAP_EVENT_SEARCHPAGE 11 /* (int messageId, text DN, int resultCode, text description, bool& cancel) */
#define VELQUOR_LDAP_EVENT_SEARCHRESULT 12 /* (int messageId, text DN) */
#define VELQUOR_LDAP_EVENT_SEARCHRESULTREFERENCE 13 /* (int messageId, text ldapUrl) */
#define VELQUOR_LDAP_EVENT_SSLSERVERAUTHENTICATION 14 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_LDAP_EVENT_SSLSTATUS 15 /* (text message) */
#define VELQUOR_LDAP_EVENT_USERLIST 16 /* (text name, text description, text lastLogon, text memberOf, text distinguishedName) */

/* Result codes beside the shared ones and [connection codes] (common.h). */
#define VELQUOR_LDAP_ERR_STORE_TYPE 278       /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_LDAP_ERR_INVALID_ACTION 333   /* "Invalid Action code" */
#define VELQUOR_LDAP_ERR_BUSY 334             /* "Busy performing current action." */
#define VELQUOR_LDAP_ERR_FILTER 335           /* "Error in search filter." */
#define VELQUOR_LDAP_ERR_PROTOCOL 336         /* "Protocol error.", or an unknown response type */
#define VELQUOR_LDAP_ERR_NON_BLOCKING 702     /* "This operation cannot be performed in a non-blocking manner." (Timeout 0) */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(LDAP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_LDAP_H */
