/* The CardDAV component (Velquor_CardDAV_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_CARDDAV_H
#define VELQUOR_CARDDAV_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A CardDAV client (RFC 6352) on the WebDAV level: it finds a user's
 * address books (ListAddressbooks: current-user-principal, the
 * addressbook-home-set, then the home set's address books), creates,
 * renames and deletes them, queries one with an addressbook-query REPORT
 * (ContactDetails per contact found), and gets, puts, copies, moves and
 * deletes vCard resources (RFC 6350). The object holds one current contact:
 * the contact properties below, written as vCard text for CreateContact,
 * UpdateContact and ExportVCF, filled from the vCard text a GetContact,
 * a REPORT or ImportVCF reads. The text last read is kept and sent
 * unchanged until a contact property is set. An error status fails with
 * 151 and the status line.
 *
 * What the contact holds no property for is read into the custom
 * properties, its group and parameters kept, and written back with the
 * contact: a grouped property (item1.EMAIL, item1.X-ABLabel, the common
 * address-book layout), an X- property, a property of another name
 * (SOURCE, CLIENTPIDMAP), a second line of a property the contact holds
 * once (a second URL or NOTE); a line read without a value (X-EMPTY:),
 * which a custom property would leave out, is kept apart and written back
 * after them. The parameters of a property the contact
 * holds once without an attribute property of its own (FN;LANGUAGE=de,
 * URL;TYPE=work, ORG;SORT-AS=...) are kept with it and written back with
 * whatever value it then has, until the host sets others
 * ("PropertyAttribute[NAME]") or the contact is reset or read again. A
 * value is all that stands after the colon, blanks at either end included.
 *
 * Updates do not replace a change made since the contact was read (RFC
 * 6352 section 6.3.2): ETag is the entity tag of the contact read (by
 * GetContact or as the last response of a REPORT) or written, kept with its
 * URL; CreateContact, UpdateContact and DeleteContact of that URL send it
 * as If-Match, and a PUT of a URL whose ETag is not held sends
 * If-None-Match: * (a new contact does not replace one made meanwhile). The
 * server's 412 fails the request (151) and ETag keeps what it was. A weak
 * ETag (W/..., which If-Match never matches) goes in the If header instead,
 * "If: <url> ([W/...])", which compares it weakly (RFC 4918 section 10.4),
 * with If-Unmodified-Since and the Last-Modified of the GET or PUT answer
 * that gave it; an answer with a Last-Modified and no ETag gives
 * If-Unmodified-Since alone. A PUT answered with neither (apache's
 * mod_dav_fs, nginx) is followed by a HEAD of its URL, one request more,
 * whose ETag and Last-Modified are held instead (StatusLine and the parsed
 * headers stay the PUT's; the HEAD raises its own events). A GET (or that
 * HEAD) answered with neither, or a REPORT response without getetag, gives
 * no condition: the update then writes over whatever is there, as it does
 * on a server that checks no condition of a PUT (nginx). An ETag set by
 * the host goes with the next update or delete whatever its URL ("*"
 * writes over whatever is there). None of this is sent when OtherHeaders
 * holds an If, If-Match, If-None-Match or If-Unmodified-Since line of the
 * host's.
 *
 * Calls from a handler. A method that sends a request or reads a vCard
 * (all but AddCookie, AddCustomProperty, Config, DoEvents, ExportVCF,
 * Interrupt and Reset), called from an event of the one under way, is
 * refused with 143 "Busy performing current action." before it changes
 * anything: the call under way goes on and ends as if it had not been
 * made.
 *
 * Memory per answer. A REPORT answer is read while it arrives, one response
 * element at a time: besides TransferredData (the HTTP level's copy of the
 * body, up to TransferredDataLimit) it holds the element at hand, its vCard
 * and what is read from it, a few times that element. A 100 MB REPORT of
 * 100,000 contacts peaked at 1.0 times its size without a limit (nearly all
 * of it TransferredData) and at 12 MB with a TransferredDataLimit of 10 MB;
 * a response element longer than the limit, or namespace declarations
 * whose list (the texts of its entries and 4 bytes each) passes it, fail
 * with 474 (and an Error event). A REPORT of responses each within the
 * limit is read to its end however long it is, one response held at a
 * time (Interrupt from ContactDetails ends it). A GetContact body or a
 * discovery answer is read whole: one that passes the limit fails with 474
 * "The answer is larger than TransferredDataLimit." and nothing of it is
 * read. Without a limit a property value (an address-data) whose text
 * passes 16777215 bytes fails with 474. Either way the request stops
 * there, when it passes, and the connection closes: an answer without end
 * ends then.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" (or 0) and 432, Set 432, CheckIndex 280;
 * the texts are "Invalid AddressbookIndex (out of bounds).", "Invalid
 * Address index.", "Invalid CustomProperty index.", "Invalid EMail index.",
 * "Invalid Language index.", "Invalid PhoneNumber index." and the cookie
 * list's; the header lists set none. CookieSecure reads 0 outside the list.
 * Setting a contact property, a list count or element, or AnniversaryName,
 * BirthDayName or PhotoName drops the kept vCard text. Each certificate set
 * has the same 27 members in the same order; of SSLAcceptServerCert and
 * SSLCert only Store, StorePassword, StoreType, Subject and Encoded are
 * writable.
 *
 * Config names beside [WebDAV settings] (webdav.h) and those of the HTTP
 * component (http.h); a contact setting (*) drops the kept vCard text like
 * the contact properties:
 *   "AddressbookHomeSet"   the home-set URL the last discovery found
 *   "AddressLabels" *      LABEL lines, one a line
 *   "Agent" *, "Categories" *, "Classification" * (CLASS), "ContactURL" *
 *                          (URL), "GeoLocation" * (GEO), "Logo" *,
 *   "Mailer" *, "PublicKey" * (KEY), "RevisionTime" * (REV), "SortString" *
 *                          (SORT-STRING), "Sound" *, "Timezone" * (TZ),
 *   "XML" *                the contact's values of those vCard properties
 *   "IMPPs" *, "Member" *, "Related" *  IMPP, MEMBER and RELATED lines, one a
 *                          line
 *   "ProductId" *          the PRODID written (the library's text after each
 *                          contact reset)
 *   "ServerProductId"      read only: PRODID of the last vCard read (a write
 *                          is ignored)
 *   "ServerVersion"        VERSION of the last vCard read
 *   "PropertyAttribute[NAME]" *  the parameter text (TYPE=work;PREF=1) of
 *                          the property NAME (any case) that the contact
 *                          holds once without an attribute property of its
 *                          own (FN, N, NICKNAME, NOTE, ORG, ROLE, TITLE,
 *                          UID, GENDER, KIND, the settings' URL, GEO, REV
 *                          and the others written as plain lines): read
 *                          with the value, written with it; "" sets none;
 *                          202 "A property name is required." without NAME
 *   "AuthScheme"           as the AuthScheme property
 *   "Depth"                the Depth header of the requests that take one: 0
 *                          none, 1 "0", 2 "1", 3 "infinity" (0)
 *
 * Reset from a handler. Reset from an event returns 0 and follows once the
 * request under way has returned, which then fails with 301 "Interrupted."
 * (common.h, "Calls from a handler").
 */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKCOUNT 1 /* int, 0: the address books found by ListAddressbooks; a Set grows the list with empty entries or deletes the entries past it (a negative value counts as 0; 202 above 4096) */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKCTAG 2 /* text, indexed: the "getctag" value of address book i */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKDESCRIPTION 3 /* text, indexed: the "addressbook-description" value of address book i */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKDISPLAYNAME 4 /* text, indexed: the "displayname" value of address book i */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYCOUNT 5 /* int, read only, indexed: the (name, value) pairs of address book i ("href" and every property its listing gave) */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYINDEX 6 /* int, indexed, 0: the pair of address book i that the next two read; stored unchecked */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYNAME 7 /* text, read only, indexed: the name of that pair ("" outside the pairs) */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKPROPERTYVALUE 8 /* text, read only, indexed: the value of that pair ("" outside the pairs) */
