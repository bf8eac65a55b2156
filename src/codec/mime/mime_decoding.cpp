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

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Appends a line read from a message with its line end made CR LF (a line
// cut short, or the last one without a line end, gets CR LF too).
int AppendLineCrLf(ByteString& block, const char* line, int n) {
  int keep = n;
  if (keep > 0 && line[keep - 1] == '\n') {
    --keep;
    if (keep > 0 && line[keep - 1] == '\r') --keep;
  }
  if (block.AppendBytes(line, keep) != kOk || block.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  return kOk;
}

bool IsBlankLine(const char* line, int n) {
  return (n == 1 && line[0] == '\n') || (n == 2 && line[0] == '\r' && line[1] == '\n');
}

// The main value, then "; " and the parameter part when there is one.
int JoinValue(ByteString& out, const char* value, const char* params) {
  if (out.Assign(value) != kOk) return kOutOfMemory;
  if (*params != 0 && (out.AppendBytes("; ", 2) != kOk || out.AppendText(params) != kOk)) return kOutOfMemory;
  return kOk;
}

// The unquoted parameter value that follows the match (a copy of the text
// after it, cut by ExtractParamValue).
int ValueAfter(const char* match, std::size_t skip, ByteString& out) {
  ByteString work;
  if (work.Assign(match + skip) != kOk) return kOutOfMemory;
  return out.Assign(ExtractParamValue(work.MutableData())) == kOk ? kOk : kOutOfMemory;
}

// The first "name=" of params not preceded by a letter (every one when last
// is set: the last wins); null when none.
const char* FindNameParameter(const char* params, bool last) {
  const char* found = nullptr;
  for (const char* p = FindNoCase(params, "name="); p != nullptr; p = FindNoCase(p + 5, "name=")) {
    if (p == params || !IsLetter(p[-1])) {
      found = p;
      if (!last) break;
    }
  }
  return found;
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
  if (stream == nullptr) {
    decodeInputStream = nullptr;
    return kOk;
  }
  if (!stream->CanSeek()) return SetError(kMimeStreamNotSeekable, "InputStream must have seeking enabled.");
  decodeInputStream = stream;
  return PerformAction(kMimeDecodeStream);
}

int MimeEngine::EncodeToStream(DataStream* stream) {
  encodeOutputStream = stream;
  if (stream == nullptr) return kOk;
  return PerformAction(kMimeEncodeStream);
}

int MimeEngine::PerformAction(int action) {
  ClearLastError();
  switch (action) {
    case kMimeDecodeFile:
    case kMimeDecodeString:
    case kMimeDecodeStream:
      return Decode(action);
    case kMimeEncodeFile:
    case kMimeEncodeString:
    case kMimeEncodeStream:
      return Encode(action);
    case kMimeResetData:
      Boundary.Clear();
      ContentType.Clear();
      ContentTypeAttr.Clear();
      Message.Clear();
      MessageHeadersString.Clear();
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
  int rc = kOk;
  if (MessageHeadersString.IsEmpty()) rc = ReadHeaderBlock(*source);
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
      if (const char* n = FindNameParameter(ContentTypeAttr.Data(), false); n != nullptr) {
        ByteString value;
        if (ValueAfter(n, 5, value) != kOk || part->name.AssignDecodedWords(value.Data(), CodePage) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
      }
    }
    if (parts.Count() != 1) return SetError(kMimeNoBoundary, "No MIME-boundary found");
    MimePart& part = *parts.At(0);
    const int64_t total = action == kMimeDecodeStream ? decodeInputStream->GetLength() - streamStart_ : source->Size();
    part.bodyOffset = source->Position();
    part.bodyLength = total > part.bodyOffset ? total - part.bodyOffset : 0;
    part.size = MimeSizeEstimate(part.encoding, part.bodyLength, part.size);
    return kOk;
  }
  return WalkMultipart(*source, streamStart_);
}

int MimeEngine::ReadHeaderBlock(CodecStream& source) {
  char line[kHeaderLineLimit + 2];
  bool lineStart = true;
  for (;;) {
    const int n = source.ReadLine(line, kHeaderLineLimit + 1);
    if (n <= 0) break;
    if (lineStart && IsBlankLine(line, n)) break;
    // A line longer than the limit comes in pieces; only the last has the LF.
    lineStart = line[n - 1] == '\n';
    if (AppendLineCrLf(MessageHeadersString, line, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  const int rc = source.TakeError();
  return rc == kOk ? kOk : SetError(rc, CodecFunctions::ErrorText(rc));
}

int MimeEngine::SetPartNameFrom(MimePart& part, const char* params, bool rewritten, bool firstOnly) {
  const char* n = firstOnly ? FindNoCase(params, "name=") : FindNameParameter(params, true);
  if (n == nullptr) return kOk;
  ByteString value;
  if (ValueAfter(n, 5, value) != kOk) return kOutOfMemory;
  if (rewritten) return part.name.Assign(value.Data(), value.Length()) == kOk ? kOk : kOutOfMemory;
  return part.name.AssignDecodedWords(value.Data(), CodePage);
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
      part0 = parts.At(0);
      if (part0->contentType.CopyFrom(ContentType) != kOk || part0->contentTypeParams.CopyFrom(ContentTypeAttr) != kOk) {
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
        MimePart& p = *parts.At(0);
        if (p.contentType.Assign(main) != kOk || p.contentTypeParams.Assign(params) != kOk) rc = kOutOfMemory;
      }
      if (ContentType.Assign(main) != kOk || ContentTypeAttr.Assign(params) != kOk) rc = kOutOfMemory;
      const char* b = FindNoCase(params, "boundary=");
      std::size_t skip = 9;
      if (b == nullptr && SpaceAroundBoundary != 0) {
        b = FindNoCase(params, "boundary =");
        skip = 10;
      }
      if (b != nullptr && rc == kOk) {
        if (SpaceAroundBoundary != 0) {
          while (b[skip] == ' ' || b[skip] == '\t') ++skip;
        }
        ByteString boundary;
        rc = ValueAfter(b, skip, boundary);
        if (rc == kOk) rc = SetBoundary(boundary.Data());
      }
    } else if (name.EqualsIgnoreCase("Content-Transfer-Encoding")) {
      rc = singlePart();
      if (rc == kOk) rc = SetPartNameFrom(*part0, ContentTypeAttr.Data(), false, false);
      if (rc == kOk) part0->encoding = ClassifyTransferEncoding(main);
    } else if (name.EqualsIgnoreCase("Content-Disposition")) {
      rc = singlePart();
      if (rc == kOk && (part0->contentDisposition.Assign(main) != kOk ||
                        part0->contentDispositionParams.Assign(params) != kOk)) {
        rc = kOutOfMemory;
      }
      if (const char* f = FindNoCase(params, "filename="); rc == kOk && f != nullptr) {
        ByteString fileName;
        rc = ValueAfter(f, 9, fileName);
        if (rc == kOk) rc = part0->fileName.AssignDecodedWords(fileName.Data(), CodePage);
        if (rc == kOk && SanitizeFilename != 0) SanitizeFileName(part0->fileName);
      }
      if (rc == kOk) rc = SetPartNameFrom(*part0, params, false, false);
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
      ByteString& kind = isType ? part.contentType : part.contentDisposition;
      ByteString& kindParams = isType ? part.contentTypeParams : part.contentDispositionParams;
      if (kind.Assign(main) != kOk || kindParams.Assign(params) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      ByteString expanded;
      bool rewritten = false;
      rc = ExpandRfc2231Params(params, expanded, CodePage, rewritten, nullptr, nullptr);
      if (rc != kOk) return SetOutOfMemoryText(rc);
      if (rewritten && kindParams.CopyFrom(expanded) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      const char* text = kindParams.Data();
      if (isDisposition) {
        if (const char* f = FindNoCase(text, "filename="); f != nullptr) {
          ByteString fileName;
          rc = ValueAfter(f, 9, fileName);
          if (rc == kOk) {
            rc = rewritten ? part.fileName.Assign(fileName.Data(), fileName.Length())
                           : part.fileName.AssignDecodedWords(fileName.Data(), CodePage);
          }
          if (rc == kOk && SanitizeFilename != 0) SanitizeFileName(part.fileName);
        }
      }
      // Content-Type: without RFC 2231 parameters the first "name=" anywhere names the part.
      if (rc == kOk) rc = SetPartNameFrom(part, text, rewritten, isType && !rewritten);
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
  char line[kBodyLineLimit + 2];
  bool lineStart = true;
  const char* boundary = Boundary.Data();
  const int boundaryLength = Boundary.Length();

  auto close = [&]() -> int {
    if (current == nullptr) return kOk;
    if (state == State::kHeaders) {
      // The part ended inside its headers: no body.
      current->bodyOffset = source.Position();
      const int rc = InterpretPartHeaders(*current);
      if (rc != kOk) return rc;
      bodyBytes = 0;
    }
    // The line end before the boundary belongs to the boundary.
    int64_t end = 0;
    if (bodyBytes >= 2 && lastTwo[0] == '\r' && lastTwo[1] == '\n') {
      end = 2;
    } else if (bodyBytes >= 1 && IsLineEnd(lastTwo[1])) {
      end = 1;
    }
    current->bodyLength = bodyBytes - end;
    current->size = MimeSizeEstimate(current->encoding, current->bodyLength, current->size);
    current = nullptr;
    return kOk;
  };

  for (;;) {
    const int64_t lineAt = source.Position();
    const int n = source.ReadLine(line, kBodyLineLimit + 1);
    if (n <= 0) break;
    const bool atStart = lineStart;
    lineStart = line[n - 1] == '\n';
    if (atStart && n >= 2 + boundaryLength && line[0] == '-' && line[1] == '-' &&
        std::memcmp(line + 2, boundary, static_cast<std::size_t>(boundaryLength)) == 0) {
      const char after = n > 2 + boundaryLength ? line[2 + boundaryLength] : 0;
      if (after == 0 || after == '\t' || after == '\n' || after == '\r' || after == ' ' || after == '-') {
        (void)lineAt;
        const int rc = close();
        if (rc != kOk) return rc;
        if (after == '-' && n > 3 + boundaryLength && line[3 + boundaryLength] == '-') return kOk;
        if (first) {
          current = parts.At(0);
          first = false;
        } else {
          current = parts.AppendNew();
          if (current == nullptr) return SetOutOfMemoryText(kOutOfMemory);
        }
        state = State::kHeaders;
        continue;
      }
    }
    switch (state) {
      case State::kPreamble:
        break;
      case State::kHeaders:
        if (atStart && IsBlankLine(line, n)) {
          current->bodyOffset = source.Position();
          const int rc = InterpretPartHeaders(*current);
          if (rc != kOk) return rc;
          state = State::kBody;
          bodyBytes = 0;
          lastTwo[0] = lastTwo[1] = 0;
        } else if (AppendLineCrLf(current->headers, line, n) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
        break;
      case State::kBody:
        bodyBytes += n;
        if (n >= 2) {
          lastTwo[0] = line[n - 2];
        } else {
          lastTwo[0] = lastTwo[1];
        }
        lastTwo[1] = line[n - 1];
        break;
    }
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
      sink.SetBinary(1);
      source.SetBinary(0);
      rc = CodecFunctions::QuotedPrintableDecode(source, sink, IgnoreInvalidQPEncoding);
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
  if (rc != kOk) SetLastErrorText(CodecFunctions::ErrorText(rc));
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
    const int64_t estimate = MimeSizeEstimate(part->encoding, part->bodyLength, 0);
    if (rc == kOk && estimate >= kMaxDecodedSize) rc = SetError(kMimeReadMessage, "The file size too big(>0x7FFFFFFF).");
    if (rc == kOk && part->decodedContent.Resize(static_cast<int>(estimate)) != kOk) rc = SetOutOfMemoryText(kOutOfMemory);
    if (rc == kOk) {
      MemoryCodecStream sink(part->decodedContent.MutableData(), estimate);
      rc = DecodePartBody(part->encoding, *source, sink);
      part->decodedContent.Resize(static_cast<int>(sink.Position()));
      part->size = part->decodedContent.Length();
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
  MimePart* part = PartAt(i);
  if (part == nullptr) return "";
  if (!part->decodedFile.IsEmpty()) return part->decodedFile.Data();
  CodecStream* source = nullptr;
  ByteString tempName;
  ByteString outName;
  int rc = OpenPartBody(*part, source, tempName);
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
      rc = DecodePartBody(part->encoding, *source, sink);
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
  if (part->decodedFile.CopyFrom(outName) != kOk) {
    lastErrorCode = SetOutOfMemoryText(kOutOfMemory);
    return "";
  }
  return part->decodedFile.Data();
}

}  // namespace velquor
