// The GSS-API per-message tokens of the Kerberos mechanism (RFC 4121 4.2.6):
// MIC tokens and sealed Wrap tokens, made and checked in one call or piece
// by piece. A sender chooses its key usage by its role; a receiver expects
// the peer's usage, and refuses a token that claims to come from this side,
// whose AcceptorSubkey flag disagrees with the key in use, or whose
// sequence number lies below the next one expected from the peer (a replay
// or an old token; gaps are allowed).
#include <cstring>

#include "crypto/ct_utils.h"
#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

// Builds and checks 16-byte token headers, ties them to the payload by a checksum or by
// encryption, and keeps the context's two sequence counters in step. Outgoing calls run
// BuildHeader, then ComputeChecksum or Encrypt with the key from TokenKey, and advance OwnSequence
// only once the token is complete. Incoming calls check the header, then the checksum or decrypted
// content, and only then call Accept, so a refused token leaves the counters alone. The block
// variants keep their progress in a context member between calls; a failure or the final block
// ends it, and the next call starts a new token.
constexpr int kHeaderLength = 16;
constexpr uint8_t kFlagSentByAcceptor = 0x01;
constexpr uint8_t kFlagSealed = 0x02;
constexpr uint8_t kFlagAcceptorSubkey = 0x04;
constexpr int kUsageAcceptorSeal = 22;
constexpr int kUsageAcceptorSign = 23;
constexpr int kUsageInitiatorSeal = 24;
constexpr int kUsageInitiatorSign = 25;

// Header bytes are compared with values such as 0xFF, which a plain char could hold as -1 on
// platforms where char is signed.
const uint8_t* Bytes(const char* data) { return reinterpret_cast<const uint8_t*>(data); }

// One set of refusal texts per token kind, so that MIC and Wrap tokens can share the same checks
// and still report which kind failed.
struct TokenTexts {
  const char* tooShort;
  const char* id;
  const char* direction;
  const char* subkey;
  const char* sequence;
};
constexpr TokenTexts kMicTexts = {"Invalid MIC token: too short", "Invalid MIC token id",
                                  "Invalid MIC token: sent by this side of the context",
                                  "Invalid MIC token: AcceptorSubkey flag does not match the context key",
                                  "Invalid MIC token: sequence number replayed or out of order"};
constexpr TokenTexts kWrapTexts = {"Invalid Wrap token: too short", "Invalid Wrap token id",
                                   "Invalid Wrap token: sent by this side of the context",
                                   "Invalid Wrap token: AcceptorSubkey flag does not match the context key",
                                   "Invalid Wrap token: sequence number replayed or out of order"};

// Reads the low 32 bits of the 8-byte big-endian number; bytes 8 to 11 are not consulted. The
// casts to unsigned come before the shifts because a byte of 0x80 or more shifted by 24 does not
// fit an int. Bytes 00 00 01 02 give 258.
int32_t ReadSequence(const uint8_t* header) {
  return static_cast<int32_t>((static_cast<uint32_t>(header[12]) << 24) | (static_cast<uint32_t>(header[13]) << 16) |
                              (static_cast<uint32_t>(header[14]) << 8) | header[15]);
}

// The key of the tokens: the AP-REP subkey when there is one, else the context key.
const ByteString& TokenKey(const KerberosClient& c) { return c.ApRepSubkey.IsEmpty() ? c.ContextKey : c.ApRepSubkey; }

// The sequence number this side sends, and the next one expected from the peer.
int32_t& OwnSequence(KerberosClient& c) { return c.IsInitiator != 0 ? c.LocalSequenceNumber : c.RemoteSequenceNumber; }
// LocalSequenceNumber counts the initiator's tokens and RemoteSequenceNumber the acceptor's,
// whichever role this side has. Both functions return references, so callers advance the stored
// counter through them.
int32_t& PeerSequence(KerberosClient& c) { return c.IsInitiator != 0 ? c.RemoteSequenceNumber : c.LocalSequenceNumber; }

int SendUsage(const KerberosClient& c, bool seal) {
  if (c.IsInitiator != 0) return seal ? kUsageInitiatorSeal : kUsageInitiatorSign;
  return seal ? kUsageAcceptorSeal : kUsageAcceptorSign;
}
// Mirror of SendUsage: an initiator sealing with 24 is read by an acceptor that expects 24. A
// change to one function must be matched in the other, or the two roles stop understanding each
// other.
int ReceiveUsage(const KerberosClient& c, bool seal) {
  if (c.IsInitiator != 0) return seal ? kUsageAcceptorSeal : kUsageAcceptorSign;
  return seal ? kUsageInitiatorSeal : kUsageInitiatorSign;
}

