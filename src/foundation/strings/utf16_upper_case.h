// Upper case of UTF-16 code units, one unit to one unit, as Windows
// upper-cases names: the simple case mapping of Unicode. A unit whose upper
// case takes more than one unit ("ß" is "SS" in full case mapping) stays as
// it is, and so do surrogates, so a character outside the Basic Multilingual
// Plane never changes. The table is generated from Unicode data by
// scripts/generate_utf16_upper_case.py.
#pragma once

#include <cstdint>

namespace velquor {

// The upper-case unit of a UTF-16 code unit; the unit itself when it has none.
uint16_t Utf16UpperUnit(uint16_t unit);

}  // namespace velquor
