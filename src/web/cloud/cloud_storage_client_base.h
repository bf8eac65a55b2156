// CloudStorageClientBase: the transfer level of the cloud-storage engines, on
// the HTTP engine. It keeps what a storage request needs beyond plain HTTP:
// the per-request header and query-parameter lists (emptied after every
// operation), the local file or caller stream an object goes to or comes
// from, byte ranges and resumption (Range, StartByte), the temporary file of
// downloads that must be decoded, uploads cut into fragments with the
// FragmentComplete event, a Progress event counted over several requests,
// the raw request/response capture and its own configuration settings.
// Everything runs on the caller's thread, except the read (and digests) of
// the next fragment of a file or memory upload (CloudFragmentReader), and the
// second digest of an upload body or the next block of its file
// (HashUploadBodies), on a CloudWorker.
#pragma once

#include <cstdint>

#include "codec/streams/codec_stream.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/io/data_source.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_pair.h"
#include "http/engine/http_client_engine.h"
#include "web/cloud/cloud_encryption_envelope.h"
#include "web/cloud/cloud_fragment_reader.h"

namespace velquor {

// Error codes of the storage engines.
constexpr int kCloudInvalidValue = 202;
constexpr int kCloudInterrupted = 301;
constexpr int kCloudServerError = 600;
constexpr int kCloudRefused = 601;
constexpr int kCloudCaptureOff = 602;
constexpr int kCloudMissingSetting = 604;
constexpr int kCloudAborted = 606;
constexpr int kCloudFileExists = 608;
constexpr int kCloudTempFileRequired = 610;
constexpr int kCloudFileError = 611;
constexpr int kCloudStreamError = 612;
constexpr int kCloudTooLarge = 613;

// The most bytes of the body of an answer whose status is not 2xx that are
// read, whatever TransferredDataLimit says: such a body is read only for its
// error document, a few hundred bytes; a longer one ends the request with
// 600 unread.
constexpr int64_t kCloudErrorBodyLimit = 262144;
// The most bytes of an answer that is parsed (a listing, a location, a
// multipart answer) while TransferredDataLimit is 0: a listing page of 1000
// keys is a few megabytes; a larger answer fails with 613 unread.
constexpr int64_t kCloudParsedAnswerLimit = 134217728;

// Request actions beyond those of the HTTP engine: sent as PUT with the
// method text replaced.
constexpr int32_t kCloudMove = 8;

// States of the progress record.
enum CloudProgressState : int32_t {
  kProgressIdle = 0,
  kProgressUploadArmed = 1,
  kProgressUploading = 2,
  kProgressDownloadArmed = 3,
  kProgressDownloading = 4,
};

using StringPairList = LazyPointerArray<StringPair>;

class CloudStorageClientBase : public HttpClientEngine {
 public:
  CloudStorageClientBase();
  ~CloudStorageClientBase() override;

  // ---- Slots added to the HTTP engine chain -----------------------------------
  virtual int OnUploadSource(DataSource&) { return 0; }
  // Sends one fragment of a fragmented upload and advances StartByte.
  virtual int UploadFragment(ByteString& buffer, int64_t totalSize);
  // The digests (CryptoProvider ids, 0 for none) UploadFragment needs over
  // each fragment: computed with its read, ahead of the send. Asked on the
  // caller's thread before every read.
  virtual void FragmentDigestIds(int32_t ids[2]) { ids[0] = ids[1] = 0; }
  // True when UploadFragment sends a file's fragments straight from the
  // file (SendingFragment InFile, its buffer empty): the reader then reads
  // them for their digests alone. Asked once per upload of a file.
  virtual bool SendsFragmentsFromFile() { return false; }
  virtual int FinishFragmentedUpload() { return 0; }
  // Empties both parameter lists, the HTTP engine's LocalFile and attached
  // file, and its output and upload stream pointers.
  virtual int ClearRequestParams();
  virtual int OnHeadErrorWithoutBody() { return 0; }
  virtual int ParseErrorResponse(const ByteString& body) = 0;
  virtual int ParseResponse(const ByteString& body) = 0;
  virtual int FireProgress(int32_t direction, int64_t bytesTransferred, int64_t totalBytes, int32_t percentDone) = 0;
  virtual int FireFragmentComplete(int32_t, int32_t, int32_t&) { return 0; }

