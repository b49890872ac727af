// Points on the word-level arithmetic: affine and Jacobian conversion,
// doubling, addition and subtraction, the signed binary scalar
// multiplication and the joint twin multiplication. Their Jacobian results
// are part of the interface, so every formula runs step by step as
// documented, over the modular operations of words.h.
//
// Mult_Point_ and Twin_Mult_Point_ branch on their scalars: they serve
// public scalars (verification by hand, the self-tests). Key generation
// and signing use the constant-time path of fast.h instead.
#include <cmath>

#include "ecdsa/primesign.h"
#include "ecdsa/words.h"

namespace zc::ecdsa {

namespace {

// Static point arithmetic for curve C over rows of W words, with affine points as two rows (x, y)
// and Jacobian points as three rows (X, Y, Z), where Z = 0 marks infinity; every field step goes
// through F, and a nonzero code from it returns at once.
template <class C>
struct Points {
  static constexpr std::size_t W = C::W;
  using F = ModOps<C, false>;
  using Row = Word[W];
  // add multiplies its final Y by this constant, which is the division by 2 in its formula.
  static constexpr Words<W> kHalf = half_constant<C>();

  static bool z_is_zero(const Row *S) noexcept { return is_zero<W>(S[2]); }
  // Infinity is written as (1, 1, 0), so it is never the all-zero triple that add uses as its
  // signal.
  static void set_infinity(Row *R) noexcept {
    for (std::size_t i = 0; i < W; ++i) {
      R[0][i] = C::one[i];
      R[1][i] = C::one[i];
      R[2][i] = 0;
    }
  }
  static void copy_point(const Row *S, Row *R) noexcept {
    for (std::size_t r = 0; r < 3; ++r) copy<W>(S[r], R[r]);
  }

  // Tests y² = x³ − 3x + b on an affine point, with the coefficient −3 applied as x³ − (x + x +
  // x); returns 1 or 0.
  static int on_curve(const Row *S) noexcept {
    // Errors are not reported: a failing step leaves its temporary as it was.
    Word t1[W] = {}, t2[W] = {}, t[W] = {}, u[W] = {};
    F::mul(S[0], S[0], t1);
    F::mul(t1, S[0], t1);
    F::add(S[0], S[0], t2);
    F::add(t2, S[0], t2);
    F::sub(t1, t2, t);
    F::add(t, C::b.data(), t);
    F::mul(S[1], S[1], u);
    return compare<W>(t, u) == 0 ? 1 : 0;
  }

  static void projectify(const Row *S, Row *R) noexcept {
    copy<W>(S[0], R[0]);
    copy<W>(S[1], R[1]);
    copy<W>(C::one.data(), R[2]);
  }

  // With l = 1/Z, gives x = X·l² and y = Y·l³; only two rows of R are written, and R is left
  // untouched on infinity or on any failing step.
  static int affinify(const Row *S, Row *R) noexcept {
    if (z_is_zero(S)) return ZC_ERR_ECDSA_AFFINIFY_INFINITY;
    Word l[W], l2[W], l3[W], x[W], y[W];
    int rc;
    if ((rc = F::inv(S[2], l)) != 0) return rc;
    if ((rc = F::mul(l, l, l2)) != 0) return rc;
    if ((rc = F::mul(l2, S[0], x)) != 0) return rc;
    if ((rc = F::mul(l2, l, l3)) != 0) return rc;
    if ((rc = F::mul(l3, S[1], y)) != 0) return rc;
    copy<W>(x, R[0]);
    copy<W>(y, R[1]);
    return 0;
  }

// Evaluates call once and returns its nonzero code, so a failing step leaves R unwritten in dbl
// and in add's general path.
#define ZC_STEP(call)      \
  do {                     \
    const int rc_ = call;  \
    if (rc_ != 0) return rc_; \
  } while (0)

