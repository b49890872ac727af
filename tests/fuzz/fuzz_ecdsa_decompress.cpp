// Decompression and compression of fuzzed points on the three curves: the
// first byte picks the curve. A decompressed point must compress back to
// the input it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ecdsa/primesign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const unsigned curve = data[0] % 3;
  const size_t L = curve == 0 ? 32 : curve == 1 ? 48 : 66;
  if (size < 2 + L) return 0;
  std::vector<uint8_t> comp(data + 1, data + 2 + L), point(1 + 2 * L), back(1 + L);
  int rc = 0;
  if (curve == 0) rc = ECDSA_CurveP256_CompressToOctetString(comp.data(), point.data());
  if (curve == 1) rc = ECDSA_CurveP384_CompressToOctetString(comp.data(), point.data());
  if (curve == 2) rc = ECDSA_CurveP521_CompressToOctetString(comp.data(), point.data());
  if (rc != 0) return 0;
  if (curve == 0) rc = ECDSA_CurveP256_OctetStringToCompress(point.data(), back.data());
  if (curve == 1) rc = ECDSA_CurveP384_OctetStringToCompress(point.data(), back.data());
  if (curve == 2) rc = ECDSA_CurveP521_OctetStringToCompress(point.data(), back.data());
  if (rc != 0 || back != comp) std::abort();
  return 0;
}