#define VELQUOR_CARDDAV_PROP_ADDRESSBOOKURL 9 /* text, indexed: the "href" of address book i, as a URL */
#define VELQUOR_CARDDAV_PROP_ADDRESSCOUNT 10 /* int, 0: the ADR entries of the contact (a negative value counts as 0) */
#define VELQUOR_CARDDAV_PROP_ADDRESSATTRIBUTE 11 /* text, indexed: the parameters of ADR entry i (TYPE=home;...) */
#define VELQUOR_CARDDAV_PROP_ADDRESSNAME 12 /* text, indexed, "ADR": always "ADR"; a Set is accepted and changes nothing */
#define VELQUOR_CARDDAV_PROP_ADDRESSVALUE 13 /* text, indexed: the value of ADR entry i (its seven parts joined by ";") */
#define VELQUOR_CARDDAV_PROP_ANNIVERSARYATTRIBUTE 14 /* text, "": the parameters of ANNIVERSARY */
#define VELQUOR_CARDDAV_PROP_ANNIVERSARYNAME 15 /* text, "ANNIVERSARY": always "ANNIVERSARY"; a Set only drops the kept vCard text */
#define VELQUOR_CARDDAV_PROP_ANNIVERSARYVALUE 16 /* text, "": the value of ANNIVERSARY */
#define VELQUOR_CARDDAV_PROP_AUTHORIZATION 17 /* text, "": the Authorization value as it is */
#define VELQUOR_CARDDAV_PROP_AUTHSCHEME 18 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2 */
#define VELQUOR_CARDDAV_PROP_BIRTHDAYATTRIBUTE 19 /* text, "": the parameters of BDAY */
#define VELQUOR_CARDDAV_PROP_BIRTHDAYNAME 20 /* text, "BDAY": always "BDAY"; a Set only drops the kept vCard text */
#define VELQUOR_CARDDAV_PROP_BIRTHDAYVALUE 21 /* text, "": the value of BDAY */
#define VELQUOR_CARDDAV_PROP_CONNECTED 22 /* bool, read only: the connection stands */
#define VELQUOR_CARDDAV_PROP_COOKIECOUNT 23 /* int, 0: a Set keeps the first n cookies or appends empty ones */
#define VELQUOR_CARDDAV_PROP_COOKIEDOMAIN 24 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_CARDDAV_PROP_COOKIEEXPIRATION 25 /* text, read only, indexed: the cookie's expiry date */
#define VELQUOR_CARDDAV_PROP_COOKIENAME 26 /* text, indexed: the cookie's name */
#define VELQUOR_CARDDAV_PROP_COOKIEPATH 27 /* text, read only, indexed: the cookie's path */
#define VELQUOR_CARDDAV_PROP_COOKIESECURE 28 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_CARDDAV_PROP_COOKIEVALUE 29 /* text, indexed: the cookie's value */
#define VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYCOUNT 30 /* int, 0: the contact's other vCard properties (when read: every line the contact holds no property for, see above; a negative value counts as 0) */
#define VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYATTRIBUTE 31 /* text, indexed: the parameters of custom property i */
#define VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYNAME 32 /* text, indexed: the name of custom property i, with its group (item1.EMAIL) */
#define VELQUOR_CARDDAV_PROP_CUSTOMPROPERTYVALUE 33 /* text, indexed: the value of custom property i, written as it is */
#define VELQUOR_CARDDAV_PROP_EMAILCOUNT 34 /* int, 0: the EMAIL entries of the contact (a negative value counts as 0) */
#define VELQUOR_CARDDAV_PROP_EMAILATTRIBUTE 35 /* text, indexed: the parameters of EMAIL entry i */
#define VELQUOR_CARDDAV_PROP_EMAILNAME 36 /* text, indexed, "EMAIL": always "EMAIL"; a Set is accepted and changes nothing */
#define VELQUOR_CARDDAV_PROP_EMAILVALUE 37 /* text, indexed: the address of EMAIL entry i */
#define VELQUOR_CARDDAV_PROP_ETAG 38 /* text, "": the entity tag of the last contact put, got, deleted or reported; the If-Match of the next update or delete of it (see above) */
#define VELQUOR_CARDDAV_PROP_FIREWALLAUTODETECT 39 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_CARDDAV_PROP_FIREWALLTYPE 40 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_CARDDAV_PROP_FIREWALLHOST 41 /* text, "": the firewall's name or address */
#define VELQUOR_CARDDAV_PROP_FIREWALLPASSWORD 42 /* text, "": the firewall password */
#define VELQUOR_CARDDAV_PROP_FIREWALLPORT 43 /* int, 0: the firewall port */
#define VELQUOR_CARDDAV_PROP_FIREWALLUSER 44 /* text, "": the firewall user name */
#define VELQUOR_CARDDAV_PROP_FOLLOWREDIRECTS 45 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_CARDDAV_PROP_FORMATTEDNAME 46 /* text, "": FN, the name as shown */
#define VELQUOR_CARDDAV_PROP_GENDER 47 /* text, "": GENDER (M, F, O, N, U, then ";" and a text) */
#define VELQUOR_CARDDAV_PROP_IDLE 48 /* bool, read only: no request runs */
#define VELQUOR_CARDDAV_PROP_KIND 49 /* text, "": KIND (individual, group, org, location) */
#define VELQUOR_CARDDAV_PROP_LANGUAGECOUNT 50 /* int, 0: the LANG entries of the contact (a negative value counts as 0) */
#define VELQUOR_CARDDAV_PROP_LANGUAGEATTRIBUTE 51 /* text, indexed: the parameters of LANG entry i */
#define VELQUOR_CARDDAV_PROP_LANGUAGENAME 52 /* text, indexed, "LANG": always "LANG"; a Set is accepted and changes nothing */
#define VELQUOR_CARDDAV_PROP_LANGUAGEVALUE 53 /* text, indexed: the language tag of LANG entry i */
#define VELQUOR_CARDDAV_PROP_LOCALHOST 54 /* text: the local address to bind */
#define VELQUOR_CARDDAV_PROP_NAMES 55 /* text, "": N, the name's five parts joined by ";" */
#define VELQUOR_CARDDAV_PROP_NICKNAME 56 /* text, "": NICKNAME */
#define VELQUOR_CARDDAV_PROP_NOTE 57 /* text, "": NOTE (line breaks allowed) */
#define VELQUOR_CARDDAV_PROP_ORGANIZATION 58 /* text, "": ORG */
#define VELQUOR_CARDDAV_PROP_OTHERHEADERS 59 /* text, "": extra request header lines, sent with every request (the PUT of a contact too); a Set appends CR LF when the text does not end with it */
#define VELQUOR_CARDDAV_PROP_PARSEDHEADERCOUNT 60 /* int, read only: the header fields of the last response */
#define VELQUOR_CARDDAV_PROP_PARSEDHEADERFIELD 61 /* text, read only, indexed: the name of a response header */
#define VELQUOR_CARDDAV_PROP_PARSEDHEADERVALUE 62 /* text, read only, indexed: the value of a response header */
#define VELQUOR_CARDDAV_PROP_PASSWORD 63 /* text, "": the password of the login */
#define VELQUOR_CARDDAV_PROP_PHONENUMBERCOUNT 64 /* int, 0: the TEL entries of the contact (a negative value counts as 0) */
#define VELQUOR_CARDDAV_PROP_PHONENUMBERATTRIBUTE 65 /* text, indexed: the parameters of TEL entry i (TYPE=cell, ...) */
#define VELQUOR_CARDDAV_PROP_PHONENUMBERNAME 66 /* text, indexed, "TEL": always "TEL"; a Set is accepted and changes nothing */
#define VELQUOR_CARDDAV_PROP_PHONENUMBERVALUE 67 /* text, indexed: the number of TEL entry i */
#define VELQUOR_CARDDAV_PROP_PHOTOATTRIBUTE 68 /* text, "": the parameters of PHOTO */
#define VELQUOR_CARDDAV_PROP_PHOTONAME 69 /* text, "PHOTO": always "PHOTO"; a Set only drops the kept vCard text */
#define VELQUOR_CARDDAV_PROP_PHOTOVALUE 70 /* text, "": the value of PHOTO (a URI, or data as the parameters say) */
#define VELQUOR_CARDDAV_PROP_PROXYAUTHSCHEME 71 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_CARDDAV_PROP_PROXYAUTODETECT 72 /* bool, false: always false; a Set is accepted */
#define VELQUOR_CARDDAV_PROP_PROXYPASSWORD 73 /* text, "": the password for the HTTP proxy */
#define VELQUOR_CARDDAV_PROP_PROXYPORT 74 /* int, 80: the HTTP proxy's port */
#define VELQUOR_CARDDAV_PROP_PROXYSERVER 75 /* text, "": the HTTP proxy's name or address ("": none; set: requests carry Cache-Control: no-cache) */
#define VELQUOR_CARDDAV_PROP_PROXYSSL 76 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_CARDDAV_PROP_PROXYUSER 77 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_CARDDAV_PROP_REPORTFILTERCUSTOMFILTER 78 /* text, "": XML put as it is after the filter element of the REPORT body */
#define VELQUOR_CARDDAV_PROP_REPORTFILTERPROPERTY 79 /* text, "": name=value items separated by ",", one prop-filter each (a name alone: the property is defined) */
#define VELQUOR_CARDDAV_PROP_REPORTFILTERRETURNCONTACTDATA 80 /* bool, true: the REPORT asks for address-data (false: only the entity tags) */
#define VELQUOR_CARDDAV_PROP_REPORTFILTERUID 81 /* text, "": a UID the contacts of the REPORT must contain */
#define VELQUOR_CARDDAV_PROP_ROLE 82 /* text, "": ROLE */
/* 83-109: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 83
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 84
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 85
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINT 86
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 87
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 88
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTISSUER 89
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 90
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 91
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 92
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEY 93
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 94
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 95
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 96
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 97
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTORE 98
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 99
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE 100
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 101
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 102
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 103
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 104
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTUSAGE 105
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 106
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTVERSION 107
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTSUBJECT 108
#define VELQUOR_CARDDAV_PROP_SSLACCEPTSERVERCERTENCODED 109
/* 110-136: SSLCert, a [certificate] set: the client certificate (Store "MY", StoreType 0; StoreType 20 and 23 give 278). */
#define VELQUOR_CARDDAV_PROP_SSLCERTEFFECTIVEDATE 110
#define VELQUOR_CARDDAV_PROP_SSLCERTEXPIRATIONDATE 111
#define VELQUOR_CARDDAV_PROP_SSLCERTEXTENDEDKEYUSAGE 112
#define VELQUOR_CARDDAV_PROP_SSLCERTFINGERPRINT 113
#define VELQUOR_CARDDAV_PROP_SSLCERTFINGERPRINTSHA1 114
#define VELQUOR_CARDDAV_PROP_SSLCERTFINGERPRINTSHA256 115
#define VELQUOR_CARDDAV_PROP_SSLCERTISSUER 116
#define VELQUOR_CARDDAV_PROP_SSLCERTPRIVATEKEY 117
#define VELQUOR_CARDDAV_PROP_SSLCERTPRIVATEKEYAVAILABLE 118
#define VELQUOR_CARDDAV_PROP_SSLCERTPRIVATEKEYCONTAINER 119
#define VELQUOR_CARDDAV_PROP_SSLCERTPUBLICKEY 120
#define VELQUOR_CARDDAV_PROP_SSLCERTPUBLICKEYALGORITHM 121
#define VELQUOR_CARDDAV_PROP_SSLCERTPUBLICKEYLENGTH 122
#define VELQUOR_CARDDAV_PROP_SSLCERTSERIALNUMBER 123
#define VELQUOR_CARDDAV_PROP_SSLCERTSIGNATUREALGORITHM 124
#define VELQUOR_CARDDAV_PROP_SSLCERTSTORE 125
#define VELQUOR_CARDDAV_PROP_SSLCERTSTOREPASSWORD 126
#define VELQUOR_CARDDAV_PROP_SSLCERTSTORETYPE 127
#define VELQUOR_CARDDAV_PROP_SSLCERTSUBJECTALTNAMES 128
#define VELQUOR_CARDDAV_PROP_SSLCERTTHUMBPRINTMD5 129
#define VELQUOR_CARDDAV_PROP_SSLCERTTHUMBPRINTSHA1 130
#define VELQUOR_CARDDAV_PROP_SSLCERTTHUMBPRINTSHA256 131
#define VELQUOR_CARDDAV_PROP_SSLCERTUSAGE 132
#define VELQUOR_CARDDAV_PROP_SSLCERTUSAGEFLAGS 133
#define VELQUOR_CARDDAV_PROP_SSLCERTVERSION 134
#define VELQUOR_CARDDAV_PROP_SSLCERTSUBJECT 135
#define VELQUOR_CARDDAV_PROP_SSLCERTENCODED 136
#define VELQUOR_CARDDAV_PROP_SSLPROVIDER 137 /* int, 0: 0 automatic, 1 platform, 2 internal */
/* 138-164: SSLServerCert, a [certificate] set: read only: the certificate the server presented. */
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTEFFECTIVEDATE 138
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTEXPIRATIONDATE 139
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 140
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTFINGERPRINT 141
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTFINGERPRINTSHA1 142
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTFINGERPRINTSHA256 143
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTISSUER 144
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPRIVATEKEY 145
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 146
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 147
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPUBLICKEY 148
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 149
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTPUBLICKEYLENGTH 150
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSERIALNUMBER 151
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSIGNATUREALGORITHM 152
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSTORE 153
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSTOREPASSWORD 154
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSTORETYPE 155
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSUBJECTALTNAMES 156
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTTHUMBPRINTMD5 157
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA1 158
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA256 159
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTUSAGE 160
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTUSAGEFLAGS 161
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTVERSION 162
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTSUBJECT 163
#define VELQUOR_CARDDAV_PROP_SSLSERVERCERTENCODED 164
#define VELQUOR_CARDDAV_PROP_TIMEOUT 165 /* int, 60: seconds, at most 2147483 (larger values are taken as 2147483) */
#define VELQUOR_CARDDAV_PROP_TITLE 166 /* text, "": TITLE */
#define VELQUOR_CARDDAV_PROP_UID 167 /* text, "": UID, the contact's lasting identifier */
#define VELQUOR_CARDDAV_PROP_URL 168 /* text, read only: the URL of the last request, or of the contact a REPORT raised last */
#define VELQUOR_CARDDAV_PROP_USER 169 /* text, "": the user name of the login */
#define VELQUOR_CARDDAV_PROP_VCARDVERSION 170 /* text, "4.0": the VERSION written into vCards; a contact read is written with the VERSION it was read with (ServerVersion) until this is set (Reset sets "4.0" again) */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_CARDDAV_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_CARDDAV_METHOD_ADDCUSTOMPROPERTY 3 /* (string name, string value): a custom property appended to the contact, without parameters */
#define VELQUOR_CARDDAV_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_CARDDAV_METHOD_COPYCONTACT 5 /* (string sourceURL, string destinationURL): COPY */
#define VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK 6 /* (string url, string displayName, string description): MKCOL of an address book (the two texts sent when not empty) */
#define VELQUOR_CARDDAV_METHOD_CREATECONTACT 7 /* (string url): PUT of the contact as text/vcard (the kept vCard text while no property changed), with the condition of the contact held (see above); ETag gets the answer's, or a HEAD's after an answer without validators (see above; a refusal keeps it) */
#define VELQUOR_CARDDAV_METHOD_DELETEADDRESSBOOK 8 /* (string url): DELETE of the address book */
#define VELQUOR_CARDDAV_METHOD_DELETECONTACT 9 /* (string url): DELETE, with the condition of the contact held when ETag is url's (see above); ETag gets the answer's ("" without one); a refusal keeps it */
#define VELQUOR_CARDDAV_METHOD_DOEVENTS 10 /* (): one wait step; 0 */
#define VELQUOR_CARDDAV_METHOD_EXPORTVCF 11 /* () -> string: the contact as vCard text (the kept text while no property changed: 704 "Unable to export this contact. Missing BEGIN:VCARD." when it has no BEGIN:VCARD) */
#define VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKOPTIONS 12 /* (string url): OPTIONS; the answer's headers are the parsed headers */
#define VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT 13 /* (string url): addressbook-query REPORT with the ReportFilter properties and "Depth: 1"; ContactDetails per response (an empty answer: Error 701 "Addressbook is empty." and result 0; no multistatus: 700 "Unrecognized response.") */
#define VELQUOR_CARDDAV_METHOD_GETCONTACT 14 /* (string url): GET of a vCard into the contact, ETag the answer's; ContactDetails (474 for a body cut by TransferredDataLimit) */
#define VELQUOR_CARDDAV_METHOD_IMPORTVCF 15 /* (string vcard): the text read into the contact (ContactDetails) and kept; nothing is sent */
#define VELQUOR_CARDDAV_METHOD_INTERRUPT 16 /* (): the running request ends */
#define VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS 17 /* (string url): the discovery from url into the address-book list (202 "Invalid response received" for an answer without a multistatus) */
#define VELQUOR_CARDDAV_METHOD_MOVECONTACT 18 /* (string sourceURL, string destinationURL): MOVE */
#define VELQUOR_CARDDAV_METHOD_RESET 19 /* (): the request and response fields, the contact and the ReportFilter properties emptied; VCardVersion "4.0", Timeout 60; the address-book list stays */
#define VELQUOR_CARDDAV_METHOD_SENDCUSTOMREQUEST 20 /* (string method, string url, string body): a request of any method, the contact emptied first; a body that begins with "<" goes as "application/xml; charset=utf-8" unless OtherHeaders has a Content-Type line */
#define VELQUOR_CARDDAV_METHOD_UPDATEADDRESSBOOK 21 /* (string url, int index): PROPPATCH of the display name and description of address book index (202 "Invalid Addressbook index"; 477 when both are empty) */
#define VELQUOR_CARDDAV_METHOD_UPDATECONTACT 22 /* (string url): as CreateContact */

