// The parts of a connection made at their first use (the NTLM client, the
// client certificates): a fresh component answers every certificate member
// as one whose certificates are made, reading makes nothing, and a part that
// cannot be made answers 200 "Out of memory." and leaves the connection as
// it was, where it used to end the process.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/core/memory.h"
#include "net/net_test_util.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/net/tcpclient.h"
#include "web/component_host.h"

namespace velquor {
namespace {

using net_test::RecordingSocket;
using peer_test::ComponentHost;

// One row for each certificate member: the name only labels a failure, the kind picks the getter
// in Answer.
struct Member {
  const char* name;
  PropertyKind kind;
};
// Takes the name and the kind from each row of the member list and drops the rest, so the table
// follows the list without a copy kept by hand.
#define VELQUOR_TEST_MEMBER_(Member, MEMBER, kind, access, ...) {#Member, PropertyKind::kind},
// The index does two jobs: added to a set's first property number it gives the member's property,
// and cast to CertificateProperty it names the member for GetMember. Both hold only while the list
// keeps the order of the numbers and of the enum.
constexpr Member kMembers[] = {VELQUOR_CERTIFICATE_MEMBERS(VELQUOR_TEST_MEMBER_)};
#undef VELQUOR_TEST_MEMBER_

// The three certificate sets of TCPClient by their first property number.
struct Set {
  const char* prefix;
  int first;
};
// Only the first number of each set is written down. The others are reached by counting up in the
// order of kMembers, so a set's numbers must run without gaps.
constexpr Set kSets[] = {
    {"SSLAcceptServerCert", VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE},
    {"SSLCert", VELQUOR_TCPCLIENT_PROP_SSLCERTEFFECTIVEDATE},
    {"SSLServerCert", VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTEFFECTIVEDATE},
};

ComponentHost NewTcpClient() {
  return ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(TCPClient, VELQUOR_TCPCLIENT_METHOD_CONFIG), nullptr, nullptr);
}

// A member's answer with the code it left.
std::string Answer(ComponentHost& c, int property, PropertyKind kind) {
  std::string answer;
  // Kinds other than bytes and strings are read as integers.
  switch (kind) {
    case PropertyKind::kBytes: answer = c.Bytes(property); break;
    case PropertyKind::kString: answer = c.Text(property); break;
    default: answer = std::to_string(c.Int(property)); break;
  }
  // The code is read after the getter has run, so it belongs to that read: a value of 0 with code
  // 0 gives "0 (0)".
  return answer + " (" + std::to_string(c.Code()) + ")";
}

// A file that cannot be opened gives an empty string, not an error, so the caller has to check the
// content.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OnDemandHolders, AFreshComponentAnswersWhatMadeCertificatesAnswer) {
  ComponentHost fresh = NewTcpClient();
  ComponentHost made = NewTcpClient();
  // Writing a member makes the certificates, with their defaults.
  ASSERT_EQ(made.SetInt(VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE, 0), 0) << made.LastError();
  for (const Set& set : kSets) {
    for (int i = 0; i < static_cast<int>(std::size(kMembers)); ++i) {
      // The third member (i = 2) of a set is read at first + 2.
      const int property = set.first + i;
      EXPECT_EQ(Answer(fresh, property, kMembers[i].kind), Answer(made, property, kMembers[i].kind))
          << set.prefix << kMembers[i].name;
    }
  }
  // The loop would also pass if both components had the same wrong default, so these values are
  // spelled out.
  EXPECT_EQ(fresh.Bytes(VELQUOR_TCPCLIENT_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(fresh.Bytes(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORE), "MY");
  EXPECT_EQ(fresh.Bytes(VELQUOR_TCPCLIENT_PROP_SSLSERVERCERTSTORE), "");
  EXPECT_EQ(fresh.Config("UseNTLMV2"), "1");
}

// Works on the socket itself, where HeldClientCertificates and HeldNtlm show whether a part
// exists.
TEST(OnDemandHolders, ReadingMakesNothing) {
  RecordingSocket s;
  for (const auto reach : {&TcpClientSocket::SSLCert, &TcpClientSocket::SSLAcceptServerCert,
                           &TcpClientSocket::serverCertificate}) {
    for (int i = 0; i < static_cast<int>(std::size(kMembers)); ++i) {
      // Each read gets its own buffer, declared before the value that points to it so that it
      // outlives it.
      ByteString scratch;
      PropertyValue out;
      out.scratch = &scratch;
      EXPECT_EQ(certificate_property_detail::GetMember(s, reach, static_cast<CertificateProperty>(i), out), 0)
          << kMembers[i].name;
    }
  }
  EXPECT_TRUE(s.acceptedServerCertificate().IsEmpty());
  EXPECT_STREQ(s.NtlmTrace(), "");
  // Resets and a connection's TLS settings take the defaults as they are.
  s.ResetClientCertificates();
  ASSERT_EQ(s.PrepareTlsEngine(""), 0) << s.lastErrorText.CStr();
  // Checked last, so that the reads, the reset and the TLS settings above are all covered.
  EXPECT_EQ(s.HeldClientCertificates(), nullptr);
  EXPECT_EQ(s.HeldNtlm(), nullptr);
}

// Each operation first fails to make its part (every allocation fails),
// then succeeds once memory is back.
TEST(OnDemandHolders, APartThatCannotBeMadeAnswersOutOfMemory) {
  const std::string pem = ReadFile(std::string(VELQUOR_TEST_DATA) + "/pki/revocation/ca.pem");
  // Without the certificate text the cases below that set it could not succeed on their second
  // run, so the test stops here.
  ASSERT_NE(pem.find("BEGIN CERTIFICATE"), std::string::npos);
  struct Case {
    const char* name;
    std::function<int(RecordingSocket&)> operation;
  };
  const Case kCases[] = {
      {"NTLM credentials", [](RecordingSocket& s) { return s.SetNtlmCredentials("NTLM", "EXAMPLE\\alice", "pw"); }},
      {"NTLM token",
       [](RecordingSocket& s) {
         ByteString token;
         return s.BuildNtlmToken(token, "NTLM", "web.example.org", "");
       }},
      {"accepted server certificate",
       [&pem](RecordingSocket& s) { return s.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size())); }},
      {"client certificate by its bytes",
       [&pem](RecordingSocket& s) { return s.SetSslCertEncoded(pem.data(), static_cast<int>(pem.size())); }},
      {"certificate property row",
       [](RecordingSocket& s) {
         // This call returns a pointer, not a code; null is turned into kOutOfMemory so that the
         // case fits the table.
         CertificateHandle* handle = certificate_property_detail::HandleToWrite(s, &TcpClientSocket::SSLCert);
         return handle != nullptr ? 0 : static_cast<int>(kOutOfMemory);
       }},
  };
  for (const Case& c : kCases) {
    // A new socket for each case, made while memory is still available, so only the operation
    // meets the failure and no part is left from the case before.
    RecordingSocket s;
    memory_test_seam::FailAfter(0);
    const int failed = c.operation(s);
    // Memory must be back before the operation runs again below.
    memory_test_seam::Reset();
    EXPECT_EQ(failed, kOutOfMemory) << c.name;
    EXPECT_EQ(s.HeldClientCertificates(), nullptr) << c.name;
    EXPECT_EQ(s.HeldNtlm(), nullptr) << c.name;
    // The same socket is used again: a failed attempt must not block a later one.
    EXPECT_EQ(c.operation(s), 0) << c.name << ": " << s.lastErrorText.CStr();
  }
}

