// XmlParser input side: construction and reset, the input decoders (bytes,
// UTF-8, UTF-16 and UTF-32 into an ASCII-compatible buffer with non-ASCII
// characters as decimal character references), compaction and error texts.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "foundation/core/memory.h"
#include "foundation/text/utf8_code_point.h"
#include "foundation/text/utf8_scan.h"
#include "xml/xml_parser.h"

namespace velquor {

namespace {

// Decoded bytes are staged here and appended to the input in blocks, so the
// decoders do no per-byte buffer work.
class DecodeSink {
 public:
  // utf8: characters are written as UTF-8 instead of references (and no
  // ampersand needs recording, as no reference is made).
  DecodeSink(ByteString* out, ByteString* ampersands, uint8_t* madeReference, bool utf8 = false)
      : out_(out), ampersands_(ampersands), madeReference_(madeReference), utf8_(utf8) {}
  ~DecodeSink() { Flush(); }
  int Byte(unsigned char c) {
    if (used_ == sizeof(buffer_) && Flush() != kOk) return kOutOfMemory;
    if (c == '&' && !utf8_) RecordAmpersand(Offset());
    buffer_[used_++] = static_cast<char>(c);
    return kOk;
  }
  int Bytes(const unsigned char* data, uint32_t length) {
    if (Flush() != kOk) return kOutOfMemory;
    const unsigned char* p = data;
    const unsigned char* end = data + length;
    while (!utf8_ && (p = static_cast<const unsigned char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)))) !=
           nullptr) {
      // Only an '&' before '#' can be taken for a decoder-made reference; one
      // at the end of the run may yet be followed by '#'.
      if (p + 1 == end || p[1] == '#') RecordAmpersand(Offset() + static_cast<uint32_t>(p - data));
      ++p;
    }
    return out_->AppendBytes(data, static_cast<int>(length));
  }
  // "&#<decimal>;", or with utf8 the character's UTF-8 (U+FFFD for a
  // surrogate or a number past U+10FFFF).
  int Reference(uint32_t code) {
    if (sizeof(buffer_) - used_ < 16 && Flush() != kOk) return kOutOfMemory;
    if (utf8_) {
      if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
      used_ += static_cast<uint32_t>(EncodeUtf8CodePoint(code, buffer_ + used_));
      return kOk;
    }
    *madeReference_ = 1;
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + code % 10);
      code /= 10;
    } while (code != 0);
    buffer_[used_++] = '&';
    buffer_[used_++] = '#';
    while (n > 0) buffer_[used_++] = digits[--n];
    buffer_[used_++] = ';';
    return kOk;
  }
  int Flush() {
    if (used_ == 0) return status_;
    if (status_ == kOk) status_ = out_->AppendBytes(buffer_, static_cast<int>(used_));
    used_ = 0;
    return status_;
  }
  int Status() { return Flush() != kOk ? kOutOfMemory : ampersandStatus_; }

 private:
  uint32_t Offset() const { return static_cast<uint32_t>(out_->Length()) + used_; }
  void RecordAmpersand(uint32_t offset) {
    if (ampersands_->AppendBytes(&offset, sizeof(offset)) != kOk) ampersandStatus_ = kOutOfMemory;
  }
  ByteString* out_;
  ByteString* ampersands_;
  uint8_t* madeReference_;
  bool utf8_;
  int ampersandStatus_ = kOk;
  char buffer_[4096];
  uint32_t used_ = 0;
  int status_ = kOk;
};

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr unsigned char kReplacementUtf8[3] = {0xEF, 0xBF, 0xBD};

using byte_scan::ReadUtf8Sequence;
using byte_scan::Utf8Sequence;
using byte_scan::WellFormedUtf8End;

}  // namespace

