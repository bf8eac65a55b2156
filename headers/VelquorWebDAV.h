/* VelquorWebDAV: the WebDAV client component for Objective-C hosts. Lists
 * collections, gets, puts, copies, moves and deletes resources, locks and
 * unlocks them, and reads and writes their properties.
 *
 *   VelquorWebDAV* dav = [VelquorWebDAV webdav];
 *   dav.delegate = watcher;                   // onDirList::::::, ...
 *   dav.depth = 2;                            // "Depth: 1"
 *   [dav listDirectory:@"https://dav.example/files/"];
 *   for (int i = 0; i < dav.resourceCount; ++i)
 *     NSLog(@"%@ %lld", [dav resourceURI:i], [dav resourceContentLength:i]);
 *   dav.resourceData = @"text";               // or localFile
 *   [dav putResource:@"https://dav.example/files/a.txt"];
 *
 * The content lengths are 64-bit (resourceContentLength:, the fourth
 * parameter of onDirList::::::). The indexed accessors take the index first;
 * an index outside its group fails with 432. getProperty: gives the value of
 * the property item of that exact name (472 when there is none).
 * onRedirect:: and onSSLServerAuthentication::::: answer through their int*
 * (0 refuses). The component's callback streams are not offered: downloads
 * go to localFile or resourceData, uploads come from them. */
#ifndef VELQUOR_WEBDAV_OBJC_H
#define VELQUOR_WEBDAV_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/webdav.h"