/* Events. */
#define VELQUOR_CARDDAV_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_CARDDAV_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_CARDDAV_EVENT_CONTACTDETAILS 3 /* (text resourceURL, text responseStatus, text eTag, text vCardData): one contact read (vCardData "" for a response without address-data) */
#define VELQUOR_CARDDAV_EVENT_DISCONNECTED 4 /* (int statusCode, text description) */
#define VELQUOR_CARDDAV_EVENT_ENDTRANSFER 5 /* (int direction) */
#define VELQUOR_CARDDAV_EVENT_ERROR 6 /* (int errorCode, text description) */
#define VELQUOR_CARDDAV_EVENT_HEADER 7 /* (text field, text value) */
#define VELQUOR_CARDDAV_EVENT_LOG 8 /* (int logLevel, text message, text logType) */
#define VELQUOR_CARDDAV_EVENT_REDIRECT 9 /* (text location, bool& accept): a redirect; accept false refuses it */
#define VELQUOR_CARDDAV_EVENT_SETCOOKIE 10 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_CARDDAV_EVENT_SSLSERVERAUTHENTICATION 11 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_CARDDAV_EVENT_SSLSTATUS 12 /* (text message) */
#define VELQUOR_CARDDAV_EVENT_STARTTRANSFER 13 /* (int direction) */
#define VELQUOR_CARDDAV_EVENT_STATUS 14 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_CARDDAV_EVENT_TRANSFER 15 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP and WebDAV
 * components (http.h, webdav.h). */
