/*
 * Loads the RSA fixture keys from PEM files, caches one per size, and wraps OpenSSL encryption,
 * decryption, signing and verification under four paddings. key() converts each loaded key into
 * fixed-width little-endian byte strings once, under a mutex. openssl_key goes the other way and
 * builds an EVP key from little-endian components. Each ossl_ helper makes a fresh context,
 * applies set_padding after the operation's init, and asks for the output length before writing.
 */
#include "rsa_test_util.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace rt {
namespace {

// Reads a named bignum and writes it little-endian, zero-padded to len bytes. For example, n of a
// 2048-bit key becomes 256 bytes. If the key lacks the parameter, the result is empty.
Bytes le_param(EVP_PKEY *key, const char *name, std::size_t len) {
  BIGNUM *bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
  Bytes out(len);
  BN_bn2lebinpad(bn, out.data(), static_cast<int>(len));
  BN_clear_free(bn);
  return out;
}

// The 1024-bit PEM lives in this suite's own data directory, and every other size in the shared
// test data directory.
std::string pem_path(unsigned bits) {
  if (bits == 1024) return std::string(ZC_RSA_TEST_DIR) + "/data/rsa1024.pem";
  return std::string(ZC_TEST_DATA_DIR) + "/rsa" + std::to_string(bits) + ".pem";
}

Key load(unsigned bits) {
  Key k;
  k.bits = bits;
  FILE *f = std::fopen(pem_path(bits).c_str(), "r");
  // EXPECT rather than ASSERT records the failure but still lets the caller get a Key with only
  // bits set.
  EXPECT_NE(f, nullptr) << pem_path(bits);
  if (f == nullptr) return k;
  EVP_PKEY *pkey = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  k.pkey.reset(pkey, EVP_PKEY_free);
  k.n = le_param(pkey, OSSL_PKEY_PARAM_RSA_N, bits / 8);
  // The public exponent is always padded to 32 bytes, whatever the modulus size.
  k.e = le_param(pkey, OSSL_PKEY_PARAM_RSA_E, 32);
  k.d = le_param(pkey, OSSL_PKEY_PARAM_RSA_D, bits / 8);
  // Each factor is half the modulus length: bits / 16, so 64 bytes for a 1024-bit key.
  k.p = le_param(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1, bits / 16);
  k.q = le_param(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2, bits / 16);
  return k;
}

struct CtxDeleter {
  void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

// Maps Pad to OpenSSL's mode. OAEP uses md for both the OAEP digest and MGF1, and PSS uses it for
// MGF1 along with salt_len. The none and v15 modes set only the mode.
bool set_padding(EVP_PKEY_CTX *c, Pad pad, const char *md, const Bytes &label, int salt_len) {
  int mode = pad == Pad::none ? RSA_NO_PADDING : pad == Pad::v15 ? RSA_PKCS1_PADDING
                                                : pad == Pad::oaep ? RSA_PKCS1_OAEP_PADDING
                                                                   : RSA_PKCS1_PSS_PADDING;
  if (EVP_PKEY_CTX_set_rsa_padding(c, mode) != 1) return false;
  if (pad == Pad::oaep) {
    const EVP_MD *m = EVP_get_digestbyname(md);
    if (EVP_PKEY_CTX_set_rsa_oaep_md(c, m) != 1 || EVP_PKEY_CTX_set_rsa_mgf1_md(c, m) != 1) return false;
    if (!label.empty()) {
      // The set0 call takes ownership of the buffer, so a duplicate is handed over instead of the
      // caller's vector.
      auto *copy = static_cast<unsigned char *>(OPENSSL_memdup(label.data(), label.size()));
      if (EVP_PKEY_CTX_set0_rsa_oaep_label(c, copy, static_cast<int>(label.size())) != 1) return false;
    }
  }
  if (pad == Pad::pss) {
    const EVP_MD *m = EVP_get_digestbyname(md);
    if (EVP_PKEY_CTX_set_rsa_mgf1_md(c, m) != 1 || EVP_PKEY_CTX_set_rsa_pss_saltlen(c, salt_len) != 1) return false;
  }
  return true;
}

}  // namespace

// The lock is held across load, so concurrent first requests for one size read the file once.
// References stay valid because std::map never relocates existing elements on insert.
const Key &key(unsigned bits) {
  static std::mutex mu;
  static std::map<unsigned, Key> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(bits);
  if (it == cache.end()) it = cache.emplace(bits, load(bits)).first;
  return it->second;
}

Bytes reversed(Bytes b) {
  std::reverse(b.begin(), b.end());
  return b;
}

Bytes random_bytes(std::size_t n) {
  Bytes b(n);
  // A zero length yields an empty vector without calling RAND_bytes.
  if (n != 0) RAND_bytes(b.data(), static_cast<int>(n));
  return b;
}

std::shared_ptr<EVP_PKEY> openssl_key(const Bytes &n, const Bytes &e, const Bytes &d, const Bytes &p, const Bytes &q) {
  OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
  auto bn = [](const Bytes &b) { return BN_lebin2bn(b.data(), static_cast<int>(b.size()), nullptr); };
  // p and q are optional. Null entries are not pushed, and BN_clear_free ignores null, so the
  // cleanup loop handles them.
  BIGNUM *bns[5] = {bn(n), bn(e), bn(d), p.empty() ? nullptr : bn(p), q.empty() ? nullptr : bn(q)};
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bns[0]);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, bns[1]);
  OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, bns[2]);
  if (bns[3]) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, bns[3]);
  if (bns[4]) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, bns[4]);
  OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX *c = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY *pkey = nullptr;
  EVP_PKEY_fromdata_init(c);
  EVP_PKEY_fromdata(c, &pkey, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(c);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  for (BIGNUM *b : bns) BN_clear_free(b);
  return std::shared_ptr<EVP_PKEY>(pkey, EVP_PKEY_free);
}

