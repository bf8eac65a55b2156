// One OData entry as the client holds it. The Atom form is kept as the text
// between the entry element's tags plus the namespace declarations in scope
// there; the JSON form as the entry object's text. An entry read from a
// response is a small record that reads its text, values, properties and
// links where the response's document or tree holds them, until it leaves
// them; otherwise its text is parsed on demand. The property list, the
// navigation links and the edit link are built the first time they are
// asked for and kept until the entry's text changes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/containers/owned_element.h"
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

// A text of a property record: either borrowed (a NUL-terminated text that
// outlives the record, such as the text block of the entry that made it, or
// a literal) or owned (a heap copy). Borrowing lets an entry fill its whole
// property list from one block instead of one allocation per text.
class ODataText {
 public:
  ODataText() = default;
  ODataText(const ODataText&) = delete;
  ODataText& operator=(const ODataText&) = delete;
  ~ODataText() {
    if (owned_ != 0) FreeOwned();
  }

  const char* Data() const { return data_; }
  int Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  bool IsOwned() const { return owned_ != 0; }
  // An owned copy (null as empty); 0 or 200 with the text unchanged.
  int Assign(const char* text);
  int Assign(const char* text, int length);
  int CopyFrom(const ODataText& other) { return &other == this ? 0 : Assign(other.data_, other.length_); }
  // Refers to text[0, length), which must be NUL-terminated there and
  // outlive this record.
  void Borrow(const char* text, int length) {
    if (owned_ != 0) FreeOwned();
    data_ = text;
    length_ = length;
  }
  // Borrow for a text that owns nothing (one of a record just made): its
  // old state is not read, as the record's memory may still be on its way.
  void BorrowNew(const char* text, int length) {
    data_ = text;
    length_ = length;
  }
  // A borrowed text becomes an owned copy; 0, or 200 with the text emptied.
  int Own();
  int Clear() {
    Borrow("", 0);
    return 0;
  }

 private:
  // Frees the owned copy (wiped when the process asks for it); the text is
  // left empty and borrowed.
  void FreeOwned();

  const char* data_ = "";
  int32_t length_ = 0;
  int32_t owned_ = 0;
};

class ODataEntryProperty {
 public:
  ODataEntryProperty() = default;
  ODataEntryProperty(const ODataEntryProperty& other) { other.CopyTo(*this); }
  ODataEntryProperty& operator=(const ODataEntryProperty&) = delete;
  virtual ~ODataEntryProperty() = default;
  // A record placed in an entry's record block is only destroyed by delete;
  // its memory goes with the block. Others are freed as usual.
  void operator delete(ODataEntryProperty* p, std::destroying_delete_t);
  static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }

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
  // Every text empty, not null; InBlock kept.
  void Reset();
  // Frees the texts that are owned copies; borrowed ones are left as they
  // are (for a record that is built again right after).
  void ReleaseOwnedTexts();

  ODataText Attributes;
  ODataText Name;
  ODataText Value;
  ODataText XPath;
  ODataText Type;
  ODataText FullXPath;
  int32_t IsNull = 0;
  // Set by the entry whose record block holds this record. Such a record
  // is emptied by delete, not destroyed: the entry reuses it for its next
  // list and destroys it with the block. A record out of use owns no text
  // once its entry begins a new list.
  int32_t InBlock = 0;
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

struct ODataEntryBlock;

// The texts an entry keeps as its own: the Atom form's inner text and
// namespace declarations, the JSON form's text and context, and the edit
// link a JSON entry has without an "@odata.editLink" (the resource path of
// the request that read it). Made when the first of them is kept: an entry
// that still reads its answer has none.
struct ODataEntryTexts {
  ODataText EntryContents;
  ODataText NamespaceDecls;
  ODataText JsonText;
  ODataText JsonContext;
  ODataText DefaultHref;
};

// The property list an entry builds when asked, and its blocks. Made on
// first use and kept for the entry's next loads, so that a listed entry
// whose list nobody read costs none of it.
struct ODataEntryViews {
  ODataEntryViews() = default;
  ODataEntryViews(const ODataEntryViews&) = delete;
  ODataEntryViews& operator=(const ODataEntryViews&) = delete;
  ~ODataEntryViews();