XmlParser::XmlParser() {
  std::memset(spaceClass_, 0, sizeof(spaceClass_));
  std::memset(nameClass_, 0, sizeof(nameClass_));
  std::memset(nameStartClass_, 0, sizeof(nameStartClass_));
  for (unsigned char c : {'\t', '\n', '\f', '\r', ' '}) spaceClass_[c] = 1;
  nameStartClass_[static_cast<unsigned char>(':')] = 1;
  nameStartClass_[static_cast<unsigned char>('_')] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) nameStartClass_[c] = 1;
  for (int c = 'a'; c <= 'z'; ++c) nameStartClass_[c] = 1;
  // Every byte above 0x7F may be part of a name, so that the UTF-8 bytes of
  // non-ASCII name characters read as names where the input is taken as it
  // is; in the decoded modes such characters arrive as references (NameEnd).
  for (int c = 0x80; c <= 0xFF; ++c) nameStartClass_[c] = 1;
  std::memcpy(nameClass_, nameStartClass_, sizeof(nameClass_));
  for (int c = '0'; c <= '9'; ++c) nameClass_[c] = 1;
  nameClass_[static_cast<unsigned char>('-')] = 1;
  nameClass_[static_cast<unsigned char>('.')] = 1;
  UpdateAttributeNameClass();
  std::memset(declarationDepth_, 0, sizeof(declarationDepth_));
  std::memset(gatherStarts_, 0, sizeof(gatherStarts_));
  std::memset(resolutions_, 0, sizeof(resolutions_));
  Clear();
}

XmlParser::~XmlParser() = default;

void XmlParser::Clear() {
  FlushText(0);
  state_ = 0;
  inStartElement_ = inRawText_ = valueHasReferences_ = 0;
  quoteState_ = 0;
  firstMarkupAtStart_ = 0;
  atDocumentStart_ = 1;
  startTagJustClosed_ = 0;
  crInText_ = 0;
  consumed_ = markupEnd_ = textStart_ = textEnd_ = 0;
  blankFrom_ = UINT32_MAX;
  blankUntil_ = 0;
  tokenStart_ = tokenEnd_ = entityStart_ = entityEnd_ = sectionNameEnd_ = 0;
  position_ = markupStart_ = 0;
  dropped_ = 0;
  generalScratch_.Release();
  textScratch_.Release();
  elementName_.Release();
  attributeName_.Release();
  endName_.Release();
  localScratch_.Release();
  whitespaceText_.Clear();
  attributes_.Clear(true);
  nameInInput_ = attributesInInput_ = endNameInInput_ = 0;
  tagAttributeCount_ = 0;
  tagValues_.Release();
  openElements_.Clear(true);
  gathered_.Release();
  pendingTextLength_ = 0;
  namespaces_.Clear(true);
  NamespacesChanged();
  std::memset(declarationDepth_, 0, sizeof(declarationDepth_));
  document_.Clear();
  currentPath_.Clear();
  input_.Clear();
  ViewInputBuffer();
  heldInput_.Clear();
  errorText_.Clear();
  valueBuffer_.Clear();
  markupSeen_ = 0;
  interruptRequested = 0;
  encoding_ = 0;
  pendingValue_ = pendingHighSurrogate_ = pendingCount_ = pendingBytes_ = unitsDecoded_ = 0;
  literalAmpersands_.Clear();
  decoderMadeReferences_ = 0;
  charsetDecoder_.Close();
  charsetText_.Clear();
  std::memset(textMarks_, 0, sizeof(textMarks_));
}

void XmlParser::ReserveDocument(uint32_t length) {
  if (!buildDom) return;
  const uint64_t need = static_cast<uint64_t>(document_.Size()) + 2 * static_cast<uint64_t>(length);
  if (need <= static_cast<uint64_t>(document_.Capacity())) return;
  const uint64_t grown = static_cast<uint64_t>(document_.Capacity()) * 2;
  const uint64_t want = need > grown ? need : grown;
  if (ReserveBytes(document_, want > 0x7FFFFFF0u ? 0x7FFFFFF0u : static_cast<uint32_t>(want)) == kOk) {
    AdviseLargeBuffer(document_.MutableData(), static_cast<std::size_t>(document_.Capacity()));
  }
}

