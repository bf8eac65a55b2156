// Where platform calls put the texts and bytes they hand back. The OS layer
// knows none of the library's string or list types: a caller passes an
// adapter of its own buffer (foundation/strings/platform_text_output.h), and
// a call that the adapter refuses returns the adapter's code (200 when memory
// runs out).
#pragma once

#include <cstddef>
#include <cstring>

namespace velquor {
namespace platform {

// One text or byte string; each Set replaces the content.
class TextOutput {
 public:
  // 0, or the receiver's code with the content unchanged.
  virtual int Set(const char* data, std::size_t length) = 0;
  int SetText(const char* text) { return Set(text, std::strlen(text)); }

 protected:
  ~TextOutput() = default;
};

// A list of texts or byte strings.
class TextListOutput {
 public:
  virtual void Clear() = 0;
  // Appends one item. 0, or the receiver's code.
  virtual int Add(const char* data, std::size_t length) = 0;
  int AddText(const char* text) { return Add(text, std::strlen(text)); }

 protected:
  ~TextListOutput() = default;
};

}  // namespace platform
}  // namespace velquor
