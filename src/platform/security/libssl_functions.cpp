#include "platform/security/libssl_functions.h"

#include <dlfcn.h>

namespace velquor {
namespace libssl {

bool LoadFunctions(const char* libraryName, Functions& functions) {
  if (libraryName == nullptr || *libraryName == 0) return false;
  // Local binding: the library's names stay out of the process's global
  // scope, where a program's own copy of them may live.
  void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  Functions found;
  bool complete = true;
  // dlsym on the handle also searches the libraries it depends on, so the
  // libcrypto functions are found through libssl.
#define VELQUOR_LIBSSL_LOOKUP(ret, name, params)                                   \
  found.name = reinterpret_cast<ret(*) params>(dlsym(handle, #name));            \
  complete = complete && found.name != nullptr;
  VELQUOR_LIBSSL_FUNCTIONS(VELQUOR_LIBSSL_LOOKUP)
#undef VELQUOR_LIBSSL_LOOKUP
  if (!complete) {
    dlclose(handle);
    return false;
  }
  functions = found;
  return true;
}

}  // namespace libssl
}  // namespace velquor
