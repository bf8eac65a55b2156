// The generated runs of the UTF-16 upper-case mapping and their lookup.
#include "foundation/strings/utf16_upper_case.h"

namespace velquor {

namespace {

struct Utf16UpperRun {
  uint16_t first;
  uint16_t last;
  uint8_t stride;  // 1, or 2 for runs where every other unit is a capital already
  int32_t delta;
};

#include "foundation/strings/utf16_upper_case_table.inc"

}  // namespace

uint16_t Utf16UpperUnit(uint16_t unit) {
  if (unit < 0x61) return unit;
  if (unit <= 0x7A) return static_cast<uint16_t>(unit - 32);
  // The last run whose first unit is not above the unit.
  int low = 0, high = static_cast<int>(sizeof kUtf16UpperRuns / sizeof kUtf16UpperRuns[0]);
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    if (kUtf16UpperRuns[middle].first <= unit) {
      low = middle;
    } else {
      high = middle;
    }
  }
  const Utf16UpperRun& run = kUtf16UpperRuns[low];
  if (unit < run.first || unit > run.last || (unit - run.first) % run.stride != 0) return unit;
  return static_cast<uint16_t>(unit + run.delta);
}

}  // namespace velquor
