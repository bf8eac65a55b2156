/* The WebDAV component (Velquor_WebDAV_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_WEBDAV_H
#define VELQUOR_WEBDAV_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A WebDAV client (RFC 4918): each method is one HTTP request to the URL it
 * is given. PROPFIND, PROPPATCH and LOCK bodies are built from the property
 * and namespace lists; a 207 answer refills the property list (and, for
 * ListDirectory, the resource list, raising DirList per resource and
 * ResourceProperties per response). An error status fails with 151 and
 * the status line; a 207 answer to DELETE, COPY, MOVE or LOCK, and a LOCK
 * answer other than 200 or 201, fail with 471 and the status line. A
 * status line that is not HTTP/1.x fails with 151.
 *
 * A PUT or DELETE of the URL last got (GetResource) or put does not write
 * over a change made on the server since: a strong ETag of that answer goes
 * as If-Match; a weak one (W/..., which If-Match never matches) in the If
 * header, "If: <url> ([W/...])", which compares it weakly (RFC 4918
 * section 10.4; with a lock token held, in the token's header), with
 * If-Unmodified-Since and the answer's Last-Modified; a Last-Modified
 * alone goes as If-Unmodified-Since. A PUT answered with neither (apache's
 * mod_dav_fs and nginx answer so) is followed by a HEAD of its URL, one
 * request more, whose ETag and Last-Modified are held instead; the HEAD
 * raises its own events, while StatusLine, the parsed headers,
 * TransferredHeaders, TransferredData and "SentHeaders" stay the PUT's. A
 * GET (or a HEAD after a PUT) answered with neither gives no condition,
 * and the PUT or DELETE then acts on whatever is there; so does a server
 * that checks no condition of a PUT (nginx). The server's 412 fails the
 * request (151). Other URLs, and every request while OtherHeaders holds an
 * If, If-Match, If-None-Match or If-Unmodified-Since line of the host's,
 * carry none of this; Reset forgets what was got.
 *
 * Calls from a handler. A method that sends a request (all but AddCookie,
 * AddNamespace, Config, DoEvents, GetProperty, Interrupt, Reset,
 * SetDownloadStream, SetProperty and SetUploadStream), called from an event
 * of the one under way, is refused with 143 "Busy performing current
 * action." before it changes anything: the call under way goes on and ends
 * as if it had not been made.
 *
 * Texts of answers are UTF-8 with their XML references resolved: hrefs
 * (ResourceURI, the resourceURI of the events), the live properties of a
 * listing, and property values of character data; a property value that
 * holds elements is its XML, as is the responseXML of ResourceProperties.
 * Their line ends are XML's (section 2.11), as every XML reader takes
 * them: CR LF and a lone CR read as one LF, a "&#13;" as a CR (a value of
 * XML keeps the reference); the responseXML is the answer's text as it
 * came. A value written by PatchProperties is text, escaped once (a CR as
 * &#13;): what is set reads back the same from a server that escapes it
 * again (apache answers the CRs it stores raw, so "a\r\nb" reads back as
 * "a\nb"). The values that reach a header line (a destination,
 * LockToken, LockTimeout) are refused with 202 when they hold CR or LF (a
 * token also "<" or ">"), and nothing is sent.
 *
 * Memory per answer. A multistatus is read while it arrives: the reader
 * holds the lists it fills (a listing's resources, about 0.1 times the
 * answer, and the namespaces the answer declares) and one response element
 * at a time, at most about 3 times that element (its text and its values).
 * TransferredData, the HTTP level's copy of the body, comes on top: 100 MB
 * answers of 100,000 responses peaked at 1.04 (PROPFIND) and 1.13 (listing)
 * times their size, nearly all of it TransferredData, one response of 100
 * MB of values at 3.2 times. With a positive TransferredDataLimit the body
 * is kept up to the limit, and no response element, value or text longer
 * than the limit is held, nor a resource list or namespace list (the texts
 * of its entries and 4 bytes each) that passes it: such an answer fails
 * with 474 (and an Error event) once about 4 times the limit is in use;
 * with a 10 MB limit the same answers peaked at 12 MB (PROPFIND) and 21 MB
 * (listing), and a listing without end, with a limit of 1 MB, ended with
 * 474 after 4.6 MB of it had been read, resident memory grown by 3 MB. A
 * value longer than 16777215 bytes, what a property entry holds, fails
 * with 474 as well, once its text in the answer passes that. Either way
 * the request stops there: nothing more of the answer is read and the
 * connection closes (an answer without end ends then). A GetResource body
 * kept in memory (no LocalFile or download stream) that passes the limit
 * fails with 474 "The answer is larger than TransferredDataLimit." as soon
 * as it does. An answer of many elements each within the limit that adds
 * nothing to what is held (the responses of a PROPFIND, which replace one
 * another) is read to its end.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432, Set 432, CheckIndex 280; the texts
 * are "Invalid array index." (namespaces), "Invalid property index."
 * (properties) and "Invalid Resource Index." (resources). CookieSecure and
 * ResourceContentLength read 0 and PropertyOperation -1 outside the list.
 * Each certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * [WebDAV settings] Config names of the WebDAV level (WebDAV, and CardDAV
 * on it), beside those of the HTTP component (http.h): "UseEncoding",
 * "IsDir[i]" (read only: "True" when resource i is a collection),
 * "DirListContentLength", "TransferredDataLimit" and the navigation of the
 * last answer: "XPath", "XElement", "XParent", "XText", "XSubTree",
 * "XChildCount", "XChildName[i]", "XChildXText[i]".
 *
 * Reset from a handler. Reset from an event is refused with 143 "Busy
 * performing current action." and changes nothing (it is not deferred here;
 * common.h, "Calls from a handler").
 */
