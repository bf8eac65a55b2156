/* The WebForm component (Velquor_WebForm_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_WEBFORM_H
#define VELQUOR_WEBFORM_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sends a list of form variables to a URL the way an HTML form does, on the
 * HTTP client (http.h): Encoding 0 posts them as an
 * "application/x-www-form-urlencoded" body, 1 as a "multipart/form-data"
 * body with one part per variable, 2 as the query string of a GET. Names
 * and values are percent-encoded byte by byte (every byte but letters,
 * digits and "*-._~" as %XX in upper case, a space as %20); pairs are
 * joined by "&". A multipart part is the line
 * Content-Disposition: form-data; name="<name>" and the value's bytes as
 * they are; '"', CR and LF of a name go as %22, %0D and %0A. The boundary
 * is "--boundary.vqr.", random hexadecimal digits, "." and a counter from 0
 * (per object, one more for every body), and is made anew when a value
 * holds it. A query goes after "?", or after "&" when the URL already has
 * a query; every Submit starts from the URL the host gave.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432 (CookieSecure 0 without an error),
 * Set 432, CheckIndex 280; the form variables' text is "Invalid form
 * variable index (out of range).". Each certificate set has the same 27
 * members in the same order; of SSLAcceptServerCert and SSLCert only Store,
 * StorePassword, StoreType, Subject and Encoded are writable.
 *
 * Calls from a handler. From an event of a Submit, Submit, SubmitTo and
 * Reset are refused with 143 before anything changes (Reset is not deferred
 * here); Interrupt asks the Submit to stop, which stays busy until it has
 * returned (common.h, "Calls from a handler").
 */
