// The RSS component: RssClient with the shared web-service members, its
// own rows and the exported functions Velquor_RSS_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/rss.h"
#include "web/services/rss_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// Binds the numbered members of the component to RssClient through two compile-time tables, one of
// properties and one of methods, whose entries are small functions that take the engine and
// forward to one of its calls. RssComponent bundles both tables with the event list, the defaults
// and the index rules, and ComponentApi is instantiated on it for the exported functions. No state
// is kept here: values, result codes and error texts all belong to the engine passed in.
VELQUOR_WEB_CHECK_IDS(RSS, kRssMemberIds);
// These members take their numbers from the shared id table, while callers use the constants of
// the public header. Renumbering one side alone stops the build here, before a caller could reach
// a different member under the same number.
static_assert(VELQUOR_RSS_PROP_ACCEPT == kRssMemberIds.accept &&
                  VELQUOR_RSS_PROP_AUTHORIZATION == kRssMemberIds.authorization &&
                  VELQUOR_RSS_PROP_AUTHSCHEME == kRssMemberIds.authScheme &&
                  VELQUOR_RSS_PROP_COOKIECOUNT == kRssMemberIds.cookies &&
                  VELQUOR_RSS_PROP_IFMODIFIEDSINCE == kRssMemberIds.ifModifiedSince &&
                  VELQUOR_RSS_PROP_LOCALFILE == kRssMemberIds.localFile &&
                  VELQUOR_RSS_PROP_LOCALHOST == kRssMemberIds.localHost &&
                  VELQUOR_RSS_PROP_PARSEDHEADERCOUNT == kRssMemberIds.parsedHeaders &&
                  VELQUOR_RSS_PROP_PASSWORD == kRssMemberIds.password &&
                  VELQUOR_RSS_PROP_REFERER == kRssMemberIds.referer &&
                  VELQUOR_RSS_PROP_TRANSFERREDDATALIMIT == kRssMemberIds.transferredDataLimit &&
                  VELQUOR_RSS_PROP_USER == kRssMemberIds.user,
              "RSS: a shared request member is misnumbered");

namespace {

using E = RssClient;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// The web address of the RSS 2.0 specification, the ChannelDocs of a new object.
constexpr char kRssSpecificationUrl[] = "http://www.rssboard.org/rss-specification";
// Differs from kRssDefaultGenerator, the text ResetFeed stores. A new object therefore shows this
// one until a Reset or a parse, both of which run ResetFeed, replaces it.
constexpr char kCreationGenerator[] = "Velquor Version 8.0 RSS Component";

// Read at each call, so the index bound follows AddItem, SetItemCount and a new parse. With 3
// items the valid indexes are 0 to 2.
int CountItems(E& e) { return e.ItemCount(); }
// The length of the URI list stands for both namespace lists, so prefixes and URIs have to be kept
// at the same count.
int CountNamespaces(E& e) { return e.NamespaceCount(); }

// NAME is the constant's suffix and name the public spelling. These short forms serve the two
// tables only and are undefined after them.
#define PROP(NAME, name) VELQUOR_PROP(RSS, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(RSS, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(RSS, MEMBER)
// A channel property has no index: the accessors ignore theirs and the count function is null.
// Writing goes through SetChannelField, which marks the feed modified, so the next read of RSSData
// builds the text again.
#define CHANNEL(NAME, name, field)                                                                          \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.ChannelText(E::field)); }, \
   [](E& e, int, const PV& v) { return e.SetChannelField(E::field, v.data); }, nullptr},
// CountItems supplies the index bound and the last entry the text for an index outside it. Writing
// goes through SetItemField, which also marks the item stale so that its XML is rebuilt before
// ItemXML returns it.
#define ITEM(NAME, name, field)                                                                             \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.ItemText(E::field, i)); }, \
   [](E& e, int i, const PV& v) { return e.SetItemField(E::field, i, v.data); }, CountItems, false,           \
   kRssItemIndexText},
// The list argument is the name of the engine's list member, pasted into both accessors. Stored
// turns the list's own result into the code a setter has to return.
#define NAMESPACE(NAME, name, list)                                                                         \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.list.GetItem(i)); },   \
   [](E& e, int i, const PV& v) { return web_service_rows::Stored(e.list.SetItemText(i, v.data)); },          \
   CountNamespaces, false, kRssNamespaceIndexText},

