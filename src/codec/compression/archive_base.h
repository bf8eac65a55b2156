// ArchiveBase: the common level of the compression codecs: their last error
// and the compression level.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"

namespace velquor {

class ArchiveBase : public ErrorHolder {
 public:
  static constexpr int32_t kDefaultCompressionLevel = 4;

  virtual ~ArchiveBase() = default;

  // Clears the last error and sets CompressionLevel back to 4.
  void ResetArchive() {
    ClearLastError();
    CompressionLevel = kDefaultCompressionLevel;
  }

  int32_t CompressionLevel = kDefaultCompressionLevel;
};

}  // namespace velquor
