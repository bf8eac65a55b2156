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
#include "web/odata/odata_json_nodes.h"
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

void ODataEntry::PrefetchAhead() const {
  if (Block_ == nullptr) return;
  const ODataEntry* first = reinterpret_cast<const ODataEntry*>(Block_->slots);
  const int index = static_cast<int>(this - first);
  // In three steps, each reading what the one before asked for: the record
  // of one far ahead, the fields of the views of one nearer, the records,
  // texts and tree of one nearer still.
  if (index + 12 < Block_->used) first[index + 12].PrefetchRecord();
  if (index + 8 < Block_->used) first[index + 8].PrefetchViews();
  if (index + 4 < Block_->used) first[index + 4].PrefetchListMemory();
}

void ODataEntry::PrefetchRecord() const {
  const char* record = reinterpret_cast<const char*>(this);
  for (std::size_t at = 0; at < sizeof(ODataEntry); at += 64) __builtin_prefetch(record + at, 1);
}

void ODataEntry::PrefetchViews() const {
  if (views_ == nullptr) return;
  const char* fields = reinterpret_cast<const char*>(views_.get());
  const char* end = reinterpret_cast<const char*>(views_->InlineRecords);
  for (const char* at = fields; at < end; at += 64) __builtin_prefetch(at, 1);
}

void ODataEntry::PrefetchListMemory() const {
  if (views_ != nullptr) {
    const ODataEntryViews& v = *views_;
    const char* records = static_cast<const char*>(v.RecordBlock);
    for (std::size_t at = 0; at < static_cast<std::size_t>(v.RecordsLive) * sizeof(ODataEntryProperty); at += 64) {
      __builtin_prefetch(records + at, 1);
    }
    // As much of the text block as the last list used (little when it
    // borrowed its texts).
    for (int at = 0; at < v.TextWanted && at < v.TextCapacity && at < 1024; at += 64) {
      __builtin_prefetch(v.TextBlock + at, 1);
    }
  }
  // The members of an entry lie side by side in one block of the tree.
  if (const JsonNode* node = TreeNode(); node != nullptr) {
    const char* members = reinterpret_cast<const char*>(odata::FirstChildOf(*Tree_, node));
    const int bytes = odata::ChildCountOf(node) * static_cast<int>(sizeof(JsonNode));
    for (int at = 0; members != nullptr && at < bytes && at < 1024; at += 64) __builtin_prefetch(members + at);
  }
}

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

// ---- The views and the kept texts ---------------------------------------------

ODataEntryViews::~ODataEntryViews() {
  // The records and texts of the blocks go before the blocks; a block
  // record is only emptied by delete.
  Properties.Clear();
  ODataEntryProperty* records = static_cast<ODataEntryProperty*>(RecordBlock);
  for (int i = 0; i < RecordsLive; ++i) records[i].~ODataEntryProperty();
  if (TextBlock != nullptr && ZeroMemoryFlag() != 0) SecureZero(TextBlock, static_cast<std::size_t>(TextUsed));
  if (RecordBlock != InlineRecords) {
    FreeBlock(RecordBlock, static_cast<std::size_t>(RecordCapacity) * sizeof(ODataEntryProperty));
  }
  if (TextBlock != nullptr) FreeBlock(TextBlock, static_cast<std::size_t>(TextCapacity));
}

namespace {

const ODataText& EmptyText() {
  static const ODataText empty;
  return empty;
}

const ODataEntryLink& EmptyLink() {
  static const ODataEntryLink empty;
  return empty;
}

}  // namespace

ODataEntryViews* ODataEntry::Views() {
  if (views_ == nullptr) {
    views_.reset(new (std::nothrow) ODataEntryViews());
  } else if (ViewsStale_) {
    // What the entry built before it was last cleared goes now, at first
    // use, when reading the views brings their memory in anyway.
    ViewsStale_ = false;
    DropProperties();
    WipeTextBlock();
    views_->TextUsed = 0;
  }
  return views_.get();
}

ODataEntryExtras* ODataEntry::Extras() {
  if (extras_ == nullptr) {
    extras_.reset(new (std::nothrow) ODataEntryExtras());
  } else if (ExtrasStale_) {
    ExtrasStale_ = false;
    DropDocument();
    extras_->ClearLinks();
  }
  return extras_.get();
}

ODataEntryTexts* ODataEntry::Texts() {
  if (texts_ == nullptr) texts_.reset(new (std::nothrow) ODataEntryTexts());
  return texts_.get();
}

