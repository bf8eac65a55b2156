// Temporary credentials of S3ClientEngine: the instance role from the
// instance metadata service (plain requests, or with its session token), the
// security token service's AssumeRole (signed with the long-term keys kept
// by the key setters) and AssumeRoleWithSAML (with a given assertion or one
// fetched from an ADFS sign-on page). Each flow runs a local HTTP engine and
// writes AccessKey, SecretKey and SessionToken; the assumed-role flows keep
// the answer's expiry and reuse the credentials until a minute before it.
// Credentials and assertions are logged only as "******".
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/json/json_engine.h"
#include "foundation/text/tick_clock.h"
#include "web/s3/s3_client_engine.h"

namespace velquor {

namespace {

constexpr const char* kEmptyBodySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kMask = "******";
constexpr int kAdfsMissingResponse = 163;
// Temporary credentials are renewed this long before they expire.
constexpr int64_t kRenewMarginMs = 60000;

int Oom(int rc) { return rc == 0 ? 0 : kOutOfMemory; }

std::unique_ptr<HttpClientEngine> LocalHttp() {
  std::unique_ptr<HttpClientEngine> http(new (std::nothrow) HttpClientEngine);
  if (http != nullptr) http->Reset();
  return http;
}

// The values of the elements `names` in an XML text, each replaced by the
// mask (for the log).
int MaskElements(ByteString& text, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    ByteString open, close;
    if (open.Format("<%s>", name) != kOk || close.Format("</%s>", name) != kOk) return kOutOfMemory;
    int from = 0;
    for (;;) {
      const int start = text.IndexOf(open.CStr(), from);
      if (start < 0) break;
      const int valueAt = start + open.Length();
      const int end = text.IndexOf(close.CStr(), valueAt);
      if (end < 0) break;
      if (text.RemoveAt(valueAt, end - valueAt) != kOk) return kOutOfMemory;
      ByteString rest;
      if (rest.Assign(text.Data() + valueAt, text.Length() - valueAt) != kOk || text.Resize(valueAt) != kOk ||
          text.AppendText(kMask) != kOk || text.AppendString(rest) != kOk) {
        return kOutOfMemory;
      }
      from = valueAt + 6;
    }
  }
  return 0;
}

// Milliseconds from now to an ISO 8601 UTC time ("2027-01-01T12:00:00Z",
// fractions allowed); false when the text is not one.
bool MillisecondsUntil(const char* text, int64_t& out) {
  struct tm parts {};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  const time_t at = timegm(&parts);
  if (at == static_cast<time_t>(-1)) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  out = (static_cast<int64_t>(at) - now.tv_sec) * 1000 - now.tv_nsec / 1000000;
  return true;
}

}  // namespace

int S3ClientEngine::FetchTemporaryCredentials() {
  if (UseEC2RoleCreds != 0 && ServiceProvider == kS3Amazon && ProfileCredentialsLoaded == 0) {
    if (const int rc = RefreshInstanceCredentials(); rc != 0) return rc;
  }
  if (AssumeRoleARN.Length() == 0 || ServiceProvider != kS3Amazon) return 0;
  if (AssumeRoleSessionName.Length() > 0) {
    if (const int rc = AssumeRole(); rc != 0) return rc;
  }
  if (AssumeRolePrincipalARN.Length() > 0) return AssumeRoleWithSAML();
  return 0;
}

int S3ClientEngine::RefreshInstanceCredentials() {
  WipingStringBuffer token;
  int64_t tokenExpiry = 0;
  ByteString expiration;
  return FetchInstanceCredentials(IMDSVersion, 0, IMDSv2SessionTokenDuration, token, tokenExpiry, AccessKey, SecretKey,
                                  SessionToken, expiration);
}

