// Key shares: the prime tables against openssl's named groups, the choice
// of prime, finite-field and elliptic-curve agreement against
// python3-cryptography, the RFC 7748 vectors, and the checks on peer values.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "crypto/bigint/big_integer.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "tls/keys/dh_primes.h"
#include "tls/keys/key_share.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Hex;

// The cast to unsigned char matters because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Gives two lowercase digits for each byte, so results compare with the prime tables only after
// those have gone through Lower.
std::string PrimeHex(const BigInteger& p) {
  ByteString bytes;
  ToUnsignedBytes(p, 0, bytes);
  return Hex(bytes);
}

// The prime and generator openssl gives a named group, as "p g" in hex.
std::string OpensslGroup(const std::string& group) {
  // openssl writes the group parameters as PEM and Python decodes them to numbers. If either tool
  // fails, nothing is printed and the error text is dropped, so the caller's comparison fails on
  // an empty string.
  const std::string script =
      "import subprocess, sys\n"
      "from cryptography.hazmat.primitives.serialization import load_pem_parameters\n"
      "pem = subprocess.run(['openssl', 'genpkey', '-genparam', '-algorithm', 'DH', '-pkeyopt',\n"
      "                      'group:' + sys.argv[1]], capture_output=True, check=True).stdout\n"
      "n = load_pem_parameters(pem).parameter_numbers()\n"
      "print(format(n.p, 'x'), n.g)\n";
  tls_test::TempDir dir;
  return tls_test::Shell("python3 " + dir.Write("group.py", script) + " " + group + " 2>/dev/null");
}

TEST(DhPrimesTest, TablesEqualTheNamedGroupsOfOpenssl) {
  int count = 0;
  // count is an output. It is overwritten by the ClassicDhPrimes call below, so each table has to
  // be walked before the next one is fetched.
  const DhPrime* named = NamedGroupDhPrimes(count);
  ASSERT_EQ(count, 5);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(named[i].bits);
    // The size in bits completes the openssl group name, as in ffdhe2048. The expected text ends
    // with the generator 2 and the newline of print.
    EXPECT_EQ(OpensslGroup("ffdhe" + std::to_string(named[i].bits)), Lower(named[i].hex) + " 2\n");
  }
  const DhPrime* classic = ClassicDhPrimes(count);
  ASSERT_EQ(count, 7);
  EXPECT_EQ(classic[0].bits, 1024);
  // Entry 0, the 1024-bit prime, is not looked up by a modp name; it is compared with libcrypto's
  // constant after the loop.
  for (int i = 1; i < count; ++i) {
    SCOPED_TRACE(classic[i].bits);
    EXPECT_EQ(OpensslGroup("modp_" + std::to_string(classic[i].bits)), Lower(classic[i].hex) + " 2\n");
  }
  // RFC 2409's second Oakley group, as libcrypto holds it.
  const std::string oakley = tls_test::Shell(
      "python3 -c \"import ctypes, ctypes.util\n"
      "lib = ctypes.CDLL(ctypes.util.find_library('crypto'))\n"
      "lib.BN_get_rfc2409_prime_1024.restype = ctypes.c_void_p\n"
      "lib.BN_get_rfc2409_prime_1024.argtypes = [ctypes.c_void_p]\n"
      "lib.BN_bn2hex.restype = ctypes.c_char_p\n"
      "lib.BN_bn2hex.argtypes = [ctypes.c_void_p]\n"
      "print(lib.BN_bn2hex(lib.BN_get_rfc2409_prime_1024(None)).decode())\"");
  // BN_bn2hex prints uppercase digits, as the table does, so this comparison needs no Lower.
  EXPECT_EQ(oakley, std::string(classic[0].hex) + "\n");
}