// The 16-byte header of a token this side sends, with its current sequence number.
int BuildHeader(const KerberosClient& c, bool seal, int32_t sequence, ByteString& header) {
  uint8_t h[kHeaderLength];
  h[0] = seal ? 0x05 : 0x04;
  h[1] = 0x04;
  // An acceptor sealing under a subkey gets 1 + 2 + 4 = 7; an initiator making a MIC under the
  // context key gets 0.
  h[2] = static_cast<uint8_t>((c.IsInitiator != 0 ? 0 : kFlagSentByAcceptor) | (seal ? kFlagSealed : 0) |
                              (c.ApRepSubkey.IsEmpty() ? 0 : kFlagAcceptorSubkey));
  h[3] = 0xFF;
  if (seal) {
    std::memset(h + 4, 0, 4);  // EC and RRC
  } else {
    // A MIC token has no EC or RRC, so these bytes are filler as well, and CheckLayout refuses a
    // MIC token in which one of them is not 0xFF.
    std::memset(h + 4, 0xFF, 4);
  }
  // The 32-bit number sign-extended to 64 bits, big-endian.
  std::memset(h + 8, sequence < 0 ? 0xFF : 0x00, 4);
  // Shifting an unsigned copy keeps negative numbers well defined: -1 becomes eight 0xFF bytes in
  // all, and 258 ends in 00 00 01 02.
  const uint32_t s = static_cast<uint32_t>(sequence);
  for (int i = 0; i < 4; ++i) h[12 + i] = static_cast<uint8_t>(s >> (24 - 8 * i));
  return header.Assign(h, kHeaderLength);
}

// Records the text and returns the code, so a check can refuse in a single return statement. The
// default suits a token that fails verification; UnwrapBlock passes kInvalid for input that ends
// too early.
int Refuse(KerberosClient& c, const char* text, int code = kerberos_codes::kIntegrityError) {
  c.SetLastErrorText(text);
  return code;
}

// The layout checks of a received header (RFC 4121 4.2.6.1 and 4.2.6.2).
int CheckLayout(KerberosClient& c, const uint8_t* h, bool seal) {
  // The caller must already hold all 16 header bytes, since no length is checked here.
  const TokenTexts& t = seal ? kWrapTexts : kMicTexts;
  if (h[0] != (seal ? 0x05 : 0x04) || h[1] != 0x04) return Refuse(c, t.id);
  if (!seal) {
    if ((h[2] & kFlagSealed) != 0) return Refuse(c, "Invalid MIC token");
    if (h[3] != 0xFF || h[4] != 0xFF || h[5] != 0xFF || h[6] != 0xFF || h[7] != 0xFF) {
      return Refuse(c, "Invalid MIC token filler");
    }
    return kOk;
  }
  if ((h[2] & kFlagSealed) == 0) return Refuse(c, "Invalid Wrap token: not sealed");
  if (h[3] != 0xFF) return Refuse(c, "Invalid Wrap token Filler");
  // Unwrap and UnwrapBlock strip exactly one header from the end of the plaintext and undo no
  // rotation, so sealed tokens with extra filler or rotated data are turned away here.
  if (h[4] != 0 || h[5] != 0) return Refuse(c, "Wrap token with non-zero EC field is not supported");
  if (h[6] != 0 || h[7] != 0) return Refuse(c, "Wrap token with non-zero RCC field is not supported");
  return kOk;
}

// Direction, AcceptorSubkey flag and sequence number of a received header.
int CheckContext(KerberosClient& c, const uint8_t* h, bool seal) {
  const TokenTexts& t = seal ? kWrapTexts : kMicTexts;
  // The flag must be set when this side is the initiator and clear when it is the acceptor;
  // otherwise the token carries this side's own direction.
  if (((h[2] & kFlagSentByAcceptor) != 0) != (c.IsInitiator != 0)) return Refuse(c, t.direction);
  if (((h[2] & kFlagAcceptorSubkey) != 0) != !c.ApRepSubkey.IsEmpty()) return Refuse(c, t.subkey);
  // Serial-number order: a number below the expected one is a replay or an old token.
  const uint32_t distance = static_cast<uint32_t>(ReadSequence(h)) - static_cast<uint32_t>(PeerSequence(c));
  // Unsigned subtraction keeps the order right across the wrap to zero. With 10 expected, 12 gives
  // 2 and passes, while 9 gives 0xFFFFFFFF and is refused; with 0xFFFFFFFF expected, 1 gives 2 and
  // passes.
  if (distance >= 0x80000000u) return Refuse(c, t.sequence);
  return kOk;
}

