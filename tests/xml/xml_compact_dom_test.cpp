// The record document: byte-exact layout, navigation, edits with offset
// shifting, cursors, and the DOM file with its validation on load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "xml/xml_parser.h"
#include "xml_recorder.h"

namespace velquor {
namespace {

using testing::ParseWhole;

// Builds expected record bytes field by field, independently of the document code.
class Records {
 public:
  // This and the adders below return the offset at which their record starts, since records refer
  // to one another by offset. Both strings end in a zero byte even when empty, so Prefix(0, "",
  // "") takes 8 + 4 + 2 = 14 bytes, padded to 16.
  uint32_t Prefix(uint32_t scopeEnd, const std::string& prefix, const std::string& uri) {
    return Add('P', {scopeEnd}, prefix + '\0' + uri + '\0');
  }
  // Twelve 4-byte fields follow the 8-byte header, so the name starts at byte 56. A one-letter
  // name ends at 58 and the record is padded to 60, which is why b at 92 has its attribute at 152.
  uint32_t Element(std::vector<uint32_t> fields, const std::string& name) { return Add('E', fields, name + '\0'); }
  // A prefix of 0 is the offset of the empty prefix record at the start of the buffer, so it
  // stands for an attribute without a prefix.
  uint32_t Attribute(uint32_t prefix, const std::string& name, const std::string& value) {
    return Add('A', {prefix}, name + '\0' + value + '\0');
  }
  uint32_t Text(const std::string& text) { return Add('T', {}, text + '\0'); }
  // Precedes the element it belongs to and holds how much of the parent's text stands before that
  // element.
  uint32_t Position(uint32_t at) { return Add('M', {at}, ""); }
  std::string bytes;

