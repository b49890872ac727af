// PBKDF2 over HMAC-SHA-256, HMAC-SHA-512 and HMAC-SHA3-256 against OpenSSL's
// PKCS5_PBKDF2_HMAC, and the older PBKDF2 (no counterpart elsewhere), in the
// same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>

#include "hash/legacykdf.h"
#include "hash/pbkdf2.h"

namespace {

constexpr char kPass[] = "correct horse battery staple";
constexpr std::uint8_t kSalt[16] = {0x73, 0x61, 0x6c, 0x74, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A key of bits/8 bytes from `iterations` rounds of the PRF, the hash size
// being the key size.
void ours(benchmark::State &state, hashFunctions h, int32_t bits, std::uint32_t iterations) {
  std::uint8_t out[64];
  for (auto _ : state) {
    PBKDF2_KeyDerivationFunction(reinterpret_cast<const std::uint8_t *>(kPass), sizeof kPass - 1, kSalt, sizeof kSalt,
                                 iterations, h, bits, static_cast<std::uint32_t>(bits), out);
    benchmark::DoNotOptimize(out);
  }
}

void ref(benchmark::State &state, const EVP_MD *md, std::uint32_t iterations) {
  std::uint8_t out[64];
  const int size = EVP_MD_get_size(md);
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(kPass, sizeof kPass - 1, kSalt, sizeof kSalt, static_cast<int>(iterations), md, size, out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_PBKDF2_SHA256_100k_ours(benchmark::State &s) { ours(s, hSHA2, 256, 100000); }
void BM_PBKDF2_SHA256_100k_ref(benchmark::State &s) { ref(s, EVP_sha256(), 100000); }
void BM_PBKDF2_SHA512_100k_ours(benchmark::State &s) { ours(s, hSHA2, 512, 100000); }
void BM_PBKDF2_SHA512_100k_ref(benchmark::State &s) { ref(s, EVP_sha512(), 100000); }
void BM_PBKDF2_SHA3_256_10k_ours(benchmark::State &s) { ours(s, hSHA3, 256, 10000); }
void BM_PBKDF2_SHA3_256_10k_ref(benchmark::State &s) { ref(s, EVP_sha3_256(), 10000); }

// The older construction, 10,000 steps for a 64-byte key (its components'
// default count).
void BM_PBKDF2_OLD_10k(benchmark::State &state) {
  std::uint8_t salt[60] = {};
  std::memcpy(salt, kSalt, sizeof kSalt);
  std::uint8_t out[64];
  for (auto _ : state) {
    PBKDF2_KeyDerivationFunction_OLD(kPass, salt, 10000, 512, out);
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

BENCHMARK(BM_PBKDF2_SHA256_100k_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_SHA256_100k_ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_SHA512_100k_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_SHA512_100k_ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_SHA3_256_10k_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_SHA3_256_10k_ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PBKDF2_OLD_10k)->Unit(benchmark::kMillisecond);
