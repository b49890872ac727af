// Wiping and constant-time helpers shared by every unit.
//
// One of each: units wipe secrets with secure_wipe and compare MACs, tags and
// padding with ct_equal; nobody writes another.
#ifndef ZC_BASE_SECURE_H
#define ZC_BASE_SECURE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace zc {

// Zeroes n bytes in a way the optimiser cannot remove, even when the memory
// is dead afterwards (a stack buffer about to go out of scope).
inline void secure_wipe(void *p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

// Wipes a whole object (array or trivially copyable record).
template <class T>
inline void secure_wipe_object(T &object) noexcept {
  static_assert(std::is_trivially_copyable_v<T>);
  secure_wipe(&object, sizeof(T));
}

// Barrier that stops the compiler from reasoning about a value (a mask, a
// secret word), so the branch-free code around it stays branch-free: knowing
// that a mask is 0 or all ones, clang turns `a & mask` into a branch or a
// load through a chosen pointer.
template <class W>
inline W ct_value_barrier(W x) noexcept {
  static_assert(std::is_integral_v<W>);
  __asm__("" : "+r"(x));
  return x;
}

// Carries, borrows and masks for code on secret values, in 32- and 64-bit
// words. Constant time must survive every compiler: a carry or a mask
// formed by comparing values (`s < x`, `a == b`, `x != 0`, the top bit of a
// wider difference) lets gcc or clang emit a jump, and they do, depending
// on the version. So carries come from the carry-flag instructions (the
// add-with-carry intrinsics), and masks are made here and kept behind
// ct_value_barrier, which hides from the optimiser that they are 0 or all
// ones. The 64-bit limb kernels (arith/limbs.h) build on the same.

// *out := a + b + carry (carry 0 or 1); returns the carry out. W is
// std::uint32_t or std::uint64_t, taken from out.
template <class W>
inline W ct_add_carry(std::type_identity_t<W> a, std::type_identity_t<W> b, std::type_identity_t<W> carry,
                      W *out) noexcept {
  static_assert(std::is_same_v<W, std::uint32_t> || std::is_same_v<W, std::uint64_t>);
#if defined(__x86_64__)
  const auto c_in = static_cast<unsigned char>(carry);
  if constexpr (sizeof(W) == 4) {
    unsigned int s;
    const unsigned char c = _addcarry_u32(c_in, a, b, &s);
    *out = s;
    return c;
  } else {
    unsigned long long s;
    const unsigned char c = _addcarry_u64(c_in, a, b, &s);
    *out = s;
    return c;
  }
#else
  using Wider = std::conditional_t<sizeof(W) == 4, std::uint64_t, unsigned __int128>;
  const Wider s = Wider{a} + b + carry;
  *out = static_cast<W>(s);
  return static_cast<W>(s >> (8 * sizeof(W)));
#endif
}

// *out := a - b - borrow (borrow 0 or 1), wrapped; returns the borrow out.
template <class W>
inline W ct_sub_borrow(std::type_identity_t<W> a, std::type_identity_t<W> b, std::type_identity_t<W> borrow,
                       W *out) noexcept {
  static_assert(std::is_same_v<W, std::uint32_t> || std::is_same_v<W, std::uint64_t>);
#if defined(__x86_64__)
  const auto b_in = static_cast<unsigned char>(borrow);
  if constexpr (sizeof(W) == 4) {
    unsigned int d;
    const unsigned char c = _subborrow_u32(b_in, a, b, &d);
    *out = d;
    return c;
  } else {
    unsigned long long d;
    const unsigned char c = _subborrow_u64(b_in, a, b, &d);
    *out = d;
    return c;
  }
#else
  using Wider = std::conditional_t<sizeof(W) == 4, std::uint64_t, unsigned __int128>;
  const Wider d = Wider{a} - b - borrow;
  *out = static_cast<W>(d);
  return static_cast<W>(d >> (8 * sizeof(Wider) - 1));
#endif
}

// All ones when bit (0 or 1) is 1, else 0.
template <class W>
inline W ct_mask_bit(W bit) noexcept {
  static_assert(std::is_unsigned_v<W>);
  return ct_value_barrier(static_cast<W>(W{0} - ct_value_barrier(bit)));
}

// All ones when a < b, else 0: the borrow of a - b.
template <class W>
inline W ct_mask_lt(W a, W b) noexcept {
  static_assert(std::is_same_v<W, std::uint32_t> || std::is_same_v<W, std::uint64_t>);
  W unused;
  return ct_mask_bit(ct_sub_borrow(a, b, W{0}, &unused));
}

// 0xFFFFFFFF when x != 0, else 0; no branch. The barriers on both sides keep
// the optimiser from seeing a test for zero going in or a 0/1 coming out.
inline std::uint32_t ct_mask_nonzero(std::uint32_t x) noexcept {
  x = ct_value_barrier(x);
  return ct_value_barrier(static_cast<std::uint32_t>(-static_cast<std::int32_t>((x | (0u - x)) >> 31)));
}

// 0xFFFFFFFF when x == 0, else 0; no branch.
inline std::uint32_t ct_mask_zero(std::uint32_t x) noexcept { return ~ct_mask_nonzero(x); }

// Returns true when the n bytes at a and b are equal. The time taken depends
// on n only, never on where the buffers differ.
inline bool ct_equal(const void *a, const void *b, std::size_t n) noexcept {
  const auto *x = static_cast<const volatile unsigned char *>(a);
  const auto *y = static_cast<const volatile unsigned char *>(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return ct_mask_zero(diff) != 0;
}

// Declares the n bytes at p public from here on: a value derived from
// secrets that the caller is told anyway (a MAC verdict, a checked padding
// length), after which the code may branch on it. The constant-time tests
// run under Valgrind's memcheck with the secrets marked undefined; there
// this marks the bytes defined, so only branches taken before the point
// where a value becomes public are reported. Elsewhere it does nothing.
void ct_declassify(const void *p, std::size_t n) noexcept;

// mask must be all ones or all zeros: returns a when mask is set, else b.
template <class W>
inline W ct_select(W mask, W a, W b) noexcept {
  static_assert(std::is_unsigned_v<W>);
  mask = ct_value_barrier(mask);
  return static_cast<W>((a & mask) | (b & ~mask));
}

// Swaps n words of a and b when mask is all ones, leaves both when it is zero.
template <class W>
inline void ct_swap(W mask, W *a, W *b, std::size_t n) noexcept {
  static_assert(std::is_unsigned_v<W>);
  for (std::size_t i = 0; i < n; ++i) {
    const W t = static_cast<W>((a[i] ^ b[i]) & ct_value_barrier(mask));
    a[i] ^= t;
    b[i] ^= t;
  }
}

// Holds a trivially copyable secret and wipes it when it leaves scope.
template <class T>
struct Wiped {
  static_assert(std::is_trivially_copyable_v<T>);
  T value{};
  Wiped() = default;
  Wiped(const Wiped &) = delete;
  Wiped &operator=(const Wiped &) = delete;
  ~Wiped() { secure_wipe(&value, sizeof(T)); }
};

// A zeroed heap block of n bytes for scratch that holds secrets, wiped
// before it is freed. data() is null when the allocation failed; a block of
// 0 bytes still allocates one, so null always means failure.
class WipedBuffer {
 public:
  explicit WipedBuffer(std::size_t n) noexcept
      : size_(n), data_(static_cast<std::uint8_t *>(std::calloc(n == 0 ? 1 : n, 1))) {}
  ~WipedBuffer() {
    secure_wipe(data_, size_);
    std::free(data_);
  }
  WipedBuffer(const WipedBuffer &) = delete;
  WipedBuffer &operator=(const WipedBuffer &) = delete;
  bool ok() const noexcept { return data_ != nullptr; }
  std::uint8_t *data() const noexcept { return data_; }

 private:
  std::size_t size_;
  std::uint8_t *data_;
};

}  // namespace zc

#endif
