// Modular exponentiation of the integer library: the shortcut table of each
// form, every form against GMP's mpz_powm on random operands (odd and even
// moduli up to 4288 bits, both record sizes), the always forms against the
// plain ones on every case, raw RSA with keys from `openssl genrsa` checked
// by `openssl pkeyutl`, and a 4096-bit exponentiation on a 64 KiB stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>

#include "arith/limbmath.h"
#include "limbmath_testing.h"
#include "support/cpu_paths.h"
#include "support/gmp_bridge.h"
#include "support/testutil.h"

namespace {

using lt::mag;
using lt::num;
using lt::pow2;
using lt::same;
using lt::show;

template <class R>
R junk() {
  R r;
  std::memset(&r, 0x3C, sizeof r);
  r.length = 2;
  r.negative = true;
  return r;
}

using ExpFn = int32_t (*)(const intbase32 *, const intbase32 *, const intbase32 *, intbase32 *);

struct Form {
  const char *name;
  ExpFn fn;
};

const Form kForms[] = {
    {"ExpMod", ExpMod_intbase32},
    {"ExpModOdd", ExpModOdd_intbase32},
    {"ExpModEven", ExpModEven_intbase32},
    {"ExpModAlw", ExpModAlw_intbase32},
    {"ExpModOddAlw", ExpModOddAlw_intbase32},
    {"ExpModEvenAlw", ExpModEvenAlw_intbase32},
};

// ---- Shortcuts and errors --------------------------------------------------

TEST(ExpMod, ShortcutsInEachFormsOrder) {
  // One row per case; `want` lists the code (< 0) or the value for ExpMod,
  // ExpModOdd, ExpModEven, ExpModAlw, ExpModOddAlw, ExpModEvenAlw.
  struct Row {
    const char *what;
    mpz_class a, e, m;
    long want[6];
  };
  const mpz_class long_base = pow2(32 * 4) + 5;  // 5 words against a one-word modulus
  const Row rows[] = {
      {"exp 0, mod 0: dispatchers refuse first", 5, 0, 0, {-8, 1, 1, -8, 1, 1}},
      {"exp 0, mod 1", 5, 0, 1, {1, 1, 1, 1, 1, 1}},
      {"mod 0", 7, 3, 0, {-8, -8, -8, -8, -8, -8}},
      {"base 0", 0, 5, 7, {0, 0, 0, 0, 0, 0}},
      {"base 1 before mod 1", 1, 5, 1, {1, 1, 1, 1, 1, 1}},
      {"exp 1", 5, 1, 3, {2, 2, 2, 2, 2, 2}},
      {"mod 1", 5, 7, 1, {0, 0, 0, 0, 0, 0}},
      {"even modulus", 2, 10, 4, {0, 0, 0, 0, 0, 0}},
      {"power-of-two modulus", 3, 5, 16, {3, 3, 3, 3, 3, 3}},
      {"odd forms on an even modulus", 7, 123, 1000, {343, 343, 343, 343, 343, 343}},
      // Exponent 1: the plain odd form reduces a base of any length, the
      // Barrett forms refuse one of 2k + 2 words.
      {"exp 1, long base",
       long_base,
       1,
       7,
       {long(mpz_class(long_base % 7).get_ui()), long(mpz_class(long_base % 7).get_ui()), -11, -11, -11, -11}},
      // A base of k + 1 words whose square has 2k + 2 words is too long for
      // the Barrett forms.
      {"base too long for Barrett", pow2(63), 3, 1000, {-11, -11, -11, -11, -11, -11}},
      // Moduli beyond 135 words have no Barrett constant.
      {"modulus of 136 words", 3, 5, pow2(32 * 135) + 1, {-11, -11, -11, -11, -11, -11}},
  };
  for (const Row &row : rows) {
    for (int f = 0; f < 6; ++f) {
      const intbase32 a = num<intbase32>(row.a), e = num<intbase32>(row.e), m = num<intbase32>(row.m);
      intbase32 res = junk<intbase32>();
      const intbase32 before = res;
      const int32_t code = kForms[f].fn(&a, &e, &m, &res);
      if (row.want[f] < 0) {
        EXPECT_EQ(code, row.want[f]) << row.what << ": " << kForms[f].name;
        EXPECT_TRUE(same(res, before)) << row.what << ": " << kForms[f].name;
      } else {
        EXPECT_EQ(code, 0) << row.what << ": " << kForms[f].name;
        EXPECT_EQ(mag(res), row.want[f]) << row.what << ": " << kForms[f].name;
        EXPECT_EQ(res.length, lt::word_count(mag(res))) << row.what << ": " << kForms[f].name;
        if (row.want[f] != 0) {
          EXPECT_FALSE(res.negative) << row.what << ": " << kForms[f].name;
        }
      }
    }
  }
}

TEST(ExpMod, ShortcutResultsAreWholeRecords) {
  // A result one is one word of value 1 with the sign clear; a zero is a
  // zero; high zero words of the exponent change nothing.
  const intbase32 a = num<intbase32>(12345), m = num<intbase32>(1000003), zero{};
  const intbase32 e_padded = lt::rec({77, 0, 0, 0}, 4);
  for (const Form &form : kForms) {
    intbase32 res = junk<intbase32>();
    ASSERT_EQ(form.fn(&a, &zero, &m, &res), 0);
    EXPECT_TRUE(same(res, num<intbase32>(1))) << form.name;
    res = junk<intbase32>();
    ASSERT_EQ(form.fn(&zero, &e_padded, &m, &res), 0);
    EXPECT_TRUE(same(res, num<intbase32>(0))) << form.name;
    ASSERT_EQ(form.fn(&a, &e_padded, &m, &res), 0);
    EXPECT_TRUE(same(res, num<intbase32>(778770))) << form.name;  // 12345^77 mod 1000003
  }
}

// ---- Against GMP -----------------------------------------------------------

template <class R>
class ExpModTest : public ::testing::Test {};
using Records = ::testing::Types<intbase32, intbase32ecc>;
TYPED_TEST_SUITE(ExpModTest, Records);

TYPED_TEST(ExpModTest, MatchesGmpAndAlwaysMatchesPlain) {
  using R = TypeParam;
  constexpr bool kWide = lt::kWords<R> == INTBASE32_WORDS;
  constexpr std::uint32_t kMaxK = kWide ? 134 : 30;
  zt::for_each_cpu_path([] {
    lt::Gen gen(kWide ? 41 : 42);
    for (int round = 0; round < 160; ++round) {
      // Modulus sizes mostly small, now and then up to the limit; odd and
      // even; exponents with high zero words now and then; bases below and
      // above the modulus, never longer than it.
      const std::uint32_t k = round % 16 == 0 ? kMaxK - gen.below(4) : 1 + gen.below(round % 3 == 0 ? kMaxK : 12);
      R m = gen.operand<R>(k);
      m.negative = false;
      m.tab[0] = (m.tab[0] & ~1u) | (round % 2);
      m.length = std::max<std::uint32_t>(m.length, 1);
      if (mag(m) < 2) m.tab[0] |= 2 | (round % 2);
      const std::uint32_t km = lt::word_count(mag(m));
      R a = gen.operand<R>(km), e = gen.operand<R>(round % 16 == 0 ? km : 1 + gen.below(6));
      a.negative = e.negative = false;
      mpz_class want;
      mpz_powm(want.get_mpz_t(), mag(a).get_mpz_t(), mag(e).get_mpz_t(), mag(m).get_mpz_t());
      if (mag(e) == 0) want = 1;  // GMP agrees, except for the modulus 1
      if (mag(a) == 1) want = 1;
      if (mag(e) == 0 || mag(a) == 0 || mag(a) == 1 || mag(e) == 1) continue;  // the shortcut table covers these
      const R expect = num<R>(want);
      // The dispatcher, and each form whatever the parity (the odd forms
      // compute an even modulus with the even form's method).
      using P = lt::Api<R>;
      for (auto fn : {P::ExpMod, P::ExpModOdd, P::ExpModEven}) {
        R res = junk<R>();
        ASSERT_EQ(fn(&a, &e, &m, &res), 0) << show(a) << " ^ " << show(e) << " mod " << show(m);
        ASSERT_TRUE(same(res, expect)) << show(a) << " ^ " << show(e) << " mod " << show(m);
      }
      // Output over each input.
      R a2 = a, e2 = e, m2 = m;
      R *out = round % 3 == 0 ? &a2 : round % 3 == 1 ? &e2 : &m2;
      ASSERT_EQ(P::ExpMod(&a2, &e2, &m2, out), 0);
      ASSERT_TRUE(same(*out, expect));
      if constexpr (kWide) {
        intbase32 plain, res;
        ASSERT_EQ(ExpMod_intbase32(&a, &e, &m, &plain), 0);
        for (auto fn : {ExpModAlw_intbase32, ExpModOddAlw_intbase32, ExpModEvenAlw_intbase32}) {
          res = junk<R>();
          ASSERT_EQ(fn(&a, &e, &m, &res), 0) << show(a) << " ^ " << show(e) << " mod " << show(m);
          ASSERT_TRUE(same(res, plain)) << show(a) << " ^ " << show(e) << " mod " << show(m);
        }
      }
    }
  });
}

TEST(ExpModAlw, MatchesPlainOnShortcutsAndEdges) {
  // The always forms against the plain ones on the cases the random test
  // skips: bases 0 and 1, exponents 0 and 1, moduli 1, 2 and powers of two
  // and of 2^32, bases at or above the modulus.
  const mpz_class bases[] = {0, 1, 2, 3, pow2(32), pow2(64) - 1};
  const mpz_class exps[] = {0, 1, 2, 3, 65537, pow2(64) - 1};
  const mpz_class mods[] = {1, 2, 3, 4, pow2(32), pow2(32) + 1, pow2(64), pow2(64) - 59, pow2(64) + 13};
  for (const auto &A : bases) {
    for (const auto &E : exps) {
      for (const auto &M : mods) {
        const intbase32 a = num<intbase32>(A), e = num<intbase32>(E), m = num<intbase32>(M);
        if (lt::word_count(A) > lt::word_count(M)) continue;
        intbase32 plain = junk<intbase32>(), alw = junk<intbase32>();
        const int32_t code = ExpMod_intbase32(&a, &e, &m, &plain);
        ASSERT_EQ(ExpModAlw_intbase32(&a, &e, &m, &alw), code) << A << " ^ " << E << " mod " << M;
        ASSERT_TRUE(same(alw, plain)) << A << " ^ " << E << " mod " << M;
        if (E == 0 || A <= 1) continue;
        mpz_class want;
        mpz_powm(want.get_mpz_t(), A.get_mpz_t(), E.get_mpz_t(), M.get_mpz_t());
        ASSERT_EQ(mag(plain), want) << A << " ^ " << E << " mod " << M;
      }
    }
  }
}

class ExpModPaths : public zt::CpuPathTest {};

TEST_P(ExpModPaths, AllOnesOperandsCarryThroughEveryLimb) {
  // Moduli just below a power of 2^64 and bases just below them fill every
  // limb with ones, so each row of the Montgomery product carries out of
  // its top limb; against GMP for every form.
  for (unsigned bits : {64u, 96u, 128u, 320u, 1024u}) {
    for (const mpz_class &M : {mpz_class(pow2(bits) - 1), mpz_class(pow2(bits) - 159), mpz_class(pow2(bits) - 2)}) {
      for (const mpz_class &A : {mpz_class(M - 1), mpz_class(M - 2), mpz_class(pow2(bits) - 1)}) {
        const mpz_class E = pow2(bits / 2) - 1;
        mpz_class want;
        mpz_powm(want.get_mpz_t(), A.get_mpz_t(), E.get_mpz_t(), M.get_mpz_t());
        const intbase32 a = num<intbase32>(A), e = num<intbase32>(E), m = num<intbase32>(M);
        for (const Form &form : kForms) {
          intbase32 res;
          ASSERT_EQ(form.fn(&a, &e, &m, &res), 0) << form.name << " " << bits;
          ASSERT_TRUE(same(res, num<intbase32>(want)))
              << form.name << " mod 2^" << bits << " - " << mpz_class(pow2(bits) - M);
        }
      }
    }
  }
}

ZT_INSTANTIATE_CPU_PATHS(ExpModPaths);

// ---- RSA with keys from openssl ---------------------------------------------

struct RsaKey {
  int bits;
  std::string pem;
  mpz_class n, e, d;
};

std::vector<RsaKey> rsa_keys() {
  std::vector<RsaKey> keys;
  for (const auto &block : zt::read_vectors(std::string(ZC_TEST_DATA_DIR) + "/rsa_keys.txt")) {
    keys.push_back({std::stoi(block.at("Bits")), std::string(ZC_TEST_DATA_DIR) + "/" + block.at("Pem"),
                    mpz_class(block.at("N"), 16), mpz_class(block.at("E"), 16), mpz_class(block.at("D"), 16)});
  }
  return keys;
}

TEST(ExpMod, RawRsaWithOpensslKeys) {
  const auto keys = rsa_keys();
  ASSERT_EQ(keys.size(), 3u);
  lt::Gen gen(51);
  zt::TempDir dir;
  for (const RsaKey &key : keys) {
    const std::size_t len = static_cast<std::size_t>(key.bits / 8);
    const intbase32 n = num<intbase32>(key.n), e = num<intbase32>(key.e), d = num<intbase32>(key.d);
    intbase32 m = gen.operand<intbase32>(static_cast<std::uint32_t>(key.bits / 32));
    m = num<intbase32>(mag(m) % key.n);
    // The private operation, checked by OpenSSL's raw decryption of m.
    const std::string in = dir.write("m.bin", zt::gmp::be_of(mag(m), len));
    const zt::Bytes ref = zt::unhex(zt::run("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:none -inkey " +
                                            zt::shell_quote(key.pem) + " -in " + zt::shell_quote(in) +
                                            " | od -An -v -tx1"));
    const mpz_class signature = zt::gmp::mpz_of_be(ref);
    zt::for_each_cpu_path([&] {
      intbase32 s, s_alw, back, back_alw;
      ASSERT_EQ(ExpMod_intbase32(&m, &d, &n, &s), 0);
      ASSERT_EQ(ExpModAlw_intbase32(&m, &d, &n, &s_alw), 0);
      EXPECT_EQ(mag(s), signature) << key.bits;
      EXPECT_TRUE(same(s_alw, s)) << key.bits;
      // The public operation takes it back.
      ASSERT_EQ(ExpMod_intbase32(&s, &e, &n, &back), 0);
      ASSERT_EQ(ExpModAlw_intbase32(&s, &e, &n, &back_alw), 0);
      EXPECT_TRUE(same(back, m)) << key.bits;
      EXPECT_TRUE(same(back_alw, m)) << key.bits;
    });
  }
}

// ---- Stack -----------------------------------------------------------------

struct StackRun {
  intbase32 a, e, m, plain, alw;
  int32_t plain_code = -1, alw_code = -1;
};

void *exponentiate(void *arg) {
  auto *run = static_cast<StackRun *>(arg);
  run->alw_code = ExpModAlw_intbase32(&run->a, &run->e, &run->m, &run->alw);
  run->plain_code = ExpMod_intbase32(&run->a, &run->e, &run->m, &run->plain);
  return nullptr;
}

TEST(ExpMod, FourKilobitExponentiationFitsA64KiBStack) {
#if ZT_ADDRESS_SANITIZER
  // AddressSanitizer surrounds every local array with red zones, several
  // times the plain frame sizes; give it room in proportion.
  constexpr std::size_t kStack = 16 * 64 * 1024;
#else
  constexpr std::size_t kStack = 64 * 1024;
#endif
  const RsaKey key = rsa_keys().back();
  ASSERT_EQ(key.bits, 4096);
  static StackRun run;  // the records stay off the small stack
  run.m = num<intbase32>(key.n);
  run.e = num<intbase32>(key.d);
  run.a = num<intbase32>(key.n - 12345);
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, exponentiate, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  mpz_class want;
  mpz_powm(want.get_mpz_t(), mag(run.a).get_mpz_t(), key.d.get_mpz_t(), key.n.get_mpz_t());
  EXPECT_EQ(run.alw_code, 0);
  EXPECT_EQ(run.plain_code, 0);
  EXPECT_EQ(mag(run.alw), want);
  EXPECT_EQ(mag(run.plain), want);
}

}  // namespace
