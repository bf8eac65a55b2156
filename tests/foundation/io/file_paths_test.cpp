// Paths and directories: joining (plain and confined), canonical and absolute
// forms, attribute flags, sizes, directory creation and listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_test_dir.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/file_paths.h"
#include "foundation/io/temp_file.h"
#include "foundation/strings/packed_string_list.h"
#include "platform/platform_paths.h"

namespace velquor {
namespace {

class FilePathsTest : public FileTestDir {
 protected:
  // root/ with real.txt and sub/, outside/ with secret.txt, and the links
  // root/linkdir -> ../outside, root/leak.txt -> ../outside/secret.txt,
  // root/alias.txt -> real.txt and root/sub/up -> ..
  void MakeRootWithLinks() {
    ASSERT_EQ(mkdir(Path("root").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("root/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
    WriteFile("root/real.txt", "in");
    WriteFile("outside/secret.txt", "out");
    ASSERT_EQ(symlink("../outside", Path("root/linkdir").c_str()), 0);
    ASSERT_EQ(symlink("../outside/secret.txt", Path("root/leak.txt").c_str()), 0);
    ASSERT_EQ(symlink("real.txt", Path("root/alias.txt").c_str()), 0);
    ASSERT_EQ(symlink("..", Path("root/sub/up").c_str()), 0);
  }
};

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
  ASSERT_NO_FATAL_FAILURE(MakeRootWithLinks());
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

// Opens beneath a root, the way the kernel's beneath resolution and the
// component walk do them: the name and the links on its way never lead out
// of the root, and a write never goes through a link as the name's last
// part; a link that stays inside serves a read where the kernel resolves
// it, and is refused by the walk, which follows none.
TEST_F(FilePathsTest, OpensBeneathARootStayInIt) {
  ASSERT_NO_FATAL_FAILURE(MakeRootWithLinks());
  WriteFile("root/sub/file.txt", "in sub");
  enum Op { kRead, kOverwrite, kCreate, kReplace };
  struct Case {
    const char* name;
    Op op;
    bool kernel, walk;  // opened, by each way
  };
  const Case cases[] = {
      {"real.txt", kRead, true, true},
      {"sub/file.txt", kRead, true, true},
      {"alias.txt", kRead, true, false},
      {"sub/up/real.txt", kRead, true, false},
      {"linkdir/secret.txt", kRead, false, false},
      {"leak.txt", kRead, false, false},
      {"../outside/secret.txt", kRead, false, false},
      {"sub/../../outside/secret.txt", kRead, false, false},
      {"alias.txt", kOverwrite, false, false},
      {"leak.txt", kOverwrite, false, false},
      {"linkdir/new.txt", kOverwrite, false, false},
      {"sub/new.txt", kOverwrite, true, true},
      {"linkdir/new.txt", kCreate, false, false},
      {"created.txt", kCreate, true, true},
      {"linkdir/new.txt", kReplace, false, false},
      {"sub/up/replaced.txt", kReplace, true, false},
      {"sub/replaced.txt", kReplace, true, true},
  };
  const std::string root = Path("root");
  const std::string absolute = Path("outside/secret.txt");
  for (const bool walk : {false, true}) {
    platform::SetBeneathWalkOnly(walk);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(walk ? "walk: " : "kernel: ") + c.name + " op " + std::to_string(c.op));
      FileHandle file;
      ReplacementFile replacement;
      int rc = -1;
      switch (c.op) {
        case kRead: rc = file.OpenForRead(c.name, 0, root.c_str()); break;
        case kOverwrite: rc = file.OpenForWrite(c.name, 0, true, root.c_str()); break;
        case kCreate: rc = file.CreateNew(c.name, root.c_str()); break;
        case kReplace:
          rc = replacement.Open(c.name, root.c_str());
          if (rc == 0) {
            EXPECT_EQ(replacement.File().Write("new", 3), 0);
            EXPECT_EQ(replacement.Commit(), 0);
          }
          break;
      }
      EXPECT_EQ(rc == 0, walk ? c.walk : c.kernel) << rc;
      if (rc == 0 && c.op == kRead) {
        char text[8] = {};
        int got = 0;
        EXPECT_EQ(file.ReadSome(text, sizeof text - 1, got), 0);
        EXPECT_EQ(std::string(text), std::string(c.name) == "sub/file.txt" ? "in sub" : "in");
      }
      if (rc == 0 && c.op != kRead) unlink((root + "/" + c.name).c_str());
    }
    FileHandle file;
    EXPECT_NE(file.OpenForRead(absolute.c_str(), 0, root.c_str()), 0);
    EXPECT_EQ(ReadFile(absolute), "out");
  }
  platform::SetBeneathWalkOnly(false);
  PackedStringList outside;
  ASSERT_EQ(ListDirectory(Path("outside").c_str(), outside), 0);
  ASSERT_EQ(outside.Count(), 1);
  EXPECT_STREQ(outside.GetItem(0), "secret.txt");
}

// The fault the opens beneath close: a name checked by the confined join
// and opened by its path afterwards follows a link swapped in between (here
// the directory on its way); opened beneath the root it does not.
TEST_F(FilePathsTest, ALinkSwappedInAfterTheCheckLeadsNowhereOut) {
  ASSERT_EQ(mkdir(Path("root").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("root/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
  WriteFile("root/sub/file.txt", "in");
  WriteFile("outside/file.txt", "out");
  ByteString joined;
  ASSERT_EQ(JoinConfinedPath(Path("root").c_str(), "sub/file.txt", joined), 0);
  ASSERT_EQ(rename(Path("root/sub").c_str(), Path("root/moved").c_str()), 0);
  ASSERT_EQ(symlink("../outside", Path("root/sub").c_str()), 0);
  ByteString leaked;
  ASSERT_EQ(FileHandle::ReadWholeFile(joined.CStr(), leaked), 0);
  EXPECT_STREQ(leaked.CStr(), "out");
  for (const bool walk : {false, true}) {
    platform::SetBeneathWalkOnly(walk);
    FileHandle beneath;
    EXPECT_NE(beneath.OpenForRead("sub/file.txt", 0, Path("root").c_str()), 0) << (walk ? "walk" : "kernel");
    EXPECT_NE(beneath.OpenForWrite("sub/file.txt", 0, true, Path("root").c_str()), 0) << (walk ? "walk" : "kernel");
    ReplacementFile replacement;
    EXPECT_NE(replacement.Open("sub/file.txt", Path("root").c_str()), 0) << (walk ? "walk" : "kernel");
  }
  platform::SetBeneathWalkOnly(false);
  EXPECT_EQ(ReadFile(Path("outside/file.txt")), "out");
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
