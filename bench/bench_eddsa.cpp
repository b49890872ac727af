// EdDSA: Ed448 key generation, signing and verification against OpenSSL 3's
// EVP Ed448 on the same 64-byte message; the curve over 2^511 - 187 reported
// beside (it has no outside peer: compare it with our Ed448 times).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

namespace {

// Every benchmark in this file signs or verifies exactly this many bytes.
constexpr std::size_t kMessageBytes = 64;

struct Message {
  std::uint8_t bytes[kMessageBytes];
  // Fills a fixed pattern where byte i is (i*131+7) mod 256: byte 0 is 7, byte 1 is 138 and byte 2
  // is 13, so every run signs identical bytes.
  Message() {
    for (std::size_t i = 0; i < kMessageBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }
};
// One shared constant built at static initialisation, so no benchmark pays for building the
// message inside its timed loop.
const Message kMessage;

// One OpenSSL key, built from our private key so both sides sign alike.
EVP_PKEY *openssl_key(const std::uint8_t sk[57]) {
  // The 57-byte private key goes in raw. The caller owns the returned key and frees it with
  // EVP_PKEY_free, and a null result means OpenSSL rejected the bytes.
  return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED448, nullptr, sk, 57);
}

void BM_Ed448_KeyGen_ours(benchmark::State &state) {
  std::uint8_t pk[57], sk[57];
  for (auto _ : state) {
    // A nonzero return marks the run as failed rather than timing it; each iteration writes a
    // fresh pair into the same buffers.
    if (EdDSA_Curve448_GenerateKeys(pk, sk) != 0) state.SkipWithError("key generation failed");
    benchmark::DoNotOptimize(pk);
  }
}
BENCHMARK(BM_Ed448_KeyGen_ours);

void BM_Ed448_KeyGen_ref(benchmark::State &state) {
  // The context is built once outside the loop, so each timed iteration covers generation, reading
  // back the public key and freeing the key.
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED448, nullptr);
  EVP_PKEY_keygen_init(ctx);
  std::uint8_t pk[57];
  std::size_t len = sizeof pk;
  for (auto _ : state) {
    EVP_PKEY *key = nullptr;
    if (EVP_PKEY_keygen(ctx, &key) != 1) state.SkipWithError("key generation failed");
    EVP_PKEY_get_raw_public_key(key, pk, &len);
    benchmark::DoNotOptimize(pk);
    EVP_PKEY_free(key);
  }
  EVP_PKEY_CTX_free(ctx);
}
BENCHMARK(BM_Ed448_KeyGen_ref);

void BM_Ed448_Sign_ours(benchmark::State &state) {
  std::uint8_t pk[57], sk[57], sig[114];
  // One key pair is made before timing, so only the signature over the shared message is measured;
  // its return is not checked.
  EdDSA_Curve448_GenerateKeys(pk, sk);
  for (auto _ : state) {
    EdDSA_Curve448_Signature(kMessage.bytes, kMessageBytes, sk, pk, sig);
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_Ed448_Sign_ours);

void BM_Ed448_Sign_ref(benchmark::State &state) {
  std::uint8_t pk[57], sk[57], sig[114];
  EdDSA_Curve448_GenerateKeys(pk, sk);
  EVP_PKEY *key = openssl_key(sk);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    // Reset each iteration because EVP_DigestSign writes the signature length back through it.
    std::size_t len = sizeof sig;
    // Initialised inside the loop so every one-shot signature starts from a fresh context; that
    // setup is part of the measured time.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    if (EVP_DigestSign(ctx, sig, &len, kMessage.bytes, kMessageBytes) != 1) state.SkipWithError("sign failed");
    benchmark::DoNotOptimize(sig);
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
}
BENCHMARK(BM_Ed448_Sign_ref);

void BM_Ed448_Verify_ours(benchmark::State &state) {
  std::uint8_t pk[57], sk[57], sig[114];
  EdDSA_Curve448_GenerateKeys(pk, sk);
  // The signature is made once by our own signer, so the loop times verification of a known-good
  // input, where zero means it verified.
  EdDSA_Curve448_Signature(kMessage.bytes, kMessageBytes, sk, pk, sig);
  for (auto _ : state) {
    if (EdDSA_Curve448_Verification(kMessage.bytes, kMessageBytes, pk, sig) != 0) state.SkipWithError("invalid");
  }
}
BENCHMARK(BM_Ed448_Verify_ours);

void BM_Ed448_Verify_ref(benchmark::State &state) {
  std::uint8_t pk[57], sk[57], sig[114];
  EdDSA_Curve448_GenerateKeys(pk, sk);
  EdDSA_Curve448_Signature(kMessage.bytes, kMessageBytes, sk, pk, sig);
  // OpenSSL gets only our public key, so this loop also checks that OpenSSL accepts a signature
  // produced by our code.
  EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED448, nullptr, pk, 57);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key);
    if (EVP_DigestVerify(ctx, sig, sizeof sig, kMessage.bytes, kMessageBytes) != 1) state.SkipWithError("invalid");
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
}
BENCHMARK(BM_Ed448_Verify_ref);

void BM_Ed511187_KeyGen(benchmark::State &state) {
  // This curve uses 64-byte keys and 128-byte signatures, against 57 and 114 bytes for Ed448.
  std::uint8_t pk[64], sk[64];
  for (auto _ : state) {
    if (EdDSA_Curve511187_GenerateKeys(pk, sk) != 0) state.SkipWithError("key generation failed");
    benchmark::DoNotOptimize(pk);
  }
}
BENCHMARK(BM_Ed511187_KeyGen);

void BM_Ed511187_Sign(benchmark::State &state) {
  std::uint8_t pk[64], sk[64], sig[128];
  EdDSA_Curve511187_GenerateKeys(pk, sk);
  for (auto _ : state) {
    EdDSA_Curve511187_Signature(kMessage.bytes, kMessageBytes, sk, pk, sig);
    benchmark::DoNotOptimize(sig);
  }
}
BENCHMARK(BM_Ed511187_Sign);

void BM_Ed511187_Verify(benchmark::State &state) {
  std::uint8_t pk[64], sk[64], sig[128];
  EdDSA_Curve511187_GenerateKeys(pk, sk);
  EdDSA_Curve511187_Signature(kMessage.bytes, kMessageBytes, sk, pk, sig);
  for (auto _ : state) {
    if (EdDSA_Curve511187_Verification(kMessage.bytes, kMessageBytes, pk, sig) != 0) state.SkipWithError("invalid");
  }
}
BENCHMARK(BM_Ed511187_Verify);

// The point multiplication the ECIES unit spends its time in.
void BM_Ed511187_PointMult(benchmark::State &state) {
  std::uint8_t pk[64], sk[64];
  EdDSA_Curve511187_GenerateKeys(pk, sk);
  uint32_t a[32];
  // Derives the scalar a from the private key; a stays unchanged and is copied into s before each
  // use.
  GenerateaFromk_edwards511187(sk, a);
  ECpoint511187 A, R;
  uint32_t s[32];
  std::memcpy(s, a, sizeof s);
  // Computes A as a times the base point, giving a fixed curve point for the loop to multiply.
  ScalarMultiplicationBase_edwards511187(s, A);
  for (auto _ : state) {
    // The copy sits inside the timed loop, so each point multiplication starts from the same
    // scalar and the copy's cost is included.
    std::memcpy(s, a, sizeof s);
    ScalarMultiplicationPoint_edwards511187(s, A, R);
    benchmark::DoNotOptimize(R);
  }
}
BENCHMARK(BM_Ed511187_PointMult);

}  // namespace