LazyPointerArray<ODataEntryProperty>& ODataEntry::Properties() {
  static LazyPointerArray<ODataEntryProperty> none;
  ODataEntryViews* views = Views();
  return views != nullptr ? views->Properties : none;
}

LazyPointerArray<ODataEntryLink>& ODataEntry::Links() {
  static LazyPointerArray<ODataEntryLink> none;
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return none;
  extras->LinksSet = true;
  return extras->Links;
}

const ODataText& ODataEntry::EntryContents() const {
  // A text still in the document is copied on first use; on want of memory
  // it reads empty.
  if (Doc_ != nullptr && !ContentsKept_) (void)const_cast<ODataEntry*>(this)->KeepContents();
  return texts_ != nullptr ? texts_->EntryContents : EmptyText();
}

const ODataText& ODataEntry::NamespaceDecls() const {
  if (Doc_ != nullptr && !ContentsKept_) (void)const_cast<ODataEntry*>(this)->KeepContents();
  return texts_ != nullptr ? texts_->NamespaceDecls : EmptyText();
}

const ODataText& ODataEntry::JsonText() {
  (void)EnsureJsonText();
  return texts_ != nullptr ? texts_->JsonText : EmptyText();
}

const ODataText& ODataEntry::JsonContext() {
  (void)KeepTreeTexts();
  return texts_ != nullptr ? texts_->JsonContext : EmptyText();
}

const ODataEntryLink& ODataEntry::EditLink() const {
  const ODataEntryExtras* extras = LiveExtras();
  return extras != nullptr ? extras->EditLink : EmptyLink();
}

int ODataEntry::FormatDeclarations(XmlCompactDom& dom, ByteString& out) {
  const uint32_t count = dom.GetNamespaceCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = dom.GetNamespaceDeclaration(i);
    const char* prefix = dom.GetDeclarationPrefix(record);
    int rc = out.AppendText("xmlns");
    if (rc == kOk && *prefix != 0) rc = out.AppendFormat(":%s", prefix);
    if (rc == kOk) rc = out.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlAttributeEscaped(out, dom.GetDeclarationUri(record));
    if (rc == kOk) rc = out.AppendText("\" ");
    if (rc != kOk) return kOutOfMemory;
  }
  return TrimAttributeList(out);
}

int ODataEntry::KeepContents() {
  if (Doc_ == nullptr || ContentsKept_) return kOk;
  ODataEntryTexts* texts = Texts();
  if (texts == nullptr) return kOutOfMemory;
  XmlCompactDom& dom = Doc_->parser.Document();
  const uint32_t at = dom.Current();
  dom.SetCurrent(Element_);
  const char* contents = Doc_->GetContents();
  ByteString decls;
  int rc = FormatDeclarations(dom, decls);
  dom.SetCurrent(at);
  if (rc == kOk && (texts->EntryContents.Assign(contents) != kOk ||
                    texts->NamespaceDecls.Assign(decls.Data(), decls.Length()) != kOk)) {
    rc = kOutOfMemory;
  }
  if (rc != kOk) return rc;
  ContentsKept_ = true;
  return kOk;
}

int ODataEntry::LeaveDocument() {
  int rc = KeepContents();
  if (LiveViews() != nullptr && views_->ValuesBorrowed) {
    LazyPointerArray<ODataEntryProperty>& list = views_->Properties;
    for (int i = 0; i < list.Count(); ++i) {
      ODataEntryProperty* p = list.Peek(i);
      if (p != nullptr && !p->Value.IsOwned() && p->Value.Own() != kOk) rc = kOutOfMemory;
    }
    views_->ValuesBorrowed = false;
  }
  Doc_ = nullptr;
  return rc;
}

// ---- ODataEntry: loading and the entry document -----------------------------

