/* The WebUpload component (Velquor_WebUpload_*): its property, method and
 * event numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_WEBUPLOAD_H
#define VELQUOR_WEBUPLOAD_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Uploads files with form variables to a URL as one "multipart/form-data"
 * request, on the HTTP client (http.h), and reports its progress. The body
 * is written to a temporary file first (created anew, readable by its owner
 * only, in TempFilePath or /tmp, named vqrtmpwup.t<n>) and sent from it;
 * the file is removed when the upload ends, whatever its result. The bytes
 * of a file part sent unchanged are not copied there: they are read from
 * the file itself as the body goes out (a file whose size changed by then
 * fails the upload with 302). The form
 * parts come first, in order, then the file parts:
 *   Content-Disposition: form-data; name="<name>" (CR, LF and '"' of a
 *   name as %0D, %0A and %22), then Content-Type: <type> when the part has
 *   one; a file part adds ; filename="<last path component>", its name
 *   and filename written as the form parts' names are (their bytes as they
 *   are, UTF-8 as browsers send it, but CR, LF and '"' as %0D, %0A and %22:
 *   RFC 7578 section 4.2 and the HTML standard; never RFC 2047 words); its
 *   data is the file's bytes, or FileVarInputData when set.
 * The boundary is "---------------------------boundary.vqr.", random
 * hexadecimal digits, "." and a counter from 0 (per object), made anew
 * when the data holds it; the request's Content-Type is the ContentType
 * (or "multipart/form-data") with "; boundary=" and the boundary, unquoted.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432 (CookieSecure 0 without an error),
 * Set 432, CheckIndex 280; the texts are "Invalid file index (out of
 * range)." and "Invalid form variable index (out of range).". Each
 * certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h), with the form
 * of their answers:
 *   "TempFilePath" (the folder of the body file; "" is /tmp),
 *   "FormVarContentType(i)" (as the property; a missing or bad index 159),
 *   "FileVarContentTransferEncoding(j)" (a Content-Transfer-Encoding line
 *   for file j; "7bit", "quoted-printable", "base64", "8bit" and "binary",
 *   any case, also encode the data so; other texts only add the line; a
 *   missing or bad index 158),
 *   "DontFoldHeaders" ("0" or "1"; kept for callers that set it: file
 *   names are never encoded or folded, so it changes nothing),
 *   "FoldHeaders" ("1" when DontFoldHeaders is off; a Set stores the negation),
 *   "HTTPMethod" (the request method, "POST" until one is set).
 * "OutBufferSize" (the socket's send buffer) is 0 here: the system sizes it.
 *
 * Calls from a handler. From an event of an upload, Upload, UploadTo and
 * Reset are refused with 143 before anything changes (Reset is not deferred
 * here); Interrupt asks the upload to stop, which stays busy until it has
 * returned (common.h, "Calls from a handler").
 */
