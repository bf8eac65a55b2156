// Settings, error texts, error numbers, the connection recording and the
// debug log of the socket level.
#include <cerrno>
#include <cstring>
#include <fstream>
// GCC 12 reports a false -Wmaybe-uninitialized inside libstdc++'s <regex> when
// it inlines at -O1 with the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <sstream>
#include <string>

#include "file_test_dir.h"
#include "net/net_test_util.h"
#include "net/socket_component_base.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// Adds nothing of its own, so the tests below see SocketComponentBase's own settings chain and
// members directly.
class Engine : public SocketComponentBase {};

// A name without "=" is a query, and the answer comes back through the pointer. The text is copied
// into a string at once, so a later Configure call on the same engine cannot alter it. A null
// answer reads as "", so callers cannot tell the two apart.
std::string Query(Engine& e, const char* name) {
  const char* result = nullptr;
  EXPECT_EQ(e.Configure(name, result), 0) << name;
  return result != nullptr ? result : "";
}

// The text has the form Name=value and goes through the same entry point as a query. The answer
// pointer is needed for the call but is not looked at.
void Set(Engine& e, const std::string& text) {
  const char* result = nullptr;
  EXPECT_EQ(e.Configure(text.c_str(), result), 0) << text;
}

// One engine answers all the rows, so a query must leave the settings as they are. 15360 is
// 0x3C00, which holds both TLS 1.3 bits (0x3000). The last row asks in lower case: names match
// without regard to case.
TEST(SocketSettings, DefaultsAsQueried) {
  Engine e;
  const std::pair<const char*, const char*> kDefaults[] = {
      {"SelectWaitMillis", "20"},       {"AbsoluteTimeout", "False"},
      {"TimeoutInMilliseconds", "0"},   {"WinsockStatus", "0"},
      {"IgnoreExternalEvents", "False"}, {"UsePlatformCertVerification", "True"},
      {"ProcessIdleEvents", "False"},   {"SSLSecurityFlags", "0"},
      {"SSLIncludeCertChain", "False"}, {"SSLEnabledProtocols", "15360"},
      {"SSLEnableRenegotiation", "True"}, {"UseIPv6", "False"},
      {"UseIPv6Int", "0"},              {"UseGetAddrInfo", "True"},
      {"KerberosSPN", ""},              {"UseSystemSSPI", "False"},
      {"RecordToFile", ""},             {"RecordToString", ""},
      {"UseInternalSecurityAPI", "True"}, {"selectwaitmillis", "20"},
  };
  for (const auto& [name, value] : kDefaults) EXPECT_EQ(Query(e, name), value) << name;
  EXPECT_EQ(e.InBufferSize, 65536);
  EXPECT_EQ(e.OutBufferSize, 65536);
  // 0 is a valid descriptor on POSIX, so "no socket" has to be -1.
  EXPECT_EQ(e.registeredSocket, -1);
}

TEST(SocketSettings, SettingsTakeTheirValues) {
  struct Case {
    const char* set;
    const char* query;
    const char* answer;
  };
  // Numbers may be hexadecimal, and 0x80000000 is answered as a signed 32-bit value. UseSystemSSPI
  // and WinsockStatus accept a value with code 0 but keep their own answer. UseIPv6 and UseIPv6Int
  // are two views of one number: yes stores 1, and the boolean view is True for 1 and 2 but False
  // for 3.
  const Case kCases[] = {
      {"SelectWaitMillis=0x10", "SelectWaitMillis", "16"},
      {"AbsoluteTimeout=yes", "AbsoluteTimeout", "True"},
      {"IgnoreExternalEvents=TRUE", "IgnoreExternalEvents", "True"},
      {"UsePlatformCertVerification=0", "UsePlatformCertVerification", "False"},
      {"SSLSecurityFlags=0x80000000", "SSLSecurityFlags", "-2147483648"},
      {"SSLIncludeCertChain=1", "SSLIncludeCertChain", "True"},
      {"SSLEnableRenegotiation=no", "SSLEnableRenegotiation", "False"},
      {"UseGetAddrInfo=false", "UseGetAddrInfo", "False"},
      {"KerberosSPN=HTTP/host.example", "KerberosSPN", "HTTP/host.example"},
      {"UseSystemSSPI=true", "UseSystemSSPI", "False"},
      {"RecordToFile=/tmp/rec.exp", "RecordToFile", "/tmp/rec.exp"},
      {"WinsockStatus=5", "WinsockStatus", "0"},
      {"UseIPv6=3", "UseIPv6", "False"},
      {"UseIPv6=3", "UseIPv6Int", "3"},
      {"UseIPv6Int=2", "UseIPv6", "True"},
      {"UseIPv6Int=2", "UseIPv6Int", "2"},
      {"UseIPv6=yes", "UseIPv6", "True"},
      {"UseIPv6=yes", "UseIPv6Int", "1"},
      {"UseIPv6Int=no", "UseIPv6Int", "0"},
      {"ProcessIdleEvents=True", "ProcessIdleEvents", "True"},
  };
  for (const Case& c : kCases) {
    // A fresh engine for each row keeps the UseIPv6 rows from seeing each other's number.
    Engine e;
    Set(e, c.set);
    EXPECT_EQ(Query(e, c.query), c.answer) << c.set;
  }
}

