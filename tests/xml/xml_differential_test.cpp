// Differential test against libexpat: on well-formed documents both parsers
// must report the same elements, attributes, namespaces, text and comments.
// Text is compared as the concatenation of the pieces between two markup
// events (the parser splits text at references and line feeds); line ends
// and attribute whitespace must come normalised the way XML prescribes.
#include <dirent.h>
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "xml/xml_parser.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::XmlFilesUnder;

// The event view both parsers are reduced to.
struct Trace {
  // Entries are tagged S:, E:, T: or C: for start, end, text and comment, so two traces can be
  // compared string by string.
  std::vector<std::string> lines;
  std::string text;
  // Is 0 outside the root element, where text and comments are dropped and not compared.
  int depth = 0;
  // Clears the text even when it records nothing, so white space before the root cannot leak into
  // the first element. Start calls it before raising depth and End before lowering it, so text is
  // judged by the element it stands in.
  void FlushText() {
    if (!text.empty() && depth > 0) lines.push_back("T:" + text);
    text.clear();
  }
  // Attributes keep the order in which the parser reported them, so a difference in order counts
  // as a mismatch. An entry looks like "S:item a=1 b=2".
  void Start(const std::string& name, const std::vector<std::string>& attributes) {
    FlushText();
    std::string line = "S:" + name;
    for (const std::string& a : attributes) line += " " + a;
    lines.push_back(line);
    ++depth;
  }
  void End(const std::string& name) {
    FlushText();
    lines.push_back("E:" + name);
    --depth;
  }
  void Comment(const std::string& c) {
    FlushText();
    if (depth > 0) lines.push_back("C:" + c);
  }
};

// Joins with the same \x01 separator that is given to XML_ParserCreateNS, so both parsers yield
// equal names. A name without a namespace stays plain, with no leading separator.
std::string ExpandedName(const char* uri, const char* local) {
  return *uri ? std::string(uri) + "\x01" + local : std::string(local);
}

// ---- expat ----

struct ExpatRun {
  Trace trace;
  // atts alternates names and values and ends with a null pointer, hence the step of 2. The names
  // already arrive in expanded form.
  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<ExpatRun*>(data);
    std::vector<std::string> attributes;
    for (int i = 0; atts[i] != nullptr; i += 2) {
      attributes.push_back(std::string(atts[i]) + "=" + atts[i + 1]);
    }
    self->trace.Start(name, attributes);
  }
  static void XMLCALL OnEnd(void* data, const XML_Char* name) { static_cast<ExpatRun*>(data)->trace.End(name); }
  // s is not null-terminated, so the length must be used.
  static void XMLCALL OnText(void* data, const XML_Char* s, int len) {
    static_cast<ExpatRun*>(data)->trace.text.append(s, static_cast<size_t>(len));
  }
  static void XMLCALL OnComment(void* data, const XML_Char* s) { static_cast<ExpatRun*>(data)->trace.Comment(s); }
};

// Returns whether expat accepts the document as well-formed; Compare uses this to decide what is
// compared at all. The trace is copied out even on failure.
bool RunExpat(const std::string& doc, Trace* out) {
  XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
  ExpatRun run;
  XML_SetUserData(p, &run);
  XML_SetElementHandler(p, ExpatRun::OnStart, ExpatRun::OnEnd);
  XML_SetCharacterDataHandler(p, ExpatRun::OnText);
  XML_SetCommentHandler(p, ExpatRun::OnComment);
  // The whole document goes in as one buffer, and the final 1 marks it as the last, so an
  // unfinished document is an error.
  const bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  *out = run.trace;
  return ok;
}

// ---- our parser, fed the way the stream reader feeds a file ----

struct OurRun : XmlSaxHandler {
  // Must be set before the first chunk is fed, because StartElement gets its attributes from the
  // parser and not from its arguments.
  XmlParser* parser = nullptr;
  Trace trace;
  int Characters(const char* t) override {
    trace.text += t;
    return 0;
  }
  // Joined to the text because expat reports such white space as ordinary character data.
  int IgnorableWhitespace(const char* t) override {
    trace.text += t;
    return 0;
  }
  // Only CDATA counts as text, matching expat, which passes it to the character data handler.
  // Other sections, such as a DOCTYPE, have no counterpart in the trace.
  int SpecialSection(const char* section, const char* t) override {
    if (std::string(section) == "CDATA") trace.text += t;
    return 0;
  }
  int Comment(const char* t) override {
    trace.Comment(t);
    return 0;
  }
  int StartElement(const char* uri, const char* local, const char*, int) override {
    std::vector<std::string> attributes;
    for (uint32_t i = 0; i < parser->GetAttributeCount(); ++i) {
      attributes.push_back(ExpandedName(parser->GetAttributeNamespace(i), parser->GetAttributeName(i)) + "=" +
                           parser->GetAttributeValue(i));
    }
    trace.Start(ExpandedName(uri, local), attributes);
    return 0;
  }
  int EndElement(const char* uri, const char* local, const char*, int) override {
    trace.End(ExpandedName(uri, local));
    return 0;
  }
};

