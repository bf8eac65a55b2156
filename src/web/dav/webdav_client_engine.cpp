// WebDavClientEngine: construction, reset, the transfer hooks that feed the
// multistatus reader, the property, namespace and resource lists, the lock
// timeout conversions and the configuration settings.
#include "web/dav/webdav_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

// Reset does the real set-up and stores the same back pointer again. Setting it first means that
// the embedded reader knows its engine before any of the reset steps run.
WebDavClientEngine::WebDavClientEngine() {
  MultistatusReader.Engine = this;
  Reset();
}

WebDavClientEngine::~WebDavClientEngine() = default;

bool WebDavClientEngine::Reset() {
  // The outcome of the HTTP level is only passed on at the end: the WebDAV members get their
  // defaults even when it is false.
  const bool ok = HttpClientEngine::Reset();
  MultistatusReader.ClearLastError();
  MultistatusReader.Engine = this;
  MultistatusReader.Reset();
  ResponseReader.ClearLastError();
  ResponseReader.parser.handler = &ResponseReader;
  ResponseReader.parser.Clear();
  ParseMultistatus = 0;
  TransferredDataLimit = 0;
  // The readers take the answer as it arrives and bound what they hold by
  // TransferredDataLimit themselves; a whole answer that the limit cut
  // fails with 474 where it is read.
  readsBodyFromEvents = true;
  // Clear comes after the HTTP reset, so that its timeout of 60 is the value that stands. It
  // leaves ListingMode and TransferredDataLimit alone, which is why Reset sets those two itself.
  Clear();
  ListingMode = false;
  SetHttpVersion("1.1");
  return ok;
}

void WebDavClientEngine::Clear() {
  DavOtherHeaders.Clear();
  LockToken.Clear();
  LockedUrl.Clear();
  LockScope.Clear();
  LockType.Clear();
  LockOwner.Clear();
  LockTimeout.Clear();
  DirListContentLength.Clear();
  Depth = 0;
  // A count of 0 takes the early branch of SetPropertyCount, which empties all six property lists
  // and cannot fail.
  SetPropertyCount(0);
  Resources.Clear();
  SetNamespaceCount(0);
  LocalFile.Clear();
  ClearValidators();
  MultistatusReader.ResponseText.Clear();
  ParseMultistatus = 0;
  // Without this, ReaderEndFailure and ReaderFailureText would go on reporting the previous answer
  // until the next response starts.
  readerFailure_ = 0;
  readerEndFailure_ = 0;
  readerFailureText_.Clear();
  SetTimeout(60, false);
  deadline = 0;
}

int WebDavClientEngine::ResetComponent() {
  Clear();
  return PerformAction(kHttpResetRequest);
}

// ---- Transfer hooks ---------------------------------------------------------------

void WebDavClientEngine::FeedAnswer(const char* text, int32_t length) {
  // After the first failure the remaining blocks are dropped, so the code and text kept are those
  // of the first error and the host gets at most one Error event per answer from here.
  if (readerFailure_ != 0) return;
  const int code = MultistatusReader.Feed(text, length);
  if (code == 0) return;
  // Code and text are both stored before FireError, so the state is complete when the host's
  // handler runs.
  readerFailure_ = code;
  // The engine's own failure (reading a REPORT's objects) is the request's
  // result; the reader's is raised as well.
  const bool own = MultistatusReader.FailureKind == DavMultistatusParser::kEngineFailure;
  readerFailureText_.Assign(own ? lastErrorText.CStr() : MultistatusReader.lastErrorText.CStr());
  if (!own) FireError(code, readerFailureText_.CStr());
}

void WebDavClientEngine::EndAnswer() {
  // The end checks of the document are kept for the requests that read
  // the whole answer (a REPORT); the others do not report them.
  if (readerFailure_ != 0) return;
  // The result goes into a field of its own, so that neither OnTransfer nor ReadHeldAnswer takes
  // it for a failed request. The text buffer can be shared, since this point is reached only while
  // readerFailure_ is 0.
  readerEndFailure_ = MultistatusReader.EndInput(1);
  if (readerEndFailure_ != 0) readerFailureText_.Assign(MultistatusReader.lastErrorText.CStr());
}

