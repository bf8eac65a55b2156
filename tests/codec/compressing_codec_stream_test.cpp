// The compressing codec streams: gzip, zlib and raw framing by format, the
// 65536-byte drain of the decompressing sink, an empty inner source, a file
// compressed through the stream and read by gzip, and a cut-short stream
// reported at Close.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>

#include <string>

#include "codec/streams/buffer_codec_stream.h"
#include "codec/streams/compressing_codec_stream.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "file_test_dir.h"
#include "codec_test_util.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

// Runs data through a compressing source, which compresses while it is read, and a decompressing
// sink, which expands what is written to it. The helpers read a source to its end, and the tests
// send the result back through the sink or to zlib and gzip. Both wrappers are handed an inner
// stream made with new, which the tests neither close nor delete themselves. The sink may hold
// input back, so its output is complete, and errors are certain to have shown, after Close.
std::string ReadAll(CodecStream& source) {
  std::string out;
  char buffer[10000];
  for (int n; (n = source.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

std::string CompressThroughStream(const std::string& data, int format) {
  CompressingCodecStream source(new MemoryCodecStream(const_cast<char*>(data.data()), static_cast<int64_t>(data.size())),
                                format);
  return ReadAll(source);
}

TEST(CompressingCodecStreams, FormatChoosesTheFraming) {
  const std::string data = codec_test::PseudoRandom(150000, 1, 50);
  struct Case {
    int format;
    std::string start;
  };
  // Raw deflate has no signature, so formats 1 and 0 compare an empty start, which always matches,
  // and are really tested by the round trip below.
  const Case cases[] = {{3, "\x1f\x8b"}, {2, "\x78\x9c"}, {1, ""}, {0, ""}};
  for (const Case& c : cases) {
    const std::string compressed = CompressThroughStream(data, c.format);
    EXPECT_EQ(c.start, compressed.substr(0, c.start.size())) << c.format;
    // The sink writes straight into this buffer, so it is declared outside the block and outlives
    // the sink.
    ByteString back;
    {
      DecompressingCodecStream sink(new BufferCodecStream(back), c.format);
      ASSERT_EQ(0, sink.WriteString(compressed.data(), static_cast<int>(compressed.size())));
      ASSERT_EQ(0, sink.Close());
    }
    EXPECT_TRUE(Str(back) == data) << c.format;
  }
  // zlib itself reads the zlib framing.
  const std::string z = CompressThroughStream(data, 2);
  std::string out(data.size(), '\0');
  // On entry n is the room in out, on return the length written. Success also means that zlib
  // found the Adler-32 in the trailer correct.
  uLongf n = static_cast<uLongf>(out.size());
  ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())));
  EXPECT_TRUE(out == data);
}

TEST(CompressingCodecStreams, EmptySourceGivesAnEmptyStream) {
  const std::string empty;
  const std::string gz = CompressThroughStream(empty, 3);
  // The 20 bytes are a 10-byte header, the 2-byte empty deflate stream and an 8-byte trailer. The
  // trailer therefore starts at 12, and both the CRC-32 and the length of no data are zero.
  EXPECT_EQ(20u, gz.size());
  EXPECT_EQ(std::string(8, '\0'), gz.substr(12));
  EXPECT_EQ(std::string("\x03\x00", 2), CompressThroughStream(empty, 1));
  CompressingCodecStream source(new MemoryCodecStream(nullptr, 0), 2);
  char b[16];
  EXPECT_EQ(8, source.Read(b, sizeof b));  // 78 9C, 03 00, Adler-32 of nothing
  // Once the trailer has been delivered, further reads give 0 rather than a second stream.
  EXPECT_EQ(0, source.Read(b, sizeof b));
}

