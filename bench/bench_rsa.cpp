// RSA against OpenSSL on the same keys (the PEM fixtures of tests/data and
// tests/rsa/data), one pair per speed aim:
//   - private exponentiation (full-length d) against BN_mod_exp_mont_consttime
//     and against OpenSSL's CRT private operation;
//   - public exponentiation (e = 65537) against OpenSSL's raw public operation;
//   - key generation (mean over 20 keys) against EVP key generation;
//   - PKCS #1 v1.5 and PSS signing and verification, OAEP encryption and
//     decryption with SHA-256 against EVP;
//   - signing and verifying 1 MiB against hashing it plus one operation.
// Ours include the per-call setup our entry points do (the Montgomery
// context is built on every call); OpenSSL's EVP calls reuse their key.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hash/sha2_hasher.h"
#include "rsa/modulock.h"
#include "rsa/rsa_internal.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One RSA key in two forms: the byte arrays feed our entry points, and the EVP key and BIGNUMs
// feed OpenSSL. Entries live in the cache inside key() for the whole run.
struct Key {
  unsigned bits = 0;
  // n and d are padded to bits/8 bytes and e to 32 bytes, least significant byte first.
  Bytes n, e, d;  // little-endian, ours
  EVP_PKEY *pkey = nullptr;
  // Kept from the parameter read so BN_mod_exp_mont_consttime can use them directly; le_param
  // hands ownership over through its keep argument.
  BIGNUM *bn_n = nullptr, *bn_d = nullptr;
};

// Reads one key parameter and writes it as len little-endian bytes, zero-padded at the top. With
// keep set, the BIGNUM goes to the caller; otherwise it is freed here.
Bytes le_param(EVP_PKEY *key, const char *name, std::size_t len, BIGNUM **keep = nullptr) {
  BIGNUM *bn = nullptr;
  EVP_PKEY_get_bn_param(key, name, &bn);
  Bytes out(len);
  BN_bn2lebinpad(bn, out.data(), static_cast<int>(len));
  if (keep)
    *keep = bn;
  else
    BN_free(bn);
  return out;
}

const Key &key(unsigned bits) {
  // Each size is read from its PEM file once and then cached. std::map keeps element addresses
  // stable, so references returned earlier stay valid after later insertions.
  static std::map<unsigned, Key> keys;
  auto it = keys.find(bits);
  if (it != keys.end()) return it->second;
  // The 1024-bit key comes from ZC_RSA_BENCH_DIR; every other size comes from ZC_BENCH_DATA_DIR as
  // rsa<bits>.pem, for example rsa3072.pem for 3072.
  const std::string path = bits == 1024 ? std::string(ZC_RSA_BENCH_DIR) + "/rsa1024.pem"
                                        : std::string(ZC_BENCH_DATA_DIR) + "/rsa" + std::to_string(bits) + ".pem";
  FILE *f = std::fopen(path.c_str(), "r");
  Key k;
  k.bits = bits;
  if (f != nullptr) {
    k.pkey = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
  }
  // A missing or unparsable file ends the whole run, since every benchmark of that size would have
  // no key.
  if (k.pkey == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  k.n = le_param(k.pkey, OSSL_PKEY_PARAM_RSA_N, bits / 8, &k.bn_n);
  k.e = le_param(k.pkey, OSSL_PKEY_PARAM_RSA_E, 32);
  k.d = le_param(k.pkey, OSSL_PKEY_PARAM_RSA_D, bits / 8, &k.bn_d);
  // The Key is moved into the map, and the returned reference points at the stored copy, not at
  // the local one.
  return keys.emplace(bits, std::move(k)).first->second;
}

Bytes message(std::size_t n) {
  Bytes m(n);
  // The same byte pattern as the EdDSA benchmarks: byte 0 is 7, byte 1 is 138 and byte 2 is 13.
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return m;
}

// ---- Exponentiation ----------------------------------------------------------

// Ours: the frame's private step, Montgomery context built per call and the
// constant-time power over the full length of d.
void BM_PrivateExp_ours(benchmark::State &state) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  using zc::rsa::Limb;
  // One limb per 64 bits of the modulus, so 2048 bits gives 32 limbs.
  const std::size_t n = k.bits / 64;
  std::vector<Limb> m(n), d(n), x(n), r(n);
  zc::rsa::limbs_from_le(m.data(), n, k.n.data(), k.n.size());
  zc::rsa::limbs_from_le(d.data(), n, k.d.data(), k.d.size());
  // One byte shorter than the modulus, so the top byte of x is zero and x stays below n.
  const Bytes xb = message(k.bits / 8 - 1);
  zc::rsa::limbs_from_le(x.data(), n, xb.data(), xb.size());
  for (auto _ : state) {
    // Built inside the loop, so the setup of the Montgomery constants is timed with every
    // exponentiation.
    zc::mont::Context ctx;
    ctx.init(m.data(), n);
    // The constant-time power runs over all n limbs of d, whatever its actual bit length.
    ctx.pow_ct(r.data(), x.data(), d.data(), n);
    benchmark::DoNotOptimize(r.data());
  }
}

