// The codec streams: file parts and overwrite rules, text mode, memory and
// buffer limits, caller streams (a memory stream and the host's callback
// stream) and progress marks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/buffered_user_codec_stream.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "codec/streams/user_codec_stream.h"
#include "file_test_dir.h"
#include "foundation/io/data_stream_callback.h"
#include "foundation/io/memory_stream.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// There is no O_TRUNC or O_EXCL here: the stream's second constructor argument, 0 or 1, decides
// whether an existing file may be replaced.
constexpr int kWrite = O_WRONLY | O_CREAT;

// RecordMark appends here whatever its context, so a test must clear the list before it counts
// marks.
std::vector<int> g_marks;
void RecordMark(void*, int percent) { g_marks.push_back(percent); }

using CodecFileStreams = FileTestDir;

TEST_F(CodecFileStreams, TextModeFoldsLineEndsOnReadAndWidensOnWrite) {
  WriteFile("in.txt", "a\r\nb\r\n");
  for (int binary : {0, 1}) {
    FileCodecStream source(nullptr, 0, 1);
    ASSERT_EQ(0, source.Open(Path("in.txt").c_str(), O_RDONLY, binary, 0));
    char line[16];
    // The limit of 15 leaves the sixteenth byte for the closing NUL that the string comparison
    // needs. The count is taken after folding: 2 for "a" and LF, 3 when the CR is kept.
    ASSERT_EQ(binary ? 3 : 2, source.ReadLine(line, 15));
    EXPECT_EQ(binary ? "a\r\n" : "a\n", std::string(line));
    ASSERT_EQ(binary ? 3 : 2, source.ReadLine(line, 15));
    EXPECT_EQ(0, source.ReadLine(line, 15));
  }
  FileCodecStream sink(nullptr, 0, 1);
  ASSERT_EQ(0, sink.Open(Path("out.txt").c_str(), kWrite, 0, 0));
  ASSERT_EQ(0, sink.PutChar('x'));
  ASSERT_EQ(0, sink.PutChar('\n'));
  // Position counts bytes as written, so the widened LF counts twice: 1 + 2 = 3.
  EXPECT_EQ(3, sink.Position());
  ASSERT_EQ(0, sink.Close());
  EXPECT_EQ("x\r\n", ReadFile(Path("out.txt")));
}

TEST_F(CodecFileStreams, NumberedPartsAreWrittenAndReadBackAsOneSource) {
  int32_t counter = 0;
  {
    // The stream moves the caller's counter through the pointer. No Close is called here; leaving
    // the block must finish the second part before it is read below.
    FileCodecStream sink(&counter, 0, 1);
    ASSERT_EQ(0, sink.Open(Path("part??").c_str(), kWrite, 1, 0));
    EXPECT_EQ(Path("part00.B64"), sink.CurrentName());
    ASSERT_EQ(0, sink.WriteString("first\n", 6));
    ASSERT_EQ(0, sink.NextPart());
    EXPECT_EQ(1, counter);
    EXPECT_EQ(0, sink.Position());
    EXPECT_EQ(Path("part01.B64"), sink.CurrentName());
    ASSERT_EQ(0, sink.WriteString("second\n", 7));
  }
  EXPECT_EQ("first\n", ReadFile(Path("part00.B64")));
  EXPECT_EQ("second\n", ReadFile(Path("part01.B64")));

  // The source spans both parts: its size is their sum, lines cross over.
  counter = 0;
  FileCodecStream source(&counter, 0, 1);
  ASSERT_EQ(0, source.Open(Path("part??").c_str(), O_RDONLY, 1, 0));
  EXPECT_EQ(13, source.TotalSize());
  // Summing 6 + 7 bytes takes in part01 as well, yet the counter must still name the first part.
  EXPECT_EQ(0, counter);
  char line[32];
  ASSERT_EQ(6, source.ReadLine(line, 31));
  // part00 ends after six bytes, so this read moves on to part01 without a NextPart call. When no
  // further part exists, the next read gives a plain 0 and no error.
  ASSERT_EQ(7, source.ReadLine(line, 31));
  EXPECT_EQ("second\n", std::string(line));
  EXPECT_EQ(0, source.ReadLine(line, 31));
  EXPECT_EQ(0, source.Error());
}

