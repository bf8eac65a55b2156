// The reply reader of the FTP control connection: takes the reply lines one
// at a time (without their CR LF) and says when the reply of a command is
// complete and whether it was accepted. A multi-line reply runs from a line
// "ddd-" to the line that begins with the same code and a space (or ends
// after it); its inner lines are kept, each followed by CR LF.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor::ftp {

// The error of a refused reply: this prefix, then the final line.
inline constexpr const char* kReplyErrorPrefix = "FTP protocol error: ";
inline constexpr int kReplyRefused = 141;

class ReplyReader {
 public:
  // kUnreadable: a line outside a multi-line reply that does not begin
  // with a reply code (three digits, the first 1 to 5): what the server
  // meant is unknown.
  enum class Step { kMore, kAccepted, kRefused, kUnreadable };

  // Starts the reply of one command. With acceptPreliminary a 1xx reply
  // ends it; abortCommand lets a 426 be followed by the reply that closes
  // the aborted transfer.
  void Begin(bool acceptPreliminary, bool abortCommand);
  // One received line. kMore asks for the next line.
  Step Feed(const char* line, int length);

  // Inside a multi-line reply: its final line is still to come.
  bool InMultiLine() const { return inMultiLine_; }
  // The last final line seen (the reply buffer's text).
  const ByteString& FinalLine() const { return finalLine_; }
  // The inner lines of the last multi-line reply; emptied only when a
  // multi-line reply begins.
  const ByteString& MultiLineText() const { return multiLineText_; }
  ByteString& MultiLineText() { return multiLineText_; }

 private:
  Step Decide();

  bool acceptPreliminary_ = false;
  bool abortCommand_ = false;
  bool inMultiLine_ = false;
  char code_[3] = {0, 0, 0};
  ByteString finalLine_;
  ByteString multiLineText_;
};

}  // namespace velquor::ftp
