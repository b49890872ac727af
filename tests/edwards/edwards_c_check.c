/* Compiled as C: both edwards headers must stay usable from C, points
 * included (a point passed where the function takes a const point). */
#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

/* Returns 1 only if every step succeeds: key generation, signing and verification on both curves;
   a 511187 point taken from the secret key and round-tripped through the underlined form must
   compare equal, EqualityPoint returning 1 for equal. On 448 the doubled base must lie on the
   curve (0 from the check) and the unit's self-test must return 1. */
int edwards_c_check(void) {
  uint8_t pk[EDWARDS511187_KEY_BYTES], sk[EDWARDS511187_KEY_BYTES], sig[EDWARDS511187_SIGNATURE_BYTES];
  const uint8_t msg[3] = {'a', 'b', 'c'};
  if (EdDSA_Curve511187_GenerateKeys(pk, sk) != 0) return 0;
  if (EdDSA_Curve511187_Signature(msg, 3, sk, pk, sig) != 0) return 0;
  if (EdDSA_Curve511187_Verification(msg, 3, pk, sig) != 0) return 0;
  uint32_t a[EDWARDS511187_WORDS], ua[EDWARDS511187_UNDERLINED_WORDS];
  ECpoint511187 A, S;
  if (GenerateaFromk_edwards511187(sk, a) != 0) return 0;
  if (ScalarMultiplicationBase_edwards511187(a, A) != 0) return 0;
  if (ECpoint511187ToUnderlined_edwards511187(A, ua) != 0) return 0;
  if (UnderlinedToECpoint511187_edwards511187(ua, S) != 0) return 0;
  if (EqualityPoint_edwards511187(A, S) != 1) return 0;

  uint8_t pk4[EDWARDS448_KEY_BYTES], sk4[EDWARDS448_KEY_BYTES], sig4[EDWARDS448_SIGNATURE_BYTES];
  if (EdDSA_Curve448_GenerateKeys(pk4, sk4) != 0) return 0;
  if (EdDSA_Curve448_Signature(msg, 3, sk4, pk4, sig4) != 0) return 0;
  if (EdDSA_Curve448_Verification(msg, 3, pk4, sig4) != 0) return 0;
  ECpoint448 B2;
  if (Doubling_edwards448(ECpoint448_base, B2) != 0) return 0;
  return VerifPointInCurve_edwards448(B2) == 0 && testEdwards448() == 1;
}
