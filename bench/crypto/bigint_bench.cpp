// Big-integer benchmark: ModPow, multiplication, division and prime
// generation of BigInteger against OpenSSL's BN and GMP in the same run.
// After the paired rounds it prints ours/peer throughput ratios (peer time /
// our time).
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "crypto/bigint/big_integer.h"

namespace {

using velquor::BigInteger;
using velquor::RandomSource;

struct Operands {
  std::vector<uint8_t> bytes;
};

// Gives bits / 8 random bytes, read as a big-endian number by all three libraries. The size must
// be a multiple of 8 and at least 8, because the first byte is written without a check.
std::vector<uint8_t> RandomBytes(int bits, bool odd) {
  RandomSource random;
  std::vector<uint8_t> b(static_cast<size_t>(bits / 8));
  random.Fill(b.data(), 0, static_cast<int>(b.size()));
  // Setting the top bit makes the number exactly as long as asked: 2048 gives 256 bytes and a
  // value of at least 2^2047. It also rules out zero, which matters for the divisor and the
  // exponents.
  b[0] |= 0x80;
  // The last byte is the least significant one, so this makes the number odd, as Montgomery
  // arithmetic requires of a modulus.
  if (odd) b.back() |= 1;
  return b;
}

BigInteger Ours(const std::vector<uint8_t>& b) { return BigInteger(b.data(), static_cast<int>(b.size()), 1); }

// With a null third argument BN_bin2bn allocates a new number, which the caller has to release
// with BN_free.
BIGNUM* Bn(const std::vector<uint8_t>& b) { return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr); }

// Initialises out itself, so it must be given an mpz_t that is not yet initialised, and the caller
// clears it. The import reads single bytes, most significant first, matching BN_bin2bn.
void Mpz(mpz_t out, const std::vector<uint8_t>& b) {
  mpz_init(out);
  mpz_import(out, b.size(), 1, 1, 0, 0, b.data());
}

// The operands of one ModPow size: modulus, base below it, a full exponent and 65537.
struct PowSet {
  // The base is one byte shorter than the modulus and so always below it: for 2048 bits the base
  // is under 2^2040, while the modulus is at least 2^2047.
  std::vector<uint8_t> modulus, base, exponent;
  explicit PowSet(int bits)
      : modulus(RandomBytes(bits, true)), base(RandomBytes(bits - 8, false)), exponent(RandomBytes(bits, false)) {}
};

// Big-endian bytes of the public exponent: 1 * 65536 + 0 * 256 + 1 = 65537.
const std::vector<uint8_t> kF4 = {0x01, 0x00, 0x01};

// The operands are converted before the loop, so only the exponentiation is timed. With f4 the
// short exponent replaces the full-length one; modulus and base stay the same.
void OursModPow(benchmark::State& state, const PowSet* s, bool f4) {
  BigInteger m = Ours(s->modulus), b = Ours(s->base), e = f4 ? Ours(kF4) : Ours(s->exponent), out;
  for (auto _ : state) {
    b.ModPow(e, m, out);
    benchmark::DoNotOptimize(out.words);
  }
}

void OpensslModPow(benchmark::State& state, const PowSet* s, bool f4) {
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM *m = Bn(s->modulus), *b = Bn(s->base), *e = f4 ? Bn(kF4) : Bn(s->exponent), *out = BN_new();
  for (auto _ : state) {
    // The Montgomery context is rebuilt each time, as our ModPow does.
    BN_MONT_CTX_set(mont, m, ctx);
    // Because the prepared context is passed in, the call uses it and does not build another, so
    // that cost is counted once per pass.
    BN_mod_exp_mont(out, b, e, m, ctx, mont);
    benchmark::DoNotOptimize(out);
  }
  BN_free(m), BN_free(b), BN_free(e), BN_free(out);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}

// Secret exponents: our constant-time ModPowSecret against OpenSSL's
// BN_mod_exp_mont_consttime and GMP's mpz_powm_sec.
void OursModPowSecret(benchmark::State& state, const PowSet* s) {
  BigInteger m = Ours(s->modulus), b = Ours(s->base), e = Ours(s->exponent), out;
  for (auto _ : state) {
    b.ModPowSecret(e, m, out);
    benchmark::DoNotOptimize(out.words);
  }
}

void OpensslModPowSecret(benchmark::State& state, const PowSet* s) {
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM *m = Bn(s->modulus), *b = Bn(s->base), *e = Bn(s->exponent), *out = BN_new();
  // The flag marks the exponent as secret; BN_mod_exp_mont would also switch to its constant-time
  // path on seeing it.
  BN_set_flags(e, BN_FLG_CONSTTIME);
  for (auto _ : state) {
    BN_MONT_CTX_set(mont, m, ctx);
    BN_mod_exp_mont_consttime(out, b, e, m, ctx, mont);
    benchmark::DoNotOptimize(out);
  }
  BN_free(m), BN_free(b), BN_free(e), BN_free(out);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}

