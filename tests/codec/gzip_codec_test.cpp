// GzipBufferCodec and its building blocks: gzip output read by gzip -d,
// gzip -N output and hand-made headers with every optional field fed at
// every split, zlib and raw framing, and bad input: truncated, corrupted and
// concatenated members, wrong trailers, a 1 KB bomb past the owner's bound.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "codec/compression/deflate_stream_init.h"
#include "codec/compression/gzip_buffer_codec.h"
#include "codec/compression/gzip_output_stream.h"
#include "codec/compression/inflate_stream.h"
#include "codec_test_util.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

// Tests the gzip, zlib and raw deflate framing of GzipBufferCodec, and the header, checksum and
// inflate classes under it. Compress and Decompress drive a codec piece by piece and join the
// output, so a test can vary the piece size and cut a header or trailer anywhere. Expected bytes
// come from zlib, the gzip tool or headers put together by hand. Mode has to be set before the
// first call and again after Reset. Compression ends with a final call and decompression with
// FinishDecompress, which is where input that stops too early is noticed.
std::string Compress(int mode, const std::string& data, size_t piece = 16384) {
  GzipBufferCodec codec;
  codec.Mode = mode;
  std::string out;
  const uint8_t* p;
  int n;
  for (size_t at = 0; at < data.size(); at += piece) {
    EXPECT_EQ(0, codec.CompressBuffer(data.data() + at, static_cast<int>(std::min(piece, data.size() - at)), false, p, n));
    // The codec sets p and n anew on each call, so the output is copied before the next one.
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  }
  // The closing call carries no data, which also turns empty input into a complete stream: the
  // loop does not run and this call alone writes header, body and trailer.
  EXPECT_EQ(0, codec.CompressBuffer(nullptr, 0, true, p, n));
  out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  return out;
}

// Feeds `in` in pieces of `piece` bytes; the result of the first failure
// (or of FinishDecompress) and the output so far.
int Decompress(int mode, const std::string& in, size_t piece, std::string* out, int64_t maxOutput = 0,
               std::string* error = nullptr) {
  GzipBufferCodec codec;
  codec.Mode = mode;
  codec.MaxOutput = maxOutput;
  out->clear();
  for (size_t at = 0; at < in.size(); at += piece) {
    const uint8_t* p;
    int n;
    const int rc = codec.DecompressBuffer(in.data() + at, static_cast<int>(std::min(piece, in.size() - at)), p, n);
    if (rc != 0) {
      // The text is taken while the codec still exists. Output of the failing call is not added,
      // so out holds what earlier pieces gave.
      if (error != nullptr) *error = codec.lastErrorText.CStr();
      return rc;
    }
    out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  }
  // Truncated input raises no error while pieces arrive, since more could follow. This call says
  // that nothing does.
  const int rc = codec.FinishDecompress();
  if (error != nullptr) *error = codec.lastErrorText.CStr();
  return rc;
}

std::string RawDeflate(const std::string& data) {
  z_stream s{};
  // Negative window bits make zlib write bare deflate data, without the zlib header and Adler-32,
  // so the tests can put their own gzip header and trailer around it.
  deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH is enough and
  // no loop is needed.
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Lowest byte first, as gzip stores its numbers: 0x11223344 gives 44 33 22 11.
std::string Le32(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)}; }

