/* The REST component (Velquor_REST_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_REST_H
#define VELQUOR_REST_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An HTTP client whose Get, Post and Put read an XML or JSON response (by
 * its Content-Type, any case) into a document: its parse raises the document
 * events, and the navigation properties walk it by path. Any other body is
 * raised as one Characters event.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432 (CookieSecure 0 without an error),
 * Set 432, CheckIndex 280. Each certificate set has the same 27 members in
 * the same order; of SSLAcceptServerCert and SSLCert only Store,
 * StorePassword, StoreType, Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h): "AttachedFile"
 * (a file sent as the request body), "CacheContent" (1 or 0: the source
 * text is kept for XSubTree), "From", "StringProcessingOptions" (0 to 3:
 * bit 0 takes the quotes off JSON values, bit 1 decodes their escapes; 2
 * and 3 decode the entities of XML text; others 202).
 *
 * Calls from a handler. Get, Post, Put and Delete are refused with 143 from
 * an event of a running one, of its request or of the reading of its answer
 * (the document events), before anything changes; Reset there returns 0 and
 * follows once that call has returned, which then fails with 301
 * "Interrupted." (common.h, "Calls from a handler").
 */
#define VELQUOR_REST_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_REST_PROP_AUTHORIZATION 2 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_REST_PROP_AUTHSCHEME 3 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_REST_PROP_BUILDDOM 4 /* bool: documents are kept for navigation (default true); a Set also sets the XML CacheContent, and true turns Validate on */
#define VELQUOR_REST_PROP_CONNECTED 5 /* bool, read only: the connection stands */
#define VELQUOR_REST_PROP_CONTENTTYPE 6 /* text: the Content-Type of the request body (default "text/xml") */
#define VELQUOR_REST_PROP_COOKIECOUNT 7 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_REST_PROP_COOKIEDOMAIN 8 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_REST_PROP_COOKIEEXPIRATION 9 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_REST_PROP_COOKIENAME 10 /* text, indexed: the cookie's name */
#define VELQUOR_REST_PROP_COOKIEPATH 11 /* text, read only, indexed: the cookie's path */
#define VELQUOR_REST_PROP_COOKIESECURE 12 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_REST_PROP_COOKIEVALUE 13 /* text, indexed: the cookie's value */
#define VELQUOR_REST_PROP_FIREWALLAUTODETECT 14 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_REST_PROP_FIREWALLTYPE 15 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_REST_PROP_FIREWALLHOST 16 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_REST_PROP_FIREWALLPASSWORD 17 /* text, "": (at most 255 characters) */
#define VELQUOR_REST_PROP_FIREWALLPORT 18 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_REST_PROP_FIREWALLUSER 19 /* text, "": (at most 255 characters) */
#define VELQUOR_REST_PROP_FOLLOWREDIRECTS 20 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_REST_PROP_FROM 21 /* text, "": the From header */
#define VELQUOR_REST_PROP_HTTPMETHOD 22 /* text, "": a verb sent instead of the method's own */
#define VELQUOR_REST_PROP_IDLE 23 /* bool, read only: no request runs */
#define VELQUOR_REST_PROP_IFMODIFIEDSINCE 24 /* text, "": the If-Modified-Since header sent ("": none) */
#define VELQUOR_REST_PROP_LOCALFILE 25 /* text, "": the response body goes to this file instead of TransferredData */
#define VELQUOR_REST_PROP_LOCALHOST 26 /* text: the local address to bind */
#define VELQUOR_REST_PROP_NAMESPACECOUNT 27 /* int, read only: namespace declarations of the current element (0 on a JSON document) */
#define VELQUOR_REST_PROP_NAMESPACEPREFIX 28 /* text, read only, indexed: the prefix of a namespace of the current element */
#define VELQUOR_REST_PROP_NAMESPACEURI 29 /* text, read only, indexed: its URI */
#define VELQUOR_REST_PROP_OTHERHEADERS 30 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_REST_PROP_PARSEDHEADERCOUNT 31 /* int, read only: the header fields of the last response */
#define VELQUOR_REST_PROP_PARSEDHEADERFIELD 32 /* text, read only, indexed: the name of a response header */
#define VELQUOR_REST_PROP_PARSEDHEADERVALUE 33 /* text, read only, indexed: the value of a response header */
#define VELQUOR_REST_PROP_PASSWORD 34 /* text, "": the password of the login */
#define VELQUOR_REST_PROP_POSTDATA 35 /* bytes, "": the request body of Post and Put */
#define VELQUOR_REST_PROP_PROXYAUTHSCHEME 36 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_REST_PROP_PROXYAUTODETECT 37 /* bool, false: always false; a Set is accepted */
#define VELQUOR_REST_PROP_PROXYPASSWORD 38 /* text, "": the password for the HTTP proxy */
#define VELQUOR_REST_PROP_PROXYPORT 39 /* int: default 80 */
#define VELQUOR_REST_PROP_PROXYSERVER 40 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_REST_PROP_PROXYSSL 41 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_REST_PROP_PROXYUSER 42 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_REST_PROP_REFERER 43 /* text, "": the Referer header sent */
/* 44-70: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 44
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 45
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 46
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTFINGERPRINT 47
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 48
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 49
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTISSUER 50
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 51
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 52
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 53
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPUBLICKEY 54
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 55
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 56
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 57
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 58
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSTORE 59
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 60
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSTORETYPE 61
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 62
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 63
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 64
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 65
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTUSAGE 66
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 67
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTVERSION 68
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTSUBJECT 69
#define VELQUOR_REST_PROP_SSLACCEPTSERVERCERTENCODED 70
/* 71-97: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_REST_PROP_SSLCERTEFFECTIVEDATE 71
#define VELQUOR_REST_PROP_SSLCERTEXPIRATIONDATE 72
#define VELQUOR_REST_PROP_SSLCERTEXTENDEDKEYUSAGE 73
#define VELQUOR_REST_PROP_SSLCERTFINGERPRINT 74
#define VELQUOR_REST_PROP_SSLCERTFINGERPRINTSHA1 75
#define VELQUOR_REST_PROP_SSLCERTFINGERPRINTSHA256 76
#define VELQUOR_REST_PROP_SSLCERTISSUER 77
#define VELQUOR_REST_PROP_SSLCERTPRIVATEKEY 78
#define VELQUOR_REST_PROP_SSLCERTPRIVATEKEYAVAILABLE 79
#define VELQUOR_REST_PROP_SSLCERTPRIVATEKEYCONTAINER 80
#define VELQUOR_REST_PROP_SSLCERTPUBLICKEY 81
#define VELQUOR_REST_PROP_SSLCERTPUBLICKEYALGORITHM 82
#define VELQUOR_REST_PROP_SSLCERTPUBLICKEYLENGTH 83
#define VELQUOR_REST_PROP_SSLCERTSERIALNUMBER 84
#define VELQUOR_REST_PROP_SSLCERTSIGNATUREALGORITHM 85
#define VELQUOR_REST_PROP_SSLCERTSTORE 86
#define VELQUOR_REST_PROP_SSLCERTSTOREPASSWORD 87
#define VELQUOR_REST_PROP_SSLCERTSTORETYPE 88
#define VELQUOR_REST_PROP_SSLCERTSUBJECTALTNAMES 89
#define VELQUOR_REST_PROP_SSLCERTTHUMBPRINTMD5 90
#define VELQUOR_REST_PROP_SSLCERTTHUMBPRINTSHA1 91
#define VELQUOR_REST_PROP_SSLCERTTHUMBPRINTSHA256 92
#define VELQUOR_REST_PROP_SSLCERTUSAGE 93
#define VELQUOR_REST_PROP_SSLCERTUSAGEFLAGS 94
#define VELQUOR_REST_PROP_SSLCERTVERSION 95
#define VELQUOR_REST_PROP_SSLCERTSUBJECT 96
#define VELQUOR_REST_PROP_SSLCERTENCODED 97
#define VELQUOR_REST_PROP_SSLPROVIDER 98 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 99-125: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_REST_PROP_SSLSERVERCERTEFFECTIVEDATE 99
#define VELQUOR_REST_PROP_SSLSERVERCERTEXPIRATIONDATE 100
#define VELQUOR_REST_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 101
#define VELQUOR_REST_PROP_SSLSERVERCERTFINGERPRINT 102
#define VELQUOR_REST_PROP_SSLSERVERCERTFINGERPRINTSHA1 103
#define VELQUOR_REST_PROP_SSLSERVERCERTFINGERPRINTSHA256 104
#define VELQUOR_REST_PROP_SSLSERVERCERTISSUER 105
#define VELQUOR_REST_PROP_SSLSERVERCERTPRIVATEKEY 106
#define VELQUOR_REST_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 107
#define VELQUOR_REST_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 108
#define VELQUOR_REST_PROP_SSLSERVERCERTPUBLICKEY 109
#define VELQUOR_REST_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 110
#define VELQUOR_REST_PROP_SSLSERVERCERTPUBLICKEYLENGTH 111
#define VELQUOR_REST_PROP_SSLSERVERCERTSERIALNUMBER 112
#define VELQUOR_REST_PROP_SSLSERVERCERTSIGNATUREALGORITHM 113
#define VELQUOR_REST_PROP_SSLSERVERCERTSTORE 114
#define VELQUOR_REST_PROP_SSLSERVERCERTSTOREPASSWORD 115
#define VELQUOR_REST_PROP_SSLSERVERCERTSTORETYPE 116
#define VELQUOR_REST_PROP_SSLSERVERCERTSUBJECTALTNAMES 117
#define VELQUOR_REST_PROP_SSLSERVERCERTTHUMBPRINTMD5 118
#define VELQUOR_REST_PROP_SSLSERVERCERTTHUMBPRINTSHA1 119
#define VELQUOR_REST_PROP_SSLSERVERCERTTHUMBPRINTSHA256 120
#define VELQUOR_REST_PROP_SSLSERVERCERTUSAGE 121
#define VELQUOR_REST_PROP_SSLSERVERCERTUSAGEFLAGS 122
#define VELQUOR_REST_PROP_SSLSERVERCERTVERSION 123
#define VELQUOR_REST_PROP_SSLSERVERCERTSUBJECT 124
#define VELQUOR_REST_PROP_SSLSERVERCERTENCODED 125
#define VELQUOR_REST_PROP_STATUSLINE 126 /* text, read only: the status line of the last response */
#define VELQUOR_REST_PROP_TIMEOUT 127 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_REST_PROP_TRANSFERREDDATA 128 /* bytes, read only: the response body */
#define VELQUOR_REST_PROP_TRANSFERREDDATALIMIT 129 /* int64, 0: through the value pointer: the most body bytes kept, 0 no limit, a negative one keeps none. A longer body keeps exactly the limit, is not read as a document, and the request fails with 166 (as http.h says, with the bound on what a compressed body may decode to). Memory of a document answer: TransferredData holds the body (up to 1.5 times its size), and the parsed document comes on top of it: a JSON document is read in place (no copy of the body) and its tree takes about 16 bytes a value (json.h): a 100 MB JSON answer of objects of 80 bytes (five members, one of them a list of two) peaked at 3.5 times its size; a limit bounds both */
#define VELQUOR_REST_PROP_TRANSFERREDHEADERS 130 /* text, read only: the header block of the last response */
#define VELQUOR_REST_PROP_URL 131 /* text, "": the URL of the request */
#define VELQUOR_REST_PROP_USER 132 /* text, "": the user name of the login */
#define VELQUOR_REST_PROP_VALIDATE 133 /* bool: the XML reader validates (default true); false also turns BuildDOM off */
#define VELQUOR_REST_PROP_ATTRCOUNT 134 /* int, read only: attributes of the current element (0 on a JSON document) */
#define VELQUOR_REST_PROP_ATTRNAME 135 /* text, read only, indexed: the name of an attribute of the current element (XPath) */
#define VELQUOR_REST_PROP_ATTRNAMESPACE 136 /* text, read only, indexed: its namespace */
#define VELQUOR_REST_PROP_ATTRPREFIX 137 /* text, read only, indexed: its prefix */
#define VELQUOR_REST_PROP_ATTRVALUE 138 /* text, read only, indexed: its value */
#define VELQUOR_REST_PROP_XCHILDCOUNT 139 /* int, read only: children of the current element or node */
#define VELQUOR_REST_PROP_XCHILDNAME 140 /* text, read only, indexed: the name of a child of the current element */
#define VELQUOR_REST_PROP_XCHILDNAMESPACE 141 /* text, read only, indexed: its namespace */
#define VELQUOR_REST_PROP_XCHILDPREFIX 142 /* text, read only, indexed: its prefix */
#define VELQUOR_REST_PROP_XCHILDXTEXT 143 /* text, read only, indexed: its text */
#define VELQUOR_REST_PROP_XELEMENT 144 /* text, read only: the current element's name */
#define VELQUOR_REST_PROP_XERRORPATH 145 /* text, "": a path whose element in a response fails the request with -1 and the element's text */
#define VELQUOR_REST_PROP_XNAMESPACE 146 /* text, read only: the namespace of the current element */
#define VELQUOR_REST_PROP_XPARENT 147 /* text, read only: the name of its parent */
#define VELQUOR_REST_PROP_XPATH 148 /* text, "": the current path; a Set moves there */
#define VELQUOR_REST_PROP_XPREFIX 149 /* text, read only: its prefix */
#define VELQUOR_REST_PROP_XSUBTREE 150 /* text, read only: the current element as it stood in the response (the node as JSON) */
#define VELQUOR_REST_PROP_XTEXT 151 /* text, read only: the current element's text (the node's value) */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_REST_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_REST_METHOD_ATTR 3 /* (string name) -> string: the current element's attribute value */
#define VELQUOR_REST_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_REST_METHOD_DELETE 5 /* (string url): a DELETE request; its response is not read as a document */
#define VELQUOR_REST_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_REST_METHOD_GET 7 /* (string url) */
#define VELQUOR_REST_METHOD_HASXPATH 8 /* (string path) -> int: 1 when it resolves (nothing moves) */
#define VELQUOR_REST_METHOD_INTERRUPT 9 /* (): the running request ends with 301 */
#define VELQUOR_REST_METHOD_POST 10 /* (string url): PostData as the body */
#define VELQUOR_REST_METHOD_PUT 11 /* (string url): PostData as the body */
#define VELQUOR_REST_METHOD_RESET 12 /* (): timeout, limits, XErrorPath, the request state and the document back to their defaults; 0 */
#define VELQUOR_REST_METHOD_TRYXPATH 13 /* (string path) -> int: 1 and moved when it resolves */

