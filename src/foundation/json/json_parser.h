// JsonParser: the library's JSON reader. It takes text in chunks of any size,
// runs a byte state machine over it, reports SAX-style events through its
// virtual Fire* operations and, with BuildDOM set, builds the document tree
// (json_node.h). The same object navigates the tree by path (json_paths.cpp),
// edits it (json_tree.cpp) and serialises it (json_writer.cpp).
//
// Nothing here recurses over the input or the tree: nesting lives in an
// explicit stack and every tree walk follows the links, so hostile depth costs
// memory in proportion to the input, never stack.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "foundation/json/json_node.h"
#include "foundation/containers/pod_array.h"
#include "velquor/data/json.h"

namespace velquor {

constexpr int kJsonError = VELQUOR_JSON_ERR_INVALID;                   // markup, writer and state errors
constexpr int kJsonInvalidXPath = VELQUOR_JSON_ERR_INVALID_XPATH;       // a path selected nothing
constexpr int kJsonNoTree = VELQUOR_JSON_ERR_NO_TREE;                   // a selection or a parse without a tree
constexpr int kJsonInvalidJsonPath = VELQUOR_JSON_ERR_NO_ELEMENT;       // GetCurrentType without a node
constexpr int kJsonInvalidArgument = VELQUOR_JSON_ERR_INVALID_ARGUMENT;  // editing and option errors

// Open elements of a streaming parse (BuildDOM off), for "ElementXPath".
class PathSegmentList {
 public:
  // 200 when length is above 268,435,455 or memory runs out.
  int Append(const char* text, int length);
  // The popped segment ("" at depth 0); valid until the next Append.
  const char* Pop();
  // "" at depth 0; "/name" per segment, "[n]" for array items.
  int BuildPath(ByteString& out) const;
  void Clear();
  int Depth() const { return depth_; }
  const char* Last() const;

 private:
  ByteString text_;
  PodArray<int32_t> offsets_;
  PodArray<int32_t> counters_;  // per depth: elements started there
  int32_t depth_ = 0;
};

// Splits JSONPath texts into steps.
class JsonPathParser {
 public:
  // True when path is in JSONPath notation rather than the XPath-like one.
  static bool IsJsonPath(const char* path);
  // Steps of a JSONPath; 0 or 200.
  int Tokenize(const char* path);
  int Count() const { return count_; }
  const char* Step(int i) const { return text_.Data() + starts_.Get(i); }

 private:
  int Add(const char* p, int length);
  ByteString text_;
  PodArray<int32_t> starts_;
  int32_t count_ = 0;
};

class JsonParser : public ErrorHolder {
 public:
  JsonParser();
  ~JsonParser();

  // Event operations; these do nothing. A nonzero result of FireStartDocument,
  // FireEndDocument or of the FireEndElement that closes an element ends the
  // current ParseChunk with that code. Subclasses that override them set
  // wantEvents; without it the parser calls none of them (a parse with no
  // receiver touches no event machinery) and builds no texts for them.
  virtual int FireCharacters(const char* text);
  virtual int FireEndElement(const char* element);
  virtual int FireError(int code, const char* description);
  virtual int FireIgnorableWhitespace(const char* text);
  virtual int FireStartElement(const char* element);
  virtual int FireStartDocument();
  virtual int FireEndDocument();

  // Clears the input, the state, the tree and the path; EscapeForwardSlashes
  // back to 1 and InputFormat to 0. The public flags and delimiters stay.
  void ResetParser();
  // Feeds NUL-terminated text (NULL as ""). 0 or the first error. Every call,
  // an empty one too, is input of the document that FinishParse ends.
  int ParseChunk(const char* text);
  // borrowed: the caller keeps the bytes where they are, unchanged, until
  // ResetParser, SetCacheContent or TakeBorrowedInput, so that a document
  // kept whole (CacheContent with BuildDOM) given in one chunk is kept in
  // place instead of copied.
  int ParseChunk(const char* data, int length, bool borrowed = false);
  // The caller is about to change or release owner, whose bytes the parser
  // may be reading or keeping in place (ParseChunk with borrowed, also from
  // within an event of that call): the parser then takes owner's storage
  // (owner is left empty) and holds it until ResetParser, so that the bytes
  // stay where they are; otherwise owner is left alone.
  void TakeBorrowedInput(ByteString& owner);
  // The whole input will be about `bytes` long (a file's length, known before
  // its first chunk): the tree's storage is sized from it. Without it the
  // first chunk's length stands for the input.
  void ExpectInput(int64_t bytes);
  // The end of input: completes a scalar document and checks the end state.
  // Input that held no value (no bytes at all, white space, comments) is
  // refused as RFC 8259 section 2 has it: 10234 "DOM tree unavailable: no
  // JSON markup was found in input text." with BuildDOM, else 10232
  // "Invalid end state for parser.". 0 when no ParseChunk call came since
  // the reset (nothing to end).
  int FinishParse();
  void SetCacheContent(int flag);
  int SetRecordStartDelimiter(const char* text) { return recordStart.Assign(text != nullptr ? text : ""); }
  int SetRecordEndDelimiter(const char* text) { return recordEnd.Assign(text != nullptr ? text : ""); }
  // 202 for n above 3, or nonzero n with IgnoreExtraChars set.
  int SetInputFormat(int n);
  int InputFormat() const { return inputFormat_; }
  // Applies StringProcessingOptions to one raw token into out; 0 or 200.
  int ProcessString(const char* text, int length, ByteString& out) const;
  int State() const { return state_; }

