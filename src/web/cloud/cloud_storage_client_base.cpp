/*
 * Carries cloud storage uploads and downloads over an HTTP engine, with their settings, raw
 * capture and progress. A download goes through PrepareDownload, the request, FinishDownload and
 * EndDownload; encryption and compression settings must not change in between, since
 * DownloadIsStraight decides each time where the bytes are. UploadInFragments sends one fragment
 * while a worker reads the next, and keeps its place in StartByte. RunStorageRequest turns the
 * engine's result into a storage error or a parsed answer. The engine's transfer events drive both
 * the progress record and the read-ahead.
 */
#include "web/cloud/cloud_storage_client_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/io/temp_file.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

constexpr int kHashBlock = 262144;
constexpr int kHashBuffer = 393217;

// Only the space counts as blank: SplitToList leaves tabs and line ends in its tokens.
bool IsBlank(char c) { return c == ' '; }

}  // namespace

CloudStorageClientBase::CloudStorageClientBase() = default;
CloudStorageClientBase::~CloudStorageClientBase() = default;

// ---- Slots ----------------------------------------------------------------------

int CloudStorageClientBase::UploadFragment(ByteString&, int64_t) { return 0; }

// Drops what belongs to one request and leaves the settings alone. EndDownload calls it, so
// nothing of a finished download reaches the next request.
int CloudStorageClientBase::ClearRequestParams() {
  RequestHeaders.Clear();
  QueryParams.Clear();
  // The qualified call sets the engine's file for the request and passes by this class's
  // SetLocalFile, which changes the host's setting.
  HttpClientEngine::SetLocalFile("");
  SetAttachedFile("");
  ResponseStream = nullptr;
  UploadStream = nullptr;
  return 0;
}

int CloudStorageClientBase::Interrupt() {
  // The flag is set before the engine is told, so code that runs as the engine stops already finds
  // it.
  storageInterrupted = 1;
  return HttpClientEngine::PerformAction(kHttpInterrupt);
}

int CloudStorageClientBase::ResetComponent() {
  const bool ok = HttpClientEngine::Reset();
  TransferredDataLimit = 0;
  // The cloud defaults come after the engine's reset, because they also set engine properties such
  // as the output buffer size and would otherwise be open to being overwritten by it. An engine
  // that could not reset is reported as 1 once they are in place.
  const int rc = ResetCloudDefaults();
  if (rc != 0) return rc;
  return ok ? 0 : 1;
}

int CloudStorageClientBase::ResetCloudDefaults() {
  RequestHeaders.Clear();
  QueryParams.Clear();
  LocalFile.Clear();
  DownloadStream = nullptr;
  UploadStreamSource = nullptr;
  ObjectRange.Clear();
  StartByte = 0;
  Overwrite = 0;
  CompressionMethod = 0;
  EncryptionAlgorithm = 0;
  EncryptionPassword.Clear();
  EncryptionIV.Clear();
  EncryptionKey.Clear();
  EncryptionPasswordKDF = 0;
  AccumulatePages = 1;
  DownloadTempFile.Clear();
  CloudFragmentSize = 10485760;
  ProgressAbsolute = 1;
  ProgressStep = 1;
  TempPath.Clear();
  CloudTransferredDataLimit = 0;
  OAuthResetData = 0;
  FragmentCount = 0;
  FragmentIndex = 0;
  // A fresh record also drops the nesting depth, so a transfer left unfinished before the reset
  // cannot hold back the progress of the next.
  progress = ProgressRecord{};
  storageInterrupted = 0;
  ClearRawCapture();
  accumulateCapture = 0;
  ResumableStateText.Clear();
  SetOutBufferSize(1048576);
  AlwaysFireStartTransfer = 1;
  AllowHTTPCompression = 1;
  return 0;
}

int CloudStorageClientBase::OnStartTransfer(int32_t direction) {
  const int rc = HttpClientEngine::OnStartTransfer(direction);
  // UpdateProgress takes -1 for the start of a transfer, -2 for its end and other values as the
  // byte count so far. Its result is dropped here, so progress never changes what the engine is
  // told.
  UpdateProgress(direction, -1);
  // Direction 0 is the sending side. The body of the current fragment starts to go out here, which
  // is the moment the next one can be read beside it; without a pending read-ahead this does
  // nothing.
  if (direction == 0) StartReadAhead();
  return rc;
}

int CloudStorageClientBase::OnEndTransfer(int32_t direction) {
  const int rc = HttpClientEngine::OnEndTransfer(direction);
  UpdateProgress(direction, -2);
  return rc;
}

int CloudStorageClientBase::OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                       int32_t length) {
  const int rc = HttpClientEngine::OnTransfer(direction, bytes, percent, text, length);
  UpdateProgress(direction, bytes);
  return rc;
}

// ---- Configuration --------------------------------------------------------------

int CloudStorageClientBase::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  // The shared pattern of the settings below: a query returns the stored value as text, anything
  // else stores the new one. Flags read back as True or False however they were written.
  auto flag = [&](int32_t& field) {
    if (query) return ReturnConfigValue(result, field != 0 ? "True" : "False");
    field = setting->GetBoolValue();
    return 0;
  };
  auto text = [&](ByteString& field) {
    if (query) return ReturnConfigValue(result, field.CStr());
    return field.Assign(setting->value.CStr()) == kOk ? 0 : kOutOfMemory;
  };
  if (setting->NameIs("AccumulatePages")) return flag(AccumulatePages);
  if (setting->NameIs("DownloadTempFile")) return text(DownloadTempFile);
  if (setting->NameIs("EncryptionIV")) return text(EncryptionIV);
  if (setting->NameIs("EncryptionKey")) {
    if (query) return ReturnConfigValue(result, EncryptionKey.CStr());
    // A key goes through its own setter instead of the plain text helper, so both ways of setting
    // it take the same path.
    return SetEncryptionKey(setting->value.CStr()) == kOk ? 0 : kOutOfMemory;
  }
  if (setting->NameIs("EncryptionPasswordKDF")) {
    if (query) return ReturnConfigValue(result, EncryptionPasswordKDF);
    const int32_t v = setting->GetIntValue();
    // The unsigned comparison refuses negative values together with those above 1: -1 becomes
    // 4294967295.
    if (static_cast<uint32_t>(v) > 1) return SetError(kCloudInvalidValue, "Invalid KDF algorithm.");
    EncryptionPasswordKDF = v;
    return 0;
  }
  if (setting->NameIs("FragmentSize")) {
    if (query) return ReturnConfigValue(result, CloudFragmentSize);
    const int32_t v = setting->GetIntValue();
    // A size of 0 would divide by zero in UploadInFragments, and a negative one would give
    // fragments of negative length. The check keeps CloudFragmentSize at 1 or more.
    if (v < 1) return SetError(kCloudInvalidValue, "Valid values for FragmentSize are 1 to 2147483647, inclusive.");
    CloudFragmentSize = v;
    return 0;
  }
  if (setting->NameIs("Interrupt")) {
    // This setting is an action: reading it interrupts the running request, while assigning it
    // does nothing.
    if (query) Interrupt();
    return 0;
  }
  if (setting->NameIs("ProgressAbsolute")) return flag(ProgressAbsolute);
  if (setting->NameIs("ProgressStep")) {
    if (query) return ReturnConfigValue(result, ProgressStep);
    const int32_t v = setting->GetIntValue();
    if (static_cast<uint32_t>(v) > 99) {
      return SetError(kCloudInvalidValue, "Valid values for ProgressStep are 0 to 99, inclusive.");
    }
    ProgressStep = v;
    return 0;
  }
  const bool rawRequest = setting->NameIs("RawRequest");
  if (rawRequest || setting->NameIs("RawResponse")) {
    // Nothing is captured while KeepSentRequest is off, so a read then is an error instead of an
    // empty text. With it on, an assignment is accepted and ignored.
    if (KeepSentRequest == 0) return SetError(kCloudCaptureOff, "You must set TransferredRequest to On first.");
    if (!query) return 0;
    return ReturnConfigValue(result, rawRequest ? RawRequest.CStr() : RawResponse.CStr());
  }
  if (setting->NameIs("TempPath")) return text(TempPath);
  if (setting->NameIs("TransferredDataLimit")) {
    if (query) return ReturnConfigValue(result, CloudTransferredDataLimit);
    // Kept apart from the engine's own limit, which RunStorageRequest and PrepareDownload set from
    // this value for each transfer and EndDownload puts back to 0.
    CloudTransferredDataLimit = setting->GetUInt64Value();
    return 0;
  }
  if (setting->NameIs("OAuthResetData")) return flag(OAuthResetData);
  // Names not handled above go on to the engine. A name both know is answered here and never gets
  // that far.
  return HttpClientEngine::Config(setting, result);
}