TEST(GzipFraming, ChecksumsAndHeaders) {
  DeflateStreamInit d;
  ASSERT_EQ(0, d.Reset());
  d.UpdateChecksums("abc", 0, 3);
  const uint32_t crc = d.Crc32, adler = d.Adler32;
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3), crc);
  EXPECT_EQ(adler32(1, reinterpret_cast<const Bytef*>("abc"), 3), adler);
  // Starts both sums over; without it the bytes below would be added to those of the first run.
  ASSERT_EQ(0, d.Reset());
  // The second argument is an offset into the data, so this adds "a", "b" and "c" one at a time
  // and must reach the same sums as one call.
  for (int i = 0; i < 3; ++i) d.UpdateChecksums("abc", i, 1);
  // A length of zero leaves both checksums as they are.
  d.UpdateChecksums("abc", 0, 0);
  EXPECT_EQ(crc, d.Crc32);
  EXPECT_EQ(adler, d.Adler32);

  struct Case {
    const char* name;
    const char* comment;
    int64_t timeMs;
    std::string bytes;
  };
  // Times are cut to whole seconds, so 1999 ms is stored as 1. Flag 08 announces a name and 18 a
  // name and a comment, and both strings end in a zero byte. The explicit lengths keep the zero
  // bytes, and the literals are split after \xff because the escape would otherwise take in the
  // "a" as a hex digit.
  const Case cases[] = {
      {"", "", 1000, std::string("\x1f\x8b\x08\x00\x01\x00\x00\x00\x00\xff", 10)},
      {"a", "", 1999, std::string("\x1f\x8b\x08\x08\x01\x00\x00\x00\x00\xff" "a\0", 12)},
      {"a", "c", 0, std::string("\x1f\x8b\x08\x18\x00\x00\x00\x00\x00\xff" "a\0c\0", 14)},
  };
  for (const Case& c : cases) {
    ByteString out;
    ASSERT_EQ(0, GzipOutputStream::BuildHeader(c.name, c.comment, c.timeMs, out));
    EXPECT_EQ(c.bytes, Str(out)) << c.name << "/" << c.comment;
  }
  ByteString trailer;
  ASSERT_EQ(0, GzipOutputStream::BuildTrailer(0x11223344u, 5, trailer));
  EXPECT_EQ(std::string("\x44\x33\x22\x11\x05\x00\x00\x00", 8), Str(trailer));
}

TEST(GzipFraming, InflateStreamEndAndIdleCalls) {
  InflateStream inflater;
  ASSERT_EQ(0, inflater.Reset());
  uint8_t out[64];
  int produced = -1;
  // zlib reports a buffer error when it can make no progress; this wrapper turns a call without
  // input into success with 0 bytes.
  EXPECT_EQ(0, inflater.Inflate(out, 0, sizeof out, produced));  // nothing pending
  EXPECT_EQ(0, produced);
  const std::string body = RawDeflate("hello");
  // The stream points into body and does not copy it, so body has to live until the last Inflate
  // call.
  inflater.Stream().next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  inflater.Stream().avail_in = static_cast<uInt>(body.size());
  ASSERT_EQ(0, inflater.Inflate(out, 0, sizeof out, produced));
  EXPECT_EQ(5, produced);
  EXPECT_EQ(1, inflater.Finished);
  // Calls after the end of the stream give no bytes and no error, and Finished stays set.
  EXPECT_EQ(0, inflater.Inflate(out, 0, sizeof out, produced));
  EXPECT_EQ(0, produced);
  EXPECT_EQ(1, inflater.Finished);
}

TEST(GzipBufferCodec, GzipOutputIsReadByGzip) {
  ASSERT_TRUE(testing_oracle::HaveTool("gzip"));
  const std::string data = codec_test::PseudoRandom(200000, 1, 40, 'A');
  std::string back;
  // Pieces of 5000 bytes make 40 calls and a final one, yet gzip must see a single header and
  // trailer.
  ASSERT_TRUE(testing_oracle::RunWithFile("gzip -dc <", Compress(2, data, 5000), &back));
  EXPECT_TRUE(data == back);
  // An empty body: header, the empty deflate stream, a zero trailer.
  const std::string empty = Compress(2, "");
  EXPECT_EQ(std::string("\x1f\x8b\x08\x00", 4), empty.substr(0, 4));
  // The trailer is the CRC-32 and the length of no data, both zero. The body before it is a final
  // block that holds just the end-of-block code.
  EXPECT_EQ(std::string(8, '\0'), empty.substr(empty.size() - 8));
  EXPECT_EQ(std::string("\x03\x00", 2), empty.substr(10, 2));
  ASSERT_TRUE(testing_oracle::RunWithFile("gzip -dc <", empty, &back));
  EXPECT_EQ("", back);
}

