// The user data header at the start of a short message (3GPP TS 23.040
// 9.2.3.24): its length, and the concatenation element in it, with an
// 8-bit (9.2.3.24.1) or a 16-bit (9.2.3.24.8) reference.
#pragma once

namespace velquor {

struct SmsConcatenation {
  int reference = 0;
  int count = 0;
  int number = 0;
};

// The header's length with its length byte, or 0 when text starts no valid
// header: a length byte L with 2 <= L < length, and elements (identifier,
// length, data) that end exactly at offset L + 1.
int UserDataHeaderLength(const char* text, int length);

// The first concatenation element of a header of headerLength bytes (its
// length byte included, as UserDataHeaderLength gives it); false when it
// holds none.
bool FindConcatenation(const char* header, int headerLength, SmsConcatenation& out);

// The length of the header at the start of text when it is valid and holds
// a concatenation element (read into out), else 0.
int ReadConcatenationHeader(const char* text, int length, SmsConcatenation& out);

}  // namespace velquor
