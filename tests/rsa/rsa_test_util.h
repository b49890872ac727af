// Shared fixtures of the RSA suites: the test keys in our byte order and in
// OpenSSL's, and OpenSSL as the reference implementation of the schemes.
#ifndef ZC_TESTS_RSA_TEST_UTIL_H
#define ZC_TESTS_RSA_TEST_UTIL_H

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "support/testutil.h"

namespace rt {

using zt::Bytes;

// A test key: n, e (32 bytes) and d in our little-endian layout, and the
// OpenSSL key it came from.
struct Key {
  unsigned bits = 0;
  Bytes n, e, d, p, q;  // little-endian; p and q k/2 bytes
  std::shared_ptr<EVP_PKEY> pkey;
  std::size_t k() const { return bits / 8; }
};

// The fixture keys of 1024, 2048, 3072 and 4096 bits (PEM files made by
// openssl genrsa).
const Key &key(unsigned bits);
inline const unsigned kSizes[] = {1024, 2048, 3072, 4096};

Bytes reversed(Bytes b);
Bytes random_bytes(std::size_t n);

// OpenSSL EVP key from our little-endian n, e, d (and p, q when given).
std::shared_ptr<EVP_PKEY> openssl_key(const Bytes &n, const Bytes &e, const Bytes &d, const Bytes &p = {},
                                      const Bytes &q = {});

// OpenSSL's schemes on big-endian octet strings (the RFC 8017 forms).
// md: "SHA1", "SHA256", "SHA384", "SHA512". Empty result on failure.
enum class Pad { none, v15, oaep, pss };
Bytes ossl_encrypt(EVP_PKEY *key, Pad pad, const Bytes &msg, const char *md = nullptr, const Bytes &label = {});
// Decryption: sets ok; returns the plaintext.
Bytes ossl_decrypt(EVP_PKEY *key, Pad pad, const Bytes &ct, bool &ok, const char *md = nullptr,
                   const Bytes &label = {});
Bytes ossl_sign(EVP_PKEY *key, Pad pad, const Bytes &msg, const char *md, int salt_len = 0);
bool ossl_verify(EVP_PKEY *key, Pad pad, const Bytes &msg, const Bytes &sig, const char *md, int salt_len = 0);

const char *md_name(std::uint32_t hashfunction);

// Key and prime-pair generation from probable primes, run again while a prime
// search gives up. A search gives up after 5 * b candidates for a b-bit prime
// (odd, so prime with chance about 2 / (b ln 2)): once in about
// e^(10 / ln 2) ~ 2^20.8 searches whatever b. Four attempts at a pair leave
// about 2^-79.
template <class Generate>
std::int32_t retry_prime_search(Generate generate) {
  std::int32_t rc = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    rc = generate();
    if (rc != ZC_ERR_RSA_PRIME_SEARCH) break;
  }
  return rc;
}

}  // namespace rt

#endif