// Repeats the preparation OnStartTransfer makes for a response, then feeds the held bytes as one
// block, whatever ParseMultistatus says. A failure of the end checks alone still gives kOk here; a
// caller that cares has to ask ReaderEndFailure.
int WebDavClientEngine::ReadHeldAnswer() {
  MultistatusReader.Reset();
  readerFailure_ = 0;
  readerEndFailure_ = 0;
  readerFailureText_.Clear();
  FeedAnswer(TransferredData.Data(), TransferredData.Length());
  EndAnswer();
  return readerFailure_ != 0 ? SetError(readerFailure_, readerFailureText_.CStr()) : kOk;
}

int WebDavClientEngine::OnStartTransfer(int32_t direction) {
  if (direction == 1) {
    // The reader is made ready for each response, even with ParseMultistatus at 0, so a failure of
    // an earlier answer cannot stop this one in OnTransfer.
    MultistatusReader.Reset();
    readerFailure_ = 0;
    readerEndFailure_ = 0;
    readerFailureText_.Clear();
  }
  return FireStartTransfer(direction);
}

int WebDavClientEngine::OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                   int32_t length) {
  // Blocks are fed under any status. With a 404 a reader failure is still recorded and raised as
  // an event, but the status check below keeps it from ending the response.
  if (direction == 1 && ParseMultistatus != 0) FeedAnswer(text, length);
  const int rc = HttpClientEngine::OnTransfer(direction, bytes, percent, text, length);
  // What cannot be read of the answer (a 2xx one: another status fails
  // the request with itself) is not taken further: an endless answer ends
  // here, not at its end.
  if (direction != 1 || StatusCode < 200 || StatusCode > 299) return rc;
  if (readerFailure_ != 0) {
    StopResponse(readerFailure_, readerFailureText_.CStr());
  } else if (AnswerReadWhole && TransferredDataLimit > 0 && TransferredData.Length() >= TransferredDataLimit &&
             DecodedBytes > TransferredDataLimit) {
    // Filling the limit exactly is allowed. With a limit of 1000, 1000 bytes held and 1000 decoded
    // go on, while 1001 decoded bytes prove that something did not fit and end the response.
    StopResponse(kDavAnswerTooLarge, "The answer is larger than TransferredDataLimit.");
  }
  return rc;
}

int WebDavClientEngine::CheckWholeAnswer() {
  // Compares what was decoded with what was kept: with a limit of 1000, 1500 decoded bytes and
  // 1000 held give 474. A limit of 0 skips the comparison.
  if (TransferredDataLimit == 0 || DecodedBytes <= TransferredData.Length()) return kOk;
  return SetError(kDavAnswerTooLarge, "The answer is larger than TransferredDataLimit.");
}

int WebDavClientEngine::OnEndTransfer(int32_t direction) {
  // The reader's end checks run before the host's event, so ReaderEndFailure already tells about
  // this answer inside the handler.
  if (direction == 1 && ParseMultistatus != 0) EndAnswer();
  return FireEndTransfer(direction);
}

// ---- Events ------------------------------------------------------------------------

int WebDavClientEngine::FireDirList(const char* uri, const char* displayName, const char* contentLanguage,
                                    int64_t contentLength, const char* contentType, const char* lastModified) {
  if (davEvents == nullptr) return 0;
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  // Set before each event, so a CodePage the host changes between two resources applies from the
  // next one on.
  davEvents->SetCodePage(CodePage);
  davEvents->DirList(text(uri), text(displayName), text(contentLanguage), contentLength, text(contentType),
                     text(lastModified));
  return 0;
}

