// The NetCode component through the exported C interface: every format with
// memory, file and host-stream sides, Progress events, the settings and the
// error codes; openssl and iconv say what the right output is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "tool_oracle.h"
#include "velquor.h"

namespace velquor {
namespace {

using testing_oracle::RunWithFile;

// Numbers cross the C interface by value inside a void*, not as an address. Going through intptr_t
// keeps the sign, so SetInt with -1 and AsInt of the result stay a matching pair.
void* AsPtr(intptr_t v) { return reinterpret_cast<void*>(v); }
int AsInt(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

// The host side: Progress percents, and two byte streams served through
// the stream events (500 read, 501 write, 506 length) of methods 7 and 8.
struct Host {
  std::vector<int> progress;
  std::vector<std::string> errors;
  // Sink hands this back for each Progress event; a nonzero value plays a handler that failed.
  int failProgress = 0;
  std::string input;
  // Cursor of the input stream. It only moves forward, so a second read of the same input needs a
  // fresh Host or a reset to 0.
  size_t readAt = 0;
  std::string output;
  int closes = 0;
};

// The component calls this for its events, with the address of host_ as context. Progress and
// Error carry their numbers by value in argv, while the stream events carry pointers: argv[0]
// points to the number of the method that chose the stream, and lens[1] is a byte count.
int Sink(void* context, int id, int argc, void** argv, int* lens) {
  auto* h = static_cast<Host*>(context);
  if (id == VELQUOR_NETCODE_EVENT_PROGRESS && argc == 1) {
    h->progress.push_back(AsInt(argv[0]));
    return h->failProgress;
  }
  if (id == VELQUOR_NETCODE_EVENT_ERROR && argc == 2) {
    // Code and text are joined by one blank so that a test can compare a whole error as a single
    // string.
    h->errors.push_back(std::to_string(AsInt(argv[0])) + " " + static_cast<const char*>(argv[1]));
    return 0;
  }
  // This must come before the next line: argv[0] is read as a pointer to int just for the stream
  // events, and another event may hold something else there.
  if (id < 500 || id > 509) return 0;
  const int stream = *static_cast<int*>(argv[0]);
  switch (id) {
    case 500: {
      EXPECT_EQ(stream, VELQUOR_NETCODE_METHOD_SETINPUTSTREAM);
      // On entry lens[1] is the room in the caller's buffer. With 6 bytes of input and room for 4,
      // successive calls give 4, 2 and then 0, the end of the stream. readAt never passes the
      // size, so the subtraction cannot wrap.
      const size_t n = std::min(static_cast<size_t>(lens[1]), h->input.size() - h->readAt);
      std::memcpy(argv[1], h->input.data() + h->readAt, n);
      h->readAt += n;
      lens[1] = static_cast<int>(n);
      return 0;
    }
    case 501:
      EXPECT_EQ(stream, VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM);
      h->output.append(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
      return 0;
    case 504: ++h->closes; return 0;
    // The length goes out through argv[1] as 64 bits; a narrower write would leave half of the
    // caller's variable unset.
    case 506: *static_cast<int64_t*>(argv[1]) = static_cast<int64_t>(h->input.size()); return 0;
    default: return 0;
  }
}

// Gives each test its own component handle, its own Host and a test directory. The helpers wrap
// the untyped Get, Set and Do calls, and settings made through them last until the test changes
// them or resets the component.
class NetCode : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    h_ = Velquor_NetCode_Create(Sink, &host_, 0);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    // The handle goes first, while host_, whose address it holds as event context, is still alive.
    Velquor_NetCode_Destroy(h_);
    FileTestDir::TearDown();
  }
  // Reads up to the first NUL, which suits names and modes; data that may hold zeros needs Bytes,
  // which takes the length from the call.
  std::string Text(int prop) { return static_cast<const char*>(Velquor_NetCode_Get(h_, prop, 0, nullptr, nullptr)); }
  std::string Bytes(int prop) {
    int length = 0;
    const char* p = static_cast<const char*>(Velquor_NetCode_Get(h_, prop, 0, &length, nullptr));
    return std::string(p, static_cast<size_t>(length));
  }
  int Int(int prop) { return AsInt(Velquor_NetCode_Get(h_, prop, 0, nullptr, nullptr)); }
  int SetBytes(int prop, const std::string& b) {
    // The explicit size lets zeros inside the data through. SetText passes 0 instead and relies on
    // the closing NUL.
    return Velquor_NetCode_Set(h_, prop, 0, b.data(), static_cast<int>(b.size()));
  }
  int SetText(int prop, const std::string& t) { return Velquor_NetCode_Set(h_, prop, 0, t.c_str(), 0); }
  int SetInt(int prop, intptr_t v) { return Velquor_NetCode_Set(h_, prop, 0, AsPtr(v), 0); }
  int Do(int method, void* arg = nullptr) {
    // One slot more than the argument count: the slot after the last argument is where a method
    // leaves a result, as Config reads it.
    void* argv[2] = {arg, nullptr};
    int lens[2] = {0, 0};
    return Velquor_NetCode_Do(h_, method, 1, argv, lens, nullptr);
  }
  // Serves for reading and writing: "HMACKey" asks for a value, "HMACKey=key" sets it. The answer
  // is copied into a string at once, and the result code is not looked at.
  std::string Config(const std::string& text) {
    void* argv[2] = {const_cast<char*>(text.c_str()), nullptr};
    int lens[2] = {0, 0};
    Velquor_NetCode_Do(h_, VELQUOR_NETCODE_METHOD_CONFIG, 1, argv, lens, nullptr);
    return argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
  }
  // Encodes (or decodes) `in` in memory; the result code in *rc.
  std::string Run(int format, const std::string& in, bool decode, int* rc = nullptr) {
    // Format stays set after the call. File names and host streams are not touched here, so a test
    // that has set them must clear them first or the data will not travel through memory.
    SetInt(VELQUOR_NETCODE_PROP_FORMAT, format);
    SetBytes(decode ? VELQUOR_NETCODE_PROP_ENCODEDDATA : VELQUOR_NETCODE_PROP_DECODEDDATA, in);
    const int r = Do(decode ? VELQUOR_NETCODE_METHOD_DECODE : VELQUOR_NETCODE_METHOD_ENCODE);
    if (rc != nullptr) *rc = r;
    lastError_ = Velquor_NetCode_GetLastError(h_);  // a Get clears it
    return Bytes(decode ? VELQUOR_NETCODE_PROP_DECODEDDATA : VELQUOR_NETCODE_PROP_ENCODEDDATA);
  }
  // The input reaches openssl as a file named at the end of the command, which is why args may end
  // in an option that waits for a file name, such as "-in". A failed run marks the test as failed
  // but still returns.
  std::string Openssl(const std::string& args, const std::string& in) {
    std::string out;
    EXPECT_TRUE(RunWithFile("openssl " + args, in, &out)) << args;
    return out;
  }

  void* h_ = nullptr;
  Host host_;
  std::string lastError_;
};

TEST_F(NetCode, DefaultsResetsAndProperties) {
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_FORMAT), 0);
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_MODE), "0755");
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_OVERWRITE), 0);
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_PROGRESSSTEP), 1);
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_FILECNT), 1);
  // FileCnt refuses a write with -1 and keeps its value.
  EXPECT_EQ(SetInt(VELQUOR_NETCODE_PROP_FILECNT, 7), -1);
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_FILECNT), 1);
  // A Mode that is too long is cut to nine characters, and the Set still reports success.
  EXPECT_EQ(SetText(VELQUOR_NETCODE_PROP_MODE, "0123456789"), 0);
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_MODE), "012345678");
  EXPECT_EQ(Config("HMACAlgorithm"), "MD5");
  EXPECT_EQ(Config("URLUnreservedChars"), "*");
  EXPECT_EQ(Config("EncodeHash"), "True");
  EXPECT_EQ(Config("Base64LineBreak"), "1");
  // Setting names are matched without regard to case; another test writes this one as
  // UseModifiedUTF7.
  EXPECT_EQ(Config("usemodifiedutf7"), "0");

  // Reset keeps the data and file names; ResetData keeps Format.
  SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, "keep");
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, "e.txt");
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, 8);
  Config("EncodeHash=false");
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_RESET), 0);
  // Reset gives "755", whereas a fresh component starts with "0755"; the two are not
  // interchangeable in a comparison.
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_MODE), "755");
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_FORMAT), 0);
  EXPECT_EQ(Config("EncodeHash"), "True");
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_DECODEDDATA), "keep");
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_ENCODEDFILE), "e.txt");
  // Reset has just put Format back to 0, so it must be set again for the check that ResetData
  // leaves it alone to mean anything.
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, 8);
  Config("HMACKey=secret");
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_RESETDATA), 0);
  EXPECT_EQ(Int(VELQUOR_NETCODE_PROP_FORMAT), 8);
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_DECODEDDATA), "");
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_ENCODEDFILE), "");
  EXPECT_EQ(Config("HMACKey"), "");
}

