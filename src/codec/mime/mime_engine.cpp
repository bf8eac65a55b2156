#include "codec/mime/mime_engine.h"

#include <unistd.h>

#include <cstring>
#include <iterator>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/codec_stream.h"
#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

constexpr int kMaxBoundary = 80;
constexpr char kInvalidPart[] = "Invalid PartIdx";
constexpr char kInvalidHeaderIndex[] = "Invalid message header index.";
constexpr char kLineBreakText[] = "A header value may not hold a line break.";

struct ExtensionRow {
  const char* extension;
  int encoding;
  const char* contentType;
};

constexpr ExtensionRow kExtensions[] = {
    {"txt", 1, "text/plain"},
    {"htm", 1, "text/html"},
    {"html", 1, "text/html"},
    {"gif", 2, "image/gif"},
    {"jpg", 2, "image/jpeg"},
    {"jpeg", 2, "image/jpeg"},
    {"png", 2, "image/png"},
    {"bmp", 2, "image/bmp"},
    {"pdf", 2, "application/pdf"},
    {"exe", 2, "application/octet-stream"},
    {"css", 1, "text/css"},
    {"tiff", 2, "image/tiff"},
    {"tif", 2, "image/tiff"},
    {"doc", 2, "application/msword"},
    {"avi", 2, "video/avi"},
    {"com", 2, "application/octet-stream"},
    {"mid", 2, "audio/midi"},
    {"midi", 2, "audio/midi"},
    {"mjpg", 2, "video/x-motion-jpeg"},
    {"mov", 2, "video/quicktime"},
    {"mp2", 2, "audio/mpeg"},
    {"mp3", 2, "audio/mpeg"},
    {"mpeg", 2, "video/mpeg"},
    {"mpg", 2, "video/mpeg"},
    {"ppt", 2, "application/mspowerpoint"},
    {"sgm", 1, "text/sgml"},
    {"sgml", 1, "text/sgml"},
    {"swf", 2, "application/x-shockwave-flash"},
    {"tar", 2, "application/x-tar"},
    {"wav", 2, "audio/wav"},
    {"zip", 2, "application/x-compressed"},
    {"wma", 2, "audio/x-ms-wma"},
    {"wmv", 2, "video/x-ms-wmv"},
    {"xml", 1, "text/xml"},
};
static_assert(std::size(kExtensions) == 34);

const ExtensionRow* FindExtension(const char* extension) {
  for (const ExtensionRow& row : kExtensions) {
    if (CompareNoCase(row.extension, extension) == 0) return &row;
  }
  return nullptr;
}

const char* TrueFalse(int value) { return value != 0 ? "True" : "False"; }

// One header of the list: its name, main value and parameter part.
struct ParsedHeader {
  const char* name;
  const char* value;
  const char* params;
};

// Walks the headers of text (copied into scratch), calling visit(index,
// header) for each until it returns false. The number of headers visited.
template <class Visit>
int WalkHeaders(CharsetString& scratch, const ByteString& text, bool withParams, Visit visit) {
  if (scratch.CopyFrom(text) != kOk) return 0;
  char* block = scratch.MutableData();
  int count = 0;
  for (;;) {
    char* value = nullptr;
    char* params = nullptr;
    char* rest = nullptr;
    if (ParseNextHeader(block, &value, withParams ? &params : nullptr, &rest) == 0) break;
    if (!visit(count, ParsedHeader{block, value, params != nullptr ? params : ""})) return count + 1;
    ++count;
    block = rest;
  }
  return count;
}

}  // namespace

MimeEngine::MimeEngine() {
  boundaryPrefix.Assign("--boundary");
  ResetErrorState();
}

MimeEngine::~MimeEngine() {
  for (int i = 0; i < madeFiles_.Count(); ++i) unlink(madeFiles_.Get(i));
}

bool HasBareLineBreak(const char* text) {
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    if (*p != '\r' && *p != '\n') continue;
    if (p[0] == '\r' && p[1] == '\n' && (p[2] == ' ' || p[2] == '\t')) {
      ++p;
      continue;
    }
    return true;
  }
  return false;
}

int MimeEngine::Store(ByteString& field, const char* text) {
  return field.Assign(text != nullptr ? text : "") == kOk ? kOk : kOutOfMemory;
}