int S3ClientEngine::FetchInstanceCredentials(int32_t version, int64_t tokenValidUntil, int64_t tokenTtl,
                                             WipingStringBuffer& token, int64_t& tokenExpiry,
                                             WipingStringBuffer& accessKey, WipingStringBuffer& secretKey,
                                             WipingStringBuffer& sessionToken, ByteString& expiration) {
  std::unique_ptr<HttpClientEngine> http = LocalHttp();
  if (http == nullptr) return kOutOfMemory;
  const char* endpoint = hosts.instanceMetadataEndpoint.CStr();
  ByteString url, header;
  const int64_t now = static_cast<int64_t>(MonotonicMs());
  if (version == 2 && now > tokenValidUntil) {
    tokenExpiry = 0;
    token.Clear();
    int rc = Oom(header.Format("X-aws-ec2-metadata-token-ttl-seconds: %lld", static_cast<long long>(tokenTtl)));
    rc |= Oom(url.Format("%s/latest/api/token", endpoint));
    if (rc == 0) rc = Oom(http->SetOtherHeaders(header.CStr()));
    if (rc == 0) rc = http->Put(url.CStr());
    if (rc == 0) rc = Oom(token.CopyFrom(http->TransferredData));
    if (rc != 0) return SetError(kCloudInvalidValue, "Failed to retrieve session token from EC2 instance.");
    tokenExpiry = now + tokenTtl * 1000 - 60000;
  }
  const char* failure = "Failed to retrieve temporary security credentials from EC2 instance.";
  http->Reset();
  if (version == 2) {
    if (header.Format("X-aws-ec2-metadata-token:%s", token.CStr()) != kOk ||
        http->SetOtherHeaders(header.CStr()) != kOk) {
      return kOutOfMemory;
    }
  }
  ByteString role;
  if (url.Format("%s/latest/meta-data/iam/security-credentials/", endpoint) != kOk) return kOutOfMemory;
  if (http->Get(url.CStr()) != 0 || role.CopyFrom(http->TransferredData) != kOk) {
    return SetError(kCloudInvalidValue, failure);
  }
  if (url.AppendString(role) != kOk) return kOutOfMemory;
  if (http->Get(url.CStr()) != 0) return SetError(kCloudInvalidValue, failure);
  JsonEngine json;
  json.parser.BuildDOM = 1;
  if (json.InputData.CopyFrom(http->TransferredData) != kOk) return kOutOfMemory;
  if (json.Parse() != 0 || json.Flush() != 0) return SetError(kCloudInvalidValue, failure);
  struct {
    const char* path;
    ByteString* field;
  } values[] = {{"/json/AccessKeyId", &accessKey},
                {"/json/SecretAccessKey", &secretKey},
                {"/json/Token", &sessionToken},
                {"/json/Expiration", &expiration}};
  for (const auto& v : values) {
    if (json.SetXPath(v.path) != 0) return SetError(kCloudInvalidValue, failure);
    const char* text = json.parser.GetCurrentValueText();
    if (v.field->Assign(text != nullptr ? text : "") != kOk) return kOutOfMemory;
    // String values come with their quotes.
    if (v.field->Length() >= 2 && v.field->StartsWith("\"") && v.field->EndsWith("\"")) {
      if (v.field->Substring(1, v.field->Length() - 1) != kOk) return kOutOfMemory;
    }
  }
  return 0;
}

bool S3ClientEngine::ReuseAssumedCredentials(const char* flow) {
  ByteString line;
  const int64_t now = static_cast<int64_t>(MonotonicMs());
  if (CredentialExpiry > 0 && CredentialExpiry > now) {
    line.Format("%s: The current access key and secret key is not expired, reuse it", flow);
    LogInfo("", line.CStr(), "Info");
    return true;
  }
  if (CredentialExpiry > 0) {
    line.Format("%s: The current access key and secret key is expired, get a new one", flow);
    LogInfo("", line.CStr(), "Info");
  }
  CredentialExpiry = 0;
  return false;
}

int S3ClientEngine::ReadAssumedCredentials(const char* root, const ByteString& body) {
  ByteString logged;
  const char* flow = std::strstr(root, "SAML") != nullptr ? "AssumeRoleWithSAML" : "AssumeRole";
  if (logged.Format("%s: receive response \n", flow) != kOk || logged.AppendString(body) != kOk ||
      MaskElements(logged, {"SecretAccessKey", "SessionToken"}) != 0) {
    return kOutOfMemory;
  }
  LogInfo("", logged.CStr(), "Info");
  if (const int rc = LoadXmlResponse(body); rc != 0) return rc;
  struct {
    const char* name;
    ByteString* field;
  } values[] = {{"AccessKeyId", &AccessKey}, {"SecretAccessKey", &SecretKey}, {"SessionToken", &SessionToken}};
  ByteString path;
  for (const auto& v : values) {
    if (path.Format("%s/Credentials/%s", root, v.name) != kOk) return kOutOfMemory;
    if (const int rc = responseXml.SetXPath(path.CStr()); rc != 0) {
      return SetError(rc, responseXml.lastErrorText.CStr());
    }
    if (v.field->Assign(CurrentText()) != kOk) return kOutOfMemory;
  }
  if (path.Format("%s/Credentials/Expiration", root) != kOk) return kOutOfMemory;
  if (const int rc = responseXml.SetXPath(path.CStr()); rc != 0) return SetError(rc, responseXml.lastErrorText.CStr());
  int64_t remaining = 0;
  if (MillisecondsUntil(CurrentText(), remaining) && remaining > kRenewMarginMs) {
    CredentialExpiry = static_cast<int64_t>(MonotonicMs()) + remaining - kRenewMarginMs;
  }
  return 0;
}

