// Key generation and signing on the three curves under Valgrind memcheck,
// with the private key and the nonce marked undefined: any branch or
// memory index that depends on them is reported. The random draws and the
// rejection of out-of-range candidates sit outside the cores run here;
// their results (accepted or not) and the public outputs are declassified
// before they are looked at.
//
// --plant hands the same secret key and nonce to the verification's joint
// multiplication, variable time by design (its inputs are public): u1 and
// u2 then follow the secrets, and the harness must report the windows it
// picks by them.
#include <cstdio>
#include <cstring>

#include "ct.h"
#include "ecdsa/fast.h"
#include "ecdsa/scheme.h"

namespace {

template <std::size_t N>
std::array<zc::ecdsa::Limb, N> limbs_le(const std::uint8_t *b, std::size_t len) {
  std::array<zc::ecdsa::Limb, N> r{};
  for (std::size_t i = 0; i < len; ++i) r[i / 8] |= zc::ecdsa::Limb{b[i]} << (8 * (i % 8));
  return r;
}

// The planted leak: X = (e/key)·G + (nonce/key)·Q by the variable-time
// multiplication, with key and nonce secret.
template <class C>
void planted(const std::uint8_t *key, const std::uint8_t *nonce, const std::uint8_t (&pub)[2][C::L]) {
  using F = zc::ecdsa::Fast<C>;
  constexpr std::size_t L = C::L, N = C::N;
  auto e = limbs_le<N>(nonce, L);
  e[N - 1] = 0;  // below n
  const auto k = limbs_le<N>(key, L), r = limbs_le<N>(nonce, L);
  ZC_CT_PUBLIC(e.data(), sizeof e);
  int rc = F::verify(e, r, k, limbs_le<N>(pub[0], L), limbs_le<N>(pub[1], L));
  ZC_CT_PUBLIC(&rc, sizeof rc);
}

template <class C>
int run(const char *name, bool plant) {
  using S = zc::ecdsa::Scheme<C>;
  constexpr std::size_t L = C::L;
  int failures = 0;
  for (int round = 0; round < 2; ++round) {
    std::uint8_t key[L], nonce[L], pub[2][L], sig[2][L];
    for (std::size_t i = 0; i < L; ++i) {
      key[i] = static_cast<std::uint8_t>(0x3B * (i + 1) + 17 * round);
      nonce[i] = static_cast<std::uint8_t>(0xC5 * (i + 3) + 29 * round);
    }
    key[L - 1] = nonce[L - 1] = 0;  // below n on every curve

    ZC_CT_SECRET(key, L);
    zc::ecdsa::Limb ok = S::keypair(key, pub);
    ZC_CT_PUBLIC(&ok, sizeof ok);
    ZC_CT_PUBLIC(pub, sizeof pub);
    if (ok == 0) ++failures;

    const std::uint8_t message[3] = {'a', 'b', 'c'};
    const auto e = S::digest(message, sizeof message);
    ZC_CT_SECRET(key, L);
    ZC_CT_SECRET(nonce, L);
    if (plant) {
      planted<C>(key, nonce, pub);
    } else {
      ok = S::sign(e, key, nonce, sig);
      ZC_CT_PUBLIC(&ok, sizeof ok);
      ZC_CT_PUBLIC(sig, sizeof sig);
      if (ok == 0) ++failures;
    }
    ZC_CT_PUBLIC(key, L);
    ZC_CT_PUBLIC(nonce, L);
  }
  if (failures != 0) std::fprintf(stderr, "%s: %d cores refused their inputs\n", name, failures);
  return failures;
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  int failures = run<zc::ecdsa::P256>("P-256", plant);
  failures += run<zc::ecdsa::P384>("P-384", plant);
  failures += run<zc::ecdsa::P521>("P-521", plant);
  return failures == 0 ? 0 : 1;
}
