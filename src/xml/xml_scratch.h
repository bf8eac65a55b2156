// XmlScratch: the parser's reusable NUL-terminated copy buffer. Short
// contents live inside the object; a longer one moves to a heap block that is
// kept (never shrunk) until Release, so copying a token out of the input
// costs one memcpy and no allocator or virtual call.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class XmlScratch {
 public:
  XmlScratch() { inline_[0] = 0; }
  ~XmlScratch() { Release(); }
  XmlScratch(const XmlScratch&) = delete;
  XmlScratch& operator=(const XmlScratch&) = delete;

  const char* Data() const { return data_; }
  char* MutableData() { return data_; }
  int Length() const { return static_cast<int>(length_); }

  // Replaces the contents with len bytes (which must not lie inside this
  // buffer); 0 or 200, the contents unchanged on 200.
  int Assign(const void* data, int len) {
    const uint32_t n = len > 0 ? static_cast<uint32_t>(len) : 0;
    if (n > capacity_ && Grow(n, false) != kOk) return kOutOfMemory;
    Copy(data_, static_cast<const char*>(data), n);
    data_[n] = 0;
    length_ = n;
    return kOk;
  }
  int AppendBytes(const void* data, int len) {
    if (len < 1 || data == nullptr) return kOk;
    const uint64_t n = static_cast<uint64_t>(length_) + static_cast<uint32_t>(len);
    if (n > 0x7FFFFFF0u) return kOutOfMemory;
    if (n > capacity_ && Grow(static_cast<uint32_t>(n), true) != kOk) return kOutOfMemory;
    Copy(data_ + length_, static_cast<const char*>(data), static_cast<uint32_t>(len));
    length_ = static_cast<uint32_t>(n);
    data_[length_] = 0;
    return kOk;
  }
  void Clear() {
    length_ = 0;
    data_[0] = 0;
  }
  // Lengthens the contents by n bytes and returns where they start, for the
  // caller to fill; null (contents unchanged) when memory runs out.
  char* Extend(uint32_t n) {
    const uint64_t total = static_cast<uint64_t>(length_) + n;
    if (total > 0x7FFFFFF0u) return nullptr;
    if (total > capacity_ && Grow(static_cast<uint32_t>(total), true) != kOk) return nullptr;
    char* at = data_ + length_;
    length_ = static_cast<uint32_t>(total);
    data_[length_] = 0;
    return at;
  }
  // Keeps the first n bytes (n not above the length).
  void Truncate(uint32_t n) {
    length_ = n;
    data_[n] = 0;
  }
  // Empties the buffer and gives its heap block back.
  void Release() {
    if (data_ != inline_) {
      if (ZeroMemoryFlag() != 0) SecureZero(data_, static_cast<std::size_t>(capacity_) + 1);
      FreeBlock(data_, static_cast<std::size_t>(capacity_) + 1);
      data_ = inline_;
      capacity_ = kInline;
    }
    if (ZeroMemoryFlag() != 0) SecureZero(inline_, sizeof(inline_));
    Clear();
  }

  // memcpy, with the short copies of names, values and texts done inline
  // (up to 64 bytes in overlapping 16-byte pieces where vectors are at hand).
  static void Copy(char* to, const char* from, uint32_t n) {
#if defined(__SSE2__)
    if (n > 16 && n <= 64) {
      auto piece = [&](uint32_t at) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
      };
      // The last piece may overlap the one before it.
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
      piece(0);
      if (n > 32) piece(16);
      if (n > 48) piece(32);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), last);
      return;
    }
#endif
    if (n >= 8 && n <= 16) {
      uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
      uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else if (n < 4) {
      for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }

 private:
  static constexpr uint32_t kInline = 1024;

  // Room for n bytes and the NUL, keeping the contents when keep is set.
  // Kept out of line so that the copying paths stay small.
  __attribute__((noinline)) int Grow(uint32_t n, bool keep) {
    uint64_t wanted = static_cast<uint64_t>(n) + n / 2;
    if (wanted > 0x7FFFFFFEu) wanted = 0x7FFFFFFEu;
    char* block = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(wanted) + 1));
    if (block == nullptr) return kOutOfMemory;
    if (keep) std::memcpy(block, data_, length_ + 1);
    const uint32_t length = length_;
    Release();
    data_ = block;
    capacity_ = static_cast<uint32_t>(wanted);
    length_ = keep ? length : 0;
    data_[length_] = 0;
    return kOk;
  }

  char inline_[kInline + 1];
  char* data_ = inline_;
  uint32_t length_ = 0;
  uint32_t capacity_ = kInline;
};

// Clear for a buffer emptied again and again: one that is already empty and
// inline (cleared before) is left alone.
inline void ClearIfUsed(ByteString& s) {
  if (!s.IsEmpty() || !s.IsInline()) s.Clear();
}

// Makes room for n bytes in s with its contents kept, so that the appends that
// follow up to n copy nothing; 0 or 200 (s unchanged). Pages of the room that
// are never written are never touched.
inline int ReserveBytes(ByteString& s, uint32_t n) {
  if (n > 0x7FFFFFF0u) n = 0x7FFFFFF0u;
  const int wanted = static_cast<int>(n);
  if (wanted <= s.Capacity()) return kOk;
  const int old = s.Length();
  if (old > ByteString::kInlineSize) {
    // A growing resize moves the contents; shrinking back above the inline
    // size keeps the block.
    if (s.Resize(wanted) != kOk) return kOutOfMemory;
    return s.Resize(old);
  }
  char saved[ByteString::kInlineSize + 1];
  std::memcpy(saved, s.Data(), static_cast<std::size_t>(old));
  if (s.Resize(wanted) != kOk) return kOutOfMemory;
  s.ClearKeepCapacity();
  return s.AppendBytes(saved, old);
}

}  // namespace velquor