TEST(SocketSettings, TimeoutInMillisecondsKeepsTheNumber) {
  Engine e;
  // The number 30 is given while the unit is seconds. Changing the unit keeps the number and gives
  // it a new meaning: 30 becomes 30 ms, and on the way back 30 s, which Timeout holds as 30000.
  e.SetTimeout(30, false);
  // A non-zero deadline is planted so that the check below can see the change of unit clear it.
  e.deadline = 1234;
  Set(e, "TimeoutInMilliseconds=true");
  EXPECT_EQ(e.Timeout, 30);
  EXPECT_EQ(e.deadline, 0u);
  EXPECT_EQ(Query(e, "TimeoutInMilliseconds"), "1");
  Set(e, "TimeoutInMilliseconds=false");
  EXPECT_EQ(e.Timeout, 30000);
  EXPECT_EQ(Query(e, "TimeoutInMilliseconds"), "0");
}

TEST(SocketSettings, RecordToStringAndTheProviderWord) {
  Engine e;
  Set(e, "RecordToString=ON");
  EXPECT_TRUE(e.RecordToString);
  // This switch does not take the usual boolean words: "ON" turned it on, while "true" turns it
  // off again.
  Set(e, "RecordToString=true");
  EXPECT_FALSE(e.RecordToString);

  // TLS 1.3 needs both bits of 0x3000. 0x3FC0 has them; 0x1FC0 has 0x1000 alone, so the provider
  // word loses its TLS 1.3 flag.
  Set(e, "SSLEnabledProtocols=0x3FC0");
  EXPECT_EQ(e.securityProvider, kProviderInternalTls | kProviderTls13Enabled);
  Set(e, "SSLEnabledProtocols=0x1FC0");  // one TLS 1.3 bit is not enough
  EXPECT_EQ(e.securityProvider, kProviderInternalTls);
  Set(e, "SSLEnabledProtocols=0x3FC0");
  // Setting UseInternalSecurityAPI rewrites the whole provider word, so the TLS 1.3 flag that the
  // line before put there is lost. The order of these two settings therefore matters.
  Set(e, "UseInternalSecurityAPI=true");
  EXPECT_EQ(e.securityProvider, kProviderInternalTls);
  Set(e, "UseInternalSecurityAPI=false");
  EXPECT_EQ(e.securityProvider, 0u);
  EXPECT_EQ(Query(e, "UseInternalSecurityAPI"), "False");
}

TEST(SocketSettings, UnknownNamesEndTheChain) {
  Engine e;
  const char* result = nullptr;
  EXPECT_EQ(e.Configure("NoSuchSetting=1", result), -1);
  EXPECT_STREQ(e.lastErrorText.Data(), "Unknown config setting.");
}

// The protocols and the Kerberos name outlive a reset, while the IPv6 mode, wait time, timeout and
// buffer size return to their defaults. 0x3000 is read back in decimal as 12288.
TEST(SocketSettings, ResetRestoresAllButTheKeptMembers) {
  Engine e;
  Set(e, "SSLEnabledProtocols=0x3000");
  Set(e, "KerberosSPN=spn");
  Set(e, "UseIPv6=yes");
  Set(e, "SelectWaitMillis=99");
  e.SetTimeout(9, false);
  e.InBufferSize = 1;
  e.Reset();
  EXPECT_EQ(Query(e, "SSLEnabledProtocols"), "12288");
  EXPECT_EQ(Query(e, "KerberosSPN"), "spn");
  EXPECT_EQ(Query(e, "UseIPv6"), "False");
  EXPECT_EQ(Query(e, "SelectWaitMillis"), "20");
  EXPECT_EQ(e.Timeout, 0);
  EXPECT_EQ(e.InBufferSize, 65536);
  // SIGPIPE is ignored after a reset: a write to a closed peer fails with EPIPE.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // With its peer closed, the next write raises SIGPIPE, whose default action would end the whole
  // test program instead of failing one check.
  close(pair[1]);
  EXPECT_EQ(write(pair[0], "x", 1), -1);
  // errno is read before the next close, which could overwrite it.
  EXPECT_EQ(errno, EPIPE);
  close(pair[0]);
}

