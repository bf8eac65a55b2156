// The command and reply level's settings, its local output file and the
// RFC 822 date conversion of the mail engines.
#include "foundation/core/result_codes.h"
#include "foundation/text/date_time_parser.h"
#include "net/client/protocol_client.h"

namespace velquor {

int ProtocolClient::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("UseExtendedDST")) {
    if (query) return ReturnConfigValue(result, UseExtendedDST ? "1" : "0");
    UseExtendedDST = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("CloseStreamAfterTransfer")) {
    if (query) return ReturnConfigValue(result, CloseStreamAfterTransfer ? "True" : "False");
    CloseStreamAfterTransfer = setting->IsTrue();
    return 0;
  }
  if (setting->NameIs("ConnectionTimeout")) {
    if (query) return ReturnConfigValue(result, ConnectionTimeout);
    ConnectionTimeout = setting->GetIntValue();
    return 0;
  }
  if (setting->NameIs("TransferText") && query) {
    ByteString text;
    if (text.Assign(currentBlock, currentBlock != nullptr ? currentBlockLength : 0) != 0) return kOutOfMemory;
    return ReturnConfigValue(result, text.CStr());
  }
  if (setting->NameIs("ALPNExtension")) {
    return query ? ReturnConfigValue(result, alpnProtocols.CStr()) : SetAlpnProtocols(setting->value.CStr());
  }
  if (setting->NameIs("MaskSensitiveData") || setting->NameIs("MaskSensitive")) {
    if (query) return ReturnConfigValue(result, GetMaskSensitiveData() ? 1 : 0);
    MaskSensitiveData = setting->GetBoolValue() != 0;
    return 0;
  }
  if (setting->NameIs("UseNTLMV2")) {
    if (query) {
      const NtlmAuthenticator* ntlm = HeldNtlm();
      return ReturnConfigValue(result, (ntlm != nullptr ? ntlm->UseNtlmV2 : NtlmAuthenticator::kDefaultUseNtlmV2) ? 1 : 0);
    }
    NtlmAuthenticator* ntlm = Ntlm();
    if (ntlm == nullptr) return kOutOfMemory;
    ntlm->UseNtlmV2 = setting->IsTrue();
    return 0;
  }
  return TlsClientSocket::Config(setting, result);
}

// ---- LocalFile ----------------------------------------------------------------------

int ProtocolClient::OpenLocalFile() {
  if (localFile.IsOpen()) return 0;
  const char* name = LocalFile.fileName.CStr();
  if (LocalFile.kind == 1) {
    // Bytes are no file name: four or more of them cannot be opened.
    if (LocalFile.bytes.Length() < 4) return 0;
    name = nullptr;
  } else if (*name == 0) {
    return 0;
  }
  if (name != nullptr && localFile.OpenForWrite(name, 0, true) == 0) return 0;
  constexpr const char* kText = "Can't open local file for writing.";
  SetLastErrorText(kText);
  FireError(302, kText);
  return 302;
}

int ProtocolClient::WriteLocalFile(const char* data, int length) {
  if (!localFile.IsOpen()) return 0;
  const int rc = localFile.Write(data, length);
  if (rc != 0) FireError(rc, "Error writing to LocalFile");
  return rc;
}

// ---- Dates ----------------------------------------------------------------------------

int ProtocolClient::ParseRfc822Date(const char* text, const char*& result) {
  dateText.Clear();
  result = dateText.CStr();
  // UseExtendedDST: the system's zone rules, which hold every daylight-saving
  // rule in force, are what the parser converts with.
  DateTimeParser parser;
  const int rc = parser.Parse(text);
  if (rc != 0) {
    SetLastErrorText(parser.ErrorText().IsEmpty() ? "Input date is not RFC822 compliant." : parser.ErrorText().CStr());
    return rc;
  }
  if (dateText.CopyFrom(parser) != 0) return kOutOfMemory;
  result = dateText.CStr();
  return 0;
}

}  // namespace velquor