TEST(DhPrimesTest, ExportPrimeIsA512BitSafePrime) {
  const DhPrime exportPrime = ExportDhPrime();
  const BigInteger p(exportPrime.hex, static_cast<int>(std::strlen(exportPrime.hex)), 16, 1);
  EXPECT_EQ(p.BitLength(), 512);
  // p is odd, so shifting right by one gives (p - 1) / 2. A safe prime is one for which this
  // number is prime as well, and both are tested below.
  const std::string q = PrimeHex(p.ShiftRight(1));
  // For a composite number openssl prints "is not prime", which does not contain the text searched
  // for.
  EXPECT_NE(tls_test::Shell(std::string("openssl prime -hex ") + exportPrime.hex).find("is prime"), std::string::npos);
  EXPECT_NE(tls_test::Shell("openssl prime -hex " + q).find("is prime"), std::string::npos);
}

TEST(TlsKeyShareTest, GenerateChoosesThePrime) {
  int count = 0;
  const DhPrime* classic = ClassicDhPrimes(count);
  const DhPrime* named = NamedGroupDhPrimes(count);
  struct Case {
    // groupOrBits is a TLS group code when namedGroup is 1 and a prime size in bits otherwise. The
    // later bits and group are the expected KeyBits and Group; Group stays 0 when the prime was
    // chosen by size.
    int useExport, groupOrBits, namedGroup;
    const char* prime;
    int bits, group;
  } cases[] = {
      {0, 2048, 0, classic[2].hex, 2048, 0},   // RFC 3526 group 14
      {0, 4096, 0, classic[4].hex, 4096, 0},
      {0, 1000, 0, classic[0].hex, 1024, 0},   // no exact match: the first entry
      {0, 3000, 0, classic[0].hex, 1024, 0},
      {0, 512, 0, classic[0].hex, 1024, 0},
      {0, 257, 1, named[1].hex, 3072, 257},    // ffdhe3072
      {0, 256, 1, named[0].hex, 2048, 256},
      {1, 2048, 0, ExportDhPrime().hex, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.groupOrBits) + " named " + std::to_string(c.namedGroup));
    TlsKeyShare share;
    // A size has to match exactly. Asking for 3000 bits gives the 1024-bit first entry, not the
    // nearest larger prime, and the export flag overrides the size, so 2048 becomes 512.
    ASSERT_EQ(share.Generate(c.useExport, c.groupOrBits, c.namedGroup), 0);
    EXPECT_EQ(PrimeHex(share.Prime), Lower(c.prime));
    EXPECT_EQ(share.KeyBits, c.bits);
    EXPECT_EQ(share.Group, c.group);
    EXPECT_TRUE(share.Generator.Equals(BigInteger(2)));
    // The client's own value: g^x mod p in ClientPublic.
    BigInteger expected;
    // A share built without arguments acts as the client, so its own value goes into ClientPublic
    // and ServerPublic stays zero until a peer value is set.
    ASSERT_EQ(share.Generator.ModPow(share.PrivateExponent, share.Prime, expected), 0);
    EXPECT_TRUE(share.ClientPublic.Equals(expected));
    EXPECT_TRUE(share.ServerPublic.IsZero());
  }
  TlsKeyShare notEc;
  // Group 29 is X25519, which is in no prime table, and IsEc is not set on this share, so Generate
  // has to fail.
  EXPECT_EQ(notEc.Generate(0, 29, 1), -1);
}

// python3-cryptography's side of a finite-field exchange on (p, 2): prints
// its public value and the shared secret with our public value.
std::string PythonDh(const BigInteger& p, const ByteString& ourPublic) {
  // Python rebuilds the group from p and generator 2, draws its own key and prints one line: its
  // public value, a blank and the shared secret. The caller splits the line at the blank.
  const std::string script =
      "import sys\n"
      "from cryptography.hazmat.primitives.asymmetric import dh\n"
      "p, y = int(sys.argv[1], 16), int(sys.argv[2], 16)\n"
      "params = dh.DHParameterNumbers(p, 2).parameters()\n"
      "key = params.generate_private_key()\n"
      "peer = dh.DHPublicNumbers(y, params.parameter_numbers()).public_key()\n"
      "print(format(key.public_key().public_numbers().y, 'x'), key.exchange(peer).hex())\n";
  tls_test::TempDir dir;
  return tls_test::Shell("python3 " + dir.Write("dh.py", script) + " " + PrimeHex(p) + " " + Hex(ourPublic));
}

