// UUencode against sharutils and yEnc against the python3-yenc codec, with
// zlib's crc32 as the CRC oracle: formats, numbered parts, error codes, and
// file names from the data kept inside the chosen directory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "codec/streams/file_codec_stream.h"
#include "codec_test_util.h"
#include "file_test_dir.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

using codec_test::RunCodec;

// Encodes and decodes with the UU and yEnc codecs and checks the results against fixed strings,
// against sharutils, python3-yenc and zlib, and against expected error codes. Most cases go
// through RunCodec, which feeds a string to a codec call and gives back its output and result
// code; the two decoding helpers wrap it. Cases about a full sink, file names and numbered files
// set up the streams themselves, because the sink or the path is what they test. Files are read
// back after the sink is closed.
int UuDecodeToMemory(const std::string& in, std::string* out, ByteString* name = nullptr, int lineCheck = 1) {
  char mode[10];
  return RunCodec(in, out, [&](auto& s, auto& k) { return CodecFunctions::UuDecode(s, k, nullptr, name, lineCheck, mode, 1); }, true);
}

TEST(CodecUuencode, CatExampleAndEmptySource) {
  std::string out;
  // "Cat" is 43 61 74 in hex, which splits into the 6-bit values 16, 54, 5 and 52. Adding 32 gives
  // "0V%T", and the length 3 becomes "#" (35). The backtick stands for a length of zero.
  ASSERT_EQ(0, RunCodec("Cat", &out, [](auto& s, auto& k) { return CodecFunctions::UuEncode(s, k, "a.txt", "644", 0, 0); }));
  EXPECT_EQ("begin 644 a.txt\r\n#0V%T\r\n`\r\nend\r\n", out);
  ASSERT_EQ(0, RunCodec("", &out, [](auto& s, auto& k) { return CodecFunctions::UuEncode(s, k, "a.txt", "644", 0, 0); }));
  EXPECT_EQ("begin 644 a.txt\r\n`\r\nend\r\n", out);
  // The begin line has to carry a name, so an empty one is an error even though the source has
  // data.
  EXPECT_EQ(kCodecUuNameMissing,
            RunCodec("x", &out, [](auto& s, auto& k) { return CodecFunctions::UuEncode(s, k, "", "644", 0, 0); }));
}

TEST(CodecUuencode, RoundTripsWithSharutils) {
  ASSERT_TRUE(testing_oracle::HaveTool("uuencode"));
  const std::string data = codec_test::PseudoRandom(10000, 3);
  std::string theirs, decoded;
  // RunWithFile puts the path of a file holding the data after the command, so the shell sees it
  // as $0 and uuencode gets "remote.bin" as the name to write in the begin line.
  ASSERT_TRUE(testing_oracle::RunWithFile("sh -c 'uuencode \"$0\" remote.bin'", data, &theirs));
  ASSERT_EQ(0u, theirs.find("begin "));
  ByteString name;
  ASSERT_EQ(0, UuDecodeToMemory(theirs, &decoded, &name));
  EXPECT_TRUE(data == decoded);
  EXPECT_EQ("remote.bin", Str(name));

  std::string ours, back;
  ASSERT_EQ(0, RunCodec(data, &ours, [](auto& s, auto& k) { return CodecFunctions::UuEncode(s, k, "blob.bin", "600", 0, 0); }));
  // The -o option overrides the name in the begin line, so no blob.bin is created in the working
  // directory.
  ASSERT_TRUE(testing_oracle::RunWithFile("uudecode -o /dev/stdout", ours, &back));
  EXPECT_TRUE(data == back);
}

