// FtpClientEngine: the control session of the FTP client. It opens the
// session (plain, implicit TLS, or explicit TLS after "AUTH TLS"), logs on,
// exchanges commands and their (multi-line) replies, aborts and logs off,
// and runs every operation as one numbered action, so that a second one is
// refused while the first runs. Every operation blocks in the calling
// thread; the protocol trail goes to FirePITrail.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_list.h"
#include "net/client/protocol_client.h"
#include "transfer/ftp/ftp_data_channel.h"
#include "transfer/ftp/ftp_listing.h"
#include "transfer/ftp/ftp_reply_reader.h"

namespace velquor::ftp {

// The numbered actions.
enum FtpAction : int {
  kActionInterrupt = 0,
  kActionAbort = 1,
  kActionLogon = 2,
  kActionLogoff = 3,
  kActionDownload = 4,
  kActionUpload = 5,
  kActionDelete = 6,
  kActionRename = 7,
  kActionNameList = 8,
  kActionLongList = 9,
  kActionMakeDirectory = 10,
  kActionRemoveDirectory = 11,
  kActionAppend = 12,
  kActionUniqueUpload = 13,
  kActionTypeAscii = 14,
  kActionTypeBinary = 15,
  kActionChangeDirectory = 16,
  kActionRawCommand = 17,
  kActionSize = 18,
  kActionModifyTime = 19,
  kActionModeZ = 20,
  kActionModeStream = 21,
  kActionModeZLevel = 22,
  kActionReset = 24,
};

inline constexpr int kFtpBusy = kActionRunning;

class FtpClientEngine : public ProtocolClient {
 public:
  FtpClientEngine();
  ~FtpClientEngine() override;

  // The defaults below, after the base levels' reset. 1, or 0 when a base
  // level's reset failed.
  int Reset();

  // The action frame: busy rule, automatic logon, the action, the failure
  // path. 0 or the action's code.
  int PerformAction(int action);
  // Sends verb with argument (nothing with a null verb) and reads the whole
  // reply. 0, 141 with "FTP protocol error: <final line>", or the wait's code.
  int SendAndReadReply(const char* verb, const char* argument, bool acceptPreliminary);
  // Connect, greeting, TLS as SSLStartMode says, "HOST", and for explicit
  // TLS the credentials and data protection.
  int OpenConnection();

  int ChangeRemotePath(const char* path);
  const char* QueryRemotePath();
  int ChangeTransferMode(int mode);
  int SetUseModeZ(bool on);
  int SetModeZCompressionLevel(int level);
  int SendCommand(const char* command);

  // The file and directory operations: the argument, then the action.
  int DeleteFile(const char* name);
  int MakeDirectory(const char* name);
  int RemoveDirectory(const char* name);
  // Renames RemoteFile to newName.
  int RenameFile(const char* newName);
  // RemoteFile is listed by name (logging on first when needed): true when
  // that succeeds with at least one entry. A failure keeps its text.
  bool CheckFileExists();
  // "SIZE" of RemoteFile: the size, or the failure's code.
  int64_t QueryFileSize();
  // "MDTM" of RemoteFile: the time formatted with FileTimeFormat when it is
  // a compact timestamp and the format is set, else the text as the server
  // gave it; empty on failure. Kept in FileTimeText.
  const char* QueryFileTime();

  // DirList: five items per entry (line, name, size, time, is-directory).
  int DirListCount() const { return DirList.Count() / 5; }
  // 0 for an index of an entry (the last error cleared), else 432
  // "Invalid index (EntryIndex).".
  int CheckEntryIndex(int index);
  const char* GetDirListEntry(int index);
  const char* GetDirListFileName(int index);
  int64_t GetDirListFileSize(int index);
  const char* GetDirListFileTime(int index);
  int GetDirListIsDir(int index);
  // IgnoreEntries from one comma-separated text; empty pieces are dropped.
  int SetIgnoreEntries(const char* text);

  // One listing line in a listing mode (kNameListing, kLongListing,
  // kFactListing): an accepted line is appended to DirList and raised as
  // DirList. The event's result, or 0 for a skipped line.
  int ParseListingLine(const char* line, int length, int mode);
  virtual int FireDirList(const char*, const char*, int, int64_t, const char*) { return 0; }
  // The progress events of a transfer: direction 0 upload, 1 download (and
  // 1 for every EndTransfer); Transfer carries the bytes so far, the
  // percent done and, for a download without LocalFile, the data.
  virtual int FireEndTransfer(int) { return 0; }
  virtual int FireStartTransfer(int) { return 0; }
  virtual int FireTransfer(int, int64_t, int, const char*, int) { return 0; }

  // One wait step of at most 10 ms over both connections; the result is
  // the control connection's, which an interrupt the host gave the data
  // connection's step ends as well.
  int Wait(int millis, void* target) override;
  // Run-loop mode covers both connections: the data socket is handed to
  // the host as the control socket is.
  int SetProcessIdleEvents(bool on) override;
  // The host's dispatch (method 2002) of the data socket serves the data
  // connection; any other the control connection.
  int ProcessSocketEvents(long socket) override;
  // Negotiates the data connection of a transfer in the data channel's
  // mode: passive ("PASV", or "EPSV" with UseEPSV or over IPv6), where it
  // starts connecting, or active ("PORT", or "EPRT" with UseEPRT or over
  // IPv6), where it listens for the server. 0, 141, or the code of the
  // connect, the listen or the command.
  int OpenDataChannel(int transferMode);
  // The data socket takes the control connection's firewall (type, the
  // proxy's resolved address, port and credentials), or none. 0 or a code.
  int ShareFirewall();

