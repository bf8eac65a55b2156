// The RSS component through its exported functions: the feed model and its
// index rules, RSS 0.91/0.92/2.0/1.0 documents read into the fields, feeds
// built back (checked with xmllint and python3-feedparser), values by path,
// OPML walks, files, and GetURL, GetFeed and Put against nginx started by
// the test on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "web/component_host.h"
#include "foundation/frame/declared_components.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "nginx_config.h"
#include "child_process.h"
#include "test_util.h"
#include "tool_oracle.h"
#include "velquor/web/rss.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

struct Host : peer_test::ComponentHost {
  std::vector<std::string> events;
  std::string attrInEvent;  // OPMLAttr("category") called inside OPMLOutline

  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    if (id == VELQUOR_RSS_EVENT_OPMLHEADER) h.events.push_back("Header " + text(0) + "=" + text(1));
    if (id == VELQUOR_RSS_EVENT_OPMLOUTLINE) {
      std::string line = "Outline " + std::to_string(reinterpret_cast<intptr_t>(argv[0]));
      for (int i = 1; i <= 9; ++i) line += "|" + text(i);
      h.events.push_back(line);
      if (h.attrInEvent.empty()) {
        void* out = nullptr;
        h.Do(VELQUOR_RSS_METHOD_OPMLATTR, {"category"}, &out);
        h.attrInEvent = out != nullptr ? static_cast<const char*>(out) : "(null)";
      }
    }
    return 0;
  }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(RSS, VELQUOR_RSS_METHOD_CONFIG), &Host::Sink, this) {}

  std::string Path(const std::string& path) {
    void* out = nullptr;
    const int rc = Do(VELQUOR_RSS_METHOD_GETPROPERTY, {path}, &out);
    if (rc != 0) return "error " + std::to_string(rc) + " " + LastError();
    return out != nullptr ? static_cast<const char*>(out) : "(null)";
  }
};

// ---- Samples -----------------------------------------------------------------------------

constexpr char kRss091[] =
    "<?xml version=\"1.0\"?>\n<rss version=\"0.91\"><channel><title>Old News</title><link>http://a.example/</link>"
    "<description>d091</description><language>en-us</language><image><title>Logo</title><url>http://a.example/l.gif</url>"
    "<link>http://a.example/</link><width>88</width><height>31</height></image>"
    "<item><title>First</title><link>http://a.example/1</link><description>one</description></item>"
    "<textinput title=\"Search\" description=\"Find\" name=\"q\" link=\"http://a.example/s\"/></channel></rss>";
constexpr char kRss092[] =
    "<rss version=\"0.92\"><channel><title>T92</title><item><title>I</title>"
    "<enclosure url=\"http://a.example/a.mp3\" length=\"12216320\" type=\"audio/mpeg\"/>"
    "<source url=\"http://b.example/feed\">B</source><category domain=\"d1\">c1</category>"
    "<category domain=\"d2\">c2</category></item></channel></rss>";
constexpr char kRss20[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\r\n<channel>\r\n"
    "<title>Feed &amp; Co</title><link>http://c.example/</link><description>All</description>"
    "<cloud domain=\"rpc.example\" port=\"80\" path=\"/RPC2\" registerProcedure=\"p\" protocol=\"xml-rpc\"/>"
    "<textInput><title>x</title></textInput><ttl>60</ttl>"
    "<item><title>A</title><guid>g-a</guid><dc:creator>Ann</dc:creator><pubDate>Sun, 19 May 2002 15:21:36 GMT</pubDate></item>"
    "<item><title>B</title><guid isPermaLink=\"false\">g-b</guid><author>b@c.example</author></item>"
    "</channel>\r\n</rss>\r\n";
constexpr char kRss10[] =
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<channel rdf:about=\"http://d.example/\"><title>RDF Feed</title><link>http://d.example/</link>"
    "<description>one dot oh</description><dc:language>de</dc:language></channel>"
    "<image rdf:resource=\"http://d.example/i.png\"><title>I</title><url>http://d.example/i.png</url></image>"
    "<item rdf:about=\"http://d.example/1\"><title>R1</title><link>http://d.example/1</link></item>"
    "<item rdf:about=\"http://d.example/2\"><title>R2</title><link>http://d.example/2</link></item>"
    "<textinput><title>S</title><name>q</name></textinput></rdf:RDF>";

// ---- The component's members -----------------------------------------------------------------

TEST(RssComponent, MembersDefaultsAndReset) {
  const ComponentDescription& d = DescribeComponent_RSS();
  EXPECT_EQ(d.properties.size(), 166u);
  EXPECT_EQ(d.methods.size() + 1, 16u);  // and Config
  EXPECT_EQ(d.events.size(), 16u);
  Host h;
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_RSSVERSION), 3);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELGENERATOR), "Velquor Version 8.0 RSS Component");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELDOCS).rfind("http://", 0), 0u);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 0);
  EXPECT_EQ(h.SetInt(167, 1), -1);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_RESET), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELGENERATOR), "Velquor RSS Component");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELDOCS), "");
  // After Reset the built feed holds only the generator.
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA),
            "<?xml version=\"1.0\"?>\r\n<rss version=\"2.0\">\r\n  <channel>\r\n"
            "<generator>Velquor RSS Component</generator>\n  </channel>\r\n</rss>\r\n");
}