 private:
  // Lays out kind in byte 0, three zero bytes, the length in bytes 4 to 7, then the fields and the
  // strings, filled up to a multiple of 4 so that the next record starts aligned.
  uint32_t Add(char kind, const std::vector<uint32_t>& fields, const std::string& strings) {
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    std::string r(8, '\0');
    r[0] = kind;
    for (uint32_t f : fields) r += Le(f);
    r += strings;
    while (r.size() % 4) r += '\0';
    // Taken only after the padding, because the length must lead exactly to the next record: "hi"
    // needs 8 + 3 = 11 bytes and its length reads 12.
    const std::string len = Le(static_cast<uint32_t>(r.size()));
    r.replace(4, 4, len);
    bytes += r;
    return at;
  }
  // Writes the low byte first by shifting, so the expected bytes do not depend on the byte order
  // of the machine: 252 becomes FC 00 00 00.
  static std::string Le(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  }
};

// Passes the size along, as the records are full of zero bytes at which a plain C string would
// end.
std::string Buffer(const XmlCompactDom& d) { return std::string(d.Data(), d.Size()); }

// The tests below use the offsets this text leads to: p's declaration at 16, a at 32, b at 92, c's
// position record at 168, c at 180 and the text at 240, 252 bytes in all. Any change here moves
// them.
const char kExample[] = "<a xmlns:p=\"u\"><p:b x=\"1\"/>hi<c/></a>";

class ExampleDom : public ::testing::Test {
 protected:
  void SetUp() override {
    parser.buildDom = 1;
    ASSERT_EQ(ParseWhole(parser, kExample), 0);
  }
  XmlParser parser;
  // Must stay below parser, from which it is initialised. It refers to the parser's own document,
  // so edits through d are what the parser's paths see.
  XmlCompactDom& d = parser.Document();
};

// The buffer is never without its first record, so offset 0 can never be an element. That lets 0
// serve as "none" for the root and the first node, and names read there are empty.
TEST(XmlCompactDomLayout, EmptyDocumentHoldsOnlyThePrefixRecord) {
  XmlCompactDom d;
  Records r;
  r.Prefix(0, "", "");
  EXPECT_EQ(Buffer(d), r.bytes);
  EXPECT_EQ(d.Size(), 16u);
  EXPECT_EQ(d.Current(), 0u);
  EXPECT_EQ(d.Root(), 0u);
  EXPECT_EQ(d.FirstNode(), 0u);
  EXPECT_STREQ(d.GetQualifiedName(), "");
}

TEST_F(ExampleDom, ByteExactRecords) {
  // fields after the header of an element: subtree end, child count, parent,
  // prefix record, namespace count, declarations start, attribute count, text
  // record, subtree start, subtree end in input, contents start, contents end.
  // The text "hi" stands between b and c: c's position record says so.
  Records r;
  r.Prefix(0, "", "");
  // The scope end is the size of the whole buffer, because p is declared on the root and holds up
  // to the last record.
  const uint32_t p = r.Prefix(252, "p", "u");
  // The input positions count bytes of kExample: a spans 0 to 37, its start tag ends at 15 and its
  // end tag begins at 33. The text record at 240 comes after both children.
  const uint32_t a = r.Element({252, 2, 0, 0, 1, 16, 0, 240, 0, 37, 15, 33}, "a");
  // A child count of 0xFFFFFFFF marks an element without children. The namespace count covers
  // declarations in scope, here p from a, while the declarations start is b's own offset because b
  // declares none. An empty element has its contents start (27) after its contents end (15).
  const uint32_t b = r.Element({168, 0xFFFFFFFF, 32, 16, 1, 92, 1, 0, 15, 27, 27, 15}, "b");
  r.Attribute(0, "x", "1");
  const uint32_t m = r.Position(2);
  const uint32_t c = r.Element({240, 0xFFFFFFFF, 32, 0, 1, 180, 0, 0, 29, 33, 33, 29}, "c");
  const uint32_t t = r.Text("hi");
  EXPECT_EQ(p, 16u);
  EXPECT_EQ(a, 32u);
  EXPECT_EQ(b, 92u);
  EXPECT_EQ(m, 168u);
  EXPECT_EQ(c, 180u);
  EXPECT_EQ(t, 240u);
  EXPECT_EQ(Buffer(d), r.bytes);
  EXPECT_EQ(d.Root(), 32u);
  EXPECT_EQ(d.FirstNode(), 32u);
  EXPECT_EQ(d.CountTopLevelElements(), 1u);
}

// Misses by name or of the parent give 208, misses by position 207. Positions in MoveToChild count
// from 1, but indexes of the GetChild and attribute readers count from 0.
TEST_F(ExampleDom, ReadingAndNavigation) {
  // With the current position at 0 the step looks among the root's children, as finding p:b here
  // shows.
  d.SetCurrent(0);
  ASSERT_EQ(d.MoveToChildByName("p:b", 1, nullptr, nullptr), 0);
  EXPECT_STREQ(d.GetQualifiedName(), "p:b");
  // The expanded name is the namespace URI with the local name directly behind it, no separator
  // between: "u" and "b" give "ub".
  EXPECT_STREQ(d.GetExpandedName(), "ub");
  EXPECT_STREQ(d.GetNamespaceUri(), "u");
  EXPECT_STREQ(d.GetParentName(), "a");
  EXPECT_STREQ(d.GetAttributeName(d.Current(), 0), "x");
  EXPECT_STREQ(d.GetAttributeValue(0), "1");
  EXPECT_STREQ(d.GetAttributeValue(1), "");
  ASSERT_EQ(d.GetNamespaceCount(), 1u);
  EXPECT_STREQ(d.GetDeclarationPrefix(d.GetNamespaceDeclaration(0)), "p");
  // An index past the last declaration gives 0, the offset of the empty prefix record.
  EXPECT_EQ(d.GetNamespaceDeclaration(1), 0u);
  for (const char* name : {"p:b", "b", "ub"}) {
    d.SetCurrent(d.Root());
    EXPECT_EQ(d.MoveToChildByName(name, 1, nullptr, nullptr), 0) << name;
    EXPECT_STREQ(d.GetLocalName(), "b");
  }
  d.SetCurrent(d.Root());
  EXPECT_EQ(d.MoveToChildByName("b", 1, "x", "1"), 0);
  d.SetCurrent(d.Root());
  // A failed move leaves the current element where it was: the steps from here to MoveToChild(2,
  // true) all start from the root without setting it again.
  EXPECT_EQ(d.MoveToChildByName("b", 1, "x", "2"), 208);
  EXPECT_EQ(d.MoveToChildByName("z", 1, nullptr, nullptr), 208);
  EXPECT_EQ(d.MoveToChild(3, true), 207);
  EXPECT_EQ(d.MoveToChild(0, true), 207);
  ASSERT_EQ(d.MoveToChild(2, true), 0);
  EXPECT_STREQ(d.GetLocalName(), "c");
  EXPECT_EQ(d.MoveToNextSibling(true), 207);  // a's text record follows c
  ASSERT_EQ(d.MoveToParent(), 0);
  EXPECT_STREQ(d.GetText(), "hi");
  EXPECT_EQ(d.MoveToParent(), 208);
  EXPECT_EQ(d.GetChildCount(), 2u);
  EXPECT_STREQ(d.GetChildQualifiedName(0), "p:b");
  EXPECT_STREQ(d.GetChildNamespaceUri(0), "u");
  EXPECT_STREQ(d.GetChildPrefix(0), "p");
  EXPECT_STREQ(d.GetChildText(1), "");
  // Past the last child the result is null, unlike the empty string that a child without text
  // gives.
  EXPECT_EQ(d.GetChildText(2), nullptr);
  // The child readers above look at children without moving to them.
  EXPECT_EQ(d.Current(), d.Root());
}

// Follows the offsets by hand: "hello" needs 8 + 6 = 14 bytes, padded to 16, so b's subtree grows
// from 168 to 184. "x" needs 10, padded to 12, so everything behind it moves down by 4.
TEST_F(ExampleDom, SetTextInsertsThenShrinksInPlace) {
  d.SetCurrent(d.Root());
  ASSERT_EQ(d.MoveToChild(1, true), 0);
  const uint32_t b = d.Current();
  ASSERT_EQ(d.SetText("hello"), 0);
  // The text record goes right after b's attribute record.
  EXPECT_EQ(d.KindAt(168), 'T');
  EXPECT_EQ(d.FieldAt(b, XmlCompactDom::kTextRecord), 168u);
  EXPECT_EQ(d.FieldAt(b, XmlCompactDom::kSubtreeEnd), 184u);
  const uint32_t sizeAfterInsert = d.Size();
  ASSERT_EQ(d.SetText("x"), 0);
  EXPECT_EQ(d.Size(), sizeAfterInsert - 4);
  EXPECT_STREQ(d.GetText(), "x");
  EXPECT_EQ(d.Validate(), 0);
  // Navigation still works after the records moved down by 4 bytes.
  ASSERT_EQ(d.MoveToNextSibling(true), 0);
  EXPECT_STREQ(d.GetLocalName(), "c");
  ASSERT_EQ(d.MoveToParent(), 0);
  EXPECT_STREQ(d.GetText(), "hi");
  ASSERT_EQ(d.SetText("a much longer text than before"), 0);
  EXPECT_STREQ(d.GetText(), "a much longer text than before");
  EXPECT_EQ(d.Validate(), 0);
  // a's text record is the last in the buffer, so its growth must reach both ends that lie at the
  // buffer's end: the scope of p and the subtree of the root.
  EXPECT_EQ(d.FieldAt(16, XmlCompactDom::kScopeEnd), d.Size());
  EXPECT_EQ(d.FieldAt(d.Root(), XmlCompactDom::kSubtreeEnd), d.Size());
}

TEST_F(ExampleDom, InsertedTextStaysOutsideTheLastChild) {
  // c is the last child and a's text record follows it; insert text into an
  // element whose last child ends where the new record goes.
  XmlParser p2;
  p2.buildDom = 1;
  ASSERT_EQ(ParseWhole(p2, "<r><a><b/></a><z/></r>"), 0);
  XmlCompactDom& doc = p2.Document();
  doc.SetCurrent(doc.Root());
  ASSERT_EQ(doc.MoveToChild(1, true), 0);
  const uint32_t a = doc.Current();
  ASSERT_EQ(doc.SetText("t"), 0);
  ASSERT_EQ(doc.MoveToChild(1, true), 0);
  const uint32_t b = doc.Current();
  // b's subtree still ends before a's new text record.
  EXPECT_EQ(doc.FieldAt(b, XmlCompactDom::kSubtreeEnd), doc.FieldAt(a, XmlCompactDom::kTextRecord));
  doc.SetCurrent(a);
  // Removal takes the records up to b's subtree end. Had that end moved along with the insertion,
  // the text "t" of a would go with b.
  ASSERT_EQ(doc.RemoveNode(b), 0);
  EXPECT_STREQ(doc.GetText(), "t");
  EXPECT_EQ(doc.GetChildCount(), 0u);
  ASSERT_EQ(doc.MoveToNextSibling(true), 0);
  EXPECT_STREQ(doc.GetLocalName(), "z");
  EXPECT_EQ(doc.Validate(), 0);
}

TEST(XmlCompactDomEdit, RemoveNodeAndRemoveAll) {
  XmlParser parser;
  parser.buildDom = 1;
  parser.preserveAll = 1;
  ASSERT_EQ(ParseWhole(parser, "<r xmlns:q='n'>x<a/><!--c--><q:b k='v'><i/></q:b><c xmlns='d'/>y</r>"), 0);
  XmlCompactDom& d = parser.Document();
  d.SetCurrent(d.Root());
  // Only elements are counted, although preserveAll keeps the comment as a node between a and q:b.
  ASSERT_EQ(d.GetChildCount(), 3u);
  ASSERT_EQ(d.MoveToChildByName("q:b", 1, nullptr, nullptr), 0);
  const uint32_t b = d.Current();
  d.SetCurrent(d.Root());
  ASSERT_EQ(d.RemoveNode(b), 0);
  EXPECT_EQ(d.GetChildCount(), 2u);
  EXPECT_STREQ(d.GetChildQualifiedName(1), "c");
  EXPECT_STREQ(d.GetChildNamespaceUri(1), "d");
  EXPECT_STREQ(d.GetText(), "xy");
  EXPECT_EQ(d.Validate(), 0);
  ASSERT_EQ(d.MoveToChild(2, true), 0);
  // Declarations run from the outermost element inwards: q from r first, then the default
  // namespace that c declares itself. Both must still be found after the removal has moved c's
  // records.
  ASSERT_EQ(d.GetNamespaceCount(), 2u);
  EXPECT_STREQ(d.GetDeclarationUri(d.GetNamespaceDeclaration(0)), "n");
  EXPECT_STREQ(d.GetDeclarationUri(d.GetNamespaceDeclaration(1)), "d");
  d.SetCurrent(d.Root());
  EXPECT_EQ(d.RemoveNode(d.Root()), 432);  // not a child of the current element
  // 0 in place of a node removes all children of the current element and leaves its text.
  ASSERT_EQ(d.RemoveNode(0), 0);
  EXPECT_EQ(d.GetChildCount(), 0u);
  EXPECT_STREQ(d.GetText(), "xy");
  // With false, nodes other than elements count too, so a miss here shows that the comment went
  // with the elements.
  EXPECT_EQ(d.MoveToChild(1, false), 207);
  EXPECT_EQ(d.RemoveNode(0), 0);  // nothing left to remove
  EXPECT_EQ(d.Validate(), 0);
}

// A cursor moves by filling another cursor, so the one it starts from stays where it is.
TEST(XmlCompactDomCursor, Operations) {
  XmlParser parser;
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, "<r><a k='1'>t</a><b><c/></b><a k='2'/></r>"), 0);
  XmlCompactDom& d = parser.Document();
  // At offset 0 the cursor stands on the document, kind 'D', yet ChildByName and SelectPath start
  // among the root element's children.
  XmlDomCursor top(&d, 0, 0);
  EXPECT_EQ(top.GetKind(), 'D');
  EXPECT_EQ(top.IsTop(), 1);
  XmlDomCursor a, c, next, parent;
  ASSERT_EQ(top.ChildByName("a", &a), 0);
  EXPECT_EQ(a.GetKind(), 'E');
  EXPECT_STREQ(a.GetText(), "t");
  EXPECT_STREQ(a.FindAttribute("k"), "1");
  EXPECT_STREQ(a.FindAttribute("K"), "");
  EXPECT_EQ(a.IsTop(), 0);
  ASSERT_EQ(top.SelectPath("b//c", &c), 0);
  EXPECT_STREQ(c.GetLocalName(), "c");
  EXPECT_EQ(top.SelectPath("b/x", &c), 208);
  EXPECT_STREQ(c.GetLocalName(), "c");  // unchanged on failure
  ASSERT_EQ(a.NextSibling(&next, true), 0);
  EXPECT_STREQ(next.GetLocalName(), "b");
  ASSERT_EQ(next.Parent(&parent), 0);
  // The root element counts as top just like the document cursor.
  EXPECT_EQ(parent.IsTop(), 1);
  EXPECT_EQ(parent.GetChildCount(), 3u);
  EXPECT_EQ(top.HasChild("b"), 1);
  EXPECT_EQ(top.HasChild("z"), 0);
  LazyPointerArray<XmlDomCursor> list;
  ASSERT_EQ(parent.FindChildren("a", &list), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.At(1)->FindAttribute("k"), "2");
  XmlDomCursor first;
  // No first child is no failure: the call gives 0 and hands back an empty cursor.
  ASSERT_EQ(c.FirstChild(&first, true), 0);
  EXPECT_TRUE(first.IsEmpty());
  // The clone is a separate heap object that the caller has to delete.
  XmlDomCursor* clone = a.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetLocalName(), "a");
  delete clone;
  EXPECT_EQ(parent.RemoveChild(XmlDomCursor()), 432);  // an empty cursor removes nothing
  EXPECT_EQ(parent.GetChildCount(), 3u);
  // next stands on b and c on b's child, so neither may be used once b is removed.
  ASSERT_EQ(parent.RemoveChild(next), 0);
  EXPECT_EQ(parent.GetChildCount(), 2u);
  ASSERT_EQ(parent.RemoveChildren(), 0);
  EXPECT_EQ(parent.GetChildCount(), 0u);
}