// One input per format that its encoder takes (and its decoder gives back).
struct FormatCase {
  int format;
  std::string decoded;
  bool decodes;  // the format has a way back
};

std::vector<FormatCase> AllFormats() {
  // The length is given because the data starts with a NUL. The literal has 21 characters, so 22
  // also takes in its closing NUL and the data ends in a zero byte as well.
  const std::string binary("\x00\x01\xfe\xff text \r\n\x80 more=3D", 22);
  const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea ASCII\n";  // 日本語
  // The inputs differ because some formats take text in a certain charset and cannot carry
  // arbitrary bytes. The last literal is split since the c of "cher" is a hex digit and would
  // otherwise be read into the escape before it.
  return {
      {0, binary, true},
      {1, binary, true},
      {2, "caf\xc3\xa9 = coffee\r\n", true},
      {3, "a b&c~*/\xe9", true},
      {4, sjis, true},
      {5, binary, true},
      {6, "abc", false},
      {7, "abc", false},
      {8, binary, true},
      {9, "a<b>&\"c\" \xc3\xa9", true},
      {10, "what do ya want for nothing?", false},
      {11, "na\xc3\xafve", false},
      {12, "caf\xc3\xa9 + \xe6\x97\xa5", true},
      {13, binary, true},
      {14, binary, true},
      {15, "abc", false},
      {16, "b\xc3\xbc" "cher", true},
  };
}

