// XmlParser markup: the byte-driven state machine over the decoded input,
// start and end tags, attributes, text flushing, comments, declarations,
// special sections and the end-of-input checks.
//
// States: 0 character data, 1 name after '<', 2 byte after '<', 3 inside a
// start tag, 4 attribute name, 5 after a name and whitespace, 6 after '=',
// 7 unquoted value, 8 after a markup's '>', 9/10 single/double-quoted value,
// 11 after "</", 12 whitespace after an end-tag name, 13 reference in text,
// 14/15/16 reference in an unquoted/single/double-quoted value, 17 junk after
// an end-tag name, 18 "<!-", 19/20/21 comment body/after '-'/after "--",
// 22 processing instruction, 23 after "<!", 24 declaration, 25 special-section
// body, 26 special-section name, 27/28/29 skip to '\''/'"'/']', 30 one byte
// of text taken unexamined, 31 comment body with "HTMLComments", 32 kept
// whitespace and a '<' that may open a CDATA section.
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "xml/xml_parser.h"

namespace velquor {

namespace {

// Bytes that stop a run of character data: 1 markup, references and the
// carriage return, 2 line feed (with "FlushOnEOL"), 4 Shift_JIS lead bytes
// (double-byte mode).
struct TextStops {
  uint8_t bits[256];
  constexpr TextStops() : bits() {
    bits[static_cast<unsigned char>('<')] = 1;
    bits[static_cast<unsigned char>('&')] = 1;
    bits[static_cast<unsigned char>('\r')] = 1;
    bits[static_cast<unsigned char>('\n')] = 2;
    for (int c = 0x81; c <= 0x9F; ++c) bits[c] = 4;
    for (int c = 0xE0; c <= 0xEF; ++c) bits[c] = 4;
  }
};
constexpr TextStops kTextStops;

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

// The name characters of XML 1.0 (fifth edition) above U+007F.
bool IsNameStartCode(uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameCode(uint32_t c) {
  return IsNameStartCode(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool XmlParser::IsLiteralAmpersand(uint32_t offset) const {
  const uint32_t count = static_cast<uint32_t>(literalAmpersands_.Length()) / 4;
  const unsigned char* base = literalAmpersands_.Bytes();
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    uint32_t v;
    std::memcpy(&v, base + 4 * mid, 4);
    if (v == offset) return true;
    if (v < offset) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

const char* XmlParser::MarkupText(uint32_t start, uint32_t end, XmlScratch& scratch, uint32_t* length) {
  const char* text = DecodedMarkupText(start, end, scratch);
  if (text == nullptr) return nullptr;
  // Line ends as XML reads them (the lenient mode keeps them).
  *length = static_cast<uint32_t>(scratch.Length());
  if (validate) *length = NormaliseLineEnds(scratch.MutableData(), *length);
  scratch.Truncate(*length);
  return scratch.Data();
}

const char* XmlParser::DecodedMarkupText(uint32_t start, uint32_t end, XmlScratch& scratch) {
  if (!decoderMadeReferences_ || end <= start || end > InputLength() ||
      std::memchr(view_ + start, '&', end - start) == nullptr) {
    return Text(start, end, scratch);
  }
  scratch.Clear();
  const char* in = view_;
  uint32_t copied = start;
  for (uint32_t q = start; q + 3 < end; ++q) {
    if (in[q] != '&' || in[q + 1] != '#' || IsLiteralAmpersand(q)) continue;
    uint32_t r = q + 2;
    uint32_t code = 0;
    while (r < end && in[r] >= '0' && in[r] <= '9' && code <= 0x10FFFF) code = code * 10 + static_cast<uint32_t>(in[r++] - '0');
    if (r >= end || in[r] != ';' || r == q + 2) continue;
    if (scratch.AppendBytes(in + copied, static_cast<int>(q - copied)) != kOk) return nullptr;
    ByteString utf8;
    DecodeEntity(in + q + 1, r - q - 1, utf8);
    if (scratch.AppendBytes(utf8.Data(), utf8.Length()) != kOk) return nullptr;
    copied = r + 1;
    q = r;
  }
  if (scratch.AppendBytes(in + copied, static_cast<int>(end - copied)) != kOk) return nullptr;
  return scratch.Data();
}

uint32_t XmlParser::DecoderReferenceAt(const unsigned char* in, uint32_t q, uint32_t limit, uint32_t* end) const {
  if (!decoderMadeReferences_ || q + 3 >= limit || in[q] != '&' || in[q + 1] != '#') return 0;
  uint32_t r = q + 2;
  uint32_t code = 0;
  while (r < limit && in[r] >= '0' && in[r] <= '9' && code <= 0x10FFFF) code = code * 10 + (in[r++] - '0');
  if (r >= limit || in[r] != ';' || r == q + 2 || IsLiteralAmpersand(q)) return 0;
  *end = r + 1;
  return code;
}

uint32_t XmlParser::NameEndAtReference(const unsigned char* in, uint32_t q, uint32_t limit) const {
  for (;;) {
    uint32_t end = 0;
    if (q >= limit || in[q] != '&' || !IsNameCode(DecoderReferenceAt(in, q, limit, &end))) return q;
    q = end;
    while (q < limit && IsName(in[q])) ++q;
  }
}

bool XmlParser::StartsNameAtReference(const unsigned char* in, uint32_t q, uint32_t limit) const {
  uint32_t end = 0;
  return IsNameStartCode(DecoderReferenceAt(in, q, limit, &end));
}

int XmlParser::CopyDecodedName(uint32_t start, uint32_t end, XmlScratch& to) {
  return DecodedMarkupText(start, end, to) != nullptr ? kOk : SetErrorCode(kOutOfMemory);
}

int XmlParser::ProcessInput(uint32_t limit) {
  scanLevel_ = byte_scan::ChooseLevel();
  vectorNames_ = static_cast<byte_scan::Level>(scanLevel_) != byte_scan::kPortable && extraNameChars_.IsEmpty() &&
                 extraSpaceChars_.IsEmpty();
  // Up to the end of the input (which an encoding declaration may decode
  // again, and so lengthen or shorten) or up to an earlier limit.
  const bool toEnd = limit >= InputLength();
  for (;;) {
    const uint32_t end = toEnd || limit > InputLength() ? InputLength() : limit;
    if (position_ >= end) break;
    if (interruptRequested) {
      Clear();
      interrupted_ = 1;
      return kOk;
    }
    const int rc = Step(end);
    if (rc != kOk) {
      if (pendingTextLength_ != 0) KeepPendingText();
      return rc;
    }
  }
  // A text waiting in the input is kept before the input may move.
  if (pendingTextLength_ != 0 && KeepPendingText() != kOk) return kOutOfMemory;
  if (interruptRequested) {
    Clear();
    interrupted_ = 1;
  }
  return kOk;
}

int XmlParser::CdataSectionAt(const unsigned char* in, uint32_t at, uint32_t limit) const {
  static constexpr char kOpening[] = "<![CDATA[";
  if (htmlComments) return 0;
  for (uint32_t i = 0; i < sizeof(kOpening) - 1; ++i) {
    if (at + i >= limit) return -1;
    if (in[at + i] != static_cast<unsigned char>(kOpening[i])) return 0;
  }
  return 1;
}

void XmlParser::EndMarkup(uint8_t nextState) {
  markupEnd_ = consumed_ = position_;
  textStart_ = textEnd_ = position_;
  crInText_ = 0;
  firstMarkupAtStart_ = 0;
  state_ = nextState;
}

// Inline (this file is their only user): every start tag passes here, and
// the calls cost more than their common path.
inline __attribute__((always_inline)) int XmlParser::MarkTextPosition() {
  if (pendingTextLength_ != 0 && KeepPendingText() != kOk) return kOutOfMemory;
  const uint32_t depth = openElements_.Count();
  if (!buildDom || !validate || depth == 0) return kOk;
  const uint32_t position = static_cast<uint32_t>(gathered_.Length()) - gatherStarts_[depth - 1];
  if (position == textMarks_[depth]) return kOk;
  textMarks_[depth] = position;
  return document_.AddTextPositionRecord(position) == kOk ? kOk : SetErrorCode(kOutOfMemory);
}

template <bool kTree>
inline int XmlParser::EndStartTag(int isEmpty) {
  int rc = StartElementCompleteOf<kTree>(isEmpty);
  if (rc == kOk && isEmpty) rc = EndElementCompleteOf<kTree>(1);
  if (rc != kOk) return rc;
  EndMarkup(8);
  return kOk;
}

inline int XmlParser::SetElementName(uint32_t start, uint32_t end) {
  int rc = kOk;
  nameInInput_ = attributesInInput_ = TagInInput() && end > start && end <= InputLength() ? 1 : 0;
  tagAttributeCount_ = 0;
  if (nameInInput_) {
    elementNameAt_ = start - markupStart_;
    elementNameLength_ = end - start;
  } else {
    rc = CopyName(start, end, elementName_);
    if (rc != kOk) return rc;
  }
  valueHasReferences_ = 0;
  rc = MarkTextPosition();
  if (rc != kOk) return rc;
  if (buildDom) document_.SetElementStart(document_.Size());
  return kOk;
}

int XmlParser::TreeSteps(uint32_t limit) {
  const unsigned char* const in = reinterpret_cast<const unsigned char*>(view_);
  // The general steps at a '<' whose markup these do not take: the text
  // before it delivered, the byte after it next (state 2).
  auto atMarkup = [this](uint32_t at) {
    markupSeen_ = 1;
    markupStart_ = at;
    atDocumentStart_ = 0;
    state_ = 2;
    position_ = at + 1;
    return kOk;
  };
  int rc = kOk;
  for (;;) {
    // State 8 at position_ (after a markup's '>'), textStart_ there too; the
    // general steps begin again here when nothing below takes what follows.
    if (decoderMadeReferences_ || openElements_.Count() == 0) return kOk;
    uint32_t q = SkipSpace(in, position_, limit);
    if (q >= limit) return kOk;
    if (in[q] != '<') {
      // Text: as state 0 reads it from q, the whitespace after markup before
      // it passed over (ignorable, which nothing receives); after a CDATA
      // section, from its end.
    textAt:
      textStart_ = textEnd_ = q;
      state_ = 0;
      atDocumentStart_ = 0;
      for (;;) {
        q = FindTextStop(in, q, limit);
        if (q >= limit) {
          position_ = limit;
          return kOk;
        }
        const unsigned char c = in[q];
        if (c == '<') break;
        if (c == '&') {
          // A reference ended by ';': as state 13 takes it.
          uint32_t e = q + 1;
          while (e < limit && (in[e] == '#' || IsName(in[e]))) ++e;
          if (e >= limit || in[e] != ';' || e == q + 1) {
            position_ = q;
            return kOk;
          }
          textEnd_ = q;
          rc = FlushText(0);
          if (rc != kOk) return rc;
          entityStart_ = q + 1;
          entityEnd_ = e;
          const char predefined = PredefinedEntity(view_ + q + 1, e - q - 1);
          if (predefined != 0) {
            rc = DeliverCharacters(&predefined, 1);
          } else {
            rc = ExpandEntity(';', entityOut_);
            if (rc == kOk) rc = DeliverCharacters(entityOut_.Data(), static_cast<uint32_t>(entityOut_.Length()));
          }
          if (rc != kOk) return rc;
          q = e + 1;
          textStart_ = textEnd_ = q;
          if (q >= limit) {
            position_ = limit;
            return kOk;
          }
          continue;
        }
        // A carriage return is for the general steps to normalise; a line
        // feed ends a piece of text as in state 0, another control byte is
        // text.
        if (c == '\r') {
          position_ = q;
          return kOk;
        }
        if (c == '\n' && flushOnEol) {
          textEnd_ = q + 1;
          rc = FlushText(3);
          if (rc != kOk) return rc;
        }
        if (++q >= limit) {
          position_ = limit;
          return kOk;
        }
      }
      textEnd_ = q;
      rc = FlushUnreceivedText();
      if (rc != kOk) return rc;
    } else {
      textStart_ = textEnd_ = q;
    }
    // Markup at q, the text before it delivered.
    const uint32_t m = q;
    if (limit - m < 3) return atMarkup(m);
    if (in[m + 1] == '/') {
      // The end tag of the open element, its name and '>' at once.
      const uint32_t depth = openElements_.Count();
      const uint32_t length = openElements_.NameLength(depth - 1);
      const uint32_t e = m + 2 + length;
      if (length == 0 || e >= limit || in[e] != '>' ||
          !XmlNameTable::SameBytes(view_ + m + 2, openElements_.GetName(depth - 1), length)) {
        return atMarkup(m);
      }
      markupSeen_ = 1;
      markupStart_ = m;
      tokenStart_ = m + 2;
      tokenEnd_ = e;
      endNameInInput_ = kEndNameIsTop;
      position_ = e + 1;
      rc = EndElementCompleteOf<true>(0);
      if (rc != kOk) return rc;
      EndMarkup(8);
      continue;
    }
    if (in[m + 1] == '!' && in[m + 2] == '-' && limit - m >= 4 && in[m + 3] == '-') {
      // A comment, which nothing receives or keeps: up to its "-->" (a "--"
      // before that is the general steps' error to report).
      uint32_t d = m + 4;
      for (;;) {
        d = FindAnyOf(in, d, limit, '-', '-', '-');
        if (limit - d < 3) return atMarkup(m);
        if (in[d + 1] == '-') break;
        ++d;
      }
      if (in[d + 2] != '>') return atMarkup(m);
      markupSeen_ = 1;
      markupStart_ = m;
      tokenStart_ = m + 4;
      startTagJustClosed_ = 0;
      position_ = d + 3;
      EndMarkup(8);
      continue;
    }
    if (in[m + 1] == '!' && limit - m >= 9 && std::memcmp(in + m, "<![CDATA[", 9) == 0) {
      // A CDATA section: up to its "]]>", its content the element's text,
      // then text again (state 0).
      uint32_t e = m + 9;
      for (;;) {
        e = FindAnyOf(in, e, limit, '>', '>', '>');
        if (e >= limit) return atMarkup(m);
        if (e >= m + 11 && in[e - 1] == ']' && in[e - 2] == ']') break;
        ++e;
      }
      markupSeen_ = 1;
      markupStart_ = m;
      tokenStart_ = m + 3;
      sectionNameEnd_ = m + 8;
      position_ = e + 1;
      rc = HandleSpecialSection(m + 3, m + 8, m + 9, e - 2);
      if (rc != kOk) return rc;
      EndMarkup(0);
      q = position_;
      if (q >= limit) return kOk;
      goto textAt;
    }
    if (!IsNameStart(in[m + 1])) return atMarkup(m);
    // A start tag: its name, then name="value" attributes up to '>' or "/>",
    // read before anything is kept.
    const uint32_t nameEnd = NameBytesEnd(in, m + 2, limit);
    uint32_t a = nameEnd;
    uint32_t count = 0;
    uint32_t lastValue = m + 1;
    int isEmpty = -1;
    while (a < limit) {
      unsigned char c = in[a];
      if (c == '>') {
        isEmpty = 0;
        break;
      }
      if (c == '/') {
        if (a + 1 < limit && in[a + 1] == '>') {
          isEmpty = 1;
          ++a;
        }
        break;
      }
      if (!IsSpace(c)) break;
      do {
        ++a;
      } while (a < limit && IsSpace(in[a]));
      if (a >= limit) break;
      c = in[a];
      if (c == '>' || c == '/') continue;
      if (!IsNameStart(c) || count >= XmlNameTable::kSlots) break;
      const uint32_t attributeEnd = NameBytesEnd(in, a + 1, limit);
      if (limit - attributeEnd <= 2 || in[attributeEnd] != '=') break;
      const unsigned char quote = in[attributeEnd + 1];
      if (quote != '"' && quote != '\'') break;
      const uint32_t valueStart = attributeEnd + 2;
      const uint32_t valueEnd = FindValueEnd(in, valueStart, limit, quote);
      if (valueEnd >= limit || in[valueEnd] != quote || StartsWithXmlns(view_ + a, attributeEnd - a) ||
          HasControlByte(view_ + valueStart, valueEnd - valueStart, InputLength() - valueStart)) {
        break;
      }
      tagAttributes_[count++] =
          TagAttribute{a - m, attributeEnd - a, valueStart - m, valueEnd - valueStart};
      lastValue = valueStart;
      a = valueEnd + 1;
    }
    if (isEmpty < 0) return atMarkup(m);
    // As states 0 to 3 keep the tag (SetElementName, the attributes read at
    // once) and the '>' ends it.
    markupSeen_ = 1;
    markupStart_ = m;
    tokenStart_ = lastValue;
    tokenEnd_ = nameEnd;
    nameInInput_ = attributesInInput_ = 1;
    elementNameAt_ = 1;
    elementNameLength_ = nameEnd - m - 1;
    valueHasReferences_ = 0;
    rc = MarkTextPosition();
    if (rc != kOk) return rc;
    document_.SetElementStart(document_.Size());
    tagAttributeCount_ = count;
    position_ = a + 1;
    rc = EndStartTag<true>(isEmpty);
    if (rc != kOk) return rc;
  }
}

// Runs steps until the read position reaches limit, a step fails, or an
// interrupt is requested (left to ProcessInput); each step reads the options
// and the input afresh, as a handler may change them.
int XmlParser::Step(uint32_t limit) {
  const unsigned char* in = nullptr;
  uint32_t p = 0;
  unsigned char c = 0;
  // An encoding declaration may decode the rest of the input again, which
  // moves where it ends: the run ends there, so that ProcessInput reads on
  // to the new end (a limit left behind could cut a character the decoder
  // made).
  const uint32_t inputLength = InputLength();
  // Without a handler no event can ask for an interrupt, and only an XML
  // declaration (whose step goes on at the loop's top) decodes the input
  // again.
  const bool quiet = handler == nullptr;
  const bool treeSteps = TreeStepsApply();
  // Always inline: they stand in every state, and a call costs more than they do.
  auto takeByte = [&]() __attribute__((always_inline)) {
    in = reinterpret_cast<const unsigned char*>(view_);
    p = position_;
    c = in[p];
    position_ = p + 1;
  };
  // Takes the next byte as the top of the loop does, for a step that knows
  // the state it has just set and jumps there without the dispatch; false
  // when the loop's top is to end the run instead.
  auto nextByte = [&]() __attribute__((always_inline)) {
    if (position_ >= limit || (!quiet && (interruptRequested || InputLength() != inputLength))) return false;
    takeByte();
    return true;
  };
  for (;;) {
    if (position_ >= limit || interruptRequested || InputLength() != inputLength) return kOk;
    takeByte();
    int rc = kOk;
    switch (state_) {
      case 0:
      characterData: {
        uint32_t q = p;
        // A tag that follows markup or whitespace at once ends an empty run
        // without a scan.
        if (in[q] != '<') {
          const uint8_t mask = static_cast<uint8_t>(1 | (flushOnEol ? 2 : 0) | (doubleByteMode == 1 ? 4 : 0));
          for (;; ++q) {
            if ((mask & 4) == 0) {
              q = FindTextStop(in, q, limit);
            } else {
              while (q < limit && (kTextStops.bits[in[q]] & mask) == 0) ++q;
            }
            if (q >= limit) break;
            // The search stops at every control byte: in XML (not in the
            // lenient mode, which reads HTML as it stands) a carriage return
            // marks the text for line-end normalisation and ends a line as a
            // line feed does; the others are text.
            const unsigned char b = in[q];
            if (b == '\r') {
              if (validate) {
                crInText_ = 1;
                if ((mask & 2) != 0) break;
              }
            } else if (b >= 0x20 || (b == '\n' && (mask & 2) != 0)) {
              break;
            }
            if (q + 1 >= limit) {
              q = limit;
              break;
            }
          }
          if (q >= limit) {
            position_ = limit;
            continue;
          }
        }
        c = in[q];
        position_ = q + 1;
        if (c == '<') {
          const uint32_t textLength = q - textStart_;
          const unsigned char* text = in + textStart_;
          const bool first = atDocumentStart_ && (textLength == 0 ||
                                                  (textLength == 8 && std::memcmp(text, "&#65279;", 8) == 0) ||
                                                  (textLength == 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0));
          textEnd_ = q;
          rc = handler == nullptr ? FlushUnreceivedText() : FlushText(2);
          if (rc != kOk) return rc;
          markupSeen_ = 1;
          markupStart_ = q;
          firstMarkupAtStart_ = first ? 1 : 0;
          atDocumentStart_ = 0;
          state_ = 2;
          // Unless the text's event asked for an interrupt, read the byte
          // after '<' at once.
          if (position_ < limit && !interruptRequested) {
            in = reinterpret_cast<const unsigned char*>(view_);
            p = position_;
            c = in[p];
            position_ = p + 1;
            goto afterLessThan;
          }
        } else if (c == '&') {
          textEnd_ = q;
          entityStart_ = q + 1;
          atDocumentStart_ = 0;
          state_ = 13;
          if (nextByte()) goto reference;
        } else if (c == '\n' || c == '\r') {
          textEnd_ = q + 1;
          rc = FlushText(3);
          if (rc != kOk) return rc;
          continue;
        } else {
          state_ = 30;
        }
        continue;
      }
      case 30:
        if (c == '\r' && validate) crInText_ = 1;
        state_ = 0;
        continue;
      case 2:
      afterLessThan:
        if (c == '!' || c == '/' || c == '?' || StartsName(in, p, limit)) {
          // State 1 reads this same byte: go on there at once.
          state_ = 1;
          goto nameAfterLessThan;
        }
        if (validate && validateLessThanSign && !allowReservedCharacters) {
          return SetError(kInvalidMarkup, "Unescaped character < in the XML");
        }
        textStart_ = markupStart_;
        state_ = 0;
        position_ = p;
        continue;
      case 1:
      nameAfterLessThan: {
        if (p == markupStart_ + 1) {
          if (c == '?') {
            tokenStart_ = p + 1;
            state_ = 22;
            continue;
          }
          if (c == '!') {
            state_ = 23;
            if (nextByte()) goto afterBang;
            continue;
          }
          if (c == '/') {
            tokenStart_ = p + 1;
            state_ = 11;
            if (nextByte()) goto endTagName;
            continue;
          }
          tokenStart_ = p;
        }
        const uint32_t q = NameEnd(in, p, limit);
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        c = in[q];
        tokenEnd_ = q;
        if (inRawText_) {
          // Inside SCRIPT content a '<' and a name are text.
          textStart_ = markupStart_;
          state_ = 0;
          position_ = q;
          continue;
        }
        rc = SetElementName(tokenStart_, q);
        if (rc != kOk) return rc;
        if (c == '>') {
          position_ = q + 1;
          rc = EndStartTag<false>(0);
          if (rc != kOk) return rc;
          if (state_ == 8 && nextByte()) goto afterMarkup;
          continue;
        }
        state_ = 3;
        position_ = q;
        if (nextByte()) goto betweenAttributes;
        continue;
      }
      case 3:
      betweenAttributes: {
        // Whitespace and '/' between attributes are skipped as a run.
        uint32_t at = p;
        while (at < limit && (in[at] == '/' || IsSpace(in[at]))) ++at;
        if (at >= limit) {
          position_ = limit;
          continue;
        }
        c = in[at];
        position_ = at + 1;
        if (c == '>') {
          rc = EndStartTag<false>(at > 0 && in[at - 1] == '/' ? 1 : 0);
          if (rc != kOk) return rc;
          if (state_ == 8 && nextByte()) goto afterMarkup;
          continue;
        }
        if (StrictNames() && !StartsName(in, at, limit)) {
          errorText_.Format("Invalid character %c used as the Attribute Name", c);
          return kInvalidMarkup;
        }
        tokenStart_ = at;
        // A name that starts with a non-ASCII character goes on after it.
        if (c == '&') {
          position_ = NameEnd(in, at, limit);
        } else if (attributesInInput_ && extraSpaceChars_.IsEmpty()) {
          // The usual attribute, name="value" without a reference, read at
          // once when the input holds it whole (and neither '=' nor a quote
          // has been made a space); anything else goes on in state 4 from
          // the name's second byte, as if this had not looked.
          // (NameBytesEnd stops where state 4 would: no byte that ends a
          // name is a name byte there.)
          const uint32_t q = NameBytesEnd(in, at + 1, limit);
          if (limit - q > 2 && in[q] == '=' && (in[q + 1] == '"' || in[q + 1] == '\'')) {
            const unsigned char quote = in[q + 1];
            const uint32_t valueEnd = FindValueEnd(in, q + 2, limit, quote);
            if (valueEnd < limit && in[valueEnd] == quote) {
              const uint32_t valueStart = q + 2;
              if (TagInInput() && !valueHasReferences_ && tagAttributeCount_ < XmlNameTable::kSlots &&
                  !(processNamespace && StartsWithXmlns(view_ + at, q - at)) &&
                  !HasControlByte(view_ + valueStart, valueEnd - valueStart, InputLength() - valueStart)) {
                // Neither a declaration nor a value to normalise or cut at a
                // NUL: kept as AttributeComplete keeps it, without the call.
                tagAttributes_[tagAttributeCount_++] =
                    TagAttribute{at - markupStart_, q - at, valueStart - markupStart_, valueEnd - valueStart};
                tokenStart_ = valueStart;
                state_ = 3;
                position_ = valueEnd + 1;
              } else {
                if (TagInInput()) {
                  // As SetAttributeNameInInput keeps it, without the call.
                  attributeNameAt_ = at - markupStart_;
                  attributeNameLength_ = q - at;
                } else {
                  rc = SetAttributeName(at, q);
                  if (rc != kOk) return rc;
                }
                tokenStart_ = valueStart;
                state_ = 3;
                position_ = valueEnd + 1;
                rc = AttributeComplete(valueStart, valueEnd);
                if (rc != kOk) return rc;
              }
              if (nextByte()) goto betweenAttributes;
              continue;
            }
          }
        }
        state_ = 4;
        if (nextByte()) goto attributeName;
        continue;
      }
      case 4:
      attributeName: {
        const bool strictNames = StrictNames();
        uint32_t q = NameBytesEnd(in, p, limit);
        for (; q < limit; ++q) {
          const unsigned char b = in[q];
          const uint8_t kind = attributeNameClass_[b];
          if (kind == 0) continue;
          if (kind == kEndsAttributeName) break;
          if (strictNames) {
            const uint32_t end = NameEnd(in, q, limit);
            if (end > q) {
              q = end - 1;
              continue;
            }
            errorText_.Format("Invalid character %c used as the Attribute Name", b);
            return kInvalidMarkup;
          }
        }
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        c = in[q];
        position_ = q + 1;
        rc = SetAttributeName(tokenStart_, q);
        if (rc != kOk) return rc;
        if (IsSpace(c)) {
          state_ = 5;
        } else if (c == '=') {
          // The value usually follows at once: go on with the next byte.
          state_ = 6;
          if (position_ < limit) {
            p = position_;
            c = in[p];
            position_ = p + 1;
            goto afterEquals;
          }
        } else {
          rc = AttributeComplete(0, 0);
          if (rc != kOk) return rc;
          if (c == '>') {
            rc = EndStartTag<false>(0);
            if (rc != kOk) return rc;
            continue;
          }
          state_ = 3;
        }
        continue;
      }
      case 5:
        if (IsSpace(c)) continue;
        if (c == '=') {
          state_ = 6;
          continue;
        }
        rc = AttributeComplete(0, 0);
        if (rc != kOk) return rc;
        if (c == '>') {
          rc = EndStartTag<false>(0);
          if (rc != kOk) return rc;
          continue;
        }
        if (c == '/') {
          state_ = 3;
          continue;
        }
        if (StrictNames() && !StartsName(in, p, limit)) {
          errorText_.Format("Invalid character %c used as the Attribute Name", c);
          return kInvalidMarkup;
        }
        tokenStart_ = p;
        if (c == '&') position_ = NameEnd(in, p, limit);
        state_ = 4;
        continue;
      case 6:
      afterEquals:
        if (IsSpace(c)) continue;
        if (c == '"' || c == '\'') {
          tokenStart_ = p + 1;
          state_ = c == '"' ? 10 : 9;
          if (position_ < limit) {
            p = position_;
            c = in[p];
            position_ = p + 1;
            goto quotedValue;
          }
          continue;
        }
        if (c == '&') {
          tokenStart_ = p;
          quoteState_ = 7;
          rc = StartAttributeReference(p);
          state_ = 14;
          if (rc != kOk) return rc;
          continue;
        }
        if (c == '>') {
          if (validate) return SetError(kInvalidMarkup, "Invalid XML markup.");
          rc = AttributeComplete(0, 0);
          if (rc != kOk) return rc;
          rc = EndStartTag<false>(0);
          if (rc != kOk) return rc;
          continue;
        }
        tokenStart_ = p;
        state_ = 7;
        continue;
      case 7: {
        uint32_t q = p;
        while (q < limit && !IsSpace(in[q]) && in[q] != '>' && in[q] != '&') ++q;
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        c = in[q];
        position_ = q + 1;
        if (c == '&') {
          quoteState_ = 7;
          state_ = 14;
          rc = StartAttributeReference(q);
          if (rc != kOk) return rc;
          continue;
        }
        if (IsSpace(c)) {
          state_ = 3;
          rc = AttributeComplete(tokenStart_, q);
          if (rc != kOk) return rc;
          continue;
        }
        uint32_t end = q;
        const int empty = end > tokenStart_ && in[end - 1] == '/' ? 1 : 0;
        if (empty) --end;
        rc = AttributeComplete(tokenStart_, end);
        if (rc != kOk) return rc;
        rc = EndStartTag<false>(empty);
        if (rc != kOk) return rc;
        continue;
      }
      case 8:
      afterMarkup: {
        if (treeSteps) {
          // The usual markup goes through TreeSteps; the general steps go on
          // where it stops, and read byte p as here when it took nothing.
          position_ = p;
          rc = TreeSteps(limit);
          if (rc != kOk) return rc;
          if (state_ != 8 || position_ != p) continue;
          position_ = p + 1;
        }
        if (IsSpace(c)) {
          // Skip the whitespace run, then read the byte after it.
          const uint32_t q = SkipSpace(in, p + 1, limit);
          position_ = q;
          if (q >= limit) continue;
          p = q;
          c = in[p];
          position_ = p + 1;
        }
        if (c == '<' || !preserveWhitespace) {
          // Kept whitespace before a CDATA section is character data with
          // it; a section whose opening has not all arrived waits in state 32.
          if (c == '<' && preserveWhitespace && p > textStart_) {
            const int cdata = CdataSectionAt(in, p, limit);
            if (cdata < 0) {
              markupStart_ = p;
              state_ = 32;
              position_ = limit;
              continue;
            }
            if (cdata > 0) goto blanksAreText;
          }
        blanksAreIgnorable:
          textEnd_ = p;
          if (c == '<' && preserveWhitespace && buildDom && startTagJustClosed_) {
            uint32_t length = 0;
            bool inInput = false;
            const char* blanks = CharacterData(textStart_, p, true, false, &length, &inInput);
            if (blanks == nullptr || whitespaceText_.Assign(blanks, static_cast<int>(length)) != kOk) {
              return SetErrorCode(kOutOfMemory);
            }
          }
          rc = FlushText(1);
          if (rc != kOk) return rc;
          textStart_ = p;
        } else {
        blanksAreText:
          // The whitespace begins the text, past the text scan.
          if (validate && p > textStart_ && std::memchr(view_ + textStart_, '\r', p - textStart_) != nullptr) {
            crInText_ = 1;
          }
        }
        // Character data starts at this byte: unless an event asked for an
        // interrupt, go on in state 0 at once.
        state_ = 0;
        position_ = p;
        if (interruptRequested) continue;
        in = reinterpret_cast<const unsigned char*>(view_);
        goto characterData;
      }
      case 32: {
        // Whitespace and a '<' at markupStart_ that may open a CDATA section.
        const int cdata = CdataSectionAt(in, markupStart_, limit);
        if (cdata < 0) {
          position_ = limit;
          continue;
        }
        p = markupStart_;
        c = '<';
        position_ = p + 1;
        if (cdata > 0) goto blanksAreText;
        goto blanksAreIgnorable;
      }
      case 9:
      case 10:
      quotedValue: {
        const unsigned char quote = state_ == 10 ? '"' : '\'';
        const uint32_t q = FindValueEnd(in, p, limit, quote);
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        position_ = q + 1;
        if (in[q] == '&') {
          quoteState_ = state_;
          state_ = state_ == 10 ? 16 : 15;
          rc = StartAttributeReference(q);
          if (rc != kOk) return rc;
          continue;
        }
        state_ = 3;
        rc = AttributeComplete(tokenStart_, q);
        if (rc != kOk) return rc;
        // Unless a declaration's event asked for an interrupt, go on with
        // the next byte in the tag.
        if (position_ < limit && !interruptRequested) {
          in = reinterpret_cast<const unsigned char*>(view_);
          p = position_;
          c = in[p];
          position_ = p + 1;
          goto betweenAttributes;
        }
        continue;
      }
      case 11:
      endTagName: {
        if (p == tokenStart_ && !StartsName(in, p, limit)) {
          textStart_ = markupStart_;
          state_ = 0;
          position_ = p;
          continue;
        }
        // The usual end tag names the open element: when the input holds
        // that name's bytes and a byte that ends a name after them, this is
        // where NameEnd would stop (the open element's name is name bytes,
        // and the classes only grow), found by one comparison.
        const uint32_t depth = openElements_.Count();
        const uint32_t topLength = depth > 0 ? openElements_.NameLength(depth - 1) : 0;
        const bool top = p == tokenStart_ && topLength > 0 && TagInInput() && limit - p > topLength &&
                         !IsName(in[p + topLength]) &&
                         XmlNameTable::SameBytes(view_ + p, openElements_.GetName(depth - 1), topLength);
        const uint32_t q = top ? p + topLength : NameEnd(in, p, limit);
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        c = in[q];
        position_ = q + 1;
        rc = SetEndName(tokenStart_, q);
        if (rc != kOk) return rc;
        if (top) endNameInInput_ = kEndNameIsTop;
        if (IsSpace(c)) {
          state_ = 12;
          continue;
        }
        rc = EndElementComplete(0);
        if (rc != kOk) return rc;
        if (c == '>') {
          EndMarkup(8);
          if (nextByte()) goto afterMarkup;
          continue;
        }
        if (validate) return SetError(kInvalidMarkup, "Invalid XML markup.");
        state_ = 17;
        continue;
      }
      case 12:
        if (IsSpace(c)) continue;
        rc = EndElementComplete(0);
        if (rc != kOk) return rc;
        if (c == '>') {
          EndMarkup(8);
          if (nextByte()) goto afterMarkup;
          continue;
        }
        if (validate) return SetError(kInvalidMarkup, "Invalid XML markup.");
        state_ = 17;
        continue;
      case 17: {
        if (validate) return SetError(kInvalidMarkup, "Invalid XML markup.");
        const void* gt = std::memchr(in + p, '>', limit - p);
        if (gt == nullptr) {
          position_ = limit;
          continue;
        }
        position_ = static_cast<uint32_t>(static_cast<const unsigned char*>(gt) - in) + 1;
        EndMarkup(0);
        continue;
      }
      case 13:
      case 14:
      case 15:
      case 16:
      reference: {
        uint32_t q = p;
        while (q < limit && (in[q] == '#' || IsName(in[q]))) ++q;
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        entityEnd_ = q;
        const char terminator = static_cast<char>(in[q]);
        const uint32_t resume = terminator == ';' ? q + 1 : q;
        if (state_ == 13) {
          rc = FlushText(0);
          if (rc != kOk) return rc;
          // Without a handler a predefined entity that is decoded is its
          // character, which goes to the text without the expansion's buffer;
          // without a document too the expansion (never empty) goes nowhere,
          // and only an empty name is refused as ExpandEntity refuses it.
          const uint32_t nameLength = entityEnd_ > entityStart_ ? entityEnd_ - entityStart_ : 0;
          const bool decoded = handler == nullptr && buildDom;
          const char predefined = decoded && nameLength != 0 ? PredefinedEntity(view_ + entityStart_, nameLength) : 0;
          if (predefined != 0) {
            rc = DeliverCharacters(&predefined, 1);
          } else if (handler == nullptr && !buildDom) {
            if (nameLength == 0 && validate && !allowReservedCharacters) {
              return SetError(kInvalidMarkup, "Unescaped character & in the XML");
            }
            startTagJustClosed_ = 0;
          } else {
            rc = ExpandEntity(terminator, entityOut_);
            if (rc != kOk) return rc;
            rc = DeliverCharacters(entityOut_.Data(), static_cast<uint32_t>(entityOut_.Length()));
          }
          if (rc != kOk) return rc;
          textStart_ = textEnd_ = resume;
          blankFrom_ = UINT32_MAX;
          state_ = 0;
          position_ = resume;
          if (nextByte()) goto characterData;
          continue;
        } else {
          rc = ExpandEntity(terminator, entityOut_);
          if (rc != kOk) return rc;
          if (valueBuffer_.AppendBytes(entityOut_.Data(), entityOut_.Length()) != kOk) {
            return SetErrorCode(kOutOfMemory);
          }
          tokenStart_ = resume;
          state_ = quoteState_;
        }
        position_ = resume;
        continue;
      }
      case 18:
      afterBangDash:
        if (c == '-') {
          tokenStart_ = p + 1;
          state_ = htmlComments ? 31 : 19;
          if (state_ == 19 && nextByte()) goto commentBody;
          continue;
        }
        state_ = 24;
        position_ = p;
        continue;
      case 19:
      commentBody: {
        // The short runs of comments and sections are searched inline.
        const uint32_t dash = FindAnyOf(in, p, limit, '-', '-', '-');
        if (dash >= limit) {
          position_ = limit;
          continue;
        }
        position_ = dash + 1;
        state_ = 20;
        if (nextByte()) goto commentDash;
        continue;
      }
      case 20:
      commentDash:
        state_ = c == '-' ? 21 : 19;
        if (state_ == 21 && nextByte()) goto commentDashes;
        continue;
      case 21:
      commentDashes:
        if (c != '>') return SetError(kInvalidMarkup, "Invalid XML markup.");
        rc = HandleComment(tokenStart_, p - 2);
        if (rc != kOk) return rc;
        EndMarkup(8);
        if (nextByte()) goto afterMarkup;
        continue;
      case 31: {
        for (uint32_t q = p; q < limit; ++q) {
          if (in[q] == '>' && q >= tokenStart_ + 2 && in[q - 1] == '-' && in[q - 2] == '-') {
            position_ = q + 1;
            rc = HandleComment(tokenStart_, q - 2);
            if (rc != kOk) return rc;
            EndMarkup(8);
            goto nextStep;
          }
        }
        position_ = limit;
        continue;
      }
      case 22: {
        for (uint32_t q = p; q < limit; ++q) {
          if (in[q] != '>') continue;
          const bool question = q >= tokenStart_ + 1 && in[q - 1] == '?';
          if (validate && !question) continue;
          position_ = q + 1;
          rc = HandleProcessingInstruction(tokenStart_, question ? q - 1 : q);
          if (rc != kOk) return rc;
          EndMarkup(8);
          goto nextStep;
        }
        position_ = limit;
        continue;
      }
      case 23:
      afterBang:
        if (c == '-') {
          state_ = 18;
          if (nextByte()) goto afterBangDash;
        } else if (c == '>') {
          EndMarkup(8);
        } else if (c == '[' && !htmlComments) {
          tokenStart_ = p + 1;
          state_ = 26;
        } else {
          state_ = 24;
          position_ = p;
        }
        continue;
      case 24: {
        uint32_t q = p;
        while (q < limit && in[q] != '"' && in[q] != '\'' && in[q] != '[' && in[q] != '>') ++q;
        if (q >= limit) {
          position_ = limit;
          continue;
        }
        position_ = q + 1;
        switch (in[q]) {
          case '"': state_ = 28; continue;
          case '\'': state_ = 27; continue;
          case '[': state_ = 29; continue;
          default: break;
        }
        rc = HandleDeclaration(markupStart_ + 2, q);
        if (rc != kOk) return rc;
        EndMarkup(8);
        continue;
      }
      case 27:
      case 28:
      case 29: {
        const unsigned char until = state_ == 27 ? '\'' : (state_ == 28 ? '"' : ']');
        const void* hit = std::memchr(in + p, until, limit - p);
        if (hit == nullptr) {
          position_ = limit;
          continue;
        }
        position_ = static_cast<uint32_t>(static_cast<const unsigned char*>(hit) - in) + 1;
        state_ = 24;
        continue;
      }
      case 26: {
        const uint32_t hit = FindAnyOf(in, p, limit, '[', '[', '[');
        if (hit >= limit) {
          position_ = limit;
          continue;
        }
        sectionNameEnd_ = hit;
        position_ = sectionNameEnd_ + 1;
        state_ = 25;
        continue;
      }
      case 25: {
        const uint32_t contentStart = sectionNameEnd_ + 1;
        for (uint32_t q = p; q < limit; ++q) {
          q = FindAnyOf(in, q, limit, '>', '>', '>');
          if (q >= limit) break;
          if (q >= contentStart + 2 && in[q - 1] == ']' && in[q - 2] == ']') {
            position_ = q + 1;
            rc = HandleSpecialSection(tokenStart_, sectionNameEnd_, contentStart, q - 2);
            if (rc != kOk) return rc;
            EndMarkup(0);
            goto nextStep;
          }
        }
        position_ = limit;
        continue;
      }
      default:
        continue;
    }
  nextStep:;
  }
}

int XmlParser::StartAttributeReference(uint32_t referenceAt) {
  if (!valueHasReferences_) {
    valueHasReferences_ = 1;
    valueBuffer_.Clear();
  }
  if (referenceAt > tokenStart_ && AppendValueBytes(tokenStart_, referenceAt) != kOk) {
    return SetErrorCode(kOutOfMemory);
  }
  entityStart_ = referenceAt + 1;
  return kOk;
}

int XmlParser::AppendValueBytes(uint32_t start, uint32_t end) {
  const char* text = view_ + start;
  const uint32_t length = end - start;
  if (!validate) return valueBuffer_.AppendBytes(text, static_cast<int>(length));
  // As a validating reader must: each TAB, LF and CR of the value as
  // written is a space, a CR LF pair one space.
  uint32_t run = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\n' && c != '\r') continue;
    if (valueBuffer_.AppendBytes(text + run, static_cast<int>(i - run)) != kOk || valueBuffer_.AppendChar(' ') != kOk) {
      return kOutOfMemory;
    }
    if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    run = i + 1;
  }
  return valueBuffer_.AppendBytes(text + run, static_cast<int>(length - run));
}

// ---- text ----

// Inline (this file is their only user): every text passes here.
inline __attribute__((always_inline)) int XmlParser::Gather(const char* text, uint32_t length, bool inInput) {
  if (!buildDom) return kOk;
  const uint32_t depth = validate ? openElements_.Count() : 0;
  if (depth > 0) {
    if (pendingTextLength_ != 0 && KeepPendingText() != kOk) return kOutOfMemory;
    // The first text of the element waits in the input (the text of a leaf
    // element then goes to its record in one copy).
    if (inInput && static_cast<uint32_t>(gathered_.Length()) == gatherStarts_[depth - 1]) {
      pendingTextAt_ = static_cast<uint32_t>(text - view_);
      pendingTextLength_ = length;
      return kOk;
    }
    return gathered_.AppendBytes(text, static_cast<int>(length)) == kOk ? kOk : SetErrorCode(kOutOfMemory);
  }
  if ((prefixFlags & kAllowTextOutsideRoot) == 0) return SetErrorCode(kTextOutsideRoot);
  return kOk;
}

__attribute__((noinline)) int XmlParser::KeepPendingText() {
  const uint32_t length = pendingTextLength_;
  pendingTextLength_ = 0;
  return gathered_.AppendBytes(view_ + pendingTextAt_, static_cast<int>(length)) == kOk ? kOk
                                                                                         : SetErrorCode(kOutOfMemory);
}

inline int XmlParser::DeliverCharacters(const char* text, uint32_t length, bool inInput) {
  if (length == 0) return kOk;
  startTagJustClosed_ = 0;
  if (handler != nullptr) {
    const int rc = handler->Characters(text);
    if (rc != kOk) return rc;
  }
  return Gather(text, length, inInput);
}

inline uint32_t XmlParser::PendingTextEnd() const {
  uint32_t end = textEnd_;
  if (!preserveWhitespace) {
    while (end > textStart_ && IsSpace(static_cast<unsigned char>(view_[end - 1]))) --end;
  }
  return end;
}

inline __attribute__((always_inline)) const char* XmlParser::CharacterData(uint32_t start, uint32_t end,
                                                                           bool mayHoldCr, bool copy,
                                                                           uint32_t* length, bool* inInput) {
  if (mayHoldCr && end > start && end <= InputLength()) {
    const char* text = NormalisedCharacterData(start, end, length);
    if (text != view_ + start) {
      *inInput = false;
      return text;
    }
  }
  *length = end - start;
  *inInput = !copy;
  return copy ? Text(start, end, textScratch_) : view_ + start;
}

__attribute__((noinline)) const char* XmlParser::NormalisedCharacterData(uint32_t start, uint32_t end,
                                                                        uint32_t* length) {
  if (std::memchr(view_ + start, '\r', end - start) == nullptr) return view_ + start;
  textScratch_.Clear();
  char* to = textScratch_.Extend(end - start);
  if (to == nullptr) return nullptr;
  std::memcpy(to, view_ + start, end - start);
  *length = NormaliseLineEnds(to, end - start);
  textScratch_.Truncate(*length);
  return textScratch_.Data();
}

uint32_t XmlParser::NormaliseLineEnds(char* text, uint32_t length) {
  const char* cr = static_cast<const char*>(std::memchr(text, '\r', length));
  if (cr == nullptr) return length;
  uint32_t to = static_cast<uint32_t>(cr - text);
  for (uint32_t from = to; from < length; ++from) {
    char c = text[from];
    if (c == '\r') {
      c = '\n';
      if (from + 1 < length && text[from + 1] == '\n') ++from;
    }
    text[to++] = c;
  }
  return to;
}

inline __attribute__((always_inline)) int XmlParser::FlushUnreceivedText() {
  if (textEnd_ <= textStart_ || textEnd_ > InputLength()) return kOk;
  const uint32_t end = PendingTextEnd();
  if (end > textStart_) {
    startTagJustClosed_ = 0;
    uint32_t length = 0;
    bool inInput = false;
    const char* text = CharacterData(textStart_, end, crInText_ != 0, false, &length, &inInput);
    if (text == nullptr) return SetErrorCode(kOutOfMemory);
    const int rc = Gather(text, length, inInput);
    if (rc != kOk) return rc;
  }
  consumed_ = markupEnd_;
  textStart_ = textEnd_;
  crInText_ = 0;
  return kOk;
}

int XmlParser::DeliverText(int mode) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(view_);
  int rc = kOk;
  const bool mayHoldCr = crInText_ != 0;
  // Without a handler the text only goes to the document, which copies it
  // by length: it is taken from the input without a NUL-terminated copy.
  const bool copy = handler != nullptr;
  uint32_t length = 0;
  bool inInput = false;
  switch (mode) {
    case 0: {
      const char* chars = CharacterData(textStart_, textEnd_, mayHoldCr, copy, &length, &inInput);
      if (chars == nullptr) return SetErrorCode(kOutOfMemory);
      rc = DeliverCharacters(chars, length, inInput);
      break;
    }
    case 1:
      if (handler != nullptr) {
        // Whitespace after markup, which no text scan has looked at.
        const char* text = CharacterData(textStart_, textEnd_, validate != 0, true, &length, &inInput);
        if (text == nullptr) return SetErrorCode(kOutOfMemory);
        rc = handler->IgnorableWhitespace(text);
      }
      break;
    case 2: {
      if (handler == nullptr) return FlushUnreceivedText();
      const uint32_t end = PendingTextEnd();
      if (end > textStart_) {
        const char* chars = CharacterData(textStart_, end, mayHoldCr, true, &length, &inInput);
        if (chars == nullptr) return SetErrorCode(kOutOfMemory);
        rc = DeliverCharacters(chars, length);
        if (rc != kOk) return rc;
      }
      if (end < textEnd_) {
        const char* text = CharacterData(end, textEnd_, mayHoldCr, true, &length, &inInput);
        if (text == nullptr) return SetErrorCode(kOutOfMemory);
        rc = handler->IgnorableWhitespace(text);
      }
      break;
    }
    case 3: {
      const bool known = blankFrom_ == textStart_ && blankUntil_ <= textEnd_;
      const uint32_t floor = known ? blankUntil_ : textStart_;
      uint32_t end = textEnd_;
      while (end > floor && IsSpace(in[end - 1])) --end;
      if (end == floor) end = textStart_;  // blank from textStart_ on
      if (end > textStart_) {
        const char* chars = CharacterData(textStart_, end, mayHoldCr, copy, &length, &inInput);
        if (chars == nullptr) return SetErrorCode(kOutOfMemory);
        rc = DeliverCharacters(chars, length, inInput);
        textStart_ = end;
      }
      // The blanks that stay pending may hold the carriage return.
      blankFrom_ = textStart_;
      blankUntil_ = textEnd_;
      consumed_ = markupEnd_;
      return rc;
    }
    default:
      break;
  }
  consumed_ = markupEnd_;
  textStart_ = textEnd_;
  crInText_ = 0;
  return rc;
}

// ---- tags ----

int XmlParser::TableFull(uint32_t count, const char* what) {
  if (count < XmlNameTable::kSlots) return SetErrorCode(kOutOfMemory);
  errorText_.Format("Too many %s: the limit is %u.", what, static_cast<unsigned>(XmlNameTable::kSlots));
  return kOutOfMemory;
}

int XmlParser::NestingFailed() {
  return SetErrorCode(openElements_.Count() < XmlNameTable::kSlots ? static_cast<int>(kOutOfMemory) : kTooDeep);
}

int XmlParser::SetAttributeNameInInput(uint32_t start, uint32_t end) {
  if (TagInInput() && end > start && end <= InputLength()) {
    attributeNameAt_ = start - markupStart_;
    attributeNameLength_ = end - start;
    return kOk;
  }
  const int rc = KeepTagAttributes();
  if (rc != kOk) return rc;
  return CopyName(start, end, attributeName_);
}


int XmlParser::KeepElementName() {
  if (!nameInInput_) return kOk;
  nameInInput_ = 0;
  const uint32_t at = markupStart_ + elementNameAt_;
  return Text(at, at + elementNameLength_, elementName_) != nullptr ? kOk : SetErrorCode(kOutOfMemory);
}

int XmlParser::KeepTagAttributes() {
  if (!attributesInInput_) return kOk;
  const uint32_t count = tagAttributeCount_;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameLength = 0, valueLength = 0;
    const char* name = TagAttributeName(i, &nameLength);
    const char* value = TagAttributeValue(i, &valueLength);
    if (attributes_.Add(name, nameLength, value, valueLength) != kOk) {
      return TableFull(attributes_.Count(), "attributes in one start tag");
    }
  }
  attributesInInput_ = 0;
  tagAttributeCount_ = 0;
  tagValues_.Clear();
  return kOk;
}

int XmlParser::AttributeComplete(uint32_t valueStart, uint32_t valueEnd) {
  // The value: the gathered text when it had references, else its bytes in
  // the input, copied once into the table (or, for a tag kept in the input,
  // left there).
  const char* value = "";
  uint32_t valueLength = 0;
  bool inInput = false;
  // A value without control bytes (the usual one) holds no whitespace to
  // normalise and no NUL.
  bool controls = true;
  if (!valueHasReferences_ && validate && valueEnd > valueStart && valueEnd <= InputLength()) {
    const char* text = view_ + valueStart;
    controls = HasControlByte(text, valueEnd - valueStart, InputLength() - valueStart);
    // Whitespace to normalise: the value is assembled as one with references.
    if (controls && (std::memchr(text, '\t', valueEnd - valueStart) != nullptr ||
                     std::memchr(text, '\n', valueEnd - valueStart) != nullptr ||
                     std::memchr(text, '\r', valueEnd - valueStart) != nullptr)) {
      valueHasReferences_ = 1;
      valueBuffer_.Clear();
    }
  }
  if (valueHasReferences_) {
    if (valueEnd > valueStart && AppendValueBytes(valueStart, valueEnd) != kOk) return SetErrorCode(kOutOfMemory);
    value = valueBuffer_.Data();
    valueLength = static_cast<uint32_t>(valueBuffer_.Length());
    controls = true;
  } else if (valueEnd > valueStart && valueEnd <= InputLength()) {
    value = view_ + valueStart;
    valueLength = valueEnd - valueStart;
    inInput = true;
  }
  // Readers take the value up to a NUL it holds.
  if (controls && valueLength > 0) {
    const void* nul = std::memchr(value, 0, valueLength);
    if (nul != nullptr) valueLength = static_cast<uint32_t>(static_cast<const char*>(nul) - value);
  }
  valueHasReferences_ = 0;
  const char* name = attributeName_.Data();
  uint32_t nameLength = static_cast<uint32_t>(attributeName_.Length());
  if (attributesInInput_) {
    name = view_ + markupStart_ + attributeNameAt_;
    nameLength = attributeNameLength_;
  }
  if (validate && processNamespace && StartsWithXmlns(name, nameLength)) {
    if (attributesInInput_ && attributeName_.Assign(name, static_cast<int>(nameLength)) != kOk) {
      return SetErrorCode(kOutOfMemory);
    }
    if (inInput) {
      value = Text(valueStart, valueEnd, generalScratch_);
      if (value == nullptr) return SetErrorCode(kOutOfMemory);
    }
    return DeclareNamespace(attributeName_.Data(), value);
  }
  if (!attributesInInput_) {
    return attributes_.Add(name, nameLength, value, valueLength) == kOk
               ? kOk
               : TableFull(attributes_.Count(), "attributes in one start tag");
  }
  if (tagAttributeCount_ >= XmlNameTable::kSlots) return TableFull(tagAttributeCount_, "attributes in one start tag");
  TagAttribute& a = tagAttributes_[tagAttributeCount_];
  a.name = attributeNameAt_;
  a.nameLength = nameLength;
  a.valueLength = valueLength;
  if (inInput) {
    a.value = valueStart - markupStart_;
  } else {
    a.value = kValueAside | static_cast<uint32_t>(tagValues_.Length());
    if (tagValues_.AppendBytes(value, static_cast<int>(valueLength)) != kOk) return SetErrorCode(kOutOfMemory);
  }
  ++tagAttributeCount_;
  return kOk;
}

template <bool kTree>
int XmlParser::StartElementCompleteOf(int isEmpty) {
  // Under TreeSteps (no handler, a document built with namespaces resolved,
  // the tag kept in the input) these are constants.
  const bool hasHandler = !kTree && handler != nullptr;
  const bool validating = kTree || validate != 0;
  const bool nameInInput = kTree || nameInInput_ != 0;
  const bool attributesInInput = kTree || attributesInInput_ != 0;
  int rc = kOk;
  if (hasHandler && nameInInput && !validating) {
    // A handler reads the element's name NUL-terminated: the open-element
    // table's copy when validating, else its own.
    rc = KeepElementName();
    if (rc != kOk) return rc;
  }
  const char* qname = elementName_.Data();
  uint32_t qnameLength = static_cast<uint32_t>(elementName_.Length());
  const char* colon = nullptr;
  if (nameInInput) {
    qname = view_ + markupStart_ + elementNameAt_;
    qnameLength = elementNameLength_;
    colon = FindColonInInput(qname, qnameLength);
  } else {
    colon = FindColon(qname);
  }
  if (validating && openElements_.Add(qname, qnameLength, "", 0) != kOk) return NestingFailed();
  // A name kept in the input is read from its NUL-terminated copy in the table.
  if (nameInInput) {
    const char* copy = openElements_.GetName(openElements_.Count() - 1);
    if (colon != nullptr) colon = copy + (colon - qname);
    qname = copy;
  }
  if (validating) {
    textMarks_[openElements_.Count()] = 0;
    gatherStarts_[openElements_.Count() - 1] = static_cast<uint32_t>(gathered_.Length());
    resolutions_[openElements_.Count() - 1].known = false;
  }
  const char* uri = "";
  const char* local = qname;
  int slot = -1;
  const bool resolve = kTree || (validate && processNamespace);
  if (resolve) {
    bool known = false;
    if (defaultNamespace_ != kDefaultNamespaceUnknown && colon == nullptr) {
      // An unprefixed name with the default namespace already looked up: as
      // ResolveElementName resolves it, without the call.
      known = true;
      slot = defaultNamespace_;
      uri = slot >= 0 ? namespaces_.GetValue(static_cast<uint32_t>(slot)) : "";
    } else {
      rc = ResolveElementName(qname, &uri, &local, &slot, &known);
      if (rc != kOk) return rc;
    }
    // The end tag of the element resolves the same name in the same scope:
    // it takes this result unless the prefix was unknown (which it reports
    // again).
    if (validating) {
      Resolution& r = resolutions_[openElements_.Count() - 1];
      r.slot = slot;
      r.localOffset = static_cast<uint32_t>(local - qname);
      r.known = known;
    }
  } else if (!includeElementPrefix) {
    if (colon != nullptr) local = colon + 1;
  }
  if (!validating && EqualsNoCase(qname, "SCRIPT")) inRawText_ = 1;
  // Attribute prefixes are resolved before the event so that an unknown one
  // is reported (or refused) first.
  const uint32_t attributeCount = attributesInInput ? tagAttributeCount_ : attributes_.Count();
  // The attributes' records: local names (after the colon of a prefix, at
  // these offsets in their names), values and prefix slots.
  XmlCompactDom::AttributeText texts[XmlNameTable::kSlots];
  uint32_t localOffsets[XmlNameTable::kSlots];
  // Names checked byte by byte hold no NUL; other names are taken up to one.
  const bool strict = kTree || StrictNames();
  const bool records = kTree || (buildDom && validate);
  auto readText = [&](uint32_t i) {
    XmlCompactDom::AttributeText& a = texts[i];
    uint32_t qualifiedLength = 0;
    const char* const qualified = TagAttributeName(i, &qualifiedLength);
    a.value = TagAttributeValue(i, &a.valueLength);
    a.name = qualified + localOffsets[i];
    a.nameLength = strict ? qualifiedLength - localOffsets[i] : static_cast<uint32_t>(std::strlen(a.name));
  };
  for (uint32_t i = 0; i < attributeCount; ++i) {
    int attributeSlot = -1;
    localOffsets[i] = 0;
    if (resolve) {
      uint32_t nameLength = 0;
      const char* const name = TagAttributeName(i, &nameLength);
      // Names kept in the input are not NUL-terminated (and hold no NUL).
      const char* const attributeColon =
          attributesInInput ? FindColonInInput(name, nameLength) : FindColon(name);
      // An unprefixed name has no namespace (slot -1): only a prefix is
      // looked up.
      if (attributeColon != nullptr) {
        localOffsets[i] = static_cast<uint32_t>(attributeColon + 1 - name);
        if (attributeColon == name + 3 && name[0] == 'x' && name[1] == 'm' && name[2] == 'l') {
          // xml:lang, xml:space...: as ResolveAttributeName resolves the
          // prefix, looked up once while the declarations in scope stay.
          if (xmlPrefixSlot_ == kDefaultNamespaceUnknown && namespaces_.FindLast(name, 3, &xmlPrefixSlot_) == nullptr) {
            xmlPrefixSlot_ = static_cast<int32_t>(XmlCompactDom::kXmlSlot) - 1;
          }
          attributeSlot = xmlPrefixSlot_;
        } else {
          const char* attributeUri = "";
          const char* attributeLocal = "";
          rc = ResolveAttributeName(name, attributeColon, &attributeUri, &attributeLocal, &attributeSlot);
          if (rc != kOk) return rc;
        }
      }
    }
    texts[i].prefixSlot = static_cast<uint32_t>(attributeSlot + 1);
    if (records) readText(i);
  }
  if (hasHandler) {
    inStartElement_ = 1;
    rc = handler->StartElement(uri, local, qname, isEmpty);
    inStartElement_ = 0;
    if (rc != kOk) return rc;
    // The event may have had the attributes copied out of the input.
    for (uint32_t i = 0; records && i < attributeCount; ++i) readText(i);
  }
  if (records) {
    const uint32_t localLength = static_cast<uint32_t>(qname + qnameLength - local);
    rc = document_.AddElementRecord(local, localLength, openElements_.Count(), static_cast<uint32_t>(slot + 1),
                                    namespaces_.Count(), isEmpty, texts, attributeCount, markupStart_, position_);
    if (rc != kOk) return SetErrorCode(kOutOfMemory);
  }
  if (!kTree && attributes_.Count() != 0) attributes_.Clear(false);
  attributesInInput_ = 0;
  tagAttributeCount_ = 0;
  tagValues_.Clear();
  if (!isEmpty) {
    startTagJustClosed_ = 1;
    ClearIfUsed(whitespaceText_);
  }
  return kOk;
}

template <bool kTree>
int XmlParser::EndElementCompleteOf(int isEmpty) {
  // Under TreeSteps these are constants, as for StartElementCompleteOf.
  const bool hasHandler = !kTree && handler != nullptr;
  const bool validating = kTree || validate != 0;
  int rc = FlushText(0);
  if (rc != kOk) return rc;
  const uint32_t depth = validating ? openElements_.Count() : 0;
  const char* qname = isEmpty ? elementName_.Data() : endName_.Data();
  uint32_t qnameLength = static_cast<uint32_t>(isEmpty ? elementName_.Length() : endName_.Length());
  // Element names hold no NUL byte, so their lengths and bytes compare them;
  // the answer holds until an event may have changed the parser.
  int matched = !isEmpty && endNameInInput_ == kEndNameIsTop && !hasHandler ? 1 : -1;
  auto matchesTop = [&] {
    if (matched < 0) {
      matched = depth > 0 && openElements_.NameLength(depth - 1) == qnameLength &&
                XmlNameTable::SameBytes(openElements_.GetName(depth - 1), qname, qnameLength);
    }
    return matched != 0;
  };
  if (isEmpty ? nameInInput_ != 0 : endNameInInput_ != 0) {
    // A name left in the input: the open element's copy in the table when
    // it is the same name (an empty-element tag's always is), else a copy.
    if (isEmpty) {
      qname = view_ + markupStart_ + elementNameAt_;
      qnameLength = elementNameLength_;
    } else {
      qname = view_ + tokenStart_;
      qnameLength = tokenEnd_ - tokenStart_;
    }
    endNameInInput_ = 0;
    if (!hasHandler && matchesTop()) {
      qname = openElements_.GetName(depth - 1);
    } else {
      XmlScratch& copy = isEmpty ? elementName_ : endName_;
      if (copy.Assign(qname, static_cast<int>(qnameLength)) != kOk) return SetErrorCode(kOutOfMemory);
      qname = copy.Data();
    }
  }
  const char* uri = "";
  const char* local = qname;
  int slot = -1;
  if (kTree || (validate && processNamespace)) {
    const Resolution& r = resolutions_[depth > 0 ? depth - 1 : 0];
    if (depth > 0 && r.known && matchesTop()) {
      // The start tag's resolution, which only an event reads.
      if (hasHandler) {
        slot = r.slot;
        uri = slot >= 0 ? namespaces_.GetValue(static_cast<uint32_t>(slot)) : "";
        local = qname + r.localOffset;
      }
    } else {
      rc = ResolveElementName(qname, &uri, &local, &slot);
      if (rc != kOk) return rc;
    }
  } else if (!includeElementPrefix) {
    const char* colon = FindColon(qname);
    if (colon != nullptr) local = colon + 1;
  }
  if (!validating && EqualsNoCase(qname, "SCRIPT")) inRawText_ = 0;
  if ((kTree || buildDom) && depth > 0) {
    const uint32_t start = gatherStarts_[depth - 1];
    const char* text = gathered_.Data() + start;
    uint32_t length = static_cast<uint32_t>(gathered_.Length()) - start;
    if (pendingTextLength_ != 0) {
      // The element's only text, still in the input.
      text = view_ + pendingTextAt_;
      length = pendingTextLength_;
      pendingTextLength_ = 0;
    }
    // The whitespace that stood alone in the element (not the parent's, which
    // an empty-element tag sees).
    if (!kTree && !isEmpty && length == 0 && preserveWhitespace && startTagJustClosed_) {
      text = whitespaceText_.Data();
      length = static_cast<uint32_t>(whitespaceText_.Length());
    }
    rc = document_.CloseElementRecord(depth, position_, markupStart_, text, length);
    if (rc != kOk) return SetErrorCode(kOutOfMemory);
    gathered_.Truncate(start);
  }
  startTagJustClosed_ = 0;
  ClearIfUsed(whitespaceText_);
  if (hasHandler) {
    rc = handler->EndElement(uri, local, qname, isEmpty);
    if (rc != kOk) return rc;
    matched = -1;
  }
  if (!validating) return kOk;
  // The events may have changed the parser: the element is compared afresh.
  if (!matchesTop() && (depth > 0 || qnameLength != 0)) {
    errorText_.Assign("Unbalanced element tag: ");
    errorText_.AppendText(qname);
    return kUnbalancedTag;
  }
  for (uint32_t count = namespaces_.Count(); count > 0 && declarationDepth_[count] == depth; --count) {
    if (hasHandler) {
      rc = handler->EndPrefixMapping(namespaces_.GetName(count - 1));
      if (rc != kOk) return rc;
    }
    if (kTree || buildDom) document_.ClosePrefixScope(count);
    declarationDepth_[count] = 0;
    namespaces_.Truncate(count - 1);
    NamespacesChanged();
  }
  if (depth > 0) {
    openElements_.Truncate(depth - 1);
    // The element's text goes with it (gathered or not).
    const uint32_t start = gatherStarts_[depth - 1];
    if (start <= static_cast<uint32_t>(gathered_.Length())) gathered_.Truncate(start);
  }
  return kOk;
}

// ---- other markup ----

int XmlParser::HandleComment(uint32_t start, uint32_t end) {
  const char* text = nullptr;
  return DeliverCommentOrPI('C', start, end, &text);
}

int XmlParser::DeliverCommentOrPI(char kind, uint32_t start, uint32_t end, const char** text) {
  int rc = FlushText(0);
  if (rc != kOk) return rc;
  startTagJustClosed_ = 0;
  // A comment that nothing receives or keeps is not copied.
  if (kind == 'C' && handler == nullptr && !preserveAll) return kOk;
  uint32_t length = 0;
  *text = MarkupText(start, end, generalScratch_, &length);
  if (*text == nullptr) return SetErrorCode(kOutOfMemory);
  if (handler != nullptr) {
    rc = kind == 'C' ? handler->Comment(*text) : handler->PI(*text);
    if (rc != kOk) return rc;
  }
  if (preserveAll) {
    rc = MarkTextPosition();
    if (rc != kOk) return rc;
    rc = document_.AddCommentOrPIRecord(kind, *text, openElements_.Count() + 1, markupStart_, position_);
    if (rc != kOk) return SetErrorCode(kOutOfMemory);
  }
  return kOk;
}

int XmlParser::HandleDeclaration(uint32_t start, uint32_t end) {
  int rc = FlushText(2);
  if (rc != kOk) return rc;
  startTagJustClosed_ = 0;
  if (handler == nullptr) return kOk;
  uint32_t length = 0;
  const char* text = MarkupText(start, end, generalScratch_, &length);
  if (text == nullptr) return SetErrorCode(kOutOfMemory);
  return handler->Meta(text);
}

int XmlParser::HandleSpecialSection(uint32_t nameStart, uint32_t nameEnd, uint32_t start, uint32_t end) {
  startTagJustClosed_ = 0;
  if (pendingTextLength_ != 0 && KeepPendingText() != kOk) return kOutOfMemory;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(view_);
  while (nameStart < nameEnd && IsSpace(in[nameStart])) ++nameStart;
  while (nameEnd > nameStart && IsSpace(in[nameEnd - 1])) --nameEnd;
  if (handler == nullptr && !decoderMadeReferences_) {
    // Nothing receives the texts and the content is its bytes in the input:
    // a CDATA section's (the name read up to a NUL it holds, as the copy
    // would be) goes to the element's text from there, without the copies.
    const uint32_t nameLength = nameEnd > nameStart && nameEnd <= InputLength() ? nameEnd - nameStart : 0;
    const bool cdata = nameLength >= 5 && std::memcmp(in + nameStart, "CDATA", 5) == 0 &&
                       (nameLength == 5 || in[nameStart + 5] == 0);
    if (buildDom && validate && openElements_.Count() > 0 && cdata && end > start && end <= InputLength()) {
      const uint32_t from = static_cast<uint32_t>(gathered_.Length());
      if (gathered_.AppendBytes(view_ + start, static_cast<int>(end - start)) != kOk) return SetErrorCode(kOutOfMemory);
      // Line ends as XML reads them.
      gathered_.Truncate(from + NormaliseLineEnds(gathered_.MutableData() + from, end - start));
    }
    return kOk;
  }
  const char* name = Text(nameStart, nameEnd, localScratch_);
  uint32_t length = 0;
  const char* content = MarkupText(start, end, generalScratch_, &length);
  if (name == nullptr || content == nullptr) return SetErrorCode(kOutOfMemory);
  if (handler != nullptr) {
    const int rc = handler->SpecialSection(name, content);
    if (rc != kOk) return rc;
  }
  if (buildDom && validate && openElements_.Count() > 0 && std::strcmp(name, "CDATA") == 0 && length > 0) {
    if (gathered_.AppendBytes(generalScratch_.Data(), static_cast<int>(length)) != kOk) {
      return SetErrorCode(kOutOfMemory);
    }
  }
  return kOk;
}

// ---- end of input ----

int XmlParser::FinishParse(int requireDocument) {
  if (state_ == 0 || state_ == 8 || state_ == 13 || state_ == 30) {
    textEnd_ = position_;
    // Whitespace after markup is pending unscanned.
    if (state_ == 8 && validate) crInText_ = 1;
    const int rc = FlushText(2);
    if (rc != kOk) return rc;
  }
  if (validate && openElements_.Count() > 0) return SetErrorCode(kUnbalancedDocument);
  if (requireDocument && buildDom && document_.CountTopLevelElements() == 0) {
    return SetError(kDomUnavailable, "DOM tree unavailable: no XML markup was found in input text.");
  }
  if (buildDom && (prefixFlags & kAllowMoreThanOneRoot) == 0 && document_.CountTopLevelElements() != 1) {
    return SetErrorCode(kMoreThanOneRoot);
  }
  if (state_ == 0 || state_ == 8) {
    if (validate && markupSeen_ == 0) return SetError(kInvalidEndState, "no XML markup was found in input text.");
    markupSeen_ = 0;
    return kOk;
  }
  return SetErrorCode(kInvalidEndState);
}

}  // namespace velquor
