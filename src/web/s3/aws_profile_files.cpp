// The shared credential files: the "config" and "credentials" files of a
// profile folder, read (never written) into the signer's profile fields,
// and the engine step that copies a loaded profile into its settings.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foundation/io/file_handle.h"
#include "foundation/text/tick_clock.h"
#include "web/s3/aws_credentials_signer.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {
namespace {

// The home folder: HOME when set and not empty, else the user database's.
const char* HomeFolder() {
  // An empty HOME counts as unset. The returned text belongs to the C library and a later lookup
  // may overwrite it, so LoadProfile copies it into its own folder string at once.
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// out = text with "\" made "/" and a "/" at its end.
int AppendFolder(const char* text, ByteString& out) {
  // For example "a\b" becomes "a/b/", while "a/" stays as it is. An empty text becomes "/". The
  // closing slash matters because callers append a file name or ".aws/" directly.
  for (const char* p = text; *p != 0; ++p) {
    if (out.AppendChar(*p == '\\' ? '/' : *p) != kOk) return kOutOfMemory;
  }
  if (out.Length() == 0 || out.CStr()[out.Length() - 1] != '/') return out.AppendChar('/') == kOk ? 0 : kOutOfMemory;
  return 0;
}

bool StartsWith(const char* line, int length, const char* prefix) {
  // The length test comes first because the line is a slice of the file text without its own
  // terminator, and memcmp must not read past it.
  const int n = static_cast<int>(std::strlen(prefix));
  return length >= n && std::memcmp(line, prefix, n) == 0;
}

}  // namespace

int AwsCredentialsSigner::ExtractValue(const char* line, int length, ByteString& out) {
  out.Clear();
  const char* end = line + length;
  // The first "=" splits the line, so "a = b=c" yields "b=c". A line without one leaves out empty
  // and still returns 0.
  const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
  if (equals == nullptr) return 0;
  const char* from = equals + 1;
  while (from < end && static_cast<unsigned char>(*from) <= 0x20) ++from;
  while (end > from && static_cast<unsigned char>(end[-1]) <= 0x20) --end;
  return out.Assign(from, static_cast<int>(end - from)) == kOk ? 0 : kOutOfMemory;
}

int AwsCredentialsSigner::ReadProfileFile(const char* folder, const char* fileName, const char* profileName) {
  ByteString path, text;
  if (path.Assign(folder) != kOk || path.AppendText(fileName) != kOk) return 0;
  if (FileHandle::ReadWholeFile(path.CStr(), text) != 0) return 0;
  // The section header differs by file: profile "dev" is "[profile dev]" in "config" but "[dev]"
  // in "credentials". "default" is written "[default]" in both.
  const bool config = std::strcmp(fileName, "config") == 0;
  ByteString header;
  const bool plain = !config || std::strcmp(profileName, "default") == 0;
  if (header.Format("[%s%s]", plain ? "" : "profile ", profileName) != kOk) return 0;
  // CR LF ends the lines when the text holds one anywhere, else LF.
  const bool crlf = std::strstr(text.CStr(), "\r\n") != nullptr;
  // fields and kKeys run in parallel, so an entry added to one needs its partner at the same
  // index. The region must stay at index 3, which the loop below tests by number.
  ByteString* const fields[] = {&ProfileAccessKey, &ProfileSecretKey, &ProfileSessionToken,
                                &ProfileRegion,    &ProfileRoleArn,   &ProfileSourceProfile};
  static const char* const kKeys[] = {"aws_access_key_id", "aws_secret_access_key", "aws_session_token",
                                      "region",            "role_arn",              "source_profile"};
  const char* at = text.CStr();
  const char* const stop = at + text.Length();
  bool inSection = false;
  while (at < stop) {
    const char* end = crlf ? std::strstr(at, "\r\n") : static_cast<const char*>(std::memchr(at, '\n', stop - at));
    // The last line may have no line end; it then runs to stop, and next equals stop, which ends
    // the loop.
    if (end == nullptr) end = stop;
    const char* next = end < stop ? end + (crlf ? 2 : 1) : stop;
    // Only spaces are trimmed; empty lines are skipped.
    const char* from = at;
    const char* to = end;
    while (from < to && *from == ' ') ++from;
    while (to > from && to[-1] == ' ') --to;
    at = next;
    const int length = static_cast<int>(to - from);
    if (length == 0) continue;
    if (!inSection) {
      // The whole trimmed line must equal the header, so "[dev2]" does not open the section of
      // "dev".
      inSection = length == header.Length() && std::memcmp(from, header.CStr(), length) == 0;
      continue;
    }
    // The next header closes the section. A second section of the same name further down is not
    // read.
    if (*from == '[') return 1;
    for (int k = 0; k < 6; ++k) {
      if (!StartsWith(from, length, kKeys[k])) continue;
      // A region is taken from "config" alone; one in "credentials" is skipped.
      if (k == 3 && !config) break;
      ByteString value;
      if (ExtractValue(from, length, value) != 0) return 0;
      // An empty value leaves the field as it was. Since "credentials" is read after "config", its
      // non-empty values win and its empty ones keep what "config" gave.
      if (value.Length() > 0 && fields[k]->CopyFrom(value) != kOk) return 0;
      break;
    }
  }
  return inSection ? 1 : 0;
}

int AwsCredentialsSigner::LoadProfile(const char* profileName, const char* profileDir) {
  ClearProfile();
  // No profile name is a success with all profile fields empty, which is how a profile is unset.
  if (profileName == nullptr || *profileName == 0) return 0;
  ByteString folder;
  if (profileDir != nullptr && *profileDir != 0) {
    if (AppendFolder(profileDir, folder) != 0) return kOutOfMemory;
  } else if (AppendFolder(HomeFolder(), folder) != 0 || folder.AppendText(".aws/") != kOk) {
    return kOutOfMemory;
  }
  // Both files are read whatever the first returns, since the region may be in one and the keys in
  // the other. Finding the section in either is enough.
  const int found = ReadProfileFile(folder.CStr(), "config", profileName);
  const int found2 = ReadProfileFile(folder.CStr(), "credentials", profileName);
  if (found == 0 && found2 == 0) {
    if (Scratch.Format("Could not find information about the profile '%s' in the directory \"%s\".", profileName,
                       folder.CStr()) != kOk) {
      return kOutOfMemory;
    }
    return Fail(kSignerInvalidValue, Scratch.CStr());
  }
  // The source profile is followed for a role only, and one step deep: a source_profile named in
  // its section is not followed in turn. A profile naming itself needs no second read.
  if (ProfileSourceProfile.Length() > 0 && ProfileRoleArn.Length() > 0 &&
      std::strcmp(ProfileSourceProfile.CStr(), profileName) != 0) {
    // The read below can overwrite ProfileSourceProfile, so the name is kept in a local copy for
    // the call and the error text.
    ByteString source;
    if (source.CopyFrom(ProfileSourceProfile) != kOk) return kOutOfMemory;
    if (ReadProfileFile(folder.CStr(), "credentials", source.CStr()) == 0) {
      if (Scratch.Format("Could not find information about the source_profile '%s'.", source.CStr()) != kOk) {
        return kOutOfMemory;
      }
      return Fail(kSignerInvalidValue, Scratch.CStr());
    }
  }
  const bool access = ProfileAccessKey.Length() > 0;
  const bool secret = ProfileSecretKey.Length() > 0;
  const bool token = ProfileSessionToken.Length() > 0;
  // From here on a complete key pair, or a region without any key or token, passes; a partial set
  // gives the error that names the missing part.
  if (access && secret) return 0;
  if (access) return Fail(kSignerMissingKey, "The specified profile contains an access key, but is missing a secret key.");
  if (ProfileRegion.Length() == 0 && !secret && !token) {
    return Fail(kSignerInvalidValue, "The specified profile does not contain any supported elements.");
  }
  if (secret) return Fail(kSignerMissingKey, "The specified profile contains a secret key, but is missing an access key.");
  if (token) {
    return Fail(kSignerMissingKey,
                "The specified profile contains a session token, but is missing an access key and secret key.");
  }
  return 0;
}

int S3ClientEngine::ClearTemporaryCredentials() {
  // This also empties ProfileRoleArn, so a following ApplyProfile cannot take its early return and
  // does read the files.
  SessionToken.Clear();
  return signer.ClearProfile();
}

int S3ClientEngine::ApplyProfile(const char* profileName) {
  // Credentials of an assumed role are already present.
  if (signer.ProfileRoleArn.Length() > 0 && SessionToken.Length() > 0) return 0;
  if (const int rc = signer.LoadProfile(profileName, AWSProfileDir.CStr()); rc != 0) return rc;
  // LoadProfile has returned 0, so an access key here implies a secret key too. A profile with
  // just a region leaves this 0 and the engine's present keys unchanged.
  ProfileCredentialsLoaded = signer.ProfileAccessKey.Length() > 0 ? 1 : 0;
  int rc = 0;
  if (ProfileCredentialsLoaded != 0) {
    rc |= SetAccessKey(signer.ProfileAccessKey.CStr());
    rc |= SetSecretKey(signer.ProfileSecretKey.CStr());
    // The token is stored twice, as the setters do with the keys, so the Source copies hold a
    // matching set for assuming a role.
    if (signer.ProfileSessionToken.Length() > 0 && (SessionToken.CopyFrom(signer.ProfileSessionToken) != kOk ||
                                                    SourceSessionToken.CopyFrom(signer.ProfileSessionToken) != kOk)) {
      rc = kOutOfMemory;
    }
    if (signer.ProfileRoleArn.Length() > 0) {
      if (AssumeRoleARN.CopyFrom(signer.ProfileRoleArn) != kOk) rc = kOutOfMemory;
      // A session name set by the caller is kept; otherwise the millisecond tick count serves as
      // one.
      if (AssumeRoleSessionName.Length() == 0) {
        AssumeRoleSessionName.Clear();
        if (AssumeRoleSessionName.AppendInt(GetTickCountMs()) != kOk) rc = kOutOfMemory;
      }
    }
  }
  // The results were combined with "|=", so the value in rc may be no real code; every failure is
  // reported as out of memory.
  if (rc != 0) return kOutOfMemory;
  if (signer.ProfileRegion.Length() > 0) {
    ByteString region;
    if (region.CopyFrom(signer.ProfileRegion) != kOk) return kOutOfMemory;
    return SetRegion(region.CStr());
  }
  return 0;
}

}  // namespace velquor
