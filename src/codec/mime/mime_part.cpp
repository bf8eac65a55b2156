#include "codec/mime/mime_part.h"

#include "codec/mime/mime_header_parsing.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// Appends "name" as a header parameter; ASCII values are quoted as they are.
int AppendNameParameter(EncodedWordText& block, const char* parameter, const ByteString& value, int charsetMode) {
  if (block.AppendChar(';') != kOk) return kOutOfMemory;
  return block.EncodeHeaderText(parameter, value.Data(), value.Length(), charsetMode, "UTF-8", 0);
}

}  // namespace

int MimePart::BuildHeaders(int charsetMode) {
  headers.Clear();
  ByteString nameCopy;
  ByteString fileNameCopy;
  if (nameCopy.CopyFrom(name) != kOk || fileNameCopy.CopyFrom(fileName) != kOk) return kOutOfMemory;
  EncodedWordText& h = headers;
  if (!contentType.IsEmpty()) {
    if (h.AppendText("Content-Type: ") != kOk || h.AppendString(contentType) != kOk) return kOutOfMemory;
    if (!nameCopy.IsEmpty() && AppendNameParameter(h, "name", nameCopy, charsetMode) != kOk) return kOutOfMemory;
    if (!contentTypeParams.IsEmpty() && (h.AppendBytes("; ", 2) != kOk || h.AppendString(contentTypeParams) != kOk)) {
      return kOutOfMemory;
    }
    if (h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  }
  if (!contentId.IsEmpty()) {
    if (h.AppendText("Content-Id: ") != kOk || h.AppendString(contentId) != kOk || h.AppendBytes("\r\n", 2) != kOk) {
      return kOutOfMemory;
    }
  }
  if (!contentDisposition.IsEmpty()) {
    if (h.AppendText("Content-Disposition: ") != kOk || h.AppendString(contentDisposition) != kOk) return kOutOfMemory;
    if (!nameCopy.IsEmpty() && AppendNameParameter(h, "name", nameCopy, charsetMode) != kOk) return kOutOfMemory;
    if (!fileNameCopy.IsEmpty() && AppendNameParameter(h, "filename", fileNameCopy, charsetMode) != kOk) {
      return kOutOfMemory;
    }
    if (!contentDispositionParams.IsEmpty() &&
        (h.AppendBytes("; ", 2) != kOk || h.AppendString(contentDispositionParams) != kOk)) {
      return kOutOfMemory;
    }
    if (h.AppendBytes("\r\n", 2) != kOk) return kOutOfMemory;
  }
  const char* line = MimeEncodingLine(encoding);
  if (line != nullptr && (h.AppendText("Content-Transfer-Encoding: ") != kOk || h.AppendText(line) != kOk)) {
    return kOutOfMemory;
  }
  return kOk;
}

}  // namespace velquor