// Data and length must both be given: a null pointer with length 3 and real data with length 0 are
// each refused with 1.
TEST(SocketSettings, CertStore) {
  Engine e;
  EXPECT_EQ(e.SetCertStore("abc", 3), 0);
  EXPECT_EQ(e.CertStore.Length(), 3);
  EXPECT_EQ(e.SetCertStore(nullptr, 3), 1);
  EXPECT_STREQ(e.lastErrorText.Data(), "Either the store or its length not set correctly");
  EXPECT_EQ(e.CertStore.Length(), 0);  // emptied either way
  EXPECT_EQ(e.SetCertStore("abc", 0), 1);
}

// The four negotiated texts share one buffer: each reads back whole, empty
// and long ones included, and a store without a key exchange keeps the one
// held (the platform providers name none).
TEST(SocketSettings, NegotiatedTextsReadBackApart) {
  using B = SocketComponentBase;
  Engine e;
  // The loop and expected[which] below rely on the four constants being consecutive from 0, in the
  // order version, cipher, suite, key exchange.
  for (int which = B::kNegotiatedVersion; which <= B::kNegotiatedKeyExchange; ++which) {
    EXPECT_STREQ(e.GetNegotiatedText(which), "") << which;
  }
  const std::string longSuite(150, 'S');  // past the inline storage
  struct Case {
    const char* version;
    const char* cipher;
    const char* suite;
    const char* keyExchange;
    const char* expected[4];
  };
  // The rows run in order on one engine, and the second depends on the first: its null key
  // exchange keeps "ecdhe_x25519", while its null suite reads back empty. In the third row the key
  // exchange is "" rather than null, and that does replace the held text.
  const Case kCases[] = {
      {"TLS1.3", "AES-GCM", "TLS_AES_128_GCM_SHA256", "ecdhe_x25519",
       {"TLS1.3", "AES-GCM", "TLS_AES_128_GCM_SHA256", "ecdhe_x25519"}},
      {"TLS1.2", "", nullptr, nullptr, {"TLS1.2", "", "", "ecdhe_x25519"}},
      {"", "3DES", longSuite.c_str(), "", {"", "3DES", longSuite.c_str(), ""}},
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(e.SetNegotiatedTexts(c.version, c.cipher, c.suite, c.keyExchange), 0);
    for (int which = B::kNegotiatedVersion; which <= B::kNegotiatedKeyExchange; ++which) {
      EXPECT_STREQ(e.GetNegotiatedText(which), c.expected[which]) << c.version << " " << which;
    }
  }
}

// ---- Error numbers and texts ----------------------------------------------

TEST(SocketErrors, NativeNumbersBecomeTheirBsdNumbers) {
  // The library reports BSD numbers whatever the platform uses, so Linux's EAGAIN, 11, becomes 35.
  // The left column uses the errno names to stay tied to the platform's own values.
  const std::pair<int, int> kPairs[] = {
      {EAGAIN, 35},       {EINPROGRESS, 36}, {ENOTSOCK, 38},  {EADDRINUSE, 48}, {ECONNABORTED, 53},
      {ECONNRESET, 54},   {ENOTCONN, 57},    {ETIMEDOUT, 60}, {ECONNREFUSED, 61}, {EHOSTUNREACH, 65},
      {ENETUNREACH, 51},  {EPIPE, 32},       {EBADF, 9},      {EINTR, 4},       {0, 0},
  };
  for (const auto& [native, bsd] : kPairs) {
    EXPECT_EQ(platform::LibraryErrorFromNative(native), bsd) << native;
    if (native != 0) {
      EXPECT_EQ(platform::NativeErrorFromLibrary(bsd), native) << bsd;
    }
  }
  // Every native number survives the way there and back.
  for (int native = 1; native < 134; ++native) {
    // BSD codes overlap native ones: 35 now means EAGAIN, but natively it is EDEADLK, which must
    // move to another code. The round trip proves that no two native numbers end up sharing one.
    const int code = platform::LibraryErrorFromNative(native);
    EXPECT_EQ(platform::NativeErrorFromLibrary(code), native) << native;
    EXPECT_LT(code, 1 << 16);  // fits the error half of an event word
  }
}

