// The description of one implemented cipher suite, as the suite table holds it.
#pragma once

#include <cstdint>

namespace velquor {

struct CipherSuiteRow {
  uint32_t code;
  const char* name;
  int keyExchangeKind;
  const char* cipherName;
  int keyBits;
  int macAlgorithm;
  int prfKind;
  int minimumVersion;
  bool isDefault;
};

// The row of an implemented suite code, null for any other code.
const CipherSuiteRow* FindCipherSuiteRow(uint32_t code);

}  // namespace velquor