int WebDavClientEngine::FireResourceProperties(const char* uri, const char* responseText) {
  if (davEvents == nullptr) return 0;
  davEvents->SetCodePage(CodePage);
  davEvents->ResourceProperties(uri != nullptr ? uri : "", responseText != nullptr ? responseText : "");
  return 0;
}

int WebDavClientEngine::AddResource(const char* uri, const char* displayName, const char* contentLanguage,
                                    int64_t contentLength, const char* contentType, const char* lastModified,
                                    bool isCollection) {
  // The length as decimal text, without printf on this path of every
  // listed resource.
  char digits[24];
  // The digits are written backwards from the end of the buffer. The longest text is 19 digits and
  // a sign, and no terminator is needed because the length is passed along.
  char* end = digits + sizeof digits;
  char* at = end;
  // The negation is done unsigned, because the smallest int64_t has no positive counterpart: it
  // gives 9223372036854775808 here instead of a signed overflow.
  uint64_t magnitude = contentLength < 0 ? 0 - static_cast<uint64_t>(contentLength) : static_cast<uint64_t>(contentLength);
  // The body runs at least once, so 0 gives "0". For 305 it writes 5, 0 and 3 from right to left,
  // leaving at on "305" and digitCount at 3.
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (contentLength < 0) *--at = '-';
  const int digitCount = static_cast<int>(end - at);
  // The order of these seven appends is the order of the item constants kResourceLanguage to
  // kResourceIsCollection. GetResourceItem computes i * 7 + item, so an item added or moved here
  // has to change there too.
  int rc = Resources.AppendText(contentLanguage);
  if (rc == kOk) rc = Resources.AppendBytes(at, digitCount);
  if (rc == kOk) rc = Resources.AppendText(contentType);
  if (rc == kOk) rc = Resources.AppendText(displayName);
  if (rc == kOk) rc = Resources.AppendText(lastModified);
  if (rc == kOk) rc = Resources.AppendText(uri);
  if (rc == kOk) rc = Resources.AppendText(isCollection ? "1" : "0");
  if (rc != kOk) return rc;
  // Stored before the event is raised, so a DirList handler that queries the DirListContentLength
  // setting gets the length of the resource it is being told about.
  DirListContentLength.Assign(at, digitCount);
  return FireDirList(uri, displayName, contentLanguage, contentLength, contentType, lastModified);
}

// ---- Property list -----------------------------------------------------------------

int WebDavClientEngine::SetPropertyCount(int n) {
  if (n < 0) return SetError(kDavNegativeSize, "Array size cannot be negative.");
  PackedStringList* const lists[] = {&PropertyNames,    &PropertyValues,        &PropertyOperations,
                                     &PropertyStatuses, &PropertyNamespaceUris, &PropertyAttrs};
  if (n == 0) {
    // Emptied before every response of an answer: the storage stays.
    for (PackedStringList* list : lists) list->ClearKeepCapacity();
    return kOk;
  }
  // New entries are appended one after the other (operation "0"): setting
  // an item by index would walk the list from its start for each.
  const int before = PropertyNames.Count();
  // Each new entry takes 4 bytes or more of every list's storage: a count
  // past what the storage can hold is refused before anything is appended.
  for (PackedStringList* list : lists) {
    // Five bytes cover an entry's 4 bytes and the single character "0". The product is taken in 64
    // bits: 1,000,000,000 new entries ask for 5,000,000,000 bytes, more than an int32_t holds.
    if (n > list->Count() && !list->CanGrowBy(int64_t{5} * (n - list->Count()))) return kNumberOutOfRange;
  }
  int rc = kOk;
  for (PackedStringList* list : lists) {
    // Each list is measured by its own count, so lists of unequal length also end at n.
    // PropertyStatuses can lag behind, because AppendProperty adds no status.
    if (rc == kOk && list->Count() > n) rc = list->Resize(n);
    // Only the operation list stores the character; with length 0 the other lists get an empty
    // item from the same call.
    const bool operations = list == &PropertyOperations;
    while (rc == kOk && list->Count() < n) rc = list->AppendBytes("0", operations ? 1 : 0);
  }
  // A count the lists cannot hold leaves them as they were.
  if (rc != kOk) {
    // The results of these trims are not looked at, so the failure that led here is the one
    // returned.
    for (PackedStringList* list : lists) {
      if (list->Count() > before) list->Resize(before);
    }
  }
  return rc;
}

