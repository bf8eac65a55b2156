// Answers of time servers: SNTP and TIME protocol datagrams, and the texts
// made of whatever time they hold.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "net/netclock/time_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 70000) return 0;
  const int length = static_cast<int>(size);
  // The request's stamp taken from the answer's originate field, so that the
  // checks behind the match are reached too.
  uint64_t sent = 0;
  for (size_t i = 24; i < 32 && i < size; ++i) sent = sent << 8 | data[i];
  for (const velquor::TimeAnswer& a :
       {velquor::ReadSntpAnswer(data, length, sent), velquor::ReadTimeProtocolAnswer(data, length)}) {
    if (a.code != 0) continue;
    char text[velquor::kTimeTextSize];
    velquor::FormatServerTime(a.seconds, a.fraction, true, text);
    velquor::FormatLocalTime(a.seconds, a.fraction, true, text);
  }
  return 0;
}
