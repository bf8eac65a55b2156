// The Atom form of an entry: loading from a feed, properties, links and the
// ETag, values by path and their changes, author text, copies.
#include <gtest/gtest.h>

#include <string>

#include "web/odata/odata_entry.h"

namespace velquor {
namespace {

// A feed as a 2.0/3.0 service sends it: the namespaces are declared on the
// feed element, not on the entries.
constexpr char kFeed[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<feed xml:base=\"http://host/svc/\" xmlns=\"http://www.w3.org/2005/Atom\""
    " xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\""
    " xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">"
    "<title type=\"text\">Customers</title>"
    "<entry m:etag=\"W/&quot;feed&quot;\">"
    "<id>http://host/svc/Customers(1)</id>"
    "<title type=\"text\">First</title>"
    "<author><name>Ann</name><email>ann@example.org</email></author>"
    "<link rel=\"edit\" title=\"Customer\" href=\"Customers(1)\" m:etag=\"W/&quot;e1&quot;\"/>"
    "<link rel=\"http://schemas.microsoft.com/ado/2007/08/dataservices/related/Orders\""
    " type=\"application/atom+xml;type=feed\" title=\"Orders\" href=\"Customers(1)/Orders\"/>"
    "<link rel=\"http://docs.oasis-open.org/odata/ns/related/Ignored\" href=\"x\"/>"
    "<category term=\"NS.Customer\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\"/>"
    "<content type=\"application/xml\"><m:properties>"
    "<d:ID m:type=\"Edm.Int32\">1</d:ID>"
    "<d:Name>Ann &amp; Co</d:Name>"
    "<d:Address><d:City>Paris</d:City><d:Zip>75001</d:Zip></d:Address>"
    "<d:Location><d:Coordinates><d:Latitude m:type=\"Edm.Double\">48.8</d:Latitude>"
    "<d:Longitude m:type=\"Edm.Double\">2.3</d:Longitude></d:Coordinates></d:Location>"
    "<d:Fax m:type=\"Edm.String\" m:null=\"true\"/>"
    "<d:Note></d:Note>"
    "</m:properties></content>"
    "</entry>"
    "<entry><id>http://host/svc/Customers(2)</id>"
    "<link rel=\"edit\" href=\"Customers(2)\"/>"
    "<link rel=\"edit-media\" href=\"Customers(2)/$value\" m:etag=\"media\"/>"
    "<m:properties><d:Name>Bob</d:Name></m:properties>"
    "</entry>"
    "</feed>";

// Loads entry n (from 1) of a feed the way a response reader does.
void LoadEntry(ODataEntry& entry, const char* feed, int n) {
  // ASSERT macros return from this helper only, so a test that called it goes on with an entry
  // that was not loaded and fails at its own checks.
  XmlDomReader reader;
  ASSERT_EQ(ODataEntry::PrepareDom(reader), 0);
  ASSERT_EQ(reader.Input(feed), 0);
  // The reader has to stand on the entry element before Load. The position counts from 1, so n = 2
  // gives "/feed/entry[2]", the entry of Bob.
  ASSERT_EQ(reader.SetXPath(("/feed/entry[" + std::to_string(n) + "]").c_str()), 0);
  ASSERT_EQ(entry.Load(reader), 0);
}

// One expected row of the property list. The xpath is relative to the entry element and carries no
// namespace prefixes.
struct PropertyCase {
  const char* name;
  const char* value;
  const char* type;
  int isNull;
  const char* xpath;
};

// Only leaf elements become properties: Address has no row of its own, while its City is listed as
// "Address/City". Rows are compared by index, so document order is part of what is checked.
TEST(ODataAtomEntry, PropertiesAreFlattenedWithTheirTypesAndNulls) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  const PropertyCase expected[] = {
      {"ID", "1", "Edm.Int32", 0, "content/properties/ID"},
      {"Name", "Ann & Co", "", 0, "content/properties/Name"},
      {"Address/City", "Paris", "", 0, "content/properties/Address/City"},
      {"Address/Zip", "75001", "", 0, "content/properties/Address/Zip"},
      {"Location/Coordinates/Latitude", "48.8", "Edm.Double", 0, "content/properties/Location/Coordinates/Latitude"},
      {"Location/Coordinates/Longitude", "2.3", "Edm.Double", 0, "content/properties/Location/Coordinates/Longitude"},
      // The null attribute wins over the type, which is dropped.
      {"Fax", "", "", 1, "content/properties/Fax"},
      // An empty text is an empty value, not a null.
      {"Note", "", "", 0, "content/properties/Note"},
  };
  // This has to be an ASSERT: the loop runs to the entry's own count and indexes expected with it,
  // so a longer list would read past the array.
  ASSERT_EQ(entry.GetPropertyCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < entry.GetPropertyCount(); ++i) {
    const ODataEntryProperty* p = entry.PropertyAt(i);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->Name.Data(), expected[i].name);
    EXPECT_STREQ(p->Value.Data(), expected[i].value) << expected[i].name;
    EXPECT_STREQ(p->Type.Data(), expected[i].type) << expected[i].name;
    EXPECT_EQ(p->IsNull, expected[i].isNull) << expected[i].name;
    EXPECT_STREQ(p->XPath.Data(), expected[i].xpath);
  }
  // Index 6 is Fax. Its Type reads empty, but the raw attributes still hold both type and null,
  // with the "m:" prefix dropped.
  EXPECT_STREQ(entry.PropertyAt(6)->Attributes.Data(), "type=\"Edm.String\" null=\"true\"");
  EXPECT_STREQ(entry.PropertyAt(4)->GetFullXPath("/feed/entry[1]"),
               "/feed/entry[1]/content/properties/Location/Coordinates/Latitude");
  // An empty base still gives the joining slash, so the result starts with "/".
  EXPECT_STREQ(entry.PropertyAt(0)->GetFullXPath(""), "/content/properties/ID");
}

TEST(ODataAtomEntry, PropertiesDirectlyUnderTheEntryAndEmptyContent) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 2);
  ASSERT_EQ(entry.GetPropertyCount(), 1);
  // The second entry has its m:properties outside any content element, so the path begins at
  // "properties" and not at "content".
  EXPECT_STREQ(entry.PropertyAt(0)->XPath.Data(), "properties/Name");

  ODataEntry empty;
  ASSERT_EQ(empty.SetEntryXml("<entry><content type=\"application/xml\"/></entry>"), 0);
  EXPECT_EQ(empty.GetPropertyCount(), 0);
}

