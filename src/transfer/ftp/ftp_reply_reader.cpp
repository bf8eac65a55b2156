#include "transfer/ftp/ftp_reply_reader.h"

#include <cstring>

namespace velquor::ftp {

void ReplyReader::Begin(bool acceptPreliminary, bool abortCommand) {
  acceptPreliminary_ = acceptPreliminary;
  abortCommand_ = abortCommand;
  inMultiLine_ = false;
}

ReplyReader::Step ReplyReader::Feed(const char* line, int length) {
  if (line == nullptr || length <= 0) return Step::kMore;
  if (!inMultiLine_) {
    if (length >= 4 && line[3] == '-') {
      std::memcpy(code_, line, 3);
      inMultiLine_ = true;
      multiLineText_.Clear();
      return Step::kMore;
    }
  } else {
    const bool final = length >= 3 && std::memcmp(line, code_, 3) == 0 && (length == 3 || line[3] == ' ');
    if (!final) {
      multiLineText_.AppendBytes(line, length);
      multiLineText_.AppendBytes("\r\n", 2);
      return Step::kMore;
    }
    inMultiLine_ = false;
  }
  finalLine_.Assign(line, length);
  return Decide();
}

ReplyReader::Step ReplyReader::Decide() {
  const char* line = finalLine_.Data();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (finalLine_.Length() < 3 || line[0] < '1' || line[0] > '5' || !digit(line[1]) || !digit(line[2])) {
    return Step::kUnreadable;
  }
  switch (line[0]) {
    case '1':
      // Without acceptPreliminary the next line starts the reply that counts.
      return acceptPreliminary_ ? Step::kAccepted : Step::kMore;
    case '2':
    case '3':
      return Step::kAccepted;
    case '4':
      // The next reply is the one that closes the aborted transfer.
      if (abortCommand_ && !acceptPreliminary_ && finalLine_.Length() >= 3 && std::memcmp(line, "426", 3) == 0) {
        return Step::kMore;
      }
      return Step::kRefused;
    default:
      return Step::kRefused;
  }
}

}  // namespace velquor::ftp
