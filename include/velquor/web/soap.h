/* The SOAP component (Velquor_SOAP_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_SOAP_H
#define VELQUOR_SOAP_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A SOAP 1.1 client: the host names a method (Method, MethodURI) and its
 * parameters; SendRequest builds the envelope, posts it to URL with the
 * Content-Type "text/xml; charset=UTF-8" and one "SOAPAction: " ActionURI
 * header line, and evaluates the response: a fault gives 173 and the Fault*
 * properties, otherwise the children of the method-response element become
 * the parameters (ReturnValue the first). A 151 error status whose
 * Content-Type holds "xml" is evaluated too (a fault gives 173, else 151);
 * with another type 151 and SOAPPacket keeps the request. The response
 * document stays for the navigation properties (AttrCount ... XText).
 *
 * The envelope: <?xml version="1.0" encoding="utf-8"?>, then
 * <P:Envelope xmlns:P="NamespaceURI(0)" P:encodingStyle="SOAPEncoding">
 * with the other namespaces (a repeated prefix and URI pair once),
 * <P:Header>SOAPHeader</P:Header> when SOAPHeader is set, and
 * <P:Body><m:Method xmlns:m="MethodURI"> with one <name attrs>value</name>
 * per parameter, nothing between the tags. P is NamespacePrefix(0)
 * ("SOAP-ENV" when empty), m the "MethodNamespacePrefix" setting (empty:
 * the method element declares the default namespace). Under the default
 * ValueFormat 1 parameter values and SOAPHeader are markup, written as they
 * are: a host that passes plain text sets ValueFormat 0.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432 (CookieSecure 0 without an error),
 * Set 432, CheckIndex 280. Each certificate set has the same 27 members in
 * the same order; of SSLAcceptServerCert and SSLCert only Store,
 * StorePassword, StoreType, Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "MethodNamespacePrefix" (text, "m"), "EncodingStyleNamespacePrefix"
 * (text, "encodingStyle": the local name of the envelope's encoding-style
 * attribute), "MethodAttributes" (text, "": written into the method
 * element's start tag), "RequestPacket" (read only: the last envelope
 * built), "ParseResponse" (True: SendRequest evaluates a 200 response),
 * "XSubTree" and "XContents" (read only: the current element as it stood in
 * the response, tags included, and the text between its tags; "" with
 * "CacheContent" False), "CacheContent" (True: the response text is kept),
 * "IgnoreBadAttributePrefixes" and "IgnoreBadElementPrefixes" (True: a
 * prefix without a declaration is no error; False for either clears both),
 * "PreserveWhitespace" (True: character data as written, leading and
 * trailing blanks of a value included; False cuts them off). Booleans read
 * "True" or "False". */
