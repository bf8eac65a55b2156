/*
 * Fills, copies and orders pairs of strings. Compare takes plain C strings, so it needs no pair
 * objects, and a clone is a heap object that the caller must delete.
 */
#include "foundation/strings/string_pair.h"

#include <cstring>
#include <new>

#include "foundation/strings/text_utils.h"

namespace velquor {

int StringPair::SetValue(int number) {
  int rc = value.Clear();
  if (rc == kOk) rc = value.AppendInt(static_cast<int32_t>(number));
  return rc;
}

StringPair* StringPair::Clone() const {
  StringPair* copy = new (std::nothrow) StringPair();
  if (copy == nullptr) return nullptr;
  // Either copy can fail; the half-filled pair is then deleted, so the caller gets a full clone or
  // null.
  if (copy->name.CopyFrom(name) != kOk || copy->value.CopyFrom(value) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int StringPair::Compare(const char* name1, const char* value1, const char* name2, const char* value2, int ignoreCase) {
  auto compare = [ignoreCase](const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    if (ignoreCase) return CompareNoCase(a, b);
    const int d = std::strcmp(a, b);
    // strcmp promises only a sign, so its result is reduced to -1, 0 or 1.
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
  };
  const int byName = compare(name1, name2);
  return byName != 0 ? byName : compare(value1, value2);
}

}  // namespace velquor
