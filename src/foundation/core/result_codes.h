// Result codes shared across the library. Every operation of the core returns
// one of these (0 for success) instead of throwing.
#pragma once

#include "velquor/common.h"

namespace velquor {

enum ResultCode : int {
  kOk = 0,
  kFailed = VELQUOR_ERR_FAILED,                // malformed input, read-only property, unknown setting
  kFileNotFound = 3,            // file errors 3 to 10 belong to the file layer
  kActionRunning = VELQUOR_ERR_BUSY,  // "Busy performing current action." (kBusyText)
  kHeaderNotFound = 172,
  kOutOfMemory = VELQUOR_ERR_OUT_OF_MEMORY,
  kIndexOutOfRangeCheck = VELQUOR_ERR_INDEX_CHECK,  // CheckIndex of an indexed property
  kInterrupted = VELQUOR_ERR_INTERRUPTED,
  kArrayIndexOutOfRange = VELQUOR_ERR_ARRAY_INDEX,
  kRemoveFromEmpty = 433,
  kInvalidEncoding = 434,
  kNumberOutOfRange = VELQUOR_ERR_OUT_OF_RANGE,
  kTooFewArguments = VELQUOR_ERR_TOO_FEW_ARGUMENTS,
  kUnsupportedAlgorithm = VELQUOR_ERR_UNSUPPORTED_ALGORITHM,
};

inline constexpr char kBusyText[] = "Busy performing current action.";

}  // namespace velquor
