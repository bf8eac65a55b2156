// Selecting one certificate of a container's list (a PFX's certificates, a
// bundle's certificate choices): by thumbprint selector, by subject text and
// by DER bytes. `at(i)` gives the certificate at index i of `count`, or null.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor::certificate_selection {

// True when the text holds '=' and, anywhere, the word thumbprint in any
// letter case: the form that is tried as a thumbprint selector first.
bool LooksLikeThumbprintSelector(const char* text);
// digits := the text after "thumbprint=" once spaces and tabs are removed
// and ASCII letters lower-cased. False when the text does not read so.
bool ThumbprintDigits(const char* text, ByteString& digits);

// Index of the first certificate whose thumbprint equals the selector's
// digits (64, 40 or 32 hex digits), or -1.
template <class At>
int FindThumbprint(const char* text, int count, At at) {
  ByteString digits;
  if (!ThumbprintDigits(text, digits)) return -1;
  for (int i = 0; i < count; ++i) {
    Certificate* certificate = at(i);
    if (certificate != nullptr && certificate->MatchesThumbprint(digits.CStr()) != 0) return i;
  }
  return -1;
}

// Index chosen by X509Codec::FindDistinguishedName over the subject texts,
// negative when nothing matches or the list cannot be built.
template <class At>
int FindSubject(const char* subject, int count, At at) {
  PackedStringList subjects;
  for (int i = 0; i < count; ++i) {
    Certificate* certificate = at(i);
    const int rc = subjects.AppendText(certificate != nullptr ? certificate->tbs.subject.CStr() : "");
    if (rc != kOk) return -1;
  }
  return X509Codec::FindDistinguishedName(subjects, subject != nullptr ? subject : "");
}

// Index of the first certificate whose DER bytes equal the data, or -1.
template <class At>
int FindEncoded(const char* data, int length, int count, At at) {
  if (data == nullptr || length < 1) return -1;
  for (int i = 0; i < count; ++i) {
    Certificate* certificate = at(i);
    if (certificate != nullptr && certificate->encoded.Length() == length &&
        std::memcmp(certificate->encoded.Data(), data, static_cast<std::size_t>(length)) == 0) {
      return i;
    }
  }
  return -1;
}

// The container search shared by a PFX and a bundle: a thumbprint selector
// first, then the subject rules. currentIndex becomes the thumbprint hit, or
// the subject match (0 when negative). No subject (null, "" or "*") takes
// the first entry when no certificate has a subject to match: one with an
// empty subject, or none at all (a PFX of keys alone). Returns the index,
// negative when nothing matched.
template <class At>
int SelectSubject(const char* subject, int count, At at, int32_t& currentIndex) {
  if (subject != nullptr && LooksLikeThumbprintSelector(subject)) {
    const int hit = FindThumbprint(subject, count, at);
    if (hit >= 0) {
      currentIndex = hit;
      return hit;
    }
  }
  int index = FindSubject(subject, count, at);
  if (index < 0 && (subject == nullptr || subject[0] == '\0' || std::strcmp(subject, "*") == 0)) index = 0;
  currentIndex = index < 0 ? 0 : index;
  return index;
}

}  // namespace velquor::certificate_selection
