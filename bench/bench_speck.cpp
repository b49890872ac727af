// SPECK: the block cipher and CBC/OFB encryption for every word size, and
// SPECK-128/128 and SPECK-64/128 side by side with Crypto++.
//
// Pairs (ratio = ref time / our time):
//   BM_SPECK<block>_<key>_Block           one block, keys expanded beforehand
//   BM_SPECK<block>_<key>_{CBC,OFB}_16K   a 16 KiB buffer per call, key
//                                         schedule included on both sides
//   BM_SPECK<block>_<key>_{ECBEnc,ECBDec,CBCDec}/<bytes>
//                                         the modes whose blocks are
//                                         independent, over 16 KiB and 1 MiB,
//                                         key schedule included; Crypto++'s
//                                         ECB_Mode and CBC_Mode objects run
//                                         its vectorised many-block path
//   BM_SPECK128_128_CBC_256MiB_FileVsBuffer
//                                         ours = the file form, ref = the
//                                         buffer form over the same 256 MiB,
//                                         so the ratio is file speed relative
//                                         to buffer speed
// Crypto++'s one-block calls go through AdvancedProcessBlocks on a single
// block: its plain ProcessBlock gives wrong SPECK-128 results in the Debian
// build, so it is not the reference. Its OFB mode runs on ProcessBlock, so
// the SPECK-128 OFB reference is OFB written over AdvancedProcessBlocks
// (SPECK-64 uses Crypto++'s OFB mode as it is).
#include <benchmark/benchmark.h>

#include <cryptopp/modes.h>
#include <cryptopp/speck.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "bench/bench_files.h"
#include "platform/speck/speck.h"
#include "speck/cipherlane.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is (seed + i * 131) mod 256, so seed 1 gives 1, 132, 7 and so on; distinct seeds keep
// key, IV and data apart.
Bytes filled(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 131);
  return b;
}

// 16 KiB, the buffer size for the mode benchmarks and the smaller size for the ECB and CBC-decrypt
// runs.
constexpr std::size_t k16K = 16384;

// ---- our primitive, every word size --------------------------------------

