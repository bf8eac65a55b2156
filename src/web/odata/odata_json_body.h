// JSON request bodies of the OData client, written from flat items: a slash
// path of member names and element markers ("Address/City", "Tags/[2]"), a
// value text and a value type. Items are sorted so that everything below one
// container is adjacent, and each container is opened once.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/containers/pod_array.h"
#include "foundation/strings/inline_string.h"
#include "velquor/web/odata.h"

namespace velquor {

// An item of a body has an empty path, or a path that an earlier item
// already wrote.
constexpr int kODataBadBodyPath = VELQUOR_ODATA_ERR_BAD_BODY_PATH;

class ODataJsonPathValue {
 public:
  // 1, or 0 when a text cannot be stored. Null texts are taken as empty.
  int Init(const char* path, const char* value, int type);
  // The same for texts whose lengths are known.
  int Init(const char* path, int pathLength, const char* value, int valueLength, int type);
  ODataJsonPathValue* Clone() const;

  ByteString Path;
  ByteString Value;
  int32_t ValueType = 2;
};

// Path order: byte order, except that two element markers compare by their
// numbers, so Tags/[2] comes before Tags/[10].
bool ODataPathLess(const char* a, const char* b);

class ODataJsonBodyBuilder {
 public:
  // Segment kinds on the stack of open segments.
  enum : int32_t { kMember = 0, kElement = 1, kLeaf = 2, kVacant = 5 };

  // Lists of up to kShortList items are ordered aside and left as they are;
  // longer ones are sorted in place by Sort.
  static constexpr int kShortList = 32;

  // Writes the whole body, the items in ODataPathLess order (equal paths in
  // list order). text and length point into the builder's Text. 0, 204 or
  // 200.
  int Build(LazyPointerArray<ODataJsonPathValue>& list, const char*& text, int& length);

  static int Sort(LazyPointerArray<ODataJsonPathValue>& list);
  // A segment's kind: an element marker "[...]" is an element, anything else
  // a member in a path of two or more segments and a leaf otherwise.
  static int32_t Classify(const char* text, int length, bool inLongPath);

  int32_t NeedComma = 0;
  ByteString Text;

 private:
  // An open segment: its name (in the path of the item that opened it, which
  // outlives the body being built) and its kind.
  struct Span {
    const char* name;
    int32_t length;
    int32_t kind;
  };

  // An item's texts (NUL-terminated) and kind, as Build writes them.
  struct Item {
    const char* path;
    const char* value;
    int32_t pathLength;
    int32_t valueLength;
    int32_t type;
  };
  // ODataPathLess on the items' paths.
  static bool ItemLess(const Item& x, const Item& y);
  // The item's path, then its value.
  int WriteItem(const Item& item);

  // Room for n more bytes at the cursor; null when memory runs out.
  char* Room(int n) { return used_ + n <= Text.Length() ? Text.MutableData() + used_ : Grow(n); }
  char* Grow(int n);
  // A comma when one is due (not before a closing bracket), then c; Put
  // writes at p into room already made and returns the end.
  char* Put(char* p, char c);
  int Punctuate(char c);
  int OpenObject() { return Punctuate('{'); }
  int CloseObject() { return Punctuate('}'); }
  int CloseArray() { return Punctuate(']'); }
  // A comma when due, the text quoted and escaped, then a colon for a name.
  char* PutQuoted(char* p, const char* text, int length, bool isName) const;
  // A bare value that is empty is written as null, so the body stays JSON.
  char* PutValue(char* p, const char* value, int length, bool quoted);
  // Opens what path needs below the containers still open, writing at p;
  // 204 for an empty path or one that is open already to its last segment.
  int WritePath(const char* path, int length, char*& p);
  // Removes the top segment; CloseTop also closes its container.
  void PopSegment() { open_.SetCount(open_.Count() - 1); }
  int CloseTop();

  int32_t used_ = 0;       // bytes of Text written so far
  PodArray<Span> open_;    // the open segments, outermost first
};

}  // namespace velquor
