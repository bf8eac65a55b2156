// Temporary files: the name pattern, atomic private creation, TMPDIR, planted
// links, names that do not fit and exhaustion of the counter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_test_dir.h"
#include "foundation/io/temp_file.h"

namespace velquor {
namespace {

// Sets or clears TMPDIR for one test and restores it afterwards.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const char* value) {
    const char* old = getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value == nullptr) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", value, 1);
    }
  }
  ~ScopedTmpdir() {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

using TempFileTest = FileTestDir;

TEST_F(TempFileTest, NamesCountUpAndFilesArePrivate) {
  const mode_t mask = umask(0);
  char name[1024];
  ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, "abc", dir_.c_str(), 0));
  EXPECT_EQ(Path("vqrtmpabc.t0"), name);
  ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, "abc", (dir_ + "/").c_str(), 0));
  EXPECT_EQ(Path("vqrtmpabc.t1"), name);  // t0 was created by the first call
  umask(mask);
  struct stat st;
  ASSERT_EQ(0, lstat(name, &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777);  // even with umask 0

  FileHandle file;
  ByteString path;
  ASSERT_EQ(kOk, CreateTempFile(file, path, "mim1", dir_.c_str()));
  EXPECT_EQ(Path("vqrtmpmim1.t0"), path.CStr());
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(kOk, file.Write("spool", 5));
  file.Close();
  EXPECT_EQ("spool", ReadFile(path.CStr()));
}

TEST_F(TempFileTest, HonoursTmpdir) {
  char name[1024];
  {
    ScopedTmpdir tmpdir(dir_.c_str());
    ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, "tmp", "", 0));
    EXPECT_EQ(Path("vqrtmptmp.t0"), name);
    ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, "tmp", nullptr, 0));
    EXPECT_EQ(Path("vqrtmptmp.t1"), name);
  }
  {
    ScopedTmpdir tmpdir("");  // empty: the default directory
    std::string prefix = "vq" + std::to_string(getpid());
    ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, prefix.c_str(), "", 0));
    EXPECT_EQ("/tmp/vqrtmp" + prefix + ".t0", name);
    unlink(name);
  }
}

// A link planted under the next name is skipped, never written through.
TEST_F(TempFileTest, PlantedLinkIsSkipped) {
  ASSERT_EQ(0, symlink(Path("victim").c_str(), Path("vqrtmpwup.t0").c_str()));
  WriteFile("vqrtmpwup.t1", "taken");
  char name[1024];
  ASSERT_EQ(kOk, MakeTempFileName(name, sizeof name, "wup", dir_.c_str(), 0));
  EXPECT_EQ(Path("vqrtmpwup.t2"), name);
  EXPECT_EQ("<missing>", ReadFile(Path("victim")));
  EXPECT_EQ("taken", ReadFile(Path("vqrtmpwup.t1")));
}

TEST_F(TempFileTest, Failures) {
  char name[1024] = "stale";
  EXPECT_EQ(kFileCannotCreate, MakeTempFileName(name, sizeof name, "x", "/nonexistent-velquor-dir", 0));
  EXPECT_STREQ("", name);
  EXPECT_EQ(kFileCannotCreate, MakeTempFileName(name, sizeof name, "../x", dir_.c_str(), 0));
  EXPECT_EQ(kFileCannotCreate, MakeTempFileName(nullptr, 0, "x", dir_.c_str(), 0));

  // The out buffer must take the longest name (".t270f"); nothing is created otherwise.
  const std::string longest = Path("vqrtmpfml.t270f");
  std::string small(longest.size(), '?');
  EXPECT_EQ(kFileCannotCreate, MakeTempFileName(&small[0], static_cast<int>(longest.size()), "fml", dir_.c_str(), 0));
  EXPECT_EQ('\0', small[0]);
  EXPECT_EQ("<missing>", ReadFile(Path("vqrtmpfml.t0")));
  std::string fits(longest.size() + 1, '?');
  EXPECT_EQ(kOk, MakeTempFileName(&fits[0], static_cast<int>(fits.size()), "fml", dir_.c_str(), 0));
  EXPECT_EQ(Path("vqrtmpfml.t0"), fits.c_str());
}

TEST_F(TempFileTest, AllNamesTaken) {
  for (int i = 0; i < 10000; ++i) {
    char n[32];
    snprintf(n, sizeof n, "vqrtmpq.t%x", i);
    FILE* f = fopen(Path(n).c_str(), "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
  }
  char name[1024];
  EXPECT_EQ(kTempNamesExhausted, MakeTempFileName(name, sizeof name, "q", dir_.c_str(), 0));
}

}  // namespace
}  // namespace velquor