int MimeEngine::StoreHeaderText(ByteString& field, const char* text) {
  if (HasBareLineBreak(text)) return SetError(kMimeLineBreak, kLineBreakText);
  return Store(field, text);
}

int MimeEngine::SetMessageHeadersString(const char* text) {
  headersFromMessage_ = false;
  return Store(MessageHeadersString, text);
}

int MimeEngine::SetBoundary(const char* text) {
  if (text == nullptr) text = "";
  if (HasBareLineBreak(text)) return SetError(kMimeLineBreak, kLineBreakText);
  const std::size_t n = std::strlen(text);
  return Boundary.Assign(text, static_cast<int>(n > kMaxBoundary ? kMaxBoundary : n)) == kOk ? kOk : kOutOfMemory;
}

int MimeEngine::SetMessage(const void* bytes, int length) {
  if (bytes == nullptr || length < 0) length = 0;
  return Message.Assign(bytes, length) == kOk ? kOk : kOutOfMemory;
}

// ---- Message header list -------------------------------------------------

int MimeEngine::GetMessageHeaderCount() {
  return WalkHeaders(headerScratch, MessageHeadersString, false, [](int, const ParsedHeader&) { return true; });
}

int MimeEngine::CheckMessageHeaderIndex(int i) {
  if (i >= 0 && i < GetMessageHeaderCount()) return kOk;
  return SetError(kArrayIndexOutOfRange, kInvalidHeaderIndex);
}

const char* MimeEngine::GetMessageHeaderField(int i) {
  const char* found = "";
  WalkHeaders(headerScratch, MessageHeadersString, false, [&](int k, const ParsedHeader& h) {
    if (k != i) return true;
    found = h.name;
    return false;
  });
  return found;
}

const char* MimeEngine::GetMessageHeaderValue(int i) {
  headerValueScratch.Clear();
  WalkHeaders(headerScratch, MessageHeadersString, false, [&](int k, const ParsedHeader& h) {
    if (k != i) return true;
    headerValueScratch.Assign(h.value);
    return false;
  });
  return headerValueScratch.Data();
}

namespace {

// Appends name ": " value ["; " params] CR LF.
int AppendHeaderLine(ByteString& out, const char* name, const char* value, const char* params) {
  if (out.AppendText(name) != kOk || out.AppendBytes(": ", 2) != kOk || out.AppendText(value) != kOk) {
    return kOutOfMemory;
  }
  if (*params != 0 && (out.AppendBytes("; ", 2) != kOk || out.AppendText(params) != kOk)) return kOutOfMemory;
  return out.AppendBytes("\r\n", 2) == kOk ? kOk : kOutOfMemory;
}

}  // namespace

int MimeEngine::SetMessageHeaderField(int i, const char* text) {
  if (CheckMessageHeaderIndex(i) != kOk) return kArrayIndexOutOfRange;
  if (HasBareLineBreak(text)) return SetError(kMimeLineBreak, kLineBreakText);
  ByteString rebuilt;
  int rc = kOk;
  WalkHeaders(headerScratch, MessageHeadersString, true, [&](int k, const ParsedHeader& h) {
    if (rc == kOk) rc = AppendHeaderLine(rebuilt, k == i ? (text != nullptr ? text : "") : h.name, h.value, h.params);
    return true;
  });
  if (rc != kOk) return rc;
  headersFromMessage_ = false;
  return MessageHeadersString.CopyFrom(rebuilt) == kOk ? kOk : kOutOfMemory;
}

int MimeEngine::SetMessageHeaderValue(int i, const char* text) {
  if (CheckMessageHeaderIndex(i) != kOk) return kArrayIndexOutOfRange;
  if (HasBareLineBreak(text)) return SetError(kMimeLineBreak, kLineBreakText);
  ByteString rebuilt;
  int rc = kOk;
  WalkHeaders(headerScratch, MessageHeadersString, true, [&](int k, const ParsedHeader& h) {
    if (rc != kOk) return true;
    rc = k == i ? AppendHeaderLine(rebuilt, h.name, text != nullptr ? text : "", "")
                : AppendHeaderLine(rebuilt, h.name, h.value, h.params);
    return true;
  });
  if (rc != kOk) return rc;
  headersFromMessage_ = false;
  return MessageHeadersString.CopyFrom(rebuilt) == kOk ? kOk : kOutOfMemory;
}