void XmlParser::ExpectInput(uint64_t length) {
  if (length == 0 || length > 0x7FFFFFF0u - static_cast<uint64_t>(input_.Length())) return;
  const uint32_t n = static_cast<uint32_t>(length);
  if (keepOriginalText) ReserveBytes(input_, static_cast<uint32_t>(input_.Length()) + n);
  ReserveDocument(n);
}

int XmlParser::AppendInput(const void* bytes, uint32_t length) {
  if (bytes == nullptr || length == 0) return kOk;
  if (KeepViewedInput() != kOk) return SetErrorCode(kOutOfMemory);
  if (length > 0x7FFFFFF0u - static_cast<uint32_t>(input_.Length())) return SetErrorCode(kOutOfMemory);
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  // Room for the chunk (and for the records of a tree about twice its size)
  // in one step, so that a large chunk is not copied again each time its
  // buffer grows by half. Only a hint: without the room the appends grow the
  // buffers as usual.
  const uint64_t inputNeed = static_cast<uint64_t>(input_.Length()) + length;
  if (inputNeed > static_cast<uint64_t>(input_.Capacity())) {
    const uint64_t grown = static_cast<uint64_t>(input_.Capacity()) * 3 / 2;
    ReserveBytes(input_, static_cast<uint32_t>(inputNeed > grown ? inputNeed : grown));
  }
  ReserveDocument(length);
  int rc = kOk;
  switch (encoding_) {
    case kUtf8: rc = DecodeUtf8(in, length); break;
    case kUtf16Le: case kUtf16Be: rc = DecodeUtf16(in, length); break;
    case kUtf32Le: case kUtf32Be: rc = DecodeUtf32(in, length); break;
    case kCharset: rc = DecodeCharset(in, length); break;
    default: rc = input_.AppendBytes(in, static_cast<int>(length)); break;
  }
  ViewInputBuffer();
  return rc == kOk ? kOk : SetErrorCode(kOutOfMemory);
}

int XmlParser::KeepViewedInput() {
  if (!inPlace_) return kOk;
  const unsigned char* viewed = reinterpret_cast<const unsigned char*>(view_);
  const uint32_t length = viewLength_;
  input_.Clear();
  // The view holds what the decoder would have made of it (ASCII, or bytes
  // taken as they are, also where a declaration has switched the encoding
  // since): copied unchanged, the ampersands recorded as the decoder does.
  int rc = kOk;
  if (encoding_ == kBytes) {
    rc = input_.AppendBytes(viewed, static_cast<int>(length));
  } else {
    DecodeSink sink(&input_, &literalAmpersands_, &decoderMadeReferences_, utf8Text != 0);
    rc = sink.Bytes(viewed, length);
    if (rc == kOk) rc = sink.Status();
  }
  ViewInputBuffer();
  return rc;
}

void XmlParser::TakeBorrowedInput(ByteString& owner) {
  const auto view = reinterpret_cast<std::uintptr_t>(view_);
  const auto start = reinterpret_cast<std::uintptr_t>(owner.Data());
  if (!inPlace_ || owner.IsInline() || view < start || view > start + static_cast<std::uintptr_t>(owner.Length())) return;
  // The storage moves here whole: the bytes, and every position read in
  // them, stay where they are.
  heldInput_ = std::move(owner);
}

bool XmlParser::ReadableInPlace(const unsigned char* bytes, uint32_t length) const {
  if (encoding_ == kBytes) return true;
  if (encoding_ != kUtf8 || pendingCount_ != 0 || pendingBytes_ != 0 || decoderMadeReferences_) return false;
  const char* text = reinterpret_cast<const char*>(bytes);
  const byte_scan::Level level = byte_scan::ChooseLevel();
  // Well-formed UTF-8 is its own decoding with utf8Text, ASCII always.
  if (utf8Text) return WellFormedUtf8End(text, text + length, level) == text + length;
  return byte_scan::FindNonAscii(text, text + length, level) == text + length;
}