// ---- Parameters -----------------------------------------------------------------

int CloudStorageClientBase::FindParam(StringPairList& list, const char* name) {
  for (int i = 0; i < list.Count(); ++i) {
    StringPair* pair = list.At(i);
    if (pair != nullptr && CompareNoCase(pair->name.CStr(), name != nullptr ? name : "") == 0) return i;
  }
  return -1;
}

// Without allowDuplicates an existing pair keeps its place and gets the new value; otherwise a
// pair is added at the end. A null or empty name is skipped and counts as success, so callers can
// pass optional names unchecked.
int CloudStorageClientBase::AddParam(StringPairList& list, const char* name, const char* value, bool allowDuplicates) {
  if (name == nullptr || *name == 0) return 0;
  if (!allowDuplicates) {
    const int at = FindParam(list, name);
    if (at >= 0) return list.At(at)->SetValue(value) == kOk ? 0 : kOutOfMemory;
  }
  StringPair* pair = list.AppendNew();
  if (pair == nullptr) return kOutOfMemory;
  if (pair->name.Assign(name) != kOk || pair->SetValue(value) != kOk) return kOutOfMemory;
  return 0;
}

int CloudStorageClientBase::AddQueryParamInt(const char* name, int64_t value) {
  ByteString text;
  if (text.AppendInt64(value) != kOk) return kOutOfMemory;
  return AddParam(QueryParams, name, text.CStr(), false);
}

// Splits at each single character found in delimiters. With trim, "a, ,b" at commas gives "a" and
// "b", or "a", an empty entry and "b" with keepEmpty. Without trim an empty piece is kept whatever
// keepEmpty says. Without allowDuplicates only the first of equal pieces stays.
int CloudStorageClientBase::SplitToList(const char* text, const char* delimiters, PackedStringList& list, bool trim,
                                        bool keepEmpty, bool allowDuplicates) {
  if (text == nullptr || *text == 0) return 0;
  list.Clear();
  const char* at = text;
  for (;;) {
    const char* end = at;
    while (*end != 0 && std::strchr(delimiters, *end) == nullptr) ++end;
    const char* from = at;
    const char* to = end;
    if (trim) {
      while (from < to && IsBlank(*from)) ++from;
      while (to > from && IsBlank(to[-1])) --to;
    }
    const bool empty = from == to;
    if (!(trim && empty && !keepEmpty)) {
      ByteString token;
      if (token.Assign(from, static_cast<int>(to - from)) != kOk) return kOutOfMemory;
      if (allowDuplicates || list.IndexOf(token.CStr(), 0) < 0) {
        if (list.AppendText(token.CStr()) != kOk) return kOutOfMemory;
      }
    }
    // The end is tested after the piece is stored, so a text that ends in a delimiter still yields
    // its last, empty piece.
    if (*end == 0) break;
    at = end + 1;
  }
  return 0;
}

// The flag chooses only the error code: a setting that is missing, or a value that is invalid. The
// message is the same for both.
int CloudStorageClientBase::RequireArgument(const char* value, const char* message, bool flag) {
  if (value != nullptr && *value != 0) return 0;
  return SetError(flag ? kCloudMissingSetting : kCloudInvalidValue, message);
}

// ---- Local file -----------------------------------------------------------------

int CloudStorageClientBase::SetLocalFile(const char* name) {
  if (LocalFile.SetFileName(name) != kOk) return kOutOfMemory;
  // File and streams exclude each other: a name drops both streams, which would otherwise win over
  // it in PrepareDownload and SetUploadSource. An empty name leaves them set.
  if (LocalFile.fileName.Length() > 0) {
    DownloadStream = nullptr;
    UploadStreamSource = nullptr;
  }
  return 0;
}

