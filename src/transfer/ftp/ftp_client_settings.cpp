// The FTP engine's configuration settings and the "ftp://" / "ftps://" URL
// form of RemoteHost.
#include <cstring>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "transfer/ftp/ftp_client_engine.h"

namespace velquor::ftp {
namespace {

// ParseUrl's answer for a null text or one without an FTP scheme. SetRemoteHost treats this like
// any other non-zero result and goes on to use the text as a plain host.
constexpr int kNotAUrl = 142;
constexpr int kBadUrlPiece = 432;
constexpr int kDefaultBlockBuffer = 65536;

// Spaces and control bytes off both ends.
void Trim(ByteString& text) {
  // Both indexes move inward and meet at the same place when the text is all blanks, which leaves
  // an empty string. The bytes are read as unsigned because a signed char of 0x80 or above would
  // be negative, compare as less than 0x20 and be cut off as a blank.
  int start = 0;
  int end = text.Length();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Data());
  while (start < end && p[start] <= 0x20) ++start;
  while (end > start && p[end - 1] <= 0x20) --end;
  // The slice points into text's own buffer, so it is copied into a second string before text is
  // overwritten.
  ByteString cut;
  cut.Assign(text.Data() + start, end - start);
  text.CopyFrom(cut);
}

// Shortens text to its first n bytes. The caller keeps n between 0 and the length; here n is
// always an index just found in the same text.
void KeepFront(ByteString& text, int n) {
  ByteString cut;
  cut.Assign(text.Data(), n);
  text.CopyFrom(cut);
}

// Copies the half-open range from start up to, but not including, end. Equal values pass the check
// and stand for an empty piece. Only the order of the two is checked, so end has to lie within
// text.
int Cut(ByteString& out, const char* text, int start, int end) {
  if (start < 0 || end < start) return kBadUrlPiece;
  return out.Assign(text + start, end - start) == 0 ? 0 : kOutOfMemory;
}

// Gives the index of the last c, or -1. The search ends at the first NUL byte, not at Length().
int FindLast(const ByteString& text, char c) {
  const char* p = std::strrchr(text.CStr(), c);
  return p != nullptr ? static_cast<int>(p - text.CStr()) : -1;
}

int FindFirst(const ByteString& text, char c) {
  const char* p = std::strchr(text.CStr(), c);
  return p != nullptr ? static_cast<int>(p - text.CStr()) : -1;
}

}  // namespace

// Two values are kept: DIDataBufferSize holds what the caller asked for, so a query returns it
// unchanged, and data.blockSize holds the size that results. For example -1 is answered as -1 but
// gives a block of 65536, while 4096 gives 4096 for both.
int FtpClientEngine::SetDataBufferSize(int32_t size) {
  DIDataBufferSize = size;
  int64_t bytes = size;
  if (size < 0) {
    bytes = kDefaultBlockBuffer;
  } else if (size == 0) {
    // Zero means "same as the socket's output buffer". That size is read at this moment and stored
    // as a plain number, with 65536 standing in when the socket reports none.
    bytes = data.GetOutBufferSize() > 0 ? data.GetOutBufferSize() : kDefaultBlockBuffer;
  }
  data.blockSize = static_cast<int>(bytes);
  return 0;
}