#define VELQUOR_SOAP_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_SOAP_PROP_ACTIONURI 2 /* text, "#": the SOAPAction value; Method and MethodURI set it to MethodURI "#" Method */
#define VELQUOR_SOAP_PROP_AUTHORIZATION 3 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_SOAP_PROP_AUTHSCHEME 4 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_SOAP_PROP_CONNECTED 5 /* bool, read only: the connection stands */
#define VELQUOR_SOAP_PROP_CONTENTTYPE 6 /* text, "": the Content-Type of the request body; the first envelope built fills an empty one with "text/xml; charset=UTF-8" */
#define VELQUOR_SOAP_PROP_COOKIECOUNT 7 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_SOAP_PROP_COOKIEDOMAIN 8 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_SOAP_PROP_COOKIEEXPIRATION 9 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_SOAP_PROP_COOKIENAME 10 /* text, indexed: the cookie's name */
#define VELQUOR_SOAP_PROP_COOKIEPATH 11 /* text, read only, indexed: the cookie's path */
#define VELQUOR_SOAP_PROP_COOKIESECURE 12 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_SOAP_PROP_COOKIEVALUE 13 /* text, indexed: the cookie's value */
#define VELQUOR_SOAP_PROP_FAULTACTOR 14 /* text, read only: the faultactor of the fault in the response ("" and 208 when it has none) */
#define VELQUOR_SOAP_PROP_FAULTCODE 15 /* text, read only: the faultcode of the fault in the response ("" without a response) */
#define VELQUOR_SOAP_PROP_FAULTSTRING 16 /* text, read only: the faultstring of the fault in the response */
#define VELQUOR_SOAP_PROP_FIREWALLAUTODETECT 17 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_SOAP_PROP_FIREWALLTYPE 18 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_SOAP_PROP_FIREWALLHOST 19 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_SOAP_PROP_FIREWALLPASSWORD 20 /* text, "": (at most 255 characters) */
#define VELQUOR_SOAP_PROP_FIREWALLPORT 21 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_SOAP_PROP_FIREWALLUSER 22 /* text, "": (at most 255 characters) */
#define VELQUOR_SOAP_PROP_FOLLOWREDIRECTS 23 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_SOAP_PROP_IDLE 24 /* bool, read only: no request runs */
#define VELQUOR_SOAP_PROP_IFMODIFIEDSINCE 25 /* text, "": the If-Modified-Since header sent ("": none) */
#define VELQUOR_SOAP_PROP_LOCALFILE 26 /* text, "": the response body goes to this file instead of TransferredData */
#define VELQUOR_SOAP_PROP_LOCALHOST 27 /* text: the local address to bind */
#define VELQUOR_SOAP_PROP_METHOD 28 /* text, "": the name of the method element; a Set also makes ActionURI MethodURI "#" Method */
#define VELQUOR_SOAP_PROP_METHODURI 29 /* text, "": the namespace of the method element; a Set also makes ActionURI MethodURI "#" Method */
#define VELQUOR_SOAP_PROP_NAMESPACECOUNT 30 /* int, 1: the namespaces declared on the envelope; a Set keeps the first n or appends empty ones (negative: nothing) */
#define VELQUOR_SOAP_PROP_NAMESPACEPREFIX 31 /* text, indexed: the prefix of namespace i (0: "SOAP-ENV", the prefix of the envelope elements; "" there also means "SOAP-ENV") */
#define VELQUOR_SOAP_PROP_NAMESPACEURI 32 /* text, indexed: the URI of namespace i (0: the SOAP 1.1 envelope namespace) */
#define VELQUOR_SOAP_PROP_OTHERHEADERS 33 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_SOAP_PROP_PARAMCOUNT 34 /* int, 0: the parameters; a Set keeps the first n or appends empty ones (negative: nothing) */
#define VELQUOR_SOAP_PROP_PARAMATTRS 35 /* text, indexed: the attribute text of parameter i, name="value" pairs (written after a space; with ValueFormat 0 and 1 the values are escaped) */
#define VELQUOR_SOAP_PROP_PARAMNAME 36 /* text, indexed: the name of parameter i ("" leaves the parameter out of the envelope) */
#define VELQUOR_SOAP_PROP_PARAMVALUE 37 /* text, indexed: the value of parameter i (after a call: the text of the response element) */
#define VELQUOR_SOAP_PROP_PARSEDHEADERCOUNT 38 /* int, read only: the header fields of the last response */
#define VELQUOR_SOAP_PROP_PARSEDHEADERFIELD 39 /* text, read only, indexed: the name of a response header */
#define VELQUOR_SOAP_PROP_PARSEDHEADERVALUE 40 /* text, read only, indexed: the value of a response header */
#define VELQUOR_SOAP_PROP_PASSWORD 41 /* text, "": the password of the login */
#define VELQUOR_SOAP_PROP_PRAGMA 42 /* text, "": the Pragma header sent ("": none) */
#define VELQUOR_SOAP_PROP_PROXYAUTHSCHEME 43 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_SOAP_PROP_PROXYAUTODETECT 44 /* bool, false: always false; a Set is accepted */
#define VELQUOR_SOAP_PROP_PROXYPASSWORD 45 /* text, "": the password for the HTTP proxy */
#define VELQUOR_SOAP_PROP_PROXYPORT 46 /* int: default 80 */
#define VELQUOR_SOAP_PROP_PROXYSERVER 47 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_SOAP_PROP_PROXYSSL 48 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_SOAP_PROP_PROXYUSER 49 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_SOAP_PROP_REFERER 50 /* text, "": the Referer header sent */
#define VELQUOR_SOAP_PROP_RETURNVALUE 51 /* text, read only: ParamValue(0), "" without parameters (no error) */
#define VELQUOR_SOAP_PROP_SOAPENCODING 52 /* text, "http://schemas.xmlsoap.org/soap/encoding/": the envelope's encodingStyle attribute ("": none) */
#define VELQUOR_SOAP_PROP_SOAPHEADER 53 /* text, "": markup written as it is inside the envelope's Header element ("": no Header) */
#define VELQUOR_SOAP_PROP_SOAPPACKET 54 /* text, "": the request body: the envelope built or set, after a request the response body */
/* 55-81: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 55
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 56
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 57
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTFINGERPRINT 58
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 59
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 60
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTISSUER 61
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 62
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 63
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 64
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPUBLICKEY 65
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 66
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 67
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 68
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 69
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSTORE 70
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 71
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSTORETYPE 72
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 73
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 74
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 75
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 76
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTUSAGE 77
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 78
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTVERSION 79
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTSUBJECT 80
#define VELQUOR_SOAP_PROP_SSLACCEPTSERVERCERTENCODED 81
/* 82-108: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_SOAP_PROP_SSLCERTEFFECTIVEDATE 82
#define VELQUOR_SOAP_PROP_SSLCERTEXPIRATIONDATE 83
#define VELQUOR_SOAP_PROP_SSLCERTEXTENDEDKEYUSAGE 84
#define VELQUOR_SOAP_PROP_SSLCERTFINGERPRINT 85
#define VELQUOR_SOAP_PROP_SSLCERTFINGERPRINTSHA1 86
#define VELQUOR_SOAP_PROP_SSLCERTFINGERPRINTSHA256 87
#define VELQUOR_SOAP_PROP_SSLCERTISSUER 88
#define VELQUOR_SOAP_PROP_SSLCERTPRIVATEKEY 89
#define VELQUOR_SOAP_PROP_SSLCERTPRIVATEKEYAVAILABLE 90
#define VELQUOR_SOAP_PROP_SSLCERTPRIVATEKEYCONTAINER 91
#define VELQUOR_SOAP_PROP_SSLCERTPUBLICKEY 92
#define VELQUOR_SOAP_PROP_SSLCERTPUBLICKEYALGORITHM 93
#define VELQUOR_SOAP_PROP_SSLCERTPUBLICKEYLENGTH 94
#define VELQUOR_SOAP_PROP_SSLCERTSERIALNUMBER 95
#define VELQUOR_SOAP_PROP_SSLCERTSIGNATUREALGORITHM 96
#define VELQUOR_SOAP_PROP_SSLCERTSTORE 97
#define VELQUOR_SOAP_PROP_SSLCERTSTOREPASSWORD 98
#define VELQUOR_SOAP_PROP_SSLCERTSTORETYPE 99
#define VELQUOR_SOAP_PROP_SSLCERTSUBJECTALTNAMES 100
#define VELQUOR_SOAP_PROP_SSLCERTTHUMBPRINTMD5 101
#define VELQUOR_SOAP_PROP_SSLCERTTHUMBPRINTSHA1 102
#define VELQUOR_SOAP_PROP_SSLCERTTHUMBPRINTSHA256 103
#define VELQUOR_SOAP_PROP_SSLCERTUSAGE 104
#define VELQUOR_SOAP_PROP_SSLCERTUSAGEFLAGS 105
#define VELQUOR_SOAP_PROP_SSLCERTVERSION 106
#define VELQUOR_SOAP_PROP_SSLCERTSUBJECT 107
#define VELQUOR_SOAP_PROP_SSLCERTENCODED 108
#define VELQUOR_SOAP_PROP_SSLPROVIDER 109 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 110-136: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_SOAP_PROP_SSLSERVERCERTEFFECTIVEDATE 110
#define VELQUOR_SOAP_PROP_SSLSERVERCERTEXPIRATIONDATE 111
#define VELQUOR_SOAP_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 112
#define VELQUOR_SOAP_PROP_SSLSERVERCERTFINGERPRINT 113
#define VELQUOR_SOAP_PROP_SSLSERVERCERTFINGERPRINTSHA1 114
#define VELQUOR_SOAP_PROP_SSLSERVERCERTFINGERPRINTSHA256 115
#define VELQUOR_SOAP_PROP_SSLSERVERCERTISSUER 116
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPRIVATEKEY 117
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 118
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 119
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPUBLICKEY 120
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 121
#define VELQUOR_SOAP_PROP_SSLSERVERCERTPUBLICKEYLENGTH 122
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSERIALNUMBER 123
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSIGNATUREALGORITHM 124
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSTORE 125
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSTOREPASSWORD 126
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSTORETYPE 127
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSUBJECTALTNAMES 128
#define VELQUOR_SOAP_PROP_SSLSERVERCERTTHUMBPRINTMD5 129
#define VELQUOR_SOAP_PROP_SSLSERVERCERTTHUMBPRINTSHA1 130
#define VELQUOR_SOAP_PROP_SSLSERVERCERTTHUMBPRINTSHA256 131
#define VELQUOR_SOAP_PROP_SSLSERVERCERTUSAGE 132
#define VELQUOR_SOAP_PROP_SSLSERVERCERTUSAGEFLAGS 133
#define VELQUOR_SOAP_PROP_SSLSERVERCERTVERSION 134
#define VELQUOR_SOAP_PROP_SSLSERVERCERTSUBJECT 135
#define VELQUOR_SOAP_PROP_SSLSERVERCERTENCODED 136
#define VELQUOR_SOAP_PROP_STATUSLINE 137 /* text, read only: the status line of the last response */
#define VELQUOR_SOAP_PROP_TIMEOUT 138 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_SOAP_PROP_TRANSFERREDDATA 139 /* bytes, read only: the response body */
#define VELQUOR_SOAP_PROP_TRANSFERREDDATALIMIT 140 /* int64, 0: through the value pointer: the most body bytes kept, 0 no limit, a negative one keeps none */
#define VELQUOR_SOAP_PROP_TRANSFERREDHEADERS 141 /* text, read only: the header block of the last response */
#define VELQUOR_SOAP_PROP_URL 142 /* text, "": the URL of the request */
#define VELQUOR_SOAP_PROP_USER 143 /* text, "": the user name of the login */
#define VELQUOR_SOAP_PROP_VALUEFORMAT 144 /* int, 1: kept as one byte. How the envelope writes parameters: 0 values escaped (& < >, and CR as &#13;, which a reader would take for LF), 1 values as markup; with 0 and 1 the values inside ParamAttrs are escaped (TAB, LF and CR as references too), its name="value" structure kept; 2 and above values and ParamAttrs as they are. XText reads by it too */
#define VELQUOR_SOAP_PROP_ATTRCOUNT 145 /* int, read only: attributes of the current element of the response document */
#define VELQUOR_SOAP_PROP_ATTRNAME 146 /* text, read only, indexed: the name of an attribute of the current element (XPath) */
#define VELQUOR_SOAP_PROP_ATTRNAMESPACE 147 /* text, read only, indexed: its namespace */
#define VELQUOR_SOAP_PROP_ATTRPREFIX 148 /* text, read only, indexed: its prefix */
#define VELQUOR_SOAP_PROP_ATTRVALUE 149 /* text, read only, indexed: its value */
#define VELQUOR_SOAP_PROP_XCHILDCOUNT 150 /* int, read only: child elements of the current element */
#define VELQUOR_SOAP_PROP_XCHILDNAME 151 /* text, read only, indexed: the name of a child of the current element */
#define VELQUOR_SOAP_PROP_XCHILDNAMESPACE 152 /* text, read only, indexed: its namespace */
#define VELQUOR_SOAP_PROP_XCHILDPREFIX 153 /* text, read only, indexed: its prefix */
#define VELQUOR_SOAP_PROP_XCHILDXTEXT 154 /* text, read only, indexed: its text */
#define VELQUOR_SOAP_PROP_XELEMENT 155 /* text, read only: the current element's name */
#define VELQUOR_SOAP_PROP_XNAMESPACE 156 /* text, read only: the namespace of the current element */
#define VELQUOR_SOAP_PROP_XPARENT 157 /* text, read only: the name of its parent */
#define VELQUOR_SOAP_PROP_XPATH 158 /* text, "": the current path of the response document; a Set moves there */
#define VELQUOR_SOAP_PROP_XPREFIX 159 /* text, read only: its prefix */
#define VELQUOR_SOAP_PROP_XTEXT 160 /* text, read only: the current element's text by ValueFormat: 0 escaped, 1 as it is, 2 the element with its tags, others "" */