TEST(SocketErrors, SystemTextsComeFromThePlatform) {
  Engine e;
  // The argument is a library code, so 61 is first turned back into ECONNREFUSED before the
  // platform is asked for its text.
  e.SetSystemErrorText(61);
  EXPECT_EQ(std::string(e.lastErrorText.Data()), std::string("[61] ") + std::strerror(ECONNREFUSED));
  e.SetSystemErrorText(35);
  EXPECT_EQ(std::string(e.lastErrorText.Data()), std::string("[35] ") + std::strerror(EAGAIN));
  // Codes the platform has no text for read from the built-in table.
  e.SetSystemErrorText(-3);
  EXPECT_STREQ(e.lastErrorText.Data(), "[-3] The name server returned a temporary failure indication.");
  // The final full stop tells the sources apart: the table's texts 1 to 124 end with one, glibc's
  // do not.
  e.SetSystemErrorText(67);
  EXPECT_STREQ(e.lastErrorText.Data(), "[67] Link has been severed.");
  e.SetSystemErrorText(999999);
  EXPECT_STREQ(e.lastErrorText.Data(), "[999999] (no description available)");
}

TEST(SocketErrors, StandardTextOfACodeWithoutOne) {
  Engine e;
  EXPECT_EQ(e.SetErrorText(0), 0);
  EXPECT_STREQ(e.lastErrorText.Data(), "");
  EXPECT_EQ(e.SetErrorText(200), 200);
  EXPECT_STREQ(e.lastErrorText.Data(), "Out of memory.");
  // SetErrorText does not replace a text that is already there, as the last lines of this test
  // show. Without this call "Out of memory." would still stand when 61 is checked.
  e.ClearLastError();
  e.SetErrorText(61);
  EXPECT_EQ(std::string(e.lastErrorText.Data()), std::string("[61] ") + std::strerror(ECONNREFUSED));
  e.SetLastErrorText("own text");
  e.SetErrorText(61);
  EXPECT_STREQ(e.lastErrorText.Data(), "own text");
}

// The kernel's errno headers (copied into tests/data/net) are the oracle of
// the table's rows 1 to 124.
TEST(SocketErrors, BuiltInTableFollowsTheKernelHeaders) {
  EXPECT_EQ(BuiltInErrorTextRows(), 134);
  std::map<int, std::string> kernel;
  const std::regex line(R"(#define\s+E[A-Z0-9]+\s+(\d+)\s+/\*\s*(.*?)\s*\*/)");
  for (const char* name : {"errno-base.h", "errno.h"}) {
    std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/net/" + name);
    ASSERT_TRUE(in) << name;
    std::string text;
    while (std::getline(in, text)) {
      std::smatch m;
      if (std::regex_search(text, m, line)) kernel[std::stoi(m[1])] = m[2].str() + ".";
    }
  }
  // This must hold before the comparison: a header line the pattern missed would look like a gap
  // in the numbering, and the loop would then expect no text for that code.
  ASSERT_EQ(kernel.size(), 131u);  // 1 to 133 without 41 and 58
  for (int code = 1; code <= 124; ++code) {
    SCOPED_TRACE(code);
    auto it = kernel.find(code);
    if (it == kernel.end()) {
      EXPECT_EQ(BuiltInErrorText(code), nullptr);
    } else {
      // Fatal, because building a std::string from a null pointer on the next line is undefined.
      ASSERT_NE(BuiltInErrorText(code), nullptr);
      EXPECT_EQ(std::string(BuiltInErrorText(code)), it->second);
    }
  }
  EXPECT_STREQ(BuiltInErrorText(11), "Try again.");
  EXPECT_EQ(BuiltInErrorText(125), nullptr);
  const std::pair<int, const char*> kResolver[] = {
      {-1, "Contains invalid flags"},
      {-2, "The service is not known."},
      {-5, "The specified network host exists, but does not have any network addresses defined."},
      {-9, "The specified network host does not have any network addresses in the requested address family."},
      {-10, "Out of memory"},
      {-11, "Other system error"},
  };
  for (const auto& [code, text] : kResolver) EXPECT_STREQ(BuiltInErrorText(code), text);
}

// ---- Recording and debug log ----------------------------------------------

