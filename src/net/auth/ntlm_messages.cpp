// The three NTLMSSP messages as the client writes and reads them: negotiate
// (type 1), challenge (type 2, read) and authenticate (type 3).
#include <cstring>

#include "net/auth/ntlm_authenticator.h"
#include "net/auth/ntlm_responses.h"

namespace velquor {

namespace {
constexpr char kSignature[] = "NTLMSSP";
constexpr int kSignatureLength = 7;
}  // namespace

int NtlmAuthenticator::WriteSecurityBuffer(NtlmMessageBuffer& buffer, const void* data, int length, int position) {
  if (length < 1) return kOk;
  int rc = buffer.WriteIntAt(position, static_cast<uint32_t>(length), 2);
  if (rc == kOk) rc = buffer.WriteIntAt(position + 2, static_cast<uint32_t>(length), 2);
  if (rc == kOk) rc = buffer.WriteIntAt(position + 4, static_cast<uint32_t>(buffer.Length()), 4);
  if (rc == kOk) rc = buffer.WriteBytesAt(-1, data, 0, length);
  return rc;
}

int NtlmAuthenticator::WriteVersion(NtlmMessageBuffer& buffer) {
  static const uint8_t kVersionField[8] = {0, 0, 0, 0, 0, 0, 0, 0x0F};
  return buffer.WriteBytesAt(-1, kVersionField, 0, 8);
}

int NtlmAuthenticator::BuildNegotiateMessage(NtlmMessageBuffer& message) {
  message.Clear();
  int rc = message.WriteCString(kSignature, kSignatureLength);
  if (rc == kOk) rc = message.WriteInt(1, 4);
  if (rc == kOk) rc = message.WriteInt(0, 4);
  if (rc == kOk) rc = message.WriteInt(0, 8);
  if (rc == kOk) rc = message.WriteInt(0, 8);
  if (rc == kOk) rc = WriteVersion(message);
  if (rc != kOk) return rc;
  Flags = ntlm_flags::kNegotiate;
  uint32_t sent = Flags;
  if (!Domain.IsEmpty()) {
    rc = WriteSecurityBuffer(message, Domain.Data(), Domain.Length(), 16);
    if (rc != kOk) return rc;
    sent |= ntlm_flags::kOemDomainSupplied;
  }
  return message.WriteIntAt(12, sent, 4);
}

int NtlmAuthenticator::SetChallengeError(const char* text) {
  ErrorText.Assign(text);
  return kNtlmChallengeRefused;
}

int NtlmAuthenticator::ReadChallengeMessage(const ByteString& token) {
  NtlmMessageBuffer message;
  targetInfoPairs_.Clear();
  int rc = message.Load(token.Data(), token.Length());
  ByteString signature;
  if (rc == kOk) rc = message.ReadCString(signature);
  if (rc != kOk) {
    ErrorText.Assign(message.ErrorText());
    return rc;
  }
  if (!signature.EqualsBytes(kSignature, kSignatureLength))
    return SetChallengeError("Could not process server's NTLM authentication token: invalid signature.");
  if (message.ReadInt(4) != 2)
    return SetChallengeError("Could not process server's NTLM authentication token: invalid message type.");
  const uint32_t nameLength = message.ReadInt(2);
  message.ReadInt(2);
  const uint32_t nameOffset = message.ReadInt(4);
  const uint32_t flags = message.ReadInt(4);
  if (flags & ntlm_flags::kUnicode) {
    Flags &= ~ntlm_flags::kOem;
  } else if (!(flags & ntlm_flags::kOem)) {
    return SetChallengeError("Could not process server's NTLM authentication token: no charset negotiated.");
  }
  if (!(flags & (ntlm_flags::kNtlm | ntlm_flags::kExtendedSessionSecurity)))
    return SetChallengeError("Could not process server's NTLM authentication token: no NTLM version negotiated.");
  if (flags & ntlm_flags::kRequestTarget) {
    ByteString targetName;
    rc = message.CopyField(nameOffset, nameLength, targetName);
    if (rc != kOk) return rc;
    Flags |= ntlm_flags::kTargetInfo;
  }
  message.ReadFixed8(serverChallenge_);
  uint8_t reserved[8];
  message.ReadFixed8(reserved);
  const uint32_t infoLength = message.ReadInt(2);
  message.ReadInt(2);
  const uint32_t infoOffset = message.ReadInt(4);
  if (flags & ntlm_flags::kTargetInfo) {
    if (infoLength > 0 && (infoOffset > static_cast<uint32_t>(message.End()) ||
                           infoLength > static_cast<uint32_t>(message.End()) - infoOffset))
      return SetChallengeError(
          "Could not process server's NTLM authentication token: target information outside the message.");
    ByteString info;
    rc = message.CopyField(infoOffset, infoLength, info);
    if (rc != kOk) return rc;
    NtlmMessageBuffer pairs;
    if (pairs.Load(info.Data(), info.Length()) != kOk) return kOutOfMemory;
    // Pairs until the terminator; a pair cut by the end keeps what is there,
    // and an id read past the end is 0.
    while (pairs.Cursor() < pairs.End()) {
      const int start = pairs.Cursor();
      const uint32_t id = pairs.ReadInt(2);
      if (id == 0) break;
      const uint32_t length = pairs.ReadInt(2);
      const int available = pairs.End() - pairs.Cursor();
      const int take = available < 0 ? 0 : (static_cast<int>(length) < available ? static_cast<int>(length) : available);
      const uint8_t head[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                               static_cast<uint8_t>(take), static_cast<uint8_t>(take >> 8)};
      if (targetInfoPairs_.AppendBytes(head, 4) != kOk ||
          targetInfoPairs_.AppendBytes(info.Data() + start + 4, take) != kOk)
        return kOutOfMemory;
      pairs.SetCursor(pairs.Cursor() + static_cast<int>(length));
    }
  }
  message.ReadInt(4);  // version field, read past
  message.ReadInt(4);
  return kOk;
}

int NtlmAuthenticator::BuildAuthenticateMessage(NtlmMessageBuffer& message, const uint8_t clientChallenge[8],
                                                uint64_t timestamp) {
  message.Clear();
  int rc = message.WriteCString(kSignature, kSignatureLength);
  if (rc == kOk) rc = message.WriteInt(3, 4);
  for (int i = 0; i < 6 && rc == kOk; ++i) rc = message.WriteInt(0, 8);
  if (rc == kOk) rc = message.WriteInt(Flags, 4);
  if (rc == kOk) rc = WriteVersion(message);
  if (rc != kOk) {
    ErrorText.Assign(message.ErrorText());
    return rc;
  }
  WipingStringBuffer lm;
  WipingStringBuffer nt;
  rc = ComputeResponses(clientChallenge, timestamp, lm, nt);
  if (rc != kOk) return rc;
  ByteString wideDomain;
  ByteString wideUser;
  if (ntlm::ToUtf16Le(Domain, false, wideDomain) != kOk || ntlm::ToUtf16Le(User, false, wideUser) != kOk) {
    ErrorText.Assign("out of memory.");
    return kOutOfMemory;
  }
  rc = WriteSecurityBuffer(message, wideDomain.Data(), wideDomain.Length(), 28);
  if (rc == kOk) rc = WriteSecurityBuffer(message, wideUser.Data(), wideUser.Length(), 36);
  if (rc == kOk) rc = WriteSecurityBuffer(message, nullptr, 0, 44);
  if (rc == kOk) rc = WriteSecurityBuffer(message, lm.Data(), lm.Length(), 12);
  if (rc == kOk) rc = WriteSecurityBuffer(message, nt.Data(), nt.Length(), 20);
  if (rc == kOk) rc = WriteSecurityBuffer(message, nullptr, 0, 52);
  if (rc != kOk) ErrorText.Assign(message.ErrorText());
  return rc;
}

int NtlmAuthenticator::ComputeResponses(const uint8_t clientChallenge[8], uint64_t timestamp, ByteString& lm,
                                        ByteString& nt) {
  uint8_t ntHash[16];
  int rc = ntlm::NtHash(Password, ntHash);
  if (rc != kOk) return rc;
  lm.Clear();
  nt.Clear();
  if (UseNtlmV2) {
    uint8_t v2Hash[16];
    rc = ntlm::NtlmV2Hash(ntHash, User, Domain, v2Hash);
    std::memset(ntHash, 0, sizeof ntHash);
    if (rc != kOk) {
      ErrorText.Assign(rc == kOutOfMemory ? "out of memory." : "HmacMd5 error.");
      return rc;
    }
    if (!(Flags & ntlm_flags::kTargetInfo)) {
      ByteString challenge;
      rc = challenge.Assign(clientChallenge, 8) != kOk ? kOutOfMemory
                                                        : ntlm::V2Proof(v2Hash, serverChallenge_, challenge, lm);
      if (rc != kOk) {
        ErrorText.Assign("error creating LM response.");
        return rc;
      }
    }
    ByteString blob;
    rc = ntlm::BuildBlob(timestamp, clientChallenge, targetInfoPairs_, blob);
    if (rc != kOk) {
      ErrorText.Assign("error creating blob.");
      return rc;
    }
    rc = ntlm::V2Proof(v2Hash, serverChallenge_, blob, nt);
    std::memset(v2Hash, 0, sizeof v2Hash);
    if (rc != kOk) ErrorText.Assign("error creating NT challenge response.");
    return rc;
  }
  uint8_t response[24];
  if (Flags & ntlm_flags::kExtendedSessionSecurity) {
    rc = ntlm::Ntlm2SessionResponse(ntHash, serverChallenge_, clientChallenge, response);
    if (rc == kOk && (nt.Assign(response, 24) != kOk || lm.Assign(clientChallenge, 8) != kOk ||
                      lm.AppendRepeated(16, '\0') != kOk))
      rc = kOutOfMemory;
  } else {
    rc = ntlm::Desl(ntHash, serverChallenge_, response);
    if (rc == kOk && nt.Assign(response, 24) != kOk) rc = kOutOfMemory;
    uint8_t lmHash[16];
    if (rc == kOk) rc = ntlm::LmHash(Password, lmHash);
    if (rc == kOk) rc = ntlm::Desl(lmHash, serverChallenge_, response);
    std::memset(lmHash, 0, sizeof lmHash);
    if (rc == kOk && lm.Assign(response, 24) != kOk) rc = kOutOfMemory;
  }
  std::memset(ntHash, 0, sizeof ntHash);
  std::memset(response, 0, sizeof response);
  return rc;
}

}  // namespace velquor
