// HPACK (RFC 7541): integers, string literals, and the header block encoder
// and decoder of the HEADERS frames.
//
// The encoder indexes every field it can find in its table, puts every other
// field into the table (literal with incremental indexing) unless its name is
// listed in HTTP2HeadersWithoutIndexing, and never uses the never-indexed form.
// The decoder reads every representation through a bounds-checked cursor and
// stops at the first one that breaks a rule. Fields are carried with their
// lengths: a field whose name or value holds NUL, CR or LF is malformed
// (RFC 9113 section 8.2.1) and refused whole, never cut.
#include <climits>
#include <cstdint>
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "foundation/text/byte_scan.h"
#include "http/http2/hpack_huffman.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"

namespace velquor {

namespace {

// True when one of the 8 bytes of v is NUL, LF or CR (each test is exact
// as a whole: nonzero only when some byte matches).
bool WordHasForbiddenByte(uint64_t v) {
  constexpr uint64_t kEach = 0x0101010101010101ull;
  const auto zeroByte = [](uint64_t x) { return (x - kEach) & ~x & (kEach * 0x80); };
  return (zeroByte(v) | zeroByte(v ^ (kEach * '\n')) | zeroByte(v ^ (kEach * '\r'))) != 0;
}

// True when the text holds a byte no field may carry: NUL, CR or LF. Most
// fields are short, so short texts are read without a call: 16 bytes a
// step, the last step over the text's last 16 (or 8) bytes; under 8 as two
// overlapping 4-byte words, or the first, middle and last bytes among spaces.
bool HasForbiddenByte(const char* text, int length, byte_scan::Level level) {
  if (length >= 64) return byte_scan::FindAnyOf(text, text + length, '\0', '\r', '\n', level) != text + length;
  if (length >= 16) {
    for (int i = 0; i + 16 < length; i += 16)
      if (byte_scan::Mask16(text + i, '\0', '\r', '\n', level) != 0) return true;
    return byte_scan::Mask16(text + length - 16, '\0', '\r', '\n', level) != 0;
  }
  uint64_t v = 0x2020202020202020ull;
  if (length >= 8) {
    uint64_t last;
    std::memcpy(&v, text, 8);
    std::memcpy(&last, text + length - 8, 8);
    return WordHasForbiddenByte(v) || WordHasForbiddenByte(last);
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (length >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + length - 4, 4);
    v = first | static_cast<uint64_t>(last) << 32;
  } else if (length > 0) {
    v = (v & ~0xFFFFFFull) | p[0] | static_cast<uint64_t>(p[length / 2]) << 8 | static_cast<uint64_t>(p[length - 1]) << 16;
  }
  return WordHasForbiddenByte(v);
}

bool IsListed(const PackedStringList& names, const char* name, int length) {
  const char* item;
  int itemLength;
  for (int at = names.NextItem(0, item, itemLength); at >= 0; at = names.NextItem(at, item, itemLength))
    if (itemLength == length && CompareNoCaseN(item, name, length) == 0) return true;
  return false;
}

int SetDecodeError(ByteString& errorText, const char* format, uint32_t a = 0, uint32_t b = 0) {
  ByteString text;
  text.Format(format, a, b);
  if (errorText.Assign("COMPRESSION_ERROR: ") != kOk || errorText.AppendString(text) != kOk) return kOutOfMemory;
  return kHttp2CompressionError;
}

int SetMalformedField(ByteString& errorText, int field) {
  if (errorText.Format("PROTOCOL_ERROR: header field %d holds a NUL, CR or LF byte.", field) != kOk)
    return kOutOfMemory;
  return kHttp2ProtocolError;
}

// Room for Huffman-decoded strings of one block, grown as needed.
using DecodeRoom = InlineString<1024>;

// Reads one string literal at the cursor. text points into the block for a
// raw string and into room for a Huffman-coded one.
int ReadStringView(WireBuffer& in, DecodeRoom& room, const char*& text, int& length, ByteString& errorText) {
  if (in.Remaining() < 1) return SetDecodeError(errorText, "string literal missing at the end of the header block.");
  const bool huffman = (in.Bytes()[in.Cursor()] & 0x80) != 0;
  uint32_t size = 0;
  int rc = Http2HeadersFrame::DecodeInteger(in, 7, size);
  if (rc != kOk) return SetDecodeError(errorText, "string length does not fit in 31 bits or is cut off.");
  if (in.CheckRemaining(static_cast<int>(size)) != kOk)
    return SetDecodeError(errorText, "string length %u past the end of the header block (%u bytes left).", size,
                          static_cast<uint32_t>(in.Remaining()));
  const auto* bytes = in.Bytes() + in.Cursor();
  in.Skip(static_cast<int>(size));
  if (!huffman) {
    text = reinterpret_cast<const char*>(bytes);
    length = static_cast<int>(size);
    return kOk;
  }
  const int64_t needed = HpackHuffmanCodec::MaxDecodedLength(static_cast<int>(size));
  if (needed > room.Length() && room.Resize(static_cast<int>(needed)) != kOk) return kOutOfMemory;
  const char* reason = "";
  rc = HpackHuffmanCodec::DecodeInto(bytes, static_cast<int>(size), reinterpret_cast<unsigned char*>(room.MutableData()),
                                     length, &reason);
  if (rc != kOk) {
    if (errorText.Assign("COMPRESSION_ERROR: ") != kOk || errorText.AppendText(reason) != kOk ||
        errorText.AppendChar('.') != kOk)
      return kOutOfMemory;
    return rc;
  }
  text = room.Data();
  return kOk;
}

}  // namespace

int SetHeaderListTooLarge(ByteString& errorText) {
  if (errorText.Assign("The response header block is too large.") != kOk) return kOutOfMemory;
  return kHttp2EnhanceYourCalm;
}

int Http2HeadersFrame::EncodeInteger(uint32_t value, int prefixBits, ByteString& out) {
  const uint32_t max = (1u << prefixBits) - 1;
  if (value < max) return out.AppendChar(static_cast<char>(value));
  unsigned char bytes[6];
  int n = 0;
  bytes[n++] = static_cast<unsigned char>(max);
  value -= max;
  while (value >= 0x80) {
    bytes[n++] = static_cast<unsigned char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  bytes[n++] = static_cast<unsigned char>(value);
  return out.AppendBytes(bytes, n);
}

int Http2HeadersFrame::DecodeInteger(WireBuffer& buffer, int prefixBits, uint32_t& value) {
  int byte = buffer.ReadByte();
  if (byte < 0) return kHttp2CompressionError;
  const uint32_t max = (1u << prefixBits) - 1;
  uint64_t v = static_cast<uint32_t>(byte) & max;
  if (v < max) {
    value = static_cast<uint32_t>(v);
    return kOk;
  }
  // At most five continuation bytes: 2^31 - 1 needs no more.
  for (int shift = 0; shift <= 28; shift += 7) {
    byte = buffer.ReadByte();
    if (byte < 0) return kHttp2CompressionError;
    v += static_cast<uint64_t>(byte & 0x7F) << shift;
    if (v > 0x7FFFFFFF) return kHttp2CompressionError;
    if ((byte & 0x80) == 0) {
      value = static_cast<uint32_t>(v);
      return kOk;
    }
  }
  return kHttp2CompressionError;
}

int Http2HeadersFrame::EncodeString(const char* text, int len, bool useHuffman, ByteString& out) {
  const int first = out.Length();
  if (!useHuffman) {
    int rc = EncodeInteger(static_cast<uint32_t>(len), 7, out);
    return rc != kOk ? rc : out.AppendBytes(text, len);
  }
  const int64_t coded = HpackHuffmanCodec::EncodedLength(text, len);
  if (coded > 0x7FFFFFFF) return kOutOfMemory;
  int rc = EncodeInteger(static_cast<uint32_t>(coded), 7, out);
  if (rc != kOk) return rc;
  out.MutableData()[first] = static_cast<char>(out.MutableData()[first] | 0x80);
  const int old = out.Length();
  if (coded > INT32_MAX - 1 - old || out.Resize(old + static_cast<int>(coded)) != kOk) return kOutOfMemory;
  HpackHuffmanCodec::EncodeInto(text, len, reinterpret_cast<unsigned char*>(out.MutableData()) + old);
  return kOk;
}

int Http2HeadersFrame::DecodeString(WireBuffer& buffer, ByteString& out) {
  DecodeRoom room;
  ByteString errorText;
  const char* text = "";
  int length = 0;
  const int rc = ReadStringView(buffer, room, text, length, errorText);
  return rc != kOk ? rc : out.Assign(text, length);
}

int Http2HeadersFrame::FindMalformedField(const PackedStringList& fields) {
  const byte_scan::Level level = byte_scan::ChooseLevel();
  const char* text;
  int length;
  int item = 0;
  for (int at = fields.NextItem(0, text, length); at >= 0; at = fields.NextItem(at, text, length), ++item)
    if (HasForbiddenByte(text, length, level)) return item / 2;
  return -1;
}

int Http2HeadersFrame::EncodeHeaderBlock(bool useHuffman, const PackedStringList& fields, Http2Connection& connection,
                                         ByteString& out) {
  HpackHeaderTable& table = connection.EncoderTable;
  out.ClearKeepCapacity();
  const int32_t owedLimit = connection.EncoderSmallestLimit;
  bool inserted = false;
  int rc = kOk;
  // A limit change since the last block: the smallest limit, then the current one.
  if (connection.EncoderSmallestLimit >= 0) {
    const int first = out.Length();
    rc = EncodeInteger(static_cast<uint32_t>(connection.EncoderSmallestLimit), 5, out);
    if (rc == kOk) out.MutableData()[first] = static_cast<char>(out.MutableData()[first] | 0x20);
    if (rc == kOk && connection.EncoderTableLimit != connection.EncoderSmallestLimit) {
      const int second = out.Length();
      rc = EncodeInteger(static_cast<uint32_t>(connection.EncoderTableLimit), 5, out);
      if (rc == kOk) out.MutableData()[second] = static_cast<char>(out.MutableData()[second] | 0x20);
    }
    if (rc != kOk) return rc;
    connection.EncoderSmallestLimit = -1;
  }
  const byte_scan::Level level = byte_scan::ChooseLevel();
  PackedStringList unindexed;
  if (!connection.HeadersWithoutIndexing.IsEmpty() &&
      SplitString(connection.HeadersWithoutIndexing.CStr(), ',', unindexed) != kOk)
    rc = kOutOfMemory;

  const char* name;
  const char* value;
  int nameLength, valueLength;
  int at = rc == kOk ? fields.NextItem(0, name, nameLength) : -1;
  while (at >= 0 && rc == kOk) {
    at = fields.NextItem(at, value, valueLength);
    if (at < 0) break;
    const bool excluded = unindexed.Count() > 0 && IsListed(unindexed, name, nameLength);
    int nameIndex = -1;
    const int index = table.Find(name, nameLength, value, valueLength, nameIndex);
    // What the table holds was checked on its way in; the rest is checked here.
    if (index <= 0 && (HasForbiddenByte(value, valueLength, level) ||
                       (nameIndex <= 0 && HasForbiddenByte(name, nameLength, level)))) {
      rc = kHttp2ProtocolError;
      break;
    }
    if (index > 0) {
      const int first = out.Length();
      rc = EncodeInteger(static_cast<uint32_t>(index), 7, out);
      if (rc == kOk) out.MutableData()[first] = static_cast<char>(out.MutableData()[first] | 0x80);
    } else {
      const int first = out.Length();
      if (nameIndex > 0) {
        rc = EncodeInteger(static_cast<uint32_t>(nameIndex), excluded ? 4 : 6, out);
        if (rc == kOk && !excluded) out.MutableData()[first] = static_cast<char>(out.MutableData()[first] | 0x40);
      } else {
        rc = out.AppendChar(excluded ? 0x00 : 0x40);
        if (rc == kOk) rc = EncodeString(name, nameLength, useHuffman, out);
      }
      if (rc == kOk) rc = EncodeString(value, valueLength, useHuffman, out);
      if (rc == kOk && !excluded) {
        rc = table.Insert(name, nameLength, value, valueLength);
        table.EvictTo(connection.EncoderTableLimit);
        inserted = true;
      }
    }
    if (at >= 0) at = fields.NextItem(at, name, nameLength);
  }
  if (rc != kOk) {
    // The block is not sent. Fields it put in the table are unknown to the
    // peer: both tables start afresh, ours now and the peer's with a size
    // update to 0 at the start of the next block. Without such fields only
    // the size update this block carried is owed again.
    out.ClearKeepCapacity();
    if (inserted) {
      table.Clear();
      connection.EncoderSmallestLimit = 0;
    } else {
      connection.EncoderSmallestLimit = owedLimit;
    }
  }
  return rc;
}

int Http2HeadersFrame::DecodeHeaderBlock(const char* data, int offset, int len, Http2Connection& connection,
                                         PackedStringList& out, ByteString& errorText) {
  if (data == nullptr || len < 1) return kOk;
  HpackHeaderTable& table = connection.DecoderTable;
  WireBuffer in;
  in.AttachBytes(data, offset, len);
  DecodeRoom nameRoom, valueRoom;
  const byte_scan::Level level = byte_scan::ChooseLevel();
  int fields = 0;
  // The first malformed field, -1 while there is none: decoding goes on past
  // it so that the table stays as the peer's encoder left it, and the block
  // is refused at its end.
  int malformed = -1;
  while (in.Remaining() > 0) {
    const int first = in.Bytes()[in.Cursor()];
    uint32_t index = 0;
    const char* name = "";
    const char* value = "";
    int nameLength = 0, valueLength = 0;
    int rc;
    if ((first & 0xE0) == 0x20) {
      // Dynamic table size update: only before the first field (RFC 7541 section 4.2).
      if (fields > 0) return SetDecodeError(errorText, "table size update after the first header field.");
      uint32_t limit = 0;
      if (DecodeInteger(in, 5, limit) != kOk)
        return SetDecodeError(errorText, "table size update does not fit in 31 bits or is cut off.");
      if (limit > static_cast<uint32_t>(connection.HeaderTableSize))
        return SetDecodeError(errorText, "table size update to %u above the announced %u.", limit,
                              static_cast<uint32_t>(connection.HeaderTableSize));
      connection.DecoderTableLimit = static_cast<int32_t>(limit);
      table.EvictTo(connection.DecoderTableLimit);
      if (table.DynamicCount() == 0) connection.DecoderTableHoldsMalformed = false;
      continue;
    }
    const int prefix = (first & 0x80) ? 7 : (first & 0x40) ? 6 : 4;
    if (DecodeInteger(in, prefix, index) != kOk)
      return SetDecodeError(errorText, "header index does not fit in 31 bits or is cut off.");
    if ((first & 0x80) != 0 && index == 0) return SetDecodeError(errorText, "indexed header field with index 0.");
    if ((first & 0x80) == 0 && index == 0) {
      rc = ReadStringView(in, nameRoom, name, nameLength, errorText);
      if (rc != kOk) return rc;
    } else {
      const HeaderFieldEntry* entry =
          index < static_cast<uint32_t>(table.Count()) ? table.GetEntry(static_cast<int>(index)) : nullptr;
      if (entry == nullptr)
        return SetDecodeError(errorText, "header index %u beyond the table's %u entries.", index,
                              static_cast<uint32_t>(table.Count() - 1));
      name = entry->Name.Data();
      nameLength = entry->Name.Length();
      if (first & 0x80) {
        value = entry->Value.Data();
        valueLength = entry->Value.Length();
      }
    }
    if ((first & 0x80) == 0) {
      rc = ReadStringView(in, valueRoom, value, valueLength, errorText);
      if (rc != kOk) return rc;
    }
    // A text taken from the table was checked on its way in, unless a
    // malformed field may be in there.
    const bool nameChecked =
        index > 0 && (index <= HpackHeaderTable::kStaticCount || !connection.DecoderTableHoldsMalformed);
    const bool valueChecked = (first & 0x80) != 0 && nameChecked;
    // What the stream's header blocks decode to is bounded, counted as RFC
    // 9113 section 6.5.2 counts a header list: a small block of indexes to
    // a long entry stops here, not when memory runs out.
    const int64_t size = static_cast<int64_t>(nameLength) + valueLength + 32;
    if (size > connection.HeaderListRoom) return SetHeaderListTooLarge(errorText);
    connection.HeaderListRoom -= static_cast<int32_t>(size);
    const bool bad = (!nameChecked && HasForbiddenByte(name, nameLength, level)) ||
                     (!valueChecked && HasForbiddenByte(value, valueLength, level));
    if (bad && malformed < 0) malformed = fields;
    if (malformed < 0 && (out.AppendBytes(name, nameLength) != kOk || out.AppendBytes(value, valueLength) != kOk))
      return kOutOfMemory;
    if ((first & 0xC0) == 0x40) {
      if (table.Insert(name, nameLength, value, valueLength) != kOk) return kOutOfMemory;
      if (bad) connection.DecoderTableHoldsMalformed = true;
      table.EvictTo(connection.DecoderTableLimit);
      if (table.DynamicCount() == 0) connection.DecoderTableHoldsMalformed = false;
    }
    ++fields;
  }
  return malformed < 0 ? kOk : SetMalformedField(errorText, malformed);
}

}  // namespace velquor