  // ---- Overrides of HTTP engine slots -------------------------------------------
  int Interrupt() override;
  int Config(ConfigSetting* setting, const char*& result) override;
  int ResetComponent() override;
  int OnStartTransfer(int32_t direction) override;
  int OnEndTransfer(int32_t direction) override;
  int OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override;
  int FireConnected(int, const char*) override { return 0; }
  int FireDisconnected(int, const char*) override { return 0; }
  int FireConnectionStatus(const char*, int, const char*) override { return 0; }
  int FireSetCookie(const char*, const char*, const char*, const char*, const char*, int32_t) override { return 0; }
  int FireRedirect(const char*, int32_t&) override { return 0; }
  int FireStatus(const char*, int32_t, const char*) override { return 0; }

  // ---- Parameters ---------------------------------------------------------------
  // An empty name is ignored; without duplicates an entry of the same name
  // (ASCII case-insensitive) takes the value, else the pair is appended.
  int AddParam(StringPairList& list, const char* name, const char* value, bool allowDuplicates);
  int AddQueryParamInt(const char* name, int64_t value);
  static int FindParam(StringPairList& list, const char* name);
  // Cuts text at any of the delimiters into list (emptied first); an empty
  // text leaves the list as it is.
  int SplitToList(const char* text, const char* delimiters, PackedStringList& list, bool trim, bool keepEmpty,
                  bool allowDuplicates);
  // 0 for a non-empty value; else the message and 604 (flag) or 202.
  int RequireArgument(const char* value, const char* message, bool flag);

  // ---- Local file and texts -----------------------------------------------------
  int SetLocalFile(const char* name);
  int SetEncryptionKey(const char* text) { return EncryptionKey.Assign(text); }
  int SetEncryptionPassword(const char* text) { return EncryptionPassword.Assign(text); }
  int SetStartByte(int64_t value) {
    StartByte = value < 0 ? 0 : value;
    return 0;
  }
  bool LocalFileSet() const { return LocalFile.fileName.Length() > 0; }
  // Size in bytes; 0 for an empty path or a file that cannot be opened, -1
  // when its status cannot be read.
  static int64_t GetLocalFileSize(const char* path);
  int MakeDownloadTempFile(ByteString& out);
  int CheckLocalFileReadable();
  static int VerbToAction(const char* verb, int32_t fallback);
  int ActionToVerb(int32_t action, ByteString& out);

  // ---- Requests -----------------------------------------------------------------
  // One request of the operation: the action (MOVE and PATCH as PUT with
  // the method text), the body of an error status through
  // ParseErrorResponse (one past kCloudErrorBodyLimit, or past
  // TransferredDataLimit, unread: 600), the success body through
  // ParseResponse when parseOnSuccess is set (bounded by
  // kCloudParsedAnswerLimit while TransferredDataLimit is 0), and the raw
  // capture. A failure of a 2xx answer (a cut body) is the connection's
  // code and text: its body is the object, not an error text.
  int RunStorageRequest(int32_t action, bool parseOnSuccess);
  // Raw capture after a request when the HTTP "TransferredRequest" is on.
  int CaptureTransferred();
  int AppendRawRequest();
  int AppendRawResponse();
  void ClearRawCapture() {
    RawRequest.Clear();
    RawResponse.Clear();
  }

  // ---- Download path ------------------------------------------------------------
  int BuildRangeHeader(ByteString& out);
  // The body goes straight to its target unless it must be decrypted or
  // decompressed.
  bool DownloadIsStraight(bool decrypt) const;
  int PrepareDownload(bool decrypt, int64_t expectedSize, bool beginProgress);
  int CheckLocalFileWritable();
  int SetAppendForRange(bool decrypt);
  int FinishDownload(ByteString& out, bool decrypt);
  int EndDownload();