TEST(CodecUuencode, DecoderErrorsAndSkippedLines) {
  std::string out;
  // Text without a begin line is an error, but a wholly empty input counts as nothing to do and
  // gives 0.
  EXPECT_EQ(kCodecUuBeginMissing, UuDecodeToMemory("no data here\n", &out));
  EXPECT_EQ(0, UuDecodeToMemory("", &out));
  // The two codes tell how far the decoder got: data that stops before the zero-length line is a
  // short file, while a zero-length line with no "end" after it is a missing end.
  EXPECT_EQ(kCodecShortUuFile, UuDecodeToMemory("begin 644 a\r\n#0V%T\r\n", &out));
  EXPECT_EQ(kCodecUuEndMissing, UuDecodeToMemory("begin 644 a\r\n#0V%T\r\n`\r\n", &out));
  // Lines that are no UU data do not decode to nothing: "end" before the
  // zero-length line is a short file (as sharutils uudecode says), and so
  // is data whose every line the line check passes over.
  for (const char* garbage : {"begin 644 a\r\n#0V%T\r\nend\r\n", "begin 644 a\r\nthis is no uu data\r\nend\r\n",
                              "begin 644 a\r\nthis is no uu data\r\n`\r\nend\r\n"}) {
    EXPECT_EQ(kCodecShortUuFile, UuDecodeToMemory(garbage, &out)) << garbage;
  }
  ASSERT_TRUE(testing_oracle::HaveTool("uudecode"));
  std::string theirs;
  // The peer tool has to refuse the same garbage, which shows as a failed run.
  EXPECT_FALSE(testing_oracle::RunWithFile("uudecode -o /dev/null", "begin 644 a\nthis is no uu data\nend\n", &theirs));
  // A line of text between data lines is skipped with the line check on.
  std::string data;
  ASSERT_EQ(0, RunCodec(codec_test::PseudoRandom(100, 5), &data, [](auto& s, auto& k) { return CodecFunctions::UuEncode(s, k, "a", "644", 0, 0); }));
  // The begin line takes 13 characters, so a search from 20 starts inside the first data line and
  // finds its end. A UU line holds at most 63 bytes, so the 100 bytes need several lines and the
  // comment lands between two of them. Its first character "s" (115) lies above the backtick (96),
  // the highest length character.
  data.insert(data.find("\r\n", 20) + 2, "some comment\r\n");
  ASSERT_EQ(0, UuDecodeToMemory(data, &out));
  EXPECT_EQ(codec_test::PseudoRandom(100, 5), out);
  // A full memory sink stops the decoding with 9.
  MemoryCodecStream source(const_cast<char*>(data.data()), static_cast<int64_t>(data.size()));
  source.Open(nullptr, 0, 0, 0);
  char small[10];
  // Ten bytes cannot hold the 100 that the text decodes to, so the sink runs full part way.
  MemoryCodecStream sink(small, sizeof small);
  char mode[10];
  // Both the output path and the found name may be null when the caller supplies the sink. The
  // last argument is 1 here for a sink that is ready to write; the file test below passes 0 and
  // leaves opening the file to the decoder.
  EXPECT_EQ(kCodecSinkFull, CodecFunctions::UuDecode(source, sink, nullptr, nullptr, 1, mode, 1));
}

using CodecUuFiles = FileTestDir;

// Slashes and backslashes both end a directory part, so "dir\win.txt" becomes "win.txt". The name
// ".." leaves nothing to create and fails.
TEST_F(CodecUuFiles, BeginNamesStayInsideTheChosenDirectory) {
  struct Case {
    const char* beginName;
    const char* created;  // under dir_, "" for none
    int result;
  };
  const Case cases[] = {
      {"plain.txt", "plain.txt", 0},
      {"../escape.txt", "escape.txt", 0},
      {"/etc/absolute.txt", "absolute.txt", 0},
      {"dir\\win.txt", "win.txt", 0},
      {"..", "", kCodecCannotCreate},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("begin 644 ") + c.beginName + "\r\n#0V%T\r\n`\r\nend\r\n";
    MemoryCodecStream source(const_cast<char*>(text.data()), static_cast<int64_t>(text.size()));
    source.Open(nullptr, 0, 0, 0);
    FileCodecStream sink(nullptr, 0, 0);
    ByteString output, found;
    // The string goes in as a directory with its trailing slash and comes back as the full path of
    // the file created, so it has to be set afresh for each case.
    output.Assign((dir_ + "/").c_str());
    char mode[10];
    EXPECT_EQ(c.result, CodecFunctions::UuDecode(source, sink, &output, &found, 1, mode, 0)) << c.beginName;
    sink.Close();
    // The mode is read from the begin line before the file is created, so it is filled in for ".."
    // as well.
    EXPECT_STREQ("644", mode);
    if (c.result == 0) {
      EXPECT_EQ(Path(c.created), Str(output));
      EXPECT_EQ(c.created, Str(found));
      EXPECT_EQ("Cat", ReadFile(Path(c.created)));
    }
  }
  // The parent directory is checked too, since a file written there would not show up in the
  // checks inside the loop.
  EXPECT_EQ("<missing>", ReadFile(dir_ + "/../escape.txt"));
}

