// SHA-1, SHA-256, SHA-512 and HMAC-SHA-256/512 against OpenSSL's EVP in one
// run, on 16 KiB messages, on 1 KiB ones (eight blocks of SHA-512 and a
// single padding block) and on 64-byte ones (a single block of SHA-512).
//
// The references reuse one EVP context across iterations (the fastest way
// to call OpenSSL), while ours are the one-shot entry points callers use.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hash/sha2.h"

namespace {

// Sizes in bytes for the long and short messages; kMedium, declared further down, gives the 1 KiB
// case.
constexpr std::size_t kLong = 16 * 1024;
constexpr std::size_t kShort = 64;

// Builds a deterministic n-byte pattern, byte i being (i * 131 + 7) mod 256, so byte 0 is 7 and
// byte 1 is 138; the HMAC benchmarks also use it for their keys.
std::vector<std::uint8_t> message(std::size_t n) {
  std::vector<std::uint8_t> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return m;
}

// The hash function is a template argument, so each instantiation calls its one entry point
// directly; any function with this signature fits.
template <int32_t (*Hash)(const uint8_t *, uint32_t, uint8_t *)>
void ours(benchmark::State &state, std::size_t n) {
  const auto m = message(n);
  // 64 bytes holds the longest digest measured here, SHA-512's.
  std::uint8_t out[64];
  for (auto _ : state) {
    // The cast to uint32_t is exact, since the largest message here is 16 KiB.
    Hash(m.data(), static_cast<uint32_t>(m.size()), out);
    benchmark::DoNotOptimize(out);
  }
  // Throughput counts message bytes only, iterations times message size; the same rule in every
  // benchmark keeps the ours/ref ratios comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void ref(benchmark::State &state, const char *name, std::size_t n) {
  const auto m = message(n);
  // The digest is fetched by name once, outside the timed loop, so lookup cost is not measured.
  EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  std::uint8_t out[64];
  unsigned len = 0;
  for (auto _ : state) {
    // Reinitialising the same context each pass resets it for a fresh digest without allocating a
    // new one.
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, m.data(), m.size());
    EVP_DigestFinal_ex(ctx, out, &len);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

constexpr std::size_t kMedium = 1024;

// HMAC of a message of n bytes (64 unless given) under a key of bits/8 bytes.
void hmac_ours(benchmark::State &state, int32_t bits, std::size_t n = kShort) {
  const auto m = message(n);
  // The key length follows from bits: 256 gives a 32-byte key and 512 a 64-byte one, the same
  // lengths hmac_ref is handed.
  const auto key = message(static_cast<std::size_t>(bits / 8));
  std::uint8_t out[64];
  for (auto _ : state) {
    // The same bits value that sized the key is passed to SHA2_HMAC along with it.
    SHA2_HMAC(m.data(), static_cast<uint32_t>(m.size()), key.data(), static_cast<uint32_t>(key.size()), bits, out);
    benchmark::DoNotOptimize(out);
  }
  // Key bytes are not counted in the throughput, only the message.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

// Each iteration keys the MAC afresh, as a one-shot HMAC must.
void hmac_ref(benchmark::State &state, const char *name, std::size_t keyBytes, std::size_t n = kShort) {
  const auto m = message(n);
  const auto key = message(keyBytes);
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  // The parameter takes a mutable char pointer, hence the copy into a std::string; a length of 0
  // lets OpenSSL take the string's own length.
  std::string digest = name;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest.data(), 0),
                               OSSL_PARAM_construct_end()};
  // The digest is set once on the context; the init calls below pass no parameters, so it stays in
  // force.
  EVP_MAC_CTX_set_params(ctx, params);
  std::uint8_t out[64];
  std::size_t len = 0;
  for (auto _ : state) {
    // Passing the key here schedules it anew on each pass.
    EVP_MAC_init(ctx, key.data(), key.size(), nullptr);
    EVP_MAC_update(ctx, m.data(), m.size());
    // sizeof out, 64 bytes, bounds what the final call may write.
    EVP_MAC_final(ctx, out, &len, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.size()));
}

void BM_SHA1_16K_ours(benchmark::State &s) { ours<SHA1_BufferHash>(s, kLong); }
void BM_SHA1_16K_ref(benchmark::State &s) { ref(s, "SHA1", kLong); }
void BM_SHA256_16K_ours(benchmark::State &s) { ours<SHA256_BufferHash>(s, kLong); }
void BM_SHA256_16K_ref(benchmark::State &s) { ref(s, "SHA256", kLong); }
void BM_SHA512_16K_ours(benchmark::State &s) { ours<SHA512_BufferHash>(s, kLong); }
void BM_SHA512_16K_ref(benchmark::State &s) { ref(s, "SHA512", kLong); }
void BM_SHA512_64_ours(benchmark::State &s) { ours<SHA512_BufferHash>(s, kShort); }
void BM_SHA512_64_ref(benchmark::State &s) { ref(s, "SHA512", kShort); }
void BM_SHA512_1K_ours(benchmark::State &s) { ours<SHA512_BufferHash>(s, kMedium); }
void BM_SHA512_1K_ref(benchmark::State &s) { ref(s, "SHA512", kMedium); }

void BM_HMAC_SHA256_64_ours(benchmark::State &s) { hmac_ours(s, 256); }
void BM_HMAC_SHA256_64_ref(benchmark::State &s) { hmac_ref(s, "SHA256", 32); }
void BM_HMAC_SHA512_64_ours(benchmark::State &s) { hmac_ours(s, 512); }
void BM_HMAC_SHA512_64_ref(benchmark::State &s) { hmac_ref(s, "SHA512", 64); }
void BM_HMAC_SHA512_1K_ours(benchmark::State &s) { hmac_ours(s, 512, kMedium); }
void BM_HMAC_SHA512_1K_ref(benchmark::State &s) { hmac_ref(s, "SHA512", 64, kMedium); }

}  // namespace

// Each ours benchmark is registered next to its reference so the pairs list together in the
// output.
BENCHMARK(BM_SHA1_16K_ours);
BENCHMARK(BM_SHA1_16K_ref);
BENCHMARK(BM_SHA256_16K_ours);
BENCHMARK(BM_SHA256_16K_ref);
BENCHMARK(BM_SHA512_16K_ours);
BENCHMARK(BM_SHA512_16K_ref);
BENCHMARK(BM_SHA512_64_ours);
BENCHMARK(BM_SHA512_64_ref);
BENCHMARK(BM_SHA512_1K_ours);
BENCHMARK(BM_SHA512_1K_ref);
BENCHMARK(BM_HMAC_SHA256_64_ours);
BENCHMARK(BM_HMAC_SHA256_64_ref);
BENCHMARK(BM_HMAC_SHA512_64_ours);
BENCHMARK(BM_HMAC_SHA512_64_ref);
BENCHMARK(BM_HMAC_SHA512_1K_ours);
BENCHMARK(BM_HMAC_SHA512_1K_ref);
