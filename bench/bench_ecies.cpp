// ECIES: hybrid25519 (and hybrid511187 when it is built) against libsodium's
// sealed box (crypto_box_seal / crypto_box_seal_open: X25519 and
// XSalsa20-Poly1305, the nearest standard construction).
//
// Pairs (ratio = ref time / our time):
//   BM_Ecies25519_{Encrypt,Decrypt}/<bytes>     64 B and 1 MiB messages
//   BM_Ecies511187_{Encrypt,Decrypt}/<bytes>    the same, against the same
//                                               sealed box, reported beside
//   BM_Ecies25519_EncryptFile_256MiB_FileVsBuffer
//                                               ours = the file form, ref =
//                                               the buffer form over the same
//                                               256 MiB, so the ratio is the
//                                               file form's speed relative
//                                               to the buffer form's
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "edwards/hybrid25519.h"
#ifdef ZC_BENCH_HYBRID511187
#include "edwards/hybrid511187.h"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// libsodium picks its implementations at initialisation.
const bool kSodiumReady = sodium_init() >= 0;

// Byte i is the low eight bits of i * 131 + 7, the same for each call with a given n.
Bytes filled(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return b;
}

void set_bytes(benchmark::State &state, std::size_t n) {
  // Both factors are widened to 64 bits before the product, so 4 iterations of 256 MiB stay in
  // range.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

// One unit's entry points, so both units share the benchmark bodies.
struct Unit {
  // 32 for the Curve25519 unit, 64 for the 511187 unit; it sizes both key buffers and the
  // ciphertext buffer.
  std::size_t key_bytes;
  std::int32_t (*generate)(std::uint8_t *, std::uint8_t *);
  std::int32_t (*encrypt)(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint8_t *, std::uint32_t *);
  std::int32_t (*decrypt)(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint8_t *, std::uint32_t *);
};

const Unit k25519 = {32, ECIES_Curve25519_GenerateKeys, ECIES_Curve25519_EncryptionBinaryBuffer,
                     ECIES_Curve25519_DecryptionBinaryBuffer};

void encrypt_ours(benchmark::State &state, const Unit &u) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // The output buffer is n + 16 + 2 * key_bytes + 32 bytes: 176 for a 64-byte message with 32-byte
  // keys, 240 with 64-byte keys.
  Bytes pub(u.key_bytes), priv(u.key_bytes), msg = filled(n), out(n + 16 + 2 * u.key_bytes + 32);
  // A fresh key pair per benchmark run, made outside the timing.
  u.generate(pub.data(), priv.data());
  // len receives the ciphertext length the encryption reports.
  std::uint32_t len = 0;
  for (auto _ : state) {
    if (u.encrypt(msg.data(), static_cast<std::uint32_t>(n), pub.data(), out.data(), &len) != 0)
      state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, n);
}

void decrypt_ours(benchmark::State &state, const Unit &u) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Bytes pub(u.key_bytes), priv(u.key_bytes), msg = filled(n), cipher(n + 16 + 2 * u.key_bytes + 32), out(cipher.size());
  u.generate(pub.data(), priv.data());
  std::uint32_t len = 0;
  // Encrypts once outside the loop; that ciphertext is what each iteration decrypts.
  u.encrypt(msg.data(), static_cast<std::uint32_t>(n), pub.data(), cipher.data(), &len);
  // Kept apart because decrypt writes through its last argument into len, which would otherwise
  // change the input length passed on the next iteration.
  const std::uint32_t cipher_len = len;
  for (auto _ : state) {
    if (u.decrypt(cipher.data(), cipher_len, priv.data(), out.data(), &len) != 0)
      state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, n);
}

void seal_ref(benchmark::State &state) {
  // kSodiumReady is set once at static initialisation; a failed start marks this benchmark as
  // errored.
  if (!kSodiumReady) state.SkipWithError("libsodium did not initialise");
  const auto n = static_cast<std::size_t>(state.range(0));
  std::uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
  crypto_box_keypair(pk, sk);
  // crypto_box_SEALBYTES is the 32-byte ephemeral public key plus the 16-byte tag, 48 bytes added
  // to the message.
  Bytes msg = filled(n), out(n + crypto_box_SEALBYTES);
  for (auto _ : state) {
    if (crypto_box_seal(out.data(), msg.data(), n, pk) != 0) state.SkipWithError("seal failed");
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, n);
}

