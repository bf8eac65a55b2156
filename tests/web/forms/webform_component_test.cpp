// The WebForm component through its exported functions: its own members on
// a fresh handle, then submissions to the echo server (python3, started by
// the test on 127.0.0.1), which reads each body back the way a web server
// does: URL-encoded bodies and queries with urllib.parse, multipart bodies
// with the email package.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <cstring>
#include <sys/types.h>

#include "crypto/random_source.h"
#include "foundation/frame/declared_components.h"
#include "web/forms/form_test_support.h"

namespace velquor {
namespace {

using form_test::Account;
using form_test::EchoPeer;
using form_test::ReadAccount;

struct Form : form_test::Host {
  Form()
      : Host(VELQUOR_COMPONENT_FUNCTIONS(WebForm, VELQUOR_WEBFORM_METHOD_CONFIG)) {}
  void Add(const std::string& name, const std::string& value) { Do(VELQUOR_WEBFORM_METHOD_ADDFORMVAR, {name, value}); }
  int Submit() { return Do(VELQUOR_WEBFORM_METHOD_SUBMIT); }
  Account Sent() { return ReadAccount(Bytes(VELQUOR_WEBFORM_PROP_TRANSFERREDDATA)); }
  // The boundary of the last multipart body, from ContentType.
  std::string Boundary() {
    const std::string type = Text(VELQUOR_WEBFORM_PROP_CONTENTTYPE);
    const std::string prefix = "multipart/form-data; boundary=\"";
    if (type.rfind(prefix, 0) != 0 || type.back() != '"') return "(" + type + ")";
    return type.substr(prefix.size(), type.size() - prefix.size() - 1);
  }
};

class WebFormPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_.ok()) GTEST_SKIP() << peer_.why();
  }
  EchoPeer peer_;
};

// ---- A fresh handle ------------------------------------------------------------------

TEST(WebFormComponent, NumbersDefaultsAndEncoding) {
  Form f;
  const ComponentDescription& d = DescribeComponent_WebForm();
  EXPECT_EQ(d.properties.size(), 130u);
  EXPECT_EQ(VELQUOR_WEBFORM_PROP_USER, 130);
  EXPECT_EQ(VELQUOR_WEBFORM_METHOD_SUBMITTO, 9);
  EXPECT_EQ(d.events.size(), 14u);
  EXPECT_EQ(f.SetInt(131, 1), -1);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_ENCODING), 0);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_IDLE), 1);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_TIMEOUT), 60);
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_CONTENTTYPE), "application/x-www-form-urlencoded");
  // Each encoding sets its content type; a value outside them is refused
  // and changes nothing (it used to be stored and then send nothing).
  const struct {
    intptr_t value;
    int code;
    int64_t encoding;
    const char* type;
  } kSteps[] = {
      {2, 0, 2, ""},
      {1, 0, 1, "multipart/form-data"},
      {3, 202, 1, "multipart/form-data"},
      {256, 202, 1, "multipart/form-data"},
      {-1, 202, 1, "multipart/form-data"},
      {0, 0, 0, "application/x-www-form-urlencoded"},
  };
  for (const auto& s : kSteps) {
    EXPECT_EQ(f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, s.value), s.code) << s.value;
    EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_ENCODING), s.encoding) << s.value;
    EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_CONTENTTYPE), s.type) << s.value;
  }
}

TEST(WebFormComponent, FormVariableIndexes) {
  Form f;
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARNAME, 0), "");
  EXPECT_EQ(f.Code(), 432);
  EXPECT_EQ(f.LastError(), "Invalid form variable index (out of range).");
  EXPECT_EQ(f.CheckIndex(VELQUOR_WEBFORM_PROP_FORMVARNAME, 0), 280);
  EXPECT_EQ(f.SetText(VELQUOR_WEBFORM_PROP_FORMVARVALUE, "x", 0), 432);
  ASSERT_EQ(f.SetInt(VELQUOR_WEBFORM_PROP_FORMVARCOUNT, 2), 0);
  ASSERT_EQ(f.SetText(VELQUOR_WEBFORM_PROP_FORMVARNAME, "b", 1), 0);
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARNAME, 0), "");
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARVALUE, 0), "");
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARVALUE, 1), "");
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARNAME, 1), "b");
  EXPECT_EQ(f.CheckIndex(VELQUOR_WEBFORM_PROP_FORMVARNAME, 1), 0);
  // A negative count is ignored; a smaller one drops the last variables.
  EXPECT_EQ(f.SetInt(VELQUOR_WEBFORM_PROP_FORMVARCOUNT, -1), 0);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_FORMVARCOUNT), 2);
  EXPECT_EQ(f.SetInt(VELQUOR_WEBFORM_PROP_FORMVARCOUNT, 1), 0);
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARNAME, 1), "");
  EXPECT_EQ(f.Code(), 432);
  f.Add("n", "v");
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_FORMVARCOUNT), 2);
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_FORMVARCONTENTTYPE, 1), "");
  // Reset empties the variables and restores the encoding and its type.
  f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, 2);
  f.SetInt(VELQUOR_WEBFORM_PROP_TIMEOUT, 5);
  EXPECT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_RESET), 0);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_FORMVARCOUNT), 0);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_ENCODING), 0);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_TIMEOUT), 60);
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_CONTENTTYPE), "application/x-www-form-urlencoded");
}