// UTF-8: a completed character becomes "&#n;". A sequence ends at the first
// byte that is no continuation byte: the broken sequence becomes U+FFFD and
// that byte is decoded normally, so markup after a broken sequence is never
// swallowed. A sequence cut by the end of a chunk is completed by the next.
int XmlParser::DecodeUtf8(const unsigned char* in, uint32_t length) {
  if (utf8Text) return CheckUtf8(in, length);
  DecodeSink sink(&input_, &literalAmpersands_, &decoderMadeReferences_);
  const char* text = reinterpret_cast<const char*>(in);
  const byte_scan::Level level = byte_scan::ChooseLevel();
  uint32_t i = 0;
  while (i < length) {
    const unsigned char c = in[i];
    if (pendingCount_ > 0) {
      if (c >= 0x80 && c <= 0xBF) {
        pendingValue_ = (pendingValue_ << 6) | (c & 0x3F);
        ++i;
        if (--pendingCount_ == 0 && sink.Reference(pendingValue_) != kOk) return kOutOfMemory;
        continue;
      }
      pendingCount_ = 0;
      if (sink.Reference(kReplacementCharacter) != kOk) return kOutOfMemory;
    }
    if (c < 0xC0) {
      // ASCII, and stray continuation bytes, go through unchanged: copy the
      // run, found by the byte scan where it is ASCII.
      uint32_t j = i + 1;
      for (;;) {
        j = static_cast<uint32_t>(byte_scan::FindNonAscii(text + j, text + length, level) - text);
        if (j >= length || in[j] >= 0xC0) break;
        ++j;
      }
      if (sink.Bytes(in + i, j - i) != kOk) return kOutOfMemory;
      i = j;
      continue;
    }
    if (c <= 0xDF) {
      pendingValue_ = c & 0x1F;
      pendingCount_ = 1;
    } else if (c <= 0xEF) {
      pendingValue_ = c & 0x0F;
      pendingCount_ = 2;
    } else {
      pendingValue_ = c & 0x07;
      pendingCount_ = 3;
    }
    ++i;
  }
  return sink.Status();
}

// UTF-8 kept as UTF-8: runs of whole sequences are copied as they are (the
// byte scan passes over ASCII, a sequence is checked where a byte is not
// ASCII), each broken sequence becomes U+FFFD and the byte after it is read
// again, and a sequence cut by the end of the chunk waits for the next.
int XmlParser::CheckUtf8(const unsigned char* in, uint32_t length) {
  DecodeSink sink(&input_, &literalAmpersands_, &decoderMadeReferences_, true);
  uint32_t i = 0;
  if (pendingBytes_ > 0) {
    // The waiting start, completed from this chunk as far as it goes.
    unsigned char sequence[4];
    std::memcpy(sequence, pendingUnit_, pendingBytes_);
    uint32_t have = pendingBytes_;
    while (have < 4 && i < length) sequence[have++] = in[i++];
    uint32_t n = 0;
    const Utf8Sequence kind = ReadUtf8Sequence(sequence, have, &n);
    if (kind == Utf8Sequence::kCut) {
      std::memcpy(pendingUnit_, sequence, have);
      pendingBytes_ = have;
      return kOk;
    }
    // The bytes of this chunk past the sequence (or past its right start)
    // are read below.
    i = n > pendingBytes_ ? n - pendingBytes_ : 0;
    pendingBytes_ = 0;
    const int rc = kind == Utf8Sequence::kWhole ? sink.Bytes(sequence, n) : sink.Bytes(kReplacementUtf8, 3);
    if (rc != kOk) return kOutOfMemory;
  }
  const char* const text = reinterpret_cast<const char*>(in);
  const byte_scan::Level level = byte_scan::ChooseLevel();
  while (i < length) {
    const uint32_t run = static_cast<uint32_t>(WellFormedUtf8End(text + i, text + length, level) - text);
    if (run > i && sink.Bytes(in + i, run - i) != kOk) return kOutOfMemory;
    i = run;
    if (i >= length) break;
    uint32_t n = 0;
    if (ReadUtf8Sequence(in + i, length - i, &n) == Utf8Sequence::kCut) {
      pendingBytes_ = length - i;
      std::memcpy(pendingUnit_, in + i, pendingBytes_);
      break;
    }
    if (sink.Bytes(kReplacementUtf8, 3) != kOk) return kOutOfMemory;
    i += n;
  }
  return sink.Status();
}

