// Both verifications with a fuzzed signature and message (the first input
// byte chooses the scheme, hash and CT flag, the second the salt length)
// against a fixed key.
#include <cstdint>
#include <cstring>

#include "rsa/modulock.h"
#include "tests/fuzz/fuzz_rsa_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 + 128) return 0;
  const uint8_t mode = data[0];
  const uint32_t slen = data[1];
  uint8_t sig[128];
  std::memcpy(sig, data + 2, 128);
  const uint8_t *msg = data + 130;
  const uint32_t len = static_cast<uint32_t>(size - 130);
  using namespace fuzz_rsa;
  const auto h = static_cast<hashfunction>((mode >> 2) & 7);
  if (mode & 1)
    RSA_v1_5Verification(msg, len, sig, kModulus, kPublicExponent, kBits, (mode & 2) != 0, h);
  else
    RSA_PSSVerification(msg, len, sig, kModulus, kPublicExponent, kBits, (mode & 2) != 0, h, slen);
  return 0;
}
