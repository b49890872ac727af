// The base-point tables of the two curves, generated at build time by
// gen_ed_tables (see edwards/CMakeLists.txt) and held read-only.
#ifndef ZC_EDWARDS_ED_TABLES_H
#define ZC_EDWARDS_ED_TABLES_H

#include "edwards/ed_group.h"

namespace zc::edwards {

template <>
struct BaseTables<Ed448> {
  static const Niels<Ed448> comb[Ed448::kCombGroups][8];
  static const Niels<Ed448> odd[64];
};

template <>
struct BaseTables<Ed511187> {
  static const Niels<Ed511187> comb[Ed511187::kCombGroups][8];
  static const Niels<Ed511187> odd[64];
};

}  // namespace zc::edwards

#endif
