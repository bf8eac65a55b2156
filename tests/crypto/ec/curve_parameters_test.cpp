// The named-curve set: its values against `openssl ecparam -param_enc
// explicit` (each curve's explicit parameters must be recognised as it), its
// self-consistency (G on the curve, n * G = O, n prime, n * h within the
// Hasse bound), and the SEC 1 point encodings against OpenSSL's.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "ec_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using namespace ec_test;

ByteString Bytes(const std::string& hex) {
  ByteString out;
  out.AppendHexDecoded(hex.c_str());
  return out;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The fields of `openssl ecparam -text` output as hex (the colons and line
// breaks dropped; a value on the label's line such as "7 (0x7)" converted).
struct OpenSslParams {
  std::string prime, a, b, generator, order, cofactor, seed;
};

OpenSslParams ParseEcparamText(const std::string& text) {
  OpenSslParams out;
  std::string* current = nullptr;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line[0] != ' ') {
      current = nullptr;
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string label = line.substr(0, colon);
      if (label == "Prime") current = &out.prime;
      if (label == "A") current = &out.a;
      if (label == "B") current = &out.b;
      if (label == "Generator (uncompressed)") current = &out.generator;
      if (label == "Order") current = &out.order;
      if (label == "Cofactor") current = &out.cofactor;
      if (label == "Seed") current = &out.seed;
      if (current == nullptr) continue;
      std::string rest = line.substr(colon + 1);
      rest.erase(0, rest.find_first_not_of(' '));
      if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%llx", std::stoull(rest.substr(0, rest.find(' '))));
        *current = std::string(std::strlen(hex) % 2 ? "0" : "") + hex;
        current = nullptr;
      }
      continue;
    }
    if (current == nullptr) continue;
    for (char ch : line) {
      if (std::isxdigit(static_cast<unsigned char>(ch))) *current += ch;
    }
  }
  return out;
}

TEST(NamedCurves, SetHoldsTheTableInOrder) {
  const int ids[] = {0, 1, 2, 3, 4, 7, 10, 12, 14, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77};
  ASSERT_EQ(sizeof ids / sizeof ids[0], static_cast<size_t>(kNamedCurveCount));
  for (int i = 0; i < kNamedCurveCount; ++i) {
    const EcCurveParameters& c = EcCurveParameters::namedCurves[i];
    EXPECT_EQ(c.curveId, ids[i]);
    EXPECT_TRUE(c.IsValid()) << c.curveId;
    EXPECT_EQ(c.fieldKind, EcCurveParameters::kPrimeField);
    EXPECT_EQ(c.cofactor, c.curveId == 3 ? 8 : c.curveId == 4 ? 4 : 1);
    EXPECT_EQ(c.reductionCode, c.curveId <= 2 ? 24835 + c.curveId : 24832);
    EXPECT_EQ(c.seed.Length(), c.curveId <= 2 ? 20 : 0) << c.curveId;
    // a, b and G are padded to the prime's width; the prime has no leading zero.
    for (const ByteString* v : {&c.coefficientA, &c.coefficientB, &c.baseX, &c.baseY}) {
      EXPECT_EQ(v->Length(), c.prime.Length()) << c.curveId;
    }
    EXPECT_NE(c.prime.Bytes()[0], 0) << c.curveId;
    EXPECT_NE(c.order.Bytes()[0], 0) << c.curveId;
  }
  EXPECT_EQ(Named(2).prime.Length(), 66);
  EXPECT_EQ(EcCurveParameters::BitLength(Named(2).prime), 521);
  EXPECT_EQ(Named(7).order.Length(), 21);  // one byte longer than the field
  EXPECT_EQ(Named(12).order.Length(), 29);
  EXPECT_EQ(EcCurveParameters::BitLength(Bytes("0001")), 1);
  EXPECT_EQ(EcCurveParameters::BitLength(ByteString()), 0);
  EXPECT_EQ(EcCurveParameters::BitLength(Bytes("0000")), 0);
}

