// The S3 request signer: the published Signature Version 4 test suite,
// generated requests signed the same way as botocore's signers (header and
// query forms, Version 2) at an injected time, and the edge cases of the
// URL split, query encoding, ordering, checks and the Version 2 resource.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_oracle.h"
#include "web/s3/aws_credentials_signer.h"

namespace velquor {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using PairList = AwsCredentialsSigner::PairList;

// 2024-01-31T23:59:59Z.
constexpr int64_t kJan31 = 1706745599;

// Replaces the whole list, so a list that a signing call has added to can be filled again from the
// same source pairs. Names and values pass as C strings, so a NUL byte inside one would end it
// early.
void Fill(PairList& list, const Pairs& pairs) {
  list.Clear();
  for (const auto& [name, value] : pairs) AwsCredentialsSigner::AppendPair(list, name.c_str(), value.c_str());
}

// Copies the list into plain string pairs in list order, so that expectations compare order,
// spelling and repeated names with a single equality.
Pairs Read(PairList& list) {
  Pairs out;
  for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.At(i)->name.CStr(), list.At(i)->value.CStr());
  return out;
}

// A file that can't be opened gives an empty string rather than an error, which is why the caller
// asserts that the request text is not empty before parsing it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The suite's request targets carry escaped query text, but the signer escapes names and values
// itself. Without this step a "%20" would be escaped again and become "%2520".
std::string PercentDecoded(const std::string& text) {
  ByteString copy;
  copy.Assign(text.c_str());
  copy.PercentDecode(1);
  return copy.CStr();
}

// Clears what an earlier signing left behind before the example credentials go in. The service
// name is a parameter because the suite signs for "service", not for "s3".
void SignerWith(AwsCredentialsSigner& s, const char* service) {
  s.ClearSigningState();
  s.SetCredentials("AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", service);
}

