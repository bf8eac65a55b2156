// Memory, forwarding and file-or-user streams, and the data source: reads,
// writes and seeks, and failing or unseekable streams reported as failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_test_dir.h"
#include "foundation/io/data_source.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/io/forwarding_data_stream.h"
#include "foundation/io/memory_stream.h"

namespace velquor {
namespace {

std::string Contents(const MemoryStream& s) { return std::string(s.Data().Data(), s.Data().Length()); }

// A host stream scripted per call: each read hands out at most `chunk` bytes,
// `failAfter` reads succeed before reads fail, and it may refuse to seek or
// to tell its length; writes take at most `chunk` bytes, or are refused with
// `writeResult`.
class ScriptedStream : public DataStream {
 public:
  explicit ScriptedStream(std::string data) : data_(std::move(data)) {}
  int Read(void* buffer, int count) override {
    // With failAfter 1 the first read compares 0 and goes on, while the second compares 1 and
    // returns -1. The default of -1 switches failing off.
    if (failAfter >= 0 && reads++ >= failAfter) return -1;
    // Once data_ is used up the third operand is 0, so the read returns 0, the sign for the end.
    // With "abc" and chunk 2, successive large reads give 2, 1 and 0.
    const int n = std::min<int>({count, chunk, static_cast<int>(data_.size() - pos_)});
    memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    // Only n bytes were copied; overReport raises the claim alone. With "abc", chunk 2 and
    // overReport 5, a request for 8 returns 7, which still fits, but a next request for the 1 byte
    // left returns 6.
    return n + overReport;
  }
  int Write(const void* buffer, int count) override {
    if (refuseWrites) return writeResult;
    const int n = std::min(count, chunk);
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    return n;
  }
  int Close() override { return ++closes; }
  int64_t GetLength() override { return knowsLength ? static_cast<int64_t>(data_.size()) : -1; }
  // Echoes the offset without moving pos_ or looking at whence, so a seek here does not change
  // what later reads deliver.
  int64_t Seek(int64_t offset, int) override { return seekable ? offset : -1; }

  int chunk = 1 << 20;
  int failAfter = -1;
  int reads = 0;
  int overReport = 0;
  bool refuseWrites = false;
  int writeResult = 0;
  bool knowsLength = true;
  bool seekable = true;
  int closes = 0;
  std::string written;

