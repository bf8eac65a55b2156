// InlineString<N>: the byte string of the library. Contents up to N bytes live
// inside the object; longer contents move to a heap block of capacity
// n + n/2, which is kept while the length stays above N and released when it
// comes back to N or less. ClearKeepCapacity is the one way to empty a string
// and keep its block: appends and growing resizes then fill the block again
// without allocating, while Assign, a shrinking resize or Clear release it as
// usual. The contents are always NUL-terminated and may hold
// NUL bytes wherever an operation takes a length. No operation throws: each
// returns 0, 200 (out of memory), 432 (out of range) or the code it documents,
// and a failed operation leaves the string as it was.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/core/result_codes.h"

namespace velquor {

template <int N>
class InlineString {
 public:
  InlineString();
  InlineString(const char* text);  // NOLINT: implicit from C strings by design
  InlineString(const InlineString& other);
  InlineString(InlineString&& other) noexcept;
  InlineString& operator=(const InlineString& other);
  InlineString& operator=(InlineString&& other) noexcept;
  // Virtual so that a derived buffer deleted through a base pointer still runs
  // its own release (a wiping buffer's wipe included).
  virtual ~InlineString();

  // Nonzero when the storage must be zeroed before it is released. The
  // template answers the process-wide "ZeroMemory" flag.
  virtual int GetWipeFlag() const;

  const char* Data() const { return heap_ != nullptr ? heap_ : inline_; }
  char* MutableData() { return heap_ != nullptr ? heap_ : inline_; }
  const char* CStr() const { return Data(); }
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(Data()); }
  int Length() const { return length_; }
  int Capacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  bool IsInline() const { return heap_ == nullptr; }
  char operator[](int i) const { return Data()[i]; }
  static constexpr int kInlineSize = N;

  // Storage. Growing within the storage at hand is done here; the rest
  // (moving, allocating, releasing, replacing) by ResizeStorage.
  int Resize(int n, const void* data = nullptr) {
    if (data == nullptr && n >= length_ && n <= capacity_) {
      MutableData()[n] = 0;
      length_ = n;
      return kOk;
    }
    if (data != nullptr && heap_ == nullptr && n >= 0 && n <= N) {
      // Short text into the inline storage (it may overlap the old text).
      std::memmove(inline_, data, static_cast<std::size_t>(n));
      inline_[n] = 0;
      length_ = n;
      return kOk;
    }
    return ResizeStorage(n, data);
  }
  int Assign(const char* text) {
    if (text == nullptr) text = "";
    return Resize(static_cast<int>(std::strlen(text)), text);
  }
  int Assign(const void* data, int len) { return Resize(len < 0 ? 0 : len, data); }
  int CopyFrom(const InlineString& other) { return &other == this ? 0 : Resize(other.length_, other.Data()); }
  int Clear();
  // Length 0 with the storage kept, so that a buffer filled again and again
  // (a frame or block written per call) allocates only when it outgrows its
  // block. The old bytes are wiped when the wipe query says so. Always 0.
  int ClearKeepCapacity();
  int SetLengthZeroFill(int n);

  // Appending; on 200 the string keeps its previous contents.
  int AppendBytes(const void* data, int len);
  int AppendText(const char* text);
  int AppendChar(char c) {
    if (length_ < capacity_) {
      char* p = MutableData();
      p[length_++] = c;
      p[length_] = 0;
      return kOk;
    }
    return AppendBytes(&c, 1);
  }
  int AppendRepeated(int n, char c);
  template <int M>
  int AppendString(const InlineString<M>& other) { return AppendBytes(other.Data(), other.Length()); }
  int AppendInt(int32_t value);
  int AppendInt(long value);  // printed as its full 64-bit value
  int AppendUInt(uint32_t value);
  int AppendInt64(int64_t value);
  int AppendHexInt(uint32_t value);
  int AppendDouble(double value);
  int AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int AppendFormatV(const char* format, va_list args);
  int AppendHex(const void* data, int len);
  int AppendHexDecoded(const char* text);
  int AppendHexDecoded(const char* text, int len);
  int AppendBase64(const void* data, int len, int lineBreaks, int lineLength, int urlSafe);
  int AppendPercentEncoded(const char* text, const unsigned char table[96]);
  // The five markup characters as entity references, CR, the other control
  // bytes below 0x20 but TAB and LF, and every byte from 0x80 as decimal
  // character references.
  int AppendXmlEscaped(const char* text);
  int AppendBackslashQuoted(const char* text);
  int AppendQuoted(const char* text);
  // Lines of 16 bytes: the prefix, the offset in 8 hex digits, two blanks,
  // the cells, `gap` blanks, the characters (others as '.'), CR LF between.
  int AppendHexDump(const void* data, int len, const char* linePrefix, int gap = 3);