TEST(OnDemandHolders, TheComponentAnswersOutOfMemoryAndStaysAtItsDefaults) {
  struct Case {
    const char* name;
    std::function<int(ComponentHost&)> operation;
  };
  // The values written differ from the defaults (3 against 0, false against 1), so a failed write
  // that still took effect would show in the reads below. Config returns text, so an empty answer
  // counts as 0 and anything else is replaced by the component's code.
  const Case kCases[] = {
      {"SSLCertStoreType", [](ComponentHost& c) { return c.SetInt(VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE, 3); }},
      {"SSLAcceptServerCertStoreType",
       [](ComponentHost& c) { return c.SetInt(VELQUOR_TCPCLIENT_PROP_SSLACCEPTSERVERCERTSTORETYPE, 3); }},
      {"UseNTLMV2", [](ComponentHost& c) { return c.Config("UseNTLMV2=false") == "" ? 0 : c.Code(); }},
  };
  for (const Case& c : kCases) {
    ComponentHost host = NewTcpClient();
    memory_test_seam::FailAfter(0);
    const int failed = c.operation(host);
    memory_test_seam::Reset();
    EXPECT_EQ(failed, kOutOfMemory) << c.name;
    EXPECT_EQ(host.LastError(), "Out of memory.") << c.name;
    // All three defaults are read whichever write failed, so a failure in one part must not
    // disturb the other.
    EXPECT_EQ(host.Int(VELQUOR_TCPCLIENT_PROP_SSLCERTSTORETYPE), 0) << c.name;
    EXPECT_EQ(host.Bytes(VELQUOR_TCPCLIENT_PROP_SSLCERTSTORE), "MY") << c.name;
    EXPECT_EQ(host.Config("UseNTLMV2"), "1") << c.name;
    EXPECT_EQ(c.operation(host), 0) << c.name << ": " << host.LastError();
  }
}

}  // namespace
}  // namespace velquor
