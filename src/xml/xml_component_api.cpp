// The XML component object and its exported functions, Velquor_XML_*.
#include <cstdint>
#include <new>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "xml/xml_component_engine.h"
#include "xml/xml_path_value_rewriter.h"
#include "velquor/data/xml.h"

namespace velquor {

// The result codes of the XML classes are those the exported header names.
static_assert(XmlDomReader::kInvalidAttributeIndex == VELQUOR_XML_ERR_INVALID_ATTRIBUTE_INDEX &&
              XmlDomReader::kNoAttributes == VELQUOR_XML_ERR_NO_ATTRIBUTES &&
              XmlDomReader::kInvalidNamespaceIndex == VELQUOR_XML_ERR_INVALID_NAMESPACE_INDEX &&
              XmlDomReader::kNoNamespaces == VELQUOR_XML_ERR_NO_NAMESPACES &&
              XmlDomReader::kInvalidElementIndex == VELQUOR_XML_ERR_INVALID_ELEMENT_INDEX &&
              XmlDomReader::kNoElements == VELQUOR_XML_ERR_NO_ELEMENTS &&
              XmlDomReader::kNoSuchAttribute == VELQUOR_XML_ERR_NO_SUCH_ATTRIBUTE &&
              XmlDomReader::kCannotOpenFile == VELQUOR_XML_ERR_CANNOT_OPEN_FILE &&
              XmlDomReader::kUtf16Unsupported == VELQUOR_XML_ERR_UTF16_UNSUPPORTED);
// The handlers below pass parser codes straight to the host, as GetSubTree does with
// kSubtreeUnavailable, with no translation step in between. A constant changed on one side only
// would therefore reach callers as the wrong error, so these checks stop the build instead. The
// kSlots comparison is about a limit, not a result code: the name table must have exactly as many
// slots as the maximum depth the exported header announces.
static_assert(XmlParser::kUnbalancedTag == VELQUOR_XML_ERR_UNBALANCED_TAG &&
              XmlParser::kUnknownElementPrefix == VELQUOR_XML_ERR_UNKNOWN_ELEMENT_PREFIX &&
              XmlParser::kUnknownAttributePrefix == VELQUOR_XML_ERR_UNKNOWN_ATTRIBUTE_PREFIX &&
              XmlParser::kInvalidMarkup == VELQUOR_XML_ERR_INVALID_MARKUP &&
              XmlParser::kInvalidEndState == VELQUOR_XML_ERR_INVALID_END_STATE &&
              XmlParser::kUnbalancedDocument == VELQUOR_XML_ERR_UNBALANCED_DOCUMENT &&
              XmlParser::kInvalidXPath == VELQUOR_XML_ERR_INVALID_XPATH &&
              XmlParser::kNoSuchChild == VELQUOR_XML_ERR_NO_SUCH_CHILD &&
              XmlParser::kTopElementMismatch == VELQUOR_XML_ERR_TOP_ELEMENT_MISMATCH &&
              XmlParser::kDomUnavailable == VELQUOR_XML_ERR_DOM_UNAVAILABLE &&
              XmlParser::kMoreThanOneRoot == VELQUOR_XML_ERR_MORE_THAN_ONE_ROOT &&
              XmlParser::kTextOutsideRoot == VELQUOR_XML_ERR_TEXT_OUTSIDE_ROOT &&
              XmlParser::kTooDeep == VELQUOR_XML_ERR_TOO_DEEP && XmlNameTable::kSlots == VELQUOR_XML_MAX_DEPTH &&
              XmlParser::kSubtreeUnavailable == VELQUOR_XML_ERR_SUBTREE_UNAVAILABLE);
// These constants sit at namespace scope instead of in a class, but the same rule holds for them.
// For example, NotImplemented below hands kXmlNotImplemented to SetError, so its number must equal
// VELQUOR_XML_ERR_NOT_IMPLEMENTED.
static_assert(kXmlOutputExists == VELQUOR_XML_ERR_OUTPUT_EXISTS && kXmlNotImplemented == VELQUOR_XML_ERR_NOT_IMPLEMENTED &&
              kXmlWriterState == VELQUOR_XML_ERR_WRITER_STATE && kXmlWriterName == VELQUOR_XML_ERR_WRITER_NAME &&
              kXmlRewriteIndex == VELQUOR_XML_ERR_REWRITE_INDEX);

namespace {

// SetInputStream and SetOutputStream take the host's streams.
using E = WithHostStreams<XmlComponentEngine>;
using PV = PropertyValue;

// Fills in the XML component token so that a table row names only the member's constant and its
// text. Both shorthands are undefined after the tables, which keeps such common words from
// reaching later code.
#define PROP(NAME, name) VELQUOR_PROP(XML, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(XML, NAME, name)

using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;
// Setter for values that are derived from the parsed document, such as the counts and namespace
// lists. A write reports success and leaves the engine unchanged, whereas rows like AttrName and
// XParent carry a null setter instead.
int Ignore(E&, int, const PV&) { return kOk; }
// Records the code and message on the engine through SetError and returns its result, so a caller
// can simply return this. LoadSchema, RemoveAttr and SetNameOnly all end here.
int NotImplemented(E& e) { return e.SetError(kXmlNotImplemented, "Not yet implemented."); }
// XElement, XNamespace and XPrefix: the empty string changes nothing.
int SetNameOnly(E& e, int, const PV& in) { return (in.data == nullptr || *in.data == 0) ? kOk : NotImplemented(e); }

// This function and the next two serve as the last field of indexed rows, giving the number of
// entries for the index. They ask the same reader functions as the public count properties, so the
// bound for NamespacePrefix and the value of NamespaceCount cannot drift apart.
int NamespaceCount(E& e) { return e.reader.NamespaceCount(); }
int AttributeCount(E& e) { return e.reader.AttributeCount(); }
int ChildCount(E& e) { return e.reader.ChildCount(); }

// Gives a reference to the document held by the parser inside the reader, not a copy. Its current
// position is therefore the one that the XPath and X... properties share.
XmlCompactDom& Document(E& e) { return e.reader.parser.Document(); }
// Guard for the getters that read the current node as an element. When the node is of any kind
// other than 'E', XElement, XNamespace, XParent, XPrefix and XText return an empty text without
// asking the document for a name or text.
bool HasElement(E& e) { return Document(e).IsKind(Document(e).Current(), 'E'); }

// BuildDOM and Validate are coupled through three parser flags. The two setters keep the rule that
// buildDom set implies validate set, and that keepOriginalText follows buildDom. Code that writes
// one of these flags directly has to keep the same rule.
int SetBuildDom(E& e, int, const PV& in) {
  XmlParser& p = e.reader.parser;
  if (in.number != 0) {
    // Any nonzero number counts as true and is stored as 1, so the getter reports 1 even if the
    // host passed 5.
    p.buildDom = 1;
    p.validate = 1;
    p.keepOriginalText = 1;
  } else {
    // Validation is left as it was, because checking a document does not depend on building a
    // tree. From 1/1/1 for validate, buildDom and keepOriginalText, this gives 1/0/0.
    p.buildDom = 0;
    p.keepOriginalText = 0;
  }
  // Only flags change here. No parse is started and the document already held is not touched.
  return kOk;
}

// The other half of the coupling, and it is not symmetric: switching validation off also switches
// the tree off, but switching it on again does not bring the tree back. Starting from 1/1/1,
// Validate false gives 0/0/0, then Validate true gives 1/0/0, and only BuildDOM true restores
// 1/1/1.
int SetValidate(E& e, int, const PV& in) {
  XmlParser& p = e.reader.parser;
  if (in.number != 0) {
    p.validate = 1;
  } else {
    p.validate = 0;
    // A tree without validation would break the rule SetBuildDom keeps, so buildDom and
    // keepOriginalText have to fall together with validate.
    p.buildDom = 0;
    p.keepOriginalText = 0;
  }
  return kOk;
}

// Unlike the other text getters this one can fail with an error, so it is a named function with a
// check. A null pointer from the reader marks the failure; an empty text would be passed on as a
// normal value.
int GetSubTree(E& e, int, PV& out) {
  const char* text = e.reader.GetSubTree();
  // The code is fixed, while the message comes from the parser and so carries its own account of
  // what went wrong.
  if (text == nullptr) return e.SetError(XmlParser::kSubtreeUnavailable, e.reader.parser.ErrorText());
  return Text(out, text);
}

// Each row holds the member's identity, its value kind, the getter, the setter or null, and the
// count function for indexed properties or null. The lambdas capture nothing, so all state comes
// from the engine passed in, and one constant table serves every instance. The int argument is the
// index, which unindexed rows ignore.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(BUILDDOM, "BuildDOM"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.reader.parser.buildDom); },
     SetBuildDom, nullptr},
    {PROP(INPUTDATA, "InputData"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.inputData.Data()); },
     [](E& e, int, const PV& v) {
       // The parser may be keeping the last parse's text in inputData's bytes.
       e.reader.parser.TakeBorrowedInput(e.inputData);
       // This must come after TakeBorrowedInput, since it replaces the contents of the buffer. In
       // the other order the parser would still be relying on bytes that had already been
       // overwritten.
       return SetText(e.inputData, v);
     },
     nullptr},
    {PROP(INPUTFILE, "InputFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.inputSource.fileName.Data()); },
     [](E& e, int, const PV& v) { return e.inputSource.SetFileName(v.data); }, nullptr},
    {PROP(NAMESPACECOUNT, "NamespaceCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.NamespaceCount()); },
     Ignore, nullptr},
    {PROP(NAMESPACEPREFIX, "NamespacePrefix"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetNamespacePrefix(i)); }, Ignore, NamespaceCount},
    {PROP(NAMESPACEURI, "NamespaceURI"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetNamespaceUri(i)); },
     Ignore, NamespaceCount},
    {PROP(OUTPUTDATA, "OutputData"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetOutputData()); },
     [](E& e, int, const PV& v) { return SetText(e.outputData, v); }, nullptr},
    {PROP(OUTPUTFILE, "OutputFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.outputSource.fileName.Data()); },
     [](E& e, int, const PV& v) { return e.outputSource.SetFileName(v.data); }, nullptr},
    {PROP(OVERWRITE, "Overwrite"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.overwrite); },
     [](E& e, int, const PV& v) { e.overwrite = v.number != 0 ? 1 : 0; return 0; }, nullptr},
    {PROP(VALIDATE, "Validate"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.reader.parser.validate); },
     SetValidate, nullptr},
    {PROP(ATTRCOUNT, "AttrCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.AttributeCount()); },
     Ignore, nullptr},
    {PROP(ATTRNAME, "AttrName"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeName(i)); },
     nullptr, AttributeCount},
    {PROP(ATTRNAMESPACE, "AttrNamespace"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeNamespace(i)); }, nullptr, AttributeCount},
    {PROP(ATTRPREFIX, "AttrPrefix"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributePrefix(i)); }, nullptr, AttributeCount},
    {PROP(ATTRVALUE, "AttrValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeValue(i)); }, nullptr, AttributeCount},
    {PROP(XCHILDCOUNT, "XChildCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.ChildCount()); },
     Ignore, nullptr},
    {PROP(XCHILDNAME, "XChildName"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildName(i)); },
     nullptr, ChildCount},
    {PROP(XCHILDNAMESPACE, "XChildNamespace"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildNamespace(i)); }, nullptr, ChildCount},
    {PROP(XCHILDPREFIX, "XChildPrefix"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildPrefix(i)); }, nullptr, ChildCount},
    {PROP(XCHILDXTEXT, "XChildXText"), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildText(i)); },
     nullptr, ChildCount},
    {PROP(XCOMMENTCOUNT, "XCommentCount"), PropertyKind::kInt, [](E&, int, PV& o) { return Number(o, 0); }, Ignore, nullptr},
    {PROP(XCOMMENTTEXT, "XCommentText"), PropertyKind::kString, [](E&, int, PV& o) { return Text(o, ""); }, Ignore, nullptr},
    {PROP(XELEMENT, "XElement"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetQualifiedName() : ""); }, SetNameOnly,
     nullptr},
    {PROP(XMLDECLARATIONENCODING, "XMLDeclarationEncoding"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.declaration.encoding.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.declaration.encoding, v); }, nullptr},
    {PROP(XMLDECLARATIONSTANDALONE, "XMLDeclarationStandalone"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.declaration.standalone); },
     [](E& e, int, const PV& v) { e.declaration.standalone = v.number != 0 ? 1 : 0; return 0; }, nullptr},
    {PROP(XMLDECLARATIONVERSION, "XMLDeclarationVersion"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.declaration.version.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.declaration.version, v); }, nullptr},
    {PROP(XNAMESPACE, "XNamespace"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetNamespaceUri() : ""); }, SetNameOnly,
     nullptr},
    {PROP(XPARENT, "XParent"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetParentName() : ""); }, nullptr, nullptr},
    {PROP(XPATH, "XPath"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.reader.parser.CurrentPath()); },
     [](E& e, int, const PV& v) { return e.SetXPath(v.data); }, nullptr},
    {PROP(XPREFIX, "XPrefix"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetPrefix() : ""); }, SetNameOnly, nullptr},
    {PROP(XSUBTREE, "XSubTree"), PropertyKind::kString, GetSubTree, nullptr, nullptr},
    {PROP(XTEXT, "XText"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetText() : ""); },
     [](E& e, int, const PV& v) { return e.SetText(v.data); }, nullptr},
};