  // ---- Upload path --------------------------------------------------------------
  // 1 when the caller sends its memory data.
  int SetUploadSource(const char* fileName);
  // The fragments from StartByte on: a file's or memory's next fragment is
  // read (and digested) on a worker thread while the one before is sent; a
  // stream's are read here, one after the other.
  int UploadInFragments(int64_t totalSize, const char* memoryData, const char* fileName);
  // The fragment at offset at (its length from CloudFragmentSize) with the
  // digests FragmentDigestIds asks for. From a file or memory through
  // reader, in the background when asked (then the result is reader's Wait,
  // for ReportFragmentRead); from the stream here, without digests.
  int ReadFragment(CloudFragment& fragment, int64_t at, int64_t totalSize, const char* memoryData,
                   CloudFragmentReader& reader, bool background);
  // 0, or the error of a failed fragment read (code: FileHandle's, or
  // kOutOfMemory).
  int ReportFragmentRead(int code);
  // The digest of this id over the fragment UploadFragment is sending, or
  // nullptr (not computed: the sender computes it).
  const ByteString* FragmentDigest(int32_t id) const;
  // The fragment UploadFragment is sending (null outside it), and the name
  // of the file a fragment InFile lies in.
  const CloudFragment* SendingFragment() const { return sendingFragment_; }
  const char* FragmentFileName() const { return fragmentFileName_.CStr(); }
  int GetUploadStreamPosition(int64_t& out);
  int RewindUploadStream(int64_t position);
  // The digest (CryptoProvider digest id) of the upload body into out (raw
  // bytes): the given bytes, else the file, else the upload stream from its
  // position (restored afterwards), else LocalFile.
  int HashUploadBody(int32_t digestId, const char* data, int32_t length, const char* fileName, ByteString& out);
  // The digests ids[0] and ids[1] (0: not wanted) of the same body, side by
  // side: over the bytes or the file, a worker thread computes the second
  // while this one computes the first (and reads the file's next block);
  // one digest of a file is computed here while the worker reads the next
  // block; over the stream, or one digest of bytes, one after the other
  // through HashUploadBody.
  int HashUploadBodies(const int32_t ids[2], const char* data, int32_t length, const char* fileName,
                       ByteString out[2]);

  // ---- Client-side encryption and compression -------------------------------------
  // Encryption is in force when EncryptionPassword, EncryptionIV or
  // EncryptionKey is non-empty; the transform runs when it is or
  // CompressionMethod is 1 or more.
  bool EncryptionInForce() const;
  bool TransformInForce() const;
  // encrypt: the upload source (stream, else sourceData when sourceLength is
  // above 0, else LocalFile) compressed and/or encrypted into tempFile.
  // Otherwise tempFile decrypted and/or decompressed into the download
  // target (stream, else LocalFile, else *target, emptied first). 0, the
  // codec file codes 3, 4, 16, 200, the cipher codes 2003, 2004, 2011, 202,
  // or the code of a failed derivation, cipher start or write.
  int TransformBody(const char* tempFile, bool encrypt, ByteString* target, const char* sourceData,
                    int32_t sourceLength, DataStream* stream);
  // The provider cipher id of EncryptionAlgorithm 0-12, -1 for others.
  static int CipherIdForAlgorithm(int32_t algorithm);
  // While on, the uploads' envelopes share one salt and IV (made by the
  // first), so that a resumed multipart upload transforms its source into
  // the same bytes again; ForgetKeptEnvelope lets the next upload make its
  // own.
  void KeepEnvelope(bool keep);
  void ForgetKeptEnvelope();
  // The kept envelope's header in hex ("" for none), and one taken back
  // (202 for a text that is no such header). 0 or 200.
  int KeptEnvelopeHex(ByteString& out) const;
  int SetKeptEnvelopeHex(const char* text);
  // Hexadecimal text to bytes: digit pairs of either case, other characters
  // skipped. 0 or the decoder's code.
  int DecodeHexSetting(const char* text, WipingStringBuffer& out);

  // ---- Progress -----------------------------------------------------------------
  int BeginUploadProgress(int64_t total);
  int BeginDownloadProgress(int64_t size);
  int UpdateProgress(int32_t direction, int64_t value);
  int ReportProgress(int32_t direction);
  int32_t ProgressPercent() const;
  void ResetProgress();
  int ResetCloudDefaults();

