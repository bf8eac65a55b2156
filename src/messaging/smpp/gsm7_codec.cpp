// GSM 03.38 7-bit codec.
#include "messaging/smpp/gsm7_codec.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/core/result_codes.h"

namespace velquor {

// The default alphabet; code 0x09 is the capital C cedilla, and the escape
// (0x1B) holds its own value.
constexpr uint32_t kGsm7DefaultAlphabet[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8,
    0x000D, 0x00C5, 0x00E5, 0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8, 0x03A3, 0x0398,
    0x039E, 0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9, 0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x00A1,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7, 0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

// The extension table, with U+0200 at 13 and U+008E at 27 beside the
// standard entries.
namespace {
constexpr std::array<uint32_t, 128> BuildExtensionTable() {
  std::array<uint32_t, 128> t{};
  t[10] = 0x000C;
  t[13] = 0x0200;
  t[20] = 0x005E;
  t[27] = 0x008E;
  t[40] = 0x007B;
  t[41] = 0x007D;
  t[47] = 0x005C;
  t[60] = 0x005B;
  t[61] = 0x007E;
  t[62] = 0x005D;
  t[64] = 0x007C;
  t[101] = 0x20AC;
  return t;
}
constexpr std::array<uint32_t, 128> kExtension = BuildExtensionTable();
}  // namespace

const uint32_t kGsm7ExtensionTable[128] = {
#define E(i) kExtension[i], kExtension[i + 1], kExtension[i + 2], kExtension[i + 3], kExtension[i + 4], \
             kExtension[i + 5], kExtension[i + 6], kExtension[i + 7]
    E(0), E(8), E(16), E(24), E(32), E(40), E(48), E(56), E(64), E(72), E(80), E(88), E(96), E(104), E(112), E(120),
#undef E
};

namespace {

// Per character below 256: 0x80 | code for a default code, 0x100 | code for
// an extension code, 0 for none; the first match of each table as searched
// in order, the default table first. The escape itself is no character: a
// raw 0x1B would make the receiver read the next character from the
// extension table.
constexpr std::array<uint16_t, 256> BuildLatinIndex() {
  std::array<uint16_t, 256> index{};
  for (int c = 0; c < 256; ++c) {
    for (int i = 0; i < 128 && index[c] == 0; ++i) {
      if (i != kGsm7Escape && kGsm7DefaultAlphabet[i] == static_cast<uint32_t>(c)) {
        index[c] = static_cast<uint16_t>(0x80 | i);
      }
    }
    for (int i = 1; i < 128 && index[c] == 0; ++i) {
      if (kExtension[i] != 0 && kExtension[i] == static_cast<uint32_t>(c)) {
        index[c] = static_cast<uint16_t>(0x100 | i);
      }
    }
  }
  return index;
}
constexpr std::array<uint16_t, 256> kLatinIndex = BuildLatinIndex();

// 1 or 2 bytes in out, or 0 for a character without code.
inline int Lookup(uint32_t code, uint8_t out[2]) {
  if (code < 256) {
    const uint16_t entry = kLatinIndex[code];
    if (entry == 0) return 0;
    if ((entry & 0x100) != 0) {
      out[0] = kGsm7Escape;
      out[1] = static_cast<uint8_t>(entry & 0x7F);
      return 2;
    }
    out[0] = static_cast<uint8_t>(entry & 0x7F);
    return 1;
  }
  for (int i = 0; i < 128; ++i) {
    if (kGsm7DefaultAlphabet[i] == code) {
      out[0] = static_cast<uint8_t>(i);
      return 1;
    }
  }
  for (int i = 1; i < 128; ++i) {
    if (kGsm7ExtensionTable[i] != 0 && kGsm7ExtensionTable[i] == code) {
      out[0] = kGsm7Escape;
      out[1] = static_cast<uint8_t>(i);
      return 2;
    }
  }
  return 0;
}

}  // namespace

int Gsm7EncodeChar(uint32_t code, uint8_t out[3]) {
  out[0] = out[1] = out[2] = 0;
  return Lookup(code, out) == 0 ? kGsm7NoCode : kOk;
}

int Gsm7EncodeText(const uint16_t* codes, int start, int count, int fillBits, int limit, int& consumed,
                   bool packed, ByteString& bytes) {
  consumed = 0;
  if (count < 0) count = 0;
  const bool limited = !packed && limit > 0;
  // Two bytes a character at most.
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[static_cast<size_t>(count) * 2 + 1]);
  if (work == nullptr) return kOutOfMemory;
  int length = 0;
  for (int i = 0; i < count; ++i) {
    const uint16_t code = codes[start + i];
    if (code == 0) break;
    uint8_t out[2];
    const int n = Lookup(code, out);
    if (n == 0) return kGsm7NoCode;
    if (limited && length + n > limit) break;
    work[length++] = out[0];
    if (n == 2) work[length++] = out[1];
    ++consumed;
  }
  if (packed) return Gsm7PackSeptets(work.get(), length, fillBits, limit, consumed, bytes);
  return bytes.Assign(work.get(), length);
}

int Gsm7PackSeptets(const uint8_t* septets, int count, int fillBits, int octetLimit, int& consumed,
                    ByteString& bytes) {
  consumed = 0;
  bytes.Clear();
  if (count <= 0) return kOk;
  if (fillBits < 0 || fillBits > 6) fillBits = 0;
  const int64_t room = octetLimit < 1 ? 65535 : static_cast<int64_t>(octetLimit) * 8 - fillBits;
  // Find how many septets fit first, so that the output is sized once.
  int64_t used = 0;
  int take = 0;
  int characters = 0;
  while (take < count) {
    const bool escape = (septets[take] & 0x7F) == kGsm7Escape;
    if (room - used < (escape ? 14 : 7)) break;
    used += 7;
    if (!escape) ++characters;
    ++take;
  }
  const int octets = static_cast<int>((fillBits + 7 * static_cast<int64_t>(take) + 7) / 8);
  if (bytes.Resize(octets) != kOk) return kOutOfMemory;
  uint8_t* out = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.Data()));
  int shift = fillBits;
  unsigned carry = 0;
  int written = 0;
  for (int i = 0; i < take; ++i) {
    const unsigned septet = septets[i] & 0x7F;
    if (shift == 0) {
      carry = septet;
      shift = 7;
    } else {
      out[written++] = static_cast<uint8_t>((carry | (septet << shift)) & 0xFF);
      carry = septet >> (8 - shift);
      --shift;
    }
  }
  if (take > 0 && shift >= 1 && written < octets) out[written++] = static_cast<uint8_t>(carry);
  consumed = characters;
  return bytes.Resize(written);
}

