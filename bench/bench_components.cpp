// The hash components and HKDF against OpenSSL on the same bytes: the cost
// of the component layer (text conversion, stream reads, hexadecimal
// output) over a bare digest or derivation.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "components/HKDF.h"
#include "components/HashObj.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // Cycles through the lowercase letters, so every byte is ASCII and widens to one UTF-16 unit of
  // the same value in ours_text.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>('a' + i % 26);
  return v;
}

template <class H>
void ours_stream(benchmark::State &state, H &h, std::size_t n) {
  // The stream is built once from n bytes outside the timing; every iteration hashes that same
  // stream object.
  rtl::TMemoryStream stream(Bytes(n));
  // The returned digest goes to DoNotOptimize so the call is kept; bytes per second are counted
  // from n, not from the output length.
  for (auto _ : state) benchmark::DoNotOptimize(h.HashStream(stream));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void ours_text(benchmark::State &state, zarn::TSHA3Hash &h, std::size_t n) {
  const auto b = Bytes(n);
  // Widens each byte to one char16_t, giving n characters for the n bytes the reference hashes.
  const std::u16string text(b.begin(), b.end());
  for (auto _ : state) benchmark::DoNotOptimize(h.Hash(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void ref(benchmark::State &state, const EVP_MD *md, std::size_t n, std::size_t out_len) {
  const auto b = Bytes(n);
  std::uint8_t out[64];
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  // Extendable-output digests such as SHAKE128 have no fixed length and must be finished with
  // EVP_DigestFinalXOF and an explicit out_len; out holds up to 64 bytes, enough for SHA-512 and
  // for the 32 bytes asked of SHAKE128.
  const bool xof = (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0;
  for (auto _ : state) {
    // Reinitialising on each pass reuses one context and puts the setup inside the timing, as a
    // fresh hash on our side does.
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

// k1M is 1048576 bytes and k16K is 16384 bytes.
constexpr std::size_t k1M = 1 << 20, k16K = 16 << 10;

void BM_SHA3_256Stream_1M_ours(benchmark::State &s) {
  zarn::TSHA3Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  ours_stream(s, h, k1M);
}
void BM_SHA3_256Stream_1M_ref(benchmark::State &s) { ref(s, EVP_sha3_256(), k1M, 32); }
void BM_SHAKE128Stream_1M_ours(benchmark::State &s) {
  // Paired with SHAKE128 finished to 32 bytes on the reference side.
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

// The SHA-2 component: its own block loop with padding and per-block
// progress over a stream, HMAC of a short text, and HKDF built from its HMAC.
void BM_SHA256Stream_1M_ours(benchmark::State &s) {
  zarn::TSHA2Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  ours_stream(s, h, k1M);
}
void BM_SHA256Stream_1M_ref(benchmark::State &s) { ref(s, EVP_sha256(), k1M, 32); }
void BM_SHA512Stream_1M_ours(benchmark::State &s) {
  zarn::TSHA2Hash h(512, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  ours_stream(s, h, k1M);
}
void BM_SHA512Stream_1M_ref(benchmark::State &s) { ref(s, EVP_sha512(), k1M, 64); }

void BM_HMAC_SHA256Text_64_ours(benchmark::State &s) {
  zarn::TSHA2Hash h(256, zarn::TConvertType::hexa, zarn::TUnicode::yesUni);
  // 64 characters of text and a 32-character key, matching the 64 and 32 bytes of the reference;
  // neither side sets a byte count, so results are per call.
  const std::u16string text(64, u'm'), key(32, u'k');
  for (auto _ : s) benchmark::DoNotOptimize(h.HMAC(text, key));
}
void BM_HMAC_SHA256Text_64_ref(benchmark::State &s) {
  const std::vector<std::uint8_t> text(64, 'm'), key(32, 'k');
  std::uint8_t out[32];
  unsigned int len = 0;
  // One-shot HMAC; len receives the 32-byte tag length on each call.
  for (auto _ : s) benchmark::DoNotOptimize(HMAC(EVP_sha256(), key.data(), 32, text.data(), 64, out, &len));
}

void BM_HKDF_SHA256_Expand_1K_ours(benchmark::State &s) {
  // Hexadecimal output, so this pair also times the text encoding of the 1024 derived bytes,
  // unlike the raw pairs further down.
  zarn::THKDFKeyDerivation k(zarn::TConvertType::hexa, zarn::TUnicode::yesUni, zarn::THashFunction::hsha2, 256);
  const std::u16string prk(32, u'\u00A5');
  // 1024 bytes from SHA-256 takes 32 HMAC blocks of 32 bytes each.
  for (auto _ : s) benchmark::DoNotOptimize(k.Expand(prk, u"context", 1024));
}
void BM_HKDF_SHA256_Expand_1K_ref(benchmark::State &s) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  std::vector<std::uint8_t> prk(32, 0xA5), info{'c', 'o', 'n', 't', 'e', 'x', 't'}, out(1024);
  int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
  // The parameters hold pointers to mode, prk and info, so those must outlive every EVP_KDF_derive
  // call; the array is passed on each call rather than set once on the context.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, prk.data(), prk.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()), OSSL_PARAM_construct_end()};
  for (auto _ : s) {
    EVP_KDF_derive(ctx, out.data(), out.size(), params);
    benchmark::DoNotOptimize(out.data());
  }
  // The context is freed before the algorithm it was created from.
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
}

// HKDF's expansion against OpenSSL's EVP_PKEY HKDF in expand-only mode, the
// context set up once outside the timing: RFC 5869's 42 bytes and 1 KiB
// over SHA-256, 1 KiB over SHA3-256. Ours returns raw output (one character
// per byte), so that both sides time the derivation rather than a text
// encoding.
void hkdf_ours(benchmark::State &s, zarn::THashFunction family, std::int32_t len) {
  // The family picks SHA-2 or SHA-3 while the size argument stays 256 for both, matching SHA-256
  // and SHA3-256 on the reference side.
  zarn::THKDFKeyDerivation k(zarn::TConvertType::raw, zarn::TUnicode::yesUni, family, 256);
  const std::u16string prk(32, u'\u00A5');
  for (auto _ : s) benchmark::DoNotOptimize(k.Expand(prk, u"context", len));
}
void hkdf_ref_pkey(benchmark::State &s, const EVP_MD *md, std::size_t len) {
  const std::vector<std::uint8_t> prk(32, 0xA5), info{'c', 'o', 'n', 't', 'e', 'x', 't'};
  std::vector<std::uint8_t> out(len);
  // Mode, digest, key and info are all set before the loop, so only EVP_PKEY_derive is timed.
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  EVP_PKEY_derive_init(ctx);
  EVP_PKEY_CTX_set_hkdf_mode(ctx, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY);
  EVP_PKEY_CTX_set_hkdf_md(ctx, md);
  EVP_PKEY_CTX_set1_hkdf_key(ctx, prk.data(), static_cast<int>(prk.size()));
  EVP_PKEY_CTX_add1_hkdf_info(ctx, info.data(), static_cast<int>(info.size()));
  for (auto _ : s) {
    // EVP_PKEY_derive reads n as the requested length and writes back the length produced, so it
    // is reset to the full buffer size each iteration.
    std::size_t n = out.size();
    EVP_PKEY_derive(ctx, out.data(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(ctx);
}
void BM_HKDF_SHA256_Expand_42_pkey_ours(benchmark::State &s) { hkdf_ours(s, zarn::THashFunction::hsha2, 42); }
// 42 bytes needs two HMAC blocks from SHA-256: 32 bytes, then 10 of the next 32.
void BM_HKDF_SHA256_Expand_42_pkey_ref(benchmark::State &s) { hkdf_ref_pkey(s, EVP_sha256(), 42); }
void BM_HKDF_SHA256_Expand_1K_pkey_ours(benchmark::State &s) { hkdf_ours(s, zarn::THashFunction::hsha2, 1024); }
void BM_HKDF_SHA256_Expand_1K_pkey_ref(benchmark::State &s) { hkdf_ref_pkey(s, EVP_sha256(), 1024); }
// SHA3-256 also yields 32 bytes per block, so 1024 bytes again takes 32 blocks.
void BM_HKDF_SHA3_256_Expand_1K_pkey_ours(benchmark::State &s) { hkdf_ours(s, zarn::THashFunction::hsha3, 1024); }
void BM_HKDF_SHA3_256_Expand_1K_pkey_ref(benchmark::State &s) { hkdf_ref_pkey(s, EVP_sha3_256(), 1024); }

// Registered as ours then ref, so each pair sits on neighbouring rows of the report.
BENCHMARK(BM_SHA256Stream_1M_ours);
BENCHMARK(BM_SHA256Stream_1M_ref);
BENCHMARK(BM_SHA512Stream_1M_ours);
BENCHMARK(BM_SHA512Stream_1M_ref);
BENCHMARK(BM_HMAC_SHA256Text_64_ours);
BENCHMARK(BM_HMAC_SHA256Text_64_ref);
BENCHMARK(BM_HKDF_SHA256_Expand_1K_ours);
BENCHMARK(BM_HKDF_SHA256_Expand_1K_ref);
BENCHMARK(BM_HKDF_SHA256_Expand_42_pkey_ours);
BENCHMARK(BM_HKDF_SHA256_Expand_42_pkey_ref);
BENCHMARK(BM_HKDF_SHA256_Expand_1K_pkey_ours);
BENCHMARK(BM_HKDF_SHA256_Expand_1K_pkey_ref);
BENCHMARK(BM_HKDF_SHA3_256_Expand_1K_pkey_ours);
BENCHMARK(BM_HKDF_SHA3_256_Expand_1K_pkey_ref);

}  // namespace