// mpz_powm_sec demands an odd modulus and an exponent above zero. PowSet meets both, through the
// odd flag and the forced top bit.
void GmpModPowSecret(benchmark::State& state, const PowSet* s) {
  mpz_t m, b, e, out;
  Mpz(m, s->modulus), Mpz(b, s->base), Mpz(e, s->exponent);
  mpz_init(out);
  for (auto _ : state) {
    mpz_powm_sec(out, b, e, m);
    benchmark::DoNotOptimize(out);
  }
  mpz_clear(m), mpz_clear(b), mpz_clear(e), mpz_clear(out);
}

void GmpModPow(benchmark::State& state, const PowSet* s, bool f4) {
  mpz_t m, b, e, out;
  // Mpz initialises these three, which leaves only the result to be initialised by hand.
  Mpz(m, s->modulus), Mpz(b, s->base), Mpz(e, f4 ? kF4 : s->exponent);
  mpz_init(out);
  for (auto _ : state) {
    mpz_powm(out, b, e, m);
    benchmark::DoNotOptimize(out);
  }
  // The argument list must end with a null pointer, which is how mpz_clears finds its end.
  mpz_clears(m, b, e, out, nullptr);
}

// Operands shared by the multiply and divide cases. With the top bits set, 4096 by 2048 bits gives
// a quotient of 2048 or 2049 bits, so the division is always a full-size one.
struct MulSet {
  std::vector<uint8_t> a = RandomBytes(2048, false), b = RandomBytes(2048, false);
  std::vector<uint8_t> n = RandomBytes(4096, false), d = RandomBytes(2048, false);
};

void OursMultiply(benchmark::State& state, const MulSet* s) {
  BigInteger a = Ours(s->a), b = Ours(s->b);
  for (auto _ : state) benchmark::DoNotOptimize(a.Multiply(b).words);
}

void OpensslMultiply(benchmark::State& state, const MulSet* s) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *a = Bn(s->a), *b = Bn(s->b), *out = BN_new();
  for (auto _ : state) {
    BN_mul(out, a, b, ctx);
    benchmark::DoNotOptimize(out);
  }
  BN_free(a), BN_free(b), BN_free(out);
  BN_CTX_free(ctx);
}

void GmpMultiply(benchmark::State& state, const MulSet* s) {
  mpz_t a, b, out;
  Mpz(a, s->a), Mpz(b, s->b);
  mpz_init(out);
  for (auto _ : state) {
    mpz_mul(out, a, b);
    benchmark::DoNotOptimize(out);
  }
  mpz_clears(a, b, out, nullptr);
}

void OursDivide(benchmark::State& state, const MulSet* s) {
  BigInteger n = Ours(s->n), d = Ours(s->d), q, r;
  for (auto _ : state) {
    // Quotient and remainder are both produced, as BN_div and mpz_tdiv_qr do, so the three sides
    // do the same work. The output variables live outside the loop and are reused.
    n.DivideAndRemainder(d, q, r);
    benchmark::DoNotOptimize(r.words);
  }
}

void OpensslDivide(benchmark::State& state, const MulSet* s) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM *n = Bn(s->n), *d = Bn(s->d), *q = BN_new(), *r = BN_new();
  for (auto _ : state) {
    BN_div(q, r, n, d, ctx);
    benchmark::DoNotOptimize(r);
  }
  BN_free(n), BN_free(d), BN_free(q), BN_free(r);
  BN_CTX_free(ctx);
}

void GmpDivide(benchmark::State& state, const MulSet* s) {
  mpz_t n, d, q, r;
  Mpz(n, s->n), Mpz(d, s->d);
  mpz_inits(q, r, nullptr);
  for (auto _ : state) {
    // This rounds the quotient toward zero. All operands are positive, so the remainder lies
    // between 0 and d - 1.
    mpz_tdiv_qr(q, r, n, d);
    benchmark::DoNotOptimize(r);
  }
  mpz_clears(n, d, q, r, nullptr);
}

void OursPrime(benchmark::State& state) {
  // The random source is created outside the loop; each pass then searches for a new prime, so the
  // passes differ in length.
  RandomSource random;
  for (auto _ : state) {
    BigInteger p(1024, 100, random);
    benchmark::DoNotOptimize(p.words);
  }
}

