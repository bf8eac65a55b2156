/* VelquorRSS: the RSS and OPML component for Objective-C hosts. getFeed:
 * reads a feed into the channel and item properties, put: and writeFile:
 * send or store the feed built from them, readOPML: raises onOPMLHeader::
 * and onOPMLOutline:... for an OPML file.
 *
 *   VelquorRSS* rss = [VelquorRSS rss];
 *   [rss getFeed:@"http://127.0.0.1:8080/feed.xml"];
 *   NSString* title = [rss itemTitle:0];
 *
 * A request method blocks until the request has ended; its socket is served
 * from the run loop of the calling thread meanwhile. onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses).
 * Indexed members take the index first; an index outside the collection
 * fails with 432. The class has no URL and no statusLine. */
#ifndef VELQUOR_RSS_OBJC_H
#define VELQUOR_RSS_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/rss.h"

#define VELQUOR_RSS_PROPERTIES(X)                                                                         \
  X(STR, RW, accept, Accept, VELQUOR_RSS_PROP_ACCEPT)                                                      \
  X(STR, RW, authorization, Authorization, VELQUOR_RSS_PROP_AUTHORIZATION)                                 \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_RSS_PROP_AUTHSCHEME)                                          \
  X(STR, RW, channelCategory, ChannelCategory, VELQUOR_RSS_PROP_CHANNELCATEGORY)                           \
  X(STR, RW, channelCategoryDomain, ChannelCategoryDomain, VELQUOR_RSS_PROP_CHANNELCATEGORYDOMAIN)         \
  X(STR, RW, channelCopyright, ChannelCopyright, VELQUOR_RSS_PROP_CHANNELCOPYRIGHT)                        \
  X(STR, RW, channelDescription, ChannelDescription, VELQUOR_RSS_PROP_CHANNELDESCRIPTION)                  \
  X(STR, RW, channelDocs, ChannelDocs, VELQUOR_RSS_PROP_CHANNELDOCS)                                       \
  X(STR, RW, channelGenerator, ChannelGenerator, VELQUOR_RSS_PROP_CHANNELGENERATOR)                        \
  X(STR, RW, channelImageDescription, ChannelImageDescription, VELQUOR_RSS_PROP_CHANNELIMAGEDESCRIPTION)   \
  X(STR, RW, channelImageHeight, ChannelImageHeight, VELQUOR_RSS_PROP_CHANNELIMAGEHEIGHT)                  \
  X(STR, RW, channelImageLink, ChannelImageLink, VELQUOR_RSS_PROP_CHANNELIMAGELINK)                        \
  X(STR, RW, channelImageTitle, ChannelImageTitle, VELQUOR_RSS_PROP_CHANNELIMAGETITLE)                     \
  X(STR, RW, channelImageUrl, ChannelImageUrl, VELQUOR_RSS_PROP_CHANNELIMAGEURL)                           \
  X(STR, RW, channelImageWidth, ChannelImageWidth, VELQUOR_RSS_PROP_CHANNELIMAGEWIDTH)                     \
  X(STR, RW, channelLanguage, ChannelLanguage, VELQUOR_RSS_PROP_CHANNELLANGUAGE)                           \
  X(STR, RW, channelLastBuildDate, ChannelLastBuildDate, VELQUOR_RSS_PROP_CHANNELLASTBUILDDATE)            \
  X(STR, RW, channelLink, ChannelLink, VELQUOR_RSS_PROP_CHANNELLINK)                                       \
  X(STR, RW, channelManagingEditor, ChannelManagingEditor, VELQUOR_RSS_PROP_CHANNELMANAGINGEDITOR)         \
  X(STR, RW, channelPubDate, ChannelPubDate, VELQUOR_RSS_PROP_CHANNELPUBDATE)                              \
  X(STR, RW, channelSkipDays, ChannelSkipDays, VELQUOR_RSS_PROP_CHANNELSKIPDAYS)                           \
  X(STR, RW, channelSkipHours, ChannelSkipHours, VELQUOR_RSS_PROP_CHANNELSKIPHOURS)                        \
  X(STR, RW, channelTitle, ChannelTitle, VELQUOR_RSS_PROP_CHANNELTITLE)                                    \
  X(STR, RW, channelTtl, ChannelTtl, VELQUOR_RSS_PROP_CHANNELTTL)                                          \
  X(STR, RW, channelWebMaster, ChannelWebMaster, VELQUOR_RSS_PROP_CHANNELWEBMASTER)                        \
  X(BOOL, RO, connected, Connected, VELQUOR_RSS_PROP_CONNECTED)                                            \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_RSS_PROP_COOKIECOUNT)                                                    \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_RSS_PROP_FIREWALLAUTODETECT)                                           \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_RSS_PROP_FOLLOWREDIRECTS)                           \
  X(BOOL, RO, idle, Idle, VELQUOR_RSS_PROP_IDLE)                                                           \
  X(STR, RW, ifModifiedSince, IfModifiedSince, VELQUOR_RSS_PROP_IFMODIFIEDSINCE)                           \
  X(INT, RW, itemCount, ItemCount, VELQUOR_RSS_PROP_ITEMCOUNT)                                             \
  X(STR, IRW, itemAuthor, ItemAuthor, VELQUOR_RSS_PROP_ITEMAUTHOR)                                         \
  X(STR, IRW, itemCategory, ItemCategory, VELQUOR_RSS_PROP_ITEMCATEGORY)                                   \
  X(STR, IRW, itemCategoryDomain, ItemCategoryDomain, VELQUOR_RSS_PROP_ITEMCATEGORYDOMAIN)                 \
  X(STR, IRW, itemComments, ItemComments, VELQUOR_RSS_PROP_ITEMCOMMENTS)                                   \
  X(STR, IRW, itemDescription, ItemDescription, VELQUOR_RSS_PROP_ITEMDESCRIPTION)                          \
  X(STR, IRW, itemEnclosureLength, ItemEnclosureLength, VELQUOR_RSS_PROP_ITEMENCLOSURELENGTH)              \
  X(STR, IRW, itemEnclosureType, ItemEnclosureType, VELQUOR_RSS_PROP_ITEMENCLOSURETYPE)                    \
  X(STR, IRW, itemEnclosureUrl, ItemEnclosureUrl, VELQUOR_RSS_PROP_ITEMENCLOSUREURL)                       \
  X(STR, IRW, itemGuid, ItemGuid, VELQUOR_RSS_PROP_ITEMGUID)                                               \
  X(BOOL, IRW, itemGuidIsPermaLink, ItemGuidIsPermaLink, VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK)             \
  X(STR, IRW, itemXML, ItemXML, VELQUOR_RSS_PROP_ITEMXML)                                                  \
  X(STR, IRW, itemLink, ItemLink, VELQUOR_RSS_PROP_ITEMLINK)                                               \
  X(STR, IRW, itemPubDate, ItemPubDate, VELQUOR_RSS_PROP_ITEMPUBDATE)                                      \
  X(STR, IRW, itemSource, ItemSource, VELQUOR_RSS_PROP_ITEMSOURCE)                                         \
  X(STR, IRW, itemSourceURL, ItemSourceURL, VELQUOR_RSS_PROP_ITEMSOURCEURL)                                \
  X(STR, IRW, itemTitle, ItemTitle, VELQUOR_RSS_PROP_ITEMTITLE)                                            \
  X(STR, RW, localFile, LocalFile, VELQUOR_RSS_PROP_LOCALFILE)                                             \
  X(STR, RW, localHost, LocalHost, VELQUOR_RSS_PROP_LOCALHOST)                                             \
  X(INT, RW, namespaceCount, NamespaceCount, VELQUOR_RSS_PROP_NAMESPACECOUNT)                              \
  X(STR, IRW, namespacePrefix, NamespacePrefix, VELQUOR_RSS_PROP_NAMESPACEPREFIX)                          \
  X(STR, IRW, namespaceURI, NamespaceURI, VELQUOR_RSS_PROP_NAMESPACEURI)                                   \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_RSS_PROP_OTHERHEADERS)                                    \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_RSS_PROP_PARSEDHEADERCOUNT)                     \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_RSS_PROP_PARSEDHEADERFIELD)                    \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_RSS_PROP_PARSEDHEADERVALUE)                    \
  X(STR, RW, password, Password, VELQUOR_RSS_PROP_PASSWORD)                                                \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_RSS_PROP_PROXYAUTHSCHEME)                                                 \
  X(STR, RW, referer, Referer, VELQUOR_RSS_PROP_REFERER)                                                   \
  X(STR, RW, RSSData, RSSData, VELQUOR_RSS_PROP_RSSDATA)                                                   \
  X(INT, RW, RSSVersion, RSSVersion, VELQUOR_RSS_PROP_RSSVERSION)                                          \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)        \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_RSS_PROP_SSLCERTEFFECTIVEDATE, RW)                                \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_RSS_PROP_SSLPROVIDER)                                       \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_RSS_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                    \
  X(INT, RW, timeout, Timeout, VELQUOR_RSS_PROP_TIMEOUT)                                                   \
  X(BYTES, RO, transferredData, TransferredData, VELQUOR_RSS_PROP_TRANSFERREDDATA)                         \
  X(I64, RW, transferredDataLimit, TransferredDataLimit, VELQUOR_RSS_PROP_TRANSFERREDDATALIMIT)            \
  X(STR, RO, transferredHeaders, TransferredHeaders, VELQUOR_RSS_PROP_TRANSFERREDHEADERS)                  \
  X(STR, RW, user, User, VELQUOR_RSS_PROP_USER)                                                           

