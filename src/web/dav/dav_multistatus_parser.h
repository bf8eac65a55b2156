// DavMultistatusParser: reads a 207 Multi-Status answer into the WebDAV
// engine's lists while it arrives. The engine feeds every block of the
// response body; the XML parser calls the handlers below, which fill the
// engine's property list (one entry per property element, with its raw
// value, attributes, namespace and propstat status) or, in listing mode, its
// resource list (one resource per propstat), and raise ResourceProperties
// once per response element.
//
// The response element is cut from the parser's decoded input by position:
// the capture starts just past its start tag and ends just past its end
// tag, the part still open when a block ends copied out before the input is
// compacted; a property's value is the part of it between the property's
// tags. Blocks may end anywhere; the lists are the same for every split of
// the same bytes. Texts come out as UTF-8: the hrefs and live properties,
// and values of character data only, with their references resolved; values
// that hold elements, and the response text, as XML. Line ends are read as
// the XML parser reads them (CR LF and a lone CR as one LF) in every text
// but the response text, which is the answer's as it came.
//
// What the reader holds is bounded: the response element, a property value,
// every text of an answer and the resource and namespace lists it fills at
// most TransferredDataLimit bytes when the engine has a positive one, a
// value at most 16777215 bytes (what a property entry holds; checked as the
// value grows, on its text in the answer); a larger one ends the answer
// with 474.
#pragma once

#include <cstdint>

#include "foundation/containers/pod_array.h"
#include "foundation/frame/config_setting.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

class WebDavClientEngine;

class DavMultistatusParser : public XmlDomReader {
 public:
  enum : int32_t { kOutside = 0, kInMultistatus = 1, kInResponse = 2, kInPropstat = 3, kInProp = 4 };

  DavMultistatusParser();

  // Why an answer could not be read: its first failure.
  enum : int32_t { kNoFailure = 0, kReaderFailure = 1, kEngineFailure = 2 };

  // A new document: the state, the captures and the parser cleared.
  void Reset();
  // One block of the document. 0, or the first failure: the parser's error
  // or 474 (the text in the reader's error text), or the code of the
  // engine's FireResourceProperties (its text on the engine); after one the
  // rest of the document is not read.
  int Feed(const char* bytes, int length);
  // The end of the document: its end checks when final is set. 0 or code.
  int EndInput(int final);
  // "UseEncoding" is kept across documents (empty: detected per document);
  // other names go to the reader's own settings.
  int Config(ConfigSetting* setting, const char*& result);

  int StartElement(const char* namespaceUri, const char* localName, const char* qualifiedName, int isEmpty) override;
  int EndElement(const char* namespaceUri, const char* localName, const char* qualifiedName, int isEmpty) override;
  int Characters(const char* text) override;
  int SpecialSection(const char* kind, const char* text) override;
  int StartPrefixMapping(const char* prefix, const char* uri) override;

  // Appends to out (when given) the namespace declarations in scope and
  // the attributes of the current start tag (during StartElement), values
  // escaped, prefixes kept; fills AttributeText with the same
  // `prefix:name="value"` items. 0 or 200.
  int AppendStartTagAttributes(ByteString* out);
  // The URI of the engine's first namespace entry with this prefix; "" when
  // there is none.
  const char* LookupNamespaceUri(const char* prefix) const;

  WebDavClientEngine* Engine = nullptr;  // the owner; not owned
  // The document element: 0 none yet, 1 DAV:multistatus, 2 another one.
  int32_t DocumentElement = 0;
  // kReaderFailure or kEngineFailure once the answer failed.
  int32_t FailureKind = kNoFailure;
  int32_t State = kOutside;
  int32_t SkipDepth = 0;
  ByteString* TextTarget = nullptr;
  ByteString Href;
  ByteString Status;
  ByteString ResponseDescription;
  ByteString DisplayName;
  ByteString ContentLanguage;
  ByteString ContentLength;
  ByteString ContentType;
  ByteString LastModified;
  bool IsCollection = false;
  int32_t PropstatStart = -1;
  ByteString AttributeText;
  // The current response element: its start tag rebuilt (with every
  // namespace in scope declared), then its text as received (property mode).
  ByteString ResponseText;
  bool ResponseCapture = false;

 private:
  // Where the open captures continue, as positions in the whole decoded
  // document.
  uint64_t Position() const { return parser.DroppedInput() + parser.ReadPosition(); }
  // Copies the decoded input from `from` up to `to` onto text; 474 past
  // the bound, 200.
  int CaptureUpTo(ByteString& text, uint64_t& from, uint64_t to);
  // The response element captured up to the current position; 474, 200.
  int CaptureResponse();
  // The most bytes one text may hold: TransferredDataLimit when positive.
  int64_t Bound() const;
  // Records the failure (code, and the text on the reader) and returns the
  // code, which stops the parse.
  int Fail(int code, const char* text);
  int FailTooLarge(const char* what);
  // 474: a property value past the 16777215 bytes of a property entry.
  int FailValueTooLarge();
  // Appends text to TextTarget (CDATA: the reader's references of
  // characters from 0x80 as UTF-8); 474 past the bound, 200.
  int AppendTargetText(const char* text, bool cdata);
  int FeedParser(const unsigned char* bytes, uint32_t length);
  // The document's first bytes: the byte-order mark and the XML
  // declaration are read before the rest, so that the encoding they name
  // applies to every byte after them whatever the blocks.
  int FeedHead(const unsigned char*& bytes, uint32_t& length, bool final);
  int FeedHeadByte(unsigned char c);
  int PropstatEnded();
  void FillStatuses();
  // The namespace declarations in scope, each prefix once, as start-tag
  // text. 0 or 200.
  int AppendScopeDeclarations(ByteString& out);
  // The index of the engine's namespace URIs: uriSlots_ holds, at the slot
  // of a URI's hash (and the free ones after it), its entry + 1; 0 is free.
  // Built for indexedUris_ entries (-1: none), for a list longer than
  // kWalkedNamespaces.
  static constexpr int kWalkedNamespaces = 8;
  uint32_t UriSlot(const char* uri) const;
  bool IndexUris();
  PodArray<uint32_t> uriSlots_;
  int indexedUris_ = -1;

  uint64_t responseFrom_ = 0;
  // Where the current response's text after its start tag begins, in the
  // document and in ResponseText; where the current property's value does.
  uint64_t responseStart_ = 0;
  int responseTagLength_ = 0;
  uint64_t valueFrom_ = 0;
  ByteString value_;      // a value decoded
  ByteString head_;       // bytes held until the encoding can be told
  int32_t headState_ = 0;  // 0 detecting, 1 in the XML declaration, 2 done
  int32_t headFed_ = 0;    // bytes of the head given to the parser
  unsigned char headLast_ = 0;
  int32_t failure_ = 0;    // the first parse error of the document
  ByteString encoding_;    // the "UseEncoding" choice; empty: detected
  // The declarations of the last rebuilt start tag (each prefix and URI
  // with its NUL), their count and their text.
  ByteString scopeKey_;
  uint32_t scopeCount_ = 0xFFFFFFFFu;
  ByteString scopeText_;
};

}  // namespace velquor
