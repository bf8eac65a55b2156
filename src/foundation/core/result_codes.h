// Result codes shared across the library. Every operation of the core returns
// one of these (0 for success) instead of throwing.
#pragma once

namespace velquor {

enum ResultCode : int {
  kOk = 0,
  kFailed = -1,                 // malformed input, read-only property, unknown setting
  kFileNotFound = 3,            // file errors 3 to 10 belong to the file layer
  kHeaderNotFound = 172,
  kOutOfMemory = 200,
  kIndexOutOfRangeCheck = 280,  // CheckIndex of an indexed property
  kInterrupted = 301,
  kArrayIndexOutOfRange = 432,
  kRemoveFromEmpty = 433,
  kInvalidEncoding = 434,
  kNumberOutOfRange = 435,
  kUnsupportedAlgorithm = 2001,
};

}  // namespace velquor
