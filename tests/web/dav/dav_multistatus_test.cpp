// The multistatus reader fed directly: property mode (values, statuses,
// attributes, namespaces, the response text), listing mode (resources and
// the collection marker), answers out of shape, well-formed reconstructed
// start tags, and the same lists for every split of one answer into blocks.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_util.h"
#include "web/dav/webdav_client_engine.h"
#include "xml/xml_dom_reader.h"

namespace velquor {
namespace {

struct Recorder : WebDavEventInterface {
  void ResourceProperties(const char* uri, const char* text) override {
    lines.push_back(std::string("RP ") + uri + "\n" + text);
  }
  void DirList(const char* uri, const char* name, const char* language, int64_t length, const char* type,
               const char* modified) override {
    lines.push_back(std::string("DL ") + uri + "|" + name + "|" + language + "|" + std::to_string(length) + "|" + type +
                    "|" + modified);
  }
  std::vector<std::string> lines;
};

// Everything the reader leaves in the engine, as one text.
std::string Snapshot(const WebDavClientEngine& e, const Recorder& r) {
  std::string s;
  for (int i = 0; i < e.PropertyCount(); ++i) {
    s += std::string("P ") + e.PropertyNames.GetItem(i) + "|" + e.PropertyValues.GetItem(i) + "|" +
         e.PropertyStatuses.GetItem(i) + "|" + e.PropertyNamespaceUris.GetItem(i) + "|" + e.PropertyAttrs.GetItem(i) +
         "\n";
  }
  for (int i = 0; i < e.NamespaceCount(); ++i) {
    s += std::string("N ") + e.NamespacePrefixes.GetItem(i) + "=" + e.NamespaceUris.GetItem(i) + "\n";
  }
  for (int i = 0; i < e.Resources.Count(); ++i) s += std::string("R ") + e.Resources.GetItem(i) + "\n";
  for (const std::string& line : r.lines) s += line + "\n";
  return s;
}

// Feeds text in blocks of the given sizes (the last one repeated).
int Feed(WebDavClientEngine& e, const std::string& text, std::vector<size_t> blocks = {}) {
  e.MultistatusReader.Reset();
  if (blocks.empty()) blocks.push_back(text.size() + 1);
  size_t at = 0;
  for (size_t k = 0; at < text.size(); ++k) {
    const size_t n = std::min(blocks[std::min(k, blocks.size() - 1)], text.size() - at);
    if (const int rc = e.MultistatusReader.Feed(text.data() + at, static_cast<int>(n)); rc != 0) return rc;
    at += n;
  }
  return e.MultistatusReader.EndInput(1);
}

const std::string kTwoPropstats =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:multistatus xmlns:D=\"DAV:\">\n"
    " <D:response>\n"
    "  <D:href>/a/</D:href>\n"
    "  <D:propstat><D:prop><D:getetag>\"x\"</D:getetag>\n"
    "   <D:resourcetype><D:collection/></D:resourcetype></D:prop>\n"
    "   <D:status>HTTP/1.1 200 OK</D:status></D:propstat>\n"
    "  <D:propstat><D:prop><D:foo/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status>\n"
    "   <D:responsedescription>gone</D:responsedescription></D:propstat>\n"
    " </D:response>\n"
    "</D:multistatus>\n";

TEST(DavMultistatus, PropertyModeEntriesStatusesAndResponseText) {
  WebDavClientEngine e;
  Recorder r;
  e.SetEventInterface(&r);
  ASSERT_EQ(Feed(e, kTwoPropstats), 0) << e.MultistatusReader.lastErrorText.CStr();
  ASSERT_EQ(e.PropertyCount(), 3);
  EXPECT_EQ(std::string(e.PropertyNames.GetItem(0)), "getetag");
  EXPECT_EQ(std::string(e.PropertyValues.GetItem(0)), "\"x\"");
  EXPECT_EQ(std::string(e.PropertyStatuses.GetItem(0)), "OK");
  EXPECT_EQ(std::string(e.PropertyNamespaceUris.GetItem(0)), "DAV:");
  EXPECT_EQ(std::string(e.PropertyValues.GetItem(1)), "<D:collection/>");
  EXPECT_EQ(std::string(e.PropertyNames.GetItem(2)), "foo");
  EXPECT_EQ(std::string(e.PropertyValues.GetItem(2)), "");
  EXPECT_EQ(std::string(e.PropertyStatuses.GetItem(2)), "Not Found: gone");
  EXPECT_EQ(e.NamespaceCount(), 1);
  ASSERT_EQ(r.lines.size(), 1u);
  const std::string whole = kTwoPropstats.substr(kTwoPropstats.find("<D:response>") + 12);
  EXPECT_EQ(r.lines[0], "RP /a/\n<D:response xmlns:D=\"DAV:\">" + whole.substr(0, whole.find("</D:response>") + 13));
  // Each response empties the list: after two, the second's properties.
  const std::string two =
      "<m:multistatus xmlns:m=\"DAV:\"><m:response><m:href>/1</m:href><m:propstat><m:prop><m:a>1</m:a></m:prop>"
      "</m:propstat></m:response><m:response><m:href>/2</m:href><m:propstat><m:prop><m:b>2</m:b></m:prop>"
      "</m:propstat></m:response></m:multistatus>";
  r.lines.clear();
  e.SetPropertyCount(0);
  e.SetNamespaceCount(0);
  ASSERT_EQ(Feed(e, two), 0);
  EXPECT_EQ(Snapshot(e, r),
            "P b|2||DAV:|\nN m=DAV:\nRP /1\n<m:response xmlns:m=\"DAV:\"><m:href>/1</m:href><m:propstat><m:prop><m:a>1"
            "</m:a></m:prop></m:propstat></m:response>\nRP /2\n<m:response xmlns:m=\"DAV:\"><m:href>/2</m:href>"
            "<m:propstat><m:prop><m:b>2</m:b></m:prop></m:propstat></m:response>\n");
}

// Texts come out as UTF-8 text: hrefs and values of character data only with
// their references resolved (CDATA as it stands, comments dropped), a value
// that holds elements as its XML, attributes as XML; the response text as
// XML in UTF-8.
TEST(DavMultistatus, TextsAreDecodedValuesWithElementsStayXml) {
  const std::string answer =
      "<D:multistatus xmlns:D=\"DAV:\" xmlns:V=\"urn:v\"><D:response>"
      "<D:href>/t/semi;colon&amp;amp.txt</D:href><D:propstat><D:prop>"
      "<V:a n='a &amp;lt; b &#233;'>gr\xc3\xbc\xc3\x9f" "e &amp; &lt;b&gt; &#x263A;</V:a>"
      "<V:b>a&amp;lt;b</V:b>"
      "<V:c><![CDATA[<raw> &amp; \xc3\xa9]]><!-- gone --> tail</V:c>"
      "<V:d><V:e x=\"\xc3\xa9\">\xc3\xa9 &amp; f</V:e></V:d>"
      "</D:prop></D:propstat></D:response><D:response><D:href>/dav/&#252; name</D:href></D:response>"
      "</D:multistatus>";
  for (bool listing : {false, true}) {
    WebDavClientEngine e;
    Recorder r;
    e.SetEventInterface(&r);
    e.ListingMode = listing;
    ASSERT_EQ(Feed(e, answer), 0) << e.MultistatusReader.lastErrorText.CStr();
    if (listing) {
      ASSERT_EQ(e.ResourceCount(), 1);
      EXPECT_EQ(std::string(e.GetResourceItem(0, WebDavClientEngine::kResourceUri)), "/t/semi;colon&amp.txt");
      continue;
    }
    const std::vector<std::string> values = {"gr\xc3\xbc\xc3\x9f" "e & <b> \xe2\x98\xba", "a&lt;b",
                                             "<raw> &amp; \xc3\xa9 tail",
                                             "<V:e x=\"\xc3\xa9\">\xc3\xa9 &amp; f</V:e>"};
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].substr(0, r.lines[0].find('\n')), "RP /t/semi;colon&amp.txt");
    EXPECT_EQ(r.lines[1].substr(0, r.lines[1].find('\n')), "RP /dav/\xc3\xbc name");
    EXPECT_NE(r.lines[0].find("\xc3\xa9'>gr\xc3\xbc\xc3\x9f" "e &amp; &lt;b&gt;"), std::string::npos) << r.lines[0];
    // The list holds the second response's properties (none); the first's
    // were read while its event ran, as a REPORT reads them.
    EXPECT_EQ(e.PropertyCount(), 0);
    e.SetPropertyCount(0);
    r.lines.clear();
    ASSERT_EQ(Feed(e, answer.substr(0, answer.find("<D:response><D:href>/dav")) + "</D:multistatus>"), 0);
    ASSERT_EQ(e.PropertyCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(e.PropertyValues.GetItem(i)), values[i]) << i;
    // An attribute is text too: written again with its markup escaped.
    EXPECT_EQ(std::string(e.PropertyAttrs.GetItem(0)), "n=\"a &amp;lt; b \xc3\xa9\"");
  }
}

