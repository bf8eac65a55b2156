/*
 * Turns the host's form and file lists into one multipart POST and reports its progress.
 * PerformAction guards a run with uploadBusy and calls Upload, which repeats UploadOnce when a
 * file turns out to hold the boundary. UploadOnce composes the parts, has Mime write the body
 * file, lets MapBody weave in the files that are read in place, and posts body_ through the HTTP
 * level. The transfer handlers run during that post. Composing fills direct_ and MapBody reads it,
 * so their order is fixed.
 */
#include "web/forms/webupload_engine.h"

#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "foundation/core/result_codes.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/temp_file.h"
#include "web/forms/form_encoding.h"

namespace velquor {

namespace {

constexpr char kUploadBoundaryPrefix[] = "---------------------------boundary";

// The transfer encodings a Content-Transfer-Encoding text chooses, by the
// MIME engine's codes; -1 for a text the data is not encoded for.
int EncodingOf(const char* text) {
  // The position in this table is the code returned, so the order must match the MIME engine's
  // numbering. Case is ignored: "BASE64" gives 2.
  static const char* const kNames[] = {"7bit", "quoted-printable", "base64", "8bit", "binary"};
  for (int code = 0; code < 5; ++code) {
    if (strcasecmp(text, kNames[code]) == 0) return code;
  }
  return -1;
}

}  // namespace

WebUploadEngine::WebUploadEngine() { Reset(); }

bool WebUploadEngine::Reset() {
  if (!HttpClientEngine::Reset()) return false;
  uploadBusy = 0;
  DontFoldHeaders = 0;
  ResetFormMime(Mime);
  // Bodies are large: the system sizes the send buffer as the connection
  // needs (a fixed size, capped by the system's maximum, holds less).
  SetOutBufferSize(0);
  return true;
}

// ---- The lists --------------------------------------------------------------------------

int WebUploadEngine::SetFormVarCount(int32_t n) {
  if (n < 0) return kOk;
  const int old = FormVarContentTypeEmptied.Length();
  if (FormVarName.Resize(n) != kOk || FormVarValue.Resize(n) != kOk || FormVarContentType.Resize(n) != kOk ||
      FormVarContentTypeEmptied.Resize(n) != kOk) {
    return kOutOfMemory;
  }
  // Only the bytes past the old length are set: growing from 2 to 5 clears 2, 3 and 4, and
  // shrinking clears none. A variable dropped and added again therefore starts without its old
  // mark.
  for (int i = old; i < n; ++i) FormVarContentTypeEmptied.MutableData()[i] = 0;
  return kOk;
}

// The five lists share the index j, so a further list per file has to be resized here too.
// FileCount looks at FileVarName alone.
int WebUploadEngine::SetFileCount(int32_t n) {
  if (n < 0) return kOk;
  if (FileVarName.Resize(n) != kOk || FileVarFileName.Resize(n) != kOk || FileVarContentType.Resize(n) != kOk ||
      FileVarInputData.Resize(n) != kOk || FileVarContentTransferEncoding.Resize(n) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int WebUploadEngine::CheckFormVarIndex(int32_t i) {
  ClearLastError();
  if (i >= 0 && i < FormVarCount()) return kOk;
  return SetError(kUploadFormVarIndex, kUploadFormVarIndexText);
}

int WebUploadEngine::CheckFileIndex(int32_t j) {
  ClearLastError();
  if (j >= 0 && j < FileCount()) return kOk;
  return SetError(kUploadFileIndex, kUploadFileIndexText);
}

int WebUploadEngine::SetFormItem(PackedStringList& list, int32_t i, const char* text) {
  if (const int rc = CheckFormVarIndex(i); rc != kOk) return rc;
  return list.SetItemText(i, text != nullptr ? text : "") == kOk ? kOk : kOutOfMemory;
}

int WebUploadEngine::SetFormVarContentType(int32_t i, const char* text) {
  if (const int rc = CheckFormVarIndex(i); rc != kOk) return rc;
  if (text == nullptr) text = "";
  if (FormVarContentType.SetItemText(i, text) != kOk) return kOutOfMemory;
  // A type never set and one set to "" read back alike, and this mark keeps them apart.
  // ComposeFormPart removes the MIME engine's automatic type only where the mark is 1.
  FormVarContentTypeEmptied.MutableData()[i] = *text == 0 ? 1 : 0;
  return kOk;
}

int WebUploadEngine::SetFileItem(PackedStringList& list, int32_t j, const char* data, int32_t length) {
  if (const int rc = CheckFileIndex(j); rc != kOk) return rc;
  if (data == nullptr) data = "";
  // A negative length stands for text that ends at its NUL; from 0 up, exactly that many bytes are
  // taken, NULs included.
  const int rc = length < 0 ? list.SetItemText(j, data) : list.SetItemBytes(j, data, length);
  return rc == kOk ? kOk : kOutOfMemory;
}

int WebUploadEngine::AddFormVar(const char* name, const char* value) {
  const int n = FormVarCount();
  if (SetFormVarCount(n + 1) != kOk || FormVarName.SetItemText(n, name != nullptr ? name : "") != kOk ||
      FormVarValue.SetItemText(n, value != nullptr ? value : "") != kOk) {
    // Going back to n items keeps a half-filled variable out of the lists after a failure.
    SetFormVarCount(n);
    return kOutOfMemory;
  }
  return kOk;
}

int WebUploadEngine::AddFileVar(const char* name, const char* fileName) {
  if (fileName == nullptr) fileName = "";
  // Only the last path component is searched, so a dot in a directory name does not count:
  // "/data.d/report" has no extension, and "a.tar.gz" is looked up as ".gz".
  const char* dot = std::strrchr(CodecFunctions::BaseName(fileName), '.');
  const char* type = dot != nullptr ? MimeEngine::ContentTypeForExtension(dot) : nullptr;
  const int n = FileCount();
  if (SetFileCount(n + 1) != kOk || FileVarName.SetItemText(n, name != nullptr ? name : "") != kOk ||
      FileVarFileName.SetItemText(n, fileName) != kOk ||
      FileVarContentType.SetItemText(n, type != nullptr ? type : "") != kOk) {
    SetFileCount(n);
    return kOutOfMemory;
  }
  return kOk;
}

// ---- Settings ---------------------------------------------------------------------------

int WebUploadEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("TempFilePath")) {
    if (query) return ReturnConfigValue(result, TempFilePath.CStr());
    return TempFilePath.Assign(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("FormVarContentType")) {
    const int32_t i = setting->index;
    if (query) {
      // For a bad index the getter has already set the last error and returns null; the query then
      // answers with the same code.
      const char* type = GetFormVarContentType(i);
      return type != nullptr ? ReturnConfigValue(result, type) : kUploadFormVarIndex;
    }
    return SetFormVarContentType(i, setting->value.CStr());
  }
  if (setting->NameIs("FileVarContentTransferEncoding")) {
    const int32_t j = setting->index;
    if (query) {
      const char* text = GetFileVarContentTransferEncoding(j);
      return text != nullptr ? ReturnConfigValue(result, text) : kUploadFileIndex;
    }
    return SetFileVarContentTransferEncoding(j, setting->value.CStr());
  }
  if (setting->NameIs("DontFoldHeaders")) {
    if (query) return ReturnConfigValue(result, DontFoldHeaders);
    DontFoldHeaders = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  // The same flag seen from the other side: FoldHeaders true stores DontFoldHeaders 0, so the
  // setting written last wins.
  if (setting->NameIs("FoldHeaders")) {
    if (query) return ReturnConfigValue(result, int32_t{DontFoldHeaders == 0 ? 1 : 0});
    DontFoldHeaders = setting->IsTrue() ? 0 : 1;
    return kOk;
  }
  if (setting->NameIs("HTTPMethod")) {
    if (query) return ReturnConfigValue(result, HTTPMethod.Length() > 0 ? HTTPMethod.CStr() : "POST");
    return SetHttpMethod(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  return HttpClientEngine::Config(setting, result);
}

// ---- Progress ---------------------------------------------------------------------------

int WebUploadEngine::OnStartTransfer(int32_t direction) {
  // Every sending of the body (an authentication exchange sends it again)
  // starts at its first byte.
  if (direction == 0 && UploadStream == &body_) body_.Rewind();
  // Direction 0 is the sending of the body. When the body is sent again, this event is raised
  // again, so a host can see the progress fall back to 0.
  if (direction == 0) FireUploadProgress(0);
  return HttpClientEngine::OnStartTransfer(direction);
}

int WebUploadEngine::OnEndTransfer(int32_t direction) {
  if (direction == 0) FireUploadProgress(100);
  return HttpClientEngine::OnEndTransfer(direction);
}

int WebUploadEngine::OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                int32_t length) {
  if (direction == 0) {
    // Taking the larger value keeps the share in range when more bytes have gone out than
    // UploadLength announces.
    const double total = static_cast<double>(std::max(UploadLength, bytes));
    // The added 1.0 keeps the divisor above zero and the share slightly low: 500 of 1000 bytes is
    // 500 / 11, so 45, and all 1000 give 90. The cap of 99 leaves 100 to OnEndTransfer.
    const int32_t share = static_cast<int32_t>(std::min(99.0, static_cast<double>(bytes) / (total / 100.0 + 1.0)));
    FireUploadProgress(share);
    if (percent == 0) percent = share;
  }
  return HttpClientEngine::OnTransfer(direction, bytes, percent, text, length);
}

// ---- The upload ---------------------------------------------------------------------------

int WebUploadEngine::UploadTo(const char* url) {
  // Tested before SetUrl, so that a refused call leaves the URL of the running upload alone.
  if (uploadBusy != 0) return RefuseAsBusy();
  if (const int rc = SetUrl(url, 0); rc != kOk) return rc;
  return PerformAction(kUploadStart);
}

int WebUploadEngine::PerformAction(int32_t action) {
  // An interrupt passes while busy, since a running upload is what it has to reach.
  if (action != kUploadInterrupt && uploadBusy != 0) return RefuseAsBusy();
  // The upload under way stays busy until it has returned: an Upload from the
  // same handler is refused.
  if (action == kUploadInterrupt) return PerformActionVirtual(kHttpInterrupt);
  if (action == kUploadReset) {
    SetFormVarCount(0);
    SetFileCount(0);
    // Sixty seconds, in whichever unit the property currently uses.
    SetTimeoutProperty(*this, TimeoutInMilliseconds ? 60000 : 60);
    return PerformActionVirtual(kHttpResetRequest);
  }
  uploadBusy = 1;
  const int rc = Upload();
  uploadBusy = 0;
  return rc;
}

// Form variable i is part i of the MIME engine. Its type is settled in that engine first and then
// read back, so the header block carries the host's type, the automatic one, or no Content-Type
// line when the host emptied it.
int WebUploadEngine::ComposeFormPart(int i) {
  const char* value = FormVarValue.GetItem(i);
  int rc = Mime.SetPartDecodedString(i, value, FormVarValue.GetItemLength(i));
  if (rc == kOk) rc = Mime.SetPartEncoding(i, kMime7Bit);
  const char* type = FormVarContentType.GetItem(i);
  if (rc == kOk && *type != 0) {
    rc = Mime.SetPartContentType(i, type);
  } else if (rc == kOk && FormVarContentTypeEmptied.Data()[i] != 0) {
    rc = Mime.SetPartContentType(i, "");
  }
  if (rc != kOk) return rc;
  ByteString block;
  const char* partType = Mime.GetPartContentType(i);
  if (block.AppendText("Content-Disposition: form-data; name=\"") != kOk ||
      AppendDispositionName(block, FormVarName.GetItem(i), FormVarName.GetItemLength(i)) != kOk ||
      block.AppendText("\"\r\n") != kOk) {
    return kOutOfMemory;
  }
  if (*partType != 0 &&
      (block.AppendText("Content-Type: ") != kOk || block.AppendText(partType) != kOk || block.AppendText("\r\n") != kOk)) {
    return kOutOfMemory;
  }
  return Mime.SetPartHeaders(i, block.CStr());
}

int WebUploadEngine::ComposeFilePart(int j) {
  // Files follow the form variables: with two variables, file 0 is part 2.
  const int p = FormVarCount() + j;
  Mime.CodePage = CodePage;
  const char* fileName = FileVarFileName.GetItem(j);
  const char* transfer = FileVarContentTransferEncoding.GetItem(j);
  // A file whose bytes go unchanged is read in place when the body is sent;
  // one to be encoded is written into the body file by the MIME engine.
  const int encoding = *transfer != 0 ? EncodingOf(transfer) : kMimeBinary;
  // A text unknown to EncodingOf gives -1 and counts as unchanged data, as 7bit, 8bit and binary
  // do. Bytes in FileVarInputData take precedence over the file, whose name then only supplies the
  // filename parameter.
  const bool direct = FileVarInputData.GetItemLength(j) == 0 && encoding != kMimeQuotedPrintable && encoding != kMimeBase64;
  DirectPart* part = nullptr;
  int rc = kOk;
  if (direct) {
    // Opened here to report a missing file before anything is sent and to note the size that
    // MapBody enters into the body.
    FileHandle file;
    if (file.OpenForRead(fileName, 0) != kOk) {
      SetLastErrorText("File not found: ", fileName, "", "");
      return kMimeFileNotFound;
    }
    part = direct_.AppendNew();
    if (part == nullptr || part->path.Assign(fileName) != kOk) return kOutOfMemory;
    part->size = file.Size();
  } else if (FileVarInputData.GetItemLength(j) == 0) {
    rc = Mime.SetPartDecodedFile(p, fileName);
  } else {
    rc = Mime.SetPartDecodedString(p, FileVarInputData.GetItem(j), FileVarInputData.GetItemLength(j));
  }
  const char* type = FileVarContentType.GetItem(j);
  if (rc == kOk) rc = Mime.SetPartContentDisposition(p, "form-data");
  if (rc == kOk) rc = Mime.SetPartContentType(p, *type != 0 ? type : "application/octet-stream");
  if (rc == kOk) rc = Mime.SetPartEncoding(p, kMimeBinary);
  if (rc != kOk) return rc;
  // Name and filename as quoted parameters, their bytes as they are (UTF-8
  // as browsers send it) but '"', CR and LF escaped as %22, %0D and %0A
  // (RFC 7578 section 4.2, the HTML standard's form submission).
  ByteString block;
  const char* baseName = CodecFunctions::BaseName(fileName);
  if (block.AppendText("Content-Disposition: form-data; name=\"") != kOk ||
      AppendDispositionName(block, FileVarName.GetItem(j), FileVarName.GetItemLength(j)) != kOk ||
      block.AppendChar('"') != kOk) {
    return kOutOfMemory;
  }
  // Only the last path component is sent, which keeps the host's directories out of the request.
  // Without a file name the parameter is left out.
  if (*fileName != 0 && (block.AppendText("; filename=\"") != kOk ||
                         AppendDispositionName(block, baseName, static_cast<int>(std::strlen(baseName))) != kOk ||
                         block.AppendChar('"') != kOk)) {
    return kOutOfMemory;
  }
  if (block.AppendText("\r\nContent-Type: ") != kOk || block.AppendText(Mime.GetPartContentType(p)) != kOk ||
      block.AppendText("\r\n") != kOk) {
    return kOutOfMemory;
  }
  if (*transfer != 0) {
    // The text goes into a header line of its own: no line break may end it.
    if (std::strpbrk(transfer, "\r\n") != nullptr) {
      return SetError(kMimeLineBreak, "A Content-Transfer-Encoding may not hold a line break.");
    }
    if (block.AppendText("Content-Transfer-Encoding: ") != kOk || block.AppendText(transfer) != kOk ||
        block.AppendText("\r\n") != kOk) {
      return kOutOfMemory;
    }
    // An unknown text has gone into the header line as it stands, and the part keeps the binary
    // encoding set above.
    if (encoding >= 0 && (rc = Mime.SetPartEncoding(p, encoding)) != kOk) return rc;
  }
  // MapBody searches the body file for this block, so it has to match the headers given to the
  // MIME engine byte for byte.
  if (part != nullptr && part->head.CopyFrom(block) != kOk) return kOutOfMemory;
  return Mime.SetPartHeaders(p, block.CStr());
}

int WebUploadEngine::Upload() {
  // A multipart body holds at least one part.
  if (FormVarCount() + FileCount() == 0) return SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
  // A file that holds the boundary fails its sending before the body is
  // complete, and the body is made again with a new boundary.
  int rc = kOk;
  // Only a held boundary asks for another attempt, and the result code of that attempt is dropped.
  // Any other outcome, success or failure, ends the loop at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    bool again = false;
    rc = UploadOnce(&again);
    if (!again) return rc;
    // The request broke off inside its body, so the next attempt cannot follow on the same
    // connection.
    TlsClientSocket::SetConnected(false, 0);
  }
  return SetError(kMimeNoBoundary, "No boundary could be found that the files do not hold.");
}

int WebUploadEngine::UploadOnce(bool* again) {
  const int forms = FormVarCount();
  const int files = FileCount();
  direct_.Resize(0);
  body_.Clear();
  int rc = Mime.PerformAction(kMimeResetData);
  if (rc == kOk) rc = Mime.SetPartCount(forms + files);
  if (rc == kOk && Mime.boundaryPrefix.Assign(kUploadBoundaryPrefix) != kOk) rc = kOutOfMemory;
  for (int i = 0; i < forms && rc == kOk; ++i) rc = ComposeFormPart(i);
  for (int j = 0; j < files && rc == kOk; ++j) rc = ComposeFilePart(j);
  Mime.ForceMultipart = 1;
  if (rc != kOk) {
    // The MIME engine's text is used only when this engine has none, so a more exact one, such as
    // the name of a file not found, is kept.
    if (lastErrorText.IsEmpty()) SetLastErrorText(Mime.lastErrorText.CStr());
    return rc == kOutOfMemory && lastErrorText.IsEmpty() ? SetOutOfMemoryText(rc) : rc;
  }
  // The body file is created here, exclusively and for its owner alone: no
  // other process can take its name or plant a link in its place.
  FileHandle made;
  ByteString bodyFile;
  if (CreateTempFile(made, bodyFile, "wup", TempFilePath.IsEmpty() ? "/tmp" : TempFilePath.CStr()) != kOk) {
    return SetError(kUploadTempFile, "Can't create temp file.");
  }
  // From here to the unlink no path may return, or the temporary file would stay on disk. Failures
  // travel in rc and skip the steps between.
  made.Close();
  // Message names the file the MIME engine writes to. It is emptied after the encoding, as that
  // file is soon removed.
  rc = Mime.Message.CopyFrom(bodyFile) == kOk ? kOk : kOutOfMemory;
  if (rc == kOk) rc = Mime.PerformAction(kMimeEncodeFile);
  if (rc != kOk && lastErrorText.IsEmpty()) SetLastErrorText(Mime.lastErrorText.CStr());
  Mime.Message.Clear();
  if (rc == kOk) rc = MapBody(bodyFile.CStr());
  // The request's type is built on the host's ContentType, which the
  // property shows again afterwards: every request carries one boundary.
  ByteString hostType;
  if (rc == kOk && hostType.CopyFrom(ContentType) != kOk) rc = kOutOfMemory;
  if (rc == kOk) {
    ByteString type;
    // An empty host type becomes "multipart/form-data; boundary=" and the boundary, while
    // "multipart/related" stays and gets the same ending. A retry starts from the host's text
    // again, so boundaries do not pile up.
    if (type.Assign(hostType.IsEmpty() ? "multipart/form-data" : hostType.CStr()) != kOk ||
        type.AppendText("; boundary=") != kOk || type.AppendString(Mime.Boundary) != kOk ||
        ContentType.CopyFrom(type) != kOk) {
      rc = kOutOfMemory;
    }
  }
  if (rc == kOk) {
    PostData.Clear();
    UploadStream = &body_;
    rc = PerformActionVirtual(kHttpPost);
    // The HTTP level must not keep pointing at body_, which is emptied below; a later request
    // would otherwise find this stream still attached.
    UploadStream = nullptr;
    ContentType.CopyFrom(hostType);
    if (body_.HeldBoundary()) {
      *again = true;
    } else if (body_.FileChanged()) {
      // The request went out in part: the connection cannot carry another.
      TlsClientSocket::SetConnected(false, 0);
      rc = SetError(kHttpCannotOpenFile, "A file of the upload changed while it was sent.");
    }
  }
  body_.Clear();
  unlink(bodyFile.CStr());
  if (rc == kOutOfMemory && lastErrorText.IsEmpty()) SetOutOfMemoryText(rc);
  return rc;
}

// Describes the body as a run of file segments without copying data. With a body file of 1000
// bytes, a head ending at 300 and a direct file of 5000, the segments are bytes 0 to 300, the 5000
// of the file, then 300 to 1000, or 6000 bytes in all.
int WebUploadEngine::MapBody(const char* bodyFile) {
  FileHandle file;
  if (file.OpenForRead(bodyFile, 0) != kOk) return SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
  const int64_t size = file.Size();
  body_.SetBoundary(Mime.Boundary);
  // Without direct parts the body file is already the whole body, and no search is needed.
  if (direct_.Count() == 0) return body_.Add(bodyFile, 0, size, false);
  void* mapped = size > 0 ? mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.Descriptor(), 0) : MAP_FAILED;
  if (mapped == MAP_FAILED) return SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
  const char* text = static_cast<const char*>(mapped);
  // Each direct part's data goes right after its head, where the body file
  // holds none; the heads stand in the body file in the parts' order.
  ByteString head;
  int64_t at = 0;
  int rc = kOk;
  for (int k = 0; k < direct_.Count() && rc == kOk; ++k) {
    const DirectPart& part = *direct_.At(k);
    if (head.Assign("--") != kOk || head.AppendString(Mime.Boundary) != kOk || head.AppendText("\r\n") != kOk ||
        head.AppendString(part.head) != kOk || head.AppendText("\r\n") != kOk) {
      rc = kOutOfMemory;
      break;
    }
    // Each search starts where the previous head ended. Two parts with the same name and file have
    // equal heads, and starting from 0 again would find the first one twice.
    const void* found = memmem(text + at, static_cast<size_t>(size - at), head.Data(), static_cast<size_t>(head.Length()));
    if (found == nullptr) {
      rc = SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
      break;
    }
    const int64_t end = static_cast<const char*>(found) - text + head.Length();
    rc = body_.Add(bodyFile, at, end - at, false);
    if (rc == kOk) rc = body_.Add(part.path.CStr(), 0, part.size, true);
    at = end;
  }
  // What remains after the last head is the line break that follows its data, later parts if there
  // are some, and the closing delimiter.
  if (rc == kOk) rc = body_.Add(bodyFile, at, size - at, false);
  // Errors leave the loop by break and not by return, so the mapping is released on every path
  // that made it.
  munmap(mapped, static_cast<size_t>(size));
  return rc;
}

}  // namespace velquor