  // Jacobian doubling for a = −3: M = 3(X − Z²)(X + Z²), Z3 = 2YZ, S = 4XY², X3 = M² − 2S, Y3 =
  // M(S − X3) − 8Y⁴. Inputs are copied first, so R may be S.
  static int dbl(const Row *S, Row *R) noexcept {
    Word T1[W], T2[W], T3[W], T4[W], T5[W];
    copy<W>(S[0], T1);
    copy<W>(S[1], T2);
    copy<W>(S[2], T3);
    if (is_zero<W>(T3)) {
      set_infinity(R);
      return 0;
    }
    ZC_STEP(F::mul(T3, T3, T4));
    ZC_STEP(F::sub(T1, T4, T5));
    ZC_STEP(F::add(T1, T4, T4));
    ZC_STEP(F::mul(T4, T5, T5));
    ZC_STEP(F::add(T5, T5, T4));
    ZC_STEP(F::add(T4, T5, T4));
    ZC_STEP(F::mul(T3, T2, T3));
    ZC_STEP(F::add(T3, T3, T3));
    ZC_STEP(F::mul(T2, T2, T2));
    ZC_STEP(F::mul(T1, T2, T5));
    ZC_STEP(F::add(T5, T5, T5));
    ZC_STEP(F::add(T5, T5, T5));
    ZC_STEP(F::mul(T4, T4, T1));
    ZC_STEP(F::sub(T1, T5, T1));
    ZC_STEP(F::sub(T1, T5, T1));
    ZC_STEP(F::mul(T2, T2, T2));
    ZC_STEP(F::add(T2, T2, T2));
    ZC_STEP(F::add(T2, T2, T2));
    ZC_STEP(F::add(T2, T2, T2));
    ZC_STEP(F::sub(T5, T1, T5));
    ZC_STEP(F::mul(T4, T5, T5));
    ZC_STEP(F::sub(T5, T2, T2));
    copy<W>(T1, R[0]);
    copy<W>(T2, R[1]);
    copy<W>(T3, R[2]);
    return 0;
  }

  // Jacobian addition with U1 = X_S·Z_T², U2 = X_T·Z_S², W = U1 − U2 (T4) and R = S1 − S2 (T5).
  // Infinity inputs are not handled here. All inputs are read before R is written, so R may be S
  // or T.
  static int add(const Row *S, const Row *T, Row *R) noexcept {
    Word T1[W], T2[W], T3[W], T4[W], T5[W], T6[W], T7[W];
    copy<W>(S[0], T1);
    copy<W>(S[1], T2);
    copy<W>(S[2], T3);
    copy<W>(T[0], T4);
    copy<W>(T[1], T5);
    // When T's Z is 1, as it is for the S that mult prepares, the scaling of S's coordinates by
    // powers of T's Z is skipped, and so is the extra factor at 375.
    const bool z1_not_one = compare<W>(T[2], C::one.data()) != 0;
    if (z1_not_one) {
      copy<W>(T[2], T6);
      ZC_STEP(F::mul(T6, T6, T7));
      ZC_STEP(F::mul(T1, T7, T1));
      ZC_STEP(F::mul(T6, T7, T7));
      ZC_STEP(F::mul(T2, T7, T2));
    }
    ZC_STEP(F::mul(T3, T3, T7));
    ZC_STEP(F::mul(T4, T7, T4));
    ZC_STEP(F::mul(T3, T7, T7));
    ZC_STEP(F::mul(T5, T7, T5));
    ZC_STEP(F::sub(T1, T4, T4));
    ZC_STEP(F::sub(T2, T5, T5));
    // Equal x: equal y means the points are equal and the formula degenerates, so the all-zero
    // signal is written; otherwise they are opposite and the sum is infinity.
    if (is_zero<W>(T4)) {
      if (is_zero<W>(T5)) {
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t i = 0; i < W; ++i) R[r][i] = 0;
      } else {
        set_infinity(R);
      }
      return 0;
    }
    // T1 becomes U1 + U2 and T2 becomes S1 + S2, built as 2U1 − W and 2S1 − R.
    ZC_STEP(F::add(T1, T1, T1));
    ZC_STEP(F::sub(T1, T4, T1));
    ZC_STEP(F::add(T2, T2, T2));
    ZC_STEP(F::sub(T2, T5, T2));
    if (z1_not_one) ZC_STEP(F::mul(T3, T6, T3));
    ZC_STEP(F::mul(T3, T4, T3));
    ZC_STEP(F::mul(T4, T4, T7));
    ZC_STEP(F::mul(T4, T7, T4));
    ZC_STEP(F::mul(T1, T7, T7));
    ZC_STEP(F::mul(T5, T5, T1));
    ZC_STEP(F::sub(T1, T7, T1));
    ZC_STEP(F::sub(T7, T1, T7));
    ZC_STEP(F::sub(T7, T1, T7));
    ZC_STEP(F::mul(T5, T7, T5));
    ZC_STEP(F::mul(T2, T4, T4));
    ZC_STEP(F::sub(T5, T4, T2));
    ZC_STEP(F::mul(T2, kHalf.data(), T2));
    copy<W>(T1, R[0]);
    copy<W>(T2, R[1]);
    copy<W>(T3, R[2]);
    return 0;
  }

