/* VelquorWebForm: the HTML form poster for Objective-C hosts. submit sends
 * the form variables to URL (submitTo: sets URL first), URL-encoded or as
 * multipart/form-data by encoding.
 *
 *   VelquorWebForm* form = [VelquorWebForm webform];
 *   [form addFormVar:@"name" :@"value"];
 *   [form submitTo:@"http://127.0.0.1:8080/form"];
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile; a second request of the
 * same object meanwhile fails with 143. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses).
 * Indexed members take the index first; an index outside the collection
 * fails with 432. */
#ifndef VELQUOR_WEBFORM_OBJC_H
#define VELQUOR_WEBFORM_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/webform.h"

#define VELQUOR_WEBFORM_PROPERTIES(X)                                                                    \
  X(STR, RW, accept, Accept, VELQUOR_WEBFORM_PROP_ACCEPT)                                                 \
  X(STR, RW, authorization, Authorization, VELQUOR_WEBFORM_PROP_AUTHORIZATION)                            \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_WEBFORM_PROP_AUTHSCHEME)                                     \
  X(BOOL, RO, connected, Connected, VELQUOR_WEBFORM_PROP_CONNECTED)                                       \
  X(STR, RW, contentType, ContentType, VELQUOR_WEBFORM_PROP_CONTENTTYPE)                                  \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_WEBFORM_PROP_COOKIECOUNT)                                               \
  X(INT, RW, encoding, Encoding, VELQUOR_WEBFORM_PROP_ENCODING)                                           \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_WEBFORM_PROP_FIREWALLAUTODETECT)                                      \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_WEBFORM_PROP_FOLLOWREDIRECTS)                      \
  X(INT, RW, formVarCount, FormVarCount, VELQUOR_WEBFORM_PROP_FORMVARCOUNT)                               \
  X(STR, IRW, formVarContentType, FormVarContentType, VELQUOR_WEBFORM_PROP_FORMVARCONTENTTYPE)            \
  X(STR, IRW, formVarName, FormVarName, VELQUOR_WEBFORM_PROP_FORMVARNAME)                                 \
  X(STR, IRW, formVarValue, FormVarValue, VELQUOR_WEBFORM_PROP_FORMVARVALUE)                              \
  X(STR, RW, from, From, VELQUOR_WEBFORM_PROP_FROM)                                                       \
  X(BOOL, RO, idle, Idle, VELQUOR_WEBFORM_PROP_IDLE)                                                      \
  X(STR, RW, localFile, LocalFile, VELQUOR_WEBFORM_PROP_LOCALFILE)                                        \
  X(STR, RW, localHost, LocalHost, VELQUOR_WEBFORM_PROP_LOCALHOST)                                        \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_WEBFORM_PROP_OTHERHEADERS)                               \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_WEBFORM_PROP_PARSEDHEADERCOUNT)                \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_WEBFORM_PROP_PARSEDHEADERFIELD)               \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_WEBFORM_PROP_PARSEDHEADERVALUE)               \
  X(STR, RW, password, Password, VELQUOR_WEBFORM_PROP_PASSWORD)                                           \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_WEBFORM_PROP_PROXYAUTHSCHEME)                                            \
  X(STR, RW, referer, Referer, VELQUOR_WEBFORM_PROP_REFERER)                                              \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_WEBFORM_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)   \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_WEBFORM_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_WEBFORM_PROP_SSLPROVIDER)                                  \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_WEBFORM_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)               \
  X(STR, RO, statusLine, StatusLine, VELQUOR_WEBFORM_PROP_STATUSLINE)                                     \
  X(INT, RW, timeout, Timeout, VELQUOR_WEBFORM_PROP_TIMEOUT)                                              \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_WEBFORM_PROP_TRANSFERREDDATA)                    \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_WEBFORM_PROP_TRANSFERREDDATALIMIT)       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_WEBFORM_PROP_TRANSFERREDHEADERS)             \
  X(STR, RW, URL, URL, VELQUOR_WEBFORM_PROP_URL)                                                          \
  X(STR, RW, user, User, VELQUOR_WEBFORM_PROP_USER)                                                      

#define VELQUOR_WEBFORM_METHODS(X)                                  \
  X(VOID, addCookie, VELQUOR_WEBFORM_METHOD_ADDCOOKIE, STR, STR)     \
  X(VOID, addFormVar, VELQUOR_WEBFORM_METHOD_ADDFORMVAR, STR, STR)   \
  X(STR, config, VELQUOR_WEBFORM_METHOD_CONFIG, STR)                 \
  X(VOID, doEvents, VELQUOR_WEBFORM_METHOD_DOEVENTS, NONE)           \
  X(VOID, interrupt, VELQUOR_WEBFORM_METHOD_INTERRUPT, NONE)         \
  X(VOID, reset, VELQUOR_WEBFORM_METHOD_RESET, NONE)                 \
  X(VOID, submit, VELQUOR_WEBFORM_METHOD_SUBMIT, NONE)               \
  X(VOID, submitTo, VELQUOR_WEBFORM_METHOD_SUBMITTO, STR)           

#define VELQUOR_WEBFORM_EVENTS(X)                                                                                \
  X(Connected, VELQUOR_WEBFORM_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_WEBFORM_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_WEBFORM_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndTransfer, VELQUOR_WEBFORM_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_WEBFORM_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(Header, VELQUOR_WEBFORM_EVENT_HEADER, EVENT, STR, STR)                                                        \
  X(Log, VELQUOR_WEBFORM_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(Redirect, VELQUOR_WEBFORM_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SetCookie, VELQUOR_WEBFORM_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                             \
  X(SSLServerAuthentication, VELQUOR_WEBFORM_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_WEBFORM_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartTransfer, VELQUOR_WEBFORM_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_WEBFORM_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_WEBFORM_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorWebForm, WebForm, webform, VELQUOR_WEBFORM_PROPERTIES, VELQUOR_WEBFORM_METHODS,
                          VELQUOR_WEBFORM_EVENTS)

#endif
