/* The RSS component (Velquor_RSS_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_RSS_H
#define VELQUOR_RSS_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One RSS feed in memory: the channel's fields, the items as indexed
 * properties and the namespace declarations of the root. GetFeed fetches a
 * feed over HTTP and parses it, and RSSData parses a text, ReadFile a file:
 * RSS 0.91, 0.92 and 2.0 (root rss) and RSS 1.0 (root RDF). A field's
 * value is its element's character data as written (XML 1.0 section 2.10):
 * references decoded, CDATA sections taken in, and every blank kept, those
 * next to a CDATA section or a reference and at either end included
 * ("a <![CDATA[b]]>" reads "a b"). Channel children
 * that no field takes are kept as XML and written back at the end of the
 * channel; so are those of each item. A feed read and left unchanged reads
 * back in RSSData exactly as it came; once a field changes, RSSData is built
 * from the fields: always an RSS 2.0-style document with the root rss, the
 * values escaped (& < > " ' as entity references, CR as &#13;, and TAB and
 * LF of attribute values as &#9; and &#10;; the kept XML of the
 * channel and the items goes in as it is), an item that did not change
 * keeping its text as read. GetProperty and SetProperty reach one value by
 * a path (see the methods); ReadOPML reports an OPML file through the
 * OPMLHeader and OPMLOutline events.
 *
 * Cost: reading, building and changing a feed take time linear in its size
 * and items (AddItem, item access and SetItemCount are constant time per
 * item). Memory: GetFeed of a feed of N bytes peaks at about 4.5 N for
 * items of 230 bytes (at most 5 N) and at 7.1 to 8 N for items of 100
 * bytes (the more in a process whose heap earlier work has broken up; at
 * most 8.5 N): the body, which the parser reads in place, its document
 * tree, most of it at small items, and the fields (their texts and 18
 * bytes an item). It leaves about 1.8 N held (RSSData, which is the
 * body itself, moved out of TransferredData, and the fields; an unchanged
 * item's XML is read from RSSData, not copied); RSSData and ReadFile peak
 * about one N lower. A TransferredDataLimit below a feed's size makes
 * GetFeed and GetURL fail (the HTTP engine's code) with no more than the
 * limit kept.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" and 432, Set 432, CheckIndex 280; the item
 * members leave the text "Invalid Index", the namespace members "Invalid
 * index." (ItemGuidIsPermaLink and CookieSecure read 0 without an error).
 * Each certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "ChannelGenerator" (as the property), "ItemAdditionalData[i]" (set only:
 * the kept XML of item i, written inside the item after its fields; an index
 * outside the items is ignored), "OtherHeaders" (as the property),
 * "ValueFormat" (0 or 1, stored only; others 432), "XMLProlog" (a text that
 * stands in place of the XML declaration of a built feed; a parse empties
 * it). */