#define VELQUOR_WEBFORM_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_WEBFORM_PROP_AUTHORIZATION 2 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_WEBFORM_PROP_AUTHSCHEME 3 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_WEBFORM_PROP_CONNECTED 4 /* bool, read only: the connection stands */
#define VELQUOR_WEBFORM_PROP_CONTENTTYPE 5 /* text: the Content-Type of the request (default "application/x-www-form-urlencoded"); Encoding rewrites it, and a multipart Submit leaves its type with the boundary */
#define VELQUOR_WEBFORM_PROP_COOKIECOUNT 6 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_WEBFORM_PROP_COOKIEDOMAIN 7 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_WEBFORM_PROP_COOKIEEXPIRATION 8 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_WEBFORM_PROP_COOKIENAME 9 /* text, indexed: the cookie's name */
#define VELQUOR_WEBFORM_PROP_COOKIEPATH 10 /* text, read only, indexed: the cookie's path */
#define VELQUOR_WEBFORM_PROP_COOKIESECURE 11 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_WEBFORM_PROP_COOKIEVALUE 12 /* text, indexed: the cookie's value */
#define VELQUOR_WEBFORM_PROP_ENCODING 13 /* int, 0: 0 URL-encoded POST body, 1 multipart/form-data POST body, 2 the pairs as the query of a GET; a Set also sets ContentType (0 "application/x-www-form-urlencoded", 1 "multipart/form-data", 2 ""); any other value is refused with 202 and nothing changes */
#define VELQUOR_WEBFORM_PROP_FIREWALLAUTODETECT 14 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_WEBFORM_PROP_FIREWALLTYPE 15 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_WEBFORM_PROP_FIREWALLHOST 16 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_WEBFORM_PROP_FIREWALLPASSWORD 17 /* text, "": (at most 255 characters) */
#define VELQUOR_WEBFORM_PROP_FIREWALLPORT 18 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_WEBFORM_PROP_FIREWALLUSER 19 /* text, "": (at most 255 characters) */
#define VELQUOR_WEBFORM_PROP_FOLLOWREDIRECTS 20 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_WEBFORM_PROP_FORMVARCOUNT 21 /* int, 0: the form variables; a Set keeps the first n or appends empty ones (a negative value is ignored) */
#define VELQUOR_WEBFORM_PROP_FORMVARCONTENTTYPE 22 /* text, indexed: the content type of a variable (not sent: a multipart part carries its Content-Disposition line alone) */
#define VELQUOR_WEBFORM_PROP_FORMVARNAME 23 /* text, indexed: the name of a variable */
#define VELQUOR_WEBFORM_PROP_FORMVARVALUE 24 /* text, indexed: the value of a variable */
#define VELQUOR_WEBFORM_PROP_FROM 25 /* text, "": the From header */
#define VELQUOR_WEBFORM_PROP_IDLE 26 /* bool, read only: no Submit runs (from the building of the body to the end of the request) */
#define VELQUOR_WEBFORM_PROP_LOCALFILE 27 /* text, "": the response body goes to this file instead of TransferredData */
#define VELQUOR_WEBFORM_PROP_LOCALHOST 28 /* text: the local address to bind */
#define VELQUOR_WEBFORM_PROP_OTHERHEADERS 29 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_WEBFORM_PROP_PARSEDHEADERCOUNT 30 /* int, read only: the header fields of the last response */
#define VELQUOR_WEBFORM_PROP_PARSEDHEADERFIELD 31 /* text, read only, indexed: the name of a response header */
#define VELQUOR_WEBFORM_PROP_PARSEDHEADERVALUE 32 /* text, read only, indexed: the value of a response header */
#define VELQUOR_WEBFORM_PROP_PASSWORD 33 /* text, "": the password of the login */
#define VELQUOR_WEBFORM_PROP_PROXYAUTHSCHEME 34 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_WEBFORM_PROP_PROXYAUTODETECT 35 /* bool, false: always false; a Set is accepted */
#define VELQUOR_WEBFORM_PROP_PROXYPASSWORD 36 /* text, "": the password for the HTTP proxy */
#define VELQUOR_WEBFORM_PROP_PROXYPORT 37 /* int: default 80 */
#define VELQUOR_WEBFORM_PROP_PROXYSERVER 38 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_WEBFORM_PROP_PROXYSSL 39 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_WEBFORM_PROP_PROXYUSER 40 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_WEBFORM_PROP_REFERER 41 /* text, "": the Referer header sent */
/* 42-68: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 42
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 43
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 44
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTFINGERPRINT 45
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 46
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 47
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTISSUER 48
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 49
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 50
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 51
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPUBLICKEY 52
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 53
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 54
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 55
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 56
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSTORE 57
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 58
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSTORETYPE 59
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 60
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 61
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 62
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 63
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTUSAGE 64
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 65
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTVERSION 66
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTSUBJECT 67
#define VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTENCODED 68
/* 69-95: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_WEBFORM_PROP_SSLCERTEFFECTIVEDATE 69
#define VELQUOR_WEBFORM_PROP_SSLCERTEXPIRATIONDATE 70
#define VELQUOR_WEBFORM_PROP_SSLCERTEXTENDEDKEYUSAGE 71
#define VELQUOR_WEBFORM_PROP_SSLCERTFINGERPRINT 72
#define VELQUOR_WEBFORM_PROP_SSLCERTFINGERPRINTSHA1 73
#define VELQUOR_WEBFORM_PROP_SSLCERTFINGERPRINTSHA256 74
#define VELQUOR_WEBFORM_PROP_SSLCERTISSUER 75
#define VELQUOR_WEBFORM_PROP_SSLCERTPRIVATEKEY 76
#define VELQUOR_WEBFORM_PROP_SSLCERTPRIVATEKEYAVAILABLE 77
#define VELQUOR_WEBFORM_PROP_SSLCERTPRIVATEKEYCONTAINER 78
#define VELQUOR_WEBFORM_PROP_SSLCERTPUBLICKEY 79
#define VELQUOR_WEBFORM_PROP_SSLCERTPUBLICKEYALGORITHM 80
#define VELQUOR_WEBFORM_PROP_SSLCERTPUBLICKEYLENGTH 81
#define VELQUOR_WEBFORM_PROP_SSLCERTSERIALNUMBER 82
#define VELQUOR_WEBFORM_PROP_SSLCERTSIGNATUREALGORITHM 83
#define VELQUOR_WEBFORM_PROP_SSLCERTSTORE 84
#define VELQUOR_WEBFORM_PROP_SSLCERTSTOREPASSWORD 85
#define VELQUOR_WEBFORM_PROP_SSLCERTSTORETYPE 86
#define VELQUOR_WEBFORM_PROP_SSLCERTSUBJECTALTNAMES 87
#define VELQUOR_WEBFORM_PROP_SSLCERTTHUMBPRINTMD5 88
#define VELQUOR_WEBFORM_PROP_SSLCERTTHUMBPRINTSHA1 89
#define VELQUOR_WEBFORM_PROP_SSLCERTTHUMBPRINTSHA256 90
#define VELQUOR_WEBFORM_PROP_SSLCERTUSAGE 91
#define VELQUOR_WEBFORM_PROP_SSLCERTUSAGEFLAGS 92
#define VELQUOR_WEBFORM_PROP_SSLCERTVERSION 93
#define VELQUOR_WEBFORM_PROP_SSLCERTSUBJECT 94
#define VELQUOR_WEBFORM_PROP_SSLCERTENCODED 95
#define VELQUOR_WEBFORM_PROP_SSLPROVIDER 96 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 97-123: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTEFFECTIVEDATE 97
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTEXPIRATIONDATE 98
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 99
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTFINGERPRINT 100
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTFINGERPRINTSHA1 101
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTFINGERPRINTSHA256 102
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTISSUER 103
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPRIVATEKEY 104
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 105
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 106
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPUBLICKEY 107
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 108
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTPUBLICKEYLENGTH 109
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSERIALNUMBER 110
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSIGNATUREALGORITHM 111
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSTORE 112
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSTOREPASSWORD 113
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSTORETYPE 114
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSUBJECTALTNAMES 115
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTTHUMBPRINTMD5 116
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTTHUMBPRINTSHA1 117
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTTHUMBPRINTSHA256 118
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTUSAGE 119
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTUSAGEFLAGS 120
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTVERSION 121
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTSUBJECT 122
#define VELQUOR_WEBFORM_PROP_SSLSERVERCERTENCODED 123
#define VELQUOR_WEBFORM_PROP_STATUSLINE 124 /* text, read only: the status line of the last response */
#define VELQUOR_WEBFORM_PROP_TIMEOUT 125 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_WEBFORM_PROP_TRANSFERREDDATA 126 /* bytes, read only: the response body */
#define VELQUOR_WEBFORM_PROP_TRANSFERREDDATALIMIT 127 /* int64, 0: through the value pointer: the most body bytes kept, 0 no limit, a negative one keeps none */
#define VELQUOR_WEBFORM_PROP_TRANSFERREDHEADERS 128 /* text, read only: the header block of the last response */
#define VELQUOR_WEBFORM_PROP_URL 129 /* text, "": the URL of the request; after a Submit with Encoding 2 the URL with the query that was sent (the next Submit starts again from the URL the host gave) */
#define VELQUOR_WEBFORM_PROP_USER 130 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_WEBFORM_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_WEBFORM_METHOD_ADDFORMVAR 3 /* (string name, string value): appends a variable with an empty content type */
#define VELQUOR_WEBFORM_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_WEBFORM_METHOD_DOEVENTS 5 /* (): one wait step; 0 */
#define VELQUOR_WEBFORM_METHOD_INTERRUPT 6 /* (): the running Submit ends with 301 */
#define VELQUOR_WEBFORM_METHOD_RESET 7 /* (): the request state (URL included), the variables, Encoding 0, ContentType "application/x-www-form-urlencoded" and Timeout 60; during a Submit the variables go at once and 143 is answered */
#define VELQUOR_WEBFORM_METHOD_SUBMIT 8 /* (): sends the variables to URL; 202 for a request value with CR, LF or NUL, 151 for an error status */
#define VELQUOR_WEBFORM_METHOD_SUBMITTO 9 /* (string url): sets URL, then Submit (a URL that is refused submits nothing) */

