// ECDSA against OpenSSL 3 (EVP, same curve, same 64-byte message; OpenSSL
// hashes the message as given, we hash it last byte first), plus each
// curve's field multiplication and fixed-base k·G alone.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/cpu.h"
#include "ecdsa/fast.h"
#include "ecdsa/primesign.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry points and coordinate length L of one curve, so one sign body and one verify body serve
// all three curves.
struct Ours {
  int (*gen)(std::uint8_t *, std::uint8_t *);
  int (*sign)(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint8_t *);
  int (*verify)(const std::uint8_t *, std::uint32_t, const std::uint8_t *, const std::uint8_t *);
  // L is 32, 48 or 66 bytes; 66 is 521 bits rounded up to whole bytes.
  std::size_t L;
};

template <int kCurve>
Ours ours() {
  // Chosen at compile time, so each instantiation names only its own curve's functions.
  if constexpr (kCurve == 256) {
    return {ECDSA_CurveP256_GenerateKeys, ECDSA_CurveP256_Signature, ECDSA_CurveP256_Verification, 32};
  } else if constexpr (kCurve == 384) {
    return {ECDSA_CurveP384_GenerateKeys, ECDSA_CurveP384_Signature, ECDSA_CurveP384_Verification, 48};
  } else {
    return {ECDSA_CurveP521_GenerateKeys, ECDSA_CurveP521_Signature, ECDSA_CurveP521_Verification, 66};
  }
}

// OpenSSL's group name and the digest paired with that curve.
struct Ref {
  const char *group;
  const EVP_MD *(*md)();
};
template <int kCurve>
Ref ref() {
  if constexpr (kCurve == 256) return {"P-256", EVP_sha256};
  if constexpr (kCurve == 384) return {"P-384", EVP_sha384};
  // Reached only for 521, since the earlier branches return for 256 and 384.
  return {"P-521", EVP_sha512};
}

// One 64-byte message of 0x5C used by every sign and verify benchmark, ours and OpenSSL's.
const Bytes kMessage(64, 0x5C);

template <int kCurve>
void BM_Sign_ours(benchmark::State &state) {
  const Ours o = ours<kCurve>();
  // Public key and signature buffers are 1 + 2L bytes: 65 for P-256, 97 for P-384, 133 for P-521.
  Bytes pub(1 + 2 * o.L), priv(o.L), sig(1 + 2 * o.L);
  // Keys are made once outside the timing, so only signing is measured.
  o.gen(pub.data(), priv.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(o.sign(kMessage.data(), 64, priv.data(), sig.data()));
  }
}

template <int kCurve>
void BM_Verify_ours(benchmark::State &state) {
  const Ours o = ours<kCurve>();
  Bytes pub(1 + 2 * o.L), priv(o.L), sig(1 + 2 * o.L);
  o.gen(pub.data(), priv.data());
  // Signed once before the loop; each iteration verifies that same signature, where zero means it
  // verified.
  o.sign(kMessage.data(), 64, priv.data(), sig.data());
  for (auto _ : state) {
    if (o.verify(kMessage.data(), 64, pub.data(), sig.data()) != 0) state.SkipWithError("verification failed");
  }
}

template <int kCurve>
EVP_PKEY *ref_key() {
  return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", ref<kCurve>().group);
}