  // Tree queries (the current node is the one the last selection chose).
  // The tree is there once its document's top-level value has ended.
  JsonNode* Root() const { return root_; }
  JsonNode* Current() const { return current_; }
  void SetCurrent(JsonNode* node) { current_ = node; }
  // Changes whenever the tree is replaced, cleared or edited: a holder of
  // node pointers into the tree checks that it still holds the same value.
  uint32_t TreeVersion() const { return treeVersion_; }
  // The type, or 207 "Invalid JSONPath." (as the result) without a node.
  int GetCurrentType();
  // Value text of the current node ("" without one); see ShowXTextForComplexElement.
  const char* GetCurrentValueText();
  // JSON text of the current node: as read when unchanged, else serialised.
  const char* GetCurrentJson();
  // The same text appended to out; 0 or 200.
  int AppendCurrentJson(ByteString& out);
  // 0, 106 "No elements available." or 105 "Invalid element index.".
  int CheckChildIndex(int i);
  // The type, name and value text of the current node's i-th child: 0 or
  // "" outside 0..count-1. The texts are NUL-terminated (ValueText).
  int GetChildType(int i) const;
  const char* GetChildName(int i) const;
  const char* GetChildValue(int i) const;
  // The same texts as they lie (not NUL-terminated in general).
  JsonTextView ChildNameView(int i) const { return NameView(ChildAt(current_, i)); }
  JsonTextView ChildValueView(int i) const { return ValueView(ChildAt(current_, i)); }
  // The i-th child of parent counting from 0 (NULL outside 0..count-1), in
  // constant time.
  JsonNode* ChildAt(const JsonNode* parent, int i) const {
    return parent != nullptr && i >= 0 && i < parent->ChildCount() ? doc_.Children(parent) + i : nullptr;
  }
  // The children of a container, for a range loop.
  struct ChildRange {
    JsonNode* first;
    int count;
    JsonNode* begin() const { return first; }
    JsonNode* end() const { return first + count; }
  };
  ChildRange Children(const JsonNode* node) const {
    return node != nullptr && node->HasBlock() ? ChildRange{doc_.Children(node), node->ChildCount()} : ChildRange{nullptr, 0};
  }
  // A node's texts as they lie, "" for NULL: its name ("json" for the root
  // of an object or array, "" for an array item) and its scalar value
  // (stored as StringProcessingOptions made it; "" for a container).
  JsonTextView NameView(const JsonNode* node) const;
  JsonTextView ValueView(const JsonNode* node) const;
  // The same texts NUL-terminated, "" for NULL: a text read in place is
  // copied into the tree's arena the first time (the node then refers to
  // the copy, which reads the same), so that the pointer lives as long as
  // the tree, unchanged; a const parser does that too.
  const char* NameText(const JsonNode* node) const;
  const char* ValueText(const JsonNode* node) const;
  // True when text is empty or "*", or equals the node's name ignoring ASCII case.
  bool NameMatches(const JsonNode* node, const char* text) const;
  // True when the node's name is exactly text.
  bool NameIs(const JsonNode* node, const char* text) const;
  // The first child whose name matches by NameMatches, or NULL.
  JsonNode* FindChildByName(const JsonNode* node, const char* name) const;
  // Where a node of an unchanged tree lay in the kept document: its first
  // byte (for a member or item, the byte after the bracket or comma before
  // it), its value's first byte, and the byte after its value; -1 when not
  // known (an edited node, a document not kept whole).
  int32_t StartOf(const JsonNode* node) const;
  int32_t ValueStartOf(const JsonNode* node) const;
  int32_t EndOf(const JsonNode* node) const;