TEST(DavMultistatus, ListingModeResources) {
  WebDavClientEngine e;
  Recorder r;
  e.SetEventInterface(&r);
  e.ListingMode = true;
  const std::string answer =
      "<multistatus xmlns=\"DAV:\"><response><href>/d/</href>"
      "<propstat><prop><displayname>Tom &amp; Jerry</displayname><resourcetype><collection/></resourcetype>"
      "<getcontentlength>12</getcontentlength><getcontenttype>text/plain</getcontenttype>"
      "<getcontentlanguage>en</getcontentlanguage><getlastmodified>Fri, 01 Jan 2027 05:00:00 GMT</getlastmodified>"
      "<getetag>\"e\"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>"
      "<propstat><prop><getcontentlength/></prop><status>HTTP/1.1 404 Not Found</status></propstat>"
      "</response></multistatus>";
  ASSERT_EQ(Feed(e, answer), 0);
  // Two propstats give two resources of one URI; the second is no collection.
  ASSERT_EQ(e.ResourceCount(), 2);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"DL /d/|Tom & Jerry|en|12|text/plain|Fri, 01 Jan 2027 05:00:00 GMT",
                                               "DL /d/|||0||"}));
  EXPECT_EQ(std::string(e.GetResourceItem(0, WebDavClientEngine::kResourceIsCollection)), "1");
  EXPECT_EQ(std::string(e.GetResourceItem(1, WebDavClientEngine::kResourceIsCollection)), "0");
  EXPECT_EQ(e.PropertyCount(), 0);
  // The default namespace: recorded with an empty prefix.
  ASSERT_EQ(e.NamespaceCount(), 1);
  EXPECT_EQ(std::string(e.NamespacePrefixes.GetItem(0)), "");
}

