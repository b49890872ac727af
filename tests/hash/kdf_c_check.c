/* Compiled as C: the PBKDF2 headers must stay usable from C. */
#include "hash/legacykdf.h"
#include "hash/pbkdf2.h"

int kdf_c_check(void) {
  static const uint8_t salt60[60] = {0};
  uint8_t out[64] = {1};
  /* A count of 0 leaves the older construction's block all zero. */
  if (PBKDF2_KeyDerivationFunction_OLD("pw", salt60, 0, 512, out) != 0 || out[0] != 0 || out[63] != 0) return 0;
  /* The first bytes of RFC 7914's PBKDF2-HMAC-SHA256 ("passwd", "salt", 1). */
  hashFunctions h = hSHA2;
  if (PBKDF2_KeyDerivationFunction((const uint8_t *)"passwd", 6, (const uint8_t *)"salt", 4, 1, h, 256, 32, out) != 0)
    return 0;
  return out[0] == 0x55 && out[1] == 0xac && out[2] == 0x04 && out[3] == 0x6e;
}