int XmlParser::DecodeUtf16(const unsigned char* in, uint32_t length) {
  DecodeSink sink(&input_, &literalAmpersands_, &decoderMadeReferences_, utf8Text != 0);
  for (uint32_t i = 0; i < length; ++i) {
    pendingUnit_[pendingBytes_++] = in[i];
    if (pendingBytes_ < 2) continue;
    pendingBytes_ = 0;
    uint32_t unit = encoding_ == kUtf16Le ? (pendingUnit_[0] | pendingUnit_[1] << 8)
                                          : (pendingUnit_[0] << 8 | pendingUnit_[1]);
    const bool first = unitsDecoded_++ == 0;
    if (first && unit == 0xFFFE) {
      // A byte-order mark read in the other order: switch and drop it.
      encoding_ = encoding_ == kUtf16Le ? kUtf16Be : kUtf16Le;
      continue;
    }
    if (pendingHighSurrogate_ != 0) {
      const uint32_t high = pendingHighSurrogate_;
      pendingHighSurrogate_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (sink.Reference(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)) != kOk) return kOutOfMemory;
        continue;
      }
      // A high surrogate without its low half; the unit itself is read normally.
      if (sink.Reference(kReplacementCharacter) != kOk) return kOutOfMemory;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHighSurrogate_ = unit;
      continue;
    }
    const int rc = unit < 0x80 ? sink.Byte(static_cast<unsigned char>(unit)) : sink.Reference(unit);
    if (rc != kOk) return kOutOfMemory;
  }
  return sink.Status();
}

int XmlParser::DecodeUtf32(const unsigned char* in, uint32_t length) {
  DecodeSink sink(&input_, &literalAmpersands_, &decoderMadeReferences_, utf8Text != 0);
  for (uint32_t i = 0; i < length; ++i) {
    pendingUnit_[pendingBytes_++] = in[i];
    if (pendingBytes_ < 4) continue;
    pendingBytes_ = 0;
    const unsigned char* b = pendingUnit_;
    const uint32_t code = encoding_ == kUtf32Le
                              ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)
                              : (static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    ++unitsDecoded_;
    const int rc = code < 0x80 ? sink.Byte(static_cast<unsigned char>(code)) : sink.Reference(code);
    if (rc != kOk) return kOutOfMemory;
  }
  return sink.Status();
}

// Another charset: converted to UTF-8 (a character cut by the end of the
// chunk waits in the converter), then decoded as UTF-8 input.
int XmlParser::DecodeCharset(const unsigned char* in, uint32_t length) {
  charsetText_.Clear();
  if (charsetDecoder_.Decode(in, length, charsetText_) != kOk) return kOutOfMemory;
  const int rc = charsetText_.IsEmpty() ? kOk : DecodeUtf8(charsetText_.Bytes(), static_cast<uint32_t>(charsetText_.Length()));
  return rc;
}