  // Between the wait steps of a reply: up to 10 blocks of a running upload.
  int CheckReply() override;
  int Connect() override { return OpenConnection(); }
  int Disconnect() override { return TlsClientSocket::SetConnected(false, 0); }
  int ResetComponent() override { return PerformAction(kActionReset); }
  int ProtocolErrorCode() override { return kReplyRefused; }
  int FireConnected(int status, const char* description) override;
  // The FTP settings by name; any other goes to the levels below.
  int Config(ConfigSetting* setting, const char*& result) override;
  // An "ftp://" or "ftps://" URL is taken apart (ParseUrl); any other text
  // is a host name or address.
  int SetRemoteHost(const char* text);
  // Applies a URL: credentials, host, port (21, or 990 for ftps), TLS,
  // RemotePath, RemoteFile, and ";type=i" as binary. 0, 142 when the text
  // is no such URL, or the code of a setter.
  int ParseUrl(const char* text);
  // The block buffer of uploads: size bytes, 65536 when negative, the data
  // socket's OutBufferSize (or 65536) when 0. 0.
  int SetDataBufferSize(int32_t size);
  int FireDisconnected(int status, const char* description) override;

  // ---- Fields (values after Reset) --------------------------------------------
  uint8_t CurrentAction = 0;
  uint8_t TransferMode = 0;  // 0 not set, 1 ASCII, 2 binary
  bool Passive = true;
  bool Overwrite = false;
  bool AppendToLocalFile = false;
  bool UseOldAUTHSSL = false;
  bool UseEPSV = false;
  bool UseEPRT = false;
  bool BlockConnectOnPASV = false;
  bool UseRemoteHostAddressForPassive = false;
  bool AutoSelectDataIP = true;
  bool UseProtWhenImplicit = true;
  bool ReuseSSLSessionInDI = true;
  bool ReusePISSLSessionInDI = true;
  bool SingleLineCommandResponse = false;
  bool LoggedInByNegotiation = false;
  ByteString User;
  ByteString Password;
  ByteString Account;
  ByteString RemotePath;
  ByteString RemoteFile;
  ByteString RenameTarget;
  ByteString CommandText;
  ByteString FileTimeText;
  ByteString StartByte;
  int64_t ExpectedFileSize = 0;
  int32_t CalculatePercentDone = 1;
  int32_t PreserveFileTime = 0;
  int32_t UseClearDataChannel = 0;
  int32_t UseClearChannel = 0;
  int32_t UseModeZ = 0;
  int32_t ModeZCompressionLevel = 7;
  int32_t UseMLSD = 0;
  int32_t UseMLST = 0;
  int32_t CheckTotalEntry = 1;
  int32_t ApplyFileMaskLocally = 0;
  StringList IgnoreEntries;
  ByteString IgnoreEntriesText;
  ByteString PortRange;
  ByteString ActiveModeIP;
  ByteString ActiveModePORTAddress;
  int32_t DILocalPort = 0;
  int32_t DIDataBufferSize = 0;
  ByteString VirtualHostName;
  ByteString FileTimeFormat;
  StringList DirList;
  // A caller's stream instead of LocalFile: an upload reads UploadStream
  // when LocalFile is empty, a download writes DownloadStream. Never
  // closed or removed by the engine.
  DataStream* UploadStream = nullptr;
  DataStream* DownloadStream = nullptr;

  // LocalFile; a name also detaches UploadStream. 0 or 200.
  int SetLocalFile(const char* name);

  const ByteString& MultiLineReplyText() const { return replies.MultiLineText(); }
  // The data channel, for the settings that belong to it.
  FtpDataChannel& DataChannel() { return data; }

 private:
  int RunAction(int action);
  int OpenPassive(bool ipv6);
  int OpenActive(bool ipv6);
  // Actions 8 and 9.
  int List(int action);
  // Action 4 into LocalFile or the Transfer events.
  int Download();
  // "MDTM" after a download: LocalFile gets the server's time (UTC).
  int StampLocalFile();
  // Actions 5, 12 and 13 from LocalFile ("STOR", "APPE", "STOU").
  int Upload(int action);
  // "MFMT" after "STOR": the remote file gets LocalFile's time.
  int StampRemoteFile();
  // The DirList item of an entry, or an empty text for a bad index.
  const char* DirListItem(int index, int item);
  // Sends the transfer command ("REST" with StartByte first when
  // restartable) and waits for its reply and for the data connection to
  // close.
  int RunTransfer(const char* verb, const char* argument, bool restartable);
  int Logon();
  int Logoff();
  int Abort();
  int SendCredentials();
  // "PBSZ 0" then "PROT <level>".
  int SendProtection(const char* level);
  // Raises PITrail(1) for every line the connection already holds.
  void DrainReplies();

  ReplyReader replies;
  FtpDataChannel data{*this};
  ListingEntry listingEntry;
  // Set when a failure inside the logon returns at once, without the
  // failure path of the frame.
  bool skipFailurePath = false;
};

}  // namespace velquor::ftp