TEST_F(CodecFileStreams, PartNamesFollowTheFormatAndTheRunOfMarks) {
  struct Case {
    const char* pattern;
    uint16_t format;
    const char* first;
  };
  // The number fills the run of marks, padded with zeros in the short runs and with spaces in the
  // run of ten. A numbered name takes its extension from the format, even in place of its own: 0
  // gives UUE, 1 and 14 give B64, 2 gives Q_P. Without marks the name stays as given, although a
  // counter is supplied.
  const Case cases[] = {
      {"out???.txt", 0, "out000.UUE"}, {"x?", 14, "x0.B64"}, {"y??????????", 1, "y         0.B64"}, {"q??", 2, "q00.Q_P"}, {"plain.txt", 0, "plain.txt"}};
  for (const Case& c : cases) {
    int32_t counter = 0;
    FileCodecStream sink(&counter, 0, c.format);
    ASSERT_EQ(0, sink.Open(Path(c.pattern).c_str(), kWrite, 1, 0)) << c.pattern;
    EXPECT_EQ(Path(c.first), sink.CurrentName());
  }
  // Without numbering there is no next part.
  FileCodecStream sink(nullptr, 1, 0);
  ASSERT_EQ(0, sink.Open(Path("single").c_str(), kWrite, 1, 0));
  EXPECT_EQ(kCodecNoMoreParts, sink.NextPart());
}