// The row macros bring their own trailing comma; rows written out in full need one. Some setters
// do far more than store a value: RSSData and ItemXML parse the text given, and RSSData replaces
// the whole feed. ItemCount resizes every item list, so going from 1 to 3 adds two empty items.
// ItemAdditionalData has no row and is reached through Config.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    CHANNEL(CHANNELCATEGORY, "ChannelCategory", kChannelCategory)
    CHANNEL(CHANNELCATEGORYDOMAIN, "ChannelCategoryDomain", kChannelCategoryDomain)
    CHANNEL(CHANNELCOPYRIGHT, "ChannelCopyright", kChannelCopyright)
    CHANNEL(CHANNELDESCRIPTION, "ChannelDescription", kChannelDescription)
    CHANNEL(CHANNELDOCS, "ChannelDocs", kChannelDocs)
    CHANNEL(CHANNELGENERATOR, "ChannelGenerator", kChannelGenerator)
    CHANNEL(CHANNELIMAGEDESCRIPTION, "ChannelImageDescription", kChannelImageDescription)
    CHANNEL(CHANNELIMAGEHEIGHT, "ChannelImageHeight", kChannelImageHeight)
    CHANNEL(CHANNELIMAGELINK, "ChannelImageLink", kChannelImageLink)
    CHANNEL(CHANNELIMAGETITLE, "ChannelImageTitle", kChannelImageTitle)
    CHANNEL(CHANNELIMAGEURL, "ChannelImageUrl", kChannelImageUrl)
    CHANNEL(CHANNELIMAGEWIDTH, "ChannelImageWidth", kChannelImageWidth)
    CHANNEL(CHANNELLANGUAGE, "ChannelLanguage", kChannelLanguage)
    CHANNEL(CHANNELLASTBUILDDATE, "ChannelLastBuildDate", kChannelLastBuildDate)
    CHANNEL(CHANNELLINK, "ChannelLink", kChannelLink)
    CHANNEL(CHANNELMANAGINGEDITOR, "ChannelManagingEditor", kChannelManagingEditor)
    CHANNEL(CHANNELPUBDATE, "ChannelPubDate", kChannelPubDate)
    CHANNEL(CHANNELSKIPDAYS, "ChannelSkipDays", kChannelSkipDays)
    CHANNEL(CHANNELSKIPHOURS, "ChannelSkipHours", kChannelSkipHours)
    CHANNEL(CHANNELTITLE, "ChannelTitle", kChannelTitle)
    CHANNEL(CHANNELTTL, "ChannelTtl", kChannelTtl)
    CHANNEL(CHANNELWEBMASTER, "ChannelWebMaster", kChannelWebMaster)
    WEB(CONNECTED)
    WEB(COOKIES)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    WEB(IDLE)
    WEB(IFMODIFIEDSINCE)
    {PROP(ITEMCOUNT, "ItemCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ItemCount()); },
     [](E& e, int, const PV& v) { return e.SetItemCount(static_cast<int32_t>(v.number)); }, nullptr},
    ITEM(ITEMAUTHOR, "ItemAuthor", kItemAuthor)
    ITEM(ITEMCATEGORY, "ItemCategory", kItemCategory)
    ITEM(ITEMCATEGORYDOMAIN, "ItemCategoryDomain", kItemCategoryDomain)
    ITEM(ITEMCOMMENTS, "ItemComments", kItemComments)
    ITEM(ITEMDESCRIPTION, "ItemDescription", kItemDescription)
    ITEM(ITEMENCLOSURELENGTH, "ItemEnclosureLength", kItemEnclosureLength)
    ITEM(ITEMENCLOSURETYPE, "ItemEnclosureType", kItemEnclosureType)
    ITEM(ITEMENCLOSUREURL, "ItemEnclosureUrl", kItemEnclosureUrl)
    ITEM(ITEMGUID, "ItemGuid", kItemGuid)
    {PROP(ITEMGUIDISPERMALINK, "ItemGuidIsPermaLink"), PropertyKind::kBool,
     [](E& e, int i, PV& o) { return Number(o, e.GetItemGuidIsPermaLink(i)); },
     [](E& e, int i, const PV& v) { return e.SetItemGuidIsPermaLink(i, static_cast<int>(v.number)); }, CountItems,
     true},
    {PROP(ITEMXML, "ItemXML"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.GetItemXml(i)); },
     [](E& e, int i, const PV& v) { return e.SetItemXml(i, v.data); }, CountItems, false, kRssItemIndexText},
    ITEM(ITEMLINK, "ItemLink", kItemLink)
    ITEM(ITEMPUBDATE, "ItemPubDate", kItemPubDate)
    ITEM(ITEMSOURCE, "ItemSource", kItemSource)
    ITEM(ITEMSOURCEURL, "ItemSourceURL", kItemSourceUrl)
    ITEM(ITEMTITLE, "ItemTitle", kItemTitle)
    WEB(LOCALFILE)
    WEB(LOCALHOST)
    {PROP(NAMESPACECOUNT, "NamespaceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.NamespaceCount()); },
     [](E& e, int, const PV& v) { return e.SetNamespaceCount(static_cast<int32_t>(v.number)); }, nullptr},
    NAMESPACE(NAMESPACEPREFIX, "NamespacePrefix", NamespacePrefix)
    NAMESPACE(NAMESPACEURI, "NamespaceURI", NamespaceURI)
    WEB(OTHERHEADERS)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    WEB(PROXY)
    WEB(REFERER)
    {PROP(RSSDATA, "RSSData"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRssData().CStr()); },
     [](E& e, int, const PV& v) { return e.SetRssData(v.data, static_cast<int>(std::strlen(v.data))); }, nullptr},
    {PROP(RSSVERSION, "RSSVersion"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RSSVersion); },
     [](E& e, int, const PV& v) { return e.SetRssVersion(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(TRANSFERREDDATALIMIT)
    WEB(TRANSFERREDHEADERS)
    WEB(USER)
};

// For methods with one text argument whose result code is the engine's own. The argument is a URL
// for some and a file path for ReadFile, ReadOPML and WriteFile.
#define URL_METHOD(NAME, name, operation) \
  {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.operation(c.Text(0)); }},