int ODataEntry::Load(XmlDomReader& reader, bool borrow) {
  DomLoaded = PropsBuilt = PropsEdited = LinksBuilt = IsJson = 0;
  ForgetSources();
  DropProperties();
  XmlCompactDom& dom = reader.parser.Document();
  // The entry reads its text, values, properties and links where the
  // reader's document holds them, until it leaves it.
  Doc_ = &reader;
  Element_ = dom.Current();
  if (borrow && reader.parser.buildDom != 0 && dom.IsKind(Element_, 'E')) return kOk;
  return LeaveDocument();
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
  const ODataText* decls = withDecls != 0 ? &NamespaceDecls() : nullptr;
  if (out.AppendText("<entry ") != kOk || (decls != nullptr && out.AppendBytes(decls->Data(), decls->Length()) != kOk) ||
      out.AppendChar('>') != kOk || out.AppendText(contents) != kOk || out.AppendText("</entry>") != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int ODataEntry::PrepareDom() {
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  if (DomLoaded == 0) {
    if (extras->EntryDom == nullptr) extras->EntryDom.reset(new (std::nothrow) XmlDomReader());
    if (extras->EntryDom == nullptr) return kOutOfMemory;
    int rc = PrepareDom(*extras->EntryDom);
    if (rc != kOk) return rc;
    ByteString text;
    rc = WrapContents(text, EntryContents().Data(), 1);
    if (rc == kOk) rc = extras->EntryDom->Input(text.Data());
    if (rc != kOk) return rc;
  }
  const int rc = extras->EntryDom->SetXPath("/entry");
  if (rc != kOk) return rc;
  DomLoaded = 1;
  return kOk;
}

void ODataEntry::DropDocument() {
  DomLoaded = 0;
  if (LiveExtras() == nullptr) return;
  if (extras_->EntryDom != nullptr) ResetReader(*extras_->EntryDom);
  if (extras_->EntryJson != nullptr) extras_->EntryJson->ResetParser();
}

XmlDomReader* ODataEntry::AtomReader(uint32_t& element, int& rc) {
  if (Doc_ != nullptr) {
    element = Element_;
    return Doc_;
  }
  rc = PrepareDom();
  if (rc != kOk) return nullptr;
  element = extras_->EntryDom->parser.Document().Current();
  return extras_->EntryDom.get();
}

const char* ODataEntry::GetEntryXml() {
  if (IsJson != 0) return EnsureJsonText() == kOk ? JsonText().Data() : nullptr;
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return nullptr;
  extras->EntryXmlText.Clear();
  if (KeepContents() != kOk) return nullptr;
  const ODataText& contents = EntryContents();
  if (!contents.IsEmpty() && WrapContents(extras->EntryXmlText, contents.Data(), 0) != kOk) return nullptr;
  return extras->EntryXmlText.Data();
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
  // The entry's text becomes its own: what it still read from a response's
  // document (its declarations, the values of a list it keeps) is copied
  // first.
  ByteString copy;
  if (copy.Assign(contents) != kOk || (Doc_ != nullptr && LeaveDocument() != kOk)) return kOutOfMemory;
  ODataEntryTexts* texts = Texts();
  if (texts == nullptr || texts->EntryContents.Assign(copy.Data(), copy.Length()) != kOk) return kOutOfMemory;
  ContentsKept_ = false;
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
  PropsBuilt = PropsEdited = 0;
  if (resetLinks != 0) {
    LinksBuilt = 0;
    if (LiveExtras() != nullptr) extras_->ClearLinks();
  }
}

// ---- Values by path ---------------------------------------------------------

const char* ODataEntry::GetValue(const char* path) {
  return IsJson != 0 ? GetJsonValueAt(path) : GetAtomValue(path);
}

ODataEntryProperty* ODataEntry::EditedPropertyAt(const char* path) {
  if (PropsEdited == 0 || path == nullptr || LiveViews() == nullptr) return nullptr;
  // Atom paths name a property by its XPath, JSON paths ("/json/" and the
  // member path) by its name.
  if (*path == '/') ++path;
  const char* root = IsJson != 0 ? "json/" : "entry/";
  if (std::strncmp(path, root, std::strlen(root)) == 0) path += std::strlen(root);
  LazyPointerArray<ODataEntryProperty>& list = views_->Properties;
  for (int i = 0; i < list.Count(); ++i) {
    ODataEntryProperty* p = list.At(i);
    if (p == nullptr) continue;
    const ODataText& key = IsJson != 0 ? p->Name : p->XPath;
    if (!key.IsEmpty() && std::strcmp(key.Data(), path) == 0) return p;
  }
  return nullptr;
}

const char* ODataEntry::EditedValueAt(const char* path) {
  const ODataEntryProperty* edited = EditedPropertyAt(path);
  if (edited == nullptr) return nullptr;
  return edited->IsNull != 0 ? "" : edited->Value.Data();
}

const char* ODataEntry::GetAtomValue(const char* path) {
  const char* edited = EditedValueAt(path);
  return edited != nullptr ? edited : FindAtomValue(path);
}

const char* ODataEntry::FindAtomValue(const char* path) {
  if (path == nullptr) return nullptr;
  // In the response's document the entry is one of its elements: a path
  // relative to the entry, or one from the entry element ("/entry/..."),
  // is taken from that element; any other path from "/" is read in the
  // entry's own document, whose root the entry element is.
  const char* p = path;
  XmlDomReader* reader = nullptr;
  // A path that may step out of the entry (a parent or an axis) is read in
  // the entry's own document too.
  if (Doc_ != nullptr && std::strstr(path, "..") == nullptr && std::strstr(path, "::") == nullptr) {
    if (*p != '/') {
      reader = Doc_;
    } else if (std::strncmp(p, "/entry", 6) == 0 && (p[6] == 0 || p[6] == '@' || (p[6] == '/' && p[7] != '/' && p[7] != 0))) {
      reader = Doc_;
      p += p[6] == '/' ? 7 : 6;
    }
  }
  uint32_t element = 0;
  if (reader == nullptr) {
    if (PrepareDom() != kOk) return nullptr;
    reader = extras_->EntryDom.get();
    p = path;
  } else {
    element = Element_;
  }
  SavedPosition saved(*reader);
  if (reader == Doc_) reader->parser.Document().SetCurrent(element);
  // Steps: a path from "/" is one step; otherwise each "/" ends a step, and a
  // piece that would begin with "/" takes the rest of the path with it.
  ByteString step;
  while (true) {
    const char* end = (*p == '/') ? p + std::strlen(p) : std::strchr(p, '/');
    if (end == nullptr) end = p + std::strlen(p);
    if (step.Assign(p, static_cast<int>(end - p)) != kOk) return nullptr;
    const int at = step.IndexOf("@");
    const char* attribute = nullptr;
    if (at >= 0) {
      attribute = p + at + 1;  // up to the end of the step
      step.Resize(at);
    }
    if (!step.IsEmpty() && reader->SetXPath(step.Data()) != kOk) return nullptr;
    if (*end == 0) {
      if (attribute != nullptr) {
        ByteString name;
        if (name.Assign(attribute, static_cast<int>(end - attribute)) != kOk) return nullptr;
        return reader->FindAttribute(name.Data());
      }
      return reader->parser.Document().GetText();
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
  XmlDomReader& own = *extras_->EntryDom;
  const char* subtree = own.GetSubTree();
  if (subtree == nullptr) return own.parser.SetErrorCode(XmlParser::kSubtreeUnavailable);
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
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return "";
  extras->IdText.Clear();
  if (AppendId(extras->IdText) != kOk) extras->IdText.Clear();
  return extras->IdText.Data();
}

const char* ODataEntry::GetCategory() {
  return IsJson != 0 ? GetJsonValueAt("/json/@odata.type") : Field("/entry/category@term");
}

const char* ODataEntry::GetAuthor(int format) {
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return nullptr;
  ByteString& author = extras->AuthorText;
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
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  ByteString& kept = extras->AuthorText;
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
  ODataEntryViews* views = Views();
  if (views == nullptr) return kOutOfMemory;
  int rc = kOk;
  uint32_t element = 0;
  XmlDomReader* reader = AtomReader(element, rc);
  if (reader == nullptr) return rc;
  SavedPosition saved(*reader);
  reader->parser.Document().SetCurrent(element);
  // Values read from the response's document stay there until the entry
  // leaves it.
  views->BorrowValues = reader == Doc_;
  ReadEntryProperties(*reader);
  views->BorrowValues = false;
  PropsBuilt = 1;
  return kOk;
}

void ODataEntry::ReadEntryProperties(XmlDomReader& reader) {
  if (Views() == nullptr) return;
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
  ODataEntryViews* views = Views();
  if (views == nullptr) return kOutOfMemory;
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
        if (views->BorrowValues && *text != 0) {
          // Kept in the document's string storage until LeaveDocument.
          property->Value.Borrow(text, static_cast<int>(std::strlen(text)));
          views->ValuesBorrowed = true;
        } else {
          rc = PutText(property->Value, text);
        }
      }
    }
    attributes.ClearKeepCapacity();
    if (rc == kOk) rc = FormatAttributes(&reader, attributes);
    if (rc == kOk) rc = PutText(property->Attributes, attributes.Data(), attributes.Length());
    if (rc == kOk) rc = PutText(property->XPath, childPath.Data(), childPath.Length());
    if (rc != kOk) views->Properties.RemoveAt(views->Properties.Count() - 1);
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

int ODataEntry::SetPropertyCount(int n) {
  const int rc = LoadProperties();
  if (rc != kOk) return rc;
  PropsEdited = 1;
  return Properties().Resize(n);
}

// ---- The blocks of a loaded list -----------------------------------------------

void ODataEntry::WipeTextBlock() {
  if (LiveViews() != nullptr && views_->TextBlock != nullptr && ZeroMemoryFlag() != 0) {
    SecureZero(views_->TextBlock, static_cast<std::size_t>(views_->TextUsed));
  }
}

void ODataEntry::DropProperties() {
  if (LiveViews() == nullptr) return;
  ODataEntryViews& v = *views_;
  v.ListBorrowsTree = false;
  v.ValuesBorrowed = false;
  if (ZeroMemoryFlag() != 0) {
    v.Properties.Clear();
    return;
  }
  ODataEntryProperty* first = static_cast<ODataEntryProperty*>(v.RecordBlock);
  ODataEntryProperty* end = first + v.RecordsLive;
  v.Properties.ClearKeeping([first, end](const ODataEntryProperty* p) { return p >= first && p < end; });
}

void ODataEntry::DestroyBlockRecords() {
  ODataEntryViews& v = *views_;
  ODataEntryProperty* records = static_cast<ODataEntryProperty*>(v.RecordBlock);
  for (int i = 0; i < v.RecordsLive; ++i) records[i].~ODataEntryProperty();
  v.RecordsLive = v.RecordsUsed = 0;
}

void ODataEntry::BeginPropertyBlocks(int records, int bytes) {
  ODataEntryViews& v = *views_;
  if (v.Properties.Count() != 0) return;
  // The block's records are out of the list and rebuilt in place as they
  // are reused. They are read (usually cold memory) only when some text
  // became an owned copy since they were last known to own none.
  const uint64_t copies = g_ownedTextCopies.load(std::memory_order_relaxed);
  if (copies != v.CleanAsOf) {
    ODataEntryProperty* live = static_cast<ODataEntryProperty*>(v.RecordBlock);
    for (int i = 0; i < v.RecordsLive; ++i) live[i].ReleaseOwnedTexts();
    v.CleanAsOf = copies;
  }
  WipeTextBlock();
  v.RecordsUsed = v.TextUsed = 0;
  if (records < v.RecordsWanted) records = v.RecordsWanted;
  if (bytes < v.TextWanted) bytes = v.TextWanted;
  v.RecordsWanted = v.TextWanted = 0;
  if (records > v.RecordCapacity && records < (1 << 20)) {
    void* block = AllocateBlock(static_cast<std::size_t>(records) * sizeof(ODataEntryProperty));
    if (block != nullptr) {
      DestroyBlockRecords();
      if (v.RecordBlock != v.InlineRecords) {
        FreeBlock(v.RecordBlock, static_cast<std::size_t>(v.RecordCapacity) * sizeof(ODataEntryProperty));
      }
      v.RecordBlock = block;
      v.RecordCapacity = records;
    }
  }
  if (bytes > v.TextCapacity && bytes < (1 << 26)) {
    char* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(bytes)));
    if (block != nullptr) {
      if (v.TextBlock != nullptr) FreeBlock(v.TextBlock, static_cast<std::size_t>(v.TextCapacity));
      v.TextBlock = block;
      v.TextCapacity = bytes;
    }
  }
}

ODataEntryProperty* ODataEntry::AppendProperty() {
  ODataEntryViews& v = *views_;
  ++v.RecordsWanted;
  if (v.RecordsUsed < v.RecordCapacity) {
    // A live block record past the ones in use owns no text (see
    // BeginPropertyBlocks), so it is built again over its old state without
    // being read: its memory is usually cold by now.
    ODataEntryProperty* record = static_cast<ODataEntryProperty*>(v.RecordBlock) + v.RecordsUsed;
    new (record) ODataEntryProperty();
    record->InBlock = 1;
    if (v.RecordsUsed == v.RecordsLive) ++v.RecordsLive;
    if (v.Properties.InsertAt(v.Properties.Count(), record) != kOk) return nullptr;
    ++v.RecordsUsed;
    return record;
  }
  return v.Properties.AppendNew();
}

int ODataEntry::PutText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength) {
  if (headLength + tailLength == 0) {
    views_->TextWanted += 1;
    return field.Clear();
  }
  if (field.IsOwned()) field.Clear();
  return PutNewText(field, head, headLength, tail, tailLength);
}