void OpensslPrime(benchmark::State& state) {
  BIGNUM* p = BN_new();
  for (auto _ : state) {
    // The 0 asks for an ordinary prime, not a safe prime, which would take far longer to find. The
    // null arguments leave out any congruence condition and the progress callback.
    BN_generate_prime_ex(p, 1024, 0, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(p);
  }
  BN_free(p);
}

void GmpPrime(benchmark::State& state) {
  // A random odd 1024-bit start from the OS source, then the next prime.
  mpz_t start, p;
  mpz_inits(start, p, nullptr);
  for (auto _ : state) {
    // The start is drawn inside the loop because mpz_nextprime is deterministic and would find the
    // same prime again from the same start.
    std::vector<uint8_t> b = RandomBytes(1024, true);
    // start is already initialised, so the import is called directly; Mpz would initialise it a
    // second time.
    mpz_import(start, b.size(), 1, 1, 0, 0, b.data());
    mpz_nextprime(p, start);
    benchmark::DoNotOptimize(p);
  }
  mpz_clears(start, p, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Static storage lets the lambdas below name these sets without capturing them. Each set is
  // drawn once per process, so all three libraries work on the same numbers.
  static PowSet pow2048(2048), pow3072(3072);
  static MulSet mul;
  // The order is tied to the fns and who arrays below: index 0 goes with the openssl function and
  // index 1 with the gmp one.
  const char* peers[] = {"openssl", "gmp"};
  struct Case {
    std::string name;
    std::function<void(benchmark::State&)> ours, openssl, gmp;
    bool repeated;
  };
  std::vector<Case> cases = {
      {"ModPow2048/full", [](benchmark::State& s) { OursModPow(s, &pow2048, false); },
       [](benchmark::State& s) { OpensslModPow(s, &pow2048, false); },
       [](benchmark::State& s) { GmpModPow(s, &pow2048, false); }, false},
      {"ModPowSecret2048/full", [](benchmark::State& s) { OursModPowSecret(s, &pow2048); },
       [](benchmark::State& s) { OpensslModPowSecret(s, &pow2048); },
       [](benchmark::State& s) { GmpModPowSecret(s, &pow2048); }, false},
      {"ModPow2048/65537", [](benchmark::State& s) { OursModPow(s, &pow2048, true); },
       [](benchmark::State& s) { OpensslModPow(s, &pow2048, true); },
       [](benchmark::State& s) { GmpModPow(s, &pow2048, true); }, false},
      {"ModPow3072/full", [](benchmark::State& s) { OursModPow(s, &pow3072, false); },
       [](benchmark::State& s) { OpensslModPow(s, &pow3072, false); },
       [](benchmark::State& s) { GmpModPow(s, &pow3072, false); }, false},
      {"ModPowSecret3072/full", [](benchmark::State& s) { OursModPowSecret(s, &pow3072); },
       [](benchmark::State& s) { OpensslModPowSecret(s, &pow3072); },
       [](benchmark::State& s) { GmpModPowSecret(s, &pow3072); }, false},
      {"ModPow3072/65537", [](benchmark::State& s) { OursModPow(s, &pow3072, true); },
       [](benchmark::State& s) { OpensslModPow(s, &pow3072, true); },
       [](benchmark::State& s) { GmpModPow(s, &pow3072, true); }, false},
      {"Multiply2048x2048", [](benchmark::State& s) { OursMultiply(s, &mul); },
       [](benchmark::State& s) { OpensslMultiply(s, &mul); }, [](benchmark::State& s) { GmpMultiply(s, &mul); },
       false},
      {"Divide4096by2048", [](benchmark::State& s) { OursDivide(s, &mul); },
       [](benchmark::State& s) { OpensslDivide(s, &mul); }, [](benchmark::State& s) { GmpDivide(s, &mul); }, false},
      {"Prime1024", OursPrime, OpensslPrime, GmpPrime, true},
  };
  for (const Case& c : cases) {
    // Entry i of fns belongs to entry i of who, giving names such as "ModPow2048/full/gmp". The
    // report at the end rebuilds the same names to find its pairs.
    const std::function<void(benchmark::State&)>* fns[] = {&c.ours, &c.openssl, &c.gmp};
    const char* who[] = {"ours", peers[0], peers[1]};
    for (int i = 0; i < 3; ++i) {
      auto* b = benchmark::RegisterBenchmark((c.name + "/" + who[i]).c_str(), *fns[i]);
      b->Unit(benchmark::kMicrosecond);
      // A prime search takes a random time: each round is the median of 21.
      if (c.repeated) b->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);
    }
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [&](const velquor::bench::RatioReporter& reporter) {
    std::printf("\nours/peer throughput (peer time / our time; above 1 means faster than the peer):\n");
    for (const Case& c : cases) {
      for (const char* peer : peers) {
        const auto ratio = reporter.PairRatio(c.name + "/ours", c.name + "/" + peer);
        // A pair without a ratio is passed over, so it prints no line.
        if (ratio) velquor::bench::PrintRatio(22, c.name, *ratio, peer);
      }
    }
  });
}
