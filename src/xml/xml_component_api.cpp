// The XML component object and its exported functions, Velquor_XML_*.
#include <cstdint>
#include <new>
#include <span>

#include "foundation/frame/component_api.h"
#include "xml/xml_component_engine.h"
#include "velquor.h"

namespace velquor {

namespace {

using E = XmlComponentEngine;
using PV = PropertyValue;

using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;
int Ignore(E&, int, const PV&) { return kOk; }
int NotImplemented(E& e) { return e.SetError(kXmlNotImplemented, "Not yet implemented."); }
// XElement, XNamespace and XPrefix: the empty string changes nothing.
int SetNameOnly(E& e, int, const PV& in) { return (in.data == nullptr || *in.data == 0) ? kOk : NotImplemented(e); }

int NamespaceCount(E& e) { return e.reader.NamespaceCount(); }
int AttributeCount(E& e) { return e.reader.AttributeCount(); }
int ChildCount(E& e) { return e.reader.ChildCount(); }

XmlCompactDom& Document(E& e) { return e.reader.parser.Document(); }
bool HasElement(E& e) { return Document(e).IsKind(Document(e).Current(), 'E'); }

int SetBuildDom(E& e, int, const PV& in) {
  XmlParser& p = e.reader.parser;
  if (in.number != 0) {
    p.buildDom = 1;
    p.validate = 1;
    p.keepOriginalText = 1;
  } else {
    p.buildDom = 0;
    p.keepOriginalText = 0;
  }
  return kOk;
}

int SetValidate(E& e, int, const PV& in) {
  XmlParser& p = e.reader.parser;
  if (in.number != 0) {
    p.validate = 1;
  } else {
    p.validate = 0;
    p.buildDom = 0;
    p.keepOriginalText = 0;
  }
  return kOk;
}

int GetSubTree(E& e, int, PV& out) {
  const char* text = e.reader.GetSubTree();
  if (text == nullptr) return e.SetError(XmlParser::kSubtreeUnavailable, e.reader.parser.ErrorText());
  return Text(out, text);
}

constexpr PropertyInfo<E> kProperties[] = {
    {1, "BuildDOM", PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.reader.parser.buildDom); },
     SetBuildDom, nullptr},
    {2, "InputData", PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.inputData.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.inputData, v); }, nullptr},
    {3, "InputFile", PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.inputSource.fileName.Data()); },
     [](E& e, int, const PV& v) { return e.inputSource.SetFileName(v.data); }, nullptr},
    {4, "NamespaceCount", PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.NamespaceCount()); },
     Ignore, nullptr},
    {5, "NamespacePrefix", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetNamespacePrefix(i)); }, Ignore, NamespaceCount},
    {6, "NamespaceURI", PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetNamespaceUri(i)); },
     Ignore, NamespaceCount},
    {7, "OutputData", PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetOutputData()); },
     [](E& e, int, const PV& v) { return SetText(e.outputData, v); }, nullptr},
    {8, "OutputFile", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.outputSource.fileName.Data()); },
     [](E& e, int, const PV& v) { return e.outputSource.SetFileName(v.data); }, nullptr},
    {9, "Overwrite", PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.overwrite); },
     [](E& e, int, const PV& v) { e.overwrite = v.number != 0 ? 1 : 0; return 0; }, nullptr},
    {10, "Validate", PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.reader.parser.validate); },
     SetValidate, nullptr},
    {11, "AttrCount", PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.AttributeCount()); },
     Ignore, nullptr},
    {12, "AttrName", PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeName(i)); },
     nullptr, AttributeCount},
    {13, "AttrNamespace", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeNamespace(i)); }, nullptr, AttributeCount},
    {14, "AttrPrefix", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributePrefix(i)); }, nullptr, AttributeCount},
    {15, "AttrValue", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetAttributeValue(i)); }, nullptr, AttributeCount},
    {16, "XChildCount", PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.reader.ChildCount()); },
     Ignore, nullptr},
    {17, "XChildName", PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildName(i)); },
     nullptr, ChildCount},
    {18, "XChildNamespace", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildNamespace(i)); }, nullptr, ChildCount},
    {19, "XChildPrefix", PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildPrefix(i)); }, nullptr, ChildCount},
    {20, "XChildXText", PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.reader.GetChildText(i)); },
     nullptr, ChildCount},
    {21, "XCommentCount", PropertyKind::kInt, [](E&, int, PV& o) { return Number(o, 0); }, Ignore, nullptr},
    {22, "XCommentText", PropertyKind::kString, [](E&, int, PV& o) { return Text(o, ""); }, Ignore, nullptr},
    {23, "XElement", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetQualifiedName() : ""); }, SetNameOnly,
     nullptr},
    {24, "XMLDeclarationEncoding", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.declaration.encoding.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.declaration.encoding, v); }, nullptr},
    {25, "XMLDeclarationStandalone", PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.declaration.standalone); },
     [](E& e, int, const PV& v) { e.declaration.standalone = v.number != 0 ? 1 : 0; return 0; }, nullptr},
    {26, "XMLDeclarationVersion", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.declaration.version.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.declaration.version, v); }, nullptr},
    {27, "XNamespace", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetNamespaceUri() : ""); }, SetNameOnly,
     nullptr},
    {28, "XParent", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetParentName() : ""); }, nullptr, nullptr},
    {29, "XPath", PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.reader.parser.CurrentPath()); },
     [](E& e, int, const PV& v) { return e.SetXPath(v.data); }, nullptr},
    {30, "XPrefix", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetPrefix() : ""); }, SetNameOnly, nullptr},
    {31, "XSubTree", PropertyKind::kString, GetSubTree, nullptr, nullptr},
    {32, "XText", PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, HasElement(e) ? Document(e).GetText() : ""); },
     [](E& e, int, const PV& v) { return e.SetText(v.data); }, nullptr},
};

