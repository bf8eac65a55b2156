/* VelquorOAuth: the OAuth 2.0 client component for Objective-C hosts. Runs
 * one grant (getAuthorization) and gives the value of an Authorization
 * header ("Bearer " and the access token); for the browser grants it starts
 * the local redirect web server, opens the authorization URL in a browser
 * and waits for the browser to come back with the code.
 *
 *   VelquorOAuth* oauth = [VelquorOAuth oauth];
 *   oauth.delegate = watcher;           // onLaunchBrowser::, onReturnURL::::, ...
 *   oauth.clientId = @"my-client";
 *   oauth.serverAuthURL = @"https://id.example/authorize";
 *   oauth.serverTokenURL = @"https://id.example/token";
 *   oauth.usePKCE = YES;
 *   NSString* header = [oauth getAuthorization];
 *
 * onLaunchBrowser:: receives the URL and the command that opens it through
 * their NSString** (an empty command opens nothing; a changed URL is the one
 * opened); onReturnURL:::: the response headers and body that the redirect
 * server sends to the browser (written back even when the handler throws).
 * onRedirect:: and onSSLServerAuthentication::::: answer through their int*
 * (0 refuses). The param and cookie groups take the index first; an index
 * outside the group fails with 432. The certificate of the redirect server is
 * the webServerSSLCert group (setWebServerSSLCertStore: ...). */
#ifndef VELQUOR_OAUTH_OBJC_H
#define VELQUOR_OAUTH_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/oauth.h"

#define VELQUOR_OAUTH_PROPERTIES(X)                                                                         \
  X(STR, RW, accessToken, AccessToken, VELQUOR_OAUTH_PROP_ACCESSTOKEN)                                     \
  X(INT, RO, accessTokenExp, AccessTokenExp, VELQUOR_OAUTH_PROP_ACCESSTOKENEXP)                            \
  X(STR, RW, authorizationCode, AuthorizationCode, VELQUOR_OAUTH_PROP_AUTHORIZATIONCODE)                   \
  X(STR, RW, authorizationScope, AuthorizationScope, VELQUOR_OAUTH_PROP_AUTHORIZATIONSCOPE)                \
  X(STR, RW, clientId, ClientId, VELQUOR_OAUTH_PROP_CLIENTID)                                              \
  X(INT, RW, clientProfile, ClientProfile, VELQUOR_OAUTH_PROP_CLIENTPROFILE)                               \
  X(STR, RW, clientSecret, ClientSecret, VELQUOR_OAUTH_PROP_CLIENTSECRET)                                  \
  X(BOOL, RO, connected, Connected, VELQUOR_OAUTH_PROP_CONNECTED)                                          \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_OAUTH_PROP_COOKIECOUNT)                                                  \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_OAUTH_PROP_FIREWALLAUTODETECT)                                         \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_OAUTH_PROP_FOLLOWREDIRECTS)                         \
  X(INT, RW, grantType, GrantType, VELQUOR_OAUTH_PROP_GRANTTYPE)                                           \
  X(BOOL, RO, idle, Idle, VELQUOR_OAUTH_PROP_IDLE)                                                         \
  X(STR, RW, localHost, LocalHost, VELQUOR_OAUTH_PROP_LOCALHOST)                                           \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_OAUTH_PROP_OTHERHEADERS)                                  \
  X(INT, RW, paramCount, ParamCount, VELQUOR_OAUTH_PROP_PARAMCOUNT)                                        \
  X(STR, IRW, paramName, ParamName, VELQUOR_OAUTH_PROP_PARAMNAME)                                          \
  X(STR, IRW, paramValue, ParamValue, VELQUOR_OAUTH_PROP_PARAMVALUE)                                       \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_OAUTH_PROP_PROXYAUTHSCHEME)                                               \
  X(STR, RW, refreshToken, RefreshToken, VELQUOR_OAUTH_PROP_REFRESHTOKEN)                                  \
  X(STR, RW, returnURL, ReturnURL, VELQUOR_OAUTH_PROP_RETURNURL)                                           \
  X(STR, RW, serverAuthURL, ServerAuthURL, VELQUOR_OAUTH_PROP_SERVERAUTHURL)                               \
  X(STR, RW, serverTokenURL, ServerTokenURL, VELQUOR_OAUTH_PROP_SERVERTOKENURL)                            \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_OAUTH_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)      \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_OAUTH_PROP_SSLCERTEFFECTIVEDATE, RW)                              \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_OAUTH_PROP_SSLPROVIDER)                                     \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_OAUTH_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                  \
  X(INT, RW, timeout, Timeout, VELQUOR_OAUTH_PROP_TIMEOUT)                                                 \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_OAUTH_PROP_TRANSFERREDDATA)                       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_OAUTH_PROP_TRANSFERREDHEADERS)                \
  X(BOOL, RW, usePKCE, UsePKCE, VELQUOR_OAUTH_PROP_USEPKCE)                                                \
  X(INT, RW, webServerPort, WebServerPort, VELQUOR_OAUTH_PROP_WEBSERVERPORT)                               \
  VELQUOR_CERT_BLOCK_NAMED(X, webServerSSLCert, WebServerSSLCert, VELQUOR_OAUTH_PROP_WEBSERVERSSLCERTEFFECTIVEDATE, \
                           RW)                                                                             \
  X(BOOL, RW, webServerSSLEnabled, WebServerSSLEnabled, VELQUOR_OAUTH_PROP_WEBSERVERSSLENABLED)

