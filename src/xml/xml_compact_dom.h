// XmlCompactDom: an XML document kept in one byte buffer as a sequence of
// tagged records; every reference between records is a byte offset into the
// buffer. The parser appends records while it parses; readers move a current
// record position with the navigation operations. The same buffer behind a
// six-byte header is the DOM file.
//
// Record layout (integers 32-bit little-endian, offsets from the buffer start):
//   header: kind byte, three zero bytes, record length (header, strings, NULs
//   and padding). 'P' prefix: 8 scope end, 12 prefix NUL uri NUL.
//   'E' element: 8 subtree end, 12 child count, 16 parent, 20 prefix record,
//   24 namespace count, 28 declarations start, 32 attribute count, 36 text
//   record, 40 subtree start, 44 subtree end in input, 48 contents start,
//   52 contents end, 56 local name NUL. 'A' attribute: 8 prefix record,
//   12 name NUL value NUL. 'T' text: 8 text NUL. 'C' comment / 'I' processing
//   instruction: 8 own end, 16 parent, 40 input start, 44 input end, 56 text NUL.
//   'M' text position: 8 the byte offset in the parent's text at which the
//   child node whose records follow stands (12 bytes, no strings).
// Offset 0 always holds an empty prefix record, so 0 means "none" everywhere.
// The prefix "xml", bound without a declaration, has no record: elements and
// attributes that use it hold kXmlPrefixRecord where a prefix record's
// offset stands (documents that hold an "xml" prefix record read as well).
//
// Mixed content: an element's character data is one text record, and the
// place of each child node in it is the value of the last 'M' record met
// among the element's children before that child (0 when there is none), so
// documents without mixed content carry no 'M' record at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/strings/inline_string.h"
#include "foundation/containers/lazy_pointer_array.h"
#include "xml/xml_scratch.h"

namespace velquor {

class XmlCompactDom : public ByteString {
 public:
  static constexpr uint32_t kMaxDepth = 257;   // 256 open elements and a comment inside them
  static constexpr uint32_t kMaxSlots = 256;
  // The slot of the "xml" prefix, which no declaration binds, and what
  // stands for its prefix record (past any offset a document can hold).
  static constexpr uint32_t kXmlSlot = kMaxSlots + 1;
  static constexpr uint32_t kXmlPrefixRecord = 0xFFFFFFFCu;
  static constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
  static constexpr uint32_t kNoChildren = 0xFFFFFFFFu;
  static constexpr int kDomFileDamaged = -2;
  static constexpr int kDomFileTooShort = -1;

  // Record field offsets.
  enum : uint32_t {
    kKind = 0, kLength = 4,
    kScopeEnd = 8, kPrefixText = 12,
    kSubtreeEnd = 8, kChildCount = 12, kParent = 16, kPrefixRecord = 20, kNamespaceCount = 24,
    kDeclarationsStart = 28, kAttributeCount = 32, kTextRecord = 36, kSubtreeStart = 40,
    kSubtreeEndInInput = 44, kContentsStart = 48, kContentsEnd = 52, kElementName = 56,
    kAttributePrefix = 8, kAttributeName = 12,
    kText = 8,
    kOwnEnd = 8, kNodeInputStart = 40, kNodeInputEnd = 44, kNodeText = 56,
    kTextPosition = 8, kTextPositionSize = 12,
  };

  XmlCompactDom();
  XmlCompactDom(const XmlCompactDom&) = delete;
  XmlCompactDom& operator=(const XmlCompactDom&) = delete;

  // Empties the document: only the empty prefix record at offset 0 remains.
  int Clear();

  // Building, in document order. Each returns 0, or 200 when the buffer cannot
  // grow or a depth or slot is outside the tables.
  int AddPrefixRecord(const char* prefix, const char* uri, uint32_t slot);
  // An attribute of AddElementRecord: its local name, its value and the slot
  // of its prefix.
  struct AttributeText {
    const char* name;
    uint32_t nameLength;
    const char* value;
    uint32_t valueLength;
    uint32_t prefixSlot;
  };
  // An element record and the records of its attributes, made room for at
  // once. Names and values come with their lengths, which hold no NUL byte.
  int AddElementRecord(const char* localName, uint32_t nameLength, uint32_t depth, uint32_t prefixSlot,
                       uint32_t namespaceCount, int isEmpty, const AttributeText* attributes,
                       uint32_t attributeCount, uint32_t subtreeStart, uint32_t contentsStart);
  int AddCommentOrPIRecord(char kind, const char* text, uint32_t depth, uint32_t inputStart, uint32_t inputEnd);
  // An 'M' record: the next child node stands at this offset of its parent's text.
  int AddTextPositionRecord(uint32_t position);
  // A length of 0xFFFFFFFF takes the text up to its NUL.
  int AddTextRecord(uint32_t depth, const char* text, uint32_t length);
  // Closes the open element at depth; a text of textLength bytes (none for
  // 0) becomes its text record first.
  int CloseElementRecord(uint32_t depth, uint32_t subtreeEndInInput, uint32_t contentsEnd, const char* text = nullptr,
                         uint32_t textLength = 0);
  int ClosePrefixScope(uint32_t slot);
  // Number of top-level element records (0 without a root).
  uint32_t CountTopLevelElements() const;

