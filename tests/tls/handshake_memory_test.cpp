// Hello records, PRFs and the connection-state record when memory runs out
// at each allocation in turn: each pass ends with 0 or 200, and a later pass
// with memory succeeds.
#include <gtest/gtest.h>

#include <string>

#include "tls/keys/handshake_secrets.h"
#include "tls/messages/hello_records.h"
#include "tls/keys/master_secret.h"
#include "tls/tls_test_util.h"

namespace velquor {
namespace {

using tls_test::FromHex;

// A ClientHello body with a key_share and a supported_versions extension.
const std::string kHello = FromHex("0303") + std::string(32, 'r') + FromHex("20") + std::string(32, 's') +
                           FromHex("0004" "1301" "1302" "0100" "0031" "0033" "0026" "0024" "001d" "0020") +
                           std::string(32, 'k') + FromHex("002b" "0003" "020304");

// Steps run in sequence and the first nonzero code becomes the result, so a failure in an early
// step cannot be hidden by a later one that succeeds.
int RunOnce() {
  TlsClientHello hello;
  int offset = 0;
  int rc = hello.Parse(kHello.data(), offset, static_cast<int>(kHello.size()));
  ByteString written;
  if (rc == 0) rc = hello.Serialize(written);
  LazyPointerArray<KeyShareEntry> shares;
  // The lookup runs even after a failed Parse or Serialize, but its result is used only while rc
  // is still 0.
  const TlsExtension* keyShare = hello.Extensions.Find(tls_extension_types::kKeyShare);
  // kHello carries a key_share, so a null result here ends the pass with 200 instead of being
  // dereferenced.
  if (rc == 0) rc = keyShare != nullptr ? keyShare->GetKeyShares(shares) : 200;
  if (rc != 0) return rc;

  TlsHandshakeSecrets pending, current;
  pending.version = 0x0303;
  pending.prfKind = 1;
  pending.clientRandom.Assign(std::string(32, 'c').c_str());
  pending.serverRandom.Assign(std::string(32, 's').c_str());
  WireBuffer transcript;
  if ((rc = transcript.PutBytes(kHello.data(), 0, static_cast<int>(kHello.size()))) != 0) return rc;
  const ByteString premaster(std::string(48, 'p').c_str());
  if ((rc = DeriveMasterSecret(pending, 1, transcript, premaster, nullptr)) != 0) return rc;
  ByteString block, content;
  if ((rc = pending.Prf(pending.masterSecret, "key expansion", pending.serverRandom, 104, block)) != 0) return rc;
  // prfKind takes the values 1, 0 and 2 within one pass, so failing allocations are met under each
  // of them; block is reused as the output.
  pending.prfKind = 0;
  if ((rc = pending.Prf(pending.masterSecret, "client finished", pending.clientRandom, 12, block)) != 0) return rc;
  pending.prfKind = 2;
  if ((rc = pending.BuildTls13SignedContent(transcript, 1, content)) != 0) return rc;
  // The 0 asks for the cipher selections to be copied too, which makes the copy's own allocations
  // the last ones of the pass.
  return current.CopyFrom(pending, 0);
}

TEST(HandshakeMemory, EveryAllocationFailureIsReported) {
  tls_test::ExpectEachAllocationFailureReported(RunOnce, 600);
}

}  // namespace
}  // namespace velquor
