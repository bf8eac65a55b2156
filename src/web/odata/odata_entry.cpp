// The Atom form of an OData entry: loading, the entry's own document, values
// by path, the property list, links and the edit link, copying.
#include "web/odata/odata_entry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/core/result_codes.h"
#include "web/odata/odata_namespaces.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

namespace {

// Owned copies made by ODataText::Assign in the process so far. While it
// does not change, no text anywhere has become an owned copy, so the records
// an entry keeps in its block still own nothing.
std::atomic<uint64_t> g_ownedTextCopies{0};

bool TrimmedAtEnd(unsigned char c) { return c <= 0x20 || c >= 0x80; }

// Leading bytes below 0x21 and trailing bytes up to 0x20 go; bytes from 0x80
// count as such bytes at both ends.
int TrimAttributeList(ByteString& text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Data());
  int start = 0;
  int end = text.Length();
  while (start < end && TrimmedAtEnd(p[start])) ++start;
  while (end > start && TrimmedAtEnd(p[end - 1])) --end;
  if (start == 0 && end == text.Length()) return kOk;
  return text.Substring(start, end);
}

// The document cursor of a reader, put back when the scope ends.
class SavedPosition {
 public:
  explicit SavedPosition(XmlDomReader& reader) : dom_(reader.parser.Document()), saved_(dom_.Current()) {}
  ~SavedPosition() { dom_.SetCurrent(saved_); }
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;

 private:
  XmlCompactDom& dom_;
  uint32_t saved_;
};

const char* AttributeOrEmpty(XmlDomReader& reader, const char* name) {
  const char* v = reader.FindAttribute(name);
  return v != nullptr ? v : "";
}

void ResetReader(XmlDomReader& reader) {
  reader.ClearLastError();
  reader.parser.Clear();
}

}  // namespace

int AsciiEqualNocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr || *a == 0 || *b == 0) return 0;
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return 0;
  }
  return *a == *b ? 1 : 0;
}

// ---- ODataText and ODataEntryProperty -------------------------------------------

void ODataText::FreeOwned() {
  // Wiped as the library's strings are when the process asks for it.
  if (ZeroMemoryFlag() != 0) SecureZero(const_cast<char*>(data_), static_cast<std::size_t>(length_) + 1);
  FreeBlock(const_cast<char*>(data_), static_cast<std::size_t>(length_) + 1);
  data_ = "";
  length_ = 0;
  owned_ = 0;
}

int ODataText::Assign(const char* text) { return Assign(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0); }

int ODataText::Assign(const char* text, int length) {
  if (text == nullptr || length <= 0) return Clear();
  char* copy = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(length) + 1));
  if (copy == nullptr) return kOutOfMemory;
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = 0;
  if (owned_ != 0) FreeOwned();
  g_ownedTextCopies.fetch_add(1, std::memory_order_relaxed);
  data_ = copy;
  length_ = length;
  owned_ = 1;
  return kOk;
}

int ODataText::Own() {
  if (owned_ != 0 || length_ == 0) return kOk;
  if (Assign(data_, length_) == kOk) return kOk;
  Borrow("", 0);
  return kOutOfMemory;
}

// Entries allocated together (ODataEntry::NewInBlock).
struct ODataEntryBlock {
  static constexpr int kEntries = 32;
  int32_t used = 0;  // slots handed out
  int32_t live = 0;  // of those, entries not yet deleted
  alignas(ODataEntry) unsigned char slots[kEntries * sizeof(ODataEntry)];
};

void* ODataEntry::operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}

void ODataEntry::operator delete(ODataEntry* p, std::destroying_delete_t) {
  ODataEntryBlock* block = p->Block_;
  p->~ODataEntry();
  if (block == nullptr) {
    ::operator delete(static_cast<void*>(p));
    return;
  }
  if (--block->live == 0 && block->used == ODataEntryBlock::kEntries) {
    block->~ODataEntryBlock();
    FreeBlock(block, sizeof(ODataEntryBlock));
  }
}

ODataEntry* ODataEntry::NewInBlock(ODataEntryBlock*& block) {
  if (block == nullptr || block->used == ODataEntryBlock::kEntries) {
    // The block in use, if any, is full: its last entry frees it.
    void* memory = AllocateBlock(sizeof(ODataEntryBlock));
    if (memory == nullptr) return nullptr;
    block = new (memory) ODataEntryBlock;
  }
  ODataEntry* entry = new (block->slots + static_cast<std::size_t>(block->used) * sizeof(ODataEntry)) ODataEntry();
  ++block->used;
  ++block->live;
  entry->Block_ = block;
  return entry;
}

void ODataEntry::CloseBlock(ODataEntryBlock*& block) {
  if (block == nullptr) return;
  block->used = ODataEntryBlock::kEntries;
  if (block->live == 0) {
    block->~ODataEntryBlock();
    FreeBlock(block, sizeof(ODataEntryBlock));
  }
  block = nullptr;
}

void* ODataEntryProperty::operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}

void ODataEntryProperty::operator delete(ODataEntryProperty* p, std::destroying_delete_t) {
  if (p->InBlock != 0) {
    p->Reset();
    return;
  }
  p->~ODataEntryProperty();
  ::operator delete(static_cast<void*>(p));
}