TEST(RssComponent, IndexVersionAndSettingRules) {
  Host h;
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid Index");
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0), 0);
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_NAMESPACEPREFIX, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid index.");
  EXPECT_EQ(Velquor_RSS_CheckIndex(h.handle, VELQUOR_RSS_PROP_ITEMLINK, 0), 280);
  EXPECT_EQ(h.LastError(), "Invalid Index");
  EXPECT_EQ(Velquor_RSS_CheckIndex(h.handle, VELQUOR_RSS_PROP_NAMESPACEURI, 0), 280);
  EXPECT_EQ(h.LastError(), "Invalid index.");

  // Three empty items: isPermaLink true, no XML, nothing written for them.
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, 3), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 2), 1);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMXML, 2), "");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<item>"), std::string::npos);
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, 2), 0);
  EXPECT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMTITLE, "x", 3), 432);
  EXPECT_EQ(h.LastError(), "Invalid Index");
  EXPECT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, -1), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 2);

  for (int bad : {4, -1}) {
    EXPECT_EQ(h.SetInt(VELQUOR_RSS_PROP_RSSVERSION, bad), 230) << bad;
    EXPECT_EQ(h.LastError(), "Invalid RSS version.");
  }
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_RSSVERSION), 3);
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_RSSVERSION, 1), 0);
  EXPECT_NE(h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<rss version=\"0.91\">"), std::string::npos);
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_RSSVERSION, 0), 0);
  EXPECT_NE(h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<rss>"), std::string::npos);

  EXPECT_EQ(h.Config("ValueFormat=2"), "error 432 Invalid value for ValueFormat.");
  EXPECT_EQ(h.Config("ValueFormat"), "0");
  EXPECT_EQ(h.Config("ValueFormat=1"), "");
  EXPECT_EQ(h.Config("ValueFormat"), "1");
  EXPECT_EQ(h.Config("ItemAdditionalData[5]=<x/>"), "");
  EXPECT_EQ(h.Config("ItemAdditionalData[1]=<x/>"), "");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMXML, 1), "<item><x/></item>");
  EXPECT_EQ(h.Config("ChannelGenerator=gen"), "");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELGENERATOR), "gen");

  // Permalink texts.
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/guid@isPermaLink", "no"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0), 0);
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/guid@isPermaLink", "Yes"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0), 1);
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/guid@isPermaLink", "maybe"}), 235);
  EXPECT_EQ(h.LastError(), "Invalid value for ItemGuidIsPermaLink");

  // Namespaces: declaring the default namespace twice replaces its URI.
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_RESET), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDNAMESPACE, {"dc", "urn:dc"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDNAMESPACE, {"dc", "urn:dc"}), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_NAMESPACECOUNT), 2);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_NAMESPACEURI, "urn:other", 1), 0);
  EXPECT_NE(h.Text(VELQUOR_RSS_PROP_RSSDATA).find(" xmlns:dc=\"urn:dc\" xmlns:dc=\"urn:other\">"), std::string::npos);
}

// ---- Writing -------------------------------------------------------------------------------

TEST(RssComponent, BuiltFeedLines) {
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_RESET), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "News"), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA),
            "<?xml version=\"1.0\"?>\r\n<rss version=\"2.0\">\r\n  <channel>\r\n<title>News</title>\n"
            "<generator>Velquor RSS Component</generator>\n  </channel>\r\n</rss>\r\n");

  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, 2), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMTITLE, "T", 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMGUID, "G", 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMXML, 0), "<item><title>T</title>\n<guid isPermaLink=\"True\">G</guid>\n</item>");
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMENCLOSUREURL, "u", 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMCATEGORYDOMAIN, "dom", 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMXML, 1), "<item><enclosure url=\"u\" />\n</item>");

  // A prolog gets CR LF unless it ends with them.
  const struct {
    const char* prolog;
    const char* start;
  } kProlog[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rss"},
      {"<?xml version=\"1.0\"?>\r\n", "<?xml version=\"1.0\"?>\r\n<rss"},
  };
  for (const auto& p : kProlog) {
    ASSERT_EQ(h.Config(std::string("XMLProlog=") + p.prolog), "");
    EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA).rfind(p.start, 0), 0u) << p.prolog;
  }
}

TEST(RssComponent, ValuesAreEscapedAndImagesSurviveWriteRead) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "Fish & <Chips>"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELIMAGEURL, "http://e.example/i.png?a=1&b=\"2\""), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELIMAGETITLE, "Logo"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELIMAGEWIDTH, "88"), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"a < b", "x && y", "http://e.example/?q=1&r=2"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/custom", "<raw>"}), 0);
  const std::string text = h.Text(VELQUOR_RSS_PROP_RSSDATA);
  EXPECT_NE(text.find("<title>Fish &amp; &lt;Chips&gt;</title>"), std::string::npos) << text;
  EXPECT_NE(text.find("url=\"http://e.example/i.png?a=1&amp;b=&quot;2&quot;\""), std::string::npos) << text;

  Host back;
  ASSERT_EQ(back.SetText(VELQUOR_RSS_PROP_RSSDATA, text), 0) << back.LastError();
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "Fish & <Chips>");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_CHANNELIMAGEURL), "http://e.example/i.png?a=1&b=\"2\"");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_CHANNELIMAGETITLE), "Logo");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_CHANNELIMAGEWIDTH), "88");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "a < b");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_ITEMDESCRIPTION, 0), "x && y");
  EXPECT_EQ(back.Path("item[1]/custom"), "<raw>");
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_RSSDATA), text);
}

// ---- Reading -------------------------------------------------------------------------------