// A name of this process's own: ctest runs test cases as parallel processes.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + std::to_string(getpid()) + "_" + name;
}

std::string SaveBytes(const XmlCompactDom& d) {
  const std::string path = TempPath("velquor_dom_save.bin");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(d.SaveToFile(f), 0);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  std::remove(path.c_str());
  return bytes;
}

// Hands back the load's own result instead of checking it, so that the damaged files can be
// compared with their expected codes. The file is opened again so that the load reads from its
// start.
int LoadBytes(XmlCompactDom& d, const std::string& bytes) {
  const std::string path = TempPath("velquor_dom_load.bin");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  const int rc = d.LoadFromFile(f);
  std::fclose(f);
  std::remove(path.c_str());
  return rc;
}

// The prefix "xml" needs no declaration and gets no record: what its users
// hold for a prefix record reads as "xml" and its namespace through edits
// and the DOM file, and a document that holds a record for it (as documents
// written before did) reads the same.
TEST(XmlCompactDomEdit, XmlPrefixHasNoRecord) {
  const char* const kXml = "http://www.w3.org/XML/1998/namespace";
  XmlParser parser;
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, "<r><a xml:lang='en'/><b xml:lang='de' xml:space='preserve'><c/></b></r>"), 0);
  XmlCompactDom& d = parser.Document();
  // Starts at 16, just past the empty prefix record, which is itself of kind 'P', and steps from
  // record to record by length.
  for (uint32_t r = 16; r < d.Size(); r += d.FieldAt(r, XmlCompactDom::kLength)) EXPECT_NE(d.KindAt(r), 'P') << r;
  d.SetCurrent(d.Root());
  ASSERT_EQ(d.MoveToChildByName("a", 1, nullptr, nullptr), 0);
  const uint32_t a = d.Current();
  d.SetCurrent(d.Root());
  // a stands before b, so b's records move down and the offsets in them are shifted. What b's
  // attributes hold for "xml" must not be shifted with them.
  ASSERT_EQ(d.RemoveNode(a), 0);
  const std::string file = SaveBytes(d);
  XmlParser other;
  ASSERT_EQ(LoadBytes(other.Document(), file), 0);
  for (XmlParser* p : {&parser, &other}) {
    XmlCompactDom& doc = p->Document();
    EXPECT_EQ(doc.Validate(), 0);
    ASSERT_EQ(p->SetXPath("/r/b", 1), 0);
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_STREQ(doc.GetAttributePrefix(doc.Current(), i), "xml");
      EXPECT_STREQ(doc.GetAttributeNamespaceUri(doc.Current(), i), kXml);
    }
    EXPECT_TRUE(doc.AttributeNameIs(doc.Current(), 1, "xml:space"));
    EXPECT_EQ(p->SetXPath("/r/b[@xml:lang='de']/c", 1), 0);
  }
  // <r xml:lang="en"/> with a record for the prefix.
  Records r;
  r.Prefix(0, "", "");
  const uint32_t prefix = r.Prefix(0, "xml", kXml);
  // The record refers to the declaration by its offset through the attribute below. Its subtree
  // end is left at 0, as is the scope end of both prefix records, and the load accepts that.
  const uint32_t root = r.Element({0, 0xFFFFFFFF, 0, 0, 0, 16, 1, 0, 0, 0, 0, 0}, "r");
  r.Attribute(prefix, "lang", "en");
  // Builds the 6-byte file header: the two mark bytes, then the root's offset with the low byte
  // first.
  std::string old = "\x07\x01";
  for (int k = 0; k < 4; ++k) old += static_cast<char>(root >> (8 * k));
  old += r.bytes;
  XmlParser loaded;
  ASSERT_EQ(LoadBytes(loaded.Document(), old), 0);
  ASSERT_EQ(loaded.SetXPath("/r", 1), 0);
  EXPECT_STREQ(loaded.Document().GetAttributePrefix(loaded.Document().Current(), 0), "xml");
  EXPECT_STREQ(loaded.Document().GetAttributeNamespaceUri(loaded.Document().Current(), 0), kXml);
}

