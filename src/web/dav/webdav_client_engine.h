// WebDavClientEngine: the WebDAV client (RFC 4918) on the HTTP engine. Each
// operation is one HTTP request: the engine picks the method, the URL, the
// extra header lines (Depth, Destination, If, Lock-Token, Timeout) and the
// XML body, and the HTTP engine does the rest. Beside the lock fields it
// keeps three lists that hosts read and write: properties, namespaces and
// resources. The bodies are built from the property and namespace lists;
// the request path then empties them, and the embedded multistatus reader
// refills them (and the resource list in listing mode) from the 207 answer
// while it arrives, so that the next body is declared with the prefixes of
// the last answer. The CardDAV and CalDAV engines derive from it and replace
// the prefix rules and ResourceProperties.
#pragma once

#include <cstdint>

#include "foundation/io/data_source.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "web/dav/dav_multistatus_parser.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// Result codes of the engine.
constexpr int kDavNegativeSize = 231;      // "Array size cannot be negative."
constexpr int kDavBadArrayIndex = 232;     // "Invalid array index."
constexpr int kDavBadResourceIndex = 432;  // "Invalid Resource Index."
constexpr int kDavStatusError = 471;       // the status line of the answer
constexpr int kDavNoSuchProperty = 472;    // "No such property."
constexpr int kDavBadPropertyIndex = 473;  // "Invalid property index."
// A text of an answer larger than what the engine holds of one answer
// (TransferredDataLimit) or than a property entry holds.
constexpr int kDavAnswerTooLarge = 474;
constexpr int kDavBadOperation = 475;      // "Invalid property operation: operation not supported."
constexpr int kDavNoLockToken = 476;       // "Server did not return a locktoken value."
constexpr int kDavNoOperations = 477;      // "PatchProperties cannot be performed when no ..."

// PROPPATCH operations of a property entry.
enum DavPropertyOperation : int32_t { kDavOperationNone = 0, kDavOperationSet = 1, kDavOperationRemove = 2 };

// The host side of the engine's events: the HTTP ones and two of its own.
class WebDavEventInterface : public HttpEventInterface {
 public:
  virtual void DirList(const char*, const char*, const char*, int64_t, const char*, const char*) {}
  virtual void ResourceProperties(const char*, const char*) {}
};

// Whether a line of the header text (lines ended by CR LF or LF) has the
// field name (any case).
bool HasHeaderLine(const ByteString& headers, const char* name);

class WebDavClientEngine : public HttpClientEngine {
 public:
  // The items of one resource in the resource list.
  enum : int {
    kResourceLanguage = 0,
    kResourceLength = 1,
    kResourceType = 2,
    kResourceDisplayName = 3,
    kResourceLastModified = 4,
    kResourceUri = 5,
    kResourceIsCollection = 6,
    kResourceItems = 7,
  };

  // Builds the members, then Reset.
  WebDavClientEngine();
  ~WebDavClientEngine() override;

  // The HTTP defaults, both XML readers prepared, Clear, HTTP version
  // "1.1", TransferredDataLimit 0; false when the HTTP level cannot reset.
  bool Reset();
  // Empties the request and response fields of the WebDAV level: the extra
  // headers, the lock fields, Depth, the three lists, LocalFile,
  // DirListContentLength, the multistatus flag; Timeout back to 60 s.
  void Clear();
  // Clear, then the HTTP request state reset (action 4).
  int ResetComponent() override;
  void SetEventInterface(WebDavEventInterface* events) {
    davEvents = events;
    httpEvents = events;
  }

  // ---- Transfer hooks ------------------------------------------------------------
  // A response starts: the multistatus reader starts a new document.
  int OnStartTransfer(int32_t direction) override;
  // Response blocks go to the multistatus reader while ParseMultistatus is
  // set; its first error raises Error and ends the response with it (the
  // request's result), so that no more of an answer that cannot be read is
  // taken. An answer read whole (AnswerReadWhole) ends with 474 once it
  // passes TransferredDataLimit.
  int OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override;
  int OnEndTransfer(int32_t direction) override;
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Slots of the WebDAV level ----------------------------------------------
  // The xmlns declarations of the namespace list, for a body's root tag.
  virtual int AppendNamespaceDeclarations(ByteString& out);
  // The prefix (with its colon) of DAV: elements in the bodies; nothing
  // when DAV: is the default namespace.
  virtual int GetDavPrefix(ByteString& out);
  // One resource of a listing (texts as the reader gives them, UTF-8 with
  // their references resolved): the seven items appended, DirList raised.
  // 0 or 200.
  virtual int AddResource(const char* uri, const char* displayName, const char* contentLanguage,
                          int64_t contentLength, const char* contentType, const char* lastModified,
                          bool isCollection);
  virtual int FireDirList(const char* uri, const char* displayName, const char* contentLanguage, int64_t contentLength,
                          const char* contentType, const char* lastModified);
  virtual int FireResourceProperties(const char* uri, const char* responseText);