#define VELQUOR_WEBDAV_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_WEBDAV_PROP_AUTHORIZATION 2 /* text, "": the Authorization value as it is */
#define VELQUOR_WEBDAV_PROP_AUTHSCHEME 3 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2 */
#define VELQUOR_WEBDAV_PROP_CONNECTED 4 /* bool, read only: the connection stands */
#define VELQUOR_WEBDAV_PROP_COOKIECOUNT 5 /* int, 0: a Set keeps the first n cookies or appends empty ones */
#define VELQUOR_WEBDAV_PROP_COOKIEDOMAIN 6 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_WEBDAV_PROP_COOKIEEXPIRATION 7 /* text, read only, indexed: the cookie's expiry date */
#define VELQUOR_WEBDAV_PROP_COOKIENAME 8 /* text, indexed: the cookie's name */
#define VELQUOR_WEBDAV_PROP_COOKIEPATH 9 /* text, read only, indexed: the cookie's path */
#define VELQUOR_WEBDAV_PROP_COOKIESECURE 10 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_WEBDAV_PROP_COOKIEVALUE 11 /* text, indexed: the cookie's value */
#define VELQUOR_WEBDAV_PROP_DEPTH 12 /* int, 0: the Depth header: 0 none, 1 "0", 2 "1", 3 "infinity"; stored unchecked */
#define VELQUOR_WEBDAV_PROP_FIREWALLAUTODETECT 13 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_WEBDAV_PROP_FIREWALLTYPE 14 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_WEBDAV_PROP_FIREWALLHOST 15 /* text, "": the firewall's name or address */
#define VELQUOR_WEBDAV_PROP_FIREWALLPASSWORD 16 /* text, "": the firewall password */
#define VELQUOR_WEBDAV_PROP_FIREWALLPORT 17 /* int, 0: the firewall port */
#define VELQUOR_WEBDAV_PROP_FIREWALLUSER 18 /* text, "": the firewall user name */
#define VELQUOR_WEBDAV_PROP_FOLLOWREDIRECTS 19 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_WEBDAV_PROP_IDLE 20 /* bool, read only: no request runs */
#define VELQUOR_WEBDAV_PROP_LOCALFILE 21 /* text, "": the file GetResource writes and PutResource and SendCustomRequest send; a name replaces a stream set */
#define VELQUOR_WEBDAV_PROP_LOCALHOST 22 /* text: the local address to bind */
#define VELQUOR_WEBDAV_PROP_LOCKOWNER 23 /* text, "": the owner text of the next LOCK (text: its markup is escaped) */
#define VELQUOR_WEBDAV_PROP_LOCKSCOPE 24 /* text, "": the lock scope of the next LOCK ("exclusive", "shared", "DAV:shared" as an answer leaves it, or a name of the host's namespaces "x:custom"; "": none sent); an element name: a new lock with one that is no XML name fails with 202, nothing sent */
#define VELQUOR_WEBDAV_PROP_LOCKTIMEOUT 25 /* int, 0: seconds of the next LOCK: -1 infinite, 0 no Timeout header; a timeout text of a LOCK answer with CR or LF makes the next LOCK fail with 202 */
#define VELQUOR_WEBDAV_PROP_LOCKTOKEN 26 /* text, "": the token of the last LOCK; a token set goes with the requests that change a resource; one with CR, LF, "<" or ">" makes them fail with 202 */
#define VELQUOR_WEBDAV_PROP_LOCKTYPE 27 /* text, "write": the lock type of the next LOCK ("": none sent); an element name like LockScope */
#define VELQUOR_WEBDAV_PROP_NAMESPACECOUNT 28 /* int, 0: the namespaces of the request bodies (231 for a negative value) */
#define VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX 29 /* text, indexed: the prefix of namespace i */
#define VELQUOR_WEBDAV_PROP_NAMESPACEURI 30 /* text, indexed: the URI of namespace i */
#define VELQUOR_WEBDAV_PROP_OTHERHEADERS 31 /* text, "": extra request header lines; a Set appends CR LF when the text does not end with it */
#define VELQUOR_WEBDAV_PROP_PARSEDHEADERCOUNT 32 /* int, read only: the header fields of the last response */
#define VELQUOR_WEBDAV_PROP_PARSEDHEADERFIELD 33 /* text, read only, indexed: the name of a response header */
#define VELQUOR_WEBDAV_PROP_PARSEDHEADERVALUE 34 /* text, read only, indexed: the value of a response header */
#define VELQUOR_WEBDAV_PROP_PASSWORD 35 /* text, "": the password of the login */
#define VELQUOR_WEBDAV_PROP_PROPERTYCOUNT 36 /* int, 0: the property list (231 for a negative value) */
#define VELQUOR_WEBDAV_PROP_PROPERTYATTR 37 /* text, indexed: the attribute text of property i */
#define VELQUOR_WEBDAV_PROP_PROPERTYNAME 38 /* text, indexed: the name of property i (prefix:local or local) */
#define VELQUOR_WEBDAV_PROP_PROPERTYNAMESPACEURI 39 /* text, indexed: the namespace of property i */
#define VELQUOR_WEBDAV_PROP_PROPERTYOPERATION 40 /* int, indexed, 0: 0 none, 1 set, 2 remove for PatchProperties; other values give 475; a read outside the list gives -1 */
#define VELQUOR_WEBDAV_PROP_PROPERTYSTATUS 41 /* text, read only, indexed: the status line of property i in the last multistatus */
#define VELQUOR_WEBDAV_PROP_PROPERTYVALUE 42 /* text, indexed: the value of property i: text (a value of an answer that holds elements: its XML) */
#define VELQUOR_WEBDAV_PROP_PROXYAUTHSCHEME 43 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_WEBDAV_PROP_PROXYAUTODETECT 44 /* bool, false: always false; a Set is accepted */
#define VELQUOR_WEBDAV_PROP_PROXYPASSWORD 45 /* text, "": the password for the HTTP proxy */
#define VELQUOR_WEBDAV_PROP_PROXYPORT 46 /* int, 80: the HTTP proxy's port */
#define VELQUOR_WEBDAV_PROP_PROXYSERVER 47 /* text, "": the HTTP proxy's name or address ("": none; set: requests carry Cache-Control: no-cache) */
#define VELQUOR_WEBDAV_PROP_PROXYSSL 48 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_WEBDAV_PROP_PROXYUSER 49 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_WEBDAV_PROP_REFERER 50 /* text, "": the Referer header sent */
#define VELQUOR_WEBDAV_PROP_RESOURCEDATA 51 /* bytes, "": the body of the last GetResource; the body PutResource and PostToResource send */
#define VELQUOR_WEBDAV_PROP_RESOURCECOUNT 52 /* int, read only, 0: the resources of the last ListDirectory */
#define VELQUOR_WEBDAV_PROP_RESOURCECONTENTLANGUAGE 53 /* text, read only, indexed: getcontentlanguage of resource i */
#define VELQUOR_WEBDAV_PROP_RESOURCECONTENTLENGTH 54 /* int64, read only, indexed: getcontentlength of resource i (0 outside the list) */
#define VELQUOR_WEBDAV_PROP_RESOURCECONTENTTYPE 55 /* text, read only, indexed: getcontenttype of resource i */
#define VELQUOR_WEBDAV_PROP_RESOURCEDISPLAYNAME 56 /* text, read only, indexed: displayname of resource i */
#define VELQUOR_WEBDAV_PROP_RESOURCELASTMODIFIED 57 /* text, read only, indexed: getlastmodified of resource i */
#define VELQUOR_WEBDAV_PROP_RESOURCEURI 58 /* text, read only, indexed: the href of resource i, its references resolved (usable as a URL path as it is) */
/* 59-85: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 59
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 60
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 61
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINT 62
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 63
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 64
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTISSUER 65
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 66
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 67
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 68
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEY 69
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 70
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 71
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 72
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 73
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTORE 74
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 75
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE 76
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 77
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 78
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 79
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 80
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTUSAGE 81
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 82
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTVERSION 83
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTSUBJECT 84
#define VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTENCODED 85
/* 86-112: SSLCert, a [certificate] set: the client certificate (Store "MY", StoreType 0; StoreType 20 and 23 give 278). */
#define VELQUOR_WEBDAV_PROP_SSLCERTEFFECTIVEDATE 86
#define VELQUOR_WEBDAV_PROP_SSLCERTEXPIRATIONDATE 87
#define VELQUOR_WEBDAV_PROP_SSLCERTEXTENDEDKEYUSAGE 88
#define VELQUOR_WEBDAV_PROP_SSLCERTFINGERPRINT 89
#define VELQUOR_WEBDAV_PROP_SSLCERTFINGERPRINTSHA1 90
#define VELQUOR_WEBDAV_PROP_SSLCERTFINGERPRINTSHA256 91
#define VELQUOR_WEBDAV_PROP_SSLCERTISSUER 92
#define VELQUOR_WEBDAV_PROP_SSLCERTPRIVATEKEY 93
#define VELQUOR_WEBDAV_PROP_SSLCERTPRIVATEKEYAVAILABLE 94
#define VELQUOR_WEBDAV_PROP_SSLCERTPRIVATEKEYCONTAINER 95
#define VELQUOR_WEBDAV_PROP_SSLCERTPUBLICKEY 96
#define VELQUOR_WEBDAV_PROP_SSLCERTPUBLICKEYALGORITHM 97
#define VELQUOR_WEBDAV_PROP_SSLCERTPUBLICKEYLENGTH 98
#define VELQUOR_WEBDAV_PROP_SSLCERTSERIALNUMBER 99
#define VELQUOR_WEBDAV_PROP_SSLCERTSIGNATUREALGORITHM 100
#define VELQUOR_WEBDAV_PROP_SSLCERTSTORE 101
#define VELQUOR_WEBDAV_PROP_SSLCERTSTOREPASSWORD 102
#define VELQUOR_WEBDAV_PROP_SSLCERTSTORETYPE 103
#define VELQUOR_WEBDAV_PROP_SSLCERTSUBJECTALTNAMES 104
#define VELQUOR_WEBDAV_PROP_SSLCERTTHUMBPRINTMD5 105
#define VELQUOR_WEBDAV_PROP_SSLCERTTHUMBPRINTSHA1 106
#define VELQUOR_WEBDAV_PROP_SSLCERTTHUMBPRINTSHA256 107
#define VELQUOR_WEBDAV_PROP_SSLCERTUSAGE 108
#define VELQUOR_WEBDAV_PROP_SSLCERTUSAGEFLAGS 109
#define VELQUOR_WEBDAV_PROP_SSLCERTVERSION 110
#define VELQUOR_WEBDAV_PROP_SSLCERTSUBJECT 111
#define VELQUOR_WEBDAV_PROP_SSLCERTENCODED 112
#define VELQUOR_WEBDAV_PROP_SSLPROVIDER 113 /* int, 0: 0 automatic, 1 platform, 2 internal */
/* 114-140: SSLServerCert, a [certificate] set: read only: the certificate the server presented. */
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTEFFECTIVEDATE 114
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTEXPIRATIONDATE 115
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 116
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTFINGERPRINT 117
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTFINGERPRINTSHA1 118
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTFINGERPRINTSHA256 119
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTISSUER 120
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPRIVATEKEY 121
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 122
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 123
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPUBLICKEY 124
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 125
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTPUBLICKEYLENGTH 126
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSERIALNUMBER 127
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSIGNATUREALGORITHM 128
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSTORE 129
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSTOREPASSWORD 130
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSTORETYPE 131
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSUBJECTALTNAMES 132
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTTHUMBPRINTMD5 133
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA1 134
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA256 135
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTUSAGE 136
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTUSAGEFLAGS 137
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTVERSION 138
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTSUBJECT 139
#define VELQUOR_WEBDAV_PROP_SSLSERVERCERTENCODED 140
#define VELQUOR_WEBDAV_PROP_STATUSLINE 141 /* text, read only: the status line of the last response */
#define VELQUOR_WEBDAV_PROP_TIMEOUT 142 /* int, 60: seconds, at most 2147483 (larger values are taken as 2147483) */
#define VELQUOR_WEBDAV_PROP_TRANSFERREDDATA 143 /* bytes, read only: the response body (at most TransferredDataLimit bytes of it) */
#define VELQUOR_WEBDAV_PROP_TRANSFERREDHEADERS 144 /* text, read only: the header block of the last response */
#define VELQUOR_WEBDAV_PROP_USER 145 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_WEBDAV_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_WEBDAV_METHOD_ADDNAMESPACE 3 /* (string prefix, string uri): a namespace appended to the list */
#define VELQUOR_WEBDAV_METHOD_CHECKFILEEXISTS 4 /* (string url) -> int: 1 when a HEAD finds the resource, 0 when it is missing (result code 0) */
#define VELQUOR_WEBDAV_METHOD_CONFIG 5 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_WEBDAV_METHOD_COPYRESOURCE 6 /* (string source, string destination): COPY; a destination with CR or LF: 202, nothing sent */
#define VELQUOR_WEBDAV_METHOD_DELETERESOURCE 7 /* (string url): DELETE, with the condition of what was got or put (see above) */
#define VELQUOR_WEBDAV_METHOD_DOEVENTS 8 /* (): one wait step; 0 */
#define VELQUOR_WEBDAV_METHOD_FINDPROPERTIES 9 /* (string url): PROPFIND of the listed properties (all with an empty list) into the property list */
#define VELQUOR_WEBDAV_METHOD_FINDPROPERTYNAMES 10 /* (string url): PROPFIND propname into the property list */
#define VELQUOR_WEBDAV_METHOD_GETPROPERTY 11 /* (string name) -> string: the value of the listed property of that name; 472 "No such property." with no result */
#define VELQUOR_WEBDAV_METHOD_GETRESOURCE 12 /* (string url): GET into LocalFile, the download stream or ResourceData */
#define VELQUOR_WEBDAV_METHOD_INTERRUPT 13 /* (): the running request ends */
#define VELQUOR_WEBDAV_METHOD_LISTDIRECTORY 14 /* (string url): PROPFIND with Depth 1 into the resource list */
#define VELQUOR_WEBDAV_METHOD_LOCKRESOURCE 15 /* (string url): LOCK with LockType, LockScope, LockOwner and LockTimeout; LockToken gets the token (476 without one) */
#define VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY 16 /* (string url): MKCOL */
#define VELQUOR_WEBDAV_METHOD_MOVERESOURCE 17 /* (string source, string destination): MOVE; a destination with CR or LF: 202, nothing sent */
#define VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES 18 /* (string url): PROPPATCH of the properties whose operation is set or remove (477 when none is) */
#define VELQUOR_WEBDAV_METHOD_POSTTORESOURCE 19 /* (string url): POST of ResourceData */
#define VELQUOR_WEBDAV_METHOD_PUTRESOURCE 20 /* (string url): PUT of LocalFile, the upload stream or ResourceData, with the condition of what was got or put; a HEAD after an answer without validators (see above) */
#define VELQUOR_WEBDAV_METHOD_RESET 21 /* (): the request and response fields, the lists and the lock fields (LockType too) emptied; Timeout 60 */
#define VELQUOR_WEBDAV_METHOD_SENDCUSTOMREQUEST 22 /* (string method, string url, string body): a request of any method; an empty body sends LocalFile; a body that begins with "<" goes as "application/xml; charset=utf-8" unless OtherHeaders has a Content-Type line, another body with no type */
#define VELQUOR_WEBDAV_METHOD_SETDOWNLOADSTREAM 23 /* (pointer stream): GetResource writes to a stream: 0 none, 1 the host sink's stream events 500-509, else a stream object (Velquor_Stream); a LocalFile name takes precedence */
#define VELQUOR_WEBDAV_METHOD_SETPROPERTY 24 /* (string name, string value): the value of the listed property of that name, else a new entry (PropertyOperation stays as it is: 0 for a new one) */
#define VELQUOR_WEBDAV_METHOD_SETUPLOADSTREAM 25 /* (pointer stream): PutResource reads from a stream: 0 none, 1 the host sink's stream events 500-509, else a stream object; a LocalFile name takes precedence */
#define VELQUOR_WEBDAV_METHOD_UNLOCKRESOURCE 26 /* (string url): UNLOCK with LockToken */