// Every curve OpenSSL knows: its explicit parameters identify as our curve,
// which then carries our seed, reduction code and field kind.
TEST(NamedCurves, OpenSslExplicitParametersIdentify) {
  if (!testing_oracle::HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  int checked = 0;
  for (const EcCurveParameters& named : EcCurveParameters::namedCurves) {
    const char* name = OpenSslName(named.curveId);
    if (name == nullptr) continue;
    const OpenSslParams o = ParseEcparamText(
        RunCommand(std::string("openssl ecparam -name ") + name + " -param_enc explicit -text -noout 2>/dev/null"));
    ASSERT_FALSE(o.prime.empty()) << name;
    ASSERT_EQ(o.generator.substr(0, 2), "04") << name;
    const std::string g = o.generator.substr(2);
    EcCurveParameters explicitCurve;
    ASSERT_EQ(explicitCurve.SetParameters(Bytes(o.prime), Bytes(o.a), Bytes(o.b), Bytes(g.substr(0, g.size() / 2)),
                                          Bytes(g.substr(g.size() / 2)), ByteString(), Bytes(o.order),
                                          std::stoi(o.cofactor, nullptr, 16)),
              0);
    EXPECT_EQ(explicitCurve.curveId, named.curveId) << name;
    EXPECT_EQ(explicitCurve.reductionCode, named.reductionCode) << name;
    EXPECT_EQ(explicitCurve.fieldKind, EcCurveParameters::kPrimeField) << name;
    EXPECT_EQ(ToHex(explicitCurve.seed), ToHex(named.seed)) << name;
    if (!o.seed.empty()) {
      EXPECT_EQ(ToHex(named.seed), ToHex(Bytes(o.seed))) << name;
    }
    EXPECT_EQ(std::stoi(o.cofactor, nullptr, 16), named.cofactor) << name;
    EXPECT_TRUE(explicitCurve.IsValid());
    ++checked;
  }
  EXPECT_EQ(checked, 21);
}

TEST(NamedCurves, IdentifyCurveCases) {
  const EcCurveParameters& p256 = Named(0);
  // a with an extra leading zero byte, no seed: still P-256.
  ByteString a;
  a.AppendChar('\0');
  a.AppendString(p256.coefficientA);
  EcCurveParameters c;
  EXPECT_EQ(c.curveId, -1);
  EXPECT_EQ(c.fieldKind, EcCurveParameters::kNotSetUp);
  EXPECT_FALSE(c.IsValid());
  ASSERT_EQ(c.SetParameters(p256.prime, a, p256.coefficientB, p256.baseX, p256.baseY, ByteString(), p256.order, 1), 0);
  EXPECT_EQ(c.curveId, 0);
  EXPECT_EQ(c.reductionCode, 24835);
  EXPECT_EQ(c.seed.Length(), 20);
  // brainpoolP256r1 with one bit of b changed is no named curve.
  const EcCurveParameters& bp = Named(70);
  ByteString b;
  b.CopyFrom(bp.coefficientB);
  b.MutableData()[b.Length() - 1] ^= 1;
  EcCurveParameters other;
  ASSERT_EQ(other.SetParameters(bp.prime, bp.coefficientA, b, bp.baseX, bp.baseY, ByteString(), bp.order, 1), 0);
  EXPECT_EQ(other.curveId, 80);
  EXPECT_EQ(other.fieldKind, EcCurveParameters::kNotSetUp);
  EXPECT_FALSE(other.IsValid());
  EXPECT_EQ(other.IdentifyCurve(), 80);
  // Nothing in the set carries ids 5, 11 or 80.
  for (const EcCurveParameters& n : EcCurveParameters::namedCurves) {
    EXPECT_NE(n.curveId, 5);
    EXPECT_NE(n.curveId, 11);
    EXPECT_NE(n.curveId, 80);
  }
}

// G on the curve, n * G = O by the plain double-and-add (no reduction of the
// scalar), and (n - 1) * G = -G; n is prime and n * h lies within the Hasse
// bound of the field, so n is G's order.
TEST(NamedCurves, SelfConsistent) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string input;
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    const Curve c(params);
    input += ToHex(c.p) + " " + ToHex(c.n) + " " + std::to_string(params.cofactor) + "\n";
    if (params.curveId == 4) continue;  // its Montgomery equation is checked below
    EXPECT_EQ(E::IsOnCurve(c.gx, c.gy, c.a, c.b, c.p, c.code), 1) << c.Id();
    F x, y, nMinus1, negY;
    ASSERT_EQ(ReferenceMultiply(c, c.gx, c.gy, c.n, x, y), 0);
    EXPECT_EQ(x.length, 0) << "n * G on curve " << c.Id();
    F::Subtract(c.n, F(1u), nMinus1);
    ASSERT_EQ(ReferenceMultiply(c, c.gx, c.gy, nMinus1, x, y), 0);
    E::FieldSubtract(F(0u), c.gy, c.p, negY);
    EXPECT_EQ(XY(x, y), XY(c.gx, negY)) << c.Id();
  }
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(
      "import sys, random\n"
      "def prime(n):\n"
      "    if n < 2 or n % 2 == 0: return n == 2\n"
      "    d, s = n - 1, 0\n"
      "    while d % 2 == 0: d, s = d // 2, s + 1\n"
      "    for a in random.Random(1).sample(range(2, 1 << 30), 40):\n"
      "        x = pow(a, d, n)\n"
      "        if x in (1, n - 1): continue\n"
      "        for _ in range(s - 1):\n"
      "            x = x * x % n\n"
      "            if x == n - 1: break\n"
      "        else: return False\n"
      "    return True\n"
      "from math import isqrt\n"
      "for line in open(sys.argv[1]):\n"
      "    p, n, h = line.split(); p, n, h = int(p, 16), int(n, 16), int(h)\n"
      "    ok = prime(p) and prime(n) and abs(n * h - (p + 1)) <= 2 * isqrt(p) + 2\n"
      "    print(1 if ok else 0)\n",
      input, &out));
  std::string want;
  for (int i = 0; i < kNamedCurveCount; ++i) want += "1\n";
  EXPECT_EQ(out, want);
}

