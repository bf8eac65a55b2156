// The client-side transform of CloudStorageClientBase: an upload source
// compressed and/or encrypted into a temporary file before it is sent, and
// a downloaded temporary file decrypted and/or decompressed into its target.
//
// With a password, objects are written in the envelope of
// cloud_encryption_envelope.h: a random salt and IV per object, a key from
// PBKDF2 over that salt, and an HMAC-SHA-256 tag that is checked before a
// download is decrypted. Objects stored before the envelope (the bare
// transformed bytes, key and IV from the password alone) are still read as
// they were written: a downloaded object that does not start with the
// envelope's magic is taken as one of them. The bare form is also what the
// host's own EncryptionKey and EncryptionIV write and read.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/encodings/codec_functions.h"
#include "codec/streams/buffered_user_codec_stream.h"
#include "codec/streams/compressing_codec_stream.h"
#include "codec/streams/file_codec_stream.h"
#include "codec/streams/memory_codec_stream.h"
#include "crypto/cipher/cipher_result.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "crypto/ct_utils.h"
#include "crypto/kdf/password_key_deriver.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "web/cloud/cloud_encryption_envelope.h"
#include "web/cloud/cloud_storage_client_base.h"

namespace velquor {

namespace {

constexpr int kReadSize = 262144;
// One read plus the less than two blocks held back from the previous one.
constexpr int kReadBufferSize = 393217;
constexpr int kSha256DigestId = 25;
constexpr int kHmacSha256Id = 47;

// Provider cipher ids of EncryptionAlgorithm 0 to 12.
constexpr int kCipherIds[13] = {0, 4, 3, 1, 6, 8, 7, 11, 2, 5, 12, 13, 14};

bool IsStreamAlgorithm(int32_t algorithm) { return algorithm == 6 || algorithm == 11 || algorithm == 12; }

int DerivedKeyLength(int32_t algorithm, int cipherId) {
  switch (algorithm) {
    case 8:
      return 24;  // 3DES
    case 1:
      return 56;  // Blowfish
    case 6:
      return 256;  // RC4
    case 5:
      return 16;  // RC2
    default:
      return CryptoProvider::CipherDefaultKeyBits(cipherId) / 8;
  }
}

int DerivedIvLength(int32_t algorithm, int cipherId) {
  if (algorithm == 11) return 12;
  if (algorithm == 12) return 24;
  return CryptoProvider::CipherBlockBits(cipherId) / 8;
}

// The IV length of an algorithm's envelope, -1 for an algorithm outside 0-12.
int EnvelopeIvLength(int32_t algorithm) {
  const int cipherId = CloudStorageClientBase::CipherIdForAlgorithm(algorithm);
  return cipherId < 0 ? -1 : DerivedIvLength(algorithm, cipherId);
}

constexpr char kIntegrityText[] =
    "The object failed its integrity check: the password is wrong or the object was changed.";

// The format selector of the compressing streams for CompressionMethod 1 to
// 3: 1 and 2 raw deflate, 3 zlib.
int CompressionFormat(int32_t method) { return method == 3 ? 2 : 0; }

// A buffer that is wiped on release when "ZeroMemory" is on.
class ReadBuffer {
 public:
  ReadBuffer() : bytes_(new (std::nothrow) unsigned char[kReadBufferSize]) {}
  ~ReadBuffer() {
    if (bytes_ != nullptr && WipingStringBuffer().GetWipeFlag() != 0) {
      volatile unsigned char* p = bytes_;
      for (int i = 0; i < kReadBufferSize; ++i) p[i] = 0;
    }
    delete[] bytes_;
  }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  unsigned char* Bytes() { return bytes_; }

 private:
  unsigned char* bytes_;
};

// The memory target of a download: every write is appended to the
// caller's byte string.
class AppendingSink : public CodecStream {
 public:
  explicit AppendingSink(ByteString& target) : CodecStream(nullptr, nullptr, 0), target_(target) {}
  int Open(const char*, int, int, int64_t) override { return 0; }
  int Read(void*, int) override { return 0; }
  int ReadLine(char*, int) override { return 0; }
  int PutChar(int byte) override { return WriteString(&byte, 1); }
  int WriteString(const void* bytes, int length) override {
    if (length <= 0) return 0;
    return target_.AppendBytes(bytes, length) == kOk ? 0 : Record(kOutOfMemory);
  }
  int Flush() override { return error_; }

