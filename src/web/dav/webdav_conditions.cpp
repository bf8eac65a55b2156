// WebDavClientEngine: what is held of the object read or written last (its
// ETag, the Last-Modified its answer gave, its URL) and the conditions of
// its next update or delete, so that a change made on the server since it
// was read is not written over.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/dav/webdav_client_engine.h"

namespace velquor {

int WebDavClientEngine::SetETag(const char* text) {
  ETagUrl.Clear();
  ObjectLastModified.Clear();
  return ETag.Assign(text != nullptr ? text : "");
}

int WebDavClientEngine::TakeAnswerValidators(bool lastModified) {
  const char* etag = GetHeader("ETag");
  const char* date = lastModified ? GetHeader("Last-Modified") : nullptr;
  const int rc = ETag.Assign(etag != nullptr ? etag : "");
  return rc == kOk ? ObjectLastModified.Assign(date != nullptr ? date : "") : rc;
}

int WebDavClientEngine::ReadValidators(const char* url) {
  const int rc = TakeAnswerValidators(true);
  return rc == kOk ? ETagUrl.Assign(url != nullptr ? url : "") : rc;
}

void WebDavClientEngine::ClearValidators() {
  ETag.Clear();
  ObjectLastModified.Clear();
  ETagUrl.Clear();
}

int WebDavClientEngine::AppendIfHeader(ByteString& out, const char* url, const char* etag, bool withLock) {
  url = url != nullptr ? url : "";
  const bool lock = withLock && !LockToken.IsEmpty() && HoldsLockFor(url);
  // The list is "<url> ([etag])": an entity tag that would end it early, or
  // a URL that would end its tag, cannot go (the other conditions still do).
  if (etag != nullptr && (std::strpbrk(etag, "]\r\n") != nullptr || std::strpbrk(url, "<>\r\n") != nullptr)) {
    etag = nullptr;
  }
  if (!lock && etag == nullptr) return kOk;
  if (lock) {
    if (const int rc = CheckHeaderText("LockToken", LockToken.CStr(), true); rc != kOk) return rc;
  }
  if (etag == nullptr) {
    // Tagged with the locked resource where it is known: a server that
    // checks the parent's locks as well for a DELETE (apache) applies the
    // token to that resource only.
    if (!LockedUrl.IsEmpty()) return out.AppendFormat("If: <%s> (<%s>)\r\n", LockedUrl.CStr(), LockToken.CStr());
    return out.AppendFormat("If: (<%s>)\r\n", LockToken.CStr());
  }
  if (!lock) return out.AppendFormat("If: <%s> ([%s])\r\n", url, etag);
  // A list per resource: the token where the lock is another one's (a
  // collection's, for a member), else with the entity tag in url's list.
  if (!LockedUrl.IsEmpty() && std::strcmp(LockedUrl.CStr(), url) != 0) {
    return out.AppendFormat("If: <%s> (<%s>) <%s> ([%s])\r\n", LockedUrl.CStr(), LockToken.CStr(), url, etag);
  }
  return out.AppendFormat("If: <%s> (<%s> [%s])\r\n", url, LockToken.CStr(), etag);
}

bool WebDavClientEngine::HostSetsCondition() const {
  for (const char* name : {"If-Match", "If-None-Match", "If", "If-Unmodified-Since"}) {
    if (HasHeaderLine(DavOtherHeaders, name)) return true;
  }
  return false;
}

int WebDavClientEngine::AppendWriteCondition(ByteString& out, const char* url, bool put, bool guardNew,
                                             bool withLock) {
  url = url != nullptr ? url : "";
  const bool hostCondition = HostSetsCondition();
  const bool held = ETagUrl.IsEmpty() ? !ETag.IsEmpty() : std::strcmp(ETagUrl.CStr(), url) == 0;
  const char* weak = nullptr;
  int rc = kOk;
  if (!hostCondition && held && !ETag.IsEmpty() && !ETag.StartsWith("W/")) {
    rc = CheckHeaderText("ETag", ETag.CStr(), false);
    if (rc == kOk) rc = out.AppendFormat("If-Match: %s\r\n", ETag.CStr());
  } else if (!hostCondition && held) {
    // A weak ETag never matches If-Match (RFC 9110 section 13.1.1): the If
    // header compares it weakly, and If-Unmodified-Since the date, which a
    // server that gives no ETag may still check.
    if (!ETag.IsEmpty()) weak = ETag.CStr();
    if (!ObjectLastModified.IsEmpty()) {
      rc = CheckHeaderText("Last-Modified", ObjectLastModified.CStr(), false);
      if (rc == kOk) rc = out.AppendFormat("If-Unmodified-Since: %s\r\n", ObjectLastModified.CStr());
    }
  } else if (!hostCondition && put && guardNew) {
    rc = out.AppendText("If-None-Match: *\r\n");
  }
  return rc == kOk ? AppendIfHeader(out, url, weak, withLock) : rc;
}

int WebDavClientEngine::SaveHeldObject(HeldObject& out) const {
  int rc = out.etag.CopyFrom(ETag);
  if (rc == kOk) rc = out.lastModified.CopyFrom(ObjectLastModified);
  if (rc == kOk) rc = out.url.CopyFrom(ETagUrl);
  return rc;
}

int WebDavClientEngine::LearnValidators(const char* url) {
  // The write stays the call's exchange: what was sent (KeepSentRequest),
  // the answer's status, headers and body.
  ByteString statusLine, headerText, body, sentHeaders, sentBody;
  PackedStringList fields;
  const int32_t status = StatusCode;
  int rc = statusLine.Assign(StatusLine.CStr());
  if (rc == kOk) rc = headerText.CopyFrom(TransferredHeaders);
  if (rc == kOk) rc = body.CopyFrom(TransferredData);
  if (rc == kOk) rc = sentHeaders.CopyFrom(SentHeaders);
  if (rc == kOk) rc = sentBody.CopyFrom(SentBody);
  for (int i = 0; rc == kOk && i < HeaderCount(); ++i) {
    rc = fields.AppendText(HeaderName(i));
    if (rc == kOk) rc = fields.AppendText(HeaderValue(i));
  }
  ByteString headers;
  if (rc == kOk) rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetHttpMethod("");
  if (rc != kOk) return rc;
  // A HEAD that fails (the object gone meanwhile, a server without HEAD)
  // leaves nothing learned; the write stands either way.
  if (Head(url) == kOk && StatusCode >= 200 && StatusCode <= 299) {
    rc = TakeAnswerValidators(true);
  } else {
    ClearLastError();
  }
  StatusCode = status;
  if (rc == kOk) rc = StatusLine.Assign(statusLine.CStr());
  if (rc == kOk) rc = TransferredHeaders.CopyFrom(headerText);
  if (rc == kOk) rc = TransferredData.CopyFrom(body);
  if (rc == kOk) rc = SentHeaders.CopyFrom(sentHeaders);
  if (rc == kOk) rc = SentBody.CopyFrom(sentBody);
  HeaderList::Clear();
  for (int i = 0; rc == kOk && i + 1 < fields.Count(); i += 2) AddHeader(fields.GetItem(i), fields.GetItem(i + 1));
  return rc;
}

int WebDavClientEngine::KeepHeldObjectAfterWrite(const HeldObject& before, const char* url, int result, bool put) {
  if (result == kOk) {
    int rc = TakeAnswerValidators(put);
    // An answer without a validator (apache's and nginx's to a PUT) leaves
    // nothing for the next update's condition: the object's are asked for.
    if (rc == kOk && put && ETag.IsEmpty() && ObjectLastModified.IsEmpty() && !HostSetsCondition()) {
      rc = LearnValidators(url);
    }
    return rc == kOk ? ETagUrl.Assign(put || !ETag.IsEmpty() ? (url != nullptr ? url : "") : "") : rc;
  }
  // A refusal keeps what was held, with the ETag the answer names, but not
  // a 412's; a request that got no answer keeps it as it was.
  const bool answered = StatusCode >= 300 && StatusCode != 412;
  int rc = kOk;
  if (answered && GetHeader("ETag") != nullptr) {
    rc = TakeAnswerValidators(true);
  } else {
    rc = ETag.CopyFrom(before.etag);
    if (rc == kOk) rc = ObjectLastModified.CopyFrom(before.lastModified);
  }
  return rc == kOk ? ETagUrl.CopyFrom(before.url) : rc;
}

}  // namespace velquor
