// Both decryptions with a fuzzed ciphertext (the first input byte chooses the
// scheme, hash and CT flag) against a fixed key: any result but a crash, a
// hang or an out-of-bounds access is fine, and failures write zeros only.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rsa/modulock.h"
#include "tests/fuzz/fuzz_rsa_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  uint8_t ct[128] = {};
  std::memcpy(ct, data + 1, size - 1 < 128 ? size - 1 : 128);
  uint8_t out[129];
  std::memset(out, 0xEE, sizeof(out));
  using namespace fuzz_rsa;
  int32_t rc;
  if (mode & 1) {
    rc = RSA_v1_5decryption(ct, out, kModulus, kPrivateExponent, kBits, (mode & 2) != 0);
    if (rc != 0)
      for (uint8_t b : out)
        if (b != 0) std::abort();
  } else {
    const uint8_t label[] = "fuzz";
    rc = RSA_OAEPdecryption(ct, label, out, kModulus, kPrivateExponent, kBits, (mode & 2) != 0,
                            static_cast<hashfunction>((mode >> 2) & 7));
    if (rc != 0 && out[0] != 0) std::abort();
  }
  return 0;
}