#define VELQUOR_RSS_PROP_ACCEPT 1 /* text, "": the Accept header value */
#define VELQUOR_RSS_PROP_AUTHORIZATION 2 /* text, "": the Authorization value; a Set makes AuthScheme 2 unless it is 2 or 6 */
#define VELQUOR_RSS_PROP_AUTHSCHEME 3 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2; a change empties User, Password and Authorization */
#define VELQUOR_RSS_PROP_CHANNELCATEGORY 4 /* text, "": the channel's category */
#define VELQUOR_RSS_PROP_CHANNELCATEGORYDOMAIN 5 /* text, "": the domain attribute of the channel's category */
#define VELQUOR_RSS_PROP_CHANNELCOPYRIGHT 6 /* text, "": the copyright notice */
#define VELQUOR_RSS_PROP_CHANNELDESCRIPTION 7 /* text, "": the channel's description */
#define VELQUOR_RSS_PROP_CHANNELDOCS 8 /* text: the address of the format's documentation (a new object: the RSS 2.0 specification's; after Reset "") */
#define VELQUOR_RSS_PROP_CHANNELGENERATOR 9 /* text: the program that made the feed (a new object "Velquor Version 8.0 RSS Component"; after Reset "Velquor RSS Component"; a feed built without one gets the latter) */
#define VELQUOR_RSS_PROP_CHANNELIMAGEDESCRIPTION 10 /* text, "": the image's description (written as attributes of one empty image element; read from its attributes and its child elements) */
#define VELQUOR_RSS_PROP_CHANNELIMAGEHEIGHT 11 /* text, "": the image's height, as text */
#define VELQUOR_RSS_PROP_CHANNELIMAGELINK 12 /* text, "": the link of the image */
#define VELQUOR_RSS_PROP_CHANNELIMAGETITLE 13 /* text, "": the image's title */
#define VELQUOR_RSS_PROP_CHANNELIMAGEURL 14 /* text, "": the address of the image */
#define VELQUOR_RSS_PROP_CHANNELIMAGEWIDTH 15 /* text, "": the image's width, as text */
#define VELQUOR_RSS_PROP_CHANNELLANGUAGE 16 /* text, "": the channel's language */
#define VELQUOR_RSS_PROP_CHANNELLASTBUILDDATE 17 /* text, "": the lastBuildDate, as text */
#define VELQUOR_RSS_PROP_CHANNELLINK 18 /* text, "": the channel's link */
#define VELQUOR_RSS_PROP_CHANNELMANAGINGEDITOR 19 /* text, "": the managingEditor */
#define VELQUOR_RSS_PROP_CHANNELPUBDATE 20 /* text, "": the pubDate, as text */
#define VELQUOR_RSS_PROP_CHANNELSKIPDAYS 21 /* text, "": the text of skipDays */
#define VELQUOR_RSS_PROP_CHANNELSKIPHOURS 22 /* text, "": the text of skipHours */
#define VELQUOR_RSS_PROP_CHANNELTITLE 23 /* text, "": the channel's title */
#define VELQUOR_RSS_PROP_CHANNELTTL 24 /* text, "": the ttl, as text */
#define VELQUOR_RSS_PROP_CHANNELWEBMASTER 25 /* text, "": the webMaster */
#define VELQUOR_RSS_PROP_CONNECTED 26 /* bool, read only: the connection stands */
#define VELQUOR_RSS_PROP_COOKIECOUNT 27 /* int, 0: a Set keeps the first n cookies or appends empty ones (435 for more than the list holds) */
#define VELQUOR_RSS_PROP_COOKIEDOMAIN 28 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_RSS_PROP_COOKIEEXPIRATION 29 /* text, read only, indexed: the cookie's expiry date ("" a session cookie) */
#define VELQUOR_RSS_PROP_COOKIENAME 30 /* text, indexed: the cookie's name */
#define VELQUOR_RSS_PROP_COOKIEPATH 31 /* text, read only, indexed: the cookie's path */
#define VELQUOR_RSS_PROP_COOKIESECURE 32 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_RSS_PROP_COOKIEVALUE 33 /* text, indexed: the cookie's value */
#define VELQUOR_RSS_PROP_FIREWALLAUTODETECT 34 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_RSS_PROP_FIREWALLTYPE 35 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A (FirewallPort 0 becomes 80 or 1080) */
#define VELQUOR_RSS_PROP_FIREWALLHOST 36 /* text, "": reads back as its resolved IPv4 address */
#define VELQUOR_RSS_PROP_FIREWALLPASSWORD 37 /* text, "": (at most 255 characters) */
#define VELQUOR_RSS_PROP_FIREWALLPORT 38 /* int, 0: the proxy port ([firewall]) */
#define VELQUOR_RSS_PROP_FIREWALLUSER 39 /* text, "": (at most 255 characters) */
#define VELQUOR_RSS_PROP_FOLLOWREDIRECTS 40 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_RSS_PROP_IDLE 41 /* bool, read only: no request runs */
#define VELQUOR_RSS_PROP_IFMODIFIEDSINCE 42 /* text, "": the If-Modified-Since header sent ("": none) */
#define VELQUOR_RSS_PROP_ITEMCOUNT 43 /* int, 0: the number of items; a Set cuts the items or appends empty ones (isPermaLink true); a negative count changes nothing */
#define VELQUOR_RSS_PROP_ITEMAUTHOR 44 /* text, indexed: the author of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMCATEGORY 45 /* text, indexed: the category of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMCATEGORYDOMAIN 46 /* text, indexed: the domain attribute of the category of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMCOMMENTS 47 /* text, indexed: the comments link of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMDESCRIPTION 48 /* text, indexed: the description of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMENCLOSURELENGTH 49 /* text, indexed: the enclosure's length attribute of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMENCLOSURETYPE 50 /* text, indexed: the enclosure's type attribute of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMENCLOSUREURL 51 /* text, indexed: the enclosure's url attribute of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMGUID 52 /* text, indexed: the guid of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK 53 /* bool, indexed: the guid's isPermaLink flag (true for a new item; false for an index outside the items, without an error) */
#define VELQUOR_RSS_PROP_ITEMXML 54 /* text, indexed: the item element as XML, rebuilt from the fields when one changed; a Set reads the item from the text (every child taken, a later one wins) */
#define VELQUOR_RSS_PROP_ITEMLINK 55 /* text, indexed: the link of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMPUBDATE 56 /* text, indexed: the pubDate, as text of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMSOURCE 57 /* text, indexed: the source text of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMSOURCEURL 58 /* text, indexed: the url attribute of the source of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_ITEMTITLE 59 /* text, indexed: the title of the item (a Set marks the item changed) */
#define VELQUOR_RSS_PROP_LOCALFILE 60 /* text, "": the response body goes to this file instead of TransferredData */
#define VELQUOR_RSS_PROP_LOCALHOST 61 /* text: the local address to bind */
#define VELQUOR_RSS_PROP_NAMESPACECOUNT 62 /* int, 0: the namespace declarations written on the root (those of a parsed root); a Set cuts or extends the list */
#define VELQUOR_RSS_PROP_NAMESPACEPREFIX 63 /* text, indexed: the prefix of a declaration ("": the default namespace) */
#define VELQUOR_RSS_PROP_NAMESPACEURI 64 /* text, indexed: its URI */
#define VELQUOR_RSS_PROP_OTHERHEADERS 65 /* text, "": further header lines, each ended by CR LF */
#define VELQUOR_RSS_PROP_PARSEDHEADERCOUNT 66 /* int, read only: the header fields of the last response */
#define VELQUOR_RSS_PROP_PARSEDHEADERFIELD 67 /* text, read only, indexed: the name of a response header */
#define VELQUOR_RSS_PROP_PARSEDHEADERVALUE 68 /* text, read only, indexed: the value of a response header */
#define VELQUOR_RSS_PROP_PASSWORD 69 /* text, "": the password of the login */
#define VELQUOR_RSS_PROP_PROXYAUTHSCHEME 70 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_RSS_PROP_PROXYAUTODETECT 71 /* bool, false: always false; a Set is accepted */
#define VELQUOR_RSS_PROP_PROXYPASSWORD 72 /* text, "": the password for the HTTP proxy */
#define VELQUOR_RSS_PROP_PROXYPORT 73 /* int: default 80 */
#define VELQUOR_RSS_PROP_PROXYSERVER 74 /* text, "": the HTTP proxy's name or address ("": none) */
#define VELQUOR_RSS_PROP_PROXYSSL 75 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_RSS_PROP_PROXYUSER 76 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_RSS_PROP_REFERER 77 /* text, "": the Referer header sent */
#define VELQUOR_RSS_PROP_RSSDATA 78 /* text, "": the feed text; a Get builds it from the fields first when it is empty or a field changed since the last parse; a Set parses it */
#define VELQUOR_RSS_PROP_RSSVERSION 79 /* int, 3: 0 none, 1 "0.91", 2 "0.92", 3 "2.0" (the version attribute written); others 230 */
/* 80-106: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 80
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 81
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 82
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTFINGERPRINT 83
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 84
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 85
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTISSUER 86
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 87
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 88
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 89
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPUBLICKEY 90
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 91
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 92
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 93
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 94
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSTORE 95
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 96
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSTORETYPE 97
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 98
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 99
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 100
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 101
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTUSAGE 102
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 103
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTVERSION 104
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTSUBJECT 105
#define VELQUOR_RSS_PROP_SSLACCEPTSERVERCERTENCODED 106
/* 107-133: SSLCert, a [certificate] set: the object's own certificate for TLS. */
#define VELQUOR_RSS_PROP_SSLCERTEFFECTIVEDATE 107
#define VELQUOR_RSS_PROP_SSLCERTEXPIRATIONDATE 108
#define VELQUOR_RSS_PROP_SSLCERTEXTENDEDKEYUSAGE 109
#define VELQUOR_RSS_PROP_SSLCERTFINGERPRINT 110
#define VELQUOR_RSS_PROP_SSLCERTFINGERPRINTSHA1 111
#define VELQUOR_RSS_PROP_SSLCERTFINGERPRINTSHA256 112
#define VELQUOR_RSS_PROP_SSLCERTISSUER 113
#define VELQUOR_RSS_PROP_SSLCERTPRIVATEKEY 114
#define VELQUOR_RSS_PROP_SSLCERTPRIVATEKEYAVAILABLE 115
#define VELQUOR_RSS_PROP_SSLCERTPRIVATEKEYCONTAINER 116
#define VELQUOR_RSS_PROP_SSLCERTPUBLICKEY 117
#define VELQUOR_RSS_PROP_SSLCERTPUBLICKEYALGORITHM 118
#define VELQUOR_RSS_PROP_SSLCERTPUBLICKEYLENGTH 119
#define VELQUOR_RSS_PROP_SSLCERTSERIALNUMBER 120
#define VELQUOR_RSS_PROP_SSLCERTSIGNATUREALGORITHM 121
#define VELQUOR_RSS_PROP_SSLCERTSTORE 122
#define VELQUOR_RSS_PROP_SSLCERTSTOREPASSWORD 123
#define VELQUOR_RSS_PROP_SSLCERTSTORETYPE 124
#define VELQUOR_RSS_PROP_SSLCERTSUBJECTALTNAMES 125
#define VELQUOR_RSS_PROP_SSLCERTTHUMBPRINTMD5 126
#define VELQUOR_RSS_PROP_SSLCERTTHUMBPRINTSHA1 127
#define VELQUOR_RSS_PROP_SSLCERTTHUMBPRINTSHA256 128
#define VELQUOR_RSS_PROP_SSLCERTUSAGE 129
#define VELQUOR_RSS_PROP_SSLCERTUSAGEFLAGS 130
#define VELQUOR_RSS_PROP_SSLCERTVERSION 131
#define VELQUOR_RSS_PROP_SSLCERTSUBJECT 132
#define VELQUOR_RSS_PROP_SSLCERTENCODED 133
#define VELQUOR_RSS_PROP_SSLPROVIDER 134 /* int, 0: 0 automatic, 1 platform TLS, 2 own engine; others 202 */
/* 135-161: SSLServerCert, a [certificate] set, read only: the certificate the server showed. */
#define VELQUOR_RSS_PROP_SSLSERVERCERTEFFECTIVEDATE 135
#define VELQUOR_RSS_PROP_SSLSERVERCERTEXPIRATIONDATE 136
#define VELQUOR_RSS_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 137
#define VELQUOR_RSS_PROP_SSLSERVERCERTFINGERPRINT 138
#define VELQUOR_RSS_PROP_SSLSERVERCERTFINGERPRINTSHA1 139
#define VELQUOR_RSS_PROP_SSLSERVERCERTFINGERPRINTSHA256 140
#define VELQUOR_RSS_PROP_SSLSERVERCERTISSUER 141
#define VELQUOR_RSS_PROP_SSLSERVERCERTPRIVATEKEY 142
#define VELQUOR_RSS_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 143
#define VELQUOR_RSS_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 144
#define VELQUOR_RSS_PROP_SSLSERVERCERTPUBLICKEY 145
#define VELQUOR_RSS_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 146
#define VELQUOR_RSS_PROP_SSLSERVERCERTPUBLICKEYLENGTH 147
#define VELQUOR_RSS_PROP_SSLSERVERCERTSERIALNUMBER 148
#define VELQUOR_RSS_PROP_SSLSERVERCERTSIGNATUREALGORITHM 149
#define VELQUOR_RSS_PROP_SSLSERVERCERTSTORE 150
#define VELQUOR_RSS_PROP_SSLSERVERCERTSTOREPASSWORD 151
#define VELQUOR_RSS_PROP_SSLSERVERCERTSTORETYPE 152
#define VELQUOR_RSS_PROP_SSLSERVERCERTSUBJECTALTNAMES 153
#define VELQUOR_RSS_PROP_SSLSERVERCERTTHUMBPRINTMD5 154
#define VELQUOR_RSS_PROP_SSLSERVERCERTTHUMBPRINTSHA1 155
#define VELQUOR_RSS_PROP_SSLSERVERCERTTHUMBPRINTSHA256 156
#define VELQUOR_RSS_PROP_SSLSERVERCERTUSAGE 157
#define VELQUOR_RSS_PROP_SSLSERVERCERTUSAGEFLAGS 158
#define VELQUOR_RSS_PROP_SSLSERVERCERTVERSION 159
#define VELQUOR_RSS_PROP_SSLSERVERCERTSUBJECT 160
#define VELQUOR_RSS_PROP_SSLSERVERCERTENCODED 161
#define VELQUOR_RSS_PROP_TIMEOUT 162 /* int: seconds, at most 2147483 (milliseconds as given with TimeoutInMilliseconds); a negative value kept (435 below -2147483 seconds); default 60 */
#define VELQUOR_RSS_PROP_TRANSFERREDDATA 163 /* bytes, read only: the response body */
#define VELQUOR_RSS_PROP_TRANSFERREDDATALIMIT 164 /* int64, 0: through the value pointer: the most body bytes kept, 0 no limit, a negative one keeps none */
#define VELQUOR_RSS_PROP_TRANSFERREDHEADERS 165 /* text, read only: the header block of the last response */
#define VELQUOR_RSS_PROP_USER 166 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_RSS_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_RSS_METHOD_ADDITEM 3 /* (string title, string description, string link): a new item 0; the items before move one place down, each keeping its XML */
#define VELQUOR_RSS_METHOD_ADDNAMESPACE 4 /* (string prefix, string uri): a declaration appended to the namespace list */
#define VELQUOR_RSS_METHOD_CONFIG 5 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_RSS_METHOD_DOEVENTS 6 /* (): one wait step; 0 */
#define VELQUOR_RSS_METHOD_GETFEED 7 /* (string url): a GET whose body is parsed into the feed (RSSData the body, moved there: TransferredData is left empty); an HTTP failure leaves the feed as it was */
#define VELQUOR_RSS_METHOD_GETPROPERTY 8 /* (string path) -> string: one value by path: "title", "channel/title", "/rss/channel/image@url", "item[2]/title", "item[1]/guid@isPermaLink"; the channel as built, an item as its XML, so kept elements are read by their own names; 207 for an item number outside 1 to ItemCount */
#define VELQUOR_RSS_METHOD_GETURL 9 /* (string url): a GET whose body becomes RSSData unparsed (the fields stay; RSSData reads the body until a field changes) */
#define VELQUOR_RSS_METHOD_INTERRUPT 10 /* (): the running request ends with 301 */
#define VELQUOR_RSS_METHOD_OPMLATTR 11 /* (string name) -> string: an attribute of the outline an OPMLOutline event reports ("" when it has none) */
#define VELQUOR_RSS_METHOD_PUT 12 /* (string url): RSSData (built first when a field changed) as the body of a PUT; the response body becomes RSSData */
#define VELQUOR_RSS_METHOD_READFILE 13 /* (string fileName): parses a file (302 when it cannot be opened; an empty file gives an empty feed) */
#define VELQUOR_RSS_METHOD_READOPML 14 /* (string fileName): OPMLHeader for each child of head, OPMLOutline for each outline of body, in document order; 800 for a root other than opml, 801 for outlines nested deeper than 64 levels */
#define VELQUOR_RSS_METHOD_RESET 15 /* (): the feed emptied, RSSVersion 3, ChannelGenerator "Velquor RSS Component", Timeout 60; the HTTP settings stay; 0 */
#define VELQUOR_RSS_METHOD_SETPROPERTY 16 /* (string path, string value): as GetProperty; the paths of the fields ("title", "image@url", "item[1]/guid", "item[1]/enclosure@url" and the like, names exact) set the field, others write the value into the kept XML of the channel or the item (elements created when missing; 555 for an index past them) */
#define VELQUOR_RSS_METHOD_WRITEFILE 17 /* (string fileName): writes RSSData, built first when a field changed, to the file (302 when it cannot be created, 128 when a write fails) */

