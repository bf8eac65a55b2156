/*
 * Keeps names and values in two parallel lists, where an entry's position pairs them; lookups scan
 * the names from the front, ignoring case.
 */
#include "web/dav/dav_name_value_map.h"

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// A null name is searched as an empty one; of duplicates, the earliest wins.
int IndexOfName(const PackedStringList& names, const char* name) {
  for (int i = 0; i < names.Count(); ++i) {
    if (CompareNoCase(names.GetItem(i), name != nullptr ? name : "") == 0) return i;
  }
  return -1;
}

}  // namespace

// A missing name and a stored empty value both give "".
const char* CaseInsensitiveNameValueMap::GetValue(const char* name) const {
  const int at = IndexOfName(Names, name);
  return at >= 0 ? Values.GetItem(at) : "";
}

int CaseInsensitiveNameValueMap::SetValue(const char* name, const char* value) {
  const int at = IndexOfName(Names, name);
  if (at < 0) return Add(name, value);
  return Values.SetItemText(at, value != nullptr ? value : "");
}

// Doesn't check for an existing name: adding "A" then "a" makes two entries, and GetValue finds
// the first.
int CaseInsensitiveNameValueMap::Add(const char* name, const char* value) {
  int rc = Names.AppendText(name != nullptr ? name : "");
  if (rc != kOk) return rc;
  rc = Values.AppendText(value != nullptr ? value : "");
  // The lists stay of equal length.
  if (rc != kOk) Names.RemoveLast();
  return rc;
}

int CaseInsensitiveNameValueMap::Clear() {
  Names.Clear();
  Values.Clear();
  return kOk;
}

int CaseInsensitiveNameValueMap::CopyFrom(const CaseInsensitiveNameValueMap& other) {
  int rc = Names.CopyFrom(other.Names);
  if (rc == kOk) rc = Values.CopyFrom(other.Values);
  // A failed second copy would pair the new names with old values, so both lists are emptied.
  if (rc != kOk) {
    Clear();
    return rc;
  }
  Index = other.Index;
  return kOk;
}

VCardPropertyList* VCardPropertyList::Clone() const { return CloneByCopy(*this); }

}  // namespace velquor
