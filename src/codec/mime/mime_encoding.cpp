// MimeEngine's encode actions: the message headers (boundary, content type,
// MIME version) and the parts, each with its header block and its body in
// its transfer encoding, written into a file, into Message or into the
// caller's stream.
#include <fcntl.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "codec/encodings/codec_functions.h"
#include "codec/mime/boundary_watch.h"
#include "codec/mime/mime_engine.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/buffered_user_codec_stream.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "crypto/random_source.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

constexpr int kBoundaryRandomBytes = 12;
// A body that holds its generated boundary is written again with a new
// one, at most this many times.
constexpr int kBoundaryAttempts = 8;

// The sink of one part's body: passes every byte on to the message's sink
// and notes whether the boundary occurs in them.
class BoundaryWatchStream final : public CodecStream {
 public:
  BoundaryWatchStream(CodecStream& sink, const ByteString& boundary) : CodecStream(nullptr, nullptr, 0), sink_(sink) {
    SetBinary(sink.IsBinary());
    watch_.Reset(boundary);
  }
  int Open(const char*, int, int, int64_t) override { return 0; }
  int Read(void*, int) override { return 0; }
  int ReadLine(char*, int) override { return 0; }
  int PutChar(int byte) override {
    const char c = static_cast<char>(byte);
    watch_.See(&c, 1);
    return Passed(sink_.PutChar(byte));
  }
  int WriteString(const void* bytes, int length) override {
    if (bytes == nullptr) return 0;
    if (length == 0) length = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
    watch_.See(static_cast<const char*>(bytes), length);
    return Passed(sink_.WriteString(bytes, length));
  }
  int Flush() override { return Passed(sink_.Flush()); }
  bool Found() const { return watch_.Found(); }

 private:
  int Passed(int rc) { return rc != 0 ? Record(rc) : 0; }

  CodecStream& sink_;
  BoundaryWatch watch_;
};

// The name of the header that starts at line (up to its colon, blanks
// dropped); empty for a line that names none.
std::string_view HeaderName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// Calls visit(name, text) for each header of a block: text is its line with
// the folded lines that continue it and their line ends, as they stand.
template <class Visit>
void ForEachHeaderLine(const ByteString& block, Visit visit) {
  const std::string_view all(block.Data(), static_cast<std::size_t>(block.Length()));
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = at;
    do {
      const std::size_t lf = all.find('\n', end);
      end = lf == std::string_view::npos ? all.size() : lf + 1;
    } while (end < all.size() && (all[end] == ' ' || all[end] == '\t'));
    const std::string_view text = all.substr(at, end - at);
    visit(HeaderName(text), text);
    at = end;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Appends to out the headers of kept whose names no header of generated
// has, as they stand.
int AppendHeadersNotIn(const ByteString& kept, const ByteString& generated, ByteString& out) {
  int rc = kOk;
  ForEachHeaderLine(kept, [&](std::string_view name, std::string_view text) {
    bool replaced = false;
    if (!name.empty()) {
      ForEachHeaderLine(generated, [&](std::string_view other, std::string_view) { replaced |= SameName(name, other); });
    }
    if (!replaced && rc == kOk && out.AppendBytes(text.data(), static_cast<int>(text.size())) != kOk) rc = kOutOfMemory;
  });
  return rc;
}

}  // namespace

int MimeEngine::GenerateBoundary() {
  // Random bytes, so that a boundary can neither be guessed nor tell anything
  // about the process; the counter keeps two boundaries of one engine apart.
  uint8_t random[kBoundaryRandomBytes];
  RandomSource().Fill(random, 0, kBoundaryRandomBytes);
  ByteString text;
  if (text.AppendString(boundaryPrefix) != kOk || text.AppendText(".vqr.") != kOk ||
      text.AppendHex(random, kBoundaryRandomBytes) != kOk || text.AppendChar('.') != kOk ||
      text.AppendUInt(boundaryCounter) != kOk) {
    return kOutOfMemory;
  }
  ++boundaryCounter;
  return SetBoundary(text.Data());
}

