// MimeEngine's decode actions: the message header block, the message and
// part headers, the boundary walk that records where each part's body lies,
// and the later decoding of one body into memory or into a temporary file.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "codec/encodings/codec_functions.h"
#include "codec/mime/mime_engine.h"
#include "codec/streams/buffered_user_codec_stream.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/temp_file.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"

namespace velquor {

namespace {

constexpr int kHeaderLineLimit = 2046;
constexpr int kBodyLineLimit = 2047;
constexpr int kCopyBlock = 16384;
constexpr int64_t kMaxDecodedSize = int64_t{1} << 31;
constexpr char kUnknownType[] = "Unknown MIME type.";
constexpr char kTempFileText[] = "Could not create a temporary file to decode the data";
constexpr char kReadMessageText[] = "Can't read from Message file";

bool IsBlankLine(const char* line, int n) {
  return (n == 1 && line[0] == '\n') || (n == 2 && line[0] == '\r' && line[1] == '\n');
}

// Appends one piece of a line read from a message: a piece that ends the
// line gets CR LF as its line end (in place of LF or CR LF), any other piece
// (of a line longer than one read) is appended as it is. 0 or 200.
int AppendLinePiece(ByteString& block, const char* line, int n) {
  if (n == 0 || line[n - 1] != '\n') return block.AppendBytes(line, n) == kOk ? kOk : kOutOfMemory;
  int keep = n - 1;
  if (keep > 0 && line[keep - 1] == '\r') --keep;
  // A CR that ended the previous piece already stands in the block.
  if (keep == 0 && n == 1 && block.EndsWith("\r")) return block.AppendChar('\n') == kOk ? kOk : kOutOfMemory;
  if (block.AppendBytes(line, keep) != kOk || block.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  return kOk;
}

// The main value, then "; " and the parameter part when there is one.
int JoinValue(ByteString& out, const char* value, const char* params) {
  if (out.Assign(value) != kOk) return kOutOfMemory;
  if (*params != 0 && (out.AppendBytes("; ", 2) != kOk || out.AppendText(params) != kOk)) return kOutOfMemory;
  return kOk;
}

// What a line at the start of a line of the multipart body is.
enum class LineKind { kBody, kDelimiter, kClose, kMaybeDelimiter };

// A delimiter line is "--" and the boundary, then "--" for the closing one,
// then only blanks and tabs up to the line end (or the end of the data).
// kMaybeDelimiter: such a line whose piece (cut: more of the line follows)
// ends in blanks before its line end, so the next pieces decide.
LineKind ClassifyLine(const char* line, int n, const ByteString& boundary, bool cut) {
  const int b = boundary.Length();
  if (n < 2 + b || line[0] != '-' || line[1] != '-' || std::memcmp(line + 2, boundary.Data(), static_cast<std::size_t>(b)) != 0) {
    return LineKind::kBody;
  }
  int i = 2 + b;
  LineKind kind = LineKind::kDelimiter;
  if (i + 1 < n && line[i] == '-' && line[i + 1] == '-') {
    kind = LineKind::kClose;
    i += 2;
  }
  while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == n) return cut ? LineKind::kMaybeDelimiter : kind;
  if ((line[i] == '\n' && i + 1 == n) || (line[i] == '\r' && i + 2 == n && line[i + 1] == '\n')) return kind;
  if (line[i] == '\r' && i + 1 == n) return cut ? LineKind::kMaybeDelimiter : kind;
  return LineKind::kBody;
}

// The value of a MIME-Version header without comments and blanks is "1.0".
bool IsVersionOne(const char* value) {
  ByteString bare;
  bool inComment = false;
  for (const char* p = value; *p != 0; ++p) {
    if (inComment) {
      if (*p == ')') inComment = false;
    } else if (*p == '(') {
      inComment = true;
    } else {
      bare.AppendChar(*p);
    }
  }
  bare.TrimAny(" \t\r\n");
  return bare.EqualsBytes("1.0", 3) != 0;
}

}  // namespace

int64_t MimeSizeEstimate(int encoding, int64_t encodedLength, int64_t unchanged) {
  const int64_t l = encodedLength;
  switch (encoding) {
    case kMime7Bit:
    case kMime8Bit:
    case kMimeBinary:
      return l;
    case kMimeQuotedPrintable: {
      const int64_t e = 16 * l / 15;
      return e < 1024 ? 1023 : e;
    }
    case kMimeBase64:
      return 3 * l / 4 + 10;
    case kMimeUuencode:
      return ((45 * l / 46) * 3) / 4 + 1;
    default:
      return unchanged;
  }
}

void MimeEngine::OnProgress(void* context, int percent) {
  MimeEngine& e = *static_cast<MimeEngine*>(context);
  const int count = e.parts.Count();
  if ((e.progressAction_ == kMimeEncodeFile || e.progressAction_ == kMimeEncodeString) && count > 0) {
    percent = e.currentPartIndex * 100 / count + percent / count;
  }
  e.FireProgress(percent);
}

int MimeEngine::DecodeFromStream(DataStream* stream) {
  if (running_) return RefuseAsBusy();
  if (stream == nullptr) {
    decodeInputStream = nullptr;
    return kOk;
  }
  if (!stream->CanSeek()) return SetError(kMimeStreamNotSeekable, "InputStream must have seeking enabled.");
  decodeInputStream = stream;
  return PerformAction(kMimeDecodeStream);
}

int MimeEngine::EncodeToStream(DataStream* stream) {
  if (running_) return RefuseAsBusy();
  encodeOutputStream = stream;
  if (stream == nullptr) return kOk;
  return PerformAction(kMimeEncodeStream);
}

int MimeEngine::PerformAction(int action) {
  if (running_) return RefuseAsBusy();
  ClearLastError();
  switch (action) {
    case kMimeDecodeFile:
    case kMimeDecodeString:
    case kMimeDecodeStream:
    case kMimeEncodeFile:
    case kMimeEncodeString:
    case kMimeEncodeStream: {
      const bool decode = action == kMimeDecodeFile || action == kMimeDecodeString || action == kMimeDecodeStream;
      return RunUnlessBusy(running_, [&] { return decode ? Decode(action) : Encode(action); });
    }
    case kMimeResetData:
      Boundary.Clear();
      ContentType.Clear();
      ContentTypeAttr.Clear();
      Message.Clear();
      MessageHeadersString.Clear();
      headersFromMessage_ = decodedSinglePart_ = false;
      return parts.Resize(0);
    default:
      return kOk;
  }
}

int MimeEngine::Decode(int action) {
  decodeSourceKind = static_cast<uint8_t>(action);
  progressAction_ = action;
  FileCodecStream fileSource(nullptr, 0, 0, OnProgress, this, 1);
  MemoryCodecStream textSource(Message.MutableData(), Message.Length(), action == kMimeDecodeString ? OnProgress : nullptr,
                               this, 1);
  BufferedUserCodecStream streamSource(decodeInputStream, false);
  CodecStream* source = &textSource;
  streamStart_ = 0;
  if (action == kMimeDecodeFile) {
    const int rc = fileSource.Open(Message.Data(), O_RDONLY, 1, 0);
    if (rc != kOk) return SetError(rc, CodecFunctions::ErrorText(rc));
    source = &fileSource;
  } else if (action == kMimeDecodeStream) {
    if (decodeInputStream == nullptr) return kOk;
    const int64_t at = decodeInputStream->Seek(0, SEEK_CUR);
    streamStart_ = at > 0 ? at : 0;
    source = &streamSource;
  }
  if (parts.Resize(0) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  Boundary.Clear();
  decodedSinglePart_ = false;
  // Headers that an earlier decode read from its message belong to that
  // message: this one is read with its own. Headers the host set describe
  // the body it holds and are kept.
  if (headersFromMessage_) MessageHeadersString.Clear();
  int rc = kOk;
  if (MessageHeadersString.IsEmpty()) {
    ContentType.Clear();
    ContentTypeAttr.Clear();
    headersFromMessage_ = true;
    rc = ReadHeaderBlock(*source);
  }
  bool sawVersion = false;
  if (rc == kOk) rc = InterpretMessageHeaders(sawVersion);
  if (rc == kOk && RequireVersionHeader != 0 && !sawVersion) rc = SetError(kMimeUnknownType, kUnknownType);
  if (rc != kOk) return rc;
  if (Boundary.IsEmpty()) {
    if (parts.Count() == 0) {
      MimePart* part = parts.AppendNew();
      if (part == nullptr) return SetOutOfMemoryText(kOutOfMemory);
      if (part->contentType.CopyFrom(ContentType) != kOk || part->contentTypeParams.CopyFrom(ContentTypeAttr) != kOk) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
      rc = TakeParameter(ContentTypeAttr.Data(), "name", part->name);
      if (rc != kOk) return SetOutOfMemoryText(rc);
    }
    if (parts.Count() != 1) return SetError(kMimeNoBoundary, "No MIME-boundary found");
    MimePart* part = PartSlot(0);
    if (part == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    const int64_t total = action == kMimeDecodeStream ? decodeInputStream->GetLength() - streamStart_ : source->Size();
    part->bodyOffset = source->Position();
    part->bodyLength = total > part->bodyOffset ? total - part->bodyOffset : 0;
    part->bodyEncoding = part->encoding;
    part->size = MimeSizeEstimate(part->encoding, part->bodyLength, part->size);
    decodedSinglePart_ = true;
    return kOk;
  }
  return WalkMultipart(*source, streamStart_);
}

int MimeEngine::AppendHeaderPiece(ByteString& block, const char* line, int n) {
  if (AppendLinePiece(block, line, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (block.Length() > VELQUOR_MIME_MAX_HEADER_BLOCK) {
    return SetError(kMimeHeadersTooLong, "A header block is longer than 16777216 bytes.");
  }
  return kOk;
}

int MimeEngine::ReadHeaderBlock(CodecStream& source) {
  char line[kHeaderLineLimit + 2];
  bool lineStart = true;
  for (;;) {
    const int n = source.ReadLine(line, kHeaderLineLimit + 1);
    if (n <= 0) break;
    if (lineStart && IsBlankLine(line, n)) break;
    // A line longer than one read comes in pieces; only the last has the LF.
    lineStart = line[n - 1] == '\n';
    const int rc = AppendHeaderPiece(MessageHeadersString, line, n);
    if (rc != kOk) return rc;
  }
  // The last line of the data gets a line end of its own.
  if (!lineStart && MessageHeadersString.AppendBytes("\r\n", 2) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const int rc = source.TakeError();
  return rc == kOk ? kOk : SetError(rc, CodecFunctions::ErrorText(rc));
}

int MimeEngine::TakeParameter(const char* params, const char* name, EncodedWordText& target, bool* found) {
  ByteString value;
  bool have = false;
  bool extended = false;
  int rc = FindMimeParameter(params, name, CodePage, value, have, extended);
  if (found != nullptr) *found = have;
  if (rc != kOk || !have) return rc;
  // An RFC 2231 value is decoded already; a plain one may hold encoded words.
  if (extended) return target.Assign(value.Data(), value.Length()) == kOk ? kOk : kOutOfMemory;
  return target.AssignDecodedWords(value.Data(), CodePage);
}

int MimeEngine::TakeDisposition(MimePart& part, const char* main, const char* params) {
  if (part.contentDisposition.Assign(main) != kOk || part.contentDispositionParams.Assign(params) != kOk) {
    return kOutOfMemory;
  }
  bool found = false;
  int rc = TakeParameter(params, "filename", part.fileName, &found);
  if (rc == kOk && found && SanitizeFilename != 0) SanitizeFileName(part.fileName);
  if (rc == kOk) rc = TakeParameter(params, "name", part.name);
  return rc;
}

int MimeEngine::InterpretMessageHeaders(bool& sawVersion) {
  CharsetString work;
  if (work.CopyFrom(MessageHeadersString) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  ByteString rebuilt;
  ByteString value;
  char* block = work.MutableData();
  int count = 0;
  for (;;) {
    char* main = nullptr;
    char* params = nullptr;
    char* rest = nullptr;
    if (ParseNextHeader(block, &main, &params, &rest) == 0) break;
    if (JoinValue(value, main, params) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (DecodeMessageHeaders != 0) {
      const int rc = CharsetConverter::DecodeEncodedWords(value, CodePage);
      if (rc != kOk) return SetOutOfMemoryText(rc);
      if ((count > 0 && rebuilt.AppendBytes("\r\n", 2) != kOk) || rebuilt.AppendText(block) != kOk ||
          rebuilt.AppendBytes(": ", 2) != kOk || rebuilt.AppendString(value) != kOk) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
    }
    ByteString name;
    if (name.Assign(block) != kOk || name.TrimAny(" ") != kOk) return SetOutOfMemoryText(kOutOfMemory);
    FireHeader(0, name.Data(), value.MutableData(), value.Length());
    ++count;
    block = rest;
    MimePart* part0 = nullptr;
    // Content-Transfer-Encoding and Content-Disposition describe the single part.
    auto singlePart = [&]() -> int {
      if (parts.Count() == 0 && parts.Resize(1) != kOk) return kOutOfMemory;
      part0 = PartSlot(0);
      if (part0 == nullptr || part0->contentType.CopyFrom(ContentType) != kOk ||
          part0->contentTypeParams.CopyFrom(ContentTypeAttr) != kOk) {
        return kOutOfMemory;
      }
      return kOk;
    };
    int rc = kOk;
    if (name.EqualsIgnoreCase("MIME-Version")) {
      if (RequireVersionHeader != 0 && !IsVersionOne(main)) return SetError(kMimeUnknownType, kUnknownType);
      sawVersion = true;
    } else if (name.EqualsIgnoreCase("Content-Type")) {
      if (parts.Count() == 1) {
        MimePart* p = PartSlot(0);
        if (p == nullptr || p->contentType.Assign(main) != kOk || p->contentTypeParams.Assign(params) != kOk) {
          rc = kOutOfMemory;
        }
      }
      if (ContentType.Assign(main) != kOk || ContentTypeAttr.Assign(params) != kOk) rc = kOutOfMemory;
      // The boundary parameter by its whole name, blanks around '=' or not.
      ByteString boundary;
      bool found = false;
      bool extended = false;
      if (rc == kOk) rc = FindMimeParameter(params, "boundary", CodePage, boundary, found, extended);
      if (rc == kOk && found) rc = SetBoundary(boundary.Data());
    } else if (name.EqualsIgnoreCase("Content-Transfer-Encoding")) {
      rc = singlePart();
      if (rc == kOk) rc = TakeParameter(ContentTypeAttr.Data(), "name", part0->name);
      if (rc == kOk) part0->encoding = ClassifyTransferEncoding(main);
    } else if (name.EqualsIgnoreCase("Content-Disposition")) {
      rc = singlePart();
      if (rc == kOk) rc = TakeDisposition(*part0, main, params);
    }
    if (rc != kOk) return SetOutOfMemoryText(rc);
  }
  if (DecodeMessageHeaders != 0 && MessageHeadersString.CopyFrom(rebuilt) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

int MimeEngine::InterpretPartHeaders(MimePart& part) {
  CharsetString work;
  if (work.CopyFrom(part.headers) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  ByteString value;
  char* block = work.MutableData();
  for (;;) {
    char* main = nullptr;
    char* params = nullptr;
    char* rest = nullptr;
    if (ParseNextHeader(block, &main, &params, &rest) == 0) break;
    if (JoinValue(value, main, params) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    ByteString name;
    if (name.Assign(block) != kOk || name.TrimAny(" ") != kOk) return SetOutOfMemoryText(kOutOfMemory);
    FireHeader(0, name.Data(), value.MutableData(), value.Length());
    block = rest;
    int rc = kOk;
    const bool isType = name.EqualsIgnoreCase("Content-Type") != 0;
    const bool isDisposition = name.EqualsIgnoreCase("Content-Disposition") != 0;
    if (isType || isDisposition) {
      // RFC 2231 parameters are written back decoded, as plain quoted ones.
      ByteString expanded;
      bool rewritten = false;
      rc = ExpandRfc2231Params(params, expanded, CodePage, rewritten, nullptr, nullptr);
      if (rc == kOk && isType) {
        if (part.contentType.Assign(main) != kOk) rc = kOutOfMemory;
        if (rc == kOk) rc = TakeParameter(params, "name", part.name);
        if (rc == kOk && (rewritten ? part.contentTypeParams.CopyFrom(expanded) : part.contentTypeParams.Assign(params)) != kOk) {
          rc = kOutOfMemory;
        }
      } else if (rc == kOk) {
        rc = TakeDisposition(part, main, params);
        if (rc == kOk && rewritten && part.contentDispositionParams.CopyFrom(expanded) != kOk) rc = kOutOfMemory;
      }
    } else if (name.EqualsIgnoreCase("Content-Transfer-Encoding")) {
      part.encoding = ClassifyTransferEncoding(main);
    } else if (name.EqualsIgnoreCase("Content-Id")) {
      if (part.contentId.Assign(main) != kOk) rc = kOutOfMemory;
    }
    if (rc != kOk) return SetOutOfMemoryText(rc);
  }
  return kOk;
}

int MimeEngine::WalkMultipart(CodecStream& source, int64_t) {
  enum class State { kPreamble, kHeaders, kBody };
  if (parts.Resize(0) != kOk || parts.Resize(1) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  State state = State::kPreamble;
  MimePart* current = nullptr;
  bool first = true;
  int64_t bodyBytes = 0;
  char lastTwo[2] = {0, 0};  // the last two body bytes
  constexpr int kRead = kBodyLineLimit + 1;
  char line[kRead + 1];
  bool lineStart = true;
  bool headerLineStart = true;
  // The pieces of a line that may still be a delimiter, kept until the line
  // shows what it is.
  ByteString pending;

  // A line, or a piece of one, that is not a delimiter.
  auto content = [&](const char* bytes, int n, bool atStart) -> int {
    switch (state) {
      case State::kPreamble:
        break;
      case State::kHeaders:
        if (atStart && IsBlankLine(bytes, n)) {
          current->bodyOffset = source.Position();
          const int rc = InterpretPartHeaders(*current);
          if (rc != kOk) return rc;
          state = State::kBody;
          bodyBytes = 0;
          lastTwo[0] = lastTwo[1] = 0;
          break;
        }
        headerLineStart = bytes[n - 1] == '\n';
        return AppendHeaderPiece(current->headers, bytes, n);
      case State::kBody:
        bodyBytes += n;
        lastTwo[0] = n >= 2 ? bytes[n - 2] : lastTwo[1];
        lastTwo[1] = bytes[n - 1];
        break;
    }
    return kOk;
  };

  auto close = [&]() -> int {
    if (current == nullptr) return kOk;
    if (state == State::kHeaders) {
      // The part ended inside its headers: no body.
      if (!headerLineStart && current->headers.AppendBytes("\r\n", 2) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      current->bodyOffset = source.Position();
      const int rc = InterpretPartHeaders(*current);
      if (rc != kOk) return rc;
      bodyBytes = 0;
    }
    // The line end before the boundary belongs to the boundary.
    int64_t end = 0;
    if (bodyBytes >= 2 && lastTwo[0] == '\r' && lastTwo[1] == '\n') {
      end = 2;
    } else if (bodyBytes >= 1 && (lastTwo[1] == '\r' || lastTwo[1] == '\n')) {
      end = 1;
    }
    current->bodyLength = bodyBytes - end;
    current->bodyEncoding = current->encoding;
    current->size = MimeSizeEstimate(current->encoding, current->bodyLength, current->size);
    current = nullptr;
    return kOk;
  };

  // A delimiter line: closes the open part; true for the closing one, which ends the walk.
  auto delimiter = [&](LineKind kind, bool& done) -> int {
    int rc = close();
    if (rc != kOk) return rc;
    if (kind == LineKind::kClose) {
      done = true;
      return kOk;
    }
    if (first) {
      current = PartSlot(0);
      first = false;
    } else if (parts.Count() >= VELQUOR_MIME_MAX_PARTS) {
      return SetError(kMimeTooMany, kMimeTooManyPartsText);
    } else {
      current = parts.AppendNew();
    }
    if (current == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    state = State::kHeaders;
    headerLineStart = true;
    return kOk;
  };

  bool done = false;
  for (;;) {
    const int n = source.ReadLine(line, kRead);
    if (n <= 0) break;
    const bool atStart = lineStart;
    lineStart = line[n - 1] == '\n';
    // A piece that filled the read (some streams give one byte less) and has
    // no line end: more of the line may follow.
    const bool cut = n >= kRead - 1 && !lineStart;
    int rc = kOk;
    if (!pending.IsEmpty()) {
      // More of a line that began as a delimiter: blanks keep it one, a line
      // end makes it one, anything else makes it content.
      int i = 0;
      while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i == n && cut) {
        if (pending.AppendBytes(line, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
        continue;
      }
      const bool end = i == n ? true
                              : (line[i] == '\n' && i + 1 == n) ||
                                    (line[i] == '\r' && ((i + 2 == n && line[i + 1] == '\n') || (i + 1 == n && !cut)));
      const LineKind kind = ClassifyLine(pending.Data(), pending.Length(), Boundary, false);
      ByteString held;
      held.CopyFrom(pending);
      pending.Clear();
      if (end) {
        rc = delimiter(kind, done);
      } else {
        rc = content(held.Data(), held.Length(), true);
        if (rc == kOk) rc = content(line, n, false);
      }
      if (rc != kOk) return rc;
      if (done) return kOk;
      continue;
    }
    const LineKind kind = atStart ? ClassifyLine(line, n, Boundary, cut) : LineKind::kBody;
    if (kind == LineKind::kMaybeDelimiter) {
      if (pending.Assign(line, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      continue;
    }
    rc = kind == LineKind::kBody ? content(line, n, atStart) : delimiter(kind, done);
    if (rc != kOk) return rc;
    if (done) return kOk;
  }
  if (!pending.IsEmpty()) {
    // The data ended in the blanks after a delimiter.
    const int rc = delimiter(ClassifyLine(pending.Data(), pending.Length(), Boundary, false), done);
    if (rc != kOk || done) return rc;
  }
  const int rc = source.TakeError();
  if (rc != kOk) return SetError(rc, CodecFunctions::ErrorText(rc));
  if (AllowMissingBoundary == 0) return SetError(kMimeNoBoundary, "Could not find final boundary.");
  return close();
}

// ---- Part bodies ---------------------------------------------------------------

int MimeEngine::OpenPartBody(MimePart& part, CodecStream*& source, ByteString& tempName) {
  source = nullptr;
  tempName.Clear();
  const int64_t offset = part.bodyOffset < 0 ? 0 : part.bodyOffset;
  int64_t length = part.bodyLength < 0 ? 0 : part.bodyLength;
  if (decodeSourceKind != kMimeSourceFile && decodeSourceKind != kMimeSourceStream) {
    // The body in Message itself; a message changed since the decode may be shorter.
    const int64_t have = Message.Length();
    const int64_t start = offset < have ? offset : have;
    if (length > have - start) length = have - start;
    source = new (std::nothrow) MemoryCodecStream(Message.MutableData() + start, length);
    return source != nullptr ? kOk : SetOutOfMemoryText(kOutOfMemory);
  }
  FileHandle in;
  if (decodeSourceKind == kMimeSourceFile) {
    if (in.OpenForRead(Message.Data(), offset) != kOk) return SetError(kMimeReadMessage, kReadMessageText);
  } else if (decodeInputStream == nullptr || decodeInputStream->Seek(streamStart_ + offset, SEEK_SET) < 0) {
    return SetError(kMimeReadMessage, kReadMessageText);
  }
  // The body is copied into a temporary file of our own (created exclusively,
  // mode 0600) that the decoder then reads.
  FileHandle copy;
  if (CreateTempFile(copy, tempName, "mim1", TempFilePath.IsEmpty() ? nullptr : TempFilePath.Data()) != kOk) {
    tempName.Clear();
    return SetError(kMimeTempFile, kTempFileText);
  }
  std::unique_ptr<char[]> block(new (std::nothrow) char[kCopyBlock]);
  if (!block) return SetOutOfMemoryText(kOutOfMemory);
  int rc = kOk;
  while (length > 0 && rc == kOk) {
    const int want = length < kCopyBlock ? static_cast<int>(length) : kCopyBlock;
    int got = 0;
    if (decodeSourceKind == kMimeSourceFile) {
      if (in.ReadSome(block.get(), want, got) != kOk) got = -1;
    } else {
      got = decodeInputStream->Read(block.get(), want);
    }
    if (got < 0) rc = SetError(kMimeReadMessage, kReadMessageText);
    if (got <= 0) break;
    if (copy.Write(block.get(), got) != kOk) rc = SetError(kMimeTempFile, kTempFileText);
    length -= got;
  }
  copy.Close();
  if (rc != kOk) return rc;
  auto* file = new (std::nothrow) FileCodecStream(nullptr, 0, 0);
  if (file == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  rc = file->Open(tempName.Data(), O_RDONLY, 1, 0);
  if (rc != kOk) {
    delete file;
    return SetError(rc, CodecFunctions::ErrorText(rc));
  }
  source = file;
  return kOk;
}

int MimeEngine::DecodePartBody(int code, CodecStream& source, CodecStream& sink) {
  int rc = kOk;
  switch (code) {
    case kMime7Bit:
    case kMime8Bit:
    case kMimeBinary:
      rc = CopyBody(source, sink);
      break;
    case kMimeQuotedPrintable:
      // Hard line breaks stay as the message has them (CR LF or LF), as the
      // other bodies keep theirs.
      sink.SetBinary(1);
      source.SetBinary(1);
      rc = CodecFunctions::QuotedPrintableDecode(source, sink, IgnoreInvalidQPEncoding, 1);
      break;
    case kMimeBase64:
      rc = CodecFunctions::Base64Decode(source, sink, 1, 0);
      break;
    case kMimeUuencode: {
      char mode[12] = {0};
      rc = CodecFunctions::UuDecode(source, sink, nullptr, nullptr, 0, mode, 1);
      break;
    }
    default:
      break;
  }
  if (rc != kOk) {
    // Every failure has a text; the decoders' own -1 has none of its own.
    const char* text = CodecFunctions::ErrorText(rc);
    if (*text == 0) text = code == kMimeQuotedPrintable ? "Invalid quoted-printable data." : "The body could not be decoded.";
    SetLastErrorText(text);
  }
  return rc;
}

int MimeEngine::GetPartDecodedString(int i, const char*& data, int& length) {
  data = "";
  length = 0;
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (part->decodedContent.IsEmpty() && part->bodyLength > 0) {
    CodecStream* source = nullptr;
    ByteString tempName;
    int rc = OpenPartBody(*part, source, tempName);
    // The estimate bounds the decoded size of every encoding, so the bytes
    // go straight into a block of that size.
    const int64_t estimate = MimeSizeEstimate(part->bodyEncoding, part->bodyLength, 0);
    if (rc == kOk && estimate >= kMaxDecodedSize) rc = SetError(kMimeReadMessage, "The file size too big(>0x7FFFFFFF).");
    if (rc == kOk && part->decodedContent.Resize(static_cast<int>(estimate)) != kOk) rc = SetOutOfMemoryText(kOutOfMemory);
    if (rc == kOk) {
      MemoryCodecStream sink(part->decodedContent.MutableData(), estimate);
      rc = DecodePartBody(part->bodyEncoding, *source, sink);
      // A failed decode keeps nothing, so that the next read fails alike.
      part->decodedContent.Resize(rc == kOk ? static_cast<int>(sink.Position()) : 0);
      if (rc == kOk) part->size = part->decodedContent.Length();
    }
    delete source;
    if (!tempName.IsEmpty()) unlink(tempName.Data());
    lastErrorCode = rc;
    if (rc != kOk) return rc;
  }
  data = part->decodedContent.Data();
  length = part->decodedContent.Length();
  return kOk;
}

const char* MimeEngine::GetPartDecodedFile(int i) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) {
    lastErrorCode = code;
    return "";
  }
  if (!part->decodedFile.IsEmpty()) return part->decodedFile.Data();
  // Bytes the part holds (set by the host, or read) are its content, which
  // an encode after this takes from the file: the body in the message is
  // decoded only for a part that holds none.
  const ByteString& held = part->decodedContent;
  CodecStream* source = nullptr;
  ByteString tempName;
  ByteString outName;
  int rc = held.IsEmpty() ? OpenPartBody(*part, source, tempName) : kOk;
  if (rc == kOk) {
    // The decoded file is a fresh temporary file: never a name from the message.
    FileHandle made;
    if (CreateTempFile(made, outName, "mim2", TempFilePath.IsEmpty() ? nullptr : TempFilePath.Data()) != kOk) {
      outName.Clear();
      rc = SetError(kMimeTempFile, kTempFileText);
    }
    made.Close();
  }
  if (rc == kOk) {
    FileCodecStream sink(nullptr, 1, 0);
    rc = sink.Open(outName.Data(), O_WRONLY | O_CREAT | O_TRUNC, 1, 0);
    if (rc != kOk) {
      SetLastErrorText(CodecFunctions::ErrorText(rc));
    } else {
      if (held.IsEmpty()) {
        rc = DecodePartBody(part->bodyEncoding, *source, sink);
      } else {
        sink.WriteString(held.Data(), held.Length());  // a failed write is recorded: Close reports it
      }
      const int closed = sink.Close();
      if (rc == kOk && closed != kOk) rc = SetError(closed, CodecFunctions::ErrorText(closed));
      if (rc == kOk && sink.Position() >= kMaxDecodedSize) {
        rc = SetError(kMimeReadMessage, "The file size too big(>0x7FFFFFFF).");
      }
      if (rc == kOk) part->size = sink.Position();
    }
  }
  delete source;
  if (!tempName.IsEmpty()) unlink(tempName.Data());
  lastErrorCode = rc;
  if (rc != kOk) {
    // A failed decode leaves no file behind to be taken for the content.
    if (!outName.IsEmpty()) unlink(outName.Data());
    return "";
  }
  if (part->decodedFile.CopyFrom(outName) != kOk || madeFiles_.AppendText(outName.Data()) != kOk) {
    unlink(outName.Data());
    part->decodedFile.Clear();
    lastErrorCode = SetOutOfMemoryText(kOutOfMemory);
    return "";
  }
  return part->decodedFile.Data();
}

}  // namespace velquor