/* Events. */
#define VELQUOR_REST_EVENT_CHARACTERS 1 /* (text text) */
#define VELQUOR_REST_EVENT_COMMENT 2 /* (text text) */
#define VELQUOR_REST_EVENT_CONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_REST_EVENT_CONNECTIONSTATUS 4 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_REST_EVENT_DISCONNECTED 5 /* (int statusCode, text description) */
#define VELQUOR_REST_EVENT_ENDELEMENT 6 /* (text namespace, text element, text qName, int isEmpty) */
#define VELQUOR_REST_EVENT_ENDPREFIXMAPPING 7 /* (text prefix) */
#define VELQUOR_REST_EVENT_ENDTRANSFER 8 /* (int direction) */
#define VELQUOR_REST_EVENT_ERROR 9 /* (int errorCode, text description) */
#define VELQUOR_REST_EVENT_EVALENTITY 10 /* (text entity, text& value): an entity of the document; the sink may give the text that stands for it */
#define VELQUOR_REST_EVENT_HEADER 11 /* (text field, text value) */
#define VELQUOR_REST_EVENT_IGNORABLEWHITESPACE 12 /* (text text) */
#define VELQUOR_REST_EVENT_LOG 13 /* (int logLevel, text message, text logType) */
#define VELQUOR_REST_EVENT_META 14 /* (text text) */
#define VELQUOR_REST_EVENT_PI 15 /* (text text) */
#define VELQUOR_REST_EVENT_REDIRECT 16 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_REST_EVENT_SETCOOKIE 17 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_REST_EVENT_SPECIALSECTION 18 /* (text sectionId, text text) */
#define VELQUOR_REST_EVENT_SSLSERVERAUTHENTICATION 19 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_REST_EVENT_SSLSTATUS 20 /* (text message) */
#define VELQUOR_REST_EVENT_STARTELEMENT 21 /* (text namespace, text element, text qName, int isEmpty) */
#define VELQUOR_REST_EVENT_STARTPREFIXMAPPING 22 /* (text prefix, text uri) */
#define VELQUOR_REST_EVENT_STARTTRANSFER 23 /* (int direction) */
#define VELQUOR_REST_EVENT_STATUS 24 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_REST_EVENT_TRANSFER 25 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_REST_ERR_PROTOCOL 151 /* the server's error status (the body is still read as a document) */
#define VELQUOR_REST_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_REST_ERR_BODY_TOO_LARGE 166 /* the body is larger than TransferredDataLimit, or a compressed one decodes past the bound of http.h: TransferredData holds what was kept, no document is read */
#define VELQUOR_REST_ERR_BAD_VALUE 202 /* "StringProcessingOptions may be set to 0, 1, 2, or 3.", or an SSLProvider out of range */
#define VELQUOR_REST_ERR_ENCODING 434 /* "The document is not valid UTF-8.": a JSON answer, or an XML one without a byte-order mark or declaration naming another charset, holds bytes that are no UTF-8 (a stray continuation byte, an overlong form, an encoded surrogate, a cut-off character); it is refused whole, before any document event */
#define VELQUOR_REST_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_REST_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(REST)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_REST_H */
