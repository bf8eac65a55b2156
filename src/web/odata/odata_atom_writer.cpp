// The Atom entry document that create and update requests send, and that
// "GenerateEntryXML" answers with the navigation links added.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "velquor/web/odata.h"
#include "web/odata/odata_entry.h"
#include "web/odata/odata_namespaces.h"

namespace velquor {

namespace {

// Writes one OData entry as an Atom document: id, title, summary, author, optional links,
// category, and a content element that holds the properties. Property names are paths, so the list
// is sorted first and each name is then compared with the elements still open, which lets
// neighbours share their parents. Namespace declarations are repeated from a reader's document,
// and the prefixes found there name the elements written after them. A result code runs through
// the steps, and the output buffer is filled only at the very end, so a step that fails leaves it
// as it was.
constexpr int kEmptyPropertyName = VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME;

// Element and attribute names are prefix + local name.
class QualifiedName {
 public:
  // The pointer leads into text_, which the next call rewrites, so a result has to be used before
  // Of is called again. A failure is not returned but kept in failed_, which lets the call stand
  // as an argument; the caller must ask Failed() before it hands out the document.
  const char* Of(const ByteString& prefix, const char* local) {
    if (text_.CopyFrom(prefix) != kOk || text_.AppendText(local) != kOk) failed_ = true;
    return text_.Data();
  }
  bool Failed() const { return failed_; }