void BM_PrivateExp_ref(benchmark::State &state) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  const Bytes xb = message(k.bits / 8 - 1);
  BIGNUM *x = BN_bin2bn(xb.data(), static_cast<int>(xb.size()), nullptr);
  BIGNUM *r = BN_new();
  BN_CTX *ctx = BN_CTX_new();
  for (auto _ : state) {
    // No Montgomery context is passed, so OpenSSL builds one on each call, which matches the
    // per-call setup on our side.
    BN_mod_exp_mont_consttime(r, x, k.bn_d, k.bn_n, ctx, nullptr);
    benchmark::DoNotOptimize(r);
  }
  BN_free(x);
  BN_free(r);
  BN_CTX_free(ctx);
}

// The same private step of ours against OpenSSL's CRT private operation.
void BM_PrivateVsCrt_ours(benchmark::State &state) { BM_PrivateExp_ours(state); }

// OpenSSL's raw operations through EVP with no padding.
void raw_op(benchmark::State &state, bool priv) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  const Bytes in = message(k.bits / 8 - 1);
  // The input goes after one leading zero byte in a modulus-length buffer: raw RSA without padding
  // takes exactly bits/8 bytes, and the zero keeps the value below n.
  Bytes padded(k.bits / 8, 0);
  std::copy(in.begin(), in.end(), padded.begin() + 1);
  Bytes out(k.bits / 8);
  EVP_PKEY_CTX *c = EVP_PKEY_CTX_new(k.pkey, nullptr);
  // One context per benchmark, initialised once with no padding, so only the raw operation itself
  // is timed.
  priv ? EVP_PKEY_decrypt_init(c) : EVP_PKEY_encrypt_init(c);
  EVP_PKEY_CTX_set_rsa_padding(c, RSA_NO_PADDING);
  for (auto _ : state) {
    std::size_t len = out.size();
    if (priv)
      EVP_PKEY_decrypt(c, out.data(), &len, padded.data(), padded.size());
    else
      EVP_PKEY_encrypt(c, out.data(), &len, padded.data(), padded.size());
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(c);
}

// Its name pairs it with BM_PrivateVsCrt_ours, so the ratio table compares our full-length
// exponentiation with OpenSSL's private decrypt.
void BM_PrivateVsCrt_ref(benchmark::State &state) { raw_op(state, true); }

void BM_PublicExp_ours(benchmark::State &state) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  using zc::rsa::Limb;
  const std::size_t n = k.bits / 64;
  // e is loaded from its 32 padded bytes into 4 limbs, and pow_vartime receives all 4, leading
  // zero limbs included.
  std::vector<Limb> m(n), e(4), x(n), r(n);
  zc::rsa::limbs_from_le(m.data(), n, k.n.data(), k.n.size());
  zc::rsa::limbs_from_le(e.data(), 4, k.e.data(), 32);
  const Bytes xb = message(k.bits / 8 - 1);
  zc::rsa::limbs_from_le(x.data(), n, xb.data(), xb.size());
  for (auto _ : state) {
    zc::mont::Context ctx;
    // The context is rebuilt every iteration, so the timed cost includes setup as well as the
    // short public power.
    ctx.init(m.data(), n);
    ctx.pow_vartime(r.data(), x.data(), e.data(), 4);
    benchmark::DoNotOptimize(r.data());
  }
}