#define VELQUOR_RSS_METHODS(X)                                      \
  X(VOID, addCookie, VELQUOR_RSS_METHOD_ADDCOOKIE, STR, STR)         \
  X(VOID, addItem, VELQUOR_RSS_METHOD_ADDITEM, STR, STR, STR)        \
  X(VOID, addNamespace, VELQUOR_RSS_METHOD_ADDNAMESPACE, STR, STR)   \
  X(STR, config, VELQUOR_RSS_METHOD_CONFIG, STR)                     \
  X(VOID, doEvents, VELQUOR_RSS_METHOD_DOEVENTS, NONE)               \
  X(VOID, getFeed, VELQUOR_RSS_METHOD_GETFEED, STR)                  \
  X(STR, getProperty, VELQUOR_RSS_METHOD_GETPROPERTY, STR)           \
  X(VOID, getURL, VELQUOR_RSS_METHOD_GETURL, STR)                    \
  X(VOID, interrupt, VELQUOR_RSS_METHOD_INTERRUPT, NONE)             \
  X(STR, OPMLAttr, VELQUOR_RSS_METHOD_OPMLATTR, STR)                 \
  X(VOID, put, VELQUOR_RSS_METHOD_PUT, STR)                          \
  X(VOID, readFile, VELQUOR_RSS_METHOD_READFILE, STR)                \
  X(VOID, readOPML, VELQUOR_RSS_METHOD_READOPML, STR)                \
  X(VOID, reset, VELQUOR_RSS_METHOD_RESET, NONE)                     \
  X(VOID, setProperty, VELQUOR_RSS_METHOD_SETPROPERTY, STR, STR)     \
  X(VOID, writeFile, VELQUOR_RSS_METHOD_WRITEFILE, STR)             