/* Events. */
#define VELQUOR_WEBFORM_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_WEBFORM_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_WEBFORM_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_WEBFORM_EVENT_ENDTRANSFER 4 /* (int direction): 0 the request body, 1 the response body */
#define VELQUOR_WEBFORM_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_WEBFORM_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_WEBFORM_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_WEBFORM_EVENT_REDIRECT 8 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_WEBFORM_EVENT_SETCOOKIE 9 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_WEBFORM_EVENT_SSLSERVERAUTHENTICATION 10 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_WEBFORM_EVENT_SSLSTATUS 11 /* (text message) */
#define VELQUOR_WEBFORM_EVENT_STARTTRANSFER 12 /* (int direction) */
#define VELQUOR_WEBFORM_EVENT_STATUS 13 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_WEBFORM_EVENT_TRANSFER 14 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_WEBFORM_ERR_BUSY 143 /* "Busy performing current action." */
#define VELQUOR_WEBFORM_ERR_PROTOCOL 151 /* the server's error status (the response is still kept) */
#define VELQUOR_WEBFORM_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_WEBFORM_ERR_FORM_VAR_INDEX 159 /* "Invalid form variable index (out of range)." (432 through the properties) */
#define VELQUOR_WEBFORM_ERR_BAD_VALUE 202 /* an Encoding other than 0, 1 or 2, an SSLProvider out of range, or a request value holding CR, LF or NUL */
#define VELQUOR_WEBFORM_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WEBFORM_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h). */
VELQUOR_DECLARE_COMPONENT(WebForm)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WEBFORM_H */
