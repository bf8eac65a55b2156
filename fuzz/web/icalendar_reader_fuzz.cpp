// The CalDAV engine's iCalendar reader and writer on any text: the import
// (report mode: every component raises EventDetails) succeeds or fails with
// a code and text; after a success the record, written and read again,
// writes the same calendar again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/dav/caldav_client_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static velquor::CalDavClientEngine* engine = new velquor::CalDavClientEngine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine->ResetEvent();
  engine->AttendeeFormat = size % 2;
  if (engine->ImportICS(text.c_str()) != 0) {
    if (engine->lastErrorText.IsEmpty()) std::abort();
    return 0;
  }
  // Written from the record (a fixed DTSTAMP, no free/busy component, which
  // is not written).
  engine->SetTimestamp(engine->Timestamp.IsEmpty() ? "20270101T000000Z" : engine->Timestamp.CStr());
  if (engine->EventType == velquor::CalDavClientEngine::kFreeBusy) engine->SetEventType(0);
  velquor::ByteString first;
  if (engine->WriteCalendar(first, false) != 0) return 0;  // an alarm the writer's checks refuse
  engine->ResetEvent();
  if (engine->ImportICS(first.CStr()) != 0) std::abort();
  velquor::ByteString second;
  if (engine->WriteCalendar(second, false) != 0) std::abort();
  if (std::string(first.CStr()) != second.CStr()) std::abort();
  return 0;
}
