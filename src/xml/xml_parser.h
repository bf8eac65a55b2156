// XmlParser: the incremental XML tokenizer. Input arrives in chunks; the
// decoder turns them into one ASCII-compatible input buffer (every non-ASCII
// character as a decimal character reference in the UTF modes), a byte-driven
// state machine runs over it and raises events through `handler`. With
// buildDom on it also appends the document to its XmlCompactDom, which path
// navigation then moves through. No operation throws: each returns 0 or an
// error code and leaves a text in ErrorText().
//
// A parse: Clear, any number of AppendAndProcess calls with consecutive
// chunks (a chunk may end anywhere, even inside a character), FinishParse.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/text/byte_scan.h"
#include "foundation/text/charset_converter.h"
#include "xml/xml_compact_dom.h"
#include "xml/xml_name_table.h"
#include "xml/xml_sax_handler.h"
#include "xml/xml_scratch.h"

namespace velquor {

class XmlParser {
 public:
  // A large chunk of input is parsed in slices of this many bytes (read in
  // place where it can be); the paths' tests cut around these boundaries.
  static constexpr uint32_t kInputSlice = 256 * 1024;
  // Result codes of the parser and of path navigation.
  enum : int {
    kUnbalancedTag = 201,
    kUnknownElementPrefix = 202,
    kUnknownAttributePrefix = 203,
    kInvalidMarkup = 204,
    kInvalidEndState = 205,
    kUnbalancedDocument = 206,
    kInvalidXPath = 207,
    kNoSuchChild = 208,
    kTopElementMismatch = 209,
    kDomUnavailable = 210,
    kMoreThanOneRoot = 211,
    kTextOutsideRoot = 212,
    kTooDeep = 213,
    kSubtreeUnavailable = 214,
  };

  // Input encodings (SetEncoding). kCharset: another charset of the
  // library's table, converted to UTF-8 on the way in.
  enum : int { kBytes = 0, kUtf8 = 1, kUtf16Le = 2, kUtf16Be = 3, kUtf32Le = 4, kUtf32Be = 5, kCharset = 6 };

  // prefixFlags bits.
  enum : uint64_t {
    kIgnoreBadAttributePrefixes = 1,
    kIgnoreBadElementPrefixes = 2,
    kAllowMoreThanOneRoot = 4,
    kAllowTextOutsideRoot = 8,
  };

  // The namespace that the prefix "xml" stands for without a declaration.
  static constexpr const char* kXmlNamespace = XmlCompactDom::kXmlNamespace;

