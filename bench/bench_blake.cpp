// BLAKE2b-512 and RIPEMD-160 against OpenSSL's EVP, Argon2d against
// libargon2 (one lane) and against libsodium's Argon2id, each pair in the
// same run.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <cstdint>
#include <vector>

#include "hash/argon2d.h"
#include "hash/argon2d_internal.h"
#include "hash/blake2b.h"
#include "hash/ripemd160.h"

namespace {

constexpr std::size_t kMessageBytes = 16384;

std::vector<std::uint8_t> message() {
  std::vector<std::uint8_t> m(kMessageBytes);
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return m;
}

void evp_digest(benchmark::State &state, const char *name, std::size_t digest_bytes) {
  const auto m = message();
  EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  if (md == nullptr || ctx == nullptr) {
    state.SkipWithError("digest not available");
    return;
  }
  std::uint8_t out[64];
  unsigned int len = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, m.data(), m.size());
    EVP_DigestFinal_ex(ctx, out, &len);
    benchmark::DoNotOptimize(out);
  }
  if (len != digest_bytes) state.SkipWithError("unexpected digest length");
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

void BM_BLAKE2b512_16K_ours(benchmark::State &state) {
  const auto m = message();
  std::uint8_t out[64];
  for (auto _ : state) {
    Blake2B_BufferHash(m.data(), static_cast<std::uint32_t>(m.size()), nullptr, 0, out, 64);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}
void BM_BLAKE2b512_16K_ref(benchmark::State &state) { evp_digest(state, "BLAKE2B-512", 64); }

void BM_RIPEMD160_16K_ours(benchmark::State &state) {
  const auto m = message();
  std::uint8_t out[20];
  for (auto _ : state) {
    RIPEMD160_BufferHash(m.data(), static_cast<std::uint32_t>(m.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}
void BM_RIPEMD160_16K_ref(benchmark::State &state) { evp_digest(state, "RIPEMD160", 20); }

constexpr char kPassword[] = "correct horse battery staple";
constexpr std::uint8_t kSalt[16] = {0x73, 0x61, 0x6c, 0x74, 0x00, 0x01, 0x02, 0x03,
                                    0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b};

// Arguments: passes, memory in KiB.
void BM_Argon2d_ours(benchmark::State &state) {
  std::uint8_t tag[32];
  for (auto _ : state) {
    const int rc = Argon2_KeyDerivation(static_cast<std::uint32_t>(state.range(0)),
                                        static_cast<std::uint32_t>(state.range(1)),
                                        reinterpret_cast<const std::uint8_t *>(kPassword), sizeof kPassword - 1,
                                        kSalt, tag, sizeof tag);
    if (rc != 0) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(tag);
  }
}
void BM_Argon2d_ref(benchmark::State &state) {
  std::uint8_t tag[32];
  for (auto _ : state) {
    const int rc = argon2d_hash_raw(static_cast<std::uint32_t>(state.range(0)),
                                    static_cast<std::uint32_t>(state.range(1)), 1, kPassword,
                                    sizeof kPassword - 1, kSalt, sizeof kSalt, tag, sizeof tag);
    if (rc != ARGON2_OK) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(tag);
  }
}

// Against libsodium's crypto_pwhash with Argon2id, whose block filling is
// vectorised (AVX-512F where the CPU has it), with the same passes, memory
// and tag length; libsodium fixes one lane. Argon2d and Argon2id differ only
// in how the first half of the first pass picks its reference blocks
// (Argon2id from a generated sequence, Argon2d from the previous block), so
// both do the same work: the same compressions over the same memory.
// Libargon2 (above) is the portable build, which says less about speed.
void BM_Argon2_Sodium_ours(benchmark::State &state) { BM_Argon2d_ours(state); }
void BM_Argon2_Sodium_ref(benchmark::State &state) {
  if (sodium_init() < 0) {
    state.SkipWithError("libsodium failed to start");
    return;
  }
  std::uint8_t tag[32];
  const auto passes = static_cast<unsigned long long>(state.range(0));
  const auto bytes = static_cast<std::size_t>(state.range(1)) * 1024;
  for (auto _ : state) {
    const int rc = crypto_pwhash(tag, sizeof tag, kPassword, sizeof kPassword - 1, kSalt, passes, bytes,
                                 crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(tag);
  }
}

// Each of our filling paths alone, for comparison between them.
void BM_Argon2dPath(benchmark::State &state, zc::argon2d::FillPath path) {
  if (!zc::argon2d::fill_path_supported(path)) {
    state.SkipWithError("path not supported on this CPU");
    return;
  }
  std::uint8_t tag[32];
  for (auto _ : state) {
    zc::argon2d::derive(path, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                        reinterpret_cast<const std::uint8_t *>(kPassword), sizeof kPassword - 1, kSalt, tag,
                        sizeof tag);
    benchmark::DoNotOptimize(tag);
  }
}

}  // namespace

BENCHMARK(BM_BLAKE2b512_16K_ours);
BENCHMARK(BM_BLAKE2b512_16K_ref);
BENCHMARK(BM_RIPEMD160_16K_ours);
BENCHMARK(BM_RIPEMD160_16K_ref);
BENCHMARK(BM_Argon2d_ours)->Args({3, 4096})->Args({3, 65536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Argon2d_ref)->Args({3, 4096})->Args({3, 65536})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Argon2_Sodium_ours)->Args({3, 65536})->Args({3, 1048576})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Argon2_Sodium_ref)->Args({3, 65536})->Args({3, 1048576})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Argon2dPath, portable, zc::argon2d::FillPath::portable)
    ->Args({3, 4096})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Argon2dPath, sse2, zc::argon2d::FillPath::sse2)->Args({3, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Argon2dPath, avx2, zc::argon2d::FillPath::avx2)->Args({3, 4096})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Argon2dPath, avx512, zc::argon2d::FillPath::avx512)
    ->Args({3, 4096})
    ->Unit(benchmark::kMillisecond);