/* Events. */
#define VELQUOR_RSS_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_RSS_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_RSS_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_RSS_EVENT_ENDTRANSFER 4 /* (int direction) */
#define VELQUOR_RSS_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_RSS_EVENT_HEADER 6 /* (text field, text value) */
#define VELQUOR_RSS_EVENT_LOG 7 /* (int logLevel, text message, text logType) */
#define VELQUOR_RSS_EVENT_OPMLHEADER 8 /* (text field, text value): a child of the OPML head, its qualified name and text */
#define VELQUOR_RSS_EVENT_OPMLOUTLINE 9 /* (int level, text text, text type, text title, text url, text xmlUrl, text htmlUrl, text created, text description, text otherAttrs): an outline, level 0 directly in body; otherAttrs the names of its other attributes joined by "," */
#define VELQUOR_RSS_EVENT_REDIRECT 10 /* (text location, bool& accept): a redirect (URL reads the location meanwhile); accept false refuses it and puts URL back */
#define VELQUOR_RSS_EVENT_SETCOOKIE 11 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_RSS_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_RSS_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_RSS_EVENT_STARTTRANSFER 14 /* (int direction) */
#define VELQUOR_RSS_EVENT_STATUS 15 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_RSS_EVENT_TRANSFER 16 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_RSS_ERR_WRITE_FILE 128 /* "Error writing to local file." */
#define VELQUOR_RSS_ERR_PROTOCOL 151 /* the server's error status */
#define VELQUOR_RSS_ERR_COOKIE_INDEX 156 /* "Invalid cookie index (out of range)." */
#define VELQUOR_RSS_ERR_BAD_VALUE 202 /* an SSLProvider out of range */
#define VELQUOR_RSS_ERR_INVALID_PATH 207 /* "Invalid XPath.": an item number outside the items in a path */
#define VELQUOR_RSS_ERR_BAD_VERSION 230 /* "Invalid RSS version." */
#define VELQUOR_RSS_ERR_BAD_PERMALINK 235 /* "Invalid value for ItemGuidIsPermaLink": a text that begins with none of 0 F N 1 T Y (any case) */
#define VELQUOR_RSS_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_RSS_ERR_NO_PRIVATE_KEY 290 /* "SSLCert must have a private key." */
#define VELQUOR_RSS_ERR_OPEN_FILE 302 /* "Can't open file for reading." or "Can't open file for writing." */
#define VELQUOR_RSS_ERR_INDEX 432 /* "Invalid Index" (an item), "Invalid index." (a namespace), or "Invalid value for ValueFormat." */
#define VELQUOR_RSS_ERR_REWRITE_INDEX 555 /* "Invalid index. There are not that many tags in the XML." */
#define VELQUOR_RSS_ERR_NO_OPML_ROOT 800 /* "Missing OPML root element." */
#define VELQUOR_RSS_ERR_OPML_DEPTH 801 /* "OPML outlines are nested too deeply.": more than 64 levels (the outlines above were reported) */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(RSS)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_RSS_H */