#define VELQUOR_CARDDAV_ERR_BUSY 143 /* "Busy performing current action.": a request or an import asked for from an event of another (see above) */
#define VELQUOR_CARDDAV_ERR_BAD_ARGUMENT 202 /* "Invalid Addressbook index", "Invalid URL: " and the URL, "Invalid response received", "A property name is required."; "Invalid character in <name>: ..." for a value with CR or LF that would reach a header line (a destination, LockToken, LockTimeout, ETag) */
#define VELQUOR_CARDDAV_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_CARDDAV_ERR_TOO_LARGE 474 /* "... of the answer is larger than TransferredDataLimit.": an answer, or a response element of a REPORT, the limit cuts */
#define VELQUOR_CARDDAV_ERR_UNRECOGNIZED_REPORT 700 /* "Unrecognized response." */
#define VELQUOR_CARDDAV_ERR_EMPTY_ADDRESSBOOK 701 /* "Addressbook is empty." (raised as the Error event; the REPORT succeeds) */
#define VELQUOR_CARDDAV_ERR_EXPORT_NO_BEGIN 704 /* "Unable to export this contact. Missing BEGIN:VCARD." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h),
 * [WebDAV settings] (webdav.h), beside those named above. */
VELQUOR_DECLARE_COMPONENT(CardDAV)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_CARDDAV_H */