// The result of the encode in memory is the reference; the file route and the stream route must
// then give the same bytes. Formats with a way back are decoded from memory and from a file too.
TEST_F(NetCode, EveryFormatThroughMemoryFilesAndStreams) {
  // Set once for all formats so that those which write a name into their output write the same one
  // on every route.
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "a.bin");
  Config("HMACKey=Jefe");
  Config("HMACAlgorithm=SHA1");
  // out.enc and out.dec are written again for each format, which is refused while Overwrite is
  // off.
  SetInt(VELQUOR_NETCODE_PROP_OVERWRITE, 1);
  for (const FormatCase& c : AllFormats()) {
    SCOPED_TRACE(c.format);
    int rc = -99;
    const std::string encoded = Run(c.format, c.decoded, false, &rc);
    ASSERT_EQ(rc, 0) << lastError_;
    EXPECT_EQ(lastError_, "");
    EXPECT_FALSE(encoded.empty());

    // Files: the same bytes on both sides.
    WriteFile("in.bin", c.decoded);
    // With the data in memory emptied, a correct result can only have come from in.bin.
    SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, "");
    SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("in.bin"));
    SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, Path("out.enc"));
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
    std::string inFile = ReadFile(Path("out.enc"));
    // yEnc names its data after FileName on both paths.
    EXPECT_EQ(inFile, encoded);
    // Both names must be empty again before the next step, or the coming encode and the decode
    // through Run would still be tied to files.
    SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, "");
    SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, "");

    // Host streams.
    host_ = Host{};
    host_.input = c.decoded;
    // The 1 is just a non-null mark that switches the host stream on; null switches it off. Sink
    // tells the streams apart by method number, not by this value.
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, AsPtr(1)), 0);
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM, AsPtr(1)), 0);
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
    Do(VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, nullptr);
    Do(VELQUOR_NETCODE_METHOD_SETOUTPUTSTREAM, nullptr);
    EXPECT_EQ(host_.output, encoded);
    EXPECT_EQ(host_.closes, 0);  // the host's streams stay open

    if (!c.decodes) continue;
    EXPECT_EQ(Run(c.format, encoded, true, &rc), c.decoded);
    EXPECT_EQ(rc, 0);
    WriteFile("in.enc", encoded);
    SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, Path("in.enc"));
    SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("out.dec"));
    SetBytes(VELQUOR_NETCODE_PROP_ENCODEDDATA, "");
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_DECODE), 0) << Velquor_NetCode_GetLastError(h_);
    // URL decoding into a file writes text (LF as CR LF); the others bytes.
    if (c.format != VELQUOR_NETCODE_FORMAT_URL) {
      EXPECT_EQ(ReadFile(Path("out.dec")), c.decoded);
    }
    SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, "");
    SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, "");
  }
}

