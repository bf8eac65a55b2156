// DerBuffer: ASN.1 DER writer and reader over a byte string. Writers append one
// encoded element at the end of the data; BeginIndefinite / EndConstructed keep
// a stack of open constructed elements whose lengths are filled in on close.
// Readers decode the n-th top-level element of the data and never read outside
// it. Beneath them are the DER primitives: free functions that encode or decode
// one item at a pointer, checking a signed 32-bit room counter before every
// byte, decrementing it by what they consume, and returning the position just
// after the item (null on failure).
//
// Only single-byte identifiers are handled (a first byte with all five low bits
// set is refused). INTEGER values are 32-bit; magnitudes of any size go through
// AppendUnsignedInteger / GetUnsignedInteger. OBJECT IDENTIFIERs travel as
// dotted decimal text, at most 256 arcs and 256 content bytes.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

enum DerResultCode : int {
  kDerEncodingFailed = 445,     // cannot encode, or EndConstructed with nothing open
  kDerMalformed = 446,          // undecodable or oversized data
  kDerElementMissing = 447,     // the data ends before the requested element
  kDerNoCompleteElement = 449,  // TakeFirstElement: no complete element at the front
};

constexpr int kDerMaxOidArcs = 256;
constexpr int kDerMaxOidContent = 256;

// --- DER primitives -------------------------------------------------------

// Minimal definite length octets; null for a negative length or too little room.
uint8_t* EncodeDerLength(uint8_t* p, int32_t* room, int32_t length);
// Tag, length and `count` bytes; null for a negative count or too little room.
uint8_t* EncodeDerPrimitive(uint8_t* p, int32_t* room, uint8_t tag, const uint8_t* bytes, int32_t count);
// As EncodeDerPrimitive; also null when count < 1 or content[0] (unused bits) > 7.
uint8_t* EncodeDerBitString(uint8_t* p, int32_t* room, uint8_t tag, const uint8_t* content, int32_t count);
// The low 32 bits of value as a minimal two's-complement INTEGER.
uint8_t* EncodeDerInteger(uint8_t* p, int32_t* room, uint8_t tag, int64_t value);
// An OBJECT IDENTIFIER of `count` arcs (content 00 when fewer than two); null
// when count > 256 or the content would exceed 256 bytes.
uint8_t* EncodeDerOid(uint8_t* p, int32_t* room, uint8_t tag, const uint32_t* arcs, int count);

// Decodes tag and length. In: *room bytes available; out: *room = content
// length. Returns the content position, or null when the header is malformed
// or the element does not fit.
const uint8_t* DecodeDerHeader(const uint8_t* p, int32_t* room, uint8_t* tag);
// Decodes an INTEGER as 32 bits sign-extended (empty content is malformed).
const uint8_t* DecodeDerInteger(const uint8_t* p, int32_t* room, uint8_t* tag, int64_t* value);
// Decodes an OBJECT IDENTIFIER. *count: in the capacity of `arcs`, out the
// number of arcs read. Null for an arc of 2^32 or more or a cut subidentifier.
const uint8_t* DecodeDerOid(const uint8_t* p, int32_t* room, uint8_t* tag, uint32_t* arcs, int* count);
// Size of the complete element at p (header and content), or 0 when it is not
// complete within `available` bytes or its length form is unusable.
int32_t GetDerElementSize(const uint8_t* p, int32_t available);

// --- DerBuffer -------------------------------------------------------------

class DerBuffer : public ByteString {
 public:
  using ByteString::ByteString;
  DerBuffer() = default;

  // Writers: each appends at the end of the data; on failure the data is unchanged.
  int AppendHeader(uint8_t tag, int32_t length);
  // count -1 takes the bytes up to the first NUL; other negative counts give 445.
  int AppendElement(const void* bytes, int32_t count, uint8_t tag);
  // Content 00 (no unused bits) followed by the bytes; a null pointer, a count
  // of 0 or a negative count other than -1 give the content 00 alone.
  int AppendBitString(const void* bytes, int32_t count, uint8_t tag = 0x03);
  int AppendInteger(int64_t value, uint8_t tag = 0x02);
  // INTEGER of a non-negative big-endian magnitude; 445 for null or count < 1.
  int AppendUnsignedInteger(const void* magnitude, int32_t count);
  int AppendEmptyElement(uint8_t tag);
  // Dotted decimal text; 445 when it cannot be encoded.
  int AppendOid(const char* dotted, uint8_t tag = 0x06);
  // Makes the whole data the content of one element (82 and two length bytes
  // from 128 up to 65535, the minimal form elsewhere).
  int WrapContents(uint8_t tag);
  // The same with the minimal length octets.
  int WrapContentsAnyLength(uint8_t tag);
  // Opens a constructed element: its tag and the byte 80 are appended.
  int BeginIndefinite(uint8_t tag);
  // Closes the element opened last: mode 0 fills in its definite length, any
  // other mode keeps the indefinite form and appends 00 00. 445 when none is open.
  int EndConstructed(int mode);

  // Readers of the index-th top-level element (index <= 0 is the first). Tag
  // out-parameters may be null. 446 malformed, 447 no such element.
  int GetElement(int index, ByteString& content, uint8_t* tag = nullptr) const;
  int GetInteger(int index, int64_t& value, uint8_t* tag = nullptr) const;
  int GetOid(int index, ByteString& dotted, uint8_t* tag = nullptr) const;
  // Content without its unused-bits byte; bits = 8 x content length - unused - 8.
  // 432 for empty content, 446 for an unused-bits count that leaves fewer than 0 bits.
  int GetBitString(int index, ByteString& content, int& bits, uint8_t* tag = nullptr) const;
  // The INTEGER's content with one leading 00 removed; 446 when the tag is not 02.
  int GetUnsignedInteger(int index, ByteString& magnitude) const;
  // Where the contents of the index-th top-level element lie in the data,
  // their length and the tag (may be null), for a reader that takes them
  // in place; valid until the data changes. 0, 446 or 447 as above.
  int LocateContents(int index, const uint8_t** contents, int32_t* length, uint8_t* tag) const;

  // Removes the first element's header, keeping its content and what follows.
  int StripHeader(uint8_t* tag = nullptr);
  // Moves the first complete element (header included) into `out`; 449 when
  // the data does not begin with one.
  int TakeFirstElement(DerBuffer& out, uint8_t* tag = nullptr);
  int TakeFirstElement(ByteString& out);

  // Content length of the element at a byte offset, or -1.
  int32_t ContentLengthAt(int32_t offset) const;
  // 0 with the offset moved to that element's content (SkipHeaderAt) or past
  // the element (SkipElementAt); -1 when no complete element is there.
  int SkipHeaderAt(int32_t& offset) const;
  int SkipElementAt(int32_t& offset) const;

 protected:
  // True when neither the data nor the open-element stack holds a heap block.
  bool HoldsNoBlock() const { return IsInline() && open_.IsInline(); }

 private:
  int Locate(int index, int32_t start, int32_t* offset) const;
  int AppendEncoded(const uint8_t* header, int32_t headerLength, uint8_t lead, bool hasLead,
                    const void* content, int32_t count);
  int InsertHeader(const uint8_t* header, int32_t headerLength);

  ByteString open_;  // int32 offsets of the tag bytes of open elements
};

}  // namespace velquor