TEST(TlsKeyShareTest, FiniteFieldAgreementMatchesPython) {
  for (int group : {256, 257}) {
    SCOPED_TRACE(group);
    // The argument 0 makes this side the server: its own value is kept in ServerPublic and the
    // peer's goes into ClientPublic, the reverse of a client share.
    TlsKeyShare server(0);
    ASSERT_EQ(server.Generate(0, group, 1), 0);
    ByteString ourPublic;
    ASSERT_EQ(server.GetLocalPublicSized(ourPublic), 0);
    // The sized form is as long as the prime even when the value has leading zero bytes: 2048 / 8
    // = 256 bytes for group 256.
    EXPECT_EQ(ourPublic.Length(), server.KeyBits / 8);
    EXPECT_FALSE(server.ServerPublic.IsZero());
    const std::string answer = PythonDh(server.Prime, ourPublic);
    const size_t blank = answer.find(' ');
    ASSERT_NE(blank, std::string::npos) << "python3-cryptography did not run";
    std::string peerHex = answer.substr(0, blank);
    // Python's format drops leading zeros, so a value whose top digit is zero comes out with an
    // odd number of digits and needs one put back before it can be split into bytes.
    if (peerHex.size() % 2 != 0) peerHex = "0" + peerHex;
    ASSERT_EQ(server.SetPeerPublic(Bs(FromHex(peerHex))), 0);
    EXPECT_FALSE(server.ClientPublic.IsZero());  // a server's peer is the client
    ByteString secret;
    ASSERT_EQ(server.SharedSecretBytes(secret), 0);
    EXPECT_EQ(Hex(secret), tls_test::HexDigits(answer.substr(blank)));

    // A copy agrees to the same secret with the same peer value.
    TlsKeyShare copy;
    ASSERT_EQ(copy.CopyFrom(server), 0);
    // The secret computed above is wiped from the copy, so the next call has to work it out again
    // from the copied exponent, prime and peer value.
    copy.SharedSecret = BigInteger();
    ByteString again;
    ASSERT_EQ(copy.SharedSecretBytes(again), 0);
    EXPECT_EQ(Hex(again), Hex(secret));
  }
}

TEST(TlsKeyShareTest, SecretIsPaddedToThePrimeSize) {
  TlsKeyShare share;
  ASSERT_EQ(share.Generate(0, 256, 1), 0);
  // With x = 1 the secret is the peer's value itself.
  share.PrivateExponent = BigInteger(1);
  ASSERT_EQ(share.SetPeerPublic(Bs(FromHex("0102"))), 0);
  ByteString raw, sized;
  // ComputeSharedSecret gives the shortest form, here 2 bytes. SharedSecretBytes puts 254 zero
  // bytes in front to reach the 256 of the prime, which are the 508 zero digits expected below.
  ASSERT_EQ(share.ComputeSharedSecret(raw), 0);
  ASSERT_EQ(share.SharedSecretBytes(sized), 0);
  EXPECT_EQ(Hex(raw), "0102");
  ASSERT_EQ(sized.Length(), 256);
  EXPECT_EQ(Hex(sized), std::string(508, '0') + "0102");

  // A secret as long as p is left alone.
  TlsKeyShare full;
  ASSERT_EQ(full.Generate(0, 256, 1), 0);
  full.PrivateExponent = BigInteger(1);
  // p - 2 is as long as p, so no padding applies, and it is still in range: p - 1 is the first
  // value refused at the upper end.
  const BigInteger y = full.Prime.Subtract(BigInteger(2));
  ByteString yBytes;
  ToUnsignedBytes(y, 0, yBytes);
  ASSERT_EQ(full.SetPeerPublic(yBytes), 0);
  ASSERT_EQ(full.SharedSecretBytes(sized), 0);
  EXPECT_EQ(Hex(sized), Hex(yBytes));
}