 private:
  ByteString& target_;
};

}  // namespace

int CloudStorageClientBase::CipherIdForAlgorithm(int32_t algorithm) {
  return algorithm >= 0 && algorithm <= 12 ? kCipherIds[algorithm] : -1;
}

bool CloudStorageClientBase::EncryptionInForce() const {
  return EncryptionPassword.Length() > 0 || EncryptionIV.Length() > 0 || EncryptionKey.Length() > 0;
}

bool CloudStorageClientBase::TransformInForce() const { return EncryptionInForce() || CompressionMethod >= 1; }

int CloudStorageClientBase::DecodeHexSetting(const char* text, WipingStringBuffer& out) {
  out.Clear();
  const int length = static_cast<int>(std::strlen(text));
  MemoryCodecStream source(const_cast<char*>(text), length);
  MemoryCodecStream sink(out);
  const int rc = CodecFunctions::HexDecode(source, sink);
  if (rc == 0 && out.Resize(static_cast<int>(sink.Position())) != kOk) return kOutOfMemory;
  if (rc != 0) return SetError(rc, CodecFunctions::ErrorText(rc));
  return 0;
}

int CloudStorageClientBase::DeriveKeyMaterial(WipingStringBuffer& key, WipingStringBuffer& iv) {
  const bool keyGiven = EncryptionKey.Length() > 0;
  const bool ivGiven = EncryptionIV.Length() > 0;
  if (keyGiven != ivGiven) {
    // A key without its IV (or the reverse) would otherwise fall back to a
    // key derived from the password, possibly the empty one.
    return SetError(kCloudInvalidValue, "EncryptionKey and EncryptionIV must be set together.");
  }
  if (keyGiven) {
    if (const int rc = DecodeHexSetting(EncryptionKey.CStr(), key); rc != 0) return rc;
    return DecodeHexSetting(EncryptionIV.CStr(), iv);
  }
  const int cipherId = CipherIdForAlgorithm(EncryptionAlgorithm);
  const int keyLength = DerivedKeyLength(EncryptionAlgorithm, cipherId);
  const int ivLength = DerivedIvLength(EncryptionAlgorithm, cipherId);
  const char* password = EncryptionPassword.CStr();
  if (EncryptionPasswordKDF == 0) {
    PasswordKeyDeriver deriver;
    if (deriver.HashName.Assign("MD5") != kOk || deriver.Password.Assign(password) != kOk) return kOutOfMemory;
    const uint8_t* keyOut = nullptr;
    const uint8_t* ivOut = nullptr;
    if (const int rc = deriver.DeriveKeyAndIv(10, keyOut, keyLength, ivOut, ivLength, 0); rc != 0) {
      return SetError(rc, "The key derivation from EncryptionPassword failed.");
    }
    if (key.Assign(keyOut, keyLength) != kOk || iv.Assign(ivOut, ivLength) != kOk) return kOutOfMemory;
    return 0;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(EncryptionPassword.Data());
  const int passwordLength = EncryptionPassword.Length();
  ByteString salt;
  if (const int rc = CryptoProvider::ComputeHash(kSha256DigestId, bytes, passwordLength, salt); rc != 0) return rc;
  WipingStringBuffer derived;
  if (derived.Resize(keyLength + ivLength) != kOk) return kOutOfMemory;
  if (const int rc = CryptoProvider::DerivePbkdf2(kHmacSha256Id, bytes, passwordLength, salt.Bytes(), salt.Length(),
                                                  1000, keyLength + ivLength,
                                                  reinterpret_cast<uint8_t*>(derived.MutableData()));
      rc != 0) {
    return SetError(rc, "The key derivation from EncryptionPassword failed.");
  }
  if (key.Assign(derived.Data(), keyLength) != kOk || iv.Assign(derived.Data() + keyLength, ivLength) != kOk) {
    return kOutOfMemory;
  }
  return 0;
}

int CloudStorageClientBase::DeriveEnvelopeKeys(const CloudEnvelope& envelope, WipingStringBuffer& key,
                                               WipingStringBuffer& macKey) {
  const int cipherId = CipherIdForAlgorithm(envelope.algorithm);
  const int keyLength = DerivedKeyLength(envelope.algorithm, cipherId);
  WipingStringBuffer derived;
  if (derived.Resize(keyLength + kEnvelopeTagLength) != kOk) return kOutOfMemory;
  const int rc = CryptoProvider::DerivePbkdf2(
      kHmacSha256Id, reinterpret_cast<const uint8_t*>(EncryptionPassword.Data()), EncryptionPassword.Length(),
      envelope.salt, envelope.saltLength, static_cast<int>(envelope.iterations), keyLength + kEnvelopeTagLength,
      reinterpret_cast<uint8_t*>(derived.MutableData()));
  if (rc != 0) return SetError(rc, "The key derivation from EncryptionPassword failed.");
  if (key.Assign(derived.Data(), keyLength) != kOk ||
      macKey.Assign(derived.Data() + keyLength, kEnvelopeTagLength) != kOk) {
    return kOutOfMemory;
  }
  return 0;
}

int CloudStorageClientBase::NewEnvelope(CloudEnvelope& envelope) {
  if (keepEnvelope_ && haveKeptEnvelope_) {
    envelope = keptEnvelope_;
    return 0;
  }
  const int cipherId = CipherIdForAlgorithm(EncryptionAlgorithm);
  envelope.algorithm = EncryptionAlgorithm;
  envelope.iterations = kEnvelopeIterations;
  envelope.saltLength = kEnvelopeSaltLength;
  envelope.ivLength = DerivedIvLength(EncryptionAlgorithm, cipherId);
  CryptoProvider::SharedRandom.Fill(envelope.salt, 0, envelope.saltLength);
  CryptoProvider::SharedRandom.Fill(envelope.iv, 0, envelope.ivLength);
  if (keepEnvelope_) {
    keptEnvelope_ = envelope;
    haveKeptEnvelope_ = true;
  }
  return 0;
}

void CloudStorageClientBase::KeepEnvelope(bool keep) { keepEnvelope_ = keep; }

void CloudStorageClientBase::ForgetKeptEnvelope() {
  haveKeptEnvelope_ = false;
  keptEnvelope_ = CloudEnvelope();
}

int CloudStorageClientBase::KeptEnvelopeHex(ByteString& out) const {
  out.Clear();
  if (!haveKeptEnvelope_) return 0;
  uint8_t header[13 + 1 + 2 * kEnvelopeMaxField];
  keptEnvelope_.Write(header);
  return out.AppendHex(header, keptEnvelope_.HeaderLength()) == kOk ? 0 : kOutOfMemory;
}

int CloudStorageClientBase::SetKeptEnvelopeHex(const char* text) {
  WipingStringBuffer bytes;
  if (DecodeHexSetting(text, bytes) != 0) return kCloudInvalidValue;
  CloudEnvelope envelope;
  if (CloudEnvelope::Parse(reinterpret_cast<const uint8_t*>(bytes.Data()), bytes.Length(), EnvelopeIvLength,
                           envelope) != 1 ||
      envelope.HeaderLength() != bytes.Length()) {
    return kCloudInvalidValue;
  }
  keptEnvelope_ = envelope;
  haveKeptEnvelope_ = true;
  return 0;
}

int CloudStorageClientBase::OpenEnvelope(const char* fileName, SealedObject& sealed) {
  FileHandle file;
  if (file.OpenForRead(fileName, 0) != kOk) return 0;  // the transform reports the file
  uint8_t head[13 + 1 + 2 * kEnvelopeMaxField];
  int have = 0;
  for (int got = 1; got > 0 && have < static_cast<int>(sizeof head);) {
    if (file.ReadSome(head + have, static_cast<int>(sizeof head) - have, got) != kOk) return 0;
    have += got;
  }
  const int parsed = CloudEnvelope::Parse(head, have, EnvelopeIvLength, sealed.envelope);
  if (parsed == 0) return 0;
  const int64_t size = file.Size();
  const int headerLength = parsed > 0 ? sealed.envelope.HeaderLength() : 0;
  if (parsed < 0 || size < headerLength + kEnvelopeTagLength) return SetError(kCipherTagMismatch, kIntegrityText);
  WipingStringBuffer macKey;
  if (const int rc = DeriveEnvelopeKeys(sealed.envelope, sealed.key, macKey); rc != 0) return rc;
  // The tag over header and ciphertext is checked before a byte is
  // decrypted.
  CryptoProvider mac;
  int rc = mac.BeginHmac(kHmacSha256Id, macKey.Bytes(), macKey.Length(), CryptoProvider::kDefaultProvider);
  if (rc != 0) return rc;
  ReadBuffer buffer;
  if (buffer.Bytes() == nullptr) return kOutOfMemory;
  if (file.Seek(0, SEEK_SET) != 0) return SetError(kCipherTagMismatch, kIntegrityText);
  const int64_t macked = size - kEnvelopeTagLength;
  for (int64_t done = 0; done < macked;) {
    const int want = static_cast<int>(macked - done < kReadSize ? macked - done : kReadSize);
    if (file.Read(buffer.Bytes(), want) != kOk) return SetError(kCipherTagMismatch, kIntegrityText);
    if ((rc = mac.Message()->Update(buffer.Bytes(), want, 0)) != 0) return rc;
    done += want;
  }
  uint8_t tag[kEnvelopeTagLength];
  if (file.Read(tag, kEnvelopeTagLength) != kOk) return SetError(kCipherTagMismatch, kIntegrityText);
  if ((rc = mac.Message()->Update(nullptr, 0, 1)) != 0) return rc;
  if (mac.Message()->ResultLength() != kEnvelopeTagLength ||
      ct::BytesEqual(mac.Message()->ResultData(), tag, kEnvelopeTagLength) == 0) {
    return SetError(kCipherTagMismatch, kIntegrityText);
  }
  sealed.cipherLength = macked - headerLength;
  return 1;
}

int CloudStorageClientBase::EncryptOrDecrypt(CodecStream& input, CodecStream& output, bool encrypt, bool& emptyInput,
                                             const SealedObject* sealed) {
  emptyInput = false;
  WipingStringBuffer key, iv, macKey;
  CloudEnvelope envelope;
  int32_t algorithm = EncryptionAlgorithm;
  // Sealing: a password upload goes into the envelope; the host's own key
  // and IV keep the bare form.
  const bool seal = encrypt && EncryptionKey.Length() == 0 && EncryptionIV.Length() == 0;
  int64_t remaining = -1;  // the ciphertext of a sealed object still to read
  if (sealed != nullptr) {
    envelope = sealed->envelope;
    algorithm = envelope.algorithm;
    remaining = sealed->cipherLength;
    if (key.CopyFrom(sealed->key) != kOk || iv.Assign(envelope.iv, envelope.ivLength) != kOk) return kOutOfMemory;
  } else if (seal) {
    if (CipherIdForAlgorithm(algorithm) < 0) return SetError(kCloudInvalidValue, "Invalid EncryptionAlgorithm.");
    int rc = NewEnvelope(envelope);
    if (rc == 0) rc = DeriveEnvelopeKeys(envelope, key, macKey);
    if (rc != 0) return rc;
    // A kept envelope names its own cipher, which the bytes must follow.
    algorithm = envelope.algorithm;
    if (iv.Assign(envelope.iv, envelope.ivLength) != kOk) return kOutOfMemory;
  } else if (const int rc = DeriveKeyMaterial(key, iv); rc != 0) {
    return rc;
  }
  const int cipherId = CipherIdForAlgorithm(algorithm);
  if (cipherId < 0) return SetError(kCloudInvalidValue, "Invalid EncryptionAlgorithm.");
  ReadBuffer buffer;
  if (buffer.Bytes() == nullptr) return kOutOfMemory;
  CryptoProvider provider;
  int rc = provider.BeginCipher(cipherId, key.Bytes(), key.Length(), iv.Bytes(), iv.Length(), encrypt ? 0 : 1,
                                CipherMode::CBC, CipherPadding::PKCS7, CryptoProvider::kDefaultProvider, "");
  if (rc != 0) return SetError(rc, "The cipher does not accept the key or IV.");
  SymmetricCipher* cipher = provider.Cipher();
  unsigned char* bytes = buffer.Bytes();
  // What goes out when sealing also goes into the tag.
  CryptoProvider mac;
  if (seal) {
    rc = mac.BeginHmac(kHmacSha256Id, macKey.Bytes(), macKey.Length(), CryptoProvider::kDefaultProvider);
    if (rc != 0) return rc;
  }
  auto emit = [&](const void* data, int length) {
    if (length <= 0) return 0;
    if (seal) {
      if (const int m = mac.Message()->Update(static_cast<const uint8_t*>(data), length, 0); m != 0) return m;
    }
    return output.WriteString(data, length);
  };
  if (seal) {
    envelope.Write(bytes);
    if ((rc = emit(bytes, envelope.HeaderLength())) != 0) return rc;
  }
  if (sealed != nullptr) {
    // Past the header, which the tag check has read already.
    for (int skipped = 0, header = envelope.HeaderLength(); skipped < header;) {
      const int n = input.Read(bytes, header - skipped);
      if (const int error = input.TakeError(); error != 0) return error;
      if (n <= 0) return SetError(kCipherTagMismatch, kIntegrityText);
      skipped += n;
    }
  }
  const bool stream = IsStreamAlgorithm(algorithm);
  const int block = stream ? 1 : CryptoProvider::CipherBlockBits(cipherId) / 8;
  WipingStringBuffer out;
  int pending = 0;
  int64_t total = 0;
  for (;;) {
    const int want = remaining >= 0 && remaining < kReadSize ? static_cast<int>(remaining) : kReadSize;
    const int n = want > 0 ? input.Read(bytes + pending, want) : 0;
    if (const int error = input.TakeError(); error != 0) return error;
    if (n <= 0) break;
    total += n;
    pending += n;
    if (remaining >= 0) remaining -= n;
    // A block cipher keeps at least its last whole block for the final
    // step, which pads or unpads it.
    int now = stream ? pending : (pending / block - 1) * block;
    if (now <= 0) continue;
    out.ClearKeepCapacity();
    int length = now;
    rc = encrypt ? cipher->Encrypt(bytes, 0, length, out, 0) : cipher->Decrypt(bytes, 0, length, out, 0);
    if (rc != 0) return rc;
    std::memmove(bytes, bytes + now, static_cast<size_t>(pending - now));
    pending -= now;
    if ((rc = emit(out.Data(), out.Length())) != 0) return rc;
  }
  if (!encrypt && total == 0 && sealed == nullptr && algorithm != 6) {
    emptyInput = true;
    return kCipherBadLength;
  }
  out.ClearKeepCapacity();
  rc = encrypt ? cipher->Encrypt(bytes, 0, pending, out, 1) : cipher->Decrypt(bytes, 0, pending, out, 1);
  if (rc != 0) return rc;
  if ((rc = emit(out.Data(), out.Length())) != 0) return rc;
  if (seal) {
    if ((rc = mac.Message()->Update(nullptr, 0, 1)) != 0) return rc;
    rc = output.WriteString(mac.Message()->ResultData(), mac.Message()->ResultLength());
  }
  return rc;
}

int CloudStorageClientBase::TransformBody(const char* tempFile, bool encrypt, ByteString* target,
                                          const char* sourceData, int32_t sourceLength, DataStream* stream) {
  const bool closeStream = CloseStreamAfterTransfer != 0;
  // The endpoints: the temporary file on the transformed side; the caller's
  // stream, memory or LocalFile on the plain side.
  std::unique_ptr<FileCodecStream> tempStream(new (std::nothrow) FileCodecStream(nullptr, 1, 0));
  if (tempStream == nullptr) return kOutOfMemory;
  std::unique_ptr<CodecStream> plain;
  int rc = tempStream->Open(tempFile, encrypt ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY, 1, kReadBufferSize);
  if (rc == 0 && stream != nullptr) {
    plain.reset(new (std::nothrow) BufferedUserCodecStream(stream, closeStream));
  } else if (rc == 0 && encrypt && sourceLength > 0) {
    plain.reset(new (std::nothrow) MemoryCodecStream(const_cast<char*>(sourceData), sourceLength));
  } else if (rc == 0 && (encrypt || LocalFileSet())) {
    auto* file = new (std::nothrow) FileCodecStream(nullptr, 1, 0);
    plain.reset(file);
    if (file != nullptr) {
      rc = file->Open(LocalFile.fileName.CStr(), encrypt ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 1,
                      kReadBufferSize);
    }
  } else if (rc == 0) {
    target->Clear();
    plain.reset(new (std::nothrow) AppendingSink(*target));
  }
  if (rc == 0 && plain == nullptr) rc = kOutOfMemory;
  if (rc != 0) {
    if (rc != kOutOfMemory) SetError(rc, CodecFunctions::ErrorText(rc));
    return rc;
  }
  // The compression stage sits on the plain side: compress before
  // encrypting, decompress after decrypting. The stage owns the stream it
  // wraps.
  if (CompressionMethod >= 1) {
    CodecStream* inner = plain.get();
    CodecStream* wrapped = nullptr;
    if (encrypt) {
      wrapped = new (std::nothrow) CompressingCodecStream(inner, CompressionFormat(CompressionMethod));
    } else {
      wrapped = new (std::nothrow) DecompressingCodecStream(inner, CompressionFormat(CompressionMethod));
    }
    if (wrapped == nullptr) return kOutOfMemory;
    plain.release();
    plain.reset(wrapped);
  }
  CodecStream& input = encrypt ? *plain : *tempStream;
  CodecStream& output = encrypt ? *tempStream : *plain;
  bool emptyInput = false;
  // A download in the envelope is checked whole first.
  SealedObject sealed;
  int opened = 0;
  if (!encrypt && EncryptionInForce()) opened = OpenEnvelope(tempFile, sealed);
  if (!EncryptionInForce()) {
    ReadBuffer buffer;
    if (buffer.Bytes() == nullptr) {
      rc = kOutOfMemory;
    } else {
      for (;;) {
        const int n = input.Read(buffer.Bytes(), kReadSize);
        if ((rc = input.TakeError()) != 0 || n <= 0) break;
        if ((rc = output.WriteString(buffer.Bytes(), n)) != 0) break;
      }
    }
  } else if (opened > 1) {
    rc = opened;
  } else {
    rc = EncryptOrDecrypt(input, output, encrypt, emptyInput, opened == 1 ? &sealed : nullptr);
  }
  switch (rc) {
    case kCipherBadLength:
      if (encrypt) {
        SetError(rc, "Length is not a multiple of InputBlockSize and Padding is set to None.");
      } else {
        SetError(rc, emptyInput ? "Input cannot be empty." : "Length must be a multiple of InputBlockSize.");
      }
      break;
    case kCipherBadPadding:
      SetError(rc, "Invalid padding. This may be an indication that the key is incorrect.");
      break;
    case kCipherGcmRefused:
      SetError(rc, "Too many blocks.");
      break;
    default:
      break;
  }
  // Closing flushes the sinks (the decompressor reports a cut stream here);
  // the caller's stream is closed only when CloseStreamAfterTransfer is on.
  int closed = plain->Close();
  const int tempClosed = tempStream->Close();
  if (closed == 0) closed = tempClosed;
  if (rc == 0 && closed != 0) {
    rc = closed;
    const char* text = CodecFunctions::ErrorText(rc);
    SetError(rc, text != nullptr && *text != 0 ? text : "The transformed data could not be written.");
  }
  return rc;
}

}  // namespace velquor