  // ---- Fields -------------------------------------------------------------------
  StringPairList RequestHeaders;
  StringPairList QueryParams;
  DataSource LocalFile;
  DataStream* DownloadStream = nullptr;  // the caller's; not owned
  DataStream* UploadStreamSource = nullptr;  // the caller's; not owned
  ByteString ObjectRange;  // "first-last" or "first-"
  int64_t StartByte = 0;
  int32_t Overwrite = 0;
  int32_t CompressionMethod = 0;
  int32_t EncryptionAlgorithm = 0;
  WipingStringBuffer EncryptionPassword;
  WipingStringBuffer EncryptionIV;
  WipingStringBuffer EncryptionKey;
  int32_t EncryptionPasswordKDF = 0;
  int32_t AccumulatePages = 1;
  ByteString DownloadTempFile;
  int32_t CloudFragmentSize = 10485760;
  int32_t ProgressAbsolute = 1;
  int32_t ProgressStep = 1;
  ByteString TempPath;
  uint64_t CloudTransferredDataLimit = 0;
  int32_t OAuthResetData = 0;

  int32_t FragmentCount = 0;
  int32_t FragmentIndex = 0;

  struct ProgressRecord {
    int32_t state = kProgressIdle;
    int32_t depth = 0;
    int64_t base = 0;
    int64_t current = 0;
    int64_t total = -1;
    int32_t lastPercent = -1;
  } progress;

  int32_t storageInterrupted = 0;
  ByteString RawRequest;
  ByteString RawResponse;
  // Set by the operations that run several requests: the capture frames
  // each request and response.
  int32_t accumulateCapture = 0;
  CryptoProvider crypto;
  int32_t cryptoHashId = -1;
  ByteString ResumableStateText;

 private:
  // The key and IV: EncryptionKey and EncryptionIV decoded (both or neither
  // must be set: 202), else derived from EncryptionPassword by
  // EncryptionPasswordKDF.
  int DeriveKeyMaterial(WipingStringBuffer& key, WipingStringBuffer& iv);
  // A downloaded object in the envelope whose tag checked out: its header,
  // its key and the length of its ciphertext.
  struct SealedObject {
    CloudEnvelope envelope;
    WipingStringBuffer key;
    int64_t cipherLength = 0;
  };
  // Streams input through the cipher into output; emptyInput tells a
  // decryption that read no byte. A password upload is sealed in an
  // envelope; sealed is a download's checked envelope (its header is
  // skipped and its tag left unread).
  int EncryptOrDecrypt(CodecStream& input, CodecStream& output, bool encrypt, bool& emptyInput,
                       const SealedObject* sealed);
  // The cipher key and MAC key of an envelope from EncryptionPassword. 0,
  // 200 or the derivation's code.
  int DeriveEnvelopeKeys(const CloudEnvelope& envelope, WipingStringBuffer& key, WipingStringBuffer& macKey);
  // A new envelope for EncryptionAlgorithm (random salt and IV), or the
  // kept one. 0.
  int NewEnvelope(CloudEnvelope& envelope);
  // Whether the file holds an object in the envelope: 0 not (an object
  // written before it, or a file that cannot be read), 1 yes with its tag
  // checked (sealed filled), else 2010 (a wrong password, a changed or cut
  // object) or the code of the key derivation.
  int OpenEnvelope(const char* fileName, SealedObject& sealed);

  bool keepEnvelope_ = false;
  bool haveKeptEnvelope_ = false;
  CloudEnvelope keptEnvelope_;

  // The file opened by UploadInFragments for the fragments.
  FileHandle fragmentFile_;
  // The read ahead of the next fragment while UploadFragment runs: started
  // when the body of the fragment's request begins (OnStartTransfer), so
  // that waking the worker does not fall between two requests, else when
  // UploadFragment returns.
  struct ReadAhead {
    CloudFragment* fragment;
    int64_t at;
    int64_t totalSize;
    const char* memoryData;
    CloudFragmentReader* reader;
  };
  // Starts the pending read ahead, if one is.
  void StartReadAhead();

  // The fragment being sent, while UploadFragment runs.
  const CloudFragment* sendingFragment_ = nullptr;
  const ReadAhead* readAhead_ = nullptr;
  bool fragmentFromFile_ = false;
  // The fragments of the file are sent from it; its name.
  bool fragmentsInFile_ = false;
  ByteString fragmentFileName_;
  bool fragmentFromStream_ = false;
};

}  // namespace velquor