TEST(DavMultistatus, DefaultNamespaceAttributesAndSpecialText) {
  WebDavClientEngine e;
  Recorder r;
  e.SetEventInterface(&r);
  const std::string answer =
      "<multistatus xmlns=\"DAV:\" xmlns:b=\"urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/\">"
      "<response><href><![CDATA[/c d/]]><!-- note --><?pi x?></href><propstat><prop>"
      "<creationdate b:dt=\"dateTime.tz\" note='say \"hi\" &amp; a&gt;b'>2027-01-01T05:00:00Z</creationdate>"
      "</prop></propstat></response></multistatus>";
  ASSERT_EQ(Feed(e, answer), 0);
  ASSERT_EQ(e.PropertyCount(), 1);
  EXPECT_EQ(std::string(e.PropertyAttrs.GetItem(0)), "b:dt=\"dateTime.tz\" note=\"say &quot;hi&quot; &amp; a&gt;b\"");
  EXPECT_EQ(std::string(e.PropertyNamespaceUris.GetItem(0)), "DAV:");
  ASSERT_EQ(r.lines.size(), 1u);
  const std::string& text = r.lines[0];
  EXPECT_EQ(text.substr(0, 11), "RP /c d/\n<r");
  EXPECT_EQ(text.find("<response xmlns=\"DAV:\" xmlns:b=\"urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/\">"), 9u)
      << text;
  // The response text reads as XML on its own, the attribute with its prefix.
  XmlDomReader reader;
  reader.parser.handler = &reader;
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = 1;
  reader.parser.prefixFlags = 0;
  ASSERT_EQ(reader.Input(text.substr(9).c_str()), 0) << reader.lastErrorText.CStr();
  ASSERT_EQ(reader.Finish(1), 0) << reader.lastErrorText.CStr();
  ASSERT_EQ(reader.SetXPath("/response/propstat/prop/creationdate"), 0);
  EXPECT_STREQ(reader.FindAttribute("note"), "say \"hi\" & a>b");
  EXPECT_STREQ(reader.GetAttributeNamespace(0), "urn:uuid:c2f41010-65b3-11d1-a29f-00aa00c14882/");
}