int CheckHeader(KerberosClient& c, const uint8_t* h, bool seal) {
  // Layout goes first, so that flags and number are interpreted only in a header of the right
  // kind.
  const int rc = CheckLayout(c, h, seal);
  return rc != kOk ? rc : CheckContext(c, h, seal);
}

// A verified token moves the expected peer number past its own.
void Accept(KerberosClient& c, const uint8_t* h) {
  // Counts on from the token's number, not from the expected one: accepting 12 when 10 was
  // expected makes 13 next, so 10 and 11 are refused if they arrive later. The unsigned addition
  // lets 0x7FFFFFFF step to 0x80000000 without signed overflow.
  PeerSequence(c) = static_cast<int32_t>(static_cast<uint32_t>(ReadSequence(h)) + 1);
}

}  // namespace


// ---- MIC tokens -------------------------------------------------------------------

int KerberosClient::GetMic(const char* message, int length, ByteString& out) {
  out.Clear();
  ByteString header, data, checksum;
  int type = 0;
  int rc = BuildHeader(*this, false, OwnSequence(*this), header);
  if (rc == kOk) rc = data.Assign(message, length);
  // The checksum covers the message followed by the header, although the token itself starts with
  // the header. VerifyMic has to join them in the same order.
  if (rc == kOk) rc = data.AppendString(header);
  if (rc == kOk) rc = ComputeChecksum(CurrentEncryptionType, SendUsage(*this, false), TokenKey(*this), data, checksum, type);
  if (rc == kOk) rc = out.CopyFrom(header);
  if (rc == kOk) rc = out.AppendString(checksum);
  if (rc != kOk) {
    out.Clear();
    return rc;
  }
  // Reached only on success, so a failed call uses up no sequence number.
  ++OwnSequence(*this);
  return kOk;
}

// Feeds the message to MicSignContext block by block. Calls before the final one leave out empty;
// the final one returns the whole token, header and checksum. The message itself is not part of
// the output.
int KerberosClient::GetMicBlock(const char* block, int length, bool final, ByteString& out) {
  out.Clear();
  KerberosKeyContext& ctx = MicSignContext;
  int rc = kOk;
  if (ctx.Initialized == 0) rc = ctx.Reset(CurrentEncryptionType, SendUsage(*this, false), TokenKey(*this));
  ByteString header, checksum;
  if (rc == kOk && !final) rc = ComputeChecksum(ctx, block, length, false, checksum);
  if (rc == kOk && final) {
    // The header can wait until now because it is checksummed after the message. The number it
    // carries is therefore the one current at the final call.
    rc = BuildHeader(*this, false, OwnSequence(*this), header);
    if (rc == kOk) rc = ComputeChecksum(ctx, block, length, false, checksum);
    if (rc == kOk) rc = ComputeChecksum(ctx, header.Data(), header.Length(), true, checksum);
    if (rc == kOk) rc = out.CopyFrom(header);
    if (rc == kOk) rc = out.AppendString(checksum);
    if (rc == kOk) ++OwnSequence(*this);
  }
  if (rc != kOk || final) ctx.Initialized = 0;
  if (rc != kOk) out.Clear();
  return rc;
}

int KerberosClient::VerifyMic(const char* token, int tokenLength, const char* message, int length) {
  // Must come before the header is read, as CheckHeader looks at fixed offsets up to byte 15.
  if (tokenLength < kHeaderLength) return Refuse(*this, kMicTexts.tooShort);
  const uint8_t* h = Bytes(token);
  int rc = CheckHeader(*this, h, false);
  if (rc != kOk) return rc;
  ByteString data, checksum;
  int type = 0;
  rc = data.Assign(message, length);
  if (rc == kOk) rc = data.AppendBytes(token, kHeaderLength);
  if (rc == kOk) {
    rc = ComputeChecksum(CurrentEncryptionType, ReceiveUsage(*this, false), TokenKey(*this), data, checksum, type);
  }
  if (rc != kOk) return rc;
  // The lengths are compared first, so BytesEqual stays within the token and a shortened checksum
  // cannot match.
  if (checksum.Length() != tokenLength - kHeaderLength ||
      ct::BytesEqual(checksum.Bytes(), h + kHeaderLength, static_cast<size_t>(checksum.Length())) != 1) {
    return Refuse(*this, "Invalid checksum in the MIC Token");
  }
  Accept(*this, h);
  return kOk;
}