#define VELQUOR_WEBDAV_PROPERTIES(X)                                                                            \
  X(STR, RW, accept, Accept, VELQUOR_WEBDAV_PROP_ACCEPT)                                                       \
  X(STR, RW, authorization, Authorization, VELQUOR_WEBDAV_PROP_AUTHORIZATION)                                  \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_WEBDAV_PROP_AUTHSCHEME)                                           \
  X(BOOL, RO, connected, Connected, VELQUOR_WEBDAV_PROP_CONNECTED)                                             \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_WEBDAV_PROP_COOKIECOUNT)                                                     \
  X(INT, RW, depth, Depth, VELQUOR_WEBDAV_PROP_DEPTH)                                                          \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_WEBDAV_PROP_FIREWALLAUTODETECT)                                            \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_WEBDAV_PROP_FOLLOWREDIRECTS)                            \
  X(BOOL, RO, idle, Idle, VELQUOR_WEBDAV_PROP_IDLE)                                                            \
  X(STR, RW, localFile, LocalFile, VELQUOR_WEBDAV_PROP_LOCALFILE)                                              \
  X(STR, RW, localHost, LocalHost, VELQUOR_WEBDAV_PROP_LOCALHOST)                                              \
  X(STR, RW, lockOwner, LockOwner, VELQUOR_WEBDAV_PROP_LOCKOWNER)                                              \
  X(STR, RW, lockScope, LockScope, VELQUOR_WEBDAV_PROP_LOCKSCOPE)                                              \
  X(INT, RW, lockTimeout, LockTimeout, VELQUOR_WEBDAV_PROP_LOCKTIMEOUT)                                        \
  X(STR, RW, lockToken, LockToken, VELQUOR_WEBDAV_PROP_LOCKTOKEN)                                              \
  X(STR, RW, lockType, LockType, VELQUOR_WEBDAV_PROP_LOCKTYPE)                                                 \
  X(INT, RW, namespaceCount, NamespaceCount, VELQUOR_WEBDAV_PROP_NAMESPACECOUNT)                               \
  X(STR, IRW, namespacePrefix, NamespacePrefix, VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX)                           \
  X(STR, IRW, namespaceURI, NamespaceURI, VELQUOR_WEBDAV_PROP_NAMESPACEURI)                                    \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_WEBDAV_PROP_OTHERHEADERS)                                     \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_WEBDAV_PROP_PARSEDHEADERCOUNT)                      \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_WEBDAV_PROP_PARSEDHEADERFIELD)                     \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_WEBDAV_PROP_PARSEDHEADERVALUE)                     \
  X(STR, RW, password, Password, VELQUOR_WEBDAV_PROP_PASSWORD)                                                 \
  X(INT, RW, propertyCount, PropertyCount, VELQUOR_WEBDAV_PROP_PROPERTYCOUNT)                                  \
  X(STR, IRW, propertyAttr, PropertyAttr, VELQUOR_WEBDAV_PROP_PROPERTYATTR)                                    \
  X(STR, IRW, propertyName, PropertyName, VELQUOR_WEBDAV_PROP_PROPERTYNAME)                                    \
  X(STR, IRW, propertyNamespaceURI, PropertyNamespaceURI, VELQUOR_WEBDAV_PROP_PROPERTYNAMESPACEURI)            \
  X(INT, IRW, propertyOperation, PropertyOperation, VELQUOR_WEBDAV_PROP_PROPERTYOPERATION)                     \
  X(STR, IRO, propertyStatus, PropertyStatus, VELQUOR_WEBDAV_PROP_PROPERTYSTATUS)                              \
  X(STR, IRW, propertyValue, PropertyValue, VELQUOR_WEBDAV_PROP_PROPERTYVALUE)                                 \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_WEBDAV_PROP_PROXYAUTHSCHEME)                                                  \
  X(STR, RW, referer, Referer, VELQUOR_WEBDAV_PROP_REFERER)                                                    \
  X(BYTES, RW, resourceData, ResourceData, VELQUOR_WEBDAV_PROP_RESOURCEDATA)                                   \
  X(INT, RO, resourceCount, ResourceCount, VELQUOR_WEBDAV_PROP_RESOURCECOUNT)                                  \
  X(STR, IRO, resourceContentLanguage, ResourceContentLanguage, VELQUOR_WEBDAV_PROP_RESOURCECONTENTLANGUAGE)   \
  X(I64, IRO, resourceContentLength, ResourceContentLength, VELQUOR_WEBDAV_PROP_RESOURCECONTENTLENGTH)         \
  X(STR, IRO, resourceContentType, ResourceContentType, VELQUOR_WEBDAV_PROP_RESOURCECONTENTTYPE)               \
  X(STR, IRO, resourceDisplayName, ResourceDisplayName, VELQUOR_WEBDAV_PROP_RESOURCEDISPLAYNAME)               \
  X(STR, IRO, resourceLastModified, ResourceLastModified, VELQUOR_WEBDAV_PROP_RESOURCELASTMODIFIED)            \
  X(STR, IRO, resourceURI, ResourceURI, VELQUOR_WEBDAV_PROP_RESOURCEURI)                                       \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_WEBDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)         \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_WEBDAV_PROP_SSLCERTEFFECTIVEDATE, RW)                                 \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_WEBDAV_PROP_SSLPROVIDER)                                        \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_WEBDAV_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                     \
  X(STR, RO, statusLine, StatusLine, VELQUOR_WEBDAV_PROP_STATUSLINE)                                           \
  X(INT, RW, timeout, Timeout, VELQUOR_WEBDAV_PROP_TIMEOUT)                                                    \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_WEBDAV_PROP_TRANSFERREDDATA)                          \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_WEBDAV_PROP_TRANSFERREDHEADERS)                   \
  X(STR, RW, user, User, VELQUOR_WEBDAV_PROP_USER)

