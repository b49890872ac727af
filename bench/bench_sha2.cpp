// SHA-1, SHA-256, SHA-512 and HMAC-SHA256 against OpenSSL's EVP in one run.
//
// The references reuse one EVP context across iterations (the fastest way
// to call OpenSSL), while ours are the one-shot entry points callers use.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdint>
#include <vector>

#include "hash/sha2.h"

namespace {

constexpr std::size_t kLong = 16 * 1024;
constexpr std::size_t kShort = 64;

std::vector<std::uint8_t> message(std::size_t n) {
  std::vector<std::uint8_t> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return m;
}

template <int32_t (*Hash)(const uint8_t *, uint32_t, uint8_t *)>
void ours(benchmark::State &state) {
  const auto m = message(kLong);
  std::uint8_t out[64];
  for (auto _ : state) {
    Hash(m.data(), static_cast<uint32_t>(m.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void ref(benchmark::State &state, const char *name) {
  const auto m = message(kLong);
  EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  std::uint8_t out[64];
  unsigned len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, m.data(), m.size());
    EVP_DigestFinal_ex(ctx, out, &len);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void BM_SHA1_16K_ours(benchmark::State &s) { ours<SHA1_BufferHash>(s); }
void BM_SHA1_16K_ref(benchmark::State &s) { ref(s, "SHA1"); }
void BM_SHA256_16K_ours(benchmark::State &s) { ours<SHA256_BufferHash>(s); }
void BM_SHA256_16K_ref(benchmark::State &s) { ref(s, "SHA256"); }
void BM_SHA512_16K_ours(benchmark::State &s) { ours<SHA512_BufferHash>(s); }
void BM_SHA512_16K_ref(benchmark::State &s) { ref(s, "SHA512"); }

void BM_HMAC_SHA256_64_ours(benchmark::State &state) {
  const auto m = message(kShort);
  const auto key = message(32);
  std::uint8_t out[32];
  for (auto _ : state) {
    SHA2_HMAC(m.data(), kShort, key.data(), 32, 256, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kShort));
}

// Each iteration keys the MAC afresh, as a one-shot HMAC must.
void BM_HMAC_SHA256_64_ref(benchmark::State &state) {
  const auto m = message(kShort);
  const auto key = message(32);
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  EVP_MAC_CTX_set_params(ctx, params);
  std::uint8_t out[32];
  std::size_t len = 0;
  for (auto _ : state) {
    EVP_MAC_init(ctx, key.data(), key.size(), nullptr);
    EVP_MAC_update(ctx, m.data(), m.size());
    EVP_MAC_final(ctx, out, &len, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kShort));
}

}  // namespace

BENCHMARK(BM_SHA1_16K_ours);
BENCHMARK(BM_SHA1_16K_ref);
BENCHMARK(BM_SHA256_16K_ours);
BENCHMARK(BM_SHA256_16K_ref);
BENCHMARK(BM_SHA512_16K_ours);
BENCHMARK(BM_SHA512_16K_ref);
BENCHMARK(BM_HMAC_SHA256_64_ours);
BENCHMARK(BM_HMAC_SHA256_64_ref);