// The cases of the suite that an S3 signer meets: S3 does not normalise
// paths, so the normalize-path folder is left out.
TEST(AwsSignerVectors, SignatureVersion4Suite) {
  const char* cases[] = {"get-header-key-duplicate",    "get-header-value-order",
                         "get-unreserved",              "get-vanilla",
                         "get-vanilla-query",           "get-vanilla-query-order-key",
                         "get-vanilla-query-order-value", "get-vanilla-utf8-query",
                         "post-header-key-sort",        "post-sts-token/post-sts-header-before",
                         "post-sts-token/post-sts-header-after", "post-vanilla-empty-query-value",
                         "post-x-www-form-urlencoded"};
  for (const std::string name : cases) {
    SCOPED_TRACE(name);
    // A case's files repeat the last folder name: "post-sts-token/post-sts-header-before" reads
    // ".../post-sts-header-before/post-sts-header-before.req". For a name without a slash, rfind
    // gives npos, npos + 1 wraps to 0, and the whole name is used.
    const std::string base = std::string(VELQUOR_SIGV4_VECTORS) + "/" + name + "/" + name.substr(name.rfind('/') + 1);
    const std::string request = ReadFile(base + ".req");
    ASSERT_FALSE(request.empty()) << base;
    // "VERB target HTTP/1.1", header lines "Name:value", a blank line, the body.
    const size_t headEnd = request.find("\n\n");
    const std::string head = request.substr(0, headEnd);
    // A request without a blank line has no body. The test for npos is needed because npos + 2
    // would wrap to 1 and take nearly the whole request as the body.
    const std::string body = headEnd == std::string::npos ? "" : request.substr(headEnd + 2);
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    const std::string verb = line.substr(0, line.find(' '));
    // The target lies between the first and the last space, so spaces inside it survive. For "GET
    // / HTTP/1.1" the last space is at 5, which gives a length of 5 - 3 - 1 = 1, the "/".
    const std::string target = line.substr(verb.size() + 1, line.rfind(' ') - verb.size() - 1);
    // The path goes to the signer without its leading slash. For "/?a=b" the question mark is at
    // 1, so the length is 0. With no question mark the length is huge and substr stops at the end
    // of the target.
    const std::string path = target.substr(1, target.find('?') - 1);
    Pairs query, headers;
    if (target.find('?') != std::string::npos) {
      std::istringstream pieces(target.substr(target.find('?') + 1));
      std::string piece;
      // The query is cut at "&" and at the first "=" before decoding, so an escaped separator
      // stays part of its name or value. A piece without "=" gets an empty value.
      while (std::getline(pieces, piece, '&')) {
        const size_t eq = piece.find('=');
        query.emplace_back(PercentDecoded(piece.substr(0, eq)),
                           eq == std::string::npos ? "" : PercentDecoded(piece.substr(eq + 1)));
      }
    }
    while (std::getline(lines, line)) headers.emplace_back(line.substr(0, line.find(':')), line.substr(line.find(':') + 1));

    AwsCredentialsSigner s;
    SignerWith(s, "service");
    PairList q, h;
    Fill(q, query);
    Fill(h, headers);
    ByteString payload, signedHeaders, signature;
    ASSERT_EQ(AwsCredentialsSigner::Sha256Hex(body.data(), static_cast<int>(body.size()), payload), 0);
    // Has to run before SignCanonicalRequest, which is given just the time, region and output and
    // takes the request text from the signer's own state. The three files compared below follow
    // the stages of signing, so the first mismatch shows which stage differs.
    ASSERT_EQ(s.MakeCanonicalRequest(verb.c_str(), path.c_str(), q, &h, nullptr, payload.CStr(), signedHeaders), 0);
    EXPECT_EQ(std::string(s.CanonicalRequest.CStr()), ReadFile(base + ".creq"));
    ASSERT_EQ(s.SignCanonicalRequest("20150830T123600Z", "us-east-1", signature), 0);
    EXPECT_EQ(std::string(s.StringToSign.CStr()), ReadFile(base + ".sts"));
    const std::string expected = ReadFile(base + ".authz");
    // The closing comma makes the match cover the complete list of signed names. Without it, a
    // list missing its last names would still be found as a prefix of the expected one.
    EXPECT_NE(expected.find("SignedHeaders=" + std::string(signedHeaders.CStr()) + ","), std::string::npos);
    EXPECT_NE(expected.find("Signature=" + std::string(signature.CStr())), std::string::npos);
  }
}

// ---- botocore as the oracle ---------------------------------------------------------------

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Writes an array of two-element arrays instead of an object, because an object would lose
// repeated names and might lose the order. The text starts as "[", so a length above 1 means a
// pair is already there and a comma is due.
std::string Json(const Pairs& pairs) {
  std::string out = "[";
  for (const auto& [name, value] : pairs) out += (out.size() > 1 ? "," : "") + ("[" + Json(name) + "," + Json(value) + "]");
  return out + "]";
}

// One signing case, kept until the oracle has run once for the whole batch. Answers are matched to
// cases by position, so the order of the vector must be the order of the input lines.
struct Generated {
  std::string mode;
  std::string line;  // the oracle's input
  std::string ours;  // value, tab, canonical text
};