TEST(ODataAtomEntry, NavigationLinksAndTheETagOfTheEditLinks) {
  ODataEntry first;
  LoadEntry(first, kFeed, 1);
  ASSERT_EQ(first.GetLinkCount(), 1);  // only the 2.0/3.0 relation, not the 4.0 one
  EXPECT_STREQ(first.LinkAt(0)->Title.Data(), "Orders");
  EXPECT_STREQ(first.LinkAt(0)->Href.Data(), "Customers(1)/Orders");
  // The entry element has an etag of its own, W/"feed", but the one on the edit link is the
  // answer.
  EXPECT_STREQ(first.GetETag(), "W/\"e1\"");
  // The href comes back as written; it is not resolved against the feed's xml:base.
  EXPECT_STREQ(first.GetResourcePath(), "Customers(1)");

  ODataEntry second;  // an edit link without etag, then an edit-media link with one
  LoadEntry(second, kFeed, 2);
  // The ETag may come from the edit-media link while the resource path stays that of the edit
  // link, without "/$value".
  EXPECT_STREQ(second.GetETag(), "media");
  EXPECT_STREQ(second.GetResourcePath(), "Customers(2)");

  ODataEntry stored;  // an ETag stored before the links survives an edit link's
  LoadEntry(stored, kFeed, 1);
  // No link or ETag is read between the load and this call; that order is the case under test.
  ASSERT_EQ(stored.SetETag("kept"), 0);
  EXPECT_STREQ(stored.GetETag(), "kept");
}

