// The three prime curves y^2 = x^3 - 3x + b of the unit, as compile-time
// data: every constant is written once here, as big-endian hexadecimal
// (the way the curve standards print them), and turned into little-endian
// 32-bit word arrays for the word-level functions and into 64-bit limbs for
// the fast field arithmetic. Both views come from the same text, so the
// self-tests see any error in a constant whichever path it sits on.
#ifndef ZC_ECDSA_CURVES_H
#define ZC_ECDSA_CURVES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "arith/field.h"
#include "hash/sha2_hasher.h"

// A test build compiles the unit with ZC_ECDSA_CORRUPT_CONSTANTS set to a
// variant number; each variant spoils one constant per curve, so that the
// self-tests can be shown to notice it. Release builds leave it at 0.
#ifndef ZC_ECDSA_CORRUPT_CONSTANTS
#define ZC_ECDSA_CORRUPT_CONSTANTS 0
#endif

namespace zc::ecdsa {

using Word = std::uint32_t;
using field::Limb;

template <std::size_t W>
using Words = std::array<Word, W>;

namespace detail {

constexpr Word hex_digit(char c) {
  return c >= '0' && c <= '9' ? Word(c - '0') : c >= 'a' && c <= 'f' ? Word(c - 'a' + 10) : Word(c - 'A' + 10);
}

// Big-endian hexadecimal text (spaces ignored) to W little-endian words.
template <std::size_t W>
constexpr Words<W> hex_words(const char *text) {
  Words<W> r{};
  std::size_t len = 0;
  while (text[len] != 0) ++len;
  std::size_t digit = 0;  // position counted from the least significant digit
  for (std::size_t i = len; i-- > 0;) {
    if (text[i] == ' ') continue;
    r[digit / 8] |= hex_digit(text[i]) << (4 * (digit % 8));
    ++digit;
  }
  return r;
}

// Flips bit `bit` of v when `on` (the corrupted test builds).
template <std::size_t W>
constexpr Words<W> spoil(Words<W> v, bool on, std::size_t bit) {
  if (on) v[bit / 32] ^= Word{1} << (bit % 32);
  return v;
}

}  // namespace detail

// W words to N limbs (W <= 2N).
template <std::size_t N, std::size_t W>
constexpr std::array<Limb, N> limbs_of(const Words<W> &w) {
  std::array<Limb, N> r{};
  for (std::size_t i = 0; i < W; ++i) r[i / 2] |= Limb{w[i]} << (32 * (i % 2));
  return r;
}

constexpr int kCorrupt = ZC_ECDSA_CORRUPT_CONSTANTS;

// Per curve: W words per number, L bytes per coordinate, N 64-bit limbs,
// the digest paired with the curve, the random device of its private keys.
struct P256 {
  static constexpr std::size_t W = 8, L = 32, N = 4, kBits = 256;
  static constexpr sha2::Algorithm kHash = sha2::Algorithm::sha256;
  static constexpr bool kKeysFromUrandom = true;
  static constexpr Words<W> p =
      detail::hex_words<W>("ffffffff 00000001 00000000 00000000 00000000 ffffffff ffffffff ffffffff");
  static constexpr Words<W> n =
      detail::hex_words<W>("ffffffff 00000000 ffffffff ffffffff bce6faad a7179e84 f3b9cac2 fc632551");
  static constexpr Words<W + 1> mu =
      detail::hex_words<W + 1>("100000000fffffffffffffffeffffffff43190552df1a6c21012ffd85eedf9bfe");
  static constexpr Words<W> b = detail::spoil(
      detail::hex_words<W>("5ac635d8 aa3a93e7 b3ebbd55 769886bc 651d06b0 cc53b0f6 3bce3c3e 27d2604b"),
      kCorrupt == 2, 7);
  static constexpr Words<W> gx =
      detail::hex_words<W>("6b17d1f2 e12c4247 f8bce6e5 63a440f2 77037d81 2deb33a0 f4a13945 d898c296");
  static constexpr Words<W> gy =
      detail::hex_words<W>("4fe342e2 fe1a7f9b 8ee7eb4a 7c0f9e16 2bce3357 6b315ece cbb64068 37bf51f5");
  static constexpr Words<W> one = detail::hex_words<W>("1");
  static constexpr Words<W> two = detail::spoil(detail::hex_words<W>("2"), kCorrupt == 1, 0);
};

struct P384 {
  static constexpr std::size_t W = 12, L = 48, N = 6, kBits = 384;
  static constexpr sha2::Algorithm kHash = sha2::Algorithm::sha384;
  static constexpr bool kKeysFromUrandom = false;
  static constexpr Words<W> p = detail::hex_words<W>(
      "ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff fffffffe ffffffff 00000000 00000000 "
      "ffffffff");
  static constexpr Words<W> n =
      detail::hex_words<W>("ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff c7634d81 f4372ddf 581a0db2 "
                           "48b0a77a ecec196a ccc52973");
  static constexpr Words<W + 1> mu = detail::hex_words<W + 1>(
      "1000000000000000000000000000000000000000000000000389cb27e0bc8d220a7e5f24db74f58851313e695333ad68d");
  static constexpr Words<W> b = detail::hex_words<W>(
      "b3312fa7 e23ee7e4 988e056b e3f82d19 181d9c6e fe814112 0314088f 5013875a c656398d 8a2ed19d 2a85c8ed "
      "d3ec2aef");
  static constexpr Words<W> gx = detail::spoil(
      detail::hex_words<W>("aa87ca22 be8b0537 8eb1c71e f320ad74 6e1d3b62 8ba79b98 59f741e0 82542a38 5502f25d "
                           "bf55296c 3a545e38 72760ab7"),
      kCorrupt == 1, 5);
  static constexpr Words<W> gy = detail::hex_words<W>(
      "3617de4a 96262c6f 5d9e98bf 9292dc29 f8f41dbd 289a147c e9da3113 b5f0b8c0 0a60b1ce 1d7e819d 7a431d7c "
      "90ea0e5f");
  static constexpr Words<W> one = detail::spoil(detail::hex_words<W>("1"), kCorrupt == 2, 1);
  static constexpr Words<W> two = detail::hex_words<W>("2");
};

struct P521 {
  static constexpr std::size_t W = 17, L = 66, N = 9, kBits = 521;
  static constexpr sha2::Algorithm kHash = sha2::Algorithm::sha512;
  static constexpr bool kKeysFromUrandom = false;
  static constexpr Words<W> p = detail::hex_words<W>(
      "1ff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff "
      "ffffffff ffffffff ffffffff ffffffff ffffffff");
  static constexpr Words<W> n = detail::spoil(
      detail::hex_words<W>("1ff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff ffffffff fffffffa "
                           "51868783 bf2f966b 7fcc0148 f709a5d0 3bb5c9b8 899c47ae bb6fb71e 91386409"),
      kCorrupt == 1, 33);
  static constexpr Words<W + 1> mu = detail::hex_words<W + 1>(
      "8000000000000000000000000000000000000000000000000000000000000000016b9e5e1f10341a65200cffadc23d968bf1128d91dd98ee"
      "14512412385bb1e6fdc408f501c8d1");
  static constexpr Words<W> b = detail::hex_words<W>(
      "51 953eb961 8e1c9a1f 929a21a0 b68540ee a2da725b 99b315f3 b8b48991 8ef109e1 56193951 ec7e937b 1652c0bd "
      "3bb1bf07 3573df88 3d2c34f1 ef451fd4 6b503f00");
  static constexpr Words<W> gx = detail::spoil(
      detail::hex_words<W>("c6 858e06b7 0404e9cd 9e3ecb66 2395b442 9c648139 053fb521 f828af60 6b4d3dba a14b5e77 "
                           "efe75928 fe1dc127 a2ffa8de 3348b3c1 856a429b f97e7e31 c2e5bd66"),
      kCorrupt == 2, 3);
  static constexpr Words<W> gy = detail::hex_words<W>(
      "118 39296a78 9a3bc004 5c8a5fb4 2c7d1bd9 98f54449 579b4468 17afbd17 273e662c 97ee7299 5ef42640 c550b901 "
      "3fad0761 353c7086 a272c240 88be9476 9fd16650");
  static constexpr Words<W> one = detail::hex_words<W>("1");
  static constexpr Words<W> two = detail::hex_words<W>("2");
};

}  // namespace zc::ecdsa

#endif