TEST(AwsSignerOracle, GeneratedRequestsEqualBotocore) {
  // The interpreter is looked for first and then the module import is tried, so a machine without
  // either skips the test instead of failing it.
  if (!testing_oracle::HaveTool("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import botocore.auth' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-botocore missing";
  }
  const char* verbs[] = {"GET", "PUT", "POST", "DELETE", "HEAD"};
  const char* urls[] = {"https://s3.us-west-2.amazonaws.com/bucket/key.txt",
                        "https://bucket.s3.amazonaws.com/dir/sub%20dir/file%2Bname",
                        "http://127.0.0.1:9000/b/a-._~z",
                        "https://bucket.s3.eu-central-1.amazonaws.com/",
                        "http://localhost:8080"};
  // The position of a set matters: the one at index 4, with "a" given twice, is recognised by its
  // address below and left out for links. A set inserted before it would shift that exclusion to
  // the wrong query.
  const Pairs queries[] = {{},
                           {{"acl", ""}},
                           {{"prefix", "photos/2024 jan"}, {"delimiter", "/"}, {"max-keys", "10"}},
                           {{"uploadId", "a~b+c"}, {"partNumber", "3"}},
                           {{"b", "2"}, {"B", "1"}, {"a", "x"}, {"a", "w"}},
                           {{"key", "\xc3\xa9t\xc3\xa9=%"}, {"versionId", ""}}};
  const Pairs headerSets[] = {{},
                              {{"x-amz-meta-color", "  Red  "}},
                              {{"X-Amz-Meta-A", "one   two"}, {"x-amz-meta-a", "three"}, {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="}},
                              {{"x-amz-acl", "public-read"}, {"x-amz-storage-class", "STANDARD_IA"}},
                              {{"Content-Type", "text/plain"}, {"x-amz-server-side-encryption", "AES256"}}};
  std::vector<Generated> cases;
  // Counts combinations, including those not signed, and also drives the time, token, region and
  // expiry. A case is therefore reproducible from its place in the loops. Of the 5 * 5 * 6 * 5 =
  // 750 combinations, 107 are multiples of seven.
  int n = 0;
  for (const char* verb : verbs) {
    for (const char* url : urls) {
      for (const Pairs& query : queries) {
        for (const Pairs& extra : headerSets) {
          ++n;
          // Every seventh combination of each mode, so that all values meet.
          if (n % 7 != 0) continue;
          for (const char* mode : {"v4h", "v4q", "v2"}) {
            // botocore keeps one value per name in a link's query.
            if (std::string(mode) == "v4q" && &query == &queries[4]) continue;
            AwsCredentialsSigner s;
            // Moves the clock back one hour per combination, so the date in the signing scope
            // varies too. The last sampled n, 749, is 31 days and 5 hours earlier and lands on 31
            // December 2023, across a year boundary.
            s.ClockOverride = kJan31 - n * 3600;
            const bool token = n % 2 == 0;
            s.SetCredentials("AKIAEXAMPLE", "secret/key+with=signs", "s3");
            s.EncodeAsteriskInPath = 1;
            if (token) s.SessionToken.Assign("FwoGZXIvYXdzEtoken/with+signs==");
            const char* region = n % 3 == 0 ? "eu-central-1" : "us-east-1";
            PairList q, h;
            Fill(q, query);
            Fill(h, extra);
            ByteString value, payload;
            AwsCredentialsSigner::Sha256Hex("body", 4, payload);
            std::string contentType;
            // Version 2 signing takes the content type as a separate argument, so it is picked out
            // of the header set. It stays empty for sets without one, and the exact comparison
            // relies on the table's spelling.
            for (const auto& [name, v] : extra) {
              if (name == "Content-Type") contentType = v;
            }
            Generated g{mode, "", ""};
            ByteString http, iso;
            // Gives the oracle its timestamp. The clock is overridden, so the dates made here are
            // the ones the signing call below uses.
            s.MakeDates(http, iso);
            if (g.mode == "v4h") {
              // The payload hash and the token must be in the list before signing, or the
              // signature would not cover them.
              AwsCredentialsSigner::AppendPair(h, "x-amz-content-sha256", payload.CStr());
              if (token) AwsCredentialsSigner::AppendPair(h, "x-amz-security-token", s.SessionToken.CStr());
              ASSERT_EQ(s.SignV4(0, verb, region, url, q, h, payload.CStr(), value), 0);
              g.ours = std::string(value.CStr()) + "\t" + s.CanonicalRequest.CStr();
            } else if (g.mode == "v4q") {
              // The oracle receives the same 60 + n further down; the two expressions must stay
              // equal. With n at most 749 the value stays well inside the allowed range.
              s.Expires = 60 + n;
              ASSERT_EQ(s.SignV4(1, verb, region, url, q, h, "UNSIGNED-PAYLOAD", value), 0);
              g.ours = std::string(value.CStr()) + "\t" + s.CanonicalRequest.CStr();
              // The oracle adds the X-Amz- parameters itself.
              Fill(q, query);
              // The extra headers were in the list while the link was signed, but the oracle is
              // sent none. The results agree only if a link's canonical text leaves those headers
              // out.
              h.Clear();
            } else {
              Fill(h, extra);
              if (token) AwsCredentialsSigner::AppendPair(h, "x-amz-security-token", s.SessionToken.CStr());
              ASSERT_EQ(s.SignV2(verb, url, contentType.c_str(), q, h, value), 0);
              // Only the signature value is compared for Version 2. The tab stays, with nothing
              // after it, to match the oracle's answer once that is cut at its tab.
              g.ours = std::string(value.CStr()) + "\t";
            }
            ByteString host, path;
            s.SplitUrl(url, host, path);
            // Read after signing, so the dates that the signer added to the list reach the oracle
            // as well.
            Pairs sent = Read(h);
            // Header mode signs Host but takes it out of the list again, so it is put back here
            // for the oracle.
            if (g.mode == "v4h") sent.emplace_back("host", host.CStr());
            // botocore reads an absent path as an empty one, not "/".
            std::string base = url;
            if (base.find('/', base.find("://") + 3) == std::string::npos) base += "/";
            g.line = "{\"mode\":" + Json(g.mode) + ",\"method\":" + Json(verb) + ",\"url\":" + Json(base) +
                     ",\"time\":" + Json(iso.CStr()) + ",\"region\":" + Json(region) +
                     ",\"service\":\"s3\",\"access\":\"AKIAEXAMPLE\",\"secret\":\"secret/key+with=signs\",\"token\":" +
                     Json(token ? s.SessionToken.CStr() : "") + ",\"expires\":" + std::to_string(60 + n) +
                     ",\"query\":" + Json(g.mode == "v2" ? Read(q) : query) + ",\"headers\":" + Json(sent) + "}";
            cases.push_back(g);
          }
        }
      }
    }
  }
  std::string input, output;
  // One case per line works because Json writes a line feed inside a string as an escape, never as
  // a raw byte.
  for (const Generated& g : cases) input += g.line + "\n";
  ASSERT_TRUE(testing_oracle::RunWithFile("/usr/bin/python3 " VELQUOR_S3_SIGN_ORACLE, input, &output));
  std::istringstream answers(output);
  std::string answer;
  size_t i = 0;
  // The index lives outside the loop so that it holds the number of answers compared. If the
  // oracle stops early, the count check after the loop fails even though the answers it gave were
  // right.
  for (; std::getline(answers, answer) && i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    std::string expected = answer;
    // An answer has to fit on one line, so the line breaks of the canonical text arrive as a
    // backslash and an "n". They are turned back into real ones before comparing.
    for (size_t at; (at = expected.find("\\n")) != std::string::npos;) expected.replace(at, 2, "\n");
    // Keeps the value and its tab. An answer without a tab becomes empty, since npos + 1 is 0, and
    // so fails the comparison.
    if (cases[i].mode == "v2") expected = expected.substr(0, expected.find('\t') + 1);
    EXPECT_EQ(cases[i].ours, expected);
  }
  EXPECT_EQ(i, cases.size());
  // Guards the sampling: a change to the tables or the step that left few cases would otherwise
  // pass with little tested.
  EXPECT_GT(cases.size(), 50u);
}

// ---- Edge cases ------------------------------------------------------------------------------

TEST(AwsSigner, ChecksComeFirstAndExpiresIsBounded) {
  AwsCredentialsSigner s;
  struct Owner : ErrorHolder {} owner;
  // The texts of failed checks are read from this holder, while the codes come back as return
  // values.
  s.Reset(&owner);
  PairList q, h;
  ByteString out;
  // No credentials are set yet, so both keys are missing, and the text shows that the access key
  // is checked first.
  EXPECT_EQ(s.SignV4(0, "GET", "us-east-1", "https://h/", q, h, "", out), 603);
  EXPECT_STREQ(owner.lastErrorText.CStr(), "AccessKey must be specified.");
  s.SetCredentials("AK", "", "s3");
  EXPECT_EQ(s.SignV2("GET", "https://h/", "", q, h, out), 603);
  EXPECT_STREQ(owner.lastErrorText.CStr(), "SecretKey must be specified.");
  // Both keys count as present here, so the check gets as far as the empty service name, which has
  // its own code. The white space around the keys is dropped, as the SecretKey comparison below
  // shows.
  s.SetCredentials(" AK ", "\tSK\n", "");
  EXPECT_EQ(s.SignV4(0, "GET", "us-east-1", "https://h/", q, h, "", out), 508);
  EXPECT_STREQ(owner.lastErrorText.CStr(), "Service name must be populated.");
  s.SetCredentials(" AK ", "\tSK\n", "s3");
  EXPECT_STREQ(s.SecretKey.CStr(), "SK");
  // Values on both sides of each limit; 604800 is 7 * 24 * 3600 seconds, the seven days a link may
  // last.
  struct {
    int32_t expires;
    int code;
  } bounds[] = {{0, 202}, {604801, 202}, {-5, 202}, {1, 0}, {604800, 0}};
  for (const auto& b : bounds) {
    s.Expires = b.expires;
    // A successful link signing leaves its parameters in the query list. Without clearing, the
    // count check of a later failing row would see them.
    q.Clear();
    out.Clear();
    EXPECT_EQ(s.SignV4(1, "GET", "us-east-1", "https://h/k", q, h, "UNSIGNED-PAYLOAD", out), b.code) << b.expires;
    if (b.code != 0) {
      EXPECT_STREQ(owner.lastErrorText.CStr(), "Expires must be a value between 1 and 604800 (inclusive).");
      // The range is checked before the link parameters are added, so a refused call leaves the
      // caller's query as it was.
      EXPECT_EQ(q.Count(), 0);
    }
  }
  // Header mode ignores Expires.
  s.Expires = 0;
  EXPECT_EQ(s.SignV4(0, "GET", "us-east-1", "https://h/k", q, h, "", out), 0);
}

// The scheme is optional, the query is cut off and the path comes back without its leading slash.
// The two flags act separately: for "a%2Fb*c" one decides whether "%2F" stays or becomes "/", the
// other whether "*" becomes "%2A".
TEST(AwsSigner, UrlSplitPerProviderFlags) {
  struct {
    const char* url;
    int32_t encodeAsterisk, keepSlash;
    const char* host;
    const char* path;
  } cases[] = {
      {"https://example.com", 1, 0, "example.com", ""},
      {"https://", 1, 0, "", ""},
      {"h:9000/a%2Fb*c?x=1", 1, 0, "h:9000", "a/b%2Ac"},  // AmazonS3
      {"http://h:9000/a%2Fb*c?x=1", 0, 1, "h:9000", "a%2Fb*c"},  // GoogleStorage
      {"http://h:9000/a%2Fb*c?x=1", 1, 1, "h:9000", "a%2Fb%2Ac"},  // DigitalOcean
      {"https://b.s3.amazonaws.com/?list-type=2", 1, 0, "b.s3.amazonaws.com", ""},
  };
  for (const auto& c : cases) {
    AwsCredentialsSigner s;
    s.EncodeAsteriskInPath = c.encodeAsterisk;
    s.KeepEncodedSlashInPath = c.keepSlash;
    ByteString host, path;
    ASSERT_EQ(s.SplitUrl(c.url, host, path), 0);
    EXPECT_STREQ(host.CStr(), c.host) << c.url;
    EXPECT_STREQ(path.CStr(), c.path) << c.url;
  }
}

TEST(AwsSigner, QueryEncodingAndOrder) {
  PairList q;
  ByteString out;
  // The order is that of the encoded names: the euro sign starts with "%" (0x25) and so comes
  // before "B" (0x42), though its raw first byte, 0xE2, would sort last. A space becomes "%20"
  // rather than "+", and an empty value keeps its "=".
  Fill(q, {{"b", ""}, {"B", "a b/c"}, {"a", "~-._*"}, {"\xe2\x82\xac", "\x01"}});
  ASSERT_EQ(AwsCredentialsSigner::AppendCanonicalQuery(q, out), 0);
  EXPECT_STREQ(out.CStr(), "%E2%82%AC=%01&B=a%20b%2Fc&a=~-._%2A&b=");
  // Raw names sort B, a, b; headers fold case and keep equal pairs in order.
  Fill(q, {{"b", "1"}, {"B", "1"}, {"a", "1"}});
  AwsCredentialsSigner::SortPairs(q, 0);
  EXPECT_EQ(Read(q), (Pairs{{"B", "1"}, {"a", "1"}, {"b", "1"}}));
  // The list is filled again because the sort above has moved "B" ahead of "b". Only from the
  // original order does the expected result show that names equal apart from case keep their
  // places.
  Fill(q, {{"b", "1"}, {"B", "1"}, {"a", "1"}});
  AwsCredentialsSigner::SortPairs(q, 1);
  EXPECT_EQ(Read(q), (Pairs{{"a", "1"}, {"b", "1"}, {"B", "1"}}));
}

TEST(AwsSigner, CanonicalHeadersTrimmedAndJoined) {
  // Servers rebuild header values trimmed, with inner runs made one space,
  // and repeated names on one line joined with commas.
  PairList h;
  // The two spellings of the second name fold into one line, with the values in the order they
  // were added. Trimming comes before joining, so " second" gives "first,second" without a space
  // after the comma.
  Fill(h, {{"X-Amz-Meta-B", "  two   words  "}, {"x-amz-meta-a", "first"}, {"X-AMZ-META-A", " second"}});
  ByteString names, block;
  ASSERT_EQ(AwsCredentialsSigner::AppendCanonicalHeaders(h, names, block), 0);
  EXPECT_STREQ(block.CStr(), "x-amz-meta-a:first,second\nx-amz-meta-b:two words\n");
  EXPECT_STREQ(names.CStr(), "x-amz-meta-a;x-amz-meta-b");
}

// The signature covers Host, as the SignedHeaders list shows, yet the caller's list holds just the
// two dates afterwards. Code that sends the request must therefore not expect to find Host there.
TEST(AwsSigner, HeaderModeAddsDatesAndHostThenDropsHost) {
  AwsCredentialsSigner s;
  s.ClockOverride = kJan31;
  s.SetCredentials("AKID", "SECRET", "s3");
  PairList q, h;
  ByteString out;
  ASSERT_EQ(s.SignV4(0, "GET", "us-east-1", "https://bucket.s3.amazonaws.com/k", q, h, "UNSIGNED-PAYLOAD", out), 0);
  EXPECT_EQ(Read(h), (Pairs{{"Date", "Wed, 31 Jan 2024 23:59:59 GMT"}, {"x-amz-date", "20240131T235959Z"}}));
  const std::string text = out.CStr();
  const std::string prefix =
      "AWS4-HMAC-SHA256 Credential=AKID/20240131/us-east-1/s3/aws4_request,SignedHeaders=date;host;x-amz-date,Signature=";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix);
  // An HMAC-SHA-256 value has 32 bytes, so 64 hexadecimal digits follow the prefix; the next check
  // requires them in lower case.
  EXPECT_EQ(text.size(), prefix.size() + 64);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos);
}

TEST(AwsSigner, PresignedLinkCarriesTheSessionToken) {
  AwsCredentialsSigner s;
  s.ClockOverride = kJan31;
  s.SetCredentials("ASIATEMP", "SECRET", "s3");
  // The "/" and "=" tell the two forms apart: the parameter list keeps the raw token, while the
  // canonical request holds it escaped as "token%2Fvalue%3D".
  s.SessionToken.Assign("token/value=");
  s.Expires = 300;
  PairList q, h;
  Fill(q, {{"versionId", "3"}});
  ByteString out;
  ASSERT_EQ(s.SignV4(1, "GET", "us-east-1", "https://b.s3.amazonaws.com/k", q, h, "UNSIGNED-PAYLOAD", out), 0);
  const Pairs params = Read(q);
  bool token = false;
  for (const auto& [name, value] : params) token = token || (name == "X-Amz-Security-Token" && value == "token/value=");
  EXPECT_TRUE(token);
  EXPECT_NE(std::string(s.CanonicalRequest.CStr()).find("X-Amz-Security-Token=token%2Fvalue%3D"), std::string::npos);
  // The signature comes last because it is computed over the other parameters and cannot cover
  // itself.
  EXPECT_EQ(params.back(), (std::pair<std::string, std::string>{"X-Amz-Signature", out.CStr()}));
  EXPECT_EQ(h.Count(), 0);
}

// Version 2 signs the bucket as part of the path. A bucket in the host name is moved to the front,
// so "photos.s3.amazonaws.com/key" gives "/photos/key", while an address with the bucket already
// in its path is taken as it stands. The query is dropped here and handled by AppendSubResources.
TEST(AwsSignerV2, CanonicalResourceAndSubResources) {
  struct {
    const char* url;
    const char* resource;
  } cases[] = {
      {"https://photos.s3.amazonaws.com/key", "/photos/key"},
      {"https://photos.s3.amazonaws.com", "/photos/"},
      {"http://127.0.0.1:9000/photos/key?acl", "/photos/key"},
      {"", "/"},
      {"https://", "/"},
  };
  for (const auto& c : cases) {
    ByteString out;
    ASSERT_EQ(AwsCredentialsSigner::AppendCanonicalResource(c.url, out), 0);
    EXPECT_STREQ(out.CStr(), c.resource) << c.url;
  }
  PairList q;
  // "prefix" is an ordinary parameter and is left out of the signed resource; the two upload
  // parameters stay, in sorted order.
  Fill(q, {{"uploadId", "ABC"}, {"prefix", "p"}, {"partNumber", "2"}});
  AwsCredentialsSigner::SortPairs(q, 1);
  ByteString out;
  AwsCredentialsSigner::AppendSubResources(q, out);
  EXPECT_STREQ(out.CStr(), "?partNumber=2&uploadId=ABC");
  // A sub-resource with an empty value is written as its bare name, unlike the Version 4 query,
  // which keeps the "=".
  Fill(q, {{"acl", ""}});
  out.Clear();
  AwsCredentialsSigner::AppendSubResources(q, out);
  EXPECT_STREQ(out.CStr(), "?acl");
  // Sub-resource names are matched by exact case, so "Acl" is not taken for "acl".
  EXPECT_EQ(AwsCredentialsSigner::IsSubResource("Acl"), 0);
}

// Names starting with x-amz- are written in lower case, one per line, with the value's case kept.
// Content-MD5 is handed back separately because it has its own place in the Version 2 text, and a
// header such as Accept reaches neither output.
TEST(AwsSignerV2, AmzHeadersAndEmptyLines) {
  AwsCredentialsSigner s;
  PairList h;
  Fill(h, {{"X-Amz-Meta-Color", "Red"}, {"Content-MD5", "abc=="}, {"Accept", "x"}});
  ByteString amz, md5;
  ASSERT_EQ(s.AppendAmzHeaders(h, amz, md5), 0);
  EXPECT_STREQ(amz.CStr(), "x-amz-meta-color:Red\n");
  EXPECT_STREQ(md5.CStr(), "abc==");
}

}  // namespace
}  // namespace velquor