TEST(DavMultistatus, AnswersOutOfShape) {
  WebDavClientEngine e;
  Recorder r;
  e.SetEventInterface(&r);
  // Another document element: nothing but its declarations.
  ASSERT_EQ(Feed(e, "<x:error xmlns:x=\"DAV:\"><x:response><x:href>/a</x:href></x:response></x:error>"), 0);
  EXPECT_EQ(Snapshot(e, r), "N x=DAV:\n");
  // A propstat outside a response and unknown elements are passed over.
  e.SetNamespaceCount(0);
  ASSERT_EQ(Feed(e, "<D:multistatus xmlns:D=\"DAV:\"><D:propstat><D:prop><D:a/></D:prop></D:propstat>"
                    "<D:other><D:response/></D:other><D:response><D:x><D:propstat/></D:x><D:href>/h</D:href>"
                    "</D:response></D:multistatus>"),
            0);
  EXPECT_EQ(Snapshot(e, r), "N D=DAV:\nRP /h\n<D:response xmlns:D=\"DAV:\"><D:x><D:propstat/></D:x>"
                            "<D:href>/h</D:href></D:response>\n");
  // A second answer after Reset starts afresh, whatever the first left
  // (here a listing cut inside a display name and a status).
  r.lines.clear();
  e.SetNamespaceCount(0);
  e.ListingMode = true;
  e.MultistatusReader.Reset();
  const std::string cut =
      "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/old</D:href><D:propstat><D:status>HTTP/1.1 200 OK"
      "</D:status><D:prop><D:displayname>stale</D:displayname>";
  e.MultistatusReader.Feed(cut.data(), static_cast<int>(cut.size()));
  ASSERT_EQ(Feed(e, "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/new</D:href><D:propstat><D:prop>"
                    "<D:displayname>fresh</D:displayname></D:prop></D:propstat></D:response></D:multistatus>"),
            0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"DL /new|fresh||0||"}));
  e.ListingMode = false;
  e.Resources.Clear();
  ASSERT_EQ(Feed(e, kTwoPropstats), 0);
  EXPECT_EQ(e.PropertyCount(), 3);
  // A parse error stops the feed with the parser's code and text.
  e.MultistatusReader.Reset();
  const std::string broken = "<D:multistatus xmlns:D=\"DAV:\"><D:response></D:href>";
  EXPECT_EQ(e.MultistatusReader.Feed(broken.data(), static_cast<int>(broken.size())), XmlParser::kUnbalancedTag);
  EXPECT_NE(std::string(e.MultistatusReader.lastErrorText.CStr()).find("Unbalanced"), std::string::npos);
}

TEST(DavMultistatus, SameListsForEveryBlockSplit) {
  // Non-ASCII text and names, references, CDATA, comments, attributes, a
  // default namespace inside, in UTF-8 with its declaration.
  const std::string answer =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<D:multistatus xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\"><D:response><D:href>/caf\xC3\xA9/</D:href>"
      "<D:propstat><D:prop><D:displayname>Caf\xC3\xA9 &amp; <![CDATA[<b>]]></D:displayname>"
      "<Z:n\xC3\xA9 Z:t=\"\xE2\x82\xAC\">v<!-- c --><i xmlns=\"urn:i\" a='1'>\xF0\x9F\x98\x80</i></Z:n\xC3\xA9>"
      "<D:resourcetype><D:collection/></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
      "</D:response><D:response><D:href>/2</D:href><D:propstat><D:prop><D:getcontentlength>7</D:getcontentlength>"
      "</D:prop><D:status>HTTP/1.1 403 Forbidden</D:status><D:responsedescription>no</D:responsedescription>"
      "</D:propstat></D:response></D:multistatus>";
  // A declaration with a '>' inside naming a byte charset: it applies to
  // every byte after it, wherever the blocks end.
  const std::string latin1 =
      "<?xml version=\"1.0\" note=\"a>b\" encoding=\"ISO-8859-1\"?><D:multistatus xmlns:D=\"DAV:\"><D:response>"
      "<D:href>/caf\xE9</D:href><D:propstat><D:prop><D:displayname>\xE9t\xE9</D:displayname></D:prop>"
      "</D:propstat></D:response></D:multistatus>";
  for (const std::string* document : {&answer, &latin1}) {
  const std::string& text = *document;
  for (bool listing : {false, true}) {
    WebDavClientEngine e;
    Recorder r;
    e.SetEventInterface(&r);
    e.ListingMode = listing;
    ASSERT_EQ(Feed(e, text), 0) << e.MultistatusReader.lastErrorText.CStr();
    const std::string whole = Snapshot(e, r);
    if (document == &answer) {
      ASSERT_NE(whole.find(listing ? "R /2" : "P getcontentlength|7|Forbidden: no"), std::string::npos) << whole;
    } else {
      ASSERT_NE(whole.find(listing ? "DL /caf\xC3\xA9|\xC3\xA9t\xC3\xA9|" : "P displayname|\xC3\xA9t\xC3\xA9|"),
                std::string::npos)
          << whole;
    }
    for (size_t split = 1; split < text.size(); ++split) {
      e.SetPropertyCount(0);
      e.SetNamespaceCount(0);
      e.Resources.Clear();
      r.lines.clear();
      ASSERT_EQ(Feed(e, text, {split, text.size()}), 0) << split;
      ASSERT_EQ(Snapshot(e, r), whole) << "split at " << split;
    }
    for (size_t block : {1, 2, 3, 7, 16}) {
      e.SetPropertyCount(0);
      e.SetNamespaceCount(0);
      e.Resources.Clear();
      r.lines.clear();
      ASSERT_EQ(Feed(e, text, {block}), 0) << block;
      ASSERT_EQ(Snapshot(e, r), whole) << "blocks of " << block;
    }
  }
  }
}

