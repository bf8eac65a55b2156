// The TLS list settings an application can give: their defaults, their
// checks, and the TLS 1.2 signature-algorithm list as wire bytes.
#pragma once

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

namespace tls_list_defaults {
extern const char* const kTls12SupportedGroups;
extern const char* const kTls13SupportedGroups;
extern const char* const kTls13KeyShareGroups;
extern const char* const kTls13SignatureAlgorithms;
extern const char* const kTls12SignatureAlgorithms;
}  // namespace tls_list_defaults

namespace tls_list_codes {
constexpr int kInvalidValue = 202;  // "Invalid TLS12SignatureAlgorithms value '%s'."
}  // namespace tls_list_codes

// A group list (TLS12SupportedGroups with isTls13 0; TLS13SupportedGroups and
// TLS13KeyShareGroups with 1): every comma item must occur in the default
// text of its kind, byte for byte. On success stored becomes the text as
// given (empty for a null or blank text); 0, or -1 with stored unchanged.
int ValidateSupportedGroups(const char* text, int isTls13, ByteString& stored);
// The same for TLS13SignatureAlgorithms against its default text.
int ValidateTls13SignatureAlgorithms(const char* text, ByteString& stored);
// TLS12SignatureAlgorithms: items "hash-signature" with a known hash word or
// a known signature word, or a signature scheme's name (rsa_pss_sha256,
// rsa_pss_pss_sha256, ed25519, ...). 0 with stored set, or 202 with errorText naming
// the item and stored unchanged.
int ParseTls12SignatureAlgorithms(const char* text, ByteString& stored, ByteString& errorText);
// Appends a hash byte and a signature byte for each item whose two words
// are known, and the two-byte code of each scheme name (case and blanks
// ignored); other items are skipped. 0 or 200.
int EncodeTls12SignatureAlgorithms(const char* text, ByteString& out);
// The named-group ids of a comma list of group names, in order, appended to
// ids as decimal items. 0, -1 for a name the group table does not accept, or
// 200.
int GroupIdsOfSetting(const char* text, PackedStringList& ids);
// True when one item of the list allows both the hash and the signature
// ("all" allowing every word of its side).
bool Tls12SignatureAlgorithmAllowed(const char* list, const char* hashName, const char* signatureName);

}  // namespace velquor
