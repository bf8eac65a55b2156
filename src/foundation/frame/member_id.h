// The number of a property, method or event of a component, taken from the
// constant of the component's header (include/velquor/<comp>.h) that defines
// it, together with the member's name and the spelling of that constant.
//
// Rows of a component's tables are written with VELQUOR_PROP, VELQUOR_METHOD
// and VELQUOR_EVENT, so every number in the tables comes from the header and
// nowhere else; the frame checks at compile time that each constant's name
// matches its row's member name (VELQUOR_JSON_PROP_XTEXT for "XText"), that
// no number repeats and that none is one of the numbers the frame reserves.
#pragma once

#include "velquor_method_arguments.h"

namespace velquor {

struct MemberId {
  int number;
  const char* name;      // the member's name as the component's tables give it
  const char* constant;  // the header constant that gave the number, as spelt
  int arguments = 0;     // a method's: the arguments its header comment lists
};

// The kind word of a member in its header constant (VELQUOR_<COMP>_<KIND>_<NAME>).
enum class MemberKind { kProperty, kMethod, kEvent };

namespace member_id_detail {

constexpr bool Match(const char*& p, const char* word) {
  for (; *word != 0; ++word, ++p) {
    if (*p != *word) return false;
  }
  return true;
}

constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace member_id_detail

// True when id.constant is VELQUOR_<component>_<PROP|METHOD|EVENT>_ followed
// by the letters and digits of id.name in upper case. Evaluated at compile
// time, where a null text is an error by itself (and comparing a
// static's address with null is not a constant expression under UBSan).
constexpr bool ConstantNamesMember(const MemberId& id, const char* component, MemberKind kind) {
  using namespace member_id_detail;
  const char* p = id.constant;
  if (!Match(p, "VELQUOR_")) return false;
  for (const char* c = component; *c != 0; ++c, ++p) {
    if (*p != Upper(*c)) return false;
  }
  const char* word = kind == MemberKind::kProperty ? "_PROP_" : kind == MemberKind::kMethod ? "_METHOD_" : "_EVENT_";
  if (!Match(p, word)) return false;
  for (const char* n = id.name; *n != 0; ++n) {
    if (!IsAlnum(*n)) continue;
    if (*p++ != Upper(*n)) return false;
  }
  return *p == 0;
}

}  // namespace velquor

// A member of component Comp: VELQUOR_PROP(JSON, XTEXT, "XText") takes the
// number of VELQUOR_JSON_PROP_XTEXT (a build error when the header lacks it).
#define VELQUOR_MEMBER_ID(constant, name) (::velquor::MemberId{(constant), (name), #constant})
#define VELQUOR_PROP(Comp, NAME, name) VELQUOR_MEMBER_ID(VELQUOR_##Comp##_PROP_##NAME, name)
// A method's row also takes the count of its arguments from the header
// (VELQUOR_<COMP>_METHOD_<NAME>_ARGC, cmake/method_arguments.cmake).
#define VELQUOR_METHOD_ID(constant, name, arguments) (::velquor::MemberId{(constant), (name), #constant, (arguments)})
#define VELQUOR_METHOD(Comp, NAME, name) \
  VELQUOR_METHOD_ID(VELQUOR_##Comp##_METHOD_##NAME, name, VELQUOR_##Comp##_METHOD_##NAME##_ARGC)
#define VELQUOR_EVENT(Comp, NAME, name) VELQUOR_MEMBER_ID(VELQUOR_##Comp##_EVENT_##NAME, name)