TEST_F(NetCode, OutputsAgreeWithOpenssl) {
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_BASE64, "Hello", false), "SGVsbG8=");
  const std::string data = "The quick brown fox jumps over the lazy dog\n";
  // With -r openssl prints the digest first, then a blank and the file name, so the text up to the
  // first blank is the digest.
  auto hexOf = [&](const std::string& dgst) {
    std::string out = Openssl("dgst -" + dgst + " -r", data);
    return out.substr(0, out.find(' '));
  };
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_MD5HASH, data, false), hexOf("md5"));
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_SHA1HASH, data, false), hexOf("sha1"));
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_SHA256HASH, data, false), hexOf("sha256"));
  // From here to the end of the test hashes come out as raw bytes, 32 for SHA-256 instead of 64
  // hex digits. The HMAC comparisons below depend on it, since openssl is run with -binary.
  Config("EncodeHash=False");
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_SHA256HASH, data, false), Openssl("dgst -sha256 -binary", data));
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_BASE64, std::string(100, 'x'), false),
            [&] {
              std::string b = Openssl("base64 -A -in", std::string(100, 'x'));
              // 100 bytes make 34 groups of 4, or 136 characters. openssl gives them on one line;
              // the component breaks after 72, leaving 64 on the last line with no break after it.
              return b.substr(0, 72) + "\r\n" + b.substr(72);
            }());

  // HMAC names: a prefix and a bit count; the comparison has case.
  struct Hmac {
    const char* algorithm;
    const char* openssl;
    // Length of the expected MAC. A trailing bit count cuts it: SHA-256-128 keeps the first 128 /
    // 8 = 16 of 32 bytes, SHA1-96 the first 12 of 20.
    size_t bytes;
  } hmacs[] = {{"SHA1", "sha1", 20},          {"MD5", "md5", 16},           {"SHA-224", "sha224", 28},
               {"SHA-256", "sha256", 32},     {"SHA-384", "sha384", 48},    {"SHA-512", "sha512", 64},
               {"RIPEMD160", "ripemd160", 20}, {"SHA-256-128", "sha256", 16}, {"SHA1-96", "sha1", 12}};
  Config("HMACKey=key");
  for (const Hmac& m : hmacs) {
    Config(std::string("HMACAlgorithm=") + m.algorithm);
    int rc = -1;
    const std::string mac = Run(VELQUOR_NETCODE_FORMAT_HMAC, data, false, &rc);
    EXPECT_EQ(rc, 0) << m.algorithm;
    std::string expected;
    // OpenSSL 3 may offer RIPEMD-160 only through its legacy provider, so a digest that fails in
    // the plain call is tried once more with that provider loaded.
    if (!RunWithFile(std::string("openssl dgst -") + m.openssl + " -hmac key -binary", data, &expected)) {
      ASSERT_TRUE(RunWithFile(std::string("openssl dgst -provider legacy -provider default -") + m.openssl +
                                  " -hmac key -binary",
                              data, &expected));
    }
    EXPECT_EQ(mac, expected.substr(0, m.bytes)) << m.algorithm;
  }
  // Near misses: wrong case, a hyphen that SHA1 does not have, a prefix, and no name at all.
  for (const char* bad : {"sha1", "SHA-1", "HMAC-SHA1", ""}) {
    Config(std::string("HMACAlgorithm=") + bad);
    int rc = 0;
    Run(VELQUOR_NETCODE_FORMAT_HMAC, data, false, &rc);
    EXPECT_EQ(rc, VELQUOR_NETCODE_ERR_BAD_HMAC) << bad;
    EXPECT_EQ(lastError_, "Invalid HMACAlgorithm.");
  }
}

