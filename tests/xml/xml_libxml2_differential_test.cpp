// Differential test against libxml2 on the built document: for every element
// the expanded name, the attributes with prefix, namespace URI and value, the
// namespaces in scope and the text must be those of libxml2's tree. Files are
// read the way the component reads a file (encoding from the byte-order mark
// and the XML declaration), with PreserveWhitespace on so that text keeps its
// spaces; whitespace-only runs between markup are not text to either side.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "xml/xml_dom_reader.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::XmlFilesUnder;

bool AllSpace(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::string Str(const xmlChar* s) { return s != nullptr ? reinterpret_cast<const char*>(s) : ""; }

// ---- libxml2 ----

struct Libxml2Run {
  int namespaceErrors = 0;
  static void OnError(void* data, xmlErrorPtr error) {
    if (error != nullptr && error->domain == XML_FROM_NAMESPACE) ++static_cast<Libxml2Run*>(data)->namespaceErrors;
  }
};

void Libxml2Element(xmlNode* e, std::vector<std::string>& out) {
  out.push_back("S:" + (e->ns != nullptr ? Str(e->ns->href) + "|" : std::string()) + Str(e->name));
  for (xmlAttr* a = e->properties; a != nullptr; a = a->next) {
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    out.push_back(" @" + (a->ns != nullptr ? Str(a->ns->prefix) + ":" + Str(a->ns->href) + "|" : std::string()) +
                  Str(a->name) + "=" + Str(value));
    xmlFree(value);
  }
  // Namespaces in scope, outermost declaration first.
  std::vector<xmlNode*> chain;
  for (xmlNode* n = e; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) chain.push_back(n);
  std::string scope;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (xmlNs* ns = (*it)->nsDef; ns != nullptr; ns = ns->next) scope += " " + Str(ns->prefix) + "=" + Str(ns->href);
  }
  out.push_back(" N:" + scope);
  std::string text, whitespace;
  int textNodes = 0, otherNodes = 0;
  for (xmlNode* c = e->children; c != nullptr; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      const std::string run = Str(c->content);
      ++textNodes;
      if (!AllSpace(run)) text += run;
      else whitespace = run;
    } else {
      ++otherNodes;
    }
  }
  // An element holding nothing but whitespace keeps it as its text.
  if (text.empty() && textNodes == 1 && otherNodes == 0) text = whitespace;
  out.push_back(" T:" + text);
  for (xmlNode* c = e->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) Libxml2Element(c, out);
  }
  out.push_back("E");
}

// False when libxml2 refuses the document or finds a namespace error.
bool RunLibxml2(const std::string& path, std::vector<std::string>& out) {
  Libxml2Run run;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  xmlSetStructuredErrorFunc(&run, Libxml2Run::OnError);
  xmlDocPtr doc = xmlCtxtReadFile(ctxt, path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                                                                  XML_PARSE_NOWARNING);
  const bool ok = doc != nullptr && ctxt->wellFormed && run.namespaceErrors == 0;
  if (ok) Libxml2Element(xmlDocGetRootElement(doc), out);
  if (doc != nullptr) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  return ok;
}

// ---- ours ----

void OurElement(XmlCompactDom& d, uint32_t e, std::vector<std::string>& out) {
  d.SetCurrent(e);
  const std::string uri = d.GetNamespaceUri();
  out.push_back("S:" + (uri.empty() ? std::string() : uri + "|") + d.GetLocalName());
  for (uint32_t i = 0; i < d.GetAttributeCount(); ++i) {
    const std::string prefix = d.GetAttributePrefix(e, i);
    out.push_back(" @" + (prefix.empty() ? std::string() : prefix + ":" + d.GetAttributeNamespaceUri(e, i) + "|") +
                  d.GetAttributeName(e, i) + "=" + d.GetAttributeValueAt(e, i));
  }
  std::string scope;
  for (uint32_t i = 0; i < d.GetNamespaceCount(); ++i) {
    const uint32_t p = d.GetNamespaceDeclaration(i);
    scope += std::string(" ") + d.GetDeclarationPrefix(p) + "=" + d.GetDeclarationUri(p);
  }
  out.push_back(" N:" + scope);
  out.push_back(std::string(" T:") + d.GetText());
  uint32_t position = 0;
  for (uint32_t c = d.NextChildNode(e, 0, &position); c != 0; c = d.NextChildNode(e, c, &position)) {
    if (d.KindAt(c) == 'E') OurElement(d, c, out);
  }
  out.push_back("E");
}

