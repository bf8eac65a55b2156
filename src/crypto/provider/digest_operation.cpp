/*
 * Feeds message bytes to a HashAlgorithm and duplicates a running digest, so that one prefix can
 * be continued in two ways.
 */
#include "crypto/provider/digest_operation.h"

#include <new>

#include "foundation/core/result_codes.h"

namespace velquor {

int DigestObjectAdapter::Update(const uint8_t* data, int length, int finish) {
  if (data != nullptr && length > 0) {
    const int rc = digest_.Update(data, length);
    if (rc != kOk) return rc;
  }
  // A call without data can still finish the digest.
  return finish ? digest_.Final() : kOk;
}

DigestOperation* DigestObjectAdapter::Clone() const {
  auto* copy = new (std::nothrow) DigestObjectAdapter();
  if (copy == nullptr) return nullptr;
  if (copy->CopyFrom(*this) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

}  // namespace velquor