/* Do ids 23 and 25 (the component's callback streams) have no selector. */
#define VELQUOR_WEBDAV_METHODS(X)                                                    \
  X(VOID, addCookie, VELQUOR_WEBDAV_METHOD_ADDCOOKIE, STR, STR)                      \
  X(VOID, addNamespace, VELQUOR_WEBDAV_METHOD_ADDNAMESPACE, STR, STR)                \
  X(BOOL, checkFileExists, VELQUOR_WEBDAV_METHOD_CHECKFILEEXISTS, STR)               \
  X(STR, config, VELQUOR_WEBDAV_METHOD_CONFIG, STR)                                  \
  X(VOID, copyResource, VELQUOR_WEBDAV_METHOD_COPYRESOURCE, STR, STR)                \
  X(VOID, deleteResource, VELQUOR_WEBDAV_METHOD_DELETERESOURCE, STR)                 \
  X(VOID, doEvents, VELQUOR_WEBDAV_METHOD_DOEVENTS, NONE)                            \
  X(VOID, findProperties, VELQUOR_WEBDAV_METHOD_FINDPROPERTIES, STR)                 \
  X(VOID, findPropertyNames, VELQUOR_WEBDAV_METHOD_FINDPROPERTYNAMES, STR)           \
  X(STR, getProperty, VELQUOR_WEBDAV_METHOD_GETPROPERTY, STR)                        \
  X(VOID, getResource, VELQUOR_WEBDAV_METHOD_GETRESOURCE, STR)                       \
  X(VOID, interrupt, VELQUOR_WEBDAV_METHOD_INTERRUPT, NONE)                          \
  X(VOID, listDirectory, VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, STR)                   \
  X(VOID, lockResource, VELQUOR_WEBDAV_METHOD_LOCKRESOURCE, STR)                     \
  X(VOID, makeDirectory, VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY, STR)                   \
  X(VOID, moveResource, VELQUOR_WEBDAV_METHOD_MOVERESOURCE, STR, STR)                \
  X(VOID, patchProperties, VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, STR)               \
  X(VOID, postToResource, VELQUOR_WEBDAV_METHOD_POSTTORESOURCE, STR)                 \
  X(VOID, putResource, VELQUOR_WEBDAV_METHOD_PUTRESOURCE, STR)                       \
  X(VOID, reset, VELQUOR_WEBDAV_METHOD_RESET, NONE)                                  \
  X(VOID, sendCustomRequest, VELQUOR_WEBDAV_METHOD_SENDCUSTOMREQUEST, STR, STR, STR) \
  X(VOID, setProperty, VELQUOR_WEBDAV_METHOD_SETPROPERTY, STR, STR)                  \
  X(VOID, unLockResource, VELQUOR_WEBDAV_METHOD_UNLOCKRESOURCE, STR)

#define VELQUOR_WEBDAV_EVENTS(X)                                                                               \
  X(Connected, VELQUOR_WEBDAV_EVENT_CONNECTED, EVENT, INT, STR)                                                 \
  X(ConnectionStatus, VELQUOR_WEBDAV_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                              \
  X(DirList, VELQUOR_WEBDAV_EVENT_DIRLIST, EVENT, STR, STR, STR, I64, STR, STR)                                 \
  X(Disconnected, VELQUOR_WEBDAV_EVENT_DISCONNECTED, EVENT, INT, STR)                                           \
  X(EndTransfer, VELQUOR_WEBDAV_EVENT_ENDTRANSFER, EVENT, INT)                                                  \
  X(Error, VELQUOR_WEBDAV_EVENT_ERROR, ERROR, INT, STR)                                                         \
  X(Header, VELQUOR_WEBDAV_EVENT_HEADER, EVENT, STR, STR)                                                       \
  X(Log, VELQUOR_WEBDAV_EVENT_LOG, EVENT, INT, STR, STR)                                                        \
  X(Redirect, VELQUOR_WEBDAV_EVENT_REDIRECT, EVENT, STR, INTREF)                                                \
  X(ResourceProperties, VELQUOR_WEBDAV_EVENT_RESOURCEPROPERTIES, EVENT, STR, STR)                               \
  X(SetCookie, VELQUOR_WEBDAV_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                            \
  X(SSLServerAuthentication, VELQUOR_WEBDAV_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)  \
  X(SSLStatus, VELQUOR_WEBDAV_EVENT_SSLSTATUS, EVENT, STR)                                                      \
  X(StartTransfer, VELQUOR_WEBDAV_EVENT_STARTTRANSFER, EVENT, INT)                                              \
  X(Status, VELQUOR_WEBDAV_EVENT_STATUS, EVENT, STR, INT, STR)                                                  \
  X(Transfer, VELQUOR_WEBDAV_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorWebDAV, WebDAV, webdav, VELQUOR_WEBDAV_PROPERTIES, VELQUOR_WEBDAV_METHODS,
                          VELQUOR_WEBDAV_EVENTS)

#endif