int RunOurs(const std::string& path, std::vector<std::string>& out, std::string& error) {
  XmlDomReader reader;
  reader.parser.buildDom = 1;
  reader.parser.preserveWhitespace = 1;
  const int rc = reader.ParseFile(path.c_str());
  error = reader.lastErrorText.Data();
  if (rc == 0) OurElement(reader.parser.Document(), reader.parser.Document().Root(), out);
  return rc;
}

// Compares one file; false when it is not comparable (libxml2 refuses it, or
// its DTD declares entities or default attributes, which the parser does not read).
bool Compare(const std::string& path) {
  std::vector<std::string> expected;
  if (!RunLibxml2(path, expected)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string head(4096, '\0');
  head.resize(f != nullptr ? std::fread(&head[0], 1, head.size(), f) : 0);
  if (f != nullptr) std::fclose(f);
  if (head.find("<!ENTITY") != std::string::npos || head.find("<!ATTLIST") != std::string::npos) return false;
  std::vector<std::string> ours;
  std::string error;
  const int rc = RunOurs(path, ours, error);
  EXPECT_EQ(rc, 0) << path << ": " << error;
  if (rc != 0) return true;
  EXPECT_EQ(ours.size(), expected.size()) << path;
  for (size_t i = 0; i < std::min(ours.size(), expected.size()); ++i) {
    if (ours[i] != expected[i]) {
      ADD_FAILURE() << path << " line " << i << "\n ours:    " << ours[i] << "\n libxml2: " << expected[i];
      break;
    }
  }
  return true;
}

TEST(XmlLibxml2Differential, CopiedCorpusAndEncodings) {
  const std::vector<std::string> corpus = XmlFilesUnder(std::string(VELQUOR_TEST_DATA) + "/xml/corpus", 100);
  size_t compared = 0;
  for (const std::string& f : corpus) compared += Compare(f) ? 1 : 0;
  EXPECT_GE(compared, 10u);
  // The Japanese documents in UTF-8, UTF-16, Shift_JIS and EUC-JP and the
  // Latin ones in ISO-8859-1, windows-1252 and UTF-8 all compare.
  const std::vector<std::string> encodings = XmlFilesUnder(std::string(VELQUOR_TEST_DATA) + "/xml/encodings", 100);
  ASSERT_EQ(encodings.size(), 7u);
  for (const std::string& f : encodings) EXPECT_TRUE(Compare(f)) << f << " is not comparable";
}

// Line ends against libxml2: CR LF pairs and lone CRs in text, attribute
// values, CDATA sections and the whitespace between elements, beside the
// references &#13; and &#10; that stand for themselves; each CR of an item in
// turn is the last byte of the first 256 KiB piece in which the file is read
// and parsed, its LF (or the byte after it) the first of the next.
TEST(XmlLibxml2Differential, LineEndsAcrossTheFilePieces) {
  const std::string item =
      "<i a=\"1\r\n2\r3\" b=\"&#13;&#10;\">t\r\nu\rv&#13;w\r\n<![CDATA[c\r\nd\r]]>\r\n<e/>\r</i>\r\n";
  const std::string head = "<?xml version=\"1.0\"?>\r\n<r>\r\n";
  constexpr size_t kPiece = XmlParser::kInputSlice;
  char path[] = "/tmp/vqxmlcr.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  for (size_t cr = item.find('\r'); cr != std::string::npos; cr = item.find('\r', cr + 1)) {
    SCOPED_TRACE("the CR at byte " + std::to_string(cr) + " of the item ends the first piece");
    // Spaces after the head put the item's CR at the last byte of the piece.
    std::string doc = head + std::string((kPiece - 1 - head.size() - cr) % item.size(), ' ');
    while (doc.size() < 2 * kPiece + item.size()) doc += item;
    doc += "</r>\r\n";
    ASSERT_EQ(doc[kPiece - 1], '\r');
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(doc.data(), 1, doc.size(), f);
    std::fclose(f);
    EXPECT_TRUE(Compare(path)) << "libxml2 refuses the document";
  }
  std::remove(path);
}

TEST(XmlLibxml2Differential, InstalledDocuments) {
  const std::vector<std::string> files = XmlFilesUnder("/usr/share", 3000);
  if (files.empty()) GTEST_SKIP() << "no XML files under /usr/share";
  size_t compared = 0;
  for (const std::string& f : files) compared += Compare(f) ? 1 : 0;
  RecordProperty("compared", static_cast<int>(compared));
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace velquor