  XmlParser();
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Delivers pending text, then resets the parse (document, positions,
  // tables, input, error, decoder); options, byte classes and handler stay.
  void Clear();
  // Decodes and appends a chunk; 0 or 200.
  int AppendInput(const void* bytes, uint32_t length);
  // Drops the consumed part of the input first.
  int CompactAndAppendInput(const void* bytes, uint32_t length);
  // Appends (compacting unless keepOriginalText) and processes everything.
  // borrowed: the caller keeps the bytes where they are, unchanged, until
  // Clear or TakeBorrowedInput, so that with the original text kept the
  // first chunk of a parse, where the decoder would copy it unchanged, is
  // read and kept in place instead of copied.
  int AppendAndProcess(const void* bytes, uint32_t length, bool borrowed = false);
  // The caller is about to change or release owner, whose bytes the parser
  // may be reading or keeping in place (AppendAndProcess with borrowed, also
  // from within an event of that call): the parser then takes owner's
  // storage (owner is left empty) and holds it until Clear, so that the
  // bytes stay where they are; otherwise owner is left alone.
  void TakeBorrowedInput(ByteString& owner);
  // About length more bytes of input are coming (the size of a file): room
  // for them in the input (when it is kept) and for their records is made
  // now, once, instead of growing chunk by chunk. Only a hint.
  void ExpectInput(uint64_t length);
  // Runs the state machine while the read position is below limit; the
  // first nonzero code of a step.
  int ProcessInput(uint32_t limit);
  // End-of-input checks; 0 or an error code.
  int FinishParse(int requireDocument);

  // Always 0; a name that is no known encoding selects kBytes.
  int SetEncoding(const char* name);
  int Encoding() const { return encoding_; }
  // "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "ASCII", or
  // the name of the charset that kCharset converts.
  const char* EncodingName() const;
  void AddSpaceChars(const char* text);
  void AddNameChars(const char* text);
  void SetAllowLeadingDigit(int on);
  const char* ExtraSpaceChars() const { return extraSpaceChars_.Data(); }
  const char* ExtraNameChars() const { return extraNameChars_.Data(); }
  int AllowLeadingDigit() const { return allowLeadingDigit_; }

  int SetError(int code, const char* text);
  int SetErrorCode(int code);
  void AppendError(const char* text);
  const char* ErrorText() const { return errorText_.Data(); }
  // The standard text of a parser code.
  static const char* StandardErrorText(int code);

  // Attributes and namespaces of the current element: the pending start tag
  // during StartElement, else the document's current element.
  uint32_t GetAttributeCount() const;
  const char* GetAttributeName(uint32_t i);
  const char* GetAttributeValue(uint32_t i);  // null beyond the count
  const char* GetAttributePrefix(uint32_t i);
  const char* GetAttributeNamespace(uint32_t i);
  uint32_t GetNamespaceCount() const;
  const char* GetNamespacePrefix(uint32_t i) const;  // null beyond the count
  const char* GetNamespaceUri(uint32_t i) const;     // null beyond the count
  bool InStartElement() const { return inStartElement_ != 0; }

  // With buildDom: removeElement 0 removes the current element's children; 1
  // removes the element itself (the parent becomes current). 210 otherwise.
  int RemoveCurrent(int removeElement);

  // Path navigation over the document (see xml_path.cpp).
  int SetXPath(const char* path, int isTop);
  int TryMoveToXPath(const char* path);
  int XPathExists(const char* path);
  const char* CurrentPath() const { return currentPath_.Data(); }

  XmlCompactDom& Document() { return document_; }
  const XmlCompactDom& Document() const { return document_; }
  // The decoded input kept so far (all of it with keepOriginalText).
  const char* Input() const { return view_; }
  uint32_t InputLength() const { return viewLength_; }
  // The read position in Input(): during an event, just past its markup.
  uint32_t ReadPosition() const { return position_; }
  // The bytes of decoded input that compaction has dropped since Clear:
  // DroppedInput() + ReadPosition() is a position in the whole decoded
  // document, which stays valid while the input is compacted.
  uint64_t DroppedInput() const { return dropped_; }
  // Appends the expansion of one reference (the name between '&' and ';',
  // "amp" or "#233") as UTF-8; nothing for an unknown name.
  static void DecodeReference(const char* name, uint32_t length, ByteString& out) { DecodeEntity(name, length, out); }
  // Turns each CR LF pair and each lone CR of [text, text + length) into one
  // LF in place (XML 1.0 section 2.11); the new length.
  static uint32_t NormaliseLineEnds(char* text, uint32_t length);

  // Options.
  XmlSaxHandler* handler = nullptr;
  uint8_t validate = 1;
  uint8_t buildDom = 0;
  uint8_t keepOriginalText = 1;
  uint8_t flushOnEol = 1;
  uint8_t preserveWhitespace = 0;
  uint8_t validateLessThanSign = 1;
  uint8_t allowReservedCharacters = 0;
  uint8_t htmlComments = 0;
  uint8_t includeUnknownPrefixes = 0;
  int32_t processNamespace = 1;
  int32_t includeElementPrefix = 1;
  int32_t stringProcessingOptions = 0;
  int32_t disableEvalEntityEvent = 0;
  int32_t preserveAll = 0;
  int32_t doubleByteMode = 0;
  int32_t codePage = 0;  // stored only
  int32_t interruptRequested = 0;
  // The decoders write UTF-8 instead of a character reference for each
  // non-ASCII character: UTF-8 input that is well formed (RFC 3629) stays as
  // it stands (and a large chunk of it is read in place), a broken sequence
  // becomes U+FFFD, UTF-16, UTF-32 and other charsets become UTF-8. The text
  // then reads as that of a UTF-8 document taken as bytes.
  uint8_t utf8Text = 0;
  uint64_t prefixFlags = kIgnoreBadAttributePrefixes | kIgnoreBadElementPrefixes | kAllowMoreThanOneRoot |
                         kAllowTextOutsideRoot;

 private:
  // Decoders.
  int DecodeUtf8(const unsigned char* in, uint32_t length);
  // DecodeUtf8 with utf8Text: a sequence cut by the end of a chunk waits in
  // pendingUnit_ (pendingBytes_ of it).
  int CheckUtf8(const unsigned char* in, uint32_t length);
  int DecodeUtf16(const unsigned char* in, uint32_t length);
  int DecodeUtf32(const unsigned char* in, uint32_t length);
  int DecodeCharset(const unsigned char* in, uint32_t length);
  // The encoding that name selects; with fromDeclaration an encoding
  // declaration names it, which fails with 434 when the name is unknown.
  int SelectEncoding(const char* name, bool fromDeclaration);
  void Compact();
  // The input the state machine reads: input_, or during a large chunk read
  // in place the part of the caller's chunk that input_ would hold.
  void ViewInputBuffer() {
    view_ = input_.Data();
    viewLength_ = static_cast<uint32_t>(input_.Length());
    inPlace_ = 0;
  }
  // Copies a view of the caller's chunk into input_ as the decoder would
  // have (then the view is input_ again); 0 or 200.
  int KeepViewedInput();
  // Whether the decoder would copy these bytes unchanged into the input,
  // with nothing pending and no reference made so far.
  bool ReadableInPlace(const unsigned char* bytes, uint32_t length) const;
  // AppendAndProcess for a chunk of more than one slice without kept text,
  // or with it for a borrowed first chunk (keepInPlace: the view then stays
  // on the chunk when it has been taken whole); *done is set when the chunk
  // has been taken whole.
  int ProcessSlicesInPlace(const unsigned char*& in, uint32_t& length, bool* done, bool keepInPlace);
  // Room in the document for the records of length more input bytes.
  void ReserveDocument(uint32_t length);

  // Markup.
  int Step(uint32_t limit);
  // Whether TreeSteps may take over from the general steps: a document is
  // built without a handler, in XML with namespaces, with none of the
  // settings that change how text and tags read.
  bool TreeStepsApply() const {
    return handler == nullptr && buildDom && validate && processNamespace && !allowReservedCharacters &&
           !preserveWhitespace && preserveAll == 0 && doubleByteMode != 1 && !htmlComments && vectorNames_;
  }
  // The usual markup inside the root element of a document built without a
  // handler, from the read position just after a markup's '>' (state 8):
  // whitespace, text with its references, comments, CDATA sections, start
  // tags whose attributes are name="value" (no reference, control byte or
  // declaration) and the end tag of the open element, each taken whole with
  // the calls, records and positions of the general steps, without their
  // state-by-state stores and tests. At anything else, and where the input
  // runs out, it leaves the state as the general steps have it there, for
  // them to go on. 0 or an error code.
  int TreeSteps(uint32_t limit);
  // The first offset in [q, limit) whose byte is a, b or c; limit when there
  // is none. By the byte scan variant chosen for this run of steps.
  // Inline: every run of text and every quoted value passes here.
  uint32_t FindAnyOf(const unsigned char* in, uint32_t q, uint32_t limit, unsigned char a, unsigned char b,
                     unsigned char c) const {
    const char* base = reinterpret_cast<const char*>(in);
    const auto level = static_cast<byte_scan::Level>(scanLevel_);
    // Most runs end within 16 bytes: one inline mask finds those without a call.
    if (limit - q >= 16) {
      const uint32_t bits =
          byte_scan::Mask16(base + q, static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), level);
      if (bits != 0) return q + static_cast<uint32_t>(__builtin_ctz(bits));
      q += 16;
    }
    const char* hit =
        byte_scan::FindAnyOf(base + q, base + limit, static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), level);
    return static_cast<uint32_t>(hit - base);
  }
  // The end of a quoted value from q: its quote or a '&'. The quote is one
  // of two constants, so that no mask is built from a byte read just now.
  uint32_t FindValueEnd(const unsigned char* in, uint32_t q, uint32_t limit, unsigned char quote) const {
    return quote == '"' ? FindAnyOf(in, q, limit, '"', '&', '&') : FindAnyOf(in, q, limit, '\'', '&', '&');
  }
  // The first offset in [q, limit) whose byte is '<', '&' or a control byte
  // (the line feeds and carriage returns among them), limit when there is
  // none: the end of a run of text. Runs often end beyond 16 bytes: two
  // inline masks take the runs of up to 32 before the search call.
  uint32_t FindTextStop(const unsigned char* in, uint32_t q, uint32_t limit) const {
    const char* base = reinterpret_cast<const char*>(in);
    const auto level = static_cast<byte_scan::Level>(scanLevel_);
    for (int i = 0; i < 2 && limit - q >= 16; ++i) {
      const uint32_t bits = byte_scan::MaskWithControls16(base + q, '<', '&', '<', level);
      if (bits != 0) return q + static_cast<uint32_t>(__builtin_ctz(bits));
      q += 16;
    }
    return static_cast<uint32_t>(byte_scan::FindAnyOfWithControls(base + q, base + limit, '<', '&', '<', level) - base);
  }
  // The first offset in [q, limit) whose byte is no space, limit when there
  // is none. Inline: the whitespace after every tag passes here; with the
  // standard spaces only (none added) the vector variants take 16 bytes at
  // once, the run of a line feed and an indentation in one step.
  uint32_t SkipSpace(const unsigned char* in, uint32_t q, uint32_t limit) const {
    const auto level = static_cast<byte_scan::Level>(scanLevel_);
    if (level != byte_scan::kPortable && limit - q >= 16 && extraSpaceChars_.IsEmpty()) {
      const uint32_t bits = byte_scan::NonSpaceMask16(reinterpret_cast<const char*>(in) + q, level);
      if (bits != 0) return q + static_cast<uint32_t>(__builtin_ctz(bits));
      q += 16;
    }
    while (q < limit && IsSpace(in[q])) ++q;
    return q;
  }
  // Delivers the pending text [textStart_, textEnd_) as mode says (0 as it
  // stands, 1 as ignorable whitespace, 2 with trailing whitespace apart, 3
  // up to a line feed); inline: most calls find nothing pending.
  int FlushText(int mode) {
    if (textEnd_ <= textStart_ || textEnd_ > InputLength()) return kOk;
    if (mode == 1 && handler == nullptr) {
      // Ignorable whitespace that no handler receives: only passed over.
      consumed_ = markupEnd_;
      textStart_ = textEnd_;
      return kOk;
    }
    return DeliverText(mode);
  }
  int DeliverText(int mode);
  // FlushText(2) when no handler receives the text: its trailing whitespace
  // apart, the rest gathered from the input.
  int FlushUnreceivedText();
  // The end of the pending text without its trailing whitespace (its end
  // when whitespace is preserved).
  uint32_t PendingTextEnd() const;
  // The input [start, end) as character data: each CR LF pair and each lone
  // CR as one LF (XML 1.0 section 2.11; the lenient mode, which reads HTML,
  // keeps text as it stands) when mayHoldCr and the range holds a CR, the
  // copy then in textScratch_. Otherwise the input's own bytes
  // (*inInput set), or with copy their NUL-terminated copy in textScratch_.
  // *length is set; null when memory runs out.
  const char* CharacterData(uint32_t start, uint32_t end, bool mayHoldCr, bool copy, uint32_t* length,
                            bool* inInput);
  // The normalised copy of [start, end) (which lies in the input) in
  // textScratch_, *length set; view_ + start when it holds no CR, null when
  // memory runs out.
  const char* NormalisedCharacterData(uint32_t start, uint32_t end, uint32_t* length);
  // inInput: text lies in the input (view_), where it stays while the state
  // machine runs.
  int DeliverCharacters(const char* text, uint32_t length, bool inInput = false);
  int Gather(const char* text, uint32_t length, bool inInput);
  // Appends the text waiting in the input to gathered_; 0 or 200.
  int KeepPendingText();
  int SetElementName(uint32_t start, uint32_t end);
  // Inline: the copy of a tag that a handler receives takes no more steps
  // than before names were kept in the input.
  int SetAttributeName(uint32_t start, uint32_t end) {
    return attributesInInput_ ? SetAttributeNameInInput(start, end) : CopyName(start, end, attributeName_);
  }
  int SetAttributeNameInInput(uint32_t start, uint32_t end);
  // The name of an end tag: left in the input while no handler needs a
  // NUL-terminated copy (tokenEnd_ then marks its end), else copied.
  int SetEndName(uint32_t start, uint32_t end) {
    endNameInInput_ = TagInInput() && end > start && end <= InputLength() ? 1 : 0;
    if (!endNameInInput_) return CopyName(start, end, endName_);
    tokenEnd_ = end;
    return kOk;
  }
  int AttributeComplete(uint32_t valueStart, uint32_t valueEnd);
  // kTree: from TreeSteps, whose conditions fold the tests of them away.
  template <bool kTree>
  int StartElementCompleteOf(int isEmpty);
  int StartElementComplete(int isEmpty) { return StartElementCompleteOf<false>(isEmpty); }
  // Whether the names and plain values of a tag can stay where they stand in
  // the input until the tag is complete: names are checked byte by byte (no
  // NUL in them) and are their own bytes (no decoder-made references). A
  // handler reads the element's name from the open-element table and the
  // attributes through the accessors, which copy them out when asked.
  bool TagInInput() const { return validate && !allowReservedCharacters && !decoderMadeReferences_; }
  // Copies the start tag's names and values kept in the input into
  // elementName_ and attributes_ (when the conditions of TagInInput no longer
  // hold, or a handler reads the attributes); 0 or an error code.
  int KeepElementName();
  int KeepTagAttributes();
  // Attribute i of the start tag being completed, wherever it is kept.
  const char* TagAttributeName(uint32_t i, uint32_t* length) const {
    if (!attributesInInput_) {
      *length = attributes_.NameLength(i);
      return attributes_.GetName(i);
    }
    *length = tagAttributes_[i].nameLength;
    return view_ + markupStart_ + tagAttributes_[i].name;
  }
  const char* TagAttributeValue(uint32_t i, uint32_t* length) const {
    if (!attributesInInput_) {
      *length = attributes_.ValueLength(i);
      return attributes_.GetValue(i);
    }
    const TagAttribute& a = tagAttributes_[i];
    *length = a.valueLength;
    return (a.value & kValueAside) != 0 ? tagValues_.Data() + (a.value & ~kValueAside) : view_ + markupStart_ + a.value;
  }
  // The error of a full table of 256 entries (what names the limit) holding
  // count entries, or 200.
  int TableFull(uint32_t count, const char* what);
  // The error of a start tag that cannot be pushed on the open elements:
  // 213 at the depth limit, else 200.
  int NestingFailed();
  // Before a child node's records: an 'M' record when the open element's
  // text has grown since its last child node; 0 or 200.
  int MarkTextPosition();
  // End of a name at q (a byte that is no name byte): past the references the
  // decoder made for non-ASCII name characters; start asks for a name start.
  // Inline: every name passes here; references are the rare case.
  uint32_t NameEnd(const unsigned char* in, uint32_t q, uint32_t limit) const {
    q = NameBytesEnd(in, q, limit);
    if (!decoderMadeReferences_ || q >= limit || in[q] != '&') return q;
    return NameEndAtReference(in, q, limit);
  }
  uint32_t NameEndAtReference(const unsigned char* in, uint32_t q, uint32_t limit) const;
  // The end of the run of name bytes from q (the first byte from q that is
  // none, or limit). With the vector variants and the standard classes
  // (letters, digits, '-', '.', ':', '_' and every byte above 0x7F: no byte
  // added by AddNameChars or AddSpaceChars) 16 bytes a step while 16 remain,
  // one mask without a branch per byte for the usual short name; the last
  // bytes by the class table.
  uint32_t NameBytesEnd(const unsigned char* in, uint32_t q, uint32_t limit) const {
#if defined(__SSE2__)
    if (vectorNames_) {
      while (limit - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + q));
        // x - lo is at most span exactly for the bytes in [lo, lo + span].
        auto inRange = [](__m128i x, char lo, char span) {
          const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
          return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(span)), d);
        };
        const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
        // '-', '.', the digits and ':' less '/'.
        const __m128i punctuation =
            _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), inRange(v, '-', ':' - '-'));
        const __m128i name = _mm_or_si128(_mm_or_si128(high, letter),
                                          _mm_or_si128(punctuation, _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
        const uint32_t other = ~static_cast<uint32_t>(_mm_movemask_epi8(name)) & 0xFFFFu;
        if (other != 0) return q + static_cast<uint32_t>(__builtin_ctz(other));
        q += 16;
      }
    }