  // ---- Calls of the host that start an action ------------------------------------
  // A request (or an import) the host asks for: while another runs, the
  // call coming from one of its events or from an event between its
  // requests, it is refused with 143 "Busy performing current action."
  // before anything of the engine changes, and the running one goes on as
  // if it had not been made; otherwise action runs, the engine busy until
  // it returns.
  template <class Action>
  int RunHostAction(Action&& action) {
    if (Busy != 0) return RefuseAsBusy();
    return RunUnlessBusy(hostAction_, action);
  }

  // ---- Requests ------------------------------------------------------------------
  int FindProperties(const char* url);
  int FindPropertyNames(const char* url);
  int PatchProperties(const char* url);
  int ListDirectory(const char* url);
  int GetResource(const char* url);
  int PutResource(const char* url);
  int PostToResource(const char* url);
  // With the condition of what is held of url's object (AppendWriteCondition).
  int DeleteResource(const char* url);
  int MakeDirectory(const char* url);
  int CheckFileExists(const char* url, int32_t& exists);
  int CopyOrMoveResource(const char* method, const char* source, const char* destination);
  int LockResource(const char* url);
  int UnLockResource(const char* url);
  int SendCustomRequest(const char* method, const char* url, const char* body);
  // The request of every XML body whose 207 answer is read into the lists.
  int SendDavXmlRequest(const char* url, const char* method, const char* body);

  // ---- Lists and state ----------------------------------------------------------
  int PropertyCount() const { return PropertyNames.Count(); }
  int SetPropertyCount(int n);
  int SetPropertyName(int i, const char* text) { return SetPropertyField(PropertyNames, i, text); }
  int SetPropertyValue(int i, const char* text) { return SetPropertyField(PropertyValues, i, text); }
  int SetPropertyNamespaceUri(int i, const char* text) { return SetPropertyField(PropertyNamespaceUris, i, text); }
  int SetPropertyAttr(int i, const char* text) { return SetPropertyField(PropertyAttrs, i, text); }
  int SetPropertyStatus(int i, const char* text) { return SetPropertyField(PropertyStatuses, i, text); }
  int SetPropertyOperation(int i, int32_t operation);
  int32_t GetPropertyOperation(int i);
  int CheckPropertyIndex(int i);
  int GetProperty(const char* name, const char*& value);
  int SetProperty(const char* name, const char* value);
  // One entry appended, the reader's form of SetPropertyCount(n + 1) and
  // the field setters: all fields but the status, which the reader appends
  // when the entry's propstat ends. 0 or 200.
  int AppendProperty(const char* name, const char* value, int valueLength, const char* namespaceUri, const char* attr,
                     int attrLength);

  // The property entries in list order, each list walked once (reading an
  // entry by index walks the lists from their first item).
  class PropertyCursor {
   public:
    explicit PropertyCursor(const WebDavClientEngine& engine) : engine_(engine) {}
    // The next entry into the fields below; false past the last one.
    bool Next();
    const char* name = "";
    const char* value = "";
    const char* namespaceUri = "";
    int32_t operation = kDavOperationNone;

   private:
    const WebDavClientEngine& engine_;
    int offsets_[4] = {};
  };

  int NamespaceCount() const { return NamespacePrefixes.Count(); }
  int SetNamespaceCount(int n);
  int SetNamespacePrefix(int i, const char* text);
  int SetNamespaceUri(int i, const char* text);
  int CheckNamespaceIndex(int i);
  int AddNamespace(const char* prefix, const char* uri);

  int ResourceCount() const { return Resources.Count() / kResourceItems; }
  int CheckResourceIndex(int i);
  const char* GetResourceItem(int i, int item) const { return Resources.GetItem(i * kResourceItems + item); }
  int64_t GetResourceContentLength(int i) const;

