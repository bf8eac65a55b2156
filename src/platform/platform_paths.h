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

// Opens relative beneath the directory root, as one step, so that nothing
// swapped in after a check leads out of root: openat2 with RESOLVE_BENEATH
// where the kernel has it (a symbolic link is followed while it stays
// beneath root, "/" and ".." never leave it), else one O_NOFOLLOW open per
// component (no link is followed at all). An empty relative (or "."),
// opens root itself. flags and mode as open(2) takes them (O_CLOEXEC is
// added; O_NOFOLLOW also refuses a link as the last component). 0 with fd
// set, or the system error number: ELOOP, EXDEV, ENOTDIR or ENOENT for a
// way out or a name that is not there.
int OpenBeneath(const char* root, const char* relative, int flags, int mode, int& fd);
// Tests only: true makes OpenBeneath walk the components also where the
// kernel has openat2, so that both ways can be compared.
void SetBeneathWalkOnly(bool on);

}  // namespace platform
}  // namespace velquor