void seal_open_ref(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
  crypto_box_keypair(pk, sk);
  Bytes msg = filled(n), cipher(n + crypto_box_SEALBYTES), out(n);
  // Seals once outside the timing; each iteration opens the same ciphertext with the matching key
  // pair.
  if (crypto_box_seal(cipher.data(), msg.data(), n, pk) != 0) state.SkipWithError("seal failed");
  for (auto _ : state) {
    if (crypto_box_seal_open(out.data(), cipher.data(), cipher.size(), pk, sk) != 0) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, n);
}

void BM_Ecies25519_Encrypt_ours(benchmark::State &state) { encrypt_ours(state, k25519); }
void BM_Ecies25519_Decrypt_ours(benchmark::State &state) { decrypt_ours(state, k25519); }
void BM_Ecies25519_Encrypt_ref(benchmark::State &state) { seal_ref(state); }
void BM_Ecies25519_Decrypt_ref(benchmark::State &state) { seal_open_ref(state); }
// Arguments are message sizes in bytes, read through state.range(0): 64 and 1 << 20 = 1048576.
BENCHMARK(BM_Ecies25519_Encrypt_ours)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies25519_Encrypt_ref)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies25519_Decrypt_ours)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies25519_Decrypt_ref)->Arg(64)->Arg(1 << 20);

#ifdef ZC_BENCH_HYBRID511187
const Unit k511187 = {64, ECIES_Curve511187_GenerateKeys, ECIES_Curve511187_EncryptionBinaryBuffer,
                      ECIES_Curve511187_DecryptionBinaryBuffer};
void BM_Ecies511187_Encrypt_ours(benchmark::State &state) { encrypt_ours(state, k511187); }
void BM_Ecies511187_Decrypt_ours(benchmark::State &state) { decrypt_ours(state, k511187); }
// The same sealed box as the 25519 reference, so both units' ratios share one baseline.
void BM_Ecies511187_Encrypt_ref(benchmark::State &state) { seal_ref(state); }
void BM_Ecies511187_Decrypt_ref(benchmark::State &state) { seal_open_ref(state); }
BENCHMARK(BM_Ecies511187_Encrypt_ours)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies511187_Encrypt_ref)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies511187_Decrypt_ours)->Arg(64)->Arg(1 << 20);
BENCHMARK(BM_Ecies511187_Decrypt_ref)->Arg(64)->Arg(1 << 20);
#endif

// ---- the file form against the buffer form, 256 MiB ----------------------------

constexpr std::size_t k256M = std::size_t{256} << 20;

void BM_Ecies25519_EncryptFile_256MiB_FileVsBuffer_ours(benchmark::State &state) {
  // Static, so the 256 MiB input file is written once on first entry and shared by every iteration
  // and repetition; only encryption of that file is timed.
  static const zb::ScratchFile file("bench_ecies", filled(k256M));
  Bytes pub(32), priv(32);
  ECIES_Curve25519_GenerateKeys(pub.data(), priv.data());
  for (auto _ : state) {
    // Each iteration encrypts the whole input file at file.in into file.out; a nonzero return
    // marks the run as errored.
    if (ECIES_Curve25519_EncryptionFile(file.in.c_str(), pub.data(), file.out.c_str()) != 0)
      state.SkipWithError("file encryption failed");
  }
  set_bytes(state, k256M);
}

void BM_Ecies25519_EncryptFile_256MiB_FileVsBuffer_ref(benchmark::State &state) {
  Bytes pub(32), priv(32);
  ECIES_Curve25519_GenerateKeys(pub.data(), priv.data());
  // The same 256 MiB pattern as the file, held in memory, so both forms encrypt identical bytes.
  const Bytes msg = filled(k256M);
  Bytes out(k256M + 64);
  std::uint32_t len = 0;
  for (auto _ : state) {
    // k256M is 268435456, below 2^32, so the cast to a 32-bit length keeps its value.
    if (ECIES_Curve25519_EncryptionBinaryBuffer(msg.data(), static_cast<std::uint32_t>(k256M), pub.data(), out.data(),
                                                &len) != 0)
      state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, k256M);
}
// A fixed four iterations keeps the number of 256 MiB passes known and equal for both forms.
BENCHMARK(BM_Ecies25519_EncryptFile_256MiB_FileVsBuffer_ours)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Ecies25519_EncryptFile_256MiB_FileVsBuffer_ref)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
