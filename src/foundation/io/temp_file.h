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

// A file written by replacement: the data goes to a temporary file in the
// target's directory, which takes the target's name only on Commit, so that a
// failed write leaves an existing target as it was. The destructor abandons
// a file that was not committed.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abandon(); }

  // Creates the temporary file beside target. With root, target is a name
  // received from elsewhere, beneath the directory root: its directory is
  // opened beneath root (platform::OpenBeneath) once, and the temporary file
  // and the rename stay in that directory, so that nothing swapped in later
  // leads the file out of root (a link with the target's name is replaced,
  // not followed). 0, or the codes of CreateTempFile (4 also for an empty
  // target or a directory that cannot be opened beneath root), 200.
  int Open(const char* target, const char* root = nullptr);
  FileHandle& File() { return file_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Closes the file, gives it the mode and renames it over the target.
  // 0, or the system error number (the temporary file is then removed).
  int Commit(int mode = 0644);
  // Closes and removes the temporary file; nothing when none is open.
  void Abandon();

 private:
  void CloseDirectory();

  FileHandle file_;
  ByteString temp_;    // with a root: names in directory_
  ByteString target_;
  int directory_ = -1;  // the target's directory when opened beneath a root
};

}  // namespace velquor
