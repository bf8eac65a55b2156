// The FTP engine's configuration names and the URL form of RemoteHost.
#include <gtest/gtest.h>

#include <string>

#include "foundation/frame/config_setting.h"
#include "transfer/ftp/ftp_client_engine.h"

namespace velquor::ftp {
namespace {

// "Name" reads, "Name=value" writes; the answer of a read, or "rc N" for a
// write that failed.
std::string Config(FtpClientEngine& ftp, const char* text) {
  ConfigSetting setting;
  if (setting.Parse(text, false) != 0) return "parse";
  const char* answer = nullptr;
  const int rc = ftp.Config(&setting, answer);
  if (rc != 0) return "rc " + std::to_string(rc);
  return answer != nullptr ? answer : "";
}

// Every name with its default answer, then a write and the answer after it.
TEST(FtpSettings, NamesAnswerAndTakeTheirValues) {
  struct Case {
    const char* name;
    const char* byDefault;
    const char* write;
    const char* after;
  };
  const Case cases[] = {
      {"ActiveModeIP", "", "10.0.0.1", "10.0.0.1"},
      {"ActiveModePORTAddress", "", "10,0,0,1,4,1", "10,0,0,1,4,1"},
      {"AppendToLocalFile", "False", "yes", "True"},
      {"ApplyFileMaskLocally", "False", "1", "True"},
      {"AutoSelectDataIP", "True", "FALSE", "False"},
      {"BlockConnectOnPASV", "False", "TRUE", "True"},
      {"CalculatePercentDone", "1", "false", "0"},
      {"CheckTotalEntry", "True", "0", "False"},
      {"DIDataBufferSize", "0", "4096", "4096"},
      {"DILinger", "1", "0", "0"},
      {"DILingerTime", "0", "5", "5"},
      {"DILocalPort", "0", "2021", "2021"},
      {"FileTimeFormat", "M/d/yyyy hh:mm:ss tt", "yyyy", "yyyy"},
      {"IgnoreEntries", "", "a,,b", "a,b"},
      {"MaxLineLength", "2048", "4096", "4096"},
      {"MaxTransferRate", "0", "1000", "1000"},
      {"ModeZCompressionLevel", "7", "3", "3"},
      {"PortRange", "", "5000-5002", "5000-5002"},
      {"PortRangeLastPort", "0", "5001", "5001"},
      {"PreserveFileTime", "0", "True", "1"},
      {"RealTimeUpload", "0", "1", "1"},
      {"RealTimeUploadAgeLimit", "1", "4", "4"},
      {"ReusePISSLSessionInDI", "True", "no", "False"},
      {"ReuseSSLSessionInDI", "True", "no", "False"},
      {"SingleLineCommandResponse", "False", "1", "True"},
      {"UseClearChannel", "False", "1", "True"},
      {"UseClearDataChannel", "False", "1", "True"},
      {"UseEPRT", "False", "1", "True"},
      {"UseEPSV", "False", "1", "True"},
      {"UseMLSD", "False", "1", "True"},
      {"UseMLST", "False", "1", "True"},
      {"UseModeZ", "FALSE", "TRUE", "TRUE"},
      {"UseOldAUTHSSL", "False", "1", "True"},
      {"UseProtWhenImplicit", "True", "0", "False"},
      {"UseRemoteHostAddressForPassive", "False", "1", "True"},
      {"VirtualHostName", "", "ftp.example", "ftp.example"},
  };
  FtpClientEngine ftp;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Config(ftp, k.name), k.byDefault);
    EXPECT_EQ(Config(ftp, (std::string(k.name) + "=" + k.write).c_str()), "");
    EXPECT_EQ(Config(ftp, k.name), k.after);
    // Names match in any case.
    std::string lower = k.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Config(ftp, lower.c_str()), k.after);
  }
  // Writing PortRange starts the walk again.
  EXPECT_EQ(Config(ftp, "PortRange=6000-6001"), "");
  EXPECT_EQ(Config(ftp, "PortRangeLastPort"), "0");
  // A name the FTP engine does not know goes to the levels below.
  EXPECT_EQ(Config(ftp, "ConnectionTimeout=7"), "");
  EXPECT_EQ(Config(ftp, "ConnectionTimeout"), "7");
}