// The two curves OpenSSL has no short-Weierstrass table for, from their
// Montgomery definitions: curve 3 is v^2 = u^3 + 486662 u^2 + u moved by
// x = u + A/3, with G over u = 9; curve 4 keeps A = 156326 and B = 1, with
// G = (5, v) on v^2 = u^3 + A u^2 + u and n * G = O there.
TEST(NamedCurves, MontgomeryDerivedCurves) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string input;
  for (int id : {3, 4}) {
    const Curve c(Named(id));
    input += ToHex(c.p) + " " + ToHex(c.a) + " " + ToHex(c.b) + " " + ToHex(c.gx) + " " + ToHex(c.gy) + " " +
             ToHex(c.n) + "\n";
  }
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(
      "import sys\n"
      "lines = [[int(v, 16) for v in l.split()] for l in open(sys.argv[1])]\n"
      "p, a, b, x, y, n = lines[0]\n"
      "A = 486662\n"
      "i3 = pow(3, -1, p)\n"
      "ok3 = p == 2**255 - 19 and a == (3 - A * A) * i3 % p and b == (2 * A**3 - 9 * A) * pow(27, -1, p) % p\n"
      "ok3 = ok3 and x == (9 + A * i3) % p and (y * y - (81 * 9 + A * 81 + 9)) % p == 0\n"
      "p, A, B, u, v, n = lines[1]\n"
      "def add(P, Q):\n"
      "    if P is None: return Q\n"
      "    if Q is None: return P\n"
      "    (x1, y1), (x2, y2) = P, Q\n"
      "    if x1 == x2 and (y1 + y2) % p == 0: return None\n"
      "    if P == Q: l = (3 * x1 * x1 + 2 * A * x1 + 1) * pow(2 * B * y1, -1, p) % p\n"
      "    else: l = (y2 - y1) * pow(x2 - x1, -1, p) % p\n"
      "    x3 = (B * l * l - A - x1 - x2) % p\n"
      "    return (x3, (l * (x1 - x3) - y1) % p)\n"
      "def mul(k, P):\n"
      "    R = None\n"
      "    while k:\n"
      "        if k & 1: R = add(R, P)\n"
      "        P, k = add(P, P), k >> 1\n"
      "    return R\n"
      "ok4 = p == 2**448 - 2**224 - 1 and A == 156326 and B == 1 and u == 5\n"
      "ok4 = ok4 and (v * v - (u**3 + A * u * u + u)) % p == 0 and mul(n, (u, v)) is None\n"
      "print(int(ok3), int(ok4))\n",
      input, &out));
  EXPECT_EQ(out, "1 1\n");
}

TEST(NamedCurves, EncodePoint) {
  const EcCurveParameters& p256 = Named(0);
  ByteString x, y, out;
  x.CopyFrom(p256.baseX);
  y.Assign(p256.baseY.Bytes() + 1, 31);
  ASSERT_EQ(p256.EncodePoint(x, y, out), 0);
  ASSERT_EQ(out.Length(), 65);
  EXPECT_EQ(out.Bytes()[0], 0x04);
  EXPECT_EQ(out.Bytes()[33], 0x00);
  EXPECT_EQ(std::string(out.Data() + 34, 31), std::string(y.Data(), 31));
  ByteString wide;
  wide.AppendChar('\1');
  wide.AppendString(p256.baseX);
  EXPECT_EQ(p256.EncodePoint(wide, y, out), EcCurveParameters::kBadCoordinate);
  EXPECT_EQ(p256.EncodePoint(ByteString(), y, out), EcCurveParameters::kBadCoordinate);
  EcCurveParameters unset;
  EXPECT_EQ(unset.EncodePoint(x, y, out), EcCurveParameters::kBadCoordinate);
}

