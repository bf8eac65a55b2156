/* The OAuth component (Velquor_OAuth_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_OAUTH_H
#define VELQUOR_OAUTH_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An OAuth 2.0 client: GetAuthorization runs the grant that is missing
 * (refresh, authorization code, password, client credentials, a signed JWT
 * assertion) against ServerTokenURL and returns the value of an
 * Authorization header, "Bearer " and the access token. Every request goes
 * through the HTTP engine, so the proxy, firewall, TLS and cookie members
 * apply to it.
 *
 * Token requests are form bodies whose values are percent-encoded (letters,
 * digits and * - . _ ~ stay). AuthMethod 1 sends ClientId and ClientSecret
 * in a Basic header instead of the body, each form-encoded before Base64
 * (RFC 6749 section 2.3.1, so a ":" in the id stays part of it); the login
 * is emptied again after the request, whatever its result. The client
 * credentials grant without "IncludeClientCredsInBody" uses the same
 * header. The password grant sends "username" ("Username", else ClientId)
 * and "password" ("PasswordGrantPassword", the resource owner's) in the
 * body and authenticates the client apart, as AuthMethod says. A client without a secret, with
 * JWTServiceProvider 1 and a JWTCertStore, authenticates with a signed
 * client assertion (RS256); when that assertion cannot be built the request
 * fails with the signing code and is not sent.
 *
 * A token answer is JSON: its members become the response parameters
 * (ParamName, ParamValue); access_token, refresh_token, token_type and
 * expires_in fill AccessToken, RefreshToken, the token type and
 * AccessTokenExp. An answer that is not one whole JSON object fails with
 * 811 "Unexpected response: " and the body; an access_token that is not a
 * non-empty string without NUL bytes, or an expires_in that is not a count
 * of seconds from 0 to 2147483647 (a number or a string of digits), fails
 * with 811 and a text that names the member; such an answer stores
 * nothing. Reading an answer takes time linear in its members, and
 * memory of about 7 times its size when its members are as short as can be
 * (measured: 6.7 for 200,000 members of 18 bytes, 3.8 MB, read in 0.2 s;
 * the copies of the members' names and values dominate), less for longer ones;
 * the HTTP level's "TransferredDataLimit" bounds the answer. An error
 * answer (RFC 6749 section 5.2) gives "Error: " and the error, then
 * ", description: " and error_description when there is one: with 811 for
 * a 200 answer, after the HTTP error text (the HTTP code kept, such as 151)
 * for an error status. An access token that is a JWT has its payload decoded
 * into "JWTPayload" (navigated with "JWTXPath" and the JWTX settings).
 *
 * The browser grants (ClientProfile 0 and 3, GrantType 0, 1 and 4) run a
 * redirect server on this machine: it listens on 127.0.0.1 at WebServerPort
 * (0: a port the system picks) and ReturnURL names it as
 * "http://localhost:<port>" (WebServerHost). Only loopback clients are
 * accepted; the request head (request line and headers) is read whole
 * before anything is answered, and a head over 16 KiB or a posted body
 * over 64 KiB closes the connection without an answer. A GET (or a POST in
 * form-post mode) is served; any other method gets 405 "Method Not
 * Allowed" with "Allow: GET, POST" and changes nothing. The query (or
 * posted body) is read as HTML forms write it: each pair split at its
 * first "=", "+" and %XX escapes of name and value decoded. The authorization URL carries a random
 * "state" (or the host's own "state" parameter): an answer without it or
 * with another one gets a 400 page, changes nothing and the wait goes on.
 * Each authorization URL is built from the current settings (its scope and
 * PKCE challenge replace those of an earlier one). LaunchBrowser gives the
 * URL and the command that opens it ("xdg-open" on Linux, "open" on macOS;
 * none for ClientProfile 3), which is run without a shell with the URL as
 * one argument; its nonzero wait status is the result. BrowserResponseTimeout
 * ends the wait with 301 "Timeout." and stops the server; an error answer
 * gives 812 "Error obtaining authorization code: " with the error and its
 * description.
 *
 * In run-loop mode (method 2001) the redirect server's listening socket and
 * browser connections are reported through the host hooks (sink events 2001
 * and 2002) beside the HTTP connection; method 2002 with any of these
 * sockets runs its dispatch, so the host's run loop serves the browser while
 * GetAuthorization waits.
 *
 * The device grant (ClientProfile 2): the first GetAuthorization posts the
 * device request to ServerAuthURL and fails with 809 "DeviceUserCode must be
 * set before calling this method." with "AuthorizationURL" and
 * "DeviceUserCode" to show the user; the next one polls ServerTokenURL every
 * PollingInterval seconds while the server answers authorization_pending
 * (slow_down adds 5 seconds and polling goes on) and ends with 811 "Error: "
 * and the error otherwise or when the device code expires.
 *
 * "ValidateToken" sends the token percent-encoded, after "&" when
 * TokenInfoURL has a query already.
 *
 * Log lines of the request headers and bodies and of the response body have
 * their secrets replaced by "******": the Authorization header, and the
 * fields client_secret, access_token, id_token, refresh_token, password,
 * code, code_verifier, assertion, client_assertion and device_code, every
 * occurrence of each.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432, Set 432, CheckIndex 280. Each
 * certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "AuthorizationURL" (text: the authorization URL; "" builds it again),
 * "WebServerHost" (text, "localhost"), "ReUseWebServer" (1 or 0, 1),
 * "AuthorizationTokenType" ("Bearer" or "MAC"; another value changes
 * nothing; an unknown stored type reads "Unknown"), "WebServerResponse" and
 * "WebServerFailedResponse" (the result pages), "WebServerActive" (bool),
 * "PollingInterval" (int, 5 seconds), "BrowserResponseTimeout" (int, 0 no
 * limit), "DeviceUserCode" (read only: the user_code of the device
 * response), "TokenInfoURL" (text), "ValidateToken" (set or query: asks
 * TokenInfoURL about AccessToken), "TokenInfoFieldCount",
 * "TokenInfoFieldName" and "TokenInfoFieldValue" (read only, indexed: its
 * answer), "JWTCertStoreType" (int, 0; 7 a PEM key as text),
 * "JWTCertStore", "JWTCertStorePassword", "JWTCertSubject" (texts: the key
 * that signs), "JWTIssuer", "JWTAudience", "JWTSubject" (the claims iss,
 * aud and sub), "JWTSignatureAlgorithm" ("RSA-SHA256" or "RS256"; reads
 * "RSA-SHA256"; any other value fails the assertion with 814),
 * "JWTValidityTime" (int, 3600 seconds from iat to exp), "JWTJSONKey" (a
 * service-account key file, or its JSON text: private_key, client_email,
 * client_id, token_uri and auth_uri fill the JWT settings, ClientId,
 * ServerTokenURL and ServerAuthURL), "JWTServiceProvider" (int, 0: 0 JWT
 * bearer grant, 1 client assertion with x5t), "JWTPayload" (read only: the
 * decoded payload of a JWT access token), "JWTXPath" (a path in it),
 * "JWTXText", "JWTXChildCount", "JWTXChildName", "JWTXChildXText",
 * "JWTXElement", "JWTXParent", "JWTXSubTree" (read only: the current node),
 * "FormVarCount", "FormVarName", "FormVarValue" (indexed: extra pairs of
 * every token request; a variable "grant_type" replaces the engine's; an
 * assignment without an index fails with 432), "Office365Resource" (the
 * form variable "resource"), "Office365ServiceCapability",
 * "Office365ServiceAPIVersion", "Office365ServiceEndpoint" (read only),
 * "Office365DiscoveryURL" (the services list of the Office 365 discovery,
 * default "https://api.office.com/discovery/v2.0/me/services"),
 * "Office365DiscoveryResource" (its resource, default
 * "https://api.office.com/discovery/"), "AdminConsentURL" (the
 * administrator-consent endpoint of GrantType 4, default
 * "https://login.microsoftonline.com/common/adminconsent"),
 * "IncludeEmptyRedirectURI" (bool, True), "AccessTokenExp" (read only),
 * "AuthMethod" (int, 0: 0 credentials in the body, 1 a Basic header),
 * "CodeChallengeMethod" and "PKCEChallengeEncoding" (int, 0: 0 no PKCE, 1
 * plain, 2 S256), "DeviceGrantType" (text,
 * "urn:ietf:params:oauth:grant-type:device_code": the polls send the
 * device code as device_code (RFC 8628 section 3.4); with the draft's
 * "http://oauth.net/grant_type/device/1.0" as code), "EncodeBearerToken" (bool,
 * True: the token percent-encoded in the result),
 * "Microsoft365AdminConsentTenant", "Microsoft365AdminConsentError",
 * "Microsoft365AdminConsentErrorDesc" (read only), "ResponseSuccessHeading",
 * "ResponseSuccessMessage", "ResponseFailureHeading",
 * "ResponseFailureMessage", "ResponseHelpURL", "ResponseLicenseURL",
 * "ResponseCompanyURL", "ResponseProductURL", "ResponseProductImage",
 * "ResponseCompanyImage" (texts of the result pages), "Username" and
 * "PasswordGrantUsername" (the user of the password grant),
 * "PasswordGrantPassword" (text, "": the user's password of that grant),
 * "IncludeClientCredsInBody" (bool, False: client credentials of that grant
 * in the body), "PKCEVerifier" (text), "ResponseMode" (text: response_mode
 * of the authorization URL). */
