// Field, fixed-base and verification arithmetic of the three curves on
// 64-bit limbs (see fast.h).
#include "ecdsa/fast.h"

#include <mutex>

#include "base/cpu.h"
#include "base/error_codes.h"
#include "base/secure.h"

namespace zc::ecdsa {

using field::add_n;
using field::mask_if_nonzero;
using field::sub_n;

void PrimeParams<P521>::reduce(Limb r[9], const Limb t[18]) noexcept {
  // t = hi·2^521 + lo, and 2^521 = 1 mod p, so t = hi + lo (mod p).
  Limb s[9];
  for (std::size_t i = 0; i < 9; ++i) {
    const Limb lo = i < 8 ? t[i] : t[8] & 0x1FF;
    const Limb hi = (t[i + 8] >> 9) | (t[i + 9] << 55);
    s[i] = lo;
    r[i] = hi;
  }
  add_n<9>(s, s, r);  // below 2^522: no carry out of 9 limbs
  // Fold the one bit above 521 once more: s <= 2^521 afterwards.
  const Limb top = s[8] >> 9;
  s[8] &= 0x1FF;
  limbs::add_1(s, s, 9, top);
  limbs::sub_if_not_below(r, s, 0, PrimeParams<P521>::p.data(), 9);
}

namespace {

template <std::size_t N>
constexpr std::array<Limb, N> plus_one_over_four(std::array<Limb, N> p) {
  // (p + 1) / 4 for p = 3 mod 4: p + 1 does not carry out of the top limb.
  for (std::size_t i = 0; i < N; ++i)
    if (++p[i] != 0) break;
  for (std::size_t i = 0; i < N; ++i) p[i] = (p[i] >> 2) | (i + 1 < N ? p[i + 1] << 62 : 0);
  return p;
}

template <std::size_t N>
bool limbs_less(const std::array<Limb, N> &a, const std::array<Limb, N> &b) {
  std::array<Limb, N> d;
  return sub_n<N>(d.data(), a.data(), b.data()) != 0;
}

template <class Fe>
struct ProjPoint {  // homogeneous (X : Y : Z), the neutral element is (0 : 1 : 0)
  Fe X, Y, Z;
};
template <class Fe>
struct JacPoint {  // Jacobian (X/Z^2, Y/Z^3), infinity when Z = 0
  Fe X, Y, Z;
};
template <class Fe>
struct AffPoint {
  Fe x, y;
};

// Point arithmetic on one curve over the field type F (the portable one or
// the one with MULX/ADX products; both hold elements alike): complete
// projective formulas that build the tables, a constant-time mixed addition
// for k·G, and Jacobian formulas with explicit special cases for the public
// verification path.
template <class C, class F>
struct Group {
  using Fp = F;
  using Fe = typename Fp::Fe;
  using Limbs = typename Fast<C>::Limbs;
  static constexpr std::size_t N = C::N;

  using Proj = ProjPoint<Fe>;
  using Jac = JacPoint<Fe>;
  using Aff = AffPoint<Fe>;

