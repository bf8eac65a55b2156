// The library's strings and lists as receivers of the platform calls that
// hand back texts (platform/text_output.h).
#pragma once

#include <climits>
#include <cstddef>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "platform/text_output.h"

namespace velquor {

class ByteStringOutput final : public platform::TextOutput {
 public:
  explicit ByteStringOutput(ByteString& text) : text_(text) {}
  int Set(const char* data, std::size_t length) override {
    return length > static_cast<std::size_t>(INT_MAX) ? kOutOfMemory : text_.Assign(data, static_cast<int>(length));
  }

 private:
  ByteString& text_;
};

class StringListOutput final : public platform::TextListOutput {
 public:
  explicit StringListOutput(PackedStringList& list) : list_(list) {}
  void Clear() override { list_.Clear(); }
  int Add(const char* data, std::size_t length) override {
    return length > static_cast<std::size_t>(INT_MAX) ? kOutOfMemory
                                                      : list_.AppendBytes(data, static_cast<int>(length));
  }

 private:
  PackedStringList& list_;
};

}  // namespace velquor
