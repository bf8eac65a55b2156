/* VelquorREST: the REST component for Objective-C hosts. Sends one request
 * (get:, post:, put:, delete:) built from the header properties and
 * postData, and reads an XML or JSON response into a document that the
 * navigation group (XPath, XElement, XText, XChildName: ...) walks.
 *
 *   VelquorREST* rest = [VelquorREST rest];
 *   rest.delegate = watcher;            // onStartElement::::, onEvalEntity::, ...
 *   [rest get:@"http://127.0.0.1:8080/items.xml"];
 *   rest.XPath = @"/items/item[1]";
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses);
 * onEvalEntity:: gives the entity's text through its NSString** (nil leaves
 * it empty). Indexed members take the index first; an index outside the
 * collection fails with 432. */
#ifndef VELQUOR_REST_OBJC_H
#define VELQUOR_REST_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/rest.h"

#define VELQUOR_REST_PROPERTIES(X)                                                                    \
  X(STR, RW, accept, Accept, VELQUOR_REST_PROP_ACCEPT)                                                 \
  X(STR, RW, authorization, Authorization, VELQUOR_REST_PROP_AUTHORIZATION)                            \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_REST_PROP_AUTHSCHEME)                                     \
  X(BOOL, RW, buildDOM, BuildDOM, VELQUOR_REST_PROP_BUILDDOM)                                          \
  X(BOOL, RO, connected, Connected, VELQUOR_REST_PROP_CONNECTED)                                       \
  X(STR, RW, contentType, ContentType, VELQUOR_REST_PROP_CONTENTTYPE)                                  \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_REST_PROP_COOKIECOUNT)                                               \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_REST_PROP_FIREWALLAUTODETECT)                                      \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_REST_PROP_FOLLOWREDIRECTS)                      \
  X(STR, RW, from, From, VELQUOR_REST_PROP_FROM)                                                       \
  X(STR, RW, HTTPMethod, HTTPMethod, VELQUOR_REST_PROP_HTTPMETHOD)                                     \
  X(BOOL, RO, idle, Idle, VELQUOR_REST_PROP_IDLE)                                                      \
  X(STR, RW, ifModifiedSince, IfModifiedSince, VELQUOR_REST_PROP_IFMODIFIEDSINCE)                      \
  X(STR, RW, localFile, LocalFile, VELQUOR_REST_PROP_LOCALFILE)                                        \
  X(STR, RW, localHost, LocalHost, VELQUOR_REST_PROP_LOCALHOST)                                        \
  X(INT, RO, namespaceCount, NamespaceCount, VELQUOR_REST_PROP_NAMESPACECOUNT)                         \
  X(STR, IRO, namespacePrefix, NamespacePrefix, VELQUOR_REST_PROP_NAMESPACEPREFIX)                     \
  X(STR, IRO, namespaceURI, NamespaceURI, VELQUOR_REST_PROP_NAMESPACEURI)                              \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_REST_PROP_OTHERHEADERS)                               \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_REST_PROP_PARSEDHEADERCOUNT)                \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_REST_PROP_PARSEDHEADERFIELD)               \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_REST_PROP_PARSEDHEADERVALUE)               \
  X(STR, RW, password, Password, VELQUOR_REST_PROP_PASSWORD)                                           \
  X(BYTES, RW, postData, PostData, VELQUOR_REST_PROP_POSTDATA)                                         \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_REST_PROP_PROXYAUTHSCHEME)                                            \
  X(STR, RW, referer, Referer, VELQUOR_REST_PROP_REFERER)                                              \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_REST_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)   \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_REST_PROP_SSLCERTEFFECTIVEDATE, RW)                           \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_REST_PROP_SSLPROVIDER)                                  \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_REST_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)               \
  X(STR, RO, statusLine, StatusLine, VELQUOR_REST_PROP_STATUSLINE)                                     \
  X(INT, RW, timeout, Timeout, VELQUOR_REST_PROP_TIMEOUT)                                              \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_REST_PROP_TRANSFERREDDATA)                    \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_REST_PROP_TRANSFERREDDATALIMIT)       \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_REST_PROP_TRANSFERREDHEADERS)             \
  X(STR, RW, URL, URL, VELQUOR_REST_PROP_URL)                                                          \
  X(STR, RW, user, User, VELQUOR_REST_PROP_USER)                                                       \
  X(BOOL, RW, validate, Validate, VELQUOR_REST_PROP_VALIDATE)                                          \
  X(INT, RO, attrCount, AttrCount, VELQUOR_REST_PROP_ATTRCOUNT)                                        \
  X(STR, IRO, attrName, AttrName, VELQUOR_REST_PROP_ATTRNAME)                                          \
  X(STR, IRO, attrNamespace, AttrNamespace, VELQUOR_REST_PROP_ATTRNAMESPACE)                           \
  X(STR, IRO, attrPrefix, AttrPrefix, VELQUOR_REST_PROP_ATTRPREFIX)                                    \
  X(STR, IRO, attrValue, AttrValue, VELQUOR_REST_PROP_ATTRVALUE)                                       \
  X(INT, RO, XChildCount, XChildCount, VELQUOR_REST_PROP_XCHILDCOUNT)                                  \
  X(STR, IRO, XChildName, XChildName, VELQUOR_REST_PROP_XCHILDNAME)                                    \
  X(STR, IRO, XChildNamespace, XChildNamespace, VELQUOR_REST_PROP_XCHILDNAMESPACE)                     \
  X(STR, IRO, XChildPrefix, XChildPrefix, VELQUOR_REST_PROP_XCHILDPREFIX)                              \
  X(STR, IRO, XChildXText, XChildXText, VELQUOR_REST_PROP_XCHILDXTEXT)                                 \
  X(STR, RO, XElement, XElement, VELQUOR_REST_PROP_XELEMENT)                                           \
  X(STR, RW, XErrorPath, XErrorPath, VELQUOR_REST_PROP_XERRORPATH)                                     \
  X(STR, RO, XNamespace, XNamespace, VELQUOR_REST_PROP_XNAMESPACE)                                     \
  X(STR, RO, XParent, XParent, VELQUOR_REST_PROP_XPARENT)                                              \
  X(STR, RW, XPath, XPath, VELQUOR_REST_PROP_XPATH)                                                    \
  X(STR, RO, XPrefix, XPrefix, VELQUOR_REST_PROP_XPREFIX)                                              \
  X(STR, RO, XSubTree, XSubTree, VELQUOR_REST_PROP_XSUBTREE)                                           \
  X(STR, RO, XText, XText, VELQUOR_REST_PROP_XTEXT)                                                   