// SetInputStream and SetOutputStream: 1 the object's callback stream, 0 none,
// anything else a host stream object.
DataStream* StreamArgument(MethodCall& c, CallbackDataStream& callback) {
  void* p = c.Pointer(0);
  if (static_cast<int32_t>(reinterpret_cast<intptr_t>(p)) == 1) return &callback;
  return static_cast<DataStream*>(p);
}

constexpr MethodInfo<E> kMethods[] = {
    {3, "EndElement", [](E& e, MethodCall&) { return e.EndElement(); }},
    {4, "Flush", [](E& e, MethodCall&) { return e.Flush(); }},
    {5, "GetAttr",
     [](E& e, MethodCall& c) {
       const char* value = "";
       int rc = e.GetAttr(c.Text(0), value);
       c.ReturnText(rc == kOk ? value : "");
       return rc;
     }},
    {6, "HasXPath", [](E& e, MethodCall& c) { c.ReturnInt(e.reader.parser.XPathExists(c.Text(0))); return 0; }},
    {7, "LoadDOM", [](E& e, MethodCall& c) { return e.LoadDom(c.Text(0)); }},
    {8, "LoadSchema", [](E& e, MethodCall&) { return NotImplemented(e); }},
    {9, "Parse", [](E& e, MethodCall&) { return e.Parse(); }},
    {10, "PutAttr", [](E& e, MethodCall& c) { return e.PutAttr(c.Text(0), c.Text(1), c.Text(2)); }},
    {11, "PutCData", [](E& e, MethodCall& c) { return e.PutCData(c.Text(0)); }},
    {12, "PutComment", [](E& e, MethodCall& c) { return e.PutComment(c.Text(0)); }},
    {13, "PutElement", [](E& e, MethodCall& c) { return e.PutElement(c.Text(0), c.Text(1), c.Text(2)); }},
    {14, "PutRaw", [](E& e, MethodCall& c) { return e.PutRaw(c.Text(0)); }},
    {15, "PutString", [](E& e, MethodCall& c) { return e.PutString(c.Text(0)); }},
    {16, "RemoveAttr", [](E& e, MethodCall&) { return NotImplemented(e); }},
    {17, "RemoveChildren", [](E& e, MethodCall&) { return e.RemoveChildren(); }},
    {18, "RemoveElement", [](E& e, MethodCall&) { return e.RemoveElement(); }},
    {19, "Reset", [](E& e, MethodCall&) { e.ResetComponent(); return 0; }},
    {20, "Save", [](E& e, MethodCall&) { return e.Save(); }},
    {21, "SaveDOM", [](E& e, MethodCall& c) { return e.SaveDom(c.Text(0)); }},
    {22, "SetInputStream",
     [](E& e, MethodCall& c) { e.inputStream = StreamArgument(c, e.callbackInput); return 0; }},
    {23, "SetOutputStream",
     [](E& e, MethodCall& c) { e.outputStream = StreamArgument(c, e.callbackOutput); return 0; }},
    {24, "StartElement", [](E& e, MethodCall& c) { return e.StartElement(c.Text(0), c.Text(1)); }},
    {25, "TryXPath", [](E& e, MethodCall& c) { c.ReturnInt(e.reader.parser.TryMoveToXPath(c.Text(0))); return 0; }},
};

}  // namespace

struct XmlComponent {
  using Engine = XmlComponentEngine;
  static constexpr int kConfigMethod = VELQUOR_XML_METHOD_CONFIG;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return kXmlEvents; }
  static void ApplyDefaults(Engine& e) {
    XmlParser& p = e.reader.parser;
    p.validate = 1;
    p.buildDom = 1;
    p.keepOriginalText = 1;
    e.inputData.Clear();
    e.inputSource.Clear();
    e.outputData.Clear();
    e.outputSource.Clear();
    e.overwrite = 0;
    e.SetXPath("");
    e.SetText("");
  }
  // The engine's callback streams reach the host's sink.
  static void Attach(Engine& e, VelquorSink sink, void* context) {
    e.callbackInput.Set(sink, context, VELQUOR_XML_METHOD_SETINPUTSTREAM);
    e.callbackOutput.Set(sink, context, VELQUOR_XML_METHOD_SETOUTPUTSTREAM);
  }
};

using XmlComponentApi = ComponentApi<XmlComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(XML, velquor::XmlComponent)
