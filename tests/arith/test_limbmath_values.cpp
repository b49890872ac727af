// Known values of the integer library: the corner cases of lengths and
// signs, of the shift and rotation directions and of the byte orders, and
// what happens to results that do not fit in a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "base/bytes.h"
#include "arith/limbmath.h"
#include "limbmath_testing.h"
#include "support/gmp_bridge.h"
#include "support/testutil.h"

namespace {

using lt::rec;
using lt::same;

// Gives the word count of an intbase32 record; the rows at the end use it as the longest length a
// result may reach.
constexpr std::uint32_t kN = INTBASE32_WORDS;

// Pairs a labelled computation with the whole record it must produce; running is deferred, so each
// row builds fresh operands when the loop calls it.
struct Row {
  const char *what;
  std::function<intbase32()> run;
  intbase32 want;
};

// Calls a routine taking two inputs and one output, on a zeroed output, and returns that output;
// the routine's return code is dropped.
template <class F>
intbase32 binary(F f, const intbase32 &a, const intbase32 &b) {
  intbase32 c{};
  f(&a, &b, &c);
  return c;
}

// Takes the record by value so that a row can pass a temporary. It runs the routine on it with any
// extra arguments and returns the changed copy.
template <class F, class... Args>
intbase32 in_place(F f, intbase32 a, Args... args) {
  f(&a, args...);
  return a;
}

// Builds a record with every word set to w, length kN and sign clear: a record with no room left
// to grow.
intbase32 full_of(std::uint32_t w) {
  intbase32 a{};
  std::fill(a.tab, a.tab + kN, w);
  a.length = kN;
  return a;
}

TEST(LimbmathValues, ArithmeticLengthAndSignTable) {
  const intbase32 neg_zero = rec({}, 0, true);
  const intbase32 ones = rec({0xFFFFFFFF}, 1);
  // The rows fix the sign rules: Add and Subtraction give the first operand's sign to the result,
  // so Add(3, -5) = 8. Subtraction wraps within the first operand's stored length, so 1 - 2 is
  // 2^32 - 1 over one word and 2^64 - 1 over two. The withNeg forms are signed and their zeros
  // keep a sign. (2^32 - 1)^2 = 2^64 - 2^33 + 1, the words {1, 0xFFFFFFFE}.
  const std::vector<Row> rows = {
      {"Add(-0, -5) = -5", [&] { return binary(Add_intbase32, neg_zero, rec({5}, 1, true)); }, rec({5}, 1, true)},
      {"Add(3, -5) = 8", [&] { return binary(Add_intbase32, rec({3}, 1), rec({5}, 1, true)); }, rec({8}, 1)},
      {"Add(-3, 0) = -3", [&] { return binary(Add_intbase32, rec({3}, 1, true), rec({}, 0)); }, rec({3}, 1, true)},
      {"Add carries into a new word", [&] { return binary(Add_intbase32, ones, rec({1}, 1)); }, rec({0, 1}, 2)},
      {"Subtraction(-7, 0) keeps the sign",
       [&] { return binary(Subtraction_intbase32, rec({7}, 1, true), rec({}, 0)); }, rec({7}, 1, true)},
      {"Subtraction(5, 5) = +0", [&] { return binary(Subtraction_intbase32, rec({5}, 1), rec({5}, 1)); }, rec({}, 0)},
      {"Subtraction(1, 2) over one word", [&] { return binary(Subtraction_intbase32, rec({1}, 1), rec({2}, 1)); },
       rec({0xFFFFFFFF}, 1)},
      {"Subtraction(1, 2) over two stored words",
       [&] { return binary(Subtraction_intbase32, rec({1}, 2), rec({2}, 1)); }, rec({0xFFFFFFFF, 0xFFFFFFFF}, 2)},
      {"SubtractionwithNeg(9, 9) = -0",
       [&] { return binary(SubtractionwithNeg_intbase32, rec({9}, 1), rec({9}, 1)); }, rec({}, 0, true)},
      {"AddwithNeg(9, -9) = -0", [&] { return binary(AddwithNeg_intbase32, rec({9}, 1), rec({9}, 1, true)); },
       rec({}, 0, true)},
      {"AddwithNeg(-9, 9) = +0", [&] { return binary(AddwithNeg_intbase32, rec({9}, 1, true), rec({9}, 1)); },
       rec({}, 0, false)},
      {"SubtractionwithNeg(-2, -5) = 3",
       [&] { return binary(SubtractionwithNeg_intbase32, rec({2}, 1, true), rec({5}, 1, true)); }, rec({3}, 1)},
      {"SubtractionwithNeg(2, -5) = 7",
       [&] { return binary(SubtractionwithNeg_intbase32, rec({2}, 1), rec({5}, 1, true)); }, rec({7}, 1)},
      {"SubtractionwithNeg(-2, 5) = -7",
       [&] { return binary(SubtractionwithNeg_intbase32, rec({2}, 1, true), rec({5}, 1)); }, rec({7}, 1, true)},
      {"Mult(0, -7) = -0", [&] { return binary(Mult_intbase32, rec({}, 0), rec({7}, 1, true)); }, rec({}, 0, true)},
      {"Mult((2^32-1)^2)", [&] { return binary(Mult_intbase32, ones, ones); }, rec({1, 0xFFFFFFFE}, 2)},
      {"Sum_intbase32_int64(5, -7) = -2",
       [&] {
         // The addend is passed as the bit pattern of -7; 5 + (-7) = -2 is stored as magnitude 2
         // with the sign set.
         intbase32 c{};
         const intbase32 a = rec({5}, 1);
         Sum_intbase32_int64(&a, static_cast<std::uint64_t>(-7), &c);
         return c;
       },
       rec({2}, 1, true)},
      {"Increment of length 0", [&] { return in_place(Increment_intbase32, rec({}, 0, true)); }, rec({1}, 1, true)},
      {"Increment(2^32-1)", [&] { return in_place(Increment_intbase32, ones); }, rec({0, 1}, 2)},
      {"Increment keeps high zero words", [&] { return in_place(Increment_intbase32, rec({0xFFFFFFFF}, 3)); },
       rec({0, 1}, 3)},
      {"PlusTwo(2^32-1)", [&] { return in_place(PlusTwo_intbase32, ones); }, rec({1, 1}, 2)},
      {"PlusTwo(2^32-2)", [&] { return in_place(PlusTwo_intbase32, rec({0xFFFFFFFE}, 1)); }, rec({0, 1}, 2)},
      {"PlusTwo of length 0", [&] { return in_place(PlusTwo_intbase32, rec({}, 0)); }, rec({2}, 1)},
      {"PlusTwo carries through two words",
       [&] { return in_place(PlusTwo_intbase32, rec({0xFFFFFFFF, 0xFFFFFFFF}, 2, true)); }, rec({1, 0, 1}, 3, true)},
      {"Decrement(2^32) keeps the length", [&] { return in_place(Decrement_intbase32, rec({0, 1}, 2)); },
       rec({0xFFFFFFFF, 0}, 2)},
      {"Minus1(1)",
       [&] {
         // Minus1 writes 1 - 1 as one zero word and does not shrink the length to 0.
         intbase32 r{};
         const intbase32 one = rec({1}, 1);
         EXPECT_EQ(Minus1_intbase32(&one, &r), 0);
         return r;
       },
       rec({0}, 1)},
      {"Leftshiftbase past the significant length", [&] { return in_place(Leftshiftbase_intbase32, rec({1, 2}, 4), 2u); },
       rec({}, 4)},
      {"Leftshiftbase by one word", [&] { return in_place(Leftshiftbase_intbase32, rec({1, 2, 3}, 3, true), 1u); },
       rec({2, 3}, 3, true)},
      {"Rightshiftbase of a zero of length 0", [&] { return in_place(Rightshiftbase_intbase32, rec({}, 0), 3u); },
       rec({}, 3)},
      {"Rightshiftbase by two words", [&] { return in_place(Rightshiftbase_intbase32, rec({7, 8}, 2), 2u); },
       rec({0, 0, 7, 8}, 4)},
  };
  // The shift rows show the word directions. Leftshiftbase moves words toward word 0 and keeps the
  // length. Rightshiftbase moves them up by n words and adds n to the length, so {7, 8} by 2 gives
  // {0, 0, 7, 8}; this holds even from length 0.
  for (const Row &row : rows) EXPECT_TRUE(same(row.run(), row.want)) << row.what;

  // r starts as {9, 9, 9}, so each conversion has to set length, sign and words anew. 2^32 takes
  // two words {0, 1}, and INT64_MIN has magnitude 2^63, the words {0, 0x80000000} with the sign
  // set.
  intbase32 r = lt::rec({9, 9, 9}, 3);
  const std::pair<std::int64_t, intbase32> formats[] = {
      {-1, rec({1}, 1, true)},
      {std::int64_t{1} << 32, rec({0, 1}, 2)},
      {0, rec({}, 0)},
      {INT64_MIN, rec({0, 0x80000000}, 2, true)},
  };
  for (const auto &[v, want] : formats) {
    Formatint64_intbase32(v, &r);
    EXPECT_TRUE(same(r, want)) << v;
  }

  // Decrementing a zero is refused with -5 and leaves the record as it was.
  intbase32 zero = rec({}, 2);
  EXPECT_EQ(Decrement_intbase32(&zero), -5);
  EXPECT_TRUE(same(zero, rec({}, 2)));
}

TEST(LimbmathValues, ComparisonsAndTests) {
  // High zero words do not count: 5 over one word and 5 over four compare equal.
  const intbase32 minus7 = rec({7}, 1, true), a = rec({5}, 1), a_long = rec({5}, 4);
  EXPECT_EQ(Comparison_intbase32(&minus7, &a), 1);
  EXPECT_EQ(Comparison_intbase32(&a, &minus7), -1);
  EXPECT_EQ(Comparison_intbase32(&a, &a_long), 0);
  EXPECT_TRUE(Equality_intbase32(&a, &a_long));

  struct {
    intbase32 a;
    int one;
  } const ones[] = {
      {rec({1}, 1, true), 1},      // -1 counts as one
      {rec({1}, 3), 1},            // high zero words
      {rec({1}, 0), 1},            // word 0 is read whatever the length
      {rec({1, 1}, 2), 0},
      {rec({}, 0), 0},
  };
  // Equalone reads word 0 and ignores the sign, so -1 counts, and so does a length-0 record
  // holding 1 in word 0; a second nonzero word makes it false.
  for (const auto &c : ones) EXPECT_EQ(Equalone_intbase32(&c.a), c.one) << lt::show(c.a);

  // TestLength is false while a nonzero word, word 5 here, lies at or above the stored length. It
  // becomes true once the length reaches past that word, or when the record is zero.
  intbase32 t{};
  t.tab[5] = 1;
  t.length = 3;
  EXPECT_FALSE(TestLength(&t));
  t.length = 6;
  EXPECT_TRUE(TestLength(&t));
  const intbase32 z = rec({}, 9);
  EXPECT_TRUE(TestLength(&z));
}

TEST(LimbmathValues, RecordHandling) {
  intbase32 a = rec({1, 2, 3}, 3, true), b = rec({4}, 5);
  // Swap exchanges values, lengths and signs, and swapping a record with itself leaves it whole.
  Swap_intbase32(&a, &b);
  EXPECT_TRUE(same(a, rec({4}, 5)));
  EXPECT_TRUE(same(b, rec({1, 2, 3}, 3, true)));
  Swap_intbase32(&a, &a);
  EXPECT_TRUE(same(a, rec({4}, 5)));

  Memsetzero_intbase32(&b);
  EXPECT_TRUE(same(b, rec({}, 3, true)));  // length and sign stay
  Recopynewlength_intbase32(&a, 9);
  EXPECT_TRUE(same(a, rec({4}, 9)));

  // Equalzero accepts high zero words: a record of length 4 with no set word counts as zero.
  const intbase32 zero_long = rec({}, 4), five = rec({5}, 1);
  EXPECT_EQ(Equalzero_intbase32(&zero_long), 1);
  EXPECT_EQ(Equalzero_intbase32(&five), 0);
}

TEST(LimbmathValues, BitOperationsTable) {
  // Bit 100 is bit 4 of word 3 (100 = 3*32 + 4), hence 0x10 in word 3 and a length of 4. Bittozero
  // at that bit clears 0x11 to 0x01 once the length covers word 3. Below that it only brings a
  // shorter length up to 3.
  const std::vector<Row> rows = {
      {"Bittoone(1, 100) grows to 4 words", [] { return in_place(Bittoone_intbase32, rec({1}, 1), 100u); },
       rec({1, 0, 0, 0x10}, 4)},
      {"Bittozero(length 1, 100) grows to 3", [] { return in_place(Bittozero_intbase32, rec({1}, 1), 100u); },
       rec({1}, 3)},
      {"Bittozero(length 3, 100) does nothing", [] { return in_place(Bittozero_intbase32, rec({1}, 3), 100u); },
       rec({1}, 3)},
      {"Bittozero(length 4, 100) clears", [] { return in_place(Bittozero_intbase32, rec({1, 0, 0, 0x11}, 4), 100u); },
       rec({1, 0, 0, 1}, 4)},
      {"Leftshiftnbit by 0", [] { return in_place(Leftshiftnbit_intbase32, rec({3, 4}, 2), 0u); }, rec({3, 4}, 2)},
      {"Leftshiftnbit by 32", [] { return in_place(Leftshiftnbit_intbase32, rec({3, 4, 5}, 3), 32u); },
       rec({4, 5}, 3)},
      {"Leftshiftnbit(2^33, 33)", [] { return in_place(Leftshiftnbit_intbase32, rec({0, 2}, 2), 33u); },
       rec({1}, 2)},
      {"Rightshiftnbit(2^31, 1)", [] { return in_place(Rightshiftnbit_intbase32, rec({0x80000000}, 1), 1u); },
       rec({0, 1}, 2)},
      {"Rightshiftnbit by 0", [] { return in_place(Rightshiftnbit_intbase32, rec({0x80000000}, 1), 0u); },
       rec({0x80000000}, 1)},
      {"Rightshiftnbit of a zero of length 0 by 70", [] { return in_place(Rightshiftnbit_intbase32, rec({}, 0), 70u); },
       rec({}, 2)},
      {"Rightshiftnbit by 36", [] { return in_place(Rightshiftnbit_intbase32, rec({0xF0000001}, 1), 36u); },
       rec({0, 0x10, 0xF}, 3)},
      {"Rightshiftonebit of length 0", [] { return in_place(Rightshiftonebit_intbase32, rec({}, 0, true)); },
       rec({}, 0, true)},
      {"Rightshiftonebit(2^32-1)", [] { return in_place(Rightshiftonebit_intbase32, rec({0xFFFFFFFF}, 1)); },
       rec({0xFFFFFFFE, 1}, 2)},
      {"Leftshiftonebit(1, 1)", [] { return in_place(Leftshiftonebit_intbase32, rec({1, 1}, 2)); },
       rec({0x80000000, 0}, 2)},
      {"Reversebits(1) over one word", [] { return in_place(Reversebits_intbase32, rec({1}, 1, true)); },
       rec({0x80000000}, 1)},
      {"Reversebits(1) over two words", [] { return in_place(Reversebits_intbase32, rec({1}, 2)); },
       rec({0, 0x80000000}, 2)},
      {"Not(1)", [] { return binary([](auto a, auto, auto b) { Not_intbase32(a, b); }, rec({1}, 1), rec({}, 0)); },
       rec({0xFFFFFFFE}, 1)},
      {"Not(0)", [] { return binary([](auto a, auto, auto b) { Not_intbase32(a, b); }, rec({}, 3), rec({}, 0)); },
       rec({}, 0)},
      {"Not(-1)",
       [] { return binary([](auto a, auto, auto b) { Not_intbase32(a, b); }, rec({1}, 1, true), rec({}, 0)); },
       rec({0xFFFFFFFE}, 1, true)},
      {"Truncate to 0 keeps the sign", [] { return in_place(Truncate_intbase32, rec({4, 5}, 2, true), 0u); },
       rec({}, 0, true)},
      {"AddMod(2^32-1, 1, 1)",
       [] {
         return binary([](auto a, auto b, auto c) { AddMod_intbase32(a, b, 1, c); }, rec({0xFFFFFFFF}, 1),
                       rec({1}, 1));
       },
       rec({}, 0)},
      {"Rightshiftnbitwithoutextend(0x100, 4)",
       [] {
         // Rightshiftnbit multiplies, but this form divides: 0x100 by 4 bits gives 0x10 with the
         // length kept.
         return binary([](auto a, auto, auto b) { Rightshiftnbitwithoutextend_intbase32(a, 4, b); }, rec({0x100}, 1),
                       rec({}, 0));
       },
       rec({0x10}, 1)},
  };
  // The bit-shift rows follow the word shifts: the Left forms divide, and the Right forms multiply
  // and grow the length. 0xF0000001 by 36 bits is one word up and 4 bits, giving {0, 0x10, 0xF}.
  // Not complements only the significant words, keeps the sign, and gives length 0 for a zero.
  for (const Row &row : rows) EXPECT_TRUE(same(row.run(), row.want)) << row.what;

  // Bit 32 reads as set whatever the sign; bit 64 lies past the two stored words and reads as
  // clear.
  const intbase32 two_words = rec({0, 1}, 2, true);
  EXPECT_FALSE(Testbit_intbase32(&two_words, 64));
  EXPECT_TRUE(Testbit_intbase32(&two_words, 32));  // the sign is not read
  struct {
    intbase32 a;
    std::uint32_t bits;
  } const lengths[] = {{rec({}, 0), 0}, {rec({1}, 1), 1}, {rec({0xFFFFFFFF}, 1), 32}, {rec({0, 1}, 2), 33},
                       {rec({0, 1}, 7), 33}};
  // Realnumberbits counts up to the highest set bit whatever the stored length: 2^32 gives 33 over
  // 2 words or 7, and zero gives 0.
  for (const auto &c : lengths) EXPECT_EQ(Realnumberbits_intbase32(&c.a), c.bits) << lt::show(c.a);
}

TEST(LimbmathValues, RotationDirections) {
  struct {
    const char *what;
    void (*rotate)(const intbase32 *, uint32_t, intbase32 *);
    std::uint32_t a, n, want;
  } const plain[] = {
      {"Circularrightshift(1, 1)", Circularrightshift_intbase32, 1, 1, 0x80000000},
      {"Circularleftshift(2^31, 1)", Circularleftshift_intbase32, 0x80000000, 1, 1},
      {"Circularleftshift(1, 1)", Circularleftshift_intbase32, 1, 1, 2},
      {"Circularrightshift(9, 0)", Circularrightshift_intbase32, 9, 0, 9},
      {"Circularleftshift(9, 0)", Circularleftshift_intbase32, 9, 0, 9},
  };
  // Right rotation moves bit 0 to bit 31, and left rotation moves bit 31 to bit 0, within the one
  // word. A count of 0 returns the word. The output's sign comes out clear though the input's is
  // set.
  for (const auto &c : plain) {
    const intbase32 a = rec({c.a}, 1, true);
    intbase32 b{};
    c.rotate(&a, c.n, &b);
    EXPECT_TRUE(same(b, rec({c.want}, 1))) << c.what;
  }

  // The forms taking a word and a bit count keep the input's sign in the output, unlike the plain
  // rotations above.
  const intbase32 five = rec({5}, 1, true);
  intbase32 b{};
  Circularrightshiftwordnbits_intbase32(&five, 1, 3, &b);
  EXPECT_TRUE(same(b, rec({3}, 1, true)));
  Circularleftshiftwordnbits_intbase32(&five, 1, 3, &b);
  EXPECT_TRUE(same(b, rec({6}, 1, true)));
}

TEST(LimbmathValues, ByteDigitRecords) {
  intbase8 r{};
  // Byte digits sit in 16-bit cells, least significant first: 0x1FF gives cells FF, 01 and length
  // 2, 0x10080 keeps its middle zero cell, and zero gives length 0.
  Formatint32_intbase8(0x1FF, &r);
  EXPECT_EQ(r.length, 2u);
  EXPECT_EQ(r.tab[0], 0xFF);
  EXPECT_EQ(r.tab[1], 0x01);
  Formatint32_intbase8(0x10080, &r);
  EXPECT_EQ(r.length, 3u);
  EXPECT_EQ(r.tab[0], 0x80);
  EXPECT_EQ(r.tab[1], 0x00);
  EXPECT_EQ(r.tab[2], 0x01);
  Formatint32_intbase8(0, &r);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(r.tab[0], 0);

  intbase8 a{}, b{}, c{};
  a.length = 2;
  a.tab[0] = 0x0F;
  a.tab[1] = 0xF0;
  b.length = 5;
  for (int i = 0; i < 5; ++i) b.tab[i] = static_cast<std::uint16_t>(0x11 * (i + 1));
  std::fill(c.tab, c.tab + INTBASE8_CELLS, std::uint16_t{0xEE});
  // The result takes the longer length, 5, and a's missing cells count as zero (0x33 ^ 0 = 0x33).
  // Cells 5 and 6 are cleared from their 0xEE fill, while 0x0F ^ 0x11 = 0x1E and 0xF0 ^ 0x22 =
  // 0xD2.
  Xor_intbase8(&a, &b, &c);
  const std::uint16_t want[] = {0x1E, 0xD2, 0x33, 0x44, 0x55, 0, 0};
  EXPECT_EQ(c.length, 5u);
  EXPECT_TRUE(std::equal(want, want + 7, c.tab));
  intbase8 x = a;
  Xor_intbase8(&x, &b, &x);  // output aliasing an input
  EXPECT_EQ(0, std::memcmp(&x, &c, sizeof x));
  // x ^ x clears every cell but keeps the length 5.
  Xor_intbase8(&x, &x, &x);
  EXPECT_EQ(x.length, 5u);
  EXPECT_EQ(x.tab[0] | x.tab[4], 0);

  intbase8 copy{};
  Copy_intbase8(&c, &copy);
  EXPECT_EQ(0, std::memcmp(&copy, &c, sizeof c));
  // Truncating to 3 clears cell 3 and keeps those below it.
  Truncate_intbase8(&copy, 3);
  EXPECT_EQ(copy.length, 3u);
  EXPECT_EQ(copy.tab[3], 0);
  EXPECT_EQ(copy.tab[2], 0x33);
}

TEST(LimbmathValues, WordArrayByteOrders) {
  const std::uint32_t w = 0x11223344;
  std::uint8_t out[4];
  // UnsignedIntToChar writes the low 16-bit half first, each half high byte first, so 0x11223344
  // becomes 33 44 11 22; the NaCl form writes the whole word low byte first.
  UnsignedIntToChar(&w, 1, out);
  EXPECT_EQ(zt::hex(out, 4), "33441122");
  UnsignedIntToChar_NaCl(&w, 1, out);
  EXPECT_EQ(zt::hex(out, 4), "44332211");

  const zt::Bytes five = zt::unhex("0102030405");
  std::uint32_t r[2] = {0xDEAD, 0xBEEF};
  // The reader pairs bytes the same way, so 01 02 03 04 becomes 0x03040102. A trailing 05 becomes
  // the high byte of word 1's low half, 0x0500, and a 3-byte input leaves 0x0300 as word 0's high
  // half.
  CharToUnsignedInt(five.data(), 5, r);
  EXPECT_EQ(r[0], 0x03040102u);
  EXPECT_EQ(r[1], 0x00000500u);
  CharToUnsignedInt_NaCl(five.data(), 5, r);
  EXPECT_EQ(r[0], 0x04030201u);
  EXPECT_EQ(r[1], 5u);
  CharToUnsignedInt(five.data(), 3, r);
  EXPECT_EQ(r[0], 0x03000102u);

  // Writers and readers undo each other in both orders.
  const std::uint32_t words[3] = {0x11223344, 0xA0B0C0D0, 0x00FF0001};
  std::uint8_t bytes[12];
  std::uint32_t back[3];
  UnsignedIntToChar(words, 3, bytes);
  CharToUnsignedInt(bytes, 12, back);
  EXPECT_TRUE(std::equal(words, words + 3, back));
  UnsignedIntToChar_NaCl(words, 3, bytes);
  CharToUnsignedInt_NaCl(bytes, 12, back);
  EXPECT_TRUE(std::equal(words, words + 3, back));

  const zt::Bytes three = zt::unhex("010203");
  std::uint16_t s[2];
  // The short readers and writers split the same way: high byte first, with a lone trailing byte
  // landing in the high byte (0x0300); the NaCl forms go low byte first (0x0003).
  CharToUnsignedShort(three.data(), 3, s);
  EXPECT_EQ(s[0], 0x0102);
  EXPECT_EQ(s[1], 0x0300);
  CharToUnsignedShort_NaCl(three.data(), 3, s);
  EXPECT_EQ(s[0], 0x0201);
  EXPECT_EQ(s[1], 0x0003);
  const std::uint16_t shorts[2] = {0x0102, 0xA0B0};
  std::uint8_t sb[4];
  UnsignedShortToChar(shorts, 2, sb);
  EXPECT_EQ(zt::hex(sb, 4), "0102a0b0");
  UnsignedShortToChar_NaCl(shorts, 2, sb);
  EXPECT_EQ(zt::hex(sb, 4), "0201b0a0");
}

TEST(LimbmathValues, IntegerByteStrings) {
  intbase32 a{};
  const zt::Bytes four = zt::unhex("01020304");
  // Bytes are read low byte first into words, and the length comes out as bytes/4 + 1. So 4 bytes
  // give length 2 with word 1 zero, 5 bytes also give 2, and 0 bytes give 1.
  ChartoIntbase32(four.data(), &a, 4);
  EXPECT_TRUE(same(a, rec({0x04030201}, 2)));
  ChartoIntbase32(zt::unhex("0102030405").data(), &a, 5);
  EXPECT_TRUE(same(a, rec({0x04030201, 5}, 2)));
  ChartoIntbase32(four.data(), &a, 0);
  EXPECT_TRUE(same(a, rec({}, 1)));

  // A record that held a longer number: the words not filled are cleared,
  // the sign is left alone.
  a = rec({1, 2, 3, 4, 5}, 5, true);
  ChartoIntbase32(four.data(), &a, 4);
  EXPECT_TRUE(same(a, rec({0x04030201}, 2, true)));

  std::uint8_t out[8];
  std::memset(out, 0xEE, sizeof out);
  const intbase32 v = rec({0x100}, 1);
  // Intbase32tochar writes words low byte first but stops after the top word's highest nonzero
  // byte. So 0x100 writes 00 01 and leaves the rest of the buffer, and a zero writes no byte at
  // all.
  Intbase32tochar(&v, out);
  EXPECT_EQ(zt::hex(out, 4), "0001eeee");
  const intbase32 zero = rec({}, 3);
  std::memset(out, 0xEE, sizeof out);
  Intbase32tochar(&zero, out);
  EXPECT_EQ(zt::hex(out, 1), "ee");
  // Every word below the top one is written whole.
  const intbase32 two = rec({0x100, 0x7}, 2);
  Intbase32tochar(&two, out);
  EXPECT_EQ(zt::hex(out, 6), "0001000007ee");

  intbase8 digits{};
  std::fill(digits.tab, digits.tab + INTBASE8_CELLS, std::uint16_t{0x77});
  const intbase32 one_long = rec({1}, 2);
  // Each stored word becomes 4 cells, high zero words included, so length 2 gives 8 cells;
  // converting back trims to the significant length and clears the sign.
  Intbase32toIntbase8(&one_long, &digits);
  EXPECT_EQ(digits.length, 8u);
  const std::uint16_t want[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(want, want + 9, digits.tab));
  intbase32 back = lt::rec({9, 9, 9}, 3, true);
  Intbase8toIntbase32(&digits, &back);
  EXPECT_TRUE(same(back, rec({1}, 1)));

  // Byte strings against GMP's export order (least significant byte first).
  lt::Gen g(31);
  // Byte strings shorter than the record go to the reader, checked against GMP's reading of the
  // same bytes. The writer is checked against GMP's export padded to the full record; its buffer
  // starts zeroed, so unwritten bytes match the padding.
  for (int round = 0; round < 200; ++round) {
    zt::Bytes bytes(g.below(4 * kN));
    for (auto &x : bytes) x = static_cast<std::uint8_t>(g.word());
    intbase32 n{};
    ChartoIntbase32(bytes.data(), &n, static_cast<std::uint32_t>(bytes.size()));
    const mpz_class want_v = zt::gmp::mpz_of(bytes);
    ASSERT_EQ(lt::mag(n), want_v);
    ASSERT_EQ(n.length, bytes.size() / 4 + 1);

    zt::Bytes written(4 * kN, 0);
    Intbase32tochar(&n, written.data());
    ASSERT_EQ(written, zt::gmp::le_of(want_v, 4 * kN));

    intbase8 cells{};
    Intbase32toIntbase8(&n, &cells);
    ASSERT_EQ(cells.length, 4 * n.length);
    intbase32 again{};
    Intbase8toIntbase32(&cells, &again);
    ASSERT_TRUE(same(again, lt::from_mpz<intbase32>(want_v, false)));
  }
}

// Results that would not fit: the record keeps what fits, its length stays
// within it, and nothing beyond it is touched (the sanitizer build sees any
// stray index).
TEST(LimbmathValues, ResultsBeyondTheRecordAreCut) {
  const intbase32 ones = full_of(0xFFFFFFFF);
  // Bit 8704 = 32*kN is one past the record, so no bit is set and the length only rises to kN; bit
  // 8703 is the top bit of word 271. Carries out of the top word are lost, so a full record of
  // ones wraps to zero when incremented and to 1 plus two.
  const std::vector<Row> rows = {
      {"Bittoone at 8704", [&] { return in_place(Bittoone_intbase32, rec({1}, 1), 8704u); }, rec({1}, kN)},
      {"Bittoone at 2^32-1", [&] { return in_place(Bittoone_intbase32, rec({1}, 1), 0xFFFFFFFFu); }, rec({1}, kN)},
      {"Bittoone at 8703", [&] { return in_place(Bittoone_intbase32, rec({}, 0), 8703u); },
       [] {
         intbase32 r{};
         r.tab[kN - 1] = 0x80000000;
         r.length = kN;
         return r;
       }()},
      {"Bittozero far beyond", [&] { return in_place(Bittozero_intbase32, rec({1}, 1), 0xFFFFFFFFu); }, rec({1}, kN)},
      {"Increment of a full record of ones", [&] { return in_place(Increment_intbase32, ones); }, full_of(0)},
      {"PlusTwo of a full record of ones", [&] { return in_place(PlusTwo_intbase32, ones); },
       [] {
         intbase32 r = full_of(0);
         r.tab[0] = 1;
         return r;
       }()},
      {"Leftshiftonebit of a full record", [&] { return in_place(Leftshiftonebit_intbase32, ones); },
       [] {
         intbase32 r = full_of(0xFFFFFFFF);
         r.tab[kN - 1] = 0x7FFFFFFF;
         return r;
       }()},
      {"Rightshiftonebit of a full record", [&] { return in_place(Rightshiftonebit_intbase32, ones); },
       [] {
         intbase32 r = full_of(0xFFFFFFFF);
         r.tab[0] = 0xFFFFFFFE;
         return r;
       }()},
      {"Rightshiftnbit by 2^32-1", [&] { return in_place(Rightshiftnbit_intbase32, rec({1}, 1), 0xFFFFFFFFu); },
       rec({}, kN)},
      {"Rightshiftbase by 2^32-1", [&] { return in_place(Rightshiftbase_intbase32, rec({1}, 1), 0xFFFFFFFFu); },
       rec({}, kN)},
      // Shifts of the whole record or more: zero words, nothing touched past
      // the record (an out-of-bounds index to the bounds sanitizer before).
      {"Rightshiftbase by 300", [&] { return in_place(Rightshiftbase_intbase32, rec({5, 6}, 2, true), 300u); },
       rec({}, kN, true)},
      {"Rightshiftbase by 272", [&] { return in_place(Rightshiftbase_intbase32, rec({5, 6}, 2), 272u); },
       rec({}, kN)},
      {"Rightshiftnbit by 32000", [&] { return in_place(Rightshiftnbit_intbase32, rec({5, 6}, 2), 32000u); },
       rec({}, kN)},
      {"Rightshiftbase by 271", [&] { return in_place(Rightshiftbase_intbase32, rec({5, 6}, 2), 271u); },
       [] {
         // By 271 words, word 0 lands in the top word and the 6 in word 1 falls off; by 272 words
         // or more every word is zero and the sign is kept.
         intbase32 r{};
         r.tab[kN - 1] = 5;
         r.length = kN;
         return r;
       }()},
      {"Add of two full records", [&] { return binary(Add_intbase32, ones, rec({1}, 1)); }, rec({}, 0)},
      {"Recopynewlength beyond the record", [&] { return in_place(Recopynewlength_intbase32, rec({3}, 1), 300u); },
       rec({3}, kN)},
      {"Truncate beyond the record", [&] { return in_place(Truncate_intbase32, rec({3}, 1, true), 300u); },
       rec({3}, kN, true)},
  };
  // Adding 1 to a full record of ones loses the carry and comes back as length 0; Recopynewlength
  // and Truncate past the record stop at kN.
  for (const Row &row : rows) EXPECT_TRUE(same(row.run(), row.want)) << row.what;

  // A stored length past the record reads as the whole record.
  intbase32 wild = ones;
  // A stored length of 2^32 - 1 is taken as kN: 32*kN = 8704 bits, bit 8704 reads as clear, and
  // Copy writes length kN.
  wild.length = 0xFFFFFFFF;
  EXPECT_EQ(Reallength_intbase32(&wild), kN);
  EXPECT_EQ(Numberbits_intbase32(&wild), 32 * kN);
  EXPECT_FALSE(Testbit_intbase32(&wild, 32 * kN));
  intbase32 copy{};
  Copy_intbase32(&wild, &copy);
  EXPECT_TRUE(same(copy, ones));
  // With length kN + 1 the halving shift starts from the record's top word, whose top bit becomes
  // clear.
  wild.length = kN + 1;
  Leftshiftonebit_intbase32(&wild);
  EXPECT_EQ(wild.tab[kN - 1], 0x7FFFFFFFu);

  // 1100 bytes into a 272-word record: the first 1088 are taken.
  zt::Bytes big(1100);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + 1);
  intbase32 a{};
  ChartoIntbase32(big.data(), &a, static_cast<std::uint32_t>(big.size()));
  // The length stops at kN rather than 1100/4 + 1 = 276, the sign is clear, and the top word holds
  // bytes 1084 to 1087 read low byte first.
  EXPECT_EQ(a.length, kN);
  EXPECT_FALSE(a.negative);
  EXPECT_EQ(a.tab[kN - 1], zc::load_le32(big.data() + 4 * (kN - 1)));
  intbase32ecc e{};
  // 256 bytes fill the 64-word twin exactly, so its length is 64, not 256/4 + 1 = 65.
  ChartoIntbase32ecc(big.data(), &e, 256);
  EXPECT_EQ(e.length, 64u);
  EXPECT_EQ(e.tab[63], zc::load_le32(big.data() + 252));
  // The 64-word twin shifted by its whole record and more.
  for (std::uint32_t words : {64u, 100u}) {
    e = intbase32ecc{};
    e.tab[0] = 9;
    e.length = 1;
    // Shifting up by 64 or 100 words leaves every word zero and the length at 64.
    Rightshiftbase_intbase32ecc(&e, words);
    EXPECT_EQ(e.length, 64u) << words;
    EXPECT_TRUE(std::all_of(e.tab, e.tab + 64, [](std::uint32_t w) { return w == 0; })) << words;
  }

  // 4 * 275 cells would overrun the byte-digit record if a length past the
  // word record were believed.
  intbase8 cells{};
  wild.length = 275;
  Intbase32toIntbase8(&wild, &cells);
  EXPECT_EQ(cells.length, 4 * kN);
}

}  // namespace