  // Complete addition and doubling for a = -3 (Renes, Costello and Batina,
  // "Complete addition formulas for prime order elliptic curves", 2016,
  // algorithms 4 and 6). No input is exceptional; they build the tables.
  static void add(Proj &out, const Proj &P, const Proj &Q, const Fe &b) noexcept {
    Fe t0 = Fp::mul(P.X, Q.X), t1 = Fp::mul(P.Y, Q.Y), t2 = Fp::mul(P.Z, Q.Z);
    Fe t3 = Fp::add(P.X, P.Y), t4 = Fp::add(Q.X, Q.Y);
    t3 = Fp::mul(t3, t4);
    t4 = Fp::add(t0, t1);
    t3 = Fp::sub(t3, t4);
    t4 = Fp::add(P.Y, P.Z);
    Fe X3 = Fp::add(Q.Y, Q.Z);
    t4 = Fp::mul(t4, X3);
    X3 = Fp::add(t1, t2);
    t4 = Fp::sub(t4, X3);
    X3 = Fp::add(P.X, P.Z);
    Fe Y3 = Fp::add(Q.X, Q.Z);
    X3 = Fp::mul(X3, Y3);
    Y3 = Fp::add(t0, t2);
    Y3 = Fp::sub(X3, Y3);
    Fe Z3 = Fp::mul(b, t2);
    X3 = Fp::sub(Y3, Z3);
    Z3 = Fp::add(X3, X3);
    X3 = Fp::add(X3, Z3);
    Z3 = Fp::sub(t1, X3);
    X3 = Fp::add(t1, X3);
    Y3 = Fp::mul(b, Y3);
    t1 = Fp::add(t2, t2);
    t2 = Fp::add(t1, t2);
    Y3 = Fp::sub(Y3, t2);
    Y3 = Fp::sub(Y3, t0);
    t1 = Fp::add(Y3, Y3);
    Y3 = Fp::add(t1, Y3);
    t1 = Fp::add(t0, t0);
    t0 = Fp::add(t1, t0);
    t0 = Fp::sub(t0, t2);
    t1 = Fp::mul(t4, Y3);
    t2 = Fp::mul(t0, Y3);
    Y3 = Fp::mul(X3, Z3);
    Y3 = Fp::add(Y3, t2);
    X3 = Fp::mul(t3, X3);
    X3 = Fp::sub(X3, t1);
    Z3 = Fp::mul(t4, Z3);
    t1 = Fp::mul(t3, t0);
    Z3 = Fp::add(Z3, t1);
    out.X = X3;
    out.Y = Y3;
    out.Z = Z3;
  }

  static void dbl(Proj &out, const Proj &P, const Fe &b) noexcept {
    Fe t0 = Fp::sqr(P.X), t1 = Fp::sqr(P.Y), t2 = Fp::sqr(P.Z);
    Fe t3 = Fp::mul(P.X, P.Y);
    t3 = Fp::add(t3, t3);
    Fe Z3 = Fp::mul(P.X, P.Z);
    Z3 = Fp::add(Z3, Z3);
    Fe Y3 = Fp::mul(b, t2);
    Y3 = Fp::sub(Y3, Z3);
    Fe X3 = Fp::add(Y3, Y3);
    Y3 = Fp::add(X3, Y3);
    X3 = Fp::sub(t1, Y3);
    Y3 = Fp::add(t1, Y3);
    Y3 = Fp::mul(X3, Y3);
    X3 = Fp::mul(X3, t3);
    t3 = Fp::add(t2, t2);
    t2 = Fp::add(t2, t3);
    Z3 = Fp::mul(b, Z3);
    Z3 = Fp::sub(Z3, t2);
    Z3 = Fp::sub(Z3, t0);
    t3 = Fp::add(Z3, Z3);
    Z3 = Fp::add(Z3, t3);
    t3 = Fp::add(t0, t0);
    t0 = Fp::add(t3, t0);
    t0 = Fp::sub(t0, t2);
    t0 = Fp::mul(t0, Z3);
    Y3 = Fp::add(Y3, t0);
    t0 = Fp::mul(P.Y, P.Z);
    t0 = Fp::add(t0, t0);
    Z3 = Fp::mul(t0, Z3);
    X3 = Fp::sub(X3, Z3);
    Z3 = Fp::mul(t0, t1);
    Z3 = Fp::add(Z3, Z3);
    Z3 = Fp::add(Z3, Z3);
    out.X = X3;
    out.Y = Y3;
    out.Z = Z3;
  }

  // Jacobian doubling for a = -3 (3M + 5S); infinity stays infinity.
  static void jdbl(Jac &R, const Jac &P) noexcept {
    const Fe delta = Fp::sqr(P.Z), gamma = Fp::sqr(P.Y);
    const Fe beta = Fp::mul(P.X, gamma);
    Fe alpha = Fp::mul(Fp::sub(P.X, delta), Fp::add(P.X, delta));
    alpha = Fp::add(alpha, Fp::add(alpha, alpha));
    const Fe beta4 = Fp::add(Fp::add(beta, beta), Fp::add(beta, beta));
    const Fe X3 = Fp::sub(Fp::sqr(alpha), Fp::add(beta4, beta4));
    const Fe Z3 = Fp::sub(Fp::sub(Fp::sqr(Fp::add(P.Y, P.Z)), gamma), delta);
    Fe g2 = Fp::sqr(gamma);
    g2 = Fp::add(g2, g2);
    g2 = Fp::add(g2, g2);
    g2 = Fp::add(g2, g2);
    R.Y = Fp::sub(Fp::mul(alpha, Fp::sub(beta4, X3)), g2);
    R.X = X3;
    R.Z = Z3;
  }

