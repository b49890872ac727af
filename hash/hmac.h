// HMAC (RFC 2104, FIPS 198-1) over a running hash state, keyed once (C++
// only). The one HMAC of the toolkit: SHA2_HMAC, the SHA-3 and SHAKE HMACs,
// PBKDF2 and HKDF all compute through it.
//
// The key is prepared once and the hash states after the inner and the
// outer key pad are kept; every MAC then starts from them, so PBKDF2's
// millions of MACs under one passphrase never re-key, and nothing is
// allocated or wiped per MAC.
#ifndef ZC_HASH_HMAC_H
#define ZC_HASH_HMAC_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/secure.h"

namespace zc {

// H is a running hash state (zc::sha2::Hasher, zc::keccak::Hash) that gives
//   block_size()   the HMAC block B, at most Hmac<H>::kMaxBlock bytes;
//   digest_size()  the output length L;
//   update(p, n);
//   digest_of(p, n, out, out_len, scratch): the first out_len bytes (at most
//                  L) of the digest of what it has absorbed followed by
//                  p[0..n), leaving itself unchanged; p is read whole before
//                  out is written;
//   a Scratch type for digest_of, wiped when it goes.
template <class H>
class Hmac {
 public:
  static constexpr std::size_t kMaxBlock = 200;

  // Keys the MAC over `fresh`, a state that has absorbed nothing. A key
  // longer than B is replaced by the first min(L, B) bytes of its hash; the
  // key is then padded with zeros to B bytes.
  Hmac(const H &fresh, const void *key, std::size_t key_len) noexcept : ikey_(fresh), okey_(fresh) {
    const std::size_t B = fresh.block_size();
    std::uint8_t k[2 * kMaxBlock];  // K0, then the pad right behind it
    std::uint8_t *const k0 = k, *const pad = k + B;
    std::memset(k0, 0, B);
    if (key_len > B)
      fresh.digest_of(key, key_len, k0, std::min(fresh.digest_size(), B), scratch_);
    else if (key_len != 0)
      std::memcpy(k0, key, key_len);
    for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x36);
    ikey_.update(pad, B);
    for (std::size_t i = 0; i < B; ++i) pad[i] = static_cast<std::uint8_t>(k0[i] ^ 0x5c);
    okey_.update(pad, B);
    secure_wipe(k, 2 * B);
  }

  // The MAC length L in bytes.
  std::size_t size() const noexcept { return ikey_.digest_size(); }

  // Writes HMAC(key, msg[0..n)), size() bytes, to out. The keyed states are
  // left as they were, so one object serves any number of messages. out may
  // overlap msg: the message is read whole first.
  void mac(const void *msg, std::size_t n, std::uint8_t *out) noexcept {
    const std::size_t L = size();
    // The inner digest goes into out, from where the outer hash reads it.
    ikey_.digest_of(msg, n, out, L, scratch_);
    okey_.digest_of(out, L, out, L, scratch_);
  }

  // PBKDF2's inner loop: count times u = HMAC(key, u) on the size() bytes
  // at u, each new u XORed into the size() bytes at t. A hash with a chain
  // of its own (SHA-2: two compressions per round, no padding rewritten)
  // runs it; any other goes through mac().
  void chain(std::uint8_t *u, std::uint8_t *t, std::uint32_t count) noexcept {
    if constexpr (requires { ikey_.mac_chain(okey_, u, t, count, scratch_); }) {
      ikey_.mac_chain(okey_, u, t, count, scratch_);
    } else {
      const std::size_t L = size();
      for (std::uint32_t c = 0; c < count; ++c) {
        mac(u, L, u);
        for (std::size_t k = 0; k < L; ++k) t[k] ^= u[k];
      }
    }
  }

  enum class Verdict { match, mismatch, no_memory };

  // Recomputes the MAC of msg and compares it with the size() bytes at
  // expected, in time that depends on the lengths only. A MAC longer than
  // the stack buffer is computed into a heap block (no_memory when there is
  // none to be had).
  Verdict verify(const void *msg, std::size_t n, const std::uint8_t *expected) noexcept {
    const std::size_t L = size();
    std::uint8_t local[kMaxBlock];
    if (L <= sizeof local) {
      mac(msg, n, local);
      bool same = ct_equal(local, expected, L);
      secure_wipe(local, L);
      // The verdict is what the caller learns: from here it may be branched on.
      ct_declassify(&same, sizeof same);
      return same ? Verdict::match : Verdict::mismatch;
    }
    WipedBuffer heap(L);
    if (!heap.ok()) return Verdict::no_memory;
    mac(msg, n, heap.data());
    bool same = ct_equal(heap.data(), expected, L);
    ct_declassify(&same, sizeof same);
    return same ? Verdict::match : Verdict::mismatch;
  }

 private:
  H ikey_, okey_;  // after (K0 ^ ipad) and after (K0 ^ opad)
  typename H::Scratch scratch_;
};

}  // namespace zc

#endif
