// The zone abbreviations that date patterns read, with their UTC offsets.
#pragma once

namespace velquor {

struct ZoneAbbreviation {
  const char* name;
  int offsetMinutes;  // east of UTC
};

// The entry whose name is the longest prefix of text, or null.
const ZoneAbbreviation* MatchZoneAbbreviation(const char* text);

}  // namespace velquor
