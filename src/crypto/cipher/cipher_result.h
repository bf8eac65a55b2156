// Result codes of the cipher object and of the primitives it drives (the
// primitives refuse key lengths they cannot use with the same code).
#pragma once

namespace velquor {

enum SymmetricCipherResult : int {
  kCipherUnknownAlgorithm = 2001,
  kCipherBadMode = 2002,
  kCipherBadLength = 2003,
  kCipherBadPadding = 2004,
  kCipherBadKeySize = 2005,
  kCipherBadIvSize = 2006,
  kCipherMessageTooShort = 2007,
  kCipherEmptyTag = 2008,
  kCipherBadTagLength = 2009,
  kCipherTagMismatch = 2010,
  kCipherGcmRefused = 2011,
  kCipherBadNonce = 3000,
  kCipherBadStreamKey = 3001,
  kCipherBadSalsaRounds = 3002,
};

}  // namespace velquor
