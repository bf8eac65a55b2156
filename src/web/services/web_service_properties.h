// The members that the web-service components share (REST, SOAP, RSS,
// WebForm, WebUpload, GRPC, OAuth, and the OData, WebDAV and S3 components
// on the same engine): their property rows, their common method rows and
// the table of their numbers in each component.
//
// Every component's table stays ordered by name, so the shared members are
// spliced one by one where they sort, between the component's own rows:
//
//   constexpr PropertyInfo<E> kProperties[] = {
//       VELQUOR_WEB_PROPERTY(REST, ACCEPT)
//       ...
//       {PROP(BUILDDOM, "BuildDOM"), ...},   // REST's own
//       VELQUOR_WEB_PROPERTY(REST, CONNECTED)
//       VELQUOR_WEB_PROPERTY(REST, COOKIES)  // a block: 7 rows
//       ...
//   };
//
// Each row takes its number from VELQUOR_<Comp>_PROP_<MEMBER>, so the
// component's header lists the members under their own names; the blocks
// (COOKIES, FIREWALL, PARSEDHEADERS, PROXY, the three certificate sets,
// ATTRIBUTES, XCHILDREN) splice consecutive rows. The rows work on any
// engine derived from HttpClientEngine. The XML navigation rows (ATTRCOUNT
// ... XTEXT) read the engine's current document through its navigation
// accessors, the members of XmlDocumentNavigation (xml_document_navigation.h),
// which an engine holds or wraps (REST answers them for JSON documents too).
//
// kWebServiceMemberIds gives each component's numbers of the shared
// members; VELQUOR_WEB_CHECK_IDS(REST, kRestMemberIds) in a component's
// description checks its header against its column at compile time.
#pragma once

#include <cstdint>

#include "foundation/frame/component_api.h"
#include "foundation/frame/member_id.h"
#include "http/engine/cookie_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"

namespace velquor {

namespace web_service_rows {

// 0 stays 0; any failure of a setter that only stores is out of memory.
inline int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }
// The count functions are templates because the rows are written once and used with different
// engine types. They have plain names so that a row macro can take one as an argument, as
// VELQUOR_WEB_NAV_ROW_ does with CountAttributes and CountChildren.
template <class E>
int CountCookies(E& e) {
  return e.CookieCount();
}
// Uses the same HeaderCount that the ParsedHeaderCount row returns, so the bound of the two
// indexed header rows agrees with the count a host reads.
template <class E>
int CountHeaders(E& e) {
  return e.HeaderCount();
}
// Counts for the current position in the document. Moving the XPath can therefore make an index
// invalid that was good a moment before.
template <class E>
int CountAttributes(E& e) {
  return e.NavAttributeCount();
}
// Follows the current position too: the bound of the child rows changes with each move to an
// element that has another number of children.
template <class E>
int CountChildren(E& e) {
  return e.NavChildCount();
}
// Declared inline, so the rows in all translation units that include this header point to one and
// the same array.
inline constexpr char kCookieIndexText[] = "Invalid cookie index (out of range).";

// The first and last numbers of the shared indexed blocks of one component.
struct IndexedBlocks {
  // Both ends of each range are inclusive. The fields are filled by position in
  // VELQUOR_WEB_INDEXED_BLOCKS, and all of them are int, so a changed order here would compile and
  // send members to the wrong check.
  int cookieFirst, cookieLast, attributeFirst, attributeLast, childFirst, childLast;
};
// The ranges begin after the count members: CookieCount and AttrCount take no index and stay
// outside. The macro needs the attribute and child numbers of the component, so it can be used
// only where the header defines the XML navigation members. The leading :: lets it be used from
// any namespace.
#define VELQUOR_WEB_INDEXED_BLOCKS(Comp)                                                                    \
  ::velquor::web_service_rows::IndexedBlocks {                                                              \
    VELQUOR_##Comp##_PROP_COOKIEDOMAIN, VELQUOR_##Comp##_PROP_COOKIEVALUE, VELQUOR_##Comp##_PROP_ATTRNAME,   \
        VELQUOR_##Comp##_PROP_ATTRVALUE, VELQUOR_##Comp##_PROP_XCHILDNAME, VELQUOR_##Comp##_PROP_XCHILDXTEXT \
  }
// The CheckIndex step of a shared indexed member: the collection's own
// check, which leaves its text (the cookie list's, or the document's
// attribute or child check given by the engine). false for another member.
template <class E>
bool CheckSharedIndex(E& e, const IndexedBlocks& blocks, int property, int index, int (E::*checkAttributes)(int),
                      int (E::*checkChildren)(int)) {
  // The comparisons hold only while each block is numbered in one run. In SOAP the cookie block
  // starts with CookieCount at 7; that number lies below cookieFirst, matches no range and ends in
  // false, while the indexed cookie members after it reach the cookie check.
  if (property >= blocks.cookieFirst && property <= blocks.cookieLast) {
    // The code returned by the check is dropped. What remains of a bad index is the state the
    // check leaves in the engine, and the caller learns no more than that the member was a shared
    // one.
    e.CheckCookieIndex(index);
  } else if (property >= blocks.attributeFirst && property <= blocks.attributeLast) {
    (e.*checkAttributes)(index);
  } else if (property >= blocks.childFirst && property <= blocks.childLast) {
    (e.*checkChildren)(index);
  } else {
    // Lets the caller go on to its own indexed members, as SOAP does for namespaces and
    // parameters. The ParsedHeader members end here as well, since IndexedBlocks has no range for
    // them.
    return false;
  }
  return true;
}

}  // namespace web_service_rows