void BM_PublicExp_ref(benchmark::State &state) { raw_op(state, false); }

// ---- Key generation ------------------------------------------------------------

void BM_KeyGen_ours(benchmark::State &state) {
  const unsigned bits = static_cast<unsigned>(state.range(0));
  const std::size_t k = bits / 8;
  // p, q and the CRT values each take half the modulus bytes, which is 128 bytes for a 2048-bit
  // key; e gets 32.
  Bytes n(k), e(32), d(k), p(k / 2), q(k / 2), dp(k / 2), dq(k / 2), qi(k / 2);
  for (auto _ : state) {
    // The return is not checked. Registration fixes 20 iterations, so the reported time is the
    // mean over 20 generated keys.
    RSA_GenerateKeysX509(bits, n.data(), e.data(), d.data(), p.data(), q.data(), dp.data(), dq.data(), qi.data());
    benchmark::DoNotOptimize(n.data());
  }
}

void BM_KeyGen_ref(benchmark::State &state) {
  const unsigned bits = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    // Context creation and setup sit inside the loop, so they count toward each of the 20 timed
    // keys.
    EVP_PKEY_CTX *c = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY_keygen_init(c);
    EVP_PKEY_CTX_set_rsa_keygen_bits(c, static_cast<int>(bits));
    EVP_PKEY *pkey = nullptr;
    EVP_PKEY_generate(c, &pkey);
    EVP_PKEY_free(pkey);
    EVP_PKEY_CTX_free(c);
  }
}

// ---- Schemes --------------------------------------------------------------------

enum Scheme { kV15Sign, kPssSign, kV15Verify, kPssVerify, kOaepEncrypt, kOaepDecrypt };

// Prepares inputs for all six schemes before timing, then times only the one s selects. msg_len
// defaults to 100 bytes, and the 1 MiB benchmarks raise it.
void scheme_ours(benchmark::State &state, Scheme s, std::size_t msg_len = 100) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  const Bytes msg = message(msg_len);
  const auto len = static_cast<uint32_t>(msg.size());
  Bytes sig(k.bits / 8), out(k.bits / 8 + 1);
  const auto *label = reinterpret_cast<const uint8_t *>("");
  // Valid v1.5 and PSS signatures and an OAEP ciphertext are made first, so the verify and decrypt
  // cases have correct input; the sign cases overwrite these buffers in place.
  RSA_v1_5Signature(msg.data(), len, sig.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256);
  Bytes pss(k.bits / 8), ct(k.bits / 8);
  RSA_PSSSignature(msg.data(), len, pss.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256, 32);
  // OAEP always encrypts a fixed 32-byte message, whatever msg_len is.
  const Bytes small = message(32);
  RSA_OAEPencryption(small.data(), 32, label, ct.data(), k.n.data(), k.e.data(), k.bits, false, SHA_256);
  for (auto _ : state) {
    int32_t rc = 0;
    switch (s) {
      case kV15Sign:
        rc = RSA_v1_5Signature(msg.data(), len, sig.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256);
        break;
      case kPssSign:
        rc = RSA_PSSSignature(msg.data(), len, pss.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256, 32);
        break;
      case kV15Verify:
        rc = RSA_v1_5Verification(msg.data(), len, sig.data(), k.n.data(), k.e.data(), k.bits, false, SHA_256);
        break;
      case kPssVerify:
        rc = RSA_PSSVerification(msg.data(), len, pss.data(), k.n.data(), k.e.data(), k.bits, false, SHA_256, 32);
        break;
      case kOaepEncrypt:
        rc = RSA_OAEPencryption(small.data(), 32, label, ct.data(), k.n.data(), k.e.data(), k.bits, false, SHA_256);
        break;
      case kOaepDecrypt:
        rc = RSA_OAEPdecryption(ct.data(), label, out.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256);
        break;
    }
    // Our calls return 0 on success, and any other value marks the run as failed.
    if (rc != 0) state.SkipWithError("operation failed");
    benchmark::DoNotOptimize(rc);
  }
}