  // Editing; position 0 before, 1 after, 2 first child, 3 last child.
  int InsertProperty(const char* name, const char* value, int valueType, int position);
  int InsertValue(const char* value, int valueType, int position);
  int SetCurrentName(const char* name);
  int SetCurrentValue(const char* value, int valueType);
  int RemoveCurrent();
  // Sets node's type and value from text (the table of value types). 0 or 202.
  int SetNodeValue(const char* value, int valueType, JsonNode* node);

  // Paths.
  int SetXPath(const char* path);     // 0, 10233 or 10234
  int TrySetXPath(const char* path);  // 1 selected, 0 not
  int PathExists(const char* path);   // 1 or 0
  int SelectPath(const char* path, bool isJsonPath, int& found);
  // Node path texts, built in the parser's path scratch.
  const char* BuildXPath(const JsonNode* node);
  const char* BuildJsonPath(const JsonNode* node);
  // The streaming position for "ElementXPath".
  int ElementXPath(ByteString& out) const { return segments_.BuildPath(out); }
  const ByteString& XPathText() const;

  // Writer helpers bound to this parser's options.
  // A stored name or value prepared for output (see StringProcessingOptions):
  // appended to out. 0 or 200.
  int AppendQuoted(const JsonTextView& text, bool isName, ByteString& out);
  // out = JSON of node's subtree; indent NULL compact, else indented; with
  // withName false a member's name is left out. 0, 432, 200.
  int SerializeNode(const JsonNode* node, const char* indent, ByteString& out, bool withName = true);

  // Public options.
  int32_t BuildDOM = 0;
  int32_t CacheContent = 0;
  int32_t StringProcessingOptions = 0;  // 1 strip quotes, 2 decode escapes
  int32_t ShowXTextForComplexElement = 0;
  int32_t IgnoreExtraChars = 0;
  int32_t FireEventsOnBrackets = 0;
  int32_t XpathNotation = 0;
  int32_t EscapeForwardSlashes = 1;
  int32_t CodePage = 0;  // code page of the texts the writer escapes, given by the JSON engine
  // Values as RFC 8259 writes them: numbers of its grammar, lower-case
  // literals, strings without control characters and with its escapes only
  // (anything else is 10232). The lenient forms (comments, trailing commas,
  // record formats) stay. The JSON engine sets it from Validate.
  int32_t ValidateValues = 0;
  ByteString recordStart;
  ByteString recordEnd;

 protected:
  bool wantEvents = false;

 private:
  enum : int32_t { kKindObject = 2, kKindArray = 3 };