/* Events. */
#define VELQUOR_WEBDAV_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_WEBDAV_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_WEBDAV_EVENT_DIRLIST 3 /* (text resourceURI, text displayName, text contentLanguage, int64& contentLength, text contentType, text lastModified): one resource of ListDirectory */
#define VELQUOR_WEBDAV_EVENT_DISCONNECTED 4 /* (int statusCode, text description) */
#define VELQUOR_WEBDAV_EVENT_ENDTRANSFER 5 /* (int direction) */
#define VELQUOR_WEBDAV_EVENT_ERROR 6 /* (int errorCode, text description) */
#define VELQUOR_WEBDAV_EVENT_HEADER 7 /* (text field, text value) */
#define VELQUOR_WEBDAV_EVENT_LOG 8 /* (int logLevel, text message, text logType) */
#define VELQUOR_WEBDAV_EVENT_REDIRECT 9 /* (text location, bool& accept): a redirect; accept false refuses it */
#define VELQUOR_WEBDAV_EVENT_RESOURCEPROPERTIES 10 /* (text resourceURI, text responseXML): one response of a multistatus */
#define VELQUOR_WEBDAV_EVENT_SETCOOKIE 11 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_WEBDAV_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_WEBDAV_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_WEBDAV_EVENT_STARTTRANSFER 14 /* (int direction) */
#define VELQUOR_WEBDAV_EVENT_STATUS 15 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_WEBDAV_EVENT_TRANSFER 16 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_WEBDAV_ERR_BAD_VALUE 202 /* "Invalid character in <name>: ...": a value with CR or LF (a lock token also with < or >) for a header line; "Invalid LockScope: the value is not an XML name (such as exclusive, shared or write)." (or LockType) for a lock name that would put markup into the LOCK body */
#define VELQUOR_WEBDAV_ERR_NEGATIVE_SIZE 231 /* "Array size cannot be negative." */
#define VELQUOR_WEBDAV_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WEBDAV_ERR_BUSY 143 /* "Busy performing current action.": a request asked for from an event of another (see above) */
#define VELQUOR_WEBDAV_ERR_PROTOCOL 151 /* the server's error status: "HTTP protocol error. " and the status line */
#define VELQUOR_WEBDAV_ERR_STATUS 471 /* a 207 (or for LOCK another status than 200 or 201) where the request expects none: the status line */
#define VELQUOR_WEBDAV_ERR_NO_SUCH_PROPERTY 472 /* "No such property." */
#define VELQUOR_WEBDAV_ERR_TOO_LARGE 474 /* "... of the answer is larger than TransferredDataLimit." (or than what a property holds, 16777215 bytes): a body, a response element, a value, a text, the resource list or the namespace list */
#define VELQUOR_WEBDAV_ERR_BAD_OPERATION 475 /* "Invalid property operation: operation not supported." */
#define VELQUOR_WEBDAV_ERR_NO_LOCK_TOKEN 476 /* "Server did not return a locktoken value." */
#define VELQUOR_WEBDAV_ERR_NO_OPERATIONS 477 /* PatchProperties with no property to set or remove */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(WebDAV)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WEBDAV_H */