// The token is examined on the first call only and a copy is kept; the token arguments of later
// calls are ignored until the context ends. The verdict on the message comes with the final call,
// and kOk before that only means the block was taken in.
int KerberosClient::VerifyMicBlock(const char* token, int tokenLength, const char* block, int length, bool final) {
  KerberosKeyContext& ctx = MicVerifyContext;
  int rc = kOk;
  if (ctx.Initialized == 0) {
    if (tokenLength < kHeaderLength) return Refuse(*this, kMicTexts.tooShort);
    if ((rc = CheckHeader(*this, Bytes(token), false)) != kOk) return rc;
    rc = ctx.Reset(CurrentEncryptionType, ReceiveUsage(*this, false), TokenKey(*this));
    if (rc == kOk) rc = ctx.PendingMicToken.Assign(token, tokenLength);
  }
  ByteString checksum;
  if (rc == kOk) rc = ComputeChecksum(ctx, block, length, false, checksum);
  if (rc == kOk && final) {
    const ByteString& kept = ctx.PendingMicToken;
    // The header kept from the first call closes the checksum, as in GetMicBlock, and the bytes
    // after it are what the result must equal.
    rc = ComputeChecksum(ctx, kept.Data(), kHeaderLength, true, checksum);
    if (rc == kOk && (checksum.Length() != kept.Length() - kHeaderLength ||
                      ct::BytesEqual(checksum.Bytes(), kept.Bytes() + kHeaderLength,
                                     static_cast<size_t>(checksum.Length())) != 1)) {
      rc = Refuse(*this, "Invalid checksum in the MIC Token");
    }
    if (rc == kOk) Accept(*this, kept.Bytes());
  }
  if (rc != kOk || final) ctx.Initialized = 0;
  return rc;
}

// ---- Wrap tokens ------------------------------------------------------------------

int KerberosClient::Wrap(const char* message, int length, ByteString& out) {
  ByteString header, cipher;
  WipingStringBuffer data;
  int rc = BuildHeader(*this, true, OwnSequence(*this), header);
  if (rc == kOk) rc = data.Assign(message, length);
  if (rc == kOk) rc = data.AppendString(header);
  if (rc == kOk) rc = Encrypt(CurrentEncryptionType, data, TokenKey(*this), SendUsage(*this, true), cipher, this);
  if (rc == kOk) rc = out.AppendString(header);
  if (rc == kOk) rc = out.AppendString(cipher);
  if (rc == kOk) ++OwnSequence(*this);
  return rc;
}

// Output is appended to out as it is produced, beginning with the header on the first call. That
// call fixes the sequence number; the counter moves on the final one.
int KerberosClient::WrapBlock(const char* block, int length, bool final, ByteString& out) {
  KerberosCipherContext& ctx = WrapContext;
  const int before = out.Length();
  int rc = kOk;
  if (ctx.Initialized == 0) {
    rc = ctx.Reset(CurrentEncryptionType, SendUsage(*this, true), TokenKey(*this));
    if (rc == kOk) rc = BuildHeader(*this, true, OwnSequence(*this), ctx.Header);
    if (rc == kOk) rc = out.AppendString(ctx.Header);
  }
  if (rc == kOk) rc = Encrypt(ctx, block, length, false, out);
  if (rc == kOk && final) {
    // The closing copy of the header is encrypted last, which lets the receiver compare it with
    // the clear one.
    rc = Encrypt(ctx, ctx.Header.Data(), ctx.Header.Length(), true, out);
    if (rc == kOk) ++OwnSequence(*this);
  }
  // Only this call's bytes are removed; what earlier calls appended stays in out, so the caller
  // has to discard the unfinished token.
  if (rc != kOk) out.Resize(before);  // nothing of a failed call is handed out
  if (rc != kOk || final) ctx.Initialized = 0;
  return rc;
}