  // Positions.
  uint32_t Current() const { return current_; }
  void SetCurrent(uint32_t offset) { current_ = offset; }
  uint32_t Root() const { return root_; }
  uint32_t FirstNode() const { return firstNode_; }
  uint32_t ElementStart() const { return elementStart_; }
  void SetElementStart(uint32_t offset) { elementStart_ = offset; }
  uint32_t OpenRecord(uint32_t depth) const { return depth < kMaxDepth + 1 ? openRecords_[depth] : 0; }
  uint32_t Size() const { return static_cast<uint32_t>(Length()); }

  // Raw record access; all bounds-checked (0 or "" outside the buffer).
  char KindAt(uint32_t offset) const;
  uint32_t FieldAt(uint32_t offset, uint32_t field) const;
  // True when offset holds a record of that kind (inline: the builder asks
  // it for every element).
  bool IsKind(uint32_t offset, char kind) const {
    const uint64_t size = Size();
    if (uint64_t{offset} + 8 > size) return false;
    const unsigned char* p = Bytes() + offset;
    if (static_cast<char>(p[0]) != kind) return false;
    const uint32_t len = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
                         static_cast<uint32_t>(p[6]) << 16 | static_cast<uint32_t>(p[7]) << 24;
    const uint32_t header = (kind == 'E' || kind == 'C' || kind == 'I') ? 56 : (kind == 'T' || kind == 'M' ? 8 : 12);
    return len > header && uint64_t{offset} + len <= size;
  }

  // Reading the current record; "" or 0 when there is no current element.
  const char* GetLocalName() const;
  const char* GetQualifiedName();
  const char* GetExpandedName();
  const char* GetPrefix() const;
  const char* GetNamespaceUri() const;
  const char* GetText() const;
  const char* GetParentName() const;
  uint32_t GetNamespaceCount() const;
  uint32_t GetAttributeCount() const;
  uint32_t GetChildCount() const;  // 0xFFFFFFFF read as 0
  // The prefix record offset of in-scope declaration i (outermost first); 0 when out of range.
  uint32_t GetNamespaceDeclaration(uint32_t i) const;
  const char* GetDeclarationPrefix(uint32_t prefixRecord) const;
  const char* GetDeclarationUri(uint32_t prefixRecord) const;
  // Attribute i of the element at recordOffset; "" when out of range.
  const char* GetAttributeName(uint32_t recordOffset, uint32_t i) const;
  const char* GetAttributeValue(uint32_t i) const;
  const char* GetAttributeValueAt(uint32_t recordOffset, uint32_t i) const;
  const char* GetAttributePrefix(uint32_t recordOffset, uint32_t i) const;
  const char* GetAttributeNamespaceUri(uint32_t recordOffset, uint32_t i) const;
  // Whether attribute i of the element is called name: its local name, or
  // its prefix, a colon and its local name.
  bool AttributeNameIs(uint32_t recordOffset, uint32_t i, const char* name) const;
  // Values of child element i (0-based); null when the child does not exist.
  const char* GetChildQualifiedName(uint32_t i);
  const char* GetChildNamespaceUri(uint32_t i);
  const char* GetChildPrefix(uint32_t i);
  const char* GetChildText(uint32_t i);

  // Navigation: 0, 207 or 208; on failure `current` is unchanged. The n-th
  // element child and the n-th child of a name come from an index of the
  // element's element children (4 bytes per child, kept for the last few
  // elements stepped into until the document changes), so that a walk over
  // a wide element costs constant time per step, forward or back.
  int MoveToChild(uint32_t n, bool elementsOnly);
  int MoveToNextSibling(bool elementsOnly);
  // The element sibling before the current element (itself when it is the
  // first); 207 for the root or a top-level element.
  int MoveToPreviousSibling();
  int MoveToParent();
  int MoveToChildByName(const char* name, uint32_t index, const char* attributeName, const char* attributeValue);
  // The child node (element, comment or processing instruction) of element
  // that follows the child node `after` (0: the first one), or 0. *position
  // holds the text offset at which `after` stands and becomes that of the
  // child returned: the offset in the element's text as parsed, which a text
  // replaced since may no longer reach.
  uint32_t NextChildNode(uint32_t element, uint32_t after, uint32_t* position) const;

