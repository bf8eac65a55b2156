// Building, reading, navigating and editing the one-buffer record document.
// Every access through a stored offset is checked against the buffer and the
// record kind, so even a damaged buffer can only yield "not found".
#include "xml/xml_compact_dom.h"

#include <cstring>

#include "xml/xml_scratch.h"

namespace velquor {

namespace {

// The navigation methods return these two codes on failure. 208 comes from MoveToChildByName when
// no child fits and from MoveToParent at the root or without a current record; the other refusals
// are 207.
constexpr int kInvalidXPath = 207;
constexpr int kNoSuchChild = 208;

uint32_t Pad4(uint64_t n) { return static_cast<uint32_t>((n + 3) & ~uint64_t{3}); }

}  // namespace

// The two offset tables have no initialisers of their own, so Clear is what gives them their first
// values as well as the record at offset 0.
XmlCompactDom::XmlCompactDom() { Clear(); }

// Reads byte by byte, so the result does not depend on the host's byte order or on alignment. An
// offset too near the end reads as 0, which callers take as "none". The sum is formed in 64 bits
// so that a huge offset cannot wrap round and pass the test.
uint32_t XmlCompactDom::U32(uint32_t offset) const {
  if (static_cast<uint64_t>(offset) + 4 > Size()) return 0;
  const unsigned char* p = Bytes() + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A write that would not fit whole is dropped without a word, so a caller that needs to know must
// check the record first.
void XmlCompactDom::PutU32(uint32_t offset, uint32_t value) {
  if (static_cast<uint64_t>(offset) + 4 > Size()) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(MutableData()) + offset;
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

// The buffer is always NUL-terminated at Size(), so a string read from any
// offset inside it ends inside it.
const char* XmlCompactDom::StringAt(uint32_t offset) const { return offset < Size() ? Data() + offset : ""; }

// Asks for the full 8 header bytes, not just the kind byte, so that a nonzero kind means the
// length field can be read too. It does not check that length; IsKind and RecordLength do.
char XmlCompactDom::KindAt(uint32_t offset) const { return uint64_t{offset} + 8 <= Size() ? Data()[offset] : 0; }

uint32_t XmlCompactDom::FieldAt(uint32_t offset, uint32_t field) const { return U32(offset + field); }

// Returns 0 for a length that is shorter than the header or runs past the buffer. Walks over the
// records must treat 0 as the end, since adding it would leave them on the same record.
uint32_t XmlCompactDom::RecordLength(uint32_t offset) const {
  const uint32_t len = U32(offset + kLength);
  return (len < 8 || static_cast<uint64_t>(offset) + len > Size()) ? 0 : len;
}

// Leaves one record of 16 bytes: 12 of header and two NULs make 14, padded to 16. The first record
// added afterwards therefore stands at offset 16, and no real node can have offset 0. Slot 0 of
// the prefix table stays 0, which is the offset of this empty prefix record.
int XmlCompactDom::Clear() {
  Changed();
  ByteString::Clear();
  current_ = root_ = firstNode_ = elementStart_ = 0;
  std::memset(openRecords_, 0, sizeof(openRecords_));
  std::memset(prefixRecords_, 0, sizeof(prefixRecords_));
  prefixRecords_[kXmlSlot] = kXmlPrefixRecord;
  uint32_t offset = 0;
  return AppendRecord('P', 12, "", 0, "", 0, &offset);
}

int XmlCompactDom::AppendRecord(char kind, uint32_t headerSize, const char* s1, uint32_t len1, const char* s2,
                                uint32_t len2, uint32_t* offset) {
  // A null string takes no room at all, while an empty one takes its NUL. Prefix records depend on
  // this: their uri is found by stepping over the NUL of the prefix, even when that prefix is
  // empty.
  const uint64_t strings = (s1 != nullptr ? uint64_t{len1} + 1 : 0) + (s2 != nullptr ? uint64_t{len2} + 1 : 0);
  // NewRecord may move the buffer when it grows, so pointers taken from Data() earlier must not be
  // used after this call. It has already zeroed the padding, and only the strings are left to fill
  // in.
  char* p = NewRecord(kind, headerSize, strings, offset);
  if (p == nullptr) return kOutOfMemory;
  uint32_t at = headerSize;
  if (s1 != nullptr) {
    if (len1 > 0) std::memcpy(p + at, s1, len1);
    at += len1;
    p[at++] = 0;
  }
  if (s2 != nullptr) {
    if (len2 > 0) std::memcpy(p + at, s2, len2);
    at += len2;
    p[at++] = 0;
  }
  return kOk;
}

// Slot 0 appends the record without entering it in the table, so the empty prefix keeps pointing
// at offset 0. For another slot the newest record replaces the earlier one, and elements added
// later with that slot refer to it.
int XmlCompactDom::AddPrefixRecord(const char* prefix, const char* uri, uint32_t slot) {
  if (slot > kXmlSlot) return kOutOfMemory;
  prefix = prefix ? prefix : "";
  uri = uri ? uri : "";
  uint32_t offset = 0;
  int rc = AppendRecord('P', 12, prefix, static_cast<uint32_t>(std::strlen(prefix)), uri,
                        static_cast<uint32_t>(std::strlen(uri)), &offset);
  if (rc != kOk) return rc;
  if (slot != 0) prefixRecords_[slot] = offset;
  return kOk;
}

int XmlCompactDom::AddCommentOrPIRecord(char kind, const char* text, uint32_t depth, uint32_t inputStart,
                                        uint32_t inputEnd) {
  if (depth < 1 || depth > kMaxDepth || (kind != 'C' && kind != 'I')) return kOutOfMemory;
  text = text ? text : "";
  uint32_t offset = 0;
  int rc = AppendRecord(kind, 56, text, static_cast<uint32_t>(std::strlen(text)), nullptr, 0, &offset);
  if (rc != kOk) return rc;
  // A comment or processing instruction can become the first node but not the root; root_ is set
  // when the first element is added.
  if (firstNode_ == 0) firstNode_ = offset;
  // The table now holds a record that is not an element at this depth. That is why users of
  // openRecords_ test for 'E' before they write element fields through it.
  openRecords_[depth] = offset;
  // These nodes have no subtree, so their end is simply the next record. With the text "hi" the
  // record takes 56 + 3 = 59 bytes, padded to 60, and the end is offset + 60.
  PutU32(offset + kOwnEnd, offset + U32(offset + kLength));
  // Without element records (comments and processing instructions kept while
  // no document is built) there is no parent to point at.
  PutU32(offset + kParent, depth >= 2 && IsKind(openRecords_[depth - 1], 'E') ? openRecords_[depth - 1] : 0);
  PutU32(offset + kNodeInputStart, inputStart);
  PutU32(offset + kNodeInputEnd, inputEnd);
  return kOk;
}

// Must be called just before the child node it belongs to is added, because NextChildNode applies
// the value to the nodes that follow. The 12 bytes are passed as header size, so the record has no
// string part.
int XmlCompactDom::AddTextPositionRecord(uint32_t position) {
  uint32_t offset = 0;
  int rc = AppendRecord('M', kTextPositionSize, nullptr, 0, nullptr, 0, &offset);
  if (rc == kOk) PutU32(offset + kTextPosition, position);
  return rc;
}

// With depth 0, or when no element is open at depth, the text is still appended but no element
// refers to it. A second text for the same element replaces the reference and leaves the first
// record in the buffer.
int XmlCompactDom::AddTextRecord(uint32_t depth, const char* text, uint32_t length) {
  if (depth > kMaxDepth) return kOutOfMemory;
  text = text ? text : "";
  if (length == 0xFFFFFFFFu) length = static_cast<uint32_t>(std::strlen(text));
  uint32_t offset = 0;
  if (!NewTextRecord(text, length, &offset)) return kOutOfMemory;
  // An element record (checked by IsKind) lies whole inside the buffer.
  if (depth != 0 && IsKind(openRecords_[depth], 'E')) {
    StoreU32(MutableData() + openRecords_[depth] + kTextRecord, offset);
  }
  return kOk;
}

// A slot still bound to kXmlPrefixRecord fails the kind test, because that value lies past the end
// of the buffer, so nothing is written for it.
int XmlCompactDom::ClosePrefixScope(uint32_t slot) {
  if (slot < 1 || slot > kXmlSlot) return kOk;
  if (IsKind(prefixRecords_[slot], 'P')) PutU32(prefixRecords_[slot] + kScopeEnd, Size());
  return kOk;
}

// An element not yet closed has 0 here and is taken to reach to the end of the buffer. A damaged
// end that lies before the element or outside the buffer gets the same answer, so loops bounded by
// it stay inside.
uint32_t XmlCompactDom::SubtreeEnd(uint32_t element) const {
  const uint32_t end = U32(element + kSubtreeEnd);
  return (end > element && end <= Size()) ? end : Size();
}

uint32_t XmlCompactDom::NextAtLevel(uint32_t record) const {
  // An unreadable record answers with the buffer size, which ends the caller's walk instead of
  // holding it in place.
  const uint32_t len = RecordLength(record);
  if (len == 0) return Size();
  const char kind = KindAt(record);
  if (kind == 'E') {
    const uint32_t end = U32(record + kSubtreeEnd);
    if (end > record && end <= Size()) return end;
    return Size();  // an element still open holds everything after it
  }
  return record + len;
}

// Starts at the root, so each step passes over a whole subtree and lands on the next top-level
// record. Comments, processing instructions, prefix and position records are passed over; a text
// record or an unknown kind ends the count.
uint32_t XmlCompactDom::CountTopLevelElements() const {
  uint32_t count = 0;
  uint32_t r = root_;
  while (r != 0 && r < Size()) {
    const char kind = KindAt(r);
    if (kind == 'E') ++count;
    else if (kind != 'C' && kind != 'I' && kind != 'P' && kind != 'M') break;
    const uint32_t next = NextAtLevel(r);
    if (next <= r) break;
    r = next;
  }
  return count;
}

uint32_t XmlCompactDom::CurrentElement() const { return IsKind(current_, 'E') ? current_ : 0; }

// Attribute records follow their element directly. The loop stops at the stored count or at the
// first record that is not an attribute, whichever comes first. The result may be a prefix or
// position record rather than a child, and equals the subtree end when the element is empty.
uint32_t XmlCompactDom::FirstChildRecord(uint32_t element) const {
  uint32_t r = element + RecordLength(element);
  const uint32_t attributes = U32(element + kAttributeCount);
  for (uint32_t i = 0; i < attributes && IsKind(r, 'A'); ++i) r += RecordLength(r);
  return r;
}

// ---- reading ----

const char* XmlCompactDom::GetLocalName() const {
  const uint32_t e = current_;
  if (IsKind(e, 'E')) return StringAt(e + kElementName);
  return "";
}

const char* XmlCompactDom::GetPrefix() const {
  const uint32_t e = CurrentElement();
  return e ? GetDeclarationPrefix(U32(e + kPrefixRecord)) : "";
}

// The marker for "xml" must be tested before IsKind, which would refuse it as an offset outside
// the buffer.
const char* XmlCompactDom::GetDeclarationPrefix(uint32_t p) const {
  if (p == kXmlPrefixRecord) return "xml";
  return IsKind(p, 'P') ? StringAt(p + kPrefixText) : "";
}

const char* XmlCompactDom::GetDeclarationUri(uint32_t p) const {
  if (p == kXmlPrefixRecord) return kXmlNamespace;
  if (!IsKind(p, 'P')) return "";
  const char* prefix = StringAt(p + kPrefixText);
  // The uri has no offset of its own and begins one byte past the NUL of the prefix. For the
  // prefix "ab" in a record at 100, the prefix is at 112 and the uri at 115.
  return StringAt(p + kPrefixText + static_cast<uint32_t>(std::strlen(prefix)) + 1);
}

const char* XmlCompactDom::GetNamespaceUri() const {
  const uint32_t e = CurrentElement();
  return e ? GetDeclarationUri(U32(e + kPrefixRecord)) : "";
}

// Without a prefix the result points into the document buffer; with one it points into
// qualifiedScratch_, which the next prefixed name overwrites. Copy the result before asking for
// another name or changing the document.
const char* XmlCompactDom::GetQualifiedName() {
  const uint32_t e = CurrentElement();
  if (e == 0) return "";
  const char* prefix = GetPrefix();
  if (*prefix == '\0') return StringAt(e + kElementName);
  qualifiedScratch_.Assign(prefix);
  qualifiedScratch_.AppendChar(':');
  qualifiedScratch_.AppendText(StringAt(e + kElementName));
  return qualifiedScratch_.Data();
}

// The uri and the local name are joined with nothing between them, the same form that NameMatches
// accepts as an expanded name. The result has the same short life as that of GetQualifiedName, but
// uses a buffer of its own.
const char* XmlCompactDom::GetExpandedName() {
  const uint32_t e = CurrentElement();
  if (e == 0) return "";
  const char* uri = GetNamespaceUri();
  if (*uri == '\0') return StringAt(e + kElementName);
  expandedScratch_.Assign(uri);
  expandedScratch_.AppendText(StringAt(e + kElementName));
  return expandedScratch_.Data();
}

const char* XmlCompactDom::GetText() const {
  const uint32_t e = CurrentElement();
  const uint32_t t = e ? U32(e + kTextRecord) : 0;
  return IsKind(t, 'T') ? StringAt(t + kText) : "";
}

const char* XmlCompactDom::GetParentName() const {
  const uint32_t e = CurrentElement();
  const uint32_t p = e ? U32(e + kParent) : 0;
  return IsKind(p, 'E') ? StringAt(p + kElementName) : "";
}

uint32_t XmlCompactDom::GetNamespaceCount() const {
  const uint32_t e = CurrentElement();
  return e ? U32(e + kNamespaceCount) : 0;
}

uint32_t XmlCompactDom::GetAttributeCount() const {
  const uint32_t e = CurrentElement();
  return e ? U32(e + kAttributeCount) : 0;
}

uint32_t XmlCompactDom::GetChildCount() const {
  const uint32_t e = CurrentElement();
  const uint32_t n = e ? U32(e + kChildCount) : 0;
  return n == kNoChildren ? 0 : n;
}

// Say the root declares two prefixes (count 2), its child one more (count 3) and a grandchild none
// (count 3). Asked for i = 2 on the grandchild, the climb goes to the child, whose parent's count
// 2 is not above 2, and takes its declaration number 2 - 2 = 0. For i = 0 it climbs on to the
// root.
uint32_t XmlCompactDom::GetNamespaceDeclaration(uint32_t i) const {
  uint32_t e = CurrentElement();
  if (e == 0 || i >= U32(e + kNamespaceCount)) return 0;
  // Counts grow down the tree: the declaring element is the nearest
  // ancestor-or-self whose parent's count is at most i.
  uint32_t parentCount = 0;
  for (int guard = 0; guard <= static_cast<int>(kMaxDepth); ++guard) {
    const uint32_t parent = U32(e + kParent);
    parentCount = IsKind(parent, 'E') ? U32(parent + kNamespaceCount) : 0;
    // Parents are stored before their children, so a parent offset that is not smaller marks
    // damage and ends the climb.
    if (!IsKind(parent, 'E') || parentCount <= i || parent >= e) break;
    e = parent;
  }
  // True when the climb broke off early, at a damaged parent link or at the depth limit. The
  // declaration then does not belong to e, and the subtraction below would wrap.
  if (i < parentCount) return 0;
  uint32_t r = U32(e + kDeclarationsStart);
  if (r > e) return 0;
  for (uint32_t step = i - parentCount; step > 0; --step) {
    if (!IsKind(r, 'P')) return 0;
    r += RecordLength(r);
  }
  // Declarations are stored before the element that makes them, so a walk that has come as far as
  // e has run out of them.
  return (r < e && IsKind(r, 'P')) ? r : 0;
}

namespace {

// Walks attribute i of the element at e; 0 when absent.
uint32_t AttributeRecord(const XmlCompactDom& d, uint32_t e, uint32_t i) {
  if (!d.IsKind(e, 'E') || i >= d.FieldAt(e, XmlCompactDom::kAttributeCount)) return 0;
  uint32_t r = e + d.FieldAt(e, XmlCompactDom::kLength);
  for (uint32_t k = 0; k < i; ++k) {
    if (!d.IsKind(r, 'A')) return 0;
    r += d.FieldAt(r, XmlCompactDom::kLength);
  }
  return d.IsKind(r, 'A') ? r : 0;
}

}  // namespace

const char* XmlCompactDom::GetAttributeName(uint32_t recordOffset, uint32_t i) const {
  const uint32_t a = AttributeRecord(*this, recordOffset, i);
  return a ? StringAt(a + kAttributeName) : "";
}

const char* XmlCompactDom::GetAttributeValueAt(uint32_t recordOffset, uint32_t i) const {
  const uint32_t a = AttributeRecord(*this, recordOffset, i);
  if (a == 0) return "";
  const char* name = StringAt(a + kAttributeName);
  return StringAt(a + kAttributeName + static_cast<uint32_t>(std::strlen(name)) + 1);
}

const char* XmlCompactDom::GetAttributeValue(uint32_t i) const { return GetAttributeValueAt(current_, i); }

const char* XmlCompactDom::GetAttributePrefix(uint32_t recordOffset, uint32_t i) const {
  const uint32_t a = AttributeRecord(*this, recordOffset, i);
  return a ? GetDeclarationPrefix(U32(a + kAttributePrefix)) : "";
}

const char* XmlCompactDom::GetAttributeNamespaceUri(uint32_t recordOffset, uint32_t i) const {
  const uint32_t a = AttributeRecord(*this, recordOffset, i);
  return a ? GetDeclarationUri(U32(a + kAttributePrefix)) : "";
}

// A bare local name matches whatever the attribute's prefix is. For prefix "a" and local name
// "id", both "id" and "a:id" match, while "b:id" does not.
bool XmlCompactDom::AttributeNameIs(uint32_t recordOffset, uint32_t i, const char* name) const {
  const uint32_t a = AttributeRecord(*this, recordOffset, i);
  if (a == 0 || name == nullptr) return false;
  const char* local = StringAt(a + kAttributeName);
  if (std::strcmp(local, name) == 0) return true;
  const char* prefix = GetDeclarationPrefix(U32(a + kAttributePrefix));
  const std::size_t prefixLength = std::strlen(prefix);
  return prefixLength > 0 && std::strncmp(name, prefix, prefixLength) == 0 && name[prefixLength] == ':' &&
         std::strcmp(name + prefixLength + 1, local) == 0;
}

// Borrows the child navigation: current_ moves to the child, the value is read, and current_ is
// put back. On failure MoveToChild has not moved it, so nothing needs restoring. The returned name
// may lie in qualifiedScratch_, so it replaces the result of an earlier GetQualifiedName.
const char* XmlCompactDom::GetChildQualifiedName(uint32_t i) {
  const uint32_t saved = current_;
  if (MoveToChild(i + 1, true) != kOk) return nullptr;
  const char* result = GetQualifiedName();
  current_ = saved;
  return result;
}

const char* XmlCompactDom::GetChildNamespaceUri(uint32_t i) {
  const uint32_t saved = current_;
  if (MoveToChild(i + 1, true) != kOk) return nullptr;
  const char* result = GetNamespaceUri();
  current_ = saved;
  return result;
}

const char* XmlCompactDom::GetChildPrefix(uint32_t i) {
  const uint32_t saved = current_;
  if (MoveToChild(i + 1, true) != kOk) return nullptr;
  const char* result = GetPrefix();
  current_ = saved;
  return result;
}

const char* XmlCompactDom::GetChildText(uint32_t i) {
  const uint32_t saved = current_;
  if (MoveToChild(i + 1, true) != kOk) return nullptr;
  const char* result = GetText();
  current_ = saved;
  return result;
}

// ---- navigation ----

XmlCompactDom::ChildIndex* XmlCompactDom::ChildrenOf(uint32_t element) {
  for (ChildIndex& index : childIndexes_) {
    // Both tests are needed. Appending records changes the size but not edits_, while setting a
    // text of equal length, or clearing and refilling to the same size, changes edits_ but may
    // leave the size as it was.
    if (index.element == element && index.size == Size() && index.edits == edits_) return &index;
  }
  // The slots are reused in turn, so stepping into a fifth element drops the oldest list. A
  // pointer returned earlier may then describe another element and should not be kept across
  // calls.
  ChildIndex& index = childIndexes_[nextChildIndex_];
  nextChildIndex_ = (nextChildIndex_ + 1) % kChildIndexes;
  // Marks the slot as unused while it is being filled. If memory runs out halfway, no later search
  // can match it, because offset 0 holds a prefix record and is not an element.
  index.element = 0;
  index.offsets.Clear();
  index.name.Clear();
  index.nameNumber = 0;
  const uint32_t count = U32(element + kChildCount);
  // Each record takes at least 8 bytes, so a count of Size() / 8 or more cannot be true. Such a
  // count skips the reservation, and a damaged field cannot ask for a huge block.
  if (count != kNoChildren && count < Size() / 8 && ReserveBytes(index.offsets, count * 4) != kOk) return nullptr;
  const uint32_t end = SubtreeEnd(element);
  for (uint32_t r = FirstChildRecord(element); r < end;) {
    if (KindAt(r) == 'E' && index.offsets.AppendBytes(&r, 4) != kOk) return nullptr;
    const uint32_t next = NextAtLevel(r);
    if (next <= r) break;
    r = next;
  }
  index.element = element;
  index.size = Size();
  index.edits = edits_;
  return &index;
}

// n counts from 1. Without a current record the root serves as the starting element, and in a
// document with no root the call succeeds and moves nowhere. With elementsOnly false, comments and
// processing instructions are counted as well.
int XmlCompactDom::MoveToChild(uint32_t n, bool elementsOnly) {
  uint32_t e = current_;
  if (e == 0) {
    if (root_ == 0) return kOk;
    e = root_;
  }
  if (!IsKind(e, 'E') || n < 1) return kInvalidXPath;
  const uint32_t childCount = U32(e + kChildCount);
  // The stored count covers elements, so it can refuse a step before any scan, but says nothing
  // about a step that also counts comments.
  if (elementsOnly && (childCount == kNoChildren || n > childCount)) return kInvalidXPath;
  // Steps 1 to 8 scan the records, which spares short walks the cost of a list; from 9 on the list
  // is used. If the list cannot be built, the scan below gives the same answer more slowly.
  if (elementsOnly && n > kScannedSteps) {
    if (const ChildIndex* index = ChildrenOf(e)) {
      if (n > index->Count()) return kInvalidXPath;
      current_ = index->At(n - 1);
      return kOk;
    }
  }
  const uint32_t end = SubtreeEnd(e);
  uint32_t seen = 0;
  for (uint32_t r = FirstChildRecord(e); r < end;) {
    const char kind = KindAt(r);
    if (kind == 'E' || (!elementsOnly && (kind == 'C' || kind == 'I'))) {
      if (++seen == n) {
        current_ = r;
        return kOk;
      }
    }
    const uint32_t next = NextAtLevel(r);
    if (next <= r) break;
    r = next;
  }
  return kInvalidXPath;
}

// Works from the record's end forwards, with no need for the parent's list. Prefix and position
// records in between belong to the next node and are stepped over. The parent's text record
// follows its children, so meeting one ends the search.
int XmlCompactDom::MoveToNextSibling(bool elementsOnly) {
  const uint32_t r = current_ != 0 ? current_ : root_;
  const char kind = KindAt(r);
  if (r == 0 || (kind != 'E' && kind != 'C' && kind != 'I') || RecordLength(r) == 0) return kInvalidXPath;
  const uint32_t parent = U32(r + kParent);
  uint32_t next = NextAtLevel(r);
  while (next < Size()) {
    const char k = KindAt(next);
    if (k == 'P' || k == 'M') {
      const uint32_t len = RecordLength(next);
      if (len == 0) break;
      next += len;
      continue;
    }
    if (k == 'C' || k == 'I') {
      if (elementsOnly) {
        const uint32_t after = NextAtLevel(next);
        if (after <= next) break;
        next = after;
        continue;
      }
    } else if (k != 'E') {
      break;
    }
    // The record after a last child can be an element further up the tree, such as the parent's
    // own sibling. Comparing the parent fields keeps the move among true siblings.
    if (RecordLength(next) == 0 || U32(next + kParent) != parent) break;
    current_ = next;
    return kOk;
  }
  return kInvalidXPath;
}

// Records hold no link backwards, so the place is looked up in the parent's list. Unlike
// MoveToChild there is no scan to fall back on, and a list that cannot be built is reported as out
// of memory.
int XmlCompactDom::MoveToPreviousSibling() {
  const uint32_t r = current_;
  if (r == 0 || r == root_ || !IsKind(r, 'E')) return kInvalidXPath;
  const uint32_t parent = U32(r + kParent);
  if (!IsKind(parent, 'E') || parent >= r) return kInvalidXPath;
  const ChildIndex* index = ChildrenOf(parent);
  if (index == nullptr) return kOutOfMemory;
  // The offsets ascend: the place of r by bisection.
  uint32_t lo = 0, hi = index->Count();
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (index->At(mid) < r) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= index->Count() || index->At(lo) != r) return kInvalidXPath;
  // A first child stays where it is and the call still succeeds, so a loop going backwards must
  // compare positions to notice the start.
  if (lo > 0) current_ = index->At(lo - 1);
  return kOk;
}

int XmlCompactDom::MoveToParent() {
  const uint32_t r = current_;
  if (r == 0 || r == root_) return kNoSuchChild;
  const uint32_t parent = U32(r + kParent);
  // A node at top level beside the root, such as a comment, has no parent element; moving up from
  // it leads to the root.
  if (parent == 0) {
    current_ = root_;
    return kOk;
  }
  if (!IsKind(parent, 'E') || parent >= r) return kInvalidXPath;
  current_ = parent;
  return kOk;
}

// Accepts three spellings: uri directly followed by the local name, the local name alone, and
// prefix, colon, local name. For prefix "s", uri "urn:x" and local name "item" these are
// "urn:xitem", "item" and "s:item". The first is reported apart, because callers take such a child
// whatever number they were asked for.
bool XmlCompactDom::NameMatches(uint32_t element, const char* name, bool* expandedMatch) const {
  *expandedMatch = false;
  const char* local = StringAt(element + kElementName);
  const uint32_t p = U32(element + kPrefixRecord);
  const char* uri = GetDeclarationUri(p);
  const std::size_t uriLen = std::strlen(uri);
  if (uriLen > 0 && std::strncmp(name, uri, uriLen) == 0 && std::strcmp(name + uriLen, local) == 0) {
    *expandedMatch = true;
    return true;
  }
  if (std::strcmp(name, local) == 0) return true;
  const char* prefix = GetDeclarationPrefix(p);
  const std::size_t prefixLen = std::strlen(prefix);
  return prefixLen > 0 && std::strncmp(name, prefix, prefixLen) == 0 && name[prefixLen] == ':' &&
         std::strcmp(name + prefixLen + 1, local) == 0;
}

// index counts matching children from 1. It is not consulted when an attribute name is given: then
// the first child that matches by name and carries the attribute is taken, and a null
// attributeValue accepts any value.
int XmlCompactDom::MoveToChildByName(const char* name, uint32_t index, const char* attributeName,
                                     const char* attributeValue) {
  name = name ? name : "";
  const uint32_t e = current_ != 0 ? current_ : root_;
  if (!IsKind(e, 'E')) return kNoSuchChild;
  // Counted down at each element child, so the scan can stop after the last one without stepping
  // over what follows it.
  uint32_t remaining = U32(e + kChildCount);
  if (remaining == kNoChildren) return kNoSuchChild;
  const bool byAttribute = attributeName != nullptr && *attributeName != '\0';
  if (!byAttribute && index > kScannedSteps) {
    if (ChildIndex* children = ChildrenOf(e)) return MoveToNamedChild(*children, name, index);
  }
  const uint32_t end = SubtreeEnd(e);
  uint32_t matched = 0;
  for (uint32_t r = FirstChildRecord(e); r < end && remaining > 0;) {
    if (KindAt(r) == 'E' && RecordLength(r) != 0) {
      --remaining;
      bool expanded = false;
      if (NameMatches(r, name, &expanded)) {
        bool take = expanded;
        // Each ordinary match raises the count, even when it is not the one wanted. With index 3
        // the first two matches are passed over and the third is taken.
        if (!take && !byAttribute) take = ++matched == index;
        if (!take && byAttribute) {
          const uint32_t count = U32(r + kAttributeCount);
          for (uint32_t i = 0; i < count && !take; ++i) {
            if (AttributeNameIs(r, i, attributeName) &&
                (attributeValue == nullptr || std::strcmp(GetAttributeValueAt(r, i), attributeValue) == 0)) {
              take = true;
            }
          }
        }
        if (take) {
          current_ = r;
          return kOk;
        }
      }
    }
    const uint32_t next = NextAtLevel(r);
    if (next <= r) break;
    r = next;
  }
  return kNoSuchChild;
}

// As the scan of MoveToChildByName: the number-th child whose name matches,
// unless a child that matches by its expanded name comes first. From the
// child reached last by the same name the list is walked on or back (no
// expanded match lies before that child, or it would have been taken).
int XmlCompactDom::MoveToNamedChild(ChildIndex& index, const char* name, uint32_t number) {
  const uint32_t count = index.Count();
  bool expanded = false;
  // Resumes from the remembered pair: nameNumber is which match it was, namePlace where it stands
  // in the list. If the tenth match is at place 12, asking for the eleventh looks from place 13
  // on, and asking for the ninth looks from place 11 back.
  if (index.nameNumber != 0 && std::strcmp(index.name.Data(), name) == 0) {
    uint32_t place = index.namePlace;
    uint32_t reached = index.nameNumber;
    while (reached > number && place > 0) {
      if (NameMatches(index.At(--place), name, &expanded)) --reached;
    }
    // place moves only when a match is counted, so it stays on a matching child however many
    // others p passes.
    for (uint32_t p = place; reached < number && p + 1 < count;) {
      const uint32_t r = index.At(++p);
      if (!NameMatches(r, name, &expanded)) continue;
      if (expanded) {
        current_ = r;
        return kOk;
      }
      ++reached;
      place = p;
    }
    // The remembered pair is left untouched on failure, so the next call can still start from the
    // last child that was found.
    if (reached != number) return kNoSuchChild;
    index.nameNumber = number;
    index.namePlace = place;
    current_ = index.At(place);
    return kOk;
  }
  uint32_t matched = 0;
  for (uint32_t p = 0; p < count; ++p) {
    const uint32_t r = index.At(p);
    if (!NameMatches(r, name, &expanded)) continue;
    if (!expanded && ++matched != number) continue;
    // A child taken by its expanded name is not remembered, since it was not reached by number and
    // would give the pair a false count.
    if (!expanded && index.name.Assign(name) == kOk) {
      index.nameNumber = number;
      index.namePlace = p;
    }
    current_ = r;
    return kOk;
  }
  return kNoSuchChild;
}

// position is carried from call to call. The first call sets it to 0; later ones must pass the
// same variable back, because a child with no position record before it keeps the value of the
// child before. With a record of 5 ahead of the second child only, three children get 0, 5 and 5.
uint32_t XmlCompactDom::NextChildNode(uint32_t element, uint32_t after, uint32_t* position) const {
  if (!IsKind(element, 'E')) return 0;
  const uint32_t end = SubtreeEnd(element);
  uint32_t r = after == 0 ? FirstChildRecord(element) : NextAtLevel(after);
  if (after == 0) *position = 0;
  while (r < end) {
    const char kind = KindAt(r);
    if (kind == 'E' || kind == 'C' || kind == 'I') return r;
    if (kind == 'M' && RecordLength(r) >= kTextPositionSize) *position = U32(r + kTextPosition);
    const uint32_t next = NextAtLevel(r);
    if (next <= r) break;
    r = next;
  }
  return 0;
}

// ---- editing ----

void XmlCompactDom::ShiftOffsets(uint32_t from, int64_t delta, uint32_t pivot) {
  // Call this after the bytes have been moved and the lengths of changed records are set, because
  // the walk below steps by the new lengths. The stored values it compares with from are still the
  // old ones, so from is given as it was before the edit.
  Changed();
  // An end field equal to `from` moves only when its record encloses the edit:
  // an element at or before pivot (the edited element or an ancestor), or a
  // declaration made before it.
  auto shiftPointer = [&](uint32_t field) {
    const uint32_t v = U32(field);
    // The marker for "xml" is larger than any offset and would pass the comparison, so it has to
    // be left out by name or those elements would lose their prefix.
    if (v != 0 && v >= from && v != kXmlPrefixRecord) PutU32(field, static_cast<uint32_t>(v + delta));
  };
  auto shiftEnd = [&](uint32_t field, bool holderContains) {
    const uint32_t v = U32(field);
    if (v != 0 && (v > from || (v == from && holderContains))) PutU32(field, static_cast<uint32_t>(v + delta));
  };
  for (uint32_t r = 0; r < Size();) {
    const uint32_t len = RecordLength(r);
    if (len == 0) break;
    switch (KindAt(r)) {
      case 'E':
        // Say 12 bytes are inserted at 200 for the element at 100. Its own end 200 becomes 212,
        // while a last child at 150 that also ends at 200 keeps its end, because the new record is
        // not part of it.
        shiftEnd(r + kSubtreeEnd, r <= pivot);
        shiftPointer(r + kParent);
        shiftPointer(r + kPrefixRecord);
        shiftPointer(r + kDeclarationsStart);
        shiftPointer(r + kTextRecord);
        break;
      case 'C':
      case 'I':
        shiftEnd(r + kOwnEnd, false);
        shiftPointer(r + kParent);
        break;
      case 'P':
        shiftEnd(r + kScopeEnd, r < pivot);
        break;
      case 'A':
        shiftPointer(r + kAttributePrefix);
        break;
      default:
        break;
    }
    r += len;
  }
  for (uint32_t d = 1; d <= kMaxDepth && openRecords_[d] != 0; ++d) {
    if (openRecords_[d] >= from) openRecords_[d] = static_cast<uint32_t>(openRecords_[d] + delta);
  }
  for (uint32_t s = 1; s <= kMaxSlots && prefixRecords_[s] != 0; ++s) {
    if (prefixRecords_[s] >= from) prefixRecords_[s] = static_cast<uint32_t>(prefixRecords_[s] + delta);
  }
  // This slot lies past kMaxSlots and is not reached by the loop above. It holds either the
  // marker, which must stay, or the offset of a real record, which moves like the others.
  uint32_t& xmlRecord = prefixRecords_[kXmlSlot];
  if (xmlRecord != 0 && xmlRecord >= from && xmlRecord != kXmlPrefixRecord) {
    xmlRecord = static_cast<uint32_t>(xmlRecord + delta);
  }
  if (current_ >= from && current_ != 0) current_ = static_cast<uint32_t>(current_ + delta);
  if (root_ >= from && root_ != 0) root_ = static_cast<uint32_t>(root_ + delta);
  if (firstNode_ >= from && firstNode_ != 0) firstNode_ = static_cast<uint32_t>(firstNode_ + delta);
}

int XmlCompactDom::InsertTextRecord(const char* text) {
  Changed();
  const uint32_t e = CurrentElement();
  if (e == 0) return kOk;
  text = text ? text : "";
  const uint32_t textLen = static_cast<uint32_t>(std::strlen(text));
  const uint64_t recLen64 = Pad4(uint64_t{8} + textLen + 1);
  if (recLen64 + Size() > 0x7FFFFFF0u) return kOutOfMemory;
  const uint32_t recLen = static_cast<uint32_t>(recLen64);
  // The new record goes behind all children, at the very end of the subtree. Nothing in the
  // element then has to move; only what follows it does.
  const uint32_t at = SubtreeEnd(e);
  const uint32_t oldSize = Size();
  int rc = SetLengthZeroFill(static_cast<int>(oldSize + recLen));
  if (rc != kOk) return rc;
  char* p = MutableData();
  std::memmove(p + at + recLen, p + at, oldSize - at);
  std::memset(p + at, 0, recLen);
  p[at] = 'T';
  PutU32(at + kLength, recLen);
  std::memcpy(p + at + kText, text, textLen);
  // The new record already has its kind and length here, so the walk can step over it like any
  // other.
  ShiftOffsets(at, recLen, e);
  // Must come after ShiftOffsets. The value equals the insertion point, so written earlier it
  // would be moved on by recLen and point behind the new record.
  PutU32(e + kTextRecord, at);
  return kOk;
}

int XmlCompactDom::SetText(const char* text) {
  Changed();
  const uint32_t e = CurrentElement();
  if (e == 0) return kOk;
  const uint32_t t = U32(e + kTextRecord);
  if (!IsKind(t, 'T')) return InsertTextRecord(text);
  text = text ? text : "";
  const uint32_t newLen = static_cast<uint32_t>(std::strlen(text));
  const uint32_t oldLen = static_cast<uint32_t>(std::strlen(StringAt(t + kText)));
  // This is the place of the old NUL. Moving from here carries the NUL and the padding along, so
  // the new text needs no terminator of its own.
  const uint32_t oldEnd = t + kText + oldLen;
  const int64_t delta = static_cast<int64_t>(newLen) - oldLen;
  const uint32_t oldSize = Size();
  if (static_cast<int64_t>(oldSize) + delta > 0x7FFFFFF0) return kOutOfMemory;
  // A longer text needs the room before the tail can move up; a shorter one must move the tail
  // down before the buffer is cut, or its last bytes would be lost.
  if (delta > 0) {
    int rc = SetLengthZeroFill(static_cast<int>(oldSize + delta));
    if (rc != kOk) return rc;
    char* p = MutableData();
    std::memmove(p + oldEnd + delta, p + oldEnd, oldSize - oldEnd);
  } else if (delta < 0) {
    char* p = MutableData();
    std::memmove(p + oldEnd + delta, p + oldEnd, oldSize - oldEnd);
    int rc = Resize(static_cast<int>(oldSize + delta));
    if (rc != kOk) return rc;
  }
  std::memcpy(MutableData() + t + kText, text, newLen);
  // The padding keeps its old size, so the length need not stay a multiple of 4. Replacing "ab"
  // (12 bytes with padding) by "hello" gives 12 + 3 = 15. Fields are read bytewise, so records
  // that follow may stand at odd offsets.
  PutU32(t + kLength, static_cast<uint32_t>(U32(t + kLength) + delta));
  if (delta != 0) {
    ShiftOffsets(oldEnd, delta, e);
  }
  return kOk;
}

// Takes out one contiguous range and closes the gap. A child that does not belong to the current
// element is refused, and an element without element children is left as it is, even if it holds
// comments.
int XmlCompactDom::RemoveNode(uint32_t child) {
  Changed();
  const uint32_t e = CurrentElement();
  if (e == 0) return kOk;
  const uint32_t count = U32(e + kChildCount);
  if (count == kNoChildren || count < 1) return kOk;
  uint32_t start = 0, end = 0;
  if (child != 0) {
    if (!IsKind(child, 'E') || U32(child + kParent) != e) return kArrayIndexOutOfRange;
    // The child's own namespace declarations go with it.
    const uint32_t declarations = U32(child + kDeclarationsStart);
    // An element without declarations of its own has its own offset in this field and fails the
    // 'P' test, so the range starts at the child. With declarations from 120, the child at 160 and
    // its end at 240, the bytes from 120 to 240 go.
    start = (declarations > e && declarations <= child && IsKind(declarations, 'P')) ? declarations : child;
    end = SubtreeEnd(child);
  } else {
    start = FirstChildRecord(e);
    const uint32_t limit = SubtreeEnd(e);
    for (uint32_t r = start; r < limit;) {
      // Overwritten at each element, so after the loop it holds the end of the last one. Comments
      // between the elements fall inside the range, while those after the last element stay.
      if (KindAt(r) == 'E') end = SubtreeEnd(r);
      const uint32_t next = NextAtLevel(r);
      if (next <= r) break;
      r = next;
    }
    if (end == 0) {
      PutU32(e + kChildCount, 0);
      return kOk;
    }
  }
  // An element still open (a document whose parse failed) reaches to the end
  // of the buffer; the parent's own text record is never part of a child.
  const uint32_t text = U32(e + kTextRecord);
  if (IsKind(text, 'T') && text > start && end > text) end = text;
  if (end < start || end > Size()) return kArrayIndexOutOfRange;
  const uint32_t size = end - start;
  char* p = MutableData();
  std::memmove(p + start, p + end, Size() - end);
  int rc = Resize(static_cast<int>(Size() - size));
  if (rc != kOk) return rc;
  // The element lies before the removed range, so its offset is still valid after the move, and
  // the count can be written before the other offsets are corrected.
  PutU32(e + kChildCount, child != 0 ? count - 1 : 0);
  // from is the old end of the range: whatever stood there or later moves down by size. The
  // element's own end moves too when the last child was removed, because the element is the pivot.
  ShiftOffsets(end, -static_cast<int64_t>(size), e);
  return kOk;
}

}  // namespace velquor