// The block buffer of uploads follows DIDataBufferSize.
TEST(FtpSettings, DataBufferSize) {
  FtpClientEngine ftp;
  EXPECT_EQ(ftp.DataChannel().blockSize, 16000);
  const std::pair<const char*, int> cases[] = {
      {"DIDataBufferSize=100", 100}, {"DIDataBufferSize=-5", 65536}, {"DIDataBufferSize=0", 65536}};
  for (const auto& [text, size] : cases) {
    Config(ftp, "OutBufferSize=65536");
    EXPECT_EQ(Config(ftp, text), "");
    EXPECT_EQ(ftp.DataChannel().blockSize, size) << text;
  }
  Config(ftp, "OutBufferSize=8192");
  Config(ftp, "DIDataBufferSize=0");
  EXPECT_EQ(ftp.DataChannel().blockSize, 8192);
}

// URLs as RemoteHost.
TEST(FtpSettings, Urls) {
  struct Case {
    const char* url;
    int startMode;  // SSLStartMode before
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
    const char* file;
    int transferMode;
    int startModeAfter;
  };
  const Case cases[] = {
      {"ftp://joe:secret@127.0.0.1/pub/a.txt", 0, "joe", "secret", "127.0.0.1", 21, "/pub", "a.txt", 0, 3},
      {"  ftps://127.0.0.1 ", 3, "u", "p", "127.0.0.1", 990, "", "", 0, 0},
      {"ftps://127.0.0.1:2121/", 3, "u", "p", "127.0.0.1", 2121, "/", "", 0, 0},
      {"ftp://[::1]:2121/a", 0, "u", "p", "::1", 2121, "/", "a", 0, 3},
      {"ftp://[::1]", 0, "u", "p", "::1", 21, "", "", 0, 3},
      {"ftp://127.0.0.1/d/f;type=i", 0, "u", "p", "127.0.0.1", 21, "/d", "f", 2, 3},
      {"ftp://127.0.0.1/d/f;type=a", 0, "u", "p", "127.0.0.1", 21, "/d", "f", 0, 3},
      {"ftp://127.0.0.1/d/f;size=9", 0, "u", "p", "127.0.0.1", 21, "/d", "f", 0, 3},
      {"ftp://127.0.0.1/my%20dir/caf%C3", 0, "u", "p", "127.0.0.1", 21, "/my dir", "caf%C3", 0, 3},
      {"ftp://ann@127.0.0.1/", 0, "ann", "p", "127.0.0.1", 21, "/", "", 0, 3},
      // An explicitly chosen TLS mode stays with "ftp://".
      {"ftp://127.0.0.1/", 2, "u", "p", "127.0.0.1", 21, "/", "", 0, 2},
      {"ftp://127.0.0.1/", 1, "u", "p", "127.0.0.1", 21, "/", "", 0, 1},
      {"ftps://127.0.0.1/", 2, "u", "p", "127.0.0.1", 990, "/", "", 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.url);
    FtpClientEngine ftp;
    ftp.SetSslStartMode(k.startMode);
    ftp.User.Assign("u");
    ftp.Password.Assign("p");
    ASSERT_EQ(ftp.SetRemoteHost(k.url), 0) << ftp.lastErrorText.CStr();
    EXPECT_STREQ(ftp.User.CStr(), k.user);
    EXPECT_STREQ(ftp.Password.CStr(), k.password);
    EXPECT_STREQ(ftp.RemoteHost.CStr(), k.host);
    EXPECT_EQ(ftp.RemotePort, k.port);
    EXPECT_STREQ(ftp.RemotePath.CStr(), k.path);
    EXPECT_STREQ(ftp.RemoteFile.CStr(), k.file);
    EXPECT_EQ(ftp.TransferMode, k.transferMode);
    EXPECT_EQ(ftp.GetSslStartMode(), k.startModeAfter);
  }
  // A host name without a scheme is taken as it is.
  FtpClientEngine ftp;
  EXPECT_EQ(ftp.ParseUrl("127.0.0.1"), 142);
  EXPECT_EQ(ftp.ParseUrl(nullptr), 142);
  EXPECT_EQ(ftp.SetRemoteHost("127.0.0.1"), 0);
  EXPECT_STREQ(ftp.RemoteHost.CStr(), "127.0.0.1");
  EXPECT_EQ(ftp.RemotePort, 21);
}

}  // namespace
}  // namespace velquor::ftp