TEST(RssComponent, SamplesReadIntoTheFields) {
  const struct {
    const char* document;
    int version;
    int items;
    std::vector<std::pair<int, std::string>> channel;
    std::vector<std::tuple<int, int, std::string>> item;  // property, index, value
  } kCases[] = {
      {kRss091, 1, 1,
       {{VELQUOR_RSS_PROP_CHANNELTITLE, "Old News"}, {VELQUOR_RSS_PROP_CHANNELLANGUAGE, "en-us"},
        {VELQUOR_RSS_PROP_CHANNELIMAGEURL, "http://a.example/l.gif"}, {VELQUOR_RSS_PROP_CHANNELIMAGEWIDTH, "88"},
        {VELQUOR_RSS_PROP_CHANNELIMAGEHEIGHT, "31"}, {VELQUOR_RSS_PROP_CHANNELGENERATOR, "Velquor RSS Component"}},
       {{VELQUOR_RSS_PROP_ITEMTITLE, 0, "First"}, {VELQUOR_RSS_PROP_ITEMDESCRIPTION, 0, "one"}}},
      {kRss092, 2, 1,
       {{VELQUOR_RSS_PROP_CHANNELTITLE, "T92"}},
       {{VELQUOR_RSS_PROP_ITEMENCLOSUREURL, 0, "http://a.example/a.mp3"},
        {VELQUOR_RSS_PROP_ITEMENCLOSURELENGTH, 0, "12216320"}, {VELQUOR_RSS_PROP_ITEMENCLOSURETYPE, 0, "audio/mpeg"},
        {VELQUOR_RSS_PROP_ITEMSOURCE, 0, "B"}, {VELQUOR_RSS_PROP_ITEMSOURCEURL, 0, "http://b.example/feed"},
        {VELQUOR_RSS_PROP_ITEMCATEGORY, 0, "c1"}, {VELQUOR_RSS_PROP_ITEMCATEGORYDOMAIN, 0, "d1"}}},
      {kRss20, 3, 2,
       {{VELQUOR_RSS_PROP_CHANNELTITLE, "Feed & Co"}, {VELQUOR_RSS_PROP_CHANNELTTL, "60"}},
       {{VELQUOR_RSS_PROP_ITEMTITLE, 1, "B"}, {VELQUOR_RSS_PROP_ITEMGUID, 0, "g-a"},
        {VELQUOR_RSS_PROP_ITEMAUTHOR, 1, "b@c.example"},
        {VELQUOR_RSS_PROP_ITEMPUBDATE, 0, "Sun, 19 May 2002 15:21:36 GMT"}}},
      {kRss10, 0, 2,
       {{VELQUOR_RSS_PROP_CHANNELTITLE, "RDF Feed"}, {VELQUOR_RSS_PROP_CHANNELLANGUAGE, "de"},
        {VELQUOR_RSS_PROP_CHANNELIMAGEURL, "http://d.example/i.png"}},
       {{VELQUOR_RSS_PROP_ITEMTITLE, 0, "R1"}, {VELQUOR_RSS_PROP_ITEMLINK, 1, "http://d.example/2"}}},
  };
  for (const auto& c : kCases) {
    Host h;
    ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, c.document), 0) << h.LastError();
    EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_RSSVERSION), c.version) << c.document;
    EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), c.items) << c.document;
    for (const auto& [property, value] : c.channel) {
      EXPECT_EQ(h.Text(property), value) << property << " in " << c.document;
    }
    for (const auto& [property, index, value] : c.item) EXPECT_EQ(h.Text(property, index), value) << property;
    // Unchanged, the feed reads back byte for byte.
    EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA), c.document);
  }

  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, kRss20), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_NAMESPACECOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_NAMESPACEPREFIX, 0), "dc");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_NAMESPACEURI, 0), "http://purl.org/dc/elements/1.1/");
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0), 1);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 1), 0);
  // Children without a field stay as XML: the cloud and the textInput of
  // the channel, the dc:creator of the item.
  EXPECT_EQ(h.Path("cloud@domain"), "rpc.example");
  EXPECT_EQ(h.Path("textInput/title"), "x");
  EXPECT_EQ(h.Path("item[1]/dc:creator"), "Ann");
  // A changed channel field builds the feed; the items keep their text.
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELDESCRIPTION, "Changed"), 0);
  const std::string built = h.Text(VELQUOR_RSS_PROP_RSSDATA);
  EXPECT_NE(built.find("<item><title>A</title><guid>g-a</guid><dc:creator>Ann</dc:creator>"), std::string::npos);
  EXPECT_NE(built.find("<cloud domain=\"rpc.example\""), std::string::npos);
  EXPECT_NE(built.find(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"), std::string::npos);

  // RSS 1.0 text input from its child elements, read back from the built channel.
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, kRss10), 0);
  EXPECT_EQ(h.Path("textinput@name"), "q");
  EXPECT_EQ(h.Path("textinput@title"), "S");

  // Two categories: the first is the field, the second kept XML; through
  // ItemXML every occurrence is read and the last wins.
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, kRss092), 0);
  EXPECT_EQ(h.Path("item[1]/category[2]"), "c2");
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMXML, h.Text(VELQUOR_RSS_PROP_ITEMXML, 0), 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMCATEGORY, 0), "c2");
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMXML, "<item><guid>z</guid></item>", 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0), 1);
  EXPECT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMXML, "<item><guid isPermaLink=\"sure\">z</guid></item>", 0), 235);
}

// Text outside ASCII and children no field takes come back as they were
// read when the feed is built: skipHours with its hour elements (the field
// holds only an element's own text) and a namespaced element.
TEST(RssComponent, KeptXmlAndTextOutsideAscii) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA,
                      "<rss version=\"2.0\"><channel><title>Caf\xc3\xa9</title><skipHours><hour>1</hour><hour>2</hour>"
                      "</skipHours><x:y xmlns:x=\"urn:x\">\xc3\xbc</x:y><item><title>\xc3\x9cn</title></item></channel></rss>"),
            0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "Caf\xc3\xa9");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "\xc3\x9cn");
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELLINK, "http://k.example/"), 0);
  const std::string built = h.Text(VELQUOR_RSS_PROP_RSSDATA);
  EXPECT_NE(built.find("<title>Caf\xc3\xa9</title>"), std::string::npos) << built;
  EXPECT_NE(built.find("<skipHours><hour>1</hour><hour>2</hour></skipHours><x:y xmlns:x=\"urn:x\">\xc3\xbc</x:y>"),
            std::string::npos)
      << built;
  EXPECT_NE(built.find("<item><title>\xc3\x9cn</title></item>"), std::string::npos) << built;
  EXPECT_EQ(h.Path("skipHours/hour[2]"), "2");
}

