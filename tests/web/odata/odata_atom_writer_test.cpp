// The Atom entry document of create and update requests.
#include <gtest/gtest.h>

#include <string>

#include "web/odata/odata_entry.h"

namespace velquor {
namespace {

// An entry composed by a host: fields and properties set one by one.
void Compose(ODataEntry& entry) {
  // The ASSERT macros return from the function they stand in, so Compose has to be void, and a
  // failure here ends Compose but not the test that called it.
  ASSERT_EQ(entry.SetEntryXml("<entry/>"), 0);
  ASSERT_EQ(entry.SetId("http://h/svc/C(1)"), 0);
  ASSERT_EQ(entry.SetTitle("One"), 0);
  ASSERT_EQ(entry.SetAuthorName("Ann"), 0);
  // The leading "#" is not written: the document's term is "NS.Customer".
  ASSERT_EQ(entry.SetCategory("#NS.Customer"), 0);
  // Name is set before Address/City, the reverse of the written order, so the document shows that
  // the writer sorts. The "&" shows that values are escaped.
  ASSERT_EQ(entry.SetValue("/entry/content/properties/Name", "Bob & Co"), 0);
  ASSERT_EQ(entry.SetValue("/entry/content/properties/Address/City", "Paris"), 0);
  ASSERT_EQ(entry.GetPropertyCount(), 2);
  // Properties stand in the order they were set, so index 1 is Address/City. Name gets no type and
  // is therefore written without an m:type attribute.
  entry.PropertyAt(1)->SetType("Edm.String");
}

std::string Write(ODataEntry& entry, XmlDomReader& source, int withLinks, int version, int* code = nullptr) {
  ByteString out;
  // The marker text lets a test tell a call that left the output alone from one that emptied it.
  out.Assign("unchanged");
  const int rc = entry.WriteAtomEntry(out, source, withLinks, version);
  if (code != nullptr) *code = rc;
  return out.Data();
}

// The text is compared whole, so indentation, line ends and attribute order count too. The reader
// holds no document, which leaves the prefixes d and m, and the path Address/City becomes an
// element nested in another.
TEST(ODataAtomWriter, DocumentOfAComposedEntry) {
  ODataEntry entry;
  Compose(entry);
  XmlDomReader none;
  EXPECT_EQ(Write(entry, none, 0, 1),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
            "<entry xmlns=\"http://www.w3.org/2005/Atom\""
            " xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\""
            " xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\">\r\n"
            " <id>http://h/svc/C(1)</id>\r\n"
            " <title type=\"text\">One</title>\r\n"
            " <summary type=\"text\" />\r\n"
            " <author>\r\n  <name>Ann</name>\r\n </author>\r\n"
            " <category term=\"NS.Customer\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\" />\r\n"
            " <content type=\"application/xml\">\r\n"
            "  <m:properties>\r\n"
            "   <d:Address>\r\n    <d:City m:type=\"Edm.String\">Paris</d:City>\r\n   </d:Address>\r\n"
            "   <d:Name>Bob &amp; Co</d:Name>\r\n"
            "  </m:properties>\r\n"
            " </content>\r\n"
            "</entry>");
  // The entry's own list is in the written order afterwards.
  EXPECT_STREQ(entry.PropertyAt(0)->Name.Data(), "Address/City");
}

// Only version 2 uses the OASIS namespaces; 0, 1 and 3 share the Microsoft ones. Each comparison
// with v4 checks both directions: the text must be there for version 2 and absent for the others.
// The scheme URI appears only because Compose sets a category.
TEST(ODataAtomWriter, NamespacesByVersion) {
  for (int version : {0, 1, 2, 3}) {
    ODataEntry entry;
    Compose(entry);
    XmlDomReader none;
    const std::string doc = Write(entry, none, 0, version);
    const bool v4 = version == 2;
    EXPECT_EQ(doc.find("http://docs.oasis-open.org/odata/ns/data\"") != std::string::npos, v4) << version;
    EXPECT_EQ(doc.find("http://docs.oasis-open.org/odata/ns/metadata\"") != std::string::npos, v4) << version;
    EXPECT_EQ(doc.find("http://docs.oasis-open.org/odata/ns/scheme\"") != std::string::npos, v4) << version;
    // The comparison is turned round here: no Microsoft URI may be left anywhere in a version 2
    // document, while the other versions must have one.
    EXPECT_EQ(doc.find("schemas.microsoft.com") == std::string::npos, v4) << version;
  }
}

TEST(ODataAtomWriter, DeclarationsOfTheEngineReaderGiveThePrefixes) {
  XmlDomReader source;
  // The reader is prepared before it is given any input.
  ASSERT_EQ(ODataEntry::PrepareDom(source), 0);
  ASSERT_EQ(source.Input("<feed xmlns=\"http://www.w3.org/2005/Atom\""
                         " xmlns:x=\"http://schemas.microsoft.com/ado/2007/08/dataservices\""
                         " xmlns:y=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"/>"),
            0);
  // The reader is placed on the element that carries the declarations, and the writer takes its
  // prefixes from there: x for the data namespace and y for the metadata one.
  ASSERT_EQ(source.SetXPath("/feed"), 0);
  ODataEntry entry;
  Compose(entry);
  const std::string doc = Write(entry, source, 0, 0);
  // The first and the last occurrence being the same means that the default namespace is not
  // declared twice.
  EXPECT_EQ(doc.find("xmlns=\"http://www.w3.org/2005/Atom\""), doc.rfind("xmlns=\"http://www.w3.org/2005/Atom\""));
  EXPECT_NE(doc.find("<x:Name>Bob &amp; Co</x:Name>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<y:properties>"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("xmlns:d="), std::string::npos) << doc;
}

// One entry holds the special cases together: a category with no name, a link, nulls with and
// without a type, and a repeated property.
TEST(ODataAtomWriter, NullsCategoriesLinksAndCollections) {
  ODataEntry entry;
  ASSERT_EQ(entry.SetEntryXml(
                "<entry><category term=\"#\"/>"
                "<link rel=\"http://schemas.microsoft.com/ado/2007/08/dataservices/related/Orders\" title=\"Orders\""
                " href=\"C(1)/Orders\"/>"
                "<content><properties><Fax type=\"Edm.String\" null=\"true\"/><Phone null=\"true\"/>"
                "<Tag>a</Tag><Tag>b</Tag></properties></content></entry>"),
            0);
  XmlDomReader none;
  const std::string doc = Write(entry, none, 1, 1);
  EXPECT_EQ(doc.find("<category"), std::string::npos);  // "#" alone
  // The source link has no type attribute; the writer adds it.
  EXPECT_NE(doc.find("<link rel=\"http://schemas.microsoft.com/ado/2007/08/dataservices/related/Orders\""
                     " title=\"Orders\" href=\"C(1)/Orders\" type=\"application/atom+xml;type=entry\" />"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<d:Fax m:null=\"true\" />"), std::string::npos) << doc;  // its type went with the null
  EXPECT_NE(doc.find("<d:Phone m:null=\"true\" />"), std::string::npos) << doc;
  // Both Tag elements are kept, next to each other and in their source order.
  EXPECT_NE(doc.find("<d:Tag>a</d:Tag>\r\n   <d:Tag>b</d:Tag>"), std::string::npos) << doc;
  // The entry still holds its link; withLinks 0 merely leaves it out of the document.
  EXPECT_EQ(Write(entry, none, 0, 1).find("<link"), std::string::npos);
}

// Title, author and properties are written even when empty, whereas an empty id is left out
// altogether.
TEST(ODataAtomWriter, EmptyEntryAndRefusedNames) {
  ODataEntry entry;
  ASSERT_EQ(entry.SetEntryXml("<entry/>"), 0);
  XmlDomReader none;
  const std::string doc = Write(entry, none, 0, 1);
  EXPECT_NE(doc.find("<title type=\"text\" />"), std::string::npos);
  EXPECT_NE(doc.find("<author>\r\n  <name />\r\n </author>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<m:properties />"), std::string::npos) << doc;
  EXPECT_EQ(doc.find("<id>"), std::string::npos);

  ASSERT_EQ(entry.SetPropertyCount(1), 0);  // a property with an empty name
  int code = 0;
  // The refused name leaves the caller's output as it was, with no half-written document in it.
  EXPECT_EQ(Write(entry, none, 0, 1, &code), "unchanged");
  EXPECT_EQ(code, 906);
}

// Each value is the property's starting index, which tells the two equal names apart after
// sorting: "Name" from 0 and from 4 must end at 3 and 4 in that order. The order is by character
// code, so "b" comes after "Name". Keeping equal names in order matters for repeated properties,
// whose items would otherwise change places.
TEST(ODataAtomWriter, PropertiesAreSortedByNameKeepingEqualNamesInOrder) {
  LazyPointerArray<ODataEntryProperty> list;
  const char* names[] = {"Name", "Address/Street", "b", "Address/City", "Name", "A"};
  for (int i = 0; i < 6; ++i) {
    ODataEntryProperty* p = list.AppendNew();
    p->SetName(names[i]);
    p->SetValue(std::to_string(i).c_str());
  }
  ODataEntry::Sort(list);
  const char* order[] = {"A", "Address/City", "Address/Street", "Name", "Name", "b"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(list.At(i)->Name.Data(), order[i]);
  EXPECT_STREQ(list.At(3)->Value.Data(), "0");
  EXPECT_STREQ(list.At(4)->Value.Data(), "4");
}

}  // namespace
}  // namespace velquor
