// XmppStreamParser: cuts one direction of an XMPP connection, a single long
// XML document, into its stream header, its top-level stanzas and its
// closing tag. Every byte fed is collected into the stanza text and given to
// the XML parser; when the stream tag opens, a top-level element ends or the
// stream closes, the owner is called with the text collected since the last
// boundary (whitespace between stanzas belongs to the next one). Without an
// owner the parser only checks well-formedness (the outgoing direction).
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// What the parser reports to; a nonzero result stops the parse with it.
class XmppStreamOwner {
 public:
  virtual int OnStreamOpen(const ByteString& text) = 0;
  virtual int DispatchStanza(const ByteString& text) = 0;
  virtual int OnStreamClose(const ByteString& text) = 0;

 protected:
  ~XmppStreamOwner() = default;
};

class XmppStreamParser : public XmlDomReader {
 public:
  enum : int { kInvalidXml = 603 };
  // The largest stanza (or stream header) taken by default.
  static constexpr int kDefaultMaxStanzaBytes = 4 * 1024 * 1024;
  // The most bytes given to the XML parser at once.
  static constexpr int kPieceBytes = 16384;
  // The deepest element nesting taken, the stream tag counted; below the
  // XML parser's own bound, so that the stream ends with its condition.
  static constexpr int kMaxDepth = 128;
  static constexpr const char* kStreamsNamespace = "http://etherx.jabber.org/streams";

  explicit XmppStreamParser(XmppStreamOwner* owner = nullptr);

  // Feeds len bytes; 0, or 603 with the reader's error text once the
  // stream is not well formed, holds a DTD (RFC 6120 section 11.1), nests
  // deeper than kMaxDepth, its first element is not the stream tag, a
  // stanza outgrows the limit or the owner failed (the owner's code then).
  // A failed stream refuses further bytes with the same code; after the
  // stream's closing tag, or Stop, further bytes are dropped (0).
  int Feed(const char* data, int len);
  // Depth 0, stanza text empty, no error, parser state cleared.
  void Clear();
  // Nothing more is read until Clear: called from inside an owner's slot,
  // the parse stops when the slot returns, whatever it returns.
  void Stop() { stopped_ = true; }
  // The stream's closing tag has been read (or Stop called).
  bool Stopped() const { return stopped_; }

  int Depth() const { return depth_; }
  int StreamErrorCode() const { return streamErrorCode_; }
  // The stream error condition (RFC 6120 section 4.9.3) of a stream refused
  // for a DTD or its nesting, null otherwise.
  const char* StreamErrorCondition() const { return condition_; }
  const ByteString& StanzaText() const { return stanzaText_; }

  int maxStanzaBytes = kDefaultMaxStanzaBytes;

  int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName,
                   int isEmpty) override;
  int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName,
                 int isEmpty) override;
  int Meta(const char* text) override;

 private:
  // The stanza text handed to the owner's slot, then emptied.
  int Boundary(int (XmppStreamOwner::*slot)(const ByteString&));
  int WrongStreamTag(const char* which, const char* name);
  // Ends the stream with 603, text and the condition to report.
  int Refuse(const char* text, const char* condition);
  int FeedPiece(const char* data, int n);

  XmppStreamOwner* owner_;
  int depth_ = 0;
  int streamErrorCode_ = 0;
  ByteString stanzaText_;
  int pieceEnd_ = 0;           // stanza-text length after the piece being parsed
  bool pieceIsAscii_ = false;  // its bytes reached the parser's input unchanged
  ByteString failureText_;  // a stream-tag error's text, kept over the parser's
  const char* condition_ = nullptr;
  bool stopped_ = false;  // closing tag read, or Stop: nothing more is read
};

}  // namespace velquor
