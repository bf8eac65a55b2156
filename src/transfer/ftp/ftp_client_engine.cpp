#include "transfer/ftp/ftp_client_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "transfer/ftp/ftp_data_address.h"

namespace velquor::ftp {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr int kDataConnectTimeout = 147;
constexpr int kNoLocalFile = 145;
constexpr int kNoRemoteFile = 146;
constexpr int kLocalFileExists = 148;
constexpr int kBadEntryIndex = 432;
// SSLStartMode values.
constexpr int kStartAutomatic = 0;
constexpr int kStartImplicit = 1;
constexpr int kStartExplicit = 2;
constexpr int kStartNone = 3;
// The steps without waiting that deliver the data socket's queued events
// after the final reply: as many connections as queue at the listening
// socket (its backlog and more) are taken and judged in them.
constexpr int kQueuedAcceptSteps = 100;

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

FtpClientEngine::FtpClientEngine() { Reset(); }

FtpClientEngine::~FtpClientEngine() = default;

int FtpClientEngine::Reset() {
  if (ProtocolClient::Reset() == 0 || data.Reset() == 0) return 0;
  // Reply lines come one wait at a time; the trail is raised here.
  trailReplies = false;
  pauseAfterReply = true;
  // An interrupted command's replies are read before the next (RunAction).
  lostReply = LostReply::kCloseOnTimeout;
  RemotePort = 21;
  CurrentAction = 0;
  TransferMode = 0;
  Passive = true;
  Overwrite = AppendToLocalFile = UseOldAUTHSSL = false;
  UseEPSV = UseEPRT = BlockConnectOnPASV = UseRemoteHostAddressForPassive = false;
  AutoSelectDataIP = UseProtWhenImplicit = ReuseSSLSessionInDI = ReusePISSLSessionInDI = true;
  SingleLineCommandResponse = LoggedInByNegotiation = false;
  for (ByteString* text : {&User, &Password, &Account, &RemotePath, &RemoteFile, &RenameTarget, &CommandText,
                           &FileTimeText, &StartByte, &IgnoreEntriesText, &PortRange, &ActiveModeIP,
                           &ActiveModePORTAddress, &VirtualHostName}) {
    text->Clear();
  }
  ExpectedFileSize = 0;
  CalculatePercentDone = 1;
  PreserveFileTime = UseClearDataChannel = UseClearChannel = UseModeZ = 0;
  ModeZCompressionLevel = 7;
  UseMLSD = UseMLST = ApplyFileMaskLocally = 0;
  CheckTotalEntry = 1;
  IgnoreEntries.Clear();
  DirList.Clear();
  UploadStream = DownloadStream = nullptr;
  DILocalPort = 0;
  DIDataBufferSize = 0;
  replies.MultiLineText().Clear();
  return FileTimeFormat.Assign("M/d/yyyy hh:mm:ss tt") == 0 ? 1 : 0;
}

// ---- Commands and replies -------------------------------------------------------------

int FtpClientEngine::SendAndReadReply(const char* verb, const char* argument, bool acceptPreliminary) {
  const bool hasVerb = verb != nullptr && *verb != 0;
  replies.Begin(acceptPreliminary, hasVerb && EqualsIgnoreCase(verb, "ABOR"));
  int rc = 0;
  if (hasVerb) {
    // A password never reaches the trail, whatever MaskSensitiveData says.
    const TrailArgument trail = EqualsIgnoreCase(verb, "PASS") ? TrailArgument::kMasked : TrailArgument::kShown;
    rc = SendVerb(verb, argument, kCrLf, trail);
  } else if (reply.IsEmpty() || awaitingReply) {
    rc = SendVerb(nullptr, nullptr, nullptr);
  }
  ReplyBudget budget;
  budget.startedMs = clockMs();
  for (;;) {
    if (rc != 0) return rc;
    SetAcceptData(false);
    if (!reply.IsEmpty()) FirePITrail(kTrailReceived, reply.CStr());
    const ReplyReader::Step step = replies.Feed(reply.Data(), reply.Length());
    if (step == ReplyReader::Step::kAccepted) break;
    if (step == ReplyReader::Step::kRefused || step == ReplyReader::Step::kUnreadable) {
      reply.CopyFrom(replies.FinalLine());
      ByteString text;
      if (int rc2 = text.Format("%s%s", kReplyErrorPrefix, replies.FinalLine().CStr())) return rc2;
      if (step == ReplyReader::Step::kUnreadable) return RefuseReply(kReplyRefused, text.CStr());
      SetLastErrorText(text.CStr());
      return kReplyRefused;
    }
    // A preliminary reply (150 before a transfer) is complete: the time of
    // the next one counts from here.
    if (!replies.InMultiLine()) budget.startedMs = clockMs();
    rc = WaitForNextLine(budget);
  }
  return reply.CopyFrom(replies.FinalLine());
}

// ---- Session ----------------------------------------------------------------------------

int FtpClientEngine::SendCredentials() {
  int rc = 0;
  if (!User.IsEmpty()) rc = SendAndReadReply("USER", User.CStr(), false);
  // An empty password still goes out when the server asks for one (331).
  if (rc == 0 && (!Password.IsEmpty() || std::strncmp(reply.CStr(), "331", 3) == 0)) {
    rc = SendAndReadReply("PASS", Password.CStr(), false);
  }
  if (rc == 0 && !Account.IsEmpty()) rc = SendAndReadReply("ACCT", Account.CStr(), false);
  return rc;
}

int FtpClientEngine::SendProtection(const char* level) {
  const int rc = SendAndReadReply("PBSZ", "0", false);
  return rc != 0 ? rc : SendAndReadReply("PROT", level, false);
}

int FtpClientEngine::OpenConnection() {
  int mode = GetSslStartMode();
  if (mode == kStartAutomatic) mode = RemotePort == 21 ? kStartExplicit : kStartImplicit;
  const bool explicitTls = mode == kStartExplicit;
  int rc = SetTlsActive(mode == kStartImplicit);
  // Replies arrive line by line, at CR LF or a bare LF.
  SetSplitCrLf(true);
  if (rc == 0) rc = ProtocolClient::Connect();
  if (rc == 0) rc = SendAndReadReply(nullptr, nullptr, false);
  if (rc == 0 && explicitTls) {
    rc = SendAndReadReply("AUTH", UseOldAUTHSSL ? "SSL" : "TLS", false);
    if (rc == 0) rc = ConnectAndWait();
    // The line settings belong to the level that now reads.
    SetSplitCrLf(true);
  }
  if (rc == 0 && !VirtualHostName.IsEmpty()) rc = SendAndReadReply("HOST", VirtualHostName.CStr(), false);
  if (rc != 0 || !explicitTls || UseOldAUTHSSL) return rc;
  rc = SendCredentials();
  if (rc != 0) return rc;
  LoggedInByNegotiation = true;
  return UseClearDataChannel ? 0 : SendProtection("P");
}

int FtpClientEngine::Logon() {
  LoggedInByNegotiation = false;
  int rc = 0;
  if (!IsConnected()) {
    ByteString note;
    note.Format("Connecting to FTP server at %s:%d.", RemoteHost.CStr(), static_cast<int>(RemotePort));
    FirePITrail(kTrailNote, note.CStr());
    SetKeepAlive(true);
    rc = OpenConnection();
    if (rc != 0) return rc;
  }
  if (!LoggedInByNegotiation) {
    rc = SendCredentials();
    if (rc != 0) return rc;
  }
  // The setters below must not be refused as busy.
  CurrentAction = 0;
  if (TransferMode != 0) rc = ChangeTransferMode(TransferMode);
  if (rc == 0 && UseModeZ) {
    rc = SendAndReadReply("MODE", "Z", false);
    ByteString level;
    level.AppendInt(ModeZCompressionLevel);
    if (rc == 0) rc = SendAndReadReply("OPTS MODE Z LEVEL", level.CStr(), false);
  }
  const int startMode = GetSslStartMode();
  // From here on a failure returns at once, leaving the session open.
  skipFailurePath = rc == 0;
  if (rc == 0) {
    if (UseClearDataChannel) {
      rc = SendProtection("C");
    } else if (UseProtWhenImplicit && (startMode == kStartAutomatic || startMode == kStartImplicit)) {
      rc = SendProtection("P");
    }
  }
  if (rc == 0 && UseClearChannel) {
    // The server's close notification may follow its reply at once: it
    // ends TLS only.
    endTlsAtCloseNotify = true;
    rc = SendAndReadReply("CCC", nullptr, false);
    if (rc == 0) rc = EndTlsByCloseNotify();
    endTlsAtCloseNotify = false;
    SetSplitCrLf(true);
  }
  if (rc == 0 && !RemotePath.IsEmpty()) rc = RunAction(kActionChangeDirectory);
  if (rc == 0) skipFailurePath = false;
  return rc;
}

void FtpClientEngine::DrainReplies() {
  for (;;) {
    reply.Clear();
    awaitingReply = true;
    SetAcceptData(true);
    ReceiveData(kReceiveOnRead);
    if (awaitingReply || reply.IsEmpty()) break;
    SetAcceptData(false);
    FirePITrail(kTrailReceived, reply.CStr());
  }
  awaitingReply = false;
}

int FtpClientEngine::Logoff() {
  if (!IsConnected()) return 0;
  const int rc = SendAndReadReply("QUIT", nullptr, false);
  if (rc == kInterrupted) {
    // The server never answered: report what it had already sent.
    DrainReplies();
    TlsClientSocket::SetConnected(false, 0);
    return 0;
  }
  if (rc != 0) FirePITrail(kTrailNote, "Forcing disconnection from FTP server.");
  TlsClientSocket::SetConnected(false, 0);
  return rc;
}

int FtpClientEngine::Abort() {
  SetOobInline(true);
  // Telnet IAC IP IAC DM, urgent, so that the server looks at the control
  // connection in the middle of a transfer.
  static const char kInterruptProcess[4] = {'\xff', '\xf4', '\xff', '\xf2'};
  TlsClientSocket::Send(kInterruptProcess, 4, 1);
  data.Close();
  return SendAndReadReply("ABOR", nullptr, false);
}

// ---- Data connection --------------------------------------------------------------------

int FtpClientEngine::Wait(int millis, void* target) {
  const int slice = millis < 10 ? millis : 10;
  if (!data.Active() || data.done) return ProtocolClient::Wait(slice, target);
  // An upload with room in the socket goes on at once. While data flows
  // the data socket takes the slice and the control connection is only
  // polled, so that neither waits out an idle slice of the other.
  const bool sending = data.Uploading() && !data.SendBlocked() && data.IsConnected();
  data.interrupted = false;
  if (data.Wait(sending ? 0 : slice, &data) == 0 && data.interrupted) {
    // The host interrupted the wait it was given for the data socket.
    data.interrupted = false;
    interruptRequest = true;
  }
  data.StartWhenDue();
  return ProtocolClient::Wait(0, target);
}

int FtpClientEngine::SetProcessIdleEvents(bool on) {
  data.SetProcessIdleEvents(on);
  return ProtocolClient::SetProcessIdleEvents(on);
}

int FtpClientEngine::ProcessSocketEvents(long socket) {
  if (socket >= 0 && data.registeredSocket >= 0 && socket == data.registeredSocket) {
    return data.ProcessSocketEvents(socket);
  }
  return ProtocolClient::ProcessSocketEvents(socket);
}

int FtpClientEngine::OpenDataChannel(int transferMode) {
  const bool ipv6 = std::strchr(RemoteHost.CStr(), ':') != nullptr;
  data.UseIPv6 = ipv6;
  // PROT P was sent unless the session is plain or the data channel clear.
  const bool tls = GetSslStartMode() != kStartNone && !UseClearDataChannel;
  data.TimeoutInMilliseconds = TimeoutInMilliseconds;
  data.SetTimeout(GetTimeout(), true);
  int rc = data.Prepare(transferMode, tls, UseModeZ != 0, ModeZCompressionLevel);
  if (rc == 0 && tls) rc = data.ShareTlsSettings(*this);
  if (rc == 0) rc = ShareFirewall();
  if (rc != 0) return rc;
  return Passive ? OpenPassive(ipv6) : OpenActive(ipv6);
}

int FtpClientEngine::ShareFirewall() {
  FirewallTunnel& to = data.tunnel;
  if (tunnel.FirewallType == 0) {
    to.ClearFirewall();
    return 0;
  }
  // The proxy as the control connection reached it, by its resolved address.
  int rc = to.SetFirewallType(tunnel.FirewallType);
  if (rc == 0) rc = to.SetFirewallHost(tunnel.GetFirewallHostAddress());
  to.FirewallPort = tunnel.FirewallPort;
  if (rc == 0) rc = to.SetFirewallUser(tunnel.Read().FirewallUser.CStr());
  if (rc == 0) rc = to.SetFirewallPassword(tunnel.Read().FirewallPassword.CStr());
  return rc != 0 ? SetError(rc, data.lastErrorText.CStr()) : 0;
}

int FtpClientEngine::OpenPassive(bool ipv6) {
  const bool extended = UseEPSV || ipv6;
  int rc = SendAndReadReply(extended ? "EPSV" : "PASV", nullptr, false);
  if (rc != 0) return rc;
  if (std::strncmp(reply.CStr(), "22", 2) != 0) {
    FireError(kReplyRefused, kUnexpectedReply);
    return SetError(kReplyRefused, kUnexpectedReply);
  }
  ByteString host;
  int port = 0;
  if (extended) {
    rc = ParseEpsvReply(reply.Data() + 3, reply.Length() - 3, host, port);
    if (rc != 0) return SetError(rc, kBadEpsvReply);
    // EPSV names only the port: an address in the reply would let the
    // server aim the data connection at any host.
    host.Assign(RemoteHost.Data(), RemoteHost.Length());
  } else {
    const PasvNumbers numbers = ParsePasvReply(reply.Data(), reply.Length());
    port = numbers.Port();
    if (port == 0) return SetError(kReplyRefused, kUnexpectedReply);
    rc = ChooseDataAddress(RemoteHost.CStr(), numbers, AutoSelectDataIP, UseRemoteHostAddressForPassive, host);
    if (rc != 0) return rc;
  }
  rc = data.StartConnect(host.CStr(), port);
  if (rc != 0) return SetError(rc, data.lastErrorText.CStr());
  // BlockConnectOnPASV: the data connection stands (through its proxy, if
  // any) before the command goes; its TLS follows, as the server starts it
  // only with the command.
  if (!BlockConnectOnPASV) return 0;
  while (data.Open() && (!data.connected || data.tunnel.Negotiating)) {
    if (Wait(10, this) == 0) return SetError(kInterrupted, lastErrorText.CStr());
  }
  // A refused connection fails here, before the command.
  return data.Open() ? 0 : SetError(kDataConnectTimeout, "DI Connect timeout.");
}

int FtpClientEngine::OpenActive(bool ipv6) {
  int rc = data.StartListen(static_cast<uint16_t>(DILocalPort), PortRange.CStr(), socketHandle);
  if (rc != 0) return SetError(rc, data.lastErrorText.CStr());
  const bool extended = UseEPRT || ipv6;
  ByteString argument;
  if (!ActiveModePORTAddress.IsEmpty()) {
    // Sent as given: the caller knows what the server must connect to.
    rc = argument.CopyFrom(ActiveModePORTAddress);
  } else if (extended) {
    const char* address = !ActiveModeIP.IsEmpty() ? ActiveModeIP.CStr() : GetLocalHost();
    rc = FormatEprtArgument(address, ipv6, data.GetListeningPort(), argument);
  } else if (!ActiveModeIP.IsEmpty()) {
    rc = FormatPortArgument(ActiveModeIP.CStr(), data.GetListeningPort(), argument);
  } else {
    rc = data.GetPortArgument(argument, socketHandle);
    if (rc != 0) SetSystemErrorText(rc);
  }
  if (rc != 0) return rc;
  return SendAndReadReply(extended ? "EPRT" : "PORT", argument.CStr(), false);
}

int FtpClientEngine::List(int action) {
  DirList.Clear();
  const char* argument = ApplyFileMaskLocally ? nullptr : RemoteFile.CStr();
  if (UseMLST && !UseMLSD) {
    // The facts of one entry, on the control connection.
    const int rc = SendAndReadReply("MLST", argument, false);
    if (rc != 0) return rc;
    const ByteString& text = replies.MultiLineText();
    if (text.Length() >= 4 && text.CStr()[0] == ' ') {
      const char* line = text.CStr() + 1;
      const char* end = std::strstr(line, kCrLf);
      const int length = end != nullptr ? static_cast<int>(end - line) : text.Length() - 1;
      ParseListingLine(line, length, kFactListing);
    }
    return 0;
  }
  int mode = action == kActionNameList ? kNameListing : kLongListing;
  const char* verb = action == kActionNameList ? "NLST" : "LIST";
  if (UseMLSD) {
    mode = kFactListing;
    verb = "MLSD";
  }
  const int rc = OpenDataChannel(mode);
  return rc != 0 ? rc : RunTransfer(verb, argument, false);
}

int FtpClientEngine::CheckReply() {
  int rc = 0;
  for (int i = 0; i < 10 && rc == 0; ++i) rc = data.SendNextBlock();
  if (rc == 0 || rc == -1 || rc == 35) return 0;
  return SetError(rc, data.lastErrorText.CStr());
}

int FtpClientEngine::Upload(int action) {
  if (action != kActionUniqueUpload && RemoteFile.IsEmpty()) {
    return SetError(kNoRemoteFile, "Please specify a remote file for upload.");
  }
  if (LocalFile.fileName.IsEmpty()) {
    if (UploadStream == nullptr) return SetError(kNoLocalFile, "Please specify a local file for upload.");
  } else if (!FileHandle::Exists(LocalFile.fileName.CStr())) {
    return SetError(kNoLocalFile, "Can't open LocalFile for reading.");
  }
  int rc = OpenDataChannel(FtpDataChannel::kUpload);
  if (rc != 0) return rc;
  if (action == kActionAppend) return RunTransfer("APPE", RemoteFile.CStr(), true);
  // "STOU" without a name lets the server choose it.
  if (action == kActionUniqueUpload) return RunTransfer("STOU", RemoteFile.IsEmpty() ? nullptr : RemoteFile.CStr(), true);
  rc = RunTransfer("STOR", RemoteFile.CStr(), true);
  return rc == 0 && PreserveFileTime ? StampRemoteFile() : rc;
}

int FtpClientEngine::SetLocalFile(const char* name) {
  if (name != nullptr && *name != 0) UploadStream = nullptr;
  return LocalFile.SetFileName(name);
}

int FtpClientEngine::StampRemoteFile() {
  int64_t seconds = 0;
  if (FileHandle::ModifiedTime(LocalFile.fileName.CStr(), seconds) != 0) return 1;
  const time_t wall = static_cast<time_t>(seconds);
  tm utc{};
  if (gmtime_r(&wall, &utc) == nullptr) return 1;
  ByteString argument;
  DateTimeFormat::Format(argument, "yyyyMMddHHmmss.ffff", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                         utc.tm_hour, utc.tm_min, utc.tm_sec, 0, utc.tm_wday);
  argument.AppendChar(' ');
  argument.AppendString(RemoteFile);
  return SendAndReadReply("MFMT", argument.CStr(), false);
}

int FtpClientEngine::Download() {
  const char* local = LocalFile.fileName.CStr();
  if (!Overwrite && *local != 0 && !AppendToLocalFile && FileHandle::Exists(local)) {
    return SetError(kLocalFileExists, "LocalFile already exists and Overwrite is False.");
  }
  ExpectedFileSize = 0;
  int rc = 0;
  if (CalculatePercentDone) {
    // A server that refuses SIZE (many do in ASCII mode) still sends the
    // file: it goes without a percentage.
    rc = SendAndReadReply("SIZE", RemoteFile.CStr(), false);
    if (rc == kReplyRefused) {
      ClearLastError();
      rc = 0;
    } else if (rc != 0) {
      return rc;
    } else if (reply.Length() >= 5) {
      const char* digits = reply.CStr() + 4;
      uint64_t size = 0;
      if (ReadDecimalAtMost(digits, INT64_MAX, size)) ExpectedFileSize = static_cast<int64_t>(size);
    }
  }
  const int mode = *local == 0 && DownloadStream == nullptr ? FtpDataChannel::kDownloadToEvents : FtpDataChannel::kDownload;
  rc = OpenDataChannel(mode);
  if (rc == 0) rc = RunTransfer("RETR", RemoteFile.CStr(), true);
  if (rc == 0) return PreserveFileTime ? StampLocalFile() : 0;
  // A file this download created or truncated goes with the failure;
  // one it appended to or never opened stays.
  if (data.createdTarget) {
    data.createdTarget = false;
    std::remove(local);
  }
  return rc;
}

int FtpClientEngine::StampLocalFile() {
  const int rc = SendAndReadReply("MDTM", RemoteFile.CStr(), false);
  if (rc != 0) return rc;
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  if (reply.Length() < 5 ||
      DateTimeFormat::ParseCompactTimestamp(reply.CStr() + 4, &year, &month, &day, &hour, &minute, &second,
                                            &millis) == 0) {
    return 0;
  }
  const int64_t seconds = DateTimeFormat::CivilToSeconds(year, month, day, hour, minute, second);
  return FileHandle::SetTimes(LocalFile.fileName.CStr(), seconds) == 0 ? 0 : -1;
}

int FtpClientEngine::RunTransfer(const char* verb, const char* argument, bool restartable) {
  int rc = 0;
  // The transfer starts at StartByte on both sides.
  if (restartable && !StartByte.IsEmpty()) rc = SendAndReadReply("REST", StartByte.CStr(), false);
  // The server takes the data connection with the command's preliminary
  // reply: the connection's TLS and an upload's data start only then.
  if (rc == 0) rc = SendAndReadReply(verb, argument, true);
  if (rc == 0 && reply.CStr()[0] == '1') {
    // A failed handshake closes the data connection (failCode says why);
    // the server's answer to that comes on the control connection.
    if (data.BeginTransfer() != 0) data.Close();
    reply.Clear();
    rc = SendAndReadReply(nullptr, nullptr, false);
  }
  // The connection the server made before its final reply may still wait
  // to be accepted, behind others that are refused (each step takes one):
  // the steps go on until the server's own is taken, or they run out.
  for (int step = 0; rc == 0 && data.Listening() && step < kQueuedAcceptSteps; ++step) data.Wait(0, &data);
  // The final reply can come before the last data bytes: the transfer ends
  // when the server closes the data connection.
  while (rc == 0 && data.Open() && !data.done) {
    if (Wait(SelectWaitMillis, this) == 0) rc = SetError(kInterrupted, "Timeout.");
  }
  data.Close();
  if (data.failCode != 0) {
    // Whatever the server said, the local side of the transfer failed.
    if (rc == 0 || rc == kReplyRefused) rc = SetError(data.failCode, data.failText.CStr());
  } else if (rc == 0 && !data.up) {
    // The server ended the command without the data connection ever
    // standing: nothing was transferred.
    rc = SetError(kDataConnectTimeout, "DI Connect timeout.");
  } else if (rc == 0 && data.mode == FtpDataChannel::kDownload) {
    // An empty file brought no data to open LocalFile with.
    data.OpenTargetOnce();
    data.Close();
    if (data.failCode != 0) rc = SetError(data.failCode, data.failText.CStr());
  }
  data.mode = 0;
  return rc;
}

// ---- The action frame -----------------------------------------------------------------

int FtpClientEngine::RunAction(int action) {
  switch (action) {
    case kActionAbort:
      return Abort();
    case kActionLogon:
      return Logon();
    case kActionLogoff:
      return Logoff();
    case kActionDownload:
      return Download();
    case kActionUpload:
    case kActionAppend:
    case kActionUniqueUpload:
      return Upload(action);
    case kActionNameList:
    case kActionLongList:
      return List(action);
    case kActionDelete:
      return SendAndReadReply("DELE", RemoteFile.CStr(), false);
    case kActionRename: {
      const int rc = SendAndReadReply("RNFR", RemoteFile.CStr(), false);
      return rc != 0 ? rc : SendAndReadReply("RNTO", RenameTarget.CStr(), false);
    }
    case kActionMakeDirectory:
    case kActionRemoveDirectory:
      DirList.Clear();
      return SendAndReadReply(action == kActionMakeDirectory ? "MKD" : "RMD", RemoteFile.CStr(), false);
    case kActionSize:
      return SendAndReadReply("SIZE", RemoteFile.CStr(), false);
    case kActionModifyTime:
      return SendAndReadReply("MDTM", RemoteFile.CStr(), false);
    case kActionTypeAscii:
    case kActionTypeBinary: {
      const int rc = SendAndReadReply("TYPE", action == kActionTypeAscii ? "A" : "I", false);
      if (rc == 0) TransferMode = action == kActionTypeAscii ? 1 : 2;
      return rc;
    }
    case kActionChangeDirectory:
      DirList.Clear();
      if (std::strcmp(RemotePath.CStr(), "..") == 0) return SendAndReadReply("CDUP", nullptr, false);
      return SendAndReadReply("CWD", RemotePath.CStr(), false);
    case kActionRawCommand: {
      // A raw PASS goes out as the same line, its argument masked in the trail.
      const char* line = CommandText.CStr();
      if (strncasecmp(line, "PASS ", 5) == 0) {
        ByteString verb;
        verb.Assign(line, 4);
        return SendAndReadReply(verb.CStr(), line + 5, SingleLineCommandResponse);
      }
      return SendAndReadReply(line, nullptr, SingleLineCommandResponse);
    }
    case kActionModeZ:
    case kActionModeStream:
      return SendAndReadReply("MODE", action == kActionModeZ ? "Z" : "S", false);
    case kActionModeZLevel: {
      ByteString level;
      level.AppendInt(ModeZCompressionLevel);
      return SendAndReadReply("OPTS MODE Z LEVEL", level.CStr(), false);
    }
    default:
      return 0;
  }
}

int FtpClientEngine::PerformAction(int action) {
  lastErrorText.Clear();
  lastErrorCode = 0;
  if (CurrentAction != 0 && action != kActionInterrupt && action != kActionAbort) {
    return SetError(kFtpBusy, kBusyText);
  }
  if (action == kActionReset) {
    if (CurrentAction != 0 || IsConnected()) return SetError(kFtpBusy, kBusyText);
    return Reset() != 0 ? 0 : 1;
  }
  StartDeadline();
  interruptRequest = false;
  data.interruptRequest = false;
  if (action == kActionInterrupt) {
    interruptRequest = true;
    if (CurrentAction == 0) data.Close();
    return 0;
  }
  const uint8_t outer = CurrentAction;
  int rc = 0;
  skipFailurePath = false;
  if (!IsConnected() && (action == kActionAbort || action >= kActionDownload) && action <= kActionModeZLevel) {
    CurrentAction = kActionLogon;
    rc = Logon();
    if (rc == kInterrupted) {
      CurrentAction = outer;
      return rc;
    }
  }
  if (rc == 0 && action <= kActionModeZLevel) {
    CurrentAction = static_cast<uint8_t>(action);
    rc = RunAction(action);
  }
  // Abort runs nested inside the running action, which stays busy.
  CurrentAction = action == kActionAbort ? outer : 0;
  if (rc == 0 || skipFailurePath) return rc;
  data.Close();
  if (rc == kInterrupted && IsConnected()) {
    // The reply that ends the interrupted command is shown, not kept; a
    // preliminary one that had not been read yet comes before it.
    for (int i = 0; i < 4 && WaitForReply() == 0; ++i) {
      SetAcceptData(false);
      FirePITrail(kTrailReceived, reply.CStr());
      if (reply.CStr()[0] != '1') break;
    }
  }
  if (action == kActionLogon && IsConnected()) {
    ByteString kept;
    kept.CopyFrom(lastErrorText);
    TlsClientSocket::SetConnected(false, 0);
    SetLastErrorText(kept.CStr());
  }
  if (rc == kInterrupted) SetLastErrorText(IsConnected() ? "Interrupted." : "Timeout.");
  return rc;
}

// ---- Settings that talk when connected ------------------------------------------------

int FtpClientEngine::ChangeRemotePath(const char* path) {
  if (CurrentAction != 0) return SetError(kFtpBusy, kBusyText);
  const int rc = RemotePath.Assign(path);
  if (rc != 0 || !IsConnected()) return rc;
  return PerformAction(kActionChangeDirectory);
}

const char* FtpClientEngine::QueryRemotePath() {
  if (!IsConnected()) return RemotePath.CStr();
  RemotePath.Clear();
  CommandText.Assign("PWD");
  if (PerformAction(kActionRawCommand) == 0) {
    const char* open = std::strchr(reply.CStr(), '"');
    if (open != nullptr) {
      const char* close = std::strchr(open + 1, '"');
      RemotePath.Assign(open + 1, close != nullptr ? static_cast<int>(close - open - 1)
                                                   : static_cast<int>(std::strlen(open + 1)));
    }
  }
  return RemotePath.CStr();
}

int FtpClientEngine::ChangeTransferMode(int mode) {
  if (CurrentAction != 0) return SetError(kFtpBusy, kBusyText);
  if (IsConnected() && (mode == 1 || mode == 2)) {
    return PerformAction(mode == 1 ? kActionTypeAscii : kActionTypeBinary);
  }
  TransferMode = static_cast<uint8_t>(mode);
  return 0;
}

int FtpClientEngine::SetUseModeZ(bool on) {
  if (CurrentAction != 0) return SetError(kFtpBusy, kBusyText);
  UseModeZ = on ? 1 : 0;
  return IsConnected() ? PerformAction(on ? kActionModeZ : kActionModeStream) : 0;
}

int FtpClientEngine::SetModeZCompressionLevel(int level) {
  if (CurrentAction != 0) return SetError(kFtpBusy, kBusyText);
  ModeZCompressionLevel = level;
  return IsConnected() ? PerformAction(kActionModeZLevel) : 0;
}

int FtpClientEngine::SendCommand(const char* command) {
  const int rc = CommandText.Assign(command);
  return rc != 0 ? rc : PerformAction(kActionRawCommand);
}

int FtpClientEngine::DeleteFile(const char* name) {
  const int rc = RemoteFile.Assign(name);
  return rc != 0 ? rc : PerformAction(kActionDelete);
}

int FtpClientEngine::MakeDirectory(const char* name) {
  const int rc = RemoteFile.Assign(name);
  return rc != 0 ? rc : PerformAction(kActionMakeDirectory);
}

int FtpClientEngine::RemoveDirectory(const char* name) {
  const int rc = RemoteFile.Assign(name);
  return rc != 0 ? rc : PerformAction(kActionRemoveDirectory);
}

int FtpClientEngine::RenameFile(const char* newName) {
  const int rc = RenameTarget.Assign(newName);
  return rc != 0 ? rc : PerformAction(kActionRename);
}

bool FtpClientEngine::CheckFileExists() {
  if (!IsConnected() && PerformAction(kActionLogon) != 0) return false;
  if (RemoteFile.IsEmpty()) return false;
  return PerformAction(kActionNameList) == 0 && DirListCount() > 0;
}

int64_t FtpClientEngine::QueryFileSize() {
  const int rc = PerformAction(kActionSize);
  lastErrorCode = rc;
  if (rc != 0) return rc;
  const char* space = std::strchr(reply.CStr(), ' ');
  return space != nullptr ? static_cast<int64_t>(ParseUInt64(space + 1)) : 0;
}

const char* FtpClientEngine::QueryFileTime() {
  const int rc = PerformAction(kActionModifyTime);
  lastErrorCode = rc;
  FileTimeText.Clear();
  if (rc != 0) return FileTimeText.CStr();
  const char* space = std::strchr(reply.CStr(), ' ');
  const char* text = space != nullptr ? space + 1 : "";
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0, weekday = 0;
  if (!FileTimeFormat.IsEmpty() &&
      DateTimeFormat::ParseCompactTimestamp(text, &year, &month, &day, &hour, &minute, &second, &millis) != 0) {
    // The time stays as the server gave it, with no change of zone.
    DateTimeFormat::NormalizeFields(year, month, day, hour, minute, second, millis, weekday);
    DateTimeFormat::Format(FileTimeText, FileTimeFormat.CStr(), year, month, day, hour, minute, second, millis,
                           weekday);
    if (!FileTimeText.IsEmpty()) return FileTimeText.CStr();
  }
  FileTimeText.Assign(text);
  return FileTimeText.CStr();
}

int FtpClientEngine::CheckEntryIndex(int index) {
  lastErrorText.Clear();
  lastErrorCode = 0;
  if (index >= 0 && index < DirListCount()) return 0;
  lastErrorCode = kBadEntryIndex;
  return SetError(kBadEntryIndex, "Invalid index (EntryIndex).");
}

const char* FtpClientEngine::DirListItem(int index, int item) {
  return CheckEntryIndex(index) == 0 ? DirList.Get(index * 5 + item) : "";
}

const char* FtpClientEngine::GetDirListEntry(int index) { return DirListItem(index, 0); }
const char* FtpClientEngine::GetDirListFileName(int index) { return DirListItem(index, 1); }
int64_t FtpClientEngine::GetDirListFileSize(int index) {
  return static_cast<int64_t>(ParseUInt64(DirListItem(index, 2)));
}
const char* FtpClientEngine::GetDirListFileTime(int index) { return DirListItem(index, 3); }
int FtpClientEngine::GetDirListIsDir(int index) { return ParseInt32(DirListItem(index, 4)); }

int FtpClientEngine::SetIgnoreEntries(const char* text) {
  IgnoreEntries.Clear();
  int rc = IgnoreEntriesText.Assign(text);
  for (const char* p = text != nullptr ? text : ""; rc == 0 && *p != 0;) {
    const char* comma = std::strchr(p, ',');
    const int length = comma != nullptr ? static_cast<int>(comma - p) : static_cast<int>(std::strlen(p));
    if (length > 0) rc = IgnoreEntries.AppendBytes(p, length);
    p += length + (comma != nullptr ? 1 : 0);
  }
  return rc;
}

int FtpClientEngine::ParseListingLine(const char* line, int length, int mode) {
  ListingOptions options;
  options.ignoreEntries = &IgnoreEntries;
  options.checkTotalEntry = CheckTotalEntry != 0;
  options.applyFileMaskLocally = ApplyFileMaskLocally != 0;
  options.mask = RemoteFile.CStr();
  if (!ftp::ParseListingLine(line, length, mode, options, listingEntry)) return 0;
  AppendListingEntry(DirList, listingEntry);
  return FireDirList(listingEntry.dirEntry.CStr(), listingEntry.fileName.CStr(), listingEntry.isDir,
                     listingEntry.fileSize, listingEntry.fileTime.CStr());
}

// ---- Events -----------------------------------------------------------------------------

int FtpClientEngine::FireConnected(int status, const char* description) {
  if (status == 0) return FirePITrail(kTrailNote, "Connected.");
  char text[256];
  std::snprintf(text, sizeof(text), "Failed to connect: %s", description != nullptr ? description : "");
  return FireError(142, text);
}

int FtpClientEngine::FireDisconnected(int status, const char* description) {
  if (status == 0) return FirePITrail(kTrailNote, "Disconnected.");
  char text[256];
  std::snprintf(text, sizeof(text), "Disconnected: %s", description != nullptr ? description : "");
  return FireError(142, text);
}

}  // namespace velquor::ftp