  // Replacing the whole contents.
  int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int FormatV(const char* format, va_list args);
  int SetInt64(int64_t value);

  // Editing in place.
  int DropFront(int n);
  // DropFront that keeps the storage, as ClearKeepCapacity (the vacated
  // bytes are wiped when the wipe query says so), for a buffer that is
  // filled and drained again and again. Always 0.
  int DropFrontKeepCapacity(int n);
  int Substring(int start);
  int Substring(int start, int end);
  int RemoveAt(int start, int count);
  int TrimWhitespace();
  int TrimChar(char c);
  int TrimAny(const char* set);
  int ToUpperAscii();
  int ToLowerAscii();
  int ReplaceAll(const char* find, int findLen, const char* repl, int replLen);
  int ReplaceAll(const char* find, const char* repl);
  int HexEncodeInPlace(int lowercase);
  int DecodeBase64(int urlSafe, int strict, int skipSpaces);
  int DecodeQuotedPrintable();
  int PercentDecode(int allowHigh);

  // Queries.
  template <int M>
  int Equals(const InlineString<M>& other) const {
    return length_ == other.Length() && std::memcmp(Data(), other.Data(), static_cast<std::size_t>(length_)) == 0;
  }
  int EqualsBytes(const void* data, int len) const;
  int EqualsIgnoreCase(const char* text) const;
  int StartsWith(const char* text) const;
  int EndsWith(const char* text) const;
  int IndexOf(const char* text) const;
  int IndexOf(const char* text, int start) const;
  int LastIndexOf(const char* text) const;
  int Contains(const char* text) const;

  // Text conversions (UTF-8 / UTF-16LE, IDNA host names).
  int IsValidUtf8() const;
  int Utf16LeToUtf8InPlace();
  int WidenSwappedPairs();
  int ConvertToUtf8(int codePage);
  // Appends the text of a code page (0 is UTF-8; a number the platform does
  // not know is read as ISO 8859-1) as big-endian UTF-16 units. 0, 200, or
  // 434 when the bytes are not text of the code page.
  int AppendCodePageAsUtf16Be(const void* data, int len, int codePage);
  // Appends big-endian UTF-16 units as text of a code page (as above). 0,
  // 200, or 434 when the units are not valid UTF-16 or a character has no
  // form in the code page.
  int AppendUtf16BeAsCodePage(const void* data, int len, int codePage);
  int AppendIdnaAscii(const char* host);

  // Test seam: the inline area, to check that it was wiped.
  const char* InlineAreaForTesting() const { return inline_; }

 protected:
  // Releases the storage, wiping it when `wipe` is set; leaves an empty inline string.
  void Release(bool wipe);

 private:
  void ReleaseHeap(bool wipe);
  int ResizeStorage(int n, const void* data);

  char inline_[N + 1];
  char* heap_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = N;
};

// The general text and byte buffer of the core.
class ByteString : public InlineString<99> {
 public:
  using InlineString<99>::InlineString;
  using InlineString<99>::operator=;
  ByteString() = default;
};

// Short names and tags.
class ShortString : public InlineString<20> {
 public:
  using InlineString<20>::InlineString;
  using InlineString<20>::operator=;
  ShortString() = default;
};

// A ByteString that always wipes its storage; secrets are kept in it.
class WipingStringBuffer : public ByteString {
 public:
  using ByteString::ByteString;
  WipingStringBuffer() = default;
  WipingStringBuffer(const WipingStringBuffer& other) : ByteString(other) {}
  WipingStringBuffer& operator=(const WipingStringBuffer& other) {
    CopyFrom(other);
    return *this;
  }
  ~WipingStringBuffer() override { Release(true); }
  int GetWipeFlag() const override { return 1; }
};

extern template class InlineString<20>;
extern template class InlineString<30>;
extern template class InlineString<50>;
extern template class InlineString<99>;
extern template class InlineString<1024>;
extern template class InlineString<4096>;
extern template class InlineString<16384>;

}  // namespace velquor