  static bool is_zero(const Fe &a) noexcept { return Fp::is_zero_mask(a) != 0; }

  // R := R + Q (Jacobian) for Q not at infinity; R is at infinity when
  // r_infinite. Every other case is handled; returns whether R is the point
  // at infinity afterwards.
  static bool jadd(Jac &R, bool r_infinite, const Jac &Q) noexcept {
    if (r_infinite) {
      R = Q;
      return false;
    }
    const Fe z1z1 = Fp::sqr(R.Z), z2z2 = Fp::sqr(Q.Z);
    const Fe u1 = Fp::mul(R.X, z2z2), u2 = Fp::mul(Q.X, z1z1);
    const Fe s1 = Fp::mul(Fp::mul(R.Y, Q.Z), z2z2), s2 = Fp::mul(Fp::mul(Q.Y, R.Z), z1z1);
    const Fe h = Fp::sub(u2, u1);
    Fe rr = Fp::sub(s2, s1);
    if (is_zero(h)) {
      if (!is_zero(rr)) return true;  // R = -Q
      jdbl(R, R);
      return false;
    }
    rr = Fp::add(rr, rr);
    Fe i = Fp::add(h, h);
    i = Fp::sqr(i);
    const Fe j = Fp::mul(h, i);
    const Fe v = Fp::mul(u1, i);
    const Fe X3 = Fp::sub(Fp::sub(Fp::sqr(rr), j), Fp::add(v, v));
    const Fe s1j = Fp::mul(s1, j);
    R.Y = Fp::sub(Fp::mul(rr, Fp::sub(v, X3)), Fp::add(s1j, s1j));
    R.Z = Fp::mul(Fp::sub(Fp::sub(Fp::sqr(Fp::add(R.Z, Q.Z)), z1z1), z2z2), h);
    R.X = X3;
    return false;
  }

  // R := R + (x, y) for an affine point, as jadd.
  static bool jadd_affine(Jac &R, bool r_infinite, const Aff &Q) noexcept {
    if (r_infinite) {
      R.X = Q.x;
      R.Y = Q.y;
      R.Z = Fp::one();
      return false;
    }
    const Fe z1z1 = Fp::sqr(R.Z);
    const Fe u2 = Fp::mul(Q.x, z1z1);
    const Fe s2 = Fp::mul(Fp::mul(Q.y, R.Z), z1z1);
    const Fe h = Fp::sub(u2, R.X);
    Fe rr = Fp::sub(s2, R.Y);
    if (is_zero(h)) {
      if (!is_zero(rr)) return true;  // R = -Q
      jdbl(R, R);
      return false;
    }
    rr = Fp::add(rr, rr);
    const Fe hh = Fp::sqr(h);
    Fe i = Fp::add(hh, hh);
    i = Fp::add(i, i);
    const Fe j = Fp::mul(h, i);
    const Fe v = Fp::mul(R.X, i);
    const Fe X3 = Fp::sub(Fp::sub(Fp::sqr(rr), j), Fp::add(v, v));
    const Fe y1j = Fp::mul(R.Y, j);
    R.Y = Fp::sub(Fp::mul(rr, Fp::sub(v, X3)), Fp::add(y1j, y1j));
    R.Z = Fp::sub(Fp::sub(Fp::sqr(Fp::add(R.Z, h)), z1z1), hh);
    R.X = X3;
    return false;
  }

  // R := P + Q for an affine Q, in constant time and without special cases
  // (8M + 3S): the result is wrong when P is the point at infinity or P =
  // Q, and the point at infinity (Z = 0) when P = -Q. R may be P.
  static void madd(Jac &R, const Jac &P, const Aff &Q) noexcept {
    const Fe z1z1 = Fp::sqr(P.Z);
    const Fe z1c = Fp::mul(z1z1, P.Z);
    const Fe h = Fp::sub(Fp::mul(z1z1, Q.x), P.X);
    const Fe r = Fp::sub(Fp::mul(z1c, Q.y), P.Y);
    const Fe hh = Fp::sqr(h);
    const Fe hhh = Fp::mul(hh, h);
    const Fe v = Fp::mul(hh, P.X);
    const Fe X3 = Fp::sub(Fp::sub(Fp::sqr(r), hhh), Fp::add(v, v));
    R.Z = Fp::mul(P.Z, h);
    R.Y = Fp::sub(Fp::mul(Fp::sub(v, X3), r), Fp::mul(hhh, P.Y));
    R.X = X3;
  }