// Each entry returns the engine's result code; text results travel separately through ReturnText.
// AddItem puts the new item at index 0, so an index a caller held before, say 2, means 3
// afterwards.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(RSS, ADDCOOKIE)
    {METHOD(ADDITEM, "AddItem"), [](E& e, MethodCall& c) { return e.AddItem(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(ADDNAMESPACE, "AddNamespace"), [](E& e, MethodCall& c) { return e.AddNamespace(c.Text(0), c.Text(1)); }},
    VELQUOR_WEB_METHOD(RSS, DOEVENTS)
    URL_METHOD(GETFEED, "GetFeed", GetFeed)
    {METHOD(GETPROPERTY, "GetProperty"),
     [](E& e, MethodCall& c) {
       // Starts as an empty text so that the pointer is valid whatever path the lookup takes.
       const char* value = "";
       // Item numbers inside a path count from 1, whereas the indexed item properties count from
       // 0.
       const int rc = e.GetPathValue(c.Text(0), value);
       // On failure the caller gets an empty text along with the code, even if the lookup had
       // already set value.
       c.ReturnText(rc == 0 ? value : "");
       return rc;
     }},
    URL_METHOD(GETURL, "GetURL", GetUrl)
    VELQUOR_WEB_METHOD(RSS, INTERRUPT)
    {METHOD(OPMLATTR, "OPMLAttr"),
     [](E& e, MethodCall& c) {
       // The answer depends on the element the OPML reader stands on at the moment of the call. An
       // absent attribute gives an empty text and still counts as success, so the two cases look
       // alike to the caller.
       c.ReturnText(e.OpmlAttribute(c.Text(0)));
       return 0;
     }},
    URL_METHOD(PUT, "Put", Put)
    URL_METHOD(READFILE, "ReadFile", ReadFile)
    URL_METHOD(READOPML, "ReadOPML", ReadOpml)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(SETPROPERTY, "SetProperty"), [](E& e, MethodCall& c) { return e.SetPathValue(c.Text(0), c.Text(1)); }},
    URL_METHOD(WRITEFILE, "WriteFile", WriteFile)
};

#undef URL_METHOD
#undef NAMESPACE
#undef ITEM
#undef CHANNEL
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The compile-time description that ComponentApi is instantiated with. It has static members only
// and is never a holder of engine state.
struct RssComponent {
  static constexpr char kName[] = "RSS";
  using Engine = RssClient;
  // Config is named apart from kMethods, so it has no row there.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(RSS, CONFIG, "Config");
  static constexpr bool kCheckIndexSetsText = true;
  // The spans refer to constant arrays with static storage, so nothing is copied and they stay
  // valid for the whole run.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return RssEvents::kAll; }
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    // The text input fields follow the channel fields in the enum, so stopping at kTextInputTitle
    // clears fields 0 to 21 and leaves 22 to 25 alone. A channel field added to the enum has to go
    // before kTextInputTitle to be covered.
    for (int field = 0; field < RssClient::kTextInputTitle; ++field) e.SetChannelField(field, "");
    // ChannelDocs and ChannelGenerator are fields 4 and 5 of the range just cleared, so they must
    // be set after the loop or they would end up empty.
    e.SetChannelField(RssClient::kChannelDocs, kRssSpecificationUrl);
    e.SetChannelGenerator(kCreationGenerator);
    e.SetRssVersion(RssClient::kVersion20);
  }
  // ItemGuidIsPermaLink reads false past the items without an error; a Set
  // or CheckIndex there leaves the item members' text.
  static const char* IndexErrorTextOf(Engine&, int property) {
    // The other item rows carry this text in the table, but the row of this property leaves it
    // out, so it is supplied here. Null means that no text is added for the property.
    return property == VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK ? kRssItemIndexText : nullptr;
  }
  static void OnCheckIndex(Engine& e, int property, int index) {
    // The test takes every id from COOKIEDOMAIN to COOKIEVALUE as a cookie member, so the cookie
    // ids must stay together in the public header.
    if (property >= VELQUOR_RSS_PROP_COOKIEDOMAIN && property <= VELQUOR_RSS_PROP_COOKIEVALUE) {
      // Cookies are held by the HTTP level, so the check is handed to the engine and not measured
      // against the item or namespace count.
      e.CheckCookieIndex(index);
    }
  }
};

using RssComponentApi = ComponentApi<RssComponent>;

}  // namespace velquor

// Stands outside the namespace, hence the qualified name of the component.
VELQUOR_DEFINE_COMPONENT_EXPORTS(RSS, velquor::RssComponent)