 private:
  std::string data_;
  size_t pos_ = 0;
};

TEST(MemoryStreamTest, ReadWriteSeek) {
  MemoryStream s;
  EXPECT_EQ(4, s.Write("abcd", 4));
  EXPECT_EQ(3, s.Seek(3, 0));
  EXPECT_EQ(5, s.Write("12345", 5));  // overwrites one byte, appends four
  EXPECT_EQ("abc12345", Contents(s));
  EXPECT_EQ(8, s.Position());
  EXPECT_EQ(8, s.GetLength());
  // Whence 2 subtracts the offset, 8 - 1 = 7, where lseek with SEEK_END would add it.
  EXPECT_EQ(7, s.Seek(1, 2));  // counted back from the end
  EXPECT_EQ(-1, s.Seek(-1, 0));
  EXPECT_EQ(7, s.Position());
  // Positions beyond the end are refused: 7 + 2 here and 8 - (-1) on the next line both give 9 in
  // a stream of 8 bytes.
  EXPECT_EQ(-1, s.Seek(2, 1));
  EXPECT_EQ(-1, s.Seek(-1, 2));
  EXPECT_EQ(7, s.Seek(123, 9));  // another whence: the position
  EXPECT_EQ(5, s.Seek(-2, 1));

  char buf[8];
  EXPECT_EQ(3, s.Read(buf, 8));
  EXPECT_EQ("345", std::string(buf, 3));
  EXPECT_EQ(0, s.Read(buf, 8));  // the end
  EXPECT_EQ(0, s.Read(buf, 0));
  EXPECT_EQ(0, s.Write("x", 0));
  EXPECT_EQ(0, s.Close());
  // Close keeps the contents and leaves the stream usable: it can be rewound and read again.
  EXPECT_EQ(0, s.Seek(0, 0));
  EXPECT_EQ(2, s.Read(buf, 2));
}

TEST(ForwardingDataStreamTest, WindowFromBaseOffset) {
  MemoryStream inner;
  const std::string bytes(150, 'z');
  inner.Write(bytes.data(), 150);
  // The window starts at byte 100 of 150, so its length is 50 and its position 0 is the inner
  // stream's 100.
  ForwardingDataStream window(&inner, 100);
  EXPECT_EQ(50, window.GetLength());
  EXPECT_EQ(0, window.Seek(0, 0));
  EXPECT_EQ(100, inner.Position());
  EXPECT_EQ(10, window.Seek(10, 1));
  // -200 + 100 is -100, which the inner stream refuses with -1. Taking the base off that result
  // too would give -101, so a failure has to skip the translation.
  EXPECT_EQ(-1, window.Seek(-200, 0));  // the inner failure stays a failure
  EXPECT_TRUE(window.CanSeek());
  // Close also detaches: the inner stream and the base are reset, which sets up the checks further
  // down.
  EXPECT_EQ(0, window.Close());
  EXPECT_EQ(nullptr, window.Inner());
  EXPECT_EQ(0, window.BaseOffset());

  // Without an inner stream: 0 everywhere, queries false then true.
  char buf[4];
  EXPECT_EQ(0, window.Read(buf, 4));
  EXPECT_EQ(0, window.Write("a", 1));
  EXPECT_EQ(0, window.GetLength());
  EXPECT_EQ(0, window.Seek(5, 0));
  EXPECT_FALSE(window.IsNonBlocking());
  EXPECT_TRUE(window.CanRead() && window.CanWrite() && window.CanSeek());
}

TEST(FileOrUserStreamTest, UserStreamReadsAndWrites) {
  ScriptedStream host("abcdefghij");
  host.chunk = 3;  // the exact read must collect several partial reads
  FileOrUserStream target;
  target.SetUserStream(&host, false);
  int64_t length = 0;
  EXPECT_EQ(kOk, target.QueryLength(length));
  EXPECT_EQ(10, length);
  char buf[16];
  EXPECT_EQ(kOk, target.ReadExact(buf, 7));
  EXPECT_EQ("abcdefg", std::string(buf, 7));
  int got = -1;
  // ReadSome may deliver less than asked without an error: 3 of 16 here, then kOk with 0 at the
  // end, where ReadExact would report kFileEndedEarly.
  EXPECT_EQ(kOk, target.ReadSome(buf, 16, got));
  EXPECT_EQ(3, got);
  EXPECT_EQ(kOk, target.ReadSome(buf, 16, got));
  EXPECT_EQ(0, got);  // the end
  EXPECT_EQ(kOk, target.WriteAll("0123456", 7));
  EXPECT_EQ("0123456", host.written);
  EXPECT_EQ(kOk, target.ReadExact(buf, 0));
  EXPECT_EQ(kOk, target.WriteAll(buf, 0));
  EXPECT_EQ(4, target.Seek(4, 0));
  // Close with closeUserStream off leaves the host's stream open.
  target.Close();
  EXPECT_EQ(0, host.closes);
  EXPECT_FALSE(target.HasTarget());
}

// Failure and the end of the data are told apart, and both close the target.
TEST(FileOrUserStreamTest, FailuresAreNotTheEnd) {
  struct Case {
    const char* name;
    int failAfter;
    int overReport;
    bool knowsLength;
    int lengthCode;
    int readCode;
  };
  // The last two columns are the expected codes. The host holds 3 bytes in chunks of 2, so "ends
  // early" sees reads of 2, 1 and 0, while "fails midway" sees 2 and then -1.
  const Case cases[] = {
      {"ends early", -1, 0, true, kOk, kFileEndedEarly},
      {"fails at once", 0, 0, true, kOk, kFileReadFailed},
      {"fails midway", 1, 0, true, kOk, kFileReadFailed},
      {"claims too much", -1, 5, true, kOk, kFileReadFailed},
      {"unknown length", -1, 0, false, kFileReadFailed, kFileEndedEarly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedStream host("abc");
    host.chunk = 2;
    host.failAfter = c.failAfter;
    host.overReport = c.overReport;
    host.knowsLength = c.knowsLength;
    FileOrUserStream target;
    target.SetUserStream(&host, true);
    int64_t length = 99;
    // With an unknown length this fails, yet ReadExact below still reaches the host and reports
    // kFileEndedEarly, so a failed length query must leave the target attached.
    EXPECT_EQ(c.lengthCode, target.QueryLength(length));
    char buf[8];
    EXPECT_EQ(c.readCode, target.ReadExact(buf, 8));
    EXPECT_EQ(1, host.closes);
    EXPECT_FALSE(target.HasTarget());
  }

  ScriptedStream host("abc");
  FileOrUserStream target;
  target.SetUserStream(&host, true);
  int got = 0;
  host.failAfter = 0;
  // Unlike ReadExact above, a failed ReadSome keeps the target, and so do the failed writes below:
  // a detached target would answer kFileNotOpen. The host is closed only by the explicit Close.
  EXPECT_EQ(kFileReadFailed, target.ReadSome(reinterpret_cast<char*>(&got), 1, got));
  host.refuseWrites = true;
  for (int result : {-1, 0}) {  // a failure, and a stream that takes nothing
    host.writeResult = result;
    EXPECT_EQ(kFileWriteFailed, target.WriteAll("abc", 3));
  }
  host.seekable = false;
  EXPECT_EQ(-1, target.Seek(0, 0));
  target.Close();
  EXPECT_EQ(1, host.closes);
}

// Without a target the transfers and the length query report kFileNotOpen, whereas Seek and
// GetLength answer a plain 0, so a 0 from those two does not prove that a target exists.
TEST(FileOrUserStreamTest, NoTarget) {
  FileOrUserStream target;
  char buf[4];
  int got = 7;
  int64_t length = 7;
  EXPECT_EQ(kFileNotOpen, target.ReadExact(buf, 4));
  EXPECT_EQ(kFileNotOpen, target.ReadSome(buf, 4, got));
  EXPECT_EQ(kFileNotOpen, target.WriteAll(buf, 4));
  EXPECT_EQ(kFileNotOpen, target.QueryLength(length));
  EXPECT_EQ(0, target.Seek(3, 0));
  EXPECT_EQ(0, target.GetLength());
  target.Close();
}

using FileOrUserStreamFileTest = FileTestDir;

TEST_F(FileOrUserStreamFileTest, FileTarget) {
  WriteFile("in", "0123456789");
  FileHandle file;
  ASSERT_EQ(kOk, file.OpenForRead(Path("in").c_str(), 0));
  ScriptedStream unused("");
  FileOrUserStream target;
  target.SetUserStream(&unused, true);
  target.SetFile(&file);  // the file wins
  int64_t length = 0;
  EXPECT_EQ(kOk, target.QueryLength(length));
  EXPECT_EQ(10, length);
  EXPECT_EQ(6, target.Seek(6, SEEK_SET));
  char buf[8];
  EXPECT_EQ(kOk, target.ReadExact(buf, 2));
  EXPECT_EQ("67", std::string(buf, 2));
  // Two bytes, "8" and "9", are left for a request of 8. The early end closes the caller's own
  // FileHandle, not just the target's link to it.
  EXPECT_EQ(kFileEndedEarly, target.ReadExact(buf, 8));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(0, unused.reads);

  ASSERT_EQ(kOk, file.OpenForWrite(Path("out").c_str(), 0, true));
  FileOrUserStream out;
  out.SetFile(&file);
  EXPECT_EQ(kOk, out.WriteAll("xyz", 3));
  out.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(nullptr, out.File());
  EXPECT_EQ("xyz", ReadFile(Path("out")));
}

TEST(DataSourceTest, FileNameAndLiteralBytes) {
  DataSource source;
  EXPECT_EQ(kOk, source.SetFileName("/tmp/body"));
  EXPECT_STREQ("/tmp/body", source.fileName.CStr());
  EXPECT_EQ(0, source.kind);

  DataSource copy;
  copy.bytes.Assign("old");
  EXPECT_EQ(kOk, copy.CopyFileSource(source));
  EXPECT_STREQ("/tmp/body", copy.fileName.CStr());
  EXPECT_EQ(0, copy.bytes.Length());

  DataSource literal;
  literal.bytes.Assign("{}");
  literal.kind = 1;
  // A source of kind 1 carries literal bytes instead of a file name, so the copy fails. The
  // failure also empties the destination: its earlier "/tmp/body" is gone.
  EXPECT_EQ(kFailed, copy.CopyFileSource(literal));
  EXPECT_EQ(0, copy.fileName.Length());
  EXPECT_EQ(0, copy.kind);

  EXPECT_EQ(kOk, copy.CopyFileSource(copy));
  EXPECT_EQ(kOk, source.SetFileName(nullptr));
  EXPECT_EQ(0, source.fileName.Length());
  literal.Clear();
  EXPECT_EQ(0, literal.bytes.Length());
  EXPECT_EQ(0, literal.kind);
}

}  // namespace
}  // namespace velquor