// Detects a byte-order mark or a UTF-16 "<?", then feeds byte by byte up to
// the first '>' (so that the XML declaration is applied) and the rest in
// chunks of 4096 bytes.
int RunOurs(const std::string& doc, Trace* out, std::string* error) {
  XmlParser parser;
  OurRun run;
  run.parser = &parser;
  parser.handler = &run;
  parser.stringProcessingOptions = 1;
  parser.Clear();
  // Counts the bytes consumed. A byte-order mark is skipped, but a UTF-16 "<?" recognised without
  // a mark is content and is fed from offset 0.
  size_t used = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(doc.data());
  if (doc.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    parser.SetEncoding("UTF-8");
    used = 3;
  } else if (doc.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    parser.SetEncoding("UTF-16BE");
    used = 2;
  } else if (doc.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    parser.SetEncoding("UTF-16LE");
    used = 2;
  } else if (doc.size() >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?') {
    parser.SetEncoding("UTF-16BE");
  } else if (doc.size() >= 4 && b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0) {
    parser.SetEncoding("UTF-16LE");
  } else {
    parser.SetEncoding("UTF-8");
  }
  int rc = 0;
  for (; used < doc.size() && rc == 0; ++used) {
    rc = parser.AppendAndProcess(doc.data() + used, 1);
    if (doc[used] == '>') {
      // The break bypasses the loop's own increment, so the '>' just fed is stepped over here. In
      // UTF-16LE its second byte, a zero, then goes out with the first large chunk.
      ++used;
      break;
    }
  }
  for (; used < doc.size() && rc == 0; used += 4096) {
    // The last chunk is cut to what is left: 5000 remaining bytes go as 4096 and then 904.
    rc = parser.AppendAndProcess(doc.data() + used, static_cast<uint32_t>(std::min<size_t>(4096, doc.size() - used)));
  }
  if (rc == 0) rc = parser.FinishParse(1);
  *error = parser.ErrorText();
  *out = run.trace;
  return rc;
}

// Binary mode keeps \r\n as it is, which the line-end comparison needs. A file that cannot be
// opened gives an empty string, which expat rejects, so Compare passes over it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Documents outside what the parser claims to read: a DTD that declares
// entities or default attributes.
bool Comparable(const std::string& doc) {
  return doc.find("<!ENTITY") == std::string::npos && doc.find("<!ATTLIST") == std::string::npos;
}

// Compares one document; returns false when it is not a comparable one.
bool Compare(const std::string& name, const std::string& doc) {
  Trace expat;
  // Expat acts as the judge: a document it rejects is not held against our parser.
  if (!RunExpat(doc, &expat) || !Comparable(doc)) return false;
  Trace ours;
  std::string error;
  const int rc = RunOurs(doc, &ours, &error);
  EXPECT_EQ(rc, 0) << name << ": " << error;
  // Still true, because the document was comparable; the failure has already been recorded by the
  // expectation above.
  if (rc != 0) return true;
  // A different number of events does not end the comparison, so the loop can still show where the
  // traces first part.
  EXPECT_EQ(ours.lines.size(), expat.lines.size()) << name;
  for (size_t i = 0; i < std::min(ours.lines.size(), expat.lines.size()); ++i) {
    if (ours.lines[i] != expat.lines[i]) {
      ADD_FAILURE() << name << " event " << i << "\n ours:  " << ours.lines[i] << "\n expat: " << expat.lines[i];
      // Only the first difference is reported, since one missing event would shift all that
      // follow.
      break;
    }
  }
  return true;
}

TEST(XmlDifferential, CopiedCorpus) {
  const std::vector<std::string> files = XmlFilesUnder(std::string(VELQUOR_TEST_DATA) + "/xml/corpus", 100);
  ASSERT_GE(files.size(), 10u);
  size_t compared = 0;
  for (const std::string& f : files) compared += Compare(f, ReadFile(f)) ? 1 : 0;
  // Guards against a test that passes because Compare turned nearly every file away.
  EXPECT_GE(compared, 10u);
}

TEST(XmlDifferential, InstalledDocuments) {
  const std::vector<std::string> files = XmlFilesUnder("/usr/share", 3000);
  // What is installed depends on the machine, so an empty list skips the test and does not fail
  // it.
  if (files.empty()) GTEST_SKIP() << "no XML files under /usr/share";
  size_t compared = 0;
  for (const std::string& f : files) compared += Compare(f, ReadFile(f)) ? 1 : 0;
  RecordProperty("compared", static_cast<int>(compared));
  EXPECT_GT(compared, 0u);
}

// ---- generated documents ----

class Generator {
 public:
  // The seed fixes the random sequence, so a failure named "generated 17" can be repeated with
  // Generator(17).
  explicit Generator(uint32_t seed) : rng_(seed) {}
  std::string Document() {
    std::string out;
    if (Pick(2)) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (Pick(3) == 0) out += "<!-- head -->\n";
    Element(out, 0);
    if (Pick(2)) out += "\n<!-- tail -->";
    return out;
  }