void ODataEntryProperty::ReleaseOwnedTexts() {
  for (ODataText* t : {&Attributes, &Name, &Value, &XPath, &Type, &FullXPath}) {
    if (t->IsOwned()) t->Clear();
  }
}

void ODataEntryProperty::Reset() {
  for (ODataText* t : {&Attributes, &Name, &Value, &XPath, &Type, &FullXPath}) t->Clear();
  IsNull = 0;
}

int ODataEntryProperty::CopyTo(ODataEntryProperty& d) const {
  if (d.Attributes.CopyFrom(Attributes) != kOk || d.Name.CopyFrom(Name) != kOk || d.Value.CopyFrom(Value) != kOk ||
      d.XPath.CopyFrom(XPath) != kOk || d.Type.CopyFrom(Type) != kOk) {
    return kOutOfMemory;
  }
  d.IsNull = IsNull;
  return kOk;
}

ODataEntryProperty* ODataEntryProperty::Clone() const {
  ODataEntryProperty* p = new (std::nothrow) ODataEntryProperty();
  if (p != nullptr && CopyTo(*p) != kOk) {
    delete p;
    return nullptr;
  }
  return p;
}

const char* ODataEntryProperty::GetFullXPath(const char* prefix) {
  ByteString full;
  if (full.Assign(prefix != nullptr ? prefix : "") != kOk) return nullptr;
  if (!full.EndsWith("/") && full.AppendChar('/') != kOk) return nullptr;
  if (full.AppendBytes(XPath.Data(), XPath.Length()) != kOk) return nullptr;
  if (FullXPath.Assign(full.Data(), full.Length()) != kOk) return nullptr;
  return FullXPath.Data();
}

int ODataEntryProperty::SetValue(const char* text) {
  IsNull = 0;
  return Value.Assign(text);
}

int ODataEntryProperty::SetIsNull(int v) {
  IsNull = v;
  return v != 0 ? Type.Clear() : kOk;
}

// ---- ODataEntryLink ---------------------------------------------------------