  // Editing of the current element.
  int SetText(const char* text);
  int InsertTextRecord(const char* text);
  // Removes child (an element record whose parent is current) or, with 0, every child.
  int RemoveNode(uint32_t child);
  // Moves every stored offset at or above from by delta. An end field (subtree
  // end, scope end) exactly at from moves only when its record lies at or
  // before pivot, i.e. encloses an edit made at from.
  void ShiftOffsets(uint32_t from, int64_t delta, uint32_t pivot = 0xFFFFFFFFu);

  // DOM file: 07 01, root (4 bytes LE), the record buffer.
  int SaveToFile(std::FILE* file) const;
  // Reads and validates a DOM file; -1 when shorter than 6 bytes, -2 when the
  // mark is wrong or the records are damaged (the document is then empty).
  int LoadFromFile(std::FILE* file);
  // Takes a DOM file image from memory; the same results as LoadFromFile.
  int LoadFromBytes(const unsigned char* data, uint32_t length);
  // 0 when the buffer is a well-formed record sequence whose stored offsets all
  // reach records of the right kind; -2 otherwise.
  int Validate() const;

 private:
  uint32_t U32(uint32_t offset) const;
  void PutU32(uint32_t offset, uint32_t value);
  // Writes value little-endian at a place known to lie inside the buffer.
  static void StoreU32(char* at, uint32_t value);
  // n rounded up to a multiple of 4.
  static uint64_t PaddedSize(uint64_t n);
  // Reads a value that StoreU32 wrote.
  static uint32_t LoadU32(const char* at);
  const char* StringAt(uint32_t offset) const;
  uint32_t RecordLength(uint32_t offset) const;
  // Offset of the first record after offset's own record and, for an element,
  // its attribute records; used to find the first child.
  uint32_t FirstChildRecord(uint32_t element) const;
  // The end of an element's subtree, the buffer length when not closed yet.
  uint32_t SubtreeEnd(uint32_t element) const;
  // The offset after a record at the same level (its subtree for elements).
  uint32_t NextAtLevel(uint32_t record) const;
  int AppendRecord(char kind, uint32_t headerSize, const char* s1, uint32_t len1, const char* s2, uint32_t len2,
                   uint32_t* offset);
  // Room at the end for a record of headerSize header bytes and stringBytes
  // bytes of strings (their NULs included): the header zeroed but for its
  // kind and length, the padding zeroed, the strings left to the caller.
  // Null when the buffer cannot grow.
  char* NewRecord(char kind, uint32_t headerSize, uint64_t stringBytes, uint32_t* offset);
  // The header and padding of a record of total bytes at p, as NewRecord
  // leaves them.
  static void StartRecord(char* p, char kind, uint32_t headerSize, uint32_t total);
  // A text record holding length bytes of text; false when the buffer
  // cannot grow.
  bool NewTextRecord(const char* text, uint32_t length, uint32_t* offset);
  uint32_t CurrentElement() const;
  bool NameMatches(uint32_t element, const char* name, bool* expandedMatch) const;

  // The element children of one element by offset, as the document was
  // when they were listed (its size and edit count), and the child reached
  // last by name: the name, its number among the children so named and its
  // place in the list. Steps up to kScannedSteps far scan the records.
  struct ChildIndex {
    uint32_t element = 0;
    uint32_t size = 0;
    uint32_t edits = 0;
    ByteString offsets;
    ByteString name;
    uint32_t nameNumber = 0;
    uint32_t namePlace = 0;
    uint32_t Count() const { return static_cast<uint32_t>(offsets.Length()) / 4; }
    uint32_t At(uint32_t i) const {
      uint32_t v;
      std::memcpy(&v, offsets.Data() + 4 * i, 4);
      return v;
    }
  };
  static constexpr uint32_t kScannedSteps = 8;
  static constexpr uint32_t kChildIndexes = 4;
  // The index of element's element children, listed when there is none
  // that is current; null when memory runs out (the caller then scans).
  ChildIndex* ChildrenOf(uint32_t element);
  // MoveToChildByName for a plain name and number, through the index.
  int MoveToNamedChild(ChildIndex& index, const char* name, uint32_t number);
  void Changed() { ++edits_; }
  ChildIndex childIndexes_[kChildIndexes];
  uint32_t nextChildIndex_ = 0;
  uint32_t edits_ = 0;