 private:
  ByteString text_;
  bool failed_ = false;
};

// The segments of a property name: cut at "/", a name from "/" one segment,
// empty segments kept, no empty segment after a final "/".
int SplitName(const char* name, PackedStringList& segments) {
  segments.Clear();
  if (*name == '/') return segments.AppendText(name);
  const char* start = name;
  for (const char* p = name;; ++p) {
    if (*p != '/' && *p != 0) continue;
    // "a/" gives "a", while "a//b" gives "a", "" and "b". The test p != name lets an empty name
    // through as one empty segment.
    if (*p == 0 && p == start && p != name) break;
    if (segments.AppendBytes(start, static_cast<int>(p - start)) != kOk) return kOutOfMemory;
    if (*p == 0) break;
    start = p + 1;
  }
  return kOk;
}

}  // namespace

// Names under the same parent become neighbours, which WriteElementPath needs to write that parent
// once. The sort must be stable: the items of a collection share one name, and their order is part
// of the data.
void ODataEntry::Sort(LazyPointerArray<ODataEntryProperty>& list) {
  if (list.Count() < 2) return;
  (void)list.StableSort([](const ODataEntryProperty& a, const ODataEntryProperty& b) {
    return std::strcmp(a.Name.Data(), b.Name.Data()) < 0;
  });
}

// openNames mirrors the property elements open in the writer, outermost first, and carries over
// from one call to the next. With "Address" and "City" open, "Address/Zip" matches one segment, so
// City is closed and Zip is opened inside the same Address. The last element is left open for the
// caller to add attributes and text.
int ODataEntry::WriteElementPath(XmlWriter& writer, const char* dataPrefix, const char* name,
                                 PackedStringList& openNames, int version) {
  if (name == nullptr || *name == 0) return kEmptyPropertyName;
  PackedStringList segments;
  int rc = SplitName(name, segments);
  if (rc != kOk) return rc;
  int k = 0;
  while (k < segments.Count() && k < openNames.Count() &&
         AsciiEqualNocase(segments.GetItem(k), openNames.GetItem(k)) != 0) {
    ++k;
  }
  // A name that is open to its last segment repeats the previous property
  // (the items of a collection): its element is closed and a sibling opened.
  if (k == segments.Count()) --k;
  // The deepest element goes first, and a name leaves the list only after its element was closed,
  // so the list and the writer stay in step.
  while (openNames.Count() > k) {
    rc = writer.EndElement();
    if (rc != kOk) return rc;
    openNames.RemoveAt(openNames.Count() - 1);
  }
  ByteString qualified;
  for (int j = k; j < segments.Count(); ++j) {
    if (qualified.Assign(dataPrefix) != kOk || qualified.AppendText(segments.GetItem(j)) != kOk) return kOutOfMemory;
    rc = writer.StartElement(qualified.Data(), odata::DataNamespace(version));
    if (rc == kOk) rc = openNames.AppendText(segments.GetItem(j));
    if (rc != kOk) return rc;
  }
  return kOk;
}

int ODataEntry::WriteAtomEntry(ByteString& out, XmlDomReader& nsSource, int withLinks, int version) {
  int rc = PrepareDom();
  if (rc != kOk) return rc;
  XmlWriter writer;
  writer.Reset();
  if (writer.SetIndent(" ") != kOk) return kOutOfMemory;
  const char* atom = odata::kAtomNamespace;
  const char* data = odata::DataNamespace(version);
  const char* meta = odata::MetadataNamespace(version);
  rc = writer.WriteDeclaration("1.0", 1, 1);
  if (rc == kOk) rc = writer.StartElement("entry", atom);
  if (rc != kOk) return rc;

  // The reader's declarations in scope are repeated; those of the Atom, data
  // and metadata namespaces give the element prefixes.
  ByteString atomPrefix, dataPrefix, metaPrefix, attribute;
  XmlCompactDom& dom = nsSource.parser.Document();
  // Namespaces are asked for only when the reader stands on an element; without one the count is 0
  // and the defaults below apply.
  const uint32_t declarations = dom.Current() != 0 ? dom.GetNamespaceCount() : 0;
  for (uint32_t i = 0; rc == kOk && i < declarations; ++i) {
    const uint32_t record = dom.GetNamespaceDeclaration(i);
    const char* prefix = dom.GetDeclarationPrefix(record);
    const char* uri = dom.GetDeclarationUri(record);
    rc = attribute.Assign("xmlns");
    if (rc == kOk && *prefix != 0) rc = attribute.AppendFormat(":%s", prefix);
    if (rc == kOk) rc = writer.PutAttribute(attribute.Data(), "", uri);
    // AsciiEqualNocase gives nonzero for equal texts. If two prefixes are declared for the same
    // namespace, the later one in this loop is used.
    if (rc == kOk && AsciiEqualNocase(uri, atom) != 0) rc = atomPrefix.Assign(prefix);
    if (rc == kOk && AsciiEqualNocase(uri, data) != 0) rc = dataPrefix.Assign(prefix);
    if (rc == kOk && AsciiEqualNocase(uri, meta) != 0) rc = metaPrefix.Assign(prefix);
  }
  // The Atom prefix stays empty here, so Atom elements are written without one, like the entry
  // element itself.
  if (rc == kOk && declarations == 0) {
    rc = writer.PutAttribute("xmlns:d", "", data);
    if (rc == kOk) rc = writer.PutAttribute("xmlns:m", "", meta);
    if (rc == kOk) rc = dataPrefix.Assign("d");
    if (rc == kOk) rc = metaPrefix.Assign("m");
  }
  // The colon is added once, so that QualifiedName can simply join the parts: "d" becomes "d:" and
  // gives "d:Name". An empty prefix gets no colon.
  for (ByteString* prefix : {&atomPrefix, &dataPrefix, &metaPrefix}) {
    if (rc == kOk && !prefix->IsEmpty()) rc = prefix->AppendChar(':');
  }
  if (rc != kOk) return rc;

  QualifiedName q;
  ByteString work;
  // A path without a value reads as empty text, so title, summary and the author's name are
  // written even when the entry lacks them.
  auto valueOf = [&](const char* path) {
    const char* v = GetValue(path);
    return v != nullptr ? v : "";
  };
  if (work.Assign(GetId()) != kOk) return kOutOfMemory;
  if (!work.IsEmpty()) rc = writer.PutElement(q.Of(atomPrefix, "id"), atom, work.Data());
  for (const char* field : {"title", "summary"}) {
    ByteString path;
    if (rc == kOk) rc = path.Format("/entry/%s", field);
    if (rc == kOk) rc = writer.StartElement(q.Of(atomPrefix, field), atom);
    if (rc == kOk) rc = writer.PutAttribute("type", "", "text");
    if (rc == kOk) rc = writer.PutString(valueOf(path.Data()));
    if (rc == kOk) rc = writer.EndElement();
  }
  // The copy in work keeps the email across the later lookup of the name.
  if (rc == kOk) rc = work.Assign(valueOf("/entry/author/email"));
  if (rc == kOk) rc = writer.StartElement(q.Of(atomPrefix, "author"), atom);
  if (rc == kOk) rc = writer.PutElement(q.Of(atomPrefix, "name"), atom, valueOf("/entry/author/name"));
  if (rc == kOk && !work.IsEmpty()) rc = writer.PutElement(q.Of(atomPrefix, "email"), atom, work.Data());
  if (rc == kOk) rc = writer.EndElement();
  if (rc != kOk) return rc;

  if (withLinks != 0) {
    rc = EnsureLinks();
    for (int i = 0; rc == kOk && i < Links().Count(); ++i) {
      const ODataEntryLink* link = Links().At(i);
      if (link == nullptr) return kOutOfMemory;
      rc = writer.StartElement(q.Of(atomPrefix, "link"), atom);
      if (rc == kOk) rc = writer.PutAttribute("rel", "", link->Rel.Data());
      if (rc == kOk) rc = writer.PutAttribute("title", "", link->Title.Data());
      if (rc == kOk) rc = writer.PutAttribute("href", "", link->Href.Data());
      if (rc == kOk) rc = writer.PutAttribute("type", "", "application/atom+xml;type=entry");
      if (rc == kOk) rc = writer.EndElement();
    }
    if (rc != kOk) return rc;
  }

  if (work.Assign(GetCategory()) != kOk) return kOutOfMemory;
  // The term is written without a leading "#": "#NS.Type" becomes "NS.Type". With nothing left,
  // the category element is omitted.
  const char* term = work.Data()[0] == '#' ? work.Data() + 1 : work.Data();
  if (*term != 0) {
    rc = writer.StartElement(q.Of(atomPrefix, "category"), atom);
    if (rc == kOk) rc = writer.PutAttribute("term", "", term);
    if (rc == kOk) rc = writer.PutAttribute("scheme", "", odata::CategoryScheme(version));
    if (rc == kOk) rc = writer.EndElement();
  }
  if (rc == kOk) rc = writer.StartElement(q.Of(atomPrefix, "content"), atom);
  if (rc == kOk) rc = writer.PutAttribute("type", "", "application/xml");
  if (rc == kOk) rc = writer.StartElement(q.Of(metaPrefix, "properties"), meta);
  if (rc == kOk) rc = LoadProperties();
  if (rc != kOk) return rc;

  if (Properties().Count() > 0) {
    // This reorders the entry's own list, not a copy, so property indexes may mean other
    // properties after a write.
    Sort(Properties());
    PackedStringList openNames;
    for (int i = 0; i < Properties().Count(); ++i) {
      const ODataEntryProperty* p = Properties().At(i);
      if (p == nullptr) return kOutOfMemory;
      rc = WriteElementPath(writer, dataPrefix.Data(), p->Name.Data(), openNames, version);
      // Attributes belong to the start tag, so type and null must be put before any text. A null
      // property is marked by its attribute alone and its Value is ignored.
      if (rc == kOk && !p->Type.IsEmpty()) rc = writer.PutAttribute(q.Of(metaPrefix, "type"), meta, p->Type.Data());
      if (rc == kOk) {
        rc = p->IsNull != 0 ? writer.PutAttribute(q.Of(metaPrefix, "null"), meta, "true")
                            : writer.PutString(p->Value.Data());
      }
      if (rc != kOk) return rc;
    }
    // The last property leaves its whole path open; it must be closed before the three outer
    // elements can be.
    while (openNames.Count() > 0) {
      rc = writer.EndElement();
      if (rc != kOk) return rc;
      openNames.RemoveAt(openNames.Count() - 1);
    }
  }
  for (int i = 0; i < 3; ++i) {
    rc = writer.EndElement();  // properties, content, entry
    if (rc != kOk) return rc;
  }
  // One check covers every name built above, since failed_ is never set back.
  if (q.Failed()) return kOutOfMemory;
  return out.CopyFrom(writer.Buffer());
}

}  // namespace velquor