 private:
  // Gives 0 to n - 1, so Pick(2) is an even choice and Pick(4) == 0 holds about one time in four.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::string Name() {
    static const char* names[] = {"a", "item", "x-y", "long.name", "_u", "n9", "Data", "b"};
    return names[Pick(8)];
  }
  std::string Text() {
    static const char* pieces[] = {"plain", " ", "\n", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;",
                                   "&#x263A;", "caf\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\r\n", "\t",
                                   "]", "x>", "'", "\"", "&#128512;", "&#xA0;", "  two  ", "\r", "&#13;", "&#9;&#10;"};
    std::string s;
    // Takes up to five of the 25 pieces, and the bound must follow the table. A '>' occurs only
    // behind an x, so no mix can form "]]>", which is forbidden in text and would end a CDATA
    // section early.
    for (int i = Pick(6); i > 0; --i) s += pieces[Pick(25)];
    return s;
  }
  // Escapes the quote in use, so the result can stand inside an attribute delimited by it.
  std::string Value(char quote) {
    std::string s = Text();
    std::string out;
    for (char c : s) {
      if (c == quote) out += quote == '"' ? "&quot;" : "&apos;";
      else if (c == '<') out += "&lt;";
      else out += c;
    }
    return out;
  }
  void Element(std::string& out, int depth) {
    std::string prefix;
    std::string declarations;
    if (Pick(4) == 0) {
      prefix = Pick(2) ? "p" : "q";
      // The prefix is declared on the element that uses it, so it is always bound. The depth in
      // the URI makes nested elements rebind the same prefix, for example p to urn:p0 and further
      // in to urn:p1.
      declarations += " xmlns:" + prefix + "=\"urn:" + prefix + std::to_string(depth) + "\"";
    }
    if (Pick(6) == 0) declarations += " xmlns=\"urn:default" + std::to_string(depth) + "\"";
    const std::string name = Name();
    const std::string qname = prefix.empty() ? name : prefix + ":" + name;
    out += "<" + qname + declarations;
    std::vector<std::string> used;
    for (int i = Pick(4); i > 0; --i) {
      std::string attr = Name();
      // Only the element's own prefix is used, as that one is certainly declared. xml:lang needs
      // no declaration.
      if (!prefix.empty() && Pick(2)) attr = prefix + ":" + attr;
      if (Pick(8) == 0) attr = "xml:lang";
      // A repeated attribute would make the document malformed, so it is dropped and the element
      // ends up with fewer than were picked.
      if (std::find(used.begin(), used.end(), attr) != used.end()) continue;
      used.push_back(attr);
      const char quote = Pick(2) ? '"' : '\'';
      out += std::string(Pick(2) ? " " : "\n\t") + attr + (Pick(3) == 0 ? " = " : "=") + quote + Value(quote) + quote;
    }
    // Ends the recursion: an element at depth 7 is always empty, so nesting stops at eight levels.
    if (depth > 6 || Pick(5) == 0) {
      out += Pick(2) ? "/>" : " />";
      return;
    }
    out += ">";
    for (int i = Pick(6); i > 0; --i) {
      switch (Pick(6)) {
        case 0: case 1: out += Value('"'); break;
        case 2: Element(out, depth + 1); break;
        case 3: out += "<![CDATA[" + std::string(Pick(2) ? "a<b>&amp;" : "") + Text() + "]]>"; break;
        // The second form holds \r\n and a lone \r, both of which must be reported as a single
        // line feed.
        case 4: out += "<!--" + std::string(Pick(2) ? " note - " : "x\r\ny\r") + "-->"; break;
        default: Element(out, depth + 1); break;
      }
    }
    out += "</" + qname + (Pick(4) == 0 ? " " : "") + ">";
  }
  std::mt19937 rng_;
};

// Expects complete, valid UTF-8, since lead and continuation bytes are not checked.
std::string ToUtf16(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  auto put = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte: 0x1F for a two-byte sequence, 0x0F for three and
    // 0x07 for four.
    if (extra) code = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    if (code >= 0x10000) {
      // Code points above 0xFFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600, which
      // gives 0xD83D and 0xDE00.
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

TEST(XmlDifferential, GeneratedDocuments) {
  size_t compared = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    std::string doc = Generator(seed).Document();
    const std::string name = "generated " + std::to_string(seed);
    compared += Compare(name, doc) ? 1 : 0;
    // Every fourth seed is run again as UTF-16, big-endian when it divides by 8 and little-endian
    // otherwise, so 50 documents of each.
    if (seed % 4 == 0) {
      // The same document as UTF-16 with a mark (the declaration names UTF-8,
      // so write one that names UTF-16 or none).
      if (doc.rfind("<?xml", 0) == 0) doc = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc.substr(doc.find("?>") + 2);
      compared += Compare(name + " utf-16", ToUtf16(doc, seed % 8 == 0)) ? 1 : 0;
    }
  }
  EXPECT_GE(compared, 400u);
}

}  // namespace
}  // namespace velquor