int KerberosClient::Unwrap(const char* token, int length, ByteString& out) {
  out.Clear();
  if (length < kHeaderLength) return Refuse(*this, kWrapTexts.tooShort);
  const uint8_t* h = Bytes(token);
  int rc = CheckHeader(*this, h, true);
  if (rc != kOk) return rc;
  ByteString cipher;
  WipingStringBuffer plain;
  if ((rc = cipher.Assign(token + kHeaderLength, length - kHeaderLength)) != kOk) return rc;
  if ((rc = Decrypt(CurrentEncryptionType, cipher, TokenKey(*this), ReceiveUsage(*this, true), plain, this)) != kOk) {
    return rc;
  }
  // The clear header is proved by its encrypted copy, the last 16 bytes of the plaintext. A
  // plaintext of 21 bytes therefore holds a 5-byte message.
  if (plain.Length() < kHeaderLength ||
      std::memcmp(plain.Data() + plain.Length() - kHeaderLength, token, kHeaderLength) != 0) {
    return Refuse(*this, "Wrap token contains inconsistent header content");
  }
  if ((rc = out.Assign(plain.Data(), plain.Length() - kHeaderLength)) != kOk) return rc;
  Accept(*this, h);
  return kOk;
}

// Takes the token in pieces of any size, even ones that split the header, and appends plaintext to
// out. Non-final calls may hand out plaintext before the header copy at the end has been compared,
// so the caller must not rely on it until the final call returns kOk.
int KerberosClient::UnwrapBlock(const char* piece, int length, bool final, ByteString& out) {
  KerberosCipherContext& ctx = UnwrapContext;
  int rc = kOk;
  // The usage of -1 only holds the place: the real one is set below, once the header has been
  // accepted.
  if (ctx.Initialized == 0) rc = ctx.Reset(CurrentEncryptionType, -1, TokenKey(*this));
  if (length < 0) length = 0;
  if (rc == kOk && ctx.State == 0) {
    // Takes no more than the header still lacks: with 10 bytes held and 20 arriving, 6 complete it
    // and 14 remain as ciphertext.
    const int take = length < kHeaderLength - ctx.Header.Length() ? length : kHeaderLength - ctx.Header.Length();
    rc = ctx.Header.AppendBytes(piece, take);
    piece += take;
    length -= take;
    if (rc == kOk && ctx.Header.Length() < kHeaderLength) {
      if (!final) return kOk;
      rc = Refuse(*this, kWrapTexts.tooShort, kerberos_codes::kInvalid);
    }
    if (rc == kOk) rc = CheckHeader(*this, ctx.Header.Bytes(), true);
    if (rc == kOk) {
      ctx.KeyUsage = ReceiveUsage(*this, true);
      ctx.State = 1;
      if (length == 0 && !final) return kOk;
    }
  }
  if (rc == kOk) rc = ctx.PendingInput.AppendBytes(piece, length);
  if (rc == kOk) {
    const int h = MacLength(CurrentEncryptionType);
    const int pending = ctx.PendingInput.Length();
    // The smallest ciphertext holds a 16-byte leading block, the 16-byte header copy and the MAC:
    // 44 bytes when the MAC is 12 long. Input stays in PendingInput until that much has arrived; a
    // final call with less is refused.
    if (ctx.State == 1 && pending < 2 * kHeaderLength + h) {
      if (!final) return kOk;
      rc = Refuse(*this, kWrapTexts.tooShort, kerberos_codes::kInvalid);
    } else if (ctx.State == 2 && !final && pending < kHeaderLength + h) {
      return kOk;
    }
  }
  if (rc == kOk) rc = Decrypt(ctx, final);
  if (rc == kOk && final) {
    if (ctx.Output.Length() < kHeaderLength ||
        std::memcmp(ctx.Output.Data() + ctx.Output.Length() - kHeaderLength, ctx.Header.Data(), kHeaderLength) != 0) {
      rc = Refuse(*this, "Wrap token contains inconsistent header content");
    } else {
      // Drops the header copy before the output is handed over, so out receives message bytes
      // only.
      rc = ctx.Output.Resize(ctx.Output.Length() - kHeaderLength);
      if (rc == kOk) Accept(*this, ctx.Header.Bytes());
    }
  }
  if (rc == kOk && !ctx.Output.IsEmpty()) {
    rc = out.AppendString(ctx.Output);
    ctx.Output.Clear();
  }
  // The early returns above skip this on purpose: they wait for more input and need the context to
  // stay open.
  if (rc != kOk || final) ctx.Initialized = 0;
  return rc;
}

// ---- Wrap tokens without confidentiality -------------------------------------------
// The plaintext in the clear and its checksum after it (RFC 4121 4.2.4): the
// checksum covers the plaintext and the header with EC and RRC zero; EC then
// holds the checksum's length. A rotation (RRC) is undone before the check.

