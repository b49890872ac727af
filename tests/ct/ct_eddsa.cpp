// Key generation, signing and the secret-scalar point multiplication of both
// Edwards units under Valgrind memcheck, with the private key (and the
// scalars derived from it) marked undefined: any branch or memory index
// that depends on them is reported. Public outputs (keys, signatures,
// encoded points, codes) are declassified before they are looked at. The
// number functions a caller may sign with by hand run on the secret scalar
// too: S = r + h*a mod l (Mult, Add, Modulol), its signed digits (rBase32),
// a Montgomery product, a subtraction, an increment and a decrement.
//
// With --plant the same secret bytes also go through verification, which
// is variable time by design (it handles public data only): the harness
// must report that path, which shows it is watching.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ct.h"
#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

namespace {

int failures = 0;

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "ct_eddsa: %s failed\n", what);
    ++failures;
  }
}

// The public key of a secret private key: scalar, a*B, encoding.
template <std::size_t KEY, std::size_t W, std::size_t UW, class Point, class Params, class Base, class Encode,
          class Mult>
void keygen(const char *name, std::uint8_t (&sk)[KEY], std::uint8_t (&h)[KEY], uint32_t (&pub)[UW], Params params,
            Base base, Encode encode, Mult point) {
  uint32_t a[W], ua[UW];
  Point A, S;
  ZC_CT_SECRET(sk, KEY);
  int32_t e = params(sk, h, a);
  ZC_CT_PUBLIC(&e, sizeof e);
  check(e == 0, name);
  e = base(a, A);
  ZC_CT_PUBLIC(&e, sizeof e);
  check(e == 0, name);
  e = encode(A, ua);
  ZC_CT_PUBLIC(&e, sizeof e);
  ZC_CT_PUBLIC(ua, sizeof ua);  // the public key
  check(e == 0, name);
  std::memcpy(pub, ua, sizeof ua);
  // The secret scalar times a public point (the ECIES shared point).
  ZC_CT_PUBLIC(A, sizeof A);
  e = params(sk, h, a);
  ZC_CT_PUBLIC(&e, sizeof e);
  e = point(a, A, S);
  ZC_CT_PUBLIC(&e, sizeof e);
  check(e == 0, name);
  e = encode(S, ua);
  ZC_CT_PUBLIC(&e, sizeof e);
  ZC_CT_PUBLIC(ua, sizeof ua);
  ZC_CT_PUBLIC(sk, KEY);
  ZC_CT_PUBLIC(h, KEY);
  ZC_CT_PUBLIC(a, sizeof a);
}

