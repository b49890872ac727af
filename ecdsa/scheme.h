// The secret-handling cores of key generation and signing, apart from the
// random draws, so that the self-tests can run signing with a fixed nonce
// and the constant-time test can run both with the secrets marked.
#ifndef ZC_ECDSA_SCHEME_H
#define ZC_ECDSA_SCHEME_H

#include <cstddef>
#include <cstdint>

#include "ecdsa/curves.h"

namespace zc::ecdsa {

template <class C>
struct Scheme {
  static constexpr std::size_t L = C::L;
  static constexpr std::size_t N = C::N;
  using Limbs = std::array<Limb, N>;

  // e: the digest of the message taken last byte first, read as a
  // big-endian number (not yet reduced modulo n).
  static Limbs digest(const std::uint8_t *message, std::size_t size) noexcept;

  // Constant time in the candidate. The candidate's bits above the bit
  // length of n are cleared in place (a draw of L bytes then lands below
  // 2^bits(n), and one in [1, n-1] is as likely as ever). pub := the affine
  // public key of the candidate as two little-endian rows. Returns all ones
  // when the candidate is in [1, n-1], else 0 (pub is then meaningless).
  static Limb keypair(std::uint8_t candidate[L], std::uint8_t pub[2][L]) noexcept;

  // Constant time in privateKey and nonce: sig := (r, s) for the message
  // number e, as little-endian rows. The nonce's bits above the bit length
  // of n are cleared in place. Returns all ones when the nonce is in
  // [1, n-1] and r and s are not 0, else 0 (sig is then meaningless).
  static Limb sign(const Limbs &e, const std::uint8_t privateKey[L], std::uint8_t nonce[L],
                   std::uint8_t sig[2][L]) noexcept;
};

extern template struct Scheme<P256>;
extern template struct Scheme<P384>;
extern template struct Scheme<P521>;

}  // namespace zc::ecdsa

#endif