TEST(RssComponent, ParseFailuresTimeoutAndPrologue) {
  Host h;
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_TIMEOUT, 5), 0);
  ASSERT_EQ(h.Config("XMLProlog=<?xml version=\"1.0\"?>"), "");
  // An Atom feed is no RSS document: the model is empty and modified.
  EXPECT_NE(h.SetText(VELQUOR_RSS_PROP_RSSDATA, "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>x</title></feed>"), 0);
  EXPECT_FALSE(h.LastError().empty());
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<feed"), std::string::npos);
  for (const char* bad : {"<rss><channel><title>x</channel></rss>", "<rss version=\"2.0\"/>", "not xml at all"}) {
    EXPECT_NE(h.SetText(VELQUOR_RSS_PROP_RSSDATA, bad), 0) << bad;
  }
  // The host's Timeout stays through every parse; the prolog goes.
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_TIMEOUT), 5);
  EXPECT_EQ(h.Config("XMLProlog"), "");
  // An empty text is an empty feed, no error.
  EXPECT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, ""), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 0);
  // The Reset method does set it back.
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_RESET), 0);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_TIMEOUT), 60);
}

TEST(RssComponent, AddItemPutsTheNewItemFirst) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA,
                      "<rss version=\"2.0\"><channel><item><title>A</title><category>1</category><category>2</category>"
                      "</item><item><title>B</title></item></channel></rss>"),
            0);
  const std::string xmlA = h.Text(VELQUOR_RSS_PROP_ITEMXML, 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"N", "new", "http://n.example/"}), 0);
  ASSERT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "N");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMLINK, 0), "http://n.example/");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 1), "A");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 2), "B");
  // A moved item keeps its text and its fields.
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMXML, 1), xmlA);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMCATEGORY, 1), "1");
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, 4), 0);
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"M", "", ""}), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 2), "A");
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 4), 1);
}

// ---- Paths ---------------------------------------------------------------------------------

TEST(RssComponent, PathsReadAndWrite) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, kRss20), 0);
  const struct {
    const char* path;
    std::string value;
  } kReads[] = {
      {"/rss/channel/title", "Feed & Co"},
      {"channel/title", "Feed & Co"},
      {"title", "Feed & Co"},
      {"item[2]/title", "B"},
      {"/rss/channel/item[2]/guid@isPermaLink", "false"},
      {"item[3]/title", "error 207 Invalid XPath."},
      {"item[0]/title", "error 207 Invalid XPath."},
      {"cloud@protocol", "xml-rpc"},
      {"cloud@missing", ""},
  };
  for (const auto& r : kReads) EXPECT_EQ(h.Path(r.path), r.value) << r.path;
  EXPECT_NE(h.Path("nosuch").rfind("error ", 0), std::string::npos);

  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/title", "x"}), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "x");
  EXPECT_EQ(h.Path("item[1]/guid@isPermaLink"), "True");
  EXPECT_NE(h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<item><title>x</title>"), std::string::npos);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"image@url", "http://i.example/"}), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELIMAGEURL), "http://i.example/");
  EXPECT_EQ(h.Path("image@url"), "http://i.example/");
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"textinput@name", "q"}), 0);
  EXPECT_EQ(h.Path("textinput@name"), "q");
  // Names are exact: "Title" is kept XML, not the title field.
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"Title", "other"}), 0);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "Feed & Co");
  EXPECT_EQ(h.Path("Title"), "other");
  // A missing element is created with the attribute, at the end of the channel.
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"webfeed@domain", "w.example"}), 0);
  const std::string text = h.Text(VELQUOR_RSS_PROP_RSSDATA);
  EXPECT_NE(text.find("<webfeed domain=\"w.example\""), std::string::npos) << text;
  EXPECT_LT(text.find("<webfeed"), text.find("<item>"));
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[9]/title", "x"}), 207);
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"cloud[3]@port", "1"}), 555);
}

// ---- Feeds of many items ----------------------------------------------------------------------

// A feed of n items of about 230 bytes each.
std::string FeedOfItems(int n) {
  std::string feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    feed += "<item><title>Item " + k + "</title><link>http://x.example/items/" + k +
            "</link><description>Some description of item " + k + " with a few words in it.</description>"
            "<guid>urn:x:" + k + "</guid><pubDate>Sun, 19 May 2002 15:21:36 GMT</pubDate></item>\n";
  }
  return feed + "</channel></rss>\n";
}