template <unsigned N>
struct Prim;
// Maps a word size N in bits onto the SPECK<N> entry points and their round-key type; the 24- and
// 48-bit words have no native integer, so their round keys are arrays of three bytes or three
// 16-bit words.
#define ZB_PRIM(n, elem)                                                                                     \
  template <>                                                                                                \
  struct Prim<n> {                                                                                           \
    using Elem = elem;                                                                                       \
    static constexpr std::size_t kKeys = SPECK##n##_ROUNDKEYS;                                               \
    static void expand(const std::uint8_t *k, std::uint32_t m, Elem *K) { SPECK##n##_KeyExpansion(k, m, K); } \
    static void encrypt(const std::uint8_t *in, const Elem *K, std::uint32_t m, std::uint8_t *out) {         \
      SPECK##n##_Encryption(in, K, m, out);                                                                  \
    }                                                                                                        \
  };
// Instantiations for the word sizes 16, 24, 32, 48 and 64 bits, the ones the templates below are
// used with.
ZB_PRIM(16, std::uint16_t)
ZB_PRIM(24, std::uint8_t[3])
ZB_PRIM(32, std::uint32_t)
ZB_PRIM(48, std::uint16_t[3])
ZB_PRIM(64, std::uint64_t)

// One block per call, each output feeding the next input so the calls
// cannot overlap (the latency a chained mode sees).
template <unsigned N, unsigned M>
void block_ours(benchmark::State &state) {
  using P = Prim<N>;
  // A block is two words, N/4 bytes, and a key M words, M*N/8 bytes: N=64, M=2 gives a 16-byte
  // block and key (SPECK-128/128), while N=48, M=3 gives a 12-byte block and an 18-byte key.
  const Bytes key = filled(M * N / 8, 1);
  typename P::Elem K[P::kKeys];
  // The key schedule runs once here, outside the timing.
  P::expand(key.data(), M, K);
  Bytes a = filled(N / 4, 2), b(N / 4);
  for (auto _ : state) {
    // a and b alternate as input and output, so the second call must wait for the first.
    P::encrypt(a.data(), K, M, b.data());
    P::encrypt(b.data(), K, M, a.data());
    benchmark::DoNotOptimize(a.data());
  }
  // Two blocks per iteration, each N/4 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * (N / 4));
}

template <class Cipher>
void block_ref(benchmark::State &state, std::size_t key_len) {
  const Bytes key = filled(key_len, 1);
  // The Crypto++ object expands its key here, once, as block_ours does before its loop.
  typename Cipher::Encryption e(key.data(), key.size());
  const std::size_t b = Cipher::BLOCKSIZE;
  Bytes a = filled(b, 2), c(b);
  for (auto _ : state) {
    // One block's length with no XOR blocks and no flags, so this is a single-block call on the
    // many-block path.
    e.AdvancedProcessBlocks(a.data(), nullptr, c.data(), b, 0);
    e.AdvancedProcessBlocks(c.data(), nullptr, a.data(), b, 0);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * b);
}

// ---- modes over a 16 KiB buffer ------------------------------------------

template <unsigned N, unsigned M, bool Ofb>
void mode_ours(benchmark::State &state) {
  // The input is cut to whole blocks for the no-padding call: with N=48 a block is 12 bytes and
  // 16384 - 16384 % 12 = 16380; with 8- or 16-byte blocks it stays 16384.
  const Bytes key = filled(M * N / 8, 1), iv = filled(N / 4, 3), in = filled(k16K - k16K % (N / 4), 4);
  Bytes out(in.size());
  const auto len = static_cast<std::uint32_t>(in.size());
  for (auto _ : state) {
    // Ofb is a template constant, so each instantiation takes the same branch every time; both
    // calls take the raw key, so the schedule is part of every pass.
    const int rc = Ofb ? SPECK_OFB_EncryptBinaryBuffer_nopadd(in.data(), len, out.data(), key.data(), iv.data(), N, M)
                       : SPECK_CBC_EncryptBinaryBuffer_nopadd(in.data(), len, out.data(), key.data(), iv.data(), N, M);
    // A nonzero return marks the run as an error rather than reporting a speed.
    if (rc != 0) state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

template <template <class> class Mode, class Cipher>
void mode_ref(benchmark::State &state, std::size_t key_len) {
  const std::size_t b = Cipher::BLOCKSIZE;
  // The Crypto++ block sizes used here, 8 and 16 bytes, divide 16 KiB, so no rounding is needed.
  const Bytes key = filled(key_len, 1), iv = filled(b, 3), in = filled(k16K, 4);
  Bytes out(in.size());
  typename Mode<Cipher>::Encryption e;
  for (auto _ : state) {
    // Rekeying on each pass counts the key schedule, as on our side, and restarts the mode from
    // the same IV.
    e.SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
    e.ProcessData(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// OFB over Crypto++'s checked one-block path: keystream block E(previous).
void ofb_ref_speck128(benchmark::State &state) {
  const Bytes key = filled(16, 1), iv = filled(16, 3), in = filled(k16K, 4);
  Bytes out(in.size());
  for (auto _ : state) {
    // Built inside the loop so the key schedule is timed, matching our one-call mode.
    CryptoPP::SPECK128::Encryption e(key.data(), key.size());
    // Two 16-byte registers used in turn: reg[t] holds the previous keystream block and reg[t ^ 1]
    // receives the next.
    alignas(16) std::uint8_t reg[2][16];
    std::memcpy(reg[0], iv.data(), 16);
    // Traced: at k = 0, t = 0, E(IV) goes into reg[1]; at k = 16, t = 1, E(reg[1]) goes into
    // reg[0]; the loop steps in whole 16-byte blocks, which 16 KiB divides into exactly.
    for (std::size_t k = 0, t = 0; k < in.size(); k += 16, t ^= 1) {
      e.AdvancedProcessBlocks(reg[t], nullptr, reg[t ^ 1], 16, 0);
      // Ciphertext is plaintext XOR keystream, written straight to out.
      CryptoPP::xorbuf(out.data() + k, in.data() + k, reg[t ^ 1], 16);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// SPECK-128/128 and SPECK-64/128 against Crypto++.
void BM_SPECK128_128_Block_ours(benchmark::State &s) { block_ours<64, 2>(s); }
void BM_SPECK128_128_Block_ref(benchmark::State &s) { block_ref<CryptoPP::SPECK128>(s, 16); }
void BM_SPECK64_128_Block_ours(benchmark::State &s) { block_ours<32, 4>(s); }
void BM_SPECK64_128_Block_ref(benchmark::State &s) { block_ref<CryptoPP::SPECK64>(s, 16); }
void BM_SPECK128_128_CBC_16K_ours(benchmark::State &s) { mode_ours<64, 2, false>(s); }
void BM_SPECK128_128_CBC_16K_ref(benchmark::State &s) { mode_ref<CryptoPP::CBC_Mode, CryptoPP::SPECK128>(s, 16); }
void BM_SPECK128_128_OFB_16K_ours(benchmark::State &s) { mode_ours<64, 2, true>(s); }
void BM_SPECK128_128_OFB_16K_ref(benchmark::State &s) { ofb_ref_speck128(s); }
void BM_SPECK64_128_CBC_16K_ours(benchmark::State &s) { mode_ours<32, 4, false>(s); }
void BM_SPECK64_128_CBC_16K_ref(benchmark::State &s) { mode_ref<CryptoPP::CBC_Mode, CryptoPP::SPECK64>(s, 16); }
void BM_SPECK64_128_OFB_16K_ours(benchmark::State &s) { mode_ours<32, 4, true>(s); }
void BM_SPECK64_128_OFB_16K_ref(benchmark::State &s) { mode_ref<CryptoPP::OFB_Mode, CryptoPP::SPECK64>(s, 16); }
BENCHMARK(BM_SPECK128_128_Block_ours);
BENCHMARK(BM_SPECK128_128_Block_ref);
BENCHMARK(BM_SPECK64_128_Block_ours);
BENCHMARK(BM_SPECK64_128_Block_ref);
BENCHMARK(BM_SPECK128_128_CBC_16K_ours);
BENCHMARK(BM_SPECK128_128_CBC_16K_ref);
BENCHMARK(BM_SPECK128_128_OFB_16K_ours);
BENCHMARK(BM_SPECK128_128_OFB_16K_ref);
BENCHMARK(BM_SPECK64_128_CBC_16K_ours);
BENCHMARK(BM_SPECK64_128_CBC_16K_ref);
BENCHMARK(BM_SPECK64_128_OFB_16K_ours);
BENCHMARK(BM_SPECK64_128_OFB_16K_ref);

// ---- the modes whose blocks are independent --------------------------------

enum class Run { ecb_encrypt, ecb_decrypt, cbc_decrypt };

template <unsigned N, unsigned M, Run R>
void run_ours(benchmark::State &state) {
  // The size comes from the benchmark argument, 16384 or 1 MiB for the paired runs.
  const auto size = static_cast<std::size_t>(state.range(0));
  // Rounded to whole blocks as in mode_ours; iv is only read by CBC decryption.
  const Bytes key = filled(M * N / 8, 1), iv = filled(N / 4, 3), in = filled(size - size % (N / 4), 4);
  Bytes out(in.size());
  const auto len = static_cast<std::uint32_t>(in.size());
  for (auto _ : state) {
    int rc;
    // if constexpr keeps a single call in each instantiation; the ECB calls take no IV.
    if constexpr (R == Run::ecb_encrypt) rc = SPECK_ECB_EncryptBinaryBuffer_nopadd(in.data(), len, out.data(), key.data(), N, M);
    else if constexpr (R == Run::ecb_decrypt) rc = SPECK_ECB_DecryptBinaryBuffer_nopadd(in.data(), len, out.data(), key.data(), N, M);
    else rc = SPECK_CBC_DecryptBinaryBuffer_nopadd(in.data(), len, out.data(), key.data(), iv.data(), N, M);
    if (rc != 0) state.SkipWithError("SPECK failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

template <class Cipher, Run R>
void run_ref(benchmark::State &state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  // The key is 16 bytes for both Crypto++ ciphers, which are benchmarked here with 128-bit keys.
  const Bytes key = filled(16, 1), iv = filled(Cipher::BLOCKSIZE, 3), in = filled(size, 4);
  Bytes out(in.size());
  using Mode = std::conditional_t<R == Run::ecb_encrypt, typename CryptoPP::ECB_Mode<Cipher>::Encryption,
               std::conditional_t<R == Run::ecb_decrypt, typename CryptoPP::ECB_Mode<Cipher>::Decryption,
                                  typename CryptoPP::CBC_Mode<Cipher>::Decryption>>;
  // Mode is picked at compile time from R: ECB encryption, ECB decryption, otherwise CBC
  // decryption.
  Mode mode;
  for (auto _ : state) {
    // Keyed on each pass so the key schedule is timed; CBC also restarts from the same IV, while
    // ECB has none.
    if constexpr (R == Run::cbc_decrypt) mode.SetKeyWithIV(key.data(), key.size(), iv.data(), iv.size());
    else mode.SetKey(key.data(), key.size());
    mode.ProcessData(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_SPECK128_128_ECBEnc_ours(benchmark::State &s) { run_ours<64, 2, Run::ecb_encrypt>(s); }
void BM_SPECK128_128_ECBEnc_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK128, Run::ecb_encrypt>(s); }
void BM_SPECK128_128_ECBDec_ours(benchmark::State &s) { run_ours<64, 2, Run::ecb_decrypt>(s); }
void BM_SPECK128_128_ECBDec_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK128, Run::ecb_decrypt>(s); }
void BM_SPECK128_128_CBCDec_ours(benchmark::State &s) { run_ours<64, 2, Run::cbc_decrypt>(s); }
void BM_SPECK128_128_CBCDec_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK128, Run::cbc_decrypt>(s); }
void BM_SPECK64_128_ECBEnc_ours(benchmark::State &s) { run_ours<32, 4, Run::ecb_encrypt>(s); }
void BM_SPECK64_128_ECBEnc_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK64, Run::ecb_encrypt>(s); }
void BM_SPECK64_128_ECBDec_ours(benchmark::State &s) { run_ours<32, 4, Run::ecb_decrypt>(s); }
void BM_SPECK64_128_ECBDec_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK64, Run::ecb_decrypt>(s); }
void BM_SPECK64_128_CBCDec_ours(benchmark::State &s) { run_ours<32, 4, Run::cbc_decrypt>(s); }
void BM_SPECK64_128_CBCDec_ref(benchmark::State &s) { run_ref<CryptoPP::SPECK64, Run::cbc_decrypt>(s); }
// Appended to a registration, runs it at 16384 bytes and at 1 << 20 = 1048576 bytes.
#define ZB_SIZES ->Arg(16384)->Arg(1 << 20)
BENCHMARK(BM_SPECK128_128_ECBEnc_ours) ZB_SIZES;
BENCHMARK(BM_SPECK128_128_ECBEnc_ref) ZB_SIZES;
BENCHMARK(BM_SPECK128_128_ECBDec_ours) ZB_SIZES;
BENCHMARK(BM_SPECK128_128_ECBDec_ref) ZB_SIZES;
BENCHMARK(BM_SPECK128_128_CBCDec_ours) ZB_SIZES;
BENCHMARK(BM_SPECK128_128_CBCDec_ref) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_ECBEnc_ours) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_ECBEnc_ref) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_ECBDec_ours) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_ECBDec_ref) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_CBCDec_ours) ZB_SIZES;
BENCHMARK(BM_SPECK64_128_CBCDec_ref) ZB_SIZES;

// The word sizes no mainstream library has: ours alone.
BENCHMARK(block_ours<16, 4>)->Name("BM_SPECK32_64_Block");
// Template instantiations are registered directly, with Name labelling them in the same scheme as
// the paired benchmarks; 24-bit words with M=4 give a 6-byte block and a 12-byte key.
BENCHMARK(block_ours<24, 4>)->Name("BM_SPECK48_96_Block");
BENCHMARK(block_ours<48, 3>)->Name("BM_SPECK96_144_Block");
BENCHMARK(block_ours<64, 4>)->Name("BM_SPECK128_256_Block");
BENCHMARK(mode_ours<16, 4, false>)->Name("BM_SPECK32_64_CBC_16K");
BENCHMARK(mode_ours<16, 4, true>)->Name("BM_SPECK32_64_OFB_16K");
BENCHMARK(mode_ours<24, 4, false>)->Name("BM_SPECK48_96_CBC_16K");
BENCHMARK(mode_ours<24, 4, true>)->Name("BM_SPECK48_96_OFB_16K");
BENCHMARK(mode_ours<48, 3, false>)->Name("BM_SPECK96_144_CBC_16K");
BENCHMARK(mode_ours<48, 3, true>)->Name("BM_SPECK96_144_OFB_16K");
// These word sizes run at 16 KiB only.
BENCHMARK(run_ours<16, 4, Run::ecb_encrypt>)->Name("BM_SPECK32_64_ECBEnc")->Arg(16384);
BENCHMARK(run_ours<16, 4, Run::cbc_decrypt>)->Name("BM_SPECK32_64_CBCDec")->Arg(16384);
BENCHMARK(run_ours<24, 4, Run::ecb_encrypt>)->Name("BM_SPECK48_96_ECBEnc")->Arg(16384);
BENCHMARK(run_ours<24, 4, Run::cbc_decrypt>)->Name("BM_SPECK48_96_CBCDec")->Arg(16384);
BENCHMARK(run_ours<48, 3, Run::ecb_encrypt>)->Name("BM_SPECK96_144_ECBEnc")->Arg(16384);
BENCHMARK(run_ours<48, 3, Run::cbc_decrypt>)->Name("BM_SPECK96_144_CBCDec")->Arg(16384);

// ---- file form against buffer form, 256 MiB -------------------------------

constexpr std::size_t k256M = std::size_t{256} << 20;

// Times the file-to-file entry point over 256 MiB, 268435456 bytes, a length that still fits the
// uint32_t of the buffer form.
void BM_SPECK128_128_CBC_256MiB_FileVsBuffer_ours(benchmark::State &state) {
  // A function-local static, so the 256 MiB input file is written once, on first run, and reused
  // by every iteration.
  static const zb::ScratchFile file("bench_speck", filled(k256M, 5));
  const Bytes key = filled(16, 1), iv = filled(16, 3);
  for (auto _ : state) {
    // Key and IV match the buffer form's, so both sides perform the same encryption.
    if (SPECK_CBC_EncryptFile(file.in.c_str(), file.out.c_str(), key.data(), iv.data(), 64, 2) != 0)
      state.SkipWithError("file encryption failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k256M));
}

void BM_SPECK128_128_CBC_256MiB_FileVsBuffer_ref(benchmark::State &state) {
  const Bytes key = filled(16, 1), iv = filled(16, 3), in = filled(k256M, 5);
  // The padded form can produce more than its input, so the output buffer has one spare 16-byte
  // block.
  Bytes out(k256M + 16);
  // Receives the output length written by the padded call.
  std::uint32_t len = 0;
  for (auto _ : state) {
    if (SPECK_CBC_EncryptBinaryBuffer(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), &len, key.data(),
                                      iv.data(), 64, 2) != 0)
      state.SkipWithError("buffer encryption failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k256M));
}
// A fixed four iterations reported in milliseconds, since each pass covers 256 MiB.
BENCHMARK(BM_SPECK128_128_CBC_256MiB_FileVsBuffer_ours)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SPECK128_128_CBC_256MiB_FileVsBuffer_ref)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