  // Converts n projective points to affine with one inversion (Montgomery's
  // trick); no point may be the neutral element. Used on public tables.
  static void batch_to_affine(Aff *out, const Proj *in, std::size_t n, Fe *scratch) noexcept {
    scratch[0] = in[0].Z;
    for (std::size_t i = 1; i < n; ++i) scratch[i] = Fp::mul(scratch[i - 1], in[i].Z);
    Fe inv = Fp::inv(scratch[n - 1]);
    for (std::size_t i = n; i-- > 0;) {
      const Fe zi = i == 0 ? inv : Fp::mul(inv, scratch[i - 1]);
      if (i != 0) inv = Fp::mul(inv, in[i].Z);
      out[i].x = Fp::mul(in[i].X, zi);
      out[i].y = Fp::mul(in[i].Y, zi);
    }
  }

};

// The curve's constants and the precomputed multiples of G, in field form
// (the same for both field types), built once at first use.
template <class C>
struct Tables {
  using G = Group<C, typename Fast<C>::Fp>;
  using Fp = typename G::Fp;
  using Fe = typename G::Fe;
  using Proj = typename G::Proj;
  using Aff = typename G::Aff;
  using Limbs = typename Fast<C>::Limbs;
  static constexpr std::size_t N = C::N;


  struct Consts {
    Fe b;
    Aff G;
  };
  static const Consts &consts() noexcept {
    static const Consts c = [] {
      Consts k;
      const Limbs b = limbs_of<N>(C::b), gx = limbs_of<N>(C::gx), gy = limbs_of<N>(C::gy);
      k.b = Fp::from_limbs(b.data());
      k.G.x = Fp::from_limbs(gx.data());
      k.G.y = Fp::from_limbs(gy.data());
      return k;
    }();
    return c;
  }

  // ---- Fixed-base table for k·G --------------------------------------------
  // Row i holds j·2^(5i)·G for j = 1..16, affine. A scalar is cut into
  // signed 5-bit digits in [-15, 16], so k·G is one table entry per row:
  // kRows additions and no doublings.
  static constexpr unsigned kWindow = 5;
  static constexpr std::size_t kEntries = std::size_t{1} << (kWindow - 1);
  static constexpr std::size_t kRows = (C::kBits + kWindow) / kWindow;

  struct BaseTable {
    Aff t[kRows][kEntries];
  };

  static const BaseTable &base_table() noexcept {
    static BaseTable table;
    static std::once_flag once;
    std::call_once(once, [] {
      const Consts &k = consts();
      Proj base{k.G.x, k.G.y, Fp::one()};
      Proj row[kEntries];
      Fe scratch[kEntries];
      for (std::size_t i = 0; i < kRows; ++i) {
        row[0] = base;
        for (std::size_t j = 1; j < kEntries; ++j) G::add(row[j], row[j - 1], base, k.b);
        G::batch_to_affine(table.t[i], row, kEntries, scratch);
        G::dbl(base, row[kEntries - 1], k.b);  // 2 · 16 · 2^(5i) G
      }
    });
    return table;
  }

  // ---- Odd multiples of G for the verification path -------------------------
  static constexpr unsigned kGWindow = 8;
  static constexpr std::size_t kGEntries = std::size_t{1} << (kGWindow - 2);  // 1G, 3G, ..., 127G

  struct OddTable {
    Aff t[kGEntries];
  };