int Gsm7UnpackSeptets(const uint8_t* octets, int length, int fillBits, int septetCount, ByteString& septets) {
  septets.Clear();
  if (length <= 0 || septetCount <= 0) return kOk;
  if (fillBits < 0 || fillBits > 6) fillBits = 0;
  const int64_t available = (static_cast<int64_t>(length) * 8 - fillBits) / 7;
  const int n = static_cast<int>(septetCount < available ? septetCount : available);
  if (septets.Resize(n) != kOk) return kOutOfMemory;
  uint8_t* out = reinterpret_cast<uint8_t*>(const_cast<char*>(septets.Data()));
  int64_t bit = fillBits;
  for (int i = 0; i < n; ++i, bit += 7) {
    const int64_t byte = bit >> 3;
    const int offset = static_cast<int>(bit & 7);
    unsigned value = octets[byte] >> offset;
    if (offset > 1) value |= static_cast<unsigned>(octets[byte + 1]) << (8 - offset);
    out[i] = static_cast<uint8_t>(value & 0x7F);
  }
  return kOk;
}

int SmsSplitGsm7Parts(const uint16_t* codes, int count, int septetLimit, int reference, bool headerFlag, bool packed,
                      PackedStringList& parts) {
  // The header's 6 octets take 7 septets with the fill bit that aligns the
  // text to a septet boundary (3GPP TS 23.040 9.2.3.24).
  const int room = headerFlag ? septetLimit - kGsm7HeaderSeptets : septetLimit;
  const int fillBits = headerFlag ? 1 : 0;
  const int first = parts.Count();
  int position = 0;
  int part = 1;
  ByteString septets;
  ByteString bytes;
  ByteString item;
  while (position < count) {
    int consumed = 0;
    // A part holds at most room characters: no more of the text is looked at.
    const int take = count - position < room ? count - position : room;
    int rc = Gsm7EncodeText(codes, position, take, 0, room, consumed, false, septets);
    if (rc != kOk) return rc;
    if (consumed == 0) return kGsm7TooManyParts;  // no room for an extension character
    if (packed) {
      int packedCount = 0;
      rc = Gsm7PackSeptets(reinterpret_cast<const uint8_t*>(septets.Data()), septets.Length(), fillBits, 0,
                           packedCount, bytes);
      if (rc != kOk) return rc;
    } else if (bytes.CopyFrom(septets) != kOk) {
      return kOutOfMemory;
    }
    item.Clear();
    if (headerFlag) {
      const char header[kGsm7HeaderLength] = {5, 0, 3, static_cast<char>(reference & 0xFF), 0,
                                              static_cast<char>(part & 0xFF)};
      if (item.AppendBytes(header, kGsm7HeaderLength) != kOk) return kOutOfMemory;
    }
    if (item.AppendBytes(bytes.Data(), bytes.Length()) != kOk) return kOutOfMemory;
    if (parts.AppendBytes(item.Data(), item.Length()) != kOk) return kOutOfMemory;
    if (parts.Count() - first >= kGsm7MaxParts) return kGsm7TooManyParts;
    position += consumed;
    ++part;
  }
  if (headerFlag) {
    const char total = static_cast<char>((parts.Count() - first) & 0xFF);
    for (int i = first; i < parts.Count(); ++i) {
      item.Assign(parts.GetItem(i), parts.GetItemLength(i));
      const_cast<char*>(item.Data())[4] = total;
      if (parts.SetItemBytes(i, item.Data(), item.Length()) != kOk) return kOutOfMemory;
    }
  }
  return kOk;
}

