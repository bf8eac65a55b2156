// The DNS message format (RFC 1035) as the DNS and MX engines use it: the
// query they send, the walk over a response that records where each record
// lies, the reading of names (with compression pointers) and
// character-strings, and the field texts of the record types the DNS
// component can take apart. Nothing here reads outside the message it is
// given, whatever the message holds.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor::dns_message {

constexpr int kHeaderLength = 12;
constexpr int kMaxRecords = 256;
constexpr int kMaxLabelLength = 63;
constexpr int kMaxNameLength = 255;  // wire form, with its length bytes and the final zero
constexpr int kTypeA = 1;
constexpr int kTypePtr = 12;
constexpr int kTypeMx = 15;
constexpr int kTypeAaaa = 28;
constexpr int kReverseLookup = 100;
constexpr int kClassIn = 1;

// 224: a name that has an empty label or one over 63 bytes, or that is over
// 255 bytes in wire form.
constexpr int kInvalidName = 224;
inline constexpr char kInvalidNameText[] = "Invalid domain name (empty label, or label or name too long).";

inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Read32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Appends name as labels and the final zero. A trailing dot adds nothing and
// "." alone is the root. 0, 200, or kInvalidName (out unchanged then).
int AppendName(ByteString& out, const char* name);
// The reverse name of an IPv4 address (a.b.c.d.in-addr.arpa) or, for a text
// holding ':', an IPv6 address (32 nibbles, ip6.arpa); appended as labels.
// 0, 200, or kInvalidName for an IPv6 text that is no address.
int AppendReverseName(ByteString& out, const char* address);
// One query: header (id, RD when recursive, QDCOUNT 1), the question name
// (already in wire form), QTYPE (16 bits) and QCLASS IN. 0 or 200.
int BuildQuery(ByteString& out, uint16_t id, bool recursive, const ByteString& wireName, uint16_t qtype);

// The name at offset appended to out (labels joined with '.'), following
// compression pointers (a byte with both top bits set and the next byte).
// A pointer loop, a length byte of 0x40-0xBF (no label type in use), an
// offset outside the message or a name over 255 bytes of text ends the
// name. Returns the offset after the name where it started (after the
// first pointer), or the message length when the name ran out of it.
int ReadName(const uint8_t* message, int length, int offset, ByteString* out);
// The offset after the name at offset, reading nothing else.
int SkipName(const uint8_t* message, int length, int offset);
// The character-string at offset into out (cleared first): its length
// byte's count of bytes, cut at the end of the message. Returns the offset
// after it; unchanged for an offset outside the message or a zero length.
int ReadCharacterString(const uint8_t* message, int length, int offset, ByteString& out);

// Where the records of one response lie.
struct RecordTable {
  int questionCount = 0;
  int lastQuestionName = -1;  // offset of the last question's name, -1 without one
  int counts[3] = {0, 0, 0};  // answers, authority records, additional records kept
  int total = 0;
  int nameOffset[kMaxRecords];
  int type[kMaxRecords];
  int ttl[kMaxRecords];
  int rdLengthOffset[kMaxRecords];
};

// The header fields of a response.
struct Header {
  uint16_t id;
  uint16_t flags;
  bool response;  // QR
  int opcode;
  int rcode;
  bool truncated;
  bool authoritative;
  uint16_t sectionCounts[4];  // questions, answers, authority, additional
};
// false for fewer than 12 bytes.
bool ReadHeader(const uint8_t* message, int length, Header& header);

// The offset after the name at offset when it is well formed, else -1:
// every label and pointer of its own run lies before limit, every pointer
// (0xC0 and above) leads back before the run it ends and past the header,
// no length byte is 0x40-0xBF, and the wire form is at most 255 bytes.
int CheckedNameEnd(const uint8_t* message, int length, int offset, int limit);
// true when the RDATA of a record of type (rdLength bytes at rdata, inside
// the message) has the layout of its type: the size of an address, names
// and character-strings that fill it exactly, the fixed numbers of SOA, MX,
// SRV and the like. Types whose fields are not read are always well formed.
bool RdataIsWellFormed(const uint8_t* message, int length, int type, int rdata, int rdLength);
// true when the questions and all the records the header counts are whole
// and well formed (see above), each inside the message.
bool MessageIsWellFormed(const uint8_t* message, int length, const Header& header);
// true when the message holds one question and it is the question of
// query (a message this file built): the name with ASCII case ignored,
// then type and class.
bool QuestionMatches(const uint8_t* message, int length, const uint8_t* query, int queryLength);

// The count of the character-strings that fill the RDATA at rdata
// (rdLength bytes inside the message), -1 when the last one runs past it.
int CharacterStringCount(const uint8_t* message, int rdata, int rdLength);

// Walks the questions and the records (at most 256, in section order). A
// record whose fixed part runs past the message ends the walk; one whose
// RDATA runs past it is kept and ends the walk after it.
void WalkRecords(const uint8_t* message, int length, const Header& header, RecordTable& table);

// Texts of the tables.
const char* TypeName(int type);        // "UNKNOWN" for a number outside the table
const char* FieldTypeName(int type);   // "" for a type without fields
const char* ClassName(int klass);
const char* RcodeText(int rcode);
// Fields of a type: -1 for a type whose fields cannot be read, else the count.
int FieldCount(int type);
const char* FieldName(int type, int field);  // "" outside the fields
// The header flags text: "response, authoritative answer, ... .".
int FormatHeaderFlags(uint16_t flags, ByteString& out);
// RFC 5952 text of 16 address bytes.
int FormatIpv6(const uint8_t* address, ByteString& out);

// 223 a type whose fields cannot be read; 221 a field past its last.
constexpr int kInvalidFieldIndex = 221;
constexpr int kUnknownType = 223;
// The text of one field of the record of type whose RDATA starts at
// rdata (rdLength bytes, already checked to lie inside the message). TXT:
// field 0 is the character-strings joined, field n (1 and up) the n-th.
// 0, kUnknownType, kInvalidFieldIndex or 200.
int FieldValue(const uint8_t* message, int length, int type, int rdata, int rdLength, int field, ByteString& out);

}  // namespace velquor::dns_message