int ODataEntryLink::CopyTo(ODataEntryLink& d) const {
  if (d.Title.CopyFrom(Title) != kOk || d.Href.CopyFrom(Href) != kOk || d.Rel.CopyFrom(Rel) != kOk ||
      d.ETag.CopyFrom(ETag) != kOk || d.Type.CopyFrom(Type) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

ODataEntryLink* ODataEntryLink::Clone() const {
  ODataEntryLink* l = new (std::nothrow) ODataEntryLink();
  if (l != nullptr && CopyTo(*l) != kOk) {
    delete l;
    return nullptr;
  }
  return l;
}

int ODataEntryLink::Load(XmlDomReader& reader) {
  if (Title.Assign(AttributeOrEmpty(reader, "title")) != kOk || Href.Assign(AttributeOrEmpty(reader, "href")) != kOk ||
      Rel.Assign(AttributeOrEmpty(reader, "rel")) != kOk || Type.Assign(AttributeOrEmpty(reader, "type")) != kOk) {
    return kOutOfMemory;
  }
  const char* etag = reader.FindAttribute("etag");
  if (etag != nullptr && *etag != 0 && ETag.IsEmpty()) return ETag.Assign(etag);
  return kOk;
}

void ODataEntryLink::Clear() {
  Title.Clear();
  Href.Clear();
  Rel.Clear();
  ETag.Clear();
  Type.Clear();
}

// ---- ODataEntry: loading and the entry document -----------------------------

int ODataEntry::Load(XmlDomReader& reader, bool borrow) {
  DomLoaded = PropsBuilt = PropsPrebuilt = PropsEdited = LinksBuilt = IsJson = TextPending_ = 0;
  ValuesBorrowed_ = false;
  ListTree_ = nullptr;
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return kOutOfMemory;
  ByteString& decls = extra->NamespaceDecls;
  XmlCompactDom& dom = reader.parser.Document();
  // A borrowed text stays in the reader's document until it is asked for.
  extra->EntryContents.Clear();
  ContentsSource_ = &reader;
  ContentsElement_ = dom.Current();
  if (!borrow && KeepContents() != kOk) return kOutOfMemory;
  const uint32_t count = dom.GetNamespaceCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = dom.GetNamespaceDeclaration(i);
    const char* prefix = dom.GetDeclarationPrefix(record);
    int rc = decls.AppendText("xmlns");
    if (rc == kOk && *prefix != 0) rc = decls.AppendFormat(":%s", prefix);
    if (rc == kOk) rc = decls.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlAttributeEscaped(decls, dom.GetDeclarationUri(record));
    if (rc == kOk) rc = decls.AppendText("\" ");
    if (rc != kOk) return kOutOfMemory;
  }
  const int rc = TrimAttributeList(decls);
  if (rc != kOk) return rc;
  // The property list comes from the reader's tree, so reading it needs no
  // second parse of the entry's text.
  if (reader.parser.buildDom != 0 && dom.IsKind(dom.Current(), 'E')) {
    BorrowValues_ = borrow;
    ReadEntryProperties(reader);
    BorrowValues_ = false;
    PropsPrebuilt = 1;
  }
  return kOk;
}

int ODataEntry::PrepareDom(XmlDomReader& reader) {
  ResetReader(reader);
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = 1;
  reader.parser.htmlComments = 0;
  const char* result = nullptr;
  int rc = reader.Configure("IgnoreBadAttributePrefixes=TRUE", result);
  if (rc == kOk) rc = reader.Configure("IgnoreBadElementPrefixes=TRUE", result);
  return rc;
}

int ODataEntry::WrapContents(ByteString& out, const char* contents, int withDecls) const {
  if (out.AppendText("<entry ") != kOk || (withDecls != 0 && out.AppendString(NamespaceDecls()) != kOk) ||
      out.AppendChar('>') != kOk || out.AppendText(contents) != kOk || out.AppendText("</entry>") != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int ODataEntry::PrepareDom() {
  if (DomLoaded == 0) {
    if (EntryDom == nullptr) EntryDom.reset(new (std::nothrow) XmlDomReader());
    if (EntryDom == nullptr) return kOutOfMemory;
    int rc = PrepareDom(*EntryDom);
    if (rc != kOk) return rc;
    ByteString text;
    rc = WrapContents(text, EntryContents().Data(), 1);
    if (rc == kOk) rc = EntryDom->Input(text.Data());
    if (rc != kOk) return rc;
  }
  const int rc = EntryDom->SetXPath("/entry");
  if (rc != kOk) return rc;
  DomLoaded = 1;
  return kOk;
}

void ODataEntry::DropDocument() {
  if (EntryDom != nullptr) ResetReader(*EntryDom);
  DomLoaded = 0;
}

const char* ODataEntry::GetEntryXml() {
  if (IsJson != 0) return EnsureJsonText() == kOk ? JsonText().Data() : nullptr;
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return nullptr;
  extra->EntryXmlText.Clear();
  if (KeepContents() != kOk) return nullptr;
  if (!extra->EntryContents.IsEmpty() && WrapContents(extra->EntryXmlText, extra->EntryContents.Data(), 0) != kOk) {
    return nullptr;
  }
  return extra->EntryXmlText.Data();
}

int ODataEntry::SetEntryXml(const char* xml) {
  XmlDomReader reader;
  int rc = PrepareDom(reader);
  if (rc == kOk) rc = reader.Input(xml != nullptr ? xml : "");
  if (rc == kOk) rc = reader.SetXPath("/entry");
  if (rc != kOk) return rc;
  const char* contents = reader.GetContents();
  if (contents == nullptr) return reader.parser.SetErrorCode(XmlParser::kSubtreeUnavailable);
  return SetContents(contents, 1);
}

int ODataEntry::SetContents(const char* contents, int resetLinks) {
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr || extra->EntryContents.Assign(contents) != kOk) return kOutOfMemory;
  ContentsSource_ = nullptr;
  DropDocument();
  ForgetViews(resetLinks);
  return kOk;
}

void ODataEntry::ForgetViews(int resetLinks) {
  // A list the host edited outlives a change by path, Atom or JSON: its
  // texts are the entry's own, or borrowed from the response and copied
  // before the response goes (LeaveDocument, DetachFromTree). A new entry
  // text drops it.
  if (PropsEdited != 0 && resetLinks == 0) return;
  DropProperties();
  ListTree_ = nullptr;
  PropsBuilt = PropsPrebuilt = PropsEdited = 0;
  if (resetLinks != 0) {
    Links.Clear();
    LinksBuilt = 0;
    if (Extra_ != nullptr) Extra_->EditLink.Clear();
  }
}

// ---- Values by path ---------------------------------------------------------

const char* ODataEntry::GetValue(const char* path) {
  return IsJson != 0 ? GetJsonValueAt(path) : GetAtomValue(path);
}

ODataEntryProperty* ODataEntry::EditedPropertyAt(const char* path) {
  if (PropsEdited == 0 || path == nullptr) return nullptr;
  // Atom paths name a property by its XPath, JSON paths ("/json/" and the
  // member path) by its name.
  if (*path == '/') ++path;
  const char* root = IsJson != 0 ? "json/" : "entry/";
  if (std::strncmp(path, root, std::strlen(root)) == 0) path += std::strlen(root);
  for (int i = 0; i < Properties.Count(); ++i) {
    ODataEntryProperty* p = Properties.At(i);
    if (p == nullptr) continue;
    const ODataText& key = IsJson != 0 ? p->Name : p->XPath;
    if (!key.IsEmpty() && std::strcmp(key.Data(), path) == 0) return p;
  }
  return nullptr;
}

const char* ODataEntry::GetAtomValue(const char* path) {
  if (const ODataEntryProperty* edited = EditedPropertyAt(path); edited != nullptr) {
    return edited->IsNull != 0 ? "" : edited->Value.Data();
  }
  if (path == nullptr || PrepareDom() != kOk) return nullptr;
  // Steps: a path from "/" is one step; otherwise each "/" ends a step, and a
  // piece that would begin with "/" takes the rest of the path with it.
  ByteString step;
  const char* attribute = nullptr;
  const char* p = path;
  while (true) {
    const char* end = (*p == '/') ? p + std::strlen(p) : std::strchr(p, '/');
    if (end == nullptr) end = p + std::strlen(p);
    if (step.Assign(p, static_cast<int>(end - p)) != kOk) return nullptr;
    const int at = step.IndexOf("@");
    attribute = nullptr;
    if (at >= 0) {
      attribute = p + at + 1;  // up to the end of the step
      step.Resize(at);
    }
    if (!step.IsEmpty() && EntryDom->SetXPath(step.Data()) != kOk) return nullptr;
    if (*end == 0) {
      if (attribute != nullptr) {
        ByteString name;
        if (name.Assign(attribute, static_cast<int>(end - attribute)) != kOk) return nullptr;
        return EntryDom->FindAttribute(name.Data());
      }
      return EntryDom->parser.Document().GetText();
    }
    p = end + 1;
  }
}

int ODataEntry::SetValue(const char* path, const char* value) {
  if (IsJson != 0) return SetJsonValue(path, value);
  if (ODataEntryProperty* edited = EditedPropertyAt(path); edited != nullptr) {
    return edited->SetValue(value != nullptr ? value : "");
  }
  int rc = PrepareDom();
  if (rc != kOk) return rc;
  const char* subtree = EntryDom->GetSubTree();
  if (subtree == nullptr) return EntryDom->parser.SetErrorCode(XmlParser::kSubtreeUnavailable);
  ByteString source;
  if (source.Assign(subtree) != kOk) return kOutOfMemory;

  const char* relative = path != nullptr ? path : "";
  if (*relative == '/') ++relative;
  if (std::strncmp(relative, "entry/", 6) == 0) relative += 6;
  ByteString writablePath;
  if (writablePath.Assign(relative) != kOk) return kOutOfMemory;

  XmlDomReader reader;
  rc = PrepareDom(reader);
  if (rc == kOk) rc = reader.Input(source.Data());
  if (rc == kOk) rc = reader.SetXPath("/entry");
  if (rc != kOk) return rc;
  // The rewriter escapes the value as element text or attribute value.
  ByteString rewritten;
  XmlPathValueRewriter rewriter;
  rewriter.errorTarget = &reader;
  rewriter.useLocalNames = 1;  // entry paths name elements by their local names
  rc = rewriter.WriteWithValueAtPath(reader, rewritten, writablePath.MutableData(),
                                     value != nullptr ? value : "");
  if (rc != kOk) return rc;
  return SetContents(rewritten.Data(), 0);
}

const char* ODataEntry::GetId() {
  if (IsJson == 0) return Field("/entry/id");
  for (const char* path : {"/json/__metadata/id", "/json/__metadata/uri"}) {
    const char* v = GetJsonValueAt(path);
    if (*v != 0) return v;
  }
  // The service's own id at every metadata level.
  const char* id = GetJsonValueAt("/json/@odata.id");
  if (*id != 0) return id;
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return "";
  extra->IdText.Clear();
  if (BuildIdFromContext(extra->IdText) != kOk) extra->IdText.Clear();
  return extra->IdText.Data();
}

const char* ODataEntry::GetCategory() {
  return IsJson != 0 ? GetJsonValueAt("/json/@odata.type") : Field("/entry/category@term");
}

const char* ODataEntry::GetAuthor(int format) {
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return nullptr;
  ByteString& author = extra->AuthorText;
  author.Clear();
  int rc = kOk;
  if (format == 2) {
    rc = author.Assign(GetAuthorEmail());
  } else if (format == 1) {
    rc = author.Assign(GetAuthorName());
  } else if (format == 0) {
    ByteString email;
    rc = email.Assign(GetAuthorEmail());
    if (rc == kOk) rc = author.Assign(GetAuthorName());
    if (rc == kOk && !email.IsEmpty()) {
      if (!author.IsEmpty()) rc = author.AppendChar(' ');
      if (rc == kOk) rc = author.AppendFormat("<%s>", email.Data());
    }
  }
  return rc == kOk ? author.Data() : nullptr;
}

int ODataEntry::SetAuthor(const char* author, int format) {
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return kOutOfMemory;
  ByteString& kept = extra->AuthorText;
  if (kept.Assign(author) != kOk) return kOutOfMemory;
  if (format == 2) return SetAuthorEmail(kept.Data());
  if (format == 1) return SetAuthorName(kept.Data());
  if (format != 0) return kOk;
  const int open = kept.IndexOf(" <");
  const int close = kept.IndexOf(">");
  if (open < 0 || close < 0) {
    int rc = SetAuthorName(kept.Data());
    return rc != kOk ? rc : SetAuthorEmail("");
  }
  ByteString name, email;
  if (name.Assign(kept.Data(), open) != kOk) return kOutOfMemory;
  if (close > open + 2 && email.Assign(kept.Data() + open + 2, close - open - 2) != kOk) return kOutOfMemory;
  int rc = SetAuthorName(name.Data());
  return rc != kOk ? rc : SetAuthorEmail(email.Data());
}

// ---- Properties -------------------------------------------------------------

int ODataEntry::LoadProperties() {
  if (IsJson != 0) return ReadJsonProperties();
  if (PropsBuilt == 1) return kOk;
  if (PropsPrebuilt == 1) {
    PropsBuilt = 1;
    return kOk;
  }
  int rc = PrepareDom();
  if (rc != kOk) return rc;
  SavedPosition saved(*EntryDom);
  ReadEntryProperties(*EntryDom);
  PropsBuilt = 1;
  return kOk;
}

void ODataEntry::ReadEntryProperties(XmlDomReader& reader) {
  DropProperties();
  // The blocks are sized by the last list read (the entries of a feed are
  // alike); a first list starts with room for a few properties.
  BeginPropertyBlocks(8, 512);
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t entry = dom.Current();
  for (int step = dom.MoveToChild(1, true); step == kOk; step = dom.MoveToNextSibling(true)) {
    const uint32_t child = dom.Current();
    const char* name = dom.GetLocalName();
    const bool content = AsciiEqualNocase(name, "content") != 0;
    if (content || AsciiEqualNocase(name, "properties") != 0) {
      // The properties of content (its first properties child) or of the
      // entry itself (media link entries). Properties read before a failure
      // stay in the list.
      bool found = !content;
      for (int c = content ? dom.MoveToChild(1, true) : -1; c == kOk; c = dom.MoveToNextSibling(true)) {
        if (std::strcmp(dom.GetLocalName(), "properties") == 0) {
          found = true;
          break;
        }
      }
      if (found) (void)ReadPropertyElements(reader, "", content ? "content/properties" : "properties");
    }
    dom.SetCurrent(child);
  }
  dom.SetCurrent(entry);
}

int ODataEntry::LoadProperties(XmlDomReader* reader, const char* namePrefix, const char* relXPath) {
  ByteString path;
  if (path.Assign("/entry/") != kOk || path.AppendText(relXPath) != kOk) return kOutOfMemory;
  const int rc = reader->SetXPath(path.Data());
  if (rc != kOk) return rc;
  SavedPosition saved(*reader);
  return ReadPropertyElements(*reader, namePrefix, relXPath);
}

int ODataEntry::ReadPropertyElements(XmlDomReader& reader, const char* namePrefix, const char* relXPath) {
  ByteString prefix;
  if (prefix.Assign(namePrefix) != kOk) return kOutOfMemory;
  if (!prefix.IsEmpty() && !prefix.EndsWith("/") && prefix.AppendChar('/') != kOk) return kOutOfMemory;
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t parent = dom.Current();
  int rc = kOk;
  ByteString name, childPath, attributes;
  for (int step = dom.MoveToChild(1, true); step == kOk && rc == kOk; step = dom.MoveToNextSibling(true)) {
    const uint32_t child = dom.Current();
    const char* local = dom.GetLocalName();
    if (name.Assign(prefix.Data()) != kOk || name.AppendText(local) != kOk || childPath.Assign(relXPath) != kOk ||
        (!childPath.EndsWith("/") && childPath.AppendChar('/') != kOk) || childPath.AppendText(local) != kOk) {
      rc = kOutOfMemory;
      break;
    }
    if (dom.GetChildCount() > 0) {
      // A complex value: its members, named below it.
      ByteString innerName, innerPath;
      rc = innerName.CopyFrom(name) == kOk && innerPath.CopyFrom(childPath) == kOk
               ? ReadPropertyElements(reader, innerName.Data(), innerPath.Data())
               : kOutOfMemory;
      dom.SetCurrent(child);
      continue;
    }
    // Filled in its place in the list; one that cannot be completed goes.
    ODataEntryProperty* property = AppendProperty();
    if (property == nullptr) {
      rc = kOutOfMemory;
      break;
    }
    rc = PutText(property->Name, name.Data(), name.Length());
    if (rc == kOk) rc = PutText(property->Type, AttributeOrEmpty(reader, "type"));
    const char* null = reader.FindAttribute("null");
    if (rc == kOk) {
      if (null != nullptr && std::strcmp(null, "true") == 0) {
        rc = property->SetIsNull(1);
      } else {
        property->IsNull = 0;
        const char* text = dom.GetText();
        if (BorrowValues_ && *text != 0) {
          // Kept in the document's string storage until LeaveDocument.
          property->Value.Borrow(text, static_cast<int>(std::strlen(text)));
          ValuesBorrowed_ = true;
        } else {
          rc = PutText(property->Value, text);
        }
      }
    }
    attributes.ClearKeepCapacity();
    if (rc == kOk) rc = FormatAttributes(&reader, attributes);
    if (rc == kOk) rc = PutText(property->Attributes, attributes.Data(), attributes.Length());
    if (rc == kOk) rc = PutText(property->XPath, childPath.Data(), childPath.Length());
    if (rc != kOk) Properties.RemoveAt(Properties.Count() - 1);
  }
  dom.SetCurrent(parent);
  return rc;
}

int ODataEntry::FormatAttributes(XmlDomReader* reader, ByteString& out) {
  const int count = reader->AttributeCount();
  for (int i = 0; i < count; ++i) {
    const char* name = reader->GetAttributeName(i);
    const char* value = reader->GetAttributeValue(i);
    if (out.AppendText(name) != kOk || out.AppendText("=\"") != kOk || out.AppendText(value) != kOk ||
        out.AppendText("\" ") != kOk) {
      return kOutOfMemory;
    }
  }
  return TrimAttributeList(out);
}

// ---- The blocks of a loaded list -----------------------------------------------

void ODataEntry::WipeTextBlock() {
  if (TextBlock_ != nullptr && ZeroMemoryFlag() != 0) SecureZero(TextBlock_, static_cast<std::size_t>(TextUsed_));
}

void ODataEntry::DropProperties() {
  ListBorrows_ = 0;
  ValuesBorrowed_ = false;
  if (ZeroMemoryFlag() != 0) {
    Properties.Clear();
    return;
  }
  ODataEntryProperty* first = static_cast<ODataEntryProperty*>(RecordBlock_);
  ODataEntryProperty* end = first + RecordsLive_;
  Properties.ClearKeeping([first, end](const ODataEntryProperty* p) { return p >= first && p < end; });
}

void ODataEntry::DestroyBlockRecords() {
  ODataEntryProperty* records = static_cast<ODataEntryProperty*>(RecordBlock_);
  for (int i = 0; i < RecordsLive_; ++i) records[i].~ODataEntryProperty();
  RecordsLive_ = RecordsUsed_ = 0;
}

void ODataEntry::BeginPropertyBlocks(int records, int bytes) {
  if (Properties.Count() != 0) return;
  // The block's records are out of the list and rebuilt in place as they
  // are reused. They are read (usually cold memory) only when some text
  // became an owned copy since they were last known to own none.
  const uint64_t copies = g_ownedTextCopies.load(std::memory_order_relaxed);
  if (copies != CleanAsOf_) {
    ODataEntryProperty* live = static_cast<ODataEntryProperty*>(RecordBlock_);
    for (int i = 0; i < RecordsLive_; ++i) live[i].ReleaseOwnedTexts();
    CleanAsOf_ = copies;
  }
  WipeTextBlock();
  RecordsUsed_ = TextUsed_ = 0;
  if (records < RecordsWanted_) records = RecordsWanted_;
  if (bytes < TextWanted_) bytes = TextWanted_;
  RecordsWanted_ = TextWanted_ = 0;
  if (records > RecordCapacity_ && records < (1 << 20)) {
    void* block = AllocateBlock(static_cast<std::size_t>(records) * sizeof(ODataEntryProperty));
    if (block != nullptr) {
      DestroyBlockRecords();
      if (RecordBlock_ != InlineRecords_) {
        FreeBlock(RecordBlock_, static_cast<std::size_t>(RecordCapacity_) * sizeof(ODataEntryProperty));
      }
      RecordBlock_ = block;
      RecordCapacity_ = records;
    }
  }
  if (bytes > TextCapacity_ && bytes < (1 << 26)) {
    char* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(bytes)));
    if (block != nullptr) {
      if (TextBlock_ != nullptr) FreeBlock(TextBlock_, static_cast<std::size_t>(TextCapacity_));
      TextBlock_ = block;
      TextCapacity_ = bytes;
    }
  }
}

