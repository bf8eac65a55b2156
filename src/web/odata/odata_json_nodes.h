// How the OData code reads the nodes of a JSON tree (json_node.h): names,
// values, types, members and the places of a value in the parsed text, in
// one place.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/json/json_node.h"

namespace velquor::odata {

inline const char* NameOf(const JsonNode* n) { return n->name.data != nullptr ? n->name.data : ""; }
inline int NameLengthOf(const JsonNode* n) { return n->name.data != nullptr ? n->name.length : 0; }
inline const char* ValueOf(const JsonNode* n) { return n->value.data != nullptr ? n->value.data : ""; }
inline int ValueLengthOf(const JsonNode* n) { return n->value.data != nullptr ? n->value.length : 0; }
inline int TypeOf(const JsonNode* n) { return n->type; }
inline int ChildCountOf(const JsonNode* n) { return n->childCount; }
inline const JsonNode* FirstChildOf(const JsonNode* n) { return n->firstChild; }
inline JsonNode* FirstChildOf(JsonNode* n) { return n->firstChild; }
inline const JsonNode* NextOf(const JsonNode* n) { return n->next; }
inline JsonNode* NextOf(JsonNode* n) { return n->next; }
inline const JsonNode* ParentOf(const JsonNode* n) { return n->parent; }

// The offsets of a node's text in the parsed input: where the member
// starts (its name), where its value starts and where it ends; whether the
// node was edited since it was parsed.
inline int32_t StartOf(const JsonNode* n) { return n->start; }
inline int32_t ValueStartOf(const JsonNode* n) { return n->valueStart; }
inline int32_t EndOf(const JsonNode* n) { return n->end; }
inline bool IsModified(const JsonNode* n) { return n->modified != 0; }

// The first member of object named exactly name; null when none (or for a
// null object).
inline const JsonNode* MemberNamed(const JsonNode* object, const char* name) {
  if (object == nullptr) return nullptr;
  for (const JsonNode* c = FirstChildOf(object); c != nullptr; c = NextOf(c)) {
    if (std::strcmp(NameOf(c), name) == 0) return c;
  }
  return nullptr;
}

// The value of that member; null when there is none.
inline const char* MemberValue(const JsonNode* object, const char* name) {
  const JsonNode* member = MemberNamed(object, name);
  return member != nullptr ? ValueOf(member) : nullptr;
}

}  // namespace velquor::odata
