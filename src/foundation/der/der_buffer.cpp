// DER primitives and DerBuffer.

#include "foundation/der/der_buffer.h"

#include <climits>
#include <cstring>

namespace velquor {

namespace {

// Number of length octets of the minimal definite form.
int LengthOctets(uint32_t length) {
  // A length below 0x80 is its own single octet. A longer one takes a count octet and then its
  // bytes: 300 is 0x012C, so 82 01 2C, three octets.
  if (length < 0x80) return 1;
  if (length < 0x100) return 2;
  if (length < 0x10000) return 3;
  if (length < 0x1000000) return 4;
  return 5;
}

// Writes `k` big-endian bytes of v.
void PutBigEndian(uint8_t* p, uint32_t v, int k) {
  // Fills from the last byte backwards, taking the low byte of v each time. k has to cover the
  // whole value, since higher bytes are dropped; 300 with k = 2 gives 01 2C.
  for (int i = k - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// Minimal header into out (at most 6 bytes); returns its length.
int32_t BuildHeader(uint8_t* out, uint8_t tag, int32_t length) {
  // Six bytes are one tag and at most five length octets, so EncodeDerLength can fail here only
  // for a negative length. Callers rule that out first, because a null end would make the
  // subtraction below meaningless.
  int32_t room = 6;
  out[0] = tag;
  --room;
  uint8_t* end = EncodeDerLength(out + 1, &room, length);
  return static_cast<int32_t>(end - out);
}

}  // namespace

// --- primitives --------------------------------------------------------------

uint8_t* EncodeDerLength(uint8_t* p, int32_t* room, int32_t length) {
  // *room is the space left at p. It shrinks by the octets written on success and is untouched
  // when null is returned.
  if (p == nullptr || room == nullptr || length < 0) return nullptr;
  const uint32_t n = static_cast<uint32_t>(length);
  const int k = LengthOctets(n);
  if (*room < k) return nullptr;
  if (k == 1) {
    p[0] = static_cast<uint8_t>(n);
  } else {
    // The first octet is 0x80 plus the number of octets that follow. A length of 300 has k = 3, so
    // it starts with 0x82.
    p[0] = static_cast<uint8_t>(0x80 + k - 1);
    PutBigEndian(p + 1, n, k - 1);
  }
  *room -= k;
  return p + k;
}

uint8_t* EncodeDerPrimitive(uint8_t* p, int32_t* room, uint8_t tag, const uint8_t* bytes, int32_t count) {
  if (p == nullptr || room == nullptr || count < 0 || (bytes == nullptr && count > 0)) return nullptr;
  if (*room < 1) return nullptr;
  // The space is counted in a copy, so *room stays as it was if the length or the content does not
  // fit. The bytes after p may have been written by then.
  int32_t left = *room - 1;
  uint8_t* q = EncodeDerLength(p + 1, &left, count);
  if (q == nullptr || left < count) return nullptr;
  p[0] = tag;
  if (count > 0) std::memcpy(q, bytes, static_cast<std::size_t>(count));
  *room = left - count;
  return q + count;
}

uint8_t* EncodeDerBitString(uint8_t* p, int32_t* room, uint8_t tag, const uint8_t* content, int32_t count) {
  // The first content octet of a bit string gives the unused bits of its last octet, 0 to 7. The
  // caller passes it as part of content, so count is at least 1.
  if (content == nullptr || count < 1 || content[0] > 7) return nullptr;
  return EncodeDerPrimitive(p, room, tag, content, count);
}

uint8_t* EncodeDerInteger(uint8_t* p, int32_t* room, uint8_t tag, int64_t value) {
  uint8_t bytes[4];
  PutBigEndian(bytes, static_cast<uint32_t>(value), 4);
  int start = 0;
  // Drop the leading byte while its eight bits and the next byte's top bit agree.
  while (start < 3) {
    // Examples: 127 is 00 00 00 7F and shrinks to 7F; 128 keeps one zero, 00 80, since 80 alone
    // would read as negative; -128 is FF FF FF 80 and shrinks to 80. The last byte is not dropped,
    // so 0 becomes a single 00.
    const bool zeros = bytes[start] == 0x00 && (bytes[start + 1] & 0x80) == 0;
    const bool ones = bytes[start] == 0xFF && (bytes[start + 1] & 0x80) != 0;
    if (!zeros && !ones) break;
    ++start;
  }
  return EncodeDerPrimitive(p, room, tag, bytes + start, 4 - start);
}

uint8_t* EncodeDerOid(uint8_t* p, int32_t* room, uint8_t tag, const uint32_t* arcs, int count) {
  if (count < 0 || count > kDerMaxOidArcs || (arcs == nullptr && count > 0)) return nullptr;
  uint8_t content[kDerMaxOidContent];
  int32_t used = 0;
  if (count < 2) {
    content[used++] = 0;
  } else {
    // Only what the reader splits back into the same two arcs: a first arc
    // of 0 or 1 takes a second below 40, and the first subidentifier must
    // fit the 32 bits that the reader accepts.
    if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return nullptr;
    // Summed in 64 bits so that the test itself cannot wrap. After a first arc of 2 the largest
    // second arc is 4294967215.
    if (uint64_t{40} * arcs[0] + arcs[1] > 0xFFFFFFFFu) return nullptr;
    for (int i = 1; i < count; ++i) {
      // The first two arcs share one subidentifier, which is why the loop starts at 1: arcs 1 and
      // 2 become 42, the octet 2A.
      uint64_t sub = i == 1 ? uint64_t{40} * arcs[0] + arcs[1] : arcs[i];
      uint8_t groups[10];
      int n = 0;
      do {
        // Seven-bit groups come out lowest first and are written back in reverse, with the top bit
        // set on each but the last. 840 is 6 * 128 + 72, so it becomes 86 48. The do-while gives
        // an arc of 0 its one octet.
        groups[n++] = static_cast<uint8_t>(sub & 0x7F);
        sub >>= 7;
      } while (sub != 0);
      if (used + n > kDerMaxOidContent) return nullptr;
      while (n > 0) {
        --n;
        content[used++] = static_cast<uint8_t>(groups[n] | (n > 0 ? 0x80 : 0));
      }
    }
  }
  return EncodeDerPrimitive(p, room, tag, content, used);
}

// On entry *room is the number of bytes readable at p; on success it becomes the content length
// and the result points at the content. Failure returns null and leaves *room and *tag alone.
const uint8_t* DecodeDerHeader(const uint8_t* p, int32_t* room, uint8_t* tag) {
  if (p == nullptr || room == nullptr || *room < 2) return nullptr;
  const int64_t available = *room;
  // Five set low bits announce a tag number that continues in further octets; only tags of one
  // octet are read here.
  if ((p[0] & 0x1F) == 0x1F) return nullptr;
  const uint8_t first = p[1];
  int64_t header = 2;
  uint32_t length = first;
  if (first >= 0x80) {
    const int k = first & 0x7F;
    // k = 0 is the indefinite form, which has no length to return. More than four octets would not
    // fit in length.
    if (k == 0 || k > 4) return nullptr;
    // Has to come before the loop below, which reads those k octets.
    if (header + k > available) return nullptr;
    length = 0;
    for (int i = 0; i < k; ++i) length = (length << 8) | p[2 + i];
    header += k;
  }
  // The sum is made in 64 bits, so a length near 2^32 cannot wrap. Passing this test also bounds
  // length by *room, so the cast to int32_t below keeps its value.
  if (header + length > available) return nullptr;
  if (tag != nullptr) *tag = p[0];
  *room = static_cast<int32_t>(length);
  return p + header;
}

const uint8_t* DecodeDerInteger(const uint8_t* p, int32_t* room, uint8_t* tag, int64_t* value) {
  if (room == nullptr || value == nullptr) return nullptr;
  int32_t length = *room;
  uint8_t t = 0;
  const uint8_t* c = DecodeDerHeader(p, &length, &t);
  if (c == nullptr || length < 1) return nullptr;
  for (int32_t i = 0; i < length - 4; ++i) {
    if (c[i] != 0) return nullptr;
  }
  const int32_t start = length > 4 ? length - 4 : 0;
  // Starting from all ones extends the sign of a short negative number: the single octet FF gives
  // -1, while 00 80 starts from 0 and gives 128.
  uint32_t v = (c[start] & 0x80) != 0 ? 0xFFFFFFFFu : 0;
  for (int32_t i = start; i < length; ++i) v = (v << 8) | c[i];
  *value = static_cast<int32_t>(v);
  if (tag != nullptr) *tag = t;
  // *room is reduced by the whole element, header included, so a caller can go on decoding at the
  // returned pointer.
  const uint8_t* end = c + length;
  *room -= static_cast<int32_t>(end - p);
  return end;
}

// *count is the capacity of arcs on entry and the number of arcs stored on success.
const uint8_t* DecodeDerOid(const uint8_t* p, int32_t* room, uint8_t* tag, uint32_t* arcs, int* count) {
  if (room == nullptr || arcs == nullptr || count == nullptr || *count < 1) return nullptr;
  const int capacity = *count;
  int32_t length = *room;
  uint8_t t = 0;
  const uint8_t* c = DecodeDerHeader(p, &length, &t);
  if (c == nullptr) return nullptr;
  int n = 0;
  // Empty content reads as the single arc 0.
  if (length == 0) {
    arcs[n++] = 0;
  } else {
    int32_t i = 0;
    int subs = 0;
    // The first subidentifier yields two arcs, so capacity - 1 of them fill it.
    while (i < length && subs < capacity - 1) {
      uint64_t sub = 0;
      for (;;) {
        if (i >= length) return nullptr;  // ends inside a subidentifier
        const uint8_t b = c[i++];
        sub = (sub << 7) | (b & 0x7F);
        // Tested after each octet, so sub stays below 2^39 and the 64-bit shift loses nothing.
        if (sub > 0xFFFFFFFFu) return nullptr;
        if ((b & 0x80) == 0) break;
      }
      const uint32_t x = static_cast<uint32_t>(sub);
      // Reverses 40 * first + second: 42 gives 1.2 and 85 gives 2.5. Everything from 80 up belongs
      // to first arc 2, whose second arc may be 40 or more, so 120 gives 2.40.
      if (subs == 0) {
        if (x < 40) {
          arcs[n++] = 0;
          arcs[n++] = x;
        } else if (x < 80) {
          arcs[n++] = 1;
          arcs[n++] = x - 40;
        } else {
          arcs[n++] = 2;
          arcs[n++] = x - 80;
        }
      } else {
        arcs[n++] = x;
      }
      ++subs;
    }
  }
  *count = n;
  if (tag != nullptr) *tag = t;
  // The end comes from the element's length and not from i, which may have stopped early at the
  // capacity of arcs.
  const uint8_t* end = c + length;
  *room -= static_cast<int32_t>(end - p);
  return end;
}

// Gives header and content together, so 04 03 and three bytes measure 5, and 0 when the element is
// incomplete or its length form is refused. Unlike DecodeDerHeader it does not look at the tag.
int32_t GetDerElementSize(const uint8_t* p, int32_t available) {
  if (p == nullptr || available < 2) return 0;
  int64_t header = 2;
  uint32_t length = p[1];
  if (length >= 0x80) {
    const int k = static_cast<int>(length & 0x7F);
    if (k == 0 || k > 4 || header + k > available) return 0;
    length = 0;
    for (int i = 0; i < k; ++i) length = (length << 8) | p[2 + i];
    header += k;
  }
  const int64_t total = header + length;
  if (total > available) return 0;
  return static_cast<int32_t>(total);
}

// --- writers -----------------------------------------------------------------

// Appends header, an optional lead byte and the content in one growth, so a
// failure leaves the data unchanged. The content may lie inside the data.
int DerBuffer::AppendEncoded(const uint8_t* header, int32_t headerLength, uint8_t lead, bool hasLead,
                             const void* content, int32_t count) {
  const int32_t old = Length();
  const int64_t total = int64_t{headerLength} + (hasLead ? 1 : 0) + count;
  // Summed in 64 bits, and keeps the data at INT32_MAX - 1 bytes at most.
  if (total > INT32_MAX - 1 - int64_t{old}) return kOutOfMemory;
  const char* src = static_cast<const char*>(content);
  // Resize may move the storage, which would leave a content pointer into it dangling. Such
  // content is remembered by its offset and found again after the growth; the addresses are
  // compared as integers because the two pointers may belong to unrelated blocks.
  const uintptr_t at = reinterpret_cast<uintptr_t>(src);
  const uintptr_t base = reinterpret_cast<uintptr_t>(Data());
  int64_t aliased = -1;
  if (count > 0 && at >= base && at < base + static_cast<uintptr_t>(old)) aliased = static_cast<int64_t>(at - base);
  // The last step that can fail; from here on only reserved bytes are filled in.
  int rc = Resize(old + static_cast<int32_t>(total));
  if (rc != kOk) return rc;
  char* d = MutableData() + old;
  std::memcpy(d, header, static_cast<std::size_t>(headerLength));
  d += headerLength;
  if (hasLead) *d++ = static_cast<char>(lead);
  if (count > 0) {
    if (aliased >= 0) src = MutableData() + aliased;
    std::memmove(d, src, static_cast<std::size_t>(count));
  }
  return kOk;
}

// Writes the tag and length only; the content octets it announces are not added here.
int DerBuffer::AppendHeader(uint8_t tag, int32_t length) {
  if (length < 0) return kDerEncodingFailed;
  uint8_t header[6];
  return AppendEncoded(header, BuildHeader(header, tag, length), 0, false, nullptr, 0);
}

int DerBuffer::AppendElement(const void* bytes, int32_t count, uint8_t tag) {
  // A count of -1 means a C string, measured up to its NUL; null then counts as empty.
  if (count == -1) count = bytes != nullptr ? static_cast<int32_t>(std::strlen(static_cast<const char*>(bytes))) : 0;
  if (count < 0 || (bytes == nullptr && count > 0)) return kDerEncodingFailed;
  uint8_t header[6];
  return AppendEncoded(header, BuildHeader(header, tag, count), 0, false, bytes, count);
}

int DerBuffer::AppendBitString(const void* bytes, int32_t count, uint8_t tag) {
  if (count == -1 && bytes != nullptr) count = static_cast<int32_t>(std::strlen(static_cast<const char*>(bytes)));
  // Null or empty input still makes a valid bit string whose only content octet is the unused-bits
  // count: the tag, then 01 00.
  if (bytes == nullptr || count < 1) count = 0;
  // The count octet adds one to the length, which would overflow here.
  if (count == INT32_MAX) return kDerEncodingFailed;
  uint8_t header[6];
  return AppendEncoded(header, BuildHeader(header, tag, count + 1), 0x00, true, bytes, count);
}

int DerBuffer::AppendInteger(int64_t value, uint8_t tag) {
  // Needs at most 6 bytes: the tag, one length octet and up to four value octets.
  uint8_t encoded[8];
  int32_t room = sizeof encoded;
  uint8_t* end = EncodeDerInteger(encoded, &room, tag, value);
  if (end == nullptr) return kDerEncodingFailed;
  return AppendBytes(encoded, static_cast<int>(end - encoded));
}

int DerBuffer::AppendUnsignedInteger(const void* magnitude, int32_t count) {
  if (magnitude == nullptr || count < 1) return kDerEncodingFailed;
  const uint8_t* m = static_cast<const uint8_t*>(magnitude);
  // Drops zeros in front as long as the value still reads as positive without them; the last byte
  // stays, so zero is encoded as 00.
  while (count > 1 && m[0] == 0 && (m[1] & 0x80) == 0) {
    ++m;
    --count;
  }
  // A set top bit would make the number negative, so a 00 goes in front. 80 becomes 02 02 00 80,
  // and so does 00 00 80, whose second zero the loop above keeps.
  const bool lead = (m[0] & 0x80) != 0;
  if (lead && count == INT32_MAX) return kDerEncodingFailed;
  uint8_t header[6];
  return AppendEncoded(header, BuildHeader(header, 0x02, count + (lead ? 1 : 0)), 0x00, lead, m, count);
}

int DerBuffer::AppendEmptyElement(uint8_t tag) {
  const uint8_t header[2] = {tag, 0x00};
  return AppendEncoded(header, 2, 0, false, nullptr, 0);
}

int DerBuffer::AppendOid(const char* dotted, uint8_t tag) {
  if (dotted == nullptr) return kDerEncodingFailed;
  uint32_t arcs[kDerMaxOidArcs];
  int count = 1;
  uint64_t arc = 0;
  for (const char* s = dotted; *s != 0; ++s) {
    // Every character that is not a digit ends an arc, and an arc without digits counts as 0.
    // "1.2.840" gives 1, 2 and 840.
    if (*s >= '0' && *s <= '9') {
      arc = arc * 10 + static_cast<unsigned>(*s - '0');
      // Tested at each digit, so arc cannot outgrow its 64 bits however long the text is.
      if (arc > 0xFFFFFFFFu) return kDerEncodingFailed;
    } else {
      if (count >= kDerMaxOidArcs) return kDerEncodingFailed;
      arcs[count - 1] = static_cast<uint32_t>(arc);
      arc = 0;
      ++count;
    }
  }
  // The last arc has no separator after it, so it is stored here.
  arcs[count - 1] = static_cast<uint32_t>(arc);
  uint8_t encoded[1 + 3 + kDerMaxOidContent];
  int32_t room = sizeof encoded;
  uint8_t* end = EncodeDerOid(encoded, &room, tag, arcs, count);
  if (end == nullptr) return kDerEncodingFailed;
  return AppendBytes(encoded, static_cast<int>(end - encoded));
}

// Puts `header` in front of the whole data; 200 leaves the data unchanged.
int DerBuffer::InsertHeader(const uint8_t* header, int32_t headerLength) {
  const int32_t old = Length();
  if (old > INT32_MAX - 1 - headerLength) return kOutOfMemory;
  int rc = Resize(old + headerLength);
  if (rc != kOk) return rc;
  char* d = MutableData();
  // The old and new places overlap, hence memmove. It has to run before the header is copied over
  // the first bytes.
  std::memmove(d + headerLength, d, static_cast<std::size_t>(old));
  std::memcpy(d, header, static_cast<std::size_t>(headerLength));
  return kOk;
}

int DerBuffer::WrapContents(uint8_t tag) {
  const int32_t length = Length();
  uint8_t header[6];
  int32_t headerLength;
  // Lengths from 0x80 to 0xFFFF take a fixed form with two length octets: 200 gives 82 00 C8,
  // where WrapContentsAnyLength gives 81 C8.
  if (length < 0x80 || length >= 0x10000) {
    headerLength = BuildHeader(header, tag, length);
  } else {
    header[0] = tag;
    header[1] = 0x82;
    header[2] = static_cast<uint8_t>(length >> 8);
    header[3] = static_cast<uint8_t>(length);
    headerLength = 4;
  }
  return InsertHeader(header, headerLength);
}

int DerBuffer::WrapContentsAnyLength(uint8_t tag) {
  uint8_t header[6];
  return InsertHeader(header, BuildHeader(header, tag, Length()));
}

// Writes the tag with length octet 0x80 and pushes the header's offset on open_. EndConstructed
// takes the offsets off again, so elements close innermost first.
int DerBuffer::BeginIndefinite(uint8_t tag) {
  const int32_t offset = Length();
  const uint8_t header[2] = {tag, 0x80};
  int rc = AppendEncoded(header, 2, 0, false, nullptr, 0);
  if (rc != kOk) return rc;
  rc = open_.AppendBytes(&offset, sizeof offset);
  // Takes the header back out, so that the data holds no open element that open_ does not know of.
  if (rc != kOk) Resize(offset);
  return rc;
}

// A nonzero mode keeps the 0x80 and closes the element with the two end-of-contents octets. Mode 0
// replaces the 0x80 with the definite length of what was appended since the element was opened.
int DerBuffer::EndConstructed(int mode) {
  const int depth = open_.Length() / static_cast<int>(sizeof(int32_t));
  if (depth == 0) return kDerEncodingFailed;
  int32_t offset;
  // open_ stores the offsets as plain bytes; memcpy reads the newest one without relying on their
  // alignment.
  std::memcpy(&offset, open_.Data() + (depth - 1) * sizeof(int32_t), sizeof offset);
  const int32_t length = Length();
  // The data may have been rewritten since the element was opened; refuse an
  // offset that no longer points at an open header.
  if (offset < 0 || offset > length - 2 || Bytes()[offset + 1] != 0x80) return kDerEncodingFailed;
  if (mode != 0) {
    const uint8_t eoc[2] = {0x00, 0x00};
    int rc = AppendEncoded(eoc, 2, 0, false, nullptr, 0);
    if (rc != kOk) return rc;
  } else {
    const int32_t content = length - offset - 2;
    if (content < 0x80) {
      MutableData()[offset + 1] = static_cast<char>(content);
    } else {
      // One length octet is there already, so the content moves back by k more. 200 bytes have k =
      // 1 and the header ends in 81 C8. Elements still open around this one start earlier in the
      // data, so their offsets on open_ stay right.
      const int k = LengthOctets(static_cast<uint32_t>(content)) - 1;
      if (length > INT32_MAX - 1 - k) return kOutOfMemory;
      int rc = Resize(length + k);
      if (rc != kOk) return rc;
      char* d = MutableData();
      // The content moves before the length is written, since the new length octets land on its
      // first bytes.
      std::memmove(d + offset + 2 + k, d + offset + 2, static_cast<std::size_t>(content));
      d[offset + 1] = static_cast<char>(0x80 + k);
      PutBigEndian(reinterpret_cast<uint8_t*>(d + offset + 2), static_cast<uint32_t>(content), k);
    }
  }
  // Done last, so that an error above leaves the element open.
  open_.Resize((depth - 1) * static_cast<int>(sizeof(int32_t)));
  return kOk;
}

// --- readers -----------------------------------------------------------------

// Offset of the index-th top-level element of the data from `start` on: 0,
// 446 when an earlier element cannot be skipped, 447 when the data ends before
// a complete element.
int DerBuffer::Locate(int index, int32_t start, int32_t* offset) const {
  const uint8_t* d = Bytes();
  const int32_t length = Length();
  int32_t pos = start;
  for (int i = 0; i < index; ++i) {
    // The data ended cleanly before the wanted element, which is told apart from an element that
    // cannot be measured.
    if (pos >= length) return kDerElementMissing;
    const int32_t size = GetDerElementSize(d + pos, length - pos);
    if (size == 0) return kDerMalformed;
    pos += size;
  }
  if (GetDerElementSize(d + pos, length - pos) == 0) return kDerElementMissing;
  *offset = pos;
  return kOk;
}

// *contents points into this buffer's own storage, so it is good only until the data changes.
int DerBuffer::LocateContents(int index, const uint8_t** contents, int32_t* length, uint8_t* tag) const {
  int32_t pos = 0;
  const int rc = Locate(index, 0, &pos);
  if (rc != kOk) return rc;
  int32_t room = Length() - pos;
  const uint8_t* c = DecodeDerHeader(Bytes() + pos, &room, tag);
  // Locate measures elements without looking at the tag, so a tag of several octets gets this far
  // and is refused here.
  if (c == nullptr) return kDerMalformed;
  *contents = c;
  *length = room;
  return kOk;
}

int DerBuffer::GetElement(int index, ByteString& content, uint8_t* tag) const {
  const uint8_t* c = nullptr;
  int32_t room = 0;
  uint8_t t = 0;
  int rc = LocateContents(index, &c, &room, &t);
  if (rc != kOk) return rc;
  rc = content.Assign(c, room);
  if (rc != kOk) return rc;
  if (tag != nullptr) *tag = t;
  return kOk;
}

int DerBuffer::GetInteger(int index, int64_t& value, uint8_t* tag) const {
  int32_t pos = 0;
  int rc = Locate(index, 0, &pos);
  if (rc != kOk) return rc;
  int32_t room = Length() - pos;
  // Decoded into a local, so value keeps its old content when the element is not an integer this
  // decoder accepts.
  int64_t v = 0;
  if (DecodeDerInteger(Bytes() + pos, &room, tag, &v) == nullptr) return kDerMalformed;
  value = v;
  return kOk;
}

int DerBuffer::GetOid(int index, ByteString& dotted, uint8_t* tag) const {
  // Dots in front of the data are skipped.
  int32_t skip = 0;
  while (skip < Length() && Bytes()[skip] == '.') ++skip;
  int32_t pos = 0;
  int rc = Locate(index, skip, &pos);
  if (rc != kOk) return rc;
  uint32_t arcs[kDerMaxOidArcs];
  int count = kDerMaxOidArcs;
  int32_t room = Length() - pos;
  uint8_t t = 0;
  if (DecodeDerOid(Bytes() + pos, &room, &t, arcs, &count) == nullptr) return kDerMalformed;
  // Each arc is at most 10 digits and a dot.
  char text[kDerMaxOidArcs * 11];
  int used = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text[used++] = '.';
    char digits[10];
    int n = 0;
    uint32_t v = arcs[i];
    do {
      // Digits come out lowest first and are copied in reverse below.
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) text[used++] = digits[--n];
  }
  rc = dotted.Assign(text, used);
  if (rc != kOk) return rc;
  if (tag != nullptr) *tag = t;
  return kOk;
}

int DerBuffer::GetBitString(int index, ByteString& content, int& bits, uint8_t* tag) const {
  const uint8_t* c = nullptr;
  int32_t room = 0;
  uint8_t t = 0;
  int rc = LocateContents(index, &c, &room, &t);
  if (rc != kOk) return rc;
  if (room < 1) return kArrayIndexOutOfRange;
  // Eight bits for each octet after the first, less the unused ones: 3 content octets with 4
  // unused bits give 24 - 4 - 8 = 12. The result is negative when more bits are called unused than
  // there are.
  const int64_t count = int64_t{8} * room - c[0] - 8;
  if (count < 0) return kDerMalformed;
  rc = content.Assign(c + 1, room - 1);
  if (rc != kOk) return rc;
  bits = static_cast<int>(count);
  if (tag != nullptr) *tag = t;
  return kOk;
}

int DerBuffer::GetUnsignedInteger(int index, ByteString& magnitude) const {
  const uint8_t* c = nullptr;
  int32_t room = 0;
  uint8_t t = 0;
  const int rc = LocateContents(index, &c, &room, &t);
  if (rc != kOk) return rc;
  if (t != 0x02) return kDerMalformed;
  // Removes the one zero that keeps a positive number from reading as negative: 00 80 gives 80.
  // The integer 0, a single 00, therefore gives an empty magnitude.
  if (room > 0 && c[0] == 0) {
    ++c;
    --room;
  }
  return magnitude.Assign(c, room);
}

// Removes only the tag and length octets of the first element; its content and whatever follows it
// stay.
int DerBuffer::StripHeader(uint8_t* tag) {
  int32_t room = Length();
  uint8_t t = 0;
  const uint8_t* c = DecodeDerHeader(Bytes(), &room, &t);
  if (c == nullptr) return kDerMalformed;
  int rc = DropFront(static_cast<int>(c - Bytes()));
  if (rc != kOk) return rc;
  if (tag != nullptr) *tag = t;
  return kOk;
}

int DerBuffer::TakeFirstElement(DerBuffer& out, uint8_t* tag) {
  const int32_t size = GetDerElementSize(Bytes(), Length());
  if (size == 0) return kDerNoCompleteElement;
  // Read before DropFront, which removes the byte.
  const uint8_t t = Bytes()[0];
  // When out is this buffer there is nowhere to copy to, and the call just drops the first
  // element.
  if (&out != this) {
    int rc = out.Assign(Data(), size);
    if (rc != kOk) return rc;
    // The offsets recorded in out belonged to the data just replaced.
    out.open_.Clear();
  }
  int rc = DropFront(size);
  if (rc != kOk) return rc;
  if (tag != nullptr) *tag = t;
  return kOk;
}

int DerBuffer::TakeFirstElement(ByteString& out) {
  const int32_t size = GetDerElementSize(Bytes(), Length());
  if (size == 0) return kDerNoCompleteElement;
  if (&out != static_cast<ByteString*>(this)) {
    int rc = out.Assign(Data(), size);
    if (rc != kOk) return rc;
  }
  return DropFront(size);
}

int32_t DerBuffer::ContentLengthAt(int32_t offset) const {
  // An offset equal to the length passes here, but leaves no room for a header, so DecodeDerHeader
  // refuses it and the result is still -1.
  if (offset < 0 || offset > Length()) return -1;
  int32_t room = Length() - offset;
  if (DecodeDerHeader(Bytes() + offset, &room, nullptr) == nullptr) return -1;
  return room;
}

// Moves offset from an element's tag to its first content octet, which steps into a constructed
// element. On -1 offset is unchanged.
int DerBuffer::SkipHeaderAt(int32_t& offset) const {
  if (offset < 0 || offset > Length()) return -1;
  int32_t room = Length() - offset;
  const uint8_t* c = DecodeDerHeader(Bytes() + offset, &room, nullptr);
  if (c == nullptr) return -1;
  offset = static_cast<int32_t>(c - Bytes());
  return 0;
}

// Moves offset past the whole element to the next one beside it. In 30 03 02 01 05, SkipHeaderAt
// takes 0 to 2, and this call then takes 2 to 5, the end.
int DerBuffer::SkipElementAt(int32_t& offset) const {
  if (offset < 0 || offset > Length()) return -1;
  int32_t room = Length() - offset;
  const uint8_t* c = DecodeDerHeader(Bytes() + offset, &room, nullptr);
  if (c == nullptr) return -1;
  offset = static_cast<int32_t>(c - Bytes()) + room;
  return 0;
}

}  // namespace velquor