TEST_F(NetCode, ErrorCodesAndSettings) {
  for (int format : {6, 7, 10, 15}) {
    int rc = 0;
    EXPECT_EQ(Run(format, "abc", true, &rc), "");
    EXPECT_EQ(rc, VELQUOR_NETCODE_ERR_NO_DECODING);
    EXPECT_EQ(lastError_, "The current format does not support decoding.");
  }
  int rc = 0;
  // Format 11 has no way back either, but its decode reports success with empty output instead of
  // the error of the four formats above.
  EXPECT_EQ(Run(11, "abc", true, &rc), "");
  EXPECT_EQ(rc, 0);
  // One past the highest format in AllFormats, and one below the lowest.
  for (int format : {17, -1}) {
    Run(format, "abc", false, &rc);
    EXPECT_EQ(rc, VELQUOR_NETCODE_ERR_BAD_FORMAT);
    EXPECT_EQ(lastError_, "Output buffer length was not calculated.");
  }
  // An encode into memory has no parts: MaxFileSize goes back to 0.
  Config("MaxFileSize=1000");
  // Read back before the encode, so that the 0 afterwards is known to come from the encode and not
  // from a setting that never took hold.
  EXPECT_EQ(Config("MaxFileSize"), "1000");
  Run(VELQUOR_NETCODE_FORMAT_BASE64, "abc", false);
  EXPECT_EQ(Config("MaxFileSize"), "0");
  // URLUnreservedChars and Base64LineBreak reach their codecs.
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_URL, "a b&c~*", false), "a%20b%26c~*");
  Config("URLUnreservedChars=");
  // With the list empty '*' is escaped as %2A, while '~' stays plain with either setting.
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_URL, "a b&c~*", false), "a%20b%26c~%2A");
  Config("Base64LineBreak=false");
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_BASE64, std::string(100, 'x'), false).find('\r'), std::string::npos);
  Config("UseModifiedUTF7=true");
  // Modified UTF-7 shifts with '&', so a literal one becomes "&-". U+00E9 is the 16 bits 00E9,
  // which in groups of six are 0, 14 and 36, or "AOk", closed by '-'.
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_UTF7, "&\xc3\xa9", false), "&-&AOk-");

  // UUencode names: the base name of DecodedFile, never the local path.
  WriteFile("a.bin", "data");
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("a.bin"));
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, VELQUOR_NETCODE_FORMAT_UUENCODE);
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_FILENAME), "a.bin");
  // rfind with position 0 looks at the start alone, so this is a test for a prefix. 0755 is the
  // default Mode.
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_ENCODEDDATA).rfind("begin 0755 a.bin\r\n", 0), 0u);
  // sharutils uudecode, run in another folder, makes the file there.
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
  WriteFile("elsewhere/a.uu", Bytes(VELQUOR_NETCODE_PROP_ENCODEDDATA));
  ASSERT_EQ(system(("cd " + Path("elsewhere") + " && uudecode a.uu").c_str()), 0);
  EXPECT_EQ(ReadFile(Path("elsewhere/a.bin")), "data");
  // The encode above stored "a.bin" in FileName. It has to be emptied, or the next encode would
  // have a name already and not derive one from DecodedFile.
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "");
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "");
  WriteFile("C:\\data\\b.bin", "data");  // one file name holding backslashes
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("C:\\data\\b.bin"));
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
  // Backslashes count as separators even here, where the file system treats the whole string as
  // one name.
  EXPECT_EQ(Text(VELQUOR_NETCODE_PROP_FILENAME), "b.bin");
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_ENCODEDDATA).rfind("begin 0755 b.bin\r\n", 0), 0u);
  // yEnc names FileName, else the base name of DecodedFile.
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, VELQUOR_NETCODE_FORMAT_YENC);
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "");
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("a.bin"));
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_ENCODEDDATA).rfind("=ybegin line=128 size=4 name=a.bin\r\n", 0), 0u);
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, "");
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "named.bin");
  SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, "data");
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_ENCODEDDATA).rfind("=ybegin line=128 size=4 name=named.bin\r\n", 0), 0u);
  // Decoding errors in memory have their own codes and texts.
  const struct {
    int format;
    const char* encoded;
    int code;
    const char* text;
  } refusals[] = {
      {VELQUOR_NETCODE_FORMAT_HEX, "414", VELQUOR_NETCODE_ERR_ODD_HEX, "Odd number of hexadecimal digits."},
      {VELQUOR_NETCODE_FORMAT_YENC, "no yEnc here\r\n", VELQUOR_NETCODE_ERR_YENC_NO_BEGIN, "No '=ybegin' found when YDecoding."},
      {VELQUOR_NETCODE_FORMAT_YENC, "=ybegin line=128 size=2\r\nab\r\n=yend size=3\r\n", VELQUOR_NETCODE_ERR_YENC_SIZE,
       "The size in '=yend' does not match the data when YDecoding."},
      {VELQUOR_NETCODE_FORMAT_BASE32, "1111", VELQUOR_NETCODE_ERR_INVALID_BASE32, "Invalid base32 data."},
      {VELQUOR_NETCODE_FORMAT_UUENCODE, "begin 644 a\r\nno uu data\r\nend\r\n", VELQUOR_NETCODE_ERR_SHORT_UU,
       "Short uuencoded file"},
  };
  for (const auto& r : refusals) {
    SetInt(VELQUOR_NETCODE_PROP_FORMAT, r.format);
    SetBytes(VELQUOR_NETCODE_PROP_ENCODEDDATA, r.encoded);
    // Do is called directly, not Run, so the error text can be read before any Get clears it.
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_DECODE), r.code) << r.encoded;
    EXPECT_STREQ(Velquor_NetCode_GetLastError(h_), r.text);
  }
  SetText(VELQUOR_NETCODE_PROP_FILENAME, "");

  // A missing input file, and an output file that exists without Overwrite.
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, VELQUOR_NETCODE_FORMAT_HEX);
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("nothing"));
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 4);
  SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path("a.bin"));
  // Input and output are the same existing file, so the refusal with 8 must also leave its content
  // as it was, which the read below checks.
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, Path("a.bin"));
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 8);
  EXPECT_EQ(ReadFile(Path("a.bin")), "data");
  // With Overwrite on, a link standing at the decoded file's name is
  // replaced, and neither its target nor a dangling link's is written.
  WriteFile("victim", "keep");
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("decoded").c_str()), 0);
  ASSERT_EQ(symlink(Path("made-through-link").c_str(), Path("dangling").c_str()), 0);
  SetInt(VELQUOR_NETCODE_PROP_OVERWRITE, 1);
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, "");
  // Hex for "new"; Format is still hex from the missing-file check, and EncodedFile has just been
  // emptied so that this data is what gets decoded.
  SetBytes(VELQUOR_NETCODE_PROP_ENCODEDDATA, "6e6577");
  for (const char* name : {"decoded", "dangling"}) {
    SetText(VELQUOR_NETCODE_PROP_DECODEDFILE, Path(name));
    EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_DECODE), 0);
    EXPECT_EQ(ReadFile(Path(name)), "new");
  }
  // Reading through the names in the loop would show "new" even if the links had been followed.
  // These two checks tell the difference: the target is unchanged, and the dangling link's target
  // was not created.
  EXPECT_EQ(ReadFile(Path("victim")), "keep");
  EXPECT_EQ(ReadFile(Path("made-through-link")), "<missing>");
  SetInt(VELQUOR_NETCODE_PROP_OVERWRITE, 0);
}