  static bool is_signal(const Row *R) noexcept {
    return is_zero<W>(R[0]) && is_zero<W>(R[1]) && is_zero<W>(R[2]);
  }

  // Handles infinity operands and falls back to doubling when add signals equal points. keep is
  // needed because R may be the same array as S, and add has already zeroed it.
  static int full_add(const Row *S, const Row *T, Row *R) noexcept {
    if (z_is_zero(S)) {
      copy_point(T, R);
      return 0;
    }
    if (z_is_zero(T)) {
      copy_point(S, R);
      return 0;
    }
    Row keep[3];
    copy_point(S, keep);
    ZC_STEP(add(S, T, R));
    if (is_signal(R)) return dbl(keep, R);
    return 0;
  }

  // Adds S to −T, where −T has Y replaced by p − Y.
  static int full_sub(const Row *S, const Row *T, Row *R) noexcept {
    Row U[3];
    copy<W>(T[0], U[0]);
    copy<W>(T[2], U[2]);
    ZC_STEP(F::sub(C::p.data(), T[1], U[1]));
    return full_add(S, U, R);
  }

  // Signed binary multiplication by h = 3d. Starting from R = S, which covers h's top bit, each
  // lower bit i doubles R, then adds S where h has a 1 and d a 0, or subtracts S where h has a 0
  // and d a 1. Example: d = 3 gives h = 1001b, bits = 4; i = 2 doubles to 2S, and i = 1 doubles to
  // 4S and subtracts, giving 3S.
  static int mult(const Word *d, Row *S, Row *R) noexcept {
    if (compare<W>(d, C::p.data()) >= 0) return ZC_ERR_ECDSA_SCALAR_RANGE;
    if (is_zero<W>(d)) {
      set_infinity(R);
      return 0;
    }
    if (Equalone_UInt(d, W)) {
      copy_point(S, R);
      return 0;
    }
    // S at infinity has no affine form: d·S is the point at infinity.
    if (z_is_zero(S)) {
      set_infinity(R);
      return 0;
    }
    // S is rescaled in place to Z = 1, so the caller sees it changed, and the adds and subtracts
    // take add's cheaper path. d = 0, d = 1 and infinity return before this step.
    if (compare<W>(S[2], C::one.data()) != 0) {
      Row A[2] = {};
      affinify(S, A);  // Z is not 0: cannot fail
      projectify(A, S);
    }
    copy_point(S, R);
    // h = d + 2d over W + 1 words (d padded with a zero word); 3d < 2^(32W + 2).
    Word d1[W + 1], d2[W + 1], h[W + 2];
    copy<W>(d, d1);
    d1[W] = 0;
    Add_UInt(d, d, d2, W);
    Add_UInt(d1, d2, h, W + 1);
    const int bits = Numberbits_UInt(h, W + 1);
    Row U[3];
    // The loop stops at i = 1 because bit 0 of 3d always equals bit 0 of d, so that bit never
    // calls for an add or a subtract.
    for (int i = bits - 2; i >= 1; --i) {
      ZC_STEP(dbl(R, R));
      const int hb = Testbit_UInt(h, static_cast<std::uint32_t>(i));
      // h may run up to two bits past d's 32W bits, and d reads as 0 there.
      const int db = i < static_cast<int>(32 * W) ? Testbit_UInt(d, static_cast<std::uint32_t>(i)) : 0;
      if (hb == 1 && db == 0) {
        ZC_STEP(full_add(R, S, U));
        copy_point(U, R);
      } else if (hb == 0 && db == 1) {
        ZC_STEP(full_sub(R, S, U));
        copy_point(U, R);
      }
    }
    return 0;
  }