TEST(ODataAtomEntry, FieldsByPath) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  EXPECT_STREQ(entry.GetId(), "http://host/svc/Customers(1)");
  EXPECT_STREQ(entry.GetTitle(), "First");
  // The field getters answer "" for an element the entry lacks, whereas GetValue below answers
  // nullptr for a missing element or attribute. Callers of GetValue have to check for null.
  EXPECT_STREQ(entry.GetSummary(), "");
  EXPECT_STREQ(entry.GetCategory(), "NS.Customer");
  // "@" picks an attribute of the step before it. With several link elements and no position, the
  // first one is read.
  EXPECT_STREQ(entry.GetValue("/entry/link@href"), "Customers(1)");
  EXPECT_EQ(entry.GetValue("/entry/nothing"), nullptr);
  EXPECT_EQ(entry.GetValue("/entry/title@missing"), nullptr);
}

TEST(ODataAtomEntry, AuthorText) {
  struct Case {
    const char* name;
    const char* email;
    int format;
    const char* text;
  } cases[] = {
      {"Ann", "ann@x", 0, "Ann <ann@x>"}, {"", "ann@x", 0, "<ann@x>"}, {"Ann", "", 0, "Ann"},
      {"Ann", "ann@x", 1, "Ann"},         {"Ann", "ann@x", 2, "ann@x"}, {"Ann", "ann@x", 7, ""},
  };
  // Format 0 joins name and email and leaves out an empty part, 1 gives the name, 2 the email, and
  // another number such as 7 gives "".
  for (const Case& c : cases) {
    ODataEntry entry;
    ASSERT_EQ(entry.SetEntryXml("<entry><author/></entry>"), 0);
    ASSERT_EQ(entry.SetAuthorName(c.name), 0);
    ASSERT_EQ(entry.SetAuthorEmail(c.email), 0);
    EXPECT_STREQ(entry.GetAuthor(c.format), c.text) << c.format;
  }
  struct Parse {
    const char* text;
    const char* name;
    const char* email;
  } parses[] = {
      {"Ann Lee <ann@x>", "Ann Lee", "ann@x"},
      {"Ann Lee", "Ann Lee", ""},
      {"Ann <ann@x", "Ann <ann@x", ""},  // no ">": all of it is the name
      {"a>b <c", "a>b", ""},             // the ">" before " <"
  };
  for (const Parse& p : parses) {
    ODataEntry entry;
    // The old email is there so that the rows expecting "" show that SetAuthor clears it when the
    // text holds no address.
    ASSERT_EQ(entry.SetEntryXml("<entry><author><email>old</email></author></entry>"), 0);
    ASSERT_EQ(entry.SetAuthor(p.text, 0), 0);
    EXPECT_STREQ(entry.GetAuthorName(), p.name) << p.text;
    EXPECT_STREQ(entry.GetAuthorEmail(), p.email) << p.text;
  }
}

TEST(ODataAtomEntry, SetValueRewritesTheEntryAndKeepsItsLinks) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  // Read before the first change, so that the same ETag after SetSummary shows that rewriting the
  // text did not lose it.
  ASSERT_STREQ(entry.GetETag(), "W/\"e1\"");
  ASSERT_EQ(entry.SetSummary("Fish & <chips> \"x\""), 0);
  EXPECT_STREQ(entry.GetSummary(), "Fish & <chips> \"x\"");
  EXPECT_STREQ(entry.GetETag(), "W/\"e1\"");
  EXPECT_EQ(entry.GetLinkCount(), 1);
  ASSERT_EQ(entry.SetCategory("NS.Other"), 0);
  EXPECT_STREQ(entry.GetCategory(), "NS.Other");
  ASSERT_EQ(entry.SetValue("/entry/content/properties/Address/City", "Lyon"), 0);
  // Index 2 is Address/City: a value written by path shows up in the property list too.
  EXPECT_STREQ(entry.PropertyAt(2)->Value.Data(), "Lyon");
  // A first step that only begins with "entry" is not shortened.
  ASSERT_EQ(entry.SetValue("entryset/x", "1"), 0);
  // The write created the missing elements under the entry, and a path without a leading slash
  // counts from there.
  EXPECT_STREQ(entry.GetValue("/entry/entryset/x"), "1");
  // A missing step with a position is not created. The entry has three link elements, so link[9]
  // fails with 555 and the title still reads as before.
  EXPECT_EQ(entry.SetValue("/entry/link[9]@href", "x"), 555);
  EXPECT_STREQ(entry.GetTitle(), "First");
}