TEST(TlsKeyShareTest, RefusesFiniteFieldPeerValuesOutOfRange) {
  TlsKeyShare base;
  ASSERT_EQ(base.Generate(0, 256, 1), 0);
  const BigInteger& p = base.Prime;
  // These are the edges of the allowed range. 0, 1 and p - 1 would force a result that does not
  // keep the exponent's secret, and p and p + 1 are not reduced values at all.
  const BigInteger values[] = {BigInteger(0), BigInteger(1), p.Subtract(BigInteger(1)), p, p.Add(BigInteger(1))};
  for (const BigInteger& value : values) {
    TlsKeyShare share;
    // Each value gets a fresh copy of one generated share, so no peer value or result carries over
    // from the round before.
    ASSERT_EQ(share.CopyFrom(base), 0);
    ByteString bytes;
    ToUnsignedBytes(value, 0, bytes);
    // SetPeerPublic accepts even these values. The range check comes in ComputeSharedSecret, so
    // its return code must be looked at before the secret is used.
    ASSERT_EQ(share.SetPeerPublic(bytes), 0);
    ByteString secret;
    EXPECT_EQ(share.ComputeSharedSecret(secret), key_share_codes::kBadPeerValue) << Hex(bytes).substr(0, 8);
    EXPECT_TRUE(share.SharedSecret.IsZero());
  }
  TlsKeyShare two;
  ASSERT_EQ(two.CopyFrom(base), 0);
  // 2 is the smallest peer value that is accepted.
  ASSERT_EQ(two.SetPeerPublic(Bs("\x02")), 0);
  ByteString secret;
  EXPECT_EQ(two.ComputeSharedSecret(secret), 0);
}

// Reads "NAME = value" lines up to a blank line or the end of the file and skips lines without the
// separator. At the end getline fails, and that stream state also ends the caller's loop.
std::map<std::string, std::string> ReadVector(std::ifstream& in) {
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(in, line) && !line.empty();) {
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return fields;
}

TEST(TlsKeyShareTest, Rfc7748VectorsThroughTheKeyShare) {
  for (const auto& [file, group] : {std::pair<std::string, int>{"x25519_rfc7748.txt", 29}, {"x448_rfc7748.txt", 30}}) {
    std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/edwards/" + file);
    ASSERT_TRUE(in.good()) << file;
    int vectors = 0;
    while (in) {
      std::map<std::string, std::string> v = ReadVector(in);
      // Blocks without a scalar, such as comments or extra blank lines, are not vectors and are
      // passed over.
      if (v.count("INPUT_SCALAR") == 0) continue;
      SCOPED_TRACE(file + " " + v["COUNT"]);
      TlsKeyShare share;
      // The fields are set by hand because Generate would draw a random key, while the vector
      // needs its own scalar.
      share.IsEc = 1;
      share.Group = group;
      // Both keys must be on the same curve; the test of bad peer values shows that a mismatch
      // makes SharedSecretBytes fail.
      share.LocalKey.curveIndex = share.PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(group);
      share.LocalKey.rawPrivateKey = Bs(FromHex(v["INPUT_SCALAR"]));
      ASSERT_EQ(share.SetPeerPublic(Bs(FromHex(v["INPUT_U"]))), 0);
      // Generate did not run here, so KeyBits must have been set along with the peer value: 32 * 8
      // = 256 or 56 * 8 = 448.
      EXPECT_EQ(share.KeyBits, group == 29 ? 256 : 448);
      ByteString secret;
      ASSERT_EQ(share.SharedSecretBytes(secret), 0);
      EXPECT_EQ(Hex(secret), v["OUTPUT_U"]);
      ++vectors;
    }
    // Without this count, a file in which no block was recognised would pass with nothing checked.
    EXPECT_GE(vectors, 2);
  }
}

