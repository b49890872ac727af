// The HMAC verifications (SHA2_VerifyHMAC, SHA3_VerifyHMAC,
// SHA3_XOF_VerifyHMAC) on any key, message and candidate tag: a tag is
// accepted exactly when it equals the MAC OpenSSL computes (its HMAC for
// SHA-2 and SHA-3; the same construction over its SHAKE for the XOF form),
// the MAC functions give those bytes, and a tag that differs in one byte is
// refused.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "base/error_codes.h"
#include "fuzz_util.h"
#include "hash/sha2.h"
#include "hash/sha3.h"

namespace {

// OpenSSL reads a NULL key as "keep the previous key": give it an address.
const std::uint8_t *nonnull(const zf::Bytes &b) {
  static const std::uint8_t none = 0;
  return b.empty() ? &none : b.data();
}

// The HMAC construction over SHAKE with a 168-byte block and L-byte
// outputs; a key over 168 bytes is replaced by its first min(L, 168) SHAKE
// bytes.
zf::Bytes shake_hmac(const EVP_MD *md, const zf::Bytes &key, const zf::Bytes &msg, std::size_t L) {
  auto shake = [md](std::initializer_list<const zf::Bytes *> parts, std::size_t out_len) {
    zf::Bytes out(out_len);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    for (const zf::Bytes *p : parts) EVP_DigestUpdate(ctx, p->data(), p->size());
    if (out_len != 0) EVP_DigestFinalXOF(ctx, out.data(), out_len);
    EVP_MD_CTX_free(ctx);
    return out;
  };
  zf::Bytes k0(168, 0);
  if (key.size() > 168) {
    const zf::Bytes h = shake({&key}, L < 168 ? L : 168);
    std::copy(h.begin(), h.end(), k0.begin());
  } else {
    std::copy(key.begin(), key.end(), k0.begin());
  }
  zf::Bytes ipad(168), opad(168);
  for (std::size_t i = 0; i < 168; ++i) {
    ipad[i] = k0[i] ^ 0x36;
    opad[i] = k0[i] ^ 0x5c;
  }
  const zf::Bytes inner = shake({&ipad, &msg}, L);
  return shake({&opad, &inner}, L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zf::Reader in(data, size);
  const unsigned kind = in.byte() % 9;
  const std::uint32_t xof_bits = in.u16() % 4097;
  const zf::Bytes key = in.field(300);
  const zf::Bytes candidate = in.field(600);
  const std::uint8_t flip = in.byte();
  const zf::Bytes msg = in.rest();
  const std::uint8_t *key_p = key.empty() ? nullptr : key.data();
  const std::uint8_t *msg_p = msg.empty() ? nullptr : msg.data();
  const auto key_n = static_cast<std::uint32_t>(key.size());
  const auto msg_n = static_cast<std::uint32_t>(msg.size());

  static const int kSha2[] = {256, 384, 512};
  static const int kSha3[] = {224, 256, 384, 512};
  zf::Bytes want;
  std::int32_t bits, mismatch;
  std::function<std::int32_t(std::uint8_t *)> compute;
  std::function<std::int32_t(const std::uint8_t *)> verify;
  if (kind < 3) {
    bits = kSha2[kind];
    mismatch = ZC_ERR_SHA2_HMAC_MISMATCH;
    const EVP_MD *md = bits == 256 ? EVP_sha256() : bits == 384 ? EVP_sha384() : EVP_sha512();
    want.resize(static_cast<std::size_t>(bits / 8));
    unsigned len = 0;
    HMAC(md, nonnull(key), static_cast<int>(key.size()), nonnull(msg), msg.size(), want.data(), &len);
    compute = [&](std::uint8_t *out) { return SHA2_HMAC(msg_p, msg_n, key_p, key_n, bits, out); };
    verify = [&](const std::uint8_t *tag) { return SHA2_VerifyHMAC(msg_p, msg_n, key_p, key_n, bits, tag); };
  } else if (kind < 7) {
    bits = kSha3[kind - 3];
    mismatch = ZC_ERR_SHA3_HMAC_MISMATCH;
    const EVP_MD *md = bits == 224   ? EVP_sha3_224()
                       : bits == 256 ? EVP_sha3_256()
                       : bits == 384 ? EVP_sha3_384()
                                     : EVP_sha3_512();
    want.resize(static_cast<std::size_t>(bits / 8));
    unsigned len = 0;
    HMAC(md, nonnull(key), static_cast<int>(key.size()), nonnull(msg), msg.size(), want.data(), &len);
    compute = [&](std::uint8_t *out) { return SHA3_HMAC(msg_p, msg_n, key_p, key_n, bits, out); };
    verify = [&](const std::uint8_t *tag) { return SHA3_VerifyHMAC(msg_p, msg_n, key_p, key_n, bits, tag); };
  } else {
    bits = static_cast<std::int32_t>(xof_bits);
    mismatch = ZC_ERR_SHA3_HMAC_MISMATCH;
    const std::int32_t version = kind == 7 ? 256 : 512;
    want = shake_hmac(kind == 7 ? EVP_shake128() : EVP_shake256(), key, msg, static_cast<std::size_t>(bits / 8));
    compute = [&, version](std::uint8_t *out) { return SHA3_XOF_HMAC(msg_p, msg_n, key_p, key_n, bits, version, out); };
    verify = [&, version](const std::uint8_t *tag) {
      return SHA3_XOF_VerifyHMAC(msg_p, msg_n, key_p, key_n, bits, version, tag);
    };
  }
  const std::size_t L = want.size();

  zf::Exact mac(L);
  FUZZ_CHECK(compute(mac.data()) == 0);
  FUZZ_CHECK(mac.same(want.data(), L));

  // The right tag passes (an empty one never does), one wrong byte fails.
  zf::Exact right(want.data(), L);
  FUZZ_CHECK(verify(right.data()) == (L == 0 ? mismatch : 0));
  if (L != 0) {
    zf::Exact wrong(want.data(), L);
    wrong.data()[flip % L] ^= static_cast<std::uint8_t>(1u << (flip % 8));
    FUZZ_CHECK(verify(wrong.data()) == mismatch);
  }
  // The fuzzer's own candidate, read over L bytes.
  if (candidate.size() >= L) {
    zf::Exact tag(candidate.data(), L);
    const bool equal = L != 0 && std::memcmp(candidate.data(), want.data(), L) == 0;
    FUZZ_CHECK(verify(tag.data()) == (equal ? 0 : mismatch));
  }
  return 0;
}
