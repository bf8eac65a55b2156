// The DOM file (07 01, root offset, record buffer) and the structural check
// that a loaded buffer must pass before any navigation reads it.
#include <cstring>

#include "xml/xml_compact_dom.h"

namespace velquor {

namespace {

// Codes of the file layer for a failed read or write.
constexpr int kDomReadFailed = 6;
constexpr int kDomWriteFailed = 7;

// Size of the fixed part that precedes a record's strings. 0 stands for an unknown kind, which
// Validate refuses.
uint32_t HeaderSize(char kind) {
  switch (kind) {
    case 'E': case 'C': case 'I': return 56;
    case 'P': case 'A': return 12;
    case 'T': case 'M': return 8;
    default: return 0;
  }
}

// True when [from, end) holds `strings` NUL-terminated strings.
bool HasStrings(const char* data, uint32_t from, uint32_t end, int strings) {
  for (int i = 0; i < strings; ++i) {
    // Each search starts after the previous NUL and stays below end. In [12, 16) with NULs at 12
    // and 13, two empty strings are found and from ends at 14.
    const void* nul = from < end ? std::memchr(data + from, '\0', end - from) : nullptr;
    if (nul == nullptr) return false;
    from = static_cast<uint32_t>(static_cast<const char*>(nul) - data) + 1;
  }
  return true;
}

}  // namespace

// Works in two passes. The first walks the lengths and maps where records start; the second checks
// the offsets stored in them. They can't be merged, because text, subtree and scope offsets may
// point forward to records not yet mapped.
int XmlCompactDom::Validate() const {
  const uint32_t size = Size();
  // The size test comes first so that the fixed record at offset 0 can be read. As that record is
  // a 'P', offset 0 is never an element or a text, and links can use 0 for "none".
  if (size < 16 || KindAt(0) != 'P' || U32(kLength) != 16 || Data()[kPrefixText] != '\0' ||
      Data()[kPrefixText + 1] != '\0') {
    return kDomFileDamaged;
  }
  // kinds[r] is the kind of the record starting at r, 0 elsewhere.
  ByteString kinds;
  if (kinds.SetLengthZeroFill(static_cast<int>(size) + 1) != kOk) return kOutOfMemory;
  char* map = kinds.MutableData();
  const char* data = Data();
  uint32_t r = 0;
  while (r < size) {
    const char kind = data[r];
    const uint32_t header = HeaderSize(kind);
    if (header == 0 || size - r < 8) return kDomFileDamaged;
    const uint32_t len = U32(r + kLength);
    // A length must exceed its header, so r grows with each record and the walk ends. Comparing
    // with size - r avoids the overflow that r + len could have.
    if (len <= header || len > size - r) return kDomFileDamaged;
    // A text position holds a number and no string.
    const int strings = kind == 'M' ? 0 : ((kind == 'P' || kind == 'A') ? 2 : 1);
    if (kind == 'M' && len < kTextPositionSize) return kDomFileDamaged;
    if (!HasStrings(data, r + header, r + len, strings)) return kDomFileDamaged;
    map[r] = kind;
    r += len;
  }
  auto isRecord = [&](uint32_t offset, char kind) { return offset < size && map[offset] == kind; };
  // The end of the buffer counts as a boundary, since a range may close after the last record.
  auto isBoundary = [&](uint32_t offset) { return offset == size || (offset < size && map[offset] != 0); };
  for (r = 0; r < size; r += U32(r + kLength)) {
    const uint32_t len = U32(r + kLength);
    switch (map[r]) {
      case 'E': {
        const uint32_t subtreeEnd = U32(r + kSubtreeEnd);
        // 0 skips the check. Otherwise the end lies at or after this record's own end: for an
        // element at 16 with length 60, 76 is the lowest value accepted.
        if (subtreeEnd != 0 && (subtreeEnd < r + len || subtreeEnd > size || !isBoundary(subtreeEnd))) {
          return kDomFileDamaged;
        }
        const uint32_t parent = U32(r + kParent);
        // A parent must start before its child, so a walk up the parents moves to ever lower
        // offsets and can't loop.
        if (parent != 0 && (parent >= r || !isRecord(parent, 'E'))) return kDomFileDamaged;
        const uint32_t prefix = U32(r + kPrefixRecord);
        if (prefix != 0 && prefix != kXmlPrefixRecord && !isRecord(prefix, 'P')) return kDomFileDamaged;
        const uint32_t declarations = U32(r + kDeclarationsStart);
        if (declarations > r || !isBoundary(declarations)) return kDomFileDamaged;
        const uint32_t text = U32(r + kTextRecord);
        if (text != 0 && (text <= r || !isRecord(text, 'T'))) return kDomFileDamaged;
        uint32_t a = r + len;
        // Attributes must follow their element without a gap. The kind is checked before the
        // length is read, so a count that is too high stops at the first record that isn't an 'A'.
        for (uint32_t i = U32(r + kAttributeCount); i > 0; --i) {
          if (!isRecord(a, 'A')) return kDomFileDamaged;
          a += U32(a + kLength);
        }
        break;
      }
      case 'C':
      case 'I': {
        const uint32_t ownEnd = U32(r + kOwnEnd);
        if (ownEnd != 0 && ownEnd != r + len) return kDomFileDamaged;
        const uint32_t parent = U32(r + kParent);
        if (parent != 0 && (parent >= r || !isRecord(parent, 'E'))) return kDomFileDamaged;
        break;
      }
      case 'P': {
        const uint32_t scopeEnd = U32(r + kScopeEnd);
        if (scopeEnd != 0 && (scopeEnd <= r || !isBoundary(scopeEnd))) return kDomFileDamaged;
        break;
      }
      case 'A': {
        const uint32_t prefix = U32(r + kAttributePrefix);
        if (prefix != 0 && prefix != kXmlPrefixRecord && !isRecord(prefix, 'P')) return kDomFileDamaged;
        break;
      }
      default:
        break;
    }
  }
  // Root 0 is accepted as a document without a root element.
  if (root_ != 0 && !isRecord(root_, 'E')) return kDomFileDamaged;
  return kOk;
}

int XmlCompactDom::SaveToFile(std::FILE* file) const {
  // The root offset is written lowest byte first whatever the machine's byte order: 0x0110 becomes
  // 10 01 00 00.
  unsigned char header[6] = {0x07, 0x01, static_cast<unsigned char>(root_), static_cast<unsigned char>(root_ >> 8),
                             static_cast<unsigned char>(root_ >> 16), static_cast<unsigned char>(root_ >> 24)};
  if (file == nullptr || std::fwrite(header, 1, sizeof(header), file) != sizeof(header)) return kDomWriteFailed;
  if (Size() > 0 && std::fwrite(Data(), 1, Size(), file) != Size()) return kDomWriteFailed;
  // Flushing brings out errors of buffered writes while they can still be returned. The file stays
  // open for the caller to close.
  return std::fflush(file) == 0 ? kOk : kDomWriteFailed;
}

int XmlCompactDom::LoadFromBytes(const unsigned char* data, uint32_t length) {
  // Input that is too short is refused before Clear, so the previous document survives; after a
  // later failure the document is empty.
  if (data == nullptr || length < 6) return kDomFileTooShort;
  Clear();
  if (data[0] != 0x07 || data[1] != 0x01) return kDomFileDamaged;
  const uint32_t root = static_cast<uint32_t>(data[2]) | static_cast<uint32_t>(data[3]) << 8 |
                        static_cast<uint32_t>(data[4]) << 16 | static_cast<uint32_t>(data[5]) << 24;
  if (length - 6 > 0x7FFFFFF0u) return kDomFileDamaged;
  int rc = Assign(data + 6, static_cast<int>(length - 6));
  if (rc != kOk) {
    Clear();
    return rc;
  }
  // Validate also checks root_, so it must be set first. With 6 header bytes and a first record of
  // 16, the shortest input that can pass has 22 bytes.
  root_ = root;
  rc = Validate();
  if (rc != kOk) Clear();
  return rc;
}

int XmlCompactDom::LoadFromFile(std::FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return kDomFileTooShort;
  // The size comes from seeking, so the file must be seekable. A failed ftell gives -1 and falls
  // under the size test below.
  const long size = std::ftell(file);
  if (size < 6 || std::fseek(file, 0, SEEK_SET) != 0) return kDomFileTooShort;
  if (size - 6 > 0x7FFFFFF0L) return kDomFileDamaged;
  Clear();
  unsigned char header[6];
  if (std::fread(header, 1, sizeof(header), file) != sizeof(header)) return kDomReadFailed;
  if (header[0] != 0x07 || header[1] != 0x01) return kDomFileDamaged;
  const uint32_t bodySize = static_cast<uint32_t>(size - 6);
  // The buffer gets its full length first, so that the body can be read straight into it.
  int rc = SetLengthZeroFill(static_cast<int>(bodySize));
  if (rc != kOk) {
    Clear();
    return rc;
  }
  if (bodySize > 0 && std::fread(MutableData(), 1, bodySize, file) != bodySize) {
    Clear();
    return kDomReadFailed;
  }
  root_ = static_cast<uint32_t>(header[2]) | static_cast<uint32_t>(header[3]) << 8 |
          static_cast<uint32_t>(header[4]) << 16 | static_cast<uint32_t>(header[5]) << 24;
  rc = Validate();
  if (rc != kOk) Clear();
  return rc;
}

}  // namespace velquor
