// FTP directory listings: one line of "NLST", "LIST" (Unix or DOS form) or
// "MLSD" output becomes a directory entry. No line is malformed: a line
// that does not fit its form gives empty or zero fields.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/string_list.h"

namespace velquor::ftp {

// The listing modes of the data channel.
inline constexpr int kNameListing = 4;  // NLST
inline constexpr int kLongListing = 5;  // LIST
inline constexpr int kFactListing = 6;  // MLSD, and the fact line of MLST

struct ListingEntry {
  ByteString dirEntry;  // the whole line
  ByteString fileName;
  ByteString fileTime;  // as it stands in the line
  int64_t fileSize = 0;
  int isDir = 0;
};

struct ListingOptions {
  const StringList* ignoreEntries = nullptr;  // line prefixes, any case
  bool checkTotalEntry = true;                // skip the "total" line of LIST
  bool applyFileMaskLocally = false;          // names must match mask
  const char* mask = "";
};

// Skips spaces and tabs from pos, then takes the token up to the next NUL,
// space or tab (or the end). Returns the position after the token.
int FtpNextToken(const char* line, int length, int pos, int& tokenStart, int& tokenLength);

// Fills entry from line; false when the options skip the line.
bool ParseListingLine(const char* line, int length, int mode, const ListingOptions& options, ListingEntry& entry);

// Appends the entry's five items: line, name, size, time, is-directory.
int AppendListingEntry(StringList& list, const ListingEntry& entry);

}  // namespace velquor::ftp