  int Run(const char* buf, int n);
  // Whole tokens of a tree-building parse without events; pos moves past
  // what it consumed. 0 or an error.
  int RunFast(const char* buf, int n, int& pos);
  int Fail(const char* text) {
    markupFailed_ = true;
    return SetError(kJsonError, text);
  }
  // A document refused or ended short keeps the tree of what was read, its
  // open containers closed where the parse stopped (a member or item whose
  // value had not come is null); the parse cannot go on.
  void KeepWhatWasRead();
  // Container open at pos-1 (the bracket) or after a comma.
  int OpenContainer(int kind, int bracketPos, bool isComma);
  int OpenItem(int kind, int pos);
  // A scalar of type t whose raw text is [start, end) has ended.
  int ScalarDone(const char* buf, int start, int end, int type, bool sawEscape);
  int CloseElement(int type, int endPos);
  int CloseBracket(char c, int pos);
  int DocumentComplete();
  int ReportWhitespace(const char* buf, int start, int end);
  int NewRoot(int position);
  // The tree of a document whose top-level value begins at rootStart: how
  // it keeps its texts.
  void BeginTree(int rootStart);
  // A document whose root is the scalar starting at position (its node when
  // building the tree); 0 or the out-of-memory code.
  int BeginScalarRoot(int position);
  int SetToken(const char* data, int length);
  // The string buf[start, end), its quotes included, as node's name or its
  // value (a value stored as StringProcessingOptions say): read in place
  // when the document is kept whole and nothing in it changes, else in a
  // record. 0 or 200.
  int StoreString(JsonNode& node, bool isName, const char* buf, int start, int end, bool sawEscape);
  // A number's or literal's text buf[start, end).
  int StoreScalar(JsonNode& node, const char* buf, int start, int end);
  // Walks a path; NULL when it matches nothing.
  JsonNode* ResolveXPath(const char* path);
  JsonNode* ResolveJsonPath(const char* path);
  // A selection found node (NULL: none): it becomes current and the XPath
  // text its path. 0.
  int SelectFound(JsonNode* node, bool isJsonPath, int& found);
  // Selects by ".." or "[n]" from the current node when path is one of
  // them (rc: the selection's code); false for any other path.
  bool QuickStep(const char* path, int& found, int& rc);
  // A positional path step reached node (suffix: JsonNode::PathSuffix).
  void NoteSuffix(JsonNode* node, int suffix);
  // Writes the XPath text of the last selection when it is still to be
  // written.
  void SettlePathText() const;
  int MakeNodeFromJson(const char* value, int valueType, JsonNode* node);
  // Copies the children of src (a container of from's tree) below dst, a
  // container of this tree without children. 0 or 200.
  int CopyChildren(const JsonParser& from, const JsonNode* src, JsonNode* dst);
  // Links a node built apart (by InsertProperty or InsertValue) at the
  // position of the current node, and frees its own block.
  int InsertBuilt(JsonNode* built, int position);
  int EscapeName(const char* name, uint32_t& ref);
  // A value text set by editing, in a record.
  int SetValueRecord(JsonNode* node, const char* text, int length);
  bool HasTree() const { return root_ != nullptr; }
  // The length of a name that lies in the document at offset (up to its
  // closing quote, escapes skipped).
  int32_t NameLengthAt(uint32_t offset) const;
  // The first byte from pos on that is neither white space nor in a
  // comment; -1 when there is none in the kept text.
  int32_t SkipGapForward(int32_t pos) const;
  // The node receiving the parse's next value (on the parse stack).
  JsonNode* Building() { return cursor_ >= 0 ? &stack_[cursor_] : nullptr; }
  // Pushes a placeholder node on the parse stack (it becomes the cursor);
  // NULL when memory runs out.
  JsonNode* PushNode(uint32_t name);
  bool GrowStack();
  // The container at the top of the nesting ends at end: its children on
  // the stack become its block. The root ends the document's tree. 0 or 200.
  int FinishContainer(int end);
  int FinishRoot();

