#include "net/client/upload_protocol_client.h"

#include <cstdio>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/text/charset_string.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

constexpr int kCannotOpenSource = 302;
constexpr int kSizeUnknown = 6;
// The most sent straight from a file at once.
constexpr int kStraightFilePiece = 1048576;

}  // namespace

int UploadProtocolClient::OpenSource(const DataSource& source, FileHandle& file, int64_t& size) {
  if (source.kind != 0 || source.fileName.IsEmpty() || file.OpenForRead(source.fileName.CStr(), 0) != 0) {
    SetLastErrorText("Can't open file for reading.");
    return kCannotOpenSource;
  }
  size = file.Size();
  if (size >= 0) size = source.RangeSize(size);
  if (size < 0) {
    file.Close();
    return kSizeUnknown;
  }
  uploadInProgress = true;
  return 0;
}

int UploadProtocolClient::SizeTransferBuffer(int size) {
  if (transferBuffer_ != nullptr && transferSize_ == size) return 0;
  transferBuffer_.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
  transferSize_ = transferBuffer_ != nullptr ? size : 0;
  return transferBuffer_ != nullptr ? 0 : kOutOfMemory;
}

int UploadProtocolClient::FinishUpload(FileHandle& file, int result) {
  file.Close();
  if (result != kInterrupted) uploadInProgress = false;
  return result;
}

int UploadProtocolClient::SendSource(const DataSource& source, int blockSize, int flags, const ByteString* leader) {
  // Pieces are as large as the buffer that holds them, and never above
  // 16384 bytes.
  const int wanted = blockSize > 0 && blockSize < kUploadBlockSize ? blockSize : kUploadBlockSize;
  if (SizeTransferBuffer(wanted) != 0) return kOutOfMemory;
  FileHandle file;
  int64_t size = 0;
  int rc = OpenSource(source, file, size);
  if (rc != 0) return rc;
  int64_t sent = 0;
  const bool leads = leader != nullptr && leader->Length() > 0;
  if (leads) {
    // The leader and what the file's first piece holds in one write; the
    // rest of the file goes as below (a file that ends early fails there).
    // Framed sends (flags) frame every piece: the leader then goes alone.
    const int n = flags != 0 ? 0 : static_cast<int>(size < transferSize_ ? size : transferSize_);
    int got = 0;
    if (file.Seek(source.offset, SEEK_SET) == source.offset) {
      for (int more = 1; got < n && more > 0 && file.ReadSome(transferBuffer_.get() + got, n - got, more) == 0;) {
        got += more;
      }
    }
    ByteString joined;
    rc = joined.CopyFrom(*leader);
    if (rc == 0) rc = joined.AppendBytes(transferBuffer_.get(), got);
    if (rc == 0) rc = Send(joined.Data(), joined.Length(), false, 0);
    if (rc != 0) return FinishUpload(file, OnUploadProgress(0, rc));
    sent = got;
    if (sent > 0 && (rc = OnUploadProgress(sent, 0)) != 0) return FinishUpload(file, rc);
  }
  const int64_t first = sent;
  // Unframed over a plain connection the kernel sends the file from the
  // page cache, in pieces of the smaller block size asked for, else of
  // kStraightFilePiece; a file it cannot send so (the first piece refused
  // as an invalid argument) goes the buffered way.
  bool straight = flags == 0 && CanSendFileRaw();
  const int piece = wanted < kUploadBlockSize ? wanted : kStraightFilePiece;
  while (straight && sent < size) {
    const int n = static_cast<int>(size - sent < piece ? size - sent : piece);
    rc = SendFromFile(file.Descriptor(), source.offset + sent, n);
    if (sent == first && rc == platform::kErrInvalidArgument) {
      straight = false;
      rc = 0;
      break;
    }
    // A file that ended early ends the upload as a failed read does.
    if (rc == kFileEndedEarly) return FinishUpload(file, rc);
    if (rc != 0) return FinishUpload(file, OnUploadProgress(sent, rc));
    sent += n;
    if ((rc = OnUploadProgress(sent, 0)) != 0) return FinishUpload(file, rc);
  }
  if (sent >= size && size > 0) return FinishUpload(file, rc);
  if (const int64_t at = source.offset + sent; (at > 0 || leads) && file.Seek(at, SEEK_SET) != at) {
    return FinishUpload(file, kFileEndedEarly);
  }
  do {
    const int n = static_cast<int>(size - sent < transferSize_ ? size - sent : transferSize_);
    if (n > 0 && (rc = file.Read(transferBuffer_.get(), n)) != 0) break;
    rc = SendBodyPiece(transferBuffer_.get(), n, flags);
    if (rc != 0) {
      rc = OnUploadProgress(sent, rc);
      break;
    }
    sent += n;
    if ((rc = OnUploadProgress(sent, 0)) != 0) break;
  } while (sent < size);
  return FinishUpload(file, rc);
}

int UploadProtocolClient::SendFile(const char* fileName) {
  DataSource source;
  if (source.SetFileName(fileName) != 0) return kOutOfMemory;
  return SendSource(source, kUploadBlockSize, 0);
}

int UploadProtocolClient::SendSourceDotStuffed(const DataSource& source, FileOrUserStream* out,
                                               const ByteString* leader, const char* trailer) {
  if (SizeTransferBuffer(kUploadBlockSize) != 0) return kOutOfMemory;
  FileHandle file;
  int64_t size = 0;
  int rc = OpenSource(source, file, size);
  if (rc != 0) return rc;
  const auto write = [&](const char* bytes, int count) {
    if (count <= 0) return 0;
    return out != nullptr ? out->WriteAll(bytes, count) : Send(bytes, count, false, 0);
  };
  // Each piece is stuffed into one block of its own, so that it goes out
  // in one write; the stuffing state runs on from piece to piece.
  CharsetString stuffed;
  stuffed.BeginDotStuffing();
  ByteString first;
  int64_t consumed = 0;
  do {
    const int n = static_cast<int>(size - consumed < kUploadBlockSize ? size - consumed : kUploadBlockSize);
    char* piece = transferBuffer_.get();
    if (n > 0 && (rc = file.Read(piece, n)) != 0) break;
    currentBlock = piece;
    currentBlockLength = n;
    rc = stuffed.AssignDotStuffed(piece, n);
    const bool leading = consumed == 0 && leader != nullptr && leader->Length() > 0;
    consumed += n;
    if (rc == 0 && consumed == size && trailer != nullptr) rc = stuffed.AppendText(trailer);
    if (rc == 0 && leading) {
      rc = first.CopyFrom(*leader);
      if (rc == 0) rc = first.AppendBytes(stuffed.Data(), stuffed.Length());
      if (rc == 0) rc = write(first.Data(), first.Length());
      first.Clear();
    } else if (rc == 0) {
      rc = write(stuffed.Data(), stuffed.Length());
    }
    if (rc != 0) break;
    if (out == nullptr && n > 0 && (rc = OnUploadProgress(consumed, 0)) != 0) break;
  } while (consumed < size);
  currentBlock = nullptr;
  currentBlockLength = 0;
  return FinishUpload(file, rc);
}

}  // namespace velquor