// Reading, building and AddItem take time linear in the items, and ReadOPML
// in the outlines: four times the items take about four times as long (at
// most eight times, where the square of the items would take sixteen), each
// the best of a few rounds.
TEST(RssComponent, FortyThousandItemsInLinearTime) {
  using Clock = std::chrono::steady_clock;
  struct Times {
    double parse = 1e9, build = 1e9, add = 1e9, opml = 1e9;
  };
  PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  auto measure = [&folder](int n) {
    const std::string feed = FeedOfItems(n);
    std::string opml = "<opml version=\"2.0\"><head><title>t</title></head><body>\n";
    for (int i = 0; i < n; ++i) opml += "<outline text=\"o" + std::to_string(i) + "\" xmlUrl=\"http://x/\"/>\n";
    opml += "</body></opml>\n";
    const std::string path = folder.File("many.opml");
    std::ofstream(path) << opml;
    Times best;
    for (int round = 0; round < 3; ++round) {
      Host h;
      const auto t0 = Clock::now();
      EXPECT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
      const auto t1 = Clock::now();
      EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), n);
      h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "changed");
      EXPECT_GT(h.Text(VELQUOR_RSS_PROP_RSSDATA).size(), feed.size() / 2);
      const auto t2 = Clock::now();
      Host g;
      for (int i = 0; i < n; ++i) g.Do(VELQUOR_RSS_METHOD_ADDITEM, {"t" + std::to_string(i), "d", "http://l/"});
      EXPECT_NE(g.Text(VELQUOR_RSS_PROP_RSSDATA).find("<title>t0</title>"), std::string::npos);
      const auto t3 = Clock::now();
      EXPECT_EQ(g.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "t" + std::to_string(n - 1));
      Host o;
      const auto t4 = Clock::now();
      EXPECT_EQ(o.Do(VELQUOR_RSS_METHOD_READOPML, {path}), 0) << o.LastError();
      const auto t5 = Clock::now();
      EXPECT_EQ(static_cast<int>(o.events.size()), n + 1);
      auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
      best.parse = std::min(best.parse, seconds(t0, t1));
      best.build = std::min(best.build, seconds(t1, t2));
      best.add = std::min(best.add, seconds(t2, t3));
      best.opml = std::min(best.opml, seconds(t4, t5));
    }
    return best;
  };
  const Times small = measure(10000), large = measure(40000);
  // 50 ms of allowance for what does not grow with the items alone (fresh
  // pages for the larger buffers, a busy machine); the square of the items
  // took seconds at 40,000.
  EXPECT_LT(large.parse, 8 * small.parse + 0.05) << small.parse << " s for 10,000 items";
  EXPECT_LT(large.build, 8 * small.build + 0.05) << small.build << " s for 10,000 items";
  EXPECT_LT(large.add, 8 * small.add + 0.05) << small.add << " s for 10,000 items";
  EXPECT_LT(large.opml, 8 * small.opml + 0.05) << small.opml << " s for 10,000 outlines";
  std::printf("RSS 10,000 / 40,000 items: parse %.3f / %.3f s, build %.3f / %.3f s, AddItem %.3f / %.3f s, "
              "ReadOPML %.3f / %.3f s\n",
              small.parse, large.parse, small.build, large.build, small.add, large.add, small.opml, large.opml);
}

// A feed of UTF-8 text over several of the XML parser's 256 KiB slices,
// declared and not: every item's fields and XML read as written.
TEST(RssComponent, LargeFeedOutsideAscii) {
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", ""}) {
    std::string feed = std::string(declaration) + "<rss version=\"2.0\"><channel><title>T</title>\n";
    constexpr int kItems = 20000;
    auto itemXml = [](int i) {
      return "<item><title>caf\xC3\xA9 " + std::to_string(i) + " &amp; <![CDATA[x <y>]]></title><link>l</link></item>";
    };
    for (int i = 0; i < kItems; ++i) feed += itemXml(i) + "\n";
    feed += "</channel></rss>\n";
    Host h;
    ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
    ASSERT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), kItems);
    int wrong = 0;
    for (int i = 0; i < kItems && wrong < 3; ++i) {
      const std::string title = h.Text(VELQUOR_RSS_PROP_ITEMTITLE, i), xml = h.Text(VELQUOR_RSS_PROP_ITEMXML, i);
      if (title != "caf\xC3\xA9 " + std::to_string(i) + " & x <y>" || xml != itemXml(i)) {
        ++wrong;
        ADD_FAILURE() << i << ": " << title << " / " << xml;
      }
    }
  }
}

// Values rewritten many times (their old texts are dropped from the store
// in passes), items added at the front and the count changed in between:
// every value reads back as last written, at its index.
TEST(RssComponent, RewrittenValuesStayInPlace) {
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, FeedOfItems(50)), 0);
  std::vector<std::string> titles(50), links(50);
  for (int i = 0; i < 50; ++i) links[i] = "http://x.example/items/" + std::to_string(i);
  for (int round = 0; round < 60; ++round) {
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      // Some longer than 254 bytes, whose length an item's record writes
      // in more bytes.
      titles[i] = std::string(40 + (i + round) % 50 * 6, static_cast<char>('a' + round % 26)) + std::to_string(i);
      ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMTITLE, titles[i], i), 0);
    }
    if (round % 20 == 0) {
      h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"new", "d", "l"});
      titles.insert(titles.begin(), "new");
      links.insert(links.begin(), "l");
    }
    if (round == 30) {
      ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMCOUNT, 40), 0);
      titles.resize(40);
      links.resize(40);
    }
  }
  const int count = static_cast<int>(titles.size());
  ASSERT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, i), titles[i]) << i;
    EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMLINK, i), links[i]) << i;
  }
  // The built feed holds the last texts.
  const std::string built = h.Text(VELQUOR_RSS_PROP_RSSDATA);
  EXPECT_NE(built.find("<title>" + titles[count - 1] + "</title>"), std::string::npos);
}

// A feed read again and again by one object, as a host that polls it does:
// what the object holds stays what one reading holds, and the items read as
// the last feed wrote them.
TEST(RssComponent, FeedReadAgainHoldsNoMore) {
  const std::string feed = FeedOfItems(40000);
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
  // The large blocks kept for reuse (a bounded cache, which the readings
  // fill differently) go back first, so that what is measured is held.
  test_util::ReturnFreeMemory();
  const long once = test_util::ProcessStatusKib("VmRSS");
  for (int round = 0; round < 20; ++round) ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, FeedOfItems(3)), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
  test_util::ReturnFreeMemory();
  const long again = test_util::ProcessStatusKib("VmRSS");
  // Twenty more readings kept would be over 100 MB more; what the
  // allocator keeps of the freed blocks varies by a few megabytes.
  if (test_util::kResidentSizesMeasure) {
    EXPECT_LT(int64_t{1024} * (again - once), 3 * static_cast<int64_t>(feed.size()))
        << once << " KiB after one reading, " << again << " KiB after twenty-two";
  }
  ASSERT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 40000);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 39999), "Item 39999");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMLINK, 7), "http://x.example/items/7");
}