int Gsm7DecodeText(const uint8_t* bytes, int start, int count, ByteString& text) {
  for (int i = 0; i < count; ++i) {
    const uint8_t b = bytes[start + i];
    uint32_t character;
    if (b > 127) {
      character = '?';
    } else if (b == kGsm7Escape) {
      if (i + 1 >= count) {
        character = ' ';
      } else {
        const uint8_t next = bytes[start + ++i];
        if (next > 127) {
          character = '?';
        } else {
          character = kGsm7ExtensionTable[next] != 0 ? kGsm7ExtensionTable[next] : kGsm7DefaultAlphabet[next];
        }
      }
    } else {
      character = kGsm7DefaultAlphabet[b];
    }
    if (text.AppendChar(static_cast<char>(character < 256 ? character : '?')) != kOk) return kOutOfMemory;
  }
  return kOk;
}

int Cimd2EncodeUserText(const uint16_t* codes, int from, int to, ByteString& bytes) {
  for (int i = from; i < to; ++i) {
    const uint16_t c = codes[i];
    const char* form = nullptr;
    switch (c) {
      case '@': form = "_Oa"; break;
      case '"': form = "_qq"; break;
      case 27: form = "_XX"; break;
      case '[': form = "_XX<"; break;
      case '\\': form = "_XX/"; break;
      case ']': form = "_XX>"; break;
      case '^': form = "_XX_gl"; break;
      case '_': form = "_--"; break;
      case '{': form = "_XX("; break;
      case '|': form = "_XX_!!"; break;
      case '}': form = "_XX)"; break;
      case '~': form = "_XX="; break;
      default: break;
    }
    const int rc = form != nullptr ? bytes.AppendText(form) : bytes.AppendChar(static_cast<char>(c & 0xFF));
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

namespace {

// The CIMD2 special combinations and the 7-bit codes they stand for.
struct Cimd2Combination {
  char first, second;
  uint8_t code;
};
constexpr Cimd2Combination kCimd2Combinations[] = {
    {'O', 'a', 0},   {'L', '-', 1},   {'Y', '-', 3},   {'e', '`', 4},    {'e', '\'', 5},  {'u', '`', 6},
    {'i', '`', 7},   {'o', '`', 8},   {'C', ',', 9},   {'O', '/', 11},   {'o', '/', 12},  {'A', '*', 14},
    {'a', '*', 15},  {'g', 'd', 16},  {'-', '-', 17},  {'g', 'f', 18},   {'g', 'g', 19},  {'g', 'l', 20},
    {'g', 'o', 21},  {'g', 'p', 22},  {'g', 'i', 23},  {'g', 's', 24},   {'g', 't', 25},  {'g', 'x', 26},
    {'X', 'X', 27},  {'A', 'E', 28},  {'a', 'e', 29},  {'s', 's', 30},   {'E', '\'', 31}, {'q', 'q', 34},
    {'o', 'x', 36},  {'!', '!', 64},  {'A', '"', 91},  {'O', '"', 92},   {'N', '~', 93},  {'U', '"', 94},
    {'s', 'o', 95},  {'?', '?', 96},  {'a', '"', 123}, {'o', '"', 124},  {'n', '~', 125}, {'u', '"', 126},
    {'a', '`', 127},
};

// One unit of CIMD2 user data at text[at]: true with its 7-bit code, or
// false with a byte that stands for itself; at moves past the unit.
bool NextCimd2Unit(const char* text, int length, int& at, uint8_t& value) {
  if (text[at] == '_' && at + 2 < length) {
    for (const Cimd2Combination& c : kCimd2Combinations) {
      if (text[at + 1] == c.first && text[at + 2] == c.second) {
        at += 3;
        value = c.code;
        return true;
      }
    }
  }
  value = static_cast<uint8_t>(text[at++]);
  uint8_t code[2];
  if (Lookup(value, code) != 1) return false;
  value = code[0];
  return true;
}

}  // namespace

int Cimd2DecodeUserText(const char* text, int length, ByteString& out) {
  int at = 0;
  while (at < length) {
    uint8_t codes[2];
    if (!NextCimd2Unit(text, length, at, codes[0])) {
      if (out.AppendChar(static_cast<char>(codes[0])) != kOk) return kOutOfMemory;
      continue;
    }
    int n = 1;
    if (codes[0] == kGsm7Escape && at < length) {
      const int before = at;
      if (NextCimd2Unit(text, length, at, codes[1])) {
        n = 2;
      } else {
        at = before;  // a byte without code after the escape stands for itself
      }
    }
    if (Gsm7DecodeText(codes, 0, n, out) != kOk) return kOutOfMemory;
  }
  return kOk;
}

}  // namespace velquor