// Walks four of the six lists in step and ends with the shortest of them; statuses and attributes
// are not read. The fields receive the pointers NextItem gives, with no copy made here.
bool WebDavClientEngine::PropertyCursor::Next() {
  const PackedStringList* const lists[] = {&engine_.PropertyNames, &engine_.PropertyValues,
                                           &engine_.PropertyOperations, &engine_.PropertyNamespaceUris};
  const char* texts[4] = {"", "", "", ""};
  for (int k = 0; k < 4; ++k) {
    int length = 0;
    // An offset stays negative once its list is exhausted, so further calls keep returning false.
    if (offsets_[k] < 0) return false;
    offsets_[k] = lists[k]->NextItem(offsets_[k], texts[k], length);
    if (offsets_[k] < 0) return false;
  }
  // The fields change only after all four lists have given an item, so a false return leaves the
  // previous entry in them.
  name = texts[0];
  value = texts[1];
  operation = ParseInt32(texts[2]);
  namespaceUri = texts[3];
  return true;
}

// The appends stop at the first failure. Every entry starts with operation "0", kDavOperationNone.
int WebDavClientEngine::AppendProperty(const char* name, const char* value, int valueLength,
                                       const char* namespaceUri, const char* attr, int attrLength) {
  int rc = PropertyNames.AppendText(name);
  if (rc == kOk) rc = PropertyValues.AppendBytes(value, valueLength);
  if (rc == kOk) rc = PropertyOperations.AppendBytes("0", 1);
  if (rc == kOk) rc = PropertyNamespaceUris.AppendText(namespaceUri);
  if (rc == kOk) rc = PropertyAttrs.AppendBytes(attr, attrLength);
  return rc;
}

int WebDavClientEngine::CheckPropertyIndex(int i) {
  if (i < 0 || i >= PropertyCount()) return SetError(kDavBadPropertyIndex, "Invalid property index.");
  return kOk;
}

// The index is checked against the name list, whichever list is written, since that list defines
// PropertyCount.
int WebDavClientEngine::SetPropertyField(PackedStringList& list, int i, const char* text) {
  if (const int rc = CheckPropertyIndex(i); rc != kOk) return rc;
  return list.SetItemText(i, text != nullptr ? text : "");
}

int WebDavClientEngine::SetPropertyOperation(int i, int32_t operation) {
  if (const int rc = CheckPropertyIndex(i); rc != kOk) return rc;
  if (operation < kDavOperationNone || operation > kDavOperationRemove) {
    return SetError(kDavBadOperation, "Invalid property operation: operation not supported.");
  }
  return PropertyOperations.SetItemInt(i, operation);
}

// An invalid index sets the error and gives -1, which is none of the operations 0 to 2.
int32_t WebDavClientEngine::GetPropertyOperation(int i) {
  if (CheckPropertyIndex(i) != kOk) return -1;
  return ParseInt32(PropertyOperations.GetItem(i));
}

int WebDavClientEngine::GetProperty(const char* name, const char*& value) {
  // The caller gets an empty text, not an untouched pointer, when the name is not found.
  value = "";
  const int at = PropertyNames.IndexOf(name != nullptr ? name : "", 0);
  if (at < 0) return SetError(kDavNoSuchProperty, "No such property.");
  value = PropertyValues.GetItem(at);
  return kOk;
}

