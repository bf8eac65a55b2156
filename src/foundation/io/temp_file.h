// Temporary files for spooling. Names follow
//   <directory>/vqrtmp<prefix>.t<counter in lower-case hex>
// with the counter running from 0 to 9999 (.t0 to .t270f). The directory
// defaults to $TMPDIR, else /tmp. The file is created as the name is chosen
// (exclusively, mode 0600, never through a symbolic link), so no other
// process can take the name or plant a link between choosing and opening.
#pragma once

#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

// Creates the first free temporary file of the pattern, leaves it open for
// reading and writing in file and stores its name in name. 0, 4 (it cannot be
// created: no such directory, no permission, or a prefix holding a separator)
// or 12 (every name exists).
int CreateTempFile(FileHandle& file, ByteString& name, const char* prefix, const char* directory);

// Creates the temporary file as CreateTempFile does, closes it and writes its
// name into out (outSize bytes with the NUL). 0, 4 (also when the name would
// not fit into out, which is then empty) or 12. The code page is not used.
int MakeTempFileName(char* out, int outSize, const char* prefix, const char* directory, int codePage);

}  // namespace velquor
