// The one place where InlineString<N> is instantiated.
#include "foundation/strings/inline_string.h"

#include "foundation/strings/inline_string_core.inc"
#include "foundation/strings/inline_string_codecs.inc"
#include "foundation/strings/inline_string_text.inc"

namespace velquor {

// These sizes match the extern template list in the header. Code that uses another size finds no
// definitions there for the members defined in the .inc files.
template class InlineString<20>;
template class InlineString<30>;
template class InlineString<50>;
template class InlineString<99>;
template class InlineString<1024>;
template class InlineString<4096>;
template class InlineString<16384>;

}  // namespace velquor