TEST(CompressingCodecStreams, DecompressingSinkDrainsIn64KBlocks) {
  ByteString back;
  DecompressingCodecStream sink(new BufferCodecStream(back), 1);
  const std::string raw = CompressThroughStream(codec_test::PseudoRandom(200000, 9, 50), 1);
  // The next call reads 70000 bytes of raw, so a shorter stream has to stop the test here.
  ASSERT_GT(raw.size(), 70000u);
  ASSERT_EQ(0, sink.WriteString(raw.data(), 70000));
  // One full block has been decoded and 70000 - 65536 = 4464 bytes wait for more input or for
  // Close.
  EXPECT_EQ(70000 - 65536, sink.PendingLength());
  EXPECT_GT(back.Length(), 0);
  ASSERT_EQ(0, sink.WriteString(raw.data() + 70000, static_cast<int>(raw.size()) - 70000));
  ASSERT_EQ(0, sink.Close());
  EXPECT_TRUE(Str(back) == codec_test::PseudoRandom(200000, 9, 50));
}

TEST(CompressingCodecStreams, CutShortOrCorruptInputFailsAtTheLatestOnClose) {
  const std::string gz = CompressThroughStream(codec_test::PseudoRandom(100000, 2, 50), 3);
  ByteString back;
  DecompressingCodecStream truncated(new BufferCodecStream(back), 3);
  // The deflate data and 3 of the 8 trailer bytes arrive. That may still be a stream in progress,
  // so the write succeeds and Close reports the missing rest.
  ASSERT_EQ(0, truncated.WriteString(gz.data(), static_cast<int>(gz.size()) - 5));
  EXPECT_EQ(kGzipDecodeError, truncated.Close());

  std::string corrupt = gz;
  // The trailer is the CRC in four bytes and then the length in four, so the sixth byte from the
  // end belongs to the CRC.
  corrupt[corrupt.size() - 6] ^= 0x40;  // the CRC-32
  ByteString out;
  DecompressingCodecStream sink(new BufferCodecStream(out), 3);
  // The result is not checked because the error may show here or later; Close has to report it in
  // either case.
  sink.WriteString(corrupt.data(), static_cast<int>(corrupt.size()));
  EXPECT_EQ(kGzipDecodeError, sink.Close());

  // A bound on the output set for the codec.
  const std::string zeros(8 << 20, '\0');
  const std::string bomb = CompressThroughStream(zeros, 3);
  ByteString sinkBuffer;
  DecompressingCodecStream bounded(new BufferCodecStream(sinkBuffer), 3);
  // The bound is 1 MiB against 8 MiB of zeros, and it is set before the first write so that it
  // covers the whole output.
  bounded.SetMaxOutput(1 << 20);
  bounded.WriteString(bomb.data(), static_cast<int>(bomb.size()));
  EXPECT_EQ(kGzipDecodeError, bounded.Close());
  EXPECT_LE(sinkBuffer.Length(), 1 << 20);
}

using CompressingFileStreams = FileTestDir;

TEST_F(CompressingFileStreams, FileCompressedThroughTheStreamIsReadByGzip) {
  ASSERT_TRUE(testing_oracle::HaveTool("gzip"));
  const std::string data = codec_test::PseudoRandom(300000, 3, 50);
  WriteFile("in.txt", data);
  FileCodecStream* file = new FileCodecStream(nullptr, 0, 0);
  ASSERT_EQ(0, file->Open(Path("in.txt").c_str(), O_RDONLY, 1, 0));
  CompressingCodecStream source(file, 3);
  const std::string gz = ReadAll(source);
  // ReadAll stops at 0 and at a negative result alike, so a failed read would pass for the end
  // without this check.
  EXPECT_EQ(0, source.Error());
  std::string back;
  ASSERT_TRUE(testing_oracle::RunWithFile("gzip -dc <", gz, &back));
  EXPECT_TRUE(back == data);

  // And back into a file through the decompressing sink.
  FileCodecStream* out = new FileCodecStream(nullptr, 0, 0);
  ASSERT_EQ(0, out->Open(Path("out.txt").c_str(), O_WRONLY | O_CREAT, 1, static_cast<int64_t>(data.size())));
  {
    DecompressingCodecStream sink(out, 3);
    ASSERT_EQ(0, sink.WriteString(gz.data(), static_cast<int>(gz.size())));
    // Close passes on the remaining output, so the file is complete when it is read below.
    ASSERT_EQ(0, sink.Close());
  }
  EXPECT_TRUE(ReadFile(Path("out.txt")) == data);
}

}  // namespace
}  // namespace velquor
