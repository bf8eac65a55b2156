// Paths and directories: joining (plain and confined), canonical and absolute
// forms, attribute flags, sizes, directory creation and listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_test_dir.h"
#include "foundation/io/file_paths.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {
namespace {

using FilePathsTest = FileTestDir;

TEST(JoinPathTest, Table) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/usr/local", "lib", "/usr/local/lib"},
      {"lib/", "x", "lib/x"},
      {"lib\\", "x", "lib\\x"},
      {"/usr/local", "/etc", "/etc"},
      {"C:\\dir", "\\x", "C:/x"},
      {"/usr/local", "D:\\y", "D:\\y"},
      {"", "x", "x"},
      {nullptr, "x", "x"},
      {"/usr", "", "/usr"},
      {"/usr", nullptr, "/usr"},
      {nullptr, nullptr, ""},
      {"rel/dir", "/x", "rel/x"},  // cut at the first "/": its first segment counts as the root
      {"noslash", "/x", "noslash/x"},
      {"/a", "../b", "/a/../b"},  // a caller's own name is joined as it is
  };
  for (const Case& c : cases) {
    ByteString out;
    out.Assign("stale");
    EXPECT_STREQ(c.joined, JoinPath(c.directory, c.name, out))
        << (c.directory ? c.directory : "(null)") << " + " << (c.name ? c.name : "(null)");
    EXPECT_STREQ(c.joined, out.CStr());
  }
}

// Names from a peer or a message must never leave the directory.
TEST(JoinConfinedPathTest, Table) {
  struct Case {
    const char* directory;
    const char* name;
    int rc;
    const char* joined;
  };
  const Case cases[] = {
      {"/srv/root", "file.txt", 0, "/srv/root/file.txt"},
      {"/srv/root/", "sub/file.txt", 0, "/srv/root/sub/file.txt"},
      {"/srv/root", "a..b", 0, "/srv/root/a..b"},
      {"/srv/root", "...", 0, "/srv/root/..."},
      {"/srv/root", "./x", 0, "/srv/root/./x"},
      {"", "x", 0, "x"},
      {"/srv/root", "/etc/passwd", -1, ""},
      {"/srv/root", "\\etc\\passwd", -1, ""},
      {"/srv/root", "C:\\Windows", -1, ""},
      {"/srv/root", "c:x", -1, ""},
      {"/srv/root", "..", -1, ""},
      {"/srv/root", "../x", -1, ""},
      {"/srv/root", "a/../../x", -1, ""},
      {"/srv/root", "a\\..\\x", -1, ""},
      {"/srv/root", "a/..", -1, ""},
      {"/srv/root", "", -1, ""},
      {"/srv/root", nullptr, -1, ""},
  };
  for (const Case& c : cases) {
    ByteString out;
    out.Assign("stale");
    EXPECT_EQ(c.rc, JoinConfinedPath(c.directory, c.name, out)) << (c.name ? c.name : "(null)");
    EXPECT_STREQ(c.joined, out.CStr());
  }
}