TEST_F(ExampleDom, DomFileRoundTrip) {
  const std::string file = SaveBytes(d);
  ASSERT_EQ(file.size(), d.Size() + 6);
  // The root offset 32 is written as 20 00 00 00. The explicit length 6 is needed because the
  // literal contains zero bytes.
  EXPECT_EQ(file.substr(0, 6), std::string("\x07\x01\x20\x00\x00\x00", 6));
  XmlParser other;
  XmlCompactDom& loaded = other.Document();
  ASSERT_EQ(LoadBytes(loaded, file), 0);
  EXPECT_EQ(Buffer(loaded), Buffer(d));
  EXPECT_EQ(loaded.Root(), d.Root());
  // The current position is not part of the file, so a loaded document starts at 0.
  EXPECT_EQ(loaded.Current(), 0u);
  EXPECT_EQ(other.SetXPath("/a/p:b", 1), 0);
  EXPECT_STREQ(other.GetAttributeValue(0), "1");
  EXPECT_EQ(other.SetXPath("/a/c", 1), 0);
  // Loading from memory gives the same document.
  XmlCompactDom fromMemory;
  ASSERT_EQ(fromMemory.LoadFromBytes(reinterpret_cast<const unsigned char*>(file.data()),
                                     static_cast<uint32_t>(file.size())),
            0);
  EXPECT_EQ(Buffer(fromMemory), Buffer(d));
}