#define VELQUOR_OAUTH_METHODS(X)                                             \
  X(VOID, addCookie, VELQUOR_OAUTH_METHOD_ADDCOOKIE, STR, STR)               \
  X(VOID, addParam, VELQUOR_OAUTH_METHOD_ADDPARAM, STR, STR)                 \
  X(STR, config, VELQUOR_OAUTH_METHOD_CONFIG, STR)                           \
  X(VOID, doEvents, VELQUOR_OAUTH_METHOD_DOEVENTS, NONE)                     \
  X(STR, getAuthorization, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, NONE)      \
  X(STR, getAuthorizationURL, VELQUOR_OAUTH_METHOD_GETAUTHORIZATIONURL, NONE) \
  X(STR, getParam, VELQUOR_OAUTH_METHOD_GETPARAM, STR)                       \
  X(VOID, interrupt, VELQUOR_OAUTH_METHOD_INTERRUPT, NONE)                   \
  X(VOID, reset, VELQUOR_OAUTH_METHOD_RESET, NONE)                           \
  X(VOID, startWebServer, VELQUOR_OAUTH_METHOD_STARTWEBSERVER, NONE)         \
  X(VOID, stopWebServer, VELQUOR_OAUTH_METHOD_STOPWEBSERVER, NONE)

#define VELQUOR_OAUTH_EVENTS(X)                                                                               \
  X(Connected, VELQUOR_OAUTH_EVENT_CONNECTED, EVENT, INT, STR)                                                 \
  X(ConnectionStatus, VELQUOR_OAUTH_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                              \
  X(Disconnected, VELQUOR_OAUTH_EVENT_DISCONNECTED, EVENT, INT, STR)                                           \
  X(EndTransfer, VELQUOR_OAUTH_EVENT_ENDTRANSFER, EVENT, INT)                                                  \
  X(Error, VELQUOR_OAUTH_EVENT_ERROR, ERROR, INT, STR)                                                         \
  X(Header, VELQUOR_OAUTH_EVENT_HEADER, EVENT, STR, STR)                                                       \
  X(LaunchBrowser, VELQUOR_OAUTH_EVENT_LAUNCHBROWSER, EVENT, STRREF, STRREF)                                   \
  X(Log, VELQUOR_OAUTH_EVENT_LOG, EVENT, INT, STR, STR)                                                        \
  X(Redirect, VELQUOR_OAUTH_EVENT_REDIRECT, EVENT, STR, INTREF)                                                \
  X(ReturnURL, VELQUOR_OAUTH_EVENT_RETURNURL, EVENT, STR, STR, STRREF, STRREF)                                 \
  X(SetCookie, VELQUOR_OAUTH_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                            \
  X(SSLServerAuthentication, VELQUOR_OAUTH_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)  \
  X(SSLStatus, VELQUOR_OAUTH_EVENT_SSLSTATUS, EVENT, STR)                                                      \
  X(StartTransfer, VELQUOR_OAUTH_EVENT_STARTTRANSFER, EVENT, INT)                                              \
  X(Status, VELQUOR_OAUTH_EVENT_STATUS, EVENT, STR, INT, STR)                                                  \
  X(Transfer, VELQUOR_OAUTH_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorOAuth, OAuth, oauth, VELQUOR_OAUTH_PROPERTIES, VELQUOR_OAUTH_METHODS,
                          VELQUOR_OAUTH_EVENTS)

#endif
