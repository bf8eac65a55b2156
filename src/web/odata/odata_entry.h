// One OData entry as the client holds it. The Atom form is kept as the text
// between the entry element's tags plus the namespace declarations in scope
// there; the JSON form as the entry object's text. Either is parsed on
// demand, and the property list, the navigation links and the edit link are
// built from the parsed document the first time they are asked for and kept
// until the entry's text changes.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/json/json_parser.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_writer.h"

namespace velquor {

// The name comparison of the OData code: equal ignoring the case of A-Z; a
// null or empty text is never equal to anything.
int AsciiEqualNocase(const char* a, const char* b);

// Value type codes of the JSON body (the JsonParser node types).
enum ODataValueKind : int {
  kODataObject = 0,
  kODataArray = 1,
  kODataString = 2,
  kODataNumber = 3,
  kODataBoolean = 4,
  kODataNull = 5,
};

class ODataEntryProperty {
 public:
  ODataEntryProperty() = default;
  ODataEntryProperty(const ODataEntryProperty& other) { other.CopyTo(*this); }
  ODataEntryProperty& operator=(const ODataEntryProperty&) = delete;
  virtual ~ODataEntryProperty() = default;

  virtual int CopyTo(ODataEntryProperty& destination) const;
  ODataEntryProperty* Clone() const;

  // prefix, a "/" unless it already ends with one, then XPath; null when
  // storage fails.
  const char* GetFullXPath(const char* prefix);
  // The body value type of Type: number for Edm.Int*, Edm.Double, Edm.Float
  // and their short names, boolean for Edm.Boolean and Boolean, else string.
  int GetValueKind() const;

  int SetName(const char* text) { return Name.Assign(text); }
  int SetType(const char* text) { return Type.Assign(text); }
  int SetAttributes(const char* text) { return Attributes.Assign(text); }
  int SetXPath(const char* text) { return XPath.Assign(text); }
  // Stores the value; a property is null only through SetIsNull, so an empty
  // text stays an empty value.
  int SetValue(const char* text);
  // Nonzero also empties Type.
  int SetIsNull(int v);

  ByteString Attributes;
  ByteString Name;
  ByteString Value;
  ByteString XPath;
  ByteString Type;
  ByteString FullXPath;
  int32_t IsNull = 0;
};

class ODataEntryLink {
 public:
  ODataEntryLink() = default;
  virtual ~ODataEntryLink() = default;
  ODataEntryLink(const ODataEntryLink&) = delete;
  ODataEntryLink& operator=(const ODataEntryLink&) = delete;

  virtual int CopyTo(ODataEntryLink& destination) const;
  ODataEntryLink* Clone() const;

  // Title, Href, Rel and Type from the current element's attributes; ETag
  // only when the element has a non-empty etag and ETag is still empty.
  int Load(XmlDomReader& reader);
  int SetETag(const char* etag) { return ETag.Assign(etag); }
  void Clear();

  ByteString Title;
  ByteString Href;
  ByteString Rel;
  ByteString ETag;
  ByteString Type;
};

class ODataEntry {
 public:
  ODataEntry() = default;
  virtual ~ODataEntry() = default;
  ODataEntry(const ODataEntry&) = delete;
  ODataEntry& operator=(const ODataEntry&) = delete;

  // The destination is a new entry; it parses its copied text when next read.
  virtual int CopyTo(ODataEntry& destination) const;
  ODataEntry* Clone() const;
  // Back to the state of a new entry.
  int Clear();

  // Atom: keeps the inner text of the reader's current entry element and the
  // namespace declarations in scope there.
  int Load(XmlDomReader& reader);
  // JSON: the parser's current node becomes the entry.
  int Load(velquor::JsonParser& parser, int metadataLevel, int position, const char* context, const char* resourcePath);
  // 1 full, 2 none, 0 minimal, from a response's content type.
  static int GetJsonMetadataLevel(const char* contentType);

  // Parses the entry text once and selects "/entry".
  int PrepareDom();
  // Sets a reader up for an entry document: XML, a document model, the
  // source text kept, undeclared prefixes accepted.
  static int PrepareDom(XmlDomReader& reader);
  // Appends "<entry " [declarations] ">" contents "</entry>".
  int WrapContents(ByteString& out, const char* contents, int withDecls) const;

  const char* GetEntryXml();
  int SetEntryXml(const char* xml);
  int SetContents(const char* contents, int resetLinks);

  // Element text or attribute value ("/entry/category@term"); null when absent.
  const char* GetValue(const char* path);
  const char* GetAtomValue(const char* path);
  int SetValue(const char* path, const char* value);