Bytes ossl_encrypt(EVP_PKEY *key, Pad pad, const Bytes &msg, const char *md, const Bytes &label) {
  Ctx c(EVP_PKEY_CTX_new(key, nullptr));
  if (EVP_PKEY_encrypt_init(c.get()) != 1 || !set_padding(c.get(), pad, md, label, 0)) return {};
  std::size_t len = 0;
  // With a null output, OpenSSL reports the maximum length. The second call then writes and stores
  // the actual length, hence the resize.
  if (EVP_PKEY_encrypt(c.get(), nullptr, &len, msg.data(), msg.size()) != 1) return {};
  Bytes out(len);
  if (EVP_PKEY_encrypt(c.get(), out.data(), &len, msg.data(), msg.size()) != 1) return {};
  out.resize(len);
  return out;
}

Bytes ossl_decrypt(EVP_PKEY *key, Pad pad, const Bytes &ct, bool &ok, const char *md, const Bytes &label) {
  // Cleared first so every early return reports failure.
  ok = false;
  Ctx c(EVP_PKEY_CTX_new(key, nullptr));
  if (EVP_PKEY_decrypt_init(c.get()) != 1 || !set_padding(c.get(), pad, md, label, 0)) return {};
  std::size_t len = 0;
  if (EVP_PKEY_decrypt(c.get(), nullptr, &len, ct.data(), ct.size()) != 1) return {};
  Bytes out(len);
  if (EVP_PKEY_decrypt(c.get(), out.data(), &len, ct.data(), ct.size()) != 1) return {};
  out.resize(len);
  ok = true;
  return out;
}

Bytes ossl_sign(EVP_PKEY *key, Pad pad, const Bytes &msg, const char *md, int salt_len) {
  EVP_MD_CTX *m = EVP_MD_CTX_new();
  EVP_PKEY_CTX *pctx = nullptr;
  Bytes out;
  // Init stores in pctx a context owned by m, so padding is set on it and it is freed together
  // with m.
  if (EVP_DigestSignInit(m, &pctx, EVP_get_digestbyname(md), nullptr, key) == 1 &&
      set_padding(pctx, pad, md, {}, salt_len)) {
    std::size_t len = 0;
    EVP_DigestSign(m, nullptr, &len, msg.data(), msg.size());
    out.resize(len);
    if (EVP_DigestSign(m, out.data(), &len, msg.data(), msg.size()) != 1) out.clear();
  }
  EVP_MD_CTX_free(m);
  return out;
}

bool ossl_verify(EVP_PKEY *key, Pad pad, const Bytes &msg, const Bytes &sig, const char *md, int salt_len) {
  EVP_MD_CTX *m = EVP_MD_CTX_new();
  EVP_PKEY_CTX *pctx = nullptr;
  bool ok = EVP_DigestVerifyInit(m, &pctx, EVP_get_digestbyname(md), nullptr, key) == 1 &&
            set_padding(pctx, pad, md, {}, salt_len) &&
            EVP_DigestVerify(m, sig.data(), sig.size(), msg.data(), msg.size()) == 1;
  EVP_MD_CTX_free(m);
  return ok;
}

// Values 0, 1 and 2 select SHA1, SHA256 and SHA384. Any other value, such as 7, selects SHA512.
const char *md_name(std::uint32_t h) {
  switch (h) {
    case 0:
      return "SHA1";
    case 1:
      return "SHA256";
    case 2:
      return "SHA384";
    default:
      return "SHA512";
  }
}

}  // namespace rt