#define VELQUOR_OAUTH_PROP_ACCESSTOKEN 1 /* text, "": the access token; with one set GetAuthorization requests nothing (except the password and client-credentials grants) */
#define VELQUOR_OAUTH_PROP_ACCESSTOKENEXP 2 /* int, read only: seconds of validity from "expires_in" of the last token response (default 1000) */
#define VELQUOR_OAUTH_PROP_AUTHORIZATIONCODE 3 /* text, "": the authorization code (the device code for ClientProfile 2) to exchange for a token */
#define VELQUOR_OAUTH_PROP_AUTHORIZATIONSCOPE 4 /* text, "": the scope of the authorization and token requests */
#define VELQUOR_OAUTH_PROP_CLIENTID 5 /* text, "": the client identifier */
#define VELQUOR_OAUTH_PROP_CLIENTPROFILE 6 /* int, 0: 0 desktop application, 1 web server, 2 device, 3 browser (no browser launched), 4 JWT service account; any value is stored */
#define VELQUOR_OAUTH_PROP_CLIENTSECRET 7 /* text, "": the client secret */
#define VELQUOR_OAUTH_PROP_CONNECTED 8 /* bool, read only: the connection stands */
#define VELQUOR_OAUTH_PROP_COOKIECOUNT 9 /* int, 0: a Set keeps the first n cookies or appends empty ones */
#define VELQUOR_OAUTH_PROP_COOKIEDOMAIN 10 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_OAUTH_PROP_COOKIEEXPIRATION 11 /* text, read only, indexed: the cookie's expiry date */
#define VELQUOR_OAUTH_PROP_COOKIENAME 12 /* text, indexed: the cookie's name */
#define VELQUOR_OAUTH_PROP_COOKIEPATH 13 /* text, read only, indexed: the cookie's path */
#define VELQUOR_OAUTH_PROP_COOKIESECURE 14 /* bool, read only, indexed: (0 for an index outside the list) */
#define VELQUOR_OAUTH_PROP_COOKIEVALUE 15 /* text, indexed: the cookie's value */
#define VELQUOR_OAUTH_PROP_FIREWALLAUTODETECT 16 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_OAUTH_PROP_FIREWALLTYPE 17 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_OAUTH_PROP_FIREWALLHOST 18 /* text, "": the firewall's host */
#define VELQUOR_OAUTH_PROP_FIREWALLPASSWORD 19 /* text, "": (at most 255 characters) */
#define VELQUOR_OAUTH_PROP_FIREWALLPORT 20 /* int, 0: the firewall port */
#define VELQUOR_OAUTH_PROP_FIREWALLUSER 21 /* text, "": (at most 255 characters) */
#define VELQUOR_OAUTH_PROP_FOLLOWREDIRECTS 22 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_OAUTH_PROP_GRANTTYPE 23 /* int, 0: 0 authorization code, 1 implicit, 2 password, 3 client credentials, 4 admin consent; other values are stored as 0 */
#define VELQUOR_OAUTH_PROP_IDLE 24 /* bool, read only: no request runs */
#define VELQUOR_OAUTH_PROP_LOCALHOST 25 /* text: the local address to bind */
#define VELQUOR_OAUTH_PROP_OTHERHEADERS 26 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_OAUTH_PROP_PARAMCOUNT 27 /* int, 0: parameters of the last exchange; a Set resizes the list (new entries are request parameters) */
#define VELQUOR_OAUTH_PROP_PARAMNAME 28 /* text, indexed: a parameter's name (432 for an index outside the list) */
#define VELQUOR_OAUTH_PROP_PARAMVALUE 29 /* text, indexed: a parameter's value (432 for an index outside the list) */
#define VELQUOR_OAUTH_PROP_PROXYAUTHSCHEME 30 /* int, 0: 0 Basic, 1 Digest, 2 literal, 3 none, 4 NTLM, 5 Negotiate */
#define VELQUOR_OAUTH_PROP_PROXYAUTODETECT 31 /* bool, false: always false; a Set is accepted */
#define VELQUOR_OAUTH_PROP_PROXYPASSWORD 32 /* text, "": the password for the HTTP proxy */
#define VELQUOR_OAUTH_PROP_PROXYPORT 33 /* int: default 80 */
#define VELQUOR_OAUTH_PROP_PROXYSERVER 34 /* text, "": the HTTP proxy ("": none) */
#define VELQUOR_OAUTH_PROP_PROXYSSL 35 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel */
#define VELQUOR_OAUTH_PROP_PROXYUSER 36 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_OAUTH_PROP_REFRESHTOKEN 37 /* text, "": a refresh token; with one set GetAuthorization refreshes */
#define VELQUOR_OAUTH_PROP_RETURNURL 38 /* text, "": the redirect URI sent as redirect_uri; StartWebServer sets it */
#define VELQUOR_OAUTH_PROP_SERVERAUTHURL 39 /* text, "": the authorization endpoint */
#define VELQUOR_OAUTH_PROP_SERVERTOKENURL 40 /* text, "": the token endpoint */
/* 41-67: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 41
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 42
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 43
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTFINGERPRINT 44
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 45
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 46
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTISSUER 47
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 48
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 49
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 50
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPUBLICKEY 51
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 52
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 53
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 54
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 55
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSTORE 56
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 57
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSTORETYPE 58
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 59
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 60
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 61
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 62
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTUSAGE 63
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 64
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTVERSION 65
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTSUBJECT 66
#define VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTENCODED 67
/* 68-94: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_OAUTH_PROP_SSLCERTEFFECTIVEDATE 68
#define VELQUOR_OAUTH_PROP_SSLCERTEXPIRATIONDATE 69
#define VELQUOR_OAUTH_PROP_SSLCERTEXTENDEDKEYUSAGE 70
#define VELQUOR_OAUTH_PROP_SSLCERTFINGERPRINT 71
#define VELQUOR_OAUTH_PROP_SSLCERTFINGERPRINTSHA1 72
#define VELQUOR_OAUTH_PROP_SSLCERTFINGERPRINTSHA256 73
#define VELQUOR_OAUTH_PROP_SSLCERTISSUER 74
#define VELQUOR_OAUTH_PROP_SSLCERTPRIVATEKEY 75
#define VELQUOR_OAUTH_PROP_SSLCERTPRIVATEKEYAVAILABLE 76
#define VELQUOR_OAUTH_PROP_SSLCERTPRIVATEKEYCONTAINER 77
#define VELQUOR_OAUTH_PROP_SSLCERTPUBLICKEY 78
#define VELQUOR_OAUTH_PROP_SSLCERTPUBLICKEYALGORITHM 79
#define VELQUOR_OAUTH_PROP_SSLCERTPUBLICKEYLENGTH 80
#define VELQUOR_OAUTH_PROP_SSLCERTSERIALNUMBER 81
#define VELQUOR_OAUTH_PROP_SSLCERTSIGNATUREALGORITHM 82
#define VELQUOR_OAUTH_PROP_SSLCERTSTORE 83
#define VELQUOR_OAUTH_PROP_SSLCERTSTOREPASSWORD 84
#define VELQUOR_OAUTH_PROP_SSLCERTSTORETYPE 85
#define VELQUOR_OAUTH_PROP_SSLCERTSUBJECTALTNAMES 86
#define VELQUOR_OAUTH_PROP_SSLCERTTHUMBPRINTMD5 87
#define VELQUOR_OAUTH_PROP_SSLCERTTHUMBPRINTSHA1 88
#define VELQUOR_OAUTH_PROP_SSLCERTTHUMBPRINTSHA256 89
#define VELQUOR_OAUTH_PROP_SSLCERTUSAGE 90
#define VELQUOR_OAUTH_PROP_SSLCERTUSAGEFLAGS 91
#define VELQUOR_OAUTH_PROP_SSLCERTVERSION 92
#define VELQUOR_OAUTH_PROP_SSLCERTSUBJECT 93
#define VELQUOR_OAUTH_PROP_SSLCERTENCODED 94
#define VELQUOR_OAUTH_PROP_SSLPROVIDER 95 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 96-122: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTEFFECTIVEDATE 96
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTEXPIRATIONDATE 97
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 98
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTFINGERPRINT 99
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTFINGERPRINTSHA1 100
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTFINGERPRINTSHA256 101
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTISSUER 102
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPRIVATEKEY 103
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 104
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 105
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPUBLICKEY 106
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 107
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTPUBLICKEYLENGTH 108
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSERIALNUMBER 109
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSIGNATUREALGORITHM 110
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSTORE 111
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSTOREPASSWORD 112
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSTORETYPE 113
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSUBJECTALTNAMES 114
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTTHUMBPRINTMD5 115
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTTHUMBPRINTSHA1 116
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTTHUMBPRINTSHA256 117
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTUSAGE 118
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTUSAGEFLAGS 119
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTVERSION 120
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTSUBJECT 121
#define VELQUOR_OAUTH_PROP_SSLSERVERCERTENCODED 122
#define VELQUOR_OAUTH_PROP_TIMEOUT 123 /* int: seconds, at most 2147483; default 60 */
#define VELQUOR_OAUTH_PROP_TRANSFERREDDATA 124 /* bytes, read only: the last response body */
#define VELQUOR_OAUTH_PROP_TRANSFERREDHEADERS 125 /* text, read only: the header block of the last response */
#define VELQUOR_OAUTH_PROP_USEPKCE 126 /* bool, false: PKCE with S256; reads true when CodeChallengeMethod is not 0 */
#define VELQUOR_OAUTH_PROP_WEBSERVERPORT 127 /* int, 0: the redirect server's port (0: one the system picks; reads the port it listens on); 106 while it listens */
/* 128-154: WebServerSSLCert, a [certificate] set: the redirect server's certificate for TLS (Store default "MY"; store types 20 and 23 refused with 278). */
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTEFFECTIVEDATE 128
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTEXPIRATIONDATE 129
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTEXTENDEDKEYUSAGE 130
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTFINGERPRINT 131
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTFINGERPRINTSHA1 132
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTFINGERPRINTSHA256 133
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTISSUER 134
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPRIVATEKEY 135
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPRIVATEKEYAVAILABLE 136
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPRIVATEKEYCONTAINER 137
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPUBLICKEY 138
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPUBLICKEYALGORITHM 139
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTPUBLICKEYLENGTH 140
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSERIALNUMBER 141
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSIGNATUREALGORITHM 142
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSTORE 143
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSTOREPASSWORD 144
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSTORETYPE 145
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSUBJECTALTNAMES 146
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTTHUMBPRINTMD5 147
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTTHUMBPRINTSHA1 148
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTTHUMBPRINTSHA256 149
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTUSAGE 150
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTUSAGEFLAGS 151
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTVERSION 152
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTSUBJECT 153
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTENCODED 154
#define VELQUOR_OAUTH_PROP_WEBSERVERSSLENABLED 155 /* bool, false: the redirect server speaks TLS from the first byte (282 at start without a certificate with its key); ReturnURL then starts with "https" */
/* Methods (Do also takes the number + 10000). */
#define VELQUOR_OAUTH_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_OAUTH_METHOD_ADDPARAM 3 /* (string name, string value): a request parameter; one of that name (any case) gets the value */
#define VELQUOR_OAUTH_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_OAUTH_METHOD_DOEVENTS 5 /* (): one wait step; 0 */
#define VELQUOR_OAUTH_METHOD_GETAUTHORIZATION 6 /* () -> string: the Authorization header value ("Bearer " and the token; none for GrantType 4; NULL when the grant fails) */
#define VELQUOR_OAUTH_METHOD_GETAUTHORIZATIONURL 7 /* () -> string: the authorization URL with its query */
#define VELQUOR_OAUTH_METHOD_GETPARAM 8 /* (string name) -> string: the value of the first parameter of that name (any case), "" when none */
#define VELQUOR_OAUTH_METHOD_INTERRUPT 9 /* (): ends the running request or wait */
#define VELQUOR_OAUTH_METHOD_RESET 10 /* (): tokens, codes, parameters, JWT and form settings cleared; the client settings kept; 0 */
#define VELQUOR_OAUTH_METHOD_STARTWEBSERVER 11 /* (): the redirect server listens on 127.0.0.1 (the port WebServerPort, or one the system picks) and ReturnURL names it */
#define VELQUOR_OAUTH_METHOD_STOPWEBSERVER 12 /* (): the redirect server stops */