  const char* GetId();
  const char* GetTitle() { return Field("/entry/title"); }
  const char* GetSummary() { return Field("/entry/summary"); }
  const char* GetUpdated() { return Field("/entry/updated"); }
  const char* GetAuthorName() { return Field("/entry/author/name"); }
  const char* GetAuthorEmail() { return Field("/entry/author/email"); }
  const char* GetCategory();
  int SetId(const char* v) { return SetValue("/entry/id", v); }
  int SetTitle(const char* v) { return SetValue("/entry/title", v); }
  int SetSummary(const char* v) { return SetValue("/entry/summary", v); }
  int SetUpdated(const char* v) { return SetValue("/entry/updated", v); }
  int SetAuthorName(const char* v) { return SetValue("/entry/author/name", v); }
  int SetAuthorEmail(const char* v) { return SetValue("/entry/author/email", v); }
  int SetCategory(const char* v) { return SetValue("/entry/category@term", v); }
  // format 0 "name <email>", 1 the name, 2 the e-mail.
  const char* GetAuthor(int format);
  int SetAuthor(const char* author, int format);

  int LoadProperties();
  int LoadProperties(XmlDomReader* reader, const char* namePrefix, const char* relXPath);
  // The properties of the reader's current entry element (content's
  // properties, or the entry's own); the reader's position is kept.
  void ReadEntryProperties(XmlDomReader& reader);
  // The property elements below the reader's current element, complex
  // values by their members; the reader's position is kept.
  int ReadPropertyElements(XmlDomReader& reader, const char* namePrefix, const char* relXPath);
  ODataEntryProperty* PropertyAt(int i);
  // The count, or the error code when the list cannot be built.
  int GetPropertyCount();
  int SetPropertyCount(int n) {
    PropsPrebuilt = 0;
    return Properties.Resize(n);
  }
  static int FormatAttributes(XmlDomReader* reader, ByteString& out);

  int EnsureLinks();
  ODataEntryLink* LinkAt(int i);
  int GetLinkCount();
  int SetLinkCount(int n) { return Links.Resize(n); }
  const char* GetETag();
  const char* GetResourcePath();
  int SetETag(const char* etag) { return EditLink.SetETag(etag); }

  // The Atom entry document of a create or update request (withLinks 0) or
  // of "GenerateEntryXML" (withLinks 1); nsSource's declarations in scope
  // are repeated on the entry element. out is replaced only on success.
  int WriteAtomEntry(ByteString& out, XmlDomReader& nsSource, int withLinks, int version);
  // Opens the elements of one property name, closing those off its path.
  static int WriteElementPath(XmlWriter& writer, const char* dataPrefix, const char* name, PackedStringList& openNames,
                              int version);
  // Orders a property list by Name in byte order; equal names keep their order.
  static void Sort(LazyPointerArray<ODataEntryProperty>& list);

  // JSON form.
  int PrepareJson();
  int ReadJsonProperties();
  int EnsureJsonLinks();
  int BuildIdFromContext(ByteString& out) const;
  // The value text at a parser path ("/json/@odata.id"); "" when absent.
  const char* GetJsonValueAt(const char* path);
  // Replaces the value of the member at path (below the entry object); 207
  // when there is no such member.
  int SetJsonValue(const char* path, const char* value);
  int SetJsonText(const char* json, int resetLinks);
  // Appends the properties as one JSON object.
  int WriteJsonBody(ByteString& out);

  // The entry's own document, made when the entry is first parsed: entries
  // of a large feed that are never read cost no reader.
  std::unique_ptr<XmlDomReader> EntryDom;
  ByteString EntryContents;
  ByteString NamespaceDecls;
  LazyPointerArray<ODataEntryProperty> Properties;
  LazyPointerArray<ODataEntryLink> Links;
  ODataEntryLink EditLink;
  ByteString AuthorText;
  ByteString EntryXmlText;
  int32_t DomLoaded = 0;
  int32_t PropsBuilt = 0;
  // The list was read from the response's tree when the entry was loaded;
  // it counts as built on first use unless the host set the list first.
  int32_t PropsPrebuilt = 0;
  int32_t LinksBuilt = 0;
  int32_t IsJson = 0;
  velquor::JsonParser JsonParser;
  ByteString JsonText;
  ByteString JsonContext;
  ByteString IdText;
  ByteString JsonValueText;
  int32_t JsonMetadataLevel = 0;
  int32_t JsonPosition = 0;

 private:
  const char* Field(const char* path) {
    const char* v = GetValue(path);
    return v != nullptr ? v : "";
  }
  void DropDocument();
  // The text changed: the property list is read again on next use, and with
  // resetLinks the links and the edit link too.
  void ForgetViews(int resetLinks);
  int WalkJson(const JsonNode* node, const char* prefix);
};

}  // namespace velquor