int MimeEngine::SetMessageHeaderCount(int n) {
  if (n < 0) n = 0;
  if (n > VELQUOR_MIME_MAX_MESSAGE_HEADERS) return SetError(kMimeTooMany, "More than 10000 message headers.");
  ByteString rebuilt;
  int rc = kOk;
  const int have = WalkHeaders(headerScratch, MessageHeadersString, true, [&](int k, const ParsedHeader& h) {
    if (k >= n) return false;
    if (rc == kOk) rc = AppendHeaderLine(rebuilt, h.name, h.value, h.params);
    return true;
  });
  for (int k = have > n ? n : have; k < n && rc == kOk; ++k) {
    rc = rebuilt.AppendBytes(":\r\n", 3) == kOk ? kOk : kOutOfMemory;
  }
  if (rc != kOk) return rc;
  headersFromMessage_ = false;
  return MessageHeadersString.CopyFrom(rebuilt) == kOk ? kOk : kOutOfMemory;
}

// ---- Parts ---------------------------------------------------------------------

MimePart* MimeEngine::PartAt(int i, int* code) {
  ClearLastError();
  if (i < 0 || i >= parts.Count()) {
    SetError(kMimeInvalidPartIndex, kInvalidPart);
    if (code != nullptr) *code = kMimeInvalidPartIndex;
    return nullptr;
  }
  MimePart* part = PartSlot(i);
  if (part == nullptr) {
    SetOutOfMemoryText(kOutOfMemory);
    if (code != nullptr) *code = kOutOfMemory;
  }
  return part;
}

int MimeEngine::SetPartCount(int n) {
  if (n > VELQUOR_MIME_MAX_PARTS) return SetError(kMimeTooMany, kMimeTooManyPartsText);
  decodedSinglePart_ = false;
  return parts.ResizeEmpty(n);
}

int MimeEngine::RebuildHeaders(MimePart& part) { return part.BuildHeaders(CharsetMode); }

int MimeEngine::SetPartText(int i, ByteString MimePart::*field, const char* text) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (HasBareLineBreak(text)) return SetError(kMimeLineBreak, kLineBreakText);
  if (Store(part->*field, text) != kOk) return kOutOfMemory;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartContentType(int i, const char* t) { return SetPartText(i, &MimePart::contentType, t); }
int MimeEngine::SetPartContentTypeAttr(int i, const char* t) { return SetPartText(i, &MimePart::contentTypeParams, t); }
int MimeEngine::SetPartContentDisposition(int i, const char* t) {
  return SetPartText(i, &MimePart::contentDisposition, t);
}
int MimeEngine::SetPartContentDispositionAttr(int i, const char* t) {
  return SetPartText(i, &MimePart::contentDispositionParams, t);
}
int MimeEngine::SetPartContentId(int i, const char* t) { return SetPartText(i, &MimePart::contentId, t); }

int MimeEngine::SetPartFileName(int i, const char* text) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (Store(part->fileName, text) != kOk) return kOutOfMemory;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartName(int i, const char* text) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (Store(part->name, text) != kOk) return kOutOfMemory;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartEncoding(int i, int encoding) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  part->encoding = encoding;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartHeaders(int i, const char* text) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  return Store(part->headers, text);
}

#define VELQUOR_MIME_PART_GETTER(Name, field)      \
  const char* MimeEngine::Name(int i) {           \
    MimePart* part = PartAt(i);                   \
    return part != nullptr ? part->field.Data() : ""; \
  }
VELQUOR_MIME_PART_GETTER(GetPartContentType, contentType)
VELQUOR_MIME_PART_GETTER(GetPartContentTypeAttr, contentTypeParams)
VELQUOR_MIME_PART_GETTER(GetPartContentDisposition, contentDisposition)
VELQUOR_MIME_PART_GETTER(GetPartContentDispositionAttr, contentDispositionParams)
VELQUOR_MIME_PART_GETTER(GetPartContentId, contentId)
VELQUOR_MIME_PART_GETTER(GetPartFileName, fileName)
VELQUOR_MIME_PART_GETTER(GetPartName, name)
VELQUOR_MIME_PART_GETTER(GetPartHeaders, headers)
#undef VELQUOR_MIME_PART_GETTER

