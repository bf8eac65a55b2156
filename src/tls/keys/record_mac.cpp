/*
 * Computes the MAC of one record and compares a received MAC with it. ComputeRecordMac chooses by
 * version between the HMAC of TLS and the older nested hash of SSL 3.0. Both check the fragment's
 * bounds first, then lay out sequence number, type and length in front of the fragment. The caller
 * supplies the sequence number, so it has to be the one that belongs to this record.
 * RecordMacMatches is the step for a received record, after the expected MAC has been computed.
 */
#include "tls/keys/record_mac.h"

#include "crypto/ct_utils.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/wire_buffer.h"

namespace velquor {

namespace {

// The numbers 45, 46, 47 and 50 are the ones TlsPrf uses for its HMACs. A number without a case,
// such as 48, gives null, which ComputeSsl3RecordMac reports as kUnsupportedAlgorithm.
const char* Ssl3HashName(int macAlgorithm) {
  switch (macAlgorithm) {
    case 45:
      return "SHA1";
    case 46:
      return "MD5";
    case 47:
      return "SHA256";
    case 49:
      return "SHA512";
    case 50:
      return "SHA384";
    default:
      return nullptr;
  }
}

// A null fragment is accepted when length is 0, so an empty record can still be authenticated. The
// buffer's size is not known here: the caller must keep offset + length inside it.
int CheckFragment(const uint8_t* fragment, int offset, int length) {
  if (offset < 0 || length < 0 || (length > 0 && fragment == nullptr)) return kFailed;
  return kOk;
}

}  // namespace

int ComputeTlsRecordMac(TlsSuiteSelection& selection, int version, const uint8_t* fragment, int offset, int length,
                        uint64_t sequenceNumber, int contentType, ByteString& out) {
  int rc = CheckFragment(fragment, offset, length);
  if (rc != kOk) return rc;
  WireBuffer header;
  // The fields ahead of the fragment take 8 + 1 + 2 + 2 = 13 bytes, so a 5-byte fragment makes an
  // 18-byte HMAC input. The length field has 16 bits and counts the fragment without the MAC.
  rc = header.PutUInt64(sequenceNumber);
  if (rc == kOk) rc = header.PutByte(contentType);
  if (rc == kOk) rc = header.PutUInt16(static_cast<uint32_t>(version));
  if (rc == kOk) rc = header.PutUInt16(static_cast<uint32_t>(length));
  if (rc == kOk) rc = header.PutBytes(fragment, offset, length);
  ByteString data;
  if (rc == kOk) rc = data.Assign(header.Bytes(), header.Length());
  return rc != kOk ? rc : selection.Suite.ComputeMac(data, out);
}

int ComputeSsl3RecordMac(TlsSuiteSelection& selection, const uint8_t* fragment, int offset, int length,
                         uint64_t sequenceNumber, int contentType, ByteString& out) {
  int rc = CheckFragment(fragment, offset, length);
  if (rc != kOk) return rc;
  const CipherSuite& suite = selection.Suite;
  const char* hashName = Ssl3HashName(suite.MacAlgorithm);
  if (hashName == nullptr) return kUnsupportedAlgorithm;
  // inner = H(secret || pad1 || seq_num || type || length || fragment)
  ByteString pad;
  WireBuffer inner;
  rc = suite.GetSsl3Pad1(pad);
  if (rc == kOk) rc = inner.PutBytes(suite.MacKey.Data(), 0, suite.MacKey.Length());
  if (rc == kOk) rc = inner.PutBytes(pad.Data(), 0, pad.Length());
  if (rc == kOk) rc = inner.PutUInt64(sequenceNumber);
  if (rc == kOk) rc = inner.PutByte(contentType);
  if (rc == kOk) rc = inner.PutUInt16(static_cast<uint32_t>(length));
  if (rc == kOk) rc = inner.PutBytes(fragment, offset, length);
  // Holds the MAC key in both passes, hence the wiping type.
  WipingStringBuffer data;
  ByteString innerHash;
  if (rc == kOk) rc = data.Assign(inner.Bytes(), inner.Length());
  if (rc == kOk) rc = HashByName(hashName, data, innerHash);
  // out = H(secret || pad2 || inner)
  if (rc == kOk) rc = suite.GetSsl3Pad2(pad);
  // Assign replaces the input of the inner pass, so the outer one starts again from the secret.
  if (rc == kOk) rc = data.Assign(suite.MacKey.Data(), suite.MacKey.Length());
  if (rc == kOk) rc = data.AppendBytes(pad.Data(), pad.Length());
  if (rc == kOk) rc = data.AppendBytes(innerHash.Data(), innerHash.Length());
  return rc != kOk ? rc : HashByName(hashName, data, out);
}

int ComputeRecordMac(TlsSuiteSelection& selection, int version, const uint8_t* fragment, int offset, int length,
                     uint64_t sequenceNumber, int contentType, ByteString& out) {
  // Version 0x0300 goes to the SSL 3.0 form, whose input has no version field.
  if (version >= tls_versions::kTls10) {
    return ComputeTlsRecordMac(selection, version, fragment, offset, length, sequenceNumber, contentType, out);
  }
  return ComputeSsl3RecordMac(selection, fragment, offset, length, sequenceNumber, contentType, out);
}

int HashByName(const char* hashName, const ByteString& data, ByteString& out) {
  const int id = CryptoProvider::HashIdFromName(hashName);
  if (id < 0) return kUnsupportedAlgorithm;
  return CryptoProvider::ComputeHash(id, data.Bytes(), data.Length(), out);
}

bool RecordMacMatches(const ByteString& expected, const uint8_t* received, int receivedLength) {
  // The length test comes first because BytesEqual reads receivedLength bytes from both sides. An
  // early return here depends on the lengths, not on the MAC bytes.
  if (received == nullptr || receivedLength != expected.Length()) return false;
  return ct::BytesEqual(expected.Bytes(), received, static_cast<std::size_t>(receivedLength)) == 1;
}

}  // namespace velquor