ODataEntryProperty* ODataEntry::AppendProperty() {
  ++RecordsWanted_;
  if (RecordsUsed_ < RecordCapacity_) {
    // A live block record past the ones in use owns no text (see
    // BeginPropertyBlocks), so it is built again over its old state without
    // being read: its memory is usually cold by now.
    ODataEntryProperty* record = static_cast<ODataEntryProperty*>(RecordBlock_) + RecordsUsed_;
    new (record) ODataEntryProperty();
    record->InBlock = 1;
    if (RecordsUsed_ == RecordsLive_) ++RecordsLive_;
    if (Properties.InsertAt(Properties.Count(), record) != kOk) return nullptr;
    ++RecordsUsed_;
    return record;
  }
  return Properties.AppendNew();
}

int ODataEntry::PutText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength) {
  if (headLength + tailLength == 0) {
    TextWanted_ += 1;
    return field.Clear();
  }
  if (field.IsOwned()) field.Clear();
  return PutNewText(field, head, headLength, tail, tailLength);
}

int ODataEntry::PutNewText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength) {
  const int length = headLength + tailLength;
  TextWanted_ += length + 1;
  if (length == 0) return kOk;
  if (length < TextCapacity_ - TextUsed_) {
    char* at = TextBlock_ + TextUsed_;
    if (headLength > 0) std::memcpy(at, head, static_cast<std::size_t>(headLength));
    if (tailLength > 0) std::memcpy(at + headLength, tail, static_cast<std::size_t>(tailLength));
    at[length] = 0;
    TextUsed_ += length + 1;
    field.BorrowNew(at, length);
    return kOk;
  }
  if (tailLength == 0) return field.Assign(head, headLength);
  ByteString joined;
  if (joined.Assign(head, headLength) != kOk || joined.AppendBytes(tail, tailLength) != kOk) return kOutOfMemory;
  return field.Assign(joined.Data(), joined.Length());
}

