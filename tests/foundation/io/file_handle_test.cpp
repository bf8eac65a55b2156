// FileHandle: open modes, result codes, exact and partial reads, writes and
// whole-file helpers against real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "file_test_dir.h"
#include "foundation/io/file_handle.h"

namespace velquor {
namespace {

using FileHandleTest = FileTestDir;

// The result codes of every open mode on the paths that fail. CI runs as root,
// so "cannot be written" uses paths that cannot exist rather than modes.
TEST_F(FileHandleTest, OpenResultCodes) {
  WriteFile("plain", "0123456789");
  const std::string missing = Path("missing");
  const std::string plain = Path("plain");
  const std::string underMissingDir = "/nonexistent-velquor-dir/sub/file";
  const std::string underFile = Path("plain/child");
  struct Case {
    const char* name;
    std::string path;
    // Captureless lambdas convert to this pointer type, so each row can name an open mode with its
    // offset and flags already fixed.
    int (*open)(FileHandle&, const char*);
    int expected;
  };
  auto read = [](FileHandle& f, const char* p) { return f.OpenForRead(p, 0); };
  auto readAt = [](FileHandle& f, const char* p) { return f.OpenForRead(p, -5); };
  auto write = [](FileHandle& f, const char* p) { return f.OpenForWrite(p, 0, true); };
  auto writeAt = [](FileHandle& f, const char* p) { return f.OpenForWrite(p, -1, false); };
  auto create = [](FileHandle& f, const char* p) { return f.CreateNew(p); };
  auto append = [](FileHandle& f, const char* p) { return f.OpenForAppend(p); };
  const Case cases[] = {
      {"read missing", missing, read, kFileCannotOpenForRead},
      {"read directory", dir_, read, kFileCannotOpenForRead},
      {"read empty path", "", read, kFileCannotOpenForRead},
      {"read bad offset", plain, readAt, kFileCannotPosition},
      {"read plain", plain, read, kOk},
      {"write directory", dir_, write, kFileCannotCreate},
      {"write under missing dir", underMissingDir, write, kFileCannotCreate},
      {"write under a file", underFile, write, kFileCannotCreate},
      {"write bad offset", plain, writeAt, kFileCannotPosition},
      {"create existing", plain, create, kFileCannotCreate},
      {"create under missing dir", underMissingDir, create, kFileCannotCreate},
      {"append under missing dir", underMissingDir, append, kFileCannotCreate},
      {"append directory", dir_, append, kFileCannotCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file;
    EXPECT_EQ(c.expected, c.open(file, c.path.c_str()));
    // A failed open must leave the handle closed, even for "read bad offset", where the file
    // itself can be opened and only the positioning fails.
    EXPECT_EQ(c.expected == kOk, file.IsOpen());
  }
  // This file was opened for writing at a bad offset and offered to CreateNew; neither failure may
  // truncate or change it.
  EXPECT_EQ("0123456789", ReadFile(plain));
}

TEST_F(FileHandleTest, FailedOpenClosesPreviousFile) {
  WriteFile("a", "abc");
  FileHandle file;
  ASSERT_EQ(kOk, file.OpenForRead(Path("a").c_str(), 0));
  // Kept for the probe below, where fcntl returns -1 for a closed number. No other file may be
  // opened and kept in between, since the system hands out the lowest free number and could reuse
  // this one.
  const int old = file.Descriptor();
  EXPECT_EQ(kFileCannotOpenForRead, file.OpenForRead(Path("missing").c_str(), 0));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(-1, fcntl(old, F_GETFD));  // the earlier descriptor was closed
}

TEST_F(FileHandleTest, OpenForWriteModes) {
  WriteFile("ten", "0123456789");
  FileHandle file;
  ASSERT_EQ(kOk, file.OpenForWrite(Path("ten").c_str(), 4, true));  // overwrite with an offset keeps the data
  EXPECT_EQ(4, file.Seek(0, SEEK_CUR));
  EXPECT_EQ(kOk, file.Write("xy", 2));
  file.Close();
  EXPECT_EQ("0123xy6789", ReadFile(Path("ten")));

  ASSERT_EQ(kOk, file.OpenForWrite(Path("ten").c_str(), 0, true));  // truncates
  file.Close();
  EXPECT_EQ("", ReadFile(Path("ten")));

  ASSERT_EQ(kOk, file.OpenForWrite(Path("new").c_str(), 4, false));  // created when missing
  EXPECT_EQ(kOk, file.Write("z", 1));
  file.Close();
  // The explicit length 5 is needed because the literal begins with zero bytes. Writing "z" at
  // offset 4 of a new file leaves a gap of four bytes that read back as zero.
  EXPECT_EQ(std::string("\0\0\0\0z", 5), ReadFile(Path("new")));
}

TEST_F(FileHandleTest, OpenForAppendAndCreateNew) {
  FileHandle file;
  ASSERT_EQ(kOk, file.OpenForAppend(Path("log").c_str()));  // creates
  EXPECT_EQ(kOk, file.Write("one", 3));
  // Reopened without a Close in between: the open itself lets go of the file still held.
  ASSERT_EQ(kOk, file.OpenForAppend(Path("log").c_str()));  // existing: at its end
  EXPECT_EQ(3, file.Seek(0, SEEK_CUR));
  EXPECT_EQ(kOk, file.Write("two", 3));
  file.Close();
  EXPECT_EQ("onetwo", ReadFile(Path("log")));

  ASSERT_EQ(kOk, file.CreateNew(Path("fresh").c_str()));
  EXPECT_EQ(kOk, file.Write("ab", 2));
  // Without going back to the start the read would begin at offset 2, the end of the file, and
  // find nothing.
  EXPECT_EQ(0, file.Seek(0, SEEK_SET));
  char buf[2];
  EXPECT_EQ(kOk, file.Read(buf, 2));  // opened for reading and writing
  EXPECT_EQ(kFileCannotCreate, file.CreateNew(Path("fresh").c_str()));
}

TEST_F(FileHandleTest, ReadsAndWritesCloseOnFailure) {
  WriteFile("sixty", std::string(60, 's'));
  FileHandle file;
  char buf[100];
  ASSERT_EQ(kOk, file.OpenForRead(Path("sixty").c_str(), 10));
  int got = -1;
  // Offset 10 leaves 50 of the 60 bytes. ReadSome returns kOk for them and again for 0 bytes at
  // the end, so a caller must look at got, not at the code, to see the end.
  EXPECT_EQ(kOk, file.ReadSome(buf, 100, got));
  EXPECT_EQ(50, got);
  EXPECT_EQ(kOk, file.ReadSome(buf, 100, got));
  EXPECT_EQ(0, got);  // the end

  ASSERT_EQ(kOk, file.OpenForRead(Path("sixty").c_str(), 0));
  EXPECT_EQ(kOk, file.Read(buf, 0));
  // Read wants all 100 bytes, so finding 60 is a failure, and the failure closes the file. The
  // calls below therefore meet a closed handle.
  EXPECT_EQ(kFileEndedEarly, file.Read(buf, 100));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(kFileNotOpen, file.Read(buf, 1));
  EXPECT_EQ(kFileNotOpen, file.ReadSome(buf, 1, got));
  EXPECT_EQ(kFileNotOpen, file.Write("x", 1));
  EXPECT_EQ(-1, file.Seek(0, SEEK_SET));
  EXPECT_EQ(-1, file.Size());

  // A descriptor opened read-only fails to write: 7, and the file is closed.
  ASSERT_EQ(kOk, file.OpenForRead(Path("sixty").c_str(), 0));
  EXPECT_EQ(kFileWriteFailed, file.Write("x", 1));
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileHandleTest, WholeFileHelpers) {
  // The length keeps the zero byte inside the string; together with the CR and LF it shows that
  // bytes pass through unchanged.
  const std::string bytes("a\0b\r\n", 5);
  EXPECT_EQ(kOk, FileHandle::WriteWholeFile(Path("w").c_str(), bytes.data(), 5));
  EXPECT_EQ(bytes, ReadFile(Path("w")));
  ByteString out;
  EXPECT_EQ(kOk, FileHandle::ReadWholeFile(Path("w").c_str(), out));
  EXPECT_EQ(bytes, std::string(out.Data(), out.Length()));
  // A null pointer is accepted with length 0 and empties the file. The read that follows must also
  // clear the 5 bytes out still holds.
  EXPECT_EQ(kOk, FileHandle::WriteWholeFile(Path("w").c_str(), nullptr, 0));
  EXPECT_EQ(kOk, FileHandle::ReadWholeFile(Path("w").c_str(), out));
  EXPECT_EQ(0, out.Length());

  EXPECT_EQ(kFileCannotOpenForRead, FileHandle::ReadWholeFile(Path("missing").c_str(), out));
  EXPECT_EQ(kFileCannotOpenForRead, FileHandle::ReadWholeFile(dir_.c_str(), out));
  EXPECT_EQ(kFileCannotCreate, FileHandle::WriteWholeFile("/nonexistent-velquor-dir/f", "x", 1));
  EXPECT_TRUE(FileHandle::Exists(Path("w").c_str()));
  EXPECT_FALSE(FileHandle::Exists(Path("missing").c_str()));
  EXPECT_FALSE(FileHandle::Exists(nullptr));
}

TEST_F(FileHandleTest, CreationModes) {
  // The mask is process-wide and applies when a file is created, so it is fixed at 022 for both
  // creations and then put back.
  const mode_t mask = umask(022);
  FileHandle file;
  ASSERT_EQ(kOk, file.CreateNew(Path("shared").c_str()));
  ASSERT_EQ(kOk, file.CreatePrivate(Path("private").c_str()));
  file.Close();
  umask(mask);
  struct stat st;
  ASSERT_EQ(0, stat(Path("shared").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
  ASSERT_EQ(0, stat(Path("private").c_str(), &st));
  // A mask of 022 removes only write permission from group and others, so their missing read
  // permission must come from the mode CreatePrivate asks for.
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // CreatePrivate never writes through a planted link, dangling or not.
  ASSERT_EQ(0, symlink(Path("target").c_str(), Path("link").c_str()));
  // The link's target does not exist, so a create that followed the link would make it. The
  // refusal and the absent target together show that nothing went through.
  EXPECT_EQ(kFileCannotCreate, file.CreatePrivate(Path("link").c_str()));
  EXPECT_EQ("<missing>", ReadFile(Path("target")));
}

}  // namespace
}  // namespace velquor
