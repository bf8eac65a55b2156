// Punycode (RFC 3492): base 36, tmin 1, tmax 26, skew 38, damp 700, initial
// bias 72, initial n 128, over code points: a UTF-16 surrogate pair is read
// as the one code point it stands for, and the decoder writes code points above
// U+FFFF back as surrogate pairs.
#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
constexpr uint32_t kMaxInt = 0x7FFFFFFF;

uint32_t Adapt(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char EncodeDigit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int DecodeDigit(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return -1;
}

uint32_t Threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

}  // namespace

namespace {

// Reads the code point at unit index *i of UTF-16LE text and advances *i; a
// surrogate pair is one code point, a lone surrogate stands for itself.
uint32_t NextCodePoint(const unsigned char* u, uint32_t count, uint32_t* i) {
  const uint32_t a = u[2 * *i] | (static_cast<uint32_t>(u[2 * *i + 1]) << 8);
  ++*i;
  if (a >= 0xD800 && a <= 0xDBFF && *i < count) {
    const uint32_t b = u[2 * *i] | (static_cast<uint32_t>(u[2 * *i + 1]) << 8);
    if (b >= 0xDC00 && b <= 0xDFFF) {
      ++*i;
      return 0x10000 + ((a - 0xD800) << 10) + (b - 0xDC00);
    }
  }
  return a;
}

}  // namespace

int PunycodeEncode(unsigned char* out, int* outLength, const unsigned char* utf16le, int inLength) {
  const int room = (out != nullptr && outLength != nullptr && *outLength > 0) ? *outLength : 0;
  const uint32_t units = (utf16le != nullptr && inLength > 0) ? static_cast<uint32_t>(inLength / 2) : 0;
  int produced = 0;
  auto emit = [&](char c) {
    if (produced < room) out[produced] = static_cast<unsigned char>(c);
    ++produced;
  };
  auto finish = [&](int rc) {
    if (outLength != nullptr) *outLength = produced;
    return rc;
  };

  uint32_t count = 0;
  uint32_t basic = 0;
  for (uint32_t i = 0; i < units;) {
    const uint32_t c = NextCodePoint(utf16le, units, &i);
    ++count;
    if (c < 0x80) {
      emit(static_cast<char>(c));
      ++basic;
    }
  }
  if (basic > 0) emit('-');

  uint32_t n = kInitialN;
  uint32_t delta = 0;
  uint32_t bias = kInitialBias;
  uint32_t handled = basic;
  while (handled < count) {
    uint32_t m = 0xFFFFFFFF;
    for (uint32_t i = 0; i < units;) {
      const uint32_t c = NextCodePoint(utf16le, units, &i);
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMaxInt - delta) / (handled + 1)) return finish(-1);
    delta += (m - n) * (handled + 1);
    n = m;
    for (uint32_t i = 0; i < units;) {
      const uint32_t c = NextCodePoint(utf16le, units, &i);
      if (c < n) {
        if (delta == kMaxInt) return finish(-1);
        ++delta;
      }
      if (c == n) {
        uint32_t q = delta;
        for (uint32_t k = kBase;; k += kBase) {
          const uint32_t t = Threshold(k, bias);
          if (q < t) break;
          emit(EncodeDigit(t + (q - t) % (kBase - t)));
          q = (q - t) / (kBase - t);
        }
        emit(EncodeDigit(q));
        bias = Adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    if (delta == kMaxInt) return finish(-1);
    ++delta;
    ++n;
  }
  return finish(0);
}

int PunycodeDecode(unsigned char* out, int* outLength, const char* text) {
  const int room = (out != nullptr && outLength != nullptr && *outLength > 0) ? *outLength : 0;
  const char* in = text != nullptr ? text : "";
  const uint32_t length = static_cast<uint32_t>(std::strlen(in));
  int produced = 0;
  auto finish = [&](int rc) {
    if (outLength != nullptr) *outLength = produced;
    return rc;
  };
  if (length == 0) return finish(0);
  if (length > kMaxInt / 4) return finish(-1);

  // Code points are gathered first (there are never more than characters),
  // then written as UTF-16LE within the room.
  const std::size_t blockSize = static_cast<std::size_t>(length) * sizeof(uint32_t);
  uint32_t* points = static_cast<uint32_t*>(AllocateBlock(blockSize));
  if (points == nullptr) return finish(-1);
  auto fail = [&]() {
    FreeBlock(points, blockSize);
    return finish(-1);
  };

  const char* dash = std::strrchr(in, '-');
  const uint32_t basic = dash != nullptr ? static_cast<uint32_t>(dash - in) : 0;
  uint32_t count = 0;
  for (uint32_t j = 0; j < basic; ++j) {
    const unsigned char c = static_cast<unsigned char>(in[j]);
    if (c >= 0x80) return fail();
    points[count++] = c;
  }

  uint32_t n = kInitialN;
  uint32_t i = 0;
  uint32_t bias = kInitialBias;
  for (uint32_t pos = dash != nullptr ? basic + 1 : 0; pos < length;) {
    const uint32_t oldI = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (pos >= length) return fail();
      const int digit = DecodeDigit(static_cast<unsigned char>(in[pos++]));
      if (digit < 0) return fail();
      const uint32_t d = static_cast<uint32_t>(digit);
      if (d > (kMaxInt - i) / w) return fail();
      i += d * w;
      const uint32_t t = Threshold(k, bias);
      if (d < t) break;
      if (w > kMaxInt / (kBase - t)) return fail();
      w *= kBase - t;
    }
    bias = Adapt(i - oldI, count + 1, oldI == 0);
    if (i / (count + 1) > kMaxInt - n) return fail();
    n += i / (count + 1);
    i %= count + 1;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return fail();
    std::memmove(points + i + 1, points + i, (count - i) * sizeof(uint32_t));
    points[i] = n;
    ++count;
    ++i;
  }

  auto put = [&](uint32_t unit) {
    if (produced + 2 <= room) {
      out[produced] = static_cast<unsigned char>(unit & 0xFF);
      out[produced + 1] = static_cast<unsigned char>(unit >> 8);
    }
    produced += 2;
  };
  for (uint32_t j = 0; j < count; ++j) {
    if (points[j] < 0x10000) {
      put(points[j]);
    } else {
      put(0xD800 + ((points[j] - 0x10000) >> 10));
      put(0xDC00 + ((points[j] - 0x10000) & 0x3FF));
    }
  }
  FreeBlock(points, blockSize);
  return finish(0);
}

}  // namespace velquor