TEST(GzipBufferCodec, ZlibAndRawFraming) {
  const std::string data = codec_test::PseudoRandom(50000, 2, 40, 'A');
  const std::string z = Compress(1, data);
  EXPECT_EQ(std::string("\x78\x9c", 2), z.substr(0, 2));
  const uint32_t adler = static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  // zlib framing stores its Adler-32 highest byte first, the reverse of the order in the gzip
  // trailer.
  EXPECT_EQ((std::string{static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8), static_cast<char>(adler)}), z.substr(z.size() - 4));
  std::vector<uint8_t> back(data.size());
  uLongf n = static_cast<uLongf>(back.size());
  ASSERT_EQ(Z_OK, uncompress(back.data(), &n, reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())));
  EXPECT_EQ(0, memcmp(back.data(), data.data(), data.size()));
  // Modes other than 1 and 2 stand for raw deflate here, including values outside 0 to 2.
  for (int mode : {0, -1, 7}) {
    const std::string raw = Compress(mode, data);
    std::string out;
    ASSERT_EQ(0, Decompress(mode, raw, 999, &out)) << mode;
    EXPECT_TRUE(out == data) << mode;
  }
  std::string out;
  // Fed byte by byte, the two header bytes and the four checksum bytes arrive in separate calls,
  // so the codec has to keep its place between them.
  ASSERT_EQ(0, Decompress(1, z, 1, &out));
  EXPECT_TRUE(out == data);
  // Reset returns Mode to 0.
  GzipBufferCodec codec;
  codec.Mode = 2;
  codec.Reset();
  EXPECT_EQ(0, codec.Mode);
  EXPECT_EQ(4, codec.CompressionLevel);
}

TEST(GzipBufferCodec, HeadersWithEveryFieldAtEverySplit) {
  ASSERT_TRUE(testing_oracle::HaveTool("gzip"));
  const std::string data = codec_test::PseudoRandom(3000, 3, 40, 'A');
  std::string named;
  // The data path arrives as $0. The copy gets a name of its own, -N stores that name in the
  // header, and the copy is removed afterwards.
  ASSERT_TRUE(testing_oracle::RunWithFile("sh -c 'cp \"$0\" \"$0.named\" && gzip -N -c \"$0.named\"; rm -f \"$0.named\"'", data, &named));
  // Without a stored name this input would not test the name field at all.
  ASSERT_EQ(8, named[3] & 8);  // FNAME
  const std::string body = RawDeflate(data);
  const std::string trailer = Le32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())))) + Le32(static_cast<uint32_t>(data.size()));
  const std::string fixed("\x1f\x8b\x08", 3);
  // Four bytes of time, one of extra flags and the system code 3 for Unix; together with the three
  // fixed bytes and the flag byte they make the 10-byte header.
  const std::string rest("\x00\x00\x00\x00\x00\x03", 6);
  // FHCRC: the low 16 bits of the CRC-32 of the header bytes before it.
  const std::string fields = fixed + "\x1e" + rest + std::string("\x05\x00" "extra", 7) + std::string("name\0comment\0", 13);
  // The flag byte 1E is 02 + 04 + 08 + 10: header CRC, extra field, name and comment. The fields
  // follow in the order extra, name, comment, and the CRC covers the header from its first byte to
  // the end of the comment.
  const uint32_t headerCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(fields.data()), static_cast<uInt>(fields.size())));
  const std::string every = fields + Le32(headerCrc).substr(0, 2) + body + trailer;
  // The extra field is announced but has length 0, so the body starts right after its two length
  // bytes.
  const std::string emptyExtra = fixed + "\x04" + rest + std::string("\x00\x00", 2) + body + trailer;
  // gzip -t agrees on the header CRC.
  std::string badHeaderCrc = every;
  // The header CRC follows the fields directly, so this index is its first byte.
  badHeaderCrc[fields.size()] ^= 1;
  std::string ignored;
  EXPECT_TRUE(testing_oracle::RunWithFile("gzip -t <", every, &ignored));
  EXPECT_FALSE(testing_oracle::RunWithFile("gzip -t 2>/dev/null <", badHeaderCrc, &ignored));
  for (size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
    std::string out, error;
    // The error has to be the same whether the header comes byte by byte, in sevens or in one
    // piece.
    EXPECT_EQ(kGzipInvalidHeader, Decompress(2, badHeaderCrc, piece, &out, 0, &error)) << piece;
    EXPECT_EQ("The header CRC of the gzip member does not match its header.", error);
  }
  // The cast gives the list one element type: named is not const, while the other two are.
  for (const std::string* in : {static_cast<const std::string*>(&named), &every, &emptyExtra}) {
    std::string out;
    ASSERT_EQ(0, Decompress(2, *in, 1, &out));
    EXPECT_TRUE(out == data);
    // The header with all fields takes 10 + 7 + 13 + 2 = 32 bytes, so splits from 1 to 39 cut it
    // at each position and go on into the body.
    for (size_t split = 1; split < 40; ++split) {
      GzipBufferCodec codec;
      codec.Mode = 2;
      const uint8_t* p;
      int n;
      ASSERT_EQ(0, codec.DecompressBuffer(in->data(), static_cast<int>(split), p, n));
      std::string got(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
      ASSERT_EQ(0, codec.DecompressBuffer(in->data() + split, static_cast<int>(in->size() - split), p, n));
      got.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
      EXPECT_TRUE(got == data) << split;
      EXPECT_EQ(0, codec.FinishDecompress());
    }
  }
}

