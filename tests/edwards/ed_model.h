// Runs the independent Python model of the EdDSA schemes (model/eddsa_model.py)
// and shares the message pattern both sides build.
#ifndef ZC_TESTS_EDWARDS_ED_MODEL_H
#define ZC_TESTS_EDWARDS_ED_MODEL_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace edt {

// The output lines of a Python program that starts with the model imported as m.
inline std::vector<std::string> model(const std::string &program) {
  // No bytecode cache: it would be written into the source tree.
  return zt::python_lines(
      "import sys\nsys.dont_write_bytecode = True\nsys.path.insert(0, sys.argv[1])\nimport eddsa_model as m\n" + program,
      {ZC_EDWARDS_MODEL_DIR});
}

// Message bytes both sides can build: pattern(n).
inline zt::Bytes pattern(std::size_t n, unsigned seed) {
  zt::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 255);
  return b;
}
inline const char *const kPyPattern =
    "def pattern(n, seed): return bytes(((i * 131 + seed * 7 + (i >> 8)) & 255) for i in range(n))\n";

inline zt::Bytes random_bytes(std::mt19937_64 &rng, std::size_t n) {
  zt::Bytes b(n);
  for (auto &x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

}  // namespace edt

#endif