// ---- Peers: xmllint and feedparser ------------------------------------------------------------

// feedparser's reading of a feed: bozo flag, version, title, image url, the
// items' titles, links and guids, one per line.
constexpr char kFeedparserScript[] = R"(import sys, feedparser
d = feedparser.parse(open(sys.argv[1], 'rb').read())
print('bozo', d.bozo)
print('version', d.version)
print('title', d.feed.get('title', ''))
for e in d.entries:
    print('item', e.get('title', ''), '|', e.get('link', ''), '|', e.get('id', ''), '|', e.get('summary', ''))
)";

TEST(RssComponent, WrittenFeedsPassXmllintAndFeedparser) {
  ASSERT_TRUE(testing_oracle::HaveTool("xmllint")) << "xmllint (libxml2-utils) is missing";
  std::string probe;
  ASSERT_TRUE(testing_oracle::RunSystemPython("import feedparser\n", "", &probe)) << "python3-feedparser is missing";
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "Tom & Jerry's <News>"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELLINK, "http://t.example/"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELDESCRIPTION, "Cats & mice"), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDNAMESPACE, {"dc", "http://purl.org/dc/elements/1.1/"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"Second <b>", "two & more", "http://t.example/2?a=1&b=2"}), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_ADDITEM, {"First", "one", "http://t.example/1"}), 0);
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_ITEMGUID, "urn:first", 0), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_RSS_PROP_ITEMGUIDISPERMALINK, 0, 0), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_SETPROPERTY, {"item[1]/dc:creator", "Tom"}), 0);
  const std::string feeds[] = {h.Text(VELQUOR_RSS_PROP_RSSDATA), [] {
                                 Host r;
                                 r.SetText(VELQUOR_RSS_PROP_RSSDATA, kRss091);
                                 r.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "Rebuilt");
                                 return r.Text(VELQUOR_RSS_PROP_RSSDATA);
                               }()};
  for (const std::string& feed : feeds) {
    std::string out;
    EXPECT_TRUE(testing_oracle::RunWithFile("xmllint --noout", feed, &out)) << feed;
  }
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(kFeedparserScript, feeds[0], &out)) << out;
  EXPECT_EQ(out,
            "bozo False\nversion rss20\ntitle Tom & Jerry's <News>\n"
            "item First | http://t.example/1 | urn:first | one\n"
            "item Second <b> | http://t.example/2?a=1&b=2 |  | two & more\n")
      << feeds[0];
  ASSERT_TRUE(testing_oracle::RunSystemPython(kFeedparserScript, feeds[1], &out)) << out;
  EXPECT_EQ(out, "bozo False\nversion rss091u\ntitle Rebuilt\nitem First | http://a.example/1 |  | one\n");
}

// Character data as written (XML 1.0 section 2.10): blanks next to a CDATA
// section or a reference are part of the text, those between the start tag
// and a CDATA section too; line ends read as LF (section 2.11). feedparser
// reads the same titles (it trims both ends of a value, so the ends are
// compared trimmed and checked as written apart).
TEST(RssComponent, TextAroundCdataAndReferencesAsFeedparserReadsIt) {
  const char* const titles[] = {"a <![CDATA[b]]>", "x &amp; <![CDATA[y]]>", "<![CDATA[p]]> q",
                                "m &lt; <![CDATA[n]]> &#x41; z", "  lead <![CDATA[ and ]]> trail  ",
                                "tab\t<![CDATA[t]]>\tend", "  <![CDATA[x]]>", "\t<![CDATA[ lead]]>",
                                " <![CDATA[ lead]]>", "line\r\n<![CDATA[end\r]]>\r\n"};
  const int count = static_cast<int>(sizeof titles / sizeof titles[0]);
  std::string feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n";
  for (const char* t : titles) feed += std::string("<item><title>") + t + "</title></item>\n";
  feed += "</channel></rss>\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(
      "import sys, feedparser\nfor e in feedparser.parse(open(sys.argv[1], 'rb').read()).entries: print(e.title)\n",
      feed, &out))
      << "python3-feedparser is missing";
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_RSSDATA, feed), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), count);
  std::string ours;
  for (int i = 0; i < count; ++i) {
    std::string title = h.Text(VELQUOR_RSS_PROP_ITEMTITLE, i);
    const size_t first = title.find_first_not_of(" \t\r\n"), last = title.find_last_not_of(" \t\r\n");
    ours += (first == std::string::npos ? "" : title.substr(first, last - first + 1)) + "\n";
  }
  EXPECT_EQ(ours, out);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 0), "a b");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 1), "x & y");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 4), "  lead  and  trail  ");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 6), "  x");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 7), "\t lead");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 8), "  lead");
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_ITEMTITLE, 9), "line\nend\n\n");
}

// ---- OPML ----------------------------------------------------------------------------------