// One component's numbers of the shared members (0: the component has no
// such member; a block by its first member).
struct WebServiceMemberIds {
  // The columns below are filled by position, so the order of these declarations is part of their
  // meaning. A field put in anywhere but at the end shifts the later numbers of each column, and
  // all seven columns have to be changed with it. The fields of this line and the next are the
  // ones that VELQUOR_WEB_CHECK_IDS compares.
  int connected, idle, followRedirects, otherHeaders, timeout, transferredData, transferredHeaders;
  // Five of these six stand for whole blocks and hold the number of the first member:
  // FirewallAutoDetect, ProxyAuthScheme, and the EffectiveDate of each certificate set. The
  // distance to the next entry shows the size of a block: in SOAP the proxy block runs from 43 to
  // 49 and Referer follows at 50, and the client certificate runs from 82 to 108 with SSLProvider
  // at 109.
  int firewall, proxy, sslAcceptServerCert, sslCert, sslProvider, sslServerCert;
  // The cookies entry is the number of CookieCount, the first of seven rows. The request members
  // from here on are not part of VELQUOR_WEB_CHECK_IDS; a component checks them with
  // VELQUOR_WEB_CHECK_REQUEST_IDS or with an assertion of its own, as SOAP does.
  int accept, authorization, authScheme, contentType, cookies, from, ifModifiedSince, localFile, localHost;
  // The parsedHeaders entry is the number of ParsedHeaderCount, with the field and value rows
  // after it: 38 to 40 in SOAP, so that Password comes at 41.
  int parsedHeaders, password, referer, statusLine, transferredDataLimit, url, user;
};

// The columns of the seven web-service components.
inline constexpr WebServiceMemberIds kRestMemberIds{5,  23, 20, 30, 127, 128, 130, 14, 36, 44,  71,
                                                    98, 99, 1,  2,  3,   6,   7,   21, 24, 25,  26,
                                                    31, 34, 43, 126, 129, 131, 132};
// Gaps between shared numbers belong to the component's own members. LocalHost is 27 and
// OtherHeaders 33, which leaves 28 to 32 for Method, MethodURI and the three namespace members.
// The 0 stands for From. Adding an own row in the middle means raising the later numbers both here
// and in the component's header, or the assertions fail.
inline constexpr WebServiceMemberIds kSoapMemberIds{5,   24,  23, 33, 138, 139, 141, 17, 43, 55,  82,
                                                    109, 110, 1,  3,  4,   6,   7,   0,  25, 26,  27,
                                                    38,  41,  50, 137, 140, 142, 143};
// The zeros are ContentType, From, StatusLine and URL. With no status line, Timeout at 162
// directly follows the server certificate block, which starts at 135 and takes 27 numbers.
inline constexpr WebServiceMemberIds kRssMemberIds{26,  41,  40, 65, 162, 163, 165, 34, 70, 80, 107,
                                                   134, 135, 1,  2,  3,   0,   27,  0,  42, 60, 61,
                                                   66,  69,  77, 0,  164, 0,   166};
// From LocalFile at 27 to TransferredHeaders at 128 the shared members fill each number without a
// gap. That is what allows the combined macro
// VELQUOR_WEB_PROPERTIES_LOCALFILE_TO_TRANSFERREDHEADERS to splice them in one go. The 0 is
// IfModifiedSince.
inline constexpr WebServiceMemberIds kWebFormMemberIds{4,  26, 20, 29, 125, 126, 128, 14, 34, 42,  69,
                                                       96, 97, 1,  2,  3,   5,   6,   25, 0,  27,  28,
                                                       30, 33, 41, 124, 127, 129, 130};
// From the firewall block on, each number is 5 higher than in the WebForm column, for example 19
// against 14 and 135 against 130; IfModifiedSince is 0 in both. The run from LocalFile at 32 to
// TransferredHeaders at 133 has no gap here either.
inline constexpr WebServiceMemberIds kWebUploadMemberIds{4,   31,  25, 34, 130, 131, 133, 19, 39, 47,  74,
                                                         101, 102, 1,  2,  3,   5,   6,   30, 0,  32,  33,
                                                         35,  38,  46, 129, 132, 134, 135};
// Of the request members this column has Authorization, the parsed headers, StatusLine,
// TransferredDataLimit and URL; the others are 0. VELQUOR_WEB_CHECK_REQUEST_IDS compares members
// that are 0 here, so it does not fit this column.
inline constexpr WebServiceMemberIds kGrpcMemberIds{2,  11, 9, 13, 109, 110, 112, 3, 17, 24,  51,
                                                    78, 79, 0, 1,  0,   0,   0,   0, 0,  0,   0,
                                                    14, 0,  0, 108, 111, 113, 0};