TEST(GzipBufferCodec, BadInputIsAClearError) {
  const std::string data = codec_test::PseudoRandom(100000, 4, 40, 'A');
  const std::string good = Compress(2, data);
  const std::string second = Compress(2, "and a second member");
  struct Case {
    std::string name, input;
    int result;
  };
  std::string badCrc = good, badLength = good, corrupt = good;
  // The last 8 bytes are the CRC and then the length, so size - 8 is the first CRC byte and size -
  // 4 the first length byte.
  badCrc[good.size() - 8] ^= 1;
  badLength[good.size() - 4] ^= 1;
  // Offset 30 lies beyond the 10-byte header, so the damage falls in the deflate data.
  for (size_t i = 30; i < 60; ++i) corrupt[i] = static_cast<char>(0xFF);
  const Case cases[] = {
      {"truncated body", good.substr(0, good.size() / 2), kGzipDecodeError},
      {"truncated trailer", good.substr(0, good.size() - 3), kGzipDecodeError},
      {"corrupt body", corrupt, kGzipDecodeError},
      {"wrong trailer CRC", badCrc, kGzipDecodeError},
      {"wrong trailer length", badLength, kGzipDecodeError},
      {"method not deflate", std::string("\x1f\x8b\x07", 3) + good.substr(3), kGzipInvalidHeader},
      {"reserved flag 0x20", good.substr(0, 3) + "\x20" + good.substr(4), kGzipInvalidHeader},
      {"reserved flag 0x80", good.substr(0, 3) + "\x80" + good.substr(4), kGzipInvalidHeader},
      {"garbage after the member", good + "garbage!", kGzipInvalidHeader},
      {"second member cut short", good + second.substr(0, 15), kGzipDecodeError},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1} << 20, size_t{7}}) {
      std::string out, error;
      // Bytes after a complete member are taken as the next member's header, so "garbage!" gives a
      // header error. The second member cut at 15 bytes has its whole 10-byte header and fails as
      // unfinished data.
      EXPECT_EQ(c.result, Decompress(2, c.input, piece, &out, 0, &error)) << c.name << " piece " << piece;
      EXPECT_NE("", error) << c.name;
    }
  }
  // zlib framing: a header zlib itself refuses, and one that asks for a
  // preset dictionary (made by zlib with one), are decoding errors.
  z_stream z{};
  ASSERT_EQ(Z_OK, deflateInit(&z, 6));
  // zlib takes the dictionary before the first deflate call; its presence sets bit 20 in the
  // second header byte, which is checked below.
  ASSERT_EQ(Z_OK, deflateSetDictionary(&z, reinterpret_cast<const Bytef*>("hello"), 5));
  std::string withDictionary(256, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>("hello, hello"));
  z.avail_in = 12;
  z.next_out = reinterpret_cast<Bytef*>(withDictionary.data());
  z.avail_out = static_cast<uInt>(withDictionary.size());
  ASSERT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  withDictionary.resize(z.total_out);
  deflateEnd(&z);
  ASSERT_EQ(0x20, withDictionary[1] & 0x20);
  const std::string zlibGood = Compress(1, data);
  // A zlib header read as a big-endian number must divide by 31. 881C and 7785 do, so they are
  // refused for their window and method alone; 789D is one more than the valid 789C and fails the
  // division.
  const struct {
    std::string input, text;
  } zlibCases[] = {
      {withDictionary, "The zlib stream needs a preset dictionary."},
      {std::string("\x88\x1c", 2) + zlibGood.substr(2), "Invalid zlib header."},  // a 64 KiB window
      {std::string("\x78\x9d", 2) + zlibGood.substr(2), "Invalid zlib header."},  // check bits off by one
      {std::string("\x77\x85", 2) + zlibGood.substr(2), "Invalid zlib header."},  // method 7
  };
  for (const auto& c : zlibCases) {
    for (size_t piece : {size_t{1}, size_t{1} << 20}) {
      std::string out, error;
      EXPECT_EQ(kGzipDecodeError, Decompress(1, c.input, piece, &out, 0, &error)) << c.text;
      EXPECT_EQ(c.text, error);
    }
  }
  // Concatenated members decode one after the other, as gzip -d does.
  std::string out;
  // The pieces of 4096 bytes ignore the border between the members, so one call can hold the end
  // of the first and the start of the second.
  ASSERT_EQ(0, Decompress(2, good + second, 4096, &out));
  EXPECT_TRUE(out == data + "and a second member");
  // A failure stays until Reset.
  GzipBufferCodec codec;
  codec.Mode = 2;
  const uint8_t* p;
  int n;
  EXPECT_EQ(kGzipInvalidHeader, codec.DecompressBuffer("xyz", 3, p, n));
  EXPECT_STREQ("Invalid file header.", codec.lastErrorText.CStr());
  // Valid data gets the earlier error code, because the codec does not start over by itself.
  EXPECT_EQ(kGzipInvalidHeader, codec.DecompressBuffer(good.data(), static_cast<int>(good.size()), p, n));
  codec.Reset();
  // Reset has put Mode back to 0, under which the gzip header would be read as raw deflate.
  codec.Mode = 2;
  EXPECT_EQ(0, codec.DecompressBuffer(good.data(), static_cast<int>(good.size()), p, n));
  EXPECT_STREQ("", codec.lastErrorText.CStr());
  // Compressing after the final call fails until Reset, except a bare final call.
  GzipBufferCodec sender;
  sender.Mode = 2;
  ASSERT_EQ(0, sender.CompressBuffer("a", 1, true, p, n));
  // Repeating the final call without data is harmless, so a caller may end a stream twice. New
  // data after the end is refused.
  EXPECT_EQ(0, sender.CompressBuffer(nullptr, 0, true, p, n));
  EXPECT_EQ(kGzipCompressError, sender.CompressBuffer("b", 1, false, p, n));
}

TEST(GzipBufferCodec, SmallBombStopsAtTheOwnersBound) {
  const std::string zeros(4 << 20, '\0');
  const std::string bomb = Compress(2, zeros);
  // Deflate packs at most 258 bytes into 2 bits, about 1032 to 1, so 4 MiB of zeros shrink to a
  // little over 4000 bytes.
  ASSERT_LT(bomb.size(), 5000u);
  std::string out, error;
  EXPECT_EQ(kGzipDecodeError, Decompress(2, bomb.substr(0, 1024), 1024, &out, 1 << 20, &error));
  EXPECT_NE("", error);
  EXPECT_LE(out.size(), size_t{1} << 20);
  // The bound equals the output size exactly: reaching it is allowed, going past it is not.
  EXPECT_EQ(0, Decompress(2, bomb, 1024, &out, 4 << 20));
  EXPECT_EQ(zeros.size(), out.size());
}

}  // namespace
}  // namespace velquor