// The number functions on the secret scalar a; only their codes become
// public. ops gives mult, add, modl, rbase, mont, sub, inc and dec over
// W-word numbers (mont the unit's Montgomery product modulo p).
template <std::size_t W, std::size_t D, class Ops>
void by_hand(const char *name, const uint32_t (&a)[W], Ops ops) {
  uint32_t s[W], t[W], h[W] = {};
  h[0] = 0x9E3779B9u;  // a public challenge below p
  h[5] = 0x7F4A7C15u;
  std::int32_t digits[D];
  std::memcpy(s, a, sizeof s);
  int32_t e[8];
  e[0] = ops.modl(s);                 // the scalar mod l, standing in for r too
  e[1] = ops.mult(h, s, t);           // h*a
  ops.add(t, s, t);                   // r + h*a
  e[2] = ops.modl(t);                 // S
  e[3] = ops.rbase(t, digits);        // S's digits for the base table
  e[4] = ops.mont(s, t, t);           // a*S/R mod p
  e[5] = ops.sub(t, s, t);            // refused or not: the code is told
  e[6] = ops.inc(t);
  e[7] = ops.dec(t);
  ZC_CT_PUBLIC(e, sizeof e);
  for (int i = 0; i < 5; ++i) check(e[i] == 0, name);
  ZC_CT_PUBLIC(t, sizeof t);
  ZC_CT_PUBLIC(s, sizeof s);
  ZC_CT_PUBLIC(digits, sizeof digits);
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  const std::uint8_t message[5] = {'h', 'e', 'l', 'l', 'o'};
  for (int round = 0; round < 2; ++round) {
    std::uint8_t sk4[57], h4[57], pk4[57], sig4[114];
    for (std::size_t i = 0; i < sizeof sk4; ++i) sk4[i] = static_cast<std::uint8_t>(0x3B * (i + 1) + 17 * round);
    uint32_t pub4[EDWARDS448_UNDERLINED_WORDS];
    keygen<57, EDWARDS448_WORDS, EDWARDS448_UNDERLINED_WORDS, ECpoint448>(
        "edwards448 keys", sk4, h4, pub4, GenerateSecretParametersFromk_edwards448, ScalarMultiplicationBase_edwards448,
        ECpoint448ToUnderlined_edwards448, ScalarMultiplicationPoint_edwards448);
    UnderlinedToChar_edwards448(pub4, pk4);
    {
      uint32_t a[EDWARDS448_WORDS];
      ZC_CT_SECRET(sk4, sizeof sk4);
      GenerateaFromk_edwards448(sk4, a);
      struct {
        int32_t (*mult)(const uint32_t *, const uint32_t *, uint32_t *) = Mult_edwards448;
        void (*add)(const uint32_t *, const uint32_t *, uint32_t *) = Add_edwards448;
        int32_t (*modl)(uint32_t *) = Modulol_edwards448;
        int32_t rbase(const uint32_t *r, int32_t *d) { return rBase32_edwards448(r, d); }
        int32_t mont(const uint32_t *x, const uint32_t *y, uint32_t *r) {
          return Montgomery_edwards448(x, y, Modulo_Field448, r);
        }
        int32_t (*sub)(const uint32_t *, const uint32_t *, uint32_t *) = Subtraction_edwards448;
        int32_t (*inc)(uint32_t *) = Increment_edwards448;
        int32_t (*dec)(uint32_t *) = Decrement_edwards448;
      } ops448;
      by_hand<EDWARDS448_WORDS, EDWARDS448_DIGITS>("edwards448 numbers", a, ops448);
      ZC_CT_PUBLIC(sk4, sizeof sk4);
      ZC_CT_PUBLIC(a, sizeof a);
    }
    ZC_CT_SECRET(sk4, sizeof sk4);
    int32_t e = EdDSA_Curve448_Signature(message, sizeof message, sk4, pk4, sig4);
    ZC_CT_PUBLIC(&e, sizeof e);
    ZC_CT_PUBLIC(sig4, sizeof sig4);
    check(e == 0, "Ed448 signature");
    e = IsValidKey(pk4, sk4);
    ZC_CT_PUBLIC(&e, sizeof e);
    ZC_CT_PUBLIC(sk4, sizeof sk4);
    check(e == 1, "IsValidKey");

    std::uint8_t sk5[64], h5[64], pk5[64], sig5[128];
    for (std::size_t i = 0; i < sizeof sk5; ++i) sk5[i] = static_cast<std::uint8_t>(0xC5 * (i + 3) + 29 * round);
    uint32_t pub5[EDWARDS511187_UNDERLINED_WORDS];
    keygen<64, EDWARDS511187_WORDS, EDWARDS511187_UNDERLINED_WORDS, ECpoint511187>(
        "edwards511187 keys", sk5, h5, pub5, GenerateSecretParametersFromk_edwards511187,
        ScalarMultiplicationBase_edwards511187, ECpoint511187ToUnderlined_edwards511187,
        ScalarMultiplicationPoint_edwards511187);
    std::memcpy(pk5, pub5, sizeof pk5);  // any bytes: signing does not read them
    {
      uint32_t a[EDWARDS511187_WORDS];
      ZC_CT_SECRET(sk5, sizeof sk5);
      GenerateaFromk_edwards511187(sk5, a);
      struct {
        int32_t (*mult)(const uint32_t *, const uint32_t *, uint32_t *) = Mult_edwards511187;
        void (*add)(const uint32_t *, const uint32_t *, uint32_t *) = Add_edwards511187;
        int32_t (*modl)(uint32_t *) = Modulol_edwards511187;
        int32_t rbase(uint32_t *r, int32_t *d) { return rBase32_edwards511187(r, d); }
        int32_t mont(const uint32_t *x, const uint32_t *y, uint32_t *r) {
          return Montgomery_edwards511187(x, y, Modulo_Field511187, 0xA18A4473u, r);
        }
        int32_t (*sub)(const uint32_t *, const uint32_t *, uint32_t *) = Subtraction_edwards511187;
        int32_t (*inc)(uint32_t *) = Increment_edwards511187;
        int32_t (*dec)(uint32_t *) = Decrement_edwards511187;
      } ops511;
      by_hand<EDWARDS511187_WORDS, EDWARDS511187_DIGITS>("edwards511187 numbers", a, ops511);
      ZC_CT_PUBLIC(sk5, sizeof sk5);
      ZC_CT_PUBLIC(a, sizeof a);
    }
    ZC_CT_SECRET(sk5, sizeof sk5);
    e = EdDSA_Curve511187_Signature(message, sizeof message, sk5, pk5, sig5);
    ZC_CT_PUBLIC(&e, sizeof e);
    ZC_CT_PUBLIC(sig5, sizeof sig5);
    ZC_CT_PUBLIC(sk5, sizeof sk5);
    check(e == 0, "edwards511187 signature");
    if (plant) {
      ZC_CT_SECRET(sig5, sizeof sig5);
      e = EdDSA_Curve511187_Verification(message, sizeof message, pk5, sig5);
      ZC_CT_PUBLIC(&e, sizeof e);
    }
  }
  // Key generation itself: the key comes from the random device (defined
  // for memcheck), so this runs the path rather than checking it.
  std::uint8_t pk[64], sk[64];
  check(EdDSA_Curve511187_GenerateKeys(pk, sk) == 0, "edwards511187 key generation");
  check(EdDSA_Curve448_GenerateKeys(pk, sk) == 0, "Ed448 key generation");
  return failures == 0 ? 0 : 1;
}