// Cookies at 9 and LocalHost at 25 are the only request members with a number. TransferredData and
// TransferredHeaders are neighbours at 124 and 125, because TransferredDataLimit, which sorts
// between them, is 0.
inline constexpr WebServiceMemberIds kOAuthMemberIds{8,  24, 22, 26, 123, 124, 125, 16, 30, 41, 68,
                                                     95, 96, 0,  0,  0,   0,   9,   0,  0,  0,  25,
                                                     0,  0,  0,  0,  0,   0,   0};

}  // namespace velquor

// ---- The check of a component's header against its column -----------------------------
#define VELQUOR_WEB_CHECK_IDS(Comp, ids)                                                                   \
  static_assert(VELQUOR_##Comp##_PROP_CONNECTED == (ids).connected && VELQUOR_##Comp##_PROP_IDLE == (ids).idle && \
                VELQUOR_##Comp##_PROP_FOLLOWREDIRECTS == (ids).followRedirects &&                          \
                VELQUOR_##Comp##_PROP_OTHERHEADERS == (ids).otherHeaders &&                                \
                VELQUOR_##Comp##_PROP_TIMEOUT == (ids).timeout &&                                          \
                VELQUOR_##Comp##_PROP_TRANSFERREDDATA == (ids).transferredData &&                          \
                VELQUOR_##Comp##_PROP_TRANSFERREDHEADERS == (ids).transferredHeaders &&                    \
                VELQUOR_##Comp##_PROP_FIREWALLAUTODETECT == (ids).firewall &&                              \
                VELQUOR_##Comp##_PROP_PROXYAUTHSCHEME == (ids).proxy &&                                    \
                VELQUOR_##Comp##_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE == (ids).sslAcceptServerCert &&     \
                VELQUOR_##Comp##_PROP_SSLCERTEFFECTIVEDATE == (ids).sslCert &&                             \
                VELQUOR_##Comp##_PROP_SSLPROVIDER == (ids).sslProvider &&                                  \
                VELQUOR_##Comp##_PROP_SSLSERVERCERTEFFECTIVEDATE == (ids).sslServerCert,                   \
                #Comp ": a shared connection, firewall, proxy or certificate member is misnumbered")

// The same for the request members that REST, WebForm and WebUpload all
// have (IfModifiedSince, which the form components lack, apart).
#define VELQUOR_WEB_CHECK_REQUEST_IDS(Comp, ids)                                                          \
  static_assert(VELQUOR_##Comp##_PROP_ACCEPT == (ids).accept &&                                            \
                    VELQUOR_##Comp##_PROP_AUTHORIZATION == (ids).authorization &&                          \
                    VELQUOR_##Comp##_PROP_AUTHSCHEME == (ids).authScheme &&                                \
                    VELQUOR_##Comp##_PROP_CONTENTTYPE == (ids).contentType &&                              \
                    VELQUOR_##Comp##_PROP_COOKIECOUNT == (ids).cookies &&                                  \
                    VELQUOR_##Comp##_PROP_FROM == (ids).from &&                                            \
                    VELQUOR_##Comp##_PROP_LOCALFILE == (ids).localFile &&                                  \
                    VELQUOR_##Comp##_PROP_LOCALHOST == (ids).localHost &&                                  \
                    VELQUOR_##Comp##_PROP_PARSEDHEADERCOUNT == (ids).parsedHeaders &&                      \
                    VELQUOR_##Comp##_PROP_PASSWORD == (ids).password &&                                    \
                    VELQUOR_##Comp##_PROP_REFERER == (ids).referer &&                                      \
                    VELQUOR_##Comp##_PROP_STATUSLINE == (ids).statusLine &&                                \
                    VELQUOR_##Comp##_PROP_TRANSFERREDDATALIMIT == (ids).transferredDataLimit &&            \
                    VELQUOR_##Comp##_PROP_URL == (ids).url && VELQUOR_##Comp##_PROP_USER == (ids).user,    \
                #Comp ": a shared request member is misnumbered")

// ---- The rows ---------------------------------------------------------------------------
// VELQUOR_WEB_PROPERTY(Comp, MEMBER): the row or rows of one shared member.
#define VELQUOR_WEB_PROPERTY(Comp, MEMBER) VELQUOR_WEB_ROW_##MEMBER(Comp)

// A text read from an engine field and written through its setter.
#define VELQUOR_WEB_TEXT_ROW_(Comp, NAME, name, field, setter)                                           \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.field.CStr()); },           \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     return ::velquor::web_service_rows::Stored(e.setter(v.data));                                        \
   },                                                                                                     \
   nullptr},
// An integer field stored without checks.
#define VELQUOR_WEB_INT_ROW_(Comp, NAME, name, field, type)                                              \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kInt,                                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.field); },               \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     e.field = static_cast<type>(v.number);                                                               \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr},
// A read-only text.
#define VELQUOR_WEB_READ_ROW_(Comp, NAME, name, expression)                                              \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Text(o, (expression)); }, nullptr,    \
   nullptr},
// A read-only indexed text of the current document.
#define VELQUOR_WEB_NAV_ROW_(Comp, NAME, name, accessor, count)                                          \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                      \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.accessor(i)); }, nullptr, \
   [](auto& e) { return ::velquor::web_service_rows::count(e); }},
// Bytes read from an engine buffer.
#define VELQUOR_WEB_BYTES_ROW_(Comp, NAME, name, field)                                                  \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kBytes,                                       \
   [](auto& e, int, ::velquor::PropertyValue& o) {                                                        \
     o.data = e.field.Data();                                                                             \
     o.length = e.field.Length();                                                                         \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr, nullptr},

