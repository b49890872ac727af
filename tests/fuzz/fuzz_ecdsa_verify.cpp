// Verification of fuzzed public keys, signatures and messages on the three
// curves: the first byte picks the curve, then the public key and the
// signature octet strings, the rest is the message. Any result code is
// fine; a crash, a hang or an out-of-bounds access is not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ecdsa/primesign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const unsigned curve = data[0] % 3;
  const size_t L = curve == 0 ? 32 : curve == 1 ? 48 : 66;
  const size_t need = 1 + 2 * (1 + 2 * L);
  if (size < need) return 0;
  std::vector<uint8_t> pub(data + 1, data + 2 + 2 * L), sig(data + 2 + 2 * L, data + need);
  pub[0] = 0x04;  // reach the arithmetic more often than the format check
  if (data[1] & 1) sig[0] = 0x04;
  std::vector<uint8_t> msg(data + need, data + size);
  msg.push_back(0);  // never a NULL buffer
  const uint32_t len = static_cast<uint32_t>(msg.size() - 1);
  if (curve == 0) ECDSA_CurveP256_Verification(msg.data(), len, pub.data(), sig.data());
  if (curve == 1) ECDSA_CurveP384_Verification(msg.data(), len, pub.data(), sig.data());
  if (curve == 2) ECDSA_CurveP521_Verification(msg.data(), len, pub.data(), sig.data());
  return 0;
}