ODataEntryProperty* ODataEntry::PropertyAt(int i) {
  if (LoadProperties() != kOk || i < 0) return nullptr;
  return Properties.At(i);
}

int ODataEntry::GetPropertyCount() {
  const int rc = LoadProperties();
  return rc != kOk ? rc : Properties.Count();
}

// ---- Links ------------------------------------------------------------------

int ODataEntry::EnsureLinks() {
  if (IsJson != 0) return EnsureJsonLinks();
  int rc = PrepareDom();
  if (rc != kOk) return rc;
  if (LinksBuilt == 1) return kOk;
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return kOutOfMemory;
  ODataEntryLink& editLink = extra->EditLink;
  Links.Clear();
  const int children = EntryDom->ChildCount();
  for (int i = 1; i <= children; ++i) {
    char path[40];
    std::snprintf(path, sizeof path, "/entry/[%d]", i);
    rc = EntryDom->SetXPath(path);
    if (rc != kOk) return rc;
    if (AsciiEqualNocase(EntryDom->parser.Document().GetLocalName(), "link") == 0) continue;
    ODataEntryLink link;
    rc = link.Load(*EntryDom);
    if (rc != kOk) return rc;
    if (link.Rel.StartsWith(odata::kNavigationRelPrefixV3)) {
      rc = Links.AppendCopy(link);
      if (rc != kOk) return rc;
    } else if (std::strcmp(link.Rel.Data(), "edit") == 0) {
      (void)editLink.Load(*EntryDom);
    } else if (std::strcmp(link.Rel.Data(), "edit-media") == 0 && !link.ETag.IsEmpty()) {
      rc = editLink.SetETag(link.ETag.Data());
      if (rc != kOk) return rc;
    }
  }
  LinksBuilt = 1;
  return kOk;
}