// A name whose symbolic links, resolved, lead out of the directory is
// refused; with kWrite also one whose last part is a link at all.
TEST_F(FilePathsTest, ConfinedPathsResolveTheirLinks) {
  ASSERT_EQ(mkdir(Path("root").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("root/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
  WriteFile("root/real.txt", "in");
  WriteFile("outside/secret.txt", "out");
  ASSERT_EQ(symlink("../outside", Path("root/linkdir").c_str()), 0);
  ASSERT_EQ(symlink("../outside/secret.txt", Path("root/leak.txt").c_str()), 0);
  ASSERT_EQ(symlink("real.txt", Path("root/alias.txt").c_str()), 0);
  ASSERT_EQ(symlink("..", Path("root/sub/up").c_str()), 0);
  ASSERT_EQ(symlink("../outside/missing", Path("root/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", Path("root/loop").c_str()), 0);
  struct Case {
    const char* name;
    ConfinedUse use;
    int rc;
  };
  const Case cases[] = {
      {"real.txt", ConfinedUse::kRead, 0},
      {"new/deeper/file.txt", ConfinedUse::kWrite, 0},
      {"alias.txt", ConfinedUse::kRead, 0},
      {"alias.txt", ConfinedUse::kWrite, -1},
      {"sub/up/real.txt", ConfinedUse::kRead, 0},
      {"sub/up", ConfinedUse::kRead, 0},
      {"linkdir", ConfinedUse::kRead, -1},
      {"linkdir/secret.txt", ConfinedUse::kRead, -1},
      {"linkdir/new.txt", ConfinedUse::kWrite, -1},
      {"linkdir/new/deeper.txt", ConfinedUse::kWrite, -1},
      {"leak.txt", ConfinedUse::kRead, -1},
      {"dangling", ConfinedUse::kRead, -1},
      {"dangling", ConfinedUse::kWrite, -1},
      {"loop/x", ConfinedUse::kRead, -1},
      {"real.txt/x", ConfinedUse::kRead, -1},
  };
  // The directory itself through a link, and with a trailing separator.
  ASSERT_EQ(symlink("root", Path("rootlink").c_str()), 0);
  for (const std::string& directory : {Path("root"), Path("rootlink") + "/"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(directory + " + " + c.name);
      ByteString out;
      EXPECT_EQ(JoinConfinedPath(directory.c_str(), c.name, out, c.use), c.rc);
      const std::string separator = directory.back() == '/' ? "" : "/";
      EXPECT_EQ(out.CStr(), c.rc == 0 ? directory + separator + c.name : "");
    }
  }
  // A directory that does not exist holds no link to follow.
  ByteString out;
  EXPECT_EQ(JoinConfinedPath(Path("missing").c_str(), "x", out), 0);
}

TEST_F(FilePathsTest, CanonicalForms) {
  char cwd[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ByteString out;
  ASSERT_EQ(kOk, CanonicalPath("not/yet/there.txt", out));
  EXPECT_EQ(std::string(cwd) + "/not/yet/there.txt", out.CStr());
  ASSERT_EQ(kOk, CanonicalPath("/abs/path", out));
  EXPECT_STREQ("/abs/path", out.CStr());
  out.Assign("kept");
  EXPECT_EQ(kOk, CanonicalPath("", out));
  EXPECT_EQ(kOk, CanonicalPath(nullptr, out));
  EXPECT_STREQ("kept", out.CStr());

  // An existing path resolves links, "." and ".." through the real path.
  ASSERT_EQ(0, mkdir(Path("real").c_str(), 0755));
  ASSERT_EQ(0, symlink(Path("real").c_str(), Path("link").c_str()));
  char real[PATH_MAX];
  ASSERT_NE(nullptr, realpath(Path("real").c_str(), real));
  ASSERT_EQ(kOk, CanonicalizePath((Path("link") + "/./../link").c_str(), out));
  EXPECT_STREQ(real, out.CStr());
  // No fixed 1024-byte limit: a real path of 1500 bytes comes back whole.
  std::string deep = real;
  for (int i = 0; i < 10; ++i) {
    deep += "/" + std::string(150, 'a' + i);
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  }
  ASSERT_EQ(kOk, CanonicalizePath((deep + "/.").c_str(), out));
  EXPECT_EQ(deep, out.CStr());
  // A path that does not exist yet falls back to the absolute form.
  ASSERT_EQ(kOk, CanonicalizePath("missing-velquor-file", out));
  EXPECT_EQ(std::string(cwd) + "/missing-velquor-file", out.CStr());
}

TEST_F(FilePathsTest, AttributeFlagsAndSizes) {
  WriteFile("file", "12345");
  ASSERT_EQ(0, symlink(Path("file").c_str(), Path("link").c_str()));
  struct Case {
    const char* name;
    std::string path;
    bool noFollow;
    int flags;
    int64_t size;
  };
  const std::string linkTarget = Path("file");
  const Case cases[] = {
      {"file", Path("file"), false, 0, 5},
      {"directory", dir_, false, kFileAttrDirectory, 0},
      {"link followed", Path("link"), false, 0, 5},
      {"link itself", Path("link"), true, kFileAttrSymlink, static_cast<int64_t>(linkTarget.size())},
      {"missing", Path("missing"), false, kFileAttrNotWritable, 0},
      {"under a missing dir", "/nonexistent-velquor-dir/x", true, kFileAttrNotWritable, 0},
      {"under a file", Path("file/x"), false, kFileAttrNotWritable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.flags, GetFileAttributeFlags(c.path.c_str(), c.noFollow));
    EXPECT_EQ(c.size, GetFileSize(c.path.c_str(), c.noFollow));
  }
  EXPECT_EQ(kFileAttrNotWritable, GetFileAttributeFlags(nullptr, false));
}

TEST_F(FilePathsTest, MakeDirectory) {
  WriteFile("file", "x");
  EXPECT_EQ(0, MakeDirectory(Path("new").c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(Path("new").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0, MakeDirectory(Path("new").c_str()));  // already there
  EXPECT_EQ(EEXIST, MakeDirectory(Path("file").c_str()));  // a file is in the way: no success
  EXPECT_EQ(ENOENT, MakeDirectory(Path("missing/child").c_str()));
}

TEST_F(FilePathsTest, ListDirectory) {
  WriteFile("a", "");
  WriteFile("b c", "");
  ASSERT_EQ(0, mkdir(Path("sub").c_str(), 0755));
  PackedStringList list;
  list.AppendText("stale");
  ASSERT_EQ(kOk, ListDirectory(dir_.c_str(), list));
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a", "b c", "sub"}), names);

  ASSERT_EQ(kOk, ListDirectory(Path("missing").c_str(), list));
  EXPECT_EQ(0, list.Count());
}

}  // namespace
}  // namespace velquor