  LazyPointerArray<ODataEntryProperty> Properties;
  // The blocks of the loaded property list: records placed in RecordBlock
  // (RecordsUsed of RecordCapacity), texts appended to TextBlock (it never
  // moves while a record borrows from it). The first records are placed
  // here, whatever the heap's state.
  static constexpr int kInlineRecords = 8;
  void* RecordBlock = InlineRecords;
  int32_t RecordCapacity = kInlineRecords;
  int32_t RecordsUsed = 0;
  // Records constructed in the block so far; those past RecordsUsed wait to
  // be reused.
  int32_t RecordsLive = 0;
  // What the last list asked for, records and text bytes, room included or
  // not: the next list reserves as much.
  int32_t RecordsWanted = 0;
  int32_t TextWanted = 0;
  char* TextBlock = nullptr;
  int32_t TextCapacity = 0;
  int32_t TextUsed = 0;
  // The count of owned text copies in the process when the block's records
  // out of use were last seen to own none.
  uint64_t CleanAsOf = 0;
  // The list borrows texts from the response's tree, or its values from the
  // response's document (until the entry leaves it).
  bool ListBorrowsTree = false;
  bool ValuesBorrowed = false;
  // ReadPropertyElements borrows the values it reads from the document.
  bool BorrowValues = false;
  alignas(ODataEntryProperty) unsigned char InlineRecords[kInlineRecords * sizeof(ODataEntryProperty)];
};

// The rest of what an entry builds when asked: the links and the edit link,
// its own parsed document or parser, and the result buffers of the getters.
// Made on first use and kept for the entry's next loads.
struct ODataEntryExtras {
  LazyPointerArray<ODataEntryLink> Links;
  ODataEntryLink EditLink;
  // The links or the edit link were set since the entry was last cleared.
  bool LinksSet = false;
  // Empties the links and the edit link when they were set.
  void ClearLinks() {
    if (!LinksSet) return;
    Links.Clear();
    EditLink.Clear();
    LinksSet = false;
  }
  // The entry's own document or parser, made when its text is first parsed.
  std::unique_ptr<XmlDomReader> EntryDom;
  struct ParserDeleter {
    void operator()(velquor::JsonParser* parser) const { DeleteOwned(parser); }
  };
  std::unique_ptr<velquor::JsonParser, ParserDeleter> EntryJson;
  ByteString AuthorText;
  ByteString EntryXmlText;
  ByteString IdText;
  ByteString JsonValueText;
};

class ODataEntry {
 public:
  ODataEntry() = default;
  virtual ~ODataEntry();
  ODataEntry(const ODataEntry&) = delete;
  ODataEntry& operator=(const ODataEntry&) = delete;
  // An entry placed in an entry block (NewInBlock) is destroyed there, and
  // the block is freed with the last of its entries; others are freed as
  // usual.
  void operator delete(ODataEntry* p, std::destroying_delete_t);
  static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  // A new entry in block (a new block when it is null or full, kept in
  // block for the next call): entries made one after another lie side by
  // side in memory, whatever the heap's state. Null when memory runs out.
  static ODataEntry* NewInBlock(ODataEntryBlock*& block);
  // The holder of block makes no more entries in it: it is freed now when
  // no entry lives in it, else with its last entry. block becomes null.
  static void CloseBlock(ODataEntryBlock*& block);

  // The destination is a new entry; it parses its copied text when next read.
  virtual int CopyTo(ODataEntry& destination) const;
  ODataEntry* Clone() const;
  // Ask the processor for the memory that Clear, a load and reading the
  // list touch: the entry's record, then (once that is at hand) the fields
  // of its views.
  void PrefetchRecord() const;
  void PrefetchViews() const;
  // Back to the state of a new entry. The scratch texts that the getters
  // return (GetId, GetAuthor, GetEntryXml, GetValue of a JSON entry) are
  // rewritten by each call and left as they are.
  int Clear();