  uint32_t current_ = 0;
  uint32_t root_ = 0;
  uint32_t firstNode_ = 0;
  uint32_t elementStart_ = 0;
  uint32_t openRecords_[kMaxDepth + 1];
  uint32_t prefixRecords_[kXmlSlot + 1];
  ShortString qualifiedScratch_;
  ShortString expandedScratch_;
};

// One remembered position in a document; each operation first copies it into
// the document. Valid while the document is neither cleared nor edited so
// that its record moves.
class XmlDomCursor {
 public:
  XmlDomCursor() = default;
  XmlDomCursor(XmlCompactDom* document, uint32_t offset, uint32_t elementStart)
      : document_(document), offset_(offset), elementStart_(elementStart) {}

  bool IsEmpty() const { return document_ == nullptr || offset_ == 0; }
  XmlCompactDom* Document() const { return document_; }
  uint32_t Offset() const { return offset_; }

  char GetKind() const;
  const char* GetLocalName() const;
  const char* GetQualifiedName() const;
  const char* GetNamespaceUri() const;
  const char* GetText() const;
  uint32_t GetAttributeCount() const;
  uint32_t GetChildCount() const;
  const char* GetAttributeName(uint32_t i) const;
  const char* GetAttributeValue(uint32_t i) const;
  const char* FindAttribute(const char* name) const;
  int FirstChild(XmlDomCursor* result, bool elementsOnly) const;
  int ChildAt(uint32_t i, XmlDomCursor* result) const;
  int NextSibling(XmlDomCursor* result, bool elementsOnly) const;
  int Parent(XmlDomCursor* result) const;
  int ChildByName(const char* name, XmlDomCursor* result) const;
  int HasChild(const char* name) const;
  int SelectPath(const char* path, XmlDomCursor* result) const;
  int FindChildren(const char* name, LazyPointerArray<XmlDomCursor>* list) const;
  int SetText(const char* text) const;
  int RemoveChild(const XmlDomCursor& child) const;
  int RemoveChildren() const;
  int IsTop() const;
  XmlDomCursor* Clone() const;

 private:
  // Copies the position into the document; false without a document.
  bool Enter() const;
  void Capture(XmlDomCursor* result) const;

