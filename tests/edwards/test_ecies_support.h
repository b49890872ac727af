// The Python model of the hybrid units (test_ecies_model.py), for the tests
// that compare our curve layers and units with it.
#ifndef ZC_TESTS_EDWARDS_TEST_ECIES_SUPPORT_H
#define ZC_TESTS_EDWARDS_TEST_ECIES_SUPPORT_H

#include <fstream>
#include <sstream>
#include <string>

#include "support/testutil.h"

namespace zt {

// The model's source followed by `driver`, run with /usr/bin/python3; its
// output lines.
inline std::vector<std::string> ecies_model(const std::string &driver) {
  std::ifstream in(ZC_ECIES_MODEL);
  std::stringstream model;
  model << in.rdbuf();
  return python_lines(model.str() + "\n" + driver);
}

}  // namespace zt

#endif