#endif
    while (q < limit && IsName(in[q])) ++q;
    return q;
  }
  bool StartsName(const unsigned char* in, uint32_t q, uint32_t limit) const {
    if (IsNameStart(in[q])) return true;
    return in[q] == '&' && decoderMadeReferences_ && StartsNameAtReference(in, q, limit);
  }
  bool StartsNameAtReference(const unsigned char* in, uint32_t q, uint32_t limit) const;
  // The code point of a decoder-made reference at q, 0 when there is none;
  // *end is set after its ';'.
  uint32_t DecoderReferenceAt(const unsigned char* in, uint32_t q, uint32_t limit, uint32_t* end) const;
  // Copies a name out of the input, non-ASCII characters as UTF-8; inline
  // for a name that is its bytes in the input (no decoder-made references).
  int CopyName(uint32_t start, uint32_t end, XmlScratch& to) {
    if (decoderMadeReferences_) return CopyDecodedName(start, end, to);
    return Text(start, end, to) != nullptr ? kOk : SetErrorCode(kOutOfMemory);
  }
  int CopyDecodedName(uint32_t start, uint32_t end, XmlScratch& to);
  template <bool kTree>
  int EndElementCompleteOf(int isEmpty);
  int EndElementComplete(int isEmpty) { return EndElementCompleteOf<false>(isEmpty); }
  template <bool kTree>
  int EndStartTag(int isEmpty);
  int StartAttributeReference(uint32_t referenceAt);
  // Appends input bytes of an attribute value to valueBuffer_, with TAB, LF
  // and CR as spaces when validating (a CR LF pair as one); 0 or 200.
  int AppendValueBytes(uint32_t start, uint32_t end);
  int FinishReference(int valueState);
  int HandleComment(uint32_t start, uint32_t end);
  int HandleDeclaration(uint32_t start, uint32_t end);
  int HandleSpecialSection(uint32_t nameStart, uint32_t nameEnd, uint32_t start, uint32_t end);
  int HandleProcessingInstruction(uint32_t start, uint32_t end);
  // Flushes text, hands a comment ('C') or processing instruction ('I') to the
  // handler and keeps it as a record when asked; 0 or an error code.
  int DeliverCommentOrPI(char kind, uint32_t start, uint32_t end, const char** text);
  void EndMarkup(uint8_t nextState);
  // Whether the input at `at` opens a CDATA section ("<![CDATA["): 1, 0, or
  // -1 while the bytes up to limit match but the opening has not all come.
  int CdataSectionAt(const unsigned char* in, uint32_t at, uint32_t limit) const;

  // Entities and namespaces.
  int ExpandEntity(char terminator, ByteString& out);
  static void DecodeEntity(const char* name, uint32_t length, ByteString& out);
  // The character of a predefined entity's name ("lt", "gt", "amp", "quot",
  // "apos"), 0 for any other name.
  static char PredefinedEntity(const char* name, uint32_t length);
  // *known (when given) is set when the name has no prefix or a declared one.
  int ResolveElementName(const char* qualifiedName, const char** uri, const char** localName, int* slot,
                         bool* known = nullptr);
  int ResolveAttributeName(const char* name, const char** uri, const char** localName, int* slot);
  // The same with the name's first colon (null for none) already found.
  int ResolveAttributeName(const char* name, const char* colon, const char** uri, const char** localName, int* slot);
  int DeclareNamespace(const char* name, const char* uri);
  int ApplyEncodingDeclaration(const char* text);

  // strchr(s, ':') for the short names of markup, without a library call.
  static const char* FindColon(const char* s) {
    for (; *s != '\0'; ++s) {
      if (*s == ':') return s;
    }
    return nullptr;
  }
  // The same in the first length bytes of s (no NUL among them).
  static const char* FindColon(const char* s, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
      if (s[i] == ':') return s + i;
    }
    return nullptr;
  }
  // The same for a name in the input: one 16-byte mask for a short name.
  const char* FindColonInInput(const char* s, uint32_t length) const {
    if (length <= 16 && view_ + viewLength_ - s >= 16) {
      const uint32_t bits = byte_scan::Mask16(s, ':', ':', ':', static_cast<byte_scan::Level>(scanLevel_)) &
                            ((1u << length) - 1);
      return bits != 0 ? s + __builtin_ctz(bits) : nullptr;
    }
    return FindColon(s, length);
  }
  // Whether a name of length bytes starts with "xmlns".
  static bool StartsWithXmlns(const char* name, uint32_t length) {
    return length >= 5 && name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' && name[4] == 's';
  }
  // True when [text, text + length) holds a byte below 0x20; readable bytes
  // (at least length) may be read from text.
  // Always inline: a short text (most values) takes one step without a loop
  // or a call.
  __attribute__((always_inline)) bool HasControlByte(const char* text, uint32_t length, uint32_t readable) const {
    if (length < 16 && readable >= 16) {
      return (byte_scan::MaskWithControls16(text, '\t', '\t', '\t', static_cast<byte_scan::Level>(scanLevel_)) &
              ((1u << length) - 1)) != 0;
    }
    return HasControlByteInRun(text, length);
  }
  __attribute__((noinline)) bool HasControlByteInRun(const char* text, uint32_t length) const {
    const auto level = static_cast<byte_scan::Level>(scanLevel_);
    for (; length >= 16; text += 16, length -= 16) {
      if (byte_scan::MaskWithControls16(text, '\t', '\t', '\t', level) != 0) return true;
    }
    // Eight bytes a step: a byte below 0x20 borrows into its high bit.
    constexpr uint64_t kEach = 0x0101010101010101ull;
    for (; length >= 8; text += 8, length -= 8) {
      uint64_t w;
      std::memcpy(&w, text, 8);
      if (((w - kEach * 0x20) & ~w & kEach * 0x80) != 0) return true;
    }
    for (uint32_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(text[i]) < 0x20) return true;
    }
    return false;
  }
  // Names are checked byte by byte (validation without reserved characters).
  bool StrictNames() const { return validate && !allowReservedCharacters; }
  bool IsSpace(unsigned char c) const { return spaceClass_[c] != 0; }
  bool IsName(unsigned char c) const { return nameClass_[c] != 0; }
  bool IsNameStart(unsigned char c) const { return nameStartClass_[c] != 0; }
  // A NUL-terminated copy of input [start, end) in scratch ("" for an empty
  // or outside range); null when memory runs out. Inline: every name and
  // text passes here.
  const char* Text(uint32_t start, uint32_t end, XmlScratch& scratch) {
    if (end <= start || end > InputLength()) {
      scratch.Clear();
    } else if (scratch.Assign(view_ + start, static_cast<int>(end - start)) != kOk) {
      return nullptr;
    }
    return scratch.Data();
  }
  // Text of markup in which references mean nothing (CDATA sections,
  // comments, processing instructions, declarations): the references the
  // decoder made for non-ASCII characters become UTF-8 again, while
  // references written in the document stay as written. *length is set.
  // Line ends are normalised as in character data (in XML, not in the
  // lenient mode).
  const char* MarkupText(uint32_t start, uint32_t end, XmlScratch& scratch, uint32_t* length);
  // MarkupText before the line ends: a NUL-terminated copy in scratch.
  const char* DecodedMarkupText(uint32_t start, uint32_t end, XmlScratch& scratch);
  bool IsLiteralAmpersand(uint32_t offset) const;

  // Path steps.
  int RelativePath(const char* path);
  int PathStep(const char* step, uint32_t length, const char* rest);

  XmlCompactDom document_;
  uint8_t state_ = 0;
  uint8_t inStartElement_ = 0;
  uint8_t inRawText_ = 0;
  uint8_t valueHasReferences_ = 0;
  uint8_t quoteState_ = 0;         // the value state a reference returns to
  uint8_t firstMarkupAtStart_ = 0; // the markup being read is the first of the document, at its start
  uint8_t atDocumentStart_ = 1;
  uint8_t startTagJustClosed_ = 0;
  // The pending text may hold a carriage return (the text scan stopped at
  // one): its pieces are delivered with their line ends normalised.
  uint8_t crInText_ = 0;
  uint8_t interrupted_ = 0;        // set when an interrupt request reset the parse
  uint8_t scanLevel_ = 0;          // the byte scan's variant, chosen per ProcessInput
  // NameBytesEnd may take 16 bytes a step: a vector variant is chosen and no
  // byte has been added to the name or space classes.
  uint8_t vectorNames_ = 0;
  uint32_t consumed_ = 0, markupEnd_ = 0, textStart_ = 0, textEnd_ = 0;
  // Text delivered up to each line feed (FlushText 3) keeps its trailing
  // blanks pending: [blankFrom_, blankUntil_) is known to be blank while
  // textStart_ is blankFrom_, so that the next line feed scans back over
  // the new bytes only (a run of blank lines costs linear time).
  uint32_t blankFrom_ = UINT32_MAX, blankUntil_ = 0;
  uint32_t tokenStart_ = 0, tokenEnd_ = 0, entityStart_ = 0, entityEnd_ = 0;
  uint32_t sectionNameEnd_ = 0;
  uint32_t position_ = 0, markupStart_ = 0;
  uint64_t dropped_ = 0;
  int32_t markupSeen_ = 0;
  ByteString valueBuffer_;
  ByteString entityOut_;
  XmlScratch generalScratch_;
  XmlScratch textScratch_;
  XmlScratch elementName_;
  XmlScratch attributeName_;
  XmlScratch endName_;
  XmlScratch localScratch_;
  ByteString whitespaceText_;  // whitespace-only content, kept for preserveWhitespace
  ByteString errorText_;
  ByteString prefixScratch_;
  ByteString resolvedScratch_;
  ByteString input_;
  ByteString heldInput_;  // a borrowed chunk's storage handed over while read in place
  const char* view_ = "";
  uint32_t viewLength_ = 0;
  uint8_t inPlace_ = 0;  // view_ lies in the caller's chunk
  ByteString extraNameChars_, extraSpaceChars_;
  uint8_t spaceClass_[256];
  uint8_t nameClass_[256];
  uint8_t nameStartClass_[256];
  // Per byte inside an attribute name: 0 a name byte, kEndsAttributeName
  // (whitespace, '=', '/', '>') or kNotInName; rebuilt when the space or
  // name classes change.
  enum : uint8_t { kEndsAttributeName = 1, kNotInName = 2 };
  uint8_t attributeNameClass_[256];
  void UpdateAttributeNameClass();
  int32_t allowLeadingDigit_ = 0;
  ByteString currentPath_;
  XmlNameTable attributes_;
  XmlNameTable openElements_;  // qualified names
  // The character data of the open elements, one after the other (an element
  // gathers only while it is the innermost, and its text leaves with it);
  // each one's text starts at its slot's offset.
  XmlScratch gathered_;
  uint32_t gatherStarts_[XmlNameTable::kSlots];
  // The innermost element's text while it is one run of the input that no
  // other text has joined: [pendingTextAt_, + pendingTextLength_) of view_
  // (length 0: none), gathered_ not yet holding it. Kept into gathered_
  // before anything else reads or lengthens gathered_ and before the state
  // machine returns (the input may then move).
  uint32_t pendingTextAt_ = 0;
  uint32_t pendingTextLength_ = 0;
  XmlNameTable namespaces_;    // prefix and URI of each declaration in scope
  // Per open element, how its start tag's name resolved: the declaration's
  // slot (-1 none), where the local name starts, and whether the prefix was
  // known (or absent).
  struct Resolution {
    int32_t slot;
    uint32_t localOffset;
    bool known;
  };
  Resolution resolutions_[XmlNameTable::kSlots];
  uint32_t declarationDepth_[XmlNameTable::kSlots + 1];
  // Decoder state.
  int32_t encoding_ = 0;
  uint32_t pendingValue_ = 0;
  uint32_t pendingHighSurrogate_ = 0;
  uint32_t pendingCount_ = 0;
  uint32_t pendingBytes_ = 0;   // bytes of an incomplete UTF-16/32 unit
  uint32_t unitsDecoded_ = 0;
  uint8_t pendingUnit_[4] = {0, 0, 0, 0};
  // In the UTF modes: input offsets (uint32, ascending) of the '&' bytes that
  // the document itself contains, to tell them from decoder-made references
  // (at least every one that a '#' follows).
  ByteString literalAmpersands_;
  uint8_t decoderMadeReferences_ = 0;
  CharsetStreamDecoder charsetDecoder_;
  ByteString charsetText_;      // one chunk of kCharset input as UTF-8
  // Per depth of an open element, the text position of its last 'M' record.
  uint32_t textMarks_[XmlNameTable::kSlots + 2];
  // The slot of the newest declaration in scope with an empty prefix (-1
  // none), which every unprefixed element name resolves to; looked up again
  // after the declarations in scope change.
  static constexpr int32_t kDefaultNamespaceUnknown = -2;
  int32_t defaultNamespace_ = kDefaultNamespaceUnknown;
  // The same for the prefix "xml" of attribute names: the newest declaration
  // of it in scope, else the document's slot of the undeclared prefix.
  int32_t xmlPrefixSlot_ = kDefaultNamespaceUnknown;
  void NamespacesChanged() { defaultNamespace_ = xmlPrefixSlot_ = kDefaultNamespaceUnknown; }
  // A start tag read while TagInInput holds keeps its name and attributes in
  // the input, as offsets from its '<' (which compaction keeps, and moves
  // with the tag): the records are then written from there in one copy.
  // Values that differ from their text in the input (references, normalised
  // whitespace) are kept in tagValues_, their offsets marked kValueAside.
  struct TagAttribute {
    uint32_t name, nameLength, value, valueLength;
  };
  static constexpr uint32_t kValueAside = 0x80000000u;
  uint8_t nameInInput_ = 0;        // the start tag's name: elementNameAt_, elementNameLength_
  uint8_t attributesInInput_ = 0;  // its attributes: tagAttributes_
  uint8_t endNameInInput_ = 0;     // the end tag's name: [tokenStart_, tokenEnd_)
  // endNameInInput_ when the end tag's name has been found the same bytes as
  // the open element's.
  static constexpr uint8_t kEndNameIsTop = 2;
  uint32_t elementNameAt_ = 0, elementNameLength_ = 0;
  uint32_t attributeNameAt_ = 0, attributeNameLength_ = 0;
  uint32_t tagAttributeCount_ = 0;
  TagAttribute tagAttributes_[XmlNameTable::kSlots];
  XmlScratch tagValues_;
};

}  // namespace velquor