int WebDavClientEngine::SetProperty(const char* name, const char* value) {
  name = name != nullptr ? name : "";
  value = value != nullptr ? value : "";
  // One walk: the entry of the name, else the first with neither name nor
  // value.
  int at = -1;
  int blank = -1;
  int i = 0;
  // For names "a", "" and "b", the middle entry without a value, setting "b" stops at index 2,
  // while setting "c" walks to the end and reuses index 1. Names are compared with case.
  for (PropertyCursor entry(*this); at < 0 && entry.Next(); ++i) {
    if (std::strcmp(entry.name, name) == 0) at = i;
    if (blank < 0 && *entry.name == '\0' && *entry.value == '\0') blank = i;
  }
  if (at >= 0) return PropertyValues.SetItemText(at, value);
  if (blank < 0) {
    int rc = AppendProperty(name, value, static_cast<int>(std::strlen(value)), "", "", 0);
    // AppendProperty leaves the status out and no propstat will end for this entry, so an empty
    // status is added to keep the lists aligned.
    if (rc == kOk) rc = PropertyStatuses.AppendBytes("", 0);
    return rc;
  }
  // Only name and value of the reused entry are written; an operation, namespace or attribute text
  // set on it earlier stays.
  const int rc = PropertyNames.SetItemText(blank, name);
  return rc == kOk ? PropertyValues.SetItemText(blank, value) : rc;
}

// ---- Namespace and resource lists ------------------------------------------------

int WebDavClientEngine::SetNamespaceCount(int n) {
  if (n < 0) return SetError(kDavNegativeSize, "Array size cannot be negative.");
  const int rc = NamespacePrefixes.Resize(n);
  return rc == kOk ? NamespaceUris.Resize(n) : rc;
}

int WebDavClientEngine::CheckNamespaceIndex(int i) {
  if (i < 0 || i >= NamespaceCount()) return SetError(kDavBadArrayIndex, "Invalid array index.");
  return kOk;
}

int WebDavClientEngine::SetNamespacePrefix(int i, const char* text) {
  if (const int rc = CheckNamespaceIndex(i); rc != kOk) return rc;
  return NamespacePrefixes.SetItemText(i, text != nullptr ? text : "");
}

int WebDavClientEngine::SetNamespaceUri(int i, const char* text) {
  if (const int rc = CheckNamespaceIndex(i); rc != kOk) return rc;
  return NamespaceUris.SetItemText(i, text != nullptr ? text : "");
}

// The old count is the index of the new entry: with two namespaces the count becomes 3 and entry 2
// is filled. A prefix or URI already listed is not looked for, so repeats are added again.
int WebDavClientEngine::AddNamespace(const char* prefix, const char* uri) {
  const int n = NamespaceCount();
  int rc = SetNamespaceCount(n + 1);
  if (rc == kOk) rc = SetNamespacePrefix(n, prefix);
  if (rc == kOk) rc = SetNamespaceUri(n, uri);
  return rc;
}

int WebDavClientEngine::CheckResourceIndex(int i) {
  if (i < 0 || i >= ResourceCount()) return SetError(kDavBadResourceIndex, "Invalid Resource Index.");
  return kOk;
}

// Unlike CheckResourceIndex, this sets no error: a bad index gives 0, just as a resource of length
// 0 does.
int64_t WebDavClientEngine::GetResourceContentLength(int i) const {
  if (i < 0 || i >= ResourceCount()) return 0;
  return ParseInt64(GetResourceItem(i, kResourceLength));
}

// ---- Lock timeout and other headers ---------------------------------------------

int WebDavClientEngine::SetLockTimeout(int32_t seconds) {
  // -1 stands for no end and 0 for no timeout text at all; 1800 becomes "Second-1800".
  // GetLockTimeout turns these three forms back into the same numbers.
  if (seconds == -1) return LockTimeout.Assign("Infinite");
  if (seconds == 0) return LockTimeout.Clear();
  return LockTimeout.Format("Second-%d", seconds);
}