// python3-cryptography's side of an ECDH exchange: prints its public value
// (SEC 1 uncompressed, or raw for X25519 / X448) and the shared secret.
std::string PythonEcdh(const std::string& curve, const ByteString& ourPublic) {
  const std::string script =
      "import sys\n"
      "from cryptography.hazmat.primitives.asymmetric import ec, x25519, x448\n"
      "from cryptography.hazmat.primitives import serialization as s\n"
      "name, peer = sys.argv[1], bytes.fromhex(sys.argv[2])\n"
      "if name in ('x25519', 'x448'):\n"
      "    mod = x25519 if name == 'x25519' else x448\n"
      "    cls = mod.X25519PrivateKey if name == 'x25519' else mod.X448PrivateKey\n"
      "    pub = mod.X25519PublicKey if name == 'x25519' else mod.X448PublicKey\n"
      "    key = cls.generate()\n"
      "    mine = key.public_key().public_bytes(s.Encoding.Raw, s.PublicFormat.Raw)\n"
      "    secret = key.exchange(pub.from_public_bytes(peer))\n"
      "else:\n"
      "    c = {'P-256': ec.SECP256R1(), 'P-384': ec.SECP384R1(), 'P-521': ec.SECP521R1()}[name]\n"
      "    key = ec.generate_private_key(c)\n"
      "    mine = key.public_key().public_bytes(s.Encoding.X962, s.PublicFormat.UncompressedPoint)\n"
      "    secret = key.exchange(ec.ECDH(), ec.EllipticCurvePublicKey.from_encoded_point(c, peer))\n"
      "print(mine.hex(), secret.hex())\n";
  tls_test::TempDir dir;
  return tls_test::Shell("python3 " + dir.Write("ecdh.py", script) + " " + curve + " " + Hex(ourPublic));
}