// As in the other rows built on VELQUOR_WEB_TEXT_ROW_, the setter's code goes through Stored, so a
// write ends in 0 or kOutOfMemory. A setter that can fail for another reason needs a row of its
// own, like URL or LocalHost, or its code is lost.
#define VELQUOR_WEB_ROW_ACCEPT(Comp) VELQUOR_WEB_TEXT_ROW_(Comp, ACCEPT, "Accept", Accept, SetAccept)
#define VELQUOR_WEB_ROW_AUTHORIZATION(Comp) \
  VELQUOR_WEB_TEXT_ROW_(Comp, AUTHORIZATION, "Authorization", Authorization, SetAuthorization)
// Written through a setter and not with the plain integer row, so the engine can react to the new
// scheme, and the setter's code reaches the frame unchanged. The value is narrowed to 32 bits
// first.
#define VELQUOR_WEB_ROW_AUTHSCHEME(Comp)                                                                 \
  {VELQUOR_PROP(Comp, AUTHSCHEME, "AuthScheme"), ::velquor::PropertyKind::kInt,                           \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.AuthScheme); },          \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     return e.SetAuthScheme(static_cast<int32_t>(v.number));                                              \
   },                                                                                                     \
   nullptr},
// Asked from the engine at each read, with no stored property value behind it. The null writer
// makes it read-only.
#define VELQUOR_WEB_ROW_CONNECTED(Comp)                                                                  \
  {VELQUOR_PROP(Comp, CONNECTED, "Connected"), ::velquor::PropertyKind::kBool,                            \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.IsConnected()); }, nullptr, \
   nullptr},
#define VELQUOR_WEB_ROW_CONTENTTYPE(Comp) \
  VELQUOR_WEB_TEXT_ROW_(Comp, CONTENTTYPE, "ContentType", ContentType, SetContentType)

// Cookie i is items 7i to 7i+6 of the engine's cookie table.
#define VELQUOR_WEB_COOKIE_ROW_(Comp, NAME, name, item)                                                  \
  {VELQUOR_PROP(Comp, NAME, name), ::velquor::PropertyKind::kString,                                      \
   [](auto& e, int i, ::velquor::PropertyValue& o) {                                                      \
     return ::velquor::Text(o, e.CookieText(i, ::velquor::CookieList::item));                             \
   },                                                                                                     \
   nullptr, [](auto& e) { return ::velquor::web_service_rows::CountCookies(e); }, false,                  \
   ::velquor::web_service_rows::kCookieIndexText},
// The rows must stay in the order of the header's numbers. CookieDomain and CookieValue are the
// ends of the range in VELQUOR_WEB_INDEXED_BLOCKS, so an indexed row placed outside them would get
// no index check. CookieCount, CookieName and CookieValue can be written; domain, expiration, path
// and the secure flag have a null writer. The general names SetCount, SetName, SetValue and
// GetSecure are the engine's cookie functions here, and their codes are returned as they are.
#define VELQUOR_WEB_ROW_COOKIES(Comp)                                                                    \
  {VELQUOR_PROP(Comp, COOKIECOUNT, "CookieCount"), ::velquor::PropertyKind::kInt,                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.CookieCount()); },       \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetCount(static_cast<int32_t>(v.number)); }, \
   nullptr},                                                                                              \
  VELQUOR_WEB_COOKIE_ROW_(Comp, COOKIEDOMAIN, "CookieDomain", kCookieDomain)                              \
  VELQUOR_WEB_COOKIE_ROW_(Comp, COOKIEEXPIRATION, "CookieExpiration", kCookieExpiration)                  \
  {VELQUOR_PROP(Comp, COOKIENAME, "CookieName"), ::velquor::PropertyKind::kString,                        \
   [](auto& e, int i, ::velquor::PropertyValue& o) {                                                      \
     return ::velquor::Text(o, e.CookieText(i, ::velquor::CookieList::kCookieName));                      \
   },                                                                                                     \
   [](auto& e, int i, const ::velquor::PropertyValue& v) { return e.SetName(i, v.data); },                \
   [](auto& e) { return ::velquor::web_service_rows::CountCookies(e); }, false,                           \
   ::velquor::web_service_rows::kCookieIndexText},                                                        \
  VELQUOR_WEB_COOKIE_ROW_(Comp, COOKIEPATH, "CookiePath", kCookiePath)                                    \
  {VELQUOR_PROP(Comp, COOKIESECURE, "CookieSecure"), ::velquor::PropertyKind::kBool,                      \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.GetSecure(i)); }, nullptr, \
   [](auto& e) { return ::velquor::web_service_rows::CountCookies(e); }, true},                           \
  {VELQUOR_PROP(Comp, COOKIEVALUE, "CookieValue"), ::velquor::PropertyKind::kString,                      \
   [](auto& e, int i, ::velquor::PropertyValue& o) {                                                      \
     return ::velquor::Text(o, e.CookieText(i, ::velquor::CookieList::kCookieValue));                     \
   },                                                                                                     \
   [](auto& e, int i, const ::velquor::PropertyValue& v) { return e.SetValue(i, v.data); },               \
   [](auto& e) { return ::velquor::web_service_rows::CountCookies(e); }, false,                           \
   ::velquor::web_service_rows::kCookieIndexText},