#define VELQUOR_REST_METHODS(X)                                \
  X(VOID, addCookie, VELQUOR_REST_METHOD_ADDCOOKIE, STR, STR)   \
  X(STR, attr, VELQUOR_REST_METHOD_ATTR, STR)                   \
  X(STR, config, VELQUOR_REST_METHOD_CONFIG, STR)               \
  X(VOID, delete, VELQUOR_REST_METHOD_DELETE, STR)              \
  X(VOID, doEvents, VELQUOR_REST_METHOD_DOEVENTS, NONE)         \
  X(VOID, get, VELQUOR_REST_METHOD_GET, STR)                    \
  X(BOOL, hasXPath, VELQUOR_REST_METHOD_HASXPATH, STR)          \
  X(VOID, interrupt, VELQUOR_REST_METHOD_INTERRUPT, NONE)       \
  X(VOID, post, VELQUOR_REST_METHOD_POST, STR)                  \
  X(VOID, put, VELQUOR_REST_METHOD_PUT, STR)                    \
  X(VOID, reset, VELQUOR_REST_METHOD_RESET, NONE)               \
  X(BOOL, tryXPath, VELQUOR_REST_METHOD_TRYXPATH, STR)         

#define VELQUOR_REST_EVENTS(X)                                                                                \
  X(Characters, VELQUOR_REST_EVENT_CHARACTERS, EVENT, STR)                                                     \
  X(Comment, VELQUOR_REST_EVENT_COMMENT, EVENT, STR)                                                           \
  X(Connected, VELQUOR_REST_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_REST_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_REST_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndElement, VELQUOR_REST_EVENT_ENDELEMENT, EVENT, STR, STR, STR, BOOL)                                     \
  X(EndPrefixMapping, VELQUOR_REST_EVENT_ENDPREFIXMAPPING, EVENT, STR)                                         \
  X(EndTransfer, VELQUOR_REST_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_REST_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(EvalEntity, VELQUOR_REST_EVENT_EVALENTITY, EVENT, STR, STRREF)                                             \
  X(Header, VELQUOR_REST_EVENT_HEADER, EVENT, STR, STR)                                                        \
  X(IgnorableWhitespace, VELQUOR_REST_EVENT_IGNORABLEWHITESPACE, EVENT, STR)                                   \
  X(Log, VELQUOR_REST_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(Meta, VELQUOR_REST_EVENT_META, EVENT, STR)                                                                 \
  X(PI, VELQUOR_REST_EVENT_PI, EVENT, STR)                                                                     \
  X(Redirect, VELQUOR_REST_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SetCookie, VELQUOR_REST_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                             \
  X(SpecialSection, VELQUOR_REST_EVENT_SPECIALSECTION, EVENT, STR, STR)                                        \
  X(SSLServerAuthentication, VELQUOR_REST_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_REST_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartElement, VELQUOR_REST_EVENT_STARTELEMENT, EVENT, STR, STR, STR, BOOL)                                 \
  X(StartPrefixMapping, VELQUOR_REST_EVENT_STARTPREFIXMAPPING, EVENT, STR, STR)                                \
  X(StartTransfer, VELQUOR_REST_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_REST_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_REST_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorREST, REST, rest, VELQUOR_REST_PROPERTIES, VELQUOR_REST_METHODS,
                          VELQUOR_REST_EVENTS)

#endif
