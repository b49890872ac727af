// Key generation and signing on the three curves under Valgrind memcheck,
// with the private key and the nonce marked undefined: any branch or
// memory index that depends on them is reported. The random draws and the
// rejection of out-of-range candidates sit outside the cores run here;
// their results (accepted or not) and the public outputs are declassified
// before they are looked at.
#if __has_include("ct/ct.h")
#include "ct/ct.h"
#else
#include <valgrind/memcheck.h>
#define ZC_CT_SECRET(p, n) VALGRIND_MAKE_MEM_UNDEFINED((p), (n))
#define ZC_CT_PUBLIC(p, n) VALGRIND_MAKE_MEM_DEFINED((p), (n))
#endif

#include <cstdio>
#include <cstring>

#include "ecdsa/scheme.h"

namespace {

template <class C>
int run(const char *name) {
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
    ok = S::sign(e, key, nonce, sig);
    ZC_CT_PUBLIC(&ok, sizeof ok);
    ZC_CT_PUBLIC(sig, sizeof sig);
    if (ok == 0) ++failures;
    ZC_CT_PUBLIC(key, L);
    ZC_CT_PUBLIC(nonce, L);
  }
  if (failures != 0) std::fprintf(stderr, "%s: %d cores refused their inputs\n", name, failures);
  return failures;
}

}  // namespace

int main() {
  int failures = run<zc::ecdsa::P256>("P-256");
  failures += run<zc::ecdsa::P384>("P-384");
  failures += run<zc::ecdsa::P521>("P-521");
  return failures == 0 ? 0 : 1;
}