// The rows come from the firewall header shared with other code. They take six numbers: in SOAP
// the block begins at 17 and FollowRedirects comes at 23. A row added there moves the later
// members of each component that splices the block.
#define VELQUOR_WEB_ROW_FIREWALL(Comp) VELQUOR_FIREWALL_PROPERTIES(Comp)
// The cast to uint8_t drops the higher bits without an error: 257 is stored as 1, and 256 as 0.
#define VELQUOR_WEB_ROW_FOLLOWREDIRECTS(Comp) \
  VELQUOR_WEB_INT_ROW_(Comp, FOLLOWREDIRECTS, "FollowRedirects", FollowRedirects, uint8_t)
// Used by components with a nonzero From entry, which are REST, WebForm and WebUpload.
#define VELQUOR_WEB_ROW_FROM(Comp) VELQUOR_WEB_TEXT_ROW_(Comp, FROM, "From", From, SetFrom)
// Derived from Busy at each read, so the two cannot disagree. There is no writer; the state
// changes only with the engine's Busy field.
#define VELQUOR_WEB_ROW_IDLE(Comp)                                                                       \
  {VELQUOR_PROP(Comp, IDLE, "Idle"), ::velquor::PropertyKind::kBool,                                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.Busy == 0); }, nullptr,  \
   nullptr},
// Kept as text, and the row makes no attempt to read it as a date. REST, SOAP and RSS have a
// number for it.
#define VELQUOR_WEB_ROW_IFMODIFIEDSINCE(Comp) \
  VELQUOR_WEB_TEXT_ROW_(Comp, IFMODIFIEDSINCE, "IfModifiedSince", IfModifiedSince, SetIfModifiedSince)
// The field argument is placed after "e." as written, so it may reach through a member: the name
// is read from LocalFileSource, while the write goes to the engine's own setter.
#define VELQUOR_WEB_ROW_LOCALFILE(Comp) \
  VELQUOR_WEB_TEXT_ROW_(Comp, LOCALFILE, "LocalFile", LocalFileSource.fileName, SetLocalFile)
// Both directions go through functions of the engine, not through a field, so the text read need
// not equal the text written. The setter's code is passed on without Stored.
#define VELQUOR_WEB_ROW_LOCALHOST(Comp)                                                                  \
  {VELQUOR_PROP(Comp, LOCALHOST, "LocalHost"), ::velquor::PropertyKind::kString,                          \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.GetLocalHost()); },        \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetLocalHost(v.data); }, nullptr},
#define VELQUOR_WEB_ROW_OTHERHEADERS(Comp) \
  VELQUOR_WEB_TEXT_ROW_(Comp, OTHERHEADERS, "OtherHeaders", OtherHeaders, SetOtherHeaders)
// Header i is items 2i and 2i+1 of the engine's header list; an index
// outside it leaves the error text alone.
#define VELQUOR_WEB_ROW_PARSEDHEADERS(Comp)                                                              \
  {VELQUOR_PROP(Comp, PARSEDHEADERCOUNT, "ParsedHeaderCount"), ::velquor::PropertyKind::kInt,             \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.HeaderCount()); }, nullptr, \
   nullptr},                                                                                              \
  {VELQUOR_PROP(Comp, PARSEDHEADERFIELD, "ParsedHeaderField"), ::velquor::PropertyKind::kString,          \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.HeaderName(i)); }, nullptr, \
   [](auto& e) { return ::velquor::web_service_rows::CountHeaders(e); }, false, ""},                      \
  {VELQUOR_PROP(Comp, PARSEDHEADERVALUE, "ParsedHeaderValue"), ::velquor::PropertyKind::kString,          \
   [](auto& e, int i, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.HeaderValue(i)); },      \
   nullptr, [](auto& e) { return ::velquor::web_service_rows::CountHeaders(e); }, false, ""},
#define VELQUOR_WEB_ROW_PASSWORD(Comp) VELQUOR_WEB_TEXT_ROW_(Comp, PASSWORD, "Password", Password, SetPassword)
// Seven rows in the order of their numbers, 43 to 49 in SOAP. They are written in three ways: the
// scheme and auto-detect setters return their own code, the texts end in 0 or kOutOfMemory, and
// ProxyPort is stored without a range check. ProxySSL goes through SetProxySslProperty, and its
// row reports 0 whatever the value.
#define VELQUOR_WEB_ROW_PROXY(Comp)                                                                      \
  {VELQUOR_PROP(Comp, PROXYAUTHSCHEME, "ProxyAuthScheme"), ::velquor::PropertyKind::kInt,                 \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.ProxyAuthScheme); },     \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     return e.SetProxyAuthScheme(static_cast<int32_t>(v.number));                                         \
   },                                                                                                     \
   nullptr},                                                                                              \
  {VELQUOR_PROP(Comp, PROXYAUTODETECT, "ProxyAutoDetect"), ::velquor::PropertyKind::kBool,                \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.GetProxyAutoDetect()); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     return e.SetProxyAutoDetect(static_cast<int32_t>(v.number));                                         \
   },                                                                                                     \
   nullptr},                                                                                              \
  VELQUOR_WEB_TEXT_ROW_(Comp, PROXYPASSWORD, "ProxyPassword", ProxyPassword, SetProxyPassword)            \
  VELQUOR_WEB_INT_ROW_(Comp, PROXYPORT, "ProxyPort", ProxyPort, int32_t)                                  \
  VELQUOR_WEB_TEXT_ROW_(Comp, PROXYSERVER, "ProxyServer", ProxyServer, SetProxyServer)                    \
  {VELQUOR_PROP(Comp, PROXYSSL, "ProxySSL"), ::velquor::PropertyKind::kInt,                               \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.ProxySSL); },            \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     ::velquor::SetProxySslProperty(e, static_cast<int32_t>(v.number));                                   \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr},                                                                                              \
  VELQUOR_WEB_TEXT_ROW_(Comp, PROXYUSER, "ProxyUser", ProxyUser, SetProxyUser)