/* Methods (Do also takes the number + 10000). */
#define VELQUOR_SOAP_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_SOAP_METHOD_ADDNAMESPACE 3 /* (string prefix, string uri): a namespace declared on the envelope */
#define VELQUOR_SOAP_METHOD_ADDPARAM 4 /* (string name, string value): a parameter with empty ParamAttrs */
#define VELQUOR_SOAP_METHOD_ATTR 5 /* (string name) -> string: the current element's attribute of that local name (any case); 107 when it has none */
#define VELQUOR_SOAP_METHOD_BUILDPACKET 6 /* (): the envelope into SOAPPacket; 171 without Method, 172 without MethodURI */
#define VELQUOR_SOAP_METHOD_CONFIG 7 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_SOAP_METHOD_DOEVENTS 8 /* (): one wait step; 0 */
#define VELQUOR_SOAP_METHOD_EVALPACKET 9 /* (): SOAPPacket read as a response: 0, 173 for a fault, or the XML parser's code */
#define VELQUOR_SOAP_METHOD_HASXPATH 10 /* (string path) -> int: 1 when it resolves in the response document (nothing moves) */
#define VELQUOR_SOAP_METHOD_INTERRUPT 11 /* (): the running request ends with 301 */
#define VELQUOR_SOAP_METHOD_RESET 12 /* (): SOAPPacket, the SOAPAction line, OtherHeaders, the URL, the parameters, the response document and the namespaces (back to the envelope's) go; Timeout 60; Method, ActionURI, ContentType and the settings stay */
#define VELQUOR_SOAP_METHOD_SENDPACKET 13 /* (): posts SOAPPacket as it is; a 200 response is stored in SOAPPacket, not evaluated */
#define VELQUOR_SOAP_METHOD_SENDREQUEST 14 /* (): builds, posts and evaluates (unless "ParseResponse" is False) */
#define VELQUOR_SOAP_METHOD_TRYXPATH 15 /* (string path) -> int: 1 and moved when it resolves */
#define VELQUOR_SOAP_METHOD_VALUE 16 /* (string name) -> string: the value of the first parameter of that name (any case, prefix included); 174 when none */