TEST(ODataAtomEntry, EntryTextRoundTripsWithoutItsDeclarations) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  const std::string decls = entry.NamespaceDecls().Data();
  // The entries declare no namespaces themselves; these come from the feed element, with the
  // default one first.
  EXPECT_EQ(decls.find("xmlns=\"http://www.w3.org/2005/Atom\""), 0u);
  EXPECT_NE(decls.back(), ' ');
  const std::string xml = entry.GetEntryXml();
  // The start tag has neither the declarations nor the entry's own m:etag, only a blank where they
  // would stand.
  EXPECT_EQ(xml.rfind("<entry ><id>", 0), 0u);
  ODataEntry copy;
  ASSERT_EQ(copy.SetEntryXml(xml.c_str()), 0);  // undeclared prefixes are accepted
  EXPECT_EQ(copy.GetPropertyCount(), 8);
  EXPECT_STREQ(copy.GetTitle(), "First");
  EXPECT_NE(entry.SetEntryXml("<entry><open></entry>"), 0);
  EXPECT_STREQ(entry.GetTitle(), "First");  // a failed set leaves the entry
}

// A count set takes the list as the document has it and resizes it: the
// count holds, the first properties stay, and a fresh entry grows empty ones.
TEST(ODataAtomEntry, CountsSetHold) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  // Nothing has read the list yet, so the set itself has to take the document's 8 properties
  // before it cuts them to 3.
  ASSERT_EQ(entry.SetPropertyCount(3), 0);
  EXPECT_EQ(entry.GetPropertyCount(), 3);
  EXPECT_STREQ(entry.PropertyAt(0)->Name.Data(), "ID");
  // Growing past the document's 8 shows that the count is the one set and not one read again from
  // the text.
  ASSERT_EQ(entry.SetPropertyCount(10), 0);
  EXPECT_EQ(entry.GetPropertyCount(), 10);
  EXPECT_TRUE(entry.PropertyAt(9)->Name.IsEmpty());
  ODataEntry fresh;
  ASSERT_EQ(fresh.SetPropertyCount(2), 0);
  EXPECT_EQ(fresh.GetPropertyCount(), 2);
  ASSERT_EQ(fresh.SetLinkCount(1), 0);
  EXPECT_EQ(fresh.GetLinkCount(), 1);
}

TEST(ODataAtomEntry, ClonesCarryTextListsAndEditLink) {
  ODataEntry entry;
  LoadEntry(entry, kFeed, 1);
  // The links are read before the copy and the properties are not, so Clone is tested with one
  // list built and the other not.
  ASSERT_EQ(entry.GetLinkCount(), 1);
  // The copy is a heap object that the caller owns and deletes.
  ODataEntry* copy = entry.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetPropertyCount(), 8);  // built from the copied text
  EXPECT_EQ(copy->GetLinkCount(), 1);
  EXPECT_STREQ(copy->GetETag(), "W/\"e1\"");
  EXPECT_STREQ(copy->GetTitle(), "First");
  delete copy;
  entry.Clear();
  // A cleared entry still answers "" and not null.
  EXPECT_STREQ(entry.GetTitle(), "");
  EXPECT_EQ(entry.GetLinkCount(), 0);
}

TEST(ODataAtomEntry, AsciiEqualNocase) {
  EXPECT_EQ(AsciiEqualNocase("link", "LINK"), 1);
  EXPECT_EQ(AsciiEqualNocase("Link", "links"), 0);
  // Two empty texts do not count as equal, and neither does a null one; a caller cannot use this
  // to test for "both absent".
  EXPECT_EQ(AsciiEqualNocase("", ""), 0);
  EXPECT_EQ(AsciiEqualNocase(nullptr, "a"), 0);
  EXPECT_EQ(AsciiEqualNocase("\xC4", "\xE4"), 0);  // only A-Z fold
}

}  // namespace
}  // namespace velquor