  int32_t state_ = 0;
  int32_t pos_ = 0;
  int32_t keepFrom_ = 0;     // first byte of the pending token
  int32_t tokenBegin_ = 0;   // start of the token being scanned
  int32_t wsBegin_ = -1;     // start of a pending whitespace run
  int32_t fastExit_ = -1;    // where the fast path last handed back
  int32_t escape_ = 0;       // 0, 1 after a backslash, 4..1 in \u digits
  bool sawEscape_ = false;
  bool markupFailed_ = false;
  uint8_t scanLevel_ = 0;    // the string scan's variant, chosen per chunk
  bool blockStar_ = false;
  int32_t paren_ = 0;
  int32_t scalarRoot_ = 0;
  int32_t scalarKind_ = 0;  // state 1: 1 number, 2 literal
  int32_t commentReturn_ = 0;
  int32_t delimMatch_ = 0;
  int32_t inputFormat_ = 0;
  int32_t lastType_ = 0;
  char lastSig_ = 0;
  bool docStarted_ = false;
  bool rootStarted_ = false;  // the document's top-level element has begun
  bool anyInput_ = false;    // bytes came since the reset
  bool inputBegun_ = false;  // a ParseChunk call came since the reset
  bool sized_ = false;       // the tree's storage was sized for this input
  // The open containers, one byte each (2 object, 3 array); depth_ of them,
  // at most VELQUOR_JSON_MAX_DEPTH.
  bool PushNest(char kind) {
    if (depth_ >= VELQUOR_JSON_MAX_DEPTH || (depth_ == nestCapacity_ && !GrowNest())) return false;
    nest_[depth_++] = kind;
    return true;
  }
  bool GrowNest();
  // Drops the whole tree (a new document, a reset, the root removed).
  void DropTree() {
    SettlePathText();  // while its nodes are there
    doc_.Clear();
    ++treeVersion_;
    root_ = current_ = nullptr;
    pathNode_ = nullptr;
    cursor_ = -1;
    stackCount_ = 0;
    treeComments_ = false;
    rootStarted_ = false;
  }
  // After an edit at n: n and its ancestors are marked modified, and the
  // tree's version changes.
  void MarkEdited(JsonNode* n);
  // The failure of PushNest: 10000 at the depth limit, else 200.
  int NestFailure();
  char* nest_ = nullptr;
  // Per open container of a tree-building parse: its node on the stack
  // and its opening bracket.
  struct Frame {
    int32_t node;
    int32_t valueStart;
  };
  Frame* frames_ = nullptr;
  int32_t nestCapacity_ = 0;
  int32_t depth_ = 0;
  PathSegmentList segments_;
  JsonDocument doc_;
  JsonNode* root_ = nullptr;
  uint32_t treeVersion_ = 0;
  // The elements of the open containers, as a parse builds them: each
  // container's node with its children after it, which become its block
  // when it ends (so a block is sized once, and written once).
  JsonNode* stack_ = nullptr;
  int32_t stackCount_ = 0;
  int32_t stackCapacity_ = 0;
  int32_t cursor_ = -1;
  int32_t rootStart_ = 0;
  JsonNode* current_ = nullptr;
  // How this tree keeps its texts: read in place in the document's text
  // (treeText_, kept whole), quotes stripped from string values, and
  // whether the document had comments (positions are then found going
  // forward only).
  bool treeInText_ = false;
  bool treeStrip_ = false;
  bool treeComments_ = false;
  const char* treeText_ = nullptr;
  int32_t treeTextLength_ = 0;
  ByteString input_;
  // The kept text when it is a borrowed chunk (null: input_), and that
  // chunk's storage once its owner has handed it over (or a copy of it).
  const char* borrowed_ = nullptr;
  int borrowedLength_ = 0;
  ByteString heldInput_;
  const char* KeptText() const { return borrowed_ != nullptr ? borrowed_ : input_.Data(); }
  int KeptLength() const { return borrowed_ != nullptr ? borrowedLength_ : input_.Length(); }
  void NoteKeptText() {
    treeText_ = KeptText();
    treeTextLength_ = KeptLength();
  }
  // Copies a borrowed kept text into input_ (then the kept text again); 0 or 200.
  int CopyBorrowedInput();
  ByteString token_;
  // The XPath text, and the selection it is still to be written for
  // (pathPending_): its node and notation.
  mutable ByteString xpath_;
  const JsonNode* pathNode_ = nullptr;
  bool pathJson_ = false;
  mutable bool pathPending_ = false;
  mutable ByteString pathScratch_;
  ByteString quoteScratch_;
  ByteString jsonScratch_;
  ByteString valueScratch_;
};

// Writer functions that need no parser.
// out = text escaped for a JSON string body. 0 or 200.
int EscapeString(const char* text, ByteString& out, int codePage, bool escapeSlash);
// Appends length bytes of text, escaped the same way. 0 or 200.
int AppendEscapedString(const char* text, int length, ByteString& out, int codePage, bool escapeSlash);
// The most bytes one input byte becomes (\u00XX).
constexpr int kMaxEscapedBytes = 6;
// Writes length bytes of text escaped into out, which has room for
// kMaxEscapedBytes * length bytes; returns the end of what it wrote.
char* EscapeStringInto(char* out, const char* text, int length, int codePage, bool escapeSlash);
// out = number text with leading zeros and minus signs normalised.
int NormalizeNumber(const char* text, ByteString& out);
// A number value given from outside, normalised into out: the trimmed text
// must be a number with at most one leading minus (leading zeros are
// dropped) and its normal form must match the RFC 8259 grammar. 0, 200, or
// kNotANumber.
inline constexpr int kNotANumber = 1;
int NormalizeNumberValue(const char* text, ByteString& out);
// True when text matches the RFC 8259 number grammar exactly.
bool IsJsonNumber(const char* text, int length);

// The open containers of the incremental writer.
class JsonWriterStateStack {
 public:
  struct Record {
    int32_t kind;   // 0 object, 1 array
    int32_t count;  // items written
    int32_t state;  // writer state
  };
  JsonWriterStateStack() = default;
  JsonWriterStateStack(const JsonWriterStateStack&) = delete;
  JsonWriterStateStack& operator=(const JsonWriterStateStack&) = delete;
  ~JsonWriterStateStack();
  int Push(int kind);  // 0; -1 for a kind above 1; 200
  int Pop();           // 0; -1 when empty
  void Clear();
  Record* Top() { return count_ > 0 ? &records_[count_ - 1] : nullptr; }
  int Depth() const { return count_; }
  int32_t stackState = 0;

 private:
  Record* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace velquor