#define VELQUOR_RSS_EVENTS(X)                                                                                \
  X(Connected, VELQUOR_RSS_EVENT_CONNECTED, EVENT, INT, STR)                                                  \
  X(ConnectionStatus, VELQUOR_RSS_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                               \
  X(Disconnected, VELQUOR_RSS_EVENT_DISCONNECTED, EVENT, INT, STR)                                            \
  X(EndTransfer, VELQUOR_RSS_EVENT_ENDTRANSFER, EVENT, INT)                                                   \
  X(Error, VELQUOR_RSS_EVENT_ERROR, ERROR, INT, STR)                                                          \
  X(Header, VELQUOR_RSS_EVENT_HEADER, EVENT, STR, STR)                                                        \
  X(Log, VELQUOR_RSS_EVENT_LOG, EVENT, INT, STR, STR)                                                         \
  X(OPMLHeader, VELQUOR_RSS_EVENT_OPMLHEADER, EVENT, STR, STR)                                                \
  X(OPMLOutline, VELQUOR_RSS_EVENT_OPMLOUTLINE, EVENT, INT, STR, STR, STR, STR, STR, STR, STR, STR, STR)      \
  X(Redirect, VELQUOR_RSS_EVENT_REDIRECT, EVENT, STR, INTREF)                                                 \
  X(SetCookie, VELQUOR_RSS_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                             \
  X(SSLServerAuthentication, VELQUOR_RSS_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF)   \
  X(SSLStatus, VELQUOR_RSS_EVENT_SSLSTATUS, EVENT, STR)                                                       \
  X(StartTransfer, VELQUOR_RSS_EVENT_STARTTRANSFER, EVENT, INT)                                               \
  X(Status, VELQUOR_RSS_EVENT_STATUS, EVENT, STR, INT, STR)                                                   \
  X(Transfer, VELQUOR_RSS_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

VELQUOR_BINDING_INTERFACE(VelquorRSS, RSS, rss, VELQUOR_RSS_PROPERTIES, VELQUOR_RSS_METHODS,
                          VELQUOR_RSS_EVENTS)

#endif