int ODataEntry::PutNewText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength) {
  ODataEntryViews& v = *views_;
  const int length = headLength + tailLength;
  v.TextWanted += length + 1;
  if (length == 0) return kOk;
  if (length < v.TextCapacity - v.TextUsed) {
    char* at = v.TextBlock + v.TextUsed;
    if (headLength > 0) std::memcpy(at, head, static_cast<std::size_t>(headLength));
    if (tailLength > 0) std::memcpy(at + headLength, tail, static_cast<std::size_t>(tailLength));
    at[length] = 0;
    v.TextUsed += length + 1;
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
  return views_->Properties.At(i);
}

int ODataEntry::GetPropertyCount() {
  const int rc = LoadProperties();
  return rc != kOk ? rc : views_->Properties.Count();
}

// ---- Links ------------------------------------------------------------------

namespace {

// Calls visit() with reader on each link child of the element, in
// document order; the position is the caller's to restore. Stops at the
// first non-zero result, which it returns.
template <class Visit>
int ForEachAtomLink(XmlDomReader& reader, uint32_t element, Visit visit) {
  XmlCompactDom& dom = reader.parser.Document();
  dom.SetCurrent(element);
  for (int step = dom.MoveToChild(1, true); step == kOk; step = dom.MoveToNextSibling(true)) {
    if (AsciiEqualNocase(dom.GetLocalName(), "link") == 0) continue;
    const uint32_t link = dom.Current();
    const int rc = visit();
    if (rc != kOk) return rc;
    dom.SetCurrent(link);
  }
  return kOk;
}

}  // namespace

int ODataEntry::EnsureLinks() {
  if (IsJson != 0) return EnsureJsonLinks();
  int rc = kOk;
  uint32_t element = 0;
  XmlDomReader* reader = AtomReader(element, rc);
  if (reader == nullptr) return rc;
  if (LinksBuilt == 1) return kOk;
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  ODataEntryLink& editLink = extras->EditLink;
  extras->Links.Clear();
  extras->LinksSet = true;
  SavedPosition saved(*reader);
  rc = ForEachAtomLink(*reader, element, [&]() -> int {
    ODataEntryLink link;
    int r = link.Load(*reader);
    if (r != kOk) return r;
    if (link.Rel.StartsWith(odata::kNavigationRelPrefixV3)) return extras->Links.AppendCopy(link);
    if (std::strcmp(link.Rel.Data(), "edit") == 0) {
      (void)editLink.Load(*reader);
    } else if (std::strcmp(link.Rel.Data(), "edit-media") == 0 && !link.ETag.IsEmpty()) {
      r = editLink.SetETag(link.ETag.Data());
    }
    return r;
  });
  if (rc != kOk) return rc;
  LinksBuilt = 1;
  return kOk;
}

int ODataEntry::AppendETag(ByteString& out) {
  if (LinksBuilt != 0) return out.AppendString(EditLink().ETag);
  if (IsJson != 0) return AppendJsonETag(out);
  if (Doc_ == nullptr) {
    const char* etag = GetETag();
    return out.AppendText(etag != nullptr ? etag : "");
  }
  // As EnsureLinks takes it: an edit link's etag where none was set yet,
  // an edit-media link's etag over any.
  const char* etag = EditLink().ETag.Data();
  SavedPosition saved(*Doc_);
  (void)ForEachAtomLink(*Doc_, Element_, [&]() -> int {
    const char* rel = Doc_->FindAttribute("rel");
    const char* value = Doc_->FindAttribute("etag");
    if (rel == nullptr || value == nullptr || *value == 0) return kOk;
    if ((std::strcmp(rel, "edit") == 0 && *etag == 0) || std::strcmp(rel, "edit-media") == 0) etag = value;
    return kOk;
  });
  return out.AppendText(etag);
}

ODataEntryLink* ODataEntry::LinkAt(int i) {
  if (EnsureLinks() != kOk || i < 0) return nullptr;
  return Links().At(i);
}

int ODataEntry::GetLinkCount() {
  const int rc = EnsureLinks();
  return rc != kOk ? rc : Links().Count();
}

int ODataEntry::SetLinkCount(int n) {
  const int rc = EnsureLinks();
  return rc != kOk ? rc : Links().Resize(n);
}

const char* ODataEntry::GetETag() { return EnsureLinks() == kOk ? EditLink().ETag.Data() : nullptr; }

const char* ODataEntry::GetResourcePath() { return EnsureLinks() == kOk ? EditLink().Href.Data() : nullptr; }

int ODataEntry::SetETag(const char* etag) {
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  extras->LinksSet = true;
  return extras->EditLink.SetETag(etag);
}

int ODataEntry::AppendId(ByteString& out) {
  if (IsJson == 0) return out.AppendText(Field("/entry/id"));
  for (const char* path : {"/json/__metadata/id", "/json/__metadata/uri", "/json/@odata.id"}) {
    JsonTextView v;
    // The service's own id at every metadata level.
    if (ReadJsonValue(path, v) && v.length > 0) return out.AppendBytes(v.data, v.length);
  }
  return BuildIdFromContext(out);
}

// ---- Clearing and copying ---------------------------------------------------

ODataEntry::~ODataEntry() = default;

int ODataEntry::Clear() {
  DomLoaded = PropsBuilt = PropsEdited = LinksBuilt = IsJson = 0;
  JsonMetadataLevel = JsonPosition = 0;
  ForgetSources();
  Node_ = nullptr;
  if (texts_ != nullptr) {
    for (ODataText* t : {&texts_->EntryContents, &texts_->NamespaceDecls, &texts_->JsonText, &texts_->JsonContext,
                         &texts_->DefaultHref}) {
      t->Clear();
    }
  }
  // The views and extras are emptied when next used (Views, Extras): a
  // reused entry that is not read again does not touch them.
  if (views_ != nullptr) ViewsStale_ = true;
  if (extras_ != nullptr) ExtrasStale_ = true;
  return kOk;
}

int ODataEntry::CopyTo(ODataEntry& d) const {
  // What the source still reads from a response is taken from there first
  // (a cached copy: the entry's state is unchanged).
  ODataEntry& source = *const_cast<ODataEntry*>(this);
  if (source.EnsureJsonText() != kOk || source.KeepContents() != kOk) return kOutOfMemory;
  d.DropDocument();
  d.ForgetSources();
  const ODataEntryTexts* from = texts_.get();
  const char* context = source.ContextText();
  const char* href = source.DefaultHrefText();
  if (from != nullptr || *context != 0 || *href != 0 || d.texts_ != nullptr) {
    ODataEntryTexts* to = d.Texts();
    if (to == nullptr) return kOutOfMemory;
    const ODataText& empty = EmptyText();
    if (to->EntryContents.CopyFrom(from != nullptr ? from->EntryContents : empty) != kOk ||
        to->NamespaceDecls.CopyFrom(from != nullptr ? from->NamespaceDecls : empty) != kOk ||
        to->JsonText.CopyFrom(from != nullptr ? from->JsonText : empty) != kOk || to->JsonContext.Assign(context) != kOk ||
        to->DefaultHref.Assign(href) != kOk) {
      return kOutOfMemory;
    }
  }
  d.PropsBuilt = PropsBuilt;
  d.PropsEdited = PropsEdited;
  d.LinksBuilt = LinksBuilt;
  d.IsJson = IsJson;
  d.JsonMetadataLevel = JsonMetadataLevel;
  d.JsonPosition = JsonPosition;
  if (LiveViews() != nullptr && views_->Properties.Count() > 0) {
    ODataEntryViews* to = d.Views();
    if (to == nullptr) return kOutOfMemory;
    // Vacant slots of the source are copied as empty records.
    for (int i = 0; i < views_->Properties.Count(); ++i) {
      const ODataEntryProperty* p = views_->Properties.At(i);
      if (p == nullptr || to->Properties.AppendCopy(*p) != kOk) return kOutOfMemory;
    }
  }
  if (LiveExtras() == nullptr) return kOk;
  ODataEntryExtras* to = d.Extras();
  if (to == nullptr || to->AuthorText.CopyFrom(extras_->AuthorText) != kOk) return kOutOfMemory;
  to->LinksSet = true;
  for (int i = 0; i < extras_->Links.Count(); ++i) {
    const ODataEntryLink* l = extras_->Links.At(i);
    if (l == nullptr || to->Links.AppendCopy(*l) != kOk) return kOutOfMemory;
  }
  return extras_->EditLink.CopyTo(to->EditLink);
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