  // Bits outside [0, len) read as 0, which pads the windows of twin above the top bit and below
  // bit 0.
  static int bit_of(const Word *d, int pos, int len) noexcept {
    if (pos < 0 || pos >= len) return 0;
    return Testbit_UInt(d, static_cast<std::uint32_t>(pos));
  }

  // Computes d0·S + d1·T in one pass of doublings. It precomputes S + T and S − T, keeps a window
  // per scalar with a flag in c[i][0] and the next bits in c[i][1..5], picks a digit in {−1, 0, 1}
  // for each scalar at every step, and adds or subtracts the matching point.
  static int twin(const Word *d0, const Row *S, const Word *d1, const Row *T, Row *R) noexcept {
    if (compare<W>(d0, C::p.data()) >= 0 || compare<W>(d1, C::p.data()) >= 0) return ZC_ERR_ECDSA_SCALAR_RANGE;
    Row SpT[3], SmT[3];
    ZC_STEP(full_add(S, T, SpT));
    ZC_STEP(full_sub(S, T, SmT));
    const Word *d[2] = {d0, d1};
    const int len[2] = {Numberbits_UInt(d0, W), Numberbits_UInt(d1, W)};
    const int m = len[0] > len[1] ? len[0] : len[1];
    int c[2][6];
    for (int i = 0; i < 2; ++i) {
      c[i][0] = 0;
      c[i][1] = 0;
      // Preloads bits m−1 down to m−4. The loop runs m + 1 times, from k = m down to 0.
      for (int j = 2; j < 6; ++j) c[i][j] = bit_of(d[i], m - (j - 1), len[i]);
    }
    set_infinity(R);
    for (int k = m; k >= 0; --k) {
      int u[2];
      for (int i = 0; i < 2; ++i) {
        // h is in [0, 31] and is complemented to 31 − h when the flag is set.
        int h = 16 * c[i][1] + 8 * c[i][2] + 4 * c[i][3] + 2 * c[i][4] + c[i][5];
        if (c[i][0] == 1) h = 31 - h;
        // The digit is 0 when h is below the threshold, and otherwise +1 or −1 by the flag.
        // Example: flag 0 with window 1,0,0,1,0 gives h = 18 and threshold 9, so the digit is +1;
        // h = 5 has threshold 14, so the digit is 0.
        u[i] = h < Auxilliary_Function(h) ? 0 : static_cast<int>(std::pow(-1.0, c[i][0]));
      }
      for (int i = 0; i < 2; ++i) {
        // The new flag is (digit ≠ 0) xor the old c[i][1]; the window then shifts by one and reads
        // bit k − 5.
        const int first = (u[i] != 0 ? 1 : 0) ^ c[i][1];
        c[i][0] = first;
        c[i][1] = c[i][2];
        c[i][2] = c[i][3];
        c[i][3] = c[i][4];
        c[i][4] = c[i][5];
        c[i][5] = bit_of(d[i], k - 5, len[i]);
      }
      ZC_STEP(dbl(R, R));
      const Row *add_pt = nullptr;
      bool subtract = false;
      // The index 3(u0 + 1) + (u1 + 1) takes the values 0 to 8, one for each digit pair. Negative
      // pairs subtract the opposite point; for example (−1, 1) subtracts S − T.
      switch (3 * (u[0] + 1) + (u[1] + 1)) {
        case 0: add_pt = SpT, subtract = true; break;   // (-1, -1)
        case 1: add_pt = S, subtract = true; break;     // (-1, 0)
        case 2: add_pt = SmT, subtract = true; break;   // (-1, 1)
        case 3: add_pt = T, subtract = true; break;     // (0, -1)
        case 4: break;                                  // (0, 0)
        case 5: add_pt = T; break;                      // (0, 1)
        case 6: add_pt = SmT; break;                    // (1, -1)
        case 7: add_pt = S; break;                      // (1, 0)
        default: add_pt = SpT; break;                   // (1, 1)
      }
      if (add_pt != nullptr) ZC_STEP(subtract ? full_sub(R, add_pt, R) : full_add(R, add_pt, R));
    }
    return 0;
  }
#undef ZC_STEP
};

}  // namespace

}  // namespace zc::ecdsa