TEST_F(CodecUuFiles, EncodedPartsGoToNumberedFiles) {
  const std::string data = codec_test::PseudoRandom(4000, 11);
  MemoryCodecStream source(const_cast<char*>(data.data()), static_cast<int64_t>(data.size()));
  // The sink keeps a pointer to the counter, so the counter is declared first and outlives it.
  // Numbering starts from its value 0, and the three question marks give "000", "001" and "002".
  int32_t counter = 0;
  FileCodecStream sink(&counter, 0, 0);
  ASSERT_EQ(0, sink.Open(Path("out???.txt").c_str(), O_WRONLY | O_CREAT, 1, 0));
  // 4000 bytes become about 5334 characters before line overhead, too many for two parts of at
  // most 2500 bytes, so three are needed. The parts get the extension .UUE in place of .txt.
  ASSERT_EQ(0, CodecFunctions::UuEncode(source, sink, "data.bin", "644", 3, 2500));
  sink.Close();
  const std::string first = ReadFile(Path("out000.UUE"));
  EXPECT_EQ(0u, first.find("------------ Part 1 of 3 ------------\r\nbegin 644 data.bin\r\n"));
  EXPECT_NE(std::string::npos, first.find("-------- End of part 1 of 3 --------\r\n"));
  EXPECT_LE(first.size(), 2500u);
  // The separator lines lie between data lines here and must not be decoded. A leading "-" would
  // pass as a length of 13 bytes, which needs 20 characters, but 36 follow it in "Part 1 of 3".
  const std::string all = first + ReadFile(Path("out001.UUE")) + ReadFile(Path("out002.UUE"));
  std::string decoded;
  ASSERT_EQ(0, UuDecodeToMemory(all, &decoded));
  EXPECT_EQ(data, decoded);
}

// yEnc text around the body that python3-yenc's codec writes (lines of 128,
// CR LF), with its CRC as eight digits in the trailer.
bool PeerYenc(const std::string& data, const char* name, std::string* out) {
  // The script takes the name as its first argument and the data file as its second, which
  // RunWithFile appends. It adds CR LF after the body just when the body lacks a line end, so the
  // trailer starts on its own line.
  const std::string script = testing_oracle::WriteTemp(
      "import io,sys,yenc\n"
      "d=open(sys.argv[2],'rb').read()\n"
      "o=io.BytesIO(); n,crc=yenc.encode(io.BytesIO(d), o, len(d)); body=o.getvalue()\n"
      "w=sys.stdout.buffer\n"
      "w.write(b'=ybegin line=128 size=%d name=%s\\r\\n' % (len(d), sys.argv[1].encode()))\n"
      "w.write(body if body.endswith(b'\\n') else body + b'\\r\\n')\n"
      "w.write(b'=yend size=%d crc32=%s\\r\\n' % (len(d), crc.encode()))\n");
  // The name is put between single quotes for the shell, so it must not contain one itself.
  const bool ok = testing_oracle::RunWithFile("/usr/bin/python3 " + script + " '" + name + "'", data, out);
  unlink(script.c_str());
  return ok;
}

int YDecode(const std::string& in, std::string* out, ByteString* name = nullptr) {
  // Gives the decoder a name to fill in when the caller wants none, so it is never handed a null
  // pointer here.
  ByteString local;
  return RunCodec(in, out, [&](auto& s, auto& k) { return CodecFunctions::YencDecode(s, k, name != nullptr ? name : &local); }, true);
}

TEST(CodecYenc, EncoderFormat) {
  std::string out;
  ASSERT_EQ(0, RunCodec("", &out, [](auto& s, auto& k) { return CodecFunctions::YencEncode(s, k, "", 0); }));
  // An empty name drops the name field, the CRC-32 of no data is 0 and is written without padding,
  // and no line end follows the trailer.
  EXPECT_EQ("=ybegin line=128 size=0\r\n=yend size=0 crc32=0", out);
  const std::string plain(200, 'a');
  ASSERT_EQ(0, RunCodec(plain, &out, [](auto& s, auto& k) { return CodecFunctions::YencEncode(s, k, "C:\\dir\\ x.bin ", 0); }));
  char trailer[64];
  snprintf(trailer, sizeof trailer, "=yend size=200 crc32=%lx",
           crc32(0, reinterpret_cast<const Bytef*>(plain.data()), 200));
  // yEnc adds 42 to a byte, so "a" (97) becomes 139, or 8B. The 200 bytes fill one line of 128 and
  // one of 72. The name has lost its directories and the blanks around it.
  EXPECT_EQ("=ybegin line=128 size=200 name=x.bin\r\n" + std::string(128, '\x8b') + "\r\n" + std::string(72, '\x8b') +
                "\r\n" + trailer,
            out);
}