ODataEntryLink* ODataEntry::LinkAt(int i) {
  if (EnsureLinks() != kOk || i < 0) return nullptr;
  return Links.At(i);
}

int ODataEntry::GetLinkCount() {
  const int rc = EnsureLinks();
  return rc != kOk ? rc : Links.Count();
}

const char* ODataEntry::GetETag() { return EnsureLinks() == kOk ? EditLink().ETag.Data() : nullptr; }

const char* ODataEntry::GetResourcePath() { return EnsureLinks() == kOk ? EditLink().Href.Data() : nullptr; }

int ODataEntry::SetETag(const char* etag) {
  ODataEntryExtra* extra = Extra();
  return extra != nullptr ? extra->EditLink.SetETag(etag) : kOutOfMemory;
}

// ---- The texts kept apart ---------------------------------------------------

namespace {

const ByteString& EmptyText() {
  static const ByteString empty;
  return empty;
}

const ODataEntryLink& EmptyLink() {
  static const ODataEntryLink empty;
  return empty;
}

}  // namespace

ODataEntryExtra* ODataEntry::Extra() {
  if (Extra_ == nullptr) Extra_.reset(new (std::nothrow) ODataEntryExtra());
  if (Extra_ == nullptr) return nullptr;
  ExtraUsed_ = 1;
  return Extra_.get();
}