// Removes the input that no pending text, markup or token still needs and
// moves every position down by the same amount.
void XmlParser::Compact() {
  // In character data the pending text is the oldest byte still needed; in
  // markup every token lies after the markup's '<'.
  const bool inText = state_ == 0 || state_ == 8 || state_ == 13 || state_ == 30 || state_ == 32;
  uint32_t drop = inText ? textStart_ : markupStart_;
  if (drop > position_) drop = position_;
  if (drop == 0) return;
  dropped_ += drop;
  if (inPlace_) {
    // The caller's chunk stays where it is: the view starts later.
    view_ += drop;
    viewLength_ -= drop;
  } else {
    input_.DropFront(static_cast<int>(drop));
    ViewInputBuffer();
  }
  if (!literalAmpersands_.IsEmpty()) {
    const uint32_t count = static_cast<uint32_t>(literalAmpersands_.Length()) / 4;
    uint32_t* offsets = reinterpret_cast<uint32_t*>(literalAmpersands_.MutableData());
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, offsets + i, 4);
      if (v < drop) continue;
      v -= drop;
      std::memcpy(offsets + kept++, &v, 4);
    }
    literalAmpersands_.Resize(static_cast<int>(kept * 4));
  }
  auto down = [drop](uint32_t& p) { p = p > drop ? p - drop : 0; };
  down(consumed_);
  down(markupEnd_);
  down(textStart_);
  down(textEnd_);
  if (blankFrom_ != UINT32_MAX) {
    down(blankFrom_);
    down(blankUntil_);
  }
  down(tokenStart_);
  down(tokenEnd_);
  down(entityStart_);
  down(entityEnd_);
  down(sectionNameEnd_);
  down(position_);
  down(markupStart_);
}

int XmlParser::CompactAndAppendInput(const void* bytes, uint32_t length) {
  Compact();
  return AppendInput(bytes, length);
}

// The slices of the copying loop of AppendAndProcess, read where they lie:
// each view is what the input buffer would hold (the text still pending
// from the slices before, then the slice), and each compaction moves the
// view's start, so every position and event is that of the copying loop.
// The last view (up to the end of the chunk) is copied into the input
// buffer, which then holds what it would after the copying loop.
int XmlParser::ProcessSlicesInPlace(const unsigned char*& in, uint32_t& length, bool* done, bool keepInPlace) {
  *done = false;
  // With the original text kept nothing is dropped: the view grows slice by
  // slice over the chunk, as the input buffer would.
  const bool compact = !keepOriginalText;
  if (compact) Compact();
  if (viewLength_ != 0 || !ReadableInPlace(in, kInputSlice)) return kOk;
  const unsigned char* const chunk = in;
  const uint32_t chunkLength = length;
  uint32_t sliceEnd = 0;  // in the chunk: the end of the slices read so far
  view_ = reinterpret_cast<const char*>(chunk);
  viewLength_ = 0;
  inPlace_ = 1;
  for (;;) {
    const uint32_t rest = chunkLength - sliceEnd;
    const bool last = rest <= kInputSlice;
    const uint32_t slice = last ? rest : kInputSlice;
    // As the copying loop does before each slice (for a whole chunk without
    // kept text): compaction, the document's room, the slice appended.
    interrupted_ = 0;
    if (compact) Compact();
    ReserveDocument(slice);
    sliceEnd += slice;
    viewLength_ = static_cast<uint32_t>(reinterpret_cast<const char*>(chunk) + sliceEnd - view_);
    int rc = ProcessInput(InputLength());
    in = chunk + sliceEnd;
    length = chunkLength - sliceEnd;
    if (interrupted_) {
      *done = true;
      return kOk;
    }
    // A handler may have asked for the text to be kept, or the view may
    // have been copied (a declaration switched the decoding): the copying
    // loop goes on with the rest.
    const bool leave = !inPlace_ || (keepOriginalText && !keepInPlace) || last || rc != kOk ||
                       !ReadableInPlace(in, length < kInputSlice ? length : kInputSlice);
    if (leave && keepInPlace && inPlace_ && last && rc == kOk) {
      // The borrowed chunk stays the kept text.
      *done = true;
      return kOk;
    }
    if (leave) {
      if (KeepViewedInput() != kOk) return SetErrorCode(kOutOfMemory);
      if (rc != kOk) {
        // The rest stays in the input, as when the chunk had been taken whole.
        AppendInput(in, length);
        *done = true;
        return rc;
      }
      *done = last;
      return kOk;
    }
  }
}