TEST(SocketRecording, ScriptFormatOfBlocks) {
  struct Case {
    int direction;
    std::string block;
    std::string script;
  };
  // The script plays the other end of the connection, so what this side sends (direction 0)
  // becomes "expect" and what it receives becomes "send". CRLF pairs stay as they are, but a lone
  // CR or LF turns the send into -binary with octal escapes. Tcl would substitute $ and [ ] inside
  // quotes, so they get a backslash. Characters after 'z', control bytes and high bytes turn
  // octal: 0xC8 is \310.
  const Case kCases[] = {
      {1, "AB\r\nCD\r\n", "\r\nsend -nonewline \"AB\r\nCD\r\n\"\r\n"},
      {1, "AB\nCD", "\r\nsend -binary \"AB\\012CD\"\r\n"},
      {1, "A\rB", "\r\nsend -binary \"A\\015B\"\r\n"},
      {0, "USER x$[y]\\\"z\"\r\n", "\r\nexpect -exact \"USER x\\$\\[y\\]\\\\\\\"z\\\"\r\n\"\r\n"},
      {0, std::string("{~\x01\xc8", 4), "\r\nexpect -exact \"\\173\\176\\001\\310\"\r\n"},
      {0, "az AZ 09 z", "\r\nexpect -exact \"az AZ 09 z\"\r\n"},
  };
  for (const Case& c : kCases) {
    Engine e;
    Set(e, "RecordToString=on");
    EXPECT_EQ(e.RecordTraffic(c.direction, c.block.data(), static_cast<int>(c.block.size())), 0);
    // Querying RecordToString answers the script recorded so far, not the switch.
    EXPECT_EQ(Query(e, "RecordToString"), c.script) << c.block;
  }
}

TEST(SocketRecording, OffByDefault) {
  Engine e;
  EXPECT_EQ(e.RecordTraffic(0, "secret", 6), 0);
  EXPECT_EQ(e.recordedText.Length(), 0);
  EXPECT_FALSE(e.recordingFile.IsOpen());
  EXPECT_EQ(e.StartRecording(), -1);  // no RecordToFile: nothing is created
}

class SocketRecordingFiles : public FileTestDir {};

TEST_F(SocketRecordingFiles, RecordingFileIsCreatedAnewPerConnection) {
  Engine e;
  const std::string path = Path("rec.exp");
  // Old contents are put there first to prove that the file is emptied and not appended to.
  WriteFile("rec.exp", "old contents");
  Set(e, "RecordToFile=" + path);
  ASSERT_EQ(e.StartRecording(), 0);
  e.RecordTraffic(0, "HELO\r\n", 6);
  e.RecordTraffic(1, "250 ok\r\n", 8);
  e.StopRecording();
  EXPECT_EQ(ReadFile(path), "\r\nexpect -exact \"HELO\r\n\"\r\n\r\nsend -nonewline \"250 ok\r\n\"\r\n");
  Set(e, "RecordToFile=" + Path("missing/rec.exp"));
  // A file that cannot be created gives a positive code, unlike the -1 for no file name at all.
  EXPECT_GT(e.StartRecording(), 0);
}

TEST_F(SocketRecordingFiles, DebugLogPacketDumpAndLines) {
  Engine e;
  const std::string path = Path("debug.log");
  ASSERT_EQ(e.SetLogDebugFile(path.c_str()), 0);
  e.LogDebugOption = 1;
  e.RecordTraffic(0, "ABCDEFGHIJKLMNOPQRST", 20);
  e.WriteDebugLogLine("a line");
  // The engine still has its log set while the file is read, so each entry must have reached the
  // file when its call returns.
  const std::string log = ReadFile(path);
  const std::string prefix = R"(\[)" + std::to_string(e.instanceNumber) + R"(\]\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] )";
  const std::string row1 = "    00000000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50    ABCDEFGHIJKLMNOP";
  // The last 4 of the 20 bytes start at offset 0x10. The 12 missing bytes are filled with 3 blanks
  // each in the hex column, hence 36, and with one each in the text column.
  const std::string row2 = "    00000010  51 52 53 54 " + std::string(36, ' ') + "   QRST" + std::string(12, ' ');
  const std::regex expected(prefix + "------SEND------\\(20 bytes\\)\r\n" + row1 + "\r\n" + row2 + "\r\n" + prefix +
                            "a line\r\n");
  // regex_match has to cover the whole log, so one extra line would fail the test.
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
  // Without bit 0 of LogDebugOption no packet is dumped.
  e.LogDebugOption = 0;
  e.RecordTraffic(1, "xyz", 3);
  EXPECT_EQ(ReadFile(path), log);
}

}  // namespace
}  // namespace velquor
