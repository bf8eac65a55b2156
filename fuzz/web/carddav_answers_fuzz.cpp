// The CardDAV engine's readers of server answers: the REPORT answer (one
// ContactDetails per response element, each vCard read into the contact)
// and the address-book listing of discovery. The first input byte picks the
// reader; the rest is the answer body. Neither may fail without a text, and
// the listing holds at most kMaxAddressbooks entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "web/dav/carddav_client_engine.h"

namespace {

struct Counter : velquor::CardDavEventInterface {
  void ContactDetails(const char*, const char*, const char*, const char*) override { ++contacts; }
  int contacts = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  static velquor::CardDavClientEngine* engine = new velquor::CardDavClientEngine();
  static Counter* counter = new Counter();
  engine->SetEventInterface(counter);
  engine->ClearLastError();
  engine->TransferredData.Assign(data + 1, static_cast<int>(size - 1));
  const char* url = "http://127.0.0.1:1/book/";
  const int rc = (data[0] & 1) != 0 ? engine->ReadAddressbooks(url) : engine->ParseReportResponse(url);
  if (rc != 0 && engine->lastErrorText.IsEmpty()) std::abort();
  if (engine->AddressbookCount() > velquor::kMaxAddressbooks) std::abort();
  return 0;
}
