// The CalDAV engine's reader of calendar-query answers: a multistatus whose
// responses carry iCalendar data, each component raising EventDetails. It
// may not fail without a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "web/dav/caldav_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  static velquor::CalDavClientEngine* engine = new velquor::CalDavClientEngine();
  static velquor::CalDavEventInterface* events = new velquor::CalDavEventInterface();
  engine->SetEventInterface(events);
  engine->ClearLastError();
  engine->TransferredData.Assign(data, static_cast<int>(size));
  const int rc = engine->ParseReportResponse("http://127.0.0.1:1/cal/");
  if (rc != 0 && engine->lastErrorText.IsEmpty()) std::abort();
  return 0;
}
