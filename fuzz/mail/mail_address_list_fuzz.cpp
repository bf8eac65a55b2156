// Address text of any bytes: split into recipients, joined and encoded again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/mail_address_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  velquor::MailAddressList list;
  list.CharsetMode = static_cast<int8_t>(data[0] & 1);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  list.AddAddresses(text.c_str(), data[0] % 3);
  std::string piece = text;
  list.SplitAddress(piece.data(), 0);
  velquor::ByteString out;
  for (int type = 0; type < 3; ++type) {
    list.GetAddress(type, out);
    list.GetEncodedAddress(type, out);
  }
  list.RemoveAddress(0);
  return 0;
}
