// The word-array entry points of both edwards units under one descriptor, so
// that one typed test serves edwards448 and edwards511187.
#ifndef ZC_TESTS_EDWARDS_ED_UNITS_H
#define ZC_TESTS_EDWARDS_ED_UNITS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

namespace edt {

// Binds each word-array function of unit S to a static constexpr function pointer under the
// unit-free name, so a typed test calls T::Add or T::Inversion and the same code serves either
// unit; the macro is undefined again once both descriptors are built.
#define EDT_UNIT_FUNCTIONS(S)                                                  \
  static constexpr auto Testbit = Testbit_##S;                                 \
  static constexpr auto Memset = Memset_##S;                                   \
  static constexpr auto Numberbits = Numberbits_##S;                           \
  static constexpr auto Equality = Equality_##S;                               \
  static constexpr auto Comparison = Comparison_##S;                           \
  static constexpr auto Copy = Copy_##S;                                       \
  static constexpr auto Equalzero = Equalzero_##S;                             \
  static constexpr auto Equalone = Equalone_##S;                               \
  static constexpr auto Subtraction = Subtraction_##S;                         \
  static constexpr auto Add = Add_##S;                                         \
  static constexpr auto Mult = Mult_##S;                                       \
  static constexpr auto Moduloq = Moduloq_##S;                                 \
  static constexpr auto Truncate = Truncate_##S;                               \
  static constexpr auto Increment = Increment_##S;                             \
  static constexpr auto PlusTwo = PlusTwo_##S;                                 \
  static constexpr auto Decrement = Decrement_##S;                             \
  static constexpr auto Bittoone = Bittoone_##S;                               \
  static constexpr auto Bittozero = Bittozero_##S;                             \
  static constexpr auto Leftshiftonebit = Leftshiftonebit_##S;                 \
  static constexpr auto Rightshiftonebit = Rightshiftonebit_##S;               \
  static constexpr auto Leftshiftbase = Leftshiftbase_##S;                     \
  static constexpr auto Rightshiftbase = Rightshiftbase_##S;                   \
  static constexpr auto Leftshiftnbit = Leftshiftnbit_##S;                     \
  static constexpr auto Rightshiftnbit = Rightshiftnbit_##S;                   \
  static constexpr auto Inversion = Inversion_##S;                             \
  static constexpr auto Modulol = Modulol_##S;                                 \
  static constexpr auto ModuloPower2 = ModuloPower2_##S;                       \
  static constexpr auto QuadraticResidue = QuadraticResidue_##S;               \
  static constexpr auto Doubling = Doubling_##S;                               \
  static constexpr auto AddPoints = AddPoints_##S;                             \
  static constexpr auto EqualityPoint = EqualityPoint_##S;                     \
  static constexpr auto VerifPointInCurve = VerifPointInCurve_##S;             \
  static constexpr auto ScalarMultiplicationBase = ScalarMultiplicationBase_##S; \
  static constexpr auto ScalarMultiplicationPoint = ScalarMultiplicationPoint_##S;

// Descriptor of the edwards448 unit: sizes, error codes, constant tables and entry points, all
// static, so the type itself is the test parameter and is never instantiated.
struct Unit448 {
  static constexpr const char *kName = "448";       // the model's curve: m.ED448
  // A Python expression for this curve in the model, valid in programs where the model is imported
  // as m.
  static constexpr const char *kCurve = "m.ED448";
  // Word and element counts that differ between the units, so tests read them through T:: instead
  // of writing them out.
  static constexpr std::size_t W = 29, kUsed = 14, kCoords = 3, kUnderlined = 15, kDigits = 112, kGroups = 56;
  static constexpr unsigned kSignBit = 455;
  // The same refusals carry different negative codes in each unit (the -18xx range here, the -9xx
  // range in Unit511187); naming them lets one test expect T::kNotOnCurve for both.
  static constexpr int32_t kTooLong = -1800, kNotReduced = -1804, kZZero = -1805, kNotSquare = -1807,
                           kNotOnCurve = -1810, kSubUnderflow = -1811, kDecrementZero = -1812;
  using Point = ECpoint448;
  // The unit's constant tables wrapped in functions, so a typed test reaches them the same way in
  // both units.
  static const uint32_t *p() { return Modulo_Field448; }
  static const uint32_t *l() { return l448; }
  static const uint32_t *mu() { return mu448; }
  static const uint32_t *d() { return d_curve448; }
  static const Point &base() { return ECpoint448_base; }
  // Pointer to the first point of the unit's base-point table, not to one point.
  static const Point *table() { return ECpoint448_base_mult; }
  EDT_UNIT_FUNCTIONS(edwards448)
  static int32_t Montgomery(const uint32_t *x, const uint32_t *y, const uint32_t *m, uint32_t *res) {
    // Same four-argument form as Unit511187::Montgomery, which adds its unit's extra argument
    // itself.
    return Montgomery_edwards448(x, y, m, res);
  }
  static int32_t rBase32(uint32_t *r, int32_t *res) { return rBase32_edwards448(r, res); }
  // The conversions to and from the underlined word form, renamed to one pair of names shared by
  // both units.
  static int32_t ToUnderlined(const Point A, uint32_t *UA) { return ECpoint448ToUnderlined_edwards448(A, UA); }
  static int32_t FromUnderlined(const uint32_t *UA, Point A) { return UnderlinedToECpoint448_edwards448(UA, A); }
};

// Descriptor of the edwards511187 unit, with the same members as Unit448 so either fits the same
// typed test.
struct Unit511187 {
  static constexpr const char *kName = "511187";
  static constexpr const char *kCurve = "m.E511";
  static constexpr std::size_t W = 32, kUsed = 16, kCoords = 4, kUnderlined = 16, kDigits = 128, kGroups = 64;
  static constexpr unsigned kSignBit = 511;
  static constexpr int32_t kTooLong = -900, kNotReduced = -904, kZZero = -905, kNotSquare = -907,
                           kNotOnCurve = -910, kSubUnderflow = -911, kDecrementZero = -912;
  using Point = ECpoint511187;
  static const uint32_t *p() { return Modulo_Field511187; }
  static const uint32_t *l() { return l511187; }
  static const uint32_t *mu() { return mu511187; }
  static const uint32_t *d() { return d_curve511187; }
  static const Point &base() { return ECpoint511187_base; }
  static const Point *table() { return ECpoint511187_base_mult; }
  EDT_UNIT_FUNCTIONS(edwards511187)
  static int32_t Montgomery(const uint32_t *x, const uint32_t *y, const uint32_t *m, uint32_t *res) {
    // The 511187 entry takes one more argument, passed here as a fixed word, so callers see the
    // same signature as in Unit448.
    return Montgomery_edwards511187(x, y, m, 0xA18A4473u, res);
  }
  static int32_t rBase32(uint32_t *r, int32_t *res) { return rBase32_edwards511187(r, res); }
  static int32_t ToUnderlined(const Point A, uint32_t *UA) { return ECpoint511187ToUnderlined_edwards511187(A, UA); }
  static int32_t FromUnderlined(const uint32_t *UA, Point A) {
    return UnderlinedToECpoint511187_edwards511187(UA, A);
  }
};

#undef EDT_UNIT_FUNCTIONS

// A W-word number as a Python integer literal and back.
inline std::string py_int(const uint32_t *a, std::size_t w) {
  // Emits the words most significant first, eight hex digits each, after a 0x0 prefix that Python
  // accepts; for w = 2 and a = {0x1f, 0x2} the result is 0x0 followed by 00000002 and 0000001f.
  std::string s = "0x0";
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = w; i-- > 0;)
    for (int k = 7; k >= 0; --k) s.push_back(digits[(a[i] >> (4 * k)) & 15]);
  return s;
}
// The inverse of py_int for bare hex digits: each character is taken as a digit, so a prefix or
// other characters must be stripped first.
inline std::vector<uint32_t> words_of_hex(const std::string &hex, std::size_t w) {
  std::vector<uint32_t> out(w, 0);
  std::size_t bit = 0;
  // Walks from the last character, four bits per digit; digits beyond 32 * w bits are dropped and
  // a short string leaves the upper words zero. For "1f" and w = 1: 'f' sets bits 0-3, '1' sets
  // bit 4, giving 0x1f.
  for (std::size_t i = hex.size(); i-- > 0 && bit < 32 * w; bit += 4) {
    const char c = hex[i];
    const uint32_t v = c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0';
    out[bit / 32] |= v << (bit % 32);
  }
  return out;
}

}  // namespace edt

#endif
