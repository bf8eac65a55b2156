// Paths and directories.
#include "foundation/io/file_paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/io/file_handle.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/platform_text_output.h"
#include "platform/platform_paths.h"

namespace velquor {

namespace {
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether a real path lies in the real path root (or is root).
bool IsInside(const ByteString& path, const ByteString& root) {
  // The character after the prefix must end a path part. With root "/a/b", "/a/b/c" is inside, but
  // "/a/bc" is not, although its first four characters match. Root "/" is handled apart because it
  // already ends in the separator.
  const int n = root.Length();
  if (n == 1 && root[0] == '/') return true;
  return path.Length() >= n && std::memcmp(path.Data(), root.Data(), static_cast<size_t>(n)) == 0 &&
         (path.Length() == n || path[n] == '/');
}

// 0 when joined (directory, then from offset name on) stays inside the real
// path of directory with its links resolved; -1 when it leads out or where
// it leads cannot be told; 200. A directory that does not exist holds no
// link to follow.
int CheckResolvedPath(const char* directory, const ByteString& joined, int name, ConfinedUse use) {
  ByteString root;
  ByteStringOutput rootOut(root);
  int rc = platform::ResolveRealPath(directory, rootOut);
  if (rc != kOk) return rc == kOutOfMemory ? rc : kOk;
  ByteString probe;
  if (probe.CopyFrom(joined) != kOk) return kOutOfMemory;
  // last is true only on the first pass, when probe is still the full name. The link refusal for
  // writes therefore concerns the name itself; links among its ancestors are resolved and judged
  // by where they lead.
  for (bool last = true;; last = false) {
    struct stat st;
    // lstat finds a dangling link as an existing entry. Resolving it then fails and the path is
    // refused, whereas stat would report it as missing and the walk would go on to its parent.
    if (lstat(probe.CStr(), &st) == 0) {
      if (last && use == ConfinedUse::kWrite && S_ISLNK(st.st_mode)) return kFailed;
      ByteString real;
      ByteStringOutput realOut(real);
      rc = platform::ResolveRealPath(probe.CStr(), realOut);
      if (rc != kOk) return rc == kOutOfMemory ? rc : kFailed;
      return IsInside(real, root) ? kOk : kFailed;
    }
    // Only ENOENT proves that the entry is missing. With another error, such as a denied search,
    // it is unknown where the path leads, so it is refused.
    if (errno != ENOENT) return kFailed;
    // Missing: what it would be made in decides, up to the directory itself.
    int cut = probe.Length();
    while (cut > name && probe[cut - 1] != '/') --cut;
    // For "out/a/b.txt" with name 4, a missing file shortens probe to "out/a"; if that is missing
    // too, cut reaches 4 and the path is accepted, as no existing entry below "out" can redirect
    // it.
    if (cut <= name) return kOk;
    if (probe.Resize(cut - 1) != kOk) return kOutOfMemory;
  }
}
}  // namespace

int CanonicalPath(const char* path, ByteString& out) {
  if (path == nullptr || path[0] == '\0') return kOk;
  ByteString absolute;
  ByteStringOutput absoluteOut(absolute);
  if (platform::MakeAbsolutePath(path, absoluteOut) != kOk) return out.Assign(path);
  return out.CopyFrom(absolute);
}

// Running out of memory is returned at once; other failures fall back to the absolute form, so a
// file that does not exist yet still gets a usable path.
int CanonicalizePath(const char* path, ByteString& out) {
  ByteStringOutput resolved(out);
  const int rc = platform::ResolveRealPath(path, resolved);
  if (rc == kOk || rc == kOutOfMemory) return rc;
  return CanonicalPath(path, out);
}

const char* JoinPath(const char* directory, const char* name, ByteString& out) {
  if (name == nullptr) name = "";
  if (directory == nullptr || directory[0] == '\0') {
    out.Assign(name);
    return out.CStr();
  }
  if (name[0] == '\0') {
    out.Assign(directory);
    return out.CStr();
  }
  // Reading name[1] is within bounds because the empty name has already returned above.
  if (name[1] == ':') {
    out.Assign(name);
    return out.CStr();
  }
  // Built aside and copied to out last, so out's old text is still intact while directory and name
  // are being read.
  ByteString result;
  result.Assign(directory);
  if (IsSeparator(name[0])) {
    // Relative to the directory's root: cut at its first "/" (or first "\").
    const char* cut = std::strchr(directory, '/');
    if (cut == nullptr) cut = std::strchr(directory, '\\');
    // With name "/x", directory "C:/data" is cut to "C:" and gives "C:/x", "/usr/lib" is cut to
    // nothing and gives "/x", and "data", having no separator, gives "data/x".
    if (cut != nullptr) result.Resize(static_cast<int>(cut - directory));
    ++name;
  }
  const int length = result.Length();
  if (length == 0 || !IsSeparator(result[length - 1])) result.AppendChar('/');
  result.AppendText(name);
  out.CopyFrom(result);
  return out.CStr();
}

int JoinConfinedPath(const char* directory, const char* name, ByteString& out, ConfinedUse use) {
  // Emptied first so that each refusal below leaves no text behind. For the same reason neither
  // directory nor name may point into out.
  out.Clear();
  if (name == nullptr || name[0] == '\0' || IsSeparator(name[0]) || name[1] == ':') return kFailed;
  for (const char* segment = name; *segment != '\0';) {
    const char* end = segment;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    // Only a whole segment of two dots is refused: "a/../b" fails, while "a..b" and "..." pass.
    if (end - segment == 2 && segment[0] == '.' && segment[1] == '.') return kFailed;
    segment = *end == '\0' ? end : end + 1;
  }
  ByteString result;
  const bool haveDirectory = directory != nullptr && directory[0] != '\0';
  if (haveDirectory) {
    if (result.Assign(directory) != kOk) return kOutOfMemory;
    if (!IsSeparator(result[result.Length() - 1]) && result.AppendChar('/') != kOk) return kOutOfMemory;
  }
  // Marks where the name begins, so the walk up through missing parents in CheckResolvedPath stops
  // at the directory.
  const int nameAt = result.Length();
  if (result.AppendText(name) != kOk) return kOutOfMemory;
  // Without a directory the name is checked against the current directory, though the joined text
  // remains the bare name.
  if (int rc = CheckResolvedPath(haveDirectory ? directory : ".", result, nameAt, use)) return rc;
  return out.CopyFrom(result);
}

int GetFileAttributeFlags(const char* path, bool noFollow) {
  struct stat st;
  if (path == nullptr || (noFollow ? lstat(path, &st) : stat(path, &st)) != 0) return kFileAttrNotWritable;
  int flags = 0;
  if (S_ISDIR(st.st_mode)) flags |= kFileAttrDirectory;
  if (noFollow && S_ISLNK(st.st_mode)) flags |= kFileAttrSymlink;
  // access follows links even when noFollow is set, so this bit describes a link's target. A
  // dangling link examined with noFollow gives 0x40 | 0x01 = 0x41.
  if (access(path, W_OK) != 0) flags |= kFileAttrNotWritable;
  return flags;
}

// With noFollow the size comes from the entry itself, without opening it, so read permission on
// the file is not needed. Otherwise the file is opened, and a directory or unreadable file gives
// 0.
int64_t GetFileSize(const char* path, bool noFollow) {
  if (path == nullptr) return 0;
  struct stat st;
  if (noFollow && lstat(path, &st) == 0) return static_cast<int64_t>(st.st_size);
  FileHandle file;
  if (file.OpenForRead(path, 0) != kOk) return 0;
  const int64_t size = file.Size();
  return size < 0 ? 0 : size;
}

int MakeDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return ENOENT;
  if (mkdir(path, 0755) == 0) return kOk;
  // Saved before stat, which may overwrite errno. stat follows links, so a link to a directory
  // also counts as an existing directory.
  const int error = errno;
  struct stat st;
  if (error == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return kOk;
  return error;
}

int ListDirectory(const char* path, PackedStringList& list, bool* opened) {
  list.Clear();
  if (opened != nullptr) *opened = false;
  if (path == nullptr || path[0] == '\0') return kOk;
  DIR* dir = opendir(path);
  if (dir == nullptr) return kOk;
  if (opened != nullptr) *opened = true;
  int rc = kOk;
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    rc = list.AppendText(name);
    // Leaves the loop instead of returning, so that the directory is still closed. Names added
    // before the failure stay in the list.
    if (rc != kOk) break;
  }
  closedir(dir);
  return rc;
}

}  // namespace velquor
