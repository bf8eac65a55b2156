// The readable dump of NTLM messages in the authenticator's trace.
#include <cstring>
#include <initializer_list>

#include "net/auth/ntlm_authenticator.h"

namespace velquor {

namespace {
constexpr const char* kMasked = "(masked)";

struct Descriptor {
  uint32_t length = 0;
  uint32_t maxLength = 0;
  int32_t offset = 0;
};

Descriptor ReadDescriptor(NtlmMessageBuffer& message) {
  Descriptor d;
  d.length = message.ReadInt(2);
  d.maxLength = message.ReadInt(2);
  d.offset = static_cast<int32_t>(message.ReadInt(4));
  return d;
}

// The optional header fields are present when the cursor stands before the
// first field's bytes, or when no field has bytes and the message goes on.
bool OptionalFieldsPresent(const NtlmMessageBuffer& message, int32_t smallestOffset) {
  if (message.Cursor() < smallestOffset) return true;
  return smallestOffset <= 0 && message.End() > message.Cursor();
}

int DumpDescriptor(const char* label, const NtlmMessageBuffer& message, const Descriptor& d, bool unicode,
                   ByteString& out, bool hex) {
  return NtlmAuthenticator::DumpField(label, message, d.offset, static_cast<int>(d.length),
                                      static_cast<int>(d.maxLength), unicode, out, hex);
}

// A secret field: its line with the value replaced, unless secrets are traced.
int DumpSecret(const char* label, const NtlmMessageBuffer& message, const Descriptor& d, bool show,
               ByteString& out) {
  if (show) return DumpDescriptor(label, message, d, false, out, true);
  if (static_cast<int>(d.length) < 1) return kOk;
  return out.AppendFormat("\t%s: %s\r\n", label, kMasked);
}
}  // namespace

int NtlmAuthenticator::DumpField(const char* label, const NtlmMessageBuffer& message, int32_t offset, int length,
                                 int maxLength, bool unicode, ByteString& out, bool hex) {
  if (length < 1) return kOk;
  ByteString value;
  const int take = maxLength < length ? maxLength : length;
  if (offset >= 0 && take > 0 && message.CopyField(static_cast<uint32_t>(offset), static_cast<uint32_t>(take), value) != kOk)
    return kOutOfMemory;
  int rc = out.AppendFormat("\t%s: ", label);
  if (rc == kOk) {
    if (hex) {
      rc = out.AppendHex(value.Data(), value.Length());
    } else if (unicode) {
      for (int i = 0; i < value.Length() && rc == kOk; i += 2) rc = out.AppendChar(value[i]);
    } else {
      rc = out.AppendBytes(value.Data(), value.Length());
    }
  }
  if (rc == kOk) rc = out.AppendText("\r\n");
  return rc;
}

int NtlmAuthenticator::DumpVersion(NtlmMessageBuffer& message, ByteString& out) {
  const uint32_t major = message.ReadInt(1);
  const uint32_t minor = message.ReadInt(1);
  const uint32_t build = message.ReadInt(2);
  message.ReadInt(3);
  const uint32_t revision = message.ReadInt(1);
  return out.AppendFormat("\tOS Version: Version %u.%u (Build %u); NTLM Current Revision %u\r\n", major, minor, build,
                          revision);
}

int NtlmAuthenticator::DumpNegotiateMessage(NtlmMessageBuffer& message, ByteString& out) const {
  const uint32_t flags = message.ReadInt(4);
  int rc = out.AppendFormat("\tNTLM Message Type: Negotiate\r\n\tFlags: 0x%x\r\n", flags);
  if (rc != kOk || message.End() < 17) return rc;
  const Descriptor domain = ReadDescriptor(message);
  const Descriptor workstation = ReadDescriptor(message);
  const int32_t smallest = domain.offset < workstation.offset ? domain.offset : workstation.offset;
  if (OptionalFieldsPresent(message, smallest)) rc = DumpVersion(message, out);
  if (rc == kOk) rc = DumpDescriptor("Supplied Domain", message, domain, false, out, false);
  if (rc == kOk) rc = DumpDescriptor("Supplied Workstation", message, workstation, false, out, false);
  return rc;
}

int NtlmAuthenticator::DumpChallengeMessage(NtlmMessageBuffer& message, ByteString& out) const {
  int rc = out.AppendText("\tNTLM Message Type: Challenge\r\n\tFlags: ");
  const Descriptor target = ReadDescriptor(message);
  const uint32_t flags = message.ReadInt(4);
  if (rc == kOk) rc = out.AppendFormat("0x%x\r\n", flags);
  if (rc == kOk) rc = DumpDescriptor("Target Name", message, target, (flags & ntlm_flags::kUnicode) != 0, out, false);
  uint8_t challenge[8];
  message.ReadFixed8(challenge);
  if (rc == kOk) rc = out.AppendText("\tChallenge: ");
  if (rc == kOk) rc = out.AppendHex(challenge, 8);
  if (rc == kOk) rc = out.AppendText("\r\n");
  uint8_t reserved[8];
  message.ReadFixed8(reserved);
  if (rc == kOk && (flags & ntlm_flags::kLocalCall)) {
    rc = out.AppendText("\tReserved: ");
    if (rc == kOk) rc = out.AppendHex(reserved, 8);
    if (rc == kOk) rc = out.AppendText("\r\n");
  }
  const Descriptor info = ReadDescriptor(message);
  if (rc == kOk && (flags & ntlm_flags::kTargetInfo) && static_cast<int>(info.length) >= 1) {
    ByteString bytes;
    const uint32_t take = info.maxLength < info.length ? info.maxLength : info.length;
    if (info.offset >= 0 && message.CopyField(static_cast<uint32_t>(info.offset), take, bytes) != kOk)
      return kOutOfMemory;
    NtlmMessageBuffer pairs;
    if (pairs.Load(bytes.Data(), bytes.Length()) != kOk) return kOutOfMemory;
    rc = out.AppendText("\tTarget Information: ");
    while (rc == kOk && pairs.Cursor() < pairs.End()) {
      const uint32_t id = pairs.ReadInt(2);
      if (id == 0) break;
      const uint32_t length = pairs.ReadInt(2);
      static const char* const kNames[] = {nullptr, "1 (Server name)", "2 (Domain name)", "3 (DNS server name)",
                                           "4 (DNS domain name)", nullptr, nullptr, "7 (Timestamp)"};
      rc = out.AppendText("Type: ");
      if (rc == kOk) rc = id < 8 && kNames[id] != nullptr ? out.AppendText(kNames[id]) : out.AppendUInt(id);
      ByteString value;
      if (rc == kOk) rc = pairs.ReadBytes(value, static_cast<int>(length));
      if (rc == kOk) rc = out.AppendText(", Data: ");
      if (rc == kOk) rc = out.AppendBytes(value.Data(), value.Length());
      if (rc == kOk) rc = out.AppendChar('\t');
    }
    if (rc == kOk) rc = out.AppendText("\r\n");
  }
  if (rc == kOk && (flags & ntlm_flags::kVersion)) {
    message.SetCursor(48);
    rc = DumpVersion(message, out);
  }
  return rc;
}

int NtlmAuthenticator::DumpAuthenticateMessage(NtlmMessageBuffer& message, ByteString& out) const {
  int rc = out.AppendText("\tNTLM Message Type: Authenticate\r\n");
  const Descriptor lm = ReadDescriptor(message);
  const Descriptor nt = ReadDescriptor(message);
  const Descriptor domain = ReadDescriptor(message);
  const Descriptor user = ReadDescriptor(message);
  const Descriptor workstation = ReadDescriptor(message);
  int32_t smallest = lm.offset;
  for (const Descriptor* d : {&nt, &domain, &user, &workstation})
    if (d->offset < smallest) smallest = d->offset;
  Descriptor sessionKey;
  uint32_t flags = 0;
  if (rc == kOk && OptionalFieldsPresent(message, smallest)) {
    sessionKey = ReadDescriptor(message);
    flags = message.ReadInt(4);
    rc = out.AppendFormat("\tFlags: 0x%x\r\n", flags);
    if (rc == kOk && OptionalFieldsPresent(message, smallest)) rc = DumpVersion(message, out);
  }
  const bool unicode = (flags & ntlm_flags::kUnicode) != 0;
  if (rc == kOk) rc = DumpDescriptor("Domain Name", message, domain, unicode, out, false);
  if (rc == kOk) rc = DumpDescriptor("User", message, user, unicode, out, false);
  if (rc == kOk) rc = DumpDescriptor("Workstation", message, workstation, unicode, out, false);
  if (rc == kOk) rc = DumpSecret("LM/LMv2 Response", message, lm, TraceSecrets, out);
  if (rc == kOk) rc = DumpSecret("NTLM/NTLMv2 Response", message, nt, TraceSecrets, out);
  if (rc == kOk) rc = DumpSecret("Session Key", message, sessionKey, TraceSecrets, out);
  return rc;
}

int NtlmAuthenticator::AppendRawData(const ByteString& token, bool secret, ByteString& out) const {
  int rc = out.AppendText("\tRaw Data: ");
  if (rc == kOk) rc = secret && !TraceSecrets ? out.AppendText(kMasked) : out.AppendBase64(token.Data(), token.Length(), 1, 64, 0);
  if (rc == kOk) rc = out.AppendText("\r\n");
  return rc;
}

int NtlmAuthenticator::DumpToken(const ByteString& token, ByteString& out) const {
  if (token.IsEmpty()) return out.AppendText("Token is empty.\r\n");
  bool secret = false;
  int rc = kOk;
  if (token.Length() >= 7 && std::memcmp(token.Data(), "NTLMSSP", 7) == 0) {
    rc = out.AppendFormat("Found NTLM token:\r\n\tLength: %d\r\n", token.Length());
    NtlmMessageBuffer message;
    if (rc == kOk) rc = message.Load(token.Data(), token.Length());
    ByteString signature;
    if (rc == kOk && message.ReadCString(signature) != kOk) {
      // No zero byte: the signature is the rest of the token.
      rc = signature.Assign(token.Data(), token.Length());
      message.SetCursor(token.Length());
    }
    if (rc == kOk) rc = out.AppendFormat("\tNTLMSSP Signature: %s\r\n", signature.CStr());
    if (rc != kOk) return rc;
    const uint32_t type = message.ReadInt(4);
    if (type == 1) rc = DumpNegotiateMessage(message, out);
    if (type == 2) rc = DumpChallengeMessage(message, out);
    if (type == 3) {
      secret = true;
      rc = DumpAuthenticateMessage(message, out);
    }
  } else if ((token.Bytes()[0] & 0x60) == 0x60) {
    secret = true;
    rc = DumpGssToken(token, out);
  } else {
    rc = out.AppendText("Unknown token type.\r\n");
  }
  if (rc != kOk) return rc;
  return AppendRawData(token, secret, out);
}

}  // namespace velquor