#define VELQUOR_WEB_ROW_REFERER(Comp) VELQUOR_WEB_TEXT_ROW_(Comp, REFERER, "Referer", Referer, SetReferer)
// The last argument is a function that gets the certificate from the engine, and the writer before
// it is called for changes. Keep commas in that function inside parentheses: brackets and braces
// do not protect them, and the preprocessor would take the rest as a further macro argument.
#define VELQUOR_WEB_ROW_SSLACCEPTSERVERCERT(Comp)                                                        \
  VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(Comp, SSLACCEPTSERVERCERT, "SSLAcceptServerCert",             \
                                            ::velquor::WriteAcceptServerCert,                             \
                                            [](auto& e) { return e.SSLAcceptServerCert(); })
// Has the same form as the accepted server certificate but its own writer, so the two sets must
// not be swapped. Each set takes 27 numbers: SOAP has 55 to 81 for the former and 82 to 108 for
// this one.
#define VELQUOR_WEB_ROW_SSLCERT(Comp)                                                                    \
  VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(Comp, SSLCERT, "SSLCert", ::velquor::WriteSslCert,            \
                                            [](auto& e) { return e.SSLCert(); })
// A single member that sorts between two certificate blocks, at 109 in SOAP. It is set through the
// engine, whose code is returned, since a provider may be refused.
#define VELQUOR_WEB_ROW_SSLPROVIDER(Comp)                                                                \
  {VELQUOR_PROP(Comp, SSLPROVIDER, "SSLProvider"), ::velquor::PropertyKind::kInt,                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.SSLProvider); },         \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, \
   nullptr},
// Uses the read-only form of the certificate rows and passes no writer, because this certificate
// is a result of the connection and not a setting. It still takes a full block of 27 numbers, 110
// to 136 in SOAP.
#define VELQUOR_WEB_ROW_SSLSERVERCERT(Comp)                                                              \
  VELQUOR_CERTIFICATE_READONLY_PROPERTIES(Comp, SSLSERVERCERT, "SSLServerCert",                           \
                                          [](auto& e) { return e.serverCertificate(); })
// VELQUOR_WEB_READ_ROW_ takes a whole expression, not a field name. The letter e in it is the
// parameter of the function inside that macro, so the expression must use exactly this name.
#define VELQUOR_WEB_ROW_STATUSLINE(Comp) VELQUOR_WEB_READ_ROW_(Comp, STATUSLINE, "StatusLine", e.StatusLine.CStr())
// Goes through two free functions in both directions, so what the engine stores may differ from
// what the property shows. The code of SetTimeoutProperty is returned.
#define VELQUOR_WEB_ROW_TIMEOUT(Comp)                                                                    \
  {VELQUOR_PROP(Comp, TIMEOUT, "Timeout"), ::velquor::PropertyKind::kInt,                                 \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, ::velquor::GetTimeoutProperty(e)); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     return ::velquor::SetTimeoutProperty(e, static_cast<int32_t>(v.number));                             \
   },                                                                                                     \
   nullptr},
// Delivers a pointer and a length rather than a text, so a NUL byte in the data does not cut it
// short. The row copies nothing: the pointer leads into the engine's own buffer.
#define VELQUOR_WEB_ROW_TRANSFERREDDATA(Comp) \
  VELQUOR_WEB_BYTES_ROW_(Comp, TRANSFERREDDATA, "TransferredData", TransferredData)
// The 64-bit kind stores the number without a cast. A limit of 5000000000 stays whole, where a
// cast to int32_t would leave 705032704. Zero and negative values are stored as given.
#define VELQUOR_WEB_ROW_TRANSFERREDDATALIMIT(Comp)                                                       \
  {VELQUOR_PROP(Comp, TRANSFERREDDATALIMIT, "TransferredDataLimit"), ::velquor::PropertyKind::kInt64,     \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.TransferredDataLimit); }, \
   [](auto& e, int, const ::velquor::PropertyValue& v) {                                                  \
     e.TransferredDataLimit = v.number;                                                                   \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr},
// Gives the headers as one text. The ParsedHeader rows read the engine's separate header list,
// with names and values apart.
#define VELQUOR_WEB_ROW_TRANSFERREDHEADERS(Comp) \
  VELQUOR_WEB_READ_ROW_(Comp, TRANSFERREDHEADERS, "TransferredHeaders", e.TransferredHeaders.CStr())