/* Events. */
#define VELQUOR_OAUTH_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_OAUTH_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_OAUTH_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_OAUTH_EVENT_ENDTRANSFER 4 /* (int direction) */
#define VELQUOR_OAUTH_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_OAUTH_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_OAUTH_EVENT_LAUNCHBROWSER 7 /* (text& url, text& command): before the authorization URL is opened; the sink may change both ("" command: nothing is opened) */
#define VELQUOR_OAUTH_EVENT_LOG 8 /* (int logLevel, text message, text logType): secrets masked */
#define VELQUOR_OAUTH_EVENT_REDIRECT 9 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_OAUTH_EVENT_RETURNURL 10 /* (text urlPath, text queryString, text& responseHeaders, text& responseBody): a request reached the redirect server; the sink may replace the answer */
#define VELQUOR_OAUTH_EVENT_SETCOOKIE 11 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_OAUTH_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_OAUTH_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_OAUTH_EVENT_STARTTRANSFER 14 /* (int direction) */
#define VELQUOR_OAUTH_EVENT_STATUS 15 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_OAUTH_EVENT_TRANSFER 16 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_OAUTH_ERR_PARAM_INDEX_ENGINE 169 /* "Invalid param index (out of range)." */
#define VELQUOR_OAUTH_ERR_JWT_KEY 202 /* "The JWT signature operation failed: RSA certificate is required" (also the key import and hash failures) */
#define VELQUOR_OAUTH_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_OAUTH_ERR_INDEX 432 /* a ParamName or ParamValue index outside the list; a FormVar assignment without an index */
#define VELQUOR_OAUTH_ERR_NO_TOKEN 801 /* "The server did not return an access token." */
#define VELQUOR_OAUTH_ERR_NO_AUTH_URL 802 /* "The ServerAuthURL property must be set before calling this method." */
#define VELQUOR_OAUTH_ERR_NO_CLIENT_ID 803 /* "The ClientId property must be set before calling this method." */
#define VELQUOR_OAUTH_ERR_TOKEN_TYPE 806 /* "Unsupported token type. Only the Bearer token type is allowed." */
#define VELQUOR_OAUTH_ERR_NO_CODE 809 /* "No AuthorizationCode specified.", "The AuthorizationCode property must be set before calling this method." */
#define VELQUOR_OAUTH_ERR_NO_TOKEN_URL 810 /* "The ServerTokenURL property must be set before calling this method." */
#define VELQUOR_OAUTH_ERR_SERVER 811 /* "Unexpected response: " and the body, or "Error: " and the server's error (", description: " and its description for GrantType 4) */
#define VELQUOR_OAUTH_ERR_DISCOVERY 812 /* "Failed to get tenant", or no Office 365 service of that capability and version */
#define VELQUOR_OAUTH_ERR_JWT_ALGORITHM 814 /* "Invalid JWT signature algorithm." */
#define VELQUOR_OAUTH_ERR_JWT_SIGNING 815 /* "The JWT signature operation failed: Signing hash failed." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(OAuth)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_OAUTH_H */