TEST(TlsKeyShareTest, EllipticCurveAgreementMatchesPython) {
  struct Case {
    int group;
    const char* curve;
    // P-521 coordinates take 66 bytes, so KeyBits is 66 * 8 = 528, not 521, and the uncompressed
    // point is 1 + 2 * 66 = 133 bytes. X25519 and X448 values are raw, with no format byte.
    int keyBits, publicLength;
  } cases[] = {
      {23, "P-256", 256, 65}, {24, "P-384", 384, 97}, {25, "P-521", 528, 133},
      {29, "x25519", 256, 32}, {30, "x448", 448, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    // The caller stores the curve first; Generate on an EC share is GenerateEc.
    TlsKeyShare share;
    share.Group = c.group;
    share.IsEc = 1;
    // The curve is stored in PeerKey, before any peer value exists. Generation takes it from
    // there, and the check on LocalKey.curveIndex below shows that it reached the local key.
    share.PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(c.group);
    ASSERT_EQ(share.Generate(0, c.group, 1), 0);
    EXPECT_EQ(share.KeyBits, c.keyBits);
    EXPECT_EQ(TlsKeyShare::GroupOfCurve(share.LocalKey.curveIndex), c.group);
    ByteString ourPublic;
    ASSERT_EQ(share.GetLocalPublic(ourPublic), 0);
    EXPECT_EQ(ourPublic.Length(), c.publicLength);
    const std::string answer = PythonEcdh(c.curve, ourPublic);
    const size_t blank = answer.find(' ');
    ASSERT_NE(blank, std::string::npos) << "python3-cryptography did not run";
    ASSERT_EQ(share.SetPeerPublic(Bs(FromHex(answer.substr(0, blank)))), 0);
    ByteString secret;
    ASSERT_EQ(share.SharedSecretBytes(secret), 0);
    EXPECT_EQ(Hex(secret), tls_test::HexDigits(answer.substr(blank)));
  }
}

TEST(TlsKeyShareTest, RefusesBadEllipticCurvePeerValues) {
  auto share = [](int group) {
    auto s = std::make_unique<TlsKeyShare>();
    s->PeerKey.curveIndex = TlsKeyShare::CurveOfGroup(group);
    // The ASSERT macros return void, so they cannot be used in a lambda that returns a value;
    // hence EXPECT.
    EXPECT_EQ(s->GenerateEc(), 0);
    return s;
  };
  // Lengths other than RFC 7748's never reach the ladder.
  for (int length : {0, 31, 33, 64}) EXPECT_EQ(share(29)->SetPeerPublic(Bs(std::string(length, '\x09'))), 1401);
  // 32 bytes are right for X25519 but not for X448, which needs 56, so the length is checked
  // against the curve.
  EXPECT_EQ(share(30)->SetPeerPublic(Bs(std::string(32, '\x05'))), 1401);
  // An all-zero X25519 / X448 result (a small-order peer value) is refused.
  for (int group : {29, 30}) {
    auto s = share(group);
    // The length is right, so the value is accepted here. The zero result shows up only when the
    // secret is computed, and then no secret bytes may be returned.
    ASSERT_EQ(s->SetPeerPublic(Bs(std::string(group == 29 ? 32 : 56, '\0'))), 0);
    ByteString secret;
    EXPECT_NE(s->SharedSecretBytes(secret), 0) << group;
    EXPECT_EQ(secret.Length(), 0);
  }
  // A point that does not decode, the point at infinity, a point off the curve.
  EXPECT_EQ(share(23)->SetPeerPublic(Bs("\x04\x01\x02")), 1401);
  // In SEC 1 a single zero byte encodes the point at infinity.
  EXPECT_EQ(share(23)->SetPeerPublic(Bs(std::string(1, '\0'))), 1401);
  auto off = share(23);
  // This is a well-formed 65-byte point with x = 1 and y = 1. It decodes, so SetPeerPublic returns
  // 0, and only the secret computation finds that it is not on P-256.
  ASSERT_EQ(off->SetPeerPublic(Bs("\x04" + std::string(31, '\0') + "\x01" + std::string(31, '\0') + "\x01")), 0);
  ByteString secret;
  EXPECT_EQ(off->SharedSecretBytes(secret), 1401);
  // Keys on two curves.
  auto mixed = share(23);
  auto other = share(24);
  ByteString p384;
  ASSERT_EQ(other->GetLocalPublic(p384), 0);
  // Curve index 1 is P-384, so the peer value below fits the peer key while the local key stays on
  // P-256. The mismatch appears only in SharedSecretBytes, and as -1 in place of 1401.
  mixed->PeerKey.curveIndex = 1;
  ASSERT_EQ(mixed->SetPeerPublic(p384), 0);
  EXPECT_EQ(mixed->SharedSecretBytes(secret), -1);
}

TEST(TlsKeyShareTest, ClearKeepsTheGroupAndStaticKeysComeFromCertificates) {
  TlsKeyShare share(0);
  ASSERT_EQ(share.Generate(0, 256, 1), 0);
  ASSERT_EQ(share.Clear(), 0);
  EXPECT_EQ(share.Group, 256);
  EXPECT_EQ(share.KeyBits, 0);
  // Clear sets the role back to client although this share was built as a server, so code that
  // reuses a server share has to set the role again.
  EXPECT_EQ(share.IsClient, 1);
  EXPECT_TRUE(share.Prime.IsZero() && share.PrivateExponent.IsZero() && share.ServerPublic.IsZero());

  EcKey certificateKey;
  ASSERT_EQ(EcKey::Generate(1, certificateKey), 0);
  TlsKeyShare fromCertificate;
  ASSERT_EQ(fromCertificate.SetPeerEcKey(certificateKey), 0);
  EXPECT_EQ(fromCertificate.IsEc, 1);
  EXPECT_EQ(fromCertificate.KeyBits, 384);
  // Only the public half is taken over, although the key passed in was generated with its private
  // scalar.
  EXPECT_TRUE(fromCertificate.PeerKey.privateScalar.IsEmpty());
  EXPECT_EQ(Hex(fromCertificate.PeerKey.publicX), Hex(certificateKey.publicX));

  TlsKeyShare dh;
  ASSERT_EQ(dh.SetPrime(Bs(FromHex("00ff01"))), 0);
  ASSERT_EQ(dh.SetGenerator(Bs(FromHex("05"))), 0);
  // KeyBits counts the bytes as given, leading zero included: 3 * 8 = 24, although the value
  // 0xff01 has just 16 bits.
  EXPECT_EQ(dh.KeyBits, 24);
  EXPECT_TRUE(dh.Prime.Equals(BigInteger(0xff01)) && dh.Generator.Equals(BigInteger(5)));
}

}  // namespace
}  // namespace velquor