// A path that is empty or cannot be opened gives 0; -1 means that the file opened but its size
// could not be read.
int64_t CloudStorageClientBase::GetLocalFileSize(const char* path) {
  if (path == nullptr || *path == 0) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  const int rc = fstat(fd, &st);
  close(fd);
  return rc == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Returns only a name, made in TempPath when one is set. On failure out is empty, so no caller
// goes on with an old name.
int CloudStorageClientBase::MakeDownloadTempFile(ByteString& out) {
  char name[4096];
  const int rc = MakeTempFileName(name, sizeof name, "tmp", TempPath.Length() > 0 ? TempPath.CStr() : nullptr, 0);
  if (rc != 0) {
    out.Clear();
    return SetError(rc, "Cannot create a temporary file.");
  }
  return out.Assign(name) == kOk ? 0 : kOutOfMemory;
}

// Opens and closes the file ahead of the transfer, so an unreadable one is reported by name. With
// no file set there is nothing to check.
int CloudStorageClientBase::CheckLocalFileReadable() {
  if (!LocalFileSet()) return 0;
  const int fd = open(LocalFile.fileName.CStr(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  SetLastErrorText("Cannot open file \"", LocalFile.fileName.CStr(), "\" for reading.", "");
  return kCloudFileError;
}

// The match is exact, so "get" is unknown and gives fallback, as null does. The numbers must stay
// in step with ActionToVerb, which maps them back and also has no 4.
int CloudStorageClientBase::VerbToAction(const char* verb, int32_t fallback) {
  if (verb == nullptr) return fallback;
  static const struct {
    const char* verb;
    int32_t action;
  } kVerbs[] = {{"GET", 1}, {"POST", 2}, {"HEAD", 3}, {"PUT", 5}, {"DELETE", 6}, {"PATCH", 7}, {"MOVE", 8}};
  for (const auto& v : kVerbs) {
    if (std::strcmp(verb, v.verb) == 0) return v.action;
  }
  return fallback;
}

int CloudStorageClientBase::ActionToVerb(int32_t action, ByteString& out) {
  const char* verb = nullptr;
  switch (action) {
    case 1: verb = "GET"; break;
    case 2: verb = "POST"; break;
    case 3: verb = "HEAD"; break;
    case 5: verb = "PUT"; break;
    case 6: verb = "DELETE"; break;
    case 7: verb = "PATCH"; break;
    case 8: verb = "MOVE"; break;
    default: return SetError(kCloudInvalidValue, "Invalid HTTP action.");
  }
  return out.Assign(verb) == kOk ? 0 : kOutOfMemory;
}

// ---- Requests -------------------------------------------------------------------

int CloudStorageClientBase::RunStorageRequest(int32_t action, bool parseOnSuccess) {
  // A request without a body leaves the previous SentBody in place, and the capture would then
  // show it as part of this request.
  if (PostData.Length() == 0) SentBody.Clear();
  bool methodSet = false;
  // MOVE and PATCH go out as a PUT whose method name is replaced. From here on action is kHttpPut
  // for both.
  if (action == kCloudMove || action == kHttpPatch) {
    if (SetHttpMethod(action == kCloudMove ? "MOVE" : "PATCH") != kOk) return kOutOfMemory;
    methodSet = true;
    action = kHttpPut;
  }
  // Every answer the engine keeps in memory is bounded by
  // TransferredDataLimit, not only a download's: a listing or another XML
  // answer over it is refused (its first bytes are dropped) rather than
  // read whole. Without it an answer that is parsed has a bound of its own,
  // and an error body always has one.
  const int64_t hostLimit = static_cast<int64_t>(CloudTransferredDataLimit);
  const int64_t limit = hostLimit == 0 && parseOnSuccess ? kCloudParsedAnswerLimit : hostLimit;
  TransferredDataLimit = limit;
  ErrorBodyLimit = kCloudErrorBodyLimit;
  int rc = PerformAction(action);
  // Without a status line no answer came, and StatusCode says nothing about this request.
  const bool errorStatus = StatusLine.Length() > 0 && (StatusCode < 200 || StatusCode > 299);
  // The body held in memory passed its bound and was not read on.
  const bool refused = decodeFailure == kHttpBodyTooLarge;
  // The replaced method name holds for one request; left set, the next PUT would go out as MOVE or
  // PATCH.
  if (methodSet) HTTPMethod.Clear();
  if (KeepSentRequest != 0) {
    // A capture that fails does not hide the request's own result.
    const int32_t code = lastErrorCode;
    ByteString text;
    text.CopyFrom(lastErrorText);
    CaptureTransferred();
    lastErrorCode = code;
    lastErrorText.CopyFrom(text);
  }
  if (rc == kCloudInterrupted) return SetError(kCloudInterrupted, "Interrupted.");
  if (errorStatus && refused) {
    // Past the bound the body is not an error document any S3 service sends.
    TransferredData.Clear();
    // The smaller of the two bounds stopped the read, so the message names that one. With a limit
    // of 0 it is kCloudErrorBodyLimit.
    const int64_t bound = limit > 0 && limit < kCloudErrorBodyLimit ? limit : kCloudErrorBodyLimit;
    ByteString text;
    text.AppendFormat("The server answered %d %s with an error body of more than %lld bytes; it was not read.",
                      StatusCode, StatusText.CStr(), static_cast<long long>(bound));
    return SetError(kCloudServerError, text.CStr());
  }
  if (refused && limit > 0) {
    // The body is incomplete once it is over the limit, so it is dropped before the error is
    // returned.
    TransferredData.Clear();
    if (hostLimit > 0) return SetError(kCloudTooLarge, "The response is larger than TransferredDataLimit.");
    ByteString text;
    text.AppendFormat("The response is larger than %lld bytes, the most an answer that is parsed may hold while "
                      "TransferredDataLimit is 0.",
                      static_cast<long long>(kCloudParsedAnswerLimit));
    return SetError(kCloudTooLarge, text.CStr());
  }
  // The body is read where it is: a copy would double what a large listing
  // holds.
  const ByteString& body = TransferredData;
  if (rc != 0) {
    // Only an error status has an error document: the body of a 2xx answer
    // that failed (cut short) is the object's, and the failure is the
    // connection's.
    if (errorStatus && body.Length() > 0) {
      const int parsed = ParseErrorResponse(body);
      // The document's own error is the more exact one; the engine's code stands when parsing
      // yields 0.
      return parsed != 0 ? parsed : rc;
    }
    // A HEAD answer carries no body, so there is no error document to read, and the hook may
    // replace the code with a better one.
    if (body.Length() == 0 && action == kHttpHead) {
      const int head = OnHeadErrorWithoutBody();
      if (head != 0) rc = head;
    }
    return rc;
  }
  if (parseOnSuccess) return ParseResponse(body);
  return 0;
}

// The request is appended before the response, and if it fails the response is not added, so no
// response stands in the capture without its request.
int CloudStorageClientBase::CaptureTransferred() {
  const int rc = AppendRawRequest();
  if (rc != 0) return rc;
  return AppendRawResponse();
}

int CloudStorageClientBase::AppendRawRequest() {
  if (KeepSentRequest == 0) return SetError(kCloudCaptureOff, "You must set TransferredRequest to ON first.");
  // The results are ORed and tested once at the end, so one failed append is enough for
  // kOutOfMemory. The text added before it stays.
  int rc = 0;
  if (accumulateCapture != 0) rc |= RawRequest.AppendText("*********BEGIN REQUEST*********\r\n");
  rc |= RawRequest.AppendString(SentHeaders);
  rc |= RawRequest.AppendString(SentBody);
  if (accumulateCapture != 0) rc |= RawRequest.AppendText("\r\n*********END REQUEST*********\r\n");
  return rc != 0 ? kOutOfMemory : 0;
}

int CloudStorageClientBase::AppendRawResponse() {
  if (KeepSentRequest == 0) return SetError(kCloudCaptureOff, "You must set TransferredRequest to ON first.");
  int rc = 0;
  if (accumulateCapture != 0) rc |= RawResponse.AppendText("*********BEGIN RESPONSE*********\r\n");
  rc |= RawResponse.AppendString(StatusLine);
  // The status line and the header block are each followed by a line end added here, which
  // rebuilds the order of an HTTP response. The body is what TransferredData holds, so a download
  // written to a file or stream does not appear in it.
  rc |= RawResponse.AppendText("\r\n");
  rc |= RawResponse.AppendString(TransferredHeaders);
  rc |= RawResponse.AppendText("\r\n");
  rc |= RawResponse.AppendString(TransferredData);
  if (accumulateCapture != 0) rc |= RawResponse.AppendText("\r\n*********END RESPONSE*********\r\n");
  return rc != 0 ? kOutOfMemory : 0;
}

// ---- Download path --------------------------------------------------------------

namespace {

// A decimal number of the whole text; false for anything else.
bool ParseDecimal(const char* from, const char* to, int64_t& out) {
  if (from == to) return false;
  int64_t value = 0;
  for (const char* p = from; p < to; ++p) {
    if (*p < '0' || *p > '9') return false;
    // Stops before the multiplication can overflow: up to this bound, ten times value plus 9 still
    // fits in an int64_t. A longer number is refused, not wrapped.
    if (value > (INT64_MAX - 9) / 10) return false;
    value = value * 10 + (*p - '0');
  }
  out = value;
  return true;
}

}  // namespace

// Merges the host's range with the resume point, where StartByte counts from the start of that
// range. StartByte 50 alone gives "bytes=50-", and with the range "100-199" it gives
// "bytes=150-199". With neither, out stays empty, which stands for no range.
int CloudStorageClientBase::BuildRangeHeader(ByteString& out) {
  out.Clear();
  if (StartByte < 1) {
    if (ObjectRange.Length() == 0) return 0;
    // Without a resume point the range is passed on as written, so forms that the code below
    // refuses, such as "-500", still reach the server.
    if (out.AppendText("bytes=") != kOk || out.AppendString(ObjectRange) != kOk) return kOutOfMemory;
    return 0;
  }
  if (ObjectRange.Length() == 0) {
    if (out.AppendText("bytes=") != kOk || out.AppendInt64(StartByte) != kOk || out.AppendChar('-') != kOk) {
      return kOutOfMemory;
    }
    return 0;
  }
  const int dash = ObjectRange.IndexOf("-");
  int64_t first = 0;
  const char* text = ObjectRange.CStr();
  // A start offset can be moved only if there is one: "-500" has its dash at 0 and is refused when
  // resuming.
  if (dash < 1 || !ParseDecimal(text, text + dash, first)) {
    return SetError(kCloudInvalidValue, "The Range property's value is not formatted correctly.");
  }
  first += StartByte;
  // An open range such as "100-" has nothing after the dash and stays open: with StartByte 50 it
  // becomes "bytes=150-".
  const bool hasLast = dash + 1 < ObjectRange.Length();
  int64_t last = 0;
  if (hasLast) {
    if (!ParseDecimal(text + dash + 1, text + ObjectRange.Length(), last)) {
      return SetError(kCloudInvalidValue, "The Range property's value is not formatted correctly.");
    }
    if (first >= last) {
      return SetError(kCloudInvalidValue,
                      "The StartByte property must be less than the size of the byte range specified by the Range "
                      "property.");
    }
  }
  int rc = out.AppendText("bytes=");
  rc |= out.AppendInt64(first);
  rc |= out.AppendChar('-');
  if (hasLast) rc |= out.AppendInt64(last);
  return rc != 0 ? kOutOfMemory : 0;
}

// Tells whether the received bytes are already the final ones. If so they go directly to the
// stream, file or memory; otherwise they go to a temporary file first. PrepareDownload,
// SetAppendForRange and FinishDownload must all be given the same decrypt value, or they disagree
// on where the data is.
bool CloudStorageClientBase::DownloadIsStraight(bool decrypt) const {
  return (!decrypt || !EncryptionInForce()) && CompressionMethod < 1;
}

int CloudStorageClientBase::PrepareDownload(bool decrypt, int64_t expectedSize, bool beginProgress) {
  // Checked before the request, so a transfer is not started for a file that cannot be written. A
  // stream takes precedence and makes the file irrelevant.
  if (DownloadStream == nullptr && LocalFileSet()) {
    if (const int rc = CheckLocalFileWritable(); rc != 0) return rc;
  }
  TransferredDataLimit = static_cast<int64_t>(CloudTransferredDataLimit);
  if (DownloadIsStraight(decrypt)) {
    if (DownloadStream != nullptr) {
      // Only one target may be set: the engine's file is cleared when the stream takes the data.
      HttpClientEngine::SetLocalFile("");
      ResponseStream = DownloadStream;
    } else if (HttpClientEngine::SetLocalFile(LocalFile.fileName.CStr()) != kOk) {
      return kOutOfMemory;
    }
  } else {
    if (DownloadTempFile.Length() == 0) {
      // A resumed request brings only the bytes from StartByte on. A new temporary file would lack
      // the ones before them, and the whole could not be decrypted or decompressed.
      if (StartByte > 0) {
        return SetError(kCloudTempFileRequired,
                        "DownloadTempFile must be specified when resuming download of an encrypted file.");
      }
      // The new name is kept in DownloadTempFile, where FinishDownload finds the file to transform
      // and delete.
      if (const int rc = MakeDownloadTempFile(DownloadTempFile); rc != 0) return rc;
    }
    if (HttpClientEngine::SetLocalFile(DownloadTempFile.CStr()) != kOk) return kOutOfMemory;
  }
  if (beginProgress) BeginDownloadProgress(expectedSize);
  return 0;
}

int CloudStorageClientBase::CheckLocalFileWritable() {
  const char* name = LocalFile.fileName.CStr();
  // Asked before the open below, whose O_CREAT makes the file exist in either case.
  const bool existed = access(name, F_OK) == 0;
  // A resume is let through without Overwrite, since it adds to a file that has to be there
  // already.
  if (existed && Overwrite == 0 && StartByte == 0) {
    return SetError(kCloudFileExists, "LocalFile exists and Overwrite is set to False.");
  }
  // Opened without O_TRUNC, so the test leaves the content of an existing file untouched. A file
  // that only the test created is removed again.
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | (Append != 0 ? O_APPEND : 0), 0666);
  if (fd < 0) {
    SetLastErrorText("Cannot open file \"", name, "\" for writing.", "");
    return kCloudFileError;
  }
  close(fd);
  if (!existed) unlink(name);
  return 0;
}

// A resumed download has to add to what is there, or it would replace the part already fetched.
// The flag covers the local file or the temporary file, whichever receives the bytes, and
// EndDownload clears it.
int CloudStorageClientBase::SetAppendForRange(bool decrypt) {
  if (StartByte <= 0) return 0;
  if (DownloadIsStraight(decrypt)) {
    if (LocalFileSet()) Append = 1;
  } else if (DownloadTempFile.Length() > 0) {
    Append = 1;
  }
  return 0;
}

int CloudStorageClientBase::FinishDownload(ByteString& out, bool decrypt) {
  if (DownloadIsStraight(decrypt)) {
    if (DownloadStream != nullptr) return 0;
    if (!LocalFileSet()) return out.CopyFrom(TransferredData) == kOk ? 0 : kOutOfMemory;
    // An object of zero bytes may bring no write at all, so the empty file is made here. One that
    // is already there is not touched.
    if (BytesTransferred == 0 && access(LocalFile.fileName.CStr(), F_OK) != 0) {
      const int fd = open(LocalFile.fileName.CStr(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) return SetError(4, "Cannot create the local file.");
      close(fd);
    }
    return 0;
  }
  // The temporary file holds the body as stored. It is deleted whether or not the transform
  // succeeds, and its name is cleared so that the next download makes its own.
  const int rc = TransformBody(DownloadTempFile.CStr(), false, &out, nullptr, 0, DownloadStream);
  unlink(DownloadTempFile.CStr());
  DownloadTempFile.Clear();
  return rc;
}

int CloudStorageClientBase::EndDownload() {
  // Only the outermost transfer clears the record. An inner one steps back a level, so the outer
  // one's progress goes on.
  if (progress.depth < 2) {
    ResetProgress();
  } else {
    --progress.depth;
  }
  Append = 0;
  TransferredDataLimit = 0;
  return ClearRequestParams();
}

// ---- Upload path ----------------------------------------------------------------

int CloudStorageClientBase::SetUploadSource(const char* fileName) {
  if (fileName != nullptr && *fileName != 0) return SetAttachedFile(fileName) == kOk ? 0 : kOutOfMemory;
  if (UploadStreamSource != nullptr) {
    UploadStream = UploadStreamSource;
    return 0;
  }
  if (LocalFileSet()) return SetRequestBodySource(LocalFile) == kOk ? 0 : kOutOfMemory;
  return 1;
}

// Fills fragment with the bytes from at, CloudFragmentSize of them or what is left. The source
// must already stand at that offset, because at serves only memory and the fragment's record of
// its place. With background the return is 0 at once and the real result comes from reader.Wait.
int CloudStorageClientBase::ReadFragment(CloudFragment& fragment, int64_t at, int64_t totalSize,
                                         const char* memoryData, CloudFragmentReader& reader, bool background) {
  // The minimum is never above CloudFragmentSize, an int32_t, so the cast loses nothing even for a
  // very large upload.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(totalSize - at, CloudFragmentSize));
  fragment.ClearDigests();
  // The caller's stream is read on the caller's thread only, so it needs no locking of its own;
  // such a fragment has no digests computed in advance.
  if (!fragmentFromStream_) {
    FragmentDigestIds(fragment.digestIds);
    FileHandle* file = fragmentFromFile_ ? &fragmentFile_ : nullptr;
    fragment.fileOffset = fragmentsInFile_ ? at : -1;
    fragment.fileLength = fragmentsInFile_ ? n : 0;
    reader.Start(fragment, file, file != nullptr ? nullptr : memoryData + at, n, background);
    return background ? 0 : ReportFragmentRead(reader.Wait());
  }
  if (fragment.bytes.Resize(n) != kOk) return kOutOfMemory;
  int32_t got = 0;
  while (got < n) {
    // A stream may give less than asked, so the loop goes on until the fragment is full. An end
    // before that is an error, reported as code 6, because the total was promised to the server.
    const int r = UploadStreamSource->Read(fragment.bytes.MutableData() + got, n - got);
    if (r <= 0) {
      SetLastErrorText("Error when reading ", "stream", "", "");
      AppendLastErrorText("; code ", r < 0 ? -r : 6, ".");
      return kCloudStreamError;
    }
    got += r;
  }
  return 0;
}

// Puts the reader's code into an error text. Out of memory passes through unchanged, since it says
// nothing about the file.
int CloudStorageClientBase::ReportFragmentRead(int code) {
  if (code == 0 || code == kOutOfMemory) return code;
  SetLastErrorText("Error when reading ", "file", "", "");
  AppendLastErrorText("; code ", code, ".");
  return kCloudFileError;
}

// Has an answer only during UploadFragment, while sendingFragment_ is set; at other times it is
// nullptr.
const ByteString* CloudStorageClientBase::FragmentDigest(int32_t id) const {
  return sendingFragment_ != nullptr ? sendingFragment_->Digest(id) : nullptr;
}

void CloudStorageClientBase::StartReadAhead() {
  if (readAhead_ == nullptr) return;
  const ReadAhead& ahead = *readAhead_;
  // Cleared before the read starts, so a send that is repeated and fires its start event again
  // does not start the same read twice.
  readAhead_ = nullptr;
  // The result needs no look here: a background read returns 0, and its failure comes from the
  // reader's Wait in UploadInFragments.
  ReadFragment(*ahead.fragment, ahead.at, ahead.totalSize, ahead.memoryData, *ahead.reader, true);
}

// Sends the source from StartByte to its end through UploadFragment, which must move StartByte
// forward by what the server took. A failure leaves StartByte where it got to, so a later call can
// go on from there; success puts it back to 0.
int CloudStorageClientBase::UploadInFragments(int64_t totalSize, const char* memoryData, const char* fileName) {
  // Nothing is sent for an empty source, but the host still sees progress begin at 0 and end at
  // 100.
  if (totalSize == 0) {
    FireProgress(0, 0, 0, 0);
    FireProgress(0, 0, 0, 100);
    return 0;
  }
  // Rounded up: 25000000 bytes in fragments of 10485760 make 3. A StartByte of 10485760 gives
  // index 1, one fragment done.
  FragmentCount = static_cast<int32_t>((totalSize + CloudFragmentSize - 1) / CloudFragmentSize);
  FragmentIndex = static_cast<int32_t>(StartByte / CloudFragmentSize);
  if (StartByte >= totalSize) return 0;
  fragmentFromFile_ = false;
  fragmentFromStream_ = false;
  fragmentsInFile_ = false;
  const char* file = fileName != nullptr && *fileName != 0 ? fileName : nullptr;
  if (file == nullptr && UploadStreamSource == nullptr && LocalFileSet()) file = LocalFile.fileName.CStr();
  if (file != nullptr) {
    if (const int rc = fragmentFile_.OpenForRead(file, StartByte); rc != 0) {
      SetLastErrorText("Cannot open file \"", file, "\" for reading", "");
      AppendLastErrorText("; code ", rc, ".");
      return kCloudFileError;
    }
    fragmentFromFile_ = true;
    // If the name cannot be stored, the fragments are read into memory and sent from there, so the
    // upload still goes on.
    fragmentsInFile_ = SendsFragmentsFromFile() && fragmentFileName_.Assign(file) == kOk;
  } else if (UploadStreamSource != nullptr) {
    if (StartByte > 0) {
      // A resume has to skip the bytes already stored, which a stream can do only by seeking.
      if (!UploadStreamSource->CanSeek()) return SetError(kCloudStreamError, "Upload stream must support seeking.");
      if (UploadStreamSource->Seek(StartByte, SEEK_SET) != StartByte) {
        return SetError(kCloudStreamError, "Failed to seek upload stream to StartByte.");
      }
    }
    fragmentFromStream_ = true;
  } else if (memoryData == nullptr) {
    return SetError(kCloudInvalidValue, "No upload data.");
  }
  BeginUploadProgress(totalSize);
  // Two fragments take turns: one is sent while the reader fills the
  // other, from the start of the body's send on. The reader is joined
  // after every send, before anything else happens, so that no path leaves
  // it running.
  CloudFragment fragments[2];
  CloudFragmentReader reader;
  int current = 0;
  // The first fragment is read on this thread, as there is no send yet that it could run beside.
  int rc = ReadFragment(fragments[0], StartByte, totalSize, memoryData, reader, false);
  while (rc == 0 && StartByte < totalSize) {
    CloudFragment& fragment = fragments[current];
    CloudFragment& next = fragments[1 - current];
    const int64_t before = StartByte;
    // Taken before the send, because UploadFragment is given the bytes to change.
    const int64_t following = StartByte + fragment.Length();
    const bool ahead = !fragmentFromStream_ && following < totalSize;
    // The plan points at locals of this round, which is why readAhead_ is cleared again before the
    // round ends.
    const ReadAhead pending = {&next, following, totalSize, memoryData, &reader};
    readAhead_ = ahead ? &pending : nullptr;
    sendingFragment_ = &fragment;
    rc = UploadFragment(fragment.bytes, totalSize);
    sendingFragment_ = nullptr;
    // Starts the read here if no transfer event did. After an event readAhead_ is already null and
    // this call does nothing.
    if (rc == 0) StartReadAhead();
    readAhead_ = nullptr;
    // Joined even when the send failed, and the result is kept aside: a failed read matters only
    // if that fragment is used.
    const int read = reader.Wait();
    if (rc != 0) break;
    // Without this check a send that reports success and leaves StartByte alone would repeat for
    // ever.
    if (StartByte <= before) {
      rc = SetError(kCloudInvalidValue, "The fragment upload did not advance StartByte.");
      break;
    }
    ++FragmentIndex;
    int32_t interrupt = 0;
    // The host is told after the index has moved, so the first call gives 1. Its wish to stop is
    // honoured even after the last fragment.
    FireFragmentComplete(FragmentIndex, FragmentCount, interrupt);
    if (interrupt != 0) {
      rc = SetError(kCloudAborted, "Upload was aborted by user.");
      break;
    }
    if (StartByte >= totalSize) break;
    // The fragment read ahead fits only if the send ended exactly where it begins; then the two
    // swap roles.
    if (ahead && StartByte == following) {
      rc = ReportFragmentRead(read);
      current = 1 - current;
    } else {
      // The send took another length than the whole fragment: the next
      // one starts where it ended.
      if (fragmentFromFile_ && fragmentFile_.Seek(StartByte, SEEK_SET) != StartByte) {
        rc = ReportFragmentRead(kFileCannotPosition);
        break;
      }
      rc = ReadFragment(fragment, StartByte, totalSize, memoryData, reader, false);
    }
  }
  // Reached from every break. The reader must be at rest before the file is closed and the
  // fragments go out of scope.
  reader.Wait();
  if (progress.depth < 2) {
    ResetProgress();
  } else {
    --progress.depth;
  }
  if (rc == 0) {
    StartByte = 0;
    FragmentCount = 0;
    FragmentIndex = 0;
  }
  if (fragmentFromFile_) fragmentFile_.Close();
  fragmentFromFile_ = false;
  fragmentsInFile_ = false;
  fragmentFileName_.Clear();
  fragmentFromStream_ = false;
  return rc;
}

// Leaves -1 in out when there is no stream or on failure, and RewindUploadStream takes a negative
// position as nothing to do. The two can thus be called as a pair without a test for a stream.
int CloudStorageClientBase::GetUploadStreamPosition(int64_t& out) {
  out = -1;
  if (UploadStreamSource == nullptr) return 0;
  if (!UploadStreamSource->CanSeek()) return SetError(kCloudStreamError, "Upload stream must support seeking.");
  const int64_t at = UploadStreamSource->Seek(0, SEEK_CUR);
  if (at < 0) return SetError(kCloudStreamError, "Failed to get upload stream's current position.");
  out = at;
  return 0;
}

int CloudStorageClientBase::RewindUploadStream(int64_t position) {
  if (position < 0 || UploadStreamSource == nullptr) return 0;
  if (UploadStreamSource->Seek(position, SEEK_SET) != position) {
    return SetError(kCloudStreamError, "Failed to rewind upload stream to previous position.");
  }
  return 0;
}

namespace {

// The blocks of a file whose digests are computed side by side.
constexpr int kSideBySideBlock = 4194304;

// Up to one block of the file into block (fewer bytes only at its end).
int ReadHashBlock(FileHandle& file, ByteString& block, int& got) {
  got = 0;
  while (got < kSideBySideBlock) {
    int n = 0;
    if (const int rc = file.ReadSome(block.MutableData() + got, kSideBySideBlock - got, n); rc != 0) return rc;
    if (n == 0) break;
    got += n;
  }
  return 0;
}

// The worker's part of one round: the second digest over the block, or,
// with one digest, the read of the file's next block.
struct SideBySideRound {
  MessageOperation* digest = nullptr;
  const char* block = nullptr;
  int length = 0;
  int finish = 0;
  int result = 0;
  FileHandle* file = nullptr;
  ByteString* next = nullptr;
  int nextLength = 0;
  int readResult = 0;

  static void Run(void* self) {
    auto& round = *static_cast<SideBySideRound*>(self);
    if (round.digest != nullptr) {
      round.result = round.digest->Update(reinterpret_cast<const uint8_t*>(round.block), round.length, round.finish);
    }
    if (round.file != nullptr) round.readResult = ReadHashBlock(*round.file, *round.next, round.nextLength);
  }
};

}  // namespace

// Computes up to two digests of the same upload, an id of 0 meaning none, and uses the worker
// where that saves time. A slot without an id comes back empty. On failure the return is not 0 and
// out may be incomplete.
int CloudStorageClientBase::HashUploadBodies(const int32_t ids[2], const char* data, int32_t length,
                                             const char* fileName, ByteString out[2]) {
  out[0].Clear();
  out[1].Clear();
  const char* file = fileName != nullptr && *fileName != 0 ? fileName : nullptr;
  if (data == nullptr && file == nullptr && UploadStreamSource == nullptr && LocalFileSet()) {
    file = LocalFile.fileName.CStr();
  }
  if (ids[0] == 0 && ids[1] == 0) return 0;
  const bool both = ids[0] != 0 && ids[1] != 0;
  if ((data == nullptr && file == nullptr) || (data != nullptr && !both)) {
    // The caller's stream (read on the caller's thread, once per digest),
    // or one digest of bytes: one after the other here.
    for (int i = 0; i < 2; ++i) {
      if (ids[i] == 0) continue;
      if (const int rc = HashUploadBody(ids[i], data, length, fileName, out[i]); rc != 0) return rc;
    }
    return 0;
  }
  CryptoProvider providers[2];
  MessageOperation* digests[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    if (ids[i] == 0) continue;
    if (providers[i].BeginHash(ids[i], CryptoProvider::kDefaultProvider) == 0) digests[i] = providers[i].Message();
    if (digests[i] == nullptr) {
      SetLastErrorText("Could not create hash algorithm ", ids[i], ".");
      // Unlike a fragment's digests, which may be left empty for the sender to compute, a digest
      // asked for here must succeed.
      return kCloudRefused;
    }
  }
  // This thread's digest and the worker's (none with one digest).
  MessageOperation* mine = digests[0] != nullptr ? digests[0] : digests[1];
  MessageOperation* theirs = both ? digests[1] : nullptr;
  CloudWorker worker;
  SideBySideRound round;
  round.digest = theirs;
  int rc = 0;
  if (data != nullptr) {
    round.block = data;
    round.length = length;
    round.finish = 1;
    // Both threads only read the data, each into its own digest, so no copy is needed.
    worker.Start(&SideBySideRound::Run, &round, true);
    rc = mine->Update(reinterpret_cast<const uint8_t*>(data), length, 1);
    worker.Wait();
    if (rc == 0) rc = round.result;
  } else {
    FileHandle handle;
    if (handle.OpenForRead(file, 0) != 0) {
      SetLastErrorText("Cannot open file \"", file, "\" for reading.", "");
      return kCloudFileError;
    }
    // Each round this thread updates the first digest with the block while
    // the worker updates the second (MD5, the slower) and this thread reads
    // the next block into the other buffer, or, with one digest, while the
    // worker reads it. The end is an empty block.
    ByteString blocks[2];
    if (blocks[0].Resize(kSideBySideBlock) != kOk || blocks[1].Resize(kSideBySideBlock) != kOk) return kOutOfMemory;
    int current = 0;
    int got = 0;
    // The first block is read before the loop, since every round digests a block that is already
    // there. A file of 5000000 bytes takes three rounds: 4194304, 805696 and an empty one that
    // finishes.
    if (ReadHashBlock(handle, blocks[0], got) != 0) return SetError(kCloudFileError, "Error when reading file.");
    for (;;) {
      round.block = blocks[current].Data();
      round.length = got;
      round.finish = got == 0 ? 1 : 0;
      // Exactly one thread reads the file in a round: the worker when there is one digest, this
      // thread when there are two. The file handle is therefore never shared.
      round.file = theirs == nullptr && got > 0 ? &handle : nullptr;
      round.next = &blocks[1 - current];
      round.nextLength = 0;
      round.readResult = 0;
      worker.Start(&SideBySideRound::Run, &round, true);
      rc = mine->Update(reinterpret_cast<const uint8_t*>(blocks[current].Data()), got, round.finish);
      int next = 0;
      int read = rc == 0 && got > 0 && round.file == nullptr ? ReadHashBlock(handle, blocks[1 - current], next) : 0;
      // The join precedes every look at the round and every exit, because the worker uses blocks
      // and a round that live on this stack.
      worker.Wait();
      if (round.file != nullptr) {
        next = round.nextLength;
        read = round.readResult;
      }
      if (rc == 0) rc = round.result;
      // A digest error comes first, and the empty block ends the loop. A failed read is looked at
      // only when another block was expected.
      if (rc != 0 || got == 0) break;
      if (read != 0) {
        rc = SetError(kCloudFileError, "Error when reading file.");
        break;
      }
      got = next;
      current = 1 - current;
    }
  }
  if (rc != 0) return rc;
  for (int i = 0; i < 2; ++i) {
    if (digests[i] == nullptr) continue;
    if (out[i].Assign(reinterpret_cast<const char*>(digests[i]->ResultData()), digests[i]->ResultLength()) != kOk) {
      return kOutOfMemory;
    }
  }
  return 0;
}

// Computes one digest on this thread, from memory, a file or the stream. A file is hashed from its
// start, whatever StartByte is, and a stream from its present position to its end. With no source
// the result is the digest of zero bytes.
int CloudStorageClientBase::HashUploadBody(int32_t digestId, const char* data, int32_t length, const char* fileName,
                                           ByteString& out) {
  out.Clear();
  int rc = 0;
  // The operation is kept and reset while the same digest is asked for again, which saves making
  // it each time. After a failure the id becomes -1, so the next call starts afresh.
  if (cryptoHashId != digestId || crypto.Message() == nullptr) {
    rc = crypto.BeginHash(digestId, CryptoProvider::kDefaultProvider);
    cryptoHashId = rc == 0 ? digestId : -1;
  } else {
    rc = crypto.ResetOperation();
  }
  MessageOperation* digest = rc == 0 ? crypto.Message() : nullptr;
  if (digest == nullptr) {
    SetLastErrorText("Could not create hash algorithm ", digestId, ".");
    return kCloudRefused;
  }
  auto update = [&](const void* bytes, int n, int finish) {
    return digest->Update(static_cast<const uint8_t*>(bytes), n, finish);
  };
  const char* file = fileName != nullptr && *fileName != 0 ? fileName : nullptr;
  if (data == nullptr && file == nullptr && UploadStreamSource == nullptr && LocalFileSet()) {
    file = LocalFile.fileName.CStr();
  }
  if (data != nullptr) {
    // The test for 0 lets empty data through once, because the digest gives its result only after
    // an update with the finish flag. The second exit keeps a length that is an exact multiple of
    // the block from adding another round.
    for (int32_t at = 0; at < length || at == 0; at += kHashBlock) {
      const int n = std::min(kHashBlock, length - at);
      if ((rc = update(data + at, n, at + n >= length)) != 0) break;
      if (at + n >= length) break;
    }
  } else if (file != nullptr || UploadStreamSource != nullptr) {
    ByteString buffer;
    if (buffer.Resize(kHashBuffer) != kOk) return kOutOfMemory;
    FileHandle handle;
    int64_t start = -1;
    if (file != nullptr) {
      if (handle.OpenForRead(file, 0) != 0) {
        SetLastErrorText("Cannot open file \"", file, "\" for reading.", "");
        return kCloudFileError;
      }
    } else if ((rc = GetUploadStreamPosition(start)) != 0) {
      return rc;
    }
    for (;;) {
      int got = 0;
      if (file != nullptr) {
        if (handle.ReadSome(buffer.MutableData(), kHashBlock, got) != 0) {
          rc = SetError(kCloudFileError, "Error when reading file.");
          break;
        }
      } else {
        got = UploadStreamSource->Read(buffer.MutableData(), kHashBlock);
        if (got < 0) {
          rc = SetError(kCloudStreamError, "Error when reading stream.");
          break;
        }
      }
      // The read that returns nothing carries the finish flag, so the digest is completed even for
      // an empty file.
      if ((rc = update(buffer.Data(), got, got == 0)) != 0 || got == 0) break;
    }
    if (file == nullptr) {
      // The stream goes back to where it stood, also after a failed read, because the same bytes
      // are still to be sent. An earlier error is kept over a failed rewind.
      const int back = RewindUploadStream(start);
      if (rc == 0) rc = back;
    }
  } else {
    rc = update("", 0, 1);
  }
  if (rc != 0) return rc;
  return out.Assign(reinterpret_cast<const char*>(digest->ResultData()), digest->ResultLength()) == kOk
             ? 0
             : kOutOfMemory;
}

// ---- Progress -------------------------------------------------------------------

void CloudStorageClientBase::ResetProgress() { progress = ProgressRecord{}; }

int CloudStorageClientBase::BeginUploadProgress(int64_t total) {
  // A transfer inside another adds a level and keeps the outer record, so the host sees one run
  // from 0 to 100.
  if (progress.depth > 0) {
    ++progress.depth;
    return 0;
  }
  progress.lastPercent = -1;
  progress.depth = 1;
  progress.current = 0;
  // Resuming at 40 of 100 starts at 40 of 100 in absolute mode, and at 0 of 60 otherwise.
  if (ProgressAbsolute != 0) {
    progress.base = StartByte;
    progress.total = total;
  } else {
    progress.base = 0;
    progress.total = total - StartByte;
  }
  progress.state = kProgressUploadArmed;
  return 0;
}

int CloudStorageClientBase::BeginDownloadProgress(int64_t size) {
  const int32_t depth = progress.depth;
  progress.depth = depth - 1;
  if (depth < 2) ResetProgress();
  progress.current = 0;
  if (ProgressAbsolute != 0) {
    progress.base = StartByte;
    // A negative size means not known yet, and total is left alone; UpdateProgress can fill it in
    // from the answer's length.
    if (size >= 0) progress.total = size;
  } else {
    progress.base = 0;
    if (size >= 0) progress.total = size - StartByte;
  }
  progress.state = kProgressDownloadArmed;
  return 0;
}

// The percentage cut down to a whole number, or -1 while the total is unknown: 333 of 1000 gives
// 33. The exact end is tested first, so that 100 does not depend on the division.
int32_t CloudStorageClientBase::ProgressPercent() const {
  if (progress.total == -1) return -1;
  const int64_t done = progress.base + progress.current;
  if (done == progress.total && done != 0) return 100;
  if (done == 0) {
    const bool running = progress.state == kProgressUploading || progress.state == kProgressDownloading;
    // An empty transfer is at 0 while armed and at 100 once it runs, so both ends are reported
    // although no byte moves.
    return progress.total == 0 && running ? 100 : 0;
  }
  if (progress.total <= 0) return 0;
  return static_cast<int32_t>(static_cast<double>(done) / static_cast<double>(progress.total) * 100.0);
}

int CloudStorageClientBase::ReportProgress(int32_t direction) {
  const int32_t percent = ProgressPercent();
  // The first report of a record always goes out.
  const bool always =
      percent == -1 || progress.lastPercent == -1 || (percent == 100 && progress.lastPercent != 100);
  // With a step of 5 and 10 reported last, 14 is held back and 15 goes out. Reaching 100 is
  // reported whatever the step, and so is each event of unknown size.
  if (!always && percent - progress.lastPercent < ProgressStep) return 0;
  progress.lastPercent = percent;
  return FireProgress(direction, progress.base + progress.current, progress.total, percent);
}

// Moves the record from armed to running at the first event of its direction, then takes in byte
// counts until the total is reached. The count of each transfer starts at 0, so base holds what
// earlier transfers have done.
int CloudStorageClientBase::UpdateProgress(int32_t direction, int64_t value) {
  ProgressRecord& p = progress;
  if (p.state == kProgressIdle) return 0;
  const bool uploading = p.state == kProgressUploadArmed || p.state == kProgressUploading;
  // An upload also receives an answer and a download also sends a request; events of that other
  // direction must not count.
  if (uploading ? direction != 0 : direction != 1) return 0;
  int rc = 0;
  bool reported = false;
  switch (p.state) {
    case kProgressUploadArmed:
      rc = ReportProgress(direction);
      p.state = kProgressUploading;
      return rc;
    case kProgressUploading:
      if (value == -1) return 0;
      if (value == -2) {
        // The end of one fragment, not of the upload: its bytes move to base so that the next
        // count adds to them. After 10 of 25 bytes, a count of 5 in the next fragment makes 15.
        if (p.base + p.current != p.total) {
          p.base += p.current;
          p.current = 0;
          return 0;
        }
        p.base += p.current;
        p.current = 0;
      } else if (value >= 0) {
        // Held to what is left, so a count above the source's size cannot take progress past 100.
        p.current = std::min(value, p.total - p.base);
      } else {
        return 0;
      }
      rc = ReportProgress(direction);
      reported = true;
      break;
    case kProgressDownloadArmed:
      // The answer to a resumed request has only the remaining length. In absolute mode StartByte
      // is added: 60 bytes received from 40 on make a total of 100.
      if (p.total == -1 && ContentLength >= 0) p.total = ContentLength + (ProgressAbsolute != 0 ? StartByte : 0);
      rc = ReportProgress(direction);
      p.state = kProgressDownloading;
      return rc;
    case kProgressDownloading:
      if (value == -2) {
        // The size was never learned, so no final percentage can be given, and the record is
        // simply closed.
        if (p.total == -1) {
          ResetProgress();
          return 0;
        }
        if (p.base + p.current != p.total) return 0;
        p.base += p.current;
        p.current = 0;
      } else if (value >= 0) {
        p.current = value;
      } else {
        return 0;
      }
      rc = ReportProgress(direction);
      reported = true;
      break;
    default: return 0;
  }
  // The record is cleared after the last report, so later events find it idle and 100 is not
  // reported twice.
  if (reported && p.base + p.current == p.total) ResetProgress();
  return rc;
}

}  // namespace velquor