  int SetLockTimeout(int32_t seconds);
  int32_t GetLockTimeout() const;
  int SetLockOwner(const char* text) { return LockOwner.Assign(text != nullptr ? text : ""); }
  int SetLockScope(const char* text) { return LockScope.Assign(text != nullptr ? text : ""); }
  // A token the host sets goes with every request that changes a resource.
  int SetLockToken(const char* text) {
    LockedUrl.Clear();
    return LockToken.Assign(text != nullptr ? text : "");
  }
  int SetLockType(const char* text) { return LockType.Assign(text != nullptr ? text : ""); }
  // The WebDAV extra header lines (this level's, not the HTTP engine's):
  // stored ending in CR LF unless empty. 0 or 200.
  int SetOtherHeaders(const char* text);
  int SetDepth(int32_t depth) {
    Depth = depth;
    return 0;
  }

  // ---- Prefix rules and bodies --------------------------------------------------
  int EnsureDavNamespace();
  int AppendPrefixForNamespace(ByteString& out, const char* uri, const char* fallback);
  int BuildPropfindBody(ByteString& out);
  int BuildPropnameBody(ByteString& out);
  int BuildPropertyUpdateBody(ByteString& out);
  // The lockinfo body of a new lock: LockScope and LockType as element
  // names, LockOwner as text. 202 (nothing appended) for a scope or type
  // that is no XML name ("exclusive", "shared", "write", as read back
  // "DAV:write", or a name of the host's namespaces "x:custom"), or 200.
  int BuildLockInfoBody(ByteString& out);
  int AppendCommonHeaders(ByteString& out);
  int AppendDepthHeader(ByteString& out) const;
  // The If header for a request to url (PUT, DELETE, COPY, MOVE, a LOCK
  // refresh) while the engine holds a lock token that covers it (RFC 4918
  // sections 7.5 and 10.4): "If: <LockedUrl> (<LockToken>)", or untagged
  // for a token the host set. 0, 202 for a token that would break the
  // header (CheckHeaderText), or 200.
  int AppendLockTokenIf(ByteString& out, const char* url) { return AppendIfHeader(out, url, nullptr, true); }
  // One If header (RFC 4918 section 10.4) with the lock token's list
  // (withLock, as above) and a list of url with the weak entity tag etag
  // (null: none), which the If header compares weakly (apache does):
  // "If: <url> ([etag])", the token in the same list when the lock is
  // url's or the host's. Nothing when neither applies. 0, 202, 200.
  int AppendIfHeader(ByteString& out, const char* url, const char* etag, bool withLock);
  bool HoldsLockFor(const char* url) const;
  int EncodeDestinationUrl(const char* url, ByteString& out);
  // 0, or 202 (the HTTP properties' code for a line break, with their kind
  // of text naming field) when value holds CR or LF, or with codedUrl, a
  // value written between "<" and ">", also "<" or ">".
  int CheckHeaderText(const char* field, const char* value, bool codedUrl);
  int SetStatusLineError();
  // The body of a GET or a discovery answer must be whole to be read: 474
  // "The answer is larger than TransferredDataLimit." when the limit cut it.
  int CheckWholeAnswer();

  // ---- What is held of the object read or written -------------------------------
  // An ETag of the host's: sent with the next update or delete, whatever
  // its URL (ObjectLastModified is dropped).
  int SetETag(const char* text);
  // ETag and ObjectLastModified from the last answer's ETag and
  // Last-Modified headers (empty without them), for url. 0 or 200.
  int ReadValidators(const char* url);
  // The same without the URL; ObjectLastModified emptied unless
  // lastModified. 0 or 200.
  int TakeAnswerValidators(bool lastModified);
  void ClearValidators();
  // The condition lines of a PUT (put) or DELETE of url (RFC 9110 section
  // 13.1) from what is held of its object: If-Match with a strong ETag;
  // with a weak one (which If-Match never matches) the If header with it
  // (AppendIfHeader) and If-Unmodified-Since with ObjectLastModified; with
  // none, If-Unmodified-Since alone; nothing when the answers gave neither.
  // A PUT of a url whose object is not held sends If-None-Match: * with
  // guardNew (a new object must not replace one made meanwhile). Nothing of
  // this when the host's extra lines carry a condition (HostSetsCondition).
  // withLock: the lock token's If (AppendLockTokenIf) in the same header.
  // 0, 202 (a line break in a held value), 200.
  int AppendWriteCondition(ByteString& out, const char* url, bool put, bool guardNew, bool withLock);
  // What is held, saved before a write.
  struct HeldObject {
    ByteString etag, lastModified, url;
  };
  int SaveHeldObject(HeldObject& out) const;
  // What is held after a PUT (put) or DELETE of url that gave result: on
  // success the answer's ETag and, for a PUT, Last-Modified, for url
  // (nothing held after a DELETE that gave no ETag); a PUT whose answer has
  // neither learns them with LearnValidators, unless the host's lines carry
  // a condition. On failure what was held before, the ETag replaced by the
  // answer's when it has one and is no 412 (the current object's: the next
  // write would replace the change it refused). 0 or 200.
  int KeepHeldObjectAfterWrite(const HeldObject& before, const char* url, int result, bool put);
  // A HEAD of url, whose ETag and Last-Modified become what is held (empty
  // without them, or when it fails); what was sent (SentHeaders, SentBody),
  // StatusLine, StatusCode, the answer's headers and TransferredData stay
  // those of the request before (the write). 0 or 200.
  int LearnValidators(const char* url);
  // Whether the host's extra lines carry a condition (If, If-Match,
  // If-None-Match, If-Unmodified-Since).
  bool HostSetsCondition() const;

