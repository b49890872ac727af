// Base64 encoding and decoding of 16 KiB against OpenSSL's EVP block codec.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "arith/codecs.h"

namespace {

// kSize is 16386 bytes, the size shared by every encode and decode benchmark below.
constexpr int kSize = 16 * 1024 + 2;  // 16 KiB plus a final partial group

// Byte i is the low eight bits of i * 131 + 7, so every call returns the same bytes.
std::vector<uint8_t> input() {
  std::vector<uint8_t> in(kSize);
  for (int i = 0; i < kSize; ++i) in[i] = static_cast<uint8_t>(i * 131 + 7);
  return in;
}

void BM_Base64Encode_16K_ours(benchmark::State &state) {
  const auto in = input();
  // (kSize + 2) / 3 * 4 rounds up to whole four-character groups: 16388 / 3 gives 5462 groups, so
  // 21848 characters.
  std::vector<char> out((kSize + 2) / 3 * 4);
  for (auto _ : state) {
    CharToBase64(in.data(), kSize, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Base64Encode_16K_ours);

void BM_Base64Encode_16K_ref(benchmark::State &state) {
  const auto in = input();
  // One character more than ours, since EVP_EncodeBlock ends its output with a NUL.
  std::vector<unsigned char> out((kSize + 2) / 3 * 4 + 1);
  for (auto _ : state) {
    EVP_EncodeBlock(out.data(), in.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Base64Encode_16K_ref);

std::vector<char> encoded() {
  const auto in = input();
  // The extra zeroed character leaves the text NUL-terminated; Base64ToChar below is given no
  // length.
  std::vector<char> text((kSize + 2) / 3 * 4 + 1, '\0');
  CharToBase64(in.data(), kSize, text.data());
  return text;
}

void BM_Base64Decode_16K_ours(benchmark::State &state) {
  const auto text = encoded();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    Base64ToChar(text.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Base64Decode_16K_ours);

void BM_Base64Decode_16K_ref(benchmark::State &state) {
  const auto text = encoded();
  // Leaves out that terminator, so OpenSSL decodes exactly the 21848 encoded characters.
  const int n = static_cast<int>(text.size() - 1);
  // EVP_DecodeBlock writes three bytes for every four-character group, padding included, so the
  // buffer keeps room past kSize.
  std::vector<uint8_t> out(kSize + 3);
  for (auto _ : state) {
    EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Base64Decode_16K_ref);

}  // namespace