#define VELQUOR_WEBUPLOAD_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_WEBUPLOAD_PROP_AUTHORIZATION 2 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_WEBUPLOAD_PROP_AUTHSCHEME 3 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_WEBUPLOAD_PROP_CONNECTED 4 /* bool, read only: the connection stands */
#define VELQUOR_WEBUPLOAD_PROP_CONTENTTYPE 5 /* text, "": the base type of the request's Content-Type ("": "multipart/form-data"); an upload sends it with "; boundary=" and the boundary of its body, and leaves the property as the host set it */
#define VELQUOR_WEBUPLOAD_PROP_COOKIECOUNT 6 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_WEBUPLOAD_PROP_COOKIEDOMAIN 7 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_WEBUPLOAD_PROP_COOKIEEXPIRATION 8 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_WEBUPLOAD_PROP_COOKIENAME 9 /* text, indexed: the cookie's name */
#define VELQUOR_WEBUPLOAD_PROP_COOKIEPATH 10 /* text, read only, indexed: the cookie's path */
#define VELQUOR_WEBUPLOAD_PROP_COOKIESECURE 11 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_WEBUPLOAD_PROP_COOKIEVALUE 12 /* text, indexed: the cookie's value */
#define VELQUOR_WEBUPLOAD_PROP_FILECOUNT 13 /* int, 0: the file variables; a Set keeps the first n or appends empty ones (a negative value is ignored) */
#define VELQUOR_WEBUPLOAD_PROP_FILEVARCONTENTTYPE 14 /* text, indexed: the content type of the file part ("": "application/octet-stream" at the upload); CR or LF is refused at the upload with 284 */
#define VELQUOR_WEBUPLOAD_PROP_FILEVARFILENAME 15 /* text, indexed: the local file to send; its last path component is the part's filename parameter */
#define VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA 16 /* bytes, indexed: data sent instead of the file when not empty; a Get answers no value */
#define VELQUOR_WEBUPLOAD_PROP_FILEVARRESERVED 17 /* pointer, read only: no member (a Set fails with -1, a Get answers NULL) */
#define VELQUOR_WEBUPLOAD_PROP_FILEVARNAME 18 /* text, indexed: the form-field name of the file part */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLAUTODETECT 19 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLTYPE 20 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLHOST 21 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLPASSWORD 22 /* text, "": (at most 255 characters) */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLPORT 23 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_WEBUPLOAD_PROP_FIREWALLUSER 24 /* text, "": (at most 255 characters) */
#define VELQUOR_WEBUPLOAD_PROP_FOLLOWREDIRECTS 25 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_WEBUPLOAD_PROP_FORMVARCOUNT 26 /* int, 0: the form variables; a Set keeps the first n or appends empty ones (a negative value is ignored) */
#define VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE 27 /* text, indexed: the content type of a variable's part ("" set by the host: no Content-Type line; never set: text/plain, application/octet-stream for bytes outside ASCII, none for an empty value) */
#define VELQUOR_WEBUPLOAD_PROP_FORMVARNAME 28 /* text, indexed: the name of a variable */
#define VELQUOR_WEBUPLOAD_PROP_FORMVARVALUE 29 /* text, indexed: the value of a variable */
#define VELQUOR_WEBUPLOAD_PROP_FROM 30 /* text, "": the From header */
#define VELQUOR_WEBUPLOAD_PROP_IDLE 31 /* bool, read only: no upload runs (from the building of the body to the removal of its temporary file) */
#define VELQUOR_WEBUPLOAD_PROP_LOCALFILE 32 /* text, "": the response body goes to this file instead of TransferredData */
#define VELQUOR_WEBUPLOAD_PROP_LOCALHOST 33 /* text: the local address to bind */
#define VELQUOR_WEBUPLOAD_PROP_OTHERHEADERS 34 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERCOUNT 35 /* int, read only: the header fields of the last response */
#define VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERFIELD 36 /* text, read only, indexed: the name of a response header */
#define VELQUOR_WEBUPLOAD_PROP_PARSEDHEADERVALUE 37 /* text, read only, indexed: the value of a response header */
#define VELQUOR_WEBUPLOAD_PROP_PASSWORD 38 /* text, "": the password of the login */
#define VELQUOR_WEBUPLOAD_PROP_PROXYAUTHSCHEME 39 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_WEBUPLOAD_PROP_PROXYAUTODETECT 40 /* bool, false: always false; a Set is accepted */
#define VELQUOR_WEBUPLOAD_PROP_PROXYPASSWORD 41 /* text, "": the password for the HTTP proxy */
#define VELQUOR_WEBUPLOAD_PROP_PROXYPORT 42 /* int: default 80 */
#define VELQUOR_WEBUPLOAD_PROP_PROXYSERVER 43 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_WEBUPLOAD_PROP_PROXYSSL 44 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_WEBUPLOAD_PROP_PROXYUSER 45 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_WEBUPLOAD_PROP_REFERER 46 /* text, "": the Referer header sent */
/* 47-73: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 47
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 48
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 49
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTFINGERPRINT 50
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 51
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 52
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTISSUER 53
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 54
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 55
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 56
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPUBLICKEY 57
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 58
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 59
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 60
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 61
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSTORE 62
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 63
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSTORETYPE 64
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 65
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 66
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 67
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 68
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTUSAGE 69
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 70
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTVERSION 71
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTSUBJECT 72
#define VELQUOR_WEBUPLOAD_PROP_SSLACCEPTSERVERCERTENCODED 73
/* 74-100: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTEFFECTIVEDATE 74
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTEXPIRATIONDATE 75
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTEXTENDEDKEYUSAGE 76
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTFINGERPRINT 77
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTFINGERPRINTSHA1 78
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTFINGERPRINTSHA256 79
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTISSUER 80
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPRIVATEKEY 81
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPRIVATEKEYAVAILABLE 82
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPRIVATEKEYCONTAINER 83
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPUBLICKEY 84
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPUBLICKEYALGORITHM 85
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTPUBLICKEYLENGTH 86
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSERIALNUMBER 87
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSIGNATUREALGORITHM 88
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSTORE 89
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSTOREPASSWORD 90
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSTORETYPE 91
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSUBJECTALTNAMES 92
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTTHUMBPRINTMD5 93
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTTHUMBPRINTSHA1 94
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTTHUMBPRINTSHA256 95
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTUSAGE 96
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTUSAGEFLAGS 97
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTVERSION 98
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTSUBJECT 99
#define VELQUOR_WEBUPLOAD_PROP_SSLCERTENCODED 100
#define VELQUOR_WEBUPLOAD_PROP_SSLPROVIDER 101 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 102-128: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTEFFECTIVEDATE 102
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTEXPIRATIONDATE 103
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 104
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTFINGERPRINT 105
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTFINGERPRINTSHA1 106
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTFINGERPRINTSHA256 107
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTISSUER 108
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPRIVATEKEY 109
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 110
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 111
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPUBLICKEY 112
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 113
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTPUBLICKEYLENGTH 114
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSERIALNUMBER 115
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSIGNATUREALGORITHM 116
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSTORE 117
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSTOREPASSWORD 118
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSTORETYPE 119
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSUBJECTALTNAMES 120
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTTHUMBPRINTMD5 121
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTTHUMBPRINTSHA1 122
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTTHUMBPRINTSHA256 123
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTUSAGE 124
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTUSAGEFLAGS 125
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTVERSION 126
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTSUBJECT 127
#define VELQUOR_WEBUPLOAD_PROP_SSLSERVERCERTENCODED 128
#define VELQUOR_WEBUPLOAD_PROP_STATUSLINE 129 /* text, read only: the status line of the last response */
#define VELQUOR_WEBUPLOAD_PROP_TIMEOUT 130 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATA 131 /* bytes, read only: the response body */
#define VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATALIMIT 132 /* int64, 0: through the value pointer: the most body bytes kept, 0 no limit, a negative one keeps none */
#define VELQUOR_WEBUPLOAD_PROP_TRANSFERREDHEADERS 133 /* text, read only: the header block of the last response */
#define VELQUOR_WEBUPLOAD_PROP_URL 134 /* text, "": the URL of the request */
#define VELQUOR_WEBUPLOAD_PROP_USER 135 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_WEBUPLOAD_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_WEBUPLOAD_METHOD_ADDFILEVAR 3 /* (string name, string fileName): appends a file variable, its content type by the file name's extension ("application/binary" for an unknown one, "" without one) */
#define VELQUOR_WEBUPLOAD_METHOD_ADDFORMVAR 4 /* (string name, string value): appends a form variable */
#define VELQUOR_WEBUPLOAD_METHOD_CONFIG 5 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_WEBUPLOAD_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_WEBUPLOAD_METHOD_INTERRUPT 7 /* (): the running upload ends with 301 */
#define VELQUOR_WEBUPLOAD_METHOD_RESET 8 /* (): empties the form and file variables, Timeout 60, the request state (URL and ContentType included); 143 during an upload */
#define VELQUOR_WEBUPLOAD_METHOD_UPLOAD 9 /* (): uploads the form and file variables to URL */
#define VELQUOR_WEBUPLOAD_METHOD_UPLOADTO 10 /* (string url): sets URL, then Upload (a URL that is refused uploads nothing) */

