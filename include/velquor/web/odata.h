/* The OData component (Velquor_OData_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_ODATA_H
#define VELQUOR_ODATA_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An OData client (versions 2.0, 3.0 and 4.0; Atom and JSON): QueryService
 * reads ServiceRootURI/ResourcePath with the Query* options into the entry
 * list (EntryCount, EntryIndex selects the current entry, each raising
 * Entry) and a feed's Channel fields; GetSchema reads the metadata document
 * into the Schema* members; CreateEntry, UpdateEntry, UpdateProperty and
 * DeleteEntry write the current entry back. Without a listed entry the
 * Entry* members read and write the component's own edit entry, which
 * CreateEntry sends (907 "The entry has no properties to create." for an
 * edit entry the host set nothing of, and nothing is sent).
 *
 * EntryPropertiesCount set takes the entry's properties as its text has
 * them and resizes the list: the count holds (a fresh handle grows empty
 * properties), and the list counts as edited. A property the host names in
 * an Atom entry gets the path it is written at (content/properties/ and
 * the name). EntryPropertiesXPath gives full paths that GetEntryProperty
 * and SetEntryProperty take, for the edit entry "/entry/..." (a JSON one
 * "/json/...") whatever was read last. Once the list is edited, the
 * entry's values by path read and write the list where it has a property
 * of that path, a change of another value by path keeps the list (Atom
 * and JSON entries alike), and EntryXML is the document the list makes
 * (an Atom entry's as "GenerateEntryXML", a JSON entry's the body
 * UpdateEntry sends).
 *
 * The resource path is sent with "/" and the characters a path segment may
 * hold as they are (RFC 3986 sections 2.2 and 3.3: key syntax such as
 * People(1)/Friends or Orders(Id=1,Line='x')), the other bytes
 * percent-encoded. A next link (@odata.nextLink, __next, an Atom next link)
 * to another origin than ServiceRootURI is followed without the User,
 * Password and Authorization credentials and without the Authorization and
 * Cookie lines of OtherHeaders, as a redirect to another origin is (http.h
 * FollowRedirects), and so are the redirects of that request. QueryService
 * asks for the next link of the last page as the service wrote it while
 * QuerySkipToken holds the token taken from it and the query is the one
 * that page answered: the same ServiceRootURI, OtherQueryOptions and
 * Query* options, and ResourcePath as it was sent or as selecting an entry
 * set it. After any other change (ResourcePath set to another path among
 * them) QueryService starts that query from its first page, without the
 * link and its token; an emptied QuerySkipToken does the same.
 *
 * Memory: an answer is parsed where it was received (no copy of the body; a
 * JSON tree reads it in place), and an entry of a feed is a small record
 * (about 120 bytes with its place in the list) that reads its text, values,
 * properties and links where the feed's document or JSON tree holds them
 * until it is asked for them or the next answer replaces the document; its
 * property list, links and own parse are made when asked for, and the Entry
 * event reads its texts in place (a JSON entry's property list borrows its
 * names and values from the tree, which copies each text it reads in the
 * body once: 8 bytes, the text and a NUL, in steps of 8, json.h). Reading a
 * feed in a fresh process, with or without a host that receives the Entry
 * events, peaked at about 3.7 times its size for Atom (a 100 MB feed of
 * 41,899 entries of 2.4 KB: the body, the document about 2.4 times it, the
 * entries), at most 4; at about 1.3 for version 4 JSON (49,366 entries of
 * 2.4 KB: the body, and the JSON tree, about 16 bytes a value, that reads
 * its names and values in the body), at most 1.5; at about 10.2 for an Atom
 * feed of entries of 100 bytes (a 10 MB feed of 105,037), at most 11; and at
 * about 9.2 for JSON entries of 27 bytes (382,426 in 10 MB), at most 10.5:
 * at that size the entries' records are most of it, and the tree takes about
 * 64 bytes for an entry of two members. The entry list keeps most of that
 * until the next answer. "TransferredDataLimit" (http.h) bounds the body.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432 (CookieSecure and
 * EntryPropertiesIsNull 0 without an error), Set 432, CheckIndex 280; the
 * texts are "Invalid cookie index (out of range)." for the cookies and
 * "Invalid Index" for the entry links, entry properties and SchemaKeys.
 * Each certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "TransferredHeaders" (read only: the header block of the last response),
 * "ReadFile" and "ReadJSONFile" (write only: a saved XML or JSON response
 * body read as if it had been received; the answer is the reader's code,
 * 302 "Can't read file for reading." when the file cannot be opened),
 * "NameAndEmailFormat" (0 "name <address>", 1 the name, 2 the address),
 * "GenerateEntryXML" (read only: the current entry as the Atom document
 * that would be sent, links included), "EncodeResourcePath" (1: the
 * resource path is percent-encoded as said above; 0: sent as it is), "RequestFormat" (0 JSON, 1 Atom
 * bodies at version 4.0). "ResetTransferredData" (http.h) empties
 * TransferredData, also from an event while the answer is read; the JSON
 * tree that reads the answer there keeps its bytes for its entries until
 * the next answer replaces it.
 *
 * Calls from a handler. From an event of a request or of the reading of its
 * answer, a request or a saved answer ("ReadFile", "ReadJSONFile") is
 * refused with 143 before anything changes; Reset there follows once the
 * call has returned, which then fails with 301 "Interrupted." (common.h,
 * "Calls from a handler").
 */