int MimeEngine::GetPartEncoding(int i) {
  MimePart* part = PartAt(i);
  return part != nullptr ? part->encoding : 0;
}

int64_t MimeEngine::GetPartSize(int i) {
  MimePart* part = PartAt(i);
  return part != nullptr ? part->size : 0;
}

int MimeEngine::SetPartDecodedFile(int i, const char* path) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (path == nullptr) path = "";
  FileHandle file;
  if (file.OpenForRead(path, 0) != kOk) {
    SetLastErrorText("File not found: ", path, "", "");
    return kMimeFileNotFound;
  }
  const int64_t size = file.Size();
  file.Close();
  if (!part->decodedContent.IsEmpty()) {
    part->encoding = kMime7Bit;
    part->contentType.Clear();
    part->decodedContent.Clear();
  }
  if (Store(part->decodedFile, path) != kOk) return kOutOfMemory;
  part->size = size;
  part->inputStream = nullptr;
  if (part->encoding == kMime7Bit && part->contentType.IsEmpty()) {
    return SetPartDefaultsFromFileName(i, CodecFunctions::BaseName(path));
  }
  return RebuildHeaders(*part);
}

namespace {

// A part that had a decoded file goes back to no type and no names.
void ForgetDecodedFile(MimePart& part) {
  if (part.decodedFile.IsEmpty()) return;
  part.encoding = kMime7Bit;
  part.contentType.Clear();
  part.name.Clear();
  part.contentDisposition.Clear();
  part.fileName.Clear();
  part.decodedFile.Clear();
}

}  // namespace

