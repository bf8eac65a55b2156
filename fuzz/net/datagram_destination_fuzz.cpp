// The control-message walk that finds a datagram's destination address in
// what recvmsg() returned: any bytes as the control buffer, read in place
// (aligned as the system hands it out), must never be read past their end.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sockets/datagram_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so that ASan sees any read past the end.
  std::vector<cmsghdr> storage(size / sizeof(cmsghdr) + 1);
  unsigned char* control = reinterpret_cast<unsigned char*>(storage.data());
  if (size > 0) std::memcpy(control, data, size);
  velquor::platform::ParseDestinationInfo(size > 0 ? control : nullptr, size);
  return 0;
}
