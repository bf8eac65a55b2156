// Stream cutting: stream header, stanzas and closing tag of an XMPP stream.
#include "messaging/xmpp/xmpp_stream_parser.h"

#include <strings.h>

namespace velquor {
namespace {

bool IsStreamTag(const char* namespaceUri, const char* element) {
  return strcasecmp(element, "stream") == 0 &&
         strcasecmp(namespaceUri, XmppStreamParser::kStreamsNamespace) == 0;
}

}  // namespace

XmppStreamParser::XmppStreamParser(XmppStreamOwner* owner) : owner_(owner) {
  parser.handler = this;
  Clear();
}

void XmppStreamParser::Clear() {
  depth_ = 0;
  streamErrorCode_ = 0;
  stanzaText_.Clear();
  failureText_.Clear();
  condition_ = nullptr;
  stopped_ = false;
  parser.Clear();
  // The stream never ends, so no document is kept: only the events count.
  parser.buildDom = 0;
  parser.keepOriginalText = 0;
}

int XmppStreamParser::Feed(const char* data, int len) {
  if (streamErrorCode_ != 0) return streamErrorCode_;
  int at = 0;
  while (at < len && streamErrorCode_ == 0 && !stopped_) {
    // ASCII goes to the parser a piece at a time (its input holds the bytes
    // as they are, so a boundary's offset in the input is one in the
    // stanza text); any other byte alone, since the decoder may change it.
    int n = 0;
    while (at + n < len && n < kPieceBytes && static_cast<unsigned char>(data[at + n]) < 0x80) ++n;
    if (n == 0) n = 1;
    const int rc = FeedPiece(data + at, n);
    if (rc != kOk) return rc;
    at += n;
  }
  return streamErrorCode_;
}

int XmppStreamParser::FeedPiece(const char* data, int n) {
  if (stanzaText_.Length() > maxStanzaBytes - n) {
    streamErrorCode_ = kInvalidXml;
    return SetError(kInvalidXml, "XML data is invalid: stanza exceeds the size limit.");
  }
  if (stanzaText_.AppendBytes(data, n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  pieceEnd_ = stanzaText_.Length();
  pieceIsAscii_ = n > 1 || static_cast<unsigned char>(data[0]) < 0x80;
  const int rc = InputBytes(data, static_cast<uint32_t>(n));
  if (streamErrorCode_ != 0) {
    // The reader copied the parser's text over the one set here.
    if (!failureText_.IsEmpty()) lastErrorText.CopyFrom(failureText_);
    return streamErrorCode_;
  }
  // The parse stopped at the stream's closing tag or the owner's Stop; what
  // follows is not read.
  if (stopped_) return kOk;
  if (rc != kOk) {
    // The parser's own text stays as the reader's error text.
    streamErrorCode_ = rc == kOutOfMemory ? rc : kInvalidXml;
    return streamErrorCode_;
  }
  return kOk;
}

int XmppStreamParser::Boundary(int (XmppStreamOwner::*slot)(const ByteString&)) {
  // The bytes of the current piece after the markup that ended here belong
  // to what follows.
  int cut = stanzaText_.Length();
  if (pieceIsAscii_) {
    const int unread = static_cast<int>(parser.InputLength() - parser.ReadPosition());
    cut = pieceEnd_ - unread;
    if (cut < 0 || cut > stanzaText_.Length()) cut = stanzaText_.Length();
  }
  ByteString rest;
  if (cut < stanzaText_.Length() && rest.Assign(stanzaText_.Data() + cut, stanzaText_.Length() - cut) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  stanzaText_.Resize(cut);
  int rc = kOk;
  if (owner_ != nullptr) rc = (owner_->*slot)(stanzaText_);
  stanzaText_.ClearKeepCapacity();
  stanzaText_.AppendString(rest);
  pieceEnd_ = stanzaText_.Length();
  // A stopped stream ends here: the parser stops (a nonzero result) and
  // nothing after this boundary is read or reported.
  if (stopped_) return kInvalidXml;
  if (rc != kOk && streamErrorCode_ == 0) streamErrorCode_ = rc;
  return rc;
}

int XmppStreamParser::Refuse(const char* text, const char* condition) {
  streamErrorCode_ = kInvalidXml;
  condition_ = condition;
  failureText_.Assign(text);
  return SetError(kInvalidXml, text);
}

int XmppStreamParser::Meta(const char* text) {
  // Entities are never expanded, but a stream must hold no DTD at all.
  if (strncasecmp(text, "DOCTYPE", 7) == 0) {
    return Refuse("XML data is invalid: a DTD is not allowed in an XMPP stream.", "restricted-xml");
  }
  return kOk;
}

int XmppStreamParser::WrongStreamTag(const char* which, const char* name) {
  ByteString text("XML data is invalid: expected \"stream\" ");
  text.AppendText(which);
  text.AppendText(" tag but found \"");
  text.AppendText(name);
  text.AppendText("\".");
  streamErrorCode_ = kInvalidXml;
  failureText_.CopyFrom(text);
  return SetError(kInvalidXml, text.Data());
}

int XmppStreamParser::StartElement(const char* namespaceUri, const char* element, const char* qualifiedName,
                                   int isEmpty) {
  (void)qualifiedName;
  (void)isEmpty;
  int rc = kOk;
  if (depth_ >= kMaxDepth) {
    return Refuse("XML data is invalid: elements are nested deeper than the limit of 128.", "policy-violation");
  }
  if (depth_ == 0) {
    rc = IsStreamTag(namespaceUri, element) ? Boundary(&XmppStreamOwner::OnStreamOpen)
                                            : WrongStreamTag("open", element);
  }
  ++depth_;
  return rc;
}

int XmppStreamParser::EndElement(const char* namespaceUri, const char* element, const char* qualifiedName,
                                 int isEmpty) {
  (void)qualifiedName;
  (void)isEmpty;
  --depth_;
  if (depth_ == 1) return Boundary(&XmppStreamOwner::DispatchStanza);
  if (depth_ == 0) {
    if (!IsStreamTag(namespaceUri, element)) return WrongStreamTag("close", element);
    // The document is over: nothing after the closing tag is read, also
    // from inside the owner.
    stopped_ = true;
    return Boundary(&XmppStreamOwner::OnStreamClose);
  }
  return kOk;
}

}  // namespace velquor