// Serves both reading and writing: a query fills result, anything else stores setting->value. The
// first matching name returns at once, so the three tables are searched first, then the single
// names, and the base class gets what is left.
int FtpClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  // A row pairs a name with a pointer to member, so one loop can read and write any bool field of
  // this engine. A new plain flag needs only a new row.
  struct Flag {
    const char* name;
    bool FtpClientEngine::*field;
  };
  // Answered "True" / "False".
  static const Flag kFlags[] = {
      {"BlockConnectOnPASV", &FtpClientEngine::BlockConnectOnPASV},
      {"UseEPSV", &FtpClientEngine::UseEPSV},
      {"UseEPRT", &FtpClientEngine::UseEPRT},
      {"UseRemoteHostAddressForPassive", &FtpClientEngine::UseRemoteHostAddressForPassive},
      {"SingleLineCommandResponse", &FtpClientEngine::SingleLineCommandResponse},
      {"UseProtWhenImplicit", &FtpClientEngine::UseProtWhenImplicit},
      {"AppendToLocalFile", &FtpClientEngine::AppendToLocalFile},
      {"UseOldAUTHSSL", &FtpClientEngine::UseOldAUTHSSL},
      {"ReuseSSLSessionInDI", &FtpClientEngine::ReuseSSLSessionInDI},
      {"ReusePISSLSessionInDI", &FtpClientEngine::ReusePISSLSessionInDI},
      {"AutoSelectDataIP", &FtpClientEngine::AutoSelectDataIP},
  };
  for (const Flag& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return ReturnConfigValue(result, this->*f.field ? "True" : "False");
    this->*f.field = setting->IsTrue();
    return 0;
  }
  // The same idea for int32_t fields. Any non-zero value reads as true, while a write stores just
  // 0 or 1. The answer form is part of each row because callers see it as text.
  struct Switch {
    const char* name;
    int32_t FtpClientEngine::*field;
    bool answerNumber;  // "0" / "1" instead of "True" / "False"
  };
  static const Switch kSwitches[] = {
      {"CheckTotalEntry", &FtpClientEngine::CheckTotalEntry, false},
      {"CalculatePercentDone", &FtpClientEngine::CalculatePercentDone, true},
      {"PreserveFileTime", &FtpClientEngine::PreserveFileTime, true},
      {"UseMLSD", &FtpClientEngine::UseMLSD, false},
      {"UseMLST", &FtpClientEngine::UseMLST, false},
      {"UseClearDataChannel", &FtpClientEngine::UseClearDataChannel, false},
      {"UseClearChannel", &FtpClientEngine::UseClearChannel, false},
      {"ApplyFileMaskLocally", &FtpClientEngine::ApplyFileMaskLocally, false},
  };
  for (const Switch& f : kSwitches) {
    if (!setting->NameIs(f.name)) continue;
    if (query) {
      if (f.answerNumber) return ReturnConfigValue(result, this->*f.field != 0 ? 1 : 0);
      return ReturnConfigValue(result, this->*f.field != 0 ? "True" : "False");
    }
    this->*f.field = setting->IsTrue() ? 1 : 0;
    return 0;
  }
  // Text fields are stored as given, without trimming or checking.
  struct Text {
    const char* name;
    ByteString FtpClientEngine::*field;
  };
  static const Text kTexts[] = {
      {"ActiveModePORTAddress", &FtpClientEngine::ActiveModePORTAddress},
      {"FileTimeFormat", &FtpClientEngine::FileTimeFormat},
      {"ActiveModeIP", &FtpClientEngine::ActiveModeIP},
      {"VirtualHostName", &FtpClientEngine::VirtualHostName},
  };
  for (const Text& t : kTexts) {
    if (!setting->NameIs(t.name)) continue;
    if (query) return ReturnConfigValue(result, (this->*t.field).CStr());
    return (this->*t.field).Assign(setting->value.CStr()) == 0 ? 0 : kOutOfMemory;
  }
  // Reading joins the entries with commas and no blanks, so "a" and "b" come back as "a,b"; an
  // empty list gives an empty text. Writing leaves the splitting to SetIgnoreEntries.
  if (setting->NameIs("IgnoreEntries")) {
    if (!query) return SetIgnoreEntries(setting->value.CStr());
    ByteString joined;
    for (int i = 0; i < IgnoreEntries.Count(); ++i) {
      if (i > 0) joined.AppendChar(',');
      joined.AppendText(IgnoreEntries.Get(i));
    }
    return ReturnConfigValue(result, joined.CStr());
  }
  // The data socket's own settings.
  if (setting->NameIs("MaxLineLength")) {
    if (query) return ReturnConfigValue(result, static_cast<int64_t>(data.GetMaxLineLength()));
    return data.SetMaxLineLength(static_cast<uint32_t>(setting->GetIntValue()));
  }
  if (setting->NameIs("DILinger")) {
    if (query) return ReturnConfigValue(result, data.Linger ? 1 : 0);
    return data.SetLinger(setting->IsTrue());
  }
  if (setting->NameIs("DILingerTime")) {
    if (query) return ReturnConfigValue(result, data.LingerTime);
    return data.SetLingerTime(setting->GetIntValue());
  }
  if (setting->NameIs("InBufferSize")) {
    if (query) return ReturnConfigValue(result, data.GetInBufferSize());
    return data.SetInBufferSize(setting->GetIntValue());
  }
  if (setting->NameIs("OutBufferSize")) {
    if (query) return ReturnConfigValue(result, data.GetOutBufferSize());
    return data.SetOutBufferSize(setting->GetIntValue());
  }
  if (setting->NameIs("DIDataBufferSize")) {
    if (query) return ReturnConfigValue(result, DIDataBufferSize);
    // Goes through the setter so that data.blockSize follows the new value; storing the field
    // alone would leave the old block size in use.
    return SetDataBufferSize(setting->GetIntValue());
  }
  if (setting->NameIs("PortRange")) {
    if (query) return ReturnConfigValue(result, PortRange.CStr());
    // The remembered port belongs to the old range, so it is forgotten before the new range is
    // stored.
    data.lastRangePort = 0;
    return PortRange.Assign(setting->value.CStr()) == 0 ? 0 : kOutOfMemory;
  }
  if (setting->NameIs("PortRangeLastPort")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(data.lastRangePort));
    // Only the low 16 bits are kept: 65535 stays as it is, 65536 becomes 0.
    data.lastRangePort = static_cast<uint16_t>(setting->GetIntValue());
    return 0;
  }
  if (setting->NameIs("UseModeZ")) {
    // This one answers in capitals, unlike the "True" and "False" of the tables, and writes
    // through a setter, so it cannot simply become a table row.
    if (query) return ReturnConfigValue(result, UseModeZ ? "TRUE" : "FALSE");
    SetUseModeZ(setting->IsTrue());
    return 0;
  }
  if (setting->NameIs("ModeZCompressionLevel")) {
    if (query) return ReturnConfigValue(result, ModeZCompressionLevel);
    SetModeZCompressionLevel(setting->GetIntValue());
    return 0;
  }
  if (setting->NameIs("RealTimeUpload")) {
    if (query) return ReturnConfigValue(result, data.RealTimeUpload ? 1 : 0);
    data.RealTimeUpload = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("RealTimeUploadAgeLimit")) {
    if (query) return ReturnConfigValue(result, data.RealTimeUploadAgeLimit);
    data.RealTimeUploadAgeLimit = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("MaxTransferRate")) {
    if (query) return ReturnConfigValue(result, data.MaxTransferRate);
    data.MaxTransferRate = static_cast<int64_t>(setting->GetUInt64Value());
    return 0;
  }
  if (setting->NameIs("DILocalPort")) {
    if (query) return ReturnConfigValue(result, DILocalPort);
    DILocalPort = setting->GetIntValue();
    return 0;
  }
  // Names not handled above belong to the base class, which also decides what an unknown name
  // returns.
  return ProtocolClient::Config(setting, result);
}

