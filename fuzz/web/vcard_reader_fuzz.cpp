// The CardDAV engine's vCard reader and writer on any text: the import
// succeeds or fails with a code and text; after a success the record's
// vCard, read again, writes the same vCard again (the writer's escaping,
// folding and parameter forms are what the reader reads back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/dav/carddav_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static velquor::CardDavClientEngine* engine = new velquor::CardDavClientEngine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine->ResetContact();
  if (engine->ImportVcf(text.c_str()) != 0) {
    if (engine->lastErrorText.IsEmpty()) std::abort();
    return 0;
  }
  // The record as the writer makes it (a field change drops the raw text).
  engine->SetVCardVersion("4.0");
  const char* out = nullptr;
  if (engine->ExportVCF(out) != 0) std::abort();
  const std::string first = out;
  engine->ResetContact();
  if (engine->ImportVcf(first.c_str()) != 0) std::abort();
  engine->SetVCardVersion("4.0");
  if (engine->ExportVCF(out) != 0 || first != out) std::abort();
  return 0;
}
