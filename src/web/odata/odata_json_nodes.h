// How the OData code reads the nodes of a JSON tree (json_node.h): names,
// values, types, members and the places of a value in the parsed text, in
// one place. The tree reads its texts where they lie in the parsed text,
// so most of these go through the parser that holds the node.
#pragma once

#include <cstdint>

#include "foundation/json/json_parser.h"

namespace velquor::odata {

// A node's name and value, NUL-terminated and kept as long as the tree (a
// text read in place is copied into the tree the first time): for texts
// that are kept past the call.
inline const char* NameOf(const JsonParser& json, const JsonNode* n) { return json.NameText(n); }
inline const char* ValueOf(const JsonParser& json, const JsonNode* n) { return json.ValueText(n); }
// The same texts as they lie, without a copy: for texts read at once.
inline JsonTextView NameViewOf(const JsonParser& json, const JsonNode* n) { return json.NameView(n); }
inline JsonTextView ValueViewOf(const JsonParser& json, const JsonNode* n) { return json.ValueView(n); }
inline int NameLengthOf(const JsonParser& json, const JsonNode* n) { return json.NameView(n).length; }
inline int ValueLengthOf(const JsonParser& json, const JsonNode* n) { return json.ValueView(n).length; }
// The name compared where it lies: exactly, or ignoring ASCII case (text
// not empty).
inline bool NameIs(const JsonParser& json, const JsonNode* n, const char* text) { return json.NameIs(n, text); }
inline bool NameIsNocase(const JsonParser& json, const JsonNode* n, const char* text) {
  return *text != 0 && json.NameMatches(n, text);
}

inline int TypeOf(const JsonNode* n) { return n->Type(); }
inline int ChildCountOf(const JsonNode* n) { return n->ChildCount(); }
// The children of a container lie side by side from the first one on (a
// walk over them: JsonParser::Children).
inline const JsonNode* FirstChildOf(const JsonParser& json, const JsonNode* n) { return json.ChildAt(n, 0); }
inline const JsonNode* ParentOf(const JsonNode* n) { return n->Parent(); }

// The offsets of a node's text in the parsed input: where the member
// starts (the byte after the bracket or comma before its name), where its
// value starts and where it ends; -1 when not known (an edited node).
// Whether the node was edited since it was parsed.
inline int32_t StartOf(const JsonParser& json, const JsonNode* n) { return json.StartOf(n); }
inline int32_t ValueStartOf(const JsonParser& json, const JsonNode* n) { return json.ValueStartOf(n); }
inline int32_t EndOf(const JsonParser& json, const JsonNode* n) { return json.EndOf(n); }
inline bool IsModified(const JsonNode* n) { return n->Modified(); }

// The first member of object named exactly name; null when none (or for a
// null object).
inline const JsonNode* MemberNamed(const JsonParser& json, const JsonNode* object, const char* name) {
  for (const JsonNode& c : json.Children(object)) {
    if (json.NameIs(&c, name)) return &c;
  }
  return nullptr;
}

// The value of that member (as ValueOf); null when there is none.
inline const char* MemberValue(const JsonParser& json, const JsonNode* object, const char* name) {
  const JsonNode* member = MemberNamed(json, object, name);
  return member != nullptr ? ValueOf(json, member) : nullptr;
}

}  // namespace velquor::odata
