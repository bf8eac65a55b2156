// Feeds arbitrary bytes to the LDAP engine's receive path in two chunks, as
// a server's responses, with paging, single-result mode and the message id
// awaited (0 to 7) switched by the first byte; then encodes the tail as a
// search filter.

#include <cstddef>
#include <cstdint>

#include "directory/ldap/ldap_client_engine.h"
#include "directory/ldap/ldap_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  velquor::LdapClientEngine engine;
  const uint8_t mode = data[0];
  engine.SetPageSize(mode & 1 ? 3 : 0);
  engine.SingleResultMode = (mode & 2) != 0;
  engine.CurrentAction = mode & 4 ? 12 + (mode >> 6) % 3 : 3;
  engine.PendingMessageId = (mode >> 3) & 7;
  const auto* bytes = reinterpret_cast<const char*>(data + 1);
  const int length = static_cast<int>(size - 1);
  const int cut = length / 2;
  engine.OnDataIn(bytes, cut);
  engine.OnDataIn(bytes + cut, length - cut);
  engine.SetAcceptData(true);
  velquor::DerBuffer filter;
  velquor::EncodeLdapFilter(filter, bytes, length);
  return 0;
}