int ODataEntry::KeepContents() {
  if (ContentsSource_ == nullptr) return kOk;
  XmlDomReader& reader = *ContentsSource_;
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t at = dom.Current();
  dom.SetCurrent(ContentsElement_);
  const char* contents = reader.GetContents();
  dom.SetCurrent(at);
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr || extra->EntryContents.Assign(contents != nullptr ? contents : "") != kOk) return kOutOfMemory;
  ContentsSource_ = nullptr;
  return kOk;
}

int ODataEntry::LeaveDocument() {
  int rc = KeepContents();
  if (ValuesBorrowed_) {
    for (int i = 0; i < Properties.Count(); ++i) {
      ODataEntryProperty* p = Properties.Peek(i);
      if (p != nullptr && !p->Value.IsOwned() && p->Value.Own() != kOk) rc = kOutOfMemory;
    }
    ValuesBorrowed_ = false;
  }
  return rc;
}

const ByteString& ODataEntry::EntryContents() const {
  // A borrowed text is copied on first use; on want of memory it reads empty.
  if (ContentsSource_ != nullptr) (void)const_cast<ODataEntry*>(this)->KeepContents();
  return Extra_ != nullptr ? Extra_->EntryContents : EmptyText();
}

const ByteString& ODataEntry::NamespaceDecls() const {
  return Extra_ != nullptr ? Extra_->NamespaceDecls : EmptyText();
}

const ByteString& ODataEntry::JsonText() {
  (void)EnsureJsonText();
  return Extra_ != nullptr ? Extra_->JsonText : EmptyText();
}

const ByteString& ODataEntry::JsonContext() {
  (void)EnsureJsonContext();
  return Extra_ != nullptr ? Extra_->JsonContext : EmptyText();
}

const ODataEntryLink& ODataEntry::EditLink() const { return Extra_ != nullptr ? Extra_->EditLink : EmptyLink(); }

// ---- Clearing and copying ---------------------------------------------------

ODataEntry::~ODataEntry() {
  // The records and texts of the blocks go before the blocks.
  DropProperties();
  DestroyBlockRecords();
  WipeTextBlock();
  if (RecordBlock_ != InlineRecords_) {
    FreeBlock(RecordBlock_, static_cast<std::size_t>(RecordCapacity_) * sizeof(ODataEntryProperty));
  }
  if (TextBlock_ != nullptr) FreeBlock(TextBlock_, static_cast<std::size_t>(TextCapacity_));
}

namespace {

// Clear for a text that may already be empty (most of a reused entry's).
void ClearText(ByteString& text) {
  if (!text.IsEmpty() || !text.IsInline()) text.Clear();
}

}  // namespace