// The code of SetUrl reaches the frame unchanged. With the usual text row a refused address would
// be reported as out of memory.
#define VELQUOR_WEB_ROW_URL(Comp)                                                                        \
  {VELQUOR_PROP(Comp, URL, "URL"), ::velquor::PropertyKind::kString,                                      \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.URL.CStr()); },            \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetUrl(v.data, 0); }, nullptr},
// GRPC and OAuth have 0 for this member and must not splice it, since VELQUOR_PROP would refer to
// a number that their column does not have.
#define VELQUOR_WEB_ROW_USER(Comp) VELQUOR_WEB_TEXT_ROW_(Comp, USER, "User", User, SetUser)

// The run of shared members from LocalFile to TransferredHeaders, for the
// components that have none of their own among them (WebForm, WebUpload).
#define VELQUOR_WEB_PROPERTIES_LOCALFILE_TO_TRANSFERREDHEADERS(Comp)                                     \
  VELQUOR_WEB_PROPERTY(Comp, LOCALFILE)                                                                  \
  VELQUOR_WEB_PROPERTY(Comp, LOCALHOST)                                                                  \
  VELQUOR_WEB_PROPERTY(Comp, OTHERHEADERS)                                                               \
  VELQUOR_WEB_PROPERTY(Comp, PARSEDHEADERS)                                                              \
  VELQUOR_WEB_PROPERTY(Comp, PASSWORD)                                                                   \
  VELQUOR_WEB_PROPERTY(Comp, PROXY)                                                                      \
  VELQUOR_WEB_PROPERTY(Comp, REFERER)                                                                    \
  VELQUOR_WEB_PROPERTY(Comp, SSLACCEPTSERVERCERT)                                                        \
  VELQUOR_WEB_PROPERTY(Comp, SSLCERT)                                                                    \
  VELQUOR_WEB_PROPERTY(Comp, SSLPROVIDER)                                                                \
  VELQUOR_WEB_PROPERTY(Comp, SSLSERVERCERT)                                                              \
  VELQUOR_WEB_PROPERTY(Comp, STATUSLINE)                                                                 \
  VELQUOR_WEB_PROPERTY(Comp, TIMEOUT)                                                                    \
  VELQUOR_WEB_PROPERTY(Comp, TRANSFERREDDATA)                                                            \
  VELQUOR_WEB_PROPERTY(Comp, TRANSFERREDDATALIMIT)                                                       \
  VELQUOR_WEB_PROPERTY(Comp, TRANSFERREDHEADERS)

// ---- The XML navigation block (REST and SOAP) --------------------------------------------
#define VELQUOR_WEB_ROW_ATTRCOUNT(Comp)                                                                  \
  {VELQUOR_PROP(Comp, ATTRCOUNT, "AttrCount"), ::velquor::PropertyKind::kInt,                             \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.NavAttributeCount()); }, \
   nullptr, nullptr},
// AttrName and AttrValue are the ends of the attribute range in VELQUOR_WEB_INDEXED_BLOCKS, so the
// four rows belong together in this order. All four describe attribute i of the current element
// and share CountAttributes as their bound. They have no writer.
#define VELQUOR_WEB_ROW_ATTRIBUTES(Comp)                                                                 \
  VELQUOR_WEB_NAV_ROW_(Comp, ATTRNAME, "AttrName", NavAttributeName, CountAttributes)                     \
  VELQUOR_WEB_NAV_ROW_(Comp, ATTRNAMESPACE, "AttrNamespace", NavAttributeNamespace, CountAttributes)      \
  VELQUOR_WEB_NAV_ROW_(Comp, ATTRPREFIX, "AttrPrefix", NavAttributePrefix, CountAttributes)               \
  VELQUOR_WEB_NAV_ROW_(Comp, ATTRVALUE, "AttrValue", NavAttributeValue, CountAttributes)
// The same NavChildCount bounds the XChild rows, so a host that loops up to this value stays in
// range as long as it does not move the XPath inside the loop.
#define VELQUOR_WEB_ROW_XCHILDCOUNT(Comp)                                                                \
  {VELQUOR_PROP(Comp, XCHILDCOUNT, "XChildCount"), ::velquor::PropertyKind::kInt,                         \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Number(o, e.NavChildCount()); },     \
   nullptr, nullptr},
// XChildName and XChildXText are the ends of the child range used by the index check. The rows
// look at the children of the current element without moving to them, so reading them in a loop
// leaves the position as it is.
#define VELQUOR_WEB_ROW_XCHILDREN(Comp)                                                                  \
  VELQUOR_WEB_NAV_ROW_(Comp, XCHILDNAME, "XChildName", NavChildName, CountChildren)                       \
  VELQUOR_WEB_NAV_ROW_(Comp, XCHILDNAMESPACE, "XChildNamespace", NavChildNamespace, CountChildren)        \
  VELQUOR_WEB_NAV_ROW_(Comp, XCHILDPREFIX, "XChildPrefix", NavChildPrefix, CountChildren)                 \
  VELQUOR_WEB_NAV_ROW_(Comp, XCHILDXTEXT, "XChildXText", NavChildText, CountChildren)
