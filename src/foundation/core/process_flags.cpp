/*
 * Defines the two process-wide configuration flags, both 0 at start.
 */
#include "foundation/core/process_flags.h"

namespace velquor {

std::atomic<int> g_zero_memory_flag{0};
std::atomic<int> g_internal_crypto_flag{0};

}  // namespace velquor
