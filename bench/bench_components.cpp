// The SHA-3 component's stream and text hashing against OpenSSL's EVP on the
// same bytes: the cost of the component layer (text conversion, stream
// reads, its own sponge loop, hexadecimal output) over a bare digest.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/HashObj.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>('a' + i % 26);
  return v;
}

void ours_stream(benchmark::State &state, zarn::TSHA3Hash &h, std::size_t n) {
  rtl::TMemoryStream stream(Bytes(n));
  for (auto _ : state) benchmark::DoNotOptimize(h.HashStream(stream));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void ours_text(benchmark::State &state, zarn::TSHA3Hash &h, std::size_t n) {
  const auto b = Bytes(n);
  const std::u16string text(b.begin(), b.end());
  for (auto _ : state) benchmark::DoNotOptimize(h.Hash(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void ref(benchmark::State &state, const EVP_MD *md, std::size_t n, std::size_t out_len) {
  const auto b = Bytes(n);
  std::uint8_t out[64];
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  const bool xof = (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, b.data(), b.size());
    if (xof) {
      EVP_DigestFinalXOF(ctx, out, out_len);
    } else {
      unsigned int len = 0;
      EVP_DigestFinal_ex(ctx, out, &len);
    }
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

constexpr std::size_t k1M = 1 << 20, k16K = 16 << 10;

void BM_SHA3_256Stream_1M_ours(benchmark::State &s) {
  zarn::TSHA3Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  ours_stream(s, h, k1M);
}
void BM_SHA3_256Stream_1M_ref(benchmark::State &s) { ref(s, EVP_sha3_256(), k1M, 32); }
void BM_SHAKE128Stream_1M_ours(benchmark::State &s) {
  zarn::TSHA3Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni, 256);
  ours_stream(s, h, k1M);
}
void BM_SHAKE128Stream_1M_ref(benchmark::State &s) { ref(s, EVP_shake128(), k1M, 32); }
void BM_SHA3_256Text_16K_ours(benchmark::State &s) {
  zarn::TSHA3Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  ours_text(s, h, k16K);
}
void BM_SHA3_256Text_16K_ref(benchmark::State &s) { ref(s, EVP_sha3_256(), k16K, 32); }

BENCHMARK(BM_SHA3_256Stream_1M_ours);
BENCHMARK(BM_SHA3_256Stream_1M_ref);
BENCHMARK(BM_SHAKE128Stream_1M_ours);
BENCHMARK(BM_SHAKE128Stream_1M_ref);
BENCHMARK(BM_SHA3_256Text_16K_ours);
BENCHMARK(BM_SHA3_256Text_16K_ref);

}  // namespace