#define VELQUOR_ODATA_PROP_AUTHORIZATION 1 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_ODATA_PROP_AUTHSCHEME 2 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_ODATA_PROP_CHANNELAUTHOREMAIL 3 /* text, "": Channel field: text of the feed author's "email" child */
#define VELQUOR_ODATA_PROP_CHANNELAUTHORNAME 4 /* text, "": author's "name" child */
#define VELQUOR_ODATA_PROP_CHANNELAUTHORURI 5 /* text, "": author's "uri" child */
#define VELQUOR_ODATA_PROP_CHANNELCATEGORYLABEL 6 /* text, "": feed category's "label" attribute */
#define VELQUOR_ODATA_PROP_CHANNELCATEGORYSCHEME 7 /* text, "": category's "scheme" attribute */
#define VELQUOR_ODATA_PROP_CHANNELCATEGORYTERM 8 /* text, "": category's "term" attribute */
#define VELQUOR_ODATA_PROP_CHANNELCONTRIBUTOREMAIL 9 /* text, "": feed contributor's "email" child */
#define VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORNAME 10 /* text, "": contributor's "name" child */
#define VELQUOR_ODATA_PROP_CHANNELCONTRIBUTORURI 11 /* text, "": contributor's "uri" child */
#define VELQUOR_ODATA_PROP_CHANNELGENERATOR 12 /* text, "": text of the feed's "generator" element */
#define VELQUOR_ODATA_PROP_CHANNELICON 13 /* text, "": text of "icon" */
#define VELQUOR_ODATA_PROP_CHANNELID 14 /* text, "": text of "id" */
#define VELQUOR_ODATA_PROP_CHANNELLINKHREF 15 /* text, "": feed link's "href" attribute */
#define VELQUOR_ODATA_PROP_CHANNELLINKHREFLANG 16 /* text, "": link's "hreflang" */
#define VELQUOR_ODATA_PROP_CHANNELLINKLENGTH 17 /* text, "": link's "length" */
#define VELQUOR_ODATA_PROP_CHANNELLINKREL 18 /* text, "": link's "rel" */
#define VELQUOR_ODATA_PROP_CHANNELLINKTITLE 19 /* text, "": link's "title" */
#define VELQUOR_ODATA_PROP_CHANNELLINKTYPE 20 /* text, "": link's "type" */
#define VELQUOR_ODATA_PROP_CHANNELLOGO 21 /* text, "": text of "logo" */
#define VELQUOR_ODATA_PROP_CHANNELRIGHTS 22 /* text, "": text of "rights" */
#define VELQUOR_ODATA_PROP_CHANNELRIGHTSTEXTTYPE 23 /* int, 0: "type" attribute of "rights" read as a decimal number (0 for "text", "html" and other words) */
#define VELQUOR_ODATA_PROP_CHANNELSUBTITLE 24 /* text, "": text of "subtitle" */
#define VELQUOR_ODATA_PROP_CHANNELSUBTITLETEXTTYPE 25 /* int, 0: "type" of "subtitle", as for 23 */
#define VELQUOR_ODATA_PROP_CHANNELTITLE 26 /* text, "": text of "title" */
#define VELQUOR_ODATA_PROP_CHANNELTITLETEXTTYPE 27 /* int, 0: "type" of "title", as for 23 */
#define VELQUOR_ODATA_PROP_CHANNELUPDATED 28 /* text, "": text of "updated" */
#define VELQUOR_ODATA_PROP_COOKIECOUNT 29 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_ODATA_PROP_COOKIEDOMAIN 30 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_ODATA_PROP_COOKIEEXPIRATION 31 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_ODATA_PROP_COOKIENAME 32 /* text, indexed: the cookie's name */
#define VELQUOR_ODATA_PROP_COOKIEPATH 33 /* text, read only, indexed: the cookie's path */
#define VELQUOR_ODATA_PROP_COOKIESECURE 34 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_ODATA_PROP_COOKIEVALUE 35 /* text, indexed: the cookie's value */
#define VELQUOR_ODATA_PROP_ENTRYAUTHOR 36 /* text: the author of the current entry, written and read by the "NameAndEmailFormat" setting */
#define VELQUOR_ODATA_PROP_ENTRYCOUNT 37 /* int, read only: the entries of the last response */
#define VELQUOR_ODATA_PROP_ENTRYETAG 38 /* text: the ETag of the current entry's edit link ("" when its links cannot be read); a Set stores it there */
#define VELQUOR_ODATA_PROP_ENTRYID 39 /* text: the id of the current entry; a Set writes /entry/id (a JSON entry 207) */
#define VELQUOR_ODATA_PROP_ENTRYINDEX 40 /* int, 0: selects the current entry among EntryCount (-1 empties the list and the edit entry; another value outside the list 432) */
#define VELQUOR_ODATA_PROP_ENTRYLINKSCOUNT 41 /* int: the links of the current entry (0, the error kept, when its text cannot be read); a Set resizes the list (435 above 1048576) */
#define VELQUOR_ODATA_PROP_ENTRYLINKSRESOURCEPATH 42 /* text, read only, indexed: the href of link i of the current entry */
#define VELQUOR_ODATA_PROP_ENTRYLINKSTITLE 43 /* text, read only, indexed: the title of link i */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT 44 /* int: the properties of the current entry (0, the error kept, when its text cannot be read); a Set resizes the list (new ones empty; 435 above 1048576) */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESATTRIBUTES 45 /* text, indexed: the attributes of property i */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESISNULL 46 /* bool, indexed: property i is null (0 for an index outside the list, without an error); 1 also empties its type */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME 47 /* text, indexed: the name of property i */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE 48 /* text, indexed: the type of property i */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE 49 /* text, indexed: the value of property i; a Set makes it null when empty, else not null */
#define VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH 50 /* text, read only, indexed: the full path of property i, which GetEntryProperty and SetEntryProperty take */
#define VELQUOR_ODATA_PROP_ENTRYSUMMARY 51 /* text: the summary of the current entry; a Set writes /entry/summary (a JSON entry 207) */
#define VELQUOR_ODATA_PROP_ENTRYTITLE 52 /* text: the title of the current entry; a Set writes /entry/title (a JSON entry 207) */
#define VELQUOR_ODATA_PROP_ENTRYTYPE 53 /* text: the category term of the current entry (of a JSON entry its @odata.type); a Set writes /entry/category@term (a JSON entry 207) */
#define VELQUOR_ODATA_PROP_ENTRYUPDATED 54 /* text, read only: the updated time of the current entry */
#define VELQUOR_ODATA_PROP_ENTRYXML 55 /* text: the current entry as Atom XML (a JSON entry as its JSON text); a Set replaces it */
#define VELQUOR_ODATA_PROP_FIREWALLAUTODETECT 56 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_ODATA_PROP_FIREWALLTYPE 57 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_ODATA_PROP_FIREWALLHOST 58 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_ODATA_PROP_FIREWALLPASSWORD 59 /* text, "": (at most 255 characters) */
#define VELQUOR_ODATA_PROP_FIREWALLPORT 60 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_ODATA_PROP_FIREWALLUSER 61 /* text, "": (at most 255 characters) */
#define VELQUOR_ODATA_PROP_IDLE 62 /* bool, read only: no request runs */
#define VELQUOR_ODATA_PROP_LOCALHOST 63 /* text: the local address to bind */
#define VELQUOR_ODATA_PROP_ODATAVERSION 64 /* int, 3: 0 version 2.0, 1 3.0, 2 4.0, 3 automatic (the service's answers choose) */
#define VELQUOR_ODATA_PROP_OTHERHEADERS 65 /* text, "": further request header lines, each ended by CR LF */
#define VELQUOR_ODATA_PROP_OTHERQUERYOPTIONS 66 /* text, "": query options added to the URL as they are */
#define VELQUOR_ODATA_PROP_PARSEDHEADERCOUNT 67 /* int, read only: the header fields of the last response */
#define VELQUOR_ODATA_PROP_PARSEDHEADERFIELD 68 /* text, read only, indexed: the name of a response header */
#define VELQUOR_ODATA_PROP_PARSEDHEADERVALUE 69 /* text, read only, indexed: the value of a response header */
#define VELQUOR_ODATA_PROP_PASSWORD 70 /* text, "": the password of the login */
#define VELQUOR_ODATA_PROP_PROXYAUTHSCHEME 71 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_ODATA_PROP_PROXYAUTODETECT 72 /* bool, false: always false; a Set is accepted */
#define VELQUOR_ODATA_PROP_PROXYPASSWORD 73 /* text, "": the password for the HTTP proxy */
#define VELQUOR_ODATA_PROP_PROXYPORT 74 /* int: default 80 */
#define VELQUOR_ODATA_PROP_PROXYSERVER 75 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_ODATA_PROP_PROXYSSL 76 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_ODATA_PROP_PROXYUSER 77 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_ODATA_PROP_QUERYFILTER 78 /* text, "": value of "$filter=" */
#define VELQUOR_ODATA_PROP_QUERYORDERBY 79 /* text, "": value of "$orderby=" */
#define VELQUOR_ODATA_PROP_QUERYSELECT 80 /* text, "": value of "$select=" */
#define VELQUOR_ODATA_PROP_QUERYSKIP 81 /* text, "": value of "$skip=" */
#define VELQUOR_ODATA_PROP_QUERYSKIPTOKEN 82 /* text, "": value of "$skiptoken="; the feed readers write it from a next link */
#define VELQUOR_ODATA_PROP_QUERYTOP 83 /* text, "": value of "$top=" */
#define VELQUOR_ODATA_PROP_RESOURCEPATH 84 /* text, "": the path below the service root; selecting an entry replaces it */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCONTAINSTARGET 85 /* bool, read only: ContainsTarget of the current navigation property */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONDESCRIPTION 86 /* text, read only: its Description */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLE 87 /* text, read only: FromRole */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEDESCRIPTION 88 /* text, read only: FromRoleDescription */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEENTITY 89 /* text, read only: FromRoleEntity */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLEMULTIPLICITY 90 /* int, read only: FromRoleMultiplicity */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONFROMROLESUMMARY 91 /* text, read only: FromRoleSummary */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNAME 92 /* text, read only: Name */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONNULLABLE 93 /* bool, read only: Nullable; 1 when there is no current navigation property */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONONDELETE 94 /* int, read only: OnDelete */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONPARTNER 95 /* text, read only: Partner */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTCOUNT 96 /* int, read only: number of ReferentialConstraints */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTINDEX 97 /* int: the selected referential constraint of the current navigation property (stored unchecked; nothing without one) */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTPROPERTY 98 /* text, read only: the property of the selected referential constraint */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONREFCONSTRAINTREFERENCEDPROPERTY 99 /* text, read only: its referenced property */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONRELATIONSHIP 100 /* text, read only: Relationship */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONSUMMARY 101 /* text, read only: Summary */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLE 102 /* text, read only: ToRole */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEDESCRIPTION 103 /* text, read only: ToRoleDescription */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEENTITY 104 /* text, read only: ToRoleEntity */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLEMULTIPLICITY 105 /* int, read only: ToRoleMultiplicity */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTOROLESUMMARY 106 /* text, read only: ToRoleSummary */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONTYPE 107 /* text, read only: Type */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONCOUNT 108 /* int, read only: number of NavigationProperties of the current entity type */
#define VELQUOR_ODATA_PROP_SCHEMAASSOCIATIONINDEX 109 /* int, 0: selects the navigation property of the current entity type (432 outside the list) */
#define VELQUOR_ODATA_PROP_SCHEMAENTITYDESCRIPTION 110 /* text, read only: Description of the current entity set */
#define VELQUOR_ODATA_PROP_SCHEMAENTITYNAME 111 /* text, read only: Name of the current entity set */
#define VELQUOR_ODATA_PROP_SCHEMAENTITYSUMMARY 112 /* text, read only: Summary of the current entity set */
#define VELQUOR_ODATA_PROP_SCHEMAENTITYCOUNT 113 /* int, read only: the entity sets of the metadata document */
#define VELQUOR_ODATA_PROP_SCHEMAENTITYINDEX 114 /* int, 0: selects the entity set (432 outside the list; raises Property once per property of its type) */
#define VELQUOR_ODATA_PROP_SCHEMAKEYSCOUNT 115 /* int, read only: number of Keys of the current entity type */
#define VELQUOR_ODATA_PROP_SCHEMAKEYS 116 /* text, read only, indexed: key idx of the current entity type */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYATTRIBUTES 117 /* text, read only: Attributes of the current schema property */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYDESCRIPTION 118 /* text, read only: its Description */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYISCOMPLEXTYPE 119 /* bool, read only: 1 when its Type does not begin with "Edm." (case-sensitive) */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYNAME 120 /* text, read only: Name */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYNULLABLE 121 /* bool, read only: Nullable */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYSUMMARY 122 /* text, read only: Summary */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYTYPE 123 /* text, read only: Type */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYCOUNT 124 /* int, read only: number of Properties of the current entity type */
#define VELQUOR_ODATA_PROP_SCHEMAPROPERTYINDEX 125 /* int, 0: selects the property of the current entity type (432 outside the list) */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDATTRIBUTES 126 /* text, read only: Attributes of the current type field */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDDESCRIPTION 127 /* text, read only: Description */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDISCOMPLEXTYPE 128 /* bool, read only: 1 when its Type does not begin with "Edm." */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNAME 129 /* text, read only: Name */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDNULLABLE 130 /* bool, read only: Nullable */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDSUMMARY 131 /* text, read only: Summary */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDTYPE 132 /* text, read only: Type */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDCOUNT 133 /* int, read only: number of Properties of the current complex type */
#define VELQUOR_ODATA_PROP_SCHEMATYPEFIELDINDEX 134 /* int, 0: selects the field of the current complex type (432 outside the list) */
#define VELQUOR_ODATA_PROP_SERVICEROOTURI 135 /* text, "": the URL of the service root */
/* 136-162: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 136
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 137
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 138
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTFINGERPRINT 139
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 140
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 141
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTISSUER 142
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 143
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 144
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 145
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPUBLICKEY 146
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 147
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 148
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 149
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 150
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSTORE 151
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 152
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSTORETYPE 153
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 154
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 155
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 156
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 157
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTUSAGE 158
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 159
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTVERSION 160
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTSUBJECT 161
#define VELQUOR_ODATA_PROP_SSLACCEPTSERVERCERTENCODED 162
/* 163-189: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_ODATA_PROP_SSLCERTEFFECTIVEDATE 163
#define VELQUOR_ODATA_PROP_SSLCERTEXPIRATIONDATE 164
#define VELQUOR_ODATA_PROP_SSLCERTEXTENDEDKEYUSAGE 165
#define VELQUOR_ODATA_PROP_SSLCERTFINGERPRINT 166
#define VELQUOR_ODATA_PROP_SSLCERTFINGERPRINTSHA1 167
#define VELQUOR_ODATA_PROP_SSLCERTFINGERPRINTSHA256 168
#define VELQUOR_ODATA_PROP_SSLCERTISSUER 169
#define VELQUOR_ODATA_PROP_SSLCERTPRIVATEKEY 170
#define VELQUOR_ODATA_PROP_SSLCERTPRIVATEKEYAVAILABLE 171
#define VELQUOR_ODATA_PROP_SSLCERTPRIVATEKEYCONTAINER 172
#define VELQUOR_ODATA_PROP_SSLCERTPUBLICKEY 173
#define VELQUOR_ODATA_PROP_SSLCERTPUBLICKEYALGORITHM 174
#define VELQUOR_ODATA_PROP_SSLCERTPUBLICKEYLENGTH 175
#define VELQUOR_ODATA_PROP_SSLCERTSERIALNUMBER 176
#define VELQUOR_ODATA_PROP_SSLCERTSIGNATUREALGORITHM 177
#define VELQUOR_ODATA_PROP_SSLCERTSTORE 178
#define VELQUOR_ODATA_PROP_SSLCERTSTOREPASSWORD 179
#define VELQUOR_ODATA_PROP_SSLCERTSTORETYPE 180
#define VELQUOR_ODATA_PROP_SSLCERTSUBJECTALTNAMES 181
#define VELQUOR_ODATA_PROP_SSLCERTTHUMBPRINTMD5 182
#define VELQUOR_ODATA_PROP_SSLCERTTHUMBPRINTSHA1 183
#define VELQUOR_ODATA_PROP_SSLCERTTHUMBPRINTSHA256 184
#define VELQUOR_ODATA_PROP_SSLCERTUSAGE 185
#define VELQUOR_ODATA_PROP_SSLCERTUSAGEFLAGS 186
#define VELQUOR_ODATA_PROP_SSLCERTVERSION 187
#define VELQUOR_ODATA_PROP_SSLCERTSUBJECT 188
#define VELQUOR_ODATA_PROP_SSLCERTENCODED 189
#define VELQUOR_ODATA_PROP_SSLPROVIDER 190 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 191-217: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_ODATA_PROP_SSLSERVERCERTEFFECTIVEDATE 191
#define VELQUOR_ODATA_PROP_SSLSERVERCERTEXPIRATIONDATE 192
#define VELQUOR_ODATA_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 193
#define VELQUOR_ODATA_PROP_SSLSERVERCERTFINGERPRINT 194
#define VELQUOR_ODATA_PROP_SSLSERVERCERTFINGERPRINTSHA1 195
#define VELQUOR_ODATA_PROP_SSLSERVERCERTFINGERPRINTSHA256 196
#define VELQUOR_ODATA_PROP_SSLSERVERCERTISSUER 197
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPRIVATEKEY 198
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 199
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 200
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPUBLICKEY 201
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 202
#define VELQUOR_ODATA_PROP_SSLSERVERCERTPUBLICKEYLENGTH 203
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSERIALNUMBER 204
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSIGNATUREALGORITHM 205
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSTORE 206
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSTOREPASSWORD 207
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSTORETYPE 208
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSUBJECTALTNAMES 209
#define VELQUOR_ODATA_PROP_SSLSERVERCERTTHUMBPRINTMD5 210
#define VELQUOR_ODATA_PROP_SSLSERVERCERTTHUMBPRINTSHA1 211
#define VELQUOR_ODATA_PROP_SSLSERVERCERTTHUMBPRINTSHA256 212
#define VELQUOR_ODATA_PROP_SSLSERVERCERTUSAGE 213
#define VELQUOR_ODATA_PROP_SSLSERVERCERTUSAGEFLAGS 214
#define VELQUOR_ODATA_PROP_SSLSERVERCERTVERSION 215
#define VELQUOR_ODATA_PROP_SSLSERVERCERTSUBJECT 216
#define VELQUOR_ODATA_PROP_SSLSERVERCERTENCODED 217
#define VELQUOR_ODATA_PROP_TIMEOUT 218 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_ODATA_PROP_TRANSFERREDDATA 219 /* bytes, read only: the response body */
#define VELQUOR_ODATA_PROP_USER 220 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_ODATA_METHOD_CONFIG 2 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_ODATA_METHOD_CREATEENTRY 3 /* (): posts the current entry to the resource path */
#define VELQUOR_ODATA_METHOD_CUSTOMREQUEST 4 /* (string method, string url, string postData): one request of the host's, its answer read as a response */
#define VELQUOR_ODATA_METHOD_DELETEENTRY 5 /* (): deletes the current entry (If-Match with its ETag) */
#define VELQUOR_ODATA_METHOD_GETENTRYPROPERTY 6 /* (string xPath) -> string: a value of an entry by path (EntryPropertiesXPath, or relative to the current entry); 207 "Invalid xPath, please check if xPath is correct." with no result */
#define VELQUOR_ODATA_METHOD_GETSCHEMA 7 /* (): reads the service's metadata document into the Schema members */
#define VELQUOR_ODATA_METHOD_HASXPATH 8 /* (string xPath) -> int: 1 when the path resolves in the last XML response */
#define VELQUOR_ODATA_METHOD_QUERYSERVICE 9 /* (): reads the resource path with the query options into the entry list */
#define VELQUOR_ODATA_METHOD_RESET 10 /* (): Timeout 60, the response state, selections and headers emptied, versions back to automatic */
#define VELQUOR_ODATA_METHOD_SETENTRYPROPERTY 11 /* (string xPath, string value): writes a value of an entry by path, nothing is sent; 207 as GetEntryProperty */
#define VELQUOR_ODATA_METHOD_SETSCHEMAENTITY 12 /* (string name): selects the entity set of that name */
#define VELQUOR_ODATA_METHOD_SETSCHEMAPROPERTY 13 /* (string name): selects the property of the current entity type */
#define VELQUOR_ODATA_METHOD_SETSCHEMATYPE 14 /* (string name): selects the complex type of that name */
#define VELQUOR_ODATA_METHOD_UPDATEENTRY 15 /* (): sends the current entry back to its edit link */
#define VELQUOR_ODATA_METHOD_UPDATEPROPERTY 16 /* (string xPath, string value): sends one property of the current entry and keeps the value */