  XmlCompactDom* document_ = nullptr;
  uint32_t offset_ = 0;
  uint32_t elementStart_ = 0;
};

// ---- building ----
// Inline: the parser makes the records of every element here (each of these
// has one caller there), and the header sizes are constants at each place.

inline uint64_t XmlCompactDom::PaddedSize(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

inline uint32_t XmlCompactDom::LoadU32(const char* at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void XmlCompactDom::StoreU32(char* at, uint32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(at, &value, 4);
#else
  unsigned char* p = reinterpret_cast<unsigned char*>(at);
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
#endif
}

inline __attribute__((always_inline)) char* XmlCompactDom::NewRecord(char kind, uint32_t headerSize,
                                                                     uint64_t stringBytes, uint32_t* offset) {
  const uint64_t raw = uint64_t{headerSize} + stringBytes;
  const uint32_t total = static_cast<uint32_t>(PaddedSize(raw));
  const uint64_t start = Size();
  if (raw > 0x7FFFFFF0u || start + total > 0x7FFFFFF0u) return nullptr;
  if (Resize(static_cast<int>(start + total)) != kOk) return nullptr;
  char* p = MutableData() + start;
  StartRecord(p, kind, headerSize, total);
  *offset = static_cast<uint32_t>(start);
  return p;
}

inline __attribute__((always_inline)) void XmlCompactDom::StartRecord(char* p, char kind, uint32_t headerSize,
                                                                       uint32_t total) {
  // Each byte is written once or twice: the header and the last word (which
  // holds the padding, never the kind or length: a record has at least 12
  // bytes) zeroed, the strings copied over their part of that word.
  std::memset(p, 0, headerSize);
  std::memset(p + total - 4, 0, 4);
  p[0] = kind;
  StoreU32(p + kLength, total);
}

inline __attribute__((always_inline)) int XmlCompactDom::AddElementRecord(
    const char* localName, uint32_t nameLength, uint32_t depth, uint32_t prefixSlot, uint32_t namespaceCount,
    int isEmpty, const AttributeText* attributes, uint32_t attributeCount, uint32_t subtreeStart,
    uint32_t contentsStart) {
  if (depth < 1 || depth > kMaxDepth || prefixSlot > kXmlSlot) return kOutOfMemory;
  uint64_t total = PaddedSize(uint64_t{56} + nameLength + 1);
  const uint32_t elementTotal = static_cast<uint32_t>(total);
  for (uint32_t i = 0; i < attributeCount; ++i) {
    const AttributeText& a = attributes[i];
    if (a.prefixSlot > kXmlSlot) return kOutOfMemory;
    total += PaddedSize(uint64_t{12} + a.nameLength + a.valueLength + 2);
  }
  const uint32_t offset = Size();
  if (total > 0x7FFFFFF0u || offset + total > 0x7FFFFFF0u) return kOutOfMemory;
  const uint32_t parent = depth >= 2 && IsKind(openRecords_[depth - 1], 'E') ? openRecords_[depth - 1] : 0;
  if (Resize(static_cast<int>(offset + total)) != kOk) return kOutOfMemory;
  char* p = MutableData() + offset;
  StartRecord(p, 'E', 56, elementTotal);
  XmlScratch::Copy(p + kElementName, localName, nameLength);
  p[kElementName + nameLength] = 0;
  if (root_ == 0) root_ = offset;
  if (firstNode_ == 0) firstNode_ = offset;
  openRecords_[depth] = offset;
  StoreU32(p + kChildCount, isEmpty ? kNoChildren : 0);
  StoreU32(p + kParent, parent);
  StoreU32(p + kPrefixRecord, prefixRecords_[prefixSlot]);
  StoreU32(p + kNamespaceCount, namespaceCount);
  StoreU32(p + kDeclarationsStart, elementStart_ != 0 && elementStart_ <= offset ? elementStart_ : offset);
  StoreU32(p + kAttributeCount, attributeCount);
  StoreU32(p + kSubtreeStart, subtreeStart);
  StoreU32(p + kContentsStart, contentsStart);
  p += elementTotal;
  for (uint32_t i = 0; i < attributeCount; ++i) {
    const AttributeText& a = attributes[i];
    const uint32_t length = static_cast<uint32_t>(PaddedSize(uint64_t{12} + a.nameLength + a.valueLength + 2));
    StartRecord(p, 'A', 12, length);
    char* at = p + kAttributeName;
    XmlScratch::Copy(at, a.name, a.nameLength);
    at[a.nameLength] = 0;
    at += a.nameLength + 1;
    XmlScratch::Copy(at, a.value, a.valueLength);
    at[a.valueLength] = 0;
    StoreU32(p + kAttributePrefix, prefixRecords_[a.prefixSlot]);
    p += length;
  }
  return kOk;
}

inline __attribute__((always_inline)) bool XmlCompactDom::NewTextRecord(const char* text, uint32_t length,
                                                                         uint32_t* offset) {
  char* p = NewRecord('T', 8, uint64_t{length} + 1, offset);
  if (p == nullptr) return false;
  XmlScratch::Copy(p + kText, text, length);
  p[kText + length] = 0;
  return true;
}

inline __attribute__((always_inline)) int XmlCompactDom::CloseElementRecord(uint32_t depth,
                                                                            uint32_t subtreeEndInInput,
                                                                            uint32_t contentsEnd, const char* text,
                                                                            uint32_t textLength) {
  if (depth < 1 || depth > kMaxDepth) return kOutOfMemory;
  // Element records (checked by IsKind) lie whole inside the buffer, also
  // after it has grown by the text record.
  const uint32_t element = openRecords_[depth];
  const bool open = IsKind(element, 'E');
  uint32_t textRecord = 0;
  if (textLength != 0 && !NewTextRecord(text, textLength, &textRecord)) return kOutOfMemory;
  if (!open) {
    current_ = root_;
    return kOk;
  }
  char* const base = MutableData();
  if (textLength != 0) StoreU32(base + element + kTextRecord, textRecord);
  StoreU32(base + element + kSubtreeEnd, Size());
  StoreU32(base + element + kSubtreeEndInInput, subtreeEndInInput);
  StoreU32(base + element + kContentsEnd, contentsEnd);
  if (depth >= 2 && IsKind(openRecords_[depth - 1], 'E')) {
    const uint32_t parent = openRecords_[depth - 1];
    const uint32_t count = LoadU32(base + parent + kChildCount);
    StoreU32(base + parent + kChildCount, count == kNoChildren ? 1 : count + 1);
  }
  current_ = element;
  return kOk;
}

}  // namespace velquor