// Every namespace an answer declares is in the list once, with the first
// prefix it came with, also when the host changes the list from an event
// while the answer is read; and an answer of many declarations is read in
// time linear in it: one of distinct URIs takes a few times one of the same
// URI declared again as often (a walk of the list per declaration made the
// first 300 times slower at 80,000).
TEST(DavMultistatus, EachDeclaredNamespaceOnceInLinearTime) {
  // Response i declares urn:u(i mod half) with the prefix p<i>: the second
  // half declares the first half's URIs again.
  auto answer = [](int n, bool distinct) {
    std::string text = "<D:multistatus xmlns:D=\"DAV:\">";
    for (int i = 0; i < n; ++i) {
      const std::string uri = distinct ? "urn:u" + std::to_string(i % (n / 2)) : "urn:same";
      text += "<D:response xmlns:p" + std::to_string(i) + "=\"" + uri + "\"><D:href>/" + std::to_string(i) +
              "</D:href></D:response>";
    }
    return text + "</D:multistatus>";
  };
  struct Clearing : Recorder {
    WebDavClientEngine* engine = nullptr;
    int responses = 0;
    int clearAt = -1;
    void ResourceProperties(const char*, const char*) override {
      if (responses++ == clearAt) engine->SetNamespaceCount(0);
    }
  };
  constexpr int kCount = 400;
  for (int clearAt : {-1, 0, 99, 250}) {
    SCOPED_TRACE(clearAt);
    WebDavClientEngine e;
    Clearing r;
    r.engine = &e;
    r.clearAt = clearAt;
    e.SetEventInterface(&r);
    ASSERT_EQ(Feed(e, answer(kCount, true), {37}), 0) << e.MultistatusReader.lastErrorText.CStr();
    // What the list holds: every URI declared since the host emptied it,
    // first come, once (a response's declaration comes before its event).
    std::vector<std::string> expected = clearAt < 0 ? std::vector<std::string>{"D=DAV:"} : std::vector<std::string>{};
    for (int i = clearAt + 1; i < kCount; ++i) {
      const std::string uri = "urn:u" + std::to_string(i % (kCount / 2));
      bool seen = false;
      for (const std::string& entry : expected) seen = seen || entry.substr(entry.find('=') + 1) == uri;
      if (!seen) expected.push_back("p" + std::to_string(i) + "=" + uri);
    }
    std::vector<std::string> held;
    for (int i = 0; i < e.NamespaceCount(); ++i) {
      held.push_back(std::string(e.NamespacePrefixes.GetItem(i)) + "=" + e.NamespaceUris.GetItem(i));
    }
    EXPECT_EQ(held, expected);
  }
  // The least of five rounds each, in the thread's processor time, the two
  // answers taking turns: a busy machine slows neither alone.
  const std::string texts[2] = {answer(80000, false), answer(80000, true)};
  double ms[2] = {1e9, 1e9};
  for (int round = 0; round < 5; ++round) {
    for (const bool distinct : {false, true}) {
      WebDavClientEngine e;
      const double start = test_util::ThreadSeconds();
      ASSERT_EQ(Feed(e, texts[distinct], {65536}), 0);
      ms[distinct] = std::min(ms[distinct], (test_util::ThreadSeconds() - start) * 1e3);
      ASSERT_EQ(e.NamespaceCount(), distinct ? 40001 : 2);
    }
  }
  std::printf("[ time     ] 80,000 declarations: %.1f ms of one URI, %.1f ms of 40,000 distinct ones\n", ms[0], ms[1]);
  EXPECT_LT(ms[1], 10 * ms[0]);
}

