#include "mail/smtp_property_rows.h"

#include "foundation/core/result_codes.h"

namespace velquor::smtp_rows {

int SetAuthMechanism(SmtpClientEngine& e, int mechanism) {
  if (mechanism == 6) return e.SetError(306, "This functionality is not available in the Unix edition.");
  e.AuthMechanism = mechanism;
  return 0;
}

int SetMessageRecipientCount(SmtpClientEngine& e, int64_t n) {
  if (n < 0) return kArrayIndexOutOfRange;
  // Each recipient is kItemsPerAddress items of the list, each at least
  // four bytes: a count past what its offsets hold is refused whole.
  if (n > PackedStringList::kMaxStorage / (4 * MailAddressList::kItemsPerAddress)) {
    return e.SetError(kNumberOutOfRange, "MessageRecipientCount is larger than the recipient list can hold.");
  }
  return e.Recipients.Resize(static_cast<int>(n) * MailAddressList::kItemsPerAddress);
}

int SetSslStartMode(SmtpClientEngine& e, int mode) {
  if (mode != e.startMode) {
    e.startMode = static_cast<uint8_t>(mode);
    e.OnSslStartModeChanged();
  }
  return e.SetTlsActive(e.startMode < 2);
}

}  // namespace velquor::smtp_rows