// ---- URL-encoded bodies ----------------------------------------------------------------

TEST_F(WebFormPeer, UrlEncodedBodies) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> vars;
    const char* body;
  } kCases[] = {
      {"a space and an ampersand", {{"a", "1"}, {"b c", "x&y"}}, "a=1&b%20c=x%26y"},
      {"UTF-8 bytes one by one", {{"e", "\xC3\xA9"}}, "e=%C3%A9"},
      {"the unreserved marks stay, '+' does not", {{"m", "*-._~+"}}, "m=*-._~%2B"},
      {"'=' and '%' in names and values", {{"k=%", "50%=x"}}, "k%3D%25=50%25%3Dx"},
      {"an empty name", {{"", "v"}}, "=v"},
      {"no variables", {}, ""},
  };
  for (const auto& c : kCases) {
    Form f;
    for (const auto& [name, value] : c.vars) f.Add(name, value);
    ASSERT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/form")}), 0) << c.what << ": " << f.LastError();
    const Account a = f.Sent();
    ASSERT_TRUE(a.ok) << c.what;
    EXPECT_EQ(a.Str("method"), "POST") << c.what;
    EXPECT_EQ(a.Body(), c.body) << c.what;
    // The server's form reader gets the variables back as they were given.
    EXPECT_EQ(a.Pairs("form"), c.vars) << c.what;
  }
}

TEST_F(WebFormPeer, QueryStringsStartFromTheHostsUrl) {
  Form f;
  f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, 2);
  f.Add("a", "1");
  f.Add("s p", "\xC3\xA9");
  ASSERT_EQ(f.SetText(VELQUOR_WEBFORM_PROP_URL, peer_.Url("/q?x=1")), 0);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(f.Submit(), 0) << f.LastError();
    const Account a = f.Sent();
    EXPECT_EQ(a.Str("method"), "GET");
    // After an existing query the pairs follow an "&", and a second Submit
    // starts again from the URL the host gave.
    EXPECT_EQ(a.Str("target"), "/q?x=1&a=1&s%20p=%C3%A9") << round;
    const std::vector<std::pair<std::string, std::string>> expected = {{"x", "1"}, {"a", "1"}, {"s p", "\xC3\xA9"}};
    EXPECT_EQ(a.Pairs("query"), expected);
    EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_URL), peer_.Url("/q?x=1&a=1&s%20p=%C3%A9"));
    EXPECT_EQ(a.Length(), 0u);
  }
  // A URL without a query takes a "?"; without variables the URL alone.
  ASSERT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/plain")}), 0) << f.LastError();
  EXPECT_EQ(f.Sent().Str("target"), "/plain?a=1&s%20p=%C3%A9");
  f.SetInt(VELQUOR_WEBFORM_PROP_FORMVARCOUNT, 0);
  ASSERT_EQ(f.Submit(), 0) << f.LastError();
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_URL), peer_.Url("/plain?"));
  EXPECT_EQ(f.Sent().Str("target"), "/plain");
}

// ---- Multipart bodies --------------------------------------------------------------------

TEST_F(WebFormPeer, MultipartBodiesByteForByte) {
  Form f;
  f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, 1);
  f.Add("a", "1");
  f.Add("b", "2");
  // A content type reaches neither the body nor the request.
  f.SetText(VELQUOR_WEBFORM_PROP_FORMVARCONTENTTYPE, "text/html", 1);
  std::string first;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/m")}), 0) << f.LastError();
    const std::string b = f.Boundary();
    ASSERT_EQ(b.rfind("--boundary.vqr.", 0), 0u) << b;
    // The counter of the object is the boundary's last field.
    EXPECT_EQ(b.substr(b.rfind('.') + 1), std::to_string(round));
    const std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + b +
                             "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n--" + b + "--\r\n";
    const Account a = f.Sent();
    EXPECT_EQ(a.Body(), body);
    EXPECT_EQ(a.Str("boundary"), b);
    EXPECT_TRUE(a.Defects().empty());
    ASSERT_EQ(a.PartCount(), 2u);
    EXPECT_EQ(a.Part(0, "name"), "a");
    EXPECT_EQ(a.PartData(1), "2");
    EXPECT_EQ(a.Part(1, "content_type"), "(none)");
    if (round == 0) {
      first = b;
    } else {
      EXPECT_NE(b, first);
    }
  }
}