int S3ClientEngine::AppendStsParam(ByteString& url, const char* name, const char* value) {
  int rc = Oom(url.AppendChar(url.IndexOf("?") < 0 ? '?' : '&'));
  rc |= AppendQueryEncoded(name, url);
  rc |= Oom(url.AppendChar('='));
  rc |= AppendQueryEncoded(value, url);
  return rc != 0 ? kOutOfMemory : 0;
}

int S3ClientEngine::AssumeRole() {
  ByteString line;
  if (line.Format("AssumeRole: AssumeRoleARN=%s,AssumeRoleSessionName=%s,AssumeRoleDuration=%d", AssumeRoleARN.CStr(),
                  AssumeRoleSessionName.CStr(), AssumeRoleDuration) != kOk) {
    return kOutOfMemory;
  }
  LogInfo("", line.CStr(), "Info");
  if (ReuseAssumedCredentials("AssumeRole")) return 0;
  ByteString url, duration;
  int rc = Oom(url.Format("%s/", hosts.stsEndpoint.CStr()));
  // The query goes into the URL, and the same pairs into the signature.
  StringPairList query, headers;
  const char* pairs[][2] = {{"Version", "2011-06-15"},
                            {"Action", "AssumeRole"},
                            {"RoleSessionName", AssumeRoleSessionName.CStr()},
                            {"RoleArn", AssumeRoleARN.CStr()}};
  for (const auto& pair : pairs) {
    if (rc == 0) rc = AppendStsParam(url, pair[0], pair[1]);
    if (rc == 0) rc = AddParam(query, pair[0], pair[1], true);
  }
  if (rc == 0 && AssumeRoleDuration > 0) {
    rc = Oom(duration.AppendInt(AssumeRoleDuration));
    if (rc == 0) rc = AppendStsParam(url, "DurationSeconds", duration.CStr());
    if (rc == 0) rc = AddParam(query, "DurationSeconds", duration.CStr(), true);
  }
  if (rc == 0 && SourceSessionToken.Length() > 0 && ServiceProvider != kS3Google) {
    rc = AddParam(headers, "x-amz-security-token", SourceSessionToken.CStr(), true);
  }
  if (rc == 0) rc = AddParam(headers, "x-amz-content-sha256", kEmptyBodySha256, true);
  if (rc == 0) rc = PrepareSigner();
  if (rc == 0) rc = signer.SetCredentials(SourceAccessKey.CStr(), SourceSecretKey.CStr(), "sts");
  // The long-term keys sign alone: the signer carries no working token.
  if (rc == 0) signer.SessionToken.Clear();
  ByteString authorization;
  if (rc == 0) {
    rc = signer.SignV4(0, "GET", "us-east-1", url.CStr(), query, headers, kEmptyBodySha256, authorization);
  }
  if (rc != 0) return rc;
  std::unique_ptr<HttpClientEngine> http = LocalHttp();
  if (http == nullptr) return kOutOfMemory;
  ByteString extra;
  for (int i = 0; i < headers.Count(); ++i) {
    const StringPair* pair = headers.Peek(i);
    if (pair == nullptr) continue;
    const ByteString& name = pair->name;
    if (!name.EqualsIgnoreCase("date") && !name.EqualsIgnoreCase("x-amz-date") &&
        !name.EqualsIgnoreCase("x-amz-content-sha256") && !name.EqualsIgnoreCase("x-amz-security-token")) {
      continue;
    }
    rc |= Oom(extra.AppendFormat("%s: %s\r\n", name.CStr(), pair->value.CStr()));
  }
  rc |= Oom(http->SetAuthorization(authorization.CStr()));
  rc |= Oom(http->SetOtherHeaders(extra.CStr()));
  if (rc != 0) return kOutOfMemory;
  if ((rc = http->Get(url.CStr())) != 0) return SetError(rc, http->lastErrorText.CStr());
  return ReadAssumedCredentials("/AssumeRoleResponse/AssumeRoleResult", http->TransferredData);
}