TEST_F(NetCode, ProgressAndStreamSelection) {
  SetInt(VELQUOR_NETCODE_PROP_PROGRESSSTEP, 10);
  Run(VELQUOR_NETCODE_FORMAT_HEX, std::string(1000, 'a'), false);
  // Step 10 reports both ends, so 0 to 100 makes eleven events; a step of 0 below turns them off.
  EXPECT_EQ(host_.progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  host_.progress.clear();
  SetInt(VELQUOR_NETCODE_PROP_PROGRESSSTEP, 0);
  Run(VELQUOR_NETCODE_FORMAT_HEX, std::string(1000, 'a'), false);
  EXPECT_TRUE(host_.progress.empty());

  // With an input stream and EncodedFile both set, decoding reads the stream;
  // clearing the stream makes the next decode read EncodedData again.
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, Path("absent"));
  host_.input = "414243";
  Do(VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, AsPtr(1));
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_DECODE), 0);
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_DECODEDDATA), "ABC");
  Do(VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, nullptr);
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, "");
  // The stream has been read to its end by now. Were it still selected, this would give nothing
  // instead of "D".
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_HEX, "44", true), "D");
  // Reset forgets the streams.
  Do(VELQUOR_NETCODE_METHOD_SETINPUTSTREAM, AsPtr(1));
  Do(VELQUOR_NETCODE_METHOD_RESET);
  // Reset also put Format back to 0; Run sets hex again before it decodes.
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_HEX, "45", true), "E");
}