  static const OddTable &odd_table() noexcept {
    static OddTable table;
    static std::once_flag once;
    std::call_once(once, [] {
      const Consts &k = consts();
      const Proj g{k.G.x, k.G.y, Fp::one()};
      Proj g2;
      G::dbl(g2, g, k.b);
      Proj pts[kGEntries];
      Fe scratch[kGEntries];
      pts[0] = g;
      for (std::size_t j = 1; j < kGEntries; ++j) G::add(pts[j], pts[j - 1], g2, k.b);
      G::batch_to_affine(table.t, pts, kGEntries, scratch);
    });
    return table;
  }
};

// Width-w non-adjacent form of a public scalar below 2^(64N): digits odd or
// zero, |digit| < 2^(w-1); returns the number of digits.
template <std::size_t N>
std::size_t wnaf(int *digits, const std::array<Limb, N> &scalar, unsigned w) noexcept {
  Limb k[N + 1];
  for (std::size_t i = 0; i < N; ++i) k[i] = scalar[i];
  k[N] = 0;
  std::size_t len = 0;
  const Limb mod = Limb{1} << w;
  auto nonzero = [&] {
    Limb acc = 0;
    for (std::size_t i = 0; i <= N; ++i) acc |= k[i];
    return acc != 0;
  };
  while (nonzero()) {
    int d = 0;
    if (k[0] & 1) {
      Limb v = k[0] & (mod - 1);
      d = static_cast<int>(v);
      if (v >= (mod >> 1)) d -= static_cast<int>(mod);
      // k -= d
      if (d > 0) {
        Limb borrow = static_cast<Limb>(d);
        for (std::size_t i = 0; i <= N && borrow; ++i) {
          const Limb old = k[i];
          k[i] = old - borrow;
          borrow = old < borrow;
        }
      } else {
        Limb carry = static_cast<Limb>(-d);
        for (std::size_t i = 0; i <= N && carry; ++i) {
          k[i] += carry;
          carry = k[i] < carry;
        }
      }
    }
    digits[len++] = d;
    for (std::size_t i = 0; i <= N; ++i) k[i] = (k[i] >> 1) | (i < N ? k[i + 1] << 63 : 0);
  }
  return len;
}

}  // namespace

template <class C>
typename Fast<C>::Limbs Fast<C>::sqrt(const Limbs &a) noexcept {
  const Fe x = Fp::from_limbs(a.data());
  Limbs r;
  if constexpr (std::is_same_v<C, P521>) {
    Fp::to_limbs(r.data(), Fp::sqr_n(x, 519));  // (p + 1) / 4 = 2^519
  } else {
    static constexpr Limbs kExp = plus_one_over_four<N>(kP);
    Fp::to_limbs(r.data(), Fp::pow(x, kExp));
  }
  return r;
}

template <class C>
typename Fast<C>::Fe Fast<C>::inv(const Fe &a) noexcept {
  return Fp::inv(a);
}

template <class C>
typename Fast<C>::Fn::Fe Fast<C>::inv_order(const typename Fn::Fe &a) noexcept {
  return Fn::inv(a);
}

template <class C>
typename Fast<C>::Limbs Fast<C>::curve_rhs(const Limbs &xl) noexcept {
  const Fe x = Fp::from_limbs(xl.data());
  Fe t = Fp::mul(Fp::sqr(x), x);
  t = Fp::sub(t, Fp::add(x, Fp::add(x, x)));
  t = Fp::add(t, Tables<C>::consts().b);
  Limbs r;
  Fp::to_limbs(r.data(), t);
  return r;
}

template <class C>
bool Fast<C>::on_curve(const Limbs &x, const Limbs &yl) noexcept {
  const Limbs rhs = curve_rhs(x);
  const Fe y = Fp::from_limbs(yl.data());
  Limbs y2;
  Fp::to_limbs(y2.data(), Fp::sqr(y));
  return y2 == rhs;
}

// k = sum of d_i·2^(5i) with signed digits d_i in [-15, 16], and row i of the
// table holds 1..16 times 2^(5i)·G, so k·G is one table point per row added
// into a Jacobian accumulator, with no doublings. The addition formula
// leaves out its special cases (a doubling, a sum at infinity, an addend at
// infinity). Before row i the accumulator is m·G with |m| < 2^(5i), and the
// row adds d·2^(5i)·G with 1 <= |d| <= 16, so m differs from +-d·2^(5i) as
// an integer, and below the top row by less than n. In the top row, with
// k < 2^kBits, the one case left is m + d·2^(5i) = n, that is k = n, whose
// sum is the point at infinity as it should be (an enumeration over every
// digit and multiple of n confirms it for the three curves). The
// accumulator starts at infinity: until the first non-zero digit the sum is
// replaced by the table point itself, by mask.
template <class C, class Fp>
void base_mult_with(const typename Fast<C>::Limbs &k, typename Fast<C>::Limbs &x, typename Fast<C>::Limbs &y) noexcept {
  using G = Group<C, Fp>;
  using T = Tables<C>;
  using Fe = typename G::Fe;
  using Jac = typename G::Jac;
  using Aff = typename G::Aff;
  constexpr std::size_t N = C::N;
  const auto &table = T::base_table();

  struct State {
    Jac acc, sum;
    Aff sel;
    Fe zi, zi2;
    Limb at_infinity;
    Word carry;
  };
  Wiped<State> w;
  State &st = w.value;
  st.acc = Jac{Fp::one(), Fp::one(), Fp::zero()};
  st.at_infinity = ~Limb{0};
  st.carry = 0;
  for (std::size_t i = 0; i < T::kRows; ++i) {
    // The 5 bits of k at 5i (fixed positions), plus the carry of the row below.
    const std::size_t pos = T::kWindow * i;
    Limb bits = 0;
    if (pos / 64 < N) bits = k[pos / 64] >> (pos % 64);
    if (pos % 64 > 64 - T::kWindow && pos / 64 + 1 < N) bits |= k[pos / 64 + 1] << (64 - pos % 64);
    // The digit follows k. The carry v > 16 is the sign of 16 - v with v
    // behind the barrier: not knowing that v <= 32, the optimiser sees no
    // comparison in it. (Formed with the borrow intrinsic, it costs gcc the
    // vectorised table scan below.) The sign's mask passes the barrier too.
    const Word v = static_cast<Word>(bits & 31) + st.carry;  // 0..32
    st.carry = (16u - ct_value_barrier(v)) >> 31;            // v > 16
    const Word d = v - (st.carry << 5);                      // signed digit in [-15, 16], two's complement
    const Word neg = d >> 31;
    const Word mag = (d ^ ct_mask_bit(neg)) + neg;  // |d|
    // Read every entry of the row; keep entry mag - 1 (none for mag = 0):
    // each entry is added in under its mask, all ones for one entry at most.
    st.sel.x = Fp::zero();
    st.sel.y = Fp::zero();
    for (std::size_t j = 0; j < T::kEntries; ++j) {
      const Limb hit = limbs::mask_eq(j + 1, mag);
      for (std::size_t l = 0; l < st.sel.x.size(); ++l) {
        st.sel.x[l] |= table.t[i][j].x[l] & hit;
        st.sel.y[l] |= table.t[i][j].y[l] & hit;
      }
    }
    Fp::cmov(st.sel.y, Fp::neg(st.sel.y), limbs::mask_bit(neg));
    G::madd(st.sum, st.acc, st.sel);
    Fp::cmov(st.sum.X, st.sel.x, st.at_infinity);
    Fp::cmov(st.sum.Y, st.sel.y, st.at_infinity);
    Fp::cmov(st.sum.Z, Fp::one(), st.at_infinity);
    // A zero digit adds nothing: keep acc (the sum with the dummy entry is dropped).
    const Limb use = mask_if_nonzero(mag);
    Fp::cmov(st.acc.X, st.sum.X, use);
    Fp::cmov(st.acc.Y, st.sum.Y, use);
    Fp::cmov(st.acc.Z, st.sum.Z, use);
    st.at_infinity &= ~use;
  }
  // x = X/Z^2, y = Y/Z^3; the point at infinity has Z = 0 and gives (0, 0).
  st.zi = Fp::inv(st.acc.Z);
  st.zi2 = Fp::sqr(st.zi);
  Fp::to_limbs(x.data(), Fp::mul(st.acc.X, st.zi2));
  Fp::to_limbs(y.data(), Fp::mul(st.acc.Y, Fp::mul(st.zi2, st.zi)));
}

template <class C>
void Fast<C>::base_mult(const Limbs &k, Limbs &x, Limbs &y) noexcept {
  if constexpr (!std::is_same_v<Fp, FpAdx>) {
    if (cpu::has_all(cpu::Feature::bmi2, cpu::Feature::adx)) return base_mult_with<C, FpAdx>(k, x, y);
  }
  base_mult_with<C, Fp>(k, x, y);
}

template <class C, class Fp>
int verify_with(const typename Fast<C>::Limbs &e, const typename Fast<C>::Limbs &r, const typename Fast<C>::Limbs &s,
                const typename Fast<C>::Limbs &qx, const typename Fast<C>::Limbs &qy) noexcept {
  using G = Group<C, Fp>;
  using F = Fast<C>;
  using Fn = typename F::Fn;
  using Fe = typename G::Fe;
  using Limbs = typename F::Limbs;
  using Jac = typename G::Jac;
  using Aff = typename G::Aff;
  constexpr std::size_t N = C::N;

  // u1 = e/s, u2 = r/s mod n.
  const auto w = F::inv_order(Fn::from_limbs(s.data()));
  Limbs u1, u2;
  Fn::to_limbs(u1.data(), Fn::mul(Fn::from_limbs(e.data()), w));
  Fn::to_limbs(u2.data(), Fn::mul(Fn::from_limbs(r.data()), w));

  // Odd multiples Q, 3Q, ..., 15Q.
  constexpr unsigned kQWindow = 5;
  Jac qtab[1 << (kQWindow - 2)];
  qtab[0] = Jac{Fp::from_limbs(qx.data()), Fp::from_limbs(qy.data()), Fp::one()};
  Jac q2;
  G::jdbl(q2, qtab[0]);
  for (std::size_t j = 1; j < std::size(qtab); ++j) {
    qtab[j] = qtab[j - 1];
    G::jadd(qtab[j], false, q2);  // (2j + 1)Q is not at infinity: Q has order n
  }
  const auto &gtab = Tables<C>::odd_table();

  int n1[64 * N + 1], n2[64 * N + 1];
  const std::size_t l1 = wnaf<N>(n1, u1, Tables<C>::kGWindow);
  const std::size_t l2 = wnaf<N>(n2, u2, kQWindow);
  // The accumulator's point at infinity is tracked by a flag (doubling a
  // point of odd order never reaches it).
  Jac acc{Fp::one(), Fp::one(), Fp::zero()};
  bool infinite = true;
  for (std::size_t i = l1 > l2 ? l1 : l2; i-- > 0;) {
    if (!infinite) G::jdbl(acc, acc);
    if (i < l1 && n1[i] != 0) {
      const int d = n1[i];
      Aff pt = gtab.t[(d < 0 ? -d : d) / 2];
      if (d < 0) pt.y = Fp::neg(pt.y);
      infinite = G::jadd_affine(acc, infinite, pt);
    }
    if (i < l2 && n2[i] != 0) {
      const int d = n2[i];
      Jac pt = qtab[(d < 0 ? -d : d) / 2];
      if (d < 0) pt.Y = Fp::neg(pt.Y);
      infinite = G::jadd(acc, infinite, pt);
    }
  }
  if (infinite) return ZC_ERR_ECDSA_AFFINIFY_INFINITY;

  // x(acc) = X / Z^2; x mod n = r exactly when x = r or x = r + n (< p).
  const Fe z2 = Fp::sqr(acc.Z);
  if (Fp::eq_mask(Fp::mul(Fp::from_limbs(r.data()), z2), acc.X) != 0) return 0;
  Limbs rn;
  if (add_n<N>(rn.data(), r.data(), F::kN.data()) == 0 && limbs_less<N>(rn, F::kP) &&
      Fp::eq_mask(Fp::mul(Fp::from_limbs(rn.data()), z2), acc.X) != 0)
    return 0;
  return ZC_ERR_ECDSA_VERIFICATION;
}

template <class C>
int Fast<C>::verify(const Limbs &e, const Limbs &r, const Limbs &s, const Limbs &qx, const Limbs &qy) noexcept {
  if constexpr (!std::is_same_v<Fp, FpAdx>) {
    if (cpu::has_all(cpu::Feature::bmi2, cpu::Feature::adx)) return verify_with<C, FpAdx>(e, r, s, qx, qy);
  }
  return verify_with<C, Fp>(e, r, s, qx, qy);
}

template struct Fast<P256>;
template struct Fast<P384>;
template struct Fast<P521>;

}  // namespace zc::ecdsa