using zc::ecdsa::Points;

extern "C" {

// These treat a projective point as one flat run of 3·size words.
int32_t Memset_Projective_Point_UInt(uint32_t *R, uint32_t size) { return Memset_UInt(R, 3 * size); }

void Copy_Projective_Point_UInt(const uint32_t *S, uint32_t *R, uint32_t size) { Copy_UInt(S, R, 3 * size); }

int32_t Equalzero_Projective_Point_UInt(const uint32_t *R, uint32_t size) { return Equalzero_UInt(R, 3 * size); }

// twin gives a digit of 0 exactly when h falls below this value: h = 12 gives 12, so the digit is
// nonzero, while h = 11 gives 14, so the digit is 0.
int32_t Auxilliary_Function(int32_t t) {
  if (t >= 18 && t <= 21) return 9;
  if (t >= 14 && t <= 17) return 10;
  if (t == 22 || t == 23) return 11;
  if (t >= 4 && t <= 11) return 14;
  return 12;
}

// C-linkage wrappers for one curve, with the name suffix sfx and W 32-bit words per coordinate;
// each array argument decays to a Row pointer.
#define ZC_POINTS(C, sfx, W)                                                                                  \
  int32_t Is_On_Curve_Point_##sfx(const uint32_t S[2][W]) { return Points<zc::ecdsa::C>::on_curve(S); }         \
  void Projectify_Point_##sfx(const uint32_t S[2][W], uint32_t R[3][W]) { Points<zc::ecdsa::C>::projectify(S, R); } \
  int32_t Affinify_Point_##sfx(const uint32_t S[3][W], uint32_t R[2][W]) {                                      \
    return Points<zc::ecdsa::C>::affinify(S, R);                                                                \
  }                                                                                                             \
  int32_t Double_Point_##sfx(const uint32_t S[3][W], uint32_t R[3][W]) { return Points<zc::ecdsa::C>::dbl(S, R); } \
  int32_t Add_Point_##sfx(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]) {                   \
    return Points<zc::ecdsa::C>::add(S, T, R);                                                                  \
  }                                                                                                             \
  int32_t Full_Add_Point_##sfx(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]) {              \
    return Points<zc::ecdsa::C>::full_add(S, T, R);                                                             \
  }                                                                                                             \
  int32_t Full_Subtraction_Point_##sfx(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]) {      \
    return Points<zc::ecdsa::C>::full_sub(S, T, R);                                                             \
  }                                                                                                             \
  int32_t Mult_Point_##sfx(const uint32_t d[W], uint32_t S[3][W], uint32_t R[3][W]) {                           \
    return Points<zc::ecdsa::C>::mult(d, S, R);                                                                 \
  }                                                                                                             \
  int32_t Twin_Mult_Point_##sfx(const uint32_t d0[W], const uint32_t S[3][W], const uint32_t d1[W],             \
                                const uint32_t T[3][W], uint32_t R[3][W]) {                                     \
    return Points<zc::ecdsa::C>::twin(d0, S, d1, T, R);                                                         \
  }

// 8, 12 and 17 words hold 256, 384 and 544 bits, the last covering 521.
ZC_POINTS(P256, p256, 8)
ZC_POINTS(P384, p384, 12)
ZC_POINTS(P521, p521, 17)

}  // extern "C"
