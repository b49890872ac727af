// The integer library against GMP on numbers read from the fuzzer's bytes:
// products, long division, modular reduction (classical and Barrett),
// exponentiation (plain and constant-time), gcd and inverse, shifts by any
// count (truncated to the record), and the rounding-up quotient. Every
// result must also keep the record's invariants (length within the record,
// no non-zero word at or above it).
#include <gmp.h>

#include "arith/limbmath.h"
#include "base/error_codes.h"
#include "fuzz_util.h"

namespace {

constexpr std::uint32_t kWords = INTBASE32_WORDS;

// A non-negative record of at most max_words words from the input (its
// stored length may exceed its significant one, as the library allows).
intbase32 number(zf::Reader &in, std::uint32_t max_words) {
  intbase32 a;
  std::memset(&a, 0, sizeof a);
  const std::uint32_t words = in.byte() % (max_words + 1);
  const zf::Bytes b = in.take(4 * words);
  for (std::size_t i = 0; i < b.size(); ++i) a.tab[i / 4] |= static_cast<std::uint32_t>(b[i]) << (8 * (i % 4));
  a.length = words;
  return a;
}

class Z {
 public:
  Z() { mpz_init(z_); }
  explicit Z(const intbase32 &a) : Z() { set(a); }
  ~Z() { mpz_clear(z_); }
  Z(const Z &) = delete;
  Z &operator=(const Z &) = delete;
  void set(const intbase32 &a) {
    mpz_import(z_, a.length, -1, sizeof(std::uint32_t), 0, 0, a.tab);
    if (a.negative) mpz_neg(z_, z_);
  }
  mpz_t &get() { return z_; }
  mpz_ptr operator*() { return z_; }

