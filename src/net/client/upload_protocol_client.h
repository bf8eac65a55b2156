// UploadProtocolClient: a command client that sends a request or message
// body from a local file, in pieces through one transfer buffer with an
// upload-progress hook, or with SMTP dot-stuffing (a dot that starts a line
// is doubled, a bare LF becomes CR LF) to the socket or to a file or stream. The engines that upload
// derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/io/data_source.h"
#include "foundation/io/file_or_user_stream.h"
#include "net/client/protocol_client.h"

namespace velquor {

// The transfer buffer's size, and the most read from a file at once.
constexpr int kUploadBlockSize = 16384;

class UploadProtocolClient : public ProtocolClient {
 public:
  // Progress of a send reaches OnUploadProgress.
  int OnTransferProgress(int64_t bytes) override { return OnUploadProgress(bytes, 0); }
  // The bytes of the body sent so far, with the code of a failed send (0
  // otherwise); its result ends the upload when not 0. Returns code here.
  virtual int OnUploadProgress(int64_t, int32_t code) { return code; }

  // Sends the file the source names, in pieces of at most the transfer
  // buffer's size: 16384 bytes, or blockSize when it is above 0 and
  // smaller. flags go to each send. Unframed (flags 0) on a connection
  // where CanSendFileRaw holds, the kernel sends it straight from the file
  // instead, in pieces of the smaller blockSize, else of up to 1 MiB (the
  // progress hook after each). 0; 302 "Can't open file for reading."
  // for a source that is not a file or a file that cannot be read; 6 when
  // its size cannot be had; 200; a file code, a send's code, or the
  // progress hook's. leader (may be null; sent as it stands) goes in the
  // same write as the file's first piece, so that a request head and a
  // small file leave in one write; with flags it goes alone before them.
  int SendSource(const DataSource& source, int blockSize, int flags, const ByteString* leader = nullptr);
  // SendSource of the named file in 16384-byte pieces.
  int SendFile(const char* fileName);
  // The file with every dot that starts a line doubled and every bare LF
  // made CR LF, to out (null: the socket): leader (may be null; sent as it
  // stands) in the same write as the file's first piece, trailer (may be
  // null) in the same write as its last, so that a small message leaves in
  // one write. Codes as SendSource, and out's write codes.
  int SendSourceDotStuffed(const DataSource& source, FileOrUserStream* out, const ByteString* leader,
                           const char* trailer);

  // One buffered piece of SendSource's file: Send(data, length, false,
  // flags). An engine that frames the pieces may join them with the bytes
  // it still holds instead. 0 or the send's code.
  virtual int SendBodyPiece(const char* data, int length, int flags) { return Send(data, length, false, flags); }

  // Set while a file body is being sent; left set after a send that ended
  // with 301 (timeout or interruption).
  bool uploadInProgress = false;

 private:
  // Opens the source's file and reads its size. 0, 302 or 6.
  int OpenSource(const DataSource& source, FileHandle& file, int64_t& size);
  // The transfer buffer at the given size. 0 or 200.
  int SizeTransferBuffer(int size);
  // Closes the file and settles the flag by the result, which is returned.
  int FinishUpload(FileHandle& file, int result);

  std::unique_ptr<char[]> transferBuffer_;
  int transferSize_ = 0;
};

}  // namespace velquor