TEST_F(CodecFileStreams, ExistingFilesAreKeptUnlessOverwriteIsSet) {
  WriteFile("exists", "old");
  {
    FileCodecStream sink(nullptr, 0, 1);
    EXPECT_EQ(kCodecFileExists, sink.Open(Path("exists").c_str(), kWrite, 1, 0));
  }
  EXPECT_EQ("old", ReadFile(Path("exists")));
  {
    FileCodecStream sink(nullptr, 0, 1);
    EXPECT_EQ(0, sink.Open(Path("missing").c_str(), kWrite, 1, 0));
  }
  struct stat st;
  ASSERT_EQ(0, stat(Path("missing").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  {
    FileCodecStream sink(nullptr, 1, 1);
    ASSERT_EQ(0, sink.Open(Path("exists").c_str(), kWrite, 1, 0));
    sink.WriteString("new", 3);
  }
  EXPECT_EQ("new", ReadFile(Path("exists")));

  // A link planted under the name of the next part is not followed.
  WriteFile("victim", "keep");
  ASSERT_EQ(0, symlink(Path("victim").c_str(), Path("p01.B64").c_str()));
  int32_t counter = 0;
  FileCodecStream parts(&counter, 0, 1);
  ASSERT_EQ(0, parts.Open(Path("p??").c_str(), kWrite, 1, 0));
  // Part 0 opens as p00.B64 without trouble, so the refusal comes from the check made for the next
  // part. The link itself counts as an existing file.
  EXPECT_EQ(kCodecFileExists, parts.NextPart());
  EXPECT_EQ("keep", ReadFile(Path("victim")));
}

TEST_F(CodecFileStreams, OverwriteReplacesLinksInsteadOfFollowingThem) {
  WriteFile("victim", "keep");
  ASSERT_EQ(0, symlink(Path("victim").c_str(), Path("link").c_str()));
  // This target does not exist; writing through the link would create it, which is checked for
  // further down.
  ASSERT_EQ(0, symlink(Path("created-through-link").c_str(), Path("dangling").c_str()));
  ASSERT_EQ(0, symlink(Path("victim").c_str(), Path("q01.B64").c_str()));
  for (const char* name : {"link", "dangling"}) {
    FileCodecStream sink(nullptr, 1, 1);
    ASSERT_EQ(0, sink.Open(Path(name).c_str(), kWrite, 1, 0));
    sink.WriteString("new", 3);
    EXPECT_EQ(0, sink.Close());
    struct stat st;
    // lstat describes the name itself, where stat would follow a link and report its target.
    ASSERT_EQ(0, lstat(Path(name).c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(0600u, st.st_mode & 0777) << name;
    EXPECT_EQ("new", ReadFile(Path(name)));
  }
  int32_t counter = 0;
  FileCodecStream parts(&counter, 1, 1);
  ASSERT_EQ(0, parts.Open(Path("q??").c_str(), kWrite, 1, 0));
  parts.WriteString("part0", 5);
  ASSERT_EQ(0, parts.NextPart());
  parts.WriteString("part1", 5);
  EXPECT_EQ(0, parts.Close());
  EXPECT_EQ("part1", ReadFile(Path("q01.B64")));
  EXPECT_EQ("keep", ReadFile(Path("victim")));
  EXPECT_EQ("<missing>", ReadFile(Path("created-through-link")));
  // A directory in the way is not replaced; no stray file is left beside it.
  ASSERT_EQ(0, mkdir(Path("dir").c_str(), 0700));
  FileCodecStream sink(nullptr, 1, 1);
  EXPECT_EQ(kCodecCannotCreate, sink.Open(Path("dir").c_str(), kWrite, 1, 0));
  EXPECT_EQ("<missing>", ReadFile(Path("vqrtmp.t0")));
}

TEST_F(CodecFileStreams, OpenFailuresHaveTheirCodes) {
  FileCodecStream sink(nullptr, 0, 1);
  EXPECT_EQ(kCodecNameTooLong, sink.Open(std::string(1024, 'a').c_str(), kWrite, 1, 0));
  // The same stream is opened again after a failure, so a failed Open must leave it usable.
  EXPECT_EQ(kCodecCannotCreate, sink.Open(Path("no/such/dir").c_str(), kWrite, 1, 0));
  FileCodecStream source(nullptr, 0, 1);
  EXPECT_EQ(kCodecCannotOpenRead, source.Open(Path("absent").c_str(), O_RDONLY, 1, 0));
}

TEST(CodecMemoryStreams, FixedSinkFailsWithNineOnceFull) {
  char block[10];
  MemoryCodecStream sink(block, sizeof block);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(0, sink.PutChar('a' + i));
  EXPECT_EQ(kCodecSinkFull, sink.PutChar('k'));
  // TakeError hands over the stored error and clears it, so the second call gives 0.
  EXPECT_EQ(kCodecSinkFull, sink.TakeError());
  EXPECT_EQ(0, sink.TakeError());

  // In text mode an LF needs room for CR LF.
  char two[2];
  MemoryCodecStream text(two, 2);
  // The 0 in third place selects text mode. After the x one byte is left, and CR LF needs two.
  text.Open(nullptr, 0, 0, 0);
  ASSERT_EQ(0, text.PutChar('x'));
  EXPECT_EQ(kCodecSinkFull, text.PutChar('\n'));

  // A codec writing into a full block returns the sink's 9.
  const std::string input(100, 'z');
  MemoryCodecStream source(const_cast<char*>(input.data()), 100);
  char small[16];
  MemoryCodecStream full(small, sizeof small);
  EXPECT_EQ(kCodecSinkFull, CodecFunctions::Base64Encode(source, full, 0, 1, 1, 0));
  EXPECT_EQ(0, source.CompletionMark());
}

TEST(CodecMemoryStreams, LineReadsStopAfterLineFeedOrNul) {
  ByteString text;
  text.Assign("abc");
  BufferCodecStream buffer(text);
  char line[16];
  EXPECT_EQ(3, buffer.ReadLine(line, 15));
  EXPECT_EQ("abc", std::string(line));
  EXPECT_EQ(0, buffer.ReadLine(line, 15));

  const char block[] = {'a', '\n', 'b', '\0', 'c'};
  MemoryCodecStream memory(const_cast<char*>(block), sizeof block);
  // A NUL ends a line and is counted in it: the reads give a with LF, b with NUL, then c alone,
  // then 0 at the end.
  EXPECT_EQ(2, memory.ReadLine(line, 15));
  EXPECT_EQ(2, memory.ReadLine(line, 15));
  EXPECT_EQ(1, memory.ReadLine(line, 15));
  EXPECT_EQ(0, memory.ReadLine(line, 15));
}

TEST(CodecProgress, MarksFireInStepsUpToThePercentageRead) {
  const std::string input(200, 'x');
  for (uint16_t step : {25, 3}) {
    g_marks.clear();
    MemoryCodecStream source(const_cast<char*>(input.data()), 200, RecordMark, nullptr, step);
    char buffer[1023];
    // The block has no line feed, so one call reads all 200 bytes and has to report every step it
    // passes, not just the last.
    source.ReadLine(buffer, 1022);
    std::vector<int> expected;
    // Step 25 gives 0, 25, 50, 75 and 100; step 3 ends at 99, because 100 is no multiple of it.
    for (int m = 0; m <= 100; m += step) expected.push_back(m);
    EXPECT_EQ(expected, g_marks) << "step " << step;
  }
  // A sink built without progress never reports.
  g_marks.clear();
  ByteString out;
  BufferCodecStream sink(out);
  sink.WriteString("abc", 3);
  EXPECT_TRUE(g_marks.empty());
}

// A host stream served through the sink, as the exported interface installs it.
struct HostStream {
  std::string data;
  size_t position = 0;
  std::string written;
  bool failReads = false;
};

// Plays the host: context is the HostStream, argv[1] the buffer and lens[1] its size. It returns 0
// for success and 1 for a failed read; ids it does not handle succeed with no effect.
int HostSink(void* context, int id, int, void** argv, int* lens) {
  HostStream* h = static_cast<HostStream*>(context);
  switch (id) {
    case kStreamRead: {
      if (h->failReads) return 1;
      // The position never passes the end, so the subtraction cannot wrap. At the end n is 0 and
      // the call still succeeds, which is how the end of the data differs from a failure. lens[1]
      // carries the room in and the count out.
      const size_t n = std::min(static_cast<size_t>(lens[1]), h->data.size() - h->position);
      memcpy(argv[1], h->data.data() + h->position, n);
      h->position += n;
      lens[1] = static_cast<int>(n);
      return 0;
    }
    case kStreamWrite:
      h->written.append(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
      return 0;
    case kStreamLength:
      *static_cast<int64_t*>(argv[1]) = static_cast<int64_t>(h->data.size());
      return 0;
    default:
      return 0;
  }
}

TEST(CodecCallerStreams, CodecsRunBetweenHostAndMemoryStreams) {
  HostStream host;
  host.data = "QUJD\r\nREVG\r\n";
  CallbackDataStream in(HostSink, &host, 2);
  MemoryStream out;
  {
    UserCodecStream source(&in, false);
    UserCodecStream sink(&out, false);
    EXPECT_EQ(12, source.TotalSize());
    EXPECT_EQ(0, CodecFunctions::Base64Decode(source, sink, 1, 0));
  }
  EXPECT_EQ("ABCDEF", Str(out.Data()));

  // Encoding into the host's stream, read ahead in blocks from a memory stream.
  MemoryStream text;
  text.Write("foobar", 6);
  text.Seek(0, 0);
  HostStream target;
  CallbackDataStream hostOut(HostSink, &target, 2);
  BufferedUserCodecStream source(&text, false);
  UserCodecStream sink(&hostOut, false);
  EXPECT_EQ(0, CodecFunctions::Base32Encode(source, sink, 0, 0));
  // Six bytes are 48 bits, which take ten characters of 5 bits; six "=" fill the output up to 16.
  EXPECT_EQ("MZXW6YTBOI======", target.written);
}

TEST(CodecCallerStreams, HostReadFailureIsAnErrorNotTheEnd) {
  HostStream host;
  // These are valid hexadecimal digits, so an error can come only from the read. Taking the failed
  // read for the end would hide the lost data from the caller.
  host.data = "414243";
  host.failReads = true;
  CallbackDataStream in(HostSink, &host, 2);
  for (int buffered : {0, 1}) {
    ByteString out;
    BufferCodecStream sink(out);
    int rc;
    if (buffered) {
      BufferedUserCodecStream source(&in, false);
      rc = CodecFunctions::HexDecode(source, sink);
    } else {
      UserCodecStream source(&in, false);
      rc = CodecFunctions::HexDecode(source, sink);
    }
    EXPECT_EQ(kCodecReadFailed, rc) << "buffered " << buffered;
  }
}

TEST(CodecCallerStreams, BufferedStreamServesLinesAcrossBlocks) {
  MemoryStream in;
  std::string data;
  for (int i = 0; i < 1000; ++i) data += "line " + std::to_string(i) + "\n";
  in.Write(data.data(), static_cast<int>(data.size()));
  in.Seek(0, 0);
  BufferedUserCodecStream source(&in, false);
  // This stream only reads and has no parts. The refused calls must not move it: the loop below
  // still expects the first byte.
  EXPECT_EQ(kCodecNotAvailable, source.PutChar('x'));
  EXPECT_EQ(kCodecNotAvailable, source.NextPart());
  std::string back;
  char line[1024];
  // The lines are at most 9 bytes long, so the limit never splits one. A negative result would end
  // the loop too, and the comparison would then show the missing text.
  for (int n; (n = source.ReadLine(line, 1022)) > 0;) back.append(line, static_cast<size_t>(n));
  EXPECT_EQ(data, back);
}

}  // namespace
}  // namespace velquor