// libxml2's text of a node: every character data below it, CDATA
// sections included, references resolved.
std::string Libxml2Content(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Line ends in property values read as the XML parser reads them on every
// other path (XML 1.0 section 2.11), which is libxml2's reading: CR LF and a
// lone CR as one LF, "&#13;" as a CR, in text and CDATA sections, wherever
// the blocks of the answer end (a CR ending one and its LF beginning the
// next are one line end). A value of character data is libxml2's text of
// the property element; a value that holds elements is XML whose text,
// read by libxml2, is that text.
TEST(DavMultistatus, LineEndsInValuesAsLibxml2ReadsThem) {
  const std::vector<std::string> values = {
      "a\r\nb\rc&#13;d", "\r", "\r\n", "\r\r\n\n\r", "x\r", "&#13;&#10;", "&#13;\n\r", "a\r\n\r\nb",
      "<![CDATA[c\r\nd\re\r]]>", "t &amp;\r\n<![CDATA[\r]]>&#13;\r", "<x a=\"1\">1\r\n2\r</x>\r\n<y>&#13;\r</y>",
  };
  std::string answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<D:multistatus xmlns:D=\"DAV:\">"
                       "<D:response><D:href>/a</D:href><D:propstat><D:prop>";
  for (size_t i = 0; i < values.size(); ++i) {
    answer += "<D:p" + std::to_string(i) + ">" + values[i] + "</D:p" + std::to_string(i) + ">";
  }
  answer += "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
  xmlDoc* doc = xmlReadMemory(answer.data(), static_cast<int>(answer.size()), "answer.xml", nullptr, 0);
  ASSERT_NE(doc, nullptr);
  // multistatus / response / propstat / prop
  xmlNode* prop = xmlDocGetRootElement(doc)->children->children->next->children;
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(prop->name)), "prop");
  struct Expected {
    std::string text;
    bool elements;
  };
  std::vector<Expected> expected;
  for (xmlNode* p = prop->children; p != nullptr; p = p->next) {
    bool elements = false;
    for (xmlNode* c = p->children; c != nullptr; c = c->next) elements = elements || c->type == XML_ELEMENT_NODE;
    expected.push_back({Libxml2Content(p), elements});
  }
  xmlFreeDoc(doc);
  ASSERT_EQ(expected.size(), values.size());
  EXPECT_EQ(expected[0].text, "a\nb\nc\rd");
  auto check = [&](const WebDavClientEngine& e, const std::string& how) {
    ASSERT_EQ(e.PropertyCount(), static_cast<int>(values.size())) << how;
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string value = e.PropertyValues.GetItem(static_cast<int>(i));
      std::string text = value;
      if (expected[i].elements) {
        EXPECT_EQ(value.find('\r'), std::string::npos) << how << " value " << i;
        const std::string wrapped = "<w xmlns:D=\"DAV:\">" + value + "</w>";
        xmlDoc* read = xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), "value.xml", nullptr, 0);
        ASSERT_NE(read, nullptr) << how << " value " << i << ": " << value;
        text = Libxml2Content(xmlDocGetRootElement(read));
        xmlFreeDoc(read);
      }
      EXPECT_EQ(text, expected[i].text) << how << " value " << i << ": " << testing::PrintToString(value);
    }
  };
  WebDavClientEngine e;
  ASSERT_EQ(Feed(e, answer), 0) << e.MultistatusReader.lastErrorText.CStr();
  check(e, "whole");
  for (size_t split = 1; split < answer.size(); ++split) {
    ASSERT_EQ(Feed(e, answer, {split, answer.size()}), 0) << split;
    check(e, "split at " + std::to_string(split));
  }
  for (size_t block : {1, 2, 3, 5}) {
    ASSERT_EQ(Feed(e, answer, {block}), 0) << block;
    check(e, "blocks of " + std::to_string(block));
  }
}

}  // namespace
}  // namespace velquor