void ODataEntry::PrefetchForReuse() const {
  const void* fields[] = {&EntryDom,     &Properties, &Links,     &DomLoaded, &IsJson,     &EntryJson,
                          &JsonMetadataLevel, &RecordBlock_, &TextBlock_, &ListTree_, &ListIndex_, &Extra_};
  for (const void* field : fields) __builtin_prefetch(field, 1);
}

void ODataEntry::PrefetchBlocksForReuse() const {
  // An entry that set its kept texts clears them; an Atom load rewrites
  // its text.
  if (ExtraUsed_ == 0) return;
  const ByteString* texts[] = {&Extra_->EntryContents, &Extra_->NamespaceDecls, &Extra_->JsonContext,
                               &Extra_->JsonText,      &Extra_->EditLink.Title, &Extra_->EditLink.Href,
                               &Extra_->EditLink.Rel,  &Extra_->EditLink.ETag,  &Extra_->EditLink.Type};
  // A string's length and storage pointer are at its end.
  for (const ByteString* t : texts) __builtin_prefetch(reinterpret_cast<const char*>(t + 1) - 16, 1);
  if (IsJson != 0) return;
  const char* text = Extra_->EntryContents.Data();
  for (int at = 0; at <= Extra_->EntryContents.Capacity() && at < 1024; at += 64) __builtin_prefetch(text + at, 1);
}

int ODataEntry::Clear() {
  DropDocument();
  if (EntryJson != nullptr) EntryJson->ResetParser();
  // Only an entry that set its kept texts since it was last cleared has
  // any to clear.
  if (ExtraUsed_ != 0) {
    ODataEntryExtra& extra = *Extra_;
    ByteString* texts[] = {&extra.EntryContents,  &extra.NamespaceDecls, &extra.JsonContext,
                           &extra.EditLink.Title, &extra.EditLink.Href,  &extra.EditLink.Rel,
                           &extra.EditLink.ETag,  &extra.EditLink.Type};
    for (ByteString* t : texts) ClearText(*t);
    // Kept for the next entry text, usually of the same size.
    extra.JsonText.ClearKeepCapacity();
    ExtraUsed_ = 0;
  }
  TextPending_ = 0;
  ContextPending_ = nullptr;
  ContentsSource_ = nullptr;
  ValuesBorrowed_ = false;
  DropProperties();
  ListTree_ = nullptr;
  WipeTextBlock();
  TextUsed_ = 0;
  Links.Clear();
  PropsBuilt = PropsPrebuilt = PropsEdited = LinksBuilt = IsJson = JsonMetadataLevel = JsonPosition = 0;
  return kOk;
}

int ODataEntry::CopyTo(ODataEntry& d) const {
  // The text still in the tree is taken from there first (a cached copy:
  // the entry's state is unchanged).
  if (const_cast<ODataEntry*>(this)->EnsureJsonText() != kOk) return kOutOfMemory;
  if (const_cast<ODataEntry*>(this)->KeepContents() != kOk) return kOutOfMemory;
  d.DropDocument();
  if (d.EntryJson != nullptr) d.EntryJson->ResetParser();
  const ODataEntryExtra* from = Extra_.get();
  if (from != nullptr || d.Extra_ != nullptr) {
    ODataEntryExtra* to = d.Extra();
    if (to == nullptr) return kOutOfMemory;
    const ByteString& empty = EmptyText();
    if (to->EntryContents.CopyFrom(from != nullptr ? from->EntryContents : empty) != kOk ||
        to->NamespaceDecls.CopyFrom(from != nullptr ? from->NamespaceDecls : empty) != kOk ||
        to->AuthorText.CopyFrom(from != nullptr ? from->AuthorText : empty) != kOk ||
        to->JsonText.CopyFrom(from != nullptr ? from->JsonText : empty) != kOk) {
      return kOutOfMemory;
    }
  }
  d.PropsBuilt = PropsBuilt;
  d.PropsPrebuilt = PropsPrebuilt;
  d.PropsEdited = PropsEdited;
  d.LinksBuilt = LinksBuilt;
  d.IsJson = IsJson;
  d.JsonMetadataLevel = JsonMetadataLevel;
  d.JsonPosition = JsonPosition;
  // Vacant slots of the source are copied as empty records.
  auto& sourceProperties = const_cast<LazyPointerArray<ODataEntryProperty>&>(Properties);
  for (int i = 0; i < sourceProperties.Count(); ++i) {
    const ODataEntryProperty* p = sourceProperties.At(i);
    if (p == nullptr || d.Properties.AppendCopy(*p) != kOk) return kOutOfMemory;
  }
  auto& sourceLinks = const_cast<LazyPointerArray<ODataEntryLink>&>(Links);
  for (int i = 0; i < sourceLinks.Count(); ++i) {
    const ODataEntryLink* l = sourceLinks.At(i);
    if (l == nullptr || d.Links.AppendCopy(*l) != kOk) return kOutOfMemory;
  }
  if (d.Extra_ == nullptr) return kOk;
  return EditLink().CopyTo(d.Extra_->EditLink);
}

ODataEntry* ODataEntry::Clone() const {
  ODataEntry* e = new (std::nothrow) ODataEntry();
  if (e != nullptr && CopyTo(*e) != kOk) {
    delete e;
    return nullptr;
  }
  return e;
}

}  // namespace velquor