// Compressed points of both parities from OpenSSL decode to OpenSSL's
// uncompressed form, on every curve; the forms that are refused are refused.
TEST(NamedCurves, DecodePointMatchesOpenSsl) {
  std::mt19937_64 rng(1);
  for (const EcCurveParameters& params : EcCurveParameters::namedCurves) {
    if (params.curveId == 4) continue;
    const Curve c(params);
    EC_GROUP* group = OpenSslGroup(c);
    EC_POINT* point = EC_POINT_new(group);
    int parities[2] = {0, 0};
    for (int i = 0; i < 12 && (parities[0] == 0 || parities[1] == 0); ++i) {
      BIGNUM* k = ToBn(RandomBits(rng, F::BitLength(c.n) - 1));
      EC_POINT_mul(group, point, k, nullptr, nullptr, nullptr);
      BN_free(k);
      unsigned char compressed[80], full[160];
      const size_t cl = EC_POINT_point2oct(group, point, POINT_CONVERSION_COMPRESSED, compressed, sizeof compressed, nullptr);
      const size_t fl = EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, full, sizeof full, nullptr);
      ASSERT_EQ(static_cast<int>(cl), params.FieldSize() + 1);
      ++parities[compressed[0] - 2];
      ByteString encoded, x, y, again;
      encoded.Assign(compressed, static_cast<int>(cl));
      int ok = 0;
      ASSERT_EQ(params.DecodePoint(encoded, ok, x, y), 0);
      ASSERT_EQ(ok, 1) << params.curveId;
      ASSERT_EQ(params.EncodePoint(x, y, again), 0);
      EXPECT_EQ(std::string(again.Data(), again.Length()), std::string(reinterpret_cast<char*>(full), fl))
          << params.curveId;
    }
    EXPECT_GT(parities[0], 0);
    EXPECT_GT(parities[1], 0);
    EC_POINT_free(point);
    EC_GROUP_free(group);
  }
}

TEST(NamedCurves, DecodePointForms) {
  const EcCurveParameters& k1 = Named(14);
  ByteString x, y;
  int ok = -1;
  auto decode = [&](const std::string& hex) {
    ok = -1;
    EXPECT_EQ(k1.DecodePoint(Bytes(hex), ok, x, y), 0);
    return ok;
  };
  const std::string gx = ToHex(k1.baseX);
  // secp256k1's G has an even y: 02 gives it, 03 gives p - y.
  ASSERT_EQ(decode("02" + gx), 1);
  EXPECT_EQ(ToHex(y), ToHex(k1.baseY));
  ASSERT_EQ(decode("03" + gx), 1);
  const Curve c(k1);
  F negY;
  E::FieldSubtract(F(0u), c.gy, c.p, negY);
  EXPECT_EQ(ToHex(y), ToHex(negY));
  EXPECT_EQ(y.Length(), 32);
  // Uncompressed and hybrid forms are taken as they stand.
  const std::string full = gx + ToHex(k1.baseY);
  EXPECT_EQ(decode("04" + full), 1);
  EXPECT_EQ(decode("07" + full), 1);
  EXPECT_EQ(decode("04" + full + "00"), 0);
  EXPECT_EQ(decode("04" + full.substr(2)), 0);
  // The point at infinity, and refused forms.
  EXPECT_EQ(decode("00"), 1);
  EXPECT_TRUE(x.IsEmpty() && y.IsEmpty());
  EXPECT_EQ(decode("05" + full), 0);
  EXPECT_EQ(decode("02" + gx.substr(2)), 0);
  EXPECT_EQ(k1.DecodePoint(ByteString(), ok, x, y), 0);
  EXPECT_EQ(ok, 0);
  // An x at or above p names no point.
  EXPECT_EQ(decode("02" + ToHex(k1.prime)), 0);
  EXPECT_EQ(decode("02" + std::string(64, 'f')), 0);
  // Compressed points are not decompressed with curve 4's Montgomery values.
  const EcCurveParameters& c448 = Named(4);
  ok = -1;
  EXPECT_EQ(c448.DecodePoint(Bytes("02" + std::string(110, '0') + "05"), ok, x, y), 0);
  EXPECT_EQ(ok, 0);
}

}  // namespace
}  // namespace velquor
