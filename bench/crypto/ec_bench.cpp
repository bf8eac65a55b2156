// Prime-curve scalar multiplication against OpenSSL's EC_POINT_mul in the
// same run: k * G (fixed base) and k * P (variable base) with random secret
// scalars of the order's size, both sides ending in affine coordinates, each
// side alone and the two in interleaved rounds. After the runs it prints the
// ours/peer throughput ratios.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/objects.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "crypto/ec/ec_curve_parameters.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/random_source.h"

namespace {

using velquor::EcCurveParameters;
using velquor::EcPointArithmetic;
using velquor::FixedBigNum;

constexpr int kScalars = 64;

// One curve: our values, OpenSSL's group, random scalars below n and a
// variable base point P = s * G.
struct CurveSet {
  const EcCurveParameters* params = nullptr;
  FixedBigNum p, a, gx, gy, px, py, n;
  std::vector<FixedBigNum> scalars;
  std::vector<BIGNUM*> bnScalars;
  EC_GROUP* group = nullptr;
  EC_POINT* point = nullptr;

  CurveSet(int id, const char* name) {
    for (const EcCurveParameters& c : EcCurveParameters::namedCurves) {
      if (c.curveId == id) params = &c;
    }
    EcCurveParameters::ToFixedBigNum(params->prime, nullptr, p);
    EcCurveParameters::ToFixedBigNum(params->coefficientA, &p, a);
    EcCurveParameters::ToFixedBigNum(params->baseX, &p, gx);
    EcCurveParameters::ToFixedBigNum(params->baseY, &p, gy);
    EcCurveParameters::ToFixedBigNum(params->order, nullptr, n);
    group = EC_GROUP_new_by_curve_name(OBJ_sn2nid(name));
    velquor::RandomSource random;
    for (int i = 0; i <= kScalars; ++i) {
      std::vector<uint8_t> bytes(static_cast<size_t>(params->order.Length()));
      random.Fill(bytes.data(), 0, static_cast<int>(bytes.size()));
      bytes[0] &= 0x7f;
      if (params->order.Bytes()[0] < 0x80) bytes[0] = 0;
      FixedBigNum k;
      k.nonNegative = 1;
      FixedBigNum::FromBytes(bytes.data(), static_cast<int>(bytes.size()), k);
      BIGNUM* bk = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
      if (i == kScalars) {
        // The last one makes the variable base.
        EcPointArithmetic::ScalarMultiply(gx, gy, p, a, k, params->reductionCode, px, py);
        point = EC_POINT_new(group);
        EC_POINT_mul(group, point, bk, nullptr, nullptr, nullptr);
        BN_free(bk);
        break;
      }
      scalars.push_back(k);
      bnScalars.push_back(bk);
    }
  }
};

// One multiplication of ours, by the i-th scalar.
void OursOnce(const CurveSet* s, bool base, size_t i, FixedBigNum& x, FixedBigNum& y) {
  EcPointArithmetic::ScalarMultiply(base ? s->gx : s->px, base ? s->gy : s->py, s->p, s->a, s->scalars[i % kScalars],
                                    s->params->reductionCode, x, y);
  benchmark::DoNotOptimize(x.words);
}

// The peer's state for its multiplications.
struct PeerWork {
  BN_CTX* ctx = BN_CTX_new();
  EC_POINT* r;
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  explicit PeerWork(const CurveSet* s) : r(EC_POINT_new(s->group)) {}
  ~PeerWork() {
    BN_free(x);
    BN_free(y);
    EC_POINT_free(r);
    BN_CTX_free(ctx);
  }
  void Once(const CurveSet* s, bool base, size_t i) {
    const BIGNUM* k = s->bnScalars[i % kScalars];
    if (base) {
      EC_POINT_mul(s->group, r, k, nullptr, nullptr, ctx);
    } else {
      EC_POINT_mul(s->group, r, nullptr, s->point, k, ctx);
    }
    EC_POINT_get_affine_coordinates(s->group, r, x, y, ctx);
    benchmark::DoNotOptimize(x);
  }
};

void Ours(benchmark::State& state, const CurveSet* s, bool base) {
  FixedBigNum x, y;
  size_t i = 0;
  for (auto _ : state) OursOnce(s, base, i++, x, y);
  state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state, const CurveSet* s, bool base) {
  PeerWork work(s);
  size_t i = 0;
  for (auto _ : state) work.Once(s, base, i++);
  state.SetItemsProcessed(state.iterations());
}

// Ours and the peer in alternating rounds of kScalars multiplications each
// (bench_ratio.h), so that a change of the machine's load falls on both.
void Paired(benchmark::State& state, const CurveSet* s, bool base) {
  FixedBigNum x, y;
  PeerWork work(s);
  auto ours = [&] {
    for (size_t i = 0; i < kScalars; ++i) OursOnce(s, base, i, x, y);
    return true;
  };
  auto peer = [&] {
    for (size_t i = 0; i < kScalars; ++i) work.Once(s, base, i);
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 15, ours, peer)) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct Entry {
    int id;
    const char* openssl;
    const char* label;
  };
  const Entry entries[] = {{0, "prime256v1", "P256"},
                           {70, "brainpoolP256r1", "brainpoolP256r1"},
                           {14, "secp256k1", "secp256k1"},
                           {1, "secp384r1", "P384"},
                           {2, "secp521r1", "P521"}};
  static std::vector<CurveSet*> sets;
  for (const Entry& e : entries) {
    auto* set = new CurveSet(e.id, e.openssl);
    sets.push_back(set);
    for (bool base : {true, false}) {
      const std::string suffix = std::string(e.label) + (base ? "_kG" : "_kP");
      benchmark::RegisterBenchmark(("Ours_" + suffix).c_str(), [set, base](benchmark::State& st) { Ours(st, set, base); });
      benchmark::RegisterBenchmark(("Peer_" + suffix).c_str(), [set, base](benchmark::State& st) { Peer(st, set, base); });
      benchmark::RegisterBenchmark(("Paired_" + suffix).c_str(),
                                   [set, base](benchmark::State& st) { Paired(st, set, base); })
          ->Iterations(1);
    }
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(24, x, ratio, "OpenSSL EC_POINT_mul");
    });
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(24, name + " (interleaved)", ratio, "OpenSSL EC_POINT_mul");
    });
  });
}