/* Events. */
#define VELQUOR_ODATA_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_ODATA_EVENT_DISCONNECTED 2 /* (int statusCode, text description) */
#define VELQUOR_ODATA_EVENT_ENDTRANSFER 3 /* (int direction) */
#define VELQUOR_ODATA_EVENT_ENTITY 4 /* (text name): an entity set of the metadata document; calls from it as from Entry */
#define VELQUOR_ODATA_EVENT_ENTRY 5 /* (text id, text title, text summary, text eTag): an entry of a response. From
 * this event a request or "ReadFile"/"ReadJSONFile" fails with 143 "Busy performing current action." (the
 * answer being read is kept); a Reset runs once the answer is read, which then fails with 301 "Interrupted." */
#define VELQUOR_ODATA_EVENT_ERROR 6 /* (int errorCode, text description) */
#define VELQUOR_ODATA_EVENT_HEADER 7 /* (text field, text value) */
#define VELQUOR_ODATA_EVENT_LOG 8 /* (int logLevel, text message, text logType) */
#define VELQUOR_ODATA_EVENT_PROPERTY 9 /* (text name, text type, int nullable): a property of the selected entity set's type;
 * calls from it as from Entry (the selection that fired it then returns 301 after a Reset) */
#define VELQUOR_ODATA_EVENT_SETCOOKIE 10 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_ODATA_EVENT_SSLSERVERAUTHENTICATION 11 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_ODATA_EVENT_SSLSTATUS 12 /* (text message) */
#define VELQUOR_ODATA_EVENT_STARTTRANSFER 13 /* (int direction) */
#define VELQUOR_ODATA_EVENT_STATUS 14 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_ODATA_EVENT_TRANSFER 15 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_ODATA_ERR_PROTOCOL 151 /* the server's error status */
#define VELQUOR_ODATA_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_ODATA_ERR_BAD_BODY_PATH 204      /* a body item's path is empty or already written */
#define VELQUOR_ODATA_ERR_BAD_ENTRY_PATH 207     /* no member or element at the entry path; "Invalid xPath, please check if xPath is correct." */
#define VELQUOR_ODATA_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_ODATA_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */
#define VELQUOR_ODATA_ERR_CANNOT_READ_FILE 302 /* "Can't read file for reading." ("ReadFile", "ReadJSONFile") */
#define VELQUOR_ODATA_ERR_NO_SERVICE_ROOT 901   /* a request that needs ServiceRootURI without one */
#define VELQUOR_ODATA_ERR_RESPONSE 902          /* an OData error response, or a body that could not be read (its first 4096 bytes, and "..." after a longer one, as the text) */
#define VELQUOR_ODATA_ERR_METADATA 903          /* an unresolvable relationship or role in a metadata document */
#define VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME 906 /* an Atom property without a name */
#define VELQUOR_ODATA_ERR_EMPTY_ENTRY 907 /* CreateEntry of an edit entry the host set nothing of: "The entry has no properties to create." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(OData)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_ODATA_H */