int MimeEngine::BuildMessageHeaders() {
  ByteString kept;
  if (kept.CopyFrom(MessageHeadersString) != kOk || MessageHeadersString.Assign("MIME-Version: 1.0\r\n") != kOk) {
    return kOutOfMemory;
  }
  ByteString& h = MessageHeadersString;
  if (IsSinglePart()) {
    const MimePart* part0 = PartSlot(0);
    if (part0 == nullptr) return kOutOfMemory;
    const MimePart& part = *part0;
    if (ContentType.CopyFrom(part.contentType) != kOk || ContentTypeAttr.CopyFrom(part.contentTypeParams) != kOk ||
        h.AppendString(part.headers) != kOk) {
      return kOutOfMemory;
    }
    if (decodedSinglePart_) {
      // The headers of a decoded single part are its own: the lines written
      // here (the version, and the part's headers that the host set again)
      // take the place of the read ones of the same names, and the others
      // stay as they were read.
      ByteString written;
      if (!h.EndsWith("\r\n") && h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
      if (written.CopyFrom(h) != kOk || AppendHeadersNotIn(kept, written, h) != kOk) return kOutOfMemory;
      kept.Clear();
    }
  } else {
    if (ContentType.IsEmpty() && ContentType.Assign("multipart/mixed") != kOk) return kOutOfMemory;
    // The boundary as a quoted string ('"' and '\\' escaped).
    if (ContentTypeAttr.Assign("boundary=\"") != kOk) return kOutOfMemory;
    for (int i = 0; i < Boundary.Length(); ++i) {
      if ((Boundary[i] == '"' || Boundary[i] == '\\') && ContentTypeAttr.AppendChar('\\') != kOk) return kOutOfMemory;
      if (ContentTypeAttr.AppendChar(Boundary[i]) != kOk) return kOutOfMemory;
    }
    if (ContentTypeAttr.AppendChar('"') != kOk) return kOutOfMemory;
    if (h.AppendText("Content-Type: ") != kOk || h.AppendString(ContentType) != kOk || h.AppendBytes("; ", 2) != kOk ||
        h.AppendString(ContentTypeAttr) != kOk) {
      return kOutOfMemory;
    }
  }
  if (!kept.IsEmpty()) {
    if (!h.EndsWith("\r\n") && h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
    if (h.AppendString(kept) != kOk) return kOutOfMemory;
  }
  // The block has no final line end: the writer adds the blank line, and a
  // single-part header block would otherwise leave an empty line in the body.
  if (h.EndsWith("\r\n")) h.Resize(h.Length() - 2);
  return kOk;
}

int MimeEngine::WritePart(CodecStream& messageSink, int i, bool multipart, bool* holdsBoundary) {
  BoundaryWatchStream sink(messageSink, Boundary);
  MimePart* slot = PartSlot(i);
  if (slot == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  MimePart& part = *slot;
  const int count = parts.Count();
  const uint16_t step = static_cast<uint16_t>(100 / count);
  const CodecProgressCallback progress = OnProgress;
  int rc = kOk;
  if (multipart) {
    if (i > 0) rc = messageSink.WriteString("\r\n", 2);
    if (rc == kOk) rc = messageSink.WriteString("--", 2);
    if (rc == kOk) rc = messageSink.WriteString(Boundary.Data(), Boundary.Length());
    if (rc == kOk) rc = messageSink.WriteString("\r\n", 2);
    if (rc != kOk) return rc;
  }
  FileCodecStream fileSource(nullptr, 0, 0, progress, this, step);
  BufferedUserCodecStream streamSource(part.inputStream, false, progress, this, step);
  MemoryCodecStream memorySource(part.decodedContent.MutableData(), part.decodedContent.Length(), progress, this, step);
  CodecStream* source = &memorySource;
  if (!part.decodedFile.IsEmpty()) {
    rc = fileSource.Open(part.decodedFile.Data(), O_RDONLY, 1, 0);
    if (rc != kOk) return SetError(rc, CodecFunctions::ErrorText(rc));
    source = &fileSource;
  } else if (part.inputStream != nullptr) {
    source = &streamSource;
  }
  if (multipart) {
    if (part.headers.Length() > 0) rc = messageSink.WriteString(part.headers.Data(), part.headers.Length());
    if (rc == kOk) rc = messageSink.WriteString("\r\n", 2);
    if (rc != kOk) return rc;
  }
  switch (part.encoding) {
    case kMime7Bit:
    case kMime8Bit:
    case kMimeBinary:
      rc = CopyBody(*source, sink);
      break;
    case kMimeQuotedPrintable:
      source->SetBinary(1);
      rc = CodecFunctions::QuotedPrintableEncode(*source, sink, 0);
      break;
    case kMimeBase64:
      rc = CodecFunctions::Base64Encode(*source, sink, 0, 1, 1, 0);
      break;
    case kMimeUuencode: {
      // The begin line names the part's file (or its name): one line.
      ByteString name;
      if (name.CopyFrom(!part.fileName.IsEmpty() ? part.fileName : part.name) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      if (name.IsEmpty() && name.Assign("data") != kOk) return SetOutOfMemoryText(kOutOfMemory);
      for (int k = 0; k < name.Length(); ++k) {
        if (name[k] == '\r' || name[k] == '\n') name.MutableData()[k] = '_';
      }
      rc = CodecFunctions::UuEncode(*source, sink, name.CStr(), "644", 0, 0);
      break;
    }
    default:
      break;  // unknown codes get no body
  }
  if (holdsBoundary != nullptr && sink.Found()) *holdsBoundary = true;
  if (rc != kOk && lastErrorText.IsEmpty()) SetLastErrorText(CodecFunctions::ErrorText(rc));
  return rc;
}

int MimeEngine::WriteMessage(int action, bool& holdsBoundary) {
  const int count = parts.Count();
  if (BuildMessageHeaders() != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // With IncludeHeaders the headers are in the message itself, and a decode
  // of it reads them there.
  headersFromMessage_ = IncludeHeaders != 0;
  const bool multipart = !IsSinglePart();

  ByteString written;
  FileCodecStream fileSink(nullptr, 1, 0);
  BufferCodecStream stringSink(written);
  BufferedUserCodecStream streamSink(encodeOutputStream, false);
  CodecStream* sink = &stringSink;
  if (action == kMimeEncodeFile) {
    // The sink's buffer is sized to the parts' data, so that a large body
    // goes out in large writes.
    int64_t expected = 0;
    for (int i = 0; i < count; ++i) {
      if (const MimePart* part = PartSlot(i); part != nullptr) expected += part->size + part->headers.Length();
    }
    const int rc = fileSink.Open(Message.Data(), O_WRONLY | O_CREAT | O_TRUNC, 1, expected);
    if (rc != kOk) return SetError(rc, CodecFunctions::ErrorText(rc));
    sink = &fileSink;
  } else if (action == kMimeEncodeStream) {
    sink = &streamSink;
  }
  int rc = kOk;
  if (IncludeHeaders != 0) {
    rc = sink->WriteString(MessageHeadersString.Data(), MessageHeadersString.Length());
    if (rc == kOk) rc = sink->WriteString("\r\n\r\n", 4);
  }
  for (int i = 0; i < count && rc == kOk; ++i) {
    currentPartIndex = i;
    rc = WritePart(*sink, i, multipart, &holdsBoundary);
  }
  if (multipart) {
    // The closing boundary is written also after a failed part.
    int closing = sink->WriteString("\r\n--", 4);
    if (closing == kOk) closing = sink->WriteString(Boundary.Data(), Boundary.Length());
    if (closing == kOk) closing = sink->WriteString("--\r\n", 4);
    if (rc == kOk) rc = closing;
  }
  const int closed = sink->Close();
  if (rc == kOk) rc = closed;
  if (rc == kOk) rc = sink->TakeError();
  if (action == kMimeEncodeString && rc != kOutOfMemory) {
    if (Message.CopyFrom(written) != kOk) rc = kOutOfMemory;
  }
  return rc;
}

int MimeEngine::Encode(int action) {
  const int count = parts.Count();
  if (count == 0) return kOk;
  progressAction_ = action;
  // Bodies known only by their place in a decoded message are decoded first,
  // before the sink (which may be that same file or Message) is touched.
  for (int i = 0; i < count; ++i) {
    MimePart* slot = PartSlot(i);
    if (slot == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    MimePart& part = *slot;
    if (part.decodedContent.IsEmpty() && part.decodedFile.IsEmpty() && part.inputStream == nullptr &&
        part.bodyOffset >= 1 && part.bodyLength >= 1) {
      const char* data = nullptr;
      int length = 0;
      // A body that does not decode fails the encode, with the decoder's
      // code and text: written empty or cut, it would be lost.
      const int rc = GetPartDecodedString(i, data, length);
      if (rc != kOk) {
        ByteString text;
        if (text.CopyFrom(lastErrorText) != kOk) return SetOutOfMemoryText(kOutOfMemory);
        if (text.IsEmpty() && text.Assign(CodecFunctions::ErrorText(rc)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
        if (text.IsEmpty() && text.Assign("The body could not be decoded.") != kOk) return SetOutOfMemoryText(kOutOfMemory);
        return SetError(rc, text.CStr());
      }
    }
  }
  // A boundary made here must not occur in the data: a file or a text
  // holding it is written again with a new one. The host's own boundary,
  // and a caller's stream, which cannot be rewound, are written once.
  const bool generated = Boundary.IsEmpty();
  int rc = kOk;
  for (int attempt = 0; attempt < kBoundaryAttempts; ++attempt) {
    if (attempt > 0 || generated) {
      Boundary.Clear();
      if (GenerateBoundary() != kOk) return SetOutOfMemoryText(kOutOfMemory);
    }
    bool holdsBoundary = false;
    rc = WriteMessage(action, holdsBoundary);
    if (rc != kOk || !holdsBoundary || !generated || action == kMimeEncodeStream) break;
    if (attempt + 1 == kBoundaryAttempts) rc = SetError(kMimeNoBoundary, "No boundary could be found that the data does not hold.");
  }
  if (rc == kOutOfMemory) {
    return SetError(rc, "The size of the encoded string is larger than the maximum value (0x7FFFFFFF).");
  }
  if (rc != kOk && lastErrorText.IsEmpty()) SetLastErrorText(CodecFunctions::ErrorText(rc));
  return rc;
}

}  // namespace velquor
