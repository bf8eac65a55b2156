// The engine side of the connection bridge that is no engine operation: the
// suite names the engine knows.
#include "tls/engine/tls_engine_bridge.h"

#include "tls/suites/cipher_suite.h"

namespace velquor {

bool TlsEngineKnowsCipherSuite(const char* name) { return CipherSuite::FindByName(name) != nullptr; }

}  // namespace velquor
