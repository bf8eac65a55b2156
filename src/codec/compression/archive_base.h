// ArchiveBase: the engine level of the compression codecs, on ComponentBase:
// their last error text and the compression level.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"

namespace velquor {

class ArchiveBase : public ComponentBase {
 public:
  static constexpr int32_t kDefaultCompressionLevel = 4;

  virtual ~ArchiveBase() = default;

  // Clears the last error and sets CompressionLevel back to 4.
  void ResetArchive() {
    ResetErrorState();
    CompressionLevel = kDefaultCompressionLevel;
  }

  int32_t CompressionLevel = kDefaultCompressionLevel;
};

}  // namespace velquor
