// Strict conversion between the charsets of the table over glibc iconv: no
// //IGNORE, no //TRANSLIT; invalid or incomplete input and a full output
// buffer are failures.
#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "platform/charsets/charsets.h"
#include "platform/charsets/charsets_internal.h"

namespace velquor {
namespace platform {
namespace {

// Converts text between the charsets of the table, either a whole buffer at once or piece by
// piece, and measures single characters. A one-shot conversion opens its own descriptor through a
// scoped owner and succeeds only when all input is used. The stream instead keeps its descriptor
// in handle_ between calls, so shift state carries over from one piece to the next. Character
// measuring tries growing prefixes through the same scoped owner, except for UTF-8, which is
// judged from its bytes.
const iconv_t kBadDescriptor = reinterpret_cast<iconv_t>(-1);

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (cd_ != kBadDescriptor) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool Valid() const { return cd_ != kBadDescriptor; }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts all of in into out and flushes the shift state; false on any failure.
  bool Convert(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t outRoom,
               std::size_t* outLength) {
    char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
    std::size_t srcLeft = inLength;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dstLeft = outRoom;
    // Empty input skips this call, since in may then be null and iconv takes a null input as a
    // request to reset.
    if (inLength > 0 && iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    if (srcLeft != 0) return false;
    // Stateful charsets such as ISO-2022-JP may need a closing escape sequence; its bytes count
    // towards outLength and need room too.
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    *outLength = outRoom - dstLeft;
    return true;
  }

 private:
  iconv_t cd_;
};

// Needs at least one byte. E2 82 AC gives 3, but 1 when only two bytes are available, as does a
// stray continuation byte.
int Utf8SequenceLength(const unsigned char* p, std::size_t available) {
  const unsigned char b = p[0];
  int n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || static_cast<std::size_t>(n) > available) return 1;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

// Returns 1 or 0. On failure outLength is not written, though out may already hold converted
// bytes.
int ConvertCharset(int from, int to, const unsigned char* in, std::size_t inLength, unsigned char* out,
                   std::size_t outRoom, std::size_t* outLength) {
  const CharsetEntry* source = CharsetAt(from);
  const CharsetEntry* target = CharsetAt(to);
  if (source == nullptr || target == nullptr || out == nullptr || outLength == nullptr) return 0;
  if (in == nullptr && inLength != 0) return 0;
  IconvHandle handle(target->iconvName, source->iconvName);
  if (!handle.Valid()) return 0;
  return handle.Convert(in, inLength, out, outRoom, outLength) ? 1 : 0;
}

// An earlier descriptor is released first, so a failed call leaves the stream closed.
bool CharsetStream::Open(int from, int to) {
  Close();
  const CharsetEntry* source = CharsetAt(from);
  const CharsetEntry* target = CharsetAt(to);
  if (source == nullptr || target == nullptr) return false;
  iconv_t cd = iconv_open(target->iconvName, source->iconvName);
  if (cd == kBadDescriptor) return false;
  handle_ = cd;
  return true;
}

void CharsetStream::Close() {
  if (handle_ != nullptr) iconv_close(static_cast<iconv_t>(handle_));
  handle_ = nullptr;
}

// Both counts are set on failure too, so the caller can go on from in + consumed. After
// kIncomplete the unconsumed tail has to be passed again together with the bytes that follow it.
CharsetStream::Result CharsetStream::Convert(const unsigned char* in, std::size_t inLength, unsigned char* out,
                                             std::size_t outRoom, std::size_t* consumed, std::size_t* produced) {
  *consumed = 0;
  *produced = 0;
  if (handle_ == nullptr) return kInvalid;
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
  std::size_t srcLeft = inLength;
  char* dst = reinterpret_cast<char*>(out);
  std::size_t dstLeft = outRoom;
  const std::size_t rc = inLength > 0 ? iconv(static_cast<iconv_t>(handle_), &src, &srcLeft, &dst, &dstLeft) : 0;
  // Read before anything else can overwrite errno; it has a meaning only when rc is -1.
  const int error = errno;
  *consumed = inLength - srcLeft;
  *produced = outRoom - dstLeft;
  if (rc != static_cast<std::size_t>(-1)) return kConverted;
  if (error == E2BIG) return kOutputFull;
  if (error == EINVAL) return kIncomplete;
  return kInvalid;
}

int CharsetCharacterLength(int charset, const unsigned char* text, std::size_t available) {
  const CharsetEntry* e = CharsetAt(charset);
  if (text == nullptr || available == 0) return 0;
  if (e == nullptr) return 1;
  switch (e->kind) {
    case CharsetKind::kUtf8: return Utf8SequenceLength(text, available);
    case CharsetKind::kMultiByte:
    case CharsetKind::kWide: break;
    default: return 1;
  }
  IconvHandle handle("UTF-32LE", e->iconvName);
  if (!handle.Valid()) return 1;
  unsigned char sink[16];
  for (std::size_t n = 1; n <= 4 && n <= available; ++n) {
    // A failed shorter prefix may have changed the conversion state.
    handle.Reset();
    std::size_t produced = 0;
    // For a two-byte character, n = 1 fails as incomplete and n = 2 yields four bytes, so 2 is
    // returned. A prefix that converts to nothing, such as a lone escape sequence, is lengthened.
    if (handle.Convert(text, n, sink, sizeof sink, &produced) && produced > 0) return static_cast<int>(n);
  }
  return 1;
}

int ConvertCodePageToUtf8(int codePage, const unsigned char* in, std::size_t inLength, unsigned char* out,
                          std::size_t outRoom, std::size_t* outLength) {
  const int from = CharsetFromCodePage(codePage);
  if (from == kNoCharset) return 0;
  return ConvertCharset(from, CharsetFromCodePage(65001), in, inLength, out, outRoom, outLength);
}

}  // namespace platform
}  // namespace velquor
