// Random integers: words drawn from the random device, least significant
// byte first.
#include "arith/bigint_core.h"
#include "base/bytes.h"
#include "arith/limbmath.h"
#include "arith/random.h"
#include "base/secure.h"

#include "base/error_codes.h"

namespace zc::bignum {

std::int32_t random_record(intbase32 &a, std::uint32_t length, ByteSource source) noexcept {
  constexpr std::uint32_t n = capacity<intbase32>;
  if (length > n) return ZC_ERR_RANDOM_FAILS;  // would not fit: the record stays as it was
  a.length = length;
  // Words above the new length are cleared even when the draw fails below.
  std::fill(a.tab + length, a.tab + n, Word{0});
  // The bytes become a secret number: the buffer is wiped on every path.
  Wiped<std::uint8_t[4 * n]> bytes;
  const std::int32_t rc = source(4 * length, bytes.value);
  if (rc != 0) return rc;
  for (std::uint32_t i = 0; i < length; ++i) a.tab[i] = load_le32(bytes.value + 4 * i);
  return 0;
}

}  // namespace zc::bignum

extern "C" int32_t Rand_intbase32(intbase32 *a, uint32_t length) {
  return zc::bignum::random_record(*a, length, RandomBuffer);
}