TEST(RssComponent, OpmlEventsInDocumentOrder) {
  PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.File("feeds.opml");
  std::ofstream(path) << "<?xml version=\"1.0\"?><opml version=\"2.0\"><head><title>My feeds</title>"
                         "<dateCreated>Mon, 1 Jan 2024</dateCreated></head><body>"
                         "<outline text=\"One\" xmlUrl=\"http://o.example/1\" category=\"news\"/>"
                         "<note/><outline text=\"Group\" title=\"G\"><hr/>"
                         "<outline type=\"rss\" text=\"Two\" htmlUrl=\"http://o.example/\" xmlns:x=\"urn:x\" x:y=\"1\" created=\"c\"/>"
                         "</outline></body></opml>";
  Host h;
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_READOPML, {path}), 0) << h.LastError();
  const std::vector<std::string> expected = {
      "Header title=My feeds",
      "Header dateCreated=Mon, 1 Jan 2024",
      "Outline 0|One||||http://o.example/1||||category",
      "Outline 0|Group||G||||||",
      "Outline 1|Two|rss||||http://o.example/|c||x:y",
  };
  EXPECT_EQ(h.events, expected);
  EXPECT_EQ(h.attrInEvent, "news");

  const struct {
    const char* document;
    int code;
    size_t events;
  } kCases[] = {
      {"<opml><head><title>t</title></head></opml>", 0, 1},
      {"<opml><body><outline text=\"a\"/></body></opml>", 0, 1},
      {"<o:opml xmlns:o=\"urn:o\"><body/></o:opml>", 800, 0},
      {"<rss/>", 800, 0},
      {"<opml><body>", 206, 0},
  };
  for (const auto& c : kCases) {
    std::ofstream(path, std::ios::trunc) << c.document;
    Host one;
    EXPECT_EQ(one.Do(VELQUOR_RSS_METHOD_READOPML, {path}), c.code) << c.document;
    EXPECT_EQ(one.events.size(), c.events) << c.document;
  }
  // Outlines nested past the limit end the walk with an error; those above
  // were reported.
  std::string deep = "<opml><body>";
  for (int i = 0; i < 200; ++i) deep += "<outline text=\"n\">";
  for (int i = 0; i < 200; ++i) deep += "</outline>";
  deep += "</body></opml>";
  std::ofstream(path, std::ios::trunc) << deep;
  Host d;
  EXPECT_EQ(d.Do(VELQUOR_RSS_METHOD_READOPML, {path}), 801);
  EXPECT_EQ(d.LastError(), "OPML outlines are nested too deeply.");
  EXPECT_EQ(d.events.size(), 64u);
  EXPECT_EQ(d.Do(VELQUOR_RSS_METHOD_READOPML, {folder.File("none.opml")}), 302);
}

// ---- Files ---------------------------------------------------------------------------------

TEST(RssComponent, ReadAndWriteFiles) {
  PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  Host h;
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "Filed"), 0);
  const std::string path = folder.File("out.xml");
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_WRITEFILE, {path}), 0);
  EXPECT_EQ(folder.Read("out.xml"), h.Text(VELQUOR_RSS_PROP_RSSDATA));
  Host r;
  ASSERT_EQ(r.Do(VELQUOR_RSS_METHOD_READFILE, {path}), 0);
  EXPECT_EQ(r.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "Filed");
  std::ofstream(folder.File("empty.xml")).close();
  EXPECT_EQ(r.Do(VELQUOR_RSS_METHOD_READFILE, {folder.File("empty.xml")}), 0);
  EXPECT_EQ(r.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "");
  EXPECT_EQ(r.Do(VELQUOR_RSS_METHOD_READFILE, {folder.File("missing.xml")}), 302);
  EXPECT_EQ(r.LastError(), "Can't open file for reading.");
  EXPECT_EQ(r.Do(VELQUOR_RSS_METHOD_WRITEFILE, {folder.File("no/such/dir.xml")}), 302);
  EXPECT_EQ(r.LastError(), "Can't open file for writing.");
}

// ---- Requests to nginx -------------------------------------------------------------------------

class RssNginx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    ASSERT_EQ(access("/usr/sbin/nginx", X_OK), 0) << "nginx is not installed";
    port_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    mkdir(folder_.File("www").c_str(), 0755);
    std::ofstream(folder_.File("www/feed.xml")) << kRss20;
    std::ofstream(folder_.File("nginx.conf")) << peer_test::NginxConfig(
        d, "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " + d + "/www;\n" +
               "    location /up/ { dav_methods PUT; create_full_put_path on; }\n  }\n");
    ASSERT_TRUE(nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                             folder_.File("nginx.out")) &&
                nginx_.WaitUntilAccepts({port_}))
        << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  PeerFolder folder_;
  PeerProcess nginx_;
  int port_ = 0;
};

// A feed of n small items, about 100 bytes each.
std::string FeedOfSmallItems(int n) {
  std::string feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    feed += "<item><title>Item " + k + "</title><link>http://x.example/" + k + "</link><description>" + k +
            "</description></item>\n";
  }
  return feed + "</channel></rss>\n";
}

