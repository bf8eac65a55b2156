// Paths and directories: canonical and absolute paths, joining with either
// separator, attribute flags, sizes, directory creation and listing.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class PackedStringList;

// Attribute flags of GetFileAttributeFlags.
enum FileAttributeFlag : int {
  kFileAttrNotWritable = 0x01,  // also set for a path that does not exist
  kFileAttrDirectory = 0x10,
  kFileAttrSymlink = 0x40,      // only when links are not followed
};

// out = the real path (links, "." and ".." resolved); when the path does not
// resolve, the result of CanonicalPath. 0 or 200.
int CanonicalizePath(const char* path, ByteString& out);

// out = the path made absolute against the current directory (the file need
// not exist). A null or empty path leaves out unchanged. 0 or 200.
int CanonicalPath(const char* path, ByteString& out);

// Joins a directory and a name of the caller's own with one "/": a name that
// starts with a separator is taken from the directory's root, a drive-letter
// name ("D:...") replaces the directory. Returns out's text. For names that
// come from a peer or a message use JoinConfinedPath.
const char* JoinPath(const char* directory, const char* name, ByteString& out);

// What a confined path is for: with kWrite a name whose last part is a
// symbolic link is refused, so that the write never follows one.
enum class ConfinedUse { kRead, kWrite };

// Joins a directory and a name received from elsewhere so that the result
// stays inside the directory: a name that is empty, absolute ("/" or "\"
// first), a drive-letter path or holds a ".." segment (with either separator)
// is refused, and so is one that leads out of the directory's real path
// once its symbolic links are resolved (the path itself when it exists,
// else its nearest existing ancestor; a dangling link or a loop on the way
// is refused too). out is the joined text, its links not resolved. 0, -1
// (refused, out emptied) or 200. The check holds for the moment it runs:
// the file is then opened beneath the directory (FileHandle's and
// ReplacementFile's root, FileCodecStream::OpenBeneath), so that a link
// swapped in afterwards leads nowhere out of it.
int JoinConfinedPath(const char* directory, const char* name, ByteString& out,
                     ConfinedUse use = ConfinedUse::kRead);

// The FileAttributeFlag bits of the path, from its status (of a link itself
// when noFollow is set); kFileAttrNotWritable for a missing path.
int GetFileAttributeFlags(const char* path, bool noFollow);

// The size in bytes; 0 when the file cannot be opened.
int64_t GetFileSize(const char* path, bool noFollow);

// Creates one directory (mode 0755). 0 on success or when the directory
// already exists, else the system error number (EEXIST when a non-directory
// is in the way).
int MakeDirectory(const char* path);

// Empties the list and appends the name of every entry of the directory
// except "." and "..", in the order the system returns them; a directory that
// cannot be opened gives an empty list (and *opened false when given). 0, or
// 200 when the list cannot grow.
int ListDirectory(const char* path, PackedStringList& list, bool* opened = nullptr);

}  // namespace velquor