// ---- RemoteHost as a URL ----------------------------------------------------------------

int FtpClientEngine::SetRemoteHost(const char* text) {
  // Any failure of ParseUrl, not just a missing scheme, leads to the plain host path with the text
  // unchanged.
  if (ParseUrl(text) == 0) return 0;
  return TcpClientSocket::SetRemoteHost(text);
}

int FtpClientEngine::ParseUrl(const char* text) {
  if (text == nullptr) return kNotAUrl;
  ByteString rest;
  if (rest.Assign(text) != 0) return kOutOfMemory;
  Trim(rest);
  bool tls = false;
  int port = 21;
  if (strncasecmp(rest.CStr(), "ftp://", 6) == 0) {
    rest.DropFront(6);
  } else if (strncasecmp(rest.CStr(), "ftps://", 7) == 0) {
    rest.DropFront(7);
    tls = true;
    port = 990;
  } else {
    return kNotAUrl;
  }
  ByteString user, password, host, path, directory, file, type;
  int rc = 0;
  // The first '@' ends the user part, so one inside a password has to be written as "%40", which
  // is decoded only at the end.
  const int at = FindFirst(rest, '@');
  if (at >= 0) {
    ByteString userPart;
    rc = Cut(userPart, rest.CStr(), 0, at);
    if (rc != 0) return rc;
    rest.DropFront(at + 1);
    Trim(userPart);
    Trim(rest);
    const int colon = FindFirst(userPart, ':');
    // A colon at index 0 does not split: the whole text, colon included, is then the user name.
    // Later colons stay in the password, so "bob:a:b" gives the password "a:b".
    if (colon > 0) {
      rc = Cut(user, userPart.CStr(), 0, colon);
      if (rc == 0) rc = Cut(password, userPart.CStr(), colon + 1, userPart.Length());
    } else {
      rc = user.CopyFrom(userPart);
    }
    if (rc != 0) return rc;
  }
  const int slash = FindFirst(rest, '/');
  ByteString hostPart;
  rc = Cut(hostPart, rest.CStr(), 0, slash >= 0 ? slash : rest.Length());
  // The path keeps its leading slash, which the directory split below depends on. Without a slash
  // it stays empty.
  if (rc == 0 && slash >= 0) rc = Cut(path, rest.CStr(), slash, rest.Length());
  if (rc != 0) return rc;
  Trim(hostPart);
  Trim(path);
  const int lastColon = FindLast(hostPart, ':');
  const int lastBracket = FindLast(hostPart, ']');
  // Colons inside brackets belong to an IPv6 address. In "[::1]:2121" the last colon is at 5 and
  // the bracket at 4, so 2121 is the port; in "[::1]" the colon at 2 lies before the bracket and
  // the default port stays.
  if (lastColon >= 1 && lastColon > lastBracket) {
    port = static_cast<int>(ParseInt64(hostPart.CStr() + lastColon + 1));
    KeepFront(hostPart, lastColon);
    Trim(hostPart);
  }
  const int hostLength = hostPart.Length();
  // The length test makes sure the opening and closing brackets are two different characters.
  const bool bracketed = hostLength >= 2 && hostPart.CStr()[0] == '[' && hostPart.CStr()[hostLength - 1] == ']';
  if (bracketed) {
    rc = Cut(host, hostPart.CStr(), 1, hostLength - 1);
  } else {
    rc = host.CopyFrom(hostPart);
  }
  if (rc != 0) return rc;
  // The parameter is removed from the path whether or not it is a type, so a semicolon that
  // belongs to a file name has to be written as "%3B".
  const int semicolon = FindLast(path, ';');
  if (semicolon >= 0) {
    ByteString parameter;
    rc = Cut(parameter, path.CStr(), semicolon + 1, path.Length());
    if (rc != 0) return rc;
    KeepFront(path, semicolon);
    if (strncasecmp(parameter.CStr(), "type", 4) == 0) {
      parameter.DropFront(4);
      Trim(parameter);
      if (parameter.CStr()[0] == '=') {
        parameter.DropFront(1);
        Trim(parameter);
        // Drops a '+' and what follows it, then the rest is lowered by hand for A to Z only, so
        // "I+x" ends up as "i".
        const int plus = FindFirst(parameter, '+');
        if (plus >= 0) KeepFront(parameter, plus);
        for (int i = 0; i < parameter.Length(); ++i) {
          const char c = parameter.CStr()[i];
          type.AppendChar(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
      }
    }
  }
  // "/a.txt" gives directory "/" and file "a.txt", "/pub/a.txt" gives "/pub" and "a.txt", and
  // "/pub/" gives "/pub" with an empty file. The root needs its own case, since cutting before
  // index 0 would leave no directory.
  const int lastSlash = FindLast(path, '/');
  if (lastSlash == 0) {
    rc = directory.Assign("/");
    if (rc == 0) rc = Cut(file, path.CStr(), 1, path.Length());
  } else if (lastSlash > 0) {
    rc = Cut(directory, path.CStr(), 0, lastSlash);
    if (rc == 0) rc = Cut(file, path.CStr(), lastSlash + 1, path.Length());
  }
  if (rc != 0) return rc;
  // Decoding comes after all splitting, so an encoded separator such as "%2F" or "%3A" ends up
  // inside its piece and does not divide the URL. The port and the type are used undecoded.
  for (ByteString* piece : {&user, &password, &host, &directory, &file}) {
    rc = piece->PercentDecode(-1);
    if (rc != 0) return rc;
  }
  // A bracketed host is an IPv6 address literal.
  UseIPv6 = bracketed;
  // "ftps://" asks for TLS; "ftp://" turns the automatic mode off but
  // leaves a mode the caller chose (implicit or explicit TLS) alone.
  if (tls) {
    rc = SetSslEnabled(true);
  } else if (GetSslStartMode() == kSslStartAutomatic) {
    rc = SetSslEnabled(false);
  }
  // A URL without user or password leaves the earlier values in place, whereas RemoteFile is
  // replaced even by an empty name. The first non-zero rc skips the remaining steps.
  if (rc == 0 && !user.IsEmpty()) rc = User.CopyFrom(user);
  if (rc == 0 && !password.IsEmpty()) rc = Password.CopyFrom(password);
  // Names the base class on purpose: this class's own SetRemoteHost would parse the host as a URL
  // again.
  if (rc == 0) rc = TcpClientSocket::SetRemoteHost(host.CStr());
  if (rc == 0) rc = SetRemotePort(port);
  if (rc == 0) rc = ChangeRemotePath(directory.CStr());
  if (rc == 0) rc = RemoteFile.CopyFrom(file);
  // Only type "i" switches the mode; any other type, or none, leaves the current one.
  if (rc == 0 && std::strcmp(type.CStr(), "i") == 0) rc = ChangeTransferMode(2);
  return rc;
}

}  // namespace velquor::ftp