// Feeds of about 100 MB of 230-byte items and of 10 MB of 100-byte items
// (a tenth of each under the address sanitizer, whose own memory is no
// measure) fetched with GetFeed by a host with an event sink and by one
// without, each in a child process: the peak of memory during the fetch
// and parse stays within the factor rss.h states for the items' size, and
// what the parsed feed holds within its held factor. The items' XML reads
// the same after a change has rebuilt RSSData and after GetURL has replaced
// it. With a TransferredDataLimit below the feed's size GetFeed fails and
// keeps no more than the limit.
TEST_F(RssNginx, FeedsOfLargeAndSmallItemsWithinTheirMemoryFactors) {
  constexpr bool kMeasured = test_util::kResidentSizesMeasure;
  const struct {
    const char* what;
    std::string (*make)(int);
    int items;
    bool sink;
    double peak, held;  // the bounds, times the feed's size
  } cases[] = {
      {"230-byte items", FeedOfItems, kMeasured ? 450000 : 45000, true, 5.0, 2.5},
      {"230-byte items", FeedOfItems, kMeasured ? 450000 : 45000, false, 5.0, 2.5},
      {"100-byte items", FeedOfSmallItems, kMeasured ? 100000 : 10000, true, 8.5, 2.5},
      {"100-byte items", FeedOfSmallItems, kMeasured ? 100000 : 10000, false, 8.5, 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.sink ? ", with a sink" : ", without a sink"));
    int64_t size = 0;
    std::string item123;
    {
      const std::string feed = c.make(c.items);
      size = static_cast<int64_t>(feed.size());
      std::ofstream(folder_.File("www/big.xml"), std::ios::binary) << feed;
      const size_t at = feed.find("<item><title>Item 123<");
      item123 = feed.substr(at, feed.find("</item>", at) + 7 - at);
    }
    const std::string answer = test_util::InChildProcess([&] {
      Host sinking;
      peer_test::ComponentHost plain(VELQUOR_COMPONENT_FUNCTIONS(RSS, VELQUOR_RSS_METHOD_CONFIG), nullptr, nullptr);
      peer_test::ComponentHost& h = c.sink ? static_cast<peer_test::ComponentHost&>(sinking) : plain;
      // The peak and what the feed holds as the process's resident memory;
      // the pages that the allocator and the library keep for the process
      // after the parse freed them are no part of what the feed holds (and
      // their count varies from run to run): they go back to the system
      // first, as the free pages this child took over from the test do
      // before it measures.
      test_util::ReturnFreeMemory();
      const long base = test_util::ProcessStatusKib("VmRSS");
      int rc = 0;
      const long peak =
          test_util::PeakResidentGrowthKib([&] { rc = h.Do(VELQUOR_RSS_METHOD_GETFEED, {Url("/big.xml")}); });
      test_util::ReturnFreeMemory();
      const long held = test_util::ProcessStatusKib("VmRSS") - base;
      std::string out = std::to_string(rc) + " " + std::to_string(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT)) + " " +
                        std::to_string(peak) + " " + std::to_string(held) + "\n" + h.Text(VELQUOR_RSS_PROP_ITEMXML, 123);
      h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "changed");
      const bool rebuilt = h.Text(VELQUOR_RSS_PROP_RSSDATA).find("<title>changed</title>") != std::string::npos;
      out += "\n" + h.Text(VELQUOR_RSS_PROP_ITEMXML, 123);
      h.Do(VELQUOR_RSS_METHOD_GETURL, {Url("/feed.xml")});
      return out + "\n" + h.Text(VELQUOR_RSS_PROP_ITEMXML, 123) + "\n" + (rebuilt ? "rebuilt" : "not rebuilt");
    });
    int rc = -1, count = -1;
    long peak = -1, held = -1;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d %ld %ld", &rc, &count, &peak, &held), 4) << answer;
    ASSERT_EQ(rc, 0) << answer;
    EXPECT_EQ(count, c.items);
    std::istringstream lines(answer);
    std::string line;
    std::getline(lines, line);
    for (const char* when : {"as read", "after RSSData was rebuilt", "after GetURL"}) {
      std::getline(lines, line);
      EXPECT_EQ(line, item123) << when;
    }
    std::getline(lines, line);
    EXPECT_EQ(line, "rebuilt");
    const double peakFactor = 1024.0 * static_cast<double>(peak) / static_cast<double>(size);
    const double heldFactor = 1024.0 * static_cast<double>(held) / static_cast<double>(size);
    std::printf("[ memory   ] RSS GetFeed of %lld bytes, %s%s: peak %.2f, held %.2f times its size\n",
                static_cast<long long>(size), c.what, c.sink ? " with a sink" : "", peakFactor, heldFactor);
    if (kMeasured) {
      EXPECT_LT(peakFactor, c.peak);
      EXPECT_LT(heldFactor, c.held);
    }
  }
  Host h;
  int64_t limit = 1 << 20;
  ASSERT_EQ(Velquor_RSS_Set(h.handle, VELQUOR_RSS_PROP_TRANSFERREDDATALIMIT, 0, &limit, 0), 0);
  std::ofstream(folder_.File("www/big.xml"), std::ios::binary) << FeedOfItems(kMeasured ? 450000 : 45000);
  EXPECT_NE(h.Do(VELQUOR_RSS_METHOD_GETFEED, {Url("/big.xml")}), 0);
  EXPECT_LE(static_cast<int64_t>(h.Bytes(VELQUOR_RSS_PROP_TRANSFERREDDATA).size()), limit);
}

TEST_F(RssNginx, GetUrlGetFeedAndPut) {
  Host h;
  // GetURL keeps the fields and hands out the fetched text.
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_GETURL, {Url("/feed.xml")}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA), kRss20);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_GETFEED, {Url("/feed.xml")}), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_RSS_PROP_RSSDATA), kRss20);
  // A failed request leaves the feed as it was.
  EXPECT_EQ(h.Do(VELQUOR_RSS_METHOD_GETFEED, {Url("/missing.xml")}), 151);
  EXPECT_EQ(h.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 2);

  // Put sends the feed as it stands after the change.
  ASSERT_EQ(h.SetText(VELQUOR_RSS_PROP_CHANNELTITLE, "Put here"), 0);
  ASSERT_EQ(h.Do(VELQUOR_RSS_METHOD_PUT, {Url("/up/feed.xml")}), 0) << h.LastError();
  const std::string stored = folder_.Read("www/up/feed.xml");
  EXPECT_NE(stored.find("<title>Put here</title>"), std::string::npos) << stored;
  Host back;
  ASSERT_EQ(back.Do(VELQUOR_RSS_METHOD_GETFEED, {Url("/up/feed.xml")}), 0) << back.LastError();
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_CHANNELTITLE), "Put here");
  EXPECT_EQ(back.Int(VELQUOR_RSS_PROP_ITEMCOUNT), 2);
  EXPECT_EQ(back.Text(VELQUOR_RSS_PROP_RSSDATA), stored);
}

}  // namespace
}  // namespace velquor