 private:
  mpz_t z_;
};

// The record holds |value| (its sign flag is checked apart where it is
// specified) and keeps its invariants.
void expect_magnitude(const intbase32 &r, mpz_srcptr value) {
  FUZZ_CHECK(r.length <= kWords);
  for (std::uint32_t i = r.length; i < kWords; ++i) FUZZ_CHECK(r.tab[i] == 0);
  intbase32 positive = r;
  positive.negative = false;
  Z got(positive), abs_value;
  mpz_abs(*abs_value, value);
  FUZZ_CHECK(mpz_cmp(*got, *abs_value) == 0);
}

bool is_zero(const intbase32 &a) { return Reallength_intbase32(&a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  zf::Reader in(data, size);
  const unsigned op = in.byte() % 9;
  intbase32 r;
  switch (op) {
    case 0: {  // product, the factors' stored lengths summing to at most 272
      const intbase32 a = number(in, 136), b = number(in, 136);
      Mult_intbase32(&a, &b, &r);
      Z za(a), zb(b), want;
      mpz_mul(*want, *za, *zb);
      expect_magnitude(r, *want);
      break;
    }
    case 1: {  // long division
      const intbase32 x = number(in, 200), y = number(in, 100);
      intbase32 q;
      const std::int32_t rc = Integerdivision_intbase32(&x, &y, &q, &r);
      if (is_zero(y)) {
        FUZZ_CHECK(rc == ZC_ERR_DIVISION_BY_ZERO);
        break;
      }
      FUZZ_CHECK(rc == 0);
      Z zx(x), zy(y), wq, wr;
      mpz_fdiv_qr(*wq, *wr, *zx, *zy);
      expect_magnitude(q, *wq);
      expect_magnitude(r, *wr);
      break;
    }
    case 2: {  // classical modulo, the dividend of either sign
      intbase32 a = number(in, 200);
      const intbase32 b = number(in, 100);
      a.negative = (in.byte() & 1) != 0;
      const std::int32_t rc = ClassicalModulo_intbase32(&a, &b, &r);
      if (is_zero(b)) {
        FUZZ_CHECK(rc == ZC_ERR_DIVISION_BY_ZERO);
        break;
      }
      FUZZ_CHECK(rc == 0);
      Z za(a), zb(b), want;
      mpz_mod(*want, *za, *zb);  // in [0, b)
      expect_magnitude(r, *want);
      FUZZ_CHECK(!r.negative || is_zero(r));
      break;
    }
    case 3: {  // Barrett reduction of x below b^(2k+2)
      const intbase32 m = number(in, 100);
      intbase32 mu;
      const std::int32_t rc_mu = CalculmuBarrett_intbase32(&m, &mu);
      if (is_zero(m)) {
        FUZZ_CHECK(rc_mu != 0);
        break;
      }
      FUZZ_CHECK(rc_mu == 0);
      const std::uint32_t k = Reallength_intbase32(&m);
      const intbase32 x = number(in, 2 * k + 1);
      FUZZ_CHECK(BarrettReduction_intbase32(&x, &m, &mu, &r) == 0);
      Z zx(x), zm(m), want;
      mpz_mod(*want, *zx, *zm);
      expect_magnitude(r, *want);
      break;
    }
    case 4:
    case 5: {  // ExpMod (4) and ExpModAlw (5) with a base below the modulus
      const intbase32 m = number(in, 32);
      intbase32 a = number(in, 32);
      const intbase32 e = number(in, 8);
      Z zm(m), za(a), ze(e), want;
      if (!is_zero(m)) {
        mpz_mod(*za, *za, *zm);
        std::memset(&a, 0, sizeof a);
        std::size_t count = 0;
        mpz_export(a.tab, &count, -1, sizeof(std::uint32_t), 0, 0, *za);
        a.length = static_cast<std::uint32_t>(count);
      }
      const std::int32_t rc = op == 4 ? ExpMod_intbase32(&a, &e, &m, &r) : ExpModAlw_intbase32(&a, &e, &m, &r);
      if (is_zero(m)) {
        FUZZ_CHECK(rc == ZC_ERR_MODULUS_ZERO);
        break;
      }
      FUZZ_CHECK(rc == 0);
      // The shortcuts answer first: exponent 0 gives 1 and base 1 gives 1,
      // whatever the modulus.
      if (is_zero(e) || mpz_cmp_ui(*za, 1) == 0) {
        mpz_set_ui(*want, 1);
      } else {
        mpz_powm(*want, *za, *ze, *zm);
      }
      expect_magnitude(r, *want);
      FUZZ_CHECK(!r.negative);
      break;
    }
    case 6: {  // gcd, extended gcd and inverse
      const intbase32 a = number(in, 64), b = number(in, 64);
      Z za(a), zb(b), g;
      mpz_gcd(*g, *za, *zb);
      FUZZ_CHECK(PGCD_intbase32(&a, &b, &r) == 0);
      expect_magnitude(r, *g);
      intbase32 gcd, u, v;
      FUZZ_CHECK(EuclideEtendu_intbase32(&a, &b, &gcd, &u, &v) == 0);
      expect_magnitude(gcd, *g);
      Z zu(u), zv(v), sum, t;
      mpz_mul(*sum, *za, *zu);
      mpz_mul(*t, *zb, *zv);
      mpz_add(*sum, *sum, *t);
      FUZZ_CHECK(mpz_cmp(*sum, *g) == 0);
      if (!is_zero(b)) {
        std::memset(&r, 0x77, sizeof r);
        const intbase32 before = r;
        const std::int32_t rc = InverseModulo_intbase32(&a, &b, &r);
        if (mpz_cmp_ui(*g, 1) == 0) {
          FUZZ_CHECK(rc == 0);
          Z inv;
          if (mpz_cmp_ui(*zb, 1) != 0) mpz_invert(*inv, *za, *zb);  // in [0, b); 0 modulo 1
          expect_magnitude(r, *inv);
        } else {
          FUZZ_CHECK(rc == ZC_ERR_NOT_INVERTIBLE);
          FUZZ_CHECK(std::memcmp(&r, &before, sizeof r) == 0);
        }
      }
      break;
    }
    case 7: {  // shifts by any count, truncated to the record
      intbase32 a = number(in, kWords);
      const std::uint32_t bits = in.u16() | static_cast<std::uint32_t>(in.byte() & 1) << 16;
      Z za(a), want, cap;
      mpz_ui_pow_ui(*cap, 2, 32 * kWords);
      intbase32 up = a;
      Rightshiftnbit_intbase32(&up, bits);
      mpz_mul_2exp(*want, *za, bits);
      mpz_mod(*want, *want, *cap);
      expect_magnitude(up, *want);
      intbase32 down = a;
      Leftshiftnbit_intbase32(&down, bits);
      mpz_fdiv_q_2exp(*want, *za, bits);
      expect_magnitude(down, *want);
      intbase32 words_up = a, words_down = a;
      const std::uint32_t nwords = bits % 600;
      Rightshiftbase_intbase32(&words_up, nwords);
      mpz_mul_2exp(*want, *za, 32 * nwords);
      mpz_mod(*want, *want, *cap);
      expect_magnitude(words_up, *want);
      Leftshiftbase_intbase32(&words_down, nwords);
      mpz_fdiv_q_2exp(*want, *za, 32 * nwords);
      expect_magnitude(words_down, *want);
      break;
    }
    case 8: {  // rounding-up quotient
      const intbase32 a = number(in, 200), b = number(in, 100);
      const std::int32_t rc = QuotientwithUpperBound_intbase32(&a, &b, &r);
      if (is_zero(b)) {
        FUZZ_CHECK(rc == ZC_ERR_DIVISION_BY_ZERO);
        break;
      }
      FUZZ_CHECK(rc == 0);
      Z za(a), zb(b), want;
      mpz_cdiv_q(*want, *za, *zb);
      expect_magnitude(r, *want);
      break;
    }
  }
  return 0;
}