int S3ClientEngine::FetchSamlAssertion(WipingStringBuffer& assertion) {
  ByteString line;
  if (line.Format("AssumeRoleWithSAML: AssumeRoleARN=%s, AssumeRolePrincipalARN=%s, AssumeRoleDuration=%d, "
                  "ADFSSTSEndpoint=%s, ADFSRelyingParty=%s, ADFSAuthScheme=%d, ADFSUser=%s, ADFSPasswordLength=%d",
                  AssumeRoleARN.CStr(), AssumeRolePrincipalARN.CStr(), AssumeRoleDuration, ADFSSTSEndpoint.CStr(),
                  ADFSRelyingParty.CStr(), ADFSAuthScheme, ADFSUser.CStr(), ADFSPassword.Length()) != kOk) {
    return kOutOfMemory;
  }
  LogInfo("", line.CStr(), "Info");
  std::unique_ptr<HttpClientEngine> http = LocalHttp();
  if (http == nullptr) return kOutOfMemory;
  int rc = Oom(http->SetUserAgent("Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)"));
  if (rc == 0) rc = http->SetAuthScheme(ADFSAuthScheme);
  if (rc == 0 && ADFSUser.Length() > 0) rc = Oom(http->SetUser(ADFSUser.CStr()));
  if (rc == 0 && ADFSPassword.Length() > 0) rc = Oom(http->SetPassword(ADFSPassword.CStr()));
  ByteString url;
  if (rc == 0) rc = Oom(url.Format("%s?loginToRp=%s", ADFSSTSEndpoint.CStr(), ADFSRelyingParty.CStr()));
  if (rc != 0) return rc;
  if (line.Format("Get SAMLResponse from the ADFS server endpoint: %s", url.CStr()) != kOk) return kOutOfMemory;
  LogInfo("", line.CStr(), "Info");
  if ((rc = http->Get(url.CStr())) != 0) return SetError(rc, http->lastErrorText.CStr());
  const ByteString& page = http->TransferredData;
  // name="SAMLResponse" ... value="<assertion>"
  const int named = page.IndexOf("name=\"SAMLResponse\"");
  const int valueAt = named < 0 ? -1 : page.IndexOf("value=\"", named);
  const int end = valueAt < 0 ? -1 : page.IndexOf("\"", valueAt + 7);
  if (end >= 0 && assertion.Assign(page.Data() + valueAt + 7, end - valueAt - 7) != kOk) return kOutOfMemory;
  ByteString logged;
  if (logged.AppendText("Response from the ADFS server: ") != kOk || logged.AppendString(page) != kOk) {
    return kOutOfMemory;
  }
  if (end >= 0 && assertion.Length() > 0 &&
      logged.ReplaceAll(assertion.Data(), assertion.Length(), kMask, 6) != kOk) {
    return kOutOfMemory;
  }
  LogInfo("", logged.CStr(), "Info");
  if (end < 0) return SetError(kAdfsMissingResponse, "SAMLResponse is not founded in the response");
  LogInfo("", "SAMLResponse: ******", "Info");
  return 0;
}

int S3ClientEngine::AssumeRoleWithSAML() {
  if (ReuseAssumedCredentials("AssumeRoleWithSAML")) return 0;
  WipingStringBuffer assertion;
  int rc = 0;
  if (AssumeRoleSAMLAssertion.Length() > 0) {
    ByteString line;
    if (line.Format("AssumeRoleWithSAML: AssumeRoleARN=%s, AssumeRolePrincipalARN=%s, AssumeRoleDuration=%d, "
                    "AssumeRoleSAMLAssertion=******",
                    AssumeRoleARN.CStr(), AssumeRolePrincipalARN.CStr(), AssumeRoleDuration) != kOk ||
        assertion.CopyFrom(AssumeRoleSAMLAssertion) != kOk) {
      return kOutOfMemory;
    }
    LogInfo("", line.CStr(), "Info");
  } else if ((rc = FetchSamlAssertion(assertion)) != 0) {
    return rc;
  }
  ByteString url, duration;
  rc = Oom(url.Format("%s/", hosts.stsEndpoint.CStr()));
  if (rc == 0) rc = AppendStsParam(url, "Action", "AssumeRoleWithSAML");
  if (rc == 0) rc = AppendStsParam(url, "Version", "2011-06-15");
  if (rc == 0) rc = AppendStsParam(url, "PrincipalArn", AssumeRolePrincipalARN.CStr());
  if (rc == 0) rc = AppendStsParam(url, "RoleArn", AssumeRoleARN.CStr());
  if (rc == 0) rc = AppendStsParam(url, "SAMLAssertion", assertion.CStr());
  if (rc == 0 && AssumeRoleDuration > 0) {
    rc = Oom(duration.AppendInt(AssumeRoleDuration));
    if (rc == 0) rc = AppendStsParam(url, "DurationSeconds", duration.CStr());
  }
  if (rc != 0) return rc;
  std::unique_ptr<HttpClientEngine> http = LocalHttp();
  if (http == nullptr) return kOutOfMemory;
  if ((rc = http->Get(url.CStr())) != 0) {
    // The URL holds the assertion: the HTTP engine's text may quote it.
    ByteString text;
    if (text.CopyFrom(http->lastErrorText) != kOk) return kOutOfMemory;
    if (assertion.Length() > 0) text.ReplaceAll(assertion.Data(), assertion.Length(), kMask, 6);
    return SetError(rc, text.CStr());
  }
  return ReadAssumedCredentials("/AssumeRoleWithSAMLResponse/AssumeRoleWithSAMLResult", http->TransferredData);
}

}  // namespace velquor
