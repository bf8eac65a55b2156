// UTF-8 <-> UTF-16LE. UTF-8 is decoded strictly: overlong forms, surrogate code
// points, values above U+10FFFF, stray continuation bytes and cut or
// interrupted sequences are refused, so that no two byte sequences decode to
// the same text (host names built from the result cannot be smuggled).
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

inline void PutUnit(unsigned char* out, int* length, uint32_t unit) {
  if (out != nullptr) {
    out[*length] = static_cast<unsigned char>(unit & 0xFF);
    out[*length + 1] = static_cast<unsigned char>(unit >> 8);
  }
  *length += 2;
}

inline void PutByte(unsigned char* out, int* length, uint32_t b) {
  if (out != nullptr) out[*length] = static_cast<unsigned char>(b);
  *length += 1;
}

}  // namespace

int Utf8ToUtf16Le(unsigned char* out, int* outLength, const unsigned char* in, int inLength) {
  int produced = 0;
  int ok = 1;
  int i = 0;
  while (i < inLength) {
    const unsigned char lead = in[i];
    uint32_t cp;
    int need;
    uint32_t minimum;
    if (lead < 0x80) {
      PutUnit(out, &produced, lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1Fu;
      need = 1;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0Fu;
      need = 2;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07u;
      need = 3;
      minimum = 0x10000;
    } else {
      ok = 0;  // continuation byte without a lead, C0/C1 (always overlong), F5-FF
      break;
    }
    if (inLength - i - 1 < need) {
      ok = 0;
      break;
    }
    bool bad = false;
    for (int k = 1; k <= need; ++k) {
      const unsigned char c = in[i + k];
      if ((c & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (bad || cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      ok = 0;
      break;
    }
    i += need + 1;
    if (cp < 0x10000) {
      PutUnit(out, &produced, cp);
    } else {
      cp -= 0x10000;
      PutUnit(out, &produced, 0xD800 + (cp >> 10));
      PutUnit(out, &produced, 0xDC00 + (cp & 0x3FF));
    }
  }
  if (outLength != nullptr) *outLength = produced;
  return ok;
}

// A high surrogate must be followed by a low one; a lone low surrogate is
// refused as well (it has no UTF-8 form). An odd trailing byte is refused.
int Utf16LeToUtf8(unsigned char* out, int* outLength, const unsigned char* in, int inLength) {
  int produced = 0;
  int ok = inLength >= 0 && (inLength % 2) == 0;
  const int units = ok ? inLength / 2 : 0;
  for (int i = 0; ok && i < units; ++i) {
    uint32_t cp = in[2 * i] | (static_cast<uint32_t>(in[2 * i + 1]) << 8);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const uint32_t low = i + 1 < units ? (in[2 * i + 2] | (static_cast<uint32_t>(in[2 * i + 3]) << 8)) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        ok = 0;
        break;
      }
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      ok = 0;
      break;
    }
    if (cp < 0x80) {
      PutByte(out, &produced, cp);
    } else if (cp < 0x800) {
      PutByte(out, &produced, 0xC0 | (cp >> 6));
      PutByte(out, &produced, 0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      PutByte(out, &produced, 0xE0 | (cp >> 12));
      PutByte(out, &produced, 0x80 | ((cp >> 6) & 0x3F));
      PutByte(out, &produced, 0x80 | (cp & 0x3F));
    } else {
      PutByte(out, &produced, 0xF0 | (cp >> 18));
      PutByte(out, &produced, 0x80 | ((cp >> 12) & 0x3F));
      PutByte(out, &produced, 0x80 | ((cp >> 6) & 0x3F));
      PutByte(out, &produced, 0x80 | (cp & 0x3F));
    }
  }
  if (outLength != nullptr) *outLength = produced;
  return ok;
}

}  // namespace velquor