/* Events. */
#define VELQUOR_WEBUPLOAD_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_WEBUPLOAD_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_WEBUPLOAD_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_WEBUPLOAD_EVENT_ENDTRANSFER 4 /* (int direction): 0 the request body, 1 the response body */
#define VELQUOR_WEBUPLOAD_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_WEBUPLOAD_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_WEBUPLOAD_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_WEBUPLOAD_EVENT_REDIRECT 8 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_WEBUPLOAD_EVENT_SETCOOKIE 9 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_WEBUPLOAD_EVENT_SSLSERVERAUTHENTICATION 10 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_WEBUPLOAD_EVENT_SSLSTATUS 11 /* (text message) */
#define VELQUOR_WEBUPLOAD_EVENT_STARTTRANSFER 12 /* (int direction) */
#define VELQUOR_WEBUPLOAD_EVENT_STATUS 13 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_WEBUPLOAD_EVENT_TRANSFER 14 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */
#define VELQUOR_WEBUPLOAD_EVENT_UPLOADPROGRESS 15 /* (int percentDone): 0 when the body starts going out, 0 to 99 after each block, 100 when it is sent */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_WEBUPLOAD_ERR_BUSY 143 /* "Busy performing current action." */
#define VELQUOR_WEBUPLOAD_ERR_PROTOCOL 151 /* the server's error status (the response is still kept) */
#define VELQUOR_WEBUPLOAD_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_WEBUPLOAD_ERR_FILE_INDEX 158 /* "Invalid file index (out of range)." (432 through the properties) */
#define VELQUOR_WEBUPLOAD_ERR_FORM_VAR_INDEX 159 /* "Invalid form variable index (out of range)." (432 through the properties) */
#define VELQUOR_WEBUPLOAD_ERR_TEMP_FILE 160 /* "Can't create temp file.": the body file cannot be made in TempFilePath */
#define VELQUOR_WEBUPLOAD_ERR_BAD_VALUE 202 /* an SSLProvider out of range, or a request value holding CR, LF or NUL */
#define VELQUOR_WEBUPLOAD_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_WEBUPLOAD_ERR_FILE_NOT_FOUND 283 /* "File not found: " and the path of a file variable (nothing is sent) */
#define VELQUOR_WEBUPLOAD_ERR_LINE_BREAK 284 /* a content type or Content-Transfer-Encoding holding CR or LF (nothing is sent) */
#define VELQUOR_WEBUPLOAD_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */
#define VELQUOR_WEBUPLOAD_ERR_NO_BODY 302 /* "Can't open AttachedFile.": no form and no file variables, so no body; or "A file of the upload changed while it was sent." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(WebUpload)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_WEBUPLOAD_H */
