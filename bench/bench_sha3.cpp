// SHA-3 and SHAKE throughput on 16 KiB messages, ours against OpenSSL's EVP.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "hash/sha3.h"

namespace {

constexpr std::size_t kMessageBytes = 16 * 1024;

// The 16 KiB message is built once, on first call, in a function-local static and shared by every
// benchmark in this file; byte i is (i * 131 + 7) mod 256.
const std::vector<std::uint8_t> &message() {
  static const std::vector<std::uint8_t> m = [] {
    std::vector<std::uint8_t> v(kMessageBytes);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return v;
  }();
  return m;
}

void ours_sha3(benchmark::State &state, int bits) {
  const auto &m = message();
  // 64 bytes covers the largest output here, SHA3-512 and the 512-bit SHAKE output.
  std::uint8_t out[64];
  for (auto _ : state) {
    SHA3_BufferHash(m.data(), static_cast<std::uint32_t>(m.size()), bits, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

void ours_shake(benchmark::State &state, int version, int out_bits) {
  const auto &m = message();
  std::uint8_t out[64];
  for (auto _ : state) {
    // The argument order puts the output length in bits before the version.
    SHA3_XOF_BufferHash(m.data(), static_cast<std::uint32_t>(m.size()), out_bits, version, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

// A complete one-shot digest per iteration, as ours does; the method object
// is fetched once, outside the timing.
void ref_digest(benchmark::State &state, const EVP_MD *md, std::size_t out_len) {
  const auto &m = message();
  std::uint8_t out[64];
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  // The XOF flag is read once before the loop; extendable-output digests have no fixed length and
  // are finished with EVP_DigestFinalXOF and an explicit length.
  const bool xof = (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, m.data(), m.size());
    if (xof) {
      // out_len is in bytes and must not exceed the 64-byte buffer; the callers pass 32 or 64.
      EVP_DigestFinalXOF(ctx, out, out_len);
    } else {
      unsigned int n = 0;
      EVP_DigestFinal_ex(ctx, out, &n);
    }
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * m.size()));
}

void BM_SHA3_256_16K_ours(benchmark::State &state) { ours_sha3(state, 256); }
void BM_SHA3_256_16K_ref(benchmark::State &state) { ref_digest(state, EVP_sha3_256(), 32); }
void BM_SHA3_512_16K_ours(benchmark::State &state) { ours_sha3(state, 512); }
void BM_SHA3_512_16K_ref(benchmark::State &state) { ref_digest(state, EVP_sha3_512(), 64); }
// Version 256 with 256 output bits yields 32 bytes, matching the 32-byte reference below; the
// SHAKE256 pair likewise agrees at 512 bits, 64 bytes.
void BM_SHAKE128_16K_ours(benchmark::State &state) { ours_shake(state, 256, 256); }
void BM_SHAKE128_16K_ref(benchmark::State &state) { ref_digest(state, EVP_shake128(), 32); }
void BM_SHAKE256_16K_ours(benchmark::State &state) { ours_shake(state, 512, 512); }
void BM_SHAKE256_16K_ref(benchmark::State &state) { ref_digest(state, EVP_shake256(), 64); }

BENCHMARK(BM_SHA3_256_16K_ours);
BENCHMARK(BM_SHA3_256_16K_ref);
BENCHMARK(BM_SHA3_512_16K_ours);
BENCHMARK(BM_SHA3_512_16K_ref);
BENCHMARK(BM_SHAKE128_16K_ours);
BENCHMARK(BM_SHAKE128_16K_ref);
BENCHMARK(BM_SHAKE256_16K_ours);
BENCHMARK(BM_SHAKE256_16K_ref);

}  // namespace
