// MailAddressList: the recipients of a mail message. Every recipient is four
// items of the packed list: the mailbox (without angle brackets), the display
// name (without its quotes, escapes as typed), the options text that follows
// the mailbox on an RCPT command, and the type as decimal text (for SMTP: 0
// To, 1 Cc, 2 Bcc). It turns typed address text into entries and entries of
// one type back into header text. Operations return 0 or the code of the
// storage operation that failed (200 when memory runs out).
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class MailAddressList : public PackedStringList {
 public:
  static constexpr int kItemsPerAddress = 4;
  static constexpr uint16_t kDefaultLineLength = 72;

  MailAddressList() { Clear(); }

  // Removes every item; LineLength back to 72 and CharsetMode to 0.
  int Clear();

  int AddressCount() const { return Count() / kItemsPerAddress; }
  const char* Address(int i) const { return GetItem(i * kItemsPerAddress); }
  const char* Name(int i) const { return GetItem(i * kItemsPerAddress + 1); }
  const char* Options(int i) const { return GetItem(i * kItemsPerAddress + 2); }
  // The type of address i; 0 when there is no such address.
  int Type(int i) const;

  // Replaces every address of type by the addresses of text, split at "," and
  // ";" outside double-quoted strings.
  int AddAddresses(const char* text, int type);
  // Splits one address text (modified in place) into display name and mailbox
  // and appends the entry; an entry is appended even for an empty text.
  int SplitAddress(char* text, int type);
  // Appends one entry, name and address trimmed of bytes 0x01-0x20 at both ends.
  int ParseAddress(const char* name, const char* address, const char* options, int type);
  // Removes address i; nothing (and 0) when i is out of range.
  int RemoveAddress(int i);

  // The addresses of type as header text: "\"name\" <address>" or the address
  // alone, joined by ", ".
  int GetAddress(int type, ByteString& out) const;
  // GetAddress, then encoded as an address header with LineLength and CharsetMode.
  int GetEncodedAddress(int type, ByteString& out) const;

  uint16_t LineLength = kDefaultLineLength;
  int8_t CharsetMode = 0;
};

}  // namespace velquor
