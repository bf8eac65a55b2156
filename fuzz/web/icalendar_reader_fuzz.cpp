// The CalDAV engine's iCalendar reader and writer on any text: the import
// (report mode: every component raises EventDetails) succeeds or fails with
// a code and text; after a success the record's text, read and written
// again, is a fixed point.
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
  // The first text written is the record's normal form (an input the
  // record cannot hold, such as an attendee address with a comma in the
  // comma-separated Attendees text, is normalised once); from then on
  // reading and writing give the same text.
  velquor::ByteString first;
  if (engine->WriteCalendar(first, false) != 0) return 0;  // an alarm the writer's checks refuse
  velquor::ByteString texts[2];
  const velquor::ByteString* previous = &first;
  for (velquor::ByteString& next : texts) {
    engine->ResetEvent();
    if (engine->ImportICS(previous->CStr()) != 0) std::abort();
    if (engine->WriteCalendar(next, false) != 0) std::abort();
    previous = &next;
  }
  if (std::string(texts[0].CStr()) != texts[1].CStr()) std::abort();
  return 0;
}
