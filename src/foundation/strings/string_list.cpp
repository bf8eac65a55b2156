#include "foundation/strings/string_list.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

int StringList::AppendBytes(const void* data, int len) {
  // Copied first: data may be one of this list's items.
  ShortString copy;
  if (data != nullptr && len > 0 && copy.Resize(len, data) != kOk) return kOutOfMemory;
  ShortString* item = AppendNew();
  if (item == nullptr) return kOutOfMemory;
  if (item->CopyFrom(copy) != kOk) {
    Resize(Count() - 1);
    return kOutOfMemory;
  }
  return kOk;
}

int StringList::AppendText(const char* text) {
  if (text == nullptr) return AppendBytes(nullptr, 0);
  return AppendBytes(text, static_cast<int>(std::strlen(text)));
}

int StringList::AppendInt(int32_t value) {
  char text[16];
  return AppendBytes(text, std::snprintf(text, sizeof text, "%d", value));
}

int StringList::AppendInt(long value) { return AppendInt64(static_cast<int64_t>(value)); }

int StringList::AppendInt64(int64_t value) {
  char text[24];
  return AppendBytes(text, std::snprintf(text, sizeof text, "%" PRId64, value));
}

const char* StringList::Get(int i) const {
  const ShortString* item = At(i);
  return item != nullptr ? item->Data() : "";
}

const char* StringList::GetWithLength(int i, int* length) const {
  const ShortString* item = At(i);
  if (length != nullptr) *length = item != nullptr ? item->Length() : 0;
  return item != nullptr ? item->Data() : "";
}

int64_t StringList::GetItemAsInt64(int i) const {
  const ShortString* item = At(i);
  return item != nullptr ? ParseInt64(item->Data()) : 0;
}

uint64_t StringList::GetItemAsUInt64(int i) const {
  const ShortString* item = At(i);
  return item != nullptr ? ParseUInt64(item->Data()) : 0;
}

int StringList::IndexOf(const char* text) const {
  if (text == nullptr) text = "";
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(Get(i), text) == 0) return i;
  }
  return -1;
}

int StringList::CopyFrom(const StringList& other) {
  if (&other == this) return kOk;
  Clear();
  const int count = other.Count();
  for (int i = 0; i < count; ++i) {
    int length = 0;
    const char* text = other.GetWithLength(i, &length);
    int rc = AppendBytes(text, length);
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace velquor
