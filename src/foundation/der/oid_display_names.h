// The fixed table that turns a dotted object identifier into the display name
// used for signature and key algorithms.
#pragma once

namespace velquor {

// The display name of `dotted` (exact match of the whole text), or null when
// it is not in the table.
const char* FindOidDisplayName(const char* dotted);

}  // namespace velquor