int XmlParser::AppendAndProcess(const void* bytes, uint32_t length, bool borrowed) {
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  // Without the original text to keep, a large chunk goes through in slices:
  // the input buffer then stays about a slice long (and in cache) instead of
  // becoming a second copy of the whole chunk. The events and the document
  // are those of the whole chunk at once. Slices of ASCII (or of bytes taken
  // as they are) are read where they lie. With the text kept, the borrowed
  // first chunk of a parse is read the same way and kept where it lies.
  const bool keepInPlace = keepOriginalText && borrowed && !inPlace_ && input_.IsEmpty() && dropped_ == 0;
  if (in != nullptr && length > kInputSlice && (!keepOriginalText || keepInPlace)) {
    ReserveDocument(length);
    bool done = false;
    const int rc = ProcessSlicesInPlace(in, length, &done, keepInPlace);
    if (done) return rc;
  }
  while (in != nullptr && length > kInputSlice && !keepOriginalText) {
    interrupted_ = 0;
    int rc = CompactAndAppendInput(in, kInputSlice);
    if (rc == kOk) rc = ProcessInput(InputLength());
    in += kInputSlice;
    length -= kInputSlice;
    // An interrupt reset the parse: the rest of the chunk is dropped with it.
    if (interrupted_) return kOk;
    if (rc != kOk) {
      // The rest stays in the input, as when the chunk had been taken whole.
      AppendInput(in, length);
      return rc;
    }
  }
  const int rc = keepOriginalText ? AppendInput(in, length) : CompactAndAppendInput(in, length);
  if (rc != kOk) return rc;
  return ProcessInput(InputLength());
}

void XmlParser::AddSpaceChars(const char* text) {
  if (text == nullptr || *text == '\0') return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) spaceClass_[*p] = 1;
  UpdateAttributeNameClass();
  extraSpaceChars_.Assign(text);
  vectorNames_ = 0;
}

void XmlParser::AddNameChars(const char* text) {
  if (text == nullptr || *text == '\0') return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) nameClass_[*p] = 1;
  UpdateAttributeNameClass();
  extraNameChars_.Assign(text);
  vectorNames_ = 0;
}

void XmlParser::UpdateAttributeNameClass() {
  for (int c = 0; c < 256; ++c) {
    const bool stop = spaceClass_[c] != 0 || c == '=' || c == '/' || c == '>';
    attributeNameClass_[c] = stop ? kEndsAttributeName : (nameClass_[c] != 0 ? 0 : kNotInName);
  }
}

void XmlParser::SetAllowLeadingDigit(int on) {
  for (int c = '0'; c <= '9'; ++c) nameStartClass_[c] = on ? 1 : 0;
  allowLeadingDigit_ = on ? 1 : 0;
}

const char* XmlParser::StandardErrorText(int code) {
  switch (code) {
    case kOutOfMemory: return "Out of memory.";
    case kUnbalancedTag: return "Unbalanced element tag.";
    case kUnknownElementPrefix: return "Unknown element prefix (can't find namespace).";
    case kUnknownAttributePrefix: return "Unknown attribute prefix (can't find namespace).";
    case kInvalidMarkup: return "Invalid XML markup.";
    case kInvalidEndState: return "Invalid end state for parser.";
    case kUnbalancedDocument: return "Document contains unbalanced elements.";
    case kInvalidXPath: return "Invalid XPath.";
    case kNoSuchChild: return "No such child.";
    case kTopElementMismatch: return "Top element does not match start of path.";
    case kDomUnavailable: return "DOM tree unavailable (set BuildDOM to TRUE and reparse).";
    case kMoreThanOneRoot: return "Invalid XML: the document has more than one root element.";
    case kTextOutsideRoot: return "Invalid XML: the document contains text outside the root element.";
    case kTooDeep: return "The document nests deeper than 256 levels.";
    case kSubtreeUnavailable: return "Subtree not available unless KeepOriginalText is set.";
    default: return "xmlpimpl: unknown error";
  }
}

int XmlParser::SetError(int code, const char* text) {
  errorText_.Assign(text ? text : "");
  return code;
}

int XmlParser::SetErrorCode(int code) { return SetError(code, StandardErrorText(code)); }

void XmlParser::AppendError(const char* text) { errorText_.AppendText(text ? text : ""); }

}  // namespace velquor