TEST_F(ExampleDom, DamagedDomFilesAreRefused) {
  const std::string good = SaveBytes(d);
  // Works on a copy of the bytes, so every case damages one place in an otherwise good file.
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  // Record offsets count from behind the 6-byte file header.
  const size_t body = 6;
  struct Damage {
    const char* name;
    std::string bytes;
    int code;
  };
  // Places are header size + record + field: body + 92 + 16 is b's parent, body + 32 + 36 is a's
  // text record. The subtree end 95 falls inside b, where no record starts. Fewer than 6 bytes
  // give -1, and a full header with wrong contents gives -2.
  const Damage cases[] = {
      {"five bytes", good.substr(0, 5), -1},
      {"wrong mark", "\x07\x02" + good.substr(2), -2},
      {"header only", good.substr(0, 6), -2},
      {"truncated record", good.substr(0, good.size() - 4), -2},
      {"root not an element", put32(good, 2, 16), -2},
      {"root outside", put32(good, 2, 100000), -2},
      {"record length zero", put32(good, body + 32 + 4, 0), -2},
      {"record length beyond the end", put32(good, body + 32 + 4, 10000), -2},
      {"unknown kind", [&] { std::string s = good; s[body + 92] = 'Z'; return s; }(), -2},
      {"parent not an element", put32(good, body + 92 + 16, 16), -2},
      {"parent after the child", put32(good, body + 32 + 16, 92), -2},
      {"prefix record not a prefix", put32(good, body + 92 + 20, 32), -2},
      {"text record not text", put32(good, body + 32 + 36, 92), -2},
      {"subtree end inside a record", put32(good, body + 32 + 8, 95), -2},
      {"subtree end beyond the buffer", put32(good, body + 32 + 8, 5000), -2},
      {"attribute count too large", put32(good, body + 92 + 32, 7), -2},
      {"declarations start inside a record", put32(good, body + 92 + 28, 93), -2},
      {"scope end inside a record", put32(good, body + 16 + 8, 17), -2},
      {"string without terminator", [&] { std::string s = good; s[body + 240 + 10] = 'x'; s[body + 240 + 11] = 'x'; return s; }(), -2},
      {"first record not the empty prefix", [&] { std::string s = good; s[body + 12] = 'q'; return s; }(), -2},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    XmlParser other;
    EXPECT_EQ(LoadBytes(other.Document(), c.bytes), c.code);
    EXPECT_EQ(other.Document().Size(), 16u);  // refused: the document is empty
    // Without a loaded tree a path fails with 210, not with the 207 or 208 of a step that finds
    // nothing.
    EXPECT_EQ(other.SetXPath("/a", 1), 210);
  }
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

TEST(XmlCompactDomEdit, EditsOfADocumentWhoseParseFailed) {
  // The inner element is still open when the parse fails; removing the
  // children must not take the parent's text record with them.
  XmlParser parser;
  parser.buildDom = 1;
  // The parse reports 204 but keeps what it has read, so the root can still be found, edited and
  // validated.
  EXPECT_EQ(testing::ParseWhole(parser, "<a><b/><c>text<d ^>"), 204);
  XmlCompactDom& d = parser.Document();
  d.SetCurrent(d.Root());
  ASSERT_EQ(d.SetText("t"), 0);
  EXPECT_EQ(d.Validate(), 0);
  ASSERT_EQ(d.RemoveNode(0), 0);
  EXPECT_EQ(d.Validate(), 0);
  EXPECT_STREQ(d.GetText(), "t");
  EXPECT_EQ(d.GetChildCount(), 0u);
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

TEST(XmlCompactDomLayout, PreserveAllKeepsCommentsAndInstructions) {
  // The instruction before the root is kept even with buildDom off. The nodes inside the root are
  // looked at only with it on.
  for (int buildDom : {0, 1}) {
    XmlParser parser;
    parser.buildDom = static_cast<uint8_t>(buildDom);
    parser.preserveAll = 1;
    ASSERT_EQ(testing::ParseWhole(parser, "<?p top?><r><?q inner?><!--c--><a/></r>"), 0);
    XmlCompactDom& d = parser.Document();
    EXPECT_EQ(d.Validate(), 0) << buildDom;
    EXPECT_EQ(d.KindAt(d.FirstNode()), 'I');
    // An instruction is stored as one string, its target and data together.
    EXPECT_STREQ(d.Data() + d.FirstNode() + XmlCompactDom::kNodeText, "p top");
    if (buildDom) {
      d.SetCurrent(d.Root());
      // Counting every node, the instruction is child 1, the comment 2 and a 3. Counting elements
      // only, as further down, a is child 1.
      ASSERT_EQ(d.MoveToChild(2, false), 0);
      EXPECT_EQ(d.KindAt(d.Current()), 'C');
      EXPECT_EQ(d.FieldAt(d.Current(), XmlCompactDom::kParent), d.Root());
      ASSERT_EQ(d.MoveToNextSibling(false), 0);
      EXPECT_STREQ(d.GetLocalName(), "a");
      ASSERT_EQ(d.MoveToParent(), 0);
      ASSERT_EQ(d.MoveToChild(1, true), 0);
      EXPECT_STREQ(d.GetLocalName(), "a");
    }
  }
}

}  // namespace
}  // namespace velquor