TEST(CodecYenc, RoundTripsWithPythonYenc) {
  const std::string data = codec_test::PseudoRandom(20000, 17);
  std::string theirs, decoded, ours;
  ASSERT_TRUE(PeerYenc(data, "peer.bin", &theirs)) << "python3-yenc";
  ByteString name;
  ASSERT_EQ(0, YDecode(theirs, &decoded, &name));
  EXPECT_TRUE(data == decoded);
  EXPECT_EQ("peer.bin", Str(name));

  ASSERT_EQ(0, RunCodec(data, &ours, [](auto& s, auto& k) { return CodecFunctions::YencEncode(s, k, "o.bin", 0); }));
  ASSERT_EQ(0, YDecode(ours, &decoded));
  // About one CRC in sixteen starts with a zero digit, so forty inputs very likely include some.
  EXPECT_TRUE(data == decoded);
  // Every CRC, with or without leading zeros, in either case, is checked by value.
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const std::string d = codec_test::PseudoRandom(50, seed);
    std::string text;
    ASSERT_TRUE(PeerYenc(d, "p", &text));
    ASSERT_EQ(0, YDecode(text, &decoded)) << text.substr(text.rfind("=yend"));
    // The offset 6 skips "crc32=", so the keyword keeps its case and just the digits change. The
    // search runs from the back because the trailer comes last.
    for (size_t i = text.rfind("crc32=") + 6; i < text.size(); ++i) text[i] = static_cast<char>(toupper(text[i]));
    EXPECT_EQ(0, YDecode(text, &decoded)) << text.substr(text.rfind("=yend"));
  }
}

TEST(CodecYenc, DecoderErrorsAndNames) {
  std::string out;
  std::string good;
  ASSERT_EQ(0, RunCodec("hello", &good, [](auto& s, auto& k) { return CodecFunctions::YencEncode(s, k, "h.txt", 0); }));
  struct Case {
    std::string input;
    int result;
  };
  std::string badCrc = good;
  // A last digit of "0" becomes "1" and any other becomes "0", so the CRC is sure to change. This
  // works because the encoder writes nothing after the digits.
  badCrc[badCrc.size() - 1] = badCrc.back() == '0' ? '1' : '0';
  std::string badSize = good;
  // The header still says 5 and five bytes are decoded, so the trailer alone disagrees.
  badSize.replace(badSize.find("=yend size=5"), 12, "=yend size=4");
  const std::string body = good.substr(0, good.find("=yend"));
  // yEnc 1.3 makes the CRC optional: it is checked where the trailer has
  // one; the size must match the data; input without a block is no yEnc.
  const Case cases[] = {
      {good + "\r\n", 0},
      {body, kCodecYencEndMissing},
      {good.substr(0, good.find(" crc32=")), 0},
      {body + "=yend\r\n", 0},
      {body + "=yend", 0},
      {badCrc, kCodecYencCrcMismatch},
      {body + "=yend size=5 crc32=xyz", kCodecYencCrcMismatch},
      {badSize, kCodecYencSizeMismatch},
      {body + "=yend size=five", kCodecYencSizeMismatch},
      {"=ybegin line=128 size=1\r\nab=\r\n=yend size=1 crc32=0\r\n", kCodecYencEscapeAtEnd},
      {"just text\r\n", kCodecYencBeginMissing},
      {"", 0},
  };
  // A value that is no number counts as a mismatch, not as a missing field. In the "ab=" case the
  // size and CRC are wrong as well, yet the dangling escape is the error reported.
  for (const Case& c : cases) EXPECT_EQ(c.result, YDecode(c.input, &out)) << c.input;
  // python3-yenc's text without its CRC decodes all the same.
  const std::string data = codec_test::PseudoRandom(300, 7);
  std::string text;
  ASSERT_TRUE(PeerYenc(data, "p.bin", &text));
  const std::size_t crc = text.rfind(" crc32=");
  // Erases up to the CR, so the trailer keeps its line end.
  text.erase(crc, text.find('\r', crc) - crc);
  ASSERT_EQ(0, YDecode(text, &out));
  EXPECT_TRUE(data == out);

  // Names from the data lose their directories.
  const char* names[][2] = {{"../../x.bin", "x.bin"}, {"/etc/passwd", "passwd"}, {"a\\b\\c.bin ", "c.bin"}, {"..", ""}};
  for (auto& n : names) {
    ByteString found;
    const std::string text = std::string("=ybegin line=128 size=0 name=") + n[0] + "\r\n=yend size=0 crc32=0\r\n";
    // A name of ".." comes back empty while decoding succeeds, as this decoder creates no file
    // itself.
    ASSERT_EQ(0, YDecode(text, &out, &found));
    EXPECT_EQ(n[1], Str(found)) << n[0];
  }
}

}  // namespace
}  // namespace velquor