TEST_F(WebFormPeer, MultipartValuesAndNamesAsTheyAre) {
  Form f;
  f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, 1);
  // A value is copied unchanged, CR LF and a line like a delimiter included;
  // '"', CR and LF of a name cannot end its quotes or its line.
  const std::string value = "line 1\r\n--boundary.vqr.0.0\r\nline 3\xC3\xA9";
  f.Add("q\"uote\r\nX-Injected: 1", value);
  f.Add("\xC3\xA9t\xC3\xA9", "");
  ASSERT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/m")}), 0) << f.LastError();
  const Account a = f.Sent();
  EXPECT_TRUE(a.Defects().empty());
  ASSERT_EQ(a.PartCount(), 2u);
  EXPECT_EQ(a.Part(0, "name"), "q%22uote%0D%0AX-Injected: 1");
  EXPECT_EQ(a.PartData(0), value);
  EXPECT_EQ(a.Part(1, "name"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(a.PartData(1), "");
  // No variables: an empty body, and the type without a boundary.
  f.SetInt(VELQUOR_WEBFORM_PROP_FORMVARCOUNT, 0);
  ASSERT_EQ(f.Submit(), 0) << f.LastError();
  EXPECT_EQ(f.Sent().Body(), "");
  EXPECT_EQ(f.Text(VELQUOR_WEBFORM_PROP_CONTENTTYPE), "multipart/form-data; boundary=\"\"");
}

// The random bytes of the boundaries: 0x11 for the first, 0x22 after it.
int g_randomCalls = 0;
ssize_t CountedRandom(void* buffer, size_t length, unsigned) {
  std::memset(buffer, g_randomCalls++ == 0 ? 0x11 : 0x22, length);
  return static_cast<ssize_t>(length);
}

TEST_F(WebFormPeer, ABoundaryThatTheDataHoldsIsMadeAgain) {
  Form f;
  f.SetInt(VELQUOR_WEBFORM_PROP_ENCODING, 1);
  const std::string firstBoundary = "--boundary.vqr." + std::string(24, '1') + ".0";
  f.Add("v", "text\r\n--" + firstBoundary + "\r\nmore");
  g_randomCalls = 0;
  random_source_test_seam::SetReadFunction(CountedRandom);
  const int rc = f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/m")});
  random_source_test_seam::SetReadFunction(nullptr);
  ASSERT_EQ(rc, 0) << f.LastError();
  EXPECT_EQ(f.Boundary(), "--boundary.vqr." + std::string(24, '2') + ".1");
  const Account a = f.Sent();
  EXPECT_TRUE(a.Defects().empty());
  ASSERT_EQ(a.PartCount(), 1u);
  EXPECT_EQ(a.PartData(0), "text\r\n--" + firstBoundary + "\r\nmore");
}

// ---- During a Submit ----------------------------------------------------------------------

TEST_F(WebFormPeer, HandlersDuringASubmit) {
  Form f;
  f.Add("a", "1");
  int busyIdle = -1, submitAgain = -1, resetCode = -1;
  int64_t varsAfterReset = -1;
  f.onEvent = [&](int id, void**, int*) {
    if (id != VELQUOR_WEBFORM_EVENT_STATUS || submitAgain >= 0) return 0;
    busyIdle = static_cast<int>(f.Int(VELQUOR_WEBFORM_PROP_IDLE));
    submitAgain = f.Submit();
    resetCode = f.Do(VELQUOR_WEBFORM_METHOD_RESET);
    varsAfterReset = f.Int(VELQUOR_WEBFORM_PROP_FORMVARCOUNT);
    return 0;
  };
  EXPECT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/h")}), 0) << f.LastError();
  EXPECT_EQ(busyIdle, 0);
  EXPECT_EQ(submitAgain, 143);
  // Reset is refused during the Submit before anything changes.
  EXPECT_EQ(resetCode, 143);
  EXPECT_EQ(varsAfterReset, 1);
  EXPECT_EQ(f.Int(VELQUOR_WEBFORM_PROP_IDLE), 1);
  // An error status fails the Submit and keeps the answer (the variable
  // the refused Reset left in place is sent again).
  f.onEvent = nullptr;
  EXPECT_EQ(f.Do(VELQUOR_WEBFORM_METHOD_SUBMITTO, {peer_.Url("/status/404")}), 151);
  EXPECT_EQ(f.Sent().Body(), "a=1");
}

}  // namespace
}  // namespace velquor