/* Events. */
#define VELQUOR_SOAP_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_SOAP_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_SOAP_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_SOAP_EVENT_ENDTRANSFER 4 /* (int direction): the response body ended (direction 1) */
#define VELQUOR_SOAP_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_SOAP_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_SOAP_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_SOAP_EVENT_REDIRECT 8 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_SOAP_EVENT_SETCOOKIE 9 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_SOAP_EVENT_SSLSERVERAUTHENTICATION 10 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_SOAP_EVENT_SSLSTATUS 11 /* (text message) */
#define VELQUOR_SOAP_EVENT_STARTTRANSFER 12 /* (int direction): the response body starts (direction 1; the request body raises none) */
#define VELQUOR_SOAP_EVENT_STATUS 13 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_SOAP_EVENT_TRANSFER 14 /* (int direction, int64& bytesTransferred, int percentDone): progress of the response body (direction 1) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_SOAP_ERR_NO_ATTRIBUTE 107 /* "Attribute does not exist." */
#define VELQUOR_SOAP_ERR_PROTOCOL 151 /* the server's error status (an XML body is still evaluated) */
#define VELQUOR_SOAP_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_SOAP_ERR_NO_METHOD 171 /* "No method name. Please specify a valid Method." */
#define VELQUOR_SOAP_ERR_NO_METHOD_URI 172 /* "No method URI. Please specify a valid MethodURI." */
#define VELQUOR_SOAP_ERR_FAULT 173 /* "SOAP Fault. See the FaultCode or FaultString property for details." */
#define VELQUOR_SOAP_ERR_NO_PARAMETER 174 /* "Parameter does not exist." */
#define VELQUOR_SOAP_ERR_BAD_VALUE 202 /* a CR, LF or NUL inside ActionURI (nothing is sent), a parameter name that is no XML name ("Invalid parameter name: \"<name>\"."; no envelope is built, nothing is sent), or an SSLProvider out of range */
#define VELQUOR_SOAP_ERR_NO_SUCH_CHILD 208 /* a fault field the response has not ("No such child.") */
#define VELQUOR_SOAP_ERR_TOP_ELEMENT 209 /* a response whose root is not Envelope ("Top element does not match start of path.") */
#define VELQUOR_SOAP_ERR_ENCODING 434 /* "The document is not valid UTF-8.": a response (from the server or given to EvalPacket) without a byte-order mark or declaration naming another charset holds bytes that are no UTF-8; it is not evaluated */
#define VELQUOR_SOAP_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_SOAP_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(SOAP)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_SOAP_H */