  // Atom: keeps the inner text of the reader's current entry element and the
  // namespace declarations in scope there. With borrow both stay in the
  // reader's document, which the entry reads its values, properties and
  // links from until LeaveDocument (or Clear).
  int Load(XmlDomReader& reader, bool borrow = false);
  // JSON: the parser's current node becomes the entry.
  int Load(velquor::JsonParser& parser, int metadataLevel, int position, const char* context, const char* resourcePath);
  // Load for an entry of a tree that stays unchanged until DetachFromTree
  // is called (the engine's response tree): the entry's text, values,
  // property list and links are read from the tree, and its text copied
  // from it only when asked for. context and resourcePath are borrowed like
  // the tree's texts: texts that live as long as the tree, or literals.
  int LoadFromTree(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                   const char* resourcePath);
  // Before that tree is replaced: a list that borrows from it takes copies
  // of its texts (emptied when memory runs out), and the entry's text,
  // context and edit link are copied out of it.
  void DetachFromTree();
  // JsonText as the entry's text: copied from the tree of LoadFromTree when
  // that has not been done yet. 0 or 200.
  int EnsureJsonText();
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
  // Appends the entry's id (GetId) to out: the Entry event's text, made
  // without the getters' buffers. 0 or 200.
  int AppendId(ByteString& out);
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
  // The list is built first (from the entry's text), then resized: the
  // count set holds, added properties are empty, and the list counts as
  // edited. 0, 200 or the building's code.
  int SetPropertyCount(int n);
  // The host changed the property list (its count or a property's name,
  // value, type, null flag or attributes): from then on values by path
  // read and write the list where it has a property of that path, and a
  // change of the entry's text by path keeps the list.
  void MarkPropertiesEdited() { PropsEdited = 1; }
  // The property of an edited list that path names, or null: in an Atom
  // entry the one whose XPath is path (a leading "/" and "entry/" ignored),
  // in a JSON entry the one whose name is path (a leading "/" and "json/"
  // ignored).
  ODataEntryProperty* EditedPropertyAt(const char* path);
  // That property's value ("" for a null one); null without one.
  const char* EditedValueAt(const char* path);
  static int FormatAttributes(XmlDomReader* reader, ByteString& out);
  // A new record at the end of the list, in the record block while it has
  // room; null when memory runs out. The views must exist.
  ODataEntryProperty* AppendProperty();
  // field borrows a copy of text[0, length) in the text block while the
  // block has room, else owns one; 0 or 200. The views must exist.
  int PutText(ODataText& field, const char* text, int length) { return PutText(field, text, length, "", 0); }
  int PutText(ODataText& field, const char* text) { return PutText(field, text, static_cast<int>(std::strlen(text))); }
  // The same for head followed by tail.
  int PutText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength);
  // PutText for an empty field that owns nothing (one of a record just
  // made by AppendProperty): the field's old state is not read.
  int PutNewText(ODataText& field, const char* head, int headLength, const char* tail, int tailLength);
  int PutNewText(ODataText& field, const char* text) {
    return PutNewText(field, text, static_cast<int>(std::strlen(text)), "", 0);
  }
  // Before a list is read into an empty list: room for records and bytes
  // of texts, reusing the blocks of earlier lists. Without room the records
  // and texts are allocated one by one. The views must exist.
  void BeginPropertyBlocks(int records, int bytes);

  int EnsureLinks();
  ODataEntryLink* LinkAt(int i);
  int GetLinkCount();
  // The links are built first, so that the count set holds. 0 or a code.
  int SetLinkCount(int n);
  const char* GetETag();
  // Appends the ETag that GetETag gives ("" when it cannot be read) to
  // out, found without building the links while the entry reads its
  // answer: the Entry event's text, made without the getters' buffers. 0
  // or 200.
  int AppendETag(ByteString& out);
  const char* GetResourcePath();
  int SetETag(const char* etag);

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
  // The entry's URL where the answer gives no @odata.id: the service root
  // of the context, then its read or edit link, or else the set and the
  // key (an "ID" member, any case). Appended to out; nothing without either.
  int BuildIdFromContext(ByteString& out);
  // The value text at a parser path ("/json/@odata.id"); "" when absent.
  const char* GetJsonValueAt(const char* path);
  // Replaces the value of the member at path (below the entry object); 207
  // when there is no such member.
  int SetJsonValue(const char* path, const char* value);
  int SetJsonText(const char* json, int resetLinks);
  // Appends the properties as one JSON object.
  int WriteJsonBody(ByteString& out);

  // The entry's record: what loading and reusing an entry touch. What the
  // entry builds when asked lives apart (ODataEntryViews, ODataEntryExtras),
  // and so do the texts it keeps as its own (ODataEntryTexts).
  int8_t DomLoaded = 0;
  int8_t PropsBuilt = 0;
  int8_t PropsEdited = 0;
  int8_t LinksBuilt = 0;
  int8_t IsJson = 0;
  int32_t JsonMetadataLevel = 0;
  int32_t JsonPosition = 0;

  // The lists (empty until built; the views are made for them).
  LazyPointerArray<ODataEntryProperty>& Properties();
  LazyPointerArray<ODataEntryLink>& Links();
  // The own document (null until the entry's text is parsed).
  XmlDomReader* EntryDom() const { return LiveExtras() != nullptr ? extras_->EntryDom.get() : nullptr; }

  // The entry's text is copied out of the response's document it was loaded
  // from (it keeps reading its values there). 0 or 200.
  int KeepContents();
  // Everything the entry still reads from the response's document (its
  // text, declarations and property values) is copied out of it, before
  // the document goes. 0 or 200.
  int LeaveDocument();
  bool BorrowsDocument() const { return Doc_ != nullptr || (LiveViews() != nullptr && views_->ValuesBorrowed); }
  // The kept texts (empty when never set). EntryContents, NamespaceDecls,
  // JsonText and JsonContext copy what an entry still reads from a
  // response first.
  const ODataText& EntryContents() const;
  const ODataText& NamespaceDecls() const;
  const ODataText& JsonText();
  const ODataText& JsonContext();
  const ODataEntryLink& EditLink() const;

 private:
  // The views, made on first use (emptied first after a Clear); null when
  // memory runs out.
  ODataEntryViews* Views();
  // The views as they stand, null when there are none or they are still to
  // be emptied after a Clear.
  const ODataEntryViews* LiveViews() const { return ViewsStale_ ? nullptr : views_.get(); }
  // The same for the extras.
  ODataEntryExtras* Extras();
  const ODataEntryExtras* LiveExtras() const { return ExtrasStale_ ? nullptr : extras_.get(); }
  // The kept texts, made on first use; null when memory runs out.
  ODataEntryTexts* Texts();
  // The context text: the tree's while borrowed, else the kept one.
  const char* ContextText() const;
  // The edit link of a JSON entry without "@odata.editLink".
  const char* DefaultHrefText() const;
  // Copies the borrowed context and edit link into the kept texts; 0 or 200.
  int KeepTreeTexts();
  int LoadJson(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
               const char* resourcePath, bool fromTree);

  const char* Field(const char* path) {
    const char* v = GetValue(path);
    return v != nullptr ? v : "";
  }
  void DropDocument();
  // Empties the property list; records of the record block are left in
  // it, as they are, for the next list (emptied at once when the process
  // asks for wiping).
  void DropProperties();
  // Destroys the records constructed in the record block.
  void DestroyBlockRecords();
  // Entries are mostly read in list order, which is their order in their
  // blocks: the memory of the entries a few places on is asked for now, so
  // that its misses overlap with the work on the ones before.
  void PrefetchAhead() const;
  // The memory that building the list from the tree touches: the views'
  // list and blocks and the entry's part of the tree.
  void PrefetchListMemory() const;
  // The entry's node of the response's tree while that tree is unchanged,
  // else null.
  const JsonNode* TreeNode() const {
    return Tree_ != nullptr && Tree_->TreeVersion() == TreeVersion_ ? Node_ : nullptr;
  }
  // TreeNode when the tree was parsed as the entry's own text would be, so
  // that values and the property list read there read the same.
  const JsonNode* ReadableTreeNode() const { return TreeReadable_ ? TreeNode() : nullptr; }
  // The entry object's node and its parser (the response's tree or the
  // entry's own parse); null node on failure with rc set.
  const JsonNode* JsonEntryNode(velquor::JsonParser*& parser, int& rc);
  // The value text at a parser path, read where the entry is (no copy) and
  // up to a NUL it holds, as its C string reads; false when absent. The
  // text lies there until the tree or the entry's text changes.
  bool FindJsonValue(const char* path, JsonTextView& value);
  // The same, or the value of the edited list's property of that path.
  bool ReadJsonValue(const char* path, JsonTextView& value);
  // AppendETag of a JSON entry.
  int AppendJsonETag(ByteString& out);
  // The Atom element text or attribute at path, read where the entry is;
  // null when absent.
  const char* FindAtomValue(const char* path);
  // The reader the entry element is read in, and the element: the
  // response's document while the entry reads it, else the entry's own
  // document. Null with rc set on failure.
  XmlDomReader* AtomReader(uint32_t& element, int& rc);
  // The text changed: the property list is read again on next use, and with
  // resetLinks the links and the edit link too.
  void ForgetViews(int resetLinks);
  // json: the parser that holds node. borrow: the texts of node's tree
  // outlive the list (see LoadFromTree). depth: the levels above node. A
  // server's entry nested deeper than kMaxJsonEntryDepth levels is refused
  // (902) before the walk fills the stack.
  int WalkJson(const velquor::JsonParser& json, const JsonNode* node, const char* prefix, bool borrow, int depth);
  // Zeroes the used part of the text block when the process asks for it.
  void WipeTextBlock();
  // BeginPropertyBlocks with room for the values below node.
  void BeginJsonBlocks(const velquor::JsonParser& json, const JsonNode* node);
  // The declarations in scope at the document's element, as NamespaceDecls
  // holds them.
  static int FormatDeclarations(XmlCompactDom& dom, ByteString& out);

  // The block that holds this entry (NewInBlock), else null.
  ODataEntryBlock* Block_ = nullptr;
  std::unique_ptr<ODataEntryViews> views_;
  std::unique_ptr<ODataEntryExtras> extras_;
  std::unique_ptr<ODataEntryTexts> texts_;
  // An Atom entry loaded from a response's document reads its text,
  // values, properties and links there (the reader and the entry element)
  // until LeaveDocument: a feed then holds its entries' texts once, in the
  // document.
  XmlDomReader* Doc_ = nullptr;
  uint32_t Element_ = 0;
  // A JSON entry loaded from a response's tree: the tree, the entry's node
  // and the tree's version then.
  uint32_t TreeVersion_ = 0;
  velquor::JsonParser* Tree_ = nullptr;
  const JsonNode* Node_ = nullptr;
  // The context and the default edit link of such an entry, texts that
  // live as long as the tree, copied when the entry leaves it.
  const char* ContextPending_ = nullptr;
  const char* HrefPending_ = nullptr;
  // The entry's text is still to be copied from the tree.
  bool TextPending_ = false;
  // The tree was parsed with the options of the entry's own parse.
  bool TreeReadable_ = false;
  // The entry's text is kept in texts_ (an Atom entry of a document).
  bool ContentsKept_ = false;
  // The entry reads from no response's document or tree any more (its
  // caller drops or copies what it read there).
  void ForgetSources() {
    Doc_ = nullptr;
    ContentsKept_ = false;
    Tree_ = nullptr;
    TextPending_ = TreeReadable_ = false;
    ContextPending_ = HrefPending_ = nullptr;
  }
  // The views and the extras hold what the entry built before it was last
  // cleared.
  bool ViewsStale_ = false;
  bool ExtrasStale_ = false;
};

}  // namespace velquor