// A method's return value is its result code, while any answer for the host goes through the
// MethodCall. HasXPath and TryXPath show the difference: both return 0 in every case and report
// their finding with ReturnInt, so a path that does not match is an answer and not an error. Text
// arguments are numbered from zero.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ENDELEMENT, "EndElement"), [](E& e, MethodCall&) { return e.EndElement(); }},
    {METHOD(FLUSH, "Flush"), [](E& e, MethodCall&) { return e.Flush(); }},
    {METHOD(GETATTR, "GetAttr"),
     [](E& e, MethodCall& c) {
       // Starts as a valid empty text, so the pointer is defined even if GetAttr returns without
       // setting it.
       const char* value = "";
       int rc = e.GetAttr(c.Text(0), value);
       // The returned text is set on both paths, and on failure it is empty whatever GetAttr left
       // in value. An empty text alone therefore does not show a failed lookup.
       c.ReturnText(rc == kOk ? value : "");
       // The code is handed on unchanged, since it is what tells the host whether the lookup
       // worked.
       return rc;
     }},
    {METHOD(HASXPATH, "HasXPath"), [](E& e, MethodCall& c) { c.ReturnInt(e.reader.parser.XPathExists(c.Text(0))); return 0; }},
    {METHOD(LOADDOM, "LoadDOM"), [](E& e, MethodCall& c) { return e.LoadDom(c.Text(0)); }},
    {METHOD(LOADSCHEMA, "LoadSchema"), [](E& e, MethodCall&) { return NotImplemented(e); }},
    {METHOD(PARSE, "Parse"), [](E& e, MethodCall&) { return e.Parse(); }},
    {METHOD(PUTATTR, "PutAttr"), [](E& e, MethodCall& c) { return e.PutAttr(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(PUTCDATA, "PutCData"), [](E& e, MethodCall& c) { return e.PutCData(c.Text(0)); }},
    {METHOD(PUTCOMMENT, "PutComment"), [](E& e, MethodCall& c) { return e.PutComment(c.Text(0)); }},
    {METHOD(PUTELEMENT, "PutElement"), [](E& e, MethodCall& c) { return e.PutElement(c.Text(0), c.Text(1), c.Text(2)); }},
    {METHOD(PUTRAW, "PutRaw"), [](E& e, MethodCall& c) { return e.PutRaw(c.Text(0)); }},
    {METHOD(PUTSTRING, "PutString"), [](E& e, MethodCall& c) { return e.PutString(c.Text(0)); }},
    {METHOD(REMOVEATTR, "RemoveAttr"), [](E& e, MethodCall&) { return NotImplemented(e); }},
    {METHOD(REMOVECHILDREN, "RemoveChildren"), [](E& e, MethodCall&) { return e.RemoveChildren(); }},
    {METHOD(REMOVEELEMENT, "RemoveElement"), [](E& e, MethodCall&) { return e.RemoveElement(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.ResetComponent(); return 0; }},
    {METHOD(SAVE, "Save"), [](E& e, MethodCall&) { return e.Save(); }},
    {METHOD(SAVEDOM, "SaveDOM"), [](E& e, MethodCall& c) { return e.SaveDom(c.Text(0)); }},
    {METHOD(SETINPUTSTREAM, "SetInputStream"),
     [](E& e, MethodCall& c) { return e.TakeHostStream(c.Pointer(0), VELQUOR_XML_METHOD_SETINPUTSTREAM, e.inputStream); }},
    {METHOD(SETOUTPUTSTREAM, "SetOutputStream"),
     [](E& e, MethodCall& c) { return e.TakeHostStream(c.Pointer(0), VELQUOR_XML_METHOD_SETOUTPUTSTREAM, e.outputStream); }},
    {METHOD(STARTELEMENT, "StartElement"), [](E& e, MethodCall& c) { return e.StartElement(c.Text(0), c.Text(1)); }},
    {METHOD(TRYXPATH, "TryXPath"), [](E& e, MethodCall& c) { c.ReturnInt(e.reader.parser.TryMoveToXPath(c.Text(0))); return 0; }},
};

#undef PROP
#undef METHOD

}  // namespace

// Describes the component to the ComponentApi template at compile time. Everything in it is
// static, so no object of this type is needed; the state of an instance lives in the Engine type
// named here.
struct XmlComponent {
  static constexpr char kName[] = "XML";
  using Engine = E;
  // Config is named here on its own and has no row in kMethods. The macro is written out in full
  // because the short form is already undefined at this point.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(XML, CONFIG, "Config");
  // The spans only view the constant tables above, which have static storage, so they stay valid
  // for the life of the program.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return xml_events::kAll; }
  // Writes the starting values straight into the engine instead of going through the property
  // table. A property whose default changes has to be changed here.
  static void ApplyDefaults(Engine& e) {
    XmlParser& p = e.reader.parser;
    // The three flags are set together to the state that SetBuildDom produces for true, which
    // keeps the coupling between them intact.
    p.validate = 1;
    p.buildDom = 1;
    p.keepOriginalText = 1;
    // Has to precede the Clear of inputData, for the same reason as in the InputData setter: the
    // parser may still be using that buffer for the text of its last parse.
    p.TakeBorrowedInput(e.inputData);
    e.inputData.Clear();
    e.inputSource.Clear();
    e.outputData.Clear();
    e.outputSource.Clear();
    e.overwrite = 0;
    // The results of this call and the next are dropped, because the function returns nothing and
    // has no way to report them.
    e.SetXPath("");
    e.SetText("");
  }
};

using XmlComponentApi = ComponentApi<XmlComponent>;

}  // namespace velquor

// Placed outside the namespace, which is why the component type is given with its full name. The
// first argument is the same XML token that the member macros use.
VELQUOR_DEFINE_COMPONENT_EXPORTS(XML, velquor::XmlComponent)