// Describes the current position, like the namespace, parent and prefix rows below. After a change
// of XPath the same property gives the value of the new element.
#define VELQUOR_WEB_ROW_XELEMENT(Comp) VELQUOR_WEB_READ_ROW_(Comp, XELEMENT, "XElement", e.NavElement())
#define VELQUOR_WEB_ROW_XNAMESPACE(Comp) VELQUOR_WEB_READ_ROW_(Comp, XNAMESPACE, "XNamespace", e.NavNamespace())
#define VELQUOR_WEB_ROW_XPARENT(Comp) VELQUOR_WEB_READ_ROW_(Comp, XPARENT, "XParent", e.NavParent())
// The one navigation row with a writer. Setting it changes what the other navigation rows answer,
// so a host sets XPath first and reads the element, its attributes and children afterwards. The
// code of SetNavPath is returned, which makes a failed move an error, in contrast to the method
// TryXPath.
#define VELQUOR_WEB_ROW_XPATH(Comp)                                                                      \
  {VELQUOR_PROP(Comp, XPATH, "XPath"), ::velquor::PropertyKind::kString,                                  \
   [](auto& e, int, ::velquor::PropertyValue& o) { return ::velquor::Text(o, e.NavPath()); },             \
   [](auto& e, int, const ::velquor::PropertyValue& v) { return e.SetNavPath(v.data); }, nullptr},
#define VELQUOR_WEB_ROW_XPREFIX(Comp) VELQUOR_WEB_READ_ROW_(Comp, XPREFIX, "XPrefix", e.NavPrefix())
// Takes the text straight from the navigation. SOAP does not splice this row: it has its own XText
// row on GetXText, which applies ValueFormat.
#define VELQUOR_WEB_ROW_XTEXT(Comp) VELQUOR_WEB_READ_ROW_(Comp, XTEXT, "XText", e.NavText())

// ---- Method rows ----------------------------------------------------------------------------
// VELQUOR_WEB_METHOD(Comp, MEMBER): AddCookie, DoEvents, Interrupt, and the
// navigation methods Attr, HasXPath and TryXPath.
#define VELQUOR_WEB_METHOD(Comp, MEMBER) VELQUOR_WEB_METHOD_##MEMBER(Comp)
// The caller's first two arguments are passed on in their order; the others are fixed here. A
// cookie that needs more than these two has to be added through the engine. The engine's code is
// the method's result.
#define VELQUOR_WEB_METHOD_ADDCOOKIE(Comp)                                                               \
  {VELQUOR_METHOD(Comp, ADDCOOKIE, "AddCookie"),                                                          \
   [](auto& e, ::velquor::MethodCall& c) { return e.AddOrUpdateCookie(c.Text(0), c.Text(1), "", "", "", 0, 1); }},
// Runs one wait of the length set in SelectWaitMillis. The outcome of the wait is dropped and the
// method returns 0, so a host can call it in a loop without handling errors.
#define VELQUOR_WEB_METHOD_DOEVENTS(Comp)                                                                \
  {VELQUOR_METHOD(Comp, DOEVENTS, "DoEvents"), [](auto& e, ::velquor::MethodCall&) {                      \
     e.Wait(e.SelectWaitMillis, nullptr);                                                                 \
     return 0;                                                                                            \
   }},
// Reports 0 whatever PerformAction returns, so a call at a moment when the engine refuses the
// action is no error for the host. The ACTION rows of SOAP, by contrast, return that code.
#define VELQUOR_WEB_METHOD_INTERRUPT(Comp)                                                               \
  {VELQUOR_METHOD(Comp, INTERRUPT, "Interrupt"), [](auto& e, ::velquor::MethodCall&) {                    \
     e.PerformAction(::velquor::kHttpInterrupt);                                                          \
     return 0;                                                                                            \
   }},
// Looks the name up through the navigation accessor. The text is handed back on failure too, as an
// empty one, next to the nonzero code. SOAP has its own Attr row on FindAttribute, with its own
// error code for an unknown name.
#define VELQUOR_WEB_METHOD_ATTR(Comp)                                                                    \
  {VELQUOR_METHOD(Comp, ATTR, "Attr"), [](auto& e, ::velquor::MethodCall& c) {                            \
     const char* value = "";                                                                              \
     const int rc = e.NavAttribute(c.Text(0), value);                                                     \
     c.ReturnText(rc == 0 ? value : "");                                                                  \
     return rc;                                                                                           \
   }},
// An unknown path is an answer here and not a failure: the value is 0 and the method's code stays
// 0. The result is brought to exactly 1 or 0 for the host.
#define VELQUOR_WEB_METHOD_HASXPATH(Comp)                                                                \
  {VELQUOR_METHOD(Comp, HASXPATH, "HasXPath"), [](auto& e, ::velquor::MethodCall& c) {                    \
     c.ReturnInt(e.NavHasPath(c.Text(0)) ? 1 : 0);                                                        \
     return 0;                                                                                            \
   }},
// Gives 1 or 0 like HasXPath and keeps the method's code at 0, so a host can try a path that may
// not exist without handling an error. Writing the XPath property is the way to get the failure as
// a code.
#define VELQUOR_WEB_METHOD_TRYXPATH(Comp)                                                                \
  {VELQUOR_METHOD(Comp, TRYXPATH, "TryXPath"), [](auto& e, ::velquor::MethodCall& c) {                    \
     c.ReturnInt(e.NavTryPath(c.Text(0)) ? 1 : 0);                                                        \
     return 0;                                                                                            \
   }},