int MimeEngine::SetPartDecodedString(int i, const void* bytes, int length) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (bytes == nullptr || length < 0) length = 0;
  // A body a decode found but nobody read yet is not an empty content.
  const bool bodyUnread = part->decodedContent.IsEmpty() && part->bodyLength > 0;
  if (!bodyUnread && part->decodedContent.EqualsBytes(bytes, length)) return kOk;
  ForgetDecodedFile(*part);
  if (part->decodedContent.Assign(bytes, length) != kOk) return kOutOfMemory;
  // The bytes set take the place of that body: it is neither read nor
  // written again.
  part->bodyOffset = part->bodyLength = 0;
  part->size = length;
  if (part->encoding != kMime7Bit || !part->contentType.IsEmpty()) return RebuildHeaders(*part);
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  bool binary = false;
  bool del = false;
  for (int k = 0; k < length && !binary; ++k) {
    const unsigned char c = p[k];
    if ((c < 32 && c != '\t' && c != '\n' && c != '\r') || c >= 128) binary = true;
    if (c == 127) del = true;
  }
  part->encoding = binary ? kMimeBase64 : (del ? kMimeQuotedPrintable : kMime7Bit);
  if (Store(part->contentType, binary ? "application/octet-stream" : "text/plain") != kOk) return kOutOfMemory;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartDecodedStringFromStream(int i, DataStream* stream) {
  if (int code = kOk; PartAt(i, &code) == nullptr) return code;
  ByteString collected;
  if (stream != nullptr) {
    char block[4096];
    for (;;) {
      const int n = stream->Read(block, static_cast<int>(sizeof block));
      if (n <= 0) break;  // the end, or a failed read: the bytes so far are the content
      if (collected.AppendBytes(block, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    }
  }
  return SetPartDecodedString(i, collected.Data(), collected.Length());
}

int MimeEngine::SetPartInputStream(int i, DataStream* stream) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  ForgetDecodedFile(*part);
  part->inputStream = stream;
  const int64_t length = stream != nullptr ? stream->GetLength() : 0;
  part->size = length > 0 ? length : 0;
  return RebuildHeaders(*part);
}

int MimeEngine::SetPartDefaultsFromFileName(int i, const char* name) {
  int code = kOk;
  MimePart* part = PartAt(i, &code);
  if (part == nullptr) return code;
  if (name == nullptr) name = "";
  part->encoding = kMimeBase64;
  const char* type = "application/octet-stream";
  const char* dot = std::strrchr(name, '.');
  if (dot != nullptr) {
    if (const ExtensionRow* row = FindExtension(dot + 1); row != nullptr) {
      part->encoding = row->encoding;
      type = row->contentType;
    }
  }
  if (Store(part->contentType, type) != kOk || Store(part->name, name) != kOk ||
      Store(part->contentDisposition, "attachment") != kOk || Store(part->fileName, name) != kOk) {
    return kOutOfMemory;
  }
  return RebuildHeaders(*part);
}

const char* MimeEngine::ContentTypeForExtension(const char* extension) {
  if (extension == nullptr || *extension == 0) return nullptr;
  if (*extension == '.') ++extension;
  const ExtensionRow* row = FindExtension(extension);
  return row != nullptr ? row->contentType : "application/binary";
}

int MimeEngine::CopyBody(CodecStream& source, CodecStream& sink) {
  char block[2048];
  for (;;) {
    const int n = source.Read(block, static_cast<int>(sizeof block));
    if (n <= 0) break;
    const int rc = sink.WriteString(block, n);
    if (rc != kOk) return rc;
  }
  return source.TakeError();
}

// ---- Events, settings, resets ------------------------------------------

int MimeEngine::FireError(int code, const char* description) {
  return mime_events::kError.Fire(*this, code, description);
}

int MimeEngine::FireHeader(int partIndex, const char* field, char* value, int valueLength) {
  // The byte after the value reads as NUL for the handler.
  const char saved = value[valueLength];
  value[valueLength] = 0;
  mime_events::kHeader.Fire(*this, partIndex, field, event_arg::ByteSpan{value, valueLength});
  value[valueLength] = saved;
  return kOk;
}

int MimeEngine::FireProgress(int percent) { return mime_events::kProgress.Fire(*this, percent); }

int MimeEngine::ResetComponent() {
  Boundary.Clear();
  Message.Clear();
  MessageHeadersString.Clear();
  ContentType.Clear();
  ContentTypeAttr.Clear();
  TempFilePath.Clear();
  headerValueScratch.Clear();
  Charset.Clear();
  IncludeHeaders = SpaceAroundBoundary = RequireVersionHeader = IgnoreInvalidQPEncoding = AllowMissingBoundary = 0;
  SanitizeFilename = DecodeMessageHeaders = 0;
  decodeSourceKind = kMimeSourceNone;
  ForceMultipart = 1;
  boundaryPrefix.Assign("--boundary");
  currentPartIndex = 0;
  decodeInputStream = nullptr;
  encodeOutputStream = nullptr;
  headersFromMessage_ = decodedSinglePart_ = false;
  ResetErrorState();
  return kOk;
}

int MimeEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct BoolOption {
    const char* name;
    uint8_t* field8;
    int32_t* field32;
  };
  const BoolOption options[] = {
      {"IncludeHeaders", &IncludeHeaders, nullptr},
      {"SpaceAroundBoundary", &SpaceAroundBoundary, nullptr},
      {"RequireVersionHeader", &RequireVersionHeader, nullptr},
      {"IgnoreInvalidQPEncoding", &IgnoreInvalidQPEncoding, nullptr},
      {"AllowMissingBoundary", &AllowMissingBoundary, nullptr},
      {"SanitizeFilename", nullptr, &SanitizeFilename},
      {"DecodeMessageHeaders", nullptr, &DecodeMessageHeaders},
  };
  for (const BoolOption& o : options) {
    if (!setting->NameIs(o.name)) continue;
    if (query) return ReturnConfigValue(result, TrueFalse(o.field8 != nullptr ? *o.field8 : *o.field32));
    const int on = setting->GetBoolValue();
    if (o.field8 != nullptr) *o.field8 = static_cast<uint8_t>(on);
    if (o.field32 != nullptr) *o.field32 = on;
    return kOk;
  }
  if (setting->NameIs("TempFilePath")) {
    if (query) return ReturnConfigValue(result, TempFilePath.Data());
    return TempFilePath.CopyFrom(setting->value) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("Charset")) {
    if (query) return ReturnConfigValue(result, Charset.Data());
    return Charset.CopyFrom(setting->value) == kOk ? kOk : kOutOfMemory;
  }
  return ComponentBase::Config(setting, result);
}

}  // namespace velquor
