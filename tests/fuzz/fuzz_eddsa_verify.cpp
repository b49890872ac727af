// Verification of fuzzed public keys, signatures and messages on both
// Edwards units: the first byte picks the unit, then come the public key,
// the signature and the message. Any result code is fine; a crash, a hang
// or an out-of-bounds access is not. A valid signature must come with a
// public key that decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "arith/limbmath.h"
#include "edwards/edwards448.h"
#include "edwards/edwards511187.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const bool ed448 = (data[0] & 1) == 0;
  const size_t key = ed448 ? EDWARDS448_KEY_BYTES : EDWARDS511187_KEY_BYTES;
  const size_t sig = ed448 ? EDWARDS448_SIGNATURE_BYTES : EDWARDS511187_SIGNATURE_BYTES;
  if (size < 1 + key + sig) return 0;
  const std::vector<uint8_t> pk(data + 1, data + 1 + key), s(data + 1 + key, data + 1 + key + sig);
  std::vector<uint8_t> msg(data + 1 + key + sig, data + size);
  msg.push_back(0);  // never a NULL buffer
  const auto len = static_cast<uint32_t>(msg.size() - 1);
  const int32_t e = ed448 ? EdDSA_Curve448_Verification(msg.data(), len, pk.data(), s.data())
                          : EdDSA_Curve511187_Verification(msg.data(), len, pk.data(), s.data());
  if (e == 0) {
    // An accepted signature: its key must decode.
    uint32_t ua[16] = {};
    if (ed448) {
      CharToUnsignedInt_NaCl(pk.data(), static_cast<uint32_t>(key), ua);
      ECpoint448 A;
      if (UnderlinedToECpoint448_edwards448(ua, A) != 0) std::abort();
    } else {
      CharToUnsignedInt(pk.data(), static_cast<uint32_t>(key), ua);
      ECpoint511187 A;
      if (UnderlinedToECpoint511187_edwards511187(ua, A) != 0) std::abort();
    }
  }
  return 0;
}