template <int kCurve>
void BM_Sign_ref(benchmark::State &state) {
  EVP_PKEY *key = ref_key<kCurve>();
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  // 160 bytes is larger than an encoded P-521 signature, so one buffer serves all three curves.
  unsigned char sig[160];
  for (auto _ : state) {
    // EVP_DigestSign overwrites len with the signature length, so it is reset to the buffer size
    // before each call.
    std::size_t len = sizeof sig;
    // Reinitialised on each iteration because the one-shot EVP_DigestSign finishes the context;
    // the init cost is timed too.
    EVP_DigestSignInit(ctx, nullptr, ref<kCurve>().md(), nullptr, key);
    EVP_DigestSign(ctx, sig, &len, kMessage.data(), kMessage.size());
    benchmark::DoNotOptimize(sig);
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
}

template <int kCurve>
void BM_Verify_ref(benchmark::State &state) {
  EVP_PKEY *key = ref_key<kCurve>();
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  unsigned char sig[160];
  std::size_t len = sizeof sig;
  EVP_DigestSignInit(ctx, nullptr, ref<kCurve>().md(), nullptr, key);
  // Signs once to get a signature; len now holds its encoded length for every verification.
  EVP_DigestSign(ctx, sig, &len, kMessage.data(), kMessage.size());
  for (auto _ : state) {
    EVP_DigestVerifyInit(ctx, nullptr, ref<kCurve>().md(), nullptr, key);
    // EVP_DigestVerify returns 1 only when the signature checks.
    if (EVP_DigestVerify(ctx, sig, len, kMessage.data(), kMessage.size()) != 1)
      state.SkipWithError("verification failed");
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
}

// Two dependent products per iteration, on the field the point arithmetic
// uses on this CPU (the MULX/ADX products where the CPU has them).
template <class Fp>
void field_mul_loop(benchmark::State &state) {
  // a starts at one and b at two; each product takes the previous result, so the two
  // multiplications form one dependent chain and measure latency rather than throughput.
  typename Fp::Fe a = Fp::one(), b = Fp::add(Fp::one(), Fp::one());
  for (auto _ : state) {
    a = Fp::mul(a, b);
    b = Fp::mul(b, a);
    benchmark::DoNotOptimize(a);
  }
  // Counts both products of each iteration.
  state.SetItemsProcessed(2 * state.iterations());
}

template <class C>
void BM_FieldMul(benchmark::State &state) {
  using F = zc::ecdsa::Fast<C>;
  // Runtime CPU check: the MULX/ADX field is used only when both BMI2 and ADX are present.
  if (zc::cpu::has_all(zc::cpu::Feature::bmi2, zc::cpu::Feature::adx)) {
    field_mul_loop<typename F::FpAdx>(state);
  } else {
    field_mul_loop<typename F::Fp>(state);
  }
}

template <class C>
void BM_BaseMult(benchmark::State &state) {
  using F = zc::ecdsa::Fast<C>;
  typename F::Limbs k{}, x, y;
  // Each limb is the constant times its index plus one, modulo 2^64, giving a fixed scalar for
  // every run.
  for (std::size_t i = 0; i < C::N; ++i) k[i] = 0x9E3779B97F4A7C15ull * (i + 1);
  // Clears the top bits so k has kBits - 1 bits: with N = 9 limbs and kBits = 521 the shift is 576
  // - 521 + 1 = 56, leaving 8 bits in the top limb and 520 in all.
  k[C::N - 1] >>= 64 * C::N - C::kBits + 1;
  for (auto _ : state) {
    F::base_mult(k, x, y);
    benchmark::DoNotOptimize(x);
  }
}

}  // namespace

// Name gives each instantiation a curve-prefixed name so ours and ref appear as neighbouring
// pairs.
BENCHMARK(BM_Sign_ours<256>)->Name("BM_P256_Sign_ours");
BENCHMARK(BM_Sign_ref<256>)->Name("BM_P256_Sign_ref");
BENCHMARK(BM_Verify_ours<256>)->Name("BM_P256_Verify_ours");
BENCHMARK(BM_Verify_ref<256>)->Name("BM_P256_Verify_ref");
BENCHMARK(BM_Sign_ours<384>)->Name("BM_P384_Sign_ours");
BENCHMARK(BM_Sign_ref<384>)->Name("BM_P384_Sign_ref");
BENCHMARK(BM_Verify_ours<384>)->Name("BM_P384_Verify_ours");
BENCHMARK(BM_Verify_ref<384>)->Name("BM_P384_Verify_ref");
BENCHMARK(BM_Sign_ours<521>)->Name("BM_P521_Sign_ours");
BENCHMARK(BM_Sign_ref<521>)->Name("BM_P521_Sign_ref");
BENCHMARK(BM_Verify_ours<521>)->Name("BM_P521_Verify_ours");
BENCHMARK(BM_Verify_ref<521>)->Name("BM_P521_Verify_ref");
BENCHMARK(BM_FieldMul<zc::ecdsa::P256>)->Name("BM_P256_FieldMul");
BENCHMARK(BM_FieldMul<zc::ecdsa::P384>)->Name("BM_P384_FieldMul");
BENCHMARK(BM_FieldMul<zc::ecdsa::P521>)->Name("BM_P521_FieldMul");
BENCHMARK(BM_BaseMult<zc::ecdsa::P256>)->Name("BM_P256_BaseMult");
BENCHMARK(BM_BaseMult<zc::ecdsa::P384>)->Name("BM_P384_BaseMult");
BENCHMARK(BM_BaseMult<zc::ecdsa::P521>)->Name("BM_P521_BaseMult");