// Mirrors scheme_ours through EVP with SHA-256 throughout, a 32-byte PSS salt and OAEP with
// SHA-256, on the key read from the PEM file.
void scheme_ref(benchmark::State &state, Scheme s, std::size_t msg_len = 100) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  const Bytes msg = message(msg_len);
  const Bytes small = message(32);
  const bool pss = s == kPssSign || s == kPssVerify;
  // Each call builds and frees its own digest context, so context setup is timed with every sign
  // or verify.
  auto sign = [&](Bytes &sig) {
    EVP_MD_CTX *m = EVP_MD_CTX_new();
    EVP_PKEY_CTX *p = nullptr;
    EVP_DigestSignInit(m, &p, EVP_sha256(), nullptr, k.pkey);
    if (pss) {
      // Padding and salt length go on the key context that EVP_DigestSignInit returns through p,
      // so they must follow that init.
      EVP_PKEY_CTX_set_rsa_padding(p, RSA_PKCS1_PSS_PADDING);
      EVP_PKEY_CTX_set_rsa_pss_saltlen(p, 32);
    }
    std::size_t len = sig.size();
    EVP_DigestSign(m, sig.data(), &len, msg.data(), msg.size());
    EVP_MD_CTX_free(m);
  };
  auto verify = [&](const Bytes &sig) {
    EVP_MD_CTX *m = EVP_MD_CTX_new();
    EVP_PKEY_CTX *p = nullptr;
    EVP_DigestVerifyInit(m, &p, EVP_sha256(), nullptr, k.pkey);
    if (pss) {
      EVP_PKEY_CTX_set_rsa_padding(p, RSA_PKCS1_PSS_PADDING);
      EVP_PKEY_CTX_set_rsa_pss_saltlen(p, 32);
    }
    // EVP_DigestVerify returns 1 only for a valid signature, and the loop treats any other value
    // as failure.
    const int ok = EVP_DigestVerify(m, sig.data(), sig.size(), msg.data(), msg.size());
    EVP_MD_CTX_free(m);
    return ok;
  };
  Bytes sig(k.bits / 8), ct(k.bits / 8), out(k.bits / 8);
  sign(sig);
  // The OAEP contexts are built once outside the loop, unlike the sign and verify contexts.
  EVP_PKEY_CTX *enc = EVP_PKEY_CTX_new(k.pkey, nullptr);
  EVP_PKEY_encrypt_init(enc);
  EVP_PKEY_CTX_set_rsa_padding(enc, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(enc, EVP_sha256());
  EVP_PKEY_CTX *dec = EVP_PKEY_CTX_new(k.pkey, nullptr);
  EVP_PKEY_decrypt_init(dec);
  EVP_PKEY_CTX_set_rsa_padding(dec, RSA_PKCS1_OAEP_PADDING);
  EVP_PKEY_CTX_set_rsa_oaep_md(dec, EVP_sha256());
  std::size_t clen = ct.size();
  // clen keeps the ciphertext length for the decrypt case, while the encrypt case writes to its
  // own len.
  EVP_PKEY_encrypt(enc, ct.data(), &clen, small.data(), small.size());
  for (auto _ : state) {
    std::size_t len = out.size();
    int ok = 1;
    switch (s) {
      case kV15Sign:
      case kPssSign:
        sign(sig);
        break;
      case kV15Verify:
      case kPssVerify:
        ok = verify(sig);
        break;
      case kOaepEncrypt:
        // Reset so EVP_PKEY_encrypt sees the full buffer size rather than the output length chosen
        // at the top of the iteration.
        len = ct.size();
        ok = EVP_PKEY_encrypt(enc, ct.data(), &len, small.data(), small.size());
        break;
      case kOaepDecrypt:
        ok = EVP_PKEY_decrypt(dec, out.data(), &len, ct.data(), clen);
        break;
    }
    // ok stays 1 in the sign cases, because the sign lambda returns nothing.
    if (ok != 1) state.SkipWithError("operation failed");
    benchmark::DoNotOptimize(out.data());
  }
  EVP_PKEY_CTX_free(enc);
  EVP_PKEY_CTX_free(dec);
}

