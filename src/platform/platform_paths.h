// The operating-system side of path handling: the current directory, absolute
// paths of files that need not exist, real paths of existing files and the
// temporary-file directory. No length limit is imposed beyond memory.
#pragma once

#include "platform/text_output.h"

namespace velquor {
namespace platform {

// out = the current working directory. 0, 200, the receiver's code, or the
// system error number.
int GetCurrentDirectoryPath(TextOutput& out);

// out = path made absolute against the current directory (the file need not
// exist); an absolute path is copied unchanged. 0, 200, the receiver's code,
// or the system error number of the current-directory query.
int MakeAbsolutePath(const char* path, TextOutput& out);

// out = the real path of an existing path (links, "." and ".." resolved).
// 0, 200, the receiver's code, or the system error number (out unchanged).
int ResolveRealPath(const char* path, TextOutput& out);

// The directory for temporary files: $TMPDIR when it is set and not empty,
// else "/tmp".
const char* TempDirectory();

}  // namespace platform
}  // namespace velquor