TEST_F(NetCode, HandlerFailureAndNumberedParts) {
  // A Progress handler that fails is reported once as the event error and
  // through the Error event; the encode goes on.
  host_.failProgress = 1;
  int rc = -1;
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_HEX, "ab", false, &rc), "6162");
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(Velquor_NetCode_GetEventError(h_), "An unhandled error occurred in the Progress event handler");
  // Fatal on purpose, since the next check reads element 0.
  ASSERT_FALSE(host_.errors.empty());
  EXPECT_EQ(host_.errors[0], std::to_string(Velquor_NetCode_GetEventErrorCode(h_)) +
                                 " An unhandled error occurred in the Progress event handler");
  host_.failProgress = 0;

  // Base64 into numbered part files: FileCnt counts them, and decoding the
  // same name reads them all in order.
  const std::string data = std::string(3000, 'q') + "end";
  SetInt(VELQUOR_NETCODE_PROP_FORMAT, VELQUOR_NETCODE_FORMAT_BASE64);
  SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, data);
  // The question marks become the part number, counted from 000, and ".B64" is added to the name.
  SetText(VELQUOR_NETCODE_PROP_ENCODEDFILE, Path("part???"));
  Config("MaxFileSize=1000");
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_ENCODE), 0);
  const int parts = Int(VELQUOR_NETCODE_PROP_FILECNT);
  // 3003 bytes make 4004 Base64 characters before line breaks. At no more than 1000 bytes a part
  // that takes five files, so the bound leaves some room.
  EXPECT_GE(parts, 4);
  EXPECT_NE(ReadFile(Path("part000.B64")), "<missing>");
  EXPECT_LE(ReadFile(Path("part000.B64")).size(), 1000u);
  // Emptied so that the comparison below cannot pass on the data left from the encode.
  SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, "");
  EXPECT_EQ(Do(VELQUOR_NETCODE_METHOD_DECODE), 0);
  EXPECT_EQ(Bytes(VELQUOR_NETCODE_PROP_DECODEDDATA), data);
}

TEST_F(NetCode, OutputsLongerThanTheFirstEstimate) {
  // Quoted-printable of high bytes (3 x S plus soft breaks), UTF-7 of
  // alternating ISO 8859-1 text (3 x S) and JIS of half-width katakana
  // (ESC sequences around each) all pass the first estimate of memory output.
  const std::string high(3000, '\xff');
  int rc = -1;
  const std::string qp = Run(VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, high, false, &rc);
  EXPECT_EQ(rc, 0);
  // Each 0xFF becomes "=FF", 9000 characters in all, and the soft breaks push the output past
  // 9003.
  EXPECT_GT(qp.size(), 3 * high.size() + 3);
  EXPECT_EQ(Run(VELQUOR_NETCODE_FORMAT_QUOTEDPRINTABLE, qp, true), high);

  Config("CodePage=28591");
  std::string latin;
  // The plain letter forces the shift to close each time: U+00A3 becomes "+AKM-", so a pair of 2
  // bytes takes 6, and 1000 bytes of input give 3000 against the bound of 2002.
  for (int i = 0; i < 500; ++i) latin += "a\xa3";
  const std::string utf7 = Run(VELQUOR_NETCODE_FORMAT_UTF7, latin, false, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_GT(utf7.size(), 2 * latin.size() + 2);
  std::string viaIconv;
  // iconv does the way back, so a fault shared by our own encoder and decoder could not hide here.
  ASSERT_TRUE(RunWithFile("iconv -f UTF-7 -t ISO-8859-1", utf7, &viaIconv));
  EXPECT_EQ(viaIconv, latin);
  // The JIS case below needs the default code page again; its input is Shift JIS, not ISO 8859-1.
  Config("CodePage=0");

  std::string kana;
  for (int i = 0; i < 500; ++i) kana += "a\xb1";  // a, half-width A
  const std::string jis = Run(VELQUOR_NETCODE_FORMAT_JIS, kana, false, &rc);
  EXPECT_EQ(rc, 0);
  // Each pair switches out of ASCII and back. With three bytes to an escape sequence that is at
  // least 8 bytes a pair, 4000 in all against a bound of 2002.
  EXPECT_GT(jis.size(), 2 * kana.size() + 2);
}

}  // namespace
}  // namespace velquor