void BM_V15Sign_ours(benchmark::State &s) { scheme_ours(s, kV15Sign); }
void BM_V15Sign_ref(benchmark::State &s) { scheme_ref(s, kV15Sign); }
void BM_PssSign_ours(benchmark::State &s) { scheme_ours(s, kPssSign); }
void BM_PssSign_ref(benchmark::State &s) { scheme_ref(s, kPssSign); }
void BM_V15Verify_ours(benchmark::State &s) { scheme_ours(s, kV15Verify); }
void BM_V15Verify_ref(benchmark::State &s) { scheme_ref(s, kV15Verify); }
void BM_PssVerify_ours(benchmark::State &s) { scheme_ours(s, kPssVerify); }
void BM_PssVerify_ref(benchmark::State &s) { scheme_ref(s, kPssVerify); }
void BM_OaepEncrypt_ours(benchmark::State &s) { scheme_ours(s, kOaepEncrypt); }
void BM_OaepEncrypt_ref(benchmark::State &s) { scheme_ref(s, kOaepEncrypt); }
void BM_OaepDecrypt_ours(benchmark::State &s) { scheme_ours(s, kOaepDecrypt); }
void BM_OaepDecrypt_ref(benchmark::State &s) { scheme_ref(s, kOaepDecrypt); }

// 1 MiB: ours signs (or verifies) the whole message; the reference is our
// own SHA-256 of 1 MiB plus the same operation on an empty message.
constexpr std::size_t kMiB = 1 << 20;
// Times our SHA-256 over 1 MiB plus one PSS operation on a zero-length message, approximating the
// 1 MiB scheme cost from its two parts.
void hash_plus(benchmark::State &state, Scheme s) {
  const Key &k = key(static_cast<unsigned>(state.range(0)));
  const Bytes big = message(kMiB), empty(1);
  Bytes sig(k.bits / 8);
  // Signs the zero-length message once before timing, so the verify case checks a valid signature.
  RSA_PSSSignature(empty.data(), 0, sig.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256, 32);
  std::uint8_t digest[32];
  for (auto _ : state) {
    // A new hasher is made each iteration, so its setup is timed with the hash.
    zc::sha2::Hasher h(zc::sha2::Algorithm::sha256);
    h.update_reversed(big.data(), big.size());
    h.final(digest);
    benchmark::DoNotOptimize(digest);
    // Neither call's result is checked or kept; only the digest goes to DoNotOptimize.
    if (s == kPssSign)
      RSA_PSSSignature(empty.data(), 0, sig.data(), k.n.data(), k.d.data(), k.bits, false, SHA_256, 32);
    else
      RSA_PSSVerification(empty.data(), 0, sig.data(), k.n.data(), k.e.data(), k.bits, false, SHA_256, 32);
  }
}
// Our side runs the full scheme on a 1 MiB message through msg_len.
void BM_PssSign1MiB_ours(benchmark::State &s) { scheme_ours(s, kPssSign, kMiB); }
void BM_PssSign1MiB_ref(benchmark::State &s) { hash_plus(s, kPssSign); }
void BM_PssVerify1MiB_ours(benchmark::State &s) { scheme_ours(s, kPssVerify, kMiB); }
void BM_PssVerify1MiB_ref(benchmark::State &s) { hash_plus(s, kPssVerify); }

}  // namespace

// Each size needs its PEM file; key() reads it on first use and serves later benchmarks from the
// cache.
BENCHMARK(BM_PrivateExp_ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivateExp_ref)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivateVsCrt_ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivateVsCrt_ref)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublicExp_ours)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublicExp_ref)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyGen_ours)->Arg(2048)->Arg(3072)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyGen_ref)->Arg(2048)->Arg(3072)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V15Sign_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V15Sign_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssSign_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssSign_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V15Verify_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_V15Verify_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PssVerify_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PssVerify_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OaepEncrypt_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OaepEncrypt_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OaepDecrypt_ours)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OaepDecrypt_ref)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);
// The 1 MiB pairs run at 2048 bits only.
BENCHMARK(BM_PssSign1MiB_ours)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssSign1MiB_ref)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssVerify1MiB_ours)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PssVerify1MiB_ref)->Arg(2048)->Unit(benchmark::kMillisecond);