  // ---- Fields ---------------------------------------------------------------------
  bool ListingMode = false;
  int32_t Depth = 0;
  int32_t ParseMultistatus = 0;
  DavMultistatusParser MultistatusReader;
  PackedStringList NamespacePrefixes;
  PackedStringList NamespaceUris;
  ByteString DirListContentLength;
  XmlDomReader ResponseReader;
  ByteString DavOtherHeaders;
  ByteString LockToken;
  ByteString LockedUrl;  // the resource the LOCK that gave LockToken was for
  ByteString LockScope;
  ByteString LockType;
  ByteString LockOwner;
  ByteString LockTimeout;
  DataSource LocalFile;
  ByteString ResourceData;
  PackedStringList PropertyNames;
  PackedStringList PropertyValues;
  PackedStringList PropertyOperations;
  PackedStringList PropertyStatuses;
  PackedStringList PropertyNamespaceUris;
  PackedStringList PropertyAttrs;
  PackedStringList Resources;
  // The object read (GET, a REPORT's response) or written last: its ETag,
  // the Last-Modified its answer gave, and its URL (ETagUrl; empty for an
  // ETag the host set, which goes with any URL).
  ByteString ETag;
  ByteString ObjectLastModified;
  ByteString ETagUrl;
  // While set, the answers are read from TransferredData once they are in
  // (a GET's body, a discovery or free-busy answer): one that passes a
  // positive TransferredDataLimit fails there with 474, nothing more of it
  // read (WholeAnswers sets it for a scope).
  bool AnswerReadWhole = false;
  // Not owned; null: the WebDAV events are skipped.
  WebDavEventInterface* davEvents = nullptr;

  // The failure of the reader's end-of-document checks after the last
  // answer (0 none; its text is ReaderFailureText).
  int ReaderEndFailure() const { return readerEndFailure_; }
  const char* ReaderFailureText() const { return readerFailureText_.CStr(); }
  // The answer held in TransferredData through the multistatus reader, as
  // the transfer hooks feed one that arrives (a REPORT read again, a
  // fuzzer's input): 0, or the reader's failure with its text.
  int ReadHeldAnswer();

 private:
  // The transfer hooks' share: one block to the reader, and its end.
  void FeedAnswer(const char* text, int32_t length);
  void EndAnswer();
  int SetPropertyField(PackedStringList& list, int i, const char* text);
  // The method text and post data emptied, as every operation leaves them.
  int EndOperation(int result);
  // The reader's first error of the current answer (0 none) and its text.
  int32_t readerFailure_ = 0;
  int32_t readerEndFailure_ = 0;
  ByteString readerFailureText_;
  bool hostAction_ = false;  // a call of RunHostAction runs
};

// Sets the engine's AnswerReadWhole for its lifetime.
class WholeAnswers {
 public:
  explicit WholeAnswers(WebDavClientEngine& engine) : engine_(engine), was_(engine.AnswerReadWhole) {
    engine.AnswerReadWhole = true;
  }
  ~WholeAnswers() { engine_.AnswerReadWhole = was_; }
  WholeAnswers(const WholeAnswers&) = delete;
  WholeAnswers& operator=(const WholeAnswers&) = delete;

 private:
  WebDavClientEngine& engine_;
  bool was_;
};

}  // namespace velquor