int32_t WebDavClientEngine::GetLockTimeout() const {
  const char* text = LockTimeout.CStr();
  // "Second-1800" is read from its eighth character, giving 1800. Any other text gives 0,
  // including an empty one or "Infinite, Second-60", since "infinite" has to match the whole text.
  if (CompareNoCaseN(text, "second-", 7) == 0) return ParseInt32(text + 7);
  if (CompareNoCase(text, "infinite") == 0) return -1;
  return 0;
}

int WebDavClientEngine::SetOtherHeaders(const char* text) {
  int rc = DavOtherHeaders.Assign(text != nullptr ? text : "");
  // The line end lets further header lines follow: "X-A: 1" is stored as "X-A: 1" plus CR LF. An
  // empty text stays empty, as a lone CR LF would end the header block.
  if (rc == kOk && !DavOtherHeaders.IsEmpty() && !DavOtherHeaders.EndsWith("\r\n")) rc = DavOtherHeaders.AppendText("\r\n");
  return rc;
}

// ---- Configuration -----------------------------------------------------------------

int WebDavClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("UseEncoding")) return MultistatusReader.Config(setting, result);
  // Only the query is answered at this level; a write of IsDir or DirListContentLength falls
  // through to the HTTP engine at the end.
  if (setting->NameIs("IsDir") && query) {
    if (CheckResourceIndex(setting->index) != kOk) return kDavBadResourceIndex;
    const bool collection = std::strcmp(GetResourceItem(setting->index, kResourceIsCollection), "1") == 0;
    return ReturnConfigValue(result, collection ? "True" : "False");
  }
  if (setting->NameIs("DirListContentLength") && query) return ReturnConfigValue(result, DirListContentLength.CStr());
  if (setting->NameIs("TransferredDataLimit")) {
    if (query) return ReturnConfigValue(result, TransferredDataLimit);
    TransferredDataLimit = setting->GetInt64Value();
    return kOk;
  }
  if (setting->NameIs("XPath")) {
    if (query) return ReturnConfigValue(result, ResponseReader.parser.CurrentPath());
    // A write moves the reader to the element at the path, and the X settings below then answer
    // for that element. The reader's error text is copied, because the host reads the error of the
    // engine.
    const int rc = ResponseReader.SetXPath(setting->value.CStr());
    return rc == kOk ? kOk : SetError(rc, ResponseReader.lastErrorText.CStr());
  }
  // The other readings of the response reader's current element; writes
  // of them change nothing.
  XmlCompactDom& dom = ResponseReader.parser.Document();
  // When the reader stands on no element, the settings that use this flag answer with an empty
  // text and no error.
  const bool element = dom.IsKind(dom.Current(), 'E');
  auto answer = [&](const char* text) { return query ? ReturnConfigValue(result, text != nullptr ? text : "") : kOk; };
  if (setting->NameIs("XChildCount")) return query ? ReturnConfigValue(result, ResponseReader.ChildCount()) : kOk;
  if (setting->NameIs("XChildName") || setting->NameIs("XChildXText")) {
    const int i = setting->index;
    // The range is checked while i is still signed; cast first, an index of -1 would become
    // 4294967295.
    const bool inRange = i >= 0 && i < ResponseReader.ChildCount();
    if (!inRange) return answer("");
    return answer(setting->NameIs("XChildName") ? dom.GetChildQualifiedName(static_cast<uint32_t>(i))
                                                : dom.GetChildText(static_cast<uint32_t>(i)));
  }
  if (setting->NameIs("XElement")) return answer(element ? dom.GetQualifiedName() : "");
  if (setting->NameIs("XParent")) return answer(element ? dom.GetParentName() : "");
  if (setting->NameIs("XText")) return answer(element ? dom.GetText() : "");
  if (setting->NameIs("XSubTree")) return answer(element ? ResponseReader.GetSubTree() : "");
  return HttpClientEngine::Config(setting, result);
}

}  // namespace velquor