int KerberosClient::WrapIntegrity(const char* message, int length, ByteString& out) {
  ByteString header, data, checksum;
  int type = 0;
  // Built as a sealed header to get the Wrap token id and zero EC and RRC; only the Sealed flag is
  // then taken out.
  int rc = BuildHeader(*this, true, OwnSequence(*this), header);
  if (rc != kOk) return rc;
  uint8_t h[kHeaderLength];
  std::memcpy(h, header.Data(), kHeaderLength);
  h[2] = static_cast<uint8_t>(h[2] & ~kFlagSealed);
  if ((rc = header.Assign(h, kHeaderLength)) == kOk) rc = data.Assign(message, length);
  if (rc == kOk) rc = data.AppendString(header);
  if (rc == kOk) rc = ComputeChecksum(CurrentEncryptionType, SendUsage(*this, true), TokenKey(*this), data, checksum, type);
  if (rc != kOk) return rc;
  // Set after the checksum was computed, because that covers EC as zero. A 12-byte checksum gives
  // the bytes 00 0C.
  h[4] = static_cast<uint8_t>(checksum.Length() >> 8);
  h[5] = static_cast<uint8_t>(checksum.Length() & 0xFF);
  if ((rc = out.AppendBytes(h, kHeaderLength)) == kOk) rc = out.AppendBytes(message, length);
  if (rc == kOk) rc = out.AppendString(checksum);
  if (rc == kOk) ++OwnSequence(*this);
  return rc;
}

int KerberosClient::UnwrapMessage(const char* token, int length, ByteString& out, bool& sealed) {
  out.Clear();
  sealed = length >= kHeaderLength && (Bytes(token)[2] & kFlagSealed) != 0;
  // A token shorter than a header also goes to Unwrap, which refuses it with the usual text;
  // sealed is false in that case.
  if (sealed || length < kHeaderLength) return Unwrap(token, length, out);
  const uint8_t* h = Bytes(token);
  if (h[0] != 0x05 || h[1] != 0x04) return Refuse(*this, kWrapTexts.id);
  if (h[3] != 0xFF) return Refuse(*this, "Invalid Wrap token Filler");
  int rc = CheckContext(*this, h, true);
  if (rc != kOk) return rc;
  // EC comes from the token and is not yet proved, so it is bounded by the body here and compared
  // with the computed checksum's length further down.
  const int ec = (h[4] << 8) | h[5];
  const int body = length - kHeaderLength;
  // EC must name the checksum's length (checked against the computed one).
  if (ec == 0 || ec > body) return Refuse(*this, "Invalid Wrap token checksum length");
  // Undo a right rotation of the body by RRC bytes.
  ByteString rotated;
  if ((rc = rotated.Assign(token + kHeaderLength, body)) != kOk) return rc;
  // Rotations longer than the body wrap around: 28 on a 20-byte body means 8. For a body received
  // as DEABC with RRC 2, the copy starts at ABC and DE is put back behind it.
  const int rrc = body == 0 ? 0 : ((h[6] << 8) | h[7]) % body;
  ByteString data;
  if ((rc = data.Assign(rotated.Data() + rrc, body - rrc)) == kOk) rc = data.AppendBytes(rotated.Data(), rrc);
  if (rc != kOk) return rc;
  const int plainLength = body - ec;
  ByteString signedData, checksum;
  int type = 0;
  uint8_t zeroed[kHeaderLength];
  std::memcpy(zeroed, h, kHeaderLength);
  // The sender computed the checksum before filling in EC, so both length fields are zeroed in a
  // copy; h keeps the received values.
  std::memset(zeroed + 4, 0, 4);
  if ((rc = signedData.Assign(data.Data(), plainLength)) == kOk) rc = signedData.AppendBytes(zeroed, kHeaderLength);
  if (rc == kOk) {
    rc = ComputeChecksum(CurrentEncryptionType, ReceiveUsage(*this, true), TokenKey(*this), signedData, checksum, type);
  }
  if (rc != kOk) return rc;
  if (checksum.Length() != ec) return Refuse(*this, "Invalid Wrap token checksum length");
  if (ct::BytesEqual(checksum.Bytes(), data.Bytes() + plainLength, static_cast<size_t>(ec)) != 1) {
    return Refuse(*this, "Invalid checksum in the Wrap token");
  }
  // The plaintext is handed out only after the checksum matched, and the peer's number moves only
  // once the copy has succeeded.
  if ((rc = out.Assign(data.Data(), plainLength)) != kOk) return rc;
  Accept(*this, h);
  return kOk;
}

}  // namespace velquor
